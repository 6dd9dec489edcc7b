/*
 * Turns the texts and graphics of a report run into a PDF document. Positions are converted from
 * printer pixels to points, and ProcessItem turns each item at once into operator lines, kept per
 * page with text and graphics apart. Nothing of the document reaches the output until Finish calls
 * WriteFile, which needs the stream that Start opened. An index into fontKeys_ ties together a
 * font's resource name, measurements, used codes and objects, and written_ counts the bytes from
 * which the cross-reference table is made. The component at the end registers functions that make
 * such writers.
 */
#include "reportviewers/RgPDFFilt.h"

#include <QImage>
#include <QPainter>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/canvas/EmfPlayer.h"
#include "reports/RgReport.h"
#include "reports/RgViewerRegistry.h"
#include "reportviewers/Ascii85.h"
#include "reportviewers/Lzw.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;
using reports::TRgGraphic;
using reports::TRgGraphicKind;

namespace {

// A PDF point is 1/72 inch and an inch is 25.4 mm, so a page 210 mm wide comes to 595.28 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// The product name in the document information.
const QString kProductName = QStringLiteral("Vandrel Reports");
// The largest picture the writer encodes; larger ones are scaled down to it
// (their place on the page stays), so no picture asks for unbounded memory.
constexpr qint64 kMaxImagePixels = 4096LL * 4096LL;

// A number with a fixed count of decimals and "." as decimal point whatever
// the locale, right-aligned in width characters.
QByteArray Fixed(double value, int decimals, int width = 0) {
  // NaN and infinity have no PDF number syntax, so they are written as 0.
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  QByteArray text(buffer, static_cast<qsizetype>(result.ptr - buffer));
  if (text.startsWith('-') && text.count('0') + text.count('.') == text.size() - 1) text.remove(0, 1);  // "-0.00"
  // Padding only widens: 0.12 with no decimals and width 2 gives " 0", while -1 with four decimals
  // gives "-1.0000", longer than a width of 6 and left whole.
  if (text.size() < width) text.prepend(QByteArray(width - text.size(), ' '));
  return text;
}

// Truncation toward zero, kept within the integers a PDF reader takes.
int Trunc(double value) {
  // The clamp has to precede the cast, because converting a double outside the range of int is
  // undefined in C++. Otherwise the fraction is dropped: 841.89 gives 841 and -3.7 gives -3.
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -2.0e9, 2.0e9));
}

QByteArray Int(qint64 value) { return QByteArray::number(value); }

QByteArray ResourceName(int index) { return "F" + Int(index).rightJustified(2, '0'); }

// The three components of a colour operator, from 0 to 1: a byte of 128 becomes 0.50. The caller
// appends "rg" for filling or "RG" for stroking.
QByteArray ColourLine(const TPDFColor& c) {
  return Fixed(c.Red / 255.0, 2) + " " + Fixed(c.Green / 255.0, 2) + " " + Fixed(c.Blue / 255.0, 2);
}

// ColorToRGB comes first, so that the three parts are taken from its result and not from the
// colour value as passed in.
TPDFColor ToPdfColor(vandrel::Color color) {
  const vandrel::Color rgb = ColorToRGB(color);
  return TPDFColor{static_cast<std::uint8_t>(RedOf(rgb)), static_cast<std::uint8_t>(GreenOf(rgb)),
                   static_cast<std::uint8_t>(BlueOf(rgb))};
}

// A literal string's bytes: backslash doubled, parentheses escaped.
QByteArray Escape(QByteArray bytes) {
  // The backslash must be replaced first; done last, it would double the backslashes just put
  // before the parentheses. The text (a\b) becomes \(a\\b\).
  bytes.replace("\\", "\\\\");
  bytes.replace("(", "\\(");
  bytes.replace(")", "\\)");
  return bytes;
}

// An information string: Latin-1 when it fits, else UTF-16 with its mark.
QByteArray InfoString(const QString& text) {
  bool latin1 = true;
  for (QChar c : text)
    if (c.unicode() > 0xFF) latin1 = false;
  if (latin1) return Escape(text.toLatin1());
  // The length is passed explicitly and the characters follow high byte first, as the mark FE FF
  // announces.
  QByteArray bytes("\xFE\xFF", 2);
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() >> 8));
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
  }
  // Escaping works on the encoded bytes, since half of a UTF-16 unit can equal a delimiter: U+5C0F
  // starts with 5C, the code of a backslash.
  return Escape(bytes);
}

// Tests a range of the enumeration, so the shape kinds must stay together between rgkRectangle and
// rgkRightDiagonal; a kind inserted there would be drawn as a shape, as a horizontal line unless
// ShapeOf knows it.
bool IsShapeKind(TRgGraphicKind kind) {
  const int k = static_cast<int>(kind);
  return k >= static_cast<int>(TRgGraphicKind::rgkRectangle) && k <= static_cast<int>(TRgGraphicKind::rgkRightDiagonal);
}

TPDFShapeType ShapeOf(TRgGraphicKind kind) {
  switch (kind) {
    case TRgGraphicKind::rgkRectangle: return TPDFShapeType::S_BOX;
    case TRgGraphicKind::rgkCircle: return TPDFShapeType::S_CIRCLE;
    case TRgGraphicKind::rgkVertLine: return TPDFShapeType::S_VLINE;
    case TRgGraphicKind::rgkHorLine: return TPDFShapeType::S_HLINE;
    case TRgGraphicKind::rgkTopAndBottom: return TPDFShapeType::S_TOPBOTTOM;
    case TRgGraphicKind::rgkRightAndLeft: return TPDFShapeType::S_LEFTRIGHT;
    // The rounded corners are not reproduced: the shape is drawn as a plain box.
    case TRgGraphicKind::rgkRoundRect: return TPDFShapeType::S_BOX;
    case TRgGraphicKind::rgkLeftDiagonal: return TPDFShapeType::S_LEFTDIAG;
    case TRgGraphicKind::rgkRightDiagonal: return TPDFShapeType::S_RIGHTDIAG;
    default: return TPDFShapeType::S_HLINE;
  }
}

const char* const kBaseFamilies[] = {"Courier", "Helvetica", "Times", "Symbol", "ZapfDingbats"};

}  // namespace

// --- the abstract writer -----------------------------------------------------

void TRgPAbstractExportFilter::CreateStream(const QString& fileName) {
  // A file name decides the target: with one, OpenOutput supplies the stream; without one, the
  // document goes into a memory buffer that this object owns.
  OwnsStream = !fileName.isEmpty();
  if (OwnsStream) {
    OutputStream = &OpenOutput();
    return;
  }
  memory_ = std::make_unique<QBuffer>();
  memory_->open(QIODevice::WriteOnly);
  OutputStream = memory_.get();
}

// A run into memory keeps its buffer for the caller to read.
void TRgPAbstractExportFilter::CloseStream() {
  if (OwnsStream) OutputStream = nullptr;
}

void TRgPAbstractExportFilter::ProcessPage() { pageDone_ = true; }

void TRgPAbstractExportFilter::WriteToStream(QByteArrayView text) {
  // Guards against writing before Start or after Discard, when there is no stream.
  if (!OutputStream) throw ERgReportError(QStringLiteral("Cannot write \"%1\": no output").arg(FileName()));
  // A short count is treated as a failure as well, for instance on a full disk, so that a
  // truncated document does not pass for a finished one.
  if (OutputStream->write(text.data(), text.size()) != text.size())
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName(), OutputStream->errorString()));
}

