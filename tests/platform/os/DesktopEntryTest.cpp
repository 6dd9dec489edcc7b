#include "platform/os/DesktopEntry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QThread>
#include <chrono>
#include <filesystem>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

TEST(DesktopEntryTest, ParsesTheEntryGroupOnly) {
  const QByteArray text =
      "# comment\n"
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Viewer\n"
      "Name[de]=Betrachter\n"
      "Name[de_AT]=Anschauer\n"
      "Comment=Shows\\sfiles\n"
      "Exec=viewer --open %F\n"
      "MimeType=text/plain;image/png;\n"
      "NoDisplay=true\n"
      "Name=Second\n"
      "[Desktop Action New]\n"
      "Exec=other\n";
  const std::optional<DesktopEntry> e = ParseDesktopEntry(text, QStringLiteral("C"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, "Application");
  EXPECT_EQ(e->name, "Viewer");  // the first occurrence of a key
  EXPECT_EQ(e->comment, "Shows files");
  EXPECT_EQ(e->exec, "viewer --open %F");  // not the action's
  EXPECT_EQ(e->mimeTypes, QStringList({"text/plain", "image/png"}));
  EXPECT_TRUE(e->noDisplay);
  EXPECT_EQ(ParseDesktopEntry(text, QStringLiteral("de_DE.UTF-8"))->name, "Betrachter");
  EXPECT_EQ(ParseDesktopEntry(text, QStringLiteral("de_AT"))->name, "Anschauer");
  // What is no entry: no group, no name, an application without a program, a link without a place.
  EXPECT_FALSE(ParseDesktopEntry("Type=Application\nName=X\nExec=x\n"));
  EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nType=Application\nExec=x\n"));
  EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nType=Application\nName=X\n"));
  EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nType=Link\nName=X\n"));
  EXPECT_EQ(ParseDesktopEntry("[Desktop Entry]\nType=Link\nName=X\nURL=file:///tmp\n")->url, "file:///tmp");
}

TEST(DesktopEntryTest, ExecLinesSplitAndExpand) {
  EXPECT_EQ(*SplitExecLine(R"(prog "a b" c\ d "x\"y\\z")"), QStringList({"prog", "a b", "c\\", "d", "x\"y\\z"}));
  EXPECT_FALSE(SplitExecLine(R"(prog "open)"));
  EXPECT_FALSE(SplitExecLine("   "));

  DesktopEntry entry;
  entry.name = QStringLiteral("Rec");
  entry.icon = QStringLiteral("rec-icon");
  entry.file = QStringLiteral("/apps/rec.desktop");
  const std::vector<QByteArray> two{"/tmp/a b.txt", "/tmp/c.txt"};
  struct Case {
    const char* exec;
    std::vector<QByteArray> paths;
    std::vector<QByteArrayList> commands;
  } cases[] = {
      {"rec %f", two, {{"rec", "/tmp/a b.txt"}, {"rec", "/tmp/c.txt"}}},  // one run per file
      {"rec %F", two, {{"rec", "/tmp/a b.txt", "/tmp/c.txt"}}},
      {"rec %U", two, {{"rec", "file:///tmp/a%20b.txt", "file:///tmp/c.txt"}}},
      {"rec --file=%f", {"/x"}, {{"rec", "--file=/x"}}},
      {"rec %f", {}, {{"rec"}}},         // a code with nothing to give leaves no argument
      {"rec -n", two, {{"rec", "-n"}}},  // no file code: run once without them
      {"rec %i %c %k 100%% %d", {}, {{"rec", "--icon", "rec-icon", "Rec", "/apps/rec.desktop", "100%"}}},
      // A name that is no valid UTF-8 keeps its bytes, as a file and in its URL.
      {"rec %f %u", {"/tmp/bad\xff.txt"}, {{"rec", "/tmp/bad\xff.txt", "file:///tmp/bad%FF.txt"}}},
      {"rec --file=%f", {"/tmp/\xc3\xa4\xfe"}, {{"rec", "--file=/tmp/\xc3\xa4\xfe"}}},
  };
  for (const Case& c : cases) {
    entry.exec = QString::fromUtf8(c.exec);
    QString error;
    const auto commands = ExpandExec(entry, c.paths, &error);
    ASSERT_TRUE(commands) << c.exec << ": " << error.toStdString();
    EXPECT_EQ(*commands, c.commands) << c.exec;
  }
  for (const char* bad : {"rec %z", "rec --all=%F", "rec \"open"}) {
    entry.exec = QString::fromUtf8(bad);
    QString error;
    EXPECT_FALSE(ExpandExec(entry, two, &error)) << bad;
    EXPECT_FALSE(error.isEmpty()) << bad;
  }
}

// A program that writes its arguments, one a line, to a file: what a user's
// application would get.
fs::path RecordingProgram(const fs::path& folder, const fs::path& record) {
  const fs::path script = folder / "record-args";
  test::WriteFileText(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record.string() +
                                  ".tmp\"\nmv \"" + record.string() + ".tmp\" \"" + record.string() + "\"\n");
  ::chmod(script.c_str(), 0755);
  return script;
}

std::string WaitForFile(const fs::path& file) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < end) QThread::msleep(20);
  return test::ReadFileText(file);
}

TEST(DesktopEntryTest, LaunchesDetachedWithTheFiles) {
  const fs::path folder = test::MakeTempFolder("launch");
  const fs::path record = folder / "args.txt";
  DesktopEntry entry;
  entry.type = QStringLiteral("Application");
  entry.name = QStringLiteral("Recorder");
  entry.exec = QString::fromStdString("\"" + RecordingProgram(folder, record).string() + "\" --files %F");
  QString error;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(LaunchDesktopEntry(entry, {"/tmp/one.txt", "/tmp/two words.txt", "/tmp/bad\xff.txt"}, &error))
      << error.toStdString();
  // Started, not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Each name as the bytes it is.
  EXPECT_EQ(WaitForFile(record), "--files\n/tmp/one.txt\n/tmp/two words.txt\n/tmp/bad\xff.txt\n");
  // A program that cannot be run is told, not taken as started.
  const fs::path plain = folder / "not-a-program";
  test::WriteFileText(plain, "no program");
  entry.exec = QString::fromStdString("\"" + plain.string() + "\" %f");
  EXPECT_FALSE(LaunchDesktopEntry(entry, {"/tmp/one.txt"}, &error));
  EXPECT_NE(error.indexOf("cannot be started"), -1) << error.toStdString();
  // A program that is nowhere is an error, and so is a link.
  entry.exec = QStringLiteral("no-such-program-here %f");
  EXPECT_FALSE(LaunchDesktopEntry(entry, {"/tmp/one.txt"}, &error));
  EXPECT_NE(error.indexOf("no-such-program-here"), -1);
  entry.type = QStringLiteral("Link");
  EXPECT_FALSE(LaunchDesktopEntry(entry, {}, &error));
}

}  // namespace
}  // namespace vandrel
