#include "controls/ScShellMenu.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>

#include "controls/ScShellCombo.h"
#include "controls/ScShellImages.h"
#include "controls/ScShellListWidget.h"
#include "controls/ScShellTreeWidget.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MimeAssociations.h"
#include "platform/os/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString DeskPath(const fs::path& p) { return QString::fromStdString(p.string()); }

// The desktop of the test: its own data and config folders (no installed
// program counts), a recording application that opens text files by
// default, a second one registered for them, a send-to folder with the
// recorder, a folder and a link to a folder, a folder of shortcuts.
class ShellDesktop : public ::testing::Test {
 protected:
  fs::path dataHome = XdgDataHome().toStdString();
  fs::path configHome = XdgConfigHome().toStdString();
  fs::path work = test::MakeTempFolder("desk");
  fs::path records = work / "records";
  fs::path files = work / "files";

  void SetUp() override {
    const fs::path system = test::MakeTempFolder("sysdata");
    // The system's MIME database stays: only the programs are the test's own.
    if (fs::exists("/usr/share/mime")) fs::create_directory_symlink("/usr/share/mime", system / "mime");
    setenv("XDG_DATA_DIRS", system.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", test::MakeTempFolder("sysconfig").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    fs::create_directories(records);
    // Each run leaves one file of its arguments, one a line.
    const fs::path script = work / "record";
    test::WriteFileText(script, "#!/bin/sh\nout=\"" + records.string() +
                                    "/run.$$\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                                    "mv \"$out.tmp\" \"$out\"\n");
    ::chmod(script.c_str(), 0755);
    test::WriteFileText(dataHome / "applications/recorder.desktop",
                        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" + script.string() +
                            "\" --open %F\nMimeType=text/plain;\n");
    test::WriteFileText(dataHome / "applications/viewer.desktop",
                        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + script.string() +
                            "\" --view %f\nMimeType=text/plain;\nComment=Shows a text\n");
    test::WriteFileText(configHome / "mimeapps.list", "[Default Applications]\ntext/plain=recorder.desktop\n");
    fs::create_directories(files / "sub");
    test::WriteFileText(files / "a.txt", "a");
    test::WriteFileText(files / "b.txt", "b");
    SendToList().clear();
  }
  void TearDown() override {
    unsetenv("XDG_DATA_DIRS");
    unsetenv("XDG_CONFIG_DIRS");
    ResetSystemImageLists();
  }

  // The arguments of every run so far, each run's lines joined by blanks.
  std::multiset<std::string> Runs(size_t expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::multiset<std::string> runs;
    for (;;) {
      runs.clear();
      for (const auto& e : fs::directory_iterator(records)) {
        if (e.path().extension() == ".tmp") continue;
        std::string text = test::ReadFileText(e.path());
        std::replace(text.begin(), text.end(), '\n', ' ');
        runs.insert(text);
      }
      if (runs.size() >= expected || std::chrono::steady_clock::now() > end) return runs;
      QApplication::processEvents();
      QThread::msleep(20);
    }
  }
  void ClearRuns() {
    for (const auto& e : fs::directory_iterator(records)) fs::remove(e.path());
  }
};

void DeskMouse(QWidget* w, QEvent::Type type, QPoint at) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void DeskKey(QWidget* w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

QAction* MenuAction(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

QStringList MenuTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

struct DesktopList {
  explicit DesktopList(const fs::path& folder) {
    list.resize(500, 300);
    list.State().Options &= ~sloDynamicRefresh;
    TScShellLocator locator;
    locator.SetPathName(DeskPath(folder));
    list.State().SetFolderLocator(locator);
    list.show();
  }
  int IndexOf(const QString& caption) {
    for (int i = 0; i < list.State().ItemCount(); ++i)
      if (list.State().Item(i)->Caption == caption) return i;
    return -1;
  }
  QPoint At(const QString& caption) {
    const Rect r = list.State().ItemRect(IndexOf(caption));
    return list.FromView(Point{r.left + 10, (r.top + r.bottom) / 2});
  }
  void Select(const QString& caption) {
    list.State().ClearSelection();
    TListItem* item = list.State().Item(IndexOf(caption));
    item->Selected = true;
    item->Focused = true;
  }
  // The menu of the selected items, as a right click opens it.
  QMenu* Menu(const QString& caption) {
    for (QMenu* old : list.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete old;
    QContextMenuEvent e(QContextMenuEvent::Mouse, At(caption), list.mapToGlobal(At(caption)));
    QApplication::sendEvent(&list, &e);
    return list.findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  }
  TScShellList list{nullptr, QStringLiteral("ShellList")};
};

TEST_F(ShellDesktop, OpenRunsTheDefaultApplicationFromEveryWayIn) {
  DesktopList shown(files);
  // Double click.
  DeskMouse(&shown.list, QEvent::MouseButtonDblClick, shown.At("a.txt"));
  const std::string a = (files / "a.txt").string();
  const std::string b = (files / "b.txt").string();
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--open " + a + " "}));
  ClearRuns();
  // Enter on two selected files: one run of the application with both.
  shown.Select("a.txt");
  shown.list.State().Item(shown.IndexOf("b.txt"))->Selected = true;
  DeskKey(&shown.list, Qt::Key_Return);
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--open " + a + " " + b + " "}));
  ClearRuns();
  // The context menu: Open is its default; Open with lists both programs,
  // the default first.
  shown.Select("b.txt");
  QMenu* menu = shown.Menu("b.txt");
  ASSERT_TRUE(menu);
  EXPECT_EQ(MenuTexts(menu), QStringList({"Open", "Open with", "Open in File Manager", "-", "Send To", "-", "Cut",
                                          "Copy", "-", "Delete", "Rename", "-", "Copy Path"}));
  EXPECT_EQ(menu->defaultAction(), MenuAction(menu, "Open"));
  QMenu* openWith = menu->findChild<QMenu*>("OpenWithMenu");
  ASSERT_TRUE(openWith);
  EXPECT_EQ(MenuTexts(openWith), QStringList({"Recorder", "Viewer"}));
  EXPECT_FALSE(openWith->actions()[1]->icon().isNull());
  MenuAction(openWith, "Viewer")->trigger();
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--view " + b + " "}));
  ClearRuns();
  menu = shown.Menu("b.txt");
  MenuAction(menu, "Open")->trigger();
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--open " + b + " "}));
  ClearRuns();
  // OnItemOpen can keep the program from running; a folder opens in the list.
  int asked = 0;
  shown.list.State().OnItemOpen = [&](TListItem*, bool& handled) {
    ++asked;
    handled = true;
  };
  DeskMouse(&shown.list, QEvent::MouseButtonDblClick, shown.At("a.txt"));
  EXPECT_EQ(asked, 1);
  DeskMouse(&shown.list, QEvent::MouseButtonDblClick, shown.At("sub"));
  EXPECT_EQ(shown.list.State().FolderLocator().GetPathName(), DeskPath(files / "sub"));
  EXPECT_EQ(asked, 1);
  QThread::msleep(200);
  EXPECT_TRUE(Runs(0).empty());
}

// The hint of the command under the mouse: an application's comment, empty
// for the controls' own commands and for a submenu's title.
TEST_F(ShellDesktop, TheMenuHintIsTheCommandsHelpText) {
  DesktopList shown(files);
  std::vector<std::pair<QObject*, QString>> hints;
  shown.list.State().OnPopupHint = [&](QObject* control, const QString& hint) { hints.emplace_back(control, hint); };
  shown.Select("b.txt");
  QMenu* menu = shown.Menu("b.txt");
  ASSERT_TRUE(menu);
  QMenu* openWith = menu->findChild<QMenu*>("OpenWithMenu");
  ASSERT_TRUE(openWith);
  MenuAction(openWith, "Viewer")->hover();
  MenuAction(openWith, "Recorder")->hover();
  openWith->menuAction()->hover();
  MenuAction(menu, "Copy")->hover();
  const std::vector<std::pair<QObject*, QString>> expected = {
      {&shown.list, "Shows a text"}, {&shown.list, ""}, {&shown.list, ""}, {&shown.list, ""}};
  EXPECT_EQ(hints, expected);
  // Without a handler nothing is asked.
  shown.list.State().OnPopupHint = nullptr;
  MenuAction(openWith, "Viewer")->hover();
  EXPECT_EQ(hints.size(), expected.size());
}

TEST_F(ShellDesktop, AFileWithoutAnApplicationSaysSo) {
  test::WriteFileText(files / "c.unknownkind", std::string("\x01\x02\x00\x03", 4));
  DesktopList shown(files);
  std::vector<QString> boxes;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return q.DefaultResult();
  });
  shown.Select("c.unknownkind");
  DeskKey(&shown.list, Qt::Key_Return);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "No program is registered to open \"c.unknownkind\".");
}

TEST_F(ShellDesktop, SendToRunsTheApplicationAndCopiesIntoAFolder) {
  const fs::path sendTo = SendToFolder().toStdString();
  const fs::path backup = work / "backup";
  const fs::path archive = work / "archive";
  fs::create_directories(backup);
  fs::create_directories(archive);
  fs::create_directories(sendTo);
  fs::copy_file(dataHome / "applications/recorder.desktop", sendTo / "recorder.desktop");
  fs::create_directory_symlink(backup, sendTo / "Backup");
  test::WriteFileText(sendTo / "archive.desktop",
                      "[Desktop Entry]\nType=Link\nName=Archive\nURL=file://" + archive.string() + "\n");
  test::WriteFileText(sendTo / ".hidden.desktop", "[Desktop Entry]\nType=Link\nName=Hidden\nURL=file:///tmp\n");
  test::WriteFileText(sendTo / "notes.txt", "not an entry");
  DesktopList shown(files);
  shown.Select("a.txt");
  QMenu* menu = shown.Menu("a.txt");
  ASSERT_TRUE(menu);
  QMenu* sub = menu->findChild<QMenu*>("SendToMenu");
  ASSERT_TRUE(sub);
  emit sub->aboutToShow();
  EXPECT_EQ(MenuTexts(sub), QStringList({"Backup", "Archive", "Recorder"}));
  for (QAction* a : sub->actions()) EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
  MenuAction(sub, "Recorder")->trigger();
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--open " + (files / "a.txt").string() + " "}));
  menu = shown.Menu("a.txt");
  sub = menu->findChild<QMenu*>("SendToMenu");
  emit sub->aboutToShow();
  MenuAction(sub, "Backup")->trigger();
  EXPECT_EQ(test::ReadFileText(backup / "a.txt"), "a");
  EXPECT_EQ(test::ReadFileText(files / "a.txt"), "a");  // a copy: the file stays
  // Typing a letter in the submenu runs the one entry it starts.
  menu = shown.Menu("a.txt");
  sub = menu->findChild<QMenu*>("SendToMenu");
  emit sub->aboutToShow();
  QKeyEvent keyA(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(sub, &keyA);
  EXPECT_EQ(test::ReadFileText(archive / "a.txt"), "a");
  // The tree sends its folder the same way.
  TScShellTree tree{nullptr, QStringLiteral("ShellTree")};
  tree.resize(300, 200);
  tree.Shell().SetOptions(kScShellTreeDefaultOptions & ~stoDynamicRefresh);
  TScShellLocator base;
  base.SetPathName(DeskPath(files));
  tree.Shell().SetBaseFolder(base);
  tree.show();
  TTreeNode* subNode = tree.Shell().Root(0)->Item(0);
  Point pos{10, 10};
  tree.Shell().RightClick(subNode, pos);
  menu = tree.findChild<QMenu*>();
  ASSERT_TRUE(menu);
  sub = menu->findChild<QMenu*>("SendToMenu");
  emit sub->aboutToShow();
  MenuAction(sub, "Backup")->trigger();
  EXPECT_TRUE(fs::is_directory(backup / "sub"));
}

// A file name that is no valid UTF-8 reaches the programs as the bytes it
// is, by every way of opening or sending it.
TEST_F(ShellDesktop, NamesReachTheProgramsAsTheirBytes) {
  const std::string bad = (files / "bad\xff.txt").string();
  test::WriteFileText(bad, "text");
  const fs::path sendTo = SendToFolder().toStdString();
  fs::create_directories(sendTo);
  fs::copy_file(dataHome / "applications/recorder.desktop", sendTo / "recorder.desktop");
  DesktopList shown(files);
  const QString caption = QString::fromUtf8("bad\xff.txt");
  ASSERT_NE(shown.IndexOf(caption), -1);
  DeskMouse(&shown.list, QEvent::MouseButtonDblClick, shown.At(caption));
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--open " + bad + " "}));
  ClearRuns();
  shown.Select(caption);
  QMenu* menu = shown.Menu(caption);
  ASSERT_TRUE(menu);
  MenuAction(menu->findChild<QMenu*>("OpenWithMenu"), "Viewer")->trigger();
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--view " + bad + " "}));
  ClearRuns();
  menu = shown.Menu(caption);
  QMenu* sub = menu->findChild<QMenu*>("SendToMenu");
  emit sub->aboutToShow();
  MenuAction(sub, "Recorder")->trigger();
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--open " + bad + " "}));
}

// A Send To entry that links back to the folder sent is caught by the
// folders themselves, not their names; nothing is copied.
TEST_F(ShellDesktop, SendingAFolderToALinkBackToItIsRefused) {
  const fs::path sendTo = SendToFolder().toStdString();
  fs::create_directories(sendTo);
  fs::create_directory_symlink(files / "sub", sendTo / "Loop");
  fs::create_directories(files / "sub/inner");
  test::WriteFileText(sendTo / "inner.desktop",
                      "[Desktop Entry]\nType=Link\nName=Inner\nURL=file://" + (files / "sub/inner").string() + "\n");
  std::vector<QString> boxes;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return q.DefaultResult();
  });
  DesktopList shown(files);
  for (const char* entry : {"Loop", "Inner"}) {
    shown.Select("sub");
    QMenu* menu = shown.Menu("sub");
    ASSERT_TRUE(menu);
    QMenu* sub = menu->findChild<QMenu*>("SendToMenu");
    emit sub->aboutToShow();
    ASSERT_TRUE(MenuAction(sub, entry)) << entry;
    MenuAction(sub, entry)->trigger();
  }
  EXPECT_EQ(boxes, std::vector<QString>(2, "A folder cannot be copied into itself."));
  EXPECT_FALSE(fs::exists(files / "sub/sub"));
  EXPECT_FALSE(fs::exists(files / "sub/inner/sub"));
}

