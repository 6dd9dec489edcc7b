#pragma once

// The program in a process of its own, as an operator starts it, over the
// simulated central unit, in a private home: for the tests that kill it,
// fill its disk or start it again on what an earlier run left. The operator's
// steps go through the automation seam's command file, the delegates' keys
// and votes through cu-sim's script, every message box into the dialog log
// (which takes each box's default button).

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TemporaryFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"

namespace vandrel::test {

// The simulated central unit held still (SIGSTOP) from the holder's making
// for a given time, then let go (SIGCONT), while the test goes on: a central
// unit that stays silent for a while, as a busy line or a unit that restarts.
// The holder's end lets it go at once, should the test end first.
class SimHold {
 public:
  SimHold(CuSimProcess& sim, std::chrono::milliseconds time) : sim_(sim) {
    sim_.Signal(SIGSTOP);
    release_ = std::thread([this, time] {
      std::unique_lock<std::mutex> lock(mutex_);
      ended_.wait_for(lock, time, [this] { return ending_; });
      sim_.Signal(SIGCONT);
    });
  }
  ~SimHold() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    ended_.notify_one();
    release_.join();
  }
  SimHold(const SimHold&) = delete;
  SimHold& operator=(const SimHold&) = delete;

 private:
  CuSimProcess& sim_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool ending_ = false;
  std::thread release_;
};

// What the status bar, a box and the event log say of a silent central unit.
inline const std::string kNoContact = "No contact with the central unit!";

class ProgramRun {
 public:
  using Steady = std::chrono::steady_clock;
  static constexpr std::uint32_t kFirstUnit = 1001;

