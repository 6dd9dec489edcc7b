// The delegate list tab alone: a fake host, the delegate data module over a
// test database, no main window and no other part. What the tab decides
// through its host: whose table it works on, the operator password, the
// presence toggle's log, the printers and the fee cache read through the
// host's session.

#include "console/DelegateListTab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <fstream>
#include <memory>
#include <vector>

#include "console/OperatorStep.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbarButton.h"
#include "engine/Regstri.h"
#include "platform/forms/Menus.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {

// The rest of the main window as the tab sees it, every answer settable.
struct FakeDelegateListHost : DelegateListTabHost {
  TDM1* dm1 = nullptr;
  TableSession* session = nullptr;
  bool protectedList = false;
  bool answer = true;
  int asks = 0;
  int feeAudience = 0;
  int printers = 0;
  bool running = false;
  QString time = QStringLiteral("09:41:07");

  TDM1* DataModule1() const override { return dm1; }
  TableSession* Session() const override { return session; }
  ConferenceVerbs* Engine() const override { return nullptr; }
  bool DelegateListProtected() const override { return protectedList; }
  bool AskOperatorPassword() override {
    ++asks;
    return answer;
  }
  int FeeAudience() const override { return feeAudience; }
  int PrinterCount() const override { return printers; }
  bool ConferenceRunning() const override { return running; }
  QString TimeText() const override { return time; }
};

// The tab on a sheet of its own over a delegate database, the host giving
// its data module and session.
struct DelegateListRig {
  DelegateListRig() {
    std::string error;
    EXPECT_TRUE(OpenSettingsRegistry(test::MakeTempFolder("delegatelist") / "QVControl.reg", error)) << error;
    host.dm1 = db.dm1.get();
    host.session = &db.session;
    tab = std::make_unique<DelegateListTab>(&owner, sheet, host);
  }
  ~DelegateListRig() {
    tab.reset();
    CloseSettingsRegistry();
  }

  void SelectColumn(const char* field) {
    const int column = tab->FindDelegateGridColumn(field);
    ASSERT_GE(column, 0) << field;
    tab->DelegateDBGrid->State().SetSelectedIndex(column);
    tab->DelegateDBGridColEnter(nullptr);
  }
  std::string Db(const char* file, const std::string& sql) const { return db.Db(file, sql); }
  // The tab prepared and shown in an active window, for real mouse events.
  void Show() {
    tab->PrepareDelegateList();
    owner.resize(1200, 600);
    sheet->setGeometry(0, 0, 1200, 600);
    sheet->show();
    owner.show();
    tab->DelegateListTabSheetShow();
    QApplication::setActiveWindow(&owner);
  }
  // Which of the editing commands are enabled, as "insert delete predef".
  std::vector<bool> Editing() const {
    return {tab->DelegateListInserLineScToolbarButton->isEnabled(),
            tab->DelegateListDeleteLineScToolbarButton->isEnabled(),
            tab->DelegateListPreDefScToolbarButton->isEnabled()};
  }

  test::DelegateDatabase db;
  FakeDelegateListHost host;
  QWidget owner;
  TScTabSheetWidget* sheet = new TScTabSheetWidget(&owner, QStringLiteral("DelegateListTabSheet"));
  std::unique_ptr<DelegateListTab> tab;
  test::BoxRecorder boxes;
};

