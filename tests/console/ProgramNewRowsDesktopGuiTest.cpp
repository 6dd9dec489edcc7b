// New rows typed into the program's data grids by real clicks and keys on a
// desktop: the delegate list's New line, the agenda's New over a current
// matter, the predefined lists' Insert and Down past the last line, and the
// seating editor's New seat. What is typed becomes a new record, read back
// from the tables' files; the rows that were there stay as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/console/DesktopWalkRig.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

class ProgramNewRowsOnADesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!walk_.started) GTEST_SKIP() << walk_.reason;
    ASSERT_TRUE(walk_.prepared) << run_.Error();
    test::SqlScript(File("Agenda.db"),
                    "INSERT INTO Agenda (MatterOrderNumber, Matter) VALUES ('1', 'Opening of the meeting'), "
                    "('2', 'Budget for the coming year'), ('3', 'Any other business');");
    test::SqlScript(File("Organisation.db"),
                    "DELETE FROM Organisation; INSERT INTO Organisation (OrganisationName) VALUES ('Green List'), "
                    "('Valley Alliance');");
  }

  std::filesystem::path File(const std::string& file) const { return run_.DataRoot() / "DB_Standard" / file; }
  std::string Query(const std::string& file, const std::string& sql) const { return test::Sqlite(File(file), sql); }

  bool Launch() {
    if (!run_.Launch(desktop_.Environment()) || !run_.SplashGone()) return false;
    main_ = desktop_.WaitForWindow("Vandrel Control", 20s);
    return !main_.empty() || run_.Fail("no main window");
  }

  // Where a component lies on the screen.
  bool Rect(const std::string& component, int& x, int& y) {
    int width = 0, height = 0;
    const std::string rect = run_.Value("rect " + component);
    return std::sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height) == 4 ||
           run_.Fail("no place for " + component + ": " + rect);
  }
  // A click on a grid's cell: its frame, its title row, rows of 18 pixels
  // and a line; x pixels into the grid's data (past its indicator).
  bool ClickCell(const std::string& grid, int row, int x) {
    int left = 0, top = 0;
    return Rect(grid, left, top) && desktop_.Click(left + 2 + 12 + x, top + 2 + 19 + row * 19 + 9);
  }
  bool ClickOn(const std::string& component) {
    int x = 0, y = 0;
    return Rect(component, x, y) && desktop_.Click(x + 8, y + 8);
  }
  bool Type(const std::string& text) { return desktop_.XdoTool("type --delay 40 '" + text + "'"); }
  // Waits until a box shown after the first `since` says text.
  bool BoxSays(std::size_t since, const std::string& text) {
    const auto said = [&] {
      const std::vector<std::string> boxes = run_.Boxes();
      return std::any_of(boxes.begin() + static_cast<std::ptrdiff_t>(std::min(since, boxes.size())), boxes.end(),
                         [&](const std::string& box) { return box.find(text) != std::string::npos; });
    };
    return run_.WaitFor(said, 20s) || run_.Fail("no box says " + text);
  }
  // Waits for the count a table's file gives.
  bool Stored(const std::string& file, const std::string& sql, const std::string& expected) {
    return run_.WaitFor([&] { return Query(file, sql) == expected; }, 20s) ||
           run_.Fail(sql + " gives " + Query(file, sql) + ", not " + expected);
  }

  // The process's desktop and home, shared with the other walks on it.
  test::DesktopWalk& walk_ = test::SharedDesktopWalk();
  test::PrivateDesktop& desktop_ = walk_.desktop;
  test::ProgramRun& run_ = walk_.run;
  std::string main_;
};

