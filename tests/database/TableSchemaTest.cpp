// The generated template folders, read with the sqlite3 program and
// compared against layouts typed from the table descriptions, not taken from
// the definitions the build uses.
#include <gtest/gtest.h>

#include <QTime>
#include <map>
#include <sstream>

#include "database/TableDefinitions.h"
#include "platform/tables/Table.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// Checks the template database files from three sides. The first test lists the built folders and
// compares each file with a hand-typed Layout twice: through the sqlite3 program, which knows
// nothing of the engine, and through an engine Table. AsStored and EngineType turn one typed field
// into what each of those two readers should report. The second test runs the generator in a
// temporary folder, over files planted to be replaced. The third writes to copies of the built
// templates, so the built files stay empty for the first test.
struct Layout {
  const char* folder;
  const char* file;
  // "Name Type" with Type one of AutoInc, Alpha n, Short, Long, Number, Money,
  // Time; a trailing " required" marks a required field.
  std::vector<std::string> fields;
  // "name(field,field)" with " unique" or " nocase" where declared.
  std::vector<std::string> indexes;
};

// Shortens a layout whose columns are all Long, keeping the order of the names, since that order
// is compared.
std::vector<std::string> Longs(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* name : names) out.push_back(std::string(name) + " Long");
  return out;
}

