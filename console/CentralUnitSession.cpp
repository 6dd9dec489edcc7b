#include "console/CentralUnitSession.h"

#include <poll.h>

#include <QCoreApplication>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/ScCommon.h"
#include "engine/CentralUnitConversation.h"
#include "engine/CentralUnitParameters.h"
#include "engine/StringTable.h"
#include "platform/os/DialogService.h"
#include "platform/os/MainThread.h"
#include "platform/os/SerialPort.h"

namespace vandrel {

// The line of a port that could not be opened at start: nothing arrives and
// what is written goes nowhere, so every exchange ends in its time-out, as on
// a line without a central unit; once a port is opened in its place (the
// Settings dialog's port change) it carries that port's traffic.
class CentralUnitSession::SwitchableLinkPort final : public LinkPort {
 public:
  void Attach(SerialPort* port) { port_ = port ? std::make_unique<SerialLinkPort>(*port) : nullptr; }
  bool Attached() const { return port_ != nullptr; }
  bool IsOpen() const override { return port_ ? port_->IsOpen() : true; }
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override { return port_ ? port_->Read(buffer, size) : 0; }
  ssize_t Write(const std::uint8_t* data, std::size_t size) override {
    return port_ ? port_->Write(data, size) : static_cast<ssize_t>(size);
  }
  bool WaitReadable(int timeoutMs, int wakeFd) override {
    if (port_) return port_->WaitReadable(timeoutMs, wakeFd);
    pollfd wake{wakeFd, POLLIN, 0};
    ::poll(&wake, wakeFd >= 0 ? 1 : 0, timeoutMs);
    return false;
  }
  void Purge(bool receive, bool transmit) override {
    if (port_) port_->Purge(receive, transmit);
  }
  bool ClearLineErrors() override { return port_ && port_->ClearLineErrors(); }
  bool Reopen() override { return port_ && port_->Reopen(); }

 private:
  std::unique_ptr<SerialLinkPort> port_;
};

QString NoContactText() { return LoadStr(strNoContactWithCentralUnit); }

namespace {

// A menu item's caption as a sentence names it: no accelerator mark, no
// trailing dots.
std::string CommandName(int caption) {
  std::string name = StripAccelChars(LoadStr(caption).toStdString());
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

}  // namespace

QString QueryNoContactText() {
  return NoContactText() + QStringLiteral("\r\n") +
         QString::asprintf(LoadStr(strTryContactAgain).toUtf8().constData(), CommandName(strFileMenu).c_str(),
                           CommandName(strSettingsMenu).c_str());
}

QString FirmwareTooOldText() {
  return QString::asprintf(LoadStr(strCentralUnitMustBeUpgraded).toUtf8().constData(),
                           kOldestCentralUnitFirmware / 100.0, kOldestDelegateUnitFirmware / 100.0);
}

void DialogSessionHost::ShowCentralUnitMessage(const QString& text) {
  Dialogs().ShowMessageBox(text, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0, QString());
}

bool DialogSessionHost::AskTurnOffDelegateUnits() {
  return Dialogs().ShowMessageBox(LoadStr(strTurnOffDelegateUnits), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 1,
                                  QString()) == kModalYes;
}

CentralUnitSession::CentralUnitSession(ConferenceCoreSetup core, MainFormSettings& settings,
                                       CentralUnitParameters& parameters, CentralUnitSessionHost& host)
    : CentralUnitSession(std::move(core), settings, parameters, host, Timing{}) {}

CentralUnitSession::CentralUnitSession(ConferenceCoreSetup core, MainFormSettings& settings,
                                       CentralUnitParameters& parameters, CentralUnitSessionHost& host, Timing timing)
    : coreSetup_(std::move(core)), settings_(settings), parameters_(parameters), host_(host), timing_(timing) {
  coreSetup_.parameters = &parameters_;
}

CentralUnitSession::~CentralUnitSession() { ShutDown(); }

std::int32_t CentralUnitSession::Start(Table* audioPresets) {
  quietWaits_ = true;
  const std::int32_t status = StartQuietly(audioPresets);
  quietWaits_ = false;
  return status;
}

std::int32_t CentralUnitSession::StartQuietly(Table* audioPresets) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point began = Clock::now();
  const bool runThread = coreSetup_.runEngineThread;
  ConferenceCoreSetup setup = coreSetup_;
  setup.runEngineThread = false;
  core_ = std::make_unique<ConferenceCore>(setup);
  ConferenceCoreStatus started = core_->Start();
  if (started.error == ConferenceCoreError::PortNotOpened) {
    // The window reports the port; the engine still runs, on a line where
    // nobody answers, so the query finds no contact.
    portFailed_ = true;
    disconnectedPort_ = std::make_unique<SwitchableLinkPort>();
    setup.linkPort = disconnectedPort_.get();
    core_ = std::make_unique<ConferenceCore>(setup);
    started = core_->Start();
  }
  if (started.Ok()) {
    // The engine's queued calls and ticks wait, in order, for the end of the
    // start-up: the call queue's gate stays closed until EndStartup.
    core_->Calls().Pause();
  } else {
    core_.reset();
    status_ = CU_QUERY_NO_CONTACT;
    // The central unit was never asked when the engine's own tables failed:
    // the file and its reason are what the operator must see.
    host_.ShowCentralUnitMessage(started.error == ConferenceCoreError::TablesNotOpened
                                     ? QStringLiteral("The run-time tables cannot be opened:\r\n") +
                                           QString::fromStdString(started.detail)
                                     : NoContactText());
    host_.DisableCentralUnitControls();
    return status_;
  }

