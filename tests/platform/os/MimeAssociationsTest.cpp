#include "platform/os/MimeAssociations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/IconTheme.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

std::string AppText(const std::string& name, const std::string& types, const std::string& extra = {}) {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + " %f\nMimeType=" + types + "\n" + extra;
}

// The test's own base folders: the data home of the test, a system data
// folder and a system config folder of its own, so no installed program counts.
struct PrivateXdg {
  PrivateXdg() {
    system = test::MakeTempFolder("xdgsystem");
    // The system's MIME database stays: only the programs are the test's own.
    if (fs::exists("/usr/share/mime")) fs::create_directory_symlink("/usr/share/mime", system / "mime");
    systemConfig = test::MakeTempFolder("xdgconfig");
    setenv("XDG_DATA_DIRS", system.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", systemConfig.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    home = XdgDataHome().toStdString();
    config = XdgConfigHome().toStdString();
  }
  ~PrivateXdg() {
    unsetenv("XDG_DATA_DIRS");
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  fs::path home, config, system, systemConfig;
};

TEST(MimeAssociationsTest, DefaultsAddedRemovedAndShadowed) {
  PrivateXdg xdg;
  test::WriteFileText(xdg.system / "applications/viewer.desktop", AppText("Viewer", "text/plain;"));
  test::WriteFileText(xdg.system / "applications/editor.desktop", AppText("Editor", "text/plain;"));
  test::WriteFileText(xdg.system / "applications/painter.desktop", AppText("Painter", "image/png;"));
  // A folder below applications gives the id its name with a dash.
  test::WriteFileText(xdg.system / "applications/suite/writer.desktop", AppText("Writer", "text/plain;"));
  // The user's own copy of an id shadows the system's; a hidden one deletes it.
  test::WriteFileText(xdg.home / "applications/editor.desktop", AppText("My Editor", "text/plain;"));
  test::WriteFileText(xdg.home / "applications/painter.desktop", AppText("Painter", "image/png;", "Hidden=true\n"));
  test::WriteFileText(xdg.home / "applications/recorder.desktop", AppText("Recorder", "text/csv;"));
  test::WriteFileText(xdg.config / "mimeapps.list",
                      "[Default Applications]\n"
                      "text/plain=missing.desktop;suite-writer.desktop;\n"
                      "[Added Associations]\n"
                      "text/plain=recorder.desktop;\n"
                      "[Removed Associations]\n"
                      "text/plain=viewer.desktop;\n");
  test::WriteFileText(xdg.systemConfig / "mimeapps.list", "[Default Applications]\ntext/csv=viewer.desktop\n");

  const MimeAssociations assoc;
  // The first installed default wins.
  ASSERT_TRUE(assoc.DefaultApplication("text/plain"));
  EXPECT_EQ(assoc.DefaultApplication("text/plain")->id, "suite-writer.desktop");
  // A type without a default of its own takes its parent's (C source is text).
  ASSERT_TRUE(assoc.DefaultApplication("text/x-csrc"));
  EXPECT_EQ(assoc.DefaultApplication("text/x-csrc")->id, "suite-writer.desktop");
  // The system's list counts where the user's says nothing.
  EXPECT_EQ(assoc.DefaultApplication("text/csv")->id, "viewer.desktop");
  EXPECT_FALSE(assoc.DefaultApplication("image/png"));  // its only program is hidden
  QStringList names;
  for (const DesktopEntry& e : assoc.Applications("text/plain")) names << e.name;
  EXPECT_EQ(names, QStringList({"Writer", "Recorder", "My Editor"}));
  ASSERT_TRUE(assoc.Entry("editor.desktop"));
  EXPECT_EQ(assoc.Entry("editor.desktop")->file, QString::fromStdString((xdg.home / "applications/editor.desktop")));
}

TEST(MimeAssociationsTest, DesktopListsComeFirst) {
  PrivateXdg xdg;
  test::WriteFileText(xdg.system / "applications/a.desktop", AppText("A", "text/plain;"));
  test::WriteFileText(xdg.system / "applications/b.desktop", AppText("B", "text/plain;"));
  test::WriteFileText(xdg.config / "mimeapps.list", "[Default Applications]\ntext/plain=a.desktop\n");
  test::WriteFileText(xdg.config / "mydesk-mimeapps.list", "[Default Applications]\ntext/plain=b.desktop\n");
  EXPECT_EQ(MimeAssociations().DefaultApplication("text/plain")->id, "a.desktop");
  setenv("XDG_CURRENT_DESKTOP", "Other:MyDesk", 1);
  EXPECT_EQ(MimeAssociations().DefaultApplication("text/plain")->id, "b.desktop");
}

TEST(MimeAssociationsTest, TypesOfFiles) {
  const fs::path folder = test::MakeTempFolder("types");
  test::WriteFileText(folder / "notes.txt", "hello");
  test::WriteFileText(folder / "noname", "%PDF-1.4\n");
  EXPECT_EQ(MimeTypeOfFile(QString::fromStdString((folder / "notes.txt").string())), "text/plain");
  EXPECT_EQ(MimeTypeOfFile(QString::fromStdString(folder.string())), "inode/directory");
  EXPECT_EQ(MimeTypeOfFile(QString::fromStdString((folder / "noname").string())), "application/pdf");
  const QStringList up = MimeTypeAndAncestors("text/x-csrc");
  EXPECT_EQ(up.front(), "text/x-csrc");
  EXPECT_TRUE(up.contains("text/plain"));
  EXPECT_EQ(MimeTypeIconNames("text/plain"), QStringList({"text-plain", "text-x-generic"}));
  EXPECT_EQ(MimeTypeIconNames("inode/directory"), QStringList({"folder"}));
}

}  // namespace
}  // namespace vandrel
