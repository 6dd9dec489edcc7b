// The archiver's own questions (a file to replace, a file that cannot be
// read) asked through the dialog service when no handler answers them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/DialogSeam.h"
#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/ZipArchiver.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using namespace vandrel::zip::test;

// Fixture that puts a headless dialog service behind the archiver's questions for the length of
// one test. StartArchive leaves an archive open whose three entries all clash with changed files
// on disk, so the next AddFiles has to decide about each of them.
class ZipPromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // German words let the tests tell that the button texts come from the service and are not
    // fixed in the archiver.
    dialogs_.SetButtonWords(
        {"Gut", "Abbrechen", "Ja", "Nein", "Ja, alle", "Nein, keine", "Abbruch", "Wiederholen", "Ignorieren"});
    InstallDialogService(&dialogs_);
  }
  // Uninstalls the service before the fixture's members are destroyed, so that no pointer to
  // dialogs_ outlives it.
  void TearDown() override { InstallDialogService(nullptr); }

  // An archive of a.txt, b.txt and c.txt ("old"), open for more, asking before it replaces.
  fs::path StartArchive(TZipArchiver& zip, const std::string& hint) {
    // The archive is put beside the data folder, not in it, so "*.*" cannot pick up the archive
    // itself.
    root_ = MakeTempFolder(hint) / "data";
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFileText(root_ / name, "old");
    const fs::path archive = root_.parent_path() / "q.zip";
    zip.FileName = archive.string();
    zip.OpenArchive(fmCreate);
    zip.BaseDir = root_.string();
    zip.AddFiles("*.*");
    // The files change only after they were added, so each entry's text later shows whether it was
    // replaced ("new") or kept ("old").
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFileText(root_ / name, "new");
    // Set after the first AddFiles, so the asking concerns the second one, which the test itself
    // makes.
    zip.Options.OverwriteMode = TZaOverwriteMode::omPrompt;
    return archive;
  }

  // The contents of a.txt, b.txt and c.txt in the archive.
  std::string Contents(const fs::path& archive) {
    // testzip() gives None when all checksums are right, which is why the expected texts begin
    // with "None". A Python traceback would land in the output too and fail the comparison.
    return RunPython(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(z.testzip(), *[z.read(n).decode() for n in ("a.txt", "b.txt", "c.txt")])
)",
                     {archive.string()})
        .output;
  }

  HeadlessDialogService dialogs_;
  fs::path root_;
};

TEST_F(ZipPromptsTest, ReplaceQuestionsAreAnsweredThroughTheService) {
  struct Case {
    const char* what;
    std::vector<int> answers;  // empty: nobody answers
    // A "to all" answer ends the asking: three files clash, yet two questions are enough when the
    // second answer covers b.txt and c.txt.
    int asked;
    const char* contents;
    TZaOverwriteMode modeAfter;
  } cases[] = {
      {"headless: the default Yes replaces", {}, 0, "None new new new\n", TZaOverwriteMode::omPrompt},
      {"No, then Yes to all", {kModalNo, kModalYesToAll}, 2, "None old new new\n", TZaOverwriteMode::omAlways},
      {"Yes, then No to all", {kModalYes, kModalNoToAll}, 2, "None new old old\n", TZaOverwriteMode::omNever},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<dialogseam::BoxQuestion> asked;
    // Filled only for cases with answers, since the headless case must run with no answerer at
    // all. It goes out of scope with each case, so none leaks into the next.
    std::optional<dialogseam::ScopedAnswerer> answerer;
    if (!c.answers.empty())
      answerer.emplace([&](const dialogseam::BoxQuestion& q) {
        asked.push_back(q);
        // A question beyond the planned answers makes at() throw instead of reading past the end.
        return c.answers.at(asked.size() - 1);
      });
    TZipArchiver zip;
    const fs::path archive = StartArchive(zip, "replace");
    zip.AddFiles("*.*");
    // The "to all" answers are remembered by changing the archiver's own option; a plain Yes or No
    // leaves later questions open.
    EXPECT_EQ(zip.Options.OverwriteMode, c.modeAfter);
    zip.CloseArchive();
    EXPECT_EQ(Contents(archive), c.contents);
    ASSERT_EQ(static_cast<int>(asked.size()), c.asked);
    if (!asked.empty()) {
      EXPECT_NE(asked[0].text.indexOf("a.txt"), -1) << asked[0].text.toStdString();
      EXPECT_EQ(asked[0].buttonWords, QStringList({"Ja", "Nein", "Nein, keine", "Ja, alle"}));
      EXPECT_EQ(asked[0].DefaultResult(), kModalYes);
    }
  }
}

TEST_F(ZipPromptsTest, AFileThatCannotBeReadIsAskedAboutAndIgnoredOnRequest) {
  fs::path root = MakeTempFolder("unreadable") / "data";
  WriteFileText(root / "a.txt", "a");
  WriteFileText(root / "b.txt", "b");
  WriteFileText(root / "c.txt", "c");
  const fs::path victim = root / "b.txt";
  std::vector<dialogseam::BoxQuestion> asked;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    asked.push_back(q);
    return kModalIgnore;
  });
  TZipArchiver zip;
  zip.OnFileProgress = [&](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                           TZaProgressPhase phase, bool&) {
    // The file is removed once its processing starts, after the search has already found it, so
    // the archiver meets a name it can no longer open.
    if (phase == TZaProgressPhase::ppStart && name == victim.string()) fs::remove(victim);
  };
  const fs::path archive = root.parent_path() / "u.zip";
  zip.FileName = archive.string();
  zip.OpenArchive(fmCreate);
  zip.BaseDir = root.string();
  zip.AddFiles("*.*");
  zip.CloseArchive();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].buttonWords, QStringList({"Abbruch", "Wiederholen", "Ignorieren"}));
  EXPECT_EQ(asked[0].DefaultResult(), kModalAbort);
  RawArchive a = ParseArchive(ReadFileText(archive));
  ASSERT_TRUE(a.ok);
  // The ignored file leaves no entry behind, not even an empty one, and the run goes on to c.txt.
  ASSERT_EQ(a.entries.size(), 2u);
  EXPECT_EQ(a.entries[0].name, "a.txt");
  EXPECT_EQ(a.entries[1].name, "c.txt");
}

// Without an answerer the question takes its default, which the test above shows to be
// kModalAbort, and the abort reaches the caller as an EZaException.
TEST_F(ZipPromptsTest, AFileThatCannotBeReadAbortsTheRunWhereNobodyAnswers) {
  fs::path root = MakeTempFolder("headless") / "data";
  WriteFileText(root / "a.txt", "a");
  WriteFileText(root / "b.txt", "b");
  const fs::path victim = root / "b.txt";
  TZipArchiver zip;
  zip.OnFileProgress = [&](TZaBaseArchiver&, const std::string& name, double, TZaProcessOperation,
                           TZaProgressPhase phase, bool&) {
    if (phase == TZaProgressPhase::ppStart && name == victim.string()) fs::remove(victim);
  };
  zip.FileName = (root.parent_path() / "h.zip").string();
  EXPECT_THROW(
      {
        zip.OpenArchive(fmCreate);
        zip.BaseDir = root.string();
        zip.AddFiles("*.*");
        zip.CloseArchive();
      },
      EZaException);
}

}  // namespace
}  // namespace vandrel::zip
