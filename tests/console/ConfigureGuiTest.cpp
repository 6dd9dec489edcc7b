// The Settings dialog: every control loaded from the engine, the main
// window's values and the settings file; the enabling rules; the refusals and
// what still applies beside them; the options frame the simulated central
// unit receives; the port change and its undoing; the operator password; a
// settings file that cannot be written. The dialog is driven as the operator
// drives it, through the automation seam by its components' names.

#include "console/Configure.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/CentralUnitSession.h"
#include "console/ConfigureHost.h"
#include "console/EngineSideHosts.h"
#include "console/MainForm.h"
#include "console/OperatorPassword.h"
#include "console/ProgramWindows.h"
#include "console/SmallDialogs.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControl.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSelDir.h"
#include "controls/ScStateColors.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "engine/TimeTexts.h"
#include "engine/confcont.h"
#include "platform/forms/Application.h"
#include "platform/forms/Automation.h"
#include "platform/forms/AutomationRunner.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"
#include "platform/forms/StdDialogs.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "platform/os/SerialPort.h"
#include "tests/console/StoredSettings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/RecordingHost.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using timetexts::FormatDuration;

// The dialog's host with the main window's follow-ups recorded.
class RecordingConfigureHost : public SessionConfigureHost {
 public:
  using SessionConfigureHost::SessionConfigureHost;
  // The test's switch is asked first: while engineStops is false the base class is not asked at
  // all and the answer is no, whatever the engine does. While it is true the real host decides.
  bool EngineStopped() override { return engineStops && SessionConfigureHost::EngineStopped(); }
  // The follow-ups below put their names into one list in the order they are called and do nothing
  // else, so a test compares the whole list and a follow-up too many fails it as well as a missing
  // one.
  void UpdateSpeakerListButtons() override { calls.push_back("UpdateSpeakerListButtons"); }
  void ReplyFunctionChanged() override { calls.push_back("ReplyFunctionChanged"); }
  bool RebuildSeatInformation() override {
    calls.push_back("RebuildSeatInformation");
    return true;
  }
  void RestartAttendanceReader() override { calls.push_back("RestartAttendanceReader"); }
  void RestartEventLogger() override { calls.push_back("RestartEventLogger"); }
  // Counted apart from the calls list, so that a comparison of that list needs no entry for it.
  // Zero after an OK means that the main window was not told of any new settings.
  void SettingsTakenOver() override { ++takenOver; }
  // Through the main window's warning sound when one is given.
  bool WarningSoundUsable(const std::string& file) override {
    // Without a sound object the base class judges the file, which is what tests get unless they
    // set one. With it the answer comes from TryOpen, so a machine that cannot play anything can
    // be acted out.
    return sound ? sound->TryOpen(file) : SessionConfigureHost::WarningSoundUsable(file);
  }
  void PreviewWarningSound(const std::string& file) override {
    previews.push_back(file);
    // The path is on the list whether or not there is anything to play it: previews tells what the
    // dialog asked for, not what was heard.
    if (sound) sound->Preview(file);
  }

  // Borrowed, not owned. A test points it at its own local after Dialog() has made the host, so
  // nothing may ask this host about sounds once the test's body has ended.
  MainFormWarningSound* sound = nullptr;
  bool engineStops = true;
  std::vector<std::string> previews;
  std::vector<std::string> calls;
  int takenOver = 0;
};

// Stands in for the windows the session would show: messages are collected, and the question about
// turning off the delegate units is answered with no at once, so that no test waits for an
// operator.
class QuietSessionHost : public CentralUnitSessionHost {
 public:
  void ShowCentralUnitMessage(const QString& text) override { messages.push_back(text.toStdString()); }
  bool AskTurnOffDelegateUnits() override { return false; }
  std::vector<std::string> messages;
};

using test::StoredLine;

