/*
 * Checks that accelerator marks and focus rectangles stay hidden in a window until a key is
 * pressed there, and that a focused spinner is repainted when they appear. The helpers send
 * made-up key and mouse events straight to a widget; the tests then read the window's cue state
 * and count listener calls or paint events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include "controls/ScKeyboardCues.h"
#include "controls/ScSpinnerWidget.h"

namespace vandrel {
namespace {

// sendEvent delivers before it returns, so the cues can be checked right after this without
// running the event loop.
void PressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

void ClickMouse(QWidget* target) {
  const QPointF at(1, 1);
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

TEST(ScKeyboardCuesTest, HiddenUntilTheKeyboardIsUsedInThatWindow) {
  QWidget first, second;
  QWidget child(&first);
  child.setFocusPolicy(Qt::StrongFocus);
  ScKeyboardCues& cues = ScKeyboardCues::For(&child);
  EXPECT_EQ(&ScKeyboardCues::For(&first), &cues);  // one state per window
  ScKeyboardCues& other = ScKeyboardCues::For(&second);
  EXPECT_NE(&other, &cues);
  EXPECT_FALSE(cues.ShowAccelerators());
  EXPECT_FALSE(cues.ShowFocusRects());

  int told = 0, removed = 0;
  cues.AddListener([&] { ++told; });
  // Removed again before any input, so its count has to stay at 0 while the other listener is
  // told.
  const int token = cues.AddListener([&] { ++removed; });
  cues.RemoveListener(token);

  ClickMouse(&child);
  EXPECT_FALSE(cues.ShowAccelerators());
  PressKey(&child, Qt::Key_Tab);
  EXPECT_TRUE(cues.ShowAccelerators());
  EXPECT_TRUE(cues.ShowFocusRects());
  EXPECT_FALSE(other.ShowAccelerators());
  // Tab has already shown the cues, so this second key changes nothing and the count stays at 1.
  PressKey(&child, Qt::Key_Alt);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(removed, 0);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  // Returning false passes the event on, so the widget still paints while it is counted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A spinner given the focus with the mouse draws no focus rectangle; the
// first key used in its window shows the cues, and the spinner is painted
// again for it, whatever the key did to its value.
TEST(ScKeyboardCuesTest, AFocusedSpinnerIsPaintedAgainAsTheCuesAreShown) {
  QWidget window;
  window.resize(200, 60);
  auto* spinner = new TScSpinnerWidget(&window, QStringLiteral("Spinner"));
  window.show();
  spinner->setFocus(Qt::MouseFocusReason);
  // Lets the paints from showing and focusing happen now; left pending, they would be counted
  // below and could hide a missing repaint.
  QApplication::processEvents();
  ASSERT_FALSE(ScKeyboardCues::For(spinner).ShowFocusRects());
  PaintCounter counter(spinner);
  PressKey(spinner, Qt::Key_Shift);
  QApplication::processEvents();
  EXPECT_TRUE(ScKeyboardCues::For(spinner).ShowFocusRects());
  EXPECT_GE(counter.paints, 1);
}

}  // namespace
}  // namespace vandrel
