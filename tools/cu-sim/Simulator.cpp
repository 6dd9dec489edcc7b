#include "tools/cu-sim/Simulator.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

namespace cusim {

using namespace std::chrono_literals;

namespace {
// 9600 baud, 8N1: ten bits a byte.
constexpr auto kByteTime = std::chrono::nanoseconds(1'041'667);
constexpr auto kSplitPause = 5ms;
constexpr auto kLateDelay = 1100ms;  // past the console's 1000 ms time-out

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
  if (errno || *end || v < low || v > high) return false;
  out = v;
  return true;
}
}  // namespace

std::optional<Fault> ParseFault(const std::string& text, std::string& error) {
  std::vector<std::string> w = Words(text);
  Fault fault;
  if (w.empty()) {
    error = "empty fault";
    return std::nullopt;
  }
  std::size_t next = 1;
  const std::string& kind = w[0];
  if (kind == "drop")
    fault.kind = FaultKind::Drop;
  else if (kind == "late")
    fault.kind = FaultKind::Late;
  else if (kind == "badcheck")
    fault.kind = FaultKind::BadCheck;
  else if (kind == "length6")
    fault.kind = FaultKind::Length6;
  else if (kind == "length39")
    fault.kind = FaultKind::Length39;
  else if (kind == "junk")
    fault.kind = FaultKind::Junk;
  else if (kind == "split")
    fault.kind = FaultKind::Split;
  else if (kind == "delay") {
    long ms = 0;
    if (w.size() < 2 || !ParseNumber(w[1], ms, 0, 60000)) {
      error = "delay needs milliseconds (0 to 60000)";
      return std::nullopt;
    }
    fault.kind = FaultKind::Delay;
    fault.delayMs = static_cast<int>(ms);
    next = 2;
  } else {
    error = "unknown fault '" + kind + "'";
    return std::nullopt;
  }
  if (next < w.size()) {
    long count = 0;
    if (w[next].size() < 2 || w[next][0] != 'x' || !ParseNumber(w[next].substr(1), count, 1, 1000000) ||
        next + 1 != w.size()) {
      error = "a fault's count is written x<count>";
      return std::nullopt;
    }
    fault.count = static_cast<int>(count);
  }
  return fault;
}

Simulator::Simulator(SimOptions options) : options_(std::move(options)), unit_(options_.unit), random_(options_.seed) {
  for (const Fault& f : options_.faults) faults_.push_back(f);
}

void Simulator::Note(const std::string& text) {
  if (log_) *log_ << text << std::endl;
}

void Simulator::Log(const char* direction, const Bytes& bytes, const std::string& note) {
  if (!log_) return;
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm tm{};
  localtime_r(&seconds, &tm);
  *log_ << std::put_time(&tm, "%Y-%m-%d %H:%M:%S") << '.' << std::setw(6) << std::setfill('0') << micros
        << std::setfill(' ') << ' ' << std::left << std::setw(3) << direction << std::right << ' ' << Hex(bytes);
  if (!note.empty()) *log_ << " ; " << note;
  *log_ << std::endl;
}

bool Simulator::OpenLine() {
  if (!pty_.Open()) {
    std::cerr << "cu-sim: " << pty_.LastError() << std::endl;
    return false;
  }
  std::cout << "pty " << pty_.SlavePath() << std::endl;
  return true;
}

void Simulator::PutOnLine(const Bytes& bytes, SimTime now) {
  if (!options_.pace) {
    out_.push_back({now, bytes});
    return;
  }
  SimTime at = std::max(now, lineFree_);
  for (std::uint8_t b : bytes) {
    out_.push_back({at, Bytes{b}});
    at += kByteTime;
  }
  lineFree_ = at;
}

void Simulator::Send(Bytes bytes, SimTime due, SimTime now, const std::string& note) {
  if (due > now) {
    scheduled_.push_back({due, std::move(bytes)});
    scheduledNotes_.push_back(note);
    return;
  }
  Log("out", bytes, note);
  PutOnLine(bytes, now);
}

