// The export dialog offscreen: its texts, the folder choice through the
// folder dialog (answered in-process) and the export it starts.

#include "database/ExportDatabaseDialogForm.h"

#include <gtest/gtest.h>

#include "controls/ScButton.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScSelectFolderDialog.h"
#include "controls/ScShellTreeWidget.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/StdControls.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/ShellNameSpace.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// The data root and the export target lie side by side in one fresh temporary folder, so an
// archive written to the target doesn't land among the files being exported.
struct Fixture {
  fs::path base = test::MakeTempFolder("exportdialog");
  fs::path root = base / "QVDB3";
  Fixture() {
    // Two CRLF lines, a name and then its folder behind a backslash; the second must match the
    // DB_Standard folder written next.
    test::WriteFileText(root / "qvdbconf2", "Standard\r\n\\DB_Standard\r\n");
    test::WriteFileText(root / "DB_Standard" / "Delegate.db", "delegates");
    fs::create_directories(base / "target");
  }
};

// Answers the folder dialog: records the folder it started at, then chooses
// `choose` (an empty path cancels).
struct FolderAnswer {
  QString startedAt;
  fs::path choose;
  // The lambda keeps `this`, so the object must stay where it was built. It reads `choose` when
  // the dialog opens, which lets a test change the answer between two clicks.
  dialogseam::ScopedFormAnswerer answerer{[this](QWidget& widget) -> std::optional<int> {
    auto* form = dynamic_cast<TScSelectFolderForm*>(&widget);
    if (!form) return kModalCancel;
    // Read before the selection below moves the tree, or this would record the choice instead of
    // the starting folder.
    startedAt = form->ShellTree->Shell().GetSelectedPathName();
    if (choose.empty()) return kModalCancel;
    // The result is dereferenced at once, so `choose` must be a path that can be turned into an id
    // list; a test that wants a missing folder creates it first and removes it after the click.
    form->ShellTree->Shell().SelectIdList(*PathToIdList(Q(choose)));
    return kModalOk;
  }};
};

