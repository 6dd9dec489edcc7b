// The program on a desktop as an operator has it: an X server with a window
// manager, real clicks and keys. What the offscreen platform cannot show (a
// window manager closing, stacking and focusing the windows) shows here.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/DesktopWalkRig.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

class ProgramOnADesktop : public ::testing::Test {
 protected:
  // A desktop and a home of the test's own.
  ProgramOnADesktop() : own_(std::make_unique<test::DesktopWalk>()), walk_(*own_) {}
  // A walk on the process's shared desktop and home.
  explicit ProgramOnADesktop(test::DesktopWalk& shared) : walk_(shared) {}

  void SetUp() override {
    if (own_) {
      std::string reason;
      if (!desktop_.Start({test::DesktopScreen{}}, reason)) GTEST_SKIP() << reason;
      ASSERT_TRUE(run_.Prepare(seats_, simOptions_)) << run_.Error();
    } else {
      if (!walk_.started) GTEST_SKIP() << walk_.reason;
      ASSERT_TRUE(walk_.prepared) << run_.Error();
    }
    SettingsStore store(run_.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    // The audience display comes up with the program, as it does for an
    // operator who left it shown.
    store.WriteInteger("DisplayFormShown", 1);
  }

  // The program on the desktop, its boxes really shown for real input to answer.
  bool Launch() {
    std::vector<std::string> environment = desktop_.Environment();
    environment.push_back("VANDREL_DIALOG_LOG=");
    if (!run_.Launch(environment) || !run_.SplashGone() || !run_.Step("boxes shown")) return false;
    return !desktop_.WaitForWindow("Vandrel Conference System — Vandrel Control", 20s).empty() ||
           run_.Fail("the audience display is not shown");
  }

  // A button of the message box (or other modal window) in front, clicked
  // where it lies on the screen. The program shows the box at once, the window manager maps and
  // places it when it gets to it: on a busy machine the click waits until
  // the desktop shows the box in front at that point, or it would go to the
  // window below and be lost.
  bool ClickOnBoxButton(const std::string& component) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string rect;
    do {
      rect = run_.Value("rect " + component);
      int x = 0, y = 0, width = 0, height = 0;
      if (std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4)
        return run_.Fail("no place for " + component + ": " + rect);
      const int centreX = x + width / 2, centreY = y + height / 2;
      if (desktop_.ModalInFrontAt(centreX, centreY))
        return desktop_.Click(centreX, centreY) || run_.Fail("the click on " + component + " failed");
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return run_.Fail("the desktop never showed the box in front at " + component + " (" + rect + ")");
  }

  // A control of the main window, clicked where it lies once the window is in front.
  bool ClickOnMainWindow(const std::string& window, const std::string& component) {
    if (!desktop_.Activate(window)) return run_.Fail("the main window cannot be brought to the front");
    int x = 0, y = 0, width = 0, height = 0;
    const std::string rect = run_.Value("rect " + component);
    if (std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4)
      return run_.Fail("no place for " + component + ": " + rect);
    return desktop_.Click(x + width / 2, y + height / 2) || run_.Fail("the click on " + component + " failed");
  }

  // Waits until the topmost window is a message box with that text in its pane.
  bool BoxShown(const std::string& text) {
    return run_.WaitFor(
               [&] {
                 return run_.Value("windows").rfind("MessageBoxForm", 0) == 0 &&
                        run_.Value("get MessageLabel").find(text) != std::string::npos;
               },
               20s) ||
           run_.Fail("no box says " + text + "; the windows, topmost first: " + run_.Value("windows"));
  }

  std::unique_ptr<test::DesktopWalk> own_;
  test::DesktopWalk& walk_;
  test::PrivateDesktop& desktop_ = walk_.desktop;
  test::ProgramRun& run_ = walk_.run;
  // The delegates' seats and the simulator's options the run is prepared with.
  int seats_ = 4;
  std::vector<std::string> simOptions_;
};

// The delegate list by real clicks, its boxes really shown, before the exit:
// a refused row and a click on the grid's scroll bar give one box; a click
// on a drop-down list leaves it open for the next click to choose.
TEST_F(ProgramOnADesktop, ExitAnsweredYesEndsTheProgramWithTheAudienceDisplayStillOpen) {
  // More delegates than the grid shows: its scroll bar takes clicks.
  std::string more = "BEGIN;";
  for (int id = 5; id <= 60; ++id)
    more += "INSERT INTO Delegate (DelegateID, LastName, FirstName, Present, VoteWeight) VALUES (" +
            std::to_string(id) + ", 'Member " + std::to_string(id) + "', 'Kim', 'Yes', 1.0);";
  test::SqlScript(run_.DataRoot() / "DB_Standard" / "Delegate.DB", more + "COMMIT;");
  ASSERT_TRUE(Launch()) << run_.Error();
  const std::string main = desktop_.WaitForWindow("Vandrel Control", 20s);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(desktop_.Activate(main));
  ASSERT_TRUE(run_.ShowPageOf("DelegateDBGrid")) << run_.Error();
  const auto place = [&](const std::string& component, int& x, int& y, int& width, int& height) {
    const std::string rect = run_.Value("rect " + component);
    return std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height) == 4 ||
           run_.Fail("no place for " + component + ": " + rect);
  };
  // A click as a person makes it: the release 0.15 s after the press.
  const auto click = [&](int x, int y) {
    return desktop_.XdoTool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                            " mousedown 1 sleep 0.15 mouseup 1");
  };
  const auto boxUp = [&] { return run_.Value("windows").rfind("MessageBoxForm", 0) == 0; };
  int x = 0, y = 0, width = 0, height = 0;

  // A new line over the third delegate, a last name typed and no first
  // name; a click on the bar's upper arrow leaves the line, which tries to
  // post it: one box, and after its OK none again. The line stays, for
  // Escape to drop.
  ASSERT_TRUE(place("DelegateDBGrid", x, y, width, height)) << run_.Error();
  ASSERT_TRUE(click(x + 2 + 12 + 20, y + 2 + 19 + 2 * 19 + 9));
  ASSERT_TRUE(ClickOnMainWindow(main, "DelegateListInserLineScToolbarButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("rows DelegateDBGrid") == "61"; }, 20s))
      << "no new line shown: " << run_.Value("rows DelegateDBGrid");
  ASSERT_TRUE(desktop_.XdoTool("type --delay 40 Quist"));
  ASSERT_TRUE(click(x + width - 2 - 9, y + 2 + 7));  // the arrow at the bar's top
  ASSERT_TRUE(BoxShown("'FirstName' must have a value")) << run_.Error();
  std::this_thread::sleep_for(1s);  // the arrow's repeat would have begun
  ASSERT_TRUE(ClickOnBoxButton("Button1")) << run_.Error();
  EXPECT_FALSE(run_.WaitFor(boxUp, 3s)) << "the box came back";
  ASSERT_TRUE(run_.WaitFor([&] { return !boxUp(); }, 20s)) << "a box stays";
  EXPECT_EQ(run_.Value("rows DelegateDBGrid"), "61");
  ASSERT_TRUE(desktop_.Keys("Escape"));
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("rows DelegateDBGrid") == "60"; }, 20s))
      << "the new line was not dropped: " << run_.Value("rows DelegateDBGrid");

  // The sort list: a click opens it and leaves it open, a click on an entry
  // chooses it; a click outside closes it without a choice; a press, a drag
  // to an entry and the release there choose too.
  const std::string combo = "DLSortingComboBox", list = "DLSortingComboBoxList";
  const auto listOpen = [&] { return run_.Value("visible " + list) == "1"; };
  ASSERT_TRUE(place(combo, x, y, width, height)) << run_.Error();
  const int comboX = x + width / 2, comboY = y + height / 2;
  ASSERT_TRUE(click(comboX, comboY));
  ASSERT_TRUE(run_.WaitFor(listOpen, 5s)) << "the click left no list open";
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(listOpen()) << "the list closed by itself";
  int listX = 0, listY = 0, listWidth = 0, listHeight = 0;
  ASSERT_TRUE(place(list, listX, listY, listWidth, listHeight)) << run_.Error();
  const int entries = 7;  // none, then six ways to sort
  const auto entryY = [&](int index) { return listY + 1 + (listHeight - 2) * (2 * index + 1) / (2 * entries); };
  ASSERT_TRUE(click(listX + 20, entryY(2)));
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("get " + combo + " index") == "2"; }, 5s))
      << run_.Value("get " + combo + " index");
  EXPECT_FALSE(listOpen());
  ASSERT_TRUE(click(comboX, comboY));
  ASSERT_TRUE(run_.WaitFor(listOpen, 5s)) << "the click left no list open";
  ASSERT_TRUE(place("DelegateListControlPanel", x, y, width, height)) << run_.Error();
  ASSERT_TRUE(click(x + 600, y + 45));
  EXPECT_TRUE(run_.WaitFor([&] { return !listOpen(); }, 5s)) << "a click outside left the list open";
  EXPECT_EQ(run_.Value("get " + combo + " index"), "2");
  ASSERT_TRUE(desktop_.XdoTool("mousemove --sync " + std::to_string(comboX) + " " + std::to_string(comboY) +
                               " mousedown 1 sleep 0.3 mousemove --sync " + std::to_string(listX + 20) + " " +
                               std::to_string(entryY(1)) + " sleep 0.15 mouseup 1"));
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("get " + combo + " index") == "1"; }, 5s))
      << run_.Value("get " + combo + " index");
  EXPECT_FALSE(listOpen());
  // File > Exit from the keyboard, then the two questions answered by clicks.
  ASSERT_TRUE(desktop_.Keys("alt+f x"));
  ASSERT_TRUE(BoxShown("Exit Vandrel Control?")) << run_.Error();
  ASSERT_TRUE(ClickOnBoxButton("Button1")) << run_.Error();  // Yes
  ASSERT_TRUE(BoxShown("Turn off delegate units?")) << run_.Error();
  ASSERT_TRUE(ClickOnBoxButton("Button2")) << run_.Error();  // No
  EXPECT_EQ(run_.Program().Reap(5s), 0) << "the program did not end within 5 s of its close";
}

