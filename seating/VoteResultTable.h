#pragma once

// The vote result table of the audience display: cell geometry, names, the
// indicator rule and the painting of one table on a canvas, over the seat
// rows the display reads from SeatInformation.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "seating/DisplaySettings.h"

namespace vandrel {

// One SeatInformation row as the table draws it.
struct VoteTableRow {
  std::int32_t SeatNumber = 0;
  QString FirstName, LastName, Organisation;
  bool IsPresent = false;
  bool DoesVote = false;
  double VoteWeight = 0;
  std::int32_t VoteResult = 0;  // 0 none, 1 no, 2 abstain, 3 yes, 4 absent
  bool VoteResultReadError = false;
  bool VoteResultManuallyEntered = false;
  bool VoteResultUpdated = false;

  bool IsVoter() const { return DoesVote && VoteWeight != 0; }
  bool IsPresentVoter() const { return IsVoter() && IsPresent; }
  // The reading can be shown: it did not fail, or the operator entered it.
  bool ReadingValid() const { return !VoteResultReadError || VoteResultManuallyEntered; }
};

// The name as the table shows it: 0 last name; 1 first and last name; 2 the
// first name's initials and the last name (Anna-Lena Berg: "A-L. Berg");
// any other mode: empty.
QString FormatTableName(std::int32_t mode, const QString& firstName, const QString& lastName);

// A cell and its parts, in paint-box pixels. Cells fill down the first
// column, then the next.
struct TableCell {
  Rect cell;
  Rect inner;         // inset by the padding
  int seatWidth = 0;  // the seat number part, from the inner left
};
TableCell TableCellGeometry(int k, const votetableproperty& table, int clientWidth, int clientHeight);

// The colours the indicators take from the vote header's caption labels.
struct VoteColors {
  Color Yes = 0x00FF00;
  Color No = 0x0000FF;
  Color Abstain = 0x00FFFF;
};

// The indicator colour of a voter whose reading is valid.
Color IndicatorColor(const VoteTableRow& row, const votetableproperty& table, const VoteColors& colors, bool closed);

struct VoteTablePaint {
  bool partial = false;  // only the result parts of rows marked updated
  bool closed = false;   // a closed vote
  VoteColors colors;
};

// Paints the table (settings made usable first) over rows in their order.
// Returns whether rows were left without a cell. The index of every row whose
// result part was drawn for a voter goes to drawn, in drawing order: those are
// the rows whose updated mark the caller may clear.
bool PaintVoteResultTable(Canvas& canvas, int clientWidth, int clientHeight, const votetableproperty& settings,
                          const std::vector<VoteTableRow>& rows, const VoteTablePaint& paint,
                          std::vector<std::size_t>* drawn = nullptr);

// A meter's value: the weight in percent of the total, truncated; 0 while no
// weight has been read.
int MeterPercent(double weight, double total);

// What one progress report shows besides the table: the weights in the vote
// header and the summary, the total weight, the absentees, the three meters.
struct VoteTotalsView {
  QString Yes, No, Abstain, Total, Absent;
  int YesMeter = 0, NoMeter = 0, AbstainMeter = 0;
  bool operator==(const VoteTotalsView&) const = default;
};
// Weights as fixed-point numbers: no decimals when every weight is whole,
// else three.
VoteTotalsView FormatVoteTotals(double yes, double no, double abstain, double total, int absent, bool wholeWeights);
// After a vote reset: "0" everywhere, the total empty, the meters at 0.
VoteTotalsView ResetVoteTotals();

}  // namespace vandrel
