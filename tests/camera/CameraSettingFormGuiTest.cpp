// The camera settings window offscreen: its tree and pages, the system
// selection, the settings it writes, the port probe, and the VISCA page
// against camera-sim.

#include "camera/CameraSettingForm.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <chrono>
#include <filesystem>
#include <memory>

#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSpinButtons.h"
#include "controls/ScSpinEdit.h"
#include "controls/ScTreeViewWidget.h"
#include "database/DataModule2.h"
#include "engine/Regstri.h"
#include "engine/vclsynch.h"
#include "platform/forms/Automation.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "platform/os/PseudoTerminal.h"
#include "platform/os/SerialPort.h"
#include "platform/tables/TableEngine.h"
#include "tests/camera/CameraSimProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Turns the outcome of the wait into a bool: true once done holds, false when the bound passes
// first. Settle passes a condition that never holds and so gets a plain delay during which events
// are still processed.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds bound = 5s) {
  return WaitProcessingEvents(done, nullptr, bound) == WaitResult::Done;
}

// Selects a node of the tree by its text, as the automation does.
void SelectNode(TScTreeView* tree, const char* text) { ASSERT_TRUE(tree->Select(QString::fromUtf8(text)).ok) << text; }

int ValueOf(TScSpinEdit* spin) { return spin->State().IntValue(); }
std::string TextOf(TScEdit* edit) { return edit->GetText(); }

// A press and release with modifiers at a point of the widget (its middle by
// default): the press leaves the step, the release clicks.
void Click(QWidget* button, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPointF at = {-1, -1}) {
  // A negative x stands for "no point given"; y is not looked at.
  if (at.x() < 0) at = QPointF(button->width() / 2.0, button->height() / 2.0);
  // The button state in a Qt mouse event is the one after the event: the left button is held in
  // the press and no button in the release. sendEvent delivers at once, so the widget's handlers
  // have run when Click returns.
  QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
  QApplication::sendEvent(button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(button, &release);
}

// The up and down arrows of an up-down control.
void ClickArrow(TScSpinButtonsWidget* upDown, bool up) {
  // The point lies 2 pixels below the top edge or 3 pixels above the bottom one, so it falls into
  // the wanted half whatever the control's height.
  Click(upDown, Qt::NoModifier, QPointF(upDown->width() / 2.0, up ? 2.0 : upDown->height() - 3.0));
}

// Sends the press alone, with no release after it, and returns once the widget has handled it.
void Key(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// Gives each test its own settings file and data folder, and a data module over them. The window
// is created only by the first call of Form(), so a test can write settings or choose the tick
// source before the window reads them.
class CameraSettingFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::MakeTempFolder("camform");
    settingsFile_ = folder_ / "QVControl.reg";
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(settingsFile_, error)) << error;
    dataRoot_ = folder_ / "root";
    fs::create_directories(dataRoot_);
    // Only these two tables are brought in from the templates. VISCAPresets is not among them, yet
    // it has to be active once the data module is built.
    for (const char* file : {"VRSViews.DB", "VRSObjects.DB"})
      fs::copy_file(test::BinDir() / "DBTemplates2" / file, dataRoot_ / file);
    dm2_ = std::make_unique<TDM2>(session_, dataRoot_, test::BinDir(), "Standard", 0, views_);
    ASSERT_TRUE(dm2_->VISCAPresetTable.Active()) << dm2_->LastError();
  }
  // The window holds a bare pointer to the data module, so it has to go first. The registry stays
  // open until both are gone.
  void TearDown() override {
    form_.reset();
    dm2_.reset();
    CloseSettingsRegistry();
  }
  // Creates the window once and returns the same one afterwards. running_ is read through a lambda
  // at each question, so a test can change it later; ticks_ is copied here, so setting it after
  // the first call has no effect on the window.
  TCameraSettingForm& Form() {
    if (!form_) {
      CameraSettingFormSetup setup;
      setup.dm2 = dm2_.get();
      setup.conferenceRunning = [this] { return running_; };
      setup.uncheckMenu = [this] { ++unchecked_; };
      setup.ownLink.calls = &calls_;
      setup.ownLink.waitBound = 3s;
      setup.ownLink.ticks = ticks_;
      form_ = std::make_unique<TCameraSettingForm>(nullptr, setup);
    }
    return *form_;
  }
  // The table read by sqlite3, as an outside reader of the file.
  std::string Sql(const std::string& query) {
    // The query stands between double quotes on a shell command line, so it must not contain
    // double quotes, dollar signs or backticks. Each row comes back as its values joined by | and
    // ended by a newline, such as "0|300|100|-50\n".
    return test::RunCommand("sqlite3 -separator '|' '" + (dataRoot_ / "VISCAPresets.DB").string() + "' \"" + query +
                            "\"")
        .output;
  }

  fs::path folder_, settingsFile_, dataRoot_;
  TableSession session_{"Default"};
  std::vector<vrsviews> views_;
  std::unique_ptr<TDM2> dm2_;
  // The window gets the address of this object, so it is declared before form_: members are
  // destroyed in reverse order.
  VCLSynchThread calls_;
  std::unique_ptr<TCameraSettingForm> form_;
  bool running_ = false;
  // How often the window has asked for its menu item to be unchecked.
  int unchecked_ = 0;
  // The link may get the address of this object, and it is declared after form_, so TearDown has
  // to drop the window before the members are destroyed.
  SteppedTicks steppedTicks_;
  SteppedTicks* ticks_ = nullptr;  // null: the link's own clock ticks
};

