// The main window: its components by name, its construction, the controls
// its settings decide, the central unit's controls, the application hooks and
// the close rules.

#include "console/MainForm.h"
#include "console/OperatorStep.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <filesystem>
#include <set>

#include "console/AudioTab.h"
#include "console/SmallDialogs.h"
#include "controls/ScButton.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScStatusBar.h"
#include "controls/ScStatusPane.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarButton.h"
#include "engine/AppMessages.h"
#include "engine/Regstri.h"
#include "engine/confcont.h"
#include "engine/logging.h"
#include "platform/forms/Application.h"
#include "platform/forms/Automation.h"
#include "platform/forms/Menus.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "tests/support/ComponentKind.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

// Gives each test a settings registry of its own in a temporary folder and an answerer that
// replies to message boxes at once, so no test waits for a click. Tests write their settings first
// and make the window afterwards, because the constructor reads them. A box that nobody announced
// fails the test. The close and port flags are globals that outlive a window, so they are put back
// on both sides of a test.
class MainFormTest : public ::testing::Test {
 protected:
  // The registry must be open before a test writes settings or makes a window. If it can't be
  // opened, the fatal assertion keeps the test body from running.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("mainform") / "QVControl.reg", error)) << error;
    CloseAllowed = CloseSilently = false;
    CentralUnitPortFailed = false;
  }
  // The windows are locals of the test bodies, so they are already destroyed when this runs. The
  // registry is therefore closed only after the last window that could still use it has gone.
  void TearDown() override {
    CloseAllowed = CloseSilently = false;
    CentralUnitPortFailed = false;
    CloseSettingsRegistry();
  }
  // A window without databases and without printers, unless a test says so.
  static MainFormSetup NoDatabases() {
    MainFormSetup setup;
    setup.openDatabases = false;
    setup.printerCount = 0;
    return setup;
  }
  // Declared first, so it is built before the other members and destroyed after them. The startup
  // test reads its Tag to follow the splash phase.
  Application application_;
  std::vector<QString> boxes_;
  // Sorts each box into one of three ways. The exit question is matched by its exact text and gets
  // exitAnswer_; a box with the close rules' caption gets its default result; both go to
  // closeBoxes_. Anything else goes to boxes_, and fails the test unless expectBoxes_ is set. A
  // reworded exit question would no longer match the first branch and would not get exitAnswer_.
  dialogseam::ScopedAnswerer noBoxes_{[this](const dialogseam::BoxQuestion& q) {
    // The close's own boxes: the operator answers the exit question (Yes
    // unless a test says otherwise); the close rules' notes take their OK.
    if (q.text == "Exit Vandrel Control?") {
      closeBoxes_.push_back(q.text);
      return exitAnswer_;
    }
    if (q.caption == "Vira") {
      closeBoxes_.push_back(q.text);
      return q.DefaultResult();
    }
    boxes_.push_back(q.text);
    if (!expectBoxes_) ADD_FAILURE() << "unexpected box: " << q.text.toStdString();
    return q.DefaultResult();
  }};
  // Lifts only the failure: boxes are recorded in boxes_ either way. It has to be set before the
  // step that raises the box, as it is read at that moment.
  bool expectBoxes_ = false;
  // Kept apart from boxes_ so that a test can close its window without announcing boxes, and can
  // still count how often the operator was asked.
  std::vector<QString> closeBoxes_;
  // Read afresh at each exit question, so a test can refuse one close and allow the next with the
  // same window.
  int exitAnswer_ = kModalYes;
};

// ---- Components ----

