// The seat grid's drop-down of delegate names: every delegate by name, and
// the delegate an entry picked by its place or a name typed stands for.
#include "seating/DelegatePickList.h"

#include <gtest/gtest.h>

#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {

TEST(DelegatePickList, EveryDelegateByNameAndTheDelegateOfAnEntryOrAName) {
  test::DelegateDatabase data;
  // Ids 1..5; two delegates are named Dan Berg.
  for (const char* first : {"Dan", "Anna", "Cai", "Dan", "Bo"}) data.AddDelegate(first, "Berg");
  data.dm1->DelegateLookupTable.Refresh();
  DelegatePickList list;
  list.Refill(data.dm1->DelegateLookupTable);
  EXPECT_EQ(list.Names(), (std::vector<QString>{"Anna Berg", "Bo Berg", "Cai Berg", "Dan Berg", "Dan Berg"}));
  const struct {
    int index;
    const char* text;
    std::int32_t delegate;
  } cases[] = {
      {3, "Dan Berg", 1},   // the entries of one name in the table's order
      {4, "Dan Berg", 4},   // picked: by its place
      {-1, "Dan Berg", 1},  // typed: the first of that name
      {4, "Cai Berg", 3},   // typed over a pick: the text counts
      {9, "Bo Berg", 5},    // no such entry
      {0, "Eve Berg", 0},   // nobody's name
      {-1, "dan berg", 0},  // names are matched exactly
      {-1, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + c.text);
    EXPECT_EQ(list.DelegateOf(c.index, QString::fromUtf8(c.text)), c.delegate);
  }
}

TEST(DelegatePickList, ARefillFollowsTheTableAndAClosedTableListsNobody) {
  test::DelegateDatabase data;
  DelegatePickList list;
  list.Refill(data.dm1->DelegateLookupTable);
  EXPECT_TRUE(list.Names().empty());
  data.AddDelegate("Anna", "Berg");
  data.dm1->DelegateLookupTable.Refresh();
  list.Refill(data.dm1->DelegateLookupTable);
  EXPECT_EQ(list.Names(), std::vector<QString>{"Anna Berg"});
  data.dm1->DelegateLookupTable.Close();
  list.Refill(data.dm1->DelegateLookupTable);
  EXPECT_TRUE(list.Names().empty());
  EXPECT_EQ(list.DelegateOf(0, "Anna Berg"), 0);
}

}  // namespace
}  // namespace vandrel
