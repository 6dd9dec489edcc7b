#pragma once

// Files written atomically (temporary file, flush, rename) and the file lock FileLock.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/os/TemporaryFile.h"

namespace vandrel {

// Faults a test can inject into the file writes of the storage layers.
enum class FileFault {
  None,
  WriteError,         // the write fails with EIO
  DiskFull,           // half the bytes go out, then ENOSPC
  CrashBeforeRename,  // the temporary file is complete, the process "dies" before the rename
  FlushError,         // a table's flush to the disk fails with EIO; its writes go on
  SyncError,          // every sync of the file fails with EIO, its writes pass: a disk's write-back error
};

// Test seam: consulted by every atomic write with the target path. Pass an
// empty function to remove it. Process-wide; tests set it and reset it. A
// child process is given one by its environment: VANDREL_FILE_FAULT=KIND:NAME
// (KIND write, full, flush or sync) makes every write of a file called NAME
// fail so, and KIND read every read of it (ReadFaultHook), from the start;
// KIND:NAME@POINT or KIND:NAME@POINT#n from the first or n-th pass through
// the kill point POINT on (KillPoint.h), for the rest of the run. NAME with
// the folders above it (DelegateLog.kept-1/DelegateLog.DB) names only the
// file whose path ends so. Several such faults are separated by commas.
using FileFaultHook = std::function<FileFault(const std::filesystem::path& target)>;
void SetFileFaultHook(FileFaultHook hook);
// The reads' seam, apart from the writes' so that a hook that counts writes
// counts nothing else: consulted by the readers that obey read faults
// (ReadWholeFile, the table engine's file layer) with the path read. True
// fails the read with EIO, as a failing or removed medium does; the file's
// writes pass.
using ReadFaultHook = std::function<bool(const std::filesystem::path& target)>;
void SetReadFaultHook(ReadFaultHook hook);
// Arms both hooks from VANDREL_FILE_FAULT again (a test that sets it in a
// forked child), after ReadKillPointsFromEnvironment.
void ReadFileFaultFromEnvironment();
// The fault the hook names for a target (None without a hook); for storage
// code that writes in its own way (a table engine) but wants the same seam.
FileFault InjectedFileFault(const std::filesystem::path& target);
// Whether a read of target fails (false without a read hook).
bool ReadFailsFor(const std::filesystem::path& target);

// What one write and one sync of a file do under a fault: every writer of
// files decides here, so that each fault fails where the real one does.
// WriteUnderFault writes all of data (a full disk: half of it, then ENOSPC);
// SyncUnderFault brings the file onto the disk.
std::error_code WriteUnderFault(int fd, std::string_view data, FileFault fault);
std::error_code SyncUnderFault(int fd, FileFault fault);
// Whether a sync of a file fails under the fault (the table engine's file
// layer asks this for its own syncs).
bool SyncFailsUnder(FileFault fault);

// Replaces target with content so that target is either the old file or the
// new one, whatever happens: a temporary file beside it (TemporaryFile) is
// written, flushed to disk, renamed over target, and the folder is flushed.
// On failure target is untouched and the error is returned. The temporaries a
// killed writer of target left are removed first. The new file has mode
// (less the umask), whatever mode the old one had.
std::error_code WriteFileAtomically(const std::filesystem::path& target, std::string_view content,
                                    unsigned mode = kDataFileMode);

// Copies source over target the same way: target is either the old file or
// the whole copy, with the source's last write time and mode (less the umask),
// never the source's mode. Consults the fault hook and passes the kill point
// "file-copy.written" once the copy is complete.
std::error_code CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                                   unsigned mode = kDataFileMode);

// Reads a whole file. Returns false with error set when it cannot be read
// (EIO under a read fault).
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::error_code& error);

// An exclusive or shared advisory lock on a lock file beside a target,
// held for the life of the object (flock). Serialises writers across threads
// and processes.
class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  FileLock(const std::filesystem::path& lockFile, Mode mode);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return fd_ >= 0; }
  const std::error_code& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::error_code error_;
};

}  // namespace vandrel
