#include "platform/forms/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/forms/FormKit.h"
#include "platform/forms/HeldCommand.h"
#include "platform/os/DialogService.h"
#include "platform/os/MainThread.h"

namespace vandrel {

namespace {
Application* instance = nullptr;

// The operator's input that waits in the queue as a handler's failure is
// about to be told in a box: his clicks and keys made while the handler held
// the window (a write waiting for another program's lock). The box's own
// loop would drop them, as input to a window it blocks, and even before it
// the press under way (the one whose handler failed) still holds the mouse.
// So they are taken from the queue, kept, and given to their windows again
// once the box is answered, each doing then what it says. Those given to the
// control whose handler failed are dropped: they would only start the same
// wait again. Whatever else waits in the queue (timers, notices) runs here,
// the door the box opens a moment later, opened first.
class InputKeptPastTheBox : public QObject {
 public:
  explicit InputKeptPastTheBox(QObject* failedControl) : failed_(qobject_cast<QWidget*>(failedControl)) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app)) return;
    app->installEventFilter(this);
    // The window system hands its input on in the pass after it reads it.
    for (int pass = 0; pass < 2; ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(this);
  }
  ~InputKeptPastTheBox() override {
    for (Kept& kept : kept_) {
      if (!kept.window) continue;
      // Made as it is given: a mouse event shares its point with the device,
      // which any mouse event made after it moves.
      if (kept.mouse) {
        QMouseEvent event(kept.type, kept.position, kept.scenePosition, kept.globalPosition, kept.button, kept.buttons,
                          kept.modifiers, kept.device);
        QCoreApplication::sendEvent(kept.window, &event);
      } else {
        QCoreApplication::sendEvent(kept.window, kept.other.get());
      }
    }
  }
  InputKeptPastTheBox(const InputKeptPastTheBox&) = delete;
  InputKeptPastTheBox& operator=(const InputKeptPastTheBox&) = delete;

  bool eventFilter(QObject* receiver, QEvent* event) override {
    // The window system's input reaches a window first; input sent to a
    // control directly (by the program itself) is no operator's.
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window || !IsOperatorInput(event->type())) return false;
    if (ForTheFailedControl(*window, *event)) return true;
    Kept kept;
    kept.window = window;
    kept.type = event->type();
    if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
      kept.mouse = true;
      kept.position = mouse->position();
      kept.scenePosition = mouse->scenePosition();
      kept.globalPosition = mouse->globalPosition();
      kept.button = mouse->button();
      kept.buttons = mouse->buttons();
      kept.modifiers = mouse->modifiers();
      kept.device = mouse->pointingDevice();
    } else {
      kept.other.reset(event->clone());
    }
    kept_.push_back(std::move(kept));
    return true;
  }

 private:
  struct Kept {
    QPointer<QWindow> window;
    QEvent::Type type = QEvent::None;
    bool mouse = false;
    QPointF position, scenePosition, globalPosition;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    const QPointingDevice* device = nullptr;
    std::unique_ptr<QEvent> other;
  };

  bool ForTheFailedControl(QWindow& window, QEvent& event) const {
    if (!failed_) return false;
    QWidget* target = QApplication::focusWidget();
    if (auto* pointer = dynamic_cast<QSinglePointEvent*>(&event)) {
      target = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == &window) target = top->childAt(pointer->position().toPoint());
    }
    return target && (target == failed_ || failed_->isAncestorOf(target));
  }

  QPointer<QWidget> failed_;
  std::vector<Kept> kept_;
};
}  // namespace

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
  const InputKeptPastTheBox kept(sender);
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
