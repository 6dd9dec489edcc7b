#pragma once

// The conference engine as a test or a benchmark runs it: a data root with
// fresh work tables, a ConferenceCore over a port in memory or over a cu-sim
// child (its frame log kept), the recording host and the engine's log lines.
//
//   EngineRig rig;
//   ASSERT_TRUE(rig.StartSimulator({"--firmware", "2.06"}, error)) << error;
//   ASSERT_TRUE(rig.StartCore(EngineRig::Stepped).Ok());
//   rig.Engine().Pass();

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QVariant>

#include "engine/ConferenceCore.h"
#include "platform/os/SerialPort.h"
#include "tests/support/engine/CuSimProcess.h"
#include "tests/support/engine/FakeLinkPort.h"
#include "tests/support/engine/RecordingHost.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel {
class Table;
}

namespace vandrel::test {

// A seat as the vote machine reads it.
struct VoterSeat {
  int seat = 0;
  int unit = 0;
  int present = 1;
  int doesVote = 1;
  double weight = 1.0;
};

class EngineRig {
 public:
  // Running: the engine's thread and its timer run. Stepped: neither; the
  // test calls Pass() and TimerTick() (and may start the thread later with
  // ResumeEngine()).
  enum Mode { Running, Stepped };

  EngineRig();
  ~EngineRig();  // Stop()
  EngineRig(const EngineRig&) = delete;
  EngineRig& operator=(const EngineRig&) = delete;

  // Before the core starts: the data root and its seat table.
  const std::filesystem::path& DataRoot() const { return dataRoot_; }
  void AddVoters(const std::vector<VoterSeat>& seats);
  // Opens the seat table and hands it to fill (which appends and posts rows).
  void FillSeats(const std::function<void(Table&)>& fill);
  // Writes a seat's fields behind the engine, as the operator's windows do
  // through their own session: the engine reads them once told
  // (RequestSeatInformationRefresh) or at its next transaction. False when no
  // row has that seat number.
  bool WriteSeatRow(int seat, std::initializer_list<std::pair<const char*, QVariant>> values);
  // The seat's field as the seat table holds it; an invalid value when no
  // row has that seat number.
  QVariant SeatField(int seat, const char* name);

  // Starts cu-sim with its frame log in SimLog() and the options given; the
  // core then runs over its pseudo-terminal. Without it the core runs over
  // Port(), the port in memory. False with error set when it cannot start.
  bool StartSimulator(const std::vector<std::string>& options, std::string& error);

  // The core's set-up as the rig fills it at StartCore (port, host, data root,
  // log hook, mode); a test sets anything else here first (sound, camera,
  // parameters, the link's threading, a host of its own instead of Host()).
  ConferenceCoreSetup& Setup() { return setup_; }
  ConferenceCoreStatus StartCore(Mode mode = Running);
  // The program ends without its shut-down (killed) and starts again: a new
  // core over the same line and data root, knowing nothing of the last one.
  ConferenceCoreStatus RestartCore(Mode mode = Running);
  // Stops the core, then the simulator. Also done by the destructor.
  void Stop();

  ConferenceCore& Core() { return *core_; }
  ConferenceController& Engine() { return core_->Engine(); }
  VCLSynchThread& Calls() { return core_->Calls(); }
  RecordingHost& Host() { return host_; }
  FakeLinkPort& Port() { return fakePort_; }
  SerialPort& SimulatorPort() { return serialPort_; }
  CuSimProcess& Simulator() { return sim_; }
  bool SimulatorRunning() const { return simulating_; }

  const std::filesystem::path& SimLog() const { return simLog_; }
  std::vector<LoggedFrame> Frames() const { return ReadSimLog(simLog_); }
  std::vector<LoggedFrame> FramesReceived() const { return test::FramesReceived(simLog_); }

  // True when a line the engine logged contains the part.
  bool Logged(const std::string& part) const;
  // Every line the engine logged, one to a line: what a failed wait prints.
  std::string LogText() const;

 private:
  std::filesystem::path dataRoot_;
  std::filesystem::path simLog_;
  FakeLinkPort fakePort_;
  SerialPort serialPort_;
  CuSimProcess sim_;
  bool simulating_ = false;
  RecordingHost host_;
  mutable std::mutex logMutex_;
  std::vector<std::string> logged_;
  ConferenceCoreSetup setup_;
  std::unique_ptr<ConferenceCore> core_;  // last: it stops before the rest goes
};

// A fresh folder with copies of the build's empty work tables.
std::filesystem::path MakeEngineDataRoot();

}  // namespace vandrel::test
