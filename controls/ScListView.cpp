/*
 * Holds a list view's items, sorting, selection, layout, painting and context menus. Geometry
 * starts from ItemRect: IconRect, LabelRect and CheckBoxRect are cut out of it and painting draws
 * into them, while ItemAt does the reverse sum, so a change to one has to be matched in the
 * others. The scroll position is TopRow in rows, LeftColumn in columns of cells or ScrollY in
 * pixels, depending on the view style; scrolling code moves the one in use and then calls
 * ClampScroll. Items are owned through unique_ptr, so a TListItem pointer survives sorting and
 * adding but not deletion, whereas an index can change with any of them.
 */
#include "controls/ScListView.h"

#include <algorithm>

#include "controls/ScPainting.h"
#include "platform/forms/Application.h"

namespace vandrel {

namespace {

constexpr TColor kHighlightText = syscolor::Value(syscolor::kHighlightText);
constexpr TColor kWindowText = syscolor::Value(syscolor::kWindowText);

// The widest label of the small icon and list views; longer names end in "...".
constexpr int kLabelWidth = 120;

// The text cut to fit width, ending in "..." when it had to be cut.
std::string FitText(const Canvas& canvas, const QString& text, int width) {
  std::string utf8 = text.toStdString();
  if (canvas.TextWidth(utf8) <= width) return utf8;
  QString cut = text;
  // Characters are dropped one at a time from the end. The last round tries "..." alone, so an
  // empty string comes back only when not even the dots fit.
  while (!cut.isEmpty()) {
    cut.chop(1);
    utf8 = (cut + QStringLiteral("...")).toStdString();
    if (canvas.TextWidth(utf8) <= width) return utf8;
  }
  return {};
}

// Case-insensitive for ASCII letters only: other letters compare by code.
int CompareAsciiNoCase(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t ca = a[i].unicode();
    char16_t cb = b[i].unicode();
    // Adding 32 turns an ASCII capital into its small letter, 'A' (65) into 'a' (97).
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char16_t>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char16_t>(cb + 32);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With an equal common part the shorter text sorts first, so "ab" comes before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Rect Shrunk(const Rect& r, int dx, int dy) { return Rect{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy}; }
Rect Moved(const Rect& r, int dx) { return Rect{r.left + dx, r.top, r.right + dx, r.bottom}; }

}  // namespace

TScCustomListView::TScCustomListView() {
  // Runs when the delay started by ClickedItem has passed without another click. IndexOf compares
  // addresses only, so it can be asked about the remembered pointer before the item itself is
  // read.
  editTimer_.OnTimer = [this] {
    editTimer_.Stop();
    // Only while the item is still there and still the focused one.
    TListItem* item = clickedItem_;
    // Cleared before EditLabel, so no click is pending any more while the edit begins.
    clickedItem_ = nullptr;
    if (item && IndexOf(item) >= 0 && item->Focused && item->Selected) EditLabel(item);
  };
}
TScCustomListView::~TScCustomListView() = default;

TListItem* TScCustomListView::AddItem(const QString& caption) {
  items_.push_back(std::make_unique<TListItem>());
  items_.back()->Caption = caption;
  Invalidate();
  return items_.back().get();
}

// Destroys the item, so pointers to it end here; an index out of range is ignored. The pending
// click must be forgotten first, or the edit timer would keep the address of a deleted item.
void TScCustomListView::DeleteItem(int index) {
  if (index < 0 || index >= ItemCount()) return;
  if (items_[static_cast<size_t>(index)].get() == clickedItem_) clickedItem_ = nullptr;
  items_.erase(items_.begin() + index);
  Invalidate();
}

void TScCustomListView::ClearItems() {
  // Going from the back keeps the indexes still to be visited valid, since each erase moves only
  // what follows it. Passing through DeleteItem also drops a pending click.
  for (int i = ItemCount(); i-- > 0;) DeleteItem(i);
}

// Compares addresses and never reads through the argument, so a null or outdated pointer simply
// gives -1.
int TScCustomListView::IndexOf(const TListItem* item) const {
  for (int i = 0; i < ItemCount(); ++i)
    if (items_[static_cast<size_t>(i)].get() == item) return i;
  return -1;
}

std::vector<TListItem*> TScCustomListView::SelectedItems() const {
  std::vector<TListItem*> out;
  for (const auto& item : items_)
    if (item->Selected) out.push_back(item.get());
  return out;
}

// With several items selected this is the first in list order, not the one selected last.
TListItem* TScCustomListView::Selected() const {
  for (const auto& item : items_)
    if (item->Selected) return item.get();
  return nullptr;
}

TListItem* TScCustomListView::ItemFocused() const {
  for (const auto& item : items_)
    if (item->Focused) return item.get();
  return nullptr;
}

void TScCustomListView::SelectAll() {
  for (auto& item : items_) item->Selected = true;
  Invalidate();
}

void TScCustomListView::ClearSelection() {
  for (auto& item : items_) item->Selected = false;
  Invalidate();
}

// Moves the focus to exactly one item and selects it. With extend the other items keep their
// selection; without it they lose it. An index out of range changes nothing.
void TScCustomListView::FocusItem(int index, bool extend) {
  if (index < 0 || index >= ItemCount()) return;
  if (!extend)
    for (auto& item : items_) item->Selected = false;
  for (int i = 0; i < ItemCount(); ++i) Item(i)->Focused = i == index;
  Item(index)->Selected = true;
  MakeItemVisible(index);
  Invalidate();
}

// ---- View style ----

void TScCustomListView::SetViewStyle(TViewStyle style) {
  if (!StoreChanged(viewStyle_, style)) return;
  // The offsets count different units in each view, so an old value would mean nothing in the new
  // one. The focused item is scrolled back into view below, after the columns have their final
  // widths.
  TopRow = LeftColumn = ScrollY = 0;
  if (style == TViewStyle::vsReport) StretchLastColumnNow();
  if (TListItem* focused = ItemFocused()) MakeItemVisible(IndexOf(focused));
  Invalidate();
}

// ---- Sorting ----

void TScCustomListView::SetSortColumn(int column) {
  // Only moves the mark in the header; the items are reordered by CustomSort.
  if (StoreChanged(sortColumn_, column)) Invalidate();
}

void TScCustomListView::SetSortOrder(TScSortOrder order) {
  if (StoreChanged(sortOrder_, order)) Invalidate();
}

// Column 0 is the caption and column n is SubItems[n - 1]; a missing sub-item counts as empty
// text. Null items or a negative column compare as equal.
int TScCustomListView::CompareItems(const TListItem* a, const TListItem* b, int column) {
  if (!a || !b || column < 0) return 0;
  auto text = [column](const TListItem* item) {
    if (column == 0) return item->Caption;
    return column - 1 < item->SubItems.size() ? item->SubItems[column - 1] : QString();
  };
  const QString ta = text(a);
  const QString tb = text(b);
  const int r = CompareAsciiNoCase(ta, tb);
  // Empty texts sort after all others.
  if (r > 0 && tb.isEmpty()) return -1;
  // The plain comparison puts an empty text first, so its sign is turned here: "" against "abc"
  // gives -1 and becomes 1. ColClick negates the whole result for descending order, which brings
  // the empty texts to the top there.
  if (r < 0 && ta.isEmpty()) return 1;
  return r;
}

// The sort is stable: items that compare equal keep their order, so sorting by one column and then
// another leaves the first order within equal values. Only the owning pointers move, so focus,
// selection and check state travel with their items.
void TScCustomListView::CustomSort(const std::function<int(const TListItem*, const TListItem*)>& compare) {
  std::stable_sort(items_.begin(), items_.end(),
                   [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
  Invalidate();
}

// Repeated clicks on one column alternate the order: the first sorts ascending and remembers the
// column, the second sorts descending and forgets it, so the third is ascending again. Another
// column starts ascending. OnColumnClick runs after the sort, and also when SortOnColumnClick is
// off.
void TScCustomListView::ColClick(int column) {
  if (SortOnColumnClick) {
    SetSortColumn(column);
    if (column == lastSortedColumn_) {
      SetSortOrder(TScSortOrder::soDescending);
      CustomSort([column](const TListItem* a, const TListItem* b) { return -CompareItems(a, b, column); });
      lastSortedColumn_ = -1;
    } else {
      SetSortOrder(TScSortOrder::soAscending);
      CustomSort([column](const TListItem* a, const TListItem* b) { return CompareItems(a, b, column); });
      lastSortedColumn_ = column;
    }
  }
  if (OnColumnClick) OnColumnClick(column);
}

void TScCustomListView::SetStretchLastColumn(bool value) {
  if (StoreChanged(stretchLastColumn_, value)) StretchLastColumnNow();
}

// Gives the last column what the others leave of the client width, at least 5 pixels. With
// ClientWidth 300 and other columns of 100 and 80 it gets 120; if the others take 297, the
// remaining 3 become 5. When they already fill the width, the last column keeps its own.
void TScCustomListView::StretchLastColumnNow() {
  if (!stretchLastColumn_ || viewStyle_ != TViewStyle::vsReport || columns_.empty()) return;
  int sum = 0;
  for (size_t i = 0; i + 1 < columns_.size(); ++i) sum += columns_[i].Width;
  int width = ClientWidth;
  // Room for a scroll bar is set aside while the list is empty or being loaded, so items arriving
  // later do not push the last column under it.
  if (items_.empty() || sizingDuringLoad_) width -= ScrollBarWidth;
  if (sum < width) columns_.back().Width = width - sum > 4 ? width - sum : 5;
  Invalidate();
}

void TScCustomListView::Loaded() {
  TScStateColoredControl::Loaded();
  if (!stretchLastColumn_) return;
  // The flag makes StretchLastColumnNow reserve the scroll bar's width even if items are already
  // present; it must be down again for later calls, which use the full client width.
  sizingDuringLoad_ = true;
  StretchLastColumnNow();
  sizingDuringLoad_ = false;
}

// ---- Check boxes ----

bool TScCustomListView::SetItemChecked(TListItem* item, bool checked) {
  // Returns the state the item ends up with, which may differ from the one asked for. A null item
  // gives false, and without Checkboxes the state is reported but not changed.
  if (!item || !Checkboxes) return item && item->Checked;
  if (item->Checked == checked) return checked;
  // Starts as true so that the change goes through when no handler is set; if it is false after
  // the handler, the item keeps its state and OnItemCheckChanged is not called.
  bool allow = true;
  if (OnItemCheckChanging) GuardedCall(Sender, [&] { OnItemCheckChanging(Sender, item, checked, allow); });
  if (!allow) return item->Checked;
  item->Checked = checked;
  Invalidate();
  if (OnItemCheckChanged) GuardedCall(Sender, [&] { OnItemCheckChanged(Sender, item); });
  return item->Checked;
}

Rect TScCustomListView::CheckBoxRect(int index) const {
  if (!Checkboxes || index < 0 || index >= ItemCount()) return {};
  const Rect r = ItemRect(index);
  if (viewStyle_ == TViewStyle::vsIcon) {
    const int large = LargeImageSize();
    // The box stands 2 pixels left of the centred picture. CellWidth leaves at least kCheckSize +
    // 5 on each side of the picture, so the box stays 3 pixels or more inside the cell.
    const int x = r.left + (r.Width() - large) / 2 - kCheckSize - 2;
    const int y = r.top + 2 + (large - kCheckSize) / 2;
    return Rect{x, y, x + kCheckSize, y + kCheckSize};
  }
  const int y = r.top + (r.Height() - kCheckSize) / 2;
  return Rect{r.left + 2, y, r.left + 2 + kCheckSize, y + kCheckSize};
}

// Decides whether a click at this point may start editing the caption. Only a report with
// RowSelect and without EditOnAnyRowClick is strict: there the click has to hit the first column's
// label, because the rest of the row serves for selecting.
bool TScCustomListView::MayEditFrom(int index, int x, int y) const {
  if (ReadOnly || index < 0 || index >= ItemCount()) return false;
  if (viewStyle_ != TViewStyle::vsReport || !RowSelect || EditOnAnyRowClick) return true;
  const Rect label = LabelRect(index);
  return x >= label.left && x < label.right && y >= label.top && y < label.bottom;
}

// Every click first cancels the edit still waiting, so the second click of a double click stops
// the edit the first one had prepared. A new wait begins only if the item was already focused and
// selected, and lasts the double-click time.
void TScCustomListView::ClickedItem(int index, int x, int y, bool wasFocusedAndSelected, int doubleClickMs) {
  editTimer_.Stop();
  clickedItem_ = nullptr;
  if (!wasFocusedAndSelected || !MayEditFrom(index, x, y)) return;
  clickedItem_ = Item(index);
  editTimer_.Start(doubleClickMs, true);
}

// ---- Geometry ----

int TScCustomListView::CellWidth() const {
  // The space either side of the picture is kept even without check boxes, so turning them on does
  // not change the grid.
  if (viewStyle_ == TViewStyle::vsIcon) return std::max(76, LargeImageSize() + 2 * (kCheckSize + 5));
  // These parts mirror IconRect and LabelRect: 2 before the box or picture, 4 after the picture
  // and 8 at the right edge. With pictures the label is left with exactly kLabelWidth.
  return 2 + (Checkboxes ? kCheckSize + 2 : 0) + SmallImageSize() + 4 + kLabelWidth + 8;
}

int TScCustomListView::CellHeight() const {
  // Adds up what IconRect and LabelRect lay out: 2 above the picture, 4 below it, two text lines,
  // and 4 under the label.
  if (viewStyle_ == TViewStyle::vsIcon) return 2 + LargeImageSize() + 4 + 2 * LineHeight + 4;
  return RowHeight;
}

// In the list view a line is a column of items running down, so the height decides; otherwise it
// is a row and the width decides. The result is at least 1, which callers rely on when they divide
// by it.
int TScCustomListView::CellsPerLine() const {
  if (viewStyle_ == TViewStyle::vsList) return std::max(1, ClientHeight / CellHeight());
  return std::max(1, ClientWidth / CellWidth());
}

int TScCustomListView::ContentHeight() const {
  const int per = CellsPerLine();
  // Rounds up so that a partly filled last line counts: 10 items at 4 per line give 13 / 4 = 3
  // lines.
  return (ItemCount() + per - 1) / per * CellHeight();
}

int TScCustomListView::ReportWidth() const {
  int width = 0;
  for (const TListColumn& c : columns_) width += c.Width;
  return width;
}

// Counts whole rows below the header; a row cut off at the bottom is left out, so MakeItemVisible
// never settles for half a row. It is at least 1 even in a window lower than the header.
int TScCustomListView::VisibleRows() const { return std::max(1, (ClientHeight - kHeaderHeight) / RowHeight); }

int TScCustomListView::ColumnAt(int x) const {
  if (viewStyle_ != TViewStyle::vsReport) return -1;
  int left = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (x >= left && x < left + columns_[i].Width) return static_cast<int>(i);
    left += columns_[i].Width;
  }
  return -1;
}

// Returns the column whose right edge lies within 3 pixels of x. The last match wins, so a column
// of width 0 can be grabbed again: with widths 50 and 0 both edges are at 50, and x = 50 gives
// column 1.
int TScCustomListView::DividerAt(int x) const {
  if (viewStyle_ != TViewStyle::vsReport) return -1;
  int found = -1;
  int right = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    right += columns_[i].Width;
    if (x >= right - 3 && x <= right + 3) found = static_cast<int>(i);
  }
  return found;
}

void TScCustomListView::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  columns_[static_cast<size_t>(column)].Width = std::max(0, width);
  Invalidate();
}

// The last column is refitted only when the drag ends; SetColumnWidth leaves it alone, so the
// columns do not shift under the mouse.
void TScCustomListView::EndColumnTrack() { StretchLastColumnNow(); }

void TScCustomListView::AutoSizeColumn(int column, const std::function<int(const QString&)>& textWidth) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  // The caption counts as well as the items, so the column does not get narrower than its header
  // text. The 12 extra pixels cover the 8 that painting takes off the column's width before it
  // fits the text.
  int widest = textWidth(columns_[static_cast<size_t>(column)].Caption) + 8 + 4;
  for (const auto& item : items_) {
    const QString text = column == 0 ? item->Caption : item->SubItems.value(column - 1);
    int w = textWidth(text) + 8 + 4;
    // The first column also holds the check box and the picture.
    if (column == 0 && viewStyle_ == TViewStyle::vsReport)
      w += 2 + (Checkboxes ? kCheckSize + 2 : 0) + (ItemImage ? SmallImageSize() + 4 : 0);
    widest = std::max(widest, w);
  }
  SetColumnWidth(column, widest);
  // The refit may override the measured width if this is the last column.
  StretchLastColumnNow();
}

