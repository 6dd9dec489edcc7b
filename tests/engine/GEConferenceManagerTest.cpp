// The speaking channels with the tick stepped by hand. Each scenario is a
// short script run against the manager and a stand-in central unit that
// switches microphones as it is told (unless it is made deaf); the
// transcript of switch commands and events is compared step by step.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/ConferenceHost.h"
#include "engine/GEConferenceManager.h"
#include "tests/support/engine/RecordingHost.h"

namespace vandrel {
namespace {

// The steps are text, not calls, so that a failing step can be quoted word for word in the trace.
// Their order is also the order of time: nothing happens between two steps.
struct Scenario {
  const char* name;
  std::vector<const char*> steps;
};

// Script lines:
//   mode N | count N | chairman U | priority U | countmode N | group ORG MINUTES | cleargroups
//   assign U [ALLOWANCE THRESHOLD ORG]   the unit must be given a channel ("assign!" must not)
//   tick                                 Tick, then the engine's takes; the central unit obeys
//   deaf on|off                          the central unit ignores switch commands
//   stop CH                              the speaker on CH switches the microphone off
//   release CH | down N                  RequestRelease | N count-down ticks
//   expect EVENTS                        the events since the last expect, joined by ", "
//   left CH SECONDS GROUPSECONDS         GetSpeakingTimesLeft of the channel
class Runner {
 public:
  // The manager is given the address of host_, which is already constructed here because it is
  // declared ahead of manager_.
  Runner() : manager_(nullptr, &host_) {}

  // Runs the steps against one manager, so each step starts from the state the earlier ones left.
  // An ASSERT that fails inside Step returns from Step alone: the remaining steps still run, and
  // later failures in the same scenario may only be consequences of the first.
  void Run(const Scenario& s) {
    int line = 0;
    for (const char* text : s.steps) {
      ++line;
      // Lives for one pass of the loop. The scripts share the checks in Step, so a source line
      // alone would not tell which scenario and step failed.
      SCOPED_TRACE(std::string(s.name) + ", step " + std::to_string(line) + ": " + text);
      Step(text);
    }
  }

 private:
  // The separator must match the one in the expect lines, because the transcript is compared as
  // one string.
  void Event(const std::string& e) { events_ += (events_.empty() ? "" : ", ") + e; }

  // One engine pass followed by the central unit's answer. A handover therefore spreads over four
  // ticks: with 1001 speaking on channel 1 and the chairman 900 assigned, they give "off 1001 1",
  // "holder 1 0", "on 900 1" and "holder 1 900".
  void Tick() {
    manager_.Tick();
    // The expect lines depend on this order: channel by channel, and within a channel on, off,
    // warn, over, group, holder. Reordering the takes would change transcripts although the
    // manager behaves the same.
    for (int c = 1; c <= 3; ++c) {
      // The result is the unit to switch on, or 0 when there is no request, so the condition both
      // takes and tests it.
      if (std::uint32_t u = manager_.TakeSwitchOnRequest(c)) {
        Event("on " + std::to_string(u) + " " + std::to_string(c));
        // A deaf unit still has the command recorded; only the microphone stays as it was. That is
        // how a repeated "off 1001 1" can appear without any change of holder.
        if (!deaf_) on_[c - 1] = true;
      }
      // Fresh for each channel, so a lend reported for channel 1 cannot mark the switch-off of
      // channel 2.
      bool lend = false;
      if (std::uint32_t u = manager_.TakeSwitchOffRequest(c, lend)) {
        Event("off " + std::to_string(u) + " " + std::to_string(c) + (lend ? " lend" : ""));
        if (!deaf_) on_[c - 1] = false;
      }
      if (manager_.TakeForewarningEvent(c)) Event("warn " + std::to_string(c));
      if (manager_.TakeTimeOverEvent(c)) Event("over " + std::to_string(c));
      if (manager_.TakeGroupTimeOverEvent(c)) Event("group " + std::to_string(c));
      std::uint32_t holder = 0;
      // The return value says whether the holder changed. Holder 0 cannot serve for that, as it is
      // an event of its own: the channel has become free.
      if (manager_.TakeChannelChange(c, holder)) Event("holder " + std::to_string(c) + " " + std::to_string(holder));
    }
    // The next status poll reports what the central unit did.
    for (int c = 1; c <= 3; ++c) on_[c - 1] ? manager_.SetChannelOn(c) : manager_.SetChannelOff(c);
  }

