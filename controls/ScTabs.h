#pragma once

// The styled tab control: its tab list, the selection protocol, keyboard and
// mouse handling, the layout of its strip (ScTabLayout.cpp) and its painting
// (ScTabPainting.cpp). The strip buttons are in ScTabButtons.h, the widget in
// ScTabControlWidget.h, the page control in ScPageControl.h.

#include <QPointer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/ScColors.h"
#include "controls/ScCommon.h"
#include "controls/ScTimer.h"
#include "controls/ScToolbarLayout.h"
#include "platform/forms/ImageList.h"

namespace vandrel {

class TScCustomTabControl;
class TScTabScroller;
class TScTabControlCloseButton;
class TScTabMenuButton;
class TScActiveTabCloseButton;

// Every failure of the tab controls.
class EScTabControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TScTabOrientation : int { toTop = 0, toBottom, toLeft, toRight };
enum TScTabSequence : int { tsStandard = 0, tsReverse };
enum TScTabStyle : int { tsSingleSlant = 0, tsDoubleSlant, tsCutCorner, tsRoundCorners, tsBackSlant, tsSquareCorners };
enum TScTabHotTrackStyle : int { htsTab = 0, htsTabBar, htsText };
enum TScTabHotTrackColorSource : int { htcsTabColor = 0, htcsHotTrackColorProp };
enum TScImagePosition : int { ipLeft = 0, ipRight, ipTop, ipBottom, ipBack, ipStretch };
enum THorizontalAlignment : int { haLeft = 0, haCenter, haRight };
enum TVerticalAlignment : int { vaTop = 0, vaCenter, vaBottom };
enum TScTextStyle : int { tsHotTrack = 0, tsSelected, tsUnselected, tsDisabled };

// One tab. TabRect and Row are written by the layout.
class TScTabData {
 public:
  std::string Caption;
  TColor Color = clBtnFace;
  int DisabledIndex = -1;
  bool Enabled = true;
  std::string Hint;
  int ImageIndex = -1;
  Rect TabRect;
  bool Visible = true;
  int Row = 0;
  // Copies everything but the layout's TabRect and Row.
  void Assign(const TScTabData& other);
};

// The owned tabs of a control.
class TScTabDataList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TScTabData& operator[](int index) { return *items_.at(static_cast<size_t>(index)); }
  const TScTabData& operator[](int index) const { return *items_.at(static_cast<size_t>(index)); }
  // Storing an item replaces (and frees) the one at index.
  void Set(int index, std::unique_ptr<TScTabData> item) { items_.at(static_cast<size_t>(index)) = std::move(item); }
  TScTabData& Add();
  void Clear() { items_.clear(); }
  void Assign(const TScTabDataList& other);
  void Move(int from, int to);

 private:
  std::vector<std::unique_ptr<TScTabData>> items_;
};

// Tab fills; every change repaints the control.
class TScTabColors {
 public:
  explicit TScTabColors(TScCustomTabControl& control) : control_(control) {}
  TColor HighlightBar() const { return highlightBar_; }
  TColor Shadow() const { return shadow_; }
  TColor Unselected() const { return unselected_; }
  void SetHighlightBar(TColor value);
  void SetShadow(TColor value);
  void SetUnselected(TColor value);
  void Assign(const TScTabColors& other);

 private:
  TScCustomTabControl& control_;
  TColor highlightBar_ = clHighlight;
  TColor shadow_ = clBtnFace;
  TColor unselected_ = clWindow;
};

// Caption colours; every change repaints the control.
class TScTextColors {
 public:
  explicit TScTextColors(TScCustomTabControl& control) : control_(control) {}
  TColor Disabled() const { return disabled_; }
  TColor Selected() const { return selected_; }
  TColor Unselected() const { return unselected_; }
  void SetDisabled(TColor value);
  void SetSelected(TColor value);
  void SetUnselected(TColor value);
  void Assign(const TScTextColors& other);

 private:
  TScCustomTabControl& control_;
  TColor disabled_ = syscolor::Value(syscolor::kGrayText);
  TColor selected_ = clBtnText;
  TColor unselected_ = clBtnText;
};

