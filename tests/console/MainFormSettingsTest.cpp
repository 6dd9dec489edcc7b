// The main window's settings read at start, checked against the settings file
// as an independent reader sees it.

#include "console/MainFormSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/TableDefinitions.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "platform/os/DialogSeam.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

// A REGEDIT4 reader of its own: the program key's values as "dword:<hex>" or
// "text:<text>" (other kinds as their raw right-hand side).
std::map<std::string, std::string> ReadProgramKey(const fs::path& file) {
  // Values are kept as the text that stands in the file, with escape sequences left as written, so
  // a comparison covers a value's kind and spelling as well as its content.
  std::map<std::string, std::string> values;
  std::istringstream in(test::ReadFileText(file));
  bool inKey = false;
  for (std::string line; std::getline(in, line);) {
    // getline splits at the line feed only. A carriage return left at the end would make the key's
    // header line differ from the one looked for and hide a text's closing quote.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Every header line sets the flag afresh, so the values of any other key are left out, a
      // subkey of this one included, because the whole line has to match.
      inKey = line == "[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]";
      continue;
    }
    if (!inKey || line.size() < 3 || line[0] != '"') continue;
    // The first quote followed by an equals sign ends the name. In "VoteType"=dword:00000001 it is
    // found at 9, so the name is the 8 characters from 1 and the right-hand side begins at 11.
    const size_t close = line.find("\"=");
    if (close == std::string::npos) continue;
    const std::string name = line.substr(1, close - 1);
    const std::string right = line.substr(close + 2);
    // The order of the tests decides the form: a dword keeps its prefix, a quoted text loses its
    // quotes and gains "text:", and the rest, such as "hex:", stays raw. A text needs at least two
    // characters, so that a lone quote is not taken for both its opening and its closing one.
    if (right.rfind("dword:", 0) == 0)
      values[name] = right;
    else if (right.size() >= 2 && right.front() == '"' && right.back() == '"')
      values[name] = "text:" + right.substr(1, right.size() - 2);
    else
      values[name] = right;
  }
  return values;
}

// The settings table's row of a value name.
const MainFormSetting& RowNamed(const std::string& name) {
  for (const MainFormSetting& row : MainFormSettingTable())
    if (name == row.spec->name) return row;
  // A misspelt name in a test's case ends that test here instead of letting it check some other
  // row.
  throw std::logic_error("no setting " + name);
}

// Builds the right-hand side as the file spells it: eight lowercase hex digits with leading zeros,
// so 256 gives dword:00000100. A negative number has to be cast by the caller and wraps, -1
// becoming dword:ffffffff. The comparison is one of text, so the padding and the letter case
// count.
std::string Dword(std::uint32_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "dword:%08x", value);
  return buffer;
}

// Gives each test a settings file of its own in a temporary folder, opened as the registry that
// OpenedSettingsRegistry() hands out. Tests prepare values through that store, call Read() and
// then check three things: the returned settings, the boxes shown, and the file itself through
// ReadProgramKey.
class MainFormSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = test::MakeTempFolder("settings") / "QVControl.reg";
    std::string error;
    // A fatal failure here keeps the test's body from running, so no test goes on without an open
    // registry.
    ASSERT_TRUE(OpenSettingsRegistry(file_, error)) << error;
  }
  // The open registry is shared state outside the fixture, so it is closed after each test and the
  // next one opens its own file.
  void TearDown() override { CloseSettingsRegistry(); }

  // Runs the read with every message box recorded.
  MainFormSettings Read(const MainFormSettingsSources& sources = Designed()) {
    // The answerer is in force only until this function returns. It gives each box its default
    // result, so no box waits for an operator. The texts add up in boxes_ over several reads; a
    // test that checks them per read has to clear the list itself.
    dialogseam::ScopedAnswerer answerer([this](const dialogseam::BoxQuestion& q) {
      boxes_.push_back(q.text.toStdString());
      return q.DefaultResult();
    });
    return ReadMainFormSettings(sources);
  }
  // The designed position and size act as the defaults of the four MainForm values, which is why
  // the tests expect 10, 20, 1024 and 740 where nothing is stored. The wave devices and the sound
  // player are left unset, and tests that need them fill them in.
  static MainFormSettingsSources Designed() {
    MainFormSettingsSources sources;
    sources.designedLeft = 10;
    sources.designedTop = 20;
    sources.designedWidth = 1024;
    sources.designedHeight = 740;
    return sources;
  }

  // The tests read this file while the registry is still open on it, so they also rely on a
  // written value reaching the disk without a close.
  fs::path file_;
  std::vector<std::string> boxes_;
};

