#include "controls/ScKeyboardCues.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace vandrel {

void ScKeyboardCues::KeyboardUsed() {
  if (shown_) return;
  shown_ = true;
  auto listeners = listeners_;  // a listener may unlist itself
  for (auto& [token, listener] : listeners)
    if (listener) listener();
  // The cues stay on: these are not needed again.
  for (const QPointer<QWidget>& widget : std::exchange(repainted_, {}))
    if (widget) widget->update();
}

int ScKeyboardCues::AddListener(Listener listener) {
  listeners_.emplace_back(nextToken_, std::move(listener));
  return nextToken_++;
}

void ScKeyboardCues::AddRepaintListener(QWidget* widget) {
  // A widget shown with the cues on already paints them.
  if (shown_) return;
  repainted_.erase(std::remove_if(repainted_.begin(), repainted_.end(), [](const auto& w) { return w.isNull(); }),
                   repainted_.end());
  repainted_.emplace_back(widget);
}

void ScKeyboardCues::RemoveListener(int token) {
  listeners_.erase(
      std::remove_if(listeners_.begin(), listeners_.end(), [token](const auto& l) { return l.first == token; }),
      listeners_.end());
}

namespace {

constexpr const char* kHolderName = "vandrelKeyboardCues";

// Owns one window's state as a child object of the window.
class CueHolder : public QObject {
 public:
  explicit CueHolder(QWidget* window) : QObject(window) { setObjectName(kHolderName); }
  ScKeyboardCues cues;
};

CueHolder* FindHolder(QWidget* window) {
  return window->findChild<CueHolder*>(kHolderName, Qt::FindDirectChildrenOnly);
}

// Marks the window of every key press that has a state.
class KeyWatcher : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
      if (auto* widget = qobject_cast<QWidget*>(watched)) {
        if (CueHolder* holder = FindHolder(widget->window())) holder->cues.KeyboardUsed();
      }
    }
    return false;
  }
};

void InstallWatcher() {
  static QPointer<KeyWatcher> watcher;
  if (watcher || !qApp) return;
  watcher = new KeyWatcher;
  watcher->setParent(qApp);
  qApp->installEventFilter(watcher);
}

}  // namespace

ScKeyboardCues& ScKeyboardCues::For(QWidget* widget) {
  QWidget* window = widget->window();
  CueHolder* holder = FindHolder(window);
  if (!holder) holder = new CueHolder(window);
  InstallWatcher();
  return holder->cues;
}

}  // namespace vandrel
