#pragma once

// PrivatePulseAudio: a sound server of the test's own. It starts a
// PulseAudio daemon with one null sink (a sound output that plays into
// nothing) in the test's XDG_RUNTIME_DIR, where this process's sound clients
// look for their server.

#include <sys/types.h>

#include <QString>

namespace vandrel::test {

class PrivatePulseAudio {
 public:
  PrivatePulseAudio() = default;
  PrivatePulseAudio(const PrivatePulseAudio&) = delete;
  PrivatePulseAudio& operator=(const PrivatePulseAudio&) = delete;
  // Stops the daemon.
  ~PrivatePulseAudio();

  // Starts the daemon and waits (bounded) until it takes connections; false,
  // with the reason, when it cannot run here.
  bool Start(QString& reason);
  void Stop();
  bool Running() const { return pid_ > 0; }
  // The socket the clients connect to.
  const QString& Socket() const { return socket_; }

 private:
  QString folder_;
  QString socket_;
  pid_t pid_ = -1;
};

}  // namespace vandrel::test
