#pragma once

// The program's session with the central unit: the engine's start through its
// composition root, the start-up query (options frame, firmware versions,
// serial number, audio values and limits), the engine's activation, and at
// the end the shut-down frames and the write-back of the audio values. The
// main window owns one and reaches it through these calls; what the session
// needs of the window (its messages, its controls) comes through
// CentralUnitSessionHost.

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

#include "console/MainFormSettings.h"
#include "engine/ConferenceCore.h"

namespace vandrel {

class Table;
struct CentralUnitParameters;

// The result of the start-up query, kept as CentralUnitStatus.
constexpr std::int32_t CU_QUERY_OK = 0;
constexpr std::int32_t CU_QUERY_NO_CONTACT = 1;
constexpr std::int32_t CU_QUERY_FIRMWARE_TOO_OLD = 2;

// How many times in all each exchange of the start-up query, and each of the
// two frames after it, is sent: one lost or spoiled reply costs a moment, a
// central unit that is switched off is given up after the third time.
constexpr int kQueryTries = 3;

// The oldest firmware the console works with (version x 100).
constexpr std::uint16_t kOldestCentralUnitFirmware = 200;
constexpr std::uint16_t kOldestDelegateUnitFirmware = 124;

// What the session needs of the main window.
class CentralUnitSessionHost {
 public:
  virtual ~CentralUnitSessionHost() = default;
  // A message of the session (no contact, firmware too old): stop icon, OK.
  virtual void ShowCentralUnitMessage(const QString& text) = 0;
  // Whether to turn the delegate units off at the end (string 150, Yes/No,
  // No the default).
  virtual bool AskTurnOffDelegateUnits() = 0;
  // The central-unit controls, after the query: usable (the engine is
  // active by then) or not.
  virtual void EnableCentralUnitControls() {}
  virtual void DisableCentralUnitControls() {}
};

// The host that shows its texts through the program's dialog service.
class DialogSessionHost : public CentralUnitSessionHost {
 public:
  void ShowCentralUnitMessage(const QString& text) override;
  bool AskTurnOffDelegateUnits() override;
};

// The texts of the two query failures. A query that found no contact names
// the way to ask again (the Settings command's OK) on a line of its own.
QString NoContactText();
QString QueryNoContactText();
QString FirmwareTooOldText();

class CentralUnitSession {
 public:
  struct Timing {
    // Each frame's wait for its reply.
    unsigned replyTimeoutMs = CU_REPLY_TIMEOUT_MS;
    // The pause after the last shut-down frame, before the line closes.
    std::chrono::milliseconds closingPause{500};
  };

  // core: the engine's set-up (port, data root, engine host, sound, camera);
  // its parameter block is parameters. The settings are the window's, read
  // at start; ShutDownMode may change at the close.
  CentralUnitSession(ConferenceCoreSetup core, MainFormSettings& settings, CentralUnitParameters& parameters,
                     CentralUnitSessionHost& host);
  CentralUnitSession(ConferenceCoreSetup core, MainFormSettings& settings, CentralUnitParameters& parameters,
                     CentralUnitSessionHost& host, Timing timing);
  ~CentralUnitSession();  // ShutDown()
  CentralUnitSession(const CentralUnitSession&) = delete;
  CentralUnitSession& operator=(const CentralUnitSession&) = delete;

  // The start, in order: the engine built (suspended) with the port opened
  // and the link running, the settings handed to the engine, the audio
  // preset loaded (when a preset table is given), the start-up query, and
  // on success every request cleared, any vote mode ended and the engine
  // activated; last the engine's thread runs. Queued calls of the engine
  // wait until EndStartup(). Returns CentralUnitStatus.
  std::int32_t Start(Table* audioPresets = nullptr);
  // Start-up has ended: queued calls and ticks are delivered from now on.
  void EndStartup();

  // The query on its own (also around the Settings dialog, with the engine
  // deactivated): CU_QUERY_*, also kept as CentralUnitStatus(); failures
  // shown through the host.
  std::int32_t QueryCentralUnit();
  // Writes the values read at start-up back (when RestoreCentralUnitAtQuit is
  // set and they were read) and closes the session; the status becomes
  // CU_QUERY_NO_CONTACT.
  void RestoreCentralUnit();
  bool SwitchDelegateUnitsOff();
  // The options frame from the window's values (the delegate units' power
  // switch, the leave-list mode, "Two with One"); true when acknowledged.
  bool SendOptionsFrame() { return SendOptions(true); }
  // The central unit's port closed and port number n opened in its place
  // (the link stops serving the line meanwhile). False: the port could not
  // be opened and stays closed until a later reopen succeeds.
  bool ReopenPort(int portNumber);
  bool PortOpen() const;
  // The parameter block the query fills (firmware versions among them).
  const CentralUnitParameters& Parameters() const { return parameters_; }

  // The close, in the window's order: AskShutDownMode (when the units may be
  // asked about), EndCalls (the call queue and its ticks end), then
  // ShutDown (the engine ends, the shut-down frames, the pause, the line
  // closes). Each step runs once; ShutDown runs the ones not run yet.
  void AskShutDownMode();
  void EndCalls();
  void ShutDown();

  // How long the last Start took for the engine's start (port, link, the
  // engine opening its tables) and for the query, in milliseconds.
  struct StartDurations {
    double engineMs = 0;
    double queryMs = 0;
  };
  StartDurations LastStartDurations() const { return durations_; }

  std::int32_t CentralUnitStatus() const { return status_; }
  // The port could not be opened (the window reports it when first activated).
  bool CentralUnitPortFailed() const { return portFailed_; }
  // Whether the audio values were read from the central unit at start-up.
  bool AudioReadBack() const { return audioReadBack_; }
  bool EngineRunning() const { return core_ && core_->Running(); }
  // While the engine runs.
  ConferenceCore& Core() { return *core_; }
  ConferenceController& Engine() { return core_->Engine(); }

 private:
  bool Exchange(std::initializer_list<std::uint8_t> payload, int wantedCode,
                struct CentralUnitMessage* reply = nullptr);
  bool SendAcknowledged(std::initializer_list<std::uint8_t> payload);
  // One exchange of the query: sent up to kQueryTries times, until a reply
  // with the wanted code and at least dataBytes data bytes comes (a shorter
  // one is no answer).
  bool Ask(std::initializer_list<std::uint8_t> payload, int wantedCode, std::size_t dataBytes,
           struct CentralUnitMessage* reply = nullptr);
  std::int32_t RunQuery();
  std::int32_t StartQuietly(Table* audioPresets);
  // retried: sent up to kQueryTries times, as the query's exchanges are.
  bool SendOptions(bool open, bool retried = false);
  bool CentralUnitReachable() const;

  ConferenceCoreSetup coreSetup_;
  MainFormSettings& settings_;
  CentralUnitParameters& parameters_;
  CentralUnitSessionHost& host_;
  Timing timing_;
  // The serial port the session's line runs on.
  SerialPort& LinePort() const;
  class SwitchableLinkPort;
  std::unique_ptr<SwitchableLinkPort> disconnectedPort_;
  std::unique_ptr<ConferenceCore> core_;
  std::int32_t status_ = CU_QUERY_NO_CONTACT;
  bool portFailed_ = false;
  bool audioReadBack_ = false;
  bool callsEnded_ = false;
  bool shutDown_ = false;
  bool asked_ = false;
  // The start's and the shut-down's waits process no events: the window is
  // not built yet, or is going. Every other wait for the central unit runs
  // in an operator's command and keeps the window answering.
  bool quietWaits_ = false;
  StartDurations durations_;
};

}  // namespace vandrel
