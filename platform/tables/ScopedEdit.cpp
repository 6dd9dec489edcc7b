#include "platform/tables/ScopedEdit.h"

namespace vandrel {

ScopedEdit::ScopedEdit(Table& table, Mode mode) : table_(table) {
  if (mode == Mode::Insert)
    table_.Insert();
  else
    table_.Edit();
}

ScopedEdit::~ScopedEdit() {
  if (committed_ || !table_.Active()) return;
  const Table::State state = table_.GetState();
  if (state != Table::State::Edit && state != Table::State::Insert) return;
  try {
    table_.Cancel();
  } catch (const DatabaseError&) {
    // A cancel handler failed while the scope was already being left: the
    // first error is the one the caller hears about.
  } catch (const DatabaseAbort&) {
    // A cancel handler stopped the cancel; it has told the operator.
  }
}

void ScopedEdit::Commit() {
  table_.Post();
  committed_ = true;
}

}  // namespace vandrel
