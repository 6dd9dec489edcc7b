#pragma once

// ReportHost: what the program's reports read of the main window.

#include <QString>

#include "engine/VoteMachine.h"

namespace vandrel::reports {

// The main window's values the program's reports print, read at the start of
// each run. The console installs its implementation at start-up; without one
// the reports see the settings' defaults and the application's title.
class ReportHost {
 public:
  virtual ~ReportHost() = default;

  // The first part of every report's title (its document title in a file).
  virtual QString ApplicationTitle() const;
  // Printed before every report's title; empty: the title alone.
  virtual QString ReportHeader() const { return {}; }
  virtual bool EmphasizeManualVoteResult() const { return true; }
  virtual bool ExcludeAbsentFromVoteResult() const { return false; }
  virtual int IncludeOrganisationSummaryInVoteResultReportsMode() const { return 0; }
  virtual int FeeMethod() const { return 0; }

  // The vote just held: the display's matter, the descriptions of yes and
  // no, the serial number, whether weights print as whole numbers, the
  // engine's tally and vote type (0 open, 1 closed).
  virtual QString MatterText() const { return {}; }
  virtual QString CurrentYesDescription() const { return {}; }
  virtual QString CurrentNoDescription() const { return {}; }
  virtual int VoteSerialNumber() const { return 0; }
  virtual bool WholeVoteWeights() const { return true; }
  virtual VoteTally Tally() const { return {}; }
  virtual int VoteType() const { return 0; }
};

// The installed host, or one that answers with the defaults. Not owned.
ReportHost& CurrentReportHost();
void SetReportHost(ReportHost* host);

}  // namespace vandrel::reports
