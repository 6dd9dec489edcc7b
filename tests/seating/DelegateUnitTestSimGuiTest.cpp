// The delegate unit test window against the simulated central unit over a
// pseudo-terminal, with the engine in-process: the engine's unit replies
// reach the window as the main window hands them over (also while the
// window waits for a key to be sent), units are taken out of contact and
// their status bytes set by script, and ticks are stepped by hand.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>

#include "controls/ScEditWidget.h"
#include "engine/commthrd.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "seating/DelegateUnitTestForm.h"
#include "tests/seating/DelegateUnitTestFormFixture.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
using test::UnitSeat;

QString ShownText(const TScEdit* edit) { return QString::fromStdString(edit->GetText()); }

// The window with the engine running over cu-sim; every UnitReply notice the
// engine delivers is handed to the window, from whatever event loop runs.
struct SimWindow : test::UnitTestWindow {
  test::EngineRig rig;
  QTimer forwarder;
  std::size_t seen = 0;
  // Runs once, just before the next reply is handed over.
  std::function<void()> beforeNextReply;

  SimWindow(const std::vector<UnitSeat>& seats, const std::vector<std::string>& options = {}) : UnitTestWindow(seats) {
    std::string error;
    EXPECT_TRUE(rig.StartSimulator(options, error)) << error;
    const ConferenceCoreStatus started = rig.StartCore(test::EngineRig::Running);
    EXPECT_TRUE(started.Ok()) << started.detail;
    rig.Engine().Activate();
    host.engine = &rig.Engine();
    forwarder.setInterval(2);
    QObject::connect(&forwarder, &QTimer::timeout, [this] { Forward(); });
    forwarder.start();
  }
  ~SimWindow() {
    forwarder.stop();
    form.reset();
    rig.Stop();
  }

  void Forward() {
    const auto& notices = rig.Host().Notices();
    while (seen < notices.size()) {
      const auto notice = notices[seen++];
      if (notice.kind != EngineNotice::UnitReply || !form) continue;
      if (beforeNextReply) std::exchange(beforeNextReply, nullptr)();
      form->HandleUnitReply(notice.arg1, notice.arg2);
    }
  }
  void Script(const std::vector<std::string>& lines) { ASSERT_TRUE(rig.Simulator().Script(lines)); }
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds bound = 5s) {
    return WaitProcessingEvents(done, nullptr, bound) == WaitResult::Done;
  }
  // Waits for the answer of the unit being asked to be counted.
  bool AwaitAnswer() {
    const int row = form->CurrentUnit;
    const int before = form->Units[static_cast<std::size_t>(row)].GoodContacts;
    return Until([&] {
      return form->Units[static_cast<std::size_t>(row)].GoodContacts > before ||
             form->TestState == TDelegateUnitTestForm::kDone;
    });
  }
  // Unit key frames the simulator received, per unit.
  std::map<std::uint32_t, int> KeysReceived() const {
    std::map<std::uint32_t, int> keys;
    for (const test::LoggedFrame& f : rig.FramesReceived())
      if (f.bytes.size() >= 7 && f.Code() == CU_CMD_UNIT_KEY) ++keys[f.Address()];
    return keys;
  }
};

