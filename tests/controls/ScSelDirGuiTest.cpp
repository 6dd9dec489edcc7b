#include "controls/ScSelDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <filesystem>

#include "controls/ScDialogButtons.h"
#include "controls/ScEditWidget.h"
#include "controls/ScFilSys.h"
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

// Opened on a folder among many, at its designed size: the tree shows that
// there are rows above and below the ones in view (its scroll bar), and each
// node shows its picture: its drive's for a drive, a folder's for a folder,
// the open folder's for the one chosen.
TEST_F(SelDirTest, TheTreeOpensScrolledToTheFolderWithItsBarAndEveryNodesPicture) {
  for (int i = 0; i < 30; ++i) fs::create_directories(root / "logs" / QString::asprintf("d%02d", i).toStdString());
  TScSelDirDialog dialog;
  dialog.Directory = DirPath(root / "logs" / "d15");
  bool checked = false;
  dialog.OnFormReady = [&](TScSelDirForm& form) {
    form.show();
    QApplication::processEvents();
    TScDirectoryTreeWidget& widget = *form.DirectoryTree;
    TScDirectoryTree& tree = widget.Tree();
    ASSERT_NE(tree.Selected(), nullptr);
    EXPECT_GT(tree.TopRow(), 0) << "opened scrolled to the folder";
    QScrollBar* bar = nullptr;
    for (QScrollBar* child : widget.findChildren<QScrollBar*>())
      if (child->orientation() == Qt::Vertical && child->isVisible()) bar = child;
    ASSERT_NE(bar, nullptr) << "rows above and below the view, and nothing shows it";
    EXPECT_EQ(bar->value(), tree.TopRow());
    EXPECT_EQ(bar->maximum() + bar->pageStep(), static_cast<int>(tree.VisibleNodes().size()));
    ASSERT_TRUE(tree.NodeImage);
    const Bitmap* drive = nullptr;
    const Bitmap* folder = nullptr;
    for (TTreeNode* node : tree.VisibleNodes()) {
      const Bitmap* picture = tree.NodeImage(node);
      ASSERT_NE(picture, nullptr) << node->Text();
      if (node->Level() == 0)
        drive = picture;
      else if (node != tree.Selected() && !folder)
        folder = picture;
    }
    const Bitmap* open = tree.NodeImage(tree.Selected());
    ASSERT_TRUE(drive && folder);
    EXPECT_NE(drive, folder);
    EXPECT_NE(open, folder) << "the folder chosen shows the open folder";
    // Painted: the picture lies left of each row's text, on the white.
    const QImage shown = widget.grab().toImage();
    const Rect text = tree.DisplayRect(tree.Selected(), [&](const std::string& t) {
      return widget.fontMetrics().horizontalAdvance(QString::fromStdString(t));
    });
    int coloured = 0;
    for (int x = text.left - 2 - tree.ImageWidth; x < text.left - 2; ++x)
      for (int y = text.top; y < text.bottom; ++y)
        if (shown.pixelColor(x, y) != QColor(Qt::white)) ++coloured;
    EXPECT_GT(coloured, 20) << "no picture left of " << tree.Selected()->Text();
    checked = true;
  };
  dialogseam::ScopedFormAnswerer cancel([](QWidget&) { return std::optional<int>(kModalCancel); });
  dialog.Execute();
  EXPECT_TRUE(checked);
}

