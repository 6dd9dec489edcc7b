/*
 * Writes a report as a page document, an XML text of pages holding positioned Text, Graphic, Image
 * and Band items, and does so as the report prints. Start picks the encoding, opens the stream and
 * writes the prolog and header; NewPage closes one Page element and opens the next; the item
 * methods each write their item into the open page; Finish closes the document. Texts and bands
 * arrive in tenths of a millimetre, shapes and pictures in the printer's device units, which the
 * MmPerDevice methods convert. With ConcatMode set, Finish leaves the stream open so the next
 * Start continues it, until EndConcat ends the document. Pictures are redrawn at screen size and
 * stored as hex text.
 */
#include "reportviewers/RgXMLSFilt.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cmath>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/SystemColors.h"
#include "platform/os/FormatText.h"
#include "reports/RgBand.h"
#include "reports/RgController.h"
#include "reports/RgCtrls.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"
#include "reportviewers/Lzw.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;
using reports::TRgGraphic;
using reports::TRgGraphicKind;

namespace {

// A point is 25.4 / 72 millimetres, here in tenths: a 10-point font gives 35.28.
constexpr double kTenthMmPerPoint = 3.5277777777777777778;
// Screen pixels (96 per inch) per millimetre.
constexpr double kScreenPerMm = 96.0 / 25.4;
// Bytes of picture data per hex line.
constexpr int kHexBytesPerLine = 2048;
// Points to screen pixels for pictures handed over without a printer.
constexpr double kDefaultMmPerDevice = 25.4 / 96.0;

// The fixed prolog: the document type definition nothing reads but
// validating readers check the document against.
const char* const kDtd[] = {
    "<!DOCTYPE QXDocument [",
    "<!ELEMENT QXDocument (Header, Page*)>",
    "<!ELEMENT Header (Title*, DocType*, Creator*, Author*, Date*, Copyright*, Orientation*)>",
    "<!ELEMENT DocType (#PCDATA)>",
    "<!ELEMENT Title (#PCDATA)>",
    "<!ELEMENT Creator (#PCDATA)>",
    "<!ELEMENT Author (#PCDATA)>",
    "<!ELEMENT Date (#PCDATA)>",
    "<!ELEMENT Copyright (#PCDATA)>",
    "<!ELEMENT Orientation (#PCDATA)>",
    "<!ELEMENT Page (Item*)>",
    "<!ELEMENT Item (#PCDATA)>",
    "<!ELEMENT Contents (#PCDATA)>",
    "<!ATTLIST Header Units CDATA \"mm\">",
    "<!ATTLIST Header Pagewidth CDATA \"210\">",
    "<!ATTLIST Header Pageheight CDATA \"297\">",
    "<!ATTLIST Header PaperName CDATA \"A4\">",
    "<!ATTLIST Header Layers CDATA \"3\">",
    "<!ATTLIST Item Type CDATA \"Text\">",
    "<!ATTLIST Item X CDATA \"0\">",
    "<!ATTLIST Item Y CDATA \"0\">",
    "<!ATTLIST Item Font CDATA \"Arial\">",
    "<!ATTLIST Item Height CDATA \"12\">",
    "<!ATTLIST Item Color CDATA \"Black\">",
    "<!ATTLIST Item BC CDATA \"White\">",
    "<!ATTLIST Item FW CDATA \"Normal\">",
    "<!ATTLIST Item FR CDATA \"0\">",
    "<!ATTLIST Item Dec CDATA \"None\">",
    "<!ATTLIST Item Width CDATA \"1\">",
    "<!ATTLIST Item SP CDATA \"0\">",
    "<!ATTLIST Item CID CDATA \"000000\">",
    "<!ATTLIST Item DBR CDATA \"0\">",
    "<!-- 0=rect, 1=ellipse, 2=hline,3=vline,4=roundrect,5=rightdiag,6=leftdiag-->",
    "<!ATTLIST Item LW CDATA \"1\">",
    "<!ATTLIST Item FT CDATA \"0\">",
    "<!ATTLIST Item LY CDATA \"0\">",
    "<!ATTLIST Item Op CDATA \"1\">",
    "<!ATTLIST Item ImageFile CDATA \"\">",
    "<!ATTLIST Item Cmp CDATA \"None\">",
    "<!ATTLIST Item XS CDATA \"1.0\">",
    "<!ATTLIST Item YS CDATA \"1.0\">",
    "<!ATTLIST Item Extra CDATA \"\">",
    "<!ATTLIST Page Number CDATA \"1\">",
    "]>",
};

// The shape code of the document: the engine's kinds with the two straight
// lines exchanged.
int ShapeCode(TRgGraphicKind kind) {
  // These numbers are the SP values in the document, so changing one changes how stored documents
  // are read. The -1 makes AcceptGraphic leave the shape out.
  switch (kind) {
    case TRgGraphicKind::rgkRectangle: return 0;
    case TRgGraphicKind::rgkCircle: return 1;
    case TRgGraphicKind::rgkHorLine: return 2;
    case TRgGraphicKind::rgkVertLine: return 3;
    case TRgGraphicKind::rgkTopAndBottom: return 4;
    case TRgGraphicKind::rgkRightAndLeft: return 5;
    case TRgGraphicKind::rgkRoundRect: return 6;
    case TRgGraphicKind::rgkLeftDiagonal: return 7;
    case TRgGraphicKind::rgkRightDiagonal: return 8;
    default: return -1;
  }
}

// One attribute with its leading blank. Values are names and numbers; the
// markup characters are escaped all the same, so an odd control name cannot
// break the document.
QString Attr(const char* name, const QString& value) {
  // The leading blank lets callers join attributes straight after the element name or after one
  // another.
  return u' ' + QLatin1String(name) + QStringLiteral("=\"") + XmlEntityReplace(value) + u'"';
}

// Two digits per byte, so a full block of 2048 bytes becomes a line of 4096 characters.
QByteArray HexLine(QByteArrayView bytes) { return bytes.toByteArray().toHex().toUpper(); }

// The stored bitmap's file image, marked 96 pixels per inch.
QByteArray BitmapFileImage(QImage image) {
  // 96 pixels per inch are 96 / 0.0254 = 3779.5 pixels per metre, rounded up. The image is taken
  // by value, so setting this does not touch the caller's picture.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The conversion to 24 bits per pixel gives every stored picture the same form, whatever its
  // source. If saving fails the bytes may be empty, which WriteImage allows for.
  image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
  return bytes;
}

}  // namespace

