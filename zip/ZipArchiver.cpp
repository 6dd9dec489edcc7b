#include "zip/ZipArchiver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "zip/Crc32.h"
#include "zip/EntryNames.h"
#include "zip/ZipCrypto.h"

namespace vandrel::zip {
namespace {

ZipPrompts& Prompts() {
  static ZipPrompts prompts;
  return prompts;
}

// Asks a question through the installed prompts; without them the first
// (default) button answers.
int Confirm(const std::string& text, const std::vector<std::string>& buttons) {
  if (Prompts().confirm) return Prompts().confirm(text, buttons);
  return 0;
}

std::string Format1(const char* pattern, const std::string& a, const std::string& b = {}) {
  std::string text(pattern);
  size_t p = text.find("%s");
  if (p != std::string::npos) text.replace(p, 2, a);
  p = text.find("%s");
  if (p != std::string::npos) text.replace(p, 2, b);
  return text;
}

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads exactly size bytes at offset unless the file ends or fails first.
size_t ReadAt(int fd, uint8_t* buffer, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, buffer + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

struct FolderEntry {
  std::string name;
  struct stat st;
  bool statOk;
  int statError;
};

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry{name, {}, false, 0};
    entry.statOk = ::stat((AddTrailingDelimiter(folder) + name).c_str(), &entry.st) == 0;
    if (!entry.statOk) entry.statError = errno;
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  // Sorted by bytes, so that the same tree always gives the same archive.
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

void SetZipPrompts(ZipPrompts prompts) { Prompts() = std::move(prompts); }

std::recursive_mutex& ArchiverSearchLock() {
  static std::recursive_mutex lock;
  return lock;
}

struct TZaBaseArchiver::SearchContext {
  int searchAttr = 0;
  bool isMove = false;
  std::vector<std::string> exclusions;
  std::vector<std::pair<dev_t, ino_t>> chain;  // folders being searched, to stop at link loops
};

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

TZaBaseArchiver::TZaBaseArchiver() = default;

TZaBaseArchiver::~TZaBaseArchiver() {
  try {
    CloseArchive();
  } catch (const std::exception&) {
    // A destructor cannot report; callers that care close the archive themselves.
  }
}

void TZaBaseArchiver::Raise(int nativeError, std::vector<std::string> args) const {
  if (args.empty()) throw EZaException(nativeError, Name);
  throw EZaException(nativeError, Name, args);
}

void TZaBaseArchiver::SetCompressionLevel(TZaCompressionLevel level) {
  compressionLevel_ = level;
  compressionMode_ = CompressionModeForLevel(level);
  UpdateCompressionMethod();
}

void TZaBaseArchiver::SetCompressionMode(int mode) {
  if (mode < 0 || mode > 9) Raise(zerr::kInvalidCompressionMode);
  compressionMode_ = mode;
  compressionLevel_ = CompressionLevelForMode(mode);
  UpdateCompressionMethod();
}

void TZaBaseArchiver::SetSpanningMode(TZaSpanningMode mode) {
  if (active_) throw std::runtime_error("Cannot set spanning mode on open archive");
  spanningMode_ = mode;
}

void TZaBaseArchiver::SetInMemory(bool value) {
  if (value == inMemory_) return;
  if (active_ && inMemory_) {
    // The archive built in memory is saved under FileName, whole or not at all.
    if (ExtractFileName(FileName).empty()) Raise(zerr::kInMemoryNameBlank);
    if (updateLevel_ > 0) CommitArchiveUpdate();
    if (sink_->Size() == dir_->StubSize) {
      sink_->Seek(dir_->StubSize);
      WriteCentralDirectoryAtEnd();
    }
    const std::vector<uint8_t>& bytes = *MemoryData();
    std::error_code error =
        WriteFileAtomically(FileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (error) Raise(19, {FileName + " (" + error.message() + ")"});
    ReleaseStreams();
    inMemory_ = false;
    return;
  }
  if (active_) {
    CloseArchive();
    inMemory_ = true;
    OpenArchiveAuto();
    return;
  }
  inMemory_ = value;
}

const TZaDirArray& TZaBaseArchiver::Directory() const {
  static const TZaDirArray empty;
  return dir_ ? dir_->Dir : empty;
}

const std::vector<uint8_t>* TZaBaseArchiver::MemoryData() const {
  auto* memory = dynamic_cast<MemorySink*>(sink_.get());
  return memory ? &memory->Data() : nullptr;
}

// ---------------------------------------------------------------- life cycle

void TZaBaseArchiver::OpenArchive(uint16_t mode) {
  transactionDone_ = false;
  if (!inMemory_ && ExtractFileName(FileName).empty()) Raise(zerr::kOpenNameBlank);
  if (mode != fmCreate && !inMemory_ && !std::filesystem::exists(FileName) &&
      spanningMode_ != TZaSpanningMode::smSpanning)
    Raise(zerr::kArchiveNotFound, {FileName});
  if (mode != fmCreate && inMemory_) Raise(zerr::kInMemoryCreateOnly);
  CloseArchive();
  fileMode_ = mode;
  OpenArchiveStreams();
  active_ = true;
  if (AfterOpen) AfterOpen(*this);
}

void TZaBaseArchiver::OpenArchiveAuto() {
  transactionDone_ = false;
  if (!inMemory_ && ExtractFileName(FileName).empty()) Raise(zerr::kAutoNameBlank);
  if (inMemory_ || !std::filesystem::exists(FileName)) {
    OpenArchive(fmCreate);
    return;
  }
  int fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  OpenArchive(fd >= 0 ? fmReadWriteDenyWrite : fmReadOnlyDenyNone);
}

void TZaBaseArchiver::OpenArchiveStreams() {
  failed_ = false;
  createdVolumes_.clear();
  readVolumes_.clear();
  if (fileMode_ == fmCreate || inMemory_) {
    CreateNewArchive();
    return;
  }
  OpenExistingArchive();
}

bool TZaBaseArchiver::HasStub() const {
  if (dir_ && dir_->StubSize > 0) return true;
  if (!SFXStub.empty()) return true;
  const std::string name = FileName;
  return name.size() >= 4 && WildcardMatch(name.substr(name.size() - 4), ".exe", true);
}

std::string TZaBaseArchiver::VolumeName(int index, bool checkExists) const {
  return GetVolumeFileName(ExpandPath(workDir_, FileName), index, spanningMode_, SpanningOptions.AdvancedNaming,
                           HasStub(), checkExists);
}

void TZaBaseArchiver::CreateNewArchive() {
  dir_ = std::make_unique<TZaDirManager>();
  if (inMemory_) {
    if (MultiVolume()) Raise(zerr::kCustomStreamVolumes);
    sink_ = std::make_unique<MemorySink>();
  } else if (MultiVolume()) {
    // Volumes are written under their own names; the last one takes the
    // archive's name when the directory is written.
    finalFileName_ = ExpandPath(workDir_, FileName);
    volume_.Reset();
    try {
      OpenNewVolume(0);
    } catch (...) {
      ReleaseStreams();
      throw;
    }
  } else {
    // A new archive is written beside its final name and takes that name only
    // when it is complete (CloseArchive), so no half-written archive is ever
    // found under it.
    finalFileName_ = ExpandPath(workDir_, FileName);
    std::string pattern = ExtractFilePath(finalFileName_) + "." + ExtractFileName(finalFileName_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Raise(19, {FileName + " (" + std::strerror(errno) + ")"});
    ::fchmod(fd, 0660);
    tempFileName_ = name.data();
    sink_ = std::make_unique<FileSink>(fd, tempFileName_);
  }
  if (!SFXStub.empty()) {
    std::string stub;
    std::error_code error;
    if (!ReadWholeFile(SFXStub, stub, error)) {
      ReleaseStreams();
      Raise(11, {SFXStub});
    }
    if (MultiVolume()) {
      TZaVolumeNumberInfo first;
      first.SetFirst();
      const int64_t limit = SpanningOptions.GetVolumeSize(first);
      if (limit > 0 && int64_t(stub.size()) > limit) {
        DeleteCreatedVolumes();
        ReleaseStreams();
        Raise(zerr::kStubTooLarge);
      }
    }
    sink_->Truncate(0);
    sink_->Seek(0);
    WriteAll(stub.data(), stub.size());
    dir_->StubSize = stub.size();
  }
}

void TZaBaseArchiver::OpenExistingArchive() {
  spanningMode_ = TZaSpanningMode::smNone;
  volume_.Reset();
  finalFileName_ = ExpandPath(workDir_, FileName);
  const bool savedAllowDamaged = allowDamaged_;
  allowDamaged_ = false;
  bool found = false;
  try {
    sink_ = OpenVolumeFile(finalFileName_, false);
    volumeFileName_ = finalFileName_;
    dir_ = std::make_unique<TZaDirManager>();
    found = dir_->FindEndRecord(*sink_);
    DetectSpanningMode(found);
  } catch (...) {
    allowDamaged_ = savedAllowDamaged;
    ReleaseStreams();
    throw;
  }
  allowDamaged_ = savedAllowDamaged;
  if (!found && !allowDamaged_) {
    ReleaseStreams();
    Raise(zerr::kNoEndRecord);
  }
  DirectoryReadOptions options;
  options.oemFileNames = Options.OEMFileNames;
  options.allowDamaged = allowDamaged_;
  options.multiVolume = MultiVolume();
  options.openVolume = [this](uint32_t number) -> ZipSink& { return OpenVolumeForReading(number); };
  try {
    dir_->ReadCentralDirectory(*sink_, options);
  } catch (const EZaException& e) {
    ReleaseStreams();
    // The component's name goes in front of the message.
    if (Name.empty()) throw;
    Raise(e.NativeError());
  } catch (...) {
    ReleaseStreams();
    throw;
  }
  readVolumes_.clear();
  volume_.LastNumber = int32_t(dir_->LastVolume);
  volume_.SetLast();
}

void TZaBaseArchiver::DetectSpanningMode(bool endRecordFound) {
  // This system knows no removable drives: an archive without end record is
  // read as a single file (and rebuilt from its local headers).
  spanningMode_ = TZaSpanningMode::smNone;
  if (!endRecordFound) return;
  const int n = dir_->EndRecord.thisVolume;
  if (n == 0 || n == 0xFFFF) return;
  spanningMode_ = TZaSpanningMode::smSplitting;
  if (std::filesystem::exists(VolumeName(n - 1, false))) return;
  SpanningOptions.AdvancedNaming = !SpanningOptions.AdvancedNaming;
  if (std::filesystem::exists(VolumeName(n - 1, false))) return;
  SpanningOptions.AdvancedNaming = !SpanningOptions.AdvancedNaming;
  spanningMode_ = FileName.find(".exe") != std::string::npos || FileName.find(".EXE") != std::string::npos
                      ? TZaSpanningMode::smNone
                      : TZaSpanningMode::smSpanning;
}

std::unique_ptr<FileSink> TZaBaseArchiver::OpenVolumeFile(const std::string& name, bool create) {
  int flags = O_CLOEXEC;
  if (create)
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  else if (fileMode_ == fmReadOnly || fileMode_ == fmReadOnlyDenyNone)
    flags |= O_RDONLY;
  else
    flags |= O_RDWR;
  int fd = ::open(name.c_str(), flags, 0660);
  if (fd < 0) {
    const int error = errno;
    if (create) Raise(19, {name + " (" + std::strerror(error) + ")"});
    if (error == ENOENT) Raise(zerr::kArchiveNotFound, {name});
    Raise(zerr::kCannotOpenFile, {name + " (" + std::strerror(error) + ")"});
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Raise(zerr::kCannotOpenFile, {name});
  }
  return std::make_unique<FileSink>(fd, name);
}

ZipSink& TZaBaseArchiver::OpenVolumeForReading(uint32_t number) {
  std::string name;
  bool cancel = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = FileName;
    if (number == 0)
      DoOnRequestFirstVolume(name, cancel);
    else if (int32_t(number) == volume_.LastNumber)
      DoOnRequestLastVolume(name, cancel);
    else
      DoOnRequestMiddleVolume(int(number), name, cancel);
    if (cancel || (name.empty() && spanningMode_ != TZaSpanningMode::smSpanning)) break;
    if (std::filesystem::exists(name)) {
      readVolumes_.push_back(OpenVolumeFile(name, false));
      return *readVolumes_.back();
    }
  }
  Raise(zerr::kVolumeRequestCancelled);
}

void TZaBaseArchiver::OpenNewVolume(int number) {
  TZaVolumeNumberInfo wanted;
  wanted.SetNumber(number);
  if (number == 0) wanted.SetFirst();
  const int64_t limit = SpanningOptions.GetVolumeSize(wanted);
  sink_.reset();
  // Asked again while the disk is too full, within a bound so that a handler
  // that never gives up cannot hang the update.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = FileName;
    bool cancel = false;
    DoOnRequestBlankVolume(number, name, cancel);
    if (cancel) Raise(zerr::kVolumeRequestCancelled);
    name = ExpandPath(workDir_, name);
    const uint64_t free = GetDiskFreeSpace(name);
    if (free > 65536 && (limit <= 0 || spanningMode_ == TZaSpanningMode::smSplitting || free >= uint64_t(limit))) {
      sink_ = OpenVolumeFile(name, true);
      volumeFileName_ = name;
      if (std::find(createdVolumes_.begin(), createdVolumes_.end(), name) == createdVolumes_.end())
        createdVolumes_.push_back(name);
      volume_.SetNumber(number);
      if (number == 0) volume_.SetFirst();
      return;
    }
    DoOnDiskFull(number, name, cancel);
    if (cancel) Raise(zerr::kVolumeRequestCancelled);
  }
  Raise(zerr::kDiskFull);
}

void TZaBaseArchiver::KeepTogetherOnVolume(uint64_t size) {
  const int64_t limit = SpanningOptions.GetVolumeSize(volume_);
  const uint64_t used = sink_->Size();
  if (used == 0 || used == (volume_.IsFirst() ? dir_->StubSize : 0)) return;  // nothing to gain on a fresh volume
  uint64_t room = GetDiskFreeSpace(volumeFileName_);
  if (limit > 0) room = std::min<uint64_t>(room, used >= uint64_t(limit) ? 0 : uint64_t(limit) - used);
  if (room < size) OpenNewVolume(volume_.Number + 1);
}

void TZaBaseArchiver::WriteToVolumes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bool freshVolume = false;
  while (size > 0) {
    const int64_t limit = SpanningOptions.GetVolumeSize(volume_);
    const uint64_t used = sink_->Size();
    uint64_t avail = GetDiskFreeSpace(volumeFileName_);
    if (limit > 0) avail = std::min<uint64_t>(avail, used >= uint64_t(limit) ? 0 : uint64_t(limit) - used);
    if (avail == 0) {
      // Not even a fresh volume takes a byte: the write cannot complete.
      if (freshVolume) Raise(zerr::kWriteError);
      OpenNewVolume(volume_.Number + 1);
      freshVolume = true;
      continue;
    }
    const size_t n = size_t(std::min<uint64_t>(avail, size));
    sink_->Seek(used);
    if (!WriteBufferWithRetry(p, n)) Raise(zerr::kWriteError);
    p += n;
    size -= n;
    freshVolume = false;
    if (size > 0) {
      if (spanningMode_ == TZaSpanningMode::smSpanning) sink_->Flush();
      OpenNewVolume(volume_.Number + 1);
      freshVolume = true;
    }
  }
}

bool TZaBaseArchiver::CopyToVolumes(ZipSink& source, uint64_t from, uint64_t count, bool showProgress) {
  bool cancel = false;
  if (showProgress) {
    DoOnCopyTempFileProgress(0, TZaProgressPhase::ppStart, cancel);
    if (cancel) return false;
  }
  std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(count, 1000000)));
  for (uint64_t done = 0; done < count;) {
    const size_t n = size_t(std::min<uint64_t>(buffer.size(), count - done));
    if (source.ReadAt(from + done, buffer.data(), n) != n) Raise(zerr::kWriteError);
    WriteToVolumes(buffer.data(), n);
    done += n;
    if (showProgress) {
      DoOnCopyTempFileProgress(double(done) * 100.0 / double(count), TZaProgressPhase::ppProcess, cancel);
      if (cancel) return false;
    }
  }
  if (showProgress) DoOnCopyTempFileProgress(100, TZaProgressPhase::ppEnd, cancel);
  return true;
}