// The order of the fields counts, because both readers compare them position by position. The
// order of the indexes does not, as the test sorts them, but the order of fields inside an index's
// parentheses does. An AutoInc field has to stand first: the test looks only at the first field to
// decide whether the file has a row counter.
std::vector<Layout> ExpectedLayouts() {
  std::vector<Layout> l;
  l.push_back({"DBTemplates",
               "Delegate.DB",
               {"DelegateID AutoInc", "LastName Alpha 32 required", "FirstName Alpha 32 required",
                "Organisation Alpha 64", "DelFunction Alpha 40", "OrderNumber Short", "Region Alpha 32",
                "SocSecNumber Alpha 32", "IDNumber Long", "Present Alpha 16", "VoteWeight Number", "FeeID Long",
                "SpeakingTime Time", "ReplyTime Time", "VoteResult Alpha 16", "VoteResultSeatNumber Long"},
               {"byFirstName(FirstName)", "byFunction(DelFunction)", "byIDNumber(IDNumber)", "byLastName(LastName)",
                "byLastNameFirstName(LastName,FirstName)", "byOrgFuncOrd(Organisation,DelFunction,OrderNumber)",
                "byOrganisation(Organisation)", "byRegion(Region)", "byVoteResultSeatNumber(VoteResultSeatNumber)"}});
  // SeatingTableIndex1 covers the primary key again, yet it is expected here because it is a
  // declared index and not one SQLite makes by itself.
  l.push_back({"DBTemplates",
               "Seating.DB",
               {"SeatNumberID AutoInc", "SeatNumber Long", "OrdinaryDelegateID Long", "DelegateID Long",
                "Present Alpha 16", "Voting Alpha 16", "DelegateUnitID Long", "CameraPreset Long"},
               {"SeatingTableIndex1(SeatNumberID) unique", "bySeatNumber(SeatNumber) nocase"}});
  l.push_back({"DBTemplates",
               "Organisation.db",
               {"OrganisationID AutoInc", "OrganisationName Alpha 64 required", "GroupTime Long", "GroupColor Long"},
               {"byOrganisationName(OrganisationName)"}});
  l.push_back({"DBTemplates",
               "Function.db",
               {"FunctionID AutoInc", "FunctionName Alpha 40 required"},
               {"byFunctionName(FunctionName)"}});
  // An empty index list is checked as well: an index found on this table would fail the
  // comparison.
  l.push_back({"DBTemplates", "Region.db", {"RegionID AutoInc", "RegionName Alpha 32 required"}, {}});
  l.push_back({"DBTemplates",
               "SpeakingTime.db",
               {"SpeakingTimeID AutoInc", "SpeakingTimeData Time"},
               {"bySpeakingTimeData(SpeakingTimeData)"}});
  l.push_back({"DBTemplates",
               "FeeType.db",
               {"FeeTypeID AutoInc", "FeeName Alpha 16 required", "FeeMethod Alpha 16"},
               {"byFeeName(FeeName)"}});
  l.push_back({"DBTemplates",
               "Fee.DB",
               {"FeeID AutoInc", "FeeTypeID Long", "FeeAmount Money required", "FeeTime Time"},
               {"FeeTypeID(FeeTypeID)"}});
  l.push_back({"DBTemplates",
               "Agenda.db",
               {"MatterID AutoInc", "MatterOrderNumber Alpha 8", "Matter Alpha 128", "VotingYesDescription Alpha 16",
                "VotingNoDescription Alpha 16"},
               {"AgendaTableIndex1(MatterID) unique", "byMatterNumber(MatterOrderNumber) nocase"}});
  l.push_back({"DBTemplates",
               "DelegateLog.DB",
               {"LogEntryID AutoInc", "DelegateID Long required", "SeatNumber Long required",
                "EventType Alpha 16 required", "EventTime Alpha 16 required"},
               {}});
  // There is no AutoInc field here, so the file must hold the PhoneBook table alone, without
  // sqlite_sequence.
  l.push_back({"DBTemplates",
               "PhoneBook.db",
               {"EntryName Alpha 32", "CountryCode Alpha 6", "AreaCode Alpha 8", "PhoneNumber Alpha 32"},
               {"byEntryName(EntryName)"}});
  // Kept in a variable because nineteen Short columns are appended below, which makes 21 fields
  // with the two given here.
  Layout audio{"DBTemplates",
               "AudioSettings.db",
               {"AudioPresetID AutoInc", "AudioPresetName Alpha 32"},
               {"byAudioPresetName(AudioPresetName)"}};
  for (const char* name :
       {"CUEQLow", "CUEQHigh", "CUMaster", "CULineInLevel", "CULineInEnabled", "CUTeleInLevel", "CUTeleInEnabled",
        "CULineOutLevel", "CULineOutEnabled", "CULineToTeleLevel", "CULineToTeleEnabled", "CUMicComp2Level",
        "CUMicComp3Level", "CURoomType", "DUSpeakerLowLevel", "DUSpeakerHighLevel", "DUHeadphonesLowLevel",
        "DUHeadphonesHighLevel", "DULooseTalkTime"})
    audio.fields.push_back(std::string(name) + " Short");
  l.push_back(audio);

  l.push_back({"DBTemplates2",
               "VRSViews.DB",
               {"ViewID AutoInc", "ViewName Alpha 32 required", "Width Long", "Height Long",
                "BackgroundImage Alpha 255", "BackgroundColor Long"},
               {"byViewName(ViewName)"}});
  l.push_back({"DBTemplates2",
               "VRSObjects.DB",
               Longs({"ViewID", "Seat", "Object", "XSize", "YSize", "XPos", "YPos", "Angle", "Shape", "ONColor",
                      "OFFColor", "ONOutlineThickness", "OFFOutlineThickness", "ONOutlineColor", "OFFOutlineColor"}),
               {}});
  l.push_back({"DBTemplates2",
               "CameraNumberPreset.DB",
               {"CameraPositionID AutoInc", "CameraPosition Long", "CameraNumber Long", "CameraPreset Long"},
               {"byPosition(CameraPosition)"}});
  Layout visca{"DBTemplates2", "VISCAPresets.DB", {"VISCAPosition Long"}, {"byPosition(VISCAPosition)"}};
  // Seven cameras with four parts each give 28 columns, 29 with VISCAPosition. The camera is the
  // outer loop, so the four columns of one camera stand together: VISCACamOnePanPosition,
  // VISCACamOneTiltPosition and so on. Swapping the loops would give the same names in the wrong
  // order.
  for (const char* camera : {"One", "Two", "Three", "Four", "Five", "Six", "Seven"})
    for (const char* part : {"PanPosition", "TiltPosition", "ZoomPosition", "Programmed"})
      visca.fields.push_back(std::string("VISCACam") + camera + part + " Long");
  l.push_back(visca);

  // Both list tables take a copy of these fields, so a change here changes what is expected of
  // SpeakerList.db and ReplyList.db alike. SeatNumber is text in these two, while the other tables
  // that have it hold a Long.
  std::vector<std::string> list{"EntryID AutoInc",          "EntryOrderNumber Long", "DelegateUnitID Long",
                                "ListPlaceActive Long",     "SpeakingTime Long",     "ReplyTime Long",
                                "SeatNumber Alpha 8",       "DelegateName Alpha 64", "DelegateOrganisation Alpha 64",
                                "DelegateFunction Alpha 40"};
  // The second list index is this system's own choice.
  l.push_back(
      {"DBWork", "SpeakerList.db", list, {"byDelegateUnitID(DelegateUnitID)", "byEntryOrderNumber(EntryOrderNumber)"}});
  l.push_back(
      {"DBWork", "ReplyList.db", list, {"byDelegateUnitID(DelegateUnitID)", "byEntryOrderNumber(EntryOrderNumber)"}});
  l.push_back({"DBWork",
               "SeatInformation.DB",
               {"SeatInfoID Long",
                "DelegateID Long",
                "SeatNumber Long",
                "LastName Alpha 32",
                "FirstName Alpha 32",
                "Organisation Alpha 64",
                "Function Alpha 40",
                "IsPresent Short",
                "DoesVote Short",
                "VoteWeight Number",
                "SpeakingTime Long",
                "ReplyTime Long",
                "AccumulatedSpeakingTime Long",
                "CameraPosition Long",
                "DelegateUnitID Long",
                "DUBatteryLevel Short",
                "BatteryLevelUpdateTime Number",
                "VoteResult Long",
                "VoteResultString Alpha 16",
                "VoteResultUpdated Short",
                "VoteResultReadError Short",
                "VoteResultManuallyEntered Short",
                "VoteResultFinalReadDone Short",
                "VotingUnitIsInVoteMode Short",
                "VotingSendVoteMode Short"},
               // bySeatNumber and byLastNameFirstName are named by the layout; the other
               // two are ours.
               {"byDelegateUnitID(DelegateUnitID)", "byLastNameFirstName(LastName,FirstName)",
                "bySeatInfoID(SeatInfoID)", "bySeatNumber(SeatNumber)"}});
  l.push_back({"DBWork",
               "DelegateUnitTest.DB",
               {"SeatNumber Long", "DelegateUnitID Long", "Status Alpha 32", "RunningTimeCounter Long",
                "RunningTime Alpha 16", "BatteryLevelData Long", "BatteryLevel Alpha 16", "GoodContactCount Long",
                "FailedContactCount Long", "FailedContactCounter Long", "EstimatedBatteryCapacity Alpha 16"},
               {}});
  // This system's own: how far the attendance reader's files were applied.
  l.push_back(
      {"DBWork",
       "AttendanceRead.DB",
       {"FileIdentity Alpha 64", "ReadThrough Number", "Digest Alpha 16", "IDNumber Long", "LatestLine Alpha 19"},
       {}});
  return l;
}

