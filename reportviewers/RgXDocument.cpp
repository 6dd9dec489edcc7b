/*
 * Reads a page document from markup and draws, prints, exports and shows its pages. LoadText
 * parses the text into pageTree_ and ReadQXDDocument fills the page lists from it; ReadItem then
 * turns an item node into ItemValues, which DrawItems or WriteHTMLPage use. The members
 * zoomFactor_, mmToPix_, OffsetXMM and OffsetYMM are shared by these passes, so an output sets
 * what it needs before items are read. Screen rendering also refills controlAreas_ and bandAreas_
 * for the position lookups. A search needs MakeTextIndex after a load, because loading empties the
 * index.
 */
#include "reportviewers/RgXDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/JpegImage.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DataFile.h"
#include "reports/RgPage.h"
#include "reports/RgPageList.h"
#include "reports/RgPrinter.h"
#include "reports/RgStream.h"
#include "reports/RgTextCtrls.h"
#include "reportviewers/Lzw.h"
#include "reportviewers/MarkupText.h"
#include "reportviewers/RgXMLSFilt.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;
using reports::RgRoundHalfAway;

namespace {

// Pixels per millimetre at 96 dots per inch, about 3.78: a page 210 mm wide comes to 793.7, so 794
// pixels.
constexpr double kScreenMmToPix = 96.0 / 25.4;
// A page larger than this (millimetres) is not a page: such a header leaves
// the document unloaded rather than asking for an image of any size.
constexpr double kMaxPageMm = 5000;
// The zoom the screen drawing accepts, per cent.
constexpr double kMinZoom = 1;
// SetZoomFactor keeps to this range. Print and RenderThumbnail assign zoomFactor_ directly and are
// not held to it.
constexpr double kMaxZoom = 400;
// A stored picture larger than this (either side, pixels) is left out, and
// an LZW stream may not expand beyond what such a picture needs.
constexpr int kMaxPictureSide = 16384;
// A second limit beside the side length: 16384 by 4096 pixels just passes, 16384 by 16384 does
// not.
constexpr qsizetype kMaxPicturePixels = 64LL * 1024 * 1024;
// Four bytes for a pixel at the largest size, with 4096 bytes to spare for what precedes the
// pixels.
constexpr qsizetype kMaxPictureBytes = kMaxPicturePixels * 4 + 4096;
// Positions and sizes beyond this (millimetres or pixels) are cut to it, so
// a hand-edited number cannot overflow a pixel coordinate.
constexpr double kMaxCoordinate = 1e6;
// The placeholder of a picture in a thumbnail without pictures.
constexpr vandrel::Color kSilver = 0xC0C0C0;

// A number as the page document writes it: a full stop as the decimal
// separator, whatever the locale; missing reads as 0.
bool ReadNumber(const TRgDocnode& node, const QString& key, double& out) {
  // False means the text is there but is no finite number, and then out keeps its former value.
  // ReadItem relies on this to keep zeros for what it could not read.
  const QString text = node.Attrs.Value(key).trimmed();
  if (text.isEmpty()) {
    out = 0;
    return true;
  }
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return false;
  // At the limit of 1e6 mm, 400 per cent and 96 dots per inch a coordinate is about 15 million
  // pixels, well within an int.
  out = std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
  return true;
}

bool ReadInt(const TRgDocnode& node, const QString& key, int& out) {
  const QString text = node.Attrs.Value(key).trimmed();
  if (text.isEmpty()) {
    out = 0;
    return true;
  }
  bool ok = false;
  // Text that is no number, or one too large for an int, sets out to 0 and returns false, so a
  // caller that ignores the result works with 0.
  out = text.toInt(&ok);
  return ok;
}

// "#RRGGBB": the last six characters as red, green and blue; white when
// shorter or not hexadecimal.
vandrel::Color ReadColour(const QString& value) {
  const QString text = value.trimmed();
  if (text.size() < 6) return 0xFFFFFF;
  bool ok = false;
  // Taking the last six characters drops the "#": "#FF8000" reads as 0xFF8000, giving red 255,
  // green 128 and blue 0.
  const unsigned rgb = text.right(6).toUInt(&ok, 16);
  if (!ok) return 0xFFFFFF;
  return MakeRGB(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                 static_cast<int>(rgb & 0xFF));
}

// Hex digit pairs; every other character is skipped.
QByteArray ReadHex(const QString& text) {
  QByteArray out;
  out.reserve(text.size() / 2);
  // Holds the first digit of a pair until its partner comes; -1 means none is waiting. "4A 4"
  // gives the single byte 74 (4 * 16 + 10), and the odd digit at the end is dropped.
  int high = -1;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    int digit;
    if (u >= u'0' && u <= u'9')
      digit = u - u'0';
    else if (u >= u'A' && u <= u'F')
      digit = u - u'A' + 10;
    else if (u >= u'a' && u <= u'f')
      digit = u - u'a' + 10;
    else
      continue;
    if (high < 0) {
      high = digit;
    } else {
      out.append(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return out;
}

// A stored picture's bitmap file image as an image; null when it is not a
// bitmap or claims a size no page needs.
QImage ReadBitmap(const QByteArray& bytes) {
  // The header fields read below end at byte 25, so 26 bytes are the least that can be looked at
  // without running past the end.
  if (bytes.size() < 26 || !bytes.startsWith("BM")) return QImage();
  // The header's numbers are little-endian. The bytes go through quint8 first, as a signed char
  // above 127 would spread its sign over the higher bits.
  const auto i32 = [&](int at) {
    return static_cast<qint32>(static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8) |
                               (static_cast<quint8>(bytes[at + 2]) << 16) |
                               (static_cast<quint32>(static_cast<quint8>(bytes[at + 3])) << 24));
  };
  const qint64 width = i32(18);
  // A bitmap stored top row first has a negative height. Widening to 64 bits before abs keeps the
  // smallest 32-bit value from overflowing.
  const qint64 height = std::abs(static_cast<qint64>(i32(22)));
  // The size is checked on the raw header, before loadFromData would set aside memory for the
  // pixels.
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPicturePixels)
    return QImage();
  // A file image shorter than its header says is cut: left out.
  const qint64 fileSize = static_cast<quint32>(i32(2));
  if (fileSize > bytes.size()) return QImage();
  QImage image;
  if (!image.loadFromData(bytes, "BMP")) return QImage();
  return image;
}

// The stored picture of an image item by its packing (Cmp, lower-cased);
// null when there is none.
QImage ItemPicture(const QString& stored, const QString& cmp, bool withRunLength) {
  QByteArray data;
  if (cmp == QStringLiteral("none")) {
    data = ReadHex(stored);
  } else if (cmp == QStringLiteral("lzw")) {
    try {
      // The last argument caps the expanded size, so a short stream cannot grow without bound. The
      // decoder's error is handled here and the item simply has no picture.
      LZWDecode(ReadHex(stored), data, nullptr, kMaxPictureBytes);
    } catch (const ELZWError&) {
      // Data cut short or damaged: the picture is left out rather than
      // drawn in part.
      return QImage();
    }
  } else if (cmp == QStringLiteral("rle") && withRunLength) {
    // HtmlPicture asks for run-length data and DrawImage does not, so a picture packed this way
    // appears in the HTML page but not on a canvas.
    data = UnRLE(ReadHex(stored));
  } else {
    return QImage();
  }
  return ReadBitmap(data);
}

// An image item's picture for the HTML page: at its size, cut at the page's
// right and bottom edges as the screen cuts it (room: the page's pixels from
// the picture's corner to those edges). Only the part on the page is made, so
// an item of any size costs no more than its page. Null when the stored
// picture does not read, the size is no picture's or nothing of it is on the
// page.
QImage HtmlPicture(const QString& stored, const QString& packing, double width, double height, int roomWidth,
                   int roomHeight) {
  // The comparisons are written negated so that a NaN, which fails every comparison, is refused as
  // well.
  if (!(width >= 0.5) || !(height >= 0.5) || !(width <= 4.0 * kMaxPictureSide) || !(height <= 4.0 * kMaxPictureSide))
    return QImage();
  const int w = RgRoundHalfAway(width), h = RgRoundHalfAway(height);
  // A picture 300 pixels wide with 200 pixels of room gets an image 200 wide. A corner beyond the
  // page's edge leaves zero or negative room and ends at the next test, before the picture is
  // decoded.
  const int shownW = std::min({w, roomWidth, kMaxPictureSide}), shownH = std::min({h, roomHeight, kMaxPictureSide});
  if (shownW < 1 || shownH < 1) return QImage();
  const QImage picture = ItemPicture(stored, packing, true);
  if (picture.isNull()) return QImage();
  QImage shown(shownW, shownH, QImage::Format_RGB888);
  if (shown.isNull()) return QImage();
  shown.fill(Qt::white);
  QPainter painter(&shown);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The target is the full size, not the shown one: the painter clips at the image's edge, so the
  // picture is cut there rather than squeezed into the room.
  painter.drawImage(QRectF(0, 0, w, h), picture);
  // Painting has to be finished before the image is handed to the caller.
  painter.end();
  return shown;
}

// The picture as a JPEG file; a picture the page names but that is not
// there would be a failure reported as success, so it throws instead.
void WriteHtmlPicture(const QImage& picture, const QString& path) {
  const QByteArray jpeg = JpegImage::Encode(picture, 75);
  if (jpeg.isEmpty())
    throw ERgReportError(QStringLiteral("Cannot write the picture \"%1\": it cannot be coded").arg(path));
  vandrel::DataFile file(path);
  // The chain stops at the first failure, so a file written short is never committed.
  if (!file.Open() || file.write(jpeg) != jpeg.size() || !file.Commit())
    throw ERgReportError(QStringLiteral("Cannot write the picture \"%1\": %2").arg(path, file.errorString()));
}

QString HtmlColour(vandrel::Color color) {
  // Two digits for each part, padded with zero: red 10, green 0, blue 255 gives "#0A00FF".
  return QStringLiteral("#%1%2%3")
      .arg(RedOf(color), 2, 16, QLatin1Char('0'))
      .arg(GreenOf(color), 2, 16, QLatin1Char('0'))
      .arg(BlueOf(color), 2, 16, QLatin1Char('0'))
      .toUpper();
}

// Adds nothing to the base interface. It is used when there is no maker or the maker returns null,
// so that the viewing methods can call preview_ without testing it.
class NullPreviewInterface : public TRgXMLPreviewInterface {};

}  // namespace