// The line end is two bytes, which is why the byte counts kept elsewhere add 2 to a line's length.
// Changing it here alone would falsify stream lengths and object offsets.
void TRgPAbstractExportFilter::WriteLnToStream(QByteArrayView text) {
  WriteToStream(text);
  WriteToStream("\r\n");
}

// --- the PDF writer ----------------------------------------------------------

TRgPDFDocumentFilter::TRgPDFDocumentFilter(const QString& fileName) : TRgPAbstractExportFilter(fileName) {
  // Each entry maps a face to a family, separated by a colon; StandardFontName searches the list
  // in order when fonts are substituted.
  FontFamilyMap << QStringLiteral("Arial:Helvetica") << QStringLiteral("Times New Roman:Times")
                << QStringLiteral("Courier New:Courier");
  SetDocumentInfo(kProductName, QString(), QString(), QString());
}

TRgPDFDocumentFilter::~TRgPDFDocumentFilter() = default;

// The printer whose resolution and offsets the run uses: the owning report's if it has one, else
// the global one. The result can be null, and callers test for it.
reports::TRgReportPrinter* TRgPDFDocumentFilter::RunPrinter() const {
  if (Owner && Owner->Printer()) return Owner->Printer();
  return ReportRgPrinter;
}

void TRgPDFDocumentFilter::ProcessPage() {
  TRgPAbstractExportFilter::ProcessPage();
  StorePage();
}

// The sizes arrive in tenths of a millimetre: 2970 becomes 841.89 points. A size that is not
// positive leaves the page size as it stands, and StartPage takes the size from the owning report
// when there is one.
void TRgPDFDocumentFilter::Start(int paperWidth, int paperLength, const reports::TRgExportFont* font) {
  TRgPAbstractExportFilter::Start(paperWidth, paperLength, font);
  if (paperWidth > 0 && paperLength > 0) {
    PageWidthPt = paperWidth * 0.1 * kPointsPerMm;
    PageHeightPt = paperLength * 0.1 * kPointsPerMm;
  }
  CreateStream(FileName());
}

// Dropping the pointer makes a later write throw in WriteToStream.
void TRgPDFDocumentFilter::Discard() {
  TRgPAbstractExportFilter::Discard();
  OutputStream = nullptr;
}

// Both shifts are used as points and take effect when StartPage next runs; a page already open
// keeps its adjustments.
void TRgPDFDocumentFilter::SetMargins(int top, int left) {
  TopShift = top;
  LeftShift = left;
}

// Affects items added to the page that is open. StartPage sets both adjustments anew from TopShift
// and LeftShift, and an owning report also replaces the page size, so these values do not all
// carry over to the next page.
void TRgPDFDocumentFilter::SetPageParams(double width, double height, double top, double topAdjust, double leftAdjust) {
  PageWidthPt = width;
  PageHeightPt = height;
  TopShift = static_cast<int>(std::lround(top));
  TopAdjustPt = topAdjust;
  LeftAdjustPt = leftAdjust;
}

void TRgPDFDocumentFilter::SetDocumentInfo(const QString& creator, const QString& author, const QString& title,
                                           const QString& subject) {
  InfoCreator = creator;
  InfoAuthor = author;
  InfoTitle = title;
  InfoSubject = subject;
}

// The flag must be cleared first, because Finish returns at once while it is set. Until then the
// pages of successive reports gather in pages_.
void TRgPDFDocumentFilter::EndConcat() {
  ConcatenationOn = false;
  Finish();
}

// --- pages -------------------------------------------------------------------

void TRgPDFDocumentFilter::StartPage() {
  ++PageCounter;
  if (const reports::TRgReportPrinter* printer = RunPrinter();
      printer && printer->XFactor() > 0 && printer->YFactor() > 0) {
    // The factors are taken as pixels per tenth of a millimetre. At 600 dots per inch the factor
    // is about 2.362, which gives 0.0423 mm or 0.12 points per pixel. Without a usable printer the
    // previous factors stay.
    mmPerPixelX_ = 1 / (printer->XFactor() * 10);
    mmPerPixelY_ = 1 / (printer->YFactor() * 10);
    pointsPerPixelX_ = mmPerPixelX_ * kPointsPerMm;
    pointsPerPixelY_ = mmPerPixelY_ * kPointsPerMm;
  }
  if (Owner) {
    const reports::TRgPage& page = Owner->Page;
    PageWidthPt = std::round(page.Stored(reports::TRgPage::kWidth)) * 0.1 * kPointsPerMm;
    PageHeightPt = std::round(page.Stored(reports::TRgPage::kLength)) * 0.1 * kPointsPerMm;
  }
  // Set on each new page, so changes made by SetPageParams end with the page they were made on.
  TopAdjustPt = TopShift;
  LeftAdjustPt = LeftShift;
  Page page;
  page.width = PageWidthPt;
  page.height = PageHeightPt;
  // The page must be in pages_ before anything is drawn, since PTWrite and GRWrite append to the
  // last entry.
  pages_.push_back(std::move(page));
  PageIsOpen = true;
}

// Closes the text object whose opening "BT" WriteFile adds in front of the page's text lines; the
// two must stay paired.
void TRgPDFDocumentFilter::FinishPage() {
  PTWrite("ET");
  PageIsOpen = false;
}

// Keeps the line for WriteFile and counts its bytes with the line end, because an uncompressed
// stream states its length before its content. Append to page.text through here, or that length
// goes wrong.
void TRgPDFDocumentFilter::PTWrite(QByteArray line) {
  Page& page = pages_.back();
  page.textBytes += line.size() + 2;
  page.text.push_back(std::move(line));
}

void TRgPDFDocumentFilter::GRWrite(QByteArray line) {
  Page& page = pages_.back();
  page.graphicsBytes += line.size() + 2;
  page.graphics.push_back(std::move(line));
}

void TRgPDFDocumentFilter::NewPage() {
  // While the flag is set, a call just clears it. The first item opens its page by itself, so a
  // page request ahead of it would otherwise leave an empty page in front.
  if (FirstNewPagePending) {
    FirstNewPagePending = false;
    return;
  }
  TPDFItemRec item;
  item.ItemType = TPDFItemType::IT_NEWPAGE;
  AddPDFItem(item);
}

// The page is opened before the adjustments are added, since StartPage sets them. This is the
// common way in for texts, shapes and page breaks, so the margin is added once; callers pass
// positions without it.
void TRgPDFDocumentFilter::AddPDFItem(TPDFItemRec item) {
  if (!PageIsOpen) StartPage();
  item.PosY += TopMarginPt + TopAdjustPt;
  item.PosX += LeftAdjustPt;
  ProcessItem(item);
}

