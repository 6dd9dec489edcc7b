/*
 * Keeps an ordered list of pages and derives the tabs from it: a page stores the data of its own
 * tab, and a change to that data rebuilds the whole tab list in UpdateTabLayout. Page indexes
 * count all pages, tab indexes only those with visible tabs, so a page can be active without
 * having a tab. For a page with a tab, switching goes through SetTabIndex and DoChanging, which
 * swaps the pages before the index moves. The control does not own its pages; whichever side is
 * destroyed first unties the link.
 */
#include "controls/ScPageControl.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "platform/forms/Application.h"

namespace vandrel {

// ---- Sheet ----

TScTabSheet::~TScTabSheet() {
  // Without this the control would keep pointers to a destroyed page in its list and perhaps as
  // its active page.
  if (pageControl_) LeavePageControl();
}

void TScTabSheet::Changed() {
  if (pageControl_) pageControl_->UpdateTabLayout();
}

void TScTabSheet::SetCaption(const std::string& value) {
  if (StoreChanged(caption_, value)) Changed();
}

void TScTabSheet::SetHint(const std::string& value) {
  if (StoreChanged(hint_, value)) Changed();
}

void TScTabSheet::SetImageIndex(int value) {
  if (StoreChanged(imageIndex_, value)) Changed();
}

void TScTabSheet::SetDisabledIndex(int value) {
  if (StoreChanged(disabledIndex_, value)) Changed();
}

void TScTabSheet::SetTabEnabled(bool value) {
  if (StoreChanged(tabEnabled_, value)) Changed();
}

void TScTabSheet::SetTabVisible(bool value) {
  if (StoreChanged(tabVisible_, value)) Changed();
}

void TScTabSheet::SetColor(TColor value) {
  if (value == color_) return;
  if (pageControl_) {
    // A colour of its own turns coloured tabs on for the whole control.
    if (value != pageControl_->Color() && !pageControl_->UseColoredTabs()) pageControl_->SetUseColoredTabs(true);
    if (!pageControl_->UseColoredTabs() && color_ == pageControl_->Color()) return;
  }
  color_ = value;
  // The colour shows in two places: the host repaints the page's area, and Changed rebuilds its
  // tab.
  if (sheetHost_) sheetHost_->Repaint();
  Changed();
}

// A page belongs to one control at a time, so it leaves the old one before it joins the end of the
// new list. Null only detaches it.
void TScTabSheet::SetPageControl(TScPageControl* pageControl) {
  if (pageControl == pageControl_) return;
  if (pageControl_) LeavePageControl();
  if (!pageControl) return;
  pageControl_ = pageControl;
  pageControl->pages_.push_back(this);
  pageControl->UpdateTabLayout();
}

void TScTabSheet::LeavePageControl() {
  TScPageControl* pc = pageControl_;
  // Deactivated while still in the list and linked, since SetActivePage and the hiding that
  // follows work on a page that belongs to the control.
  if (pc->activePage_ == this) pc->SetActivePage(nullptr);
  if (pc->activePageDefault_ == this) pc->activePageDefault_ = nullptr;
  pc->pages_.erase(std::remove(pc->pages_.begin(), pc->pages_.end(), this), pc->pages_.end());
  // Cleared before the tabs are rebuilt; the local pointer still reaches the control.
  pageControl_ = nullptr;
  pc->UpdateTabLayout();
}

int TScTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  const auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TScTabSheet::SetPageIndex(int value) {
  if (!pageControl_) return;
  auto& pages = pageControl_->pages_;
  const int count = static_cast<int>(pages.size());
  if (value > count - 1) {
    char text[160];
    std::snprintf(text, sizeof text, "%d is an invalid PageIndex value. PageIndex must be between 0 and %d", value,
                  count - 1);
    throw EScTabControlError(text);
  }
  if (value < 0) throw std::out_of_range("List index out of bounds (" + std::to_string(value) + ")");
  const int old = PageIndex();
  if (old == value) return;
  // After the erase, value is already the final position: moving A to 2 in A B C D leaves B C D,
  // and inserting at 2 gives B C A D.
  pages.erase(pages.begin() + old);
  pages.insert(pages.begin() + value, this);
  pageControl_->UpdateTabLayout();
  // Both numbers are page indexes, not tab indexes, and the tabs are in their new order by the
  // time this is told.
  pageControl_->DoTabOrderChange(old, value);
}

// Pages with hidden tabs are skipped: in A, B, C with B's tab hidden, C has page index 2 but tab
// index 1.
int TScTabSheet::TabIndex() const {
  if (!tabVisible_ || !pageControl_) return -1;
  int index = 0;
  for (TScTabSheet* page : pageControl_->pages_) {
    if (page == this) return index;
    if (page->tabVisible_) ++index;
  }
  return -1;
}

void TScTabSheet::SetVisible(bool) { throw EScTabControlError("You cannot change the Visible property of a page"); }

void TScTabSheet::Show(bool show) {
  if (visible_ == show) return;
  // Stored before the host and the handlers run, so a nested call with the same value returns at
  // once.
  visible_ = show;
  if (sheetHost_) sheetHost_->ShowPage(show);
  const auto& handler = show ? OnShow : OnHide;
  if (!handler) return;
  // ChangeActivePage calls this halfway through a switch. An exception passing through would leave
  // the new page shown, the old one not hidden and activePage_ unchanged, so it goes to the
  // application instead.
  try {
    handler();
  } catch (...) {
    if (Application* app = Application::Instance()) app->HandleException(nullptr, std::current_exception());
  }
}

void TScTabSheet::Paint(Canvas& canvas, int width, int height) {
  const Rect r{0, 0, width, height};
  // Stays false when there is no handler, and the plain fill then runs.
  bool handled = false;
  if (OnPaintBackground) OnPaintBackground(canvas, r, handled);
  if (handled) return;
  canvas.SetBrush(Brush{ColorToRGB(color_), BrushStyle::Solid});
  canvas.FillRect(r);
}

void TScTabSheet::AssignTo(TScTabData& tab) const {
  tab.Caption = caption_;
  tab.Color = color_;
  tab.Enabled = tabEnabled_;
  tab.Visible = tabVisible_;
  tab.Hint = hint_;
  tab.ImageIndex = imageIndex_;
  tab.DisabledIndex = disabledIndex_;
}

// ---- Page control ----

TScPageControl::TScPageControl() {
  SetSize(300, 150);
  TScCustomTabControl::SetUseColoredTabs(false);
}

// A page that outlives the control finds a null pageControl_, so its destructor does not reach
// back here.
TScPageControl::~TScPageControl() {
  // The pages stay with their owners.
  for (TScTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
}

TScTabSheet* TScPageControl::Pages(int index) const {
  return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

TScTabSheet* TScPageControl::PageForTabIndex(int tabIndex) const {
  if (tabIndex < 0) return nullptr;
  for (TScTabSheet* page : pages_)
    if (page->TabIndex() == tabIndex) return page;
  return nullptr;
}

void TScPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount())
    SetTabIndex(-1);
  else
    SetActivePage(Pages(index));
}

void TScPageControl::SetActivePage(TScTabSheet* page) {
  if (page && page->pageControl_ != this) return;
  // While loading only the choice is stored; Loaded shows the page once all of them are in place.
  if (IsLoading()) {
    activePage_ = page;
    return;
  }
  const int t = page ? page->TabIndex() : -1;
  // A null page or one with a hidden tab has no tab index that could lead to it, so the page is
  // switched and the change told here directly.
  if (t < 0) {
    ChangeActivePage(page);
    DoPageChange();
  }
  SetTabIndex(t);
}

// While Loaded runs, the base is not asked and so cannot veto, but the page still switches.
bool TScPageControl::DoChanging(int newIndex) {
  bool allow = true;
  if (!pageLoading_) allow = TScCustomTabControl::DoChanging(newIndex);
  // The page switches before the index does; OnChange follows.
  if (allow) ChangeActivePage(PageForTabIndex(newIndex));
  return allow;
}

void TScPageControl::ChangeActivePage(TScTabSheet* page) {
  if (page == activePage_) return;
  TScTabSheet* old = activePage_;
  // The focus moves with the page: it must not stay in a control that goes.
  const bool focusInOld = old && old->sheetHost_ && old->sheetHost_->HoldsFocus();
  if (page) {
    if (page->sheetHost_) page->sheetHost_->BringToFront();
    page->Show(true);
  }
  if (old) old->Show(false);
  // Set after both Show calls, so OnShow and OnHide handlers still see the old page as the active
  // one.
  activePage_ = page;
  if (focusInOld && page && page->sheetHost_) page->sheetHost_->FocusFirstControl();
}

void TScPageControl::DoChange() {
  if (!pageLoading_) TScCustomTabControl::DoChange();
}

void TScPageControl::DoPageChange() {
  if (!pageLoading_) TScCustomTabControl::DoPageChange();
}

// The tab list is cleared and refilled from the pages each time, so changes made directly to
// Tabs() do not last.
void TScPageControl::UpdateTabLayout() {
  TScTabDataList& tabs = Tabs();
  tabs.Clear();
  for (TScTabSheet* page : pages_)
    if (page->TabVisible()) page->AssignTo(tabs.Add());
  if (activePage_) {
    // The active page stays the same while its tab number can shift: hiding the first tab moves it
    // from 2 to 1. Only the index is then brought into line.
    const int t = activePage_->TabIndex();
    if (t >= 0 && t != TabIndex())
      SetTabIndexApproved(t);
    else if (t < 0)
      SetTabIndex(-1);
  }
  TScCustomTabControl::UpdateTabLayout();
}

bool TScPageControl::DoPaintCardBackground(Canvas& canvas, const Rect& rect, int row) {
  if (TScCustomTabControl::DoPaintCardBackground(canvas, rect, row)) return true;
  // The fill needs a selected tab and an active page, and is used for row 0 only, after the base
  // has declined to paint.
  if (row != 0 || TabIndex() < 0 || !activePage_) return false;
  canvas.SetBrush(Brush{ColorToRGB(activePage_->Color()), BrushStyle::Solid});
  canvas.FillRect(rect);
  return true;
}

void TScPageControl::CloseActiveTab() {
  TScTabSheet* page = activePage_;
  if (!page) return;
  // Read first, because the page may no longer exist after FreePage.
  const int tab = page->TabIndex();
  if (page->sheetHost_)
    page->sheetHost_->FreePage();
  else
    page->SetPageControl(nullptr);
  // The left neighbour is next: closing tab 2 selects 1. Closing tab 0 selects the tab that moves
  // into its place.
  SetTabIndex(std::max(0, tab - 1));
}

void TScPageControl::DropTabAt(int tabIndex) {
  // Pages with hidden tabs keep their places: the active page takes the
  // position of the page that carries the target tab.
  TScTabSheet* target = PageForTabIndex(tabIndex);
  if (!activePage_ || !target) return;
  // In A, B, C with B's tab hidden, dropping A on tab 1 targets C at page index 2, and the order
  // becomes B, C, A.
  activePage_->SetPageIndex(target->PageIndex());
}

void TScPageControl::HideAllTabs() {
  // Walks a copy, since each call rebuilds the tabs and handlers run on the way could change
  // pages_.
  for (TScTabSheet* page : std::vector<TScTabSheet*>(pages_)) page->SetTabVisible(false);
}

void TScPageControl::ShowAllTabs() {
  for (TScTabSheet* page : std::vector<TScTabSheet*>(pages_)) page->SetTabVisible(true);
}

void TScPageControl::ApplyPageColors() {
  for (TScTabSheet* page : pages_)
    if (page->color_ != Color()) {
      // Written directly, because SetColor would rebuild all tabs once for each page.
      page->color_ = Color();
      if (page->sheetHost_) page->sheetHost_->Repaint();
    }
  TScCustomTabControl::UpdateTabLayout();
}

void TScPageControl::SetUseColoredTabs(bool value) {
  // Compared after the base call so that only a real switch-off resets the pages. Their own
  // colours are overwritten then and do not return when coloured tabs are turned on again.
  const bool was = UseColoredTabs();
  TScCustomTabControl::SetUseColoredTabs(value);
  if (was != value && !value) {
    for (TScTabSheet* page : pages_) page->color_ = Color();
    ApplyPageColors();
    UpdateTabLayout();
  }
}

void TScPageControl::SetColor(TColor value) {
  if (value == Color()) return;
  TScCustomTabControl::SetColor(value);
  // With coloured tabs the pages keep the colours they have.
  if (!UseColoredTabs()) {
    ApplyPageColors();
    UpdateTabLayout();
  }
}

TScTabSheet* TScPageControl::FindNextPage(TScTabSheet* from, bool forward, bool visibleTabsOnly) const {
  const int n = PageCount();
  if (n == 0) return nullptr;
  const auto it = std::find(pages_.begin(), pages_.end(), from);
  // An unknown start page is placed so that the first step lands on an end: with 4 pages, forward
  // goes from 3 to 0 and backward from 0 to 3.
  int i = it != pages_.end() ? static_cast<int>(it - pages_.begin()) : (forward ? n - 1 : 0);
  // The n-th step comes back to the start page, so a lone match is returned as its own successor;
  // SelectNextPage tests for that.
  for (int k = 0; k < n; ++k) {
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    if (!visibleTabsOnly || pages_[static_cast<size_t>(i)]->TabVisible()) return pages_[static_cast<size_t>(i)];
  }
  return nullptr;
}

void TScPageControl::SelectNextPage(bool forward) {
  TScTabSheet* page = FindNextPage(activePage_, forward, true);
  if (page && page != activePage_) SetActivePage(page);
}

void TScPageControl::Loaded() {
  TScCustomTabControl::Loaded();
  // Clears the flag on every way out, so an exception cannot leave the change notices muted.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{pageLoading_};
  pageLoading_ = true;
  UpdateTabLayout();
  UpdateLayoutIfDirty();
  SetTabIndex(-1);
  TScTabSheet* show = activePage_;
  // A default page takes precedence over the stored active one, which is hidden first.
  if (activePageDefault_ && activePageDefault_ != activePage_) {
    show = activePageDefault_;
    if (activePage_) activePage_->Show(false);
  }
  // Cleared so that ChangeActivePage does not take the page for the current one and return before
  // showing it.
  activePage_ = nullptr;
  UpdateTabLayout();
  SetActivePage(show);
}

}  // namespace vandrel