// The maker is a static inside the function, so it exists at the first call whatever the order in
// which other start-up code runs. It is returned by reference: assigning to the result changes
// which window later views get.
TRgXMLPreviewInterfaceClass& GlobalXMLPreviewInterface() {
  static TRgXMLPreviewInterfaceClass maker = [] { return std::make_unique<NullPreviewInterface>(); };
  return maker;
}

// --- texts ---------------------------------------------------------------------

QString DecodeItemText(const QString& text) {
  // Text without an "&" holds no entity and is returned without being rebuilt.
  if (!text.contains(u'&')) return text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'&') {
      out.append(c);
      continue;
    }
    const qsizetype semi = text.indexOf(u';', i + 1);
    // Entities are short; an "&" without one is taken as it stands.
    if (semi < 0 || semi - i > 12) {
      out.append(c);
      continue;
    }
    const QStringView name = QStringView(text).mid(i + 1, semi - i - 1);
    char32_t code = 0;
    bool known = true;
    if (name == u"amp")
      code = u'&';
    else if (name == u"lt")
      code = u'<';
    else if (name == u"gt")
      code = u'>';
    else if (name == u"apos")
      code = u'\'';
    else if (name == u"quot")
      code = u'"';
    else if (name.startsWith(u'#')) {
      bool ok = false;
      // Both "&#65;" and "&#x41;" give the letter A; the prefix decides between base 10 and 16.
      const uint value =
          name.startsWith(u"#x") || name.startsWith(u"#X") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
      // Zero, numbers above the last Unicode code point and the surrogate range are no characters;
      // such an entity stays in the text as written.
      known = ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
      code = value;
    } else {
      known = false;
    }
    if (!known) {
      // Just the "&" is copied and the scan goes on behind it, so the rest of an unknown entity
      // follows as ordinary text.
      out.append(c);
      continue;
    }
    // A code point from 0x10000 on needs two UTF-16 units, which a single QChar cannot hold.
    if (code >= 0x10000) {
      const char32_t ucs4[] = {code};
      out.append(QString::fromUcs4(ucs4, 1));
    } else {
      out.append(QChar(static_cast<char16_t>(code)));
    }
    // The loop's own step then passes the semicolon. What was decoded is not looked at again:
    // "&amp;lt;" becomes "&lt;", not "<".
    i = semi;
  }
  return out;
}

QByteArray BinToAsciiHex(QByteArrayView source) {
  QByteArray out;
  // Two digits a byte and two line-end characters for each started block of 2048 bytes. For 5000
  // bytes that is 10000 digits in three lines, 10006 characters, which is just what is reserved.
  out.reserve(source.size() * 2 + source.size() / 1024 + 2);
  for (qsizetype at = 0; at < source.size(); at += 2048) {
    out.append(source.sliced(at, std::min<qsizetype>(2048, source.size() - at)).toByteArray().toHex().toUpper());
    out.append("\n\r");
  }
  return out;
}

// Expands run-length data made of a control byte followed by its data. 0 to 127 copies the next c
// + 1 bytes, 129 to 255 repeats the next byte 257 - c times, and 128 ends the data. The bytes 02
// 41 42 43 FE 20 80 give "ABC" and three spaces.
QByteArray UnRLE(QByteArrayView source) {
  QByteArray out;
  const qsizetype n = source.size();
  qsizetype i = 0;
  while (i < n) {
    const int c = static_cast<quint8>(source[i++]);
    // The end mark: what follows it (the coder's ">") is not data.
    if (c == 128) break;
    if (c > 128) {
      // Data that ends right after a repeat mark has no byte to repeat; what was expanded so far
      // is returned.
      if (i >= n) break;
      out.append(257 - c, source[i++]);
    } else {
      // A literal run that claims more bytes than are left is cut to what is there.
      const qsizetype count = std::min<qsizetype>(c + 1, n - i);
      out.append(source.data() + i, count);
      i += count;
    }
  }
  return out;
}

// --- the component -------------------------------------------------------------

// An item's attributes, read once for every use of the item in a pass: the
// drawing and the HTML export take them from here.
struct TRgXDocument::ItemValues {
  // Zoomed millimetres, offsets added.
  double x = 0, y = 0, width = 0, height = 0;
  int layer = 0;
  vandrel::Color color = 0xFFFFFF;
  QString type;
  // Text items.
  QString font;
  bool bold = false, italic = false, underline = false, strikeOut = false;
  // Without a value the font keeps the angle LabelCanvasFont gave it. A missing FR reads as 0 and
  // does set a value; only unreadable text leaves this empty.
  std::optional<int> rotation;
  // Graphic items: no shape when SP does not read.
  std::optional<int> shape;
  // In millimetres without the zoom, unlike the position and size above; DrawGraphic applies the
  // zoom itself.
  double lineWidth = 0;
  vandrel::Color brush = 0xFFFFFF;
  bool fill = false;
  // Image items: the packing of the stored picture.
  QString packing;
  // The control and record an area names.
  QString cid;
  int record = 0;
};

