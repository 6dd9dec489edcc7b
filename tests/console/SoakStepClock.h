#pragma once

// SoakStepClock: the main thread's absences from its event loop during the
// meeting under load, each with the steps that ran in it.

#include <chrono>
#include <cstdio>
#include <string>

namespace vandrel::test {

// The main thread's absences from its event loop, each with what ran in it:
// a 5 ms beat notes every gap; the rig names its steps. Time spent in the
// rig's own checks (its table reads) is not the program's and is taken out.
class SoakStepClock {
 public:
  using Steady = std::chrono::steady_clock;
  static constexpr double kBeatMs = 5;
  static constexpr double kReportedMs = 50;
  static constexpr double kLongMs = 100;  // the goal for the longest

  class Scope {
   public:
    Scope(SoakStepClock& clock, const char* name, bool rigOwn)
        : clock_(clock), outer_(clock.step_), outerOwn_(clock.own_), start_(Steady::now()) {
      clock_.step_ = name;
      clock_.own_ = rigOwn;
      clock_.Note(name);
    }
    ~Scope() {
      const double ms = std::chrono::duration<double, std::milli>(Steady::now() - start_).count();
      if (clock_.own_) {
        clock_.ownMs_ += ms;
      } else if (ms > clock_.slowestHandlerMs_) {
        clock_.slowestHandlerMs_ = ms;
        clock_.slowestHandler_ = clock_.step_;
      }
      clock_.step_ = outer_;
      clock_.own_ = outerOwn_;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    SoakStepClock& clock_;
    const char* outer_;
    bool outerOwn_;
    Steady::time_point start_;
  };

  // Each absence over kReportedMs goes to stderr with its steps (the benchmark's record).
  bool reportGaps = false;

  // A window handler the rig calls, timed.
  Scope Handler(const char* name) { return Scope(*this, name, false); }
  // The rig's own synchronous work, kept out of the stall figure.
  Scope Own(const char* name) { return Scope(*this, name, true); }

  void Start() {
    lastBeat_ = Steady::now();
    ownMs_ = 0;
    steps_ = step_;
    maxStallMs_ = 0;
    longStalls_ = 0;
  }
  void Beat() {
    const Steady::time_point now = Steady::now();
    const double gap = std::chrono::duration<double, std::milli>(now - lastBeat_).count() - kBeatMs;
    const double program = gap - ownMs_;
    if (reportGaps && program > kReportedMs)
      std::fprintf(stderr, "soak: main thread away %.0f ms (%.0f ms the rig's own) in: %s\n", gap, ownMs_,
                   steps_.c_str());
    if (program > kLongMs) ++longStalls_;
    if (program > maxStallMs_) {
      maxStallMs_ = program;
      maxStallSteps_ = steps_;
    }
    lastBeat_ = now;
    ownMs_ = 0;
    steps_ = step_;
  }
  double MaxStallMs() const { return maxStallMs_; }
  // Absences longer than kLongMs.
  long LongStalls() const { return longStalls_; }
  const std::string& MaxStallSteps() const { return maxStallSteps_; }
  double SlowestHandlerMs() const { return slowestHandlerMs_; }
  const std::string& SlowestHandler() const { return slowestHandler_; }

 private:
  void Note(const char* name) {
    if (steps_.find(name) == std::string::npos) steps_ += std::string(steps_.empty() ? "" : ", ") + name;
  }
  const char* step_ = "events";
  bool own_ = false;
  std::string steps_;
  Steady::time_point lastBeat_ = Steady::now();
  double ownMs_ = 0;
  double maxStallMs_ = 0;
  long longStalls_ = 0;
  std::string maxStallSteps_;
  double slowestHandlerMs_ = 0;
  std::string slowestHandler_;
};

}  // namespace vandrel::test
