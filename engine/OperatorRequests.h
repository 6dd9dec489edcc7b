#pragma once

#include <chrono>
#include <cstdint>

#include "engine/OperatorRequest.h"

namespace vandrel {

class ConferenceExchange;
class ConferenceSettings;
class FloorClearance;
class GEConferenceManager;
class UnitPlacements;
class WorkTables;

// The operator's requests that the engine serves on its next pass: each is
// asked on the main thread, waits for the engine (processing events, at most
// kBound), and is refused at once while the same request is pending or the
// engine is suspended or gone.
class OperatorRequests {
 public:
  static constexpr std::chrono::milliseconds kBound{15000};

  struct Occupant {
    std::uint32_t unit = 0;
    std::int32_t kind = 0;  // 0 ordinary, 1 chairman, 2 other
  };
  struct MuteLevels {
    bool read = false;
    std::uint8_t levels[4] = {0, 0, 0, 0};
  };

  OperatorRequests(ConferenceExchange& exchange, WorkTables& tables, GEConferenceManager& manager,
                   const ConferenceSettings& settings, UnitPlacements& placements, FloorClearance& clearance,
                   const Thread& engine);

  // Every request cleared at the central unit, both lists emptied and every
  // microphone switched off; the floor's clearance then waits for the next
  // answered status poll.
  bool ClearSpeakersAndRequests();
  bool GetChannelOccupant(std::int32_t channel, std::uint32_t& unit, std::int32_t& kind);
  bool SendUnitKey(std::uint32_t unit, std::uint8_t key);
  bool ReadMuteLevels(std::uint8_t (&levels)[4]);
  bool ClearUnitRequestAsync(std::uint32_t unit);
  // A unit marked as pending and sent the key that makes it ask; false for a
  // unit beyond 24 bits or while one of the same kind is pending.
  bool ActivateMicrophone(std::uint32_t unit);
  bool PlaceInSpeakerList(std::uint32_t unit);
  bool PlaceInReplyList(std::uint32_t unit);

  // Engine thread: the pass's part, serving what is pending.
  void Serve();

 private:
  struct UnitKey {
    std::uint32_t unit = 0;
    std::uint8_t key = 0;
  };
  template <typename Argument, typename Result>
  bool Ask(OperatorRequest<Argument, Result>& request, const Argument& argument, Result& result);
  std::uint8_t KeyFor(std::uint32_t unit) const;

  ConferenceExchange& exchange_;
  WorkTables& tables_;
  GEConferenceManager& manager_;
  const ConferenceSettings& settings_;
  UnitPlacements& placements_;
  FloorClearance& clearance_;
  const Thread& engine_;

  OperatorRequest<NoValue, NoValue> clearAll_;
  OperatorRequest<std::int32_t, Occupant> occupant_;
  OperatorRequest<UnitKey, NoValue> unitKey_;
  OperatorRequest<NoValue, MuteLevels> mute_;
  OperatorRequest<std::uint32_t, NoValue> clearUnit_;
};

}  // namespace vandrel
