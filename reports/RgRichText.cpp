/*
 * Lays out rich text in a QTextDocument, draws it on a printer canvas in portions that fit, and
 * exports it as metafile pictures. FormatRange both measures and draws: Print calls it without a
 * canvas to find where the text stops fitting, stretches the band if allowed, then calls it again
 * to draw. start_ and Finished carry the position from one Print to the next, so a long text can
 * continue. Rectangles pass between these methods in twips, 1440 to the inch.
 */
#include "reports/RgRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/QtColor.h"
#include "reports/RgBand.h"
#include "reports/RgPrinter.h"
#include "reports/RgReport.h"
#include "reports/RgRtfReader.h"
#include "reports/RgShapeCtrls.h"

namespace vandrel::reports {

namespace {

int richTextExportCounter = 0;

// 96 pixels at 96 dpi give 1440 twips. The product is widened to long long first, and a resolution
// of zero or less yields 0.
int RichToTwips(int v, double dpi) { return dpi > 0 ? static_cast<int>(static_cast<long long>(v) * 1440 / dpi) : 0; }

// Text layout needs fonts, which Qt offers only under a QGuiApplication. Without one, FormatRange
// reports the whole text as fitted, so the loops of its callers end at once.
bool RichCanLayOut() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The layout's pixels per inch.
double RichLayoutDpi() { return MetafileDPI > 0 ? MetafileDPI : kRgScreenPixelsPerInch; }

}  // namespace

int RgRichTextExportCounter() { return richTextExportCounter; }

TRgCustomRichText::TRgCustomRichText() : inner_(std::make_unique<QTextDocument>()) { inner_->setDocumentMargin(0); }

TRgCustomRichText::~TRgCustomRichText() = default;

// characterCount includes the closing paragraph separator, so an empty document counts 1 and gives
// length 0 here.
int TRgCustomRichText::TextLength() { return std::max(0, Editor().characterCount() - 1); }

// Sets font and alignment as document defaults, so formats in the text itself still win. A size
// that is not finite or not positive becomes 10 points, and 1000 is the upper limit. Scaled sizes
// are truncated: with equal layout and screen resolution, 10.5 becomes 10.
double TRgCustomRichText::ApplyFont(QTextDocument& document, bool scaled) {
  QFont font(Font.Name);
  const double points = std::isfinite(Font.Points) && Font.Points > 0 ? std::min(Font.Points, 1000.0) : 10;
  double size = points;
  if (scaled) size = std::trunc(RichLayoutDpi() * points / kRgScreenPixelsPerInch);
  font.setPointSizeF(std::max(1.0, size));
  font.setBold(Font.Style & fsBold);
  font.setItalic(Font.Style & fsItalic);
  font.setUnderline(Font.Style & fsUnderline);
  font.setStrikeOut(Font.Style & fsStrikeOut);
  document.setDefaultFont(font);
  document.setDocumentMargin(0);
  // The control's alignment is the text's unless a paragraph sets its own.
  QTextOption option = document.defaultTextOption();
  option.setAlignment(Alignment() == TRgAlignment::taRightJustify ? Qt::AlignRight
                      : Alignment() == TRgAlignment::taCenter     ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft);
  document.setDefaultTextOption(option);
  return size;
}

// Wraps the text to the width of rect (twips) and takes whole lines from character start until one
// would pass the bottom. Returns the index of the first character not placed: start when not even
// one line fits, TextLength() when all did. A null canvas only measures, and a drawing call with
// the same arguments stops at the same line.
int TRgCustomRichText::FormatRange(Canvas* canvas, double dpiX, double dpiY, int start, const Rect& rect) {
  QTextDocument& doc = Editor();
  const int length = TextLength();
  if (!RichCanLayOut() || length == 0) return length;
  start = std::clamp(start, 0, length);
  // Layout pixels per twip, and device pixels per layout pixel.
  const double layout = RichLayoutDpi() / 1440.0;
  const double sx = dpiX / RichLayoutDpi();
  const double sy = dpiY / RichLayoutDpi();
  const double width = std::max(0.0, (rect.right - rect.left) * layout);
  const double height = (rect.bottom - rect.top) * layout;
  doc.setTextWidth(width);
  QAbstractTextDocumentLayout* documentLayout = doc.documentLayout();
  const int left = static_cast<int>(std::lround(rect.left * dpiX / 1440.0));
  const int top = static_cast<int>(std::lround(rect.top * dpiY / 1440.0));

  int next = start;
  bool started = false;
  double y0 = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (!lines) continue;
    const QRectF blockRect = documentLayout->blockBoundingRect(block);
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      const int lineStart = block.position() + line.textStart();
      const int textEnd = lineStart + line.textLength();
      // The last line of a block takes in the paragraph separator, so next lands on the following
      // block. With paragraphs "ab" and "cd" the first ends at 3, where the second starts; the
      // second ends at 6, cut to the length 5 on return.
      const int lineEnd = i == lines->lineCount() - 1 ? block.position() + block.length() : textEnd;
      if (!started) {
        if (lineEnd <= start) continue;
        started = true;
        // Heights count from the top of the first line taken, so a continued text begins at the
        // top of rect and not at its place in the whole document.
        y0 = blockRect.top() + line.y();
      }
      const double bottom = blockRect.top() + line.y() + line.height() - y0;
      if (bottom > height) return std::min(next, length);
      if (canvas) {
        const double baseline = blockRect.top() + line.y() + line.ascent() - y0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
          const QTextFragment fragment = it.fragment();
          if (!fragment.isValid()) continue;
          const int from = std::max(fragment.position(), std::max(lineStart, start));
          const int to = std::min(fragment.position() + fragment.length(), textEnd);
          if (from >= to) continue;
          const QString text = fragment.text().mid(from - fragment.position(), to - from);
          const QTextCharFormat format = fragment.charFormat();
          const QFont qfont = format.font().resolve(doc.defaultFont());
          vandrel::Font font;
          font.name = qfont.family().toStdString();
          const double pixels = qfont.pointSizeF() > 0 ? qfont.pointSizeF() * kRgScreenPixelsPerInch / 72 : 13;
          font.height = -std::max(1, static_cast<int>(std::lround(pixels * sy)));
          font.weight = qfont.bold() ? 700 : 400;
          font.italic = qfont.italic();
          font.underline = qfont.underline();
          font.strikeOut = qfont.strikeOut();
          font.color =
              format.hasProperty(QTextFormat::ForegroundBrush) ? FromQColor(format.foreground().color()) : Font.Color;
          canvas->SetFont(font);
          canvas->SetBkMode(BkMode::Transparent);
          canvas->SetTextAlign(textalign::kLeft | textalign::kBaseline);
          // Pieces between tabs and line separators, each at its own place.
          int pieceStart = 0;
          // k runs one past the end so that the last piece is flushed too. An a, a tab and a b
          // give pieces at 0 and 2, each placed by cursorToX, so tab stops come from the layout
          // and not from the canvas.
          for (int k = 0; k <= text.size(); ++k) {
            if (k < text.size() && text[k] != u'\t' && text[k] != QChar::LineSeparator) continue;
            if (k > pieceStart) {
              const double x = blockRect.left() + line.cursorToX(from + pieceStart - block.position());
              canvas->TextOut(left + static_cast<int>(std::lround(x * sx)),
                              top + static_cast<int>(std::lround(baseline * sy)),
                              text.mid(pieceStart, k - pieceStart).toStdString());
            }
            pieceStart = k + 1;
          }
        }
      }
      next = lineEnd;
    }
  }
  return std::min(next, length);
}