// The format must take exactly one double. Widths pad with blanks: "%6.3f" turns 0.265 into "
// 0.265" and "%-4.2f" turns 5 into "5.00", so a reader of the attributes has to accept blanks
// around a number.
QString XFormat(const char* format, double value) {
  // QString::asprintf formats as the C locale does, whatever the user's.
  return QString::asprintf(format, value);
}

TRgXDocumentFilter::TRgXDocumentFilter(const QString& fileName) : TRgXAbstractExportFilter(fileName) {
  // The date is that of the writer's creation, in the default locale's short form, not that of the
  // run.
  DateText = ShortDateText(QDate::currentDate(), QLocale());
}

TRgXDocumentFilter::~TRgXDocumentFilter() = default;

QString TRgXDocumentFilter::Escape(const QString& text) { return XmlEntityReplace(text); }

QString TRgXDocumentFilter::ColourText(vandrel::Color color) {
  // The colour goes through ColorToRGB first, so that its three parts can be read; each is then
  // padded to two digits.
  const vandrel::Color rgb = ColorToRGB(color);
  return QStringLiteral("#%1%2%3")
      .arg(RedOf(rgb), 2, 16, QLatin1Char('0'))
      .arg(GreenOf(rgb), 2, 16, QLatin1Char('0'))
      .arg(BlueOf(rgb), 2, 16, QLatin1Char('0'))
      .toUpper();
}

void TRgXDocumentFilter::ProcessPage() {
  TRgXAbstractExportFilter::ProcessPage();
  StorePage();
}