TRgXDocument::TRgXDocument(QObject* parent) : QObject(parent) {}

TRgXDocument::~TRgXDocument() {
  // The window goes with the interface, before the document it shows.
  preview_.reset();
}

void TRgXDocument::SetWindowOptions(const reports::TRgXMLViewerOptions& options) {
  Showthumbs = options.ShowThumbs;
  ShowSearch = options.ShowSearch;
  InitViewerWidth = options.Width;
  InitViewerHeight = options.Height;
  InitViewerLeft = options.Left;
  InitViewerTop = options.Top;
  InitViewerZoom = options.Zoom;
  // Zero or less leaves the present zoom alone, although InitViewerZoom still records it. With a
  // document loaded this also redraws the page.
  if (options.Zoom > 0) SetZoomFactor(options.Zoom);
  InitViewerZoomState = options.ZoomState;
}

void TRgXDocument::SetZoomFactor(double zoom) {
  // An unusable factor is ignored rather than clamped; a usable one is brought into range, so 1000
  // becomes 400.
  if (!std::isfinite(zoom) || zoom <= 0) return;
  zoomFactor_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (documentLoaded_) RenderPage(currentPage_);
}

void TRgXDocument::SetDocumentFile(const QString& fileName) {
  documentFile_ = fileName;
  LoadFromFile(fileName);
  RenderPage(currentPage_);
}

void TRgXDocument::SetCurrentPage(int n) {
  // Asking for the page already current draws nothing. ViewExport and LoadAndViewXML therefore
  // assign currentPage_ directly when a new document may start on the same number.
  if (n == currentPage_) return;
  currentPage_ = n;
  RenderPage(n);
}

// --- loading -------------------------------------------------------------------

void TRgXDocument::ClearDocument() {
  // pages_ and pagesByNumber_ point at nodes of this tree, so they must be emptied together with
  // it.
  pageTree_.Clear();
  pages_.clear();
  pagesByNumber_.clear();
  controlAreas_.clear();
  bandAreas_.clear();
  documentLoaded_ = false;
}

void TRgXDocument::LoadText(const QByteArray& bytes, bool isFile, const QString& fileName) {
  ClearDocument();
  textIndex_.clear();
  // A failure in the parser or in ReadQXDDocument does not reach the caller: the document is left
  // empty with documentLoaded_ false. Callers test that flag instead of catching.
  try {
    if (isFile)
      pageTree_.loadXMLFile(fileName);
    else
      pageTree_.loadXMLBytes(bytes);
    ReadQXDDocument();
  } catch (const std::exception&) {
    ClearDocument();
  }
}

void TRgXDocument::ReadQXDDocument() {
  TRgDocnode* header = pageTree_.GetNodeByName(QStringLiteral("Header"));
  // The exceptions thrown in this method are caught by LoadText, which then clears what was half
  // read.
  if (!header) throw ERgReportError(QStringLiteral("header missing"));
  pagewidth_ = 0;
  pageheight_ = 0;
  // Reads one side of the page. Missing text, a non-number, zero, a negative value and a side
  // above kMaxPageMm are refused alike, so later code can multiply and divide by the page size.
  const auto size = [&](const char* key, const char* missing) {
    bool ok = false;
    const double value = header->Attrs.Value(QLatin1String(key)).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0 || value > kMaxPageMm) throw ERgReportError(QLatin1String(missing));
    return value;
  };
  pagewidth_ = size("Pagewidth", "page width missing");
  pageheight_ = size("Pageheight", "page height missing");
  paperNameText_ = header->Attrs.Value(QStringLiteral("PaperName"));
  if (paperNameText_.isEmpty()) paperNameText_ = QStringLiteral("Unknown");
  if (TRgDocnode* orientation = pageTree_.GetNodeByName(QStringLiteral("Orientation")))
    landscape_ = orientation->NodeText.trimmed().toLower() != QStringLiteral("portrait");
  pageTree_.RootNode->getElementsByTagName(QStringLiteral("Page"), &pages_);
  for (TRgDocnode* page : pages_) {
    bool ok = false;
    const int number = page->Attrs.Value(QStringLiteral("Number")).trimmed().toInt(&ok);
    // emplace keeps the first page when a number occurs twice. A page without a readable number
    // stays in pages_, and so in the text index, but GetPage cannot find it.
    if (ok) pagesByNumber_.emplace(number, page);
  }
  // Set after the header and pages have been read, because the drawing and saving methods take it
  // as leave to use them.
  documentLoaded_ = true;
  // A new document prints in full; a range chosen for the former one does not carry over.
  PrintFromPage = 1;
  PrintToPage = GetPageCount();
}

void TRgXDocument::LoadFromFile(const QString& fileName) {
  LoadText(QByteArray(), true, fileName);
  loadedFileName_ = documentLoaded_ ? fileName : QString();
}

void TRgXDocument::LoadFromStream(QIODevice& stream) {
  QByteArray bytes;
  // A stream that can seek is read from its start, wherever it stood; a sequential one from where
  // it is. If it is closed or will not seek, the bytes stay empty and LoadText still drops the
  // former document.
  if (stream.isOpen() && (stream.isSequential() || stream.seek(0))) bytes = stream.readAll();
  LoadText(bytes, false, QString());
}

void TRgXDocument::LoadFromBytes(const QByteArray& bytes) { LoadText(bytes, false, QString()); }

void TRgXDocument::InitialiseDoc(const QString& title, double pageWidth, double pageHeight, const QString& unused1,
                                 const QString& unused2, const QString& styleSheetRef) {
  // The empty document is written as markup and read back, so it ends in the same state as a
  // loaded one.
  TRgXDocumentFilter writer;
  writer.TitleText = title;
  writer.StyleSheetRef = styleSheetRef;
  QStringList lines;
  writer.NewDocument(lines, pageWidth, pageHeight, unused1, unused2);
  LoadFromBytes(
      EncodeMarkup(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), TMarkupEncoding::Windows1252));
}

TRgDocnode* TRgXDocument::GetPage(int n) const {
  // The lookup goes by the page's own Number attribute, not by its place in pages_.
  const auto found = pagesByNumber_.find(n);
  return found == pagesByNumber_.end() ? nullptr : found->second;
}

// --- drawing -------------------------------------------------------------------

bool TRgXDocument::ReadItem(const TRgDocnode& item, ItemValues& v) const {
  // The layer decides the pass: an item without a readable one is left out.
  if (!ReadInt(item, QStringLiteral("LY"), v.layer)) return false;
  v.type = item.Attrs.Value(QStringLiteral("Type")).trimmed().toLower();
  const double zoom = zoomFactor_ / 100;
  double x = 0, y = 0, w = 0, h = 0;
  // A number that does not read ends the reading: the values read so far stay.
  if (ReadNumber(item, QStringLiteral("X"), x) && ReadNumber(item, QStringLiteral("Y"), y) &&
      ReadNumber(item, QStringLiteral("Width"), w))
    ReadNumber(item, QStringLiteral("Height"), h);
  // The offset is added before the zoom, so it scales with the page. X = 10 with no offset at 200
  // per cent gives 20, which is 76 pixels at 96 dots per inch.
  v.x = (x + OffsetXMM) * zoom;
  v.y = (y + OffsetYMM) * zoom;
  v.width = w * zoom;
  v.height = h * zoom;
  v.color = ReadColour(item.Attrs.Value(QStringLiteral("Color")));
  const auto lowered = [&item](const char* key) { return item.Attrs.Value(QLatin1String(key)).trimmed().toLower(); };
  if (v.type == QStringLiteral("text")) {
    v.font = item.Attrs.Value(QStringLiteral("Font")).trimmed();
    const QString decoration = lowered("Dec");
    v.bold = lowered("FW") == QStringLiteral("bold");
    // Italic needs Dec to be exactly that word, while the two below are looked for inside it, so
    // one value can set both underline and strike-out.
    v.italic = decoration == QStringLiteral("italic");
    v.underline = decoration.contains(QStringLiteral("underline"));
    v.strikeOut = decoration.contains(QStringLiteral("strike"));
    int rotation = 0;
    if (ReadInt(item, QStringLiteral("FR"), rotation)) v.rotation = rotation;
  } else if (v.type == QStringLiteral("graphic")) {
    int shape = 0;
    // A missing SP reads as 0, which is the rectangle; text that is no number leaves the shape
    // unset and nothing is drawn.
    if (ReadInt(item, QStringLiteral("SP"), shape)) v.shape = shape;
    ReadNumber(item, QStringLiteral("LW"), v.lineWidth);
    v.brush = ReadColour(item.Attrs.Value(QStringLiteral("BC")));
    v.fill = lowered("FT") == QStringLiteral("fill");
  } else if (v.type == QStringLiteral("image")) {
    v.packing = lowered("Cmp");
  }
  v.cid = item.Attrs.Value(QStringLiteral("CID"));
  ReadInt(item, QStringLiteral("DBR"), v.record);
  return true;
}

