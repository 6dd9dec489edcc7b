// Times opening and updating archives: a directory of 65,535 entries written
// by the archive component (the Zip64 threshold, checked here as the slow
// tier of the unit tests), opened, and grown by one file; and a split archive
// written at 1 MB volumes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace fs = std::filesystem;
using namespace vandrel::zip;
using namespace vandrel::zip::test;

namespace {

double Seconds(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "bench: check failed: %s\n", what);
  ++failures;
}

}  // namespace

int main() {
  vandrel::test::PrepareTestEnvironment();
  const fs::path work = vandrel::test::MakeTempFolder("openbench");
  // The small pass: archives far below the Zip64 threshold, so none has its records.
  const int last = vandrel::test::BenchCount(65535, 65);
  for (int count : {last - 1, last}) {
    const fs::path many = work / ("many" + std::to_string(count));
    fs::create_directories(many);
    for (int i = 0; i < count; ++i) test::WriteFileText(many / ("f" + std::to_string(i)), i % 2 ? "x" : "");
  }

  // 65,534 entries carry no Zip64 records; the 65,535th brings them.
  for (int count : {last - 1, last}) {
    const fs::path archive = work / ("n" + std::to_string(count) + ".zip");
    TZipArchiver zip;
    zip.FileName = archive.string();
    zip.OpenArchive(fmCreate);
    zip.BaseDir = (work / ("many" + std::to_string(count))).string();
    const double t = Seconds([&] {
      zip.AddFiles("*.*");
      zip.CloseArchive();
    });
    if (count == last) std::printf("write_65535_entries %.2f s\n", t);
    RawArchive a = ParseArchive(test::ReadFileText(archive));
    Check(a.zip64Records == (count >= 65535), "Zip64 end records exactly from 65,535 entries on");
    Check(a.endCount == (count >= 65535 ? 0xFFFF : count), "end record count");
  }

  const fs::path archive = work / ("n" + std::to_string(last) + ".zip");
  double open = 1e9;
  for (int run = 0; run < vandrel::test::BenchCount(3, 1); ++run) {
    TZipArchiver zip;
    zip.FileName = archive.string();
    open = std::min(open, Seconds([&] { zip.OpenArchive(fmReadOnly); }));
    Check(zip.Directory().Count() == last && !zip.DirectoryManager()->Rebuilt, "open 65,535 entries");
  }
  std::printf("open_65535_entries %.1f ms\n", open * 1000);

  test::WriteFileText(work / "src" / "extra.txt", TextContent(100000));
  TZipArchiver zip;
  zip.FileName = archive.string();
  const double append = Seconds([&] {
    zip.OpenArchive(fmReadWriteDenyWrite);
    zip.BaseDir = (work / "src").string();
    zip.AddFiles("extra.txt");
    zip.CloseArchive();
  });
  std::printf("open_append_close_65535_entries %.1f ms\n", append * 1000);
  Check(vandrel::test::RunCommand("unzip -tqq " + Quote(archive.string())).exitCode == 0, "unzip -t after append");

  // A split archive of 64 MB of incompressible data at 1 MB volumes.
  const int noiseMiB = vandrel::test::BenchCount(64, 2);
  test::WriteFileText(work / "big" / "noise.bin", NoiseContent(static_cast<size_t>(noiseMiB) << 20, 5));
  const fs::path out = work / "split";
  fs::create_directories(out);
  TZipArchiver split;
  split.SetCompressionMode(1);
  split.SetSpanningMode(TZaSpanningMode::smSplitting);
  split.SpanningOptions.VolumeSize = TZaVolumeSize::vsCustom;
  split.SpanningOptions.SetCustomVolumeSize(1 << 20);
  split.FileName = (out / "split.zip").string();
  const double tSplit = Seconds([&] {
    split.OpenArchive(fmCreate);
    split.BaseDir = (work / "big").string();
    split.AddFiles("noise.bin");
    split.CloseArchive();
  });
  std::printf("split_write_1MB_volumes %.1f MB/s\n", noiseMiB * 1.048576 / tSplit);
  Check(vandrel::test::RunCommand("cd " + Quote(out.string()) + " && 7zz t split.zip").exitCode == 0,
        "7z t of the split archive");
  return failures ? 1 : 0;
}
