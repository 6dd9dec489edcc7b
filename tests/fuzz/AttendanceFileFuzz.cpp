// The attendance file's lines: any bytes give records or skipped lines; a
// record holds what the grammar allows and its identity number is exactly
// the value of its digits (0 when they do not fit).
#include <string>
#include <string_view>

#include "engine/aa_rita30.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void CheckRecord(const vandrel::line_information& r) {
  using Reader = vandrel::autoattendance_rita30;
  FUZZ_CHECK(!r.identityDigits.empty() && r.identityDigits.size() <= Reader::kMaxIdentityDigits);
  FUZZ_CHECK(r.identityDigits.find_first_not_of("0123456789") == std::string::npos);
  FUZZ_CHECK(!r.terminalName.empty());
  for (std::int32_t two : {r.month, r.day, r.hour, r.minute, r.second, r.terminalNumber, r.trailingNumber})
    FUZZ_CHECK(two >= 0 && two <= 99);
  FUZZ_CHECK(r.year >= 0 && r.year <= 9999);
  // The exact value, when it fits 63 bits.
  std::string digits =
      r.identityDigits.substr(std::min(r.identityDigits.find_first_not_of('0'), r.identityDigits.size()));
  const std::string largest = "9223372036854775807";
  const bool fits = digits.size() < largest.size() || (digits.size() == largest.size() && digits <= largest);
  FUZZ_CHECK(r.identityNumber == (fits && !digits.empty() ? std::stoll(digits) : 0));
  FUZZ_CHECK(vandrel::AttendanceIdentityMatches(r, r.identityNumber) == (r.identityNumber != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    vandrel::line_information record;
    if (vandrel::autoattendance_rita30::ParseLine(text.substr(start, end - start), record)) CheckRecord(record);
    start = end + 1;
  }
  return 0;
}
