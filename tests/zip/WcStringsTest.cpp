/*
 * Checks the text side of the library: conversion between UTF-16, UTF-7 and code pages, detection
 * of a character set from the mark at the start of a stream, and the string list built on both.
 * Byte strings are fed through a MemorySink, and expected bytes are written out by hand, so a
 * mistake made equally in reading and writing does not cancel itself out. The list is tested for
 * loading and saving, and then for sorting, duplicates and change notices.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/CodePages.h"
#include "zip/WcStrings.h"

namespace vandrel::zip {
namespace {
using namespace vandrel::zip::test;

// Writing leaves the position at the end, so the stream is rewound; otherwise a reader would find
// nothing.
MemorySink StreamOf(const std::string& bytes) {
  MemorySink s;
  s.Write(bytes.data(), bytes.size());
  s.Seek(0);
  return s;
}

TEST(WcStringsTest, Utf7FollowsTheRfcExamplesAndRefusesBrokenInput) {
  // A minus sign closes a Base64 run only where needed: a full stop or space ends it by itself,
  // while a real minus after it gives two. The emoji is a surrogate pair, D83D DE00, whose 32 bits
  // fill six Base64 characters with four zero bits of padding.
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"A\u2262\u0391.", "A+ImIDkQ."},
      {u"Hi Mom -\u263A-!", "Hi Mom -+Jjo--!"},
      {u"\u65E5\u672C\u8A9E", "+ZeVnLIqe-"},
      {u"1 + 1 = 2", "1 +- 1 = 2"},
      {u"", ""},
      {u"\U0001F600 smile", "+2D3eAA smile"},
  };
  for (const auto& [wide, utf7] : cases) {
    EXPECT_EQ(WideToUtf7(wide), utf7);
    EXPECT_EQ(Utf7ToWide(utf7), wide) << utf7;
    EXPECT_EQ(CodePageToWide(WideToCodePage(wide, kCodePageUtf7), kCodePageUtf7), wide);
  }
  // The first holds 18 bits, one UTF-16 unit and a rest of 01 where padding must be zero. The
  // second has a byte above 0x7F, and the third has 12 bits, too few for one unit.
  for (const char* broken : {"+ZeV", "caf\xE9", "+Jj"}) {
    try {
      Utf7ToWide(broken);
      ADD_FAILURE() << broken;
    } catch (const EWcGeneralError& e) {
      EXPECT_STREQ(e.what(), "Invalid UTF7");
    }
  }
  // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
  // would become part of it.
  EXPECT_EQ(WideToCodePage(u"Gr\u00FC\u00DFe \u20AC", 1252),
            "Gr\xFC\xDF"
            "e \x80");
  EXPECT_EQ(CodePageToWide("Gr\x81\xE1"
                           "e",
                           850),
            u"Gr\u00FC\u00DFe");
  EXPECT_EQ(WideToCodePage(u"\u0416", 1252), "?");
  EXPECT_EQ(CodePageToWide("\xC6", 1251), u"\u0416");  // a page beyond the program's tables
}

TEST(WcStringsTest, DetectCharSetReadsOnlyWholeMarks) {
  struct Case {
    std::string bytes;
    TWcCharSet set;
    uint64_t position;
  };
  // After a mark the stream must stand on the first byte of text. Two of the three UTF-8 mark
  // bytes count as no mark, and the position must go back to 0 so that they are read as text.
  const std::vector<Case> cases = {{"\xFF\xFEx", TWcCharSet::csUtf16LE, 2},  {"\xFE\xFF", TWcCharSet::csUtf16BE, 2},
                                   {"\xEF\xBB\xBFx", TWcCharSet::csUtf8, 3}, {"\xEF\xBB", TWcCharSet::csAnsi, 0},
                                   {"plain", TWcCharSet::csAnsi, 0},         {"", TWcCharSet::csAnsi, 0}};
  for (const auto& c : cases) {
    MemorySink s = StreamOf(c.bytes);
    EXPECT_EQ(DetectCharSet(s), c.set) << c.bytes;
    EXPECT_EQ(s.Position(), c.position) << c.bytes;
  }
}

TEST(WcStringsTest, ListLoadsEveryCharacterSetAndSavesUtf16) {
  const std::vector<std::string> lines = {"Zwölf Boxkämpfer", "*.db", "\xE6\x97\xA5\xE6\x9C\xAC"};
  // Both byte orders are built from the same lines, each closed by CR LF. The little-endian form
  // is also the exact content expected later from SaveToFile.
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (const auto& l : lines) {
    for (char16_t c : Utf8ToUtf16(l + "\r\n")) {
      le += char(c & 0xFF), le += char(c >> 8);
      be += char(c >> 8), be += char(c & 0xFF);
    }
  }
  // The third case mixes LF and CR and has no break after its last line, which must still be
  // loaded. The fourth has no mark, so its single bytes F6 and E4 are read as ANSI. A closing
  // break adds no empty line.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {le, lines},
      {be, lines},
      {"\xEF\xBB\xBFZwölf Boxkämpfer\n*.db\r\xE6\x97\xA5\xE6\x9C\xAC", lines},
      {"Zw\xF6lf Boxk\xE4mpfer\r\n*.db\r\n", {"Zwölf Boxkämpfer", "*.db"}},
  };
  for (const auto& [bytes, expected] : cases) {
    TWcStringList list;
    MemorySink s = StreamOf(bytes);
    list.LoadFromStream(s);
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(list.Get(i));
    EXPECT_EQ(got, expected);
  }
  const auto file = vandrel::test::MakeTempFolder("wc") / "masks.txt";
  TWcStringList list;
  for (const auto& l : lines) list.Add(l);
  list.SaveToFile(file.string());
  EXPECT_EQ(test::ReadFileText(file), le);
  TWcStringList back;
  back.LoadFromFile(file.string());
  EXPECT_EQ(back.LastFileCharSet, TWcCharSet::csUtf16LE);
  EXPECT_EQ(back.Text(), list.Text());
}

TEST(WcStringsTest, SortedListFindsInsertsAndRefuses) {
  TWcStringList list;
  int changes = 0;
  list.OnChange = [&](TWcStringList&) { ++changes; };
  for (const char* s : {"pear", "Apple", "fig", "banana"}) list.Add(s);
  list.SetSorted(true);
  EXPECT_EQ(list.Text(), "Apple\r\nbanana\r\nfig\r\npear\r\n");
  EXPECT_EQ(list.Add("FIG"), 2);  // ignored: present, case ignored
  EXPECT_EQ(list.Count(), 4);
  int index = -1;
  EXPECT_FALSE(list.Find("cherry", index));
  // When the text is absent, Find returns false and gives the place where it would be inserted:
  // "cherry" belongs before "fig", at 2.
  EXPECT_EQ(index, 2);
  list.DuplicatesMode = TWcStringList::Duplicates::dupError;
  EXPECT_THROW(list.Add("apple"), EWcListError);
  list.DuplicatesMode = TWcStringList::Duplicates::dupAccept;
  list.Add("fig");
  list.Add("Fig");
  EXPECT_TRUE(list.Find("FIG", index));
  EXPECT_EQ(index, 2);  // the first of the equal ones
  // The list is now Apple, banana, three forms of fig at 2 to 4, and pear at 5. Index 6 is
  // therefore the first one out of bounds.
  EXPECT_EQ(list.IndexOf("PEAR"), 5);
  try {
    list.Insert(0, "x");
    ADD_FAILURE();
  } catch (const EWcListError& e) {
    EXPECT_STREQ(e.what(), "Operation not allowed on sorted list");
  }
  try {
    list.Get(6);
    ADD_FAILURE();
  } catch (const EWcListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (6)");
  }
  list.SetSorted(false);
  list.SetCaseSensitive(true);
  list.BeginUpdate();
  // The count is taken after the settings above, so any notice they cause is left out. The
  // insertion and deletion must then give one notice, at EndUpdate.
  const int before = changes;
  list.Insert(0, "zz");
  list.Delete(0);
  EXPECT_EQ(changes, before);
  list.EndUpdate();
  EXPECT_EQ(changes, before + 1);
  list.Add("name=value");
  EXPECT_EQ(list.IndexOfName("name"), list.Count() - 1);
  list.Sort();
  // The plain byte comparison fits only because the list was made case-sensitive above; with case
  // ignored, "fig" could stand before "Fig", which is the smaller in bytes.
  for (int i = 1; i < list.Count(); ++i) EXPECT_LE(list.Get(i - 1), list.Get(i));
}

}  // namespace
}  // namespace vandrel::zip
