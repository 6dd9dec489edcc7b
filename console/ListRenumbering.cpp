#include "console/ListRenumbering.h"

#include <algorithm>
#include <cstddef>

namespace vandrel {

namespace {

bool Contains(const std::vector<std::int32_t>& v, std::int32_t x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

ListRenumbering RenumberList(const std::vector<std::int32_t>& order, const std::vector<std::int32_t>& selected,
                             ListMove move) {
  const std::size_t count = order.size();
  // Which positions are selected; a selected number the list lacks is skipped.
  std::vector<bool> chosen(count, false);
  for (std::size_t i = 0; i < count; ++i) chosen[i] = Contains(selected, order[i]);

  // The entries (by their position before the move) in their new order.
  std::vector<std::size_t> arranged;
  arranged.reserve(count);
  // The number each new place gets.
  std::vector<std::int32_t> numbers;
  numbers.reserve(count);

  if (move == ListMove::Top || move == ListMove::Bottom) {
    const bool selectedFirst = move == ListMove::Top;
    for (int pass = 0; pass < 2; ++pass) {
      const bool takeSelected = (pass == 0) == selectedFirst;
      for (std::size_t i = 0; i < count; ++i)
        if (chosen[i] == takeSelected) arranged.push_back(i);
    }
    for (std::size_t place = 0; place < count; ++place) numbers.push_back(static_cast<std::int32_t>(place + 1));
  } else {
    for (std::size_t i = 0; i < count; ++i) arranged.push_back(i);
    // Places keep their numbers; entries swap places. Walking from the edge
    // the entries move towards lets a block move as one: its leading entry
    // has gone ahead when the next one looks at its neighbour.
    const bool up = move == ListMove::Up;
    std::vector<bool> placeSelected = chosen;
    for (std::size_t step = 0; step < count; ++step) {
      const std::size_t place = up ? step : count - 1 - step;
      if (!placeSelected[place]) continue;
      if (up ? place == 0 : place + 1 == count) continue;
      const std::size_t neighbour = up ? place - 1 : place + 1;
      if (placeSelected[neighbour]) continue;
      std::swap(arranged[place], arranged[neighbour]);
      placeSelected[neighbour] = true;
      placeSelected[place] = false;
    }
    numbers = order;
  }

  ListRenumbering result;
  std::vector<std::int32_t> newNumber(count, 0);
  for (std::size_t place = 0; place < count; ++place) newNumber[arranged[place]] = numbers[place];
  for (std::size_t i = 0; i < count; ++i) {
    if (newNumber[i] != order[i]) result.changes.push_back({order[i], newNumber[i], i});
    if (chosen[i]) result.selected.push_back(newNumber[i]);
  }
  std::sort(result.selected.begin(), result.selected.end());
  return result;
}

}  // namespace vandrel
