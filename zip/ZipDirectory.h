#pragma once

// TZaDirManager: the archive's central directory, read and written.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zip/ZaUClasses.h"
#include "zip/ZipFormat.h"
#include "zip/ZipSink.h"

// The directory of an open archive: its entries in memory and the writing of
// the central directory and end records.
namespace vandrel::zip {

class TZaDirArray {
 public:
  TZaDirArray() = default;
  TZaDirArray(const TZaDirArray& other) { Assign(other); }
  TZaDirArray& operator=(const TZaDirArray& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  int Count() const { return int(items_.size()); }
  size_t Allocated() const { return allocated_; }
  void SetCount(int n);
  void Clear();
  const TDirItem& GetItem(int index) const;
  TDirItem& ItemRef(int index);
  void SetItem(int index, const TDirItem& item);
  void Delete(int index);
  void Assign(const TZaDirArray& source);
  bool FindName(const std::string& name, int& index);
  void SetItemName(int index, const std::string& name);

 private:
  std::vector<TDirItem> items_;
  TZaHashedStringList names_;
  size_t growStep_ = 500;
  size_t allocated_ = 0;
};

enum class TZip64Mode { zmDisabled, zmAuto, zmAlways };

struct CentralDirectoryOptions {
  bool oemFileNames = true;
};

// Writes bytes at the sink's position; raises on failure.
using DirectoryWriter = std::function<void(const std::string& bytes)>;

// Where the directory goes when it may be spread over volumes.
class DirectoryTarget {
 public:
  virtual ~DirectoryTarget() = default;
  // Makes sure the next `size` bytes land on one volume (moving on to the
  // next volume when they do not fit on this one).
  virtual void KeepTogether(size_t size) = 0;
  virtual void Write(const std::string& bytes) = 0;
  virtual uint64_t Position() = 0;  // within the current volume
  virtual uint32_t Volume() = 0;    // the current volume number
};

// The fixed part of the end record.
struct EndRecordFields {
  uint16_t thisVolume = 0, dirStartVolume = 0, entriesHere = 0, entriesTotal = 0;
  uint32_t dirSize = 0, dirOffset = 0;
  uint16_t commentLength = 0;
};
struct Zip64EndFields {
  uint32_t thisVolume = 0, dirStartVolume = 0;
  uint64_t entriesHere = 0, entriesTotal = 0, dirSize = 0, dirOffset = 0;
};
struct Zip64LocatorFields {
  uint32_t volume = 0;
  uint64_t offset = 0;
  uint32_t totalVolumes = 0;
};

// Gives the stream of one volume of a spanned or split archive (raising when
// it cannot be had).
using VolumeOpener = std::function<ZipSink&(uint32_t volume)>;

struct DirectoryReadOptions {
  bool oemFileNames = true;
  // A directory that cannot be read is rebuilt from the local headers.
  bool allowDamaged = true;
  bool multiVolume = false;
  VolumeOpener openVolume;  // with multiVolume
};

class TZaDirManager {
 public:
  TZaDirArray Dir;
  TZaDirArray SavedDir;
  std::string ArchiveComment;
  uint64_t StubSize = 0;
  uint64_t DirOffset = 0;  // where the central directory starts (in its volume)
  uint64_t DirSize = 0;

  // What the last open read, or the last directory written holds.
  EndRecordFields EndRecord;
  uint64_t EndRecordPosition = 0;
  Zip64EndFields Zip64End;
  Zip64LocatorFields Zip64Locator;
  bool IsZip64 = false;      // the archive read had a Zip64 locator
  bool Rebuilt = false;      // the directory was rebuilt from the local headers
  uint32_t StartVolume = 0;  // volume holding the start of the directory
  uint32_t LastVolume = 0;   // number of the last volume

  // Writes the central directory of Dir, the Zip64 records when needed and
  // the end record with the archive comment, starting at `start`.
  void WriteCentralDirectory(uint64_t start, const CentralDirectoryOptions& options, const DirectoryWriter& write);
  // The same onto a target that may span volumes.
  void WriteCentralDirectory(const CentralDirectoryOptions& options, DirectoryTarget& target);

  // Reading an existing archive.
  void ResetDirectory();
  // Finds the last valid end record in the last 65,600 bytes; fills
  // EndRecord, EndRecordPosition and ArchiveComment.
  bool FindEndRecord(ZipSink& stream);
  // Reads the directory of the archive whose last volume is `stream`; falls
  // back to rebuilding from the local headers when allowed.
  void ReadCentralDirectory(ZipSink& stream, const DirectoryReadOptions& options);
  void DetectStubSize(ZipSink& stream, uint64_t endPosition);
  void RebuildFromLocalHeaders(ZipSink& stream, const DirectoryReadOptions& options);

  static uint16_t Zip64ExtraSize(const TDirItem& item);
  static uint16_t CentralExtraSize(const TDirItem& item);

 private:
  // The steps of ReadCentralDirectory.
  void RebuildDirectory(ZipSink& stream, const DirectoryReadOptions& options);
  // Reads the Zip64 locator and end record when the end record has them;
  // gives the Zip64 end record's position (0 without them).
  uint64_t ReadZip64Records(ZipSink& stream, const DirectoryReadOptions& options);
  void ReadDirectoryEntries(ZipSink& stream, const DirectoryReadOptions& options, uint64_t zip64EndPosition);
  std::string ReadSpannedDirectory(ZipSink& stream, const DirectoryReadOptions& options, uint64_t dirSize);
  std::string ReadDirectoryBefore(ZipSink& stream, uint64_t dirEnd, uint64_t dirSize);
  // One entry of the directory's bytes at `at`, which moves past it.
  static TDirItem ParseCentralHeader(const std::string& bytes, size_t& at, bool oemFileNames);
  void MakeOffsetsAbsolute();
  bool EntriesLieInside(uint64_t size) const;
};

}  // namespace vandrel::zip
