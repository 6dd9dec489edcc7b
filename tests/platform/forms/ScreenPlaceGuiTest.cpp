// A window that must wait for another to be shown before it can choose its
// place (the audience display, shown at the start before the main window).

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>

#include "platform/forms/ScreenPlace.h"

namespace vandrel {
namespace {

TEST(WhenShown, CallsOnceAfterTheWindowsNextShowUnlessItsContextWent) {
  QWidget window;
  window.resize(120, 80);
  QObject context;
  int calls = 0;
  bool visibleAtCall = false;
  WhenShown(&window, &context, [&] {
    ++calls;
    visibleAtCall = window.isVisible();
  });
  QApplication::processEvents();
  EXPECT_EQ(calls, 0) << "called before the window was shown";
  window.show();
  EXPECT_EQ(calls, 0) << "called within the show, before its queued events";
  QApplication::processEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(visibleAtCall);
  window.hide();
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(calls, 1) << "called at a later show";

  // A context gone before the call runs (the waiting window closed) gets none.
  QWidget other;
  auto gone = std::make_unique<QObject>();
  bool called = false;
  WhenShown(&other, gone.get(), [&] { called = true; });
  other.show();
  gone.reset();
  QApplication::processEvents();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vandrel
