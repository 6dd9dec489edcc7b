#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "platform/forms/Application.h"
#include "platform/tables/DataSource.h"
#include "platform/tables/FieldDataLink.h"
#include "tests/controls/DataControlRig.h"
#include "tests/controls/PaintingTestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// 10 data rows under the title row: 4 frame + 18 title + 10 x 19.
constexpr int kTenRows = 4 + 18 + 10 * 19;

using test::SendKey;
using test::SendText;

void GridMouse(QWidget& target, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                       ? Qt::MouseButtons()
                                       : Qt::MouseButtons(Qt::LeftButton);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(pos), target.mapToGlobal(QPointF(pos)), button, buttons, mods);
  QApplication::sendEvent(&target, &event);
}

void GridClick(QWidget& target, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  GridMouse(target, QEvent::MouseButtonPress, pos, mods);
  GridMouse(target, QEvent::MouseButtonRelease, pos, mods);
}

void GridWheel(QWidget& target, int delta) {
  QWheelEvent event(QPointF(50, 50), target.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&target, &event);
}

// A grid over 30 people P001.. with scores 1..30, on a form with a second
// control to take the focus away.
class ScDBGridWidgetTest : public test::DataControlTest {
 protected:
  void SetUp() override {
    folder_ = test::PersonFolder();
    std::string script = "BEGIN;";
    for (int i = 1; i <= 30; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "P%03d", i);
      script += "INSERT INTO Person(Name, Score) VALUES('" + std::string(name) + "', " + std::to_string(i) + ");";
    }
    test::SqlScript(folder_ / "Person.db", script + "COMMIT;");
    test::OpenPersons(table_, folder_, "byName");
    table_.First();
    grid_ = new TScDBGridWidget(&form_, "PersonGrid");
    PlaceOnForm(grid_);
    grid_->State().SetDataSource(&source_);
    TScGridColumn name{"Name", "Name", 60};
    TScGridColumn score{"Score", "Score", 40, taRightJustify};
    grid_->State().SetColumns({name, score});
    grid_->setFixedSize(200, kTenRows);
    ShowForm(grid_);
  }

  // The centre of a data cell (screen row, column) in widget coordinates.
  QPoint CellCentre(int screenRow, int column) const {
    const Rect cell = grid_->State().CellRect(screenRow, column);
    return QPoint(2 + (cell.left + cell.right) / 2, 2 + (cell.top + cell.bottom) / 2);
  }
  std::string Stored(const std::string& name) const {
    return test::Sqlite(folder_ / "Person.db", "SELECT Score FROM Person WHERE Name = '" + name + "';");
  }

  TScDBGridWidget* grid_ = nullptr;
};

TEST_F(ScDBGridWidgetTest, KeysWheelAndScrollBarMoveTheCursor) {
  TScDBGrid& state = grid_->State();
  ASSERT_TRUE(state.Focused());
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    int row;     // the cursor afterwards
    int column;  // the current column afterwards
  };
  const Step steps[] = {
      {Qt::Key_Down, Qt::NoModifier, 1, 0},      {Qt::Key_PageDown, Qt::NoModifier, 11, 0},
      {Qt::Key_Up, Qt::NoModifier, 10, 0},       {Qt::Key_PageUp, Qt::NoModifier, 0, 0},
      {Qt::Key_Up, Qt::NoModifier, 0, 0},        {Qt::Key_Right, Qt::NoModifier, 0, 1},
      {Qt::Key_Right, Qt::NoModifier, 0, 1},     {Qt::Key_Home, Qt::NoModifier, 0, 0},
      {Qt::Key_End, Qt::NoModifier, 0, 1},       {Qt::Key_End, Qt::ControlModifier, 29, 1},
      {Qt::Key_Home, Qt::ControlModifier, 0, 1}, {Qt::Key_Left, Qt::NoModifier, 0, 0},
  };
  for (const Step& step : steps) {
    SendKey(*grid_, step.key, step.mods);
    EXPECT_EQ(table_.RecNo(), step.row) << "key " << step.key;
    EXPECT_EQ(state.SelectedIndex(), step.column) << "key " << step.key;
  }

  // The bar: records 1..30 in 10 rows.
  QScrollBar* bar = grid_->VerticalScrollBar();
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(bar->minimum(), 1);
  EXPECT_EQ(bar->maximum(), 30);
  EXPECT_EQ(bar->pageStep(), 10);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(table_.RecNo(), 10);
  EXPECT_EQ(bar->value(), 11);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(table_.RecNo(), 29);
  EXPECT_EQ(state.TopRow(), 20);
  bar->setSliderPosition(5);  // a drag moves nothing until released
  EXPECT_EQ(table_.RecNo(), 29);
  emit bar->sliderReleased();
  EXPECT_EQ(table_.RecNo(), 4);

  // All records shown: no usable thumb.
  grid_->setFixedSize(200, 700);
  EXPECT_FALSE(bar->isEnabled());
  grid_->setFixedSize(200, kTenRows);
  EXPECT_TRUE(bar->isEnabled());

  // The wheel: a notch a record.
  GridWheel(*grid_, -120);
  GridWheel(*grid_, -240);
  EXPECT_EQ(table_.RecNo(), 7);
  GridWheel(*grid_, 60);
  GridWheel(*grid_, 60);
  EXPECT_EQ(table_.RecNo(), 6);

  // Row select: Home and End go to the first and the last record.
  state.SetOptions(state.Options() | dgRowSelect);
  SendKey(*grid_, Qt::Key_End);
  EXPECT_EQ(table_.RecNo(), 29);
  SendKey(*grid_, Qt::Key_Home);
  EXPECT_EQ(table_.RecNo(), 0);

  // A window's OnKeyDown comes first and may swallow the key.
  grid_->OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Down) key = 0;
  };
  SendKey(*grid_, Qt::Key_Down);
  EXPECT_EQ(table_.RecNo(), 0);
}

