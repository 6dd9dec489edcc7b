// The temporaries writers put beside their targets: which names belong to a
// target, and that only those of a dead writer are removed.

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

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

TEST(TemporaryFileOwnerTest, OnlyTheNamesAWriterMakesCarryAnOwner) {
  const struct {
    const char* name;
    const char* target;
    pid_t owner;
  } cases[] = {
      {"x.tmp.123", "x", 123},
      {"x.tmp.123.2", "x", 123},  // a second writer of x in process 123
      {"x.tmp.2147483647", "x", 2147483647},
      {"QVControl.reg.tmp.77", "QVControl.reg", 77},
      {"x.tmp.5.tmp.7", "x.tmp.5", 7},  // the target's own name looks like a temporary
      // Names that merely look alike.
      {"x.tmp.5.tmp.7", "x", 0},  // a temporary of x.tmp.5, not of x
      {"x.tmp.12ab", "x", 0},
      {"x.tmp.", "x", 0},
      {"x.tmp", "x", 0},
      {"x", "x", 0},
      {"x.tmp.0", "x", 0},
      {"x.tmp.0123", "x", 0},
      {"x.tmp.-5", "x", 0},
      {"x.tmp.+5", "x", 0},
      {"x.tmp. 5", "x", 0},
      {"x.tmp.2147483648", "x", 0},  // beyond any process id
      {"x.tmp.99999999999999999999", "x", 0},
      {"x.tmp.123.", "x", 0},
      {"x.tmp.123.1", "x", 0},
      {"x.tmp.123.02", "x", 0},
      {"x.tmp.123.2x", "x", 0},
      {"x.tmp.123.2.3", "x", 0},
      {"y.tmp.123", "x", 0},  // another target's
      {"xx.tmp.123", "x", 0},
      {"x.y.tmp.123", "x", 0},
      {".x.tmp.123", "x", 0},
      {"X.tmp.123", "x", 0},
      {"x.TMP.123", "x", 0},
      {"x.temp.123", "x", 0},
      {".x.AbC123", "x", 0},  // the hidden names of an older writer: no owner to tell
      {"x.tmp.123", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TemporaryFileOwner(c.name, c.target), c.owner) << c.name << " of " << c.target;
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

TEST(RemoveStaleTemporaryFilesTest, RemovesTheTemporariesNoWriterHoldsOfThatTargetOnly) {
  const fs::path folder = test::MakeTempFolder("stale");
  const fs::path target = folder / "QVControl.reg";
  test::ChildProcess live;
  std::string error;
  ASSERT_TRUE(live.Start("/bin/cat", {}, error)) << error;  // alive until its input closes
  const std::string dead = std::to_string(test::EndedProcessId());
  const std::string alive = std::to_string(live.Pid());
  const std::string self = std::to_string(::getpid());
  const fs::path outside = test::MakeTempFolder("stale-outside") / "kept";
  test::WriteFileText(outside, "kept");

  std::map<std::string, std::string> kept = {
      {"QVControl.reg", "current"},
      {"QVControl.reg.lock", ""},
      {"QVControl.reg.tmp." + dead + "ab", "look-alike"},
      {"QVControl.reg.tmp.0" + dead, "look-alike"},
      {"QVControl.reg.tmp.", "look-alike"},
      {"QVControl.reg.tmp." + dead + ".tmp." + dead, "another target's"},
      {"Other.reg.tmp." + dead, "another target's"},
      {".QVControl.reg.tmp." + dead, "look-alike"},
  };
  // Nobody holds these, whatever their process ids say: a live process that
  // now has a dead writer's id (reused, or not yet reaped) changes nothing.
  const std::map<std::string, std::string> stale = {
      {"QVControl.reg.tmp." + dead, "a killed writer's"},
      {"QVControl.reg.tmp." + dead + ".2", "a killed second writer's"},
      {"QVControl.reg.tmp." + alive, "a killed writer whose id lives on"},
      {"QVControl.reg.tmp.1", "an id that never ends"},
      {"QVControl.reg.tmp." + self, "an earlier process with this id"},
  };
  // A writer in another process holds its file.
  ForkedWriter writer(target, false);
  ASSERT_FALSE(writer.path.empty());
  kept[writer.path.filename().string()] = "a writer's";
  for (const auto& [name, bytes] : kept)
    if (name != writer.path.filename().string()) test::WriteFileText(folder / name, bytes);
  for (const auto& [name, bytes] : stale) test::WriteFileText(folder / name, bytes);
  // Not plain files: never removed, and a link's file is not touched.
  fs::create_directory(folder / ("QVControl.reg.tmp." + dead + ".3"));
  fs::create_symlink(outside, folder / ("QVControl.reg.tmp." + dead + ".4"));
  kept["QVControl.reg.tmp." + dead + ".3"] = "<folder>";
  kept["QVControl.reg.tmp." + dead + ".4"] = "<link>";

  EXPECT_EQ(RemoveStaleTemporaryFiles(target), 5);
  EXPECT_EQ(FolderEntries(folder), kept);
  EXPECT_EQ(test::ReadFileText(outside), "kept");
  EXPECT_EQ(RemoveStaleTemporaryFiles(target), 0);

  // The writer ends without renaming its file: it is stale now.
  writer.End();
  EXPECT_EQ(RemoveStaleTemporaryFiles(target), 1);
  EXPECT_FALSE(fs::exists(writer.path));
  // The other target's is removed by its own writer.
  EXPECT_EQ(RemoveStaleTemporaryFiles(folder / "Other.reg"), 1);
  EXPECT_FALSE(fs::exists(folder / ("Other.reg.tmp." + dead)));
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
  EXPECT_EQ(RemoveStaleTemporaryFiles(target), 1);
  EXPECT_FALSE(fs::exists(writer.path));
}

TEST(TemporaryFileTest, WritersOfOneTargetInOneProcessKeepTheirOwnNames) {
  const fs::path folder = test::MakeTempFolder("claims");
  const fs::path target = folder / "list";
  const std::string self = std::to_string(::getpid());
  auto first = std::make_unique<TemporaryFile>(target);
  EXPECT_EQ(first->Path(), folder / ("list.tmp." + self));
  ASSERT_GE(first->Descriptor(), 0) << first->Error().message();
  ASSERT_EQ(::write(first->Descriptor(), "first", 5), 5);
  {
    // A second writer at the same time gets a name of its own and leaves the
    // first one's file alone, though it carries this process's id.
    TemporaryFile second(target);
    EXPECT_EQ(second.Path(), folder / ("list.tmp." + self + ".2"));
    EXPECT_EQ(test::ReadFileText(first->Path()), "first");
    EXPECT_EQ(RemoveStaleTemporaryFiles(target), 0);
    EXPECT_EQ(test::ReadFileText(first->Path()), "first");
  }
  // The first writer ends without removing its file, as a crash before the
  // rename would: the next writer removes the leftover and takes the name
  // for a new, empty file.
  const fs::path left = first->Path();
  first.reset();
  TemporaryFile next(target);
  EXPECT_EQ(next.Path(), left);
  EXPECT_EQ(test::ReadFileText(left), "");
}

TEST(TemporaryFileTest, AClaimThatCannotMakeItsFileSaysWhy) {
  const fs::path folder = test::MakeTempFolder("claims-missing");
  TemporaryFile claim(folder / "no such folder" / "list");
  EXPECT_EQ(claim.Descriptor(), -1);
  EXPECT_EQ(claim.Error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace vandrel
