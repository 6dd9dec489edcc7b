#include "console/ConferenceRow.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/ConferenceControls.h"
#include "console/MainFormClockwork.h"
#include "console/MainFormSettings.h"
#include "controls/ScButton.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPanelWidget.h"
#include "engine/ConferenceStatus.h"
#include "engine/StringTable.h"
#include "platform/os/Clock.h"
#include "seating/AudienceDisplay.h"
#include "seating/DisplayLayout.h"
#include "tests/support/engine/FakeConferenceEngine.h"

namespace vandrel {
namespace {

// Every call the row makes of the other windows and the display, in order.
using CallLog = std::vector<std::string>;

class WindowsFake final : public ConferenceRowWindows {
 public:
  explicit WindowsFake(CallLog& log) : log_(log) {}
  void CloseCameraSettings() override { log_.push_back("close camera settings"); }
  void StartCameras() override { log_.push_back("start cameras"); }
  void StopCameras() override { log_.push_back("stop cameras"); }
  void SeatingEditorInConference(bool on) override { log_.push_back(on ? "editor in" : "editor out"); }
  void ShowSeatingEditorPrePostPage() override { log_.push_back("editor pre/post page"); }
  void SetFloorCommands(bool microphone, bool speakerList, std::optional<bool> replyList) override {
    floor.push_back({microphone, speakerList, replyList});
  }
  bool RollCallRunning() const override { return false; }
  void MatchRollCall() override {}
  bool SeatingPictureOpen() const override { return false; }
  void BlinkSeatingPicture() override {}
  bool UnitTestTiming() const override { return false; }
  void UnitTestSecond() override {}

  // The floor commands as the row set them: microphone, speaker list, reply list.
  struct Floor {
    bool microphone, speakerList;
    std::optional<bool> replyList;
    bool operator==(const Floor&) const = default;
  };
  std::vector<Floor> floor;

 private:
  CallLog& log_;
};

class DisplayFake final : public AudienceDisplay {
 public:
  explicit DisplayFake(CallLog& log) : log_(log) {}
  void ShowPage(int page) override { log_.push_back("display page " + std::to_string(page)); }
  bool ShowGreeting(bool welcome) override {
    log_.push_back(welcome ? "display welcome" : "display goodbye");
    return true;
  }

 private:
  CallLog& log_;
};

// The rest of the window as the conference row sees it: no database, a
// central unit that answered, no engine unless a test gives a fake one.
class RowFake final : public ConferenceRowHost {
 public:
  RowFake() : windows(log), display(log) {}
  ConferenceVerbs* Engine() const override { return engine; }
  const MainFormSettings& Settings() const override { return settings; }
  ConferenceStatus& Status() override { return status; }
  TDM1* DataModule1() const override { return nullptr; }
  TDM3* DataModule3() const override { return nullptr; }
  bool CentralUnitUsable() const override { return true; }
  VCLSynchThread* EngineCalls() const override { return nullptr; }
  int TimerInterval() const override { return 100; }
  bool Closing() const override { return false; }
  void ShowConferenceStatus(const QString& text) override { statusText = text; }
  void RefreshShownPage() override { log.push_back("refresh page"); }
  void ApplyConferenceCommands(const ConferenceControls& c) override { commands = c; }
  void EnableTestDelegateUnits(bool) override {}
  void UncheckCameraSettings() override { log.push_back("uncheck camera settings"); }
  void EnableCameraSettings() override {}
  AudienceDisplay* Display() const override { return const_cast<DisplayFake*>(&display); }
  ConferenceRowWindows& Windows() override { return windows; }

  CallLog log;
  MainFormSettings settings;
  ConferenceStatus status;
  QString statusText;
  ConferenceControls commands{};
  WindowsFake windows;
  DisplayFake display;
  test::FakeConferenceEngine* engine = nullptr;
};

std::chrono::system_clock::time_point At(int h, int m) {
  const QDateTime t(QDate(2026, 12, 12), QTime(h, m));
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

class ConferenceRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = new TScPanel(&owner_, QStringLiteral("ConferenceControlPanel"));
    row_ = std::make_unique<ConferenceRow>(&owner_, panel_, host_);
    row_->SetMeetingClock(clock_);
    ConferenceRow::MeetingHooks hooks;
    hooks.ClearCurrentMatter = [this] { host_.log.push_back("clear matter"); };
    hooks.BatteryAgesChanged = [this] { ++ageRedraws_; };
    hooks.CountSpeakingSecond = [this] { ++seconds_; };
    row_->ConnectHooks(std::move(hooks));
  }

