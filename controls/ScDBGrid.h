#pragma once

// TScDBGrid: the data grid over a data source's dataset: state, geometry,
// painting on the canvas, the scroll bar's figures and the scroll actions.
// Rows are read by position without moving the dataset's cursor; an edit
// goes through the table's Edit and Post.

#include <QString>
#include <QVariant>

#include <algorithm>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "controls/ScCommon.h"
#include "controls/ScStateColors.h"
#include "platform/forms/Events.h"
#include "platform/tables/DataSource.h"

namespace vandrel {

class TScDBGrid;

enum TScQuickCompareOperation : int {
  qcoEqual = 0,
  qcoLessThan,
  qcoLessThanOrEqual,
  qcoGreaterThan,
  qcoGreaterThanOrEqual,
  qcoNotEqual
};

// The condition that colours the rows whose field matches it. Every setter
// repaints the grid.
class TScDBGridQuickCompare {
 public:
  explicit TScDBGridQuickCompare(TScDBGrid* grid) : grid_(grid) {}

  bool Active() const { return active_; }
  void SetActive(bool value);
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& value);
  const QVariant& FieldValue() const { return fieldValue_; }
  void SetFieldValue(const QVariant& value);  // repaints on every assignment
  TScQuickCompareOperation Operation() const { return operation_; }
  void SetOperation(TScQuickCompareOperation value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TColor FontColor() const { return fontColor_; }
  void SetFontColor(TColor value);

  // Copies the six settings.
  void Assign(const TScDBGridQuickCompare& source);
  // Whether a field value holds the condition (field value on the left).
  // Numbers compare as numbers, everything else as text; a null value never
  // matches.
  bool Matches(const QVariant& value) const;

 private:
  void Changed();

  TScDBGrid* grid_;
  bool active_ = false;
  std::string fieldName_;
  QVariant fieldValue_ = 1;
  TScQuickCompareOperation operation_ = qcoEqual;
  TColor color_ = 0x00996666;  // RGB(102, 102, 153)
  TColor fontColor_ = clWhite;
};

// Grid options.
enum TDBGridOption : unsigned {
  dgEditing = 1u << 0,
  dgTitles = 1u << 1,
  dgIndicator = 1u << 2,
  dgColLines = 1u << 3,
  dgRowLines = 1u << 4,
  dgRowSelect = 1u << 5,
  dgAlwaysShowSelection = 1u << 6,
  dgMultiSelect = 1u << 7,
};
constexpr unsigned kDefaultGridOptions = dgEditing | dgTitles | dgIndicator | dgColLines | dgRowLines;

// The state of a cell handed to the cell drawing.
enum TGridDrawState : unsigned { gdSelected = 1u << 0, gdFocused = 1u << 1, gdFixed = 1u << 2 };

struct TScGridColumn {
  std::string fieldName{};
  QString title{};  // empty: the field name
  int width = 64;
  TAlignment alignment = taLeftJustify;
  TColor color = clNone;  // clNone: the grid's colour
  // Texts the in-place editor offers in its drop-down list; none: no list
  // (unless the grid's OnGetPickList gives one).
  std::vector<QString> pickList{};
  // Shown only: the in-place editor does not open on it.
  bool readOnly = false;
};

// The vertical scroll bar's figures.
struct TScScrollInfo {
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;
  bool operator==(const TScScrollInfo&) const = default;
};

enum TScrollCode : int {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};

// The colours by state (DisabledColor while disabled, FocusColor while
// focused, else the normal colour; an untouched FocusColor follows Color)
// and the frame model with hot tracking are the framed controls' own.
class TScDBGrid : public TScStateColoredControl, private DataSourceLink {
 public:
  // The handler of a data cell: rectangle, data column index, column, the
  // row's position in the dataset and the cell's state; the canvas holds the
  // colours chosen for the cell.
  using DrawColumnCellEvent =
      std::function<void(TScDBGrid&, Canvas&, const Rect&, int dataCol, const TScGridColumn&, int row, unsigned state)>;

  TScDBGrid();
  ~TScDBGrid() override;
  TScDBGrid(const TScDBGrid&) = delete;
  TScDBGrid& operator=(const TScDBGrid&) = delete;

  DataSource* GetDataSource() const { return source_; }
  void SetDataSource(DataSource* source);
  // The dataset when the source has an open one, else nullptr.
  Dataset* ActiveDataSet() const;

