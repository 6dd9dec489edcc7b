#include "engine/confcont.h"

#include <QTimer>
#include <chrono>

#include "engine/CentralUnitParameters.h"
#include "platform/os/MainThread.h"
#include "platform/tables/Dataset.h"

namespace vandrel {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// Construction and life

ConferenceController::ConferenceController(bool createSuspended, ConferenceEngineSetup setup)
    : Thread("ConferenceController"),
      setup_(std::move(setup)),
      host_(*setup_.host),
      parameters_(setup_.parameters ? *setup_.parameters : ProgramCentralUnitParameters()),
      exchange_({setup_.link, setup_.calls, setup_.host, this, &deactivateRequested_,
                 [this](std::chrono::milliseconds time) { SleepFor(time); }, setup_.onLog}),
      manager_(setup_.speakingChannelLock, setup_.host),
      settings_(manager_, host_),
      tables_(setup_.dataRoot, setup_.speakerListLock, setup_.replyListLock,
              [this](const std::string& text) { exchange_.Log(text); }),
      warning_(setup_.sound, settings_),
      platform_(exchange_, manager_, settings_, warning_, placements_),
      channels_(exchange_, manager_, settings_, warning_, clearance_, setup_.camera),
      lists_(exchange_, tables_, manager_, settings_, placements_, platform_),
      votes_(
          exchange_, tables_, settings_, [this] { return EngineRuns(); }, [this] { return loopEnded_.load(); }),
      dialler_(exchange_, *this),
      requests_(exchange_, tables_, manager_, settings_, placements_, clearance_, *this),
      pushes_(exchange_, parameters_) {
  if (setup_.startTimer) {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(kTickMs);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { TimerTick(); });
    timer_->start();
  }
  manager_.SetSwitchWaitTime(20);
  if (!createSuspended) Start();
}

ConferenceController::~ConferenceController() {
  deactivateRequested_ = true;
  Terminate();
  WaitFor();
  if (timer_) timer_->stop();
  timer_.reset();
}

void ConferenceController::ResumeEngine() {
  if (!Started())
    Start();
  else
    Resume();
}

void ConferenceController::Activate() { active_ = true; }

bool ConferenceController::Deactivate() {
  if (!active_.load()) return !activePass_.load();
  if (EngineSuspended() || Finished() || loopEnded_.load() || IsCurrentThread()) {
    // Nobody runs a pass that could clear the request.
    active_ = false;
    return true;
  }
  deactivateRequested_ = true;
  // The main thread goes on processing events (and so draining the call
  // queue) while the pass ends the activity; a dead or paused engine, or the
  // bound, ends the wait.
  WaitProcessingEvents([this] { return !deactivateRequested_.load() || Paused(); }, this, kRequestBound);
  if (deactivateRequested_.load()) {
    if (!Finished() && !Paused()) exchange_.Log("the engine did not deactivate in time");
    active_ = false;
    deactivateRequested_ = false;
  }
  return !activePass_.load();
}

void ConferenceController::Execute() {
  std::string passFailure;
  while (!Terminated()) {
    if (!WaitWhilePaused()) break;
    bool atOnce = false;
    try {
      atOnce = Pass();
      passFailure.clear();
    } catch (const DatabaseError& e) {
      // A table that cannot be written ends this pass, not the engine: the
      // line is still served, and the operator is told (once, until a write
      // succeeds again) with the table's own message. The same failure pass
      // after pass is logged once.
      const std::string text = std::string("the engine's pass stopped: ") + e.what();
      if (text != passFailure) exchange_.TableWriteFailed(text);
      passFailure = text;
    } catch (const std::exception& e) {
      // Ended before the vote's end is told: the window's answer to that
      // notice (vote mode again) must find the engine refusing it.
      loopEnded_ = true;
      exchange_.Log(std::string("the engine stops: ") + e.what());
      votes_.EngineStops(std::string("the engine stopped: ") + e.what());
      break;
    }
    // The ticks pace the polls whether the pass sleeps or not.
    if (!atOnce) SleepFor(std::chrono::milliseconds(kPassSleepMs));
  }
  loopEnded_ = true;
  deactivateRequested_ = false;
}

void ConferenceController::StartOver() {
  exchange_.AllMicrophonesOff();
  // Every microphone is off, the platform's with them: nobody is left shown
  // as speaking there (the next pass reports the platform free).
  platform_.Clear();
  exchange_.ClearUnitRequest(0);
  tables_.ClearSpeakerList();
  tables_.ClearReplyList();
  // The windows read both lists again at once, as after the operator's own
  // clear: nothing else would tell them before a delegate's next request.
  exchange_.Post(EngineNotice::SpeakerRequestWithdrawn, 0);
  exchange_.Post(EngineNotice::ReplyRequestWithdrawn, 0);
}

