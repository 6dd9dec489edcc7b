#include "reports/RgTextFilter.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>

#include "reports/Rg5const.h"
#include "reports/RgAbstractExportFilter.h"
#include "reports/RgPage.h"
#include "reports/RgReportPrinter.h"

namespace vandrel::reports {

namespace {

constexpr int kMinBufferLines = 201;
// No page is this many characters wide; a column beyond it comes from a
// position far off the paper and the text is left out.
constexpr double kFarColumn = 1e6;

const TRgExportFilterClass& TextClass() {
  static const TRgExportFilterClass filterClass =
      TRgExportFilterClass::Of<TRgAsciiExportFilter>(QStringLiteral("TRgAsciiExportFilter"));
  return filterClass;
}

}  // namespace

QString TRgAsciiExportFilter::GetDescription() const { return RgLoadStr(SrgAsciiFilterDescription); }
QString TRgAsciiExportFilter::GetExtension() const { return RgLoadStr(SrgAsciiFilterExtension); }
QString TRgAsciiExportFilter::GetFilterName() const { return RgLoadStr(SrgAsciiFilterName); }

void TRgAsciiExportFilter::Start(int paperWidth, int paperLength, const TRgExportFont* font) {
  const double points = font ? font->Points : TRgExportFont{}.Points;
  if (!std::isfinite(points) || points <= 0)
    throw ERgReportError(
        QStringLiteral("\"%1\": the report font has no size, so the text has no character cells").arg(FileName()));
  if (!created_) {
    OpenOutput();
    created_ = true;
  }
  charWidth_ = charHeight_ = points * 254 / 72;
  lineCount_ = RgRound(std::clamp(paperLength / charHeight_, 0.0, 1e6));
  // A small font on a long page has more lines than the usual page: the
  // buffer grows to hold them all.
  lines_.assign(static_cast<std::size_t>(std::max(lineCount_ + 1, kMinBufferLines)), QString());
  TRgExportFilter::Start(paperWidth, paperLength, font);
}

void TRgAsciiExportFilter::NewPage() {
  for (QString& line : lines_) line.clear();
}

void TRgAsciiExportFilter::TextOut(double x, double y, const TRgExportFont&, vandrel::Color, TRgAlignment alignment,
                                   const QString& text) {
  if (charWidth_ <= 0 || !std::isfinite(x) || !std::isfinite(y)) return;
  double column = x / charWidth_ * 1.7;
  const double lineValue = std::nearbyint(y / charHeight_);
  if (lineValue < 0 || lineValue >= static_cast<double>(lines_.size())) return;
  if (alignment == TRgAlignment::taRightJustify) column -= text.size();
  if (column > kFarColumn) return;
  // Line breaks and other control characters would move the rest of the line.
  QString placed = text;
  for (QChar& c : placed)
    if (c.unicode() < ' ') c = QLatin1Char(' ');
  QString& line = lines_[static_cast<std::size_t>(lineValue)];
  const qsizetype p = column < -kFarColumn ? -1 : RgRound(column);
  if (column > line.size()) line += QString(std::max<qsizetype>(0, p - line.size()), QLatin1Char(' '));
  if (p >= 1 && p <= line.size()) line.remove(p - 1, placed.size());
  if (p < 1)
    line.prepend(placed);
  else if (p > line.size())
    line.append(placed);
  else
    line.insert(p - 1, placed);
}

void TRgAsciiExportFilter::EndPage() {
  QIODevice* output = Output();
  if (!output) return;
  QByteArray page;
  for (const QString& line : lines_)
    if (!line.isEmpty()) page += RgToAnsi(line) + "\r\n";
  if (output->write(page) != page.size())
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName(), output->errorString()));
}

void TRgAsciiExportFilter::Finish() {
  lines_.clear();
  TRgExportFilter::Finish();
}

TRgTextFilter::TRgTextFilter() { RgExportFilterLibrary().AddFilter(TextClass()); }
TRgTextFilter::~TRgTextFilter() { RgExportFilterLibrary().RemoveFilter(TextClass()); }

}  // namespace vandrel::reports