// Four units through one run of each kind:
//   1001 answers every time;
//   1002 misses twice, then answers (passes with a warning);
//   1003 answers once, then misses the retry count in a row: lost, not asked again;
//   1004 is never reached.
TEST(TDelegateUnitTestFormSim, UnitScenariosForBothKindsOfTest) {
  for (bool durability : {false, true}) {
    SCOPED_TRACE(durability ? "durability" : "contact");
    SimWindow w({{1, 1001}, {2, 1002}, {3, 1003}, {4, 1004}});
    w.Script({"status 1001 128", "status 1002 0", "status 1003 255", "contact 1002 off", "contact 1004 off"});
    std::map<std::uint32_t, bool> contact{{1001, true}, {1002, false}, {1003, true}, {1004, false}};
    TDelegateUnitTestForm& f = w.Open(2, 3);
    if (durability) f.TestHowRadioGroup->SetItemIndex(1);
    ASSERT_TRUE(w.SetTestTime("16"));
    f.StartButtonClick(f.StartButton);

    int firstAsked = 0;
    std::vector<QString> duringPass4;
    for (int steps = 0; f.TestState != TDelegateUnitTestForm::kDone && steps < 40; ++steps) {
      const std::uint32_t unit = f.UnitUnderTest;
      ASSERT_NE(unit, 0u);
      if (unit == 1001 && ++firstAsked == 4) {
        duringPass4 = w.Statuses();
        EXPECT_EQ(f.FailedUnitCount, 1);
      }
      if (contact[unit])
        ASSERT_TRUE(w.AwaitAnswer()) << unit;
      else
        w.Tick(2);
      if (unit == 1002 && f.Units[1].FailedContacts == 2 && !contact[1002]) {
        w.Script({"contact 1002 on"});
        contact[1002] = true;
      }
      if (unit == 1003 && f.Units[2].GoodContacts == 1 && contact[1003]) {
        w.Script({"contact 1003 off"});
        contact[1003] = false;
      }
    }
    ASSERT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
    // During the run: answers are "Active", a lost unit "No contact".
    EXPECT_EQ(duringPass4, (std::vector<QString>{"Active", "Active", "Active", "No contact"}));

    const struct {
      const char* verdict;
      const char* good;
      const char* failed;
      const char* time;
      const char* battery;
    } rows[] = {
        {durability ? "Whole run time" : "Passed", "4", "0", "00:00:16", "3.7 Volt"},
        {durability ? "Whole run time" : "Passed with warning", "2", "2", "00:00:16", "0.0 Volt"},
        {durability ? "Part of running time" : "Failed", "1", "3", "00:00:16", "7.3 Volt"},
        {durability ? "Part of running time" : "Failed", "0", "3", "00:00:14", "- - - -"},
    };
    std::string table;
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const auto& row = f.Units[i];
      EXPECT_EQ(row.StatusText, rows[i].verdict);
      EXPECT_EQ(row.GoodText, rows[i].good);
      EXPECT_EQ(row.FailedText, rows[i].failed);
      EXPECT_EQ(row.TimeText, rows[i].time);
      EXPECT_EQ(row.BatteryText, rows[i].battery);
      table += std::to_string(i + 1) + "|" + std::to_string(1001 + i) + "|" + rows[i].verdict + "|" + rows[i].time +
               "|" + rows[i].battery + "|" + rows[i].good + "|" + rows[i].failed + "\n";
    }
    EXPECT_EQ(f.FailedUnitCount, 2);
    EXPECT_EQ(f.SummaryText, durability ? "The delegate unit endurance test failed. Contact with\r\none or more "
                                          "units was lost."
                                        : "The delegate contact test failed.\r\n\r\nContact was lost with one or "
                                          "more units.");
    // A lost unit is asked no more: 1003 three times after its answer, 1004
    // in three passes only.
    const auto keys = w.KeysReceived();
    EXPECT_EQ(keys.at(1001), 4);
    EXPECT_EQ(keys.at(1003), 4);
    EXPECT_EQ(keys.at(1004), 3);
    // The results table, read by the sqlite3 program, holds the grid's rows.
    EXPECT_EQ(w.Results("SeatNumber, DelegateUnitID, Status, RunningTime, BatteryLevel, GoodContactCount, "
                        "FailedContactCount"),
              table);
    // Closing (and discarding) empties it.
    w.boxes.answers = {kModalYes};
    EXPECT_TRUE(f.close());
    EXPECT_EQ(w.Results("COUNT(*)"), "0\n");
  }
}

// While the window exists the engine's unit-test flag is set: a delegate's
// request key press during a conference puts nothing into the speaker list.
TEST(TDelegateUnitTestFormSim, RequestsDuringTheWindowReachNoList) {
  SimWindow w({{1, 1001}});
  w.rig.Host().status.SetConferenceState(1);
  w.Open();
  auto replied = [&](const std::string& unit) {
    return w.Until([&] { return w.rig.Host().Count("NotifyUnitReply " + unit + " 255") > 0; });
  };
  auto afterNextPoll = [&] {
    const std::size_t polls = w.rig.FramesReceived().size();
    w.Until([&] { return w.rig.FramesReceived().size() > polls + 2; });
  };
  w.Script({"request 1005"});
  ASSERT_TRUE(replied("1005"));
  afterNextPoll();
  EXPECT_EQ(w.rig.Host().Count(EngineNotice::SpeakerListChanged), 0);
  EXPECT_EQ(test::Sqlite(w.rig.DataRoot() / "SpeakerList.db", "SELECT COUNT(*) FROM SpeakerList"), "0\n");
  // Once the window is gone the same press is a request again.
  w.form.reset();
  w.Script({"request 1006"});
  ASSERT_TRUE(replied("1006"));
  EXPECT_TRUE(w.Until([&] { return w.rig.Host().Count(EngineNotice::SpeakerListChanged) > 0; }));
}

