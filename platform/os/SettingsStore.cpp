/*
 * Keeps typed settings in a REGEDIT4 text file and serves reads from a parsed copy in memory. Load
 * reads the file again unless its identity still matches the cached one, and value lookups go
 * through View and Find under the key OpenKey selected. Writes are closures handed to Apply:
 * outside a batch Modify runs each at once under the file lock and saves the result, while inside
 * one they change the view and are recorded for replay at commit. The cache, the current key and
 * the batch state are shared and guarded by mutex_.
 */
#include "platform/os/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>

#include "platform/os/AsciiCase.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

// Keys of this hive are held in memory without the prefix; Load strips it and Save puts it back.
constexpr const char* kHive = "HKEY_CURRENT_USER";
constexpr const char* kHeader = "REGEDIT4";

// Names are compared for every value looked up, mostly against names that
// differ early: one pass, which ends at the first ASCII letter that differs.
bool SameName(const std::string& a, const std::string& b) {
  // Lengths are not compared first, because case folding outside ASCII can match texts of
  // different byte lengths. "Port" and "Ports" agree over four bytes and fail only at the final
  // size check.
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Plain char may be signed; bytes from 0x80 up would then be negative and miss the test below.
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Past a character outside ASCII, only Unicode's case folding can tell.
    if (x >= 0x80 || y >= 0x80)
      return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    // An ASCII character folds to itself or its other case, never to another.
    if (AsciiLower(static_cast<char>(x)) != AsciiLower(static_cast<char>(y))) return false;
  }
  // An ASCII name equal so far; Qt folds character by character, so one that
  // runs on past it is another name.
  return a.size() == b.size();
}

// "\Software\Vandrel\\X\" -> "Software\Vandrel\X"
std::string NormaliseKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    // Converted before the test for repeats, so a mixed pair as in "A/\B" also collapses to one
    // separator.
    if (c == '/') c = '\\';
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  // Text made only of separators gives the empty name, which stands for the root of the hive.
  return out;
}

// A key is not under itself, and the separator test keeps "AppData" from counting as a child of
// "App".
bool IsUnder(const std::string& child, const std::string& parent) {
  if (parent.empty()) return !child.empty();
  return child.size() > parent.size() && child[parent.size()] == '\\' &&
         SameName(child.substr(0, parent.size()), parent);
}

SettingsError Corrupt(int line, const std::string& what) {
  return SettingsError(SettingsError::Kind::Corrupt,
                       "settings file damaged at line " + std::to_string(line) + ": " + what);
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the quote.
bool ReadQuoted(const std::string& text, size_t& pos, std::string& out) {
  // False means a missing opening or closing quote, or a backslash with nothing after it; out may
  // then hold part of the text.
  if (pos >= text.size() || text[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < text.size()) {
    char c = text[pos++];
    if (c == '"') return true;
    // The character after a backslash is taken literally, so \n reads as the letter n. This undoes
    // Quote, which escapes just backslashes and quotes.
    if (c == '\\') {
      if (pos >= text.size()) return false;
      out.push_back(text[pos++]);
    } else {
      out.push_back(c);
    }
  }
  return false;
}

// The text must hold no line feed, which would split the line Parse reads. FormatValue sends such
// strings to the hex form, and WriteValue refuses such names.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads two-digit bytes separated by commas, with blanks allowed around them. Empty text gives no
// bytes and a trailing comma is accepted: "01, ff," yields 1 and 255. On false, out may hold the
// bytes read so far.
bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>& out) {
  out.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= text.size()) break;
    if (pos + 1 >= text.size()) return false;
    int hi = HexDigit(text[pos]), lo = HexDigit(text[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    pos += 2;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos < text.size()) {
      if (text[pos] != ',') return false;
      ++pos;
    }
  }
  return true;
}

