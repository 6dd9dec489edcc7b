/*
 * Runs the participant reports, ordered by seat or by name. The seat order reads the seating table
 * as it stands, while the name order first borrows the delegate table: a NameOrderMarks object
 * writes seat numbers into VoteResultSeatNumber, switches index and filter, and collects the
 * replacements handed to the report. Its destructor undoes this, so the object has to outlive the
 * report run. In both orders the caller's Prepare hook comes after the report's own settings and
 * can override them.
 */
#include "seating/ParticipantLists.h"

#include <unordered_set>

#include "database/DataModule1.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "programreports/SeatingReport.h"
#include "seating/DelegateFieldWriter.h"
#include "seating/HourGlass.h"

namespace vandrel {

NameOrderMarks::NameOrderMarks(TDM1& dm1) : dm1_(dm1) {
  Table& delegates = dm1_.DelegateTable;
  Table& seats = dm1_.SeatingTable;
  HourGlass wait;
  savedFiltered_ = delegates.Filtered();
  savedIndex_ = delegates.IndexName();
  // Set before the first change, because Restore returns at once while it is false; the index and
  // filter it puts back are already saved here.
  marked_ = true;
  // A constructor that throws gets no destructor call, so the catch block has to put the table
  // back before passing the exception on.
  try {
    ControlsOff quietDelegates(delegates);
    delegates.SetFiltered(false);
    std::vector<std::pair<std::int32_t, QVariant>> marks;
    {
      PositionKeeper keepSeat(seats);
      // Each ordinary delegate is found by his id, and all marks are written
      // at once, not row by row through the table's events.
      const int idField = delegates.FieldIndex("DelegateID");
      // Collected with the filter off, so delegates it would hide count too.
      std::unordered_set<std::int32_t> known;
      for (int row = 0; row < delegates.RecordCount(); ++row) known.insert(delegates.ValueAt(row, idField).toInt());
      for (seats.First(); !seats.Eof(); seats.Next()) {
        const QVariant ordinary = seats.FieldByName("OrdinaryDelegateID");
        if (ordinary.isNull() || ordinary.toInt() <= 0 || !known.count(ordinary.toInt())) continue;
        marks.emplace_back(ordinary.toInt(), seats.FieldByName("SeatNumber"));
        // Counts seats, not people: a delegate who is the ordinary one on two seats adds two.
        ++Count;
        // Seat 12 with ordinary delegate 7 and DelegateID 9 gives the mark (7, 12) and a
        // replacement entry for 7. A null DelegateID reads 0, so an empty seat gives an entry as
        // well.
        if (seats.FieldByName("DelegateID").toInt() != ordinary.toInt())
          Replacements.push_back({ordinary.toInt(), seats.FieldByName("DelegateNameLookup").toString()});
      }
    }
    WriteDelegateField(dm1_, "VoteResultSeatNumber", marks, false);
    delegates.SetIndexName("byLastName");
    dm1_.AttendedOnlyFilter = true;
    delegates.SetFiltered(true);
    delegates.First();
  } catch (...) {
    Restore();
    throw;
  }
}

NameOrderMarks::~NameOrderMarks() {
  try {
    Restore();
  } catch (...) {
    // A destructor must not throw; what could be put back is back.
  }
}

void NameOrderMarks::Restore() {
  if (!marked_) return;
  // Cleared first, so a second call does nothing, even when the first one threw halfway.
  marked_ = false;
  Table& delegates = dm1_.DelegateTable;
  HourGlass wait;
  dm1_.AttendedOnlyFilter = false;
  if (delegates.GetState() != Table::State::Browse) delegates.Cancel();
  {
    ControlsOff quiet(delegates);
    delegates.SetFiltered(false);
    std::vector<std::pair<std::int32_t, QVariant>> clear;
    const int idField = delegates.FieldIndex("DelegateID");
    const int markField = delegates.FieldIndex("VoteResultSeatNumber");
    // Clears each mark found in the table, not just those written by this object; rows already
    // null are left out of the write.
    for (int row = 0; row < delegates.RecordCount(); ++row)
      if (!delegates.ValueAt(row, markField).isNull())
        clear.emplace_back(delegates.ValueAt(row, idField).toInt(), QVariant());
    WriteDelegateField(dm1_, "VoteResultSeatNumber", clear, false);
    delegates.SetIndexName(savedIndex_);
    delegates.SetFiltered(savedFiltered_);
    delegates.First();
  }
}

reports::ReportActionResult RunParticipantList(TDM1& dm1, const ParticipantListRun& run) {
  reports::ReportAction action;
  action.Export = run.Export;
  action.Owner = run.Owner;
  if (run.Export) {
    action.SaveFilter = QStringLiteral("Rich Text (*.RTF)|*.RTF");
    action.Formats = {reports::ReportFormat::RTF};
  }
  const reports::SeatingListReportInput input{&dm1.SeatingTable, &dm1.DelegateTable, &dm1.AgendaTable,
                                              dm1.PresentNoText};
  if (!run.ByName) {
    // The seat grid stays still while the report walks the seats, and the
    // cursor comes back to its seat however the run ends.
    PositionKeeper keep(dm1.SeatingTable);
    return reports::RunReportAction<reports::TSeatingReport>(action, reports::SeatingReport, input,
                                                             [&run](reports::TSeatingReport& report) {
                                                               report.PresentOnly = run.PresentOnly;
                                                               if (run.Prepare) run.Prepare(report);
                                                             });
  }
  // The marks are made only after the dialog: a cancelled dialog changes
  // nothing in the delegate table.
  std::unique_ptr<NameOrderMarks> marks;
  // The callback only fills marks; the pointer belongs to this function, so the table is restored
  // after RunReportAction has returned or thrown.
  return reports::RunReportAction<reports::TSeatingByNameReport>(action, reports::SeatingByNameReport, input,
                                                                 [&](reports::TSeatingByNameReport& report) {
                                                                   marks = std::make_unique<NameOrderMarks>(dm1);
                                                                   report.Replacements = marks->Replacements;
                                                                   report.RgLoopBand->SetPrintCount(marks->Count);
                                                                   report.PresentOnly = run.PresentOnly;
                                                                   if (run.Prepare) run.Prepare(report);
                                                                 });
}

}  // namespace vandrel