bool TZaBaseArchiver::StoreItemOnVolumes(int index, TZaAction& action) {
  // The entry is written whole into a temporary file first (its header is
  // rewritten after the data), then copied onto the volumes.
  std::string folder = TempDir.empty() ? paths::TempFolder().string() : TempDir;
  std::string pattern = AddTrailingDelimiter(folder) + "FCXXXXXX";
  std::vector<char> tempName(pattern.begin(), pattern.end());
  tempName.push_back('\0');
  int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) Raise(19, {pattern});
  struct Remove {
    std::string name;
    ~Remove() { ::unlink(name.c_str()); }
  } remove{tempName.data()};
  std::unique_ptr<ZipSink> volumeSink = std::move(sink_);
  sink_ = std::make_unique<FileSink>(fd, tempName.data());
  bool stored = false;
  try {
    stored = StoreItem(index, action);
  } catch (...) {
    sink_ = std::move(volumeSink);
    throw;
  }
  std::unique_ptr<ZipSink> temp = std::move(sink_);
  sink_ = std::move(volumeSink);
  if (!stored || cancel_) return stored;
  uint8_t header[kLocalHeaderSize];
  if (temp->ReadAt(0, header, sizeof header) != sizeof header) Raise(zerr::kWriteError);
  const uint64_t headerLength = kLocalHeaderSize + Get16(header + 26) + Get16(header + 28);
  KeepTogetherOnVolume(headerLength);
  TDirItem& item = dir_->Dir.ItemRef(index);
  const uint64_t position = sink_->Size();
  const uint32_t volume = uint32_t(volume_.Number);
  item.DiskNumberStart32 = volume;
  item.diskNumberStart = volume > 0xFFFE ? kSaturated16 : uint16_t(volume);
  item.LocalHeaderOffset64 = position;
  if (position >= kSaturated32 || item.localHeaderOffset == kSaturated32) {
    item.localHeaderOffset = kSaturated32;
    item.IsZip64 = true;
  } else {
    item.localHeaderOffset = uint32_t(position);
  }
  CopyToVolumes(*temp, 0, headerLength, false);
  if (!CopyToVolumes(*temp, headerLength, temp->Size() - headerLength, true)) action = TZaAction::fxaAbort;
  return true;
}

