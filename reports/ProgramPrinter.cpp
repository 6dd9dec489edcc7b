/*
 * Gives the report engine one printer for the whole program and decides where its output goes: to
 * a print queue, or to a PDF file when there is none. Install() hands the engine a Deferred, which
 * forwards to the real Qt printer and has it made at the first call that needs it. PrepareForPrint
 * sets the printer to the current queue or to PDF, and the choice of printer and the settings
 * dialog both end in it. The functions at the end find free names for the PDF files.
 */
#include "reports/ProgramPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include "platform/forms/DialogOnScreen.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/PrintQueue.h"
#include "platform/os/FileNameFit.h"
#include "platform/os/Paths.h"
#include "reports/RgPrintDialog.h"
#include "reports/RgQtSystemPrinter.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

namespace {
// The printer that called Install() last; it is not owned here, and its destructor takes it out.
ProgramPrinter* installedPrinter = nullptr;
}

// The report engine's system printer: the program's, made when anything but
// the count of printers is asked. The count is what windows ask as they are
// made (to grey their Print buttons); it is the same before and after.
class ProgramPrinter::Deferred : public TRgSystemPrinter {
 public:
  explicit Deferred(ProgramPrinter& owner) : owner_(owner) {}

  int PrinterCount() const override {
    return owner_.system_ ? owner_.system_->PrinterCount() : ProgramPrinter::PrinterCount();
  }
  int PrinterIndex() const override { return Real().PrinterIndex(); }
  bool GetPrinter(QString& device, QString& driver, QString& port, TRgDevMode& devMode) override {
    return Real().GetPrinter(device, driver, port, devMode);
  }
  void SetPrinter(const QString& device, const QString& driver, const QString& port,
                  const TRgDevMode& devMode) override {
    Real().SetPrinter(device, driver, port, devMode);
  }
  DeviceCaps GetDeviceCaps() override { return Real().GetDeviceCaps(); }
  std::optional<std::vector<int>> SupportedPaperCodes() override { return Real().SupportedPaperCodes(); }
  QStringList Fonts() override { return Real().Fonts(); }
  TRgQtSystemPrinter* QtSystem() override { return &Real(); }
  QStringList PrinterNames() const override { return Real().PrinterNames(); }
  void SelectPrinter(int index) override { Real().SelectPrinter(index); }
  bool BeginJob(const QString& title) override { return Real().BeginJob(title); }
  void NewJobPage() override { Real().NewJobPage(); }
  void EndJob() override { Real().EndJob(); }
  void AbortJob() override { Real().AbortJob(); }
  // A job is open only on a printer that was made.
  bool JobOpen() const override { return owner_.system_ && owner_.system_->JobOpen(); }
  QString Unavailable() const override { return Real().Unavailable(); }
  // Asking after an error or a canvas does not make the printer: without one there has been no
  // job, so the empty answer is right.
  QString JobError() const override { return owner_.system_ ? owner_.system_->JobError() : QString(); }
  Canvas* JobCanvas() override { return owner_.system_ ? owner_.system_->JobCanvas() : nullptr; }
  void DrawMetafile(const std::vector<std::uint8_t>& page, int left, int top, int right, int bottom) override {
    Real().DrawMetafile(page, left, top, right, bottom);
  }

 private:
  // Calls that need the device come through here, and the first of them makes the printer.
  TRgQtSystemPrinter& Real() const { return owner_.System(); }
  ProgramPrinter& owner_;
};

ProgramPrinter::ProgramPrinter() : deferred_(std::make_unique<Deferred>(*this)) {}

// The engine's default is cleared only while it is still this object's, so that a system printer
// set by someone else since then stays in place.
ProgramPrinter::~ProgramPrinter() {
  if (installed_ && TCustomReport::DefaultSystemPrinter == deferred_.get())
    TCustomReport::DefaultSystemPrinter = nullptr;
  if (installedPrinter == this) installedPrinter = nullptr;
}

void ProgramPrinter::Install() {
  TCustomReport::DefaultSystemPrinter = deferred_.get();
  installedPrinter = this;
  installed_ = true;
}

// Both pointers must be set before PrepareForPrint, which calls MakePrinter itself; the check at
// the top then ends that inner call at once.
void ProgramPrinter::MakePrinter() {
  if (printer_) return;
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  system_ = std::make_unique<TRgQtSystemPrinter>(*printer_);
  PrepareForPrint(QString());
}

TRgQtSystemPrinter& ProgramPrinter::System() {
  MakePrinter();
  return *system_;
}

QPrinter& ProgramPrinter::Printer() {
  MakePrinter();
  return *printer_;
}

bool ProgramPrinter::HasQueues() { return !printqueue::QueueNames().isEmpty(); }

// Without a queue the answer is 1, not 0, because prints still have the PDF file to go to.
int ProgramPrinter::PrinterCount() {
  const int queues = static_cast<int>(printqueue::QueueNames().size());
  return queues > 0 ? queues : 1;
}

// Takes the chosen queue while it is listed, then the system's default, then the first in the
// list. A chosen queue that has gone is passed over but not forgotten, so it is used again once it
// is back. Empty means no queue at all.
QString ProgramPrinter::PrinterName() const {
  const QStringList queues = QPrinterInfo::availablePrinterNames();
  if (queues.isEmpty()) return {};
  if (!chosen_.isEmpty() && queues.contains(chosen_)) return chosen_;
  const QString system = QPrinterInfo::defaultPrinterName();
  return queues.contains(system) ? system : queues.front();
}

