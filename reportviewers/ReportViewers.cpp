/*
 * Ties the viewers to the report engine for the life of the program. Function-local statics hold
 * the writer components, and the PDF one also tells whether registration has been done.
 * RegisterReportViewers makes the components, then enters the preview window and the control
 * editors in the viewer registry; UnregisterReportViewers takes them away in reverse order, after
 * which registration can run again.
 */
#include "reportviewers/ReportViewers.h"

#include <memory>

#include "reports/RgExport.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/RgExprEd.h"
#include "reportviewers/RgLablEd.h"
#include "reportviewers/RgPDFFilt.h"
#include "reportviewers/RgPrev.h"
#include "reportviewers/RgWebFilt.h"
#include "reportviewers/RgXBrowser.h"
#include "reportviewers/RgXLSXFilt.h"
#include "reportviewers/RgXMLSFilt.h"

namespace vandrel::reportviewers {

namespace {
// The program's one PDF component, alive from start-up to shutdown.
std::unique_ptr<TRgPDFFilter>& PdfComponent() {
  // The engine's library and registry are made first, so they outlive the
  // component, which leaves them at the program's end.
  reports::RgExportFilterLibrary();
  reports::RgViewerRegistry();
  // Statics are destroyed in the reverse order of their construction, hence the two calls above
  // come before this one.
  static std::unique_ptr<TRgPDFFilter> component;
  return component;
}

// The other writers' components, made and removed with the PDF one.
std::unique_ptr<TRgXMLSSFilter>& XmlssComponent() {
  static std::unique_ptr<TRgXMLSSFilter> component;
  return component;
}
std::unique_ptr<TRgHTMLFilter>& HtmlComponent() {
  static std::unique_ptr<TRgHTMLFilter> component;
  return component;
}
std::unique_ptr<TRgXMLSFilter>& XDocumentComponent() {
  static std::unique_ptr<TRgXMLSFilter> component;
  return component;
}
}  // namespace

TRgPDFFilter& RegisterReportViewers() {
  // Asking for the PDF component first also sets up the library and the registry before the other
  // components exist.
  if (!PdfComponent()) {
    PdfComponent() = std::make_unique<TRgPDFFilter>();
    XmlssComponent() = std::make_unique<TRgXMLSSFilter>();
    HtmlComponent() = std::make_unique<TRgHTMLFilter>();
    XDocumentComponent() = std::make_unique<TRgXMLSFilter>();
    RegisterXMLDocumentViewer();
    reports::RgViewerRegistry().SetPreviewInterface(reports::TRgPreviewKind::Standard,
                                                    std::make_unique<TRgStandardPreviewInterface>());
    // The registry keeps a factory under the editor's name; each call makes a new editor bound to
    // the control passed in.
    reports::RgViewerRegistry().RegisterPrintableEditor(
        QStringLiteral("TRgLabelEditor"),
        [](reports::TRgPrintable& control) { return std::make_unique<TRgLabelEditor>(control); });
    reports::RgViewerRegistry().RegisterPrintableEditor(
        QStringLiteral("TRgExprEditor"),
        [](reports::TRgPrintable& control) { return std::make_unique<TRgExprEditor>(control); });
  }
  return *PdfComponent();
}

void UnregisterReportViewers() {
  UnregisterXMLDocumentViewer();
  XDocumentComponent().reset();
  HtmlComponent().reset();
  XmlssComponent().reset();
  // An empty PDF pointer is what lets a later RegisterReportViewers start afresh.
  PdfComponent().reset();
  reports::RgViewerRegistry().Clear();
}

}  // namespace vandrel::reportviewers
