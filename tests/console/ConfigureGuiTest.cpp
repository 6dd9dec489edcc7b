// The Settings dialog: every control loaded from the engine, the main
// window's values and the settings file; the enabling rules; the refusals and
// what still applies beside them; the options frame the simulated central
// unit receives; the port change and its undoing; the operator password; a
// settings file that cannot be written.

#include "console/Configure.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRadioButton>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/CentralUnitSession.h"
#include "console/ConfigureHost.h"
#include "console/MainForm.h"
#include "console/OperatorPassword.h"
#include "console/ProgramWindows.h"
#include "console/SmallDialogs.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScPageControl.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSelDir.h"
#include "controls/ScSpinEdit.h"
#include "controls/ScStateColors.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "engine/TimeTexts.h"
#include "engine/confcont.h"
#include "platform/forms/Application.h"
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

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using timetexts::FormatDuration;

// The dialog's host with the main window's follow-ups recorded.
class RecordingConfigureHost : public SessionConfigureHost {
 public:
  using SessionConfigureHost::SessionConfigureHost;
  bool EngineStopped() override { return engineStops && SessionConfigureHost::EngineStopped(); }
  void UpdateSpeakerListButtons() override { calls.push_back("UpdateSpeakerListButtons"); }
  void ReplyFunctionChanged() override { calls.push_back("ReplyFunctionChanged"); }
  bool RebuildSeatInformation() override {
    calls.push_back("RebuildSeatInformation");
    return true;
  }
  void RestartAttendanceReader() override { calls.push_back("RestartAttendanceReader"); }
  void RestartEventLogger() override { calls.push_back("RestartEventLogger"); }
  void SettingsTakenOver() override { ++takenOver; }
  void PreviewWarningSound(const std::string& file) override { previews.push_back(file); }

  bool engineStops = true;
  std::vector<std::string> previews;
  std::vector<std::string> calls;
  int takenOver = 0;
};

class QuietSessionHost : public CentralUnitSessionHost {
 public:
  void ShowCentralUnitMessage(const QString& text) override { messages.push_back(text.toStdString()); }
  bool AskTurnOffDelegateUnits() override { return false; }
  std::vector<std::string> messages;
};

using test::StoredLine;

class ConfigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempFolder("configure");
    file_ = root_ / "QVControl.reg";
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(file_, error)) << error;
    ::unsetenv("VANDREL_PORT_COM7");
  }
  void TearDown() override {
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
    ASSERT_EQ(session_->Start(), portWorks ? CU_QUERY_OK : CU_QUERY_NO_CONTACT);
    session_->EndStartup();
    session_->Engine().Deactivate();
  }
  // The dialog, shown (loaded) once.
  TConfigure& Dialog(int waveDevices = 1) {
    host_ = std::make_unique<RecordingConfigureHost>(settings_, session_.get());
    host_->waveDeviceCount = waveDevices;
    dialog_ = std::make_unique<TConfigure>(nullptr, *host_);
    dialog_->FormShow(nullptr);
    return *dialog_;
  }
  ConferenceController& Engine() { return session_->Engine(); }
  bool Stored(const char* name) { return OpenedSettingsRegistry().ValueExists(name); }
  std::int32_t StoredInt(const char* name) { return OpenedSettingsRegistry().ReadInteger(name); }
  bool CanClose() {
    bool canClose = true;
    dialog_->FormCloseQuery(nullptr, canClose);
    return canClose;
  }
  std::vector<std::string> TakeBoxes() { return std::exchange(boxes_, {}); }

  Application application_;
  fs::path root_, file_;
  test::EngineRig rig_;
  SerialPort port_;
  MainFormSettings settings_;
  CentralUnitParameters parameters_;
  QuietSessionHost sessionHost_;
  std::unique_ptr<CentralUnitSession> session_;
  std::unique_ptr<RecordingConfigureHost> host_;
  std::unique_ptr<TConfigure> dialog_;
  std::vector<std::string> boxes_;
  dialogseam::ScopedAnswerer answerer_{[this](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text.toStdString());
    return q.DefaultResult();
  }};
};

const std::vector<std::string> kNewFirmware = {"--firmware", "2.14", "--unit-firmware", "2.08"};

// ---- Loading ----