// Each test gets its own settings file in a new folder and, if it calls StartSession, a simulated
// central unit with a session on it. StartSession comes before Dialog, because the dialog's host
// is given the session that exists at that moment, or null. From then on Act drives the dialog,
// Shown and Enabled read it back, and TakeBoxes hands over the message boxes it raised.
class ConfigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempFolder("configure");
    file_ = root_ / "QVControl.reg";
    std::string error;
    // The registry is opened before a test's body runs, since tests write values into it before
    // any dialog exists. If this fails the body is skipped, but TearDown still runs and so must
    // cope with members that are null.
    ASSERT_TRUE(OpenSettingsRegistry(file_, error)) << error;
    ::unsetenv("VANDREL_PORT_COM7");
  }
  void TearDown() override {
    // Taken down from the user to the used: the dialog refers to the host, and the host points to
    // the session. The fault hook is cleared before the registry is closed, so a disk error set up
    // by a test reaches neither the closing nor the next test.
    dialog_.reset();
    host_.reset();
    session_.reset();
    SetFileFaultHook({});
    CloseSettingsRegistry();
    ::unsetenv("VANDREL_PORT_COM1");
    ::unsetenv("VANDREL_PORT_COM7");
  }

  // The simulated central unit on COM1 and the session on it, the engine
  // deactivated as the main window leaves it while the dialog is open.
  void StartSession(const std::vector<std::string>& sim, bool portWorks = true) {
    std::string error;
    // An ASSERT here leaves only this helper, with the failure recorded; the calling test goes on
    // and may find session_ null. The simulator must run before the next step, which needs the
    // path of its line.
    ASSERT_TRUE(rig_.StartSimulator(sim, error)) << error;
    const fs::path missing = root_ / "no-such-tty";
    ::setenv("VANDREL_PORT_COM1", portWorks ? rig_.Simulator().SlavePath().c_str() : missing.c_str(), 1);
    ConferenceCoreSetup core;
    core.portNumber = 1;
    core.serialPort = &port_;
    core.host = &rig_.Host();
    core.dataRoot = rig_.DataRoot();
    CentralUnitSession::Timing timing;
    timing.closingPause = 0ms;
    session_ = std::make_unique<CentralUnitSession>(core, settings_, parameters_, sessionHost_, timing);
    // A port that does not work still leaves a session, one whose Start answered
    // CU_QUERY_NO_CONTACT. That is how a test opens the dialog on a port that failed at the start.
    ASSERT_EQ(session_->Start(), portWorks ? CU_QUERY_OK : CU_QUERY_NO_CONTACT);
    session_->EndStartup();
    session_->Engine().Deactivate();
  }
  // The dialog, shown (and so loaded) once.
  TConfigure& Dialog() {
    // The old dialog goes before the host it refers to is replaced. Each call therefore ends every
    // earlier reference to the dialog, and the new host starts with empty lists, a zero count and
    // engineStops true, while settings_, the registry and the session carry over.
    dialog_.reset();
    host_ = std::make_unique<RecordingConfigureHost>(settings_, session_.get());
    dialog_ = std::make_unique<TConfigure>(nullptr, *host_);
    dialog_->show();
    return *dialog_;
  }
  // A component of the dialog by its name.
  QWidget* Named(const std::string& name) {
    // A name that is not found fails the test but does not stop it: the null is returned. Act
    // copes with that, and a caller that uses the widget directly has to check it first.
    QWidget* widget = dialog_->findChild<QWidget*>(QString::fromStdString(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // One action of the operator ("text ChairmanUnitEdit 12"): the page that
  // holds the component is brought to the front first, as its tab is clicked.
  void Act(const std::string& line) {
    std::istringstream words(line);
    std::string command, name;
    words >> command >> name;
    // The climb goes from the component through its parents to the nearest tab sheet, whose
    // position among the pages is the index to select. OK and Cancel lie on no page, so for them
    // the loop would end at the top without selecting anything.
    for (QWidget* w = Named(name); w; w = w->parentWidget()) {
      auto* page = dynamic_cast<TScTabSheetWidget*>(w);
      if (!page) continue;
      const auto pages = page->PageControlWidget()->PageWidgets();
      const auto index = std::find(pages.begin(), pages.end(), page) - pages.begin();
      ASSERT_EQ(Run("select ConfigurationScPageControl " + std::to_string(index)), "ok") << line;
      break;
    }
    // The answer must be exactly "ok": a component that refuses the command fails here, with the
    // line as the hint, and not later at a value that did not change.
    EXPECT_EQ(Run(line), "ok") << line;
  }
  // What a component shows (its main value, or the property named), with
  // ",disabled" when it is disabled.
  std::string Shown(const std::string& name, const std::string& property = {}) {
    // An answer reads "ok 4711", and everything from the fourth character on is the value. A bare
    // "ok" has only two characters and stands for an empty value. A disabled control showing 1
    // thus comes out as "1,disabled".
    const std::string value = Run("get " + name + (property.empty() ? "" : " " + property));
    EXPECT_EQ(value.rfind("ok", 0), 0u) << name << ": " << value;
    return (value.size() > 3 ? value.substr(3) : std::string()) + (Enabled(name) ? "" : ",disabled");
  }
  // Any answer other than "ok 1" reads as disabled, an error's answer too, so an expectation of
  // false holds only as much as the name in it is spelled right.
  bool Enabled(const std::string& name) { return Run("enabled " + name) == "ok 1"; }
  std::string Run(const std::string& line) { return runner_.RunLine(QString::fromStdString(line)).toStdString(); }
  // Only after StartSession: the session pointer is used unchecked, and some tests run the dialog
  // without a session.
  ConferenceController& Engine() { return session_->Engine(); }
  // Asks the open registry, not the text on the disk. Tests that care about the file itself read
  // file_ instead.
  bool Stored(const char* name) { return OpenedSettingsRegistry().ValueExists(name); }
  std::int32_t StoredInt(const char* name) { return OpenedSettingsRegistry().ReadInteger(name); }
  bool CanClose() {
    bool canClose = true;
    // The close query is put to the handler directly, with the answer starting at yes. The dialog
    // stays open whatever it says, so a test can ask more than once and go on using it.
    dialog_->FormCloseQuery(nullptr, canClose);
    return canClose;
  }
  // Taking empties the list, so each check sees only the boxes raised since the last one. A bare
  // TakeBoxes() in a test throws away what the steps before it raised.
  std::vector<std::string> TakeBoxes() { return std::exchange(boxes_, {}); }

  // Declared first, so that it is made before every widget and outlives them: members are
  // destroyed in the reverse of this order.
  Application application_;
  fs::path root_, file_;
  test::EngineRig rig_;
  SerialPort port_;
  MainFormSettings settings_;
  CentralUnitParameters parameters_;
  QuietSessionHost sessionHost_;
  // Declared after the rig, the port, the settings, the parameters and the session host, all of
  // which it was given by reference or pointer. Moving it above them would let it outlive what it
  // uses.
  std::unique_ptr<CentralUnitSession> session_;
  std::unique_ptr<RecordingConfigureHost> host_;
  std::unique_ptr<TConfigure> dialog_;
  AutomationRunner runner_{AutomationRunnerOptions{}};
  std::vector<std::string> boxes_;
  // Each message box is noted and answered at once with its default button, so no modal loop
  // waits. Declared after boxes_, which it fills, so that it stops answering before the list is
  // gone.
  dialogseam::ScopedAnswerer answerer_{[this](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text.toStdString());
    return q.DefaultResult();
  }};
};

// The lowest pair that "Two with One" accepts, and with 2.14 also the lowest central unit version
// at which the leave list and the dialling box can be used.
const std::vector<std::string> kNewFirmware = {"--firmware", "2.14", "--unit-firmware", "2.08"};

// ---- Loading ----

TEST_F(ConfigureTest, EveryControlShowsTheEnginesTheWindowsOrTheFilesValue) {
  // The numbers differ from the values a fresh engine has, such as 256 for the speaker list, 16
  // for the reply list, 120 seconds to vote and 60 to warn. A control that was never loaded would
  // show one of those and fail.
  MainFormSettings& s = settings_;
  s.ChairmanUnit = 7, s.PriorityUnit = 8, s.PreConferenceUnit = 9, s.AllowUnitsPreConference = true;
  s.SpeakerListControl = 1, s.PriviligedSpeakersAutomatic = false, s.ChairmanMode = 1, s.VoteMode = 1;
  s.VoteType = 1, s.SpeakerListSize = 100, s.DelegateVoteTime = 90, s.InterruptSpeakerAutomatically = false;
  s.SpeakerTimeForewarning = 30, s.LimitReplyTime = false, s.ReplyFunction = 0, s.ChairmanRightKey = 1;
  s.ReplyListSize = 20, s.NumberOfConcSpeakers = 1;
  s.ShutDownMode = 0, s.LeaveListMode = 1, s.VoteResultDisplayDelayTime = 5, s.NoCastedVoteTreatment = 2;
  s.SeatBeginningThisNumberDoesNotVote = 300, s.ReportHeader = "Board", s.FeeMethod = 1, s.FeeAudience = 1;
  s.OnePasswordIsEnough = false, s.ProtectSeatingTable = false, s.StoredOperatorPassword = ScramblePassword("abc");
  s.DelegateUnitPowerOffEnabled = false, s.AutomaticAttendance = 1, s.AutomaticAttendance_RITA30_FileName = "att.txt";
  s.UseGroupSpeakingTime = true, s.UseGroupSpeakingTimeCountMode = 2, s.ShowReplyList = true;
  s.AutoLongBySeatResultExport = true, s.ShowMatterOrder = true, s.CentralUnitDTMFCapable = true;
  s.ComPortNum = 1;
  // The logging values are in no member of settings_: the dialog reads them from the settings
  // file, so they have to be there before Dialog() loads it.
  SettingsStore& reg = OpenedSettingsRegistry();
  reg.WriteInteger("LoggingEnabled", 1);
  reg.WriteInteger("VotingLoggingEnabled", 1);
  reg.WriteInteger("VotingLoggingToFile", 1);
  reg.WriteInteger("LoggingToSerialPortNumber", 3);
  reg.WriteString("LoggingToFilePath", "/var/log/vandrel/");
  StartSession(kNewFirmware);
  // The engine's own value wins over the window's copy.
  Engine().SetChairmanUnit(4711, false);
  TConfigure& d = Dialog();

  // Some rows are no plain copies. The power switch box says "disable", so the stored false shows
  // as 1. The password is shown readable, but its confirmation starts empty. Fee audience, RITA30
  // attendance and the logging port keep showing their values while disabled; the port is disabled
  // because no row logs to it. Expectations for disabled controls carry the suffix that Shown
  // adds.
  const std::pair<std::string, std::string> rows[] = {
      {"ChairmanUnitEdit", "4711"},
      {"PriorityUnitEdit", "8"},
      {"PreConferenceUnitEdit", "9"},
      {"AllowUnitsPreConferenceCheckBox", "1"},
      {"SpeakerQueueControlComboBox", "1"},
      {"PriviligedSpeakersAutomaticCheckBox", "0"},
      {"ChairmanModeComboBox", "1"},
      {"VoteMode itemindex", "1"},
      {"VoteType itemindex", "1"},
      {"SpeakerListSizeEdit", "100"},
      {"VoteTimeEdit", FormatDuration(90).toStdString()},
      {"InterruptSpeakerCheck", "0"},
      {"WarnAtTimeEdit", FormatDuration(30).toStdString()},
      {"LimitReplyTimeCheckBox", "0"},
      {"RightKeyControlComboBox", "0"},
      {"ChairmanRightKeyControlComboBox", "1"},
      {"ShowReplyListCheckBox", "1"},
      {"ReplyListSizeEdit", "20"},
      {"NumberOfConcurrentSpeakersComboBox", "1"},
      {"ShutDownModeRadioGroup itemindex", "0"},
      {"LeaveListModeRadioGroup itemindex", "1"},
      {"VoteResultDisplayDelayTimeEdit", FormatDuration(5).toStdString()},
      {"NoCastedVoteRadioGroup itemindex", "2"},
      {"SeatOverNoVoteScNumericEdit", "300"},
      {"ReportHeaderEdit", "Board"},
      {"FeeModeComboBox", "1"},
      {"FeeAudienceRadioGroup itemindex", "1,disabled"},
      {"PasswordEdit", "abc"},
      {"ConfirmPasswordEdit", ""},
      {"OnePasswordIsEnoughCheckBox", "0"},
      {"ProtectSeatingTableCheckBox", "0"},
      {"ProtectDatabaseManagerCheckBox", "1"},
      {"DisableDelegateUnitPowerSwitchCheckBox", "1"},
      {"AutoAttendRITA30RadioButton", "1,disabled"},
      {"Rita30FileNameEdit", "att.txt"},
      {"UseGroupSpeakingTimeScCheckBox", "1"},
      {"UseGroupTimeCountModeScComboBox", "2"},
      {"AutoLongBySeatResultExportCheckBox", "1"},
      {"ShowMatterOrderCheckBox", "1"},
      {"CentralUnitIsDTMFCapableCheckBox", "1"},
      {"ComPortScSpinEdit", "1"},
      {"LoggingEnabledCheckBox", "1"},
      {"VotingLoggingToFileCheckBox", "1"},
      {"LoggingSerialPortScSpinEdit", "3,disabled"},
      {"LoggingStorageFolderScEdit", "/var/log/vandrel/"},
  };
  // "VoteMode itemindex" splits into a component and a property. A row of one word leaves the
  // property empty, and Shown then asks for the component's main value.
  for (const auto& [component, shown] : rows) {
    std::istringstream words(component);
    std::string name, property;
    words >> name >> property;
    EXPECT_EQ(Shown(name, property), shown) << component;
  }
  // Loading must be silent: a box here would mean that a stored value was checked or refused
  // before the operator touched anything.
  EXPECT_TRUE(TakeBoxes().empty());
  // Loading marks nothing but the group time, which every OK writes.
  for (int m = 0; m < TConfigure::mMarkCount; ++m)
    EXPECT_EQ(d.Marked(TConfigure::Mark(m)), m == TConfigure::mUseGroupSpeakingTime) << "mark " << m;
}

TEST_F(ConfigureTest, OlderFirmwareDisablesTheLeaveListAndClearsTheDialling) {
  struct Case {
    std::string firmware;
    bool newer;
  };
  // The two versions lie on either side of the limit. Both settings are switched on anew in each
  // round, so a difference between the rounds can come from the firmware alone.
  for (const Case& c : {Case{"2.13", false}, Case{"2.14", true}}) {
    SCOPED_TRACE(c.firmware);
    settings_.CentralUnitDTMFCapable = true;
    settings_.LeaveListMode = 1;
    StartSession({"--firmware", c.firmware});
    Dialog();
    EXPECT_EQ(Enabled("LeaveListModeRadioGroup"), c.newer);
    EXPECT_EQ(Shown("CentralUnitIsDTMFCapableCheckBox"), c.newer ? "1" : "0,disabled") << "whatever the setting says";
    // The dialog goes before the session and the session before the simulator, each using the
    // next. The host still holds the old session's address until the next Dialog() replaces it, so
    // it must not be used in between.
    dialog_.reset();
    session_.reset();
    rig_.Stop();
  }
}

TEST_F(ConfigureTest, TheLoggingControlsFollowTheEnabledRowsAndTheirColumns) {
  Dialog();
  // Builds a box's name from its place in the grid, for example VotingLoggingToFileCheckBox for
  // row 2 and the file column. Row 0 is the system's.
  auto box = [](int row, int column) { return TConfigure::LoggingValueName(row, column) + "CheckBox"; };
  struct Case {
    std::string what;
    std::vector<std::string> act;
    bool rowEnabledBoxes, votingDetailed, systemDetailed, folder, port, console;
  };
  // The cases build on one another in a single dialog. "System to the port" still has the voting
  // row logging to a file, so the folder stays enabled while the port joins it. The last case
  // unchecks only the main switch: the rows stay checked, and everything is disabled all the same.
  // Reordering the cases changes what they expect.
  const Case cases[] = {
      {"logging off", {"value LoggingEnabledCheckBox 0"}, false, false, false, false, false, false},
      {"logging on, no row", {"value LoggingEnabledCheckBox 1"}, true, false, false, false, false, false},
      {"voting to file",
       {"value VotingLoggingEnabledCheckBox 1", "value VotingLoggingToFileCheckBox 1"},
       true,
       true,
       false,
       true,
       false,
       true},
      {"system to the port",
       {"value SystemLoggingEnabledCheckBox 1", "value SystemLoggingToSerialPortCheckBox 1"},
       true,
       true,
       true,
       true,
       true,
       true},
      {"logging off again", {"value LoggingEnabledCheckBox 0"}, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& line : c.act) Act(line);
    for (int r = 0; r < TConfigure::kLogRows; ++r)
      EXPECT_EQ(Enabled(box(r, TConfigure::kLogEnabled)), c.rowEnabledBoxes);
    EXPECT_EQ(Enabled(box(2, TConfigure::kLogDetailed)), c.votingDetailed);
    EXPECT_EQ(Enabled(box(0, TConfigure::kLogDetailed)), c.systemDetailed);
    EXPECT_EQ(Enabled("LoggingStorageFolderScEdit"), c.folder);
    EXPECT_EQ(Enabled("ConfigLoggingSelDirButton"), c.folder);
    EXPECT_EQ(Enabled("LoggingSerialPortScSpinEdit"), c.port);
    EXPECT_EQ(Enabled("LogToConsoleCheckBox"), c.console);
  }
  // The columns' boxes sit centred under their labels, the columns in order.
  const char* columns[TConfigure::kLogColumns] = {"Enabled", "Detailed", "ToFile", "ToSerialPort"};
  for (int col = 0; col < TConfigure::kLogColumns; ++col) {
    QWidget* label = Named(std::string(columns[col]) + "LoggingLabel");
    QWidget* first = Named(box(0, col));
    // With a label at 100 that is 50 wide and a box 16 wide, the box belongs at 100 + 25 + 2 - 8 =
    // 119. The position is worked out from the label's real width, so it holds in any font.
    EXPECT_EQ(first->x(), label->x() + label->width() / 2 + 2 - first->width() / 2);
    if (col > 0) {
      QWidget* before = Named(std::string(columns[col - 1]) + "LoggingLabel");
      // Each label starts 16 pixels after the end of the one before it, so a wider caption pushes
      // all later columns to the right instead of running into them.
      EXPECT_EQ(label->x(), before->x() + before->width() + 16);
    }
  }
}

TEST_F(ConfigureTest, ReplyFunctionsOtherThanTheReplyListDisableItsControls) {
  Dialog();
  // Entry 1 comes first so that the controls are seen going off and on again. The loop must end on
  // 0, because that is the choice the refusal below has to go back to.
  for (int entry : {1, 0}) {
    Act("select RightKeyControlComboBox " + std::to_string(entry));
    EXPECT_EQ(Enabled("ShowReplyListCheckBox"), entry == 0);
    EXPECT_EQ(Enabled("ReplyListSizeEdit"), entry == 0);
  }
  // "Two with One" needs newer firmware than there is (none): refused, the
  // choice goes back.
  Act("select RightKeyControlComboBox 2");
  EXPECT_EQ(Shown("RightKeyControlComboBox"), "0");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"The central unit must be upgraded to central unit firmware version "
                                                  "2.14 \r\nand delegate firmware version 2.08 or later"});
}