// In the report a row is hit at any x, even to the right of the last column; the header and the
// space below the items give -1.
int TScCustomListView::ItemAt(int x, int y) const {
  if (viewStyle_ == TViewStyle::vsReport) {
    if (y < kHeaderHeight) return -1;
    const int index = TopRow + (y - kHeaderHeight) / RowHeight;
    return index < ItemCount() ? index : -1;
  }
  // Needed before dividing: integer division rounds toward zero, so -5 / CellWidth() would give 0
  // and hit the first cell.
  if (x < 0 || y < 0) return -1;
  const int per = CellsPerLine();
  int index = -1;
  if (viewStyle_ == TViewStyle::vsList) {
    // Below the last full cell of a column lies a strip with no item; without this test the sum
    // would run on into the next column. The icon layout has the same strip at its right edge.
    if (y >= per * CellHeight()) return -1;
    index = (LeftColumn + x / CellWidth()) * per + y / CellHeight();
  } else {
    if (x >= per * CellWidth()) return -1;
    index = (y + ScrollY) / CellHeight() * per + x / CellWidth();
  }
  return index < ItemCount() ? index : -1;
}

// The rectangle is in client coordinates with the scroll offset taken off, so it may lie outside
// the window, and the index is not checked. In the list view with 10 items per column and
// LeftColumn 1, index 23 is in column 2, row 3: left is one cell width, top three cell heights.
Rect TScCustomListView::ItemRect(int index) const {
  if (viewStyle_ == TViewStyle::vsReport) {
    const int top = kHeaderHeight + (index - TopRow) * RowHeight;
    return Rect{0, top, ReportWidth(), top + RowHeight};
  }
  const int per = CellsPerLine();
  const int w = CellWidth();
  const int h = CellHeight();
  if (viewStyle_ == TViewStyle::vsList) {
    const int left = (index / per - LeftColumn) * w;
    const int top = index % per * h;
    return Rect{left, top, left + w, top + h};
  }
  const int left = index % per * w;
  const int top = index / per * h - ScrollY;
  return Rect{left, top, left + w, top + h};
}

