/*
 * Holds the state of a data grid and draws it: which dataset rows and columns are in view, which
 * are current or selected, and how a cell is edited. The dataset owns the current row; the grid
 * maps it to the screen through topRow_ and leftCol_. Notices from the data source and the grid's
 * own moves end in the same steps: bring the current row into view, recompute the scroll bar, ask
 * for a repaint. While the grid moves the cursor just to read bookmarks, quiet_ makes it ignore
 * the notices. Rows count from 0, scroll bar positions from 1.
 */
#include "controls/ScDBGrid.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "controls/ScColors.h"
#include "controls/ScPainting.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/QtCanvas.h"  // MeasureText
#include "platform/canvas/SystemColors.h"
#include "platform/tables/Table.h"

namespace vandrel {

// ---- TScDBGridQuickCompare ----

void TScDBGridQuickCompare::Changed() {
  // An object that belongs to no grid, such as one filled in to be passed to SetQuickCompare, just
  // stores its values.
  if (grid_ && grid_->OnInvalidate) grid_->OnInvalidate();
}

void TScDBGridQuickCompare::SetActive(bool value) {
  if (active_ == value) return;
  active_ = value;
  Changed();
}

void TScDBGridQuickCompare::SetFieldName(const std::string& value) {
  if (fieldName_ == value) return;
  fieldName_ = value;
  Changed();
}

void TScDBGridQuickCompare::SetFieldValue(const QVariant& value) {
  // No test for an equal value here, so each call asks for a repaint.
  fieldValue_ = value;
  Changed();
}

void TScDBGridQuickCompare::SetOperation(TScQuickCompareOperation value) {
  if (operation_ == value) return;
  operation_ = value;
  Changed();
}

void TScDBGridQuickCompare::SetColor(TColor value) {
  if (color_ == value) return;
  color_ = value;
  Changed();
}

void TScDBGridQuickCompare::SetFontColor(TColor value) {
  if (fontColor_ == value) return;
  fontColor_ = value;
  Changed();
}

void TScDBGridQuickCompare::Assign(const TScDBGridQuickCompare& source) {
  // Everything but grid_ is copied, so the target keeps reporting to its own grid, and it does so
  // once for the whole set.
  active_ = source.active_;
  fieldName_ = source.fieldName_;
  fieldValue_ = source.fieldValue_;
  operation_ = source.operation_;
  color_ = source.color_;
  fontColor_ = source.fontColor_;
  Changed();
}

namespace {

bool IsNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    // A bool counts as a number, so true equals 1.
    case QMetaType::Bool: return true;
    default: return false;
  }
}

