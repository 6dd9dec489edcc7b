/*
 * Checks the table of report strings: the ids and names of its entries, the exact texts, and the
 * filling of their placeholders. The first test walks kRgStringEntries itself; the others fetch
 * texts by id through RgLoadStr and RgFmtLoadStr, or format a literal with RgFormat. The tests
 * share no state.
 */
#include "reports/Rg5const.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vandrel::reports {
namespace {

TEST(Rg5constTest, EntriesRunInThreeBlocksAndTheProgramsOwnWithUniqueNames) {
  ASSERT_EQ(kRgStringEntryCount, 366u);
  std::set<std::string> names;
  for (std::size_t i = 0; i < kRgStringEntryCount; ++i) {
    const RgStringEntry& e = kRgStringEntries[i];
    // These ranges span 465 ids for 366 entries, so gaps inside a range pass, while an id between
    // two ranges, such as 64507, fails.
    const bool inRun = (e.id >= 64496 && e.id <= 64506) || (e.id >= 64512 && e.id <= 64863) ||
                       (e.id >= 64878 && e.id <= 64879) || (e.id >= 64900 && e.id <= 64999);
    EXPECT_TRUE(inRun) << e.name << " " << e.id;
    if (i > 0) {
      EXPECT_LT(kRgStringEntries[i - 1].id, e.id) << e.name;  // sorted, no id twice
    }
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_FALSE(std::string(e.text).empty()) << e.name;
  }
}

TEST(Rg5constTest, TextsAreExactBlanksIncluded) {
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {SrgCompleted, " Completed"},
      {srgPreviewWindowCaption, "Report Preview : "},
      {SrgExpBldError, "ERROR: "},
      {SrgExpBldNoError, "There are no errors. The result is : "},
      {SrgExpIllegalCharInNumeric, "Illegal character in numeric contant \"%s\""},
      {SrgExpError, "Error in expression : %s"},
      {SrgRgPrinterNotReady, "RgPrinter not ready"},
      {srgExitButtonCaption, "&Close"},
      {SrgPaperSize0, "Default size"},
      {SrgPaperSize55, "A4 Transverse 297 z 210 mm"},
      {SrgPaperSize69, "Custom Size"},
      {srgASCExt, ".txt"},
      {srgFindCaption, "Search for Text"},
      {srgSearchDialogCaption, "Search for Text"},
      {SrgRgXDocument, "RGX document (XML)"},
      {SrgRgXDocumentForWeb, "RGX document (XML)"},
      {srgPrintingProgress, "Printing progress"},
  };
  for (const auto& c : cases) EXPECT_EQ(RgLoadStr(c.id), QString::fromUtf8(c.text)) << c.id;
  // Both constants load the same text above, yet they must stay two ids.
  EXPECT_NE(srgFindCaption, srgSearchDialogCaption);
  // 64507 lies just past the first range; an id without an entry gives an empty string, not an
  // error.
  EXPECT_EQ(RgLoadStr(64507), "");
  EXPECT_EQ(RgLoadStr(0), "");
  EXPECT_EQ(SrgPaperSize1, 64879);
  EXPECT_EQ(SrgPaperSize66, 64784);
}

TEST(Rg5constTest, PlaceholdersFillInOrder) {
  EXPECT_EQ(RgFmtLoadStr(SrgGotoPage, {12}), "Select a page from 1 to 12");
  EXPECT_EQ(RgFmtLoadStr(SrgExpBldEnterParam, {2, "DIV"}), "Enter 2. parameter for DIV");
  EXPECT_EQ(RgFmtLoadStr(SrgExpOperatorNotCompatible, {"OR", "numeric"}),
            "Operator OR is not compatible with numeric expressions");
  // A placeholder with no argument left stays as it is: 40 goes into %d and the %s remains.
  EXPECT_EQ(RgFormat("%d%% done, %s", {40}), "40% done, %s");
  // Text put in for a placeholder is not searched for placeholders again.
  EXPECT_EQ(RgFormat("%s", {"a%sb"}), "a%sb");
  // The progress window's text at 40 percent: two blanks before the word.
  EXPECT_EQ(RgFormat("%d%% ", {40}) + RgLoadStr(SrgCompleted), "40%  Completed");
}

}  // namespace
}  // namespace vandrel::reports
