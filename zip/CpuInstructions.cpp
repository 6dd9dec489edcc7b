#include "zip/CpuInstructions.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vandrel::zip {
namespace {

std::atomic<bool>& Allowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

// The feature bits come from the CPUID instruction itself rather than the
// compilers' __builtin_cpu_supports: its feature names differ between
// compilers (clang rejects "sha"), and the bits are the same everywhere.
struct CpuFeatures {
  bool sse41 = false;
  bool aes = false;
  bool pclmul = false;
  bool sha = false;
};

#if defined(__x86_64__) || defined(__i386__)
CpuFeatures ReadCpuFeatures() {
  CpuFeatures features;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    features.sse41 = (ecx & bit_SSE4_1) != 0;
    features.aes = (ecx & bit_AES) != 0;
    features.pclmul = (ecx & bit_PCLMUL) != 0;
  }
  // Leaf 7 exists only where the highest leaf reaches it; __get_cpuid_count
  // checks that and returns 0 otherwise.
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) features.sha = (ebx & bit_SHA) != 0;
  return features;
}
#else
CpuFeatures ReadCpuFeatures() { return {}; }
#endif

const CpuFeatures& Features() {
  static const CpuFeatures features = ReadCpuFeatures();
  return features;
}

}  // namespace

bool UseAesInstructions() {
  static const bool present = Features().sse41 && Features().aes;
  return present && Allowed().load(std::memory_order_relaxed);
}

bool UseShaInstructions() {
  static const bool present = Features().sse41 && Features().sha;
  return present && Allowed().load(std::memory_order_relaxed);
}

bool CpuHasCarrylessMultiply() { return Features().sse41 && Features().pclmul; }

bool UseCarrylessMultiply() { return CpuHasCarrylessMultiply() && Allowed().load(std::memory_order_relaxed); }

void AllowCpuInstructions(bool allowed) { Allowed().store(allowed); }

}  // namespace vandrel::zip
