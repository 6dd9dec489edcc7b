// Which units may have missed the end of vote mode sent to every unit, from
// their exchanges around it alone: a table of exchange sequences, each with
// what the record says of the unit after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/VoteModeEndRecord.h"

namespace vandrel {
namespace {

using Missed = VoteModeEndRecord::Missed;

// One step: 'a' an answered exchange, 's' one that went unanswered, 'E' the
// end acknowledged by the central unit, 'n' the unit answered "no vote" (or
// the operator settled its seat).
struct EndCase {
  const char* name;
  const char* steps;
  Missed want;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class VoteModeEndRecordTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(VoteModeEndRecordTest, AUnitMayHaveMissedTheEndOnlyWhenAnExchangeAroundItWentUnanswered) {
  const EndCase& c = GetParam();
  constexpr std::uint32_t kUnit = 1001, kOther = 1002;
  VoteModeEndRecord record;
  for (const char* step = c.steps; *step; ++step) {
    switch (*step) {
      case 'a': record.Exchanged(kUnit, true); break;
      case 's': record.Exchanged(kUnit, false); break;
      case 'E': record.EveryUnitLeft(); break;
      case 'n': record.Settled(kUnit); break;
      default: FAIL() << "step " << *step;
    }
    // Another unit's exchanges say nothing of this one.
    record.Exchanged(kOther, true);
  }
  EXPECT_EQ(record.MayHaveMissed(kUnit), c.want);
  EXPECT_EQ(record.MayHaveMissed(kOther), Missed::No);
}

const EndCase kEndCases[] = {
    // The program's start counts as an end just before the first exchange.
    {"NothingYet", "", Missed::No},
    {"FirstExchangeAnswered", "a", Missed::No},
    {"FirstExchangeUnanswered", "s", Missed::UnansweredAfter},
    {"FirstUnansweredThenAnswered", "sa", Missed::UnansweredAfter},
    // Around a later end.
    {"AnsweredBeforeAndAfter", "aEa", Missed::No},
    {"AnsweredBeforeNoneAfterYet", "aE", Missed::No},
    {"UnansweredJustBefore", "asEa", Missed::UnansweredBefore},
    {"UnansweredJustAfter", "aEs", Missed::UnansweredAfter},
    {"UnansweredOnlyLaterAfter", "aEas", Missed::No},
    {"UnansweredLongBeforeAnsweredJustBefore", "saEa", Missed::No},
    // Heard the next end: the doubt of the last one is gone.
    {"MissedOneHeardTheNext", "asEaaEa", Missed::No},
    {"MissedOneNoExchangeUntilTheNext", "asEEa", Missed::UnansweredBefore},
    {"MissedTwoInARow", "aEsEa", Missed::UnansweredBefore},
    // Known empty, or the operator's word: no doubt until the next end.
    {"SettledByNoVote", "aEsan", Missed::No},
    {"SettledThenMissedTheNext", "aEsanEs", Missed::UnansweredAfter},
};

INSTANTIATE_TEST_SUITE_P(Cases, VoteModeEndRecordTest, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vandrel
