// The heap's treatment of large blocks once the program has set it: blocks up
// to the limit come from the heap (and are reused there), larger ones are
// mapped apart, whatever the process freed before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/os/HeapPolicy.h"

namespace {

#if defined(__GLIBC__) && !defined(VANDREL_SANITIZED)
// How many blocks the heap has mapped apart from the system right now.
std::size_t MappedBlocks() { return mallinfo2().hblks; }
#endif

TEST(HeapPolicy, BlocksUpToTheLimitComeFromTheHeap) {
#if !defined(__GLIBC__) || defined(VANDREL_SANITIZED)
  GTEST_SKIP() << "the C library's own heap is not in use";
#else
  vandrel::KeepLargeBlocksInHeap();
  struct Case {
    std::size_t size;
    bool mapped;
  };
  const Case cases[] = {
      {200 << 10, false},  // a page document's picture, above the default 128 KiB
      {1 << 20, false},
      {vandrel::kHeapBlockLimit - 4096, false},      // just below the limit
      {vandrel::kHeapBlockLimit + (1 << 20), true},  // beyond it
      {64 << 20, true},                              // a whole document's text
  };
  for (const Case& c : cases) {
    const std::size_t before = MappedBlocks();
    void* block = std::malloc(c.size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, c.size);
    EXPECT_EQ(MappedBlocks() - before, c.mapped ? 1u : 0u) << c.size;
    std::free(block);
    EXPECT_EQ(MappedBlocks(), before) << c.size;
  }
#endif
}

}  // namespace
