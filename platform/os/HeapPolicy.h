#pragma once

// How the program's heap treats large blocks. glibc maps every block above
// 128 KiB from the system on its own and unmaps it when it is freed, until
// the first such block is freed: from then on it keeps blocks up to that
// size in the heap. So whether a page document's pictures (a few hundred
// kilobytes of text each) are fetched afresh from the system, page by page,
// on every load depended on what the process had freed before. The program
// settles it at its start instead: blocks up to kHeapBlockLimit come from the
// heap and are reused there; only larger ones (a whole document's text) are
// mapped apart.

#include <cstddef>

namespace vandrel {

inline constexpr std::size_t kHeapBlockLimit = std::size_t{4} << 20;

// Sets the policy for the whole process; call it once, first thing in main.
// Does nothing where the C library has no such setting.
void KeepLargeBlocksInHeap();

}  // namespace vandrel
