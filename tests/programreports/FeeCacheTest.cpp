// The fee cache: step minutes for every time of day, the tables' orders,
// fee types without steps and tables that cannot be read.

#include "programreports/FeeCache.h"

#include <gtest/gtest.h>

#include <QTime>
#include <cmath>

#include "database/TableDefinitions.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel::reports {
namespace {

using vandrel::test::MakeTables;
using vandrel::test::SqlScript;

TEST(FeeStepMinutes, EveryMinuteOfTheDayFromItsStoredTime) {
  // Each minute as stored at its start, within its last second, and just
  // before a second that rounds up into the next minute.
  for (int minute = 0; minute < 1440; ++minute) {
    const std::int64_t start = minute * 60000LL;
    const struct {
      std::int64_t ms;
      std::int32_t expected;
    } cases[] = {
        {start, minute},
        {start + 59000, minute},
        {start + 59499, minute},
        {start + 59500, minute == 1439 ? 1439 : minute + 1},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.ms);
      EXPECT_EQ(FeeStepMinutes(QTime::fromMSecsSinceStartOfDay(static_cast<int>(c.ms))), c.expected);
      EXPECT_EQ(FeeStepMinutes(QVariant::fromValue<qlonglong>(c.ms)), c.expected);
    }
  }
}

TEST(FeeStepMinutes, OddStoredTimes) {
  EXPECT_EQ(FeeStepMinutes(QVariant()), 0);
  EXPECT_EQ(FeeStepMinutes(QVariant(QMetaType(QMetaType::QTime))), 0);
  EXPECT_EQ(FeeStepMinutes(QTime(23, 59, 59, 999)), 1439);
  EXPECT_EQ(FeeStepMinutes(QTime(1, 30)), 90);
  // Whole days are dropped, a time before midnight counts from it.
  EXPECT_EQ(FeeStepMinutes(QVariant::fromValue<qlonglong>(86400000LL + 90 * 60000)), 90);
  EXPECT_EQ(FeeStepMinutes(QVariant::fromValue<qlonglong>(-90 * 60000LL)), 90);
  EXPECT_EQ(FeeStepMinutes(QVariant(QStringLiteral("noon"))), 0);
}

class FeeCacheTest : public ::testing::Test {
 protected:
  std::filesystem::path folder = MakeTables(tables::DatabaseTables(), "fees");
  TableSession session;
  void Sql(const char* file, const std::string& script) { SqlScript(folder / file, script); }
};

TEST_F(FeeCacheTest, AllMinutesOfADayStoredAsStepsComeBackExact) {
  Sql("FeeType.db", "INSERT INTO FeeType(FeeTypeID, FeeName, FeeMethod) VALUES (1, 'Day', 'Period');");
  // One step per minute, stored as the table layer stores a time of day.
  Sql("Fee.DB",
      "WITH RECURSIVE m(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM m WHERE i < 1439) "
      "INSERT INTO Fee(FeeTypeID, FeeAmount, FeeTime) SELECT 1, i * 0.25, i * 60000 FROM m;");
  FeeCache cache;
  ASSERT_TRUE(cache.Build(session, folder)) << cache.LastError();
  ASSERT_EQ(cache.Entries().size(), 1u);
  const FeeCacheEntry& day = cache.Entries()[0];
  EXPECT_EQ(day.FeeTypeID, 1);
  EXPECT_EQ(day.FeeMethod, "Period");
  ASSERT_EQ(day.Steps.size(), 1440u);
  for (int minute = 0; minute < 1440; ++minute) {
    SCOPED_TRACE(minute);
    EXPECT_EQ(day.Steps[static_cast<size_t>(minute)].Minutes, minute);
    EXPECT_EQ(day.Steps[static_cast<size_t>(minute)].Amount, static_cast<float>(minute * 0.25));
  }
}

TEST_F(FeeCacheTest, TypesInNameOrderStepsInTableOrderAndATypeWithoutSteps) {
  Sql("FeeType.db",
      "INSERT INTO FeeType(FeeTypeID, FeeName, FeeMethod) VALUES (1, 'Staff', 'Hour'), (2, 'Members', 'Period'), "
      "(3, 'Guests', 'Hour');");
  // Fee.DB's FeeTypeID order, ties in the order the steps were stored.
  Sql("Fee.DB",
      "INSERT INTO Fee(FeeTypeID, FeeAmount, FeeTime) VALUES (2, 30, 7200000), (1, 12.35, 86399000), "
      "(2, 10, 0), (9, 1, 0), (NULL, 5, 0), (2, 20, 5400000);");
  FeeCache cache;
  ASSERT_TRUE(cache.Build(session, folder)) << cache.LastError();
  ASSERT_EQ(cache.Entries().size(), 3u);
  const FeeCacheEntry& guests = cache.Entries()[0];
  const FeeCacheEntry& members = cache.Entries()[1];
  const FeeCacheEntry& staff = cache.Entries()[2];
  EXPECT_EQ(guests.FeeTypeID, 3);
  EXPECT_TRUE(guests.Steps.empty());
  EXPECT_EQ(members.FeeTypeID, 2);
  ASSERT_EQ(members.Steps.size(), 3u);
  EXPECT_EQ(members.Steps[0].Minutes, 120);
  EXPECT_EQ(members.Steps[1].Minutes, 0);
  EXPECT_EQ(members.Steps[2].Minutes, 90);
  EXPECT_EQ(members.Steps[2].Amount, 20.0f);
  ASSERT_EQ(staff.Steps.size(), 1u);
  EXPECT_EQ(staff.Steps[0].Minutes, 1439);
  EXPECT_EQ(staff.Steps[0].Amount, 12.35f);  // the nearest single-precision value
  EXPECT_EQ(staff.FeeMethod, "Hour");

  // A rebuild mirrors the tables again: nothing is kept from before.
  Sql("Fee.DB", "DELETE FROM Fee;");
  Sql("FeeType.db", "DELETE FROM FeeType WHERE FeeTypeID <> 1;");
  ASSERT_TRUE(cache.Build(session, folder));
  ASSERT_EQ(cache.Entries().size(), 1u);
  EXPECT_TRUE(cache.Entries()[0].Steps.empty());
}

TEST_F(FeeCacheTest, EmptyTablesGiveAnEmptyCacheAndAMissingTableKeepsTheOldOne) {
  FeeCache cache;
  ASSERT_TRUE(cache.Build(session, folder));
  EXPECT_TRUE(cache.Entries().empty());

  Sql("FeeType.db", "INSERT INTO FeeType(FeeTypeID, FeeName, FeeMethod) VALUES (1, 'Day', 'Period');");
  ASSERT_TRUE(cache.Build(session, folder));
  ASSERT_EQ(cache.Entries().size(), 1u);
  std::filesystem::remove(folder / "Fee.DB");
  EXPECT_FALSE(cache.Build(session, folder));
  EXPECT_NE(cache.LastError().find("Fee.DB"), std::string::npos) << cache.LastError();
  EXPECT_EQ(cache.Entries().size(), 1u);
}

}  // namespace
}  // namespace vandrel::reports