// An empty name drops the choice and goes back to the default. An unknown name is refused, and the
// earlier choice stays.
bool ProgramPrinter::ChoosePrinter(const QString& queue) {
  if (!queue.isEmpty() && !QPrinterInfo::availablePrinterNames().contains(queue)) return false;
  chosen_ = queue;
  // An unmade printer takes the queue when it is made.
  if (printer_) PrepareForPrint(QString());
  return true;
}

// pdfFile counts only when there is no queue; with a queue the output goes there whatever file is
// passed.
void ProgramPrinter::PrepareForPrint(const QString& pdfFile) {
  MakePrinter();
  const QString queue = PrinterName();
  if (queue.isEmpty()) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfFile);
    return;
  }
  // A print to a file earlier leaves the printer on PDF; the queue comes back.
  printer_->setOutputFileName(QString());
  printer_->setOutputFormat(QPrinter::NativeFormat);
  if (printer_->printerName() != queue) printer_->setPrinterName(queue);
}

bool ProgramPrinter::RunPrinterSettings() {
  // Brings the printer to the current queue before the request and the dialog take their starting
  // values from it.
  PrepareForPrint(QString());
  dialogseam::StdDialogRequest request;
  request.kind = dialogseam::StdDialogKind::PrintSetup;
  request.copies = printer_->copyCount();
  // Without a queue the dialog shows the PDF file prints go to.
  OfferPdfFile(&System(), request.printFlags, request.fileName);
  if (auto answer = dialogseam::InterceptStdDialog(request)) {
    // Whichever way the dialog is answered, accepted or not, the printer is set up again, so
    // nothing chosen for a single file stays behind.
    PrepareForPrint(QString());
    return answer->accepted;
  }
  QPrintDialog dialog(printer_.get(), QApplication::activeWindow());
  QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
  // Printing to a file is offered only where there is no queue to print to.
  options.setFlag(QAbstractPrintDialog::PrintToFile, !HasQueues());
  dialog.setOptions(options);
  const bool accepted = ExecWithinScreen(dialog) == QDialog::Accepted;
  // A file chosen here is no printer to keep: prints go to the queue again.
  if (accepted && printer_->outputFormat() == QPrinter::NativeFormat) chosen_ = printer_->printerName();
  PrepareForPrint(QString());
  return accepted;
}

ProgramPrinter& TheProgramPrinter() {
  static ProgramPrinter printer;
  return printer;
}

// Being installed is not enough: if the engine's default has been replaced since, the answer is
// null.
ProgramPrinter* InstalledProgramPrinter() {
  return installedPrinter && TCustomReport::DefaultSystemPrinter == installedPrinter->deferred_.get() ? installedPrinter
                                                                                                      : nullptr;
}

namespace {
// Every character a file name cannot hold becomes '_'.
QString SafeForFileName(QString text) {
  for (QChar& c : text)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
        c == u'|' || c.category() == QChar::Other_Control)
      c = u'_';
  return text;
}
}  // namespace

// Tries the plain name first and then counts up from 2 until no such file exists: with
// "Report.pdf" taken it gives "Report (2).pdf". The file is not created here.
QString PdfPrintFile(const QString& folder, const QString& name, const QString& ending) {
  QString base = SafeForFileName(name.trimmed());
  const QString fixed = SafeForFileName(ending);
  if (base.isEmpty() && fixed.isEmpty()) base = QStringLiteral("Report");
  const QDir dir(folder);
  // The limit applies to the encoded name, so name and ending are both encoded before they are
  // fitted. The number is part of the ending passed to FitFileName, apart from the name.
  const std::size_t limit = FileNameLimit(QFile::encodeName(dir.absolutePath()).toStdString());
  const std::string text = QFile::encodeName(base).toStdString();
  for (int n = 1;; ++n) {
    const QString numbered = n == 1 ? fixed + QStringLiteral(".pdf") : fixed + QStringLiteral(" (%1).pdf").arg(n);
    const QString candidate = dir.filePath(QFile::decodeName(
        QByteArray::fromStdString(FitFileName(text, QFile::encodeName(numbered).toStdString(), limit))));
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

}  // namespace vandrel::reports

namespace vandrel::reports {

// With no current file it offers "Report.pdf" in the home folder, or the next free number. A name
// that is still free is returned unchanged.
QString PdfFileToOffer(const QString& current) {
  if (current.isEmpty()) return PdfPrintFile(QString::fromStdString(paths::HomeFolder().string()), QString());
  if (!QFileInfo::exists(current)) return current;
  // "Vote (2).pdf" taken: the next is "Vote (3).pdf", not "Vote (2) (2).pdf".
  const QFileInfo file(current);
  QString base = file.completeBaseName();
  // Matches only a number in brackets at the very end with a blank before it, so "Vote (2) final"
  // keeps its number. The count then starts afresh, and "Vote.pdf" itself is offered if it is
  // free.
  static const QRegularExpression numbered(QStringLiteral(" \\(\\d+\\)$"));
  base.remove(numbered);
  return PdfPrintFile(file.absolutePath(), base);
}

}  // namespace vandrel::reports
