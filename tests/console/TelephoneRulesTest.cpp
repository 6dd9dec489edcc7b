// The telephone's rules without a window: composed numbers, the keys each
// field takes, the line status word.

#include "console/TelephoneRules.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(TelephoneRules, ComposedNumberFromEntryAndLocalCodes) {
  const struct {
    PhoneBookNumber entry;
    LocalDialCodes local;
    const char* number;
  } cases[] = {
      {{"46", "08", "1234"}, {"00", "46", "08"}, "1234"},
      {{"46", "08", "1234"}, {"00", "47", "08"}, "004681234"},
      {{"46", "08", "1234"},
       {"011", "1", ""},
       "01146"
       "81234"},
      {{"", "08", "1234"}, {"00", "46", "08"}, "1234"},
      {{"", "031", "1234"}, {"00", "46", "08"}, "0311234"},
      {{"", "", "1234"}, {"00", "46", "08"}, "1234"},
      {{"46", "", "1234"}, {"00", "47", "08"}, "00461234"},    // no area code: nothing to strip
      {{"46", "031", "1234"}, {"00", "46", "08"}, "0311234"},  // own country, other area
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComposePhoneNumber(c.entry, c.local), c.number)
        << c.entry.countryCode.toStdString() << "/" << c.local.countryCode.toStdString();
}

TEST(TelephoneRules, DialKeysLettersAndBackspace) {
  const struct {
    char32_t key;
    bool letters, onHook;
    bool accepted;
    char32_t becomes;
  } cases[] = {
      {U'5', false, true, true, U'5'}, {U'*', false, false, true, U'*'}, {U'#', false, true, true, U'#'},
      {U'b', false, true, false, 0},   {U'B', false, true, false, 0},    {U'b', true, true, true, U'B'},
      {U'D', true, true, true, U'D'},  {U'E', true, true, false, 0},     {U'e', true, true, false, 0},
      {8, false, true, true, 8},       {8, false, false, false, 0},      {U' ', true, true, false, 0},
      {U'+', false, true, false, 0},
  };
  for (const auto& c : cases) {
    char32_t key = c.key;
    EXPECT_EQ(AcceptDialKey(key, c.letters, c.onHook), c.accepted) << char(c.key) << c.letters << c.onHook;
    if (c.accepted) {
      EXPECT_EQ(key, c.becomes);
    }
  }
}

TEST(TelephoneRules, LeadingZeroRulesOfCodesAndNumbers) {
  // text, caret, key, country / area / number accepted
  const struct {
    const char* text;
    int caret;
    char32_t key;
    bool country, area, number;
  } cases[] = {
      {"", 0, U'0', false, true, false},    {"", 0, U'8', true, false, true},
      {"46", 0, U'0', false, true, false},  {"46", 2, U'0', true, true, true},
      {"08", 1, 8, true, false, true},      {"40", 1, 8, false, true, false},  // backspace after the first
      {"4", 1, 8, true, true, true},        {"12", 2, 8, true, true, true},
      {"12", 1, U'x', false, false, false}, {"12", 1, U'*', false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.caret) + " key " + std::to_string(c.key));
    EXPECT_EQ(AcceptCountryCodeKey(c.text, c.caret, c.key), c.country);
    EXPECT_EQ(AcceptAreaCodeKey(c.text, c.caret, c.key), c.area);
    char32_t key = c.key;
    EXPECT_EQ(AcceptPhoneNumberKey(c.text, c.caret, key, false), c.number);
  }
  EXPECT_FALSE(AcceptCountryCodeDelete("40", 0));
  EXPECT_TRUE(AcceptCountryCodeDelete("46", 0));
  EXPECT_TRUE(AcceptCountryCodeDelete("40", 1));
  EXPECT_FALSE(AcceptAreaCodeDelete("08", 0));
  EXPECT_TRUE(AcceptAreaCodeDelete("0", 0));
  EXPECT_TRUE(AcceptAreaCodeDelete("08", 1));
  EXPECT_TRUE(AcceptDigitKey(U'7'));
  EXPECT_FALSE(AcceptDigitKey(U'#'));
}

