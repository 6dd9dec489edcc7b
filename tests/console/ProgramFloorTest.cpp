// The floor taken from everybody, through the program over cu-sim: the
// operator stops the conference, or starts vote mode, while the delegates go
// on pressing their request keys, a different unit every 20 ms (cu-sim's
// script). From the clear of the floor on, the frames the central unit
// received (its log) switch no microphone on: not while the stop's
// attendance dialog is open, not after the stop, not between the clear and
// vote mode, not in vote mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/commthrd.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/engine/SimFrameLog.h"

// A namespace of its own: the unity batch joins this file with others that
// have helpers of the same names.
namespace vandrel::programfloor {
namespace {

using namespace std::chrono_literals;
using test::LoggedFrame;

constexpr int kSeats = 48;
constexpr std::uint32_t kFirstUnit = test::ProgramRun::kFirstUnit;

const char* const kChannelEdits[] = {"AudioChannelOneUserShow", "AudioChannelTwoUserShow", "AudioChannelThreeUserShow"};

// The delegates' key presses, queued with cu-sim: one every 20 ms, each by
// the unit after the last one that pressed. They run while the test clicks.
class Presses {
 public:
  explicit Presses(test::ProgramRun& run) : run_(run) {}

  bool For(std::chrono::milliseconds time) {
    for (; time > 0ms; time -= kStep) {
      const std::uint32_t unit = kFirstUnit + static_cast<std::uint32_t>(next_++ % kSeats);
      if (!run_.Sim().Send("request " + std::to_string(unit)) || !run_.Sim().Send("wait 20")) return false;
    }
    return true;
  }
  // Waits until cu-sim has made every press queued.
  bool Done() { return run_.Sim().Script({}, 60s); }

 private:
  static constexpr std::chrono::milliseconds kStep{20};
  test::ProgramRun& run_;
  int next_ = 0;
};

std::vector<LoggedFrame> Received(const test::ProgramRun& run) { return test::FramesReceived(run.Root() / "sim.log"); }

bool MicrophoneOn(const LoggedFrame& f) { return f.Code() == CU_CMD_MIC_ON; }
bool EveryRequestCleared(const LoggedFrame& f) { return f.Code() == CU_CMD_CLEAR_REQUEST && f.Address() == 0; }
bool EveryMicrophoneOff(const LoggedFrame& f) { return f.Code() == CU_CMD_MIC_OFF && f.Address() == 0; }
bool StatusPoll(const LoggedFrame& f) { return f.Code() == CU_CMD_STATUS; }
bool VoteModeFrame(const LoggedFrame& f) { return f.Code() == CU_CMD_SET_VOTE_MODE; }

// The first frame at or after from that matches; frames.size() when none does.
std::size_t Find(const std::vector<LoggedFrame>& frames, std::size_t from,
                 const std::function<bool(const LoggedFrame&)>& match) {
  for (std::size_t i = from; i < frames.size(); ++i)
    if (match(frames[i])) return i;
  return frames.size();
}

// The MIC ON frames in [from, to), one line each: the unit, its channel and
// how long after the frame at `since` it went out.
std::vector<std::string> MicrophonesOn(const std::vector<LoggedFrame>& frames, std::size_t since, std::size_t from,
                                       std::size_t to) {
  std::vector<std::string> on;
  for (std::size_t i = from; i < to && i < frames.size(); ++i)
    if (MicrophoneOn(frames[i]))
      on.push_back("unit " + std::to_string(frames[i].Address()) + " on channel " + std::to_string(frames[i].Data(0)) +
                   ", " + std::to_string(static_cast<int>((frames[i].seconds - frames[since].seconds) * 1000)) +
                   " ms after the clear");
  return on;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Which of the three channels the central unit has on after the frames it
// received: MIC ON switches its channel on, MIC OFF its channel off, or every
// channel when it goes to every unit.
std::vector<bool> OnAtTheCentralUnit(const std::vector<LoggedFrame>& frames) {
  std::vector<bool> on(3, false);
  for (const LoggedFrame& f : frames) {
    if (f.Code() != CU_CMD_MIC_ON && f.Code() != CU_CMD_MIC_OFF) continue;
    const int channel = f.Data(0);
    if (f.Code() == CU_CMD_MIC_OFF && f.Address() == 0)
      on.assign(3, false);
    else if (channel >= 1 && channel <= 3)
      on[static_cast<std::size_t>(channel - 1)] = f.Code() == CU_CMD_MIC_ON;
  }
  return on;
}

// Which channels the channel area shows a speaker on.
std::vector<bool> ShownInTheChannelArea(test::ProgramRun& run) {
  std::vector<bool> shown;
  for (const char* edit : kChannelEdits) shown.push_back(Contains(run.Value(std::string("get ") + edit), "Delegate"));
  return shown;
}

bool AnyChannelShowsASpeaker(test::ProgramRun& run) {
  const std::vector<bool> shown = ShownInTheChannelArea(run);
  return std::find(shown.begin(), shown.end(), true) != shown.end();
}

// Delegates speak on all three channels, more wait in the list.
bool FloorTaken(test::ProgramRun& run, Presses& presses) {
  if (!presses.For(1s)) return run.Fail("the presses were not scripted");
  const bool taken = run.WaitFor(
      [&] {
        for (const char* edit : kChannelEdits)
          if (!Contains(run.Value(std::string("get ") + edit), "Delegate")) return false;
        return true;
      },
      30s);
  if (!presses.Done()) return run.Fail("the presses did not end");
  return taken || run.Fail("the delegates did not get all three channels");
}

// Waits until the central unit has been polled for its status twice more:
// whatever the engine still had to do with the last presses is on the line.
bool PolledTwiceMore(test::ProgramRun& run) {
  const std::size_t from = Received(run).size();
  return run.WaitFor(
      [&] {
        const std::vector<LoggedFrame> frames = Received(run);
        const std::size_t first = Find(frames, from, StatusPoll);
        return first < frames.size() && Find(frames, first + 1, StatusPoll) < frames.size();
      },
      20s);
}

// The stop with the delegates pressing from just before its time is
// confirmed, through the attendance dialog (held open until the presses end)
// and on after the ready state: no microphone goes on from the stop's clear
// on, the stop's end clears the requests at the units again, and nobody is
// left in the list or on a channel.
TEST(ProgramFloor, NoMicrophoneGoesOnFromTheStopOn) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  Presses presses(run);
  ASSERT_TRUE(FloorTaken(run, presses)) << run.Error();

  ASSERT_TRUE(run.Step("click StopConferenceButton")) << run.Error();  // the stop's time question
  const std::size_t before = Received(run).size();
  ASSERT_TRUE(presses.For(3s));
  ASSERT_TRUE(run.Step("click OKButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return Contains(run.Value("windows"), "SaveAttendanceForm"); }, 60s))
      << "the attendance dialog did not show: " << run.Value("windows");
  ASSERT_TRUE(presses.Done());
  ASSERT_TRUE(run.Step("click CloseButton")) << run.Error();
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("enabled StartConferenceButton") == "1"; }, 60s))
      << "the conference did not stop";
  ASSERT_TRUE(presses.For(1s));
  ASSERT_TRUE(presses.Done());
  ASSERT_TRUE(PolledTwiceMore(run)) << "the central unit is polled no more";

