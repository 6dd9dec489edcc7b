/*
 * Prints jobs through a QPrinter, to a PDF file or a CUPS queue, and translates its settings to
 * and from the device mode. A job is drawn into a temporary PDF by a second QPrinter, the spool.
 * BeginJob opens spool and painter, NewJobPage and the canvas fill the pages, and EndJob checks
 * the finished file, then copies it to its final name or submits it to the queue. An existing
 * painter marks a job as open; without one the page, end, abort and metafile calls do nothing.
 */
#include "reports/RgQtSystemPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSizeF>
#include <QTemporaryFile>
#include <algorithm>

#include "platform/canvas/EmfPlayer.h"
#include "platform/forms/PrintQueue.h"
#include "platform/os/DataFile.h"
#include "platform/os/FormatText.h"

namespace vandrel::reports {

namespace {

// A PDF file is whole when it ends with its trailer and the cross-reference
// table the trailer points to starts where the trailer says. The offset is
// the engine's own count of the bytes it wrote, so any lost write, at the end
// or in between, moves the table away from it.
bool SpoolIsWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  constexpr qint64 kTail = 64;
  // A file shorter than 64 bytes is read from its start, as seek would fail on a negative
  // position.
  if (!file.seek(std::max<qint64>(0, size - kTail))) return false;
  const QByteArray tail = file.read(kTail).trimmed();
  if (!tail.endsWith("%%EOF")) return false;
  const qsizetype at = tail.lastIndexOf("startxref");
  if (at < 0) return false;
  bool number = false;
  // The offset stands between the 9 characters of startxref and the 5 of %%EOF. With a tail of 60
  // bytes and at = 40, the text starts at 49 and is 60 - 5 - 40 - 9 = 6 characters long, line ends
  // included, which trimmed() takes off.
  const qint64 offset = tail.mid(at + 9, tail.size() - 5 - at - 9).trimmed().toLongLong(&number);
  if (!number || offset < 0 || offset >= size || !file.seek(offset)) return false;
  return file.read(4) == "xref";
}

}  // namespace

namespace {

// Qt's paper sources in order are the platform's bin codes less one, up to
// the cassette; the form source follows it.
int BinCode(QPrinter::PaperSource source) {
  const int s = static_cast<int>(source);
  // Qt counts from 0, so Upper (0) gives 1 and LargeCapacity (10) gives 11.
  if (s <= static_cast<int>(QPrinter::LargeCapacity)) return s + 1;
  if (source == QPrinter::Cassette) return 14;
  if (source == QPrinter::FormSource) return 15;
  return 7;  // automatic
}

// The inverse of BinCode. Codes without a Qt source, such as 12 or a driver's own bin from 256 on,
// fall back to automatic.
QPrinter::PaperSource SourceOf(int code) {
  if (code >= 1 && code <= 11) return static_cast<QPrinter::PaperSource>(code - 1);
  if (code == 14) return QPrinter::Cassette;
  if (code == 15) return QPrinter::FormSource;
  return QPrinter::Auto;
}

// Device mode lengths are whole tenths of a millimetre: 215.9 mm becomes 2159.
int TenthMm(double mm) { return static_cast<int>(RoundHalfEven(mm * 10)); }

// The job options the print dialog leaves on a queue's Qt printer (pages per
// sheet, page set and the like), as key and value in turn.
constexpr auto kCupsJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The input slot a queue's description names for a paper source.
QByteArray InputSlot(QPrinter::PaperSource source) {
  // Auto has no slot name and gives an empty result, on which QueueOptions leaves the option out
  // and the choice of tray to the queue.
  switch (source) {
    case QPrinter::Upper: return "Upper";
    case QPrinter::Lower: return "Lower";
    case QPrinter::Middle: return "Middle";
    case QPrinter::Manual: return "Manual";
    case QPrinter::Envelope: return "Envelope";
    case QPrinter::EnvelopeManual: return "EnvManual";
    case QPrinter::Tractor: return "Tractor";
    case QPrinter::SmallFormat: return "SmallFormat";
    case QPrinter::LargeFormat: return "LargeFormat";
    case QPrinter::LargeCapacity: return "LargeCapacity";
    case QPrinter::Cassette: return "Cassette";
    case QPrinter::FormSource: return "Form";
    default: return {};
  }
}

// What a queue is told about the job: the paper, copies, sides and source
// the printer holds, and the print dialog's own options.
printqueue::JobOptions QueueOptions(QPrinter& printer) {
  printqueue::JobOptions options;
  const QPageSize pageSize = printer.pageLayout().pageSize();
  // A custom size sends no media option; its dimensions travel only in the page layout of the
  // spooled PDF.
  if (pageSize.id() != QPageSize::Custom) options.emplace_back("media", pageSize.key().toUtf8());
  // The spool holds each page once, since OpenSpool does not pass the copy count on; the queue has
  // to make the copies.
  if (printer.copyCount() > 1) {
    options.emplace_back("copies", QByteArray::number(printer.copyCount()));
    if (printer.collateCopies()) options.emplace_back("Collate", "True");
  }
  switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    case QPrinter::DuplexLongSide:
    case QPrinter::DuplexAuto: options.emplace_back("sides", "two-sided-long-edge"); break;
  }
  if (const QByteArray slot = InputSlot(printer.paperSource()); !slot.isEmpty())
    options.emplace_back("InputSlot", slot);
  // Keys stand at even places with their values after them; a last key without a value is skipped.
  // They follow the options above, so a key set in both places is listed twice.
  const QStringList dialogOptions = printer.printEngine()->property(kCupsJobOptions).toStringList();
  for (qsizetype i = 0; i + 1 < dialogOptions.size(); i += 2)
    options.emplace_back(dialogOptions[i].toUtf8(), dialogOptions[i + 1].toUtf8());
  return options;
}

}  // namespace

