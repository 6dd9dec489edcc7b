// The automation seam run from outside: a script of commands against a small
// window of its own, every reply line checked, and one script against the
// program itself.

#include "platform/forms/AutomationRunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> LinesOf(const fs::path& file) {
  std::vector<std::string> lines;
  if (!fs::exists(file)) return lines;
  std::istringstream in(test::ReadFileText(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class AutomationRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeTempFolder("automation");
    for (const char* folder : {"home", "data", "config", "runtime"}) fs::create_directories(root_ / folder);
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }
  fs::path Commands() const { return root_ / "commands"; }
  fs::path Replies() const { return root_ / "replies"; }
  fs::path DialogLog() const { return root_ / "dialogs.log"; }

  // Runs program with the script given as (command, expected reply) pairs,
  // written to a FIFO one command at a time, and checks every reply line in
  // order. The program must end by itself after the last command.
  std::vector<std::string> Environment() const {
    return {"HOME=" + (root_ / "home").string(),
            "XDG_DATA_HOME=" + (root_ / "data").string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(),
            "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
            "VANDREL_DIALOG_LOG=" + DialogLog().string(),
            "QT_QPA_PLATFORM=offscreen"};
  }
  // The program's silent set-up run, so that the next start goes on to the main window.
  void SetUpProgram() {
    std::string line = "env";
    for (const std::string& e : Environment()) line += " '" + e + "'";
    line += " " + (test::BinDir() / "vandrel-control").string() + " i </dev/null";
    ASSERT_EQ(test::RunCommand(line).exitCode, 0);
  }

  void RunScript(const std::string& program, const std::vector<std::pair<std::string, std::string>>& script,
                 const std::vector<std::string>& extraEnvironment = {}) {
    ASSERT_EQ(::mkfifo(Commands().c_str(), 0600), 0);
    std::vector<std::string> arguments = Environment();
    arguments.insert(arguments.end(), extraEnvironment.begin(), extraEnvironment.end());
    arguments.push_back("VANDREL_AUTOMATION=" + Commands().string());
    arguments.push_back("VANDREL_AUTOMATION_OUT=" + Replies().string());
    arguments.push_back((test::BinDir() / program).string());
    test::ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start("/usr/bin/env", arguments, error)) << error;
    // Opening the FIFO for writing waits for the program to read it.
    std::ofstream commands(Commands());
    ASSERT_TRUE(commands.good());
    for (std::size_t i = 0; i < script.size(); ++i) {
      commands << script[i].first << '\n' << std::flush;
      // Each command is answered before the next one is written: the reply
      // file then grows by exactly one line per command.
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      std::vector<std::string> replies;
      while ((replies = LinesOf(Replies())).size() <= i && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(child.Reap(0ms), -1) << "the program ended at: " << script[i].first;
        std::this_thread::sleep_for(5ms);
      }
      ASSERT_EQ(replies.size(), i + 1) << "no single reply to: " << script[i].first;
      EXPECT_EQ(replies[i], script[i].second) << "reply to: " << script[i].first;
    }
    commands.close();
    EXPECT_EQ(child.Reap(20s), 0);
    EXPECT_EQ(LinesOf(Replies()).size(), script.size());
  }

  fs::path root_;
};