  const std::vector<LoggedFrame> frames = Received(run);
  const std::size_t clear = Find(frames, before, EveryRequestCleared);
  ASSERT_LT(clear, frames.size()) << "the stop did not clear the floor";
  const std::vector<std::string> on = MicrophonesOn(frames, clear, clear, frames.size());
  RecordProperty("mic_on_after_stop", static_cast<int>(on.size()));
  EXPECT_TRUE(on.empty()) << on.size() << " microphones went on after the stop's clear:\n" << Lines(on);
  EXPECT_LT(Find(frames, clear + 1, EveryRequestCleared), frames.size())
      << "the stop's end did not clear the requests at the units again";

  EXPECT_EQ(run.Value("get ConferenceStatusPanel3"), "Ready to start");
  EXPECT_FALSE(AnyChannelShowsASpeaker(run));
  ASSERT_TRUE(run.ShowPageOf("SpeakerListDBTable")) << run.Error();
  EXPECT_EQ(run.Value("rows SpeakerListDBTable"), "0") << "requests taken during the stop stay listed";
}

// Vote mode started while the delegates press, from just before the click
// until after vote mode began: no microphone goes on from the clear on,
// neither before the first vote-mode frame nor in vote mode; the start waits
// for a status poll after the clear, and the channel area shows no speaker,
// as the central unit has none. The moment between the clear and vote mode
// lasts until the next status poll; it is met three times, since a clear that
// lands just after a request poll and just before a status poll can leave a
// single start without a press taken in it.
TEST(ProgramFloor, NoMicrophoneGoesOnFromVoteModesClearOn) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(kSeats)) << run.Error();
  ASSERT_TRUE(run.Launch()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  Presses presses(run);
  int gapOn = 0, voteModeOn = 0;
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("vote mode's start " + std::to_string(start));
    ASSERT_TRUE(FloorTaken(run, presses)) << run.Error();
    ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
    const std::size_t before = Received(run).size();
    ASSERT_TRUE(presses.For(3s));
    ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run.Error();
    ASSERT_TRUE(presses.Done());
    ASSERT_TRUE(run.WaitFor([&] { return run.NoProgressWindow(); }, 120s)) << "vote mode did not reach every unit";

    const std::vector<LoggedFrame> frames = Received(run);
    const std::size_t clear = Find(frames, before, EveryRequestCleared);
    ASSERT_LT(clear, frames.size()) << "vote mode did not clear the floor";
    const std::size_t off = Find(frames, clear, EveryMicrophoneOff);
    const std::size_t voteMode = Find(frames, clear, VoteModeFrame);
    ASSERT_LT(voteMode, frames.size()) << "no vote-mode frame";
    const std::vector<std::string> inGap = MicrophonesOn(frames, clear, clear, voteMode);
    const std::vector<std::string> inVoteMode = MicrophonesOn(frames, clear, voteMode, frames.size());
    gapOn += static_cast<int>(inGap.size());
    voteModeOn += static_cast<int>(inVoteMode.size());
    EXPECT_TRUE(inGap.empty()) << inGap.size() << " microphones went on between the clear and vote mode:\n"
                               << Lines(inGap);
    EXPECT_TRUE(inVoteMode.empty()) << inVoteMode.size() << " microphones went on in vote mode:\n" << Lines(inVoteMode);
    EXPECT_LT(Find(frames, off, StatusPoll), voteMode)
        << "vote mode began without a status poll after the microphones were switched off";
    EXPECT_EQ(ShownInTheChannelArea(run), OnAtTheCentralUnit(frames))
        << "the channel area (left) and the central unit (right) disagree on the channels on";
    EXPECT_FALSE(AnyChannelShowsASpeaker(run));

    ASSERT_TRUE(run.Step("click VoteControlStopVoteModeScToolButton", 120s)) << run.Error();
    ASSERT_TRUE(run.WaitFor([&] { return run.Value("enabled VoteControlStartVoteModeScToolButton") == "1"; }, 60s))
        << "vote mode was not left";
  }
  RecordProperty("mic_on_between_clear_and_vote_mode", gapOn);
  RecordProperty("mic_on_in_vote_mode", voteModeOn);
}

}  // namespace
}  // namespace vandrel::programfloor
