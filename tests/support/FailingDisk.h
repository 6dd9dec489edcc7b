#pragma once

// A write made by a child process whose disk refuses it, as a full disk or
// a user's file-size limit does, and what the child then finds in the
// folder it wrote to. The child is forked from the test; its result comes
// back through a pipe, which neither fault touches.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace vandrel::test {

enum class DiskFault {
  // The child's file-size limit (RLIMIT_FSIZE) is kFileSizeLimit bytes, with
  // SIGXFSZ ignored: a write past it fails with EFBIG.
  FileSizeLimit,
  // The folder is a tmpfs of 64 KiB in a mount namespace of the child's own,
  // holding what the folder held, filled up to its last byte before the
  // write: a write fails with ENOSPC.
  FullDisk,
};
inline constexpr long kFileSizeLimit = 64;

struct ChildWrite {
  // Why the fault could not be made on this machine (the write did not run).
  std::string unavailable;
  // The child ran the write and reported: it returned (written) or threw
  // (failure holds what it said).
  bool reported = false;
  bool written = false;
  std::string failure;
  // The folder's files after the write as the child saw them (FileTree),
  // without the filler of a full disk.
  std::map<std::string, std::string> files;
};

// Runs write in a child whose writes into folder meet fault. write returns
// to say the file is written, and throws (a std::exception) to say it is
// not. A child that does not end within bound is killed (reported false).
ChildWrite WriteOnAFailingDisk(const std::filesystem::path& folder, DiskFault fault, const std::function<void()>& write,
                               std::chrono::milliseconds bound = std::chrono::seconds(60));

const char* DiskFaultName(DiskFault fault);

}  // namespace vandrel::test
