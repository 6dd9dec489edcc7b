/*
 * Turns the pages of a report into HTML, written to a file or, without a file name, to a memory
 * buffer. Start opens one document for the run; in multi-page mode NewPage opens a file per page
 * instead. TextOut and AcceptGraphic convert positions to CSS pixels and send markup through
 * Write, which needs an open stream. A page file stays open until the next page begins or the
 * output ends, because its link bar depends on that. The settings behind HTMLSettings are read
 * during the run and not copied, so changing them midway changes the output.
 */
#include "reportviewers/RgWebFilt.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/JpegImage.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/SystemColors.h"
#include "platform/os/DataFile.h"
#include "reports/RgBand.h"
#include "reports/RgPage.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"
#include "reportviewers/MarkupText.h"
#include "reportviewers/RgPDFFilt.h"
#include "reportviewers/grimgctrl.h"

namespace vandrel::reportviewers {

using reports::ERgReportError;
using reports::RgRoundHalfAway;
using reports::TRgGraphic;
using reports::TRgGraphicKind;

namespace {

// CSS pixels (96 per inch) per 0.1 mm.
constexpr double kCssPerTenth = 48.0 / 127.0;
// libjpeg's own default quality.
constexpr int kJpegQuality = 75;

// Each part is padded to two hex digits, as a shorter string would be read as another colour: red
// 255, green 128, blue 0 gives "#ff8000".
QString Colour(vandrel::Color color) {
  const vandrel::Color rgb = ColorToRGB(color);
  return QStringLiteral("#%1%2%3")
      .arg(RedOf(rgb), 2, 16, QLatin1Char('0'))
      .arg(GreenOf(rgb), 2, 16, QLatin1Char('0'))
      .arg(BlueOf(rgb), 2, 16, QLatin1Char('0'));
}

// Text of an element: escaped, with blanks kept as they are on paper.
QString EscapeText(const QString& text) {
  // Escaping comes first; the other way round the ampersand of each "&nbsp;" would itself be
  // escaped.
  QString out = MarkupTextEscape(text);
  out.replace(u' ', QStringLiteral("&nbsp;"));
  return out;
}

// A value inside double quotes.
QString EscapeAttribute(const QString& text) { return XmlEntityReplace(text); }

// Letters and digits of any script stay, the rest becomes "_": "Logo 1.a" gives "Logo_1_a".
// Different names can end up with the same stem, which PictureFile sorts out by comparing pixels.
QString SafeFileStem(const QString& name) {
  QString out;
  for (QChar c : name) out.append(c.isLetterOrNumber() || c == u'_' || c == u'-' ? c : QChar(u'_'));
  return out.isEmpty() ? QStringLiteral("picture") : out;
}

}  // namespace

TRgHTMLSettings& HTMLSettings() {
  static TRgHTMLSettings settings;
  return settings;
}

// The folder is cut from the string as it was given, so a relative path stays relative:
// "out/v1.2/list.old.html" gives "out/v1.2/list".
QString basename(const QString& fileName) {
  const QFileInfo info(fileName);
  const QString file = info.fileName();
  const qsizetype dot = file.indexOf(u'.');
  const QString stem = dot < 0 ? file : file.left(dot);
  const QString folder = fileName.left(fileName.size() - file.size());
  return folder + stem;
}

// The reset happens here and not in Start, so what a caller sets between making the writer and
// running it takes effect.
TRgGHTMLDocumentFilter::TRgGHTMLDocumentFilter(const QString& fileName) : TRgExportFilter(fileName) {
  TRgHTMLSettings& s = HTMLSettings();
  const bool firstLast = s.FirstLastLinks;
  s = TRgHTMLSettings{};
  s.FirstLastLinks = firstLast;
}

// A file still open is not committed: an export that never finished leaves
// no document behind.
TRgGHTMLDocumentFilter::~TRgGHTMLDocumentFilter() = default;

// The buffer outlives CloseStream and Discard, so it can be read after the run; it is empty when
// the output went to files.
QByteArray TRgGHTMLDocumentFilter::MemoryOutput() const { return memory_ ? memory_->data() : QByteArray(); }

// The values are only stored; WriteHead reads them when a document is opened, so a call made later
// affects the next page file at the earliest.
void TRgGHTMLDocumentFilter::SetHTMLBody(vandrel::Color color, const QString& backgroundPicture,
                                         const QString& extraAttributes) {
  bodyColor_ = color;
  backgroundPicture_ = backgroundPicture;
  extraAttributes_ = extraAttributes;
}

QString TRgGHTMLDocumentFilter::BodyAttributes() const {
  QString out = QStringLiteral(" bgcolor=\"%1\" ").arg(Colour(bodyColor_));
  if (!backgroundPicture_.trimmed().isEmpty())
    out += QStringLiteral(" background=\"%1\"").arg(EscapeAttribute(backgroundPicture_));
  // These are attributes in markup form and go in unescaped, unlike the picture name above, which
  // is a single value.
  if (!extraAttributes_.trimmed().isEmpty()) out += u' ' + extraAttributes_;
  return out;
}

// The memory buffer is made once and stays open, so a multi-page run without a file name appends
// its pages to it one after another. A file is handed to file_ only after it could be opened; on
// failure the exception leaves the stream state as it was.
void TRgGHTMLDocumentFilter::OpenStream(const QString& fileName, const QString& title) {
  if (fileName.isEmpty()) {
    if (!memory_) {
      memory_ = std::make_unique<QBuffer>();
      memory_->open(QIODevice::WriteOnly);
    }
  } else {
    auto file = std::make_unique<vandrel::DataFile>(fileName);
    if (!file->Open())
      throw ERgReportError(QStringLiteral("Cannot create \"%1\": %2").arg(fileName, file->errorString()));
    file_ = std::move(file);
  }
  // Must come before WriteHead, since Write drops text while the flag is off.
  streamOpen_ = true;
  WriteHead(title);
}

void TRgGHTMLDocumentFilter::CloseStream() {
  streamOpen_ = false;
  if (!file_) return;
  // Ownership moves to a local first, so the file object is gone from the writer even when Commit
  // fails and throws.
  std::unique_ptr<vandrel::DataFile> file = std::move(file_);
  if (!file->Commit())
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(file->FileName(), file->errorString()));
}