// A pipe with an entry's name, or named as an entry's picture, is never read:
// showing its folder does not wait on it.
TEST_F(ShellDesktop, APipeNamedAsAnEntryIsNeverRead) {
  const fs::path pipe = files / "pipe.desktop";
  const fs::path picture = files / "picture.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(picture.c_str(), 0600), 0);
  test::WriteFileText(files / "pictured.desktop",
                      "[Desktop Entry]\nType=Link\nName=P\nURL=file:///tmp\nIcon=" + picture.string() + "\n");
  auto looked = std::async(std::launch::async, [&] {
    return GetPathIconIndex(DeskPath(pipe), SHGFI_SMALLICON) >= 0 &&
           GetPathIconIndex(DeskPath(files / "pictured.desktop"), SHGFI_SMALLICON) >= 0;
  });
  if (looked.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let each of the lookup's reads of a pipe end before failing.
    do {
      for (const fs::path& p : {pipe, picture}) {
        const int writer = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
    } while (looked.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
    FAIL() << "the picture lookup waited on a pipe";
  }
  EXPECT_TRUE(looked.get());
  EXPECT_FALSE(IsShortcut(QFile::encodeName(DeskPath(pipe))));
  DesktopList shown(files);
  EXPECT_NE(shown.IndexOf("pipe.desktop"), -1);
}

TEST_F(ShellDesktop, ShortcutsBrowseIntoTheirFolder) {
  const fs::path links = work / "links";
  const fs::path target = work / "target";
  fs::create_directories(target / "inside");
  fs::create_directories(links);
  test::WriteFileText(links / "docs.desktop",
                      "[Desktop Entry]\nType=Link\nName=Docs\nURL=file://" + target.string() + "\nIcon=folder\n");
  fs::create_directory_symlink(target, links / "tolink");
  test::WriteFileText(links / "recorder.desktop", test::ReadFileText(dataHome / "applications/recorder.desktop"));
  test::WriteFileText(links / "plain.txt", "x");
  EXPECT_TRUE(IsShortcut(QFile::encodeName(DeskPath(links / "docs.desktop"))));
  EXPECT_TRUE(IsShortcut(QFile::encodeName(DeskPath(links / "tolink"))));
  EXPECT_TRUE(IsShortcut(QFile::encodeName(DeskPath(links / "recorder.desktop"))));
  EXPECT_FALSE(IsShortcut(QFile::encodeName(DeskPath(links / "plain.txt"))));
  TLinkData link;
  ASSERT_EQ(ReadShortcut(DeskPath(links / "docs.desktop"), link, true), 0);
  EXPECT_EQ(link.targetPath, DeskPath(target));
  EXPECT_TRUE(link.findData.directory);
  EXPECT_EQ(link.validFields, kLinkDataAllFields);
  EXPECT_EQ(link.iconLocation, "folder");
  EXPECT_EQ(IdListToPath(link.targetIdList), DeskPath(target));
  ASSERT_EQ(ReadShortcut(DeskPath(links / "tolink"), link, false), 0);
  EXPECT_EQ(link.targetPath, DeskPath(target));
  ASSERT_EQ(ReadShortcut(DeskPath(links / "recorder.desktop"), link, false), 0);
  EXPECT_EQ(link.targetPath, DeskPath(work / "record"));
  EXPECT_EQ(link.arguments, "--open %F");
  EXPECT_EQ(ReadShortcut(DeskPath(links / "plain.txt"), link, false), -1);

  DesktopList shown(links);
  // Each shortcut shows the arrow over its picture.
  EXPECT_EQ(shown.list.State().Item(shown.IndexOf("docs.desktop"))->OverlayIndex, 1);
  EXPECT_EQ(shown.list.State().Item(shown.IndexOf("tolink"))->OverlayIndex, 1);
  EXPECT_EQ(shown.list.State().Item(shown.IndexOf("plain.txt"))->OverlayIndex, -1);
  DeskMouse(&shown.list, QEvent::MouseButtonDblClick, shown.At("docs.desktop"));
  EXPECT_EQ(shown.list.State().FolderLocator().GetPathName(), DeskPath(target));
  EXPECT_NE(shown.IndexOf("inside"), -1);
  TScShellLocator back;
  back.SetPathName(DeskPath(links));
  shown.list.State().SetFolderLocator(back);
  shown.Select("tolink");
  DeskKey(&shown.list, Qt::Key_Return);
  EXPECT_NE(shown.IndexOf("inside"), -1);
  EXPECT_EQ(shown.list.State().FolderLocator().GetPathName(), DeskPath(links / "tolink"));
  // A program's entry among files runs only once the user marked it executable.
  shown.list.State().SetFolderLocator(back);
  std::vector<QString> boxes;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    boxes.push_back(q.text);
    return q.DefaultResult();
  });
  DeskMouse(&shown.list, QEvent::MouseButtonDblClick, shown.At("recorder.desktop"));
  // Until then it is a text file like any other, opened by the text program.
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--open " + (links / "recorder.desktop").string() + " "}));
  ClearRuns();
  ::chmod((links / "recorder.desktop").c_str(), 0755);
  DeskMouse(&shown.list, QEvent::MouseButtonDblClick, shown.At("recorder.desktop"));
  EXPECT_EQ(Runs(1), std::multiset<std::string>({"--open "}));
}

