// Crash consistency of the settings file: a child process that commits a
// settings batch is killed with SIGKILL at the kill points of the atomic
// write, and what the next reader finds is the whole file of before the
// batch or of after it, never a mix, never a torn file.

#include "platform/os/KillPoint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/SettingsBatch.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TemporaryFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

constexpr const char* kKillTestKey = "\\Software\\Vandrel\\QVControl";
constexpr int kKillTestValues = 40;

// Writes every value to generation g in one batch.
void CommitGeneration(const fs::path& file, int g) {
  SettingsStore store(file);
  if (!store.OpenKey(kKillTestKey, true)) std::abort();
  SettingsBatch batch(store);
  for (int i = 0; i < kKillTestValues; ++i) store.WriteInteger("Value" + std::to_string(i), g);
  store.WriteString("Generation", "generation " + std::to_string(g));
  batch.Commit();
}

// The generation the file holds; -1 when its values are of mixed generations.
int GenerationOnDisk(const fs::path& file) {
  SettingsStore store(file);
  if (!store.OpenKey(kKillTestKey, false)) return -2;
  const int g = store.ReadInteger("Value0");
  for (int i = 1; i < kKillTestValues; ++i)
    if (store.ReadInteger("Value" + std::to_string(i)) != g) return -1;
  if (store.ReadString("Generation") != "generation " + std::to_string(g)) return -1;
  return g;
}

// The temporaries beside the settings file.
std::vector<std::string> SettingsTemporaries(const fs::path& file) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    if (IsTemporaryFileName(e.path().filename().string())) names.push_back(e.path().filename().string());
  return names;
}

// Runs body in a child with the variable set there only and expects the
// child to die by SIGKILL at a kill point.
#define EXPECT_KILLED_AT(variable, value, body, point) \
  EXPECT_EXIT(                                         \
      {                                                \
        ::setenv(variable, value, 1);                  \
        ReadKillPointsFromEnvironment();               \
        body;                                          \
        ::_exit(0);                                    \
      },                                               \
      ::testing::KilledBySignal(SIGKILL), "kill point " point)

class KillPointTest : public ::testing::Test {
 protected:
  void SetUp() override { CommitGeneration(file_, 0); }
  fs::path file_ = test::MakeTempFolder("kills") / "Vandrel" / "QVControl.reg";
};

TEST_F(KillPointTest, UnarmedPointsDoNothing) {
  ::unsetenv("VANDREL_KILL_POINT");
  ::unsetenv("VANDREL_KILL_SEED");
  ReadKillPointsFromEnvironment();
  VANDREL_KILL_POINT("atomic-file.written");
  CommitGeneration(file_, 1);
  EXPECT_EQ(GenerationOnDisk(file_), 1);
}

TEST_F(KillPointTest, ASettingsBatchKilledWhileWritingLeavesTheOldOrTheNewFile) {
  const struct {
    const char* spec;
    int expected;
  } cases[] = {
      {"atomic-file.written", 0},  // the temporary file is complete, the rename has not happened
      {"atomic-file.renamed", 1},  // renamed, the folder not yet flushed
      {"atomic-file.written#2", 1},
      {"atomic-file.renamed#2", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    CommitGeneration(file_, 0);
    EXPECT_KILLED_AT(
        "VANDREL_KILL_POINT", c.spec,
        {
          CommitGeneration(file_, 1);
          CommitGeneration(file_, 2);
        },
        "atomic-file\\.");
    EXPECT_EQ(GenerationOnDisk(file_), c.expected);
    // Killed before its rename, the writer left its complete temporary.
    const bool beforeRename = std::string(c.spec).rfind("atomic-file.written", 0) == 0;
    EXPECT_EQ(SettingsTemporaries(file_).size(), beforeRename ? 1u : 0u);
    // The next start writes again over whatever the kill left beside the
    // file, and removes what the dead writer left.
    CommitGeneration(file_, 3);
    EXPECT_EQ(GenerationOnDisk(file_), 3);
    EXPECT_EQ(SettingsTemporaries(file_), std::vector<std::string>{});
  }
}

TEST_F(KillPointTest, TheNextWriteLeavesATemporaryOfALiveWriterAlone) {
  // Another instance of the program writing the same file now: a temporary
  // its writer holds (locked), which must survive our write; once that
  // writer has ended, our next write removes it.
  test::ChildProcess other;
  std::string error;
  const fs::path live = file_.parent_path() / (std::string(kTemporaryFileMark) + "0123456789abcdef");
  test::WriteFileText(live, "half of another writer's file");
  ASSERT_TRUE(test::HoldFileLock(other, live, error)) << error;
  CommitGeneration(file_, 1);
  EXPECT_EQ(GenerationOnDisk(file_), 1);
  EXPECT_EQ(test::ReadFileText(live), "half of another writer's file");
  other.Stop(std::chrono::seconds(5));
  CommitGeneration(file_, 2);
  EXPECT_EQ(GenerationOnDisk(file_), 2);
  EXPECT_FALSE(fs::exists(live));
}

TEST_F(KillPointTest, SeededRandomKillsLeaveAWholeGeneration) {
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("VANDREL_KILL_SEED=" + std::to_string(seed) + "/8");
    CommitGeneration(file_, 0);
    const std::string value = std::to_string(seed) + "/8";
    // Four commits pass the points eight times: every seed kills somewhere.
    EXPECT_KILLED_AT(
        "VANDREL_KILL_SEED", value.c_str(),
        {
          for (int g = 1; g <= 4; ++g) CommitGeneration(file_, g);
        },
        "");
    const int g = GenerationOnDisk(file_);
    EXPECT_GE(g, 0);
    EXPECT_LE(g, 4);
    CommitGeneration(file_, 5);
    EXPECT_EQ(SettingsTemporaries(file_), std::vector<std::string>{}) << "the next write leaves no temporary";
  }
}

// A hold stops the process at the pass it names, counted from the hold on,
// and the process goes on from there when continued. The child writes a
// mark after each pass: stopped, it has written those before the held pass.
TEST(KillPointHold, TheProcessStandsAtTheNamedPassUntilContinued) {
  int marks[2];
  ASSERT_EQ(::pipe(marks), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(marks[0]);
    const auto mark = [&](char c) {
      if (::write(marks[1], &c, 1) != 1) ::_exit(2);
    };
    VANDREL_KILL_POINT("hold.test");  // before the hold: not counted
    HoldAtKillPoint("hold.test#2");
    VANDREL_KILL_POINT("hold.test");
    mark('1');
    VANDREL_KILL_POINT("hold.other");
    mark('2');
    VANDREL_KILL_POINT("hold.test");  // stands here
    mark('3');
    ::_exit(0);
  }
  ::close(marks[1]);
  const auto read = [&] {
    std::string text;
    char buffer[16];
    for (ssize_t n; (n = ::read(marks[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  };
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_EQ(WSTOPSIG(status), SIGSTOP);
  ASSERT_EQ(::fcntl(marks[0], F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(read(), "12");
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ASSERT_EQ(::fcntl(marks[0], F_SETFL, 0), 0);
  EXPECT_EQ(read(), "3");
  ::close(marks[0]);
}

}  // namespace
}  // namespace vandrel
