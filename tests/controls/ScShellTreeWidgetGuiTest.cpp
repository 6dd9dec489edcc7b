/*
 * Drives the shell tree widget with key, mouse and drag events sent straight to it, and checks
 * both its nodes and the real folders on disk. The first fixture shows a temporary folder with
 * alpha and beta in it, so at the start item 0 of the root is alpha and item 1 is beta. The second
 * fixture swaps in its own mount table and a drive check that never returns, and puts the former
 * ones back after each test. There each test makes its own tree and fills it only once both are in
 * place.
 */
#include "controls/ScShellTreeWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "controls/ScLabel.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MountTable.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString WidgetPath(const fs::path& p) { return QString::fromStdString(p.string()); }

class ShellTreeWidgetTest : public ::testing::Test {
 protected:
  // Each test gets a new fixture object, so renames, pastes and drops in one test do not reach the
  // next. The tree is declared after the folder and so is destroyed before it.
  fs::path root = test::MakeTempFolder("treewidget");
  TScShellTree tree{nullptr, QStringLiteral("ShellTree")};
  void SetUp() override {
    fs::create_directories(root / "alpha");
    fs::create_directories(root / "beta");
    tree.resize(300, 200);
    // The mask clears only the dynamic refresh bit and keeps the other default options.
    tree.Shell().SetOptions(kScShellTreeDefaultOptions & ~stoDynamicRefresh);
    TScShellLocator base;
    base.SetPathName(WidgetPath(root));
    tree.Shell().SetBaseFolder(base);
    tree.show();
  }
  // Sends only the press, with no release. sendEvent runs the handler before it returns and leaves
  // the event with the caller, so an event on the stack is fine and the result can be checked on
  // the next line. The target gets the key whether or not it has the focus.
  void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
  }
};

TEST_F(ShellTreeWidgetTest, F2RenamesInPlace) {
  TTreeNode* alpha = tree.Shell().Root(0)->Item(0);
  tree.Shell().SetSelected(alpha);
  Key(&tree, Qt::Key_F2);
  ASSERT_TRUE(tree.Editor());
  EXPECT_EQ(tree.Editor()->text(), "alpha");
  // The spaces around the name are there to be trimmed: the folder on disk and the node must both
  // be called "omega".
  tree.Editor()->setText("  omega ");
  Key(tree.Editor(), Qt::Key_Return);
  EXPECT_FALSE(tree.Editor());
  EXPECT_TRUE(fs::is_directory(root / "omega"));
  EXPECT_EQ(tree.Shell().Root(0)->Item(1)->Text(), "omega");  // sorted after beta
  // Escape cancels.
  tree.Shell().SetSelected(tree.Shell().Root(0)->Item(0));
  // Item 0 is beta by now, since the rename moved the other folder behind it.
  Key(&tree, Qt::Key_F2);
  ASSERT_TRUE(tree.Editor());
  tree.Editor()->setText("never");
  Key(tree.Editor(), Qt::Key_Escape);
  EXPECT_FALSE(fs::exists(root / "never"));
  // The root node cannot be renamed: no editor.
  tree.Shell().SetSelected(tree.Shell().Root(0));
  Key(&tree, Qt::Key_F2);
  EXPECT_FALSE(tree.Editor());
}

TEST_F(ShellTreeWidgetTest, OurContextMenuCopiesAndPastesWithoutOverwriting) {
  TTreeNode* beta = tree.Shell().Root(0)->Item(1);
  Point pos{10, 10};
  // RightClick returns while the menu still exists as a child of the tree, so the test can find it
  // by type, read its entries and trigger them.
  tree.Shell().RightClick(beta, pos);
  QMenu* shown = tree.findChild<QMenu*>();
  ASSERT_TRUE(shown);
  QStringList texts;
  for (QAction* a : shown->actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"Open", "Open with", "Open in File Manager", "Send To", "Cut", "Copy", "Paste",
                                "Delete", "Rename", "New Folder", "Copy Path"}));
  std::string opened;
  // SetUrlOpener hands back the opener that was set before. The lambda refers to a local string,
  // so the former opener has to be back in place before this test ends.
  const TScUrlOpener before = SetUrlOpener([&](const std::string& url) {
    opened = url;
    return true;
  });
  for (QAction* a : shown->actions())
    if (a->text() == "Open in File Manager") a->trigger();
  // The address is that of the clicked folder itself, not of the folder that holds it.
  EXPECT_EQ(opened, QUrl::fromLocalFile(WidgetPath(root / "beta")).toString().toStdString());
  SetUrlOpener(before);

  // Ctrl+C on alpha, Ctrl+V on beta: a copy inside beta; again: refused, nothing replaced.
  test::WriteFileText(root / "alpha" / "keep.txt", "original");
  // The copied item is the folder alpha, so the paste has to bring keep.txt along with it.
  tree.Shell().SetSelected(tree.Shell().Root(0)->Item(0));
  Key(&tree, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasUrls());
  tree.Shell().SetSelected(tree.Shell().Root(0)->Item(1));
  Key(&tree, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(test::ReadFileText(root / "beta" / "alpha" / "keep.txt"), "original");
  // The copy now differs from its source, so a second paste that replaced it would show up as
  // "original" instead of "edited".
  test::WriteFileText(root / "beta" / "alpha" / "keep.txt", "edited");
  std::vector<QString> shownBoxes;
  // Answers each message box with its default result and records its text, so the refusal needs no
  // user. The clipboard still holds alpha from the first copy, which makes the next Ctrl+V run
  // into the existing folder.
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    shownBoxes.push_back(q.text);
    return q.DefaultResult();
  });
  tree.Shell().SetSelected(tree.Shell().Root(0)->Item(1));
  Key(&tree, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(test::ReadFileText(root / "beta" / "alpha" / "keep.txt"), "edited");
  ASSERT_EQ(shownBoxes.size(), 1u);
  EXPECT_EQ(shownBoxes[0], "\"alpha\" already exists.");
}