// A ".desktop" link to a local folder, by a file URL or a plain path, is a
// folder shortcut as a symbolic link to a folder is: a folder of the tree
// with the link arrow, opening into its target; the shortcut file stays the
// item its menu acts on.
TEST_F(ShellDesktop, ADesktopLinkToAFolderIsAFolderShortcut) {
  const fs::path links = work / "links";
  const fs::path target = work / "target";
  fs::create_directories(target / "inside");
  fs::create_directories(links);
  test::WriteFileText(links / "docs.desktop",
                      "[Desktop Entry]\nType=Link\nName=Docs\nURL=file://" + target.string() + "\n");
  test::WriteFileText(links / "plain.desktop", "[Desktop Entry]\nType=Link\nName=Plain\nURL=" + target.string() + "\n");
  test::WriteFileText(links / "web.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org/\n");
  fs::create_directory_symlink(target, links / "tolink");
  const std::unique_ptr<ShellFolder> folder = ShellFolder::Bind(*PathToIdList(DeskPath(links)));
  ASSERT_TRUE(folder);
  for (const char* name : {"docs.desktop", "plain.desktop", "tolink"}) {
    const std::uint32_t a = folder->GetAttributesOf(MakeShellItem(ShellItemKind::Entry, name));
    EXPECT_EQ(a & (SFGAO_LINK | SFGAO_FOLDER | SFGAO_HASSUBFOLDER), SFGAO_LINK | SFGAO_FOLDER | SFGAO_HASSUBFOLDER)
        << name;
  }
  EXPECT_EQ(folder->GetAttributesOf(MakeShellItem(ShellItemKind::Entry, "web.desktop")) & SFGAO_FOLDER, 0u);

  TScShellTree tree{nullptr, QStringLiteral("ShellTree")};
  tree.resize(300, 300);
  tree.Shell().SetOptions(kScShellTreeDefaultOptions & ~stoDynamicRefresh);
  TScShellLocator base;
  base.SetPathName(DeskPath(links));
  tree.Shell().SetBaseFolder(base);
  tree.show();
  TTreeNode* root = tree.Shell().Root(0);
  QStringList shownNodes;
  for (int i = 0; i < root->Count(); ++i) shownNodes << QString::fromStdString(root->Item(i)->Text());
  shownNodes.sort();
  EXPECT_EQ(shownNodes, QStringList({"docs.desktop", "plain.desktop", "tolink"}));
  for (int i = 0; i < root->Count(); ++i) {
    TTreeNode* node = root->Item(i);
    node->Expand();
    ASSERT_EQ(node->Count(), 1) << node->Text();
    EXPECT_EQ(node->Item(0)->Text(), "inside") << node->Text();
    // The folder it browses is its target's (a symbolic link's own path
    // names that folder too); the item itself stays the shortcut.
    TScShellTreeData* d = tree.Shell().GetShellData(node);
    const bool symbolic = node->Text() == "tolink";
    EXPECT_EQ(d->GetPathName(), DeskPath(symbolic ? links / "tolink" : target)) << node->Text();
    EXPECT_EQ(d->NativePath(), QFile::encodeName(DeskPath(links / node->Text()))) << node->Text();
    EXPECT_EQ(tree.Shell().GetShellData(node->Item(0))->GetPathName(),
              DeskPath((symbolic ? links / "tolink" : target) / "inside"))
        << node->Text();
  }
  // The list opens it into its target, whichever way its address is written.
  DesktopList shown(links);
  EXPECT_EQ(shown.list.State().Item(shown.IndexOf("plain.desktop"))->OverlayIndex, 1);
  DeskMouse(&shown.list, QEvent::MouseButtonDblClick, shown.At("plain.desktop"));
  EXPECT_EQ(shown.list.State().FolderLocator().GetPathName(), DeskPath(target));
  EXPECT_NE(shown.IndexOf("inside"), -1);
}