TEST_F(ConfigureTest, EveryControlShowsTheEnginesTheWindowsOrTheFilesValue) {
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

  auto n = [](TScNumericEdit* e) { return std::to_string(e->IntegerValue()); };
  auto c = [](TScComboBoxWidget* b) { return std::to_string(b->State().ItemIndex()); };
  auto r = [](TScRadioGroup* g) { return std::to_string(g->ItemIndex()); };
  auto b = [](CheckBox* x) { return std::string(x->Checked() ? "on" : "off") + (x->isEnabled() ? "" : ",disabled"); };
  const std::pair<std::string, std::string> rows[][1] = {
      {{n(d.ChairmanUnitEdit), "4711"}},
      {{n(d.PriorityUnitEdit), "8"}},
      {{n(d.PreConferenceUnitEdit), "9"}},
      {{b(d.AllowUnitsPreConferenceCheckBox), "on"}},
      {{c(d.SpeakerQueueControlComboBox), "1"}},
      {{b(d.PriviligedSpeakersAutomaticCheckBox), "off"}},
      {{c(d.ChairmanModeComboBox), "1"}},
      {{r(d.VoteMode), "1"}},
      {{r(d.VoteType), "1"}},
      {{n(d.SpeakerListSizeEdit), "100"}},
      {{d.VoteTimeEdit->GetText(), FormatDuration(90).toStdString()}},
      {{b(d.InterruptSpeakerCheck), "off"}},
      {{d.WarnAtTimeEdit->GetText(), FormatDuration(30).toStdString()}},
      {{b(d.LimitReplyTimeCheckBox), "off"}},
      {{c(d.RightKeyControlComboBox), "0"}},
      {{c(d.ChairmanRightKeyControlComboBox), "1"}},
      {{b(d.ShowReplyListCheckBox), "on"}},
      {{n(d.ReplyListSizeEdit), "20"}},
      {{c(d.NumberOfConcurrentSpeakersComboBox), "1"}},
      {{r(d.ShutDownModeRadioGroup), "0"}},
      {{r(d.LeaveListModeRadioGroup), "1"}},
      {{d.VoteResultDisplayDelayTimeEdit->GetText(), FormatDuration(5).toStdString()}},
      {{r(d.NoCastedVoteRadioGroup), "2"}},
      {{n(d.SeatOverNoVoteScNumericEdit), "300"}},
      {{d.ReportHeaderEdit->Text().toStdString(), "Board"}},
      {{c(d.FeeModeComboBox), "1"}},
      {{r(d.FeeAudienceRadioGroup) + (d.FeeAudienceRadioGroup->isEnabled() ? "" : ",disabled"), "1,disabled"}},
      {{d.PasswordEdit->Text().toStdString(), "abc"}},
      {{d.ConfirmPasswordEdit->Text().toStdString(), ""}},
      {{b(d.OnePasswordIsEnoughCheckBox), "off"}},
      {{b(d.ProtectSeatingTableCheckBox), "off"}},
      {{b(d.ProtectDatabaseManagerCheckBox), "on"}},
      {{b(d.DisableDelegateUnitPowerSwitchCheckBox), "on"}},
      {{std::string(d.AutoAttendRITA30RadioButton->Checked() ? "rita" : "none") +
            (d.AutoAttendRITA30RadioButton->isEnabled() ? "" : ",disabled"),
        "rita,disabled"}},
      {{d.Rita30FileNameEdit->Text().toStdString(), "att.txt"}},
      {{b(d.UseGroupSpeakingTimeScCheckBox), "on"}},
      {{c(d.UseGroupTimeCountModeScComboBox), "2"}},
      {{b(d.AutoLongBySeatResultExportCheckBox), "on"}},
      {{b(d.ShowMatterOrderCheckBox), "on"}},
      {{b(d.CentralUnitIsDTMFCapableCheckBox), "on"}},
      {{std::to_string(d.ComPortScSpinEdit->State().IntValue()), "1"}},
      {{b(d.LoggingEnabledCheckBox), "on"}},
      {{b(d.LoggingCheckBoxes[2][TConfigure::kLogToFile]), "on"}},
      {{std::to_string(d.LoggingSerialPortScSpinEdit->State().IntValue()), "3"}},
      {{d.LoggingStorageFolderScEdit->GetText(), "/var/log/vandrel/"}},
  };
  int i = 0;
  for (const auto& row : rows) EXPECT_EQ(row[0].first, row[0].second) << "row " << i++;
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
  for (const Case& c : {Case{"2.13", false}, Case{"2.14", true}}) {
    SCOPED_TRACE(c.firmware);
    settings_.CentralUnitDTMFCapable = true;
    settings_.LeaveListMode = 1;
    StartSession({"--firmware", c.firmware});
    TConfigure& d = Dialog();
    EXPECT_EQ(d.LeaveListModeRadioGroup->isEnabled(), c.newer);
    EXPECT_EQ(d.CentralUnitIsDTMFCapableCheckBox->isEnabled(), c.newer);
    EXPECT_EQ(d.CentralUnitIsDTMFCapableCheckBox->Checked(), c.newer) << "whatever the setting says";
    dialog_.reset();
    session_.reset();
    rig_.Stop();
  }
}

