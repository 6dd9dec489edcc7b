#pragma once

// ResizeWatcher: tells a widget's resizing to a handler, for the pages and
// panels that have no resize event of their own. It is a child of the
// watched object and goes with it; deleting it earlier stops the calls.

#include <QObject>

#include <functional>

namespace vandrel {

class ResizeWatcher final : public QObject {
 public:
  ResizeWatcher(QObject* watched, std::function<void()> onResize);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onResize_;
};

}  // namespace vandrel
