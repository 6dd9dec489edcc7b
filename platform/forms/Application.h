#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

namespace vandrel {

// The program's application object over Qt's: the title, processing pending
// events, the hook that every exception escaping an event handler reaches,
// and the handler of the program's private messages (AppMessageEvent, posted
// with PostAppMessage from any thread). One instance, created on the main
// thread after the Qt application object; while it exists, an exception thrown
// by a call handed to the main thread (mainthread::Queue, Synchronize) reaches
// the same hook, with a null sender.
class Application : public QObject {
 public:
  // message, first and second parameter, handled (preset false: an unhandled
  // message goes on to the object it was posted to).
  using MessageHandler = std::function<void(int message, std::intptr_t wParam, std::intptr_t lParam, bool& handled)>;
  // The exception and the object whose handler raised it (may be null).
  using ExceptionHandler = std::function<void(QObject* sender, std::exception_ptr error)>;

  Application();
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The instance, null while none exists.
  static Application* Instance();

  QString Title() const { return title_; }
  void SetTitle(const QString& title);

  // The program-wide mark a window may read (start-up in progress: 1).
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // Handles every pending event, then returns.
  void ProcessMessages();

  void SetOnMessage(MessageHandler handler) { onMessage_ = std::move(handler); }
  // While the message handler runs: the object the message was posted to
  // (the application object for a message posted without a target).
  QObject* MessageTarget() const { return messageTarget_; }
  void SetOnException(ExceptionHandler handler) { onException_ = std::move(handler); }

  // Runs fn; an exception it throws goes to the exception hook instead of
  // unwinding through the event loop. Every bound event handler runs this way.
  void Guard(QObject* sender, const std::function<void()>& fn);
  // Hands one caught exception to the hook. Without a hook the exception's
  // text is shown in a message box with the stop icon.
  void HandleException(QObject* sender, std::exception_ptr error);

  // The text of an exception (its what(), or a fixed text for other types).
  static QString ExceptionText(std::exception_ptr error);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString title_;
  int tag_ = 0;
  MessageHandler onMessage_;
  QObject* messageTarget_ = nullptr;
  ExceptionHandler onException_;
};

// Runs fn under the application's exception hook when an application object
// exists; otherwise an exception is reported on stderr and swallowed, so that
// it never unwinds through Qt.
void GuardedCall(QObject* sender, const std::function<void()>& fn);

}  // namespace vandrel
