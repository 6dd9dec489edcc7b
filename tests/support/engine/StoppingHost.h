#pragma once

// A host that hands the engine another host's meeting state and notices,
// except that its state is lost once on the engine's thread: the first read
// there at which stopWhen holds throws, an error the engine cannot go on
// from. The main thread's reads are never refused.
//
//   test::StoppingHost host(rig.Host(), [](ConferenceController& e) {
//     return e.GetVoteState() == VOTE_STATE_READING;
//   });
//   rig.Setup().host = &host;
//   rig.StartCore();
//   host.SetEngine(&rig.Engine());

#include <atomic>
#include <functional>
#include <stdexcept>
#include <utility>

#include "engine/ConferenceHost.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"

namespace vandrel::test {

class StoppingHost : public ConferenceHost {
 public:
  static constexpr const char* kWhat = "the meeting's state is gone";

  // stopWhen is asked on the engine's thread once SetEngine has handed it the engine.
  StoppingHost(ConferenceHost& inner, std::function<bool(ConferenceController&)> stopWhen)
      : inner_(inner), stopWhen_(std::move(stopWhen)) {}

  void SetEngine(ConferenceController* engine) { engine_ = engine; }
  // The state was refused (the engine's thread has its error).
  bool Thrown() const { return thrown_.load(); }

  const ConferenceStatus& Status() const override {
    ConferenceController* engine = engine_.load();
    if (engine && !thrown_.load() && !mainthread::IsMainThread() && stopWhen_(*engine)) {
      thrown_ = true;
      throw std::runtime_error(kWhat);
    }
    return inner_.Status();
  }
  bool UseGroupSpeakingTime() const override { return inner_.UseGroupSpeakingTime(); }
  bool UseGroupSpeakingTimePreventSpeaker() const override { return inner_.UseGroupSpeakingTimePreventSpeaker(); }
  bool UseGroupSpeakingTimeInterruptSpeaker() const override { return inner_.UseGroupSpeakingTimeInterruptSpeaker(); }
  int UseGroupSpeakingTimeCountMode() const override { return inner_.UseGroupSpeakingTimeCountMode(); }
  bool UsePrioUnitAsPlatformMic() const override { return inner_.UsePrioUnitAsPlatformMic(); }
  void HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) override {
    inner_.HandleEngineNotice(notice, arg1, arg2);
  }
  void ShowSpeakerListControl(int mode) override { inner_.ShowSpeakerListControl(mode); }

 private:
  ConferenceHost& inner_;
  std::function<bool(ConferenceController&)> stopWhen_;
  std::atomic<ConferenceController*> engine_{nullptr};
  mutable std::atomic<bool> thrown_{false};
};

}  // namespace vandrel::test
