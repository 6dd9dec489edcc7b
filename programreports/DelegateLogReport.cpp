#include "programreports/DelegateLogReport.h"

#include <QLocale>
#include <QTime>
#include <cmath>
#include <limits>

#include "database/DataModule1.h"
#include "engine/TimeTexts.h"
#include "platform/os/FormatText.h"

namespace vandrel::reports {

namespace {
constexpr std::int32_t kFullDayMinutes = 1439;

// A log time as the console writes it (the long time format) or as typed.
QTime ReadTimeOfDay(const QString& text) {
  const QString trimmed = text.trimmed();
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  QTime time = QLocale::system().toTime(trimmed, format.trimmed());
  for (const char* other : {"H:mm:ss", "H:mm:ss.zzz", "H:mm"}) {
    if (time.isValid()) break;
    time = QTime::fromString(trimmed, QString::fromLatin1(other));
  }
  return time;
}
}  // namespace

QString ConferenceTimeText(const QDateTime& value) {
  if (!value.isValid()) return timetexts::TimeText(QTime(0, 0));
  const bool hasDate = value.date() > QDate(1899, 12, 30);
  const bool hasTime = value.time() != QTime(0, 0);
  const QString date = LocaleShortDateText(value.date());
  if (!hasDate) return timetexts::TimeText(value.time());
  if (!hasTime) return date;
  return date + u' ' + timetexts::TimeText(value.time());
}

std::int32_t VisitMinutes(const QString& arrival, const QString& departure) {
  const QTime from = ReadTimeOfDay(arrival), to = ReadTimeOfDay(departure);
  if (!from.isValid() || !to.isValid()) return 0;
  const std::int32_t start = timetexts::RoundTimeToMinutes(from);
  std::int32_t end = timetexts::RoundTimeToMinutes(to);
  if (end < start) end += 1440;  // across midnight
  return end - start;
}

QString FeeText(const std::vector<FeeCacheEntry>& cache, std::int32_t feeTypeID, std::int32_t minutes,
                std::int32_t conferenceMinutes, const QString& hourText) {
  const FeeCacheEntry* type = nullptr;
  for (const FeeCacheEntry& entry : cache)
    if (entry.FeeTypeID == feeTypeID) {
      type = &entry;
      break;
    }
  if (!type) return QStringLiteral("----");
  // The steps may stand in any order: the bracket is the step of the most
  // minutes not above the stay (the first of equals), not the last one walked.
  const FeeStep* bracket = nullptr;
  const FeeStep* fullDay = nullptr;
  for (const FeeStep& step : type->Steps) {
    if (step.Minutes <= minutes && (!bracket || step.Minutes > bracket->Minutes)) bracket = &step;
    if (!fullDay && step.Minutes == kFullDayMinutes) fullDay = &step;
  }
  float amount = bracket ? bracket->Amount : 0.0f;
  if (fullDay && minutes == conferenceMinutes) amount = fullDay->Amount;
  long double fee = amount;
  if (type->FeeMethod == hourText) fee = static_cast<long double>(minutes) * (fee * (1.0L / 60.0L));
  fee = std::trunc(fee);
  // An amount that is no number, or beyond any sum, prints as nothing due
  // rather than as an undefined conversion.
  if (!std::isfinite(static_cast<double>(fee)) || std::fabs(static_cast<double>(fee)) > 9.0e18) fee = 0;
  return QString::number(static_cast<qint64>(fee));
}

namespace {
// Millimetres from the column header's top to its captions.
constexpr double kCaptionTop = 6;
}  // namespace

TDelegateLogReport::TDelegateLogReport(const DelegateLogReportInput& input, int titleId, int startId, int stopId,
                                       int durationId, int pageId)
    : TProgramReport(titleId), database_(input.database) {
  delegates_ = database_ ? &database_->DelegateTable : nullptr;
  SetDataSet(delegates_);
  KeepRowOf(delegates_);

  TitleBand1 = AddBand(rbTitle, 30, QStringLiteral("TitleBand1"));
  AddHeaderLabel(TitleBand1);
  AddSysData(TitleBand1, rgsDate, 0, 9);
  StartTimeHeaderRgLabel = AddLabel(TitleBand1, QStringLiteral("StartTimeHeaderRgLabel"), 0, 15, Caption(startId));
  StopTimeHeaderRgLabel = AddLabel(TitleBand1, QStringLiteral("StopTimeHeaderRgLabel"), 70, 15, Caption(stopId));
  ConferenceTimeHeaderRgLabel =
      AddLabel(TitleBand1, QStringLiteral("ConferenceTimeHeaderRgLabel"), 0, 21, Caption(durationId));
  StartTimeRgLabel = AddLabel(TitleBand1, QStringLiteral("StartTimeRgLabel"), 0, 15);
  StopTimeRgLabel = AddLabel(TitleBand1, QStringLiteral("StopTimeRgLabel"), 0, 15);
  ConferenceTimeRgLabel = AddLabel(TitleBand1, QStringLiteral("ConferenceTimeRgLabel"), 0, 21);
  PlaceBeside(StartTimeHeaderRgLabel, StartTimeRgLabel);
  PlaceBeside(StopTimeHeaderRgLabel, StopTimeRgLabel);
  PlaceBeside(ConferenceTimeHeaderRgLabel, ConferenceTimeRgLabel);
  // Start and duration one above the other, their values in line.
  const double valueLeft = std::max(StartTimeRgLabel->Size.Left(), ConferenceTimeRgLabel->Size.Left());
  StartTimeRgLabel->Size.SetLeft(valueLeft);
  ConferenceTimeRgLabel->Size.SetLeft(valueLeft);

  // The page number on a line of its own above the column captions, so it
  // never covers the last caption.
  ColumnHeaderBand1 = AddBand(rbColumnHeader, 8 + kCaptionTop, QStringLiteral("ColumnHeaderBand1"));
  PageCaptionRgLabel = AddLabel(ColumnHeaderBand1, QStringLiteral("PageCaptionRgLabel"), 170, 0, Caption(pageId));
  PlaceBeside(PageCaptionRgLabel, AddSysData(ColumnHeaderBand1, rgsPageNumber, 0, 0));

  RgBand1 = AddBand(rbDetail, 6, QStringLiteral("RgBand1"));
  // A delegate's stays stand together under his name: the band starts a new
  // page rather than break, and one longer than a page names him again.
  RgBand1->KeepOnOnePage = true;
  RgBand1->RepeatFixedControlsWhenContinued = true;
}

TRgLabel* TDelegateLogReport::AddColumnCaption(const QString& name, double left, int captionId) {
  TRgLabel* label = AddLabel(ColumnHeaderBand1, name, left, kCaptionTop, Caption(captionId));
  TRgExportFont font;
  font.Name = Font.Name;
  font.Points = Font.size;
  font.Style = fsBold | fsUnderline;
  label->SetFont(font);
  return label;
}

TRgLabel* TDelegateLogReport::AddLinesLabel(const QString& name, double left, double width, TRgAlignment alignment) {
  TRgLabel* label = AddLabel(RgBand1, name, left, 0);
  label->AutoSize = false;
  label->AutoStretch = true;
  label->Size.SetWidth(width);
  label->SetAlignment(alignment);
  return label;
}

void TDelegateLogReport::ShowRecovered(std::optional<RecoveredConferenceTimes> times) {
  recovered_ = true;
  recoveredTimes_ = std::move(times);
}

QString TDelegateLogReport::Title() const {
  const QString title = TProgramReport::Title();
  return recovered_ ? title + QStringLiteral(" (recovered)") : title;
}

std::int32_t TDelegateLogReport::ConferenceMinutes() const {
  return recoveredTimes_ ? recoveredTimes_->minutes : CurrentReportHost().ConferenceMinutes();
}

void TDelegateLogReport::FillTexts() {
  const ReportHost& host = CurrentReportHost();
  StartTimeRgLabel->SetCaption(
      ConferenceTimeText(recoveredTimes_ ? recoveredTimes_->start : host.ConferenceStartTime()));
  StopTimeRgLabel->SetCaption(ConferenceTimeText(recoveredTimes_ ? recoveredTimes_->stop : host.ConferenceStopTime()));
  const std::int32_t minutes = std::max<std::int32_t>(0, ConferenceMinutes());
  ConferenceTimeRgLabel->SetCaption(timetexts::FormatMinutesSeconds(static_cast<std::uint32_t>(minutes)));
}

void TDelegateLogReport::CreateReport(bool composite) {
  if (database_) {
    savedFilter_ = database_->LogFilterDelegateID;
    filterSaved_ = true;
  }
  struct Restore {
    TDelegateLogReport& report;
    ~Restore() { report.RestoreLogFilter(); }
  } restore{*this};
  TProgramReport::CreateReport(composite);
}

void TDelegateLogReport::ReportAfterPrint(TCustomReport& report) {
  RestoreLogFilter();
  TProgramReport::ReportAfterPrint(report);
}

void TDelegateLogReport::RestoreLogFilter() {
  if (!database_ || !filterSaved_) return;
  filterSaved_ = false;
  database_->LogFilterDelegateID = savedFilter_;
  Table& log = database_->DelegateLogTable;
  try {
    if (log.Active() && log.GetState() == Table::State::Browse) log.Refresh();
  } catch (...) {
    // Runs from a destructor as well; the filter is back and the next
    // refresh of the log shows every row.
  }
}

std::vector<LogVisit> TDelegateLogReport::CurrentVisits(std::int32_t* lastSeat) const {
  std::vector<LogVisit> visits;
  if (lastSeat) *lastSeat = 0;
  if (!database_ || !delegates_ || !database_->DelegateLogTable.Active()) return visits;
  Table& log = database_->DelegateLogTable;
  database_->LogFilterDelegateID = delegates_->FieldByName("DelegateID").toInt();
  log.Refresh();
  log.First();
  while (!log.Eof()) {
    LogVisit visit;
    visit.SeatNumber = log.FieldByName("SeatNumber").toInt();
    visit.Arrived = log.FieldByName("EventTime").toString();
    log.Next();  // past the last row the arrival stays current
    const bool open = log.Eof();
    visit.Departed = open && recoveredTimes_ && !recoveredTimes_->openDeparture.isEmpty()
                         ? recoveredTimes_->openDeparture
                         : log.FieldByName("EventTime").toString();
    log.Next();
    visits.push_back(visit);
  }
  if (lastSeat && log.RecordCount() > 0) *lastSeat = log.FieldByName("SeatNumber").toInt();
  return visits;
}

}  // namespace vandrel::reports