void TRgXDocumentFilter::SetDocumentProperties(const QString& author, const QString& title, const QString& copyright) {
  // To appear in the document these must be set before Start, which writes the header at once.
  AuthorText = author;
  TitleText = title;
  CopyrightText = copyright;
}

// The encoding is the one Start chose, so document text should not be written before Start has
// run.
void TRgXDocumentFilter::WriteLine(const QString& line) { WriteLnToStream(EncodeMarkup(line, encoding_)); }

void TRgXDocumentFilter::LoadDTD(QStringList& lines) const {
  const QString encoding = EncodingName.trimmed();
  // A blank name gives a declaration without an encoding, which matches Start choosing UTF-8 for
  // that case.
  lines.append(encoding.isEmpty() ? QStringLiteral("<?xml version=\"1.0\"?>")
                                  : QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding));
  const QString sheet = StyleSheetRef.trimmed();
  lines.append(QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"%1\"?>")
                   .arg(sheet.isEmpty() ? QStringLiteral("QXDStylesheet.xsl") : StyleSheetRef));
  for (const char* line : kDtd) lines.append(QString::fromLatin1(line));
}

void TRgXDocumentFilter::WriteHeader(QStringList& lines, double pageWidth, double pageHeight) const {
  lines.append(QStringLiteral("<QXDocument>"));
  lines.append(QStringLiteral("<Header Pagewidth=\"%1\" Pageheight=\"%2\" PaperName=\"A4\" Units=\"mm\">")
                   .arg(XFormat("%6.2f", pageWidth), XFormat("%6.2f", pageHeight)));
  // The order is the one the document type definition demands for the Header's children;
  // exchanging two entries would make the document invalid for a validating reader.
  const std::pair<const char*, const QString*> elements[] = {
      {"Title", &TitleText}, {"DocType", &DocTypeText},     {"Creator", &CreatorText},         {"Author", &AuthorText},
      {"Date", &DateText},   {"Copyright", &CopyrightText}, {"Orientation", &OrientationText},
  };
  for (const auto& [name, text] : elements)
    lines.append(QStringLiteral("   <%1>%2</%1>").arg(QLatin1String(name), Escape(*text)));
  lines.append(QStringLiteral("</Header>"));
}

void TRgXDocumentFilter::NewDocument(QStringList& lines, double pageWidth, double pageHeight, const QString&,
                                     const QString&) const {
  // Builds a complete document without pages into the caller's lines; the stream is not touched.
  LoadDTD(lines);
  WriteHeader(lines, pageWidth, pageHeight);
  lines.append(QStringLiteral("</QXDocument>"));
}

void TRgXDocumentFilter::Start(int paperWidth, int paperLength, const reports::TRgExportFont* font) {
  const QString encoding = EncodingName.trimmed();
  // Without a name the document is UTF-8, as XML reads it; a name the
  // writer cannot produce gets plain ASCII with character references, which
  // any ASCII-based encoding reads alike.
  if (encoding.isEmpty())
    encoding_ = TMarkupEncoding::Utf8;
  else if (!MarkupEncodingByName(encoding, &encoding_))
    encoding_ = TMarkupEncoding::Ascii;
  // A concatenated document goes on in the stream it opened: the next
  // report's pages follow the last, under the one prolog.
  const bool continuing = OutputStream != nullptr && pageOpen_;
  // Both tests matter: a stream without an open page has no document to go on with, and an open
  // page without a stream has nowhere to go. When continuing, the base still starts, but the
  // prolog and the paper and font measures stay those of the first report.
  if (!continuing) CreateStream(FileName());
  TRgXAbstractExportFilter::Start(paperWidth, paperLength, font);
  if (continuing) return;
  const double points = font ? font->Points : 10;
  CharWidthTenthMM = points * kTenthMmPerPoint;
  LineHeightTenthMM = CharWidthTenthMM;
  PaperWidthValue = paperWidth;
  PaperHeightValue = paperLength;
  // With a length of 2970 and a 10-point font this is 2970 / 35.28 = 84.2, so 84 lines. A font
  // size of 0 gives 0 lines instead of a division by zero.
  LinesPerPage = LineHeightTenthMM > 0 ? static_cast<int>(std::lround(paperLength / LineHeightTenthMM)) : 0;
  // The engine passes tenths of a millimetre; the header holds millimetres,
  // so the document reads back at its own size.
  QStringList lines;
  // The prolog is gathered first and then written line by line through WriteLine, so it is encoded
  // like the items.
  LoadDTD(lines);
  WriteHeader(lines, paperWidth / 10.0, paperLength / 10.0);
  for (const QString& line : lines) WriteLine(line);
}

