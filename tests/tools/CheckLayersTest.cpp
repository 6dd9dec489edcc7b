#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

test::CommandResult CheckLayers(const fs::path& root) {
  return test::RunCommand("python3 '" + (test::SourceDir() / "scripts/check-layers").string() + "' '" + root.string() +
                          "'");
}

TEST(CheckLayersTest, TheTreeAsItStandsPasses) {
  test::CommandResult result = CheckLayers(test::SourceDir());
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Each row plants one include in an otherwise empty tree: downward and own-folder
// includes pass, an upward or sideways one fails and is named.
TEST(CheckLayersTest, PlantedIncludesAreJudgedByTheTable) {
  struct Case {
    const char* file;
    const char* include;
    bool passes;
  };
  const Case cases[] = {
      {"engine/Fine.cpp", "platform/os/Clock.h", true},
      {"engine/Fine.cpp", "engine/logging.h", true},
      {"controls/Fine.cpp", "platform/os/Paths.h", true},  // through the forms and canvas rows
      {"engine/Up.cpp", "console/OurMessageBox.h", false},
      {"engine/Widgets.cpp", "platform/forms/Form.h", false},
      {"platform/os/Up.h", "platform/tables/Table.h", false},
      {"platform/canvas/Sideways.cpp", "platform/tables/Dataset.h", false},
      {"zip/Sideways.cpp", "engine/StringTable.h", false},
      {"reports/Viewer.cpp", "reportviewers/Preview.h", false},
      // The report library and its viewers stand beside the program's data:
      // only the program's reports reach both.
      {"reports/Data.cpp", "database/DataModule1.h", false},
      {"reports/Texts.cpp", "engine/StringTable.h", false},
      {"reportviewers/Data.cpp", "database/DataModule3.h", false},
      {"reports/Up.cpp", "programreports/AgendaReport.h", false},
      {"programreports/Fine.cpp", "database/DataModule1.h", true},
      {"programreports/Fine.cpp", "reportviewers/RgExtra.h", true},
      {"tests/reports/UpTest.cpp", "engine/Regstri.h", false},
      {"tests/engine/FineTest.cpp", "tests/support/TestSupport.h", true},
      {"tests/engine/UpTest.cpp", "database/DataModule1.h", false},
  };
  for (const Case& c : cases) {
    fs::path root = test::MakeTempFolder("layers");
    test::WriteFileText(root / c.file, std::string("#include \"") + c.include + "\"\n");
    test::CommandResult result = CheckLayers(root);
    EXPECT_EQ(result.exitCode == 0, c.passes) << c.file << " -> " << c.include << "\n" << result.output;
    if (!c.passes) {
      EXPECT_NE(result.output.find(c.include), std::string::npos) << result.output;
    }
  }
}

// SQLite stays behind the table layer: its header anywhere else fails,
// except in the tests, which read the files as outsiders.
TEST(CheckLayersTest, OnlyTheTableLayerIncludesSqlite) {
  const std::pair<const char*, bool> cases[] = {
      {"platform/tables/Fine.cpp", true},
      {"tests/database/ReaderTest.cpp", true},
      {"database/Upgrade.cpp", false},
      {"engine/Direct.h", false},
  };
  for (const auto& [file, passes] : cases) {
    fs::path root = test::MakeTempFolder("layers");
    test::WriteFileText(root / file, "#include <QString>\n#include <sqlite3.h>\n");
    test::CommandResult result = CheckLayers(root);
    EXPECT_EQ(result.exitCode == 0, passes) << file << "\n" << result.output;
    if (!passes) {
      EXPECT_NE(result.output.find(std::string(file) + ":2"), std::string::npos) << result.output;
    }
  }
}

TEST(CheckLayersTest, ALinkTheRowDoesNotNameFails) {
  fs::path root = test::MakeTempFolder("layers");
  test::WriteFileText(root / "zip/CMakeLists.txt",
                      "vandrel_library(vandrel_zip DEPS vandrel_platform_os vandrel_engine)\n");
  test::CommandResult result = CheckLayers(root);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.output.find("zip/CMakeLists.txt"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace vandrel