TEST_F(ShellTreeWidgetTest, PaintsWithIcons) {
  const QImage image = tree.grab().toImage();
  EXPECT_FALSE(image.isNull());
  // The text of a node starts right of its icon.
  const Rect r = tree.Shell().DisplayRect(tree.Shell().Root(0), [](const std::string&) { return 10; });
  // The text width of 10 given to DisplayRect has no part in the left edge, so the check does not
  // depend on the font.
  EXPECT_EQ(r.left, 2 + tree.Shell().Indent() + 18);
}

// A drag over a folder marks it as the drop target, painted highlighted;
// leaving clears the mark, and a node deleted while marked leaves none.
TEST_F(ShellTreeWidgetTest, ADragMarksTheFolderUnderIt) {
  TScCustomShellTree& shell = tree.Shell();
  TTreeNode* alpha = shell.Root(0)->Item(0);
  ASSERT_EQ(alpha->Text(), "alpha");
  // The fixed width of 30 replaces a font measurement; it only has to give a rectangle whose
  // middle lies on the node.
  const Rect r = shell.DisplayRect(alpha, [](const std::string&) { return 30; });
  const QPointF at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(WidgetPath(root / "beta"))});
  // Taken before the drag, as the picture to compare with once the folder is marked.
  const QImage before = tree.grab().toImage();
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&tree, &enter);  // moves go to the widget that took the drag
  QApplication::sendEvent(&tree, &move);
  EXPECT_EQ(shell.DropTarget(), alpha);
  EXPECT_NE(tree.grab().toImage(), before);
  QDragLeaveEvent leave;
  QApplication::sendEvent(&tree, &leave);
  EXPECT_EQ(shell.DropTarget(), nullptr);
  // The mark is set directly here, so that the deletion is tested without a drag. DropTarget must
  // then be null and not a pointer to the deleted node.
  shell.SetDropTarget(alpha);
  shell.DeleteNode(alpha);
  EXPECT_EQ(shell.DropTarget(), nullptr);
}

// A drop with Ctrl and Shift held is a link: the drag is told so, and the
// folder under the point gets a symbolic link to the item.
TEST_F(ShellTreeWidgetTest, ADropWithCtrlAndShiftMakesALink) {
  TScCustomShellTree& shell = tree.Shell();
  TTreeNode* alpha = shell.Root(0)->Item(0);
  ASSERT_EQ(alpha->Text(), "alpha");
  const Rect r = shell.DisplayRect(alpha, [](const std::string&) { return 30; });
  const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(WidgetPath(root / "beta"))});
  // All three actions are offered, so it is the held keys that must narrow the choice to a link.
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::ShiftModifier;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
  QApplication::sendEvent(&tree, &enter);
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, keys);
  QApplication::sendEvent(&tree, &move);
  EXPECT_EQ(move.dropAction(), Qt::LinkAction);
  // The drop is an event with an action of its own, so it is checked separately from the move.
  QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, keys);
  QApplication::sendEvent(&tree, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::LinkAction);
  // An ASSERT, because read_symlink throws when the path is not a link.
  ASSERT_TRUE(fs::is_symlink(root / "alpha" / "beta"));
  EXPECT_EQ(fs::read_symlink(root / "alpha" / "beta"), root / "beta");
  // The dragged folder stays where it was; a move would have taken it away.
  EXPECT_TRUE(fs::is_directory(root / "beta"));
}

