#pragma once

// TSeatingByNameReport: the participant list by name, complete or present
// only, and the one report that moves the print progress window.

#include <cstdint>
#include <vector>

#include "programreports/SeatingListReport.h"
#include "reports/RgControllerBand.h"

namespace vandrel::reports {

// A seat whose ordinary delegate does not sit in it: the ordinary delegate
// and the name of whoever sits there (empty for nobody).
struct replacementinfo {
  std::int32_t DelegateID = 0;
  QString Name;
};

// No dataset: the loop band walks the input's delegate table as the caller prepared
// it (the delegates that own a seat, by last name, VoteResultSeatNumber
// holding the seat) once per seat, printing seat and name, padded to the
// Replacement column and underlined with the replacement's name where one
// is listed. Each printed row adds its share of 100 to the progress and
// posts the print-progress message per whole percent.
class TSeatingByNameReport : public TSeatingListReport {
 public:
  explicit TSeatingByNameReport(const SeatingListReportInput& input);

  TRgLoopBand* RgLoopBand = nullptr;
  TRgLabel* SeatNumberRgLabel = nullptr;
  TRgLabel* NameRgLabel = nullptr;
  // Filled by the caller; each entry goes once it is printed.
  std::vector<replacementinfo> Replacements;
  float ProgressStep = 0;
  float ProgressCarry = 0;

 protected:
  void ReportBeforePrint(TCustomReport& report, bool& print) override;

 private:
  void RgLoopBandBeforePrint(TRgCustomBand& band, bool& print);
  void RgLoopBandAfterPrint(TRgCustomBand& band, bool printed);
};

// The report of the action in progress (RunReportAction), or null.
extern TSeatingByNameReport* SeatingByNameReport;

}  // namespace vandrel::reports
