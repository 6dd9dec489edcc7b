#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "platform/tables/Dataset.h"

namespace vandrel::test {

// A dataset in memory that tells its observers of moves and changes, as a table does.
struct People : MemoryDataset {
  People()
      : MemoryDataset({{"Name", FieldType::String, 20}, {"Seat", FieldType::Integer}, {"Fee", FieldType::Currency}}) {
    AppendRow({QString("Ann"), 12, 2.5});
    AppendRow({QString("Bob"), 7, QVariant()});
  }
  void First() override {
    MemoryDataset::First();
    NotifyCurrentRowChanged();
  }
  void Next() override {
    MemoryDataset::Next();
    NotifyCurrentRowChanged();
  }
  void Empty() {
    Clear();
    NotifyDatasetChanged();
  }
  void Add(std::vector<QVariant> row) {
    AppendRow(std::move(row));
    NotifyDatasetChanged();
  }
};

}  // namespace vandrel::test
