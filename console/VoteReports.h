#pragma once

// The vote report of a kind for a vote's type, and the kinds of the
// automatic result files beside the kinds of report: the after-vote actions
// and a start's recovery make a vote's files the same way.

#include <memory>

#include "console/VoteControlRules.h"
#include "console/VoteResultFiles.h"
#include "programreports/VoteReport.h"

namespace vandrel {

// The short or full report of the vote, open or closed as it was held.
std::unique_ptr<reports::TProgramReport> MakeVoteReport(VoteReportKind kind, const reports::VoteReportInput& vote);

VoteReportKind ReportKindOf(VoteResultFileKind kind);
VoteResultFileKind FileKindOf(VoteReportKind kind);

}  // namespace vandrel
