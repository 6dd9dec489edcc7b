/*
 * Counts elapsed 100 ms ticks for link time-outs, passes link log entries on to the event log, and
 * holds a caller until a link's thread has answered. On the main thread the wait can run the event
 * loop; otherwise it polls and sleeps. Both ways ask CameraLinkAlive, so a thread that can no
 * longer answer ends the wait early.
 */
#include "camera/CameraLink.h"

#include <thread>

#include "engine/logging.h"
#include "platform/os/MainThread.h"
#include "platform/os/Thread.h"

namespace vandrel {

int ClockTicks::TakeTicks() {
  const std::uint32_t now = clock_.TickCount();
  if (!started_) {
    started_ = true;
    last_ = now;
    return 0;
  }
  // 250 ms passed give 2 ticks; last_ moves on by 200, and the other 50 count next time.
  const std::uint32_t ticks = (now - last_) / 100;
  last_ += ticks * 100;
  return static_cast<int>(ticks);
}

CameraLog ProgramCameraLog() {
  return [](std::int32_t code, bool error, const std::string& text, bool detailed) {
    if (EventLogger) EventLogger->Log(code, error, text, detailed);
  };
}

bool CameraLinkAlive(const Thread& link) {
  return link.Started() && !link.Finished() && !link.Terminated() && !link.Paused();
}

bool WaitForCameraLink(const Thread& link, const std::function<bool()>& done, bool processMessages,
                       std::chrono::milliseconds bound, std::chrono::milliseconds step) {
  if (done()) return true;
  if (processMessages && mainthread::IsMainThread()) {
    bool dead = false;
    const WaitResult r = WaitProcessingEvents(
        [&] {
          if (done()) return true;
          dead = !CameraLinkAlive(link);
          return dead;
        },
        &link, bound);
    return r == WaitResult::Done && !dead;
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (done()) return true;
    if (!CameraLinkAlive(link)) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, deadline - now));
  }
}

}  // namespace vandrel
