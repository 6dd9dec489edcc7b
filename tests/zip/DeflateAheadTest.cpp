/*
 * Checks that files read and deflated ahead on a worker pool give the same bytes as encoding each
 * file by itself. DeflateAhead is built either from a list of files, where Take selects one by
 * path and open descriptor, or from a single descriptor, where no Take is needed; NextBlock then
 * hands out blocks until it returns null. The first tests join those blocks with an EntryEncoder,
 * and the last two go through the whole archiver, once comparing thread counts and once changing a
 * file while the archive is being written.
 */
#include "zip/DeflateAhead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/Crc32.h"
#include "zip/ZipArchiver.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using namespace vandrel::zip::test;

// Owns the descriptor and closes it at the end of the scope. Do not copy it: both copies would
// close the same number.
struct OpenFile {
  int fd;
  explicit OpenFile(const fs::path& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() { ::close(fd); }
};

// The entry data one stream of primed blocks gives for content.
std::vector<uint8_t> PrimedEntry(const std::string& content, int level) {
  EntryEncoderOptions options;
  options.deflate = true;
  // The reference has to use primed blocks as well, because one continuous deflate stream over the
  // same content gives different bytes.
  options.primedBlocks = true;
  options.level = level;
  return EncodeEntry(options, {reinterpret_cast<const uint8_t*>(content.data()), content.size()}).data;
}

// What NextBlock gives for the file taken, joined, with its CRC-32.
std::vector<uint8_t> TakeBlocks(DeflateAhead& ahead, uint32_t& crc) {
  // No level is set here: the blocks arrive already deflated, at the level their source asked for.
  // The encoder joins them and keeps the checksum.
  EntryEncoder encoder(EntryEncoderOptions{.deflate = true, .primedBlocks = true});
  std::vector<uint8_t> joined;
  while (DeflatedBlock* block = ahead.NextBlock()) {
    const auto bytes = encoder.EncodeDeflated(*block);
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  }
  // Read after the loop, as the checksum is complete once the last block has gone through.
  crc = encoder.Crc32();
  return joined;
}

TEST(DeflateAheadTest, FilesComeInOrderAsOneStreamEachAndSkippedOnesAreGivenUp) {
  const fs::path root = MakeTempFolder("ahead");
  // The first file, 2.5 MiB and 3 bytes, spans several blocks; the others are small, so the pool
  // can get well ahead of the file being taken.
  const std::vector<std::string> contents = {TextContent((5 << 19) + 3, 1), TextContent(3000, 2),
                                             NoiseContent(200000, 3), TextContent(40, 4)};
  std::vector<DeflateAhead::Source> sources;
  for (size_t i = 0; i < contents.size(); ++i) {
    const fs::path file = root / ("f" + std::to_string(i));
    test::WriteFileText(file, contents[i]);
    // The noise file gets level 1 and the rest 6, which shows that the level belongs to the file
    // and not to the run.
    sources.push_back({file.string(), i == 2 ? 1 : 6});
  }
  // A file that cannot be opened sits between the first and second. It is never taken, and must
  // not hold up those behind it.
  sources.insert(sources.begin() + 1, {(root / "missing").string(), 6});
  WorkerPool pool(3);
  DeflateAhead ahead(pool, sources);
  for (size_t i : {0u, 2u, 3u}) {  // the second file is skipped, as a failed entry is
    SCOPED_TRACE(i);
    OpenFile file(root / ("f" + std::to_string(i)));
    ASSERT_TRUE(ahead.Take((root / ("f" + std::to_string(i))).string(), file.fd));
    uint32_t crc = 0;
    EXPECT_EQ(TakeBlocks(ahead, crc), PrimedEntry(contents[i], i == 2 ? 1 : 6));
    // UpdateCrc32 works on the raw register, so it starts from all ones and its result is inverted
    // to get the usual CRC-32.
    EXPECT_EQ(crc, ~UpdateCrc32(0xFFFFFFFF, contents[i].data(), contents[i].size()));
  }
  // A file taken again, or never listed, was not read ahead.
  OpenFile again(root / "f0");
  EXPECT_FALSE(ahead.Take((root / "f0").string(), again.fd));
  // After a refused Take there is no current file, hence no block.
  EXPECT_EQ(ahead.NextBlock(), nullptr);
}

TEST(DeflateAheadTest, AFileChangedAfterItWasReadIsNotTaken) {
  const fs::path root = MakeTempFolder("ahead-changed");
  const fs::path first = root / "first", second = root / "second";
  test::WriteFileText(first, TextContent(1000, 1));
  test::WriteFileText(second, TextContent(1000, 2));
  WorkerPool pool(2);
  DeflateAhead ahead(pool, {{first.string(), 6}, {second.string(), 6}});
  OpenFile a(first);
  ASSERT_TRUE(ahead.Take(first.string(), a.fd));
  // Rewritten with 900 bytes in place of 1000, after the list was handed over. Blocks made from
  // the old content would no longer fit the file, so Take has to refuse.
  test::WriteFileText(second, TextContent(900, 3));
  OpenFile b(second);
  EXPECT_FALSE(ahead.Take(second.string(), b.fd));
}

TEST(DeflateAheadTest, OneFileAloneReadsThroughItsDescriptorAndStopsShort) {
  const fs::path root = MakeTempFolder("ahead-alone");
  const std::string content = TextContent((3 << 20) + 11, 5);
  test::WriteFileText(root / "f", content);
  WorkerPool pool(2);
  {
    OpenFile file(root / "f");
    // Declared after the file, so it is destroyed first and the descriptor stays open for as long
    // as it may be read.
    DeflateAhead ahead(pool, file.fd, content.size(), 6);
    uint32_t crc = 0;
    EXPECT_EQ(TakeBlocks(ahead, crc), PrimedEntry(content, 6));
  }
  // Told a larger size than the file holds: the last block comes back short.
  OpenFile file(root / "f");
  DeflateAhead ahead(pool, file.fd, content.size() + 5, 6);
  size_t blocks = 0;
  // Keeps the last block, whose inputSize is read after NextBlock has returned null.
  const DeflatedBlock* block = nullptr;
  while (DeflatedBlock* next = ahead.NextBlock()) {
    block = next;
    ++blocks;
  }
  // At level 6 the 3 MiB and 11 bytes make three full blocks of 1 MiB and a rest. The announced
  // size would give that rest 16 bytes, but the file ends after 11.
  ASSERT_EQ(blocks, 4u);
  EXPECT_EQ(block->inputSize, 11u);
}

TEST(DeflateAheadTest, ArchivesAreTheSameOnAnyNumberOfThreadsAndReadByEveryPeer) {
  // The input gets a folder of its own, with the archives written beside it, so that "*.*" does
  // not pick them up.
  const fs::path root = MakeTempFolder("ahead-archive") / "data";
  for (int i = 0; i < 30; ++i)
    test::WriteFileText(root / ("s" + std::to_string(i) + ".txt"), TextContent(100 + 700 * i, i + 1));
  test::WriteFileText(root / "big.txt", TextContent((5 << 19) + 17, 40));
  test::WriteFileText(root / "noise.bin", NoiseContent((2 << 20) + 5, 41));
  test::WriteFileText(root / "empty", "");
  std::vector<std::string> archives;
  // One thread is left out on purpose: it runs a single deflate stream through the file, whose
  // bytes differ from those of primed blocks.
  for (unsigned threads : {2u, 7u}) {
    const fs::path archive = root.parent_path() / ("t" + std::to_string(threads) + ".zip");
    TZipArchiver zip;
    zip.DeflateThreads = threads;
    zip.SetCompressionMode(6);
    zip.FileName = archive.string();
    zip.OpenArchive(fmCreate);
    zip.BaseDir = root.string();
    zip.AddFiles("*.*");
    zip.CloseArchive();
    archives.push_back(test::ReadFileText(archive));
    const std::string name = Quote(archive.string());
    EXPECT_EQ(RunCommand("unzip -tqq " + name + " 2>&1").exitCode, 0);
    EXPECT_EQ(RunCommand("7zz t " + name + " >/dev/null 2>&1").exitCode, 0);
    ScriptResult py =
        RunPython("import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).testzip())\n", {archive.string()});
    // testzip returns None when no member fails its checksum; otherwise it gives the name of the
    // first bad one.
    EXPECT_EQ(py.output, "None\n");
  }
  // No folders: a folder entry carries the time it was written.
  EXPECT_TRUE(archives[0] == archives[1]);
}

TEST(DeflateAheadTest, AFileChangedWhileEarlierOnesAreWrittenGoesInAsItIsThen) {
  const fs::path root = MakeTempFolder("ahead-late") / "data";
  test::WriteFileText(root / "a.txt", TextContent(5000, 1));
  test::WriteFileText(root / "b.txt", TextContent(6000, 2));
  const std::string later = TextContent(4000, 3);
  const fs::path archive = root.parent_path() / "late.zip";
  TZipArchiver zip;
  zip.DeflateThreads = 3;
  zip.SetCompressionMode(6);
  // b.txt has been read ahead by the time a.txt starts.
  zip.OnFileProgress = [&](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                           TZaProgressPhase phase, bool&) {
    // Runs inside AddFiles, before any of a.txt is written, and replaces the 6000 bytes of b.txt
    // with 4000 others. It captures root and later by reference, so both must live until the
    // archive is closed.
    if (phase == TZaProgressPhase::ppStart && name == (root / "a.txt").string())
      test::WriteFileText(root / "b.txt", later);
  };
  zip.FileName = archive.string();
  zip.OpenArchive(fmCreate);
  zip.BaseDir = root.string();
  zip.AddFiles("*.*");
  zip.CloseArchive();
  auto b = RunCommand("unzip -p " + Quote(archive.string()) + " b.txt");
  // The entry must hold the new content: whatever was deflated from the old b.txt has to be
  // dropped and the file read again.
  EXPECT_TRUE(b.output == later);
  EXPECT_EQ(RunCommand("unzip -tqq " + Quote(archive.string()) + " 2>&1").exitCode, 0);
}

}  // namespace
}  // namespace vandrel::zip