TEST_F(ScDBGridWidgetTest, ClicksSelectCellsAndRowsAndTellTheWindow) {
  TScDBGrid& state = grid_->State();
  std::vector<int> clicked;
  int doubleClicks = 0;
  grid_->OnCellClick = [&](QObject* sender, int column) {
    EXPECT_EQ(sender, grid_);
    clicked.push_back(column);
  };
  grid_->OnDblClick = [&](QObject*) { ++doubleClicks; };
  GridClick(*grid_, CellCentre(3, 1));
  EXPECT_EQ(table_.RecNo(), 3);
  EXPECT_EQ(state.SelectedIndex(), 1);
  GridMouse(*grid_, QEvent::MouseButtonDblClick, CellCentre(3, 1));
  EXPECT_EQ(doubleClicks, 1);
  GridClick(*grid_, CellCentre(5, 0));
  EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
  GridClick(*grid_, QPoint(190, kTenRows - 5));  // beside the columns: nothing
  EXPECT_EQ(table_.RecNo(), 5);

  // Multi-select: Ctrl toggles a row, Shift takes the rows between, a plain
  // click starts again with its row alone.
  state.SetOptions(state.Options() | dgMultiSelect | dgRowSelect);
  GridClick(*grid_, CellCentre(1, 0));
  GridClick(*grid_, CellCentre(3, 0), Qt::ControlModifier);
  GridClick(*grid_, CellCentre(6, 0), Qt::ShiftModifier);
  EXPECT_EQ(state.SelectedRows().size(), 5u);  // 1, then 3, 4, 5, 6
  EXPECT_TRUE(state.IsRowSelected(1));
  EXPECT_FALSE(state.IsRowSelected(2));
  EXPECT_TRUE(state.IsRowSelected(5));
  GridClick(*grid_, CellCentre(4, 0), Qt::ControlModifier);
  EXPECT_FALSE(state.IsRowSelected(4));
  SendKey(*grid_, Qt::Key_Down, Qt::ShiftModifier);  // extends from the anchor
  EXPECT_TRUE(state.IsRowSelected(5));
  GridClick(*grid_, CellCentre(8, 0));
  EXPECT_EQ(state.SelectedRows().size(), 1u);
  EXPECT_TRUE(state.IsRowSelected(8));

  // The painted widget shows the current row highlighted inside the frame.
  const QImage image = grid_->grab().toImage();
  const QPoint centre = CellCentre(8, 1);
  EXPECT_EQ(test::PixelAt(image, centre.x() - 15, centre.y() - 5), ColorToRGB(clHighlight));  // left of the "9"
}

TEST_F(ScDBGridWidgetTest, AnEditInPlaceIsPostedAndReadBack) {
  TScDBGrid& state = grid_->State();
  SendKey(*grid_, Qt::Key_Down);
  SendKey(*grid_, Qt::Key_Right);  // P002's score
  SendKey(*grid_, Qt::Key_F2);
  ASSERT_TRUE(grid_->EditorMode());
  TScEdit* editor = grid_->InplaceEditor();
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_EQ(editor->text(), QStringLiteral("2"));
  EXPECT_EQ(editor->selectedText(), QStringLiteral("2"));
  EXPECT_EQ(editor->State().Color(), state.NormalColor());  // the grid's colour
  EXPECT_TRUE(state.Focused());                             // the grid still counts as focused
  SendText(*editor, "42");
  SendKey(*editor, Qt::Key_Return);
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_TRUE(grid_->hasFocus());
  EXPECT_EQ(Stored("P002"), "42\n");
  EXPECT_EQ(table_.GetState(), Table::State::Browse);

  // A typed character opens the editor with that character; Down posts and
  // moves on.
  SendText(*grid_, "7");
  ASSERT_TRUE(grid_->EditorMode());
  EXPECT_EQ(editor->text(), QStringLiteral("7"));
  SendText(*editor, "5");
  SendKey(*editor, Qt::Key_Down);
  EXPECT_EQ(Stored("P002"), "75\n");
  EXPECT_EQ(table_.RecNo(), 2);

  // Escape drops the edit.
  SendKey(*grid_, Qt::Key_Return);
  SendText(*editor, "99");
  SendKey(*editor, Qt::Key_Escape);
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(Stored("P003"), "3\n");

  // A second click on the current cell of the focused grid edits it; the
  // click that brings the focus does not.
  GridClick(*grid_, CellCentre(2, 1));
  EXPECT_TRUE(grid_->EditorMode());
  grid_->CancelEditor();
  other_->setFocus();
  grid_->setFocus(Qt::MouseFocusReason);  // as Qt does before the press
  GridClick(*grid_, CellCentre(2, 1));
  EXPECT_FALSE(grid_->EditorMode());
  GridClick(*grid_, CellCentre(2, 1));
  EXPECT_TRUE(grid_->EditorMode());
  grid_->CancelEditor();

  // Leaving for another control posts.
  SendKey(*grid_, Qt::Key_F2);
  SendText(*editor, "1");
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(other_->hasFocus());
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_FALSE(state.Focused());
  EXPECT_EQ(Stored("P003"), "1\n");  // the editor opened with its text selected
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ScDBGridWidgetTest, ARefusedPostKeepsTheEditorAndItsText) {
  SendKey(*grid_, Qt::Key_F2);  // P001's name: a required field
  TScEdit* editor = grid_->InplaceEditor();
  editor->selectAll();
  SendKey(*editor, Qt::Key_Delete);
  ASSERT_EQ(editor->text(), QString());
  SendKey(*editor, Qt::Key_Return);
  ASSERT_EQ(errors_.size(), 1u);  // the error went on
  EXPECT_TRUE(grid_->EditorMode());
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
  EXPECT_EQ(test::Sqlite(folder_ / "Person.db", "SELECT COUNT(*) FROM Person WHERE Name = 'P001';"), "1\n");

  // Moving away is refused the same way.
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_TRUE(grid_->State().Focused());
  // No move while the edit waits.
  GridClick(*grid_, CellCentre(4, 0));
  SendKey(*editor, Qt::Key_Down);
  GridWheel(*grid_, -120);
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(errors_.size(), 4u);  // the key and the wheel tried to post
  SendText(*editor, "Q");
  // A name longer than the field is cut by the editor's limit.
  SendText(*editor, "ABCDEFGHIJ");
  EXPECT_EQ(editor->text(), QStringLiteral("QABCDEFG"));
  SendKey(*editor, Qt::Key_Return);
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(test::Sqlite(folder_ / "Person.db", "SELECT Score FROM Person WHERE Name = 'QABCDEFG';"), "1\n");
}

