#pragma once

#include "platform/tables/Table.h"

namespace vandrel {

// A row edit that is never left half done: it starts editing the current row
// (or inserting a new one), Commit posts it, and leaving the scope without a
// commit, by an early return or an exception, cancels it, so the row and the
// table's state are as they were. A post that fails leaves the edit to the
// same cancel.
class ScopedEdit {
 public:
  enum class Mode { Edit, Insert };

  explicit ScopedEdit(Table& table, Mode mode = Mode::Edit);
  ~ScopedEdit();
  ScopedEdit(const ScopedEdit&) = delete;
  ScopedEdit& operator=(const ScopedEdit&) = delete;

  // Posts the row. Throws what Post throws; the edit is then cancelled when
  // the scope ends.
  void Commit();

 private:
  Table& table_;
  bool committed_ = false;
};

}  // namespace vandrel
