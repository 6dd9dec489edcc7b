// The program's entry: the command line, the table engine's shared folder,
// and the program itself run as a child on a private home.

#include "console/ProgramEntry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Regstri.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/TableEngineConfig.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Three fixtures test start-up from nearer to farther. NetDirTest calls SetUpnativeNetDir in this
// process and answers its boxes through a callback. ProgramRunTest starts the built program with
// its folders below a temporary one, sends it lines through a command file, and reads back a reply
// file, a dialog log and the simulator's log. NoHomeTest runs it with a bare environment in a
// private mount namespace. A run with "i" precedes the first long-running start of a test, because
// an ordinary start on an empty home sets up the table engine and ends. The dialog log grows
// across runs until it is removed.
constexpr const char kNode[] = "\\DRIVERS\\NATIVE\\INIT";

TEST(ProgramEntry, OnlyTheFirstCharacterOfEachWordAsksForASetupRun) {
  // The rows fix three rules: words are split at blanks even inside one argument, the match is
  // case-sensitive, and later letters do not count. So the single argument "install update" gives
  // the words i... and u... and sets both flags, while "-i" begins with a dash and "Install" with
  // a capital, and neither sets one.
  struct Case {
    std::vector<std::string> arguments;
    bool silent, notice;
  } cases[] = {
      {{}, false, false},
      {{"i"}, true, false},
      {{"install"}, true, false},
      {{"u"}, false, true},
      {{"-i"}, false, false},
      {{"Install"}, false, false},
      {{"Update", "x"}, false, false},
      {{"install update"}, true, true},
      {{"  x   update  "}, false, true},
      {{"x", "i"}, true, false},
      {{""}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const CommandLineRequest request = ParseCommandLine(c.arguments);
    EXPECT_EQ(request.SilentSetupRun, c.silent);
    EXPECT_EQ(request.SetupRunWithNotice, c.notice);
  }
}

// Each test arranges a stored entry and a folder on disk, then calls Run as one program start. A
// second Run in the same test stands for the next start, since the configuration file and the
// folders stay as the first left them.
class NetDirTest : public ::testing::Test {
 protected:
  // Makes the data root but neither the TableEngine folder nor a configuration file, so a test
  // that writes nothing beforehand sees a first start.
  void SetUp() override {
    root_ = test::MakeTempFolder("netdir");
    common_ = root_ / "data";
    fs::create_directories(common_);
    config_ = std::make_unique<TableEngineConfig>(root_ / "config" / "tableengine.conf");
  }
  // One start: true means the program may go on, false that it must end. boxes_ is emptied first,
  // so afterwards it holds the texts of this call alone, and a box is answered with its default.
  bool Run(bool administrator, bool silent) {
    boxes_.clear();
    // The answerer captures this and lives as long as the call, so boxes raised outside Run are
    // not recorded here.
    dialogseam::ScopedAnswerer answerer([this](const dialogseam::BoxQuestion& q) {
      boxes_.push_back(q.text.toStdString());
      return q.DefaultResult();
    });
    return SetUpnativeNetDir(common_, administrator, silent, *config_);
  }
  // A failed read marks the test as failed but still returns the text, because gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  std::string Stored() {
    std::string value;
    EXPECT_EQ(config_->Read(kNode, "NET DIR", value), TableEngineConfig::Status::Ok);
    return value;
  }
  // The folder the entry must name, spelled exactly. The fixture never makes it, so finding it
  // after Run shows that the start did, unless the test made it itself.
  fs::path Wanted() const { return common_ / "TableEngine" / "TE_NETDIR"; }

  fs::path root_, common_;
  std::unique_ptr<TableEngineConfig> config_;
  std::vector<std::string> boxes_;
};

// Box texts are compared whole, line ends included, so a changed word or a lone \n in the
// program's text fails these tests.
const std::string kString80 = "Vandrel Control appears to be incorrectly installed\r\nplease re-install and try again!";
const std::string kString81 =
    "A small update that requires Administrator rights needs to be made.\r\nClick OK to exit and restart Vandrel "
    "Control as Administrator.\r\nThe update will only be needed this one time!";
const std::string kString82 = "Update done successfully, click OK to exit.\r\nRestart Vandrel Control to run normally.";

TEST_F(NetDirTest, FirstStartRecordsAndMakesTheFolderThenEndsAndTheNextStartGoesOn) {
  // The start that writes the entry ends even when all went well; the message tells the operator
  // to start again.
  EXPECT_FALSE(Run(true, false));
  EXPECT_EQ(boxes_, std::vector<std::string>{kString82});
  EXPECT_EQ(Stored(), Wanted().string());
  ASSERT_TRUE(fs::is_directory(Wanted()));
  struct stat info {};
  ASSERT_EQ(::stat(Wanted().c_str(), &info), 0);
  // The mask 07 keeps the last octal digit, the rights of others: 0770 leaves 0 and passes, 0755
  // leaves 5 and fails.
  EXPECT_EQ(info.st_mode & 07, 0u) << "others must have no access";

  // Run without administrator rights on purpose: once entry and folder are right, nothing is left
  // that needs them.
  EXPECT_TRUE(Run(false, false));
  EXPECT_TRUE(boxes_.empty());
}