TEST_F(MainFormTest, EveryNamedComponentIsReachableByNameWithItsKind) {
  TMainForm form(nullptr, NoDatabases());
  // The kind is a function pointer to a type check, so one table can hold widgets of different
  // classes. A renamed component fails the lookup, and one that changed its class fails the check.
  struct Case {
    const char* name;
    bool (*kind)(QObject*);
  };
  const Case cases[] = {
      {"MainScToolbar", test::IsKind<TScToolbarWidget>},
      {"CloseButton", test::IsKind<TScToolbarButtonWidget>},
      {"ConfigureButton", test::IsKind<TScToolbarButtonWidget>},
      {"EditSeatingListButton", test::IsKind<TScToolbarButtonWidget>},
      {"ShowUserInformationToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"ShowRollCallButton", test::IsKind<TScToolbarButtonWidget>},
      {"TelephoneScToolbarButton", test::IsKind<TScToolbarButtonWidget>},
      {"ConferenceControlPanel", test::IsKind<TScPanel>},
      {"StartConferenceButton", test::IsKind<TScButtonWidget>},
      {"StopConferenceButton", test::IsKind<TScButtonWidget>},
      {"StartTimeCaptionLabel", test::IsKind<TScLabelWidget>},
      {"StopTimeCaptionLabel", test::IsKind<TScLabelWidget>},
      {"ConferenceTimeLabel", test::IsKind<TScLabelWidget>},
      {"StartTimeEdit", test::IsKind<TScEdit>},
      {"StopTimeEdit", test::IsKind<TScEdit>},
      {"ConferenceTimeScEdit", test::IsKind<TScEdit>},
      {"AudioChannelStatusAreaPanel", test::IsKind<TScPanel>},
      {"MainScPageControl", test::IsKind<TScPageControlWidget>},
      {"SpeakerListTabSheet", test::IsKind<TScTabSheetWidget>},
      {"AgendaTabSheet", test::IsKind<TScTabSheetWidget>},
      {"DelegateListTabSheet", test::IsKind<TScTabSheetWidget>},
      {"DelegateBatteryTabSheet", test::IsKind<TScTabSheetWidget>},
      {"SystemAudioTabSheet", test::IsKind<TScTabSheetWidget>},
      {"VotingTabSheet", test::IsKind<TScTabSheetWidget>},
      {"SpeakerListTableCaption", test::IsKind<TScLabelWidget>},
      {"SpeakerListDBTable", test::IsKind<TScDBGridWidget>},
      {"SpeakerListActionPanel", test::IsKind<TScPanel>},
      {"ReplyListTableCaption", test::IsKind<TScLabelWidget>},
      {"ReplyListDBTable", test::IsKind<TScDBGridWidget>},
      {"ReplyListActionPanel", test::IsKind<TScPanel>},
      {"VoteControlVoteTypeRadioGroup", test::IsKind<TScRadioGroup>},
      {"VoteControlResultViewDuringScComboBox", test::IsKind<TScComboBoxWidget>},
      {"VoteControlResultViewAfterScComboBox", test::IsKind<TScComboBoxWidget>},
      {"ConferenceStatusBar", test::IsKind<TScStatusBarWidget>},
      {"ConferenceStatusPanel0", test::IsKind<TScStatusPaneWidget>},
      {"ConferenceStatusPanel4", test::IsKind<TScStatusPaneWidget>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup is the one automation uses, so a component that exists but offers no automation
    // target fails as well. The assertion is fatal because the target is dereferenced next; a
    // wrong kind only adds a failure and the loop goes on.
    AutomationTarget* target = FindAutomationTarget(&form, QString::fromLatin1(c.name));
    ASSERT_NE(target, nullptr) << "not found by name, or no automation target";
    EXPECT_TRUE(c.kind(target->AutomationWidget()));
  }
  for (const char* name : {"FileMenu", "ConfigureMenu", "ConfigureMainDisplayMenu", "PrinterSettingsMenu",
                           "ManageDatabaseMenu", "TestDelegateUnitsMenu", "CameraSettingsMenu", "EditSeatingListMenu",
                           "ExitMenu", "ViewMenu", "UserInformationMenu", "SoftwareStatusMenu", "TeleconferenceMenu",
                           "ControlMenu", "ControlRollCallMenu", "HelpMenu", "AboutMenu"}) {
    // Menu items are looked up as MenuItem children of the window, not as automation targets. A
    // caption left empty would be an entry the operator can't read.
    MenuItem* item = form.findChild<MenuItem*>(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    EXPECT_FALSE(item->Caption().isEmpty()) << name;
  }
  EXPECT_NE(form.findChild<QObject*>("MainFormTimer"), nullptr);
  // The tabs in their order, with their captions.
  std::vector<std::string> captions;
  for (TScTabSheetWidget* page : form.MainScPageControl->PageWidgets()) captions.push_back(page->State().Caption());
  // Comparing the whole list checks the number of tabs, their order and their spelling in one
  // step.
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Speaker List", "Agenda", "Delegate list", "Battery level", "Audio", "Voting"}));
}

TEST_F(MainFormTest, ConstructionLeavesTheStartupStateItsOrderGives) {
  // The four values of the place must be in the registry before the window is made: the
  // constructor takes them, and the geometry is checked before any show().
  OpenedSettingsRegistry().WriteInteger("MainFormLeft", 30);
  OpenedSettingsRegistry().WriteInteger("MainFormTop", 40);
  OpenedSettingsRegistry().WriteInteger("MainFormWidth", 980);
  OpenedSettingsRegistry().WriteInteger("MainFormHeight", 600);
  TMainForm form(nullptr, NoDatabases());
  EXPECT_EQ(form.objectName(), "MainForm");
  EXPECT_EQ(form.windowTitle(), "Vandrel Control");
  EXPECT_EQ(form.geometry(), QRect(30, 40, 980, 600));

  // The splash counts 13 parts while the application's Tag is 1; the window
  // itself is one of them. Showing the window ends the splash phase.
  ASSERT_NE(SplashForm, nullptr);
  EXPECT_TRUE(SplashForm->isVisible());
  // The count goes from 1, the window itself, to 2 with the call that stands for a further window.
  // show() sets Tag to 0, so the last call changes nothing and the count stays at 2. Without that
  // stop, windows made later in the session would still count as startup parts.
  EXPECT_EQ(StartupTotalParts(), TMainForm::kStartupParts);
  EXPECT_EQ(StartupPartsComplete(), 1);
  EXPECT_EQ(application_.Tag(), 1);
  AdvanceStartupProgress();  // a window made after it
  EXPECT_EQ(StartupPartsComplete(), 2);
  form.show();
  EXPECT_EQ(application_.Tag(), 0);
  AdvanceStartupProgress();
  EXPECT_EQ(StartupPartsComplete(), 2);

  EXPECT_FALSE(form.IgnoreControlEvents);
  EXPECT_EQ(form.MainScPageControl->State().ActivePage(), &form.SpeakerListTabSheet->State());
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kSpeakerCountPanel]->Pane().Caption(), "0 in speaker list");
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kMatterPanel]->Pane().Caption(), "");
  EXPECT_EQ(form.Conference().ConferenceTimeScEdit->text(), "00:00");
  EXPECT_TRUE(form.Conference().ConferenceTimeScEdit->State().ReadOnly());
  // The interval and the two counters belong together. With the interval in milliseconds, 10 ticks
  // of 100 make one second and 150 ticks make fifteen, so a change of the interval alone would
  // change both lengths.
  EXPECT_EQ(form.MainFormTimer->Interval(), 100);
  EXPECT_EQ(form.Conference().ClockTicksLeft(), 150);
  EXPECT_EQ(form.Conference().SecondTicksLeft(), 10);
  EXPECT_EQ(form.Lists().SpeakerListLockedCaptionText(), "Speaker list (Locked):");
  EXPECT_EQ(form.Lists().ReplyListLockedCaptionText(), "Reply list (Locked):");
  // Items count from 0, so with five of them item 4 is the last one, Seating. The stored result
  // view choices use the same index.
  EXPECT_EQ(form.Voting().VoteControlResultViewDuringScComboBox->State().Count(), 5);
  EXPECT_EQ(form.Voting().VoteControlResultViewAfterScComboBox->State().Item(4), "Seating");
  // No printer: the printer settings are of no use.
  EXPECT_EQ(form.PrinterCount, 0);
  EXPECT_FALSE(form.PrinterSettingsMenu->Enabled());
  // A second window is needed because the printer count is given at construction. The setup starts
  // from the same bare one, so the printer is the only difference between the two windows.
  MainFormSetup withPrinter = NoDatabases();
  withPrinter.printerCount = 1;
  TMainForm second(nullptr, withPrinter);
  EXPECT_TRUE(second.PrinterSettingsMenu->Enabled());
}

