/*
 * Runs the folder tree, file list, folder list and drive list against real temporary folders and
 * the machine's own mounts. A test gives a control a path and compares the nodes or items it then
 * shows with what was created on disk; what depends on the machine is compared with
 * AvailableDrives or checked for its form. Message boxes and the opening of files are diverted to
 * lambdas that record them, so no test waits for a user. In the tree tests BuildDriveNodes comes
 * before SetDirectory, so that the root nodes are there first.
 */
#include "controls/ScFilSys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/DialogSeam.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

QString FsPath(const fs::path& p) { return QString::fromStdString(p.string()); }

fs::path MakeFsFolder(const std::string& hint) {
  const fs::path root = test::MakeTempFolder(hint);
  const std::string r = root.string();
  // The single quotes keep each path one shell word even if the root contains spaces. Because of
  // the && the file is made only once the folders exist, and a failure of either command shows in
  // the exit code.
  const test::CommandResult made = test::RunCommand("mkdir -p '" + r + "/Data/Deep/Deeper' '" + r + "/apps' '" + r +
                                                    "/.hidden' '" + r + "/Empty' && touch '" + r + "/Data/x.txt'");
  EXPECT_EQ(made.exitCode, 0) << made.output;
  return root;
}

// Lists direct children in tree order and loads nothing itself, so the node must have been read
// before.
std::vector<std::string> ChildTexts(const TTreeNode* node) {
  std::vector<std::string> out;
  for (int i = 0; i < node->Count(); ++i) out.push_back(node->Item(i)->Text());
  return out;
}

TEST(TScDirectoryTreeTest, DeepStartsFallBackToTheDeepestExistingFolder) {
  const fs::path root = MakeFsFolder("dirtree");
  TScDirectoryTree tree;
  tree.BuildDriveNodes();
  ASSERT_GE(tree.RootCount(), 1);
  EXPECT_EQ(tree.GetNodePath(tree.Root(0)), "/");
  // "Missing" does not exist, so the path is cut back by two parts to root/Data.
  tree.SetDirectory(FsPath(root / "Data" / "Missing" / "Deeper"));
  EXPECT_EQ(tree.GetDirectory(), FsPath(root / "Data"));
  // Read one level, probed one below: an expand box only where folders are.
  TTreeNode* data = tree.Selected();
  // The order ignores case: by plain character codes "Data" and "Empty" would come before "apps".
  // The folder .hidden is absent because hidden folders are not shown at first.
  EXPECT_EQ(ChildTexts(data->Parent()), (std::vector<std::string>{"apps", "Data", "Empty"}));
  EXPECT_TRUE(data->HasChildren());
  EXPECT_FALSE(data->Parent()->Item(2)->HasChildren());  // Empty
  // A drive root keeps its "/", a folder has none; a path with no existing prefix raises.
  tree.SetDirectory("/");
  EXPECT_EQ(tree.GetDirectory(), "/");
  try {
    // No leading part of this path exists, so there is nothing to fall back to. The message quotes
    // the path as given, and the earlier selection stays.
    tree.SetDirectory("relative/path");
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "The relative/path directory does not exist");
  }
  EXPECT_EQ(tree.GetDirectory(), "/");
  // Hidden folders only when asked for.
  tree.SetDirectory(FsPath(root));
  EXPECT_EQ(ChildTexts(tree.Selected()).size(), 3u);
  tree.SetShowHiddenDirs(true);
  EXPECT_EQ(tree.GetDirectory(), FsPath(root));
  // Has the children of the selected node read before they are looked at, now that hidden folders
  // count.
  tree.LoadChildren(tree.Selected());
  EXPECT_EQ(ChildTexts(tree.Selected()).front(), ".hidden");
}

TEST(TScDirectoryTreeTest, DrivesAreTheKeptMounts) {
  TScDirectoryTree tree;
  tree.BuildDriveNodes();
  const std::vector<MountEntry> drives = AvailableDrives(tree.DriveTypes());
  // The mounts differ between machines, so the tree is held against the list AvailableDrives gives
  // for the tree's own DriveTypes, in the same order.
  ASSERT_EQ(tree.RootCount(), static_cast<int>(drives.size()));
  for (int i = 0; i < tree.RootCount(); ++i) {
    EXPECT_EQ(tree.Root(i)->Text(), DriveCaption(drives[static_cast<size_t>(i)]).toStdString());
    // Captions end with the mount point in brackets.
    EXPECT_TRUE(tree.Root(i)->Text().find(" (") != std::string::npos);
  }
  int changes = 0;
  // Attached after BuildDriveNodes, so only changes made by SetDirectory are counted.
  tree.OnDriveChange = [&](QObject*) { ++changes; };
  tree.SetDirectory("/");
  tree.SetDirectory("/");  // unchanged: no second notice
  EXPECT_EQ(changes, 1);
}