// A machine without a sound output: choosing a file needs none, so the file
// dialog opens and the file is taken; the preview of a file selected in it is
// silent (the main window's warning sound has no player); a warning that
// cannot sound is refused at OK as a file that cannot be opened is, and the
// next OK keeps the file with the warning off.
TEST_F(ConfigureTest, WithoutASoundOutputTheWarningSoundIsChosenAndItsPreviewIsSilent) {
  const fs::path sound = root_ / "gong.wav";
  StartSession(kNewFirmware);
  int opened = 0;
  dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest&) {
    ++opened;
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = QString::fromStdString(sound.string());
    // Two selections are needed: the first one after the dialog is shown is never previewed, so a
    // single one would leave the list of previews empty for the wrong reason.
    answer.selections = {QStringLiteral("/s/first.wav"), answer.fileName};
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  MainFormWarningSound silent(0);
  Dialog();
  // Set after Dialog(), which makes a new host each time; set earlier it would be lost with the
  // old one.
  host_->sound = &silent;
  EXPECT_TRUE(Enabled("ShowSelectedSound"));
  EXPECT_TRUE(Enabled("PlayWarningSoundCheck"));
  Act("click SelectWarningSound");
  EXPECT_EQ(opened, 1) << "the file dialog did not open";
  EXPECT_EQ(Shown("ShowSelectedSound"), "gong.wav");
  EXPECT_EQ(host_->previews, std::vector<std::string>{sound.string()});
  EXPECT_TRUE(silent.Ready()) << "a preview played";
  Act("value PlayWarningSoundCheck 1");
  TakeBoxes();
  Act("click OK");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"The selected warning sound can not be used!"});
  EXPECT_EQ(Shown("PlayWarningSoundCheck"), "0");
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(StoredInt("UseSpeakerTimeWarning"), 0);
  EXPECT_EQ(OpenedSettingsRegistry().ReadString("SpeakerTimeWarningSound"), sound.string());
}

// A radio group's items lie within its frame: none paints over its foot.
TEST_F(ConfigureTest, EveryRadioGroupHoldsItsItemsAboveItsLowerFrame) {
  TConfigure& d = Dialog();
  QApplication::processEvents();
  std::vector<TScRadioGroup*> groups;
  for (QWidget* widget : d.findChildren<QWidget*>())
    if (auto* group = dynamic_cast<TScRadioGroup*>(widget)) groups.push_back(group);
  // The groups are found by a cast, and a cast that matched nothing would leave the loop below
  // with nothing to check and the test green. This count prevents that.
  ASSERT_GE(groups.size(), 6u);
  for (TScRadioGroup* group : groups) {
    // The lower frame's two lines are the group's last two rows.
    const int frame = group->height() - 2;
    for (QWidget* item : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (item->isHidden()) continue;
      // QRect's bottom() is the last row inside, so one more gives the first row below the item.
      // In a group 60 high the frame starts at 58: an item from 40 to 57 gives 58 and just fits,
      // one ending at 58 does not.
      EXPECT_LE(item->geometry().bottom() + 1, frame)
          << group->objectName().toStdString() << "'s " << item->objectName().toStdString() << " (" << group->height()
          << " high, the item " << item->geometry().top() << ".." << item->geometry().bottom() << ")";
    }
  }
}

