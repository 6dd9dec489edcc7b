#include "platform/os/HeapPolicy.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vandrel {

#if defined(__GLIBC__) && !defined(VANDREL_SANITIZED)
namespace {
// The stretch advised for huge pages, from its first byte to past its last.
std::pair<std::uintptr_t, std::uintptr_t> startStretch;
}  // namespace
#endif

void KeepLargeBlocksInHeap() {
#if defined(__GLIBC__)
  // Twice the block limit may lie free at the heap's top before it is given
  // back, as glibc itself allows once it has raised its limit.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockLimit));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapBlockLimit));
#endif
}

void PrepareStartHeap() {
#if defined(__GLIBC__) && !defined(VANDREL_SANITIZED)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  // A block's header: the size of the block before it, and its own. A
  // block's size includes it but for the first word, which lies in the last
  // bytes of the block before.
  constexpr std::uintptr_t kHeader = 2 * sizeof(std::size_t);
  constexpr std::uintptr_t kBlockOverhead = sizeof(std::size_t);
  // Larger than the free gaps a heap has this early, so blocks of this size
  // come from its top.
  constexpr std::uintptr_t kFromTop = std::uintptr_t{256} << 10;
  const std::uintptr_t brk = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (brk == static_cast<std::uintptr_t>(-1)) return;
  // The heap's free top, where the next large block comes from.
  const std::uintptr_t top = brk - mallinfo2().keepcost;
  std::uintptr_t first = (top + kHugePage - 1) & ~(kHugePage - 1);
  if (first - top < kFromTop) first += kHugePage;
  const std::uintptr_t end = first + kStartHeapBytes;
  // Three blocks from the top, the two around the stretch kept for good: the
  // one up to it, so the blocks to come do not start below its first huge
  // page; the stretch, freed again; the one after it, so the freed stretch is
  // free heap and not the heap's top, which the C library gives back once
  // enough of it lies free. Only their headers are written, outside the
  // stretch: a 2 MiB page with a small page of its own in place before the
  // advice would take small pages. The block limit is raised for the stretch
  // alone. Held through volatiles: a compiler may drop a block only freed.
  [[maybe_unused]] static void* volatile below = nullptr;
  [[maybe_unused]] static void* volatile after = nullptr;
  below = std::malloc(first - kHeader - top - kBlockOverhead);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kStartHeapBytes + 2 * kHugePage));
  void* volatile const stretch = std::malloc(kStartHeapBytes + kHeader - kBlockOverhead);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockLimit));
  after = std::malloc(kFromTop);
  const auto at = [](void* block) { return reinterpret_cast<std::uintptr_t>(block); };
  // Where a block came from elsewhere (a gap, a mapping of its own) the
  // stretch is not where it was meant to be, and gets no advice.
  if (at(below) == top + kHeader && at(stretch) == first && at(after) == end + kHeader &&
      madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE) == 0)
    startStretch = {first, end};
  std::free(stretch);
#endif
}

void EndStartHeap() {
#if defined(__GLIBC__) && !defined(VANDREL_SANITIZED)
  const auto [first, end] = std::exchange(startStretch, {});
  if (first != end) madvise(reinterpret_cast<void*>(first), end - first, MADV_NOHUGEPAGE);
#endif
}

}  // namespace vandrel
