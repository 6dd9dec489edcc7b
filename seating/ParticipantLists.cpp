#include "seating/ParticipantLists.h"

#include "database/DataModule1.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "reports/SeatingReport.h"
#include "seating/HourGlass.h"

namespace vandrel {

NameOrderMarks::NameOrderMarks(TDM1& dm1) : dm1_(dm1) {
  Table& delegates = dm1_.DelegateTable;
  Table& seats = dm1_.SeatingTable;
  HourGlass wait;
  savedFiltered_ = delegates.Filtered();
  savedIndex_ = delegates.IndexName();
  marked_ = true;
  try {
    ControlsOff quietDelegates(delegates);
    delegates.SetFiltered(false);
    PositionKeeper keepSeat(seats);
    for (seats.First(); !seats.Eof(); seats.Next()) {
      const QVariant ordinary = seats.FieldByName("OrdinaryDelegateID");
      if (ordinary.isNull() || ordinary.toInt() <= 0) continue;
      // Found by its id, not by walking the table from its first row.
      if (!delegates.Locate("DelegateID", ordinary.toInt())) continue;
      {
        ScopedEdit edit(delegates);
        delegates.SetFieldValue("VoteResultSeatNumber", seats.FieldByName("SeatNumber"));
        edit.Commit();
      }
      ++Count;
      if (seats.FieldByName("DelegateID").toInt() != ordinary.toInt())
        Replacements.push_back({ordinary.toInt(), seats.FieldByName("DelegateNameLookup").toString()});
    }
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
  marked_ = false;
  Table& delegates = dm1_.DelegateTable;
  HourGlass wait;
  dm1_.AttendedOnlyFilter = false;
  if (delegates.GetState() != Table::State::Browse) delegates.Cancel();
  {
    ControlsOff quiet(delegates);
    delegates.SetFiltered(false);
    for (delegates.First(); !delegates.Eof(); delegates.Next()) {
      if (delegates.FieldByName("VoteResultSeatNumber").isNull()) continue;
      ScopedEdit edit(delegates);
      delegates.SetFieldValue("VoteResultSeatNumber", QVariant());
      edit.Commit();
    }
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
  if (!run.ByName) {
    PositionKeeper keep(dm1.SeatingTable);
    return reports::RunReportAction<reports::TSeatingReport>(action, reports::SeatingReport,
                                                             [&run](reports::TSeatingReport& report) {
                                                               report.PresentOnly = run.PresentOnly;
                                                               if (run.Prepare) run.Prepare(report);
                                                             });
  }
  // The marks are made only after the dialog: a cancelled dialog changes
  // nothing in the delegate table.
  std::unique_ptr<NameOrderMarks> marks;
  return reports::RunReportAction<reports::TSeatingByNameReport>(action, reports::SeatingByNameReport,
                                                                 [&](reports::TSeatingByNameReport& report) {
                                                                   marks = std::make_unique<NameOrderMarks>(dm1);
                                                                   report.Replacements = marks->Replacements;
                                                                   report.RgLoopBand->SetPrintCount(marks->Count);
                                                                   report.PresentOnly = run.PresentOnly;
                                                                   if (run.Prepare) run.Prepare(report);
                                                                 });
}

}  // namespace vandrel
