#pragma once

// A stand-in for the report's text controls in the export tests: prints a
// text from a callback at its place on the band, on the page's canvas while
// the report draws and to the export filter while it exports.
#include <functional>

#include "reports/RgReport.h"

namespace vandrel::reports::test {

class ExportText : public TRgPrintable {
 public:
  explicit ExportText(std::function<QString()> text, int xlColumn = 0) : text_(std::move(text)) { XLColumn = xlColumn; }
  void Print(double offsetX, double offsetY) override {
    TRgPrintable::Print(offsetX, offsetY);
    TCustomReport* report = Report();
    const double x = offsetX + Size.Stored(TRgPrintableSize::kLeft);
    const double y = offsetY + Size.Stored(TRgPrintableSize::kTop);
    const QString text = text_();
    if (report->Exporting()) {
      TRgExportFilter* filter = report->ExportFilter();
      if (filter->TakesTextOutRec() || XLColumn != 0) {
        TExportInfoRec record;
        record.X = x;
        record.Y = y;
        record.Text = text;
        record.XLColumn = XLColumn;
        filter->TextOutRec(record);
      } else {
        filter->TextOut(x, y, TRgExportFont{}, 0xFFFFFF, Alignment(), text);
      }
    }
    TRgReportPrinter* printer = report->Printer();
    if (Canvas* canvas = printer->GetCanvas(); canvas && report->DrawOnCanvas()) {
      canvas->SetFont(Font{"Arial", -16});
      canvas->TextOut(printer->XPos(x), printer->YPos(y), text.toStdString());
    }
  }

 private:
  std::function<QString()> text_;
};

}  // namespace vandrel::reports::test
