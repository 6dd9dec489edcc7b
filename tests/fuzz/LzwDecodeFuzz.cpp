// The LZW decoder over any bytes: it expands them or raises its own error,
// never reads or writes outside its table; what it expands codes back to the
// same bytes.
#include <QByteArray>

#include "reportviewers/Lzw.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace vandrel::reportviewers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView source(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QByteArray plain;
  try {
    LZWDecode(source, plain);
  } catch (const ELZWError&) {
    return 0;
  }
  FUZZ_CHECK(LZWDecode(LZWEncode(plain)) == plain);
  return 0;
}