// A box asked while another box is up comes in a box of its own above it.
// Afterwards the program's boxes still take the mouse: through the stop,
// answered by clicks, to the Exit question, answered No by a click.
TEST_F(ProgramOnADesktop, TheExitQuestionTakesAClickAfterABoxCameAboveTheRefusedExit) {
  ASSERT_TRUE(Launch()) << run_.Error();
  ASSERT_TRUE(run_.StartConference()) << run_.Error();
  const std::string main = desktop_.WaitForWindow("Vandrel Control", 20s);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(ClickOnMainWindow(main, "CloseButton")) << run_.Error();  // Exit
  ASSERT_TRUE(BoxShown("The conference must be stopped before exiting!")) << run_.Error();
  {
    // The central unit goes silent while that box is up: the silent line's
    // box comes above it, and is answered before the unit is back.
    const auto silent = run_.HoldSim(60s);
    ASSERT_TRUE(BoxShown(test::kNoContact)) << run_.Error();
    ASSERT_TRUE(ClickOnBoxButton("Button1")) << run_.Error();
  }
  ASSERT_TRUE(BoxShown("The conference must be stopped before exiting!")) << run_.Error();
  ASSERT_TRUE(ClickOnBoxButton("Button1")) << run_.Error();

  // The stop: its time, the attendance dialog closed, its question answered Yes.
  ASSERT_TRUE(ClickOnMainWindow(main, "StopConferenceButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("visible OKButton") == "1"; }, 20s)) << "no stop time";
  ASSERT_TRUE(ClickOnBoxButton("OKButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("windows").rfind("SaveAttendanceForm", 0) == 0; }, 60s))
      << "no attendance dialog";
  ASSERT_TRUE(ClickOnBoxButton("CloseButton")) << run_.Error();
  ASSERT_TRUE(BoxShown("has not been saved")) << run_.Error();
  ASSERT_TRUE(ClickOnBoxButton("Button1")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("enabled StartConferenceButton") == "1"; }, 60s))
      << "the conference did not stop";

  ASSERT_TRUE(ClickOnMainWindow(main, "CloseButton")) << run_.Error();
  ASSERT_TRUE(BoxShown("Exit Vandrel Control?")) << run_.Error();
  ASSERT_TRUE(ClickOnBoxButton("Button2")) << run_.Error();  // No
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("windows").rfind("MainForm", 0) == 0; }, 10s))
      << "10 s after the click on No the windows are " << run_.Value("windows") << "; the box's window:\n"
      << test::RunCommand("DISPLAY='" + desktop_.Display() + "' xwininfo -tree -id " +
                          desktop_.StackedBottomToTop().back())
             .output;
  EXPECT_TRUE(run_.ProgramAlive()) << "No keeps the program running";
}