Rect TScCustomListView::IconRect(int index) const {
  const Rect r = ItemRect(index);
  if (viewStyle_ == TViewStyle::vsIcon) {
    const int size = LargeImageSize();
    const int left = r.left + (r.Width() - size) / 2;
    return Rect{left, r.top + 2, left + size, r.top + 2 + size};
  }
  const int size = SmallImageSize();
  const int left = r.left + 2 + (Checkboxes ? kCheckSize + 2 : 0);
  const int top = r.top + (r.Height() - size) / 2;
  // Without pictures the rectangle has no width, so LabelRect starts right where the picture would
  // have been.
  return Rect{left, top, left + (ItemImage ? size : 0), top + size};
}

Rect TScCustomListView::LabelRect(int index) const {
  const Rect r = ItemRect(index);
  if (viewStyle_ == TViewStyle::vsIcon) {
    const int top = r.top + 2 + LargeImageSize() + 4;
    return Rect{r.left + 1, top, r.right - 1, top + 2 * LineHeight};
  }
  const int left = IconRect(index).right + (ItemImage ? 4 : 0);
  const int right = viewStyle_ == TViewStyle::vsReport ? (columns_.empty() ? r.right : columns_[0].Width) : r.right - 8;
  // A first column narrower than its check box and picture would put right before left; the label
  // is then empty instead of having a negative width.
  return Rect{left, r.top, std::max(left, right), r.bottom};
}

