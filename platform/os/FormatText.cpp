/*
 * Turns numbers, money, dates and times into text by a mask or the system locale, and reads
 * numbers back from text. A number mask works on decimal digits: the value becomes a digit string
 * with an exponent, its sign picks a section of the mask, Analyse counts what that section asks
 * for, RoundDigits cuts the digits to it and Render lays them out. The double and long double
 * entry points share this path and differ in how many digits they keep. Date-time and money masks
 * are read in one pass from left to right. No state is kept between calls.
 */
#include "platform/os/FormatText.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace vandrel {

namespace {

// |value| = 0.digits x 10^exponent; digits has no trailing zeros and is empty
// for zero.
struct Decimal {
  // 123.4 has digits "1234" and exponent 3; 0.05 has "5" and -1. A positive exponent is thus the
  // number of integer digits.
  std::string digits;
  int exponent = 0;
};

void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // The fixed layout prints as many integer digits as the exponent says, so a leftover exponent
  // would turn zero into a run of zeros.
  if (d.digits.empty()) d.exponent = 0;
}

// The value's first `significant` digits, correctly rounded by the C library.
Decimal ToDecimal(double value, int significant) {
  Decimal d;
  char buf[64];
  // 1234.5 at 15 digits gives 1.23450000000000e+03; the point then moves in front of the first
  // digit, hence the exponent 3 + 1 = 4.
  std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
  std::string text(buf);
  std::size_t e = text.find('e');
  // Takes digits only, so it does not matter which decimal point the C locale writes.
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] >= '0' && text[i] <= '9') d.digits += text[i];
  d.exponent = std::stoi(text.substr(e + 1)) + 1;
  StripTrailingZeros(d);
  return d;
}

// Keeps the first `keep` digits, rounding the rest away with halves to even.
void RoundDigits(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The value is below a tenth of the last place kept: 0.004 at one decimal has exponent -2 and
  // keep -1, which is zero.
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  const char next = d.digits[static_cast<std::size_t>(keep)];
  // Trailing zeros are stripped, so a 5 that is the last digit is an exact half. With keep 1, 2.5
  // goes to 2, 3.5 to 4 and 2.51 to 3.
  const bool restZero = keep + 1 == static_cast<int>(d.digits.size());
  const bool prevOdd = keep > 0 && (d.digits[static_cast<std::size_t>(keep - 1)] - '0') % 2 == 1;
  const bool up = next > '5' || (next == '5' && (!restZero || prevOdd));
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
    // The carry ran off the front: 9.96 at one decimal goes from "99" to "00" and then "100" with
    // exponent 2, that is 10. With keep 0 this also turns 0.6 into 1.
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    } else {
      ++d.digits[static_cast<std::size_t>(i)];
    }
  }
  StripTrailingZeros(d);
}

// The digit at position i of the decimal (0 beyond its end).
char DigitAt(const Decimal& d, int i) {
  // Positions before the first digit count as 0 too, which gives the zeros after the point: 0.05
  // has exponent -1, so two decimals read positions -1 and 0 as "05".
  return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
}

// Splits a mask at ";" outside quotes; false on an unclosed quote.
bool SplitSections(const QString& mask, QStringList& sections) {
  QString current;
  QChar quote;
  for (QChar c : mask) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      // The quotes stay in the section, as Analyse and Render still have to tell literal text from
      // placeholders.
      current += c;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
      current += c;
    } else if (c == u';') {
      sections << current;
      current.clear();
    } else {
      current += c;
    }
  }
  if (!quote.isNull()) return false;
  sections << current;
  return true;
}

// What a section asks for.
struct SectionShape {
  int intPlaceholders = 0;  // "0" and "#" before the decimal point
  int minIntDigits = 0;     // placeholders from the first "0" to the point
  int minDecimals = 0;      // "0" after the point
  int maxDecimals = 0;      // "0" and "#" after the point
  bool thousands = false;
  bool scientific = false;
  bool expAlwaysSign = false;  // "E+" rather than "E-"
  int expDigits = 0;
};