TEST_F(ProgramOnADesktop, TheSessionsEndClosesTheProgramWithTheAudienceDisplayOpen) {
  ASSERT_TRUE(Launch()) << run_.Error();
  run_.Program().Signal(SIGTERM);
  EXPECT_EQ(run_.Program().Reap(5s), 0) << "the program did not end within 5 s of SIGTERM";
}

// The session manager ends the session while the stop waits for the silent
// central unit. Its word that the session ends (Qt's quit) waits for the
// stop: the attendance dialog comes and stays, over a delegate log that
// holds the conference's arrivals and departures, and the program closes
// once the operator has closed the dialog.
TEST_F(ProgramOnADesktop, TheSessionManagersQuitInsideTheStopWaitsForTheStop) {
  const std::filesystem::path sessionSim = test::BinDir() / "session-sim";
  if (!std::filesystem::exists(sessionSim)) GTEST_SKIP() << "session-sim was not built (no libSM)";
  test::ChildProcess manager;
  std::string error, line;
  ASSERT_TRUE(manager.Start(sessionSim.string(), {}, error)) << error;
  ASSERT_TRUE(manager.ReadLine(line, 10s) && line.rfind("session-manager ", 0) == 0) << line;
  std::vector<std::string> environment = desktop_.Environment();
  environment.push_back("SESSION_MANAGER=" + line.substr(16));
  ASSERT_TRUE(run_.Launch(environment)) << run_.Error();
  ASSERT_TRUE(manager.ReadLine(line, 20s) && line == "register") << line;
  ASSERT_TRUE(run_.StartConference()) << run_.Error();

  const auto attendanceShown = [&] { return run_.Value("windows").find("SaveAttendanceForm") != std::string::npos; };
  ASSERT_TRUE(run_.Step("click StopConferenceButton")) << run_.Error();
  {
    const std::unique_ptr<test::SimHold> hold = run_.HoldSim(4s);
    ASSERT_TRUE(run_.Step("click OKButton")) << run_.Error();
    ASSERT_TRUE(manager.Send("end"));
    ASSERT_TRUE(manager.ReadLine(line, 20s) && line == "saved 1") << line;
    ASSERT_TRUE(manager.Send("die"));
    ASSERT_TRUE(run_.WaitFor([&] { return !run_.ProgramAlive() || attendanceShown(); }, 60s)) << run_.Value("windows");
  }
  ASSERT_TRUE(run_.ProgramAlive()) << "the program closed inside the stop";
  EXPECT_TRUE(attendanceShown()) << run_.Value("windows");
  const std::filesystem::path log = run_.DataRoot() / "DB_Standard" / "DelegateLog.DB";
  EXPECT_EQ(test::Sqlite(log, "SELECT EventType, count(*) FROM DelegateLog GROUP BY EventType ORDER BY EventType"),
            "Arrived|4\nDeparted|4\n");
  ASSERT_TRUE(run_.Step("click CloseButton")) << run_.Error();
  EXPECT_EQ(run_.Program().Reap(30s), 0) << "the program did not close once the stop had ended";
}

