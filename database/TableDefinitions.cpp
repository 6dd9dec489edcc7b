/*
 * Describes the columns and indexes of the program's tables in memory and creates table files from
 * those descriptions. Three lists of tables are each built once, on first use, and shared by
 * reference. A fourth list pairs each of them with a folder name, and both the lookup by file name
 * and the generation of folders walk through that pairing, so a table added to a list reaches
 * both. Generation prepares each folder beside the current one and then swaps it in by renaming.
 */
#include "database/TableDefinitions.h"

#include <algorithm>
#include <system_error>

#include "engine/EngineNames.h"
#include "platform/os/AsciiCase.h"
#include "platform/os/Paths.h"

namespace vandrel::tables {
namespace fs = std::filesystem;

namespace {

// These helpers fill a FieldDef in the order name, type, size, required. Only Alpha passes a size,
// its text length; the others pass 0.
FieldDef AutoInc(const char* name) { return {name, FieldType::AutoInc, 0, false}; }
FieldDef Alpha(const char* name, int size, bool required = false) { return {name, FieldType::String, size, required}; }
FieldDef Short(const char* name) { return {name, FieldType::SmallInt, 0, false}; }
FieldDef Long(const char* name, bool required = false) { return {name, FieldType::Integer, 0, required}; }
FieldDef Number(const char* name) { return {name, FieldType::Float, 0, false}; }
FieldDef Money(const char* name, bool required = false) { return {name, FieldType::Currency, 0, required}; }
FieldDef Time(const char* name) { return {name, FieldType::Time, 0, false}; }

// The two flags at the end are unique and case-insensitive, in that order. The order of the fields
// counts as well: {"LastName", "FirstName"} sorts by last name, then by first name among equals.
IndexDef Index(const char* name, std::vector<std::string> fields) { return {name, std::move(fields), false, false}; }
IndexDef UniqueIndex(const char* name, std::vector<std::string> fields) {
  return {name, std::move(fields), true, false};
}
IndexDef CaseInsensitiveIndex(const char* name, std::vector<std::string> fields) {
  return {name, std::move(fields), false, true};
}

std::vector<TableDef> MakeDatabaseTables() {
  std::vector<TableDef> t;
  // Organisation (64), DelFunction (40) and Region (32) are as wide as the name columns of
  // Organisation.db, Function.db and Region.db. Change the widths together, or a name that fits
  // there may not fit here.
  t.push_back({"Delegate.DB",
               {AutoInc("DelegateID"), Alpha("LastName", 32, true), Alpha("FirstName", 32, true),
                Alpha("Organisation", 64), Alpha("DelFunction", 40), Short("OrderNumber"), Alpha("Region", 32),
                Alpha("SocSecNumber", 32), Long("IDNumber"), Alpha("Present", 16), Number("VoteWeight"), Long("FeeID"),
                Time("SpeakingTime"), Time("ReplyTime"), Alpha("VoteResult", 16), Long("VoteResultSeatNumber")},
               {Index("byLastName", {"LastName"}), Index("byFirstName", {"FirstName"}),
                Index("byOrganisation", {"Organisation"}), Index("byFunction", {"DelFunction"}),
                Index("byRegion", {"Region"}), Index("byLastNameFirstName", {"LastName", "FirstName"}),
                Index("byOrgFuncOrd", {"Organisation", "DelFunction", "OrderNumber"}),
                Index("byIDNumber", {"IDNumber"}), Index("byVoteResultSeatNumber", {"VoteResultSeatNumber"})}});
  // The unique index covers the automatic SeatNumberID, not SeatNumber, so the definition alone
  // does not keep two rows from holding the same seat number.
  t.push_back(
      {"Seating.DB",
       {AutoInc("SeatNumberID"), Long("SeatNumber"), Long("OrdinaryDelegateID"), Long("DelegateID"),
        Alpha("Present", 16), Alpha("Voting", 16), Long("DelegateUnitID"), Long("CameraPreset")},
       {UniqueIndex("SeatingTableIndex1", {"SeatNumberID"}), CaseInsensitiveIndex("bySeatNumber", {"SeatNumber"})}});
  t.push_back({"Organisation.db",
               {AutoInc("OrganisationID"), Alpha("OrganisationName", 64, true), Long("GroupTime"), Long("GroupColor")},
               {Index("byOrganisationName", {"OrganisationName"})}});
  t.push_back({"Function.db",
               {AutoInc("FunctionID"), Alpha("FunctionName", 40, true)},
               {Index("byFunctionName", {"FunctionName"})}});
  t.push_back({"Region.db", {AutoInc("RegionID"), Alpha("RegionName", 32, true)}, {}});
  t.push_back({"SpeakingTime.db",
               {AutoInc("SpeakingTimeID"), Time("SpeakingTimeData")},
               {Index("bySpeakingTimeData", {"SpeakingTimeData"})}});
  t.push_back({"FeeType.db",
               {AutoInc("FeeTypeID"), Alpha("FeeName", 16, true), Alpha("FeeMethod", 16)},
               {Index("byFeeName", {"FeeName"})}});
  // FeeTypeID here, like FeeID in Delegate.DB, refers to another table by value only. The
  // definitions declare no link between tables, so keeping such references valid is up to the code
  // that changes the rows.
  t.push_back({"Fee.DB",
               {AutoInc("FeeID"), Long("FeeTypeID"), Money("FeeAmount", true), Time("FeeTime")},
               {Index("FeeTypeID", {"FeeTypeID"})}});
  // MatterOrderNumber is text, which allows a value such as "3a" but makes "10" sort before "2".
  t.push_back({"Agenda.db",
               {AutoInc("MatterID"), Alpha("MatterOrderNumber", 8), Alpha("Matter", 128),
                Alpha("VotingYesDescription", 16), Alpha("VotingNoDescription", 16)},
               {UniqueIndex("AgendaTableIndex1", {"MatterID"}),
                CaseInsensitiveIndex("byMatterNumber", {"MatterOrderNumber"})}});
  // Every column apart from the automatic LogEntryID is required, so a row needs its delegate,
  // seat, type and time together. EventTime is text of up to 16 characters, not a Time field.
  t.push_back({"DelegateLog.DB",
               {AutoInc("LogEntryID"), Long("DelegateID", true), Long("SeatNumber", true), Alpha("EventType", 16, true),
                Alpha("EventTime", 16, true)},
               {}});
  // The codes and the number are text, so leading zeros as in "030" survive. This table has no
  // automatic ID.
  t.push_back({"PhoneBook.db",
               {Alpha("EntryName", 32), Alpha("CountryCode", 6), Alpha("AreaCode", 8), Alpha("PhoneNumber", 32)},
               {Index("byEntryName", {"EntryName"})}});
  TableDef audio{"AudioSettings.db",
                 {AutoInc("AudioPresetID"), Alpha("AudioPresetName", 32)},
                 {Index("byAudioPresetName", {"AudioPresetName"})}};
  // Appends nineteen SmallInt columns to the two above, 21 in all. The order of this list is the
  // order of the columns.
  for (const char* name :
       {"CUEQLow", "CUEQHigh", "CUMaster", "CULineInLevel", "CULineInEnabled", "CUTeleInLevel", "CUTeleInEnabled",
        "CULineOutLevel", "CULineOutEnabled", "CULineToTeleLevel", "CULineToTeleEnabled", "CUMicComp2Level",
        "CUMicComp3Level", "CURoomType", "DUSpeakerLowLevel", "DUSpeakerHighLevel", "DUHeadphonesLowLevel",
        "DUHeadphonesHighLevel", "DULooseTalkTime"})
    audio.fields.push_back(Short(name));
  t.push_back(audio);
  return t;
}

std::vector<TableDef> MakeSharedTables() {
  std::vector<TableDef> t;
  t.push_back({"VRSViews.DB",
               {AutoInc("ViewID"), Alpha("ViewName", 32, true), Long("Width"), Long("Height"),
                Alpha("BackgroundImage", 255), Long("BackgroundColor")},
               {Index("byViewName", {"ViewName"})}});
  // ViewID, Seat and Object say which object a row describes; the other twelve columns bear the
  // names of vrsobject settings. Corners, On and Blink have no column, and the corners can be
  // worked out again from position, size and angle. No index is defined.
  TableDef objects{"VRSObjects.DB", {}, {}};
  for (const char* name :
       {"ViewID", "Seat", "Object", "XSize", "YSize", "XPos", "YPos", "Angle", "Shape", "ONColor", "OFFColor",
        "ONOutlineThickness", "OFFOutlineThickness", "ONOutlineColor", "OFFOutlineColor"})
    objects.fields.push_back(Long(name));
  t.push_back(objects);
  t.push_back({"CameraNumberPreset.DB",
               {AutoInc("CameraPositionID"), Long("CameraPosition"), Long("CameraNumber"), Long("CameraPreset")},
               {Index("byPosition", {"CameraPosition"})}});
  TableDef visca{"VISCAPresets.DB", {Long("VISCAPosition")}, {Index("byPosition", {"VISCAPosition"})}};
  // Seven cameras with four parts each give 28 columns after VISCAPosition, camera by camera:
  // VISCACamOnePanPosition, VISCACamOneTiltPosition and so on.
  for (const char* camera : {"One", "Two", "Three", "Four", "Five", "Six", "Seven"})
    for (const char* part : {"PanPosition", "TiltPosition", "ZoomPosition", "Programmed"}) {
      std::string name = std::string("VISCACam") + camera + part;
      // Spelled out because Long takes a const char* and the name is put together as a
      // std::string.
      visca.fields.push_back({name, FieldType::Integer, 0, false});
    }
  t.push_back(visca);
  return t;
}

std::vector<TableDef> MakeWorkTables() {
  std::vector<TableDef> t;
  // Both lists get their layout from here, so a column added once appears in the speaker list and
  // the reply list alike. SeatNumber is text of up to 8 characters in these lists, but an integer
  // in Seating.DB and in the seat information table.
  auto list = [](const char* file) {
    return TableDef{file,
                    {AutoInc("EntryID"), Long("EntryOrderNumber"), Long("DelegateUnitID"), Long("ListPlaceActive"),
                     Long("SpeakingTime"), Long("ReplyTime"), Alpha("SeatNumber", 8), Alpha("DelegateName", 64),
                     Alpha("DelegateOrganisation", 64), Alpha("DelegateFunction", 40)},
                    {Index("byEntryOrderNumber", {"EntryOrderNumber"}), Index("byDelegateUnitID", {"DelegateUnitID"})}};
  };
  t.push_back(list(kSpeakerListFile));
  t.push_back(list(kReplyListFile));
  // SeatInfoID is a plain integer, not an automatic one, so the code adding a row has to supply
  // it. SpeakingTime and ReplyTime are integers here but Time fields in Delegate.DB, so the two
  // cannot be treated as the same type. The name, organisation and function columns repeat the
  // widths of Delegate.DB and should change with them.
  t.push_back(
      {kSeatInformationFile,
       {Long("SeatInfoID"),
        Long("DelegateID"),
        Long("SeatNumber"),
        Alpha("LastName", 32),
        Alpha("FirstName", 32),
        Alpha("Organisation", 64),
        Alpha("Function", 40),
        Short("IsPresent"),
        Short("DoesVote"),
        Number("VoteWeight"),
        Long("SpeakingTime"),
        Long("ReplyTime"),
        Long("AccumulatedSpeakingTime"),
        Long("CameraPosition"),
        Long("DelegateUnitID"),
        Short("DUBatteryLevel"),
        Number("BatteryLevelUpdateTime"),
        Long("VoteResult"),
        Alpha("VoteResultString", 16),
        Short("VoteResultUpdated"),
        Short("VoteResultReadError"),
        Short("VoteResultManuallyEntered"),
        Short("VoteResultFinalReadDone"),
        Short("VotingUnitIsInVoteMode"),
        Short("VotingSendVoteMode")},
       {Index("bySeatNumber", {"SeatNumber"}), Index("bySeatInfoID", {"SeatInfoID"}),
        Index("byDelegateUnitID", {"DelegateUnitID"}), Index("byLastNameFirstName", {"LastName", "FirstName"})}});
  // How far the attendance reader's files have been applied, and the latest
  // line applied to each badge: written with the attendance marks and log
  // rows, kept from one start to the next.
  t.push_back({kAttendanceReadFile,
               {Alpha("FileIdentity", 64), Number("ReadThrough"), Alpha("Digest", 16), Long("IDNumber"),
                Alpha("LatestLine", 19)},
               {}});
  // RunningTimeCounter and BatteryLevelData are integers that stand beside text columns of similar
  // name, RunningTime and BatteryLevel; the definition does nothing to keep each pair in step.
  t.push_back({"DelegateUnitTest.DB",
               {Long("SeatNumber"), Long("DelegateUnitID"), Alpha("Status", 32), Long("RunningTimeCounter"),
                Alpha("RunningTime", 16), Long("BatteryLevelData"), Alpha("BatteryLevel", 16), Long("GoodContactCount"),
                Long("FailedContactCount"), Long("FailedContactCounter"), Alpha("EstimatedBatteryCapacity", 16)},
               {}});
  return t;
}

}  // namespace

// The local static is built on the first call and stays until the program ends, so references and
// pointers into the list remain valid. The two functions below work the same way.
const std::vector<TableDef>& DatabaseTables() {
  static const std::vector<TableDef> tables = MakeDatabaseTables();
  return tables;
}

const std::vector<TableDef>& SharedTables() {
  static const std::vector<TableDef> tables = MakeSharedTables();
  return tables;
}

const std::vector<TableDef>& WorkTables() {
  static const std::vector<TableDef> tables = MakeWorkTables();
  return tables;
}

const std::vector<TemplateFolder>& TemplateFolders() {
  // Calling the three functions here builds their lists first, so the stored pointers refer to
  // finished lists that do not move.
  static const std::vector<TemplateFolder> folders{
      {"DBTemplates", &DatabaseTables()}, {"DBTemplates2", &SharedTables()}, {"DBWork", &WorkTables()}};
  return folders;
}

// Searches the folders in the order listed above and returns the first match, or nullptr for an
// unknown name. Case is ignored because the definitions mix ".DB" and ".db", but the extension
// must be given: "delegate.db" finds Delegate.DB, "delegate" finds nothing. The result points into
// the shared lists, so callers must not delete it.
const TableDef* FindTable(const std::string& fileName) {
  for (const TemplateFolder& folder : TemplateFolders())
    for (const TableDef& def : *folder.tables)
      if (EqualsAsciiNoCase(def.fileName, fileName)) return &def;
  return nullptr;
}

// Replaces each folder as a whole, so whatever the previous folder held goes with it. The folders
// are handled one after another: if the second one throws, the first has already been replaced.
void GenerateTemplateFolders(const fs::path& programFolder) {
  for (const TemplateFolder& folder : TemplateFolders()) {
    fs::path target = programFolder / folder.name;
    fs::path fresh = programFolder / (folder.name + ".new");
    fs::path old = programFolder / (folder.name + ".old");
    std::error_code error;
    // Clears leftovers of an interrupted run. A missing folder is no error for remove_all, and a
    // remaining ".old" folder with files in it could make the rename further down fail.
    fs::remove_all(fresh, error);
    fs::remove_all(old, error);
    if (!paths::CreateFolder(fresh, error))
      throw DatabaseError("Cannot create the folder " + fresh.string() + ": " + error.message());
    // All tables are created in the ".new" folder first, so an exception here leaves the current
    // folder as it was.
    for (const TableDef& def : *folder.tables) CreateTableFile(fresh, def);
    // On a first run there is no current folder to set aside. Otherwise it must move away first,
    // because a folder cannot be renamed onto one that still has files in it.
    if (fs::exists(target)) {
      fs::rename(target, old, error);
      if (error) throw DatabaseError("Cannot replace the folder " + target.string() + ": " + error.message());
    }
    // Both names lie in the program folder, so this only renames and copies no files; the finished
    // set appears under its final name in one step.
    fs::rename(fresh, target, error);
    if (error) throw DatabaseError("Cannot create the folder " + target.string() + ": " + error.message());
    // The new folder is already in place, so a failure to delete the old one is ignored; the next
    // run tries again before it starts.
    fs::remove_all(old, error);
  }
}

}  // namespace vandrel::tables