// Creating the window is enough to store the defaults; nothing is shown or clicked here.
TEST_F(CameraSettingFormTest, FirstCreationWritesEveryDefault) {
  Form();
  // The text before the first '[' is the header of the file, which configparser would reject.
  // Setting optionxform to str keeps the case of the names, which are lower-cased otherwise. The
  // four backslashes in the literal become two for the shell and one for Python.
  const test::CommandResult r = test::RunCommand(
      "python3 -c \"import configparser,sys\n"
      "text=open(sys.argv[1],encoding='utf-8').read()\n"
      "c=configparser.ConfigParser(); c.optionxform=str; c.read_string(text[text.index('['):])\n"
      "s=c['HKEY_CURRENT_USER\\\\Software\\\\Vandrel\\\\QVControl']\n"
      "for k in sorted(s): print(k+'='+s[k])\" '" +
      settingsFile_.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The dword values are hexadecimal: 0000050d is 1293 and 0000009e is 158. Each line is searched
  // for in the whole output, so the order does not matter and further entries do not fail the
  // test.
  for (const char* line :
       {"\"CameraCommunicationRS232Parity\"=dword:00000000", "\"CameraCommunicationRS232Port\"=dword:00000002",
        "\"CameraCommunicationRS232Speed\"=dword:00000004", "\"CameraCommunicationRS232Stopbits\"=dword:00000001",
        "\"CameraCommunicationRS232Wordlength\"=dword:00000001", "\"CameraSettingsFormLeft\"=dword:0000050d",
        "\"CameraSettingsFormTop\"=dword:0000009e", "\"SelectedCameraSystemBrand\"=\"\"",
        "\"SelectedCameraSystemType\"=\"\"", "\"VISCACameraMode\"=dword:00000000", "\"VISCAPanSpeed\"=dword:00000009",
        "\"VISCATiltSpeed\"=dword:00000007", "\"VISCAToNeutralTimeout\"=dword:00000003"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  EXPECT_EQ(Form().CamerControlPageControl->tabBar()->isVisible(), false);
  EXPECT_EQ(Form().Caption(), "Camera configuration");
}

// The two kinds of control treat a bad value differently. A spin editor moves it to the nearer
// limit, so port 40 becomes 32 and pan speed 0 becomes 1. A list or radio group has no nearest
// item and ends with no choice, -1.
TEST_F(CameraSettingFormTest, StoredValuesOutOfRangeAreLimitedOrLeaveNoChoice) {
  // These are written before the first Form() call, because the window takes its values from the
  // registry when it is created.
  SettingsRegistry->WriteInteger("CameraCommunicationRS232Speed", 7);
  SettingsRegistry->WriteInteger("CameraCommunicationRS232Port", 40);
  SettingsRegistry->WriteInteger("VISCAPanSpeed", 0);
  SettingsRegistry->WriteInteger("VISCAToNeutralTimeout", -1);
  SettingsRegistry->WriteInteger("VISCACameraMode", 5);
  TCameraSettingForm& f = Form();
  EXPECT_EQ(f.CommRS232SpeedComboBox->ItemIndex(), -1) << "no speed chosen: the line keeps its own";
  EXPECT_EQ(ValueOf(f.ComPortScSpinEdit), 32);
  EXPECT_EQ(ValueOf(f.VISCAPanSpeedScSpinEdit), 1);
  EXPECT_EQ(ValueOf(f.CameraToNeutralTimeoutScSpinEdit), 0);
  EXPECT_EQ(f.VISCACameraUseRadioGroupBox->ItemIndex(), -1);
  // A missing choice is handed on as -1 and is not replaced by the default, which the first test
  // shows as 4 for the speed and 0 for the mode.
  const CameraSystemSettings s = f.CurrentSettings();
  EXPECT_EQ(s.speed, -1);
  EXPECT_EQ(s.mode, -1);
  // A choice made now is stored at once.
  Click(f.VISCACameraUseRadioGroupBox->Button(2), Qt::NoModifier, QPointF(6, 8));
  EXPECT_EQ(f.VISCACameraUseRadioGroupBox->ItemIndex(), 2);
  EXPECT_EQ(SettingsRegistry->ReadInteger("VISCACameraMode"), 2);
  // The choice reaches the tracker as well as the registry, without the window being created
  // again.
  EXPECT_EQ(f.Tracker().Settings().mode, VISCA_CAMERA_MODE_MAXIMIZE);
}

TEST_F(CameraSettingFormTest, TheTelemetryGridTakesTypedPositions) {
  TCameraSettingForm& f = Form();
  TScDBGridWidget* grid = f.SystemBBVTX1500DBGrid;
  const std::vector<TScGridColumn> columns = grid->State().Columns();
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].title, "Position");
  EXPECT_EQ(columns[1].title, "Camera");
  EXPECT_EQ(columns[2].title, "Preset");
  EXPECT_EQ(grid->Rows(), 0);
  // Insert adds the row that the three values below are typed into; the grid starts with none.
  Key(grid, Qt::Key_Insert);
  ASSERT_EQ(grid->Rows(), 1);
  // Each value typed into its cell: the first digit opens the editor, Enter posts.
  const char* typed[] = {"7", "12", "3"};
  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    // Selects the cell by its column, as the key press that follows goes to the grid and not to a
    // particular cell.
    grid->State().SetSelectedIndex(column);
    const QString text = QString::fromLatin1(typed[column]);
    // The key code is counted up from Key_0, so "7" presses Key_7. For "12" only the 1 is pressed;
    // SetText then replaces the editor's content with the whole "12".
    Key(grid, Qt::Key_0 + text[0].digitValue(), text.left(1));
    ASSERT_TRUE(grid->EditorMode());
    grid->InplaceEditor()->SetText(text.toStdString());
    Key(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
  }
  // Reads the file from outside the program, so the values must have left the grid for the table.
  // Comparing the whole output also proves that there is exactly one row. Sql() is not used
  // because it reads the presets file.
  const std::string rows =
      test::RunCommand("sqlite3 -separator '|' '" + (dataRoot_ / "CameraNumberPreset.DB").string() +
                       "' 'SELECT CameraPosition, CameraNumber, CameraPreset FROM CameraNumberPreset'")
          .output;
  EXPECT_EQ(rows, "7|12|3\n");
}

// The button depends on the selected node, on whether a system is selected, and on whether a
// conference runs. The steps build on each other: select a system, disable it from another brand's
// node, then try again during a conference.
TEST_F(CameraSettingFormTest, TheTreeShowsPagesAndSelectsOrDisablesTheSystem) {
  TCameraSettingForm& f = Form();
  TScTreeView* tree = f.CameraSettingTreeView;
  struct Case {
    const char* node;
    TabSheet* page;
    const char* button;
    bool enabled;
  };
  // No system is selected yet, so only the two nodes that name a complete system, Tx1500 and
  // Generic, offer Select. The others show Disable, greyed because there is nothing to disable.
  const std::vector<Case> pages = {
      {"Communication", f.CommTabSheet, "Disable", false},
      {"RS-232", f.RS232TabSheet, "Disable", false},
      {"System", f.SystemTabSheet, "Disable", false},
      {"BBV", f.SystemBBVTabSheet, "Disable", false},
      {"Tx1500", f.SystemBBVTX1500TabSheet, "Select", true},
      {"VISCA", f.SystemVISCATabSheet, "Disable", false},
      {"Generic", f.SystemVISCAGenericTabSheet, "Select", true},
  };
  for (const Case& c : pages) {
    SCOPED_TRACE(c.node);
    SelectNode(tree, c.node);
    EXPECT_EQ(f.CamerControlPageControl->ActivePage(), c.page);
    EXPECT_EQ(f.SystemControlButton->Caption(), c.button);
    EXPECT_EQ(f.SystemControlButton->isEnabled(), c.enabled);
  }
  // Select VISCA, Generic: stored, shown, and the button offers Disable.
  f.SystemControlButton->click();
  // The loop ended on the Generic node, so this is the system the click selected: the parent node
  // gives the brand, the node itself the type.
  EXPECT_EQ(SettingsRegistry->ReadString("SelectedCameraSystemBrand"), "VISCA");
  EXPECT_EQ(SettingsRegistry->ReadString("SelectedCameraSystemType"), "Generic");
  EXPECT_EQ(f.ActiveSystemNameLabel->Caption(), "VISCA, Generic");
  EXPECT_EQ(f.SystemControlButton->Caption(), "Disable");
  EXPECT_TRUE(f.SystemControlButton->isEnabled());
  // The BBV node offers Disable, not Select.
  SelectNode(tree, "BBV");
  EXPECT_EQ(f.SystemControlButton->Caption(), "Disable");
  EXPECT_TRUE(f.SystemControlButton->isEnabled());
  f.SystemControlButton->click();
  EXPECT_EQ(SettingsRegistry->ReadString("SelectedCameraSystemBrand"), "");
  EXPECT_EQ(SettingsRegistry->ReadString("SelectedCameraSystemType"), "");
  EXPECT_EQ(f.ActiveSystemNameLabel->Caption(), "");
  // The BBV node is still selected; the button goes grey because no system is left to disable.
  EXPECT_FALSE(f.SystemControlButton->isEnabled());
  // While a conference runs nothing can be selected.
  running_ = true;
  // Tx1500 had an enabled button in the table above, also with no system selected, so the running
  // conference makes the difference here.
  SelectNode(tree, "Tx1500");
  EXPECT_FALSE(f.SystemControlButton->isEnabled());
}

// A port number is turned into a device path by an environment variable, which lets a pseudo
// terminal stand for COM5 and a path that does not exist for COM6. Each change of the port number
// probes the new port.
TEST_F(CameraSettingFormTest, ThePortProbeIsGreenForAFreePortAndRedForAHeldOne) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Open()) << pty.LastError();
  ::setenv("VANDREL_PORT_COM5", pty.SlavePath().c_str(), 1);
  ::setenv("VANDREL_PORT_COM6", (folder_ / "missing").c_str(), 1);
  TCameraSettingForm& f = Form();
  f.ComPortScSpinEdit->SetValue(5);
  EXPECT_EQ(f.CommRS232StatusLabel->Caption(), "Port available");
  EXPECT_EQ(f.CommRS232StatusLabel->palette().color(QPalette::WindowText), QColor(0, 128, 0));
  EXPECT_EQ(SettingsRegistry->ReadInteger("CameraCommunicationRS232Port"), 5);
  SerialPort holder;
  SerialLineSettings line;
  // The exclusive hold is what makes the window's own attempt to open port 5 fail further down,
  // although the device exists.
  line.exclusive = true;
  ASSERT_TRUE(holder.Open(5, line));
  // The editor already stands at 5, so going to 6 first makes the return to 5 a change of value.
  // It also covers a port whose path is missing.
  f.ComPortScSpinEdit->SetValue(6);
  EXPECT_EQ(f.CommRS232StatusLabel->Caption(), "Port not available");
  f.ComPortScSpinEdit->SetValue(5);
  EXPECT_EQ(f.CommRS232StatusLabel->Caption(), "Port not available");
  EXPECT_EQ(f.CommRS232StatusLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  holder.Close();
  ::unsetenv("VANDREL_PORT_COM5");
  ::unsetenv("VANDREL_PORT_COM6");
}

