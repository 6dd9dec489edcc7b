#include "programreports/ShortVoteClosedReport.h"

namespace vandrel::reports {

TShortVoteClosedReport* ShortVoteClosedReport = nullptr;

TShortVoteClosedReport::TShortVoteClosedReport() : TVoteReport(true, rbSummary) {
  Name = QStringLiteral("ShortVoteClosedReport");
}

}  // namespace vandrel::reports