TEST_F(MainFormTest, TheToolbarButtonsAndTheTabsShowTheirOwnPictures) {
  TMainForm form(nullptr, NoDatabases());
  form.resize(900, 600);
  form.show();
  QApplication::processEvents();
  // Holds the raw bytes of the pictures seen so far. insert() returns false in second when the
  // same bytes are already there, which is how two buttons with one picture are caught. The bytes
  // are copied into the QByteArray, so an entry does not depend on the image it came from.
  std::set<QByteArray> glyphs;
  const AudioTab& audio = form.Audio();
  for (TScToolbarButtonWidget* button :
       {form.CloseButton, form.ConfigureButton, form.EditSeatingListButton, form.ShowUserInformationToolbarButton,
        form.ShowRollCallButton, form.TelephoneScToolbarButton, audio.AudioSettingsAddSettingScToolButton,
        audio.AudioSettingsDeleteSettingScToolButton, audio.AudioSettingCopyScToolButton,
        audio.AudioSettingsExecuteScToolButton, audio.AudioSettingsSaveScToolButton,
        audio.AudioSettingsRestoreScToolButton, audio.AudioSettingsGetCUScToolButton}) {
    SCOPED_TRACE(button->objectName().toStdString());
    const QImage& glyph = button->Button().Glyph().Image();
    ASSERT_FALSE(glyph.isNull());
    EXPECT_EQ(button->Button().NumGlyphs(), 2) << "a greyed cell for the disabled button";
    EXPECT_FALSE(button->Button().GetCaption().empty()) << "the words stay beside the picture";
    EXPECT_TRUE(
        glyphs.insert(QByteArray(reinterpret_cast<const char*>(glyph.constBits()), glyph.sizeInBytes())).second);
  }
  const ImageList* images = form.MainScPageControl->State().Images();
  ASSERT_NE(images, nullptr);
  // Here it is the index that must differ from tab to tab, while the image list must hold a
  // picture at each index. Two indices with the same picture behind them would not be noticed.
  std::set<int> indices;
  for (TScTabSheetWidget* sheet : {form.SpeakerListTabSheet, form.AgendaTabSheet, form.DelegateListTabSheet,
                                   form.DelegateBatteryTabSheet, form.SystemAudioTabSheet, form.VotingTabSheet}) {
    const int index = sheet->State().ImageIndex();
    EXPECT_FALSE(images->Get(index).isNull()) << sheet->objectName().toStdString();
    EXPECT_TRUE(indices.insert(index).second) << sheet->objectName().toStdString();
  }
  EXPECT_EQ(form.DelegateBatteryTabSheet->State().ImageIndex(), 24) << "the battery tab blinks between 24 and 26";
  // The grabbed pictures are there to be looked at. The result of save() is not checked, so a
  // picture that can't be written does not fail the test.
  const std::filesystem::path folder = test::BinDir().parent_path() / "test-artefacts";
  std::filesystem::create_directories(folder);
  form.MainScToolbar->grab().save(QString::fromStdString((folder / "MainToolbarPictures.png").string()));
  form.MainScPageControl->grab().save(QString::fromStdString((folder / "MainTabPictures.png").string()));
  // The audio tab's toolbar, its Activate, Save and Restore greyed as they start.
  form.MainScPageControl->State().SetActivePage(&form.SystemAudioTabSheet->State());
  QApplication::processEvents();
  EXPECT_FALSE(audio.AudioSettingsSaveScToolButton->isEnabled());
  audio.AudioSettingTabScToolbar->grab().save(QString::fromStdString((folder / "AudioToolbarPictures.png").string()));
}

