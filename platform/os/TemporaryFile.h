#pragma once

// The temporary file a writer puts beside its target and renames over it once
// the new contents are complete, and the removal of those a dead writer left.
//
// Its name is "<target>.tmp.<pid>"; a second writer of the same target in the
// same process at the same time gets "<target>.tmp.<pid>.<n>" (n from 2). The
// writer holds an advisory lock (flock) on the open file for as long as it
// writes. The kernel drops that lock when the process ends, however it ends,
// so a temporary whose lock is free has no writer: a killed writer's file is
// stale even when its process id lives on (not yet reaped, or reused by
// another process). The next writer of the same target removes it, so they
// do not pile up beside the data or the exports.

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace vandrel {

// The mode a file holding the program's data is created with: owner and group
// only. The process's umask may take more away, never add.
inline constexpr unsigned kDataFileMode = 0640;

// A claim on a temporary file for target, held by one writer for the life of
// the object. Claiming first removes the stale temporaries of target
// (RemoveStaleTemporaryFiles), then creates the file, empty, with mode, and
// locks it. The writer writes through Descriptor() (or opens Path() again),
// and renames or removes the file itself; the claim never renames or removes
// it, so a file the writer leaves (as a crash would) is stale once the claim
// ends. When the file cannot be made, Descriptor() is -1 and Error() says why.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target, unsigned mode = kDataFileMode);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The open file (read and write), locked; owned by the claim.
  int Descriptor() const { return fd_; }
  const std::error_code& Error() const { return error_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::error_code error_;
};

// The process id of the writer when name is the file name of a temporary of
// the file named targetName ("<targetName>.tmp.<pid>" or
// "<targetName>.tmp.<pid>.<n>", numbers in plain decimal without leading
// zeros); 0 for every other name.
pid_t TemporaryFileOwner(std::string_view name, std::string_view targetName);

// Removes the temporaries of target that no writer holds: those whose lock
// can be taken. A temporary whose lock is held, or whose lock cannot be tried
// (a file of another user, a file system without locks), stays, as does
// anything that is not a plain file. Errors are ignored: cleaning up never
// stops a write. Returns how many files were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& target);

}  // namespace vandrel
