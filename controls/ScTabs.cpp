/*
 * Drives a tab strip control: its tab list, colours, region cache, selection, input, tab dragging
 * and strip buttons. Property setters store a value and then mark the layout stale or request a
 * repaint; they do no geometry themselves. Clicks, keys and accelerators all end in SetTabIndex,
 * which settles whether the change is allowed, brings the tab into view and only then raises the
 * change events. A press remembers its tab in downTab_, later moves may turn it into a drag of the
 * selected tab, and otherwise moves maintain hotTab_, which a timer clears once the cursor is
 * gone. Buttons are created on demand and call back into the control.
 */
#include "controls/ScTabs.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

#include "controls/ScPainting.h"
#include "controls/ScTabButtons.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/os/ScopedFlag.h"

namespace vandrel {

namespace {
// How far the mouse moves with the button held before a tab drag starts.
constexpr int kDragThreshold = 5;
// Period of the timer that polls the cursor while a tab is hot, so the hot state can end without a
// leave event.
constexpr int kHoverInterval = 60;
// The first scroll during a drag waits this long; DragScrollTick then switches the timer to the
// shorter repeat period.
constexpr int kDragScrollFirst = 400;
constexpr int kDragScrollRepeat = 300;

// The right and bottom edges are outside: with a width of 100, x = 99 is in and x = 100 is not. An
// empty rectangle contains no point.
bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The character a caption marks with a single "&", or 0.
char32_t AcceleratorOf(const std::string& caption) {
  // "Save && E&xit" gives 'X': the doubled "&&" is a literal ampersand and is passed over, then
  // "&x" matches. A lone "&" at the very end marks nothing, because the loop stops one character
  // early.
  const QString text = QString::fromStdString(caption);
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      // Step past the second ampersand too, or "&&x" would wrongly mark x.
      ++i;
      continue;
    }
    return text[i + 1].toUpper().unicode();
  }
  return 0;
}
}  // namespace

// ---- Tab data ----

void TScTabData::Assign(const TScTabData& other) {
  // List copying relies on this, so a field added to the tab data has to be copied here as well.
  Caption = other.Caption;
  DisabledIndex = other.DisabledIndex;
  ImageIndex = other.ImageIndex;
  Color = other.Color;
  Enabled = other.Enabled;
  Visible = other.Visible;
  Hint = other.Hint;
}

// Items are held by pointer, so the returned reference stays valid while the list grows or is
// reordered, until that item is removed.
TScTabData& TScTabDataList::Add() {
  items_.push_back(std::make_unique<TScTabData>());
  return *items_.back();
}

void TScTabDataList::Assign(const TScTabDataList& other) {
  // Self-assignment has to stop here, since Clear would empty the source before it is copied.
  if (&other == this) return;
  Clear();
  for (const auto& item : other.items_) Add().Assign(*item);
}

// The index "to" is the final position in both directions. Move(0, 2) on A B C D first erases A,
// leaving B C D, then inserts at 2 to give B C A D. Indexes out of range are ignored.
void TScTabDataList::Move(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return;
  auto item = std::move(items_[static_cast<size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
}

// ---- Colour sets ----

#define VANDREL_TAB_COLOR_SETTER(Class, Name, field)           \
  void Class::Set##Name(TColor value) {                        \
    if (StoreChanged(field, value)) control_.InvalidateTabs(); \
  }
// Colours do not affect tab geometry, so these setters request a repaint only, and only when the
// value differs.
VANDREL_TAB_COLOR_SETTER(TScTabColors, HighlightBar, highlightBar_)
VANDREL_TAB_COLOR_SETTER(TScTabColors, Shadow, shadow_)
VANDREL_TAB_COLOR_SETTER(TScTabColors, Unselected, unselected_)
VANDREL_TAB_COLOR_SETTER(TScTextColors, Disabled, disabled_)
VANDREL_TAB_COLOR_SETTER(TScTextColors, Selected, selected_)
VANDREL_TAB_COLOR_SETTER(TScTextColors, Unselected, unselected_)
#undef VANDREL_TAB_COLOR_SETTER

void TScTabColors::Assign(const TScTabColors& other) {
  // Going through the setters means that colours which are already equal cause no repaint.
  SetHighlightBar(other.highlightBar_);
  SetShadow(other.shadow_);
  SetUnselected(other.unselected_);
}

void TScTextColors::Assign(const TScTextColors& other) {
  SetDisabled(other.disabled_);
  SetSelected(other.selected_);
  SetUnselected(other.unselected_);
}

// ---- Region cache ----

void TScTabRegionCache::SetCapacity(int value) {
  // Checked before storing, so a rejected value leaves the old capacity and the cached regions as
  // they were.
  if (value == 0 || value < -1) throw EScTabControlError("Capacity must be -1 (to cache all regions) or > 0");
  capacity_ = value;
  Trim();
}

// Returns null when the rectangle is not cached. The pointer refers into the list, so use it
// before the next Add or SetCapacity. A lookup does not move the entry forward; only Add does.
const Region* TScTabRegionCache::Find(const Rect& rect) const {
  for (const Item& item : items_)
    if (item.rect == rect) return &item.region;
  return nullptr;
}

void TScTabRegionCache::Add(const Rect& rect, Region region) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.rect == rect; });
  // A known rectangle gets its new region and moves to the front, so a rectangle never occurs
  // twice. The count is unchanged, and no trimming is needed.
  if (it != items_.end()) {
    Item item = std::move(*it);
    item.region = std::move(region);
    items_.erase(it);
    items_.insert(items_.begin(), std::move(item));
    return;
  }
  items_.insert(items_.begin(), Item{rect, std::move(region)});
  Trim();
}

