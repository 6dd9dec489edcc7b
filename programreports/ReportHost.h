#pragma once

// ReportHost: what the program's reports read of the main window.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/VoteMachine.h"
#include "reports/RgPrnSu.h"

namespace vandrel::reports {

// One step of a fee type: from Minutes (time of day in whole minutes, 0 to
// 1439) on, Amount is due.
struct FeeStep {
  float Amount = 0;
  std::int32_t Minutes = 0;
};

// The fee cache's entry of one fee type: its id, its method text ("Hour" or
// "Period") and its steps in the order the cache holds them.
struct FeeCacheEntry {
  std::int32_t FeeTypeID = 0;
  QString FeeMethod;
  std::vector<FeeStep> Steps;
};

// What the operator chose in the main window's print dialog: the system
// printer's index, copies and orientation, which a printed report takes.
struct PrintChoice {
  int PrinterIndex = -1;
  int Copies = 1;
  TRgOrientation Orientation = TRgOrientation::poPortrait;
};

// The main window's values the program's reports print, read at the start of
// each run. A vote's reports take their vote whole when they are made
// (VoteReportInput) and read none of it here. The console installs its implementation at start-up; without one
// the reports see the settings' defaults and the application's title.
class ReportHost {
 public:
  virtual ~ReportHost() = default;

  // The first part of every report's title (its document title in a file).
  virtual QString ApplicationTitle() const;
  // Printed before every report's title; empty: the title alone.
  virtual QString ReportHeader() const { return {}; }
  // 0 each visit by itself, 1 all visits summed.
  virtual int FeeMethod() const { return 0; }

  // The conference just held, and the fee types' steps.
  virtual QDateTime ConferenceStartTime() const { return {}; }
  virtual QDateTime ConferenceStopTime() const { return {}; }
  virtual std::int32_t ConferenceMinutes() const { return 0; }
  virtual std::vector<FeeCacheEntry> FeeCache() const { return {}; }

  // 1 while a conference runs.
  virtual int ConferenceState() const { return 0; }

  // Runs the main window's print dialog over the system printer; nothing
  // when the operator cancels or there is no printer to print on.
  virtual std::optional<PrintChoice> RunPrintDialog();
};

// The application's title as the reports print it by default.
QString DefaultApplicationTitle();

// The installed host, or one that answers with the defaults. Not owned.
ReportHost& CurrentReportHost();
void SetReportHost(ReportHost* host);

}  // namespace vandrel::reports
