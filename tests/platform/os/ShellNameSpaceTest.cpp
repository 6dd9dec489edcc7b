#include "platform/os/ShellNameSpace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/os/TreeRemoval.h"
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

// Runs work in a child process of its own (a lowered limit or a mount stays
// there) and gives back the text it returned, or why it gave none.
std::string InChild(const std::function<std::string()>& work) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    const std::string text = work();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child failed";
  return text;
}

// Lets this process open only `more` files beyond those it has open.
bool AllowOpenFiles(int more) {
  std::set<int> open;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.' && std::atoi(e->d_name) != ::dirfd(dir)) open.insert(std::atoi(e->d_name));
    ::closedir(dir);
  }
  int limit = 0;
  for (int free = 0; free < more; ++limit)
    if (!open.count(limit)) ++free;
  rlimit bounds{};
  ::getrlimit(RLIMIT_NOFILE, &bounds);
  bounds.rlim_cur = static_cast<rlim_t>(limit);
  return ::setrlimit(RLIMIT_NOFILE, &bounds) == 0;
}

// The levels of folder `name` below folder, each holding the next, walked
// by descriptors (the deepest path is longer than a path may be).
int LevelsLeft(const fs::path& folder, const std::string& name) {
  int levels = 0;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0) {
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    if (fd >= 0) ++levels;
  }
  return levels;
}

// A copy that fails takes away what it copied, in a process that may open
// few files (most programs may open 1024): a tree whose copy fails some
// fifty levels down (its path there grows past the system's limit) is
// removed whole; where the removal itself cannot go on, the operator's error
// names the copy that stays and why.
TEST(ShellCopyTest, AFailedCopyIsTakenAwayOrNamed) {
  const fs::path root = test::MakeTempFolder("copyfails");
  const std::string level(60, 'd');
  fs::path into = root / "into";
  for (int i = 0; i < 3; ++i) into /= std::string(250, 'i');
  fs::create_directories(into);
  // The source's own paths stay below the limit; the copy's cross it.
  const fs::path deep = root / "deep";
  fs::path deepest = deep;
  while ((deepest / level).string().size() < PATH_MAX - 100) deepest /= level;
  fs::create_directories(deepest);
  test::WriteFileText(deepest / "last.txt", "bottom");
  const fs::path nested = root / "nested";
  test::WriteFileText(nested / "sub" / "a.txt", "a");

  const struct {
    fs::path source;
    int moreFiles;
    std::string error;
    bool copyStays;
  } cases[] = {
      {deep, 16, "File name too long", false},
      // One file more than the process has open: too few to copy a file or
      // to open a folder from the one above.
      {nested, 1,
       "Too many open files\n\nThe part already copied could not be removed: \"" + (into / "nested").string() +
           "\" stays; \"sub\" in it could not be removed (Too many open files).",
       true},
  };
  for (const auto& c : cases) {
    const std::string name = c.source.filename().string();
    const std::string error = InChild([&] {
      if (!AllowOpenFiles(c.moreFiles)) return std::string("no lower limit");
      QString text;
      if (CopyIntoFolder(Native(c.source), Native(into), false, &text)) return std::string("copied");
      return text.toStdString();
    });
    EXPECT_EQ(error, c.error) << name;
    EXPECT_EQ(fs::exists(into / name), c.copyStays) << name;
    if (name == "deep") {
      EXPECT_EQ(LevelsLeft(into / name, level), 0) << "levels of the copy left";
    }
    EXPECT_TRUE(RemoveTree(Native(into / name)).Whole()) << name;
  }
}

// A folder of another file system mounted inside the tree is left with all
// it holds, and named; the rest goes.
TEST(TreeRemovalTest, AMountInsideTheTreeIsLeftAndNamed) {
  const fs::path root = test::MakeTempFolder("removal");
  const fs::path mount = root / "tree" / "a" / "mount";
  fs::create_directories(mount);
  test::WriteFileText(root / "tree" / "a" / "b" / "c.txt", "c");
  const std::string seen = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
      return std::string("no mount namespace");
    test::WriteFileText(mount / "theirs.txt", "theirs");
    const TreeRemoval removal = RemoveTree(Native(root / "tree"));
    return std::to_string(removal.itemsLeft) + " " + removal.firstLeft.toStdString() + ": " +
           removal.firstLeftError.toStdString() + "; theirs kept " + std::to_string(fs::exists(mount / "theirs.txt")) +
           ", the rest gone " + std::to_string(!fs::exists(root / "tree" / "a" / "b"));
  });
  if (seen == "no mount namespace") GTEST_SKIP() << "no mount namespace of its own here";
  EXPECT_EQ(seen, "1 a/mount: Device or resource busy; theirs kept 1, the rest gone 1");
  // Mounted in the child's namespace only: here the folder is plain and goes.
  EXPECT_TRUE(RemoveTree(Native(root / "tree")).Whole());
  EXPECT_FALSE(fs::exists(root / "tree"));
}

}  // namespace
}  // namespace vandrel
