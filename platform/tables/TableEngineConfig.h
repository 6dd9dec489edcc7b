#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace vandrel {

// The table engine's persistent configuration: entries under nodes, such as
// the entry "NET DIR" under "\DRIVERS\NATIVE\INIT" that names the shared
// network-control folder. One small text file:
//
//   [\DRIVERS\NATIVE\INIT]
//   NET DIR=/home/user/.local/share/TableEngine/TE_NETDIR
//
// Node and entry names compare exactly (case-sensitive). Writes replace the
// file atomically under a file lock; a damaged file is reported, never
// rewritten.
class TableEngineConfig {
 public:
  // $XDG_CONFIG_HOME/Vandrel/tableengine.conf (else ~/.config/...).
  static std::filesystem::path DefaultFile();
  explicit TableEngineConfig(std::filesystem::path file = DefaultFile());
  const std::filesystem::path& File() const { return file_; }

  enum class Status { Ok, NoFile, NoEntry, Unreadable };
  // Reads one entry's value.
  Status Read(const std::string& node, const std::string& entry, std::string& value) const;
  // Sets one entry, adding the node and the entry when missing and creating
  // the file and its folder (owner and group access) when there is none.
  std::error_code Write(const std::string& node, const std::string& entry, const std::string& value);

  // Whether the current user may change the configuration: the effective
  // user is root, or the file (while there is none, its folder) is writable.
  bool UserIsAdministrator() const;

 private:
  std::filesystem::path file_;
};

}  // namespace vandrel
