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

}  // namespace vandrel
