/*
 * Keeps named values in sections, either of an ini file held whole in memory or under one key of a
 * SettingsStore. The property setters only mark the storage as stale; reads, writes and deletes
 * start with OpenStorage, which resolves the path, builds the backend in use and puts the resolved
 * path back in path_. After that exactly one of ini_ and registry_ is set, so the methods branch
 * on ini_ and otherwise take registry_ as present. Ini text is UTF-8 in memory and Windows-1252 on
 * disk. Reads that find nothing give the caller's default, while writes without access throw.
 */
#include "controls/ScRegIniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/os/AsciiCase.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "platform/os/SettingsStore.h"

namespace vandrel {

namespace {

// Windows-1252 0x80..0x9F; the unassigned places map to themselves.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool SameText(const std::string& a, const std::string& b) { return EqualsAsciiNoCase(a, b); }

// Strips bytes up to and including the space, so tabs and control characters go too. The cast to
// unsigned char keeps bytes from 0x80 up, which are negative where char is signed and would count
// as blanks.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Decimal, or hexadecimal with "$" or "0x"; the default for anything else.
int StrToIntDef(const std::string& text, int def) {
  std::string s = Trim(text);
  if (s.empty()) return def;
  bool negative = false;
  size_t i = 0;
  // One sign is taken before the base prefix, so "-$10" gives -16. A sign or prefix with no digit
  // after it ends in the default.
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return def;
  long long value = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = AsciiLower(s[i]);
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return def;
    }
    value = value * base + d;
    // Testing after each digit keeps value far below the long long limit, however long the text
    // is.
    if (value > 0xFFFFFFFFLL) return def;
  }
  // Decimal text must fit an int, with -2147483648 allowed. Hexadecimal text may use all 32 bits
  // and the cast wraps it: "$FFFFFFFF" passes as 4294967295 and gives -1.
  if (base == 10 && value > (negative ? 2147483648LL : 2147483647LL)) return def;
  return static_cast<int>(negative ? -value : value);
}

// applicationFilePath needs a live application object, so without one the path comes from the
// process's own link in /proc. If that link cannot be read, ec takes the error and the result is
// empty.
std::string ProgramFile() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath().toStdString();
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

std::string ChangeExt(const std::string& name, const std::string& ext) {
  size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  // A dot starts an extension only after the last slash: "/opt/app.d/tool" becomes
  // "/opt/app.d/tool.ini", not "/opt/app.ini".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name.substr(0, dot) + ext;
  return name + ext;
}

// The empty path, given for sfNone and unknown values, tells OpenStorage not to move the file into
// a special folder.
std::filesystem::path SpecialFolderPath(TScSpecialFolder folder) {
  switch (folder) {
    case sfUserAppDataRoaming: return paths::ConfigFolder();
    case sfUserAppDataLocal: return paths::CommonDataFolder();
    case sfUserDocuments: return paths::PersonalFolder();
    case sfProgramData: return paths::CommonDataFolder();
    default: return {};
  }
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  std::u16string u;
  u.reserve(ansi.size());
  for (char c : ansi) {
    unsigned char b = static_cast<unsigned char>(c);
    // Bytes outside 0x80 to 0x9F equal their code point, so only that range needs the table: 0xE9
    // stays U+00E9, while 0x80 becomes U+20AC.
    u += b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b);
  }
  return QString::fromStdU16String(u).toStdString();
}

std::string Utf8ToAnsi(const std::string& utf8) {
  std::u32string u = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU32String();
  std::string out;
  out.reserve(u.size());
  for (char32_t c : u) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    // The search compares 16 bits only, so the range test below is needed: U+120AC is cut to
    // 0x20AC and would otherwise be written as 0x80. The place in the table gives the byte: 0x2122
    // is at place 25, and 0x80 + 25 is 0x99.
    const char16_t* at = std::find(std::begin(kHigh), std::end(kHigh), static_cast<char16_t>(c));
    out += c <= 0xFFFF && at != std::end(kHigh) ? static_cast<char>(0x80 + (at - kHigh)) : '?';
  }
  return out;
}

TScRegIniFile::TScRegIniFile(std::filesystem::path settingsFile) : settingsFile_(std::move(settingsFile)) {
  if (settingsFile_.empty()) settingsFile_ = SettingsStore::DefaultFile();
}

TScRegIniFile::~TScRegIniFile() = default;