void TZaBaseArchiver::FinishVolumes() {
  // The file written last becomes the last volume, under the archive's name.
  const std::string last = VolumeName(-1, false);
  if (volumeFileName_ == last) return;
  auto* file = dynamic_cast<FileSink*>(sink_.get());
  if (file && Options.FlushBuffers) file->Flush();
  sink_.reset();
  if (::rename(volumeFileName_.c_str(), last.c_str()) != 0) Raise(19, {last + " (" + std::strerror(errno) + ")"});
  std::replace(createdVolumes_.begin(), createdVolumes_.end(), volumeFileName_, last);
  volumeFileName_ = last;
  fileMode_ = fmReadWriteDenyWrite;
  sink_ = OpenVolumeFile(last, false);
  sink_->Seek(sink_->Size());
  fileMode_ = fmCreate;
}

void TZaBaseArchiver::DeleteCreatedVolumes() {
  sink_.reset();
  for (const auto& name : createdVolumes_) ::unlink(name.c_str());
  createdVolumes_.clear();
}

void TZaBaseArchiver::ReleaseStreams() {
  sink_.reset();
  dir_.reset();
  readVolumes_.clear();
  if (!tempFileName_.empty()) {
    ::unlink(tempFileName_.c_str());
    tempFileName_.clear();
  }
  active_ = false;
}

