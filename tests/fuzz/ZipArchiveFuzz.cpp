// Zip archives opened from any bytes: the directory reader on one volume and
// on a set of volumes, and the archiver's open of a file. Each ends in a
// directory or a named error, never reads outside what it was given, never
// opens a volume the end record could not have, a directory read whole
// (not rebuilt) places every entry's data inside the file, and one rebuilt
// from the local headers every entry's name and extra field.
//
// Input: one byte n, then n - 1 little-endian 32-bit sizes of the earlier
// volumes of a set, then the volumes' bytes (the last takes the rest). With
// n of 0 or 1 the whole input after the first byte is one file.
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipDirectory.h"

namespace {

using namespace vandrel::zip;

std::unique_ptr<MemorySink> Sink(const std::uint8_t* data, std::size_t size) {
  auto sink = std::make_unique<MemorySink>();
  if (size) sink->Write(data, size);
  sink->Seek(0);
  return sink;
}

void ReadSingle(MemorySink& file, bool allowDamaged) {
  TZaDirManager directory;
  DirectoryReadOptions options;
  options.allowDamaged = allowDamaged;
  try {
    directory.ReadCentralDirectory(file, options);
  } catch (const EZaException&) {
    return;
  }
  if (directory.Rebuilt) {
    // An entry read from a local header has the header's name and extra
    // field, and both lie inside the file.
    for (int i = 0; i < directory.Dir.Count(); ++i) {
      const auto& item = directory.Dir.GetItem(i);
      std::uint8_t lengths[4] = {};
      FUZZ_CHECK(file.ReadAt(item.LocalOffset() + 26, lengths, 4) == 4);
      FUZZ_CHECK(item.nameLength == (lengths[0] | lengths[1] << 8));
      FUZZ_CHECK(item.extraLength == (lengths[2] | lengths[3] << 8));
      FUZZ_CHECK(item.LocalOffset() + kLocalHeaderSize + item.nameLength + item.extraLength <= file.Size());
    }
    return;
  }
  for (int i = 0; i < directory.Dir.Count(); ++i) {
    const auto& item = directory.Dir.GetItem(i);
    FUZZ_CHECK(item.LocalOffset() + kLocalHeaderSize + item.Compressed() <= file.Size());
  }
}

void ReadSet(std::vector<std::unique_ptr<MemorySink>>& volumes) {
  TZaDirManager directory;
  DirectoryReadOptions options;
  options.multiVolume = true;
  const uint32_t last = uint32_t(volumes.size() - 1);
  // What the end record claims, read apart from the reader under test.
  TZaDirManager probe;
  const bool claims = probe.FindEndRecord(*volumes.back());
  const uint32_t claimed = probe.EndRecord.thisVolume;
  int opened = 0;
  options.openVolume = [&](uint32_t number) -> ZipSink& {
    // Only earlier volumes of the set the end record names, each once (the
    // one holding a Zip64 end record perhaps once more).
    FUZZ_CHECK(claims);
    FUZZ_CHECK(claimed == 0xFFFF || number < claimed);
    FUZZ_CHECK(++opened <= int(volumes.size()) + 2);
    if (number >= last) throw EZaException(zerr::kVolumeRequestCancelled);
    return *volumes[number];
  };
  try {
    directory.ReadCentralDirectory(*volumes.back(), options);
  } catch (const EZaException&) {
  }
}

void OpenFile(const std::uint8_t* data, std::size_t size) {
  const auto file = vandrel::fuzz::WriteScratchFile("archive.zip", data, size);
  TZipArchiver zip;
  int asked = 0;
  // Every earlier volume is asked for under the archive's own name: a set
  // that says so is refused at the first.
  zip.OnRequestFirstVolume = [&](TZaBaseArchiver&, std::string& name, bool&) {
    FUZZ_CHECK(++asked == 1);
    name = file.string();
  };
  zip.OnRequestMiddleVolume = [&](TZaBaseArchiver&, int, std::string& name, bool&) {
    FUZZ_CHECK(++asked == 1);
    name = file.string();
  };
  zip.OnRequestLastVolume = [&](TZaBaseArchiver&, std::string& name, bool& cancel) {
    name = file.string();
    cancel = false;
  };
  zip.FileName = file.string();
  try {
    zip.OpenArchive(fmReadOnly);
    zip.CloseArchive();
  } catch (const EZaException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] < 2 ? 1 : std::min<std::size_t>(data[0], 8);
  std::size_t at = 1;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (at + 4 > size) return 0;
    sizes.push_back(std::size_t(data[at]) | std::size_t(data[at + 1]) << 8 | std::size_t(data[at + 2]) << 16 |
                    std::size_t(data[at + 3]) << 24);
    at += 4;
  }
  std::vector<std::unique_ptr<MemorySink>> volumes;
  for (std::size_t s : sizes) {
    s = std::min(s, size - at);
    volumes.push_back(Sink(data + at, s));
    at += s;
  }
  volumes.push_back(Sink(data + at, size - at));
  if (count == 1) {
    ReadSingle(*volumes.back(), true);
    ReadSingle(*volumes.back(), false);
    OpenFile(data + at, size - at);
  } else {
    ReadSet(volumes);
  }
  return 0;
}
