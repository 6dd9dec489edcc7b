// The program-wide parameter block and its first-start take-over of the
// values the central unit reported.

#include "engine/CentralUnitParameters.h"

namespace vandrel {

CentralUnitParameters& ProgramCentralUnitParameters() {
  // Constructed on the first call, which C++ makes thread-safe, then shared by later callers.
  static CentralUnitParameters block;
  return block;
}

void CentralUnitParameters::TakeReadBackValues() {
  for (CentralUnitLevel* level : {&eqLow, &eqHigh, &volume, &lineIn, &lineToLine, &teleIn, &lineToTele}) {
    level->value = level->read.load();
    // A line level read back at its upper limit, the off value, stays off though enabled: Sent()
    // returns that same number.
    level->enabled = true;
    level->push = false;
  }
  // Both equaliser levels go out on this shared flag, so clearing their own flags would not stop a
  // push.
  eqPush = false;
  for (DelegateUnitLevels* du : {&speaker, &headphone}) {
    du->base = du->baseRead.load();
    du->top = du->topRead.load();
    du->store = false;
    du->push = false;
  }
  looseTalk.value = looseTalk.read.load();
  looseTalk.store = false;
  looseTalk.push = false;
  roomType = roomTypeRead.load();
  roomTypePush = false;
  compression2 = compression2Read.load();
  compression3 = compression3Read.load();
  compressionPush = false;
}

}  // namespace vandrel