// The whole map is compared, so a value too many fails just as a missing one does. A setting that
// is added, renamed or given another default needs its line here changed too.
TEST_F(MainFormSettingsTest, FirstStartWritesEveryValueWithItsKindAndDefaultAndASecondChangesNothing) {
  const std::map<std::string, std::string> expected = {
      {"DisplaySelectedVoteDisplayDuringVote", Dword(0)},
      {"DisplaySelectedVoteDisplayAfterVote", Dword(0)},
      {"ComPort", "text:COM1"},
      {"ComPortNum", Dword(1)},
      {"ChairmanUnit", Dword(0)},
      {"PriorityUnit", Dword(0)},
      {"PreConferenceUnit", Dword(0)},
      {"AllowUnitsPreConference", Dword(0)},
      {"UsePrioUnitAsPlatformMic", Dword(0)},
      {"SpeakerListControl", Dword(0)},
      {"PriviligedSpeakersAutomatic", Dword(1)},
      {"ChairmanMode", Dword(0)},
      {"VoteMode", Dword(0)},
      {"VoteType", Dword(0)},
      {"SpeakerListSize", Dword(256)},
      {"DelegateVoteTime", Dword(120)},
      {"VoteResultDisplayDelayTime", Dword(2)},
      {"NoCastedVoteTreatment", Dword(0)},
      {"EmphasizeManualVoteResult", Dword(1)},
      {"ExcludeAbsentFromVoteResult", Dword(0)},
      {"IncludeOrganisationSummaryInVoteResultReportsMode", Dword(0)},
      {"SeatBeginningThisNumberDoesNotVote", Dword(0)},
      {"AutoShortResultPrint", Dword(0)},
      {"AutoShortResultExport", Dword(0)},
      {"AutoLongByNameResultPrint", Dword(0)},
      {"AutoLongByNameResultExport", Dword(0)},
      {"AutoLongBySeatResultPrint", Dword(0)},
      {"AutoLongBySeatResultExport", Dword(0)},
      {"SpeakerTimeWarningSound", "text:"},
      {"UseSpeakerTimeWarning", Dword(0)},
      {"InterruptSpeakerAutomatically", Dword(1)},
      {"SpeakerTimeForewarning", Dword(60)},
      {"LimitReplyTime", Dword(1)},
      {"ShutDownMode", Dword(2)},
      {"LeaveListMode", Dword(0)},
      {"UseGroupSpeakingTime", Dword(0)},
      {"UseGroupSpeakingTimeCountMode", Dword(0)},
      {"UseGroupSpeakingTimeInterruptSpeaker", Dword(0)},
      {"UseGroupSpeakingTimePreventSpeaker", Dword(0)},
      {"MaxNumberOfShownSpeakersInFooter", Dword(4)},
      {"ShowReplyList", Dword(0)},
      {"ReplyFunction", Dword(1)},
      {"ChairmanRightKey", Dword(0)},
      {"ReplyListSize", Dword(16)},
      {"NumberOfConcSpeakers", Dword(2)},
      {"MainFormLeft", Dword(10)},
      {"MainFormTop", Dword(20)},
      {"MainFormWidth", Dword(1024)},
      {"MainFormHeight", Dword(740)},
      {"DisplayFormShown", Dword(0)},
      {"StatusFormShown", Dword(0)},
      {"Registry_TeleconferenceFormShown", Dword(0)},
      {"RestoreCentralUnitAtQuit", Dword(1)},
      {"CentralUnitDTMFCapable", Dword(0)},
      {"DelegateUnitPowerOffEnabled", Dword(1)},
      {"ReportHeader", "text:"},
      {"FeeMethod", Dword(0)},
      {"FeeAudience", Dword(0)},
      {"ShowNamesAtFreeArrival", Dword(1)},
      {"OnlyShowMainDisplayDuringVote", Dword(0)},
      {"ShowMatterOrder", Dword(0)},
      {"AllowWindowsToShutdownApplication", Dword(0)},
      {"AutoStartConferenceAtApplicationStart", Dword(0)},
      {"BasicSDAFData_22", "hex:"},  // the password is kept as binary
      {"BasicSDAFData_22a", Dword(1)},
      {"QVDB_1a", Dword(1)},
      {"QVDB_2a", Dword(1)},
      {"QVDB_3a", Dword(1)},
      {"QVDB_4a", Dword(1)},
      {"QVDB_4b", Dword(1)},
      {"SelectedViewID", Dword(0)},
      {"AutomaticAttendance", Dword(0)},
      {"AutomaticAttendance_RITA30_FilePath", "text:"},
      {"AutomaticAttendance_RITA30_FileName", "text:"},
      {"AutomaticAttendance_RITA30_DepartureTerminal", "text:"},
  };
  MainFormSettingsSources sources = Designed();
  // A device and a player that accepts the file are supplied so that the warning sound is read
  // along with the rest and its value appears in the file.
  sources.waveDeviceCount = 1;
  sources.openWarningSound = [](const std::string&) { return true; };
  Read(sources);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ReadProgramKey(file_), expected);

  // The complete text is compared, not just the values, so a second start may not reorder or
  // respell anything in the file either.
  const std::string firstText = test::ReadFileText(file_);
  const MainFormSettings second = Read(sources);
  EXPECT_EQ(test::ReadFileText(file_), firstText);
  EXPECT_EQ(second.ShutDownMode, 2);
  EXPECT_EQ(second.SpeakerListSize, 256);
  EXPECT_TRUE(second.RestoreCentralUnitAtQuit);
  EXPECT_FALSE(second.PasswordRequired());
}

