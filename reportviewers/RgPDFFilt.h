#pragma once

// TRgPDFDocumentFilter: the report engine's PDF 1.3 writer. Every text and
// graphic of a run becomes an item, each item content-stream lines of its
// page (text and graphics apart); Finish writes the whole file: pages, fonts,
// information, cross-reference table. TRgPAbstractExportFilter is its base;
// TRgPDFFilter the component that registers it with the report engine.

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "reports/RgExport.h"
#include "reportviewers/PdfCompositeFonts.h"
#include "reportviewers/PdfFonts.h"
#include "reportviewers/Pdfconst.h"

namespace vandrel::reports {
class TRgReportPrinter;
}

namespace vandrel::reportviewers {

enum class TFontHandling { fhSubstitute, fhAutoEmbed, fhNoEmbedding };

// Graphic kinds of the writers' own controls (the rule, the picture
// controls), beyond the shapes and pictures the engine knows.
namespace pdfgraphic {
constexpr reports::TRgGraphicKind rgkHRule{reports::rgkFirstCustom + 0};
}

// A writer of one output stream: a file it creates (through the engine's
// save file, so a failed run leaves nothing under the final name) or a
// memory stream.
class TRgPAbstractExportFilter : public reports::TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;
  QString GetDescription() const override { return QString(); }
  QString GetExtension() const override { return QString(); }
  QString GetFilterName() const override { return QStringLiteral("RgAbstract"); }

  // A non-empty name creates the file; an empty one writes to memory
  // (MemoryOutput), which the writer keeps for its caller.
  virtual void CreateStream(const QString& fileName);
  virtual void CloseStream();
  virtual void ProcessPage();
  virtual void StorePage() {}
  // What a run into memory wrote.
  QByteArray MemoryOutput() const { return memory_ ? memory_->data() : QByteArray(); }

  void WriteToStream(QByteArrayView text);
  void WriteLnToStream(QByteArrayView text);
  bool PageDone() const { return pageDone_; }

 protected:
  QIODevice* OutputStream = nullptr;
  // True while the output is a file of our own, false for a run into memory.
  bool OwnsStream = false;

 private:
  bool pageDone_ = false;
  std::unique_ptr<QBuffer> memory_;
};

class TRgPDFDocumentFilter : public TRgPAbstractExportFilter {
 public:
  explicit TRgPDFDocumentFilter(const QString& fileName = QString());
  ~TRgPDFDocumentFilter() override;

  QString GetDescription() const override { return QStringLiteral("PDF document filter"); }
  QString GetExtension() const override { return QStringLiteral("PDF"); }
  QString GetFilterName() const override { return QStringLiteral("PDF document"); }
  bool GetStreaming() const override { return false; }

  // Paper in 0.1 mm: the page size while no report owns the run.
  void Start(int paperWidth, int paperLength, const reports::TRgExportFont* font) override;
  void EndPage() override {}
  void Finish() override;
  void NewPage() override;
  void AcceptGraphic(double x, double y, const reports::TRgGraphic& graphic) override;
  // x, y in 0.1 mm on the page.
  void TextOut(double x, double y, const reports::TRgExportFont& font, vandrel::Color background,
               reports::TRgAlignment alignment, const QString& text) override;
  void Discard() override;

  void ProcessPage() override;

  void AddPDFItem(TPDFItemRec item);
  void AddImageItem(TPDFItemRec item) { AddPDFItem(std::move(item)); }

  // Points; they take effect from the next page opened.
  void SetMargins(int top, int left);
  void SetPageParams(double width, double height, double top, double topAdjust, double leftAdjust);
  void SetDocumentInfo(const QString& creator, const QString& author, const QString& title, const QString& subject);
  void SetTextOnTop(bool on) { TextBeforeGraphics = !on; }
  bool getTextOnTop() const { return !TextBeforeGraphics; }
  void SetConcatenating(bool on) { ConcatenationOn = on; }
  bool getConcatenating() const { return ConcatenationOn; }
  // Clears concatenation and writes the document.
  void EndConcat();

  // "Face:Family": the standard family a face stands for in substitute mode.
  void AddFontMap(const QString& text);
  // A face (or base name) whose font file goes into the document.
  void AddTTFont(const QString& name);
  // At least 256 widths, thousandths of an em, for codes 0..255.
  void AddCustomWidths(const QString& baseName, const QString& widths);
  // The inside of a /Differences array.
  void AddCustomEncoding(const QString& baseName, const QString& differences);

  TFontHandling FontMode = TFontHandling::fhNoEmbedding;
  bool CompressImages = true;
  // Content streams and font files Flate-compressed; off, they are written
  // as plain lines and bytes.
  bool CompressStreams = false;
  bool TextBeforeGraphics = false;
  bool ConcatenationOn = false;
  // The creation date written; the current time when invalid.
  QDateTime CreationTime;