TEST_F(ConfigureTest, TheLoggingControlsFollowTheEnabledRowsAndTheirColumns) {
  TConfigure& d = Dialog();
  auto& grid = d.LoggingCheckBoxes;
  struct Case {
    std::string what;
    std::function<void()> act;
    bool rowEnabledBoxes, votingDetailed, systemDetailed, folder, port, console;
  };
  const Case cases[] = {
      {"logging off", [&] { d.LoggingEnabledCheckBox->SetChecked(false); }, false, false, false, false, false, false},
      {"logging on, no row", [&] { d.LoggingEnabledCheckBox->SetChecked(true); }, true, false, false, false, false,
       false},
      {"voting to file",
       [&] {
         grid[2][TConfigure::kLogToFile]->SetChecked(true);
         grid[2][TConfigure::kLogEnabled]->SetChecked(true);
       },
       true, true, false, true, false, true},
      {"system to the port",
       [&] {
         grid[0][TConfigure::kLogEnabled]->SetChecked(true);
         grid[0][TConfigure::kLogToSerialPort]->SetChecked(true);
       },
       true, true, true, true, true, true},
      {"logging off again", [&] { d.LoggingEnabledCheckBox->SetChecked(false); }, false, false, false, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    for (int r = 0; r < TConfigure::kLogRows; ++r)
      EXPECT_EQ(grid[r][TConfigure::kLogEnabled]->isEnabled(), c.rowEnabledBoxes);
    EXPECT_EQ(grid[2][TConfigure::kLogDetailed]->isEnabled(), c.votingDetailed);
    EXPECT_EQ(grid[0][TConfigure::kLogDetailed]->isEnabled(), c.systemDetailed);
    EXPECT_EQ(d.LoggingStorageFolderScEdit->isEnabled(), c.folder);
    EXPECT_EQ(d.ConfigLoggingSelDirButton->isEnabled(), c.folder);
    EXPECT_EQ(d.LoggingSerialPortScSpinEdit->isEnabled(), c.port);
    EXPECT_EQ(d.LogToConsoleCheckBox->isEnabled(), c.console);
  }
  // The columns' boxes sit centred under their labels, the columns in order.
  for (int col = 0; col < TConfigure::kLogColumns; ++col) {
    Label* label = d.LoggingColumnLabels[col];
    EXPECT_EQ(grid[0][col]->x(), label->x() + label->width() / 2 + 2 - grid[0][col]->width() / 2);
    if (col > 0) {
      EXPECT_EQ(label->x(), d.LoggingColumnLabels[col - 1]->x() + d.LoggingColumnLabels[col - 1]->width() + 16);
    }
  }
}

TEST_F(ConfigureTest, ReplyFunctionsOtherThanTheReplyListDisableItsControls) {
  TConfigure& d = Dialog();
  for (int entry : {1, 0}) {
    d.RightKeyControlComboBox->SelectIndex(entry);
    EXPECT_EQ(d.ShowReplyListCheckBox->isEnabled(), entry == 0);
    EXPECT_EQ(d.ReplyListSizeEdit->isEnabled(), entry == 0);
  }
  // "Two with One" needs newer firmware than there is (none): refused, the
  // choice goes back.
  d.RightKeyControlComboBox->SelectIndex(2);
  EXPECT_EQ(d.RightKeyControlComboBox->State().ItemIndex(), 0);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"The central unit must be upgraded to central unit firmware version "
                                                  "2.14 \r\nand delegate firmware version 2.08 or later"});
}

TEST_F(ConfigureTest, WithoutASoundOutputTheWarningSoundCannotBeChosen) {
  int opened = 0;
  dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest&) {
    ++opened;
    return std::optional<dialogseam::StdDialogAnswer>(dialogseam::StdDialogAnswer{});
  });
  TConfigure& d = Dialog(0);
  d.FormShow(nullptr);
  EXPECT_FALSE(d.ShowSelectedSound->isEnabled());
  EXPECT_FALSE(d.PlayWarningSoundCheck->isEnabled());
  d.SelectWarningSound->click();
  EXPECT_EQ(opened, 0);
}

TEST_F(ConfigureTest, EveryPageHoldsItsControlsInsideItAtTheDesignedSize) {
  TConfigure& d = Dialog();
  d.show();
  QApplication::processEvents();
  // The designed size, or more where the captions in the dialog's font need it.
  EXPECT_GE(d.width(), TConfigure::kClientWidth);
  EXPECT_GE(d.height(), TConfigure::kClientHeight);
  const fs::path folder = test::BinDir().parent_path() / "test-artefacts";
  fs::create_directories(folder);
  for (TScTabSheetWidget* page :
       {d.ConferenceTabSheet, d.VotingTabSheet, d.HardwareTabSheet, d.SoftwareTabSheet, d.SecurityTabSheet,
        d.AttendanceTabSheet, d.LoggingTabSheet, d.SoundEffectsTabSheet}) {
    SCOPED_TRACE(page->objectName().toStdString());
    d.ConfigurationScPageControl->State().SetActivePage(&page->State());
    QApplication::processEvents();
    EXPECT_TRUE(page->isVisible());
    for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (control->isWindow()) continue;
      EXPECT_TRUE(page->rect().contains(control->geometry())) << control->objectName().toStdString();
    }
    d.grab().save(
        QString::fromStdString((folder / ("Configure" + page->objectName().toStdString() + ".png")).string()));
  }
  // The current tab's caption is bold and red.
  EXPECT_TRUE(d.ConfigurationScPageControl->State().BoldCurrentTab());
  EXPECT_EQ(d.ConfigurationScPageControl->State().TextColors().Selected(), clRed);
}

