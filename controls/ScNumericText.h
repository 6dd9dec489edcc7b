#pragma once

// The numeric edit's reading of its text and its whole-number view of a
// value, kept apart from the edit so both can be used and tested alone.

#include <QString>

#include <cstdint>

#include "platform/os/FormatText.h"

namespace vandrel {

// The number a numeric edit's text stands for. Blanks around it are
// ignored; a text in parentheses or starting with "-" is negative; only the
// digits, "-", the decimal separator and (with scientific notation) "E"/"e"
// are kept, so thousands separators, "+", parentheses and letters drop out.
// With scientific notation a "-" stays only as an exponent's sign. What is
// kept and is not a number gives 0 ("1-2" without scientific notation).
long double NumericTextToValue(const QString& text, bool allowScientificNotation,
                               const NumberFormat& format = LocaleNumberFormat());

// The nearest whole number, halves to even, as a 64-bit integer; values
// beyond the range saturate at its ends and NaN gives 0.
std::int64_t RoundToInt64(long double value);

}  // namespace vandrel
