#pragma once

// TRgViewerRegistry: what the report viewers lend the report engine. The
// viewers sit above the engine, so the engine never names them: at start-up
// they register their preview windows, the document writers a printer's
// stored pages can be exported with, and the design-time editors of controls.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace vandrel::reports {

class TCustomReport;
class TRgComponent;
class TRgExportFilter;
class TRgPrintable;
class TRgPrintableEditor;
class TRgReportPrinter;

// A preview window over a printer's page store.
class TRgPreviewInterface {
 public:
  virtual ~TRgPreviewInterface() = default;
  // Shows the preview bound to the printer without waiting; the window.
  virtual QWidget* Show(TRgReportPrinter& printer) = 0;
  // Shows it modally; the window.
  virtual QWidget* ShowModal(TRgReportPrinter& printer) = 0;
};

enum class TRgPreviewKind { Standard, XML };

enum class TRgZoomState { rgZoomToFit, rgZoomToWidth, rgZoomOther, rgZoom100 };

// How the page-document viewer's window opens.
struct TRgXMLViewerOptions {
  bool ShowThumbs = false;
  bool ShowSearch = false;
  int Width = 700;
  int Height = 650;
  int Left = 50;
  int Top = 50;
  double Zoom = 100;
  TRgZoomState ZoomState = TRgZoomState::rgZoomOther;
};

// The page-document viewer a report's PreviewXML opens: it runs the report
// into a page document and shows it in its window. The caller sets its
// window options (ShowThumbs, ShowSearch, the size, position and zoom)
// before ViewReport.
class TRgXMLViewer {
 public:
  virtual ~TRgXMLViewer() = default;
  virtual void SetWindowOptions(const TRgXMLViewerOptions& options) = 0;
  // Runs the report and shows the window (modal: until it closes); nothing
  // is shown when the run gave no document.
  virtual void ViewReport(TCustomReport& report, bool modal) = 0;
  // The same for any run into a filter (a composite report's export): run
  // fills the filter and returns whether it finished; report receives the
  // window's events and its shown mark (none: nobody does); title captions
  // the window.
  virtual void ViewExport(const std::function<bool(TRgExportFilter&)>& run, TCustomReport* report, const QString& title,
                          bool modal) = 0;
  // True while its window is open.
  virtual bool ViewerOpen() const = 0;
};
using TRgXMLViewerFactory = std::function<std::unique_ptr<TRgXMLViewer>()>;

// Makes a document writer (an export filter) for a file name.
using TRgDocumentWriterFactory = std::function<std::unique_ptr<TRgExportFilter>(const QString& fileName)>;

// A design-time editor of a control.
class TRgComponentEditor {
 public:
  virtual ~TRgComponentEditor() = default;
  // True when the user changed the component.
  virtual bool Edit(TRgComponent& component) = 0;
};
using TRgEditorFactory = std::function<std::unique_ptr<TRgComponentEditor>()>;

// Makes the property editor of a printable control, for that control.
using TRgPrintableEditorFactory = std::function<std::unique_ptr<TRgPrintableEditor>(TRgPrintable&)>;

class TRgViewerRegistry {
 public:
  // A later registration of the same kind, extension or class replaces the
  // earlier one.
  void SetPreviewInterface(TRgPreviewKind kind, std::unique_ptr<TRgPreviewInterface> preview);
  // None when no viewer registered one.
  TRgPreviewInterface* PreviewInterface(TRgPreviewKind kind) const;

  // extension: without the dot, any case ("PDF").
  void RegisterDocumentWriter(const QString& extension, TRgDocumentWriterFactory factory);
  // A writer for the file, or none when no writer of that extension is known.
  std::unique_ptr<TRgExportFilter> CreateDocumentWriter(const QString& extension, const QString& fileName) const;
  // Upper case, sorted.
  QStringList DocumentWriterExtensions() const;

  // The page-document viewer's maker (none until the viewers register it).
  void SetXMLViewerFactory(TRgXMLViewerFactory factory) { xmlViewer_ = std::move(factory); }
  // A new viewer, or none.
  std::unique_ptr<TRgXMLViewer> CreateXMLViewer() const { return xmlViewer_ ? xmlViewer_() : nullptr; }

  // controlClass: the control's class name ("TRgExpr", "TRgLabel").
  void RegisterEditorClass(const QString& controlClass, TRgEditorFactory factory);
  // An editor for the class, or none.
  std::unique_ptr<TRgComponentEditor> CreateEditor(const QString& controlClass) const;

  // editorClass: the name a control's GetEditorClass gives ("TRgLabelEditor").
  void RegisterPrintableEditor(const QString& editorClass, TRgPrintableEditorFactory factory);
  // The editor the control names, made for it; none when the control names
  // none or nobody registered it.
  std::unique_ptr<TRgPrintableEditor> CreatePrintableEditor(TRgPrintable& control) const;

  // Forgets every registration (the viewers' shutdown, tests).
  void Clear();

 private:
  std::map<TRgPreviewKind, std::unique_ptr<TRgPreviewInterface>> previews_;
  std::map<QString, TRgDocumentWriterFactory> writers_;
  std::map<QString, TRgEditorFactory> editors_;
  std::map<QString, TRgPrintableEditorFactory> printableEditors_;
  TRgXMLViewerFactory xmlViewer_;
};

// The program's registry, filled by the report viewers at start-up.
TRgViewerRegistry& RgViewerRegistry();

}  // namespace vandrel::reports