TEST_F(ConfigureTest, EveryPageHoldsItsControlsInsideItAtTheDesignedSize) {
  TConfigure& d = Dialog();
  d.show();
  QApplication::processEvents();
  // The designed size, or more where the captions in the dialog's font need it.
  EXPECT_GE(d.width(), TConfigure::kClientWidth);
  EXPECT_GE(d.height(), TConfigure::kClientHeight);
  // The pictures are there for a person to look at. Whether they could be saved is not checked, so
  // a full disk there does not fail the layout test.
  const fs::path folder = test::BinDir().parent_path() / "test-artefacts";
  fs::create_directories(folder);
  auto* pages = dynamic_cast<TScPageControlWidget*>(Named("ConfigurationScPageControl"));
  ASSERT_NE(pages, nullptr);
  for (TScTabSheetWidget* page : pages->PageWidgets()) {
    SCOPED_TRACE(page->objectName().toStdString());
    // Only the active page is visible, so each one is brought to the front and its events are
    // processed before anything on it is measured or drawn.
    pages->State().SetActivePage(&page->State());
    QApplication::processEvents();
    EXPECT_TRUE(page->isVisible());
    for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // A child that is a window of its own has its geometry in screen coordinates, which cannot
      // be compared with the page's rectangle.
      if (control->isWindow()) continue;
      EXPECT_TRUE(page->rect().contains(control->geometry())) << control->objectName().toStdString();
    }
    d.grab().save(
        QString::fromStdString((folder / ("Configure" + page->objectName().toStdString() + ".png")).string()));
  }
  // The current tab's caption is bold and red.
  EXPECT_TRUE(pages->State().BoldCurrentTab());
  EXPECT_EQ(pages->State().TextColors().Selected(), clRed);
}

// Whether image holds a solid square of pure black of side pixels; the
// classic 3-D edges are black lines, never blocks.
bool HoldsBlackBlock(const QImage& image, int side) {
  // One pass over the image with a counter for each column instead of a search at each pixel. An
  // empty image never enters the loops and holds no block.
  std::vector<int> run(image.width(), 0);  // black pixels straight above and at each column
  for (int y = 0; y < image.height(); ++y) {
    int across = 0;
    for (int x = 0; x < image.width(); ++x) {
      // The mask drops the alpha byte, so pure black counts whether the image says it is opaque or
      // not.
      const bool black = (image.pixel(x, y) & 0xFFFFFF) == 0;
      run[x] = black ? run[x] + 1 : 0;
      across = run[x] >= side ? across + 1 : 0;
      if (across >= side) return true;
    }
  }
  return false;
}

TEST_F(ConfigureTest, EveryCaptionFitsItsControlInsideItsFrameAndTheTabRowHasNoBlackBlock) {
  TConfigure& d = Dialog();
  d.show();
  QApplication::processEvents();
  const fs::path folder = test::BinDir().parent_path() / "test-artefacts";
  fs::create_directories(folder);
  auto* pages = dynamic_cast<TScPageControlWidget*>(Named("ConfigurationScPageControl"));
  ASSERT_NE(pages, nullptr);
  for (TScTabSheetWidget* page : pages->PageWidgets()) {
    SCOPED_TRACE(page->objectName().toStdString());
    pages->State().SetActivePage(&page->State());
    QApplication::processEvents();
    // Check boxes and radio buttons as wide as their captions, inside the
    // frame that holds them.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      // Only these two kinds are measured; push buttons are abstract buttons too and are left out.
      if (!qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button)) continue;
      SCOPED_TRACE(button->objectName().toStdString() + " \"" + button->text().toStdString() + "\"");
      EXPECT_GE(button->width(), button->sizeHint().width());
      EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
    }
    // A radio group's items inside its frame.
    // (The styled controls declare no meta-object of their own: found by dynamic_cast.)
    for (QWidget* widget : page->findChildren<QWidget*>()) {
      auto* group = dynamic_cast<TScRadioGroup*>(widget);
      if (!group) continue;
      SCOPED_TRACE(group->objectName().toStdString());
      const QFontMetrics metrics = group->fontMetrics();
      for (const std::string& item : group->Items()) {
        QString text = QString::fromStdString(item);
        // The ampersand marks the access key and is not painted, so measuring it would ask for
        // more room than the caption takes.
        text.remove(QLatin1Char('&'));
        // The painted item is its start, the mark with its gap and the text. A start of 10 and a
        // text of 100 give 10 + 13 + 8 + 100 = 131, so the group has to be at least 135 wide to
        // keep 4 pixels clear for its frame.
        EXPECT_LE(group->StartXPos() + 13 + 8 + metrics.horizontalAdvance(text), group->width() - 4) << item;
      }
    }
    // A drop-down list shows its widest entry whole beside its button.
    for (QWidget* widget : page->findChildren<QWidget*>()) {
      auto* box = dynamic_cast<TScComboBoxWidget*>(widget);
      if (!box) continue;
      SCOPED_TRACE(box->objectName().toStdString());
      const QFontMetrics metrics = box->fontMetrics();
      for (int i = 0; i < box->State().Count(); ++i) {
        const QString item = QString::fromStdString(box->State().Item(i));
        // The button takes its width from the box, so each entry must fit beside it with 8 pixels
        // to spare: a text of 100 beside a button of 16 needs a box of at least 124.
        EXPECT_LE(metrics.horizontalAdvance(item) + kScScrollBarWidth + 8, box->width()) << item.toStdString();
      }
    }
    // Every labelled control lies inside the page, and the page inside the dialog.
    for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!control->isWindow()) {
        EXPECT_TRUE(page->rect().contains(control->geometry())) << control->objectName().toStdString();
      }
    // The whole dialog is grabbed, not just the page, because the tab row lies outside the page
    // and is what the search for black blocks is about.
    const QImage grab = d.grab().toImage();
    grab.save(QString::fromStdString((folder / ("ConfigureFit" + page->objectName().toStdString() + ".png")).string()));
    EXPECT_FALSE(HoldsBlackBlock(grab, 6));
  }
}

TEST_F(ConfigureTest, AWaveFileChosenWithTheOpenDialogBecomesTheWarningSound) {
  const fs::path sound = root_ / "sounds" / "gong.wav";
  fs::create_directories(sound.parent_path());
  // The length is given because the header holds zero bytes: built from the pointer alone, the
  // string would end at the first of them. These 16 bytes are the whole file, and the host's own
  // check takes it.
  std::ofstream(sound, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
  StartSession(kNewFirmware);
  std::vector<dialogseam::StdDialogRequest> requests;
  // Every request is kept as well as answered, so the test can look at the title, the filter and
  // the starting folder that the dialog asked for.
  dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest& request) {
    requests.push_back(request);
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = QString::fromStdString(sound.string());
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  TConfigure& d = Dialog();
  // A double click on the edit is the "..." button.
  Act("dblclick ShowSelectedSound");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, QStringLiteral("Select sound file"));
  EXPECT_EQ(requests[0].filter, QStringLiteral("----|*.*|Wav|*.wav"));
  EXPECT_EQ(Shown("ShowSelectedSound"), "gong.wav");
  Act("value PlayWarningSoundCheck 1");
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_TRUE(Engine().GetUseSpeakerTimeWarning());
  EXPECT_EQ(Engine().GetSpeakerTimeWarningSound(), sound.string());
  EXPECT_EQ(OpenedSettingsRegistry().ReadString("SpeakerTimeWarningSound"), sound.string());
  EXPECT_EQ(StoredInt("UseSpeakerTimeWarning"), 1);
  // Shown again: the file's name, and the dialog starts in its folder.
  d.FormShow(nullptr);
  EXPECT_EQ(Shown("ShowSelectedSound"), "gong.wav");
  Act("click SelectWarningSound");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].initialDir, QString::fromStdString(sound.parent_path().string()));
  // Unchecked: the warning is off and saved so.
  Act("value PlayWarningSoundCheck 0");
  Act("click OK");
  EXPECT_FALSE(Engine().GetUseSpeakerTimeWarning());
  EXPECT_EQ(StoredInt("UseSpeakerTimeWarning"), 0);
}

TEST_F(ConfigureTest, FilesSelectedInTheSoundDialogAreHeardButTheFirstSelectionAfterTheDialogIsShown) {
  // The answerer holds this list by reference, so changing it between two clicks changes what the
  // next file dialog reports as selected.
  QStringList selections;
  dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest&) {
    dialogseam::StdDialogAnswer answer;
    answer.selections = selections;
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  TConfigure& d = Dialog();
  selections = {"/s/a.wav", "/s/b.WAV", "/s/c.txt"};
  Act("click SelectWarningSound");
  // The dialog hands on every selection after the first; the player decides
  // what it plays.
  EXPECT_EQ(host_->previews, (std::vector<std::string>{"/s/b.WAV", "/s/c.txt"}));
  // The first click used up the skip on a.wav. This one selection is therefore heard, though it is
  // the first in its own file dialog.
  selections = {"/s/d.wav"};
  Act("click SelectWarningSound");
  EXPECT_EQ(host_->previews.back(), "/s/d.wav") << "the skip is once per showing of the Settings dialog";
  host_->previews.clear();
  d.FormShow(nullptr);
  // Showing the Settings dialog again has armed the skip once more: e.wav is passed over and f.wav
  // is heard.
  selections = {"/s/e.wav", "/s/f.wav"};
  Act("click SelectWarningSound");
  EXPECT_EQ(host_->previews, std::vector<std::string>{"/s/f.wav"});
}

