#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// One planted file: its path in the tree, its text, and whether the check lets
// it pass.
struct Planted {
  std::string file;
  std::string text;
  bool passes;
  std::string named;  // what a fault about the file names
};

// The check judges each file on its own and names every fault, so the rows are
// planted together (a python start costs over a second on a loaded machine):
// the passing rows alone make a tree that passes, and in the tree of all rows
// each failing row's file is named with what it includes, each passing row's
// file not at all.
void ExpectEachRowJudged(const std::vector<Planted>& rows) {
  const fs::path all = test::MakeTempFolder("layers");
  const fs::path passing = test::MakeTempFolder("layers");
  for (const Planted& row : rows) {
    test::WriteFileText(all / row.file, row.text);
    if (row.passes) test::WriteFileText(passing / row.file, row.text);
  }
  const test::CommandResult passed = CheckLayers(passing);
  EXPECT_EQ(passed.exitCode, 0) << passed.output;
  const test::CommandResult result = CheckLayers(all);
  EXPECT_NE(result.exitCode, 0) << result.output;
  for (const Planted& row : rows) {
    const std::string prefix = "check-layers: " + row.file + ":";
    const size_t at = result.output.find(prefix);
    EXPECT_EQ(at == std::string::npos, row.passes) << row.file << ": " << row.text << "\n" << result.output;
    if (!row.passes && at != std::string::npos) {
      const std::string line = result.output.substr(at, result.output.find('\n', at) - at);
      EXPECT_NE(line.find(row.named), std::string::npos) << line;
    }
  }
}

// A row's file with the row's number before the extension, so that rows of
// the same file get a file each.
std::string NumberedFile(const std::string& file, size_t row) {
  const size_t dot = file.rfind('.');
  return file.substr(0, dot) + std::to_string(row) + file.substr(dot);
}

// Each row plants one include: downward and own-folder includes pass, an
// upward or sideways one fails and is named.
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
  std::vector<Planted> rows;
  for (const Case& c : cases) {
    rows.push_back(
        {NumberedFile(c.file, rows.size()), std::string("#include \"") + c.include + "\"\n", c.passes, c.include});
  }
  ExpectEachRowJudged(rows);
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
  std::vector<Planted> rows;
  for (const auto& [file, passes] : cases) {
    // The fault is on the second line, where sqlite3.h is included.
    rows.push_back({file, "#include <QString>\n#include <sqlite3.h>\n", passes, std::string(file) + ":2"});
  }
  ExpectEachRowJudged(rows);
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
