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
//
// The start itself fills some ten megabytes of heap (windows, tables, the
// first picture of the main window), and every fresh page the system hands
// over costs a fault; on a virtual machine a first touch costs several
// microseconds, thousands of them a good part of the start. So the heap's
// first kStartHeapBytes are laid out at once and advised for huge pages:
// where the system offers them (transparent huge pages, "always" or
// "madvise"), the start takes its heap two megabytes a fault.

#include <cstddef>

namespace vandrel {

inline constexpr std::size_t kHeapBlockLimit = std::size_t{4} << 20;
inline constexpr std::size_t kStartHeapBytes = std::size_t{16} << 20;

// Sets the policy for the whole process; call it once, first thing in main.
// Does nothing where the C library has no such setting.
void KeepLargeBlocksInHeap();

// Extends the heap by kStartHeapBytes past the next huge-page boundary,
// advises that stretch for huge pages and leaves it free for the blocks to
// come; one small block stays at its end so the stretch is not given back.
// Call it once, after KeepLargeBlocksInHeap and before the program's own
// blocks. Does nothing where the C library's heap is not in use.
void PrepareStartHeap();

// Ends the advice once the start is over: the huge pages taken stay, and
// the rest of the stretch takes small pages again, since a huge page may
// have to wait for the system to gather two free megabytes, a wait a
// running meeting must not have.
void EndStartHeap();

}  // namespace vandrel
