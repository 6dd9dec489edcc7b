#pragma once

// TRollCall: the roll call below its window: the start (every seated
// delegate absent, in the connect mode every unit number erased), the
// operator's Present and Absent, the matching of the units that answer,
// Done and Cancel. The window and the main window's tick both call it.

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace vandrel {

class SeatingHost;
class TDM1;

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
  // empty.
  void StartRollCall(int mode);
  // Done: presence and unit numbers stay as the roll call left them.
  void FinishRollCall();
  // Cancel: every seat gets back what the start saved, then idle.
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
  void MatchCalledSeat(std::uint32_t unit);
  void MatchFreeArrivals();
  // Marks the current seat's delegate present and counts him, unless he is
  // already present or the seat is empty.
  void MarkSeatPresent();
  // The called seat's controls show the presence just written.
  void ShowSeatPresence();
  void SetPresentCount(int count);
  void Message(int stringId);
  QString SeatLine(const QString& prefix) const;
  bool HasCurrentSeat() const;

  TDM1& dm1_;
  SeatingHost& host_;
  // Set while the start, the cancel or a stop message is under way: a tick
  // arriving then (through the events they process) leaves the queue alone.
  bool busy_ = false;
};

}  // namespace vandrel