// Control characters, line breaks and NUL among them, force the hex form. The unsigned cast lets
// the bytes of UTF-8 text from 0x80 up stay quoted.
bool NeedsHexForm(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string FormatHex(const std::string& prefix, const std::vector<std::uint8_t>& data) {
  std::string out = prefix;
  size_t column = prefix.size();
  char byte[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
    column += 2;
    if (i + 1 < data.size()) {
      out.push_back(',');
      ++column;
      // Breaks come only after a comma, so no byte is split. With an 8-character prefix the column
      // is 8 + 3 * 23 = 77 after 23 bytes and the line ends there; continued lines start at 2 and
      // take 25 bytes.
      if (column > 76) {
        out += "\\\r\n  ";
        column = 2;
      }
    }
  }
  return out;
}

std::string FormatValue(const SettingsValue& value) {
  // The unnamed value needs its own form, since Parse refuses an empty quoted name.
  std::string line = value.name.empty() ? std::string("@") : Quote(value.name);
  line.push_back('=');
  const auto& d = value.data;
  if (value.type == static_cast<int>(SettingsValueType::String)) {
    // Quoted only when every byte can stand in quotes; otherwise in hex with
    // a terminator, which reading takes off again, so a value ending in NUL
    // keeps it.
    std::string text(d.begin(), d.end());
    if (!NeedsHexForm(text)) return line + Quote(text);
    std::vector<std::uint8_t> terminated = d;
    terminated.push_back(0);
    return FormatHex(line + "hex(1):", terminated);
  }
  // An integer whose data is not four bytes long falls through to the general hex form below,
  // which keeps its type and bytes.
  if (value.type == static_cast<int>(SettingsValueType::Integer) && d.size() == 4) {
    char buf[16];
    // Data is stored lowest byte first: 78 56 34 12 is written as dword:12345678.
    std::uint32_t v = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    return line + buf;
  }
  if (value.type == static_cast<int>(SettingsValueType::Binary)) return FormatHex(line + "hex:", d);
  // The type code is written in hex, as it is read: all 32 bits, no sign.
  char code[16];
  std::snprintf(code, sizeof code, "hex(%x):", static_cast<unsigned>(static_cast<std::uint32_t>(value.type)));
  return FormatHex(line + code, d);
}

// The type code between "hex(" and ")": hex digits that fit 32 bits. Earlier
// versions wrote codes of 2^31 and above as negative decimals ("hex(-1)");
// those are read as the code they stood for, so such files stay readable.
std::optional<int> ParseTypeCode(const std::string& text) {
  if (text.size() > 1 && text[0] == '-') {
    std::int32_t negative = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), negative, 10);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The value -1 is the same int that "ffffffff" gives below, so the next save writes the code
    // in hex.
    return negative;
  }
  std::uint32_t code = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code, 16);
  // The whole text must be consumed and fit: "1g" stops at the g, and "100000000" needs more than
  // 32 bits.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<int>(code);
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

