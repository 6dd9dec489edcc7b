#pragma once

// The order of a speaker or reply list as the operator's move buttons change
// it. A list is its entries' order numbers in list order (the engine always
// serves the lowest number first, so reordering is renumbering); the result
// says which entries get which number and where the selection ends up. No
// table here: the list tab applies the changes to its rows under the list's
// lock.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vandrel {

enum class ListMove { Top, Up, Down, Bottom };

struct ListNumberChange {
  std::int32_t from = 0;  // the entry's number before the move
  std::int32_t to = 0;    // its number after it
  // The entry's place in the list before the move (what a caller finds the
  // row by, should two entries share a number).
  std::size_t index = 0;
  bool operator==(const ListNumberChange& other) const { return from == other.from && to == other.to; }
};

struct ListRenumbering {
  // Only the entries whose number changes, in list order (before the move).
  std::vector<ListNumberChange> changes;
  // The selected entries' numbers after the move, ascending.
  std::vector<std::int32_t> selected;
};

// order: the entries' numbers in list order; selected: the numbers of the
// selected entries (any order; numbers not in the list are skipped).
//  - Top and Bottom number the whole list 1..count with the selected entries
//    first (last), each group in its old order.
//  - Up (Down) swaps each selected entry, taken from the top (bottom), with
//    the entry before (after) it unless that one is selected too: a selected
//    entry at the edge stays, and so does one right behind a selected entry
//    that stays, while a selected block with a free entry before it moves as
//    one. The numbers themselves are kept, only exchanged.
ListRenumbering RenumberList(const std::vector<std::int32_t>& order, const std::vector<std::int32_t>& selected,
                             ListMove move);

}  // namespace vandrel
