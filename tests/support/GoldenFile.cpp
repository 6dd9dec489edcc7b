/*
 * Compares a text with a stored golden file as whole strings, so a single byte of difference
 * fails. Each call of MatchesGoldenFile first asks UpdatingGoldenFiles whether to rewrite or to
 * compare. A failed comparison leaves this run's text beside the golden file, and a later pass or
 * rewrite removes it. The split into lines serves only the failure message and has no part in the
 * verdict.
 */
#include "tests/support/GoldenFile.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tests/support/TestSupport.h"

namespace vandrel::test {

namespace fs = std::filesystem;

namespace {

// getline drops the newline, so "a" and "a\n" both give the one line "a", and an empty text gives
// none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Where the two texts first part, as a message: the line number and both lines.
std::string FirstDifference(const std::string& golden, const std::string& actual) {
  const std::vector<std::string> a = SplitLines(golden), b = SplitLines(actual);
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::ostringstream out;
  out << "first difference at line " << i + 1 << ":\n  golden: " << (i < a.size() ? a[i] : "(end of file)")
      << "\n  actual: " << (i < b.size() ? b[i] : "(end of file)") << "\n(" << a.size() << " lines golden, " << b.size()
      << " lines actual)";
  return out.str();
}

}  // namespace

bool UpdatingGoldenFiles() {
  const char* update = std::getenv("VANDREL_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

::testing::AssertionResult MatchesGoldenFile(const fs::path& relative, const std::string& text) {
  const fs::path golden = SourceDir() / relative;
  fs::path actual = golden;
  actual += ".actual";
  std::error_code ignored;
  if (UpdatingGoldenFiles()) {
    // A golden file that already holds this text is not written, so the printed lines name just
    // the files that were new or changed.
    if (!fs::exists(golden) || ReadFileText(golden) != text) {
      WriteFileText(golden, text);
      std::printf("golden file rewritten: %s\n", golden.string().c_str());
    }
    fs::remove(actual, ignored);
    return ::testing::AssertionSuccess();
  }
  if (!fs::exists(golden)) {
    WriteFileText(actual, text);
    return ::testing::AssertionFailure() << "no golden file " << golden.string() << "; this run's text is in "
                                         << actual.string() << " (VANDREL_UPDATE_GOLDEN=1 writes the golden file)";
  }
  const std::string expected = ReadFileText(golden);
  if (expected == text) {
    fs::remove(actual, ignored);  // one left by an earlier failure
    return ::testing::AssertionSuccess();
  }
  WriteFileText(actual, text);
  return ::testing::AssertionFailure() << "the text differs from the golden file " << golden.string()
                                       << "\nthis run's text is in " << actual.string() << "\n"
                                       << FirstDifference(expected, text)
                                       << "\n(diff the two files; once the new text is judged right, "
                                          "VANDREL_UPDATE_GOLDEN=1 rewrites the golden file)";
}

}  // namespace vandrel::test