  ApplyMainFormSettings(settings_, core_->Engine());
  if (audioPresets) LoadAudioPreset(*audioPresets, parameters_);

  const Clock::time_point queried = Clock::now();
  durations_.engineMs = std::chrono::duration<double, std::milli>(queried - began).count();
  status_ = QueryCentralUnit();
  if (status_ == CU_QUERY_OK) {
    // Requests and a vote mode left from an earlier run (a program killed in
    // a vote) are ended before the engine takes over, each frame asked again
    // as the query's are. A unit without contact now does not hear it and may
    // hold that run's answer: the engine takes a unit whose first exchange
    // goes unanswered for one that may have missed this end.
    Ask({CU_CMD_CLEAR_REQUEST}, CU_REPLY_ACK, 0);
    Ask({CU_CMD_SET_VOTE_MODE, 0x00}, CU_REPLY_ACK, 0);
    core_->Engine().Activate();
    host_.EnableCentralUnitControls();
  } else {
    host_.DisableCentralUnitControls();
  }
  // The engine's thread idles until it is activated.
  if (runThread) core_->Engine().ResumeEngine();
  durations_.queryMs = std::chrono::duration<double, std::milli>(Clock::now() - queried).count();
  return status_;
}

void CentralUnitSession::EndStartup() {
  if (EngineRunning()) core_->Calls().Resume();
}

bool CentralUnitSession::Exchange(std::initializer_list<std::uint8_t> payload, int wantedCode,
                                  CentralUnitMessage* reply) {
  if (!EngineRunning()) return false;
  CentralUnitMessage received;
  const std::vector<std::uint8_t> bytes(payload);
  // In an operator's command the window goes on answering while the reply is
  // awaited: the commands themselves are held by the command's step.
  std::function<void()> whileWaiting;
  if (!quietWaits_ && QCoreApplication::instance() && mainthread::IsMainThread())
    whileWaiting = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };
  return ConverseWithCentralUnit(core_->Link(), 0, bytes.data(), static_cast<std::uint8_t>(bytes.size()),
                                 reply ? *reply : received, wantedCode, timing_.replyTimeoutMs,
                                 std::chrono::milliseconds(2000), whileWaiting);
}

bool CentralUnitSession::SendAcknowledged(std::initializer_list<std::uint8_t> payload) {
  return Exchange(payload, CU_REPLY_ACK);
}

