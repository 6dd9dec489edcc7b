#pragma once

// TRgXDocumentFilter: writes a report run as a page document, the engine's
// own XML page format (extension RGX): a fixed prolog with an inline document
// type definition, a header with the paper size in millimetres, and per page
// one Item element per line for every text, shape, picture and band, with
// positions in millimetres. The page-document component reads it back to
// show, search, print and convert it. TRgXMLSFilter registers the writer with
// the report engine's filter library.

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "reports/RgExport.h"
#include "reportviewers/MarkupText.h"
#include "reportviewers/RgPDFFilt.h"

namespace vandrel::reportviewers {

// The output stream and page bookkeeping are those of the PDF writer's base.
using TRgXAbstractExportFilter = TRgPAbstractExportFilter;

// Asked for every picture: set byReference to write the reference in place of
// the picture's data.
using TRgXImageURLNeeded = std::function<void(class TRgXDocumentFilter& sender, const reports::TRgGraphic& image,
                                              QString& reference, bool& byReference)>;

// Decimal numbers as the page document writes them: a full stop whatever
// the locale, printf-style width and precision.
QString XFormat(const char* format, double value);

class TRgXDocumentFilter : public TRgXAbstractExportFilter {
 public:
  explicit TRgXDocumentFilter(const QString& fileName = QString());
  ~TRgXDocumentFilter() override;

  QString GetDescription() const override { return QStringLiteral("RGX document (XML)"); }
  QString GetExtension() const override { return QStringLiteral("RGX"); }
  QString GetFilterName() const override { return QStringLiteral("RGX document (XML)"); }
  bool GetStreaming() const override { return false; }

  // Paper in 0.1 mm; writes the prolog and the header.
  void Start(int paperWidth, int paperLength, const reports::TRgExportFont* font) override;
  void NewPage() override;
  void EndPage() override {}
  // Closes the last page (opening one first when the run started none, so
  // the document always has a page) and the document; nothing while
  // ConcatMode keeps the document open for another report.
  void Finish() override;
  void Discard() override;
  // x, y in 0.1 mm on the page.
  void TextOut(double x, double y, const reports::TRgExportFont& font, vandrel::Color background,
               reports::TRgAlignment alignment, const QString& text) override;
  // x, y: device pixels of the run's printer.
  void AcceptGraphic(double x, double y, const reports::TRgGraphic& graphic) override;
  void AcceptBand(reports::TRgCustomBand& band, double expanded, double startY, double startX) override;

  void ProcessPage() override;

  void SetDocumentProperties(const QString& author, const QString& title, const QString& copyright);
  // Ends a concatenated document.
  void EndConcat();

  // The prolog lines and the document type definition, without line ends.
  void LoadDTD(QStringList& lines) const;
  // A complete document without pages (sizes in millimetres).
  void NewDocument(QStringList& lines, double pageWidth, double pageHeight, const QString& unused1 = QString(),
                   const QString& unused2 = QString()) const;

  // The text of an element: "&", "<", ">", "'" and the double quote escaped
  // (the characters XML does not allow dropped).
  static QString Escape(const QString& text);
  // "#RRGGBB", a system colour as the colour it stands for.
  static QString ColourText(vandrel::Color color);

  int PageCounter = 1;
  QString DocTypeText;
  QString CreatorText = QStringLiteral("RgXDocumentFilter");
  QString TitleText;
  QString AuthorText;
  QString DateText;
  QString CopyrightText;
  QString OrientationText = QStringLiteral("Portrait");
  QString StyleSheetRef;
  bool ConcatMode = false;
  bool PackImages = true;
  QString EncodingName = QStringLiteral("windows-1252");
  bool WriteImageData = true;
  TRgXImageURLNeeded OnImageReference;
  double ShapeYShiftMM = 0;
  double ShapeXShiftMM = 0;
  double XShiftMM = 0;

  // Set by Start.
  double CharWidthTenthMM = 0;
  double LineHeightTenthMM = 0;
  int PaperWidthValue = 0;
  int PaperHeightValue = 0;
  int LinesPerPage = 0;

 private:
  void WriteLine(const QString& line);
  void WriteHeader(QStringList& lines, double pageWidth, double pageHeight) const;
  // Millimetres per device pixel of the run's printer.
  double MmPerDeviceX() const;
  double MmPerDeviceY() const;
  void WriteImage(double x, double y, const reports::TRgGraphic& graphic);

  TMarkupEncoding encoding_ = TMarkupEncoding::Windows1252;
  bool pageOpen_ = false;
};

// The run-length form the page document's HTML export reads for Cmp "rle":
// a control byte c, then c + 1 literal bytes (c up to 127) or one byte to be
// repeated 257 - c times (c from 129); at most 128 bytes per group; the
// output ends with the bytes 128 and ">".
QByteArray RunLength(QByteArrayView source);

// The component that makes the writer known to the report engine's filter
// library for its lifetime.
class TRgXMLSFilter {
 public:
  TRgXMLSFilter();
  ~TRgXMLSFilter();
  TRgXMLSFilter(const TRgXMLSFilter&) = delete;
  TRgXMLSFilter& operator=(const TRgXMLSFilter&) = delete;
};

}  // namespace vandrel::reportviewers