// The pass reads as the list of the parts: each has its one call, in the
// order the meeting needs them.
bool ConferenceController::Pass() {
  const auto begin = std::chrono::steady_clock::now();
  struct PassTime {
    std::chrono::steady_clock::time_point begin;
    std::atomic<std::int64_t>& longest;
    ~PassTime() {
      const std::int64_t took =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count();
      std::int64_t seen = longest.load();
      while (took > seen && !longest.compare_exchange_weak(seen, took)) {
      }
    }
  } passTime{begin, longestPassMicros_};
  bool atOnce = false;
  if (active_.load()) {
    activePass_ = true;
    struct PassEnd {
      std::atomic<bool>& flag;
      ~PassEnd() { flag = false; }
    } passEnd{activePass_};
    if (settings_.TakeRestartRequest()) StartOver();
    const bool voteMode = host_.Status().VoteModeActive();
    ShowNoSpeakerWhileSilent();
    if (statusPoll_.Due()) {
      const bool telephone = CentralUnitDTMFCapable.load() && parameters_.TelephoneFirmware();
      if (!voteMode) {
        // Once it answers again, its own word on the microphones is shown.
        if (channels_.StatusPoll() && channelsCleared_ && !exchange_.LineSilent()) {
          channels_.ShowChannels(false);
          channelsCleared_ = false;
        }
        if (telephone) dialler_.StatusPoll();
      } else if (telephone) {
        dialler_.VoteModeStatusPoll();
      }
      statusPoll_.Restart(kStatusPollTicks);
    }
    if (requestPoll_.Due()) {
      lists_.PollRequests();
      requestPoll_.Restart(kRequestPollTicks);
    }
    // A start-over asked while the polls ran comes before any turn: the
    // turns would switch on microphones it switches off again at once.
    if (settings_.TakeRestartRequest()) StartOver();
    // The polls may have found the line gone: told at once, not a pass later.
    ShowNoSpeakerWhileSilent();
    if (voteMode) {
      votes_.Pass();
      atOnce = votes_.ReadingsRemain();
    } else if (!exchange_.LineInDoubt()) {
      // A line that left the central unit's last poll unanswered gives no
      // turns: a speaker given the floor now would leave the list for a
      // microphone that cannot be switched on.
      lists_.Serve();
      channels_.Pass();
      platform_.Pass();
    }
    pushes_.Pass();
    if (deactivateRequested_.load()) {
      active_ = false;
      deactivateRequested_ = false;
      atOnce = false;
    }
  }
  requests_.Serve();
  dialler_.Pass();
  return atOnce;
}

// Nobody knows which microphones are on while the central unit is silent:
// the window shows none rather than speakers that may be gone.
void ConferenceController::ShowNoSpeakerWhileSilent() {
  if (!exchange_.LineSilent() || channelsCleared_) return;
  channels_.ShowChannels(true);
  channelsCleared_ = true;
}

void ConferenceController::TimerTick() {
  if (!active_.load()) return;
  statusPoll_.Down();
  requestPoll_.Down();
  manager_.CountDown();
  pushes_.Tick();
  platform_.Tick();
  votes_.Tick();
  dialler_.Tick();
  placements_.Tick();
}

// ---------------------------------------------------------------------------
// Channels, the platform and group times

void ConferenceController::GetSpeakingTimesLeft(SpeakingTimeLeft (&channels)[3], SpeakingTimeLeft& platform) {
  manager_.GetSpeakingTimesLeft(channels);
  const std::int32_t t = platform_.TenthsLeft();
  platform.speaking = t == 0 ? -1 : t / 10;
  const std::int32_t group = platform_.GroupTenthsLeft();
  platform.group = group < 0 ? -1 : group / 10;
}

void ConferenceController::ClearGroupTimes() {
  // The channels and the platform lose their references with the map.
  CriticalSectionGuard guard(manager_.Lock());
  manager_.ClearGroupTimes();
  platform_.ForgetGroupLocked();
}

void ConferenceController::ChannelState(int channel, std::uint32_t& unit, std::int32_t& tenthsLeft) {
  if (channel == 4) {
    unit = platform_.Unit();
    const std::int32_t t = platform_.TenthsLeft();
    tenthsLeft = unit == 0 || t == 0 ? -1 : t;
    return;
  }
  const SpeakingChannel c = manager_.Channel(channel);
  unit = c.On ? c.Holder : 0;
  tenthsLeft = c.On && c.Allowance != 0 ? c.TimeCounter : -1;
}

}  // namespace vandrel
