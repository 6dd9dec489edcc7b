// The report outline's saved form: any bytes load as entries or give the
// outline error, never reading past the input; what loads saves and loads
// again as the same entries.
#include <QBuffer>
#include <QByteArray>

#include "reports/RgOutline.h"
#include "reports/RgReportPrinter.h"
#include "tests/fuzz/FuzzSupport.h"

using vandrel::reports::ERgReportError;
using vandrel::reports::TRgOutline;

namespace {

bool SameEntries(const TRgOutline& a, const TRgOutline& b) {
  if (a.Nodes().size() != b.Nodes().size()) return false;
  for (std::size_t i = 0; i < a.Nodes().size(); ++i) {
    const auto& x = a.Nodes()[i];
    const auto& y = b.Nodes()[i];
    if (x.Title != y.Title || x.Level != y.Level || !(x.Area == y.Area) || x.PageNumber != y.PageNumber) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QBuffer input;
  input.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  input.open(QIODevice::ReadOnly);
  TRgOutline outline;
  try {
    outline.LoadFromStream(input);
  } catch (const ERgReportError&) {
    return 0;
  }
  FUZZ_CHECK(outline.Nodes().size() <= size / TRgOutline::kRecordSize);
  for (const auto& node : outline.Nodes()) FUZZ_CHECK(node.Title.size() <= TRgOutline::kMaxTitle);

  // A title read from the file holds characters the code page writes back,
  // so the second load sees the first one's entries.
  QBuffer saved;
  saved.open(QIODevice::ReadWrite);
  outline.SaveToStream(saved);
  saved.seek(0);
  TRgOutline again;
  again.LoadFromStream(saved);
  FUZZ_CHECK(SameEntries(outline, again));
  return 0;
}