// Shape regions of tabs by their rectangle, most recently used first.
class TScTabRegionCache {
 public:
  struct Item {
    Rect rect{-1, -1, -1, -1};
    Region region;
  };
  int Capacity() const { return capacity_; }
  // -1 keeps every region; 0 and values below -1 are refused.
  void SetCapacity(int value);
  int Count() const { return static_cast<int>(items_.size()); }
  const Region* Find(const Rect& rect) const;
  void Add(const Rect& rect, Region region);
  void Clear() { items_.clear(); }

 private:
  void Trim();
  int capacity_ = 1;
  std::vector<Item> items_;
};

// What the tab control asks of its widget beyond the common host.
class TScTabControlHost : public TScControlHost {
 public:
  // Repaints only the strip (hot tracking).
  virtual void InvalidateRect(const Rect& /*rect*/) { Invalidate(); }
  virtual bool HasFocus() const { return false; }
  // The window's keyboard cues (hidden until the keyboard is used).
  virtual bool ShowAccelerators() const { return false; }
  virtual bool ShowFocusRects() const { return false; }
  // The cursor in client coordinates.
  virtual Point CursorPos() const { return Point{-1, -1}; }
  // The hint shown over the control changed (per-tab hints).
  virtual void HintChanged(const std::string& /*hint*/) {}
  // The strip buttons were created, moved, shown or hidden.
  virtual void ButtonsChanged() {}
  // Shows the tab menu at the menu button.
  virtual void PopupTabMenu() {}
  // The parent's pixels behind the control (transparency and the shadow);
  // an empty bitmap when there is none.
  virtual Bitmap ParentImage() const { return Bitmap(); }
  // The same pixels behind area only (a part of the control's rectangle),
  // area's top left at (0, 0): the shadow reads a few lines of them.
  virtual Bitmap ParentImage(const Rect& area) const {
    const Bitmap whole = ParentImage();
    if (whole.IsEmpty()) return whole;
    return Bitmap(whole.Image().copy(area.left, area.top, area.Width(), area.Height()));
  }
};

// An entry of the tab menu.
struct TScTabMenuItem {
  std::string Caption;
  bool Enabled = true;
  bool Checked = false;
  int ImageIndex = -1;
  int Tag = 0;  // the tab's index
};

// The tab control's state: properties, tab list, selection, interaction and
// layout. Setters store a changed value and relayout (sizes and positions)
// or repaint (looks); the layout itself runs at the next paint.
class TScCustomTabControl : public TScComponent {
 public:
  using TextMeasure = std::function<Size(const Font& font, const std::string& text)>;

  TScCustomTabControl();
  ~TScCustomTabControl() override;

  void SetTabHost(TScTabControlHost* host);
  TScTabControlHost* TabHost() const { return tabHost_; }
  // How captions are measured; the platform's text extent by default.
  void SetTextMeasure(TextMeasure measure);

