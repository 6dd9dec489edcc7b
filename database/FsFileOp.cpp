/*
 * Copies, moves, deletes or renames a list of sources with POSIX calls. Execute checks the list,
 * which may throw, then resets the outcome fields and takes one Run through CollectItems,
 * CheckBeforeStart and PerformItems, where a failed stage stops the next. Sources become items
 * with their targets before the work starts, so the later stages parse no lines. Failures in these
 * stages go through Fail, which fills the outcome that Execute reports. CopyTree and MoveItem
 * return plain error numbers and may leave a closer path in errorPath_ for PerformItem to hand on.
 */
#include "database/FsFileOp.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "database/DialogFileOperationObserver.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/os/Paths.h"
#include "platform/os/TemporaryFile.h"
#include "platform/os/TreeRemoval.h"

namespace vandrel {
namespace fs = std::filesystem;

namespace {

using Option = TFsFileOpOption;

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// lstat looks at a link itself, so a link whose target is gone still counts as existing and its
// name as taken.
bool Exists(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Device and inode together identify a file. stat follows links, so a link and the file it points
// to count as the same; if either cannot be read, the answer is false.
bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The folder's entries, sorted by name, without "." and "..".
bool ListFolder(const fs::path& folder, std::vector<std::string>& names, int& error) {
  names.clear();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    error = errno;
    return false;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes the order of work, and so the item that fails first,
  // repeatable.
  std::sort(names.begin(), names.end());
  return true;
}

// "*.*" takes every name; other patterns match without regard to case.
bool MatchesPattern(const std::string& pattern, const std::string& name) {
  // fnmatch would want a dot in the name for "*.*" and leave out a file such as "README".
  if (pattern == "*.*" || pattern == "*") return true;
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// A lexically normal, absolute form for comparing where paths lie.
fs::path Normal(const fs::path& path) {
  std::error_code ec;
  // Links are resolved in the part of the path that exists, so a target not yet made can be
  // compared too.
  fs::path result = fs::weakly_canonical(path, ec);
  if (ec) result = fs::absolute(path, ec).lexically_normal();
  return result;
}

// Compares whole components, not text: "/data/ab" is not inside "/data/a", because "ab" differs
// from "a". A path counts as inside itself.
bool IsInside(const fs::path& inner, const fs::path& outer) {
  fs::path a = Normal(inner), b = Normal(outer);
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

// "name (2).ext", "name (3).ext", ... : the first that does not exist.
fs::path FreeName(const fs::path& target) {
  const fs::path folder = target.parent_path();
  const std::string stem = target.stem().string();
  const std::string extension = target.extension().string();
  for (int n = 2;; ++n) {
    // Only the last extension is kept apart: "a.tar.gz" becomes "a.tar (2).gz".
    fs::path candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!Exists(candidate)) return candidate;
  }
}

// Flushes the folder's entries to disk, so that a rename in it lasts through a crash. This is a
// best effort: a folder that cannot be opened is passed over in silence.
void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Copies one file so that target is either its old self or the whole copy.
// Returns 0 or an error number.
int CopyFileWhole(const fs::path& source, const fs::path& target) { return CopyFileAtomically(source, target).value(); }

// A folder is removed one level open at a time, so a deep tree is removed
// whole rather than stopping at the limit of open files.
int RemoveItem(const fs::path& path) {
  const TreeRemoval removal = RemoveTree(QByteArray::fromStdString(path.native()));
  if (removal.Whole()) return 0;
  // Something was left but no error number was noted; EIO keeps the result from being 0, which
  // means success.
  return removal.firstLeftErrno != 0 ? removal.firstLeftErrno : EIO;
}

}  // namespace

std::string FsResultText(int code) {
  switch (code) {
    case 0: return {};
    case kFsCancelledByUser: return "The operation was canceled by the user.";
    case kFsDestinationInsideSource: return "The destination folder is the source folder or lies inside it.";
    case kFsSameFile: return "The source and destination file are the same.";
    default: return std::strerror(code);
  }
}

void TFsCustomFileOperation::SetDestination(const std::string& value) {
  destination_ = value;
  // "/data/\" loses both its last characters and becomes "/data"; the size check keeps a lone "/".
  while (destination_.size() > 1 && (destination_.back() == '\\' || destination_.back() == '/'))
    destination_.pop_back();
  // A lone backslash becomes an empty destination, which CheckSources refuses for an unmapped
  // copy, move or rename.
  if (destination_ == "\\") destination_.clear();
}

// One source with its target (empty for a delete).
struct TFsCustomFileOperation::Item {
  fs::path source;
  fs::path target;
};

// The state of one Execute call, kept apart from the component so that a YesToAll answer ends with
// its run.
struct TFsCustomFileOperation::Run {
  // Without an observer of its own the component asks through the dialog service.
  FileOperationObserver* observer = nullptr;
  bool mapping = false;  // the lines name their targets ("source=target")
  bool ask = true;
  fs::path destination;
  bool destinationIsFolder = false;
  std::vector<Item> items;
  bool yesToAll = false;
  bool failed = false;
};

// Returns false in every case, so that a caller can record the error and leave in one statement.
// The path may be errorPath_ itself, as PerformItem passes it, so errorPath_ must not be cleared
// before it is assigned.
bool TFsCustomFileOperation::Fail(Run& run, int code, const fs::path& path) {
  run.failed = true;
  errorCode_ = code;
  errorText_ = FsResultText(code);
  errorPath_ = path;
  if (code == kFsCancelledByUser) aborted_ = true;
  return false;
}

bool TFsCustomFileOperation::Execute() {
  // One line with "=" puts the whole list in mapping mode; lines without the sign then go into the
  // destination under their own names.
  const bool mapping = std::any_of(sourceFiles_.begin(), sourceFiles_.end(),
                                   [](const std::string& line) { return line.find('=') != std::string::npos; });
  // Comes before the reset below, so a throw leaves the outcome of the previous run in place.
  CheckSources(mapping);

  aborted_ = false;
  errorCode_ = 0;
  errorText_.clear();
  errorPath_.clear();
  Run run;
  run.observer = observer_ ? observer_ : &DialogFileOperationObserver::Shared();
  run.mapping = mapping;
  run.ask = !options_.Has(Option::foNoConfirmation);
  run.destination = destination_;
  if (CollectItems(run) && CheckBeforeStart(run)) PerformItems(run);
  // The operator's own cancel brings no error window, but OnError is still called and the result
  // is still false.
  if (run.failed && errorCode_ != kFsCancelledByUser && !options_.Has(Option::foNoErrorUI))
    run.observer->ShowError(errorText_, errorPath_);
  if (errorCode_ != 0 && OnError) OnError(*this);
  return errorCode_ == 0;
}

void TFsCustomFileOperation::CheckSources(bool mapping) const {
  // Checks that raise before anything is touched.
  if (sourceFiles_.empty()) throw ESsFileOpError(kFsNoSourceFiles);
  if (mapping) {
    if (operation_ == TFsFileOp::fopDelete) throw ESsFileOpError(kFsMappingInDelete);
    // Mapped lines skip the checks below; a missing source among them is found by CollectItems,
    // which reports ENOENT instead of throwing.
    return;
  }
  if (confirmFiles_) {
    for (const std::string& line : sourceFiles_) {
      if (line.empty()) continue;
      if (!paths::IsFolder(line) && !HasWildcard(fs::path(line).filename().string()) && !Exists(line))
        throw ESsFileOpError(kFsSourceNotFound);
    }
  }
  if (destination_.empty() && operation_ != TFsFileOp::fopDelete) throw ESsFileOpError(kFsNoDestination);
}

bool TFsCustomFileOperation::CollectItems(Run& run) {
  // The items: wildcards expanded, targets decided.
  std::vector<std::string> lines;
  // Blank lines are dropped, so a list of nothing else gives no items.
  for (const std::string& line : sourceFiles_)
    if (!line.empty()) lines.push_back(line);
  const fs::path& destination = run.destination;
  if (!run.mapping && (operation_ == TFsFileOp::fopCopy || operation_ == TFsFileOp::fopMove)) {
    // One named source and a destination that does not exist: the
    // destination is the new name. Otherwise it is the folder to put things in.
    const bool single = lines.size() == 1 && !HasWildcard(fs::path(lines[0]).filename().string());
    run.destinationIsFolder =
        paths::IsFolder(destination) || !single || (Exists(destination) && paths::IsFolder(lines[0]));
  }
  for (const std::string& line : lines) {
    fs::path source = line;
    fs::path explicitTarget;
    if (run.mapping) {
      // The first "=" divides the line: "a=b=c" gives the source "a" and the target "b=c".
      auto eq = line.find('=');
      if (eq != std::string::npos) {
        source = line.substr(0, eq);
        explicitTarget = line.substr(eq + 1);
      } else {
        explicitTarget = destination / source.filename();
      }
    }
    auto targetFor = [&](const fs::path& from) -> fs::path {
      if (run.mapping) return explicitTarget;
      switch (operation_) {
        case TFsFileOp::fopDelete: return {};
        case TFsFileOp::fopRename:
          // A bare new name stays in the source's folder: "/data/a.txt" renamed to "b.txt" becomes
          // "/data/b.txt". A destination with a folder part is taken as it stands.
          return destination.has_parent_path() ? destination : from.parent_path() / destination;
        default: return run.destinationIsFolder ? destination / from.filename() : destination;
      }
    };
    const std::string last = source.filename().string();
    // In mapping mode "*" and "?" are not expanded but taken as part of the name.
    if (!run.mapping && HasWildcard(last)) {
      // A bare pattern such as "*.txt" has no parent path, and opendir needs a name for the
      // current folder.
      const fs::path folder = source.parent_path().empty() ? fs::path(".") : source.parent_path();
      std::vector<std::string> names;
      int error = 0;
      if (!ListFolder(folder, names, error)) return Fail(run, error, folder);
      for (const std::string& name : names) {
        // A pattern that matches nothing adds no item and is not an error.
        if (!MatchesPattern(last, name)) continue;
        fs::path from = folder / name;
        if (options_.Has(Option::foFilesOnly) && paths::IsFolder(from)) continue;
        run.items.push_back({from, targetFor(from)});
      }
    } else {
      if (!Exists(source)) return Fail(run, ENOENT, source);
      run.items.push_back({source, targetFor(source)});
    }
  }
  // A rename takes one item at most, even when the lines name their own targets.
  if (operation_ == TFsFileOp::fopRename && run.items.size() > 1) return Fail(run, EINVAL, destination);
  return true;
}

bool TFsCustomFileOperation::CheckBeforeStart(Run& run) {
  // A folder never goes into itself: refused before anything is touched.
  if (operation_ != TFsFileOp::fopDelete) {
    // Without this, copying "/a" to "/a/b" would create "b", find it among the entries of "/a",
    // copy it to "/a/b/b" and go on downwards. Since IsInside accepts equal paths, a folder onto
    // itself is refused too.
    for (const Item& item : run.items)
      if (paths::IsFolder(item.source) && IsInside(item.target, item.source))
        return Fail(run, kFsDestinationInsideSource, item.source);
  }

  // Questions asked before the work starts.
  auto refused = [&](FileOperationObserver::Question question, const fs::path& path) {
    const auto answer = run.observer->Ask(question, path);
    return answer == FileOperationObserver::Answer::No || answer == FileOperationObserver::Answer::Cancel;
  };
  // One question stands for the whole list and shows only the first path.
  if (operation_ == TFsFileOp::fopDelete && run.ask && !run.items.empty() &&
      refused(FileOperationObserver::Question::DeleteItems, run.items.front().source))
    return Fail(run, kFsCancelledByUser, run.items.front().source);
  const fs::path& destination = run.destination;
  // The folder is made once, before the first item needs it. The options can skip the question,
  // but not the creation.
  if (run.destinationIsFolder && !paths::IsFolder(destination)) {
    if (Exists(destination)) return Fail(run, ENOTDIR, destination);
    if (run.ask && !options_.Has(Option::foNoConfirmMkDir) &&
        refused(FileOperationObserver::Question::CreateFolder, destination))
      return Fail(run, kFsCancelledByUser, destination);
    std::error_code ec;
    if (!paths::CreateFolder(destination, ec)) return Fail(run, ec.value(), destination);
  }
  return true;
}

void TFsCustomFileOperation::PerformItems(Run& run) {
  const bool showProgress = !options_.Has(Option::foSilent);
  const bool simple = options_.Has(Option::foSimpleProgress);
  if (showProgress) run.observer->ProgressBegin(simpleText_, run.items.size());
  std::size_t done = 0;
  for (const Item& item : run.items) {
    // Asked before the item is handled, with the number already handled (0 for the first), so a
    // cancel leaves this item untouched. With foSilent there is no such point to cancel at.
    if (showProgress && !run.observer->ProgressStep(done, run.items.size(), simple ? fs::path() : item.source)) {
      Fail(run, kFsCancelledByUser, item.source);
      // Leaves the loop rather than the method, so that ProgressEnd still closes the window.
      break;
    }
    ++done;
    if (!PerformItem(run, item)) break;
  }
  if (showProgress) run.observer->ProgressEnd();
}

bool TFsCustomFileOperation::PerformItem(Run& run, const Item& item) {
  if (operation_ == TFsFileOp::fopDelete) {
    // A link to a folder is unlinked like a file, so the folder it points to keeps its contents.
    int error = paths::IsFolder(item.source) && !fs::is_symlink(item.source)
                    ? RemoveItem(item.source)
                    : (::unlink(item.source.c_str()) == 0 ? 0 : errno);
    return error ? Fail(run, error, item.source) : true;
  }
  fs::path target = item.target;
  const int settled = SettleCollision(run, item, target);
  if (settled < 0) return false;
  // A skipped item counts as success and the run goes on; in a move its source stays where it is.
  if (settled == 0) return true;
  // Only the destination folder is made beforehand; a missing parent of a new name or of a mapped
  // target ends the run.
  if (!target.parent_path().empty() && !paths::IsFolder(target.parent_path()))
    return Fail(run, ENOENT, target.parent_path());
  errorPath_.clear();
  const int error = operation_ == TFsFileOp::fopCopy ? CopyTree(item.source, target) : MoveItem(item, target);
  // An empty errorPath_ means the failing step named no path, as when rename itself fails; the
  // target is reported then.
  if (error) return Fail(run, error, errorPath_.empty() ? target : errorPath_);
  return true;
}

// The order of the tests matters. The free name comes first, so with foRenameCollision a file
// copied into its own folder gets a second copy, "x (2).txt" beside "x.txt", instead of
// kFsSameFile, and an existing folder is not merged into.
int TFsCustomFileOperation::SettleCollision(Run& run, const Item& item, fs::path& target) {
  if (!Exists(target)) return 1;
  if (options_.Has(Option::foRenameCollision)) {
    target = FreeName(target);
    return 1;
  }
  if (SameFile(item.source, target)) {
    Fail(run, kFsSameFile, target);
    return -1;
  }
  if (paths::IsFolder(item.source) != paths::IsFolder(target)) {
    Fail(run, paths::IsFolder(target) ? EISDIR : ENOTDIR, target);
    return -1;
  }
  // Refused without a question, because the system's rename in MoveItem would silently replace an
  // existing file.
  if (operation_ == TFsFileOp::fopRename) {
    Fail(run, EEXIST, target);
    return -1;
  }
  // Questions are asked for the listed files only; CopyTree replaces files inside a merged folder
  // without asking.
  if (paths::IsFolder(target) || !run.ask || run.yesToAll) return 1;  // folders merge
  switch (run.observer->Ask(FileOperationObserver::Question::ReplaceFile, target)) {
    case FileOperationObserver::Answer::YesToAll: run.yesToAll = true; return 1;
    case FileOperationObserver::Answer::Yes: return 1;
    case FileOperationObserver::Answer::No: return 0;
    case FileOperationObserver::Answer::Cancel: Fail(run, kFsCancelledByUser, target); return -1;
  }
  return -1;
}

// Works depth first in name order and stops at the first error, leaving what is already copied.
// The call that fails sets errorPath_, and the callers above pass its number up unchanged.
int TFsCustomFileOperation::CopyTree(const fs::path& from, const fs::path& to) {
  if (!paths::IsFolder(from)) {
    int error = CopyFileWhole(from, to);
    if (error) errorPath_ = to;
    return error;
  }
  std::error_code ec;
  if (!paths::IsFolder(to) && !paths::CreateFolder(to, ec)) {
    errorPath_ = to;
    return ec.value();
  }
  std::vector<std::string> names;
  int error = 0;
  if (!ListFolder(from, names, error)) {
    errorPath_ = from;
    return error;
  }
  for (const std::string& name : names) {
    // The kinds are compared before going down: a file over a folder of the same name gives
    // EISDIR, a folder over a file ENOTDIR.
    if (Exists(to / name) && paths::IsFolder(from / name) != paths::IsFolder(to / name)) {
      errorPath_ = to / name;
      return paths::IsFolder(to / name) ? EISDIR : ENOTDIR;
    }
    if (int e = CopyTree(from / name, to / name)) return e;
  }
  return 0;
}

int TFsCustomFileOperation::MoveItem(const Item& item, const fs::path& target) {
  // One rename where it can be; across file systems, or onto a folder that
  // exists, a whole copy and then the source removed.
  const bool merge = paths::IsFolder(item.source) && paths::IsFolder(target);
  if (!merge && ::rename(item.source.c_str(), target.c_str()) == 0) {
    SyncFolder(target.parent_path());
    return 0;
  }
  // errno belongs to the rename just tried, so no call may come between them. A merge tried no
  // rename, so its errno is not looked at. EXDEV, a target on another file system, leads on to the
  // copy; other errors are final.
  if (!merge && errno != EXDEV) return errno;
  int error = CopyTree(item.source, target);
  if (!error) {
    // The source goes only after the whole copy has succeeded, so a failed copy leaves it
    // complete. If the removal fails, the copy stays and the error names the source.
    error = RemoveItem(item.source);
    if (error) errorPath_ = item.source;
  }
  return error;
}

// The observer and OnError are not part of a command and stay as the component has them.
// ConfirmFiles is switched on, so a missing unmapped source throws ESsFileOpError, which the
// caller must expect besides a false result.
bool RunFileCommand(TFsCustomFileOperation& component, const FsFileCommand& command) {
  component.SetSimpleText(command.title);
  component.SetSourceFiles(command.sources);
  component.SetDestination(command.destination);
  component.SetOperation(command.operation);
  component.SetOptions(command.options);
  component.SetConfirmFiles(true);
  return component.Execute();
}

}  // namespace vandrel