void TZaBaseArchiver::FinishArchiveFile() {
  auto* file = dynamic_cast<FileSink*>(sink_.get());
  if (!file) return;
  const bool writable = fileMode_ != fmReadOnly && fileMode_ != fmReadOnlyDenyNone;
  if (Options.FlushBuffers && writable && !file->Flush()) Raise(zerr::kWriteError);
  if (!file->Close()) Raise(zerr::kWriteError);
  // An archive opened in place or written in volumes is where it belongs.
  if (tempFileName_.empty()) return;
  if (::rename(tempFileName_.c_str(), finalFileName_.c_str()) != 0)
    Raise(19, {finalFileName_ + " (" + std::strerror(errno) + ")"});
  tempFileName_.clear();
  if (Options.FlushBuffers) {
    int dfd = ::open(ExtractFilePath(finalFileName_).empty() ? "." : ExtractFilePath(finalFileName_).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
}

void TZaBaseArchiver::CloseArchive() {
  if (!active_) {
    ReleaseStreams();
    return;
  }
  try {
    if (updateLevel_ > 0) CommitArchiveUpdate();
    if (!failed_ && sink_->Size() == dir_->StubSize) {
      sink_->Seek(dir_->StubSize);
      WriteCentralDirectoryAtEnd();
    }
    if (failed_) {
      // The update failed or was cancelled: the archive is not put in place
      // (an existing file of that name stays as it was).
      ReleaseStreams();
      return;
    }
    FinishArchiveFile();
  } catch (...) {
    ReleaseStreams();
    throw;
  }
  ReleaseStreams();
}

void TZaBaseArchiver::BeginUpdate() {
  if (spanningMode_ != TZaSpanningMode::smNone && transactionDone_) Raise(zerr::kMultipleTransactions);
  if (updateLevel_ == 0) {
    if (!active_) OpenArchiveAuto();
    if (fileMode_ == fmReadOnly || fileMode_ == fmReadOnlyDenyNone) Raise(zerr::kReadOnly);
    // Existing volumes are read, never rewritten: a spanned or split archive
    // is written whole in the update that creates it.
    if (MultiVolume() && fileMode_ != fmCreate) Raise(zerr::kSpannedModification);
    for (int i = 0; i < dir_->Dir.Count(); ++i) dir_->Dir.ItemRef(i).Modified = false;
    dir_->SavedDir = dir_->Dir;
  }
  ++updateLevel_;
}

void TZaBaseArchiver::EndUpdate() {
  if (updateLevel_ == 1) {
    transactionDone_ = true;
    CommitArchiveUpdate();
    if (spanningMode_ != TZaSpanningMode::smNone && fileMode_ == fmCreate) fileMode_ = fmReadWriteDenyWrite;
  } else if (updateLevel_ > 1) {
    --updateLevel_;
  }
}

void TZaBaseArchiver::CancelUpdate() { updateLevel_ = 0; }

void TZaBaseArchiver::AddFiles(const std::string& fileMask, int searchAttr, const std::string& exclusionMask) {
  if (!active_) Raise(zerr::kNotOpen);
  if (spanningMode_ != TZaSpanningMode::smNone && updateLevel_ == 0 && dir_->Dir.Count() > 0)
    Raise(zerr::kSpannedModification);
  std::vector<std::string> masks{fileMask};
  std::vector<std::string> exclusions;
  if (!exclusionMask.empty()) exclusions.push_back(exclusionMask);
  // The archive never contains itself: neither under its final name nor as
  // the file being written.
  if (!inMemory_) {
    exclusions.push_back(ExpandPath(workDir_, FileName));
    if (!tempFileName_.empty()) exclusions.push_back(tempFileName_);
  }
  BeginUpdate();
  try {
    AddMatchingFiles(masks, searchAttr, Options.Recurse, false, exclusions);
    EndUpdate();
  } catch (...) {
    CancelUpdate();
    throw;
  }
}

// ---------------------------------------------------------------- events

void TZaBaseArchiver::DoOnOverallProgress(double progress, TZaProcessOperation op, TZaProgressPhase phase,
                                          bool& cancel) {
  cancel = false;
  if (OnOverallProgress) OnOverallProgress(*this, progress, op, phase, cancel);
}

void TZaBaseArchiver::DoOnFileProgress(const std::string& fileName, double progress, TZaProcessOperation op,
                                       TZaProgressPhase phase, bool& cancel) {
  cancel = false;
  if (OnFileProgress) OnFileProgress(*this, fileName, progress, op, phase, cancel);
}

void TZaBaseArchiver::DoOnConfirmOverwrite(const std::string& sourceFileName, std::string& destFileName,
                                           bool& confirm) {
  if (OnConfirmOverwrite) {
    OnConfirmOverwrite(*this, sourceFileName, destFileName, confirm);
    return;
  }
  int answer = Confirm(Format1("Overwrite file \"%s\" with \"%s\"", destFileName, sourceFileName),
                       {"Yes", "No", "No to all", "Yes to all"});
  confirm = answer == 0 || answer == 3;
  if (answer == 2) Options.OverwriteMode = TZaOverwriteMode::omNever;
  if (answer == 3) Options.OverwriteMode = TZaOverwriteMode::omAlways;
}

void TZaBaseArchiver::DoOnConfirmProcessFile(const std::string& fileName, TZaProcessOperation op, bool& confirm) {
  confirm = true;
  if (OnConfirmProcessFile) OnConfirmProcessFile(*this, fileName, op, confirm);
}

void TZaBaseArchiver::DoOnPassword(const std::string& fileName, std::string& newPassword, bool& skipFile) {
  if (OnPassword) {
    OnPassword(*this, fileName, newPassword, skipFile);
    return;
  }
  std::string value = newPassword;
  if (Prompts().password && Prompts().password(Format1("Password for \"%s\"", fileName), "Enter password: ", value)) {
    newPassword = value;
    skipFile = false;
  } else {
    skipFile = true;
  }
}

void TZaBaseArchiver::DoOnProcessFileFailure(const std::string& fileName, TZaProcessOperation op, int nativeError,
                                             int errorCode, const std::string& errorMessage, TZaAction& action) {
  action = TZaAction::fxaIgnore;
  if (OnProcessFileFailure) {
    OnProcessFileFailure(*this, fileName, op, nativeError, errorCode, errorMessage, action);
    return;
  }
  if (nativeError == 45) {
    action = TZaAction::fxaAbort;
  } else if (nativeError == zerr::kNameTooLong) {
    action = Confirm(errorMessage, {"Abort", "Ignore"}) == 1 ? TZaAction::fxaIgnore : TZaAction::fxaAbort;
  } else {
    int answer = Confirm(Format1("%s. File processing error, possibly disk is full", errorMessage),
                         {"Abort", "Retry", "Ignore"});
    action = answer == 1 ? TZaAction::fxaRetry : answer == 2 ? TZaAction::fxaIgnore : TZaAction::fxaAbort;
  }
}

void TZaBaseArchiver::DoOnDiskFull(int volumeNumber, const std::string& volumeFileName, bool& cancel) {
  if (OnDiskFull) {
    OnDiskFull(*this, volumeNumber + 1, volumeFileName, cancel);
    return;
  }
  // Only a spanned archive can turn to another disk.
  if (spanningMode_ != TZaSpanningMode::smSpanning) Raise(zerr::kDiskFull);
  TZaVolumeNumberInfo volume;
  volume.SetNumber(volumeNumber);
  if (volumeNumber == 0) volume.SetFirst();
  std::string text =
      "Disk is full. Required free space: %d bytes, but available only: %d bytes. Clean the disk or find another "
      "blank disk";
  text.replace(text.find("%d"), 2, std::to_string(SpanningOptions.GetVolumeSize(volume)));
  text.replace(text.find("%d"), 2, std::to_string(GetDiskFreeSpace(volumeFileName)));
  cancel = Confirm(text, {"OK", "Cancel"}) != 0;
}

void TZaBaseArchiver::DoOnCopyTempFileProgress(double progress, TZaProgressPhase phase, bool& cancel) {
  cancel = false;
  if (OnCopyTempFileProgress) OnCopyTempFileProgress(*this, progress, phase, cancel);
}

void TZaBaseArchiver::DoOnRequestBlankVolume(int volumeNumber, std::string& volumeFileName, bool& cancel) {
  if (volumeNumber < 0) volumeNumber = 0;
  volumeFileName = VolumeName(volumeNumber, false);
  cancel = false;
  if (OnRequestBlankVolume) {
    OnRequestBlankVolume(*this, volumeNumber + 1, volumeFileName, cancel);
  } else if (spanningMode_ == TZaSpanningMode::smSpanning) {
    cancel = Confirm("Please insert a blank disk #" + std::to_string(volumeNumber + 1), {"OK", "Cancel"}) != 0;
  }
}

void TZaBaseArchiver::DoOnRequestFirstVolume(std::string& volumeFileName, bool& cancel) {
  volumeFileName = VolumeName(0, !OnRequestFirstVolume);
  cancel = false;
  if (OnRequestFirstVolume) {
    OnRequestFirstVolume(*this, volumeFileName, cancel);
  } else if (spanningMode_ == TZaSpanningMode::smSpanning) {
    cancel = Confirm("Please insert the first disk", {"OK", "Cancel"}) != 0;
    volumeFileName = VolumeName(0, true);
  } else {
    cancel = !std::filesystem::exists(volumeFileName) && fileMode_ != fmCreate;
  }
}

void TZaBaseArchiver::DoOnRequestLastVolume(std::string& volumeFileName, bool& cancel) {
  volumeFileName = VolumeName(-1, true);
  cancel = false;
  if (OnRequestLastVolume) {
    OnRequestLastVolume(*this, volumeFileName, cancel);
  } else if (spanningMode_ == TZaSpanningMode::smSpanning) {
    cancel = Confirm("Please insert the last disk", {"OK", "Cancel"}) != 0;
    for (int asked = 0; !cancel && !std::filesystem::exists(volumeFileName) && asked < 100; ++asked)
      cancel = Confirm(Format1("File '%s' not found on inserted disk. Please insert last disk with required file",
                               volumeFileName),
                       {"OK", "Cancel"}) != 0;
  } else {
    cancel = !std::filesystem::exists(volumeFileName);
  }
}

void TZaBaseArchiver::DoOnRequestMiddleVolume(int volumeNumber, std::string& volumeFileName, bool& cancel) {
  volumeFileName = VolumeName(volumeNumber, !OnRequestMiddleVolume);
  cancel = false;
  if (OnRequestMiddleVolume) {
    OnRequestMiddleVolume(*this, volumeNumber + 1, volumeFileName, cancel);
  } else if (spanningMode_ == TZaSpanningMode::smSpanning) {
    cancel = Confirm("Please insert disk #" + std::to_string(volumeNumber + 1), {"OK", "Cancel"}) != 0;
    volumeFileName = VolumeName(volumeNumber, true);
  } else {
    cancel = !std::filesystem::exists(volumeFileName);
  }
}

void TZaBaseArchiver::DoOnStoreFile(std::string& fileName, int& fileAttr, std::string& comment,
                                    const std::string& originalFileName) {
  if (OnStoreFile) OnStoreFile(*this, fileName, fileAttr, comment, originalFileName);
}

void TZaBaseArchiver::DoOnSkipFile(const std::string& fileName, const std::string& reason) {
  if (OnSkipFile) OnSkipFile(*this, fileName, reason);
}

// ---------------------------------------------------------------- selection

void TZaBaseArchiver::AddMatchingFiles(const std::vector<std::string>& masks, int searchAttr, bool recurse, bool isMove,
                                       const std::vector<std::string>& exclusions) {
  std::lock_guard<std::recursive_mutex> guard(ArchiverSearchLock());
  const std::string previous = workDir_;
  workDir_ = ExpandPath(previous, BaseDir);
  try {
    SearchContext ctx;
    ctx.searchAttr = searchAttr;
    ctx.isMove = isMove;
    ctx.exclusions = exclusions;
    struct stat st;
    if (::stat(workDir_.c_str(), &st) == 0) ctx.chain.emplace_back(st.st_dev, st.st_ino);
    for (const auto& mask : masks) SearchMask(ctx, workDir_, mask, recurse);
  } catch (...) {
    workDir_ = previous;
    throw;
  }
  workDir_ = previous;
}

void TZaBaseArchiver::ResolveMaskPath(const std::string& mask, const std::string& folder, std::string& path,
                                      bool& isRelative) const {
  if (mask.empty()) return;
  const std::string f = AddTrailingDelimiter(ExpandPath(workDir_, folder));
  if (mask[0] == '/') {
    isRelative = false;
    path = mask.size() == 1 ? RemoveTrailingDelimiter(f) : mask;
  } else if (mask.rfind("./", 0) == 0) {
    isRelative = false;
    path = f + mask.substr(2);
  } else if (mask.find("../") != std::string::npos || mask == "..") {
    isRelative = false;
    path = ExpandPath(f, mask);
  } else {
    isRelative = true;
    path = f + mask;
  }
}

bool TZaBaseArchiver::MatchesMask(const std::string& path, const std::string& mask, bool isDirectory) const {
  if (mask == "*.*") return true;
  std::string p = RemoveTrailingDelimiter(path);
  std::string m = RemoveTrailingDelimiter(mask);
  if (m.empty()) return false;
  if (m[0] == '/') {
    // A full path: names on this system are case-sensitive.
    if (ExtractFilePath(p) == ExtractFilePath(m)) return WildcardMatch(p, m, false);
    return ExtractFileName(m) == "*.*" && p.rfind(ExtractFilePath(m), 0) == 0;
  }
  (void)isDirectory;
  if (m.find('/') == std::string::npos) return WildcardMatch(ExtractFileName(p), m, true);
  std::string relative = std::filesystem::path(p).lexically_relative(workDir_).string();
  return WildcardMatch(relative, m, true);
}

void TZaBaseArchiver::SearchMask(SearchContext& ctx, const std::string& folder, const std::string& mask, bool recurse) {
  std::string p;
  bool isRelative = false;
  ResolveMaskPath(mask, folder, p, isRelative);
  if (mask != p || HasWildcards(mask)) {
    const std::string dirPart = ExtractFilePath(p);
    const std::string filePart = ExtractFileName(p);
    std::vector<FolderEntry> entries;
    if (!ListFolder(dirPart, entries)) {
      const int saved = errno;
      EZaException failure(zerr::kCannotOpenFile, Name, {dirPart + " (" + std::strerror(saved) + ")"});
      TZaAction action = TZaAction::fxaIgnore;
      DoOnProcessFileFailure(dirPart, TZaProcessOperation::poAdd, failure.NativeError(), failure.ErrorCode(),
                             failure.what(), action);
      if (action == TZaAction::fxaAbort) throw failure;
      return;
    }
    const int fileAttr = ctx.searchAttr & ~0x10;
    for (const auto& e : entries) {
      if (e.statOk && S_ISDIR(e.st.st_mode)) continue;
      if (!WildcardMatch(e.name, filePart, true)) continue;
      const std::string full = dirPart + e.name;
      if (!e.statOk && e.statError == ENAMETOOLONG) {
        // Longer than the system allows: a failure of that file, as when it is opened.
        EZaException failure(zerr::kNameTooLong, Name, {full});
        TZaAction action = TZaAction::fxaIgnore;
        DoOnProcessFileFailure(full, TZaProcessOperation::poAdd, failure.NativeError(), failure.ErrorCode(),
                               failure.what(), action);
        if (action == TZaAction::fxaAbort) throw failure;
        continue;
      }
      if (!e.statOk) {
        DoOnSkipFile(full, std::string("cannot be read: ") + std::strerror(e.statError));
        continue;
      }
      if (!S_ISREG(e.st.st_mode)) {
        DoOnSkipFile(full, "not a regular file");
        continue;
      }
      const int attr = AttributesFromMode(e.st.st_mode);
      if ((attr & fileAttr) || (attr == 0 && (fileAttr & 0x27) == 0x27)) TryAddFoundEntry(ctx, full, false);
    }
    if (!(ctx.searchAttr & 0x10) && !recurse) return;
    for (const auto& e : entries) {
      if (!e.statOk || !S_ISDIR(e.st.st_mode)) continue;
      const std::string full = dirPart + e.name;
      const auto id = std::make_pair(e.st.st_dev, e.st.st_ino);
      if (std::find(ctx.chain.begin(), ctx.chain.end(), id) != ctx.chain.end()) {
        DoOnSkipFile(full, "a link back to a folder being archived");
        continue;
      }
      bool excluded = false;
      for (const auto& x : ctx.exclusions) excluded = excluded || MatchesMask(full, x, true);
      if (excluded) continue;
      ctx.chain.push_back(id);
      if ((ctx.searchAttr & 0x10) && (WildcardMatch(full, p, true) || WildcardMatch(full + ".", p, true))) {
        if (TryAddFoundEntry(ctx, full, true)) SearchMask(ctx, full, ExtractFileName(mask), true);
      } else if (recurse) {
        if (mask.find('/') != std::string::npos) {
          if (HasWildcards(mask)) SearchMask(ctx, full, filePart, true);
        } else {
          SearchMask(ctx, full, mask, true);
        }
      }
      ctx.chain.pop_back();
    }
  } else {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      if (ctx.searchAttr & 0x10) TryAddFoundEntry(ctx, p, true);
    } else if (S_ISREG(st.st_mode)) {
      TryAddFoundEntry(ctx, p, false);
    } else {
      DoOnSkipFile(p, "not a regular file");
    }
  }
}

bool TZaBaseArchiver::TryAddFoundEntry(SearchContext& ctx, const std::string& fullName, bool isFolder) {
  for (const auto& x : ctx.exclusions)
    if (MatchesMask(fullName, x, isFolder)) return false;
  bool confirm = true;
  DoOnConfirmProcessFile(fullName, ctx.isMove ? TZaProcessOperation::poMove : TZaProcessOperation::poAdd, confirm);
  if (!confirm) return true;
  int index = AddItem(isFolder ? AddTrailingDelimiter(fullName) : fullName);
  if (index < 0) return true;
  TDirItem& item = dir_->Dir.ItemRef(index);
  if (ctx.isMove) item.Operation = TZaProcessOperation::poMove;
  for (const auto& m : NoCompressionMasks)
    if (MatchesMask(fullName, m, isFolder)) {
      item.CompressionLevel = 0;
      item.method = item.ActualMethod = 0;
    }
  return true;
}

int TZaBaseArchiver::AddItem(const std::string& fileName) {
  const bool isFolder = !fileName.empty() && fileName.back() == '/';
  const std::string full = isFolder ? RemoveTrailingDelimiter(fileName) : fileName;
  std::string stored = MakeStoredName(full, workDir_, Options.StorePath);
  if (stored.empty()) return -1;
  if (isFolder) stored += '/';
  int attr = FileGetAttrSafe(full);
  if (attr < 0) attr = 0x20;
  std::string comment;
  DoOnStoreFile(stored, attr, comment, full);
  if (stored.empty()) return -1;
  int index = -1;
  TZaProcessOperation operation = TZaProcessOperation::poAdd;
  if (dir_->Dir.FindName(stored, index)) {
    bool replace = false;
    const TDirItem& old = dir_->Dir.GetItem(index);
    const int64_t age = FileAge(full);
    const uint32_t fileStamp = age >= 0 ? uint32_t(age) : 0;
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
    index = dir_->Dir.Count();
    dir_->Dir.SetCount(index + 1);
  }
  FillNewItem(index, full, stored, isFolder);
  TDirItem& item = dir_->Dir.ItemRef(index);
  item.Operation = operation;
  dir_->Dir.SetItemName(index, stored);
  item.externalAttributes = uint32_t(attr);
  item.Comment = comment;
  item.commentLength = uint16_t(std::min<size_t>(comment.size(), 0xFFFF));
  item.ExtraFields.clear();
  return index;
}

void TZaBaseArchiver::FillNewItem(int index, const std::string& fileName, const std::string& storedName,
                                  bool isFolder) {
  UpdateCompressionMethod();
  TDirItem& item = dir_->Dir.ItemRef(index);
  const std::string keepName = item.Name;  // the name index is updated by the caller
  item = TDirItem{};
  item.Name = keepName;
  struct stat st {};
  const bool found = ::stat(fileName.c_str(), &st) == 0;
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
    if (size >= kSaturated32 || Zip64Mode == TZip64Mode::zmAlways) {
      item.IsZip64 = true;
      item.uncompressedSize = kSaturated32;
      item.UncompressedSize64 = size;
    } else {
      item.uncompressedSize = uint32_t(size);
    }
  }
  if (isFolder) {
    item.method = item.ActualMethod = kMethodStored;
    item.crc32 = 0;
    item.flags = kFlagFolder;
  }
}