SectionShape Analyse(const QString& section) {
  SectionShape s;
  bool afterPoint = false;
  int firstZero = -1;
  for (qsizetype i = 0; i < section.size(); ++i) {
    QChar c = section[i];
    if (c == u'"' || c == u'\'') {
      qsizetype end = section.indexOf(c, i + 1);
      i = end < 0 ? section.size() : end;
      continue;
    }
    if (s.scientific) continue;
    if (c == u'0' || c == u'#') {
      if (afterPoint) {
        ++s.maxDecimals;
        // A "0" forces the "#" places before it too: "0.#0" needs two decimals.
        if (c == u'0') s.minDecimals = s.maxDecimals;
      } else {
        if (c == u'0' && firstZero < 0) firstZero = s.intPlaceholders;
        ++s.intPlaceholders;
      }
    } else if (c == u'.') {
      afterPoint = true;
    } else if (c == u',') {
      // The place of the comma does not matter: one anywhere before an exponent turns on grouping
      // for the whole integer part.
      s.thousands = true;
    } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
               (section[i + 1] == u'+' || section[i + 1] == u'-')) {
      s.scientific = true;
      s.expAlwaysSign = section[i + 1] == u'+';
      qsizetype j = i + 2;
      while (j < section.size() && section[j] == u'0' && s.expDigits < 4) {
        ++s.expDigits;
        ++j;
      }
    }
  }
  // "#,##0" has four placeholders with the first "0" at 3, so one digit is forced; "0##" forces
  // three.
  if (firstZero >= 0) s.minIntDigits = s.intPlaceholders - firstZero;
  return s;
}

// Lays the number out through one section. `d` is already rounded to the
// section's digits; `exponent` is the scientific exponent to print.
QString Render(const QString& section, const SectionShape& shape, const std::string& intDigitsIn,
               const std::string& fracDigits, int exponent, const NumberFormat& format) {
  std::string intDigits = intDigitsIn;
  while (static_cast<int>(intDigits.size()) < shape.minIntDigits) intDigits.insert(intDigits.begin(), '0');
  const int len = static_cast<int>(intDigits.size());
  // Integer digits for which the mask has no placeholder: 1234 in "0.00" leaves three, and they go
  // out before the first placeholder so that no digit is lost.
  const int extra = len - shape.intPlaceholders;
  QString out;
  auto putIntDigit = [&](int j) {
    out += QChar(intDigits[static_cast<std::size_t>(j)]);
    // Grouping counts the digits still to come, so 1234567 gets a separator after the 1 and after
    // the 4.
    int remaining = len - 1 - j;
    if (shape.thousands && remaining > 0 && remaining % 3 == 0) out += format.thousandSeparator;
  };
  bool afterPoint = false;
  bool intDone = false;
  int k = 0;
  int f = 0;
  auto flushExtra = [&]() {
    if (intDone) return;
    // Done once: the first placeholder, the point, the exponent or the end of the section,
    // whichever comes first, puts out the surplus digits.
    intDone = true;
    for (int j = 0; j < extra; ++j) putIntDigit(j);
  };
  for (qsizetype i = 0; i < section.size(); ++i) {
    QChar c = section[i];
    if (c == u'"' || c == u'\'') {
      // The closing quote is there: SplitSections has turned away masks without one, so end is not
      // -1.
      qsizetype end = section.indexOf(c, i + 1);
      out += section.mid(i + 1, end - i - 1);
      i = end;
      continue;
    }
    if ((c == u'0' || c == u'#') && !afterPoint) {
      flushExtra();
      // Placeholders Analyse did not count (those after the exponent) have
      // no digit left to show.
      int j = len - shape.intPlaceholders + k;
      // 12 in "####" gives j from -2 to 1; the two negative places print nothing. Places from the
      // first "0" on have been filled by the padding above.
      if (j >= 0 && j < len) putIntDigit(j);
      ++k;
    } else if ((c == u'0' || c == u'#') && afterPoint) {
      if (f < static_cast<int>(fracDigits.size())) out += QChar(fracDigits[static_cast<std::size_t>(f)]);
      ++f;
    } else if (c == u'.') {
      if (!afterPoint) {
        flushExtra();
        afterPoint = true;
        // No point without decimals: 5 in "0.##" comes out as "5".
        if (!fracDigits.empty()) out += format.decimalSeparator;
      }
    } else if (c == u',') {
      // only a flag
    } else if ((c == u'E' || c == u'e') && shape.scientific && i + 1 < section.size() &&
               (section[i + 1] == u'+' || section[i + 1] == u'-')) {
      flushExtra();
      out += c;
      if (exponent < 0)
        out += u'-';
      else if (shape.expAlwaysSign)
        out += u'+';
      // 12345 in "0.00E+00" arrives as "1", "23" and exponent 4, and gives 1.23E+04.
      QString e = QString::number(std::abs(exponent));
      while (e.size() < shape.expDigits) e.prepend(u'0');
      out += e;
      i += 1;
      int skipped = 0;
      // These zeros are already spent on the width of the exponent, so they are stepped over here.
      while (i + 1 < section.size() && section[i + 1] == u'0' && skipped < 4) {
        ++i;
        ++skipped;
      }
    } else {
      out += c;
    }
  }
  // A section with neither placeholder nor point still shows its integer digits, after its text.
  flushExtra();
  return out;
}

}  // namespace

