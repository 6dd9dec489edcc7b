#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

#include "controls/ScColors.h"
#include "controls/ScDBGrid.h"
#include "platform/canvas/SystemColors.h"
#include "platform/tables/DataSource.h"
#include "tests/controls/PaintingTestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// 10 data rows under the title row: 4 frame + 18 title + 10 x 19.
constexpr int kTenRowsHeight = 4 + 18 + 10 * 19;

std::vector<TScGridColumn> NameAndScore() {
  TScGridColumn name{"Name", "Name", 60};
  TScGridColumn score{"Score", "Score", 40, taRightJustify};
  return {name, score};
}

// The colour inside a data cell (screen row, column), away from its text.
Color CellColor(const QImage& image, const TScDBGrid& grid, int screenRow, int column) {
  const Rect cell = grid.CellRect(screenRow, column);
  return test::PixelAt(image, cell.right - 2, cell.top + 1);
}

QImage PaintGrid(TScDBGrid& grid) {
  return test::PaintImage(grid.ClientWidth(), grid.ClientHeight(), [&](Canvas& canvas) { grid.Paint(canvas); });
}

std::vector<std::string> TextsOf(TScDBGrid& grid) {
  std::vector<std::string> texts;
  for (const test::DrawnText& text :
       test::RecordedTexts(grid.ClientWidth(), grid.ClientHeight(), [&](Canvas& canvas) { grid.Paint(canvas); })) {
    texts.push_back(text.text);
  }
  return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A grid over a 500-row table of people named P001.. with scores 1..500.
class ScDBGridTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::filesystem::path(test::PersonFolder());
    std::string script = "BEGIN;";
    for (int i = 1; i <= 500; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "P%03d", i);
      script += "INSERT INTO Person(Name, Score) VALUES('" + std::string(name) + "', " + std::to_string(i) + ");";
    }
    test::SqlScript(*folder_ / "Person.db", script + "COMMIT;");
  }
  static void TearDownTestSuite() { delete folder_; }

  void SetUp() override {
    test::OpenPersons(table_, *folder_, "byName");
    table_.First();
    grid_.SetDataSource(&source_);
    grid_.SetColumns(NameAndScore());
    grid_.SetSize(200, kTenRowsHeight);
  }

  static std::filesystem::path* folder_;
  TableSession session_;
  Table table_{session_};
  DataSource source_{&table_};
  TScDBGrid grid_;
};

std::filesystem::path* ScDBGridTest::folder_ = nullptr;

TEST_F(ScDBGridTest, DrawingMatrixOfDefaultDrawingAndTheHandler) {
  int calls = 0;
  auto handler = [&](TScDBGrid&, Canvas&, const Rect&, int, const TScGridColumn&, int, unsigned) { ++calls; };

  // Default drawing with a handler: the handler is never called.
  grid_.OnDrawColumnCell = handler;
  std::vector<std::string> texts = TextsOf(grid_);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(Contains(texts, "P001"));
  EXPECT_TRUE(Contains(texts, "10"));

  // Own drawing with the handler: it draws every shown data cell (ten rows),
  // and nothing else writes data text.
  grid_.DefaultDrawing = false;
  texts = TextsOf(grid_);
  EXPECT_EQ(calls, 10 * 2);
  EXPECT_FALSE(Contains(texts, "P001"));
  EXPECT_TRUE(Contains(texts, "Name"));  // titles still come

  // Own drawing without a handler: the default text shows.
  grid_.OnDrawColumnCell = nullptr;
  texts = TextsOf(grid_);
  EXPECT_TRUE(Contains(texts, "P001"));

  // A handler can fall back on the default drawing with the colours set,
  // reading the row it draws without moving the cursor.
  grid_.OnDrawColumnCell = [](TScDBGrid& grid, Canvas& canvas, const Rect& rect, int col, const TScGridColumn& column,
                              int row, unsigned) {
    if (grid.FieldValueAt(row, "Score").toInt() == 2) canvas.SetBrush(Brush{clRed, BrushStyle::Solid});
    grid.DefaultDrawColumnCell(canvas, rect, col, column, row);
  };
  const QImage image = PaintGrid(grid_);
  EXPECT_EQ(CellColor(image, grid_, 1, 0), ColorToRGB(clRed));
  EXPECT_EQ(CellColor(image, grid_, 2, 0), ColorToRGB(clWindow));
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(grid_.FieldValueAt(4, "Name").toString(), QStringLiteral("P005"));
  EXPECT_TRUE(grid_.FieldValueAt(4, "NoSuchField").isNull());
  EXPECT_TRUE(grid_.FieldValueAt(500, "Name").isNull());
}

