#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct stat;

namespace vandrel {

// The value types of the store; the numbers are the classic registry type codes.
enum class SettingsValueType : int {
  None = 0,  // no such value
  String = 1,
  ExpandString = 2,
  Binary = 3,
  Integer = 4,  // 32-bit
  MultiString = 7,
};

class SettingsError : public std::runtime_error {
 public:
  enum class Kind {
    WrongType,  // the value exists with another type
    NoValue,    // the value does not exist
    NoKey,      // no key is open, or the key does not exist
    Corrupt,    // the file is not a settings file or is damaged
    Io,         // the file or its folder cannot be read or written
  };
  SettingsError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// One value as kept in the file.
struct SettingsValue {
  std::string name;  // empty: the key's unnamed default value ("@")
  int type = 0;      // a SettingsValueType code, or any other code found in the file
  std::vector<std::uint8_t> data;
};

// The typed settings store that stands in for the registry of the current user.
// One text file in the REGEDIT4 layout; every key is a section
// "[HKEY_CURRENT_USER\<key>]". Key and value names compare without regard to
// case. Every write outside a batch goes to disk before it returns (atomic
// replace under a file lock); every read outside a batch sees what another
// process wrote. A damaged file is reported and never replaced.
//
// Like the framework's registry object, the store has a current key: OpenKey
// chooses it, and the value operations act on it. Thread-safe.
//
// Many writes in a row (a first start writes every default) go through a
// SettingsBatch: while one is open the store's writes, from any thread, stay
// in memory and its commit writes the file once.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file = DefaultFile());

  // $XDG_CONFIG_HOME/Vandrel/QVControl.reg (else ~/.config/...).
  static std::filesystem::path DefaultFile();
  const std::filesystem::path& File() const { return file_; }

  // Makes key (backslash-separated, relative to the current user's root; a
  // leading backslash is allowed) the current key. Without create a missing
  // key gives false; with create it is made (and the file with it).
  bool OpenKey(const std::string& key, bool create);
  void CloseKey();
  bool HasCurrentKey() const;
  std::string CurrentKey() const;
  bool KeyExists(const std::string& key);
  std::vector<std::string> GetKeyNames();  // the current key's direct sub-keys

  bool ValueExists(const std::string& name);
  SettingsValueType GetDataType(const std::string& name);
  std::vector<std::string> GetValueNames();

  // Reads throw SettingsError: NoValue for a missing value, WrongType for a
  // value of another type. ReadString accepts String and ExpandString.
  std::string ReadString(const std::string& name);
  std::int32_t ReadInteger(const std::string& name);
  std::vector<std::uint8_t> ReadBinary(const std::string& name);
  SettingsValue ReadRaw(const std::string& name);

  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value);
  // Returns false when the value did not exist.
  bool DeleteValue(const std::string& name);

  // How often this store has read and parsed the file: once, and again only
  // after the file changed on disk.
  std::size_t FileReads() const;

 private:
  friend class SettingsBatch;
  struct Key {
    std::string name;  // without root, backslash-separated; another hive's with it
    std::vector<SettingsValue> values;
    // A section of another hive: kept as it is and written back, never seen
    // by the store's own keys (a flag rather than a mark in the name, since
    // a name of the current user may hold any character).
    bool otherHive = false;
  };
  struct Contents {
    bool fileExists = false;
    std::vector<Key> keys;
  };

  // One change of the contents; true when it changed anything. Kept by an
  // open batch and applied again to the file as it is at the commit, so it
  // owns everything it uses.
  using Change = std::function<bool(Contents&)>;
  // The writes of an open batch: the file as it was when the batch began,
  // that with the changes applied (what reads see), and the changes.
  struct PendingBatch {
    Contents base;
    Contents view;
    std::vector<Change> changes;
  };

  // Whether key is the current user's key of that (normalised) name.
  static bool IsKey(const Key& key, const std::string& name);
  // The file as it is on disk now: read and parsed only when it changed
  // since the last read or write of this store (or was never read).
  const Contents& Load() const;
  void Save(const Contents& contents) const;
  // Applies change to the file under its lock; true when it changed anything.
  bool Modify(const Change& change);
  // Modify, or into the open batch.
  bool Apply(Change change);
  // What reads see: the batch's view, or the file as loaded. Valid while
  // the caller holds the mutex and loads nothing else.
  const Contents& View() const;
  std::string RequireKey() const;
  SettingsValue Find(const std::string& name);
  bool WriteValue(const std::string& name, int type, std::vector<std::uint8_t> data);

  // The batch operations of SettingsBatch. Begin returns the batch's mark
  // (the number of changes made before it) and whether it is the outermost.
  std::size_t BeginBatch(bool& outermost);
  void CommitBatch(bool outermost);
  void AbandonBatch(std::size_t mark, bool outermost);

  std::filesystem::path file_;
  mutable std::recursive_mutex mutex_;
  std::string currentKey_;
  bool keyOpen_ = false;
  std::optional<PendingBatch> batch_;
  int batchDepth_ = 0;
  // What told the file on disk apart when it was last read or written (an
  // atomic write makes a new file, so its identity changes with every
  // write), and its contents then.
  struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileIdentity&) const = default;
  };
  static FileIdentity Identify(const struct ::stat& st);
  mutable std::optional<FileIdentity> cachedIdentity_;
  mutable Contents cached_;
  mutable std::size_t fileReads_ = 0;
};

// The largest settings file the store reads; a larger one is refused as
// damaged, with its name, before it is read.
inline constexpr std::uint64_t kMaxSettingsFileSize = 16u << 20;

// The REGEDIT4 text codec, exposed for tests and tools.
namespace regedit4 {
struct Section {
  std::string key;  // full, with the hive
  std::vector<SettingsValue> values;
};
// Throws SettingsError(Corrupt) with the line number on malformed text.
std::vector<Section> Parse(const std::string& text);
std::string Format(const std::vector<Section>& sections);
}  // namespace regedit4

}  // namespace vandrel
