#include "platform/os/ShellNameSpace.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QByteArray Native(const fs::path& p) { return QByteArray::fromStdString(p.string()); }

// A tree far deeper than any stack of per-level frames could copy.
TEST(ShellCopyTest, AFolderOfAnyDepthIsCopied) {
  const fs::path root = test::MakeTempFolder("deep");
  constexpr int kDepth = 400;
  fs::path deepest = root / "top";
  for (int i = 1; i < kDepth; ++i) deepest /= "d";
  fs::create_directories(deepest);
  test::WriteFileText(deepest / "last.txt", "bottom");
  fs::create_directory(root / "into");
  QString error;
  ASSERT_TRUE(CopyIntoFolder(Native(root / "top"), Native(root / "into"), false, &error)) << error.toStdString();
  EXPECT_EQ(test::ReadFileText(root / "into" / fs::relative(deepest, root) / "last.txt"), "bottom");
}

// Into itself, by whatever name the target reaches it: its own path, a
// folder inside it, a link to it or to a folder inside it.
TEST(ShellCopyTest, AFolderIsNeverCopiedIntoItself) {
  const fs::path root = test::MakeTempFolder("itself");
  const fs::path folder = root / "folder";
  fs::create_directories(folder / "inner");
  test::WriteFileText(folder / "a.txt", "a");
  fs::create_directory_symlink(folder, root / "link");
  fs::create_directory_symlink(folder / "inner", root / "innerlink");
  for (const fs::path& target : {folder, folder / "inner", root / "link", root / "innerlink", root / "link/inner"}) {
    QString error;
    EXPECT_FALSE(CopyIntoFolder(Native(folder), Native(target), false, &error)) << target;
    EXPECT_EQ(error, "A folder cannot be copied into itself.") << target;
    EXPECT_FALSE(CopyIntoFolder(Native(folder), Native(target), true, &error)) << target;
  }
  EXPECT_EQ(fs::directory_iterator(folder / "inner"), fs::directory_iterator());
  EXPECT_FALSE(fs::exists(folder / "folder"));
  // A file may go into a link of its own folder's, where it is refused only
  // for the name it finds there.
  QString error;
  EXPECT_FALSE(CopyIntoFolder(Native(folder / "a.txt"), Native(root / "link"), false, &error));
  EXPECT_EQ(error, "\"a.txt\" already exists.");
  EXPECT_TRUE(CopyIntoFolder(Native(folder / "a.txt"), Native(root / "innerlink"), false, &error));
}

}  // namespace
}  // namespace vandrel