void TRgGHTMLDocumentFilter::Write(const QString& text) {
  if (!streamOpen_) return;
  const QByteArray bytes = EncodeMarkup(text, TMarkupEncoding::Ascii);
  QIODevice* out = file_ ? static_cast<QIODevice*>(file_.get()) : memory_.get();
  // The comparison counts encoded bytes, not characters. A short write throws instead of leaving a
  // document with a gap.
  if (out->write(bytes) != bytes.size())
    throw ERgReportError(
        QStringLiteral("Cannot write \"%1\": %2").arg(file_ ? file_->FileName() : FileName(), out->errorString()));
}

QString TRgGHTMLDocumentFilter::DocumentTitle() const { return Owner ? Owner->ReportTitle : QString(); }

void TRgGHTMLDocumentFilter::WriteHead(const QString& title) {
  // Both values go into one arg call, so a title that contains "%2" is not taken for a
  // placeholder.
  Write(QStringLiteral("<html>\r\n<head>\r\n <title>%1</title>\r\n</head>\r\n<body %2>\r\n")
            .arg(MarkupTextEscape(title), BodyAttributes()));
}

// Page 3 of "out/list.html" is "out/list3.html". The empty result for a run without a file name
// makes OpenStream choose the memory buffer.
QString TRgGHTMLDocumentFilter::PageFileName(int page) const {
  if (FileName().isEmpty()) return QString();
  return basename(FileName()) + QStringLiteral("%1.html").arg(page);
}

// Page files lie side by side, so links between them carry no folder: "list3.html".
QString TRgGHTMLDocumentFilter::PageFileRef(int page) const {
  return QFileInfo(basename(FileName())).fileName() + QStringLiteral("%1.html").arg(page);
}

double TRgGHTMLDocumentFilter::PageOffset() const {
  if (HTMLSettings().MultiPage || pageIndex_ < 1) return 0;
  return 480.0 / 127.0 * paperHeight_ / 10 * (pageIndex_ - 1);
}

// The owner's printer goes before the global one. XFactor counts device pixels per 0.1 mm: at 300
// per inch it is 300/254, and the result is 96/300 = 0.32. Without a printer or a positive factor,
// device pixels are taken as CSS pixels.
double TRgGHTMLDocumentFilter::CssPerDeviceX() const {
  const reports::TRgReportPrinter* printer = Owner && Owner->Printer() ? Owner->Printer() : ReportRgPrinter;
  return printer && printer->XFactor() > 0 ? kCssPerTenth / printer->XFactor() : 1;
}

