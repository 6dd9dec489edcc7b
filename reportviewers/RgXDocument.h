#pragma once

// TRgXDocument: the page-document component. It runs a report through the
// page-document writer into memory, or loads a page document from a file or
// bytes, and then draws one page at a time (at a zoom, for the screen), draws
// thumbnails, keeps the clickable areas of the page shown and a text index
// for searching, and passes the viewer window's events on to the viewed
// report's OnPrevXEvent. It also prints the document, saves it as a report
// page file, renders a page into a bitmap or a metafile, writes it as one
// HTML page, and rewrites its text (token replacement, page numbers).
//
// Every drawing follows the same item rules: positions in millimetres times
// the zoom, three passes by layer (2 filled shapes, 1 lines and pictures,
// 0 texts), texts with their entities decoded. An item that cannot be read
// is left out; the rest of its page draws.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/forms/StdControls.h"
#include "reports/RgPreview.h"
#include "reports/RgReport.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/Xmlobjs.h"

class QIODevice;
class QPrinter;

namespace vandrel::reportviewers {

class TRgXDocument;

// A clickable area of the page drawn, or an entry of the text index (then
// RecordNo is the page's index and Left, Top the text's place).
struct TPageItem {
  int Left = 0;
  int Top = 0;
  int AreaWidth = 0;
  int AreaHeight = 0;
  int RecordNo = 0;
  QString ControlName;
  QString ItemText;
};

struct THintItem {
  QString ControlName;
  QString HintText;
};

// The window that shows a document (the viewer registers its own).
class TRgXMLPreviewInterface {
 public:
  virtual ~TRgXMLPreviewInterface() = default;
  virtual void Show() {}
  virtual void ShowModal() {}
  virtual vandrel::Image* GetImageControl() { return nullptr; }
  virtual void SetDocument(TRgXDocument* document) { (void)document; }
  // True while its window is open.
  virtual bool IsOpen() const { return false; }
};
using TRgXMLPreviewInterfaceClass = std::function<std::unique_ptr<TRgXMLPreviewInterface>()>;
// What ViewReport opens: the viewer window once the viewer registered it,
// else nothing (an interface that shows nothing).
TRgXMLPreviewInterfaceClass& GlobalXMLPreviewInterface();

using TRgXMouseEvent = std::function<void(const QString& controlName, const QString& controlText, int recNum)>;
using TRgXButtonEvent = std::function<void(QObject* sender)>;

class TRgXDocument : public QObject, public reports::TRgXMLViewer {
 public:
  explicit TRgXDocument(QObject* parent = nullptr);
  ~TRgXDocument() override;

  // --- options of the viewer window ---
  bool ShowImagesInThumbs = true;
  bool ShowSaveButton = true;
  bool ShowLoadButton = true;
  bool ShowPrintButtons = true;
  bool ShowToolbar = true;
  bool Showthumbs = false;
  bool ShowSearch = false;
  int InitViewerWidth = 700;
  int InitViewerHeight = 650;
  int InitViewerTop = 50;
  int InitViewerLeft = 50;
  double InitViewerZoom = 100;
  reports::TRgZoomState InitViewerZoomState = reports::TRgZoomState::rgZoomOther;
  Qt::WindowState InitViewerState = Qt::WindowNoState;
  bool ShowProgress = false;
  QString ReportTitle;
  // Stored; the component raises the report's OnPrevXEvent instead.
  TRgXMouseEvent OnClick, OnBandClick, OnMouseOver, OnMouseOut;
  TRgXButtonEvent OnPrintClicked, OnPrintSetupClicked, OnSaveClicked, OnLoadClicked;

