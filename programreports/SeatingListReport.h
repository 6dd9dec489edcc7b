#pragma once

// TSeatingListReport: what the participant lists by seat and by name share
// (captions, the matter line, the title by PresentOnly).

#include "programreports/ProgramReport.h"

namespace vandrel::reports {

// What the participant lists print, handed over by whoever makes them, all
// of one delegate database: the seats (the list by seat walks them), the
// delegates as the caller prepared them (the list by name walks them), the
// agenda (its current row is the matter line) and the word of a delegate
// who is not present. A table left out prints no rows.
struct SeatingListReportInput {
  Table* seating = nullptr;
  Table* delegates = nullptr;
  Table* agenda = nullptr;
  QString presentNoText;
};

// The page header of both participant lists: header, date and time, page,
// the matter of the agenda's current row (only while a conference runs) and
// the bold underlined column captions. Exports keep the seating table's row.
class TSeatingListReport : public TProgramReport {
 public:
  using Input = SeatingListReportInput;

  // False: the complete list; true: only who is present.
  bool PresentOnly = false;

  TRgBand* PageHeaderBand1 = nullptr;
  // Empty, of no height: it opens the first page, so that a list without a
  // row to print still shows its header and date.
  TRgBand* FirstPageRgBand = nullptr;
  TRgLabel* SeatRgLabel = nullptr;
  TRgLabel* MatterRgLabel = nullptr;
  TRgDBText* MatterRgDBText = nullptr;
  TRgLabel* OrdinaryNameRgLabel = nullptr;
  TRgLabel* CalledRgLabel = nullptr;
  TRgLabel* PageCaptionRgLabel = nullptr;
  TRgSysData* PageNumberRgSysData = nullptr;

 protected:
  explicit TSeatingListReport(const SeatingListReportInput& input);
  void ReportBeforePrint(TCustomReport& report, bool& print) override;

  // A length of screen pixels (the lists' form measures its gaps in them) in
  // the units the report's sizes are in now: millimetres, or 0.1 mm in a run.
  double PixelLength(double pixels) const;

  // Column lefts in millimetres: seat, ordinary name, replacement name.
  static constexpr double kSeatLeft = 0, kOrdinaryLeft = 16, kReplacementLeft = 100;

  const SeatingListReportInput& Tables() const { return input_; }

 private:
  SeatingListReportInput input_;
};

}  // namespace vandrel::reports
