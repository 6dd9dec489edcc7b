#include "platform/os/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vandrel {

void KeepLargeBlocksInHeap() {
#if defined(__GLIBC__)
  // Twice the block limit may lie free at the heap's top before it is given
  // back, as glibc itself allows once it has raised its limit.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapBlockLimit));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapBlockLimit));
#endif
}

}  // namespace vandrel
