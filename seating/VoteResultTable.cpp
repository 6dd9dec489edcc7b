/*
 * Paints a table of seats with names and vote results on a canvas, and formats vote totals as
 * texts and meter percentages. PaintVoteResultTable walks the cells column by column and gives
 * each the next row that passes the display filter, taking positions from TableCellGeometry and
 * colours from IndicatorColor. A full paint draws everything; a partial one redraws only the
 * result part of updated voters and relies on an earlier full paint with the same size, settings
 * and row order. The totals functions work independently of the painting.
 */
#include "seating/VoteResultTable.h"

#include <cmath>

#include "engine/VoteNames.h"
#include "engine/VoteResultTexts.h"

namespace vandrel {

// Mode 2 builds initials from the upper-case letters of the first name, and a hyphen replaces the
// dot before it: "Anna-Maria" gives "A-M.". A first name without capitals yields the last name
// alone, and an unknown mode yields an empty string.
QString FormatTableName(std::int32_t mode, const QString& firstName, const QString& lastName) {
  switch (mode) {
    case 0: return lastName;
    case 1: return firstName.isEmpty() ? lastName : firstName + " " + lastName;
    case 2: {
      QString initials;
      for (const QChar c : firstName) {
        if (c.isUpper()) {
          initials += c;
          initials += '.';
        } else if (c == '-' && !initials.isEmpty()) {
          if (initials.endsWith('.')) initials.chop(1);
          initials += '-';
        }
      }
      return initials.isEmpty() ? lastName : initials + " " + lastName;
    }
    default: return {};
  }
}

// Cells are numbered down each column first: with 4 rows, k = 5 is row 1 of column 1. Row and
// column counts are divisors here, so neither may be zero in the settings that UsableVoteTable
// returns.
TableCell TableCellGeometry(int k, const votetableproperty& settings, int clientWidth, int clientHeight) {
  const votetableproperty t = UsableVoteTable(settings);
  const double rh = static_cast<double>(clientHeight) / t.NumberOfRows;
  const double cw = static_cast<double>(clientWidth) / t.NumberOfColumns;
  const int row = k % t.NumberOfRows;
  const int col = k / t.NumberOfRows;
  const int x0 = static_cast<int>(col * cw);
  const int y0 = static_cast<int>(row * rh);
  // Measuring from the truncated left edge to the next boundary spreads the rounding without gaps:
  // 100 pixels in 3 columns give widths 33, 33 and 34.
  const int width = static_cast<int>((col + 1) * cw - x0);
  const int height = static_cast<int>((row + 1) * rh - y0);
  const int p = t.CellPaddingWidth;
  // An odd padding puts its extra pixel at the left and top: p = 3 insets by 2 there and leaves 1
  // at the right and bottom.
  const int inset = p / 2 + p % 2;
  TableCell cell;
  cell.cell = {x0, y0, x0 + width, y0 + height};
  cell.inner = {x0 + inset, y0 + inset, x0 + inset + width - p, y0 + inset + height - p};
  cell.seatWidth = cell.inner.Width() * t.SeatNumberCellAreaPercentage / 100;
  return cell;
}

// Absence wins over any stored result. In a closed vote, results 1 to 3 share one colour, so the
// table shows that a vote was cast but not which.
Color IndicatorColor(const VoteTableRow& row, const votetableproperty& table, const VoteColors& colors, bool closed) {
  if (!row.IsPresent) return table.VoteResultAbsentFillColor;
  switch (row.VoteResult) {
    case 1: return closed ? table.VoteClosedResultFillColor : colors.No;
    case 2: return closed ? table.VoteClosedResultFillColor : colors.Abstain;
    case 3: return closed ? table.VoteClosedResultFillColor : colors.Yes;
    case 4: return table.VoteResultAbsentFillColor;
    default: return table.VoteResultOffFillColor;
  }
}

namespace {

constexpr unsigned kCentred = drawtext::kCenter | drawtext::kVCenter | drawtext::kSingleLine | drawtext::kNoPrefix;
constexpr unsigned kLeftCentred = drawtext::kLeft | drawtext::kVCenter | drawtext::kSingleLine | drawtext::kNoPrefix;

// A row filtered out here takes up no cell; the next shown row moves into its place. Modes other
// than 1 and 2 show every row.
bool Shown(const VoteTableRow& row, int showSeatsMode) {
  switch (showSeatsMode) {
    case 1: return row.IsVoter();
    case 2: return row.IsPresentVoter();
    default: return true;
  }
}

Font TextFont(const std::string& name, int characterHeight, bool bold, Color color, bool italic = false) {
  Font font;
  font.name = name;
  // By the Windows font convention, a negative height means the height of the characters rather
  // than of the whole line.
  font.height = -characterHeight;
  font.weight = bold ? 700 : 400;
  font.color = color;
  font.italic = italic;
  return font;
}

void Fill(Canvas& canvas, const Rect& rect, Color color) {
  canvas.SetBrush(Brush{color, BrushStyle::Solid});
  canvas.FillRect(rect);
}

void Text(Canvas& canvas, const QString& text, Rect rect, unsigned flags) {
  if (rect.IsEmpty() || text.isEmpty()) return;
  canvas.DrawText(text.toStdString(), rect, flags);
}

}  // namespace

// Returns true when shown rows are left over after the last cell. If drawn is given, it receives
// indexes into rows, not cell numbers, for the voters whose result part was painted; they are
// appended without clearing the vector. The rows are const, so VoteResultUpdated stays set here.
bool PaintVoteResultTable(Canvas& canvas, int clientWidth, int clientHeight, const votetableproperty& settings,
                          const std::vector<VoteTableRow>& rows, const VoteTablePaint& paint,
                          std::vector<std::size_t>* drawn) {
  const votetableproperty t = UsableVoteTable(settings);
  const int rowCount = t.NumberOfRows, columnCount = t.NumberOfColumns, p = t.CellPaddingWidth;
  const bool full = !paint.partial;
  canvas.SetBkMode(BkMode::Transparent);
  if (full) Fill(canvas, Rect{0, 0, clientWidth, clientHeight}, t.BackgroundColor);
  if (full && p > 0) {
    const double rh = static_cast<double>(clientHeight) / rowCount;
    const double cw = static_cast<double>(clientWidth) / columnCount;
    canvas.SetPen(Pen{t.CellPaddingColor, p, PenStyle::Solid});
    // Runs to rowCount inclusive so the outer border is drawn too. Positions are truncated as in
    // TableCellGeometry, which keeps the lines on the cell edges.
    for (int i = 0; i <= rowCount; ++i) {
      const int y = static_cast<int>(i * rh);
      canvas.MoveTo(0, y);
      canvas.LineTo(clientWidth, y);
    }
    for (int j = 0; j <= columnCount; ++j) {
      const int x = static_cast<int>(j * cw);
      canvas.MoveTo(x, 0);
      canvas.LineTo(x, clientHeight);
    }
  }

  // The parts' sizes come from the first cell and hold for every cell.
  const TableCell first = TableCellGeometry(0, t, clientWidth, clientHeight);
  const int innerWidth = first.inner.Width();
  const int h = first.inner.Height();
  // Both are offsets from the inner left edge: rs starts the result part, os the organisation.
  // With an inner width of 200, 20% for the result and 30% for the organisation, rs is 160 and os
  // is 100.
  const int rs = innerWidth - innerWidth * t.VoteResultCellAreaPercentage / 100;
  const int os = rs - innerWidth * t.OrganisationCellAreaPercentage / 100;
  const int nameIndent = innerWidth / 100;

  std::size_t next = 0;
  auto nextShown = [&] {
    while (next < rows.size() && !Shown(rows[next], t.ShowSeatsMode)) ++next;
  };
  const int cells = rowCount * columnCount;
  for (int k = 0; k < cells; ++k) {
    const TableCell cell = TableCellGeometry(k, t, clientWidth, clientHeight);
    const Rect& in = cell.inner;
    nextShown();
    if (next >= rows.size()) {
      // Cells left without a row are blocked out in the padding colour; without padding they keep
      // the background.
      if (full && p > 0) Fill(canvas, in, t.CellPaddingColor);
      continue;
    }
    const VoteTableRow& row = rows[next];
    if (full || row.VoteResultUpdated) {
      if (full) {
        const Rect seatPart{in.left, in.top, in.left + cell.seatWidth, in.top + h};
        Fill(canvas, seatPart, t.SeatNumberBackgroundColor);
        canvas.SetFont(
            TextFont(t.SeatNumberFontName, static_cast<int>(h * 0.9), t.SeatNumberFontIsBold, t.SeatNumberFontColor));
        Text(canvas, QString::number(row.SeatNumber), seatPart, kCentred);
        const QString name = FormatTableName(t.NameInformationMode, row.FirstName, row.LastName);
        const int nameLeft = in.left + cell.seatWidth + nameIndent;
        // Italics mark people who have no vote.
        const bool italic = !row.IsVoter();
        // Mode 2 stacks the name above the organisation, mode 1 puts them side by side split at
        // os, and other modes show the name alone up to rs.
        if (t.NameOrganisationMode == 2) {
          canvas.SetFont(TextFont(t.PersonFontName, h / 2, t.PersonFontIsBold, t.PersonFontColor, italic));
          Text(canvas, name, Rect{nameLeft, in.top, in.left + rs, in.top + h / 2}, kLeftCentred);
          Text(canvas, row.Organisation, Rect{nameLeft, in.top + h / 2, in.left + rs, in.top + h}, kLeftCentred);
        } else {
          canvas.SetFont(
              TextFont(t.PersonFontName, static_cast<int>(h * 0.8), t.PersonFontIsBold, t.PersonFontColor, italic));
          const int nameRight = in.left + (t.NameOrganisationMode == 1 ? os : rs);
          Text(canvas, name, Rect{nameLeft, in.top, nameRight, in.top + h}, kLeftCentred);
          if (t.NameOrganisationMode == 1)
            Text(canvas, row.Organisation, Rect{in.left + os, in.top, in.left + rs, in.top + h}, kLeftCentred);
        }
      }
      // Ending at in.right rather than at a fixed width lets the result part absorb the extra
      // pixel of a wider cell.
      const Rect part{in.left + rs, in.top, in.right, in.top + h};
      const int partWidth = part.Width();
      const Font resultFont =
          TextFont(t.PersonFontName, static_cast<int>(h * 0.8), t.PersonFontIsBold, t.PersonFontColor);
      if (row.IsVoter()) {
        if (row.ReadingValid()) {
          const Color indicator = IndicatorColor(row, t, paint.colors, paint.closed);
          switch (t.VoteResultIndicatorStyle) {
            case 0:
            case 1: {
              Fill(canvas, part, t.VoteResultBackgroundColor);
              // The mark is sized by height alone and centred: h = 40 and a part 50 wide give d =
              // 36, offset 2 from the top and 7 from the left.
              const int d = static_cast<int>(h * 0.9);
              const int top = part.top + (h - d) / 2;
              const int left = part.left + (partWidth - d) / 2;
              const int width = t.VoteResultOffOutlineWidth;
              // Width 0 has to select the clear pen, because a solid pen of width 0 still draws a
              // thin line in GDI.
              canvas.SetPen(Pen{t.VoteResultOffOutlineColor, width, width == 0 ? PenStyle::Clear : PenStyle::Solid});
              canvas.SetBrush(Brush{indicator, BrushStyle::Solid});
              const Rect box{left, top, left + d, top + d};
              if (t.VoteResultIndicatorStyle == 0)
                canvas.Ellipse(box);
              else
                canvas.Rectangle(box);
              break;
            }
            case 2: Fill(canvas, part, indicator); break;
            default:
              Fill(canvas, part, t.VoteResultBackgroundColor);
              // An absent voter gets a centred bar instead of text: a part 50 wide and 40 high
              // gives a bar 31 by 4. A present voter whose result is VOTE_RESULT_ABSENT keeps just
              // the background.
              if (!row.IsPresent) {
                const int barHeight = static_cast<int>(h * 0.1);
                const int barWidth = static_cast<int>(partWidth * 0.6) + 1;
                const int left = part.left + (partWidth - barWidth) / 2;
                const int top = part.top + (h - barHeight) / 2;
                Fill(canvas, Rect{left, top, left + barWidth, top + barHeight}, t.PersonFontColor);
              } else if (row.VoteResult != VOTE_RESULT_ABSENT) {
                canvas.SetFont(resultFont);
                Text(canvas,
                     row.VoteResult == VOTE_RESULT_NONE ? QString("- - -")
                                                        : GetVoteResultText(row.VoteResult, paint.closed),
                     part, kCentred);
              }
          }
        } else {
          // Without a valid reading, this placeholder replaces the result in every indicator
          // style.
          Fill(canvas, part, t.VoteResultBackgroundColor);
          canvas.SetFont(resultFont);
          Text(canvas, "- / -", part, kCentred);
        }
        if (drawn) drawn->push_back(next);
      } else if (full) {
        Fill(canvas, part, t.VoteResultBackgroundColor);
      }
    }
    // Stands outside the update check, so a row skipped in a partial paint still uses up its cell
    // and later rows keep their places.
    ++next;
  }
  // Skips trailing hidden rows, so that they do not count as left over.
  nextShown();
  return next < rows.size();
}

int MeterPercent(double weight, double total) {
  // The negated comparison also catches a NaN total, which "total <= 0" would let through.
  if (!(total > 0) || !std::isfinite(weight) || !std::isfinite(total)) return 0;
  // The fraction is cut off, so meters need not add up to 100: three equal shares give 33 each.
  return static_cast<int>(weight * 100 / total);
}

}  // namespace vandrel

namespace vandrel {

// The total is taken as passed, not summed from the parts. Weights get three decimals unless they
// are whole, so 12.5 reads "12.500"; the meters use the unrounded weights.
VoteTotalsView FormatVoteTotals(double yes, double no, double abstain, double total, int absent, bool wholeWeights) {
  const int decimals = wholeWeights ? 0 : 3;
  auto text = [decimals](double weight) { return QString::number(weight, 'f', decimals); };
  VoteTotalsView v;
  v.Yes = text(yes);
  v.No = text(no);
  v.Abstain = text(abstain);
  v.Total = text(total);
  v.Absent = QString::number(absent);
  v.YesMeter = MeterPercent(yes, total);
  v.NoMeter = MeterPercent(no, total);
  v.AbstainMeter = MeterPercent(abstain, total);
  return v;
}

// Total and the meters are not set here and keep the defaults of VoteTotalsView.
VoteTotalsView ResetVoteTotals() {
  VoteTotalsView v;
  v.Yes = v.No = v.Abstain = v.Absent = "0";
  return v;
}

}  // namespace vandrel