void TScTabRegionCache::Trim() {
  // New entries go in at the front, so cutting the tail drops those added longest ago. A capacity
  // of -1 fails the first test and keeps them all.
  if (capacity_ > 0 && static_cast<int>(items_.size()) > capacity_) items_.resize(static_cast<size_t>(capacity_));
}

// ---- The control ----

TScCustomTabControl::TScCustomTabControl() : measure_(MeasureText), hoverTimer_([this] { HoverTick(); }) {}

TScCustomTabControl::~TScCustomTabControl() {
  // The timer callbacks capture this control, so both timers are stopped before its members go
  // away.
  hoverTimer_.Stop();
  if (dragTimer_) dragTimer_->Stop();
}

void TScCustomTabControl::SetTabHost(TScTabControlHost* host) {
  // The host is kept here under its tab-specific type and also given to the base class, so the two
  // must be set together.
  tabHost_ = host;
  SetHost(host);
}

void TScCustomTabControl::SetTextMeasure(TextMeasure measure) {
  // An empty function falls back to the default measurer, which keeps measure_ callable.
  measure_ = measure ? std::move(measure) : TextMeasure(MeasureText);
  UpdateTabLayout();
}

void TScCustomTabControl::SetSize(int width, int height) {
  // Negative sizes count as 0, and the clamp comes before the comparison so that -5 on a
  // zero-width control is no change.
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  UpdateTabLayout();
}

void TScCustomTabControl::SetFont(const Font& font) {
  if (StoreChanged(font_, font)) UpdateTabLayout();
}

void TScCustomTabControl::SetColor(TColor value) {
  if (!StoreChanged(color_, value)) return;
  InvalidateTabs();
}

void TScCustomTabControl::SetEnabled(bool value) {
  if (StoreChanged(enabled_, value)) InvalidateTabs();
}

void TScCustomTabControl::ParentColorChanged(TColor parentColor) {
  // Once a background colour has been set explicitly, changes of the parent's colour are ignored.
  if (!parentBackgroundColor_) return;
  if (StoreChanged(backgroundColor_, parentColor)) InvalidateTabs();
}

// The last argument is the reaction to a change: UpdateTabLayout where tab sizes or positions may
// move, InvalidateTabs where only the tabs' look changes, and plain Invalidate for the focus
// rectangle.
VANDREL_SC_SETTER(TScCustomTabControl, AlignTabs, alignTabs_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, BoldCurrentTab, boldCurrentTab_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, ButtonColor, buttonColor_, InvalidateTabs)
VANDREL_SC_SETTER(TScCustomTabControl, HotTrackColor, hotTrackColor_, InvalidateTabs)
VANDREL_SC_SETTER(TScCustomTabControl, HotTrackColorSource, hotTrackColorSource_, InvalidateTabs)
VANDREL_SC_SETTER(TScCustomTabControl, HotTrackColorType, hotTrackColorType_, InvalidateTabs)
VANDREL_SC_SETTER(TScCustomTabControl, HotTrackStyle, hotTrackStyle_, InvalidateTabs)
VANDREL_SC_SETTER(TScCustomTabControl, ImageAlignment, imageAlignment_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, ImageAlignmentVertical, imageAlignmentVertical_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, ImagePosition, imagePosition_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, MultiLine, multiLine_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, ShowCard, showCard_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, ShowCardFrame, showCardFrame_, InvalidateTabs)
VANDREL_SC_SETTER(TScCustomTabControl, ShowFocusRect, showFocusRect_, Invalidate)
VANDREL_SC_SETTER(TScCustomTabControl, SoftCorners, softCorners_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, TabOverlap, tabOverlap_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, TabSequence, tabSequence_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, TabStyle, tabStyle_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, TextAlignment, textAlignment_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, TextAlignmentVertical, textAlignmentVertical_, UpdateTabLayout)
VANDREL_SC_SETTER(TScCustomTabControl, Transparent, transparent_, InvalidateTabs)
VANDREL_SC_SETTER(TScCustomTabControl, UseColoredTabs, useColoredTabs_, InvalidateTabs)
VANDREL_SC_SETTER(TScCustomTabControl, UseGradients, useGradients_, InvalidateTabs)