  // Read by the tests and the graphics intake.
  double PointsPerPixelX() const { return pointsPerPixelX_; }
  double PointsPerPixelY() const { return pointsPerPixelY_; }
  int PageCount() const { return PageCounter; }
  const QStringList& FontKeys() const { return fontKeys_; }
  // A page's content lines (1-based), graphics and text apart.
  const std::vector<QByteArray>& TextLines(int page) const {
    return pages_.at(static_cast<std::size_t>(page - 1)).text;
  }
  const std::vector<QByteArray>& GraphicsLines(int page) const {
    return pages_.at(static_cast<std::size_t>(page - 1)).graphics;
  }

  // The encoded pixels of an RGB image: (data, filters).
  static std::pair<QByteArray, QByteArray> EncodeImage(const QImage& image, bool compress);

 private:
  struct Page {
    double width = 0, height = 0;  // points
    std::vector<QByteArray> text, graphics;
    qsizetype textBytes = 0, graphicsBytes = 0;
  };

  void StartPage();
  void FinishPage();
  void PTWrite(QByteArray line);
  void GRWrite(QByteArray line);
  void ProcessItem(const TPDFItemRec& item);
  void ProcessText(const TPDFItemRec& item, double y);
  void ProcessGraphic(const TPDFItemRec& item, double y);
  void ProcessImage(const TPDFItemRec& item, double y);
  // The run's printer: the report's, else the one the caller named.
  reports::TRgReportPrinter* RunPrinter() const;
  int RegisterFont(const TPDFFontKey& key);
  // The code page a font's single-byte encoding follows.
  int FontCodePage(const TPDFFontKey& key) const;
  // The width of a text in points, as the document writes it.
  double TextWidth(const TPDFFontKey& key, int index, const QString& text, int pointSize);
  // The lines under and through a text whose baseline starts at x, y.
  void ProcessTextLines(const TPDFItemRec& item, const TPDFFontKey& key, int index, double y);
  const TTFontrec& MeasuredFont(int index);
  bool IsEmbedded(int index) const;
  int FontObjectCount(int index) const;
  QString StandardFontName(const TPDFFontKey& key) const;
  void AddShape(double x, double y, const reports::TRgGraphic& graphic, TPDFShapeType kind);
  void AddPicture(double x, double y, const reports::TRgGraphic& graphic);
  void WriteFile();
  void WriteObjectStart(int number);
  void WriteFonts(int firstObject);
  void WriteCompositeFonts(int firstObject);
  // The embedded file of a single-byte font: the glyphs of the codes the
  // document draws.
  QByteArray SubsetFontFile(int index, const TTFontrec& font) const;
  QByteArray PdfDate() const;

  bool FirstNewPagePending = true;
  int PageCounter = 0;
  int LeftShift = 0, TopShift = 0;
  bool PageIsOpen = false;
  QString InfoCreator, InfoAuthor, InfoTitle, InfoSubject;
  TDictionary WidthOverrides, EncodingOverrides;
  QStringList EmbeddedFontNames;
  QStringList FontFamilyMap;
  double PageWidthPt = 595, PageHeightPt = 840;
  double TopMarginPt = 0, TopAdjustPt = 0, LeftAdjustPt = 0;
  int VerticalShift = 0;

  double mmPerPixelX_ = 0.26458333, mmPerPixelY_ = 0.26458333;
  double pointsPerPixelX_ = 0.75, pointsPerPixelY_ = 0.75;
  std::vector<Page> pages_;
  QStringList fontKeys_;
  std::map<int, std::unique_ptr<TTFontrec>> measured_;
  // Texts the fonts' single-byte encodings cannot hold.
  TPDFCompositeFonts composite_;
  // The codes each single-byte font draws.
  std::map<int, std::array<bool, 256>> usedCodes_;
  qint64 written_ = 0;
  std::vector<qint64> objectOffsets_;
};

// The component that makes the writer known to the report engine (its filter
// library and the viewers' registry of document writers). Every writer made
// through them takes the component's settings as they are at that moment.
class TRgPDFFilter {
 public:
  TRgPDFFilter();
  // Removes the writer from the filter library.
  ~TRgPDFFilter();
  TRgPDFFilter(const TRgPDFFilter&) = delete;
  TRgPDFFilter& operator=(const TRgPDFFilter&) = delete;

  bool CompressionOn() const { return settings_->compression; }
  void SetCompressionOn(bool on) { settings_->compression = on; }
  TFontHandling FontHandling() const { return settings_->fontHandling; }
  void SetFontHandling(TFontHandling handling) { settings_->fontHandling = handling; }

 private:
  struct Settings {
    bool compression = true;
    TFontHandling fontHandling = TFontHandling::fhSubstitute;
  };
  // Shared with the factories the registry keeps, which may outlive this.
  std::shared_ptr<Settings> settings_;
};

}  // namespace vandrel::reportviewers
