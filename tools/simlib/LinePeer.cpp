/*
 * Runs a simulated serial peer on a pseudo-terminal from a single poll loop. Bytes read from the
 * pty master go to the derived class through Received; its replies come back through Send, wait in
 * scheduled_ until they are due, then move to out_, from which Flush writes them to the pty.
 * Script lines from a file or stdin queue in script_ and run between polls, the built-in commands
 * here and the others through Execute. A hang-up closes the pty and drops both output queues until
 * the loop opens a new line.
 */
#include "tools/simlib/LinePeer.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

namespace simlib {

using namespace std::chrono_literals;

std::string Hex(const Bytes& bytes) {
  std::string text;
  char cell[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", bytes[i]);
    text += cell;
  }
  return text;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool ParseNumber(const std::string& text, long& out, long low, long high) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 0);
  // *end refuses trailing text such as "12ms", and errno catches a value too large for long. Base
  // 0 picks the base from the prefix: "0x10" is 16 and "010" is 8. On failure out keeps its old
  // value.
  if (errno || *end || v < low || v > high) return false;
  out = v;
  return true;
}

bool ParseRepeat(const std::string& word, int& count) {
  long v = 0;
  if (word.size() < 2 || word[0] != 'x' || !ParseNumber(word.substr(1), v, 1, 1000000)) return false;
  count = static_cast<int>(v);
  return true;
}

// Keeps the inner spacing that Words would lose: "echo a  b" gives "a  b". A line with a single
// word gives an empty string.
std::string AfterFirstWord(const std::string& text) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  std::size_t gap = text.find_first_of(" \t", start);
  if (gap == std::string::npos) return {};
  std::size_t rest = text.find_first_not_of(" \t", gap);
  return rest == std::string::npos ? std::string() : text.substr(rest);
}

bool FrameLog::Open(const std::string& target, std::string& error) {
  // With no target out_ stays null, which turns Note and Frame into no-ops; callers need not ask
  // first.
  if (target.empty()) return true;
  if (target == "-") {
    out_ = &std::cout;
    return true;
  }
  file_.open(target, std::ios::app);
  if (!file_) {
    error = "cannot open the log file " + target;
    return false;
  }
  out_ = &file_;
  return true;
}

void FrameLog::Note(const std::string& text) {
  if (out_) *out_ << text << std::endl;
}

void FrameLog::Frame(const char* direction, const Bytes& bytes, const std::string& note, std::optional<SimTime> at) {
  if (!out_) return;
  auto now = std::chrono::system_clock::now();
  // A steady-clock time has no calendar date, so its distance from the steady now is added to the
  // wall clock: a time 5 ms ahead is stamped 5 ms after the present.
  if (at) now += std::chrono::duration_cast<std::chrono::system_clock::duration>(*at - SimClock::now());
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm tm{};
  localtime_r(&seconds, &tm);
  *out_ << std::put_time(&tm, "%Y-%m-%d %H:%M:%S") << '.' << std::setw(6) << std::setfill('0') << micros
        << std::setfill(' ') << ' ' << std::left << std::setw(3) << direction << std::right << ' ' << Hex(bytes);
  if (!note.empty()) *out_ << " ; " << note;
  *out_ << std::endl;
}

LinePeer::LinePeer(std::string program, LineOptions options)
    : program_(std::move(program)), options_(std::move(options)) {}

LinePeer::~LinePeer() {
  // Covers the ways out of Run that don't reach CloseLine. When Run finds something other than a
  // symbolic link at the path, it empties options_.link so that this unlink leaves it alone.
  if (!options_.link.empty()) ::unlink(options_.link.c_str());
}

bool LinePeer::OpenLine() {
  if (!pty_.Open()) {
    std::cerr << program_ << ": " << pty_.LastError() << std::endl;
    return false;
  }
  if (!options_.link.empty()) {
    // A new link beside the old one, renamed over it: whoever opens the path
    // finds either the old line or the new one, never nothing half made.
    std::string temporary = options_.link + ".new";
    ::unlink(temporary.c_str());
    // symlink fails when its name already exists, which is why a leftover ".new" is removed first.
    if (::symlink(pty_.SlavePath().c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), options_.link.c_str()) != 0) {
      std::cerr << program_ << ": cannot link " << options_.link << ": " << std::strerror(errno) << std::endl;
      ::unlink(temporary.c_str());
      pty_.Close();
      return false;
    }
  }
  // Printed again after each hang-up, since the new pty may have another path. endl flushes, so a
  // program reading this through a pipe sees it at once.
  std::cout << "pty " << pty_.SlavePath() << std::endl;
  return true;
}

// The link goes before the pty: once the pty is closed its number is free for
// the next one made on the machine, and a console that opens the link again
// must then find nothing rather than another program's line.
void LinePeer::CloseLine() {
  if (!options_.link.empty()) ::unlink(options_.link.c_str());
  pty_.Close();
}