// The printer is held by reference and must outlive this object.
TRgQtSystemPrinter::TRgQtSystemPrinter(QPrinter& printer) : printer_(printer) {}

TRgQtSystemPrinter::~TRgQtSystemPrinter() {
  // A job still open here is dropped, not sent.
  if (JobOpen()) AbortJob();
}

QStringList TRgQtSystemPrinter::PrinterNames() const {
  if (IsPdf()) return {QStringLiteral("PDF")};
  return QPrinterInfo::availablePrinterNames();
}

void TRgQtSystemPrinter::SelectPrinter(int index) {
  if (IsPdf()) return;
  const QStringList names = QPrinterInfo::availablePrinterNames();
  // The index counts in the list as it is now; one outside it leaves the selected printer
  // unchanged.
  if (index >= 0 && index < names.size()) printer_.setPrinterName(names[index]);
}

QString TRgQtSystemPrinter::PdfFileError(const QString& reason) const {
  const QString text = QStringLiteral("The PDF file \"%1\" cannot be written").arg(printer_.outputFileName());
  return reason.isEmpty() ? text : text + QStringLiteral(" (%1)").arg(reason);
}

bool TRgQtSystemPrinter::BeginJob(const QString& title) {
  // A second begin joins the open job, and its title is not used.
  if (JobOpen()) return true;
  jobError_.clear();
  lastJobId_ = 0;
  printer_.setDocName(title);
  if (IsPdf()) {
    // The file is claimed now, so a name that cannot be written fails before
    // the pages are drawn; it is put in place only when the job is complete.
    pdfFile_ = std::make_unique<DataFile>(printer_.outputFileName());
    if (!pdfFile_->Open()) {
      // The reason is read first, because DropSpool destroys the file object that holds it.
      jobError_ = PdfFileError(pdfFile_->errorString());
      DropSpool();
      return false;
    }
  } else {
    // A queue that cannot print now does not begin.
    queue_ = printer_.printerName();
    jobError_ = printqueue::QueueProblem(queue_);
    if (!jobError_.isEmpty()) return false;
  }
  // Comes after queue_ is set, which the error text of OpenSpool uses.
  if (!OpenSpool(title)) return false;
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&JobTarget())) {
    // Without this reset JobOpen would report a job that never started.
    painter_.reset();
    jobError_ =
        IsPdf() ? PdfFileError(QString()) : QStringLiteral("The printer \"%1\" cannot start the print job").arg(queue_);
    DropSpool();
    return false;
  }
  // The spool took its resolution from printer_, so canvas pixels are the same device pixels that
  // GetDeviceCaps reports.
  const double dpi = JobTarget().resolution();
  canvas_ = std::make_unique<QtCanvas>(painter_.get(), dpi, dpi);
  return true;
}

