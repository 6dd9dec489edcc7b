/*
 * Drives the button widget with mouse events while a ManualClock supplies the time, so held clicks
 * repeat exactly when the test advances it. The clicks are counted through the inner Button, which
 * reports the widget as the sender.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "controls/ScControlButton.h"
#include "platform/os/Clock.h"

namespace vandrel {
namespace {

void SendMouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button) {
  // The left button counts as held during the press and the move, and no longer on the release.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

TEST(TScControlButtonWidget, HeldRepeatsPauseOffTheWidgetAndReleaseOutsideGivesNoClick) {
  ManualClock clock;
  ScSteppedTimers seam(clock);
  TScControlButtonWidget widget(nullptr, "UpButton");
  EXPECT_EQ(widget.size(), QSize(17, 21));
  widget.Button().SetStyle(cbsUp);
  widget.Button().SetRepeatClicks(true);
  int clicks = 0;
  QObject* sender = nullptr;
  widget.Button().OnClick = [&](QObject* s) {
    ++clicks;
    sender = s;
  };
  SendMouse(&widget, QEvent::MouseButtonPress, {8, 10}, Qt::LeftButton);
  // Two clicks have come by 500 after the press.
  seam.Advance(500);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(sender, &widget);
  // The widget is 17 wide, so x 30 lies outside. Another 500 there adds no click, and neither does
  // the release, which also stops the repeat timer.
  SendMouse(&widget, QEvent::MouseMove, {30, 10}, Qt::NoButton);
  seam.Advance(500);
  EXPECT_EQ(clicks, 2);
  SendMouse(&widget, QEvent::MouseButtonRelease, {30, 10}, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(widget.Button().RepeatTimerActive());

  // Automation clicks once; a disabled widget refuses.
  EXPECT_TRUE(RunAutomationCommand(widget, "click", {}).ok);
  EXPECT_EQ(clicks, 3);
  widget.setEnabled(false);
  // Disabling the widget reaches the inner button too, so the command is refused.
  EXPECT_FALSE(widget.Button().Enabled());
  EXPECT_FALSE(RunAutomationCommand(widget, "click", {}).ok);
  EXPECT_FALSE(widget.grab().isNull());
}

}  // namespace
}  // namespace vandrel