// The window manager writes the title with the program's name after it, in a
// bold face, beside the window's buttons: a caption the designed width cannot
// show whole widens the window; a short one keeps the designed width.
TEST_F(SelDirTest, TheWindowIsWideEnoughForItsTitleBarToShowItsCaption) {
  const QString program = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Vandrel Control"));
  dialogseam::ScopedFormAnswerer cancel([](QWidget&) { return std::optional<int>(kModalCancel); });
  for (const char* caption : {"Select the folder the event log files are written to", "Folder"}) {
    SCOPED_TRACE(caption);
    TScSelDirDialog dialog;
    dialog.Caption = caption;
    int width = 0, needed = 0;
    dialog.OnFormReady = [&](TScSelDirForm& form) {
      QFont bold = form.font();
      bold.setBold(true);
      const QFontMetrics metrics(bold);
      width = form.width();
      needed = metrics.horizontalAdvance(QString::fromLatin1(caption) + QStringLiteral(" \u2014 Vandrel Control")) +
               4 * metrics.height();
    };
    dialog.Execute();
    EXPECT_GE(width, needed);
    if (needed <= dialog.Width) {
      EXPECT_EQ(width, dialog.Width);
    }
  }
  QGuiApplication::setApplicationDisplayName(program);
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

#include <QEnterEvent>
#include <QFocusEvent>

#include "controls/ScFrameController.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

constexpr TColor kBlue = 0xFF0000, kGreen = 0x008000, kAqua = 0xFFFF00, kYellow = 0x00FFFF, kLime = 0x00FF00;

// Both file-system list boxes carry the framed controls' colours and frame:
// the background follows focus and the enabled state, the hot-tracked frame
// switches colour under the mouse and while focused, a controller drives it.
template <typename Widget>
void CheckFramedListBox(Widget& widget) {
  widget.resize(200, 120);
  auto& box = widget.List();
  auto pixel = [&](int x, int y) { return test::PixelAt(widget.grab().toImage(), x, y); };
  const int inside = 100;  // below the listed rows, right of every text

  // The sunken border without the custom frame; the inside in the normal colour.
  EXPECT_EQ(pixel(0, 60), ColorToRGB(clBtnShadow));
  EXPECT_EQ(pixel(190, inside), ColorToRGB(clWindow));

  box.SetFocusColor(clInfoBk);
  box.SetDisabledColor(kYellow);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(&widget, &in);
  EXPECT_EQ(box.Color(), clInfoBk);
  EXPECT_EQ(pixel(190, inside), ColorToRGB(clInfoBk));
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&widget, &out);
  EXPECT_EQ(pixel(190, inside), ColorToRGB(clWindow));
  widget.setEnabled(false);
  EXPECT_EQ(pixel(190, inside), ColorToRGB(kYellow));
  widget.setEnabled(true);
  // A colour set from outside becomes the normal colour; focus still shows its own.
  box.SetColor(kAqua);
  EXPECT_EQ(pixel(190, inside), ColorToRGB(kAqua));

  // Hot tracking shows the custom frame: one line in the frame colour with
  // the bevel inside it in the control's colour, the bold hot style under the mouse.
  box.SetFrameColor(clRed);
  box.SetFrameHotColor(kBlue);
  box.SetFrameHotTrack(true);
  EXPECT_TRUE(box.Frame().FrameVisible);
  EXPECT_EQ(pixel(0, 60), ColorToRGB(clRed));
  EXPECT_EQ(pixel(1, 60), ColorToRGB(kAqua));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(&widget, &enter);
  EXPECT_EQ(pixel(0, 60), ColorToRGB(kBlue));
  EXPECT_EQ(pixel(1, 60), ColorToRGB(kBlue));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&widget, &leave);
  EXPECT_EQ(pixel(0, 60), ColorToRGB(clRed));
  // Only the sides asked for are drawn.
  box.SetFrameSides(sdTop);
  EXPECT_EQ(pixel(0, 60), ColorToRGB(kAqua));
  EXPECT_EQ(pixel(60, 0), ColorToRGB(clRed));

  // A controller pushes its model; the read-only and flat-button members
  // are not the list box's and stay as they were.
  TScFrameController controller;
  controller.SetReadOnlyColor(kLime);
  controller.SetFlatButtons(true);
  controller.SetFrameColor(kGreen);
  controller.SetFrameVisible(true);
  box.SetFrameController(&controller);
  EXPECT_EQ(box.Frame().ReadOnlyColor, clInfoBk);
  EXPECT_FALSE(box.Frame().FlatButtons);
  EXPECT_EQ(box.Frame().FrameSides, kAllSides);
  EXPECT_EQ(pixel(0, 60), ColorToRGB(kGreen));
  EXPECT_EQ(pixel(190, inside), ColorToRGB(clWindow));  // the controller's colour
  box.SetFrameController(nullptr);
}