TEST_F(ScDBGridTest, ShadingFollowsScreenRowsOrRecords) {
  const Color shade = ColorToRGB(grid_.AltRowShadingColor());
  const Color window = ColorToRGB(clWindow);
  grid_.SetAltRowShading(true);
  table_.MoveToRow(20);  // record 21 at the bottom: rows 11..20 shown
  ASSERT_EQ(grid_.TopRow(), 11);

  // Fixed: the first, third, fifth screen rows whatever record is on top.
  QImage image = PaintGrid(grid_);
  EXPECT_EQ(CellColor(image, grid_, 0, 0), shade);
  EXPECT_EQ(CellColor(image, grid_, 1, 0), window);
  EXPECT_EQ(CellColor(image, grid_, 2, 0), shade);

  // By record: records 1, 3, 5... (positions 0, 2, 4); row 11 is record 12.
  grid_.SetAltRowShadingFixed(false);
  image = PaintGrid(grid_);
  EXPECT_EQ(CellColor(image, grid_, 0, 0), window);
  EXPECT_EQ(CellColor(image, grid_, 1, 0), shade);
  EXPECT_EQ(CellColor(image, grid_, 2, 0), window);
}

TEST_F(ScDBGridTest, ASelectedShadedRowShowsTheHighlight) {
  grid_.SetAltRowShading(true);
  grid_.SetOptions(grid_.Options() | dgRowSelect);
  grid_.Enter();
  table_.MoveToRow(2);  // screen row 2: shaded
  const QImage image = PaintGrid(grid_);
  EXPECT_EQ(CellColor(image, grid_, 2, 0), ColorToRGB(clHighlight));
  EXPECT_EQ(CellColor(image, grid_, 2, 1), ColorToRGB(clHighlight));
  EXPECT_EQ(CellColor(image, grid_, 4, 0), ColorToRGB(grid_.AltRowShadingColor()));
}

TEST_F(ScDBGridTest, QuickCompareColoursMatchingRowsAlsoWhenSelected) {
  grid_.SetOptions(grid_.Options() | dgRowSelect);
  grid_.Enter();
  table_.MoveToRow(10);  // P011, score 11: selected and matching
  TScDBGrid other;
  other.QuickCompare().SetActive(true);
  other.QuickCompare().SetFieldName("Score");
  other.QuickCompare().SetFieldValue(10);
  other.QuickCompare().SetOperation(qcoGreaterThan);
  other.QuickCompare().SetFontColor(clRed);
  grid_.SetQuickCompare(other.QuickCompare());

  const QImage image = PaintGrid(grid_);
  const Color compare = ColorToRGB(grid_.QuickCompare().Color());
  ASSERT_EQ(grid_.TopRow(), 1);  // rows 2..11 shown
  for (int screenRow = 0; screenRow < 10; ++screenRow) {
    const int score = grid_.TopRow() + screenRow + 1;
    EXPECT_EQ(CellColor(image, grid_, screenRow, 0), score > 10 ? compare : ColorToRGB(clWindow)) << "score " << score;
  }
  // The text of a matching row is in FontColor, also where it is selected.
  auto redPixels = [&](int screenRow) {
    const Rect cell = grid_.CellRect(screenRow, 0);
    int count = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
      for (int x = cell.left; x < cell.right; ++x) {
        const QColor pixel = image.pixelColor(x, y);  // text edges are smoothed
        count += pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90;
      }
    }
    return count;
  };
  EXPECT_GT(redPixels(9), 0);  // P011, the current row
  EXPECT_EQ(redPixels(8), 0);  // P010: 10 is not above 10
  EXPECT_EQ(redPixels(3), 0);  // P005
}

TEST_F(ScDBGridTest, AMissingQuickCompareFieldHighlightsNothingAndIsReportedOnce) {
  std::vector<QString> problems;
  grid_.OnQuickCompareProblem = [&](const QString& text) { problems.push_back(text); };
  grid_.QuickCompare().SetActive(true);
  grid_.QuickCompare().SetFieldName("NoSuchField");
  QImage image = PaintGrid(grid_);
  image = PaintGrid(grid_);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].contains("NoSuchField"));
  EXPECT_EQ(CellColor(image, grid_, 3, 0), ColorToRGB(clWindow));
}

