/*
 * Wraps Qt's event delivery so that an exception from a handler is reported and the event loop
 * runs on.
 */
#include "platform/forms/GuardedApplication.h"

#include <cstdio>
#include <exception>

#include "platform/forms/Application.h"

namespace vandrel {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (Application* app = Application::Instance())
      app->HandleException(receiver, error);
    else
      std::fprintf(stderr, "unhandled exception in an event handler: %s\n",
                   Application::ExceptionText(error).toUtf8().constData());
    // Reports the event as handled; the handler's work stays undone from the throw onwards.
    return true;
  }
}

}  // namespace vandrel
