#include "platform/os/DataFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/os/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// An export or a result file written over an earlier one that a person made
// world-readable, or new under a permissive umask: owner and group only.
TEST(DataFileTest, AFileOfDataIsOwnerAndGroupOnlyNewOrReplacingAWorldReadableOne) {
  const mode_t oldMask = ::umask(022);
  const fs::path folder = test::MakeTempFolder("datafile");
  const fs::path earlier = folder / "Vote result.rtf";
  test::WriteFileText(earlier, "old result");
  ::chmod(earlier.c_str(), 0644);
  for (const fs::path& path : {earlier, folder / "new.csv"}) {
    SCOPED_TRACE(path.string());
    DataFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.Open()) << file.errorString().toStdString();
    file.write("Ann Lee;Yes\n");
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::ReadFileText(path), "Ann Lee;Yes\n");
  }
  ::umask(oldMask);
}

// A report writer hands the file thousands of small pieces (a PDF's operators,
// a page's records): they reach the system in blocks, not one call each, and
// the file holds every byte in order. The file-fault seam is consulted at
// every write that goes to the system, so it counts them.
TEST(DataFileTest, SmallPiecesReachTheFileInBlocks) {
  const fs::path target = test::MakeTempFolder("blocks") / "report.pdf";
  int writes = 0;
  SetFileFaultHook([&](const fs::path& path) {
    if (path == target) ++writes;
    return FileFault::None;
  });
  std::string expected;
  DataFile file(QString::fromStdString(target.string()));
  ASSERT_TRUE(file.Open());
  for (int i = 0; i < 20000; ++i) {
    const std::string piece = std::to_string(i) + " 0 Td\n";
    ASSERT_EQ(file.write(piece.data(), static_cast<qint64>(piece.size())), static_cast<qint64>(piece.size()));
    expected += piece;
  }
  // A piece larger than a block goes whole, after what was gathered before it.
  const std::string image(DataFile::kBlockSize + 10, 'x');
  file.write(image.data(), static_cast<qint64>(image.size()));
  expected += image;
  ASSERT_TRUE(file.Commit()) << file.errorString().toStdString();
  SetFileFaultHook({});
  EXPECT_LE(writes, static_cast<int>(expected.size() / DataFile::kBlockSize) + 4);
  EXPECT_TRUE(test::ReadFileText(target) == expected);
}

// A full disk fails the write whose block meets it, so a long export stops
// there instead of running on to its commit; every later write fails too,
// the commit reports the disk's error, and nothing is put in place.
TEST(DataFileTest, ARefusedBlockFailsItsWriteEveryLaterOneAndTheCommit) {
  const fs::path target = test::MakeTempFolder("refused") / "report.pdf";
  SetFileFaultHook([&](const fs::path& path) { return path == target ? FileFault::DiskFull : FileFault::None; });
  DataFile file(QString::fromStdString(target.string()));
  ASSERT_TRUE(file.Open());
  const std::string piece(100, 'p');
  std::size_t sent = 0;
  while (file.write(piece.data(), static_cast<qint64>(piece.size())) > 0 && sent < 10 * DataFile::kBlockSize)
    sent += piece.size();
  EXPECT_LE(sent, DataFile::kBlockSize) << "the refused block was not seen when it was sent";
  EXPECT_EQ(file.write(piece.data(), static_cast<qint64>(piece.size())), -1);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.errorString().toStdString(), std::make_error_code(std::errc::no_space_on_device).message());
  SetFileFaultHook({});
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace vandrel