// May be called from inside Received or a script command, in the middle of a loop pass. That is
// why ReadLine and Run test hungUp_ again before they touch the pty. Replies still waiting are
// lost, not sent on the new line.
void LinePeer::HangUp(std::chrono::milliseconds duration, SimTime now) {
  log_.Note("; line hung up for " + std::to_string(duration.count()) + " ms");
  CloseLine();
  out_.clear();
  scheduled_.clear();
  hungUp_ = true;
  lineBack_ = now + duration;
}

void LinePeer::PutOnLine(const Bytes& bytes, SimTime now) {
  if (!options_.pace) {
    out_.push_back({now, bytes, {}});
    return;
  }
  // Starts behind the bytes already queued. Three bytes on an idle line at time t are due at t, t
  // + 1.04 ms and t + 2.08 ms, and lineFree_ becomes t + 3.125 ms. Each byte is its own entry so
  // that Flush can release them one at a time.
  SimTime at = std::max(now, lineFree_);
  for (std::uint8_t b : bytes) {
    out_.push_back({at, Bytes{b}, {}});
    at += kByteTime;
  }
  lineFree_ = at;
}

void LinePeer::Send(Bytes bytes, SimTime due, const std::string& note) {
  if (hungUp_) {
    log_.Frame("---", bytes, "the line is down");
    return;
  }
  SimTime now = SimClock::now();
  if (due > now) {
    // Not logged yet: Flush writes the log entry when the reply falls due, so the log follows the
    // order on the line.
    scheduled_.push_back({due, std::move(bytes), note});
    return;
  }
  log_.Frame("out", bytes, note);
  PutOnLine(bytes, now);
}

void LinePeer::ReadLine(SimTime now) {
  std::uint8_t buffer[512];
  for (;;) {
    ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
    // Reads until nothing is left, which needs a non-blocking master; a blocking one would stall
    // the whole loop here.
    if (n <= 0) return;
    SimTime arrived = now;
    if (options_.pace) {
      // The pty delivers a chunk at once, so its arrival is computed as if it had come at line
      // speed: 8 bytes on an idle line at t count as arrived at t + 8.33 ms. A chunk that follows
      // too soon is added to the end of the previous one.
      inputFree_ = std::max(inputFree_, now) + kByteTime * n;
      arrived = inputFree_;
    }
    Received(buffer, static_cast<std::size_t>(n), arrived);
    if (hungUp_) return;  // a script or a reply may have hung the line up
  }
}

