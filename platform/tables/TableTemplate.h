#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vandrel {

// A table's layout as its empty template file holds it: the statements that
// create the table and its indexes. Reading it opens the file read-only, so a
// template is never changed or locked for writing.
class TableTemplate {
 public:
  // Throws DatabaseError naming the file when it is missing, unreadable or
  // holds no table.
  static TableTemplate Open(const std::filesystem::path& file);

  const std::filesystem::path& File() const { return file_; }
  // The table's statement first, then its indexes'.
  const std::vector<std::string>& Statements() const { return statements_; }

 private:
  std::filesystem::path file_;
  std::vector<std::string> statements_;
};

}  // namespace vandrel
