#include "database/DataModule3.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include "database/DataModule1.h"
#include "engine/EngineNames.h"
#include "engine/StringTable.h"
#include "engine/aa_rita30.h"
#include "engine/vclsynch.h"
#include "platform/forms/FormKit.h"
#include "platform/os/AtomicFile.h"
#include "platform/tables/FieldValues.h"
#include "platform/tables/InOneWrite.h"
#include "platform/tables/OpenAllOrNone.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

TDM3* DM3 = nullptr;

namespace {

// The columns the engine and the windows fill while the program runs.
constexpr const char* kRunTimeFields[] = {
    "AccumulatedSpeakingTime", "DUBatteryLevel",         "BatteryLevelUpdateTime", "VoteResult",
    "VoteResultString",        "VoteResultUpdated",      "VoteResultReadError",    "VoteResultManuallyEntered",
    "VoteResultFinalReadDone", "VotingUnitIsInVoteMode", "VotingSendVoteMode"};

// A battery reading belongs to the unit that gave it, not to the seat.
bool IsBatteryField(const char* field) {
  return std::string_view(field) == "DUBatteryLevel" || std::string_view(field) == "BatteryLevelUpdateTime";
}

QString FullName(const Dataset& delegate) {
  return (delegate.FieldByName("FirstName").toString() + ' ' + delegate.FieldByName("LastName").toString()).trimmed();
}

void ClearBatteryReading(Table& row) {
  row.SetFieldValue("DUBatteryLevel", 0);
  row.SetFieldValue("BatteryLevelUpdateTime", 0.0);
}

}  // namespace

TDM3::TDM3(TableSession& session, DataModuleHost& host, ConferenceEngineLink* engine,
           const std::filesystem::path& dataRoot, const std::filesystem::path& programFolder)
    : DelegateUnitTestTable(session),
      SpeakerListTable(session),
      ReplyListTable(session),
      SeatInfoForBatteryStatusTable(session),
      SeatInfoForVoteControlTable(session),
      SeatInfoWorkTable(session),
      session_(session),
      host_(host),
      engine_(engine),
      dataRoot_(dataRoot) {
  YesText = LoadStr(strYes).left(31);
  DelegateUnitTestTable.SetTableName("DelegateUnitTest.DB");
  SpeakerListTable.SetTableName(kSpeakerListFile);
  ReplyListTable.SetTableName(kReplyListFile);
  SpeakerListTable.SetIndexName("byEntryOrderNumber");
  ReplyListTable.SetIndexName("byEntryOrderNumber");
  for (Table* t : {&SeatInfoForBatteryStatusTable, &SeatInfoForVoteControlTable, &SeatInfoWorkTable}) {
    t->SetTableName(kSeatInformationFile);
    t->SetIndexName("bySeatNumber");
  }
  SeatInfoForBatteryStatusTable.AfterOpen = [this](Table&) { RebuildSeatInformation(); };
  SeatInfoForVoteControlTable.OnFilterRecord = [this](Table& t) {
    switch (host_.VotingControlFilterItem()) {
      case 0: return IsVoter(t);
      case 1: return IsBadReading(t);
      case 2: return IsPresentVoter(t);
      default: return false;
    }
  };
  SeatInfoForVoteControlTable.SetFiltered(true);
  DM3 = this;

  // The unit test's results of an earlier run are not kept. Should the copy
  // fail, the table of the earlier run stays, and opening it tells.
  CopyFileAtomically(programFolder / "DBWork" / "DelegateUnitTest.DB", dataRoot_ / "DelegateUnitTest.DB");
  DelegateUnitTestTable.SetDatabaseName(dataRoot_);
  if (OpenTables()) {
    SpeakerListTable.EmptyTable();
    ReplyListTable.EmptyTable();
  }
}

TDM3::~TDM3() {
  CloseTables();
  if (DM3 == this) DM3 = nullptr;
}

void TDM3::SetDatabaseFolder(const std::filesystem::path& folder) {
  for (Table* t : {&SpeakerListTable, &ReplyListTable, &SeatInfoForBatteryStatusTable, &SeatInfoForVoteControlTable,
                   &SeatInfoWorkTable})
    t->SetDatabaseName(folder);
}

