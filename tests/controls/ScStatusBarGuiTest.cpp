/*
 * Sends Qt mouse events and resizes to a status bar widget on a shown form. The fixture swaps the
 * size-grip request for a handler that records the form it is asked to size, so a grip press can
 * be counted without a real window resize. The pane tests then check how widths, positions and
 * visibility follow the bar.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "controls/ScStatusBar.h"

namespace vandrel {
namespace {

// Both events are delivered before this returns, so a caller can check the result at once.
void Press(QWidget* widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

class ScStatusBarGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSizeGripRequest([this](QWidget& form) { requests.push_back(&form); });
    form.resize(400, 300);
    // The form is the bar's Qt parent and deletes it, so the fixture keeps a plain pointer.
    bar = new TScStatusBarWidget(&form, "StatusBar");
    bar->setGeometry(0, 281, 400, 19);
    form.show();
  }
  // The handler captures this fixture, so it is removed before the fixture goes.
  void TearDown() override { SetSizeGripRequest({}); }
  QWidget form;
  TScStatusBarWidget* bar = nullptr;
  std::vector<QWidget*> requests;
};

TEST_F(ScStatusBarGuiTest, GripAsksTheFormToSizeFromItsCorner) {
  Press(bar, {400 - 5, 10});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], &form);
  Press(bar, {400 - 14, 10});
  EXPECT_EQ(requests.size(), 1u);

  form.setFixedSize(400, 300);  // a fixed border: no grip
  Press(bar, {400 - 5, 10});
  EXPECT_EQ(requests.size(), 1u);
  // setFixedSize set both limits, so both are lifted before the form can be maximised.
  form.setMinimumSize(0, 0);
  form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  form.showMaximized();
  EXPECT_FALSE(bar->FormSizeable());
  form.showNormal();
  EXPECT_TRUE(bar->FormSizeable());
}

TEST_F(ScStatusBarGuiTest, PanesFromTheLeftScaledWithTheBarAndHiddenInSimpleMode) {
  auto* a = new TScStatusPaneWidget(bar, "Pane1", std::make_unique<TScStatusPane>());
  a->resize(100, 10);
  auto* b = new TScStatusPaneWidget(bar, "Pane2", std::make_unique<TScStatusPane>());
  b->resize(300, 10);
  a->show();  // the form is already shown
  b->show();
  bar->Bar().SetAutoScalePanes(true);
  bar->resize(400, 19);
  // The 80 added pixels are shared 100 to 300: 20 and 60.
  bar->resize(480, 19);
  EXPECT_EQ(a->width(), 120);
  EXPECT_EQ(b->width(), 360);
  EXPECT_EQ(a->x(), -1);  // the panes reach a pixel past the frame
  EXPECT_EQ(b->x(), 119);
  EXPECT_EQ(a->y(), 1);

  bar->Bar().SetSimpleStatus(true);
  EXPECT_TRUE(a->isHidden());
  EXPECT_TRUE(b->isHidden());
  bar->Bar().SetSimpleStatus(false);
  EXPECT_FALSE(a->isHidden());

  // The last pane, once it reaches the bar's right edge, sits under the grip.
  EXPECT_FALSE(b->Pane().IsUnderSizeGrip());
  // The right edge lands at 481, one past the 480 wide bar, matching the one-pixel overhang on the
  // left.
  b->resize(481 - b->x(), b->height());
  EXPECT_TRUE(b->Pane().IsUnderSizeGrip());
  EXPECT_FALSE(a->Pane().IsUnderSizeGrip());
}

}  // namespace
}  // namespace vandrel
