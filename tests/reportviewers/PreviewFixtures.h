#pragma once

// A small generated report for the preview's tests: one label per line
// ("Line 1", "Line 2", ...), about 25 lines to an A4 page, and a gate the run
// can be held at, so a test sees the window while the run still generates.

#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

#include "reports/RgBand.h"
#include "reports/RgPrinter.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"

namespace vandrel::reportviewers::previewtest {

class LinesReport {
 public:
  explicit LinesReport(int lines, const QString& title = QStringLiteral("Lines")) : lines_(lines) {
    report.SetUnits(reports::TRgUnit::Native);
    report.Page.SetPaperSize(reports::TRgPaperSize::A4);
    for (int i : {reports::TRgPage::kTopMargin, reports::TRgPage::kBottomMargin, reports::TRgPage::kLeftMargin,
                  reports::TRgPage::kRightMargin})
      report.Page.SetValue(i, 100);
    report.ShowProgress = false;
    report.ReportTitle = title;
    detail = report.Add<reports::TRgBand>(reports::rbDetail);
    detail->Size.SetHeight(110);
    label = detail->AddPrintable<reports::TRgLabel>();
    label->Size.SetLeft(100);
    label->Size.SetTop(10);
    label->Size.SetWidth(800);
    label->Size.SetHeight(60);
    detail->BeforePrint = [this](reports::TRgCustomBand&, bool&) {
      ++printed;
      label->SetCaption(QStringLiteral("Line %1").arg(printed.load()));
      if (holdAt > 0 && printed == holdAt) {
        held = true;
        // Bounded: a test that forgets to open the gate still ends.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!open && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    report.OnNeedData = [this](reports::TRgComponent&, bool& more) { more = asked++ < lines_; };
    report.BeforePrint = [this](reports::TCustomReport&, bool&) {
      printed = 0;
      asked = 0;
    };
  }
  // Lines to a page: (2970 - 200) / 110.
  static constexpr int kLinesPerPage = 25;

  std::atomic<int> printed{0};
  // The run waits before printing line holdAt until open is set.
  int holdAt = 0;
  std::atomic<bool> held{false};
  std::atomic<bool> open{false};

 private:
  int lines_;
  int asked = 0;

 public:
  // Last, so it goes first: a background run it joins still finds the rest.
  reports::TReport report;
  reports::TRgBand* detail = nullptr;
  reports::TRgLabel* label = nullptr;
};

}  // namespace vandrel::reportviewers::previewtest
