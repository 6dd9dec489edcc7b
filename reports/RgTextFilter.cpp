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
  lines_.assign(static_cast<std::size_t>(std::max(lineCount_ + 1, kMinBufferLines)), std::vector<Placed>());
  TRgExportFilter::Start(paperWidth, paperLength, font);
}

void TRgAsciiExportFilter::NewPage() {
  for (std::vector<Placed>& line : lines_) line.clear();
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
  const qsizetype p = column < -kFarColumn ? 0 : RgRound(column);
  lines_[static_cast<std::size_t>(lineValue)].push_back(Placed{std::max<qsizetype>(0, p - 1), placed});
}

QString TRgAsciiExportFilter::LineText(std::vector<Placed>& texts) {
  // From left to right, each text at its column unless one before it is
  // still there: then one blank after that one.
  std::stable_sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) { return a.column < b.column; });
  QString line;
  for (const Placed& t : texts) {
    if (t.text.isEmpty()) continue;
    qsizetype at = t.column;
    if (at < line.size()) at = line.size() + 1;
    line += QString(at - line.size(), QLatin1Char(' '));
    line += t.text;
  }
  return line;
}

void TRgAsciiExportFilter::EndPage() {
  QIODevice* output = Output();
  if (!output) return;
  QByteArray page;
  for (std::vector<Placed>& texts : lines_)
    if (const QString line = LineText(texts); !line.isEmpty()) page += line.toUtf8() + "\r\n";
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
