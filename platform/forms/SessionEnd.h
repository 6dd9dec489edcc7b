#pragma once

// The end of the desktop session as its session manager announces it. Only
// an X11 session whose SESSION_MANAGER names a running manager sends it;
// other platforms, Wayland and offscreen included, never do. The manager
// first asks each program whether the session may end (Qt's request to
// commit data), then tells them to end (Qt's quit). The program answers the
// first through the small interface below, so that its decision can be tried
// without a manager.

#include <functional>

class QObject;

namespace vandrel {

// One request of the session manager, while the program answers it. A
// checkpoint (the session saved, going on) asks the same way, but gives no
// leave to talk to the user, and a refusal does not cancel it.
class SessionEndRequest {
 public:
  virtual ~SessionEndRequest() = default;
  // Asks the manager for leave to talk to the user (it may hold the request
  // until other programs are done); true once given.
  virtual bool AskToInteract() = 0;
  // Refuses the session's end: the manager cancels it.
  virtual void Refuse() = 0;
};

// Calls onRequest on the main thread with each request the application
// receives, for as long as context lives.
void WatchSessionEnd(QObject* context, std::function<void(SessionEndRequest&)> onRequest);

}  // namespace vandrel