void TRgPDFDocumentFilter::ProcessItem(const TPDFItemRec& item) {
  // PDF counts y upward from the bottom edge, the report downward from the top. On a page 841.89
  // points high, a PosY of 100 gives 741.89 when VerticalShift is 0.
  const double y = PageHeightPt - item.PosY + VerticalShift;
  switch (item.ItemType) {
    case TPDFItemType::IT_INVALID: throw ERgReportError(QStringLiteral("Internal error: IT_INVALID"));
    case TPDFItemType::IT_NEWPAGE:
      FinishPage();
      StartPage();
      break;
    case TPDFItemType::IT_TEXT: ProcessText(item, y); break;
    case TPDFItemType::IT_GRAPHIC: ProcessGraphic(item, y); break;
    case TPDFItemType::IT_IMAGE: ProcessImage(item, y); break;
  }
}

// --- texts -------------------------------------------------------------------

void TRgPDFDocumentFilter::TextOut(double x, double y, const reports::TRgExportFont& font, vandrel::Color,
                                   reports::TRgAlignment alignment, const QString& text) {
  // Opened here and not left to AddPDFItem, because the factors used for the position below are
  // set in StartPage.
  if (!PageIsOpen) StartPage();
  double px = std::round(x), py = std::round(y);
  if (const reports::TRgReportPrinter* printer = RunPrinter()) {
    px = printer->XPos(x);
    py = printer->YPos(y);
  }
  TPDFFontKey key;
  key.Face = font.Name;
  key.Bold = font.Style & reports::fsBold;
  key.Italic = font.Style & reports::fsItalic;
  key.CharSet = font.CharSet;
  const int index = RegisterFont(key);
  // Sizes are whole points from here on, for measuring as well as for the file, so 8.5 is both
  // measured and written as 9.
  const int pointSize = static_cast<int>(std::lround(font.Points));
  // Widths and the ascent come from the font the document writes, so the
  // text sits where the reader draws it.
  double widthPt = 0, ascentPt = pointSize;
  // Left-aligned text needs no width, so measuring the string is spared for it.
  const bool needWidth = alignment != reports::TRgAlignment::taLeftJustify;
  try {
    const TTFontrec& measured = MeasuredFont(index);
    ascentPt = measured.Ascent * pointSize / 1000.0;
    if (needWidth) widthPt = TextWidth(key, index, text, pointSize);
  } catch (const ERgReportError&) {
    // Finish measures every font again and reports the error there, before
    // the file's first byte.
  }
  // The width is turned back into pixels because px is still in pixels. With 0.12 points per
  // pixel, a text 60 points wide moves left by 500 pixels when right-aligned and by 250 when
  // centred. Without a factor the text is not moved.
  const double widthPx = pointsPerPixelX_ > 0 ? widthPt / pointsPerPixelX_ : 0;
  if (alignment == reports::TRgAlignment::taRightJustify) px -= widthPx;
  if (alignment == reports::TRgAlignment::taCenter) px -= std::trunc(widthPx / 2);

  TPDFItemRec item;
  item.ItemType = TPDFItemType::IT_TEXT;
  item.Angle = font.Orientation / 10.0;
  // The position is the top of the text; the baseline lies the ascent below,
  // along the text's own downward direction.
  const double a = item.Angle / 180.0 * std::numbers::pi;
  // With an ascent of 9 points, upright text moves down by 9. At an Orientation of 900, which is
  // 90 degrees, the sine is 1 and the cosine 0, so the shift goes 9 points to the right instead.
  item.PosX = px * pointsPerPixelX_ + ascentPt * std::sin(a);
  item.PosY = py * pointsPerPixelY_ + ascentPt * std::cos(a);
  item.ItemText = text;
  item.FaceName = font.Name;
  item.CharsetNo = static_cast<std::uint8_t>(font.CharSet);
  item.PointSize = pointSize;
  item.FillColor = ToPdfColor(font.Color);
  item.IsBold = key.Bold;
  item.IsItalic = key.Italic;
  item.IsUnderline = font.Style & reports::fsUnderline;
  item.IsStrikeOut = font.Style & reports::fsStrikeOut;
  AddPDFItem(item);
}