void TRgXDocument::DrawItems(const TRgDocnode& page, Canvas& canvas, RenderMode mode) {
  std::vector<TRgDocnode*> items;
  const_cast<TRgDocnode&>(page).getElementsByTagName(QStringLiteral("Item"), &items);
  // The attributes are read once here, as the loop below goes over the items three times.
  std::vector<std::pair<TRgDocnode*, ItemValues>> readable;
  readable.reserve(items.size());
  for (TRgDocnode* item : items) {
    ItemValues v;
    if (ReadItem(*item, v)) readable.emplace_back(item, std::move(v));
  }
  // Layer 2 is painted first and layer 0 last, so layer 0 lies on top. Within a layer the
  // document's order holds, and an item on a layer not named here is not drawn.
  for (int layer : {2, 1, 0}) {
    for (const auto& [item, v] : readable) {
      if (v.layer != layer) continue;
      try {
        // Saving and restoring around an item keeps its pen, brush and font from reaching the next
        // one. The handler restores too, so an item that fails costs the page just that item.
        canvas.Save();
        if (v.type == QStringLiteral("text"))
          DrawText(*item, v, canvas, mode == RenderMode::Screen);
        else if (v.type == QStringLiteral("graphic"))
          DrawGraphic(v, canvas);
        else if (v.type == QStringLiteral("image"))
          DrawImage(*item, v, canvas, mode);
        else if (v.type == QStringLiteral("band") && mode == RenderMode::Screen)
          AddBandArea(v);
        canvas.Restore();
      } catch (const std::exception&) {
        canvas.Restore();
      }
    }
  }
}

void TRgXDocument::DrawText(const TRgDocnode& item, const ItemValues& v, Canvas& canvas, bool registerArea) {
  const QString text = DecodeItemText(item.NodeText);
  reports::TRgExportFont font;
  font.Name = v.font.isEmpty() ? QStringLiteral("Arial") : v.font;
  // A text item's height serves as its font size in points, with the zoom already in it: 12 at 150
  // per cent gives 18.
  font.Points = std::min(1000.0, std::max(0.0, std::round(v.height)));
  font.Color = v.color;
  if (v.bold) font.Style |= reports::fsBold;
  if (v.italic) font.Style |= reports::fsItalic;
  if (v.underline) font.Style |= reports::fsUnderline;
  if (v.strikeOut) font.Style |= reports::fsStrikeOut;
  // Multiplying by 25.4 turns pixels per millimetre back into dots per inch, so the font follows
  // the canvas in use, be it screen or printer.
  Font canvasFont = reports::LabelCanvasFont(font, mmToPix_ * 25.4);
  // Whole turns are taken off: 3690 becomes 90.
  if (v.rotation) canvasFont.escapement = *v.rotation % 3600;
  canvas.SetFont(canvasFont);
  canvas.SetTextAlign(textalign::kLeft | textalign::kTop);
  canvas.SetBkMode(BkMode::Transparent);
  const int x = RgRoundHalfAway(v.x * mmToPix_);
  const int y = RgRoundHalfAway(v.y * mmToPix_);
  const std::string utf8 = text.toStdString();
  const int width = canvas.TextWidth(utf8);
  // Measured on a fixed letter, so the frame and the area have the same height whatever the text
  // contains.
  const int height = canvas.TextHeight("M");
  const QString search = searchText_.toLower();
  // The mark ignores case. It is drawn before the text so that the letters lie over the frame.
  if (!search.isEmpty() && text.toLower().contains(search)) {
    canvas.SetPen(Pen{0x0000FF, 1, PenStyle::Solid});
    canvas.SetBrush(Brush{0, BrushStyle::Clear});
    canvas.Rectangle({x, y, x + width, y + height});
  }
  canvas.TextOut(x, y, utf8);
  // Only the screen pass asks for areas; thumbnails, printing and export would otherwise add
  // positions that do not belong to the shown page.
  if (registerArea && !v.cid.isEmpty()) controlAreas_.push_back({x, y, width, height, v.record, v.cid, text});
}

void TRgXDocument::DrawGraphic(const ItemValues& v, Canvas& canvas) {
  if (!v.shape) return;
  const int shape = *v.shape;
  // A line of 0.5 mm at 200 per cent and 96 dots per inch is 3.78, so 4 pixels; a width of 0 still
  // gives a line one pixel wide.
  const int penWidth = std::clamp(RgRoundHalfAway(v.lineWidth * mmToPix_ * zoomFactor_ / 100), 1, 1000);
  const vandrel::Color brush = v.brush;
  canvas.SetPen(Pen{v.color, penWidth, PenStyle::Solid});
  canvas.SetBrush(Brush{brush, BrushStyle::Solid});
  const int left = RgRoundHalfAway(v.x * mmToPix_);
  const int top = RgRoundHalfAway(v.y * mmToPix_);
  // The far edge is rounded from the sum, not added up from rounded parts, so two shapes that
  // share an edge in the document meet on the same pixel.
  const int right = RgRoundHalfAway((v.x + v.width) * mmToPix_);
  const int bottom = RgRoundHalfAway((v.y + v.height) * mmToPix_);
  const bool fill = v.fill;
  switch (shape) {
    case 0:
    case 1:
      // A filled shape is drawn without an outline and an unfilled one without an interior.
      if (fill)
        canvas.SetPen(Pen{v.color, penWidth, PenStyle::Clear});
      else
        canvas.SetBrush(Brush{brush, BrushStyle::Clear});
      if (shape == 0)
        canvas.Rectangle({left, top, right, bottom});
      else
        canvas.Ellipse({left, top, right, bottom});
      break;
    // Shape 2 runs along the top edge and ignores the height, 3 runs down the left edge and
    // ignores the width; 7 and 8 are the two diagonals.
    case 2:
      canvas.MoveTo(left, top);
      canvas.LineTo(right, top);
      break;
    case 3:
      canvas.MoveTo(left, top);
      canvas.LineTo(left, bottom);
      break;
    case 7:
      canvas.MoveTo(right, top);
      canvas.LineTo(left, bottom);
      break;
    case 8:
      canvas.MoveTo(left, top);
      canvas.LineTo(right, bottom);
      break;
    default: break;
  }
}

