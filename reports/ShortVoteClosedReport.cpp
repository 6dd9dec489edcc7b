/*
 * Passes true and rbSummary to the TVoteReport constructor, then sets Name.
 */
#include "reports/ShortVoteClosedReport.h"

namespace vandrel::reports {

TShortVoteClosedReport::TShortVoteClosedReport() : TVoteReport(true, rbSummary) {
  Name = QStringLiteral("ShortVoteClosedReport");
}

}  // namespace vandrel::reports