TEST_F(ShellDesktop, PicturesComeFromTheNamedThemeElseAreBuiltIn) {
  const fs::path txt = files / "a.txt";
  ResetSystemImageLists();
  TScSystemImageList& plain = GetSystemImageList(0);
  const int builtIn = GetPathIconIndex(DeskPath(txt), SHGFI_SMALLICON);
  EXPECT_FALSE(plain.FromTheme(builtIn));
  const Bitmap* drawn = plain.Picture(builtIn);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->Width(), 16);
  EXPECT_EQ(drawn->Image().pixelColor(5, 3), QColor(Qt::white)) << "a page";
  // The folder picture is yellow; a shortcut gets the arrow in its white box.
  const int folder = GetPathIconIndex(DeskPath(files / "sub"), SHGFI_SMALLICON);
  EXPECT_EQ(plain.Picture(folder)->Image().pixelColor(5, 8), QColor(0xFF, 0xFF, 0x00));
  EXPECT_NE(plain.Picture(folder, kShellOverlayLink)->Image(), plain.Picture(folder)->Image());
  EXPECT_EQ(plain.Picture(folder, kShellOverlayLink)->Image().pixelColor(1, 9), QColor(Qt::white));
  // A theme of the test's own, named in the settings.
  const fs::path theme = dataHome / "icons/Tiny";
  test::WriteFileText(theme / "index.theme",
                      "[Icon Theme]\nName=Tiny\nDirectories=16x16/mimetypes\n[16x16/mimetypes]\nSize=16\nType=Fixed\n");
  fs::create_directories(theme / "16x16/mimetypes");
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(DeskPath(theme / "16x16/mimetypes/text-plain.png")));
  {
    SettingsStore store;
    store.OpenKey(kScShellSettingsKey, true);
    store.WriteString("IconTheme", "Tiny");
  }
  ResetSystemImageLists();
  TScSystemImageList& themed = GetSystemImageList(0);
  const int fromTheme = GetPathIconIndex(DeskPath(txt), SHGFI_SMALLICON);
  EXPECT_TRUE(themed.FromTheme(fromTheme));
  EXPECT_EQ(themed.Picture(fromTheme)->Image().pixelColor(8, 8), QColor(Qt::red));
  // What the theme lacks is drawn here all the same.
  EXPECT_FALSE(themed.FromTheme(GetPathIconIndex(DeskPath(files / "sub"), SHGFI_SMALLICON)));
  // The list shows them.
  DesktopList shown(files);
  const QImage grab = shown.list.grab().toImage();
  bool sawRed = false;
  for (int y = 0; y < grab.height() && !sawRed; ++y)
    for (int x = 0; x < 40 && !sawRed; ++x) sawRed = grab.pixelColor(x, y) == QColor(Qt::red);
  EXPECT_TRUE(sawRed);
}