  bool DocumentLoaded() const { return documentLoaded_; }
  double ZoomFactor() const { return zoomFactor_; }
  // Redraws the current page.
  void SetZoomFactor(double zoom);
  double GetZoom() const { return zoomFactor_; }
  QString DocumentFile() const { return documentFile_; }
  // Loads the file and draws the current page.
  void SetDocumentFile(const QString& fileName);
  int CurrentPage() const { return currentPage_; }
  // A different page is drawn.
  void SetCurrentPage(int n);
  int Pagecount() const { return GetPageCount(); }
  double Pagewidth() const { return pagewidth_; }
  double Pageheight() const { return pageheight_; }
  bool Landscape() const { return landscape_; }
  void SetLandscape(bool on) { landscape_ = on; }
  QString PaperName() const { return paperNameText_; }
  // Pixels per millimetre of the canvas last drawn on (96 per inch for the screen).
  double MmToPix() const { return mmToPix_; }
  int PrintFromPage = 1;
  int PrintToPage = 0;
  // Per cent used while printing; 100 whenever it is not above 0.
  double PrintZoom = 100;
  QString LoadedFileName() const { return loadedFileName_; }

  // --- viewing ---
  void SetWindowOptions(const reports::TRgXMLViewerOptions& options) override;
  // Runs the report into the document and shows the viewer (modelessly or
  // modally); nothing is shown when the run gave no document.
  void ViewReport(reports::TCustomReport& report, bool modal = false) override;
  void ViewReportModal(reports::TCustomReport& report) { ViewReport(report, true); }
  void ViewExport(const std::function<bool(reports::TRgExportFilter&)>& run, reports::TCustomReport* report,
                  const QString& title, bool modal) override;
  bool ViewerOpen() const override;
  void ViewDocument(bool modal);
  // Loads the bytes when given, else the file when it exists, and shows the viewer.
  void LoadAndViewXML(const QString& fileName, const QByteArray* bytes, bool modal);
  // The report run into a page document in memory; empty when it did not finish.
  QByteArray RunReport(reports::TCustomReport& report);
  // Any run into a page-document writer in memory (title: the document's).
  static QByteArray RunExport(const std::function<bool(reports::TRgExportFilter&)>& run, const QString& title);
  // The report whose OnPrevXEvent receives the events (none for a loaded file).
  reports::TCustomReport* ViewedReport() const { return viewedReport_; }
  void SetViewedReport(reports::TCustomReport* report) { viewedReport_ = report; }
  // The viewer closes: the report's preview-shown mark is cleared, or a
  // loaded document is emptied.
  void ViewerClosed();

  // --- loading ---
  // A failed load leaves the document unloaded (never throws).
  void LoadFromFile(const QString& fileName);
  void LoadFromStream(QIODevice& stream);
  void LoadFromBytes(const QByteArray& bytes);
  void InitialiseDoc(const QString& title, double pageWidth, double pageHeight, const QString& unused1,
                     const QString& unused2, const QString& styleSheetRef);
  void ClearDocument();
  // The Page element whose Number is n; none.
  TRgDocnode* GetPage(int n) const;
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  // The tree as read.
  const TRgDomDocument& PageTree() const { return pageTree_; }

  // --- drawing ---
  // Draws page n at the zoom into the image control (and LastPageImage).
  void RenderPage(int n);
  // Page n scaled to the rectangle's width (80 per cent); null outside the pages.
  QImage RenderThumbnail(int n, const Rect& rect);
  const QImage& LastPageImage() const { return lastPage_; }
  void ZoomToWidth(int pixels);
  void ZoomToHeight(int pixels);
  void SetImageControl(vandrel::Image* image) { imageControl_ = image; }
  vandrel::Image* ImageControl() const { return imageControl_; }

  // --- areas, hints, search, events ---
  // The last added area strictly containing the point; false when none.
  bool GetControlFromPosition(int x, int y, QString& name, int& record, QString& text) const;
  // Band areas: Top is the band's lower edge.
  bool GetBandFromPosition(int x, int y, QString& name, int& record, QString& text) const;
  const std::vector<TPageItem>& ControlAreas() const { return controlAreas_; }
  const std::vector<TPageItem>& BandAreas() const { return bandAreas_; }
  void AddHint(const QString& controlName, const QString& hint);
  QString GetHint(const QString& controlName) const;
  void MakeTextIndex();
  const std::vector<TPageItem>& TextIndex() const { return textIndex_; }
  // Appends the index entries whose text holds the text (the entry's index
  // in TextIndex with it).
  void FindText(const QString& text, bool matchCase, std::vector<std::pair<QString, int>>& results) const;
  QString SearchText() const { return searchText_; }
  void SetSearchText(const QString& text) { searchText_ = text; }
  void FireEvent(reports::TPrevEventType kind, const QString& controlName, const QString& controlText, int record);
  void ShowConnectionDlg() {}
  void AddPage(TRgDocnode*) {}

