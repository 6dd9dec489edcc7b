#pragma once

// TScCustomListView: the styled list view's state: columns, items, four view
// styles (large icons, small icons, a list in columns, the report), sorting
// by the clicked column (empty texts last) with a mark in the header, the
// last column stretched to the client width, check boxes whose change may be
// refused, one context-menu protocol for mouse and keyboard, info tips, and
// the wheel scrolling by the height of the view's images.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ScStateColors.h"
#include "controls/ScTimer.h"
#include "platform/canvas/Canvas.h"
#include "platform/forms/Events.h"

class QObject;

namespace vandrel {

enum class TScSortOrder { soAscending, soDescending };
enum class TScSortMarkPlacement { smpNone, smpLeftOfText, smpRightOfText, smpRightEdge };
enum class TAlignmentH { taLeftJustify, taRightJustify, taCenter };
enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

struct TListColumn {
  QString Caption;
  int Width = 50;
  TAlignmentH Alignment = TAlignmentH::taLeftJustify;
  int ImageIndex = -1;  // a picture of the small images before the caption
};

struct TListItem {
  QString Caption;
  QStringList SubItems;
  void* Data = nullptr;
  bool Selected = false;
  bool Focused = false;
  bool Cut = false;
  bool Checked = false;
  bool DropHighlighted = false;  // the target of a drag over the list
  int ImageIndex = -1;
  int OverlayIndex = -1;
};

class TScCustomListView;
// A menu for an item may be replaced or cleared by the handler.
using ListItemPopupEvent = std::function<void(QObject* sender, TListItem* item, Point pos, QObject*& menu)>;
using ListInfoTipEvent = std::function<void(QObject* sender, TListItem* item, QString& text)>;
using ListItemCheckChangingEvent = std::function<void(QObject* sender, TListItem* item, bool checked, bool& allow)>;
using ListItemEvent = std::function<void(QObject* sender, TListItem* item)>;
using PaintHeaderSectionEvent = std::function<void(QObject* sender, Canvas& canvas, int index, Rect rect)>;

class TScCustomListView : public TScStateColoredControl {
 public:
  TScCustomListView();
  ~TScCustomListView() override;

  QObject* Sender = nullptr;
  // A list has no read-only colours and no flat buttons for a controller to set.
  bool HasFrameProperty(TScFrameControllerPropertyConnection member) const override {
    return IsListFrameProperty(member);
  }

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
  // Focuses and selects the item at index (adding to the selection with
  // extend) and brings it into view.
  void FocusItem(int index, bool extend);

  // ---- View style ----
  TViewStyle ViewStyle() const { return viewStyle_; }
  virtual void SetViewStyle(TViewStyle style);
  // The heights of the large and small images; 0 or less without images.
  int LargeImageHeight = 0;
  int SmallImageHeight = 0;
  int LargeImageSize() const { return LargeImageHeight > 0 ? LargeImageHeight : 32; }
  int SmallImageSize() const { return SmallImageHeight > 0 ? SmallImageHeight : 16; }
  // An item's picture (large for the icon view), nullptr for none; a
  // column's picture by its image index among the small images.
  std::function<const Bitmap*(const TListItem* item, bool large)> ItemImage;
  std::function<const Bitmap*(int imageIndex)> SmallImage;

  // ---- Sorting ----
  bool SortOnColumnClick = false;
  int SortColumn() const { return sortColumn_; }
  void SetSortColumn(int column);
  TScSortOrder SortOrder() const { return sortOrder_; }
  void SetSortOrder(TScSortOrder order);
  TScSortMarkPlacement SortMarkPlacement = TScSortMarkPlacement::smpRightOfText;
  // False hands every header section to OnPaintHeaderSection.
  bool StandardHeaderPainting = true;
  // A header click: with SortOnColumnClick the items sort by the column, a
  // second click on it descending, the next ascending again.
  virtual void ColClick(int column);
  // Column c of two items, ignoring the case of ASCII letters; an empty text
  // sorts after the others.
  static int CompareItems(const TListItem* a, const TListItem* b, int column);
  void CustomSort(const std::function<int(const TListItem*, const TListItem*)>& compare);