// Brings the offsets back into range after a scroll, so callers may add or subtract freely first.
// With 100 items and 20 visible rows, TopRow stays within 0 .. 80; when everything fits, the limit
// is 0.
void TScCustomListView::ClampScroll() {
  const int count = ItemCount();
  TopRow = std::clamp(TopRow, 0, std::max(0, count - VisibleRows()));
  ScrollY = std::clamp(ScrollY, 0, std::max(0, ContentHeight() - ClientHeight));
  if (viewStyle_ == TViewStyle::vsList) {
    const int per = CellsPerLine();
    const int columns = (count + per - 1) / per;
    LeftColumn = std::clamp(LeftColumn, 0, std::max(0, columns - std::max(1, ClientWidth / CellWidth())));
  } else {
    LeftColumn = 0;
  }
}

bool TScCustomListView::DragAutoScroll(int x, int y, std::int64_t nowMs) {
  // At most one step every 100 ms, however often the drag reports a move. The time is noted even
  // if the step then moves nothing.
  if (nowMs - lastAutoScroll_ < 100) return false;
  lastAutoScroll_ = nowMs;
  const int top = TopRow, left = LeftColumn, scrollY = ScrollY;
  // WheelStep divided by its line count is one picture's height, the step in pixels for the views
  // that scroll by ScrollY.
  const int line = std::max(1, WheelStep() / kScWheelScrollLines);
  const int dy = y < 20 ? -1 : (y > ClientHeight - 20 ? 1 : 0);
  const int dx = x < 26 ? -1 : (x > ClientWidth - 26 ? 1 : 0);
  switch (viewStyle_) {
    case TViewStyle::vsReport: TopRow += dy; break;
    case TViewStyle::vsList: LeftColumn += dx; break;
    default: ScrollY += dy * line; break;
  }
  ClampScroll();
  const bool moved = top != TopRow || left != LeftColumn || scrollY != ScrollY;
  if (moved) Invalidate();
  return moved;
}

