#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using namespace vandrel::zip::test;

uint16_t U16(const std::string& b, uint64_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t U32(const std::string& b, uint64_t at) { return uint32_t(U16(b, at)) | uint32_t(U16(b, at + 2)) << 16; }

fs::path MakeTree(const std::string& hint) {
  fs::path root = MakeTempFolder(hint) / "data";
  test::WriteFileText(root / "a.txt", TextContent(40000, 1));
  test::WriteFileText(root / "big" / "noise.bin", NoiseContent(200000, 2));
  test::WriteFileText(root / "big" / "more.bin", NoiseContent(70000, 3));
  test::WriteFileText(root / "empty.db", "");
  for (int i = 0; i < 40; ++i)
    test::WriteFileText(root / "many" / ("file" + std::to_string(i) + ".txt"), TextContent(300, unsigned(i)));
  return root;
}

std::vector<std::string> ListNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SplitArchiveTest, VolumeNamesAndSizes) {
  const std::string a = "/x/archive.zip";
  struct Case {
    TZaSpanningMode mode;
    bool advanced, stub;
    int index;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {TZaSpanningMode::smSplitting, false, false, 0, "/x/archive.z01"},
      {TZaSpanningMode::smSplitting, false, false, 11, "/x/archive.z12"},
      {TZaSpanningMode::smSplitting, false, false, -1, a},
      {TZaSpanningMode::smSplitting, true, false, 0, "/x/archive_001.zip"},
      {TZaSpanningMode::smSplitting, true, false, 1, "/x/archive_002.zip"},
      {TZaSpanningMode::smSplitting, true, false, -1, a},
      {TZaSpanningMode::smSplitting, false, true, 0, "/x/archive.exe"},
      {TZaSpanningMode::smSplitting, false, true, 1, "/x/archive.z02"},
      {TZaSpanningMode::smSplitting, false, true, -1, a},
      {TZaSpanningMode::smSpanning, false, false, 3, a},
      {TZaSpanningMode::smSpanning, true, false, 3, "/x/archive_004.zip"},
      {TZaSpanningMode::smSpanning, false, true, 0, "/x/archive.exe"},
      {TZaSpanningMode::smNone, true, false, 2, a},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetVolumeFileName(a, c.index, c.mode, c.advanced, c.stub, false), c.expected)
        << int(c.mode) << c.advanced << c.stub << " " << c.index;
  EXPECT_EQ(GetVolumeFileName("/x/setup.exe", -1, TZaSpanningMode::smSplitting, false, true, false), "/x/setup.zip");

  TZaSpanningOptions options;
  options.SetCustomVolumeSize(1000);
  EXPECT_EQ(options.CustomVolumeSize(), 65536);
  TZaVolumeNumberInfo first, later;
  first.SetFirst();
  later.SetNumber(3);
  EXPECT_EQ(options.GetVolumeSize(first), -1);  // the free space decides
  options.VolumeSize = TZaVolumeSize::vs1_44MB;
  EXPECT_EQ(options.GetVolumeSize(first), 1457664);
  EXPECT_EQ(options.GetVolumeSize(later), 1457664);
  options.FirstVolumeSize = 100000;
  EXPECT_EQ(options.GetVolumeSize(first), 100000);
  EXPECT_EQ(options.GetVolumeSize(later), 1457664);
  options.VolumeSize = TZaVolumeSize::vs4700MB;
  EXPECT_EQ(options.GetVolumeSize(later), 4928307200LL);
}