// After OpenStorage path_ holds the resolved path, so setting the same short name again counts as
// a change and reopens the storage.
void TScRegIniFile::SetPath(const std::string& value) {
  if (value == path_) return;
  path_ = value;
  Changed();
}
void TScRegIniFile::SetPathType(TScPathType value) {
  if (value == pathType_) return;
  pathType_ = value;
  Changed();
}
void TScRegIniFile::SetRegKey(TScRegKey value) {
  if (value == regKey_) return;
  regKey_ = value;
  Changed();
}
void TScRegIniFile::SetRegAccess(TScRegAccess value) {
  if (value == regAccess_) return;
  regAccess_ = value;
  Changed();
}
void TScRegIniFile::SetSpecialFolder(TScSpecialFolder value) {
  if (value == specialFolder_) return;
  specialFolder_ = value;
  Changed();
}
void TScRegIniFile::SetFileEncoding(TScIniFileEncoding value) {
  if (value == fileEncoding_) return;
  fileEncoding_ = value;
  Changed();
}

std::uint32_t TScRegIniFile::AccessMask() const {
  // Indexed by TScRegAccessKey, so the order must follow that enum. The registry branches test 0x1
  // to read, 0x2 to write and 0x4 to create: keyWrite alone gives 0x20006, which allows writing
  // and creating but makes ReadString and ReadInteger return their defaults.
  static constexpr std::uint32_t kMasks[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x20019, 0x20006, 0x20019, 0xF003F};
  std::uint32_t mask = 0;
  for (int i = 0; i <= keyAllAccess; ++i)
    if (regAccess_ & (1u << i)) mask |= kMasks[i];
  return mask;
}

// Does its work only after a property change. refresh_ is cleared on the last line, so a throw on
// the way leaves it set and the next call tries again instead of going on with no backend.
void TScRegIniFile::OpenStorage() {
  if (!refresh_) return;
  ini_.reset();
  registry_.reset();
  std::string p = path_;
  // Both separators are accepted. The path is handled with "/" here, and the registry branch turns
  // it back to "\" before opening the key.
  std::replace(p.begin(), p.end(), '\\', '/');
  if (pathType_ == ptIniFile) {
    auto slash = p.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (specialFolder_ != sfNone) {
      std::filesystem::path base = SpecialFolderPath(specialFolder_);
      if (!base.empty()) {
        // dir keeps its trailing slash: "app/tool.cfg" gives the folder base/app/ and the file
        // tool.ini. An empty path takes the program's file name instead.
        std::string folder = base.string() + "/" + dir;
        std::error_code ec;
        if (!paths::CreateFolder(folder, ec))
          throw ScRegIniFileError("Cannot create the settings folder " + folder + ": " + ec.message());
        if (folder.back() != '/') folder += '/';
        std::string file = p.empty() ? QFileInfo(QString::fromStdString(ProgramFile())).fileName().toStdString() : name;
        p = folder + ChangeExt(file, ".ini");
      }
    }
    // A bare name goes to the program folder, not the working folder, and its extension is
    // replaced. A path that names a folder, including one built above, is used as it stands.
    if (!p.empty() && p.find('/') == std::string::npos) {
      p = (paths::ProgramFolder() / ChangeExt(p, ".ini")).string();
    } else if (p.empty()) {
      p = ChangeExt(ProgramFile(), ".ini");
    }
    auto store = std::make_unique<IniStore>();
    store->file = p;
    std::string text;
    std::error_code ec;
    // A missing file is no error: the store starts without sections and the first write puts the
    // file there.
    if (std::filesystem::exists(p, ec)) {
      if (!ReadWholeFile(p, text, ec))
        throw ScRegIniFileError("Cannot read the settings file " + p + ": " + ec.message());
    }
    IniSection* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string trimmed = Trim(line);
      if (trimmed.empty()) continue;
      // One character cannot be both brackets, so there are at least two here and the length below
      // cannot wrap. "[]" gives a section with an empty name.
      if (trimmed.front() == '[' && trimmed.back() == ']') {
        std::string sectionName = AnsiToUtf8(trimmed.substr(1, trimmed.size() - 2));
        store->sections.push_back({sectionName, {}});
        // push_back may move the sections in memory, so the pointer is taken afresh after each
        // header.
        current = &store->sections.back();
        continue;
      }
      if (current) current->lines.push_back(AnsiToUtf8(trimmed));
    }
    ini_ = std::move(store);
  } else {
    if (p.empty()) {
      std::string title = QCoreApplication::instance() ? QCoreApplication::applicationName().toStdString() : "";
      if (title.empty()) title = QFileInfo(QString::fromStdString(ProgramFile())).completeBaseName().toStdString();
      p = "/Software/Temp/" + title;
    }
    std::replace(p.begin(), p.end(), '/', '\\');
    if (regKey_ != hkeyCurrentUser)
      throw ScRegIniFileError("The settings key " + p + " cannot be opened: only the current user's keys are kept");
    auto store = std::make_unique<SettingsStore>(settingsFile_);
    bool opened = false;
    try {
      // An existing key is tried first. Creation is asked for only when that fails and the create
      // bit is set, so access without that bit never makes a key.
      opened = store->OpenKey(p, false) || ((AccessMask() & 0x4) && store->OpenKey(p, true));
    } catch (const SettingsError& e) {
      throw ScRegIniFileError("The settings key " + p + " cannot be opened: " + e.what());
    }
    if (!opened) throw ScRegIniFileError("The settings key " + p + " cannot be opened");
    registry_ = std::move(store);
  }
  // RegistryKeyFor builds on this resolved form, and Path() reports it from now on.
  path_ = p;
  refresh_ = false;
}

