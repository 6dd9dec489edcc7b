#pragma once

// TFsFileOperation: copy, move, delete and rename of files and folders, with its observer.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/FsBase.h"

// The file-operation component: copies, moves, deletes and renames lists of
// files and folders, the way the database commands use it (whole folders,
// "*.*" sources, option flags, a progress title), over POSIX file calls.
namespace vandrel {

enum class TFsFileOp { fopCopy, fopDelete, fopMove, fopRename };

// The option flags; TFsFileOpOptions is a set of them.
enum class TFsFileOpOption : unsigned {
  foAllowUndo = 1u << 0,        // accepted; a delete here is always final
  foFilesOnly = 1u << 1,        // a wildcard source takes only files, no sub-folders
  foNoConfirmation = 1u << 2,   // overwrite and delete without asking
  foNoConfirmMkDir = 1u << 3,   // create a missing destination folder without asking
  foNoErrorUI = 1u << 4,        // no error windows
  foRenameCollision = 1u << 5,  // a target that exists gives the new item a free name
  foSilent = 1u << 6,           // no progress window
  foSimpleProgress = 1u << 7,   // a progress window without file names
};

class TFsFileOpOptions {
 public:
  constexpr TFsFileOpOptions() = default;
  constexpr TFsFileOpOptions(TFsFileOpOption option) : bits_(static_cast<unsigned>(option)) {}
  constexpr bool Has(TFsFileOpOption option) const { return (bits_ & static_cast<unsigned>(option)) != 0; }
  constexpr TFsFileOpOptions operator|(TFsFileOpOptions other) const { return FromBits(bits_ | other.bits_); }
  constexpr bool operator==(const TFsFileOpOptions&) const = default;

 private:
  static constexpr TFsFileOpOptions FromBits(unsigned bits) {
    TFsFileOpOptions options;
    options.bits_ = bits;
    return options;
  }
  unsigned bits_ = 0;
};

constexpr TFsFileOpOptions operator|(TFsFileOpOption a, TFsFileOpOption b) {
  return TFsFileOpOptions(a) | TFsFileOpOptions(b);
}

// The component's defaults.
constexpr TFsFileOpOptions kFsDefaultOptions =
    TFsFileOpOption::foAllowUndo | TFsFileOpOption::foFilesOnly | TFsFileOpOption::foRenameCollision;

// Result codes beyond the system's error numbers (which ErrorCode otherwise
// holds: ENOENT, ENOSPC, EIO...).
enum FsResultCode : int {
  kFsCancelledByUser = 1223,
  kFsDestinationInsideSource = 1301,
  kFsSameFile = 1302,
};

// The text for a result code: the system's message for an error number, the
// component's own for its codes, empty for 0.
std::string FsResultText(int code);

// What the operator sees of a running file operation: the progress window,
// the questions and the error windows. A component without an observer of its
// own asks through the dialog service (DialogFileOperationObserver), whose
// headless answer to every question is Yes.
class FileOperationObserver {
 public:
  enum class Question { ReplaceFile, CreateFolder, DeleteItems };
  enum class Answer { Yes, YesToAll, No, Cancel };

  virtual ~FileOperationObserver() = default;
  virtual void ProgressBegin(const std::string& title, std::size_t total) = 0;
  // item is empty with simple progress; returning false cancels the operation.
  virtual bool ProgressStep(std::size_t done, std::size_t total, const std::filesystem::path& item) = 0;
  virtual void ProgressEnd() = 0;
  virtual Answer Ask(Question question, const std::filesystem::path& item) = 0;
  virtual void ShowError(const std::string& text, const std::filesystem::path& item) = 0;
};

class TFsCustomFileOperation : public TFsShellComponent {
 public:
  TFsCustomFileOperation() = default;
  TFsCustomFileOperation(const TFsCustomFileOperation&) = delete;
  TFsCustomFileOperation& operator=(const TFsCustomFileOperation&) = delete;

  // With ConfirmFiles every source must exist (or hold a wildcard) before
  // anything is touched.
  bool ConfirmFiles() const { return confirmFiles_; }
  void SetConfirmFiles(bool value) { confirmFiles_ = value; }
  // Stored without trailing separators ("\" or "/"); a lone "/" stays.
  const std::string& Destination() const { return destination_; }
  void SetDestination(const std::string& value);
  TFsFileOp Operation() const { return operation_; }
  void SetOperation(TFsFileOp value) { operation_ = value; }
  TFsFileOpOptions Options() const { return options_; }
  void SetOptions(TFsFileOpOptions value) { options_ = value; }
  // The progress window's title.
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& value) { simpleText_ = value; }
  // Native paths; the last component may hold "*" and "?" ("*.*" takes
  // everything). A line "source=target" maps one source to its own target.
  std::vector<std::string>& SourceFiles() { return sourceFiles_; }
  const std::vector<std::string>& SourceFiles() const { return sourceFiles_; }
  void SetSourceFiles(const std::vector<std::string>& lines) { sourceFiles_ = lines; }

  // Called with the component when a run ends with an error.
  std::function<void(TFsCustomFileOperation&)> OnError;
  // Not owned; null returns to the dialog service.
  void SetObserver(FileOperationObserver* observer) { observer_ = observer; }

  // Runs the operation; true when it ended without error. Throws
  // ESsFileOpError (codes 111, 112, 131, 132) before anything is touched.
  // Every file written is written whole or not at all: a copy goes to a
  // temporary file beside its target and is renamed over it when complete.
  // The first error ends the run; what was done before it stays done.
  bool Execute();

  // The outcome of the last run.
  bool AnyOperationsAborted() const { return aborted_; }
  int ErrorCode() const { return errorCode_; }
  const std::string& ErrorText() const { return errorText_; }
  // The file or folder the error concerns.
  const std::filesystem::path& ErrorPath() const { return errorPath_; }

 private:
  struct Item;
  struct Run;
  bool Fail(Run& run, int code, const std::filesystem::path& path);
  // The steps of Execute; those giving bool are false once the run failed.
  void CheckSources(bool mapping) const;
  bool CollectItems(Run& run);
  bool CheckBeforeStart(Run& run);
  void PerformItems(Run& run);
  bool PerformItem(Run& run, const Item& item);
  // What happens when a file target exists: 1 go on (the target may have
  // changed), 0 skip this item, -1 failed.
  int SettleCollision(Run& run, const Item& item, std::filesystem::path& target);
  // Copies a file or a whole folder; folders merge into existing ones.
  int CopyTree(const std::filesystem::path& from, const std::filesystem::path& to);
  int MoveItem(const Item& item, const std::filesystem::path& target);

  bool confirmFiles_ = true;
  std::string destination_;
  TFsFileOp operation_ = TFsFileOp::fopCopy;
  TFsFileOpOptions options_ = kFsDefaultOptions;
  std::string simpleText_;
  std::vector<std::string> sourceFiles_;
  FileOperationObserver* observer_ = nullptr;

  bool aborted_ = false;
  int errorCode_ = 0;
  std::string errorText_;
  std::filesystem::path errorPath_;
};

class TFsFileOperation : public TFsCustomFileOperation {};

// One command of the program's own: sets every property of the component,
// options included, so that no setting of an earlier command carries over,
// and runs it.
struct FsFileCommand {
  TFsFileOp operation = TFsFileOp::fopCopy;
  std::string title;
  std::vector<std::string> sources;
  std::string destination;
  TFsFileOpOptions options;
};
bool RunFileCommand(TFsCustomFileOperation& component, const FsFileCommand& command);

}  // namespace vandrel
