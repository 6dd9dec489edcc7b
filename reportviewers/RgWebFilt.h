#pragma once

// TRgGHTMLDocumentFilter: writes a report as web pages that show it as it
// looks on paper. Every text becomes an absolutely positioned block in CSS
// pixels (96 per inch) with its font, rules and boxes become positioned
// blocks, pictures JPEG files beside the page. One document holds all pages
// one below the other, or (MultiPage) each page has a file of its own with a
// bar of links between them; with Concat several reports go into one
// document. TRgHTMLFilter registers the writer with the report engine.

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

#include "reports/RgExport.h"

class QBuffer;

namespace vandrel::reportviewers {

// The settings every HTML writer shares; each writer's constructor resets
// them (FirstLastLinks aside), so they are set after the writer is made.
struct TRgHTMLSettings {
  // Folder of the picture files, relative to the document's folder (or
  // absolute); the img elements refer to it relative to the document.
  QString PictureDir;
  bool MultiPage = false;
  bool PageLinks = false;
  // The page the Last page link names.
  int FinalPage = 0;
  bool FirstLastLinks = false;
  bool Concat = false;
  // The report whose last page ends the output (no Next link).
  int ConcatCount = 1;
  int LinkFontSize = 12;
  QString LinkFontName = QStringLiteral("Arial");
  bool TransparentTextBG = false;
};
TRgHTMLSettings& HTMLSettings();

// The file name up to its first "." (the folder part is not looked at);
// the whole name when it has none.
QString basename(const QString& fileName);

class TRgGHTMLDocumentFilter : public reports::TRgExportFilter {
 public:
  explicit TRgGHTMLDocumentFilter(const QString& fileName = QString());
  ~TRgGHTMLDocumentFilter() override;

  QString GetDescription() const override { return QStringLiteral("HTML document for web publishing"); }
  QString GetExtension() const override { return QStringLiteral("HTM"); }
  QString GetFilterName() const override { return QStringLiteral("HTML document"); }
  bool GetStreaming() const override { return false; }

  // Opens the document and writes its head (single document); a report that
  // continues a concatenated document goes on writing the open one.
  void Start(int paperWidth, int paperLength, const reports::TRgExportFont* font) override;
  // Multi-page: ends the page file with its link bar and closing tags.
  void EndPage() override;
  void NewPage() override;
  // Ends the document (single document, no Concat); the report number goes up.
  void Finish() override;
  void Discard() override;
  void AcceptGraphic(double x, double y, const reports::TRgGraphic& graphic) override;
  // x, y in 0.1 mm on the page.
  void TextOut(double x, double y, const reports::TRgExportFont& font, vandrel::Color background,
               reports::TRgAlignment alignment, const QString& text) override;

  void SetHTMLBody(vandrel::Color color, const QString& backgroundPicture, const QString& extraAttributes);
  // Ends a concatenated document: closes it once with its closing tags.
  void EndConcat();

  // What a run without a file name wrote.
  QByteArray MemoryOutput() const;
  // Put before the file names of the Next, Previous and First links.
  QString LinkPrefix;
  int PageIndex() const { return pageIndex_; }
  int ReportNumber() const { return reportNumber_; }

 private:
  void OpenStream(const QString& fileName, const QString& title);
  // The title of every page file: the report's.
  QString DocumentTitle() const;
  void CloseStream();
  // Ends a page file of a multi-page export: its link bar, closing tags.
  void ClosePage(bool hasNext);
  void Write(const QString& text);
  void WriteHead(const QString& title);
  QString BodyAttributes() const;
  QString PageFileName(int page) const;
  QString PageFileRef(int page) const;
  double PageOffset() const;
  // Device pixels of the run's printer to CSS pixels.
  double CssPerDeviceX() const;
  double CssPerDeviceY() const;
  QString PictureFile(const reports::TRgGraphic& graphic, const QImage& image, QString* reference);

  std::unique_ptr<vandrel::DataFile> file_;
  std::unique_ptr<QBuffer> memory_;
  bool streamOpen_ = false;
  vandrel::Color bodyColor_ = 0xFFFFFF;
  QString backgroundPicture_;
  QString extraAttributes_;
  int reportNumber_ = 1;
  int pageIndex_ = 0;
  int pictureCounter_ = 0;
  int pageBottom_ = 0;
  double paperHeight_ = 0;
  // Picture files written: the name and a digest of the pixels, so that the
  // same picture on every page is one file and a different one gets its own.
  std::map<QString, QByteArray> pictures_;
};

// The component that makes the writer known to the report engine's filter
// library for its lifetime; its properties are the shared settings.
class TRgHTMLFilter {
 public:
  TRgHTMLFilter();
  ~TRgHTMLFilter();
  TRgHTMLFilter(const TRgHTMLFilter&) = delete;
  TRgHTMLFilter& operator=(const TRgHTMLFilter&) = delete;

  TRgHTMLSettings& Settings() const { return HTMLSettings(); }
  // Kept with the component; the writer does not read them.
  QString ImageLinkPrefix;
  QString PagelinkPrefix;
};

}  // namespace vandrel::reportviewers