// The corners of a 16-pixel picture at (left, top) of a grab, against the
// ground just left of it on the same row; the lower left one only where no
// link arrow is drawn over it.
void ExpectCornersShowTheGround(const QImage& grab, int left, int top, bool link, const std::string& what) {
  const QColor ground = grab.pixelColor(left - 1, top);
  EXPECT_NE(ground.name().toStdString(), "#000000") << what;
  std::vector<QPoint> corners{{left, top}, {left + 15, top}, {left + 15, top + 15}};
  if (!link) corners.push_back({left, top + 15});
  for (const QPoint& at : corners)
    EXPECT_EQ(grab.pixelColor(at).name().toStdString(), ground.name().toStdString())
        << what << " at " << at.x() - left << "," << at.y() - top;
}

// A folder's picture keeps its transparency in the tree and the list, on a
// plain and on a selected row: drawn or from the theme, with the link arrow
// or without.
TEST_F(ShellDesktop, PicturesKeepTheirTransparencyWhereverDrawn) {
  fs::create_directory_symlink(files / "sub", files / "tolink");
  const fs::path theme = dataHome / "icons/Tiny";
  test::WriteFileText(theme / "index.theme",
                      "[Icon Theme]\nName=Tiny\nDirectories=16x16/places\n[16x16/places]\nSize=16\nType=Fixed\n");
  fs::create_directories(theme / "16x16/places");
  QImage folder(16, 16, QImage::Format_ARGB32);
  folder.fill(Qt::transparent);
  for (int y = 3; y < 13; ++y)
    for (int x = 2; x < 14; ++x) folder.setPixelColor(x, y, QColor(0xC0, 0x80, 0x20));
  ASSERT_TRUE(folder.save(DeskPath(theme / "16x16/places/folder.png")));
  for (const char* themeName : {"", "Tiny"}) {
    {
      SettingsStore store;
      store.OpenKey(kScShellSettingsKey, true);
      store.WriteString("IconTheme", themeName);
    }
    ResetSystemImageLists();
    TScShellTree tree{nullptr, QStringLiteral("ShellTree")};
    tree.resize(300, 200);
    tree.Shell().SetOptions(kScShellTreeDefaultOptions & ~stoDynamicRefresh);
    TScShellLocator base;
    base.SetPathName(DeskPath(files));
    tree.Shell().SetBaseFolder(base);
    tree.show();
    DesktopList shown(files);
    for (const char* name : {"sub", "tolink"}) {
      const bool link = std::string(name) == "tolink";
      TTreeNode* node = nullptr;
      for (int i = 0; i < tree.Shell().Root(0)->Count(); ++i)
        if (tree.Shell().Root(0)->Item(i)->Text() == name) node = tree.Shell().Root(0)->Item(i);
      ASSERT_TRUE(node) << name;
      for (bool selected : {false, true}) {
        const std::string what = std::string(themeName) + " " + name + (selected ? " selected" : " plain");
        tree.Shell().SetSelected(selected ? node : tree.Shell().Root(0));
        const Rect text = tree.Shell().DisplayRect(node, [](const std::string&) { return 10; });
        ExpectCornersShowTheGround(tree.grab().toImage(), text.left - 18,
                                   text.top + (tree.Shell().RowHeight() - 16) / 2, link, "tree " + what);
        if (selected)
          shown.Select(name);
        else
          shown.list.State().ClearSelection();
        const Rect icon = shown.list.State().IconRect(shown.IndexOf(name));
        const QPoint at = shown.list.FromView(Point{icon.left, icon.top});
        ExpectCornersShowTheGround(shown.list.grab().toImage(), at.x(), at.y(), link, "list " + what);
      }
    }
  }
}

