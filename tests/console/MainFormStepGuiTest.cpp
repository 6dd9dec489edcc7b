// One operator step at a time, seen in the whole window over a real delegate
// database: while a step runs (any holder of one: the stop, vote mode's
// start, Exit, a vote's end), every command the guard refuses shows disabled
// as the automation seam and the painting read it, each control keeps its
// own enabled state, and a command given by its handler's way in (a click, a
// menu item, a key) changes nothing; after the step each shows its own state
// again and is taken.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/AgendaTab.h"
#include "console/MainForm.h"
#include "console/OperatorStep.h"
#include "console/ProgramWindows.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule1.h"
#include "engine/ConferenceStatus.h"
#include "platform/forms/Automation.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/HeldCommand.h"
#include "platform/os/DialogSeam.h"
#include "seating/EditSeatingForm.h"
#include "tests/console/WindowRig.h"

namespace vandrel {
namespace {

// Every command of the main window that comes in through the guard, by name:
// the menus, the toolbar, the conference row, the tabs and the channel area.
const char* const kGuarded[] = {
    "ConfigureMenu", "ConfigureMainDisplayMenu", "PrinterSettingsMenu", "ManageDatabaseMenu", "TestDelegateUnitsMenu",
    "CameraSettingsMenu", "EditSeatingListMenu", "ExitMenu", "UserInformationMenu", "SoftwareStatusMenu",
    "TeleconferenceMenu", "ControlRollCallMenu", "AboutMenu",
    // The toolbar.
    "CloseButton", "ConfigureButton", "EditSeatingListButton", "ShowUserInformationToolbarButton", "ShowRollCallButton",
    "TelephoneScToolbarButton",
    // The conference row.
    "StartConferenceButton", "StopConferenceButton",
    // The voting tab.
    "VoteControlStartVoteModeScToolButton", "VoteControlStopVoteModeScToolButton",
    "VoteControlPrintVoteResultScToolButton", "VoteControlExportVoteResultScToolButton",
    "VoteControlResetVoteResultScToolButton", "VoteControlStartVoteScToolButton", "VoteControlVotingDoneScToolButton",
    "VoteControlCancelVoteScToolButton", "VoteExecuteButton", "VoteControlHandleBadReadingScMenuButton",
    // The agenda.
    "PrintAgendaScToolbarButton", "ExportAgendaScToolbarButton", "AddAgendaLineScToolbarButton",
    "RemoveAgendaLineScToolbarButton", "MakeAgendaLineCurrentMatterScToolbarButton", "NextAgendaMatterScToolButton",
    // The delegate list.
    "DelegateListCopytScToolbarButton", "DelegateListPasteScToolbarButton", "DelegateListInserLineScToolbarButton",
    "DelegateListDeleteLineScToolbarButton", "PrintDelegateListScToolbarButton", "DelegateListFindScToolbarButton",
    "DelegateListPreDefScToolbarButton",
    // The speaker lists.
    "SpeakerListLockButton", "SpeakerListTalkButton", "SpeakerListPlatformTalkButton", "SpeakerListRangeFirstButton",
    "SpeakerListRangeUpOneLevelButton", "SpeakerListRangeDownOneLevelButton", "SpeakerListRangeLastButton",
    "SpeakerListDeleteRangeButton", "ReplyListLockButton", "ReplyListTalkButton", "ReplyListPlatformTalkButton",
    "ReplyListRangeFirstButton", "ReplyListRangeUpOneLevelButton", "ReplyListRangeDownOneLevelButton",
    "ReplyListRangeLastButton", "ReplyListDeleteRangeButton",
    // The channel area, the audio presets and the battery tab.
    "FreeAudioChannel1Button", "FreeAudioChannel2Button", "FreeAudioChannel3Button", "FreePlatformButton",
    "AudioSettingsAddSettingScToolButton", "AudioSettingCopyScToolButton", "AudioSettingsDeleteSettingScToolButton",
    "AudioSettingsExecuteScToolButton", "AudioSettingsSaveScToolButton", "AudioSettingsRestoreScToolButton",
    "AudioSettingsGetCUScToolButton", "BatteryStatusReplaceUnitGoScButton"};

class MainFormStepTest : public test::WindowTest {
 protected:
  MainFormStepTest() : WindowTest("formstep") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    setup_.printerCount = 1;
  }

