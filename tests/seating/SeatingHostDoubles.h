#pragma once

// Test doubles of SeatingHost: the display's tests answer the roll call's
// members as a main window whose settings are all at their defaults.

#include "seating/SeatingHost.h"

namespace vandrel::test {

class DisplaySeatingHost : public SeatingHost {
 public:
  bool ShowNamesAtFreeArrival() const override { return false; }
  bool ConnectRollCallNeedsPassword() const override { return false; }
  bool AskOperatorPassword() override { return true; }
  void RepaintBatteryStatus() override {}
  std::uint32_t UnitOnChannel(int) const override { return 0; }
  std::int32_t ReplyFunction() const override { return 1; }
  void SeatingEditorShown(bool) override {}
  void UpdateTestDelegateUnitsMenu() override {}
};

}  // namespace vandrel::test
