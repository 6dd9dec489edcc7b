#pragma once

// TSeatingReport: the participant list by seat, complete or present only.

#include "programreports/SeatingListReport.h"
#include "reports/RgShapeCtrls.h"

namespace vandrel::reports {

// Each seat of the input's seating table with its ordinary delegate and, when someone
// else sits there, that replacement, a line running under both names. An
// empty seat is left out; present only, so is a seat whose delegate is not
// present. Exports keep the seating table's row.
class TSeatingReport : public TSeatingListReport {
 public:
  explicit TSeatingReport(const SeatingListReportInput& input);

  TRgBand* RgBand1 = nullptr;
  TRgDBText* SeatRgDBText = nullptr;
  TRgDBText* OrdinaryRgDBText = nullptr;
  TRgDBText* DelegateRgDBText = nullptr;
  TRgShape* BottomLineRgShape = nullptr;
  // Set for a seat held by its own ordinary delegate: the replacement
  // column of that row prints empty.
  bool HideReplacementName = false;

 private:
  void RgBand1BeforePrint(TRgCustomBand& band, bool& print);
  void DelegateRgDBTextPrint(TRgCustomLabel& control, QString& text);
};

// The report of the action in progress (RunReportAction), or null.
extern TSeatingReport* SeatingReport;

}  // namespace vandrel::reports