  // ---- The last column ----
  bool StretchLastColumn() const { return stretchLastColumn_; }
  virtual void SetStretchLastColumn(bool value);
  // In report view widens the last column to the rest of the client width
  // (never below 5); the scroll bar's width is left free while the list has
  // no items or while the form is still being loaded (its items may follow).
  void StretchLastColumnNow();
  void Loaded() override;
  int ClientWidth = 300;
  int ClientHeight = 200;
  int ScrollBarWidth = 16;

  // ---- Check boxes ----
  bool Checkboxes = false;
  // OnItemCheckChanging may refuse; true when the box now shows checked.
  bool SetItemChecked(TListItem* item, bool checked);
  Rect CheckBoxRect(int index) const;
  static constexpr int kCheckSize = 13;

  // ---- Label editing ----
  bool RowSelect = false;
  bool ReadOnly = false;
  bool EditOnAnyRowClick = false;
  // A click at (x, y) on the item may start editing its label: in report
  // view with RowSelect only on the label, unless EditOnAnyRowClick.
  bool MayEditFrom(int index, int x, int y) const;
  // A left click on an item that was focused and selected already: once the
  // double-click time has passed without a second click, its label is
  // edited (EditLabel). A double click or another click cancels it.
  void ClickedItem(int index, int x, int y, bool wasFocusedAndSelected, int doubleClickMs);
  void CancelClickEdit() { editTimer_.Stop(); }
  TScTimer& ClickEditTimer() { return editTimer_; }
  // Starts editing the item's label; the view itself has no editor.
  virtual void EditLabel(TListItem* /*item*/) {}

  // ---- Geometry ----
  static constexpr int kHeaderHeight = 18;
  // The text line's height (the widget's font) and the report, small icon
  // and list rows' height.
  int LineHeight = 15;
  int RowHeight = 17;
  // Scrolling: the first row of the report, the first column of the list,
  // the pixels scrolled in the icon views.
  int TopRow = 0;
  int LeftColumn = 0;
  int ScrollY = 0;
  // The size of a cell in the icon, small icon and list views.
  int CellWidth() const;
  int CellHeight() const;
  // Cells per row in the icon views, rows per column in the list.
  int CellsPerLine() const;
  // The whole height of the icon views' cells.
  int ContentHeight() const;
  // The column under x in the header (report view), -1 none.
  int ColumnAt(int x) const;
  // The column whose right edge (its divider in the header) lies within 3
  // pixels of x, -1 none; the last such one, so that a column dragged to no
  // width can be widened again.
  int DividerAt(int x) const;
  // A divider dragged or double-clicked: the column's new width (never
  // negative); the end of the drag stretches the last column again.
  void SetColumnWidth(int column, int width);
  void EndColumnTrack();
  // A divider double-clicked: the column as wide as its widest text
  // (caption or item) by the measure given, then the last column stretched.
  void AutoSizeColumn(int column, const std::function<int(const QString&)>& textWidth);
  // The item under (x, y), -1 none.
  int ItemAt(int x, int y) const;
  Rect ItemRect(int index) const;
  // The item's picture (empty width without pictures) and its label (where
  // a click may start editing).
  Rect IconRect(int index) const;
  Rect LabelRect(int index) const;
  // Scrolls so that the item shows whole.
  void MakeItemVisible(int index);
  // The item a key moves the focus to from index (the arrows, Home, End, the
  // page keys), as the view's layout places them; index itself at an edge.
  int NextIndex(int index, int qtKey) const;
  // One wheel step: the system's wheel lines times the row height of the
  // view (the large images' in icon view, the small ones' otherwise); in
  // report view rounded to whole rows, in the list to whole columns.
  int WheelStep() const;
  void Wheel(bool down);
  // Keeps the scroll position inside the content after a change of size or items.
  void ClampScroll();
  // Scrolls one line towards an edge the point (x, y) is near, during a
  // drag: within 26 pixels of the left or right, 20 of the top or bottom;
  // at most once per 100 ms by the clock given. True when it scrolled.
  bool DragAutoScroll(int x, int y, std::int64_t nowMs);
  // The item shown as the drop target (nullptr: none).
  void SetDropHighlight(TListItem* item);

