/*
 * Turns one set-up into a running engine and takes it down again. Start opens the line, then makes
 * the call queue, the link and the controller, which gets raw pointers to the other two; Stop
 * releases them in the opposite order, so no pointer outlives its target. The engine pointer
 * doubles as the running flag, and failures come back as a status with a detail text.
 */
#include "engine/ConferenceCore.h"

#include <utility>

namespace vandrel {

const char* ConferenceCoreErrorName(ConferenceCoreError error) {
  switch (error) {
    case ConferenceCoreError::None: return "None";
    case ConferenceCoreError::AlreadyRunning: return "AlreadyRunning";
    case ConferenceCoreError::NoHost: return "NoHost";
    case ConferenceCoreError::PortNotOpened: return "PortNotOpened";
    case ConferenceCoreError::LinkNotStarted: return "LinkNotStarted";
    case ConferenceCoreError::TablesNotOpened: return "TablesNotOpened";
  }
  return "Unknown";
}

ConferenceCore::ConferenceCore(ConferenceCoreSetup setup) : setup_(std::move(setup)) {}

ConferenceCore::~ConferenceCore() { Stop(); }

ConferenceCoreStatus ConferenceCore::OpenPort() {
  // A caller's port leaves openedPort_ null, which is how ClosePort knows not to close it.
  if (setup_.linkPort) {
    if (!setup_.linkPort->IsOpen()) return {ConferenceCoreError::PortNotOpened, "the given port is not open"};
    return {};
  }
  SerialPort& port = setup_.serialPort ? *setup_.serialPort : CentralUnitPortHandle;
  // A number above 0 wins over the path: with portNumber 3 and a portDevice both set, the path is
  // not looked at.
  const bool opened = setup_.portNumber > 0 ? OpenCentralUnitPort(port, setup_.portNumber) == 1
                                            : OpenCentralUnitDevice(port, setup_.portDevice) == 1;
  if (!opened) return {ConferenceCoreError::PortNotOpened, port.LastError()};
  port.Purge(true, true);
  // Set only after a successful open, so a failed one leaves ClosePort nothing to close.
  openedPort_ = &port;
  portAdapter_ = std::make_unique<SerialLinkPort>(port);
  return {};
}

void ConferenceCore::ClosePort() {
  // The adapter works on the serial port, so it goes before the port is closed.
  portAdapter_.reset();
  if (openedPort_) openedPort_->Close();
  openedPort_ = nullptr;
}

ConferenceCoreStatus ConferenceCore::Start() {
  if (Running()) return {ConferenceCoreError::AlreadyRunning, "the core is running"};
  if (!setup_.host) return {ConferenceCoreError::NoHost, "the set-up names no host"};

  ConferenceCoreStatus status = OpenPort();
  if (!status.Ok()) return status;

  calls_ = std::make_unique<VCLSynchThread>();

  LinkPort& port = setup_.linkPort ? *setup_.linkPort : *portAdapter_;
  link_ = std::make_unique<sercomm>(true, &port, setup_.linkClock, setup_.linkThreading);
  link_->Resume();
  if (!link_->SetPortActive(true, false)) {
    Stop();
    return {ConferenceCoreError::LinkNotStarted, "the link did not answer the start of the port"};
  }

  ConferenceEngineSetup engine;
  engine.link = link_.get();
  engine.calls = calls_.get();
  engine.host = setup_.host;
  engine.dataRoot = setup_.dataRoot;
  engine.speakerListLock = &speakerListLock_;
  engine.replyListLock = &replyListLock_;
  engine.speakingChannelLock = &speakingChannelLock_;
  engine.sound = setup_.sound;
  engine.camera = setup_.camera;
  engine.startTimer = setup_.startTimer;
  engine.parameters = setup_.parameters;
  engine.onLog = setup_.onLog;
  engine_ = std::make_unique<ConferenceController>(true, std::move(engine));
  if (!engine_->TablesOpen()) {
    // Copied before Stop(), which destroys the engine that is asked for it.
    const std::string reason = engine_->TablesError();
    Stop();
    return {ConferenceCoreError::TablesNotOpened, reason};
  }
  if (setup_.runEngineThread) engine_->ResumeEngine();
  return {};
}

void ConferenceCore::Stop() {
  // The engine first: its destructor ends the thread and waits for the pass
  // under way, which may still be waiting for a reply on the link.
  engine_.reset();
  // Null when Start() never got as far as the link, or after an earlier Stop().
  if (link_) {
    link_->SetPortActive(false, false);
    link_.reset();
  }
  calls_.reset();
  ClosePort();
}

}  // namespace vandrel