// Marks this item and clears the mark on all others, so null removes the highlight. It redraws
// only if a mark really changed, since a drag may ask for the same item again and again.
void TScCustomListView::SetDropHighlight(TListItem* item) {
  bool changed = false;
  for (auto& it : items_) {
    const bool on = it.get() == item;
    changed = changed || it->DropHighlighted != on;
    it->DropHighlighted = on;
  }
  if (changed) Invalidate();
}

// Scrolls by the least amount that shows the item whole: one above the view goes to the top, one
// below it to the bottom. With 10 visible rows and TopRow 0, index 25 gives TopRow 16, so rows 16
// .. 25 show.
void TScCustomListView::MakeItemVisible(int index) {
  if (index < 0 || index >= ItemCount()) return;
  switch (viewStyle_) {
    case TViewStyle::vsReport: {
      const int rows = VisibleRows();
      if (index < TopRow) TopRow = index;
      if (index >= TopRow + rows) TopRow = index - rows + 1;
      break;
    }
    case TViewStyle::vsList: {
      const int column = index / CellsPerLine();
      const int columns = std::max(1, ClientWidth / CellWidth());
      if (column < LeftColumn) LeftColumn = column;
      if (column >= LeftColumn + columns) LeftColumn = column - columns + 1;
      break;
    }
    default: {
      const int top = index / CellsPerLine() * CellHeight();
      if (top < ScrollY) ScrollY = top;
      if (top + CellHeight() > ScrollY + ClientHeight) ScrollY = top + CellHeight() - ClientHeight;
      break;
    }
  }
  ClampScroll();
  Invalidate();
}

// Gives the item a key leads to, without moving the focus. An empty list gives -1, an index out of
// range starts at 0, and a key not handled here returns the same index.
int TScCustomListView::NextIndex(int index, int qtKey) const {
  const int count = ItemCount();
  if (count == 0) return -1;
  if (index < 0 || index >= count) return 0;
  const int per = CellsPerLine();
  int step = 0;  // arrows: stay put past an edge
  int page = 0;  // page keys: stop at the first or last item
  switch (viewStyle_) {
    case TViewStyle::vsReport:
      if (qtKey == Qt::Key_Up) step = -1;
      if (qtKey == Qt::Key_Down) step = 1;
      // One less than a full page, so one row of the old page stays in view.
      page = VisibleRows() - 1;
      break;
    case TViewStyle::vsList:
      if (qtKey == Qt::Key_Up) step = -1;
      if (qtKey == Qt::Key_Down) step = 1;
      if (qtKey == Qt::Key_Left) step = -per;
      if (qtKey == Qt::Key_Right) step = per;
      page = per * std::max(1, ClientWidth / CellWidth() - 1);
      break;
    default:
      if (qtKey == Qt::Key_Left) step = -1;
      if (qtKey == Qt::Key_Right) step = 1;
      if (qtKey == Qt::Key_Up) step = -per;
      if (qtKey == Qt::Key_Down) step = per;
      page = per * std::max(1, ClientHeight / CellHeight() - 1);
      break;
  }
  page = std::max(1, page);
  switch (qtKey) {
    case Qt::Key_Home: return 0;
    case Qt::Key_End: return count - 1;
    case Qt::Key_PageUp: return std::max(0, index - page);
    case Qt::Key_PageDown: return std::min(count - 1, index + page);
    default: break;
  }
  // An arrow that would leave the list does nothing instead of stopping at the end: with 10 items,
  // 4 per row, Down from index 7 would reach 11 and stays at 7.
  const int to = index + step;
  return to >= 0 && to < count ? to : index;
}

int TScCustomListView::WheelStep() const {
  const int h = viewStyle_ == TViewStyle::vsIcon ? LargeImageSize() : SmallImageSize();
  return kScWheelScrollLines * h;
}

void TScCustomListView::Wheel(bool down) {
  const int sign = down ? 1 : -1;
  const int step = WheelStep();
  switch (viewStyle_) {
    // The pixel step is rounded to the nearest whole row but is at least one: a step of 48 with
    // rows of 18 gives (48 + 9) / 18 = 3 rows.
    case TViewStyle::vsReport: TopRow += sign * std::max(1, (step + RowHeight / 2) / RowHeight); break;
    // The list's items run in columns: the step moves whole columns sideways.
    case TViewStyle::vsList: LeftColumn += sign * std::max(1, (step + CellWidth() / 2) / CellWidth()); break;
    default: ScrollY += sign * step; break;
  }
  ClampScroll();
  Invalidate();
}