  QWidget owner_;
  ManualClock clock_{0, At(23, 50)};
  RowFake host_;
  TScPanel* panel_ = nullptr;
  std::unique_ptr<ConferenceRow> row_;
  int ageRedraws_ = 0, seconds_ = 0;
};

// The start runs the conference, the other windows and the display follow
// in their order; the stop hands them back.
TEST_F(ConferenceRowTest, TheStartAndTheStopDriveTheOtherWindowsInTheirOrder) {
  row_->StartConference(QTime(23, 45));
  EXPECT_EQ(host_.status.ConferenceState(), ConferenceStatus::kRunning);
  EXPECT_EQ(row_->StartTimeEdit->text(), "23:45:00");
  EXPECT_FALSE(row_->StartConferenceButton->isEnabled());
  EXPECT_TRUE(row_->StopConferenceButton->isEnabled());
  EXPECT_EQ(host_.statusText, LoadStr(strConferenceStarted));
  EXPECT_EQ(host_.log, (CallLog{"close camera settings", "uncheck camera settings", "clear matter", "editor in",
                                "display page " + std::to_string(kSpeakerQueuePage), "refresh page", "start cameras"}));
  host_.display.SetWelcomeLine("Welcome");
  host_.log.clear();

  row_->FinishConference();
  EXPECT_EQ(host_.status.ConferenceState(), ConferenceStatus::kStopping);
  EXPECT_EQ(host_.statusText, LoadStr(strConferenceStopped));
  EXPECT_EQ(host_.log, (CallLog{"stop cameras", "editor pre/post page", "display goodbye",
                                "display page " + std::to_string(kWelcomePage), "clear matter", "refresh page"}));
  host_.log.clear();
  row_->ResetConferenceState();
  EXPECT_EQ(host_.status.ConferenceState(), ConferenceStatus::kNotStarted);
  EXPECT_TRUE(row_->StartConferenceButton->isEnabled());
  EXPECT_EQ(host_.log, (CallLog{"editor out", "display welcome"}));
}

// The stop's date and time: the stop's time of day on the start's date, or
// the next day's when the conference ran past midnight.
TEST_F(ConferenceRowTest, TheStopStampFollowsTheStartPastMidnight) {
  EXPECT_FALSE(row_->StartStamp().isValid());
  EXPECT_FALSE(row_->StopStamp().isValid()) << "no start yet";
  row_->StartConference(QTime(23, 45));
  EXPECT_EQ(row_->StartStamp(), QDateTime(QDate(2026, 12, 12), QTime(23, 50)));
  struct Case {
    QTime stop;
    QDateTime stamp;
  };
  const Case cases[] = {{QTime(23, 59), QDateTime(QDate(2026, 12, 12), QTime(23, 59))},
                        {QTime(23, 50), QDateTime(QDate(2026, 12, 12), QTime(23, 50))},
                        {QTime(0, 20), QDateTime(QDate(2026, 12, 13), QTime(0, 20))},
                        {QTime(), QDateTime()}};
  for (const Case& c : cases) {
    EXPECT_EQ(clockwork::StopStamp(row_->StartStamp(), c.stop), c.stamp) << c.stop.toString().toStdString();
  }
}

// The window timer: the clock steps 6 s after the start, then every 15 s,
// and every whole second the speaking counters count.
TEST_F(ConferenceRowTest, TheTimerStepsTheClockAndCountsTheSeconds) {
  row_->StartConference(QTime(23, 50));
  const QDateTime before = row_->ClockNow();
  for (int tick = 0; tick < 59; ++tick) {
    clock_.Advance(std::chrono::milliseconds(100));
    row_->TimerTick();
  }
  EXPECT_EQ(ageRedraws_, 0);
  EXPECT_EQ(row_->ClockNow(), before);
  clock_.Advance(std::chrono::milliseconds(100));
  row_->TimerTick();
  EXPECT_EQ(ageRedraws_, 1);
  EXPECT_EQ(row_->ClockNow(), QDateTime(QDate(2026, 12, 12), QTime(23, 50, 6)));
  for (int tick = 0; tick < 150; ++tick) {
    clock_.Advance(std::chrono::milliseconds(100));
    row_->TimerTick();
  }
  EXPECT_EQ(ageRedraws_, 2);
  EXPECT_EQ(row_->ClockNow(), QDateTime(QDate(2026, 12, 12), QTime(23, 50, 21)));
  EXPECT_EQ(seconds_, 21);
  // The battery tab sets the clock as a reading arrives.
  row_->SetClock(QDateTime(QDate(2027, 1, 1), QTime(8, 0)));
  EXPECT_EQ(row_->ClockNow(), QDateTime(QDate(2027, 1, 1), QTime(8, 0)));
}

// Each clear of the floor waits for the central unit's answer (up to its
// bound while the unit is silent): the stop shows the busy cursor there, as
// in its wait for the microphones, and the arrow once it has ended.
TEST_F(ConferenceRowTest, TheStopsWaitsForTheCentralUnitShowTheBusyCursor) {
  test::FakeConferenceEngine engine;
  host_.engine = &engine;
  row_->StartConference(QTime(23, 45));
  std::vector<std::optional<Qt::CursorShape>> shown;
  engine.whileClearing = [&] {
    const QCursor* busy = QGuiApplication::overrideCursor();
    shown.push_back(busy ? std::optional<Qt::CursorShape>(busy->shape()) : std::nullopt);
  };
  row_->FinishConference();
  EXPECT_EQ(shown, std::vector<std::optional<Qt::CursorShape>>(4, Qt::WaitCursor))
      << "the clear before the wait for the microphones and the one after the attendance dialog";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// With an engine the start clears the organisations' group times, and the
// stop clears the floor at the central unit (the wait for the microphones
// ends as the engine reports none on) and the group times again. From the
// clear on the conference is stopping and the floor closed; the stop's end
// clears the floor again, and the ready state opens it.
TEST_F(ConferenceRowTest, TheStopClearsTheFloorAtTheCentralUnit) {
  test::FakeConferenceEngine engine;
  engine.groupTimes["Council"] = 10;
  host_.engine = &engine;
  row_->StartConference(QTime(23, 45));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"ClearGroupTimes"}));
  engine.calls.clear();
  engine.groupTimes["Council"] = 10;
  // The wait after the clear asks the channel area; the floor as it stands then.
  std::vector<std::pair<int, bool>> duringTheWait;
  ConferenceRow::MeetingHooks hooks = row_->Hooks();
  hooks.MicrophonesOn = [&] {
    duringTheWait.emplace_back(host_.status.ConferenceState(), host_.status.FloorClosed());
    return false;
  };
  row_->ConnectHooks(std::move(hooks));
  row_->FinishConference();
  EXPECT_EQ(engine.calls,
            (std::vector<std::string>{"ClearSpeakersAndRequests", "ClearPlatformSpeaker", "ClearGroupTimes",
                                      "ClearSpeakersAndRequests", "ClearPlatformSpeaker"}));
  EXPECT_EQ(duringTheWait, (std::vector<std::pair<int, bool>>{{ConferenceStatus::kStopping, true}}));
  EXPECT_TRUE(engine.groupTimes.empty());
  EXPECT_EQ(host_.status.ConferenceState(), ConferenceStatus::kStopping);
  EXPECT_TRUE(host_.status.FloorClosed());
  row_->ResetConferenceState();
  EXPECT_FALSE(host_.status.FloorClosed());

  // The wait ends on the central unit's word after the clear, not on the
  // channel area alone: without it the wait runs to its bound.
  row_->StartConference(QTime(23, 50));
  engine.floorFreeConfirmed = false;
  int looks = 0;
  hooks = row_->Hooks();
  hooks.MicrophonesOn = [&] {
    ++looks;
    clock_.Advance(std::chrono::milliseconds(100));
    return false;
  };
  row_->ConnectHooks(std::move(hooks));
  row_->FinishConference();
  EXPECT_EQ(row_->ChannelOffWaitTicks(), 0);
  EXPECT_EQ(looks, 50) << "the wait ended before its bound";
}

