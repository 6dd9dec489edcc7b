#include "platform/tables/RowGuards.h"

namespace vandrel {

PositionKeeper::PositionKeeper(Table& table) : table_(table) {
  table_.DisableControls();
  bookmark_ = table_.GetBookmark();
}

PositionKeeper::~PositionKeeper() {
  try {
    if (table_.Active()) {
      if (table_.GetState() == Table::State::Edit || table_.GetState() == Table::State::Insert) table_.Cancel();
      if (bookmark_ != kNoBookmark) table_.GotoBookmark(bookmark_);
    }
  } catch (const DatabaseError&) {
    // The row is gone or the table closed: the position cannot be kept.
  }
  table_.EnableControls();
}

FilterLifter::FilterLifter(Table& table) : table_(table), was_(table.Filtered()) {
  if (was_ && table_.Active()) table_.SetFiltered(false);
}

FilterLifter::~FilterLifter() {
  if (!was_ || !table_.Active()) return;
  try {
    table_.SetFiltered(true);
  } catch (const DatabaseError&) {
    // The filter is set again; only re-reading the rows failed, and the next
    // Refresh reads them filtered.
  }
}

}  // namespace vandrel
