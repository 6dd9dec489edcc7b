/*
 * Logs the arrival or departure of the seats marked present, and hands the organisations' group
 * times to a callback. Both log calls share one walk over the seating table and differ in the log
 * method used and in the optional step. Each function returns how many rows it logged or passed
 * on, 0 if the table it walks is not open, and a completed walk leaves that table on its first
 * row.
 */
#include "console/ConferenceBookkeeping.h"

#include "database/DataModule1.h"
#include "platform/tables/InOneWrite.h"
#include "platform/tables/RowGuards.h"

namespace vandrel {

namespace {

enum class LogEvent { Arrival, Departure };

int LogPresentSeats(TDM1& dm1, LogEvent event, const QString& timeText, const std::function<void()>& step) {
  Table& seats = dm1.SeatingTable;
  if (!seats.Active()) return 0;
  Table& log = dm1.DelegateLogTable;
  int written = 0;
  auto logSeats = [&] {
    ControlsOff quiet(seats);
    for (seats.First(); !seats.Eof(); seats.Next()) {
      if (seats.FieldByName("DelegatePresentLookup").toString() == dm1.PresentYesText) {
        const std::int32_t delegate = seats.FieldByName("DelegateID").toInt();
        const std::int32_t seat = seats.FieldByName("SeatNumber").toInt();
        if (event == LogEvent::Arrival)
          dm1.LogDelegateArrived(delegate, seat, timeText);
        else
          dm1.LogDelegateDeparted(delegate, seat, timeText);
        ++written;
      }
      // Runs for absent seats too, so a caller can measure progress against the whole table.
      // Arrivals pass an empty function, which would throw if it were called.
      if (step) step();
    }
    seats.First();
  };
  // Every present seat's row in one write, or none.
  if (log.Active())
    InOneWrite(log, logSeats);
  else
    logSeats();  // the log's own error tells
  return written;
}

}  // namespace

int ConferenceBookkeeping::LogArrivals(TDM1& dm1, const QString& timeText) {
  return LogPresentSeats(dm1, LogEvent::Arrival, timeText, {});
}

int ConferenceBookkeeping::LogDepartures(TDM1& dm1, const QString& timeText, const std::function<void()>& step) {
  return LogPresentSeats(dm1, LogEvent::Departure, timeText, step);
}

int ConferenceBookkeeping::LoadGroupTimes(Table& organisations, const AddGroupTime& add) {
  if (!organisations.Active()) return 0;
  int added = 0;
  for (organisations.First(); !organisations.Eof(); organisations.Next()) {
    const std::int32_t minutes = organisations.FieldByName("GroupTime").toInt();
    // Rows without a positive time are neither passed on nor counted: times of 10, 0 and 5 give
    // two calls and a result of 2.
    if (minutes <= 0) continue;
    add(organisations.FieldByName("OrganisationName").toString().toStdString(), minutes);
    ++added;
  }
  organisations.First();
  return added;
}

}  // namespace vandrel