  // As the seam reads each of the main window's: "1" drawn enabled, "0"
  // drawn disabled (the other windows have controls of the same names).
  std::map<std::string, std::string> Shown() {
    std::map<std::string, std::string> shown;
    for (const char* name : kGuarded) {
      if (auto* item = form_->findChild<QAction*>(QLatin1String(name))) {
        const QObjectList menus = item->associatedObjects();
        const bool menuEnabled = std::all_of(menus.begin(), menus.end(), [](QObject* o) {
          auto* menu = qobject_cast<QWidget*>(o);
          return !menu || menu->isEnabled();
        });
        shown[name] = item->isEnabled() && menuEnabled ? "1" : "0";
      } else if (AutomationTarget* target = FindAutomationTarget(form_.get(), QLatin1String(name))) {
        shown[name] = target->Enabled() ? "1" : "0";
      } else {
        ADD_FAILURE() << "no control " << name;
      }
    }
    return shown;
  }
  // Each control's own enabled state, which the window reads as its state.
  std::map<std::string, bool> OwnStates() {
    std::map<std::string, bool> own;
    for (const char* name : kGuarded) {
      if (auto* item = form_->findChild<QAction*>(QLatin1String(name)))
        own[name] = item->isEnabled();
      else if (auto* widget = form_->findChild<QWidget*>(QLatin1String(name)))
        own[name] = !widget->testAttribute(Qt::WA_ForceDisabled);
      else
        ADD_FAILURE() << "no control " << name;
    }
    return own;
  }

  // What the window shows and holds that a command changes: its visible
  // windows, the menus' check marks, the windows, boxes and dialogs that
  // passed the seams, the current matter and the tables' edit states.
  std::string Snapshot() {
    std::vector<std::string> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) windows.push_back(window->objectName().toStdString());
    std::sort(windows.begin(), windows.end());
    std::string text;
    for (const std::string& window : windows) text += window + ",";
    for (const char* check : {"UserInformationMenu", "SoftwareStatusMenu", "CameraSettingsMenu"})
      text +=
          std::string(" ") + check + "=" + (form_->findChild<QAction*>(QLatin1String(check))->isChecked() ? "1" : "0");
    for (const std::string& seen : seen_) text += " | " + seen;
    text += " matter=" + form_->Agenda().CurrentMatter().Text.toStdString();
    text += " agenda=" + std::to_string(static_cast<int>(DM1->AgendaTable.GetState()));
    text += " delegates=" + std::to_string(static_cast<int>(DM1->DelegateTable.GetState()));
    return text;
  }

  void AddMatter(const QString& matter) {
    Table& agenda = DM1->AgendaTable;
    agenda.Append();
    agenda.SetFieldValue("Matter", matter);
    agenda.Post();
  }

  std::vector<std::string> seen_;
  dialogseam::ScopedAnswerer boxes_{[this](const dialogseam::BoxQuestion& q) {
    seen_.push_back("box " + q.text.toStdString());
    return static_cast<int>(kModalYes);
  }};
  dialogseam::ScopedFormAnswerer forms_{[this](QWidget& form) -> std::optional<int> {
    seen_.push_back("form " + form.objectName().toStdString());
    return 2;
  }};
  dialogseam::ScopedStdDialogAnswerer dialogs_{
      [this](const dialogseam::StdDialogRequest& request) -> std::optional<dialogseam::StdDialogAnswer> {
        seen_.push_back("dialog " + std::to_string(static_cast<int>(request.kind)));
        return dialogseam::StdDialogAnswer{};
      }};
};

TEST_F(MainFormStepTest, EveryGuardedCommandShowsDisabledInsideAStepAndItsOwnStateAfterIt) {
  TMainForm& form = OpenWindow();
  const std::map<std::string, std::string> before = Shown();
  const std::map<std::string, bool> ownBefore = OwnStates();
  ASSERT_GE(std::count_if(before.begin(), before.end(), [](const auto& shown) { return shown.second == "1"; }), 15)
      << "the window offers its commands outside a step";

  auto* configure = form.findChild<QAction*>(QStringLiteral("ConfigureMenu"));
  auto* stop = form.findChild<QWidget*>(QStringLiteral("StopConferenceButton"));
  auto* addLine = form.findChild<QWidget*>(QStringLiteral("AddAgendaLineScToolbarButton"));
  ASSERT_TRUE(configure && stop && addLine);
  // The seating editor's commands (a window of its own, open through a stop).
  ASSERT_NE(windows_->SeatingEditor(), nullptr);
  auto* rollCall = windows_->SeatingEditor()->findChild<QWidget*>(QStringLiteral("ShowRollCallButton"));
  ASSERT_TRUE(rollCall && ShownEnabled(*rollCall));
  {
    OperatorStep step;
    EXPECT_FALSE(ShownEnabled(*rollCall)) << "the seating editor's command shows enabled inside a step";
    EXPECT_TRUE(rollCall->isEnabled());
    for (const auto& [name, shown] : Shown()) EXPECT_EQ(shown, "0") << name << " shows enabled inside a step";
    EXPECT_EQ(OwnStates(), ownBefore) << "the step changed a control's own state";
    // The step changes its commands' states as it goes (the stop gives
    // back Start, a vote's end offers Reset): held until the step ends.
    configure->setEnabled(false);
    stop->setEnabled(stop->testAttribute(Qt::WA_ForceDisabled));
    addLine->setEnabled(false);
    EXPECT_EQ(Shown().at("StopConferenceButton"), "0");
  }
  std::map<std::string, std::string> expected = before;
  expected["ConfigureMenu"] = "0";
  expected["StopConferenceButton"] = before.at("StopConferenceButton") == "1" ? "0" : "1";
  expected["AddAgendaLineScToolbarButton"] = "0";
  for (const auto& [name, shown] : Shown()) EXPECT_EQ(shown, expected.at(name)) << name << " after the step";
  EXPECT_TRUE(ShownEnabled(*rollCall));
}

