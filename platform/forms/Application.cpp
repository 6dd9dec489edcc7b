#include "platform/forms/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/MainThread.h"

namespace vandrel {

namespace {
Application* instance = nullptr;
}

Application::Application() {
  instance = this;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    title_ = QCoreApplication::applicationName();
    // An application-wide filter sees the private messages posted to any
    // object of the main thread, so the handler can consume them first.
    app->installEventFilter(this);
  }
  // Calls handed to the main thread run guarded below the forms; what they
  // throw comes here like an event handler's exception.
  mainthread::SetExceptionHook([this](std::exception_ptr error) { HandleException(nullptr, error); });
}

Application::~Application() {
  mainthread::SetExceptionHook(nullptr);
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  if (instance == this) instance = nullptr;
}

Application* Application::Instance() { return instance; }

void Application::SetTitle(const QString& title) {
  title_ = title;
  QCoreApplication::setApplicationName(title);
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setApplicationDisplayName(title);
}

void Application::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Application::Guard(QObject* sender, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    HandleException(sender, std::current_exception());
  }
}

void Application::HandleException(QObject* sender, std::exception_ptr error) {
  if (onException_) {
    // A fault inside the hook itself must not unwind through the event loop either.
    try {
      onException_(sender, error);
    } catch (...) {
      std::fprintf(stderr, "exception in the exception hook: %s\n",
                   ExceptionText(std::current_exception()).toUtf8().constData());
    }
    return;
  }
  formkit::MessageBox(ExceptionText(error), MSGBOX_ICON_STOP);
}

QString Application::ExceptionText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown exception");
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != AppMessageEvent::EventType() || !onMessage_) return false;
  auto* message = static_cast<AppMessageEvent*>(event);
  bool handled = false;
  QObject* const outer = messageTarget_;
  messageTarget_ = watched;
  Guard(watched, [&] { onMessage_(message->Message(), message->WParam(), message->LParam(), handled); });
  messageTarget_ = outer;
  return handled;
}

void GuardedCall(QObject* sender, const std::function<void()>& fn) {
  if (Application* app = Application::Instance()) {
    app->Guard(sender, fn);
    return;
  }
  try {
    fn();
  } catch (...) {
    std::fprintf(stderr, "unhandled exception in an event handler: %s\n",
                 Application::ExceptionText(std::current_exception()).toUtf8().constData());
  }
}

}  // namespace vandrel
