// Files the program writes hold delegate data: whatever the mode of the file
// they replace or copy, and whatever a permissive umask allows, they are
// owner and group only.

#include "platform/os/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

}  // namespace
}  // namespace vandrel
