#include "reports/ProgramPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/forms/FormSeams.h"
#include "reports/RgQtSystemPrinter.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

namespace {
ProgramPrinter* installedPrinter = nullptr;
}

ProgramPrinter::ProgramPrinter()
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      system_(std::make_unique<TRgQtSystemPrinter>(*printer_)) {
  PrepareForPrint(QString());
}

ProgramPrinter::~ProgramPrinter() {
  if (installed_ && TCustomReport::DefaultSystemPrinter == system_.get()) TCustomReport::DefaultSystemPrinter = nullptr;
  if (installedPrinter == this) installedPrinter = nullptr;
}

void ProgramPrinter::Install() {
  TCustomReport::DefaultSystemPrinter = system_.get();
  installedPrinter = this;
  installed_ = true;
}

bool ProgramPrinter::HasQueues() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

int ProgramPrinter::PrinterCount() {
  const int queues = static_cast<int>(QPrinterInfo::availablePrinterNames().size());
  return queues > 0 ? queues : 1;
}

QString ProgramPrinter::PrinterName() const {
  const QStringList queues = QPrinterInfo::availablePrinterNames();
  if (queues.isEmpty()) return {};
  if (!chosen_.isEmpty() && queues.contains(chosen_)) return chosen_;
  const QString system = QPrinterInfo::defaultPrinterName();
  return queues.contains(system) ? system : queues.front();
}

bool ProgramPrinter::ChoosePrinter(const QString& queue) {
  if (!queue.isEmpty() && !QPrinterInfo::availablePrinterNames().contains(queue)) return false;
  chosen_ = queue;
  PrepareForPrint(QString());
  return true;
}

void ProgramPrinter::PrepareForPrint(const QString& pdfFile) {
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
  PrepareForPrint(QString());
  dialogseam::StdDialogRequest request;
  request.kind = dialogseam::StdDialogKind::PrintSetup;
  request.copies = printer_->copyCount();
  if (auto answer = dialogseam::InterceptStdDialog(request)) return answer->accepted;
  QPrintDialog dialog(printer_.get(), QApplication::activeWindow());
  dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) return false;
  // A file chosen here is no printer to keep: prints go to the queue again.
  if (printer_->outputFormat() == QPrinter::NativeFormat) chosen_ = printer_->printerName();
  PrepareForPrint(QString());
  return true;
}

ProgramPrinter& TheProgramPrinter() {
  static ProgramPrinter printer;
  return printer;
}

ProgramPrinter* InstalledProgramPrinter() {
  return installedPrinter && TCustomReport::DefaultSystemPrinter == &installedPrinter->System() ? installedPrinter
                                                                                                : nullptr;
}

QString PdfPrintFile(const QString& folder, const QString& name) {
  QString base = name.trimmed();
  for (QChar& c : base)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
        c == u'|' || c.category() == QChar::Other_Control)
      c = u'_';
  if (base.isEmpty()) base = QStringLiteral("Report");
  const QDir dir(folder);
  QString candidate = dir.filePath(base + QStringLiteral(".pdf"));
  for (int n = 2; QFileInfo::exists(candidate); ++n)
    candidate = dir.filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
  return candidate;
}

}  // namespace vandrel::reports
