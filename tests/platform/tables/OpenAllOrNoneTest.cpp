#include <gtest/gtest.h>

#include <memory>

#include "platform/tables/OpenAllOrNone.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

TableDef Layout(const std::string& file) { return TableDef{file, {{"A", FieldType::Integer}}, {}}; }

// Either every table of the list is open afterwards, or none is and the
// error names the table that failed; for a missing table at each place of
// the list, and with a table open before the call.
TEST(OpenAllOrNoneTest, AFailingTableClosesEveryOneOpenedAndNamesItself) {
  struct Case {
    int missing;  // the place of the missing table; -1 for none
    int openBefore;
  };
  const std::vector<Case> cases = {{-1, -1}, {-1, 1}, {0, -1}, {1, -1}, {2, -1}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "missing " << c.missing << ", open before " << c.openBefore);
    fs::path folder = test::MakeTables({Layout("A.db"), Layout("B.db"), Layout("C.db")}, "open");
    TableSession session;
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<Table*> list;
    const char* names[] = {"A.db", "B.db", "C.db"};
    for (int i = 0; i < 3; ++i) {
      tables.push_back(std::make_unique<Table>(session));
      tables.back()->SetDatabaseName(folder);
      tables.back()->SetTableName(i == c.missing ? "Missing.db" : names[i]);
      list.push_back(tables.back().get());
    }
    if (c.openBefore >= 0) list[static_cast<size_t>(c.openBefore)]->Open();
    int opened = 0;
    for (Table* t : list) t->AfterOpen = [&opened](Table&) { ++opened; };

    std::optional<std::string> error = OpenAllOrNone(list);

    EXPECT_EQ(error.has_value(), c.missing >= 0);
    for (Table* t : list) EXPECT_EQ(t->Active(), c.missing < 0) << t->TableName();
    if (c.missing >= 0) {
      EXPECT_NE(error->find("Missing"), std::string::npos) << *error;
      // The tables after the failing one were never opened.
      EXPECT_EQ(opened, c.missing - (c.openBefore >= 0 && c.openBefore < c.missing ? 1 : 0));
    }
  }
}

// An open handler that stops the open passes on, with the list closed.
TEST(OpenAllOrNoneTest, AnAbortingOpenHandlerPassesOnWithEveryTableClosed) {
  fs::path folder = test::MakeTables({Layout("A.db"), Layout("B.db")}, "open");
  TableSession session;
  Table a(session), b(session);
  for (auto [table, file] : {std::pair{&a, "A.db"}, std::pair{&b, "B.db"}}) {
    table->SetDatabaseName(folder);
    table->SetTableName(file);
  }
  b.BeforeOpen = [](Table&) { throw DatabaseAbort(); };
  EXPECT_THROW(OpenAllOrNone({&a, &b}), DatabaseAbort);
  EXPECT_FALSE(a.Active());
  EXPECT_FALSE(b.Active());
}

}  // namespace
}  // namespace vandrel
