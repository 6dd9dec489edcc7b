#pragma once

// FileWriter: the one way the program writes a file that must be either
// whole or not there. The bytes go to a temporary file beside the target
// (TemporaryFile), each write straight to the system and checked, so a full
// disk or a file-size limit is seen at the write that meets it, not lost in a
// buffer; Commit then flushes the file to the disk, renames it into place and
// flushes the folder. Until a commit succeeds the target is as it was: no
// file, or the earlier file whole. Writes and syncs consult the file-fault
// seam (InjectedFileFault) with the target's path, as the atomic writes do.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/os/TemporaryFile.h"

namespace vandrel {

class FileWriter {
 public:
  // Claims the temporary file for target (mode less the umask, whatever the
  // mode of an earlier file). When it cannot be made, Error() says why and
  // every step fails with that error.
  explicit FileWriter(std::filesystem::path target, unsigned mode = kDataFileMode);
  // A writer not committed removes its temporary file: the target stays as it was.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // The name the file has or is to have: the target, or after
  // CommitWithoutReplacing the name it got.
  const std::filesystem::path& Target() const { return target_; }
  // The first failure; once there is one, every later step fails with it.
  const std::error_code& Error() const { return error_; }
  // The open temporary file, for what a caller sets on it besides its bytes
  // (its times); -1 once committed or discarded, or when it failed to open.
  int Descriptor() const;

  // Appends bytes to the file; all of them or an error.
  std::error_code Write(std::string_view bytes);
  std::error_code Write(const void* data, std::size_t size) {
    return Write(std::string_view(static_cast<const char*>(data), size));
  }
  // Flushes what was written to the disk. Commit does this itself; a caller
  // that must pass a point between the complete file and its rename calls it first.
  std::error_code Sync();
  // Puts the file in place of the target, replacing whatever has the name.
  std::error_code Commit();
  // Puts the file in place without replacing anything: the target's name when
  // nothing has it, not even a symbolic link; when it is taken (also at the
  // very moment of the rename), the name nextName gives, and so on. Target()
  // is then the name taken. Without nextName a taken name fails with
  // std::errc::file_exists and the file stays uncommitted.
  std::error_code CommitWithoutReplacing(const std::function<std::filesystem::path()>& nextName = {});
  // Drops what was written; the target stays as it was.
  void Discard();

 private:
  std::error_code Fail(std::error_code error);
  // Renames the complete file to name: replacing, or failing with EEXIST.
  std::error_code Rename(const std::filesystem::path& name, bool replace);
  void Committed();

  std::filesystem::path target_;
  std::unique_ptr<TemporaryFile> claim_;
  std::error_code error_;
  bool synced_ = false;
  bool open_ = false;
};

// Renames from to to only while nothing has the name to (not even a dangling
// symbolic link): std::errc::file_exists when something has it, whatever
// appears there meanwhile. renameat2's RENAME_NOREPLACE, or on a file system
// without it a hard link and the removal of from.
std::error_code RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries (a rename in it) to the disk; errors are ignored,
// as a folder of a file system that cannot flush one still holds the rename.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace vandrel