void TRgXDocumentFilter::NewPage() {
  TRgXAbstractExportFilter::NewPage();
  // PageCounter is here the number of the page about to open. At 1 there is nothing to close; at 3
  // the end tag belongs to page 2.
  if (PageCounter > 1) WriteLine(QStringLiteral("</Page>"));
  WriteLine(QStringLiteral("<Page Number=\"%1\">").arg(PageCounter));
  ++PageCounter;
  // Finish uses this to know that an end tag is due, and Start to recognise a document it can
  // continue.
  pageOpen_ = true;
}

void TRgXDocumentFilter::Finish() {
  // The last page stays open and pageOpen_ stays set, which is what lets the next Start go on in
  // the same stream.
  if (ConcatMode) return;
  try {
    // A run without pages still gets one, so the document is well-formed.
    if (!pageOpen_) NewPage();
    WriteLine(QStringLiteral("</Page>"));
    WriteLine(QStringLiteral("</QXDocument>"));
    pageOpen_ = false;
  } catch (...) {
    // Once an end tag cannot be written the document is incomplete, so the output is given up and
    // the caller still gets the error.
    Discard();
    throw;
  }
  CloseStream();
  TRgXAbstractExportFilter::Finish();
}

void TRgXDocumentFilter::EndConcat() {
  // The flag must be cleared first, or Finish would return without closing anything.
  ConcatMode = false;
  Finish();
}

void TRgXDocumentFilter::Discard() {
  TRgXAbstractExportFilter::Discard();
  // A stream the writer does not own keeps its pointer. Dropping its own makes the next Start
  // create a new one instead of continuing.
  if (OwnsStream) OutputStream = nullptr;
}

// XFactor is the number of device units in a tenth of a millimetre, so 0.1 divided by it is the
// size of one unit: a factor of 1.181 (300 per inch) gives 0.0847 mm. The owner's printer comes
// first, then the shared report printer. If the chosen one has no positive factor, or there is
// none, 96 units per inch are assumed.
double TRgXDocumentFilter::MmPerDeviceX() const {
  const reports::TRgReportPrinter* printer = Owner && Owner->Printer() ? Owner->Printer() : ReportRgPrinter;
  return printer && printer->XFactor() > 0 ? 0.1 / printer->XFactor() : kDefaultMmPerDevice;
}

// The same for the vertical direction, kept apart because a device may have different resolutions
// across and down.
double TRgXDocumentFilter::MmPerDeviceY() const {
  const reports::TRgReportPrinter* printer = Owner && Owner->Printer() ? Owner->Printer() : ReportRgPrinter;
  return printer && printer->YFactor() > 0 ? 0.1 / printer->YFactor() : kDefaultMmPerDevice;
}

