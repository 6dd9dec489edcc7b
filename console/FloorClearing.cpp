#include "console/FloorClearing.h"

#include "engine/ConferenceVerbs.h"

namespace vandrel {

FloorClearing::FloorClearing(ConferenceStatus& status, FloorCloser closer) { status.CloseFloor(closer); }

void FloorClearing::Clear(ConferenceVerbs* engine) {
  if (!engine) return;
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