// Returns the position of the font in fontKeys_, adding it when new; upper and lower case count as
// equal. Indexes are already written into page lines as resource names, so entries must not be
// removed or reordered.
int TRgPDFDocumentFilter::RegisterFont(const TPDFFontKey& key) {
  const QString text = key.Key();
  for (int i = 0; i < fontKeys_.size(); ++i)
    if (fontKeys_.at(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  fontKeys_.append(text);
  return static_cast<int>(fontKeys_.size() - 1);
}

const TTFontrec& TRgPDFDocumentFilter::MeasuredFont(int index) {
  // A font is measured at its first use and kept. When MeasureFont throws, the slot stays empty
  // and the next call tries again. The reference returned is valid until WriteFile clears the
  // cache.
  auto& slot = measured_[index];
  if (!slot)
    slot = std::make_unique<TTFontrec>(
        MeasureFont(TPDFFontKey::FromKey(fontKeys_.at(index)), WidthOverrides, EncodingOverrides));
  return *slot;
}

// Follows the same choice as ProcessText: text that fits the font's code page is measured with the
// simple font, other text with the runs of the composite fonts. Were the two to differ, aligned
// and underlined text would be measured with another font than the one drawn. A run Width is in
// thousandths of the size: 1000 at 12 points is 12 points.
double TRgPDFDocumentFilter::TextWidth(const TPDFFontKey& key, int index, const QString& text, int pointSize) {
  if (const std::optional<QByteArray> codes = TextInCodePage(text, FontCodePage(key)))
    return TextWidthPoints(MeasuredFont(index), *codes, pointSize);
  double width = 0;
  for (const TPDFCompositeFonts::Run& run : composite_.Runs(key, text)) width += run.Width * pointSize / 1000.0;
  return width;
}

// The lines are filled rectangles among the page's graphics, not its text. They therefore set
// their own colour and position, enclosed in "q" and "Q" so that neither reaches the graphics
// after them.
void TRgPDFDocumentFilter::ProcessTextLines(const TPDFItemRec& item, const TPDFFontKey& key, int index, double y) {
  if (!item.IsUnderline && !item.IsStrikeOut) return;
  TTFontrec metrics;
  double width = 0;
  try {
    metrics = MeasuredFont(index);
    width = TextWidth(key, index, item.ItemText, item.PointSize);
  } catch (const ERgReportError&) {
    return;  // Finish reports the font
  }
  if (width <= 0) return;
  const double a = item.Angle / 180.0 * std::numbers::pi;
  const double c = std::cos(a), s = std::sin(a), size = item.PointSize / 1000.0;
  // In the text's own frame: x along the baseline, y up from it.
  GRWrite("q " + Fixed(c, 4) + " " + Fixed(s, 4) + " " + Fixed(-s, 4) + " " + Fixed(c, 4) + " " +
          Int(Trunc(item.PosX)) + " " + Int(Trunc(y)) + " cm");
  GRWrite(ColourLine(item.FillColor) + " rg");
  const auto bar = [&](int position, int thickness) {
    // The position is the middle of the bar. At 10 points, a position of -100 with a thickness of
    // 50 gives a bar starting 1.25 below the baseline and 0.50 high.
    GRWrite("0 " + Fixed((position - thickness / 2.0) * size, 2) + " " + Fixed(width, 2) + " " +
            Fixed(thickness * size, 2) + " re f");
  };
  if (item.IsUnderline) bar(metrics.UnderlinePosition, metrics.UnderlineThickness);
  if (item.IsStrikeOut) bar(metrics.StrikeoutPosition, metrics.StrikeoutThickness);
  GRWrite("Q");
}

int TRgPDFDocumentFilter::FontCodePage(const TPDFFontKey& key) const {
  // Substituted fonts are written with WinAnsiEncoding, which is code page 1252, so their text has
  // to be encoded that way whatever its character set says.
  return FontMode == TFontHandling::fhSubstitute ? 1252 : CodePageOfCharset(key.CharSet);
}

void TRgPDFDocumentFilter::ProcessText(const TPDFItemRec& item, double y) {
  TPDFFontKey key;
  key.Face = item.FaceName;
  key.Bold = item.IsBold;
  key.Italic = item.IsItalic;
  key.CharSet = item.CharsetNo;
  // The key is rebuilt from the item with the same parts TextOut used, so this finds the font
  // registered there.
  const int index = RegisterFont(key);
  const double a = item.Angle / 360.0 * 2 * std::numbers::pi;
  const double c = std::cos(a), s = std::sin(a);
  // The rotation and the baseline's start as a text matrix. Upright text has 1 0 0 1; at 90
  // degrees the four numbers are 0, 1, -1 and 0.
  const QByteArray matrix = " " + Fixed(c, 4, 6) + " " + Fixed(s, 4, 6) + " " + Fixed(-s, 4, 6) + " " + Fixed(c, 4, 6) +
                            "  " + Int(Trunc(item.PosX)) + " " + Int(Trunc(y)) + " Tm ";
  PTWrite(ColourLine(item.FillColor) + " rg");
  ProcessTextLines(item, key, index, y);
  if (const std::optional<QByteArray> codes = TextInCodePage(item.ItemText, FontCodePage(key))) {
    std::array<bool, 256>& used = usedCodes_[index];
    // Remembers which codes occur, from which SubsetFontFile picks the glyphs to embed. A code
    // shown without being marked here could lack its glyph in the file.
    for (char code : *codes) used[static_cast<unsigned char>(code)] = true;
    PTWrite("/" + ResourceName(index) + " " + Int(item.PointSize) + " Tf");
    PTWrite(matrix + "(" + Escape(*codes) + ") Tj");
    return;
  }
  // Each run continues where the one before it ended.
  bool first = true;
  // The text does not fit the code page as a whole, so the composite fonts draw it all, split into
  // runs. Only the first run carries the matrix: showing a string moves the text position to its
  // end, and repeating the matrix would print the runs over each other.
  for (const TPDFCompositeFonts::Run& run : composite_.Runs(key, item.ItemText)) {
    PTWrite("/" + TPDFCompositeFonts::ResourceName(run.Font) + " " + Int(item.PointSize) + " Tf");
    PTWrite((first ? matrix : QByteArray()) + "<" + run.Codes.toHex().toUpper() + "> Tj");
    first = false;
  }
}

// --- graphics ----------------------------------------------------------------

void TRgPDFDocumentFilter::ProcessGraphic(const TPDFItemRec& item, double y) {
  const double X = item.PosX, W = item.BoxWidth, H = item.BoxHeight, LW = item.LineWidth;
  // Circles and lines get a width without decimals, so a pen of 0.12 points is written as 0, which
  // PDF takes as the thinnest line the device can draw. The box below writes 0.12 instead.
  const QByteArray strokeWidth = Fixed(LW, 0, 2) + " w";
  const auto line = [&](double x0, double y0, double x1, double y1) {
    GRWrite(Int(Trunc(x0)) + " " + Int(Trunc(y0)) + " m " + Int(Trunc(x1)) + " " + Int(Trunc(y1)) + " l s");
  };
  const auto strokeStart = [&] {
    GRWrite(strokeWidth);
    GRWrite(ColourLine(item.PenColor) + " RG");
  };
  // Applies to circles and boxes. The line shapes go through strokeStart and take the pen colour
  // even for a filled item.
  const QByteArray colour = item.Filled ? ColourLine(item.FillColor) + " rg" : ColourLine(item.PenColor) + " RG";
  switch (item.ShapeKind) {
    case TPDFShapeType::S_CIRCLE: {
      GRWrite(strokeWidth);
      GRWrite(colour);
      // Four Bezier curves approximate the ellipse; 0.55229 of the radius is the usual distance of
      // their control points. Here y is the top edge, and the path runs from the top over right,
      // bottom and left back to the top.
      const double rx = W / 2, ry = H / 2, kx = 0.55229 * rx, ky = 0.55229 * ry;
      GRWrite(Fixed(X + rx, 1, 6) + " " + Fixed(y, 1, 6) + " m");
      const double points[5][2] = {{X + rx, y}, {X + W, y - ry}, {X + rx, y - H}, {X, y - ry}, {X + rx, y}};
      for (int q = 0; q < 4; ++q) {
        const double x0 = points[q][0], y0 = points[q][1], x3 = points[q + 1][0], y3 = points[q + 1][1];
        double x1, y1, x2, y2;
        // The direction of travel tells the quarter. For a box 100 wide and high at X 0 and y 100,
        // the first goes from 50,100 to 100,50, falling to the right, and gets the control points
        // 77.6,100 and 100,77.6.
        if (x0 < x3 && y0 < y3) {
          x1 = x0, y1 = y0 + ky, x2 = x3 - kx, y2 = y3;
        } else if (x0 < x3) {
          x1 = x0 + kx, y1 = y0, x2 = x3, y2 = y3 + ky;
        } else if (y0 < y3) {
          x1 = x0 - kx, y1 = y0, x2 = x3, y2 = y3 - ky;
        } else {
          x1 = x0, y1 = y0 - ky, x2 = x3 + kx, y2 = y3;
        }
        QByteArray curve;
        for (double v : {x1, y1, x2, y2, x3, y3}) curve += " " + Fixed(v, 1, 6) + " ";
        curve = curve.trimmed() + " c";
        // Painting comes after the last curve, because the four belong to one path.
        if (q == 3) curve += item.Filled ? " f" : " s";
        GRWrite(curve);
      }
      break;
    }
    // The line shapes lie within the box from y down to y - H: a horizontal line at half its
    // height, a vertical one at half its width.
    case TPDFShapeType::S_HLINE:
      strokeStart();
      line(X, y - H / 2, X + W, y - H / 2);
      break;
    case TPDFShapeType::S_VLINE:
      strokeStart();
      line(X + W / 2, y - H, X + W / 2, y);
      break;
    case TPDFShapeType::S_TOPBOTTOM:
      strokeStart();
      line(X, y, X + W, y);
      line(X, y - H, X + W, y - H);
      break;
    case TPDFShapeType::S_LEFTRIGHT:
      strokeStart();
      line(X, y - H, X, y);
      line(X + W, y - H, X + W, y);
      break;
    case TPDFShapeType::S_RIGHTDIAG:
      strokeStart();
      line(X, y, X + W, y - H);
      break;
    case TPDFShapeType::S_LEFTDIAG:
      strokeStart();
      line(X, y - H, X + W, y);
      break;
    default:
      GRWrite(Fixed(LW, 2) + " w");
      GRWrite(colour);
      // The operator "re" wants the lower left corner, hence y - H. Corner and size are truncated
      // separately.
      GRWrite(Int(Trunc(X)) + " " + Int(Trunc(y - H)) + " " + Int(Trunc(W)) + " " + Int(Trunc(H)) + " re " +
              (item.Filled ? "f" : "s"));
      break;
  }
}

void TRgPDFDocumentFilter::ProcessImage(const TPDFItemRec& item, double y) {
  // A picture smaller than a point still gets a point, so it does not vanish.
  const auto side = [](double v) {
    const int t = Trunc(v);
    return t == 0 && v > 0 ? 1 : t;
  };
  // PDF draws an image into a unit square, which this matrix stretches to the size in points.
  // AddPicture passes the bottom edge as PosY, since the square grows upward from its origin. A
  // side of 0.4 becomes 1, while a side of 0 stays 0.
  GRWrite("q " + Int(side(item.BoxWidth * item.ScaleX)) + " 0 0 " + Int(side(item.BoxHeight * item.ScaleY)) + " " +
          Int(Trunc(item.PosX)) + " " + Int(Trunc(y)) + " cm");
  GRWrite("BI");
  GRWrite("/Width " + Int(item.ImageWidth));
  GRWrite("/Height " + Int(item.ImageHeight));
  GRWrite("/BitsPerComponent 8");
  GRWrite("/ColorSpace /DeviceRGB");
  GRWrite("/Filter [" + item.ImageFilters + "]");
  GRWrite("ID");
  // The data can stand among the text lines of the page because EncodeImage ends with an ASCII85
  // encoding.
  GRWrite(item.ImageData);
  GRWrite("EI");
  GRWrite("Q");
}

void TRgPDFDocumentFilter::AcceptGraphic(double x, double y, const TRgGraphic& graphic) {
  // AddShape and AddPicture multiply by the factors that StartPage sets, and AddPicture also tests
  // against the page's edges.
  if (!PageIsOpen) StartPage();
  if (IsShapeKind(graphic.kind)) {
    AddShape(x, y, graphic, ShapeOf(graphic.kind));
  } else if (graphic.kind == pdfgraphic::rgkHRule) {
    TRgGraphic rule = graphic;
    // AddShape would otherwise add a filled item as well, and a horizontal line is stroked for
    // either kind, so the rule would be drawn twice.
    rule.brush.style = BrushStyle::Clear;
    AddShape(x, y, rule, TPDFShapeType::S_HLINE);
  } else if (graphic.kind == TRgGraphicKind::rgkPicture) {
    AddPicture(x, y, graphic);
  }
}

void TRgPDFDocumentFilter::AddShape(double x, double y, const TRgGraphic& graphic, TPDFShapeType kind) {
  const int w = graphic.bounds.Width(), h = graphic.bounds.Height();
  // A width or height of 0 is allowed here, as a line shape needs no second extent.
  if (w < 0 || h < 0) return;
  TPDFItemRec item;
  item.ItemType = TPDFItemType::IT_GRAPHIC;
  item.ShapeKind = kind;
  item.PosX = x * pointsPerPixelX_;
  item.PosY = y * pointsPerPixelY_;
  // A pen of width 0 counts as one pixel, so the outline gets a positive width.
  item.LineWidth = std::max(graphic.pen.width, 1) * pointsPerPixelX_;
  item.PenColor = ToPdfColor(graphic.pen.color);
  item.FillColor = ToPdfColor(graphic.brush.color);
  item.BoxWidth = w * pointsPerPixelX_;
  item.BoxHeight = h * pointsPerPixelY_;
  // The fill first, the outline over it; each only when its tool draws.
  if (graphic.brush.style != BrushStyle::Clear) {
    item.Filled = true;
    AddPDFItem(item);
  }
  if (graphic.pen.style != PenStyle::Clear) {
    item.Filled = false;
    AddPDFItem(item);
  }
}

void TRgPDFDocumentFilter::AddPicture(double x, double y, const TRgGraphic& graphic) {
  const int w = graphic.bounds.Width(), h = graphic.bounds.Height();
  if (w <= 0 || h <= 0) return;
  // Wholly off the page: nothing to show.
  if ((x + w) * pointsPerPixelX_ + LeftAdjustPt < 0 || x * pointsPerPixelX_ + LeftAdjustPt > PageWidthPt ||
      (y + h) * pointsPerPixelY_ + TopAdjustPt < 0 || y * pointsPerPixelY_ + TopAdjustPt > PageHeightPt)
    return;
  // The pixel size of a picture w x h, reduced to the largest the writer encodes.
  const auto bounded = [](qint64 width, qint64 height) {
    // The sides are multiplied as 64-bit numbers, since the product may exceed an int. The root
    // spreads the reduction evenly over both sides: 8192 x 8192 has four times the allowed pixels,
    // so the factor is 0.5 and the result 4096 x 4096.
    const qint64 pixels = width * height;
    if (pixels <= kMaxImagePixels) return QSize(static_cast<int>(width), static_cast<int>(height));
    const double f = std::sqrt(static_cast<double>(kMaxImagePixels) / static_cast<double>(pixels));
    return QSize(std::max(1, static_cast<int>(width * f)), std::max(1, static_cast<int>(height * f)));
  };
  QImage image;
  // A bitmap takes precedence; the metafile is played only when there is none.
  if (!graphic.bitmap.IsEmpty()) {
    const QImage& source = graphic.bitmap.Image();
    if (graphic.stretch) {
      // A stretched picture keeps its own pixels, because the reader scales it to the box by
      // ScaleX and ScaleY.
      const QSize size = bounded(source.width(), source.height());
      image = size == source.size() ? source : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
      // At its own size in the control's box, cut off at the box.
      const QSize size = bounded(w, h);
      image = QImage(size, QImage::Format_RGB888);
      image.fill(Qt::white);
      QPainter painter(&image);
      // The drawing below is in box pixels; the scale matters when the canvas had to be reduced. A
      // centred picture larger than the box gets negative offsets and is cut on opposite sides.
      painter.scale(static_cast<double>(size.width()) / w, static_cast<double>(size.height()) / h);
      const QPoint at = graphic.center ? QPoint((w - source.width()) / 2, (h - source.height()) / 2) : QPoint(0, 0);
      painter.drawImage(at, source);
    }
  } else if (!graphic.emf.isEmpty()) {
    const QSize size = bounded(w, h);
    image = QImage(size, QImage::Format_RGB888);
    // A metafile need not paint its background, and a new QImage holds undefined pixels, so the
    // canvas is filled first.
    image.fill(Qt::white);
    QPainter painter(&image);
    const auto* data = reinterpret_cast<const std::uint8_t*>(graphic.emf.constData());
    PlayEmf(std::vector<std::uint8_t>(data, data + graphic.emf.size()), painter,
            QRectF(0, 0, size.width(), size.height()));
  }
  if (image.isNull() || image.width() < 1 || image.height() < 1) return;
  TPDFItemRec item;
  item.ItemType = TPDFItemType::IT_IMAGE;
  item.PosX = x * pointsPerPixelX_;
  item.PosY = (y + h) * pointsPerPixelY_;
  // Box size times scale gives back the control's size, whatever the pixel count. For a box 1000
  // pixels wide holding 500 image pixels, at 0.12 points per pixel, that is 60 points times 2, or
  // 120.
  item.BoxWidth = image.width() * pointsPerPixelX_;
  item.BoxHeight = image.height() * pointsPerPixelY_;
  item.ScaleX = static_cast<double>(w) / image.width();
  item.ScaleY = static_cast<double>(h) / image.height();
  item.ImageWidth = image.width();
  item.ImageHeight = image.height();
  std::tie(item.ImageData, item.ImageFilters) = EncodeImage(image, CompressImages);
  AddImageItem(std::move(item));
}

std::pair<QByteArray, QByteArray> TRgPDFDocumentFilter::EncodeImage(const QImage& image, bool compress) {
  const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
  const qsizetype row = static_cast<qsizetype>(rgb.width()) * 3;
  QByteArray pixels;
  pixels.reserve(row * rgb.height());
  // Copied row by row because QImage pads its rows to four bytes: five pixels take 15 bytes but
  // occupy 16, and the padding would shift the following rows.
  for (int y = 0; y < rgb.height(); ++y) pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), row);
  if (!compress) return {ASCII85Encode(pixels), "/ASCII85Decode"};
  // The filters are named in the order a reader applies them, the reverse of the encoding here:
  // LZW first, then ASCII85.
  return {ASCII85Encode(LZWEncode(pixels)), "/ASCII85Decode /LZWDecode"};
}

