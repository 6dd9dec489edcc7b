#pragma once

// ConferenceBookkeeping: what a conference's start and stop write and load
// in the delegate database: an arrival row in the delegate log for every
// delegate present in his seat at the start, a departure row for every one
// still present at the stop, and the organisations' group speaking times
// handed to the engine.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace vandrel {

class Table;
class TDM1;

class ConferenceBookkeeping {
 public:
  // Arrival (start) or departure (stop) rows, at timeText, for the seats
  // whose delegate is present; the seating table's views keep still and it
  // ends on its first row. step is called once per seat (a progress bar).
  // Returns the rows written.
  static int LogArrivals(TDM1& dm1, const QString& timeText);
  static int LogDepartures(TDM1& dm1, const QString& timeText, const std::function<void()>& step = {});

  // Hands every organisation with a group time above 0 to add (its name and
  // minutes); the table ends on its first row. Returns how many were added.
  using AddGroupTime = std::function<void(const std::string& organisation, std::int32_t minutes)>;
  static int LoadGroupTimes(Table& organisations, const AddGroupTime& add);
};

}  // namespace vandrel
