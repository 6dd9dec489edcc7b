#pragma once

// TScRegIniFile: the styled controls' settings, kept as sections of the settings store.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/ScCommon.h"

namespace vandrel {

class SettingsStore;

enum TScPathType : int { ptIniFile = 0, ptRegistry = 1 };
enum TScSpecialFolder : int {
  sfNone = 0,
  sfUserAppDataRoaming = 1,
  sfUserAppDataLocal = 2,
  sfUserDocuments = 3,
  sfProgramData = 4
};
enum TScIniFileEncoding : int { feDefault = 0, feUTF8 = 1, feUnicode = 2 };
enum TScRegKey : int {
  hkeyClassesRoot = 0,
  hkeyCurrentUser = 1,
  hkeyLocalMachine = 2,
  hkeyUsers = 3,
  hkeyPerformanceData = 4,
  hkeyCurrentConfig = 5,
  hkeyDynData = 6
};
enum TScRegAccessKey : int {
  keyQueryValue,
  keySetValue,
  keyCreateSubKey,
  keyEnumerateSubKeys,
  keyNotify,
  keyCreateLink,
  keyRead,
  keyWrite,
  keyExecute,
  keyAllAccess
};
// A set of TScRegAccessKey: bit n for member n.
using TScRegAccess = unsigned;
constexpr TScRegAccess RegAccessOf(std::initializer_list<TScRegAccessKey> keys) {
  TScRegAccess set = 0;
  for (TScRegAccessKey k : keys) set |= 1u << k;
  return set;
}

// A settings key or file that cannot be opened, read or written.
class ScRegIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Small settings of the styled controls, kept in sections of name/value pairs
// in an ini file (Windows-1252 text) or under a key of the settings store. The
// storage is resolved on the first read or write after a property changed; an
// ini file is written to disk by every write before it returns. A key that
// cannot be opened is an error, never a silent write somewhere else.
class TScRegIniFile : public TScComponent {
 public:
  // settingsFile: the settings store used for the registry branch.
  explicit TScRegIniFile(std::filesystem::path settingsFile = {});
  ~TScRegIniFile() override;

  const std::string& Path() const { return path_; }
  virtual void SetPath(const std::string& value);
  TScPathType PathType() const { return pathType_; }
  virtual void SetPathType(TScPathType value);
  TScRegKey RegKey() const { return regKey_; }
  virtual void SetRegKey(TScRegKey value);
  TScRegAccess RegAccess() const { return regAccess_; }
  virtual void SetRegAccess(TScRegAccess value);
  TScSpecialFolder SpecialFolder() const { return specialFolder_; }
  virtual void SetSpecialFolder(TScSpecialFolder value);
  TScIniFileEncoding FileEncoding() const { return fileEncoding_; }
  virtual void SetFileEncoding(TScIniFileEncoding value);

  // The OR of the access masks of RegAccess's members.
  std::uint32_t AccessMask() const;
  // The predefined key value of a root (0x80000000 + n).
  static std::uint32_t RootKeyValue(TScRegKey key) { return 0x80000000u + static_cast<std::uint32_t>(key); }

  void OpenStorage();
  int ReadInteger(const std::string& section, const std::string& name, int defaultValue);
  void WriteInteger(const std::string& section, const std::string& name, int value);
  std::string ReadString(const std::string& section, const std::string& name, const std::string& defaultValue);
  void WriteString(const std::string& section, const std::string& name, const std::string& value);
  // One "name=value" line per entry.
  std::vector<std::string> ReadSectionValues(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& name);
  void FlushIniFile();

 private:
  struct IniSection {
    std::string name;
    std::vector<std::string> lines;  // "name=value" (and any other line kept as it was)
  };
  struct IniStore {
    std::filesystem::path file;
    std::vector<IniSection> sections;
  };

  void Changed() { refresh_ = true; }
  std::string RegistryKeyFor(const std::string& section) const;
  IniSection* FindSection(const std::string& section);
  static int FindLine(const IniSection& section, const std::string& name);

  std::string path_;
  TScPathType pathType_ = ptIniFile;
  TScRegKey regKey_ = hkeyCurrentUser;
  TScRegAccess regAccess_ = RegAccessOf({keyAllAccess});
  TScSpecialFolder specialFolder_ = sfNone;
  TScIniFileEncoding fileEncoding_ = feDefault;
  bool refresh_ = true;
  std::filesystem::path settingsFile_;
  std::unique_ptr<IniStore> ini_;
  std::unique_ptr<SettingsStore> registry_;
};

// Windows-1252 text to UTF-8 and back; characters without a place in the code
// page become "?".
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);

}  // namespace vandrel