// Silence changes the message alone: the first run still returns false after its write, and the
// second goes on.
TEST_F(NetDirTest, SilentSetupRunEndsWithoutAMessage) {
  EXPECT_FALSE(Run(true, true));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(fs::is_directory(Wanted()));
  EXPECT_TRUE(Run(true, true));
}

// The comparison of the stored path is case-sensitive, so an upper-case copy counts as a wrong
// value and not as a match.
TEST_F(NetDirTest, AValueDifferingOnlyInCaseIsRewrittenForAnAdministratorAndRefusedToOthers) {
  std::string upper = Wanted().string();
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Write's result is false on success, hence ASSERT_FALSE here and in the tests below.
  ASSERT_FALSE(config_->Write(kNode, "NET DIR", upper));
  // The whole file text is kept, so the refusal is shown to leave every byte alone and not just
  // this entry.
  const std::string before = test::ReadFileText(config_->File());

  EXPECT_FALSE(Run(false, false));
  EXPECT_EQ(boxes_, std::vector<std::string>{kString81});
  EXPECT_EQ(test::ReadFileText(config_->File()), before);
  // The refusal comes before any folder is made, so a start without the rights leaves nothing half
  // done.
  EXPECT_FALSE(fs::exists(Wanted()));

  EXPECT_FALSE(Run(true, false));
  EXPECT_EQ(Stored(), Wanted().string());
}

// The closing message goes with making the folder, not with rewriting the entry. Here the folder
// is there already, so "/elsewhere" is replaced and the start ends without a box; the next start
// finds the right value and returns true.
TEST_F(NetDirTest, RewrittenWhileTheFolderExistsEndsSilentlyOnceThenGoesOn) {
  ASSERT_FALSE(config_->Write(kNode, "NET DIR", "/elsewhere"));
  fs::create_directories(Wanted());
  EXPECT_FALSE(Run(true, false));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Stored(), Wanted().string());
  EXPECT_TRUE(Run(true, false));
}

// A missing folder alone is no reason to end or to ask for rights: with the entry right, even a
// start without administrator rights makes it and continues.
TEST_F(NetDirTest, RightValueWithoutTheFolderMakesItAndGoesOn) {
  ASSERT_FALSE(config_->Write(kNode, "NET DIR", Wanted().string()));
  EXPECT_TRUE(Run(false, false));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(fs::is_directory(Wanted()));
}

// A configuration file that exists but has no usable entry is an error, unlike a first start with
// nothing written. It is run as administrator, so the refusal for missing rights cannot be what
// stops it.
TEST_F(NetDirTest, ABrokenConfigurationIsReportedAndLeftAlone) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"no entry", "[\\DRIVERS\\NATIVE\\INIT]\nLOCAL SHARE=FALSE\n"},
      {"entry under another node", "[\\DRIVERS\\OTHER]\nNET DIR=/x\n"},
      {"entry name in another case", "[\\DRIVERS\\NATIVE\\INIT]\nNet Dir=/x\n"},
      {"damaged", "[\\DRIVERS\\NATIVE\\INIT\ngarbage\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row replaces the file completely, so a row does not depend on what the one before it
    // left.
    test::WriteFileText(config_->File(), c.content);
    EXPECT_FALSE(Run(true, false));
    EXPECT_EQ(boxes_, std::vector<std::string>{kString80});
    // The start must not repair the file: adding the entry to the first row, for instance, would
    // change the text and fail here.
    EXPECT_EQ(test::ReadFileText(config_->File()), c.content);
  }
}

TEST_F(NetDirTest, AFolderThatCannotBeMadeIsReported) {
  ASSERT_FALSE(config_->Write(kNode, "NET DIR", Wanted().string()));
  // A plain file named TableEngine blocks TE_NETDIR below it. The entry is already right, so the
  // failure can come from the folder step alone.
  test::WriteFileText(common_ / "TableEngine", "a file where the folder belongs");
  EXPECT_FALSE(Run(true, false));
  EXPECT_EQ(boxes_, std::vector<std::string>{kString80});
}

// ---- the program as a child process on a private home ----

