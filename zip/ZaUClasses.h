#pragma once

// TZaHashedStringList: a string list with a hash index.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// Services of the archive core that do not depend on the zip format: the
// hashed list of entry names, path helpers, wildcard matching, file
// attributes and times, and the compression settings.
namespace vandrel::zip {

// A chained hash from string to position; duplicate keys allowed, the one
// added last is found first.
class TZaStringHash {
 public:
  explicit TZaStringHash(size_t size);
  static uint32_t HashOf(std::string_view key);
  void Add(const std::string& key, int value);
  void Remove(const std::string& key);
  int ValueOf(const std::string& key) const;  // -1 when absent
  void Clear();
  size_t BucketCount() const { return buckets_.size(); }

 private:
  struct Item {
    std::string key;
    int value;
  };
  std::vector<std::vector<Item>> buckets_;  // each chain: the head is at the back
};

// The list of an archive's entry names with hashed lookup. On this system
// names that differ only in letter case are different names, so the list is
// case-sensitive unless told otherwise.
class TZaHashedStringList {
 public:
  explicit TZaHashedStringList(bool caseSensitive = true) : caseSensitive_(caseSensitive) {}
  int Add(const std::string& s);
  void Replace(int index, const std::string& s);
  void Delete(int index);
  void Clear();
  int IndexOf(const std::string& s);
  int Count() const { return int(strings_.size()); }
  const std::string& operator[](int i) const { return strings_[size_t(i)]; }
  bool CaseSensitive() const { return caseSensitive_; }

 private:
  std::string Key(const std::string& s) const;
  void UpdateValueIndex();

  bool caseSensitive_;
  std::vector<std::string> strings_;
  std::vector<TZaStringHash> valueIndex_;  // zero or one
  bool valueIndexValid_ = false;
};

enum class TZaCompressionLevel { clNone, clFastest, clNormal, clMax };
enum class TZaStorePathMode { spNoPath, spRelativePath, spFullPath, spFullPathWithDrive };

int CompressionModeForLevel(TZaCompressionLevel level);
TZaCompressionLevel CompressionLevelForMode(int mode);
size_t CompressionBufferSize(int mode);

// Paths use "/" on this system.
std::string AddTrailingDelimiter(const std::string& s);
std::string RemoveTrailingDelimiter(const std::string& s);
std::string ExtractFilePath(const std::string& s);  // up to and including the last "/"
std::string ExtractFileName(const std::string& s);
// The absolute, normalised form of Path against BaseDir (or CurrentDir, or
// the process's current folder); an empty Path gives the base folder itself.
std::string ExpandPath(const std::string& baseDir, const std::string& path, const std::string& currentDir = {});
// The name a file is stored under: relative to BaseDir, "/" separators, no
// leading separator; a file outside BaseDir keeps its full path (without the
// leading "/"). Empty when nothing is left.
std::string MakeStoredName(const std::string& fileName, const std::string& baseDir, TZaStorePathMode mode,
                           const std::string& currentDir = {});
bool WildcardMatch(std::string_view name, std::string_view mask, bool ignoreCase);

// DOS attributes of a file: directory 0x10, other files 0x20, plus 0x01 when
// the owner may not write. -1 when the file is not there.
int AttributesFromMode(mode_t mode);
int FileGetAttrSafe(const std::string& fileName);
// MS-DOS date (high half) and time (low half) of a moment in the local time
// of that moment, clamped to the years 1980 to 2107.
uint32_t DosDateTime(time_t moment);
// Of the file's last write; -1 for a folder or a missing file.
int64_t FileAge(const std::string& fileName);

}  // namespace vandrel::zip