NumberFormat LocaleNumberFormat() {
  QLocale locale = QLocale::system();
  NumberFormat format;
  QString point = locale.decimalPoint();
  QString group = locale.groupSeparator();
  // A locale that names no separator leaves the default of NumberFormat in place; of a longer one
  // only the first unit is used.
  if (!point.isEmpty()) format.decimalSeparator = point.front();
  if (!group.isEmpty()) format.thousandSeparator = group.front();
  return format;
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double floor = std::floor(value);
  double diff = value - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  // An exact half goes to the even neighbour: 2.5 to 2, 3.5 to 4. For -2.5 floor is -3 and fmod
  // gives -1, so the test is against 0 and not 1, and the result is -2.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::optional<std::int32_t> RoundHalfEvenToInt32(double value) {
  double r = RoundHalfEven(value);
  // The range is tested after rounding, as 2147483647.5 rounds to 2147483648 and no longer fits; a
  // cast of such a value would be undefined.
  if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(r);
}

QString FloatToGeneralText(double value, const NumberFormat& format, int precision) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (precision < 1) precision = 1;
  // 17 significant digits are enough to tell any two doubles apart, so more would add nothing.
  if (precision > 17) precision = 17;
  Decimal d = ToDecimal(value, precision);
  // Comes before the sign, so negative zero is "0" as well.
  if (d.digits.empty()) return QStringLiteral("0");
  QString out;
  if (value < 0) out += u'-';
  const int n = static_cast<int>(d.digits.size());
  // 0.0001 has exponent -3 and stays fixed; 0.00001 has -4 and becomes 1E-5. At 15 digits, 1E15
  // has exponent 16 and leaves the fixed form too.
  if (d.exponent > precision || d.exponent < -3) {
    out += QChar(d.digits[0]);
    if (n > 1) {
      out += format.decimalSeparator;
      out += QString::fromLatin1(d.digits.data() + 1, n - 1);
    }
    out += u'E';
    int e = d.exponent - 1;
    if (e < 0) out += u'-';
    out += QString::number(std::abs(e));
    return out;
  }
  if (d.exponent <= 0) {
    out += u'0';
    out += format.decimalSeparator;
    out += QString(-d.exponent, u'0');
    out += QString::fromLatin1(d.digits.data(), n);
    return out;
  }
  // Stripped zeros come back here: 1200 is "12" with exponent 4.
  for (int i = 0; i < d.exponent; ++i) out += QChar(DigitAt(d, i));
  if (n > d.exponent) {
    out += format.decimalSeparator;
    out += QString::fromLatin1(d.digits.data() + d.exponent, n - d.exponent);
  }
  return out;
}