double TRgGHTMLDocumentFilter::CssPerDeviceY() const {
  const reports::TRgReportPrinter* printer = Owner && Owner->Printer() ? Owner->Printer() : ReportRgPrinter;
  return printer && printer->YFactor() > 0 ? kCssPerTenth / printer->YFactor() : 1;
}

void TRgGHTMLDocumentFilter::Start(int paperWidth, int paperLength, const reports::TRgExportFont* font) {
  TRgExportFilter::Start(paperWidth, paperLength, font);
  // In multi-page mode NewPage opens the files and PageOffset stays 0, so neither a stream nor the
  // paper height is needed here.
  if (HTMLSettings().MultiPage) return;
  paperHeight_ = paperLength;
  // A concatenated document goes on in the same body.
  if (streamOpen_) return;
  OpenStream(FileName(), DocumentTitle());
}

void TRgGHTMLDocumentFilter::NewPage() {
  TRgExportFilter::NewPage();
  const bool multiPage = HTMLSettings().MultiPage;
  // The page before is followed by this one.
  if (multiPage && streamOpen_) ClosePage(true);
  // Counted after ClosePage, which builds the links of the page before from the old number. Single
  // documents need the count too, for PageOffset.
  ++pageIndex_;
  if (!multiPage) return;
  pageBottom_ = 0;
  OpenStream(PageFileName(pageIndex_), DocumentTitle());
}

void TRgGHTMLDocumentFilter::EndPage() {
  // The page file stays open until it is known whether another page
  // follows, which decides its Next link.
  TRgExportFilter::EndPage();
}

// Writes the link bar 30 px below the lowest position noted in pageBottom_, then the closing tags.
// With PageLinks, FirstLastLinks and FinalPage 3, page 1 gets Next and Last, page 2 Previous and
// Next, page 3 First and Previous.
void TRgGHTMLDocumentFilter::ClosePage(bool hasNext) {
  const TRgHTMLSettings& s = HTMLSettings();
  QString bar;
  if (s.PageLinks) {
    const QString gap = QStringLiteral("&nbsp;").repeated(6);
    bar = QStringLiteral(
              "<div style=\"position:absolute;top:%1px;left:10mm;font-family:%2;font-size:%3pt;"
              "text-decoration:none;text-align:left;\">")
              .arg(pageBottom_ + 30)
              .arg(EscapeAttribute(s.LinkFontName))
              .arg(s.LinkFontSize);
    const auto link = [&](const QString& target, const char* text) {
      return QStringLiteral("<a href=\"%1\">%2</a>").arg(EscapeAttribute(target), QLatin1String(text));
    };
    if (s.FirstLastLinks && !hasNext) bar += link(LinkPrefix + PageFileRef(1), "First page") + gap;
    if (pageIndex_ > 1) bar += link(LinkPrefix + PageFileRef(pageIndex_ - 1), "Previous page") + gap;
    if (hasNext) bar += link(LinkPrefix + PageFileRef(pageIndex_ + 1), "Next page");
    // The number of pages is not known while page 1 is being closed, so this link needs FinalPage
    // set beforehand; at 0 it is left out.
    if (s.FirstLastLinks && pageIndex_ == 1 && s.FinalPage >= 1)
      bar += gap + link(PageFileRef(s.FinalPage), "Last page");
    bar += QStringLiteral("<br><br></div>");
  }
  Write(bar + QStringLiteral("\r\n</body>\r\n</html>\r\n"));
  CloseStream();
}

void TRgGHTMLDocumentFilter::Finish() {
  const TRgHTMLSettings& s = HTMLSettings();
  try {
    // With Concat and ConcatCount 3, reports 1 and 2 leave their last page open, so that NewPage
    // of the following report closes it with a Next link; report 3 closes its own. A concatenated
    // single document stays open until EndConcat.
    if (s.MultiPage) {
      // The last page of the output, unless a concatenated report follows.
      if (streamOpen_ && !(s.Concat && reportNumber_ < s.ConcatCount)) ClosePage(false);
    } else if (!s.Concat && streamOpen_) {
      Write(QStringLiteral("</body>\r\n</html>\r\n"));
      CloseStream();
    }
  } catch (...) {
    // Drops the unfinished file before the exception goes on, so no partial document is committed.
    Discard();
    throw;
  }
  TRgExportFilter::Finish();
  ++reportNumber_;
}