// The query travels inside double quotes on a command line, so a double quote in the SQL must
// reach it with a backslash, which the callers write as \\\" in C++. The path stands in single
// quotes and so must not contain one. A failing command is recorded but does not stop the test:
// its output is still returned and compared.
std::string Sqlite(const fs::path& file, const std::string& sql) {
  test::CommandResult result = test::RunCommand("sqlite3 -batch -readonly '" + file.string() + "' \"" + sql + "\"");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return result.output;
}

// Empty lines are dropped, so a query without rows gives an empty vector, which equals the {} of a
// table without indexes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// "Name Type" typed above as sqlite3 reports it: name|declared type|notnull|pk.
std::string AsStored(const std::string& typed) {
  // For example, "LastName Alpha 32 required" becomes "LastName|VARCHAR(32)|1|0", and "DelegateID
  // AutoInc" becomes "DelegateID|INTEGER|0|1".
  std::istringstream in(typed);
  std::string name, type, size, word;
  in >> name >> type;
  // Only Alpha is followed by a size. Read for another type, it would swallow the next word:
  // "SeatNumber Long required" would lose its "required" and be expected as nullable.
  if (type == "Alpha") in >> size;
  bool required = false;
  while (in >> word) required = required || word == "required";
  // AutoInc, Short, Long and Time all end up as INTEGER, so this comparison cannot tell them
  // apart; the check through EngineType does.
  std::string declared = type == "Alpha"                         ? "VARCHAR(" + size + ")"
                         : (type == "Number" || type == "Money") ? "REAL"
                                                                 : "INTEGER";
  // The key column is expected with notnull 0, since SQLite sets that flag for a declared NOT NULL
  // and not for being the primary key.
  return name + "|" + declared + "|" + (required ? "1" : "0") + "|" + (type == "AutoInc" ? "1" : "0");
}

// Tells apart the kinds that the declared SQL types merge, such as Short, Long and Time, or Number
// and Money.
FieldType EngineType(const std::string& typed) {
  std::istringstream in(typed);
  std::string name, type;
  in >> name >> type;
  static const std::map<std::string, FieldType> types{{"AutoInc", FieldType::AutoInc}, {"Alpha", FieldType::String},
                                                      {"Short", FieldType::SmallInt},  {"Long", FieldType::Integer},
                                                      {"Number", FieldType::Float},    {"Money", FieldType::Currency},
                                                      {"Time", FieldType::Time}};
  // A type word missing from the map throws, so a typing slip in a layout fails the test instead
  // of passing as some default kind.
  return types.at(type);
}

