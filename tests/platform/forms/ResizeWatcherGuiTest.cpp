/*
 * Checks that a resize watcher runs its callback for the resize events of its widget, ignores
 * moves, and falls silent once deleted.
 */
#include "platform/forms/ResizeWatcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWidget>

namespace vandrel {
namespace {

TEST(ResizeWatcher, CallsOnEachResizeOnlyAndStopsOnceDeleted) {
  QWidget page;
  int calls = 0;
  auto* watcher = new ResizeWatcher(&page, [&] { ++calls; });
  EXPECT_EQ(watcher->parent(), &page);  // it goes with the page

  QResizeEvent resize(QSize(200, 100), QSize(100, 50));
  QApplication::sendEvent(&page, &resize);
  QMoveEvent move(QPoint(5, 5), QPoint(0, 0));
  QApplication::sendEvent(&page, &move);
  EXPECT_EQ(calls, 1);
  // The page still gets the event itself.
  page.show();
  page.resize(300, 120);
  QApplication::processEvents();
  EXPECT_EQ(page.size(), QSize(300, 120));
  // How many resizes showing the page brings is up to the platform, so the count is noted here and
  // compared after the deletion.
  const int shown = calls;
  EXPECT_GE(shown, 2);

  delete watcher;
  QApplication::sendEvent(&page, &resize);
  EXPECT_EQ(calls, shown);
}

}  // namespace
}  // namespace vandrel