// Whether image holds a solid square of pure black of side pixels; the
// classic 3-D edges are black lines, never blocks.
bool HoldsBlackBlock(const QImage& image, int side) {
  std::vector<int> run(image.width(), 0);  // black pixels straight above and at each column
  for (int y = 0; y < image.height(); ++y) {
    int across = 0;
    for (int x = 0; x < image.width(); ++x) {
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
  for (TScTabSheetWidget* page :
       {d.ConferenceTabSheet, d.VotingTabSheet, d.HardwareTabSheet, d.SoftwareTabSheet, d.SecurityTabSheet,
        d.AttendanceTabSheet, d.LoggingTabSheet, d.SoundEffectsTabSheet}) {
    SCOPED_TRACE(page->objectName().toStdString());
    d.ConfigurationScPageControl->State().SetActivePage(&page->State());
    QApplication::processEvents();
    // Check boxes and radio buttons as wide as their captions, inside the
    // frame that holds them.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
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
        text.remove(QLatin1Char('&'));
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
        EXPECT_LE(metrics.horizontalAdvance(item) + kScScrollBarWidth + 8, box->width()) << item.toStdString();
      }
    }
    // Every labelled control lies inside the page, and the page inside the dialog.
    for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!control->isWindow()) {
        EXPECT_TRUE(page->rect().contains(control->geometry())) << control->objectName().toStdString();
      }
    const QImage grab = d.grab().toImage();
    grab.save(QString::fromStdString((folder / ("ConfigureFit" + page->objectName().toStdString() + ".png")).string()));
    EXPECT_FALSE(HoldsBlackBlock(grab, 6));
  }
}

TEST_F(ConfigureTest, AWaveFileChosenWithTheOpenDialogBecomesTheWarningSound) {
  const fs::path sound = root_ / "sounds" / "gong.wav";
  fs::create_directories(sound.parent_path());
  std::ofstream(sound, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
  StartSession(kNewFirmware);
  std::vector<dialogseam::StdDialogRequest> requests;
  dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest& request) {
    requests.push_back(request);
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = QString::fromStdString(sound.string());
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  TConfigure& d = Dialog();
  // A double click on the edit is the "..." button.
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(d.ShowSelectedSound, &click);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, QStringLiteral("Select sound file"));
  EXPECT_EQ(requests[0].filter, QStringLiteral("----|*.*|Wav|*.wav"));
  EXPECT_EQ(d.ShowSelectedSound->Text(), QStringLiteral("gong.wav"));
  d.PlayWarningSoundCheck->SetChecked(true);
  d.OK->click();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_TRUE(Engine().GetUseSpeakerTimeWarning());
  EXPECT_EQ(Engine().GetSpeakerTimeWarningSound(), sound.string());
  EXPECT_EQ(OpenedSettingsRegistry().ReadString("SpeakerTimeWarningSound"), sound.string());
  EXPECT_EQ(StoredInt("UseSpeakerTimeWarning"), 1);
  // Shown again: the file's name, and the dialog starts in its folder.
  d.FormShow(nullptr);
  EXPECT_EQ(d.ShowSelectedSound->Text(), QStringLiteral("gong.wav"));
  EXPECT_EQ(d.SelectWarningSoundFile->InitialDir(), QString::fromStdString(sound.parent_path().string()));
  // Unchecked: the warning is off and saved so.
  d.PlayWarningSoundCheck->SetChecked(false);
  d.OK->click();
  EXPECT_FALSE(Engine().GetUseSpeakerTimeWarning());
  EXPECT_EQ(StoredInt("UseSpeakerTimeWarning"), 0);
}

