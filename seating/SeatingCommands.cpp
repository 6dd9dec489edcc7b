/*
 * Carries out the seating editor's commands, mostly on the seat under the SeatingTable cursor:
 * seating, removing and moving delegates, presence, voting and the microphone. A command reads the
 * seat through small getters that give 0 or false without a seat, refuses silently or with a
 * message, then writes and refreshes. SetSeatField posts with the seat checks off, so SeatWritable
 * has to come before it. Commands that change the seated delegate may first describe the change in
 * the shared pending_, which must be complete before the post.
 */
#include "seating/SeatingCommands.h"

#include "database/DataModule1.h"
#include "database/DataModuleHost.h"
#include "engine/ConferenceVerbs.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "seating/FieldValues.h"
#include "seating/HourGlass.h"
#include "seating/SeatingHost.h"

namespace vandrel {
namespace {

// The format comes from the string table, so a string used here must take exactly one int.
QString Formatted(int id, int value) { return QString::asprintf(LoadStr(id).toUtf8().constData(), value); }

}  // namespace

TSeatingCommands::TSeatingCommands(TDM1& dm1, DataModuleHost& dataHost, SeatingHost& host, PendingSeatEvents& pending,
                                   ConferenceVerbs* engine)
    : dm1_(dm1), dataHost_(dataHost), host_(host), pending_(pending), engine_(engine) {}

bool TSeatingCommands::ConferenceRunning() const { return dataHost_.Status().ConferenceState() == 1; }

// The getters below rely on this: a closed table, an empty one or a cursor on no row all count as
// no seat, and they answer 0 or false instead of reading a field.
bool TSeatingCommands::HasSeat() const {
  const Table& seats = dm1_.SeatingTable;
  return seats.Active() && seats.RecordCount() > 0 && seats.RecNo() >= 0;
}

std::int32_t TSeatingCommands::SeatNumber() const { return HasSeat() ? FieldInt(dm1_.SeatingTable, "SeatNumber") : 0; }
std::int32_t TSeatingCommands::SeatDelegate() const {
  return HasSeat() ? FieldInt(dm1_.SeatingTable, "DelegateID") : 0;
}
std::int32_t TSeatingCommands::SeatOrdinaryDelegate() const {
  return HasSeat() ? FieldInt(dm1_.SeatingTable, "OrdinaryDelegateID") : 0;
}
// Presence is stored as a word, not as a flag, so it is compared with the Yes text of the data
// module.
bool TSeatingCommands::SeatDelegatePresent() const {
  return HasSeat() && FieldText(dm1_.SeatingTable, "DelegatePresentLookup") == dm1_.PresentYesText;
}
// The signed field is reinterpreted, so a stored -1 would come out as 4294967295. Callers
// therefore test for nonzero, not for greater than zero.
std::uint32_t TSeatingCommands::SeatUnit() const {
  return HasSeat() ? static_cast<std::uint32_t>(FieldInt(dm1_.SeatingTable, "DelegateUnitID")) : 0;
}

// Reads the delegate list's own cursor, which is separate from the seat's; 0 means that nobody is
// chosen.
std::int32_t TSeatingCommands::ChosenDelegate() const {
  const Table& chosen = dm1_.DelegateWorkInSeatingListTable;
  if (!chosen.Active() || chosen.RecordCount() == 0 || chosen.RecNo() < 0) return 0;
  return FieldInt(chosen, "DelegateID");
}

bool TSeatingCommands::ChosenDelegatePresent() const {
  return ChosenDelegate() > 0 && FieldText(dm1_.DelegateWorkInSeatingListTable, "Present") == dm1_.PresentYesText;
}

// The limit is the first seat that does not vote, and 0 switches it off. With a limit of 100, seat
// 99 may vote and seat 100 may not.
bool TSeatingCommands::BeyondVotingLimit() const {
  const std::int32_t limit = dataHost_.SeatBeginningThisNumberDoesNotVote();
  return limit != 0 && SeatNumber() >= limit;
}

void TSeatingCommands::Message(const QString& text, int icon) { formkit::MessageBox(text, icon); }

bool TSeatingCommands::Ask(const QString& text, int icon) {
  return formkit::MessageBox(text, icon, MSGBOX_BUTTONS_YES_NO) == kModalYes;
}

// Writes one field of the current seat. The edit is declared after the flag guard and so ends
// before it, which keeps the checks off for the whole post and restores them afterwards, also on
// an exception.
void TSeatingCommands::SetSeatField(const char* field, const QVariant& value) {
  Table& seats = dm1_.SeatingTable;
  FlagRestorer checksOff(dm1_.SeatValidationEnabled, false);
  ScopedEdit edit(seats);
  seats.SetFieldValue(field, value);
  edit.Commit();
}

bool TSeatingCommands::SeatWritable() {
  // The commands post with the seat checks off, so what those checks refuse
  // first is refused here: a seat not yet stored, or without a number the
  // table takes, would be stored as a seat nobody can find.
  const Table& seats = dm1_.SeatingTable;
  if (seats.GetState() == Table::State::Insert) {
    Message(LoadStr(strSaveSeatBeforeEdit), MSGBOX_ICON_INFORMATION);
    return false;
  }
  if (!TDM1::SeatNumberInRange(seats.FieldByName("SeatNumber"))) {
    Message(Formatted(strSeatNumberRange, TDM1::kHighestSeatNumber), MSGBOX_ICON_INFORMATION);
    return false;
  }
  return true;
}

// A table that is being edited or inserted into is skipped, so the refresh does not touch an entry
// in progress.
void TSeatingCommands::RefreshSeats() {
  for (Table* t : {&dm1_.SeatingTable, &dm1_.SeatingSearchTable})
    if (t->Active() && t->GetState() == Table::State::Browse) t->Refresh();
}

void TSeatingCommands::PlaceChosenDelegate(Column column, std::optional<bool> arrivalBox) {
  PlaceDelegate(column, ChosenDelegate(), arrivalBox);
}

// The ordinary column is closed to changes while a conference runs; the delegate column is not.
// Both refuse a delegate who already holds a seat in the same column. An arrivalBox value
// overrides the stored presence in deciding whether the arrival counts; without one, the presence
// word decides.
void TSeatingCommands::PlaceDelegate(Column column, std::int32_t chosen, std::optional<bool> arrivalBox) {
  if (!HasSeat() || !SeatWritable()) return;
  ControlsOff quiet(dm1_.SeatingTable);
  if (column == Column::Ordinary) {
    if (ConferenceRunning()) {
      Message(LoadStr(strOrdinaryDuringConference), MSGBOX_ICON_INFORMATION);
      return;
    }
    if (chosen <= 0) return;
    // The first argument looks for a seat where he is the ordinary delegate, the second for one
    // where he sits; a result of 0 means none.
    const SeatNumbersFound found = dm1_.FindSeatNumbers(chosen, 0);
    if (found.ordinarySeat != 0) {
      Message(Formatted(strOrdinaryDelegateUsed, found.ordinarySeat), MSGBOX_ICON_STOP);
      return;
    }
    SetSeatField("OrdinaryDelegateID", chosen);
    return;
  }
  // A delegate erased by another window since he was chosen is not placed.
  if (chosen <= 0 || !dm1_.DelegateSearchTable.Locate("DelegateID", chosen)) return;
  const SeatNumbersFound found = dm1_.FindSeatNumbers(0, chosen);
  if (found.delegateSeat != 0) {
    Message(Formatted(strDelegateUsed, found.delegateSeat), MSGBOX_ICON_STOP);
    return;
  }
  // Noted while the seat still shows its old delegate. If 12 sits here present and 30 is chosen,
  // 12 departs and 30 arrives; if 12 is absent, the departing ID is 0.
  pending_.departingDelegateID = SeatDelegatePresent() ? SeatDelegate() : 0;
  pending_.arrivingDelegateID = chosen;
  // The search cursor stands on the chosen delegate (located above).
  pending_.arrivalCounts =
      arrivalBox ? *arrivalBox : FieldText(dm1_.DelegateSearchTable, "Present") == dm1_.PresentYesText;
  // Raised only when the IDs and the arrival are filled in, and before the post that makes the
  // change.
  pending_.pendingSeatChange = true;
  SetSeatField("DelegateID", chosen);
  dm1_.RefreshDelegateTables();
}

// Puts the seat's ordinary delegate back on it. No separate seat test is needed, since the getter
// gives 0 without a seat. He is refused while he sits elsewhere.
void TSeatingCommands::OrdinaryDelegate() {
  const std::int32_t ordinary = SeatOrdinaryDelegate();
  if (ordinary <= 0 || !SeatWritable()) return;
  const SeatNumbersFound found = dm1_.FindSeatNumbers(0, ordinary);
  if (found.delegateSeat != 0) {
    Message(Formatted(strDelegateUsed, found.delegateSeat), MSGBOX_ICON_STOP);
    return;
  }
  // The returning ordinary delegate counts as arrived exactly when he is
  // marked present, whatever an earlier command left behind.
  const bool ordinaryPresent = dm1_.DelegateSearchTable.Locate("DelegateID", ordinary) &&
                               dm1_.DelegateSearchTable.FieldByName("Present").toString() == dm1_.PresentYesText;
  pending_.departingDelegateID = SeatDelegatePresent() ? SeatDelegate() : 0;
  pending_.arrivingDelegateID = ordinary;
  pending_.arrivalCounts = ordinaryPresent;
  pending_.pendingSeatChange = true;
  SetSeatField("DelegateID", ordinary);
  dm1_.RefreshDelegateTables();
}

// Empties one column of the seat by storing a null, not a 0. For the seated delegate the departure
// is logged and his presence taken away only while a conference runs; outside one he keeps his
// presence mark.
void TSeatingCommands::NoDelegate(Column column) {
  if (!HasSeat() || !SeatWritable()) return;
  if (column == Column::Ordinary) {
    SetSeatField("OrdinaryDelegateID", QVariant());
    return;
  }
  // The delegate and his presence are read, and the departure written, before the seat is cleared,
  // because afterwards the seat no longer tells who sat there.
  const std::int32_t delegate = SeatDelegate();
  if (ConferenceRunning() && delegate > 0 && SeatDelegatePresent()) {
    dm1_.LogDelegateDeparted(delegate, SeatNumber(), dataHost_.GetTimeText());
    dm1_.SetDelegatePresent(delegate, dm1_.PresentNoText);
  }
  SetSeatField("DelegateID", QVariant());
  dm1_.RefreshDelegateTables();
}

void TSeatingCommands::AllDelegatesOrdinary() {
  if (!Ask(LoadStr(strSetAllOrdinary), MSGBOX_ICON_WARNING)) return;
  HourGlass wait;
  dm1_.SeatOrdinaryDelegates();
}

void TSeatingCommands::AllDelegatesPresent() {
  if (!Ask(LoadStr(strMarkAllPresent), MSGBOX_ICON_WARNING)) return;
  HourGlass wait;
  dm1_.SetSeatedDelegatesPresent();
}

// Unlike the two commands above, this one starts without a question.
void TSeatingCommands::AllDelegatesVote() {
  HourGlass wait;
  dm1_.SetVotingForAllSeats(dm1_.PresentYesText, dm1_.PresentNoText);
}

// SeatWritable is not asked here, so a seat whose number is out of range can still be erased.
void TSeatingCommands::EraseSeat() {
  if (!HasSeat() || !Ask(LoadStr(strEraseRecord), MSGBOX_ICON_QUESTION)) return;
  dm1_.SeatingTable.Delete();
}

// Marking a delegate absent is always possible, but marking him present needs a unit on the seat.
// Only his presence changes, not the seat row, so SeatWritable is not needed. The log is written
// during a conference only.
void TSeatingCommands::TogglePresent() {
  const std::int32_t delegate = SeatDelegate();
  if (delegate <= 0) return;
  const std::int32_t seat = SeatNumber();
  if (SeatDelegatePresent()) {
    dm1_.SetDelegatePresent(delegate, dm1_.PresentNoText);
    if (ConferenceRunning()) dm1_.LogDelegateDeparted(delegate, seat, dataHost_.GetTimeText());
  } else if (SeatUnit() != 0) {
    dm1_.SetDelegatePresent(delegate, dm1_.PresentYesText);
    if (ConferenceRunning()) dm1_.LogDelegateArrived(delegate, seat, dataHost_.GetTimeText());
  } else {
    Message(LoadStr(strPresentNeedsUnit), MSGBOX_ICON_STOP);
    return;
  }
  dm1_.RefreshDelegateTables();
  RefreshSeats();
}

// A seat beyond the voting limit is refused silently; one without a delegate, or with a vote
// weight of exactly 0, gets a message. The weight test comes before the current state is read, so
// it applies in both directions.
void TSeatingCommands::ToggleVoting() {
  if (!HasSeat() || BeyondVotingLimit() || !SeatWritable()) return;
  const Table& seats = dm1_.SeatingTable;
  if (SeatDelegate() <= 0 || seats.FieldByName("VoteWeightLookup").toDouble() == 0.0) {
    Message(LoadStr(strVoteWeightZero), MSGBOX_ICON_STOP);
    return;
  }
  // Voting holds the Present words (Yes and No), as every seat writer does.
  const bool voting = FieldText(seats, "Voting") == dm1_.PresentYesText;
  SetSeatField("Voting", voting ? dm1_.PresentNoText : dm1_.PresentYesText);
  RefreshSeats();
}

// With clearSeat the delegate leaves through NoDelegate, which does its own logging. Otherwise his
// presence is flipped and he keeps the seat; unlike TogglePresent, coming back needs no unit.
void TSeatingCommands::LeavingOrComingBack(bool clearSeat) {
  // An empty seat has nobody to log.
  const std::int32_t delegate = SeatDelegate();
  if (delegate <= 0) return;
  if (clearSeat) {
    NoDelegate(Column::Delegate);
  } else {
    // Read before the flip, since the choice between a departure and an arrival below depends on
    // the old state.
    const bool present = SeatDelegatePresent();
    const std::int32_t seat = SeatNumber();
    dm1_.SetDelegatePresent(delegate, present ? dm1_.PresentNoText : dm1_.PresentYesText);
    if (ConferenceRunning()) {
      if (present)
        dm1_.LogDelegateDeparted(delegate, seat, dataHost_.GetTimeText());
      else
        dm1_.LogDelegateArrived(delegate, seat, dataHost_.GetTimeText());
    }
  }
  dm1_.RefreshDelegateTables();
  RefreshSeats();
}

void TSeatingCommands::DelegateDidNotArrive(bool clearSeat) {
  const std::int32_t delegate = SeatDelegate();
  // When the seat is to be cleared, it must prove writable before the log entries go; a refusal
  // later would leave the command half done.
  if (delegate <= 0 || !SeatDelegatePresent() || (clearSeat && !SeatWritable())) return;
  dm1_.DeleteDelegateLogEntries(delegate);
  dm1_.SetDelegatePresent(delegate, dm1_.PresentNoText);
  // The delegate never came: clearing the seat writes no departure either.
  if (clearSeat) SetSeatField("DelegateID", QVariant());
  dm1_.RefreshDelegateTables();
  RefreshSeats();
}

// Replaces the expected delegate with the chosen one, who takes over his presence and is named as
// the receiver of his log entries. If 12 was expected and present and 30 came, the transfer runs
// from 12 to 30, 30 becomes present and 12 absent. If 12 was absent, both end up absent.
void TSeatingCommands::AnotherDelegateArrived() {
  const std::int32_t expected = SeatDelegate();
  const std::int32_t chosen = ChosenDelegate();
  if (expected <= 0 || chosen <= 0 || !SeatWritable() || !dm1_.DelegateSearchTable.Locate("DelegateID", chosen)) return;
  const SeatNumbersFound found = dm1_.FindSeatNumbers(0, chosen);
  if (found.delegateSeat != 0) {
    Message(Formatted(strDelegateUsed, found.delegateSeat), MSGBOX_ICON_STOP);
    return;
  }
  // Kept before the writes below, which set the expected delegate to absent.
  const bool expectedPresent = SeatDelegatePresent();
  pending_.pendingLogTransfer = true;
  pending_.logTransferFromID = expected;
  pending_.logTransferToID = chosen;
  dm1_.SetDelegatePresent(chosen, expectedPresent ? dm1_.PresentYesText : dm1_.PresentNoText);
  dm1_.SetDelegatePresent(expected, dm1_.PresentNoText);
  SetSeatField("DelegateID", chosen);
  dm1_.RefreshDelegateTables();
}

// Moves the delegate of the seat with the record ID sourceSeatID to the current seat. The ID is
// the SeatNumberID, not the seat number. True is returned only when both seats have been written;
// whoever sat on the target loses the seat.
bool TSeatingCommands::MoveDelegate(std::int32_t sourceSeatID) {
  if (!HasSeat() || !SeatWritable()) return false;
  Table& seats = dm1_.SeatingTable;
  const std::int32_t targetID = FieldInt(seats, "SeatNumberID");
  if (targetID == sourceSeatID) return false;
  // Both seats are read and checked before anything is written.
  const Table& search = dm1_.SeatingSearchTable;
  const int idField = search.FieldIndex("SeatNumberID");
  int sourceRow = -1;
  for (int row = 0; row < search.RecordCount(); ++row)
    if (search.ValueAt(row, idField).toInt() == sourceSeatID) sourceRow = row;
  if (sourceRow < 0) return false;  // erased meanwhile
  const std::int32_t moved = search.ValueAt(sourceRow, search.FieldIndex("DelegateID")).toInt();
  if (moved <= 0) return false;
  // Checks the number and camera preset of both seats in advance, so that a bad value on either
  // ends the move before the source is emptied. A preset must be 1 or more, and null is refused
  // too.
  for (const auto& [seat, preset] : {std::pair{search.ValueAt(sourceRow, search.FieldIndex("SeatNumber")),
                                               search.ValueAt(sourceRow, search.FieldIndex("CameraPreset"))},
                                     std::pair{seats.FieldByName("SeatNumber"), seats.FieldByName("CameraPreset")}}) {
    if (!TDM1::SeatNumberInRange(seat)) {
      Message(Formatted(strSeatNumberRange, TDM1::kHighestSeatNumber), MSGBOX_ICON_INFORMATION);
      return false;
    }
    if (preset.isNull() || preset.toInt() < 1) {
      Message(LoadStr(strPositionNumberRange), MSGBOX_ICON_INFORMATION);
      return false;
    }
  }
  // Once the target is overwritten, the seat no longer shows who was displaced.
  const std::int32_t displaced = SeatDelegate();
  const bool displacedPresent = displaced > 0 && SeatDelegatePresent();
  const std::int32_t targetSeat = SeatNumber();
  // Drops what an earlier command may have left pending, so it is not taken for part of this move,
  // which logs the displaced delegate itself.
  pending_.pendingSeatChange = false;
  pending_.pendingLogTransfer = false;
  {
    ControlsOff quiet(seats);
    // Finds the seat by ID for each post and throws if it is gone. The checks argument can only
    // switch validation off: true keeps the current setting, even if that is off.
    auto postDelegate = [&](std::int32_t seatID, const QVariant& delegate, bool checks) {
      if (!seats.Locate("SeatNumberID", seatID)) throw DatabaseAbort();
      FlagRestorer checksFlag(dm1_.SeatValidationEnabled, checks && dm1_.SeatValidationEnabled);
      ScopedEdit edit(seats);
      seats.SetFieldValue("DelegateID", delegate);
      edit.Commit();
    };
    // The source is emptied first, so the delegate is never stored on two seats at once. If this
    // fails, the cursor returns to the target and the move ends there.
    try {
      postDelegate(sourceSeatID, QVariant(), true);
    } catch (const DatabaseAbort&) {
      seats.Locate("SeatNumberID", targetID);
      return false;
    } catch (const DatabaseError&) {
      seats.Locate("SeatNumberID", targetID);
      return false;
    }
    // The give-back after a refusal posts with the checks off, so that validation cannot turn down
    // the old seat as well.
    try {
      postDelegate(targetID, moved, true);
    } catch (...) {
      // The target refused him: the source gets him back, nothing else moved.
      postDelegate(sourceSeatID, moved, false);
      seats.Locate("SeatNumberID", targetID);
      dm1_.RefreshDelegateTables();
      RefreshSeats();
      return false;
    }
  }
  // Done only after both posts succeeded, so a failed move leaves the displaced delegate's
  // presence and log alone. The moved delegate's own presence is not touched.
  if (displacedPresent) {
    dm1_.SetDelegatePresent(displaced, dm1_.PresentNoText);
    if (ConferenceRunning()) dm1_.LogDelegateDeparted(displaced, targetSeat, dataHost_.GetTimeText());
  }
  dm1_.RefreshDelegateTables();
  RefreshSeats();
  // The posts and the refresh may leave the cursor elsewhere; the command ends on the target seat.
  seats.Locate("SeatNumberID", targetID);
  return true;
}

// Looks through channels 1 to 3. The callers turn away unit 0 beforehand, so it is not searched
// for.
bool TSeatingCommands::UnitOnAChannel(std::uint32_t unit) const {
  for (int channel = 1; channel <= 3; ++channel)
    if (host_.UnitOnChannel(channel) == unit) return true;
  return false;
}

// Works as a switch: a unit already on a channel is sent a key after a confirmation, any other is
// activated at once. Without a unit or an engine nothing happens.
void TSeatingCommands::ActivateMicrophone() {
  const std::uint32_t unit = SeatUnit();
  if (unit == 0 || !engine_) return;
  if (UnitOnAChannel(unit)) {
    if (!Ask(LoadStr(strMicrophoneActiveShutDown), MSGBOX_ICON_STOP)) return;
    HourGlass wait;  // for the central unit, not over the question
    engine_->SendUnitKey(unit, 0);
    return;
  }
  HourGlass wait;
  engine_->ActivateMicrophone(unit);
}

// A unit that is already on a channel is refused with a message; there is no choice to go on, as
// ActivateMicrophone offers.
void TSeatingCommands::PlaceInSpeakerList() {
  const std::uint32_t unit = SeatUnit();
  if (unit == 0 || !engine_) return;
  if (UnitOnAChannel(unit)) {
    Message(LoadStr(strMicrophoneActiveRefused), MSGBOX_ICON_STOP);
    return;
  }
  HourGlass wait;
  engine_->PlaceInSpeakerList(unit);
}

// Keeps the same conditions as PlaceInSpeakerList, so a change to one should be weighed for the
// other.
void TSeatingCommands::PlaceInReplyList() {
  const std::uint32_t unit = SeatUnit();
  if (unit == 0 || !engine_) return;
  if (UnitOnAChannel(unit)) {
    Message(LoadStr(strMicrophoneActiveRefused), MSGBOX_ICON_STOP);
    return;
  }
  HourGlass wait;
  engine_->PlaceInReplyList(unit);
}

}  // namespace vandrel