TEST_F(MainFormSettingsTest, StoredValuesAreReadBack) {
  SettingsStore& store = OpenedSettingsRegistry();
  store.WriteInteger("ShutDownMode", 0);
  store.WriteInteger("VoteType", 1);
  store.WriteInteger("AllowWindowsToShutdownApplication", 1);
  store.WriteString("BasicSDAFData_22", "x9");
  // Only the width is stored. The read has to give 800 for it and still take the designed 740 for
  // the height, which shows that each value falls back on its own.
  store.WriteInteger("MainFormWidth", 800);
  const MainFormSettings s = Read();
  EXPECT_EQ(s.ShutDownMode, 0);
  EXPECT_EQ(s.VoteType, 1);
  EXPECT_TRUE(s.AllowWindowsToShutdownApplication);
  EXPECT_TRUE(s.PasswordRequired());
  EXPECT_EQ(s.MainFormWidth, 800);
  EXPECT_EQ(s.MainFormHeight, 740);
}

// The number is derived from the older text only when ComPortNum is absent. COM12 gives 12, while
// text without digits, another prefix, a zero or a number too large for 32 bits all give 1. The
// result is then stored as ComPortNum.
TEST_F(MainFormSettingsTest, OldPortTextGivesEveryDigitAfterCom) {
  struct Case {
    const char* stored;
    std::int32_t port;
  } cases[] = {{"COM12", 12}, {"COM3", 3}, {"COM1", 1}, {"COM", 1},           {"LPT2", 1},
               {"COMx", 1},   {"", 1},     {"COM0", 1}, {"COM99999999999", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsStore& store = OpenedSettingsRegistry();
    // The read of the case before stored a number, and a stored number wins over the text, so
    // without this line each later case would get the first one's 12.
    store.DeleteValue("ComPortNum");
    store.WriteString("ComPort", c.stored);
    EXPECT_EQ(Read().ComPortNum, c.port);
    EXPECT_EQ(ReadProgramKey(file_)["ComPortNum"], Dword(c.port));
    // The old text stays as it was.
    EXPECT_EQ(ReadProgramKey(file_)["ComPort"], std::string("text:") + c.stored);
  }
  // A stored number wins over the text.
  OpenedSettingsRegistry().WriteString("ComPort", "COM7");
  // The two values differ on purpose: 7 would show that the text was used, 4 that the number was.
  OpenedSettingsRegistry().WriteInteger("ComPortNum", 4);
  EXPECT_EQ(Read().ComPortNum, 4);
}

TEST_F(MainFormSettingsTest, AValueOfTheWrongTypeIsReportedOnceUsesItsDefaultAndStaysStored) {
  SettingsStore& store = OpenedSettingsRegistry();
  store.WriteString("ShutDownMode", "two");
  store.WriteInteger("ReportHeader", 5);
  store.WriteString("ComPort", "COM5");
  store.WriteString("ComPortNum", "5");
  const MainFormSettings s = Read();
  EXPECT_EQ(s.ShutDownMode, 2);
  EXPECT_EQ(s.ReportHeader, "");
  // A ComPortNum of the wrong type still counts as present: the result is the default 1, not the 5
  // that the text COM5 would give.
  EXPECT_EQ(s.ComPortNum, 1);
  // Comparing the whole list fixes the number of boxes and their order. That order is the one in
  // which the settings are read, not the one in which this test stored them.
  EXPECT_EQ(boxes_,
            (std::vector<std::string>{"Invalid data type for 'ComPortNum'", "Invalid data type for 'ShutDownMode'",
                                      "Invalid data type for 'ReportHeader'"}));
  auto values = ReadProgramKey(file_);
  EXPECT_EQ(values["ShutDownMode"], "text:two");
  EXPECT_EQ(values["ReportHeader"], Dword(5));
  EXPECT_EQ(values["ComPortNum"], "text:5");
  // The other values were still written.
  EXPECT_EQ(values["SpeakerListSize"], Dword(256));
}

// Several cases come in pairs at a limit: a DelegateVoteTime of 1800 is taken as it is, while 1801
// gives the default 120 and one box. A value out of range is replaced by the default, not moved to
// the nearest limit.
TEST_F(MainFormSettingsTest, AnIntegerOutsideItsRangeIsReportedOnceUsesItsDefaultAndStaysStored) {
  struct Case {
    const char* name;
    std::int32_t stored;
    std::int32_t read;  // what the main window takes
  } cases[] = {
      {"SpeakerListControl", -1, 0},
      {"SpeakerListControl", 1, 1},
      {"ShutDownMode", 99, 2},
      {"ShutDownMode", 0, 0},
      {"VoteResultDisplayDelayTime", 0x7fffffff, 2},
      {"VoteResultDisplayDelayTime", 10, 10},
      {"DelegateVoteTime", 1801, 120},
      {"DelegateVoteTime", 1800, 1800},
      {"SeatBeginningThisNumberDoesNotVote", 501, 0},
      {"SeatBeginningThisNumberDoesNotVote", 500, 500},
      {"ChairmanUnit", 0x1000000, 0},
      {"ChairmanUnit", 0xFFFFFF, 0xFFFFFF},
      {"SpeakerListSize", 512, 256},
      {"ReplyListSize", 64, 16},
      {"SpeakerTimeForewarning", -5, 60},
      {"ComPortNum", 33, 1},
      {"DisplaySelectedVoteDisplayAfterVote", 5, 0},
      {"AutomaticAttendance", 2, 0},
      {"MainFormLeft", -3000, -3000},
      {"SelectedViewID", 123456, 123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
    OpenedSettingsRegistry().WriteInteger(c.name, c.stored);
    // Only the boxes of this case's read may be counted, and the list still holds those of the
    // cases before.
    boxes_.clear();
    const MainFormSettings s = Read();
    EXPECT_EQ(RowNamed(c.name).Number(s), c.read);
    // Equal numbers mark a case whose value is accepted, so no box may appear. A rejected case
    // must therefore never list its default as the stored value.
    if (c.read == c.stored) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      EXPECT_EQ(boxes_,
                std::vector<std::string>{"Invalid value " + std::to_string(c.stored) + " for '" + c.name + "'"});
    }
    // The stored value is left as it is.
    EXPECT_EQ(ReadProgramKey(file_)[c.name], Dword(static_cast<std::uint32_t>(c.stored)));
    // A rejected value stays stored, so it would be reported again in the next case. The 512 left
    // in SpeakerListSize, for example, would add a second box to the ReplyListSize case.
    OpenedSettingsRegistry().DeleteValue(c.name);
  }
}

// Checks the table itself, without reading any settings. A default outside its own range would be
// handed out in place of a rejected value although it is no better, and a value name missing from
// kSettingsValueNames fails here as well.
TEST_F(MainFormSettingsTest, EveryDefaultLiesInsideItsRangeAndEveryValueNameIsKnown) {
  std::set<std::string> names(kSettingsValueNames, kSettingsValueNames + kSettingsValueNameCount);
  for (const MainFormSetting& row : MainFormSettingTable()) {
    SCOPED_TRACE(row.spec->name);
    EXPECT_TRUE(names.count(row.spec->name));
    EXPECT_TRUE(row.spec->InRange(row.spec->defaultValue));
    // Each comparison counts as 0 or 1, so the sum is the number of member pointers a row has set;
    // exactly one is allowed. The two checks below tie flag to Bool and text to Text, which leaves
    // number for every other type.
    const int members = (row.flag != nullptr) + (row.number != nullptr) + (row.text != nullptr);
    EXPECT_EQ(members, 1);
    EXPECT_EQ(row.flag != nullptr, row.spec->type == SettingType::Bool);
    EXPECT_EQ(row.text != nullptr, row.spec->type == SettingType::Text);
  }
}

TEST_F(MainFormSettingsTest, ADamagedFileIsReportedAndNeverReplaced) {
  // The registry opened by SetUp is closed first, so that the damaged text is what the next
  // opening finds.
  CloseSettingsRegistry();
  const std::string damaged = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vandrel\\QVControl]\n\"ShutDownMode\"=dwo\n";
  test::WriteFileText(file_, damaged);
  std::string error;
  // Both outcomes are accepted: the opening may refuse the file, or it may succeed and the read
  // then gives defaults and shows at least one box. Either way the file must keep its exact text.
  // After a refusal TearDown closes with nothing newly opened, so closing has to allow that.
  if (OpenSettingsRegistry(file_, error)) {
    const MainFormSettings s = Read();
    EXPECT_EQ(s.ShutDownMode, 2);
    EXPECT_EQ(s.MainFormWidth, 1024);
    EXPECT_FALSE(boxes_.empty());
  }
  EXPECT_EQ(test::ReadFileText(file_), damaged);
}