// ---------------------------------------------------------------- writing

bool TZaBaseArchiver::WriteBufferWithRetry(const void* data, size_t size) {
  while (true) {
    const uint64_t start = sink_->Position();
    const size_t written = sink_->Write(data, size);
    if (written == size) return true;
    const int error = sink_->LastError();
    if (error != ENOSPC && error != EDQUOT) Raise(zerr::kWriteError);
    bool cancel = true;
    DoOnDiskFull(-1, FileName, cancel);
    if (cancel) {
      cancel_ = true;
      return false;
    }
    sink_->Seek(start);
  }
}

void TZaBaseArchiver::WriteAll(const void* data, size_t size) {
  if (!WriteBufferWithRetry(data, size)) Raise(zerr::kWriteError);
}

class TZaBaseArchiver::VolumeTarget : public DirectoryTarget {
 public:
  explicit VolumeTarget(TZaBaseArchiver& archiver) : a_(archiver) {}
  void KeepTogether(size_t size) override { a_.KeepTogetherOnVolume(size); }
  void Write(const std::string& bytes) override { a_.WriteToVolumes(bytes.data(), bytes.size()); }
  uint64_t Position() override { return a_.sink_->Size(); }
  uint32_t Volume() override { return uint32_t(std::max(a_.volume_.Number, 0)); }

