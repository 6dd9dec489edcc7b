#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace vandrel {

// The rows written through one SQLite connection, table by table, as the
// connection's update hook reports them, so that a cursor can read back only
// the rows written since it last read its table. It keeps the newest
// kKeptRows rows of each table; older ones, and rows that went without the
// hook seeing them (a table emptied in one statement), make the answer
// "cannot tell". Writes through other connections are not its concern.
class RowJournal {
 public:
  static constexpr size_t kKeptRows = 4096;

  // Installs the update hook of db; the journal must outlive its use.
  explicit RowJournal(sqlite3* db);
  ~RowJournal();
  RowJournal(const RowJournal&) = delete;
  RowJournal& operator=(const RowJournal&) = delete;

  // The position after the last write seen.
  std::uint64_t Now();
  // The row identities of table (in schema) written after position since,
  // each once; false when they cannot be told.
  bool ChangedSince(const std::string& schema, const std::string& table, std::uint64_t since,
                    std::vector<std::int64_t>& rows);

 private:
  static void Hook(void* journal, int operation, const char* schema, const char* table, long long rowid);
  void CheckUnseenWrites();

  struct TableLog {
    std::deque<std::pair<std::uint64_t, std::int64_t>> rows;  // position, row identity
    std::uint64_t forgottenUntil = 0;                         // rows up to here are no longer kept
  };
  sqlite3* db_;
  std::uint64_t position_ = 0;
  std::int64_t changesAtStart_ = 0;  // the connection's change count when counting began
  std::int64_t changesSeen_ = 0;
  std::uint64_t unknownUntil_ = 0;  // writes up to here went unseen
  std::map<std::pair<std::string, std::string>, TableLog> tables_;
};

}  // namespace vandrel
