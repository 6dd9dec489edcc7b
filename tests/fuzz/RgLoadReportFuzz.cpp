// The report-file reader over any bytes: a report or none with a reason,
// never a crash; what it loads frees cleanly and has only the classes the
// reader knows.
#include <QByteArray>
#include <QCoreApplication>

#include "reports/RgBand.h"
#include "reportviewers/RgExtra.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace vandrel::reports;
using namespace vandrel::reportviewers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  TReport* report = RgLoadReportFromBytes(bytes, &error);
  if (!report) {
    FUZZ_CHECK(!error.isEmpty());
    return 0;
  }
  for (const auto& band : report->Components()) FUZZ_CHECK(band->Size.StoredLength() >= 0);
  RgFreeReport(report);
  return 0;
}
