#include "controls/ScListView.h"

#include <algorithm>

namespace vandrel {

TScCustomListView::TScCustomListView() = default;
TScCustomListView::~TScCustomListView() = default;

TListItem* TScCustomListView::AddItem(const QString& caption) {
  items_.push_back(std::make_unique<TListItem>());
  items_.back()->Caption = caption;
  Invalidate();
  return items_.back().get();
}

void TScCustomListView::DeleteItem(int index) {
  if (index < 0 || index >= ItemCount()) return;
  items_.erase(items_.begin() + index);
  Invalidate();
}

void TScCustomListView::ClearItems() {
  for (int i = ItemCount(); i-- > 0;) DeleteItem(i);
}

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

void TScCustomListView::SetSortColumn(int column) {
  if (StoreChanged(sortColumn_, column)) Invalidate();
}

void TScCustomListView::SetSortOrder(TScSortOrder order) {
  if (StoreChanged(sortOrder_, order)) Invalidate();
}

int TScCustomListView::CompareItems(const TListItem* a, const TListItem* b, int column) {
  if (!a || !b || column < 0) return 0;
  auto text = [column](const TListItem* item) {
    if (column == 0) return item->Caption;
    return column - 1 < item->SubItems.size() ? item->SubItems[column - 1] : QString();
  };
  const QString ta = text(a);
  const QString tb = text(b);
  int r = ta.compare(tb, Qt::CaseInsensitive);
  r = r < 0 ? -1 : (r > 0 ? 1 : 0);
  // Empty texts sort after all others.
  if (r > 0 && tb.isEmpty()) return -1;
  if (r < 0 && ta.isEmpty()) return 1;
  return r;
}

void TScCustomListView::CustomSort(const std::function<int(const TListItem*, const TListItem*)>& compare) {
  std::stable_sort(items_.begin(), items_.end(),
                   [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
  Invalidate();
}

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

void TScCustomListView::StretchLastColumnNow() {
  if (!stretchLastColumn_ || columns_.empty()) return;
  int sum = 0;
  for (size_t i = 0; i + 1 < columns_.size(); ++i) sum += columns_[i].Width;
  int width = ClientWidth;
  if (items_.empty()) width -= ScrollBarWidth;
  if (sum < width) columns_.back().Width = width - sum > 4 ? width - sum : 5;
  Invalidate();
}

int TScCustomListView::ColumnAt(int x) const {
  int left = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (x >= left && x < left + columns_[i].Width) return static_cast<int>(i);
    left += columns_[i].Width;
  }
  return -1;
}

int TScCustomListView::ItemAt(int y) const {
  if (y < kHeaderHeight) return -1;
  const int index = TopRow + (y - kHeaderHeight) / RowHeight;
  return index < ItemCount() ? index : -1;
}

Rect TScCustomListView::ItemRect(int index) const {
  int width = 0;
  for (const TListColumn& c : columns_) width += c.Width;
  const int top = kHeaderHeight + (index - TopRow) * RowHeight;
  return Rect{0, top, width, top + RowHeight};
}

void TScCustomListView::Paint(Canvas& canvas, int width, int height) const {
  canvas.SetBrush(Brush{Color()});
  canvas.FillRect(Rect{0, 0, width, height});
  canvas.SetBkMode(BkMode::Transparent);
  // The header, with the sort mark on the sort column.
  int left = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    const TListColumn& c = columns_[i];
    const Rect r{left, 0, left + c.Width, kHeaderHeight};
    canvas.SetBrush(Brush{clBtnFace});
    canvas.FillRect(r);
    canvas.SetPen(Pen{clBtnShadow});
    canvas.MoveTo(r.right - 1, r.top);
    canvas.LineTo(r.right - 1, r.bottom);
    canvas.MoveTo(r.left, r.bottom - 1);
    canvas.LineTo(r.right, r.bottom - 1);
    canvas.TextOut(r.left + 4, r.top + 2, c.Caption.toStdString());
    const int h = (kHeaderHeight - 8) * 3 / 4;
    const int w = 2 * h - 1;
    if (static_cast<int>(i) == sortColumn_ && c.Width > 2 * (w + 8)) {
      const int x = r.right - 8 - w;
      const int y = r.top + (kHeaderHeight - h) / 2;
      canvas.SetBrush(Brush{clBtnShadow});
      if (sortOrder_ == TScSortOrder::soAscending)
        canvas.Polygon({{x + w / 2, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}});
      else
        canvas.Polygon({{x + w / 2, y + h - 1}, {x, y}, {x + w - 1, y}});
    }
    left += c.Width;
  }
  // The rows.
  for (int index = TopRow; index < ItemCount(); ++index) {
    const Rect row = ItemRect(index);
    if (row.top > height) break;
    const TListItem* item = Item(index);
    Font font = canvas.GetFont();
    font.color = item->Cut || !Enabled() ? clBtnShadow : (item->Selected && Focused() ? clWhite : clBlack);
    canvas.SetFont(font);
    if (item->Selected) {
      canvas.SetBrush(Brush{Focused() ? clHighlight : clBtnFace});
      canvas.FillRect(row);
    }
    int x = 0;
    for (size_t c = 0; c < columns_.size(); ++c) {
      const QString text = c == 0 ? item->Caption : item->SubItems.value(static_cast<qsizetype>(c) - 1);
      const std::string utf8 = text.toStdString();
      const int tx = columns_[c].Alignment == TAlignmentH::taRightJustify
                         ? x + columns_[c].Width - 4 - canvas.TextWidth(utf8)
                         : x + 4;
      canvas.Save();
      canvas.IntersectClipRect(Rect{x, row.top, x + columns_[c].Width - 2, row.bottom});
      canvas.TextOut(tx, row.top + 1, utf8);
      canvas.Restore();
      x += columns_[c].Width;
    }
  }
}

}  // namespace vandrel