// Sizes below 0 are ignored.
#define VANDREL_TAB_SIZE_SETTER(Name, field)                         \
  void TScCustomTabControl::Set##Name(int value) {                   \
    if (value >= 0 && StoreChanged(field, value)) UpdateTabLayout(); \
  }
VANDREL_TAB_SIZE_SETTER(ImageMargin, imageMargin_)
VANDREL_TAB_SIZE_SETTER(Margin, margin_)
VANDREL_TAB_SIZE_SETTER(RowIndent, rowIndent_)
VANDREL_TAB_SIZE_SETTER(RowOverlap, rowOverlap_)
VANDREL_TAB_SIZE_SETTER(TabHeight, tabHeight_)
VANDREL_TAB_SIZE_SETTER(TabWidth, tabWidth_)
#undef VANDREL_TAB_SIZE_SETTER

void TScCustomTabControl::SetCutCornerSize(int value) {
  if (value < 0 || !StoreChanged(cutCornerSize_, value)) return;
  // Other styles just keep the size for later; switching to the cut-corner style requests a layout
  // of its own.
  if (tabStyle_ == tsCutCorner) UpdateTabLayout();
}

void TScCustomTabControl::SetBackgroundColor(TColor value) {
  // Setting a colour stops following the parent, even when the colour itself is the same as
  // before.
  parentBackgroundColor_ = false;
  if (StoreChanged(backgroundColor_, value)) InvalidateTabs();
}

void TScCustomTabControl::SetParentBackgroundColor(bool value) {
  if (!StoreChanged(parentBackgroundColor_, value)) return;
  // Take over the parent's current colour at once rather than waiting for its next change. Without
  // a host the old colour stays until ParentColorChanged is called.
  if (value && Host()) ParentColorChanged(Host()->ParentColor());
}

void TScCustomTabControl::SetFlatColor(TColor value) {
  if (!StoreChanged(flatColor_, value)) return;
  // Existing buttons are given the frame colour again after the new value is stored. Those not
  // created yet receive it in EnsureButtons.
  for (TScTabStripButton* b : std::initializer_list<TScTabStripButton*>{scroller_.get(), closeButton_.get(),
                                                                        menuButton_.get(), activeCloseButton_.get()})
    if (b) b->SetFrameColor(FrameColor());
  InvalidateTabs();
}

void TScCustomTabControl::SetFlatColorAdjustment(int value) {
  if (!StoreChanged(flatColorAdjustment_, value)) return;
  for (TScTabStripButton* b : std::initializer_list<TScTabStripButton*>{scroller_.get(), closeButton_.get(),
                                                                        menuButton_.get(), activeCloseButton_.get()})
    if (b) b->SetFrameColor(FrameColor());
  InvalidateTabs();
}

void TScCustomTabControl::SetHotTrack(bool value) {
  if (StoreChanged(hotTrack_, value)) StopHoverTimerIfIdle();
}

void TScCustomTabControl::SetTabHints(bool value) {
  if (StoreChanged(tabHints_, value)) StopHoverTimerIfIdle();
}

void TScCustomTabControl::StopHoverTimerIfIdle() {
  // Hot tracking and hints share this timer, so it may stop only when both are off. Switching one
  // on starts nothing here; MouseMove starts the timer when it enters a tab.
  if (!hotTrack_ && !tabHints_) hoverTimer_.Stop();
}

void TScCustomTabControl::SetImages(const ImageList* value) {
  // Only the pointer is compared, so passing the same list again after editing it does not trigger
  // a new layout.
  if (images_.data() == value) return;
  images_ = value;
  UpdateTabLayout();
}

void TScCustomTabControl::SetShowFullFrame(bool value) {
  if (!StoreChanged(showFullFrame_, value)) return;
  // A shadow is only kept together with a full frame. The field is written directly so that one
  // layout request covers both changes.
  if (!value) showShadow_ = false;
  UpdateTabLayout();
}

void TScCustomTabControl::SetShowShadow(bool value) {
  if (!StoreChanged(showShadow_, value)) return;
  // The counterpart of the rule in SetShowFullFrame: asking for a shadow switches the full frame
  // on.
  if (value) showFullFrame_ = true;
  UpdateTabLayout();
}

void TScCustomTabControl::SetShowCloseButton(bool value) {
  if (!StoreChanged(showCloseButton_, value)) return;
  // This only creates a missing button; switching the option off leaves the object in place for
  // reuse.
  EnsureButtons();
  UpdateTabLayout();
}

void TScCustomTabControl::SetShowCloseButtonOnActiveTab(bool value) {
  if (!StoreChanged(showCloseButtonOnActiveTab_, value)) return;
  EnsureButtons();
  // Has to come after EnsureButtons, because it does nothing while the button does not exist.
  UpdateActiveCloseVisibility();
  UpdateTabLayout();
}