TEST(TScFileListBoxWidgetTest, ColoursByStateAndTheFrame) {
  const fs::path root = test::MakeTempFolder("filelistframe");
  fs::create_directories(root / "one");
  TScFileListBoxWidget widget(nullptr, QStringLiteral("FileList"));
  widget.List().SetDirectory(DirPath(root));
  CheckFramedListBox(widget);
}

// A folder of 40 files f00..f39 in a box that shows a few rows: the wheel
// and the scroll bar move the top row, keys keep the current item in view,
// and a click lands on the row it shows.
TEST(TScFileListBoxWidgetTest, ScrollsByWheelBarAndKeys) {
  const fs::path root = test::MakeTempFolder("filelistscroll");
  for (int i = 0; i < 40; ++i)
    std::fclose(std::fopen((root / QString::asprintf("f%02d", i).toStdString()).c_str(), "w"));
  TScFileListBoxWidget widget(nullptr, QStringLiteral("FileList"));
  widget.resize(200, 4 + 5 * widget.RowHeight());
  widget.List().SetDirectory(DirPath(root));
  widget.show();
  TScFileListBox& list = widget.List();
  ASSERT_EQ(list.Entries().size(), 40u);
  ASSERT_EQ(widget.VisibleRows(), 5);
  QScrollBar* bar = widget.VerticalScrollBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 35);
  auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(50, 20), widget.mapToGlobal(QPointF(50, 20)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
  };
  auto key = [&](int k) {
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  };
  auto click = [&](int y) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(30, y), widget.mapToGlobal(QPointF(30, y)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  };
  const int h = widget.RowHeight();

  wheel(-120);  // down one step of three lines
  EXPECT_EQ(list.TopIndex, 3);
  EXPECT_EQ(bar->value(), 3);
  wheel(120);
  EXPECT_EQ(list.TopIndex, 0);
  list.TopIndex = 2;  // fewer lines above than one step: upwards stays put
  wheel(120);
  EXPECT_EQ(list.TopIndex, 2);
  for (int i = 0; i < 20; ++i) wheel(-120);
  EXPECT_EQ(list.TopIndex, 35);  // never past the last full page

  bar->setValue(10);  // dragging the bar moves the top row
  EXPECT_EQ(list.TopIndex, 10);
  click(2 + h + h / 2);  // the second row shown
  EXPECT_EQ(list.GetSelectedName(), QStringLiteral("f11"));

  key(Qt::Key_Home);
  EXPECT_EQ(list.ItemIndex, 0);
  EXPECT_EQ(list.TopIndex, 0);
  EXPECT_EQ(bar->value(), 0);
  key(Qt::Key_End);
  EXPECT_EQ(list.GetSelectedName(), QStringLiteral("f39"));
  EXPECT_EQ(list.TopIndex, 35);
  EXPECT_EQ(bar->value(), 35);
  click(2 + 4 * h + h / 2);  // the last row shown is the last item
  EXPECT_EQ(list.GetSelectedName(), QStringLiteral("f39"));
  for (int i = 0; i < 5; ++i) key(Qt::Key_Up);
  EXPECT_EQ(list.ItemIndex, 34);
  EXPECT_EQ(list.TopIndex, 34);  // the current item stays at the top edge

  widget.resize(200, 4 + 50 * h);  // everything fits: no bar, from the first row
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(list.TopIndex, 0);
}

