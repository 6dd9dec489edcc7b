#include "controls/ScShellCtrls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QMimeData>
#include <QUrl>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include "controls/ScLabel.h"
#include "platform/os/DialogSeam.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString CtrlPath(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(ScShellCtrlsTest, ShortCutTexts) {
  struct Case {
    TShortCut shortcut;
    const char* text;
  } cases[] = {
      {0x4041, "Ctrl+A"}, {46, "Del"},   {0x2000 | 46, "Shift+Del"},
      {116, "F5"},        {113, "F2"},   {0xE000 | 13, "Shift+Ctrl+Alt+Enter"},
      {99, "3"},          {200, "#200"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToKeyText(c.shortcut), c.text);
    if (c.shortcut != 99) {
      EXPECT_EQ(KeyTextToShortCut(c.text), c.shortcut) << c.text;
    }
  }
  EXPECT_EQ(KeyTextToShortCut("ctrl+a"), 0x4041);
  EXPECT_EQ(KeyTextToShortCut("^A"), 0x4041);
  EXPECT_EQ(KeyTextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(KeyTextToShortCut("Ctrl+Nothing"), 0);
  const TScShellControlDefKeyRec* keys = ShellControlDefaultKeys();
  EXPECT_EQ(keys[skSelectAll].shortcut, 0x4041);
  EXPECT_EQ(keys[skRename].shortcut, 113);
  EXPECT_EQ(ShortCutOfKey(Qt::Key_Delete, Qt::ShiftModifier), 0x2000 | 46);
  EXPECT_EQ(ShortCutOfKey(Qt::Key_C, Qt::ControlModifier), keys[skCopy].shortcut);
}

TEST(ScShellCtrlsTest, FormatStrPosAndSizes) {
  EXPECT_EQ(FormatStrPos("Unable to create the folder '%2'\n\n%1", {"No room", "New Folder"}),
            "Unable to create the folder 'New Folder'\n\nNo room");
  EXPECT_EQ(FormatStrPos("", {"x"}), "");
  EXPECT_EQ(FormatStrPos("100%% %1%3", {"a"}), "100% a");
  QStringList fifty;
  for (int i = 1; i <= 50; ++i) fifty << QString::number(i);
  EXPECT_EQ(FormatStrPos("%50-%1", fifty), "50-1");
  fifty << "51";
  try {
    FormatStrPos("%1", fifty);
    FAIL() << "51 strings formatted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "FormatStrPos: Too many substitution strings");
  }
  struct Size {
    std::int64_t bytes;
    const char* text;
  } sizes[] = {{1025, "2KB"}, {1024, "1KB"}, {0, "0KB"}, {1, "1KB"}};
  for (const Size& s : sizes) EXPECT_EQ(FileSizeText(s.bytes), s.text) << s.bytes;
}

TEST(ScShellCtrlsTest, NewFolderNamesAndFolderTest) {
  const fs::path root = test::MakeTempFolder("newfolder");
  fs::create_directory(root / "New Folder");
  fs::create_directory(root / "New Folder (2)");
  QString name;
  ASSERT_TRUE(CreateNewFolder(CtrlPath(root), name));
  EXPECT_EQ(name, "New Folder (3)");
  EXPECT_TRUE(fs::is_directory(root / "New Folder (3)"));
  // No parent: nothing is made in the working folder.
  const fs::path before = fs::current_path();
  EXPECT_FALSE(CreateNewFolder("", name));
  EXPECT_EQ(fs::current_path(), before);

  EXPECT_TRUE(IsBrowsableFolder(SFGAO_FOLDER, false));
  EXPECT_FALSE(IsBrowsableFolder(SFGAO_FOLDER | SFGAO_STREAM, false));
  EXPECT_TRUE(IsBrowsableFolder(SFGAO_FOLDER | SFGAO_STREAM, true));
  EXPECT_FALSE(IsBrowsableFolder(SFGAO_FILESYSTEM, true));
}

TEST(ScShellCtrlsTest, LocatorChanges) {
  const fs::path root = test::MakeTempFolder("locator");
  TScShellLocator locator;
  int changes = 0;
  locator.OnChange = [&](TScShellLocator&) { ++changes; };
  locator.SetIdList(EmptyIdList());  // the empty list on an empty locator: no change
  EXPECT_EQ(changes, 0);
  locator.SetPathName(CtrlPath(root));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(locator.GetPathName(), CtrlPath(root));
  locator.SetPathName(CtrlPath(root) + "/");  // the same place
  EXPECT_EQ(changes, 1);
  locator.SetIdList(EmptyIdList());  // Computer clears it, with a change
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(locator.GetIdList().empty());
  locator.SetPathName(CtrlPath(root / "missing"));  // a place that does not exist clears
  EXPECT_EQ(changes, 2);
  TScShellLocator other;
  other.SetPathName(CtrlPath(root));
  locator.Assign(&other);
  EXPECT_EQ(changes, 3);
  locator.Assign(&other);
  EXPECT_EQ(changes, 3);
  locator.Assign(nullptr);
  EXPECT_EQ(changes, 4);
}