void TScCustomTabControl::SetShowMenuButton(bool value) {
  if (!StoreChanged(showMenuButton_, value)) return;
  EnsureButtons();
  UpdateTabLayout();
}

void TScCustomTabControl::SetTabOrientation(TScTabOrientation value) {
  if (!StoreChanged(tabOrientation_, value)) return;
  // The scroller is turned even during loading, while the layout is left to Loaded.
  if (scroller_) scroller_->SetOrientation(IsHorizontalOrientation() ? orHorizontal : orVertical);
  if (!IsLoading()) UpdateTabLayout();
}

void TScCustomTabControl::SetTextOrientation(TOrientation value) {
  if (!StoreChanged(textOrientation_, value)) return;
  // Rotated text needs an outline font.
  if (!IsLoading() && !FontIsTrueType(font_)) font_.name = "Verdana";
  UpdateTabLayout();
}

void TScCustomTabControl::SetRegionCacheCapacity(int value) {
  // Values the cache would reject with an exception are silently ignored here.
  if ((value == -1 || value > 0) && value != regionCache_.Capacity()) regionCache_.SetCapacity(value);
}

void TScCustomTabControl::UpdateTabLayout() {
  // Only marks the layout stale, so a series of property changes does no geometry work at this
  // point.
  layoutDirty_ = true;
  Invalidate();
}

void TScCustomTabControl::InvalidateTabs() {
  // Hot-tab changes set this flag before repainting the strip. Clearing it tells the next paint
  // that more than the hot tab may have changed.
  hotTrackOnly_ = false;
  Invalidate();
}

void TScCustomTabControl::Loaded() {
  TScComponent::Loaded();
  layoutDirty_ = true;
  if (tabIndex_ != DefaultTabIndex) tabIndex_ = DefaultTabIndex;
  if (textOrientation_ == orVertical && !FontIsTrueType(font_)) font_.name = "Verdana";
  // Passing the index already stored turns an out-of-range value into -1 and refreshes the
  // buttons. OnChange stays silent because the old and new index match.
  SetTabIndex(tabIndex_);
}

// ---- Selection ----

bool TScCustomTabControl::DoChanging(int newIndex) {
  // With no handler a change is allowed.
  bool allow = true;
  if (OnChanging) OnChanging(newIndex, allow);
  return allow;
}

void TScCustomTabControl::DoChange() {
  if (OnChange) OnChange();
}

void TScCustomTabControl::DoPageChange() {
  if (OnPageChange) OnPageChange();
}

void TScCustomTabControl::DoTabClick() {
  if (OnTabClick) OnTabClick();
}

bool TScCustomTabControl::DoClose() {
  // Unlike a tab change, closing is refused unless a handler agrees, so without OnClose nothing
  // closes.
  bool allow = false;
  if (OnClose) OnClose(allow);
  return allow;
}

bool TScCustomTabControl::DoTabDragging(int tabIndex) {
  bool allow = true;
  if (OnTabDragging) OnTabDragging(tabIndex, allow);
  return allow;
}

void TScCustomTabControl::DoTabOrderChange(int oldIndex, int newIndex) {
  if (OnTabOrderChange) OnTabOrderChange(oldIndex, newIndex);
}

void TScCustomTabControl::DoGetTextColor(int tabIndex, TScTextStyle style, TColor& color) {
  bool handled = false;
  // The handler works on a copy, so a colour it alters without setting "handled" is dropped.
  TColor asked = color;
  if (OnGetTextColor) OnGetTextColor(tabIndex, style, asked, handled);
  if (handled) color = asked;
}

// May raise OnChanging, so it is a question put to the application and not a free check. Hidden
// and disabled tabs are refused before that, and the current tab passes without asking.
bool TScCustomTabControl::CanChange(int index) {
  if (tabs_.Count() == 0 || index < 0 || index >= tabs_.Count()) return false;
  const TScTabData& tab = tabs_[index];
  if (!tab.Visible || !tab.Enabled) return false;
  if (index != tabIndex_) return DoChanging(index);
  return true;
}

void TScCustomTabControl::SetTabIndexApproved(int value) {
  // The keyboard code has already asked OnChanging through CanChange; the flag keeps SetTabIndex
  // from asking a second time.
  const ScopedFlag approved(changeApproved_);
  SetTabIndex(value);
}

