/*
 * Checks the font combo box against the fonts installed on the machine: the lists per font type
 * are compared with what fc-list prints, so the expected values come from the system and not from
 * a fixed table. The other tests drive the box through its own calls and then read the item order,
 * the selection and the resulting font. They need the fc-list command, at least five listed fonts
 * and the Liberation Sans family.
 */
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ScFontComboBox.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// The families fontconfig lists for a pattern: each face's first family
// name, once, in the list's order (no case distinction).
std::vector<std::string> FcFamilies(const std::string& pattern) {
  const auto out = test::RunCommand("fc-list '" + pattern + "' family");
  EXPECT_EQ(out.exitCode, 0) << out.output;
  std::set<std::string> names;
  std::istringstream lines(out.output);
  for (std::string line; std::getline(lines, line);) {
    // Alternative names of one family are separated by commas. Without a comma find gives npos,
    // and substr then keeps the whole line.
    const std::string first = line.substr(0, line.find(','));
    if (!first.empty()) names.insert(first);
  }
  std::vector<std::string> sorted(names.begin(), names.end());
  // The set has already put the names in byte order, and the stable sort keeps that order among
  // names that differ only in case.
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  return sorted;
}

std::vector<std::string> Items(const TScFontComboBox& box) {
  std::vector<std::string> items;
  for (int i = 0; i < box.Count(); ++i) items.push_back(box.Item(i));
  return items;
}

TEST(TScFontComboBoxTest, KindsMatchWhatFontconfigReports) {
  TScFontComboBox box;
  box.SetFontType(ftTrueType);
  EXPECT_EQ(Items(box), FcFamilies(":outline=true"));
  box.SetFontType(ftFixedPitch);
  EXPECT_EQ(Items(box), FcFamilies(":spacing=mono"));
  // Item 0 is read next, so an empty list has to stop the test here.
  ASSERT_GT(box.Count(), 0);
  EXPECT_FALSE(box.ItemPitchAndFamily(0) & kVariablePitch);
  box.SetFontType(ftPrinter);
  EXPECT_EQ(box.Count(), 0);

  // Symbol fonts go with ShowSymbolFonts off.
  TScFontComboBox all;
  const auto& families = InstalledFontFamilies();
  const auto symbols = std::count_if(families.begin(), families.end(), [](const ScFontFamily& f) { return f.symbol; });
  all.SetShowSymbolFonts(false);
  EXPECT_EQ(all.Count(), static_cast<int>(families.size() - static_cast<size_t>(symbols)));
}

TEST(TScFontComboBoxTest, PickedFontsMoveToTheTopOnce) {
  TScFontComboBox box;
  ASSERT_GE(box.Count(), 5);
  const std::string fifth = box.Item(4);
  const int count = box.Count();
  // A fixed width for each text makes the drop-down independent of the real font metrics.
  const TextWidthFn width = [](const std::string&) { return 80; };
  // The index counts in the list as it stands at that moment, so entries copied to the top shift
  // the ones below.
  auto pick = [&](int index) {
    box.DropDown(width);
    box.SelectFromList(index);
    box.CloseUp(true);
  };
  pick(4);
  EXPECT_EQ(box.Item(0), fifth);
  EXPECT_EQ(box.ItemIndex(), 0);
  // MRUCount is the index of the last picked entry: -1 with none, 0 with one, 1 with two.
  EXPECT_EQ(box.MRUCount(), 0);
  EXPECT_EQ(box.Count(), count + 1);
  // The copy at the top has pushed the original entry from index 4 to 5.
  pick(5);  // the same family, from the lower part
  EXPECT_EQ(box.Count(), count + 1);
  EXPECT_EQ(box.Item(0), fifth);
  EXPECT_EQ(box.MRUCount(), 0);
  pick(0);  // the top entry: nothing changes
  EXPECT_EQ(box.Count(), count + 1);
  const std::string other = box.Item(2);
  pick(2);
  EXPECT_EQ(box.Item(0), other);
  EXPECT_EQ(box.Item(1), fifth);
  EXPECT_EQ(box.MRUCount(), 1);
}

TEST(TScFontComboBoxTest, FontTypeChangeKeepsTheNameAndUnknownNamesSelectNothing) {
  TScFontComboBox box;
  box.SetFontName("Liberation Sans");
  ASSERT_EQ(box.FontName(), "Liberation Sans");
  box.FontSize = 12;
  box.FontStyle = fsBold;
  const auto font = box.SelectedFont();
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->name, "Liberation Sans");
  // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels; the minus sign marks a character
  // height, not a cell height.
  EXPECT_EQ(font->height, -16);
  EXPECT_EQ(font->weight, 700);
  box.SetFontType(ftTrueType);
  EXPECT_EQ(box.FontName(), "Liberation Sans");
  EXPECT_EQ(box.MRUCount(), -1);
  box.SetFontName("No Such Family 123");
  EXPECT_EQ(box.ItemIndex(), -1);
  EXPECT_FALSE(box.SelectedFont().has_value());
}

TEST(TScFontComboBoxTest, PreviewGoesLeftAtTheMonitorsEdge) {
  // A control at x 100 whose list is 150 wide, a 260-pixel preview.
  EXPECT_EQ(PreviewLeft(100, 150, 260, 1024, true), 250);
  // With no room on the right, the preview ends at the control's left edge: 700 - 260 = 440. With
  // the last argument false it goes left even where it fits on the right: 100 - 260 = -160.
  EXPECT_EQ(PreviewLeft(700, 150, 260, 1024, true), 440);  // 850 + 260 > 1024
  EXPECT_EQ(PreviewLeft(100, 150, 260, 1024, false), -160);
  TScFontComboBox box;
  box.PreviewText = "A long sample text";
  // The sample depends on the measured width: at 300 the short text replaces PreviewText, at 100
  // PreviewText is kept.
  EXPECT_EQ(box.PreviewSample([](const std::string&) { return 300; }), "AaBbYy");
  EXPECT_EQ(box.PreviewSample([](const std::string&) { return 100; }), "A long sample text");
  box.PreviewText.clear();
  EXPECT_EQ(box.PreviewSample({}), "AaBbYyZz");
}

}  // namespace
}  // namespace vandrel