class ProgramRunTest : public ::testing::Test {
 protected:
  // Makes the folders that the environment names, but no settings file or table engine
  // configuration; those are for the program to write.
  void SetUp() override {
    root_ = test::MakeTempFolder("prog");
    for (const char* folder : {"home", "data", "config", "runtime"}) fs::create_directories(root_ / folder);
    // The XDG rules want the runtime folder open to its owner alone, so the mode is set outright
    // and does not depend on the umask.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }
  // One log serves all runs of a test, so a check on its lines covers everything since the last
  // ClearLog.
  fs::path Log() const { return root_ / "dialogs.log"; }
  fs::path SettingsFile() const { return root_ / "config" / "Vandrel" / "QVControl.reg"; }
  // Each running start reads commands of its own.
  fs::path Commands() const { return root_ / ("commands" + std::to_string(run_)); }
  fs::path Replies() const { return root_ / ("replies" + std::to_string(run_)); }
  // Built afresh at each call from run_, runtime_ and the simulator's state. Changes to these must
  // come before a start; a program already running keeps what it was given.
  std::vector<std::string> Environment() const {
    std::vector<std::string> environment = {"HOME=" + (root_ / "home").string(),
                                            "XDG_DATA_HOME=" + (root_ / "data").string(),
                                            "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                            "XDG_RUNTIME_DIR=" + (root_ / runtime_).string(),
                                            "VANDREL_DIALOG_LOG=" + Log().string(),
                                            "VANDREL_AUTOMATION=" + Commands().string(),
                                            "VANDREL_AUTOMATION_OUT=" + Replies().string(),
                                            "QT_QPA_PLATFORM=offscreen"};
    // The port is named only while the simulator runs, so StartSimulator has to come before the
    // start that is to find the central unit.
    if (sim_.Running()) environment.push_back("VANDREL_PORT_COM1=" + sim_.SlavePath());
    return environment;
  }
  // The simulated central unit on the program's port.
  void StartSimulator() {
    std::string error;
    // The log asked for here is what FramesIn reads later.
    ASSERT_TRUE(sim_.Start({"--log", (root_ / "sim.log").string()}, error)) << error;
  }
  // One command to the running program, and its reply.
  std::string Command(const std::string& line) {
    // The reply is found by position: with two replies in the file beforehand, the answer is
    // replies[2]. This needs one reply line per command and one command at a time.
    const std::size_t before = LinesOf(Replies()).size();
    {
      // The inner scope closes the stream, which flushes the line, before the wait begins;
      // otherwise it could sit in the buffer until the deadline.
      std::ofstream commands(Commands(), std::ios::app);
      commands << line << '\n';
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::string> replies = LinesOf(Replies());
      if (replies.size() > before) return replies[before];
      std::this_thread::sleep_for(10ms);
    }
    // A timeout comes back as text, so the caller's comparison fails and shows it instead of the
    // test hanging.
    return "no reply";
  }
  static std::vector<std::string> LinesOf(const fs::path& file) {
    std::vector<std::string> lines;
    // A missing file counts as no lines, which Command relies on before the first reply is
    // written.
    if (!fs::exists(file)) return lines;
    std::istringstream in(test::ReadFileText(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Runs the program to its end; its exit status.
  int RunToEnd(const std::string& arguments) {
    // The line goes through a shell: variables are single-quoted, so their values must hold no
    // single quote, while arguments stay unquoted so that "" adds no argument. Input comes from
    // /dev/null, so the program cannot wait on the terminal.
    std::string line = "env";
    for (const std::string& e : Environment()) line += " '" + e + "'";
    line += " " + (test::BinDir() / "vandrel-control").string() + " " + arguments + " </dev/null";
    const test::CommandResult result = test::RunCommand(line);
    // Kept for the failure messages of the tests, and checked itself where a run must print
    // nothing.
    output_ = result.output;
    return result.exitCode;
  }
  // Whether some process holds the single-instance lock, as the kernel's
  // lock table says (taking the lock to find out would race the program).
  bool InstanceLockHeld() const {
    struct stat info {};
    // No lock file means no holder. The path names "runtime" and not runtime_, so a copy started
    // in another session's folder is not seen here.
    if (::stat((root_ / "runtime" / "vandrel-control.lock").c_str(), &info) != 0) return false;
    std::istringstream locks(test::ReadFileText("/proc/locks"));
    // The kernel writes a lock's file as major:minor:inode followed by a blank. The colon and
    // blank around the number keep inode 123 from matching 1234.
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    for (std::string line; std::getline(locks, line);)
      if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
  }
  // Starts the program and returns once it holds the single-instance lock:
  // from then on its signal handlers are in place.
  void StartRunning(test::ChildProcess& child) {
    // Raised first, so the command and reply files carry a new number and Command() speaks to the
    // newest copy. The replies of an earlier run cannot be taken for this one's.
    ++run_;
    test::WriteFileText(Commands(), "");
    // env takes the NAME=value entries first and then the program to run, so the path must be
    // added last.
    std::vector<std::string> arguments = Environment();
    arguments.push_back((test::BinDir() / "vandrel-control").string());
    std::string error;
    ASSERT_TRUE(child.Start("/usr/bin/env", arguments, error)) << error;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      // The check asks whether anyone holds the lock, not whether this child does. With an earlier
      // copy still running it would return at once, so a second copy must not be started through
      // here.
      if (InstanceLockHeld()) return;
      // Reap gives -1 while the child still runs; any other value is an exit status, and waiting
      // out the 30 seconds would be pointless.
      ASSERT_EQ(child.Reap(0ms), -1) << "the program ended during start-up";
      std::this_thread::sleep_for(20ms);
    }
    FAIL() << "the main window was not reached";
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    if (!fs::exists(Log())) return lines;
    std::istringstream in(test::ReadFileText(Log()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Removing a log that does not exist is no error, so this may be called after a run without
  // boxes.
  void ClearLog() { fs::remove(Log()); }
  // The frames the simulated central unit received, in hex, in order.
  std::vector<std::string> FramesIn() const {
    std::vector<std::string> frames;
    for (const std::string& line : LinesOf(root_ / "sim.log")) {
      const std::size_t at = line.find(" in  ");
      if (at == std::string::npos) continue;
      // The marker " in  " is five characters long, hence at + 5. A line ending in " in  01 07 00
      // 00 00 09 EE ; note" gives the frame "01 07 00 00 00 09 EE", once the note is cut off
      // below.
      std::string frame = line.substr(at + 5);
      if (const std::size_t note = frame.find(" ;"); note != std::string::npos) frame.resize(note);
      frames.push_back(frame);
    }
    return frames;
  }
  // Whether the program's last frames were its shut-down, in their order:
  // the delegate units off (when asked for), every microphone off, every
  // request cleared, vote mode ended, ..., and last the closing options frame.
  void ExpectShutDownFrames(bool unitsOff) const {
    const std::vector<std::string> frames = FramesIn();
    // The last run's: the simulator's log holds every run of the test.
    const auto last = std::find(frames.rbegin(), frames.rend(), "01 09 00 00 00 01 00 01 F3");
    // This must stand before the step below: with no match, last.base() is frames.begin(), and
    // stepping back from it is undefined.
    ASSERT_NE(last, frames.rend()) << "no microphones-off frame";
    // base() of a reverse iterator points one past the element found, so one step back gives the
    // forward iterator to it. In [A, M, B] with M found, base() is B and prev gives M.
    const auto first = std::prev(last.base());
    // The begin() test guards the read of the frame before. Comparing with unitsOff checks both
    // ways: the frame must be there when true and absent when false.
    EXPECT_EQ(first != frames.begin() && *(first - 1) == "01 07 00 00 00 26 D1", unitsOff) << "units off";
    // Four frames are the least: microphones off, the two checked next, and the closing options.
    // It also keeps first + 1 and first + 2 inside the vector.
    ASSERT_GE(frames.end() - first, 4);
    EXPECT_EQ(*(first + 1), "01 07 00 00 00 09 EE") << "requests cleared";
    EXPECT_EQ(*(first + 2), "01 08 00 00 00 10 00 E6") << "vote mode ended";
    // Only the start of the frame is compared; the bytes after it may differ.
    EXPECT_EQ(frames.back().rfind("01 0C 00 00 00 28 00 00 00 14 00", 0), 0u) << "closing options: " << frames.back();
  }
  // Shows the audience display as the View menu does (a run before may have
  // left it shown).
  void ShowTheAudienceDisplay() {
    // Asks before clicking, so a display that is already shown is not clicked again; the query at
    // the end confirms the state either way.
    if (Command("visible DisplayForm") != "ok 1") {
      ASSERT_EQ(Command("click UserInformationMenu"), "ok");
    }
    ASSERT_EQ(Command("visible DisplayForm"), "ok 1");
  }

  // The close box asks "Exit Vandrel Control?", No its default: the operator's Yes comes from a command.
  void CloseAsTheOperator(test::ChildProcess& child) {
    // The Yes must be in place before the signal raises the question, or the default, No, would
    // keep the program open. It serves the exit question alone: the question about the units,
    // which follows, takes its own default.
    ASSERT_EQ(Command("answer Yes"), "ok");
    child.Signal(SIGINT);
  }

  fs::path root_;
  std::string output_;
  test::CuSimProcess sim_;
  // Numbers the command and reply files; 0 stands for the runs to the end made before any
  // StartRunning.
  int run_ = 0;
  std::string runtime_ = "runtime";  // the session's runtime folder, in root_
};

// A log line holds title, text and buttons, parted by tabs, with the buttons parted by a bar.
const std::string kExitQuestion = "Vandrel Control\tExit Vandrel Control?\tYes|No";
const std::string kTurnOffQuestion = "Vandrel Control\tTurn off delegate units?\tYes|No";

TEST_F(ProgramRunTest, SilentSetupRunPreparesTheHomeWithoutADialogAndANoticeRunSaysSo) {
  EXPECT_EQ(RunToEnd("i"), 0) << output_;
  // No line in the log means no box was shown, so the single line expected after the "u" run below
  // is that run's own.
  EXPECT_TRUE(LogLines().empty()) << output_;
  const fs::path netDir = root_ / "data" / "TableEngine" / "TE_NETDIR";
  EXPECT_TRUE(fs::is_directory(netDir));
  EXPECT_NE(test::ReadFileText(root_ / "config" / "Vandrel" / "tableengine.conf").find("NET DIR=" + netDir.string()),
            std::string::npos);
  EXPECT_TRUE(fs::exists(SettingsFile()));

  EXPECT_EQ(RunToEnd("u"), 0) << output_;
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u) << output_;
  EXPECT_EQ(lines[0].rfind("Vandrel Control\tVandrel Control is now installed and ready for use. Use", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("the Dekstop or Start menu shortcuts to start the program.\tOK"), std::string::npos);
}

TEST_F(ProgramRunTest, AFirstNormalStartOnAnEmptyHomeSetsUpTheTableEngineAndEnds) {
  // The status is 0 although the main window is never reached, so the log line is what tells this
  // end from an ordinary one.
  EXPECT_EQ(RunToEnd(""), 0) << output_;
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u) << output_;
  EXPECT_NE(lines[0].find("Update done successfully, click OK to exit."), std::string::npos) << lines[0];
}

TEST_F(ProgramRunTest, ADamagedSettingsFileEndsTheProgramAndIsKept) {
  const std::string damaged = "this is no settings file\n\x01\x02";
  test::WriteFileText(SettingsFile(), damaged);
  EXPECT_EQ(RunToEnd("i"), 0) << output_;
  // The fixed first line, then the file and what is wrong in it.
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u) << output_;
  // The log writes a line end inside a box as a backslash and an n, hence the doubled backslash.
  // That keeps a box to one line, so counting lines counts boxes.
  EXPECT_EQ(lines[0].rfind("Vandrel Control\tRegistry error, terminating!\\n", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(SettingsFile().string()), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("damaged at line 1"), std::string::npos) << lines[0];
  // The set-up run must not replace a file it cannot read; the operator's settings stay as they
  // were.
  EXPECT_EQ(test::ReadFileText(SettingsFile()), damaged);
}

TEST_F(ProgramRunTest, AConfigOrDataFolderThatCannotBeMadeEndsTheProgramWithItsMessage) {
  struct Case {
    const char* folder;
    const char* line;
  } cases[] = {
      {"config", "Vandrel Control\tRegistry error, terminating!\\n"},
      {"data", "Vandrel Control\tOS error, terminating!\tOK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Prepares all folders again, because the case before left a plain file where one of them
    // belongs.
    SetUp();
    // A file where the folder belongs.
    fs::remove_all(root_ / c.folder);
    test::WriteFileText(root_ / c.folder, "in the way");
    // These fatal ends return 0 as well, so the box text is the sign that tells the cases apart.
    EXPECT_EQ(RunToEnd("i"), 0) << output_;
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u) << output_;
    // The settings error goes on with what is wrong on a second line.
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
    EXPECT_EQ(test::ReadFileText(root_ / c.folder), "in the way");
  }
}

// The same user in another session (a runtime folder of its own) on the
// same data root: the second copy says so once and ends, as one in the same
// session does, and leaves the first copy's tables alone.
TEST_F(ProgramRunTest, OneCopyPerDataRootWhateverTheSession) {
  ASSERT_EQ(RunToEnd("i"), 0) << output_;
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  test::ChildProcess first;
  ASSERT_NO_FATAL_FAILURE(StartRunning(first));
  ASSERT_EQ(Command("windows").rfind("ok MainForm", 0), 0u);

  // Changed before Environment() is called below, so the second copy gets another runtime folder
  // while config and data stay shared.
  runtime_ = "runtime2";
  fs::create_directories(root_ / runtime_);
  fs::permissions(root_ / runtime_, fs::perms::owner_all, fs::perm_options::replace);
  // Done by hand and not with StartRunning, which would see the first copy's lock and return
  // before the second had ended.
  ++run_;
  test::WriteFileText(Commands(), "");
  test::ChildProcess second;
  std::vector<std::string> arguments = Environment();
  arguments.push_back((test::BinDir() / "vandrel-control").string());
  std::string error;
  ASSERT_TRUE(second.Start("/usr/bin/env", arguments, error)) << error;
  const int status = second.Reap(30s);
  // A copy that did not end in time is killed here, so it cannot disturb the checks on the first;
  // the status of -1 then fails the test.
  if (status == -1) second.Kill();
  EXPECT_EQ(status, 0) << "the second copy did not end";
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Vandrel Control\tVandrel Control is already started!\tOK"});
  ClearLog();

  runtime_ = "runtime";
  // Together with runtime_ above, this makes Commands() and Replies() name the first copy's files
  // again, so the next command reaches it.
  --run_;
  ASSERT_EQ(Command("windows").rfind("ok MainForm", 0), 0u) << "the first copy still serves";
  CloseAsTheOperator(first);
  EXPECT_EQ(first.Reap(20s), 0);
}

TEST_F(ProgramRunTest, OneCopyPerSessionAndTheSignalsCloseItWithStatusZero) {
  ASSERT_EQ(RunToEnd("i"), 0) << output_;
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  {
    test::ChildProcess first;
    ASSERT_NO_FATAL_FAILURE(StartRunning(first));
    // Another copy says so once and ends quietly.
    EXPECT_EQ(RunToEnd(""), 0) << output_;
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Vandrel Control\tVandrel Control is already started!\tOK"});
    ClearLog();
    // A set-up run meets the running copy too.
    EXPECT_EQ(RunToEnd("u"), 0) << output_;
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Vandrel Control\tVandrel Control is already started!\tOK"});
    ClearLog();

    // The session's end request is refused while the settings do not allow it ...
    ASSERT_EQ(Command("windows").rfind("ok MainForm", 0), 0u);
    first.Signal(SIGTERM);
    // Here -1 is the wanted result: half a second after the signal the program is still running.
    EXPECT_EQ(first.Reap(500ms), -1);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Vira\tNot allowed to let system shut down!\tOK"});
    ClearLog();
    // ... and Ctrl+C closes as the close box does: the operator is asked,
    // and about the delegate units too.
    CloseAsTheOperator(first);
    EXPECT_EQ(first.Reap(20s), 0);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // divider between macro arguments.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{kExitQuestion, kTurnOffQuestion}));
    ClearLog();
  }
  {
    SettingsStore store(SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    // Written before the start, so the copy runs with the session's end allowed from the
    // beginning.
    store.WriteInteger("AllowWindowsToShutdownApplication", 1);
    test::ChildProcess second;
    ASSERT_NO_FATAL_FAILURE(StartRunning(second));
    ASSERT_EQ(Command("windows").rfind("ok MainForm", 0), 0u);
    second.Signal(SIGTERM);
    EXPECT_EQ(second.Reap(20s), 0);
    // A silent close shows no box, and the units question takes its
    // default, No.
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
    ExpectShutDownFrames(false);
    ClearLog();
  }
  {
    // A killed copy leaves nothing that blocks the next.
    test::ChildProcess third;
    ASSERT_NO_FATAL_FAILURE(StartRunning(third));
    // Killed outright, the program cannot tidy up. The kernel drops a flock when its holder dies,
    // so a lock file left on disk does not count as held.
    third.Kill();
    EXPECT_EQ(RunToEnd("u"), 0) << output_;
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("is now installed and ready for use"), std::string::npos) << lines[0];
  }
  EXPECT_TRUE(LogLines().size() == 1u);
}

TEST_F(ProgramRunTest, TheFirstRunningStartWritesTheWindowSettingsAndTheNextChangesNone) {
  ASSERT_EQ(RunToEnd("i"), 0) << output_;
  // Taken before any running start, to show that the window settings come from that start and not
  // from the set-up.
  const std::string afterSetup = test::ReadFileText(SettingsFile());
  EXPECT_EQ(afterSetup.find("\"ShutDownMode\""), std::string::npos) << "a set-up run reads no window settings";
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  {
    test::ChildProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRunning(run));
    ASSERT_NO_FATAL_FAILURE(CloseAsTheOperator(run));
    ASSERT_EQ(run.Reap(20s), 0);
  }
  // Read after the program has ended, so it includes what the close writes.
  const std::string first = test::ReadFileText(SettingsFile());
  for (const char* value : {"\"ShutDownMode\"=dword:00000002", "\"ComPort\"=\"COM1\"", "\"ComPortNum\"=dword:00000001",
                            "\"MainFormWidth\"=dword:", "\"AutomaticAttendance_RITA30_DepartureTerminal\"=\"\""})
    EXPECT_NE(first.find(value), std::string::npos) << value;
  {
    test::ChildProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRunning(run));
    ASSERT_NO_FATAL_FAILURE(CloseAsTheOperator(run));
    ASSERT_EQ(run.Reap(20s), 0);
  }
  // The whole text is compared, so a value that is added, dropped or changed by a second start and
  // close shows up.
  EXPECT_EQ(test::ReadFileText(SettingsFile()), first);
  // Nothing but the close's questions: the central unit answered.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{kExitQuestion, kTurnOffQuestion, kExitQuestion, kTurnOffQuestion}));
}

TEST_F(ProgramRunTest, ExitWithTheAudienceDisplayShownEndsTheProgramAfterItsShutDownFrames) {
  ASSERT_EQ(RunToEnd("i"), 0) << output_;
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  test::ChildProcess run;
  ASSERT_NO_FATAL_FAILURE(StartRunning(run));
  ASSERT_NO_FATAL_FAILURE(ShowTheAudienceDisplay());
  ASSERT_EQ(Command("answer Yes"), "ok");
  ASSERT_EQ(Command("click ExitMenu"), "ok");
  // The display is still open when Exit is chosen, so this shows that a second window does not
  // hold the program back.
  EXPECT_EQ(run.Reap(10s), 0) << "the display kept the program running";
  EXPECT_EQ(LogLines(), (std::vector<std::string>{kExitQuestion, kTurnOffQuestion}));
  ExpectShutDownFrames(false);  // the units question's default, No, left the units on
  EXPECT_FALSE(InstanceLockHeld());
}

TEST_F(ProgramRunTest, TheSessionsEndWithTheDisplayShownClosesWithoutABoxOnlyWhereTheSettingsAllowIt) {
  ASSERT_EQ(RunToEnd("i"), 0) << output_;
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  // Both rounds share one home and one simulator. The refused round comes first and is closed by
  // hand, with its log cleared, so the second starts with no old lines.
  for (const int allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    {
      // The inner scope ends the store before the program starts on the same file.
      SettingsStore store(SettingsFile());
      ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
      store.WriteInteger("AllowWindowsToShutdownApplication", allowed);
    }
    test::ChildProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRunning(run));
    ASSERT_NO_FATAL_FAILURE(ShowTheAudienceDisplay());
    const auto sent = std::chrono::steady_clock::now();
    run.Signal(SIGTERM);
    if (allowed == 0) {
      EXPECT_EQ(run.Reap(1s), -1);
      EXPECT_EQ(LogLines(), std::vector<std::string>{"Vira\tNot allowed to let system shut down!\tOK"});
      ClearLog();
      ASSERT_NO_FATAL_FAILURE(CloseAsTheOperator(run));
      EXPECT_EQ(run.Reap(10s), 0);
      ClearLog();
      // The frames are checked for the allowed round alone; ExpectShutDownFrames searches from the
      // end, so this round's frames in the shared log do not mislead it.
      continue;
    }
    EXPECT_EQ(run.Reap(10s), 0);
    // Stricter than the ten seconds granted above, which leave a slow run time to end and be
    // reported as slow.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
    ExpectShutDownFrames(false);
  }
}

TEST_F(ProgramRunTest, TheCloseWritesTheSelectedDatabaseOverAValueChangedMeanwhile) {
  ASSERT_EQ(RunToEnd("i"), 0) << output_;
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  test::ChildProcess run;
  ASSERT_NO_FATAL_FAILURE(StartRunning(run));
  ASSERT_EQ(Command("windows").rfind("ok MainForm", 0), 0u);
  {
    SettingsStore store(SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    // Changed behind the running program's back. At its close it writes its own selection, 0, so
    // the 7 is lost; edits to this value during a run do not last.
    store.WriteInteger("SelectedDatabase", 7);
  }
  ASSERT_NO_FATAL_FAILURE(CloseAsTheOperator(run));
  ASSERT_EQ(run.Reap(20s), 0);
  // A new store is opened once the program has ended, so the value read is the one its close left.
  SettingsStore store(SettingsFile());
  ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
  EXPECT_EQ(store.ReadInteger("SelectedDatabase"), 0);
}

TEST_F(ProgramRunTest, TheSettingStartsTheConferenceWithTheProgramWithoutAskingItsTime) {
  ASSERT_EQ(RunToEnd("i"), 0) << output_;
  {
    SettingsStore store(SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("AutoStartConferenceAtApplicationStart", 1);
    // Lets SIGTERM close the program at the end without a question, so no answer has to be sent.
    store.WriteInteger("AllowWindowsToShutdownApplication", 1);
  }
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  test::ChildProcess run;
  ASSERT_NO_FATAL_FAILURE(StartRunning(run));
  EXPECT_EQ(Command("enabled StopConferenceButton"), "ok 1");
  EXPECT_NE(Command("get StartTimeEdit"), "ok 00:00:00");
  EXPECT_EQ(Command("windows").find("DialogPromptTimeForm"), std::string::npos);
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
  // The session's end closes it, conference and all.
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Reap(10s), 0);
}

TEST_F(ProgramRunTest, ASetUpRunOffscreenPrintsNothing) {
  EXPECT_EQ(RunToEnd("i"), 0);
  // The offscreen platform and the program itself must both stay quiet; a stray warning on the
  // output fails this.
  EXPECT_EQ(output_, "");
}

// ---- a start without a home folder ----

// The program runs as a child in a mount namespace of its own, where the file
// system's root is read-only (a write there fails rather than landing in the
// machine's root), the test's folder stays writable, and the password
// database is the test's: the home it gives is a folder of the test's, or one
// that does not exist, or none.
class NoHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The later mounts need root. Skipping reports the test as not run, where failing would blame
    // the program for the machine.
    if (::geteuid() != 0) GTEST_SKIP() << "a password database of the test's needs root, to mount it over /etc/passwd";
    // Root alone may not be enough, as in a container without the right to mount, so a harmless
    // command tries the namespace first.
    if (test::RunCommand("unshare -m true").exitCode != 0)
      GTEST_SKIP() << "no private mount namespace here (unshare -m refused)";
    root_ = test::MakeTempFolder("nohome");
    for (const char* folder : {"home", "tmp", "data", "config"}) fs::create_directories(root_ / folder);
  }
  // Runs the program with only the variables given besides the test's own;
  // user 0's home in the password database is passwdHome, or no entry.
  int Run(const std::optional<fs::path>& passwdHome, const std::vector<std::string>& variables,
          const std::string& arguments) {
    // An entry for another user stays in place, so "no entry" means none for user 0 and not an
    // empty database.
    std::string passwd = "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
    // The home is the sixth field of a passwd line: with /t/home this reads
    // root:x:0:0:root:/t/home:/bin/sh.
    if (passwdHome) passwd = "root:x:0:0:root:" + passwdHome->string() + ":/bin/sh\n" + passwd;
    test::WriteFileText(root_ / "passwd", passwd);
    // The file alone: other sources make up an entry for user 0.
    test::WriteFileText(root_ / "nsswitch.conf", "passwd: files\ngroup: files\n");
    const std::string root = root_.string();
    // The order matters. Making the mounts private first keeps them from reaching the machine;
    // binding the test's folder onto itself makes it a mount of its own, so it stays writable when
    // / turns read-only last. With set -e a failed mount stops the script before the program can
    // run against the real files, and env -i drops every inherited variable, HOME included.
    std::string line = "unshare -m sh -c 'set -e; mount --make-rprivate /; mount --bind " + root + " " + root +
                       "; mount --bind " + root + "/passwd /etc/passwd; mount --bind " + root +
                       "/nsswitch.conf /etc/nsswitch.conf; mount -o remount,bind,ro /; exec env -i";
    // TMPDIR points into the test's folder, because the usual one may lie on the read-only root.
    const std::vector<std::string> own = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "QT_QPA_PLATFORM=offscreen",
                                          "VANDREL_DIALOG_LOG=" + Log().string(), "TMPDIR=" + root + "/tmp"};
    for (const std::string& v : own) line += " " + v;
    // Added after the fixed ones and without quotes, inside a script that is itself single-quoted:
    // values must hold neither blanks nor quotes.
    for (const std::string& v : variables) line += " " + v;
    line += " " + (test::BinDir() / "vandrel-control").string() + " " + arguments + " </dev/null'";
    const test::CommandResult result = test::RunCommand(line);
    output_ = result.output;
    return result.exitCode;
  }
  fs::path Log() const { return root_ / "dialogs.log"; }
  std::vector<std::string> XdgSet() const {
    return {"XDG_DATA_HOME=" + (root_ / "data").string(), "XDG_CONFIG_HOME=" + (root_ / "config").string()};
  }