// Each tick sets the floor commands of the other windows from the engine's
// pending placements: a command waits while one of its kind is pending, and
// the reply list's follows the reply function only without a reply list.
// Without an engine the commands are left alone.
TEST_F(ConferenceRowTest, TheFloorCommandsWaitForTheEnginesPendingPlacements) {
  using Floor = WindowsFake::Floor;
  const struct {
    const char* name;
    bool microphone, speakerList, replyList;
    int replyFunction;
    Floor floor;
  } cases[] = {
      {"nothing pending", false, false, false, 0, {true, true, true}},
      {"a microphone pending", true, false, false, 0, {false, true, true}},
      {"a speaker-list place pending", false, true, false, 0, {true, false, true}},
      {"a reply-list place pending", false, false, true, 0, {true, true, false}},
      {"no reply list", false, false, false, 1, {true, true, std::nullopt}},
      {"no reply list, a reply place pending", false, false, true, 1, {true, true, false}},
  };
  row_->TimerTick();
  EXPECT_TRUE(host_.windows.floor.empty()) << "no engine";
  test::FakeConferenceEngine engine;
  host_.engine = &engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine.microphonePending = c.microphone;
    engine.speakerListPending = c.speakerList;
    engine.replyListPending = c.replyList;
    host_.settings.ReplyFunction = c.replyFunction;
    host_.windows.floor.clear();
    row_->TimerTick();
    ASSERT_EQ(host_.windows.floor.size(), 1u);
    EXPECT_EQ(host_.windows.floor[0], c.floor);
  }
}

// In vote mode the 500 ms tick asks the engine for the vote's progress.
TEST_F(ConferenceRowTest, InVoteModeThePeriodicTickAsksTheEngineForTheProgress) {
  test::FakeConferenceEngine engine;
  host_.engine = &engine;
  row_->HandlePeriodicTick();
  EXPECT_FALSE(engine.voteProgressWanted) << "not in vote mode";
  host_.status.SetVoteModeActive(true);
  row_->HandlePeriodicTick();
  EXPECT_TRUE(engine.voteProgressWanted);
}

}  // namespace
}  // namespace vandrel