TEST_F(ConfigureTest, ARefusedSoundUnchecksTheBoxAndTheNextOKSavesTheWarningOffWithTheFile) {
  const fs::path broken = root_ / "broken.wav";
  std::ofstream(broken) << "not a wave file";
  StartSession(kNewFirmware);
  dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest&) {
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = QString::fromStdString(broken.string());
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  TConfigure& d = Dialog();
  Act("click SelectWarningSound");
  Act("value PlayWarningSoundCheck 1");
  TakeBoxes();
  Act("click OK");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"The selected warning sound can not be used!"});
  EXPECT_EQ(Shown("PlayWarningSoundCheck"), "0");
  EXPECT_TRUE(d.KeepSettingsOpen);
  // The operator leaves the box as the refusal left it: the warning is
  // saved off, with the file chosen.
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_FALSE(Engine().GetUseSpeakerTimeWarning());
  EXPECT_EQ(StoredInt("UseSpeakerTimeWarning"), 0);
  EXPECT_EQ(Engine().GetSpeakerTimeWarningSound(), broken.string());
  EXPECT_EQ(OpenedSettingsRegistry().ReadString("SpeakerTimeWarningSound"), broken.string());
}

// ---- Refusals ----

TEST_F(ConfigureTest, RefusalsShowTheirMessageKeepTheDialogOpenAndTheOtherChangesStillApply) {
  const fs::path broken = root_ / "broken.wav";
  std::ofstream(broken) << "not a wave file";
  ::setenv("VANDREL_PORT_COM7", (root_ / "no-such-tty").c_str(), 1);
  // A case makes its refused change, names the boxes that a single OK must raise, in order, and
  // checks that the refused value has reached neither the engine nor the file.
  struct Case {
    std::string what;
    std::function<void()> change;
    std::vector<std::string> messages;
    std::function<void()> unchanged;
    // Whether a second OK meets the same refusal (a refused sound unchecks
    // its box, so the second OK saves the warning off instead).
    bool refusedAgain = true;
  };
  // The limits are met from just outside: 16777216 is 2 to the 24th, one more than 24 bits hold,
  // and 501 is one seat above 500. The channel case changes two controls that contradict each
  // other. Each of them is checked on its own, so one OK raises two boxes and stores neither
  // value.
  const Case cases[] = {
      {"chairman unit of 25 bits",
       [&] { Act("text ChairmanUnitEdit 16777216"); },
       {"Invalid chairman unit!"},
       [&] {
         EXPECT_EQ(Engine().GetChairmanUnit(), 0u);
         EXPECT_FALSE(Stored("ChairmanUnit"));
       }},
      {"the chairman owns the only channel",
       [&] {
         Act("select NumberOfConcurrentSpeakersComboBox 0");
         Act("select ChairmanModeComboBox 2");
       },
       {"The Chairman can not own the only channel available, change 'Number of speakers'!",
        "There can not only be one channel available when the chairman owns it, change 'Chairman channel'!"},
       [&] {
         EXPECT_EQ(Engine().GetChairmanMode(), 0);
         EXPECT_EQ(Engine().GetNumberOfConcSpeakers(), 2);
         EXPECT_FALSE(Stored("ChairmanMode"));
         EXPECT_FALSE(Stored("NumberOfConcSpeakers"));
       }},
      {"seat 501",
       [&] { Act("text SeatOverNoVoteScNumericEdit 501"); },
       {"Seat number of attendance-only seats exceeds 500"},
       [&] {
         EXPECT_FALSE(Stored("SeatBeginningThisNumberDoesNotVote"));
         EXPECT_EQ(settings_.SeatBeginningThisNumberDoesNotVote, 0);
       }},
      {"a port that does not exist",
       [&] { Act("value ComPortScSpinEdit 7"); },
       {"Cannot use the selected serial port, select correct\r\nport using the Settings dialog!"},
       [&] {
         // Trying the new port has closed the old one, and the refusal does not open it again.
         // That is left to Cancel, which the loop checks at its end.
         EXPECT_FALSE(session_->PortOpen());
         EXPECT_FALSE(Stored("ComPortNum"));
         EXPECT_EQ(settings_.ComPortNum, 1);
       }},
      {"a sound file that cannot be used",
       [&] {
         // This answerer lives only as long as the change itself, which is enough because the
         // click returns after the file dialog is answered. Filter 2 is the second of the two
         // entries, the one for wave files.
         dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest& request) {
           EXPECT_EQ(request.kind, dialogseam::StdDialogKind::Open);
           EXPECT_EQ(request.filterIndex, 2);
           dialogseam::StdDialogAnswer answer;
           answer.accepted = true;
           answer.fileName = QString::fromStdString(broken.string());
           return std::optional<dialogseam::StdDialogAnswer>(answer);
         });
         Act("click SelectWarningSound");
         Act("value PlayWarningSoundCheck 1");
       },
       {"The selected warning sound can not be used!"},
       [&] {
         EXPECT_FALSE(Engine().GetUseSpeakerTimeWarning());
         EXPECT_EQ(Engine().GetSpeakerTimeWarningSound(), "");
         EXPECT_FALSE(Stored("UseSpeakerTimeWarning"));
         EXPECT_FALSE(Stored("SpeakerTimeWarningSound"));
         EXPECT_EQ(Shown("PlayWarningSoundCheck"), "0") << "a refused sound unchecks the box";
       },
       false},
  };
  // One session serves all cases, each with a dialog of its own. What an accepted change leaves in
  // the engine and in the file is thus still there in the next case.
  StartSession(kNewFirmware);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TConfigure& d = Dialog();
    c.change();
    // Another change beside the refused one: it applies all the same.
    const int voteType = 1 - Engine().GetVoteType();
    // The value is turned round from the engine's present one, because the last case has already
    // stored its own. A fixed value would be no change at all in every second case.
    Act("value VoteType " + std::to_string(voteType));
    TakeBoxes();
    Act("click OK");
    EXPECT_EQ(TakeBoxes(), c.messages);
    EXPECT_TRUE(d.KeepSettingsOpen);
    EXPECT_FALSE(CanClose()) << "the close box does not close it either";
    EXPECT_EQ(Engine().GetVoteType(), voteType);
    EXPECT_EQ(StoredInt("VoteType"), voteType);
    c.unchanged();
    // A second OK checks the refused value again: the mark stays.
    Act("click OK");
    // The sound is the exception: its box was unchecked by the first refusal, so this OK has
    // nothing left to refuse and raises no box.
    EXPECT_EQ(TakeBoxes(), c.refusedAgain ? c.messages : std::vector<std::string>{});
    // Read only now, since both OKs have saved the vote type. Text from before them would differ
    // from the file for a reason that has nothing to do with Cancel.
    const std::string before = test::ReadFileText(file_);
    Act("click Cancel");
    EXPECT_EQ(test::ReadFileText(file_), before) << "Cancel stores nothing";
    EXPECT_FALSE(d.KeepSettingsOpen);
    EXPECT_TRUE(CanClose());
    EXPECT_TRUE(session_->PortOpen()) << "Cancel reopened the port that worked";
    TakeBoxes();
  }
}

TEST_F(ConfigureTest, NumbersFarOutsideTheirRangesAreRefusedWholeAndLettersAreNotTyped) {
  StartSession(kNewFirmware);
  // The value has 64 bits because the first case does not fit into 32. It must reach the edit with
  // all its digits to show that it is refused and not cut short.
  struct Case {
    std::string edit;
    std::int64_t value;
    std::string message;
  };
  // The reply list's size is typed once the reply function uses the list.
  auto typeable = [this](const std::string& edit) {
    if (edit == "ReplyListSizeEdit") Act("select RightKeyControlComboBox 0");
  };
  const Case cases[] = {
      {"ChairmanUnitEdit", 99999999999LL, "Invalid chairman unit!"},
      {"PriorityUnitEdit", -1, "Invalid priority unit!"},
      {"PreConferenceUnitEdit", 16777216, "Invalid pre conference unit!"},
      // 65536 would be 0 in 16 bits: refused, not wrapped.
      {"SpeakerListSizeEdit", 65536, "Invalid speaker list size!"},
      {"SpeakerListSizeEdit", 512, "Invalid speaker list size!"},
      {"ReplyListSizeEdit", 64, "Invalid reply list size!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " " + std::to_string(c.value));
    Dialog();
    typeable(c.edit);
    Act("text " + c.edit + " " + std::to_string(c.value));
    Act("click OK");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.message});
    // All three are compared after every case, whichever edit was changed, so a refused number
    // that ended up in another setting would show too.
    EXPECT_EQ(Engine().GetSpeakerListSize(), 256);
    EXPECT_EQ(Engine().GetReplyListSize(), 16);
    EXPECT_EQ(Engine().GetChairmanUnit(), 0u);
    // A letter typed is not taken.
    const std::string shown = Shown(c.edit);
    Act("key " + c.edit + " x");
    EXPECT_EQ(Shown(c.edit), shown);
  }
  // The largest values pass.
  Dialog();
  Act("text ChairmanUnitEdit 16777215");
  Act("text SpeakerListSizeEdit 511");
  typeable("ReplyListSizeEdit");
  Act("text ReplyListSizeEdit 63");
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Engine().GetChairmanUnit(), 16777215u);
  EXPECT_EQ(Engine().GetSpeakerListSize(), 511);
  EXPECT_EQ(Engine().GetReplyListSize(), 63);
  EXPECT_EQ(StoredInt("SpeakerListSize"), 511);
}