// -1, 0 or 1: numbers as numbers, dates and times by their order, anything
// else as text.
int Compare(const QVariant& left, const QVariant& right) {
  // One number is enough to try a numeric comparison: the text "10" against the number 9 gives 1.
  // Where a side does not convert, as with "abc", the steps below decide. Two texts are not
  // converted, so "10" sorts before "9".
  if (IsNumber(left) || IsNumber(right)) {
    bool okLeft = false, okRight = false;
    const double a = left.toDouble(&okLeft);
    const double b = right.toDouble(&okRight);
    if (okLeft && okRight) return a < b ? -1 : (a > b ? 1 : 0);
  }
  const QPartialOrdering order = QVariant::compare(left, right);
  if (order == QPartialOrdering::Less) return -1;
  if (order == QPartialOrdering::Greater) return 1;
  if (order == QPartialOrdering::Equivalent) return 0;
  // Reached when Qt finds no order between the two values, for instance because their types do not
  // compare.
  const int c = left.toString().compare(right.toString());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool TScDBGridQuickCompare::Matches(const QVariant& value) const {
  // An empty field matches no operation, not even qcoNotEqual.
  if (value.isNull() || !value.isValid()) return false;
  // The cell's value is the left side: qcoLessThan matches cells smaller than the compare value.
  const int c = Compare(value, fieldValue_);
  switch (operation_) {
    case qcoEqual: return c == 0;
    case qcoLessThan: return c < 0;
    case qcoLessThanOrEqual: return c <= 0;
    case qcoGreaterThan: return c > 0;
    case qcoGreaterThanOrEqual: return c >= 0;
    case qcoNotEqual: return c != 0;
  }
  return false;
}

// ---- TScDBGrid ----

TScDBGrid::TScDBGrid() { TitleFont = GridFont; }

TScDBGrid::~TScDBGrid() {
  // The source holds a pointer to this grid and would go on notifying it after its death.
  if (source_) source_->RemoveLink(this);
}

void TScDBGrid::SetDataSource(DataSource* source) {
  if (source_ == source) return;
  // The old source is left before the new one is joined, so the grid is linked to one source at a
  // time. A null source is allowed and shows an empty grid.
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  DataSetChanged();
}

Dataset* TScDBGrid::ActiveDataSet() const {
  // Callers get null for a missing source, a missing dataset and a closed one alike, so one test
  // covers all three before fields or rows are touched.
  if (!source_ || !source_->DataSet()) return nullptr;
  Dataset* dataset = source_->DataSet();
  return dataset->Active() ? dataset : nullptr;
}

void TScDBGrid::DataSetChanged() {
  // Set while the grid itself moves the cursor to read bookmarks and puts it back. Reacting then
  // would scroll to a row that is current for a moment.
  if (quiet_) return;
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

void TScDBGrid::RecordChanged() {
  if (quiet_) return;
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

void TScDBGrid::UpdateRecord() {
  if (OnUpdateRecord) OnUpdateRecord();
}

void TScDBGrid::DataSourceDestroyed(DataSource&) {
  // The source is going away by itself, so the link is just forgotten; the destructor and
  // SetDataSource then do not call into a dead object.
  source_ = nullptr;
  Invalidate();
}

void TScDBGrid::Invalidate() const {
  if (OnInvalidate) OnInvalidate();
  TScComponent::Invalidate();
}

int TScDBGrid::SafeRecordCount() const {
  Dataset* dataset = ActiveDataSet();
  if (!dataset) return 0;
  try {
    return std::max(0, dataset->ShownRowCount());
  } catch (const std::exception&) {
    return 0;  // a count that cannot be had shows an empty grid
  }
}

void TScDBGrid::SetColumns(std::vector<TScGridColumn> columns) {
  columns_ = std::move(columns);
  // Both are indexes into the old list and could point past the end of the new one. OnColExit and
  // OnColEnter do not fire for this reset.
  selectedIndex_ = 0;
  leftCol_ = 0;
  Invalidate();
}

std::vector<TScGridColumn> TScDBGrid::Columns() const {
  // Without columns of its own the grid makes one for each field of the open dataset, with numbers
  // aligned right. The list is rebuilt on each call and returned by value, so a method that needs
  // it several times should take one copy.
  if (!columns_.empty()) return columns_;
  std::vector<TScGridColumn> columns;
  if (Dataset* dataset = ActiveDataSet()) {
    for (int i = 0; i < dataset->FieldCount(); ++i) {
      const FieldDef& field = dataset->Field(i);
      TScGridColumn column;
      column.fieldName = field.name;
      switch (field.type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::AutoInc:
        case FieldType::Float:
        case FieldType::Currency: column.alignment = taRightJustify; break;
        default: break;
      }
      columns.push_back(column);
    }
  }
  return columns;
}

int TScDBGrid::FieldOf(const TScGridColumn& column) const {
  Dataset* dataset = ActiveDataSet();
  // A negative result means that the column has no field to read; callers then show an empty cell
  // or refuse the edit.
  return dataset ? dataset->FieldIndex(column.fieldName) : -1;
}

void TScDBGrid::SetSize(int width, int height) {
  // The size has to be stored first, since the column and row limits below are computed from it. A
  // wider grid may fit more columns, so leftCol_ is lowered before the current column is brought
  // into view.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  leftCol_ = std::min(leftCol_, LastLeftCol());
  KeepColumnInView();
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

void TScDBGrid::SetOptions(unsigned options) {
  // Without dgMultiSelect the toggling and range methods refuse to work, so marks left behind
  // could no longer be changed by them.
  if (!(options & dgMultiSelect)) selectedRows_.clear();
  options_ = options;
  // The options decide whether there is a title row, and so how many data rows fit.
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

void TScDBGrid::SetLineColor(TColor value) {
  if (lineColor_ == value) return;
  lineColor_ = value;
  Invalidate();
}

void TScDBGrid::SetFixedLineColor(TColor value) {
  if (fixedLineColor_ == value) return;
  fixedLineColor_ = value;
  Invalidate();
}

void TScDBGrid::SetAltRowShading(bool value) {
  if (altRowShading_ == value) return;
  altRowShading_ = value;
  Invalidate();
}

void TScDBGrid::SetAltRowShadingColor(TColor value) {
  if (altRowShadingColor_ == value) return;
  altRowShadingColor_ = value;
  Invalidate();
}

void TScDBGrid::SetAltRowShadingFixed(bool value) {
  if (altRowShadingFixed_ == value) return;
  altRowShadingFixed_ = value;
  Invalidate();
}

void TScDBGrid::SetQuickCompare(const TScDBGridQuickCompare& source) { quickCompare_.Assign(source); }

int TScDBGrid::VisibleRowCount() const {
  // The last row's bottom line may fall outside: the same count the scroll
  // bar's page is made of.
  int available = ClientHeight() - TitleHeight();
  if (HasHorizontalScrollBar) available -= HorizontalScrollBarHeight;
  // Each row takes its height plus one pixel of line: with a row height of 17 and 100 pixels
  // available, 100 / 18 gives 5 rows. At least 1 is returned, so a page step still moves in a very
  // low grid.
  return std::max(1, available / (DefaultRowHeight + 1));
}

int TScDBGrid::RowAt(int screenRow) const {
  const int row = topRow_ + screenRow;
  // Gives -1 below the last record, so callers can tell empty space from a row.
  return screenRow >= 0 && row < SafeRecordCount() ? row : -1;
}

// A negative column means the indicator and a negative screenRow the title row. The rectangle
// leaves out the one-pixel line to its right and below. With titles and rows 17 high, screen row 2
// spans 18 + 2 * 18 = 54 to 71, and its line lies at y = 71.
Rect TScDBGrid::CellRect(int screenRow, int column) const {
  int left = (options_ & dgIndicator) ? IndicatorWidth + 1 : 0;
  const std::vector<TScGridColumn> columns = Columns();
  const int first = FirstShownColumn(columns);
  if (column < 0) {
    left = 0;
  } else {
    // Adds up from the first column shown, not from column 0, since scrolled-off columns take no
    // room. With an indicator of 11 and a first shown column of 50, the next one starts at 12 + 51
    // = 63.
    for (int c = first; c < column && c < static_cast<int>(columns.size()); ++c) left += columns[c].width + 1;
  }
  // A column scrolled off to the left has no width on the screen.
  const int width = column < 0                                                       ? IndicatorWidth
                    : (column < first || column >= static_cast<int>(columns.size())) ? 0
                                                                                     : columns[column].width;
  const int titleRows = TitleHeight() ? TitleHeight() + 1 : 0;
  const int top = screenRow < 0 ? 0 : titleRows + screenRow * (DefaultRowHeight + 1);
  const int height = screenRow < 0 ? TitleHeight() : DefaultRowHeight;
  return Rect{left, top, left + width, top + height};
}

int TScDBGrid::WidthForTitle(const QString& title) const {
  // The title is drawn 2 pixels in from each side of its cell.
  return MeasureText(TitleFont, title.toStdString()).cx + 4;
}

int TScDBGrid::CurrentRow() const {
  Dataset* dataset = ActiveDataSet();
  if (!dataset || SafeRecordCount() == 0) return -1;
  // A row being added has a place among the shown rows but may have no record number yet, so its
  // place goes first. A negative result means no open dataset, no rows, or a dataset that does not
  // number its records.
  const int newRow = dataset->NewRowAt();
  return newRow >= 0 ? newRow : dataset->RecNo();
}

int TScDBGrid::NewRow() const {
  Dataset* dataset = ActiveDataSet();
  return dataset ? dataset->NewRowAt() : -1;
}

bool TScDBGrid::GoToRow(Dataset& dataset, int row) {
  const int newRow = dataset.NewRowAt();
  // Without a row being added the shown positions and the stored ones agree, so a plain move will
  // do.
  if (newRow < 0) return dataset.MoveToRow(row);
  // The row being added stays as it is while the operator stays on it.
  if (row == newRow) return true;
  // Leaving it posts it (or drops it untouched); the row the operator went
  // to is found by its bookmark, wherever the post put the new record.
  const Bookmark target = dataset.BookmarkAt(row > newRow ? row - 1 : row);
  // The new row takes one position, so rows below it are stored one lower: with the new row at 3,
  // shown row 5 is stored row 4 and shown row 2 stays 2. When no bookmark is found, the cursor is
  // not moved and the result is false.
  return target != kNoBookmark && dataset.GotoBookmark(target);
}

bool TScDBGrid::CanAddRows() const {
  if (!(options_ & dgEditing) || (options_ & dgRowSelect) || ReadOnly) return false;
  auto* table = dynamic_cast<Table*>(ActiveDataSet());
  // A missing OnCanAddRow counts as a refusal. A table already in Insert state is refused too, so
  // a second new row is not begun over the first.
  return table && table->GetState() != Table::State::Insert && OnCanAddRow && OnCanAddRow();
}

void TScDBGrid::AddRow(bool append) {
  auto* table = dynamic_cast<Table*>(ActiveDataSet());
  // Adding and cancelling rows need a Table; other datasets are left alone.
  if (!table) return;
  if (append)
    table->Append();
  else
    table->Insert();
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

void TScDBGrid::CancelNewRow() {
  auto* table = dynamic_cast<Table*>(ActiveDataSet());
  // Ends an added row and nothing else: an edit of an existing record is not cancelled here.
  if (!table || table->GetState() != Table::State::Insert) return;
  table->Cancel();
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

void TScDBGrid::SetSelectedIndex(int column) {
  const int count = static_cast<int>(Columns().size());
  if (count == 0) return;
  column = std::clamp(column, 0, count - 1);
  // Compared after the clamp, so a step past the last column fires no events when that column is
  // already current.
  if (column == selectedIndex_) return;
  // OnColExit runs while selectedIndex_ still names the old column; OnColEnter runs when the new
  // one is set and scrolled into view. Handlers rely on this order to know which column they are
  // called for.
  Fire(OnColExit, Sender);
  selectedIndex_ = column;
  KeepColumnInView();
  Invalidate();
  Fire(OnColEnter, Sender);
}

int TScDBGrid::FirstShownColumn(const std::vector<TScGridColumn>& columns) const {
  // Columns made from fields change with the dataset while leftCol_ stays, so the index is limited
  // on each use. An empty list gives 0, and the callers' loops then end at once.
  return std::clamp(leftCol_, 0, std::max(0, static_cast<int>(columns.size()) - 1));
}

void TScDBGrid::SetLeftCol(int column) {
  column = std::clamp(column, 0, LastLeftCol());
  if (column == leftCol_) return;
  leftCol_ = column;
  Invalidate();
}

int TScDBGrid::ColumnsWidth() const {
  // The full width of all columns with their lines, including those scrolled off to the left.
  int width = (options_ & dgIndicator) ? IndicatorWidth + 1 : 0;
  for (const TScGridColumn& column : Columns()) width += column.width + 1;
  return width;
}

int TScDBGrid::LastLeftCol() const {
  const std::vector<TScGridColumn> columns = Columns();
  int room = ClientWidth() - ((options_ & dgIndicator) ? IndicatorWidth + 1 : 0);
  // Counts back from the last column while whole columns fit. With room for 150 and widths 50, 60
  // and 70, the 70 leaves 79, the 60 leaves 18 and the 50 no longer fits, so the result is 1:
  // scrolling further would just leave blank space.
  int first = static_cast<int>(columns.size());
  while (first > 0 && room >= columns[static_cast<size_t>(first - 1)].width + 1) {
    room -= columns[static_cast<size_t>(first - 1)].width + 1;
    --first;
  }
  // A column wider than the client area still gets its turn at the left.
  return std::min(first, std::max(0, static_cast<int>(columns.size()) - 1));
}

void TScDBGrid::KeepColumnInView() {
  const std::vector<TScGridColumn> columns = Columns();
  if (columns.empty()) return;
  // A column hidden on the left becomes the first one shown.
  if (selectedIndex_ < leftCol_) leftCol_ = selectedIndex_;
  // Scroll right until the current column's right edge shows (or it is the
  // first one shown).
  while (leftCol_ < selectedIndex_ && CellRect(-1, selectedIndex_).right > ClientWidth()) ++leftCol_;
}

void TScDBGrid::SetCurrentRow(int row) {
  Dataset* dataset = ActiveDataSet();
  const int count = SafeRecordCount();
  if (!dataset || count == 0) return;
  // The clamp sends a negative row to the first one and a row past the end to the last. The view
  // is brought up to date below whether or not the move succeeds.
  GoToRow(*dataset, std::clamp(row, 0, count - 1));
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

int TScDBGrid::ScreenRowAt(int y) const {
  const int titleRows = TitleHeight() ? TitleHeight() + 1 : 0;
  // Returns -1 for the title row and -2 where there is no row. The title's line still belongs to
  // the title.
  if (y < titleRows) return y >= 0 ? -1 : -2;
  // The line under a row counts as part of that row. With titles and rows 17 high, y = 53 gives
  // (53 - 18) / 18 = 1.
  const int screenRow = (y - titleRows) / (DefaultRowHeight + 1);
  return RowAt(screenRow) >= 0 ? screenRow : -2;
}

int TScDBGrid::ColumnAt(int x) const {
  int left = 0;
  if (options_ & dgIndicator) {
    // Returns -1 for the indicator, including its line, and -2 to the right of the last column.
    if (x < IndicatorWidth + 1) return -1;
    left = IndicatorWidth + 1;
  }
  const std::vector<TScGridColumn> columns = Columns();
  for (size_t c = static_cast<size_t>(FirstShownColumn(columns)); c < columns.size(); ++c) {
    // The line is added before the test, so a click on it belongs to the column on its left.
    left += columns[c].width + 1;
    if (x < left) return static_cast<int>(c);
  }
  return -2;
}

int TScDBGrid::ColumnEdgeAt(int x) const {
  int right = (options_ & dgIndicator) ? IndicatorWidth + 1 : 0;
  const std::vector<TScGridColumn> columns = Columns();
  for (size_t c = static_cast<size_t>(FirstShownColumn(columns)); c < columns.size(); ++c) {
    right += columns[c].width + 1;
    // The line lies at right - 1 and two pixels on either side also count. Without an indicator, a
    // first column 50 wide has its line at x = 50 and answers to 48 through 52. Where two edges
    // are that close, the left one wins.
    if (std::abs(x - (right - 1)) <= 2) return static_cast<int>(c);
  }
  return -1;
}

std::vector<int> TScDBGrid::ColumnWidths() const {
  std::vector<int> widths;
  for (const TScGridColumn& column : Columns()) widths.push_back(column.width);
  return widths;
}

void TScDBGrid::SetColumnWidths(const std::vector<int>& widths) {
  // Entries that are not positive leave their column as it is, and surplus entries are dropped by
  // the range check in SetColumnWidth.
  for (size_t c = 0; c < widths.size(); ++c)
    if (widths[c] > 0) SetColumnWidth(static_cast<int>(c), widths[c]);
}

QString TScDBGrid::ColumnWidthsText() const {
  QStringList parts;
  for (int width : ColumnWidths()) parts << QString::number(width);
  return parts.join(QLatin1Char(','));
}

void TScDBGrid::SetColumnWidthsText(const QString& text) {
  // Empty parts are kept, so each number stays with its own column: "100,,80" sizes the first and
  // third columns and leaves the second alone.
  const QStringList parts = text.split(QLatin1Char(','));
  std::vector<int> widths;
  for (const QString& part : parts) {
    bool ok = false;
    const int width = part.trimmed().toInt(&ok);
    widths.push_back(ok ? width : 0);  // 0: skipped
  }
  SetColumnWidths(widths);
}

void TScDBGrid::SetColumnWidth(int column, int width) {
  // Columns made from the fields become the grid's own once one is sized.
  if (columns_.empty()) columns_ = Columns();
  // Tested after the columns were taken over, so a grid with no columns at all also ends here.
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  // A width past what a screen shows would only overflow the geometry.
  width = std::clamp(width, kMinColumnWidth, 10000);
  if (columns_[static_cast<size_t>(column)].width == width) return;
  columns_[static_cast<size_t>(column)].width = width;
  Invalidate();
}

void TScDBGrid::KeepCurrentInView() {
  const int count = SafeRecordCount();
  const int rows = VisibleRowCount();
  const int current = CurrentRow();
  if (current >= 0) {
    // Scrolls by the smallest step that shows the current row. With 5 rows in view from row 0 and
    // current row 7, topRow_ becomes 7 - 5 + 1 = 3, which shows rows 3 to 7.
    if (current < topRow_) topRow_ = current;
    if (current >= topRow_ + rows) topRow_ = current - rows + 1;
  }
  // Also runs without a current row. It pulls the view back when records went away or the grid
  // grew, so there is no gap below the last record while rows above are hidden.
  topRow_ = std::clamp(topRow_, 0, std::max(0, count - rows));
}

void TScDBGrid::ToggleRowSelected(int row) {
  Dataset* dataset = ActiveDataSet();
  if (!dataset || !(options_ & dgMultiSelect) || row < 0 || row >= SafeRecordCount()) return;
  // A bookmark can be read just for the dataset's current row, so the cursor goes to the wanted
  // row and back. quiet_ is set before DisableControls and cleared after EnableControls, so that
  // notices sent by either call are ignored as well.
  const Bookmark saved = dataset->GetBookmark();
  quiet_ = true;
  dataset->DisableControls();
  if (dataset->MoveToRow(row)) {
    const Bookmark mark = dataset->GetBookmark();
    // erase returns 0 when the row was not marked, and then it is inserted. Marks are bookmarks,
    // not positions, so they stay with their record when rows are inserted or sorted.
    if (!selectedRows_.erase(mark)) selectedRows_.insert(mark);
  }
  dataset->GotoBookmark(saved);
  dataset->EnableControls();
  quiet_ = false;
  Invalidate();
}

void TScDBGrid::SelectRowRange(int from, int to) {
  Dataset* dataset = ActiveDataSet();
  const int count = SafeRecordCount();
  if (!dataset || !(options_ & dgMultiSelect) || count == 0) return;
  // The two ends may come in either order, as when a range is extended upwards, and are limited to
  // existing rows.
  if (from > to) std::swap(from, to);
  from = std::clamp(from, 0, count - 1);
  to = std::clamp(to, 0, count - 1);
  const Bookmark saved = dataset->GetBookmark();
  quiet_ = true;
  dataset->DisableControls();
  // Adds to the marks already there; a caller who wants just this range calls ClearSelection
  // first. A row that cannot be reached is passed over.
  for (int row = from; row <= to; ++row)
    if (dataset->MoveToRow(row)) selectedRows_.insert(dataset->GetBookmark());
  dataset->GotoBookmark(saved);
  dataset->EnableControls();
  quiet_ = false;
  Invalidate();
}

void TScDBGrid::ClearSelection() {
  if (selectedRows_.empty()) return;
  selectedRows_.clear();
  Invalidate();
}

bool TScDBGrid::IsRowSelected(int row) const {
  // Paint asks this for each shown row, so the common case of no marks ends before the dataset is
  // touched.
  if (selectedRows_.empty()) return false;
  Dataset* dataset = ActiveDataSet();
  if (!dataset) return false;
  Bookmark saved = dataset->GetBookmark();
  // The current row's bookmark is already at hand, so the cursor need not move.
  if (dataset->RecNo() == row) return selectedRows_.count(saved) > 0;
  // Asked by position: the bookmark of that row, found without leaving the
  // cursor moved.
  // The grid's own moves are not news to it.
  auto* mutableSet = const_cast<Dataset*>(dataset);
  // The old value is kept and put back instead of false, so a call made while the grid is already
  // quiet does not end that quiet early.
  const bool wasQuiet = quiet_;
  quiet_ = true;
  mutableSet->DisableControls();
  bool selected = false;
  if (mutableSet->MoveToRow(row)) selected = selectedRows_.count(mutableSet->GetBookmark()) > 0;
  // The cursor has to be back before the controls are enabled again, or linked controls would show
  // the row that was just asked about.
  mutableSet->GotoBookmark(saved);
  mutableSet->EnableControls();
  quiet_ = wasQuiet;
  return selected;
}

bool TScDBGrid::QuickCompareMatches(int row) {
  if (!quickCompare_.Active() || quickCompare_.FieldName().empty()) return false;
  Dataset* dataset = ActiveDataSet();
  if (!dataset) return false;
  // Looked up on each call, because the dataset behind the grid can be exchanged at any time.
  const int field = dataset->FieldIndex(quickCompare_.FieldName());
  if (field < 0) {
    // Reported once per name: a missing field must not turn every repaint
    // into an error.
    if (reportedMissingField_ != quickCompare_.FieldName()) {
      // Stored before the problem is reported, so a repaint caused by the report itself does not
      // report again.
      reportedMissingField_ = quickCompare_.FieldName();
      const QString message = QStringLiteral("Field '%1' not found").arg(QString::fromStdString(reportedMissingField_));
      if (OnQuickCompareProblem) {
        OnQuickCompareProblem(message);
      } else {
        qWarning().noquote() << message;
      }
    }
    return false;
  }
  return quickCompare_.Matches(dataset->ShownValueAt(row, field));
}

namespace {

void DrawFocusRect(Canvas& canvas, const Rect& rect) {
  // The clear brush leaves the cell's contents visible inside the dotted frame. Save and Restore
  // keep the dotted pen from reaching later drawing.
  canvas.Save();
  canvas.SetPen(Pen{clBlack, 1, PenStyle::Dot});
  canvas.SetBrush(Brush{clWindow, BrushStyle::Clear});
  canvas.Rectangle(rect);
  canvas.Restore();
}

void FillWith(Canvas& canvas, const Rect& rect, TColor color) {
  canvas.SetBrush(Brush{color, BrushStyle::Solid});
  canvas.FillRect(rect);
}

}  // namespace

void TScDBGrid::DefaultDrawColumnCell(Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column,
                                      int row) const {
  (void)dataCol;
  Dataset* dataset = ActiveDataSet();
  QString text;
  const int field = FieldOf(column);
  // An unknown field or a negative row leaves the text empty, but the cell is still filled below.
  if (dataset && field >= 0 && row >= 0) text = dataset->ShownDisplayTextAt(row, field);
  // Uses the brush and font the caller left on the canvas. A drawing handler can therefore set its
  // own colours and then call this method for the rest.
  canvas.FillRect(rect);
  Rect inner{rect.left + 2, rect.top, rect.right - 2, rect.bottom};
  unsigned flags = drawtext::kSingleLine | drawtext::kVCenter | drawtext::kNoPrefix;
  if (column.alignment == taRightJustify) flags |= drawtext::kRight;
  if (column.alignment == taCenter) flags |= drawtext::kCenter;
  canvas.SetBkMode(BkMode::Transparent);
  canvas.Save();
  // The inner rectangle just places the text; the clip keeps a long text from running into the
  // next cell.
  canvas.IntersectClipRect(rect);
  canvas.DrawText(text.toStdString(), inner, flags);
  canvas.Restore();
}

void TScDBGrid::DrawDataCell(Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column, int row,
                             int screenRow, unsigned state) {
  const bool highlighted = (state & gdSelected) != 0;
  if (altRowShading_) {
    // Fixed shading belongs to the screen: screen rows 0, 2 and 4 are shaded whatever they show.
    // Otherwise it belongs to the data and scrolls with it. With topRow_ 1, the fixed kind shades
    // dataset rows 1 and 3, the other kind 2 and 4.
    const bool shaded = altRowShadingFixed_ ? (screenRow % 2 == 0) : ((row + 1) % 2 == 1);
    // A highlighted cell keeps the highlight colour, or the shading would hide the selection.
    if (shaded) canvas.SetBrush(Brush{highlighted ? clHighlight : altRowShadingColor_, BrushStyle::Solid});
  }
  // Comes after shading and selection, so the colours of a match replace both of theirs.
  if (QuickCompareMatches(row)) {
    canvas.SetBrush(Brush{quickCompare_.Color(), BrushStyle::Solid});
    Font font = canvas.GetFont();
    font.color = quickCompare_.FontColor();
    canvas.SetFont(font);
  }
  // The handler takes over when DefaultDrawing is off; with it off and no handler set, the cell is
  // still drawn the default way.
  if (!DefaultDrawing && OnDrawColumnCell) {
    OnDrawColumnCell(*this, canvas, rect, dataCol, column, row, state);
  } else {
    DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
  }
}

void TScDBGrid::Paint(Canvas& canvas) {
  const std::vector<TScGridColumn> columns = Columns();
  const int clientW = ClientWidth();
  const int clientH = ClientHeight();
  const int recordCount = SafeRecordCount();
  const int rows = VisibleRowCount();
  const int current = CurrentRow();
  const bool indicator = (options_ & dgIndicator) != 0;
  const bool titles = (options_ & dgTitles) != 0;
  const bool rowSelect = (options_ & dgRowSelect) != 0;
  const bool multi = (options_ & dgMultiSelect) != 0;
  const TColor gridColor = Color();
  // May change topRow_, so it has to run before shownRows and every row position below are
  // computed.
  KeepCurrentInView();

  // Extent of the drawn cells, from the first column shown.
  const size_t firstColumn = static_cast<size_t>(FirstShownColumn(columns));
  int right = indicator ? IndicatorWidth + 1 : 0;
  for (size_t c = firstColumn; c < columns.size(); ++c) right += columns[c].width + 1;
  const int titleBottom = titles ? TitleHeight() + 1 : 0;
  // One row more than fits whole, so that a partly visible row at the bottom is drawn too. With
  // 100 records, topRow_ 98 and 5 rows fitting, min(6, 2) leaves 2.
  const int shownRows = std::max(0, std::min(rows + 1, recordCount - topRow_));
  const int bottom = titleBottom + shownRows * (DefaultRowHeight + 1);
  const int fixedRight = indicator ? IndicatorWidth + 1 : 0;

  // Grid lines: the fixed regions in FixedLineColor, the data region in
  // LineColor (darkened when it would vanish into the grid's colour).
  const TColor dataLine = ColorToRGB(lineColor_) == ColorToRGB(gridColor) ? DarkenColor(lineColor_, 50) : lineColor_;
  auto vertical = [&](int x, int top, int bot, TColor color) {
    canvas.SetPen(Pen{color, 1, PenStyle::Solid});
    canvas.MoveTo(x, top);
    canvas.LineTo(x, bot);
  };
  auto horizontal = [&](int y, int left, int rgt, TColor color) {
    canvas.SetPen(Pen{color, 1, PenStyle::Solid});
    canvas.MoveTo(left, y);
    canvas.LineTo(rgt, y);
  };
  // Lines that are switched off are still drawn, in the background colour. The cells do not cover
  // the pixel between them, so old contents would stay there otherwise.
  const TColor colLines = (options_ & dgColLines) ? dataLine : gridColor;
  const TColor rowLines = (options_ & dgRowLines) ? dataLine : gridColor;
  const TColor fixedColLines = (options_ & dgColLines) ? fixedLineColor_ : FixedColor;
  const TColor fixedRowLines = (options_ & dgRowLines) ? fixedLineColor_ : FixedColor;
  if (titles) horizontal(titleBottom - 1, 0, right, fixedRowLines);
  if (indicator) vertical(fixedRight - 1, 0, bottom, fixedColLines);
  {
    int x = fixedRight;
    for (size_t c = firstColumn; c < columns.size(); ++c) {
      x += columns[c].width + 1;
      if (titles) vertical(x - 1, 0, titleBottom, fixedColLines);
      vertical(x - 1, titleBottom, bottom, colLines);
    }
    for (int r = 0; r < shownRows; ++r) {
      // The last pixel of the row's share: with titles and rows 17 high, row 0 fills 18 to 34 and
      // its line is at 18 + 18 - 1 = 35, where CellRect ends.
      const int y = titleBottom + (r + 1) * (DefaultRowHeight + 1) - 1;
      if (indicator) horizontal(y, 0, fixedRight, fixedRowLines);
      horizontal(y, fixedRight, right, rowLines);
    }
  }

  // Title row.
  if (titles) {
    if (indicator) {
      const Rect cell = CellRect(-1, -1);
      FillWith(canvas, cell, FixedColor);
    }
    for (size_t c = firstColumn; c < columns.size(); ++c) {
      Rect cell = CellRect(-1, static_cast<int>(c));
      FillWith(canvas, cell, FixedColor);
      canvas.SetFont(TitleFont);
      canvas.SetBkMode(BkMode::Transparent);
      const QString title =
          columns[c].title.isEmpty() ? QString::fromStdString(columns[c].fieldName) : columns[c].title;
      Rect inner{cell.left + 2, cell.top, cell.right - 2, cell.bottom};
      canvas.Save();
      canvas.IntersectClipRect(cell);
      canvas.DrawText(title.toStdString(), inner, drawtext::kSingleLine | drawtext::kVCenter | drawtext::kNoPrefix);
      canvas.Restore();
      canvas.SetBrush(Brush{FixedColor, BrushStyle::Solid});
      canvas.FrameRect(cell);  // flat fixed cells
    }
  }

  // Data rows.
  for (int screenRow = 0; screenRow < shownRows; ++screenRow) {
    const int row = topRow_ + screenRow;
    const bool isCurrent = row == current;
    // Asked once per row, not per cell, since the answer may need a cursor move.
    const bool rowSelected = multi && IsRowSelected(row);
    if (indicator) {
      const Rect cell = CellRect(screenRow, -1);
      FillWith(canvas, cell, FixedColor);
      if (isCurrent) {
        // The current-row marker: a small black triangle.
        const int cy = (cell.top + cell.bottom) / 2;
        canvas.SetPen(Pen{clBlack, 1, PenStyle::Solid});
        canvas.SetBrush(Brush{clBlack, BrushStyle::Solid});
        canvas.Polygon({{cell.left + 3, cy - 4}, {cell.left + 7, cy}, {cell.left + 3, cy + 4}});
      }
      canvas.SetBrush(Brush{FixedColor, BrushStyle::Solid});
      canvas.FrameRect(cell);
    }
    for (size_t c = firstColumn; c < columns.size(); ++c) {
      const Rect cell = CellRect(screenRow, static_cast<int>(c));
      // Cells fully outside the client area are skipped before their text is fetched.
      if (cell.left >= clientW || cell.top >= clientH) continue;
      // With row select each cell of the current row counts as focused, otherwise just the one in
      // the current column.
      const bool focusedCell = isCurrent && (rowSelect || static_cast<int>(c) == selectedIndex_);
      if (EditorShowing && isCurrent && static_cast<int>(c) == selectedIndex_) continue;  // the editor covers it
      unsigned state = 0;
      if (isCurrent && static_cast<int>(c) == selectedIndex_ && Focused()) state |= gdFocused;
      // Without row select the current cell of a focused grid is not highlighted and gets the
      // dotted frame instead; unfocused, it is highlighted if dgAlwaysShowSelection is set. With
      // row select the row is highlighted when focused or when that option is set. Rows marked by
      // multi-select are highlighted in each case.
      const bool selected = rowSelected || (focusedCell && (Focused() || (options_ & dgAlwaysShowSelection)) &&
                                            (rowSelect || !Focused()));
      if (selected) state |= gdSelected;
      // Begins from GridFont for each cell, so the text colour of a selected or matching cell does
      // not carry over to the next.
      Font font = GridFont;
      if (selected) {
        canvas.SetBrush(Brush{clHighlight, BrushStyle::Solid});
        font.color = syscolor::Value(syscolor::kHighlightText);
      } else {
        canvas.SetBrush(Brush{columns[c].color == clNone ? gridColor : columns[c].color, BrushStyle::Solid});
      }
      canvas.SetFont(font);
      DrawDataCell(canvas, cell, static_cast<int>(c), columns[c], row, screenRow, state);
      if (DefaultDrawing && (state & gdFocused) && !rowSelect) DrawFocusRect(canvas, cell);
    }
  }
  // With row select a single frame goes round the whole row, drawn after its cells so that they do
  // not paint over it. It starts at the first column shown and leaves out the last line.
  if (rowSelect && DefaultDrawing && Focused() && current >= topRow_ && current < topRow_ + shownRows) {
    const Rect first = CellRect(current - topRow_, static_cast<int>(firstColumn));
    DrawFocusRect(canvas, Rect{first.left, first.top, right - 1, first.bottom});
  }

  // Right of the last column and below the last row.
  if (right < clientW) FillWith(canvas, Rect{right, 0, clientW, clientH}, gridColor);
  // Stops at the right edge of the columns, since the strip beyond it was just filled down to the
  // bottom.
  if (bottom < clientH) FillWith(canvas, Rect{0, bottom, std::min(right, clientW), clientH}, gridColor);
}

void TScDBGrid::PaintFrame(Canvas& canvas) const {
  const Rect all{0, 0, width_, height_};
  if (!CustomFrame()) {
    // The classic border takes the place of the whole custom frame, so none of the frame styles
    // below apply.
    PaintCtl3DBorder(canvas, all, true);
    return;
  }
  // The custom frame: a 2-pixel bevel in the fixed and the grid colour, then
  // the style's lines (the hot ones while hot-tracked and hot).
  PaintBevel(canvas, all, FixedColor, Color(), 2, kAllSides);
  const TFrameStyle style = CurrentFrameStyle();
  const TColor color = CurrentFrameColor();
  if (style == fsFlat)
    PaintSides(canvas, all, color, color, Frame().FrameSides);
  else if (style == fsFlatBold)
    PaintBevel(canvas, all, color, color, 2, Frame().FrameSides);
  else
    PaintBorderSides(canvas, all, style, Frame().FrameSides);
}

TScScrollInfo TScDBGrid::UpdateScrollBar() {
  Dataset* dataset = ActiveDataSet();
  if (!dataset) return scroll_;  // an inactive link leaves the bar alone
  TScScrollInfo info = scroll_;
  // An empty dataset also takes this way, although it has no current row; it then counts as
  // fitting.
  if (CurrentRow() >= 0 || SafeRecordCount() == 0) {
    int available = height_ - 4;
    if (options_ & dgTitles) available -= TitleHeight();
    if (HasHorizontalScrollBar) available -= HorizontalScrollBarHeight;
    const int rows = std::max(0, available / (DefaultRowHeight + 1));
    const int count = SafeRecordCount();
    if (rows < count) {
      info.min = 1;
      info.page = rows;
      // The maximum allows for the thumb's length. With 100 records and 10 rows the range is 1 to
      // 109, and a thumb of 10 gets no further than 109 - 10 + 1 = 100, the last record.
      info.max = count + rows - 1;
      info.pos = CurrentRow() + 1;
    } else {
      info = TScScrollInfo{1, 2, 3, 1};
    }
  } else {
    info.min = 0;
    info.page = 0;
    info.max = 4;
    // Without record numbers the thumb knows three places: 0 at the start, 4 at the end and 2 in
    // between. VScroll reads positions 1 and 3 as a page up and a page down.
    info.pos = dataset->Bof() ? 0 : (dataset->Eof() ? 4 : 2);
  }
  if (!(info == scroll_)) scroll_ = info;
  return scroll_;
}

void TScDBGrid::MoveBy(int distance) {
  Dataset* dataset = ActiveDataSet();
  const int count = SafeRecordCount();
  if (!dataset || count == 0 || distance == 0) return;
  if (CurrentRow() < 0) {
    // Without record numbers: step record by record.
    for (int i = 0; i < std::abs(distance); ++i) distance > 0 ? dataset->Next() : dataset->Prior();
  } else {
    // A step past either end stops at the edge: from row 8 of 10, a distance of 5 leads to row 9.
    const int target = std::clamp(CurrentRow() + distance, 0, count - 1);
    auto* table = dynamic_cast<Table*>(dataset);
    if (target == CurrentRow() && target == dataset->NewRowAt() && table && table->Modified()) {
      // The row being added stands at the edge the move points past (the
      // only row of an empty list, say): the operator leaves it all the
      // same, and a typed row is written as a move onto another row writes
      // it. An untouched one stays to be typed into.
      table->Post();
    } else {
      // Goes through GoToRow and not straight to the dataset, because positions shift while a row
      // is being added.
      GoToRow(*dataset, target);
    }
  }
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

void TScDBGrid::VScroll(TScrollCode code, int trackPos) {
  Dataset* dataset = ActiveDataSet();
  if (!dataset) return;
  const int count = SafeRecordCount();
  if (count == 0) return;
  switch (code) {
    case scLineUp: MoveBy(-1); break;
    case scLineDown: MoveBy(1); break;
    case scPageUp: MoveBy(-VisibleRowCount()); break;
    case scPageDown: MoveBy(VisibleRowCount()); break;
    case scPosition:
      // Tests the dataset's own record number, which decides how trackPos is to be read: as one of
      // five steps or as a record counted from 1.
      if (dataset->RecNo() < 0) {
        // The five-step thumb of a dataset without record numbers.
        if (trackPos == 0) dataset->First();
        if (trackPos == 1) MoveBy(-VisibleRowCount());
        if (trackPos == 3) MoveBy(VisibleRowCount());
        if (trackPos == 4) dataset->Last();
      } else if (trackPos <= 1) {
        dataset->First();
      } else if (trackPos >= count) {
        dataset->Last();
      } else {
        // The bar counts from 1 and the rows from 0, so position 7 leads to row 6. The first and
        // last positions were dealt with above.
        GoToRow(*dataset, trackPos - 1);
      }
      break;
    case scTop: dataset->First(); break;
    case scBottom: dataset->Last(); break;
    case scTrack:
    // Dragging the thumb moves nothing yet; the row changes when scPosition arrives.
    case scEndScroll: return;
  }
  // First, Last and GoToRow do not touch the view themselves. After MoveBy, which does, this pass
  // changes nothing more.
  KeepCurrentInView();
  UpdateScrollBar();
  Invalidate();
}

bool TScDBGrid::CanEditColumn(int column) const {
  // Row select rules out editing, since there is no single cell for an editor to stand on.
  if (!(options_ & dgEditing) || (options_ & dgRowSelect) || ReadOnly) return false;
  auto* table = dynamic_cast<Table*>(ActiveDataSet());
  const std::vector<TScGridColumn> columns = Columns();
  if (!table || column < 0 || column >= static_cast<int>(columns.size())) return false;
  const TScGridColumn& shown = columns[static_cast<size_t>(column)];
  const int field = FieldOf(shown);
  // The counter is the table's to give.
  return !shown.readOnly && field >= 0 && table->Field(field).type != FieldType::AutoInc;
}

std::vector<QString> TScDBGrid::PickListOf(const TScGridColumn& column) const {
  // A handler replaces the column's own list altogether, even when it returns an empty one.
  return OnGetPickList ? OnGetPickList(column) : column.pickList;
}

QString TScDBGrid::CellText(int row, int column) const {
  Dataset* dataset = ActiveDataSet();
  const std::vector<TScGridColumn> columns = Columns();
  // Positions outside the grid give an empty text instead of an error, so callers may ask for any
  // cell.
  if (!dataset || column < 0 || column >= static_cast<int>(columns.size()) || row < 0 || row >= SafeRecordCount())
    return {};
  const int field = FieldOf(columns[static_cast<size_t>(column)]);
  return field < 0 ? QString() : dataset->ShownDisplayTextAt(row, field);
}

QVariant TScDBGrid::FieldValueAt(int row, std::string_view fieldName) const {
  Dataset* dataset = ActiveDataSet();
  if (!dataset || row < 0 || row >= SafeRecordCount()) return {};
  // Searches the dataset's fields, not the grid's columns, so a field that is not shown can be
  // read as well. An unknown name gives an invalid QVariant.
  const int field = dataset->FieldIndex(fieldName);
  return field < 0 ? QVariant() : dataset->ShownValueAt(row, field);
}

void TScDBGrid::SetCellText(int row, int column, const QString& text, int pickIndex) {
  auto* table = dynamic_cast<Table*>(ActiveDataSet());
  // Each refusal is thrown as a DatabaseError before the cursor moves or the record changes.
  if (!table) throw DatabaseError("The grid's dataset cannot be edited");
  if (ReadOnly) throw DatabaseError("The grid is read-only");
  const std::vector<TScGridColumn> columns = Columns();
  if (column < 0 || column >= static_cast<int>(columns.size())) throw DatabaseError("No such column");
  const TScGridColumn& shown = columns[static_cast<size_t>(column)];
  const int field = FieldOf(shown);
  if (field < 0) throw DatabaseError("Field '" + shown.fieldName + "' not found");
  // The row being added is written where it stands; it is posted when the
  // operator leaves it or presses Enter.
  const bool newRow = row >= 0 && row == table->NewRowAt();
  // The row being added is not moved to, since it is already current and a move could post it.
  if (!newRow && !table->MoveToRow(row)) throw DatabaseError("No such row");
  // Called with the cursor on the row. A handler that returns true has done the writing itself,
  // and neither Edit nor Post follows here.
  if (OnSetCellText && OnSetCellText(shown, text, pickIndex)) return;
  if (newRow) {
    // An empty text is stored as null. There is no Post here, so the other cells of the new row
    // can be filled in first.
    table->SetFieldValue(field, text.isEmpty() ? QVariant() : QVariant(text));
    return;
  }
  table->Edit();
  try {
    table->SetFieldValue(field, text.isEmpty() ? QVariant() : QVariant(text));
    table->Post();
  } catch (...) {
    // A refused value or post takes the record out of edit mode again, so no half-made change
    // stays behind, and the caller still gets the error.
    table->Cancel();
    throw;
  }
}

}  // namespace vandrel