TEST_F(MainFormSettingsTest, WarningSoundFollowsTheDevicesAndThePlayer) {
  OpenedSettingsRegistry().WriteString("SpeakerTimeWarningSound", "/nowhere/bell.wav");
  OpenedSettingsRegistry().WriteInteger("UseSpeakerTimeWarning", 1);
  {
    // No device: the file is not read, the flag is.
    const MainFormSettings s = Read();
    EXPECT_FALSE(s.WarningSoundRead);
    EXPECT_TRUE(s.UseSpeakerTimeWarning);
  }
  {
    // A device but the player cannot open the file: the warning is off for this run.
    MainFormSettingsSources sources = Designed();
    sources.waveDeviceCount = 1;
    std::string opened;
    // The player stands in for one that fails to open the file, and notes the path so that the
    // test can see the stored name was passed on unchanged.
    sources.openWarningSound = [&](const std::string& f) {
      opened = f;
      return false;
    };
    const MainFormSettings s = Read(sources);
    EXPECT_EQ(opened, "/nowhere/bell.wav");
    EXPECT_TRUE(s.WarningSoundRead);
    EXPECT_FALSE(s.UseSpeakerTimeWarning);
    // Only the returned settings have the warning off. The stored flag remains 1, so a failed
    // opening does not overwrite what the operator chose.
    EXPECT_EQ(ReadProgramKey(file_)["UseSpeakerTimeWarning"], Dword(1));
  }
}