namespace regedit4 {

// Works in two passes: physical lines are joined into logical ones, then each is taken as a key, a
// value of the last key, or a comment or blank line. Damage throws, which ends Modify before it
// saves, so unread values are not lost by a write. Comments are not kept in the result, so a save
// drops them.
std::vector<Section> Parse(const std::string& text) {
  // Split into logical lines, joining "\" continuations of hex data.
  std::vector<std::pair<int, std::string>> lines;
  {
    int number = 0;
    size_t pos = 0;
    std::string pending;
    int pendingLine = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? text.size() : end + 1;
      ++number;
      // Lines may end in CRLF or a bare LF; the header and bracket tests below expect no carriage
      // return.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A continued value grows in place: joining by copies would cost the
      // square of its length.
      bool continued = !pending.empty();
      if (continued) {
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos) pending.append(line, first, std::string::npos);
      } else {
        // Errors in a joined value then report the line where it began.
        pendingLine = number;
        pending = std::move(line);
      }
      // Only hex data can start a continuation, judged by "=hex" in its first line; after that the
      // backslash alone decides.
      if (!pending.empty() && pending.back() == '\\' && (continued || pending.find("=hex") != std::string::npos)) {
        // With the backslash gone and the next line's indent skipped, "=hex:01,\" followed by "
        // 02" becomes "=hex:01,02".
        pending.pop_back();
        continue;
      }
      lines.emplace_back(pendingLine, std::move(pending));
      pending.clear();
    }
    // Text cut off after a continuation backslash is refused, as accepting it would silently
    // shorten the value.
    if (!pending.empty()) throw Corrupt(number, "the file ends inside a continued value");
  }
  // An existing file with no text fails here, whereas Load treats a missing file as an empty
  // store.
  if (lines.empty() || lines.front().second != kHeader) throw Corrupt(1, "the first line is not \"REGEDIT4\"");

  std::vector<Section> sections;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto& [number, line] = lines[i];
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') throw Corrupt(number, "a key line without its closing bracket");
      // The name still carries its hive. A key listed twice stays two sections, so code that
      // searches keys must expect repeats.
      sections.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    if (sections.empty()) throw Corrupt(number, "a value before the first key");
    SettingsValue value;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!ReadQuoted(line, pos, value.name) || value.name.empty()) {
      throw Corrupt(number, "a value name that is not a closed quoted text");
    }
    if (pos >= line.size() || line[pos] != '=') throw Corrupt(number, "a value without \"=\"");
    std::string data = line.substr(pos + 1);
    if (!data.empty() && data[0] == '"') {
      size_t p = 0;
      std::string s;
      // The end position is checked too, so text after the closing quote, as in "a"b, is refused.
      if (!ReadQuoted(data, p, s) || p != data.size()) throw Corrupt(number, "an unclosed string value");
      value.type = static_cast<int>(SettingsValueType::String);
      value.data = Bytes(s);
    } else if (data.rfind("dword:", 0) == 0) {
      std::string digits = data.substr(6);
      // Checked before the conversion, because stoul would also take a sign, leading blanks or a
      // 0x prefix.
      if (digits.size() != 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw Corrupt(number, "a dword that is not eight hex digits");
      std::uint32_t v = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
      value.type = static_cast<int>(SettingsValueType::Integer);
      // Lowest byte first, as ReadInteger and FormatValue expect: dword:00000102 becomes 02 01 00
      // 00.
      value.data = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                    static_cast<std::uint8_t>(v >> 24)};
    } else if (data.rfind("hex", 0) == 0) {
      size_t colon = data.find(':');
      if (colon == std::string::npos) throw Corrupt(number, "hex data without \":\"");
      // What stands between "hex" and the colon: nothing for binary data, or a code in brackets.
      // "(2)" passes "2" on, while "()" is too short and counts as unknown.
      std::string kind = data.substr(3, colon - 3);
      if (kind.empty()) {
        value.type = static_cast<int>(SettingsValueType::Binary);
      } else if (auto code = kind.size() > 2 && kind.front() == '(' && kind.back() == ')'
                                 ? ParseTypeCode(kind.substr(1, kind.size() - 2))
                                 : std::nullopt) {
        value.type = *code;
      } else {
        throw Corrupt(number, "an unknown value type \"" + data.substr(0, colon) + "\"");
      }
      if (!ParseHexBytes(data.substr(colon + 1), value.data)) throw Corrupt(number, "malformed hex data");
      // Takes off just the one terminator FormatValue added: bytes 41 00 are written as 41,00,00
      // and come back as 41 00.
      if (value.type == static_cast<int>(SettingsValueType::String) && !value.data.empty() && value.data.back() == 0)
        value.data.pop_back();
    } else {
      throw Corrupt(number, "a value of an unknown type");
    }
    sections.back().values.push_back(std::move(value));
  }
  return sections;
}

// Section names are written unescaped, so they must hold no line break; OpenKey refuses a name
// with a line feed before it can get here.
std::string Format(const std::vector<Section>& sections) {
  std::string out = std::string(kHeader) + "\r\n\r\n";
  for (const auto& section : sections) {
    out += "[" + section.key + "]\r\n";
    for (const auto& value : section.values) out += FormatValue(value) + "\r\n";
    out += "\r\n";
  }
  return out;
}

}  // namespace regedit4

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) {}

// Keys of other hives are carried along for saving but match no name, so value lookups and changes
// pass them by.
bool SettingsStore::IsKey(const Key& key, const std::string& name) {
  return !key.otherHive && SameName(key.name, name);
}

fs::path SettingsStore::DefaultFile() { return paths::ConfigFolder() / "Vandrel" / "QVControl.reg"; }

