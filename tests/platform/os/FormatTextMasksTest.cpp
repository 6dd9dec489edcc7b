// The money and date-time masks of the report controls.
#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

#include "platform/os/FormatText.h"

namespace vandrel {
namespace {

TEST(FormatDateTimeMask, ItemsByTable) {
  // One-digit parts show the padding: day 5 is "5" for d and "05" for dd, and 45 ms is "045" for
  // zzz. The hour 14 tells the 24-hour clock from the 12-hour one.
  const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
  // Names are taken from the same locale, so the table holds in any language; 5 March 2024 is a
  // Tuesday, day 2 in Qt's count from Monday.
  const QLocale locale = QLocale::system();
  struct Case {
    const char* mask;
    QString text;
  };
  const std::vector<Case> cases{
      {"yyyy-mm-dd hh:nn:ss", QStringLiteral("2024-03-05 14:07:09")},
      {"d.m.yy", QStringLiteral("5.3.24")},
      {"hh:mm", QStringLiteral("14:07")},  // "m" after an hour is minutes
      {"h:nn am/pm", QStringLiteral("2:07 pm")},
      {"h:nn A/P", QStringLiteral("2:07 P")},
      {"s.zzz", QStringLiteral("9.045")},
      {"'dd' dd \"mm\"", QStringLiteral("dd 05 mm")},
      {"dd 'open", QStringLiteral("05 open")},  // an unclosed quote runs to the end
      {"mmmm", locale.monthName(3, QLocale::LongFormat)},
      {"ddd", locale.dayName(2, QLocale::ShortFormat)},
      {"t", LocaleShortTimeText(when.time())},
      {"tt", LocaleLongTimeText(when.time())},
      {"c", LocaleShortDateText(when.date()) + u' ' + LocaleLongTimeText(when.time())},
      {"", LocaleShortDateText(when.date()) + u' ' + LocaleLongTimeText(when.time())},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTimeMask(QString::fromUtf8(c.mask), when), c.text) << c.mask;
  // At 00:00 the "c" mask drops the separating space along with the time.
  EXPECT_EQ(FormatDateTimeMask(QStringLiteral("c"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))),
            LocaleShortDateText(QDate(2024, 3, 5)))
      << "midnight adds no time";
}

TEST(FormatMoneyMask, MoneyItemsAndOtherText) {
  const QString money = LocaleMoneyText(1234.5);
  // Ties the helper to Qt's own currency text with two decimals, so the table below can build on
  // money without fixing a symbol or its place.
  EXPECT_EQ(money, QLocale::system().toCurrencyString(1234.5, QString(), 2));
  struct Case {
    const char* format;
    QString text;
  };
  // The width is a minimum: the justified calls pad to 20 characters and leave longer text whole.
  // The bar after "%-20m" makes the trailing blanks part of the comparison. Items other than %m
  // and %% stay as written, a lone % at the end included.
  const std::vector<Case> cases{
      {"%m", money},
      {"Total: %m.", QStringLiteral("Total: ") + money + u'.'},
      {"%.0m", LocaleMoneyText(1234.5, 0)},
      {"%20m", money.rightJustified(20)},
      {"%-20m|", money.leftJustified(20) + u'|'},
      {"100%% %m", QStringLiteral("100% ") + money},
      {"%d and %", QStringLiteral("%d and %")},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMoneyMask(QString::fromUtf8(c.format), 1234.5), c.text) << c.format;
  EXPECT_EQ(FormatMoneyMask(QStringLiteral("%m"), std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
}

}  // namespace
}  // namespace vandrel
