/*
 * Picks the report class for a vote from its kind and whether the vote was closed, and maps report
 * kinds to result file kinds and back, one to one.
 */
#include "console/VoteReports.h"

#include "programreports/FullVoteClosedReport.h"
#include "programreports/FullVoteReport.h"
#include "programreports/ShortVoteClosedReport.h"
#include "programreports/ShortVoteReport.h"

namespace vandrel {

std::unique_ptr<reports::TProgramReport> MakeVoteReport(VoteReportKind kind, const reports::VoteReportInput& vote) {
  if (kind == VoteReportKind::Short) {
    if (vote.closed) return std::make_unique<reports::TShortVoteClosedReport>(vote);
    return std::make_unique<reports::TShortVoteReport>(vote);
  }
  // Both full kinds share these classes and the kind is not passed on, so name or seat order must
  // come from the caller, as RowsForVoteReport pairs them.
  if (vote.closed) return std::make_unique<reports::TFullVoteClosedReport>(vote);
  return std::make_unique<reports::TFullVoteReport>(vote);
}

VoteReportKind ReportKindOf(VoteResultFileKind kind) {
  switch (kind) {
    case VoteResultFileKind::Short: return VoteReportKind::Short;
    case VoteResultFileKind::FullByName: return VoteReportKind::FullByName;
    case VoteResultFileKind::FullBySeat: return VoteReportKind::FullBySeat;
  }
  // Reached only by a value outside the three enumerators, which falls back to Short.
  return VoteReportKind::Short;
}

VoteResultFileKind FileKindOf(VoteReportKind kind) {
  switch (kind) {
    case VoteReportKind::Short: return VoteResultFileKind::Short;
    case VoteReportKind::FullByName: return VoteResultFileKind::FullByName;
    case VoteReportKind::FullBySeat: return VoteResultFileKind::FullBySeat;
  }
  return VoteResultFileKind::Short;
}

}  // namespace vandrel