// Measures, then draws the portion from start_. When the text does not fit and the band may
// stretch, the band grows until it fits or no more room is given; any rest stays for the next
// call, with Finished false. Without stretching, text beyond the rectangle is dropped and counts
// as finished.
void TRgCustomRichText::Print(double offsetX, double offsetY) {
  TCustomReport* report = Report();
  if (!report || !IsEnabled()) return;
  TRgReportPrinter* printer = report->Printer();
  if (!printer) return;
  LoadFieldText();
  QTextDocument& doc = Editor();
  lastPointSize_ = ApplyFont(doc, true);
  Canvas* canvas = report->DrawOnCanvas() ? printer->GetCanvas() : nullptr;
  Canvas* pageCanvas = printer->GetCanvas();
  const double dpiX = pageCanvas ? pageCanvas->PixelsPerInchX() : printer->XFactor() * 254;
  const double dpiY = pageCanvas ? pageCanvas->PixelsPerInchY() : printer->YFactor() * 254;
  const double l = Size.Stored(TRgPrintableSize::kLeft), t = Size.Stored(TRgPrintableSize::kTop);
  const double w = Size.Stored(TRgPrintableSize::kWidth), h = Size.Stored(TRgPrintableSize::kHeight);
  Rect rect{RichToTwips(printer->XPos(offsetX + l), dpiX), RichToTwips(printer->YPos(offsetY + t), dpiY),
            RichToTwips(printer->XPos(offsetX + l + w), dpiX), RichToTwips(printer->YPos(offsetY + t + h), dpiY)};
  if (Finished) start_ = 0;
  const int length = TextLength();
  const int start = start_;
  int next = FormatRange(nullptr, dpiX, dpiY, start, rect);
  TRgCustomBand* band = ParentBand();
  if (next < length && AutoStretch && band && length > 0) {
    Finished = false;
    double expanded = 0;
    bool hasExpanded = false;
    // Each round asks for 50 more, 5 mm in units of 0.1 mm, and measures again from the same
    // start. The bottom is recomputed from the total in expanded, so rounding errors do not add
    // up.
    while (next < length && band->CanExpand(50)) {
      const double before = expanded;
      band->ExpandBand(50, expanded, hasExpanded);
      if (expanded <= before) break;  // the band gives no more room
      rect.bottom = RichToTwips(printer->YPos(offsetY + t + h + expanded), dpiY);
      next = FormatRange(nullptr, dpiX, dpiY, start, rect);
    }
    if (next >= length) {
      next = length;
      Finished = true;
    }
    FormatRange(canvas, dpiX, dpiY, start, rect);
  } else {
    FormatRange(canvas, dpiX, dpiY, start, rect);
    if (next < length) next = length;
    Finished = true;
    TRgPrintable::Print(offsetX, offsetY);
  }
  start_ = next;
  if (report->Exporting())
    ExportPicture(offsetX, offsetY, start, next, printer->XPos(offsetX + l + w) - printer->XPos(offsetX + l),
                  static_cast<int>(std::lround((rect.bottom - rect.top) * dpiY / 1440.0)), dpiX, dpiY);
  ApplyFont(doc, false);
}

