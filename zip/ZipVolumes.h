#pragma once

// Split and spanned archives: volume numbers and spanning options.

#include <cstdint>
#include <string>

// Volumes of a spanned or split archive: which volume is meant, how large a
// volume may grow and what each one is called.
namespace vandrel::zip {

enum class TZaVolumeKind { VolumeFirst, VolumeLast, VolumeCustom, VolumeUnknown };

class TZaVolumeNumberInfo {
 public:
  TZaVolumeKind Kind = TZaVolumeKind::VolumeUnknown;
  int32_t Number = -1;      // -1: not yet determined
  int32_t LastNumber = -1;  // -1: not yet determined

  void Reset() {
    Kind = TZaVolumeKind::VolumeUnknown;
    Number = LastNumber = -1;
  }
  void SetFirst() {
    Number = 0;
    Kind = TZaVolumeKind::VolumeFirst;
  }
  void SetLast() {
    Number = LastNumber;
    Kind = TZaVolumeKind::VolumeLast;
  }
  void SetNumber(int32_t n) {
    Number = n;
    Kind = TZaVolumeKind::VolumeCustom;
  }
  bool IsFirst() const { return Number == 0; }
  bool IsLast() const { return LastNumber == -1 ? Kind == TZaVolumeKind::VolumeLast : Number == LastNumber; }
  static bool SameVolume(const TZaVolumeNumberInfo& a, const TZaVolumeNumberInfo& b);
};

enum class TZaVolumeSize {
  vsAutoDetect,
  vsCustom,
  vs1_44MB,
  vs100MB,
  vs200MB,
  vs250MB,
  vs600MB,
  vs650MB,
  vs700MB,
  vs4700MB
};

class TZaSpanningOptions {
 public:
  bool AdvancedNaming = false;
  int64_t FirstVolumeSize = 0;  // 0: like the others
  TZaVolumeSize VolumeSize = TZaVolumeSize::vsAutoDetect;
  int64_t CustomVolumeSize() const { return customVolumeSize_; }
  // Values below 65536 are raised to 65536.
  void SetCustomVolumeSize(int64_t size) { customVolumeSize_ = size < 65536 ? 65536 : size; }

  // The size limit of a volume; -1 when the free disk space decides.
  int64_t GetVolumeSize(const TZaVolumeNumberInfo& volume) const;

 private:
  int64_t customVolumeSize_ = 0;
};

enum class TZaSpanningMode { smNone, smSpanning, smSplitting };

// The file name of volume `index` of the archive `name` (-1: the last
// volume). Split volumes are called name.z01, name.z02 ... (lower case, as
// other programs on this system look for them), or name_001.zip ... with
// advanced naming; the last volume keeps the archive's name. With
// checkExists a spanned volume falls back to the other naming when only that
// file exists.
std::string GetVolumeFileName(const std::string& name, int index, TZaSpanningMode mode, bool advancedNaming,
                              bool hasStub, bool checkExists);

// Bytes available to this process on the file system holding `name` (or its
// folder when the file does not exist yet); 0 when unknown.
uint64_t GetDiskFreeSpace(const std::string& name);

}  // namespace vandrel::zip