  // --- printing and export ---
  // Prints PrintFromPage..PrintToPage; nothing without a document.
  void Print(QPrinter& printer);
  // Every page as a metafile page of a report page file.
  void SaveAsRgPFile(const QString& fileName);
  // The page with that index (0 for the first), 100 per cent.
  void RenderPageToMetafile(Canvas& canvas, int index);
  void RenderPageToBM(Bitmap& bitmap, int index);
  // One HTML page with every document page below the other; pictures go
  // beside the file as Image0.jpg, Image1.jpg ... A picture that does not
  // read is left out; one that cannot be written throws ERgReportError, and
  // the file is then not written.
  void SaveAsHTMLFile(const QString& fileName);
  // Pictures go into ImageFolder (the current folder by default).
  void SaveAsHTMLStream(QIODevice& stream);
  QString ImageFolder = QStringLiteral(".");
  // Runs the report into the component, then saves its text.
  void SaveReportAsXML(reports::TCustomReport& report, const QString& fileName);
  // The document's bytes as they were loaded.
  QByteArray SourceBytes() const;
  void SaveToFile(const QString& fileName);
  void SaveToStream(QIODevice& stream);
  // Every occurrence of the token in the document's text replaced; reloaded.
  void ReplaceToken(const QString& token, const QString& replacement);
  // In each page's stretch of text the page token becomes its number and the
  // count token the page count; reloaded.
  void ReNumberpages(const QString& pageToken, const QString& countToken);

  // Millimetres added to every position while printing.
  double OffsetXMM = 0;
  double OffsetYMM = 0;

 private:
  struct ItemValues;
  enum class RenderMode { Screen, Thumbnail, Printer, Plain };
  void ReadQXDDocument();
  void LoadText(const QByteArray& bytes, bool isFile, const QString& fileName);
  bool ReadItem(const TRgDocnode& item, ItemValues& values) const;
  // Draws the items of the page in the passes 2, 1, 0.
  void DrawItems(const TRgDocnode& page, Canvas& canvas, RenderMode mode);
  void DrawText(const TRgDocnode& item, const ItemValues& v, Canvas& canvas, bool registerArea);
  void DrawGraphic(const ItemValues& v, Canvas& canvas);
  void DrawImage(const TRgDocnode& item, const ItemValues& v, Canvas& canvas, RenderMode mode);
  void AddBandArea(const ItemValues& v);
  void WriteHTMLPage(const TRgDocnode& page, int voff, QIODevice& out, int& imageCounter);
  void ReloadText(const QString& text);

  TRgDomDocument pageTree_;
  std::vector<TRgDocnode*> pages_;
  std::map<int, TRgDocnode*> pagesByNumber_;
  bool documentLoaded_ = false;
  double pagewidth_ = 0;
  double pageheight_ = 0;
  bool landscape_ = false;
  QString paperNameText_ = QStringLiteral("Unknown");
  double zoomFactor_ = 100;
  double mmToPix_ = 96.0 / 25.4;
  QString documentFile_;
  QString loadedFileName_;
  int currentPage_ = 0;
  std::vector<TPageItem> controlAreas_;
  std::vector<TPageItem> bandAreas_;
  std::vector<THintItem> hints_;
  std::vector<TPageItem> textIndex_;
  QString searchText_;
  QPointer<vandrel::Image> imageControl_;
  QImage lastPage_;
  reports::TCustomReport* viewedReport_ = nullptr;
  std::unique_ptr<TRgXMLPreviewInterface> preview_;
  // The HTML export writes its pictures beside its file and names them so.
  bool htmlBesideFile_ = false;
};

// Two upper-case hex digits per byte, blocks of 2048 bytes each followed by
// the bytes 10 and 13.
QByteArray BinToAsciiHex(QByteArrayView source);
// Expands the run-length form RunLength writes; the end mark 128 ends it.
QByteArray UnRLE(QByteArrayView source);
// An item's text with its entities and character references decoded.
QString DecodeItemText(const QString& text);

}  // namespace vandrel::reportviewers
