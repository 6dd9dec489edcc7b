#pragma once

// A meeting under load through the program itself: the program as an
// operator starts it (its own process, a private home), its central unit the
// simulated one with 500 units, the operator's steps given only through the
// automation seam's command file, the delegates' keys and votes through
// cu-sim's script. The seats are put into the program's database before it
// starts. Delegates request the floor and withdraw at random; every 3 s the
// operator gives the floor to the head of the speaker list and frees the
// channels again; three votes run. After each phase the list the window shows
// is read back through the seam and compared with the standing requests, and
// after each vote the window's Yes/No/Abstain fields and every seat's stored
// vote (the seat table, read with SQLite) with the votes cast.
//
// Measured from outside the program: its resident size from /proc (growth
// from after the first vote to the end) and the main thread's longest stall.
// The stall is seen through the seam: between the other steps a cheap
// command (`get` of a text field) goes every ~20 ms, and its reply delay less
// the runner's 5 ms polling is how long the main thread was away from its
// event loop. The steps' own commands are timed too: a handler the operator's
// click runs keeps the window from answering as long as it runs.

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Regstri.h"
#include "engine/commthrd.h"
#include "platform/os/SettingsStore.h"
#include "tests/console/SoakModel.h"
#include "tests/console/SoakTime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel::test {

struct ProgramSoakFigures {
  int requestsLost = 0;
  int requestsPhantom = 0;
  int votesMiscounted = 0;  // shown counts off the votes cast, plus seats storing another vote than cast
  int votesRun = 0;
  long keyPresses = 0;
  long withdrawals = 0;
  long floorsGiven = 0;
  long heartbeats = 0;
  long rssGrowthKb = 0;
  long rssEndKb = 0;
  double mainThreadMaxStallMs = 0;  // longest heartbeat reply less the polling
  double commandMaxMs = 0;          // longest reply of an operator's step
  std::string slowestCommand;
  std::string longestStallAfter;  // the step or key event before the longest heartbeat
};

// The resident set size of a process, in kB; 0 when it is gone.
inline long ProcessResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

class ProgramSoak {
 public:
  using Steady = std::chrono::steady_clock;
  static constexpr int kRunnerPollMs = 5;
  static constexpr auto kHeartbeat = std::chrono::milliseconds(20);

