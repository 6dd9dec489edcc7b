/*
 * Pins the cursor rules of MemoryDataset: walking, the empty set, bookmarks and the errors it
 * throws.
 */
#include <gtest/gtest.h>

#include "platform/tables/Dataset.h"

namespace vandrel {
namespace {

MemoryDataset ThreeRows() {
  MemoryDataset data({{"Seat", FieldType::Integer}, {"Name", FieldType::String, 30}});
  data.AppendRow({1, "Ann"});
  data.AppendRow({2, "Bob"});
  // A short row is accepted; the Name it leaves out reads as null.
  data.AppendRow({3});
  return data;
}

TEST(MemoryDatasetTest, NextOnTheLastRowSetsEofAndStaysThere) {
  MemoryDataset data = ThreeRows();
  std::vector<int> seen;
  for (data.First(); !data.Eof(); data.Next()) seen.push_back(data.FieldByName("seat").toInt());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // The Next that set Eof left the cursor on row 3, so its fields can still be read and Prior
  // leads to row 2, not back to row 3.
  EXPECT_EQ(data.FieldByName("Seat").toInt(), 3);
  EXPECT_TRUE(data.FieldByName("Name").isNull());
  data.Prior();
  EXPECT_FALSE(data.Eof());
  EXPECT_EQ(data.FieldByName("Seat").toInt(), 2);
}

TEST(MemoryDatasetTest, EmptyDatasetIsEofAndBof) {
  MemoryDataset data({{"Seat", FieldType::Integer}});
  data.First();
  EXPECT_TRUE(data.Eof());
  EXPECT_TRUE(data.Bof());
  EXPECT_TRUE(data.IsEmpty());
  EXPECT_TRUE(data.Value(0).isNull());
}

TEST(MemoryDatasetTest, BookmarksUnknownFieldsAndFailingCounts) {
  MemoryDataset data = ThreeRows();
  data.First();
  data.Next();
  Bookmark mark = data.GetBookmark();
  data.Last();
  ASSERT_TRUE(data.GotoBookmark(mark));
  EXPECT_EQ(data.DisplayText(1), "Bob");
  // A bookmark that fits no row is refused by the return value, whereas an unknown field name
  // throws.
  EXPECT_FALSE(data.GotoBookmark(17));
  EXPECT_THROW(data.FieldByName("Nope"), DatabaseError);
  data.SetRecordCountFails(true);
  EXPECT_THROW(data.RecordCount(), DatabaseError);
}

}  // namespace
}  // namespace vandrel