bool TDM3::OpenTables() {
  lastError_.clear();
  SetDatabaseFolder(dataRoot_);
  if (std::optional<std::string> error =
          OpenAllOrNone({&SpeakerListTable, &ReplyListTable, &SeatInfoForBatteryStatusTable,
                         &SeatInfoForVoteControlTable, &SeatInfoWorkTable})) {
    lastError_ = *error;
    CloseTables();  // the unit test's table too
    return false;
  }
  return true;
}

void TDM3::CloseTables() {
  for (Table* t : {&DelegateUnitTestTable, &SpeakerListTable, &ReplyListTable, &SeatInfoForBatteryStatusTable,
                   &SeatInfoForVoteControlTable, &SeatInfoWorkTable})
    t->Close();
}

bool TDM3::OpenDelegateUnitTestTable() {
  try {
    if (!DelegateUnitTestTable.Active()) DelegateUnitTestTable.Open();
  } catch (const DatabaseError& error) {
    lastError_ = error.what();
    return false;
  }
  return true;
}

void TDM3::CloseDelegateUnitTestTable() { DelegateUnitTestTable.Close(); }

Table& TDM3::Writer() {
  // The work view once it is open; while the tables open, the battery view
  // (unfiltered, opened first) does the rebuild.
  return SeatInfoWorkTable.Active() ? SeatInfoWorkTable : SeatInfoForBatteryStatusTable;
}

void TDM3::RefreshViews() {
  // The battery tab's view too: a repaint does not read the rows again, and
  // the battery readings are told against the seat the view shows a unit on.
  for (Table* t : {&SeatInfoForVoteControlTable, &SeatInfoWorkTable, &SeatInfoForBatteryStatusTable})
    if (t->Active() && t->GetState() == Table::State::Browse) t->Refresh();
}

void TDM3::RequestEngineRefresh() {
  if (engine_) engine_->RequestSeatInformationRefresh();
}

const Dataset* TDM3::FindDelegate(std::int32_t delegateID) {
  if (delegateID == 0 || !DM1 || !DM1->DelegateLookupTable.Active()) return nullptr;
  if (!DM1->DelegateLookupTable.Locate("DelegateID", delegateID)) return nullptr;
  return &DM1->DelegateLookupTable;
}

void TDM3::FillDelegatePart(Table& row, const Dataset& delegate, bool unitCounts) {
  row.SetFieldValue("LastName", delegate.FieldByName("LastName"));
  row.SetFieldValue("FirstName", delegate.FieldByName("FirstName"));
  row.SetFieldValue("Organisation", delegate.FieldByName("Organisation"));
  row.SetFieldValue("Function", delegate.FieldByName("DelFunction"));
  row.SetFieldValue("IsPresent", unitCounts && delegate.FieldByName("Present").toString() == YesText ? 1 : 0);
  row.SetFieldValue("VoteWeight", delegate.FieldByName("VoteWeight").toDouble());
  row.SetFieldValue("SpeakingTime", TimeToTenths(delegate.FieldByName("SpeakingTime")));
  row.SetFieldValue("ReplyTime", TimeToTenths(delegate.FieldByName("ReplyTime")));
}

void TDM3::ClearDelegatePart(Table& row) {
  row.SetFieldValue("DelegateID", 0);
  for (const char* field : {"LastName", "FirstName", "Organisation", "Function"}) row.SetFieldValue(field, QString());
  for (const char* field : {"IsPresent", "DoesVote", "SpeakingTime", "ReplyTime"}) row.SetFieldValue(field, 0);
  row.SetFieldValue("VoteWeight", 0.0);
}

void TDM3::AddSeatInformationRow(const Dataset& seating) { AddRow(seating, nullptr); }

