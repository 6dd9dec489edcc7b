#pragma once

// ScrolledContents: a window's contents in a scroll area that fills the
// window, for a window shown on a screen smaller than its contents need (its
// layout's least size, its own least size, or the room its controls placed
// by hand take). Every control stays within reach by scrolling, and the
// window's menu bar (its layout's, or the one it places by hand) stays above
// the scrolled part. A window gets one at most, and keeps it: on a screen
// with room enough it shows no scroll bars. A window that places its
// controls by hand at each size places them on the page (widget()) once it
// has one, at the page's size.

#include <QScrollArea>
#include <QSize>

namespace vandrel {

class ScrolledContents final : public QScrollArea {
 public:
  // The window's scrolled contents, made the first time: the window's
  // layout (without its menu bar) and every control of the window move into
  // one page of at least contentsLeast (and of its layout's least size), at
  // their places. leastWindow is the window's least size before, the size it
  // keeps where there is room.
  static ScrolledContents* Of(QWidget* window, const QSize& contentsLeast, const QSize& leastWindow);
  // The one a window has; null for none.
  static ScrolledContents* Find(const QWidget* window);

  // The least size the window had before its contents were scrolled.
  QSize LeastWindowSize() const { return leastWindow_; }
  // The window's size, at least wanted, that leaves the page room for the
  // scroll bar one way where it scrolls the other way within room, so that
  // a page short of room one way does not scroll both ways.
  QSize WindowSizeFor(const QSize& wanted, const QSize& room) const;
  // Scrolls the control into view (the one that takes the focus).
  void ShowControl(QWidget* control);

 private:
  ScrolledContents(QWidget* window, const QSize& leastWindow);

  QSize leastWindow_;
};

// The room a window's contents take from its origin: its own least size,
// and as far as its visible controls reach; for a window that places its
// controls anew at each size, its own least size alone (where they reach
// now is where its present size put them).
QSize ContentsExtent(const QWidget* window);
// Marks a window that places its controls anew at each size.
void SetPlacesControlsAtEachSize(QWidget* window);

}  // namespace vandrel
