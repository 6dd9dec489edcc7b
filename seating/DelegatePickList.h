#pragma once

// DelegatePickList: the seat grid's drop-down of delegate names. Every
// delegate of the open database by name, and the delegate an entry or a
// typed name stands for (names need not differ: an entry picked counts by its
// place in the list).

#include <QString>
#include <cstdint>
#include <vector>

namespace vandrel {

class Dataset;

class DelegatePickList {
 public:
  // Reads the delegates anew from a dataset of Delegate.DB (its
  // FirstLastNameCalculated and DelegateID), sorted by name, delegates of one
  // name in the dataset's order.
  void Refill(const Dataset& delegates);
  const std::vector<QString>& Names() const { return names_; }
  // The delegate of entry index when it still reads text, else of the first
  // entry named text exactly; 0 when no entry is.
  std::int32_t DelegateOf(int index, const QString& text) const;

 private:
  std::vector<QString> names_;
  std::vector<std::int32_t> ids_;
};

}  // namespace vandrel
