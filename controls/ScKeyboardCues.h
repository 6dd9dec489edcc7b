#pragma once

// The keyboard cues of a window: accelerator underlines and focus rectangles
// stay hidden until the keyboard is first used in that window.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace vandrel {

// The cue state of one window. It starts hidden; the first key press in the
// window (or KeyboardUsed) shows both cues for the rest of the window's life
// and tells every listener once, so controls repaint their captions.
class ScKeyboardCues {
 public:
  using Listener = std::function<void()>;

  ScKeyboardCues() = default;
  ScKeyboardCues(const ScKeyboardCues&) = delete;
  ScKeyboardCues& operator=(const ScKeyboardCues&) = delete;

  bool ShowAccelerators() const { return shown_; }
  bool ShowFocusRects() const { return shown_; }
  void KeyboardUsed();

  // Returns a token for RemoveListener.
  int AddListener(Listener listener);
  // Repaints widget when the cues come on. It is held weakly, as the
  // window's state may outlive it, and widgets gone meanwhile are dropped
  // as others are added: controls made again and again in one window (a
  // drop-down's calendars) leave nothing behind.
  void AddRepaintListener(QWidget* widget);
  void RemoveListener(int token);

  // The state of the window that holds widget (widget->window()), made on
  // first use; it lives as long as that window. Key presses anywhere in the
  // window reach it through one application-wide event filter.
  static ScKeyboardCues& For(QWidget* widget);

 private:
  bool shown_ = false;
  int nextToken_ = 1;
  std::vector<std::pair<int, Listener>> listeners_;
  std::vector<QPointer<QWidget>> repainted_;
};

}  // namespace vandrel