// A press on the bar's arrow over a row the table refuses: a box opened by
// the refusal takes the mouse, so the bar never sees the release. Held here
// for longer than the bar's repeat delay, it tries once.
TEST_F(ScDBGridWidgetTest, AHeldScrollBarArrowTriesARefusedRowOnce) {
  QScrollBar* bar = grid_->VerticalScrollBar();
  ASSERT_TRUE(bar->isEnabled());
  const QPoint downArrow = bar->mapTo(&form_, QPoint(bar->width() / 2, bar->height() - 5));
  struct Case {
    const char* what;
    std::function<void()> refusedRow;
    bool editor;  // the editor stays open with the text
  };
  const Case cases[] = {
      {"P001's required name emptied in the editor",
       [this] {
         SendKey(*grid_, Qt::Key_F2);
         grid_->InplaceEditor()->selectAll();
         SendKey(*grid_->InplaceEditor(), Qt::Key_Delete);
       },
       true},
      {"a new row without its required name",
       [this] {
         table_.Insert();
         table_.SetFieldValue("Score", 6);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    c.refusedRow();
    const Table::State state = table_.GetState();
    QTest::mousePress(form_.windowHandle(), Qt::LeftButton, Qt::NoModifier, downArrow);
    QTest::qWait(900);  // the bar repeats after 500 ms, every 50 ms
    QTest::mouseRelease(form_.windowHandle(), Qt::LeftButton, Qt::NoModifier, downArrow);
    EXPECT_EQ(errors_.size(), 1u) << "one refusal, one box";
    EXPECT_EQ(grid_->EditorMode(), c.editor);
    EXPECT_EQ(table_.GetState(), state);
    EXPECT_EQ(table_.RecNo(), 0);
    // Escape lets the operator out, the stored rows as they were.
    SendKey(c.editor ? static_cast<QWidget&>(*grid_->InplaceEditor()) : *grid_, Qt::Key_Escape);
    EXPECT_FALSE(grid_->EditorMode());
    EXPECT_EQ(table_.GetState(), Table::State::Browse);
  }
  EXPECT_EQ(test::Sqlite(folder_ / "Person.db", "SELECT COUNT(*) FROM Person WHERE Name = 'P001';"), "1\n");
  EXPECT_EQ(test::Sqlite(folder_ / "Person.db", "SELECT COUNT(*) FROM Person;"), "30\n");
}

// Tab as the keyboard gives it, through the window to the control that has
// the focus.
void PressTab(QWidget& form, bool backward = false) {
  QTest::keyClick(form.windowHandle(), backward ? Qt::Key_Backtab : Qt::Key_Tab,
                  backward ? Qt::ShiftModifier : Qt::NoModifier);
}

TEST_F(ScDBGridWidgetTest, TabLeavesOnlyAGridThatIsNotTypedInto) {
  TScDBGrid& state = grid_->State();
  struct Case {
    const char* what;
    std::function<void()> make;
    bool staysInGrid;
  };
  const unsigned options = state.Options();
  const Case cases[] = {
      {"typed into", [] {}, true},
      {"read-only", [&] { state.ReadOnly = true; }, false},
      {"row select", [&] { state.SetOptions(options | dgRowSelect); }, false},
      {"no editing", [&] { state.SetOptions(options & ~dgEditing); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.ReadOnly = false;
    state.SetOptions(options);
    state.SetSelectedIndex(0);
    c.make();
    grid_->setFocus(Qt::OtherFocusReason);
    PressTab(form_);
    EXPECT_EQ(grid_->hasFocus(), c.staysInGrid);
    EXPECT_EQ(other_->hasFocus(), !c.staysInGrid);
    if (c.staysInGrid) {
      EXPECT_EQ(state.SelectedIndex(), 1);
    } else {
      // Shift+Tab comes back from the next control as it always did.
      PressTab(form_, true);
      EXPECT_TRUE(grid_->hasFocus());
    }
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ScDBGridWidgetTest, ReadOnlyGridsAndRowSelectDoNotEdit) {
  TScDBGrid& state = grid_->State();
  state.ReadOnly = true;
  SendKey(*grid_, Qt::Key_F2);
  SendText(*grid_, "5");
  EXPECT_FALSE(grid_->EditorMode());
  state.ReadOnly = false;
  state.SetOptions(state.Options() | dgRowSelect);
  SendKey(*grid_, Qt::Key_Return);
  EXPECT_FALSE(grid_->EditorMode());
  // A window's OnKeyPress sees the characters.
  std::u32string seen;
  grid_->OnKeyPress = [&](QObject*, char32_t& key) { seen += key; };
  SendText(*grid_, "ab");
  EXPECT_EQ(seen, U"ab");
}

TEST_F(ScDBGridWidgetTest, PickListFillsTheEditor) {
  TScDBGrid& state = grid_->State();
  std::vector<TScGridColumn> columns = state.Columns();
  columns[0].pickList = {"Alpha", "Beta", "Gamma"};
  state.SetColumns(columns);
  SendKey(*grid_, Qt::Key_F2);
  TScEdit* editor = grid_->InplaceEditor();
  EXPECT_TRUE(editor->State().ShowDropButton());
  SendKey(*editor, Qt::Key_Down, Qt::AltModifier);
  QListWidget* list = grid_->PickListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 3);
  EXPECT_TRUE(editor->hasFocus());  // the keyboard stays in the editor
  SendKey(*editor, Qt::Key_Down);
  SendKey(*editor, Qt::Key_Return);  // takes "Beta"
  EXPECT_EQ(grid_->PickListWindow(), nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("Beta"));
  EXPECT_TRUE(grid_->EditorMode());
  SendKey(*editor, Qt::Key_Return);
  EXPECT_EQ(Stored("Beta"), "1\n");

  // A click on an item takes it too; Escape closes the list only.
  SendKey(*grid_, Qt::Key_F2);
  SendKey(*editor, Qt::Key_F4);
  list = grid_->PickListWindow();
  ASSERT_NE(list, nullptr);
  emit list->itemClicked(list->item(2));
  EXPECT_EQ(editor->text(), QStringLiteral("Gamma"));
  SendKey(*editor, Qt::Key_F4);
  SendKey(*editor, Qt::Key_Escape);
  EXPECT_TRUE(grid_->EditorMode());
  EXPECT_EQ(grid_->PickListWindow(), nullptr);
}

TEST_F(ScDBGridWidgetTest, AWindowsPickListAndWriterTakeTheEntryPickedByItsPlace) {
  TScDBGrid& state = grid_->State();
  // The window's list for Score, with one text twice; its writer records
  // what it was given and writes nothing.
  state.OnGetPickList = [](const TScGridColumn& column) {
    return column.fieldName == "Score" ? std::vector<QString>{"Ten", "Ten", "Twenty"} : column.pickList;
  };
  std::vector<std::string> written;
  state.OnSetCellText = [&](const TScGridColumn& column, const QString& text, int pickIndex) {
    if (column.fieldName != "Score") return false;
    written.push_back(text.toStdString() + " " + std::to_string(pickIndex) + " at " + std::to_string(table_.RecNo()));
    return true;
  };
  SendKey(*grid_, Qt::Key_Right);
  SendKey(*grid_, Qt::Key_F2);
  TScEdit* editor = grid_->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->State().ShowDropButton());
  SendKey(*editor, Qt::Key_F4);
  ASSERT_NE(grid_->PickListWindow(), nullptr);
  EXPECT_EQ(grid_->PickListWindow()->count(), 3);
  SendKey(*editor, Qt::Key_Down);
  SendKey(*editor, Qt::Key_Return);  // the second "Ten"
  SendKey(*editor, Qt::Key_Return);
  // Typed, not picked; then picked and typed over.
  SendKey(*grid_, Qt::Key_F2);
  editor->State().SetText("Ten");
  SendKey(*editor, Qt::Key_Return);
  SendKey(*grid_, Qt::Key_Down);
  SendKey(*grid_, Qt::Key_F2);
  SendKey(*editor, Qt::Key_F4);
  emit grid_->PickListWindow()->itemClicked(grid_->PickListWindow()->item(2));
  editor->State().SetText("Twenty-one");
  SendKey(*editor, Qt::Key_Return);
  EXPECT_EQ(written, (std::vector<std::string>{"Ten 1 at 0", "Ten -1 at 0", "Twenty-one -1 at 1"}));
  EXPECT_EQ(Stored("P001"), "1\n") << "the window's writer wrote nothing";

  // The name column keeps its own way (no list, the field written).
  SendKey(*grid_, Qt::Key_Left);
  SendKey(*grid_, Qt::Key_F2);
  EXPECT_FALSE(editor->State().ShowDropButton());
  SendKey(*editor, Qt::Key_Escape);
  // A read-only column opens no editor.
  std::vector<TScGridColumn> columns = state.Columns();
  columns[1].readOnly = true;
  state.SetColumns(columns);
  SendKey(*grid_, Qt::Key_Right);
  SendKey(*grid_, Qt::Key_F2);
  EXPECT_FALSE(grid_->EditorMode());
}

TEST_F(ScDBGridWidgetTest, ColumnsResizeByDraggingAndWidthsRoundTrip) {
  TScDBGrid& state = grid_->State();
  // The edge between Name and Score in the title row.
  const Rect title = state.CellRect(-1, 0);
  const QPoint edge(2 + title.right, 2 + title.top + 5);
  GridMouse(*grid_, QEvent::MouseMove, edge);
  EXPECT_EQ(grid_->cursor().shape(), Qt::SplitHCursor);
  GridMouse(*grid_, QEvent::MouseButtonPress, edge);
  GridMouse(*grid_, QEvent::MouseMove, edge + QPoint(30, 0));
  GridMouse(*grid_, QEvent::MouseButtonRelease, edge + QPoint(30, 0));
  EXPECT_EQ(state.ColumnWidths(), (std::vector<int>{90, 40}));
  EXPECT_EQ(state.ColumnWidthsText(), QStringLiteral("90,40"));
  GridMouse(*grid_, QEvent::MouseButtonPress, edge + QPoint(30, 0));
  GridMouse(*grid_, QEvent::MouseMove, edge - QPoint(200, 0));  // never below the least width
  GridMouse(*grid_, QEvent::MouseButtonRelease, edge - QPoint(200, 0));
  EXPECT_EQ(state.ColumnWidths()[0], TScDBGrid::kMinColumnWidth);

  // Restoring: what is no positive width is skipped, extra widths ignored.
  struct Case {
    const char* text;
    std::vector<int> widths;
  };
  const Case cases[] = {{"70,50", {70, 50}},    {"abc,45", {70, 45}}, {",-5", {70, 45}},
                        {"80,60,90", {80, 60}}, {"", {80, 60}},       {" 99 , 1000000", {99, 10000}}};
  for (const Case& c : cases) {
    state.SetColumnWidthsText(QString::fromUtf8(c.text));
    EXPECT_EQ(state.ColumnWidths(), c.widths) << c.text;
  }
}

TEST_F(ScDBGridWidgetTest, ColumnsWiderThanTheGridScrollSideways) {
  TScDBGrid& state = grid_->State();
  QScrollBar* bar = grid_->HorizontalScrollBar();
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(state.VisibleRowCount(), 10);
  state.SetColumnWidth(0, 150);  // 12 + 151 + 41 > 179
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(state.VisibleRowCount(), 9);  // the bar takes a row
  EXPECT_EQ(grid_->VerticalScrollBar()->pageStep(), 9);
  EXPECT_EQ(bar->maximum(), 1);

  // The current column comes into view.
  SendKey(*grid_, Qt::Key_Right);
  EXPECT_EQ(state.LeftCol(), 1);
  EXPECT_EQ(bar->value(), 1);
  EXPECT_EQ(state.ColumnAt(20), 1);
  EXPECT_EQ(state.CellRect(0, 0).right - state.CellRect(0, 0).left, 0);  // scrolled off
  GridClick(*grid_, CellCentre(2, 1));
  EXPECT_EQ(table_.RecNo(), 2);
  EXPECT_EQ(state.SelectedIndex(), 1);
  SendKey(*grid_, Qt::Key_Home);
  EXPECT_EQ(state.LeftCol(), 0);

  // The bar scrolls; a grid wide enough needs none.
  bar->setValue(1);
  EXPECT_EQ(state.LeftCol(), 1);
  grid_->setFixedSize(400, kTenRows);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(state.LeftCol(), 0);
  EXPECT_EQ(state.VisibleRowCount(), 10);
}

TEST_F(ScDBGridWidgetTest, ColoursFollowFocusEnabledStateAndHover) {
  TScDBGrid& state = grid_->State();
  state.SetFocusColor(clInfoBk);
  EXPECT_EQ(state.Color(), clInfoBk);
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(state.Color(), clWindow);
  grid_->setEnabled(false);
  EXPECT_EQ(state.Color(), clBtnFace);
  grid_->setEnabled(true);

  // Hot tracking: the frame turns to its hot style under the mouse.
  state.SetFrameHotTrack(true);  // shows the custom frame
  state.SetFrameHotColor(clRed);
  auto framePixel = [&] { return test::PixelAt(grid_->grab().toImage(), 0, 40); };
  EXPECT_EQ(framePixel(), ColorToRGB(state.Frame().FrameColor));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), grid_->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(grid_, &enter);
  EXPECT_TRUE(state.MouseOver());
  EXPECT_EQ(framePixel(), ColorToRGB(clRed));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(grid_, &leave);
  EXPECT_EQ(framePixel(), ColorToRGB(state.Frame().FrameColor));

  // A frame controller drives the grid like the other framed controls.
  TScFrameController controller;
  state.SetFrameController(&controller);
  controller.SetFrameColor(clRed);
  controller.SetFrameVisible(true);
  EXPECT_TRUE(state.Frame().FrameVisible);
  EXPECT_EQ(framePixel(), ColorToRGB(clRed));
  state.SetFrameController(nullptr);

  // Without the custom frame: the sunken 3-D border.
  state.SetFrameHotTrack(false);
  state.SetFrameVisible(false);
  EXPECT_EQ(framePixel(), ColorToRGB(clBtnShadow));
}

// The grid with a menu of its window's (as the agenda's, the delegate
// list's, the vote's), right-clicked through the window as the mouse does
// it; each menu asked for notes the row the window then reads.
class ScDBGridWidgetMenuTest : public ScDBGridWidgetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScDBGridWidgetTest::SetUp());
    link_.SetDataSource(&source_);
    link_.SetFieldName("Name");
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid_, &QWidget::customContextMenuRequested, grid_,
                     [this](const QPoint&) { menus_.push_back(link_.DisplayText().toStdString()); });
  }
  void RightClick(QPoint at) {
    QTest::mouseClick(form_.windowHandle(), Qt::RightButton, Qt::NoModifier, grid_->mapTo(&form_, at));
  }

  FieldDataLink link_;
  std::vector<std::string> menus_;
};

