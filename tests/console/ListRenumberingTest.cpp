// The move buttons' renumbering, against a list that is simply rearranged.

#include "console/ListRenumbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vandrel {
namespace {

using Numbers = std::vector<std::int32_t>;

// The list after the move, as the entries' old numbers in their new order
// (sorted by the new numbers), and the check that numbers are not lost.
Numbers Apply(const Numbers& order, const ListRenumbering& r) {
  // Starts with each entry mapped to itself, so an entry that has no change in the list keeps its
  // number.
  std::map<std::int32_t, std::int32_t> number;
  for (std::int32_t n : order) number[n] = n;
  // Changes are keyed by the old number, so their order does not matter and a swap such as 7 to 8
  // and 8 to 7 cannot overwrite itself.
  for (const ListNumberChange& c : r.changes) number[c.from] = c.to;
  Numbers entries = order;
  // Sorts the old numbers by their new ones: with that swap, {3, 7, 8, 12} becomes {3, 8, 7, 12}.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](std::int32_t a, std::int32_t b) { return number[a] < number[b]; });
  Numbers after;
  for (std::int32_t e : entries) after.push_back(number[e]);
  // Sorting puts equal numbers side by side, which is the only place adjacent_find looks for them.
  Numbers sortedAfter = after;
  std::sort(sortedAfter.begin(), sortedAfter.end());
  EXPECT_EQ(std::adjacent_find(sortedAfter.begin(), sortedAfter.end()), sortedAfter.end())
      << "two entries share a number";
  return entries;
}

TEST(ListRenumbering, MovesAsTheTableOfCasesSays) {
  struct Case {
    const char* what;
    Numbers order;
    Numbers selected;
    ListMove move;
    Numbers expectOrder;     // old numbers in the new order
    Numbers expectSelected;  // the selection's new numbers
  };
  // Without gaps a number is also a position, so each expected selection below reads as the places
  // the selected entries end up in.
  const Numbers five{1, 2, 3, 4, 5};
  const Case cases[] = {
      {"top", five, {2, 4}, ListMove::Top, {2, 4, 1, 3, 5}, {1, 2}},
      {"up", five, {2, 4}, ListMove::Up, {2, 1, 4, 3, 5}, {1, 3}},
      {"down", five, {2, 4}, ListMove::Down, {1, 3, 2, 5, 4}, {3, 5}},
      {"bottom", five, {2, 4}, ListMove::Bottom, {1, 3, 5, 2, 4}, {4, 5}},
      {"first up stays", five, {1}, ListMove::Up, five, {1}},
      {"last down stays", five, {5}, ListMove::Down, five, {5}},
      {"adjacent pair at the bottom stays", five, {4, 5}, ListMove::Down, five, {4, 5}},
      {"adjacent pair at the top stays", five, {1, 2}, ListMove::Up, five, {1, 2}},
      {"a block moves up as one", five, {3, 4}, ListMove::Up, {1, 3, 4, 2, 5}, {2, 3}},
      {"a block moves down as one", five, {2, 3}, ListMove::Down, {1, 4, 2, 3, 5}, {3, 4}},
      {"stuck at the top, the other one still moves", five, {1, 3}, ListMove::Up, {1, 3, 2, 4, 5}, {1, 2}},
      {"top of all is the list in order", five, {1, 2, 3, 4, 5}, ListMove::Top, five, {1, 2, 3, 4, 5}},
      {"a selection the list lacks is skipped", five, {9, 3}, ListMove::Top, {3, 1, 2, 4, 5}, {1}},
      {"nothing selected changes nothing", five, {}, ListMove::Up, five, {}},
      {"empty list", {}, {2}, ListMove::Top, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListRenumbering r = RenumberList(c.order, c.selected, c.move);
    EXPECT_EQ(Apply(c.order, r), c.expectOrder);
    // Checked apart from the order, since a selected number the list lacks must drop out: {9, 3}
    // moved to the top leaves just {1}.
    EXPECT_EQ(r.selected, c.expectSelected);
  }
}

TEST(ListRenumbering, TopAndBottomCloseGapsWhileUpAndDownKeepTheNumbers) {
  // Deletes leave gaps; the engine serves the lowest number first.
  const Numbers gapped{3, 7, 8, 12};
  const ListRenumbering top = RenumberList(gapped, {8}, ListMove::Top);
  EXPECT_EQ(Apply(gapped, top), (Numbers{8, 3, 7, 12}));
  // Top numbers the whole list from 1: 8 gets 1, then 3, 7 and 12 get 2, 3 and 4. The comparison
  // also fixes the order of the changes, which follows the old numbers.
  EXPECT_EQ(top.changes, (std::vector<ListNumberChange>{{3, 2}, {7, 3}, {8, 1}, {12, 4}}));
  EXPECT_EQ(top.selected, Numbers{1});

  const ListRenumbering up = RenumberList(gapped, {8}, ListMove::Up);
  // Up trades numbers with the neighbour above, so the set 3, 7, 8, 12 and its gaps stay as they
  // were.
  EXPECT_EQ(up.changes, (std::vector<ListNumberChange>{{7, 8}, {8, 7}}));
  EXPECT_EQ(up.selected, Numbers{7});

  const ListRenumbering down = RenumberList(gapped, {3, 12}, ListMove::Down);
  EXPECT_EQ(down.changes, (std::vector<ListNumberChange>{{3, 7}, {7, 3}}));
  // 12 is already last and has no change, yet it stays in the selection beside 3, which is now 7.
  EXPECT_EQ(down.selected, (Numbers{7, 12}));
}

TEST(ListRenumbering, OnlyChangedEntriesAreWritten) {
  // The list already in the order asked for: nothing to post.
  EXPECT_TRUE(RenumberList({1, 2, 3}, {1}, ListMove::Top).changes.empty());
  // The numbers already run from 1 without gaps, so closing gaps adds no change either.
  EXPECT_TRUE(RenumberList({1, 2, 3}, {3}, ListMove::Bottom).changes.empty());
  // The last entry cannot move down, and each one above it is held by the selected entry below.
  EXPECT_TRUE(RenumberList({1, 2, 3}, {1, 2, 3}, ListMove::Down).changes.empty());
}

}  // namespace
}  // namespace vandrel