// Inside the stop's wait for the silent central unit the operator presses
// Alt+F4 on the main window and clicks the toolbar's Teleconference and
// Exit: none is taken. No box comes (the boxes go to the dialog log, so a
// box taken in would not hold the clicks after it), no window opens, the
// attendance dialog follows the wait, and the program runs on.
TEST_F(ProgramOnADesktop, ExitTeleconferenceAndAltF4InsideTheStopAreNotTaken) {
  {
    // The main window alone, its toolbar in front.
    SettingsStore store(run_.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("DisplayFormShown", 0);
  }
  ASSERT_TRUE(run_.Launch(desktop_.Environment()) && run_.SplashGone()) << run_.Error();
  const std::string main = desktop_.WaitForWindow("Vandrel Control", 20s);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(run_.StartConference()) << run_.Error();
  // Where the toolbar's buttons lie, read before the stop: inside its wait
  // the clicks follow each other without a pause, and none can land on the
  // attendance dialog should it come first.
  std::vector<std::pair<int, int>> points;
  for (const char* component : {"TelephoneScToolbarButton", "CloseButton"}) {
    int x = 0, y = 0, width = 0, height = 0;
    const std::string rect = run_.Value(std::string("rect ") + component);
    ASSERT_EQ(std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height), 4) << component << ": " << rect;
    points.emplace_back(x + width / 2, y + height / 2);
  }
  std::string windows;  // every window listed from the stop's wait on
  const auto listed = [&](const std::string& window) {
    windows += run_.Value("windows") + "\n";
    return windows.find(window) != std::string::npos;
  };
  const std::size_t boxesBefore = run_.Boxes().size();
  // Posted, the stop runs outside the automation's command: the automation
  // answers inside its wait.
  ASSERT_TRUE(run_.Step("post click StopConferenceButton")) << run_.Error();
  ASSERT_TRUE(
      run_.WaitFor([&] { return run_.Value("windows").find("DialogPromptTimeForm") != std::string::npos; }, 20s));
  {
    // Silent until the wait is seen to have outlasted the clicks, however
    // long the desktop takes to give them.
    const std::unique_ptr<test::SimHold> hold = run_.HoldSim(60s);
    ASSERT_TRUE(run_.Step("click OKButton")) << run_.Error();
    ASSERT_TRUE(desktop_.Activate(main));
    ASSERT_TRUE(desktop_.Keys("alt+F4"));
    for (const auto& [x, y] : points) ASSERT_TRUE(desktop_.Click(x, y));
    ASSERT_FALSE(listed("SaveAttendanceForm")) << "the stop's wait ended before the clicks were served";
  }
  ASSERT_TRUE(run_.WaitFor([&] { return listed("SaveAttendanceForm"); }, 60s)) << windows;
  EXPECT_FALSE(listed("TeleconferenceForm")) << windows;
  // The stop's own boxes aside (the silent line's), none came.
  std::vector<std::string> boxes = run_.Boxes();
  boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore));
  std::erase_if(boxes, [](const std::string& box) { return box.find(test::kNoContact) != std::string::npos; });
  EXPECT_EQ(boxes, std::vector<std::string>{});
  ASSERT_TRUE(run_.Step("click CloseButton")) << run_.Error();  // the attendance dialog's
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("enabled StartConferenceButton") == "1"; }, 60s))
      << "the conference did not stop: " << run_.Value("windows");
  EXPECT_TRUE(run_.ProgramAlive());
  EXPECT_TRUE(desktop_.TitleOf(main) == "Vandrel Control") << "the main window is gone";
}

// The telephone window, left open at the last exit, opens again at the start
// in front of the main window, and stays in front of it when the main window
// is clicked; the Teleconference command then hides it and shows it again
// in front.
TEST(ProgramOnADesktopTelephone, TheTelephoneWindowLeftOpenOpensInFrontOfTheMainWindow) {
  test::PrivateDesktop desktop;
  std::string reason;
  if (!desktop.Start({test::DesktopScreen{}}, reason)) GTEST_SKIP() << reason;
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4, {"--firmware", "2.14"})) << run.Error();
  {
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("CentralUnitDTMFCapable", 1);
    store.WriteInteger("Registry_TeleconferenceFormShown", 1);
  }
  ASSERT_TRUE(run.Launch(desktop.Environment()) && run.SplashGone()) << run.Error();
  const std::string main = desktop.WaitForWindow("Vandrel Control", 20s);
  ASSERT_FALSE(main.empty());
  // Where the two stand, the one in front last; -1 when not shown.
  const auto place = [&](const std::string& window) {
    const std::vector<std::string> stack = desktop.StackedBottomToTop();
    const auto at = std::find(stack.begin(), stack.end(), window);
    return at == stack.end() ? -1 : static_cast<int>(at - stack.begin());
  };
  const auto telephoneInFront = [&](const std::string& telephone) {
    return run.WaitFor([&] { return place(telephone) > place(main) && place(main) >= 0; }, 20s);
  };
  std::string telephone = desktop.WaitForWindow("Telephone conference — Vandrel Control", 20s);
  ASSERT_FALSE(telephone.empty()) << "the telephone window did not open again: the program's windows "
                                  << run.Value("windows")
                                  << "; the desktop's: " << ::testing::PrintToString(desktop.VisibleWindowTitles());
  EXPECT_TRUE(telephoneInFront(telephone))
      << "behind the main window at the start; bottom to top: "
      << ::testing::PrintToString(desktop.StackedBottomToTop()) << ", the main window " << main;
  ASSERT_TRUE(desktop.Activate(main));
  EXPECT_TRUE(telephoneInFront(telephone)) << "behind the main window once that was clicked";

  ASSERT_TRUE(run.Step("click TeleconferenceMenu")) << run.Error();
  EXPECT_EQ(run.Value("visible HookOffButton"), "0") << "the first click did not hide it";
  ASSERT_TRUE(run.Step("click TeleconferenceMenu")) << run.Error();
  telephone = desktop.WaitForWindow("Telephone conference — Vandrel Control", 20s);
  ASSERT_FALSE(telephone.empty());
  EXPECT_TRUE(telephoneInFront(telephone)) << "shown again behind the main window";
  EXPECT_TRUE(run.Close()) << run.Error();
}