// The folder browser: the drive combo moves the directory list box, which
// moves the file list box and keeps its label; the file list keeps its edit
// showing the chosen name or the mask; a typed folder goes through the
// directory list box.
TEST(TScDirectoryListBoxWidgetTest, LinkedIntoOneFolderBrowser) {
  const fs::path root = test::MakeTempFolder("browserlinks");
  fs::create_directories(root / "sub");
  test::WriteFileText(root / "a.txt", "x");
  test::WriteFileText(root / "sub" / "b.txt", "x");
  fs::create_symlink(root / "a.txt", root / "link.txt");
  TScDirectoryListBoxWidget dirs(nullptr, QStringLiteral("DirList"));
  TScFileListBoxWidget files(nullptr, QStringLiteral("FileList"));
  QLabel label;
  label.resize(800, 20);
  QLineEdit edit;
  TScDirectoryListBox& dirList = dirs.List();
  TScFileListBox& fileList = files.List();
  fileList.FileEdit = &edit;
  dirList.SetDirLabel(&label);
  dirList.SetFileList(&fileList);
  dirList.SetDirectory(DirPath(root));
  EXPECT_EQ(fileList.Directory(), DirPath(root));
  EXPECT_EQ(label.text(), DirPath(root));
  EXPECT_EQ(edit.text(), "*");  // nothing chosen: the mask
  EXPECT_EQ(fileList.GetFilePath(), DirPath(root));

  files.resize(200, 200);
  files.show();
  int changes = 0;
  fileList.OnChange = [&](QObject*) { ++changes; };
  const int h = files.RowHeight();
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(30, 2 + h + h / 2), files.mapToGlobal(QPointF(30, 2 + h + h / 2)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&files, &click);  // row 1: a.txt (the folder sub is row 0)
  EXPECT_EQ(fileList.GetSelectedName(), "a.txt");
  EXPECT_EQ(edit.text(), "a.txt");
  EXPECT_EQ(changes, 1);
  QApplication::sendEvent(&files, &click);  // the same row again: no change
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(fileList.GetFilePath(), DirPath(root / "a.txt"));
  fileList.SelectName("link.txt");
  EXPECT_EQ(fileList.GetLongFilePath(), DirPath(fs::canonical(root / "a.txt")));
  EXPECT_EQ(fileList.GetShortFilePath(), DirPath(root / "link.txt"));

  fileList.ApplyFilePath(QStringLiteral("sub/b.txt"));  // the folder moves through the directory list
  EXPECT_EQ(dirList.Directory(), DirPath(root / "sub"));
  EXPECT_EQ(label.text(), DirPath(root / "sub"));
  EXPECT_EQ(fileList.Directory(), DirPath(root / "sub"));
  EXPECT_EQ(edit.text(), "b.txt");

  TScDriveComboBoxWidget drives(nullptr, QStringLiteral("Drives"));
  drives.DirList = &dirList;
  drives.BuildList();
  EXPECT_FALSE(drives.SetDrive(QStringLiteral("/no/such/mount")));
  EXPECT_EQ(dirList.Directory(), DirPath(root / "sub"));
  ASSERT_TRUE(drives.SetDrive(QStringLiteral("/")));
  EXPECT_EQ(dirList.Directory(), "/");
  EXPECT_EQ(fileList.Directory(), "/");
  dirList.SetFileList(nullptr);
  EXPECT_EQ(fileList.DirList, nullptr);
}