void TRgXDocumentFilter::TextOut(double x, double y, const reports::TRgExportFont& font, vandrel::Color,
                                 reports::TRgAlignment alignment, const QString& text) {
  // Bold goes into FW and italic into Dec.
  const QString weight = font.Style & reports::fsBold ? QStringLiteral("Bold") : QStringLiteral("normal");
  const QString decoration = font.Style & reports::fsItalic ? QStringLiteral("Italic") : QStringLiteral("none");
  double xmm = x / 10 + XShiftMM;
  const double ymm = y / 10;
  if (alignment != reports::TRgAlignment::taLeftJustify) {
    // The anchor is the right end or the middle: the text's width on the
    // page, measured without its outer blanks, moves it left.
    const int width = MeasureText(reports::LabelCanvasFont(font, 96), text.trimmed().toStdString()).cx;
    // The text is measured at 96 pixels per inch, so the width divides by the screen's pixels per
    // millimetre. With x at 1000 and a width of 96 pixels (25.4 mm), a right-aligned text starts
    // at 100 - 25.4 = 74.60 and a centred one at 87.30.
    const double widthMm = width / kScreenPerMm;
    xmm = x / 10 - (alignment == reports::TRgAlignment::taRightJustify ? widthMm : widthMm / 2);
  }
  // The control name and record number come from the engine's globals, so they must belong to the
  // text being printed when this runs. The viewer uses them to tell what was clicked.
  const QString line = QStringLiteral("<Item") + Attr("Type", QStringLiteral("Text")) +
                       Attr("LY", QStringLiteral("0")) + Attr("Font", font.Name) + Attr("X", XFormat("%-4.2f", xmm)) +
                       Attr("Y", XFormat("%-4.2f", ymm)) +
                       Attr("Height", QString::number(static_cast<int>(std::lround(font.Points)))) +
                       Attr("Color", ColourText(font.Color)) + Attr("FR", QString::asprintf("%3d", font.Orientation)) +
                       Attr("FW", weight) + Attr("Dec", decoration) + Attr("CID", reports::ExportingControlName) +
                       Attr("DBR", QString::number(reports::ExportingRecordnumber)) + QStringLiteral(">");
  WriteLine(line + Escape(text) + QStringLiteral("</Item>"));
}

void TRgXDocumentFilter::AcceptGraphic(double x, double y, const TRgGraphic& graphic) {
  if (graphic.kind == TRgGraphicKind::rgkPicture) {
    WriteImage(x, y, graphic);
    return;
  }
  int code = ShapeCode(graphic.kind);
  // The rule is a kind of the PDF writer's controls, outside ShapeCode's list, and is written as a
  // horizontal line.
  if (graphic.kind == pdfgraphic::rgkHRule) code = 2;
  // Kinds of other writers' controls have no place in the document.
  if (code < 0) return;
  // Positions of shapes are device units, unlike those of TextOut, so they need the printer's
  // factors.
  const double mmx = MmPerDeviceX();
  const double mmy = MmPerDeviceY();
  const double xmm = x * mmx + XShiftMM + ShapeXShiftMM;
  const double ymm = y * mmy + ShapeYShiftMM;
  // Only rectangles and circles count as filled; other shapes are written as outlines even with a
  // brush. Filled ones go to layer 2, which the viewer draws first, so lines and texts stay
  // visible on top.
  const bool filled = graphic.brush.style != BrushStyle::Clear &&
                      (graphic.kind == TRgGraphicKind::rgkRectangle || graphic.kind == TRgGraphicKind::rgkCircle);
  // Neither side goes below half a millimetre, so a horizontal line with no height still has an
  // area.
  const double width = std::max(0.5, graphic.bounds.Width() * mmx);
  const double height = std::max(0.5, graphic.bounds.Height() * mmy);
  // A clear pen is written as line width 0, since the item has no other mark for a missing
  // outline.
  const double lineWidth = graphic.pen.style == PenStyle::Clear ? 0 : graphic.pen.width * mmx;
  const QString line = QStringLiteral("<Item") + Attr("Type", QStringLiteral("Graphic")) +
                       Attr("LY", filled ? QStringLiteral("2") : QStringLiteral("1")) +
                       Attr("X", XFormat("%-4.2f", xmm)) + Attr("Y", XFormat("%-4.2f", ymm)) +
                       Attr("LW", XFormat("%-4.2f", lineWidth)) + Attr("SP", QString::number(code)) +
                       Attr("Width", XFormat("%-4.2f", width)) + Attr("Height", XFormat("%-4.2f", height)) +
                       Attr("Color", ColourText(graphic.pen.color)) + Attr("BC", ColourText(graphic.brush.color)) +
                       Attr("FT", filled ? QStringLiteral("Fill") : QStringLiteral("Out")) + Attr("CID", graphic.name) +
                       Attr("DBR", QString::number(reports::ExportingRecordnumber)) + QStringLiteral("></Item>");
  WriteLine(line);
}