// ---- Painting ----

Rect TScCustomListView::SortMarkRect(const Rect& text) {
  // The size follows the height of the text box. For top 2 and bottom 18, c is 9 and the mark runs
  // from 4 to 13, 10 pixels wide.
  const int c = (text.top + text.bottom) / 2 - 1;
  const int top = (text.top + text.bottom - c) / 2 - 1;
  return Rect{text.left, top, text.left + c + 1, top + c};
}

void TScCustomListView::DrawSortMark(Canvas& canvas, int index, const Rect& rect) const {
  if (index != sortColumn_ || index < 0 || index >= static_cast<int>(columns_.size())) return;
  // A column no wider than twice the mark shows none, so the mark cannot crowd out the caption: a
  // 10 pixel mark needs a column of at least 21.
  if (columns_[static_cast<size_t>(index)].Width <= 2 * rect.Width()) return;
  // The triangle fills the lower three quarters of the mark's box, and the odd width gives it a
  // middle pixel for its tip: height 9 gives h = 6 and w = 11, with the tip at left + 5. It points
  // up for ascending order.
  const int h = rect.Height() * 3 / 4;
  const int w = 2 * h - 1;
  const int left = rect.left;
  const int top = rect.bottom - h;
  canvas.SetPen(Pen{clBtnShadow});
  canvas.SetBrush(Brush{clBtnShadow});
  if (sortOrder_ == TScSortOrder::soAscending)
    canvas.Polygon({{left + w / 2, top}, {left, top + h - 1}, {left + w - 1, top + h - 1}});
  else
    canvas.Polygon({{left + w / 2, top + h - 1}, {left, top}, {left + w - 1, top}});
}

void TScCustomListView::DrawHeaderSection(Canvas& canvas, int index, const Rect& rect) const {
  canvas.Save();
  Font font = canvas.GetFont();
  font.color = clBtnText;
  canvas.SetFont(font);
  canvas.SetBrush(Brush{clBtnFace});
  canvas.FillRect(rect);
  PaintCtl3DBorder(canvas, rect, false);
  const Rect r = Shrunk(rect, 2, 2);
  // The background and border are already drawn, so the handler only fills the inside. This way
  // out needs its own Restore, or the saved canvas state would stay open.
  if (!StandardHeaderPainting) {
    if (OnPaintHeaderSection) GuardedCall(Sender, [&] { OnPaintHeaderSection(Sender, canvas, index, r); });
    canvas.Restore();
    return;
  }
  canvas.IntersectClipRect(r);
  const TListColumn& column = columns_[static_cast<size_t>(index)];
  Rect text = Shrunk(r, 4, 0);
  if (column.ImageIndex >= 0 && SmallImage)
    if (const Bitmap* image = SmallImage(column.ImageIndex)) {
      canvas.Draw(text.left, text.top, *image);
      // The caption and the sort mark are both placed from text.left, so moving it keeps them
      // clear of the picture.
      text.left += image->Width() + 4;
    }
  canvas.SetBkMode(BkMode::Transparent);
  const bool sorted = index == sortColumn_;
  const int textHeight = canvas.TextHeight("Wg");
  // Fits, aligns and draws the caption in the given box and returns the drawn width, which the
  // right-of-text case needs to place the mark.
  auto caption = [&](Rect box) {
    const std::string fitted = FitText(canvas, column.Caption, box.Width());
    const int width = canvas.TextWidth(fitted);
    int x = box.left;
    if (column.Alignment == TAlignmentH::taRightJustify) x = box.right - width;
    if (column.Alignment == TAlignmentH::taCenter) x = box.left + (box.Width() - width) / 2;
    canvas.TextOut(x, box.top + (box.Height() - textHeight) / 2, fitted);
    return width;
  };
  switch (SortMarkPlacement) {
    case TScSortMarkPlacement::smpLeftOfText:
      if (sorted && column.Width > 15) {
        const Rect mark = SortMarkRect(text);
        DrawSortMark(canvas, index, mark);
        // Narrowing the box before the caption is drawn keeps text and mark 5 pixels apart in
        // every alignment.
        text.left = mark.right + 5;
      }
      caption(text);
      break;
    case TScSortMarkPlacement::smpRightOfText:
      if (column.Alignment == TAlignmentH::taLeftJustify) {
        const int width = caption(text);
        if (sorted) DrawSortMark(canvas, index, Moved(SortMarkRect(text), width + 5));
      } else {
        if (sorted) {
          Rect line = text;
          line.top = text.top + (text.Height() - textHeight) / 2;
          line.bottom = line.top + textHeight;
          Rect mark = SortMarkRect(text);
          // Shifts the mark so that its right edge ends 5 pixels inside the box: with text.right
          // 96 and a mark at 6 .. 16 it moves by 75, to 81 .. 91.
          mark = Moved(mark, text.right - 5 - mark.right);
          DrawSortMark(canvas, index, mark);
          if (column.Alignment == TAlignmentH::taRightJustify) {
            text.right = mark.left - 5;
          } else {
            // The same amount is taken from both sides so that the caption stays centred in the
            // column.
            text.left += mark.Width() + 5;
            text.right -= mark.Width() + 5;
          }
        }
        caption(text);
      }
      break;
    case TScSortMarkPlacement::smpRightEdge:
      if (sorted) {
        Rect mark = SortMarkRect(text);
        mark = Moved(mark, text.right - 5 - mark.right);
        DrawSortMark(canvas, index, mark);
        text.right = mark.left - 5;
      }
      caption(text);
      break;
    case TScSortMarkPlacement::smpNone: caption(text); break;
  }
  canvas.Restore();
}

