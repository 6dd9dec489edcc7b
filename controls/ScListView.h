#pragma once

// TScCustomListView: the styled list view's state: columns, items, sorting by
// the clicked column (empty texts last), the last column stretched to the
// client width, the sort mark, the item context-menu protocol.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ScStateColors.h"
#include "platform/canvas/Canvas.h"
#include "platform/forms/Events.h"

namespace vandrel {

enum class TScSortOrder { soAscending, soDescending };
enum class TAlignmentH { taLeftJustify, taRightJustify, taCenter };

struct TListColumn {
  QString Caption;
  int Width = 50;
  TAlignmentH Alignment = TAlignmentH::taLeftJustify;
};

struct TListItem {
  QString Caption;
  QStringList SubItems;
  void* Data = nullptr;
  bool Selected = false;
  bool Focused = false;
  bool Cut = false;
  int ImageIndex = -1;
  int OverlayIndex = -1;
};

class TScCustomListView : public TScStateColoredControl {
 public:
  TScCustomListView();
  ~TScCustomListView() override;

  // ---- Columns ----
  std::vector<TListColumn>& Columns() { return columns_; }
  const std::vector<TListColumn>& Columns() const { return columns_; }
  // ---- Items ----
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TListItem* Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  TListItem* AddItem(const QString& caption);
  virtual void DeleteItem(int index);
  void ClearItems();
  int IndexOf(const TListItem* item) const;
  std::vector<TListItem*> SelectedItems() const;
  TListItem* Selected() const;
  TListItem* ItemFocused() const;
  virtual void SelectAll();
  void ClearSelection();

  // ---- Sorting ----
  bool SortOnColumnClick = false;
  int SortColumn() const { return sortColumn_; }
  void SetSortColumn(int column);
  TScSortOrder SortOrder() const { return sortOrder_; }
  void SetSortOrder(TScSortOrder order);
  // A header click: with SortOnColumnClick the items sort by the column, a
  // second click on it descending, the next ascending again.
  virtual void ColClick(int column);
  // Column c of two items, ignoring case; an empty text sorts after the others.
  static int CompareItems(const TListItem* a, const TListItem* b, int column);
  void CustomSort(const std::function<int(const TListItem*, const TListItem*)>& compare);

  // ---- The last column ----
  bool StretchLastColumn() const { return stretchLastColumn_; }
  virtual void SetStretchLastColumn(bool value);
  // Widens the last column to the rest of the client width (never below 5).
  void StretchLastColumnNow();
  int ClientWidth = 300;
  int ScrollBarWidth = 16;

  // ---- Geometry and painting (report view) ----
  static constexpr int kHeaderHeight = 18;
  int RowHeight = 17;
  int TopRow = 0;
  // The column under x in the header, -1 none; the item index at y, -1 none.
  int ColumnAt(int x) const;
  int ItemAt(int y) const;
  Rect ItemRect(int index) const;
  void Paint(Canvas& canvas, int width, int height) const;

  std::function<void(int column)> OnColumnClick;
  NotifyEvent OnChange;

 protected:
  std::vector<TListColumn> columns_;
  std::vector<std::unique_ptr<TListItem>> items_;

 private:
  int sortColumn_ = -1;
  TScSortOrder sortOrder_ = TScSortOrder::soAscending;
  int lastSortedColumn_ = -1;
  bool stretchLastColumn_ = true;
};

}  // namespace vandrel