TEST_F(ShellDesktop, AnImageComboBoxLinksATreeAndAList) {
  fs::create_directories(files / "sub" / "deeper");
  TScCustomImageComboBox combo;
  TScShellComboLinks links(combo);
  TScShellTree tree{nullptr, QStringLiteral("ShellTree")};
  tree.Shell().SetOptions(kScShellTreeDefaultOptions & ~stoDynamicRefresh);
  TScShellLocator base;
  base.SetPathName(DeskPath(work));
  tree.Shell().SetBaseFolder(base);
  DesktopList shown(files);
  tree.Shell().SetShellList(&shown.list.State());
  links.SetLinkedTree(&tree.Shell());
  links.SetLinkedList(&shown.list.State());
  // The combo names the way down, one level deeper each.
  TScShellLocator deeper;
  deeper.SetPathName(DeskPath(files / "sub" / "deeper"));
  ShellComboSetFolder(links, deeper);
  EXPECT_EQ(tree.Shell().SelectedFolder().GetPathName(), DeskPath(files / "sub" / "deeper"));
  EXPECT_EQ(shown.list.State().FolderLocator().GetPathName(), DeskPath(files / "sub" / "deeper"));
  const int last = combo.Count() - 1;
  EXPECT_EQ(combo.ItemIndex(), last);
  EXPECT_EQ(combo.GetImageComboBoxItem(last)->Caption(), "deeper");
  EXPECT_EQ(combo.GetImageComboBoxItem(last)->IndentLevel(), last);
  EXPECT_EQ(combo.GetImageComboBoxItem(0)->Caption(), "Computer");
  ASSERT_TRUE(ShellComboItemData(links, last));
  EXPECT_EQ(IdListToPath(ShellComboItemData(links, last)->absIdList), DeskPath(files / "sub" / "deeper"));
  // Up two levels through the combo: all three follow.
  ShellComboGoUp(links, 2);
  EXPECT_EQ(ShellComboFolder(links).GetPathName(), DeskPath(files));
  EXPECT_EQ(tree.Shell().SelectedFolder().GetPathName(), DeskPath(files));
  EXPECT_EQ(shown.list.State().FolderLocator().GetPathName(), DeskPath(files));
  // Choosing an item of the combo moves them; the tree's selection moves the combo.
  combo.SetItemIndex(combo.Count() - 2);
  Fire(combo.OnChange, nullptr);
  EXPECT_EQ(shown.list.State().FolderLocator().GetPathName(), DeskPath(work));
  tree.Shell().SelectIdList(*PathToIdList(DeskPath(files / "sub")));
  EXPECT_EQ(ShellComboFolder(links).GetPathName(), DeskPath(files / "sub"));
  // A list linked to the combo alone goes up through it.
  tree.Shell().SetShellList(nullptr);
  links.SetLinkedTree(nullptr);
  DeskKey(&shown.list, Qt::Key_Backspace);
  EXPECT_EQ(ShellComboFolder(links).GetPathName(), DeskPath(files));
  EXPECT_EQ(shown.list.State().FolderLocator().GetPathName(), DeskPath(files));
}

}  // namespace
}  // namespace vandrel
