// The windows and data modules made after the main window, in their order,
// over the main window's databases.

#include "console/ProgramWindows.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <algorithm>

#include "camera/CameraSettingForm.h"
#include "console/Configure.h"
#include "console/MainForm.h"
#include "console/ManageDatabaseForm.h"
#include "console/SmallDialogs.h"
#include "console/TeleconferenceForm.h"
#include "controls/ScStatusPane.h"
#include "database/DataModule1.h"
#include "database/DataModule2.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/Menus.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "seating/DisplayForm.h"
#include "seating/EditSeatingForm.h"
#include "seating/RollCallDashForm.h"
#include "tests/console/WindowRig.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// No central unit here: the session has tests of its own.
class ProgramWindowsTest : public test::WindowTest {
 protected:
  ProgramWindowsTest() : WindowTest("windows") {}

  // A first start makes the first database ("Standard"); a copy of it is
  // listed as the second, "Council", in the folder DB_1 of the data root.
  void AddSecondDatabase(std::filesystem::path& root) {
    TMainForm first(nullptr, setup_);
    DatabaseFolders& folders = *first.Folders();
    root = folders.DataRoot;
    std::filesystem::copy(folders.DatabaseFolder, root / "DB_1");
    folders.DatabaseList.push_back("Council");
    folders.DatabaseList.push_back("\\DB_1");
    ASSERT_FALSE(folders.SaveDatabaseList());
  }

  dialogseam::ScopedAnswerer noBoxes_{[](const dialogseam::BoxQuestion& q) {
    // The operator says Yes to the close's question.
    if (q.text == "Exit Vandrel Control?") return static_cast<int>(kModalYes);
    ADD_FAILURE() << "unexpected box: " << q.text.toStdString();
    return q.DefaultResult();
  }};
};

