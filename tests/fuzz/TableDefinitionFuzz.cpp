// The reader of a table's definition, as the upgrade pass reads every table
// it may change: a table declared with any column list SQLite accepts is read
// or refused with DatabaseError; a layout read and written again as a new
// table reads back the same (a column of no known kind is written as text).
//
// Input: the column list of CREATE TABLE "T" (...), as text.
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "platform/tables/TableEngine.h"
#include "platform/tables/TableSchema.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace vandrel;

bool Create(const fs::path& file, const std::string& columns) {
  std::error_code ignored;
  fs::remove(file, ignored);
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  const std::string sql = "CREATE TABLE \"T\" (" + columns + ")";
  ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

bool Read(const fs::path& file, TableDef& layout) {
  try {
    TableConnection connection(file, std::chrono::milliseconds(0));
    layout = connection.Layout();
    return true;
  } catch (const DatabaseError&) {
    return false;
  }
}

FieldType Written(FieldType type) { return type == FieldType::Unknown ? FieldType::Memo : type; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string columns(reinterpret_cast<const char*>(data), size);
  if (columns.find('\0') != std::string::npos) return 0;
  const fs::path first = fuzz::ScratchFolder() / "first";
  const fs::path second = fuzz::ScratchFolder() / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  TableDef layout;
  if (!Create(first / "T.db", columns) || !Read(first / "T.db", layout)) return 0;
  for (const FieldDef& field : layout.fields) FUZZ_CHECK(field.type != FieldType::String || field.size >= 0);

  std::error_code ignored;
  fs::remove(second / "T.db", ignored);
  layout.fileName = "T.db";
  try {
    CreateTableFile(second, layout);
  } catch (const DatabaseError&) {
    return 0;  // a layout SQLite cannot declare again (two row identities, say)
  }
  TableDef again;
  FUZZ_CHECK(Read(second / "T.db", again));
  FUZZ_CHECK(again.fields.size() == layout.fields.size());
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldDef& a = layout.fields[i];
    const FieldDef& b = again.fields[i];
    if (a.name != b.name || Written(a.type) != b.type || a.size != b.size)
      std::fprintf(stderr, "column %zu: \"%s\" kind %d size %d read back as \"%s\" kind %d size %d\n", i,
                   a.name.c_str(), int(a.type), a.size, b.name.c_str(), int(b.type), b.size);
    FUZZ_CHECK(a.name == b.name);
    FUZZ_CHECK(Written(a.type) == b.type);
    FUZZ_CHECK(a.size == b.size);
    FUZZ_CHECK(a.required == b.required || a.type == FieldType::AutoInc);
  }
  FUZZ_CHECK(again.indexes.size() == layout.indexes.size());
  for (std::size_t i = 0; i < layout.indexes.size(); ++i) {
    FUZZ_CHECK(again.indexes[i].name == layout.indexes[i].name);
    FUZZ_CHECK(again.indexes[i].fields == layout.indexes[i].fields);
    FUZZ_CHECK(again.indexes[i].unique == layout.indexes[i].unique);
  }
  return 0;
}