TEST_F(MainFormSettingsTest, SeatingResultViewNeedsAChosenPicture) {
  OpenedSettingsRegistry().WriteInteger("DisplaySelectedVoteDisplayDuringVote", 4);
  OpenedSettingsRegistry().WriteInteger("DisplaySelectedVoteDisplayAfterVote", 4);
  // No SelectedViewID is stored yet, so it counts as 0 and the stored 4 is read as 0. The 4 itself
  // must stay in the file: once the view is set to 3, the second read returns 4 without its being
  // written again.
  EXPECT_EQ(Read().DisplaySelectedVoteDisplayDuringVote, 0);
  OpenedSettingsRegistry().WriteInteger("SelectedViewID", 3);
  const MainFormSettings s = Read();
  EXPECT_EQ(s.DisplaySelectedVoteDisplayDuringVote, 4);
  EXPECT_EQ(s.DisplaySelectedVoteDisplayAfterVote, 4);
}

// Adds an empty AudioSettings.db table to the open settings registry, since a preset's load uses
// both: the registry names the preset and the table holds its levels. The results land in
// parameters_, which successive loads in one test share.
class AudioPresetTest : public MainFormSettingsTest {
 protected:
  void SetUp() override {
    MainFormSettingsTest::SetUp();
    const fs::path folder = test::MakeTempFolder("db");
    CreateTableFile(folder, *tables::FindTable("AudioSettings.db"));
    table_ = std::make_unique<Table>(session_);
    table_->SetDatabaseName(folder);
    table_->SetTableName("AudioSettings.db");
    // This index puts the rows in order of preset name, and that order decides which preset is the
    // first when the remembered one cannot be found.
    table_->SetIndexName("byAudioPresetName");
    table_->Open();
  }
  void TearDown() override {
    // The table is let go before the base class closes the registry, the reverse of the order in
    // SetUp.
    table_.reset();
    MainFormSettingsTest::TearDown();
  }
  // Only the three levels that the tests look at are parameters. The other fields are set to 1, so
  // that the row has a value in each of the 19 fields that a default preset also fills.
  void AddPreset(const QString& name, std::int32_t volume, std::int32_t lineInEnabled, std::int32_t looseTalk) {
    table_->Insert();
    table_->SetFieldValue("AudioPresetName", name);
    for (const char* field :
         {"CUEQLow", "CUEQHigh", "CULineInLevel", "CUTeleInLevel", "CUTeleInEnabled", "CULineOutLevel",
          "CULineOutEnabled", "CULineToTeleLevel", "CULineToTeleEnabled", "CUMicComp2Level", "CUMicComp3Level",
          "CURoomType", "DUSpeakerLowLevel", "DUSpeakerHighLevel", "DUHeadphonesLowLevel", "DUHeadphonesHighLevel"})
      table_->SetFieldValue(field, 1);
    table_->SetFieldValue("CUMaster", volume);
    table_->SetFieldValue("CULineInEnabled", lineInEnabled);
    table_->SetFieldValue("DULooseTalkTime", looseTalk);
    table_->Post();
  }
  // Returns the name of the preset that was used, which need not be the one the registry named,
  // and leaves its levels in parameters_.
  std::string Load() {
    dialogseam::ScopedAnswerer answerer([this](const dialogseam::BoxQuestion& q) {
      boxes_.push_back(q.text.toStdString());
      return q.DefaultResult();
    });
    return LoadAudioPreset(*table_, parameters_);
  }