TEST_F(ScDBGridWidgetMenuTest, ARightClickMakesItsRowCurrentBeforeTheMenuOpens) {
  TScDBGrid& state = grid_->State();
  std::vector<std::string> rowsTold;  // the rows the window heard of
  link_.OnDataChange = [&] { rowsTold.push_back(link_.DisplayText().toStdString()); };
  int columnsEntered = 0;
  state.OnColEnter = [&](QObject*) { ++columnsEntered; };
  int cellClicks = 0;
  grid_->OnCellClick = [&](QObject*, int) { ++cellClicks; };
  RightClick(CellCentre(3, 1));
  EXPECT_EQ(table_.RecNo(), 3);
  EXPECT_EQ(state.SelectedIndex(), 1);
  ASSERT_FALSE(rowsTold.empty());
  EXPECT_EQ(rowsTold.back(), "P004");
  EXPECT_EQ(columnsEntered, 1);
  EXPECT_EQ(menus_, std::vector<std::string>{"P004"});
  // On the current cell of the focused grid: no editor either.
  RightClick(CellCentre(3, 1));
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(cellClicks, 0);

  // Outside the rows (the title row, below the last row) nothing moves; the
  // menu is for the current row, as the menu key's is.
  grid_->setFixedSize(200, 700);  // every row shown, room below them
  form_.resize(220, 760);
  QApplication::processEvents();
  RightClick(QPoint(30, 10));
  RightClick(QPoint(30, 680));
  EXPECT_EQ(table_.RecNo(), 3);
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10), grid_->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(grid_, &menuKey);
  EXPECT_EQ(menus_, std::vector<std::string>(5, "P004"));

  // A grid without such a menu (the speaker list, selecting several rows)
  // keeps its row and its selection.
  grid_->setContextMenuPolicy(Qt::DefaultContextMenu);
  state.SetOptions(state.Options() | dgMultiSelect | dgRowSelect);
  GridClick(*grid_, CellCentre(1, 0));
  GridClick(*grid_, CellCentre(2, 0), Qt::ControlModifier);
  RightClick(CellCentre(5, 0));
  EXPECT_EQ(table_.RecNo(), 2);
  EXPECT_EQ(state.SelectedRows().size(), 2u);
  EXPECT_TRUE(state.IsRowSelected(1) && state.IsRowSelected(2));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ScDBGridWidgetMenuTest, ARightClickThatCannotLeaveTheRowOpensNoMenu) {
  // An edit the table refuses (P001's required name emptied) keeps the
  // editor open: the grid stays on its row.
  SendKey(*grid_, Qt::Key_F2);
  TScEdit* editor = grid_->InplaceEditor();
  editor->selectAll();
  SendKey(*editor, Qt::Key_Delete);
  RightClick(CellCentre(4, 1));
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(grid_->EditorMode());
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(menus_, std::vector<std::string>{});
  grid_->CancelEditor();

  // A move off a row being edited that the window refuses (inside a step).
  bool allowed = false;
  grid_->RunRowChange = [&](const std::function<void()>& change) {
    if (allowed) change();
    return allowed;
  };
  table_.Edit();
  table_.SetFieldValue("Score", 99);
  RightClick(CellCentre(4, 1));
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(table_.GetState(), Table::State::Edit);
  EXPECT_EQ(menus_, std::vector<std::string>{});
  allowed = true;
  RightClick(CellCentre(4, 1));
  EXPECT_EQ(Stored("P001"), "99\n");
  EXPECT_EQ(table_.RecNo(), 4);
  EXPECT_EQ(menus_, std::vector<std::string>{"P005"});
}

