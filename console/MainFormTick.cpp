// TMainForm: the call queue's 500 ms tick.

#include "console/MainForm.h"
#include "console/PeriodicTick.h"
#include "engine/confcont.h"
#include "engine/vclsynch.h"
#include "seating/DelegateUnitTestForm.h"
#include "seating/RollCallDashForm.h"
#include "seating/SeatingPictureEditor.h"

#include <QTimer>

namespace vandrel {

// A tick that arrives before ConnectPeriodicTick has made PeriodicTicks does nothing.
void TMainForm::HandlePeriodicTick() {
  if (PeriodicTicks) PeriodicTicks->Run();
}

void TMainForm::StartPeriodicTick() {
  // Calls after the first start do nothing. A call made before the engine runs returns with the
  // flag still false, so a later call can still start the tick.
  if (PeriodicTickStarted || !centralUnit_ || !centralUnit_->EngineRunning()) return;
  PeriodicTickStarted = true;
  VCLSynchThread& calls = centralUnit_->Core().Calls();
  calls.OnTick = [this] { HandlePeriodicTick(); };
  calls.TickTimer().start();
}

namespace {

// matchRollCall, blinkSeatingPicture and unitTestSecond dereference their window with no check of
// their own, so each may run only after its paired condition has returned true in the same tick.
// Some lambdas hold form by reference, so the result must not outlive it.
PeriodicTick::Targets TickTargets(TMainForm& form) {
  PeriodicTick::Targets t;
  t.rollCallRunning = [] { return RollCallDashForm && RollCallDashForm->RollCallMode() != TRollCall::kIdle; };
  t.matchRollCall = [] { RollCallDashForm->MatchReceivedUnits(); };
  t.seatingPictureOpen = [] { return EditVRSeatingForm != nullptr; };
  t.blinkSeatingPicture = [] { EditVRSeatingForm->BlinkTick(); };
  t.voteModeActive = [&form] { return form.Status().VoteModeActive(); };
  t.blinkVoteSeatPicture = [&form] {
    if (form.Hooks.BlinkVoteSeatPicture) form.Hooks.BlinkVoteSeatPicture();
  };
  // The engine clears the request as it posts one progress update: at most
  // one update reaches the window per tick.
  t.requestVoteProgress = [&form] {
    if (ConferenceController* engine = form.Engine()) engine->VoteProgressWanted = true;
  };
  // A test that is finishing still counts as timing, so unitTestSecond stays wanted until the
  // state leaves both values.
  t.unitTestTiming = [] {
    return DelegateUnitTestForm && (DelegateUnitTestForm->TestState == TDelegateUnitTestForm::kRunning ||
                                    DelegateUnitTestForm->TestState == TDelegateUnitTestForm::kFinishing);
  };
  t.unitTestSecond = [] { DelegateUnitTestForm->HandlePeriodicTick(); };
  return t;
}

}  // namespace

void TMainForm::ConnectPeriodicTick() { PeriodicTicks = std::make_unique<PeriodicTick>(TickTargets(*this)); }

}  // namespace vandrel
