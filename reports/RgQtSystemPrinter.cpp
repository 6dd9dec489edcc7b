#include "reports/RgQtSystemPrinter.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSizeF>

#include "platform/canvas/EmfPlayer.h"
#include "platform/os/FormatText.h"

namespace vandrel::reports {

namespace {

// Qt's paper sources in order are the platform's bin codes less one, up to
// the cassette; the form source follows it.
int BinCode(QPrinter::PaperSource source) {
  const int s = static_cast<int>(source);
  if (s <= static_cast<int>(QPrinter::LargeCapacity)) return s + 1;
  if (source == QPrinter::Cassette) return 14;
  if (source == QPrinter::FormSource) return 15;
  return 7;  // automatic
}

QPrinter::PaperSource SourceOf(int code) {
  if (code >= 1 && code <= 11) return static_cast<QPrinter::PaperSource>(code - 1);
  if (code == 14) return QPrinter::Cassette;
  if (code == 15) return QPrinter::FormSource;
  return QPrinter::Auto;
}

int TenthMm(double mm) { return static_cast<int>(RoundHalfEven(mm * 10)); }

}  // namespace

TRgQtSystemPrinter::TRgQtSystemPrinter(QPrinter& printer) : printer_(printer) {}

TRgQtSystemPrinter::~TRgQtSystemPrinter() {
  if (JobOpen()) AbortJob();
}

QStringList TRgQtSystemPrinter::PrinterNames() const {
  if (IsPdf()) return {QStringLiteral("PDF")};
  return QPrinterInfo::availablePrinterNames();
}

void TRgQtSystemPrinter::SelectPrinter(int index) {
  if (IsPdf()) return;
  const QStringList names = QPrinterInfo::availablePrinterNames();
  if (index >= 0 && index < names.size()) printer_.setPrinterName(names[index]);
}

bool TRgQtSystemPrinter::BeginJob(const QString& title) {
  if (JobOpen()) return true;
  printer_.setDocName(title);
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&printer_)) {
    painter_.reset();
    return false;
  }
  const double dpi = printer_.resolution();
  canvas_ = std::make_unique<QtCanvas>(painter_.get(), dpi, dpi);
  return true;
}

void TRgQtSystemPrinter::NewJobPage() {
  if (!JobOpen()) return;
  // Each page starts from a fresh drawing state.
  canvas_.reset();
  printer_.newPage();
  const double dpi = printer_.resolution();
  canvas_ = std::make_unique<QtCanvas>(painter_.get(), dpi, dpi);
}

void TRgQtSystemPrinter::EndJob() {
  if (!JobOpen()) return;
  canvas_.reset();
  painter_->end();
  painter_.reset();
}

void TRgQtSystemPrinter::AbortJob() {
  if (!JobOpen()) return;
  canvas_.reset();
  printer_.abort();
  painter_->end();
  painter_.reset();
}

bool TRgQtSystemPrinter::JobOpen() const { return painter_ != nullptr; }

Canvas* TRgQtSystemPrinter::JobCanvas() { return canvas_.get(); }

void TRgQtSystemPrinter::DrawMetafile(const std::vector<std::uint8_t>& page, int left, int top, int right, int bottom) {
  if (!JobOpen()) return;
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
  if (IsPdf()) return -1;
  return static_cast<int>(QPrinterInfo::availablePrinterNames().indexOf(printer_.printerName()));
}

bool TRgQtSystemPrinter::GetPrinter(QString& device, QString& driver, QString& port, TRgDevMode& devMode) {
  if (!IsPdf() && printer_.printerName().isEmpty()) return false;
  device = IsPdf() ? QStringLiteral("PDF") : printer_.printerName();
  driver = IsPdf() ? QStringLiteral("PDF") : QStringLiteral("CUPS");
  port = IsPdf() ? printer_.outputFileName() : printer_.printerName();

  const QPageLayout layout = printer_.pageLayout();
  const QPageSize pageSize = layout.pageSize();
  const QSizeF mm = pageSize.size(QPageSize::Millimeter);
  devMode = TRgDevMode();
  devMode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
                     DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_COLLATE;
  devMode.dmOrientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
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
    default: devMode.dmDuplex = 2; break;
  }
  devMode.dmCollate = printer_.collateCopies() ? 1 : 0;
  return true;
}

void TRgQtSystemPrinter::SetPrinter(const QString&, const QString&, const QString&, const TRgDevMode& devMode) {
  if (devMode.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) {
    const std::optional<TRgPaperSize> named =
        devMode.dmFields & DM_PAPERSIZE ? RgPaperSizeFromCode(devMode.dmPaperSize) : std::nullopt;
    QPageSize pageSize;
    if (named && *named != TRgPaperSize::Default && *named != TRgPaperSize::Custom)
      pageSize = RgQtPageSize(*named);
    else if ((devMode.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH))
      pageSize = RgQtPageSize(TRgPaperSize::Custom, devMode.dmPaperWidth, devMode.dmPaperLength);
    if (pageSize.isValid()) printer_.setPageSize(pageSize);
  }
  if (devMode.dmFields & DM_ORIENTATION)
    printer_.setPageOrientation(devMode.dmOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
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
  caps.physicalWidth = static_cast<int>(RoundHalfEven(mm.width() / 25.4 * dpi));
  caps.physicalHeight = static_cast<int>(RoundHalfEven(mm.height() / 25.4 * dpi));
  caps.pageWidth = paint.width();
  caps.pageHeight = paint.height();
  return caps;
}

std::optional<std::vector<int>> TRgQtSystemPrinter::SupportedPaperCodes() {
  std::vector<int> codes;
  if (IsPdf()) {
    // PDF takes every size.
    for (int i = 1; i < kRgPaperSizeCount - 1; ++i) codes.push_back(i);
    return codes;
  }
  const QPrinterInfo info(printer_);
  if (info.isNull()) return std::nullopt;
  for (const QPageSize& size : info.supportedPageSizes()) {
    const TRgPaperSize paper = RgPaperSizeFromQt(size);
    if (paper != TRgPaperSize::Custom && paper != TRgPaperSize::Default) codes.push_back(cRgPaperTranslate(paper));
  }
  return codes;
}

QStringList TRgQtSystemPrinter::Fonts() { return QFontDatabase::families(); }

}  // namespace vandrel::reports
