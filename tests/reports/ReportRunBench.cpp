// Figures of the report run: a 500-row detail report grouped by organisation,
// run into the recording printer, against the time to draw its pages again.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/canvas/EmfPlayer.h"
#include "reports/RgReport.h"
#include "tests/reports/RecordingPrinter.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {
using Clock = std::chrono::steady_clock;

using vandrel::test::Since;

// Draws one field of the current record as text, as a database text would.
class FieldText : public TRgPrintable {
 public:
  // Keeps a reference to the dataset, which must outlive the control; main declares the data
  // before the report, so the report is destroyed first. The field name is copied.
  FieldText(Dataset& data, const char* field) : data_(data), field_(field) {}
  void Print(double offsetX, double offsetY) override {
    TRgPrintable::Print(offsetX, offsetY);
    TRgReportPrinter* printer = Report()->Printer();
    // Without a canvas the field isn't even read, so the run into the blank printer leaves out
    // both the text conversion and the drawing.
    if (Canvas* canvas = printer->GetCanvas()) {
      canvas->SetFont(Font{"Arial", -13});
      canvas->TextOut(printer->XPos(offsetX + Size.Stored(TRgPrintableSize::kLeft)),
                      printer->YPos(offsetY + Size.Stored(TRgPrintableSize::kTop)),
                      data_.FieldByName(field_).toString().toStdString());
    }
  }

 private:
  Dataset& data_;
  std::string field_;
};
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);

  // Organisations change every 20 rows, which gives 25 unbroken groups. The number is padded to
  // two digits: row 65 belongs to "Organisation 03".
  MemoryDataset data({{"Org", FieldType::String, 20}, {"Name", FieldType::String, 40}, {"N", FieldType::Integer}});
  for (int i = 0; i < 500; ++i)
    data.AppendRow({QString("Organisation %1").arg(i / 20, 2, 10, QChar('0')), QString("Participant %1").arg(i), i});

  TReport report;
  report.SetUnits(TRgUnit::Native);
  report.Page.SetPaperSize(TRgPaperSize::A4);
  report.SetDataSet(&data);
  int bands = 0;
  // Gives a band its height, a bottom line, one field text and a counter. The counter refers to
  // the variable in main, so setting that to 0 before a run restarts the count for all bands.
  auto add = [&](TRgCustomBand* band, double length, const char* field) {
    band->Size.SetHeight(length);
    band->Frame.DrawBottom = true;
    auto* text = band->AddPrintable<FieldText>(data, field);
    text->Size.SetLeft(20);
    text->Size.SetWidth(800);
    band->AfterPrint = [&](TRgCustomBand&, bool) { ++bands; };
  };
  add(report.Add<TRgBand>(rbPageHeader), 100, "Org");
  add(report.Add<TRgBand>(rbPageFooter), 100, "Org");
  add(report.Add<TRgBand>(rbDetail), 140, "Name");
  auto* group = report.Add<TRgGroup>();
  group->Expression = "Org";
  add(group, 150, "Org");
  auto* footer = report.Add<TRgBand>(rbGroupFooter);
  add(footer, 150, "Org");
  // The group footer is a band of its own and has to be tied to its group here.
  group->SetFooterBand(footer);

  const int runs = vandrel::test::BenchCount(20, 1);
  EventLog log;
  double runSeconds = 0;
  int pages = 0;
  std::vector<std::vector<std::uint8_t>> recorded;
  for (int i = 0; i < runs; ++i) {
    // Log and counter start empty and the printer is new, so a run doesn't carry over entries or
    // pages from the one before.
    log.clear();
    bands = 0;
    RecordingPrinter printer(log);
    report.SetReportPrinter(&printer);
    const auto start = Clock::now();
    report.CreateReport();
    runSeconds += Since(start);
    // Read after the clock has stopped, so copying the pages isn't timed. The last run's pages
    // stay for the drawing measurement below.
    pages = printer.PageCount();
    recorded = printer.pages;
  }
  // The printer of the last run ended with the loop, so the report must drop its address.
  report.SetReportPrinter(nullptr);

  // The engine's own share: the same run into a printer that draws nothing.
  class BlankPrinter : public TRgReportPrinter {
   public:
    // A null canvas makes FieldText return early, while the report still lays out its bands and
    // pages.
    Canvas* GetCanvas() override { return nullptr; }

   protected:
    void DoNewPage(int) override {}
    void DoEndDoc() override {}
    void DoAbortDoc() override {}
  };
  double engineSeconds = 0;
  int engineBands = 0;
  for (int i = 0; i < runs; ++i) {
    bands = 0;
    BlankPrinter blank;
    report.SetReportPrinter(&blank);
    const auto start = Clock::now();
    report.CreateReport();
    engineSeconds += Since(start);
    engineBands = bands;
  }
  report.SetReportPrinter(nullptr);

  // The printer's share: drawing the same pages onto A4 at 96 dpi.
  QImage image(794, 1123, QImage::Format_RGB32);
  const auto start = Clock::now();
  for (int i = 0; i < runs; ++i) {
    for (const auto& page : recorded) {
      image.fill(Qt::white);
      // The painter ends with each pass of the loop, before the image is filled again for the next
      // page. Filling and painter setup count towards the drawing time.
      QPainter painter(&image);
      PlayEmf(page, painter, QRectF(0, 0, 794, 1123));
    }
  }
  const double drawSeconds = Since(start);

  std::printf("report_pages %d pages\n", pages);
  std::printf("report_run_pages_per_second %.0f pages/s\n", pages * runs / runSeconds);
  std::printf("report_time_per_band %.2f us\n", runSeconds / runs / bands * 1e6);
  std::printf("report_engine_pages_per_second %.0f pages/s\n", pages * runs / engineSeconds);
  // Seconds per run, divided by the bands of one run, in microseconds: 0.1 s over 20 runs of 500
  // bands gives 10 us.
  std::printf("report_engine_time_per_band %.2f us\n", engineSeconds / runs / engineBands * 1e6);
  std::printf("report_draw_pages_per_second %.0f pages/s\n", pages * runs / drawSeconds);
  // A run that produced no pages ends with 1, so a caller can tell that the figures mean nothing.
  return pages > 0 ? 0 : 1;
}