void Simulator::SendReply(const Reply& reply, SimTime due) {
  SimTime now = SimClock::now();
  Bytes frame = Encode(reply.address, reply.payload);
  if (faults_.empty()) {
    Send(std::move(frame), due, now, "");
    return;
  }
  Fault fault = faults_.front();
  if (--faults_.front().count <= 0) faults_.pop_front();
  switch (fault.kind) {
    case FaultKind::Drop: Log("---", frame, "fault drop: reply not sent"); return;
    case FaultKind::Delay:
      Send(std::move(frame), due + std::chrono::milliseconds(fault.delayMs), now,
           "fault delay " + std::to_string(fault.delayMs));
      return;
    case FaultKind::Late: Send(std::move(frame), due + kLateDelay, now, "fault late"); return;
    case FaultKind::BadCheck:
      frame.back() ^= 0x5A;
      Send(std::move(frame), due, now, "fault badcheck");
      return;
    case FaultKind::Length6:
    case FaultKind::Length39:
      frame[1] = fault.kind == FaultKind::Length6 ? 6 : 39;
      Send(std::move(frame), due, now, fault.kind == FaultKind::Length6 ? "fault length6" : "fault length39");
      return;
    case FaultKind::Junk: {
      static const std::uint8_t kNoise[] = {0xFF, 0x00, 0x55, 0xAA, 0x7E, 0x80};
      frame.insert(frame.begin(), std::begin(kNoise), std::end(kNoise));
      Send(std::move(frame), due, now, "fault junk");
      return;
    }
    case FaultKind::Split: {
      std::size_t half = frame.size() / 2;
      Bytes first(frame.begin(), frame.begin() + half), second(frame.begin() + half, frame.end());
      Send(std::move(first), due, now, "fault split: first part");
      SimTime later = std::max({due, now, options_.pace ? lineFree_ : now}) + kSplitPause;
      Send(std::move(second), later, now, "fault split: second part");
      return;
    }
  }
}

void Simulator::HandleFrame(const SimFrame& frame, SimTime arrived) {
  Log("in", Encode(frame.address, frame.payload), "");
  std::optional<Reply> reply = unit_.Handle(frame, arrived);
  if (!reply) {
    Note("; no reply to code " + Hex(Bytes{frame.Code()}));
    return;
  }
  if (options_.demo && frame.Code() == 0x10 && frame.address != 0 && frame.Data(0) != 0) {
    auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 3000)(random_));
    demoVotes_.emplace_back(arrived + delay, frame.address);
  }
  SendReply(*reply, arrived + std::chrono::milliseconds(options_.replyDelayMs));
}

void Simulator::ReadLine(SimTime now) {
  std::uint8_t buffer[512];
  for (;;) {
    ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
    if (n <= 0) return;
    SimTime arrived = now;
    if (options_.pace) {
      inputFree_ = std::max(inputFree_, now) + kByteTime * n;
      arrived = inputFree_;
    }
    FrameScanner::Result result = scanner_.Feed(buffer, static_cast<std::size_t>(n));
    for (const Bytes& bad : result.rejected)
      Log("in", bad, bad.size() == 2 ? "bad length, dropped" : "bad check byte, dropped");
    for (const SimFrame& frame : result.frames) HandleFrame(frame, arrived);
  }
}