// Where an edit of a field put what, read against the selection it found:
// the same texts tell apart "0123" put at the start of "01" from "2301" put
// at its end. Without a selection that fits the change (-1: not seen, or one
// the change did not keep) the texts' common front and end are kept.
TEST(TelephoneRules, WhereAnEditOfAFieldPutWhat) {
  struct Case {
    const char* before;
    int selStart, selLength;
    const char* after;
    int at;
    const char* text;
  };
  for (const Case& c :
       {Case{"", 0, 0, "5", 0, "5"}, Case{"01", 0, 0, "012301", 0, "0123"}, Case{"01", 2, 0, "012301", 2, "2301"},
        Case{"1", 0, 0, "121", 0, "12"}, Case{"0123", 1, 2, "053", 1, "5"}, Case{"123", 2, 0, "13", 1, ""},
        Case{"01", 1, 0, "0341", 1, "34"},
        // the selection not seen or not kept by the change
        Case{"5", -1, 0, "56", 1, "6"}, Case{"55", -1, 0, "555", 2, "5"}, Case{"12", -1, 0, "1#2", 1, "#"},
        Case{"123", -1, 0, "15", 1, "5"}, Case{"12", -1, 0, "", 0, ""}, Case{"12", 2, 0, "34", 0, "34"},
        Case{"0", 1, 0, "*0", 0, "*"}}) {
    const FieldInsertion insertion = InsertionOf(c.before, c.selStart, c.selLength, c.after);
    EXPECT_EQ(insertion.at, c.at) << c.before << " -> " << c.after;
    EXPECT_EQ(insertion.text, c.text) << c.before << " -> " << c.after;
  }
}

// A stored number's dial characters: what the dial field's keys take, in
// order, the rest left out; and a paste into the entry dialog's number
// field, each character taken as typed where it lands.
TEST(TelephoneRules, DialCharactersOfAStoredNumberAndAPastedOne) {
  const struct {
    const char* text;
    bool letters;
    const char* dial;
  } stored[] = {
      {"12-34", false, "1234"},      {"(08) 555 12/3", false, "08555123"},
      {"*31#", false, "*31#"},       {"1a-B c2e", false, "12"},
      {"1a-B c2e", true, "1ABC2"},   {"+46 8", false, "468"},
      {"\u00bd1\u00b2", false, "1"}, {"", false, ""},
  };
  for (const auto& c : stored)
    EXPECT_EQ(DialCharactersOf(QString::fromUtf8(c.text), c.letters), c.dial) << c.text << " " << c.letters;

  const struct {
    const char* before;
    qsizetype selStart, selLength;
    const char* after;
    bool letters;
    const char* shown;
    qsizetype caret;
  } pasted[] = {
      {"", 0, 0, "12-34", false, "1234", 4}, {"", 0, 0, "0-12", false, "12", 2},  // no "0" in front
      {"5", 0, 0, "005", false, "5", 0},                                          // nor in front of what was there
      {"5", 1, 0, "50-1", false, "501", 3},  // after the first digit a "0" is a digit
      {"123", 0, 3, "0b-9", true, "B9", 2},  // over a selection
      {"12", 1, 0, "1c 2", false, "12", 1},  // letters without the option
      {"", -1, 0, " 7 ", false, "7", 1},     // a selection not seen: read by comparing
  };
  for (const auto& c : pasted) {
    const NumberFieldEdit edit =
        EditPhoneNumberField(c.before, c.selStart, c.selLength, QString::fromUtf8(c.after), c.letters);
    EXPECT_EQ(edit.shown, c.shown) << c.before << " -> " << c.after;
    EXPECT_EQ(edit.caret, c.caret) << c.before << " -> " << c.after;
  }
}

TEST(TelephoneRules, StatusWordUnpacks) {
  TelephoneLineStatus s = UnpackTelephoneStatus(2 * 65536 + 256 + 3, 4 * 256 + 1);
  EXPECT_EQ(s.digitsToDial, 3);
  EXPECT_EQ(s.digitsDialled, 2);
  EXPECT_TRUE(s.incomingCall);
  EXPECT_TRUE(s.offHook);
  s = UnpackTelephoneStatus(0, 4 * 256);
  EXPECT_FALSE(s.offHook);
  EXPECT_FALSE(s.incomingCall);
}

}  // namespace
}  // namespace vandrel
