#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/BenchPass.h"

namespace vandrel::test {
namespace fs = std::filesystem;

namespace {
// The process's folder, removed at exit, and the current test's in it.
fs::path g_processRoot;
fs::path g_root;
int g_homes = 0;

void RemoveRoot() {
  if (!g_processRoot.empty() && std::getenv("VANDREL_KEEP_TEST_DIRS") == nullptr) {
    std::error_code ec;
    fs::remove_all(g_processRoot, ec);
  }
}

void EnterFreshHome() {
  g_root = g_processRoot / std::to_string(++g_homes);
  for (const char* sub : {"home", "data", "config", "runtime", "tmp"}) fs::create_directories(g_root / sub);
  fs::permissions(g_root / "runtime", fs::perms::owner_all);
  setenv("HOME", (g_root / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (g_root / "runtime").c_str(), 1);
  setenv("TMPDIR", (g_root / "tmp").c_str(), 1);
}

// Each test after the first moves into a home of its own, so the tests of one
// process find the home as a process of their own would. At the end a process
// whose tests were all skipped says so, for CTest to report it skipped.
class FreshHomePerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    if (m_started) EnterFreshHome();
    m_started = true;
  }
  void OnTestProgramEnd(const testing::UnitTest& unit) override {
    const int toRun = unit.test_to_run_count();
    if (toRun > 0 && unit.skipped_test_count() == toRun) {
      std::printf("All %d %s of this process %s skipped.\n", toRun, toRun == 1 ? "test" : "tests",
                  toRun == 1 ? "was" : "were");
      std::fflush(stdout);
    }
  }

 private:
  bool m_started = false;
};
}  // namespace

void PrepareTestEnvironment() {
  if (!g_processRoot.empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vandrel-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a test folder");
  g_processRoot = pattern;
  EnterFreshHome();
  // One locale for every test; a test of another locale runs a child of its
  // program under it (VANDREL_TEST_LOCALE).
  const char* pinned = std::getenv("VANDREL_TEST_LOCALE");
  const std::string locale = pinned && *pinned ? pinned : "C.UTF-8";
  setenv("LC_ALL", locale.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("VANDREL_DIALOG_LOG");
  std::setlocale(LC_ALL, locale.c_str());
  std::atexit(RemoveRoot);
}

void GiveEachTestAFreshHome() { testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest); }

const fs::path& TestRoot() { return g_root; }

fs::path MakeTempFolder(const std::string& hint) {
  static std::atomic<int> counter{0};
  fs::path dir = g_root / "tmp" / (hint + "-" + std::to_string(++counter));
  fs::create_directories(dir);
  return dir;
}

fs::path ProcessFolder(const std::string& name) {
  fs::path dir = g_processRoot / "shared" / name;
  fs::create_directories(dir);
  return dir;
}

fs::path BinDir() { return VANDREL_BIN_DIR; }
fs::path SourceDir() { return VANDREL_SOURCE_DIR; }

std::string ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileText(const fs::path& path, const std::string& text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::map<std::string, std::string> FileTree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().lexically_relative(folder).string();
    files[name] = entry.is_directory() ? "<folder>" : ReadFileText(entry.path());
  }
  return files;
}

CommandResult RunCommand(const std::string& commandLine) {
  CommandResult result;
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {
std::atomic<int> g_rigFailures{0};
}  // namespace

void RigFailure(const std::string& what) {
  // In a test program: the running test's failure, or outside a test (an
  // environment's tear-down) the run's.
  if (testing::UnitTest::GetInstance()->total_test_count() > 0) {
    ADD_FAILURE() << what;
    return;
  }
  std::fprintf(stderr, "rig: %s\n", what.c_str());
  ++g_rigFailures;
}

int RigFailuresOutsideTests() { return g_rigFailures; }

double MillisecondsOf(const std::function<void()>& work, int rounds) {
  rounds = BenchCount(rounds, 1);  // a benchmark's small pass
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
}

}  // namespace vandrel::test
