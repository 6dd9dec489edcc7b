/*
 * Keeps the state of one print run and converts positions in 0.1 mm to device pixels, while the Do
 * hooks of a backend produce the pages. BeginDoc needs the ready state and sets the factors that
 * XPos and its siblings use; NewPage is legal only while busy; EndDoc or AbortDoc leaves the run
 * finished.
 */
#include "reports/RgReportPrinter.h"

#include "reports/Rg5const.h"
#include "reports/RgPage.h"

namespace vandrel::reports {

void TRgReportPrinter::SetProgress(int percent) {
  progress_ = percent;
  if (progressWindow_) progressWindow_->Step(percent);
}

void TRgReportPrinter::BeginDoc() {
  if (status_ != TRgPrinterStatus::mpReady) throw ERgReportError(RgLoadStr(SrgRgPrinterNotReady));
  cancelled_ = false;
  completed_ = false;
  pageCount_ = 0;
  progress_ = 0;
  // A device that reports less than 0.1 pixel per 0.1 mm falls back to the screen's.
  xFactor_ = DevicePixelsPerInchX() / 254;
  yFactor_ = DevicePixelsPerInchY() / 254;
  if (xFactor_ < 0.1) xFactor_ = 96 / 254.0;
  if (yFactor_ < 0.1) yFactor_ = 96 / 254.0;
  DoBeginDoc();
  status_ = TRgPrinterStatus::mpBusy;
}

void TRgReportPrinter::NewPage() {
  if (status_ != TRgPrinterStatus::mpBusy) throw ERgReportError(RgLoadStr(SrgIllegalNewPage));
  ++pageCount_;
  DoNewPage(pageCount_);
}

void TRgReportPrinter::EndDoc() {
  if (status_ != TRgPrinterStatus::mpBusy) return;
  status_ = TRgPrinterStatus::mpFinished;
  DoEndDoc();
  // Set only after DoEndDoc returns, so a backend that throws there leaves the run finished but
  // not completed.
  completed_ = true;
}

void TRgReportPrinter::AbortDoc() {
  const bool wasBusy = status_ == TRgPrinterStatus::mpBusy;
  status_ = TRgPrinterStatus::mpFinished;
  if (wasBusy) DoAbortDoc();
}

// The offset comes off before scaling, so positions count from the printable edge; XSize and YSize
// convert plain lengths without it.
int TRgReportPrinter::XPos(double value) const { return RgRound((value - LeftOffset()) * xFactor_); }
int TRgReportPrinter::YPos(double value) const { return RgRound((value - TopOffset()) * yFactor_); }
int TRgReportPrinter::XSize(double value) const { return RgRound(value * xFactor_); }
int TRgReportPrinter::YSize(double value) const { return RgRound(value * yFactor_); }

int TRgReportPrinter::GetPaperWidth() const {
  if (auto metrics = cRgPaperSizeMetrics(paperSize_)) return RgRound(metrics->width * 10);
  return paperWidth_;
}

int TRgReportPrinter::GetPaperLength() const {
  if (auto metrics = cRgPaperSizeMetrics(paperSize_)) return RgRound(metrics->length * 10);
  return paperLength_;
}

}  // namespace vandrel::reports