void TRgXDocumentFilter::WriteImage(double x, double y, const TRgGraphic& graphic) {
  const double mmx = MmPerDeviceX();
  const double mmy = MmPerDeviceY();
  const double xmm = x * mmx + XShiftMM;
  const double ymm = y * mmy;
  const double widthMm = graphic.bounds.Width() * mmx;
  const double heightMm = graphic.bounds.Height() * mmy;
  // The picture at the size the page shows it, in screen pixels.
  const int w = std::max(1, static_cast<int>(std::lround(widthMm * kScreenPerMm)));
  const int h = std::max(1, static_cast<int>(std::lround(heightMm * kScreenPerMm)));
  QImage image(w, h, QImage::Format_RGB32);
  // White shows where the picture does not paint, and is the whole result when there is neither a
  // bitmap nor a metafile.
  image.fill(Qt::white);
  {
    // The block ends the painter before the image is copied and saved below.
    QPainter painter(&image);
    // The bitmap wins when the graphic carries both forms. Either is stretched over the whole
    // image.
    if (!graphic.bitmap.IsEmpty()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(QRectF(0, 0, w, h), graphic.bitmap.Image());
    } else if (!graphic.emf.isEmpty()) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(graphic.emf.constData());
      PlayEmf(std::vector<std::uint8_t>(data, data + graphic.emf.size()), painter, QRectF(0, 0, w, h));
    }
  }
  // Millimetres per stored pixel, so a reader gets the page size back as Width times XS. For 50 mm
  // on 189 pixels it is 0.265.
  const double sx = widthMm / w;
  const double sy = heightMm / h;
  QString reference;
  bool byReference = false;
  // The handler may ask for the picture to be named instead of stored. It is called for every
  // picture, also when picture data is switched off.
  if (OnImageReference) OnImageReference(*this, graphic, reference, byReference);
  const QString cmp = PackImages ? QStringLiteral("lzw") : QStringLiteral("None");
  QString start = QStringLiteral("<Item") + Attr("Type", QStringLiteral("Image")) + Attr("X", XFormat("%-4.2f", xmm)) +
                  Attr("Y", XFormat("%-4.2f", ymm)) + Attr("Width", QString::number(w)) +
                  Attr("Height", QString::number(h)) + Attr("LY", QStringLiteral("1")) +
                  Attr("XS", XFormat("%6.3f", sx)) + Attr("YS", XFormat("%6.3f", sy)) + Attr("Cmp", cmp);
  // An item by reference ends here, without control name, record number or data.
  if (byReference) {
    WriteLine(start + Attr("ImageFile", reference) + QStringLiteral("></Item>"));
    return;
  }
  start += Attr("CID", graphic.name) + Attr("DBR", QString::number(reports::ExportingRecordnumber)) + u'>';
  // The item keeps its place and size on the page but carries no picture.
  if (!WriteImageData) {
    WriteLine(start + QStringLiteral("</Item>"));
    return;
  }
  QByteArray data = BitmapFileImage(image);
  // The whole bitmap file is packed first and only then cut into hex lines, so a reader must join
  // the lines before unpacking. Cmp above tells it which form to expect.
  if (PackImages) data = LZWEncode(data);
  // The first line of data follows the start tag, every line holds 2048
  // bytes, and the end tag stands on a line of its own.
  WriteToStream(EncodeMarkup(start, encoding_));
  // The last block takes what is left: 5000 bytes give lines of 2048, 2048 and 904 bytes.
  for (qsizetype at = 0; at < data.size(); at += kHexBytesPerLine)
    WriteLnToStream(HexLine(QByteArrayView(data).sliced(at, std::min<qsizetype>(kHexBytesPerLine, data.size() - at))));
  // Without data the loop writes no line end, so this one still brings the end tag onto its own
  // line.
  if (data.isEmpty()) WriteLnToStream("");
  WriteLine(QStringLiteral("</Item>"));
}