  // Carries out one script line. The stream and the parsed values are new for each call, so only
  // the host, the manager and the runner's own fields carry anything over to the next step.
  void Step(const std::string& text) {
    std::istringstream in(text);
    std::string cmd;
    in >> cmd;
    long a = 0, b = 0, c = 0;
    std::string word;
    if (cmd == "mode") {
      in >> a;
      // A refused mode stops the step as a failure; otherwise the script would run on under a mode
      // it did not ask for.
      ASSERT_TRUE(manager_.SetChairmanMode(static_cast<int>(a)));
    } else if (cmd == "count") {
      in >> a;
      ASSERT_TRUE(manager_.SetChannelCount(static_cast<int>(a)));
    } else if (cmd == "chairman") {
      in >> a;
      manager_.SetChairmanUnit(static_cast<std::uint32_t>(a));
    } else if (cmd == "priority") {
      in >> a;
      manager_.SetPriorityUnit(static_cast<std::uint32_t>(a));
    } else if (cmd == "countmode") {
      in >> a;
      // Written to the host and not passed to the manager. One scenario changes it from 1 to 2
      // between two count-downs, and the second count-down already follows the new mode.
      host_.useGroupSpeakingTimeCountMode = static_cast<int>(a);
    } else if (cmd == "group") {
      in >> word >> a;
      // Given in minutes but read back by "left" in seconds: "group Red 1" shows as 60.
      ASSERT_TRUE(manager_.AddGroupTime(word, static_cast<std::int32_t>(a)));
    } else if (cmd == "cleargroups") {
      manager_.ClearGroupTimes();
    } else if (cmd == "assign" || cmd == "assign!") {
      in >> a;
      word.clear();
      // The three extras count only together: if one is missing, allowance and threshold are both
      // 0. The "-" in some scripts is an ordinary word to this parser; no group time is added
      // under that name, so "left" shows -1 for the group.
      if (!(in >> b >> c >> word)) b = c = 0;
      // One comparison serves both spellings: "assign" demands true and "assign!" demands false,
      // so a refusal is checked as strictly as an acceptance.
      EXPECT_EQ(manager_.AssignUnit(static_cast<std::uint32_t>(a), static_cast<std::uint16_t>(b),
                                    static_cast<std::uint16_t>(c), word),
                cmd == "assign");
    } else if (cmd == "tick") {
      Tick();
    } else if (cmd == "deaf") {
      in >> word;
      // Being deaf is what lets the switch wait run out. After 20 count-downs, but not after 19, a
      // channel whose microphone has not come on is freed; one whose microphone has not gone off
      // gets its off command again.
      deaf_ = word == "on";
    } else if (cmd == "stop") {
      in >> a;
      // Cleared here as well as reported, or the next Tick would tell the manager that the
      // microphone is on again. The speaker acts by himself, so the transcript shows "holder 1 0"
      // with no "off" before it.
      on_[a - 1] = false;
      manager_.SetChannelOff(static_cast<int>(a));
    } else if (cmd == "release") {
      in >> a;
      // This only places the request. The "off" comes out of the next tick and, if the central
      // unit obeys, "holder" with 0 out of the one after.
      EXPECT_TRUE(manager_.RequestRelease(static_cast<int>(a)));
    } else if (cmd == "down") {
      in >> a;
      // Speaking time passes here and not in Tick; ten count-downs make one second. An allowance
      // of 300 less "down 100" leaves 200, which "left" shows as 20. The warning needs the rest to
      // fall below the threshold: with 600 and 300, "down 300" gives nothing and one more gives
      // "warn 1". The events surface at the next tick.
      for (long i = 0; i < a; ++i) manager_.CountDown();
    } else if (cmd == "expect") {
      std::string rest;
      std::getline(in, rest);
      // Drops the blank that getline leaves after the command. For a bare "expect" the search
      // finds nothing and rest stays empty, so the step states that no event has happened.
      rest.erase(0, rest.find_first_not_of(' '));
      EXPECT_EQ(events_, rest);
      // Cleared after a mismatch too, so one wrong step does not spoil the next comparison.
      events_.clear();
    } else if (cmd == "left") {
      in >> a >> b >> c;
      SpeakingTimeLeft left[3];
      // Fills in all three channels; -1 means that no such limit is running. Speakers of one
      // organisation share its group time: with two of them under count mode 0, "down 100" takes
      // ten seconds once, from 50 to 40, and both channels show 40.
      manager_.GetSpeakingTimesLeft(left);
      EXPECT_EQ(left[a - 1].speaking, b);
      EXPECT_EQ(left[a - 1].group, c);
    } else {
      // A misspelt command must fail, or its step would silently test nothing.
      FAIL() << "bad step";
    }
  }