TEST_F(MainFormTest, AStoredPlaceThatWouldHideTheWindowGivesWayToTheDesignedOne) {
  struct Case {
    int left, top, width, height;
    QRect expected;
  };
  // The available geometry leaves out what the desktop reserves, such as a task bar. right() is
  // the last column inside: on a screen 1920 wide that starts at 0 it is 1919, so the case that
  // keeps its place with 100 subtracted opens at 1819.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Place and size fall back separately. A left of -5000 moves the window to 0, 0 but keeps 980 by
  // 600, while an unusable size keeps the place 30, 40. The size is judged as a pair: with -700 by
  // 500 the height alone would be usable, yet both give way to the designed values. A positive
  // size that is too small, such as 700 by 500, is raised to the least size instead.
  const Case cases[] = {
      {30, 40, 980, 600, QRect(30, 40, 980, 600)},
      {-5000, 40, 980, 600, QRect(0, 0, 980, 600)},                // a monitor that is gone
      {screen.right() - 10, 40, 980, 600, QRect(0, 0, 980, 600)},  // ten pixels left to see
      {screen.right() - 100, 40, 980, 600, QRect(screen.right() - 100, 40, 980, 600)},
      // Smaller than the window's least size: as small as it can be.
      {30, 40, 700, 500, QRect(30, 40, TMainForm::kLeastWidth, TMainForm::kLeastHeight)},
      {30, 40, 0, 0, QRect(30, 40, TMainForm::kDesignedWidth, TMainForm::kDesignedHeight)},
      {30, 40, -700, 500, QRect(30, 40, TMainForm::kDesignedWidth, TMainForm::kDesignedHeight)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    SettingsStore& registry = OpenedSettingsRegistry();
    // All four values are written in each round, because the registry stays open across the rounds
    // and would otherwise carry a value over from the case before.
    registry.WriteInteger("MainFormLeft", c.left);
    registry.WriteInteger("MainFormTop", c.top);
    registry.WriteInteger("MainFormWidth", c.width);
    registry.WriteInteger("MainFormHeight", c.height);
    TMainForm form(nullptr, NoDatabases());
    // The window is never shown here, so no window manager has had a chance to move it and the
    // geometry is what the constructor chose.
    EXPECT_EQ(form.geometry(), c.expected);
  }
}

TEST_F(MainFormTest, TheEventLogStartsWithTheWindowAndWritesToTheTerminalWhenAskedTo) {
  // Logging is on in both rounds and only the terminal setting changes, so the logger must exist
  // each time while the handle differs from -1 only in the second round.
  for (bool console : {false, true}) {
    SCOPED_TRACE(console);
    OpenedSettingsRegistry().WriteInteger("LoggingEnabled", 1);
    OpenedSettingsRegistry().WriteInteger("LogToConsole", console ? 1 : 0);
    {
      TMainForm form(nullptr, NoDatabases());
      ASSERT_NE(EventLogger, nullptr);
      EXPECT_EQ(LogConsoleHandle.load() != -1, console);
    }
    // The window that made the log ends it.
    EXPECT_EQ(EventLogger, nullptr);
    EXPECT_EQ(LogConsoleHandle.load(), -1);
  }
}

// ---- Controls the settings decide ----

TEST_F(MainFormTest, TheReplyListShowsOnlyWithReplyFunctionZero) {
  // Only 0 shows the reply list; 1 and 2 both hide it. The window has to be shown for this, since
  // isVisible() is false for any widget whose window is hidden, whatever its own setting.
  for (int function : {0, 1, 2}) {
    SCOPED_TRACE(function);
    OpenedSettingsRegistry().WriteInteger("ReplyFunction", function);
    TMainForm form(nullptr, NoDatabases());
    form.resize(1000, 700);
    form.show();
    const bool shown = function == 0;
    EXPECT_EQ(form.Lists().ReplyListDBTable->isVisible(), shown);
    EXPECT_EQ(form.Lists().ReplyListTableCaption->isVisible(), shown);
    EXPECT_EQ(form.Lists().ReplyListActionPanel->isVisible(), shown);
    const int tab = form.SpeakerListTabSheet->width();
    const int speakerGrid = form.Lists().SpeakerListDBTable->width();
    // Alone the speaker grid takes the tab but for its panel; beside the
    // reply list, half of it.
    if (shown) {
      EXPECT_LE(speakerGrid, tab / 2);
      EXPECT_GE(form.Lists().ReplyListDBTable->geometry().left(), tab / 2);
      EXPECT_LE(form.Lists().ReplyListActionPanel->geometry().right(), tab - 2);
    } else {
      // The grid's width is exact: the tab less its action panel and 3 pixels. With a tab of 990
      // and a panel of 100, for example, it must be 887.
      EXPECT_EQ(speakerGrid, tab - 3 - form.Lists().SpeakerListActionPanel->width());
    }
    EXPECT_LE(form.Lists().SpeakerListActionPanel->geometry().right(), shown ? tab / 2 : tab);
  }
}

TEST_F(MainFormTest, ResultViewsTakeTheirStoredChoicesAndSeatingNeedsAPicture) {
  struct Case {
    int during, after, viewID;
    int expectDuring, expectAfter;
  };
  // Choice 4 is Seating and a view ID of 0 means no picture. In the first case Seating during the
  // vote falls back to 0 while the 2 for afterwards stays. In the second, view 3 lets both keep 4.
  // In the third only the choice for afterwards falls back. Each box is judged by itself.
  for (const Case& c : {Case{4, 2, 0, 0, 2}, Case{4, 4, 3, 4, 4}, Case{1, 4, 0, 1, 0}}) {
    SettingsStore& registry = OpenedSettingsRegistry();
    registry.WriteInteger("DisplaySelectedVoteDisplayDuringVote", c.during);
    registry.WriteInteger("DisplaySelectedVoteDisplayAfterVote", c.after);
    registry.WriteInteger("SelectedViewID", c.viewID);
    TMainForm form(nullptr, NoDatabases());
    EXPECT_EQ(form.Voting().VoteControlResultViewDuringScComboBox->State().ItemIndex(), c.expectDuring);
    EXPECT_EQ(form.Voting().VoteControlResultViewAfterScComboBox->State().ItemIndex(), c.expectAfter);
    // The index the voting part reports is checked beside the box the operator sees, because a
    // fallback applied to only one of them would show one view and use another.
    EXPECT_EQ(form.Voting().ResultViewDuringIndex(), c.expectDuring);
    EXPECT_EQ(form.Voting().ResultViewAfterIndex(), c.expectAfter);
  }
}

TEST_F(MainFormTest, TheVoteTypeSelectorShowsTheEnginesVoteTypeWithoutSendingItBack) {
  OpenedSettingsRegistry().WriteInteger("VoteType", 1);
  TMainForm form(nullptr, NoDatabases());
  // Before an engine runs the selector shows the stored type.
  EXPECT_EQ(form.Voting().VoteControlVoteTypeRadioGroup->ItemIndex(), 1);

  // Declared after the window, so the rig and its engine are destroyed before it. That is why the
  // test ends by attaching a null engine: otherwise the window would be left holding a pointer to
  // an engine that has gone.
  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  ConferenceController& engine = rig.Engine();
  // The selector follows what the engine took, not what was stored.
  engine.SetVoteType(0, false);
  form.AttachEngine(&engine);
  EXPECT_EQ(form.Voting().VoteControlVoteTypeRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(engine.GetVoteType(), 0) << "nothing sent back while the window fills its controls";
  // Carries the stored type 1 into the engine. The window is attached again afterwards, and this
  // is when the selector is checked to have followed.
  ApplyMainFormSettings(form.Settings(), engine);
  form.AttachEngine(&engine);
  EXPECT_EQ(form.Voting().VoteControlVoteTypeRadioGroup->ItemIndex(), 1);
  EXPECT_EQ(form.Voting().VoteControlVoteTypeRadioGroup->Items()[1], "Closed");

  // While the window fills its controls the selector's handler keeps still;
  // afterwards the operator's choice goes to the engine.
  form.IgnoreControlEvents = true;
  form.Voting().VoteControlVoteTypeRadioGroup->SetItemIndex(0);
  EXPECT_EQ(engine.GetVoteType(), 1);
  form.IgnoreControlEvents = false;
  form.Voting().VoteControlVoteTypeRadioGroup->SetItemIndex(1);
  form.Voting().VoteControlVoteTypeRadioGroup->SetItemIndex(0);
  EXPECT_EQ(engine.GetVoteType(), 0);
  form.AttachEngine(nullptr);
}

TEST_F(MainFormTest, TheEnginesListControlModeShowsInTheFirstStatusPanel) {
  TMainForm form(nullptr, NoDatabases());
  // Called through the interface the engine sees, so the path tested is the engine's own. 1 stands
  // for the manual list and 0 for the automatic one.
  ConferenceHost& host = form.Meeting();
  host.ShowSpeakerListControl(1);
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kListModePanel]->Pane().Caption(), "Manual list");
  host.ShowSpeakerListControl(0);
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kListModePanel]->Pane().Caption(), "Automatic list");
}