void TScCustomTabControl::SetTabIndex(int value) {
  // While loading or deferred, the value is stored unchecked, with no events, since the tabs it
  // refers to may not exist yet.
  if (IsLoading() || IsTabIndexDeferred()) {
    tabIndex_ = value;
    return;
  }
  // An index outside the list means no selection. This path asks nobody and raises no change
  // event.
  if (value < 0 || value >= tabs_.Count()) {
    tabIndex_ = -1;
    Invalidate();
    AfterSelection();
    return;
  }
  // The order matters: CanChange comes last so that OnChanging is not raised for the current tab
  // or an approved change.
  const bool allowed = value == tabIndex_ || changeApproved_ || CanChange(value);
  if (allowed) {
    const int old = tabIndex_;
    const int oldFirst = firstShown_;
    tabIndex_ = value;
    // Without scrolling the rows are rotated. With it, a tab before the first shown one becomes
    // the first; otherwise the first advances until the tab shows. If three tabs fit, firstShown_
    // is 2 and value is 6, it moves to 4, showing 4 to 6. It stops at the tab itself at the
    // latest, even if that tab does not fit.
    if (!scrolling_) {
      RotateRows();
    } else if (firstShown_ >= 0 && value < firstShown_) {
      firstShown_ = value;
    } else if (firstShown_ >= 0) {
      while (!IsTabShown(value) && firstShown_ < value) ++firstShown_;
    }
    if (firstShown_ != oldFirst || old != tabIndex_) {
      Invalidate();
      if (scroller_) scroller_->Invalidate();
    }
    // Events come after the index and scroll position are updated, so handlers see the new state.
    if (old != tabIndex_) {
      DoChange();
      DoPageChange();
    }
  }
  AfterSelection();
}

void TScCustomTabControl::AfterSelection() {
  if (closeButton_) closeButton_->Invalidate();
  UpdateActiveCloseVisibility();
  if (menuButton_) menuButton_->Invalidate();
}

void TScCustomTabControl::UpdateActiveCloseVisibility() {
  if (!activeCloseButton_) return;
  // In a scrolling strip the selected tab may be out of view, and its close button has to
  // disappear with it. The host hears about it only when the state really flips.
  const bool shown = showCloseButtonOnActiveTab_ && tabIndex_ >= 0 && (!scrolling_ || IsTabShown(tabIndex_));
  if (activeCloseButton_->Shown() != shown) {
    activeCloseButton_->SetShown(shown);
    if (tabHost_) tabHost_->ButtonsChanged();
  }
}

void TScCustomTabControl::CloseTab() {
  if (tabIndex_ == -1) return;
  if (DoClose()) CloseActiveTab();
}

// ---- Mouse ----

void TScCustomTabControl::MouseDown(Point point, bool leftButton) {
  if (!enabled_) return;
  const int tab = HitTestTab(point);
  // May be -1 or a disabled tab; MouseMove tests for both before it considers a drag.
  downTab_ = tab;
  dragPending_ = false;
  if (leftButton) dragStart_ = point;
  if (tab < 0 || !tabs_[tab].Enabled) return;
  // Clicking the tab that is already selected moves focus to the control. If focus is refused, the
  // click is not reported either.
  if (TabStop && tab == tabIndex_) {
    if (!(Host() && Host()->TakeFocus())) return;
  }
  SetTabIndex(tab);
  // The change may have been refused, so the click is reported only if the tab is now selected.
  if (tabIndex_ == tab) DoTabClick();
}

void TScCustomTabControl::MouseMove(Point point, bool leftButtonHeld) {
  if (dragging_) {
    if (Contains(Rect{0, 0, width_, height_}, point))
      DragOver(point);
    else
      DragLeave();
    return;
  }
  if (AllowTabDragging && leftButtonHeld && downTab_ >= 0 && downTab_ < tabs_.Count() && tabs_[downTab_].Enabled) {
    if (!dragPending_) {
      // Asked once per press.
      const int asked = downTab_;
      // Cleared before the handler runs, so that neither a refusal nor a nested mouse move makes
      // it ask again. It is restored only on consent.
      downTab_ = -1;
      if (!DoTabDragging(asked)) return;
      downTab_ = asked;
      dragPending_ = true;
    }
  }
  if (dragPending_ && leftButtonHeld) {
    // Either axis alone is enough: from (100, 100), a move to (104, 104) is still a click, while
    // (105, 100) starts the drag.
    if (std::abs(point.x - dragStart_.x) >= kDragThreshold || std::abs(point.y - dragStart_.y) >= kDragThreshold) {
      BeginTabDrag();
      DragOver(point);
      return;
    }
  }
  if (!hotTrack_ && !tabHints_) return;
  const int tab = HitTestTab(point);
  if (tab < 0) {
    LeaveHotState();
    if (tabHints_) {
      const bool inStrip = Contains(GetTabStripRect(), point);
      // Gaps inside the strip show no hint, while the area outside it shows the control's own.
      // This runs after LeaveHotState, which has just put back the control's hint.
      const std::string hint = inStrip ? std::string() : Hint;
      if (StoreChanged(currentHint_, hint) && tabHost_) tabHost_->HintChanged(currentHint_);
    }
    return;
  }
  if (tab != hotTab_) {
    hotTab_ = tab;
    if (hotTrack_) {
      // Set before the host is asked to repaint, and limited to the strip, because only the hot
      // look differs.
      hotTrackOnly_ = true;
      if (tabHost_) tabHost_->InvalidateRect(GetTabStripRect());
    }
    if (tabHints_) {
      currentHint_ = tabs_[tab].Hint;
      if (tabHost_) tabHost_->HintChanged(currentHint_);
    }
    if (!hoverTimer_.Active()) hoverTimer_.Start(kHoverInterval);
  }
}

