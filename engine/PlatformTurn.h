#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/GEConferenceManager.h"

namespace vandrel {

class ConferenceExchange;
class ConferenceSettings;
class SpeakingTimeWarning;
class UnitPlacements;

// The speaker's platform: a turn from the speaker or reply list given to the
// platform microphone instead of a speaking channel, with its speaking time
// counted down by the 100 ms tick and its organisation's group time referred
// to by the organisation's key under the channel lock. The engine gives the
// turn and reports its events; the main thread clears it and reads its state.
// Where the priority unit serves as the platform microphone, a turn given
// switches that microphone on: its key is pressed and its request served at
// once, whatever the list control, as the operator's Activate microphone is.
class PlatformTurn {
 public:
  PlatformTurn(ConferenceExchange& exchange, GEConferenceManager& manager, const ConferenceSettings& settings,
               SpeakingTimeWarning& warning, UnitPlacements& placements);

  // Engine thread: gives the platform to unit unless it is taken. tenths is
  // the turn's speaking time; fromSpeakerList re-arms the time-over event.
  bool Give(std::uint32_t unit, std::int32_t tenths, const std::string& organisation, bool fromSpeakerList);
  // Engine thread: the pass's part, reporting a new holder, the forewarning
  // and the end of the time.
  void Pass();
  // Main thread: the 100 ms tick.
  void Tick();
  // Main thread: ends the turn; false when nobody holds the platform.
  bool Clear();
  // Under the channel lock: forget the group time (the map is being cleared).
  void ForgetGroupLocked();

  std::uint32_t Unit() const { return unit_.load(); }
  // Tenths left, 0 without a limit.
  std::int32_t TenthsLeft() const { return time_.load(); }
  // The group time left of the holder's organisation in tenths, -1 for none.
  std::int32_t GroupTenthsLeft();

 private:
  void ForgetGroup();

  ConferenceExchange& exchange_;
  GEConferenceManager& manager_;
  const ConferenceSettings& settings_;
  SpeakingTimeWarning& warning_;
  UnitPlacements& placements_;
  std::atomic<std::uint32_t> unit_{0};
  std::atomic<bool> changed_{false};
  std::atomic<std::int32_t> time_{0};
  std::atomic<std::int32_t> threshold_{0};
  std::atomic<bool> timeOver_{false};
  // Under the channel lock.
  bool hasGroup_ = false;
  std::string groupKey_;
};

}  // namespace vandrel