TEST_F(ConfigureTest, ASeatWithinTheRangeRebuildsTheSeatTable) {
  // There is no session here: the seat limit belongs to the main window's settings, and OK applies
  // and stores it without an engine.
  TConfigure& d = Dialog();
  Act("text SeatOverNoVoteScNumericEdit 500");
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(settings_.SeatBeginningThisNumberDoesNotVote, 500);
  EXPECT_EQ(StoredInt("SeatBeginningThisNumberDoesNotVote"), 500);
  // The list is compared whole: the seat table is rebuilt once, and no other follow-up is set off
  // by this change.
  EXPECT_EQ(host_->calls, std::vector<std::string>{"RebuildSeatInformation"});
  EXPECT_EQ(host_->takenOver, 1);
  // While a conference runs the seat cannot be edited.
  host_->conferenceRunning = true;
  d.FormShow(nullptr);
  EXPECT_FALSE(Enabled("SeatOverNoVoteScNumericEdit"));
}

TEST_F(ConfigureTest, DurationsAreCheckedAgainAtOKAndNoInvalidTimeIsStored) {
  StartSession(kNewFirmware);
  struct Case {
    std::string edit;
    std::string text;
    std::string message;
    const char* value;
  };
  // The first two texts are no times at all, the others are times that are too long. "00:30:01" is
  // 1801 seconds and "99:00:00" is 356400. A bare "11" counts as seconds, one above the 10
  // allowed. Each kind has its own message.
  const Case cases[] = {
      {"VoteTimeEdit", "1a:00", "Invalid time. Use ESC key to abandon changes", "DelegateVoteTime"},
      {"VoteTimeEdit", "", "Invalid time. Use ESC key to abandon changes", "DelegateVoteTime"},
      {"VoteTimeEdit", "00:30:01", "Invalid vote time!", "DelegateVoteTime"},
      {"WarnAtTimeEdit", "99:00:00", "Invalid warning time!", "SpeakerTimeForewarning"},
      {"VoteResultDisplayDelayTimeEdit", "11", "Vote result view change delay cannot be longer than 10 seconds",
       "VoteResultDisplayDelayTime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Dialog();
    // Pasted: the key filter does not see it.
    Act("text " + c.edit + " " + c.text);
    Act("click OK");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.message});
    EXPECT_FALSE(Stored(c.value));
    // These are the values from before the edit. They are checked for all three settings in each
    // case, so a bad time may not slip into a neighbour either.
    EXPECT_EQ(Engine().GetDelegateVoteTime(), 120);
    EXPECT_EQ(Engine().GetSpeakerTimeForewarning(), 60);
    EXPECT_EQ(settings_.VoteResultDisplayDelayTime, 2);
  }
  // A good time is taken over and stored as seconds.
  TConfigure& d = Dialog();
  // Two parts are minutes and seconds: 2 * 60 + 30 gives the 150 expected below.
  Act("text VoteTimeEdit 2:30");
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Engine().GetDelegateVoteTime(), 150);
  EXPECT_EQ(StoredInt("DelegateVoteTime"), 150);

  // The key filter: digits, ':' and Backspace; Escape puts the setting back.
  Act("text VoteTimeEdit 9");
  // The keys go one after another into the same edit, which starts with "9", so each expected text
  // includes what the keys before it left: the letter adds nothing, and Backspace takes away the
  // colon just typed.
  const std::pair<const char*, const char*> keys[] = {{"5", "95"}, {"x", "95"}, {":", "95:"}, {"Backspace", "95"}};
  for (const auto& [key, shown] : keys) {
    Act(std::string("key VoteTimeEdit ") + key);
    EXPECT_EQ(Shown("VoteTimeEdit"), shown) << key;
  }
  // The seam sends Escape without its character, as the keyboard does not:
  // the edit's key handler gets it directly.
  auto* voteTime = dynamic_cast<TScEdit*>(Named("VoteTimeEdit"));
  // Character 27 is Escape. The handler gets it by reference and sets it to 0 once it has dealt
  // with it, which is what the next check looks for.
  char32_t escape = 27;
  d.DurationEditKeyPress(voteTime, escape);
  EXPECT_EQ(escape, 0u);
  EXPECT_EQ(Shown("VoteTimeEdit"), FormatDuration(150).toStdString());
  // Leaving the edit with a bad time says so at once.
  Act("text VoteTimeEdit 31:00");
  d.DurationEditExit(voteTime);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Invalid vote time!"});
}

// "Central unit DTMF capable" reaches the engine as OK takes it, on and
// off, also from an engine that did not stop in time: the line's status is
// polled with it from the next pass.
// Another number of speakers, taken at OK's click, switches every
// microphone off on the line: the platform's holder, on the priority unit as
// the platform microphone, goes with them, so no window names him speaking.
TEST_F(ConfigureTest, AnotherNumberOfSpeakersAtOKLeavesNobodyOnThePlatform) {
  StartSession(kNewFirmware);
  test::RecordingHost& host = rig_.Host();
  // Set before the engine is activated, so that it already holds when the platform is given to a
  // unit.
  host.usePrioUnitAsPlatformMic = true;
  host.status.SetConferenceState(1);
  ConferenceController& engine = Engine();
  engine.SetPriorityUnit(1002, false);
  engine.SetSpeakerListControl(1, false, false);
  // Every microphone off once the set-up has gone out: the lists are empty
  // from then on.
  auto allOffSince = [&](std::size_t from) {
    // The search starts at the given frame, because an earlier set-up may have sent the same
    // bytes. Only the start of a frame is compared, so whatever follows these eight bytes does not
    // matter.
    const auto frames = rig_.FramesReceived();
    for (std::size_t i = from; i < frames.size(); ++i)
      if (frames[i].StartsWith({0x01, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01})) return true;
    return false;
  };
  // Taken before Activate: the frame looked for can go out at any moment after it, and an index
  // taken later could already lie behind it.
  std::size_t from = rig_.FramesReceived().size();
  engine.Activate();
  ASSERT_EQ(WaitProcessingEvents([&] { return allOffSince(from); }, &engine, 8s), WaitResult::Done);
  // The pass that sent the set-up empties the lists after its frame: the
  // platform is given once that pass is through, or the pass would take it.
  engine.Deactivate();
  engine.Activate();
  ASSERT_TRUE(engine.AddToSpeakerList(1001));
  ASSERT_TRUE(engine.RequestSpeakerListTurn(1, true));
  auto platform = [&] {
    std::int32_t holder = -1;
    // The loop runs through all notices and keeps the last one for channel 4, so the result is the
    // present holder. It is -1 while there has been no notice and 0 once nobody has the platform.
    for (const auto& [channel, unit] : host.Arguments(EngineNotice::ChannelChanged))
      if (channel == 4) holder = unit;
    return holder;
  };
  ASSERT_EQ(WaitProcessingEvents([&] { return platform() == 1001; }, &engine, 8s), WaitResult::Done)
      << "the platform was not given";
  // The main window stops the engine while the dialog is open.
  engine.Deactivate();
  Dialog();
  const int speakers = engine.GetNumberOfConcSpeakers();
  // Picks an entry other than the current number, whichever that is: 1 when there are 2 speakers,
  // otherwise 2. Choosing the same number again would be no change, and OK would have nothing to
  // send.
  Act("select NumberOfConcurrentSpeakersComboBox " + std::to_string(speakers == 2 ? 1 : 2));
  from = rig_.FramesReceived().size();
  // A mouse event on the button itself instead of the automation's click, so OK runs from the
  // button's own event handling as it does for an operator.
  QTest::mouseClick(Named("OK"), Qt::LeftButton);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  ASSERT_NE(engine.GetNumberOfConcSpeakers(), speakers);
  engine.Activate();
  EXPECT_EQ(WaitProcessingEvents([&] { return platform() == 0; }, &engine, 8s), WaitResult::Done)
      << "the platform still names unit " << platform();
  EXPECT_TRUE(allOffSince(from)) << "no set-up switched the microphones off";
}

TEST_F(ConfigureTest, TheDiallingSettingReachesTheEngineAtOK) {
  StartSession(kNewFirmware);
  Dialog();
  // The engine is said not to have stopped for both rounds, so the setting must reach it by a way
  // that does not wait for the stop.
  host_->engineStops = false;
  for (const bool capable : {true, false}) {
    SCOPED_TRACE(capable);
    // A click turns the box round instead of setting it. The box starts unchecked, so the rounds
    // have to come in this order, on and then off.
    Act("click CentralUnitIsDTMFCapableCheckBox");
    Act("click OK");
    TakeBoxes();
    EXPECT_EQ(settings_.CentralUnitDTMFCapable, capable);
    EXPECT_EQ(Engine().CentralUnitDTMFCapable.load(), capable);
  }
}