// The data modules' word on presence changes that wait for the tables holds
// the engine's vote end, and in vote mode the vote panel names whose arrival
// or departure holds it, from both sources, until none waits.
TEST_F(MainFormTest, PresenceChangesThatWaitHoldTheVoteAndAreNamedInTheVotePanel) {
  TMainForm form(nullptr, NoDatabases());
  // Both references name the same object, seen from two sides: the data modules report through the
  // first, and the engine asks through the second whether its vote end must wait.
  DataModuleHost& data = form.Meeting();
  const ConferenceHost& engineSide = form.Meeting();
  using Source = DataModuleHost::PresenceWaitSource;
  const auto panel = [&] { return form.ConferenceStatusPanel[TMainForm::kMatterPanel]->Pane().Caption(); };
  form.Status().SetVoteModeActive(true);
  // Each source keeps its own text, and a new report replaces only that source's. The panel joins
  // the texts with a comma, attendance lines first. An empty text says that nothing of that source
  // waits any more, so the engine is released only when both are empty.
  data.PresenceChangesWaiting(Source::AttendanceLines, "Ann Lee (departed 09:08:07)");
  EXPECT_TRUE(engineSide.PresenceChangesWait());
  EXPECT_EQ(panel(), "The vote ends once these arrivals and departures are written: Ann Lee (departed 09:08:07)");
  data.PresenceChangesWaiting(Source::SeatRows, "Bob Ray");
  EXPECT_EQ(panel(),
            "The vote ends once these arrivals and departures are written: Ann Lee (departed 09:08:07), Bob Ray");
  data.PresenceChangesWaiting(Source::AttendanceLines, {});
  EXPECT_TRUE(engineSide.PresenceChangesWait()) << "a seat row still waits";
  EXPECT_EQ(panel(), "The vote ends once these arrivals and departures are written: Bob Ray");
  data.PresenceChangesWaiting(Source::SeatRows, {});
  EXPECT_FALSE(engineSide.PresenceChangesWait());
  EXPECT_EQ(panel(), "");
  form.Status().SetVoteModeActive(false);
}

// A terminal line read after the conference's start but dated before it is
// logged as of the start: the data modules see the start as its arrivals are
// logged, the date it was started and the time chosen.
TEST_F(MainFormTest, TheDataModulesSeeTheConferencesStartAsItsArrivalsAreLogged) {
  TMainForm form(nullptr, NoDatabases());
  const DataModuleHost& data = form.Meeting();
  EXPECT_FALSE(data.ConferenceStart().isValid()) << "a start before any";
  form.Conference().StartConference(QTime(9, 0));
  // The expected date is taken from the recorded start stamp and not from the clock at the time of
  // the check, so a run that passes midnight in between still compares the right day.
  EXPECT_EQ(data.ConferenceStart(), QDateTime(form.Conference().StartStamp().date(), QTime(9, 0)));
}

// ---- The central unit's controls ----

TEST_F(MainFormTest, CentralUnitControlsFollowTheQueryAndTheConference) {
  TMainForm form(nullptr, NoDatabases());
  // No central unit session yet: the query finds no contact.
  EXPECT_EQ(form.CentralUnitStatus, CU_QUERY_NO_CONTACT);
  // Reads eight states in a fixed order, which the expected lists below rely on. The first four
  // stay on during a conference; the last four, from the start button to the delegate unit test,
  // are on only while none runs.
  auto enabled = [&] {
    return std::vector<bool>{form.SoftwareStatusMenu->Enabled(),
                             form.TelephoneScToolbarButton->isEnabled(),
                             form.SystemAudioTabSheet->isEnabled(),
                             form.VotingTabSheet->isEnabled(),
                             form.Conference().StartConferenceButton->isEnabled(),
                             form.ShowRollCallButton->isEnabled(),
                             form.ControlRollCallMenu->Enabled(),
                             form.TestDelegateUnitsMenu->Enabled()};
  };
  EXPECT_EQ(enabled(), std::vector<bool>(8, false));
  // The tab's own enabled state is kept apart from that of its sheet, so both are checked: a sheet
  // turned off behind a tab that can still be chosen would pass the list above.
  EXPECT_FALSE(form.SystemAudioTabSheet->State().TabEnabled());

  form.EnableCentralUnitControls();
  EXPECT_EQ(enabled(), std::vector<bool>(8, true));
  // The same call gives another result once the conference runs, because it looks at the state
  // when it is called. Whoever changes the state has to have the controls set again.
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  form.EnableCentralUnitControls();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, false, false, false, false}));
  form.DisableCentralUnitControls();
  EXPECT_EQ(enabled(), std::vector<bool>(8, false));
}