void TScCustomListView::PaintItem(Canvas& canvas, int index) const {
  const TListItem* item = Item(index);
  const bool icon = viewStyle_ == TViewStyle::vsIcon;
  const Rect label = LabelRect(index);
  Font font = canvas.GetFont();
  // Cut or disabled wins over selection. The highlight text colour is used only where the bar
  // below is drawn in the highlight colour, that is with focus or under a drop; a selection
  // without focus has a clBtnFace bar and keeps the normal text.
  font.color = item->Cut || !Enabled()
                   ? clBtnShadow
                   : ((item->Selected && Focused()) || item->DropHighlighted ? kHighlightText : kWindowText);
  canvas.SetFont(font);
  if (Checkboxes) {
    const Rect box = CheckBoxRect(index);
    canvas.SetBrush(Brush{clWindow});
    canvas.FillRect(box);
    PaintCtl3DBorder(canvas, box, true);
    if (item->Checked) {
      canvas.SetPen(Pen{kWindowText, 2, PenStyle::Solid});
      canvas.MoveTo(box.left + 3, box.top + 6);
      canvas.LineTo(box.left + 5, box.top + 9);
      canvas.LineTo(box.right - 3, box.top + 3);
    }
  }
  if (ItemImage)
    if (const Bitmap* image = ItemImage(item, icon)) canvas.StretchDraw(IconRect(index), *image);
  // The 4 pixels are the 2 left free on either side of the text inside the bar.
  const std::string text = FitText(canvas, item->Caption, label.Width() - 4);
  const int width = canvas.TextWidth(text);
  Rect back = label;
  // The bar hugs the centred text in the icon view and ends with the text in the list views; in
  // the report it keeps the full label area.
  if (icon) {
    back.left = label.left + (label.Width() - width) / 2 - 2;
    back.right = back.left + width + 4;
    back.bottom = back.top + LineHeight + 2;
  } else if (viewStyle_ != TViewStyle::vsReport) {
    back.right = std::min(label.right, label.left + width + 4);
  }
  if (item->Selected || item->DropHighlighted) {
    canvas.SetBrush(Brush{Focused() || item->DropHighlighted ? clHighlight : clBtnFace});
    canvas.FillRect(back);
  }
  canvas.TextOut(back.left + 2, back.top + (icon ? 1 : (back.Height() - canvas.TextHeight("Wg")) / 2), text);
}

void TScCustomListView::PaintReportRow(Canvas& canvas, int index) const {
  const TListItem* item = Item(index);
  const Rect row = ItemRect(index);
  if (item->Selected && RowSelect) {
    // The bar for the whole row goes down first, since PaintItem and the sub-items draw their text
    // over it.
    canvas.SetBrush(Brush{Focused() ? clHighlight : clBtnFace});
    canvas.FillRect(row);
  }
  canvas.Save();
  // Keeps the caption out of the second column. Without columns the whole row is open to it.
  canvas.IntersectClipRect(Rect{0, row.top, columns_.empty() ? row.right : columns_[0].Width - 2, row.bottom});
  PaintItem(canvas, index);
  canvas.Restore();
  Font font = canvas.GetFont();
  // Sub-items take the highlight text colour only with RowSelect, because otherwise the bar ends
  // with the first column and they stand on the plain background.
  font.color =
      item->Cut || !Enabled() ? clBtnShadow : (item->Selected && RowSelect && Focused() ? kHighlightText : kWindowText);
  canvas.SetFont(font);
  int x = columns_.empty() ? 0 : columns_[0].Width;
  for (size_t c = 1; c < columns_.size(); ++c) {
    const TListColumn& column = columns_[c];
    // Column c shows SubItems[c - 1]; value() gives an empty text where the item has fewer. The 8
    // pixels are the margins of 4 on both sides.
    const std::string text = FitText(canvas, item->SubItems.value(static_cast<qsizetype>(c) - 1), column.Width - 8);
    const int w = canvas.TextWidth(text);
    int tx = x + 4;
    if (column.Alignment == TAlignmentH::taRightJustify) tx = x + column.Width - 4 - w;
    if (column.Alignment == TAlignmentH::taCenter) tx = x + (column.Width - w) / 2;
    canvas.Save();
    canvas.IntersectClipRect(Rect{x, row.top, x + column.Width - 2, row.bottom});
    canvas.TextOut(tx, row.top + (row.Height() - canvas.TextHeight("Wg")) / 2, text);
    canvas.Restore();
    x += column.Width;
  }
}