  fs::path root_;
  std::string output_;
};

TEST_F(NoHomeTest, WithHomeUnsetThePasswordDatabaseGivesTheHome) {
  // The XDG folders named: the first start sets up the table engine, the
  // next makes the data root, and the documents folder is the home's.
  EXPECT_EQ(Run(root_ / "home", XdgSet(), ""), 0) << output_;
  EXPECT_NE(test::ReadFileText(Log()).find("Update done successfully"), std::string::npos) << output_;
  EXPECT_TRUE(fs::is_directory(root_ / "data" / "TableEngine" / "TE_NETDIR"));
  // The second start is needed because the first ends after the table engine's set-up, before the
  // documents folder and data root are made.
  EXPECT_EQ(Run(root_ / "home", XdgSet(), "u"), 0) << output_;
  EXPECT_NE(test::ReadFileText(Log()).find("is now installed and ready for use"), std::string::npos) << output_;
  EXPECT_TRUE(fs::is_directory(root_ / "home" / "Documents")) << output_;
  EXPECT_TRUE(fs::is_directory(root_ / "data" / "Vandrel" / "QVDB3")) << output_;

  // No XDG variable either: everything lies below the home.
  fs::remove(Log());
  // With the XDG variables absent, their standard defaults apply: .config and .local/share below
  // the home.
  EXPECT_EQ(Run(root_ / "home", {}, "i"), 0) << output_;
  EXPECT_EQ(test::ReadFileText(Log()), "") << output_;
  for (const char* file : {".config/Vandrel/QVControl.reg", ".config/Vandrel/tableengine.conf"})
    EXPECT_TRUE(fs::is_regular_file(root_ / "home" / file)) << file << "\n" << output_;
  EXPECT_TRUE(fs::is_directory(root_ / "home" / ".local" / "share" / "TableEngine" / "TE_NETDIR")) << output_;
}

