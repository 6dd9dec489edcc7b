#pragma once

// Number, date and time texts in the user's locale; NumberFormat.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>

namespace vandrel {

// Number and date texts with the classic framework's rules, so that reports
// print the same texts the program has always printed. Numbers round halves
// to even wherever a value is cut to fewer digits.

// The separators a number text uses; LocaleNumberFormat() reads the user's
// locale (tests pin it to C.UTF-8: "." and ",").
struct NumberFormat {
  QChar decimalSeparator = u'.';
  QChar thousandSeparator = u',';
};
NumberFormat LocaleNumberFormat();

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);
// The same as a 32-bit integer; nothing for NaN, infinities and values
// outside the 32-bit range.
std::optional<std::int32_t> RoundHalfEvenToInt32(double value);

// The general float text: at most `precision` significant digits, fixed
// notation unless the value needs more integer digits than that or is below
// 0.0001, then "1.5E-7" / "1E20"; no trailing zeros; "NAN", "INF", "-INF".
QString FloatToGeneralText(double value, const NumberFormat& format = LocaleNumberFormat(), int precision = 15);

// A number through a mask of up to three sections "positive;negative;zero":
// "0" and "#" digit placeholders, "." decimal point, "," thousands, "E+00" /
// "E-00" scientific, quoted literals '...' or "...", other characters as they
// are. An empty mask gives the general text. Nothing when the mask has an
// unclosed quote or the value is NaN or infinite.
std::optional<QString> FormatFloatMask(const QString& mask, double value,
                                       const NumberFormat& format = LocaleNumberFormat());

// The short date of a locale with its order and separators, and the year in
// four digits ("dd.MM.yyyy" where the locale writes "dd.MM.yy", "M/d/yyyy"):
// every date the program shows or prints is written so.
QString ShortDateFormat(const QLocale& locale);
QString ShortDateText(const QDate& date, const QLocale& locale);

// Today's kind of texts of the user's locale: the short date (as above), and
// the long time (hours, minutes, seconds, without a time-zone name).
QString LocaleShortDateText(const QDate& date);
QString LocaleLongTimeText(const QTime& time);

// ---- Extended (long double) values ----

// The fixed text of an extended value: rounded to `precision` significant
// digits (at most 18), then to `decimals` decimals, halves to even, with
// exactly that many decimals and no thousands separators ("1.50", "-3",
// "0.0"). A value with more integer digits than `precision` is written in
// scientific form ("1.00000000000000000E+20"); "NAN", "INF", "-INF".
// FormatFloatMask for an extended value: 19 significant digits, so every
// 64-bit integer is written exactly ("9,223,372,036,854,775,807").
std::optional<QString> FormatFloatMaskLong(const QString& mask, long double value,
                                           const NumberFormat& format = LocaleNumberFormat());
QString FloatToFixedText(long double value, int decimals, int precision = 18,
                         const NumberFormat& format = LocaleNumberFormat());
// An extended value read from text: optional sign, digits with at most one
// decimal separator, an optional exponent ("E+5"), surrounding blanks
// ignored. Nothing for anything else (letters, an empty text, two signs).
std::optional<long double> TextToFloat(const QString& text, const NumberFormat& format = LocaleNumberFormat());
// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
long double RoundHalfEvenLong(long double value);
// --- money and date-time masks of the report controls ---

// The locale's money text of a value: its currency symbol and placement,
// grouping and `decimals` decimal places (2 by default).
QString LocaleMoneyText(double value, int decimals = 2);
// A format text whose "%m" items take the value as money: "%m", "%.0m",
// "%12m" (right-aligned in 12 characters), "%-12m" (left); "%%" is a percent
// sign; any other text, other "%" items included, is kept as it stands.
QString FormatMoneyMask(const QString& format, double value);
// The locale's short time (hours and minutes).
QString LocaleShortTimeText(const QTime& time);
// A date and time through a mask: "c" (short date, then the long time when
// the time is not midnight), "t" and "tt" (short and long time), "d" to
// "dddddd", "m" to "mmmm" (minutes when they follow an hour), "yy", "yyyy",
// "h", "hh", "n", "nn", "s", "ss", "z", "zzz", "am/pm", "a/p", "ampm", "/"
// and ":" as the locale's separators, quoted literals '...' and "...", other
// characters as they are. An empty mask is "c". An unclosed quote runs to the
// end of the mask.
QString FormatDateTimeMask(const QString& mask, const QDateTime& value);

}  // namespace vandrel