void TScCustomListView::Paint(Canvas& canvas, int width, int height) const {
  // The state's colour: DisabledColor while disabled, the items on it.
  canvas.SetBrush(Brush{Color()});
  canvas.FillRect(Rect{0, 0, width, height});
  canvas.SetBkMode(BkMode::Transparent);
  if (viewStyle_ == TViewStyle::vsReport) {
    for (int index = TopRow; index < ItemCount(); ++index) {
      // Rows only go further down from here, so the first one below the window ends the loop.
      if (ItemRect(index).top > height) break;
      PaintReportRow(canvas, index);
    }
    int left = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      DrawHeaderSection(canvas, static_cast<int>(i), Rect{left, 0, left + columns_[i].Width, kHeaderHeight});
      left += columns_[i].Width;
    }
    // The header strip is continued to the window's edge with an empty section when the columns do
    // not reach it.
    if (left < width) {
      canvas.SetBrush(Brush{clBtnFace});
      canvas.FillRect(Rect{left, 0, width, kHeaderHeight});
      PaintCtl3DBorder(canvas, Rect{left, 0, width, kHeaderHeight}, false);
    }
    return;
  }
  for (int index = 0; index < ItemCount(); ++index) {
    const Rect r = ItemRect(index);
    // Every item is visited, and those fully outside the window are skipped before any drawing.
    if (r.bottom <= 0 || r.right <= 0 || r.top >= height || r.left >= width) continue;
    canvas.Save();
    canvas.IntersectClipRect(r);
    PaintItem(canvas, index);
    canvas.Restore();
  }
}

// ---- Context menus ----

void TScCustomListView::DoItemPopup(TListItem* item, Point pos, QObject*& menu) {
  // The menu is passed by reference, so what the handler leaves in it is what ShowItemPopup opens;
  // null opens none.
  if (OnItemPopup) GuardedCall(Sender, [&] { OnItemPopup(Sender, item, pos, menu); });
}

void TScCustomListView::ShowPlainMenu(Point pos) {
  if (PopupMenu && ShowMenu) ShowMenu(PopupMenu, pos);
}

void TScCustomListView::ShowItemPopup(Point pos) {
  QObject* menu = PopupMenu;
  DoItemPopup(ItemFocused(), pos, menu);
  // Set even if no menu opens, so that a ContextMenuRequest following the same right click does
  // not ask the handler a second time.
  menuShown_ = true;
  if (menu && ShowMenu) ShowMenu(menu, pos);
}

// Serves the mouse and the keyboard; rightClickOnItem_ tells them apart. A right click on empty
// space while an item still has the focus passes the first test too, but RightClick has cleared
// the selection, so no target is found and the plain menu opens at pos.
void TScCustomListView::ShowContextMenu(Point pos) {
  TListItem* focused = ItemFocused();
  if (!focused || rightClickOnItem_) {
    if (rightClickOnItem_) {
      ShowItemPopup(pos);
    } else {
      ShowPlainMenu(pos);
      menuShown_ = true;
    }
    return;
  }
  // From the keyboard: the item's menu at the centre of its picture.
  TListItem* target = focused->Selected ? focused : Selected();
  if (!target) {
    ShowPlainMenu(pos);
    return;
  }
  const Rect icon = IconRect(IndexOf(target));
  ShowItemPopup(Point{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2});
}

void TScCustomListView::RightClick(int x, int y) {
  const int index = ItemAt(x, y);
  if (index < 0) {
    // A click on empty space leaves nothing selected.
    ClearSelection();
  } else {
    // A right click on a selected item keeps the whole selection, so the menu can act on all of
    // it; on another item it selects that one alone.
    FocusItem(index, Item(index)->Selected);
  }
  // True only during the ShowContextMenu call, so a later call from the keyboard is not taken for
  // a mouse click.
  rightClickOnItem_ = index >= 0;
  ShowContextMenu(Point{x, y});
  rightClickOnItem_ = false;
}

// Tells whether a menu was shown for this click and PopupMenu is set, and lowers the flag so that
// the next context menu request is served again.
bool TScCustomListView::RightButtonUp() {
  const bool shown = menuShown_ && PopupMenu;
  menuShown_ = false;
  return shown;
}

void TScCustomListView::ContextMenuRequest(bool keyboard, Point pos) {
  // Ignores the request if RightClick has already dealt with it, or if there is no selected or no
  // focused item.
  if (menuShown_ || !Selected() || !ItemFocused()) return;
  if (keyboard)
    ShowContextMenu(Point{0, 0});
  else
    ShowItemPopup(pos);
}

bool TScCustomListView::KeyDown(int qtKey, Qt::KeyboardModifiers shift) {
  // Other modifiers, such as the keypad's, are masked out so that they do not prevent a match.
  const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if ((qtKey == Qt::Key_Menu && mods == Qt::NoModifier) || (qtKey == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
    ShowContextMenu(Point{0, 0});
    menuShown_ = false;  // no right button follows a key
    return true;
  }
  return false;
}

// ---- Info tips ----

TScCustomListView::InfoTip TScCustomListView::UpdateInfoTip(int x, int y, bool foreground) const {
  InfoTip tip;
  if (!OnInfoTip) return tip;
  const int index = ItemAt(x, y);
  if (index < 0) return tip;
  TListItem* item = Item(index);
  // The caption is the text offered to the handler, which may replace it; emptying it suppresses
  // the tip. The handler is called even when foreground is false, though nothing is shown then.
  tip.text = item->Caption;
  GuardedCall(Sender, [&] { OnInfoTip(Sender, item, tip.text); });
  if (!foreground || tip.text.isEmpty()) return InfoTip{};
  const Rect r = ItemRect(index);
  // The tip starts 5 pixels in from the item's left edge and 3 above its bottom, so it slightly
  // overlaps the item.
  tip.pos = Point{r.left + 5, r.top + r.Height() - 3};
  tip.visible = true;
  return tip;
}

}  // namespace vandrel