// The phone book's "+" by real keys, as an operator fills the book: each time
// the entry dialog opens, its name field has the focus with the whole text
// selected, so the name typed replaces it and the number goes in after three
// Tabs; OK, clicked or pressed by Enter, stores both. Twice in a row, then
// once more after the window was closed and opened again: three entries with
// their names and numbers, and no placeholder entry.
class ProgramOnADesktopWithATelephone : public ProgramOnADesktop {
 protected:
  // On the shared desktop and home (cu-sim's firmware 2.14).
  ProgramOnADesktopWithATelephone() : ProgramOnADesktop(test::SharedDesktopWalk()) {}

  // "+" clicked, the name and the number typed, then OK clicked or Enter.
  bool AddEntry(const std::string& telephone, const std::string& name, const std::string& number, bool enter) {
    if (!ClickOnMainWindow(telephone, "AddToPhoneBookButton")) return false;
    const std::string dialog = desktop_.WaitForWindow("Edit directory entry — Vandrel Control", 20s);
    if (dialog.empty() || !run_.WaitFor([&] { return desktop_.ActiveWindow() == dialog; }, 20s))
      return run_.Fail("the entry dialog did not come in front: " + run_.Value("windows"));
    if (!desktop_.XdoTool("type --delay 40 '" + name + "'") || !desktop_.Keys("Tab Tab Tab") ||
        !desktop_.XdoTool("type --delay 40 '" + number + "'"))
      return run_.Fail("the keys were not typed");
    const std::vector<std::string> shown = run_.Values({"get EntryNameScDBEdit", "get TelephoneNumberScDBEdit"});
    if (shown != std::vector<std::string>{name, number})
      return run_.Fail("after typing '" + name + "' and '" + number + "' the dialog shows " +
                       ::testing::PrintToString(shown) + "; the windows: " + run_.Value("windows"));
    if (enter ? !desktop_.Keys("Return") : !ClickOnBoxButton("Button1")) return run_.Fail("OK was not given");
    return run_.WaitFor([&] { return run_.Value("windows").rfind("TeleconferenceForm", 0) == 0; }, 20s) ||
           run_.Fail("the entry dialog stays: " + run_.Value("windows"));
  }
};

TEST_F(ProgramOnADesktopWithATelephone, EachPlusTakesTheNameAndNumberTypedIntoTheEntryDialog) {
  {
    SettingsStore store(run_.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("CentralUnitDTMFCapable", 1);
    store.WriteInteger("DisplayFormShown", 0);
  }
  ASSERT_TRUE(run_.Launch(desktop_.Environment()) && run_.SplashGone()) << run_.Error();
  const std::filesystem::path book = run_.DataRoot() / "DB_Standard" / "PhoneBook.db";
  const std::string before = test::Sqlite(book, "SELECT EntryName, PhoneNumber FROM PhoneBook ORDER BY EntryName");
  ASSERT_TRUE(run_.Step("click TeleconferenceMenu")) << run_.Error();
  std::string telephone = desktop_.WaitForWindow("Telephone conference — Vandrel Control", 20s);
  ASSERT_FALSE(telephone.empty()) << run_.Value("windows");
  ASSERT_TRUE(AddEntry(telephone, "Alpha Desk", "5551234", false)) << run_.Error();
  ASSERT_TRUE(AddEntry(telephone, "Bravo Desk", "5552345", true)) << run_.Error();
  ASSERT_TRUE(run_.Step("click TeleconferenceMenu") && run_.Step("click TeleconferenceMenu")) << run_.Error();
  telephone = desktop_.WaitForWindow("Telephone conference — Vandrel Control", 20s);
  ASSERT_FALSE(telephone.empty()) << run_.Value("windows");
  ASSERT_TRUE(AddEntry(telephone, "Charlie Room", "5553456", false)) << run_.Error();
  EXPECT_EQ(test::Sqlite(book, "SELECT EntryName, PhoneNumber FROM PhoneBook ORDER BY EntryName"),
            "Alpha Desk|5551234\nBravo Desk|5552345\nCharlie Room|5553456\n" + before);
  EXPECT_TRUE(run_.Close()) << run_.Error();
}

// The central unit goes away mid-meeting and a new one comes up on the same
// port while the operator has not yet answered the box that said so: the
// program takes the line up again at once, and the box goes.
TEST_F(ProgramOnADesktop, ANewCentralUnitIsTakenUpWhileTheNoContactBoxIsStillOpen) {
  ASSERT_TRUE(Launch()) << run_.Error();
  ASSERT_TRUE(run_.StartConference()) << run_.Error();
  const std::string conference = run_.Value("get ConferenceStatusPanel3");
  ASSERT_TRUE(run_.Sim().Script({"request 1001", "request 1002"}));
  ASSERT_TRUE(run_.WaitFor(
      [&] { return run_.Value("get AudioChannelOneUserShow").find("Delegate 1") != std::string::npos; }, 20s))
      << "the first speaker never got the floor";
  const std::string line = run_.Sim().SlavePath();
  run_.Sim().Kill();
  ASSERT_TRUE(BoxShown("No contact with the central unit!")) << run_.Error();
  std::string error;
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(run_.Sim().Start({"--units", "1001-1004", "--link", line}, error)) << error;
  const bool answered = run_.WaitFor([&] { return run_.Value("get ConferenceStatusPanel3") == conference; }, 60s);
  const auto took = std::chrono::steady_clock::now() - back;
  ASSERT_TRUE(answered) << "the status still says " << run_.Value("get ConferenceStatusPanel3");
  EXPECT_LT(took, 5s) << std::chrono::duration<double>(took).count() << " s with the box open";
  // The box told what no longer holds: it goes by itself.
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("windows").find("MessageBoxForm") == std::string::npos; }, 10s))
      << "the box stays after the central unit answered: " << run_.Value("windows");
}

