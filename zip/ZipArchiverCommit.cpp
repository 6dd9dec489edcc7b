#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

#include "zip/DeflateAhead.h"
#include "zip/ZipArchiver.h"

// The archiver's commit and rollback: the entries from the first changed one
// on are written again (changed ones stored, kept ones copied from the old
// archive), then the directory; a failure or an abort puts back exactly the
// bytes the archive had.
namespace vandrel::zip {

struct TZaBaseArchiver::CommitState {
  uint64_t cut = 0;
  std::unique_ptr<FileSink> tail;  // the old archive from the first changed entry on
  std::string tailName;
  ~CommitState() {
    if (!tailName.empty()) {
      tail.reset();
      ::unlink(tailName.c_str());
    }
  }
};

int TZaBaseArchiver::FindFirstChangedItem() const {
  const TZaDirArray& saved = dir_->SavedDir;
  const TZaDirArray& current = dir_->Dir;
  const int n = std::min(saved.Count(), current.Count());
  int first = n;
  for (int i = 0; i < n; ++i)
    if (saved.GetItem(i).Name != current.GetItem(i).Name || current.GetItem(i).Modified) {
      first = i;
      break;
    }
  if (first >= saved.Count()) return first;
  // Another program's archive need not keep its entries in directory order:
  // the cut must lie behind every entry kept in place, so the first changed
  // entry moves back until all entries before it lie before all after it.
  std::vector<uint64_t> suffixMin(size_t(saved.Count()) + 1, UINT64_MAX);
  for (int i = saved.Count() - 1; i >= 0; --i)
    suffixMin[size_t(i)] = std::min(suffixMin[size_t(i) + 1], saved.GetItem(i).LocalOffset());
  uint64_t prefixMax = 0;
  int best = 0;
  for (int i = 0; i < first; ++i) {
    prefixMax = std::max(prefixMax, saved.GetItem(i).LocalOffset());
    if (prefixMax < suffixMin[size_t(i) + 1]) best = i + 1;
  }
  return best;
}

void TZaBaseArchiver::CopyUnchangedItem(int index, CommitState& state) {
  TDirItem& item = dir_->Dir.ItemRef(index);
  // An entry left as it was carries its saved record; a replaced one finds
  // the saved record by name.
  TDirItem saved = item;
  if (item.Modified) {
    int savedIndex = -1;
    if (!dir_->SavedDir.FindName(item.Name, savedIndex)) Raise(zerr::kSavedItemMissing);
    saved = dir_->SavedDir.GetItem(savedIndex);
  }
  if (!state.tail || saved.LocalOffset() < state.cut) Raise(zerr::kSavedItemMissing);
  if (item.Operation == TZaProcessOperation::poUpdate) {
    item = saved;
  }
  const uint64_t from = saved.LocalOffset() - state.cut;
  uint8_t header[kLocalHeaderSize];
  if (state.tail->ReadAt(from, header, sizeof header) != sizeof header ||
      LittleEndianU32(header) != kLocalHeaderSignature)
    Raise(zerr::kArchiveDamaged);
  uint64_t length = kLocalHeaderSize + LittleEndianU16(header + 26) + LittleEndianU16(header + 28) + saved.Compressed();
  if (saved.flags & kFlagDataDescriptor) {
    // The data descriptor behind the data goes along: with or without its
    // signature, with 64-bit sizes for a Zip64 entry.
    uint8_t mark[4] = {};
    const bool signed_ =
        state.tail->ReadAt(from + length, mark, 4) == 4 && LittleEndianU32(mark) == kDataDescriptorSignature;
    length += (signed_ ? 4 : 0) + (saved.IsZip64 ? 20 : 12);
  }
  if (from + length > state.tail->Size()) Raise(zerr::kArchiveDamaged);
  const uint64_t position = sink_->Position();
  if (position >= kSaturated32 || saved.localHeaderOffset == kSaturated32) {
    item.IsZip64 = true;
    item.localHeaderOffset = kSaturated32;
  } else {
    item.localHeaderOffset = uint32_t(position);
  }
  item.LocalHeaderOffset64 = position;
  std::vector<uint8_t> buffer(1 << 20);
  for (uint64_t done = 0; done < length;) {
    size_t n = size_t(std::min<uint64_t>(buffer.size(), length - done));
    if (state.tail->ReadAt(from + done, buffer.data(), n) != n) Raise(zerr::kWriteError);
    WriteAll(buffer.data(), n);
    done += n;
  }
  item.Modified = false;
}

void TZaBaseArchiver::RollbackArchiveUpdate(CommitState& state) {
  dir_->Dir = dir_->SavedDir;
  if (MultiVolume() && fileMode_ == fmCreate) {
    // A new volume set that failed is removed whole.
    DeleteCreatedVolumes();
    failed_ = true;
    return;
  }
  if (!sink_) return;
  sink_->Seek(state.cut);
  sink_->Truncate(state.cut);
  if (state.tail) {
    std::vector<uint8_t> buffer(1 << 20);
    const uint64_t size = state.tail->Size();
    for (uint64_t done = 0; done < size;) {
      size_t n = state.tail->ReadAt(done, buffer.data(), buffer.size());
      if (n == 0) Raise(zerr::kWriteError);
      WriteAll(buffer.data(), n);
      done += n;
    }
  } else {
    WriteCentralDirectoryAtEnd();
  }
}

void TZaBaseArchiver::CommitArchiveUpdate() {
  if (updateLevel_ <= 0) return;
  updateLevel_ = 0;
  itemsToProcess_ = itemsProcessed_ = 0;
  totalBytes_ = bytesDone_ = currentItemDone_ = currentItemSize_ = 0;
  cancel_ = false;
  progressEnabled_ = true;
  lastFailure_.reset();
  TZaDirArray& dir = dir_->Dir;
  bool first = true;
  overallOperation_ = TZaProcessOperation::poDelete;
  for (int i = 0; i < dir.Count(); ++i) {
    const TDirItem& item = dir.GetItem(i);
    if (!item.Modified) continue;
    ++itemsToProcess_;
    totalBytes_ += item.Uncompressed();
    if (first) overallOperation_ = item.Operation;
    first = false;
  }
  const int firstChanged = FindFirstChangedItem();
  bool cancel = false;
  DoOnOverallProgress(0, overallOperation_, TZaProgressPhase::ppStart, cancel);
  if (cancel) {
    // Nothing was written: the directory goes back to what the archive holds,
    // and a cancelled new archive is not put in place.
    dir_->Dir = dir_->SavedDir;
    failed_ = true;
    if (MultiVolume() && fileMode_ == fmCreate) DeleteCreatedVolumes();
    return;
  }
  // The deflate pool lives for this commit only.
  const unsigned threads = DeflateThreads ? DeflateThreads : WorkerPool::UsableProcessors();
  if (threads > 1) deflatePool_ = std::make_unique<WorkerPool>(threads);
  struct EndPool {
    TZaBaseArchiver& archiver;
    ~EndPool() {
      archiver.deflateAhead_.reset();
      archiver.deflatePool_.reset();
    }
  } endPool{*this};
  if (deflatePool_ && !MultiVolume()) {
    // The files the loop below deflates, in its order. Traditionally
    // encrypted ones are left out: their header needs a pass of its own.
    std::vector<DeflateAhead::Source> sources;
    const bool traditional = EncryptionMethod == TZaCryptoAlgorithm::caPkzipClassic;
    for (int i = firstChanged; i < dir.Count(); ++i) {
      const TDirItem& item = dir.GetItem(i);
      const bool write = item.Modified && (item.Operation == TZaProcessOperation::poAdd ||
                                           item.Operation == TZaProcessOperation::poMove ||
                                           item.Operation == TZaProcessOperation::poUpdate);
      if (!write || item.IsFolder() || item.ActualMethod != kMethodDeflate || item.SourceFileName.empty() ||
          (traditional && !item.Password.empty()))
        continue;
      sources.push_back({item.SourceFileName, item.CompressionLevel});
    }
    deflateAhead_ = std::make_unique<DeflateAhead>(*deflatePool_, std::move(sources));
  }
  CommitState state;
  const TZaDirArray& saved = dir_->SavedDir;
  TZaAction action = TZaAction::fxaIgnore;
  try {
    if (saved.Count() == 0) {
      state.cut = dir_->StubSize;
    } else if (firstChanged < saved.Count()) {
      state.cut = saved.GetItem(firstChanged).LocalOffset();
    } else {
      state.cut = dir_->DirOffset;
    }
    if (state.cut < sink_->Size()) {
      // Keep the old archive from the cut on: its entries are copied back
      // behind the new data, and a rollback puts back exactly these bytes.
      int fd = CreateTempFile(state.tailName);
      state.tail = std::make_unique<FileSink>(fd, state.tailName);
      std::vector<uint8_t> buffer(1 << 20);
      const uint64_t end = sink_->Size();
      for (uint64_t at = state.cut; at < end;) {
        size_t n = sink_->ReadAt(at, buffer.data(), size_t(std::min<uint64_t>(buffer.size(), end - at)));
        if (n == 0 || state.tail->Write(buffer.data(), n) != n) Raise(zerr::kWriteError);
        at += n;
      }
    }
    sink_->Seek(state.cut);
    if (!sink_->Truncate(state.cut)) Raise(zerr::kWriteError);
    for (int i = firstChanged; i < dir.Count() && !cancel_;) {
      bool stored = false;
      do {
        action = TZaAction::fxaIgnore;
        const TDirItem& item = dir.GetItem(i);
        const bool write = item.Modified && item.Operation != TZaProcessOperation::poRename &&
                           item.Operation != TZaProcessOperation::poChangeComment &&
                           item.Operation != TZaProcessOperation::poChangeAttr;
        if (write) {
          stored = MultiVolume() ? StoreItemOnVolumes(i, action) : StoreItem(i, action);
        } else {
          CopyUnchangedItem(i, state);
          stored = true;
        }
      } while (!stored && action == TZaAction::fxaRetry && !cancel_);
      if (action == TZaAction::fxaAbort || cancel_) break;
      if (stored) {
        ++itemsProcessed_;
        ++i;
      } else if (dir.GetItem(i).Operation == TZaProcessOperation::poAdd) {
        dir.Delete(i);
      } else {
        TDirItem& item = dir.ItemRef(i);
        item.Operation = TZaProcessOperation::poUpdate;
        CopyUnchangedItem(i, state);
        ++i;
      }
    }
    if (action != TZaAction::fxaAbort && !cancel_) WriteCentralDirectoryAtEnd();
  } catch (...) {
    failed_ = true;
    try {
      RollbackArchiveUpdate(state);
    } catch (const std::exception&) {
      // The first failure is the one to report; the archive is not put in place anyway.
    }
    throw;
  }
  if (action == TZaAction::fxaAbort || cancel_) {
    failed_ = true;
    RollbackArchiveUpdate(state);
    // An aborted update did not happen: its cause is raised rather than
    // returning as if it had.
    if (action == TZaAction::fxaAbort && lastFailure_) throw EZaException(*lastFailure_);
    return;
  }
  FinishMovedItems();
  DoOnOverallProgress(100, overallOperation_, TZaProgressPhase::ppEnd, cancel);
  for (int i = 0; i < dir.Count(); ++i) dir.ItemRef(i).Modified = false;
  if (Options.FlushBuffers && dynamic_cast<FileSink*>(sink_.get()) && !sink_->Flush()) {
    failed_ = true;
    Raise(zerr::kWriteError);
  }
}

void TZaBaseArchiver::FinishMovedItems() {
  // Moved files are deleted once they are safely in the archive: files
  // first, then the folders that held them.
  TZaDirArray& dir = dir_->Dir;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < dir.Count(); ++i) {
      const TDirItem& item = dir.GetItem(i);
      if (item.Operation != TZaProcessOperation::poMove || !item.Modified || item.IsFolder() != (pass == 1)) continue;
      const std::string name = item.SourceFileName;
      while (true) {
        int code = 0;
        if (pass == 0) {
          if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
            ::chmod(name.c_str(), 0660);  // a read-only file: its attributes are cleared first
            if (::unlink(name.c_str()) != 0 && errno != ENOENT) code = zerr::kCannotDeleteFile;
          }
        } else {
          std::error_code error;
          std::filesystem::remove_all(RemoveTrailingDelimiter(name), error);
          if (error) code = zerr::kCannotDeleteFolder;
        }
        if (code == 0) break;
        EZaException failure(code, Name, {name});
        TZaAction action = TZaAction::fxaIgnore;
        DoOnProcessFileFailure(name, item.Operation, failure.NativeError(), failure.ErrorCode(), failure.what(),
                               action);
        if (action == TZaAction::fxaRetry) continue;
        if (action == TZaAction::fxaAbort) return;
        break;
      }
    }
  }
}

}  // namespace vandrel::zip
