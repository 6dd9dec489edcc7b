/*
 * Prints what each delegate owes for the time spent at the conference. The constructor adds the
 * columns to the bands of the base class, FillTexts takes the host's fee settings into members for
 * the run, and RgBand1BeforePrint works out seat, time and fee for the current delegate row from
 * the visits in the log. FillTexts has to come before the first detail row, which charges by those
 * members.
 */
#include "programreports/FeeReport.h"

#include "database/DataModule1.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"

namespace vandrel::reports {

TFeeReport* FeeReport = nullptr;

TFeeReport::TFeeReport(const DelegateLogReportInput& input)
    : TDelegateLogReport(input, strFeeReportTitle, strFeeReportStartTime, strFeeReportStopTime, strFeeReportDuration,
                         strFeeReportPage) {
  Name = QStringLiteral("FeeReport");
  SeatNumberHeaderRgLabel = AddColumnCaption(QStringLiteral("SeatNumberHeaderRgLabel"), 0, strFeeReportSeat);
  NameHeadingRgLabel = AddColumnCaption(QStringLiteral("NameHeadingRgLabel"), 14, strFeeReportName);
  SocSequrityRgLabel = AddColumnCaption(QStringLiteral("SocSequrityRgLabel"), 66, strFeeReportSocSecNumber);
  FunctionHeaderRgLabel = AddColumnCaption(QStringLiteral("FunctionHeaderRgLabel"), 103, strFeeReportFunction);
  TimeHeaderRgLabel = AddColumnCaption(QStringLiteral("TimeHeaderRgLabel"), 145, strFeeReportTime);
  FeeHeaderRgLabel = AddColumnCaption(QStringLiteral("FeeHeaderRgLabel"), 167, strFeeReportFee);

  // Left-aligned as its caption, so worksheets put the numbers under it.
  SeatNumberRgLabel = AddLinesLabel(QStringLiteral("SeatNumberRgLabel"), 0, 12, TRgAlignment::taLeftJustify);
  // The lefts repeat those of the column captions above and must change with them. Widths leave 2
  // mm to the next column, as 14 + 50 = 64 before 66.
  AddField(RgBand1, delegates_, QStringLiteral("FirstLastNameCalculated"), 14, 0, 50);
  AddField(RgBand1, delegates_, QStringLiteral("SocSecNumber"), 66, 0, 35);
  AddField(RgBand1, delegates_, QStringLiteral("DelFunction"), 103, 0, 40);
  TimeRgLabel = AddLinesLabel(QStringLiteral("TimeRgLabel"), 145, 20);
  FeeRgLabel = AddLinesLabel(QStringLiteral("FeeRgLabel"), 167, 23);
  RgBand1->BeforePrint = [this](TRgCustomBand&, bool& print) { RgBand1BeforePrint(print); };
}

void TFeeReport::FillTexts() {
  TDelegateLogReport::FillTexts();
  const ReportHost& host = CurrentReportHost();
  feeCache_ = host.FeeCache();
  conferenceMinutes_ = ConferenceMinutes();
  feeMethod_ = host.FeeMethod();
  // The hour text decides whether a fee type is charged per hour, as FeeText compares the type's
  // method with it; the string table stands in when there is no database.
  hourText_ = database_ ? database_->FeeMethodHourText : LoadStr(strFeeMethodHour);
}

// Method 0 prints a line per visit and method 1 a single line for the sum; with any other value
// the row is left out.
void TFeeReport::RgBand1BeforePrint(bool& print) {
  if (feeMethod_ != 0 && feeMethod_ != 1) {
    print = false;
    return;
  }
  const std::int32_t feeTypeID = delegates_ ? delegates_->FieldByName("FeeID").toInt() : 0;
  // Negative minutes become 0 first, because the cast to unsigned would turn -1 into 4294967295.
  auto hoursMinutes = [](std::int32_t minutes) {
    return timetexts::FormatMinutesSeconds(static_cast<std::uint32_t>(std::max<std::int32_t>(0, minutes)));
  };
  QStringList seats, times, fees;
  std::int32_t lastSeat = 0;
  const std::vector<LogVisit> visits = CurrentVisits(&lastSeat);
  if (feeMethod_ == 0) {
    for (const LogVisit& visit : visits) {
      const std::int32_t length = VisitMinutes(visit.Arrived, visit.Departed);
      // Skipped in all three lists at once, so their lines stay level. This also drops a visit
      // still open without recovered times: its arrival stands as its departure, which makes 0
      // minutes.
      if (length == 0) continue;
      seats << QString::number(visit.SeatNumber);
      times << hoursMinutes(length);
      fees << FeeText(feeCache_, feeTypeID, length, conferenceMinutes_, hourText_);
    }
  } else {
    // The fee is looked up once for the sum, so visits of 40 and 50 minutes count as 90 and can
    // reach a step at 60 that neither reaches alone. A delegate without visits still gets a line,
    // with seat 0 and no time.
    std::int32_t total = 0;
    for (const LogVisit& visit : visits) total += VisitMinutes(visit.Arrived, visit.Departed);
    seats << QString::number(lastSeat);
    times << hoursMinutes(total);
    fees << FeeText(feeCache_, feeTypeID, total, conferenceMinutes_, hourText_);
  }
  // Line n of each label belongs to the same visit. Empty lists set empty captions, which clears
  // what the previous delegate left there.
  const QString lineBreak = QStringLiteral("\r\n");
  SeatNumberRgLabel->SetCaption(seats.join(lineBreak));
  TimeRgLabel->SetCaption(times.join(lineBreak));
  FeeRgLabel->SetCaption(fees.join(lineBreak));
  print = true;
}

}  // namespace vandrel::reports
