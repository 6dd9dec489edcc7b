/*
 * Checks how a DataSource passes a dataset's notices on to its links. A move or a change in the
 * dataset reaches the source, which calls RecordChanged or DataSetChanged on its listed links. The
 * links here just count or react, so the tests read the fan-out from plain counters and from the
 * list's length.
 */
#include <gtest/gtest.h>

#include "platform/tables/DataSource.h"
#include "tests/platform/tables/NotifyingDataset.h"

namespace vandrel {
namespace {

using test::People;

// Counts what a link hears.
struct CountingLink : DataSourceLink {
  int sets = 0, records = 0, destroyed = 0;
  void DataSetChanged() override { ++sets; }
  void RecordChanged() override { ++records; }
  void DataSourceDestroyed(DataSource&) override { ++destroyed; }
};

TEST(DataSourceTest, FansOutChangesOnlyWhileEnabled) {
  People data;
  CountingLink a, b;
  {
    DataSource source(&data, "PeopleDS");
    EXPECT_EQ(source.Name(), "PeopleDS");
    source.AddLink(&a);
    source.AddLink(&b);
    source.AddLink(&a);  // listed once
    EXPECT_EQ(source.LinkCount(), 2);
    data.First();
    data.Next();
    EXPECT_EQ(a.records, 2);
    EXPECT_EQ(b.records, 2);

    // Disabled: nothing; enabled again: one change of the whole set.
    source.SetEnabled(false);
    data.First();
    data.Empty();
    EXPECT_EQ(a.records, 2);
    EXPECT_EQ(a.sets, 0);
    source.SetEnabled(true);
    EXPECT_EQ(a.sets, 1);
    EXPECT_EQ(b.sets, 1);

    source.RemoveLink(&b);
    // Detaching the dataset counts as a change of the whole set: a goes from 1 to 2, while b,
    // already removed, stays at 1.
    source.SetDataSet(nullptr);
    EXPECT_EQ(a.sets, 2);
    EXPECT_EQ(b.sets, 1);
    data.Add({QString("Cy")});  // no longer observed
    EXPECT_EQ(a.sets, 2);
  }
  // The source died at the end of the block and told only the link still on its list.
  EXPECT_EQ(a.destroyed, 1);
  EXPECT_EQ(b.destroyed, 0);
}

TEST(DataSourceTest, LinkThatUnlistsAnotherDuringFanOut) {
  People data;
  // Links declared before the source outlive it.
  CountingLink second;
  struct Remover : DataSourceLink {
    DataSource* source;
    DataSourceLink* victim;
    void RecordChanged() override { source->RemoveLink(victim); }
  } first;
  DataSource source(&data);
  first.source = &source;
  first.victim = &second;
  source.AddLink(&first);
  source.AddLink(&second);
  data.First();
  // first is called before second and removes it in the middle of the fan-out, so the source must
  // not go on to a link that has just left the list.
  EXPECT_EQ(second.records, 0);
  EXPECT_EQ(source.LinkCount(), 1);
}

}  // namespace
}  // namespace vandrel