TEST(ScDBGridWidgetDatasetTest, OnlyATableIsEditedInPlace) {
  MemoryDataset data({{"A", FieldType::String, 10}});
  data.AppendRow({QString("one")});
  data.First();
  DataSource source(&data);
  auto* grid = new TScDBGridWidget(nullptr, "G");
  grid->State().SetDataSource(&source);
  EXPECT_FALSE(grid->ShowEditor());  // rows in memory: nothing to post them to
  delete grid;
}

TEST_F(ScDBGridWidgetTest, AGridClosesWithItsEditorOpen) {
  SendKey(*grid_, Qt::Key_F2);
  ASSERT_TRUE(grid_->EditorMode());
  delete grid_;
  grid_ = nullptr;
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
}

TEST_F(ScDBGridWidgetTest, AutomationReadsCellsAndMovesRows) {
  EXPECT_EQ(grid_->Rows(), 30);
  EXPECT_TRUE(grid_->SelectRow(12).ok);
  EXPECT_EQ(table_.RecNo(), 12);
  EXPECT_EQ(grid_->Cell(12, 0).text, QStringLiteral("P013"));
  EXPECT_EQ(grid_->Get("text").text, QStringLiteral("P013"));
  EXPECT_FALSE(grid_->SelectRow(30).ok);
  EXPECT_FALSE(grid_->Cell(0, 2).ok);
}