TEST_F(ConfigureTest, AnEngineThatDoesNotStopInTimeGetsNothingTheMainWindowsValuesApply) {
  StartSession(kNewFirmware);
  TConfigure& d = Dialog();
  host_->engineStops = false;
  Act("value VoteType 1");
  Act("text ReportHeaderEdit Plenary");
  Act("click OK");
  EXPECT_EQ(TakeBoxes(),
            std::vector<std::string>{"The conference engine did not stop in time: the central unit's settings were not "
                                     "applied."});
  // The vote type belongs to the central unit, so without a stopped engine it goes neither to the
  // engine nor into the file. The report header is the main window's own and is taken over by the
  // same OK.
  EXPECT_EQ(Engine().GetVoteType(), 0);
  EXPECT_FALSE(Stored("VoteType"));
  EXPECT_EQ(settings_.ReportHeader, "Plenary");
  EXPECT_TRUE(d.KeepSettingsOpen);
  // Once the engine stops, the vote type follows.
  host_->engineStops = true;
  Act("click OK");
  EXPECT_EQ(Engine().GetVoteType(), 1);
}

TEST_F(ConfigureTest, ASettingsFileThatCannotBeWrittenChangesNothing) {
  StartSession(kNewFirmware);
  TConfigure& d = Dialog();
  const std::string before = test::ReadFileText(file_);
  // Every write of any file now fails, so the changes below, one for the main window and two for
  // the engine, all meet the same full disk.
  SetFileFaultHook([](const fs::path&) { return FileFault::DiskFull; });
  Act("value VoteType 1");
  Act("text ChairmanUnitEdit 12");
  Act("value ShowMatterOrderCheckBox 1");
  Act("click OK");
  const std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // Only the beginning is compared, so the text may go on after it. The whole box is printed if it
  // does not match.
  EXPECT_EQ(boxes[0].rfind("The settings could not be saved; nothing was changed.", 0), 0u) << boxes[0];
  EXPECT_EQ(test::ReadFileText(file_), before);
  // The main window was not told to take anything over: a failed save has to come before any of
  // the values is handed on, or the program would run with settings that the next start does not
  // find.
  EXPECT_EQ(host_->takenOver, 0);
  EXPECT_EQ(Engine().GetVoteType(), 0);
  EXPECT_EQ(Engine().GetChairmanUnit(), 0u);
  EXPECT_FALSE(settings_.ShowMatterOrder);
  EXPECT_TRUE(d.KeepSettingsOpen);
  // The disk has room again: the same OK takes it all over.
  SetFileFaultHook({});
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Engine().GetVoteType(), 1);
  EXPECT_EQ(Engine().GetChairmanUnit(), 12u);
  EXPECT_TRUE(settings_.ShowMatterOrder);
  EXPECT_FALSE(d.KeepSettingsOpen);
}

// ---- The central unit ----

TEST_F(ConfigureTest, TheOptionsFrameCarriesThePowerSwitchTheLeaveListAndTwoWithOne) {
  StartSession(kNewFirmware);
  struct Case {
    int replyFunction, leaveList;
    bool powerSwitchDisabled;
    std::vector<int> payload;
  };
  // In the payload the third byte is 1 while the power switch works, the fourth is the leave list
  // mode, and the last is 1 only for reply function 2, "Two with One". The first case therefore
  // gives 01, 01 and 01. Each case differs from the one before it, so each OK has something to
  // send.
  const Case cases[] = {
      {2, 1, false, {0x28, 0x01, 0x01, 0x01, 0x14, 0x01}},
      {1, 0, true, {0x28, 0x01, 0x00, 0x00, 0x14, 0x00}},
      {0, 1, false, {0x28, 0x01, 0x01, 0x01, 0x14, 0x00}},
      {1, 1, true, {0x28, 0x01, 0x00, 0x01, 0x14, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload[5] * 100 + c.payload[3] * 10 + c.payload[2]);
    TConfigure& d = Dialog();
    if (Shown("RightKeyControlComboBox") != std::to_string(c.replyFunction))
      Act("select RightKeyControlComboBox " + std::to_string(c.replyFunction));
    Act("value LeaveListModeRadioGroup " + std::to_string(c.leaveList));
    Act(std::string("value DisableDelegateUnitPowerSwitchCheckBox ") + (c.powerSwitchDisabled ? "1" : "0"));
    // The frames already received, those of the earlier cases among them, are left out by starting
    // at this index.
    const std::size_t from = rig_.FramesReceived().size();
    TakeBoxes();
    Act("click OK");
    // The warning belongs to "Two with One" alone. The loop accepts no box as well, so one
    // expectation serves all four cases, and any other text fails.
    for (const std::string& box : TakeBoxes())
      EXPECT_EQ(box, "Using the 'Two with One' mode disables the voting functionality");
    EXPECT_FALSE(d.KeepSettingsOpen);
    std::vector<std::vector<int>> options;
    WaitProcessingEvents(
        [&] {
          // The condition runs again and again over the same frames, so the list is emptied each
          // time; otherwise one frame would be counted once for each try.
          options.clear();
          const auto frames = rig_.FramesReceived();
          for (std::size_t i = from; i < frames.size(); ++i)
            if (frames[i].Code() == 0x28) options.push_back(frames[i].Payload());
          return !options.empty();
        },
        nullptr, 2000ms);
    EXPECT_EQ(options, std::vector<std::vector<int>>{c.payload});
    EXPECT_EQ(StoredInt("ReplyFunction"), c.replyFunction);
    EXPECT_EQ(settings_.DelegateUnitPowerOffEnabled, !c.powerSwitchDisabled);
    EXPECT_EQ(settings_.LeaveListMode, c.leaveList);
  }
}

TEST_F(ConfigureTest, APortChangeThatFailsKeepsThePortClosedUntilTheOldNumberIsChosenAgain) {
  ::setenv("VANDREL_PORT_COM7", (root_ / "no-such-tty").c_str(), 1);
  StartSession(kNewFirmware);
  Dialog();
  Act("value ComPortScSpinEdit 7");
  // The power switch changed too: with the port unusable it is neither
  // stored nor sent.
  Act("value DisableDelegateUnitPowerSwitchCheckBox 1");
  // Taken before the first OK and used after the second, so a frame sent by either of them counts.
  const std::size_t from = rig_.FramesReceived().size();
  Act("click OK");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{
                             "Cannot use the selected serial port, select correct\r\nport using the Settings dialog!"});
  EXPECT_FALSE(session_->PortOpen());
  EXPECT_TRUE(session_->CentralUnitPortFailed());
  EXPECT_FALSE(Stored("DelegateUnitPowerOffEnabled"));
  EXPECT_TRUE(settings_.DelegateUnitPowerOffEnabled);

  // The old number and OK: the line is back and the number stored.
  Act("value ComPortScSpinEdit 1");
  // The power switch was not touched again. The first OK left it marked as changed, and so it is
  // stored and sent now that there is a port to send it on.
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_TRUE(session_->PortOpen());
  EXPECT_FALSE(session_->CentralUnitPortFailed());
  EXPECT_EQ(StoredInt("ComPortNum"), 1);
  EXPECT_EQ(StoredInt("DelegateUnitPowerOffEnabled"), 0);
  bool sent = false;
  WaitProcessingEvents(
      [&] {
        const auto frames = rig_.FramesReceived();
        // Any options frame will do here; what its bytes say is checked in the test of the options
        // frame.
        for (std::size_t i = from; i < frames.size(); ++i)
          if (frames[i].Code() == 0x28) sent = true;
        return sent;
      },
      nullptr, 2000ms);
  EXPECT_TRUE(sent) << "the options frame went out on the port opened again";
}

TEST_F(ConfigureTest, APortThatFailedAtStartIsReplacedByTheOneChosen) {
  // The simulator runs as usual, and only the path for COM1 leads nowhere. That leaves a working
  // line that COM2 can be pointed at below.
  StartSession(kNewFirmware, false);
  ASSERT_TRUE(session_->CentralUnitPortFailed());
  EXPECT_FALSE(session_->PortOpen());
  ::setenv("VANDREL_PORT_COM2", rig_.Simulator().SlavePath().c_str(), 1);
  TConfigure& d = Dialog();
  Act("value ComPortScSpinEdit 2");
  // The port is opened within this click, so the variable for COM2 can be taken away straight
  // after it. TearDown clears only those of COM1 and COM7.
  Act("click OK");
  ::unsetenv("VANDREL_PORT_COM2");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_FALSE(d.KeepSettingsOpen);
  EXPECT_TRUE(session_->PortOpen());
  EXPECT_FALSE(session_->CentralUnitPortFailed());
  EXPECT_EQ(StoredInt("ComPortNum"), 2);
  EXPECT_EQ(settings_.ComPortNum, 2);
  // The query the main window runs after the dialog finds the central unit.
  EXPECT_EQ(session_->QueryCentralUnit(), CU_QUERY_OK);
}

