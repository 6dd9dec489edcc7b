#pragma once

// TRollCall: the roll call below its window: the start (every seated
// delegate absent, in the connect mode every unit number erased), the
// operator's Present and Absent, the matching of the units that answer,
// Done and Cancel. The window and the main window's tick both call it.

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace vandrel {

class SeatingHost;
class TDM1;

// The event log's code of an answer the roll call could not take (the
// attendance events).
inline constexpr std::int32_t kRollCallAnswerRefusedEvent = 2004;

// One seat as the start found it.
struct seatinfohold {
  std::int32_t DelegateUnitID = 0;
  QString Present;  // the seat's present text
};

// Works on the seats of one data module, at the current row of its
// SeatingTable. Main thread only: the unit replies and the tick arrive
// there, so the queues need no lock.
class TRollCall {
 public:
  enum Mode : int {
    kIdle = 0,
    kConnectUnitID = 1,  // a unit answering connects itself to the called seat
    kTraditional = 2,    // a unit answering must be the called seat's unit
    kFreeArrival = 3,    // a unit answering is looked up among all seats
  };
  // Ticks a free-arrival greeting stays on the display.
  static constexpr std::uint16_t kGreetingTicks = 3;

  TRollCall(TDM1& dm1, SeatingHost& host);

  // Marks every seated delegate absent, remembering each seat's unit and
  // presence (in the connect mode every unit number is erased), with the
  // progress window open, then calls the first seat. The queues start
  // empty. A delegate an access-terminal line was applied to after his seat
  // was saved (the progress window lets events in) keeps the line's result,
  // here and at Cancel.
  void StartRollCall(int mode);
  // Done: presence and unit numbers stay as the roll call left them.
  void FinishRollCall();
  // Cancel: every seat gets back the unit the start saved, and every seated
  // delegate the presence it saved unless an access terminal (or another
  // writer) changed it since the roll call last wrote it: a badge read
  // while the roll call ran stays, as Done would keep it. Then idle.
  void RestoreSeats();
  // The idle state: count 0, the welcome line empty, no mode.
  void Reset();

  // The operator moved to another seat: in the called modes the hall sees
  // which seat is called.
  void CallSeat();
  // The operator's buttons on the current seat.
  void MarkPresent();
  void MarkAbsent();

  // A unit answered (the main window's unit reply handler): queued while a
  // roll call runs, dropped otherwise.
  void ReceiveUnit(std::uint32_t unit);
  // The 500 ms tick: matches the queued units by the rules of the mode.
  void MatchReceivedUnits();

  bool Running() const { return RollCallMode != kIdle; }

  // Told whenever PresentCount changes (the window shows it).
  std::function<void(int)> OnPresentCountChanged;

  std::vector<seatinfohold> SavedSeats;
  int RollCallMode = kIdle;
  std::vector<std::uint32_t> RegisteredUnits;
  std::deque<std::uint32_t> ReceivedUnits;  // oldest first
  std::uint16_t DisplayHoldTicks = 0;
  QString RollCallSeatText;  // "Roll call\r\nSeat "
  QString SeatText;          // "Seat "
  QString PresentText;       // " present"
  int PresentCount = 0;

 private:
  // Whether the next answer the matching cannot take opens a box.
  enum class Telling {
    kBox,    // yes
    kDue,    // a box is waiting to open, or open
    kQuiet,  // a box was answered: none again until the operator acts
  };

  // What the roll call last wrote as a delegate's presence, with the
  // count of access-terminal lines applied to him by then.
  struct WrittenPresence {
    QString presence;
    std::uint64_t terminalMarks = 0;
  };
  // A start refused part way (another program's lock, a full disk) leaves
  // no roll call, so that the window's Start starts one again rather than
  // finish one: the units a connect start erased before the refusal are put
  // back first. Should that be refused too, the roll call stays, for Cancel.
  void TakeBackRefusedStart(bool unitsErased);
  // Gives the current seat the unit the start saved for it, if it differs.
  void PutBackSavedUnit(Table& seats, const seatinfohold& hold);
  // Writes a delegate's presence and remembers it as the roll call's own.
  bool WritePresence(std::int32_t delegateID, const QString& text);
  void RememberPresence(std::int32_t delegateID, const QString& text);
  // Whether the delegate's presence, read now as current, is still what the
  // roll call last wrote: no terminal line and no other write came since.
  bool StillAsWritten(std::int32_t delegateID, const QVariant& current) const;
  void MatchCalledSeat(std::uint32_t unit);
  void MatchFreeArrivals();
  // Marks the current seat's delegate present and counts him, unless he is
  // already present or the seat is empty.
  void MarkSeatPresent();
  // The called seat's controls show the presence just written.
  void ShowSeatPresence();
  void SetPresentCount(int count);
  // An answer the matching cannot take: always to the event log; in a box
  // only when none is due and the operator has acted since the last one, so
  // that delegates' keys cannot bury the window under boxes. The box opens
  // after the notices being delivered, never inside the tick: there its
  // modal loop would hold back the line's word and the units' answers.
  void Message(int stringId, std::uint32_t unit);
  void Message(const QString& text, std::uint32_t unit);
  void ShowMessage(const QString& text);
  // Runs a unit's answer, whose writes wait for another program's lock only
  // a moment: they come from the delegates' keys, not from the operator,
  // and a lasting lock must not hold the window for each key pressed. An
  // answer the lock refuses is not taken, and told as such (Message): what
  // its seat's row or delegate could not take waits for the key again, and
  // a delegate row written waits for the seat table as every presence does.
  void TakeAnswer(std::uint32_t unit, const std::function<void()>& answer);
  // The operator acted in the window: the next answer not taken is told again.
  void OperatorActed();
  QString SeatLine(const QString& prefix) const;
  bool HasCurrentSeat() const;

  TDM1& dm1_;
  SeatingHost& host_;
  // Set while the start or the cancel is under way: a tick arriving then
  // (through the events they process) leaves the queue alone.
  bool busy_ = false;
  Telling telling_ = Telling::kBox;
  std::map<std::int32_t, WrittenPresence> written_;
  // The context of the boxes waiting to open: gone with the roll call.
  QObject boxes_;
};

}  // namespace vandrel
