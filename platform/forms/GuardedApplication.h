#pragma once

#include <QApplication>

namespace vandrel {

// Qt's application object with the program's last guard: an exception that a
// handler lets out where no control's own guard catches it (a widget's event
// method, a nested event loop under a modal box) goes to the application's
// exception hook here. Unwinding through Qt's event loop would end the loop,
// and with it the program, in the middle of a meeting.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vandrel
