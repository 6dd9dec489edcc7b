/*
 * Gathers the texts of a page and turns their positions into a grid of columns and lines. Start
 * opens the output and sets the measures, TextOut and TextOutRec append entries, and EndPage
 * numbers both axes, indexes the cells and calls StorePage before the entries are dropped. An
 * entry's X and Y therefore change meaning within a page, from positions to grid numbers. Bytes
 * leave through WriteToStream, which turns a short write into an exception.
 */
#include "reports/RgAbstractExportFilter.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>

#include "controls/ScRegIniFile.h"
#include "reports/RgPage.h"

namespace vandrel::reports {

QByteArray RgToAnsi(const QString& text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (ascii) return text.toLatin1();
  return QByteArray::fromStdString(Utf8ToAnsi(text.toStdString()));
}

namespace {
// A finite position rounded to whole 0.1 mm; far-off values stay apart from
// every real one.
std::int64_t RoundedKey(double position) {
  // Casting an infinite or oversized double to an integer is undefined, hence the fixed keys here
  // and the clamp below.
  if (!std::isfinite(position)) return position > 0 ? INT64_MAX : INT64_MIN;
  const double clamped = std::clamp(position, -1e15, 1e15);
  return static_cast<std::int64_t>(std::nearbyint(clamped));
}

// The column fills the upper 32 bits and the line the lower. The unsigned cast keeps a negative
// line's sign bits out of the column.
std::int64_t CellKey(int column, int line) {
  return (static_cast<std::int64_t>(column) << 32) | static_cast<std::uint32_t>(line);
}
}  // namespace

// --- TRgPositions ------------------------------------------------------------

void TRgPositions::BeginUpdate() { updating_ = true; }

void TRgPositions::Add(double position) {
  if (!updating_ || std::isnan(position)) return;
  const std::int64_t key = RoundedKey(position);
  if (byRounded_.contains(key)) return;
  const int entry = static_cast<int>(entries_.size());
  entries_.push_back({position});
  byRounded_.emplace(key, entry);
  byPosition_.emplace(position, entry);
}

// Positions 0, 50 and 120 first get 0, 1 and 2; then 120 is raised to Count(), which is 3, and
// number 2 stays unused.
void TRgPositions::EndUpdate() {
  updating_ = false;
  // Positive positions in ascending order; the multimap keeps equal keys in
  // the order they were added, so the earlier of equal positions comes first.
  int pass = 0;
  int last = -1;
  for (const auto& [position, entry] : byPosition_) {
    if (position <= 0) continue;
    entries_[static_cast<std::size_t>(entry)].index = ++pass;
    last = entry;
  }
  // Each position of zero or less passes on its number to the greatest
  // positive one. Without any positive position nothing is numbered: such a
  // page has no column (or line) to write.
  if (last >= 0) entries_[static_cast<std::size_t>(last)].index = Count();
  maxIndex_ = 0;
  for (const Entry& e : entries_) maxIndex_ = std::max(maxIndex_, e.index);
}

// Takes the earliest entry in the window, not the nearest. With tolerance 4 and 100 added before
// 103, looking up 103 gives the number of 100.
int TRgPositions::IndexOf(double position) const {
  if (std::isnan(position)) return 0;
  int first = -1;
  for (auto it = byPosition_.lower_bound(position - tolerance_);
       it != byPosition_.end() && it->first <= position + tolerance_; ++it)
    if (first < 0 || it->second < first) first = it->second;
  return first < 0 ? 0 : entries_[static_cast<std::size_t>(first)].index;
}

// --- TRgAbstractExportFilter -------------------------------------------------

void TRgAbstractExportFilter::CreateStream(const QString&) { OpenOutput(); }

// CreateStream runs first, so an override of it still sees the measures and paper size from before
// this start.
void TRgAbstractExportFilter::Start(int paperWidth, int paperLength, const TRgExportFont* font) {
  CreateStream(FileName());
  ClearEntries();
  const double points = font ? font->Points : TRgExportFont{}.Points;
  // Points become 0.1 mm at 254 to the inch: 12 points give about 42.3. A negative or non-finite
  // size becomes 0.
  charWidth_ = charHeight_ = std::isfinite(points) ? std::max(0.0, points * 254 / 72) : 0;
  paperWidth_ = paperWidth;
  paperHeight_ = paperLength;
  // A report font of no size has no character cells; the grid's lines come
  // from the texts' positions anyway.
  lineCount_ = charHeight_ > 0 ? RgRound(paperHeight_ / charHeight_) : 0;
  // Each start resets the tolerance, so another value has to be set after Start and before
  // EndPage.
  ColumnTolerance = 4.0;
  TRgExportFilter::Start(paperWidth, paperLength, font);
}

void TRgAbstractExportFilter::TextOut(double x, double y, const TRgExportFont& font, vandrel::Color,
                                      TRgAlignment alignment, const QString& text) {
  entries_.push_back({text, x, y, alignment, font, 0, TExportType::exptText});
}

void TRgAbstractExportFilter::TextOutRec(const TExportInfoRec& record) {
  entries_.push_back(
      {record.Text, record.X, record.Y, record.Alignment, record.Font, record.XLColumn, record.ExportAs});
}

void TRgAbstractExportFilter::NewPage() {
  ClearEntries();
  TRgExportFilter::NewPage();
}

void TRgAbstractExportFilter::EndPage() {
  ProcessPage();
  ClearEntries();
  TRgExportFilter::EndPage();
}

// Texts that arrived after the last EndPage are dropped here, not written.
void TRgAbstractExportFilter::Finish() {
  ClearEntries();
  CloseStream();
  TRgExportFilter::Finish();
}

void TRgAbstractExportFilter::ClearEntries() {
  entries_.clear();
  cells_.clear();
}

// Needs two passes, since numbers exist only once all positions are known. X is overwritten, so
// this may run only once on the same entries.
void TRgAbstractExportFilter::ConvertToColumns() {
  TRgPositions positions(ColumnTolerance);
  positions.BeginUpdate();
  for (const TTextEntry& entry : entries_) positions.Add(entry.X);
  positions.EndUpdate();
  for (TTextEntry& entry : entries_) entry.X = positions.IndexOf(entry.X);
  columnCount_ = positions.MaxIndex();
}

// Lines use the default tolerance, not ColumnTolerance. The line count estimated in Start gives
// way to the highest number given.
void TRgAbstractExportFilter::ConvertToLines() {
  TRgPositions positions;
  positions.BeginUpdate();
  for (const TTextEntry& entry : entries_) positions.Add(entry.Y);
  positions.EndUpdate();
  for (TTextEntry& entry : entries_) entry.Y = positions.IndexOf(entry.Y);
  lineCount_ = positions.MaxIndex();
}

void TRgAbstractExportFilter::ProcessPage() {
  ConvertToColumns();
  ConvertToLines();
  cells_.clear();
  cells_.reserve(static_cast<qsizetype>(entries_.size()));
  // Goes in order of arrival, so a later text in a taken cell stays in Entries() but is not
  // reachable through GetText.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::int64_t key = CellKey(static_cast<int>(entries_[i].X), static_cast<int>(entries_[i].Y));
    if (!cells_.contains(key)) cells_.insert(key, static_cast<int>(i));
  }
  StorePage();
}

// For an empty cell the caller's font is left as it was.
QString TRgAbstractExportFilter::GetText(int column, int line, TRgExportFont* font) const {
  const auto it = cells_.constFind(CellKey(column, line));
  if (it == cells_.constEnd()) return QString();
  const TTextEntry& entry = entries_[static_cast<std::size_t>(*it)];
  if (font) *font = entry.Font;
  return entry.Text;
}

void TRgAbstractExportFilter::WriteToStream(const QByteArray& bytes) {
  QIODevice* output = Output();
  if (!output) throw ERgReportError(QStringLiteral("\"%1\" is not open for writing").arg(FileName()));
  if (output->write(bytes) != bytes.size())
    throw ERgReportError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName(), output->errorString()));
}

void TRgAbstractExportFilter::WriteLnToStream(const QByteArray& bytes) { WriteToStream(bytes + "\r\n"); }

}  // namespace vandrel::reports
