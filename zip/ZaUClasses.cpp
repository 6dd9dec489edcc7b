/*
 * Supplies a string list with hashed lookup, and helpers for compression levels, paths, wildcard
 * masks, file attributes and DOS times. The list builds its hash at the first IndexOf, keeps it
 * current in Add and Replace, and has it rebuilt after Delete. Stored names are made by expanding
 * base folder and file to absolute normal paths, then cutting them down according to the mode.
 */
#include "zip/ZaUClasses.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "platform/os/AsciiCase.h"
#include "zip/CodePages.h"

namespace vandrel::zip {

// At least one bucket, because the bucket number is a remainder by the bucket count.
TZaStringHash::TZaStringHash(size_t size) : buckets_(std::max<size_t>(size, 1)) {}

uint32_t TZaStringHash::HashOf(std::string_view key) {
  // Over the UTF-16 code units of the key, as the name list's hash is defined.
  uint32_t h = 0;
  // Rotates the hash left by two bits and mixes in the next unit: "ab" gives 0x61, then 0x184 xor
  // 0x62, which is 0x1E6.
  for (char16_t c : Utf8ToUtf16(key)) h = ((h << 2) | (h >> 30)) ^ c;
  return h;
}

// Equal keys may be present several times. Lookup and removal search the chain from the back, so
// the newest entry counts.
void TZaStringHash::Add(const std::string& key, int value) {
  buckets_[HashOf(key) % buckets_.size()].push_back({key, value});
}

void TZaStringHash::Remove(const std::string& key) {
  auto& chain = buckets_[HashOf(key) % buckets_.size()];
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (it->key == key) {
      // The base of a reverse iterator points one element further on, so it is advanced once to
      // erase the element found.
      chain.erase(std::next(it).base());
      return;
    }
}

int TZaStringHash::ValueOf(const std::string& key) const {
  const auto& chain = buckets_[HashOf(key) % buckets_.size()];
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (it->key == key) return it->value;
  return -1;
}

void TZaStringHash::Clear() {
  for (auto& chain : buckets_) chain.clear();
}

std::string TZaHashedStringList::Key(const std::string& s) const {
  // Strings are hashed and compared by this key. Without case sensitivity ASCII letters and U+00C0
  // to U+00DE, except the multiplication sign U+00D7, are lowered: U+00C9 becomes U+00E9. Other
  // letters keep their case.
  if (caseSensitive_) return s;
  auto text = DecodeUtf8(s);
  if (!text) return s;
  for (char32_t& c : *text)
    if (c < 0x80)
      c = char32_t(AsciiLower(char(c)));
    else if (c <= 0xFF && c >= 0xC0 && c != 0xD7 && c <= 0xDE)
      c += 0x20;
  return EncodeUtf8(*text);
}

int TZaHashedStringList::Add(const std::string& s) {
  strings_.push_back(s);
  int index = int(strings_.size()) - 1;
  if (!valueIndex_.empty() && valueIndexValid_) {
    valueIndex_[0].Add(Key(s), index);
    // At more than five strings per bucket the index is dropped: with 1000 buckets that is at the
    // 5001st string, and the next lookup builds one with at least 5001.
    if (strings_.size() > 5 * valueIndex_[0].BucketCount()) {
      valueIndex_.clear();  // rebuilt larger at the next lookup
      valueIndexValid_ = false;
    }
  }
  return index;
}

void TZaHashedStringList::Replace(int index, const std::string& s) {
  if (!valueIndex_.empty() && valueIndexValid_) {
    // Done while the old string is still there, since its key is needed to find the entry. A bad
    // index throws here before anything has changed.
    valueIndex_[0].Remove(Key(strings_.at(size_t(index))));
    valueIndex_[0].Add(Key(s), index);
  }
  strings_.at(size_t(index)) = s;
}

void TZaHashedStringList::Delete(int index) {
  strings_.erase(strings_.begin() + index);
  // The strings behind the deleted one have moved down, so their positions in the hash no longer
  // hold.
  valueIndexValid_ = false;
}

void TZaHashedStringList::Clear() {
  strings_.clear();
  if (!valueIndex_.empty()) valueIndex_[0].Clear();
  // An emptied hash matches an empty list, so no rebuild is needed.
  valueIndexValid_ = true;
}

void TZaHashedStringList::UpdateValueIndex() {
  if (valueIndex_.empty()) {
    valueIndex_.emplace_back(std::max<size_t>(strings_.size(), 1000));
    // Clear may have set the flag with no hash in existence, so a new one is marked for filling.
    valueIndexValid_ = false;
  }
  if (valueIndexValid_) return;
  valueIndex_[0].Clear();
  // Added in ascending order, so after a rebuild the last of several equal strings is the one
  // found.
  for (size_t i = 0; i < strings_.size(); ++i) valueIndex_[0].Add(Key(strings_[i]), int(i));
  valueIndexValid_ = true;
}

int TZaHashedStringList::IndexOf(const std::string& s) {
  UpdateValueIndex();
  return valueIndex_[0].ValueOf(Key(s));
}

int CompressionModeForLevel(TZaCompressionLevel level) {
  switch (level) {
    case TZaCompressionLevel::clNone: return 0;
    case TZaCompressionLevel::clFastest: return 1;
    case TZaCompressionLevel::clNormal: return 6;
    case TZaCompressionLevel::clMax: return 9;
  }
  return 0;
}

// Not an exact inverse of CompressionModeForLevel: mode 5 gives clNormal, which maps back to 6.
// Modes outside 1 to 9 give clNone.
TZaCompressionLevel CompressionLevelForMode(int mode) {
  if (mode >= 1 && mode <= 3) return TZaCompressionLevel::clFastest;
  if (mode >= 4 && mode <= 6) return TZaCompressionLevel::clNormal;
  if (mode >= 7 && mode <= 9) return TZaCompressionLevel::clMax;
  return TZaCompressionLevel::clNone;
}

// 512 KiB for the fast modes, 1.5 MiB for the strongest and 1 MiB for the rest, mode 0 included.
size_t CompressionBufferSize(int mode) {
  if (mode >= 1 && mode <= 3) return 0x80000;
  if (mode >= 7 && mode <= 9) return 0x180000;
  return 0x100000;
}

std::string AddTrailingDelimiter(const std::string& s) { return !s.empty() && s.back() == '/' ? s : s + '/'; }

std::string RemoveTrailingDelimiter(const std::string& s) {
  // The size test keeps the root "/" as it is.
  return s.size() > 1 && s.back() == '/' ? s.substr(0, s.size() - 1) : s;
}

std::string ExtractFilePath(const std::string& s) {
  size_t p = s.rfind('/');
  return p == std::string::npos ? std::string() : s.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& s) {
  size_t p = s.rfind('/');
  return p == std::string::npos ? s : s.substr(p + 1);
}

namespace {
std::string CurrentFolder() {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  return ec ? std::string("/") : cwd;
}
// Lexically normal: "." and ".." resolved, no doubled separators; a folder
// keeps no trailing separator (except the root).
std::string Normal(const std::string& p) {
  std::string n = std::filesystem::path(p).lexically_normal().string();
  return RemoveTrailingDelimiter(n.empty() ? std::string("/") : n);
}
}  // namespace

// A relative base is taken from the current folder and a relative path from the base: base "docs",
// path "../a.txt" and current "/home" give "/home/a.txt". An absolute path ignores the base.
std::string ExpandPath(const std::string& baseDir, const std::string& path, const std::string& currentDir) {
  const std::string current = currentDir.empty() ? CurrentFolder() : currentDir;
  std::string dir = baseDir.empty() ? current : baseDir;
  if (dir[0] != '/') dir = AddTrailingDelimiter(current) + dir;
  if (path.empty()) return Normal(dir);
  if (path[0] == '/') return Normal(path);
  return Normal(AddTrailingDelimiter(dir) + path);
}

std::string MakeStoredName(const std::string& fileName, const std::string& baseDir, TZaStorePathMode mode,
                           const std::string& currentDir) {
  const std::string d = ExpandPath(baseDir, "", currentDir);
  std::string f = ExpandPath(d, fileName, currentDir);
  if (f.size() > 1 && f.back() == '.' && f[f.size() - 2] == '/') f.pop_back();
  switch (mode) {
    case TZaStorePathMode::spNoPath: f = ExtractFileName(f); break;
    case TZaStorePathMode::spRelativePath: {
      std::string r = std::filesystem::path(f).lexically_relative(d).string();
      // The base folder itself has no name inside the archive, so the result is empty.
      if (r == ".") return {};
      // A file outside the base folder keeps its full path.
      if (!r.empty() && r.rfind("..", 0) != 0) f = r;
      break;
    }
    case TZaStorePathMode::spFullPath:
    case TZaStorePathMode::spFullPathWithDrive: break;
  }
  // Entry names never start with a separator: an extractor would write outside its target.
  size_t start = f.find_first_not_of('/');
  // "/home/a.txt" is stored as "home/a.txt"; a path of separators alone gives an empty name.
  return start == std::string::npos ? std::string() : f.substr(start);
}

// Works on bytes, so "?" stands for one byte, and case is ignored for ASCII letters only. The mask
// "*.*" also matches names without a dot.
bool WildcardMatch(std::string_view name, std::string_view mask, bool ignoreCase) {
  if (mask == "*.*") return true;
  size_t n = 0, m = 0;
  while (true) {
    if (mask.substr(m) == "*") return true;
    if (n >= name.size()) return m >= mask.size();
    if (m >= mask.size()) return false;
    char mc = mask[m];
    if (mc == '*') {
      std::string_view rest = mask.substr(m + 1);
      // Tries the rest of the mask at each remaining position, beginning with the star standing
      // for nothing. For "a.txt" and "*.txt" it fails at 0 and matches at 1.
      for (size_t k = n; k < name.size(); ++k)
        if (WildcardMatch(name.substr(k), rest, ignoreCase)) return true;
      return false;
    }
    if (mc != '?') {
      char a = name[n], b = mc;
      if (ignoreCase) {
        a = AsciiUpper(a);
        b = AsciiUpper(b);
      }
      if (a != b) return false;
    }
    ++n;
    ++m;
  }
}

int AttributesFromMode(mode_t mode) {
  // DOS attribute bits: 0x10 folder, 0x20 archive, 0x01 read-only. Only the owner's write
  // permission decides the last one.
  int attr = S_ISDIR(mode) ? 0x10 : 0x20;
  if (!(mode & S_IWUSR)) attr |= 0x01;
  return attr;
}

int FileGetAttrSafe(const std::string& fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) == 0) return AttributesFromMode(st.st_mode);
  // Found as a name (a dangling link) but its attributes cannot be read.
  if (::lstat(fileName.c_str(), &st) == 0) return 0x04;
  return -1;
}

// Packs local time as years since 1980, month, day, hour, minute and half seconds: 2024-03-15
// 10:30:40 gives 0x586F53D4. Moments outside 1980 to 2107 are clamped to the nearest end, as the
// year has only seven bits.
uint32_t DosDateTime(time_t moment) {
  struct tm t;
  if (!localtime_r(&moment, &t)) return (1u << 21) | (1u << 16);
  int year = t.tm_year + 1900;
  if (year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);
  if (year > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  return uint32_t(year - 1980) << 25 | uint32_t(t.tm_mon + 1) << 21 | uint32_t(t.tm_mday) << 16 |
         uint32_t(t.tm_hour) << 11 | uint32_t(t.tm_min) << 5 | uint32_t(t.tm_sec / 2);
}

// The wider result keeps -1, for a folder or a file that cannot be examined, apart from real
// times, which use the top bit of 32 from 2044 on.
int64_t FileAge(const std::string& fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return DosDateTime(st.st_mtime);
}

}  // namespace vandrel::zip
