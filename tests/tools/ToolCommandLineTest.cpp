#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// Every tool answers --help with its usage on standard output and exit 0,
// and refuses an option it does not know with exit 2, writing nothing: no
// file or folder appears where it runs, nothing on standard output.
TEST(ToolCommandLine, HelpIsAnsweredAndUnknownOptionsAreRefusedWithoutWriting) {
  const char* tools[] = {"make-templates", "zip-create", "engine-harness", "cu-sim"};
  const struct {
    const char* args;
    int exitCode;
    bool usageOnStdout;
  } calls[] = {
      {"--help", 0, true},
      {"--no-such-option", 2, false},
      {"--no-such-option value", 2, false},
  };
  for (const char* tool : tools) {
    for (const auto& call : calls) {
      SCOPED_TRACE(std::string(tool) + " " + call.args);
      const fs::path where = test::MakeTempFolder("cwd");
      const fs::path streams = test::MakeTempFolder("streams");
      const test::CommandResult result =
          test::RunCommand("(cd '" + where.string() + "' && '" + (test::BinDir() / tool).string() + "' " + call.args +
                           " >'" + (streams / "out").string() + "' 2>'" + (streams / "err").string() + "')");
      EXPECT_EQ(result.exitCode, call.exitCode);
      const std::string out = test::ReadFileText(streams / "out");
      const std::string err = test::ReadFileText(streams / "err");
      if (call.usageOnStdout) {
        EXPECT_NE(out.find("sage: "), std::string::npos) << out;
        EXPECT_EQ(err, "");
      } else {
        EXPECT_EQ(out, "");
        EXPECT_NE(err, "") << "a refusal says why";
      }
      EXPECT_TRUE(test::FileTree(where).empty()) << "written: " << test::FileTree(where).begin()->first;
    }
  }
}

}  // namespace
}  // namespace vandrel
