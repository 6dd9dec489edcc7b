// The request poll's rules for a delegate's key press, as one table: which
// unit pressed which key, under which reply function, list lock, conference
// state and mode; and what became of the press: the list row, the notice to
// the main window, and whether the request was cleared at the central unit.
// Each case runs a fresh engine, stepped by hand, over the simulated central
// unit answering on the port in memory.

#include "engine/ConferenceLists.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/confcont.h"
#include "platform/os/AtomicFile.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/InMemoryCentralUnit.h"
#include "tests/support/engine/SteppedClock.h"

namespace vandrel {
namespace {

constexpr std::uint32_t kDelegate = 1001;
constexpr std::uint32_t kPreConference = 1007;
constexpr std::uint32_t kPriority = 1008;
constexpr std::uint32_t kChairman = 1009;
constexpr std::uint8_t kStatusByte = 100;

// The key byte of a request: bit 7 the right-hand key, bit 6 withdrawn.
constexpr std::uint8_t kLeft = 0x00;
constexpr std::uint8_t kLeftWithdrawn = 0x40;
constexpr std::uint8_t kRight = 0x80;
constexpr std::uint8_t kRightWithdrawn = 0xC0;

enum List { Unlisted, Speakers, Replies };
enum Mode { Meeting, Voting, RollCall, UnitTest, FloorClosed };

constexpr int kRunning = ConferenceStatus::kRunning;
constexpr int kNotStarted = ConferenceStatus::kNotStarted;
constexpr int kStopping = ConferenceStatus::kStopping;

// The list notices, as the recording host writes them.
const char* const kSpeakerChanged = "NotifySpeakerListChanged 0 0";
const char* const kReplyChanged = "NotifyReplyListChanged 0 0";
// A withdrawn request's row is deleted by the engine itself, so the window is
// only told to refresh (unit 0).
const char* const kSpeakerWithdrawn = "NotifySpeakerRequestWithdrawn 0 0";
const char* const kReplyWithdrawn = "NotifyReplyRequestWithdrawn 0 0";

struct KeyPress {
  const char* name;
  // The press and the meeting it meets.
  std::uint32_t unit;
  std::uint8_t key;
  int replyFunction;  // 0 the right key asks for the reply list, 1 it does nothing, 2 it asks to speak
  List locked;        // the list locked by the operator
  int conference;     // the conference state
  bool early;         // the chairman, priority and pre-conference units may act before the conference
  Mode mode;
  List before;  // the list the unit is already on
  List placed;  // the list the operator placed the unit in (its key sent) just before
  // What became of it.
  List row;            // the list the unit is on afterwards
  const char* notice;  // the list notice posted ("" none)
  bool cleared;        // the request was cleared at the central unit
};

// clang-format off
const KeyPress kKeyPresses[] = {
  // name                                              unit            key              fn locked    conference   early  mode      before    placed    row       notice             cleared
  {"left key: speaker list",                           kDelegate,      kLeft,           0, Unlisted, kRunning,    false, Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"left key, speaker list locked",                    kDelegate,      kLeft,           0, Speakers, kRunning,    false, Meeting,  Unlisted, Unlisted, Unlisted, kSpeakerChanged,   true},
  {"left key, the reply list locked",                  kDelegate,      kLeft,           0, Replies,  kRunning,    false, Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"left key again: still one row",                    kDelegate,      kLeft,           0, Unlisted, kRunning,    false, Meeting,  Speakers, Unlisted, Speakers, kSpeakerChanged,   false},
  {"left key with reply function 1",                   kDelegate,      kLeft,           1, Unlisted, kRunning,    false, Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"left key with reply function 2",                   kDelegate,      kLeft,           2, Unlisted, kRunning,    false, Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"left key withdrawn",                               kDelegate,      kLeftWithdrawn,  0, Unlisted, kRunning,    false, Meeting,  Speakers, Unlisted, Unlisted, kSpeakerWithdrawn, false},
  {"left key withdrawn from a locked list",            kDelegate,      kLeftWithdrawn,  0, Speakers, kRunning,    false, Meeting,  Speakers, Unlisted, Unlisted, kSpeakerWithdrawn, false},
  {"right key, reply function 0: reply list",          kDelegate,      kRight,          0, Unlisted, kRunning,    false, Meeting,  Unlisted, Unlisted, Replies,  kReplyChanged,     false},
  {"right key, reply list locked",                     kDelegate,      kRight,          0, Replies,  kRunning,    false, Meeting,  Unlisted, Unlisted, Unlisted, kReplyChanged,     true},
  {"right key, only the speaker list locked",          kDelegate,      kRight,          0, Speakers, kRunning,    false, Meeting,  Unlisted, Unlisted, Replies,  kReplyChanged,     false},
  {"right key withdrawn, reply function 0",            kDelegate,      kRightWithdrawn, 0, Unlisted, kRunning,    false, Meeting,  Replies,  Unlisted, Unlisted, kReplyWithdrawn,   false},
  {"right key, reply function 1: cleared",             kDelegate,      kRight,          1, Unlisted, kRunning,    false, Meeting,  Unlisted, Unlisted, Unlisted, "",                true},
  {"right key withdrawn, reply function 1: cleared",   kDelegate,      kRightWithdrawn, 1, Unlisted, kRunning,    false, Meeting,  Replies,  Unlisted, Replies,  "",                true},
  {"right key, reply function 2: speaker list",        kDelegate,      kRight,          2, Unlisted, kRunning,    false, Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"right key, reply function 2, speaker list locked", kDelegate,      kRight,          2, Speakers, kRunning,    false, Meeting,  Unlisted, Unlisted, Unlisted, kSpeakerChanged,   true},
  {"right key withdrawn, reply function 2",            kDelegate,      kRightWithdrawn, 2, Unlisted, kRunning,    false, Meeting,  Speakers, Unlisted, Unlisted, kSpeakerWithdrawn, false},
  // Before the conference only the privileged units are heard, and only when
  // they may act early; they pass a locked list.
  {"delegate before the conference",                   kDelegate,      kLeft,           0, Unlisted, kNotStarted, true,  Meeting,  Unlisted, Unlisted, Unlisted, "",                true},
  {"delegate withdrawing before the conference",       kDelegate,      kLeftWithdrawn,  0, Unlisted, kNotStarted, true,  Meeting,  Speakers, Unlisted, Speakers, "",                true},
  {"chairman before the conference",                   kChairman,      kLeft,           0, Unlisted, kNotStarted, true,  Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"chairman before, speaker list locked",             kChairman,      kLeft,           0, Speakers, kNotStarted, true,  Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"chairman's right key before, reply list locked",   kChairman,      kRight,          0, Replies,  kNotStarted, true,  Meeting,  Unlisted, Unlisted, Replies,  kReplyChanged,     false},
  {"priority unit before the conference",              kPriority,      kLeft,           0, Speakers, kNotStarted, true,  Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"pre-conference unit before the conference",        kPreConference, kLeft,           0, Speakers, kNotStarted, true,  Meeting,  Unlisted, Unlisted, Speakers, kSpeakerChanged,   false},
  {"chairman before, units may not act early",         kChairman,      kLeft,           0, Unlisted, kNotStarted, false, Meeting,  Unlisted, Unlisted, Unlisted, "",                true},
  {"chairman while the conference runs, list locked",  kChairman,      kLeft,           0, Speakers, kRunning,    true,  Meeting,  Unlisted, Unlisted, Unlisted, kSpeakerChanged,   true},
  {"delegate while the conference stops",              kDelegate,      kLeft,           0, Unlisted, kStopping,   false, Meeting,  Unlisted, Unlisted, Unlisted, "",                true},
  {"chairman while the conference stops",              kChairman,      kLeft,           0, Unlisted, kStopping,   true,  Meeting,  Unlisted, Unlisted, Unlisted, "",                true},
  {"pre-conference unit while the conference stops",   kPreConference, kLeft,           0, Unlisted, kStopping,   true,  Meeting,  Unlisted, Unlisted, Unlisted, "",                true},
  {"placed by the operator while the conference stops",kDelegate,      kLeft,           0, Unlisted, kStopping,   false, Meeting,  Unlisted, Speakers, Unlisted, "",                true},
  // A unit the operator placed in a list is privileged until its press comes.
  {"placed by the operator, speaker list locked",      kDelegate,      kLeft,           0, Speakers, kRunning,    false, Meeting,  Unlisted, Speakers, Speakers, kSpeakerChanged,   false},
  {"placed by the operator before the conference",     kDelegate,      kLeft,           0, Unlisted, kNotStarted, false, Meeting,  Unlisted, Speakers, Speakers, kSpeakerChanged,   false},
  {"placed in the reply list, reply list locked",      kDelegate,      kRight,          0, Replies,  kRunning,    false, Meeting,  Unlisted, Replies,  Replies,  kReplyChanged,     false},
  // In vote mode, a roll call or the unit test no press is taken.
  {"vote mode",                                        kDelegate,      kLeft,           0, Unlisted, kRunning,    false, Voting,   Unlisted, Unlisted, Unlisted, "",                true},
  {"vote mode, withdrawn",                             kDelegate,      kLeftWithdrawn,  0, Unlisted, kRunning,    false, Voting,   Speakers, Unlisted, Speakers, "",                true},
  {"vote mode, chairman before the conference",        kChairman,      kLeft,           0, Unlisted, kNotStarted, true,  Voting,   Unlisted, Unlisted, Unlisted, "",                true},
  {"roll call",                                        kDelegate,      kRight,          0, Unlisted, kRunning,    false, RollCall, Unlisted, Unlisted, Unlisted, "",                true},
  {"unit test",                                        kDelegate,      kLeft,           0, Unlisted, kRunning,    false, UnitTest, Unlisted, Unlisted, Unlisted, "",                true},
  {"placed by the operator, in vote mode",             kDelegate,      kLeft,           0, Unlisted, kRunning,    false, Voting,   Unlisted, Speakers, Unlisted, "",                true},
  // Nor while the floor is closed: not the privileged units, not a unit the
  // operator placed.
  {"floor closed",                                     kDelegate,      kLeft,           0, Unlisted, kRunning,    false, FloorClosed, Unlisted, Unlisted, Unlisted, "",             true},
  {"floor closed, right key",                          kDelegate,      kRight,          0, Unlisted, kRunning,    false, FloorClosed, Unlisted, Unlisted, Unlisted, "",             true},
  {"floor closed, chairman before the conference",     kChairman,      kLeft,           0, Unlisted, kNotStarted, true,  FloorClosed, Unlisted, Unlisted, Unlisted, "",             true},
  {"floor closed, placed by the operator",             kDelegate,      kLeft,           0, Unlisted, kRunning,    false, FloorClosed, Unlisted, Speakers, Unlisted, "",             true},
};
// clang-format on

const char* ListName(List list) {
  switch (list) {
    case Unlisted: return "no list";
    case Speakers: return "the speaker list";
    case Replies: return "the reply list";
  }
  return "?";
}

// The units on one of the work tables, in list order.
std::vector<std::uint32_t> UnitsOn(const std::filesystem::path& dataRoot, const char* file) {
  TableSession session;
  Table table(session);
  table.SetDatabaseName(dataRoot);
  table.SetTableName(file);
  table.Open();
  std::vector<std::uint32_t> units;
  for (table.First(); !table.Eof(); table.Next())
    units.push_back(static_cast<std::uint32_t>(table.FieldByName("DelegateUnitID").toLongLong()));
  return units;
}

List ListHolding(const std::filesystem::path& dataRoot, std::uint32_t unit) {
  auto on = [&](const char* file) {
    const std::vector<std::uint32_t> units = UnitsOn(dataRoot, file);
    return std::count(units.begin(), units.end(), unit);
  };
  const long speaker = on(kSpeakerListFile), reply = on(kReplyListFile);
  EXPECT_LE(speaker + reply, 1) << "unit " << unit << " is listed " << speaker + reply << " times";
  return speaker > 0 ? Speakers : reply > 0 ? Replies : Unlisted;
}

// A stepped engine in a running meeting with manual list control (no turn
// is given, so a listed unit stays listed), past the new settings' start-over.
void StartRunningMeeting(test::EngineRig& rig) {
  rig.Engine().SetSpeakerListControl(1, false, false);
  rig.Host().status.SetConferenceState(kRunning);
  rig.Engine().Activate();
  rig.Engine().Pass();
  rig.Calls().RunQueuedUICalls();
}

// Runs pass (one with a request poll) on a thread of its own, the reply to
// its first request poll held by the central unit until the test releases
// it; returns once the reply is held (or after 2 s).
std::future<void> PassHeldAtTheRequestPoll(test::InMemoryCentralUnit& cu, std::function<void()> pass) {
  cu.HoldNextReply(CU_CMD_NEXT_REQUEST, 0);
  std::future<void> running = std::async(std::launch::async, std::move(pass));
  for (int i = 0; i < 2000 && cu.HeldReplies() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return running;
}

TEST(ConferenceListsTest, AKeyPressIsListedRefusedOrClearedByTheMeetingItMeets) {
  for (const KeyPress& c : kKeyPresses) {
    SCOPED_TRACE(c.name);
    test::InMemoryCentralUnit cu({kDelegate, kPreConference, kPriority, kChairman});
    test::EngineRig rig;  // stops its link before the central unit goes
    cu.Attach(rig.Port());
    ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
    ConferenceController& engine = rig.Engine();
    test::RecordingHost& host = rig.Host();

    engine.SetChairmanUnit(kChairman, false);
    engine.SetPriorityUnit(kPriority, false);
    engine.SetPreConferenceUnit(kPreConference, false);
    // Manual list control: no turn is given, so a listed unit stays listed.
    engine.SetSpeakerListControl(1, false, false);
    engine.SetReplyFunction(c.replyFunction, 0, false);
    engine.SetAllowUnitsPreConference(c.early);
    engine.SetSpeakerListLocked(c.locked == Speakers);
    engine.SetReplyListLocked(c.locked == Replies);
    host.status.SetConferenceState(c.conference);
    engine.Activate();
    engine.Pass();  // the new settings' start-over: microphones off, requests and lists cleared
    if (c.before == Speakers) {
      ASSERT_TRUE(engine.AddToSpeakerList(c.unit));
    } else if (c.before == Replies) {
      ASSERT_TRUE(engine.AddToReplyList(c.unit));
    }
    // The placement stays pending whether or not its key reached the unit
    // (a stepped engine serves no operator request): the press is the test's.
    if (c.placed == Speakers) engine.PlaceInSpeakerList(c.unit);
    if (c.placed == Replies) engine.PlaceInReplyList(c.unit);
    host.status.SetVoteModeActive(c.mode == Voting);
    if (c.mode == FloorClosed) host.status.CloseFloor(FloorCloser::VoteMode);
    if (c.mode == RollCall) engine.BeginRollCall();
    engine.SetUnitTestActive(c.mode == UnitTest);
    rig.Calls().RunQueuedUICalls();
    const std::size_t noticesBefore = host.Notices().size();
    const std::size_t framesBefore = cu.FrameCount();

    cu.SetStatus(c.unit, kStatusByte);
    cu.PressKey(c.unit, c.key);
    engine.TimerTick();
    engine.TimerTick();  // the request poll is due every second tick
    engine.Pass();
    rig.Calls().RunQueuedUICalls();

    EXPECT_STREQ(ListName(ListHolding(rig.DataRoot(), c.unit)), ListName(c.row));
    // A press that reached its list takes the operator's placement with it.
    const bool placementTaken = c.placed != Unlisted && *c.notice;
    EXPECT_EQ(engine.IsSpeakerListPlacementPending(), c.placed == Speakers && !placementTaken);
    EXPECT_EQ(engine.IsReplyListPlacementPending(), c.placed == Replies && !placementTaken);

    const std::string unitAndStatus = std::to_string(c.unit) + " " + std::to_string(kStatusByte);
    std::vector<std::string> notices;
    for (std::size_t i = noticesBefore; i < host.Notices().size(); ++i) notices.push_back(host.Notices()[i].Text());
    std::vector<std::string> expected{"NotifyBatteryLevel " + unitAndStatus};
    if (*c.notice) expected.push_back(c.notice);
    expected.push_back("NotifyUnitReply " + unitAndStatus);
    EXPECT_EQ(notices, expected);

    // A taken request lets the poll ask at once for the next one; one not
    // taken is cleared at its unit and ends the poll.
    std::vector<std::string> asked;
    const std::vector<test::LineFrame> frames = cu.Frames();
    for (std::size_t i = framesBefore; i < frames.size(); ++i)
      if (frames[i].toCentralUnit)
        asked.push_back(std::to_string(frames[i].Address()) + " " + std::to_string(frames[i].Code()));
    const std::string poll = "0 " + std::to_string(CU_CMD_NEXT_REQUEST);
    const std::vector<std::string> taken{poll, poll};
    const std::vector<std::string> cleared{poll, std::to_string(c.unit) + " " + std::to_string(CU_CMD_CLEAR_REQUEST)};
    EXPECT_EQ(asked, c.cleared ? cleared : taken);
  }
}

// A full disk refuses the list's write: the press is cleared at its unit, and
// every refusal reaches the main window with its own text, also when several
// come before the window handles the first (telling the file once is the
// window's); the press the disk takes again is listed.
TEST(ConferenceListsTest, EachListWriteAFullDiskRefusesReachesTheWindowWithItsOwnText) {
  test::InMemoryCentralUnit cu({1001, 1002, 1003});
  test::EngineRig rig;
  cu.Attach(rig.Port());
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  ConferenceController& engine = rig.Engine();
  test::RecordingHost& host = rig.Host();
  StartRunningMeeting(rig);
  bool full = true;
  struct HookGuard {
    ~HookGuard() { SetFileFaultHook({}); }
  } guard;
  SetFileFaultHook([&](const std::filesystem::path& path) {
    return full && path.filename().string().rfind("SpeakerList", 0) == 0 ? FileFault::DiskFull : FileFault::None;
  });
  auto press = [&](std::uint32_t unit) {
    cu.SetStatus(unit, kStatusByte);
    cu.PressKey(unit, kLeft);
    engine.TimerTick();
    engine.TimerTick();
    engine.Pass();
  };

  press(1001);
  press(1002);
  rig.Calls().RunQueuedUICalls();
  const auto told = host.Arguments(EngineNotice::TableWriteFailed);
  ASSERT_EQ(told.size(), 2u);
  for (std::size_t i = 0; i < told.size(); ++i) {
    const std::string failure = engine.TableWriteFailure(told[i].first);
    EXPECT_NE(failure.find("unit " + std::to_string(1001 + i) + " not listed"), std::string::npos) << failure;
    EXPECT_NE(failure.find(kSpeakerListFile), std::string::npos) << failure;
    EXPECT_NE(failure.find("full"), std::string::npos) << failure;
  }
  full = false;
  press(1003);
  rig.Calls().RunQueuedUICalls();
  EXPECT_EQ(host.Count(EngineNotice::TableWriteFailed), 2);
  EXPECT_EQ(UnitsOn(rig.DataRoot(), kSpeakerListFile), std::vector<std::uint32_t>{1003});
}

// The central unit's report of a key press comes late: within the poll's
// time-out it is the poll's reply; after it (1.2 s late, or 2.5 s late, after
// the next poll found nothing) the unit has already forgotten the request,
// and the report, intact and naming its command and unit, is listed still.
TEST(ConferenceListsTest, AKeyPressReportedAfterThePollGaveUpIsListed) {
  using namespace std::chrono_literals;
  const struct {
    const char* name;
    std::chrono::milliseconds late;
  } cases[] = {
      {"0.5 s late, within the time-out", 500ms},
      {"1.2 s late", 1200ms},
      {"2.5 s late, after the next poll", 2500ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::InMemoryCentralUnit cu({kDelegate});
    test::SteppedClock clock;
    test::EngineRig rig;
    rig.Setup().linkClock = &clock;
    cu.Attach(rig.Port());
    ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
    ConferenceController& engine = rig.Engine();
    StartRunningMeeting(rig);
    const long changedBefore = rig.Host().Count(EngineNotice::SpeakerListChanged);
    auto poll = [&] {
      engine.TimerTick();
      engine.TimerTick();
      engine.Pass();
    };

    cu.PressKey(kDelegate, kLeft);
    auto waiting = PassHeldAtTheRequestPoll(cu, poll);
    ASSERT_EQ(cu.HeldReplies(), 1u);
    clock.ForgetReads();
    if (c.late < std::chrono::milliseconds(CU_REPLY_TIMEOUT_MS)) {
      clock.AdvanceOnceRead(c.late);
      cu.ReleaseHeldReplies();
      ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    } else {
      // The poll gives up after its time-out ...
      clock.AdvanceOnceRead(std::chrono::milliseconds(CU_REPLY_TIMEOUT_MS));
      ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
      std::chrono::milliseconds now(CU_REPLY_TIMEOUT_MS);
      if (c.late > 2000ms) {
        // ... and the next finds no request: the unit cleared it when it
        // answered the first.
        clock.Advance(1000ms);
        now += 1000ms;
        const std::size_t before = cu.FrameCount();
        poll();
        std::vector<std::uint32_t> reported;
        const std::vector<test::LineFrame> frames = cu.Frames();
        for (std::size_t i = before; i < frames.size(); ++i)
          if (!frames[i].toCentralUnit && frames[i].Code() == CU_CMD_NEXT_REQUEST)
            reported.push_back(frames[i].Address());
        EXPECT_EQ(reported, std::vector<std::uint32_t>{0}) << "the next poll's reply reports no request";
      }
      clock.Advance(c.late - now);
      cu.ReleaseHeldReplies();
      poll();
    }
    rig.Calls().RunQueuedUICalls();
    EXPECT_EQ(UnitsOn(rig.DataRoot(), kSpeakerListFile), std::vector<std::uint32_t>{kDelegate});
    EXPECT_EQ(rig.Host().Count(EngineNotice::SpeakerListChanged) - changedBefore, 1);
  }
}

// The operator leaves vote mode (or confirms Settings) while the delegates'
// requests are being read: the start-over that clears the floor and the
// lists comes before any more of them are read, so the delegates pressing
// from then on are not read into the lists only to be cleared with them.
TEST(ConferenceListsTest, AStartOverAskedWhileRequestsAreReadComesBeforeTheRest) {
  using namespace std::chrono_literals;
  const std::vector<std::uint32_t> units{1001, 1002, 1003, 1004, 1005, 1006};
  test::InMemoryCentralUnit cu(units);
  test::EngineRig rig;
  cu.Attach(rig.Port());
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  ConferenceController& engine = rig.Engine();
  StartRunningMeeting(rig);

  for (std::uint32_t unit : units) cu.PressKey(unit, kLeft);
  const std::size_t before = cu.FrameCount();
  auto reading = PassHeldAtTheRequestPoll(cu, [&] {
    engine.TimerTick();
    engine.TimerTick();
    engine.Pass();
  });
  ASSERT_EQ(cu.HeldReplies(), 1u);
  engine.SetSpeakerListControl(0, false, false);  // as leaving vote mode sets it again
  cu.ReleaseHeldReplies();
  ASSERT_EQ(reading.wait_for(10s), std::future_status::ready);
  engine.Pass();
  rig.Calls().RunQueuedUICalls();

  std::size_t read = 0, microphonesOn = 0;
  bool cleared = false;
  const std::vector<test::LineFrame> frames = cu.Frames();
  for (std::size_t i = before; i < frames.size() && !cleared; ++i) {
    if (frames[i].toCentralUnit && frames[i].Code() == CU_CMD_NEXT_REQUEST) ++read;
    if (frames[i].toCentralUnit && frames[i].Code() == CU_CMD_MIC_ON) ++microphonesOn;
    cleared = frames[i].toCentralUnit && frames[i].Code() == CU_CMD_CLEAR_REQUEST && frames[i].Address() == 0;
  }
  EXPECT_TRUE(cleared) << "no start-over:\n" << testing::PrintToString(cu.Lines(before));
  EXPECT_EQ(read, 1u) << "requests read before the start-over cleared them:\n"
                      << testing::PrintToString(cu.Lines(before));
  EXPECT_EQ(microphonesOn, 0u) << "turns given from the lists the start-over clears";
  EXPECT_TRUE(UnitsOn(rig.DataRoot(), kSpeakerListFile).empty());
}

// The names a list's rows show, by unit.
std::map<std::uint32_t, std::string> NamesOn(const std::filesystem::path& dataRoot, const char* file) {
  TableSession session;
  Table table(session);
  table.SetDatabaseName(dataRoot);
  table.SetTableName(file);
  table.Open();
  std::map<std::uint32_t, std::string> names;
  for (table.First(); !table.Eof(); table.Next())
    names[static_cast<std::uint32_t>(table.FieldByName("DelegateUnitID").toLongLong())] =
        table.FieldByName("DelegateName").toString().toStdString();
  return names;
}

// Another program holds the seat table exclusively when a delegate presses
// to speak just after the operator's side changed a seat: the engine cannot
// read the change. The press is listed all the same, by the seat rows read
// last, and nothing is told; once the lock is gone, the next press reads the
// change, which the refused read had not taken in.
TEST(ConferenceListsTest, AKeyPressWhileAnotherProgramHoldsTheSeatTableIsListed) {
  test::InMemoryCentralUnit cu({1001, 1002});
  test::EngineRig rig;
  rig.AddVoters({{1, 1001}, {2, 1002}});
  ASSERT_TRUE(rig.WriteSeatRow(1, {{"FirstName", "Clara"}, {"LastName", "Holm"}}));
  ASSERT_TRUE(rig.WriteSeatRow(2, {{"FirstName", "Ines"}, {"LastName", "Berg"}}));
  cu.Attach(rig.Port());
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
  ConferenceController& engine = rig.Engine();
  test::RecordingHost& host = rig.Host();
  StartRunningMeeting(rig);
  auto press = [&](std::uint32_t unit) {
    cu.SetStatus(unit, kStatusByte);
    cu.PressKey(unit, kLeft);
    engine.TimerTick();
    engine.TimerTick();
    engine.Pass();
    rig.Calls().RunQueuedUICalls();
  };

  // The operator's side renames seat 2's delegate and tells the engine.
  ASSERT_TRUE(rig.WriteSeatRow(2, {{"LastName", "Lund"}}));
  engine.RequestSeatInformationRefresh();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((rig.DataRoot() / kSeatInformationFile).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE SeatInformation SET SeatNumber = SeatNumber", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  press(1001);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(host.Count(EngineNotice::TableWriteFailed), 0);
  EXPECT_EQ(NamesOn(rig.DataRoot(), kSpeakerListFile), (std::map<std::uint32_t, std::string>{{1001, "Clara Holm"}}));

  press(1002);
  EXPECT_EQ(NamesOn(rig.DataRoot(), kSpeakerListFile),
            (std::map<std::uint32_t, std::string>{{1001, "Clara Holm"}, {1002, "Ines Lund"}}));
  EXPECT_EQ(host.Count(EngineNotice::TableWriteFailed), 0);
}

// Where the priority unit serves as the platform microphone, a pick for the
// platform switches that microphone on for the picked delegate, whichever
// list the pick is from and whether or not privileged speakers are served by
// themselves: the key press the pick gives the priority unit is the turn's,
// not a request left waiting in the speaker list (where a later pick would
// switch the microphone on with nobody named on the platform).
TEST(ConferenceListsTest, APlatformPickSwitchesOnThePriorityUnitServingAsPlatformMicrophone) {
  const struct {
    const char* name;
    bool replyList;
    bool privilegedAutomatic;
  } cases[] = {
      {"speaker list, privileged speakers by hand", false, false},
      {"speaker list, privileged speakers automatic", false, true},
      {"reply list, privileged speakers by hand", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::InMemoryCentralUnit cu({kDelegate, kPriority, kChairman});
    test::EngineRig rig;
    cu.Attach(rig.Port());
    ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
    ConferenceController& engine = rig.Engine();
    test::RecordingHost& host = rig.Host();
    engine.SetChairmanUnit(kChairman, false);
    engine.SetPriorityUnit(kPriority, false);
    engine.SetSpeakerListControl(1, c.privilegedAutomatic, false);
    host.usePrioUnitAsPlatformMic = true;
    host.status.SetConferenceState(kRunning);
    engine.Activate();
    engine.Pass();
    ASSERT_TRUE(c.replyList ? engine.AddToReplyList(kDelegate) : engine.AddToSpeakerList(kDelegate));
    rig.Calls().RunQueuedUICalls();
    const std::size_t framesBefore = cu.FrameCount();

    ASSERT_TRUE(c.replyList ? engine.RequestReplyListTurn(1, true) : engine.RequestSpeakerListTurn(1, true));
    // Three seconds of ticks: the key's request polled, the microphone
    // commanded, its channel reported on.
    for (int tick = 0; tick < 30; ++tick) {
      engine.TimerTick();
      engine.Pass();
    }
    rig.Calls().RunQueuedUICalls();

    std::vector<std::string> switched;
    const std::vector<test::LineFrame> frames = cu.Frames();
    for (std::size_t i = framesBefore; i < frames.size(); ++i)
      if (frames[i].toCentralUnit && (frames[i].Code() == CU_CMD_MIC_ON || frames[i].Code() == CU_CMD_UNIT_KEY))
        switched.push_back(std::string(frames[i].Code() == CU_CMD_MIC_ON ? "on " : "key ") +
                           std::to_string(frames[i].Address()));
    EXPECT_EQ(switched,
              (std::vector<std::string>{"key " + std::to_string(kPriority), "on " + std::to_string(kPriority)}));
    std::vector<std::pair<std::int32_t, std::int32_t>> changes = host.Arguments(EngineNotice::ChannelChanged);
    EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(4, static_cast<std::int32_t>(kDelegate))),
              changes.end())
        << "the platform does not name the delegate";
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const auto& change) {
      return change.first < 4 && change.second == kPriority;
    })) << "no channel reports the priority unit on";
    EXPECT_EQ(UnitsOn(rig.DataRoot(), kSpeakerListFile), std::vector<std::uint32_t>{}) << "a row waits";
    EXPECT_EQ(UnitsOn(rig.DataRoot(), kReplyListFile), std::vector<std::uint32_t>{});
    EXPECT_FALSE(engine.IsMicrophoneActivationPending());
  }
}

// A change of the settings that starts the floor over switches every
// microphone off on the line; the platform's holder goes with it, so neither
// the platform field nor the display's footer names a speaker whose
// microphone is off. Whether or not the priority unit is the platform's
// microphone, and whichever setting started the floor over.
TEST(ConferenceListsTest, TheFloorStartedOverBySettingsLeavesNobodyOnThePlatform) {
  const struct {
    const char* name;
    bool priorityAsPlatform;
    std::function<bool(ConferenceController&)> change;
  } cases[] = {
      {"number of speakers, priority unit as platform", true,
       [](ConferenceController& e) { return e.SetNumberOfConcSpeakers(2, false); }},
      {"number of speakers, platform of its own", false,
       [](ConferenceController& e) { return e.SetNumberOfConcSpeakers(0, false); }},
      {"chairman channel", true, [](ConferenceController& e) { return e.SetChairmanMode(1, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::InMemoryCentralUnit cu({kDelegate, kPriority, kChairman});
    test::EngineRig rig;
    cu.Attach(rig.Port());
    ASSERT_TRUE(rig.StartCore(test::EngineRig::Stepped).Ok());
    ConferenceController& engine = rig.Engine();
    test::RecordingHost& host = rig.Host();
    engine.SetChairmanUnit(kChairman, false);
    engine.SetPriorityUnit(kPriority, false);
    engine.SetNumberOfConcSpeakers(1, false);
    engine.SetSpeakerListControl(1, false, false);
    host.usePrioUnitAsPlatformMic = c.priorityAsPlatform;
    host.status.SetConferenceState(kRunning);
    engine.Activate();
    engine.Pass();
    ASSERT_TRUE(engine.AddToSpeakerList(kDelegate));
    ASSERT_TRUE(engine.RequestSpeakerListTurn(1, true));
    auto run = [&] {
      for (int tick = 0; tick < 30; ++tick) {
        engine.TimerTick();
        engine.Pass();
      }
      rig.Calls().RunQueuedUICalls();
    };
    auto platform = [&] {
      std::int32_t holder = -1;
      for (const auto& [channel, unit] : host.Arguments(EngineNotice::ChannelChanged))
        if (channel == 4) holder = unit;
      return holder;
    };
    run();
    ASSERT_EQ(platform(), static_cast<std::int32_t>(kDelegate));
    const std::size_t framesBefore = cu.FrameCount();

    ASSERT_TRUE(c.change(engine));
    run();
    bool allOff = false;
    const std::vector<test::LineFrame> frames = cu.Frames();
    for (std::size_t i = framesBefore; i < frames.size(); ++i)
      allOff = allOff || (frames[i].toCentralUnit && frames[i].Code() == CU_CMD_MIC_OFF && frames[i].Address() == 0);
    EXPECT_TRUE(allOff) << "the set-up did not switch the microphones off";
    EXPECT_EQ(platform(), 0) << "the platform still names the delegate";
    EXPECT_FALSE(engine.ClearPlatformSpeaker()) << "the platform is still held";
  }
}

}  // namespace
}  // namespace vandrel