// Joins with exactly one separator: "\Software\Temp\app" and "Main" give
// "\Software\Temp\app\Main". Call it after OpenStorage, which puts the resolved key in path_.
std::string TScRegIniFile::RegistryKeyFor(const std::string& section) const {
  std::string key = path_;
  if (!key.empty() && key.back() != '\\') key += '\\';
  return key + section;
}

// Needs ini_ to be set. The first of several sections with the same name is used; later ones are
// still written back. The pointer holds only until a section is added.
TScRegIniFile::IniSection* TScRegIniFile::FindSection(const std::string& section) {
  for (IniSection& s : ini_->sections)
    if (SameText(s.name, section)) return &s;
  return nullptr;
}

// The name is trimmed before comparing, so "Left = 10" is found as "Left". Lines without "=" never
// match, and the first of duplicate names is taken.
int TScRegIniFile::FindLine(const IniSection& section, const std::string& name) {
  for (size_t i = 0; i < section.lines.size(); ++i) {
    size_t eq = section.lines[i].find('=');
    if (eq != std::string::npos && SameText(Trim(section.lines[i].substr(0, eq)), name)) return static_cast<int>(i);
  }
  return -1;
}

std::string TScRegIniFile::ReadString(const std::string& section, const std::string& name,
                                      const std::string& defaultValue) {
  OpenStorage();
  if (ini_) {
    IniSection* s = FindSection(section);
    if (!s) return defaultValue;
    int i = FindLine(*s, name);
    // The split is at the first "=", so a value may contain more of them. Blanks after it are
    // kept: "Left = 10" reads as " 10".
    return i < 0 ? defaultValue : s->lines[i].substr(s->lines[i].find('=') + 1);
  }
  // OpenKey makes the section's key the current one, and the calls below look the name up there.
  if (!(AccessMask() & 0x1) || !registry_->OpenKey(RegistryKeyFor(section), false)) return defaultValue;
  if (!registry_->ValueExists(name)) return defaultValue;
  return registry_->ReadString(name);
}

int TScRegIniFile::ReadInteger(const std::string& section, const std::string& name, int defaultValue) {
  OpenStorage();
  if (ini_) return StrToIntDef(ReadString(section, name, ""), defaultValue);
  if (!(AccessMask() & 0x1) || !registry_->OpenKey(RegistryKeyFor(section), false)) return defaultValue;
  SettingsValueType type = registry_->GetDataType(name);
  if (type == SettingsValueType::None) return defaultValue;
  // Text is parsed as in the ini branch, so a number stored with WriteString can be read as an
  // integer.
  if (type == SettingsValueType::String || type == SettingsValueType::ExpandString)
    return StrToIntDef(registry_->ReadString(name), defaultValue);
  return registry_->ReadInteger(name);
}

