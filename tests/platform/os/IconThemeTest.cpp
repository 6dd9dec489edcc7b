#include "platform/os/IconTheme.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/MimeAssociations.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// A tiny theme in the test's data home that inherits from another, and a
// hicolor of the test's own system folder.
TEST(IconThemeTest, SizesInheritanceAndFallbacks) {
  const fs::path system = test::MakeTempFolder("iconsystem");
  setenv("XDG_DATA_DIRS", system.c_str(), 1);
  const fs::path icons = fs::path(XdgDataHome().toStdString()) / "icons";
  test::WriteFileText(icons / "Tiny/index.theme",
                      "[Icon Theme]\nName=Tiny\nInherits=Base\nDirectories=16x16/mimetypes,32x32/mimetypes,scalable\n"
                      "[16x16/mimetypes]\nSize=16\nType=Fixed\n"
                      "[32x32/mimetypes]\nSize=32\nType=Fixed\n"
                      "[scalable]\nSize=48\nType=Scalable\nMinSize=40\nMaxSize=256\n");
  test::WriteFileText(icons / "Tiny/16x16/mimetypes/text-plain.png", "png16");
  test::WriteFileText(icons / "Tiny/32x32/mimetypes/text-plain.png", "png32");
  test::WriteFileText(icons / "Tiny/scalable/text-plain.svg", "svg");
  test::WriteFileText(icons / "Base/index.theme", "[Icon Theme]\nName=Base\nDirectories=16\n[16]\nSize=16\n");
  test::WriteFileText(icons / "Base/16/folder.png", "folder");
  test::WriteFileText(system / "icons/hicolor/index.theme",
                      "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps\n[16x16/apps]\nSize=16\nType=Threshold\n");
  test::WriteFileText(system / "icons/hicolor/16x16/apps/recorder.png", "app");
  EXPECT_TRUE(IconThemeExists("Tiny"));
  EXPECT_FALSE(IconThemeExists("Nothing"));
  EXPECT_FALSE(IconThemeExists("../Tiny"));
  EXPECT_TRUE(FindIconFile("Tiny", "text-plain", 16).endsWith("Tiny/16x16/mimetypes/text-plain.png"));
  EXPECT_TRUE(FindIconFile("Tiny", "text-plain", 32).endsWith("Tiny/32x32/mimetypes/text-plain.png"));
  EXPECT_TRUE(FindIconFile("Tiny", "text-plain", 28).endsWith("32x32/mimetypes/text-plain.png"));  // closest
  // A scalable picture counts only where it can be drawn.
  EXPECT_TRUE(FindIconFile("Tiny", "text-plain", 64).endsWith("32x32/mimetypes/text-plain.png"));
  EXPECT_TRUE(FindIconFile("Tiny", "text-plain", 64, {"png", "svg"}).endsWith("scalable/text-plain.svg"));
  EXPECT_TRUE(FindIconFile("Tiny", "folder", 16).endsWith("Base/16/folder.png"));                 // inherited
  EXPECT_TRUE(FindIconFile("Tiny", "recorder", 16).endsWith("hicolor/16x16/apps/recorder.png"));  // hicolor last
  EXPECT_TRUE(FindIconFile("Tiny", "image-png", 16).isEmpty());
  EXPECT_TRUE(FindIconFile("Tiny", "../16x16/mimetypes/text-plain", 16).isEmpty());
  unsetenv("XDG_DATA_DIRS");
}

// Values no theme can mean (sizes and scales whose products leave the
// numbers, thresholds past any size) leave their folders out; the lookup
// goes on among the others.
TEST(IconThemeTest, FoldersWithValuesNoThemeCanMeanAreLeftOut) {
  const fs::path icons = fs::path(XdgDataHome().toStdString()) / "icons";
  test::WriteFileText(icons / "Odd/index.theme",
                      "[Icon Theme]\nName=Odd\nDirectories=huge,wide,negative,16,zero\n"
                      // 1073741832 x 4 is 32 once it wraps: the closest to 28, were it counted.
                      "[huge]\nSize=1073741832\nScale=4\nType=Fixed\n"
                      "[wide]\nSize=24\nType=Threshold\nThreshold=2147483647\n"
                      "[negative]\nSize=28\nType=Scalable\nMinSize=-2147483647\nMaxSize=2147483647\n"
                      "[zero]\nSize=28\nScale=0\nType=Fixed\n"
                      "[16]\nSize=16\nType=Fixed\n");
  for (const char* folder : {"huge", "wide", "negative", "16", "zero"})
    test::WriteFileText(icons / "Odd" / folder / "text-plain.png", folder);
  EXPECT_TRUE(FindIconFile("Odd", "text-plain", 28).endsWith("Odd/16/text-plain.png"));
  EXPECT_TRUE(FindIconFile("Odd", "text-plain", 16).endsWith("Odd/16/text-plain.png"));
}

}  // namespace
}  // namespace vandrel
