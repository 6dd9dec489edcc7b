// The heap's treatment of large blocks once the program has set it: blocks up
// to the limit come from the heap (and are reused there), larger ones are
// mapped apart, whatever the process freed before; and the start's stretch
// of heap, advised for huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

#if defined(__GLIBC__) && !defined(VANDREL_SANITIZED)
// The heap's mappings advised for huge pages ("hg" among the flags), as
// address ranges.
struct Range {
  std::uintptr_t from = 0, to = 0;
};
std::vector<Range> AdvisedHeapRanges() {
  std::vector<Range> ranges;
  std::ifstream smaps("/proc/self/smaps");
  Range current;
  bool heap = false;
  for (std::string line; std::getline(smaps, line);) {
    if (line.find(" [heap]") != std::string::npos) {
      std::istringstream fields(line);
      char dash = 0;
      fields >> std::hex >> current.from >> dash >> current.to;
      heap = true;
    } else if (line.rfind("VmFlags:", 0) == 0) {
      if (heap && (line + " ").find(" hg ") != std::string::npos) ranges.push_back(current);
      heap = false;
    }
  }
  return ranges;
}
bool InRanges(const std::vector<Range>& ranges, const void* block) {
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  for (const Range& range : ranges)
    if (at >= range.from && at < range.to) return true;
  return false;
}

// What is wrong with the start's heap, made in a process whose heap is as
// fresh as a program's at its start; empty when nothing is.
std::string StartHeapFault() {
  vandrel::KeepLargeBlocksInHeap();
  vandrel::PrepareStartHeap();
  const std::vector<Range> advised = AdvisedHeapRanges();
  std::uintptr_t advisedBytes = 0;
  for (const Range& range : advised) advisedBytes += range.to - range.from;
  if (advisedBytes < vandrel::kStartHeapBytes) return "advised " + std::to_string(advisedBytes) + " bytes";
  // A block the size of the main window's first picture, as the start takes it.
  constexpr std::size_t kBlock = std::size_t{3} << 20;
  void* block = std::malloc(kBlock);
  if (block == nullptr) return "no block";
  std::memset(block, 1, kBlock);
  const bool inStretch = InRanges(advised, block);
  std::free(block);
  if (!inStretch) return "the block lies outside the stretch";
  // Freed, the stretch is free heap still, not given back to the system.
  if (AdvisedHeapRanges().size() != advised.size()) return "the stretch was given back";
  if (mallinfo2().fordblks < vandrel::kStartHeapBytes) return "the stretch is not free heap";
  // Once the start is over the advice ends: what is left takes small pages.
  vandrel::EndStartHeap();
  if (!AdvisedHeapRanges().empty()) return "the advice outlived the start";
  return {};
}
#endif

// The start's heap: a stretch advised for huge pages, where the next blocks
// come from, which stays in the heap when they are freed; the advice ends
// with the start.
TEST(HeapPolicy, StartHeapIsAdvisedForHugePagesAndKept) {
#if !defined(__GLIBC__) || defined(VANDREL_SANITIZED)
  GTEST_SKIP() << "the C library's own heap is not in use";
#else
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) GTEST_SKIP() << "no huge pages here";
  // A process of its own, started afresh: this one's heap has the other tests' gaps.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string fault = StartHeapFault();
        std::fputs(fault.c_str(), stderr);
        std::_Exit(fault.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