 private:
  TZaBaseArchiver& a_;
};

void TZaBaseArchiver::WriteCentralDirectoryAtEnd() {
  if (MultiVolume() && fileMode_ == fmCreate) {
    CentralDirectoryOptions options;
    options.oemFileNames = Options.OEMFileNames;
    VolumeTarget target(*this);
    dir_->WriteCentralDirectory(options, target);
    FinishVolumes();
    return;
  }
  const uint64_t start = sink_->Size();
  sink_->Seek(start);
  CentralDirectoryOptions options;
  options.oemFileNames = Options.OEMFileNames;
  dir_->WriteCentralDirectory(start, options,
                              [this](const std::string& bytes) { WriteAll(bytes.data(), bytes.size()); });
}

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
      if (::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) Raise(zerr::kCannotOpenFile, {item.SourceFileName});
      size = uint64_t(st.st_size);
    }
    // Folders and empty files carry no data, so they are never encrypted.
    const bool encrypted = !folder && size > 0 && !item.Password.empty();
    const bool aes = encrypted && EncryptionMethod != TZaCryptoAlgorithm::caPkzipClassic;
    if (!encrypted) item.flags &= uint16_t(~kFlagEncrypted);
    if (folder || size == 0) item.method = item.ActualMethod = kMethodStored;
    if (start >= kSaturated32 || Zip64Mode == TZip64Mode::zmAlways) {
      item.IsZip64 = true;
      item.localHeaderOffset = kSaturated32;
      item.LocalHeaderOffset64 = start;
    } else {
      item.localHeaderOffset = uint32_t(start);
      item.LocalHeaderOffset64 = start;
    }
    const bool bigSource = size >= kSaturated32;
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
    if (Zip64Mode == TZip64Mode::zmDisabled && item.IsZip64) Raise(zerr::kZip64NeededBefore, {item.SourceFileName});
    item.ExtraFields.clear();
    if (UnicodeFilenames) item.ExtraFields.push_back({kNucxHeaderId, TUnicodeExtendedInfo::MakeFieldData(item.Name)});
    int keyBits = 0;
    if (aes) {
      keyBits = EncryptionMethod == TZaCryptoAlgorithm::caAES_128   ? 128
                : EncryptionMethod == TZaCryptoAlgorithm::caAES_192 ? 192
                                                                    : 256;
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
      CompressItemData(source.fd, size, item, encrypted, complete);
      if (!complete) {
        sink_->Seek(start);
        sink_->Truncate(start);
        return false;
      }
      const uint64_t end = sink_->Position();
      sink_->Seek(start);
      header = LocalHeader(item, nameBytes, zip64Field);
      WriteAll(header.data(), header.size());
      sink_->Seek(end);
    }
    if (cancel_) return false;
    DoOnFileProgress(progressName, 100, item.Operation, TZaProgressPhase::ppEnd, cancel);
    if (cancel) cancel_ = true;
    return true;
  } catch (const EZaException& e) {
    if (!sink_) {
      action = TZaAction::fxaAbort;
      return false;
    }
    // Nothing of a failed entry stays in the archive.
    sink_->Seek(start);
    sink_->Truncate(start);
    lastFailure_ = std::make_shared<EZaException>(e);
    const std::string failedName = item.Operation == TZaProcessOperation::poUpdate ? item.Name : item.SourceFileName;
    DoOnProcessFileFailure(failedName, item.Operation, e.NativeError(), e.ErrorCode(), e.what(), action);
    return false;
  }
}