// Inside a step every button of the toolbar is drawn as a disabled one is,
// its own state enabled or not: Roll call, which a running conference
// disables (its start a step of its own), among them, whenever it was
// disabled.
TEST_F(MainFormStepTest, EveryToolbarButtonIsDrawnGreyInsideAStep) {
  TMainForm& form = OpenWindow();
  const QList<TScToolbarButtonWidget*> buttons = form.MainScToolbar->findChildren<TScToolbarButtonWidget*>();
  ASSERT_EQ(buttons.size(), 6);
  auto disableRollCall = [&form] { form.ShowRollCallButton->setEnabled(false); };
  const struct {
    const char* when;
    std::function<void()> before, inside;
  } cases[] = {
      {"disabled before the step", disableRollCall, {}},
      {"disabled inside an earlier step",
       [&] {
         OperatorStep start;
         disableRollCall();
       },
       {}},
      {"disabled inside the step", {}, disableRollCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    form.ShowRollCallButton->setEnabled(true);
    if (c.before) c.before();
    std::map<TScToolbarButtonWidget*, QImage> inStep;
    {
      OperatorStep step;
      if (c.inside) c.inside();
      for (TScToolbarButtonWidget* button : buttons) inStep[button] = button->grab().toImage();
    }
    for (TScToolbarButtonWidget* button : buttons) {
      SCOPED_TRACE(button->objectName().toStdString());
      const bool own = button->isEnabled();
      button->setEnabled(false);
      EXPECT_EQ(inStep.at(button), button->grab().toImage()) << "not drawn as a disabled button inside a step";
      button->setEnabled(own);
    }
  }
}

// Each command given inside a step by its way in (its button's click, its
// menu item, its key) changes nothing; given after the step, it is taken.
TEST_F(MainFormStepTest, CommandsGivenInsideAStepAreNotTaken) {
  TMainForm& form = OpenWindow();
  AddMatter("Opening");
  AddMatter("Budget");
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  DM1->AgendaTable.Last();
  form.Agenda().MakeFirstMatterCurrent();

  auto item = [&form](const char* name) {
    return [&form, name] { form.findChild<QAction*>(QLatin1String(name))->trigger(); };
  };
  auto toolbarButton = [&form](const char* name) {
    return [&form, name] {
      auto* button = form.findChild<TScToolbarButtonWidget*>(QLatin1String(name));
      button->Button().OnClick(button);
    };
  };
  auto toolButton = [&form](const char* name) {
    return [&form, name] {
      auto* button = form.findChild<TScToolButtonWidget*>(QLatin1String(name));
      button->Button().OnClick(button);
    };
  };
  const struct {
    const char* command;
    std::function<void()> give;
    // Puts back what the command changed, for the next case.
    std::function<void()> undo;
  } cases[] = {
      {"Printer settings", item("PrinterSettingsMenu"), {}},
      {"the display layout editor", item("ConfigureMainDisplayMenu"), {}},
      {"the camera settings", item("CameraSettingsMenu"), {}},
      {"Main display", item("UserInformationMenu"), {}},
      {"Main display's toolbar button", toolbarButton("ShowUserInformationToolbarButton"), {}},
      {"About", item("AboutMenu"), {}},
      {"the agenda's Next matter", toolButton("NextAgendaMatterScToolButton"), {}},
      {"the agenda's Make current matter",
       [&] {
         DM1->AgendaTable.First();
         toolbarButton("MakeAgendaLineCurrentMatterScToolbarButton")();
       },
       {}},
      {"the agenda's Add line", toolbarButton("AddAgendaLineScToolbarButton"), [] { DM1->AgendaTable.Cancel(); }},
      {"the agenda's pop-up New matter", item("NewMatterPopupMenu"), [] { DM1->AgendaTable.Cancel(); }},
      {"the agenda's Ctrl+Delete",
       [&form] {
         int key = Qt::Key_Delete;
         form.Agenda().AgendaDBGrid->OnKeyDown(form.Agenda().AgendaDBGrid, key, Qt::ControlModifier);
       },
       [this] { AddMatter("Opening"); }},
      {"the delegate list's Insert line", toolbarButton("DelegateListInserLineScToolbarButton"),
       [] { DM1->DelegateTable.Cancel(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string before = Snapshot();
    {
      OperatorStep step;
      c.give();
      EXPECT_EQ(Snapshot(), before) << "taken inside a step";
    }
    c.give();
    EXPECT_NE(Snapshot(), before) << "not taken after the step either: the case shows nothing";
    if (c.undo) c.undo();
    // What a taken command left open goes before the next case.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window != &form && window->isVisible() && window->objectName() != QLatin1String("DisplayForm"))
        window->hide();
  }
}

}  // namespace
}  // namespace vandrel
