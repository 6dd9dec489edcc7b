// What the layers below read of the main window through their hosts.

#include "console/EngineSideHosts.h"

#include <gtest/gtest.h>

#include "console/MainFormSettings.h"
#include "console/OtherWindowHosts.h"
#include "engine/confcont.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

// These tests pin down the small objects that stand between the main window and the layers below
// it. The window writes status, settings, an engine pointer, callbacks or an event target into a
// host, and the lower layer reads or calls through it. Each test plays both sides: it sets
// something as the window would, then checks what comes out at the other end. Several also check
// the host before anything is attached or after it is detached, when calls must pass without
// effect.
TEST(MeetingHost, BothLayersReadOneStatusAndTheSettingsTheWindowHandedOver) {
  MeetingHost host;
  const ConferenceHost& engineSide = host;
  const DataModuleHost& dataSide = host;
  EXPECT_EQ(&engineSide.Status(), &dataSide.Status());
  // The state is written once, through the host, and read back through the two base references.
  // The data side compares it with the plain number 1, so the value of kRunning matters here as
  // well as its name.
  host.MutableStatus().SetConferenceState(ConferenceStatus::kRunning);
  host.MutableStatus().SetVoteModeActive(true);
  EXPECT_EQ(dataSide.Status().ConferenceState(), 1);
  EXPECT_TRUE(engineSide.Status().VoteModeActive());

  // UseGroupSpeakingTimeInterruptSpeaker is left untouched, so the false expected for it below is
  // the default of the settings.
  MainFormSettings s;
  s.UseGroupSpeakingTime = true;
  s.UseGroupSpeakingTimePreventSpeaker = true;
  s.UseGroupSpeakingTimeCountMode = 2;
  s.UsePrioUnitAsPlatformMic = true;
  s.SeatBeginningThisNumberDoesNotVote = 400;
  s.AutomaticAttendance_RITA30_DepartureTerminal = "Exit 2";
  host.TakeSettings(s);
  EXPECT_TRUE(engineSide.UseGroupSpeakingTime());
  EXPECT_TRUE(engineSide.UseGroupSpeakingTimePreventSpeaker());
  EXPECT_FALSE(engineSide.UseGroupSpeakingTimeInterruptSpeaker());
  EXPECT_EQ(engineSide.UseGroupSpeakingTimeCountMode(), 2);
  EXPECT_TRUE(engineSide.UsePrioUnitAsPlatformMic());
  EXPECT_EQ(dataSide.SeatBeginningThisNumberDoesNotVote(), 400);
  EXPECT_EQ(dataSide.DepartureTerminalName(), "Exit 2");

  // Notices go to the window's handler in the order they come; without one
  // they are dropped.
  host.HandleEngineNotice(EngineNotice::SpeakerListChanged, 1, 2);
  // One notice was already sent with no handler set. A final count of 2 rather than 3 shows that
  // it was not kept and delivered later.
  std::vector<std::pair<EngineNotice, int>> seen;
  host.SetNoticeHandler([&](EngineNotice n, std::int32_t a, std::int32_t) { seen.emplace_back(n, a); });
  host.HandleEngineNotice(EngineNotice::VoteProgress, 7, 0);
  host.HandleEngineNotice(EngineNotice::ChannelChanged, 2, 1001);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, EngineNotice::VoteProgress);
  EXPECT_EQ(seen[1].second, 2);
}

TEST(EngineLinkToController, DoesNothingWithoutAnEngineAndReachesARunningOne) {
  EngineLinkToController link;
  link.RequestSeatInformationRefresh();
  link.AddGroupTime("Greens", 5);
  // False means that nothing was adjusted. The link gives the same answer with no engine as with
  // an engine that has no time for the group.
  EXPECT_FALSE(link.AdjustGroupTimeCounter("Greens", 600));

  test::EngineRig rig;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  link.SetEngine(&rig.Engine());
  EXPECT_FALSE(link.AdjustGroupTimeCounter("Greens", 600)) << "no group time counted for it yet";
  link.AddGroupTime("Greens", 5);
  // AddGroupTime takes minutes while the engine counts tenths of a second: 5 minutes are 5 * 600 =
  // 3000. Taking 600 off then leaves 2400.
  EXPECT_EQ(rig.Engine().GetGroupTimeLeft("Greens"), 5 * 600);
  EXPECT_TRUE(link.AdjustGroupTimeCounter("Greens", -600));
  EXPECT_EQ(rig.Engine().GetGroupTimeLeft("Greens"), 4 * 600);
  // A change far beyond a day's tenths stops at nothing left.
  EXPECT_TRUE(link.AdjustGroupTimeCounter("Greens", -(std::int64_t{1} << 40)));
  EXPECT_EQ(rig.Engine().GetGroupTimeLeft("Greens"), 0);
  // The rig is declared after the link and so is destroyed first. Clearing the pointer keeps the
  // link from holding an engine that is gone.
  link.SetEngine(nullptr);
}

TEST(MainFormWarningSound, WithoutASoundOutputTheEngineBeepsAndTheArmedFlagIsTakenOnce) {
  MainFormWarningSound sound(0);
  EXPECT_FALSE(sound.HasSoundDevice());
  // The flag is armed from construction. Taking it clears it, so the second call gets false until
  // Rearm sets it again.
  EXPECT_TRUE(sound.TakeArmed());
  EXPECT_FALSE(sound.TakeArmed());
  sound.Rearm();
  EXPECT_TRUE(sound.Ready());
  sound.Beep();
  EXPECT_EQ(sound.BeepCount(), 1);
}

TEST(MainFormReportHost, ReportsPrintTheWindowsSettingsAndTheConferenceState) {
  MainFormSettings s;
  s.ReportHeader = "City council";
  s.FeeMethod = 1;
  int state = 1;
  // Both callbacks capture by reference, so s and state must outlive the host. That is also why
  // the later change to "Board" is seen.
  MainFormReportHost host({[&]() -> const MainFormSettings& { return s; }, [&] { return state; }});
  EXPECT_EQ(host.ReportHeader(), "City council");
  EXPECT_EQ(host.FeeMethod(), 1);
  EXPECT_EQ(host.ConferenceState(), 1);
  s.ReportHeader = "Board";
  EXPECT_EQ(host.ReportHeader(), "Board") << "read at each report's run, not copied once";
}

TEST(CameraEventRelay, HandsEventsToTheCameraWindowWhileItExists) {
  struct Recorder : VISCACameraEventHandler {
    std::vector<std::pair<int, int>> events;
    void HandleVISCACameraEvent(std::int32_t t, std::int32_t v) override { events.emplace_back(t, v); }
  } window;
  CameraEventRelay relay;
  relay.HandleVISCACameraEvent(0, 3);
  relay.SetTarget(&window);
  relay.HandleVISCACameraEvent(5, 120);
  relay.SetTarget(nullptr);
  relay.HandleVISCACameraEvent(6, 1);
  // Only the event sent while the target was set arrives; those before and after it are dropped,
  // not queued.
  EXPECT_EQ(window.events, (std::vector<std::pair<int, int>>{{5, 120}}));
}

}  // namespace
}  // namespace vandrel
