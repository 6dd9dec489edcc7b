#pragma once

// The temporary file a writer puts beside its target and renames over it once
// the new contents are complete, and the removal of those a dead writer left.
//
// Its name is the program's mark and a random part, ".vandrel.tmp.<16 hex
// digits>", whatever the target: it never grows with the target's name (a
// target of the longest name a folder takes still has a temporary beside
// it), and no file of a user's, however like its target's name, is ever
// taken for one. The name is created exclusively, so two writers never share
// one. The writer holds an advisory lock (flock) on the open file for as long
// as it writes. The kernel drops that lock when the process ends, however it
// ends, so a temporary whose lock is free has no writer: a killed writer's
// file is stale. The next writer into the same folder removes the stale
// temporaries there, whatever their targets were, so they do not pile up
// beside the data or the exports.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace vandrel {

// The mode a file holding the program's data is created with: owner and group
// only. The process's umask may take more away, never add.
inline constexpr unsigned kDataFileMode = 0640;

// A claim on a temporary file for target, held by one writer for the life of
// the object. Claiming first removes the stale temporaries in target's folder
// (RemoveStaleTemporaryFiles), then creates the file, empty, with mode, under
// a new random name, and locks it. The writer writes through Descriptor() (or
// opens Path() again), and renames or removes the file itself; the claim
// never renames or removes it, so a file the writer leaves (as a crash would)
// is stale once the claim ends. When the file cannot be made, Descriptor() is -1 and Error() says why.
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

// The mark every temporary's name begins with; the random part follows.
inline constexpr std::string_view kTemporaryFileMark = ".vandrel.tmp.";
// The length of every temporary's name, in bytes.
inline constexpr std::size_t kTemporaryFileNameLength = kTemporaryFileMark.size() + 16;

// Whether name is the file name of a temporary: the mark and 16 lowercase
// hexadecimal digits, nothing else.
bool IsTemporaryFileName(std::string_view name);

// Removes the temporaries in folder that no writer holds: those whose lock
// can be taken. A temporary whose lock is held, or whose lock cannot be tried
// (a file of another user, a file system without locks), stays, as does
// anything that is not a plain file, and every name without the mark. Errors
// are ignored: cleaning up never stops a write. Returns how many files were
// removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

}  // namespace vandrel