void TRgGHTMLDocumentFilter::EndConcat() {
  TRgHTMLSettings& s = HTMLSettings();
  // Remembered before the flags are cleared, as it decides how the stream is ended. If Finish has
  // already closed the last page, the stream is closed and no second set of closing tags is
  // written.
  const bool multiPage = s.MultiPage;
  s.Concat = false;
  s.MultiPage = false;
  try {
    if (streamOpen_) {
      if (multiPage)
        ClosePage(false);
      else {
        Write(QStringLiteral("</body>\r\n</html>\r\n"));
        CloseStream();
      }
    }
  } catch (...) {
    Discard();
    throw;
  }
  TRgExportFilter::Finish();
}

// Drops the open file uncommitted and makes later writes do nothing. The memory buffer keeps what
// it holds, and picture files already committed are not touched here.
void TRgGHTMLDocumentFilter::Discard() {
  TRgExportFilter::Discard();
  if (file_) file_->Discard();
  file_.reset();
  streamOpen_ = false;
}

void TRgGHTMLDocumentFilter::TextOut(double x, double y, const reports::TRgExportFont& font, vandrel::Color,
                                     reports::TRgAlignment alignment, const QString& text) {
  QString caption = text;
  QString measured = text;
  const TRgCustomHTMLLabel* label = nullptr;
  // A text of the form "%!...!%" can stand for an HTML label, which is looked up by its marker
  // through the bands of the report. The first match supplies caption and link; without a match
  // the text is written as it stands.
  if (Owner && text.startsWith(QStringLiteral("%!")) && text.endsWith(QStringLiteral("!%"))) {
    for (const reports::TRgCustomBand* band : Owner->BandList()) {
      for (const auto& control : band->Printables()) {
        const auto* candidate = dynamic_cast<const TRgCustomHTMLLabel*>(control.get());
        if (candidate && text == TRgCustomHTMLLabel::Marker(candidate->Name)) {
          label = candidate;
          break;
        }
      }
      if (label) break;
    }
  }
  if (label) {
    caption = label->Caption();
    measured = caption;
  }
  // The width is later taken from the unescaped copy in measured, since entities such as "&nbsp;"
  // would count as six characters each.
  caption = EscapeText(caption);
  if (label && !label->LinkText.isEmpty()) {
    const QString link = EscapeAttribute(label->LinkText);
    switch (label->LinkType) {
      case ldHTTPJump: caption = QStringLiteral("<a href=\"%1\">%2</a>").arg(link, caption); break;
      case ldNameJump: caption = QStringLiteral("<a href=\"#%1\">%2</a>").arg(link, caption); break;
      // A jump target shows no text: the anchor replaces the caption.
      case ldNameLabel: caption = QStringLiteral("<a name=\"%1\"></a>").arg(link); break;
    }
  }
  int left = RgRoundHalfAway(x * kCssPerTenth);
  const int top = RgRoundHalfAway(y * kCssPerTenth);
  // For other alignments x is the right edge or the centre. The text is measured at 96 per inch,
  // hence in CSS pixels: x = 1000 is 378 px, and a text 78 px wide starts at 300 when
  // right-aligned, at 339 when centred.
  if (alignment != reports::TRgAlignment::taLeftJustify) {
    const int width = MeasureText(reports::LabelCanvasFont(font, 96), measured.toStdString()).cx;
    left -= alignment == reports::TRgAlignment::taRightJustify ? width : width / 2;
  }
  // Kept relative to the page, before PageOffset is added, because the link bar is placed within
  // its own page file.
  pageBottom_ = std::max(pageBottom_, top);
  const int pageTop = RgRoundHalfAway(top + PageOffset());
  QString style = QStringLiteral("<div style=\"position:absolute;top:%1px;left:%2px;font-family:%3;font-size:%4pt;")
                      .arg(pageTop)
                      .arg(left)
                      .arg(EscapeAttribute(font.Name.trimmed()))
                      .arg(font.Points);
  if (font.Style & reports::fsItalic) style += QStringLiteral("font-style:italic;");
  if (font.Style & reports::fsBold) style += QStringLiteral("font-weight:bold;");
  QStringList lines;
  if (font.Style & reports::fsUnderline) lines << QStringLiteral("underline");
  if (font.Style & reports::fsStrikeOut) lines << QStringLiteral("line-through");
  if (!lines.isEmpty()) style += QStringLiteral("text-decoration:%1;").arg(lines.join(QLatin1Char(' ')));
  if (font.Color != 0) style += QStringLiteral("color:%1;").arg(Colour(font.Color));
  style += QStringLiteral("\">");
  // The caption is appended and not passed through arg, so a "%1" in the report text survives.
  Write(style + QStringLiteral("\r\n") + caption + QStringLiteral("\r\n</DIV>\r\n"));
}