  // ---- Painting ----
  void Paint(Canvas& canvas, int width, int height) const;
  // The header section: its background and edge, then the caption and the
  // sort mark by SortMarkPlacement (or OnPaintHeaderSection).
  void DrawHeaderSection(Canvas& canvas, int index, const Rect& rect) const;
  // The sort mark for the sort column only, and only when the column is
  // wider than twice the mark's rectangle.
  void DrawSortMark(Canvas& canvas, int index, const Rect& rect) const;
  // The mark's rectangle for a text rectangle.
  static Rect SortMarkRect(const Rect& text);
  // The custom frame while FrameVisible, else the sunken border.
  static constexpr int kBorder = 2;

  // ---- Context menus ----
  QObject* PopupMenu = nullptr;
  // The widget shows a menu at a client position.
  std::function<void(QObject* menu, Point pos)> ShowMenu;
  // A right click at a client position; true when an item was under it.
  void RightClick(int x, int y);
  // The right button's release: true when it must not open a menu again.
  bool RightButtonUp();
  // The context-menu request (keyboard: the position is unknown).
  void ContextMenuRequest(bool keyboard, Point pos);
  // The Applications key or Shift+F10: the menu for the focused item; true when consumed.
  virtual bool KeyDown(int qtKey, Qt::KeyboardModifiers shift);
  bool MenuShown() const { return menuShown_; }

  // ---- Info tips ----
  ListInfoTipEvent OnInfoTip;
  struct InfoTip {
    bool visible = false;
    QString text;
    Point pos;  // client coordinates of the tip's top-left corner
  };
  // The tip for the mouse at (x, y): the item's caption, changed by
  // OnInfoTip, below the item; hidden without an item, without OnInfoTip,
  // with an empty text, or while the program is not in front.
  InfoTip UpdateInfoTip(int x, int y, bool foreground) const;

  std::function<void(int column)> OnColumnClick;
  NotifyEvent OnChange;
  ListItemEvent OnItemCheckChanged;
  ListItemCheckChangingEvent OnItemCheckChanging;
  ListItemPopupEvent OnItemPopup;
  PaintHeaderSectionEvent OnPaintHeaderSection;

 protected:
  // The item menu: fires OnItemPopup, which may change the menu; the menu
  // left is shown.
  virtual void DoItemPopup(TListItem* item, Point pos, QObject*& menu);
  // The menu for empty space (or with nothing selected): PopupMenu.
  virtual void ShowPlainMenu(Point pos);
  void ShowContextMenu(Point pos);
  void ShowItemPopup(Point pos);

  std::vector<TListColumn> columns_;
  std::vector<std::unique_ptr<TListItem>> items_;

 private:
  void PaintItem(Canvas& canvas, int index) const;
  void PaintReportRow(Canvas& canvas, int index) const;
  int ReportWidth() const;
  int VisibleRows() const;
  TViewStyle viewStyle_ = TViewStyle::vsReport;
  int sortColumn_ = -1;
  TScSortOrder sortOrder_ = TScSortOrder::soAscending;
  int lastSortedColumn_ = -1;
  bool stretchLastColumn_ = true;
  bool sizingDuringLoad_ = false;
  bool rightClickOnItem_ = false;
  TListItem* clickedItem_ = nullptr;
  std::int64_t lastAutoScroll_ = -1000;
  TScTimer editTimer_;
  bool menuShown_ = false;
};

}  // namespace vandrel