TEST_F(ConfigureTest, FilesSelectedInTheSoundDialogAreHeardButTheFirstSelectionAfterTheDialogIsShown) {
  QStringList selections;
  dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest&) {
    dialogseam::StdDialogAnswer answer;
    answer.selections = selections;
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  TConfigure& d = Dialog();
  selections = {"/s/a.wav", "/s/b.WAV", "/s/c.txt"};
  d.SelectWarningSound->click();
  // The dialog hands on every selection after the first; the player decides
  // what it plays.
  EXPECT_EQ(host_->previews, (std::vector<std::string>{"/s/b.WAV", "/s/c.txt"}));
  selections = {"/s/d.wav"};
  d.SelectWarningSound->click();
  EXPECT_EQ(host_->previews.back(), "/s/d.wav") << "the skip is once per showing of the Settings dialog";
  host_->previews.clear();
  d.FormShow(nullptr);
  selections = {"/s/e.wav", "/s/f.wav"};
  d.SelectWarningSound->click();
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
  d.SelectWarningSound->click();
  d.PlayWarningSoundCheck->SetChecked(true);
  TakeBoxes();
  d.OK->click();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"The selected warning sound can not be used!"});
  EXPECT_FALSE(d.PlayWarningSoundCheck->Checked());
  EXPECT_TRUE(d.KeepSettingsOpen);
  // The operator leaves the box as the refusal left it: the warning is
  // saved off, with the file chosen.
  d.OK->click();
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
  struct Case {
    std::string what;
    std::function<void(TConfigure&)> change;
    std::vector<std::string> messages;
    std::function<void()> unchanged;
    // Whether a second OK meets the same refusal (a refused sound unchecks
    // its box, so the second OK saves the warning off instead).
    bool refusedAgain = true;
  };
  const Case cases[] = {
      {"chairman unit of 25 bits",
       [](TConfigure& d) { d.ChairmanUnitEdit->SetIntegerValue(16777216); },
       {"Invalid chairman unit!"},
       [&] {
         EXPECT_EQ(Engine().GetChairmanUnit(), 0u);
         EXPECT_FALSE(Stored("ChairmanUnit"));
       }},
      {"the chairman owns the only channel",
       [](TConfigure& d) {
         d.NumberOfConcurrentSpeakersComboBox->SelectIndex(0);
         d.ChairmanModeComboBox->SelectIndex(2);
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
       [](TConfigure& d) { d.SeatOverNoVoteScNumericEdit->SetIntegerValue(501); },
       {"Seat number of attendance-only seats exceeds 500"},
       [&] {
         EXPECT_FALSE(Stored("SeatBeginningThisNumberDoesNotVote"));
         EXPECT_EQ(settings_.SeatBeginningThisNumberDoesNotVote, 0);
       }},
      {"a port that does not exist",
       [](TConfigure& d) { d.ComPortScSpinEdit->SetValue(7); },
       {"Cannot use the selected serial port, select correct\r\nport using the Settings dialog!"},
       [&] {
         EXPECT_FALSE(session_->PortOpen());
         EXPECT_FALSE(Stored("ComPortNum"));
         EXPECT_EQ(settings_.ComPortNum, 1);
       }},
      {"a sound file that cannot be used",
       [&](TConfigure& d) {
         dialogseam::ScopedStdDialogAnswerer files([&](const dialogseam::StdDialogRequest& request) {
           EXPECT_EQ(request.kind, dialogseam::StdDialogKind::Open);
           EXPECT_EQ(request.filterIndex, 2);
           dialogseam::StdDialogAnswer answer;
           answer.accepted = true;
           answer.fileName = QString::fromStdString(broken.string());
           return std::optional<dialogseam::StdDialogAnswer>(answer);
         });
         d.SelectWarningSound->click();
         d.PlayWarningSoundCheck->SetChecked(true);
       },
       {"The selected warning sound can not be used!"},
       [&] {
         EXPECT_FALSE(Engine().GetUseSpeakerTimeWarning());
         EXPECT_EQ(Engine().GetSpeakerTimeWarningSound(), "");
         EXPECT_FALSE(Stored("UseSpeakerTimeWarning"));
         EXPECT_FALSE(Stored("SpeakerTimeWarningSound"));
         EXPECT_FALSE(dialog_->PlayWarningSoundCheck->Checked()) << "a refused sound unchecks the box";
       },
       false},
  };
  StartSession(kNewFirmware);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TConfigure& d = Dialog();
    c.change(d);
    // Another change beside the refused one: it applies all the same.
    const int voteType = 1 - Engine().GetVoteType();
    d.VoteType->SetItemIndex(voteType);
    TakeBoxes();
    d.OK->click();
    EXPECT_EQ(TakeBoxes(), c.messages);
    EXPECT_TRUE(d.KeepSettingsOpen);
    EXPECT_FALSE(CanClose()) << "the close box does not close it either";
    EXPECT_EQ(Engine().GetVoteType(), voteType);
    EXPECT_EQ(StoredInt("VoteType"), voteType);
    c.unchanged();
    // A second OK checks the refused value again: the mark stays.
    d.OK->click();
    EXPECT_EQ(TakeBoxes(), c.refusedAgain ? c.messages : std::vector<std::string>{});
    const std::string before = test::ReadFileText(file_);
    d.Cancel->click();
    EXPECT_EQ(test::ReadFileText(file_), before) << "Cancel stores nothing";
    EXPECT_FALSE(d.KeepSettingsOpen);
    EXPECT_TRUE(CanClose());
    EXPECT_TRUE(session_->PortOpen()) << "Cancel reopened the port that worked";
    TakeBoxes();
  }
}

TEST_F(ConfigureTest, NumbersFarOutsideTheirRangesAreRefusedWholeAndLettersAreNotTyped) {
  StartSession(kNewFirmware);
  struct Case {
    TScNumericEdit* TConfigure::*edit;
    std::int64_t value;
    std::string message;
  };
  const Case cases[] = {
      {&TConfigure::ChairmanUnitEdit, 99999999999LL, "Invalid chairman unit!"},
      {&TConfigure::PriorityUnitEdit, -1, "Invalid priority unit!"},
      {&TConfigure::PreConferenceUnitEdit, 16777216, "Invalid pre conference unit!"},
      // 65536 would be 0 in 16 bits: refused, not wrapped.
      {&TConfigure::SpeakerListSizeEdit, 65536, "Invalid speaker list size!"},
      {&TConfigure::SpeakerListSizeEdit, 512, "Invalid speaker list size!"},
      {&TConfigure::ReplyListSizeEdit, 64, "Invalid reply list size!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " " + std::to_string(c.value));
    TConfigure& d = Dialog();
    (d.*c.edit)->SetIntegerValue(c.value);
    d.OK->click();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.message});
    EXPECT_EQ(Engine().GetSpeakerListSize(), 256);
    EXPECT_EQ(Engine().GetReplyListSize(), 16);
    EXPECT_EQ(Engine().GetChairmanUnit(), 0u);
    char32_t letter = U'x';
    EXPECT_FALSE((d.*c.edit)->State().KeyPress(letter));
  }
  // The largest values pass.
  TConfigure& d = Dialog();
  d.ChairmanUnitEdit->SetIntegerValue(16777215);
  d.SpeakerListSizeEdit->SetIntegerValue(511);
  d.ReplyListSizeEdit->SetIntegerValue(63);
  d.OK->click();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Engine().GetChairmanUnit(), 16777215u);
  EXPECT_EQ(Engine().GetSpeakerListSize(), 511);
  EXPECT_EQ(Engine().GetReplyListSize(), 63);
  EXPECT_EQ(StoredInt("SpeakerListSize"), 511);
}