TEST_F(ScDBGridWidgetTest, AutomationAddsRowsToTheSelectionDoubleClicksAndFindsFieldsByName) {
  int doubleClicks = 0;
  grid_->OnDblClick = [&](QObject*) { ++doubleClicks; };
  // The window follows the selection from the cell click, as for a click
  // (a list's buttons are enabled by it).
  std::vector<std::size_t> selectedAtClick;
  grid_->OnCellClick = [&](QObject*, int) { selectedAtClick.push_back(grid_->State().SelectedRows().size()); };
  // One row at a time without multi-selection.
  EXPECT_FALSE(grid_->ExtendSelection(3).ok);
  grid_->State().SetOptions(grid_->State().Options() | dgMultiSelect);
  ASSERT_TRUE(grid_->SelectRow(1).ok);
  EXPECT_EQ(selectedAtClick, std::vector<std::size_t>{1});
  selectedAtClick.clear();
  ASSERT_TRUE(grid_->ExtendSelection(4).ok);
  ASSERT_TRUE(grid_->ExtendSelection(4).ok);  // stays selected
  EXPECT_TRUE(grid_->State().IsRowSelected(1));
  EXPECT_TRUE(grid_->State().IsRowSelected(4));
  EXPECT_EQ(grid_->State().SelectedRows().size(), 2u);
  EXPECT_EQ(selectedAtClick, (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(table_.RecNo(), 4);
  EXPECT_FALSE(grid_->ExtendSelection(30).ok);
  EXPECT_EQ(selectedAtClick.size(), 2u);
  // A plain row starts the selection again: the row taken alone is the one
  // selected row when the window hears of it.
  ASSERT_TRUE(grid_->SelectRow(7).ok);
  ASSERT_TRUE(grid_->ExtendSelection(7).ok);
  EXPECT_EQ(selectedAtClick, (std::vector<std::size_t>{2, 2, 1, 1}));
  EXPECT_TRUE(grid_->State().IsRowSelected(7));
  EXPECT_FALSE(grid_->State().IsRowSelected(1));

  EXPECT_TRUE(grid_->DoubleClick().ok);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(grid_->FieldColumn("score"), 1);
  EXPECT_EQ(grid_->FieldColumn("0"), 0);
  EXPECT_EQ(grid_->FieldColumn("Weight"), -1);
}

TEST_F(ScDBGridWidgetTest, AnEditGoesToItsOwnFieldOrNowhere) {
  // Columns swapped under an open editor: the text still goes to Score.
  SendKey(*grid_, Qt::Key_Right);
  SendKey(*grid_, Qt::Key_F2);
  TScEdit* editor = grid_->InplaceEditor();
  SendText(*editor, "64");
  std::vector<TScGridColumn> columns = grid_->State().Columns();
  std::swap(columns[0], columns[1]);
  grid_->State().SetColumns(columns);
  SendKey(*editor, Qt::Key_Return);
  EXPECT_EQ(Stored("P001"), "64\n");

  // Another table under an open editor (its rows have the same identities):
  // refused, nothing written there.
  const std::filesystem::path otherFolder = test::PersonFolder();
  test::SqlScript(otherFolder / "Person.db", "INSERT INTO Person(Name, Score) VALUES('X', 1);");
  Table other(session_);
  test::OpenPersons(other, otherFolder, "byName");
  other.First();
  SendKey(*grid_, Qt::Key_F2);
  SendText(*editor, "65");
  source_.SetDataSet(&other);
  SendKey(*editor, Qt::Key_Return);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(grid_->EditorMode());
  SendKey(*editor, Qt::Key_Escape);
  source_.SetDataSet(&table_);
  EXPECT_EQ(Stored("P001"), "64\n");
  EXPECT_EQ(test::Sqlite(otherFolder / "Person.db", "SELECT Score FROM Person;"), "1\n");
}

TEST_F(ScDBGridWidgetTest, AClosingDatasetLeavesAnOpenEditorSafe) {
  SendKey(*grid_, Qt::Key_F2);
  TScEdit* editor = grid_->InplaceEditor();
  SendText(*editor, "Z");
  table_.Close();
  SendKey(*editor, Qt::Key_Return);  // refused: the row is gone
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(grid_->EditorMode());
  SendKey(*editor, Qt::Key_Escape);
  EXPECT_FALSE(grid_->EditorMode());
  grid_->grab();  // paints an empty grid
  SendKey(*grid_, Qt::Key_Down);
  SendKey(*grid_, Qt::Key_F2);
  EXPECT_FALSE(grid_->EditorMode());
}

// ---- A row being added ----

// The grid over a window's New: P002 current, a row inserted above it. The
// window adds rows by its New (unless a test says otherwise).
class ScDBGridNewRowTest : public ScDBGridWidgetTest {
 protected:
  void SetUp() override {
    ScDBGridWidgetTest::SetUp();
    grid_->State().OnCanAddRow = [this] { return windowAddsRows_; };
  }
  bool windowAddsRows_ = true;
  void InsertAtP002() {
    ASSERT_TRUE(table_.Locate("Name", QStringLiteral("P002")));
    table_.Insert();  // the window's New
  }
  // The centre of a cell by the row's position among the rows shown.
  QPoint RowCell(int row, int column) const { return CellCentre(row - grid_->State().TopRow(), column); }
  std::string Count() const { return test::Sqlite(folder_ / "Person.db", "SELECT COUNT(*) FROM Person;"); }
  std::string Named(const std::string& name) const {
    return test::Sqlite(folder_ / "Person.db", "SELECT COUNT(*) FROM Person WHERE Name = '" + name + "';");
  }
  std::string Name() const { return table_.FieldByName("Name").toString().toStdString(); }
  // Typed as the keyboard does: the first character opens the editor, which
  // has the focus for the rest.
  void Type(const QString& text) {
    SendText(*grid_, text.left(1));
    ASSERT_TRUE(grid_->EditorMode());
    SendText(*grid_->InplaceEditor(), text.mid(1));
  }
};

TEST_F(ScDBGridNewRowTest, WhatIsTypedIntoANewRowBecomesANewRecord) {
  // As the plain table, with defaults set by the table's AfterInsert (which
  // makes the new row count as changed), and with a column the window takes.
  struct Case {
    std::string name;
    bool defaults;
    bool windowTakesScore;
    const char* score;
  };
  const Case cases[] = {{"Quist", false, false, "5\n"}, {"Quirk", true, false, "5\n"}, {"Quill", false, true, "105\n"}};
  int count = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_.AfterInsert = nullptr;
    if (c.defaults) table_.AfterInsert = [](Table& t) { t.SetFieldValue("Score", 77); };
    std::vector<std::string> taken;
    grid_->State().OnSetCellText = nullptr;
    if (c.windowTakesScore)
      grid_->State().OnSetCellText = [&](const TScGridColumn& column, const QString& text, int) {
        if (column.fieldName != "Score") return false;
        taken.push_back(text.toStdString() + (table_.GetState() == Table::State::Insert ? " new" : " stored"));
        table_.SetFieldValue("Score", text.toInt() + 100);
        return true;
      };
    InsertAtP002();
    // One more row above the current one; every stored row still shown.
    EXPECT_EQ(grid_->Rows(), count + 1);
    EXPECT_EQ(grid_->State().CurrentRow(), 1);
    EXPECT_EQ(grid_->Cell(1, 0).text.toStdString(), "");
    EXPECT_EQ(grid_->Cell(2, 0).text.toStdString(), "P002");
    EXPECT_EQ(grid_->Cell(30, 0).text.toStdString(), "P030");
    // A click into the new row's Score cell chooses the column only.
    grid_->State().SetSelectedIndex(0);
    GridClick(*grid_, RowCell(1, 1));
    EXPECT_EQ(table_.GetState(), Table::State::Insert);
    EXPECT_EQ(grid_->State().SelectedIndex(), 1);
    Type("5");
    // The editor left for the grid: the text is in the new row, not posted.
    grid_->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(grid_->EditorMode());
    EXPECT_EQ(table_.GetState(), Table::State::Insert);
    GridClick(*grid_, RowCell(1, 0));
    EXPECT_EQ(table_.GetState(), Table::State::Insert);
    Type(QString::fromStdString(c.name));
    SendKey(*grid_->InplaceEditor(), Qt::Key_Return);
    EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_.front().toStdString());
    errors_.clear();
    EXPECT_EQ(table_.GetState(), Table::State::Browse);
    EXPECT_EQ(Count(), std::to_string(++count) + "\n");
    EXPECT_EQ(Stored(c.name), c.score);
    EXPECT_EQ(Stored("P002"), "2\n") << "the covered row is unchanged";
    EXPECT_EQ(Name(), c.name);
    if (c.windowTakesScore) {
      EXPECT_EQ(taken, std::vector<std::string>{"5 new"});
    }
  }
}

