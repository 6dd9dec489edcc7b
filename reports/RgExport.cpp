/*
 * Supplies the do-nothing base of the export filters, their output file handling and the registry
 * of filter classes. A run calls Start, then the page and content calls, and ends with Finish or
 * Discard; a filter that writes a file opens it with OpenOutput, and the base holds it until one
 * of these two ends it. The library creates a filter once at registration to learn its name and
 * extension, and answers later lookups from that copy.
 */
#include "reports/RgExport.h"

#include <algorithm>

#include "platform/os/DataFile.h"
#include "reports/Rg5const.h"

namespace vandrel::reports {

TRgExportFilter::TRgExportFilter(const QString& fileName) : fileName_(fileName) {}

TRgExportFilter::~TRgExportFilter() = default;

QString TRgExportFilter::GetDescription() const { return RgLoadStr(SrgAbstractFilterDescription); }
QString TRgExportFilter::GetExtension() const { return QString(); }
QString TRgExportFilter::GetFilterName() const { return RgLoadStr(SrgAbstractFilterName); }
QString TRgExportFilter::GetVendorName() const { return RgLoadStr(SrgVendorName); }
bool TRgExportFilter::GetStreaming() const { return false; }
bool TRgExportFilter::TakesTextOutRec() const { return false; }

// Active is private to the base, so an override of Start, Finish or Discard must call the base for
// it to change.
void TRgExportFilter::Start(int, int, const TRgExportFont*) { active_ = true; }
void TRgExportFilter::EndPage() {}
void TRgExportFilter::NewPage() {}
void TRgExportFilter::AcceptGraphic(double, double, const TRgGraphic&) {}
void TRgExportFilter::AcceptTextControl(double, double, const TRgPrintable&) {}
void TRgExportFilter::AcceptBand(TRgCustomBand&, double, double, double) {}
void TRgExportFilter::TextOut(double, double, const TRgExportFont&, vandrel::Color, TRgAlignment, const QString&) {}
void TRgExportFilter::TextOutRec(const TExportInfoRec&) {}

void TRgExportFilter::Finish() {
  active_ = false;
  if (!output_) return;
  // The output leaves the member before the commit, so after a failed commit throws, the filter
  // holds no output and a following Discard has nothing left to drop.
  std::unique_ptr<vandrel::DataFile> output = std::move(output_);
  const bool written = NextFreeName ? output->CommitWithoutReplacing(NextFreeName) : output->Commit();
  if (!written) throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName_, output->errorString()));
  fileName_ = output->FileName();
}

void TRgExportFilter::Discard() {
  active_ = false;
  if (output_) output_->Discard();
  output_.reset();
}

QIODevice& TRgExportFilter::OpenOutput() {
  auto output = std::make_unique<vandrel::DataFile>(fileName_);
  if (!output->Open())
    throw ERgReportError(QStringLiteral("Cannot create \"%1\": %2").arg(fileName_, output->errorString()));
  // Stored only once it is open; when opening fails, the member keeps what it had.
  output_ = std::move(output);
  return *output_;
}

QIODevice* TRgExportFilter::Output() const { return output_.get(); }

// ---------------------------------------------------------------------------

void TRgExportFilterLibrary::AddFilter(const TRgExportFilterClass& filterClass) {
  const bool known = std::any_of(filterList_.begin(), filterList_.end(), [&](const auto& entry) {
    return entry.ExportFilterClass.ClassName.compare(filterClass.ClassName, Qt::CaseInsensitive) == 0;
  });
  if (known) return;
  // The probe is made with an empty file name, so a filter's constructor must accept one and leave
  // opening its file to the run.
  std::unique_ptr<TRgExportFilter> probe = filterClass.Create(QString());
  filterList_.push_back({filterClass, probe->GetFilterName(), probe->GetExtension()});
}

void TRgExportFilterLibrary::RemoveFilter(const TRgExportFilterClass& filterClass) {
  // By class, as AddFilter keeps them: two writers may share a filter name
  // (the spreadsheet and the page-document writer do), and removing one must
  // not take the other's entry.
  auto it = std::find_if(filterList_.begin(), filterList_.end(), [&](const auto& entry) {
    return entry.ExportFilterClass.ClassName.compare(filterClass.ClassName, Qt::CaseInsensitive) == 0;
  });
  if (it != filterList_.end()) filterList_.erase(it);
}

const TRgExportFilterLibraryEntry* TRgExportFilterLibrary::GetFilterByExtension(const QString& extension) const {
  // Entries are in order of registration, so of two filters with the same extension the one added
  // first is found.
  for (const auto& entry : filterList_)
    if (entry.Extension.compare(extension, Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

QString TRgExportFilterLibrary::GetSaveDialogFilter() const {
  QString filter = RgLoadStr(SrgRgFile) + QStringLiteral("(*.RGP)|*.RGP");
  for (const auto& entry : filterList_)
    filter += QStringLiteral("|%1 (*.%2)|*.%2").arg(entry.FilterName, entry.Extension);
  return filter;
}

TRgExportFilterLibrary& RgExportFilterLibrary() {
  // Built at the first call, so code that registers filters during static initialization can use
  // it in any order.
  static TRgExportFilterLibrary library;
  return library;
}

}  // namespace vandrel::reports
