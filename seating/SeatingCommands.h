#pragma once

// TSeatingCommands: what the seating editor's commands and attendance
// actions do to seats, presence and the delegate log, below the window.
// "The seat" is the current row of DM1.SeatingTable, "the chosen delegate"
// the current row of DM1.DelegateWorkInSeatingListTable.

#include <QString>
#include <cstdint>
#include <optional>

namespace vandrel {

class ConferenceVerbs;
class DataModuleHost;
class SeatingHost;
class TDM1;
struct PendingSeatEvents;

class TSeatingCommands {
 public:
  // Which delegate of the seat a command is about (the grid's column).
  enum class Column { Ordinary, Delegate };

  // pending is the editor's hand-off to the seat table's after-post event
  // (the data module host returns the same object); engine may be null.
  TSeatingCommands(TDM1& dm1, DataModuleHost& dataHost, SeatingHost& host, PendingSeatEvents& pending,
                   ConferenceVerbs* engine);

  bool ConferenceRunning() const;
  bool HasSeat() const;
  std::int32_t SeatNumber() const;
  std::int32_t SeatDelegate() const;  // 0: nobody sits there
  std::int32_t SeatOrdinaryDelegate() const;
  bool SeatDelegatePresent() const;
  std::int32_t ChosenDelegate() const;  // 0: none chosen
  bool ChosenDelegatePresent() const;
  // The seat is at or above a non-zero voting limit.
  bool BeyondVotingLimit() const;

  // Place (also the substitute's arrival): the chosen delegate becomes the
  // seat's ordinary delegate or takes the seat. arrivalBox is the state of
  // the substitute's "log as arrived" box while it is enabled.
  void PlaceChosenDelegate(Column column, std::optional<bool> arrivalBox = std::nullopt);
  // Place for a delegate given by id (a name picked in the seat grid): the
  // same rules, his own presence counting for the arrival.
  void PlaceDelegate(Column column, std::int32_t delegate, std::optional<bool> arrivalBox = std::nullopt);
  // The seat's ordinary delegate takes the seat.
  void OrdinaryDelegate();
  // Empties the seat (or its ordinary delegate).
  void NoDelegate(Column column);
  void AllDelegatesOrdinary();
  void AllDelegatesPresent();
  void AllDelegatesVote();
  void EraseSeat();

  // Double-clicks in the Present and Votes cells.
  void TogglePresent();
  void ToggleVoting();

  // The attendance page's actions.
  void LeavingOrComingBack(bool clearSeat);
  void DelegateDidNotArrive(bool clearSeat);
  void AnotherDelegateArrived();
  // Moves the delegate of the seat numbered sourceSeatID (its SeatNumberID)
  // to the current seat. False when refused; nothing has changed then.
  bool MoveDelegate(std::int32_t sourceSeatID);

  // The seat's unit to the engine: each waits (bounded) for the central
  // unit, under the busy cursor.
  void ActivateMicrophone();
  void PlaceInSpeakerList();
  void PlaceInReplyList();

 private:
  // Posts the seat with the checks off (the operator's commands).
  void SetSeatField(const char* field, const QVariant& value);
  // Whether the current seat may be written by a command: stored, with a
  // number the seat table takes. Otherwise says why and answers false.
  bool SeatWritable();
  void RefreshSeats();
  bool UnitOnAChannel(std::uint32_t unit) const;
  std::uint32_t SeatUnit() const;
  void Message(const QString& text, int icon);
  bool Ask(const QString& text, int icon);

  TDM1& dm1_;
  DataModuleHost& dataHost_;
  SeatingHost& host_;
  PendingSeatEvents& pending_;
  ConferenceVerbs* engine_;
};

}  // namespace vandrel