// A mount table of its own with a network mount whose server never answers.
class NetworkDriveTest : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;
  fs::path folder = test::MakeTempFolder("netdrive");
  fs::path share = folder / "share";
  QByteArray mountInfoBefore;
  NetDriveCheck checkBefore;
  void SetUp() override {
    fs::create_directories(share);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is handed over. The first line mounts the root on ext4, the second mounts
    // the share below it as nfs4, which makes it a network drive.
    std::ofstream(folder / "mountinfo") << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                        << "60 22 0:55 / " << share.string()
                                        << " rw,relatime shared:9 - nfs4 server:/export rw,addr=192.0.2.9\n";
    mountInfoBefore = SetMountInfoFile(QByteArray::fromStdString((folder / "mountinfo").string()));
    // The check sleeps for ever, so a tree that waited for its answer without a limit would hang
    // the test.
    checkBefore = SetNetDriveCheck([](const QByteArray&) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
      return true;
    });
  }
  // Runs after a failed ASSERT too, so the stuck check and the made-up mounts do not leak into
  // other tests.
  void TearDown() override {
    SetNetDriveCheck(checkBefore);
    SetMountInfoFile(mountInfoBefore);
  }
  // The tree as the folder dialogs show it: Computer at the top, filled.
  void Fill(TScShellTree& tree) {
    tree.resize(500, 300);
    tree.Shell().SetOptions(kScShellTreeDefaultOptions & ~stoDynamicRefresh);
    tree.Shell().FillTree();
    tree.show();
    QApplication::processEvents();
  }
  // Looks through the direct children only and returns the first whose text contains the part, so
  // a drive is found by its path even with more words around it. A null parent or no match gives
  // null.
  static TTreeNode* ChildNamed(TTreeNode* parent, const std::string& part) {
    for (int i = 0; parent && i < parent->Count(); ++i)
      if (parent->Item(i)->Text().find(part) != std::string::npos) return parent->Item(i);
    return nullptr;
  }
  // The darkest grey in a node's words (white: nothing drawn).
  static int Darkest(TScShellTree& tree, const QImage& image, TTreeNode* node) {
    // Measured with the widget's own font, so that the rectangle covers the words as painted.
    const Rect r = tree.Shell().DisplayRect(
        node, [&](const std::string& t) { return tree.fontMetrics().horizontalAdvance(QString::fromStdString(t)); });
    // Starts at white, which is also the result when the rectangle holds no pixels. Taking the
    // minimum finds the core of the strokes and ignores their paler smoothed edges.
    int darkest = 255;
    for (int y = r.top; y < std::min(r.bottom, image.height()); ++y)
      for (int x = r.left; x < std::min(r.right, image.width()); ++x)
        darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
  }
};

TEST_F(NetworkDriveTest, AShareThatNeverAnswersIsGreyedWithinTheBound) {
  TScShellTree tree{nullptr, QStringLiteral("ShellTree")};
  // Started before the fill, so the time measured includes the wait for the check.
  const auto start = Clock::now();
  Fill(tree);
  const auto waited = Clock::now() - start;
  ASSERT_EQ(tree.Shell().RootCount(), 1);
  TTreeNode* computer = tree.Shell().Root(0);
  TTreeNode* drive = ChildNamed(computer, share.string());
  ASSERT_NE(drive, nullptr) << "the network mount is listed as a drive";
  TTreeNode* home = ChildNamed(computer, "Home");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(tree.Shell().IsOffline(drive));
  EXPECT_TRUE(drive->Cut);
  EXPECT_FALSE(drive->HasChildren()) << "nothing to open on a drive not connected";
  EXPECT_FALSE(tree.Shell().IsOffline(home));
  // The check had its bound and no more.
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  // Sanitized builds run slower, so the upper limits on time are left out there, while the lower
  // one holds in both.
  if (!test::kSanitized) {
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
  }
  // Greyed as the user sees it: its words in the shadow colour, Home's in black.
  const QImage image = tree.grab().toImage();
  // The darkest pixel of the drive must lie from 112 to 159, a middle grey, while that of Home
  // must be below 64.
  EXPECT_GE(Darkest(tree, image, drive), 0x70);
  EXPECT_LT(Darkest(tree, image, drive), 0xA0);
  EXPECT_LT(Darkest(tree, image, home), 0x40);
  // Opening it again neither waits nor opens it.
  const auto again = Clock::now();
  // The limit of 500 ms is far below the 1900 ms the fill took at least, so a second wait for the
  // check would fail here.
  tree.Shell().Expand(drive);
  EXPECT_FALSE(drive->Expanded());
  if (!test::kSanitized) {
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(500));
  }
}

TEST_F(NetworkDriveTest, AShareThatNeverAnswersHoldsUpNoEnd) {
  // In this style the child process starts the test program anew and runs this test from its
  // beginning, instead of going on from a fork of a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto start = Clock::now();
  // The exit code tells the outcomes apart: 1 when the drive was not found offline, 7 when the
  // tree was filled and destroyed first. The empty pattern accepts whatever the child prints.
  EXPECT_EXIT(
      {
        {
          TScShellTree tree(nullptr, QStringLiteral("ShellTree"));
          Fill(tree);
          if (!tree.Shell().IsOffline(ChildNamed(tree.Shell().Root(0), share.string()))) std::exit(1);
        }
        // The program's end: its windows closed, then the process ends with
        // the check still stuck.
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  // The ten seconds cover the start of the child, its own fixture and the bounded wait.
  if (!test::kSanitized) {
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace vandrel
