/*
 * Copies seat rows out of a dataset into plain VoteTableRow values, and later compares those
 * copies with the table to clear the update marks of what was drawn. Rows are read by number
 * through field positions looked up once per call, so reading leaves the cursor alone; only
 * clearing moves it, under a guard. A mark goes only if the result, its validity and the presence
 * still match the copy.
 */
#include "seating/SeatInformationRows.h"

#include <map>

#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

namespace {

// Field positions for one pass, so that the names are not searched again for each row. They belong
// to the dataset given and should not be used with another.
struct Fields {
  int seat, first, last, organisation, present, votes, weight, result, readError, manual, updated;
  explicit Fields(const Dataset& d)
      : seat(d.FieldIndex("SeatNumber")),
        first(d.FieldIndex("FirstName")),
        last(d.FieldIndex("LastName")),
        organisation(d.FieldIndex("Organisation")),
        present(d.FieldIndex("IsPresent")),
        votes(d.FieldIndex("DoesVote")),
        weight(d.FieldIndex("VoteWeight")),
        result(d.FieldIndex("VoteResult")),
        readError(d.FieldIndex("VoteResultReadError")),
        manual(d.FieldIndex("VoteResultManuallyEntered")),
        updated(d.FieldIndex("VoteResultUpdated")) {}
};

// A field with a negative index reads as an empty value, giving 0, false or an empty text.
// Presence, voting and read error need exactly 1, while the last two flags accept any nonzero
// value: a 2 is not present, but it is updated.
VoteTableRow RowAt(const Dataset& d, const Fields& f, int row) {
  auto value = [&](int field) { return field < 0 ? QVariant() : d.ValueAt(row, field); };
  VoteTableRow r;
  r.SeatNumber = value(f.seat).toInt();
  r.FirstName = value(f.first).toString();
  r.LastName = value(f.last).toString();
  r.Organisation = value(f.organisation).toString();
  r.IsPresent = value(f.present).toInt() == 1;
  r.DoesVote = value(f.votes).toInt() == 1;
  r.VoteWeight = value(f.weight).toDouble();
  r.VoteResult = value(f.result).toInt();
  r.VoteResultReadError = value(f.readError).toInt() == 1;
  r.VoteResultManuallyEntered = value(f.manual).toInt() != 0;
  r.VoteResultUpdated = value(f.updated).toInt() != 0;
  return r;
}

}  // namespace

std::vector<VoteTableRow> ReadVoteTableRows(const Dataset& seatInformation) {
  const Fields fields(seatInformation);
  std::vector<VoteTableRow> rows;
  const int count = seatInformation.RecordCount();
  rows.reserve(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) rows.push_back(RowAt(seatInformation, fields, row));
  return rows;
}

int ClearDrawnUpdateMarks(Table& seatInformation, const std::vector<VoteTableRow>& rows,
                          const std::vector<std::size_t>& drawn) {
  if (drawn.empty()) return 0;
  const Fields fields(seatInformation);
  std::map<std::int32_t, int> rowOfSeat;
  const int count = seatInformation.RecordCount();
  // If a seat number occurs twice, emplace keeps the first row.
  for (int row = 0; row < count; ++row) rowOfSeat.emplace(seatInformation.ValueAt(row, fields.seat).toInt(), row);
  int cleared = 0;
  // The guards are released in reverse order: the transaction first, the position keeper last.
  PositionKeeper keep(seatInformation);
  ControlsOff quiet(seatInformation);
  TableTransaction transaction(seatInformation.Session(), seatInformation.FilePath());
  for (std::size_t index : drawn) {
    if (index >= rows.size()) continue;
    const VoteTableRow& shown = rows[index];
    auto at = rowOfSeat.find(shown.SeatNumber);
    if (at == rowOfSeat.end()) continue;
    // Read afresh, because the table may have changed since the paint. If result 1 was drawn and
    // the row now holds 2, the mark stays. Names and weight are not compared, so a change there
    // does not keep it.
    const VoteTableRow now = RowAt(seatInformation, fields, at->second);
    if (!now.VoteResultUpdated || now.VoteResult != shown.VoteResult || now.ReadingValid() != shown.ReadingValid() ||
        now.IsPresent != shown.IsPresent)
      continue;
    // The row where the seat was read, unless the table moved meanwhile:
    // a search per row makes clearing a whole table's marks quadratic.
    const bool there =
        seatInformation.MoveToRow(at->second) && seatInformation.FieldByName("SeatNumber").toInt() == shown.SeatNumber;
    if (!there && !seatInformation.Locate("SeatNumber", shown.SeatNumber)) continue;
    ScopedEdit edit(seatInformation);
    seatInformation.SetFieldValue("VoteResultUpdated", 0);
    edit.Commit();
    ++cleared;
  }
  // An exception in the loop skips this commit.
  transaction.Commit();
  return cleared;
}

// Indexes beyond rows are dropped, so the answer can be shorter than drawn and its positions need
// not line up with it.
std::vector<DrawnVoteMark> DrawnVoteMarks(const std::vector<VoteTableRow>& rows,
                                          const std::vector<std::size_t>& drawn) {
  std::vector<DrawnVoteMark> marks;
  marks.reserve(drawn.size());
  for (std::size_t index : drawn) {
    if (index >= rows.size()) continue;
    const VoteTableRow& row = rows[index];
    marks.push_back({row.SeatNumber, row.VoteResult, row.ReadingValid(), row.IsPresent});
  }
  return marks;
}

}  // namespace vandrel