void TRgXDocument::DrawImage(const TRgDocnode& item, const ItemValues& v, Canvas& canvas, RenderMode mode) {
  const int x = static_cast<int>(v.x * mmToPix_);
  const int y = static_cast<int>(v.y * mmToPix_);
  if (mode == RenderMode::Thumbnail && !ShowImagesInThumbs) {
    canvas.SetPen(Pen{0, 1, PenStyle::Solid});
    canvas.SetBrush(Brush{kSilver, BrushStyle::Solid});
    canvas.Rectangle({x, y, x + RgRoundHalfAway(v.width), y + RgRoundHalfAway(v.height)});
    return;
  }
  try {
    const QImage picture = ItemPicture(item.NodeText, v.packing, false);
    if (picture.isNull()) return;
    const double canvasPpi = canvas.PixelsPerInchX();
    // Dots per metre to dots per inch: 3780 gives 96.01. A bitmap that names no resolution is
    // taken as 96.
    const double bitmapPpi = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() * 0.0254 : 96;
    const Bitmap bitmap(picture.convertToFormat(QImage::Format_RGB32));
    // Dots per metre are whole numbers, so equal resolutions can differ slightly after conversion;
    // half a dot of tolerance still allows the unscaled draw at 100 per cent.
    if (std::abs(bitmapPpi - canvasPpi) > 0.5 || zoomFactor_ != 100) {
      // The width and height of an image item count as pixels at the bitmap's own resolution, not
      // as millimetres. 200 pixels of a 96 dot bitmap take 1250 on a 600 dot canvas.
      const int w = static_cast<int>(canvasPpi * v.width / bitmapPpi);
      const int h = static_cast<int>(canvasPpi * v.height / bitmapPpi);
      if (w > 0 && h > 0 && w <= 4 * kMaxPictureSide && h <= 4 * kMaxPictureSide)
        canvas.StretchDraw({x, y, x + w, y + h}, bitmap);
    } else {
      canvas.Draw(x, y, bitmap);
    }
    if (mode == RenderMode::Screen && !v.cid.isEmpty())
      controlAreas_.push_back({x, y, RgRoundHalfAway(v.width), RgRoundHalfAway(v.height), v.record, v.cid, QString()});
  } catch (const std::exception&) {
    // An error while drawing puts a message in the picture's place; a picture that could not be
    // read has already returned without one.
    canvas.SetBkMode(BkMode::Transparent);
    canvas.TextOut(x, y, "Image not available");
  }
}

void TRgXDocument::AddBandArea(const ItemValues& v) {
  // An area without a control name would give a position lookup nothing to report.
  if (v.cid.isEmpty()) return;
  bandAreas_.push_back({RgRoundHalfAway(mmToPix_ * v.x / 10), RgRoundHalfAway(mmToPix_ * v.y / 10),
                        RgRoundHalfAway(v.width), RgRoundHalfAway(v.height), v.record, v.cid, QStringLiteral("band")});
}

void TRgXDocument::RenderPage(int n) {
  if (!documentLoaded_ || n < 0 || n > GetPageCount()) return;
  // Printing or a thumbnail may have left another resolution here, and the page size below has to
  // be reckoned for the screen.
  mmToPix_ = kScreenMmToPix;
  const TRgDocnode* page = GetPage(n);
  if (!page) return;
  // The size at 100 per cent is rounded first and then zoomed: 210 mm is 794 pixels, and 397 at 50
  // per cent.
  const int width = RgRoundHalfAway(RgRoundHalfAway(pagewidth_ * mmToPix_) * zoomFactor_ / 100);
  const int height = RgRoundHalfAway(RgRoundHalfAway(pageheight_ * mmToPix_) * zoomFactor_ / 100);
  if (width < 1 || height < 1) return;
  // DrawItems fills both lists again; entries of the former page would answer for controls no
  // longer shown.
  controlAreas_.clear();
  bandAreas_.clear();
  OffsetXMM = 0;
  OffsetYMM = 0;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return;
  image.fill(Qt::white);
  {
    // The canvas lives in its own block so that painting on the image has ended before the image
    // is kept and shown below.
    QtCanvas canvas(&image);
    mmToPix_ = canvas.PixelsPerInchX() / 25.4;
    canvas.SetPen(Pen{0, 1, PenStyle::Solid});
    canvas.SetBrush(Brush{0xFFFFFF, BrushStyle::Solid});
    canvas.Rectangle({0, 0, width, height});
    DrawItems(*page, canvas, RenderMode::Screen);
  }
  // Kept even when no window supplied an image control.
  lastPage_ = image;
  if (imageControl_) {
    imageControl_->SetPicture(QPixmap::fromImage(image));
    imageControl_->resize(image.size());
  }
}

QImage TRgXDocument::RenderThumbnail(int n, const Rect& rect) {
  if (!documentLoaded_ || n < 0 || n > GetPageCount() || rect.Width() <= 0) return QImage();
  const TRgDocnode* page = GetPage(n);
  if (!page) return QImage();
  const int w = RgRoundHalfAway(pagewidth_ * mmToPix_);
  const int h = RgRoundHalfAway(pageheight_ * mmToPix_);
  if (w < 1 || h < 1) return QImage();
  const double savedZoom = zoomFactor_;
  // The zoom that makes the page four fifths of the cell's width: a cell 100 pixels wide and a
  // page of 794 give about 10.08 per cent, so a thumbnail 80 pixels wide.
  const double zoom = rect.Width() * 80.0 / w;
  const int tw = std::max(1, RgRoundHalfAway(w * zoom / 100));
  const int th = std::max(1, RgRoundHalfAway(h * zoom / 100));
  QImage image(tw, th, QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  image.fill(Qt::white);
  // Assigned directly, as SetZoomFactor would clamp the value and redraw the shown page. Both ways
  // out of the drawing put the saved zoom back.
  zoomFactor_ = zoom;
  try {
    QtCanvas canvas(&image);
    mmToPix_ = canvas.PixelsPerInchX() / 25.4;
    canvas.SetPen(Pen{0, 1, PenStyle::Solid});
    canvas.SetBrush(Brush{0xFFFFFF, BrushStyle::Solid});
    canvas.Rectangle({0, 0, w, h});
    DrawItems(*page, canvas, RenderMode::Thumbnail);
  } catch (...) {
    zoomFactor_ = savedZoom;
    throw;
  }
  zoomFactor_ = savedZoom;
  return image;
}

void TRgXDocument::ZoomToWidth(int pixels) {
  if (pagewidth_ <= 0) return;
  // The zoom at which the page has the given width: a page of 210 mm is about 794 pixels at 96
  // dots per inch, so 397 pixels ask for about 50 per cent.
  SetZoomFactor(pixels * 100.0 / (pagewidth_ * mmToPix_));
}

void TRgXDocument::ZoomToHeight(int pixels) {
  if (pageheight_ <= 0) return;
  SetZoomFactor(pixels * 100.0 / (pageheight_ * mmToPix_));
}

// --- areas, hints, search, events ------------------------------------------------

bool TRgXDocument::GetControlFromPosition(int x, int y, QString& name, int& record, QString& text) const {
  name.clear();
  // Searched from the end because later items are drawn over earlier ones, so the topmost one
  // answers.
  for (auto it = controlAreas_.rbegin(); it != controlAreas_.rend(); ++it) {
    // The edges themselves do not count as inside. Without a hit the name is empty while record
    // and text keep what the caller had in them.
    if (it->Left < x && x < it->Left + it->AreaWidth && it->Top < y && y < it->Top + it->AreaHeight) {
      name = it->ControlName;
      record = it->RecordNo;
      text = it->ItemText;
      return true;
    }
  }
  return false;
}

bool TRgXDocument::GetBandFromPosition(int x, int y, QString& name, int& record, QString& text) const {
  name.clear();
  for (auto it = bandAreas_.rbegin(); it != bandAreas_.rend(); ++it) {
    // Top is here the lower edge of the band: with Top 100 and a height of 20, the rows 81 to 99
    // match.
    if (it->Left < x && x < it->Left + it->AreaWidth && it->Top - it->AreaHeight < y && y < it->Top) {
      name = it->ControlName;
      record = it->RecordNo;
      text = QStringLiteral("band");
      return true;
    }
  }
  return false;
}

void TRgXDocument::AddHint(const QString& controlName, const QString& hint) { hints_.push_back({controlName, hint}); }

QString TRgXDocument::GetHint(const QString& controlName) const {
  // The first hint added for a control wins, and a later one for the same name is never reached.
  // Letter case does not matter.
  for (const THintItem& hint : hints_)
    if (hint.ControlName.compare(controlName, Qt::CaseInsensitive) == 0) return hint.HintText;
  return QString();
}

void TRgXDocument::MakeTextIndex() {
  textIndex_.clear();
  // Positions on the screen page at 100 per cent, whatever the zoom now.
  const double savedOffsetX = OffsetXMM, savedOffsetY = OffsetYMM;
  const double savedZoom = zoomFactor_, savedMmToPix = mmToPix_;
  // ReadItem takes the offsets and the zoom from the members, so they are changed for the loop and
  // put back after it.
  OffsetXMM = OffsetYMM = 0;
  zoomFactor_ = 100;
  mmToPix_ = kScreenMmToPix;
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    std::vector<TRgDocnode*> items;
    pages_[p]->getElementsByTagName(QStringLiteral("Item"), &items);
    for (TRgDocnode* item : items) {
      ItemValues v;
      if (!ReadItem(*item, v) || v.type != QStringLiteral("text")) continue;
      // The page is stored as its place in pages_, counted from 0, not as its Number. No size is
      // measured, so width and height stay 0.
      textIndex_.push_back({RgRoundHalfAway(v.x * mmToPix_), RgRoundHalfAway(v.y * mmToPix_), 0, 0, static_cast<int>(p),
                            QString(), DecodeItemText(item->NodeText)});
    }
  }
  OffsetXMM = savedOffsetX;
  OffsetYMM = savedOffsetY;
  zoomFactor_ = savedZoom;
  mmToPix_ = savedMmToPix;
}

