#pragma once

#include "engine/ConferenceStatus.h"

namespace vandrel {

class ConferenceVerbs;

// The floor taken back from everybody, as the conference's stop and vote
// mode's start take it: the floor is closed first (from then on no request
// is taken and nobody is switched on), then the speakers, the requests and
// the platform are cleared at the central unit. The floor is free once a
// status poll the central unit answered after the clear found every channel
// free and the window's channel area shows no holder: the channel area alone
// follows the polls, and may show a channel free that the central unit has
// just switched on. Main thread; the closer opens the floor itself.
class FloorClearing {
 public:
  // Closes the floor for closer.
  FloorClearing(ConferenceStatus& status, FloorCloser closer);

  // Speakers, requests and the platform cleared at the central unit (no
  // engine: nothing to clear), under the busy cursor.
  void Clear(ConferenceVerbs* engine);
  // engine: the engine now (it may have gone while the window waited).
  bool Free(const ConferenceVerbs* engine, bool holdersShown) const;

 private:
  bool cleared_ = false;
};

}  // namespace vandrel