// Device and inode tell a replaced file, size and times one rewritten in place. Times are joined
// into nanoseconds: 2 s and 5 ns give 2000000005.
SettingsStore::FileIdentity SettingsStore::Identify(const struct ::stat& st) {
  return {true,
          static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

namespace {

// Whether a later change of the file must show in its stamps. The kernel
// stamps a file with a coarse clock (a tick of a few milliseconds): a file
// changed within the last ticks may be changed again in the same tick, under
// the same stamp and size, and even a new file may get the inode number of an
// old one. Such a file is read again until it is older than that.
bool StampSettled(const struct ::stat& st) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t age =
      (static_cast<std::int64_t>(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000 + (now.tv_nsec - st.st_mtim.tv_nsec);
  // The limit is 20 ms. A file stamped 5 ms ago has an age of 5000000 and is not settled, nor is
  // one stamped in the future, whose age is negative.
  return age > 20'000'000;
}

}  // namespace

// A missing file counts as an empty store, not an error. The reference is to cached_, which a
// later Load may replace, so callers hold mutex_ while they use it and copy what must last longer.
const SettingsStore::Contents& SettingsStore::Load() const {
  auto ioError = [this](int error) {
    return SettingsError(SettingsError::Kind::Io, "cannot read the settings file " + file_.string() + ": " +
                                                      std::generic_category().message(error));
  };
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0) {
    if (errno != ENOENT) throw ioError(errno);
    cached_ = Contents{};
    cachedIdentity_ = FileIdentity{};
    return cached_;
  }
  if (cachedIdentity_ && *cachedIdentity_ == Identify(st)) return cached_;

  // Cleared before the read, so that a throw on the way leaves no identity vouching for old
  // contents.
  cachedIdentity_.reset();
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The file can vanish between stat and open; that too counts as missing.
    if (errno != ENOENT) throw ioError(errno);
    cached_ = Contents{};
    cachedIdentity_ = FileIdentity{};
    return cached_;
  }
  std::string text;
  // Taken again from the open descriptor, so the identity kept below belongs to the file that is
  // read even if the path was replaced in between. Being taken before the read, it also differs
  // from the stamps of a later write.
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  // Tested before the reserve below, so an oversized file costs no memory.
  if (!error && static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFileSize) {
    ::close(fd);
    throw SettingsError(SettingsError::Kind::Corrupt, file_.string() + ": a settings file of " +
                                                          std::to_string(st.st_size) + " bytes, more than the " +
                                                          std::to_string(kMaxSettingsFileSize) +
                                                          " bytes a settings file may hold");
  }
  ++fileReads_;
  if (!error) text.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  while (!error) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    // Zero is the end of the file, and a negative count has been noted as an error; neither may
    // reach the append.
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // A file that grew past the limit while it was read.
    if (text.size() > kMaxSettingsFileSize) error = EFBIG;
  }
  ::close(fd);
  if (error) throw ioError(error);

  // Filled apart from the cache, so a parse error leaves cached_ untouched.
  Contents contents;
  contents.fileExists = true;
  std::vector<regedit4::Section> sections;
  try {
    sections = regedit4::Parse(text);
  } catch (const SettingsError& e) {
    throw SettingsError(e.kind(), file_.string() + ": " + e.what());
  }
  // The separator belongs to the prefix: a longer hive name that merely starts alike must not
  // match.
  const std::string prefix = std::string(kHive) + "\\";
  for (auto& section : sections) {
    std::string key = section.key;
    bool otherHive = false;
    if (SameName(key, kHive)) {
      key.clear();
    } else if (key.size() > prefix.size() && SameName(key.substr(0, prefix.size()), prefix)) {
      key = key.substr(prefix.size());
    } else {
      // Another hive: kept as it is, under its full name.
      otherHive = true;
    }
    contents.keys.push_back({key, std::move(section.values), otherHive});
  }
  cached_ = std::move(contents);
  // Without a recorded identity the next call reads the file again, even if nothing has changed.
  if (StampSettled(st)) cachedIdentity_ = Identify(st);
  return cached_;
}

// Writes the whole file, so contents must hold every key that is to survive. "Software\X" goes out
// as HKEY_CURRENT_USER\Software\X and the empty name as the bare hive. The caller holds the file
// lock.
void SettingsStore::Save(const Contents& contents) const {
  std::vector<regedit4::Section> sections;
  for (const auto& key : contents.keys) {
    std::string full = key.otherHive      ? key.name
                       : key.name.empty() ? std::string(kHive)
                                          : std::string(kHive) + "\\" + key.name;
    sections.push_back({full, key.values});
  }
  // Whether the write succeeds or fails, the next Load must read the file and not answer from the
  // cache.
  cachedIdentity_.reset();
  std::error_code error = WriteFileAtomically(file_, regedit4::Format(sections), 0600);
  if (error)
    throw SettingsError(SettingsError::Kind::Io,
                        "cannot write the settings file " + file_.string() + ": " + error.message());
}