  ProgramSoak() : root_(MakeTempFolder("progsoak")) {
    for (const char* folder : {"home", "data", "config", "runtime"})
      std::filesystem::create_directories(root_ / folder);
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  ~ProgramSoak() {
    if (program_.Running()) program_.Kill();
    if (replyFd_ >= 0) ::close(replyFd_);
    if (commandFd_ >= 0) ::close(commandFd_);
  }

  // Runs the meeting as planned, the program's start included: requests and
  // withdrawals in phases, a vote after each (SoakTime shares the time out).
  // False with error when the meeting could not be set up or a step did not
  // end within its bound. paced: cu-sim at the line's own speed (the
  // benchmark); else the votes take seconds.
  bool Run(const SoakPlan& plan, bool paced, ProgramSoakFigures& out, std::string& error) {
    out_ = &out;
    error_ = &error;
    try {
      return Meeting(plan, paced, out);
    } catch (const NoReply& e) {
      return Fail(e.what());
    }
  }

  const std::filesystem::path& Root() const { return root_; }

 private:
  bool Meeting(const SoakPlan& plan, bool paced, ProgramSoakFigures& out) {
    const Steady::time_point setUpBegan = Steady::now();
    SoakTime time(plan, paced);
    if (!SetUp(paced)) return false;
    if (!StartMeeting()) return false;
    std::fprintf(stderr, "program soak: set up in %.1f s\n",
                 std::chrono::duration<double>(Steady::now() - setUpBegan).count());
    heartbeatStall_ = 0;
    out.commandMaxMs = 0;
    began_ = Steady::now();
    long rssBefore = 0;
    for (int round = 0; round < plan.votes; ++round) {
      if (!Churn(time.NextChurn(plan.votes - round))) return false;
      const Steady::time_point churned = Steady::now();
      if (!Settle() || !Vote()) return false;
      time.VoteTook(Steady::now() - churned);
      if (round == 0) rssBefore = ProcessResidentKb(program_.Pid());  // working sizes reached by now
      // Once in the meeting the operator stops the conference and starts it again.
      if (round == 1 && !RestartMeeting()) return false;
    }
    if (!Churn(std::chrono::seconds(2)) || !Settle()) return false;
    out.rssEndKb = ProcessResidentKb(program_.Pid());
    out.rssGrowthKb = out.rssEndKb - rssBefore;
    out.mainThreadMaxStallMs = std::max(0.0, heartbeatStall_ - kRunnerPollMs);
    out.keyPresses = delegates_.KeyPresses();
    out.withdrawals = delegates_.Withdrawals();
    time.Tell("program soak");
    return EndSession();
  }

  // ---- The program and its files ----

  std::filesystem::path DataRoot() const { return root_ / "data" / "Vandrel" / "QVDB3"; }
  std::filesystem::path SettingsFile() const { return root_ / "config" / "Vandrel" / "QVControl.reg"; }
  std::filesystem::path Commands() const { return root_ / ("commands" + std::to_string(run_)); }
  std::filesystem::path Replies() const { return root_ / ("replies" + std::to_string(run_)); }

  std::string Environment() const {
    std::string line = "env";
    for (const std::string& e :
         {"HOME=" + (root_ / "home").string(), "XDG_DATA_HOME=" + (root_ / "data").string(),
          "XDG_CONFIG_HOME=" + (root_ / "config").string(), "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
          "VANDREL_DIALOG_LOG=" + (root_ / "dialogs.log").string(), "VANDREL_AUTOMATION=" + Commands().string(),
          "VANDREL_AUTOMATION_OUT=" + Replies().string(), "VANDREL_PORT_COM1=" + sim_.SlavePath(),
          std::string("QT_QPA_PLATFORM=offscreen")})
      line += " '" + e + "'";
    return line;
  }

  // The error, with the program's message boxes and the end of its output.
  bool Fail(const std::string& what) {
    std::string output = ReadFileText(root_ / "program.log");
    if (output.size() > 2000) output.erase(0, output.size() - 2000);
    *error_ = what + " (VANDREL_KEEP_TEST_DIRS=1 keeps " + root_.string() + ")\nmessage boxes:\n" +
              ReadFileText(root_ / "dialogs.log") + "program output:\n" + output;
    return false;
  }

  // Starts the program; true once its automation answers.
  bool Launch() {
    ++run_;
    if (commandFd_ >= 0) ::close(commandFd_);
    if (replyFd_ >= 0) ::close(replyFd_);
    replyFd_ = -1;
    replyBuffer_.clear();
    commandFd_ = ::open(Commands().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (commandFd_ < 0) return Fail("cannot write " + Commands().string());
    const std::string line = "exec " + Environment() + " '" + (BinDir() / "vandrel-control").string() +
                             "' </dev/null >>'" + (root_ / "program.log").string() + "' 2>&1";
    std::string error;
    if (!program_.Start("/bin/sh", {"-c", line}, error)) return Fail(error);
    if (Command("windows", std::chrono::seconds(120)).rfind("ok MainForm", 0) != 0)
      return Fail("the program's main window did not answer");
    return true;
  }

  // The operator closes the program: Yes to the exit question, the default
  // (leave the units on) to the next.
  bool Close() {
    if (Command("answer Yes") != "ok" || Command("quit") != "ok") return Fail("the close was refused");
    if (program_.Reap(std::chrono::seconds(60)) != 0) return Fail("the program did not end with status 0");
    return true;
  }
  // The session ends with the meeting still running: the settings let the
  // program close without asking (stopping a meeting of 500 seats is not
  // what the soak measures).
  bool EndSession() {
    program_.Signal(SIGTERM);
    if (program_.Reap(std::chrono::seconds(60)) != 0) return Fail("the program did not end with status 0");
    return true;
  }

  // One command and its reply. No reply within bound ends the soak (a late
  // reply would be taken for the next command's): NoReply is thrown.
  struct NoReply : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  std::string Command(const std::string& line, std::chrono::milliseconds bound = std::chrono::seconds(60),
                      double* delayMs = nullptr) {
    const std::string text = line + "\n";
    const Steady::time_point sent = Steady::now();
    if (::write(commandFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      throw NoReply("cannot write the command '" + line + "'");
    const Steady::time_point deadline = sent + bound;
    for (;;) {
      if (replyFd_ < 0) replyFd_ = ::open(Replies().c_str(), O_RDONLY | O_CLOEXEC);
      if (replyFd_ >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(replyFd_, buffer, sizeof buffer)) > 0;) replyBuffer_.append(buffer, n);
      }
      if (const std::size_t end = replyBuffer_.find('\n'); end != std::string::npos) {
        const double ms = std::chrono::duration<double, std::milli>(Steady::now() - sent).count();
        if (delayMs) *delayMs = ms;
        std::string reply = replyBuffer_.substr(0, end);
        replyBuffer_.erase(0, end + 1);
        return reply;
      }
      if (Steady::now() >= deadline) throw NoReply("no reply to '" + line + "'");
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }

  // An operator's step: timed, its reply checked.
  bool Step(const std::string& line, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    const std::string reply = Timed(line, bound);
    if (reply.rfind("ok", 0) == 0) return true;
    return Fail("'" + line + "' answered '" + reply + "'");
  }
  std::string Timed(const std::string& line, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    double ms = 0;
    std::string reply = Command(line, bound, &ms);
    if (ms > out_->commandMaxMs) {
      out_->commandMaxMs = ms;
      out_->slowestCommand = line;
    }
    lastBeat_ = Steady::now();
    lastAction_ = line;
    return reply;
  }
  // The value of a query ("ok VALUE"), empty when it failed.
  std::string Value(const std::string& line) {
    const std::string reply = Timed(line);
    return reply.rfind("ok ", 0) == 0 ? reply.substr(3) : std::string();
  }

  // The heartbeat: a cheap query when ~20 ms passed since the last command.
  void Beat() {
    if (Steady::now() - lastBeat_ < kHeartbeat) return;
    double ms = 0;
    Command("get ConferenceTimeScEdit", std::chrono::seconds(120), &ms);
    if (ms > heartbeatStall_) {
      heartbeatStall_ = ms;
      char at[32];
      std::snprintf(at, sizeof at, " (at %.1f s)", Seconds());
      out_->longestStallAfter = lastAction_ + at;
    }
    ++out_->heartbeats;
    lastBeat_ = Steady::now();
  }
  // Time passes with the heartbeat going.
  void Idle(std::chrono::milliseconds time) {
    const Steady::time_point end = Steady::now() + time;
    while (Steady::now() < end) {
      Beat();
      std::this_thread::sleep_for(
          std::min<std::chrono::nanoseconds>(std::chrono::milliseconds(2), end - Steady::now()));
    }
  }
  // Waits with the heartbeat going until done() holds; false after bound.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const Steady::time_point end = Steady::now() + bound;
    while (!done()) {
      if (Steady::now() >= end) return false;
      Idle(std::chrono::milliseconds(50));
    }
    return true;
  }

  // ---- Set-up: the home, the seats, the settings ----

  bool SetUp(bool paced) {
    const CommandResult setupRun =
        RunCommand(Environment() + " '" + (BinDir() / "vandrel-control").string() + "' i </dev/null");
    if (setupRun.exitCode != 0) return Fail("the set-up run failed: " + setupRun.output);
    std::vector<std::string> options{"--units", "1001-1500", "--log", (root_ / "sim.log").string()};
    if (paced) options.push_back("--pace");
    std::string error;
    if (!sim_.Start(options, error)) return Fail(error);
    // A first start makes the databases; the seats go into them while it is closed.
    if (!Launch() || !Close()) return false;
    if (!PrepareSeats(DataRoot() / "DB_Standard")) return false;
    {
      SettingsStore store(SettingsFile());
      if (!store.OpenKey(kSettingsKey, false)) return Fail("no settings key");
      store.WriteInteger("SpeakerListControl", 1);   // the operator gives the floor
      store.WriteInteger("SpeakerListSize", 511);    // room for every delegate
      store.WriteInteger("DelegateVoteTime", 1800);  // no vote ends before every vote is in
      store.WriteInteger("VoteResultDisplayDelayTime", 0);
      store.WriteInteger("AllowWindowsToShutdownApplication", 1);
    }
    const std::size_t framesBefore = FramesReceived(root_ / "sim.log").size();
    if (!Launch()) return false;
    // The start-up starts the meeting over (every request cleared); the
    // delegates begin after that.
    const bool clearedAll = WaitFor(
        [&] {
          const std::vector<LoggedFrame> frames = FramesReceived(root_ / "sim.log");
          for (std::size_t i = framesBefore; i < frames.size(); ++i)
            if (frames[i].Code() == CU_CMD_CLEAR_REQUEST && frames[i].Address() == 0) return true;
          return false;
        },
        std::chrono::seconds(60));
    if (!clearedAll) return Fail("the program did not start the meeting over");
    Idle(std::chrono::seconds(1));
    return true;
  }

  bool Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    const std::string text = message ? message : "failed";
    sqlite3_free(message);
    return Fail(std::string("SQLite: ") + sql + ": " + text);
  }

  // 500 delegates, present and voting, seat n on unit 1000 + n.
  bool PrepareSeats(const std::filesystem::path& database) {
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
      const std::filesystem::path file = database / fill.file;
      if (!std::filesystem::exists(file)) return Fail("no " + file.string());
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return Fail("cannot open " + file.string());
      }
      bool ok = Exec(db, "BEGIN") && Exec(db, fill.clear);
      sqlite3_stmt* insert = nullptr;
      ok = ok && sqlite3_prepare_v2(db, fill.insert, -1, &insert, nullptr) == SQLITE_OK;
      for (int seat = 1; ok && seat <= kSoakSeats; ++seat) {
        sqlite3_bind_int(insert, 1, seat);
        if (sqlite3_bind_parameter_count(insert) > 1)
          sqlite3_bind_int(insert, 2, static_cast<int>(kSoakFirstUnit) + seat - 1);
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

  // Every seat's stored vote, by unit.
  bool StoredVotes(std::map<std::uint32_t, int>& votes) {
    votes.clear();
    const std::filesystem::path file = DataRoot() / "SeatInformation.DB";
    sqlite3* db = nullptr;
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

  // ---- The operator's steps ----

  // The tab whose page holds the component comes to the front.
  bool ShowPageOf(const std::string& component) {
    if (Value("visible " + component) == "1") return true;
    for (int index = 0; index < 12; ++index)
      if (Timed("select MainScPageControl " + std::to_string(index)).rfind("ok", 0) == 0 &&
          Value("visible " + component) == "1")
        return true;
    return Fail("no page shows " + component);
  }

  bool StartMeeting() {
    // The conference starts at the time of day: the time dialog's OK.
    if (!Step("click StartConferenceButton") || !Step("click OKButton")) return false;
    if (!WaitFor([&] { return Value("enabled StartConferenceButton") == "0"; }, std::chrono::seconds(10)))
      return Fail("the conference did not start");
    return ShowPageOf("SpeakerListTalkButton");
  }

  // The operator stops the conference (its stop time, then the attendance
  // dialog closed) and starts it again. The stop clears every request: the
  // meeting goes on from an empty list.
  bool RestartMeeting() {
    using namespace std::chrono_literals;
    if (!Step("click StopConferenceButton", 300s) || !Step("click OKButton", 300s)) return false;
    if (!WaitFor([&] { return Value("windows").find("SaveAttendanceForm") != std::string::npos; }, 300s))
      return Fail("the attendance dialog did not show at the stop");
    if (!Step("click CloseButton", 300s)) return false;
    if (!WaitFor([&] { return Value("enabled StartConferenceButton") == "1"; }, 300s))
      return Fail("the conference did not stop");
    delegates_.StartFrom({});
    const Steady::time_point began = Steady::now();
    if (!StartMeeting()) return false;
    std::fprintf(stderr, "program soak: %.1f s: conference stopped and started again (start %.1f s)\n", Seconds(),
                 std::chrono::duration<double>(Steady::now() - began).count());
    return true;
  }

  // The units in the speaker list as the window shows it (seat n is unit 1000 + n).
  bool ListUnits(std::set<std::uint32_t>& units) {
    units.clear();
    const std::string rows = Value("rows SpeakerListDBTable");
    if (rows.empty()) return Fail("the speaker list gave no row count");
    for (int row = 0, count = std::stoi(rows); row < count; ++row) {
      const std::string seat = Value("cell SpeakerListDBTable " + std::to_string(row) + " SeatNumber");
      if (seat.empty()) return false;  // the list changed while read
      units.insert(kSoakFirstUnit - 1 + static_cast<std::uint32_t>(std::stoul(seat)));
    }
    return true;
  }

  // The head of the list gets the floor (the row taken alone, as a Ctrl+click
  // selects it, then Talk); once the delegate speaks, the operator frees the
  // channels again.
  bool GiveFloor() {
    const std::string rows = Value("rows SpeakerListDBTable");
    if (rows.empty() || rows == "0") return true;
    // A list that changed between the steps (a withdrawal) leaves the floor to the next time.
    const std::string seat = Value("cell SpeakerListDBTable 0 SeatNumber");
    if (seat.empty() || Timed("row SpeakerListDBTable 0") != "ok" || Timed("row SpeakerListDBTable 0 add") != "ok" ||
        Timed("click SpeakerListTalkButton") != "ok")
      return true;
    ++out_->floorsGiven;
    const std::uint32_t head = kSoakFirstUnit - 1 + static_cast<std::uint32_t>(std::stoul(seat));
    Note(head, "given the floor");
    if (WaitFor(
            [&] {
              const std::string count = Value("rows SpeakerListDBTable");
              return count == "0" || Value("cell SpeakerListDBTable 0 SeatNumber") != seat;
            },
            std::chrono::seconds(20))) {
      delegates_.Served(head);
      Note(head, "left the list");
    }
    Idle(std::chrono::milliseconds(200));
    static const char* const kFree[] = {"FreeAudioChannel1Button", "FreeAudioChannel2Button", "FreeAudioChannel3Button",
                                        "FreePlatformButton"};
    for (const char* free : kFree)
      if (Value(std::string("enabled ") + free) == "1") Timed(std::string("click ") + free);
    WaitFor(
        [&] {
          for (const char* free : kFree)
            if (Value(std::string("enabled ") + free) != "0") return false;
          return true;
        },
        std::chrono::seconds(5));
    return true;
  }

  // Requests and withdrawals at random for a while, the list served every 3 s.
  bool Churn(std::chrono::milliseconds time) {
    const Steady::time_point end = Steady::now() + time;
    Steady::time_point nextFloor = Steady::now() + std::chrono::seconds(3);
    while (Steady::now() < end) {
      const std::string key = delegates_.NextKey();
      if (!sim_.Script({key})) return Fail("cu-sim refused: " + key);
      lastAction_ = "cu-sim: " + key;
      Note(static_cast<std::uint32_t>(std::stoul(key.substr(key.find(' ') + 1))), key.substr(0, key.find(' ')));
      Idle(delegates_.NextPause());
      if (Steady::now() >= nextFloor) {
        if (!GiveFloor()) return false;
        nextFloor = Steady::now() + std::chrono::seconds(3);
      }
    }
    return true;
  }

  // The list settles on the standing requests; what differs is lost or phantom.
  bool Settle() {
    std::set<std::uint32_t> shown;
    WaitFor([&] { return ListUnits(shown) && shown == delegates_.Standing(); }, std::chrono::seconds(30));
    if (!ListUnits(shown)) return Fail("the speaker list could not be read");
    const ListDifference d = CompareSpeakerList(delegates_.Standing(), shown, "program soak");
    // What the soak did with a lost request's unit, for the frame log.
    for (std::uint32_t u : delegates_.Standing())
      if (!shown.count(u))
        for (const std::string& event : history_[u])
          std::fprintf(stderr, "program soak: unit %u: %s\n", u, event.c_str());
    out_->requestsLost += d.lost;
    out_->requestsPhantom += d.phantom;
    std::fprintf(stderr, "program soak: %.1f s: %zu requests standing, %zu in the list\n", Seconds(),
                 delegates_.Standing().size(), shown.size());
    delegates_.StartFrom(shown);  // the next phase goes on from what the list holds
    return true;
  }

  bool NoProgressWindow() {
    const std::string windows = Value("windows");
    return windows.find("MainForm") != std::string::npos && windows.find("ProgressBarForm") == std::string::npos;
  }

  // A vote with every delegate's vote at random: the tab's fields and every
  // seat's stored vote against the votes cast.
  bool Vote() {
    using namespace std::chrono_literals;
    if (!ShowPageOf("VoteControlStartVoteModeScToolButton")) return false;
    if (!Step("click VoteControlStartVoteModeScToolButton", 300s)) return false;
    if (!WaitFor([&] { return NoProgressWindow() && Value("enabled VoteControlStartVoteScToolButton") == "1"; }, 300s))
      return Fail("vote mode did not reach every unit");
    // Vote mode clears the floor and every request: the list starts empty after it.
    delegates_.StartFrom({});
    if (!Step("click VoteControlStartVoteScToolButton")) return false;
    const SoakDelegates::Ballot ballot = delegates_.CastVotes();
    if (!sim_.Script(ballot.lines, 60s)) return Fail("the votes were not scripted");
    if (!WaitFor([&] { return Value("get NumberOfVotesMadeShow") == std::to_string(kSoakSeats); }, 300s))
      return Fail("the votes were not all read");
    if (!Step("click VoteControlVotingDoneScToolButton", 300s)) return false;
    if (!WaitFor([&] { return Value("enabled VoteControlResetVoteResultScToolButton") == "1"; }, 300s))
      return Fail("the vote did not finish");
    const int yes = std::atoi(Value("get YesVotesShow").c_str());
    const int no = std::atoi(Value("get NoVotesShow").c_str());
    const int abstain = std::atoi(Value("get AbstainVotesShow").c_str());
    int wrong = Miscounted(ballot, yes, no, abstain);
    std::map<std::uint32_t, int> stored;
    if (!StoredVotes(stored)) return false;
    int seatsWrong = 0;
    for (const auto& [unit, value] : ballot.byUnit) {
      const auto found = stored.find(unit);
      if (found == stored.end() || found->second != value) ++seatsWrong;
    }
    wrong += seatsWrong;
    if (wrong != 0)
      std::fprintf(stderr,
                   "program soak: vote %d cast yes %d no %d abstain %d; shown %d/%d/%d; %d seats stored another\n",
                   out_->votesRun + 1, ballot.cast[kSoakYes], ballot.cast[kSoakNo], ballot.cast[kSoakAbstain], yes, no,
                   abstain, seatsWrong);
    out_->votesMiscounted += wrong;
    ++out_->votesRun;
    std::fprintf(stderr, "program soak: %.1f s: vote %d counted\n", Seconds(), out_->votesRun);
    // The result is neither printed nor stored: the operator resets it all the same.
    if (!Step("answer Yes") || !Step("click VoteControlStopVoteModeScToolButton", 300s)) return false;
    if (!WaitFor([&] { return NoProgressWindow() && Value("enabled VoteControlStartVoteModeScToolButton") == "1"; },
                 300s))
      return Fail("vote mode did not end");
    if (!ShowPageOf("SpeakerListTalkButton")) return false;
    Idle(500ms);
    return true;
  }

  double Seconds() const { return std::chrono::duration<double>(Steady::now() - began_).count(); }

  // A unit's last events with the soak's time and the wall clock (as the frame log has it).
  void Note(std::uint32_t unit, const std::string& event) {
    std::vector<std::string>& events = history_[unit];
    const auto now = std::chrono::system_clock::now();
    const std::time_t whole = std::chrono::system_clock::to_time_t(now);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", std::localtime(&whole));
    const long ms =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    char line[96];
    std::snprintf(line, sizeof line, "%.3f s (%s.%03ld) %s", Seconds(), clock, ms, event.c_str());
    events.push_back(line);
    if (events.size() > 12) events.erase(events.begin());
  }

  std::filesystem::path root_;
  CuSimProcess sim_;
  ChildProcess program_;
  int run_ = 0;
  int commandFd_ = -1;
  int replyFd_ = -1;
  std::string replyBuffer_;
  SoakDelegates delegates_;
  ProgramSoakFigures* out_ = nullptr;
  std::string* error_ = nullptr;
  Steady::time_point began_ = Steady::now();
  Steady::time_point lastBeat_ = Steady::now();
  double heartbeatStall_ = 0;
  std::map<std::uint32_t, std::vector<std::string>> history_;
  std::string lastAction_;
};

}  // namespace vandrel::test
