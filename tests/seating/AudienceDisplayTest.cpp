/*
 * Drives an AudienceDisplay through its setters and compares the state that Shown() returns with
 * what each call should have changed. The first test walks a table of calls and compares the whole
 * state each time, so a stray side effect fails as surely as a lost change. The other three run
 * longer sequences, where the outcome depends on earlier calls: whether a channel has a speaker
 * when the times arrive, and whether the vote header was set on its own since the last reset.
 */
#include "seating/AudienceDisplay.h"

#include <gtest/gtest.h>

#include <functional>

namespace vandrel {
namespace {

// A display without a window: what a part's tests hand the part.
TEST(AudienceDisplayTest, EachVerbChangesItsOwnValueAndNoOther) {
  // A row pairs one call on the display with the same change made by hand to a default state. A
  // row whose expect does nothing claims that the call is ignored.
  struct Case {
    const char* what;
    std::function<void(AudienceDisplay&)> act;
    std::function<void(AudienceDisplayState&)> expect;
  };
  const Case cases[] = {
      {"speaker count", [](AudienceDisplay& d) { d.SetSpeakerCount(7); },
       [](AudienceDisplayState& s) { s.speakersInQueue = 7; }},
      {"reply count", [](AudienceDisplay& d) { d.SetReplyCount(2); },
       [](AudienceDisplayState& s) { s.repliesInQueue = 2; }},
      {"platform speaker", [](AudienceDisplay& d) { d.SetChannelSpeaker(3, "Chair"); },
       [](AudienceDisplayState& s) { s.channels[3].speaker = "Chair"; }},
      {"organisation", [](AudienceDisplay& d) { d.SetChannelOrganisation(1, "Council"); },
       [](AudienceDisplayState& s) { s.channels[1].organisation = "Council"; }},
      {"no such channel", [](AudienceDisplay& d) { d.SetChannelSpeaker(4, "Nobody"); }, [](AudienceDisplayState&) {}},
      {"below the channels", [](AudienceDisplay& d) { d.SetChannelOrganisation(-1, "None"); },
       [](AudienceDisplayState&) {}},
      {"one line", [](AudienceDisplay& d) { d.SetSpeakers("Anna Berg, Chair"); },
       [](AudienceDisplayState& s) { s.speakers = "Anna Berg, Chair"; }},
      {"matter alone", [](AudienceDisplay& d) { d.SetMatter("Budget"); },
       [](AudienceDisplayState& s) { s.matter = s.voteMatter = "Budget"; }},
      {"matter with words", [](AudienceDisplay& d) { d.SetMatter("Budget", "Accept", "Reject"); },
       [](AudienceDisplayState& s) {
         // On a fresh display SetMatter fills two values, the current matter and the vote
         // header's.
         s.matter = s.voteMatter = "Budget";
         s.yesText = "Accept";
         s.noText = "Reject";
       }},
      {"vote's matter", [](AudienceDisplay& d) { d.SetVoteMatter("Budget", "Accept", "Reject"); },
       [](AudienceDisplayState& s) {
         // Here matter is left at its default: this call touches the vote's side alone.
         s.voteMatter = "Budget";
         s.yesText = "Accept";
         s.noText = "Reject";
       }},
      {"vote time", [](AudienceDisplay& d) { d.ShowVoteTimeLeft(0); },
       [](AudienceDisplayState& s) { s.voteSecondsLeft = 0; }},
      {"totals", [](AudienceDisplay& d) { d.ShowVoteTotals(FormatVoteTotals(3, 1, 0, 4, 2, true)); },
       [](AudienceDisplayState& s) { s.totals = FormatVoteTotals(3, 1, 0, 4, 2, true); }},
      {"welcome line", [](AudienceDisplay& d) { d.SetWelcomeLine("Welcome, Anna Berg"); },
       [](AudienceDisplayState& s) { s.welcomeLine = "Welcome, Anna Berg"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both objects are new in each round, so no case can lean on an earlier one.
    AudienceDisplay display;
    AudienceDisplayState expected;
    c.act(display);
    c.expect(expected);
    EXPECT_EQ(display.Shown(), expected);
  }
}

TEST(AudienceDisplayTest, ASpeakingTimeShowsOnlyBesideAShownSpeaker) {
  AudienceDisplay display;
  display.SetChannelSpeaker(0, "Anna Berg");
  display.SetChannelSpeaker(3, "Chair");
  // One text per channel arrives in a single call. Channels 1 and 2 have no speaker, so "00:02:00"
  // and "00:03:00" are dropped.
  display.SetSpeakingTimes({"00:01:00", "00:02:00", "00:03:00", "00:04:00 (00:10:00)"});
  EXPECT_EQ(display.Shown().channels[0].timeLeft, "00:01:00");
  EXPECT_EQ(display.Shown().channels[1].timeLeft, "") << "nobody speaks on channel two";
  EXPECT_EQ(display.Shown().channels[2].timeLeft, "");
  EXPECT_EQ(display.Shown().channels[3].timeLeft, "00:04:00 (00:10:00)");
  // The speaker goes: the next times leave the channel's time empty.
  display.SetChannelSpeaker(0, {});
  // Channel 0 is given "00:00:59" although its speaker is gone, so the check has to look at the
  // present speaker and not at the one from the first call.
  display.SetSpeakingTimes({"00:00:59", "", "", "00:03:59 (00:09:59)"});
  EXPECT_EQ(display.Shown().channels[0].timeLeft, "");
  EXPECT_EQ(display.Shown().channels[3].timeLeft, "00:03:59 (00:09:59)");
}

TEST(AudienceDisplayTest, AVoteResetClearsTheVoteHeaderButKeepsTheSpeakerPagesMatter) {
  AudienceDisplay display;
  display.SetMatter("Budget", "Accept", "Reject");
  display.ShowVoteTotals(FormatVoteTotals(3, 1, 0, 4, 2, true));
  display.ShowVoteTimeLeft(12);
  // The argument is the time to show after the reset: 90 replaces the 12 set just before.
  display.ResetVoteLabels(90);
  const AudienceDisplayState& shown = display.Shown();
  EXPECT_EQ(shown.matter, "Budget");
  EXPECT_EQ(shown.voteMatter, "");
  EXPECT_EQ(shown.yesText, "");
  EXPECT_EQ(shown.noText, "");
  EXPECT_EQ(shown.totals, ResetVoteTotals());
  EXPECT_EQ(shown.voteSecondsLeft, 90);
  // A matter without its words keeps the words it has.
  display.SetMatter("Budget", "Accept", "Reject");
  // The vote header follows although it already holds "Budget", because that came from SetMatter.
  // A matter given by SetVoteMatter would hold it back, as the next test shows.
  display.SetMatter("Next matter");
  EXPECT_EQ(display.Shown().voteMatter, "Next matter");
  EXPECT_EQ(display.Shown().yesText, "Accept");
}

TEST(AudienceDisplayTest, AVotesHeaderKeepsItsMatterUntilTheResetWhileTheSpeakerPageFollowsTheCurrentOne) {
  AudienceDisplay display;
  // This fixes the header, so the SetMatter call that follows reaches the speaker page alone, and
  // its "For" and "Against" are dropped too.
  display.SetVoteMatter("Budget", "Accept", "Reject");
  display.SetMatter("Next matter", "For", "Against");
  EXPECT_EQ(display.Shown().matter, "Next matter");
  EXPECT_EQ(display.Shown().voteMatter, "Budget");
  EXPECT_EQ(display.Shown().yesText, "Accept");
  EXPECT_EQ(display.Shown().noText, "Reject");
  // The reset releases the header but leaves it empty, so the current matter has to be set again
  // before the header shows it.
  display.ResetVoteLabels(90);
  display.SetMatter("Next matter", "For", "Against");
  EXPECT_EQ(display.Shown().voteMatter, "Next matter");
  EXPECT_EQ(display.Shown().yesText, "For");
}

}  // namespace
}  // namespace vandrel