void TDM3::AddRow(const Dataset& seating, const RunTimeValues* kept) {
  const std::int32_t unit = IntOf(seating, "DelegateUnitID");
  const std::int32_t seatNumber = IntOf(seating, "SeatNumber");
  const std::int32_t limit = host_.SeatBeginningThisNumberDoesNotVote();
  if (unit < FIRST_DELEGATE_UNIT_ID) return;
  if (limit != 0 && seatNumber >= limit) return;  // attendance-only seat
  const std::int32_t delegateID = IntOf(seating, "DelegateID");
  const Dataset* delegate = FindDelegate(delegateID);
  Table& t = Writer();
  ScopedEdit row(t, ScopedEdit::Mode::Insert);
  t.SetFieldValue("SeatInfoID", IntOf(seating, "SeatNumberID"));
  t.SetFieldValue("DelegateID", delegateID);
  t.SetFieldValue("SeatNumber", seatNumber);
  t.SetFieldValue("DelegateUnitID", unit);
  t.SetFieldValue("DoesVote", seating.FieldByName("Voting").toString() == YesText ? 1 : 0);
  t.SetFieldValue("CameraPosition", seating.FieldByName("CameraPreset"));
  ClearBatteryReading(t);
  t.SetFieldValue("AccumulatedSpeakingTime", 0);
  if (delegate)
    FillDelegatePart(t, *delegate, true);
  else
    ClearDelegatePart(t);
  // A seat that has another unit now keeps no reading of the one it had.
  if (kept)
    for (size_t i = 0; i < std::size(kRunTimeFields); ++i)
      if (kept->unit == unit || !IsBatteryField(kRunTimeFields[i])) t.SetFieldValue(kRunTimeFields[i], kept->values[i]);
  row.Commit();
}

TDM3::RunTimeValues TDM3::ReadRunTimeValues(const Table& t, int row) {
  RunTimeValues values;
  values.unit = t.ValueAt(row, t.FieldIndex("DelegateUnitID")).toInt();
  for (const char* field : kRunTimeFields) values.values.push_back(t.ValueAt(row, t.FieldIndex(field)));
  return values;
}

bool TDM3::RebuildSeatInformation() {
  if (host_.Status().VoteModeActive()) return false;
  if (rebuilding_) return false;
  FlagRestorer rebuilding(rebuilding_, true);

  Table& t = Writer();
  // The run-time values of the seats that stay.
  std::map<std::int32_t, RunTimeValues> kept;
  const int idField = t.FieldIndex("SeatInfoID");
  for (int row = 0; row < t.RecordCount(); ++row) kept[t.ValueAt(row, idField).toInt()] = ReadRunTimeValues(t, row);
  // The table is made anew from the seats: a row set aside is no more.
  setAside_.clear();
  try {
    // All or nothing: a failure leaves the table as it was.
    TableTransaction transaction(session_, t.FilePath());
    t.EmptyTable();
    if (DM1 && DM1->SeatingTable.Active()) {
      Table& seats = DM1->SeatingTable;
      PositionKeeper keep(seats);
      for (seats.First(); !seats.Eof(); seats.Next()) {
        auto found = kept.find(IntOf(seats, "SeatNumberID"));
        AddRow(seats, found == kept.end() ? nullptr : &found->second);
      }
    }
    transaction.Commit();
  } catch (...) {
    // Read again only once the transaction has rolled back: inside it the
    // views would read the half-written rows and show them until their next
    // read. Now they show the old rows.
    if (t.Active() && t.GetState() != Table::State::Browse) t.Cancel();
    if (t.Active()) t.Refresh();
    RefreshViews();
    throw;
  }
  RequestEngineRefresh();
  RefreshViews();
  return true;
}

void TDM3::UpdateSeatInformationFromSeating(std::int32_t seatInfoID, const Dataset& seating) {
  const Dataset* delegate = FindDelegate(IntOf(seating, "DelegateID"));
  const SeatChange change{
      seatInfoID, delegate ? FullName(*delegate) : "seat " + QString::number(IntOf(seating, "SeatNumber")), &seating};
  WriteOrWait({}, {}, Boxes::Now, &change);
}

void TDM3::DeleteSeatInformationRow(std::int32_t seatInfoID) {
  Table& t = Writer();
  const bool waits = std::any_of(waitingSeats_.begin(), waitingSeats_.end(),
                                 [&](const auto& seat) { return seat.first == seatInfoID; });
  if (!waits && !t.Locate("SeatInfoID", seatInfoID)) return;
  // The seat is gone from its table: the write finds no Seating row for it.
  const SeatChange change{seatInfoID, "seat " + QString::number(IntOf(t, "SeatNumber")), nullptr};
  WriteOrWait({}, {}, Boxes::Now, &change);
}

