// Number masks: any mask formats any value within bounds (the sanitizers
// check every read) into a text no longer than the mask allows.
#include <QString>

#include <cstring>

#include "platform/os/FormatText.h"
#include "tests/fuzz/FuzzSupport.h"

// The first eight bytes are the value, the rest the mask in UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const QString mask = QString::fromUtf8(reinterpret_cast<const char*>(data + sizeof value),
                                         static_cast<qsizetype>(size - sizeof value));
  const std::optional<QString> text = vandrel::FormatFloatMask(mask, value, vandrel::NumberFormat{});
  if (!text) return 0;
  // Each mask character gives at most a few; the digits of the number and
  // the general text of a huge one come on top once.
  FUZZ_CHECK(text->size() <= 3 * mask.size() + 64);
  return 0;
}