// Needs the three template folders to be present in the build's output folder, because listing a
// folder that does not exist throws.
TEST(TableSchemaTest, TemplateFoldersHoldExactlyTheDescribedTables) {
  fs::path bin = test::BinDir();
  // Whole folder listings are compared, so a surplus file fails just as a missing one does.
  std::map<std::string, std::vector<std::string>> filesByFolder;
  for (const Layout& layout : ExpectedLayouts()) filesByFolder[layout.folder].push_back(layout.file);
  for (auto& [folder, files] : filesByFolder) {
    std::vector<std::string> present;
    for (auto& entry : fs::directory_iterator(bin / folder)) present.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so both sides are sorted before they are
    // compared.
    std::sort(present.begin(), present.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(present, files) << folder;
  }

  for (const Layout& layout : ExpectedLayouts()) {
    SCOPED_TRACE(layout.file);
    fs::path file = bin / layout.folder / layout.file;
    std::string table = fs::path(layout.file).stem().string();
    std::vector<std::string> fields;
    for (const std::string& typed : layout.fields) fields.push_back(AsStored(typed));
    EXPECT_EQ(Lines(Sqlite(file, "SELECT name, type, \\\"notnull\\\", pk FROM pragma_table_info('" + table + "')")),
              fields);
    std::vector<std::string> indexes;
    // Builds each index in the notation of the layouts, such as "bySeatNumber(SeatNumber) nocase".
    // The key = 1 condition leaves out the row identity that SQLite appends to an index, and
    // origin 'c' keeps just those made by CREATE INDEX. NOCASE sorts after BINARY, so max(x.coll)
    // marks an index as soon as one of its columns ignores case.
    for (const std::string& line :
         Lines(Sqlite(file,
                      "SELECT l.name || '(' || group_concat(x.name, ',') || ')' || "
                      "CASE WHEN l.\\\"unique\\\" THEN ' unique' ELSE '' END || "
                      "CASE WHEN max(x.coll) = 'NOCASE' THEN ' nocase' ELSE '' END "
                      "FROM pragma_index_list('" +
                          table +
                          "') l, pragma_index_xinfo(l.name) x WHERE x.key = 1 AND l.origin = 'c' "
                          "GROUP BY l.name ORDER BY l.name")))
      indexes.push_back(line);
    std::vector<std::string> expectedIndexes = layout.indexes;
    // Sorting by bytes matches the query's ORDER BY: capitals come first, so SeatingTableIndex1
    // precedes bySeatNumber, and "(" sorts before letters, so byLastName precedes
    // byLastNameFirstName.
    std::sort(expectedIndexes.begin(), expectedIndexes.end());
    EXPECT_EQ(indexes, expectedIndexes);
    // One table per file (and the engine's own counter of row identities),
    // empty, in rollback-journal mode.
    std::string tables = Sqlite(file, "SELECT group_concat(name, ' ') FROM sqlite_master WHERE type = 'table'");
    // SQLite adds sqlite_sequence to a file once a table in it is declared AUTOINCREMENT, so the
    // name is expected only for those tables.
    bool autoInc = !layout.fields.empty() && layout.fields[0].find("AutoInc") != std::string::npos;
    EXPECT_EQ(tables, table + (autoInc ? " sqlite_sequence\n" : "\n"));
    EXPECT_EQ(Sqlite(file, "SELECT count(*) FROM \\\"" + table + "\\\""), "0\n");
    // Write-ahead mode is stored in the file itself, so a template left in that mode would answer
    // "wal" here.
    EXPECT_EQ(Sqlite(file, "PRAGMA journal_mode"), "delete\n");

    // The engine reads each field back with the kind the layout gives.
    TableSession session;
    Table cursor(session);
    cursor.SetDatabaseName(bin / layout.folder);
    cursor.SetTableName(layout.file);
    cursor.Open();
    // Stops the test on a wrong count, since the loop below would otherwise ask for fields the
    // table does not have.
    ASSERT_EQ(cursor.FieldCount(), static_cast<int>(layout.fields.size()));
    for (size_t i = 0; i < layout.fields.size(); ++i) {
      EXPECT_EQ(cursor.Field(static_cast<int>(i)).type, EngineType(layout.fields[i])) << layout.fields[i];
      std::istringstream typed(layout.fields[i]);
      std::string name, type;
      // Stays 0 for everything but Alpha, so the engine must also report size 0 for numbers and
      // times.
      int size = 0;
      typed >> name >> type;
      if (type == "Alpha") typed >> size;
      EXPECT_EQ(cursor.Field(static_cast<int>(i)).size, size) << layout.fields[i];
    }
  }
}

TEST(TableSchemaTest, GenerationReplacesWholeFoldersAndFindsTablesByAnyCase) {
  fs::path folder = test::MakeTempFolder("program");
  tables::GenerateTemplateFolders(folder);
  // Stale.db belongs to no template, so it disappears only if the folder is replaced as a whole.
  // The damaged SpeakerList.db shows that a file already present is made anew and not kept because
  // its name exists.
  test::WriteFileText(folder / "DBWork" / "Stale.db", "old");
  test::WriteFileText(folder / "DBWork" / "SpeakerList.db", "damaged");
  tables::GenerateTemplateFolders(folder);
  EXPECT_FALSE(fs::exists(folder / "DBWork" / "Stale.db"));
  EXPECT_EQ(Sqlite(folder / "DBWork" / "SpeakerList.db", "PRAGMA integrity_check"), "ok\n");
  std::vector<std::string> entries;
  for (auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  // The exact list also catches a working folder left beside the three.
  EXPECT_EQ(entries, (std::vector<std::string>{"DBTemplates", "DBTemplates2", "DBWork"}));
  // Only the bits for other users are tested; those of the group may be set or not.
  EXPECT_EQ((fs::status(folder / "DBWork").permissions() & fs::perms::others_all), fs::perms::none);

  ASSERT_NE(tables::FindTable("seatinformation.db"), nullptr);
  // The name comes back in the definition's own spelling, however the caller wrote it.
  EXPECT_EQ(tables::FindTable("SEATINFORMATION.DB")->fileName, "SeatInformation.DB");
  EXPECT_EQ(tables::FindTable("Nothing.db"), nullptr);
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Every field of every template table takes its widest value and gives it
// back; a text one character too long comes back cut to the field's size.
TEST(TableSchemaTest, EveryTemplateTableRoundTripsItsWidestValues) {
  fs::path root = test::MakeTempFolder("roundtrip");
  for (const char* folder : {"DBTemplates", "DBTemplates2", "DBWork"}) fs::copy(test::BinDir() / folder, root / folder);
  TableSession session;
  for (const tables::TemplateFolder& folder : tables::TemplateFolders()) {
    for (const TableDef& def : *folder.tables) {
      SCOPED_TRACE(def.fileName);
      Table table(session);
      table.SetDatabaseName(root / folder.name);
      table.SetTableName(def.fileName);
      table.Open();
      table.Append();
      // Holds what each field should give back, by field index. An invalid entry marks the row
      // identity, which is never written.
      std::vector<QVariant> expected;
      for (int i = 0; i < table.FieldCount(); ++i) {
        const FieldDef& field = table.Field(i);
        QVariant value, back;
        switch (field.type) {
          case FieldType::String:
            // The character takes two bytes in UTF-8, so a size counted in bytes would cut too
            // early. For Alpha 32, 33 characters go in and 32 must come back.
            value = QString(field.size + 1, QChar(0x00e9));  // one too many, not ASCII
            back = QString(field.size, QChar(0x00e9));
            break;
          case FieldType::SmallInt: value = back = 32767; break;
          // The lowest 32-bit value, written as a subtraction because 2147483648 does not fit an
          // int.
          case FieldType::Integer: value = back = -2147483647 - 1; break;
          case FieldType::Float:
          // An eighth is exact in binary, so the value can be compared for equality without a
          // tolerance.
          case FieldType::Currency: value = back = 1234567.125; break;
          case FieldType::Time: value = back = QTime(23, 59, 59, 999); break;
          default: break;  // the row identity is the table's to give
        }
        if (value.isValid()) table.SetFieldValue(i, value);
        expected.push_back(back);
      }
      table.Post();
      // Closing and opening again makes the comparison use the stored record, not values still
      // held from the edit.
      table.Close();
      table.Open();
      ASSERT_EQ(table.RecordCount(), 1);
      for (int i = 0; i < table.FieldCount(); ++i) {
        if (!expected[static_cast<size_t>(i)].isValid()) {
          // The copied template had no rows, so the first identity handed out must be 1.
          EXPECT_EQ(table.Value(i).toInt(), 1) << table.Field(i).name;
          continue;
        }
        EXPECT_EQ(table.Value(i), expected[static_cast<size_t>(i)]) << table.Field(i).name;
      }
      table.EmptyTable();
    }
  }
}

}  // namespace
}  // namespace vandrel
