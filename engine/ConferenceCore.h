#pragma once

// The engine's composition root: from one set-up it builds the port to the
// central unit, the link thread, the main-thread call queue, the list locks
// and the ConferenceController, starts them in that order and stops them in
// the reverse one. The program's entry and the engine harness start the
// engine through it; tests do too, over a port in memory or a simulator.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/ConferenceHost.h"
#include "engine/commthrd.h"
#include "engine/confcont.h"
#include "engine/vclsynch.h"
#include "platform/os/Clock.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/SerialPort.h"

namespace vandrel {

struct CentralUnitParameters;

struct ConferenceCoreSetup {
  // The line to the central unit; the first of these that is given: a port
  // of the caller's (a test's port in memory; the core neither opens nor
  // closes it), a port number n (COMn, found through the port mapping), a
  // device path.
  LinkPort* linkPort = nullptr;
  int portNumber = 0;
  std::string portDevice;
  // The serial port the number or the path is opened on; null is the
  // program's CentralUnitPortHandle.
  SerialPort* serialPort = nullptr;
  // The link's clock (null: the system clock) and its thread; with
  // Threading::Manual a test runs the link's passes.
  Clock* linkClock = nullptr;
  sercomm::Threading linkThreading = sercomm::Threading::Own;

  // The engine. The host must outlive the core.
  ConferenceHost* host = nullptr;
  std::filesystem::path dataRoot;  // the work tables must exist there
  WarningSound* sound = nullptr;
  CameraTracking* camera = nullptr;
  CentralUnitParameters* parameters = nullptr;  // null: the program-wide block
  // Where the engine's problems go besides the event log, which the engine
  // writes itself (a harness's output, a test's list); not the event log again.
  std::function<void(std::int32_t code, const std::string& text)> onLog;
  // The engine's thread and its 100 ms timer on the main thread. A test that
  // steps Pass() and TimerTick() by hand turns both off; the thread can still
  // be started later with ResumeEngine().
  bool runEngineThread = true;
  bool startTimer = true;
};

enum class ConferenceCoreError {
  None,
  AlreadyRunning,   // Start() on a running core
  NoHost,           // the set-up names no host
  PortNotOpened,    // the port cannot be opened (the port's reason in the detail)
  LinkNotStarted,   // the link did not take the port into service
  TablesNotOpened,  // the engine cannot open the work tables in the data root (the file and reason in the detail)
};

struct ConferenceCoreStatus {
  ConferenceCoreError error = ConferenceCoreError::None;
  std::string detail;
  bool Ok() const { return error == ConferenceCoreError::None; }
};

// Main thread only (the call queue's and the engine's timers live there).
class ConferenceCore {
 public:
  explicit ConferenceCore(ConferenceCoreSetup setup);
  ~ConferenceCore();  // stops
  ConferenceCore(const ConferenceCore&) = delete;
  ConferenceCore& operator=(const ConferenceCore&) = delete;

  // Opens the port, starts the call queue and the link, builds the engine
  // (suspended) and starts its thread. A step that fails undoes the steps
  // before it and names itself in the result; the core is then stopped and
  // can be started again.
  ConferenceCoreStatus Start();
  // Ends the engine's thread (a pass in the middle of an exchange finishes
  // it first, bounded by the reply timeout), stops the link, ends the call
  // queue and closes a port the core opened. Does nothing on a stopped core.
  void Stop();
  bool Running() const { return engine_ != nullptr; }

  // While running.
  ConferenceController& Engine() { return *engine_; }
  sercomm& Link() { return *link_; }
  VCLSynchThread& Calls() { return *calls_; }

  // The list locks live as long as the core.
  CriticalSection& SpeakerListLock() { return speakerListLock_; }
  CriticalSection& ReplyListLock() { return replyListLock_; }
  CriticalSection& SpeakingChannelLock() { return speakingChannelLock_; }

  const ConferenceCoreSetup& Setup() const { return setup_; }

 private:
  ConferenceCoreStatus OpenPort();
  void ClosePort();

  ConferenceCoreSetup setup_;
  CriticalSection speakerListLock_, replyListLock_, speakingChannelLock_;
  // Built by Start() in this order, torn down by Stop() in the reverse one.
  SerialPort* openedPort_ = nullptr;  // the serial port the core opened, if any
  std::unique_ptr<LinkPort> portAdapter_;
  std::unique_ptr<VCLSynchThread> calls_;
  std::unique_ptr<sercomm> link_;
  std::unique_ptr<ConferenceController> engine_;
};

// The error's name ("PortNotOpened").
const char* ConferenceCoreErrorName(ConferenceCoreError error);

}  // namespace vandrel