  // Declared before the table so that it is destroyed after it, as the table is built on this
  // session.
  TableSession session_{"AudioPresetTest"};
  std::unique_ptr<Table> table_;
  CentralUnitParameters parameters_;
};

TEST_F(AudioPresetTest, AnEmptyTableGetsADefaultPresetFromTheStoredValues) {
  // Two stored values differ from what the load would otherwise use. The 12 and the 0 have to turn
  // up in the new row, in the parameters and again in the registry, while unstored levels take
  // fixed defaults such as 160 and 177.
  OpenedSettingsRegistry().WriteInteger("GlobalVolumeLevel", 12);
  OpenedSettingsRegistry().WriteInteger("GlobalTeleInEnabled", 0);
  EXPECT_EQ(Load(), "Default");
  EXPECT_TRUE(boxes_.empty());

  // With no row there would be nothing for the field checks to read, so the test stops here if the
  // preset was not added.
  ASSERT_EQ(table_->RecordCount(), 1);
  table_->First();
  EXPECT_EQ(table_->FieldByName("AudioPresetName").toString(), "Default");
  const std::map<std::string, int> row = {{"CUEQLow", 0},
                                          {"CUEQHigh", 0},
                                          {"CUMaster", 12},
                                          {"CULineInLevel", 0},
                                          {"CULineInEnabled", 1},
                                          {"CUTeleInLevel", 0},
                                          {"CUTeleInEnabled", 0},
                                          {"CULineOutLevel", 0},
                                          {"CULineOutEnabled", 1},
                                          {"CULineToTeleLevel", 0},
                                          {"CULineToTeleEnabled", 1},
                                          {"CUMicComp2Level", 0},
                                          {"CUMicComp3Level", 0},
                                          {"CURoomType", 0},
                                          {"DUSpeakerLowLevel", 160},
                                          {"DUSpeakerHighLevel", 177},
                                          {"DUHeadphonesLowLevel", 160},
                                          {"DUHeadphonesHighLevel", 177},
                                          {"DULooseTalkTime", 5}};
  for (const auto& [field, value] : row) EXPECT_EQ(table_->FieldByName(field).toInt(), value) << field;

  EXPECT_EQ(parameters_.volume.value, 12);
  EXPECT_TRUE(parameters_.lineIn.enabled);
  EXPECT_FALSE(parameters_.teleIn.enabled);
  EXPECT_EQ(parameters_.speaker.base, 160);
  EXPECT_EQ(parameters_.headphone.top, 177);
  EXPECT_EQ(parameters_.looseTalk.value, 5);
  EXPECT_FALSE(parameters_.volume.push);

  // The load also writes values that were not stored before, such as GlobalLineInEnabled, and the
  // new preset's name, while the two stored at the start keep their numbers.
  auto values = ReadProgramKey(file_);
  EXPECT_EQ(values["SelectedAudioSetting"], "text:Default");
  EXPECT_EQ(values["GlobalLineInEnabled"], Dword(1));
  EXPECT_EQ(values["GlobalTeleInEnabled"], Dword(0));
  EXPECT_EQ(values["DelegateSpeakerTopLevel"], Dword(177));
  EXPECT_EQ(values["DelegateLooseTalkTime"], Dword(5));
  EXPECT_EQ(values["GlobalVolumeLevel"], Dword(12));
}

