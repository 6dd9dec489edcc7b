#pragma once

// What the Settings dialog (TConfigure) uses of the program around it: the
// main window's values, the engine, the central unit's port and options
// frame, the operator password's state, and the main window's follow-ups
// after a change. The main window implements it; tests give their own.

#include <cstdint>
#include <string>

namespace vandrel {

class CentralUnitSession;
class ConferenceVerbs;
struct MainFormSettings;

class ConfigureHost {
 public:
  virtual ~ConfigureHost() = default;

  // The main window's values (the dialog shows and changes them).
  virtual MainFormSettings& Settings() = 0;
  // The running engine, or null.
  virtual ConferenceVerbs* Engine() = 0;
  // Asks the engine to stop polling (it normally is already, the dialog
  // being open); false when it did not stop within its bound, so nothing
  // that reaches the engine or the line may be applied.
  virtual bool EngineStopped() = 0;
  // The central unit's and the delegate units' firmware (version x 100).
  virtual std::uint16_t CentralUnitVersion() const = 0;
  virtual std::uint16_t DelegateUnitVersion() const = 0;
  virtual bool ConferenceRunning() const = 0;

  // ---- The central unit's port ----
  // The port number in use (the one that worked last).
  virtual int CentralUnitPortNumber() const = 0;
  virtual bool CentralUnitPortOpen() const = 0;
  // The port could not be opened (at start, or by a change here).
  virtual bool CentralUnitPortFailed() const = 0;
  // Closes the port and opens number instead; false leaves it closed.
  virtual bool ReopenCentralUnitPort(int number) = 0;
  // The options frame from the main window's values, acknowledged or not.
  virtual bool SendOptionsFrame() = 0;

  // ---- The operator password ----
  virtual std::string OperatorPassword() const = 0;
  // A new password (empty: none); the next protected action asks again.
  virtual void SetOperatorPassword(const std::string& password) = 0;
  // The next protected action must ask again (when a password is set).
  virtual void RequirePassword() = 0;

  // ---- Follow-ups in the main window ----
  // An OK took settings over: what the engine reads of the window follows.
  virtual void SettingsTakenOver() {}
  virtual void UpdateSpeakerListButtons() {}
  // The reply list's grid, caption and buttons follow the reply function.
  virtual void ReplyFunctionChanged() {}
  // The audience display shows again and lays itself out.
  virtual void RefreshDisplay() {}
  // The display kept for votes only changed (shown or hidden as it says).
  virtual void DisplayDuringVoteOnlyChanged() {}
  // The run-time seat table follows the first non-serving seat.
  virtual bool RebuildSeatInformation() { return true; }
  virtual void RestartAttendanceReader() {}
  // The event log takes its settings anew (console window included).
  virtual void RestartEventLogger() {}
  // Whether the warning sound file can be opened by the player.
  virtual bool WarningSoundUsable(const std::string& file);
  // A file selected in the sound file dialog, to be heard (none: silence).
  virtual void PreviewWarningSound(const std::string& /*file*/) {}
};

// The session-backed part of a host: the port, the options frame and the
// engine through the central unit's session (none: no central unit).
class SessionConfigureHost : public ConfigureHost {
 public:
  SessionConfigureHost(MainFormSettings& settings, CentralUnitSession* session)
      : settings_(settings), session_(session) {}
  // The session the host works through (null: no central unit).
  virtual CentralUnitSession* Session() const { return session_; }

  MainFormSettings& Settings() override { return settings_; }
  ConferenceVerbs* Engine() override;
  bool EngineStopped() override;
  std::uint16_t CentralUnitVersion() const override;
  std::uint16_t DelegateUnitVersion() const override;
  bool ConferenceRunning() const override { return conferenceRunning; }
  int CentralUnitPortNumber() const override;
  bool CentralUnitPortOpen() const override;
  bool CentralUnitPortFailed() const override;
  bool ReopenCentralUnitPort(int number) override;
  bool SendOptionsFrame() override;
  std::string OperatorPassword() const override;
  void SetOperatorPassword(const std::string& password) override;
  void RequirePassword() override { passwordAnswered = false; }

  bool conferenceRunning = false;
  // A correct answer was given and is remembered (once per run).
  bool passwordAnswered = false;

 protected:
  MainFormSettings& settings_;
  CentralUnitSession* session_;
};

// Whether a file can be opened as a wave file: readable, RIFF with WAVE.
bool WaveFileUsable(const std::string& file);

}  // namespace vandrel
