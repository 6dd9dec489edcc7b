// The settings file's text codec: any bytes are either refused with
// SettingsError or parsed; a parsed file written again reads back equal.
#include <string>
#include <vector>

#include "platform/os/SettingsStore.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using vandrel::regedit4::Section;

// Sections and values are compared by position, so the same entries in another order count as
// different. The size tests come first and keep every index into b in range.
bool SameSections(const std::vector<Section>& a, const std::vector<Section>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || a[i].values.size() != b[i].values.size()) return false;
    for (std::size_t j = 0; j < a[i].values.size(); ++j) {
      const auto& x = a[i].values[j];
      const auto& y = b[i].values[j];
      if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<Section> parsed;
  try {
    parsed = vandrel::regedit4::Parse(text);
  } catch (const vandrel::SettingsError& e) {
    // Refusal is accepted only as Corrupt; a SettingsError of another kind fails the run.
    FUZZ_CHECK(e.kind() == vandrel::SettingsError::Kind::Corrupt);
    return 0;
  }
  std::string written = vandrel::regedit4::Format(parsed);
  std::vector<Section> again;
  try {
    again = vandrel::regedit4::Parse(written);
  } catch (const vandrel::SettingsError&) {
    // A string literal is never null, so its negation is always false: reaching this line ends the
    // run and prints the text.
    FUZZ_CHECK(!"a written file is read back");
  }
  FUZZ_CHECK(SameSections(parsed, again));
  // The input text itself is not compared, only its parsed form and the text written from that.
  FUZZ_CHECK(vandrel::regedit4::Format(again) == written);
  return 0;
}
