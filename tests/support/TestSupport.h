#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace vandrel::test {

// Gives the test process a private temporary home: HOME, XDG_DATA_HOME,
// XDG_CONFIG_HOME, XDG_RUNTIME_DIR and TMPDIR all point into one fresh folder,
// and the locale and Qt platform are pinned. Call before anything reads them.
void PrepareTestEnvironment();

// From the second test of the process on, each test starts in a fresh home of
// its own (one process runs a whole suite); call after InitGoogleTest.
void GiveEachTestAFreshHome();

// The current test's folder, holding its home (all removed at exit).
const std::filesystem::path& TestRoot();

// A fresh, empty sub-folder of TestRoot for one test.
std::filesystem::path MakeTempFolder(const std::string& hint = "t");

// A folder of the process by that name, made on the first call and kept for
// every later test of the process (removed at exit with the test folders):
// for what the tests share without depending on it, such as a peer's profile.
std::filesystem::path ProcessFolder(const std::string& name);

// build/bin, where every program and tool of the build lives.
std::filesystem::path BinDir();
std::filesystem::path SourceDir();

// A file's bytes; empty when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);
// Writes the bytes, creating the folders above the file.
void WriteFileText(const std::filesystem::path& path, const std::string& text);
// Every file and folder below folder, by relative path: a file's bytes, or
// "<folder>" for a folder; empty when the folder does not exist.
std::map<std::string, std::string> FileTree(const std::filesystem::path& folder);

struct CommandResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};
// Runs a shell command line and collects its output.
CommandResult RunCommand(const std::string& commandLine);

// True in builds with the sanitizers: timing assertions are skipped there.
constexpr bool kSanitized =
#ifdef VANDREL_SANITIZED
    true;
#else
    false;
#endif

// A fault a rig found beside the test's own assertions (a frame the simulated
// central unit refused, say): it fails the running test (outside a test, in
// an environment's tear-down, the run); in a benchmark it is printed and
// counted, and the benchmark's exit status becomes 1.
void RigFailure(const std::string& what);
int RigFailuresOutsideTests();

// The benchmarks' timing: the mean milliseconds of one round of work over
// the rounds run.
double MillisecondsOf(const std::function<void()>& work, int rounds);

}  // namespace vandrel::test
