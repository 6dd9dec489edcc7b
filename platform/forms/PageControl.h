#pragma once

#include <QTabWidget>
#include <QWidget>

#include "platform/forms/Events.h"

namespace vandrel {

class PageControl;

// One page of a page control; controls are created on it as on a panel.
// OnShow is raised whenever it becomes the active page.
class TabSheet : public QWidget {
 public:
  TabSheet(PageControl* pageControl, const QString& name, const QString& caption = QString());

  QString Caption() const;
  void SetCaption(const QString& caption);
  // Hidden sheets keep their place; their tab is not shown.
  bool TabVisible() const;
  void SetTabVisible(bool on);
  int PageIndex() const;
  PageControl* Owner() const { return pageControl_; }

  NotifyEvent OnShow;

 private:
  PageControl* pageControl_;
};

// Tabbed pages. OnChange only when the user picks another tab; setting the
// active page in code is silent (the page's OnShow is raised either way).
class PageControl : public QTabWidget {
 public:
  PageControl(QWidget* parent, const QString& name);

  TabSheet* ActivePage() const;
  void SetActivePage(TabSheet* page);
  int PageCount() const { return count(); }
  TabSheet* Page(int index) const;

  NotifyEvent OnChange;

 private:
  friend class TabSheet;
  bool settingInCode_ = false;
};

}  // namespace vandrel