void Simulator::Flush(SimTime now) {
  for (std::size_t i = 0; i < scheduled_.size();) {
    if (scheduled_[i].due <= now) {
      Log("out", scheduled_[i].bytes, scheduledNotes_[i]);
      PutOnLine(scheduled_[i].bytes, now);
      scheduled_.erase(scheduled_.begin() + static_cast<std::ptrdiff_t>(i));
      scheduledNotes_.erase(scheduledNotes_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  while (!out_.empty() && out_.front().due <= now) {
    Outgoing& item = out_.front();
    ssize_t n = ::write(pty_.MasterFd(), item.bytes.data(), item.bytes.size());
    if (n < 0) return;  // the line is full; try again on the next wake
    if (static_cast<std::size_t>(n) < item.bytes.size()) {
      item.bytes.erase(item.bytes.begin(), item.bytes.begin() + n);
      return;
    }
    out_.pop_front();
  }
}

bool Simulator::ExecuteLine(const ScriptLine& line, SimTime now) {
  std::vector<std::string> w = Words(line.text);
  if (w.empty() || w[0][0] == '#') return true;
  auto fail = [&](const std::string& why) {
    std::cerr << "cu-sim: script line " << line.number << ": " << why << std::endl;
    return true;
  };
  auto unitArg = [&](std::size_t i, std::uint32_t& out) {
    long v = 0;
    if (i >= w.size() || !ParseNumber(w[i], v, 1, 0xFFFFFF)) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  };
  auto onOff = [&](std::size_t i, bool& out) {
    if (i >= w.size() || (w[i] != "on" && w[i] != "off")) return false;
    out = w[i] == "on";
    return true;
  };
  const std::string& cmd = w[0];
  std::uint32_t unit = 0;
  bool flag = false;
  long value = 0;
  if (cmd == "wait") {
    if (w.size() != 2 || !ParseNumber(w[1], value, 0, 86400000)) return fail("wait needs milliseconds");
    scriptResume_ = now + std::chrono::milliseconds(value);
    return false;
  }
  if (cmd == "request" || cmd == "withdraw") {
    if (!unitArg(1, unit) || (w.size() == 3 && w[2] != "right") || w.size() > 3) return fail(cmd + " UNIT [right]");
    bool right = w.size() == 3;
    bool ok = cmd == "request" ? unit_.PressKey(unit, right) : unit_.Withdraw(unit, right);
    if (!ok) return fail("unit " + w[1] + " is unknown or has no contact");
  } else if (cmd == "vote") {
    if (!unitArg(1, unit) || w.size() != 3 || !ParseNumber(w[2], value, 0, 4)) return fail("vote UNIT 0..4");
    if (!unit_.CastVote(unit, static_cast<std::uint8_t>(value))) return fail("unit " + w[1] + " cannot vote");
  } else if (cmd == "vote-raw") {
    if (!unitArg(1, unit) || w.size() != 3 || !ParseNumber(w[2], value, 0, 255)) return fail("vote-raw UNIT 0..255");
    if (!unit_.CastVote(unit, static_cast<std::uint8_t>(value), true)) return fail("unit " + w[1] + " cannot vote");
  } else if (cmd == "contact" || cmd == "answer-votes") {
    if (!unitArg(1, unit) || !onOff(2, flag) || w.size() != 3) return fail(cmd + " UNIT on|off");
    bool ok = cmd == "contact" ? unit_.SetContact(unit, flag) : unit_.SetAnswersVotes(unit, flag);
    if (!ok) return fail("unit " + w[1] + " is unknown");
  } else if (cmd == "status") {
    if (!unitArg(1, unit) || w.size() != 3 || !ParseNumber(w[2], value, 0, 255)) return fail("status UNIT 0..255");
    if (!unit_.SetStatus(unit, static_cast<std::uint8_t>(value))) return fail("unit " + w[1] + " is unknown");
  } else if (cmd == "add-unit") {
    if (!unitArg(1, unit) || w.size() != 2) return fail("add-unit UNIT");
    unit_.AddUnit(unit);
  } else if (cmd == "ring") {
    if (!onOff(1, flag) || w.size() != 2) return fail("ring on|off");
    unit_.Ring(flag);
  } else if (cmd == "line") {
    if (w.size() != 2) return fail("line STATE|auto");
    if (w[1] == "auto")
      unit_.SetLineState(std::nullopt);
    else if (ParseNumber(w[1], value, 0, 255))
      unit_.SetLineState(static_cast<std::uint8_t>(value));
    else
      return fail("line STATE|auto");
  } else if (cmd == "queue") {
    long size = 0;
    if (w.size() == 2 && w[1] == "auto")
      unit_.SetQueueStatus(std::nullopt);
    else if (w.size() == 3 && ParseNumber(w[1], value, 0, 65535) && ParseNumber(w[2], size, 0, 65535))
      unit_.SetQueueStatus(std::make_pair(static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(size)));
    else
      return fail("queue FREE SIZE|auto");
  } else if (cmd == "fault") {
    std::string error;
    std::optional<Fault> fault = ParseFault(line.text.substr(line.text.find("fault") + 5), error);
    if (!fault) return fail(error);
    faults_.push_back(*fault);
  } else if (cmd == "burst") {
    if (w.size() != 2 || !ParseNumber(w[1], value, 1, 10000)) return fail("burst COUNT");
    for (long i = 0; i < value; ++i) Send(Encode(0, Bytes{0x02}), now, now, "burst");
  } else if (cmd == "echo") {
    std::string text = line.text.substr(line.text.find("echo") + 4);
    text.erase(0, text.find_first_not_of(" \t"));
    std::cout << text << std::endl;
  } else if (cmd == "quit") {
    quit_ = true;
    return false;
  } else {
    return fail("unknown command '" + cmd + "'");
  }
  return true;
}

void Simulator::RunScript(SimTime now) {
  while (!script_.empty() && !quit_ && now >= scriptResume_) {
    ScriptLine line = script_.front();
    script_.pop_front();
    if (!ExecuteLine(line, now)) break;
  }
}

void Simulator::ReadScriptInput() {
  char buffer[4096];
  ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    stdinClosed_ = true;
    if (!scriptPartial_.empty()) script_.push_back({scriptPartial_, ++scriptNumber_});
    scriptPartial_.clear();
    return;
  }
  if (n < 0) return;
  scriptPartial_.append(buffer, static_cast<std::size_t>(n));
  std::size_t pos;
  while ((pos = scriptPartial_.find('\n')) != std::string::npos) {
    std::string text = scriptPartial_.substr(0, pos);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    script_.push_back({text, ++scriptNumber_});
    scriptPartial_.erase(0, pos + 1);
  }
}

void Simulator::Demo(SimTime now) {
  for (std::size_t i = 0; i < demoVotes_.size();) {
    if (demoVotes_[i].first <= now) {
      unit_.CastVote(demoVotes_[i].second,
                     static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 3)(random_)));
      demoVotes_.erase(demoVotes_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (now < nextDemo_) return;
  nextDemo_ = now + std::chrono::milliseconds(std::uniform_int_distribution<int>(1000, 4000)(random_));
  std::vector<std::uint32_t> present;
  for (const auto& [address, unit] : unit_.Units())
    if (unit.contact) present.push_back(address);
  if (present.empty()) return;
  std::uint32_t who = present[std::uniform_int_distribution<std::size_t>(0, present.size() - 1)(random_)];
  int roll = std::uniform_int_distribution<int>(0, 99)(random_);
  if (roll < 70)
    unit_.PressKey(who, false);
  else if (roll < 85)
    unit_.PressKey(who, true);
  else
    unit_.Withdraw(who, false);
}

SimTime Simulator::NextWake(SimTime now) const {
  SimTime wake = now + 100ms;
  if (!out_.empty()) wake = std::min(wake, out_.front().due);
  for (const Outgoing& s : scheduled_) wake = std::min(wake, s.due);
  if (!script_.empty()) wake = std::min(wake, std::max(now, scriptResume_));
  if (options_.demo) {
    wake = std::min(wake, nextDemo_);
    for (const auto& v : demoVotes_) wake = std::min(wake, v.first);
  }
  const Telephone& phone = unit_.Phone();
  if (phone.offHook && !phone.toDial.empty()) wake = std::min(wake, phone.nextDigit);
  return std::max(wake, now);
}

int Simulator::Run() {
  if (!options_.log.empty()) {
    if (options_.log == "-") {
      log_ = &std::cout;
    } else {
      logFile_.open(options_.log, std::ios::app);
      if (!logFile_) {
        std::cerr << "cu-sim: cannot open the log file " << options_.log << std::endl;
        return 2;
      }
      log_ = &logFile_;
    }
  }
  if (!options_.script.empty() && options_.script != "-") {
    std::ifstream in(options_.script);
    if (!in) {
      std::cerr << "cu-sim: cannot read the script " << options_.script << std::endl;
      return 2;
    }
    std::string text;
    while (std::getline(in, text)) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      script_.push_back({text, ++scriptNumber_});
    }
  }
  scriptFromStdin_ = options_.script == "-";

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd < 0) {
    std::cerr << "cu-sim: cannot watch signals: " << std::strerror(errno) << std::endl;
    return 2;
  }
  if (!OpenLine()) {
    ::close(signalFd);
    return 2;
  }
  SimTime start = SimClock::now();
  lineFree_ = inputFree_ = scriptResume_ = start;
  nextDemo_ = start + 1s;

  while (!quit_) {
    SimTime now = SimClock::now();
    unit_.Advance(now);
    RunScript(now);
    if (options_.demo) Demo(now);
    Flush(now);
    if (quit_) break;
    if (scriptFromStdin_ && stdinClosed_ && script_.empty()) break;

    now = SimClock::now();
    // Poll for whole milliseconds, then sleep the rest to the wake-up time:
    // paced bytes keep their 1.04 ms beat.
    SimTime wake = NextWake(now);
    auto timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count());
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
    if (fds[0].revents & POLLIN) ReadLine(SimClock::now());
  }
  Note("; cu-sim stops");
  ::close(signalFd);
  pty_.Close();
  return 0;
}

}  // namespace cusim