void TZaBaseArchiver::CompressItemData(int fd, uint64_t size, TDirItem& item, bool encrypted, bool& complete) {
  complete = false;
  const size_t blockSize = CompressionBufferSize(item.CompressionLevel);
  const bool deflating = item.ActualMethod == kMethodDeflate;
  const bool aes = encrypted && EncryptionMethod != TZaCryptoAlgorithm::caPkzipClassic;
  std::vector<uint8_t> in(size_t(std::min<uint64_t>(size, blockSize)));
  std::vector<uint8_t> out;
  uint64_t read = 0, written = 0;
  uint32_t crc = 0xFFFFFFFF;

  std::unique_ptr<TAESCryptoTransform> transform;
  ZipCryptoKeys keys{};
  uint32_t firstPassCrc = 0;
  if (encrypted) {
    // The traditional header needs the CRC-32 before the data: one pass over the file first.
    uint32_t r = 0xFFFFFFFF;
    for (uint64_t at = 0; at < size;) {
      size_t n = ReadAt(fd, in.data(), size_t(std::min<uint64_t>(in.size(), size - at)), at);
      if (n == 0) break;
      r = UpdateCrc32(r, in.data(), n);
      at += n;
    }
    firstPassCrc = ~r;
    std::vector<uint8_t> header;
    if (aes) {
      const int bits = EncryptionMethod == TZaCryptoAlgorithm::caAES_128   ? 128
                       : EncryptionMethod == TZaCryptoAlgorithm::caAES_192 ? 192
                                                                           : 256;
      transform = std::make_unique<TAESCryptoTransform>(bits, 2, item.ActualMethod);
      transform->SetTransformMode(TAESCryptoTransform::Mode::Encrypting);
      transform->Initialize(item.Password);
      header = transform->GetHeader();
    } else {
      header = MakeZipCryptoHeader(item.Password, firstPassCrc, keys);
    }
    if (!WriteBufferWithRetry(header.data(), header.size())) return;
    written += header.size();
  }

  z_stream z{};
  if (deflating) {
    int level = item.CompressionLevel;
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("error " + std::to_string(Z_STREAM_ERROR));
  }
  struct ZEnd {
    z_stream* z;
    bool on;
    ~ZEnd() {
      if (on) deflateEnd(z);
    }
  } zend{&z, deflating};

  currentItemSize_ = size;
  bool stopped = false;
  while (read < size) {
    currentItemDone_ = read;
    if (progressEnabled_) {
      bool cancel = false;
      DoOnFileProgress(item.SourceFileName, size ? double(read) * 100.0 / double(size) : 0, item.Operation,
                       TZaProgressPhase::ppProcess, cancel);
      if (cancel) {
        cancel_ = true;
        stopped = true;
        break;
      }
      DoOnOverallProgress(totalBytes_ ? double(bytesDone_ + read) * 100.0 / double(totalBytes_) : 50, overallOperation_,
                          TZaProgressPhase::ppProcess, cancel);
      if (cancel) {
        cancel_ = true;
        stopped = true;
        break;
      }
    }
    const size_t n = size_t(std::min<uint64_t>(blockSize, size - read));
    const size_t got = ReadAt(fd, in.data(), n, read);
    if (got < n) break;
    crc = UpdateCrc32(crc, in.data(), n);
    const bool last = read + n == size;
    const uint8_t* data = in.data();
    size_t length = n;
    if (deflating) {
      out.resize(deflateBound(&z, n) + 64);
      z.next_in = in.data();
      z.avail_in = uInt(n);
      size_t produced = 0;
      int result;
      do {
        if (out.size() - produced < 64) out.resize(out.size() * 2);
        z.next_out = out.data() + produced;
        z.avail_out = uInt(out.size() - produced);
        result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (result < 0 && result != Z_BUF_ERROR) throw std::runtime_error("error " + std::to_string(result));
        produced = out.size() - z.avail_out;
      } while (last ? result != Z_STREAM_END : (z.avail_out == 0 || z.avail_in > 0));
      data = out.data();
      length = produced;
    } else if (encrypted) {
      out.assign(in.begin(), in.begin() + long(n));
      data = out.data();
    }
    if (encrypted) {
      if (aes)
        transform->EncryptBlock(out.data(), length, out.data());
      else
        ZipCryptoEncryptBuffer(length, 0, out.data(), keys);
    }
    if (!WriteBufferWithRetry(data, length)) {
      stopped = true;
      break;
    }
    read += n;
    written += length;
  }
  bytesDone_ += size;
  if (stopped || cancel_) return;
  if (read < size) Raise(zerr::kShortRead, {std::to_string(size), std::to_string(read)});
  if (encrypted && ~crc != firstPassCrc) {
    // The file changed between the two passes: its encryption header would not fit the data.
    Raise(zerr::kShortRead, {std::to_string(size), std::to_string(read)});
  }
  if (aes) {
    std::vector<uint8_t> code = transform->GetAuthenticationCode();
    if (!WriteBufferWithRetry(code.data(), code.size())) return;
    written += code.size();
  }
  item.crc32 = ~crc;
  item.CompressedSize64 = written;
  item.UncompressedSize64 = size;
  const bool always = Zip64Mode == TZip64Mode::zmAlways;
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
  if (state.tail->ReadAt(from, header, sizeof header) != sizeof header || Get32(header) != kLocalHeaderSignature)
    Raise(zerr::kArchiveDamaged);
  uint64_t length = kLocalHeaderSize + Get16(header + 26) + Get16(header + 28) + saved.Compressed();
  if (saved.flags & kFlagDataDescriptor) {
    // The data descriptor behind the data goes along: with or without its
    // signature, with 64-bit sizes for a Zip64 entry.
    uint8_t mark[4] = {};
    const bool signed_ = state.tail->ReadAt(from + length, mark, 4) == 4 && Get32(mark) == kDataDescriptorSignature;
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
      std::string folder = TempDir.empty() ? paths::TempFolder().string() : TempDir;
      std::string pattern = AddTrailingDelimiter(folder) + "FCXXXXXX";
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back('\0');
      int fd = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd < 0) Raise(19, {pattern});
      state.tailName = name.data();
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

TZipArchiver::TZipArchiver() {
  zipFormat_ = true;
  Zip64Mode = TZip64Mode::zmDisabled;
  UpdateCompressionMethod();
}

}  // namespace vandrel::zip
