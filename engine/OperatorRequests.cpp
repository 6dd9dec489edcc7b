/*
 * Carries the operator's commands and questions from the main thread to the engine thread, which
 * alone talks to the exchange here. The public calls check their arguments and wait in Ask; Serve,
 * run by the engine thread, takes up whatever is pending and releases the waiting caller. Each
 * kind of request has one slot, and the three placement calls share the unit key's slot, so one
 * still pending refuses the next.
 */
#include "engine/OperatorRequests.h"

#include <algorithm>

#include "engine/ConferenceExchange.h"
#include "engine/ConferenceSettings.h"
#include "engine/FloorClearance.h"
#include "engine/GEConferenceManager.h"
#include "engine/UnitPlacements.h"
#include "engine/WorkTables.h"

namespace vandrel {

OperatorRequests::OperatorRequests(ConferenceExchange& exchange, WorkTables& tables, GEConferenceManager& manager,
                                   const ConferenceSettings& settings, UnitPlacements& placements,
                                   FloorClearance& clearance, const Thread& engine)
    : exchange_(exchange),
      tables_(tables),
      manager_(manager),
      settings_(settings),
      placements_(placements),
      clearance_(clearance),
      engine_(engine) {}

template <typename Argument, typename Result>
bool OperatorRequests::Ask(OperatorRequest<Argument, Result>& request, const Argument& argument, Result& result) {
  // An engine that is not running would leave the caller waiting for nothing, so it is refused
  // before anything is raised.
  if (request.Pending() || !OperatorRequest<Argument, Result>::EngineServes(engine_)) return false;
  return request.Ask(argument, result, engine_, kBound);
}

bool OperatorRequests::ClearSpeakersAndRequests() {
  NoValue none;
  return Ask(clearAll_, {}, none);
}

// Channels count from 0 here and from 1 in the manager, so 2 asks for its channel 3. Both outputs
// stay untouched on false.
bool OperatorRequests::GetChannelOccupant(std::int32_t channel, std::uint32_t& unit, std::int32_t& kind) {
  if (channel < 0 || channel > 2) return false;
  Occupant occupant;
  if (!Ask(occupant_, channel, occupant)) return false;
  unit = occupant.unit;
  kind = occupant.kind;
  return true;
}

// True means the engine served the request, not that the unit answered: a failed command is
// reported through NoReply only.
bool OperatorRequests::SendUnitKey(std::uint32_t unit, std::uint8_t key) {
  if (unit > ConferenceSettings::kMaxUnit) return false;
  NoValue none;
  return Ask(unitKey_, UnitKey{unit, key}, none);
}

// Fails also when the engine served the request but got no reply; levels is then left as it was.
bool OperatorRequests::ReadMuteLevels(std::uint8_t (&levels)[4]) {
  MuteLevels read;
  if (!Ask(mute_, {}, read) || !read.read) return false;
  std::copy(std::begin(read.levels), std::end(read.levels), std::begin(levels));
  return true;
}

// Waits for the engine like the other calls, despite its name.
bool OperatorRequests::ClearUnitRequestAsync(std::uint32_t unit) {
  if (unit > ConferenceSettings::kMaxUnit) return false;
  NoValue none;
  return Ask(clearUnit_, unit, none);
}

// Only the low 23 bits are tested: with reply function 2, unit 5 gives 1 and 0x800000 gives 0.
std::uint8_t OperatorRequests::KeyFor(std::uint32_t unit) const {
  return settings_.ReplyFunction() == 2 && (unit & 0x7FFFFF) != 0 ? 1 : 0;
}

bool OperatorRequests::ActivateMicrophone(std::uint32_t unit) {
  if (unit > ConferenceSettings::kMaxUnit || !placements_.Mark(UnitPlacements::Microphone, unit)) return false;
  return SendUnitKey(unit, KeyFor(unit));
}

bool OperatorRequests::PlaceInSpeakerList(std::uint32_t unit) {
  if (unit > ConferenceSettings::kMaxUnit || !placements_.Mark(UnitPlacements::SpeakerList, unit)) return false;
  return SendUnitKey(unit, KeyFor(unit));
}

// The key is fixed at 1, since KeyFor would give 0 under reply function 0, the only one accepted
// here.
bool OperatorRequests::PlaceInReplyList(std::uint32_t unit) {
  if (unit > ConferenceSettings::kMaxUnit || settings_.ReplyFunction() != 0 ||
      !placements_.Mark(UnitPlacements::ReplyList, unit))
    return false;
  return SendUnitKey(unit, 1);
}

void OperatorRequests::Serve() {
  clearAll_.ServeWith([&](const NoValue&) {
    exchange_.ClearUnitRequest(0);
    tables_.ClearSpeakerList();
    tables_.ClearReplyList();
    exchange_.Post(EngineNotice::SpeakerRequestWithdrawn, 0);
    exchange_.Post(EngineNotice::ReplyRequestWithdrawn, 0);
    exchange_.AllMicrophonesOff();
    // Comes after the switch-off, so a free floor reported earlier no longer counts and a later
    // poll must confirm it.
    clearance_.Cleared();
    return NoValue{};
  });
  occupant_.ServeWith([&](std::int32_t channel) {
    bool ordinary = false, chairman = false;
    Occupant o;
    o.unit = manager_.GetChannelOccupant(channel + 1, ordinary, chairman);
    // 0 is a free channel or an ordinary speaker, told apart by the unit; 1 is the chairman, 2 the
    // priority unit.
    o.kind = o.unit == 0 ? 0 : chairman ? 1 : ordinary ? 0 : 2;
    return o;
  });
  unitKey_.ServeWith([&](const UnitKey& k) {
    if (!exchange_.SendCommand(k.unit, {CU_CMD_UNIT_KEY, k.key})) exchange_.NoReply();
    return NoValue{};
  });
  mute_.ServeWith([&](const NoValue&) {
    MuteLevels m;
    CentralUnitMessage reply;
    if (exchange_.Exchange(0, {CU_CMD_READ_MUTE_LEVELS}, reply, CU_CMD_READ_MUTE_LEVELS)) {
      for (int i = 0; i < 4; ++i) m.levels[i] = reply.Data[static_cast<std::size_t>(i)];
      m.read = true;
    } else {
      exchange_.NoReply();
    }
    return m;
  });
  clearUnit_.ServeWith([&](std::uint32_t unit) {
    exchange_.ClearUnitRequest(unit);
    return NoValue{};
  });
}

}  // namespace vandrel