  // Columns shown, in order; with none set, one per field of the dataset.
  void SetColumns(std::vector<TScGridColumn> columns);
  std::vector<TScGridColumn> Columns() const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);
  unsigned Options() const { return options_; }
  void SetOptions(unsigned options);
  bool ReadOnly = false;
  int DefaultRowHeight = 18;
  int IndicatorWidth = 11;
  // Whether the window shows a horizontal scroll bar, and its height.
  bool HasHorizontalScrollBar = false;
  int HorizontalScrollBarHeight = 17;
  // The width the window's vertical scroll bar takes off the client area.
  int VerticalScrollBarWidth = 0;
  // The in-place editor covers the current cell (it is not painted then).
  bool EditorShowing = false;

  TColor DisabledColor() const { return frame_.DisabledColor; }
  TColor FocusColor() const { return frame_.FocusColor; }
  TColor FixedColor = clBtnFace;
  Font GridFont;
  Font TitleFont;

  TColor LineColor() const { return lineColor_; }
  void SetLineColor(TColor value);
  TColor FixedLineColor() const { return fixedLineColor_; }
  void SetFixedLineColor(TColor value);
  bool AltRowShading() const { return altRowShading_; }
  void SetAltRowShading(bool value);
  TColor AltRowShadingColor() const { return altRowShadingColor_; }
  void SetAltRowShadingColor(TColor value);
  bool AltRowShadingFixed() const { return altRowShadingFixed_; }
  void SetAltRowShadingFixed(bool value);
  TScDBGridQuickCompare& QuickCompare() { return quickCompare_; }
  const TScDBGridQuickCompare& QuickCompare() const { return quickCompare_; }
  void SetQuickCompare(const TScDBGridQuickCompare& source);
  // The grid's own flag: with it the handler below is never called.
  bool DefaultDrawing = true;
  DrawColumnCellEvent OnDrawColumnCell;
  // The drop-down list of a column as its editor opens (none installed: the
  // column's pickList).
  std::function<std::vector<QString>(const TScGridColumn&)> OnGetPickList;
  // A cell's text written the window's way (a name picked for the key it
  // stands for), with the table's cursor on the cell's row: the column, the
  // text and the drop-down entry it was picked as (-1: typed). True when
  // the handler wrote it; false lets the grid write the field. A throw
  // refuses, as a refusal of the table does.
  std::function<bool(const TScGridColumn&, const QString& text, int pickIndex)> OnSetCellText;
  // Told once per missing QuickCompare field name (the grid highlights
  // nothing then and keeps painting).
  std::function<void(const QString&)> OnQuickCompareProblem;
  // Asked to repaint (a widget wires its update here).
  std::function<void()> OnInvalidate;

  // Geometry, in client coordinates (inside the 2-pixel frame).
  int ClientWidth() const { return std::max(0, width_ - 4 - VerticalScrollBarWidth); }
  int ClientHeight() const { return height_ > 4 ? height_ - 4 : 0; }
  int TitleHeight() const { return (options_ & dgTitles) ? DefaultRowHeight : 0; }
  // Whole data rows the client area holds.
  int VisibleRowCount() const;
  // The dataset row shown in the first data row.
  int TopRow() const { return topRow_; }
  // The dataset row of a screen row, or -1 past the records.
  int RowAt(int screenRow) const;
  Rect CellRect(int screenRow, int column) const;  // screenRow -1: the title row
  // The width of a column that shows the whole of this title.
  int WidthForTitle(const QString& title) const;
  // The screen row under a client y (-1: the title row; -2: below the rows
  // shown), and the column under a client x (-1: the indicator; -2: right of
  // the last column).
  int ScreenRowAt(int y) const;
  int ColumnAt(int x) const;
  // The column whose right edge lies within 2 pixels of a client x in the
  // title row (where a drag resizes it), or -1.
  int ColumnEdgeAt(int x) const;

  // Column widths, as a window saves and restores them: in column order,
  // and as text ("60,40"). Restoring takes the widths given, up to the
  // number of columns; a width that is no positive number is skipped.
  std::vector<int> ColumnWidths() const;
  void SetColumnWidths(const std::vector<int>& widths);
  QString ColumnWidthsText() const;
  void SetColumnWidthsText(const QString& text);
  void SetColumnWidth(int column, int width);
  static constexpr int kMinColumnWidth = 4;

  // The current row (the dataset's cursor) and column.
  int CurrentRow() const;
  int SelectedIndex() const { return selectedIndex_; }
  // Moves the current column; OnColExit and OnColEnter tell of a change.
  void SetSelectedIndex(int column);
  // The first data column shown (the columns before it are scrolled off to
  // the left); the current column is kept in view.
  int LeftCol() const { return leftCol_; }
  void SetLeftCol(int column);
  // The greatest LeftCol that still fills the client area, and the width of
  // every column with the indicator (a window shows a horizontal scroll bar
  // while it exceeds ClientWidth).
  int LastLeftCol() const;
  int ColumnsWidth() const;
  // Makes a dataset row current (it comes into view).
  void SetCurrentRow(int row);

