#include "platform/tables/RowJournal.h"

#include <sqlite3.h>

#include <algorithm>

namespace vandrel {

RowJournal::RowJournal(sqlite3* db) : db_(db), changesAtStart_(sqlite3_total_changes64(db)) {
  sqlite3_update_hook(db_, &RowJournal::Hook, this);
}

RowJournal::~RowJournal() { sqlite3_update_hook(db_, nullptr, nullptr); }

void RowJournal::Hook(void* journal, int, const char* schema, const char* table, long long rowid) {
  auto& self = *static_cast<RowJournal*>(journal);
  ++self.changesSeen_;
  TableLog& log = self.tables_[{schema, table}];
  log.rows.emplace_back(++self.position_, rowid);
  if (log.rows.size() > kKeptRows) {
    log.forgottenUntil = log.rows.front().first;
    log.rows.pop_front();
  }
}

void RowJournal::CheckUnseenWrites() {
  // Every row a statement changes counts once in the connection's change
  // count and once in the hook, except where the engine empties a table in
  // one step: then the counts part and nothing before this point can be told.
  const std::int64_t changes = sqlite3_total_changes64(db_) - changesAtStart_;
  if (changes == changesSeen_) return;
  unknownUntil_ = ++position_;
  changesAtStart_ = sqlite3_total_changes64(db_);
  changesSeen_ = 0;
}

std::uint64_t RowJournal::Now() {
  CheckUnseenWrites();
  return position_;
}

bool RowJournal::ChangedSince(const std::string& schema, const std::string& table, std::uint64_t since,
                              std::vector<std::int64_t>& rows) {
  rows.clear();
  CheckUnseenWrites();
  if (since < unknownUntil_) return false;
  auto found = tables_.find({schema, table});
  if (found == tables_.end()) return true;
  const TableLog& log = found->second;
  if (since < log.forgottenUntil) return false;
  auto first = std::upper_bound(log.rows.begin(), log.rows.end(), since,
                                [](std::uint64_t at, const auto& entry) { return at < entry.first; });
  for (auto it = first; it != log.rows.end(); ++it) rows.push_back(it->second);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return true;
}

}  // namespace vandrel