bool TRgQtSystemPrinter::OpenSpool(const QString& title) {
  // The temporary file is deleted together with its object, so spoolFile_ has to live until the
  // job has been copied or submitted.
  spoolFile_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/print-XXXXXX.pdf"));
  if (!spoolFile_->open()) {
    const QString reason = QStringLiteral("no spool file in %1 (%2)").arg(QDir::tempPath(), spoolFile_->errorString());
    jobError_ =
        IsPdf() ? PdfFileError(reason) : QStringLiteral("The printer \"%1\" cannot print: %2").arg(queue_, reason);
    DropSpool();
    return false;
  }
  spool_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  spool_->setOutputFormat(QPrinter::PdfFormat);
  spool_->setOutputFileName(spoolFile_->fileName());
  spool_->setResolution(printer_.resolution());
  // Layout, full-page mode and resolution must match printer_, or drawing laid out from its device
  // caps would land elsewhere on the page. Sides and paper source are not copied here;
  // QueueOptions hands them to the queue.
  spool_->setPageLayout(printer_.pageLayout());
  spool_->setFullPage(printer_.fullPage());
  spool_->setColorMode(printer_.colorMode());
  spool_->setDocName(title);
  spool_->setCreator(printer_.creator());
  return true;
}

void TRgQtSystemPrinter::NewJobPage() {
  if (!JobOpen()) return;
  // Each page starts from a fresh drawing state.
  canvas_.reset();
  // The painter's begin already opened the first page, so this call belongs between pages, not
  // before the first one.
  JobTarget().newPage();
  const double dpi = JobTarget().resolution();
  canvas_ = std::make_unique<QtCanvas>(painter_.get(), dpi, dpi);
}

void TRgQtSystemPrinter::EndJob() {
  if (!JobOpen()) return;
  // The canvas draws through a plain pointer to the painter and has to go before it.
  canvas_.reset();
  const bool ended = painter_->end();
  painter_.reset();
  // The spool printer closes its file: it is complete on the disk only now.
  spool_.reset();
  // The PDF engine's end says yes even when its writes failed (a full disk
  // under the spool): the file itself tells whether it is whole.
  const bool written = ended && SpoolIsWhole(spoolFile_->fileName());
  // Tests the file claimed by BeginJob, so the job ends the way it began.
  if (pdfFile_) {
    jobError_ = written ? PutPdfInPlace()
                        : PdfFileError(QStringLiteral("its spool file in %1 could not be written whole")
                                           .arg(QFileInfo(spoolFile_->fileName()).path()));
  } else if (!written) {
    jobError_ = QStringLiteral("The printer \"%1\" cannot print: the job could not be written").arg(queue_);
  } else {
    // The submission reads the spool file by name, so DropSpool must wait until it returns.
    // Copies, sides and source are taken from printer_ as they stand now, not as they were at
    // BeginJob.
    const printqueue::Submitted sent =
        printqueue::SubmitPdf(queue_, spoolFile_->fileName(), printer_.docName(), QueueOptions(printer_));
    lastJobId_ = sent.jobId;
    jobError_ = sent.error;
  }
  DropSpool();
}

QString TRgQtSystemPrinter::PutPdfInPlace() {
  QFile spooled(spoolFile_->fileName());
  if (!spooled.open(QIODevice::ReadOnly)) return PdfFileError(spooled.errorString());
  char buffer[64 * 1024];
  for (;;) {
    // Copies in blocks of 64 KiB: a spool of 150 KiB is read as 64, 64 and 22, and the read that
    // returns 0 ends the loop.
    const qint64 got = spooled.read(buffer, sizeof buffer);
    if (got < 0) return PdfFileError(spooled.errorString());
    if (got == 0) break;
    if (pdfFile_->write(buffer, got) != got) return PdfFileError(pdfFile_->errorString());
  }
  // Only the commit puts the file at its name. After any earlier return the claimed file stays
  // uncommitted, and EndJob drops it.
  if (!pdfFile_->Commit()) return PdfFileError(pdfFile_->errorString());
  return {};
}

void TRgQtSystemPrinter::AbortJob() {
  if (!JobOpen()) return;
  canvas_.reset();
  // The abort goes to the spool printer, which still exists here; the queue has not been told of
  // the job yet.
  JobTarget().abort();
  painter_->end();
  painter_.reset();
  DropSpool();
}