TEST_F(ScDBGridTest, LinesInLineColourDarkenedWhenEqualToTheGrid) {
  auto lineBelowFirstRow = [&] {
    const QImage image = PaintGrid(grid_);
    const Rect cell = grid_.CellRect(0, 0);
    return test::PixelAt(image, cell.left + 5, cell.bottom);
  };
  EXPECT_EQ(lineBelowFirstRow(), ColorToRGB(clBtnFace));
  grid_.SetLineColor(clWindow);
  EXPECT_EQ(lineBelowFirstRow(), ColorToRGB(DarkenColor(clWindow, 50)));
  grid_.SetLineColor(clRed);
  EXPECT_EQ(lineBelowFirstRow(), ColorToRGB(clRed));
  // The title row's line is in FixedLineColor.
  const QImage image = PaintGrid(grid_);
  EXPECT_EQ(test::PixelAt(image, 5, grid_.TitleHeight()), ColorToRGB(clBtnShadow));
}

TEST_F(ScDBGridTest, ColourByStateWithFocusColourFollowingColor) {
  auto empty = [&] {  // right of the last column
    const QImage image = PaintGrid(grid_);
    return test::PixelAt(image, grid_.ClientWidth() - 2, 30);
  };
  const TColor cream = 0x00E0FFFF;
  grid_.SetColor(cream);  // FocusColor was untouched: it follows
  EXPECT_EQ(grid_.FocusColor(), cream);
  EXPECT_EQ(empty(), ColorToRGB(cream));
  grid_.Enter();
  EXPECT_EQ(empty(), ColorToRGB(cream));
  grid_.SetFocusColor(clRed);
  EXPECT_EQ(empty(), ColorToRGB(clRed));
  grid_.SetColor(clWindow);  // a changed FocusColor stays
  EXPECT_EQ(grid_.FocusColor(), clRed);
  grid_.Exit();
  EXPECT_EQ(empty(), ColorToRGB(clWindow));
  grid_.SetEnabled(false);
  EXPECT_EQ(empty(), ColorToRGB(clBtnFace));
  // Data cells take the grid's colour too.
  EXPECT_EQ(CellColor(PaintGrid(grid_), grid_, 3, 0), ColorToRGB(clBtnFace));
}

TEST_F(ScDBGridTest, ScrollBarRangeAndActions) {
  MemoryDataset hundred({{"N", FieldType::Integer}});
  for (int i = 1; i <= 100; ++i) hundred.AppendRow({i});
  hundred.First();
  DataSource source(&hundred);
  TScDBGrid grid;
  grid.SetDataSource(&source);
  grid.SetSize(200, kTenRowsHeight);
  EXPECT_EQ(grid.UpdateScrollBar(), (TScScrollInfo{1, 109, 10, 1}));

  grid.VScroll(scPageDown);
  EXPECT_EQ(hundred.RecNo(), 10);
  EXPECT_EQ(grid.ScrollInfo().pos, 11);
  grid.VScroll(scLineUp);
  EXPECT_EQ(hundred.RecNo(), 9);
  grid.VScroll(scPosition, 50);
  EXPECT_EQ(hundred.RecNo(), 49);
  grid.VScroll(scPosition, 500);
  EXPECT_EQ(hundred.RecNo(), 99);
  EXPECT_EQ(grid.TopRow(), 90);
  grid.VScroll(scPosition, -3);
  EXPECT_EQ(hundred.RecNo(), 0);
  grid.VScroll(scBottom);
  EXPECT_EQ(hundred.RecNo(), 99);
  grid.VScroll(scTrack, 5);  // tracking moves nothing
  EXPECT_EQ(hundred.RecNo(), 99);

  // All records fit: no usable thumb.
  grid.SetSize(200, 4000);
  EXPECT_EQ(grid.UpdateScrollBar(), (TScScrollInfo{1, 2, 3, 1}));
}

// A dataset that cannot say where its cursor is.
class UnnumberedDataset : public MemoryDataset {
 public:
  using MemoryDataset::MemoryDataset;
  int RecNo() const override { return -1; }
};

