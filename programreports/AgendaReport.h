#pragma once

// TAgendaReport: the agenda, one row per matter.

#include "programreports/ProgramReport.h"

namespace vandrel::reports {

// What the agenda report lists, handed over by whoever makes it: the
// delegate database's agenda table (none: no rows).
struct AgendaReportInput {
  Table* agenda = nullptr;
};

// The rows of the agenda in its order: order number (centred) and matter
// under bold, underlined column captions. Exports keep the agenda's row.
class TAgendaReport : public TProgramReport {
 public:
  using Input = AgendaReportInput;
  explicit TAgendaReport(const AgendaReportInput& input);

  TRgBand* PageHeaderBand1 = nullptr;
  TRgBand* ColumnHeaderBand1 = nullptr;
  TRgBand* RgBand1 = nullptr;
  TRgLabel* OrderNumberHeaderRgLabel = nullptr;
  TRgLabel* MatterRgLabel = nullptr;
  TRgLabel* PageCaptionRgLabel = nullptr;
};

// The report of the action in progress (RunReportAction), or null.
extern TAgendaReport* AgendaReport;

}  // namespace vandrel::reports