  // Must stay above manager_, which is given its address: members are constructed in this order
  // and destroyed in reverse.
  test::RecordingHost host_;
  GEConferenceManager manager_;
  // The microphones as the central unit has them, channel 1 at index 0. While deaf_ is set this
  // may differ from what the manager has commanded.
  bool on_[3] = {false, false, false};
  bool deaf_ = false;
  // Grows over as many ticks as lie between two expects. Events after a script's last expect are
  // not compared, so a script should end with one if they matter.
  std::string events_;
};

// The borrow rows pin that a lender's clock stands still. An allowance of 300 less 100 leaves 20
// seconds, the chairman's 500 count-downs take nothing, and 20 is read again on the lender's
// return. Another 50 reach the threshold of 150 silently, one more warns, and 149 more end his
// time. Group time behaves alike under count mode 0: 50 seconds before the loan, 50 after it, then
// 40.
const Scenario kScenarios[] = {
    {"two channels: channel 3 is never used",
     {"count 2", "assign 1001", "assign 1002", "assign! 1003", "tick", "expect on 1001 1, on 1002 2", "tick",
      "expect holder 1 1001, holder 2 1002", "tick", "expect"}},
    {"steal: the oldest speaker goes, the chairman stays until he stops",
     {"count 2",
      "chairman 900",
      "assign 1001",
      "tick",
      "tick",
      "assign 1002",
      "tick",
      "tick",
      "tick",
      "expect on 1001 1, holder 1 1001, on 1002 2, holder 2 1002",
      "assign 900",
      "assign! 1003",
      "tick",
      "expect off 1001 1",
      "tick",
      "expect holder 1 0",
      "tick",
      "expect on 900 1",
      "tick",
      "expect holder 1 900",
      "tick",
      "stop 1",
      "tick",
      "expect holder 1 0",
      "assign 1003",
      "tick",
      "expect on 1003 1"}},
    {"borrow: the lender gets the channel back in its old place",
     {"mode 1", "count 2", "chairman 900", "assign 1001", "tick", "tick", "assign 1002", "tick", "tick", "tick",
      "expect on 1001 1, holder 1 1001, on 1002 2, holder 2 1002", "assign 900", "tick", "expect off 1001 1 lend",
      "tick", "tick", "tick", "expect holder 1 0, on 900 1, holder 1 900", "tick", "stop 1", "tick",
      "expect holder 1 0", "tick", "expect on 1001 1", "tick", "expect holder 1 1001",
      // He had no limit, and has none on his return.
      "left 1 -1 -1", "tick", "tick",
      // Channel 1 is still the oldest: the priority unit takes it.
      "priority 800", "assign 800", "tick", "expect off 1001 1"}},
    // Between the chairman's end and the lender's return, a free-looking
    // channel is still the lender's: a delegate put there would be
    // overwritten by the return and lose his list row for nothing.
    {"borrow: the channel waiting for its lender is given to nobody else",
     {"mode 1",
      "count 2",
      "chairman 900",
      "assign 1001",
      "tick",
      "tick",
      "assign 1002",
      "tick",
      "tick",
      "tick",
      "expect on 1001 1, holder 1 1001, on 1002 2, holder 2 1002",
      "assign 900",
      "tick",
      "expect off 1001 1 lend",
      "tick",
      "tick",
      "tick",
      "expect holder 1 0, on 900 1, holder 1 900",
      "tick",
      "stop 1",
      "tick",
      "expect holder 1 0",
      "assign! 1003",
      "tick",
      "expect on 1001 1",
      "tick",
      "expect holder 1 1001"}},
    // The chairman's key pressed again while he speaks, or while his request
    // waits, asks for nothing: nobody is switched off or on, in any mode.
    {"the chairman's second press changes nothing, steal",
     {"count 2",
      "chairman 900",
      "assign 1001",
      "tick",
      "tick",
      "assign 1002",
      "tick",
      "tick",
      "tick",
      "expect on 1001 1, holder 1 1001, on 1002 2, holder 2 1002",
      "assign 900",
      "assign 900",
      "tick",
      "expect off 1001 1",
      "tick",
      "tick",
      "assign 900",
      "tick",
      "tick",
      "expect holder 1 0, on 900 1, holder 1 900",
      "assign 900",
      "tick",
      "tick",
      "tick",
      "expect",
      "release 1",
      "tick",
      "tick",
      "tick",
      "tick",
      "expect off 900 1, holder 1 0"}},
    {"the chairman's second press changes nothing, own channel",
     {"mode 2",
      "count 3",
      "chairman 900",
      "assign 1001",
      "tick",
      "tick",
      "assign 1002",
      "tick",
      "tick",
      "tick",
      "expect on 1001 1, holder 1 1001, on 1002 2, holder 2 1002",
      "assign 900",
      "tick",
      "tick",
      "expect on 900 3, holder 3 900",
      "assign 900",
      "assign! 1003",
      "tick",
      "tick",
      "tick",
      "expect",
      "release 3",
      "tick",
      "tick",
      "tick",
      "tick",
      "expect off 900 3, holder 3 0"}},
    {"borrow: the lender goes on with the time he had left, warned and ended as any speaker",
     {"mode 1",
      "count 2",
      "chairman 900",
      "assign 1001 300 150 -",
      "tick",
      "tick",
      "assign 1002",
      "tick",
      "tick",
      "tick",
      "expect on 1001 1, holder 1 1001, on 1002 2, holder 2 1002",
      "down 100",
      "left 1 20 -1",
      "assign 900",
      "tick",
      "expect off 1001 1 lend",
      "tick",
      "tick",
      "tick",
      "expect holder 1 0, on 900 1, holder 1 900",
      "down 500",
      "tick",
      "stop 1",
      "tick",
      "tick",
      "tick",
      "expect holder 1 0, on 1001 1, holder 1 1001",
      "left 1 20 -1",
      "down 50",
      "tick",
      "expect",
      "down 1",
      "tick",
      "expect warn 1",
      "down 148",
      "tick",
      "expect",
      "down 1",
      "tick",
      "tick",
      "expect over 1",
      "left 1 -1 -1"}},
    {"borrow: a lender already warned is not warned again",
     {"mode 1",
      "count 2",
      "chairman 900",
      "assign 1001 300 150 -",
      "tick",
      "tick",
      "assign 1002",
      "tick",
      "tick",
      "tick",
      "down 200",
      "tick",
      "expect on 1001 1, holder 1 1001, on 1002 2, holder 2 1002, warn 1",
      "assign 900",
      "tick",
      "tick",
      "tick",
      "tick",
      "tick",
      "stop 1",
      "tick",
      "tick",
      "tick",
      "expect off 1001 1 lend, holder 1 0, on 900 1, holder 1 900, holder 1 0, on 1001 1, holder 1 1001",
      "left 1 10 -1",
      "down 99",
      "tick",
      "expect",
      "down 1",
      "tick",
      "tick",
      "expect over 1"}},
    {"borrow: the lender's organisation's group time counts again on his return",
     {"countmode 0",
      "mode 1",
      "count 1",
      "chairman 900",
      "group Red 1",
      "assign 1001 0 0 Red",
      "tick",
      "tick",
      "tick",
      "expect on 1001 1, holder 1 1001",
      "down 100",
      "left 1 -1 50",
      "assign 900",
      "tick",
      "tick",
      "tick",
      "tick",
      "expect off 1001 1 lend, holder 1 0, on 900 1, holder 1 900",
      "down 100",
      "tick",
      "stop 1",
      "tick",
      "tick",
      "tick",
      "expect holder 1 0, on 1001 1, holder 1 1001",
      "left 1 -1 50",
      "down 100",
      "left 1 -1 40"}},
    {"own channel: the chairman has channel 3 and steals nothing",
     {"mode 2", "count 3", "chairman 900", "assign 1001", "assign 1002", "assign! 1003", "tick",
      "expect on 1001 1, on 1002 2", "tick", "tick", "assign 900", "tick", "tick", "tick",
      "expect holder 1 1001, holder 2 1002, on 900 3, holder 3 900"}},
    {"priority: always a steal of the oldest channel",
     {"mode 1", "count 1", "priority 800", "assign 1001", "tick", "tick", "tick", "assign 800", "tick",
      "expect on 1001 1, holder 1 1001, off 1001 1", "tick", "tick", "expect holder 1 0, on 800 1"}},
    {"a microphone that never comes on frees the channel after the switch wait",
     {"deaf on", "assign 1001", "tick", "expect on 1001 1", "down 19", "tick", "expect", "down 1", "tick",
      "expect holder 1 0", "deaf off", "assign 1002", "tick", "expect on 1002 1"}},
    {"a microphone that does not go off is commanded off again every switch wait",
     {"assign 1001",
      "tick",
      "tick",
      "tick",
      "expect on 1001 1, holder 1 1001",
      "deaf on",
      "release 1",
      "tick",
      "expect off 1001 1",
      "down 10",
      "tick",
      "expect",
      "down 10",
      "tick",
      "expect off 1001 1",
      "down 20",
      "tick",
      "expect off 1001 1",
      "deaf off",
      "stop 1",
      "tick",
      "expect holder 1 0"}},
    {"forewarning and time over fire once each",
     {"assign 1001 600 300 -",
      "tick",
      "tick",
      "tick",
      "expect on 1001 1, holder 1 1001",
      "left 1 60 -1",
      "down 300",
      "tick",
      "expect",
      "down 1",
      "tick",
      "tick",
      "expect warn 1",
      "down 298",
      "tick",
      "expect",
      "down 1",
      "tick",
      "tick",
      "expect over 1",
      "left 1 -1 -1",
      "down 50",
      "tick",
      "expect"}},
    {"count mode 0: only the newer speaker of an organisation counts, the older resumes",
     {"countmode 0",
      "group Red 1",
      "assign 1001 0 0 Red",
      "tick",
      "tick",
      "tick",
      "down 100",
      "left 1 -1 50",
      "assign 1002 0 0 Red",
      "tick",
      "tick",
      "tick",
      "down 100",
      "left 1 -1 40",
      "left 2 -1 40",
      "stop 2",
      "tick",
      "down 100",
      "left 1 -1 30",
      "expect on 1001 1, holder 1 1001, on 1002 2, holder 2 1002, holder 2 0"}},
    {"count modes 0 and 1 stop group counting while the chairman speaks; mode 2 never",
     {"countmode 1", "chairman 900", "group Red 1", "assign 1001 0 0 Red", "tick", "tick", "tick", "assign 900", "tick",
      "tick", "tick", "down 100", "left 1 -1 60", "countmode 2", "down 100", "left 1 -1 50",
      "expect on 1001 1, holder 1 1001, on 900 2, holder 2 900"}},
    {"a used-up group time interrupts every speaker of the organisation but the chairman",
     {"countmode 2", "chairman 900", "group Red 1", "assign 900 0 0 Red", "assign! 1001 0 0 Red", "tick",
      "assign 1001 0 0 Red", "tick", "tick", "tick", "down 600", "tick",
      "expect on 900 1, holder 1 900, on 1001 2, holder 2 1001, group 2", "left 2 -1 -1"}},
    {"clearing the group times leaves no channel referring to them",
     {"group Red 1", "assign 1001 0 0 Red", "tick", "tick", "tick", "left 1 -1 60", "cleargroups", "left 1 -1 -1",
      "down 100", "tick", "group Red 2", "left 1 -1 -1", "expect on 1001 1, holder 1 1001"}},
};

TEST(GEConferenceManagerTest, Scenarios) {
  for (const Scenario& s : kScenarios) {
    // A new host, manager and set of microphones for each row, so a mode, a count or a deaf unit
    // does not reach the next scenario and rows can be added in any order.
    Runner runner;
    runner.Run(s);
  }
}

TEST(GEConferenceManagerTest, ChannelNumbersOutsideOneToThreeAreRefused) {
  GEConferenceManager manager;
  bool lend = false, ordinary = false, chairman = false;
  std::uint32_t holder = 0;
  // 0 and 4 are the direct neighbours of the valid range, and -1 would slip past a check of the
  // upper bound alone.
  for (int c : {0, 4, -1}) {
    EXPECT_FALSE(manager.RequestRelease(c));
    EXPECT_EQ(manager.TakeSwitchOnRequest(c), 0u);
    EXPECT_EQ(manager.TakeSwitchOffRequest(c, lend), 0u);
    EXPECT_FALSE(manager.TakeChannelChange(c, holder));
    EXPECT_EQ(manager.GetChannelOccupant(c, ordinary, chairman), 0u);
    // There is no result to compare; the call is here so that a crash on such a number would show.
    manager.ResetChannel(c);
  }
  // The scripts do not set this wait themselves; they count on its being 20 from the start.
  EXPECT_FALSE(manager.SetSwitchWaitTime(9));
  EXPECT_FALSE(manager.SetChannelCount(4));
  EXPECT_FALSE(manager.SetChairmanMode(3));
  EXPECT_TRUE(manager.AddGroupTime("Red", 2));
  EXPECT_FALSE(manager.AddGroupTime("Red", 5));  // an organisation is added once
  // Kept in count-downs, not seconds: 2 minutes x 60 x 10 = 1200. Reading 1200 after the refused
  // second call also shows that the 5 minutes were neither added nor put in place of the 2.
  EXPECT_EQ(manager.GetGroupTimeLeft("Red"), 1200);
  EXPECT_TRUE(manager.AdjustGroupTime("Red", -5000));
  // 1200 - 5000 stops at 0. A negative rest could be mistaken for the -1 that marks an
  // organisation without a group time.
  EXPECT_EQ(manager.GetGroupTimeLeft("Red"), 0);
  EXPECT_EQ(manager.GetGroupTimeLeft("Blue"), -1);
}

}  // namespace
}  // namespace vandrel