TEST_F(ScDBGridNewRowTest, ARefusedNewRowIsKeptWithItsTextUntilCompleted) {
  table_.AfterInsert = [](Table& t) { t.SetFieldValue("Score", 77); };
  InsertAtP002();
  SendKey(*grid_, Qt::Key_Right);
  Type("6");
  SendKey(*grid_->InplaceEditor(), Qt::Key_Return);  // Name, a required field, is empty
  ASSERT_EQ(errors_.size(), 1u) << "the box once";
  EXPECT_NE(errors_.front().indexOf(QStringLiteral("'Name' must have a value")), -1);
  EXPECT_EQ(table_.GetState(), Table::State::Insert);
  EXPECT_EQ(grid_->Cell(1, 1).text.toStdString(), "6");
  EXPECT_EQ(Count(), "30\n");
  SendKey(*grid_, Qt::Key_Left);
  Type("Quist");
  SendKey(*grid_->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(Stored("Quist"), "6\n");
  EXPECT_EQ(Stored("P002"), "2\n");
}

TEST_F(ScDBGridNewRowTest, EscapeDropsANewRowAndLeavesTheStoredOnes) {
  table_.AfterInsert = [](Table& t) { t.SetFieldValue("Score", 77); };
  // In the editor, and with the editor closed.
  InsertAtP002();
  Type("Quist");
  SendKey(*grid_->InplaceEditor(), Qt::Key_Escape);
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
  EXPECT_EQ(grid_->Rows(), 30);
  EXPECT_EQ(Name(), "P002");
  table_.Insert();
  SendKey(*grid_, Qt::Key_Escape);
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
  EXPECT_EQ(Count(), "30\n");
  EXPECT_EQ(Stored("P002"), "2\n");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ScDBGridNewRowTest, LeavingANewRowPostsItFirst) {
  // A click on another row, Down and Up: posted, then on the row gone to
  // (found wherever the new record sorts).
  struct Case {
    const char* name;
    std::function<void()> leave;
    const char* lands;
  };
  int newRow = -1;
  const Case cases[] = {
      {"Aa",
       [&] {
         grid_->setFocus(Qt::MouseFocusReason);  // as Qt does before the press
         GridClick(*grid_, RowCell(newRow + 3, 0));
       },
       "P004"},
      {"Ab", [this] { SendKey(*grid_->InplaceEditor(), Qt::Key_Down); }, "P002"},
      {"Ac", [this] { SendKey(*grid_->InplaceEditor(), Qt::Key_Up); }, "P001"},
  };
  int count = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InsertAtP002();
    newRow = grid_->State().CurrentRow();  // in P002's place
    EXPECT_EQ(grid_->Cell(newRow + 2, 0).text.toStdString(), "P003");
    Type(c.name);
    c.leave();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(table_.GetState(), Table::State::Browse);
    EXPECT_EQ(Named(c.name), "1\n");
    EXPECT_EQ(Count(), std::to_string(++count) + "\n");
    EXPECT_EQ(Name(), c.lands);
  }
}