// Reads, changes and writes under one exclusive lock, so processes that take the same lock do not
// overwrite each other's values. Returns whether the file was written; failures throw.
bool SettingsStore::Modify(const Change& change) {
  std::error_code error;
  if (!paths::CreateFolder(file_.parent_path(), error))
    throw SettingsError(SettingsError::Kind::Io,
                        "cannot create the settings folder " + file_.parent_path().string() + ": " + error.message());
  // The lock has a file of its own beside the settings, so it can be taken before the settings
  // file exists. The folder is made first because the lock file lives there.
  fs::path lockFile = file_;
  lockFile += ".lock";
  FileLock lock(lockFile, FileLock::Mode::Exclusive);
  if (!lock.Locked())
    throw SettingsError(SettingsError::Kind::Io,
                        "cannot lock the settings file " + file_.string() + ": " + lock.Error().message());
  // Loaded only once the lock is held; an earlier reading could miss another process's write, and
  // saving it would undo that write. The copy keeps the change out of the cache.
  Contents contents = Load();
  const std::vector<Key> before = contents.keys;
  if (!change(contents)) return false;
  // Changes that end where they began (a batch that sets a value and puts it
  // back) leave the file as it is.
  const auto sameValue = [](const SettingsValue& v, const SettingsValue& w) {
    return v.name == w.name && v.type == w.type && v.data == w.data;
  };
  const auto sameKey = [&sameValue](const Key& x, const Key& y) {
    return x.name == y.name && x.otherHive == y.otherHive &&
           std::equal(x.values.begin(), x.values.end(), y.values.begin(), y.values.end(), sameValue);
  };
  // The comparison counts for an existing file only: with none, a change that reports true creates
  // it.
  if (contents.fileExists &&
      std::equal(before.begin(), before.end(), contents.keys.begin(), contents.keys.end(), sameKey))
    return false;
  Save(contents);
  return true;
}

// In a batch the change runs now on the view and again at commit on the file's contents, so it
// must own what it captures and rely only on the contents it is given.
bool SettingsStore::Apply(Change change) {
  if (!batch_) return Modify(change);
  bool changed = change(batch_->view);
  if (changed) batch_->view.fileExists = true;
  // Recorded even if it changed nothing here: a delete that found no value in the view may find
  // one that another process has written by the commit.
  batch_->changes.push_back(std::move(change));
  return changed;
}

const SettingsStore::Contents& SettingsStore::View() const {
  if (batch_) return batch_->view;
  return Load();
}

// Returns the number of changes recorded so far, the point to which an abandoned inner batch cuts
// back.
std::size_t SettingsStore::BeginBatch(bool& outermost) {
  std::lock_guard guard(mutex_);
  outermost = !batch_;
  if (outermost) {
    // Loaded before batch_ and batchDepth_ are touched, so a throw leaves no batch open. That
    // matters because a SettingsBatch whose constructor throws gets no destructor call.
    Contents now = Load();
    batch_ = PendingBatch{now, now, {}};
  }
  ++batchDepth_;
  return batch_->changes.size();
}

void SettingsStore::CommitBatch(bool outermost) {
  std::lock_guard guard(mutex_);
  --batchDepth_;
  if (!outermost) return;  // the outermost batch writes what the inner ones kept
  // The batch is over whatever the write does: a failed commit leaves the file as it was.
  PendingBatch pending = std::move(*batch_);
  batch_.reset();
  // Applied to the file as it is now, so values another process wrote since
  // the batch began are kept.
  Modify([&pending](Contents& contents) {
    bool changed = false;
    // The call stands left of the || so that each change runs; the other way round, those after
    // the first true would be skipped.
    for (const Change& change : pending.changes) changed = change(contents) || changed;
    return changed;
  });
}

void SettingsStore::AbandonBatch(std::size_t mark, bool outermost) {
  std::lock_guard guard(mutex_);
  --batchDepth_;
  if (outermost) {
    batch_.reset();
    return;
  }
  // An inner batch drops only its own changes: the view is rebuilt from the rest.
  if (!batch_ || mark >= batch_->changes.size()) return;
  // With a mark of 3 and five changes recorded, the last two go and the first three are replayed
  // in order on the base.
  batch_->changes.resize(mark);
  batch_->view = batch_->base;
  for (const Change& change : batch_->changes)
    if (change(batch_->view)) batch_->view.fileExists = true;
}