void LinePeer::Flush(SimTime now) {
  // Due replies go on the line in the order they fall due.
  std::stable_sort(scheduled_.begin(), scheduled_.end(),
                   [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
  std::size_t due = 0;
  // After the sort the due replies are at the front, so they can be erased together below. The
  // stable sort keeps replies with equal times in the order of their Send calls.
  while (due < scheduled_.size() && scheduled_[due].due <= now) {
    log_.Frame("out", scheduled_[due].bytes, scheduled_[due].note);
    PutOnLine(scheduled_[due].bytes, now);
    ++due;
  }
  scheduled_.erase(scheduled_.begin(), scheduled_.begin() + static_cast<std::ptrdiff_t>(due));
  while (!out_.empty() && out_.front().due <= now) {
    Outgoing& item = out_.front();
    ssize_t n = ::write(pty_.MasterFd(), item.bytes.data(), item.bytes.size());
    if (n < 0) return;  // the line is full; try again on the next wake
    // After a short write the unsent rest stays at the front of the queue, so no later bytes can
    // overtake it.
    if (static_cast<std::size_t>(n) < item.bytes.size()) {
      item.bytes.erase(item.bytes.begin(), item.bytes.begin() + n);
      return;
    }
    out_.pop_front();
  }
}

// True lets RunScript go on to the next line, false ends its pass. A bad line is reported and
// still returns true, so one mistake doesn't stop the script.
bool LinePeer::ExecuteLine(const ScriptLine& line, SimTime now) {
  std::vector<std::string> w = Words(line.text);
  if (w.empty() || w[0][0] == '#') return true;
  auto fail = [&](const std::string& why) {
    std::cerr << program_ << ": script line " << line.number << ": " << why << std::endl;
    return true;
  };
  const std::string& cmd = w[0];
  if (cmd == "wait") {
    long ms = 0;
    if (w.size() != 2 || !ParseNumber(w[1], ms, 0, 86400000)) return fail("wait needs milliseconds");
    scriptResume_ = now + std::chrono::milliseconds(ms);
    return false;
  }
  if (cmd == "echo") {
    std::cout << AfterFirstWord(line.text) << std::endl;
    return true;
  }
  if (cmd == "quit") {
    quit_ = true;
    return false;
  }
  std::string error = Execute(w, line.text, now);
  if (!error.empty()) return fail(error);
  // Execute may have called Quit, and then no further line may run.
  return !quit_;
}

void LinePeer::RunScript(SimTime now) {
  while (!script_.empty() && !quit_ && now >= scriptResume_) {
    ScriptLine line = script_.front();
    // Removed before it runs: a wait ends the pass by returning false and must not be executed
    // again when the script resumes.
    script_.pop_front();
    if (!ExecuteLine(line, now)) break;
  }
}

void LinePeer::ReadScriptInput() {
  char buffer[4096];
  // One read per poll result, because stdin may be blocking and a second read could hang the loop.
  ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    stdinClosed_ = true;
    // A last line without a newline still counts as a line.
    if (!scriptPartial_.empty()) script_.push_back({scriptPartial_, ++scriptNumber_});
    scriptPartial_.clear();
    return;
  }
  if (n < 0) return;
  scriptPartial_.append(buffer, static_cast<std::size_t>(n));
  std::size_t pos;
  // A read can end in mid-line: "wait 5\nec" queues "wait 5" and keeps "ec" until the rest
  // arrives.
  while ((pos = scriptPartial_.find('\n')) != std::string::npos) {
    std::string text = scriptPartial_.substr(0, pos);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    script_.push_back({text, ++scriptNumber_});
    scriptPartial_.erase(0, pos + 1);
  }
}

// Takes the earliest of the peer's own wish, queued output, held replies, the script and the
// line's return. A time already past becomes now, so the poll timeout is never negative.
SimTime LinePeer::Wake(SimTime now) const {
  SimTime wake = NextWake(now);
  if (!out_.empty()) wake = std::min(wake, out_.front().due);
  for (const Outgoing& s : scheduled_) wake = std::min(wake, s.due);
  if (!script_.empty()) wake = std::min(wake, std::max(now, scriptResume_));
  if (hungUp_) wake = std::min(wake, lineBack_);
  return std::max(wake, now);
}

int LinePeer::Run() {
  std::string error;
  if (!log_.Open(options_.log, error)) {
    std::cerr << program_ << ": " << error << std::endl;
    return 2;
  }
  if (!options_.script.empty() && options_.script != "-") {
    std::ifstream in(options_.script);
    if (!in) {
      std::cerr << program_ << ": cannot read the script " << options_.script << std::endl;
      return 2;
    }
    std::string text;
    while (std::getline(in, text)) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      script_.push_back({text, ++scriptNumber_});
    }
  }
  scriptFromStdin_ = options_.script == "-";
  if (!options_.link.empty()) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link left by an earlier run is accepted and
    // replaced.
    if (::lstat(options_.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      std::cerr << program_ << ": " << options_.link << " exists and is no symbolic link" << std::endl;
      options_.link.clear();  // not ours to remove
      return 2;
    }
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Blocked, the signals no longer kill the process but arrive through signalFd, so the loop can
  // end normally and CloseLine can remove the link.
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd < 0) {
    std::cerr << program_ << ": cannot watch signals: " << std::strerror(errno) << std::endl;
    return 2;
  }
  if (!OpenLine()) {
    ::close(signalFd);
    return 2;
  }
  SimTime start = SimClock::now();
  lineFree_ = inputFree_ = scriptResume_ = start;

  while (!quit_) {
    SimTime now = SimClock::now();
    if (hungUp_ && now >= lineBack_) {
      hungUp_ = false;
      if (!OpenLine()) break;
      // Pacing starts afresh, as bytes of the old line must not delay the new one.
      lineFree_ = inputFree_ = now;
      log_.Note("; line back on " + pty_.SlavePath());
    }
    // Advance and the script come before Flush, so what they queue for now goes out in this same
    // pass.
    Advance(now);
    RunScript(now);
    if (!hungUp_) Flush(now);
    if (quit_) break;
    // A script file doesn't end the run this way; the peer goes on serving the line after its last
    // line.
    if (scriptFromStdin_ && stdinClosed_ && script_.empty()) break;

    now = SimClock::now();
    // Poll for whole milliseconds, then sleep the rest to the wake-up time:
    // paced bytes keep their 1.04 ms beat.
    SimTime wake = Wake(now);
    // The cast cuts off fractions: a wake-up 2.7 ms away polls for 2 ms and sleeps the other 0.7
    // ms.
    auto timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count());
    // poll skips entries with a negative descriptor, so the hung-up pty and an unused stdin can
    // keep their places in the array.
    pollfd fds[3] = {{pty_.MasterFd(), POLLIN, 0}, {signalFd, POLLIN, 0}, {-1, POLLIN, 0}};
    if (scriptFromStdin_ && !stdinClosed_) fds[2].fd = STDIN_FILENO;
    int r = ::poll(fds, 3, timeoutMs);
    if (r == 0) std::this_thread::sleep_until(wake);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    if (fds[1].revents & POLLIN) break;  // SIGTERM or SIGINT: leave cleanly
    // Script input first: a line written before a request must act on it.
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadScriptInput();
    RunScript(SimClock::now());
    // The script may have hung up the line since poll returned, which would make fds[0] out of
    // date.
    if (!hungUp_ && (fds[0].revents & POLLIN)) ReadLine(SimClock::now());
  }
  log_.Note("; " + program_ + " stops");
  ::close(signalFd);
  CloseLine();
  return 0;
}

}  // namespace simlib
