#include <gtest/gtest.h>

#include <QPixmap>

#include <string>
#include <vector>

#include "controls/ScImageComboBox.h"
#include "platform/forms/ImageList.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

TEST(TScImageComboBoxTest, ItemsAreIndentedByTheirLevel) {
  TScImageComboBox box;
  box.AddItem("Desktop", 0, 0);
  box.AddItem("Documents", 1, 1);
  TScImageComboBoxItem* work = box.AddItem("Work", 2, 2);
  EXPECT_EQ(work->Index, 2);
  std::vector<int> lefts;
  for (int i = 0; i < 3; ++i) {
    const auto texts = test::RecordedTexts(200, 20, [&](Canvas& canvas) {
      box.DrawItem(canvas, i, Rect{0, 0, 200, 17}, false, false);
    });
    ASSERT_EQ(texts.size(), 1u);
    lefts.push_back(texts[0].x);
  }
  // Left + 1 + 12 x level + 4 (no images), written one pixel further in.
  EXPECT_EQ(lefts, (std::vector<int>{6, 18, 30}));
  // The closed control draws the selected item without indentation.
  const auto closed = test::RecordedTexts(200, 20, [&](Canvas& canvas) {
    box.DrawItem(canvas, 2, Rect{0, 0, 200, 17}, true, true);
  });
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].x, 6);
}

TEST(TScImageComboBoxTest, LookupsIgnoreCaseAndSkipEntriesWithoutItems) {
  TScImageComboBox box;
  int tag = 7;
  box.Add("plain");  // an entry without an item object
  TScImageComboBoxItem* docs = box.AddItem("Documents", 1, 1);
  docs->Data = &tag;
  EXPECT_EQ(box.IndexOf("DOCUMENTS"), 1);
  EXPECT_EQ(box.IndexOf(""), 0);  // the entry without item counts as empty
  EXPECT_EQ(box.IndexOfItem(docs), 1);
  EXPECT_EQ(box.IndexOfData(&tag), 1);
  EXPECT_EQ(box.IndexOfData(nullptr), -1);
  EXPECT_EQ(box.GetImageComboBoxItem(0), nullptr);
}

TEST(TScImageComboBoxTest, EveryRemovedItemIsAnnouncedAndFreed) {
  std::vector<std::string> announced;
  {
    TScImageComboBox box;
    box.OnDeleteItemObject = [&](QObject*, TScImageComboBoxItem* item) { announced.push_back(item->Caption()); };
    box.AddItem("Desktop", 0, 0);
    box.AddItem("Documents", 1, 1);
    box.AddItem("Work", 2, 2);
    box.AddItem("Music", 3, 1);
    box.Delete(1);
    EXPECT_EQ(announced, (std::vector<std::string>{"Documents"}));
    EXPECT_EQ(box.IndexOf("Documents"), -1);
    box.TScCustomComboBox::Delete(1);  // the plain road frees the item as well
    EXPECT_EQ(announced.back(), "Work");
  }
  // The control's end announces the rest (run under the sanitizer, nothing leaks).
  EXPECT_EQ(announced, (std::vector<std::string>{"Documents", "Work", "Music", "Desktop"}));
}

TEST(TScImageComboBoxTest, ItemHeightFollowsFontAndImages) {
  TScImageComboBox box;
  box.DoAutoSize(13);
  EXPECT_EQ(box.ItemHeight(), 17);
  ImageList images(nullptr, "Images", 24, 24);
  QPixmap picture(24, 24);
  picture.fill(Qt::red);
  images.Add(picture);
  box.SetImages(&images);
  EXPECT_EQ(box.ItemHeight(), 24);
}

}  // namespace
}  // namespace vandrel
