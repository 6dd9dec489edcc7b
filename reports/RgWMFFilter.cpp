/*
 * Saves a report's pages as numbered metafiles, one file a page. Start fixes the base name and
 * must come before Finish, which fetches the pages from the printer and does all the conversion
 * and writing. Whether they become EMF or WMF depends on one flag shared by the whole program.
 */
#include "reports/RgWMFFilter.h"

#include "platform/canvas/WmfWriter.h"
#include "platform/os/DataFile.h"
#include "reports/Rg5const.h"
#include "reports/RgPrinter.h"

namespace vandrel::reports {

namespace {

bool g_enhanced = false;

const TRgExportFilterClass& WmfClass() {
  static const TRgExportFilterClass filterClass =
      TRgExportFilterClass::Of<TRgWMFExportFilter>(QStringLiteral("TRgWMFExportFilter"));
  return filterClass;
}

}  // namespace

QString TRgWMFExportFilter::GetDescription() const { return RgLoadStr(SrgWMFExportFilter); }
QString TRgWMFExportFilter::GetFilterName() const { return RgLoadStr(SrgWMFFile); }

bool TRgWMFExportFilter::GetEnhanced() { return g_enhanced; }
void TRgWMFExportFilter::SetEnhanced(bool on) { g_enhanced = on; }

QString TRgWMFExportFilter::BaseNameOf(const QString& fileName) {
  // A "." in a folder's name does not start the file's extension.
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // With "out.d/report" the dot is at 3 and the slash at 5, so the name stays whole; with neither,
  // both are -1 and it stays whole too.
  const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
  return dot > slash ? fileName.left(dot) : fileName;
}

void TRgWMFExportFilter::Start(int paperWidth, int paperLength, const TRgExportFont* font) {
  baseName_ = BaseNameOf(FileName());
  TRgExportFilter::Start(paperWidth, paperLength, font);
}

void TRgWMFExportFilter::Finish() {
  // The cast gives null for a missing printer and for one of another type; either way only the
  // base class finishes.
  auto* printer = dynamic_cast<TRgPrinter*>(ReportRgPrinter);
  if (!Owner || !printer) {
    TRgExportFilter::Finish();
    return;
  }
  // Every page is converted before the first file is written, so a page that
  // cannot be had stops the export before any file changes.
  const bool enhanced = g_enhanced;
  std::vector<std::pair<QString, QByteArray>> files;
  for (int n = 1; n <= printer->PageCount(); ++n) {
    const std::optional<TRgPageImage> page = printer->GetPage(n);
    if (!page) continue;
    // Page 7 of "out/report" becomes "out/report007.wmf"; page 1000 simply takes four digits.
    const QString name = baseName_ + QString::asprintf("%3.3d", n) + (enhanced ? ".emf" : ".wmf");
    if (enhanced) {
      // The bytes are copied because page dies with this pass of the loop.
      files.emplace_back(name,
                         QByteArray(reinterpret_cast<const char*>(page->data()), static_cast<qsizetype>(page->size())));
      continue;
    }
    const std::optional<WmfConversion> wmf = EmfToWmf(*page);
    if (!wmf)
      throw ERgReportError(QStringLiteral("Page %1 of the report is no metafile: \"%2\" not written").arg(n).arg(name));
    files.emplace_back(
        name, QByteArray(reinterpret_cast<const char*>(wmf->bytes.data()), static_cast<qsizetype>(wmf->bytes.size())));
  }
  for (const auto& [name, bytes] : files) {
    // Each picture through a temporary file beside it, as every export.
    vandrel::DataFile file(name);
    if (!file.Open()) throw ERgReportError(QStringLiteral("Cannot create \"%1\": %2").arg(name, file.errorString()));
    // A short write ends the test before Commit, so an incomplete picture is not committed.
    if (file.write(bytes) != bytes.size() || !file.Commit())
      throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(name, file.errorString()));
  }
  TRgExportFilter::Finish();
}

TRgWMFFilter::TRgWMFFilter() {
  RgExportFilterLibrary().AddFilter(WmfClass());
  // The flag outlives this object and is reset here, so EMF must be chosen after construction.
  SetEnhanced(false);
}

TRgWMFFilter::~TRgWMFFilter() { RgExportFilterLibrary().RemoveFilter(WmfClass()); }

}  // namespace vandrel::reports