bool CentralUnitSession::Ask(std::initializer_list<std::uint8_t> payload, int wantedCode, std::size_t dataBytes,
                             CentralUnitMessage* reply) {
  CentralUnitMessage received;
  CentralUnitMessage& into = reply ? *reply : received;
  for (int tries = 0; tries < kQueryTries; ++tries)
    if (Exchange(payload, wantedCode, &into) && into.Length >= dataBytes) return true;
  return false;
}

bool CentralUnitSession::SendOptions(bool open, bool retried) {
  const std::uint8_t powerOff = open && settings_.DelegateUnitPowerOffEnabled ? 1 : 0;
  const std::uint8_t leaveList = open && settings_.LeaveListMode == 1 ? 1 : 0;
  const std::uint8_t reply = open && settings_.ReplyFunction == 2 ? 1 : 0;
  const std::initializer_list<std::uint8_t> frame = {
      CU_CMD_SET_OPTIONS, static_cast<std::uint8_t>(open ? 1 : 0), powerOff, leaveList, 20, reply};
  return retried ? Ask(frame, CU_REPLY_ACK, 0) : SendAcknowledged(frame);
}

std::int32_t CentralUnitSession::RunQuery() {
  CentralUnitParameters& p = parameters_;
  if (!SendOptions(true, true)) return CU_QUERY_NO_CONTACT;

  // Each Ask names the data bytes read from its reply: a shorter reply is none.
  CentralUnitMessage m;
  if (!Ask({CU_CMD_READ_VERSIONS}, CU_CMD_READ_VERSIONS, 9, &m)) return CU_QUERY_NO_CONTACT;
  p.CentralUnitVersion = static_cast<std::uint16_t>(m.Data[0] << 8 | m.Data[1]);
  p.DelegateUnitVersion = static_cast<std::uint16_t>(m.Data[4] << 8 | m.Data[5]);
  p.CentralUnitSerialNumber = static_cast<std::uint32_t>(m.Data[6] << 16 | m.Data[7] << 8 | m.Data[8]);
  // Old firmware is an answer, not a lost reply: it is not asked again.
  if (p.CentralUnitVersion < kOldestCentralUnitFirmware || p.DelegateUnitVersion < kOldestDelegateUnitFirmware)
    return CU_QUERY_FIRMWARE_TOO_OLD;
  const bool newer = p.CentralUnitVersion >= 206;

  if (!Ask({CU_CMD_GET_EQ}, CU_CMD_GET_EQ, 6, &m)) return CU_QUERY_NO_CONTACT;
  p.eqLow.read = m.Data[0], p.eqLow.upper = m.Data[1], p.eqLow.lower = m.Data[2];
  p.eqHigh.read = m.Data[3], p.eqHigh.upper = m.Data[4], p.eqHigh.lower = m.Data[5];
  // The levels answer value, lower limit, upper limit.
  auto level = [&](std::uint8_t code, CentralUnitLevel& into) {
    if (!Ask({code}, code, 3, &m)) return false;
    into.read = m.Data[0], into.lower = m.Data[1], into.upper = m.Data[2];
    return true;
  };
  if (!level(CU_CMD_GET_VOLUME, p.volume)) return CU_QUERY_NO_CONTACT;
  if (!level(CU_CMD_GET_LINE_IN, p.lineIn)) return CU_QUERY_NO_CONTACT;
  if (!level(newer ? CU_CMD_GET_LINE_TO_LINE_V206 : CU_CMD_GET_LINE_TO_LINE, p.lineToLine)) return CU_QUERY_NO_CONTACT;
  if (!level(CU_CMD_GET_TELE_IN, p.teleIn)) return CU_QUERY_NO_CONTACT;
  if (!level(CU_CMD_GET_LINE_TO_TELE, p.lineToTele)) return CU_QUERY_NO_CONTACT;
  // The delegate units answer base, top, upper limit, lower limit.
  auto unitLevels = [&](std::uint8_t code, DelegateUnitLevels& into) {
    if (!Ask({code}, code, 4, &m)) return false;
    into.baseRead = m.Data[0], into.topRead = m.Data[1], into.upper = m.Data[2], into.lower = m.Data[3];
    return true;
  };
  if (!unitLevels(CU_CMD_GET_DU_SPEAKER_LEVELS, p.speaker)) return CU_QUERY_NO_CONTACT;
  if (!unitLevels(CU_CMD_GET_DU_HEADPHONE_LEVELS, p.headphone)) return CU_QUERY_NO_CONTACT;
  if (!Ask({CU_CMD_GET_DU_LOOSE_TALK_TIME}, CU_CMD_GET_DU_LOOSE_TALK_TIME, 3, &m)) return CU_QUERY_NO_CONTACT;
  p.looseTalk.read = m.Data[0], p.looseTalk.upper = m.Data[1], p.looseTalk.lower = m.Data[2];
  if (!Ask({CU_CMD_GET_ROOM_TYPE}, CU_CMD_GET_ROOM_TYPE, 1, &m)) return CU_QUERY_NO_CONTACT;
  p.roomTypeRead = m.Data[0];
  if (newer) {
    if (!Ask({CU_CMD_GET_MIC_COMPRESSION}, CU_CMD_GET_MIC_COMPRESSION, 2, &m)) return CU_QUERY_NO_CONTACT;
    p.compression2Read = m.Data[0], p.compression3Read = m.Data[1];
  }
  return CU_QUERY_OK;
}

