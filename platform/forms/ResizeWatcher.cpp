/*
 * An event filter on the watched object runs the handler before that object handles its resize.
 */
#include "platform/forms/ResizeWatcher.h"

#include <QEvent>

namespace vandrel {

ResizeWatcher::ResizeWatcher(QObject* watched, std::function<void()> onResize)
    : QObject(watched), onResize_(std::move(onResize)) {
  watched->installEventFilter(this);
}

bool ResizeWatcher::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Resize && onResize_) onResize_();
  // True would keep the event from the watched object.
  return false;
}

}  // namespace vandrel
