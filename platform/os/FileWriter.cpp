#include "platform/os/FileWriter.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/AtomicFile.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

std::error_code ErrnoError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::error_code RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return ErrnoError();
  // A file system that cannot rename without replacing: a second name made
  // only where none is (link never replaces), then the first one goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return {};
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return ErrnoError();
  // Nor links (some removable and network file systems): the name is looked
  // at, then taken by a plain rename. Only a file made in between, by
  // another program, could still be replaced.
  struct stat seen {};
  if (::lstat(to.c_str(), &seen) == 0) return std::make_error_code(std::errc::file_exists);
  if (errno != ENOENT) return ErrnoError();
  if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoError();
  return {};
}

FileWriter::FileWriter(fs::path target, unsigned mode)
    : target_(std::move(target)), claim_(std::make_unique<TemporaryFile>(target_, mode)) {
  if (claim_->Descriptor() < 0)
    error_ = claim_->Error();
  else
    open_ = true;
}

FileWriter::~FileWriter() { Discard(); }

int FileWriter::Descriptor() const { return open_ ? claim_->Descriptor() : -1; }

std::error_code FileWriter::Fail(std::error_code error) {
  if (!error_) error_ = error;
  return error_;
}

std::error_code FileWriter::Write(std::string_view bytes) {
  if (error_ || !open_) return Fail(std::make_error_code(std::errc::bad_file_descriptor));
  synced_ = false;
  if (const std::error_code error = WriteUnderFault(claim_->Descriptor(), bytes, InjectedFileFault(target_)))
    return Fail(error);
  return {};
}

std::error_code FileWriter::Sync() {
  if (error_ || !open_) return Fail(std::make_error_code(std::errc::bad_file_descriptor));
  if (synced_) return {};
  if (const std::error_code error = SyncUnderFault(claim_->Descriptor(), InjectedFileFault(target_)))
    return Fail(error);
  synced_ = true;
  return {};
}

std::error_code FileWriter::Rename(const fs::path& name, bool replace) {
  if (const std::error_code error = Sync()) return error;
  if (InjectedFileFault(target_) == FileFault::CrashBeforeRename) {
    // What a crash at this point leaves: a complete temporary file (stale
    // once the claim ends, removed by the next writer), the old target.
    open_ = false;
    claim_.reset();
    return Fail(std::make_error_code(std::errc::interrupted));
  }
  if (replace) {
    if (::rename(claim_->Path().c_str(), name.c_str()) != 0) return ErrnoError();
    return {};
  }
  return RenameWithoutReplacing(claim_->Path(), name);
}

void FileWriter::Committed() {
  open_ = false;
  claim_.reset();
  SyncFolder(target_.parent_path());
}

std::error_code FileWriter::Commit() {
  if (const std::error_code error = Rename(target_, true)) {
    Fail(error);
    Discard();
    return error_;
  }
  Committed();
  return {};
}

std::error_code FileWriter::CommitWithoutReplacing(const std::function<fs::path()>& nextName) {
  fs::path name = target_;
  for (;;) {
    const std::error_code error = Rename(name, false);
    if (!error) break;
    // Something has the name: another, while the file stays whole.
    if (error == std::errc::file_exists && !error_ && nextName) {
      fs::path next = nextName();
      if (!next.empty() && next != name) {
        name = std::move(next);
        continue;
      }
    }
    if (error == std::errc::file_exists && !error_) return error;
    Fail(error);
    Discard();
    return error_;
  }
  target_ = std::move(name);
  Committed();
  return {};
}

void FileWriter::Discard() {
  if (!open_) return;
  open_ = false;
  ::unlink(claim_->Path().c_str());
  claim_.reset();
}

}  // namespace vandrel