void TScCustomTabControl::MouseUp(Point point, bool leftButton) {
  if (!leftButton) return;
  dragPending_ = false;
  if (!dragging_) return;
  // Releasing outside the control cancels the drag without moving the tab.
  if (Contains(Rect{0, 0, width_, height_}, point))
    DragDrop(point);
  else
    EndDrag();
}

void TScCustomTabControl::MouseLeave() {
  if (!dragging_) LeaveHotState();
}

void TScCustomTabControl::LeaveHotState() {
  hoverTimer_.Stop();
  if (hotTab_ < 0) return;
  hotTab_ = -1;
  hotTrackOnly_ = true;
  if (tabHost_) tabHost_->InvalidateRect(GetTabStripRect());
  if (tabHints_ && StoreChanged(currentHint_, Hint) && tabHost_) tabHost_->HintChanged(currentHint_);
}

void TScCustomTabControl::HoverTick() {
  // Without a host the position (-1, -1) lies outside the control, so the hot state ends.
  const Point p = tabHost_ ? tabHost_->CursorPos() : Point{-1, -1};
  if (!Contains(Rect{0, 0, width_, height_}, p) || HitTestTab(p) < 0) LeaveHotState();
}

// ---- Keyboard ----

int TScCustomTabControl::WalkFrom(int start, bool forward) {
  const int step = forward ? 1 : -1;
  for (int i = start; i >= 0 && i < tabs_.Count(); i += step) {
    // Reaching the current tab ends the walk without raising OnChanging, as nothing nearer the end
    // could be selected.
    if (i == tabIndex_) return tabIndex_;
    if (CanChange(i)) return i;
  }
  return tabIndex_;
}

void TScCustomTabControl::KeyDown(Key key) {
  const int n = tabs_.Count();
  if (n == 0) return;
  const bool toLeftStandard = tabOrientation_ == toLeft && tabSequence_ == tsStandard;
  // With tabs on the left, the standard sequence runs from bottom to top, so Home has to mean the
  // last tab there. On the other sides it is the reverse sequence that swaps the two keys.
  const bool swapHomeEnd = toLeftStandard || (tabOrientation_ != toLeft && tabSequence_ == tsReverse);
  int target = tabIndex_;
  if (key == Key::Home || key == Key::End) {
    const bool fromStart = (key == Key::Home) != swapHomeEnd;
    target = fromStart ? WalkFrom(0, true) : WalkFrom(n - 1, false);
  } else if (key != Key::Other) {
    bool forward;
    const bool leftOrUp = key == Key::Left || key == Key::Up;
    if (tabOrientation_ == toLeft)
      forward = tabSequence_ == tsStandard ? leftOrUp : !leftOrUp;
    else
      forward = tabSequence_ == tsStandard ? !leftOrUp : leftOrUp;
    // A step of n - 1 is one step back modulo n without a negative remainder: with 5 tabs, going
    // back from 0 gives (0 + 4) % 5 = 4. The search therefore wraps and ends when it returns to
    // the current tab.
    const int step = forward ? 1 : n - 1;
    if (tabIndex_ >= 0) {
      for (int i = (tabIndex_ + step) % n; i != tabIndex_; i = (i + step) % n)
        if (CanChange(i)) {
          target = i;
          break;
        }
    } else {
      // With no selection there is no tab to stop at, so at most n tabs are tried, starting from
      // the end the key moves away from.
      int i = forward ? 0 : n - 1;
      for (int k = 0; k < n; ++k, i = (i + step) % n)
        if (CanChange(i)) {
          target = i;
          break;
        }
    }
  }
  ApplyKeyTarget(target);
}

void TScCustomTabControl::ApplyKeyTarget(int target) {
  // If no other tab could be selected, the key causes neither a change nor a click event.
  if (target == tabIndex_) return;
  SetTabIndexApproved(target);
  DoTabClick();
}

bool TScCustomTabControl::SelectByUser(int index) {
  // Checked here because SetTabIndex does not test these flags when the tab is already the current
  // one.
  if (index < 0 || index >= tabs_.Count() || !tabs_[index].Enabled || !tabs_[index].Visible) return false;
  SetTabIndex(index);
  if (tabIndex_ != index) return false;
  DoTabClick();
  return true;
}