// One answerer replies to the message boxes and records their texts, the other fills in the dialog
// for a new position. Both stay installed for the whole test, so the question before erasing is
// answered as well.
TEST_F(CameraSettingFormTest, NewPositionsEraseAndBrowse) {
  TCameraSettingForm& f = Form();
  std::vector<std::string> messages;
  dialogseam::ScopedAnswerer boxes([&](const dialogseam::BoxQuestion& q) {
    messages.push_back(q.text.toStdString());
    return 1;  // OK
  });
  long double chosen = 0;  // -1 vote, 0 neutral, else a number
  // An empty result leaves any other window unanswered here; 1 accepts the dialog.
  dialogseam::ScopedFormAnswerer dialog([&](QWidget& w) -> std::optional<int> {
    auto* d = dynamic_cast<TNewPositionForm*>(&w);
    if (!d) return std::nullopt;
    // Exactly one of the three buttons is set for any value. Refused numbers such as -5 go through
    // the button for a numbered position, so they reach the range check.
    d->NewVotePositionRadioButton->SetChecked(chosen == -1);
    d->NewNeutralPositionRadioButton->SetChecked(chosen == 0);
    d->NewPositionRadioButton->SetChecked(chosen != -1 && chosen != 0);
    d->ScNumericEdit->SetValue(chosen);
    return 1;
  });
  EXPECT_EQ(TextOf(f.VISCACurrentPositionScEdit), "");
  struct Case {
    long double position;
    const char* shown;
    const char* rows;
  };
  // The cases build on each other: the rows pile up, and a refused position leaves the text of the
  // case before it. The limits show in 1000, which is accepted, and 1001, which is not.
  const std::vector<Case> cases = {
      {-1, "Voting", "-1\n"},
      {0, "Neutral", "-1\n0\n"},
      {-1, "Neutral", "-1\n0\n"},  // twice: nothing new
      {1000, "1000", "-1\n0\n1000\n"},
      {1001, "1000", "-1\n0\n1000\n"},  // out of range
      {1, "1", "-1\n0\n1\n1000\n"},
      {-5, "1", "-1\n0\n1\n1000\n"},
      {4294967297.0L, "1", "-1\n0\n1\n1000\n"},  // past an int: out of range, not position 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.position));
    chosen = c.position;
    f.VISCANewPositionButton->click();
    EXPECT_EQ(TextOf(f.VISCACurrentPositionScEdit), c.shown);
    EXPECT_EQ(Sql("SELECT VISCAPosition FROM VISCAPresets ORDER BY VISCAPosition"), c.rows);
  }
  // The refused positions are 1001, -5 and 4294967297. The last is 2^32 + 1, which would be 1 if
  // cut to 32 bits; row 1 exists and is current, so the text and the rows would look the same.
  // Only the third message tells the two apart. The repeated -1 gives no message.
  EXPECT_EQ(messages, (std::vector<std::string>{"Invalid position", "Invalid position", "Invalid position"}));
  // The 5x arrows stop at the last row, then at the first.
  ClickArrow(f.VISCACurrentPositionUpDown5x, true);
  EXPECT_EQ(TextOf(f.VISCACurrentPositionScEdit), "1000");
  // The arrows step through the rows and not through the numbers: one step down from 1000 lands on
  // 1, the row before it.
  ClickArrow(f.VISCACurrentPositionUpDown1x, false);
  EXPECT_EQ(TextOf(f.VISCACurrentPositionScEdit), "1");
  ClickArrow(f.VISCACurrentPositionUpDown5x, false);
  EXPECT_EQ(TextOf(f.VISCACurrentPositionScEdit), "Voting");
  // Erase asks, and removes the current row.
  messages.clear();
  f.VISCADeletePositionButton->click();
  EXPECT_EQ(messages, (std::vector<std::string>{"Erase position?"}));
  EXPECT_EQ(Sql("SELECT VISCAPosition FROM VISCAPresets ORDER BY VISCAPosition"), "0\n1\n1000\n");
}