// Writes a split archive at the smallest volume size and checks every
// volume, header and disk number, then lets the outside readers join and
// test it and reads it back.
TEST(SplitArchiveTest, SplitArchiveAtSmallVolumeSize) {
  fs::path root = MakeTree("split");
  fs::path out = root.parent_path() / "out";
  fs::create_directories(out);
  const fs::path archive = out / "archive.zip";
  TZipArchiver zip;
  zip.SetCompressionMode(6);
  zip.SetSpanningMode(TZaSpanningMode::smSplitting);
  zip.SpanningOptions.VolumeSize = TZaVolumeSize::vsCustom;
  zip.SpanningOptions.SetCustomVolumeSize(65536);
  std::vector<int> blanks;
  int copyEnds = 0;
  zip.OnRequestBlankVolume = [&](TZaBaseArchiver&, int number, std::string&, bool&) { blanks.push_back(number); };
  zip.OnCopyTempFileProgress = [&](TZaBaseArchiver&, double, TZaProgressPhase phase, bool&) {
    copyEnds += phase == TZaProgressPhase::ppEnd;
  };
  zip.FileName = archive.string();
  zip.OpenArchive(fmCreate);
  zip.BaseDir = root.parent_path().string();
  zip.AddFiles("data/*.*");
  zip.CloseArchive();

  const std::vector<std::string> names = ListNames(out);
  ASSERT_GE(names.size(), 5u);
  std::vector<std::string> expected;
  for (size_t i = 1; i < names.size(); ++i) expected.push_back("archive.z0" + std::to_string(i));
  expected.push_back("archive.zip");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  ASSERT_EQ(blanks.size(), names.size());
  for (size_t i = 0; i < blanks.size(); ++i) EXPECT_EQ(blanks[i], int(i) + 1);
  EXPECT_GT(copyEnds, 40);

  // The volumes in order; none above the limit.
  std::vector<std::string> volumes;
  for (size_t i = 1; i < names.size(); ++i)
    volumes.push_back(test::ReadFileText(out / ("archive.z0" + std::to_string(i))));
  volumes.push_back(test::ReadFileText(archive));
  for (const auto& v : volumes) EXPECT_LE(v.size(), 65536u);
  const std::string& last = volumes.back();
  const size_t end = last.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(U16(last, end + 4), volumes.size() - 1);  // number of this volume
  const uint16_t startVolume = U16(last, end + 6);
  const uint16_t count = U16(last, end + 10);
  EXPECT_EQ(count, 46);  // data/, three files, big/ with two, many/ with 40
  // Walk the central directory across the volumes: no header straddles two
  // volumes, and every local header is whole on the volume its entry names.
  uint32_t volume = startVolume;
  uint64_t at = U32(last, end + 16);
  std::vector<int> disksUsed(volumes.size(), 0);
  for (int i = 0; i < count; ++i) {
    if (at == volumes[volume].size()) {
      ++volume;
      at = 0;
    }
    ASSERT_LT(volume, volumes.size());
    const std::string& v = volumes[volume];
    ASSERT_LE(at + 46, v.size()) << i;
    ASSERT_EQ(U32(v, at), 0x02014B50u) << i;
    const uint64_t length = 46 + U16(v, at + 28) + U16(v, at + 30) + U16(v, at + 32);
    EXPECT_LE(at + length, v.size()) << "central header " << i << " straddles two volumes";
    const uint16_t disk = U16(v, at + 34);
    const uint32_t offset = U32(v, at + 42);
    ASSERT_LT(disk, volumes.size());
    ++disksUsed[disk];
    const std::string& lv = volumes[disk];
    ASSERT_LE(offset + 30, lv.size()) << "local header " << i << " straddles two volumes";
    EXPECT_EQ(U32(lv, offset), 0x04034B50u);
    EXPECT_LE(offset + 30 + U16(lv, offset + 26) + U16(lv, offset + 28), lv.size());
    EXPECT_EQ(lv.substr(offset + 30, U16(lv, offset + 26)), v.substr(at + 46, U16(v, at + 28)));
    at += length;
  }
  EXPECT_GT(disksUsed.back() + disksUsed[volumes.size() - 2], 0);
  EXPECT_GT(disksUsed[0], 0);

  // 7-Zip tests the volume set and extracts the tree unchanged. (Info-ZIP's
  // "zip -s 0" join is no witness here: it cuts entries that span more than
  // two volumes, its own split archives' as well.)
  auto s = RunCommand("cd " + Quote(out.string()) + " && 7zz t archive.zip 2>&1");
  EXPECT_EQ(s.exitCode, 0) << s.output;
  const fs::path extracted = out.parent_path() / "extracted";
  auto x = RunCommand("7zz x -y -o" + Quote(extracted.string()) + " " + Quote(archive.string()) + " 2>&1");
  ASSERT_EQ(x.exitCode, 0) << x.output;
  EXPECT_TRUE(Snapshot(extracted / "data") == Snapshot(root));
  const fs::path joined = out.parent_path() / "joined.zip";
  auto j = RunCommand("zip -q -s 0 " + Quote(archive.string()) + " --out " + Quote(joined.string()) + " 2>&1");
  ASSERT_EQ(j.exitCode, 0) << j.output;

  // Read back: the same entries as the joined archive holds.
  TZipArchiver back;
  back.FileName = archive.string();
  back.OpenArchive(fmReadWriteDenyWrite);
  EXPECT_EQ(back.SpanningMode(), TZaSpanningMode::smSplitting);
  TZipArchiver flat;
  flat.FileName = joined.string();
  flat.OpenArchive(fmReadOnly);
  ASSERT_EQ(back.Directory().Count(), flat.Directory().Count());
  for (int i = 0; i < back.Directory().Count(); ++i) {
    EXPECT_EQ(back.Directory().GetItem(i).Name, flat.Directory().GetItem(i).Name);
    EXPECT_EQ(back.Directory().GetItem(i).crc32, flat.Directory().GetItem(i).crc32);
  }
  // Existing volumes are never rewritten.
  try {
    back.BeginUpdate();
    FAIL() << "no error";
  } catch (const EZaException& e) {
    EXPECT_EQ(e.NativeError(), 52);
  }
}

