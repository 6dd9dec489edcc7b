/*
 * Checks how doubles are rounded and turned into text, plainly or through a mask, and how dates
 * and times follow a locale. Most number checks pass a NumberFormat, which keeps them apart from
 * the locale. Dates are checked first with locales handed in, then under the process's own locale,
 * for which the test program starts itself again as a child and reads the date from its output.
 */
#include "platform/os/FormatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// The values near 2.5 show that only exact ties go to the even side. 1e300 has no fraction and
// fits no integer type, so it must come back unchanged.
TEST(FormatTextTest, RoundHalfEven) {
  const struct {
    double in;
    double out;
  } cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},   {-0.5, 0},     {-1.5, -2},
               {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {1e300, 1e300}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;

  // The range counts after rounding: -2147483648.5 is a tie that goes to the even -2147483648 and
  // fits, while 2147483647.5 goes to 2147483648 and gives no value. The minimum is written as a
  // difference because 2147483648 is no int literal.
  EXPECT_EQ(RoundHalfEvenToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(RoundHalfEvenToInt32(-2147483648.5), -2147483647 - 1);
  EXPECT_EQ(RoundHalfEvenToInt32(2147483647.5), std::nullopt);
  EXPECT_EQ(RoundHalfEvenToInt32(std::nan("")), std::nullopt);
  EXPECT_EQ(RoundHalfEvenToInt32(std::numeric_limits<double>::infinity()), std::nullopt);
}

// Numbers are cut to 15 significant digits, so 0.1 + 0.2, stored as slightly more than 0.3, reads
// "0.3". The exponent form starts at 1E15 above and is in use at 1E-5 below, where 0.0001 is still
// written out.
TEST(FormatTextTest, GeneralFloatText) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {2.5, "2.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {-2.25, "-2.25"},
      {0, "0"},
      {100, "100"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {1.5e-7, "1.5E-7"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.25e-10, "-1.25E-10"},
      {std::nan(""), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToGeneralText(c.value, NumberFormat{}), c.text) << c.value;
  EXPECT_EQ(FloatToGeneralText(2.5, NumberFormat{u',', u'.'}), "2,5");
  // The pinned test locale writes a point.
  EXPECT_EQ(FloatToGeneralText(2.5), "2.5");
}

TEST(FormatTextTest, MaskedNumbers) {
  const struct {
    const char* mask;
    double value;
    const char* text;
  } cases[] = {
      {"0.00", 1234.5, "1234.50"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", -1234567, "-1,234,567"},
      {"#,##0", 999, "999"},
      {"0", 2.5, "2"},
      {"0", 3.5, "4"},
      {"0.00", 0.125, "0.12"},
      {"0.00", 0.135, "0.14"},
      {"0.00", 2.675, "2.68"},
      {"0.00", 9.999, "10.00"},
      {"#.##", 0, ""},
      {"#.##", 0.5, ".5"},
      {"#.##", 5, "5"},
      {"000", 7, "007"},
      {"0.###", 1.5, "1.5"},
      {"00-00", 1234, "12-34"},
      {"0", 12345, "12345"},
      {"0.00;(0.00)", -5, "(5.00)"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;;'nil'", -0.001, "nil"},
      {"0.0", -0.04, "0.0"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E-00", 0.012345, "1.23E-02"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.0e+0", -0.5, "-5.0e-1"},
      {"'Total: '0", 5, "Total: 5"},
      {"\"kg \"0.0", 2, "kg 2.0"},
      {"", 2.5, "2.5"},
      {"0", 1e20, "1E20"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloatMask(c.mask, c.value, NumberFormat{}).value_or("<none>"), c.text) << c.mask << " " << c.value;
  // In the mask itself the comma still means grouping and the point decimals; NumberFormat changes
  // only the characters written.
  EXPECT_EQ(FormatFloatMask("#,##0.00", 1234.5, NumberFormat{u',', u'.'}), "1.234,50");
  // Digit placeholders after the exponent have no digits to show, however many.
  const struct {
    QString mask;
    double value;
    const char* text;
  } afterExponent[] = {
      {"E+0################", 1, "1E+0"},
      {"0E+0#0", -25, "-2E+1"},
      {"E+0000" + QString(10000, u'#'), 123, "1E+0002"},
      {"#E-0" + QString(10000, u'0'), 0.5, "5E-0001"},
  };
  // The zeros directly after the sign set the exponent's least width, so four of them turn 2 into
  // 0002. In the second case -25 is -2.5E+1, and with no decimals the tie goes to the even 2. The
  // message shows just the mask's first 20 characters, as some run past 10000.
  for (const auto& c : afterExponent)
    EXPECT_EQ(FormatFloatMask(c.mask, c.value, NumberFormat{}).value_or("<none>"), c.text)
        << c.mask.left(20).toStdString();
  // An unclosed quote gives no text here, whereas FloatToGeneralText has a text for NaN and
  // infinity that the mask refuses.
  EXPECT_EQ(FormatFloatMask("'abc", 1, NumberFormat{}), std::nullopt);
  EXPECT_EQ(FormatFloatMask("0", std::nan(""), NumberFormat{}), std::nullopt);
  EXPECT_EQ(FormatFloatMask("0", std::numeric_limits<double>::infinity(), NumberFormat{}), std::nullopt);
}

// Every date shown or printed: the locale's order and separators, and the
// year in four digits, where the locale's own short date has two.
TEST(FormatTextTest, ShortDatesKeepTheLocalesOrderWithAFourDigitYear) {
  // Day 13 can't be a month, so a swapped order of day and month would show.
  const QDate date(2026, 12, 13);
  const struct {
    QLocale locale;
    const char* text;
  } cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), "13.12.2026"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "12/13/2026"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), "13/12/2026"},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "13-12-2026"},
      {QLocale(QLocale::Swedish, QLocale::Sweden), "2026-12-13"},
      {QLocale(QLocale::Japanese, QLocale::Japan), "2026/12/13"},
      {QLocale::c(), "13 Dec 2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    EXPECT_EQ(ShortDateText(date, c.locale), QString::fromUtf8(c.text));
    EXPECT_EQ(ShortDateFormat(c.locale).count(u'y'), 4);
    EXPECT_EQ(ShortDateText(QDate(905, 1, 2), c.locale).contains(QStringLiteral("0905")), true)
        << "a year before 1000 still has four digits";
  }
}

// The same through the user's locale, as the program starts under it: a
// child of this test program runs under each locale from its start.
TEST(FormatTextTest, ShortDatesUnderTheUsersLocale) {
  const QDate date(2026, 12, 13);
  // This branch is the child's: it prints its date for the parent to find and returns. Without the
  // return the child would go on to start children of its own.
  if (std::getenv("VANDREL_TEST_LOCALE")) {
    std::printf("short date: %s\n", LocaleShortDateText(date).toUtf8().constData());
    return;
  }
  const std::string installed = test::RunCommand("locale -a").output;
  // The name must contain ".UTF-8", since replace throws when find gives npos. Newlines on both
  // sides make the match a whole line of the list, not part of a longer name.
  auto has = [&](std::string name) {
    // "de_DE.UTF-8" is listed as "de_DE.utf8".
    name.replace(name.find(".UTF-8"), 6, ".utf8");
    return ("\n" + installed).find("\n" + name + "\n") != std::string::npos;
  };
  const struct {
    const char* locale;
    const char* text;
  } cases[] = {{"de_DE.UTF-8", "13.12.2026"}, {"en_US.UTF-8", "12/13/2026"}};
  std::string missing;
  for (const auto& c : cases) {
    if (!has(c.locale)) {
      missing += std::string(missing.empty() ? "" : ", ") + c.locale;
      continue;
    }
    // The link gives the path of the running program itself, so the child is this same binary
    // wherever it was started from.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const test::CommandResult child =
        test::RunCommand(std::string("env VANDREL_TEST_LOCALE=") + c.locale + " '" + self +
                         "' --gtest_filter=FormatTextTest.ShortDatesUnderTheUsersLocale");
    ASSERT_EQ(child.exitCode, 0) << child.output;
    // The line break after the date is part of the search, so extra characters behind the year
    // would fail.
    EXPECT_NE(child.output.find(std::string("short date: ") + c.text + "\n"), std::string::npos)
        << c.locale << ": " << child.output;
  }
  // Skipping waits until after the loop, so the installed locales are still checked when another
  // is absent.
  if (!missing.empty())
    GTEST_SKIP() << "not installed, so not tested: " << missing << " (scripts/install-deps makes them)";
}

// The exact comparison leaves no room for a zone name after the seconds.
TEST(FormatTextTest, LocaleTimeHasNoZoneName) {
  EXPECT_EQ(LocaleLongTimeText(QTime(13, 5, 9)), "13:05:09");
  EXPECT_FALSE(LocaleShortDateText(QDate(2026, 12, 12)).isEmpty());
  EXPECT_TRUE(LocaleShortDateText(QDate(2026, 12, 12)).contains("2026") ||
              LocaleShortDateText(QDate(2026, 12, 12)).contains("26"));
}

}  // namespace
}  // namespace vandrel