// --- fonts -------------------------------------------------------------------

void TRgPDFDocumentFilter::AddFontMap(const QString& text) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  const QString entry = colon < 0 ? text.trimmed() + QLatin1Char(':')
                                  : text.left(colon).trimmed() + QLatin1Char(':') + text.mid(colon + 1).trimmed();
  for (QString& existing : FontFamilyMap)
    if (existing.compare(entry, Qt::CaseInsensitive) == 0) {
      existing = entry;
      return;
    }
  FontFamilyMap.append(entry);
}

// The names count in the modes where IsEmbedded reaches them; with substitution or automatic
// embedding the list has no effect.
void TRgPDFDocumentFilter::AddTTFont(const QString& name) {
  if (!EmbeddedFontNames.contains(name, Qt::CaseInsensitive)) EmbeddedFontNames.append(name);
}

// The override enters when a font is measured. A font already measured keeps its old widths for
// placing text until WriteFile measures it again.
void TRgPDFDocumentFilter::AddCustomWidths(const QString& baseName, const QString& widths) {
  WidthOverrides.Add(baseName, widths);
}

void TRgPDFDocumentFilter::AddCustomEncoding(const QString& baseName, const QString& differences) {
  EncodingOverrides.Add(baseName, differences);
}

// One rule for the resources and the objects: a font is embedded when every
// font is, or when AddTTFont named its face or its base name.
bool TRgPDFDocumentFilter::IsEmbedded(int index) const {
  if (FontMode == TFontHandling::fhSubstitute) return false;
  if (FontMode == TFontHandling::fhAutoEmbed) return true;
  const TPDFFontKey key = TPDFFontKey::FromKey(fontKeys_.at(index));
  return EmbeddedFontNames.contains(key.Face.trimmed(), Qt::CaseInsensitive) ||
         EmbeddedFontNames.contains(key.BaseName(), Qt::CaseInsensitive);
}