namespace {

// Declared ahead because FormatMaskImpl needs it; the body stands with the extended functions
// below.
Decimal ToDecimalLong(long double value, int significant);

// The mask layout of either path: a double keeps 15 significant digits and a
// fixed layout up to 18 integer digits (the framework's texts); an extended
// value keeps 19, so every 64-bit integer is written exactly.
std::optional<QString> FormatMaskImpl(const QString& mask, long double value, bool extended,
                                      const NumberFormat& format) {
  const int significant = extended ? 19 : 15;
  const int fixedLimit = extended ? 19 : 18;
  // Called afresh for each layout, since RoundDigits destroys digits and the zero section has to
  // round from the full value.
  auto digitsOf = [&] {
    return extended ? ToDecimalLong(value, significant) : ToDecimal(static_cast<double>(value), significant);
  };
  if (!std::isfinite(value)) return std::nullopt;
  QStringList sections;
  if (!SplitSections(mask, sections)) return std::nullopt;
  if (mask.isEmpty()) return FloatToGeneralText(static_cast<double>(value), format);

  // The section by sign; a missing or empty section falls back to the first.
  int index = 0;
  // A negative value with its own section gets no minus sign, as the section has to show it: -5 in
  // "0;(0)" is (5).
  if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) index = 1;
  if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) index = 2;

  auto layout = [&](int sectionIndex, bool& roundsToZero) -> QString {
    const QString& section = sections[sectionIndex];
    SectionShape shape = Analyse(section);
    Decimal d = digitsOf();
    std::string intDigits, fracDigits;
    int exponent = 0;
    if (shape.scientific) {
      // The integer placeholders are filled before the exponent is set: 12345 in "00.0E+0" rounds
      // to "123", with exponent 5 - 2 = 3, and gives 12.3E+3.
      int lead = shape.intPlaceholders > 0 ? shape.intPlaceholders : 1;
      RoundDigits(d, lead + shape.maxDecimals);
      if (!d.digits.empty()) exponent = d.exponent - lead;
      for (int i = 0; i < lead; ++i) intDigits += DigitAt(d, i);
      while (intDigits.size() > 1 && intDigits.front() == '0') intDigits.erase(intDigits.begin());
      // A lone zero is left to the mask: "0" puts it back through minIntDigits, "#" shows nothing.
      if (intDigits == "0" && shape.intPlaceholders > 0) intDigits.clear();
      for (int i = lead; i < lead + shape.maxDecimals; ++i) fracDigits += DigitAt(d, i);
    } else {
      if (d.exponent > fixedLimit) {
        // Too large for a fixed layout: the general text, as the framework does.
        roundsToZero = false;
        return QString();
      }
      // 1234.567 with two decimals keeps 4 + 2 = 6 digits, "123457".
      RoundDigits(d, d.exponent + shape.maxDecimals);
      // Below 1 there are no integer digits, so 0.5 is ".5" in "#.##", while "0.00" pads it to
      // 0.50.
      for (int i = 0; i < d.exponent; ++i) intDigits += DigitAt(d, i);
      for (int i = 0; i < shape.maxDecimals; ++i) fracDigits += DigitAt(d, d.exponent + i);
    }
    roundsToZero = d.digits.empty();
    // 1.5 in "0.0##" drops two zeros but stops at the one decimal that the "0" forces.
    while (static_cast<int>(fracDigits.size()) > shape.minDecimals && !fracDigits.empty() && fracDigits.back() == '0')
      fracDigits.pop_back();
    return Render(section, shape, intDigits, fracDigits, exponent, format);
  };

  bool zero = false;
  {
    SectionShape shape = Analyse(sections[index]);
    // Tested before the layout, which has no text for such a value. A scientific section takes a
    // finite number of any size.
    if (!shape.scientific && digitsOf().exponent > fixedLimit)
      return FloatToGeneralText(static_cast<double>(value), format);
  }
  QString text = layout(index, zero);
  // A value that only becomes zero by rounding gets the zero section too: -0.001 in
  // "0.00;(0.00);nil" is "nil".
  if (zero && index != 2 && sections.size() >= 3 && !sections[2].isEmpty()) return layout(2, zero);
  // -0.001 in "0.00" is 0.00 without a sign, because nothing but zero is left.
  if (index == 0 && value < 0 && !zero) text.prepend(u'-');
  return text;
}

}  // namespace

std::optional<QString> FormatFloatMask(const QString& mask, double value, const NumberFormat& format) {
  return FormatMaskImpl(mask, value, false, format);
}

std::optional<QString> FormatFloatMaskLong(const QString& mask, long double value, const NumberFormat& format) {
  return FormatMaskImpl(mask, value, true, format);
}

