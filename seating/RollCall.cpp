#include "seating/RollCall.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

#include "database/DataModule1.h"
#include "engine/StringTable.h"
#include "engine/logging.h"
#include "engine/vclsynch.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/KillPoint.h"
#include "platform/tables/InOneWrite.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/TableEngine.h"
#include "seating/DelegateFieldWriter.h"
#include "seating/FieldValues.h"
#include "seating/SeatingHost.h"
#include "seating/WelcomeLine.h"

namespace vandrel {
namespace {

bool SeatHasDelegate(const Table& seats) { return FieldInt(seats, "DelegateID") > 0; }

// Sets a flag for a scope; the scope that set it clears it.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
};

// The progress window of the start and the cancel, closed on every path.
class ProgressScope {
 public:
  ProgressScope(const QString& caption, int maximum) { Dialogs().OpenProgress(caption, maximum); }
  ~ProgressScope() { Dialogs().CloseProgress(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void Step() {
    Dialogs().StepProgress();
    QCoreApplication::processEvents();
  }
};

}  // namespace

TRollCall::TRollCall(TDM1& dm1, SeatingHost& host)
    : RollCallSeatText(LoadStr(strRollCallSeatText)),
      SeatText(LoadStr(strRollCallArrivalSeat)),
      PresentText(LoadStr(strRollCallArrivalPresent)),
      dm1_(dm1),
      host_(host) {}

bool TRollCall::HasCurrentSeat() const {
  const Table& seats = dm1_.SeatingTable;
  return seats.Active() && seats.RecordCount() > 0 && seats.RecNo() >= 0;
}

void TRollCall::SetPresentCount(int count) {
  PresentCount = count;
  if (OnPresentCountChanged) OnPresentCountChanged(PresentCount);
}

void TRollCall::Message(int stringId, std::uint32_t unit) { Message(LoadStr(stringId), unit); }

void TRollCall::TakeAnswer(std::uint32_t unit, const std::function<void()>& answer) {
  try {
    const ShortLockWaits brief;
    answer();
  } catch (const DatabaseError& error) {
    if (error.Failure() != DatabaseFailure::Refused) throw;
    Message(QString::fromUtf8(error.what()), unit);
  }
}

void TRollCall::Message(const QString& text, std::uint32_t unit) {
  if (EventLogger)
    EventLogger->Log(kRollCallAnswerRefusedEvent, true,
                     QStringLiteral("%1 (unit %2)").arg(text).arg(unit).toStdString());
  if (telling_ != Telling::kBox) return;
  telling_ = Telling::kDue;
  OpenAfterTheNotices(&boxes_, [this, text] { ShowMessage(text); });
}

void TRollCall::ShowMessage(const QString& text) {
  // A roll call ended meanwhile has nothing left to tell.
  if (!Running()) {
    telling_ = Telling::kBox;
    return;
  }
  // The ticks go on matching while the box is up: a right answer is taken,
  // a wrong one only logged.
  const QPointer<QObject> alive(&boxes_);
  formkit::MessageBox(text, MSGBOX_ICON_STOP);
  if (alive && telling_ == Telling::kDue) telling_ = Telling::kQuiet;
}

void TRollCall::OperatorActed() {
  if (telling_ == Telling::kQuiet) telling_ = Telling::kBox;
}

void TRollCall::Reset() {
  OperatorActed();
  written_.clear();
  SetPresentCount(0);
  WriteWelcomeLine(QString());
  RollCallMode = kIdle;
}

void TRollCall::StartRollCall(int mode) {
  if (mode < kConnectUnitID || mode > kFreeArrival) return;
  BusyScope busy(busy_);
  Table& seats = dm1_.SeatingTable;
  DisplayHoldTicks = 0;
  RollCallMode = mode;
  SavedSeats.clear();
  written_.clear();
  std::vector<std::pair<std::int32_t, QVariant>> absent;
  {
    FlagRestorer checksOff(dm1_.SeatValidationEnabled, false);
    ProgressScope progress(LoadStr(strRollCallPreparing), seats.RecordCount());
    ControlsOff quiet(seats);
    const auto saveSeats = [&] {
      for (seats.First(); !seats.Eof(); seats.Next()) {
        SavedSeats.push_back({FieldInt(seats, "DelegateUnitID"), FieldText(seats, "DelegatePresentLookup")});
        if (SeatHasDelegate(seats)) {
          // The terminals' lines counted with the presence saved: the
          // progress steps let lines in, and one applied after this seat was
          // saved is a result of its own, which neither the start's "all
          // absent" nor Cancel's restore may undo.
          const std::int32_t delegateID = FieldInt(seats, "DelegateID");
          absent.emplace_back(delegateID, dm1_.PresentNoText);
          RememberPresence(delegateID, dm1_.PresentNoText);
        }
        if (mode == kConnectUnitID && FieldInt(seats, "DelegateUnitID") != 0) {
          ScopedEdit edit(seats);
          seats.SetFieldValue("DelegateUnitID", 0);
          edit.Commit();
          VANDREL_KILL_POINT("rollcall.unit-written");
        }
        progress.Step();
      }
    };
    bool unitsErased = false;
    try {
      // Every seat's unit erased in one write, or none.
      if (mode == kConnectUnitID) {
        InOneWrite(seats, saveSeats);
        unitsErased = true;
      } else {
        saveSeats();
      }
      // Every seated delegate absent at once: one write, one refresh. Read
      // inside the write: a delegate a line was applied to since his seat was
      // saved keeps what the line made of him.
      WriteDelegateField(dm1_, "Present", absent, true, [this](std::int32_t id, const QVariant&) {
        const auto found = written_.find(id);
        return found != written_.end() && dm1_.AttendanceMarks(id) == found->second.terminalMarks;
      });
    } catch (const DatabaseError&) {
      TakeBackRefusedStart(unitsErased);
      throw;
    }
    seats.First();
  }
  ReceivedUnits.clear();
  RegisteredUnits.clear();
  SetPresentCount(0);
  CallSeat();
  dm1_.SeatingTable.Refresh();
  dm1_.SeatingSearchTable.Refresh();
}

void TRollCall::FinishRollCall() {
  ReceivedUnits.clear();
  if (RollCallMode == kConnectUnitID) host_.RepaintBatteryStatus();
  Reset();
}

void TRollCall::RestoreSeats() {
  BusyScope busy(busy_);
  Table& seats = dm1_.SeatingTable;
  ReceivedUnits.clear();
  {
    FlagRestorer checksOff(dm1_.SeatValidationEnabled, false);
    ProgressScope progress(LoadStr(strRollCallRestoring), seats.RecordCount());
    ControlsOff quiet(seats);
    // Seats added or erased since the start are not expected; should it
    // happen, only the seats the start saw get their values back.
    std::size_t saved = 0;
    std::vector<std::pair<std::int32_t, QVariant>> presence;
    const auto restoreSeats = [&] {
      for (seats.First(); !seats.Eof() && saved < SavedSeats.size(); seats.Next(), ++saved) {
        const seatinfohold& hold = SavedSeats[saved];
        if (RollCallMode == kConnectUnitID) PutBackSavedUnit(seats, hold);
        if (SeatHasDelegate(seats)) presence.emplace_back(FieldInt(seats, "DelegateID"), hold.Present);
        progress.Step();
      }
    };
    // Every seat's unit put back in one write, or none.
    if (RollCallMode == kConnectUnitID)
      InOneWrite(seats, restoreSeats);
    else
      restoreSeats();
    // Read inside the write: lines the terminals handed while the progress
    // window let events in are seen too.
    WriteDelegateField(dm1_, "Present", presence, true,
                       [this](std::int32_t id, const QVariant& current) { return StillAsWritten(id, current); });
    seats.First();
  }
  dm1_.SeatingTable.Refresh();
  dm1_.SeatingSearchTable.Refresh();
  SavedSeats.clear();
  Reset();
}

void TRollCall::TakeBackRefusedStart(bool unitsErased) {
  if (unitsErased) {
    Table& seats = dm1_.SeatingTable;
    try {
      InOneWrite(seats, [&] {
        std::size_t saved = 0;
        for (seats.First(); !seats.Eof() && saved < SavedSeats.size(); seats.Next(), ++saved)
          PutBackSavedUnit(seats, SavedSeats[saved]);
      });
    } catch (const DatabaseError& error) {
      if (EventLogger)
        EventLogger->Log(kRollCallAnswerRefusedEvent, true,
                         std::string("the units the refused start erased were not put back: ") + error.what());
      return;
    }
  }
  SavedSeats.clear();
  written_.clear();
  RollCallMode = kIdle;
}

void TRollCall::PutBackSavedUnit(Table& seats, const seatinfohold& hold) {
  if (FieldInt(seats, "DelegateUnitID") == hold.DelegateUnitID) return;
  ScopedEdit edit(seats);
  seats.SetFieldValue("DelegateUnitID", hold.DelegateUnitID);
  edit.Commit();
  VANDREL_KILL_POINT("rollcall.unit-written");
}

void TRollCall::RememberPresence(std::int32_t delegateID, const QString& text) {
  written_[delegateID] = {text, dm1_.AttendanceMarks(delegateID)};
}

bool TRollCall::WritePresence(std::int32_t delegateID, const QString& text) {
  if (!dm1_.SetDelegatePresent(delegateID, text)) return false;
  RememberPresence(delegateID, text);
  return true;
}

bool TRollCall::StillAsWritten(std::int32_t delegateID, const QVariant& current) const {
  const auto found = written_.find(delegateID);
  return found != written_.end() && current.toString() == found->second.presence &&
         dm1_.AttendanceMarks(delegateID) == found->second.terminalMarks;
}

QString TRollCall::SeatLine(const QString& prefix) const {
  const Table& seats = dm1_.SeatingTable;
  QString line =
      prefix + QString::number(FieldInt(seats, "SeatNumber")) + ", " + FieldText(seats, "DelegateNameLookup");
  const QString organisation = FieldText(seats, "DelegateOrganisationLookup");
  if (!organisation.isEmpty()) line += ", " + organisation;
  return line;
}

void TRollCall::CallSeat() {
  OperatorActed();
  if (RollCallMode != kConnectUnitID && RollCallMode != kTraditional) return;
  WriteWelcomeLine(HasCurrentSeat() ? SeatLine(RollCallSeatText) : QString());
}

void TRollCall::MarkSeatPresent() {
  const Table& seats = dm1_.SeatingTable;
  // An empty seat has nobody to count.
  if (!SeatHasDelegate(seats) || FieldText(seats, "DelegatePresentLookup") == dm1_.PresentYesText) return;
  if (!WritePresence(FieldInt(seats, "DelegateID"), dm1_.PresentYesText)) return;
  SetPresentCount(PresentCount + 1);
  ShowSeatPresence();
}

void TRollCall::ShowSeatPresence() {
  // The seat shows its delegate's presence through a lookup: the write went
  // to the delegate table, so the seat's controls hear of it only when the
  // seating table is read again.
  dm1_.SeatingTable.Refresh();
}

void TRollCall::MarkPresent() {
  OperatorActed();
  if (!Running() || !HasCurrentSeat()) return;
  MarkSeatPresent();
}

void TRollCall::MarkAbsent() {
  OperatorActed();
  if (!Running() || !HasCurrentSeat()) return;
  const Table& seats = dm1_.SeatingTable;
  if (!SeatHasDelegate(seats) || FieldText(seats, "DelegatePresentLookup") == dm1_.PresentNoText) return;
  const bool wasPresent = FieldText(seats, "DelegatePresentLookup") == dm1_.PresentYesText;
  // A delegate the roll call did not count (present before it, or in a text
  // of neither word) does not lower the count below what it found.
  if (!WritePresence(FieldInt(seats, "DelegateID"), dm1_.PresentNoText)) return;
  if (wasPresent && PresentCount > 0) SetPresentCount(PresentCount - 1);
  ShowSeatPresence();
}

void TRollCall::ReceiveUnit(std::uint32_t unit) {
  if (Running()) ReceivedUnits.push_back(unit);
}

void TRollCall::MatchReceivedUnits() {
  if (busy_) return;
  if (RollCallMode == kConnectUnitID || RollCallMode == kTraditional) {
    // Each unit leaves the queue before anything is said about it, so a
    // message never names the same press twice.
    while (!ReceivedUnits.empty() && Running()) {
      const std::uint32_t unit = ReceivedUnits.front();
      ReceivedUnits.pop_front();
      TakeAnswer(unit, [&] { MatchCalledSeat(unit); });
    }
  } else if (RollCallMode == kFreeArrival) {
    MatchFreeArrivals();
  }
}

void TRollCall::MatchCalledSeat(std::uint32_t unit) {
  if (!HasCurrentSeat()) return;
  Table& seats = dm1_.SeatingTable;
  const std::uint32_t seatUnit = static_cast<std::uint32_t>(FieldInt(seats, "DelegateUnitID"));
  if (RollCallMode == kTraditional) {
    if (seatUnit == unit && unit != 0)
      MarkSeatPresent();
    else
      Message(strRollCallWrongDelegate, unit);
    return;
  }
  const bool registered = std::find(RegisteredUnits.begin(), RegisteredUnits.end(), unit) != RegisteredUnits.end();
  if (registered && seatUnit != unit) {
    Message(strRollCallTryingAgain, unit);
  } else if (seatUnit == 0 || seatUnit == unit) {
    if (seatUnit == 0) {
      {
        FlagRestorer checksOff(dm1_.SeatValidationEnabled, false);
        ScopedEdit edit(seats);
        seats.SetFieldValue("DelegateUnitID", static_cast<std::int32_t>(unit));
        edit.Commit();
      }
      // Registered once its seat holds it: a unit whose seat was not
      // written is taken anew when its key is pressed again.
      RegisteredUnits.push_back(unit);
      MarkSeatPresent();
    } else if (SeatHasDelegate(seats)) {
      // The same unit again on its own seat: marked again, counted once.
      WritePresence(FieldInt(seats, "DelegateID"), dm1_.PresentYesText);
    }
  } else {
    Message(strRollCallBusySeat, unit);
  }
}

void TRollCall::MatchFreeArrivals() {
  if (DisplayHoldTicks > 0 && --DisplayHoldTicks > 0) return;
  const bool greet = host_.ShowNamesAtFreeArrival();
  if (greet && ReceivedUnits.empty()) {
    WriteWelcomeLine(QString());
    return;
  }
  Table& seats = dm1_.SeatingTable;
  while (!ReceivedUnits.empty() && Running()) {
    const std::uint32_t unit = ReceivedUnits.front();
    ReceivedUnits.pop_front();
    bool found = false;
    {
      PositionKeeper keep(seats);
      if (unit != 0 && seats.Locate("DelegateUnitID", static_cast<std::int32_t>(unit))) {
        found = true;
        TakeAnswer(unit, [this] { MarkSeatPresent(); });
        if (greet) {
          WriteWelcomeLine(SeatLine(SeatText) + ", " + PresentText);
          DisplayHoldTicks = kGreetingTicks;
        }
      }
    }
    if (!found) Message(strRollCallUnknownUnit, unit);
    if (greet) break;
  }
}

}  // namespace vandrel