TEST_F(ConfigureTest, ASeatWithinTheRangeRebuildsTheSeatTable) {
  TConfigure& d = Dialog();
  d.SeatOverNoVoteScNumericEdit->SetIntegerValue(500);
  d.OK->click();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(settings_.SeatBeginningThisNumberDoesNotVote, 500);
  EXPECT_EQ(StoredInt("SeatBeginningThisNumberDoesNotVote"), 500);
  EXPECT_EQ(host_->calls, std::vector<std::string>{"RebuildSeatInformation"});
  EXPECT_EQ(host_->takenOver, 1);
  // While a conference runs the seat cannot be edited.
  host_->conferenceRunning = true;
  d.FormShow(nullptr);
  EXPECT_FALSE(d.SeatOverNoVoteScNumericEdit->isEnabled());
}

TEST_F(ConfigureTest, DurationsAreCheckedAgainAtOKAndNoInvalidTimeIsStored) {
  StartSession(kNewFirmware);
  struct Case {
    TScEdit* TConfigure::*edit;
    std::string text;
    std::string message;
    const char* value;
  };
  const Case cases[] = {
      {&TConfigure::VoteTimeEdit, "1a:00", "Invalid time. Use ESC key to abandon changes", "DelegateVoteTime"},
      {&TConfigure::VoteTimeEdit, "", "Invalid time. Use ESC key to abandon changes", "DelegateVoteTime"},
      {&TConfigure::VoteTimeEdit, "00:30:01", "Invalid vote time!", "DelegateVoteTime"},
      {&TConfigure::WarnAtTimeEdit, "99:00:00", "Invalid warning time!", "SpeakerTimeForewarning"},
      {&TConfigure::VoteResultDisplayDelayTimeEdit, "11",
       "Vote result view change delay cannot be longer than 10 seconds", "VoteResultDisplayDelayTime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TConfigure& d = Dialog();
    (d.*c.edit)->SetText(c.text);
    d.OK->click();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.message});
    EXPECT_FALSE(Stored(c.value));
    EXPECT_EQ(Engine().GetDelegateVoteTime(), 120);
    EXPECT_EQ(Engine().GetSpeakerTimeForewarning(), 60);
    EXPECT_EQ(settings_.VoteResultDisplayDelayTime, 2);
  }
  // A good time is taken over and stored as seconds.
  TConfigure& d = Dialog();
  d.VoteTimeEdit->SetText("2:30");
  d.OK->click();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(Engine().GetDelegateVoteTime(), 150);
  EXPECT_EQ(StoredInt("DelegateVoteTime"), 150);

  // The key filter: digits, ':' and Backspace; Escape puts the setting back.
  for (char32_t key : {U'5', U':', char32_t(8)}) {
    char32_t k = key;
    d.DurationEditKeyPress(d.VoteTimeEdit, k);
    EXPECT_EQ(k, key);
  }
  char32_t letter = U'x';
  d.DurationEditKeyPress(d.VoteTimeEdit, letter);
  EXPECT_EQ(letter, 0u);
  d.VoteTimeEdit->SetText("9");
  char32_t escape = 27;
  d.DurationEditKeyPress(d.VoteTimeEdit, escape);
  EXPECT_EQ(d.VoteTimeEdit->GetText(), FormatDuration(150).toStdString());
  // Leaving the edit with a bad time says so at once.
  d.VoteTimeEdit->SetText("31:00");
  d.DurationEditExit(d.VoteTimeEdit);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Invalid vote time!"});
}

TEST_F(ConfigureTest, AnEngineThatDoesNotStopInTimeGetsNothingTheMainWindowsValuesApply) {
  StartSession(kNewFirmware);
  TConfigure& d = Dialog();
  host_->engineStops = false;
  d.VoteType->SetItemIndex(1);
  d.ReportHeaderEdit->SetText(QStringLiteral("Plenary"));
  d.ReportHeaderEdit->setModified(true);
  d.OK->click();
  EXPECT_EQ(TakeBoxes(),
            std::vector<std::string>{"The conference engine did not stop in time: the central unit's settings were not "
                                     "applied."});
  EXPECT_EQ(Engine().GetVoteType(), 0);
  EXPECT_FALSE(Stored("VoteType"));
  EXPECT_EQ(settings_.ReportHeader, "Plenary");
  EXPECT_TRUE(d.KeepSettingsOpen);
  // Once the engine stops, the vote type follows.
  host_->engineStops = true;
  d.OK->click();
  EXPECT_EQ(Engine().GetVoteType(), 1);
}

