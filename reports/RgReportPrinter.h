#pragma once

// TRgReportPrinter: runs a report onto pages; its progress window seam.

#include <QString>
#include <atomic>
#include <functional>
#include <stdexcept>

#include "platform/canvas/Canvas.h"
#include "reports/RgPrnSu.h"

namespace vandrel::reports {

class TRgCustomBand;
class TCustomReport;

// The error of the report run: a report that cannot go on (a band that can
// never fit on a page, a printer in the wrong state, a bad setting).
class ERgReportError : public std::runtime_error {
 public:
  explicit ERgReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A print the printer did not take: it could not begin, or was not sent.
class ERgPrintError : public ERgReportError {
 public:
  using ERgReportError::ERgReportError;
};

enum class TRgPrinterStatus { mpReady, mpBusy, mpFinished };

// The window that shows how far a run is and offers to cancel it. The run
// shows it with a caption, the printer steps it with percentages, the run
// closes it; the window calls OnCancel when the user asks to stop.
class TRgProgressWindow {
 public:
  virtual ~TRgProgressWindow() = default;
  virtual void Show(const QString& caption) = 0;
  virtual void Step(int percent) = 0;
  virtual void Close() = 0;
  std::function<void()> OnCancel;
};

// What a run prints through: a document of pages, each with a canvas in device
// pixels. The state machine (ready -> busy -> finished), the cancel flag, the
// page counter and the conversion from 0.1 mm to device pixels live here; a
// backend only supplies the pages (the page store, a system printer, the
// recording double of the tests).
class TRgReportPrinter {
 public:
  TRgReportPrinter() = default;
  TRgReportPrinter(const TRgReportPrinter&) = delete;
  TRgReportPrinter& operator=(const TRgReportPrinter&) = delete;
  virtual ~TRgReportPrinter() = default;

  // Throws ERgReportError "RgPrinter not ready" unless ready; clears Cancelled
  // and the page counter; busy afterwards.
  void BeginDoc();
  // Ends the current page and starts the next; "Illegal call to NewPage"
  // unless busy.
  void NewPage();
  // When busy: ends the last page and the document; finished afterwards.
  void EndDoc();
  // Drops the document; finished afterwards.
  void AbortDoc();
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  TRgPrinterStatus Status() const { return status_; }
  // True once EndDoc has finished the document (not after AbortDoc).
  bool Completed() const { return completed_; }

  // Drawing canvas of the current page; none before the first page.
  virtual Canvas* GetCanvas() = 0;

  // Device pixels per 0.1 mm.
  double XFactor() const { return xFactor_; }
  double YFactor() const { return yFactor_; }
  int XPos(double value) const;
  int YPos(double value) const;
  // A length in 0.1 mm as device pixels.
  int XSize(double value) const;
  int YSize(double value) const;

  // Paper in 0.1 mm, portrait as the paper is named.
  int GetPaperWidth() const;
  int GetPaperLength() const;
  TRgPaperSize GetPaperSize() const { return paperSize_; }
  TRgOrientation GetOrientation() const { return orientation_; }
  // Virtual, so that a printer with settings of its own hears of each change.
  virtual void SetPaperSize(TRgPaperSize size) { paperSize_ = size; }
  virtual void SetOrientation(TRgOrientation orientation) { orientation_ = orientation; }
  virtual void SetPaperWidth(int width) { paperWidth_ = width; }
  virtual void SetPaperLength(int length) { paperLength_ = length; }
  virtual void SetTitle(const QString& title) { title_ = title; }
  const QString& Title() const { return title_; }
  void SetCompression(bool on) { compression_ = on; }
  bool Compression() const { return compression_; }
  // The report's printer wishes, copied before BeginDoc.
  TRgPrinterSettings Settings;

  int PageCount() const { return pageCount_; }
  int CurrentPage() const { return pageCount_; }
  int Progress() const { return progress_; }
  // Stores the percentage and steps the progress window, when there is one.
  virtual void SetProgress(int percent);
  // The window this printer posts its progress to; not owned.
  void SetProgressWindow(TRgProgressWindow* window) { progressWindow_ = window; }
  TRgProgressWindow* ProgressWindow() const { return progressWindow_; }

 protected:
  // Resolution of the pages, in device pixels per inch; asked at BeginDoc.
  virtual double DevicePixelsPerInchX() const { return 96; }
  virtual double DevicePixelsPerInchY() const { return 96; }
  // Unprintable offsets in 0.1 mm.
  virtual double LeftOffset() const { return 0; }
  virtual double TopOffset() const { return 0; }
  virtual void DoBeginDoc() {}
  // Starts page `number` (1-based); the previous page, if any, is ended first.
  virtual void DoNewPage(int number) = 0;
  virtual void DoEndDoc() = 0;
  virtual void DoAbortDoc() = 0;
  // For a printer whose resolution changes from page to page.
  void SetFactors(double x, double y) {
    xFactor_ = x;
    yFactor_ = y;
  }
  // For a printer that loads stored pages or drops them.
  void SetStatus(TRgPrinterStatus status) { status_ = status; }
  void SetPageCount(int count) { pageCount_ = count; }
  void ClearCancelled() { cancelled_ = false; }

 private:
  // Read by a preview on the main thread while a background run writes them.
  std::atomic<TRgPrinterStatus> status_{TRgPrinterStatus::mpReady};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> completed_{false};
  std::atomic<int> pageCount_{0};
  std::atomic<int> progress_{0};
  TRgProgressWindow* progressWindow_ = nullptr;
  double xFactor_ = 96 / 254.0;
  double yFactor_ = 96 / 254.0;
  TRgPaperSize paperSize_ = TRgPaperSize::A4;
  TRgOrientation orientation_ = TRgOrientation::poPortrait;
  int paperWidth_ = 2100;
  int paperLength_ = 2970;
  QString title_;
  bool compression_ = false;
};

}  // namespace vandrel::reports