TEST(SplitArchiveTest, InfoZipSplitArchiveIsRead) {
  fs::path root = MakeTree("izsplit");
  const fs::path dir = root.parent_path();
  auto r = RunCommand("cd " + Quote(dir.string()) +
                      " && zip -q -r -s 64k iz.zip data && zip -q -s 0 iz.zip --out flat.zip 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(fs::exists(dir / "iz.z01"));
  TZipArchiver split, flat;
  split.FileName = (dir / "iz.zip").string();
  split.OpenArchive(fmReadOnly);
  flat.FileName = (dir / "flat.zip").string();
  flat.OpenArchive(fmReadOnly);
  EXPECT_EQ(split.SpanningMode(), TZaSpanningMode::smSplitting);
  ASSERT_EQ(split.Directory().Count(), flat.Directory().Count());
  ASSERT_GT(split.Directory().Count(), 40);
  for (int i = 0; i < split.Directory().Count(); ++i) {
    EXPECT_EQ(split.Directory().GetItem(i).Name, flat.Directory().GetItem(i).Name);
    EXPECT_EQ(split.Directory().GetItem(i).Compressed(), flat.Directory().GetItem(i).Compressed());
  }
  // A missing middle volume: the request is cancelled and the open fails.
  fs::path volumes = dir / "volumes";
  fs::create_directories(volumes);
  int lastVolume = 0;
  for (int i = 1; fs::exists(dir / ("iz.z0" + std::to_string(i))); ++i) lastVolume = i;
  ASSERT_GE(lastVolume, 2);
  fs::remove(dir / ("iz.z0" + std::to_string(lastVolume)));
  TZipArchiver broken;
  broken.FileName = (dir / "iz.zip").string();
  try {
    broken.OpenArchive(fmReadOnly);
    // The directory may lie wholly on the last volume; then it opens.
    EXPECT_GT(broken.Directory().Count(), 0);
  } catch (const EZaException& e) {
    EXPECT_TRUE(e.NativeError() == 45 || e.NativeError() == 44) << e.what();
  }
}

// Spanning: every disk holds a file of the archive's name. The handlers
// stand in for the disks: each volume goes to its own folder, and reading
// asks for the disks again.
TEST(SplitArchiveTest, SpannedArchiveAsksForEveryDisk) {
  fs::path root = MakeTree("span");
  // Long names, so that the directory itself spans disks.
  for (int i = 0; i < 300; ++i) test::WriteFileText(root / "long" / (std::string(200, 'n') + std::to_string(i)), "x");
  const fs::path disks = root.parent_path() / "disks";
  auto disk = [&](int number) {
    fs::create_directories(disks / std::to_string(number));
    return (disks / std::to_string(number) / "archive.zip").string();
  };
  const fs::path archive = root.parent_path() / "archive.zip";
  std::vector<int> asked;
  {
    TZipArchiver zip;
    zip.SetSpanningMode(TZaSpanningMode::smSpanning);
    zip.SpanningOptions.VolumeSize = TZaVolumeSize::vsCustom;
    zip.SpanningOptions.SetCustomVolumeSize(65536);
    zip.OnRequestBlankVolume = [&](TZaBaseArchiver&, int number, std::string& name, bool&) {
      EXPECT_EQ(name, archive.string());  // the same name on every disk
      asked.push_back(number);
      name = disk(number);
    };
    zip.FileName = archive.string();
    zip.OpenArchive(fmCreate);
    zip.BaseDir = root.string();
    zip.AddFiles("*.*");
    zip.CloseArchive();
  }
  ASSERT_GE(asked.size(), 4u);
  // The disk written last was moved to the archive's own name.
  EXPECT_TRUE(fs::exists(archive));
  EXPECT_FALSE(fs::exists(disk(int(asked.size()))));
  TZipArchiver back;
  std::vector<int> requested;
  back.OnRequestMiddleVolume = [&](TZaBaseArchiver&, int number, std::string& name, bool&) {
    requested.push_back(number);
    name = disk(number);
  };
  back.OnRequestFirstVolume = [&](TZaBaseArchiver&, std::string& name, bool&) {
    requested.push_back(1);
    name = disk(1);
  };
  back.FileName = archive.string();
  back.OpenArchive(fmReadOnly);
  EXPECT_EQ(back.SpanningMode(), TZaSpanningMode::smSpanning);
  EXPECT_EQ(back.Directory().Count(), 46 + 301);
  ASSERT_FALSE(requested.empty());
  // A disk that cannot be had: the directory cannot be read, and a volume set
  // is not rebuilt from its local headers.
  TZipArchiver refused;
  refused.OnRequestMiddleVolume = [](TZaBaseArchiver&, int, std::string&, bool& cancel) { cancel = true; };
  refused.OnRequestFirstVolume = [](TZaBaseArchiver&, std::string&, bool& cancel) { cancel = true; };
  refused.FileName = archive.string();
  try {
    refused.OpenArchive(fmReadOnly);
    ADD_FAILURE() << "no error";
  } catch (const EZaException& e) {
    EXPECT_EQ(e.NativeError(), 44);
  }
}

TEST(SplitArchiveTest, CancelledSplitArchiveLeavesNoVolumesAndOneUpdateOnly) {
  fs::path root = MakeTree("splitcancel");
  fs::path out = root.parent_path() / "out";
  fs::create_directories(out);
  {
    TZipArchiver zip;
    zip.SetSpanningMode(TZaSpanningMode::smSplitting);
    zip.SpanningOptions.VolumeSize = TZaVolumeSize::vsCustom;
    zip.SpanningOptions.SetCustomVolumeSize(65536);
    zip.OnFileProgress = [](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                            TZaProgressPhase phase, bool& cancel) {
      cancel = phase == TZaProgressPhase::ppStart && ExtractFileName(name) == "more.bin";
    };
    zip.FileName = (out / "archive.zip").string();
    zip.OpenArchive(fmCreate);
    zip.BaseDir = root.string();
    zip.AddFiles("*.*");
    zip.CloseArchive();
    EXPECT_EQ(ListNames(out), std::vector<std::string>{});
  }
  {
    TZipArchiver zip;
    zip.SetSpanningMode(TZaSpanningMode::smSplitting);
    zip.FileName = (out / "archive.zip").string();
    zip.OpenArchive(fmCreate);
    zip.BaseDir = root.string();
    zip.AddFiles("a.txt");
    // One update writes the volume set; a second one is refused.
    const std::vector<std::pair<std::function<void()>, int>> refusals = {
        {[&] { zip.AddFiles("empty.db"); }, 52},
        {[&] { zip.BeginUpdate(); }, 62},
    };
    for (const auto& [call, code] : refusals) {
      try {
        call();
        ADD_FAILURE() << "no error for " << code;
      } catch (const EZaException& e) {
        EXPECT_EQ(e.NativeError(), code);
      }
    }
    zip.CloseArchive();
    // Without a volume limit the free space decides: one volume, the archive itself.
    EXPECT_EQ(ListNames(out), std::vector<std::string>{"archive.zip"});
    EXPECT_EQ(RunCommand("unzip -tqq " + Quote((out / "archive.zip").string())).exitCode, 0);
  }
  EXPECT_THROW(
      {
        TZipArchiver zip;
        zip.FileName = (out / "x.zip").string();
        zip.OpenArchive(fmCreate);
        zip.SetSpanningMode(TZaSpanningMode::smSplitting);
      },
      std::runtime_error);
}

// An end record that claims a long set of volumes on its own file: refused
// from what the record and the file say, before a volume is asked for or a
// byte of the directory allocated, and never by opening the one file again
// for every volume it claims.
TEST(SplitArchiveTest, AnEndRecordClaimingVolumesItCannotHaveIsRefusedBeforeOpeningThem) {
  auto endRecord = [](uint16_t thisVolume, uint16_t dirVolume, uint16_t entries, uint32_t dirSize) {
    std::string r("PK\x05\x06", 4);
    auto put16 = [&](uint16_t v) { r += char(v), r += char(v >> 8); };
    put16(thisVolume), put16(dirVolume), put16(entries), put16(entries);
    put16(uint16_t(dirSize)), put16(uint16_t(dirSize >> 16));
    put16(0), put16(0), put16(0);  // directory offset, comment length
    return r;
  };
  const struct {
    const char* what;
    std::string bytes;
    int asks;  // the volumes asked for before the refusal
  } cases[] = {
      {"22 bytes, volume 65534 of no entries", endRecord(65534, 0, 0, 0xFFFFFFF0), 0},
      {"5 MB, volume 65534 of no entries", std::string(5 << 20, '\0') + endRecord(65534, 0, 0, 0xFFFFFFF0), 0},
      {"more volumes than directory bytes", endRecord(65534, 0, 2, 200), 0},
      {"a directory larger than its entries can be", endRecord(3, 0, 2, 0x7FFFFFF0), 0},
      // Sizes that are plausible, but each earlier volume asked for is the
      // last volume's file again: refused at the first.
      {"every volume the same file", std::string(100, 'd') + endRecord(40, 0, 1, 100), 1},
  };
  const fs::path dir = MakeTempFolder("claims");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir / "claims.zip";
    test::WriteFileText(file, c.bytes);
    TZipArchiver zip;
    int asked = 0;
    zip.OnRequestMiddleVolume = [&](TZaBaseArchiver&, int, std::string& name, bool&) {
      ++asked;
      name = file.string();
    };
    zip.OnRequestFirstVolume = [&](TZaBaseArchiver&, std::string& name, bool&) {
      ++asked;
      name = file.string();
    };
    zip.FileName = file.string();
    try {
      zip.OpenArchive(fmReadOnly);
      ADD_FAILURE() << "opened";
    } catch (const EZaException& e) {
      EXPECT_TRUE(e.NativeError() == zerr::kArchiveDamaged || e.NativeError() == zerr::kOpenAborted) << e.what();
    }
    EXPECT_EQ(asked, c.asks);
    EXPECT_FALSE(zip.Active());
  }
}

}  // namespace
}  // namespace vandrel::zip