  // ---- Size, font, colour ----
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& font);
  TColor Color() const { return color_; }
  virtual void SetColor(TColor value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool TabStop = true;
  // The parent's colour changed (BackgroundColor follows it when asked).
  void ParentColorChanged(TColor parentColor);

  // ---- Tabs ----
  TScTabDataList& Tabs() { return tabs_; }
  const TScTabDataList& Tabs() const { return tabs_; }
  // A caption, image or visibility changed in the tab list.
  void TabsChanged() { UpdateTabLayout(); }

  // ---- Properties ----
  bool AlignTabs() const { return alignTabs_; }
  virtual void SetAlignTabs(bool value);
  bool AllowTabDragging = false;
  TColor BackgroundColor() const { return backgroundColor_; }
  virtual void SetBackgroundColor(TColor value);
  bool BoldCurrentTab() const { return boldCurrentTab_; }
  virtual void SetBoldCurrentTab(bool value);
  TColor ButtonColor() const { return buttonColor_; }
  virtual void SetButtonColor(TColor value);
  int CutCornerSize() const { return cutCornerSize_; }
  virtual void SetCutCornerSize(int value);
  TColor DragIndicatorColor = 0x505050;
  TColor FlatColor() const { return flatColor_; }
  virtual void SetFlatColor(TColor value);
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  virtual void SetFlatColorAdjustment(int value);
  TColor FrameColor() const { return ShiftColorLuminance(flatColor_, flatColorAdjustment_); }
  bool HotTrack() const { return hotTrack_; }
  virtual void SetHotTrack(bool value);
  TColor HotTrackColor() const { return hotTrackColor_; }
  virtual void SetHotTrackColor(TColor value);
  TScTabHotTrackColorSource HotTrackColorSource() const { return hotTrackColorSource_; }
  virtual void SetHotTrackColorSource(TScTabHotTrackColorSource value);
  TScHotTrackColorType HotTrackColorType() const { return hotTrackColorType_; }
  virtual void SetHotTrackColorType(TScHotTrackColorType value);
  TScTabHotTrackStyle HotTrackStyle() const { return hotTrackStyle_; }
  virtual void SetHotTrackStyle(TScTabHotTrackStyle value);
  THorizontalAlignment ImageAlignment() const { return imageAlignment_; }
  virtual void SetImageAlignment(THorizontalAlignment value);
  TVerticalAlignment ImageAlignmentVertical() const { return imageAlignmentVertical_; }
  virtual void SetImageAlignmentVertical(TVerticalAlignment value);
  int ImageMargin() const { return imageMargin_; }
  virtual void SetImageMargin(int value);
  TScImagePosition ImagePosition() const { return imagePosition_; }
  virtual void SetImagePosition(TScImagePosition value);
  // The list is watched: freeing it clears the property.
  const ImageList* Images() const { return images_.data(); }
  virtual void SetImages(const ImageList* value);
  // The image list's pictures changed: repaint.
  void ImagesChanged() { InvalidateTabs(); }
  int Margin() const { return margin_; }
  virtual void SetMargin(int value);
  bool MultiLine() const { return multiLine_; }
  virtual void SetMultiLine(bool value);
  bool ParentBackgroundColor() const { return parentBackgroundColor_; }
  virtual void SetParentBackgroundColor(bool value);
  int RowIndent() const { return rowIndent_; }
  virtual void SetRowIndent(int value);
  int RowOverlap() const { return rowOverlap_; }
  virtual void SetRowOverlap(int value);
  bool ShowCard() const { return showCard_; }
  virtual void SetShowCard(bool value);
  bool ShowCardFrame() const { return showCardFrame_; }
  virtual void SetShowCardFrame(bool value);
  bool ShowFullFrame() const { return showFullFrame_; }
  virtual void SetShowFullFrame(bool value);
  bool ShowShadow() const { return showShadow_; }
  virtual void SetShowShadow(bool value);
  bool ShowCloseButton() const { return showCloseButton_; }
  virtual void SetShowCloseButton(bool value);
  bool ShowCloseButtonOnActiveTab() const { return showCloseButtonOnActiveTab_; }
  virtual void SetShowCloseButtonOnActiveTab(bool value);
  bool ShowMenuButton() const { return showMenuButton_; }
  virtual void SetShowMenuButton(bool value);
  bool SortTabMenu = true;
  bool ShowFocusRect() const { return showFocusRect_; }
  virtual void SetShowFocusRect(bool value);
  bool SoftCorners() const { return softCorners_; }
  virtual void SetSoftCorners(bool value);
  int TabOverlap() const { return tabOverlap_; }
  virtual void SetTabOverlap(int value);
  TScTabColors& TabColors() { return tabColors_; }
  const TScTabColors& TabColors() const { return tabColors_; }
  void SetTabColors(const TScTabColors& value) { tabColors_.Assign(value); }
  TScTextColors& TextColors() { return textColors_; }
  const TScTextColors& TextColors() const { return textColors_; }
  void SetTextColors(const TScTextColors& value) { textColors_.Assign(value); }
  int TabHeight() const { return tabHeight_; }
  virtual void SetTabHeight(int value);
  int TabWidth() const { return tabWidth_; }
  virtual void SetTabWidth(int value);
  bool TabHints() const { return tabHints_; }
  virtual void SetTabHints(bool value);
  int TabIndex() const { return tabIndex_; }
  virtual void SetTabIndex(int value);
  TScTabOrientation TabOrientation() const { return tabOrientation_; }
  virtual void SetTabOrientation(TScTabOrientation value);
  TScTabSequence TabSequence() const { return tabSequence_; }
  virtual void SetTabSequence(TScTabSequence value);
  TScTabStyle TabStyle() const { return tabStyle_; }
  virtual void SetTabStyle(TScTabStyle value);
  THorizontalAlignment TextAlignment() const { return textAlignment_; }
  virtual void SetTextAlignment(THorizontalAlignment value);
  TVerticalAlignment TextAlignmentVertical() const { return textAlignmentVertical_; }
  virtual void SetTextAlignmentVertical(TVerticalAlignment value);
  TOrientation TextOrientation() const { return textOrientation_; }
  virtual void SetTextOrientation(TOrientation value);
  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);
  bool UseColoredTabs() const { return useColoredTabs_; }
  virtual void SetUseColoredTabs(bool value);
  bool UseGradients() const { return useGradients_; }
  virtual void SetUseGradients(bool value);
  int RegionCacheCapacity() const { return regionCache_.Capacity(); }
  virtual void SetRegionCacheCapacity(int value);
  const TScTabRegionCache& RegionCache() const { return regionCache_; }
  // The control's own hint, shown outside the strip.
  std::string Hint;
  // The hint shown now (a tab's hint over that tab with TabHints).
  const std::string& CurrentHint() const { return currentHint_; }
  int DefaultTabIndex = 0;

  // ---- Events ----
  std::function<void(int newIndex, bool& allowChange)> OnChanging;
  std::function<void()> OnChange;
  std::function<void()> OnPageChange;
  std::function<void()> OnTabClick;
  std::function<void(bool& allowClose)> OnClose;
  std::function<void(int tabIndex, TScTextStyle style, TColor& color, bool& handled)> OnGetTextColor;
  std::function<void(Canvas& canvas, const Rect& rect, bool& handled)> OnPaintBackground;
  std::function<void(Canvas& canvas, const Rect& rect, int row, bool& handled)> OnPaintCardBackground;
  std::function<void(Canvas& canvas, const Rect& rect, int tabIndex, bool& handled)> OnPaintTabBackground;
  std::function<void(int tabIndex, bool& allowDrag)> OnTabDragging;
  std::function<void(int oldIndex, int newIndex)> OnTabOrderChange;
  std::function<void()> OnScrolledTabs;
  std::function<void()> OnAlignControls;

  // ---- Selection and interaction ----
  void Loaded() override;
  bool CanChange(int index);
  int HitTestTab(Point point);
  bool ScrollTabs(bool forward);
  // The close operation of both close buttons.
  void CloseTab();
  void MouseDown(Point point, bool leftButton);
  void MouseMove(Point point, bool leftButtonHeld);
  void MouseUp(Point point, bool leftButton);
  // The mouse left the control.
  void MouseLeave();
  enum class Key { Home, End, Left, Right, Up, Down, Other };
  void KeyDown(Key key);
  // Selects a tab as a click on it would (OnTabClick when it became the
  // selected one); true when it is selected then.
  bool SelectByUser(int index);
  // Alt (or a dialog's plain key) with a character: true when a tab took it.
  bool DialogChar(char32_t character);
  // The hover timer's check (the cursor may have left the control).
  void HoverTick();
  // The focus came or went: the focus rectangle repaints.
  void FocusChanged() { Invalidate(); }
  virtual void HideAllTabs() {}
  virtual void ShowAllTabs() {}

  // ---- Layout (run by the paint when dirty) ----
  bool LayoutDirty() const { return layoutDirty_; }
  void UpdateLayoutIfDirty();
  int FixedDimension() const { return fixedDimension_; }
  int RowCount() const { return rowCount_; }
  bool ScrollingNeeded() const { return scrolling_; }
  int FirstShownTab() const { return firstShown_; }
  int HotTab() const { return hotTab_; }
  int Overlap(int x) const;
  bool IsHorizontalOrientation() const { return tabOrientation_ == toTop || tabOrientation_ == toBottom; }
  bool IsRoundedStyle() const { return tabStyle_ == tsRoundCorners || tabStyle_ == tsSquareCorners; }
  // Captions read across the strip.
  bool VerticalText() const { return textOrientation_ == orVertical; }
  Size MeasureCaption(const std::string& caption, bool bold) const;
  Size TabContentSize(int index) const;
  // Content size to padded (outer) size.
  Size PaddedSize(Size content) const;
  int StripThickness() const;
  Rect GetTabStripRect() const;
  int StripLength() const;
  int ButtonSize() const;       // S
  int ButtonThickness() const;  // across the strip
  int ScrollOrigin() const;
  bool IsTabShown(int index) const;
  Point LogicalToPhysical(Point logical) const;
  Rect LogicalToPhysical(const Rect& logical) const;
  // The tab's rectangle in logical coordinates (row indent, selected growth).
  Rect LogicalTabRect(int index) const;
  // The tab's rectangle in client coordinates.
  Rect GetTabRect(int index) const;
  // Logical outline points of a logical rectangle.
  std::vector<Point> GetTabShape(const Rect& logical) const;
  std::vector<Point> GetTabShapeOf(int index) const { return GetTabShape(LogicalTabRect(index)); }
  // The client-coordinate region of a tab's shape (cached by rectangle);
  // null when the shape has fewer than 3 points.
  const Region* GetTabRegion(int index);
  Rect GetCardRect(int row) const;
  Rect GetClientArea() const;
  // The content rectangle inside a tab (client coordinates).
  Rect TabContentRect(int index, bool focusCues) const;

  // ---- Strip buttons (created on first use) ----
  TScTabScroller* Scroller() const { return scroller_.get(); }
  TScTabControlCloseButton* CloseButton() const { return closeButton_.get(); }
  TScTabMenuButton* MenuButton() const { return menuButton_.get(); }
  TScActiveTabCloseButton* ActiveTabCloseButton() const { return activeCloseButton_.get(); }
  void PlaceButtons();
  // Whether the strip may scroll backward or forward now.
  bool CanScrollBackward() const;
  bool CanScrollForward() const;
  // The entries of the tab menu, in menu order.
  std::vector<TScTabMenuItem> TabMenuItems() const;
  // The active-tab close button's place in client coordinates (empty: none).
  Rect ActiveTabCloseRect() const;

  // ---- Dragging ----
  bool Dragging() const { return dragging_; }
  int MarkerTab() const { return markerTab_; }
  bool MarkerDrawn() const { return markerDrawn_; }
  Rect MarkerRect() const { return markerRect_; }
  Rect DropMarkerRect(int targetTab) const;
  // The drag auto-scroll timer, while it runs.
  const TScTimer* DragScrollTimer() const { return dragTimer_.get(); }
  void DragScrollTick();

  // ---- Painting ----
  void Paint(Canvas& canvas);
  bool HotTrackOnlyRepaint() const { return hotTrackOnly_; }
  // The outline commands of the last outline drawn (0 pen, 2 frame colour,
  // 3 move, 4 line, 5 and 6 shadow lines).
  const std::vector<int>& DrawCommandList() const { return drawCommands_; }

 protected:
  virtual bool DoChanging(int newIndex);
  virtual void DoGetTextColor(int tabIndex, TScTextStyle style, TColor& color);
  // Marks the layout dirty and repaints; the next paint lays out.
  virtual void UpdateTabLayout();
  virtual void DoTabClick();
  virtual void InvalidateTabs();
  virtual bool DoPaintBackground(Canvas& canvas, const Rect& rect);
  virtual bool DoPaintCardBackground(Canvas& canvas, const Rect& rect, int row);
  virtual bool DoPaintTabBackground(Canvas& canvas, const Rect& rect, int tabIndex);
  virtual void CloseActiveTab() {}
  virtual void DropTabAt(int /*tabIndex*/) {}
  virtual bool IsTabIndexDeferred() const { return false; }
  virtual void DoChange();
  virtual void DoPageChange();
  virtual bool DoClose();
  virtual bool DoTabDragging(int tabIndex);
  virtual void DoTabOrderChange(int oldIndex, int newIndex);
  bool ChangeApproved() const { return changeApproved_; }
  // Sets the index with the change already approved (no OnChanging).
  void SetTabIndexApproved(int value);

 private:
  friend class TScTabColors;
  friend class TScTextColors;
  void Relayout();
  void LayoutTabs();
  void SetRowCount(int rows);
  int CountRows(const std::vector<int>& lengths) const;
  void JustifyRows();
  void RotateRows();
  void UpdateScrollState();
  void SettleFirstShown();
  void KeepSelectionValid();
  int TabLength(int index, int maxW, int maxH, int avail) const;
  int AvailableForButtons() const;
  int FirstVisibleTab() const;
  int LastVisibleTab() const;
  void LeaveHotState();
  void StopHoverTimerIfIdle();
  void EnsureButtons();
  void UpdateActiveCloseVisibility();
  void AfterSelection();
  void BeginTabDrag();
  void DragOver(Point point);
  void DragLeave();
  void DragDrop(Point point);
  void EndDrag();
  void ApplyKeyTarget(int target);
  // From start toward one end: the first tab CanChange accepts; TabIndex
  // when the walk meets it or runs off the end.
  int WalkFrom(int start, bool forward);

  // painting pieces
  void PaintCard(Canvas& canvas, int row);
  void PaintTab(Canvas& canvas, int index);
  void PaintTabBackground(Canvas& canvas, int index, const Rect& rect);
  void PaintTabContent(Canvas& canvas, int index, const Rect& rect);
  void PaintCaption(Canvas& canvas, int index, const Rect& textArea, TColor color);
  void PaintCardFrame(Canvas& canvas, int row, const Rect& card, bool withGap);
  void ReplayCommands(Canvas& canvas);
  void PaintDropMarker(Canvas& canvas);
  Font DrawingFont(bool bold) const;

  TScTabControlHost* tabHost_ = nullptr;
  TextMeasure measure_;
  int width_ = 300;
  int height_ = 100;
  Font font_;
  TColor color_ = clBtnFace;
  bool enabled_ = true;
  TScTabDataList tabs_;
  bool alignTabs_ = false;
  TColor backgroundColor_ = clBtnFace;
  bool boldCurrentTab_ = false;
  TColor buttonColor_ = clBtnFace;
  int cutCornerSize_ = 6;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 0;
  bool hotTrack_ = true;
  TColor hotTrackColor_ = 0x149BF0;
  TScTabHotTrackColorSource hotTrackColorSource_ = htcsTabColor;
  TScHotTrackColorType hotTrackColorType_ = htctActual;
  TScTabHotTrackStyle hotTrackStyle_ = htsTab;
  THorizontalAlignment imageAlignment_ = haCenter;
  TVerticalAlignment imageAlignmentVertical_ = vaCenter;
  int imageMargin_ = 2;
  TScImagePosition imagePosition_ = ipLeft;
  QPointer<const ImageList> images_;
  int margin_ = 0;
  bool multiLine_ = false;
  bool parentBackgroundColor_ = true;
  int rowIndent_ = 5;
  int rowOverlap_ = 5;
  bool showCard_ = true;
  bool showCardFrame_ = true;
  bool showFullFrame_ = true;
  bool showShadow_ = true;
  bool showCloseButton_ = false;
  bool showCloseButtonOnActiveTab_ = false;
  bool showMenuButton_ = false;
  bool showFocusRect_ = true;
  bool softCorners_ = false;
  int tabOverlap_ = -1;
  TScTabColors tabColors_{*this};
  TScTextColors textColors_{*this};
  int tabHeight_ = 0;
  int tabWidth_ = 0;
  bool tabHints_ = false;
  int tabIndex_ = -1;
  TScTabOrientation tabOrientation_ = toTop;
  TScTabSequence tabSequence_ = tsStandard;
  TScTabStyle tabStyle_ = tsSingleSlant;
  THorizontalAlignment textAlignment_ = haCenter;
  TVerticalAlignment textAlignmentVertical_ = vaCenter;
  TOrientation textOrientation_ = orHorizontal;
  bool transparent_ = false;
  bool useColoredTabs_ = false;
  bool useGradients_ = true;

  // internal state
  int firstShown_ = -1;
  bool scrolling_ = false;
  int rowCount_ = 1;
  int fixedDimension_ = 0;
  int hotTab_ = -1;
  int downTab_ = -1;
  bool changeApproved_ = false;
  bool layoutDirty_ = true;
  bool layingOut_ = false;
  bool paintedOnce_ = false;
  bool hotTrackOnly_ = false;
  std::string currentHint_;
  TScTimer hoverTimer_;
  TScTabRegionCache regionCache_;
  std::vector<int> drawCommands_;
  std::unique_ptr<TScTabScroller> scroller_;
  std::unique_ptr<TScTabControlCloseButton> closeButton_;
  std::unique_ptr<TScTabMenuButton> menuButton_;
  std::unique_ptr<TScActiveTabCloseButton> activeCloseButton_;

  // drag state
  bool dragPending_ = false;
  bool dragging_ = false;
  Point dragStart_;
  int markerTab_ = -1;
  bool markerDrawn_ = false;
  Rect markerRect_;
  std::unique_ptr<TScTimer> dragTimer_;
};

// A caption's lines (split at CR LF); none for an empty caption.
std::vector<std::string> TabCaptionLines(const std::string& caption);

// Half of x, truncated toward zero.
constexpr int Half(int x) { return x / 2; }

}  // namespace vandrel