  ProgramRun() : root_(MakeTempFolder("progrun")) {
    for (const char* folder : {"home", "data", "config", "runtime", "results", "cwd"})
      std::filesystem::create_directories(root_ / folder);
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  ~ProgramRun() {
    if (program_.Running()) program_.Kill();
    CloseFiles();
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path DataRoot() const { return root_ / "data" / "Vandrel" / "QVDB3"; }
  std::filesystem::path Results() const { return root_ / "results"; }
  // The program's working directory: it never writes there.
  std::filesystem::path WorkingDirectory() const { return root_ / "cwd"; }
  std::filesystem::path SettingsFile() const { return root_ / "config" / "Vandrel" / "QVControl.reg"; }
  CuSimProcess& Sim() { return sim_; }
  // The simulated central unit held still for time (see SimHold).
  std::unique_ptr<SimHold> HoldSim(std::chrono::milliseconds time) { return std::make_unique<SimHold>(sim_, time); }
  ChildProcess& Program() { return program_; }
  const std::string& Error() const { return error_; }

  // The set-up run, cu-sim with units, a first start that makes the
  // databases, seats 1..seats (unit 1000 + n, voting, present) put in while
  // the program is closed, and the settings a meeting test wants: the
  // automatic result files go to Results(), no pause before them. simOptions
  // are cu-sim's beside its units and log ("--firmware", "2.14";
  // "--reply-delay", "150").
  bool Prepare(int seats, const std::vector<std::string>& simOptions = {}) {
    const CommandResult setupRun = RunCommand("cd '" + WorkingDirectory().string() + "' && " + EnvironmentLine({}) +
                                              " '" + ProgramPath() + "' i </dev/null");
    if (setupRun.exitCode != 0) return Fail("the set-up run failed: " + setupRun.output);
    std::string error;
    std::vector<std::string> options{"--units", "1001-" + std::to_string(1000 + seats), "--log",
                                     (root_ / "sim.log").string()};
    options.insert(options.end(), simOptions.begin(), simOptions.end());
    if (!sim_.Start(options, error)) return Fail(error);
    if (!Launch() || !Close()) return false;
    if (!FillSeats(seats)) return false;
    SettingsStore store(SettingsFile());
    if (!store.OpenKey(kSettingsKey, false)) return Fail("no settings key");
    store.WriteInteger("VoteResultDisplayDelayTime", 0);
    store.WriteInteger("AllowWindowsToShutdownApplication", 1);
    store.WriteString("ReportExportDir", Results().string());
    return true;
  }

  // Starts the program with extra environment entries ("NAME=value"); true
  // once its automation answers.
  bool Launch(const std::vector<std::string>& extra = {}) { return Start(extra, {}) && Answers(); }

  // Starts the program with a folder of its home on a small disk of its own:
  // a tmpfs of sizeMiB mounted over the folder ("data", or "config" for the
  // settings file) in a mount namespace of the program's own, holding a copy
  // of what the folder held (what the program writes there stays there; the
  // paths stay the same). full: the disk is filled before the program
  // starts; readOnly: it is mounted read-only once it holds the copy. Does
  // not wait for its window.
  bool StartOnSmallDisk(int sizeMiB, bool full, const std::string& folder = "data", bool readOnly = false) {
    return StartOnSmallDisks(sizeMiB, full, {folder}, readOnly);
  }
  // The same with each of folders on a small disk of its own (SmallDisk()
  // is the first).
  bool StartOnSmallDisks(int sizeMiB, bool full, const std::vector<std::string>& folders, bool readOnly) {
    smallDisk_ = folders.front();
    std::string script = "set -e\n";
    for (const std::string& folder : folders) {
      const std::string data = (root_ / folder).string(), stage = (root_ / ("stage-" + folder)).string();
      std::filesystem::remove_all(stage);
      script += "cp -a '" + data + "' '" + stage + "'\nmount -t tmpfs -o size=" + std::to_string(sizeMiB) +
                "m,mode=0700 tmpfs '" + data + "'\ncp -a '" + stage + "/.' '" + data + "/'\n";
      if (full) script += "cat /dev/zero >'" + data + "/filler' 2>/dev/null || true\n";
      if (readOnly) script += "mount -o remount,ro '" + data + "'\n";
    }
    script += "exec \"$@\"\n";
    WriteFileText(root_ / "small-disk.sh", script);
    return Start({}, "unshare -m /bin/sh '" + (root_ / "small-disk.sh").string() + "'");
  }
  // The small disk's folder as the test sees it (through the program's mount namespace).
  std::filesystem::path SmallDisk() const {
    return "/proc/" + std::to_string(program_.Pid()) + "/root" + (root_ / smallDisk_).string();
  }
  // Fills the small disk up to its last byte; frees it again.
  bool FillSmallDisk() {
    const int fd = ::open((SmallDisk() / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Fail("cannot write on the small disk");
    static const std::string block(64 * 1024, '\0');
    for (std::size_t chunk = block.size(); chunk > 0;)
      if (::write(fd, block.data(), chunk) < 0) chunk /= 2;
    ::close(fd);
    return true;
  }
  void FreeSmallDisk() { ::unlink((SmallDisk() / "filler").c_str()); }

  // Waits until the program's automation answers and its main window is
  // among the windows shown. On a desktop the audience display or the splash
  // may be listed before it, as the window manager stacks them.
  bool Answers() {
    const Steady::time_point deadline = Steady::now() + std::chrono::seconds(120);
    std::string windows;
    do {
      windows = Command("windows", std::chrono::seconds(120));
      if (Listed(windows, "MainForm")) return true;
      if (!ProgramAlive()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Steady::now() < deadline);
    return Fail("the program's main window did not answer (its windows: " + windows + ")");
  }
  // Waits up to 5 s for the splash, shown at the start, to go: a test of
  // where the windows lie or how they stack wants it out of the way.
  bool SplashGone() {
    std::string windows = Command("windows");
    for (int tries = 0; Listed(windows, "SplashForm") && tries < 100; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      windows = Command("windows");
    }
    return !Listed(windows, "SplashForm") || Fail("the splash stays (its windows: " + windows + ")");
  }
  // Whether an "ok ..." reply of the windows query lists that window.
  static bool Listed(const std::string& windows, const std::string& window) {
    std::istringstream names(windows);
    std::string name;
    if (!(names >> name) || name != "ok") return false;
    while (names >> name)
      if (name == window) return true;
    return false;
  }

  // The operator closes the program (Yes to the exit question).
  bool Close() {
    if (Command("answer Yes") != "ok" || Command("quit") != "ok") return Fail("the close was refused");
    if (program_.Reap(std::chrono::seconds(60)) != 0) return Fail("the program did not end with status 0");
    return true;
  }

  // One command and its reply; empty when none came within bound.
  std::string Command(const std::string& line, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    return Commands({line}, bound).front();
  }
  // Commands written at once, their replies in order (empty for one that did
  // not come within bound of the wait for it): the program runs them one
  // after the other on its own, a poll or two apart, whatever the test's
  // pace meanwhile. Posted first, a step's command is served and the lines
  // after it land inside the step's wait.
  std::vector<std::string> Commands(const std::vector<std::string>& lines,
                                    std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::vector<std::string> replies(lines.size());
    if (::write(commandFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return replies;
    const std::uint64_t first = sent_;
    sent_ += lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) replies[i] = ReplyTo(first + i, bound);
    return replies;
  }
  // Queries written at once (see Commands), their values in order (empty for
  // an error).
  std::vector<std::string> Values(const std::vector<std::string>& lines) {
    std::vector<std::string> values = Commands(lines);
    for (std::string& value : values) value = value.rfind("ok ", 0) == 0 ? value.substr(3) : std::string();
    return values;
  }
  // A line sent without waiting for its reply, as to a program held still
  // (SIGSTOP) meanwhile: the next command skips that reply.
  bool Send(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(commandFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      return Fail("cannot send '" + line + "'");
    ++sent_;
    return true;
  }
  // A step whose reply must be "ok...".
  bool Step(const std::string& line, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    const std::string reply = Command(line, bound);
    return reply.rfind("ok", 0) == 0 || Fail("'" + line + "' answered '" + reply + "'");
  }
  // The value of a query ("ok VALUE"); empty when it failed.
  std::string Value(const std::string& line) {
    const std::string reply = Command(line);
    return reply.rfind("ok ", 0) == 0 ? reply.substr(3) : std::string();
  }
  // Waits until done() holds; false after bound.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const Steady::time_point end = Steady::now() + bound;
    while (!done()) {
      if (Steady::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  bool ProgramAlive() const { return program_.Running() && ::kill(program_.Pid(), 0) == 0 && !Zombie(); }
  // Waits until the program has stopped itself at the point named by the
  // automation's "hold POINT": there it answers nothing, and its clock's
  // ticks (a vote's time among them) stand still, until
  // Program().Signal(SIGCONT) lets it go on. Commands sent meanwhile
  // (Send) are read as it goes on, inside that moment.
  bool Held(std::chrono::milliseconds bound) {
    WaitFor([&] { return ProcessState() == 'T' || !ProgramAlive(); }, bound);
    return ProcessState() == 'T' || Fail("the program did not hold at its point");
  }

  // The tab whose page holds the component comes to the front.
  bool ShowPageOf(const std::string& component) {
    if (Value("visible " + component) == "1") return true;
    for (int index = 0; index < 12; ++index)
      if (Command("select MainScPageControl " + std::to_string(index)).rfind("ok", 0) == 0 &&
          Value("visible " + component) == "1")
        return true;
    return Fail("no page shows " + component);
  }

  // The conference starts at the time of day (the time dialog's OK).
  bool StartConference() {
    if (!Step("click StartConferenceButton") || !Step("click OKButton")) return false;
    if (!WaitFor([&] { return Value("enabled StartConferenceButton") == "0"; }, std::chrono::seconds(20)))
      return Fail("the conference did not start");
    return true;
  }
  // The conference stops at the time of day (the time dialog's OK), the
  // attendance dialog closed unsaved.
  bool StopConference() {
    using namespace std::chrono_literals;
    if (!Step("click StopConferenceButton") || !Step("click OKButton")) return false;
    if (!WaitFor([&] { return Value("windows").find("SaveAttendanceForm") != std::string::npos; }, 60s))
      return Fail("the attendance dialog did not show");
    if (!Step("click CloseButton")) return false;
    if (!WaitFor([&] { return Value("enabled StartConferenceButton") == "1"; }, 60s))
      return Fail("the conference did not stop");
    return true;
  }
  // Vote mode on: Vote can be pressed.
  bool StartVoteMode() {
    using namespace std::chrono_literals;
    if (!ShowPageOf("VoteControlStartVoteModeScToolButton")) return false;
    if (!Step("click VoteControlStartVoteModeScToolButton", 120s)) return false;
    if (!WaitFor([&] { return NoProgressWindow() && Value("enabled VoteControlStartVoteScToolButton") == "1"; }, 120s))
      return Fail("vote mode did not reach every unit");
    return true;
  }
  // Vote mode on, then the vote started: the units can vote.
  bool StartVote() { return StartVoteMode() && Step("click VoteControlStartVoteScToolButton"); }
  // The votes ("vote <unit> <value>") cast and read, then Done.
  bool CastAndFinish(const std::vector<std::string>& votes) {
    using namespace std::chrono_literals;
    if (!sim_.Script(votes, 30s)) return Fail("the votes were not scripted");
    const std::string count = std::to_string(votes.size());
    if (!WaitFor([&] { return Value("get NumberOfVotesMadeShow") == count; }, 120s))
      return Fail("the votes were not all read");
    return Step("click VoteControlVotingDoneScToolButton", 120s);
  }
  bool NoProgressWindow() {
    const std::string windows = Value("windows");
    return windows.find("MainForm") != std::string::npos && windows.find("ProgressBarForm") == std::string::npos;
  }

  // The message boxes the program showed, one line each (caption, tab, text
  // with "\n" for its line breaks, tab, buttons).
  std::vector<std::string> Boxes() const {
    std::vector<std::string> lines;
    const std::string text = ReadFileText(root_ / "dialogs.log");
    for (std::size_t begin = 0; begin < text.size();) {
      std::size_t end = text.find('\n', begin);
      if (end == std::string::npos) end = text.size();
      if (end > begin) lines.push_back(text.substr(begin, end - begin));
      begin = end + 1;
    }
    return lines;
  }

  // Every seat's stored vote by unit, from the seat table as it lies on disk.
  bool StoredVotes(std::map<std::uint32_t, int>& votes) {
    votes.clear();
    sqlite3* db = nullptr;
    const std::filesystem::path file = DataRoot() / "SeatInformation.DB";
    // Opened for writing: after a kill mid-write the file has a hot journal,
    // which only a writer rolls back, as the program's next start does.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return Fail("cannot open " + file.string());
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* query = nullptr;
    bool ok = sqlite3_prepare_v2(db, "SELECT DelegateUnitID, VoteResult FROM SeatInformation", -1, &query, nullptr) ==
              SQLITE_OK;
    int step = SQLITE_ROW;
    while (ok && (step = sqlite3_step(query)) == SQLITE_ROW)
      votes[static_cast<std::uint32_t>(sqlite3_column_int(query, 0))] = sqlite3_column_int(query, 1);
    ok = ok && step == SQLITE_DONE;
    const std::string why = ok ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(query);
    sqlite3_close(db);
    return ok || Fail("cannot read " + file.string() + ": " + why);
  }

  // A seat's row in the run-time seat table changed behind the program, as
  // a post of the delegate list or the attendance leaves it ("IsPresent = 0,
  // VoteWeight = 0": the delegate left and is no longer a voter).
  bool WriteSeatRow(int seat, const std::string& assignments) {
    const std::filesystem::path file = DataRoot() / "SeatInformation.DB";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return Fail("cannot open " + file.string());
    }
    sqlite3_busy_timeout(db, 10000);
    const std::string sql = "UPDATE SeatInformation SET " + assignments + " WHERE SeatNumber = " + std::to_string(seat);
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    const std::string why = sqlite3_errmsg(db);
    sqlite3_close(db);
    return rc == SQLITE_OK || Fail("cannot write " + file.string() + ": " + why);
  }

  // The error, with the program's message boxes and the end of its output.
  bool Fail(const std::string& what) {
    std::string output = ReadFileText(root_ / "program.log");
    if (output.size() > 2000) output.erase(0, output.size() - 2000);
    error_ = what + " (VANDREL_KEEP_TEST_DIRS=1 keeps " + root_.string() + ")\nmessage boxes:\n" +
             ReadFileText(root_ / "dialogs.log") + "program output:\n" + output;
    return false;
  }

 private:
  std::string ProgramPath() const { return (BinDir() / "vandrel-control").string(); }

  // Starts the program (under wrapper, a command line that runs its
  // arguments, when given) without waiting for it.
  bool Start(const std::vector<std::string>& extra, const std::string& wrapper) {
    ++run_;
    CloseFiles();
    commandFd_ = ::open(CommandFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (commandFd_ < 0) return Fail("cannot write " + CommandFile().string());
    const std::string line = "cd '" + WorkingDirectory().string() + "' && exec " +
                             (wrapper.empty() ? std::string() : wrapper + " ") + EnvironmentLine(extra) + " '" +
                             ProgramPath() + "' </dev/null >>'" + (root_ / "program.log").string() + "' 2>&1";
    std::string error;
    if (!program_.Start("/bin/sh", {"-c", line}, error)) return Fail(error);
    return true;
  }
  // The reply to the command sent as number index (from 0 in this run);
  // empty when it did not come within bound. The automation answers every
  // command line with one reply line, in order: the replies before it (of
  // lines sent without waiting, or that came after their command gave up on
  // them) are skipped, so a late reply is never taken for a later command's.
  std::string ReplyTo(std::uint64_t index, std::chrono::milliseconds bound) {
    const Steady::time_point deadline = Steady::now() + bound;
    for (;;) {
      if (replyFd_ < 0) replyFd_ = ::open(ReplyFile().c_str(), O_RDONLY | O_CLOEXEC);
      if (replyFd_ >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(replyFd_, buffer, sizeof buffer)) > 0;) replies_.append(buffer, n);
      }
      for (std::size_t end; taken_ <= index && (end = replies_.find('\n')) != std::string::npos;) {
        std::string reply = replies_.substr(0, end);
        replies_.erase(0, end + 1);
        if (taken_++ == index) return reply;
      }
      if (Steady::now() >= deadline || !ProgramAlive()) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::filesystem::path CommandFile() const { return root_ / ("commands" + std::to_string(run_)); }
  std::filesystem::path ReplyFile() const { return root_ / ("replies" + std::to_string(run_)); }

  std::string EnvironmentLine(const std::vector<std::string>& extra) const {
    std::vector<std::string> entries{"HOME=" + (root_ / "home").string(),
                                     "XDG_DATA_HOME=" + (root_ / "data").string(),
                                     "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                     "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
                                     "VANDREL_DIALOG_LOG=" + (root_ / "dialogs.log").string(),
                                     "VANDREL_AUTOMATION=" + CommandFile().string(),
                                     "VANDREL_AUTOMATION_OUT=" + ReplyFile().string(),
                                     "QT_QPA_PLATFORM=offscreen"};
    if (sim_.Running()) entries.push_back("VANDREL_PORT_COM1=" + sim_.SlavePath());
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::string line = "env";
    for (const std::string& e : entries) line += " '" + e + "'";
    return line;
  }

  void CloseFiles() {
    if (commandFd_ >= 0) ::close(commandFd_);
    if (replyFd_ >= 0) ::close(replyFd_);
    commandFd_ = replyFd_ = -1;
    replies_.clear();
    sent_ = taken_ = 0;
  }

  // The program's state as the kernel lists it: 'T' stopped, 'Z' ended and
  // not yet reaped; '?' when it cannot be read.
  char ProcessState() const {
    const std::string status = ReadFileText("/proc/" + std::to_string(program_.Pid()) + "/stat");
    const std::size_t close = status.rfind(')');
    return close != std::string::npos && close + 2 < status.size() ? status[close + 2] : '?';
  }
  bool Zombie() const { return ProcessState() == 'Z'; }

  bool Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    const std::string text = message ? message : "failed";
    sqlite3_free(message);
    return Fail(std::string("SQLite: ") + sql + ": " + text);
  }

  // Delegates "Delegate n", present and voting, seat n on unit 1000 + n.
  bool FillSeats(int seats) {
    struct Fill {
      const char* file;
      const char* clear;
      const char* insert;
    } fills[] = {
        {"Delegate.DB", "DELETE FROM Delegate",
         "INSERT INTO Delegate (DelegateID, LastName, FirstName, Present, VoteWeight) "
         "VALUES (?1, 'Delegate ' || ?1, '', 'Yes', 1.0)"},
        {"Seating.DB", "DELETE FROM Seating",
         "INSERT INTO Seating (SeatNumberID, SeatNumber, DelegateID, Present, Voting, DelegateUnitID, CameraPreset) "
         "VALUES (?1, ?1, ?1, 'Yes', 'Yes', ?2, 0)"},
    };
    for (const Fill& fill : fills) {
      const std::filesystem::path file = DataRoot() / "DB_Standard" / fill.file;
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return Fail("cannot open " + file.string());
      }
      bool ok = Exec(db, "BEGIN") && Exec(db, fill.clear);
      sqlite3_stmt* insert = nullptr;
      ok = ok && sqlite3_prepare_v2(db, fill.insert, -1, &insert, nullptr) == SQLITE_OK;
      for (int seat = 1; ok && seat <= seats; ++seat) {
        sqlite3_bind_int(insert, 1, seat);
        if (sqlite3_bind_parameter_count(insert) > 1) sqlite3_bind_int(insert, 2, 1000 + seat);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
      }
      sqlite3_finalize(insert);
      ok = ok && Exec(db, "COMMIT");
      sqlite3_close(db);
      if (!ok) return Fail("cannot fill " + file.string());
    }
    return true;
  }

  std::filesystem::path root_;
  std::string smallDisk_ = "data";
  CuSimProcess sim_;
  ChildProcess program_;
  int run_ = 0;
  int commandFd_ = -1;
  int replyFd_ = -1;
  std::string replies_;
  std::uint64_t sent_ = 0;   // command lines written in this run
  std::uint64_t taken_ = 0;  // reply lines read in this run
  std::string error_;
};

// The files of the run's result folder under their final names, by name: a
// file takes its name only once it is written whole.
inline std::vector<std::string> ResultFileNames(const ProgramRun& run) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(run.Results()))
    if (!IsTemporaryFileName(entry.path().filename().string())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The text of a seat's row in a full result as RTF: from "Delegate <seat>"
// in its cell to the next delegate's name.
inline std::string SeatRowOf(const std::string& text, int seat) {
  const std::string name = "Delegate " + std::to_string(seat) + "\\tab";
  const std::size_t begin = text.find(name);
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find("Delegate ", begin + name.size());
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace vandrel::test
