// The data modules' tables as the report expressions see them: only the
// modules that exist, in their order, and asked anew each time through the
// source the program registers with the report viewers.
#include "programreports/DataModuleDataSets.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "reportviewers/RgExtra.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel::reports {
namespace {

QStringList NamesOf(const TRgDataSetList& list) {
  QStringList names;
  for (const TRgDataSetRef& ref : list) names << ref.Name;
  return names;
}

TEST(DataModuleDataSets, OnlyTheModulesThatExistInTheirOrder) {
  EXPECT_TRUE(DataModuleDataSets().empty());
  vandrel::test::DelegateDatabase database;
  TRgDataSetList withDelegates = DataModuleDataSets();
  ASSERT_EQ(withDelegates.size(), 17u);
  EXPECT_EQ(withDelegates.front().Name, "DelegateTable");
  EXPECT_EQ(withDelegates.front().DataSet, &database.dm1->DelegateTable);
  EXPECT_EQ(withDelegates.back().Name, "AudioSettingsTable");
  EXPECT_EQ(withDelegates.back().DataSet, &database.dm1->AudioSettingsTable);
  EXPECT_FALSE(NamesOf(withDelegates).contains("SpeakerListTable"));

  database.StartRunTimeTables();
  TRgDataSetList withRunTime = DataModuleDataSets();
  ASSERT_EQ(withRunTime.size(), 23u);
  EXPECT_EQ(NamesOf(withRunTime).mid(17),
            QStringList({"DelegateUnitTestTable", "SpeakerListTable", "ReplyListTable", "SeatInfoForBatteryStatusTable",
                         "SeatInfoForVoteControlTable", "SeatInfoWorkTable"}));
  EXPECT_EQ(withRunTime.back().DataSet, &database.dm3->SeatInfoWorkTable);
}

// Registered before any module exists, the source still offers the tables
// of the modules made later, and nothing once it is taken back.
TEST(DataModuleDataSets, TheRegisteredSourceIsAskedEachTime) {
  RegisterDataModuleDataSets();
  EXPECT_TRUE(reportviewers::AllDataSets(nullptr, true).empty());
  {
    vandrel::test::DelegateDatabase database;
    EXPECT_EQ(NamesOf(reportviewers::AllDataSets(nullptr, true)).value(0), "DelegateTable");
    EXPECT_TRUE(reportviewers::AllDataSets(nullptr, false).empty());
    reportviewers::RegisterProgramDataSets({});
    EXPECT_TRUE(reportviewers::AllDataSets(nullptr, true).empty());
  }
  RegisterDataModuleDataSets();
  EXPECT_TRUE(reportviewers::AllDataSets(nullptr, true).empty());
  reportviewers::RegisterProgramDataSets({});
}

}  // namespace
}  // namespace vandrel::reports
