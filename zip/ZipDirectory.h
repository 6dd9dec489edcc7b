#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zip/ZaUClasses.h"
#include "zip/ZipFormat.h"

// The directory of an open archive: its entries in memory and the writing of
// the central directory and end records.
namespace vandrel::zip {

class TZaDirArray {
 public:
  TZaDirArray() = default;
  TZaDirArray(const TZaDirArray& other) { Assign(other); }
  TZaDirArray& operator=(const TZaDirArray& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  int Count() const { return int(items_.size()); }
  size_t Allocated() const { return allocated_; }
  void SetCount(int n);
  void Clear();
  const TDirItem& GetItem(int index) const;
  TDirItem& ItemRef(int index);
  void SetItem(int index, const TDirItem& item);
  void Delete(int index);
  void Assign(const TZaDirArray& source);
  bool FindName(const std::string& name, int& index);
  void SetItemName(int index, const std::string& name);

 private:
  std::vector<TDirItem> items_;
  TZaHashedStringList names_;
  size_t growStep_ = 500;
  size_t allocated_ = 0;
};

enum class TZip64Mode { zmDisabled, zmAuto, zmAlways };

struct CentralDirectoryOptions {
  bool oemFileNames = true;
};

// Writes bytes at the sink's position; raises on failure.
using DirectoryWriter = std::function<void(const std::string& bytes)>;

class TZaDirManager {
 public:
  TZaDirArray Dir;
  TZaDirArray SavedDir;
  std::string ArchiveComment;
  uint64_t StubSize = 0;
  uint64_t DirOffset = 0;  // where the last central directory written starts
  uint64_t DirSize = 0;

  // Writes the central directory of Dir, the Zip64 records when needed and
  // the end record with the archive comment, starting at `start`.
  void WriteCentralDirectory(uint64_t start, const CentralDirectoryOptions& options, const DirectoryWriter& write);

  static uint16_t Zip64ExtraSize(const TDirItem& item);
  static uint16_t CentralExtraSize(const TDirItem& item);
};

}  // namespace vandrel::zip
