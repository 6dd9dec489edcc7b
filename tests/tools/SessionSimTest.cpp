// The program on an X11 display (Xvfb) in a session of the small session
// manager of tools/: the session's end is refused with its box, or goes on
// and the program ends at the manager's word, as the settings say.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A missing file gives the same empty list as an empty one, so a log that was not yet written, or
// was removed, counts as having no lines.
std::vector<std::string> LinesOf(const fs::path& file) {
  std::vector<std::string> lines;
  if (!fs::exists(file)) return lines;
  std::istringstream in(test::ReadFileText(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const char* const kXvfb = "/usr/bin/Xvfb";

// Gives a test its own folder tree, X server, central unit simulator and session manager.
// StartProgram then puts the program among them. Two channels lead to it from there: NextEvent
// reads what the session manager prints about the session, and Command talks to the program itself
// through files under root_.
class SessionSimTest : public ::testing::Test {
 protected:
  // The order matters: the display number, the simulator's port and the manager's address all go
  // into the environment the program is started with. A skip or a failed assertion here still
  // leads to TearDown, which can therefore meet children that were not started.
  void SetUp() override {
    if (::access(kXvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb (scripts/install-deps installs it)";
    if (!fs::exists(test::BinDir() / "session-sim")) GTEST_SKIP() << "session-sim was not built (no libSM)";
    root_ = test::MakeTempFolder("session");
    for (const char* folder : {"home", "data", "config", "runtime"}) fs::create_directories(root_ / folder);
    // The XDG rules want the runtime folder open to its owner alone, whatever the umask gave it.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::string error;
    // The display's number, chosen by the server, on its first line.
    ASSERT_TRUE(display_.Start(kXvfb, {"-displayfd", "1", "-nolisten", "tcp", "-nolisten", "unix"}, error)) << error;
    // The server writes the number once it is ready for clients, so this read is also the wait for
    // its start. The number comes without a colon: "99" becomes DISPLAY=:99.
    ASSERT_TRUE(display_.ReadLine(displayNumber_, 20s)) << "Xvfb named no display";
    ASSERT_TRUE(sim_.Start({}, error)) << error;
    ASSERT_TRUE(manager_.Start((test::BinDir() / "session-sim").string(), {}, error)) << error;
    std::string first;
    ASSERT_TRUE(manager_.ReadLine(first, 10s));
    ASSERT_EQ(first.rfind("session-manager ", 0), 0u) << first;
    // "session-manager " is 16 characters long; the rest of the line is the address, passed on
    // unchanged as SESSION_MANAGER, where libSM looks for it.
    address_ = first.substr(16);
    // This run uses the same home, data and config folders as the later start, so what it leaves
    // there is in place for the program under test.
    ASSERT_EQ(Run({"i"}), 0);
  }
  // The program goes first, while its port, session and display still exist; the display it draws
  // on goes last. Xvfb takes no commands on its input, so a signal asks it to end.
  void TearDown() override {
    program_.Stop(5s);
    sim_.Stop();
    manager_.Stop(5s);
    display_.Signal(SIGTERM);
    display_.Stop(5s);
  }

  // The program's environment; the set-up run stays out of the session.
  std::vector<std::string> Environment(bool inSession = true) const {
    if (!inSession)
      return {"HOME=" + (root_ / "home").string(), "XDG_DATA_HOME=" + (root_ / "data").string(),
              "XDG_CONFIG_HOME=" + (root_ / "config").string(), "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
              "QT_QPA_PLATFORM=offscreen"};
    // These are NAME=value arguments for /usr/bin/env, which takes the first argument of another
    // form as the program to run; callers append the program's path after them.
    std::vector<std::string> environment{"HOME=" + (root_ / "home").string(),
                                         "XDG_DATA_HOME=" + (root_ / "data").string(),
                                         "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                         "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
                                         "VANDREL_DIALOG_LOG=" + (root_ / "dialogs.log").string(),
                                         "VANDREL_AUTOMATION=" + Commands().string(),
                                         "VANDREL_AUTOMATION_OUT=" + (root_ / "replies").string(),
                                         "VANDREL_PORT_COM1=" + sim_.SlavePath(),
                                         "QT_QPA_PLATFORM=xcb",
                                         "DISPLAY=:" + displayNumber_,
                                         "SESSION_MANAGER=" + address_};
    // The X11 platform's keymap library copies names with strndup from
    // buffers that end without a terminator; strndup reads no further than
    // its bound, but the sanitizer's strict string check reports it.
    if (const char* options = std::getenv("ASAN_OPTIONS"); options && *options)
      environment.push_back(std::string("ASAN_OPTIONS=") + options + ":strict_string_checks=0");
    return environment;
  }
  fs::path Commands() const { return root_ / "commands"; }
  // Runs the program's set-up run to its end; its exit status.
  int Run(const std::vector<std::string>& arguments) {
    test::ChildProcess child;
    std::vector<std::string> line = Environment(false);
    line.push_back((test::BinDir() / "vandrel-control").string());
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::string error;
    if (!child.Start("/usr/bin/env", line, error)) return -1;
    // A run that outlasts the bound gives -1, the same as one that could not start, so a caller
    // comparing with 0 catches both.
    return child.Reap(30s);
  }
  // A failed ASSERT leaves only this function, so tests call it within ASSERT_NO_FATAL_FAILURE to
  // stop there too.
  void StartProgram(bool endAllowed) {
    {
      // The inner scope ends the store's life before the program is started on the same
      // configuration folder.
      SettingsStore store(root_ / "config" / "Vandrel" / "QVControl.reg");
      ASSERT_TRUE(store.OpenKey(kSettingsKey, true));
      store.WriteInteger("AllowWindowsToShutdownApplication", endAllowed ? 1 : 0);
    }
    test::WriteFileText(Commands(), "");
    std::vector<std::string> line = Environment();
    line.push_back((test::BinDir() / "vandrel-control").string());
    std::string error;
    ASSERT_TRUE(program_.Start("/usr/bin/env", line, error)) << error;
    // The program joins the session as its application object is made ...
    ASSERT_EQ(NextEvent(), "register");
    // ... and its main window comes up.
    ASSERT_EQ(Command("windows").rfind("ok ", 0), 0u);
    // Boxes logged during the start are dropped, because the tests compare the whole log with what
    // the session's end alone should add.
    fs::remove(root_ / "dialogs.log");
  }
  // Appends one command and polls for its reply by position: with two replies already there,
  // before is 2 and replies[2], the third line, is the answer. This holds while one command at a
  // time is outstanding.
  std::string Command(const std::string& line) {
    // Counted before the command is written; a quick reply would otherwise be taken for an old one
    // and the wait would run out.
    const std::size_t before = LinesOf(root_ / "replies").size();
    // The temporary stream closes at the end of this statement, so the whole line is in the file
    // before polling begins.
    std::ofstream(Commands(), std::ios::app) << line << '\n';
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::string> replies = LinesOf(root_ / "replies");
      if (replies.size() > before) return replies[before];
      std::this_thread::sleep_for(10ms);
    }
    return "no reply";
  }
  // Takes the next line the manager printed, so tests must ask for events in the order they
  // happen. A timeout returns text that matches no expected event and shows up in the failed
  // comparison.
  std::string NextEvent() {
    std::string line;
    return manager_.ReadLine(line, 20s) ? line : "no event";
  }

  fs::path root_;
  test::ChildProcess display_, manager_, program_;
  test::CuSimProcess sim_;
  std::string displayNumber_, address_;
};

TEST_F(SessionSimTest, WithoutLeaveTheEndIsRefusedWithItsBoxAndTheProgramStays) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(false));
  ASSERT_TRUE(manager_.Send("end"));
  EXPECT_EQ(NextEvent(), "interact-request");
  EXPECT_EQ(NextEvent(), "interact-done cancel");
  EXPECT_EQ(NextEvent(), "shutdown-cancelled");
  EXPECT_EQ(NextEvent(), "saved 0");
  // Comparing the whole list also proves that one box appeared and no second one. Its fields are
  // separated by tabs.
  EXPECT_EQ(LinesOf(root_ / "dialogs.log"), std::vector<std::string>{"Vira\tNot allowed to let system shut down!\tOK"});
  // Here -1 is the wanted result: the program is still running after half a second.
  EXPECT_EQ(program_.Reap(500ms), -1);
  // The operator's close still works.
  ASSERT_EQ(Command("answer Yes"), "ok");
  // The signal follows the "ok", so the program has already taken the answer when it is told to
  // close.
  program_.Signal(SIGINT);
  EXPECT_EQ(program_.Reap(20s), 0);
}

// With leave given, "saved 1" must be the very next event: an interact-request before it would
// fail the comparison.
TEST_F(SessionSimTest, WithLeaveTheEndGoesOnAndTheProgramClosesSilentlyAtTheManagersWord) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(true));
  ASSERT_TRUE(manager_.Send("end"));
  EXPECT_EQ(NextEvent(), "saved 1");
  EXPECT_EQ(program_.Reap(500ms), -1) << "the program ends only when the session does";
  ASSERT_TRUE(manager_.Send("die"));
  EXPECT_EQ(program_.Reap(20s), 0);
  EXPECT_EQ(NextEvent(), "closed");
  EXPECT_EQ(LinesOf(root_ / "dialogs.log"), std::vector<std::string>{});
}

// The setting allows the end here, so the program's staying cannot be put down to a refusal: a
// checkpoint saves, and no "die" follows it.
TEST_F(SessionSimTest, ACheckpointLeavesTheProgramRunning) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(true));
  ASSERT_TRUE(manager_.Send("checkpoint"));
  EXPECT_EQ(NextEvent(), "saved 1");
  EXPECT_EQ(program_.Reap(500ms), -1);
  EXPECT_EQ(LinesOf(root_ / "dialogs.log"), std::vector<std::string>{});
  ASSERT_EQ(Command("answer Yes"), "ok");
  program_.Signal(SIGINT);
  EXPECT_EQ(program_.Reap(20s), 0);
}

}  // namespace
}  // namespace vandrel