void TRgXDocument::FindText(const QString& text, bool matchCase, std::vector<std::pair<QString, int>>& results) const {
  // An empty string is contained in every text and would return the whole index.
  if (text.isEmpty()) return;
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Hits are added behind what results already holds. The number with a hit is its place in
  // textIndex_, through which the page and position can be found.
  for (std::size_t i = 0; i < textIndex_.size(); ++i)
    if (textIndex_[i].ItemText.contains(text, cs)) results.emplace_back(textIndex_[i].ItemText, static_cast<int>(i));
}

void TRgXDocument::FireEvent(reports::TPrevEventType kind, const QString& controlName, const QString& controlText,
                             int record) {
  // Without a viewed report, as with a document loaded from a file, the event goes nowhere.
  if (viewedReport_ && viewedReport_->OnPrevXEvent)
    viewedReport_->OnPrevXEvent(this, kind, controlName, controlText, record);
}

// --- viewing -------------------------------------------------------------------

QByteArray TRgXDocument::RunReport(reports::TCustomReport& report) {
  report.ShowProgress = ShowProgress;
  return RunExport([&](reports::TRgExportFilter& filter) { return report.ExportToFilter(filter); }, report.ReportTitle);
}

QByteArray TRgXDocument::RunExport(const std::function<bool(reports::TRgExportFilter&)>& run, const QString& title) {
  TRgXDocumentFilter filter;
  filter.PackImages = true;
  filter.TitleText = title;
  // An export that reports false yields no bytes, even if the filter has already written some.
  if (!run(filter)) return QByteArray();
  return filter.MemoryOutput();
}

void TRgXDocument::ViewReport(reports::TCustomReport& report, bool modal) {
  ViewExport(
      [&](reports::TRgExportFilter& filter) {
        report.ShowProgress = ShowProgress;
        return report.ExportToFilter(filter);
      },
      &report, report.ReportTitle, modal);
}

void TRgXDocument::ViewExport(const std::function<bool(reports::TRgExportFilter&)>& run, reports::TCustomReport* report,
                              const QString& title, bool modal) {
  // Set first, since ViewerClosed and FireEvent decide by this pointer whether a report is being
  // viewed; null means there is none.
  viewedReport_ = report;
  ReportTitle = title;
  // Each view has its own window: the one made before goes now.
  preview_.reset();
  preview_ = GlobalXMLPreviewInterface() ? GlobalXMLPreviewInterface()() : nullptr;
  if (!preview_) preview_ = std::make_unique<NullPreviewInterface>();
  searchText_.clear();
  // The control belongs to the window just made and must be fetched again for each one, before
  // RenderPage puts the picture into it.
  imageControl_ = preview_->GetImageControl();
  LoadFromBytes(RunExport(run, title));
  // When nothing could be loaded the window is not shown and the report is not marked as shown.
  if (!documentLoaded_) return;
  preview_->SetDocument(this);
  // Assigned directly because SetCurrentPage returns early when page 1 is already current, which
  // would leave the new document undrawn.
  currentPage_ = 1;
  RenderPage(1);
  // Marked before the window opens: ViewerClosed clears the mark, and setting it after a modal
  // window has returned would undo that.
  if (report) report->PreviewShown = true;
  if (modal)
    preview_->ShowModal();
  else
    preview_->Show();
}

bool TRgXDocument::ViewerOpen() const { return preview_ && preview_->IsOpen(); }

void TRgXDocument::ViewDocument(bool modal) {
  if (!documentLoaded_) return;
  preview_.reset();
  preview_ = GlobalXMLPreviewInterface() ? GlobalXMLPreviewInterface()() : nullptr;
  if (!preview_) preview_ = std::make_unique<NullPreviewInterface>();
  imageControl_ = preview_->GetImageControl();
  preview_->SetDocument(this);
  if (currentPage_ < 1) currentPage_ = 1;
  RenderPage(currentPage_);
  if (modal)
    preview_->ShowModal();
  else
    preview_->Show();
}

void TRgXDocument::LoadAndViewXML(const QString& fileName, const QByteArray* bytes, bool modal) {
  // A search from an earlier document would otherwise still frame matching texts in this one.
  searchText_.clear();
  currentPage_ = 1;
  // Bytes take precedence over the file name. When neither bytes nor an existing file are given,
  // the method returns with the present document untouched.
  if (bytes)
    LoadFromBytes(*bytes);
  else if (QFileInfo::exists(fileName))
    LoadFromFile(fileName);
  else
    return;
  if (documentLoaded_) ViewDocument(modal);
}

void TRgXDocument::ViewerClosed() {
  // A viewed report's document is kept after its window closes; a document loaded without a report
  // is dropped.
  if (viewedReport_)
    viewedReport_->PreviewShown = false;
  else
    ClearDocument();
  // RenderPage tests this pointer, so later redraws no longer reach the control of the closed
  // window.
  imageControl_ = nullptr;
}

// --- printing and export -----------------------------------------------------------

