#pragma once

// TDelegateLogReport: what the attendance and fee reports share (the
// conference's times in the title band, the delegate's visits from the log).

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "programreports/ProgramReport.h"
#include "programreports/ReportHost.h"

namespace vandrel {
class TDM1;
}

namespace vandrel::reports {

// What the attendance and fee lists print, handed over by whoever makes
// them: the delegate database whose delegate table (as the caller left it)
// and delegate log they walk (none: no rows).
struct DelegateLogReportInput {
  TDM1* database = nullptr;
};

// A conference time as the reports print it: the date alone when it has no
// time of day, the time alone when it has no date, else both.
QString ConferenceTimeText(const QDateTime& value);

// Minutes between two log times of day; a departure before the arrival is on
// the next day. A text that is no time of day gives a visit of 0.
std::int32_t VisitMinutes(const QString& arrival, const QString& departure);

// The fee text for a stay of minutes: "----" for a fee type the cache lacks;
// otherwise the amount of the step with the most minutes not above the stay
// (the full-day step, 1439 minutes, for a stay of the whole conference), per
// hour of the stay when the fee type's method is hourText, truncated.
QString FeeText(const std::vector<FeeCacheEntry>& cache, std::int32_t feeTypeID, std::int32_t minutes,
                std::int32_t conferenceMinutes, const QString& hourText);

// One visit of the delegate log: the seat and the arrival and departure
// texts as stored.
struct LogVisit {
  std::int32_t SeatNumber = 0;
  QString Arrived;
  QString Departed;
};

// The times a list of a conference the program did not live to stop prints
// instead of the main window's: its start, the last moment it was known to
// run as its stop and as the departure of every visit still open, and the
// minutes between them.
struct RecoveredConferenceTimes {
  QDateTime start;
  QDateTime stop;
  std::int32_t minutes = 0;
  QString openDeparture;
};

// Over the delegate table as the caller left it, each delegate with the rows
// of the delegate log. A run shows the log one delegate at a time and puts
// the log's filter back as it found it however the run ends.
class TDelegateLogReport : public TProgramReport {
 public:
  using Input = DelegateLogReportInput;

  TRgBand* TitleBand1 = nullptr;
  TRgBand* ColumnHeaderBand1 = nullptr;
  TRgBand* RgBand1 = nullptr;
  TRgLabel* StartTimeHeaderRgLabel = nullptr;
  TRgLabel* StopTimeHeaderRgLabel = nullptr;
  TRgLabel* ConferenceTimeHeaderRgLabel = nullptr;
  TRgLabel* StartTimeRgLabel = nullptr;
  TRgLabel* StopTimeRgLabel = nullptr;
  TRgLabel* ConferenceTimeRgLabel = nullptr;
  TRgLabel* PageCaptionRgLabel = nullptr;

  void CreateReport(bool composite = false) override;

  // The list is made again from a log the last run left: its title says so,
  // and it prints the times given (none kept: the main window's).
  void ShowRecovered(std::optional<RecoveredConferenceTimes> times);
  QString Title() const override;

 protected:
  // titleId and the captions of start, stop, duration and page.
  TDelegateLogReport(const DelegateLogReportInput& input, int titleId, int startId, int stopId, int durationId,
                     int pageId);

  void FillTexts() override;
  // The conference's length in minutes the list prints and charges by.
  std::int32_t ConferenceMinutes() const;
  void ReportAfterPrint(TCustomReport& report) override;

  // A bold underlined column caption in the column header band.
  TRgLabel* AddColumnCaption(const QString& name, double left, int captionId);
  // A label of the detail band holding several lines.
  TRgLabel* AddLinesLabel(const QString& name, double left, double width,
                          TRgAlignment alignment = TRgAlignment::taLeftJustify);
  // The current delegate's visits, in the log's order, read in pairs; an
  // arrival without a row after it ends at the recovered times' open
  // departure, else it stands as its own departure.
  // lastSeat: the seat of the delegate's last log row, 0 without rows.
  std::vector<LogVisit> CurrentVisits(std::int32_t* lastSeat = nullptr) const;
  // The filter the run found, put back.
  void RestoreLogFilter();

  TDM1* database_ = nullptr;
  Table* delegates_ = nullptr;

 private:
  std::int32_t savedFilter_ = -1;
  bool filterSaved_ = false;
  bool recovered_ = false;
  std::optional<RecoveredConferenceTimes> recoveredTimes_;
};

}  // namespace vandrel::reports
