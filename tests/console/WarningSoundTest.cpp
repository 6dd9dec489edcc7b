// The speaking-time warning's sound as the main window plays it: the engine's
// warning goes to the window's player once at a time (the armed flag taken
// by a play and given back by its end), a file that does not open leaves the
// warning armed, no sound output means the beep, and the Settings dialog's
// tries and previews share the player. The player is a stand-in here;
// SoundEffectPlayerTest plays through a real sound server.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/EngineSideHosts.h"
#include "console/SoundPlayer.h"
#include "engine/ConferenceHost.h"
#include "engine/ConferenceSettings.h"
#include "engine/GEConferenceManager.h"
#include "engine/SpeakingTimeWarning.h"
#include "platform/os/MainThread.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// Records what it is asked; its play lasts until the test ends it.
class StandInPlayer : public SoundPlayer {
 public:
  void Close() override {
    calls.push_back("close");
    End();
    opened.clear();
  }
  bool Open(const std::string& file) override {
    calls.push_back("open " + file);
    if (unopenable.count(file)) return false;
    opened = file;
    return true;
  }
  void Play(std::function<void()> ended) override {
    calls.push_back(ended ? "play " + opened + " with notice" : "play " + opened);
    ended_ = std::move(ended);
    playing = true;
  }
  // The sound ran out.
  void End() {
    if (!std::exchange(playing, false)) return;
    if (auto ended = std::exchange(ended_, nullptr)) ended();
  }
  std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

  std::set<std::string> unopenable;
  std::vector<std::string> calls;
  std::string opened;
  bool playing = false;

 private:
  std::function<void()> ended_;
};

class QuietHost : public SimpleConferenceHost {
 public:
  void HandleEngineNotice(EngineNotice, std::int32_t, std::int32_t) override {}
};

// The engine's side: its settings hold the file, its warning is queued to
// the main thread and run there.
struct Engine {
  QuietHost host;
  GEConferenceManager manager{nullptr, &host};
  ConferenceSettings settings{manager, host};
};

void Drain() {
  WaitProcessingEvents([] { return false; }, nullptr, 40ms);
}

TEST(WarningSound, AWarningPlaysTheFileOnceAtATimeAndTheEndOfThePlayArmsItAgain) {
  Engine e;
  StandInPlayer player;
  MainFormWarningSound sound(1, &player);
  SpeakingTimeWarning warning(&sound, e.settings);
  e.settings.SetSpeakerTimeWarningSound("/sounds/bell.wav");

  warning.Sound();
  warning.Sound();  // a second channel's warning while the first plays
  Drain();
  EXPECT_EQ(player.TakeCalls(),
            (std::vector<std::string>{"close", "open /sounds/bell.wav", "play /sounds/bell.wav with notice"}));
  EXPECT_FALSE(sound.Ready());
  EXPECT_EQ(sound.BeepCount(), 0);

  player.End();
  EXPECT_TRUE(sound.Ready());
  warning.Sound();
  Drain();
  EXPECT_EQ(player.TakeCalls(),
            (std::vector<std::string>{"close", "open /sounds/bell.wav", "play /sounds/bell.wav with notice"}));
}

TEST(WarningSound, AFileThatDoesNotOpenIsNotPlayedAndTheNextWarningTriesAgain) {
  Engine e;
  StandInPlayer player;
  player.unopenable = {"/gone.wav"};
  MainFormWarningSound sound(1, &player);
  SpeakingTimeWarning warning(&sound, e.settings);
  e.settings.SetSpeakerTimeWarningSound("/gone.wav");
  warning.Sound();
  Drain();
  EXPECT_EQ(player.TakeCalls(), (std::vector<std::string>{"close", "open /gone.wav"}));
  EXPECT_TRUE(sound.Ready()) << "no play is under way whose end would arm it";
  warning.Sound();
  Drain();
  EXPECT_EQ(player.TakeCalls(), (std::vector<std::string>{"close", "open /gone.wav"}));
  EXPECT_EQ(sound.BeepCount(), 0) << "with a sound output the warning never beeps";
}

TEST(WarningSound, WithoutASoundOutputEveryWarningBeepsAndThePlayerIsNotTouched) {
  Engine e;
  StandInPlayer player;
  MainFormWarningSound sound(0, &player);
  SpeakingTimeWarning warning(&sound, e.settings);
  e.settings.SetSpeakerTimeWarningSound("/sounds/bell.wav");
  warning.Sound();
  warning.Sound();
  Drain();
  EXPECT_EQ(sound.BeepCount(), 2);
  EXPECT_TRUE(player.calls.empty());
  EXPECT_TRUE(sound.Ready());
}

TEST(WarningSound, APreviewPlaysOnlyAFileNamedWaveAndReportsNoEnd) {
  const struct {
    const char* file;
    bool played;
  } cases[] = {{"/s/gong.wav", true},  {"/s/GONG.WAV", true}, {"/s/gong.Wav", false},
               {"/s/gong.mp3", false}, {"/s/gong", false},    {"/s.wav/gong", false},
               {"/s/wav", false},      {"", false},           {"/s/gong.wav.txt", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    StandInPlayer player;
    MainFormWarningSound sound(1, &player);
    sound.Preview(c.file);
    const std::vector<std::string> expected =
        c.played ? std::vector<std::string>{"close", std::string("open ") + c.file, std::string("play ") + c.file}
                 : std::vector<std::string>{"close"};
    EXPECT_EQ(player.TakeCalls(), expected);
  }
  // A file named so that does not open is not played.
  StandInPlayer player;
  player.unopenable = {"/s/broken.wav"};
  MainFormWarningSound sound(1, &player);
  sound.Preview("/s/broken.wav");
  EXPECT_EQ(player.TakeCalls(), (std::vector<std::string>{"close", "open /s/broken.wav"}));
}

TEST(WarningSound, APreviewOrATryCutsAWarningShortAndTheWarningIsArmedAgain) {
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "preview" : "try");
    StandInPlayer player;
    MainFormWarningSound sound(1, &player);
    ASSERT_TRUE(sound.TakeArmed());
    ASSERT_TRUE(sound.Play("/s/bell.wav"));
    EXPECT_FALSE(sound.Ready());
    player.TakeCalls();
    if (preview) {
      sound.Preview("/s/gong.wav");
      EXPECT_EQ(player.TakeCalls(), (std::vector<std::string>{"close", "open /s/gong.wav", "play /s/gong.wav"}));
    } else {
      EXPECT_TRUE(sound.TryOpen("/s/gong.wav"));
      EXPECT_EQ(player.TakeCalls(), (std::vector<std::string>{"close", "open /s/gong.wav"}));
    }
    EXPECT_TRUE(sound.Ready());
    // The preview's own end arms nothing: it was played without notice.
    ASSERT_TRUE(sound.TakeArmed());
    player.End();
    EXPECT_FALSE(sound.Ready());
  }
}

TEST(WarningSound, WithoutAPlayerNothingOpensAndAWarningLeavesItArmed) {
  MainFormWarningSound sound(1);
  EXPECT_FALSE(sound.TryOpen("/s/bell.wav"));
  sound.Preview("/s/bell.wav");
  ASSERT_TRUE(sound.TakeArmed());
  EXPECT_FALSE(sound.Play("/s/bell.wav"));
  EXPECT_TRUE(sound.Ready());
}

}  // namespace
}  // namespace vandrel
