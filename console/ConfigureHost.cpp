/*
 * Answers the Settings dialog through the central unit's session, which may be null, and through
 * the main window's values. Without a session there is no engine to stop, the port counts as
 * failed, and the firmware versions come from ProgramCentralUnitParameters. The port number and
 * the password need no session.
 */
#include "console/ConfigureHost.h"

#include <cstring>
#include <fstream>

#include "console/CentralUnitSession.h"
#include "console/OperatorPassword.h"
#include "engine/CentralUnitParameters.h"
#include "engine/confcont.h"

namespace vandrel {

bool WaveFileUsable(const std::string& file) {
  if (file.empty()) return false;
  std::ifstream in(file, std::ios::binary);
  char header[12] = {};
  if (!in.read(header, sizeof header)) return false;
  // Bytes 4 to 7, the RIFF size, are not compared; a file under 12 bytes has already failed the
  // read.
  return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
}

bool ConfigureHost::WarningSoundUsable(const std::string& file) { return WaveFileUsable(file); }

namespace {
ConferenceController* RunningEngine(CentralUnitSession* session) {
  return session && session->EngineRunning() ? &session->Engine() : nullptr;
}
}  // namespace

ConferenceVerbs* SessionConfigureHost::Engine() { return RunningEngine(Session()); }

bool SessionConfigureHost::EngineStopped() {
  ConferenceController* engine = RunningEngine(Session());
  // No running engine counts as stopped, so OK still stores engine settings; Engine() is then null
  // and the setters are skipped.
  return !engine || engine->Deactivate();
}

std::uint16_t SessionConfigureHost::CentralUnitVersion() const {
  CentralUnitSession* session = Session();
  return (session ? session->Parameters() : ProgramCentralUnitParameters()).CentralUnitVersion.load();
}

std::uint16_t SessionConfigureHost::DelegateUnitVersion() const {
  CentralUnitSession* session = Session();
  return (session ? session->Parameters() : ProgramCentralUnitParameters()).DelegateUnitVersion.load();
}

// ApplyPort changes this number only after the new port opened, so Cancel can go back to it.
int SessionConfigureHost::CentralUnitPortNumber() const { return settings_.ComPortNum; }

bool SessionConfigureHost::CentralUnitPortOpen() const {
  CentralUnitSession* session = Session();
  return session && session->PortOpen();
}

bool SessionConfigureHost::CentralUnitPortFailed() const {
  CentralUnitSession* session = Session();
  // True without a session, so ApplyOptionsFrame returns before it writes the power switch
  // setting.
  return !session || session->CentralUnitPortFailed();
}

bool SessionConfigureHost::ReopenCentralUnitPort(int number) {
  CentralUnitSession* session = Session();
  return session && session->ReopenPort(number);
}

bool SessionConfigureHost::SendOptionsFrame() {
  CentralUnitSession* session = Session();
  return session && session->SendOptionsFrame();
}

std::string SessionConfigureHost::OperatorPassword() const {
  return UnscramblePassword(settings_.StoredOperatorPassword);
}

void SessionConfigureHost::SetOperatorPassword(const std::string& password) {
  settings_.StoredOperatorPassword = ScramblePassword(password);
  // An answer given for the old password must not count for the new one.
  passwordAnswered = false;
}

}  // namespace vandrel