void TRgXDocument::Print(QPrinter& printer) {
  if (!documentLoaded_) return;
  // The drawing starts at the paper's corner, so no printable-area offset
  // needs adding.
  printer.setFullPage(true);
  OffsetXMM = 0;
  OffsetYMM = 0;
  const double shortSide = std::min(pagewidth_, pageheight_);
  const double longSide = std::max(pagewidth_, pageheight_);
  // The paper size is given upright and the orientation turns it: a page of 297 by 210 mm is set
  // as 210 by 297 and landscape.
  printer.setPageSize(QPageSize(QSizeF(shortSide, longSide), QPageSize::Millimeter));
  printer.setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
  zoomFactor_ = 100;
  // The wanted range is cut to the pages there are: 0 to 99 in a document of three pages prints 1
  // to 3.
  const int from = std::max(1, PrintFromPage);
  const int to = std::min(PrintToPage, GetPageCount());
  if (from > to) return;
  // Made after the paper is set up, so that the first page already has the right size and
  // orientation.
  QtCanvas canvas(&printer);
  const double savedMmToPix = mmToPix_;
  for (int index = from - 1; index <= to - 1; ++index) {
    mmToPix_ = canvas.PixelsPerInchX() / 25.4;
    const double saved = zoomFactor_;
    zoomFactor_ = PrintZoom > 0 ? PrintZoom : 100;
    if (const TRgDocnode* page = GetPage(index + 1)) DrawItems(*page, canvas, RenderMode::Printer);
    zoomFactor_ = saved;
    // Called between pages and not after the last one, which would add an empty sheet.
    if (index != to - 1) printer.newPage();
  }
  mmToPix_ = savedMmToPix;
}

void TRgXDocument::RenderPageToMetafile(Canvas& canvas, int index) {
  const double savedZoom = zoomFactor_;
  const double savedMmToPix = mmToPix_;
  // The resolution comes from the canvas, so the same code serves a metafile recorder and a
  // bitmap.
  mmToPix_ = canvas.PixelsPerInchX() / 25.4;
  zoomFactor_ = 100;
  try {
    const int w = RgRoundHalfAway(pagewidth_ * mmToPix_);
    const int h = RgRoundHalfAway(pageheight_ * mmToPix_);
    // Drawn with the pen and brush the caller has set; both callers choose a thin black pen and a
    // white brush first, which gives the page its frame and background.
    canvas.Rectangle({0, 0, w, h});
    canvas.SetBrush(Brush{0xFFFFFF, BrushStyle::Solid});
    OffsetXMM = 0;
    OffsetYMM = 0;
    // index counts from 0 and page numbers from 1. Without such a page the output is the empty
    // frame. The plain mode registers no areas, so those of the shown page survive.
    if (const TRgDocnode* page = documentLoaded_ ? GetPage(index + 1) : nullptr)
      DrawItems(*page, canvas, RenderMode::Plain);
  } catch (...) {
    zoomFactor_ = savedZoom;
    mmToPix_ = savedMmToPix;
    throw;
  }
  zoomFactor_ = savedZoom;
  mmToPix_ = savedMmToPix;
}

void TRgXDocument::RenderPageToBM(Bitmap& bitmap, int index) {
  if (!documentLoaded_) return;
  const int w = RgRoundHalfAway(pagewidth_ * kScreenMmToPix);
  const int h = RgRoundHalfAway(pageheight_ * kScreenMmToPix);
  bitmap = Bitmap(w, h);
  if (bitmap.IsEmpty()) return;
  QtCanvas canvas(&bitmap.Image());
  canvas.SetPen(Pen{0, 1, PenStyle::Solid});
  canvas.SetBrush(Brush{0xFFFFFF, BrushStyle::Solid});
  RenderPageToMetafile(canvas, index);
}

void TRgXDocument::SaveAsRgPFile(const QString& fileName) {
  const int dpi = reports::MetafileDPI;
  const int w = RgRoundHalfAway(pagewidth_ * dpi / 25.4);
  const int h = RgRoundHalfAway(pageheight_ * dpi / 25.4);
  reports::TRgPageList list;
  list.SetStream(std::make_unique<reports::TRgStream>(100000));
  // The order matters to the list: header, pages, Finish, and only then the save.
  list.WriteFileHeader();
  for (int index = 0; index < GetPageCount(); ++index) {
    EmfRecorder recorder(w, h, dpi, dpi);
    recorder.SetPen(Pen{0, 1, PenStyle::Solid});
    recorder.SetBrush(Brush{0xFFFFFF, BrushStyle::Solid});
    // A number without a page still adds an empty framed page, so the file keeps the document's
    // page count.
    RenderPageToMetafile(recorder, index);
    list.AddPage(recorder.Finish());
  }
  list.Finish();
  list.SaveToFile(fileName);
}

