// The old port text and the command line: any bytes give a port number that
// is the fallback or exactly the digits after "COM" (1 to 255), and set-up
// flags that only a word's first character sets.
#include <string>
#include <string_view>

#include "console/MainFormSettings.h"
#include "console/ProgramEntry.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int32_t port = vandrel::PortNumberFromComText(text, -1);
  if (port != -1) {
    FUZZ_CHECK(port >= 1 && port <= 255);
    FUZZ_CHECK(text.rfind("COM", 0) == 0);
    std::size_t end = 3;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    FUZZ_CHECK(std::stoi(text.substr(3, end - 3)) == port);
  }

  const vandrel::CommandLineRequest request = vandrel::ParseCommandLine({text});
  bool silent = false, notice = false, wordStart = true;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (wordStart && !blank) {
      silent |= c == 'i';
      notice |= c == 'u';
    }
    wordStart = blank;
  }
  FUZZ_CHECK(request.SilentSetupRun == silent);
  FUZZ_CHECK(request.SetupRunWithNotice == notice);
  return 0;
}
