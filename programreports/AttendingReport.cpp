/*
 * Prints one detail band per delegate, with the delegate's visits as lines inside it. The
 * constructor adds the columns to the layout of the base class, and the band's BeforePrint handler
 * fills the three visit labels from the log for the current delegate.
 */
#include "programreports/AttendingReport.h"

#include "engine/StringTable.h"

namespace vandrel::reports {

TAttendingReport* AttendingReport = nullptr;

TAttendingReport::TAttendingReport(const DelegateLogReportInput& input)
    : TDelegateLogReport(input, strAttendingReportTitle, strAttendingReportStartTime, strAttendingReportStopTime,
                         strAttendingReportDuration, strAttendingReportPage) {
  Name = QStringLiteral("AttendingReport");
  SeatNumberHeaderRgLabel = AddColumnCaption(QStringLiteral("SeatNumberHeaderRgLabel"), 0, strAttendingReportSeat);
  NameHeadingRgLabel = AddColumnCaption(QStringLiteral("NameHeadingRgLabel"), 14, strAttendingReportName);
  FunctionHeaderRgLabel = AddColumnCaption(QStringLiteral("FunctionHeaderRgLabel"), 76, strAttendingReportFunction);
  ArrivedHeaderRgLabel = AddColumnCaption(QStringLiteral("ArrivedHeaderRgLabel"), 123, strAttendingReportArrived);
  DepartedHeaderRgLabel = AddColumnCaption(QStringLiteral("DepartedHeaderRgLabel"), 150, strAttendingReportDeparted);

  // Left-aligned as its caption, so worksheets put the numbers under it.
  SeatNumberRgLabel = AddLinesLabel(QStringLiteral("SeatNumberRgLabel"), 0, 12, TRgAlignment::taLeftJustify);
  AddField(RgBand1, delegates_, QStringLiteral("FirstLastNameCalculated"), 14, 0, 60);
  AddField(RgBand1, delegates_, QStringLiteral("DelFunction"), 76, 0, 45);
  // Each column ends before the next begins: the name at 74, the function at 121, the arrival at
  // 149 and the departure at 176.
  ArrRgLabel = AddLinesLabel(QStringLiteral("ArrRgLabel"), 123, 26);
  DepartRgLabel = AddLinesLabel(QStringLiteral("DepartRgLabel"), 150, 26);
  RgBand1->BeforePrint = [this](TRgCustomBand&, bool& print) { RgBand1BeforePrint(print); };
}

void TAttendingReport::RgBand1BeforePrint(bool& print) {
  QStringList seats, arrivals, departures;
  // CurrentVisits pairs the delegate's log rows in order, arrival then departure, so four rows
  // give two visits. It also moves the shared log table and its filter, which the base class
  // restores after printing.
  for (const LogVisit& visit : CurrentVisits()) {
    seats << QString::number(visit.SeatNumber);
    arrivals << visit.Arrived;
    departures << visit.Departed;
  }
  const QString lineBreak = QStringLiteral("\r\n");
  // The lists grow together, so line n of each label is the same visit. Without visits the
  // captions become empty, which clears the previous delegate's lines, and the band still prints.
  SeatNumberRgLabel->SetCaption(seats.join(lineBreak));
  ArrRgLabel->SetCaption(arrivals.join(lineBreak));
  DepartRgLabel->SetCaption(departures.join(lineBreak));
  print = true;
}

}  // namespace vandrel::reports