TEST(ScDBGridScrollTest, WithoutRecordNumbersTheBarHasFiveSteps) {
  UnnumberedDataset data({{"N", FieldType::Integer}});
  for (int i = 1; i <= 40; ++i) data.AppendRow({i});
  data.First();
  DataSource source(&data);
  TScDBGrid grid;
  grid.SetDataSource(&source);
  grid.SetSize(200, kTenRowsHeight);
  EXPECT_EQ(grid.UpdateScrollBar(), (TScScrollInfo{0, 4, 0, 0}));
  grid.VScroll(scPosition, 3);  // forward one page
  EXPECT_EQ(data.RowIndex(), 10);
  EXPECT_EQ(grid.ScrollInfo().pos, 2);
  grid.VScroll(scPosition, 1);  // back one page
  EXPECT_EQ(data.RowIndex(), 0);
  grid.VScroll(scPosition, 4);
  EXPECT_EQ(grid.ScrollInfo().pos, 4);
  grid.VScroll(scPosition, 2);  // nothing
  grid.VScroll(scLineUp);
  EXPECT_EQ(data.RowIndex(), 38);
  grid.VScroll(scPosition, 0);
  EXPECT_EQ(data.RowIndex(), 0);
}

TEST_F(ScDBGridTest, MultiSelectionKeepsBookmarksOverARefresh) {
  grid_.SetOptions(grid_.Options() | dgMultiSelect);
  grid_.ToggleRowSelected(3);
  grid_.ToggleRowSelected(7);
  grid_.ToggleRowSelected(9);
  grid_.ToggleRowSelected(9);    // toggled off again
  EXPECT_EQ(table_.RecNo(), 0);  // the cursor stays
  ASSERT_EQ(grid_.SelectedRows().size(), 2u);

  table_.Refresh();
  EXPECT_TRUE(grid_.IsRowSelected(3));
  EXPECT_TRUE(grid_.IsRowSelected(7));
  EXPECT_FALSE(grid_.IsRowSelected(9));
  std::vector<std::string> names;
  for (Bookmark mark : grid_.SelectedRows()) {
    ASSERT_TRUE(table_.GotoBookmark(mark));
    names.push_back(table_.FieldByName("Name").toString().toStdString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"P004", "P008"}));

  // Selected rows are painted highlighted.
  table_.First();
  const QImage image = PaintGrid(grid_);
  EXPECT_EQ(CellColor(image, grid_, 3, 1), ColorToRGB(clHighlight));
  EXPECT_EQ(CellColor(image, grid_, 4, 1), ColorToRGB(clWindow));
}

TEST_F(ScDBGridTest, AnEditIsPostedThroughTheTable) {
  grid_.SetCellText(4, 1, "777");
  EXPECT_EQ(test::Sqlite(*folder_ / "Person.db", "SELECT Score FROM Person WHERE Name = 'P005';"), "777\n");
  EXPECT_EQ(table_.GetState(), Table::State::Browse);

  // A refused post (a required field emptied) leaves the table in browse
  // mode with the row as it was, and the error goes on.
  EXPECT_THROW(grid_.SetCellText(4, 0, ""), DatabaseError);
  EXPECT_EQ(table_.GetState(), Table::State::Browse);
  EXPECT_EQ(test::Sqlite(*folder_ / "Person.db", "SELECT COUNT(*) FROM Person WHERE Name = 'P005';"), "1\n");
  grid_.ReadOnly = true;
  EXPECT_THROW(grid_.SetCellText(4, 1, "1"), DatabaseError);
  grid_.ReadOnly = false;
  grid_.SetCellText(4, 1, "5");  // put back for the other tests
}

TEST(ScDBGridBadInputTest, ClosedDatasetMissingFieldAndFailingCountPaintSafely) {
  MemoryDataset data({{"A", FieldType::String, 10}});
  data.AppendRow({QString("one")});
  data.AppendRow({QString("two")});
  data.First();
  DataSource source(&data);
  TScDBGrid grid;
  grid.SetDataSource(&source);
  grid.SetColumns({TScGridColumn{"A"}, TScGridColumn{"Gone"}});
  EXPECT_TRUE(Contains(TextsOf(grid), "one"));

  data.SetRecordCountFails(true);
  EXPECT_FALSE(Contains(TextsOf(grid), "one"));
  data.SetRecordCountFails(false);

  data.SetActive(false);
  source.SetEnabled(false);
  source.SetEnabled(true);
  EXPECT_FALSE(Contains(TextsOf(grid), "one"));
  const TScScrollInfo before = grid.ScrollInfo();
  EXPECT_EQ(grid.UpdateScrollBar(), before);  // an inactive link leaves the bar alone
  grid.VScroll(scPageDown);
  EXPECT_THROW(grid.SetCellText(0, 0, "x"), DatabaseError);
}

}  // namespace
}  // namespace vandrel