// The automation reaches the window's controls by their names and drives them
// as the user does.
TEST_F(CameraSettingFormTest, TheAutomationDrivesTheControlsByName) {
  TCameraSettingForm& f = Form();
  // Accepts the dialog as it stands, so each click on the button takes whatever its radio buttons
  // hold at that moment.
  dialogseam::ScopedFormAnswerer dialog([](QWidget& w) -> std::optional<int> {
    return dynamic_cast<TNewPositionForm*>(&w) ? std::optional<int>(1) : std::nullopt;  // the vote position
  });
  f.VISCANewPositionButton->click();
  f.VISCANewPositionButton->click();  // once only
  // The window keeps its dialog between showings, so a button set from outside is still set when
  // the next click opens it.
  f.PositionDialog->NewNeutralPositionRadioButton->SetChecked(true);
  f.VISCANewPositionButton->click();
  ASSERT_EQ(TextOf(f.VISCACurrentPositionScEdit), "Neutral");
  struct Case {
    const char* name;
    const char* command;
    QStringList args;
    const char* answer;  // nullptr: only success asked
  };
  // The commands run in this order on one window, and each "get" reads what the command before it
  // left. The position starts at Neutral, the second of two rows; Down goes to Voting, and the 5x
  // Up stops at Neutral since no row follows.
  const std::vector<Case> cases = {
      {"CameraSettingTreeView", "select", {"RS-232"}, nullptr},
      {"CameraSettingTreeView", "get", {"text"}, "RS-232"},
      {"ComPortScSpinEdit", "value", {"9"}, nullptr},
      {"ComPortScSpinEdit", "get", {"value"}, "9"},
      {"VISCAPanSpeedScSpinEdit", "value", {"30"}, nullptr},  // kept within 1 to 18
      {"VISCAPanSpeedScSpinEdit", "get", {"value"}, "18"},
      {"VISCACameraUseRadioGroupBox", "value", {"1"}, nullptr},
      {"VISCACameraUseRadioGroupBox", "get", {"itemindex"}, "1"},
      {"VISCANumberOfCamerasLabelScNumericEdit", "get", {"text"}, "0"},
      {"SystemBBVTX1500DBGrid", "rows", {}, "0"},
      {"VISCACurrentPositionUpDown1x", "key", {"Down"}, nullptr},
      {"VISCACurrentPositionScEdit", "get", {"text"}, "Voting"},
      {"VISCACurrentPositionUpDown5x", "key", {"Up"}, nullptr},
      {"VISCACurrentPositionScEdit", "get", {"text"}, "Neutral"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.command);
    AutomationTarget* target = FindAutomationTarget(&f, QString::fromLatin1(c.name));
    ASSERT_NE(target, nullptr);
    // The command goes through the control's own target, found by name below the window, so a
    // renamed control fails the check above.
    const AutomationResult result = RunAutomationCommand(*target, QString::fromLatin1(c.command), c.args);
    ASSERT_TRUE(result.ok) << result.text.toStdString();
    if (c.answer) {
      EXPECT_EQ(result.text.toStdString(), c.answer);
    }
  }
  // The automation has to have the same effects as the user's input: the page follows the tree,
  // and the values reach the registry and the tracker.
  EXPECT_EQ(f.CamerControlPageControl->ActivePage(), f.RS232TabSheet);
  EXPECT_EQ(SettingsRegistry->ReadInteger("CameraCommunicationRS232Port"), 9);
  EXPECT_EQ(SettingsRegistry->ReadInteger("VISCAPanSpeed"), 18);
  EXPECT_EQ(SettingsRegistry->ReadInteger("VISCACameraMode"), 1);
  EXPECT_EQ(f.Tracker().Settings().mode, VISCA_CAMERA_MODE_MOST_RECENT);
}