// Records the printed lines into a metafile and hands it to the export filter as an image. Relies
// on Print having checked report and printer. When next equals start, a blank picture is still
// exported.
void TRgCustomRichText::ExportPicture(double offsetX, double offsetY, int start, int next, int pixelWidth,
                                      int pixelHeight, double dpiX, double dpiY) {
  TCustomReport* report = Report();
  TRgReportPrinter* printer = report->Printer();
  const int width = std::clamp(pixelWidth, 1, 100000);
  const int height = std::clamp(pixelHeight, 1, 100000);
  EmfRecorder recorder(width, height, dpiX, dpiY);
  // The lines of this print only: from start into a rectangle of their height.
  const Rect rect{0, 0, RichToTwips(width, dpiX), RichToTwips(height, dpiY)};
  if (next > start) FormatRange(&recorder, dpiX, dpiY, start, rect);
  TRgImage image;
  image.Name = Name + u'_' + QString::number(++richTextExportCounter);
  image.SetAutoSize(true);
  Picture picture;
  picture.SetMetafile(recorder.Finish());
  image.Picture = picture;
  const double l = Size.Stored(TRgPrintableSize::kLeft), t = Size.Stored(TRgPrintableSize::kTop);
  const int x = printer->XPos(l + offsetX), y = printer->YPos(t + offsetY);
  report->ExportFilter()->AcceptGraphic(x, y, image.Graphic({x, y, x + width, y + height}));
}