TEST(TScDirectoryTreeTest, RenamingKeepsTheFolderInItsParent) {
  const fs::path root = MakeFsFolder("dirrename");
  TScDirectoryTree tree;
  tree.BuildDriveNodes();
  tree.SetDirectory(FsPath(root / "apps"));
  TTreeNode* apps = tree.Selected();
  EXPECT_FALSE(tree.NodeEditing(tree.Root(0)));  // drives cannot be renamed
  EXPECT_TRUE(tree.NodeEditing(apps));
  std::vector<QString> shown;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    shown.push_back(q.text);
    return q.DefaultResult();
  });
  // These cover a path separator, a colon, the parent folder, a blank name and a name a sibling
  // already has. Each is refused with one box and leaves the node's text alone, which makes the
  // five boxes counted below.
  for (const char* bad : {"../escape", "a:b", "..", "  ", "Data"}) {
    EXPECT_FALSE(tree.NodeEdited(apps, bad)) << bad;
    EXPECT_EQ(apps->Text(), "apps");
  }
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0], "A directory name cannot contain any of the following characters:\r\\ / : * ? \" < > |");
  EXPECT_FALSE(fs::exists(root / "escape"));
  // Blanks at both ends are trimmed, so the folder on disk becomes "tools", and the selected
  // directory follows the new name.
  EXPECT_TRUE(tree.NodeEdited(apps, "  tools "));
  EXPECT_TRUE(fs::is_directory(root / "tools"));
  EXPECT_EQ(tree.GetDirectory(), FsPath(root / "tools"));
}

// Network drives are captioned by the chosen format, labelled by the last
// part of their remote path; other drives keep label and mount point.
TEST(TScDirectoryTreeTest, NetworkDriveCaptionsByFormat) {
  const MountEntry smb{"/mnt/meet", "cifs", "//fileserver/Meetings", DriveKind::Network};
  const MountEntry nfs{"/mnt/min", "nfs4", "nas:/export/minutes/", DriveKind::Network};
  // The device does not exist, so no label is found: the caption is an empty label followed by the
  // mount point, whatever the format.
  const MountEntry root{"/", "ext4", "/dev/nonexistent-test-disk", DriveKind::Fixed};
  struct Case {
    const MountEntry* drive;
    TNetworkVolumeFormat format;
    QString caption;
  };
  // For nas:/export/minutes/ the label skips the closing slash and is "minutes", with "nas" as the
  // host. nvfUNC instead shows the remote path as written, slash included.
  const Case cases[] = {
      {&smb, TNetworkVolumeFormat::nvfExplorer, "Meetings on 'fileserver' (/mnt/meet)"},
      {&smb, TNetworkVolumeFormat::nvfUNC, "//fileserver/Meetings (/mnt/meet)"},
      {&smb, TNetworkVolumeFormat::nvfVolumeOnly, "Meetings (/mnt/meet)"},
      {&nfs, TNetworkVolumeFormat::nvfExplorer, "minutes on 'nas' (/mnt/min)"},
      {&nfs, TNetworkVolumeFormat::nvfUNC, "nas:/export/minutes/ (/mnt/min)"},
      {&root, TNetworkVolumeFormat::nvfExplorer, " (/)"},
      {&root, TNetworkVolumeFormat::nvfUNC, " (/)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DriveDisplayText(*c.drive, c.format), c.caption) << c.caption.toStdString();
}

TEST(TScFileListBoxTest, MasksFoldersFirstAndTypedPaths) {
  const fs::path root = test::MakeTempFolder("filelist");
  for (const char* name : {"b.txt", "A.TXT", "notes.md", "c.log", "readme.txt.log"})
    test::WriteFileText(root / name, "");
  fs::create_directories(root / "zdir");
  fs::create_directories(root / "Adir");
  const fs::path before = fs::current_path();
  TScFileListBox list;
  // readme.txt.log fits both *.log and *.txt.log but must be listed once. A.TXT fits none of the
  // masks because of its case, and neither do the names of the two folders.
  list.Mask = "*.txt;*.log;*.txt.log";
  list.SetDirectory(FsPath(root));
  // Each name once, folders first, each group ignoring case; case-sensitive masks.
  EXPECT_EQ(list.Items(), (QStringList{"b.txt", "c.log", "readme.txt.log"}));
  list.Mask = "*";
  list.ReadFileNames();
  EXPECT_EQ(list.Items(), (QStringList{"Adir", "zdir", "A.TXT", "b.txt", "c.log", "notes.md", "readme.txt.log"}));
  // The working folder is never changed.
  EXPECT_EQ(fs::current_path(), before);

  // ApplyFilePath treats its text in one of three ways: a mask narrows the list, the name of an
  // existing file selects it, and any other name here raises EInOutError.
  list.ApplyFilePath("*.md");
  EXPECT_EQ(list.Items(), QStringList{"notes.md"});
  // After "*.md" the list holds notes.md alone, so the wide mask is restored before c.log is to be
  // selected.
  list.Mask = "*";
  list.ReadFileNames();
  list.ApplyFilePath("c.log");
  EXPECT_EQ(list.GetSelectedName(), "c.log");
  try {
    list.ApplyFilePath("missing.txt");
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "The missing.txt file does not exist");
  }
  EXPECT_EQ(list.ItemHeight(13), 18);
  list.ShowGlyphs = false;
  EXPECT_EQ(list.ItemHeight(13), 12);
}

TEST(TScDirectoryListBoxTest, PathFoldersThenSubfoldersIndentedDeeper) {
  const fs::path root = MakeFsFolder("dirlist");
  TScDirectoryListBox list;
  // Neither "gone" nor "away" exists, so the list settles on Data. It then holds one item for each
  // folder from "/" down to Data, followed by Deep; x.txt is a file and does not appear.
  list.SetDirectory(FsPath(root / "Data" / "gone" / "away"));
  EXPECT_EQ(list.Directory(), FsPath(root / "Data"));
  const auto& items = list.Items();
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items.front().text, "/");
  EXPECT_EQ(items.back().text, "Deep");
  EXPECT_FALSE(items.back().currentLevel);
  // Counting back two works because Data has exactly one sub-folder, which takes the last place.
  const int current = static_cast<int>(items.size()) - 2;  // "Data" itself
  EXPECT_EQ(items[static_cast<size_t>(current)].text, "Data");
  EXPECT_EQ(list.Indent(0), 2);
  // Each path folder is one level deeper than the one before, so its index is also its level:
  // index 0 gives 2, index 3 would give 3 * 4 + 2 = 14.
  EXPECT_EQ(list.Indent(current), current * 4 + 2);
  // A sub-folder sits one step deeper than its folder.
  EXPECT_EQ(list.Indent(static_cast<int>(items.size()) - 1), list.Indent(current) + 4);
  // A drive that is gone climbs to "/".
  list.SetDirectory("/no/such/place");
  EXPECT_EQ(list.Directory(), "/");
}

