#pragma once

// StatusBoxHost: what the central-unit status window reads of the engine and
// the main window. The main window implements it over its ConferenceController
// and the link; tests use a double.

#include <cstdint>

namespace vandrel {

class StatusBoxHost {
 public:
  virtual ~StatusBoxHost() = default;
  // Read from the central unit at start-up; 0 until then.
  virtual std::uint32_t CentralUnitSerialNumber() const = 0;
  virtual std::uint16_t CentralUnitVersion() const = 0;
  virtual std::uint16_t DelegateUnitVersion() const = 0;
  // ConferenceController::GetChannelStatus: on flag, level and blocked flag of
  // channels 1 and 2 (bytes 0-5), channel 3's on flag and level (6, 7), the
  // data channel's level (8), channel 3's blocked flag (9).
  virtual void GetChannelStatus(std::uint8_t (&out)[10]) = 0;
  // The on/off levels of channels 1 to 3 and the data channel, asked of the
  // central unit; false when it could not be served.
  virtual bool ReadMuteLevels(std::uint8_t (&levels)[4]) = 0;
  // The link's last error code (0 to 6), cleared by the taking.
  virtual int TakeLinkError() = 0;
  // The main window's status-window-shown flag ("StatusFormShown").
  virtual void SetStatusWindowShown(bool shown) = 0;
  virtual bool MainFormClosing() const { return false; }
  // The window was closed: the main window unchecks SoftwareStatusMenu.
  virtual void StatusWindowClosed() {}
};

}  // namespace vandrel
