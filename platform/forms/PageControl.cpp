/*
 * Tab pages that tell a user's tab change from one made in code. Both reach the currentChanged
 * handler; settingInCode_, raised around the calls made here, mutes OnChange while the page's
 * OnShow still fires.
 */
#include "platform/forms/PageControl.h"

namespace vandrel {

TabSheet::TabSheet(PageControl* pageControl, const QString& name, const QString& caption)
    : QWidget(pageControl), pageControl_(pageControl) {
  setObjectName(name);
  // The first sheet added becomes current at once, so addTab itself emits currentChanged; the flag
  // keeps that from looking like a user's choice.
  pageControl_->settingInCode_ = true;
  pageControl_->addTab(this, caption);
  pageControl_->settingInCode_ = false;
}

QString TabSheet::Caption() const { return pageControl_->tabText(PageIndex()); }
void TabSheet::SetCaption(const QString& caption) { pageControl_->setTabText(PageIndex(), caption); }
bool TabSheet::TabVisible() const { return pageControl_->isTabVisible(PageIndex()); }
void TabSheet::SetTabVisible(bool on) { pageControl_->setTabVisible(PageIndex(), on); }
int TabSheet::PageIndex() const { return pageControl_->indexOf(const_cast<TabSheet*>(this)); }

PageControl::PageControl(QWidget* parent, const QString& name) : QTabWidget(parent) {
  setObjectName(name);
  QObject::connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    TabSheet* page = Page(index);
    if (!settingInCode_) Fire(OnChange, this);
    if (page) Fire(page->OnShow, page);
  });
}

TabSheet* PageControl::ActivePage() const { return Page(currentIndex()); }

void PageControl::SetActivePage(TabSheet* page) {
  const int index = page ? indexOf(page) : -1;
  // A null page, or one belonging to another control, leaves the active page as it is.
  if (index < 0) return;
  settingInCode_ = true;
  setCurrentIndex(index);
  settingInCode_ = false;
}

// Null for an index out of range and for a tab whose widget is no TabSheet.
TabSheet* PageControl::Page(int index) const { return dynamic_cast<TabSheet*>(widget(index)); }

}  // namespace vandrel
