#pragma once

// The participant lists of the seating editor: by seat and by name, all or
// present only, printed or exported as RTF; and the marks the name-order
// list needs in the delegate table, undone on every path.

#include <functional>
#include <vector>

#include "programreports/ReportAction.h"
#include "programreports/SeatingByNameReport.h"

class QWidget;

namespace vandrel {

class TDM1;

// While it lives: each seat's ordinary delegate carries the seat number in
// VoteResultSeatNumber, and DM1.DelegateTable shows only them, by last name.
// Afterwards the table has its filter and index back, every mark is cleared
// and the seat cursor is where it was, however the scope is left.
class NameOrderMarks {
 public:
  explicit NameOrderMarks(TDM1& dm1);
  ~NameOrderMarks();
  NameOrderMarks(const NameOrderMarks&) = delete;
  NameOrderMarks& operator=(const NameOrderMarks&) = delete;

  // One row per marked delegate.
  int Count = 0;
  // Seats whose ordinary delegate does not sit there, in seat order.
  std::vector<reports::replacementinfo> Replacements;

 private:
  void Restore();
  TDM1& dm1_;
  bool savedFiltered_ = false;
  std::string savedIndex_;
  bool marked_ = false;
};

struct ParticipantListRun {
  bool ByName = false;
  bool PresentOnly = false;  // the Tag 2 items
  bool Export = false;       // RTF through the save dialog
  QWidget* Owner = nullptr;
  // Given the report before its run (tests choose its printer here).
  std::function<void(reports::TProgramReport&)> Prepare;
};

reports::ReportActionResult RunParticipantList(TDM1& dm1, const ParticipantListRun& run);

}  // namespace vandrel
