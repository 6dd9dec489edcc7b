#include "console/FloorClearing.h"

#include "engine/ConferenceVerbs.h"
#include "seating/HourGlass.h"

namespace vandrel {

FloorClearing::FloorClearing(ConferenceStatus& status, FloorCloser closer) { status.CloseFloor(closer); }

void FloorClearing::Clear(ConferenceVerbs* engine) {
  if (!engine) return;
  // Each request waits for the central unit's answer, processing events
  // (up to the engine's bound while the unit is silent): a wait of the
  // step's, under the busy cursor as its wait for the floor is.
  const HourGlass busy;
  cleared_ = engine->ClearSpeakersAndRequests();
  engine->ClearPlatformSpeaker();
}

bool FloorClearing::Free(const ConferenceVerbs* engine, bool holdersShown) const {
  // A clear the engine did not serve (or an engine gone since) leaves no
  // word of the central unit's to wait for.
  if (cleared_ && engine && !engine->FloorFreeConfirmed()) return false;
  return !holdersShown;
}

}  // namespace vandrel