// A laptop without printers: the print client is there, its server is not.
// Print on the vote result opens the print dialog with the PDF file chosen
// and named in the result folder; the Print button of the dialog itself,
// pressed from the keyboard, writes the PDF there, and a box says where.
TEST_F(ProgramOnADesktop, WithoutAPrintServerPrintWritesThePdfTheDialogOffers) {
  const std::filesystem::path noServer = run_.Root() / "no-cups.sock";
  std::vector<std::string> environment = desktop_.Environment();
  environment.push_back("CUPS_SERVER=" + noServer.string());
  ASSERT_TRUE(run_.Launch(environment)) << run_.Error();
  ASSERT_TRUE(run_.StartConference()) << run_.Error();
  ASSERT_TRUE(run_.StartVote()) << run_.Error();
  ASSERT_TRUE(run_.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run_.Error();

  // The vote's end has run once its result can be reset.
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("enabled VoteControlResetVoteResultScToolButton") == "1"; }, 60s))
      << "the vote's result is not shown";
  ASSERT_TRUE(run_.Step("boxes shown"));
  ASSERT_TRUE(run_.Step("click ShortVoteResultPopupMenu")) << run_.Error();
  const std::string dialog = desktop_.WaitForWindow("Print — Vandrel Control", 30s);
  if (dialog.empty()) {
    std::string titles;
    for (const std::string& title : desktop_.VisibleWindowTitles()) titles += " [" + title + "]";
    FAIL() << "no print dialog; windows: " << run_.Value("windows") << "; on the desktop:" << titles;
  }
  // What the operator sees, kept with the test's files.
  test::RunCommand("DISPLAY='" + desktop_.Display() + "' import -window " + dialog + " '" +
                   (run_.Root() / "print-dialog.png").string() + "'");
  ASSERT_TRUE(desktop_.Activate(dialog));
  ASSERT_TRUE(desktop_.Keys("Return"));

  ASSERT_TRUE(BoxShown("The print was written to the PDF file")) << run_.Error();
  const std::string box = run_.Value("get MessageLabel");
  std::vector<std::filesystem::path> pdfs;
  for (const auto& entry : std::filesystem::directory_iterator(run_.Results()))
    if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
  ASSERT_EQ(pdfs.size(), 1u) << box;
  EXPECT_NE(box.find(pdfs[0].string()), std::string::npos) << box;
  EXPECT_NE(pdfs[0].filename().string().find("Short"), std::string::npos) << pdfs[0];
  const test::CommandResult text = test::RunCommand("pdftotext '" + pdfs[0].string() + "' - 2>&1");
  EXPECT_EQ(text.exitCode, 0) << text.output;
  for (const char* name : {"Delegate 1", "Delegate 4"})
    EXPECT_NE(text.output.find(name), std::string::npos) << text.output;
  EXPECT_EQ(test::RunCommand("qpdf --check '" + pdfs[0].string() + "' >/dev/null 2>&1").exitCode, 0);
  ASSERT_TRUE(ClickOnBoxButton("Button1")) << run_.Error();
}

// At a vote's end with the units of seats 2, 4 and 7 without contact, by real
// clicks and keys. A click on the next row in the same column takes Action
// off and a right-click on that read row opens no menu; the arrow key back to
// seat 2 gives both back, and the menu opened by the right-click enters seat
// 2's vote by the keyboard. With seat 4 current, a right-click on seat 7 makes
// seat 7 current and its menu enters seat 7's vote, not seat 4's; a
// right-click on read seat 5 with seat 4 current opens no menu and writes
// nothing. The delegates' own readings stay. The conference's stop, its
// boxes answered by clicks, then keeps that result, neither printed nor
// stored, unless the operator lets it be reset.
class ProgramOnADesktopWithEightSeats : public ProgramOnADesktop {
 protected:
  ProgramOnADesktopWithEightSeats() { seats_ = 8; }
};

