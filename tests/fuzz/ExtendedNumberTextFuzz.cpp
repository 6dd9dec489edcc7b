// Extended number texts: any text is read as a finite number or refused;
// what is read, written back with 18 significant digits and read again,
// stays within the rounding of those digits.
#include <QString>

#include <cmath>

#include "platform/os/FormatText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const vandrel::NumberFormat format;
  const std::optional<long double> value = vandrel::TextToFloat(text, format);
  if (!value) return 0;
  FUZZ_CHECK(std::isfinite(*value));
  const int decimals = static_cast<int>(size % 19);
  const QString fixed = vandrel::FloatToFixedText(*value, decimals, 18, format);
  const std::optional<long double> again = vandrel::TextToFloat(fixed, format);
  FUZZ_CHECK(again.has_value());
  // Cut to 18 significant digits and to the decimals: never further off
  // than half a unit of the coarser of the two.
  const long double scale = std::fabs(*value) > 1 ? std::fabs(*value) : 1.0L;
  const long double bound = 0.5L * std::pow(10.0L, -decimals) + scale * 1e-17L;
  FUZZ_CHECK(std::fabs(*again - *value) <= bound);
  return 0;
}
