#include "reportviewers/ReportViewers.h"

#include <memory>

#include "reports/RgViewerRegistry.h"
#include "reportviewers/RgPDFFilt.h"

namespace vandrel::reportviewers {

namespace {
// The program's one PDF component, alive from start-up to shutdown.
std::unique_ptr<TRgPDFFilter>& PdfComponent() {
  static std::unique_ptr<TRgPDFFilter> component;
  return component;
}
}  // namespace

TRgPDFFilter& RegisterReportViewers() {
  if (!PdfComponent()) PdfComponent() = std::make_unique<TRgPDFFilter>();
  return *PdfComponent();
}

void UnregisterReportViewers() {
  PdfComponent().reset();
  reports::RgViewerRegistry().Clear();
}

}  // namespace vandrel::reportviewers
