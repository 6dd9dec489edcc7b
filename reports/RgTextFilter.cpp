#include "reports/RgTextFilter.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <iterator>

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

// The columns a character takes on a fixed-pitch screen: none for a mark
// that combines with the character before it or an invisible format
// character, two for the wide characters of East Asian scripts (and the
// pictographs shown as wide), one for every other.
int CharacterColumns(char32_t c) {
  if (c == 0) return 0;
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format: return 0;
    default: break;
  }
  if (c >= 0x1160 && c <= 0x11FF) return 0;  // Hangul vowels and finals join the syllable before
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kWide[] = {
      {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
      {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
      {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
      {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
      {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
      {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
      {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
      {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
      {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
      {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
      {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
      {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
      {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
      {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
      {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
      {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
      {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
      {0x30000, 0x3FFFD},
  };
  const auto* it = std::upper_bound(std::begin(kWide), std::end(kWide), c,
                                    [](char32_t value, const Range& r) { return value < r.first; });
  return it != std::begin(kWide) && c <= (it - 1)->last ? 2 : 1;
}

// The columns a text takes as a reader sees it.
qsizetype TextColumns(const QString& text) {
  qsizetype columns = 0;
  for (const char32_t c : QStringView(text).toUcs4()) columns += CharacterColumns(c);
  return columns;
}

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
  if (alignment == TRgAlignment::taRightJustify) column -= static_cast<double>(TextColumns(text));
  if (column > kFarColumn) return;
  // Line breaks and other control characters would move the rest of the line.
  QString placed = text;
  for (QChar& c : placed)
    if (c.unicode() < ' ') c = QLatin1Char(' ');
  const qsizetype p = column < -kFarColumn ? 0 : RgRound(column);
  lines_[static_cast<std::size_t>(lineValue)].push_back(Placed{std::max<qsizetype>(0, p - 1), placed});
}

QString TRgAsciiExportFilter::LineText(std::vector<Placed>& texts) {
  // From left to right, each text at its column unless one before it reaches
  // that far: then one blank after that one, so that two texts never read as
  // one. Columns are counted as a reader sees them: a combining mark takes
  // none, a wide character two.
  std::stable_sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) { return a.column < b.column; });
  QString line;
  qsizetype columns = 0;
  for (const Placed& t : texts) {
    if (t.text.isEmpty()) continue;
    qsizetype at = t.column;
    if (!line.isEmpty() && at <= columns) at = columns + 1;
    line += QString(at - columns, QLatin1Char(' '));
    line += t.text;
    columns = at + TextColumns(t.text);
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
