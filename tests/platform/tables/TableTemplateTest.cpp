#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/tables/TableTemplate.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// A template reads the same as the layout that made it, table first, and
// the file is left byte for byte as it was, also when it may not be written.
TEST(TableTemplateTest, ReadsTheCreatingStatementsWithoutWritingTheFile) {
  fs::path folder = test::PersonFolder();
  const fs::path file = folder / "Person.db";
  const std::string before = test::ReadFileText(file);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

  TableTemplate layout = TableTemplate::Open(file);

  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(layout.File(), file);
  const std::vector<std::string> expected = CreateTableStatements(test::PersonTable());
  EXPECT_EQ(layout.Statements(), expected);
  EXPECT_EQ(test::ReadFileText(file), before);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);  // no journal left behind
}

TEST(TableTemplateTest, AMissingEmptyOrForeignTemplateIsAnErrorNamingIt) {
  fs::path folder = test::MakeTempFolder("templates");
  test::WriteFileText(folder / "Garbage.db", std::string(4096, 'x'));
  test::SqlScript(folder / "Bare.db", "PRAGMA user_version = 1;");
  for (const char* name : {"Missing.db", "Garbage.db", "Bare.db"}) {
    SCOPED_TRACE(name);
    try {
      TableTemplate::Open(folder / name);
      ADD_FAILURE() << "read";
    } catch (const DatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find((folder / name).string()), std::string::npos) << error.what();
    }
  }
  EXPECT_FALSE(fs::exists(folder / "Missing.db"));
}

}  // namespace
}  // namespace vandrel