void TDM3::WriteSeatRow(Table& t, std::int32_t seatInfoID, const Dataset* seating) {
  if (!t.Locate("SeatInfoID", seatInfoID)) {
    if (!seating) return;
    // A seat whose unit comes back (a roll call cancelled puts every unit
    // back) has the run-time values it had, as a rebuild would keep them.
    const auto aside = setAside_.find(seatInfoID);
    AddRow(*seating, aside == setAside_.end() ? nullptr : &aside->second);
    if (aside != setAside_.end()) setAside_.erase(aside);
  } else if (!seating) {
    t.Delete();
  } else if (IntOf(*seating, "DelegateUnitID") == 0) {
    const RunTimeValues values = ReadRunTimeValues(t, t.RecNo());
    t.Delete();
    setAside_[seatInfoID] = values;
  } else {
    const std::int32_t unit = IntOf(*seating, "DelegateUnitID");
    const bool unitCounts = unit >= FIRST_DELEGATE_UNIT_ID;
    const std::int32_t delegateID = IntOf(*seating, "DelegateID");
    const bool delegateChanged = IntOf(t, "DelegateID") != delegateID;
    const Dataset* delegate = delegateChanged ? FindDelegate(delegateID) : nullptr;
    ScopedEdit edit(t);
    t.SetFieldValue("SeatNumber", seating->FieldByName("SeatNumber"));
    // The seat's reading was its old unit's: the new one has given none.
    if (IntOf(t, "DelegateUnitID") != unit) ClearBatteryReading(t);
    t.SetFieldValue("DelegateUnitID", unit);
    if (!unitCounts) {
      t.SetFieldValue("IsPresent", 0);
      t.SetFieldValue("DoesVote", 0);
    } else {
      t.SetFieldValue("DoesVote", seating->FieldByName("Voting").toString() == YesText ? 1 : 0);
    }
    t.SetFieldValue("CameraPosition", seating->FieldByName("CameraPreset"));
    if (delegateChanged) {
      if (delegate) {
        t.SetFieldValue("DelegateID", delegateID);
        FillDelegatePart(t, *delegate, unitCounts);
      } else {
        ClearDelegatePart(t);
      }
    }
    edit.Commit();
  }
}

void TDM3::UpdateDelegateInSeatInformation(std::int32_t delegateID, const Dataset& delegate) {
  if (delegateID == 0) return;
  WriteOrWait({delegateID}, [&](std::int32_t id) { return id == delegateID ? &delegate : nullptr; });
}

namespace {

QString SeatPresenceWaitsText(const QString& names) {
  return "The votes do not count the presence of " + names +
         " as the delegate list shows it until the seat table takes the change: it is written again as soon as "
         "the table takes writes, and before every vote.";
}

}  // namespace

void TDM3::WriteSeatRows(const DelegateSource& source, const SeatChange* change) {
  Table& t = Writer();
  bool written = false;
  // A write rolled back keeps no change to the values set aside.
  const std::map<std::int32_t, RunTimeValues> asideBefore = setAside_;
  try {
    TableTransaction transaction(session_, t.FilePath());
    // The rows are read inside the write: a view a refused write left
    // unread would find no seat, and the change would be dropped as written.
    t.Refresh();
    // A seat that waited is written from its Seating row as it is now: the
    // latest change the operator made to it.
    std::unique_ptr<Table> seatsNow;
    for (const auto& [seatInfoID, name] : waitingSeats_) {
      const Dataset* seating = change && change->seatInfoID == seatInfoID ? change->seating : nullptr;
      if (!seating && DM1) {
        if (!seatsNow) {
          seatsNow = std::make_unique<Table>(session_);
          seatsNow->SetDatabaseName(DM1->SeatingTable.DatabaseName());
          seatsNow->SetTableName(DM1->SeatingTable.TableName());
          seatsNow->Open();
        }
        if (seatsNow->Locate("SeatNumberID", seatInfoID)) seating = seatsNow.get();
      }
      WriteSeatRow(t, seatInfoID, seating);
      written = true;
    }
    for (std::int32_t delegateID : waiting_) {
      if (delegateID == 0 || !t.Locate("DelegateID", delegateID)) continue;
      const Dataset* delegate = source ? source(delegateID) : nullptr;
      if (!delegate) delegate = FindDelegate(delegateID);
      if (!delegate) continue;
      ScopedEdit edit(t);
      FillDelegatePart(t, *delegate, IntOf(t, "DelegateUnitID") >= FIRST_DELEGATE_UNIT_ID);
      edit.Commit();
      written = true;
    }
    transaction.Commit();
  } catch (const DatabaseError&) {
    setAside_ = asideBefore;
    if (t.Active() && t.GetState() != Table::State::Browse) t.Cancel();
    // Rolled back: the views read the rows as they are on disk. A table that
    // refuses the write may refuse that read too: the views keep their rows
    // until the rows' next write, and the write's own error is the one told.
    // The write has waited for the lock already: the read waits a moment.
    try {
      const ShortReadLockWait brief;
      RefreshViews();
    } catch (const DatabaseError& again) {
      if (again.Failure() != DatabaseFailure::Refused) throw;
    }
    throw;
  }
  const bool waited = RowsWait();
  waiting_.clear();
  waitingSeats_.clear();
  waitingTold_.clear();
  errorTold_.clear();
  if (retry_) retry_->stop();
  if (waited) TellHostWhoWaits();
  if (!written) return;
  RefreshViews();
  RequestEngineRefresh();
}

