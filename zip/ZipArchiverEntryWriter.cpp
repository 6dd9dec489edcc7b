/*
 * Writes one archive entry at a time at the sink's current position and, after the last entry, the
 * central directory. StoreItem settles the header fields, writes a provisional local header, has
 * EncodeItemData code and write the data, then goes back and writes the header again with the
 * final CRC-32 and sizes. The data takes one of three paths: deflated on the pool, stored blocks
 * coded on the pool, or one block after another on the calling thread. Whichever it is, the bytes
 * reach the sink in file order from the calling thread. A user's cancel travels through cancel_
 * and a false result, a failure through an exception.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "platform/os/KillPoint.h"
#include "platform/os/WorkerPool.h"
#include "zip/Crc32.h"
#include "zip/DeflateAhead.h"
#include "zip/EntryEncoder.h"
#include "zip/EntryNames.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipCrypto.h"

// The archiver's entry writer: one entry's local header and data written
// through the sink (the data coded by the entry encoder), and the central
// directory at the end.
namespace vandrel::zip {
namespace {

// Closes the descriptor on every way out of StoreItem, exceptions included; -1 means that nothing
// was opened, as for a folder.
struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads exactly size bytes at offset unless the file ends or fails first.
size_t ReadAt(int fd, uint8_t* buffer, size_t size, uint64_t offset) {
  // A single pread may return less than asked, so the loop goes on from where it stopped. A result
  // below size therefore means end of file or a read error, and callers treat both as a short
  // file.
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, buffer + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

EntryCipher CipherOf(TZaCryptoAlgorithm algorithm) {
  switch (algorithm) {
    case TZaCryptoAlgorithm::caPkzipClassic: return EntryCipher::Traditional;
    case TZaCryptoAlgorithm::caAES_128: return EntryCipher::Aes128;
    case TZaCryptoAlgorithm::caAES_192: return EntryCipher::Aes192;
    case TZaCryptoAlgorithm::caAES_256: break;
  }
  // AES-256 leaves the switch by its break, and so would a value outside the enumeration.
  return EntryCipher::Aes256;
}

}  // namespace

// Returns false only after a cancel on a full disk, with cancel_ already set; any other write
// error raises. Callers that return quietly on false rely on cancel_ to stop the commit.
bool TZaBaseArchiver::WriteBufferWithRetry(const void* data, size_t size) {
  while (true) {
    const uint64_t start = sink_->Position();
    const size_t written = sink_->Write(data, size);
    if (written == size) return true;
    const int error = sink_->LastError();
    if (error != ENOSPC && error != EDQUOT) Raise(zerr::kWriteError);
    // Goes in as true, so an event that leaves it alone ends the write instead of repeating it
    // forever on a full disk.
    bool cancel = true;
    DoOnDiskFull(-1, FileName, cancel);
    if (cancel) {
      cancel_ = true;
      return false;
    }
    // Part of the data may already be down. If 400 of 1000 bytes were written, the next try starts
    // again at the first byte and overwrites those 400.
    sink_->Seek(start);
  }
}

// For callers that can't carry on with a partial write: a cancel on a full disk becomes an
// exception here, with cancel_ still set.
void TZaBaseArchiver::WriteAll(const void* data, size_t size) {
  if (!WriteBufferWithRetry(data, size)) Raise(zerr::kWriteError);
}

void TZaBaseArchiver::WriteCentralDirectoryAtEnd() {
  if (MultiVolume() && fileMode_ == fmCreate) {
    WriteCentralDirectoryOnVolumes();
    return;
  }
  // The directory goes at the end of the sink, so whatever lay behind the last entry must have
  // been truncated before this call.
  const uint64_t start = sink_->Size();
  sink_->Seek(start);
  CentralDirectoryOptions options;
  options.oemFileNames = Options.OEMFileNames;
  dir_->WriteCentralDirectory(start, options,
                              [this](const std::string& bytes) { WriteAll(bytes.data(), bytes.size()); });
}

// Chooses the version numbers from the name's encoding and the Zip64 state, so both must be
// settled first. StoreItem calls it before the first header, EncodeItemData again before the
// header is rewritten.
void TZaBaseArchiver::VersionFields(TDirItem& item, bool utf8, bool zip64) const {
  // A UTF-8 name is marked as coming from a system whose names need no OEM
  // conversion, so that readers which honour the host keep it exactly.
  if (zip64) {
    item.versionNeeded = kVersionZip64;
    item.versionMadeBy = utf8 || !Options.OEMFileNames ? uint16_t(0x0B00 | kVersionZip64) : kVersionZip64;
    if (!utf8 && Options.OEMFileNames) item.versionMadeBy = kVersionZip64;
  } else if (utf8) {
    item.versionMadeBy = kVersionNoOem;
    item.versionNeeded = kVersionOem;
  } else {
    item.versionMadeBy = item.versionNeeded = Options.OEMFileNames ? kVersionOem : kVersionNoOem;
  }
}

// Builds the header from the item as it stands and writes nothing. Its length depends only on the
// name, zip64Field and the extra fields, not on the sizes or the CRC-32, which lets StoreItem
// replace it in place.
std::string TZaBaseArchiver::LocalHeader(const TDirItem& item, const std::string& nameBytes, bool zip64Field) const {
  std::string h;
  h.reserve(kLocalHeaderSize + nameBytes.size() + 64);
  Put32(h, kLocalHeaderSignature);
  Put16(h, item.versionNeeded);
  Put16(h, item.flags);
  Put16(h, item.method);
  Put16(h, item.time);
  Put16(h, item.date);
  Put32(h, item.crc32);
  Put32(h, item.compressedSize);
  Put32(h, item.uncompressedSize);
  Put16(h, uint16_t(nameBytes.size()));
  // Each extra field costs 4 bytes for its id and length plus its data. The Zip64 field is 4 + 16
  // = 20; with one further field of 7 data bytes the total is 20 + 4 + 7 = 31.
  size_t extra = zip64Field ? 20 : 0;
  for (const auto& f : item.ExtraFields) extra += 4 + f.data.size();
  Put16(h, uint16_t(extra));
  h += nameBytes;
  if (zip64Field) {
    Put16(h, kZip64ExtraId);
    Put16(h, 16);
    Put64(h, item.UncompressedSize64);
    Put64(h, item.CompressedSize64);
  }
  for (const auto& f : item.ExtraFields) PutExtra(h, f);
  return h;
}

// On true the entry is complete and the sink stands behind it. On false the caller looks at
// cancel_ and action: fxaRetry calls this again for the same index, fxaAbort rolls the commit
// back, and otherwise an added entry is dropped and another kind is copied from the old archive.
bool TZaBaseArchiver::StoreItem(int index, TZaAction& action) {
  UpdateCompressionMethod();
  TDirItem& item = dir_->Dir.ItemRef(index);
  const bool byFile = item.Operation == TZaProcessOperation::poAdd || item.Operation == TZaProcessOperation::poMove;
  const std::string progressName = byFile ? item.SourceFileName : item.Name;
  bool cancel = false;
  DoOnFileProgress(progressName, 0, item.Operation, TZaProgressPhase::ppStart, cancel);
  if (cancel) {
    cancel_ = true;
    return false;
  }
  // Where the header goes, and the point to which a failed or cancelled entry is cut back.
  const uint64_t start = sink_->Position();
  FdCloser source;
  try {
    std::string nameBytes;
    const bool utf8 = EncodeEntryName(item.Name, Options.OEMFileNames, nameBytes);
    item.flags = utf8 ? uint16_t(item.flags | kFlagUtf8) : uint16_t(item.flags & ~kFlagUtf8);
    item.HeaderName.clear();
    item.IsZip64 = false;
    const bool folder = item.IsFolder();
    uint64_t size = 0;
    if (!folder) {
      if (item.SourceFileName.size() >= PATH_MAX) Raise(zerr::kNameTooLong, {item.SourceFileName});
      source.fd = ::open(item.SourceFileName.c_str(), O_RDONLY | O_CLOEXEC);
      if (source.fd < 0) {
        const int error = errno;
        if (error == ENAMETOOLONG) Raise(zerr::kNameTooLong, {item.SourceFileName});
        Raise(zerr::kCannotOpenFile, {item.SourceFileName + " (" + std::strerror(error) + ")"});
      }
      struct stat st;
      // The size is taken from the open descriptor, not from the path, so it belongs to the very
      // file that is read below. Directories, devices and pipes are refused.
      if (::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) Raise(zerr::kCannotOpenFile, {item.SourceFileName});
      size = uint64_t(st.st_size);
    }
    // Folders and empty files carry no data, so they are never encrypted.
    const bool encrypted = !folder && size > 0 && !item.Password.empty();
    const bool aes = encrypted && EncryptionMethod != TZaCryptoAlgorithm::caPkzipClassic;
    if (!encrypted) item.flags &= uint16_t(~kFlagEncrypted);
    // Without data there is no block to code, so the deflate method is replaced in both fields;
    // ActualMethod is the one that EncodeItemData goes by.
    if (folder || size == 0) item.method = item.ActualMethod = kMethodStored;
    // A Zip64 entry keeps its real offset in the 64-bit field and the marker in the 32-bit one.
    // The offset alone can require this: a small file that starts 5 GiB into the archive is a
    // Zip64 entry too.
    if (start >= kSaturated32 || Zip64Mode == TZip64Mode::zmAlways) {
      item.IsZip64 = true;
      item.localHeaderOffset = kSaturated32;
      item.LocalHeaderOffset64 = start;
    } else {
      item.localHeaderOffset = uint32_t(start);
      item.LocalHeaderOffset64 = start;
    }
    const bool bigSource = size >= kSaturated32;
    // Decided from the source size, as the compressed size isn't known yet, and kept for both
    // headers. A 5 GiB source gets the field, a 1 MiB source only under zmAlways.
    const bool zip64Field = bigSource || Zip64Mode == TZip64Mode::zmAlways;
    if (zip64Field) {
      item.IsZip64 = true;
      item.uncompressedSize = kSaturated32;
      item.UncompressedSize64 = size;
      item.compressedSize = kSaturated32;
      item.CompressedSize64 = 0;
    } else {
      item.uncompressedSize = uint32_t(size);
      item.UncompressedSize64 = size;
      item.compressedSize = 0;
    }
    VersionFields(item, utf8, item.IsZip64);
    // Raised before a byte of this entry is written; the check after coding covers a compressed
    // size that turns out too large.
    if (Zip64Mode == TZip64Mode::zmDisabled && item.IsZip64) Raise(zerr::kZip64NeededBefore, {item.SourceFileName});
    // Emptied first, because a retry comes through here again with the same item and would
    // otherwise add its fields twice.
    item.ExtraFields.clear();
    if (UnicodeFilenames) item.ExtraFields.push_back({kNucxHeaderId, TUnicodeExtendedInfo::MakeFieldData(item.Name)});
    if (aes) {
      const int keyBits = AesKeyBits(CipherOf(EncryptionMethod));
      // The header names AES as the method, and the real one, such as deflate, moves into the AES
      // extra field, where a reader finds it after decrypting.
      item.method = kMethodAes;
      item.EncryptionKind = uint8_t(EncryptionMethod);
      item.ExtraFields.push_back(TAESCryptoTransform(keyBits, 2, item.ActualMethod).GetExtraField());
    }
    if (folder) {
      item.crc32 = 0;
      item.compressedSize = zip64Field ? kSaturated32 : 0;
    }
    std::string header = LocalHeader(item, nameBytes, zip64Field);
    WriteAll(header.data(), header.size());
    if (!folder) {
      bool complete = false;
      EncodeItemData(source.fd, size, item, encrypted, complete);
      // Incomplete without an exception means cancelled: cancel_ is set, so the commit loop stops
      // and rolls back. The action stays as it was and no failure event is sent.
      if (!complete) {
        sink_->Seek(start);
        sink_->Truncate(start);
        return false;
      }
      const uint64_t end = sink_->Position();
      // The final header must be exactly as long as the provisional one, or it would overwrite the
      // start of the data or leave a gap. Hence the same nameBytes and zip64Field, and extra
      // fields that don't change in between.
      sink_->Seek(start);
      header = LocalHeader(item, nameBytes, zip64Field);
      WriteAll(header.data(), header.size());
      sink_->Seek(end);
    }
    if (cancel_) return false;
    VANDREL_KILL_POINT("zip.entry-written");
    DoOnFileProgress(progressName, 100, item.Operation, TZaProgressPhase::ppEnd, cancel);
    if (cancel) cancel_ = true;
    return true;
  } catch (const EZaException& e) {
    // Without a sink there is nothing to cut back, and no further entry could be written.
    if (!sink_) {
      action = TZaAction::fxaAbort;
      return false;
    }
    // Nothing of a failed entry stays in the archive.
    sink_->Seek(start);
    sink_->Truncate(start);
    // Kept so that CommitArchiveUpdate can raise this cause once the rollback is done, if the
    // event below answers with fxaAbort.
    lastFailure_ = std::make_shared<EZaException>(e);
    const std::string failedName = item.Operation == TZaProcessOperation::poUpdate ? item.Name : item.SourceFileName;
    DoOnProcessFileFailure(failedName, item.Operation, e.NativeError(), e.ErrorCode(), e.what(), action);
    return false;
  }
}

// Codes the data from fd and writes it behind the provisional header, then puts the CRC-32 and
// sizes into the item. complete stays false on a cancel, while a short or changed file raises; the
// item's sizes are final only when complete is true.
void TZaBaseArchiver::EncodeItemData(int fd, uint64_t size, TDirItem& item, bool encrypted, bool& complete) {
  complete = false;
  EntryEncoderOptions options;
  // ActualMethod, not method: for an AES entry method holds kMethodAes and says nothing about
  // compression.
  options.deflate = item.ActualMethod == kMethodDeflate;
  options.level = item.CompressionLevel;
  options.cipher = encrypted ? CipherOf(EncryptionMethod) : EntryCipher::None;
  options.password = item.Password;
  // On the pool every block is deflated on its own, primed with the input
  // before it; on one thread one stream runs through the blocks.
  options.primedBlocks = options.deflate && deflatePool_;
  // Copied out because options is moved into the encoder on the next line.
  const bool deflate = options.deflate;
  EntryEncoder encoder(std::move(options));
  const bool traditional = encrypted && EncryptionMethod == TZaCryptoAlgorithm::caPkzipClassic;
  // The pool reads blocks itself: this buffer serves the other paths.
  const bool onPool = deflatePool_ && deflate;
  // The traditional first pass reads through this buffer even when the pool deflates, so it is
  // left empty only for the other pool entries. A file smaller than a block gets a buffer of its
  // own size.
  std::vector<uint8_t> in(onPool && !traditional ? 0 : size_t(std::min<uint64_t>(size, encoder.BlockSize())));
  uint64_t read = 0, written = 0;

  uint32_t firstPassCrc = 0;
  if (traditional) {
    // The traditional header needs the CRC-32 before the data: one pass over the file first.
    // An AES header needs none; its entry's CRC-32 comes from the one pass that codes the data.
    uint32_t r = 0xFFFFFFFF;
    for (uint64_t at = 0; at < size;) {
      size_t n = ReadAt(fd, in.data(), size_t(std::min<uint64_t>(in.size(), size - at)), at);
      if (n == 0) break;
      r = UpdateCrc32(r, in.data(), n);
      at += n;
    }
    firstPassCrc = ~r;
  }
  if (encrypted) {
    const std::vector<uint8_t> header = encoder.Header(firstPassCrc);
    if (!WriteBufferWithRetry(header.data(), header.size())) return;
    // The encryption header, and the trailer further down, count towards the compressed size.
    written += header.size();
  }

  currentItemSize_ = size;
  bool stopped = false;
  if (onPool) {
    stopped = !EncodeBlocksAhead(fd, size, item, encoder, read, written);
  } else if (deflatePool_ && size > encoder.BlockSize() && encoder.CodesApart()) {
    stopped = !CodeStoredBlocksAhead(fd, size, item, encoder, read, written);
  } else {
    while (read < size) {
      currentItemDone_ = read;
      if (!ReportBlockProgress(item, read, size)) {
        stopped = true;
        break;
      }
      const size_t n = size_t(std::min<uint64_t>(encoder.BlockSize(), size - read));
      // A short block is not coded. The loop ends with read below size, which raises kShortRead
      // further down.
      if (ReadAt(fd, in.data(), n, read) < n) break;
      // The last argument is true for the final block only, when read + n reaches size.
      const std::span<const uint8_t> coded = encoder.Encode({in.data(), n}, read + n == size);
      if (!WriteBufferWithRetry(coded.data(), coded.size())) {
        stopped = true;
        break;
      }
      read += n;
      written += coded.size();
    }
  }
  bytesDone_ += size;
  if (stopped || cancel_) return;
  if (read < size) Raise(zerr::kShortRead, {std::to_string(size), std::to_string(read)});
  if (traditional && encoder.Crc32() != firstPassCrc) {
    // The file changed between the two passes: its encryption header would not fit the data.
    Raise(zerr::kShortRead, {std::to_string(size), std::to_string(read)});
  }
  const std::vector<uint8_t> trailer = encoder.Trailer();
  if (!trailer.empty()) {
    if (!WriteBufferWithRetry(trailer.data(), trailer.size())) return;
    written += trailer.size();
  }
  item.crc32 = encoder.Crc32();
  item.CompressedSize64 = written;
  item.UncompressedSize64 = size;
  const bool always = Zip64Mode == TZip64Mode::zmAlways;
  // The last condition keeps an earlier choice: if StoreItem already put the marker there for a
  // large source, the local header has its Zip64 field and the marker must stay, even if the data
  // shrank to a few bytes.
  if (written >= kSaturated32 || always || item.compressedSize == kSaturated32) {
    item.IsZip64 = true;
    item.compressedSize = kSaturated32;
  } else {
    item.compressedSize = uint32_t(written);
  }
  if (size >= kSaturated32 || always) {
    item.IsZip64 = true;
    item.uncompressedSize = kSaturated32;
  } else {
    item.uncompressedSize = uint32_t(size);
  }
  if (item.IsZip64 && Zip64Mode == TZip64Mode::zmDisabled) Raise(zerr::kZip64NeededAfter, {item.SourceFileName});
  // A compressed size that needs Zip64 after all changes the versions as well.
  VersionFields(item, (item.flags & kFlagUtf8) != 0, item.IsZip64);
  complete = true;
}
// Returns false on a cancel and sets cancel_ as well. With bytesDone_ at 300, read at 50, size 200
// and totalBytes_ 1000, the file stands at 25 percent and the whole at 35. A cancel from the file
// event skips the overall one.
bool TZaBaseArchiver::ReportBlockProgress(const TDirItem& item, uint64_t read, uint64_t size) {
  if (!progressEnabled_) return true;
  bool cancel = false;
  DoOnFileProgress(item.SourceFileName, size ? double(read) * 100.0 / double(size) : 0, item.Operation,
                   TZaProgressPhase::ppProcess, cancel);
  if (!cancel)
    DoOnOverallProgress(totalBytes_ ? double(bytesDone_ + read) * 100.0 / double(totalBytes_) : 50, overallOperation_,
                        TZaProgressPhase::ppProcess, cancel);
  if (cancel) cancel_ = true;
  return !cancel;
}

// Returns false only when cancelled. True with read below size means that the file came up short,
// so the caller must compare the two.
bool TZaBaseArchiver::EncodeBlocksAhead(int fd, uint64_t size, TDirItem& item, EntryEncoder& encoder, uint64_t& read,
                                        uint64_t& written) {
  // The events come before the first block is read, as on one thread; the
  // file may have been read ahead, but only what it still holds then counts.
  currentItemDone_ = 0;
  if (!ReportBlockProgress(item, 0, size)) return false;
  std::optional<DeflateAhead> alone;
  DeflateAhead* ahead = deflateAhead_.get();
  if (!ahead || !ahead->Take(item.SourceFileName, fd)) {
    // Not read ahead, or changed since: this file's blocks alone.
    alone.emplace(*deflatePool_, fd, size, item.CompressionLevel);
    ahead = &*alone;
  }
  while (read < size) {
    if (read > 0) {
      currentItemDone_ = read;
      if (!ReportBlockProgress(item, read, size)) return false;
    }
    DeflatedBlock* block = ahead->NextBlock();
    // Every block but the last is full: with blocks of 4 and a size of 10, the expected sizes are
    // 4, 4 and 2.
    const size_t expected = size_t(std::min<uint64_t>(encoder.BlockSize(), size - read));
    if (!block || block->inputSize < expected) return true;  // short: the caller reports it
    const std::span<const uint8_t> bytes = encoder.EncodeDeflated(*block);
    if (!WriteBufferWithRetry(bytes.data(), bytes.size())) return false;
    read += block->inputSize;
    written += bytes.size();
  }
  return true;
}

// Has the same contract as EncodeBlocksAhead: false is a cancel, true with read below size is a
// short file. The jobs queue holds consecutive blocks in file order, from read up to queued, and
// only its front is written.
bool TZaBaseArchiver::CodeStoredBlocksAhead(int fd, uint64_t size, TDirItem& item, EntryEncoder& encoder,
                                            uint64_t& read, uint64_t& written) {
  // The CRC-32 and the cipher of the blocks ahead run on the pool while this
  // thread authenticates and writes the one before them; a few blocks per
  // worker are ever ahead.
  WorkerPool& pool = *deflatePool_;
  const size_t blockSize = encoder.BlockSize();
  // Two blocks per worker but at least four: 8 workers give 16, one worker gives 4. This also
  // bounds the memory held by blocks in flight.
  const size_t depth = std::max<size_t>(4, 2 * size_t(pool.Workers()));
  struct Job {
    std::shared_ptr<WorkerPool::Task> task;
    std::shared_ptr<DeflatedBlock> block;
  };
  std::deque<Job> jobs;
  std::vector<std::shared_ptr<DeflatedBlock>> spare;
  // However this ends, no task outlives the descriptor and the encoder it
  // works with.
  struct Drain {
    // Declared after jobs, so it is destroyed first, while the queue still exists. Each task is
    // waited for even after Abandon, since it may already be running with fd and the encoder
    // reference.
    WorkerPool& pool;
    std::deque<Job>& jobs;
    ~Drain() {
      for (Job& job : jobs) {
        pool.Abandon(*job.task);
        try {
          pool.Wait(*job.task);
        } catch (...) {  // its block is not wanted any more
        }
      }
    }
  } drain{pool, jobs};
  uint64_t queued = 0;
  const auto queue = [&] {
    while (jobs.size() < depth && queued < size) {
      const uint64_t offset = queued;
      const size_t n = size_t(std::min<uint64_t>(blockSize, size - offset));
      std::shared_ptr<DeflatedBlock> block;
      if (spare.empty()) {
        block = std::make_shared<DeflatedBlock>();
      } else {
        block = std::move(spare.back());
        spare.pop_back();
      }
      block->data.resize(n);
      auto task = pool.Submit([fd, offset, n, block, &encoder] {
        // Cut to the bytes really read, so that the unread rest of a short block isn't coded as if
        // it were file data.
        block->data.resize(ReadAt(fd, block->data.data(), n, offset));
        encoder.CodeApart(offset, *block);
      });
      jobs.push_back({std::move(task), std::move(block)});
      queued += n;
    }
  };
  while (read < size) {
    currentItemDone_ = read;
    if (!ReportBlockProgress(item, read, size)) return false;
    // Must come before front(): if the queue is empty, queued equals read, which is below size, so
    // at least one job is added.
    queue();
    Job job = std::move(jobs.front());
    jobs.pop_front();
    pool.Wait(*job.task);
    const size_t expected = size_t(std::min<uint64_t>(blockSize, size - read));
    if (job.block->inputSize < expected) return true;  // short: the caller reports it
    const std::span<const uint8_t> bytes = encoder.EncodeDeflated(*job.block);
    if (!WriteBufferWithRetry(bytes.data(), bytes.size())) return false;
    read += job.block->inputSize;
    written += bytes.size();
    // Handed back only after the write, because bytes may point into this block and a reused block
    // is overwritten by the next task.
    spare.push_back(std::move(job.block));
  }
  return true;
}

}  // namespace vandrel::zip
