/*
 * Checks the lookups behind the PDF output: a string dictionary that ignores case and keeps
 * duplicate keys in the order added, and a table that gives characters their glyph names. The
 * dictionary is taken through one sequence of adds and removals, where each check depends on the
 * steps before it.
 */
#include "reportviewers/Pdfconst.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vandrel::reportviewers;

namespace {

TEST(TDictionary, KeysIgnoreCaseAndTheFirstWins) {
  TDictionary d;
  d.Add(QStringLiteral("Arial"), QStringLiteral("a"));
  d.Add(QStringLiteral("ARIAL"), QStringLiteral("b"));
  EXPECT_EQ(d.GetCount(), 2);
  EXPECT_EQ(d.Value(QStringLiteral("arial")), QStringLiteral("a"));
  EXPECT_TRUE(d.KeyExists(QStringLiteral("aRiAl")));
  EXPECT_EQ(d.Value(QStringLiteral("Times")), QString());
  d.RemoveKey(QStringLiteral("Times"));
  EXPECT_EQ(d.GetCount(), 2);
  // Removes only the first match, so the second entry, hidden until now, answers the lookup.
  d.RemoveKey(QStringLiteral("Arial"));
  EXPECT_EQ(d.GetCount(), 1);
  EXPECT_EQ(d.Key(0), QStringLiteral("ARIAL"));
  EXPECT_EQ(d.Value(QStringLiteral("arial")), QStringLiteral("b"));
  d.Clear();
  EXPECT_EQ(d.GetCount(), 0);
  EXPECT_FALSE(d.KeyExists(QStringLiteral("ARIAL")));
}

TEST(UniGlyphs, TableIsOrderedByNameAndKnowsTheCommonNames) {
  const auto table = UniGlyphs();
  ASSERT_GT(table.size(), 1000u);
  // Compares the characters, not the pointers. Capitals sort before small letters, which puts "A"
  // first and "zeta" last.
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const UniGlyph& a, const UniGlyph& b) { return std::string_view(a.Name) < b.Name; }));
  EXPECT_EQ(std::string_view(table.front().Name), "A");
  EXPECT_EQ(table.front().Code, u'A');
  EXPECT_EQ(std::string_view(table.back().Name), "zeta");
  const struct {
    char16_t code;
    const char* name;
  } cases[] = {{0x0020, "space"},     {0x00C4, "Adieresis"}, {0x20AC, "Euro"},   {0x201A, "quotesinglbase"},
               {0x00FF, "ydieresis"}, {0x005C, "backslash"}, {0xF7E6, "AEsmall"}};
  // A code without a name becomes "-", which fails the comparison and lets the loop go on.
  for (const auto& c : cases) EXPECT_EQ(GlyphName(c.code).value_or("-"), c.name) << c.name;
  EXPECT_FALSE(GlyphName(0x0E01).has_value()) << "a Thai letter has no name";
  // A Cyrillic letter has a name a reader maps back.
  EXPECT_TRUE(GlyphName(0x0416).has_value());
}

}  // namespace
