/*
 * Finds the program's folders from the environment, Qt's standard locations, the password database
 * and /proc, and turns stored paths with backslashes into native ones. Several defaults are built
 * on HomeFolder, so SettleHomeFolder belongs before them: the HOME it sets is what HomeFolder and
 * Qt read afterwards. No result is kept here, so a changed variable shows at the next call.
 */
#include "platform/os/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QStandardPaths>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vandrel::paths {
namespace fs = std::filesystem;

namespace {
// An unset, empty or relative value gives the fallback, since the XDG standard has relative paths
// ignored.
fs::path EnvFolder(const char* name, const fs::path& fallback) {
  const char* value = std::getenv(name);
  if (value && *value == '/') return value;
  return fallback;
}

// The home the password database gives the user; empty when it has no entry.
fs::path PasswordDatabaseHome(bool& hasEntry) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int error;
  // The call returns its error instead of leaving it in errno. ERANGE means the buffer is too
  // small, so it doubles up to 1 MiB: from 4096 bytes that is at most eight doublings.
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  hasEntry = error == 0 && found;
  if (!hasEntry || !found->pw_dir) return {};
  // pw_dir points into the local buffer, so the path must be copied out before that is gone.
  return fs::path(found->pw_dir);
}
}  // namespace

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home);
  bool hasEntry = false;
  return PasswordDatabaseHome(hasEntry);
}

bool SettleHomeFolder(std::string& why) {
  const char* variable = std::getenv("HOME");
  const bool fromVariable = variable && *variable;
  bool hasEntry = true;
  // A HOME that is set but unusable fails below; the database is asked only when HOME is unset or
  // empty. hasEntry starts as true because it means something only after that question.
  const fs::path home = fromVariable ? fs::path(variable) : PasswordDatabaseHome(hasEntry);
  if (home.is_absolute() && IsFolder(home)) {
    // Qt's standard folders, and the other libraries, read HOME alone.
    if (!fromVariable) ::setenv("HOME", home.c_str(), 1);
    return true;
  }
  if (fromVariable)
    why = "HOME names no folder that exists: " + home.string();
  else if (!hasEntry)
    why = "HOME is not set, and the password database has no entry for user " + std::to_string(::getuid());
  else
    why = "HOME is not set, and the password database gives user " + std::to_string(::getuid()) +
          " no folder that exists: \"" + home.string() + "\"";
  return false;
}

fs::path CommonDataFolder() {
  QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!location.isEmpty()) return fs::path(location.toStdString());
  return EnvFolder("XDG_DATA_HOME", HomeFolder() / ".local" / "share");
}

fs::path PersonalFolder() {
  QString location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!location.isEmpty()) return fs::path(location.toStdString());
  return HomeFolder();
}

fs::path ConfigFolder() { return EnvFolder("XDG_CONFIG_HOME", HomeFolder() / ".config"); }

fs::path ProgramFile() {
  std::error_code ec;
  // The link names the running file however it was started. Qt's answer is the second choice and
  // needs the application object to exist.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe;
  if (QCoreApplication::instance()) return fs::path(QCoreApplication::applicationFilePath().toStdString());
  return {};
}

fs::path ProgramFolder() {
  const fs::path exe = ProgramFile();
  return exe.empty() ? fs::current_path() : exe.parent_path();
}

fs::path TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

fs::path FromStoredPath(const std::string& stored) {
  std::string text = stored;
  for (char& c : text)
    if (c == '\\') c = '/';
  fs::path result;
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
    result = HomeFolder();
    // "C:\Data\x" is "/Data/x" at this point and ends as Data/x below the home folder. The leading
    // slashes have to go, because joining an absolute path would replace the home folder instead
    // of extending it.
    text = text.substr(2);
    while (!text.empty() && text.front() == '/') text.erase(0, 1);
    return text.empty() ? result : result / text;
  }
  return fs::path(text);
}

fs::path JoinStored(const fs::path& folder, const std::string& name) {
  std::string text = name;
  for (char& c : text)
    if (c == '\\') c = '/';
  while (!text.empty() && text.front() == '/') text.erase(0, 1);
  // "\DB_Standard" arrives here as "DB_Standard"; a name of nothing but slashes gives the folder
  // itself.
  return text.empty() ? folder : folder / text;
}

bool CreateFolder(const fs::path& folder, std::error_code& error) {
  error.clear();
  if (folder.empty()) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  fs::path partial;
  // Goes from the root downwards, so each parent exists before its child is made. On a failure the
  // folders made so far remain.
  for (const auto& part : folder) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    struct stat st;
    if (::stat(partial.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        error = std::make_error_code(std::errc::not_a_directory);
        return false;
      }
      continue;
    }
    // EEXIST is no failure: another process may have made the folder since the stat above.
    if (::mkdir(partial.c_str(), 0770) != 0 && errno != EEXIST) {
      error = std::error_code(errno, std::generic_category());
      return false;
    }
    // The umask may have taken group bits away; owner and group is the rule.
    ::chmod(partial.c_str(), 0770);
  }
  return true;
}

bool IsFolder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vandrel::paths