TEST_F(ProgramWindowsTest, AFirstStartMakesTheDatabaseAndEveryWindowInItsOrder) {
  TMainForm form(nullptr, setup_);
  // The first database was made, opened, and its name is in the status bar.
  ASSERT_NE(DM1, nullptr);
  EXPECT_TRUE(DM1->SeatingTable.Active()) << DM1->LastError();
  EXPECT_EQ(form.ConferenceStatusPanel[2]->Pane().Caption(), "Standard");
  ASSERT_NE(form.Folders(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(form.Folders()->DataRoot / "SpeakerList.db"));
  // The audio values start from the stored ones, as the preset "Default".
  EXPECT_EQ(form.Audio().AudioPresetName(), "Default");
  const int partsAfterMainWindow = StartupPartsComplete();
  EXPECT_EQ(partsAfterMainWindow, 2);

  {
    ProgramWindows windows(form);
    EXPECT_EQ(windows.CreationOrder(), (QStringList{"DM2", "DM3", "CameraSettingForm", "EditSeatingForm", "DisplayForm",
                                                    "Configure", "ManageDatabaseForm", "RollCallDashForm", "StatusBox",
                                                    "ExportDatabaseDialogForm", "TeleconferenceForm"}));
    EXPECT_EQ(DM2, windows.DataModule2());
    EXPECT_EQ(DM3, windows.DataModule3());
    EXPECT_EQ(CameraSettingForm, windows.CameraSettings());
    EXPECT_EQ(DisplayForm, windows.Display());
    EXPECT_TRUE(DM3->SeatInfoWorkTable.Active()) << DM3->LastError();
    // Each one is a part of the splash's count while the start-up lasts.
    EXPECT_EQ(StartupPartsComplete(), partsAfterMainWindow + 11);
    EXPECT_EQ(StartupPartsComplete(), TMainForm::kStartupParts) << "DM1, the main window and the eleven";

    // The built windows are the program-wide instances, each under its name.
    ASSERT_NE(ManageDatabaseForm, nullptr);
    ASSERT_NE(TeleconferenceForm, nullptr);
    for (const char* name : {"EditSeatingForm", "ManageDatabaseForm", "RollCallDashForm", "StatusBox",
                             "ExportDatabaseDialogForm", "TeleconferenceForm"}) {
      SCOPED_TRACE(name);
      EXPECT_NE(form.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly), nullptr);
    }
    EXPECT_EQ(ManageDatabaseForm->objectName(), "ManageDatabaseForm");
    EXPECT_EQ(TeleconferenceForm->objectName(), "TeleconferenceForm");
    ASSERT_NE(EditSeatingForm, nullptr);
    ASSERT_NE(RollCallDashForm, nullptr);
    // The data modules reach the seating editor's seat hand-off through the
    // main window.
    EXPECT_TRUE(form.Meeting().SeatingEditorExists());
    EXPECT_EQ(form.Meeting().SeatingEditorPendingEvents(), &EditSeatingForm->Pending);

    // The Settings dialog is the program's one instance; shown modally with
    // nobody to answer it, it is cancelled.
    ProgramWindow* configure = windows.Find("Configure");
    ASSERT_NE(configure, nullptr);
    ASSERT_NE(Configure, nullptr);
    EXPECT_EQ(Configure->parentWidget(), &form);
    EXPECT_EQ(configure->ShowModal(), 2);

    // The seating command shows and hides the editor, which keeps the mark.
    form.EditSeatingListMenu->trigger();
    EXPECT_TRUE(EditSeatingForm->isVisible());
    EXPECT_TRUE(form.EditSeatingListMenu->Checked());
    form.EditSeatingListMenu->trigger();
    EXPECT_FALSE(EditSeatingForm->isVisible());
    EXPECT_FALSE(form.EditSeatingListMenu->Checked());
    ProgramWindow* display = windows.Find("DisplayForm");
    ASSERT_NE(display, nullptr);
    display->Show();
    EXPECT_TRUE(display->Shown());
    display->Hide();

    // The system status command shows and hides the status window.
    form.EnableCentralUnitControls();
    form.SoftwareStatusMenu->trigger();
    ASSERT_NE(windows.Find("StatusBox"), nullptr);
    EXPECT_TRUE(windows.Find("StatusBox")->Shown());
    EXPECT_TRUE(form.Settings().StatusFormShown);
    form.SoftwareStatusMenu->trigger();
    EXPECT_FALSE(windows.Find("StatusBox")->Shown());

    // The main display command shows and hides the display.
    form.UserInformationMenu->trigger();
    EXPECT_TRUE(form.UserInformationMenu->Checked());
    EXPECT_TRUE(DisplayForm->isVisible());
    form.UserInformationMenu->trigger();
    EXPECT_FALSE(form.UserInformationMenu->Checked());
    EXPECT_FALSE(DisplayForm->isVisible());

    // The display's host is the main window: its close unchecks the menu.
    form.UserInformationMenu->SetChecked(true);
    form.Seating().DisplayFormClosed();
    EXPECT_FALSE(form.UserInformationMenu->Checked());
  }
  EXPECT_EQ(DM2, nullptr);
  EXPECT_EQ(DM3, nullptr);
  EXPECT_EQ(DisplayForm, nullptr);
  EXPECT_EQ(CameraSettingForm, nullptr);
  EXPECT_EQ(ManageDatabaseForm, nullptr);
  EXPECT_EQ(TeleconferenceForm, nullptr);
  EXPECT_EQ(EditSeatingForm, nullptr);
  EXPECT_EQ(RollCallDashForm, nullptr);
  EXPECT_FALSE(form.Meeting().SeatingEditorExists());
}

// A display made before the program's windows on a host of its own (a
// preview, another window's) is not the main window's: the display command
// shows and hides the one made on the main window's host.
TEST_F(ProgramWindowsTest, TheMainWindowDrivesTheDisplayMadeOnItsOwnHost) {
  test::DisplaySeatingHost elsewhere;
  TDisplayForm other(elsewhere);
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  ASSERT_NE(windows.Display(), nullptr);
  ASSERT_NE(windows.Display(), &other);
  form.UserInformationMenu->trigger();
  EXPECT_TRUE(windows.Display()->isVisible());
  EXPECT_FALSE(other.isVisible()) << "the display of another host";
  form.UserInformationMenu->trigger();
  EXPECT_FALSE(windows.Display()->isVisible());
}

// How often a file of a folder was replaced whole (as every settings write
// replaces the settings file) since the last call.
class FileReplacements {
 public:
  explicit FileReplacements(const std::filesystem::path& file) : name_(file.filename().string()) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO);
  }
  ~FileReplacements() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return fd_ >= 0; }
  int Take() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && name_ == event->name) ++count;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  std::string name_;
  int fd_ = -1;
};

