#include <gtest/gtest.h>

#include <clocale>

#include "platform/os/AsciiCase.h"

namespace vandrel {
namespace {

// Only the 26 ASCII letters fold: the bytes around them, and the bytes of a
// UTF-8 character, compare as themselves, also under a locale whose own case
// rules would fold Latin-1 bytes.
TEST(AsciiCaseTest, FoldsTheAsciiLettersAndNothingElse) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"Delegate.DB", "delegate.db", true},
      {"byIDNumber", "BYIDNUMBER", true},
      {"", "", true},
      {"a", "", false},
      {"Name", "Names", false},
      {"@[`{", "@[`{", true},
      {"@", "`", false},  // 0x40 and 0x60, one apart as the letters are
      {"[", "{", false},
      {"\xc3\x84rger", "\xc3\xa4rger", false},  // "Ä" and "ä" in UTF-8
      {"\xc4", "\xe4", false},                  // the same letters in Latin-1
      {"Z\xe4", "z\xe4", true},
  };
  const char* latin1 = std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(EqualsAsciiNoCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsAsciiNoCase(c.b, c.a), c.equal);
    EXPECT_EQ(AsciiLower(c.a) == AsciiLower(c.b), c.equal);
    EXPECT_EQ(AsciiUpper(c.a) == AsciiUpper(c.b), c.equal);
  }
  if (latin1) std::setlocale(LC_CTYPE, "C.UTF-8");
  EXPECT_EQ(AsciiUpper("Seat-\xc3\xa4 12z"), "SEAT-\xc3\xa4 12Z");
  EXPECT_EQ(AsciiLower("CREATE INDEX"), "create index");
  EXPECT_TRUE(StartsWithAsciiNoCase("create unique index x", "CREATE UNIQUE INDEX "));
  EXPECT_FALSE(StartsWithAsciiNoCase("CREATE", "CREATE TABLE "));
  static_assert(EqualsAsciiNoCase("Fee.DB", "fee.db"));
}

}  // namespace
}  // namespace vandrel