void TScRegIniFile::WriteString(const std::string& section, const std::string& name, const std::string& value) {
  OpenStorage();
  if (ini_) {
    IniSection* s = FindSection(section);
    if (!s) {
      ini_->sections.push_back({section, {}});
      // Taken after the push_back, which may have moved the sections.
      s = &ini_->sections.back();
    }
    int i = FindLine(*s, name);
    if (i < 0) {
      s->lines.push_back(name + "=" + value);
    } else {
      // Replaced in place, so the order of lines stays; the name takes the caller's spelling and
      // loses blanks around "=".
      s->lines[i] = name + "=" + value;
    }
    FlushIniFile();
    return;
  }
  const std::string key = RegistryKeyFor(section);
  if (!(AccessMask() & 0x2)) throw ScRegIniFileError("The settings key " + key + " is not open for writing");
  // OpenStorage opened only the parent key, so a section written for the first time has to be
  // created here, which needs the create bit.
  if (!registry_->OpenKey(key, false) && !((AccessMask() & 0x4) && registry_->OpenKey(key, true)))
    throw ScRegIniFileError("The settings key " + key + " cannot be opened");
  registry_->WriteString(name, value);
}

void TScRegIniFile::WriteInteger(const std::string& section, const std::string& name, int value) {
  OpenStorage();
  if (ini_) {
    // The nested OpenStorage call returns at once, and WriteString also saves the file.
    WriteString(section, name, std::to_string(value));
    return;
  }
  const std::string key = RegistryKeyFor(section);
  if (!(AccessMask() & 0x2)) throw ScRegIniFileError("The settings key " + key + " is not open for writing");
  if (!registry_->OpenKey(key, false) && !((AccessMask() & 0x4) && registry_->OpenKey(key, true)))
    throw ScRegIniFileError("The settings key " + key + " cannot be opened");
  registry_->WriteInteger(name, value);
}

std::vector<std::string> TScRegIniFile::ReadSectionValues(const std::string& section) {
  OpenStorage();
  std::vector<std::string> out;
  if (ini_) {
    if (IniSection* s = FindSection(section))
      for (const std::string& line : s->lines)
        if (line.find('=') != std::string::npos) out.push_back(line);
    return out;
  }
  // A reader of its own leaves the current key of registry_ where it is.
  SettingsStore reader(settingsFile_);
  if (!reader.OpenKey(RegistryKeyFor(section), false)) return out;
  std::vector<std::string> names = reader.GetValueNames();
  // Sorting without regard to case makes the result independent of the order in which the store
  // lists names.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  static const char* kHex = "0123456789ABCDEF";
  for (const std::string& name : names) {
    SettingsValue v = reader.ReadRaw(name);
    // The value without a name is listed as "Default", and only when it holds text.
    if (name.empty()) {
      if (v.type == static_cast<int>(SettingsValueType::String) ||
          v.type == static_cast<int>(SettingsValueType::ExpandString))
        out.push_back("Default=" + reader.ReadString(name));
      continue;
    }
    switch (static_cast<SettingsValueType>(v.type)) {
      case SettingsValueType::String:
      case SettingsValueType::ExpandString: out.push_back(name + "=" + reader.ReadString(name)); break;
      case SettingsValueType::Integer: out.push_back(name + "=" + std::to_string(reader.ReadInteger(name))); break;
      case SettingsValueType::Binary: {
        std::string line = name + "=";
        // Two digits and a blank per byte: 0x0A 0xFF gives "0A FF " with the blank at the end.
        for (std::uint8_t b : v.data) {
          line += kHex[b >> 4];
          line += kHex[b & 15];
          line += ' ';
        }
        out.push_back(line);
        break;
      }
      default: out.push_back(name + "=Unknown Data Type"); break;
    }
  }
  return out;
}

void TScRegIniFile::DeleteKey(const std::string& section, const std::string& name) {
  OpenStorage();
  if (ini_) {
    if (IniSection* s = FindSection(section)) {
      int i = FindLine(*s, name);
      if (i >= 0) s->lines.erase(s->lines.begin() + i);
    }
    // The file is rewritten even when the section or name was not found.
    FlushIniFile();
    return;
  }
  if (registry_->OpenKey(RegistryKeyFor(section), false)) registry_->DeleteValue(name);
}

void TScRegIniFile::FlushIniFile() {
  if (!ini_) return;
  std::string text;
  for (const IniSection& s : ini_->sections) {
    text += "[" + Utf8ToAnsi(s.name) + "]\r\n";
    for (const std::string& line : s.lines) text += Utf8ToAnsi(line) + "\r\n";
    // Reading drops blank lines, so this separator does not pile up over repeated saves.
    text += "\r\n";
  }
  if (std::error_code ec = WriteFileAtomically(ini_->file, text))
    throw ScRegIniFileError("Cannot write the settings file " + ini_->file.string() + ": " + ec.message());
}

}  // namespace vandrel
