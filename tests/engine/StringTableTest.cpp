/*
 * Pins the numeric ids and texts of the string table, and the words for dialog buttons and vote
 * results, by comparing them with literals; the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QString>
#include <set>

#include "engine/DialogWords.h"
#include "engine/StringTable.h"
#include "engine/VoteResultTexts.h"
#include "platform/os/DialogService.h"

namespace vandrel {
namespace {

TEST(StringTableTest, KnownIdsGiveTheirTextAndUnknownIdsAnEmptyText) {
  EXPECT_EQ(StringText(1), "Vandrel Control is already started!");
  EXPECT_EQ(LoadStr(2), QString("No string definition!"));
  EXPECT_TRUE(StringText(-1).empty());
  EXPECT_TRUE(StringText(999999).empty());
}

TEST(StringTableTest, EveryIdAppearsOnce) {
  std::set<int> seen;
  // insert() gives false in second for an id already in the set; EXPECT lets the loop go on and
  // name further duplicates.
  for (std::size_t i = 0; i < kStringEntryCount; ++i)
    EXPECT_TRUE(seen.insert(kStringEntries[i].id).second) << "string " << kStringEntries[i].id << " twice";
}

TEST(StringTableTest, DialogButtonWordsComeInTheOrderOfTheButtons) {
  EXPECT_EQ(DialogButtonWords(),
            QStringList({"OK", "Cancel", "Yes", "No", "Yes to all", "No to all", "Abort", "Retry", "Ignore"}));
  EXPECT_EQ(DialogButtonWords().size(), kQuestionButtonCount);
}

TEST(StringTableTest, NamedIdsAreTheNumbersTheTextsAreKnownBy) {
  EXPECT_EQ(strAlreadyStarted, 1);
  EXPECT_EQ(strVoteTimeText, 170);
  EXPECT_EQ(strButtonOk, 17500);
  EXPECT_EQ(strClosedVote, 3361);
  EXPECT_EQ(LoadStr(strButtonNo), QString("No"));
}

TEST(VoteResultTextsTest, OpenWordsByResultClosedWordForEveryResultNothingOutOfRange) {
  // The index is the result number, so 1 reads No and 3 reads Yes; -1 and 5 below are the nearest
  // values outside.
  const char* open[] = {"Has not voted", "No", "Abstain", "Yes", "Absent"};
  for (int r = 0; r <= 4; ++r) {
    EXPECT_EQ(GetVoteResultText(r, false), QString(open[r])) << r;
    EXPECT_EQ(GetVoteResultText(r, true), QString("Closed")) << r;
  }
  EXPECT_TRUE(GetVoteResultText(-1, false).isEmpty());
  EXPECT_TRUE(GetVoteResultText(5, false).isEmpty());
}

}  // namespace
}  // namespace vandrel