TEST(TExportDatabaseDialogForm, ComponentsAndTexts) {
  Fixture f;
  TExportDatabaseDialogForm form(nullptr, f.root, "3.2.0.7");
  EXPECT_EQ(form.objectName(), "ExportDatabaseDialogForm");
  EXPECT_EQ(form.Caption(), "Export the databases");
  for (const char* name :
       {"MainTextScLabel", "ExportStorageFolderScEdit", "ConfigLoggingSelDirButton", "OKScButton", "CancelScButton"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_NE(QString::fromStdString(form.MainTextScLabel->Label().Caption()).indexOf("IMPORTANT!"), -1);
  EXPECT_EQ(form.OKScButton->State().Caption(), "Export");
  EXPECT_EQ(form.CancelScButton->State().Caption(), "Close");
  // No folder is chosen yet, so there is nothing to export to.
  EXPECT_FALSE(form.OKScButton->State().Enabled());
  // With typing ruled out, the folder has to come from the dialog.
  EXPECT_TRUE(form.ExportStorageFolderScEdit->State().ReadOnly());
  EXPECT_EQ(form.ScSelectFolderDialog->Title, "Select target folder for the export");
  EXPECT_EQ(form.ActiveControl(), form.CancelScButton);
}

TEST(TExportDatabaseDialogForm, TheFolderDialogStartsAtTheDataRootThenAtTheChoice) {
  Fixture f;
  TExportDatabaseDialogForm form(nullptr, f.root, "3.2.0.7");
  FolderAnswer answer;
  form.ConfigLoggingSelDirButtonClick(&form);  // cancelled: nothing changes
  EXPECT_EQ(answer.startedAt, Q(f.root));
  EXPECT_TRUE(form.ExportStorageFolderScEdit->GetText().empty());
  EXPECT_FALSE(form.OKScButton->State().Enabled());

  answer.choose = f.base / "target";
  form.ConfigLoggingSelDirButtonClick(&form);
  // The edit shows the choice with a separator added, while the next dialog start is reported
  // without it.
  EXPECT_EQ(form.ExportStorageFolderScEdit->GetText(), (f.base / "target").string() + "/");
  EXPECT_TRUE(form.OKScButton->State().Enabled());
  form.ConfigLoggingSelDirButtonClick(&form);
  EXPECT_EQ(answer.startedAt, Q(f.base / "target"));

  // The root folder keeps its one separator.
  answer.choose = "/";
  form.ConfigLoggingSelDirButtonClick(&form);
  EXPECT_EQ(form.ExportStorageFolderScEdit->GetText(), "/");
}

TEST(TExportDatabaseDialogForm, ExportWritesTheArchiveAndNeedsAFolderAgain) {
  Fixture f;
  TExportDatabaseDialogForm form(nullptr, f.root, "3.2.0.7");
  FolderAnswer answer;
  answer.choose = f.base / "target";
  form.ConfigLoggingSelDirButtonClick(&form);
  std::vector<QString> boxes;
  // Message boxes are answered here and the folder form by FolderAnswer; `boxes` counts what the
  // user would have seen.
  dialogseam::ScopedAnswerer boxAnswers([&](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return kModalOk;
  });
  form.OKScButtonClick(&form);
  const fs::path archive = f.base / "target" / "Vandrel Control DB 3_2_0_7.zip";
  EXPECT_TRUE(fs::is_regular_file(archive));
  // A successful export is silent; the sign of it is that Export is disabled until a folder is
  // chosen again.
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(form.OKScButton->State().Enabled());
  // unzip -t reads the archive through and checks its checksums; stderr is merged so that a
  // failure prints its reason.
  auto t = test::RunCommand("unzip -tqq '" + archive.string() + "' 2>&1");
  EXPECT_EQ(t.exitCode, 0) << t.output;

  // A target folder gone meanwhile: a message, Export stays enabled.
  answer.choose = f.base / "gone";
  // The folder has to exist while the dialog selects it and be gone by the time the export runs.
  fs::create_directories(answer.choose);
  form.ConfigLoggingSelDirButtonClick(&form);
  fs::remove(answer.choose);
  form.OKScButtonClick(&form);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(form.OKScButton->State().Enabled());
  // The export reports the missing folder and does not make it anew.
  EXPECT_FALSE(fs::exists(f.base / "gone"));
}

// The disk fills while the archive is written over an earlier one: one
// message that says what failed, the earlier archive as it was, nothing half
// written left beside it, and Export still offered.
TEST(TExportDatabaseDialogForm, ADiskFillingDuringTheExportKeepsTheEarlierArchive) {
  Fixture f;
  TExportDatabaseDialogForm form(nullptr, f.root, "3.2.0.7");
  FolderAnswer answer;
  answer.choose = f.base / "target";
  std::vector<QString> boxes;
  dialogseam::ScopedAnswerer boxAnswers([&](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return kModalOk;
  });
  form.ConfigLoggingSelDirButtonClick(&form);
  form.OKScButtonClick(&form);
  const fs::path archive = f.base / "target" / "Vandrel Control DB 3_2_0_7.zip";
  ASSERT_TRUE(fs::is_regular_file(archive));
  const std::string earlier = test::ReadFileText(archive);

  // The source changes so that a second archive would differ from the first; with equal contents
  // an overwrite could pass unnoticed.
  test::WriteFileText(f.root / "DB_Standard" / "Delegate.db", "delegates, changed since");
  const fs::path target = f.base / "target";
  // The match is on the parent folder, not on the archive's name, so a file written there under a
  // temporary name fails as well.
  SetFileFaultHook(
      [&](const fs::path& path) { return path.parent_path() == target ? FileFault::DiskFull : FileFault::None; });
  form.ConfigLoggingSelDirButtonClick(&form);
  form.OKScButtonClick(&form);
  // The hook is set for the whole process, so it is cleared before the first ASSERT that could
  // leave the test early.
  SetFileFaultHook({});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].contains("Disk is full")) << boxes[0].toStdString();
  EXPECT_TRUE(form.OKScButton->State().Enabled());
  EXPECT_EQ(test::ReadFileText(archive), earlier);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(target)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{archive.filename().string()}));
}

}  // namespace
}  // namespace vandrel