// A tick that comes while the key for the next unit is being sent (the send
// processes events) finds no countdown left of the answered try: the unit
// being asked is charged nothing and asked once.
TEST(TDelegateUnitTestFormSim, ATickDuringTheSendChargesNobody) {
  SimWindow w({{1, 1001}, {2, 1002}});
  TDelegateUnitTestForm& f = w.Open(2, 3);
  f.StartButtonClick(f.StartButton);
  ASSERT_EQ(f.UnitUnderTest, 1001u);
  // One second of the try gone: a countdown of 1 is what is left.
  w.Tick();
  std::uint32_t tickedOn = 0;
  int countdownSeen = -1;
  w.beforeNextReply = [&] {
    QTimer::singleShot(0, [&] {
      tickedOn = f.UnitUnderTest;
      countdownSeen = f.TryCountdown;
      w.Tick();
    });
  };
  ASSERT_TRUE(w.AwaitAnswer());
  ASSERT_TRUE(w.Until([&] { return tickedOn != 0; }));
  EXPECT_EQ(tickedOn, 1002u) << "the tick came while 1002's key was being sent";
  EXPECT_EQ(countdownSeen, 0);
  ASSERT_TRUE(w.AwaitAnswer());
  EXPECT_EQ(f.Units[1].FailedContacts, 0);
  EXPECT_EQ(f.Units[1].GoodContacts, 1);
  EXPECT_EQ(w.KeysReceived().at(1002), 1);
  EXPECT_EQ(f.UnitUnderTest, 1001u);
}

// The microphone a unit holds, by the engine's word (channels 1..3 and the
// platform, 4); 0 when it holds none.
int ChannelOf(ConferenceController& engine, std::uint32_t unit) {
  for (int channel = 1; channel <= 4; ++channel) {
    std::uint32_t holder = 0;
    std::int32_t tenths = 0;
    engine.ChannelState(channel, holder, tenths);
    if (holder == unit) return channel;
  }
  return 0;
}

// One pass of a contact test over units that are all in contact: each unit
// asked answers; one that does not (the old code's fault) costs a miss.
void RunOnePass(SimWindow& w) {
  TDelegateUnitTestForm& f = *w.form;
  // Results of a run before are discarded first (which sets the default time).
  w.boxes.answers = {kModalYes};
  ASSERT_TRUE(f.ConfirmDiscardResults());
  ASSERT_TRUE(w.SetTestTime("0"));
  f.StartButtonClick(f.StartButton);
  for (int steps = 0; f.TestState != TDelegateUnitTestForm::kDone && steps < 20; ++steps)
    if (!w.AwaitAnswer()) w.Tick(2);
  ASSERT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
}

// A delegate speaking before the conference (the pre-conference unit, let
// in before the start) keeps the floor through the test: a key on his unit
// would switch its microphone off, so the unit is left out and listed as not
// tested, not failed; the other units are judged as ever.
TEST(TDelegateUnitTestFormSim, APreConferenceSpeakerKeepsTheFloorAndIsListedAsNotTested) {
  SimWindow w({{1, 1001}, {2, 1002}, {3, 1003}});
  ConferenceController& engine = w.rig.Engine();
  ASSERT_TRUE(engine.SetPreConferenceUnit(1002, false));
  engine.SetAllowUnitsPreConference(true);
  w.Script({"request 1002"});
  ASSERT_TRUE(w.Until([&] { return ChannelOf(engine, 1002) != 0; })) << "the speaker did not get the floor";
  const int channel = ChannelOf(engine, 1002);

  TDelegateUnitTestForm& f = w.Open(2, 1);
  ASSERT_NO_FATAL_FAILURE(RunOnePass(w));
  EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Passed", "Not tested: microphone on", "Passed"}));
  EXPECT_EQ(f.Units[1].FailedText, "0");
  EXPECT_EQ(f.Units[1].BatteryText, "- - - -");
  EXPECT_EQ(w.KeysReceived().count(1002), 0u) << "the speaker's unit was keyed";
  EXPECT_EQ(f.SummaryText.toStdString(),
            "The delegate unit contact test did not pass: 1 of 3 units were not tested.\r\n\r\nUnits whose "
            "microphone was on were not tested, so that their speakers kept the floor. A speaker can switch his "
            "microphone off at his unit, and the main window's channel buttons take it once this window is closed.");
  EXPECT_EQ(w.Results("DelegateUnitID, Status"), "1001|Passed\n1002|Not tested: microphone on\n1003|Passed\n");
  // Still on the same channel once the central unit has been asked again.
  const std::size_t frames = w.rig.FramesReceived().size();
  ASSERT_TRUE(w.Until([&] { return w.rig.FramesReceived().size() > frames + 4; }));
  EXPECT_EQ(ChannelOf(engine, 1002), channel);

  // Once his microphone is off (the window keeps the keys out of the
  // lists and the floor, so the operator frees the channel) the unit is
  // tested like any other.
  ASSERT_GE(channel, 1);
  ASSERT_LE(channel, 3);
  ASSERT_TRUE(engine.ReleaseChannel(channel - 1));
  ASSERT_TRUE(w.Until([&] { return ChannelOf(engine, 1002) == 0; })) << "the channel was not freed";
  ASSERT_NO_FATAL_FAILURE(RunOnePass(w));
  EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Passed", "Passed", "Passed"}));
}