// Adds a simulated chain of two cameras, reached as COM7, and helpers that read the packets it
// received. The page's commands are checked by the bytes that arrive there.
class CameraSettingFormSimTest : public CameraSettingFormTest {
 protected:
  void StartChain() {
    std::string error;
    // The port goes through a link that follows the chain's line after a hang-up.
    line_ = (test::MakeTempFolder("camline") / "camera-line").string();
    ASSERT_TRUE(sim_.Start({"--cameras", "2", "--move-ms", "5", "--link", line_}, error)) << error;
    ::setenv("VANDREL_PORT_COM7", line_.c_str(), 1);
    // The port is set before the window is shown and the bus is started. Showing comes before the
    // start because it sets the camera count back to 0.
    TCameraSettingForm& f = Form();
    f.ComPortScSpinEdit->SetValue(7);
    f.show();
    f.StartVISCABusButton->click();
    // Each test calls this in ASSERT_NO_FATAL_FAILURE: without the chain
    // there is no link to drive. The bus start's waits take long on a loaded
    // machine; the wait ends as soon as both cameras are counted.
    ASSERT_TRUE(Until([&] { return f.CameraCount() == 2; }, 20s)) << f.CameraCount();
  }
  // The window goes first, so its link is gone before the simulator stops. The base class then
  // finds form_ already empty and closes the rest.
  void TearDown() override {
    form_.reset();
    ::unsetenv("VANDREL_PORT_COM7");
    sim_.Stop();
    CameraSettingFormTest::TearDown();
  }
  // The packets that came in since the last call.
  std::vector<std::string> NewPackets() {
    // Waits up to a second for a packet beyond those already seen. If none comes, the result is
    // empty.
    std::vector<std::string> all;
    Until(
        [&] {
          all = sim_.PacketsIn();
          return all.size() > seen_;
        },
        1s);
    // The start is capped at the size of the list, so a list shorter than seen_ gives an empty
    // result and not an iterator past its end.
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }
  // Waits until the link is idle: every packet answered and the zoom asked after it.
  void Settle() {
    // Polls the packet count every 50 ms and stops when two polls agree, but not before the
    // fourth, so it waits at least about 200 ms. After 20 polls, about a second, it returns even
    // if the line is still busy.
    std::size_t last = 0;
    for (int i = 0; i < 20; ++i) {
      Until([] { return false; }, 50ms);
      const std::size_t now = sim_.PacketsIn().size();
      if (now == last && i > 2) break;
      last = now;
    }
  }
  // The packets of one kind since the last call (the zoom inquiries left out).
  std::vector<std::string> Commands() {
    // Settling first lets late packets arrive, so they do not turn up in the next call. The pan
    // and tilt inquiry (09 06 12) is left out along with the zoom one (09 04 47), whichever camera
    // it is addressed to. When nothing was sent, the call takes NewPackets' full second.
    Settle();
    std::vector<std::string> out;
    for (const std::string& p : NewPackets())
      if (p.find(" 09 04 47 FF") == std::string::npos && p.find(" 09 06 12 FF") == std::string::npos) out.push_back(p);
    return out;
  }