bool TScCustomTabControl::DialogChar(char32_t character) {
  if (!enabled_ || !TabStop) return false;
  const QString typed = QString::fromUcs4(&character, 1).toUpper();
  if (typed.isEmpty()) return false;
  for (int i = 0; i < tabs_.Count(); ++i) {
    const TScTabData& tab = tabs_[i];
    if (!tab.Enabled || !tab.Visible) continue;
    const char32_t accel = AcceleratorOf(tab.Caption);
    // Both sides are upper case, so the match ignores case. The first enabled, visible tab with
    // the character wins.
    if (accel == 0 || accel != typed.toUcs4().value(0)) continue;
    if (Host() && Host()->TakeFocus()) {
      SetTabIndex(i);
      if (tabIndex_ == i) DoTabClick();
    }
    // A match counts as handled even if focus or the change was refused.
    return true;
  }
  return false;
}

// ---- Dragging ----

void TScCustomTabControl::BeginTabDrag() {
  dragPending_ = false;
  dragging_ = true;
  markerTab_ = -1;
  markerDrawn_ = false;
  LeaveHotState();
}

void TScCustomTabControl::DragOver(Point point) {
  const int tab = HitTestTab(point);
  // Away from the tabs, start the scroll timer. It reads the cursor itself, so scrolling goes on
  // after the cursor has left the control.
  if (tab < 0) {
    if (!dragTimer_) dragTimer_ = std::make_unique<TScTimer>([this] { DragScrollTick(); });
    if (!dragTimer_->Active()) dragTimer_->Start(kDragScrollFirst);
  }
  const bool accept = tab >= 0 && tab != tabIndex_;
  // React only when the tab under the cursor changes, which avoids a repaint for each mouse move.
  // The selected tab is the one being dragged, so it gets no marker.
  if (tab != markerTab_) {
    markerTab_ = tab;
    if (accept) {
      markerRect_ = DropMarkerRect(tab);
      markerDrawn_ = true;
    } else {
      markerDrawn_ = false;
    }
    Invalidate();
  }
}

void TScCustomTabControl::DragLeave() {
  if (markerDrawn_) {
    markerDrawn_ = false;
    Invalidate();
  }
  // Forget the tab, so that re-entering the same one draws the marker again.
  markerTab_ = -1;
}

void TScCustomTabControl::DragDrop(Point point) {
  const int tab = HitTestTab(point);
  // The drag state is cleared before the tab is moved, so the drop runs with no drag in progress.
  EndDrag();
  if (tab >= 0 && tab != tabIndex_) DropTabAt(tab);
}

void TScCustomTabControl::EndDrag() {
  dragging_ = false;
  dragPending_ = false;
  if (dragTimer_) dragTimer_->Stop();
  if (markerDrawn_) Invalidate();
  markerDrawn_ = false;
  markerTab_ = -1;
}

void TScCustomTabControl::DragScrollTick() {
  if (dragTimer_ && dragTimer_->Interval() != kDragScrollRepeat) dragTimer_->SetInterval(kDragScrollRepeat);
  if (!dragging_) return;
  const Point p = tabHost_ ? tabHost_->CursorPos() : Point{0, 0};
  // 1 scrolls forward, -1 back, and 0 means the cursor is not past an end. For tabs on the right
  // with height 200, y = 210 gives 1, which the reverse sequence turns into -1. The left side has
  // opposite signs because its tabs run upward.
  int direction = 0;
  switch (tabOrientation_) {
    case toTop:
    case toBottom: direction = p.x < 0 ? -1 : (p.x > width_ ? 1 : 0); break;
    case toLeft: direction = p.y < 0 ? 1 : (p.y > height_ ? -1 : 0); break;
    case toRight: direction = p.y < 0 ? -1 : (p.y > height_ ? 1 : 0); break;
  }
  if (tabSequence_ == tsReverse) direction = -direction;
  try {
    if (direction > 0) ScrollTabs(true);
    if (direction < 0) ScrollTabs(false);
  } catch (...) {
    // Stop the timer before passing the exception on, or later ticks could raise it again.
    dragTimer_->Stop();
    throw;
  }
}