std::int32_t CentralUnitSession::QueryCentralUnit() {
  CentralUnitParameters& p = parameters_;
  p.CentralUnitVersion = 0;
  p.DelegateUnitVersion = 0;
  p.CentralUnitSerialNumber = 0;
  audioReadBack_ = false;
  const std::int32_t result = RunQuery();
  status_ = result;
  if (result == CU_QUERY_OK) {
    audioReadBack_ = true;
  } else {
    host_.ShowCentralUnitMessage(result == CU_QUERY_NO_CONTACT ? QueryNoContactText() : FirmwareTooOldText());
  }
  return result;
}

void CentralUnitSession::RestoreCentralUnit() {
  CentralUnitParameters& p = parameters_;
  // Only values really read are written back: a central unit that was too
  // old or stopped answering during the query would receive zeros.
  if (settings_.RestoreCentralUnitAtQuit && audioReadBack_) {
    const bool newer = p.NewerFirmware();
    [&] {
      if (!SendAcknowledged({CU_CMD_SET_EQ, p.eqLow.read, p.eqHigh.read})) return;
      if (!SendAcknowledged({CU_CMD_SET_VOLUME, p.volume.read})) return;
      if (!SendAcknowledged({CU_CMD_SET_LINE_IN, p.lineIn.read})) return;
      if (!SendAcknowledged({newer ? CU_CMD_SET_LINE_TO_LINE_V206 : CU_CMD_SET_LINE_TO_LINE, p.lineToLine.read}))
        return;
      if (!SendAcknowledged({CU_CMD_SET_TELE_IN, p.teleIn.read})) return;
      if (!SendAcknowledged({CU_CMD_SET_LINE_TO_TELE, p.lineToTele.read})) return;
      if (newer) {
        if (!SendAcknowledged({CU_CMD_SET_MIC_COMPRESSION, p.compression2Read, p.compression3Read})) return;
      } else if (!SendAcknowledged({CU_CMD_SET_ROOM_TYPE, p.roomTypeRead})) {
        return;
      }
      if (!SendAcknowledged({CU_CMD_SET_DU_SPEAKER_LEVELS, p.speaker.baseRead, p.speaker.topRead, 1})) return;
      if (!SendAcknowledged({CU_CMD_SET_DU_HEADPHONE_LEVELS, p.headphone.baseRead, p.headphone.topRead, 1})) return;
      SendAcknowledged({CU_CMD_SET_DU_LOOSE_TALK_TIME, p.looseTalk.read, 1});
    }();
  }
  SendOptions(false);
  status_ = CU_QUERY_NO_CONTACT;
}

