// The report page file: any bytes load as a page list or give the page-file
// error, and every page reads, forward, backward and with its links, inside
// the stream (the sanitizers check), without a loop or an allocation larger
// than the input allows (libFuzzer's timeout and memory limit).
#include <QByteArray>
#include <QCoreApplication>

#include <cstdlib>
#include <vector>

#include "reports/RgPageList.h"
#include "tests/fuzz/FuzzSupport.h"

using vandrel::reports::EStreamError;
using vandrel::reports::TRgPageImage;
using vandrel::reports::TRgPageList;

namespace {

// A page read holds no more than the bytes could carry: a plain page is a
// slice of the input, a coded value takes at least one bit.
void CheckPage(const std::optional<TRgPageImage>& page, bool compressed, std::size_t size) {
  if (page) FUZZ_CHECK(page->size() <= (compressed ? size * 8 : size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TRgPageList list;
  try {
    list.LoadFromStream(bytes);
  } catch (const EStreamError&) {
    return 0;
  }
  FUZZ_CHECK(list.PageCount() >= 0);
  const int count = list.PageCount();
  // Every call stands alone: a damaged page must not spoil the next read.
  auto read = [&](int n) {
    try {
      CheckPage(list.GetPage(n), list.Compression, size);
    } catch (const EStreamError&) {
    }
  };
  for (int n = 1; n <= count; ++n) read(n);
  for (int n = count; n >= 1; --n) read(n);
  read(0);
  read(count + 1);
  try {
    std::vector<vandrel::reports::THyperlink> links;
    CheckPage(list.GetPageEx(1, links), list.Compression, size);
    FUZZ_CHECK(links.size() <= size / 20);
  } catch (const EStreamError&) {
  }
  return 0;
}