// Positions and sizes come in device pixels of the printer, unlike those of TextOut. Lines and
// frames become hr elements or filled blocks, pictures become img elements.
void TRgGHTMLDocumentFilter::AcceptGraphic(double x, double y, const TRgGraphic& graphic) {
  const double cx = CssPerDeviceX();
  const double cy = CssPerDeviceY();
  const int left = static_cast<int>(x * cx);
  const int top = RgRoundHalfAway(RgRoundHalfAway(y * cy) + PageOffset());
  const int w = RgRoundHalfAway(graphic.bounds.Width() * cx);
  const int h = RgRoundHalfAway(graphic.bounds.Height() * cy);
  const int right = left + w;
  const int bottom = top + h;
  // At least 1 px, or thin printer lines would round to nothing: 1 device pixel at 0.32 is 0.
  const int penWidth = std::max(1, RgRoundHalfAway(graphic.pen.width * cx));
  // Takes the page offset off again, to compare with pageBottom_, which is relative to the page.
  const int pageTop = top - RgRoundHalfAway(PageOffset());
  const auto rule = [&](int l, int t, int width) {
    Write(QStringLiteral("<DIV style=\"position:absolute;left:%1px;top:%2px;height:%3px;\"><hr width=\"%4\" "
                         "size=\"%3\" color=\"%5\"></div>\r\n")
              .arg(l)
              .arg(t)
              .arg(penWidth)
              .arg(width)
              .arg(Colour(graphic.pen.color)));
  };
  const auto box = [&](int l, int t, int height, int width, vandrel::Color colour) {
    Write(QStringLiteral("<DIV style=\"position:absolute;left:%1px;top:%2px;height:%3px;width:%4px; "
                         "background-color: %5\"></div>\r\n")
              .arg(l)
              .arg(t)
              .arg(height)
              .arg(width)
              .arg(Colour(colour)));
  };
  const bool pen = graphic.pen.style != PenStyle::Clear;
  // Handled apart from the switch: this kind is drawn whatever the pen style and without the 8 px
  // upward shift that lines and frames get.
  if (graphic.kind == pdfgraphic::rgkHRule) {
    rule(left, top, w);
    pageBottom_ = std::max(pageBottom_, pageTop);
    return;
  }
  switch (graphic.kind) {
    case TRgGraphicKind::rgkHorLine:
      if (pen) rule(left, top - 8, w);
      pageBottom_ = std::max(pageBottom_, pageTop);
      return;
    case TRgGraphicKind::rgkVertLine:
      // An hr only runs horizontally, so a vertical line is a narrow filled block, placed at the
      // middle of its bounds.
      if (pen) box((left + right) / 2, top, h, penWidth, graphic.pen.color);
      pageBottom_ = std::max(pageBottom_, pageTop);
      return;
    case TRgGraphicKind::rgkRectangle:
      if (graphic.brush.style == BrushStyle::Solid) {
        box(left, top, h, w, graphic.brush.color);
        return;
      }
      if (pen) {
        box(left, top, h, penWidth, graphic.pen.color);
        // Moved in by the pen width so the edge stays inside the bounds: with right at 110 and a 2
        // px pen it covers 108 and 109.
        box(right - penWidth, top, h, penWidth, graphic.pen.color);
        rule(left, top - 8, w);
        rule(left, bottom - 8, w);
      }
      pageBottom_ = std::max(pageBottom_, pageTop - 8);
      return;
    case TRgGraphicKind::rgkPicture: break;
    default: return;
  }
  QImage image;
  if (!graphic.bitmap.IsEmpty()) {
    image = graphic.bitmap.Image();
  } else if (!graphic.emf.isEmpty() && w > 0 && h > 0) {
    // The metafile is drawn at the size it is shown in, on white, as JPEG has no transparency. A
    // bitmap keeps its own pixel size and is scaled by the width and height of the img element.
    image = QImage(w, h, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    const auto* data = reinterpret_cast<const std::uint8_t*>(graphic.emf.constData());
    PlayEmf(std::vector<std::uint8_t>(data, data + graphic.emf.size()), painter, QRectF(0, 0, w, h));
  }
  // A picture control without a picture shows nothing.
  if (image.isNull() || image.width() < 1 || image.height() < 1) return;
  QString reference;
  PictureFile(graphic, image, &reference);
  pageBottom_ = std::max(pageBottom_, pageTop + h);
  Write(QStringLiteral("<DIV style=\"position:absolute;left:%1px;top:%2px;\"><img src=\"%3\" width=%4 height=%5>"
                       "</div>\r\n")
            .arg(left)
            .arg(top)
            .arg(EscapeAttribute(reference))
            .arg(w)
            .arg(h));
}

QString TRgGHTMLDocumentFilter::PictureFile(const TRgGraphic& graphic, const QImage& image, QString* reference) {
  // One common format, so that equal pixels stored differently give the same digest. Width and
  // height are added because the same bytes can form pictures of another shape.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const QByteArray digest =
      QCryptographicHash::hash(QByteArrayView(rgb.constBits(), rgb.sizeInBytes()), QCryptographicHash::Sha1) +
      QByteArray::number(rgb.width()) + 'x' + QByteArray::number(rgb.height());
  const QString stem = SafeFileStem(graphic.name);
  // If "logo.jpg" already holds other pixels, the next name tried is "logo1.jpg". The counter is
  // shared by all stems, so a later clash may yield "photo2.jpg".
  QString name = stem + QStringLiteral(".jpg");
  // The same picture again (a stored one on every page) is the same file; a
  // different one under the same name (a field's picture) gets a number.
  while (pictures_.count(name) && pictures_.at(name) != digest)
    name = stem + QString::number(++pictureCounter_) + QStringLiteral(".jpg");
  // Without a file name the current folder stands in for the document's, so pictures still go to
  // disk while the markup stays in memory.
  const QString documentFolder =
      FileName().isEmpty() ? QDir::currentPath() : QFileInfo(FileName()).absoluteDir().absolutePath();
  const QString pictureDir = HTMLSettings().PictureDir.trimmed();
  const QDir folder(pictureDir.isEmpty() ? documentFolder : QDir(documentFolder).absoluteFilePath(pictureDir));
  const QString path = folder.absoluteFilePath(name);
  *reference = QDir(documentFolder).relativeFilePath(path);
  // The reference is already set at this point, so a known picture costs no encoding or writing.
  if (pictures_.count(name)) return path;
  if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
    throw ERgReportError(QStringLiteral("Cannot create \"%1\": the folder cannot be made").arg(path));
  const QByteArray jpeg = JpegImage::Encode(rgb, kJpegQuality);
  vandrel::DataFile file(path);
  // The tests run in this order and stop at the first failure, so a file that was not fully
  // written is never committed.
  if (jpeg.isEmpty() || !file.Open() || file.write(jpeg) != jpeg.size() || !file.Commit())
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
  // Noted only after the commit; a picture that failed is not mistaken for a written one.
  pictures_[name] = digest;
  return path;
}

// --- the component ---------------------------------------------------------------

namespace {
// Shared by constructor and destructor, so that the library is given the same class and name for
// removal as for adding.
reports::TRgExportFilterClass HTMLClass() {
  return reports::TRgExportFilterClass::Of<TRgGHTMLDocumentFilter>(QStringLiteral("TRgGHTMLDocumentFilter"));
}
}  // namespace

TRgHTMLFilter::TRgHTMLFilter() { reports::RgExportFilterLibrary().AddFilter(HTMLClass()); }

TRgHTMLFilter::~TRgHTMLFilter() { reports::RgExportFilterLibrary().RemoveFilter(HTMLClass()); }

}  // namespace vandrel::reportviewers