QString ShortDateFormat(const QLocale& locale) {
  // Every run of "y" outside quoted text becomes "yyyy": a two-digit year
  // reads one way in one century and another in the next.
  const QString format = locale.dateFormat(QLocale::ShortFormat);
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    if (c == u'\'') quoted = !quoted;
    if (quoted || c != u'y') {
      out += c;
      ++i;
      continue;
    }
    while (i < format.size() && format[i] == u'y') ++i;
    // One "yyyy" stands for a run of any length, so a locale that has four already is unchanged.
    out += QStringLiteral("yyyy");
  }
  return out;
}

QString ShortDateText(const QDate& date, const QLocale& locale) {
  return locale.toString(date, ShortDateFormat(locale));
}

QString LocaleShortDateText(const QDate& date) { return ShortDateText(date, QLocale::system()); }

QString LocaleLongTimeText(const QTime& time) {
  // The locale's long time format names the time zone ("t"); a time of day
  // printed on a report carries none.
  QString pattern = QLocale::system().timeFormat(QLocale::LongFormat);
  QString cleaned;
  bool quoted = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    QChar c = pattern[i];
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;
    cleaned += c;
  }
  // Dropping the zone leaves its space behind: "HH:mm:ss t" ends in one.
  cleaned = cleaned.trimmed();
  return time.toString(cleaned);
}

// ---- Extended (long double) values ----

namespace {

// The first `significant` digits of an extended value, correctly rounded by
// the C library (ties of the exact binary value go to even).
Decimal ToDecimalLong(long double value, int significant) {
  Decimal d;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*Le", significant - 1, fabsl(value));
  std::string text(buf);
  std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] >= '0' && text[i] <= '9') d.digits += text[i];
  d.exponent = std::stoi(text.substr(e + 1)) + 1;
  StripTrailingZeros(d);
  return d;
}

}  // namespace

QString FloatToFixedText(long double value, int decimals, int precision, const NumberFormat& format) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  precision = std::clamp(precision, 1, 18);
  decimals = std::clamp(decimals, 0, 18);
  Decimal d = ToDecimalLong(value, precision);
  QString out;
  if (d.exponent > precision) {
    // Too many integer digits for fixed notation.
    if (value < 0) out += u'-';
    // 1E20 at precision 15 has exponent 21 and gives 1.00000000000000E+20. The printed exponent is
    // above zero here, so its sign is fixed.
    out += QChar(d.digits[0]);
    out += format.decimalSeparator;
    for (int i = 1; i < precision; ++i) out += QChar(DigitAt(d, i));
    const int e = d.exponent - 1;
    out += QStringLiteral("E+");
    out += QStringLiteral("%1").arg(e, 2, 10, QChar(u'0'));
    return out;
  }
  RoundDigits(d, d.exponent + decimals);
  // Asked after rounding, so -0.004 with two decimals is 0.00 and not -0.00.
  if (!d.digits.empty() && value < 0) out += u'-';
  if (d.exponent <= 0) {
    out += u'0';
  } else {
    for (int i = 0; i < d.exponent; ++i) out += QChar(DigitAt(d, i));
  }
  if (decimals > 0) {
    out += format.decimalSeparator;
    for (int i = 0; i < decimals; ++i) out += QChar(DigitAt(d, d.exponent + i));
  }
  return out;
}

std::optional<long double> TextToFloat(const QString& text, const NumberFormat& format) {
  const QString t = text.trimmed();
  std::string c;  // the plain form that from_chars reads, whatever the C locale
  qsizetype i = 0;
  // from_chars takes a minus but no leading plus, so a plus is skipped and not copied.
  if (i < t.size() && t[i] == u'-') c += '-';
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const QChar ch = t[i];
    if (ch >= u'0' && ch <= u'9') {
      c += static_cast<char>(ch.unicode());
      ++digits;
    } else if (ch == format.decimalSeparator && !point) {
      c += '.';
      point = true;
    } else {
      // A thousand separator ends the number here and fails the test for leftover text below, so
      // grouped input is refused.
      break;
    }
  }
  // "5." and ".5" have a digit and go on; "-" or "." alone does not.
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    c += 'e';
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) c += static_cast<char>(t[i++].unicode());
    int expDigits = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++expDigits) c += static_cast<char>(t[i].unicode());
    if (expDigits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  long double v = 0;
  const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), v);
  // A number out of range is an error of from_chars, so 1e99999 gives nothing rather than
  // infinity.
  if (error != std::errc() || end != c.data() + c.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

long double RoundHalfEvenLong(long double value) {
  if (!std::isfinite(value)) return value;
  const long double floor = floorl(value);
  const long double diff = value - floor;
  if (diff > 0.5L) return floor + 1;
  if (diff < 0.5L) return floor;
  return fmodl(floor, 2.0L) == 0 ? floor : floor + 1;
}

}  // namespace vandrel

