// The temporaries writers put beside their targets: which names are
// temporaries, that only those of a dead writer are removed, and that a
// user's file is never taken for one, however its name looks.

#include "platform/os/TemporaryFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/os/AtomicFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

const std::string kMark(kTemporaryFileMark);

TEST(TemporaryFileNameTest, OnlyTheMarkAndSixteenHexDigitsMakeATemporary) {
  const struct {
    std::string name;
    bool temporary;
  } cases[] = {
      {kMark + "0123456789abcdef", true},
      {kMark + "ffffffffffffffff", true},
      // Names that merely look alike.
      {kMark + "0123456789ABCDEF", false},
      {kMark + "0123456789abcde", false},
      {kMark + "0123456789abcdef0", false},
      {kMark + "0123456789abcdeg", false},
      {"x" + kMark + "0123456789abcdef", false},
      {kMark.substr(1) + "0123456789abcdef", false},
      {kMark, false},
      // A user's files named as an older writer named its temporaries.
      {"minutes.rtf.tmp.4711", false},
      {"minutes.rtf.tmp.4711.2", false},
      {".minutes.rtf.AbC123", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTemporaryFileName(c.name), c.temporary) << c.name;
}

// Every entry of a folder: a file's bytes, "<folder>" or "<link>".
std::map<std::string, std::string> FolderEntries(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    entries[name] = e.is_symlink() ? "<link>" : e.is_directory() ? "<folder>" : test::ReadFileText(e.path());
  }
  return entries;
}

// A writer in a process of its own: it claims a temporary of target, writes
// into it, tells the parent through a pipe, and then waits for the parent's
// word (the pipe's other way) or dies by SIGKILL as soon as it has written.
struct ForkedWriter {
  pid_t pid = -1;
  int ready = -1;  // the parent reads one byte once the child holds its file
  int go = -1;     // the parent closes it to let the child end
  fs::path path;