// The program-wide data module exists, but the host gives none: the tab has
// no table, offers no command and changes nothing.
TEST(DelegateListTab, ItWorksOnTheDataModuleItsHostGivesAndOnNoOther) {
  DelegateListRig r;
  r.db.AddDelegate("Ann", "Abbey");
  r.host.dm1 = nullptr;
  r.host.printers = 1;
  r.tab->PrepareDelegateList();
  r.tab->DelegateListTabSheetShow();
  EXPECT_EQ(r.tab->DelegateDBGrid->State().GetDataSource(), nullptr);
  EXPECT_EQ(r.Editing(), (std::vector<bool>{false, false, false}));
  for (QWidget* w : {static_cast<QWidget*>(r.tab->PrintDelegateListScToolbarButton),
                     static_cast<QWidget*>(r.tab->ExportDelegateListScToolButton),
                     static_cast<QWidget*>(r.tab->DelegateListFindScToolbarButton)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  r.tab->DelegateListInserLineScToolbarButtonClick(nullptr);
  int key = Qt::Key_Delete;
  r.tab->DelegateDBGridKeyDown(nullptr, key, Qt::ControlModifier);
  r.tab->DelegateListTabSheetHide();
  EXPECT_EQ(r.db.dm1->DelegateTable.GetState(), Table::State::Browse);
  EXPECT_EQ(r.Db("Delegate.DB", "SELECT LastName FROM Delegate"), "Abbey\n");
  EXPECT_TRUE(r.boxes.boxes.empty());

  r.host.dm1 = r.db.dm1.get();
  r.tab->PrepareDelegateList();
  EXPECT_EQ(r.tab->DelegateDBGrid->State().GetDataSource(), &r.db.dm1->DelegateDS);
  EXPECT_EQ(r.Editing(), (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(r.tab->PrintDelegateListScToolbarButton->isEnabled());
}

// The grid's keys: a move over browsed rows is the grid's own and takes no
// step. What writes a row (a move off a row being added, which posts it,
// Enter on it, the editor's text) is refused inside a step, as the list's
// commands are: the row stays as it was typed; outside one, each is a step.
TEST(DelegateListTab, AMoveOverBrowsedRowsTakesNoStepAndAPostIsRefusedInsideOne) {
  DelegateListRig r;
  for (const char* last : {"Abbey", "Berg", "Cole"}) r.db.AddDelegate("Ann", last);
  r.tab->PrepareDelegateList();
  r.tab->DelegateListTabSheetShow();
  TScDBGridWidget& grid = *r.tab->DelegateDBGrid;
  Table& delegates = r.db.dm1->DelegateTable;
  ASSERT_EQ(grid.State().GetDataSource(), &r.db.dm1->DelegateDS);
  std::vector<bool> steps;
  OperatorStep::Watch([&](bool running) { steps.push_back(running); });
  auto key = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
  };
  delegates.First();
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  key(Qt::Key_Up);
  EXPECT_EQ(grid.State().CurrentRow(), 1);
  EXPECT_TRUE(steps.empty()) << "a move over browsed rows ran as a step";

  delegates.Append();
  delegates.SetFieldValue("FirstName", QStringLiteral("Ann"));
  delegates.SetFieldValue("LastName", QStringLiteral("Dahl"));
  delegates.SetFieldValue("VoteWeight", 1.0);
  {
    OperatorStep step;
    for (int k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}) key(k);
    EXPECT_EQ(delegates.GetState(), Table::State::Insert) << "a post was taken inside a step";
    EXPECT_FALSE(grid.EditorMode());
  }
  steps.clear();
  key(Qt::Key_Up);
  EXPECT_EQ(delegates.GetState(), Table::State::Browse);
  EXPECT_EQ(steps, (std::vector<bool>{true, false})) << "the move that posts is a step";
  EXPECT_EQ(r.Db("Delegate.DB", "SELECT COUNT(*) FROM Delegate WHERE LastName = 'Dahl'"), "1\n");

  // The editor's text: kept in the editor inside a step, posted as a step.
  r.SelectColumn("LastName");
  const QString typed = QStringLiteral("Eck");
  ASSERT_TRUE(grid.ShowEditor(&typed));
  {
    OperatorStep step;
    EXPECT_FALSE(grid.PostEditor());
    EXPECT_TRUE(grid.EditorMode());
  }
  steps.clear();
  EXPECT_TRUE(grid.PostEditor());
  EXPECT_EQ(steps, (std::vector<bool>{true, false}));
  OperatorStep::Watch({});
  EXPECT_EQ(r.Db("Delegate.DB", "SELECT COUNT(*) FROM Delegate WHERE LastName = 'Eck'"), "1\n");
  EXPECT_TRUE(r.boxes.boxes.empty());
}

// The host is asked for the password each time the tab is shown, and only
// when the list is protected; a refusal leaves the list to read.
TEST(DelegateListTab, TheHostIsAskedForThePasswordOnlyForAProtectedListEachTimeTheTabIsShown) {
  DelegateListRig r;
  r.db.AddDelegate("Ann", "Abbey");
  r.tab->PrepareDelegateList();
  const struct {
    bool protectedList, answer;
    int asks;
    bool readOnly;
  } cases[] = {{false, false, 0, false}, {true, true, 1, false}, {true, false, 1, true}, {false, true, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.protectedList << c.answer);
    r.host.protectedList = c.protectedList;
    r.host.answer = c.answer;
    r.host.asks = 0;
    r.tab->DelegateListTabSheetShow();
    EXPECT_EQ(r.host.asks, c.asks);
    EXPECT_EQ(r.tab->DelegateListReadOnly(), c.readOnly);
    EXPECT_EQ(r.tab->DelegateDBGrid->State().ReadOnly, c.readOnly);
    EXPECT_EQ(r.Editing(), (std::vector<bool>(3, !c.readOnly)));
  }
  // Refused, a new row cannot be started.
  r.host.protectedList = true;
  r.host.answer = false;
  r.tab->DelegateListTabSheetShow();
  r.tab->DelegateListInserLineScToolbarButtonClick(nullptr);
  EXPECT_EQ(r.db.dm1->DelegateTable.GetState(), Table::State::Browse);
  EXPECT_EQ(r.db.dm1->DelegateTable.RecordCount(), 1);
}

// A presence toggle is logged, at the time the host gives, only while the
// host says a conference runs.
TEST(DelegateListTab, APresenceToggleIsLoggedAtTheHostsTimeOnlyWhileAConferenceRuns) {
  DelegateListRig r;
  const std::string id = std::to_string(r.db.AddDelegate("Ann", "Abbey"));
  r.host.feeAudience = 1;
  r.tab->PrepareDelegateList();
  r.tab->DelegateListTabSheetShow();
  ASSERT_NO_FATAL_FAILURE(r.SelectColumn("Present"));
  const struct {
    bool running;
    const char* time;
    const char* present;
    std::string log;
  } cases[] = {
      {false, "09:00:00", "Yes", ""},
      {true, "09:41:07", "No", id + "|Departed|09:41:07\n"},
      {true, "10:02:30", "Yes", id + "|Departed|09:41:07\n" + id + "|Arrived|10:02:30\n"},
      {false, "11:00:00", "No", id + "|Departed|09:41:07\n" + id + "|Arrived|10:02:30\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    r.host.running = c.running;
    r.host.time = QString::fromLatin1(c.time);
    r.tab->DelegateDBGridDblClick(nullptr);
    EXPECT_EQ(r.Db("Delegate.DB", "SELECT Present FROM Delegate"), std::string(c.present) + "\n");
    EXPECT_EQ(r.Db("DelegateLog.DB", "SELECT DelegateID || '|' || EventType || '|' || EventTime FROM DelegateLog"),
              c.log);
  }
  EXPECT_TRUE(r.boxes.boxes.empty());
}

// A double-click on a row's Present cell toggles that row, whether the row
// was current before or another one was: on the current cell the first click
// opens the cell's editor, and the second lands on it.
TEST(DelegateListTab, ADoubleClickOnAPresentCellTogglesThatRow) {
  const struct {
    const char* name;
    int currentBefore;
    int clicked;
  } cases[] = {{"another row current before", 0, 1}, {"the current row", 1, 1}, {"the first row, current", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DelegateListRig r;
    r.db.AddDelegate("Ann", "Abbey");
    r.db.AddDelegate("Bob", "Berg");
    r.host.feeAudience = 1;
    r.Show();
    TScDBGridWidget* grid = r.tab->DelegateDBGrid;
    ASSERT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->Rows(), 2);
    const int present = r.tab->FindDelegateGridColumn("Present");
    const int lastName = r.tab->FindDelegateGridColumn("LastName");
    ASSERT_GE(present, 0);
    ASSERT_GE(lastName, 0);
    const auto centre = [&](int row) {
      const Rect cell = grid->State().CellRect(row, present);
      return QPoint(2 + (cell.left + cell.right) / 2, 2 + (cell.top + cell.bottom) / 2);
    };
    // The row made current as a click makes it, on its Present cell.
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    // Through the window, as the mouse does: the widget under the pointer
    // takes each event.
    QWindow* window = r.owner.windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, grid->mapTo(&r.owner, centre(c.currentBefore)));
    ASSERT_EQ(grid->State().CurrentRow(), c.currentBefore);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, grid->mapTo(&r.owner, centre(c.clicked)));
    const std::string toggled = grid->State().CellText(c.clicked, lastName).toStdString();
    EXPECT_EQ(r.Db("Delegate.DB", "SELECT LastName || ':' || Present FROM Delegate ORDER BY LastName"),
              std::string("Abbey:") + (toggled == "Abbey" ? "Yes" : "No") +
                  "\nBerg:" + (toggled == "Berg" ? "Yes" : "No") + "\n");
    EXPECT_TRUE(r.boxes.boxes.empty());
  }
}

// The grid's menu is for the delegate right-clicked: Erase line erases that
// one, and the delegate current before is kept.
TEST(DelegateListTab, ARightClickedDelegateIsTheOneItsMenuErases) {
  DelegateListRig r;
  for (const char* last : {"Abbey", "Berg", "Cole"}) r.db.AddDelegate("Ann", last);
  r.Show();
  TScDBGridWidget* grid = r.tab->DelegateDBGrid;
  ASSERT_EQ(grid->Rows(), 3);
  const int lastName = r.tab->FindDelegateGridColumn("LastName");
  ASSERT_GE(lastName, 0);
  grid->State().SetCurrentRow(0);
  const std::string current = grid->State().CellText(0, lastName).toStdString();
  const std::string clicked = grid->State().CellText(2, lastName).toStdString();
  const Rect cell = grid->State().CellRect(2, lastName);
  QTest::mouseClick(r.owner.windowHandle(), Qt::RightButton, Qt::NoModifier,
                    grid->mapTo(&r.owner, QPoint(2 + (cell.left + cell.right) / 2, 2 + (cell.top + cell.bottom) / 2)));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_EQ(menu, r.tab->DelegateListPopupMenu);
  r.boxes.answers = {kModalYes};
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                    menu->actionGeometry(r.tab->DelegateListEraseRecordPopupMenu).center());
  EXPECT_EQ(r.boxes.Texts(), std::vector<std::string>{"Erase the record?"});
  EXPECT_EQ(r.Db("Delegate.DB", "SELECT COUNT(*) FROM Delegate WHERE LastName = '" + clicked + "'"), "0\n");
  EXPECT_EQ(r.Db("Delegate.DB", "SELECT COUNT(*) FROM Delegate WHERE LastName = '" + current + "'"), "1\n");
  EXPECT_EQ(r.Db("Delegate.DB", "SELECT COUNT(*) FROM Delegate"), "2\n");
}

