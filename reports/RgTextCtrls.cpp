/*
 * Lays out a label's text into lines and prints or exports them, with a variant that takes its
 * text from a data set field. FormatLines turns PrintCaption or lines_ into FormattedLines; Print
 * hands over to PrintToCanvas, which walks those lines through CanPrintLine and PrintLine, sharing
 * state_. NextLine and Finished carry over from one print to the next, so a stretched label can go
 * on where it stopped. Sizes are stored in tenths of a millimetre, layout compares zoomed screen
 * pixels, and the printer object converts to page coordinates.
 */
#include "reports/RgTextCtrls.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "platform/canvas/QtCanvas.h"
#include "platform/os/FormatText.h"
#include "reports/RgBand.h"
#include "reports/RgReport.h"

namespace vandrel::reports {

namespace {

constexpr double kLabelScreenPerTenth = kRgScreenPixelsPerInch / 254.0;  // screen pixels per 0.1 mm

// The largest count k of leading characters of text for which fits(k) holds,
// assuming that a longer prefix never fits where a shorter one does not.
qsizetype LabelLongestPrefix(const QString& text, const std::function<bool(qsizetype)>& fits) {
  // Binary search between lo and hi. Mid is rounded up because with lo 3 and hi 4 a mid of 3 that
  // fits would leave lo unchanged and loop forever. For five characters of which three fit, it
  // tries 3, then 4, and returns 3.
  qsizetype lo = 0, hi = text.size();
  while (lo < hi) {
    const qsizetype mid = lo + (hi - lo + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

Font LabelCanvasFont(const TRgExportFont& font, double pixelsPerInch) {
  Font f;
  f.name = font.Name.toStdString();
  // A size that is not finite becomes 10 points, a negative one counts by its magnitude, and the
  // cap bounds the result before rounding. 10 points at 144 pixels per inch give a height of -20;
  // max keeps a tiny size from becoming 0.
  const double points = std::isfinite(font.Points) ? std::abs(font.Points) : 10;
  f.height = -std::max(1, RgRound(std::min(points, 10000.0) * pixelsPerInch / 72));
  f.weight = (font.Style & fsBold) ? 700 : 400;
  f.italic = (font.Style & fsItalic) != 0;
  f.underline = (font.Style & fsUnderline) != 0;
  f.strikeOut = (font.Style & fsStrikeOut) != 0;
  f.color = font.Color;
  return f;
}

TRgCustomLabel::TRgCustomLabel() = default;

TRgReportPrinter* TRgCustomLabel::PagePrinter() const { return Report() ? Report()->Printer() : nullptr; }

double TRgCustomLabel::StoredValue(int index) const { return Size.Stored(index); }

void TRgCustomLabel::SetStoredValue(int index, double value) {
  // Writes in native units whatever unit is currently chosen for Size, then restores that unit.
  const TRgUnit unit = Size.GetUnits();
  Size.SetUnits(TRgUnit::Native);
  Size.SetValue(index, value);
  Size.SetUnits(unit);
}

static double LabelZoomFactor(const TCustomReport* report) { return (report ? report->Zoom() : 100) / 100.0; }

// Layout pixels include the report's zoom. A stored width of 254, one inch, gives
// kRgScreenPixelsPerInch at zoom 100 and twice that at zoom 200; the setters below divide by the
// same factors.
int TRgCustomLabel::PixelWidth() const {
  return RgRound(StoredValue(TRgPrintableSize::kWidth) * kLabelScreenPerTenth * LabelZoomFactor(Report()));
}
int TRgCustomLabel::PixelHeight() const {
  return RgRound(StoredValue(TRgPrintableSize::kHeight) * kLabelScreenPerTenth * LabelZoomFactor(Report()));
}
int TRgCustomLabel::PixelLeft() const {
  return RgRound(StoredValue(TRgPrintableSize::kLeft) * kLabelScreenPerTenth * LabelZoomFactor(Report()));
}
void TRgCustomLabel::SetPixelWidth(int width) {
  SetStoredValue(TRgPrintableSize::kWidth, width / kLabelScreenPerTenth / LabelZoomFactor(Report()));
}
void TRgCustomLabel::SetPixelHeight(int height) {
  SetStoredValue(TRgPrintableSize::kHeight, height / kLabelScreenPerTenth / LabelZoomFactor(Report()));
}
void TRgCustomLabel::SetPixelLeft(int left) {
  SetStoredValue(TRgPrintableSize::kLeft, left / kLabelScreenPerTenth / LabelZoomFactor(Report()));
}

TRgExportFont TRgCustomLabel::GetFont() const {
  if (!ParentFont || !Report()) return font_;
  TRgExportFont font;
  font.Name = Report()->Font.Name;
  font.Points = Report()->Font.size;
  return font;
}

void TRgCustomLabel::SetFont(const TRgExportFont& font) {
  font_ = font;
  // With a report, GetFont would otherwise go on returning the report's font instead of font_.
  ParentFont = false;
  LinesFormatted = false;
  FormatLines();
}

// Scaled by the zoom so that the result can be compared with PixelWidth(). Without a report there
// is no zoom and the text is measured at screen resolution.
int TRgCustomLabel::LineWidth(const QString& text) const {
  const TRgExportFont font = GetFont();
  if (const TCustomReport* report = Report())
    return static_cast<int>(std::lround(static_cast<double>(report->TextWidth(font, text)) * report->Zoom() / 100));
  return MeasureText(LabelCanvasFont(font, kRgScreenPixelsPerInch), text.toStdString()).cx;
}

int TRgCustomLabel::LineLayoutHeight() const {
  const TRgExportFont font = GetFont();
  if (const TCustomReport* report = Report())
    return static_cast<int>(
        std::lround(static_cast<double>(report->TextHeight(font, QStringLiteral("W"))) * report->Zoom() / 100));
  return MeasureText(LabelCanvasFont(font, kRgScreenPixelsPerInch), "W").cy;
}

int TRgCustomLabel::MinimumHeight() const {
  const TCustomReport* report = Report();
  if (!report) return 1;
  return report->TextHeight(GetFont(), QStringLiteral("W")) * report->Zoom() / 100 + 1;
}

void TRgCustomLabel::SetCaption(const QString& text) {
  // caption_ is the lasting text, PrintCaption the one laid out and printed, which a handler or a
  // field may replace without touching caption_.
  caption_ = text;
  PrintCaption = text;
  LinesFormatted = false;
  FormatLines();
}

void TRgCustomLabel::SetLines(const QStringList& lines) {
  lines_ = lines;
  LinesFormatted = false;
}

// --- formatting ---------------------------------------------------------------

void TRgCustomLabel::FormatLines() {
  if (!Report()) {
    LinesFormatted = true;
    return;
  }
  FormattedLines.clear();
  const bool hasReport = Report() != nullptr;
  if (GetCaptionBased()) {
    FormatText(PrintCaption, hasReport);
    // If resizing leads back into FormatLines, adjusting_ stops the nested call from resizing
    // again.
    if (hasReport && !adjusting_) {
      adjusting_ = true;
      if (PixelHeight() < MinimumHeight()) SetPixelHeight(MinimumHeight());
      adjusting_ = false;
    }
  } else if (!lines_.isEmpty()) {
    if (AutoSize)
      FormattedLines = lines_;
    else
      for (const QString& line : lines_) FormatText(line, hasReport);
  }
  if (AutoSize && hasReport && !adjusting_) AdjustAutoSize();
  LinesFormatted = true;
}

void TRgCustomLabel::FormatText(const QString& textIn, bool hasReport) {
  (void)hasReport;
  QString text = textIn;
  // Carriage returns alone separate paragraphs. Line feeds are dropped first, so a CR LF pair
  // makes one break, with no empty paragraph in between.
  text.remove(u'\n');
  if (text.contains(u'\r')) {
    for (const QString& piece : text.split(u'\r')) FormatParagraph(piece);
    return;
  }
  FormatParagraph(text);
}

void TRgCustomLabel::FormatParagraph(const QString& text) {
  QString line;
  bool finished = false;
  if (AutoSize) {
    FormattedLines.append(text);
    return;
  }
  // Words end after a blank or a hyphen: "well-known fact" is added as "well-", "known " and
  // "fact". An empty paragraph skips the loop and still yields one empty line.
  qsizetype start = 0;
  const qsizetype n = text.size();
  while (start < n && !finished) {
    qsizetype end = start;
    while (end < n && text[end] != u' ' && text[end] != u'\r' && text[end] != u'-') ++end;
    if (end < n) ++end;  // the break character stays with its word
    AddWord(text.mid(start, end - start), line, finished);
    start = end;
  }
  if (!finished) FormattedLines.append(line);
}

void TRgCustomLabel::AddWord(QString word, QString& line, bool& finished) {
  const int limit = PixelWidth();
  if (LineWidth(line + word) <= limit) {
    line += word;
    return;
  }
  if (line.isEmpty()) {
    // The front of the word that fits is the line; the rest is not printed.
    // The cut line stays open, so no empty line follows it.
    const qsizetype k = LabelLongestPrefix(word, [&](qsizetype count) { return LineWidth(word.left(count)) < limit; });
    line = word.left(k);
    if (!WordWrap) {
      FormattedLines.append(line);
      line.clear();
      finished = true;
    }
    return;
  }
  FormattedLines.append(line);
  line.clear();
  if (!WordWrap) {
    // Without wrapping the line ends here and the rest of the paragraph is
    // not printed.
    finished = true;
    return;
  }
  if (LineWidth(word) > limit) {
    // Alone still too wide: cut to what fits (nothing at width 0).
    const qsizetype k =
        limit <= 0 ? 0
                   : LabelLongestPrefix(word, [&](qsizetype count) { return LineWidth(word.left(count)) <= limit; });
    word = word.left(k);
  }
  line = word;
}

void TRgCustomLabel::AdjustAutoSize() {
  int width = 0;
  for (const QString& line : FormattedLines) width = std::max(width, LineWidth(line));
  if (Frame.DrawLeft) width += Frame.Width;
  if (Frame.DrawRight) width += Frame.Width;
  adjusting_ = true;
  // The old width is needed to hold the aligned edge still, so it is read before SetPixelWidth.
  // With left 100 and a width going from 50 to 80, right alignment moves left to 70 and keeps the
  // right edge at 150; centring moves it to 85 and keeps the middle at 125.
  const int oldWidth = PixelWidth();
  if (Alignment() == TRgAlignment::taRightJustify)
    SetPixelLeft(PixelLeft() + oldWidth - width);
  else if (Alignment() == TRgAlignment::taCenter)
    SetPixelLeft(PixelLeft() + (oldWidth - width) / 2);
  SetPixelWidth(width);
  if (PixelHeight() < MinimumHeight()) SetPixelHeight(MinimumHeight());
  adjusting_ = false;
}

void TRgCustomLabel::ExpandedLinesHeight(int& height) {
  FormatLines();
  height = static_cast<int>(FormattedLines.size()) * LineLayoutHeight();
}

// --- printing -----------------------------------------------------------------

void TRgCustomLabel::Prepare() {
  TRgPrintable::Prepare();
  SetCaption(QString(caption_));
}

void TRgCustomLabel::TakeFont(Canvas& canvas) const {
  canvas.SetFont(LabelCanvasFont(GetFont(), canvas.PixelsPerInchY()));
}

double TRgCustomLabel::MeasureLineHeight(Canvas* canvas) const {
  // The result is in tenths of a millimetre: the factor is pixels per tenth, so times 254 it is
  // pixels per inch. A height of 40 pixels at factor 4 gives 10. A given canvas must already carry
  // the label's font, which is why callers run TakeFont first.
  const double factor = PagePrinter() ? PagePrinter()->YFactor() : kLabelScreenPerTenth;
  if (factor <= 0) return 0;
  const int height = canvas ? canvas->TextHeight("W") : MeasureText(LabelCanvasFont(GetFont(), factor * 254), "W").cy;
  return height / factor;
}

void TRgCustomLabel::Print(double offsetX, double offsetY) {
  if (!IsEnabled()) return;
  if (!Prepared()) Prepare();
  TRgReportPrinter* printer = PagePrinter();
  if (!printer) return;
  Canvas* canvas = printer->GetCanvas();
  if (canvas) TakeFont(*canvas);
  const double lineHeight = MeasureLineHeight(canvas);
  PrintToCanvas(canvas, StoredValue(TRgPrintableSize::kLeft) + offsetX, StoredValue(TRgPrintableSize::kTop) + offsetY,
                StoredValue(TRgPrintableSize::kWidth), StoredValue(TRgPrintableSize::kHeight), lineHeight, AutoStretch);
}

void TRgCustomLabel::PrintToCanvas(Canvas* canvas, double left, double top, double width, double height,
                                   double lineHeight, bool canExpand) {
  TCustomReport* report = Report();
  TRgReportPrinter* printer = PagePrinter();
  if (!report || !printer) return;
  const bool drawing = report->DrawOnCanvas() && canvas;
  const bool exporting = report->Exporting();

  // 1. The handler may change the text of this print only.
  const QString savedCaption = PrintCaption;
  bool restoreCaption = false;
  if (OnPrint) {
    QString text = PrintCaption;
    OnPrint(*this, text);
    // The handler receives the label itself and may have changed its font or height, so what was
    // measured before the call is taken again.
    if (canvas) TakeFont(*canvas);
    lineHeight = MeasureLineHeight(canvas);
    height = StoredValue(TRgPrintableSize::kHeight);
    if (text != PrintCaption) {
      PrintCaption = text;
      LinesFormatted = false;
      restoreCaption = true;
    }
  }
  // 2.
  const double widthBefore = width;
  FormatLines();
  width = StoredValue(TRgPrintableSize::kWidth);
  const double controlLeft = left;
  const double controlTop = top;

  // 3. Background.
  if (exporting && !Transparent && Color != 0xFFFFFF) {
    const Rect rect{printer->XPos(left), printer->YPos(top), printer->XPos(left) + printer->XSize(width),
                    printer->YPos(top) + printer->YSize(height)};
    report->ExportFilter()->AcceptGraphic(
        rect.left, rect.top,
        TRgGraphic::Shape(TRgGraphicKind::rgkRectangle, rect, Pen{0, 0, PenStyle::Clear},
                          Brush{Color, BrushStyle::Solid}));
  } else if (drawing && !Transparent) {
    canvas->SetPen(Pen{Color, 0, PenStyle::Clear});
    canvas->SetBrush(Brush{Color, BrushStyle::Solid});
    canvas->FillRect(
        {printer->XPos(left), printer->YPos(top), printer->XPos(left + width), printer->YPos(top + height)});
  }

  // 4. The text area inside the frame.
  if (Frame.AnyFrame()) {
    // Frame width is in points here: 72 of them make 254 tenths of a millimetre.
    const double inset = RgRound(static_cast<double>(std::max(Frame.Width, 0)) / 72 * 254);
    if (Frame.DrawTop) top += inset;
    if (Frame.DrawLeft) left += inset;
  }
  // 5., 6.
  double x = left;
  // left was passed in before FormatLines resized the label, so the growth is taken off here and
  // step 7 adds the new width back. For left 100 and a width going from 50 to 80, right alignment
  // gives 70 + 80 = 150, the old right edge.
  if (AutoSize) {
    if (Alignment() == TRgAlignment::taRightJustify)
      x = left - (width - widthBefore);
    else if (Alignment() == TRgAlignment::taCenter)
      x = left - (width - widthBefore) / 2;
  }
  // 7.
  int align = textalign::kLeft | textalign::kTop;
  if (Alignment() == TRgAlignment::taRightJustify) {
    align = textalign::kRight | textalign::kTop;
    x += width;
  } else if (Alignment() == TRgAlignment::taCenter) {
    align = textalign::kCenter | textalign::kTop;
    x += width / 2;
  }
  if (canvas) {
    canvas->SetBkMode(BkMode::Transparent);
    canvas->SetTextAlign(align);
  }

  state_ = PrintState{};
  state_.canvas = canvas;
  state_.printer = printer;
  state_.top = top;
  state_.left = left;
  state_.width = width;
  state_.height = height;
  state_.x = x;
  state_.y = top;
  // The extra 1 lets a line reach a tenth of a millimetre below the area before it counts as not
  // fitting.
  state_.bottom = top + height + 1;
  state_.lineHeight = lineHeight;
  state_.canExpand = canExpand;

  // 8. - 10.
  if (Finished) NextLine = 0;
  if (NextLine < 0) NextLine = 0;
  while (NextLine < FormattedLines.size() && CanPrintLine(lineHeight)) {
    PrintLine(NextLine);
    ++NextLine;
  }
  Finished = !(NextLine < FormattedLines.size() && AutoStretch);

  // 11.
  if (canvas) canvas->ResetClip();

  // 12.
  if ((drawing || exporting) && Frame.AnyFrame()) {
    const Rect rect{printer->XPos(controlLeft), printer->YPos(controlTop), printer->XPos(left + width),
                    printer->YPos(top + StoredValue(TRgPrintableSize::kHeight) + state_.expanded)};
    Frame.PaintIt(drawing ? canvas : nullptr, rect, printer->XFactor(), printer->YFactor(),
                  exporting ? report : nullptr);
  }
  if (restoreCaption) {
    PrintCaption = savedCaption;
    LinesFormatted = false;
  }
  state_.canvas = nullptr;
}

// A line that ends above bottom passes at once. Otherwise an expandable label asks its band to
// grow, and bottom is worked out anew from the total growth in state_.expanded, not from the
// latest step alone.
bool TRgCustomLabel::CanPrintLine(double lineHeight) {
  if (state_.y + lineHeight <= state_.bottom) return true;
  TRgCustomBand* band = ParentBand();
  if (!state_.canExpand || !band || !band->CanExpand(lineHeight)) return false;
  const double before = state_.expanded;
  band->ExpandBand(lineHeight, state_.expanded, state_.hasExpanded);
  // A band that cannot grow any more makes no room: the line waits for the
  // next page rather than printing below the band.
  if (state_.expanded <= before && state_.y + lineHeight > state_.top + state_.height + 1 + state_.expanded)
    return false;
  state_.bottom = state_.top + state_.height + 1 + state_.expanded;
  TCustomReport* report = Report();
  // Fills only the strip gained by this growth. It has to happen before PrintLine draws the line,
  // since filling afterwards would cover the text.
  if (report->DrawOnCanvas() && state_.canvas && !Transparent) {
    TRgReportPrinter& p = *state_.printer;
    state_.canvas->SetPen(Pen{Color, 0, PenStyle::Clear});
    state_.canvas->SetBrush(Brush{Color, BrushStyle::Solid});
    state_.canvas->FillRect({p.XPos(state_.left), p.YPos(state_.top + state_.height + before),
                             p.XPos(state_.left + state_.width), p.YPos(state_.top + state_.height + state_.expanded)});
  }
  return true;
}

void TRgCustomLabel::PrintLine(int index) {
  TCustomReport& report = *Report();
  TRgReportPrinter& printer = *state_.printer;
  const QString& line = FormattedLines.at(index);
  if (report.DrawOnCanvas() && state_.canvas && !line.isEmpty()) {
    if (FullJustify)
      PrintJustified(line);
    else
      state_.canvas->TextOut(printer.XPos(state_.x), printer.YPos(state_.y), line.toStdString());
  } else if (report.Exporting()) {
    TRgExportFilter& filter = *report.ExportFilter();
    ExportingControlName = Name;
    if (filter.TakesTextOutRec()) {
      // A worksheet takes the line whole, justified or not: its words, which
      // only a page spreads apart, go into one cell joined by blanks.
      TExportInfoRec record;
      record.X = state_.x;
      record.Y = state_.y;
      record.Font = GetFont();
      record.Color = Color;
      record.Alignment = Alignment();
      record.Text = FullJustify ? line.simplified() : line;
      record.XLColumn = XLColumn;
      record.ExportAs = ExportAs;
      record.Name = Name;
      filter.TextOutRec(record);
    } else if (FullJustify) {
      PrintJustified(line);
    } else {
      filter.TextOut(state_.x, state_.y, GetFont(), Color, Alignment(), line);
    }
  }
  state_.y += state_.lineHeight;
}

void TRgCustomLabel::PrintJustified(const QString& line) {
  Canvas* canvas = state_.canvas;
  TRgReportPrinter& printer = *state_.printer;
  // Widths on the page; without a page canvas (an export) measured in the
  // page's resolution all the same.
  const Font deviceFont = LabelCanvasFont(GetFont(), printer.YFactor() * 254);
  auto textWidth = [&](const QString& text) {
    return canvas ? canvas->TextWidth(text.toStdString()) : MeasureText(deviceFont, text.toStdString()).cx;
  };
  TCustomReport& report = *Report();
  QStringList words;
  for (const QString& piece : line.split(u' ')) {
    const QString word = piece.trimmed();
    if (!word.isEmpty()) words.append(word);
  }
  std::vector<int> widths;
  double total = 0;
  for (const QString& word : words) {
    widths.push_back(textWidth(word));
    total += widths.back();
  }
  // Screen pixels to device pixels across the page.
  const double scale = printer.XFactor() / kLabelScreenPerTenth;
  const double available = PixelWidth() * scale;
  const double space = textWidth(QStringLiteral(" "));
  double gap = space;
  // The space left over is shared among the gaps: three words 300 pixels wide together in 400
  // pixels get two gaps of 50. A single word, or words that already fill the width, keep the plain
  // blank.
  if (words.size() > 1 && total < available) gap = (available - total) / static_cast<double>(words.size() - 1);
  // Lines carry no mark for the end of a paragraph, so this limit is what keeps short ones from
  // being pulled apart. With a blank of 10 and MaxBreakChars of 4, a gap of 50 falls back to 10.
  if (space > 0 && gap / space > MaxBreakChars) gap = space;
  const int savedAlign = canvas ? canvas->TextAlign() : 0;
  // Words are placed by their left edge, whatever alignment PrintToCanvas set; that one is
  // restored afterwards for the lines that follow.
  if (canvas) canvas->SetTextAlign(textalign::kLeft | textalign::kTop);
  // Kept as a fraction and rounded only on output, so rounding errors do not add up along the
  // line. For an export it is turned back into tenths of a millimetre.
  double position = printer.XPos(state_.left);
  const int y = printer.YPos(state_.y);
  for (size_t i = 0; i < static_cast<size_t>(words.size()); ++i) {
    if (report.DrawOnCanvas() && canvas)
      canvas->TextOut(RgRound(position), y, words[static_cast<qsizetype>(i)].toStdString());
    else if (report.Exporting() && printer.XFactor() > 0)
      report.ExportFilter()->TextOut(RgRound((position - printer.XPos(0)) / printer.XFactor()), state_.y, GetFont(),
                                     Color, TRgAlignment::taLeftJustify, words[static_cast<qsizetype>(i)]);
    position += widths[i] + gap;
  }
  if (canvas) canvas->SetTextAlign(savedAlign);
}

// --- the field text -----------------------------------------------------------------

void TRgDBText::SetDataField(const QString& name) {
  dataField_ = name;
  SetCaption(name);
}

void TRgDBText::Prepare() {
  // The base class puts the caption, which SetDataField made the field name, back into
  // PrintCaption, so it runs first. A name not found leaves fieldIndex_ negative, and FieldText
  // then returns empty text.
  TRgCustomLabel::Prepare();
  fieldIndex_ = -1;
  isMemo_ = false;
  if (!dataSet_) return;
  fieldIndex_ = dataSet_->FieldIndex(dataField_.toStdString());
  if (fieldIndex_ >= 0) {
    const FieldType type = dataSet_->Field(fieldIndex_).type;
    isMemo_ = type == FieldType::Memo || type == FieldType::Blob;
    // Memo text travels through lines_, so the field name must not stay behind as text to print.
    if (isMemo_) PrintCaption.clear();
  }
}

void TRgDBText::UnPrepare() {
  fieldIndex_ = -1;
  TRgCustomLabel::UnPrepare();
  SetDataField(dataField_.isEmpty() ? Name : dataField_);
}

QString TRgDBText::FieldText() {
  if (!dataSet_ || fieldIndex_ < 0 || fieldIndex_ >= dataSet_->FieldCount()) return QString();
  try {
    const FieldType type = dataSet_->Field(fieldIndex_).type;
    const QVariant value = dataSet_->Value(fieldIndex_);
    // Memo and blob text is handed over in lines_ rather than as the result; FormatLines uses it
    // when GetCaptionBased() is false. An empty value clears the lines left from the record
    // before.
    if (type == FieldType::Memo || type == FieldType::Blob) {
      QString text = value.isNull() ? QString() : value.toString();
      text.remove(u'\r');
      lines_ = text.isEmpty() ? QStringList() : text.split(u'\n');
      return QString();
    }
    // Without a mask, and for strings, the data set formats the value itself, null included. With
    // a mask on other types, null prints as nothing.
    if (Mask.isEmpty() || type == FieldType::String) return dataSet_->DisplayText(fieldIndex_);
    if (value.isNull()) return QString();
    switch (type) {
      case FieldType::SmallInt:
      case FieldType::Integer:
      case FieldType::AutoInc:
      case FieldType::Float:
      case FieldType::Currency: {
        const std::optional<QString> text = FormatFloatMask(Mask, value.toDouble());
        return text ? *text : dataSet_->DisplayText(fieldIndex_);
      }
      case FieldType::Date: return FormatDateTimeMask(Mask, QDateTime(value.toDate(), QTime(0, 0)));
      // A time needs some date to form a QDateTime; 1899-12-30 is day zero of OLE Automation
      // dates.
      case FieldType::Time: return FormatDateTimeMask(Mask, QDateTime(QDate(1899, 12, 30), value.toTime()));
      case FieldType::DateTime: return FormatDateTimeMask(Mask, value.toDateTime());
      default:
        // A mask means nothing to other kinds of field: their display text.
        return dataSet_->DisplayText(fieldIndex_);
    }
  } catch (...) {
    return QString();
  }
}

void TRgDBText::GetFieldString(QString& text) { text = FieldText(); }

void TRgDBText::Print(double offsetX, double offsetY) {
  if (!IsEnabled()) return;
  if (!Prepared()) Prepare();
  // Prepare finds the field index and resets PrintCaption, so it has to run before the field text
  // goes in. Fetching the text at each print makes it follow the current record.
  PrintCaption = FieldText();
  LinesFormatted = false;
  TRgCustomLabel::Print(offsetX, offsetY);
}

void TRgDBText::GetExpandedHeight(int& height) {
  // The height follows from the current record's text, fetched before any printing; an empty
  // caption still counts as one line.
  PrintCaption = FieldText();
  ExpandedLinesHeight(height);
}

}  // namespace vandrel::reports
