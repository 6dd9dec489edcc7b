#include "console/VoteControlRules.h"

#include <QStringList>

#include "database/DataModule3.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/VoteNames.h"
#include "engine/VoteResultTexts.h"
#include "engine/VoteSeatStep.h"
#include "platform/tables/InOneWrite.h"
#include "platform/tables/Table.h"

namespace vandrel {

VoteModeRefusal CheckVoteModeStart(Table& seats, std::int32_t replyFunction, std::int32_t& presentVoters) {
  presentVoters = 0;
  if (replyFunction == 2) return VoteModeRefusal::TwoWithOne;
  for (seats.First(); !seats.Eof(); seats.Next()) {
    if (!TDM3::IsPresentVoter(seats)) continue;
    if (seats.FieldByName("DelegateUnitID").toInt() == 0) {
      presentVoters = 0;
      return VoteModeRefusal::CorruptList;
    }
    ++presentVoters;
  }
  return presentVoters < 1 ? VoteModeRefusal::NobodyPresent : VoteModeRefusal::None;
}

std::int32_t CountPresentVoterRows(Table& seats) {
  std::int32_t voters = 0;
  for (seats.First(); !seats.Eof(); seats.Next())
    if (TDM3::IsPresentVoter(seats)) ++voters;
  return voters;
}

int VoteModeRefusalMessage(VoteModeRefusal refusal) {
  switch (refusal) {
    case VoteModeRefusal::TwoWithOne: return strTwoWithOneDisablesVoting;
    case VoteModeRefusal::CorruptList: return strVotingListCorrupted;
    case VoteModeRefusal::NobodyPresent: return strNoDelegatesPresent;
    case VoteModeRefusal::None: break;
  }
  return 0;
}

QString VoteModeNotTakenText(const std::vector<std::int32_t>& seats) {
  if (seats.empty()) return {};
  // More than a handful would not fit the line: the count says how many.
  constexpr std::size_t kSeatsNamed = 5;
  QStringList named;
  for (std::size_t i = 0; i < seats.size() && i < kSeatsNamed; ++i) named << QString::number(seats[i]);
  QString list = named.join(QStringLiteral(", "));
  if (seats.size() > kSeatsNamed) list += QStringLiteral(", ...");
  if (seats.size() == 1) return LoadStr(strVoteModeNotTakenByOne).replace(QLatin1String("%s"), list);
  return LoadStr(strVoteModeNotTakenBySome)
      .replace(QLatin1String("%d"), QString::number(seats.size()))
      .replace(QLatin1String("%s"), list);
}

VoteTimeEntry CheckVoteTime(const QString& text, const std::function<bool(std::int32_t)>& engineAccepts) {
  VoteTimeEntry entry;
  entry.seconds = timetexts::ParseDuration(text);
  if (entry.seconds < 0) {
    entry.kind = VoteTimeEntry::Invalid;
    return entry;
  }
  // The engine takes the time as a 16-bit number.
  entry.kind = entry.seconds <= 65535 && engineAccepts && engineAccepts(entry.seconds) ? VoteTimeEntry::Accepted
                                                                                       : VoteTimeEntry::OutOfRange;
  return entry;
}

bool BadReadingActionAllowed(const Dataset& row, bool voteRunning) {
  return voteRunning && TDM3::IsPresentVoter(row) && row.FieldByName("VoteResultReadError").toInt() == 1;
}

bool EnterReadingByHand(Table& row, std::int32_t result, bool voteRunning) {
  if (result < VOTE_RESULT_NONE || result > VOTE_RESULT_YES || !BadReadingActionAllowed(row, voteRunning)) return false;
  row.Edit();
  row.SetFieldValue("VoteResult", result);
  row.SetFieldValue("VoteResultString", GetVoteResultText(result, false));
  row.SetFieldValue("VoteResultUpdated", 1);
  row.SetFieldValue("VoteResultManuallyEntered", 1);
  row.Post();
  return true;
}

bool TryReadingAgain(Table& row, bool voteRunning) {
  if (!BadReadingActionAllowed(row, voteRunning)) return false;
  row.Edit();
  for (const auto& [name, value] : ReadAgainValues(row.FieldByName("VotingUnitIsInVoteMode").toInt() != 0))
    row.SetFieldValue(name, value);
  row.Post();
  return true;
}

namespace {

// Whether the seat table's rows hold the vote's final count: every present
// voter taken by the final sweep and no bad reading left. The engine ends the
// vote with the commit that made them so; a hand entry after it would change
// the files but not the tally. Read through a cursor of its own, since the
// view may be filtered; inside the caller's write, so the rows are those on
// the disk.
bool VoteCountTaken(const Table& view) {
  Table rows(view.Session());
  rows.SetDatabaseName(view.DatabaseName());
  rows.SetTableName(view.TableName());
  rows.Open();
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (!TDM3::IsPresentVoter(rows)) continue;
    VoteSeatRow row;
    row.ReadError = rows.FieldByName("VoteResultReadError").toInt();
    row.ManuallyEntered = rows.FieldByName("VoteResultManuallyEntered").toInt();
    row.FinalReadDone = rows.FieldByName("VoteResultFinalReadDone").toInt();
    if (!VoteSeatCounted(row)) return false;
  }
  return true;
}

}  // namespace

bool SettleBadReading(Table& rows, std::int32_t seat, std::int32_t choice, bool voteRunning) {
  if (!voteRunning) return false;
  bool written = false;
  InOneWrite(rows, [&] {
    // Inside the write the engine cannot change the row between the rule's
    // question and the post.
    rows.Refresh();
    if (!rows.Locate("SeatNumber", seat) || VoteCountTaken(rows)) return;
    written = choice == kReadAgain ? TryReadingAgain(rows, voteRunning) : EnterReadingByHand(rows, choice, voteRunning);
  });
  return written;
}

int CountUnsettledBadReadings(Table& rows) {
  int count = 0;
  const Bookmark place = rows.GetBookmark();
  rows.DisableControls();
  for (rows.First(); !rows.Eof(); rows.Next())
    if (TDM3::IsPresentVoter(rows) && rows.FieldByName("VoteResultReadError").toInt() == 1 &&
        rows.FieldByName("VoteResultManuallyEntered").toInt() == 0)
      ++count;
  rows.GotoBookmark(place);
  rows.EnableControls();
  return count;
}

VoteReportRows RowsForVoteReport(VoteReportKind kind) {
  using enum reports::VoteRowFilter;
  switch (kind) {
    case VoteReportKind::Short: return {Voters, "byLastNameFirstName"};
    case VoteReportKind::FullByName: return {Voters, "byLastNameFirstName"};
    case VoteReportKind::FullBySeat: return {Voters, "bySeatNumber"};
  }
  return {};
}

}  // namespace vandrel
