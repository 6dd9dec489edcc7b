/*
 * Finds texts by id with a binary search over a sorted copy of the table, built at the first
 * lookup and kept from then on.
 */
#include "engine/StringTable.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace vandrel {

namespace {
const std::vector<StringEntry>& SortedEntries() {
  static const std::vector<StringEntry> sorted = [] {
    std::vector<StringEntry> entries(kStringEntries, kStringEntries + kStringEntryCount);
    // Stable, so that of two entries with the same id the earlier in the table is the one found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
    return entries;
  }();
  return sorted;
}
}  // namespace

std::string_view StringText(int id) {
  const auto& entries = SortedEntries();
  auto it = std::lower_bound(entries.begin(), entries.end(), id,
                             [](const StringEntry& e, int value) { return e.id < value; });
  // The search stops at the first id not below the one asked: with ids 10 and 20, asking 15 lands
  // on 20 and gives the empty text.
  if (it == entries.end() || it->id != id) return {};
  return it->text;
}

QString LoadStr(int id) {
  std::string_view text = StringText(id);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vandrel
