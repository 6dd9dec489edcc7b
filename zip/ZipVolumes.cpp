/*
 * Works out volume identity, size limits and file names for multi-volume archives, and measures
 * free disk space for the case where no fixed limit applies.
 */
#include "zip/ZipVolumes.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>

#include "zip/ZaUClasses.h"

namespace vandrel::zip {

// The last volume is tested first because its number may still be -1, leaving its kind as the only
// mark. Kinds are also compared when a has no number and is not last.
bool TZaVolumeNumberInfo::SameVolume(const TZaVolumeNumberInfo& a, const TZaVolumeNumberInfo& b) {
  if (a.IsLast()) return b.IsLast();
  if (a.IsFirst()) return b.IsFirst();
  if (a.Number < 0) return a.Kind == b.Kind;
  return a.Number == b.Number;
}

int64_t TZaSpanningOptions::GetVolumeSize(const TZaVolumeNumberInfo& volume) const {
  // An explicit first size wins over every VolumeSize setting, including vsAutoDetect.
  if (volume.IsFirst() && FirstVolumeSize > 0) return FirstVolumeSize;
  switch (VolumeSize) {
    case TZaVolumeSize::vsAutoDetect: return -1;
    case TZaVolumeSize::vsCustom: return customVolumeSize_;
    case TZaVolumeSize::vs1_44MB: return 1457664;
    // From here on a megabyte is 1048576 bytes, so 4700 of them make 4928307200, which needs 64
    // bits.
    case TZaVolumeSize::vs100MB: return 104857600;
    case TZaVolumeSize::vs200MB: return 209715200;
    case TZaVolumeSize::vs250MB: return 262144000;
    case TZaVolumeSize::vs600MB: return 629145600;
    case TZaVolumeSize::vs650MB: return 681574400;
    case TZaVolumeSize::vs700MB: return 734003200;
    case TZaVolumeSize::vs4700MB: return 4928307200LL;
  }
  return -1;
}

namespace {

std::string Numbered(const std::string& path, const std::string& base, unsigned n, const std::string& ext) {
  char digits[16];
  // Three digits are a minimum: 1 gives _001 and 1000 gives _1000.
  std::snprintf(digits, sizeof digits, "_%03u", n);
  return path + base + digits + ext;
}

}  // namespace

std::string GetVolumeFileName(const std::string& name, int index, TZaSpanningMode mode, bool advancedNaming,
                              bool hasStub, bool checkExists) {
  const std::string path = ExtractFilePath(name);
  const std::string file = ExtractFileName(name);
  const size_t dot = file.rfind('.');
  const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
  if (index < 0) {
    // The stub makes the first split volume an .exe, so the last one takes .zip: a.exe, a.z02,
    // a.zip.
    if (hasStub && mode == TZaSpanningMode::smSplitting) return path + base + ".zip";
    return name;
  }
  // Indexes count from 0 but names from 1, so index 0 becomes .z01 or _001.
  const unsigned n = unsigned(index) + 1;
  switch (mode) {
    case TZaSpanningMode::smNone: return name;
    case TZaSpanningMode::smSpanning: {
      if (hasStub) ext = ".exe";
      const std::string plain = path + base + ext;
      const std::string numbered = Numbered(path, base, n, ext);
      const std::string& first = advancedNaming ? numbered : plain;
      const std::string& other = advancedNaming ? plain : numbered;
      // When neither file exists, the preferred name is returned, so the caller can still report
      // or create it.
      if (checkExists && !std::filesystem::exists(first) && std::filesystem::exists(other)) return other;
      return first;
    }
    case TZaSpanningMode::smSplitting: {
      if (index == 0 && hasStub) return path + base + ".exe";
      if (advancedNaming) return Numbered(path, base, n, ext);
      char digits[16];
      std::snprintf(digits, sizeof digits, ".z%02u", n);
      return path + base + digits;
    }
  }
  return name;
}

uint64_t GetDiskFreeSpace(const std::string& name) {
  struct statvfs st;
  std::string target = name;
  // statvfs needs an existing path, so a new archive is measured through its folder, or the
  // current one when the name has no path.
  if (!std::filesystem::exists(target)) {
    target = ExtractFilePath(name);
    if (target.empty()) target = ".";
  }
  if (::statvfs(target.c_str(), &st) != 0) return 0;
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

}  // namespace vandrel::zip