// With Columns the names run down in columns side by side: clicks land in
// the right column, Left and Right move a column, the wheel scrolls a column
// and a chosen name brings its column into view.
TEST(TScFileListBoxWidgetTest, NamesInColumns) {
  const fs::path root = test::MakeTempFolder("filelistcolumns");
  for (int i = 0; i < 40; ++i)
    std::fclose(std::fopen((root / QString::asprintf("f%02d", i).toStdString()).c_str(), "w"));
  TScFileListBoxWidget widget(nullptr, QStringLiteral("FileList"));
  TScFileListBox& list = widget.List();
  list.Columns = 2;
  widget.resize(4 + 2 * 100, 4 + 5 * widget.RowHeight());
  list.SetDirectory(DirPath(root));
  widget.show();
  const int h = widget.RowHeight();
  auto click = [&](int x, int y) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, y), widget.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  };
  auto key = [&](int k) {
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  };
  EXPECT_FALSE(widget.VerticalScrollBar()->isVisible());
  click(2 + 100 + 10, 2 + 2 * h + h / 2);  // second column, third row
  EXPECT_EQ(list.GetSelectedName(), "f07");
  key(Qt::Key_Right);  // the next column, out of view: the list moves a column
  EXPECT_EQ(list.GetSelectedName(), "f12");
  EXPECT_EQ(list.TopIndex, 5);
  key(Qt::Key_Left);
  EXPECT_EQ(list.GetSelectedName(), "f07");
  EXPECT_EQ(list.TopIndex, 5);
  QWheelEvent down(QPointF(50, 20), widget.mapToGlobal(QPointF(50, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &down);
  EXPECT_EQ(list.TopIndex, 10);
  list.SelectName("f39");  // the last column: it ends the view
  EXPECT_EQ(list.TopIndex, 30);
  list.SelectName("f01");
  EXPECT_EQ(list.TopIndex, 0);
  click(2 + 250, 2 + h / 2);  // beside the columns: nothing
  EXPECT_EQ(list.ItemIndex, -1);
}

// A name chosen in code, by name or by a typed path, is scrolled into view,
// also when it was chosen already and the list was scrolled away since.
TEST(TScFileListBoxWidgetTest, ANameChosenInCodeIsScrolledIntoView) {
  const fs::path root = test::MakeTempFolder("filelistchoose");
  fs::create_directories(root / "other");
  for (int i = 0; i < 40; ++i) {
    std::fclose(std::fopen((root / QString::asprintf("f%02d", i).toStdString()).c_str(), "w"));
    std::fclose(std::fopen((root / "other" / QString::asprintf("g%02d", i).toStdString()).c_str(), "w"));
  }
  TScFileListBoxWidget widget(nullptr, QStringLiteral("FileList"));
  widget.resize(200, 4 + 5 * widget.RowHeight());
  widget.List().SetDirectory(DirPath(root));
  widget.show();
  TScFileListBox& list = widget.List();
  QScrollBar* bar = widget.VerticalScrollBar();
  // Row 0 is the folder "other"; f30 is row 31.
  list.SelectName(QStringLiteral("f30"));
  EXPECT_EQ(list.ItemIndex, 31);
  EXPECT_EQ(list.TopIndex, 27);  // at the bottom edge
  EXPECT_EQ(bar->value(), 27);
  list.TopIndex = 0;  // scrolled away; choosing it again brings it back
  list.SelectName(QStringLiteral("f30"));
  EXPECT_EQ(list.TopIndex, 27);
  EXPECT_EQ(bar->value(), 27);
  list.ApplyFilePath(QStringLiteral("f03"));  // above the rows shown: at the top edge
  EXPECT_EQ(list.GetSelectedName(), QStringLiteral("f03"));
  EXPECT_EQ(list.TopIndex, 4);
  list.ApplyFilePath(DirPath(root / "other") + QStringLiteral("/g39"));  // another folder, its last name
  EXPECT_EQ(list.Directory(), DirPath(root / "other"));
  EXPECT_EQ(list.GetSelectedName(), QStringLiteral("g39"));
  EXPECT_EQ(list.TopIndex, 35);
  EXPECT_EQ(bar->value(), 35);
  list.SelectName(QStringLiteral("no such name"));  // nothing chosen: the rows stay
  EXPECT_EQ(list.ItemIndex, -1);
  EXPECT_EQ(list.TopIndex, 35);
}

// A path deeper than the rows shown keeps the folder shown (its last row of
// the path) in view.
TEST(TScDirectoryListBoxWidgetTest, ADeepFolderIsShownInView) {
  const fs::path root = test::MakeTempFolder("dirlistdeep");
  fs::path deep = root;
  for (int i = 0; i < 12; ++i) deep /= QString::asprintf("level%02d", i).toStdString();
  fs::create_directories(deep / "sub");
  TScDirectoryListBoxWidget widget(nullptr, QStringLiteral("DirList"));
  widget.resize(200, 4 + 5 * widget.RowHeight());
  widget.show();
  TScDirectoryListBox& list = widget.List();
  list.SetDirectory(DirPath(deep));
  const int current = list.CurrentIndex();
  ASSERT_GE(current, 12);
  EXPECT_EQ(list.Items()[static_cast<size_t>(current)].text, QStringLiteral("level11"));
  EXPECT_EQ(list.TopIndex, current - 4);  // the folder on the last row, its sub-folder below
  EXPECT_EQ(widget.VerticalScrollBar()->value(), current - 4);
  list.SetDirectory(QStringLiteral("/"));
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_EQ(list.TopIndex, 0);
}

// Many sub-folders: the wheel and the bar move the top row, and a double
// click enters the folder on the row it shows.
TEST(TScDirectoryListBoxWidgetTest, ScrollsByWheelAndBar) {
  const fs::path root = test::MakeTempFolder("dirlistscroll");
  for (int i = 0; i < 40; ++i) fs::create_directories(root / QString::asprintf("d%02d", i).toStdString());
  TScDirectoryListBoxWidget widget(nullptr, QStringLiteral("DirList"));
  widget.resize(200, 4 + 5 * widget.RowHeight());
  widget.List().SetDirectory(DirPath(root));
  widget.show();
  TScDirectoryListBox& list = widget.List();
  const int count = static_cast<int>(list.Items().size());
  ASSERT_GT(count, 40);
  QScrollBar* bar = widget.VerticalScrollBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), count - 5);
  QWheelEvent down(QPointF(50, 20), widget.mapToGlobal(QPointF(50, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  // The folder shown starts on the last row when the path is deeper than the rows.
  const int start = std::max(0, list.CurrentIndex() - 4);
  EXPECT_EQ(list.TopIndex, start);
  QApplication::sendEvent(&widget, &down);
  EXPECT_EQ(list.TopIndex, start + 3);
  EXPECT_EQ(bar->value(), start + 3);
  bar->setValue(count - 5);  // the last page: d35..d39
  EXPECT_EQ(list.TopIndex, count - 5);
  const int y = 2 + 2 * widget.RowHeight() + widget.RowHeight() / 2;  // the third row shown
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(60, y), widget.mapToGlobal(QPointF(60, y)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &dbl);
  EXPECT_EQ(list.Directory(), DirPath(root / "d37"));
  // A new folder lists from the top, or as far down as keeps it in view.
  EXPECT_EQ(list.TopIndex, std::max(0, list.CurrentIndex() - 4));
  EXPECT_EQ(bar->value(), list.TopIndex);
}

TEST(TScDirectoryListBoxWidgetTest, ColoursByStateAndTheFrame) {
  const fs::path root = test::MakeTempFolder("dirlistframe");
  TScDirectoryListBoxWidget widget(nullptr, QStringLiteral("DirList"));
  widget.List().SetDirectory(DirPath(root));
  CheckFramedListBox(widget);
}

TEST(TScDriveComboBoxWidgetTest, TheDriveComboIsAFramedControl) {
  TScDriveComboBoxWidget combo(nullptr, QStringLiteral("DriveCombo"));
  TScFrameController controller;
  controller.SetColor(kAqua);
  controller.SetFrameHotTrack(true);
  combo.State().SetFrameController(&controller);
  EXPECT_EQ(combo.State().Color(), kAqua);
  EXPECT_TRUE(combo.State().Frame().FrameVisible);
  combo.State().SetFrameController(nullptr);
}

}  // namespace
}  // namespace vandrel