  test::CameraSimProcess sim_;
  std::string line_;
  // The number of packets already handed out. Tests call Commands() and ignore the result just to
  // move this past earlier traffic.
  std::size_t seen_ = 0;
};

// A line that hangs up under the page's link refuses the page's commands
// without a box; Update, once the line is back, opens it again and finds the
// cameras.
TEST_F(CameraSettingFormSimTest, UpdateOpensAHungUpLineAgain) {
  ASSERT_NO_FATAL_FAILURE(StartChain());
  TCameraSettingForm& f = Form();
  // The simulator drops the line itself, so the link has to notice the failure without any action
  // on the page.
  ASSERT_TRUE(sim_.Script({"hangup 300"}));
  ASSERT_TRUE(Until([&] { return f.OwnVISCALink()->LineFailed(); }));
  EXPECT_FALSE(f.OwnVISCALink()->Home(1));
  // Update opens the port by this path, so the path has to exist again before the button is
  // clicked.
  ASSERT_TRUE(Until([&] { return std::filesystem::exists(line_); }));
  f.StartVISCABusButton->click();
  ASSERT_TRUE(Until([&] { return f.CameraCount() == 2; }, 20s)) << f.CameraCount();
  EXPECT_FALSE(f.OwnVISCALink()->LineFailed());
  EXPECT_TRUE(f.OwnVISCALink()->Home(1));
}

TEST_F(CameraSettingFormSimTest, UpdateFindsTheCamerasAndEnablesTheirControls) {
  ASSERT_NO_FATAL_FAILURE(StartChain());
  TCameraSettingForm& f = Form();
  // The arrays count from 0 and the cameras from 1: with two cameras found, entries 0 and 1 are
  // enabled and entry 2 is not.
  EXPECT_TRUE(f.VISCACamProgButtons[0]->isEnabled());
  EXPECT_TRUE(f.VISCACamProgButtons[1]->isEnabled());
  EXPECT_FALSE(f.VISCACamProgButtons[2]->isEnabled());
  EXPECT_TRUE(f.VISCACamMoveUpButton->isEnabled());
  EXPECT_EQ(f.VISCACurrentCamScSpinEdit->State().Max(), 2);
  EXPECT_EQ(ValueOf(f.VISCACurrentCamScSpinEdit), 1);
  // The bold label marks the current camera.
  EXPECT_TRUE(f.VISCACamProgLabels[0]->font().bold());
  // The camera number goes by the arrow keys within the cameras found; typing does nothing.
  struct Step {
    int key;
    const char* text;
    int camera;
  };
  // The second Up stays at 2, the number of cameras found. The digit 1 is typed while 2 is shown,
  // so a typed digit that was taken would be noticed.
  for (const Step& step : {Step{Qt::Key_Up, "", 2}, Step{Qt::Key_Up, "", 2}, Step{Qt::Key_1, "1", 2},
                           Step{Qt::Key_Backspace, "\b", 2}, Step{Qt::Key_Down, "", 1}}) {
    Key(f.VISCACurrentCamScSpinEdit, step.key, QString::fromLatin1(step.text));
    EXPECT_EQ(ValueOf(f.VISCACurrentCamScSpinEdit), step.camera) << step.key;
    // Exactly the label of the current camera is looked at, one place below its number.
    EXPECT_EQ(f.VISCACamProgLabels[static_cast<std::size_t>(step.camera - 1)]->font().bold(), true);
  }
  // Showing the window again starts from a count of 0.
  f.hide();
  f.show();
  EXPECT_EQ(f.CameraCount(), 0);
  EXPECT_FALSE(f.VISCACamMoveUpButton->isEnabled());
}