Rect TScCustomTabControl::DropMarkerRect(int target) const {
  const Rect r = GetTabRect(target);
  const int fd = fixedDimension_;
  // The marker sits on the edge where the dragged tab will land: the leading edge when it moves to
  // a lower index in the standard sequence, mirrored for the reverse one.
  const bool before = tabSequence_ == tsStandard ? target < tabIndex_ : target > tabIndex_;
  const bool slantBefore = tabStyle_ == tsDoubleSlant || tabStyle_ == tsBackSlant;
  const bool slantAfter = tabStyle_ == tsSingleSlant || tabStyle_ == tsDoubleSlant;
  const bool square = tabStyle_ == tsCutCorner || IsRoundedStyle();
  Rect m;
  if (IsHorizontalOrientation()) {
    if (tabOrientation_ == toTop) {
      m.top = r.top - 2;
      m.bottom = r.top + 6;
    } else {
      m.top = r.bottom - 6;
      m.bottom = r.bottom + 2;
    }
    if (before) {
      // The marker is 15 long and 8 deep and straddles the edge: with r.left = 100 it spans 92 to
      // 107.
      m.left = r.left - 8;
      m.right = r.left + 7;
      // Slanted sides shift the marker by half the strip's fixed dimension. The comma keeps both
      // edges under the one condition, so its size does not change.
      if (slantBefore) m.left += Half(fd), m.right += Half(fd);
    } else {
      m.left = r.right - 7;
      m.right = r.right + 8;
      if (slantAfter) m.left -= Half(fd), m.right -= Half(fd);
      if (square) m.left += 1, m.right += 1;
    }
    return m;
  }
  if (tabOrientation_ == toLeft) {
    m.left = r.left - 2;
    m.right = r.left + 6;
    if (before) {
      // On the left side the tabs run upward, so "before" is the bottom edge here.
      m.top = r.bottom - 7;
      m.bottom = r.bottom + 8;
      if (slantBefore) m.top -= Half(fd), m.bottom -= Half(fd);
      if (square) m.top += 1, m.bottom += 1;
    } else {
      m.top = r.top - 8;
      m.bottom = r.top + 7;
      if (slantAfter) m.top += Half(fd), m.bottom += Half(fd);
    }
    return m;
  }
  m.left = r.right - 5;
  m.right = r.right + 3;
  if (before) {
    m.top = r.top - 8;
    m.bottom = r.top + 7;
    if (slantBefore) m.top += Half(fd) + 1, m.bottom += Half(fd) + 1;
  } else {
    m.top = r.bottom - 7;
    m.bottom = r.bottom + 8;
    if (slantAfter) m.top -= Half(fd), m.bottom -= Half(fd);
    if (square) m.top += 1, m.bottom += 1;
  }
  return m;
}

// ---- Strip buttons ----

void TScCustomTabControl::EnsureButtons() {
  // Creates only what is wanted and missing, so it can be called repeatedly. The host is told once
  // at the end, however many buttons were made.
  bool made = false;
  if (showCloseButton_ && !closeButton_) {
    closeButton_ = std::make_unique<TScTabControlCloseButton>(*this);
    closeButton_->OnClose = [this] { CloseTab(); };
    made = true;
  }
  if (showMenuButton_ && !menuButton_) {
    menuButton_ = std::make_unique<TScTabMenuButton>(*this);
    made = true;
  }
  if (showCloseButtonOnActiveTab_ && !activeCloseButton_) {
    activeCloseButton_ = std::make_unique<TScActiveTabCloseButton>(*this);
    activeCloseButton_->OnClose = [this] { CloseTab(); };
    made = true;
  }
  if (scrolling_ && !scroller_) {
    scroller_ = std::make_unique<TScTabScroller>(*this);
    scroller_->SetOrientation(IsHorizontalOrientation() ? orHorizontal : orVertical);
    // Each arrow moves the strip toward the tabs it points at.
    scroller_->OnUpRightClick = [this] {
      // Worked out at click time, so later changes of orientation or sequence are respected. Top
      // with the standard sequence gives true == true, forward; right with the standard sequence
      // gives false == true, back.
      const bool forward = (tabOrientation_ != toRight) == (tabSequence_ == tsStandard);
      ScrollTabs(forward);
    };
    scroller_->OnDownLeftClick = [this] {
      const bool forward = (tabOrientation_ != toRight) == (tabSequence_ == tsStandard);
      ScrollTabs(!forward);
    };
    made = true;
  }
  for (TScTabStripButton* b : std::initializer_list<TScTabStripButton*>{scroller_.get(), closeButton_.get(),
                                                                        menuButton_.get(), activeCloseButton_.get()})
    if (b) b->SetFrameColor(FrameColor());
  if (made && tabHost_) tabHost_->ButtonsChanged();
}

std::vector<TScTabMenuItem> TScCustomTabControl::TabMenuItems() const {
  std::vector<TScTabMenuItem> items;
  for (int i = 0; i < tabs_.Count(); ++i) {
    const TScTabData& tab = tabs_[i];
    if (!tab.Visible) continue;
    TScTabMenuItem item;
    item.Caption = tab.Caption;
    item.Enabled = tab.Enabled;
    item.Checked = i == tabIndex_;
    // A disabled tab uses its own disabled image if it has one, and otherwise the normal image.
    item.ImageIndex = !tab.Enabled && tab.DisabledIndex != -1 ? tab.DisabledIndex : tab.ImageIndex;
    // Carries the tab's index, since the position in the menu differs once hidden tabs are skipped
    // or the items are sorted.
    item.Tag = i;
    items.push_back(item);
  }
  // The stable sort keeps tabs whose captions differ only in case in their strip order.
  if (SortTabMenu)
    std::stable_sort(items.begin(), items.end(), [](const TScTabMenuItem& a, const TScTabMenuItem& b) {
      return QString::fromStdString(a.Caption).compare(QString::fromStdString(b.Caption), Qt::CaseInsensitive) < 0;
    });
  return items;
}

}  // namespace vandrel