TEST_F(ConfigureTest, CancelWithoutAnyPortGivesItsOwnMessageAndStaysOpen) {
  ::setenv("VANDREL_PORT_COM7", (root_ / "no-such-tty").c_str(), 1);
  StartSession(kNewFirmware);
  Dialog();
  Act("value ComPortScSpinEdit 7");
  Act("click OK");
  TakeBoxes();
  // The port that worked is gone too.
  ::setenv("VANDREL_PORT_COM1", (root_ / "gone-too").c_str(), 1);
  // The failed OK has closed COM1, so Cancel must open it anew and meets the path set just now.
  // With both ports gone there is nothing to go back to, and the dialog may not close.
  Act("click Cancel");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Real bad! Can't use any serial port!"});
  EXPECT_FALSE(CanClose());
}

// ---- The folder and the password ----

TEST_F(ConfigureTest, TheLoggingFolderIsChosenWithTheFolderDialog) {
  const fs::path folder = root_ / "logs";
  fs::create_directories(folder);
  // Only the folder dialog is answered here. For any other form the empty result says that this
  // answerer has nothing to say about it.
  dialogseam::ScopedFormAnswerer forms([&](QWidget& form) -> std::optional<int> {
    auto* dialog = dynamic_cast<TScSelDirForm*>(&form);
    if (!dialog) return std::nullopt;
    dialog->SetDirectory(QString::fromStdString(folder.string()));
    return kModalOk;
  });
  Dialog();
  // The three boxes come first because the folder button is enabled only while logging is on and
  // an enabled row logs to a file.
  Act("value LoggingEnabledCheckBox 1");
  Act("value SystemLoggingEnabledCheckBox 1");
  Act("value SystemLoggingToFileCheckBox 1");
  Act("click ConfigLoggingSelDirButton");
  // The chosen folder comes back with a slash at its end, so "/x/logs" becomes "/x/logs/", and it
  // is stored in that form.
  EXPECT_EQ(Shown("LoggingStorageFolderScEdit"), folder.string() + "/");
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(OpenedSettingsRegistry().ReadString("LoggingToFilePath"), folder.string() + "/");
  EXPECT_EQ(StoredInt("SystemLoggingToFile"), 1);
  EXPECT_EQ(StoredInt("LoggingEnabled"), 1);
  EXPECT_EQ(host_->calls, std::vector<std::string>{"RestartEventLogger"});
}

TEST_F(ConfigureTest, APasswordNeedsItsConfirmationAndAnEmptyOneRemovesIt) {
  TConfigure& d = Dialog();
  auto type = [this](const char* edit, const char* text) { Act(std::string("text ") + edit + " " + text); };
  type("PasswordEdit", "abc");
  Act("click OK");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Invalid change of password!"});
  EXPECT_EQ(StoredLine(file_, "BasicSDAFData_22"), "(missing)");
  type("ConfirmPasswordEdit", "abd");
  Act("click OK");
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Invalid change of password!"});
  EXPECT_EQ(host_->OperatorPassword(), "");

  type("ConfirmPasswordEdit", "abc");
  // Acts out a question already answered in this run, so that the check below can see the new
  // password take that answer back.
  host_->passwordAnswered = true;
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(StoredLine(file_, "BasicSDAFData_22"), "hex:9b,9c,9d");
  EXPECT_EQ(host_->OperatorPassword(), "abc");
  EXPECT_FALSE(host_->passwordAnswered) << "a new password is asked for again";

  // The once-per-run option and a scope flag.
  d.FormShow(nullptr);
  EXPECT_EQ(Shown("PasswordEdit"), "abc");
  Act("value OnePasswordIsEnoughCheckBox 0");
  Act("value ProtectAudioVideoSettingsCheckBox 0");
  // The password is still the stored one and its confirmation is empty. That is accepted, as only
  // a changed password needs to be confirmed.
  Act("click OK");
  EXPECT_EQ(StoredInt("BasicSDAFData_22a"), 0);
  EXPECT_EQ(StoredInt("QVDB_1a"), 0);
  EXPECT_FALSE(settings_.OnePasswordIsEnough);
  EXPECT_FALSE(settings_.ProtectAudioVideoSettings);

  // Emptied: removed without a confirmation.
  type("PasswordEdit", "");
  Act("click OK");
  EXPECT_TRUE(TakeBoxes().empty());
  // A removed password leaves its value in the file without any bytes, which is not the same as
  // the missing value before the first password was set.
  EXPECT_EQ(StoredLine(file_, "BasicSDAFData_22"), "hex:");
  EXPECT_EQ(host_->OperatorPassword(), "");
}

// The main window's question.
class OperatorPasswordQuestionTest : public ConfigureTest {
 protected:
  // The answers the operator types, in order; an empty optional cancels.
  std::unique_ptr<TMainForm> Window(const std::string& password, bool oncePerRun) {
    // Written before the window is made, which finds it in the registry. An empty password writes
    // nothing and so leaves whatever is stored there in force.
    if (!password.empty()) WriteStoredPassword(OpenedSettingsRegistry(), ScramblePassword(password));
    OpenedSettingsRegistry().WriteInteger("BasicSDAFData_22a", oncePerRun ? 1 : 0);
    // These tests need neither databases nor printers, so the window is set up without them.
    MainFormSetup setup;
    setup.openDatabases = false;
    setup.printerCount = 0;
    return std::make_unique<TMainForm>(nullptr, setup);
  }
  // Answers two kinds of form. The Settings dialog is counted and closed with Cancel at once, and
  // the password question takes the next entry of answers_. Other forms are passed on unanswered.
  dialogseam::ScopedFormAnswerer forms_{[this](QWidget& form) -> std::optional<int> {
    if (dynamic_cast<TConfigure*>(&form)) {
      ++settingsShown_;
      return kModalCancel;
    }
    auto* input = dynamic_cast<TInputStringForm*>(&form);
    if (!input) return std::nullopt;
    ++asked_;
    // A list that has run out counts as Cancel, just as an empty entry does. A question asked more
    // often than the test expects thus ends with a refusal instead of being repeated for ever.
    if (answers_.empty() || !answers_.front()) {
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return kModalCancel;
    }
    input->SetText(QString::fromStdString(*answers_.front()));
    answers_.erase(answers_.begin());
    return kModalOk;
  }};
  // Used up from the front, one entry for each question, while asked_ counts every question, also
  // those that found no entry.
  std::vector<std::optional<std::string>> answers_;
  int asked_ = 0;
  int settingsShown_ = 0;
};

TEST_F(OperatorPasswordQuestionTest, TheSettingsCommandShowsTheDialogOnlyAfterTheRightAnswer) {
  auto form = Window("abc", true);
  ProgramWindows windows(*form);
  answers_ = {std::nullopt};
  form->ConfigureMenu->trigger();
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(settingsShown_, 0) << "refused: the dialog is not shown";
  answers_ = {"abc"};
  form->ConfigureMenu->trigger();
  EXPECT_EQ(settingsShown_, 1);
  // No answer is left in the list. If the question came up again it would be cancelled, and the
  // dialog would not be shown a second time.
  form->ConfigureMenu->trigger();
  EXPECT_EQ(asked_, 2) << "answered once for the run";
  EXPECT_EQ(settingsShown_, 2);
  TakeBoxes();
}

TEST_F(OperatorPasswordQuestionTest, AskedUntilRightRememberedOnlyWhenOnePasswordIsEnough) {
  {
    // Each window lives in a block of its own and is gone before the next is made, so each stands
    // for a new run of the program with no answer remembered.
    auto form = Window("abc", true);
    // The case of the letters counts: "ABC" brings the one box and a second question, which "abc"
    // answers. That makes two questions for the first call and none for the call after it.
    answers_ = {"ABC", "abc"};
    EXPECT_TRUE(form->AskOperatorPassword());
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Invalid password!"});
    EXPECT_TRUE(form->AskOperatorPassword()) << "remembered until the program ends";
    EXPECT_EQ(asked_, 2);
  }
  {
    asked_ = 0;
    auto form = Window("abc", false);
    // One entry for each of three calls: without the once-per-run setting even a right answer is
    // not remembered, so the third call asks again and meets the Cancel.
    answers_ = {"abc", "abc", std::nullopt};
    EXPECT_TRUE(form->AskOperatorPassword());
    EXPECT_TRUE(form->AskOperatorPassword());
    EXPECT_FALSE(form->AskOperatorPassword()) << "Cancel refuses";
    EXPECT_EQ(asked_, 3);
    TakeBoxes();
  }
  {
    asked_ = 0;
    // The blocks above left "abc" in the registry, and Window writes nothing for an empty
    // password. The stored value therefore has to be emptied here, or the question would still be
    // asked.
    OpenedSettingsRegistry().WriteBinary("BasicSDAFData_22", {});
    auto form = Window("", true);
    EXPECT_TRUE(form->AskOperatorPassword());
    EXPECT_EQ(asked_, 0) << "no password: nothing is asked";
  }
}

}  // namespace
}  // namespace vandrel