int TRgPDFDocumentFilter::FontObjectCount(int index) const {
  // A substituted font is one object; otherwise there is the font and its descriptor, and for an
  // embedded one also the font file and its length. WriteFile plans the object numbers from these
  // counts and WriteFonts advances by them, so they must match the objects written there.
  if (FontMode == TFontHandling::fhSubstitute) return 1;
  return IsEmbedded(index) ? 4 : 2;
}

QString TRgPDFDocumentFilter::StandardFontName(const TPDFFontKey& key) const {
  QString family;
  bool found = false;
  // The first entry that begins with the face wins, so the order of the map matters.
  for (const QString& entry : FontFamilyMap)
    if (entry.startsWith(key.Face.trimmed(), Qt::CaseInsensitive)) {
      family = entry.mid(entry.indexOf(QLatin1Char(':')) + 1);
      found = true;
      break;
    }
  // A family is reduced to the part before its first hyphen and must then be a base family.
  // Without an entry or a match the result stays Courier.
  family = family.section(QLatin1Char('-'), 0, 0);
  QString standard = QStringLiteral("Courier");
  if (found)
    for (const char* base : kBaseFamilies)
      if (family.compare(QLatin1String(base), Qt::CaseInsensitive) == 0) standard = QLatin1String(base);
  // Style names differ by family: a bold Arial gives Helvetica-Bold, an italic one
  // Helvetica-Oblique, and a bold italic Times New Roman gives Times-BoldItalic. Plain Times has a
  // suffix of its own.
  if (key.Bold || key.Italic) {
    standard += QLatin1Char('-');
    if (key.Bold) standard += QStringLiteral("Bold");
    if (key.Italic)
      standard += (standard.startsWith(QStringLiteral("Helvetica")) || standard.startsWith(QStringLiteral("Courier")))
                      ? QStringLiteral("Oblique")
                      : QStringLiteral("Italic");
  } else if (standard == QStringLiteral("Times")) {
    standard = QStringLiteral("Times-Roman");
  }
  return standard;
}

// --- the file ------------------------------------------------------------------

void TRgPDFDocumentFilter::Finish() {
  // While reports are being joined, this leaves pages and stream as they are; EndConcat does the
  // writing.
  if (ConcatenationOn) return;
  // A run that drew nothing still gets one blank page, as WriteFile reads the first entry of
  // pages_.
  if (!PageIsOpen) StartPage();
  try {
    WriteFile();
  } catch (...) {
    // A failed write gives up the output before the error goes on to the caller.
    Discard();
    throw;
  }
  CloseStream();
  TRgPAbstractExportFilter::Finish();
}

void TRgPDFDocumentFilter::WriteObjectStart(int number) {
  // Offsets are stored by order of writing and the cross-reference table numbers them from 1.
  // Objects must therefore be started in ascending order without gaps, and written_ must equal the
  // bytes output so far.
  objectOffsets_.push_back(written_);
  const QByteArray line = Int(number) + " 0 obj";
  WriteLnToStream(line);
  written_ += line.size() + 2;
}

QByteArray TRgPDFDocumentFilter::PdfDate() const {
  const QDateTime time = CreationTime.isValid() ? CreationTime : QDateTime::currentDateTime();
  const int offset = time.offsetFromUtc();
  // The offset is in seconds: 19800 is 330 minutes and is written as +05'30'. The sign is handled
  // apart, so the division works on a positive number.
  const int minutes = std::abs(offset) / 60;
  QByteArray zone = offset == 0 ? QByteArray("Z")
                                : QByteArray(offset > 0 ? "+" : "-") + Int(minutes / 60).rightJustified(2, '0') + "'" +
                                      Int(minutes % 60).rightJustified(2, '0') + "'";
  return "D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone;
}

