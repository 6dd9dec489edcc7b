#pragma once

#include <atomic>
#include <initializer_list>

#include "engine/TickCountdown.h"

namespace vandrel {

class ConferenceExchange;
struct CentralUnitParameters;

// The engine's two pushes of the parameter block: the central unit's audio
// settings and the delegate units' levels, each setting sent only when
// flagged, each push every kPushTicks of the 100 ms tick. While the line is
// silent the flags wait. Engine thread; the tick on the main thread.
class CentralUnitPushes {
 public:
  static constexpr int kPushTicks = 5;

  CentralUnitPushes(ConferenceExchange& exchange, CentralUnitParameters& parameters);

  // The pass's part: each push that is due.
  void Pass();
  void Tick();

 private:
  void PushSetting(std::atomic<bool>& flag, std::initializer_list<std::uint8_t> payload);
  void PushAudioSettings();
  void PushUnitSettings();
  static void KeepFlagged(std::atomic<bool>& push, std::atomic<bool>& storeFlag, bool store);

  ConferenceExchange& exchange_;
  CentralUnitParameters& parameters_;
  TickCountdown audioDue_{5}, unitDue_{4};
};

}  // namespace vandrel