TEST_F(MainFormTest, APortFailureIsReportedAtTheFirstActivationOnly) {
  expectBoxes_ = true;
  TMainForm form(nullptr, NoDatabases());
  // An activation without a failure must not use up the single report. The failure is set only
  // afterwards, and of the next two activations just the first shows the box.
  form.FormActivate(&form);
  EXPECT_TRUE(boxes_.empty()) << "no failure, no report";
  CentralUnitPortFailed = true;
  // The controls are turned on by hand first, so the disabled voting tab at the end shows that
  // reporting the failure turned them off again.
  form.EnableCentralUnitControls();
  form.FormActivate(&form);
  form.FormActivate(&form);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Cannot use the selected serial port, select correct\r\nport using the Settings dialog!");
  EXPECT_FALSE(form.VotingTabSheet->isEnabled());
}

TEST_F(MainFormTest, SettingsDuringAConferenceWarnOnceAndEndWithTheCentralUnitQueriedAgain) {
  expectBoxes_ = true;
  int answer = kModalNo;
  // While it lives, this answerer takes the questions in place of the fixture's and records them
  // in the same boxes_. Its answer stays No throughout, so the later run of the command can't be
  // due to a Yes.
  dialogseam::ScopedAnswerer answers([&](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text);
    EXPECT_EQ(q.DefaultResult(), kModalNo) << "No is the default";
    return answer;
  });
  TMainForm form(nullptr, NoDatabases());
  // Starting on another tab makes the command's move to the speaker list visible, since a new
  // window opens there anyway.
  form.MainScPageControl->State().SetActivePage(&form.VotingTabSheet->State());

  // Without a conference nothing is asked; the command goes to the speaker
  // list, finds no central unit afterwards and leaves its controls off.
  form.PortFailureShown = true;
  form.ConfigureMenu->trigger();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(form.PortFailureShown) << "a port that fails again is reported again";
  EXPECT_EQ(form.MainScPageControl->State().ActivePage(), &form.SpeakerListTabSheet->State());
  EXPECT_EQ(form.CentralUnitStatus, CU_QUERY_NO_CONTACT);
  EXPECT_FALSE(form.VotingTabSheet->isEnabled());

  // During a conference: asked the first time only, also after a No.
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  form.PortFailureShown = true;
  form.ConfigureMenu->trigger();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Changes during a started conference can cause problems, continue anyway?");
  EXPECT_TRUE(form.PortFailureShown) << "No: nothing happened";
  // The second try comes through the toolbar button and not the menu, so the two share one memory
  // of the warning. No new box appears and the marker is cleared: the command ran although the
  // only answer given was No.
  FindAutomationTarget(&form, "ConfigureButton")->Click();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(form.PortFailureShown);
}

TEST_F(MainFormTest, TheSettingsWaitsForTheCentralUnitAreStepsOfTheirOwn) {
  // The engine's deactivation before the dialog and the query after it wait
  // on the line with events processed: no other operator command may run
  // inside them. The dialog between them is no step.
  TMainForm form(nullptr, NoDatabases());
  std::vector<bool> steps;
  // The watch is told true when a step begins and false when it ends. Two separate pairs are
  // expected, one for the deactivation and one for the query. A single pair would mean that the
  // dialog had been drawn into a step with them.
  OperatorStep::Watch([&](bool running) { steps.push_back(running); });
  // The watch outlives the test unless it is removed, and its callback writes into the local
  // steps. This guard is declared after steps and so is destroyed before it, on whichever way the
  // test is left.
  struct Unwatch {
    ~Unwatch() { OperatorStep::Watch({}); }
  } unwatch;
  form.ConfigureMenu->trigger();
  EXPECT_EQ(form.CentralUnitStatus, CU_QUERY_NO_CONTACT);
  EXPECT_EQ(steps, (std::vector<bool>{true, false, true, false})) << "a wait for the central unit ran outside a step";
  EXPECT_FALSE(OperatorStep::Running());
}

TEST_F(MainFormTest, ASetOperatorPasswordGuardsTheSettings) {
  OpenedSettingsRegistry().WriteString("BasicSDAFData_22", "x");
  TMainForm form(nullptr, NoDatabases());
  // Makes sure that the guard is really on before the command is tried; the marker left set below
  // then shows that the refusal came with a password required.
  ASSERT_TRUE(form.Settings().PasswordRequired());
  form.PortFailureShown = true;
  form.ConfigureMenu->trigger();
  EXPECT_TRUE(form.PortFailureShown) << "refused: nothing happened";
}

// ---- Application hooks ----

TEST_F(MainFormTest, TheApplicationHandlerTakesTheProgramsMessages) {
  expectBoxes_ = true;
  TMainForm form(nullptr, NoDatabases());
  struct Case {
    int message;
    bool handled;
    const char* box;  // null: none
  };
  const Case cases[] = {
      {WM_LOG_FILE_FAILED, true, "Logging system failed to write to file,\r\nplease check system settings!"},
      {WM_LOG_PORT_FAILED, true, "Logging system failed to use selected serial port,\r\nplease check system settings!"},
      {WM_PRINT_PROGRESS, true, nullptr},
      {0x1403, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    boxes_.clear();
    // Starts as false in each round, so a true can only come from the handler. The unknown message
    // must leave it untouched, so that it counts as not taken.
    bool handled = false;
    form.ApplicationMessage(c.message, 0, 0, handled);
    EXPECT_EQ(handled, c.handled);
    if (c.box) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], c.box);
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
  }
  // Hooked into the application: a message posted from anywhere arrives.
  boxes_.clear();
  // Posting only queues the message; it is delivered when the events are processed. The direct
  // calls above test the handler, while this tests that the window has hooked it into the
  // application.
  ASSERT_TRUE(PostAppMessage(WM_LOG_PORT_FAILED));
  QApplication::processEvents();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].startsWith("Logging system failed to use selected serial port"));

  boxes_.clear();
  bool handled = false;
  // The first parameter carries the stage at which the camera thread failed, and the box must
  // repeat it: 7 goes in and 7 is looked for in the text.
  form.ApplicationMessage(WM_VISCA_THREAD_FAILED, 7, 0, handled);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].startsWith("Unfortunately the Camera Control system has failed.\r\n"));
  EXPECT_TRUE(boxes_[0].contains("The system stage indicator was 7\r\n"));
}