// The windows store their defaults, places and column widths as they are
// made: a first start and the next each write the settings file once for
// the main window and once for the windows, and the file then holds every
// value the program sees.
TEST_F(ProgramWindowsTest, AStartWritesTheSettingsFileOnceForTheMainWindowAndOnceForTheWindows) {
  const std::filesystem::path file = OpenedSettingsRegistry().File();
  FileReplacements replaced(file);
  ASSERT_TRUE(replaced.Watching());
  for (const char* start : {"first", "next"}) {
    SCOPED_TRACE(start);
    replaced.Take();  // the last window's close stores its places
    TMainForm form(nullptr, setup_);
    EXPECT_LE(replaced.Take(), 1) << "the main window";
    {
      ProgramWindows windows(form);
      EXPECT_LE(replaced.Take(), 1) << "the windows";
      SettingsStore stored(file);
      ASSERT_TRUE(stored.OpenKey(kSettingsKey, false));
      std::vector<std::string> inFile = stored.GetValueNames();
      std::vector<std::string> seen = OpenedSettingsRegistry().GetValueNames();
      std::sort(inFile.begin(), inFile.end());
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(inFile, seen);
      EXPECT_GT(seen.size(), 20u);
    }
  }
}

TEST_F(ProgramWindowsTest, TheDatabaseCommandClosesTheTablesAndOpensTheOneChosen) {
  std::filesystem::path root;
  ASSERT_NO_FATAL_FAILURE(AddSecondDatabase(root));
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  ASSERT_EQ(form.ConferenceStatusPanel[2]->Pane().Caption(), "Standard");
  ASSERT_TRUE(DM1->SeatingTable.Active());

  QString shown;
  bool tablesOpenMeanwhile = true;
  dialogseam::ScopedFormAnswerer answer([&](QWidget& window) -> std::optional<int> {
    shown = window.objectName();
    tablesOpenMeanwhile = DM1->SeatingTable.Active();
    // The operator picks the second database and closes the window.
    form.Folders()->SelectedDatabaseIndex = 1;
    form.Folders()->DatabaseFolder = root / "DB_1";
    return kModalOk;
  });
  form.ManageDatabaseMenu->trigger();
  EXPECT_EQ(shown, "ManageDatabaseForm");
  EXPECT_FALSE(tablesOpenMeanwhile) << "the folders are copied and renamed with no table open";
  EXPECT_EQ(DM1->DatabaseFolder(), root / "DB_1");
  EXPECT_TRUE(DM1->SeatingTable.Active()) << DM1->LastError();
  EXPECT_EQ(form.ConferenceStatusPanel[2]->Pane().Caption(), "Council");
}

TEST_F(ProgramWindowsTest, TheTelephoneCommandNeedsACentralUnitThatCanDial) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  // No central unit answered: nothing happens.
  form.TeleconferenceMenuClick(nullptr);
  EXPECT_FALSE(form.TeleconferenceMenu->Checked());
  EXPECT_FALSE(TeleconferenceForm->isVisible());
  // Without a dialler the host dials nothing and no hook is acknowledged.
  EXPECT_EQ(form.TelephoneWindowHost().DialDigits("123", 0.5f), 0);
  EXPECT_FALSE(form.TelephoneWindowHost().SetHook(1));
  EXPECT_EQ(form.TelephoneWindowHost().DataModule(), DM1);

  // A central unit too old (or not able to dial) says so and opens nothing.
  QStringList boxes;
  dialogseam::ScopedAnswerer box{[&](const dialogseam::BoxQuestion& q) {
    boxes << q.text;
    return q.DefaultResult();
  }};
  form.CentralUnitStatus = CU_QUERY_OK;
  ProgramCentralUnitParameters().CentralUnitVersion = 213;
  form.TeleconferenceMenuClick(nullptr);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith("To use the teleconference feature")) << boxes[0].toStdString();
  EXPECT_FALSE(form.TeleconferenceMenu->Checked());
  EXPECT_FALSE(TeleconferenceForm->isVisible());
  ProgramCentralUnitParameters().CentralUnitVersion = 0;
}

TEST_F(ProgramWindowsTest, TheTelephoneCommandTogglesTheWindowForACentralUnitThatCanDial) {
  OpenedSettingsRegistry().WriteInteger("CentralUnitDTMFCapable", 1);
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  form.CentralUnitStatus = CU_QUERY_OK;
  ProgramCentralUnitParameters().CentralUnitVersion = 214;
  form.TeleconferenceMenuClick(nullptr);
  EXPECT_TRUE(form.TeleconferenceMenu->Checked());
  EXPECT_TRUE(TeleconferenceForm->isVisible());
  form.TeleconferenceMenuClick(nullptr);
  EXPECT_FALSE(form.TeleconferenceMenu->Checked());
  EXPECT_FALSE(TeleconferenceForm->isVisible());
  ProgramCentralUnitParameters().CentralUnitVersion = 0;
}

