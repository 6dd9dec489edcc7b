/*
 * Searches for files and turns each hit into a directory item, reading no file contents.
 * AddMatchingFiles drives the search through callbacks; each path found goes to AddFoundFile,
 * which asks for confirmation and calls AddItem. AddItem settles the stored name and whether an
 * existing entry may give way, then lets FillNewItem build the record; its result of -1 means
 * nothing was added. All steps rely on workDir_, which is switched to the base folder while the
 * search runs.
 */
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "zip/FileSearch.h"
#include "zip/ZipArchiver.h"

// The archiver's file selection: the files a search finds become directory
// items (new ones, or replacing an entry of the same name as the overwrite
// mode says), to be written when the update is committed.
namespace vandrel::zip {

// The lock is shared by all archivers in the process. It is recursive so that a handler called
// during a search can start another one on the same thread without blocking itself.
std::recursive_mutex& ArchiverSearchLock() {
  static std::recursive_mutex lock;
  return lock;
}

void TZaBaseArchiver::AddMatchingFiles(const std::vector<std::string>& masks, int searchAttr, bool recurse, bool isMove,
                                       const std::vector<std::string>& exclusions) {
  std::lock_guard<std::recursive_mutex> guard(ArchiverSearchLock());
  // AddItem and the mask test read workDir_ during the search, so it is replaced for that time and
  // put back on both ways out, the normal one and the exception.
  const std::string previous = workDir_;
  workDir_ = ExpandPath(previous, BaseDir);
  try {
    FileSearchOptions options;
    options.baseFolder = workDir_;
    options.searchAttr = searchAttr;
    options.recurse = recurse;
    options.exclusions = exclusions;
    options.componentName = Name;
    FileSearchEvents events;
    events.found = [this, isMove](const std::string& fullName, bool isFolder) {
      AddFoundFile(fullName, isFolder, isMove);
    };
    events.skipped = [this](const std::string& fullName, const std::string& reason) { DoOnSkipFile(fullName, reason); };
    events.failed = [this](const std::string& name, const EZaException& failure) {
      TZaAction action = TZaAction::fxaIgnore;
      DoOnProcessFileFailure(name, TZaProcessOperation::poAdd, failure.NativeError(), failure.ErrorCode(),
                             failure.what(), action);
      // The search learns only whether to abort; any other action returns false.
      return action == TZaAction::fxaAbort;
    };
    FileSearch(std::move(options), std::move(events)).Run(masks);
  } catch (...) {
    workDir_ = previous;
    throw;
  }
  workDir_ = previous;
}

void TZaBaseArchiver::AddFoundFile(const std::string& fullName, bool isFolder, bool isMove) {
  bool confirm = true;
  DoOnConfirmProcessFile(fullName, isMove ? TZaProcessOperation::poMove : TZaProcessOperation::poAdd, confirm);
  if (!confirm) return;
  // The trailing delimiter is how AddItem tells a folder from a file.
  int index = AddItem(isFolder ? AddTrailingDelimiter(fullName) : fullName);
  if (index < 0) return;
  TDirItem& item = dir_->Dir.ItemRef(index);
  // Has to follow AddItem, which has just set poAdd or poUpdate.
  if (isMove) item.Operation = TZaProcessOperation::poMove;
  for (const auto& m : NoCompressionMasks)
    if (MatchesFileMask(fullName, m, workDir_)) {
      // Overrides the level and method FillNewItem took from the archiver's settings, for this
      // item only: a file matching one of these masks is stored uncompressed.
      item.CompressionLevel = 0;
      item.method = item.ActualMethod = 0;
    }
}

int TZaBaseArchiver::AddItem(const std::string& fileName) {
  const bool isFolder = !fileName.empty() && fileName.back() == '/';
  const std::string full = isFolder ? RemoveTrailingDelimiter(fileName) : fileName;
  std::string stored = MakeStoredName(full, workDir_, Options.StorePath);
  if (stored.empty()) return -1;
  if (isFolder) stored += '/';
  int attr = FileGetAttrSafe(full);
  // The value is cast to unsigned further down, where a failure result such as -1 would turn into
  // 0xFFFFFFFF, every attribute bit set.
  if (attr < 0) attr = 0x20;
  std::string comment;
  DoOnStoreFile(stored, attr, comment, full);
  // Tested a second time because the handler may have emptied the name. The lookup below also has
  // to wait for the handler, which may have renamed the file.
  if (stored.empty()) return -1;
  int index = -1;
  TZaProcessOperation operation = TZaProcessOperation::poAdd;
  if (dir_->Dir.FindName(stored, index)) {
    bool replace = false;
    const TDirItem& old = dir_->Dir.GetItem(index);
    const int64_t age = FileAge(full);
    // A file whose age cannot be read counts as stamp 0: it never replaces an entry under
    // omIfNewer.
    const uint32_t fileStamp = age >= 0 ? uint32_t(age) : 0;
    // With the date in the high half, a plain comparison puts the date before the time: date
    // 0x5A21 and time 0x6000 give 0x5A216000, which is less than any stamp dated 0x5A22.
    const uint32_t entryStamp = uint32_t(old.date) << 16 | old.time;
    switch (Options.OverwriteMode) {
      case TZaOverwriteMode::omPrompt: {
        std::string dest = stored;
        DoOnConfirmOverwrite(full, dest, replace);
        break;
      }
      case TZaOverwriteMode::omAlways: replace = true; break;
      case TZaOverwriteMode::omNever: break;
      case TZaOverwriteMode::omIfNewer: replace = fileStamp > entryStamp; break;
      case TZaOverwriteMode::omIfOlder: replace = fileStamp < entryStamp; break;
    }
    if (!replace) return -1;
    operation = TZaProcessOperation::poUpdate;
  } else {
    // A new item takes the slot just past the end, so its index is the old count.
    index = dir_->Dir.Count();
    dir_->Dir.SetCount(index + 1);
  }
  FillNewItem(index, full, stored, isFolder);
  TDirItem& item = dir_->Dir.ItemRef(index);
  item.Operation = operation;
  // Comes after FillNewItem, which keeps the old name in the record, so that SetItemName can move
  // the name index from the old name to the new one.
  dir_->Dir.SetItemName(index, stored);
  item.externalAttributes = uint32_t(attr);
  item.Comment = comment;
  // The length field has 16 bits; a comment of 70000 bytes is recorded as 65535 instead of
  // wrapping to 4464.
  item.commentLength = uint16_t(std::min<size_t>(comment.size(), 0xFFFF));
  item.ExtraFields.clear();
  return index;
}

void TZaBaseArchiver::FillNewItem(int index, const std::string& fileName, const std::string& storedName,
                                  bool isFolder) {
  UpdateCompressionMethod();
  TDirItem& item = dir_->Dir.ItemRef(index);
  const std::string keepName = item.Name;  // the name index is updated by the caller
  // Starting from a blank record keeps sizes, offsets and flags of a replaced entry from leaking
  // into the new one.
  item = TDirItem{};
  item.Name = keepName;
  struct stat st {};
  const bool found = ::stat(fileName.c_str(), &st) == 0;
  // Folders, and files that stat cannot read, get the current time.
  const uint32_t stamp = !isFolder && found ? DosDateTime(st.st_mtime) : DosDateTime(std::time(nullptr));
  item.Modified = true;
  item.Password = isFolder ? std::string() : password_;
  item.SourceFileName = fileName;
  item.CompressionLevel = uint8_t(isFolder ? 0 : compressionMode_);
  item.method = item.ActualMethod = compressionMethod_;
  item.versionNeeded = item.versionMadeBy = Options.OEMFileNames ? kVersionOem : kVersionNoOem;
  item.flags = item.Password.empty() ? 0 : kFlagEncrypted;
  item.time = uint16_t(stamp);
  item.date = uint16_t(stamp >> 16);
  item.crc32 = 0xFFFFFFFF;
  item.nameLength = uint16_t(std::min<size_t>(storedName.size(), 0xFFFF));
  if (!isFolder && found) {
    const uint64_t size = uint64_t(st.st_size);
    // A size that does not fit goes into the 64-bit field while the 32-bit one holds the saturated
    // marker: a file of 5368709120 bytes is recorded this way. zmAlways forces the same form on
    // small files.
    if (size >= kSaturated32 || Zip64Mode == TZip64Mode::zmAlways) {
      item.IsZip64 = true;
      item.uncompressedSize = kSaturated32;
      item.UncompressedSize64 = size;
    } else {
      item.uncompressedSize = uint32_t(size);
    }
  }
  // Runs last because it overrides the method, checksum and flags set above for ordinary files.
  if (isFolder) {
    item.method = item.ActualMethod = kMethodStored;
    item.crc32 = 0;
    item.flags = kFlagFolder;
  }
}

}  // namespace vandrel::zip
