// The sound player over a real sound server: a private PulseAudio daemon with
// a null sink. The warning's file plays there and its end comes back, arming
// the warning again; a file that looks like a wave file but does not decode
// ends its play as well, so the warning is not silenced for good. A play
// closed during its load does not keep the process from ending.

#include "console/SoundEffectPlayer.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/EngineSideHosts.h"
#include "platform/os/MainThread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivatePulseAudio.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A tenth of a second of a 440 Hz tone: 8 kHz, 16-bit mono PCM.
void WriteTone(const fs::path& file) {
  constexpr int kRate = 8000, kSamples = kRate / 10;
  std::string data;
  for (int i = 0; i < kSamples; ++i) {
    const auto sample = static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / kRate));
    const qint16 le = qToLittleEndian(sample);
    data.append(reinterpret_cast<const char*>(&le), 2);
  }
  auto u32 = [](quint32 v) {
    const quint32 le = qToLittleEndian(v);
    return std::string(reinterpret_cast<const char*>(&le), 4);
  };
  auto u16 = [](quint16 v) {
    const quint16 le = qToLittleEndian(v);
    return std::string(reinterpret_cast<const char*>(&le), 2);
  };
  const std::string header = "RIFF" + u32(static_cast<quint32>(36 + data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) +
                             u16(1) + u32(kRate) + u32(kRate * 2) + u16(2) + u16(16) + "data" +
                             u32(static_cast<quint32>(data.size()));
  std::ofstream(file, std::ios::binary) << header << data;
}

class SoundEffectPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString reason;
    if (!server_.Start(reason)) GTEST_SKIP() << reason.toStdString();
    folder_ = test::MakeTempFolder("sound");
  }
  // Whether the warning is armed again within the bound.
  static bool ArmedWithin(const MainFormWarningSound& sound, std::chrono::milliseconds bound) {
    return WaitProcessingEvents([&] { return sound.Ready(); }, nullptr, bound) == WaitResult::Done;
  }

  test::PrivatePulseAudio server_;
  fs::path folder_;
};

TEST_F(SoundEffectPlayerTest, TheWarningPlaysOnTheServersOutputAndItsEndArmsTheWarningAgain) {
  ASSERT_GE(CountSoundOutputs(), 1) << "the null sink is a sound output";
  const fs::path tone = folder_ / "tone.wav";
  WriteTone(tone);
  SoundEffectPlayer player;
  MainFormWarningSound sound(CountSoundOutputs(), &player);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(sound.TakeArmed());
    ASSERT_TRUE(sound.Play(tone.string()));
    EXPECT_FALSE(sound.Ready()) << "armed again only when the play is over";
    EXPECT_TRUE(ArmedWithin(sound, 15s));
  }
}

TEST_F(SoundEffectPlayerTest, AFileThatOpensButDoesNotDecodeEndsItsPlay) {
  const fs::path broken = folder_ / "broken.wav";
  std::ofstream(broken, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEjunk-not-a-format-chunk", 33);
  const fs::path text = folder_ / "text.wav";
  std::ofstream(text) << "not a wave file";
  SoundEffectPlayer player;
  MainFormWarningSound sound(CountSoundOutputs(), &player);
  ASSERT_TRUE(sound.TakeArmed());
  EXPECT_FALSE(sound.Play(text.string())) << "not even a wave file's header: not opened";
  EXPECT_TRUE(sound.Ready());
  ASSERT_TRUE(sound.TakeArmed());
  ASSERT_TRUE(sound.Play(broken.string()));
  EXPECT_TRUE(ArmedWithin(sound, 15s));
}

TEST_F(SoundEffectPlayerTest, ClosingAPlayEndsItAtOnce) {
  const fs::path tone = folder_ / "tone.wav";
  WriteTone(tone);
  SoundEffectPlayer player;
  MainFormWarningSound sound(CountSoundOutputs(), &player);
  ASSERT_TRUE(sound.TakeArmed());
  ASSERT_TRUE(sound.Play(tone.string()));
  player.Close();
  EXPECT_TRUE(sound.Ready());
}

// The case above as the last thing a process does: the sound library's load
// must not outlive the player into the process's end, where it deadlocked
// with the library's own end or faulted on Qt's globals already gone.
TEST_F(SoundEffectPlayerTest, AProcessEndingRightAfterAPlayClosedDuringItsLoadEnds) {
  test::ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start("/proc/self/exe", {"--gtest_filter=SoundEffectPlayerTest.ClosingAPlayEndsItAtOnce"}, error))
      << error;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::string output;
  for (std::string line; child.ReadLine(line, test::TimeLeft(deadline));) output += line + "\n";
  EXPECT_EQ(child.Reap(100ms), 0) << output;
}

}  // namespace
}  // namespace vandrel