  ForkedWriter(const fs::path& target, bool dieAtOnce) {
    int toParent[2], toChild[2];
    if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(toParent[0]);
      ::close(toChild[1]);
      TemporaryFile claim(target);
      const std::string name = claim.Path().filename().string();
      if (::write(claim.Descriptor(), "a writer's", 10) != 10) ::_exit(2);
      if (::write(toParent[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) ::_exit(2);
      ::close(toParent[1]);
      if (dieAtOnce) ::raise(SIGKILL);
      char byte;
      while (::read(toChild[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    ready = toParent[0];
    go = toChild[1];
    std::string name;
    char buffer[256];
    for (ssize_t n; (n = ::read(ready, buffer, sizeof buffer)) > 0;) name.append(buffer, static_cast<size_t>(n));
    path = target.parent_path() / name;
  }
  // The process ends and is reaped.
  void End() {
    if (go >= 0) ::close(go);
    go = -1;
    if (pid > 0) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid = -1;
  }
  ~ForkedWriter() {
    End();
    if (ready >= 0) ::close(ready);
  }
};

// A user's own files named as the writer's temporaries once were: an export
// of the file beside them leaves every one as it was.
TEST(TemporaryFileTest, AUsersFileShapedLikeATemporaryOfTheTargetIsNeverRemoved) {
  const fs::path folder = test::MakeTempFolder("users-files");
  const fs::path target = folder / "minutes.rtf";
  const std::string dead = std::to_string(test::EndedProcessId());
  const std::map<std::string, std::string> users = {
      {"minutes.rtf.tmp.4711", "the user's draft"},
      {"minutes.rtf.tmp.1", "the user's first draft"},
      {"minutes.rtf.tmp." + dead, "the user's other draft"},
      {"minutes.rtf.tmp." + dead + ".2", "the user's second other draft"},
  };
  for (const auto& [name, bytes] : users) test::WriteFileText(folder / name, bytes);
  ASSERT_FALSE(WriteFileAtomically(target, "the minutes"));
  std::map<std::string, std::string> expected = users;
  expected["minutes.rtf"] = "the minutes";
  EXPECT_EQ(FolderEntries(folder), expected);
}

TEST(RemoveStaleTemporaryFilesTest, RemovesTheTemporariesNoWriterHoldsWhateverTheirTarget) {
  const fs::path folder = test::MakeTempFolder("stale");
  const fs::path outside = test::MakeTempFolder("stale-outside") / "kept";
  test::WriteFileText(outside, "kept");
  const std::string dead = std::to_string(test::EndedProcessId());

  std::map<std::string, std::string> kept = {
      {"QVControl.reg", "current"},
      {"QVControl.reg.lock", ""},
      {"QVControl.reg.tmp." + dead, "a user's look-alike"},
      {kMark + "0123456789ABCDEF", "a look-alike"},
      {kMark + "0123456789abcdef.rtf", "a look-alike"},
  };
  // Nobody holds these, whichever target they were for.
  const std::map<std::string, std::string> stale = {
      {kMark + "0123456789abcdef", "a killed writer's"},
      {kMark + "fedcba9876543210", "a killed writer's of another target"},
  };
  // A writer in another process holds its file.
  ForkedWriter writer(folder / "QVControl.reg", false);
  ASSERT_FALSE(writer.path.empty());
  kept[writer.path.filename().string()] = "a writer's";
  for (const auto& [name, bytes] : kept)
    if (name != writer.path.filename().string()) test::WriteFileText(folder / name, bytes);
  for (const auto& [name, bytes] : stale) test::WriteFileText(folder / name, bytes);
  // Not plain files: never removed, and a link's file is not touched.
  fs::create_directory(folder / (kMark + "1111111111111111"));
  fs::create_symlink(outside, folder / (kMark + "2222222222222222"));
  kept[kMark + "1111111111111111"] = "<folder>";
  kept[kMark + "2222222222222222"] = "<link>";

  EXPECT_EQ(RemoveStaleTemporaryFiles(folder), 2);
  EXPECT_EQ(FolderEntries(folder), kept);
  EXPECT_EQ(test::ReadFileText(outside), "kept");
  EXPECT_EQ(RemoveStaleTemporaryFiles(folder), 0);

  // The writer ends without renaming its file: it is stale now.
  writer.End();
  EXPECT_EQ(RemoveStaleTemporaryFiles(folder), 1);
  EXPECT_FALSE(fs::exists(writer.path));
}

TEST(RemoveStaleTemporaryFilesTest, AKilledWritersFileGoesThoughItsProcessIsNotReapedYet) {
  const fs::path folder = test::MakeTempFolder("killed");
  const fs::path target = folder / "Vandrel Control DB 3.zip";
  ForkedWriter writer(target, true);
  ASSERT_FALSE(writer.path.empty());
  // Wait for its end without reaping it: until the parent reaps it, the
  // killed child's id still names a process.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(writer.pid), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(info.si_status, SIGKILL);
  ASSERT_EQ(::kill(writer.pid, 0), 0) << "the killed writer is a zombie, not gone";
  EXPECT_EQ(RemoveStaleTemporaryFiles(folder), 1);
  EXPECT_FALSE(fs::exists(writer.path));
}

TEST(TemporaryFileTest, WritersInOneFolderKeepTheirOwnNames) {
  const fs::path folder = test::MakeTempFolder("claims");
  const fs::path target = folder / "list";
  auto first = std::make_unique<TemporaryFile>(target);
  ASSERT_GE(first->Descriptor(), 0) << first->Error().message();
  EXPECT_EQ(first->Path().parent_path(), folder);
  EXPECT_TRUE(IsTemporaryFileName(first->Path().filename().string())) << first->Path();
  ASSERT_EQ(::write(first->Descriptor(), "first", 5), 5);
  {
    // A second writer at the same time, of the same target or another, gets
    // a name of its own and leaves the first one's file alone.
    TemporaryFile second(target);
    TemporaryFile third(folder / "other");
    EXPECT_NE(second.Path(), first->Path());
    EXPECT_NE(third.Path(), first->Path());
    EXPECT_NE(third.Path(), second.Path());
    EXPECT_EQ(test::ReadFileText(first->Path()), "first");
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder), 0);
    EXPECT_EQ(test::ReadFileText(first->Path()), "first");
  }
  // The first writer ends without removing its file, as a crash before the
  // rename would: the next writer into the folder removes the leftover.
  const fs::path left = first->Path();
  first.reset();
  TemporaryFile next(folder / "yet another");
  ASSERT_GE(next.Descriptor(), 0);
  EXPECT_FALSE(fs::exists(left));
}

// The temporary's name is as long whatever the target's: a target of the
// longest name the folder takes has its temporary beside it all the same.
TEST(TemporaryFileTest, ATargetOfTheLongestNameStillHasItsTemporary) {
  const fs::path folder = test::MakeTempFolder("long-target");
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 32);
  std::string name;
  while (name.size() + 2 <= static_cast<size_t>(limit) - 4) name += "\xd0\x96";  // Cyrillic Zhe, two bytes
  name += ".rtf";
  const fs::path target = folder / name;
  TemporaryFile claim(target);
  ASSERT_GE(claim.Descriptor(), 0) << claim.Error().message();
  EXPECT_EQ(claim.Path().filename().string().size(), kTemporaryFileNameLength);
  ASSERT_FALSE(WriteFileAtomically(target, "written"));
  EXPECT_EQ(test::ReadFileText(target), "written");
}

TEST(TemporaryFileTest, AClaimThatCannotMakeItsFileSaysWhy) {
  const fs::path folder = test::MakeTempFolder("claims-missing");
  TemporaryFile claim(folder / "no such folder" / "list");
  EXPECT_EQ(claim.Descriptor(), -1);
  EXPECT_EQ(claim.Error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace vandrel