TEST_F(ProgramOnADesktopWithEightSeats, TheBadReadingMenuFollowsTheRowTheMouseAndTheKeysChoose) {
  {
    SettingsStore store(run_.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("DelegateVoteTime", 3);
  }
  ASSERT_TRUE(Launch()) << run_.Error();
  ASSERT_TRUE(run_.StartConference()) << run_.Error();
  ASSERT_TRUE(run_.Sim().Script({"contact 1002 off", "contact 1004 off", "contact 1007 off"}, 30s));
  ASSERT_TRUE(run_.StartVote()) << run_.Error();
  ASSERT_TRUE(run_.Sim().Script({"vote 1001 3", "vote 1003 3", "vote 1005 1", "vote 1006 2", "vote 1008 1"}, 30s));
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("get VoteControlBadReadingCountScNumericEdit") == "3"; }, 60s) &&
              run_.WaitFor([&] { return run_.Value("get NumberOfFinalVoteReadingsLeftShow") == "3"; }, 60s))
      << run_.Value("get VoteInfoEdit");
  const std::string main = desktop_.WaitForWindow("Vandrel Control", 20s);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(desktop_.Activate(main));
  int x = 0, y = 0, width = 0, height = 0;
  const std::string rect = run_.Value("rect VotingScDBGrid");
  ASSERT_EQ(std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height), 4) << rect;
  // The grid's frame, its title row, then rows of 18 pixels and a line, seat
  // n in row n - 1; the last name's column.
  const auto rowY = [&](int seat) { return y + 2 + 19 + (seat - 1) * 19 + 9; };
  ASSERT_LT(rowY(8), y + height) << "the grid does not show every seat";
  const int column = x + 120;
  const auto current = [&](int seat) {
    return run_.WaitFor([&] { return run_.Value("get VotingScDBGrid text") == "Delegate " + std::to_string(seat); },
                        10s);
  };
  const auto menuShown = [&] { return run_.Value("visible VotingControlHandleBadReadingDropDownMenu") == "1"; };
  const auto rightClick = [&](int seat) {
    return desktop_.XdoTool("mousemove --sync " + std::to_string(column) + " " + std::to_string(rowY(seat)) +
                            " click 3");
  };
  // A seat's row: its vote, read error and hand entry.
  const auto row = [&](int seat) {
    return test::Sqlite(run_.DataRoot() / "SeatInformation.DB",
                        "SELECT ifnull(VoteResult, 0), ifnull(VoteResultReadError, 0), "
                        "ifnull(VoteResultManuallyEntered, 0) FROM SeatInformation WHERE SeatNumber = " +
                            std::to_string(seat));
  };

  ASSERT_TRUE(desktop_.Click(column, rowY(2)));
  ASSERT_TRUE(current(2)) << run_.Value("get VotingScDBGrid text");
  EXPECT_EQ(run_.Value("enabled VoteControlHandleBadReadingScMenuButton"), "1");
  ASSERT_TRUE(desktop_.Click(column, rowY(3)));
  ASSERT_TRUE(current(3));
  EXPECT_EQ(run_.Value("enabled VoteControlHandleBadReadingScMenuButton"), "0") << "seat 3 was read";
  ASSERT_TRUE(rightClick(3));
  EXPECT_FALSE(run_.WaitFor(menuShown, 1s)) << "a menu opened on seat 3";

  ASSERT_TRUE(desktop_.Keys("Up"));
  ASSERT_TRUE(current(2));
  EXPECT_EQ(run_.Value("enabled VoteControlHandleBadReadingScMenuButton"), "1");
  ASSERT_TRUE(rightClick(2));
  ASSERT_TRUE(run_.WaitFor(menuShown, 10s)) << "no menu on seat 2";
  // Vote Yes is the first item, Vote No the second, Vote Abstain the third.
  ASSERT_TRUE(desktop_.Keys("Down Down Return"));
  ASSERT_TRUE(run_.WaitFor([&] { return row(2) == "1|1|1\n"; }, 10s)) << row(2);

  // Seat 4 current, a right-click on seat 7: the menu is seat 7's.
  ASSERT_TRUE(desktop_.Click(column, rowY(4)));
  ASSERT_TRUE(current(4));
  ASSERT_TRUE(rightClick(7));
  ASSERT_TRUE(run_.WaitFor(menuShown, 10s)) << "no menu on seat 7";
  EXPECT_EQ(run_.Value("get VotingScDBGrid text"), "Delegate 7");
  ASSERT_TRUE(desktop_.Keys("Down Down Down Return"));
  EXPECT_TRUE(run_.WaitFor([&] { return row(7) == "2|1|1\n"; }, 10s)) << "seat 7: " << row(7);
  EXPECT_EQ(row(4), "0|1|0\n") << "seat 4 is no longer a bad reading";

  // Seat 4 current, a right-click on read seat 5: no menu, nothing written.
  ASSERT_TRUE(desktop_.Click(column, rowY(4)));
  ASSERT_TRUE(current(4));
  ASSERT_TRUE(rightClick(5));
  const bool opened = run_.WaitFor(menuShown, 1s);
  EXPECT_FALSE(opened) << "a menu opened on seat 5";
  if (opened) {
    ASSERT_TRUE(desktop_.Keys("Escape"));
  }
  EXPECT_TRUE(current(5));
  EXPECT_EQ(run_.Value("enabled VoteControlHandleBadReadingScMenuButton"), "0");
  EXPECT_EQ(row(5), "1|0|0\n");
  EXPECT_EQ(row(4), "0|1|0\n");

  // Seat 4 entered from its own row's menu ends the vote.
  ASSERT_TRUE(rightClick(4));
  ASSERT_TRUE(run_.WaitFor(menuShown, 10s)) << "no menu on seat 4";
  ASSERT_TRUE(desktop_.Keys("Down Return"));
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("get VoteInfoEdit") == "Voting done"; }, 30s))
      << run_.Value("get VoteInfoEdit");
  std::map<std::uint32_t, int> votes;
  ASSERT_TRUE(run_.StoredVotes(votes)) << run_.Error();
  const std::map<std::uint32_t, int> expected = {{1001, 3}, {1002, 1}, {1003, 3}, {1004, 3},
                                                 {1005, 1}, {1006, 2}, {1007, 2}, {1008, 1}};
  EXPECT_EQ(votes, expected) << "seats 2, 4 and 7 entered by hand, the others the delegates' own";

  // The result, neither printed nor stored, is kept by the conference's
  // stop as Reset and Exit keep it: after the stop's question about vote
  // mode comes the reset's, and No there ends the stop with vote mode and
  // the result as they were. Yes to both resets the result before the stop
  // asks for its time.
  const std::vector<std::string> shown = {"get NumberOfVotesMadeShow", "get YesVotesShow", "get NoVotesShow",
                                          "get AbstainVotesShow", "get VoteInfoEdit"};
  const std::vector<std::string> result = run_.Values(shown);
  const auto stopAnsweredYes = [&] {
    return ClickOnMainWindow(main, "StopConferenceButton") && BoxShown("System is in vote mode") &&
           ClickOnBoxButton("Button1");
  };
  ASSERT_TRUE(stopAnsweredYes()) << run_.Error();
  ASSERT_TRUE(BoxShown("Vote result has not been stored, reset anyway?")) << run_.Error();
  ASSERT_TRUE(ClickOnBoxButton("Button2")) << run_.Error();  // No
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("windows").rfind("MainForm", 0) == 0; }, 20s))
      << "after No the windows are " << run_.Value("windows");
  EXPECT_EQ(run_.Values(shown), result) << "the result on show changed";
  EXPECT_EQ(run_.Values({"enabled VoteControlResetVoteResultScToolButton",
                         "enabled VoteControlStopVoteModeScToolButton", "enabled StopConferenceButton"}),
            (std::vector<std::string>{"1", "1", "1"}))
      << "vote mode, its result and the conference go on";
  ASSERT_TRUE(run_.StoredVotes(votes)) << run_.Error();
  EXPECT_EQ(votes, expected) << "the seats' votes were reset";

  ASSERT_TRUE(stopAnsweredYes()) << run_.Error();
  ASSERT_TRUE(BoxShown("Vote result has not been stored, reset anyway?")) << run_.Error();
  ASSERT_TRUE(ClickOnBoxButton("Button1")) << run_.Error();  // Yes
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("visible OKButton") == "1"; }, 20s)) << "no stop time";
  EXPECT_EQ(run_.Values({"enabled VoteControlStopVoteModeScToolButton", "get NumberOfVotesMadeShow"}),
            (std::vector<std::string>{"0", "0"}))
      << "vote mode was not left before the stop's time";
  ASSERT_TRUE(ClickOnBoxButton("CancelButton")) << run_.Error();
  EXPECT_TRUE(run_.WaitFor([&] { return run_.Value("windows").rfind("MainForm", 0) == 0; }, 20s) &&
              run_.Value("enabled StopConferenceButton") == "1")
      << "a stop whose time was cancelled stopped the conference: " << run_.Value("windows");
}

