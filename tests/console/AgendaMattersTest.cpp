// The current matter's text and the walk to the next matter, over a real
// agenda table.

#include "console/AgendaMatters.h"

#include <gtest/gtest.h>

#include "database/TableDefinitions.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

TableDef AgendaLayout() {
  for (const TableDef& def : tables::DatabaseTables())
    if (def.fileName == "Agenda.db") return def;
  ADD_FAILURE() << "no agenda layout";
  return {};
}

// An agenda in its order (byMatterNumber), with the matters given.
struct Agenda {
  std::filesystem::path folder = test::MakeTables({AgendaLayout()}, "agenda");
  TableSession session;
  Table table{session};
  Agenda() {
    table.SetDatabaseName(folder);
    table.SetTableName("Agenda.db");
    table.SetIndexName("byMatterNumber");
    table.Open();
  }
  std::int32_t Add(const QString& number, const QString& matter, const QString& yes = {}, const QString& no = {}) {
    table.Append();
    if (!number.isNull()) table.SetFieldValue("MatterOrderNumber", number);
    table.SetFieldValue("Matter", matter);
    table.SetFieldValue("VotingYesDescription", yes);
    table.SetFieldValue("VotingNoDescription", no);
    table.Post();
    return table.FieldByName("MatterID").toInt();
  }
};

TEST(AgendaMatterText, TheNumberLeadsOnlyWithNumberingOnAndANumberGiven) {
  struct Case {
    const char* number;
    bool showOrder;
    const char* text;
  } cases[] = {{"3", true, "3. Budget"}, {"3", false, "Budget"}, {"", true, "Budget"}, {"", false, "Budget"}};
  for (const Case& c : cases)
    EXPECT_EQ(AgendaMatterText(c.number, "Budget", c.showOrder), c.text) << c.number << " " << c.showOrder;
  // A damaged row's line breaks and control characters stay on one line.
  EXPECT_EQ(AgendaMatterText("1", QStringLiteral("Bud\r\nget\t\x01"), true), "1. Bud  get  ");
}

TEST(AgendaMatter, ReadsARowByPositionWithoutMovingTheCursor) {
  Agenda agenda;
  const std::int32_t budget = agenda.Add("2", "Budget", "For", "Against");
  agenda.Add("1", "Opening");
  agenda.table.First();  // "1" Opening
  const AgendaMatter matter = ReadAgendaMatter(agenda.table, 1, true);
  EXPECT_EQ(matter.MatterID, budget);
  EXPECT_EQ(matter.Text, "2. Budget");
  EXPECT_EQ(matter.YesText, "For");
  EXPECT_EQ(matter.NoText, "Against");
  EXPECT_EQ(agenda.table.RecNo(), 0);
  // No such row: no matter.
  for (int row : {-1, 2}) {
    const AgendaMatter none = ReadAgendaMatter(agenda.table, row, true);
    EXPECT_EQ(none.MatterID, 0);
    EXPECT_TRUE(none.Text.isEmpty());
  }
}

TEST(AgendaMatter, ADamagedRowGivesNoMatterIDAndItsTextsAsTheyRead) {
  Agenda agenda;
  agenda.Add("1", "Opening");
  agenda.table.Close();
  // Written behind the table layer's back: an ID no matter carries, a
  // number where a text belongs, a matter far longer than its field, bytes
  // for a word.
  test::SqlScript(agenda.folder / "Agenda.db",
                  "INSERT INTO Agenda (MatterID, MatterOrderNumber, Matter, VotingYesDescription) VALUES (-4, 2, '" +
                      std::string(400, 'M') + "', X'00FF0A');");
  agenda.table.Open();
  ASSERT_EQ(agenda.table.RecordCount(), 2);
  const AgendaMatter damaged = ReadAgendaMatter(agenda.table, 1, true);
  EXPECT_EQ(damaged.MatterID, 0);
  EXPECT_TRUE(damaged.Text.startsWith("2. MMM")) << damaged.Text.toStdString();
  // Nothing after it, and it cannot be walked to or from.
  EXPECT_EQ(NextAgendaMatterRow(agenda.table, 0), std::nullopt);
}

TEST(NextAgendaMatterRow, FollowsTheAgendasOrderStaysOnTheLastAndLosesAnErasedMatter) {
  Agenda agenda;
  const std::int32_t third = agenda.Add("3", "Closing");
  const std::int32_t first = agenda.Add("1", "Opening");
  const std::int32_t second = agenda.Add("2", "Budget");
  EXPECT_EQ(NextAgendaMatterRow(agenda.table, first), 1);
  EXPECT_EQ(NextAgendaMatterRow(agenda.table, second), 2);
  EXPECT_EQ(NextAgendaMatterRow(agenda.table, third), 2);  // the last stays
  EXPECT_EQ(NextAgendaMatterRow(agenda.table, 0), std::nullopt);
  ASSERT_TRUE(agenda.table.Locate("MatterID", second));
  agenda.table.Delete();
  EXPECT_EQ(NextAgendaMatterRow(agenda.table, second), std::nullopt);
}

// A matter being added in the agenda's grid (above the first, between two,
// after the last) is no stored row: the next matter and the rows read are
// the stored ones, the last among them.
TEST(NextAgendaMatterRow, AMatterBeingAddedIsNotAmongTheStoredRows) {
  Agenda agenda;
  const std::int32_t first = agenda.Add("1", "Opening");
  const std::int32_t second = agenda.Add("2", "Budget");
  const std::int32_t third = agenda.Add("3", "Closing");
  for (int at : {0, 1, 3}) {
    SCOPED_TRACE(at);
    if (at < 3) {
      ASSERT_TRUE(agenda.table.MoveToRow(at));
      agenda.table.Insert();
    } else {
      agenda.table.Append();
    }
    agenda.table.SetFieldValue("Matter", QStringLiteral("New"));
    ASSERT_EQ(agenda.table.NewRowAt(), at);
    EXPECT_EQ(NextAgendaMatterRow(agenda.table, first), 1);
    EXPECT_EQ(NextAgendaMatterRow(agenda.table, second), 2);
    EXPECT_EQ(NextAgendaMatterRow(agenda.table, third), 2);
    EXPECT_EQ(ReadAgendaMatter(agenda.table, 2, true).MatterID, third);
    EXPECT_EQ(ReadAgendaMatter(agenda.table, 2, true).Text, QStringLiteral("3. Closing"));
    agenda.table.Cancel();
  }
}

}  // namespace
}  // namespace vandrel