void TRgPDFDocumentFilter::WriteFile() {
  if (PageIsOpen) FinishPage();
  // Measured afresh, so widths and encodings added after a font was first used reach the file.
  measured_.clear();
  // The fonts are measured before anything is written: a font that cannot be
  // read stops the file before its first byte.
  if (FontMode != TFontHandling::fhSubstitute)
    for (int i = 0; i < fontKeys_.size(); ++i) MeasuredFont(i);
  written_ = 0;
  objectOffsets_.clear();
  const auto line = [this](const QByteArray& text) {
    WriteLnToStream(text);
    written_ += text.size() + 2;
  };
  // The numbers are fixed before writing, as earlier objects refer to later ones. Objects 1 to 3
  // are catalog, outlines and page tree, then come two per page, the fonts, the information and
  // the procedure set. With two pages and one embedded font, the pages take 4 to 7, the font 8 to
  // 11, the information 12 and the procedure set 13.
  const int pageCount = static_cast<int>(pages_.size());
  int fontObjects = 0;
  std::vector<int> fontFirstObject;
  for (int i = 0; i < fontKeys_.size(); ++i) {
    fontFirstObject.push_back(2 * pageCount + 4 + fontObjects);
    fontObjects += FontObjectCount(i);
  }
  const int compositeFirstObject = 2 * pageCount + 4 + fontObjects;
  fontObjects += composite_.Count() * TPDFCompositeFonts::kObjectsPerFont;
  const int infoObject = 2 * pageCount + fontObjects + 4;
  const int procSetObject = infoObject + 1;

  line("%PDF-1.3");
  line(QByteArray("%\xC5\xAD\x6F\x81", 5));

  WriteObjectStart(1);
  for (const char* l : {"<<", "/Type /Catalog", "/Pages 3 0 R", "/Outlines 2 0 R",
                        "/ViewerPreferences << /HideToolbar false /FitWindow true >>", ">>", "endobj"})
    line(l);
  WriteObjectStart(2);
  for (const char* l : {"<<", "/Type /Outlines", "/Count 0", ">>", "endobj"}) line(l);

  WriteObjectStart(3);
  line("<<");
  line("/Type /Pages");
  line("/Count " + Int(pageCount));
  QByteArray kids = "/Kids [";
  // Page objects have the even numbers from 4, each followed by its content stream.
  for (int i = 0; i < pageCount; ++i) kids += Int(4 + 2 * i) + " 0 R ";
  kids.chop(1);
  line(kids + "]");
  line("/MediaBox [0 0 " + Int(Trunc(pages_.front().width)) + " " + Int(Trunc(pages_.front().height)) + "]");
  // The resources stand at the page tree, from which the pages inherit them; so one font list
  // serves the whole document.
  line("/Resources << ");
  line("/Font << ");
  for (int i = 0; i < fontKeys_.size(); ++i)
    line("  /" + ResourceName(i) + " " + Int(fontFirstObject[static_cast<std::size_t>(i)]) + " 0 R ");
  for (int i = 0; i < composite_.Count(); ++i)
    line("  /" + TPDFCompositeFonts::ResourceName(i) + " " +
         Int(compositeFirstObject + i * TPDFCompositeFonts::kObjectsPerFont) + " 0 R ");
  line("  >>");
  line("/ProcSet " + Int(procSetObject) + " 0 R");
  line(">>");
  line(">>");
  line("endobj");

  for (int i = 0; i < pageCount; ++i) {
    const Page& page = pages_[static_cast<std::size_t>(i)];
    WriteObjectStart(4 + 2 * i);
    line("<<");
    line("/Type /Page");
    line("/Parent 3 0 R");
    line("/Contents " + Int(5 + 2 * i) + " 0 R");
    line("/MediaBox [0 0 " + Int(Trunc(page.width)) + " " + Int(Trunc(page.height)) + "]");
    line(">>");
    line("endobj");
    WriteObjectStart(5 + 2 * i);
    if (CompressStreams) {
      QByteArray content;
      content.reserve(page.textBytes + page.graphicsBytes + 4);
      const auto lines = [&](const std::vector<QByteArray>& list) {
        for (const QByteArray& l : list) content += l + "\r\n";
      };
      // Either order keeps the graphics outside the text object, as page.text ends with "ET". What
      // is written later covers what came before.
      if (TextBeforeGraphics) {
        content += "BT\r\n";
        lines(page.text);
        lines(page.graphics);
      } else {
        lines(page.graphics);
        content += "BT\r\n";
        lines(page.text);
      }
      const QByteArray packed = FlateEncode(content);
      // The compressed length is known only after packing, so the content is built in memory
      // first. The line end written after the data is not part of the length.
      line("<< /Length " + Int(packed.size()) + " /Filter /FlateDecode >>");
      line("stream");
      WriteToStream(packed);
      written_ += packed.size();
      line("");
    } else {
      // The 4 stands for "BT" and its line end, which PTWrite did not count.
      line("<< /Length " + Int(page.textBytes + page.graphicsBytes + 4) + " >>");
      line("stream");
      const auto lines = [&](const std::vector<QByteArray>& list) {
        for (const QByteArray& l : list) line(l);
      };
      if (TextBeforeGraphics) {
        line("BT");
        lines(page.text);
        lines(page.graphics);
      } else {
        lines(page.graphics);
        line("BT");
        lines(page.text);
      }
    }
    line("endstream");
    line("endobj");
  }

  WriteFonts(2 * pageCount + 4);
  WriteCompositeFonts(compositeFirstObject);

  WriteObjectStart(infoObject);
  line("<<");
  line("/CreationDate (" + PdfDate() + ")");
  line("/Producer (" + InfoString(kProductName) + " PDF Export)");
  line("/Subject (" + InfoString(InfoSubject) + " )");
  line("/Creator (" + InfoString(InfoCreator) + ")");
  // A document without a title of its own is titled as the report it holds.
  const QString title = InfoTitle.isEmpty() && Owner ? Owner->ReportTitle : InfoTitle;
  line("/Title (" + InfoString(title) + ")");
  line("/Author (" + InfoString(InfoAuthor) + ")");
  line(">>");
  line("endobj");
  WriteObjectStart(procSetObject);
  line("[/PDF /Text]");
  line("endobj");

  // Taken before the table's own first line, since startxref must point at the word "xref".
  const qint64 xref = written_;
  const int objects = static_cast<int>(objectOffsets_.size());
  line("xref");
  line("0 " + Int(objects + 1));
  line("0000000000 65535 f");
  // Ten digits, the rest of the entry and the two-byte line end make 20 bytes, the length the
  // format prescribes for an entry.
  for (qint64 offset : objectOffsets_) line(Int(offset).rightJustified(10, '0') + " 00000 n");
  line("trailer");
  line("<<");
  // Counts the free entry 0 along with the objects, hence one more than were written.
  line("/Size " + Int(objects + 1));
  line("/Root 1 0 R");
  line("/Info " + Int(infoObject) + " 0 R");
  line(">>");
  line("startxref");
  line(Int(xref));
  line("%%EOF");
}