  // The row being added (the table inserting): shown as one more row at the
  // current place, every stored row still shown (the positions here are the
  // rows shown); -1 when none.
  int NewRow() const;
  // Whether the operator may add a row here: editing in the options, no row
  // select, not read-only, an open table not adding one already, and the
  // window adding rows now by its own New (OnCanAddRow).
  bool CanAddRows() const;
  // The window's New and its rules (a conference running, a lock, the
  // table it adds to): true while that New would add a row. Unset: the
  // window has no New, and the grid's keys add no rows either.
  std::function<bool()> OnCanAddRow;
  // Asked as the table posts a row the grid may hold a text for (the cell
  // being typed): the widget writes it into the row first.
  std::function<void()> OnUpdateRecord;
  // Adds a row for the operator to type into: above the current one, or
  // after the last one (append). The table's errors go on.
  void AddRow(bool append);
  // Drops the row being added (the stored rows stay as they were).
  void CancelNewRow();

  // Multi-selection: bookmarks of the selected records.
  const std::set<Bookmark>& SelectedRows() const { return selectedRows_; }
  void ToggleRowSelected(int row);
  // Selects every row from one position to another (both included).
  void SelectRowRange(int from, int to);
  bool IsRowSelected(int row) const;
  void ClearSelection();

  // Painting of the client area, then of the 2-pixel frame (by width/height).
  void Paint(Canvas& canvas);
  void PaintFrame(Canvas& canvas) const;
  // The colours and font of a data cell are on the canvas; writes the
  // field's display text with a 2-pixel margin by the column's alignment.
  void DefaultDrawColumnCell(Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column, int row) const;

  TScScrollInfo UpdateScrollBar();
  const TScScrollInfo& ScrollInfo() const { return scroll_; }
  void VScroll(TScrollCode code, int trackPos = 0);
  // Moves the cursor by a number of records, keeping it in view.
  void MoveBy(int distance);

  // Writes a cell's text through the table's Edit and Post (or
  // OnSetCellText); the dataset is left as it was when the edit is refused,
  // and the error goes on. pickIndex: the drop-down entry the text was
  // picked as (-1: typed). The row being added takes the text into its
  // buffer (or the window takes it), without a move or a post.
  void SetCellText(int row, int column, const QString& text, int pickIndex = -1);
  // Whether the cell of a column may be edited in place: editing in the
  // options, no row select, neither grid nor column read-only, a table's
  // field.
  bool CanEditColumn(int column) const;
  // The texts the editor's drop-down of a column offers.
  std::vector<QString> PickListOf(const TScGridColumn& column) const;
  // The text a cell offers for editing.
  QString CellText(int row, int column) const;
  // A field's value in a row, by name, without moving the cursor (what an
  // OnDrawColumnCell handler reads of the row it draws); null when there is
  // no such field or row.
  QVariant FieldValueAt(int row, std::string_view fieldName) const;

  QObject* Sender = nullptr;
  NotifyEvent OnColEnter;
  NotifyEvent OnColExit;

 private:
  void DataSetChanged() override;
  void RecordChanged() override;
  void UpdateRecord() override;
  void DataSourceDestroyed(DataSource& source) override;
  void Invalidate() const;
  void RepaintFrame() override { Invalidate(); }
  // The rows shown: the stored ones and the row being added.
  int SafeRecordCount() const;
  // Moves the cursor to a row shown.
  static bool GoToRow(Dataset& dataset, int row);
  int FieldOf(const TScGridColumn& column) const;
  void KeepCurrentInView();
  void KeepColumnInView();
  int FirstShownColumn(const std::vector<TScGridColumn>& columns) const;
  void DrawDataCell(Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column, int row, int screenRow,
                    unsigned state);
  bool QuickCompareMatches(int row);

  DataSource* source_ = nullptr;
  std::vector<TScGridColumn> columns_;
  int width_ = 325;
  int height_ = 125;
  unsigned options_ = kDefaultGridOptions;
  TColor lineColor_ = clBtnFace;
  TColor fixedLineColor_ = clBtnShadow;
  bool altRowShading_ = false;
  TColor altRowShadingColor_ = 0x00EBF5EB;  // RGB(235, 245, 235)
  bool altRowShadingFixed_ = true;
  TScDBGridQuickCompare quickCompare_{this};
  std::string reportedMissingField_;
  int topRow_ = 0;
  mutable bool quiet_ = false;
  int selectedIndex_ = 0;
  int leftCol_ = 0;
  std::set<Bookmark> selectedRows_;
  TScScrollInfo scroll_;
};

}  // namespace vandrel
