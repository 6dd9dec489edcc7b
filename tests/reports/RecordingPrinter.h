#pragma once

// The report printer of the tests and the benchmark: every page is recorded
// through the metafile canvas, and the document's events go to a log shared
// with the bands' logging controls.
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/EmfRecorder.h"
#include "reports/RgCtrls.h"
#include "reports/RgReportPrinter.h"

namespace vandrel::reports::test {

using EventLog = std::vector<std::string>;

// The recording canvas, with a note of every filled rectangle.
class FillLoggingRecorder : public EmfRecorder {
 public:
  using EmfRecorder::EmfRecorder;
  std::vector<Rect> fills;

 protected:
  void DoFillRect(const Rect& rect) override {
    fills.push_back(rect);
    EmfRecorder::DoFillRect(rect);
  }
};

class RecordingPrinter : public TRgReportPrinter {
 public:
  explicit RecordingPrinter(EventLog& log, double dpiX = 96, double dpiY = 96) : log_(log), dpiX_(dpiX), dpiY_(dpiY) {}

  Canvas* GetCanvas() override { return page_.get(); }
  FillLoggingRecorder* Page() const { return page_.get(); }
  // Finished pages, in order.
  std::vector<std::vector<std::uint8_t>> pages;
  // The fills of every finished page, in order.
  std::vector<std::vector<Rect>> pageFills;
  void SetProgress(int percent) override {
    TRgReportPrinter::SetProgress(percent);
    progress.push_back(percent);
  }
  std::vector<int> progress;

 protected:
  double DevicePixelsPerInchX() const override { return dpiX_; }
  double DevicePixelsPerInchY() const override { return dpiY_; }
  void DoBeginDoc() override { log_.push_back("BeginDoc"); }
  void DoNewPage(int number) override {
    FinishPage();
    log_.push_back("NewPage " + std::to_string(number));
    const bool landscape = GetOrientation() == TRgOrientation::poLandscape;
    const int width = landscape ? GetPaperLength() : GetPaperWidth();
    const int length = landscape ? GetPaperWidth() : GetPaperLength();
    page_ =
        std::make_unique<FillLoggingRecorder>(RgRound(width * XFactor()), RgRound(length * YFactor()), dpiX_, dpiY_);
  }
  void DoEndDoc() override {
    FinishPage();
    log_.push_back("EndDoc");
  }
  void DoAbortDoc() override {
    page_.reset();
    log_.push_back("AbortDoc");
  }

 private:
  void FinishPage() {
    if (!page_) return;
    pageFills.push_back(page_->fills);
    pages.push_back(page_->Finish());
    page_.reset();
  }

  EventLog& log_;
  double dpiX_, dpiY_;
  std::unique_ptr<FillLoggingRecorder> page_;
};

// A recording printer that leaves its page count behind when the report is
// done with it (a report owns the printer its factory made).
class CountingPrinter : public RecordingPrinter {
 public:
  CountingPrinter(EventLog& log, int& pages) : RecordingPrinter(log), pages_(pages) {}
  ~CountingPrinter() override { pages_ = static_cast<int>(pages.size()); }

 private:
  int& pages_;
};

// A control that writes "<band>[:<text>]" to the log when it prints, with the
// text from its callback (a field, a local variable).
class LogPrintable : public TRgPrintable {
 public:
  LogPrintable(EventLog& log, std::function<std::string()> text = {}) : log_(log), text_(std::move(text)) {}
  void Print(double offsetX, double offsetY) override {
    TRgPrintable::Print(offsetX, offsetY);
    lastX = offsetX;
    lastY = offsetY;
    std::string entry = ParentBand() ? ParentBand()->Name.toStdString() : "report";
    if (text_) entry += ":" + text_();
    log_.push_back(entry);
    positions.push_back({offsetX, offsetY});
  }
  double lastX = 0, lastY = 0;
  std::vector<std::pair<double, double>> positions;

 private:
  EventLog& log_;
  std::function<std::string()> text_;
};

}  // namespace vandrel::reports::test