// Finds the height for the whole text, from character 0 and without touching the band, by growing
// the bottom until everything fits. The result is in screen pixels, starts from the control's own
// height and may exceed the need by part of a step.
void TRgCustomRichText::GetExpandedHeight(int& height) {
  QString ignored;
  GetFieldString(ignored);
  LoadFieldText();
  TCustomReport* report = Report();
  TRgReportPrinter* printer = report ? report->Printer() : nullptr;
  Canvas* canvas = printer ? printer->GetCanvas() : nullptr;
  const double dpiX = canvas ? canvas->PixelsPerInchX() : kRgScreenPixelsPerInch;
  const double dpiY = canvas ? canvas->PixelsPerInchY() : kRgScreenPixelsPerInch;
  const double yFactor = printer ? printer->YFactor() : kRgScreenPixelsPerInch / 254;
  const double w = Size.Stored(TRgPrintableSize::kWidth), h = Size.Stored(TRgPrintableSize::kHeight);
  const double l = Size.Stored(TRgPrintableSize::kLeft), t = Size.Stored(TRgPrintableSize::kTop);
  const auto toX = [&](double v) { return static_cast<int>(std::lround(v * dpiX / 254)); };
  const auto toY = [&](double v) { return static_cast<int>(std::lround(v * dpiY / 254)); };
  Rect rect{RichToTwips(toX(l), dpiX), RichToTwips(toY(t), dpiY), RichToTwips(toX(l + w), dpiX),
            RichToTwips(toY(t + h), dpiY)};
  // A text that can never be laid out (no width) stops growing at the paper.
  const double paper = printer ? std::max(printer->GetPaperLength(), printer->GetPaperWidth()) : 2970;
  const int limit = rect.top + RichToTwips(toY(paper), dpiY);
  QTextDocument& doc = Editor();
  ApplyFont(doc, true);
  const int length = TextLength();
  int next = FormatRange(nullptr, dpiX, dpiY, 0, rect);
  double step = 50;
  while (next < length && rect.bottom < limit) {
    const int before = rect.bottom;
    // With yFactor 96/254 and dpiY 96, a step of 50 adds 283 twips, about 5 mm. A step that rounds
    // to no twips is enlarged by 20 and tried again, since the loop would otherwise stand still.
    rect.bottom += static_cast<int>(std::lround(step * yFactor * 1440 / dpiY));
    if (rect.bottom == before) {
      step += 20;
      continue;
    }
    next = FormatRange(nullptr, dpiX, dpiY, 0, rect);
  }
  ApplyFont(doc, false);
  height = static_cast<int>((rect.bottom - rect.top) / 1440.0 * kRgScreenPixelsPerInch);
}

// --- the two published controls ----------------------------------------------------------

void TRgRichText::SetLines(const QString& text) {
  lines_ = text;
  RgLoadRichText(text, InnerEditor());
  if (ParentEditor()) RgLoadRichText(text, *ParentEditor());
}

// Copies the content once, as HTML into the inner document and as plain text into lines_. A null
// document leaves both as they were.
void TRgRichText::SetParentRichEdit(QTextDocument* document) {
  SetParentEditor(document);
  if (document) {
    InnerEditor().setHtml(document->toHtml());
    lines_ = document->toPlainText();
  }
}

void TRgDBRichText::Prepare() {
  TRgCustomRichText::Prepare();
  fieldIndex_ = DataSet ? DataSet->FieldIndex(DataField.toStdString()) : -1;
}

void TRgDBRichText::UnPrepare() {
  fieldIndex_ = -1;
  TRgCustomRichText::UnPrepare();
}

// Loads only Memo and Blob fields; with another type, or no field, the document keeps what it had.
// A Blob is tried as RTF first and otherwise taken as UTF-8 plain text.
void TRgDBRichText::LoadFieldText() {
  if (!Prepared()) Prepare();
  if (!DataSet || fieldIndex_ < 0 || fieldIndex_ >= DataSet->FieldCount()) return;
  const FieldType type = DataSet->Field(fieldIndex_).type;
  if (type != FieldType::Memo && type != FieldType::Blob) return;
  try {
    const QVariant value = DataSet->Value(fieldIndex_);
    if (type == FieldType::Memo) {
      RgLoadRichText(value.toString(), InnerEditor());
    } else {
      const QByteArray bytes = value.toByteArray();
      if (!RgReadRtf(bytes, InnerEditor())) InnerEditor().setPlainText(QString::fromUtf8(bytes));
    }
  } catch (...) {
    // A failed read empties the document, so the previous record's text is not printed under this
    // one.
    InnerEditor().clear();
  }
}

// Fills text from String fields only; a Memo or Blob gives an empty string here and reaches the
// page through LoadFieldText. Disabled controls, missing fields and failed reads also give an
// empty string.
void TRgDBRichText::GetFieldString(QString& text) {
  text.clear();
  if (!IsEnabled()) return;
  if (!Prepared()) Prepare();
  if (!DataSet || fieldIndex_ < 0 || fieldIndex_ >= DataSet->FieldCount()) return;
  try {
    if (DataSet->Field(fieldIndex_).type == FieldType::String) text = DataSet->DisplayText(fieldIndex_);
  } catch (...) {
    text.clear();
  }
}

}  // namespace vandrel::reports