void TRgXDocument::SaveAsHTMLFile(const QString& fileName) {
  vandrel::DataFile file(fileName);
  if (!file.Open()) throw ERgReportError(QStringLiteral("Cannot create \"%1\": %2").arg(fileName, file.errorString()));
  // The pictures go beside the page, which names them by their file names.
  const QString savedFolder = ImageFolder;
  // WriteHTMLPage takes the picture folder from this member, so it is lent for the export and
  // given back on success and on failure.
  ImageFolder = QFileInfo(fileName).absolutePath();
  htmlBesideFile_ = true;
  try {
    SaveAsHTMLStream(file);
  } catch (...) {
    ImageFolder = savedFolder;
    htmlBesideFile_ = false;
    // Drops the unfinished page instead of committing it, and the error goes on to the caller.
    file.Discard();
    throw;
  }
  ImageFolder = savedFolder;
  htmlBesideFile_ = false;
  if (!file.Commit()) throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

void TRgXDocument::SaveAsHTMLStream(QIODevice& stream) {
  // Counts through the whole document, not per page, so no two pictures of an export get the same
  // file name.
  int imageCounter = 0;
  const auto write = [&](const QString& text) {
    const QByteArray bytes = EncodeMarkup(text, TMarkupEncoding::Ascii);
    if (stream.write(bytes) != bytes.size())
      throw ERgReportError(QStringLiteral("Cannot write the HTML page: %1").arg(stream.errorString()));
  };
  mmToPix_ = kScreenMmToPix;
  write(QStringLiteral("<html>\r\n<head>\r\n <title>%1</title>\r\n</head>\r\n<body >\r\n")
            .arg(MarkupTextEscape(ReportTitle)));
  if (documentLoaded_) {
    for (int index = 0; index < GetPageCount(); ++index) {
      const TRgDocnode* page = GetPage(index + 1);
      if (!page) continue;
      QBuffer buffer;
      buffer.open(QIODevice::WriteOnly);
      // The pages stand below one another in one HTML body: the second page of a document 297 mm
      // high starts at 1123 pixels. The page is built in memory first, so that one check covers
      // its write to the stream.
      WriteHTMLPage(*page, RgRoundHalfAway(index * mmToPix_ * pageheight_), buffer, imageCounter);
      if (stream.write(buffer.data()) != buffer.data().size())
        throw ERgReportError(QStringLiteral("Cannot write the HTML page: %1").arg(stream.errorString()));
    }
  }
  write(QStringLiteral("</body >\r\n</html>\r\n"));
}

void TRgXDocument::WriteHTMLPage(const TRgDocnode& page, int voff, QIODevice& out, int& imageCounter) {
  const auto write = [&](const QString& text) {
    out.write(EncodeMarkup(text + QStringLiteral("\r\n"), TMarkupEncoding::Ascii));
  };
  std::vector<TRgDocnode*> items;
  const_cast<TRgDocnode&>(page).getElementsByTagName(QStringLiteral("Item"), &items);
  std::vector<std::pair<TRgDocnode*, ItemValues>> readable;
  for (TRgDocnode* item : items) {
    ItemValues v;
    if (ReadItem(*item, v)) readable.emplace_back(item, std::move(v));
  }
  const auto block = [&](int left, int top, int w, int h, vandrel::Color colour) {
    write(QStringLiteral(
              "<DIV style=\"position:absolute;left:%1px;top:%2px;width:%3px;height:%4px;background-color:%5;\"></DIV>")
              .arg(left)
              .arg(top)
              .arg(w)
              .arg(h)
              .arg(HtmlColour(colour)));
  };
  // A horizontal line as an hr element; the thickness is used twice, as the height of the box and
  // the size of the line.
  const auto rule = [&](int left, int top, int w, int t, vandrel::Color colour) {
    write(QStringLiteral("<DIV style=\"position:absolute;left:%1px;top:%2px;height:%3px;\"><hr width=\"%4\" "
                         "size=\"%3\" color=\"%5\"></div>")
              .arg(left)
              .arg(top)
              .arg(t)
              .arg(w)
              .arg(HtmlColour(colour)));
  };
  for (int layer : {3, 2, 1, 0}) {
    for (const auto& [item, v] : readable) {
      if (v.layer != layer) continue;
      const int left = RgRoundHalfAway(v.x * mmToPix_);
      if (v.type == QStringLiteral("text")) {
        const int top = RgRoundHalfAway(v.y * mmToPix_) + voff;
        QString style = QStringLiteral(
            "<div style=\"position:absolute;top:!toppx;left:!leftpx;font-family:!fontname;font-size:!fontsizept;"
            "color:!color;text-decoration:!deco;text-align:left;background-color:!bgcolor;font-style:!style;"
            "font-weight :!weight;\">");
        // The marks stand directly before their units, so "top:!toppx" with 12 becomes "top:12px".
        style.replace(QStringLiteral("!top"), QString::number(top));
        style.replace(QStringLiteral("!left"), QString::number(left));
        style.replace(QStringLiteral("!fontname"), XmlEntityReplace(v.font));
        style.replace(QStringLiteral("!fontsize"), XFormat("%-4.1f", v.height).trimmed());
        style.replace(QStringLiteral("!color"), HtmlColour(v.color));
        style.replace(QStringLiteral("!bgcolor"), QStringLiteral("transparent"));
        style.replace(QStringLiteral("!style"), v.italic ? QStringLiteral("italic") : QStringLiteral("normal"));
        style.replace(QStringLiteral("!weight"), v.bold ? QStringLiteral("bold") : QStringLiteral("normal"));
        style.replace(QStringLiteral("!deco"), QStringLiteral("none"));
        write(style);
        // The stored text is escaped already; it is valid HTML as it stands.
        write(item->NodeText);
        write(QStringLiteral("</DIV>"));
      } else if (v.type == QStringLiteral("graphic")) {
        if (!v.shape) continue;
        const int shape = *v.shape;
        const int top = RgRoundHalfAway(v.y * mmToPix_) + voff - 10;
        const int w = RgRoundHalfAway(v.width * mmToPix_);
        const int h = RgRoundHalfAway(v.height * mmToPix_);
        // The fraction is cut off: 0.5 mm is 1.89 pixels and gives 1, and thinner lines are raised
        // to 1.
        const int t = std::max(1, static_cast<int>(v.lineWidth * mmToPix_));
        if (shape == 0 && v.fill) {
          block(left, top, w, h, v.brush);
        } else if (shape == 0) {
          // An unfilled rectangle is put together from two upright strips and two rules. The right
          // strip starts its own thickness inside the edge: at a width of 100 and a thickness of 2
          // it begins at 98.
          block(left, top + 10, t, h, v.color);
          block(left + w - t, top + 10, t, h, v.color);
          rule(left, top, w, t, v.color);
          rule(left, top + h, w, t, v.color);
        } else if (shape == 2) {
          rule(left, top, w, t, v.color);
        } else if (shape == 3) {
          block(left, top + 10, t, h, v.color);
        }
      } else if (v.type == QStringLiteral("image")) {
        // A picture that does not read is left out; one that reads but
        // cannot be written ends the export with an error.
        // The room from the picture's corner to the page's right and bottom edges.
        const int pageTop = RgRoundHalfAway(v.y * mmToPix_ - 5);
        const QImage picture =
            HtmlPicture(item->NodeText, v.packing, v.width, v.height, RgRoundHalfAway(pagewidth_ * mmToPix_) - left,
                        RgRoundHalfAway(pageheight_ * mmToPix_) - pageTop);
        if (picture.isNull()) continue;
        const QString name = QStringLiteral("Image%1.jpg").arg(imageCounter);
        WriteHtmlPicture(picture, QDir(ImageFolder).filePath(name));
        // Raised after the file has been written, so pictures left out cause no gaps in the
        // numbering.
        ++imageCounter;
        // Beside an HTML file the bare name is enough and the folder can be moved as a whole; for
        // a stream the reference carries the folder.
        const QString reference = htmlBesideFile_ ? name : ImageFolder + u'/' + name;
        write(QStringLiteral("<DIV style=\"position:absolute;left:%1px;top:%2px;\"><img src=\"%3\"></DIV>")
                  .arg(left)
                  .arg(RgRoundHalfAway(v.y * mmToPix_ - 5 + voff))
                  .arg(XmlEntityReplace(reference)));
      }
    }
  }
}

QByteArray TRgXDocument::SourceBytes() const { return pageTree_.SourceBytes(); }

void TRgXDocument::SaveToFile(const QString& fileName) {
  if (documentLoaded_) pageTree_.Save(fileName);
}

void TRgXDocument::SaveToStream(QIODevice& stream) {
  if (!documentLoaded_) return;
  const QByteArray bytes = pageTree_.SourceBytes();
  if (stream.write(bytes) != bytes.size())
    throw ERgReportError(QStringLiteral("Cannot write the document: %1").arg(stream.errorString()));
}

void TRgXDocument::SaveReportAsXML(reports::TCustomReport& report, const QString& fileName) {
  // The report's output replaces the document that was loaded before.
  LoadFromBytes(RunReport(report));
  if (documentLoaded_) SaveToFile(fileName);
}

void TRgXDocument::ReloadText(const QString& text) {
  // The bytes in the encoding the text declares, so that a save writes what
  // the declaration promises.
  const bool utf8 = text.left(200).contains(QStringLiteral("encoding=\"utf-8\""), Qt::CaseInsensitive) ||
                    text.left(200).contains(QStringLiteral("encoding=\"utf8\""), Qt::CaseInsensitive);
  LoadFromBytes(EncodeMarkup(text, utf8 ? TMarkupEncoding::Utf8 : TMarkupEncoding::Windows1252));
}

void TRgXDocument::ReplaceToken(const QString& token, const QString& replacement) {
  if (!documentLoaded_ || token.isEmpty()) return;
  // Works on the markup as a whole, so a token is also replaced inside attributes, and the
  // replacement has to be valid markup where it lands. The text is then parsed again, which makes
  // earlier node pointers invalid.
  QString text = pageTree_.Get_Xml();
  text.replace(token, replacement);
  ReloadText(text);
}

void TRgXDocument::ReNumberpages(const QString& pageToken, const QString& countToken) {
  if (!documentLoaded_) return;
  const int count = GetPageCount();
  const QString text = pageTree_.Get_Xml();
  std::vector<qsizetype> starts;
  // Collects where the pages start in the text, at most as many as the document has.
  for (qsizetype at = text.indexOf(QStringLiteral("<Page")); at >= 0 && static_cast<int>(starts.size()) < count;
       at = text.indexOf(QStringLiteral("<Page"), at + 1))
    starts.push_back(at);
  if (starts.empty()) return;
  // What stands before the first page is copied unchanged, tokens included.
  QString out = text.left(starts.front());
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // A stretch runs to the start of the next page, the last one to the end of the text, so
    // nothing is lost when they are joined again.
    const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    QString stretch = text.mid(starts[k], end - starts[k]);
    // Numbered by place in the text, not by the Number attribute: in a document of three pages the
    // second stretch gets 2 for the page token and 3 for the count token. An empty token is
    // skipped.
    if (!pageToken.isEmpty()) stretch.replace(pageToken, QString::number(k + 1));
    if (!countToken.isEmpty()) stretch.replace(countToken, QString::number(count));
    out += stretch;
  }
  ReloadText(out);
}

}  // namespace vandrel::reportviewers
