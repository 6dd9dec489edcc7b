#include "console/PeriodicTick.h"

namespace vandrel {

void PeriodicTick::Run() {
  if (Holds(targets_.rollCallRunning)) Call(targets_.matchRollCall);
  if (Holds(targets_.seatingPictureOpen)) Call(targets_.blinkSeatingPicture);
  if (Holds(targets_.voteModeActive)) {
    Call(targets_.blinkVoteSeatPicture);
    Call(targets_.requestVoteProgress);
  }
  if (!Holds(targets_.unitTestTiming)) return;
  // Half the ticks only arm the next one: the test counts whole seconds.
  if (!UnitTestHalfTick) {
    UnitTestHalfTick = true;
    return;
  }
  Call(targets_.unitTestSecond);
  UnitTestHalfTick = false;
}

}  // namespace vandrel
