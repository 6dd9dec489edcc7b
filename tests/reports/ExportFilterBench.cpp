// Figures of the export filters: a 2,000-row report (four texts a row)
// streamed as one worksheet page, and paged into CSV and RTF.
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "reports/RgCSVFilter.h"
#include "reports/RgRTFFilter.h"
#include "reports/RgXLSFilter.h"
#include "tests/reports/ExportTextPrintable.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {
using Clock = std::chrono::steady_clock;

// The median of a few runs, in milliseconds.
template <typename Run>
double Median(Run run) {
  std::vector<double> times;
  // The timed span holds the call alone; storing and sorting the figures fall outside it. A steady
  // clock is used because it can't jump back when the system time is set.
  for (int i = 0; i < vandrel::test::BenchCount(5, 1); ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // Five runs give index 5 / 2 = 2, the third smallest time, so one slow first run doesn't shift
  // the figure. An even count would take the upper of the two middle values.
  return times[times.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  // Qt picks its platform plugin when the application object is built, so this must be set before
  // it; the bench then runs without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);

  MemoryDataset data({{"Name", FieldType::String, 40},
                      {"Org", FieldType::String, 20},
                      {"Seat", FieldType::Integer},
                      {"Fee", FieldType::String, 20}});
  // Row 45, for example, becomes "Participant 45", "Organisation 2", seat 46 and fee "135.50".
  for (int i = 0; i < vandrel::test::BenchCount(2000, 200); ++i)
    data.AppendRow(
        {QString("Participant %1").arg(i), QString("Organisation %1").arg(i / 20), i + 1, QString("%1.50").arg(i * 3)});
  data.SetActive(true);

  TReport report;
  report.SetUnits(TRgUnit::Native);
  report.Page.SetPaperSize(TRgPaperSize::A4);
  report.SetDataSet(&data);
  auto* detail = report.Add<TRgBand>(rbDetail);
  detail->Size.SetHeight(50);
  const char* fields[] = {"Name", "Org", "Seat", "Fee"};
  // The callback copies the field name, because the loop variable changes, but refers to the
  // dataset, so it reads the current row when it prints. Left edges are 100, 550, 1000 and 1450.
  for (int i = 0; i < 4; ++i) {
    auto* text =
        detail->AddPrintable<ExportText>([&data, field = fields[i]] { return data.FieldByName(field).toString(); });
    text->Size.SetLeft(100 + 450 * i);
  }

  const std::filesystem::path folder = vandrel::test::MakeTempFolder("bench");
  bool ok = true;
  auto exportTo = [&](auto makeFilter) {
    return Median([&] {
      auto filter = makeFilter();
      // The export stands left of && so that it still runs after an earlier failure; the other way
      // round, later runs would be skipped and timed as nearly nothing.
      ok = report.ExportToFilter(*filter) && ok;
    });
  };
  const double xls =
      exportTo([&] { return std::make_unique<TRgXLSFilter>(QString::fromStdString((folder / "b.xls").string())); });
  const double csv = exportTo(
      [&] { return std::make_unique<TRgCommaSeparatedFilter>(QString::fromStdString((folder / "b.csv").string())); });
  const double rtf = exportTo(
      [&] { return std::make_unique<TRgRTFExportFilter>(QString::fromStdString((folder / "b.rtf").string())); });

  std::printf("export_xls_2000_rows %.1f ms\n", xls);
  std::printf("export_csv_2000_rows %.1f ms\n", csv);
  std::printf("export_rtf_2000_rows %.1f ms\n", rtf);
  return ok ? 0 : 1;
}