// Selects the key that later value calls work on. On false the key opened before stays current.
bool SettingsStore::OpenKey(const std::string& key, bool create) {
  std::lock_guard guard(mutex_);
  std::string name = NormaliseKey(key);
  // The file holds a key on one line: a name with a line break can be
  // neither in it nor made.
  if (name.find('\n') != std::string::npos) return false;
  // KeyExists locks mutex_ again on the same thread, so the mutex must be a recursive one.
  bool exists = KeyExists(name);
  if (!exists) {
    if (!create) return false;
    // The change looks for the key once more, because it may run on newer contents in which
    // another process has already added it.
    Apply([name](Contents& c) {
      for (const auto& k : c.keys)
        if (IsKey(k, name)) return false;
      c.keys.push_back({name, {}});
      return true;
    });
  }
  currentKey_ = name;
  keyOpen_ = true;
  return true;
}

void SettingsStore::CloseKey() {
  std::lock_guard guard(mutex_);
  keyOpen_ = false;
  currentKey_.clear();
}

bool SettingsStore::HasCurrentKey() const {
  std::lock_guard guard(mutex_);
  return keyOpen_;
}

// An empty result means either no key or the open root; HasCurrentKey tells them apart.
std::string SettingsStore::CurrentKey() const {
  std::lock_guard guard(mutex_);
  return currentKey_;
}

// A key also exists when only something below it is listed: Software\A\B is enough for Software\A.
// The root exists once the file does.
bool SettingsStore::KeyExists(const std::string& key) {
  std::lock_guard guard(mutex_);
  std::string name = NormaliseKey(key);
  const Contents& c = View();
  if (name.empty()) return c.fileExists;
  for (const auto& k : c.keys)
    if (IsKey(k, name) || (!k.otherHive && IsUnder(k.name, name))) return true;
  return false;
}

// Gives the direct children, each once and in file order: under Software, the keys Software\A\B
// and Software\a\C give just "A", the first spelling met.
std::vector<std::string> SettingsStore::GetKeyNames() {
  std::lock_guard guard(mutex_);
  std::string parent = RequireKey();
  std::vector<std::string> names;
  for (const auto& k : View().keys) {
    if (k.otherHive || !IsUnder(k.name, parent)) continue;
    std::string rest = parent.empty() ? k.name : k.name.substr(parent.size() + 1);
    std::string child = rest.substr(0, rest.find('\\'));
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, child); }))
      names.push_back(child);
  }
  return names;
}

std::string SettingsStore::RequireKey() const {
  if (!keyOpen_) throw SettingsError(SettingsError::Kind::NoKey, "no settings key is open");
  return currentKey_;
}

// A missing value comes back with type 0 instead of an exception. The search goes on through
// repeated sections of the key, and the first match wins.
SettingsValue SettingsStore::Find(const std::string& name) {
  std::string key = RequireKey();
  for (const auto& k : View().keys) {
    if (!IsKey(k, key)) continue;
    for (const auto& v : k.values)
      if (SameName(v.name, name)) return v;
  }
  return SettingsValue{name, 0, {}};
}

bool SettingsStore::ValueExists(const std::string& name) {
  std::lock_guard guard(mutex_);
  return Find(name).type != 0;
}

SettingsValueType SettingsStore::GetDataType(const std::string& name) {
  std::lock_guard guard(mutex_);
  return static_cast<SettingsValueType>(Find(name).type);
}

std::vector<std::string> SettingsStore::GetValueNames() {
  std::lock_guard guard(mutex_);
  std::string key = RequireKey();
  std::vector<std::string> names;
  for (const auto& k : View().keys)
    if (IsKey(k, key))
      for (const auto& v : k.values) names.push_back(v.name);
  return names;
}

// The typed readers start here and take no lock themselves; they work on the returned copy.
SettingsValue SettingsStore::ReadRaw(const std::string& name) {
  std::lock_guard guard(mutex_);
  SettingsValue v = Find(name);
  if (v.type == 0) throw SettingsError(SettingsError::Kind::NoValue, "the setting \"" + name + "\" does not exist");
  return v;
}

namespace {
SettingsError WrongType(const std::string& name, const char* wanted) {
  return SettingsError(SettingsError::Kind::WrongType, "the setting \"" + name + "\" is not of the type " + wanted);
}
}  // namespace