void TRgXDocumentFilter::AcceptBand(reports::TRgCustomBand& band, double expanded, double startY, double startX) {
  // The band's area: X and Y in 0.1 mm (Y its lower edge, where the viewer's
  // hit test expects it), width and height in screen pixels.
  const double tenthToScreen = kScreenPerMm / 10;
  // The expansion is added so that the area covers the band as printed, not as designed.
  const double length = band.Length() + expanded;
  // The report has moved down past the band when it hands it over: where it
  // stands now is the band's lower edge.
  const double bottom = Owner ? Owner->CurrentY : startY + length;
  // A band's area is as wide as the report's column: 1900 tenths of a millimetre give 718 pixels.
  // Without an owner the width is 0.
  const double columnWidth = Owner ? Owner->ColumnWidth() : 0;
  const QString line = QStringLiteral("<Item") + Attr("Type", QStringLiteral("Band")) +
                       Attr("X", XFormat("%-4.2f", startX)) + Attr("Y", XFormat("%-4.2f", bottom)) +
                       Attr("Width", QString::number(static_cast<int>(std::lround(columnWidth * tenthToScreen)))) +
                       Attr("Height", QString::number(static_cast<int>(std::lround(length * tenthToScreen)))) +
                       Attr("LY", QStringLiteral("1")) + Attr("XS", XFormat("%6.3f", 1.0)) +
                       Attr("YS", XFormat("%6.3f", 1.0)) + Attr("Cmp", QStringLiteral("none")) +
                       Attr("CID", band.Name) + Attr("DBR", QString::number(reports::ExportingRecordnumber)) +
                       QStringLiteral("></Item>");
  WriteLine(line);
}

// --- the run-length form -------------------------------------------------------

QByteArray RunLength(QByteArrayView source) {
  // Encodes runs of 2 to 128 equal bytes as a count and the byte, and everything else as literal
  // stretches behind their length. The bytes AAABC become 254 A, 1 B C, and then the end mark. An
  // empty source gives just the two closing bytes.
  QByteArray out;
  out.reserve(source.size() + source.size() / 64 + 4);
  const qsizetype n = source.size();
  qsizetype i = 0;
  qsizetype literalStart = 0;
  // Writes the bytes waiting since literalStart, up to end, in stretches of at most 128. The
  // leading byte is the length less one, so it lies between 0 and 127 and cannot be mistaken for a
  // run or the end mark.
  const auto flushLiteral = [&](qsizetype end) {
    while (literalStart < end) {
      const qsizetype count = std::min<qsizetype>(128, end - literalStart);
      out.append(static_cast<char>(count - 1));
      out.append(source.data() + literalStart, count);
      literalStart += count;
    }
  };
  while (i < n) {
    qsizetype run = 1;
    while (i + run < n && run < 128 && source[i + run] == source[i]) ++run;
    if (run >= 2) {
      // Waiting literals must go out before the run, or the bytes would come back in the wrong
      // order.
      flushLiteral(i);
      // Runs use the values 255 (two bytes) down to 129 (128 bytes). That leaves 128 free as the
      // end mark. A stretch of 300 equal bytes becomes runs of 128, 128 and 44.
      out.append(static_cast<char>(257 - run));
      out.append(source[i]);
      i += run;
      // The run is already written, so the next literal stretch starts behind it.
      literalStart = i;
    } else {
      ++i;
    }
  }
  // Bytes after the last run are still waiting here.
  flushLiteral(n);
  out.append(static_cast<char>(128));
  out.append('>');
  return out;
}

// --- the component ---------------------------------------------------------------

namespace {
// Used for both adding and removing, so the name and the writer class match in the two calls.
reports::TRgExportFilterClass XDocumentClass() {
  return reports::TRgExportFilterClass::Of<TRgXDocumentFilter>(QStringLiteral("TRgXDocumentFilter"));
}
}  // namespace

// The writer can be chosen from the engine's library for as long as this component lives.
TRgXMLSFilter::TRgXMLSFilter() { reports::RgExportFilterLibrary().AddFilter(XDocumentClass()); }

TRgXMLSFilter::~TRgXMLSFilter() { reports::RgExportFilterLibrary().RemoveFilter(XDocumentClass()); }

}  // namespace vandrel::reportviewers
