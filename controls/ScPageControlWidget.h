#pragma once

// The widgets of the page control and its pages.

#include <QWidget>

#include <memory>

#include "controls/ScPageControl.h"
#include "controls/ScTabControlWidget.h"

namespace vandrel {

class TScTabSheetWidget;

// The page control: the pages are its children, laid over its card.
class TScPageControlWidget : public TScTabControlWidget {
 public:
  TScPageControlWidget(QWidget* parent, const QString& name);
  TScPageControl& State() { return static_cast<TScPageControl&>(TScTabControlWidget::State()); }
  // The pages' widgets in page order.
  std::vector<TScTabSheetWidget*> PageWidgets();
  // A control docked in code becomes the only child of a new page of its
  // own, captioned with its window title; the page is returned.
  TScTabSheetWidget* DockControl(QWidget* control);
  QRect ClientArea() const { return clientArea_; }

 protected:
  void ClientAreaChanged(const QRect& area) override;
  bool WindowKey(QKeyEvent& event) override;
  // A page shown without a tab hands the focus to its first child that takes it.
  void focusInEvent(QFocusEvent* event) override;

 private:
  QRect clientArea_;
};

// One page: its state, its colour painted under its children.
class TScTabSheetWidget : public QWidget, public TScControlWidget, public TScTabSheetHost {
 public:
  TScTabSheetWidget(QWidget* owner, const QString& name);
  ~TScTabSheetWidget() override;

  TScTabSheet& State() { return state_; }
  TScComponent& Component() override { return state_; }
  QWidget* AutomationWidget() override { return this; }
  // Joins a page control (or leaves its page control with nullptr).
  void SetPageControl(TScPageControlWidget* pageControl);
  TScPageControlWidget* PageControlWidget() const { return pageControl_; }

  // TScTabSheetHost
  void ShowPage(bool show) override;
  void BringToFront() override { raise(); }
  void Repaint() override { update(); }
  void FreePage() override { delete this; }
  bool HoldsFocus() const override;
  void FocusFirstControl() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TScTabSheet state_;
  TScPageControlWidget* pageControl_ = nullptr;
};

}  // namespace vandrel
