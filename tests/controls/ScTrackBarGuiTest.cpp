/*
 * Sends a resize, a key and automation commands to the slider widget and checks that they reach
 * the bar it holds, with the widget as sender of each change.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "controls/ScTrackBar.h"

namespace vandrel {
namespace {

TEST(TScTrackBarWidget, SizeKeysAndAutomationReachTheBar) {
  TScTrackBarWidget slider(nullptr, "MicLevelTrackBar");
  int changes = 0;
  slider.TrackBar().OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &slider);
    ++changes;
  };
  slider.resize(40, 150);
  EXPECT_EQ(slider.TrackBar().Orientation(), orVertical);
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QApplication::sendEvent(&slider, &home);
  EXPECT_EQ(slider.TrackBar().Position(), 10);
  EXPECT_TRUE(RunAutomationCommand(slider, "value", {"3"}).ok);
  EXPECT_EQ(RunAutomationCommand(slider, "get", {}).text, "3");
  EXPECT_FALSE(RunAutomationCommand(slider, "value", {"loud"}).ok);
  // Home moved the bar to 10 and the command to 3; the rejected word must change nothing.
  EXPECT_EQ(changes, 2);
  slider.setEnabled(false);
  EXPECT_FALSE(slider.TrackBar().Enabled());
  EXPECT_FALSE(slider.grab().isNull());
}

}  // namespace
}  // namespace vandrel
