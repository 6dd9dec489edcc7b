#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "zip/CodePages.h"
#include "zip/EntryNames.h"

namespace vandrel::zip {
namespace {

// The system's own converter, as the witness of our tables.
std::string IconvToUtf8(const char* from, uint8_t byte) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == iconv_t(-1)) return "?";
  char in[1] = {char(byte)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  return r == size_t(-1) ? std::string("?") : std::string(out, size_t(op - out));
}

TEST(CodePagesTest, TablesAgreeWithTheSystemConverter) {
  for (int b = 0x80; b < 0x100; ++b) {
    std::string ours;
    AppendUtf8(ours, CodePageToChar(CodePage::Oem850, uint8_t(b)));
    EXPECT_EQ(ours, IconvToUtf8("CP850", uint8_t(b))) << "CP850 byte " << b;
    std::string ansi;
    AppendUtf8(ansi, CodePageToChar(CodePage::Ansi1252, uint8_t(b)));
    const std::string witness = IconvToUtf8("CP1252", uint8_t(b));
    // The five bytes the code page leaves undefined map to C1 controls here.
    if (witness != "?") {
      EXPECT_EQ(ansi, witness) << "CP1252 byte " << b;
    }
    // Every byte survives the way there and back.
    EXPECT_EQ(CharToCodePage(CodePage::Oem850, CodePageToChar(CodePage::Oem850, uint8_t(b))), uint8_t(b));
    EXPECT_EQ(CharToCodePage(CodePage::Ansi1252, CodePageToChar(CodePage::Ansi1252, uint8_t(b))), uint8_t(b));
  }
}

TEST(CodePagesTest, EntryNamesChooseOemAnsiOrUtf8) {
  struct Case {
    std::string name;
    bool oemNames;
    bool utf8;
    std::string bytes;
  } cases[] = {
      {"db/Agenda 2026.db", true, false, "db/Agenda 2026.db"},
      {"caf\u00e9/\u00fc.txt", true, false, "caf\x82/\x81.txt"},           // é and ü are in both pages
      {"caf\u00e9/\u00fc.txt", false, false, "caf\xe9/\xfc.txt"},          // ANSI bytes without OEM names
      {"\u20ac.txt", true, true, "\u20ac.txt"},                            // € is ANSI only: UTF-8, never "?"
      {"\u20ac.txt", false, false, "\x80.txt"},                            // but fits the ANSI page
      {"\u2500.txt", true, true, "\u2500.txt"},                            // box drawing: OEM only
      {"\u0416\u0443\u043a.txt", true, true, "\u0416\u0443\u043a.txt"},    // Cyrillic
      {"\U0001F600 smile.txt", true, true, "\xf0\x9f\x98\x80 smile.txt"},  // four bytes outside the BMP
      {"\U0001F600 smile.txt", false, true, "\xf0\x9f\x98\x80 smile.txt"},
  };
  for (const auto& c : cases) {
    std::string bytes;
    EXPECT_EQ(EncodeEntryName(c.name, c.oemNames, bytes), c.utf8) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    std::string back;
    DecodeEntryName(bytes, c.utf8, c.oemNames, back);
    EXPECT_EQ(back, c.name);
  }
}

TEST(CodePagesTest, LongUtf8NamesAreCutOnlyAboveTheFormatsLimit) {
  std::string bytes;
  const std::string longName = std::string(300, 'x') + "\u0416";  // far above the old 254-byte cut
  EXPECT_TRUE(EncodeEntryName(longName, true, bytes));
  EXPECT_EQ(bytes, longName);
  std::string huge;
  while (huge.size() < kMaxEntryNameBytes - 1) huge += "\u0416";  // two bytes each
  huge += "\u0416";
  ASSERT_GT(huge.size(), kMaxEntryNameBytes);
  EXPECT_TRUE(EncodeEntryName(huge, true, bytes));
  EXPECT_LE(bytes.size(), kMaxEntryNameBytes);
  EXPECT_GE(bytes.size(), kMaxEntryNameBytes - 1);
  EXPECT_EQ(ClassifyUtf8(bytes), 1);  // no character was split
}

TEST(CodePagesTest, ClassifyUtf8) {
  struct Case {
    std::string bytes;
    int kind;
  } cases[] = {
      {"", 0},
      {"plain", 0},
      {"\xc3\xa9", 1},
      {"\xc3", 2},
      {"\xc0\x80", 2},
      {"\xe0\x80\x80", 2},
      {"\xed\xa0\x80", 1},
      {"\xf4\x90\x80\x80", 2},
      {"\xf0\x9f\x98\x80", 1},
      {"a\xff", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyUtf8(c.bytes), c.kind) << testing::PrintToString(c.bytes);
}

TEST(CodePagesTest, UnicodeNameField) {
  std::vector<uint8_t> data = TUnicodeExtendedInfo::MakeFieldData("a/b.txt");
  EXPECT_EQ(data.size() + 4, 26u);  // 12 + 2 x 7 with id and size
  EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "NUCX");
  EXPECT_EQ(data[4], 7);
  TUnicodeExtendedInfo info;
  ASSERT_TRUE(info.LoadFromBuffer(data.data(), data.size()));
  EXPECT_EQ(info.Name, "a/b.txt");
  // A name outside the basic plane travels as a surrogate pair.
  data = TUnicodeExtendedInfo::MakeFieldData("\U0001F600");
  EXPECT_EQ(data[4], 2);
  ASSERT_TRUE(info.LoadFromBuffer(data.data(), data.size()));
  EXPECT_EQ(info.Name, "\U0001F600");
  // Wrong signature, or a length that promises more than the field holds.
  std::vector<uint8_t> bad = data;
  bad[0] = 'X';
  info.Name = "kept";
  EXPECT_FALSE(info.LoadFromBuffer(bad.data(), bad.size()));
  EXPECT_FALSE(info.LoadFromBuffer(data.data(), data.size() - 1));
  EXPECT_EQ(info.Name, "kept");
}

TEST(CodePagesTest, FileNamesThatAreNotUtf8StayReadable) {
  EXPECT_EQ(SanitizeUtf8("ok \xc3\xa9"), "ok \xc3\xa9");
  EXPECT_EQ(SanitizeUtf8("caf\xe9"), "caf\xc3\xa9");  // a Latin-1 byte read as Windows-1252
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("x\U0001F600y")), "x\U0001F600y");
}

}  // namespace
}  // namespace vandrel::zip