QString TDM3::WaitingNames() {
  QStringList names;
  for (std::int32_t delegateID : waiting_)
    if (const Dataset* delegate = FindDelegate(delegateID)) names << FullName(*delegate);
  for (const auto& seat : waitingSeats_) names << seat.second;
  names.removeDuplicates();
  return names.join(", ");
}

void TDM3::TellHostWhoWaits() {
  host_.PresenceChangesWaiting(DataModuleHost::PresenceWaitSource::SeatRows, RowsWait() ? WaitingNames() : QString());
}

void TDM3::RetryWaitingLater() {
  if (!retry_) {
    retry_ = std::make_unique<QTimer>();
    retry_->setSingleShot(true);
    QObject::connect(retry_.get(), &QTimer::timeout, [this] { TryWaitingSeatRows(); });
  }
  retry_->start(kWaitingRetryInterval);
}

void TDM3::TryWaitingSeatRows() {
  if (!RowsWait()) return;
  // The rows wait already: while another user holds the table's lock, a try
  // that waited for it (to write, or to read the views again) as long as the
  // operator's own write does would hold the window for seconds at every
  // interval, and at every pass of a vote held for them.
  const ShortLockWaits brief;
  try {
    WriteWaitingSeatRows();
  } catch (const DatabaseError& error) {
    // Nothing here may throw: out of the timer's slot the rows would wait
    // for good, and out of a held vote's pass each pass would open a box.
    // They go on waiting; an error other than a refusal is told once.
    if (error.Failure() != DatabaseFailure::Refused) TellSeatRowsError(error.what());
    if (!retry_ || !retry_->isActive()) RetryWaitingLater();
  }
}

void TDM3::UpdateDelegatesInSeatInformation(const std::vector<std::int32_t>& delegateIDs, Table& delegates,
                                            Boxes boxes) {
  PositionKeeper keep(delegates);
  WriteOrWait(
      delegateIDs,
      [&](std::int32_t id) {
        return delegates.Locate("DelegateID", id) ? static_cast<const Dataset*>(&delegates) : nullptr;
      },
      boxes);
}

void TDM3::WriteOrWait(const std::vector<std::int32_t>& delegateIDs, const DelegateSource& source, Boxes boxes,
                       const SeatChange* change) {
  // Rows that wait have been told: a change joining them does not hold the
  // window for the lock again (a roll call's start changes every seat), nor
  // open another box for it; the vote's status names whose changes wait.
  const bool told = RowsWait() && !waitingTold_.isEmpty();
  std::optional<ShortLockWaits> brief;
  if (RowsWait()) brief.emplace();
  for (std::int32_t delegateID : delegateIDs)
    if (std::find(waiting_.begin(), waiting_.end(), delegateID) == waiting_.end()) waiting_.push_back(delegateID);
  // A seat that waits already keeps the name it was told by: its next
  // change joins the one told, and the operator is not told again.
  if (change && std::none_of(waitingSeats_.begin(), waitingSeats_.end(),
                             [&](const auto& waiting) { return waiting.first == change->seatInfoID; }))
    waitingSeats_.emplace_back(change->seatInfoID, change->name);
  try {
    WriteSeatRows(source, change);
  } catch (const DatabaseError& error) {
    // The delegate list has the change and the votes would not: the rows
    // wait, and the operator learns whose presence the votes lack meanwhile.
    // An error other than a refusal drops none of them (the other delegates'
    // refused rows among them): they are tried again as refused ones are, the
    // error told once.
    RetryWaitingLater();
    TellHostWhoWaits();
    if (error.Failure() != DatabaseFailure::Refused) return TellSeatRowsError(error.what(), boxes);
    const QString names = WaitingNames();
    if (told || names == waitingTold_) return;
    waitingTold_ = names;
    Tell(QString::fromStdString(error.what()) + "\n\n" + SeatPresenceWaitsText(names), MSGBOX_ICON_WARNING, boxes);
  }
}

