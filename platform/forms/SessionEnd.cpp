/*
 * Turns Qt's commitDataRequest signal into calls of a handler that sees only the SessionEndRequest
 * interface. Each signal wraps its QSessionManager in a request on the stack, which is gone once
 * the handler returns, so the handler must not keep the reference.
 */
#include "platform/forms/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace vandrel {

namespace {

class QtSessionEndRequest final : public SessionEndRequest {
 public:
  explicit QtSessionEndRequest(QSessionManager& manager) : manager_(manager) {}
  bool AskToInteract() override { return manager_.allowsInteraction(); }
  void Refuse() override { manager_.cancel(); }

 private:
  QSessionManager& manager_;
};

}  // namespace

void WatchSessionEnd(QObject* context, std::function<void(SessionEndRequest&)> onRequest) {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without a QGuiApplication nothing is connected and onRequest is dropped uncalled.
  if (!application) return;
  // The manager waits for the answer: it is given before the signal returns.
  QObject::connect(
      application, &QGuiApplication::commitDataRequest, context,
      [onRequest = std::move(onRequest)](QSessionManager& manager) {
        QtSessionEndRequest request(manager);
        onRequest(request);
      },
      Qt::DirectConnection);
}

}  // namespace vandrel
