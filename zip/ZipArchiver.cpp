#include "zip/ZipArchiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/os/Paths.h"
#include "zip/DeflateAhead.h"

// The archiver's life cycle and properties: opening a new or an existing
// archive, the update levels, closing (where a new archive takes its name).
// Its other sections: ZipArchiverVolumes, ZipArchiverEvents,
// ZipArchiverSelection, ZipArchiverEntryWriter, ZipArchiverCommit.
namespace vandrel::zip {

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
  readVolumeFiles_.clear();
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

int TZaBaseArchiver::CreateUniqueFile(const std::string& pattern, std::string& name) {
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) name = buffer.data();
  return fd;
}

int TZaBaseArchiver::CreateTempFile(std::string& name) const {
  std::string folder = TempDir.empty() ? paths::TempFolder().string() : TempDir;
  std::string pattern = AddTrailingDelimiter(folder) + "FCXXXXXX";
  int fd = CreateUniqueFile(pattern, name);
  if (fd < 0) Raise(19, {pattern});
  return fd;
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
    // found under it. Taking the name also removes what a killed export of
    // the same archive left beside it.
    finalFileName_ = ExpandPath(workDir_, FileName);
    // The claim keeps its own descriptor, and with it the lock that tells
    // other writers this file is being written, until the archive is done.
    tempClaim_.emplace(finalFileName_);
    const int fd = tempClaim_->Descriptor() < 0 ? -1 : ::fcntl(tempClaim_->Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      const std::string reason =
          tempClaim_->Descriptor() < 0 ? tempClaim_->Error().message() : std::string(std::strerror(errno));
      if (tempClaim_->Descriptor() >= 0) ::unlink(tempClaim_->Path().c_str());
      tempClaim_.reset();
      Raise(19, {FileName + " (" + reason + ")"});
    }
    tempFileName_ = tempClaim_->Path().string();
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
  readVolumeFiles_.clear();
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

void TZaBaseArchiver::ReleaseStreams() {
  sink_.reset();
  dir_.reset();
  readVolumes_.clear();
  readVolumeFiles_.clear();
  if (!tempFileName_.empty()) {
    ::unlink(tempFileName_.c_str());
    tempFileName_.clear();
  }
  tempClaim_.reset();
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
  VANDREL_KILL_POINT("zip.archive-written");
  if (::rename(tempFileName_.c_str(), finalFileName_.c_str()) != 0)
    Raise(19, {finalFileName_ + " (" + std::strerror(errno) + ")"});
  VANDREL_KILL_POINT("zip.archive-renamed");
  tempFileName_.clear();
  tempClaim_.reset();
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

TZipArchiver::TZipArchiver() {
  zipFormat_ = true;
  Zip64Mode = TZip64Mode::zmDisabled;
  UpdateCompressionMethod();
}

}  // namespace vandrel::zip
