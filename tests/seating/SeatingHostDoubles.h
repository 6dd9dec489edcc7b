#pragma once

// The test double of SeatingHost: a main window whose settings are all at
// their defaults, no engine and the system clock. Each test's host derives
// from it and answers only what that test varies.

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "platform/os/Clock.h"
#include "seating/SeatingHost.h"

namespace vandrel::test {

class DisplaySeatingHost : public SeatingHost {
 public:
  std::int32_t SelectedView() const override { return 0; }
  bool ClosedVote() const override { return false; }
  std::int32_t NoCastedVoteTreatment() const override { return 0; }
  std::int32_t ReplyFunction() const override { return 1; }
  bool ShowReplyList() const override { return true; }
  std::vector<int> SpeakingChannels() const override { return {}; }
  std::int32_t MaxShownFooterSpeakers() const override { return 4; }
  bool DisplayFormShown() const override { return false; }
  bool OnlyShowMainDisplayDuringVote() const override { return false; }
  void ResetConferenceState() override {}
  ConferenceVerbs* ConferenceEngine() override { return nullptr; }
  Clock& ProgramClock() override { return SystemClock::Instance(); }
  bool ShowNamesAtFreeArrival() const override { return false; }
  bool ConnectRollCallNeedsPassword() const override { return false; }
  bool AskOperatorPassword() override { return true; }
  void RepaintBatteryStatus() override {}
  std::uint32_t UnitOnChannel(int) const override { return 0; }
  void SeatingEditorShown(bool) override {}
  void UpdateTestDelegateUnitsMenu() override {}
  // No other step: the command runs.
  void RunAsStep(const std::function<void()>& command) override { command(); }
  bool InputString(QWidget*, const QString&, int, QString&) override { return false; }
  void SetSelectedView(std::int32_t) override {}
  void SetMaxShownFooterSpeakers(std::int32_t) override {}
};

// A main window that keeps the chosen seating view and the footer's count of
// speakers as they are set, with the reply list off.
class ViewSettingsHost : public DisplaySeatingHost {
 public:
  std::int32_t SelectedView() const override { return view; }
  std::int32_t ReplyFunction() const override { return 0; }
  std::int32_t MaxShownFooterSpeakers() const override { return maxShown; }
  void SetSelectedView(std::int32_t id) override { view = id; }
  void SetMaxShownFooterSpeakers(std::int32_t count) override { maxShown = count; }
  std::int32_t view = 0;
  std::int32_t maxShown = 4;
};

}  // namespace vandrel::test
