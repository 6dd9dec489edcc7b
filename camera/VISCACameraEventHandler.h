#pragma once

#include <cstdint>

namespace vandrel {

// The main window as the VISCA links see it: the handler of their events,
// run on the main thread as a queued call with the (type, value) pair the
// link copied into the call. The console's main window implements it; the
// engine harness and the tests install their own.
class VISCACameraEventHandler {
 public:
  virtual ~VISCACameraEventHandler() = default;
  virtual void HandleVISCACameraEvent(std::int32_t type, std::int32_t value) = 0;
};

}  // namespace vandrel