TEST_F(MainFormTest, OtherExceptionsAreShownAndTheProgramGoesOn) {
  expectBoxes_ = true;
  TMainForm form(nullptr, NoDatabases());
  // make_exception_ptr wraps the exception without throwing it through the event loop, so the
  // handler can be tested by itself. Its text must reach the operator unchanged.
  form.HandleApplicationException(nullptr, std::make_exception_ptr(std::runtime_error("Disk full")));
  // Without the delegate data module its validation texts are plain errors.
  form.HandleApplicationException(nullptr, std::make_exception_ptr(std::runtime_error("SeatingTable")));
  EXPECT_EQ(boxes_, (std::vector<QString>{"Disk full", "SeatingTable"}));
}

// ---- Commands and closing ----

TEST_F(MainFormTest, ExitAndTheToolbarsCloseButtonCloseAsTheOperatorAsked) {
  {
    TMainForm form(nullptr, NoDatabases());
    form.show();
    ASSERT_NE(FindAutomationTarget(&form, "CloseButton"), nullptr);
    EXPECT_TRUE(FindAutomationTarget(&form, "CloseButton")->Click().ok);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(CloseAllowed);
  }
  // The first window's close has set this global. Without the reset the second window would start
  // with its close already allowed, and the exit menu would prove nothing.
  CloseAllowed = false;
  TMainForm form(nullptr, NoDatabases());
  form.show();
  form.ExitMenu->trigger();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(CloseSilently);
}

TEST_F(MainFormTest, EscapeAndACloseFromCodeAreRefusedTheCloseBoxCloses) {
  TMainForm form(nullptr, NoDatabases());
  form.show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent() delivers the key before it returns, so the window's answer can be checked at once.
  QApplication::sendEvent(&form, &escape);
  EXPECT_TRUE(form.isVisible());
  // Qt's close() only asks the window, which may refuse. It does so here because nobody has
  // allowed the close; the close box below sets CloseAllowed itself and so gets through.
  form.close();
  EXPECT_TRUE(form.isVisible());
  form.CloseBoxClicked();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(CloseAllowed);
  EXPECT_FALSE(CloseSilently);
}

TEST_F(MainFormTest, TheCloseAsksTheOperatorAndARunningConferenceKeepsTheWindowOpen) {
  TMainForm form(nullptr, NoDatabases());
  form.show();
  exitAnswer_ = kModalNo;
  form.CloseBoxClicked();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(closeBoxes_, std::vector<QString>{"Exit Vandrel Control?"});

  // While a conference runs the operator is told to stop it first, and not asked.
  expectBoxes_ = true;
  // The conference is checked before the question is asked: the note goes to boxes_, while
  // closeBoxes_ stays at 1. Only when the conference has ended does the next try ask again and
  // bring it to 2.
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  form.CloseBoxClicked();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(boxes_, std::vector<QString>{"The conference must be stopped before exiting!"});
  EXPECT_EQ(closeBoxes_.size(), 1u);

  form.Status().SetConferenceState(ConferenceStatus::kNotStarted);
  exitAnswer_ = kModalYes;
  form.CloseBoxClicked();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(closeBoxes_.size(), 2u);
}

TEST_F(MainFormTest, TheSessionsEndClosesSilentlyOnlyWhenTheSettingsAllowIt) {
  {
    TMainForm form(nullptr, NoDatabases());
    form.show();
    // Without the setting the request is refused, yet CloseSilently is set all the same while
    // CloseAllowed stays false. The two flags tell different things: how a close is to behave, and
    // whether it may happen.
    form.SessionEndRequested();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(CloseSilently);
    EXPECT_FALSE(CloseAllowed);
  }
  OpenedSettingsRegistry().WriteInteger("AllowWindowsToShutdownApplication", 1);
  TMainForm form(nullptr, NoDatabases());
  form.show();
  form.SessionEndRequested();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(CloseSilently);
  // Refused with a note; the silent close then shows no box (it is logged)
  // and the operator is never asked.
  EXPECT_EQ(closeBoxes_, (std::vector<QString>{"Not allowed to let system shut down!"}));
}

TEST_F(MainFormTest, ClosingStoresItsPlaceAndWhatWasShownAndTheNextWindowTakesIt) {
  {
    TMainForm form(nullptr, NoDatabases());
    form.show();
    form.setGeometry(50, 60, 980, 600);
    // Without a central unit the software status menu is disabled, so the controls are turned on
    // before it is triggered.
    form.EnableCentralUnitControls();
    form.SoftwareStatusMenu->trigger();  // the status window is shown
    form.CloseBoxClicked();
    // Fatal, because the values are stored by a close that goes through; after a refused one the
    // reads below would only repeat this failure.
    ASSERT_FALSE(form.isVisible());
  }
  SettingsStore& registry = OpenedSettingsRegistry();
  EXPECT_EQ(registry.ReadInteger("MainFormLeft"), 50);
  EXPECT_EQ(registry.ReadInteger("MainFormTop"), 60);
  EXPECT_EQ(registry.ReadInteger("MainFormWidth"), 980);
  EXPECT_EQ(registry.ReadInteger("MainFormHeight"), 600);
  EXPECT_EQ(registry.ReadInteger("StatusFormShown"), 1);
  EXPECT_EQ(registry.ReadInteger("DisplayFormShown"), 0);
  TMainForm next(nullptr, NoDatabases());
  EXPECT_EQ(next.geometry(), QRect(50, 60, 980, 600));
}

TEST_F(MainFormTest, ARefusedCloseStoresNothing) {
  TMainForm form(nullptr, NoDatabases());
  form.show();
  form.setGeometry(50, 60, 980, 600);
  form.close();
  // A close from code is refused, and the refusal comes before anything is stored, so the size set
  // above has not reached the registry.
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("MainFormWidth"), TMainForm::kDesignedWidth);
}

