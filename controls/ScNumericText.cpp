#include "controls/ScNumericText.h"

#include <cmath>
#include <limits>

namespace vandrel {

long double NumericTextToValue(const QString& text, bool allowScientificNotation, const NumberFormat& format) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return 0;
  const bool negative =
      trimmed.front() == u'-' || (trimmed.front() == u'(' && trimmed.back() == u')' && trimmed.size() > 1);
  QString kept;
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    const QChar c = trimmed[i];
    if (c.isDigit() && c.unicode() < 128) {
      kept += c;
    } else if (c == format.decimalSeparator) {
      kept += c;
    } else if (allowScientificNotation && (c == u'E' || c == u'e')) {
      kept += c;
    } else if (c == u'-') {
      // With scientific notation only an exponent's sign, right after its "E".
      if (!allowScientificNotation || (i > 0 && (trimmed[i - 1] == u'E' || trimmed[i - 1] == u'e'))) kept += c;
    }
  }
  if (kept.isEmpty()) return 0;
  if (negative && kept.front() != u'-') kept.prepend(u'-');
  // The parser knows no thousands separator here: a decimal separator that
  // equals the platform's thousands one must still read as a decimal point.
  NumberFormat plain = format;
  plain.thousandSeparator = QChar(0xFFFF);
  return TextToFloat(kept, plain).value_or(0);
}

std::int64_t RoundToInt64(long double value) {
  if (std::isnan(value)) return 0;
  const long double rounded = RoundHalfEvenLong(value);
  // 2^63 is exact in long double; everything from it up saturates.
  constexpr long double kTwo63 = 9223372036854775808.0L;
  if (rounded >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (rounded < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

}  // namespace vandrel