std::string SettingsStore::ReadString(const std::string& name) {
  SettingsValue v = ReadRaw(name);
  if (v.type != static_cast<int>(SettingsValueType::String) &&
      v.type != static_cast<int>(SettingsValueType::ExpandString))
    throw WrongType(name, "string");
  std::string text(v.data.begin(), v.data.end());
  // Drops the terminator that WriteExpandString stores; bytes 41 00 42 read as "A".
  if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

std::int32_t SettingsStore::ReadInteger(const std::string& name) {
  SettingsValue v = ReadRaw(name);
  // The size needs its own test, since a value of this type can come from the hex form with any
  // length.
  if (v.type != static_cast<int>(SettingsValueType::Integer) || v.data.size() != 4) throw WrongType(name, "integer");
  std::uint32_t u = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<std::uint32_t>(v.data[3]) << 24);
  return static_cast<std::int32_t>(u);
}

std::vector<std::uint8_t> SettingsStore::ReadBinary(const std::string& name) {
  SettingsValue v = ReadRaw(name);
  if (v.type != static_cast<int>(SettingsValueType::Binary)) throw WrongType(name, "binary");
  return v.data;
}

bool SettingsStore::WriteValue(const std::string& name, int type, std::vector<std::uint8_t> data) {
  std::lock_guard guard(mutex_);
  std::string key = RequireKey();
  // Written, such a name would break its line and leave a file no read
  // accepts.
  if (name.find('\n') != std::string::npos)
    throw SettingsError(SettingsError::Kind::Io,
                        "the settings file " + file_.string() + " cannot hold a value name with a line break");
  // The key is captured by value, so opening another key before the commit does not redirect the
  // change.
  return Apply([key, name, type, data = std::move(data)](Contents& c) {
    auto k = std::find_if(c.keys.begin(), c.keys.end(), [&](const Key& x) { return IsKey(x, key); });
    // The key may have no section of its own, only subkeys, or be gone from the contents at
    // commit.
    if (k == c.keys.end()) {
      c.keys.push_back({key, {}});
      // The push_back may have moved the storage, so the iterator is taken anew.
      k = c.keys.end() - 1;
    }
    for (auto& v : k->values) {
      // A match keeps its place and the spelling of its name; only type and data are replaced.
      if (SameName(v.name, name)) {
        v.type = type;
        v.data = data;
        return true;
      }
    }
    k->values.push_back({name, type, data});
    return true;
  });
}

void SettingsStore::WriteString(const std::string& name, const std::string& value) {
  WriteValue(name, static_cast<int>(SettingsValueType::String), Bytes(value));
}

void SettingsStore::WriteExpandString(const std::string& name, const std::string& value) {
  // The terminator is part of the stored data here, unlike in WriteString: "A" becomes 41 00.
  auto data = Bytes(value);
  data.push_back(0);
  WriteValue(name, static_cast<int>(SettingsValueType::ExpandString), std::move(data));
}

void SettingsStore::WriteInteger(const std::string& name, std::int32_t value) {
  // The cast keeps the bits, so -2 is stored as fe ff ff ff and ReadInteger gets -2 back.
  auto u = static_cast<std::uint32_t>(value);
  WriteValue(name, static_cast<int>(SettingsValueType::Integer),
             {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
              static_cast<std::uint8_t>(u >> 24)});
}

void SettingsStore::WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) {
  WriteValue(name, static_cast<int>(SettingsValueType::Binary), value);
}

// Answers from the cache and lookups of a missing file do not add to this count.
std::size_t SettingsStore::FileReads() const {
  std::lock_guard guard(mutex_);
  return fileReads_;
}

// False means nothing matched, and then the file is not written. The key stays even when its last
// value goes.
bool SettingsStore::DeleteValue(const std::string& name) {
  std::lock_guard guard(mutex_);
  std::string key = RequireKey();
  return Apply([key, name](Contents& c) {
    bool found = false;
    // Goes on past the first match, since a copy left in a repeated section of the key would be
    // found by the next read.
    for (auto& k : c.keys) {
      if (!IsKey(k, key)) continue;
      auto it = std::find_if(k.values.begin(), k.values.end(),
                             [&](const SettingsValue& v) { return SameName(v.name, name); });
      if (it != k.values.end()) {
        k.values.erase(it);
        found = true;
      }
    }
    return found;
  });
}

}  // namespace vandrel