TEST_F(ConfigureTest, ASettingsFileThatCannotBeWrittenChangesNothing) {
  StartSession(kNewFirmware);
  TConfigure& d = Dialog();
  const std::string before = test::ReadFileText(file_);
  SetFileFaultHook([](const fs::path&) { return FileFault::DiskFull; });
  d.VoteType->SetItemIndex(1);
  d.ChairmanUnitEdit->SetIntegerValue(12);
  d.ShowMatterOrderCheckBox->SetChecked(true);
  d.OK->click();
  const std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("The settings could not be saved; nothing was changed.", 0), 0u) << boxes[0];
  EXPECT_EQ(test::ReadFileText(file_), before);
  EXPECT_EQ(host_->takenOver, 0);
  EXPECT_EQ(Engine().GetVoteType(), 0);
  EXPECT_EQ(Engine().GetChairmanUnit(), 0u);
  EXPECT_FALSE(settings_.ShowMatterOrder);
  EXPECT_TRUE(d.KeepSettingsOpen);
  // The disk has room again: the same OK takes it all over.
  SetFileFaultHook({});
  d.OK->click();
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
  const Case cases[] = {
      {2, 1, false, {0x28, 0x01, 0x01, 0x01, 0x14, 0x01}},
      {1, 0, true, {0x28, 0x01, 0x00, 0x00, 0x14, 0x00}},
      {0, 1, false, {0x28, 0x01, 0x01, 0x01, 0x14, 0x00}},
      {1, 1, true, {0x28, 0x01, 0x00, 0x01, 0x14, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload[5] * 100 + c.payload[3] * 10 + c.payload[2]);
    TConfigure& d = Dialog();
    if (d.RightKeyControlComboBox->State().ItemIndex() != c.replyFunction)
      d.RightKeyControlComboBox->SelectIndex(c.replyFunction);
    d.LeaveListModeRadioGroup->SetItemIndex(c.leaveList);
    d.DisableDelegateUnitPowerSwitchCheckBox->SetChecked(c.powerSwitchDisabled);
    const std::size_t from = rig_.FramesReceived().size();
    TakeBoxes();
    d.OK->click();
    for (const std::string& box : TakeBoxes())
      EXPECT_EQ(box, "Using the 'Two with One' mode disables the voting functionality");
    EXPECT_FALSE(d.KeepSettingsOpen);
    std::vector<std::vector<int>> options;
    WaitProcessingEvents(
        [&] {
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
  TConfigure& d = Dialog();
  d.ComPortScSpinEdit->SetValue(7);
  // The power switch changed too: with the port unusable it is neither
  // stored nor sent.
  d.DisableDelegateUnitPowerSwitchCheckBox->SetChecked(true);
  const std::size_t from = rig_.FramesReceived().size();
  d.OK->click();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{
                             "Cannot use the selected serial port, select correct\r\nport using the Settings dialog!"});
  EXPECT_FALSE(session_->PortOpen());
  EXPECT_TRUE(session_->CentralUnitPortFailed());
  EXPECT_FALSE(Stored("DelegateUnitPowerOffEnabled"));
  EXPECT_TRUE(settings_.DelegateUnitPowerOffEnabled);

  // The old number and OK: the line is back and the number stored.
  d.ComPortScSpinEdit->SetValue(1);
  d.OK->click();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_TRUE(session_->PortOpen());
  EXPECT_FALSE(session_->CentralUnitPortFailed());
  EXPECT_EQ(StoredInt("ComPortNum"), 1);
  EXPECT_EQ(StoredInt("DelegateUnitPowerOffEnabled"), 0);
  bool sent = false;
  WaitProcessingEvents(
      [&] {
        const auto frames = rig_.FramesReceived();
        for (std::size_t i = from; i < frames.size(); ++i)
          if (frames[i].Code() == 0x28) sent = true;
        return sent;
      },
      nullptr, 2000ms);
  EXPECT_TRUE(sent) << "the options frame went out on the port opened again";
}

TEST_F(ConfigureTest, APortThatFailedAtStartIsReplacedByTheOneChosen) {
  StartSession(kNewFirmware, false);
  ASSERT_TRUE(session_->CentralUnitPortFailed());
  EXPECT_FALSE(session_->PortOpen());
  ::setenv("VANDREL_PORT_COM2", rig_.Simulator().SlavePath().c_str(), 1);
  TConfigure& d = Dialog();
  d.ComPortScSpinEdit->SetValue(2);
  d.OK->click();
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
  TConfigure& d = Dialog();
  d.ComPortScSpinEdit->SetValue(7);
  d.OK->click();
  TakeBoxes();
  // The port that worked is gone too.
  ::setenv("VANDREL_PORT_COM1", (root_ / "gone-too").c_str(), 1);
  d.Cancel->click();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Real bad! Can't use any serial port!"});
  EXPECT_FALSE(CanClose());
}

// ---- The folder and the password ----

TEST_F(ConfigureTest, TheLoggingFolderIsChosenWithTheFolderDialog) {
  const fs::path folder = root_ / "logs";
  fs::create_directories(folder);
  dialogseam::ScopedFormAnswerer forms([&](QWidget& form) -> std::optional<int> {
    auto* dialog = dynamic_cast<TScSelDirForm*>(&form);
    if (!dialog) return std::nullopt;
    dialog->SetDirectory(QString::fromStdString(folder.string()));
    return kModalOk;
  });
  TConfigure& d = Dialog();
  d.LoggingEnabledCheckBox->SetChecked(true);
  d.LoggingCheckBoxes[0][TConfigure::kLogEnabled]->SetChecked(true);
  d.LoggingCheckBoxes[0][TConfigure::kLogToFile]->SetChecked(true);
  d.ConfigLoggingSelDirButton->click();
  EXPECT_EQ(d.LoggingStorageFolderScEdit->GetText(), folder.string() + "/");
  d.OK->click();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(OpenedSettingsRegistry().ReadString("LoggingToFilePath"), folder.string() + "/");
  EXPECT_EQ(StoredInt("SystemLoggingToFile"), 1);
  EXPECT_EQ(StoredInt("LoggingEnabled"), 1);
  EXPECT_EQ(host_->calls, std::vector<std::string>{"RestartEventLogger"});
}

TEST_F(ConfigureTest, APasswordNeedsItsConfirmationAndAnEmptyOneRemovesIt) {
  TConfigure& d = Dialog();
  auto type = [](Edit* edit, const char* text) {
    edit->SetText(QString::fromLatin1(text));
    edit->setModified(true);
  };
  type(d.PasswordEdit, "abc");
  d.OK->click();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Invalid change of password!"});
  EXPECT_EQ(StoredLine(file_, "BasicSDAFData_22"), "(missing)");
  type(d.ConfirmPasswordEdit, "abd");
  d.OK->click();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Invalid change of password!"});
  EXPECT_EQ(host_->OperatorPassword(), "");

  type(d.ConfirmPasswordEdit, "abc");
  host_->passwordAnswered = true;
  d.OK->click();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(StoredLine(file_, "BasicSDAFData_22"), "hex:9b,9c,9d");
  EXPECT_EQ(host_->OperatorPassword(), "abc");
  EXPECT_FALSE(host_->passwordAnswered) << "a new password is asked for again";

  // The once-per-run option and a scope flag.
  d.FormShow(nullptr);
  EXPECT_EQ(d.PasswordEdit->Text(), QStringLiteral("abc"));
  d.OnePasswordIsEnoughCheckBox->SetChecked(false);
  d.ProtectAudioVideoSettingsCheckBox->SetChecked(false);
  d.OK->click();
  EXPECT_EQ(StoredInt("BasicSDAFData_22a"), 0);
  EXPECT_EQ(StoredInt("QVDB_1a"), 0);
  EXPECT_FALSE(settings_.OnePasswordIsEnough);
  EXPECT_FALSE(settings_.ProtectAudioVideoSettings);

  // Emptied: removed without a confirmation.
  type(d.PasswordEdit, "");
  d.OK->click();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(StoredLine(file_, "BasicSDAFData_22"), "hex:");
  EXPECT_EQ(host_->OperatorPassword(), "");
}

// The main window's question.
class OperatorPasswordQuestionTest : public ConfigureTest {
 protected:
  // The answers the operator types, in order; an empty optional cancels.
  std::unique_ptr<TMainForm> Window(const std::string& password, bool oncePerRun) {
    if (!password.empty()) WriteStoredPassword(OpenedSettingsRegistry(), ScramblePassword(password));
    OpenedSettingsRegistry().WriteInteger("BasicSDAFData_22a", oncePerRun ? 1 : 0);
    MainFormSetup setup;
    setup.openDatabases = false;
    setup.printerCount = 0;
    return std::make_unique<TMainForm>(nullptr, setup);
  }
  dialogseam::ScopedFormAnswerer forms_{[this](QWidget& form) -> std::optional<int> {
    if (dynamic_cast<TConfigure*>(&form)) {
      ++settingsShown_;
      return kModalCancel;
    }
    auto* input = dynamic_cast<TInputStringForm*>(&form);
    if (!input) return std::nullopt;
    ++asked_;
    if (answers_.empty() || !answers_.front()) {
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return kModalCancel;
    }
    input->SetText(QString::fromStdString(*answers_.front()));
    answers_.erase(answers_.begin());
    return kModalOk;
  }};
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
  form->ConfigureMenu->trigger();
  EXPECT_EQ(asked_, 2) << "answered once for the run";
  EXPECT_EQ(settingsShown_, 2);
  TakeBoxes();
}

TEST_F(OperatorPasswordQuestionTest, AskedUntilRightRememberedOnlyWhenOnePasswordIsEnough) {
  {
    auto form = Window("abc", true);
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
    answers_ = {"abc", "abc", std::nullopt};
    EXPECT_TRUE(form->AskOperatorPassword());
    EXPECT_TRUE(form->AskOperatorPassword());
    EXPECT_FALSE(form->AskOperatorPassword()) << "Cancel refuses";
    EXPECT_EQ(asked_, 3);
    TakeBoxes();
  }
  {
    asked_ = 0;
    OpenedSettingsRegistry().WriteBinary("BasicSDAFData_22", {});
    auto form = Window("", true);
    EXPECT_TRUE(form->AskOperatorPassword());
    EXPECT_EQ(asked_, 0) << "no password: nothing is asked";
  }
}

}  // namespace
}  // namespace vandrel