bool CentralUnitSession::SwitchDelegateUnitsOff() { return SendAcknowledged({CU_CMD_UNITS_OFF}); }

SerialPort& CentralUnitSession::LinePort() const {
  return coreSetup_.serialPort ? *coreSetup_.serialPort : CentralUnitPortHandle;
}

bool CentralUnitSession::PortOpen() const {
  if (!EngineRunning()) return false;
  if (coreSetup_.linkPort) return coreSetup_.linkPort->IsOpen();
  if (disconnectedPort_ && !disconnectedPort_->Attached()) return false;
  return LinePort().IsOpen();
}

bool CentralUnitSession::ReopenPort(int portNumber) {
  // A caller's own port (a test's line in memory) is not the session's to change.
  if (!EngineRunning() || coreSetup_.linkPort) return false;
  sercomm& link = core_->Link();
  // The link stops serving the line before it closes: nothing reads or
  // writes the port while it is reopened.
  link.SetPortActive(false, true);
  link.Pause();
  SerialPort& port = LinePort();
  port.Close();
  if (OpenCentralUnitPort(port, portNumber) != 1) {
    portFailed_ = true;
    return false;
  }
  if (disconnectedPort_) disconnectedPort_->Attach(&port);
  portFailed_ = false;
  link.Resume();
  link.SetPortActive(true, true);
  return true;
}

void CentralUnitSession::AskShutDownMode() {
  if (asked_) return;
  asked_ = true;
  if (!CentralUnitReachable() || settings_.ShutDownMode != 2) return;
  settings_.ShutDownMode = host_.AskTurnOffDelegateUnits() ? 0 : 1;
}

// A central unit that found no contact at the start, or has gone silent since,
// gets no shut-down frames: each would only wait out its reply, holding up
// the program's end by seconds for frames nobody hears.
bool CentralUnitSession::CentralUnitReachable() const {
  return status_ != CU_QUERY_NO_CONTACT && !(EngineRunning() && core_->Engine().LineSilent());
}

void CentralUnitSession::EndCalls() {
  if (callsEnded_) return;
  callsEnded_ = true;
  if (!EngineRunning()) return;
  VCLSynchThread& calls = core_->Calls();
  calls.TickTimer().stop();
  calls.Terminate();
  // A close from inside a drain of the calls (the session's end during a
  // vote's result wait): the thread waits for that drain, which ends only
  // once this close has returned, so it is joined later, at the shut-down.
  if (!calls.Draining()) calls.WaitFor();
}

void CentralUnitSession::ShutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  quietWaits_ = true;
  EndCalls();
  if (!core_) return;
  // The engine goes idle first (an exchange under way is finished), so the
  // shut-down frames are the only ones on the line; the core ends it with
  // the link after the last frame.
  const bool reachable = CentralUnitReachable();
  core_->Engine().ResumeEngine();
  core_->Engine().Deactivate();
  if (reachable) {
    // A unit that does not acknowledge changes nothing: the shut-down always completes.
    if (settings_.ShutDownMode == 0) SwitchDelegateUnitsOff();
    SendAcknowledged({CU_CMD_MIC_OFF, 0x00, 0x01});
    SendAcknowledged({CU_CMD_CLEAR_REQUEST});
    SendAcknowledged({CU_CMD_SET_VOTE_MODE, 0x00});
    RestoreCentralUnit();
  }
  // The last frame leaves the line before the port closes.
  if (timing_.closingPause.count() > 0) std::this_thread::sleep_for(timing_.closingPause);
  core_->Stop();
  core_.reset();
  // A port opened in place of the one that failed at start is the session's.
  if (disconnectedPort_ && disconnectedPort_->Attached()) {
    disconnectedPort_->Attach(nullptr);
    LinePort().Close();
  }
}

}  // namespace vandrel
