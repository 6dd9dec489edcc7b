/*
 * Writes an archive across a series of volume files and finds the right file when one is read.
 * StoreItemOnVolumes builds each entry in a temporary file and copies it through CopyToVolumes and
 * WriteToVolumes, which opens the next volume when the current one is full. The central directory
 * reaches WriteToVolumes through VolumeTarget, and FinishVolumes then gives the last file its
 * final name. sink_, volume_ and volumeFileName_ describe the current volume; OpenNewVolume sets
 * all three, so a volume must be open before anything is written.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/os/TemporaryFile.h"
#include "zip/ZipArchiver.h"

// The archiver's volumes: a spanned or split archive written across volume
// files (each entry through a temporary file, kept whole on one volume where
// it fits) and its volumes opened for reading.
namespace vandrel::zip {

// With create set, an existing file of that name is emptied. Otherwise the file must exist, and
// fileMode_ decides whether it is opened for writing too.
std::unique_ptr<FileSink> TZaBaseArchiver::OpenVolumeFile(const std::string& name, bool create) {
  int flags = O_CLOEXEC;
  if (create)
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  else if (fileMode_ == fmReadOnly || fileMode_ == fmReadOnlyDenyNone)
    flags |= O_RDONLY;
  else
    flags |= O_RDWR;
  int fd = ::open(name.c_str(), flags, kDataFileMode);
  if (fd < 0) {
    // Saved at once, since later calls may change errno.
    const int error = errno;
    if (create) Raise(19, {name + " (" + std::strerror(error) + ")"});
    if (error == ENOENT) Raise(zerr::kArchiveNotFound, {name});
    Raise(zerr::kCannotOpenFile, {name + " (" + std::strerror(error) + ")"});
  }
  struct stat st;
  // Refuses folders, devices and pipes. The descriptor is closed by hand because no sink holds it
  // yet.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Raise(zerr::kCannotOpenFile, {name});
  }
  return std::make_unique<FileSink>(fd, name);
}

// The sink returned belongs to readVolumes_ and lives only until the next call that opens a
// volume, which clears that list.
ZipSink& TZaBaseArchiver::OpenVolumeForReading(uint32_t number) {
  std::string name;
  bool cancel = false;
  // A name that leads to no file is asked for again, up to 100 times; a cancelled request leaves
  // the loop at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = FileName;
    // Zero is tested before LastNumber, so a set of a single volume is requested as the first one.
    if (number == 0)
      DoOnRequestFirstVolume(name, cancel);
    else if (int32_t(number) == volume_.LastNumber)
      DoOnRequestLastVolume(name, cancel);
    else
      DoOnRequestMiddleVolume(int(number), name, cancel);
    if (cancel || (name.empty() && spanningMode_ != TZaSpanningMode::smSpanning)) break;
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) {
      // Two volumes of one set are never one file: a set that says so is
      // damaged (and would have the same file opened once per volume).
      const std::pair<uint64_t, uint64_t> file{uint64_t(st.st_dev), uint64_t(st.st_ino)};
      // The file under the final name is kept for the last volume. Files are compared by device
      // and inode, which also catches one file reached by two names or links.
      struct stat last;
      if (int32_t(number) != volume_.LastNumber && ::stat(finalFileName_.c_str(), &last) == 0 &&
          st.st_dev == last.st_dev && st.st_ino == last.st_ino)
        Raise(zerr::kArchiveDamaged);
      for (const auto& [read, readFile] : readVolumeFiles_)
        if (read != number && readFile == file) Raise(zerr::kArchiveDamaged);
      readVolumeFiles_.emplace_back(number, file);
      // Each volume is read through before the next is asked for: one open at a time.
      readVolumes_.clear();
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
  // The finished volume is closed before the next is requested, since its disk may be taken out
  // now. If an exception follows, sink_ stays empty.
  sink_.reset();
  // Asked again while the disk is too full, within a bound so that a handler
  // that never gives up cannot hang the update.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = FileName;
    bool cancel = false;
    DoOnRequestBlankVolume(number, name, cancel);
    if (cancel) Raise(zerr::kVolumeRequestCancelled);
    // A handler may answer with a relative name; it is taken from the working folder.
    name = ExpandPath(workDir_, name);
    const uint64_t free = GetDiskFreeSpace(name);
    // Every volume needs more than 65536 free bytes, a spanned one also room for its full size.
    // With a limit of 1000000 and 500000 bytes free, a split volume is opened but a spanned one
    // goes to DoOnDiskFull. A limit of zero or less sets no size.
    if (free > 65536 && (limit <= 0 || spanningMode_ == TZaSpanningMode::smSplitting || free >= uint64_t(limit))) {
      sink_ = OpenVolumeFile(name, true);
      volumeFileName_ = name;
      // Several disks can carry a volume of the same name; the list holds each name once.
      if (std::find(createdVolumes_.begin(), createdVolumes_.end(), name) == createdVolumes_.end())
        createdVolumes_.push_back(name);
      // Set only after the file is open, so a refused or failed attempt leaves the old volume
      // number in place.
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
  // A first volume holding nothing but its stub counts as fresh too.
  if (used == 0 || used == (volume_.IsFirst() ? dir_->StubSize : 0)) return;  // nothing to gain on a fresh volume
  uint64_t room = GetDiskFreeSpace(volumeFileName_);
  // With a limit of 1000 and 900 bytes used, 100 remain, so a block of 150 moves to the next
  // volume. The test of used against limit keeps the unsigned subtraction from wrapping. A block
  // larger than a whole volume moves as well, and WriteToVolumes then divides it.
  if (limit > 0) room = std::min<uint64_t>(room, used >= uint64_t(limit) ? 0 : uint64_t(limit) - used);
  if (room < size) OpenNewVolume(volume_.Number + 1);
}

// Cuts the data wherever a volume ends: with a limit of 1000 and 900 bytes used, 250 bytes become
// 100 here and 150 on the next volume.
void TZaBaseArchiver::WriteToVolumes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bool freshVolume = false;
  while (size > 0) {
    const int64_t limit = SpanningOptions.GetVolumeSize(volume_);
    const uint64_t used = sink_->Size();
    uint64_t avail = GetDiskFreeSpace(volumeFileName_);
    if (limit > 0) avail = std::min<uint64_t>(avail, used >= uint64_t(limit) ? 0 : uint64_t(limit) - used);
    // Met when an earlier call filled the volume exactly. The next volume is opened only once
    // there are more bytes to write, so an exact fit leaves no empty volume behind.
    if (avail == 0) {
      // Not even a fresh volume takes a byte: the write cannot complete.
      if (freshVolume) Raise(zerr::kWriteError);
      OpenNewVolume(volume_.Number + 1);
      freshVolume = true;
      continue;
    }
    const size_t n = size_t(std::min<uint64_t>(avail, size));
    // Appends at the end wherever the sink's position was left.
    sink_->Seek(used);
    if (!WriteBufferWithRetry(p, n)) Raise(zerr::kWriteError);
    p += n;
    size -= n;
    // The flag is true only between opening a volume and writing its first byte; that is what
    // stops the loop from opening volume after volume without progress.
    freshVolume = false;
    if (size > 0) {
      // The disk may be taken out as soon as the next one is requested.
      if (spanningMode_ == TZaSpanningMode::smSpanning) sink_->Flush();
      OpenNewVolume(volume_.Number + 1);
      freshVolume = true;
    }
  }
}

// False means only that a progress handler cancelled; read and write failures are thrown.
bool TZaBaseArchiver::CopyToVolumes(ZipSink& source, uint64_t from, uint64_t count, bool showProgress) {
  bool cancel = false;
  if (showProgress) {
    DoOnCopyTempFileProgress(0, TZaProgressPhase::ppStart, cancel);
    if (cancel) return false;
  }
  // At most 1000000 bytes at a time. A count of zero skips the loop, so the percentage below never
  // divides by zero.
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
  // A cancel at this point is ignored, since everything has already been copied.
  if (showProgress) DoOnCopyTempFileProgress(100, TZaProgressPhase::ppEnd, cancel);
  return true;
}

bool TZaBaseArchiver::StoreItemOnVolumes(int index, TZaAction& action) {
  // The entry is written whole into a temporary file first (its header is
  // rewritten after the data), then copied onto the volumes.
  std::string tempName;
  int fd = CreateTempFile(tempName);
  // Removes the temporary file on every way out. Being declared before the sink that holds the
  // file, it is destroyed after it, so the file is closed first.
  struct Remove {
    std::string name;
    ~Remove() { ::unlink(name.c_str()); }
  } remove{tempName};
  // StoreItem writes to sink_, so the volume's sink is set aside and the temporary file takes its
  // place; both the normal path and the catch block put it back.
  std::unique_ptr<ZipSink> volumeSink = std::move(sink_);
  sink_ = std::make_unique<FileSink>(fd, tempName);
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
  // Offsets 26 and 28 hold the lengths of the name and the extra field: a 9-byte name and 20 extra
  // bytes after the fixed 30 give 59.
  const uint64_t headerLength = kLocalHeaderSize + LittleEndianU16(header + 26) + LittleEndianU16(header + 28);
  KeepTogetherOnVolume(headerLength);
  TDirItem& item = dir_->Dir.ItemRef(index);
  // Read only after KeepTogetherOnVolume, which may have moved on to another volume; taken
  // earlier, offset and number could point into the previous one.
  const uint64_t position = sink_->Size();
  const uint32_t volume = uint32_t(volume_.Number);
  item.DiskNumberStart32 = volume;
  // 0xFFFF is itself the marker for "see the wide field", so volume 65535 is already saturated and
  // its number stands in DiskNumberStart32 alone.
  item.diskNumberStart = volume > 0xFFFE ? kSaturated16 : uint16_t(volume);
  item.LocalHeaderOffset64 = position;
  // An offset already saturated stays so, even where the position on this volume is small.
  if (position >= kSaturated32 || item.localHeaderOffset == kSaturated32) {
    item.localHeaderOffset = kSaturated32;
    item.IsZip64 = true;
  } else {
    item.localHeaderOffset = uint32_t(position);
  }
  CopyToVolumes(*temp, 0, headerLength, false);
  // The header went first without progress, so that copy could not be cancelled. A cancel during
  // the data is reported through action, while the result still says the item was stored.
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
  // Keeps the list true to the disk, so DeleteCreatedVolumes finds the file under its new name.
  std::replace(createdVolumes_.begin(), createdVolumes_.end(), volumeFileName_, last);
  volumeFileName_ = last;
  fileMode_ = fmReadWriteDenyWrite;
  // Reopened without create, which would empty the volume just written, and moved to its end so
  // that further data is appended.
  sink_ = OpenVolumeFile(last, false);
  sink_->Seek(sink_->Size());
  fileMode_ = fmCreate;
}

void TZaBaseArchiver::DeleteCreatedVolumes() {
  sink_.reset();
  for (const auto& name : createdVolumes_) ::unlink(name.c_str());
  createdVolumes_.clear();
}

// Lets the directory writer use the volumes without knowing of them: its blocks are kept whole
// where they fit, and the position and number it reads back are those of the volume current at
// that moment.
class TZaBaseArchiver::VolumeTarget : public DirectoryTarget {
 public:
  explicit VolumeTarget(TZaBaseArchiver& archiver) : a_(archiver) {}
  void KeepTogether(size_t size) override { a_.KeepTogetherOnVolume(size); }
  void Write(const std::string& bytes) override { a_.WriteToVolumes(bytes.data(), bytes.size()); }
  uint64_t Position() override { return a_.sink_->Size(); }
  // Before a volume number is set it may be negative, which the cast would turn into a huge value.
  uint32_t Volume() override { return uint32_t(std::max(a_.volume_.Number, 0)); }

 private:
  TZaBaseArchiver& a_;
};

void TZaBaseArchiver::WriteCentralDirectoryOnVolumes() {
  CentralDirectoryOptions options;
  options.oemFileNames = Options.OEMFileNames;
  VolumeTarget target(*this);
  dir_->WriteCentralDirectory(options, target);
  // Has to come last: writing the directory may open further volumes, so only now is it known
  // which file is the last.
  FinishVolumes();
}

}  // namespace vandrel::zip