TEST(ScShellCtrlsTest, DragDataCarriesUrisAndACheckedBlock) {
  const fs::path root = test::MakeTempFolder("drag");
  test::WriteFileText(root / "a b.txt", "x");
  const IdList parent = *PathToIdList(CtrlPath(root));
  const IdList item = MakeShellItem(ShellItemKind::Entry, "a b.txt");
  std::unique_ptr<QMimeData> data(MakeShellMimeData(parent, {item}));
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_EQ(data->urls()[0], QUrl::fromLocalFile(CtrlPath(root / "a b.txt")));
  ASSERT_EQ(ShellMimePaths(*data).size(), 1u);
  EXPECT_EQ(ShellMimePaths(*data)[0], QByteArray((root / "a b.txt").c_str()));

  // A broken block is not used; the URIs still are.
  QByteArray broken = data->data(kShellIdListMimeType);
  broken[0] = '\x7f';
  data->setData(kShellIdListMimeType, broken);
  ASSERT_EQ(ShellMimePaths(*data).size(), 1u);
  // Another program's data: only local files count.
  QMimeData outside;
  outside.setUrls({QUrl("https://example.org/x"), QUrl::fromLocalFile(CtrlPath(root / "a b.txt"))});
  EXPECT_EQ(ShellMimePaths(outside).size(), 1u);
  // A name that is no valid UTF-8 comes through as its bytes.
  outside.setUrls({QUrl::fromEncoded("file:///tmp/bad%FF.txt")});
  EXPECT_EQ(ShellMimePaths(outside), std::vector<QByteArray>{"/tmp/bad\xff.txt"});

  // A drop copies, refusing an existing name; nothing is overwritten.
  const fs::path into = root / "into";
  fs::create_directory(into);
  std::vector<QString> shown;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    shown.push_back(q.text);
    return q.DefaultResult();
  });
  EXPECT_TRUE(DropPathsIntoFolder(ShellMimePaths(*data), QByteArray(into.c_str()), false));
  EXPECT_EQ(test::ReadFileText(into / "a b.txt"), "x");
  test::WriteFileText(root / "a b.txt", "changed");
  EXPECT_FALSE(DropPathsIntoFolder(ShellMimePaths(*data), QByteArray(into.c_str()), false));
  EXPECT_EQ(test::ReadFileText(into / "a b.txt"), "x");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "\"a b.txt\" already exists.");
  // A folder into itself is refused; a move takes the source away.
  EXPECT_FALSE(DropPathsIntoFolder({QByteArray(into.c_str())}, QByteArray(into.c_str()), false));
  fs::create_directory(root / "other");
  EXPECT_TRUE(
      DropPathsIntoFolder({QByteArray((root / "a b.txt").c_str())}, QByteArray((root / "other").c_str()), true));
  EXPECT_FALSE(fs::exists(root / "a b.txt"));
  EXPECT_EQ(test::ReadFileText(root / "other" / "a b.txt"), "changed");
}