TEST_F(ProgramNewRowsOnADesktop, RowsTypedIntoNewLinesBecomeNewRecords) {
  ASSERT_TRUE(Launch()) << run_.Error();
  ASSERT_TRUE(desktop_.Activate(main_));

  // The delegate list: New line over the first delegate, a last name, Enter:
  // refused once for the first name, which is then typed, and Enter.
  ASSERT_TRUE(run_.ShowPageOf("DelegateDBGrid")) << run_.Error();
  ASSERT_TRUE(ClickCell("DelegateDBGrid", 0, 20)) << run_.Error();
  ASSERT_TRUE(ClickOn("DelegateListInserLineScToolbarButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("rows DelegateDBGrid") == "5"; }, 20s))
      << "no new line shown: " << run_.Value("rows DelegateDBGrid");
  const std::size_t boxes = run_.Boxes().size();
  ASSERT_TRUE(Type("Quist") && desktop_.Keys("Return"));
  ASSERT_TRUE(BoxSays(boxes, "'FirstName' must have a value")) << run_.Error();
  ASSERT_TRUE(desktop_.Keys("Right") && Type("Anna") && desktop_.Keys("Return"));
  EXPECT_TRUE(Stored("Delegate.DB", "SELECT FirstName FROM Delegate WHERE LastName = 'Quist';", "Anna\n"))
      << run_.Error();
  EXPECT_EQ(Query("Delegate.DB", "SELECT LastName FROM Delegate ORDER BY DelegateID;"),
            "Delegate 1\nDelegate 2\nDelegate 3\nDelegate 4\nQuist\n");
  const std::vector<std::string> told = run_.Boxes();
  ASSERT_EQ(told.size(), boxes + 1) << "one box";
  EXPECT_NE(told.back().find("'FirstName' must have a value"), std::string::npos) << told.back();

  // The agenda: New with the budget current, a matter typed, Enter.
  ASSERT_TRUE(run_.ShowPageOf("AgendaDBGrid")) << run_.Error();
  ASSERT_TRUE(ClickCell("AgendaDBGrid", 1, 10)) << run_.Error();
  ASSERT_TRUE(ClickOn("AddAgendaLineScToolbarButton")) << run_.Error();
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("rows AgendaDBGrid") == "4"; }, 20s));
  ASSERT_TRUE(desktop_.Keys("Right Right") && Type("Elections") && desktop_.Keys("Return"));
  EXPECT_TRUE(Stored("Agenda.db", "SELECT COUNT(*) FROM Agenda WHERE Matter = 'Elections';", "1\n")) << run_.Error();
  EXPECT_EQ(Query("Agenda.db", "SELECT MatterOrderNumber || ' ' || Matter FROM Agenda WHERE MatterOrderNumber > '';"),
            "1 Opening of the meeting\n2 Budget for the coming year\n3 Any other business\n");

  // The predefined lists: Insert over the first organisation, and Down on
  // the last one.
  ASSERT_TRUE(run_.ShowPageOf("DelegateListPreDefScToolbarButton")) << run_.Error();
  ASSERT_TRUE(ClickOn("DelegateListPreDefScToolbarButton")) << run_.Error();
  const std::string lists = desktop_.WaitForWindow("Pre-defined data types — Vandrel Control", 20s);
  ASSERT_FALSE(lists.empty()) << run_.Value("windows");
  ASSERT_TRUE(ClickCell("DLOrgDBGrid", 0, 20)) << run_.Error();
  ASSERT_TRUE(desktop_.Keys("Insert") && Type("Town Group") && desktop_.Keys("Return"));
  EXPECT_TRUE(Stored("Organisation.db", "SELECT COUNT(*) FROM Organisation;", "3\n")) << run_.Error();
  ASSERT_TRUE(desktop_.Keys("ctrl+End Down") && Type("Zeta Union") && desktop_.Keys("Return"));
  EXPECT_TRUE(Stored("Organisation.db", "SELECT COUNT(*) FROM Organisation;", "4\n")) << run_.Error();
  EXPECT_EQ(Query("Organisation.db", "SELECT OrganisationName FROM Organisation ORDER BY OrganisationID;"),
            "Green List\nValley Alliance\nTown Group\nZeta Union\n");
  ASSERT_TRUE(desktop_.Activate(lists) && desktop_.Keys("alt+F4"));
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("windows").rfind("MainForm", 0) == 0; }, 20s))
      << run_.Value("windows");

  // The seating editor, unlocked: seat 1's number in its editor, New seat
  // (Insert), a seat number typed, Enter: refused for the camera position,
  // as is the column change that leaves the seat number; the position typed,
  // Enter: the seat stored, and seat 1 as it was.
  ASSERT_TRUE(run_.Step("click EditSeatingListMenu")) << run_.Error();
  ASSERT_FALSE(desktop_.WaitForWindow("Edit seating list — Vandrel Control", 20s).empty()) << run_.Value("windows");
  ASSERT_TRUE(run_.Step("click LockSeatingTableMenu")) << run_.Error();
  ASSERT_TRUE(ClickCell("SeatingDBGrid", 0, 10) && desktop_.Keys("F2")) << run_.Error();
  const std::size_t before = run_.Boxes().size();
  ASSERT_TRUE(desktop_.Keys("Insert"));
  ASSERT_TRUE(run_.WaitFor([&] { return run_.Value("rows SeatingDBGrid") == "5"; }, 20s))
      << "no new seat shown: " << run_.Value("rows SeatingDBGrid");
  ASSERT_TRUE(Type("7") && desktop_.Keys("Return"));
  ASSERT_TRUE(BoxSays(before, "Valid position number is 1 or higher")) << run_.Error();
  ASSERT_TRUE(desktop_.Keys("End") && Type("2") && desktop_.Keys("Return"));
  EXPECT_TRUE(Stored("Seating.DB", "SELECT CameraPreset FROM Seating WHERE SeatNumber = 7;", "2\n")) << run_.Error();
  EXPECT_EQ(Query("Seating.DB", "SELECT SeatNumber FROM Seating ORDER BY SeatNumberID;"), "1\n2\n3\n4\n7\n");
  EXPECT_EQ(run_.Value("cell SeatingDBGrid 4 SeatNumber"), "7");
  const std::vector<std::string> all = run_.Boxes();
  const std::vector<std::string> seatBoxes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  EXPECT_EQ(seatBoxes, std::vector<std::string>(2, "Vandrel Control\tValid position number is 1 or higher\tOK"));

  // Over a restart the new delegate is in the list.
  ASSERT_TRUE(run_.Close()) << run_.Error();
  ASSERT_TRUE(Launch()) << run_.Error();
  ASSERT_TRUE(run_.ShowPageOf("DelegateDBGrid")) << run_.Error();
  EXPECT_EQ(run_.Value("rows DelegateDBGrid"), "5");
  EXPECT_EQ(Query("Delegate.DB", "SELECT FirstName FROM Delegate WHERE LastName = 'Quist';"), "Anna\n");
  EXPECT_TRUE(run_.Close()) << run_.Error();
}

}  // namespace
}  // namespace vandrel