// Print follows the host's printers and a list with rows; export and find
// need only the rows.
TEST(DelegateListTab, PrintNeedsTheHostsPrinterAndRowsExportAndFindOnlyRows) {
  DelegateListRig r;
  r.tab->PrepareDelegateList();
  const struct {
    bool rows;
    int printers;
    bool print, others;
  } cases[] = {{false, 1, false, false}, {true, 0, false, true}, {true, 2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << c.printers);
    if (c.rows && r.db.dm1->DelegateTable.RecordCount() == 0) r.db.AddDelegate("Ann", "Abbey");
    r.host.printers = c.printers;
    r.tab->UpdateDelegateListButtons();
    EXPECT_EQ(r.tab->PrintDelegateListScToolbarButton->isEnabled(), c.print);
    EXPECT_EQ(r.tab->ExportDelegateListScToolButton->isEnabled(), c.others);
    EXPECT_EQ(r.tab->DelegateListFindScToolbarButton->isEnabled(), c.others);
  }
}

// The fee cache is read through the host's session from the host's
// database; a read that fails is said and leaves the cache as it was.
TEST(DelegateListTab, TheFeeCacheIsReadThroughTheHostsSessionAndKeptWhenAReadFails) {
  DelegateListRig r;
  test::SqlScript(r.db.folder / "FeeType.db",
                  "INSERT INTO FeeType(FeeTypeID, FeeName, FeeMethod) VALUES (1, 'Day', 'Period');");
  test::SqlScript(r.db.folder / "Fee.DB", "INSERT INTO Fee(FeeTypeID, FeeAmount, FeeTime) VALUES (1, 20, 0);");
  r.tab->BuildFeeCache();
  ASSERT_EQ(r.tab->FeeCache().size(), 1u);
  EXPECT_EQ(r.tab->FeeCache()[0].FeeTypeID, 1);
  EXPECT_EQ(r.tab->FeeCache()[0].Steps.size(), 1u);

  // Without a session nothing is read.
  test::SqlScript(r.db.folder / "FeeType.db",
                  "INSERT INTO FeeType(FeeTypeID, FeeName, FeeMethod) VALUES (2, 'Week', 'Hour');");
  r.host.session = nullptr;
  r.tab->BuildFeeCache();
  EXPECT_EQ(r.tab->FeeCache().size(), 1u);
  r.host.session = &r.db.session;
  r.tab->BuildFeeCache();
  EXPECT_EQ(r.tab->FeeCache().size(), 2u);

  // A fee table that cannot be read.
  std::ofstream(r.db.folder / "Fee.DB", std::ios::binary | std::ios::trunc) << "not a table";
  r.tab->BuildFeeCache();
  EXPECT_EQ(r.boxes.boxes.size(), 1u);
  EXPECT_EQ(r.tab->FeeCache().size(), 2u);
}

}  // namespace
}  // namespace vandrel