// The keys held at a drop choose its kind; a link drop makes a symbolic link
// to each item named as it, refusing a name that exists (a dangling link too).
TEST(ShellDrop, KeysChooseCopyMoveOrLinkAndALinkDropLinks) {
  const struct {
    Qt::KeyboardModifiers keys;
    TScDropKind kind;
    Qt::DropAction action;
  } cases[] = {{Qt::NoModifier, sdkCopy, Qt::CopyAction},
               {Qt::ControlModifier, sdkCopy, Qt::CopyAction},
               {Qt::ShiftModifier, sdkMove, Qt::MoveAction},
               {Qt::ShiftModifier | Qt::ControlModifier, sdkLink, Qt::LinkAction},
               {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, sdkLink, Qt::LinkAction}};
  for (const auto& c : cases) {
    EXPECT_EQ(DropKindOfKeys(c.keys), c.kind) << c.keys.toInt();
    EXPECT_EQ(DropActionOfKind(c.kind), c.action);
  }

  const fs::path root = test::MakeTempFolder("shell-link");
  test::WriteFileText(root / "a.txt", "a");
  fs::create_directories(root / "dir/sub");
  fs::create_directory(root / "into");
  std::vector<QString> shown;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    shown.push_back(q.text);
    return q.DefaultResult();
  });
  const QByteArray into((root / "into").c_str());
  EXPECT_TRUE(DropPathsAs({QByteArray((root / "a.txt").c_str()), QByteArray((root / "dir").c_str())}, into, sdkLink));
  EXPECT_TRUE(shown.empty());
  ASSERT_TRUE(fs::is_symlink(root / "into/a.txt"));
  EXPECT_EQ(fs::read_symlink(root / "into/a.txt"), root / "a.txt");
  EXPECT_EQ(test::ReadFileText(root / "into/a.txt"), "a");
  ASSERT_TRUE(fs::is_symlink(root / "into/dir"));
  EXPECT_TRUE(fs::is_directory(root / "into/dir/sub"));
  // The originals stay where they were.
  EXPECT_TRUE(fs::is_regular_file(root / "a.txt"));

  // An existing name, even a link that leads nowhere, is refused and kept.
  fs::remove(root / "into/a.txt");
  fs::create_symlink(root / "gone", root / "into/a.txt");
  EXPECT_FALSE(DropPathsAs({QByteArray((root / "a.txt").c_str())}, into, sdkLink));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "\"a.txt\" already exists.");
  EXPECT_EQ(fs::read_symlink(root / "into/a.txt"), root / "gone");
  // Copy and move still go through the copy.
  EXPECT_TRUE(DropPathsAs({QByteArray((root / "a.txt").c_str())}, QByteArray((root / "dir").c_str()), sdkCopy));
  EXPECT_FALSE(fs::is_symlink(root / "dir/a.txt"));
  EXPECT_EQ(test::ReadFileText(root / "dir/a.txt"), "a");
}

// Makes a socket's file at a path; false where the path is too long for one.
bool MakeSocketFile(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return made;
}

// Folders, files and links are copied; a pipe or a socket is left out, the
// box names it, and nothing waits on it.
TEST(ScShellCtrlsTest, ACopyLeavesOutPipesAndSocketsAndNamesThem) {
  const fs::path root = test::MakeTempFolder("kinds");
  const fs::path folder = root / "folder";
  fs::create_directories(folder / "sub");
  test::WriteFileText(folder / "sub/a.txt", "a");
  fs::create_symlink("sub/a.txt", folder / "link");
  ASSERT_EQ(::mkfifo((folder / "sub/pipe").c_str(), 0600), 0);
  const bool socket = MakeSocketFile(folder / "socket");
  fs::create_directory(root / "into");
  std::vector<QString> shown;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    shown.push_back(q.text);
    return q.DefaultResult();
  });
  auto copy = std::async(std::launch::async, [&] {
    return DropPathsIntoFolder({QByteArray(folder.c_str())}, QByteArray((root / "into").c_str()), false);
  });
  if (copy.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let the copy's reads of the pipe end before failing.
    do {
      const int writer = ::open((folder / "sub/pipe").c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    } while (copy.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
    FAIL() << "the copy waited on the pipe";
  }
  EXPECT_FALSE(copy.get());  // not all of it went
  EXPECT_EQ(test::ReadFileText(root / "into/folder/sub/a.txt"), "a");
  EXPECT_EQ(fs::read_symlink(root / "into/folder/link"), "sub/a.txt");
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "into/folder/sub/pipe")));
  ASSERT_EQ(shown.size(), 1u);
  const QString text = shown[0];
  EXPECT_TRUE(text.startsWith("These items are no files, folders or links and were not copied:\n\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("folder/sub/pipe")) << text.toStdString();
  if (socket) {
    EXPECT_TRUE(text.contains("folder/socket")) << text.toStdString();
  }
  // Moved to another folder of the same file system, a pipe goes along whole.
  fs::create_directory(root / "moved");
  shown.clear();
  EXPECT_TRUE(
      DropPathsIntoFolder({QByteArray((folder / "sub/pipe").c_str())}, QByteArray((root / "moved").c_str()), true));
  EXPECT_TRUE(fs::is_fifo(root / "moved/pipe"));
  EXPECT_TRUE(shown.empty());
}

TEST(ScShellCtrlsTest, OpenInFileManagerGoesThroughTheUrlOpener) {
  std::string opened;
  const TScUrlOpener before = SetUrlOpener([&](const std::string& url) {
    opened = url;
    return true;
  });
  EXPECT_TRUE(OpenInFileManager("/tmp/a b"));
  EXPECT_EQ(opened, "file:///tmp/a%20b");
  // A name that is no valid UTF-8 keeps its bytes.
  EXPECT_TRUE(OpenInFileManager("/tmp/bad\xff"));
  EXPECT_EQ(opened, "file:///tmp/bad%FF");
  EXPECT_FALSE(OpenInFileManager(""));
  SetUrlOpener(before);
}

}  // namespace
}  // namespace vandrel
