#pragma once

// The page control: a tab control that keeps one tab per page with a visible
// tab and shows the active page in its card. State classes (TScPageControl,
// TScTabSheet) here; their widgets in ScPageControlWidget.h.

#include <functional>
#include <string>
#include <vector>

#include "controls/ScTabs.h"

namespace vandrel {

class TScPageControl;

// What a page asks of its widget.
class TScTabSheetHost {
 public:
  virtual ~TScTabSheetHost() = default;
  virtual void ShowPage(bool show) = 0;
  virtual void BringToFront() {}
  virtual void Repaint() {}
  // Frees the page (its widget and with it this state).
  virtual void FreePage() = 0;
  // Whether one of the page's children has the keyboard focus.
  virtual bool HoldsFocus() const { return false; }
  // Gives the focus to the page's first control that takes it (or to the
  // page control when none does).
  virtual void FocusFirstControl() {}
};

// One page of a page control. Only the page control shows and hides it.
class TScTabSheet : public TScComponent {
 public:
  TScTabSheet() = default;
  ~TScTabSheet() override;

  void SetSheetHost(TScTabSheetHost* host) { sheetHost_ = host; }
  TScTabSheetHost* SheetHost() const { return sheetHost_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  TColor Color() const { return color_; }
  virtual void SetColor(TColor value);
  int ImageIndex() const { return imageIndex_; }
  virtual void SetImageIndex(int value);
  int DisabledIndex() const { return disabledIndex_; }
  virtual void SetDisabledIndex(int value);
  bool TabEnabled() const { return tabEnabled_; }
  virtual void SetTabEnabled(bool value);
  bool TabVisible() const { return tabVisible_; }
  virtual void SetTabVisible(bool value);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& value);
  TScPageControl* PageControl() const { return pageControl_; }
  virtual void SetPageControl(TScPageControl* pageControl);
  int PageIndex() const;
  virtual void SetPageIndex(int value);
  // The page's tab among the visible tabs; -1 while its tab is hidden.
  int TabIndex() const;
  bool Visible() const { return visible_; }
  // Always refused: the page control alone shows and hides pages.
  void SetVisible(bool value);

  std::function<void()> OnShow;
  std::function<void()> OnHide;
  // The page's size changed (its widget reports it).
  std::function<void()> OnResize;
  std::function<void(Canvas& canvas, const Rect& rect, bool& handled)> OnPaintBackground;

  // The page's own painting over (0, 0, width, height).
  void Paint(Canvas& canvas, int width, int height);
  void AssignTo(TScTabData& tab) const;

 private:
  friend class TScPageControl;
  void Changed();
  void LeavePageControl();
  // Shows or hides the page; OnShow or OnHide follows, and an exception from
  // it goes to the application's exception hook.
  void Show(bool show);

  TScTabSheetHost* sheetHost_ = nullptr;
  TScPageControl* pageControl_ = nullptr;
  std::string caption_;
  TColor color_ = clBtnFace;
  int imageIndex_ = -1;
  int disabledIndex_ = -1;
  bool tabEnabled_ = true;
  bool tabVisible_ = true;
  std::string hint_;
  bool visible_ = false;
};

// The page control's state.
class TScPageControl : public TScCustomTabControl {
 public:
  TScPageControl();
  ~TScPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TScTabSheet* Pages(int index) const;
  TScTabSheet* ActivePage() const { return activePage_; }
  virtual void SetActivePage(TScTabSheet* page);
  int ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }
  virtual void SetActivePageIndex(int index);
  // The page shown after loading; cleared when that page goes.
  TScTabSheet* ActivePageDefault() const { return activePageDefault_; }
  void SetActivePageDefault(TScTabSheet* page) { activePageDefault_ = page; }
  // Kept for forms; no window handles are freed here.
  bool SaveResources() const { return saveResources_; }
  virtual void SetSaveResources(bool value) { saveResources_ = value; }
  bool DblClickUndocks = true;

  TScTabSheet* FindNextPage(TScTabSheet* from, bool forward, bool visibleTabsOnly) const;
  void SelectNextPage(bool forward);
  // The page that carries tab index, or nullptr.
  TScTabSheet* PageForTabIndex(int tabIndex) const;

  void Loaded() override;
  void HideAllTabs() override;
  void ShowAllTabs() override;
  void SetUseColoredTabs(bool value) override;
  void SetColor(TColor value) override;

 protected:
  bool DoChanging(int newIndex) override;
  void UpdateTabLayout() override;
  bool DoPaintCardBackground(Canvas& canvas, const Rect& rect, int row) override;
  void CloseActiveTab() override;
  void DropTabAt(int tabIndex) override;
  void DoChange() override;
  void DoPageChange() override;

 private:
  friend class TScTabSheet;
  void ChangeActivePage(TScTabSheet* page);
  void ApplyPageColors();

  std::vector<TScTabSheet*> pages_;
  TScTabSheet* activePage_ = nullptr;
  TScTabSheet* activePageDefault_ = nullptr;
  bool saveResources_ = false;
  bool pageLoading_ = false;
};

}  // namespace vandrel