QString TRgQtSystemPrinter::Unavailable() const {
  return IsPdf() ? QString() : printqueue::QueueProblem(printer_.printerName());
}

// From OpenSpool until the spool is dropped this is the spool printer, otherwise the printer that
// holds the settings.
QPrinter& TRgQtSystemPrinter::JobTarget() const { return spool_ ? *spool_ : printer_; }

void TRgQtSystemPrinter::DropSpool() {
  // The spool printer goes before the temporary file it writes to, so that it is closed when the
  // file is deleted.
  spool_.reset();
  spoolFile_.reset();
  // A PDF file not put in place is dropped: nothing of it is left at its name.
  pdfFile_.reset();
}

bool TRgQtSystemPrinter::JobOpen() const { return painter_ != nullptr; }

// Null when no job is open. NewJobPage replaces the canvas, so a pointer taken earlier must not be
// used on the next page.
Canvas* TRgQtSystemPrinter::JobCanvas() { return canvas_.get(); }

void TRgQtSystemPrinter::DrawMetafile(const std::vector<std::uint8_t>& page, int left, int top, int right, int bottom) {
  if (!JobOpen()) return;
  // Save and restore keep the pen, clip and transform of the metafile out of what the canvas draws
  // later.
  painter_->save();
  PlayEmf(page, *painter_, QRectF(left, top, right - left, bottom - top));
  painter_->restore();
}

bool TRgQtSystemPrinter::IsPdf() const { return printer_.outputFormat() == QPrinter::PdfFormat; }

int TRgQtSystemPrinter::PrinterCount() const {
  // PDF output counts as the one printer there is when no queue exists.
  const int queues = static_cast<int>(QPrinterInfo::availablePrinterNames().size());
  return IsPdf() ? std::max(queues, 1) : queues;
}

int TRgQtSystemPrinter::PrinterIndex() const {
  // PDF output is no queue and has no index; a printer name missing from the list also gives -1.
  if (IsPdf()) return -1;
  return static_cast<int>(QPrinterInfo::availablePrinterNames().indexOf(printer_.printerName()));
}

bool TRgQtSystemPrinter::GetPrinter(QString& device, QString& driver, QString& port, TRgDevMode& devMode) {
  // Without a queue name there is nothing to ask; device, names and mode are left untouched.
  if (!IsPdf() && printer_.printerName().isEmpty()) return false;
  device = IsPdf() ? QStringLiteral("PDF") : printer_.printerName();
  driver = IsPdf() ? QStringLiteral("PDF") : QStringLiteral("CUPS");
  port = IsPdf() ? printer_.outputFileName() : printer_.printerName();

  const QPageLayout layout = printer_.pageLayout();
  const QPageSize pageSize = layout.pageSize();
  // Taken from the page size, not the layout, so landscape A4 still reads 2100 wide and 2970 long,
  // with the turn held in dmOrientation alone.
  const QSizeF mm = pageSize.size(QPageSize::Millimeter);
  devMode = TRgDevMode();
  devMode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
                     DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_COLLATE;
  devMode.dmOrientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
  // A size that matches no named paper gets code 256, and then only width and length tell what it
  // is.
  devMode.dmPaperSize = cRgPaperTranslate(RgPaperSizeFromQt(pageSize));
  devMode.dmPaperWidth = TenthMm(mm.width());
  devMode.dmPaperLength = TenthMm(mm.height());
  devMode.dmCopies = printer_.copyCount();
  devMode.dmDefaultSource = BinCode(printer_.paperSource());
  devMode.dmPrintQuality = printer_.resolution();
  devMode.dmColor = printer_.colorMode() == QPrinter::Color ? 2 : 1;
  switch (printer_.duplex()) {
    case QPrinter::DuplexNone: devMode.dmDuplex = 1; break;
    case QPrinter::DuplexShortSide: devMode.dmDuplex = 3; break;
    // Long side and automatic both read as 2, vertical.
    default: devMode.dmDuplex = 2; break;
  }
  devMode.dmCollate = printer_.collateCopies() ? 1 : 0;
  return true;
}

