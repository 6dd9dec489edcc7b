/*
 * Keeps sorted names and delegate ids in two parallel vectors and turns an entry or text into an
 * id.
 */
#include "seating/DelegatePickList.h"

#include <algorithm>
#include <numeric>

#include "platform/tables/Dataset.h"

namespace vandrel {

void DelegatePickList::Refill(const Dataset& delegates) {
  names_.clear();
  ids_.clear();
  const int nameField = delegates.FieldIndex("FirstLastNameCalculated");
  const int idField = delegates.FieldIndex("DelegateID");
  // Both lists are already cleared, so a closed dataset or a missing field leaves them empty.
  if (!delegates.Active() || nameField < 0 || idField < 0) return;
  std::vector<QString> names;
  std::vector<std::int32_t> ids;
  for (int row = 0; row < delegates.RecordCount(); ++row) {
    names.push_back(delegates.DisplayTextAt(row, nameField));
    ids.push_back(delegates.ValueAt(row, idField).toInt());
  }
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Positions are sorted instead of the names, so each id stays with its name.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return QString::localeAwareCompare(names[a], names[b]) < 0; });
  for (size_t i : order) {
    names_.push_back(names[i]);
    ids_.push_back(ids[i]);
  }
}

std::int32_t DelegatePickList::DelegateOf(int index, const QString& text) const {
  // With one name at entries 3 and 4, index 4 gives the second delegate, while index -1 falls
  // through to the first.
  if (index >= 0 && index < static_cast<int>(names_.size()) && names_[static_cast<size_t>(index)] == text)
    return ids_[static_cast<size_t>(index)];
  const auto named = std::find(names_.begin(), names_.end(), text);
  return named == names_.end() ? 0 : ids_[static_cast<size_t>(named - names_.begin())];
}

}  // namespace vandrel