TEST_F(NoHomeTest, WithoutAHomeFolderTheStartEndsAndWritesNothing) {
  // The rows also fix what does not help: XDG folders do not replace a missing home, and a bad
  // HOME is not passed over in favour of the password database, although the last two rows give a
  // good home there.
  struct Case {
    const char* name;
    std::optional<fs::path> passwdHome;
    std::vector<std::string> variables;
  } cases[] = {
      {"the home in the password database does not exist", root_ / "missing", XdgSet()},
      {"the same with no XDG variable", root_ / "missing", {}},
      {"no entry in the password database", std::nullopt, {}},
      {"HOME names no folder", root_ / "home", {"HOME=" + (root_ / "missing").string()}},
      {"HOME is relative", root_ / "home", {"HOME=home"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs an empty log, since the whole text is compared below and a line from the row
    // before would break it.
    fs::remove(Log());
    // Taken before the run, so files added to or changed in the existing home show up, also in the
    // rows where that home is not the one used.
    const std::map<std::string, std::string> before = test::FileTree(root_ / "home");
    EXPECT_EQ(Run(c.passwdHome, c.variables, "i"), 0) << output_;
    EXPECT_EQ(test::ReadFileText(Log()), "Vandrel Control\tOS error, terminating!\tOK\n") << output_;
    // The message goes to the program's output as well, so a start from a terminal shows why it
    // ended.
    EXPECT_NE(output_.find("OS error, terminating!"), std::string::npos) << output_;
    EXPECT_EQ(test::FileTree(root_ / "home"), before);
    EXPECT_TRUE(fs::is_empty(root_ / "data"));
    EXPECT_TRUE(fs::is_empty(root_ / "config"));
    // A home that does not exist must not be created by the start.
    EXPECT_FALSE(fs::exists(root_ / "missing"));
  }
}

}  // namespace
}  // namespace vandrel
