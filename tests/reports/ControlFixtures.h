#pragma once

// What the tests of the printable controls read back: the texts and shapes
// of a recorded page, and an export filter that writes down what it gets.
#include <QString>
#include <string>
#include <vector>

#include "platform/canvas/EmfRecords.h"
#include "reports/RgExport.h"
#include "reports/RgReport.h"
#include "tests/reports/RecordingPrinter.h"
#include "tests/support/canvas/RecordedTexts.h"

namespace vandrel::reports::test {

// One text of a page: its reference point in device pixels.
using PageText = vandrel::test::DrawnText;

inline std::vector<PageText> PageTexts(const std::vector<std::uint8_t>& page) {
  return vandrel::test::TextRecords(page);
}

inline std::vector<std::string> TextsOnly(const std::vector<PageText>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(t.text);
  return out;
}

// Every text of every page, in order.
inline std::vector<std::string> AllTexts(const RecordingPrinter& printer) {
  std::vector<std::string> out;
  for (const auto& page : printer.pages)
    for (const auto& t : PageTexts(page)) out.push_back(t.text);
  return out;
}

// The record types of a page, in order (without header and end).
inline std::vector<std::uint32_t> RecordTypes(const std::vector<std::uint8_t>& page) {
  std::vector<std::uint32_t> types;
  emf::Reader reader(page);
  while (auto record = reader.Next()) types.push_back(record->Type());
  return types;
}

// The drawing of a page in words: "line x1,y1-x2,y2", "rect l,t,r,b",
// "ellipse l,t,r,b", "roundrect l,t,r,b w,h", "image x,y wxh", "clip l,t,r,b".
inline std::vector<std::string> Geometry(const std::vector<std::uint8_t>& page) {
  std::vector<std::string> out;
  emf::Reader reader(page);
  int mx = 0, my = 0;
  auto i32 = [](const emf::Record& r, std::size_t offset) { return r.I32(offset).value_or(-99999); };
  auto rect = [&](const emf::Record& r, std::size_t o) {
    return std::to_string(i32(r, o)) + "," + std::to_string(i32(r, o + 4)) + "," + std::to_string(i32(r, o + 8)) + "," +
           std::to_string(i32(r, o + 12));
  };
  while (auto record = reader.Next()) {
    const emf::Record& r = *record;
    switch (r.Type()) {
      case emf::kMoveToEx:
        mx = i32(r, 8);
        my = i32(r, 12);
        break;
      case emf::kLineTo:
        out.push_back("line " + std::to_string(mx) + "," + std::to_string(my) + "-" + std::to_string(i32(r, 8)) + "," +
                      std::to_string(i32(r, 12)));
        mx = i32(r, 8);
        my = i32(r, 12);
        break;
      case emf::kRectangle: out.push_back("rect " + rect(r, 8)); break;
      case emf::kEllipse: out.push_back("ellipse " + rect(r, 8)); break;
      case emf::kRoundRect:
        out.push_back("roundrect " + rect(r, 8) + " " + std::to_string(i32(r, 24)) + "," + std::to_string(i32(r, 28)));
        break;
      case emf::kStretchDIBits:
        out.push_back("image " + std::to_string(i32(r, 24)) + "," + std::to_string(i32(r, 28)) + " " +
                      std::to_string(i32(r, 72)) + "x" + std::to_string(i32(r, 76)));
        break;
      case emf::kIntersectClipRect: out.push_back("clip " + rect(r, 8)); break;
      default: break;
    }
  }
  return out;
}

// An export filter that writes every text and graphic it gets.
class LoggingFilter : public TRgExportFilter {
 public:
  explicit LoggingFilter(bool records = false) : records_(records) {}
  bool TakesTextOutRec() const override { return records_; }
  struct Text {
    double x, y;
    QString text;
    TRgAlignment alignment;
  };
  std::vector<Text> texts;
  std::vector<TExportInfoRec> recs;
  struct Graphic {
    double x, y;
    TRgGraphic graphic;
  };
  std::vector<Graphic> graphics;
  int pages = 0;
  void NewPage() override { ++pages; }
  void TextOut(double x, double y, const TRgExportFont&, vandrel::Color, TRgAlignment alignment,
               const QString& text) override {
    texts.push_back({x, y, text, alignment});
  }
  void TextOutRec(const TExportInfoRec& record) override { recs.push_back(record); }
  void AcceptGraphic(double x, double y, const TRgGraphic& graphic) override { graphics.push_back({x, y, graphic}); }

 private:
  bool records_;
};

// The recording printer, ready for another run whenever a test runs again.
class ReusablePrinter : public RecordingPrinter {
 public:
  using RecordingPrinter::RecordingPrinter;
  void Reset() {
    SetStatus(TRgPrinterStatus::mpReady);
    pages.clear();
    pageFills.clear();
  }
};

// A4 portrait, 10 mm margins, native units, through the recording printer at
// 96 per inch unless a test changes it.
class ControlReport {
 public:
  explicit ControlReport(double dpi = 96) : printer(log, dpi, dpi) {
    report.SetUnits(TRgUnit::Native);
    report.Page.SetPaperSize(TRgPaperSize::A4);
    for (int i : {TRgPage::kTopMargin, TRgPage::kBottomMargin, TRgPage::kLeftMargin, TRgPage::kRightMargin})
      report.Page.SetValue(i, 100);
    report.SetReportPrinter(&printer);
    report.ShowProgress = false;
  }
  TRgBand* Band(TRgBandType type, double length) {
    TRgBand* band = report.Add<TRgBand>(type);
    band->Size.SetHeight(length);
    return band;
  }
  template <typename T>
  T* Place(TRgCustomBand* band, double left, double top, double width, double height) {
    T* control = band->AddPrintable<T>();
    control->Size.SetLeft(left);
    control->Size.SetTop(top);
    control->Size.SetWidth(width);
    control->Size.SetHeight(height);
    return control;
  }
  void RunReport() {
    printer.Reset();
    report.CreateReport();
  }

  EventLog log;
  ReusablePrinter printer;
  TReport report;
};

}  // namespace vandrel::reports::test