// The vote-mode window refuses the window manager's close (Alt+F4) while the
// transfer's first pass runs (a slow line): it stays, Vote stays off and the
// status line says why; the pass's end closes it and offers Vote.
class ProgramOnADesktopWithASlowLine : public ProgramOnADesktop {
 protected:
  // Ten seats at 400 ms a reply: the transfer's first pass takes seconds.
  ProgramOnADesktopWithASlowLine() {
    seats_ = 10;
    simOptions_ = {"--reply-delay", "400"};
  }
};

TEST_F(ProgramOnADesktopWithASlowLine, TheVoteModeWindowRefusesTheWindowManagersCloseWhileTheFirstPassRuns) {
  ASSERT_TRUE(Launch()) << run_.Error();
  ASSERT_TRUE(run_.StartConference()) << run_.Error();
  ASSERT_TRUE(run_.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run_.Error();
  // A full queue to the units holds the first pass, however slowly the
  // machine runs, until the close has been tried; then the pass goes on.
  ASSERT_TRUE(run_.Sim().Script({"queue 0 64"}));
  ASSERT_TRUE(run_.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run_.Error();
  const std::string window = desktop_.WaitForWindow("Starting vote mode...... — Vandrel Control", 20s);
  ASSERT_FALSE(window.empty()) << run_.Value("windows");
  ASSERT_TRUE(desktop_.Activate(window));
  ASSERT_TRUE(desktop_.Keys("alt+F4"));
  EXPECT_NE(run_.Value("windows").find("ProgressBarForm"), std::string::npos) << "the window stays";
  EXPECT_EQ(run_.Value("enabled VoteControlStartVoteScToolButton"), "0");
  EXPECT_EQ(run_.Value("get VoteInfoEdit"), "Vote waits until vote mode has gone to every unit");
  ASSERT_TRUE(run_.Sim().Script({"queue auto"}));
  EXPECT_TRUE(run_.WaitFor(
      [&] { return run_.NoProgressWindow() && run_.Value("enabled VoteControlStartVoteScToolButton") == "1"; }, 60s))
      << "the first pass's end closes the window and offers Vote: " << run_.Value("windows");
}

}  // namespace
}  // namespace vandrel