TEST_F(MainFormTest, TheWindowAtItsDesignedSize) {
  TMainForm form(nullptr, NoDatabases());
  form.show();
  QApplication::processEvents();
  // Every part of the frame lies inside the window, one below the other.
  const int w = form.width();
  // Holds the bottom of the part before, so each part must begin no higher than that. The list
  // therefore has to name the parts from top to bottom.
  int y = 0;
  for (QWidget* part : std::initializer_list<QWidget*>{form.MainScToolbar, form.ConferenceControlPanel,
                                                       form.AudioChannelStatusAreaPanel, form.MainScPageControl,
                                                       form.ConferenceStatusBar}) {
    SCOPED_TRACE(part->objectName().toStdString());
    EXPECT_GE(part->geometry().top(), y);
    EXPECT_EQ(part->width(), w);
    y = part->geometry().bottom();
  }
  // bottom() is the last row inside, top plus height less 1, so a bar that reaches the window's
  // lower edge ends at height() - 1.
  EXPECT_EQ(form.ConferenceStatusBar->geometry().bottom(), form.height() - 1);
  // The conference row sits centred and in order.
  EXPECT_LT(form.Conference().StartConferenceButton->geometry().right(),
            form.Conference().StartTimeCaptionLabel->geometry().left());
  EXPECT_LT(form.Conference().StopTimeEdit->geometry().right(),
            form.Conference().ConferenceTimeLabel->geometry().left());
  EXPECT_LE(form.Conference().ConferenceTimeScEdit->geometry().right(), w);
  // Four status panels of 15 % each.
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kListModePanel]->width(), static_cast<int>(w * 0.15));
  // One whose word needs more takes it from the last, and gives it back.
  expectBoxes_ = true;
  // The lost line may bring up a box of its own, which is why boxes are allowed just before. The
  // wider panel must take its room from the last one: the first keeps its 15 % and the last still
  // ends inside the window.
  form.ShowCentralUnitLine(true);
  QApplication::processEvents();
  TScStatusPaneWidget* const line = form.ConferenceStatusPanel[TMainForm::kLinePanel];
  EXPECT_EQ(line->Pane().Caption(), "No contact with the central unit!");
  EXPECT_GE(line->width(), line->Pane().GetAutoWidth()) << "the line's word is cut";
  EXPECT_EQ(form.ConferenceStatusPanel[TMainForm::kListModePanel]->width(), static_cast<int>(w * 0.15));
  EXPECT_LE(form.ConferenceStatusPanel[TMainForm::kMatterPanel]->geometry().right(), w - 1);
  form.ShowCentralUnitLine(false);
  EXPECT_EQ(line->width(), static_cast<int>(w * 0.15));
  const std::filesystem::path folder = test::BinDir().parent_path() / "test-artefacts";
  std::filesystem::create_directories(folder);
  form.grab().save(QString::fromStdString((folder / "MainForm.png").string()));
  // The voting tab is disabled while there is no central unit, so the controls are turned on
  // before the tab is made the active one.
  form.EnableCentralUnitControls();
  form.MainScPageControl->State().SetActivePage(&form.VotingTabSheet->State());
  QApplication::processEvents();
  EXPECT_TRUE(form.Voting().VoteControlVoteTypeRadioGroup->isVisible());
  form.grab().save(QString::fromStdString((folder / "MainFormVoting.png").string()));
}

// At its least size, and at its designed one, the window shows each control
// of each tab whole: none runs past the control that holds it. (Smaller
// than that, on a small screen, its controls scroll.)
TEST_F(MainFormTest, AtItsLeastSizeEveryControlOfEachTabIsWhole) {
  TMainForm form(nullptr, NoDatabases());
  // Turns on the audio and voting tabs, which are off without a central unit, so that each tab can
  // be made active in the loop.
  form.EnableCentralUnitControls();
  form.show();
  EXPECT_EQ(form.minimumSize(), QSize(TMainForm::kLeastWidth, TMainForm::kLeastHeight));
  for (const QSize size : {QSize(TMainForm::kLeastWidth, TMainForm::kLeastHeight),
                           QSize(TMainForm::kDesignedWidth, TMainForm::kDesignedHeight)}) {
    form.resize(size);
    for (TScTabSheetWidget* sheet : {form.SpeakerListTabSheet, form.AgendaTabSheet, form.DelegateListTabSheet,
                                     form.DelegateBatteryTabSheet, form.SystemAudioTabSheet, form.VotingTabSheet}) {
      form.MainScPageControl->State().SetActivePage(&sheet->State());
      // Lets the resize and the change of tab take effect before anything is measured; otherwise
      // the geometry could still be that of the size or tab before.
      QApplication::processEvents();
      SCOPED_TRACE(sheet->objectName().toStdString() + " at " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      // Collects every control that is cut on this tab, so one failure names them all with their
      // sizes.
      std::string cut;
      for (QWidget* control : form.findChildren<QWidget*>()) {
        // findChildren() goes through all levels, so it also returns unnamed helper widgets,
        // controls that are hidden and windows owned by this one. None of these is part of what
        // the tab must show whole, and the next check leaves out the direct children of other
        // windows too.
        if (control->objectName().isEmpty() || !control->isVisible() || control->isWindow()) continue;
        QWidget* holder = control->parentWidget();
        if (!holder || (holder->isWindow() && holder != &form)) continue;
        // Both rectangles are in the holder's coordinates. In a holder 800 wide the columns run
        // from 0 to 799: a control at 700 with a width of 100 ends at 799 and fits, while with 101
        // it ends at 800 and is reported as reaching 801 of 800. A control with no width or height
        // counts as cut too.
        if (control->width() <= 0 || control->height() <= 0 || !holder->rect().contains(control->geometry()))
          cut += " " + control->objectName().toStdString() + " (reaching " +
                 std::to_string(control->geometry().right() + 1) + "x" +
                 std::to_string(control->geometry().bottom() + 1) + " of " + holder->objectName().toStdString() +
                 "'s " + std::to_string(holder->width()) + "x" + std::to_string(holder->height()) + ")";
      }
      EXPECT_TRUE(cut.empty()) << "cut:" << cut;
    }
  }
}

}  // namespace
}  // namespace vandrel
