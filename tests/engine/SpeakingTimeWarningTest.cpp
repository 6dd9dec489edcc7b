// The speaking-time warning handed from the engine thread to the main thread:
// the engine's call returns at once, the sound plays on the main thread with
// the file name as it was when asked, and a warning still queued when the
// engine is gone plays nothing.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/ConferenceHost.h"
#include "engine/ConferenceSettings.h"
#include "engine/GEConferenceManager.h"
#include "engine/SpeakingTimeWarning.h"
#include "platform/os/MainThread.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

class QuietHost : public SimpleConferenceHost {
 public:
  void HandleEngineNotice(EngineNotice, std::int32_t, std::int32_t) override {}
};

// Records each call and whether it came on the main thread.
class ThreadCheckingSound : public WarningSound {
 public:
  bool HasSoundDevice() const override { return device; }
  bool TakeArmed() override { return Note("armed"), true; }
  bool Play(const std::string& file) override { return Note("play " + file), true; }
  void Beep() override { Note("beep"); }
  void Note(const std::string& call) const {
    calls.push_back(call);
    if (!mainthread::IsMainThread()) ++offMain;
  }
  bool device = true;
  mutable std::vector<std::string> calls;  // main thread only, when the engine keeps the rule
  mutable std::atomic<int> offMain{0};
};

struct Fixture {
  QuietHost host;
  GEConferenceManager manager{nullptr, &host};
  ConferenceSettings settings{manager, host};
  ThreadCheckingSound sound;
};

void Drain() {
  WaitProcessingEvents([] { return false; }, nullptr, 60ms);
}

TEST(SpeakingTimeWarningTest, TheEngineThreadQueuesTheSoundForTheMainThread) {
  for (bool device : {true, false}) {
    SCOPED_TRACE(device ? "sound device" : "beep");
    Fixture f;
    f.sound.device = device;
    SpeakingTimeWarning warning(&f.sound, f.settings);
    f.settings.SetSpeakerTimeWarningSound("first.wav");
    std::thread engine([&] { warning.Sound(); });
    engine.join();  // returns without the main thread having run anything
    EXPECT_TRUE(f.sound.calls.empty());
    f.settings.SetSpeakerTimeWarningSound("second.wav");  // changed after the warning was asked
    Drain();
    EXPECT_EQ(f.sound.offMain.load(), 0);
    const std::vector<std::string> expected =
        device ? std::vector<std::string>{"armed", "play first.wav"} : std::vector<std::string>{"beep"};
    EXPECT_EQ(f.sound.calls, expected);
  }
}

TEST(SpeakingTimeWarningTest, AWarningQueuedWhenTheEngineIsGonePlaysNothing) {
  Fixture f;
  {
    SpeakingTimeWarning warning(&f.sound, f.settings);
    std::thread engine([&] { warning.Sound(); });
    engine.join();
  }
  Drain();
  EXPECT_TRUE(f.sound.calls.empty());
}

}  // namespace
}  // namespace vandrel