// --- money and date-time masks of the report controls ---

namespace vandrel {

QString LocaleMoneyText(double value, int decimals) {
  if (!std::isfinite(value)) return FloatToGeneralText(value);
  return QLocale::system().toCurrencyString(value, QString(), std::clamp(decimals, 0, 18));
}

QString FormatMoneyMask(const QString& format, double value) {
  QString out;
  const qsizetype n = format.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = format[i];
    if (c != u'%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == u'%') {
      out += u'%';
      i += 2;
      continue;
    }
    // "%" [-] [width] [. precision] m
    qsizetype j = i + 1;
    // j looks ahead while i stays at the "%", so an item that does not end in "m" can still be
    // copied as plain text.
    bool left = false;
    if (j < n && format[j] == u'-') {
      left = true;
      ++j;
    }
    // The test before each digit keeps width at 9999 or less, so it cannot overflow.
    int width = 0;
    while (j < n && format[j].isDigit() && width < 1000) width = width * 10 + format[j++].digitValue();
    int decimals = 2;
    if (j < n && format[j] == u'.') {
      ++j;
      decimals = 0;
      while (j < n && format[j].isDigit() && decimals < 100) decimals = decimals * 10 + format[j++].digitValue();
    }
    if (j < n && (format[j] == u'm' || format[j] == u'M')) {
      QString money = LocaleMoneyText(value, decimals);
      if (money.size() < width) money = left ? money.leftJustified(width) : money.rightJustified(width);
      out += money;
      i = j + 1;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

QString LocaleShortTimeText(const QTime& time) { return QLocale::system().toString(time, QLocale::ShortFormat); }

namespace {

// The number of times the character at i repeats (case-insensitive), at most max.
int RunLength(const QString& mask, qsizetype i, int max) {
  // Both cases count as one run, and max splits longer ones: "yyyyyy" with a limit of 4 is read as
  // four and then two.
  const QChar c = mask[i].toLower();
  int count = 0;
  while (i + count < mask.size() && mask[i + count].toLower() == c && count < max) ++count;
  return count;
}

QString TwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

QString FormatDateTimeMask(const QString& maskIn, const QDateTime& value) {
  const QLocale locale = QLocale::system();
  const QString mask = maskIn.isEmpty() ? QStringLiteral("c") : maskIn;
  const QDate date = value.date();
  // An invalid time counts as midnight, and "c" shows the date alone for midnight.
  const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
  QString out;
  // Set by an hour and cleared by day, month, year, minute and second items. Separators and quoted
  // text leave it alone, so in "mm hh:mm" the first item is the month and the last the minutes.
  bool afterHour = false;  // "m" directly after an hour item means minutes
  // Whether the mask shows a 12-hour clock (an am/pm item anywhere).
  const QString lower = mask.toLower();
  // Looked up ahead because the marker can stand behind the hour it changes.
  const bool twelve = lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("a/p")) ||
                      lower.contains(QStringLiteral("ampm"));
  const qsizetype n = mask.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = mask[i];
    const QChar l = c.toLower();
    if (c == u'\'' || c == u'"') {
      qsizetype end = mask.indexOf(c, i + 1);
      // An unclosed quote makes the rest of the mask literal; the number masks refuse such a mask
      // instead.
      if (end < 0) end = n;
      out += mask.mid(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    if (l == u'c') {
      out += LocaleShortDateText(date);
      if (time != QTime(0, 0)) out += u' ' + LocaleLongTimeText(time);
      ++i;
      continue;
    }
    if (l == u't') {
      const int run = RunLength(mask, i, 2);
      out += run == 2 ? LocaleLongTimeText(time) : LocaleShortTimeText(time);
      i += run;
      continue;
    }
    if (l == u'd') {
      const int run = RunLength(mask, i, 6);
      switch (run) {
        case 1: out += QString::number(date.day()); break;
        case 2: out += TwoDigits(date.day()); break;
        case 3: out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
        case 4: out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat); break;
        case 5: out += LocaleShortDateText(date); break;
        default: out += locale.toString(date, QLocale::LongFormat); break;
      }
      i += run;
      afterHour = false;
      continue;
    }
    if (l == u'm') {
      const int run = RunLength(mask, i, 4);
      // Three or more letters are a month name even after an hour.
      if (afterHour && run <= 2) {
        out += run == 2 ? TwoDigits(time.minute()) : QString::number(time.minute());
      } else {
        switch (run) {
          case 1: out += QString::number(date.month()); break;
          case 2: out += TwoDigits(date.month()); break;
          case 3: out += locale.monthName(date.month(), QLocale::ShortFormat); break;
          default: out += locale.monthName(date.month(), QLocale::LongFormat); break;
        }
      }
      i += run;
      afterHour = false;
      continue;
    }
    if (l == u'y') {
      const int run = RunLength(mask, i, 4);
      // 2005 is "05" for one or two letters and "2005" for three or four.
      out += run <= 2 ? TwoDigits(date.year() % 100) : QString::number(date.year());
      i += run;
      afterHour = false;
      continue;
    }
    if (l == u'h') {
      const int run = RunLength(mask, i, 2);
      int hour = time.hour();
      // 0 and 12 are shown as 12, 13 as 1.
      if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
      out += run == 2 ? TwoDigits(hour) : QString::number(hour);
      i += run;
      afterHour = true;
      continue;
    }
    if (l == u'n') {
      const int run = RunLength(mask, i, 2);
      out += run == 2 ? TwoDigits(time.minute()) : QString::number(time.minute());
      i += run;
      afterHour = false;
      continue;
    }
    if (l == u's') {
      const int run = RunLength(mask, i, 2);
      out += run == 2 ? TwoDigits(time.second()) : QString::number(time.second());
      i += run;
      afterHour = false;
      continue;
    }
    if (l == u'z') {
      const int run = RunLength(mask, i, 3);
      // 7 ms is "7" for "z" and "zz", and "007" for "zzz".
      out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
      i += run;
      continue;
    }
    if (l == u'a') {
      const bool pm = time.hour() >= 12;
      if (mask.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
        QString word = pm ? QStringLiteral("pm") : QStringLiteral("am");
        // The first letter decides the case of the whole word.
        if (mask[i].isUpper()) word = word.toUpper();
        out += word;
        i += 5;
        continue;
      }
      if (mask.mid(i, 3).compare(QStringLiteral("a/p"), Qt::CaseInsensitive) == 0) {
        QString word = pm ? QStringLiteral("p") : QStringLiteral("a");
        if (mask[i].isUpper()) word = word.toUpper();
        out += word;
        i += 3;
        continue;
      }
      if (mask.mid(i, 4).compare(QStringLiteral("ampm"), Qt::CaseInsensitive) == 0) {
        // This form takes the locale's own words; the two above are fixed.
        out += pm ? locale.pmText() : locale.amText();
        i += 4;
        continue;
      }
    }
    if (c == u'/') {
      // The locale's date separator: the first non-digit of its short date.
      const QString sample = LocaleShortDateText(QDate(2000, 11, 22));
      // Kept when the short date has letters and digits only. With 22.11.2000 the loop stops at
      // the first ".".
      QString sep = QStringLiteral("/");
      for (QChar s : sample)
        if (!s.isLetterOrNumber()) {
          sep = s;
          break;
        }
      out += sep;
      ++i;
      continue;
    }
    // What no item claims stands for itself, such as ":" or an "a" that starts none of the three
    // markers.
    out += c;
    ++i;
  }
  return out;
}

}  // namespace vandrel