// The three names are not used; a queue is chosen through SelectPrinter. Only fields marked in
// dmFields are written, the others keep the printer's values.
void TRgQtSystemPrinter::SetPrinter(const QString&, const QString&, const QString&, const TRgDevMode& devMode) {
  if (devMode.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) {
    const std::optional<TRgPaperSize> named =
        devMode.dmFields & DM_PAPERSIZE ? RgPaperSizeFromCode(devMode.dmPaperSize) : std::nullopt;
    QPageSize pageSize;
    // A named paper wins over the measures: code 9 sets A4 whatever width and length say. Default,
    // Custom or an unknown code needs both measures marked, since one alone gives no size.
    if (named && *named != TRgPaperSize::Default && *named != TRgPaperSize::Custom)
      pageSize = RgQtPageSize(*named);
    else if ((devMode.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH))
      pageSize = RgQtPageSize(TRgPaperSize::Custom, devMode.dmPaperWidth, devMode.dmPaperLength);
    // An invalid size, as from measures of 0, leaves the printer's paper as it was.
    if (pageSize.isValid()) printer_.setPageSize(pageSize);
  }
  if (devMode.dmFields & DM_ORIENTATION)
    printer_.setPageOrientation(devMode.dmOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  // A count of 0 or less is raised to one copy.
  if (devMode.dmFields & DM_COPIES) printer_.setCopyCount(std::max(devMode.dmCopies, 1));
  if (devMode.dmFields & DM_DEFAULTSOURCE) printer_.setPaperSource(SourceOf(devMode.dmDefaultSource));
  if (devMode.dmFields & DM_DUPLEX)
    printer_.setDuplex(devMode.dmDuplex == 1   ? QPrinter::DuplexNone
                       : devMode.dmDuplex == 3 ? QPrinter::DuplexShortSide
                                               : QPrinter::DuplexLongSide);
  if (devMode.dmFields & DM_COLOR) printer_.setColorMode(devMode.dmColor == 1 ? QPrinter::GrayScale : QPrinter::Color);
  if (devMode.dmFields & DM_COLLATE) printer_.setCollateCopies(devMode.dmCollate != 0);
}

TRgSystemPrinter::DeviceCaps TRgQtSystemPrinter::GetDeviceCaps() {
  DeviceCaps caps;
  const int dpi = printer_.resolution();
  caps.logPixelsX = dpi;
  caps.logPixelsY = dpi;
  const QPageLayout layout = printer_.pageLayout();
  const QRect full = layout.fullRectPixels(dpi);
  const QRect paint = layout.paintRectPixels(dpi);
  caps.physicalOffsetX = paint.left() - full.left();
  caps.physicalOffsetY = paint.top() - full.top();
  // The paper as the printer feeds it: portrait measures, whatever the layout.
  const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
  // A4 at 600 dpi: 210 / 25.4 * 600 = 4960.6, so 4961 pixels. The printable width and height below
  // do follow the orientation.
  caps.physicalWidth = static_cast<int>(RoundHalfEven(mm.width() / 25.4 * dpi));
  caps.physicalHeight = static_cast<int>(RoundHalfEven(mm.height() / 25.4 * dpi));
  caps.pageWidth = paint.width();
  caps.pageHeight = paint.height();
  return caps;
}

std::optional<std::vector<int>> TRgQtSystemPrinter::SupportedPaperCodes() {
  std::vector<int> codes;
  // The loop gives codes 1 to 68: 0 is Default and 69 is the ordinal of Custom, neither of them a
  // paper with a size of its own.
  if (IsPdf()) {
    // PDF takes every size.
    for (int i = 1; i < kRgPaperSizeCount - 1; ++i) codes.push_back(i);
    return codes;
  }
  const QPrinterInfo info(printer_);
  // No value means the printer cannot say, which differs from an empty list of known sizes.
  if (info.isNull()) return std::nullopt;
  for (const QPageSize& size : info.supportedPageSizes()) {
    const TRgPaperSize paper = RgPaperSizeFromQt(size);
    // Sizes that match no named paper are left out. The match goes by dimensions, so two sizes of
    // the queue may give the same code.
    if (paper != TRgPaperSize::Custom && paper != TRgPaperSize::Default) codes.push_back(cRgPaperTranslate(paper));
  }
  return codes;
}

QStringList TRgQtSystemPrinter::Fonts() { return QFontDatabase::families(); }

}  // namespace vandrel::reports