TEST_F(CameraSettingFormSimTest, MoveStepsFollowShiftAndCtrl) {
  ASSERT_NO_FATAL_FAILURE(StartChain());
  TCameraSettingForm& f = Form();
  // Throws away the packets of the bus start, so the first case sees only its own.
  Commands();
  struct Case {
    Button* button;
    Qt::KeyboardModifiers modifiers;
    const char* packet;
  };
  // After 81 01 06 03 come the pan speed 9 and the tilt speed 7, then pan and tilt as four half
  // bytes each, negative ones in two's complement. The steps are 1 plain, 10 with Shift (FFF6 is
  // -10), 100 with Ctrl (FF9C is -100) and 1000 with both (03E8).
  const std::vector<Case> cases = {
      {f.VISCACamMoveUpButton, Qt::NoModifier, "81 01 06 03 09 07 00 00 00 00 00 00 00 01 FF"},
      {f.VISCACamMoveDownButton, Qt::ShiftModifier, "81 01 06 03 09 07 00 00 00 00 0F 0F 0F 06 FF"},
      {f.VISCACamMoveLeftButton, Qt::ControlModifier, "81 01 06 03 09 07 0F 0F 09 0C 00 00 00 00 FF"},
      {f.VISCACamMoveRightButton, Qt::ShiftModifier | Qt::ControlModifier,
       "81 01 06 03 09 07 00 03 0E 08 00 00 00 00 FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    Click(c.button, c.modifiers);
    EXPECT_EQ(Commands(), std::vector<std::string>{c.packet});
  }
  // The keyboard's click uses the step of the last press.
  f.VISCACamMoveRightButton->click();
  // The last press held Shift and Ctrl, so the step is still 1000.
  EXPECT_EQ(Commands(), std::vector<std::string>{"81 01 06 03 09 07 00 03 0E 08 00 00 00 00 FF"});
  // The speeds are the editors'.
  f.VISCAPanSpeedScSpinEdit->SetValue(18);
  f.VISCATiltSpeedScSpinEdit->SetValue(14);
  EXPECT_EQ(SettingsRegistry->ReadInteger("VISCAPanSpeed"), 18);
  Click(f.VISCACamMoveUpButton);
  // 12 0E are the new speeds 18 and 14 in hexadecimal. The plain press has also brought the step
  // back to 1.
  EXPECT_EQ(Commands(), std::vector<std::string>{"81 01 06 03 12 0E 00 00 00 00 00 00 00 01 FF"});
  // A double click on the camera number sends it home and zooms out.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), f.VISCACurrentCamScSpinEdit->mapToGlobal(QPointF(5, 5)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.VISCACurrentCamScSpinEdit, &dbl);
  // Home is sent first, then a direct zoom to position 0.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"81 01 06 04 FF", "81 01 04 47 00 00 00 00 FF"}));
}

TEST_F(CameraSettingFormSimTest, ZoomStepsStopAtTheirLimits) {
  ASSERT_NO_FATAL_FAILURE(StartChain());
  TCameraSettingForm& f = Form();
  struct Case {
    int from;
    bool in;
    bool shift;
    const char* packet;  // "" = nothing sent
  };
  // A plain click changes the zoom by 25, one with Shift by 75. 1000 + 25 = 1025 is past the limit
  // and sends nothing, while 997 + 25 = 1022 (03FE) is sent. Going out, 50 gives 25 (0019), but 40
  // would give 15 and is sent as 0.
  const std::vector<Case> cases = {
      {1000, true, false, ""},
      {997, true, false, "81 01 04 47 00 03 0F 0E FF"},  // 1022
      {40, false, false, "81 01 04 47 00 00 00 00 FF"},
      {50, false, false, "81 01 04 47 00 00 01 09 FF"},  // 25
      {100, true, true, "81 01 04 47 00 00 0A 0F FF"},   // 175
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    f.OwnVISCALink()->ZoomDirect(1, static_cast<std::int16_t>(c.from));
    // The step is worked out from the zoom the window last heard of, so the click has to wait
    // until the starting value has come back from the camera.
    ASSERT_TRUE(Until([&] { return f.CurrentPositions().cameras[0].zoom == c.from; }));
    Commands();
    Click(c.in ? f.VISCACamMoveInButton : f.VISCACamMoveOutButton, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
    // Settle and the wait for new packets give an unwanted packet time to arrive, so an empty
    // result means that nothing was sent.
    const std::vector<std::string> sent = Commands();
    if (*c.packet)
      EXPECT_EQ(sent, std::vector<std::string>{c.packet});
    else
      EXPECT_TRUE(sent.empty());
    // The next zoom answer enables both again.
    EXPECT_TRUE(Until([&] { return f.VISCACamMoveInButton->isEnabled() && f.VISCACamMoveOutButton->isEnabled(); }));
  }
}

// Takes one position through its whole life: store the camera's place, move away, go back to it,
// and clear it. The numbers 100, -50 and 300 are followed from the camera into the table and back
// onto the line.
TEST_F(CameraSettingFormSimTest, StoringAndGoingToAPosition) {
  ASSERT_NO_FATAL_FAILURE(StartChain());
  TCameraSettingForm& f = Form();
  dialogseam::ScopedFormAnswerer dialog([&](QWidget& w) -> std::optional<int> {
    auto* d = dynamic_cast<TNewPositionForm*>(&w);
    if (!d) return std::nullopt;
    d->NewPositionRadioButton->SetChecked(true);
    d->ScNumericEdit->SetValue(5);
    return 1;
  });
  f.VISCANewPositionButton->click();
  ASSERT_EQ(TextOf(f.VISCACurrentPositionScEdit), "5");
  // The new row has nothing stored for camera 1 yet, so there is nowhere to go.
  EXPECT_FALSE(f.VISCACamGoButtons[0]->isEnabled());
  viscacamcont& link = *f.OwnVISCALink();
  link.PanTiltDrive(1, true, 9, 7, 100, -50);
  link.ZoomDirect(1, 300);
  ASSERT_TRUE(Until([&] { return f.CurrentPositions().cameras[0].zoom == 300; }));
  Click(f.VISCACamProgButtons[0]);
  // ProgrammingCamera holds the number of the camera being stored and is 0 when no store is under
  // way. The row is written only after the camera's answer, so the table is read after this wait.
  ASSERT_TRUE(Until([&] { return f.ProgrammingCamera() == 0; }));
  EXPECT_EQ(Sql("SELECT VISCACamOneProgrammed, VISCACamOneZoomPosition, VISCACamOnePanPosition, "
                "VISCACamOneTiltPosition, VISCACamTwoProgrammed FROM VISCAPresets WHERE VISCAPosition = 5"),
            "1|300|100|-50|0\n");
  EXPECT_TRUE(f.VISCACamGoButtons[0]->isEnabled());
  // "G" drives there from elsewhere.
  link.Home(1);
  // Lets the move home finish and discards its packets, so that only those of "G" are compared.
  Settle();
  Commands();
  f.VISCACamGoButtons[0]->click();
  // Pan 0064 is 100, tilt FFCE is -50 and zoom 012C is 300, the stored values. The drive is an
  // absolute one (06 02), so it does not depend on where the camera stands.
  EXPECT_EQ(Commands(),
            (std::vector<std::string>{"81 01 06 02 09 07 00 00 06 04 0F 0F 0C 0E FF", "81 01 04 47 00 01 02 0C FF"}));
  // Shift+"P" clears only the flag.
  Click(f.VISCACamProgButtons[0], Qt::ShiftModifier);
  // The zoom, pan and tilt stay in the row; the flag alone decides whether "G" is enabled.
  EXPECT_EQ(Sql("SELECT VISCACamOneProgrammed, VISCACamOneZoomPosition, VISCACamOnePanPosition, "
                "VISCACamOneTiltPosition FROM VISCAPresets WHERE VISCAPosition = 5"),
            "0|300|100|-50\n");
  EXPECT_FALSE(f.VISCACamGoButtons[0]->isEnabled());
  // Clearing needs no answer from the camera, so no store is started.
  EXPECT_EQ(f.ProgrammingCamera(), 0);
}

TEST_F(CameraSettingFormSimTest, AStoreEndsWithAnErrorAnswerAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartChain());
  TCameraSettingForm& f = Form();
  dialogseam::ScopedFormAnswerer dialog([&](QWidget& w) -> std::optional<int> {
    auto* d = dynamic_cast<TNewPositionForm*>(&w);
    if (!d) return std::nullopt;
    d->NewNeutralPositionRadioButton->SetChecked(true);
    return 1;
  });
  f.VISCANewPositionButton->click();
  // The line has to be quiet before the fault is set, else it could hit an earlier request and not
  // the store's.
  Settle();
  ASSERT_TRUE(sim_.Script({"fault not-executable"}));
  Click(f.VISCACamProgButtons[1]);
  ASSERT_TRUE(Until([&] { return f.ProgrammingCamera() == 0; })) << "the error answer ends the store";
  // The neutral position is the row with number 0; it exists, but camera 2's flag is still clear.
  EXPECT_EQ(Sql("SELECT VISCACamTwoProgrammed FROM VISCAPresets WHERE VISCAPosition = 0"), "0\n");
  // The next "P" stores again.
  Click(f.VISCACamProgButtons[1]);
  // The fault applied once, so this store gets a proper answer and sets the flag.
  ASSERT_TRUE(Until([&] { return f.ProgrammingCamera() == 0; }));
  EXPECT_EQ(Sql("SELECT VISCACamTwoProgrammed FROM VISCAPresets WHERE VISCAPosition = 0"), "1\n");
  // Closing the window frees the port and the menu item is unchecked.
  f.close();
  EXPECT_EQ(f.OwnVISCALink(), nullptr);
  EXPECT_EQ(unchecked_, 1);
}

TEST_F(CameraSettingFormSimTest, AStoreTakesOnlyTheAskedCamerasAnswerAndEndsWithItsTimeOut) {
  SteppedTicks& ticks = steppedTicks_;
  // Has to come before StartChain, which creates the window and hands it the ticks. From then on
  // the link's time passes only when the test steps it, so the silent camera cannot time out
  // early.
  ticks_ = &ticks;
  ASSERT_NO_FATAL_FAILURE(StartChain());
  TCameraSettingForm& f = Form();
  dialogseam::ScopedFormAnswerer dialog([&](QWidget& w) -> std::optional<int> {
    auto* d = dynamic_cast<TNewPositionForm*>(&w);
    if (!d) return std::nullopt;
    d->NewVotePositionRadioButton->SetChecked(true);
    return 1;
  });
  f.VISCANewPositionButton->click();
  Settle();
  // With camera 1 off the store gets no answer and stays open, which leaves time to send another
  // camera's answer past it.
  ASSERT_TRUE(sim_.Script({"camera 1 off"}));
  Click(f.VISCACamProgButtons[0]);
  EXPECT_EQ(f.ProgrammingCamera(), 1);
  // Camera 2's answer is no answer to the store.
  f.OwnVISCALink()->InquirePanTiltPosition(2);
  Settle();
  // The store still waits for camera 1, so the answer of camera 2 was not taken for it and neither
  // flag is set. The query needs no condition because the vote position is the only row.
  EXPECT_EQ(f.ProgrammingCamera(), 1);
  EXPECT_EQ(Sql("SELECT VISCACamOneProgrammed, VISCACamTwoProgrammed FROM VISCAPresets"), "0|0\n");
  // Camera 1 times out: the next "P" is not refused by the dead store.
  ticks.Step(viscacamcont::kAckTicks + 1);
  // The link disables a camera that times out, which shows that the time-out has been handled
  // before the next "P".
  ASSERT_TRUE(Until([&] { return !f.OwnVISCALink()->CameraEnabled(1); }));
  Click(f.VISCACamProgButtons[1]);
  ASSERT_TRUE(Until([&] { return f.ProgrammingCamera() == 0; }));
  // Only camera 2 is marked as stored; the failed store of camera 1 has left nothing behind.
  EXPECT_EQ(Sql("SELECT VISCACamOneProgrammed, VISCACamTwoProgrammed FROM VISCAPresets"), "0|1\n");
}

}  // namespace
}  // namespace vandrel
