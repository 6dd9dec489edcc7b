#pragma once

// TRgQtSystemPrinter: the system printer seam over Qt's printer.

#include <QString>
#include <memory>

#include "platform/canvas/QtCanvas.h"
#include "reports/RgPrnSu.h"

class QPainter;
class QPrinter;
class QTemporaryFile;

namespace vandrel {
class DataFile;
}

namespace vandrel::reports {

// The system printer over Qt's printer (CUPS queues, or PDF output): its page
// layout, copies, duplex, paper source, colour and collation as a device mode.
// A job is drawn by Qt's PDF engine into a spool file. A queue's is handed to
// the queue when it ends, so a queue that does not take it is known: the
// job's error names the printer. A PDF file's is put in place through the
// program's file writer only when complete: a job that fails leaves nothing
// at the file's name, and its error names the file.
class TRgQtSystemPrinter : public TRgSystemPrinter {
 public:
  // The printer is not owned and must outlive this object.
  explicit TRgQtSystemPrinter(QPrinter& printer);
  ~TRgQtSystemPrinter() override;

  int PrinterCount() const override;
  int PrinterIndex() const override;
  bool GetPrinter(QString& device, QString& driver, QString& port, TRgDevMode& devMode) override;
  void SetPrinter(const QString& device, const QString& driver, const QString& port,
                  const TRgDevMode& devMode) override;
  DeviceCaps GetDeviceCaps() override;
  std::optional<std::vector<int>> SupportedPaperCodes() override;
  QStringList Fonts() override;
  TRgQtSystemPrinter* QtSystem() override { return this; }
  // The Qt printer, for the print dialogs that run over it.
  QPrinter& QtPrinter() const { return printer_; }

  QStringList PrinterNames() const override;
  void SelectPrinter(int index) override;
  bool BeginJob(const QString& title) override;
  void NewJobPage() override;
  void EndJob() override;
  void AbortJob() override;
  bool JobOpen() const override;
  Canvas* JobCanvas() override;
  void DrawMetafile(const std::vector<std::uint8_t>& page, int left, int top, int right, int bottom) override;
  QString JobError() const override { return jobError_; }
  QString Unavailable() const override;
  // The queue's id of the last job sent (0: none, or a PDF file).
  int LastJobId() const { return lastJobId_; }
  // True when prints go to a PDF file (no queue).
  bool IsPdf() const;

 private:
  // Claims the spool file and readies the printer that draws into it.
  bool OpenSpool(const QString& title);
  // Copies the complete spool file into the PDF file and commits it; the
  // error naming the file, or empty.
  QString PutPdfInPlace();
  QString PdfFileError(const QString& reason) const;
  // The device the open job draws on: the spool printer of a queue's job, else the printer.
  QPrinter& JobTarget() const;
  void DropSpool();
  QPrinter& printer_;
  QString queue_;
  std::unique_ptr<QTemporaryFile> spoolFile_;
  std::unique_ptr<QPrinter> spool_;
  std::unique_ptr<DataFile> pdfFile_;
  QString jobError_;
  int lastJobId_ = 0;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QtCanvas> canvas_;
};

}  // namespace vandrel::reports
