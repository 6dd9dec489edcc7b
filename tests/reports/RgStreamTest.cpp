/*
 * Checks that a stream keeps its bytes in memory up to a limit, then moves them into a temporary
 * file it owns, and that a stream opened on an existing file leaves that file alone. The fixture
 * points TMPDIR at a fresh folder before each test, so a spilled file can be found and counted
 * there. Streams live in inner blocks where deletion matters, because the destructor does the
 * cleanup that is checked after the block.
 */
#include "reports/RgStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <filesystem>

#include "tests/support/TestSupport.h"

namespace vandrel::reports {
namespace {

namespace fs = std::filesystem;

// Counts direct entries of whatever kind, hidden ones too, so a leftover temporary file cannot go
// unnoticed.
int FilesIn(const fs::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

class TRgStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = vandrel::test::MakeTempFolder("spill");
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  // TMPDIR is process-wide, so it goes back to the shared test folder for the tests that follow.
  void TearDown() override { setenv("TMPDIR", (vandrel::test::TestRoot() / "tmp").c_str(), 1); }
  fs::path tmp_;
};

TEST_F(TRgStreamTest, PassingTheLimitMovesIntoAPrivateTemporaryFileAndDeletesIt) {
  QString spill;
  {
    TRgStream stream(10);
    stream.WriteBuffer("0123456789", 10);
    EXPECT_TRUE(stream.InMemory()) << "the limit itself is still memory";
    stream.SetPosition(4);
    // Ten bytes from position 4 end at 14, past the limit of 10. The first four old bytes must
    // survive the move and the other six are overwritten, giving "0123abcdefghij".
    stream.WriteBuffer("abcdefghij", 10);  // passes the limit mid-write
    ASSERT_FALSE(stream.InMemory());
    spill = stream.TempFileName();
    EXPECT_TRUE(QFile::exists(spill));
    EXPECT_TRUE(fs::path(spill.toStdString()).filename().string().starts_with("RGP"));
    EXPECT_EQ(fs::path(spill.toStdString()).parent_path(), tmp_);
    // Masking with perms::all leaves out the set-id and sticky bits, so the comparison is exactly
    // owner read and write.
    EXPECT_EQ(fs::status(spill.toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(stream.Position(), 14) << "the position stays where the write left it";
    stream.WriteBuffer("!", 1);
    EXPECT_EQ(stream.Size(), 15);
    QBuffer copy;
    copy.open(QIODevice::WriteOnly);
    stream.SaveToStream(copy);
    EXPECT_EQ(copy.data(), QByteArray("0123abcdefghij!"));
  }
  EXPECT_FALSE(QFile::exists(spill));
  EXPECT_EQ(FilesIn(tmp_), 0);
}

TEST_F(TRgStreamTest, AStreamOnAFileNeverDeletesIt) {
  const fs::path file = tmp_ / "pages.rgp";
  vandrel::test::WriteFileText(file, "page bytes");
  {
    TRgStream stream(QString::fromStdString(file.string()));
    EXPECT_FALSE(stream.InMemory());
    // An empty temporary name tells a stream opened on a given file from one that spilled.
    EXPECT_TRUE(stream.TempFileName().isEmpty());
    char bytes[4];
    stream.ReadBuffer(bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), "page");
    EXPECT_THROW(stream.WriteBuffer("x", 1), EStreamError);
  }
  EXPECT_EQ(vandrel::test::ReadFileText(file), "page bytes");
}

TEST_F(TRgStreamTest, ReadingPastTheEndThrowsNamingTheFile) {
  const fs::path file = tmp_ / "short.rgp";
  vandrel::test::WriteFileText(file, "abc");
  TRgStream stream(QString::fromStdString(file.string()));
  char bytes[8];
  EXPECT_EQ(stream.Read(bytes, 8), 3) << "a plain read returns what is there";
  // The short read has used up the three bytes, so the position goes back before the strict read
  // is tried.
  stream.SetPosition(0);
  try {
    stream.ReadBuffer(bytes, 8);
    FAIL() << "no error";
  } catch (const EStreamError& error) {
    EXPECT_NE(std::string(error.what()).find("short.rgp"), std::string::npos) << error.what();
  }
  EXPECT_THROW(TRgStream(QStringLiteral("/nonexistent/x.rgp")), EStreamError);
}

}  // namespace
}  // namespace vandrel::reports