TEST_F(AudioPresetTest, TheNamedPresetOrElseTheFirstIsUsedAndRemembered) {
  // Hall is added first but Chamber sorts before it, so the fallback to the first preset cannot
  // pass by following the order of insertion. Chamber also carries a volume of 300 and an enabled
  // field of 2 to reach the limits checked further down.
  AddPreset("Hall", 20, 0, 7);
  AddPreset("Chamber", 300, 2, 9);
  OpenedSettingsRegistry().WriteString("SelectedAudioSetting", "Hall");
  EXPECT_EQ(Load(), "Hall");
  EXPECT_EQ(parameters_.volume.value, 20);
  EXPECT_FALSE(parameters_.lineIn.enabled);
  EXPECT_EQ(parameters_.looseTalk.value, 7);

  // A deleted preset: the first in name order, stored in its place.
  OpenedSettingsRegistry().WriteString("SelectedAudioSetting", "Gone");
  EXPECT_EQ(Load(), "Chamber");
  EXPECT_EQ(ReadProgramKey(file_)["SelectedAudioSetting"], "text:Chamber");
  EXPECT_EQ(parameters_.volume.value, 255) << "a level beyond a byte is held at its end";
  EXPECT_TRUE(parameters_.lineIn.enabled) << "any non-zero enabled field counts as on";
  EXPECT_EQ(table_->RecordCount(), 2);

  // None named: the first too.
  OpenedSettingsRegistry().WriteString("SelectedAudioSetting", "");
  EXPECT_EQ(Load(), "Chamber");
}

TEST(ApplyMainFormSettings, TheEngineTakesTheStoredValues) {
  test::EngineRig rig;
  // The core has to be running before the settings are applied, so the test stops here if it did
  // not start.
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  // The settings are filled in by hand, without a registry. Each number set differs from the one a
  // first start stores, for instance a list size of 100 against 256, so a setting that was not
  // passed on is not hidden by an equal default.
  MainFormSettings s;
  s.VoteType = 1;
  s.SpeakerListSize = 100;
  s.ChairmanUnit = 5;
  s.ReplyFunction = 0;
  s.NumberOfConcSpeakers = 1;
  s.CentralUnitDTMFCapable = true;
  ApplyMainFormSettings(s, rig.Engine());
  ConferenceController& engine = rig.Engine();
  EXPECT_TRUE(engine.CentralUnitDTMFCapable) << "the line's status is polled only with it";
  EXPECT_EQ(engine.GetVoteType(), 1);
  EXPECT_EQ(engine.GetSpeakerListSize(), 100);
  EXPECT_EQ(engine.GetChairmanUnit(), 5u);
  EXPECT_EQ(engine.GetReplyFunction(), 0);
  EXPECT_EQ(engine.GetNumberOfConcSpeakers(), 1);
}

}  // namespace
}  // namespace vandrel