void TDM3::TellSeatRowsError(const std::string& error, Boxes boxes) {
  if (error == errorTold_) return;
  errorTold_ = error;
  Tell(QString::fromStdString(error) + "\n\n" + SeatPresenceWaitsText(WaitingNames()), MSGBOX_ICON_STOP, boxes);
}

void TDM3::Tell(const QString& text, int icon, Boxes boxes) {
  if (boxes == Boxes::Now) {
    formkit::MessageBox(text, icon);
    return;
  }
  OpenAfterTheNotices(&boxes_, [text, icon] { formkit::MessageBox(text, icon); });
}

void TDM3::WriteWaitingSeatRows() {
  if (!RowsWait()) return;
  try {
    WriteSeatRows({});
  } catch (const DatabaseError& error) {
    if (error.Failure() != DatabaseFailure::Refused) throw;
    throw DatabaseError(std::string(error.what()) + "\n\n" + SeatPresenceWaitsText(WaitingNames()).toStdString(),
                        DatabaseFailure::Refused);
  }
}

void TDM3::ClearDelegateFromSeatInformation(std::int32_t delegateID) {
  Table& t = Writer();
  if (delegateID == 0 || !t.Locate("DelegateID", delegateID)) return;
  ScopedEdit edit(t);
  ClearDelegatePart(t);
  edit.Commit();
  RefreshViews();
  RequestEngineRefresh();
}

void TDM3::ResetVoteResults() {
  static constexpr const char* kCleared[] = {"VoteResult",
                                             "VoteResultReadError",
                                             "VoteResultManuallyEntered",
                                             "VoteResultFinalReadDone",
                                             "VotingUnitIsInVoteMode",
                                             "VotingSendVoteMode"};
  const QString noResult = QStringLiteral("- - -");
  auto isReset = [&](const Table& t) {
    for (const char* field : kCleared)
      if (t.FieldByName(field).isNull() || t.FieldByName(field).toInt() != 0) return false;
    return t.FieldByName("VoteResultString").toString() == noResult && t.FieldByName("VoteResultUpdated").toInt() == 1;
  };
  // A presence read before the vote's reset counts in the votes after it.
  HandWaitingAttendanceLines(kAttendanceHandOffBound);
  WriteWaitingSeatRows();
  Table& t = Writer();
  {
    // One write for every seat, on the operator's click: a commit per seat
    // held the window for seconds on a busy disk. All seats are reset, or
    // none (the rows are read again once the failed write is rolled back).
    // The engine writes results through a connection of its own: the rows
    // are read inside the write, so a seat already reset is one on disk.
    ControlsOff quiet(t);
    try {
      TableTransaction transaction(session_, t.FilePath());
      t.Refresh();
      for (t.First(); !t.Eof(); t.Next()) {
        if (!IsVoter(t) || isReset(t)) continue;
        ScopedEdit edit(t);
        t.SetFieldValue("VoteResultString", noResult);
        t.SetFieldValue("VoteResultUpdated", 1);
        for (const char* field : kCleared) t.SetFieldValue(field, 0);
        edit.Commit();
      }
      transaction.Commit();
    } catch (...) {
      ReadAgainAfterRollback(t);
      throw;
    }
  }
  RequestEngineRefresh();
  if (SeatInfoForVoteControlTable.Active()) SeatInfoForVoteControlTable.Refresh();
}

bool TDM3::IsVoter(const Dataset& s) {
  return s.FieldByName("DoesVote").toInt() == 1 && s.FieldByName("VoteWeight").toDouble() != 0.0;
}

bool TDM3::IsPresentVoter(const Dataset& s) { return s.FieldByName("IsPresent").toInt() == 1 && IsVoter(s); }

bool TDM3::IsBadReading(const Dataset& s) {
  return s.FieldByName("VoteResultReadError").toInt() == 1 && IsPresentVoter(s);
}

}  // namespace vandrel
