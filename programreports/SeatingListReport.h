#pragma once

// TSeatingListReport: what the participant lists by seat and by name share
// (captions, the matter line, the title by PresentOnly).

#include "programreports/ProgramReport.h"

namespace vandrel::reports {

// The page header of both participant lists: header, date and time, page,
// the matter of the agenda's current row (only while a conference runs) and
// the bold underlined column captions. Exports keep the seating table's row.
class TSeatingListReport : public TProgramReport {
 public:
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
  TSeatingListReport();
  void ReportBeforePrint(TCustomReport& report, bool& print) override;

  // A length of screen pixels (the lists' form measures its gaps in them) in
  // the units the report's sizes are in now: millimetres, or 0.1 mm in a run.
  double PixelLength(double pixels) const;

  // Column lefts in millimetres: seat, ordinary name, replacement name.
  static constexpr double kSeatLeft = 0, kOrdinaryLeft = 16, kReplacementLeft = 100;
};

}  // namespace vandrel::reports