TEST_F(ProgramWindowsTest, TheRollCallCommandShowsTheRollCallModally) {
  TMainForm form(nullptr, setup_);
  ProgramWindows windows(form);
  QString shown;
  dialogseam::ScopedFormAnswerer answer([&](QWidget& window) -> std::optional<int> {
    shown = window.objectName();
    return 2;
  });
  form.EnableCentralUnitControls();
  form.ControlRollCallMenu->trigger();
  EXPECT_EQ(shown, "RollCallDashForm");
}

TEST_F(ProgramWindowsTest, TheSelectedDatabaseOpensAndAMissingOneFallsBackToTheFirst) {
  std::filesystem::path root;
  ASSERT_NO_FATAL_FAILURE(AddSecondDatabase(root));
  OpenedSettingsRegistry().WriteInteger("SelectedDatabase", 1);
  {
    TMainForm form(nullptr, setup_);
    EXPECT_EQ(form.ConferenceStatusPanel[2]->Pane().Caption(), "Council");
    EXPECT_EQ(form.Folders()->DatabaseFolder, root / "DB_1");
    EXPECT_TRUE(DM1->SeatingTable.Active());
  }
  // A selection past the list: the first database, quietly.
  OpenedSettingsRegistry().WriteInteger("SelectedDatabase", 7);
  TMainForm form(nullptr, setup_);
  EXPECT_EQ(form.ConferenceStatusPanel[2]->Pane().Caption(), "Standard");
  EXPECT_TRUE(DM1->SeatingTable.Active());
}

TEST_F(ProgramWindowsTest, TheDisplayComesBackAsItWasLeftUnlessKeptForVotes) {
  for (bool votesOnly : {false, true}) {
    SCOPED_TRACE(votesOnly);
    OpenedSettingsRegistry().WriteInteger("DisplayFormShown", 1);
    OpenedSettingsRegistry().WriteInteger("OnlyShowMainDisplayDuringVote", votesOnly ? 1 : 0);
    TMainForm form(nullptr, setup_);
    EXPECT_TRUE(form.UserInformationMenu->Checked());
    ProgramWindows windows(form);
    EXPECT_EQ(windows.Display()->isVisible(), !votesOnly);
    // The mark is what the close stores.
    form.show();
    form.UserInformationMenu->trigger();
    form.CloseBoxClicked();
    EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("DisplayFormShown"), 0);
  }
}

TEST_F(ProgramWindowsTest, TheDataModulesTwoValidationErrorsCancelTheirEditQuietly) {
  TMainForm form(nullptr, setup_);
  ASSERT_NE(DM1, nullptr);
  DM1->OrganisationTable.Append();
  ASSERT_EQ(DM1->OrganisationTable.GetState(), Table::State::Insert);
  form.HandleApplicationException(nullptr, std::make_exception_ptr(std::runtime_error(DM1->OrganisationErrorText)));
  EXPECT_EQ(DM1->OrganisationTable.GetState(), Table::State::Browse);
}

// A delegate or seating table that cannot be read: its one message, and no
// second box from the windows and data modules that use the closed tables.
TEST_F(ProgramWindowsTest, ADamagedDelegateOrSeatingTableIsReportedOnceAlone) {
  std::filesystem::path database;
  {
    TMainForm first(nullptr, setup_);
    database = first.Folders()->DatabaseFolder;
  }
  for (const char* table : {"Delegate.DB", "Seating.DB"}) {
    SCOPED_TRACE(table);
    const std::string kept = test::ReadFileText(database / table);
    test::WriteFileText(database / table, "not a table of the table engine");
    QStringList boxes;
    {
      dialogseam::ScopedAnswerer answers{[&](const dialogseam::BoxQuestion& q) {
        if (q.text != "Exit Vandrel Control?") boxes << q.text;
        return q.text == "Exit Vandrel Control?" ? static_cast<int>(kModalYes) : q.DefaultResult();
      }};
      OpenWindow();
      WaitProcessingEvents([] { return false; }, nullptr, std::chrono::milliseconds(200));
      CloseWindow();
    }
    test::WriteFileText(database / table, kept);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(boxes[0].contains(QString::fromLatin1(table).section(u'.', 0, 0))) << boxes[0].toStdString();
  }
}

}  // namespace
}  // namespace vandrel