TEST_F(AutomationRunnerTest, AScriptDrivesAWindowItsModalDialogAndItsMessageBoxesWithOneReplyPerCommand) {
  const std::string file = (root_ / "chosen.txt").string();
  const std::string csv = (root_ / "result.csv").string();
  RunScript("automation-probe", {
                                    {"windows", "ok ProbeForm"},
                                    {"get ResultLabel", "ok ready"},
                                    // Errors: an unknown name, a disabled button, a hidden one, a bad command.
                                    {"click NoSuchButton", "error unknown component NoSuchButton"},
                                    {"click DisabledButton", "error disabled"},
                                    {"click HiddenButton", "error not visible"},
                                    {"frobnicate ResultLabel", "error unknown command frobnicate"},
                                    {"select KindCombo x", "error select takes an index"},
                                    // Queries still answer on disabled and hidden components.
                                    {"enabled DisabledButton", "ok 0"},
                                    {"visible HiddenButton", "ok 0"},
                                    {"get DisabledButton", "ok Disabled"},
                                    // A modal dialog: its button's command is answered once the dialog is up,
                                    // the next commands reach the dialog, and its window leads the list.
                                    {"click OpenDialogButton", "ok"},
                                    {"windows", "ok ProbeDialog ProbeForm"},
                                    {"text NameEdit Anna  Maria ", "ok"},
                                    {"get NameEdit", "ok Anna  Maria "},
                                    {"click OKButton", "ok"},
                                    {"windows", "ok ProbeForm"},
                                    {"get ResultLabel", "ok dialog Anna  Maria "},
                                    {"click OpenDialogButton", "ok"},
                                    {"key NameEdit Escape", "ok"},
                                    {"get ResultLabel", "ok dialog cancelled"},
                                    // A message box takes the answer given, once; then its default again.
                                    {"answer No", "ok"},
                                    {"click AskButton", "ok"},
                                    {"get ResultLabel", "ok answer No"},
                                    {"click AskButton", "ok"},
                                    {"get ResultLabel", "ok answer Yes"},
                                    // Lists and the other kinds.
                                    {"select KindCombo 2", "ok"},
                                    {"get KindCombo", "ok 2"},
                                    {"get ResultLabel", "ok kind 2"},
                                    {"select KindCombo 3", "error no such item"},
                                    {"rows NamesList", "ok 3"},
                                    {"cell NamesList 2 0", "ok Cleo"},
                                    {"row NamesList 0", "ok"},
                                    {"row NamesList 2 add", "ok"},
                                    {"get NamesList", "ok 2"},
                                    {"row NamesList 5", "error no such row"},
                                    {"dblclick NamesList 1", "ok"},
                                    {"get ResultLabel", "ok double Bert"},
                                    {"value LoudCheck 1", "ok"},
                                    {"get LoudCheck", "ok 1"},
                                    {"text StyledEdit hello there", "ok"},
                                    {"get StyledEdit", "ok hello there"},
                                    {"text StyledEdit", "ok"},
                                    {"select StyledCombo 2", "ok"},
                                    {"get StyledCombo", "ok 2"},
                                    {"get ResultLabel", "ok view 2"},
                                    {"select StyledCombo 3", "error no such item"},
                                    {"get StyledEdit", "ok"},
                                    // A file dialog is cancelled without a path and returns the one given.
                                    {"click OpenFileButton", "ok"},
                                    {"get ResultLabel", "ok no file"},
                                    {"file " + file, "ok"},
                                    {"click OpenFileButton", "ok"},
                                    {"get ResultLabel", "ok file " + file},
                                    // A print dialog: cancelled, confirmed once by print, or into the file given.
                                    {"click PrintButton", "ok"},
                                    {"get ResultLabel", "ok print cancelled"},
                                    {"print", "ok"},
                                    {"click PrintButton", "ok"},
                                    {"get ResultLabel", "ok print printer"},
                                    {"click PrintButton", "ok"},
                                    {"get ResultLabel", "ok print cancelled"},
                                    {"file " + file, "ok"},
                                    {"click PrintButton", "ok"},
                                    {"get ResultLabel", "ok print " + file},
                                    // A save dialog: the extension of the path picks the file type offered.
                                    {"file " + csv, "ok"},
                                    {"click SaveFileButton", "ok"},
                                    {"get ResultLabel", "ok save " + csv + " type 2"},
                                    {"file " + file, "ok"},
                                    {"click SaveFileButton", "ok"},
                                    {"get ResultLabel", "ok save " + file + " type 1"},
                                    {"click SaveFileButton", "ok"},
                                    {"get ResultLabel", "ok no save"},
                                    {"hold", "error hold needs a point"},
                                    {"wait 30", "ok"},
                                    {"quit", "ok"},
                                });
  // The boxes still wrote the dialog log.
  const std::vector<std::string> log = LinesOf(DialogLog());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Probe\tKeep the changes?\tYes|No|Cancel");
  EXPECT_EQ(log[1], log[0]);
}

TEST_F(AutomationRunnerTest, TheProgramIsDrivenOnceItsMainWindowIsUpAndQuitClosesItAsTheCloseBox) {
  SetUpProgram();
  // No central unit: its port does not exist (the program says so and goes on).
  RunScript("vandrel-control",
            {
                // The splash closes itself a few seconds after the start.
                {"wait 3500", "ok"},
                {"windows", "ok MainForm"},
                {"visible MainForm", "ok 1"},
                {"click NoSuchComponent", "error unknown component NoSuchComponent"},
                // The exit question, should one be asked, is answered Yes.
                {"answer Yes", "ok"},
                {"quit", "ok"},
            },
            {"VANDREL_PORT_COM1=" + (root_ / "no-such-port").string()});
}

}  // namespace
}  // namespace vandrel
