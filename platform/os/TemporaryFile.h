#pragma once

// The temporary file a writer puts beside its target and renames over it once
// the new contents are complete, and the removal of those a dead writer left.
//
// Its name is "<target>.tmp.<pid>": the writer's process id tells whether the
// writer is still alive. A second writer of the same target in the same
// process at the same time gets "<target>.tmp.<pid>.<n>" (n from 2). A writer
// killed before its rename (a crash, a power cut) leaves the file behind; the
// next writer of the same target removes it, so they do not pile up beside
// the data or the exports.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace vandrel {

// A claim on a temporary name for target, held by one writer in this process
// for the life of the object. Claiming first removes the stale temporaries of
// target (RemoveStaleTemporaryFiles). The writer creates, renames or removes
// the file itself; the claim never touches it, so a file the writer leaves
// (as a crash would) is stale once the claim ends.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The process id of the writer when name is the file name of a temporary of
// the file named targetName ("<targetName>.tmp.<pid>" or
// "<targetName>.tmp.<pid>.<n>", numbers in plain decimal without leading
// zeros); 0 for every other name.
pid_t TemporaryFileOwner(std::string_view name, std::string_view targetName);

// Removes the temporaries of target whose writer is no longer alive: those of
// a process that has ended, and those carrying this process's id that no
// writer here holds now (left by an earlier process that had the same id).
// A temporary of a live process, or of one whose life cannot be told, stays,
// as does anything that is not a plain file. Errors are ignored: cleaning up
// never stops a write. Returns how many files were removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& target);

}  // namespace vandrel
