// Files the program writes hold delegate data: whatever the mode of the file
// they replace or copy, and whatever a permissive umask allows, they are
// owner and group only.

#include "platform/os/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/os/KillPoint.h"

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The umask of a typical desktop session for the life of the object.
struct Umask {
  mode_t old = ::umask(022);
  ~Umask() { ::umask(old); }
};

TEST(AtomicFileTest, WritesAndCopiesAreOwnerAndGroupOnlyWhateverTheOldFileOrTheSource) {
  const Umask umask;
  const fs::path folder = test::MakeTempFolder("modes");
  const fs::path source = folder / "template.DB";
  test::WriteFileText(source, "template");
  for (unsigned earlier : {0u, 0644u, 0666u, 0600u}) {
    SCOPED_TRACE(earlier);
    ::chmod(source.c_str(), earlier == 0 ? 0755 : earlier);
    const fs::path written = folder / ("written-" + std::to_string(earlier));
    const fs::path copied = folder / ("copied-" + std::to_string(earlier));
    if (earlier != 0) {
      test::WriteFileText(written, "old");
      test::WriteFileText(copied, "old");
      ::chmod(written.c_str(), earlier);
      ::chmod(copied.c_str(), earlier);
    }
    ASSERT_FALSE(WriteFileAtomically(written, "delegates"));
    ASSERT_FALSE(CopyFileAtomically(source, copied));
    EXPECT_EQ(ModeOf(written), 0640u);
    EXPECT_EQ(ModeOf(copied), 0640u);
    EXPECT_EQ(test::ReadFileText(copied), "template");
  }
  // A writer that asks for less gets it.
  ASSERT_FALSE(WriteFileAtomically(folder / "private", "x", 0600));
  EXPECT_EQ(ModeOf(folder / "private"), 0600u);
}

// A disk's write-back error: the file's syncs fail while its writes pass.
// Neither an atomic write nor a copy reports it written, and the file stays
// as it was; another file of the same folder is written as ever.
TEST(AtomicFileTest, ASyncThatFailsLeavesTheFileAsItWasAndSaysSo) {
  const fs::path folder = test::MakeTempFolder("syncs");
  const fs::path marker = folder / "FinishedVote.pending";
  test::WriteFileText(marker, "earlier");
  test::WriteFileText(folder / "source", "copied");
  SetFileFaultHook([](const fs::path& p) {
    return p.filename() == "FinishedVote.pending" ? FileFault::SyncError : FileFault::None;
  });
  const std::error_code written = WriteFileAtomically(marker, "later");
  const std::error_code copied = CopyFileAtomically(folder / "source", marker);
  const std::error_code other = WriteFileAtomically(folder / "other", "other");
  SetFileFaultHook({});
  EXPECT_EQ(written, std::errc::io_error) << written.message();
  EXPECT_EQ(copied, std::errc::io_error) << copied.message();
  EXPECT_FALSE(other) << other.message();
  EXPECT_EQ(test::ReadFileText(marker), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << "a temporary stayed";
}

// The environment arms a fault from a pass through a kill point on, for the
// rest of the run: the writes before it and at it are taken, every one after
// it is refused. The old kinds keep their meaning from the start. Several
// faults, separated by commas, each arm their own file.
TEST(AtomicFileTest, TheEnvironmentArmsASyncFaultAtAKillPointsPass) {
  const fs::path folder = test::MakeTempFolder("armed");
  const fs::path target = folder / "QVControl.reg";
  const struct {
    const char* spec;
    const char* kept;  // what the file holds after generations 1 to 4
  } cases[] = {
      {"sync:QVControl.reg@atomic-file.renamed#2", "2"},
      {"sync:QVControl.reg@atomic-file.renamed", "1"},
      {"sync:QVControl.reg", "0"},
      {"write:QVControl.reg", "0"},
      {"sync:Other.reg", "4"},
      {"flush:QVControl.reg", "4"},  // a table's explicit flush only
      // Several faults: each file fails as the fault naming it says.
      {"sync:Other.reg,write:QVControl.reg@atomic-file.renamed#3", "3"},
      {"write:QVControl.reg@atomic-file.renamed#3,sync:QVControl.reg", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    test::WriteFileText(target, "0");
    EXPECT_EXIT(
        {
          ::setenv("VANDREL_FILE_FAULT", c.spec, 1);
          ReadKillPointsFromEnvironment();
          ReadFileFaultFromEnvironment();
          int refused = 0;
          for (int g = 1; g <= 4; ++g) refused += WriteFileAtomically(target, std::to_string(g)) ? 1 : 0;
          std::string kept;
          std::error_code error;
          ReadWholeFile(target, kept, error);
          ::_exit(kept == c.kept && refused == 4 - (std::stoi(kept)) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A read fault fails every read of its file with EIO, from the start or from
// a kill point's pass on, while its writes pass; a NAME with a folder above
// it fails the file in that folder alone.
TEST(AtomicFileTest, TheEnvironmentArmsAReadFault) {
  const fs::path folder = test::MakeTempFolder("read-fault");
  const fs::path target = folder / "kept-1" / "marker";
  const fs::path other = folder / "marker";
  const struct {
    const char* spec;
    const char* reads;  // each generation's read of target after its write: 1 read, 0 refused
    bool otherReads;
  } cases[] = {
      {"read:marker", "000", false},       {"read:marker@atomic-file.renamed#2", "100", false},
      {"read:kept-1/marker", "000", true}, {"read:other-1/marker", "111", true},
      {"write:marker", "000", true},  // nothing written: nothing there to read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    fs::remove_all(folder);
    fs::create_directories(target.parent_path());
    test::WriteFileText(other, "other");
    EXPECT_EXIT(
        {
          ::setenv("VANDREL_FILE_FAULT", c.spec, 1);
          ReadKillPointsFromEnvironment();
          ReadFileFaultFromEnvironment();
          std::string reads;
          bool io = true;
          for (int g = 1; g <= 3; ++g) {
            WriteFileAtomically(target, std::to_string(g));
            std::string text;
            std::error_code error;
            const bool read = ReadWholeFile(target, text, error);
            reads += read && text == std::to_string(g) ? '1' : '0';
            if (!read && error != std::errc::io_error && error != std::errc::no_such_file_or_directory) io = false;
          }
          std::string text;
          std::error_code error;
          ::_exit(reads == c.reads && io && ReadWholeFile(other, text, error) == c.otherReads ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace vandrel