TEST(TScDriveComboBoxTest, ListsTheKeptDrives) {
  TScDriveComboBox combo;
  combo.BuildList();
  ASSERT_FALSE(combo.Items().isEmpty());
  EXPECT_EQ(combo.Drives().front().mountPoint, "/");
  EXPECT_TRUE(combo.Items().front().endsWith("(/)"));
  combo.DriveTypes = {TDriveType::dtNetwork};
  combo.BuildList();
  // A machine without network mounts gives an empty list here, so the loop asks nothing about its
  // length.
  for (const MountEntry& m : combo.Drives()) EXPECT_EQ(m.kind, DriveKind::Network);
}

}  // namespace
}  // namespace vandrel

#include "controls/ScLabel.h"

namespace vandrel {
namespace {

TEST(TScFileListBoxTest, DoubleClickEntersFoldersAndOpensFilesOnlyWhenAllowed) {
  const fs::path root = test::MakeTempFolder("dblclick");
  fs::create_directories(root / "inner");
  test::WriteFileText(root / "inner" / "doc.txt", "x");
  TScFileListBox list;
  list.SetDirectory(FsPath(root));
  // DblClick acts on the selected name, so a selection comes before it. Entering a folder fills
  // the list anew, and doc.txt has to be selected separately later.
  list.SelectName("inner");
  list.DblClick();
  EXPECT_EQ(list.Directory(), FsPath(root / "inner"));
  EXPECT_EQ(list.Items(), QStringList{"doc.txt"});

  std::vector<std::string> opened;
  bool works = true;
  // SetUrlOpener replaces the opener in use and returns the former one. That one is put back at
  // the end because this lambda refers to variables local to the test.
  const TScUrlOpener before = SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return works;
  });
  list.SelectName("doc.txt");
  list.DblClick();  // not allowed: nothing opens
  EXPECT_TRUE(opened.empty());
  list.AllowOpen = true;
  list.DblClick();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "file://" + (root / "inner" / "doc.txt").string());
  std::vector<QString> shown;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    shown.push_back(q.text);
    return q.DefaultResult();
  });
  // From here the opener returns false, which DblClick reports in a message box rather than by
  // raising an error.
  works = false;
  list.DblClick();
  EXPECT_EQ(shown, std::vector<QString>{"Could not open file."});
  SetUrlOpener(before);
}

}  // namespace
}  // namespace vandrel