TEST_F(ScDBGridNewRowTest, InsertAndDownPastTheLastRowAddARowInAnEditableGrid) {
  // Insert: above the current row.
  SendKey(*grid_, Qt::Key_Down);
  SendKey(*grid_, Qt::Key_Insert);
  ASSERT_EQ(table_.GetState(), Table::State::Insert);
  EXPECT_EQ(grid_->State().CurrentRow(), 1);
  EXPECT_EQ(grid_->Rows(), 31);
  Type("Quist");
  SendKey(*grid_->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(Named("Quist"), "1\n");
  EXPECT_EQ(Count(), "31\n");
  EXPECT_EQ(Stored("P002"), "2\n");
  // Down on the last row: after it.
  SendKey(*grid_, Qt::Key_End, Qt::ControlModifier);
  const int last = grid_->Rows() - 1;
  SendKey(*grid_, Qt::Key_Down);
  ASSERT_EQ(table_.GetState(), Table::State::Insert);
  EXPECT_EQ(grid_->State().CurrentRow(), last + 1);
  EXPECT_EQ(grid_->Cell(last, 0).text.toStdString(), "Quist");
  Type("Zed");
  SendKey(*grid_->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(Count(), "32\n");
  EXPECT_EQ(Named("Zed"), "1\n");
  // An empty grid takes its first row either way.
  for (int key : {Qt::Key_Insert, Qt::Key_Down}) {
    table_.EmptyTable();
    SendKey(*grid_, key);
    ASSERT_EQ(table_.GetState(), Table::State::Insert) << key;
    EXPECT_EQ(grid_->Rows(), 1);
    Type("First");
    SendKey(*grid_->InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(Count(), "1\n");
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ScDBGridNewRowTest, TabAndShiftTabGoFromCellToCellOfTheRowsTypedInto) {
  // Keys as the keyboard gives them, to whichever control has the focus.
  const auto keys = [this](const QString& text) {
    for (QChar c : text) QTest::keyClick(form_.windowHandle(), c.toLatin1());
  };
  InsertAtP002();
  keys("Quist");
  PressTab(form_);
  keys("6");
  // The name is in the new row, and the score's editor holds the 6.
  ASSERT_TRUE(grid_->EditorMode());
  EXPECT_EQ(grid_->State().SelectedIndex(), 1);
  EXPECT_EQ(grid_->InplaceEditor()->text(), QStringLiteral("6"));
  EXPECT_EQ(grid_->Cell(1, 0).text.toStdString(), "Quist");
  PressTab(form_, true);
  EXPECT_EQ(grid_->State().SelectedIndex(), 0);
  EXPECT_EQ(grid_->Cell(1, 1).text.toStdString(), "6");
  EXPECT_EQ(table_.GetState(), Table::State::Insert);
  // Past the row's last cell: the row is posted and the next row's first
  // cell is current.
  PressTab(form_);
  PressTab(form_);
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
  EXPECT_EQ(Stored("Quist"), "6\n");
  EXPECT_EQ(Name(), "P002");  // the row below it, wherever the new row sorts
  EXPECT_EQ(grid_->State().SelectedIndex(), 0);
  // Before a row's first cell: the row before's last cell.
  const int row = grid_->State().CurrentRow();
  PressTab(form_, true);
  EXPECT_EQ(grid_->State().CurrentRow(), row - 1);
  EXPECT_EQ(grid_->State().SelectedIndex(), 1);
  // A stored row typed into: the text is posted as the Tab leaves its cell.
  EXPECT_EQ(Name(), "P001");
  keys("9");
  PressTab(form_, true);
  EXPECT_EQ(Stored("P001"), "9\n");
  EXPECT_TRUE(grid_->hasFocus());
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_.front().toStdString());
}

TEST_F(ScDBGridNewRowTest, GridsThatAreNotEditableOrWhoseWindowTakesTheKeyAddNoRow) {
  TScDBGrid& state = grid_->State();
  const auto addsNone = [&](const char* what) {
    SCOPED_TRACE(what);
    SendKey(*grid_, Qt::Key_Insert);
    SendKey(*grid_, Qt::Key_End, Qt::ControlModifier);
    SendKey(*grid_, Qt::Key_Down);
    EXPECT_EQ(table_.GetState(), Table::State::Browse);
    EXPECT_EQ(grid_->Rows(), 30);
  };
  state.ReadOnly = true;
  addsNone("read-only");
  state.ReadOnly = false;
  state.SetOptions(state.Options() & ~dgEditing);
  addsNone("no editing");
  state.SetOptions(state.Options() | dgEditing | dgRowSelect);
  addsNone("row select");
  state.SetOptions(state.Options() & ~dgRowSelect);
  grid_->OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Insert || key == Qt::Key_Down) key = 0;
  };
  addsNone("the window's own keys");
  EXPECT_EQ(Count(), "30\n");
}

TEST_F(ScDBGridNewRowTest, InsertAndDownAddARowOnlyWhereTheWindowsNewDoes) {
  // The window's New refuses now (a running conference, say), and a grid
  // whose window has no New at all: the keys add nothing, and nothing breaks.
  const auto addsNone = [&](const char* what) {
    SCOPED_TRACE(what);
    SendKey(*grid_, Qt::Key_Insert);
    SendKey(*grid_, Qt::Key_End, Qt::ControlModifier);
    SendKey(*grid_, Qt::Key_Down);
    EXPECT_EQ(table_.GetState(), Table::State::Browse);
    EXPECT_EQ(grid_->Rows(), 30);
    EXPECT_EQ(table_.RecNo(), 29);
  };
  windowAddsRows_ = false;
  addsNone("the window's New refused");
  grid_->State().OnCanAddRow = nullptr;
  addsNone("no New in the window");
  EXPECT_EQ(Count(), "30\n");
  // Once the window's New is offered again, so are the keys.
  grid_->State().OnCanAddRow = [this] { return windowAddsRows_; };
  windowAddsRows_ = true;
  SendKey(*grid_, Qt::Key_Down);
  EXPECT_EQ(table_.GetState(), Table::State::Insert);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ScDBGridNewRowTest, AnUntouchedNewRowWithDefaultsIsDroppedWhenLeft) {
  // The table's AfterInsert sets defaults; the operator adds a row and leaves
  // it without typing: by the key that added it, a click, a key back.
  table_.AfterInsert = [](Table& t) { t.SetFieldValue("Score", 77); };
  struct Case {
    const char* what;
    int addKey;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"Insert, then Down", Qt::Key_Insert, [this] { SendKey(*grid_, Qt::Key_Down); }},
      {"Insert, then Up", Qt::Key_Insert, [this] { SendKey(*grid_, Qt::Key_Up); }},
      {"Insert, then a click", Qt::Key_Insert, [this] { GridClick(*grid_, RowCell(8, 0)); }},
      {"Down past the last, then Up", Qt::Key_Down, [this] { SendKey(*grid_, Qt::Key_Up); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.addKey == Qt::Key_Down)
      SendKey(*grid_, Qt::Key_End, Qt::ControlModifier);
    else
      ASSERT_TRUE(table_.Locate("Name", QStringLiteral("P005")));
    SendKey(*grid_, c.addKey);
    ASSERT_EQ(table_.GetState(), Table::State::Insert);
    c.leave();
    EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_.front().toStdString());
    errors_.clear();
    EXPECT_EQ(table_.GetState(), Table::State::Browse);
    EXPECT_EQ(grid_->Rows(), 30);
    EXPECT_EQ(Count(), "30\n");
  }
}

TEST_F(ScDBGridNewRowTest, InsertAndDownOverAClosedTableDoNothing) {
  table_.Close();
  for (int key : {Qt::Key_Insert, Qt::Key_Down, Qt::Key_Up, Qt::Key_F2}) SendKey(*grid_, key);
  grid_->grab();
  EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_.front().toStdString());
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(grid_->Rows(), 0);
}

TEST_F(ScDBGridNewRowTest, APostFromOutsideTheGridTakesTheCellBeingTyped) {
  // A window posting the row (its Exit, a tab left) while the operator is
  // still typing in a cell: the text typed goes into the row first. A new
  // row and a stored one; a text the field refuses refuses the post.
  struct Case {
    const char* what;
    const char* at;  // the row current; its new row when adding
    bool newRow;
    int column;
    const char* typed;
    const char* error;   // empty: posted
    const char* stored;  // the row afterwards: Name|Score
  };
  const Case cases[] = {
      {"new row, name typed last", "P002", true, 0, "Quist", "", "Quist|"},
      {"stored row, score typed", "P002", false, 1, "55", "", "P002|55"},
      {"stored row, a score no number", "P003", false, 1, "abc", "'abc' is not a valid value for field 'Score'",
       "P003|3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(table_.Locate("Name", QString::fromLatin1(c.at)));
    if (c.newRow) table_.Insert();
    grid_->State().SetSelectedIndex(c.column);
    Type(QString::fromLatin1(c.typed));
    std::string error;
    try {
      if (table_.GetState() == Table::State::Browse) table_.Edit();
      table_.Post();
    } catch (const DatabaseError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.empty(), *c.error == 0) << error;
    const std::string name = c.newRow ? c.typed : c.at;
    EXPECT_EQ(test::Sqlite(folder_ / "Person.db",
                           "SELECT Name || '|' || ifnull(Score, '') FROM Person WHERE Name = '" + name + "';"),
              std::string(c.stored) + "\n");
    if (*c.error) {
      EXPECT_TRUE(grid_->EditorMode()) << "the text refused stays in its cell";
      EXPECT_EQ(grid_->InplaceEditor()->text().toStdString(), c.typed);
      SendKey(*grid_->InplaceEditor(), Qt::Key_Escape);
      table_.Cancel();
    } else {
      EXPECT_FALSE(grid_->EditorMode());
    }
  }
}

}  // namespace
}  // namespace vandrel