void TRgPDFDocumentFilter::WriteFonts(int firstObject) {
  // Must equal the first font number WriteFile planned, or the page resources point at the wrong
  // objects.
  int n = firstObject;
  const auto line = [this](const QByteArray& text) {
    WriteLnToStream(text);
    written_ += text.size() + 2;
  };
  for (int k = 0; k < fontKeys_.size(); ++k) {
    const TPDFFontKey key = TPDFFontKey::FromKey(fontKeys_.at(k));
    if (FontMode == TFontHandling::fhSubstitute) {
      WriteObjectStart(n++);
      line("<<");
      line("/Type /Font");
      line("/Subtype /Type1");
      line("/Name /" + ResourceName(k));
      line("/BaseFont /" + StandardFontName(key).toLatin1());
      line("/Encoding /WinAnsiEncoding");
      line(">>");
      line("endobj");
      continue;
    }
    const TTFontrec& font = MeasuredFont(k);
    const bool embedded = IsEmbedded(k);
    const QByteArray fontFile = embedded ? SubsetFontFile(k, font) : QByteArray();
    // A subset's name starts with a tag of six capitals.
    const QByteArray tag = embedded && fontFile.size() != font.FontFile.size() ? SubsetTag(fontFile) : QByteArray();
    WriteObjectStart(n);
    line("<<");
    line("/Type /Font");
    line("/Subtype /TrueType");
    line("/Name /" + ResourceName(k));
    line("/BaseFont /" + tag + key.BaseName().toLatin1());
    line("/FirstChar " + Int(font.FirstChar));
    line("/LastChar " + Int(font.LastChar));
    line("/Widths [ ");
    QByteArray widths;
    for (int w : font.Widths) widths += Int(w) + " ";
    line(widths + " ]");
    line("/Encoding " + font.Encoding);
    line("/FontDescriptor " + Int(n + 1) + " 0 R");
    line(">>");
    line("endobj");
    WriteObjectStart(n + 1);
    line("<<");
    line("/Type /FontDescriptor");
    line("/Ascent " + Int(font.Ascent));
    line("/Descent " + Int(font.Descent));
    line("/Flags " + Int(font.Flags));
    line("/FontBBox [ " + Int(font.BBox[0]) + " " + Int(font.BBox[1]) + " " + Int(font.BBox[2]) + " " +
         Int(font.BBox[3]) + " ]");
    line("/FontName /" + ResourceName(k));
    const double angle = font.ItalicAngle;
    // Whole angles are written as integers, others with two decimals: -12 and -12.50.
    line("/ItalicAngle " + (angle == std::trunc(angle) ? Int(static_cast<qint64>(angle)) : Fixed(angle, 2)));
    if (embedded) line("/FontFile2 " + Int(n + 2) + " 0 R");
    line(">>");
    line("endobj");
    if (embedded) {
      const QByteArray data = CompressStreams ? FlateEncode(fontFile) : fontFile;
      WriteObjectStart(n + 2);
      line("<<");
      // The length of the stored data is an object of its own, n + 3. Length1 is the size of the
      // font unpacked, so uncompressed data can refer to the same object for both.
      if (CompressStreams)
        line("/Length " + Int(n + 3) + " 0 R /Length1 " + Int(fontFile.size()) + " /Filter /FlateDecode ");
      else
        line("/Length " + Int(n + 3) + " 0 R /Length1 " + Int(n + 3) + " 0 R ");
      line(">>");
      line("stream");
      WriteToStream(data);
      written_ += data.size();
      line("");
      line("endstream");
      line("endobj");
      WriteObjectStart(n + 3);
      line("   " + Int(data.size()));
      line("endobj");
    }
    n += FontObjectCount(k);
  }
}

QByteArray TRgPDFDocumentFilter::SubsetFontFile(int index, const TTFontrec& font) const {
  const TPDFFontKey key = TPDFFontKey::FromKey(fontKeys_.at(index));
  // A custom encoding names glyphs the code page does not say: the whole face.
  if (EncodingOverrides.KeyExists(key.BaseName())) return font.FontFile;
  // A face that cannot be parsed or a code page without a character table also leads to embedding
  // the whole file.
  const std::optional<TrueTypeFace> face = TrueTypeFace::Read(font.FontFile);
  const std::optional<std::array<char16_t, 256>> characters = CodePageCharacters(FontCodePage(key));
  if (!face || !characters) return font.FontFile;
  // Glyph 0, which stands for a missing character, goes first, as a font needs it there.
  // Characters sharing a glyph add it once.
  std::vector<std::uint16_t> glyphs{0};
  const auto used = usedCodes_.find(index);
  for (int code = 0; used != usedCodes_.end() && code < 256; ++code) {
    if (!used->second[static_cast<std::size_t>(code)]) continue;
    const std::uint16_t glyph = face->GlyphOf((*characters)[static_cast<std::size_t>(code)]);
    if (std::find(glyphs.begin(), glyphs.end(), glyph) == glyphs.end()) glyphs.push_back(glyph);
  }
  // Accented glyphs may be composed of others, which have to come along. This precedes the map,
  // since a glyph's position in the final list is its number in the subset.
  glyphs = face->WithComponents(std::move(glyphs));
  // Readers find a code's glyph through its character in the subset's map.
  std::map<char32_t, std::uint16_t> map;
  for (int code = 0; used != usedCodes_.end() && code < 256; ++code) {
    if (!used->second[static_cast<std::size_t>(code)]) continue;
    const char16_t c = (*characters)[static_cast<std::size_t>(code)];
    const auto at = std::find(glyphs.begin(), glyphs.end(), face->GlyphOf(c));
    // The first position is the missing glyph, so characters the face lacks get no entry.
    if (at != glyphs.begin()) map.emplace(c, static_cast<std::uint16_t>(at - glyphs.begin()));
  }
  return SubsetTrueType(*face, glyphs, map);
}

void TRgPDFDocumentFilter::WriteCompositeFonts(int firstObject) {
  for (int k = 0; k < composite_.Count(); ++k) {
    const int first = firstObject + k * TPDFCompositeFonts::kObjectsPerFont;
    // The object list must have kObjectsPerFont entries, because WriteFile numbered the following
    // objects by that count.
    const std::vector<QByteArray> objects = composite_.Objects(k, first, CompressStreams);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      WriteObjectStart(first + static_cast<int>(i));
      const QByteArray body = objects[i] + "\r\nendobj\r\n";
      WriteToStream(body);
      written_ += body.size();
    }
  }
}

// --- the component ---------------------------------------------------------------

TRgPDFFilter::TRgPDFFilter() : settings_(std::make_shared<Settings>()) {
  // The function holds the settings by shared pointer, so it stays valid after the component is
  // gone. It reads them whenever a writer is made: changing a setting affects later writers, not
  // those already made.
  const std::shared_ptr<Settings> settings = settings_;
  const auto make = [settings](const QString& fileName) -> std::unique_ptr<reports::TRgExportFilter> {
    auto writer = std::make_unique<TRgPDFDocumentFilter>(fileName);
    writer->CompressImages = settings->compression;
    writer->CompressStreams = settings->compression;
    writer->FontMode = settings->fontHandling;
    return writer;
  };
  reports::RgExportFilterLibrary().AddFilter(
      reports::TRgExportFilterClass{QStringLiteral("TRgPDFDocumentFilter"), make});
  reports::RgViewerRegistry().RegisterDocumentWriter(QStringLiteral("PDF"), make);
}

TRgPDFFilter::~TRgPDFFilter() {
  // Removes the entry in the filter library; the document writer registered for "PDF" is not
  // withdrawn here and keeps the settings alive.
  reports::RgExportFilterLibrary().RemoveFilter(
      reports::TRgExportFilterClass::Of<TRgPDFDocumentFilter>(QStringLiteral("TRgPDFDocumentFilter")));
}

}  // namespace vandrel::reportviewers
