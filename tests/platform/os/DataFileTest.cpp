#include "platform/os/DataFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

}  // namespace
}  // namespace vandrel
