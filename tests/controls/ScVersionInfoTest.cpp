/*
 * Checks the version texts and numbers TScVersionInfo reads from a section of an executable. A new
 * object describes the running program, which is compared with VANDREL_FILE_VERSION and with
 * readelf's dump of that section. SetFilePath points it at another file; between BeginLoading and
 * Loaded the reading is put off until Loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "controls/ScVersionInfo.h"
#include "platform/os/Paths.h"
#include "platform/os/VersionResource.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

TEST(TScVersionInfo, ReadsTheRunningProgramsOwnVersion) {
  TScVersionInfo info;
  EXPECT_EQ(info.FilePath(), paths::ProgramFile().string());
  ASSERT_TRUE(info.VersionInfoAvailable());
  EXPECT_EQ(info.GetVersionString(2), VANDREL_FILE_VERSION);
  EXPECT_EQ(info.GetVersionField(2), VANDREL_FILE_VERSION);
  std::ostringstream numbers;
  numbers << info.Major() << '.' << info.Minor() << '.' << info.Release() << '.' << info.Build();
  EXPECT_EQ(numbers.str(), VANDREL_FILE_VERSION);
}

TEST(TScVersionInfo, StringDumpOfTheSectionShowsTheSameTenTexts) {
  TScVersionInfo info;
  const test::CommandResult dump =
      test::RunCommand("readelf -p " + std::string(versionresource::kSectionName) + " '" + info.FilePath() + "'");
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  // Each text is a line of its own: "  [offset]  text".
  std::istringstream lines(dump.output);
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) {
    // In "  [    10]  text" the text starts three characters after the closing bracket, past the
    // bracket and two spaces. Lines without an offset are skipped.
    const auto close = line.find("]  ");
    if (line.find('[') != std::string::npos && close != std::string::npos) shown.push_back(line.substr(close + 3));
  }
  for (int i = 0; i < 10; ++i) {
    ASSERT_FALSE(info.GetVersionString(i).empty()) << i;
    EXPECT_NE(std::find(shown.begin(), shown.end(), info.GetVersionString(i)), shown.end())
        << i << ": " << info.GetVersionString(i) << "\n"
        << dump.output;
  }
}

TEST(TScVersionInfo, FileWithoutTheSectionReadsValueNotAvailable) {
  const fs::path folder = test::MakeTempFolder("versioninfo");
  const fs::path plain = folder / "plain.txt";
  test::WriteFileText(plain, "no executable");
  TScVersionInfo info;
  // One object goes through both paths, so the program's values it held at first must be cleared.
  // An existing file without the section and a path that does not exist give the same result.
  for (const fs::path& path : {plain, folder / "missing"}) {
    info.SetFilePath(path.string());
    EXPECT_FALSE(info.VersionInfoAvailable());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(info.GetVersionString(i), "Value Not Available") << i;
    EXPECT_EQ(info.Major() + info.Minor() + info.Release() + info.Build(), 0);
    EXPECT_FALSE(info.IsDebug());
  }
}

TEST(TScVersionInfo, IndexOutsideTheTenItemsRaises) {
  TScVersionInfo info;
  // Valid indexes run from 0 to 9, so 10 is the first one past the end.
  EXPECT_THROW(info.GetVersionString(10), std::out_of_range);
  EXPECT_THROW(info.GetVersionString(-1), std::out_of_range);
  EXPECT_THROW(info.GetVersionField(255), std::out_of_range);
}

TEST(TScVersionInfo, PathSetWhileLoadingIsReadAtLoaded) {
  const fs::path plain = test::MakeTempFolder("versioninfo") / "plain";
  test::WriteFileText(plain, "x");
  TScVersionInfo info;
  info.BeginLoading();
  info.SetFilePath(plain.string());
  // Still true because the object keeps what it read from the running program until Loaded reads
  // the new path.
  EXPECT_TRUE(info.VersionInfoAvailable());  // not read yet
  info.Loaded();
  EXPECT_FALSE(info.VersionInfoAvailable());
}

}  // namespace
}  // namespace vandrel
