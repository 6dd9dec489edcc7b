#include <gtest/gtest.h>

#include <QString>
#include <set>

#include "engine/DialogWords.h"
#include "engine/StringTable.h"
#include "platform/os/DialogService.h"

namespace vandrel {
namespace {

TEST(StringTableTest, KnownIdsGiveTheirTextAndUnknownIdsAnEmptyText) {
  EXPECT_EQ(StringText(1), "Vandrel Control is already started!");
  EXPECT_EQ(LoadStr(2), QString("No string definition!"));
  EXPECT_TRUE(StringText(-1).empty());
  EXPECT_TRUE(StringText(999999).empty());
}

TEST(StringTableTest, EveryIdAppearsOnce) {
  std::set<int> seen;
  for (std::size_t i = 0; i < kStringEntryCount; ++i)
    EXPECT_TRUE(seen.insert(kStringEntries[i].id).second) << "string " << kStringEntries[i].id << " twice";
}

TEST(StringTableTest, DialogButtonWordsComeInTheOrderOfTheButtons) {
  EXPECT_EQ(DialogButtonWords(),
            QStringList({"OK", "Cancel", "Yes", "No", "Yes to all", "No to all", "Abort", "Retry", "Ignore"}));
  EXPECT_EQ(DialogButtonWords().size(), kQuestionButtonCount);
}

}  // namespace
}  // namespace vandrel