// The central unit drops its replies while a unit's try is under way (the
// unit's answer with them): the try is not the unit's miss. The run waits
// for the central unit, then asks that unit again; the summary says the
// central unit was silent.
TEST(TDelegateUnitTestFormSim, TriesTheSilentCentralUnitSpoiledAreMadeAgainNotChargedToTheUnits) {
  SimWindow w({{1, 1001}, {2, 1002}, {3, 1003}});
  ConferenceController& engine = w.rig.Engine();
  TDelegateUnitTestForm& f = w.Open(2, 1);
  ASSERT_TRUE(w.SetTestTime("01:00:00"));
  f.StartButtonClick(f.StartButton);
  ASSERT_TRUE(w.AwaitAnswer());
  ASSERT_EQ(f.UnitUnderTest, 1002u);
  // 1002 has been keyed; the central unit says nothing for a while.
  const std::uint64_t unanswered = engine.CentralUnitPollsUnanswered();
  w.Script({"fault drop x4"});
  ASSERT_TRUE(w.Until([&] { return engine.CentralUnitPollsUnanswered() > unanswered; }));
  w.Tick(2);
  EXPECT_TRUE(f.LinePaused);
  EXPECT_EQ(f.Units[1].FailedContacts, 0) << "the silent line was charged to the unit";
  EXPECT_EQ(f.FailedUnitCount, 0);
  EXPECT_EQ(ShownText(f.ShowStateScEdit), "Central unit silent");
  // Nobody is asked while the central unit is silent.
  w.Tick(3);
  EXPECT_EQ(w.KeysReceived().at(1002), 1);
  EXPECT_EQ(w.KeysReceived().count(1003), 0u);

  ASSERT_TRUE(w.Until([&] { return engine.CentralUnitAnswers(); }, 20s));
  w.Tick();
  EXPECT_FALSE(f.LinePaused);
  EXPECT_EQ(ShownText(f.ShowStateScEdit), "Running");
  ASSERT_EQ(f.UnitUnderTest, 1002u);
  ASSERT_TRUE(w.AwaitAnswer());
  EXPECT_EQ(w.KeysReceived().at(1002), 2);
  ASSERT_TRUE(w.AwaitAnswer());  // 1003
  f.DoneButtonClick(nullptr);
  for (int steps = 0; f.TestState != TDelegateUnitTestForm::kDone && steps < 10; ++steps) ASSERT_TRUE(w.AwaitAnswer());
  EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Passed", "Passed", "Passed"}));
  EXPECT_EQ(f.DisturbedTries, 1);
  EXPECT_TRUE(
      f.SummaryText.endsWith("The central unit did not answer for a while: the tries it left unanswered were "
                             "made again and are not counted against the units."))
      << f.SummaryText.toStdString();
}

// An engine that does not serve (never started, or gone) refuses the key at
// once: each try times out as a miss, nothing waits.
TEST(TDelegateUnitTestFormSim, AnEngineThatDoesNotServeCostsMissesNotAHang) {
  test::UnitTestWindow w({{1, 1001}, {2, 1002}});
  test::EngineRig rig;
  rig.Setup().linkThreading = sercomm::Threading::Manual;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  w.host.engine = &rig.Engine();
  TDelegateUnitTestForm& f = w.Open(2, 1);
  const auto start = std::chrono::steady_clock::now();
  f.StartButtonClick(f.StartButton);
  w.Tick(2);
  // The engine goes away during the run.
  w.host.engine = nullptr;
  w.Tick(2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
  EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Failed", "Failed"}));
  w.form.reset();
}

}  // namespace
}  // namespace vandrel
