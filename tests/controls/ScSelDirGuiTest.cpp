#include "controls/ScSelDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <filesystem>

#include "controls/ScDialogButtons.h"
#include "controls/ScEditWidget.h"
#include "platform/forms/FormSeams.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString DirPath(const fs::path& p) { return QString::fromStdString(p.string()); }

class SelDirTest : public ::testing::Test {
 protected:
  fs::path root = test::MakeTempFolder("seldir");
  fs::path before = fs::current_path();
  void SetUp() override { fs::create_directories(root / "logs" / "2026"); }
  // The working folder is never changed, whatever the run did.
  void TearDown() override { EXPECT_EQ(fs::current_path(), before); }
};

TEST_F(SelDirTest, StartsAtTheDeepestExistingFolderAndReturnsTheChoice) {
  TScSelDirDialog dialog;
  dialog.SetCenterToParent(true);
  dialog.Directory = DirPath(root / "logs" / "missing" / "deeper");
  QString shown;
  dialog.OnFormReady = [&](TScSelDirForm& form) {
    shown = form.GetDirectory();
    EXPECT_FALSE(form.PnlButtons->ShowButton(TScDialogButtons::kHelp));  // HelpContext 0
    EXPECT_FALSE(form.EdtDir->isVisibleTo(&form));
    EXPECT_TRUE(form.LblDir->isVisibleTo(&form));
    EXPECT_EQ(form.Caption(), "Select a Folder");
    EXPECT_EQ(form.FormPosition(), Form::Position::OwnerFormCenter);
    form.SetDirectory(DirPath(root / "logs" / "2026"));
  };
  dialogseam::ScopedFormAnswerer ok([](QWidget&) { return std::optional<int>(kModalOk); });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(shown, DirPath(root / "logs"));
  EXPECT_EQ(dialog.Directory, DirPath(root / "logs" / "2026"));
}

TEST_F(SelDirTest, CancelKeepsTheDirectoryAndABadStartStillOpens) {
  TScSelDirDialog dialog;
  dialog.HelpContext = 12;
  dialog.Directory = "nowhere/at/all";  // no prefix of it exists
  bool opened = false;
  dialog.OnFormReady = [&](TScSelDirForm& form) {
    opened = true;
    EXPECT_TRUE(form.PnlButtons->ShowButton(TScDialogButtons::kHelp));
    // The tree kept its own start: the home folder.
    EXPECT_EQ(form.GetDirectory(), QDir::homePath());
  };
  dialogseam::ScopedFormAnswerer cancel([](QWidget&) { return std::optional<int>(kModalCancel); });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(opened);
  EXPECT_EQ(dialog.Directory, "nowhere/at/all");
}

TEST_F(SelDirTest, AllowCreateAsksAndMakesMissingParents) {
  TScSelDirDialog dialog;
  dialog.AllowCreate = true;
  dialog.Directory = DirPath(root);
  std::vector<QString> asked;
  int answer = kModalNo;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    asked.push_back(q.text);
    return answer;
  });
  const fs::path wanted = root / "new" / "deeper";
  dialog.OnFormReady = [&](TScSelDirForm& form) {
    EXPECT_TRUE(form.EdtDir->isVisibleTo(&form));
    form.EdtDir->SetText(wanted.string());
    // No: the form stays open, the text as typed.
    EXPECT_FALSE(form.PnlButtonsClickOk());
    EXPECT_FALSE(fs::exists(wanted));
    EXPECT_EQ(form.GetDirectory(), DirPath(wanted));
    // Yes: the folder and its missing parents are made.
    answer = kModalYes;
    EXPECT_TRUE(form.PnlButtonsClickOk());
    EXPECT_TRUE(fs::is_directory(wanted));
    // An empty name cannot be made.
    form.EdtDir->SetText("");
    EXPECT_FALSE(form.PnlButtonsClickOk());
    form.EdtDir->SetText(wanted.string());
  };
  dialogseam::ScopedFormAnswerer ok([](QWidget&) { return std::optional<int>(kModalOk); });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Directory, DirPath(wanted));
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], "Please confirm that you wish to create the \"" + DirPath(wanted) + "\" directory.");
  EXPECT_EQ(asked[2], "Please confirm that you wish to create the \"\" directory.");
  EXPECT_EQ(asked[3], "Directory could not be created. Access Denied.");
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

TEST(TScDriveComboBoxWidgetTest, ListsTheDrivesWithAPicturePerKind) {
  TScDriveComboBoxWidget combo(nullptr, QStringLiteral("DriveCombo"));
  const std::vector<MountEntry>& drives = combo.Drives().Drives();
  ASSERT_EQ(combo.State().Count(), static_cast<int>(drives.size()));
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(combo.State().GetImageComboBoxItem(0)->ImageIndex(), 1);  // "/" is fixed
  EXPECT_EQ(combo.State().GetImageComboBoxItem(0)->Caption(), combo.Drives().Items()[0].toStdString());
  combo.State().SetItemIndex(0);
  EXPECT_EQ(combo.Drive(), "/");
  // Only network drives: "/" is not one.
  combo.Drives().DriveTypes = {TDriveType::dtNetwork};
  combo.BuildList();
  for (int i = 0; i < combo.State().Count(); ++i) EXPECT_EQ(combo.State().GetImageComboBoxItem(i)->ImageIndex(), 3);
}

}  // namespace
}  // namespace vandrel

#include <QMouseEvent>

namespace vandrel {
namespace {

TEST(TScDirectoryListBoxWidgetTest, ADoubleClickMovesToTheFolder) {
  const fs::path root = test::MakeTempFolder("dirlistwidget");
  fs::create_directories(root / "sub");
  TScDirectoryListBoxWidget list(nullptr, QStringLiteral("DirList"));
  list.resize(300, 600);
  list.List().SetDirectory(DirPath(root));
  int changes = 0;
  list.OnChange = [&](QObject*) { ++changes; };
  const int last = static_cast<int>(list.List().Items().size()) - 1;
  ASSERT_EQ(list.List().Items()[static_cast<size_t>(last)].text, "sub");
  const QPoint at(40, last * list.RowHeight() + 2);
  QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(at), list.mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(&list, &e);
  EXPECT_EQ(list.List().Directory(), DirPath(root / "sub"));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(list.grab().toImage().isNull());
}

}  // namespace
}  // namespace vandrel
