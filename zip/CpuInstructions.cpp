#include "zip/CpuInstructions.h"

#include <atomic>

namespace vandrel::zip {
namespace {

std::atomic<bool>& Allowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

#if defined(__x86_64__) || defined(__i386__)
bool CpuHas(bool aes) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse4.1")) return false;
  return aes ? __builtin_cpu_supports("aes") : __builtin_cpu_supports("sha");
}
#else
bool CpuHas(bool) { return false; }
#endif

}  // namespace

bool UseAesInstructions() {
  static const bool present = CpuHas(true);
  return present && Allowed().load(std::memory_order_relaxed);
}

bool UseShaInstructions() {
  static const bool present = CpuHas(false);
  return present && Allowed().load(std::memory_order_relaxed);
}

void AllowCpuInstructions(bool allowed) { Allowed().store(allowed); }

}  // namespace vandrel::zip
