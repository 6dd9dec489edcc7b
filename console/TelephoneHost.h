#pragma once

// TelephoneHost: what the telephone window uses of the engine and the main
// window. The main window implements it over its ConferenceController; it
// also answers the phone book's filter (DataModuleHost::PhoneBookFilterText)
// with the telephone window's PhoneBookFilterText().

#include <string>

namespace vandrel {

class TDM1;

class TelephoneHost {
 public:
  virtual ~TelephoneHost() = default;
  // ConferenceController::DialDigits: queues what its ring takes, returns that count.
  virtual int DialDigits(const std::string& characters, float dialSpeedSeconds) = 0;
  // ConferenceController::SetHook (1 off hook, 0 on hook): whether the central unit acknowledged.
  virtual bool SetHook(int offHook) = 0;
  virtual bool SetOutsideLine(const std::string& code, float dialSpeedSeconds, float delaySeconds) = 0;
  // The open database's data module, null while none is open.
  virtual TDM1* DataModule() = 0;
  // The main window's telephone-window-shown flag ("Registry_TeleconferenceFormShown").
  virtual void SetTelephoneWindowShown(bool) {}
  virtual bool MainFormClosing() const { return false; }
  // The window was hidden: the main window unchecks TeleconferenceMenu.
  virtual void TelephoneWindowHidden() {}
  // The central unit answered at start-up (the line is put on hook at the end).
  virtual bool CentralUnitAnswered() const { return false; }
};

}  // namespace vandrel
