// The seating editor's commands and attendance actions, each read back from
// the tables with the sqlite3 program: seats, presence and the delegate log.
#include "seating/SeatingCommands.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/tables/RowGuards.h"
#include "platform/tables/ScopedEdit.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/engine/FakeConferenceEngine.h"

namespace vandrel {
namespace {

using Column = TSeatingCommands::Column;

// Answers the seating commands from plain data instead of a main window. The channel table is
// public, so a test puts a unit on the floor just by writing its number there.
class EditorHost : public test::DisplaySeatingHost {
 public:
  // All four entries start at 0. The floor-command test writes 1002 into entry 2 to make the unit
  // of seat 2 a speaker.
  std::uint32_t channels[4] = {};
  std::int32_t SelectedView() const override { return 0; }
  bool ClosedVote() const override { return false; }
  std::int32_t NoCastedVoteTreatment() const override { return 0; }
  // The index goes straight into the array with no range check, so a caller may ask for channels 0
  // to 3 and nothing beyond.
  std::uint32_t UnitOnChannel(int channel) const override { return channels[channel]; }
};

// Delegates 1 Anna, 2 Bo, 3 Cai (seated), 4 Dan and 5 Eve (not seated).
// Seats 1-3 hold units 1001-1003 and their own ordinary delegate, seat 4
// (unit 1004) is empty. Present: Anna, Cai, Eve. The log: Anna and Cai
// arrived. A conference runs.
struct EditorData : test::DelegateDatabase {
  // Must stay declared before commands: members are built in declaration order, and commands is
  // constructed from a reference to this host.
  EditorHost seatingHost;
  test::BoxRecorder boxes;
  // Built with a null engine, which is enough for seats, presence and log. A test that expects
  // engine calls builds its own TSeatingCommands over the same tables and hosts.
  TSeatingCommands commands{*dm1, host, seatingHost, host.pending, nullptr};

  // Builds the state that kSeats, kPresence and kLog spell out. A change to any row here has to be
  // carried into those three strings and into the case tables.
  EditorData() {
    host.editorExists = true;
    // The cases name delegates by number, so the order of this list matters: Anna has to come out
    // as 1 and Eve as 5.
    for (const char* name : {"Anna", "Bo", "Cai", "Dan", "Eve"}) AddDelegate(name, "X");
    // For seat 2 this passes unit 1002 and delegate 2 twice, once as the delegate sitting there
    // and once as the seat's ordinary delegate.
    for (int seat = 1; seat <= 3; ++seat) AddSeat(seat, 1000 + seat, seat, seat);
    AddSeat(4, 1004);
    // Eve is present without a seat and Dan is absent without one, which gives the cases one
    // unseated substitute of each kind.
    for (int id : {1, 3, 5}) dm1->SetDelegatePresent(id, dm1->PresentYesText);
    dm1->LogDelegateArrived(1, 1, "09:00:00");
    dm1->LogDelegateArrived(3, 3, "09:01:00");
    // State 1 is the running conference that the arrival and departure lines depend on. The case
    // that needs to edit an ordinary delegate sets it back to 0.
    host.status.SetConferenceState(1);
    RefreshAll();
  }
  // Runs last in the constructor, after the rows, the presence marks and the log lines are in
  // place, so that the tables the commands read start from the finished state.
  void RefreshAll() {
    dm1->RefreshDelegateTables();
    dm1->SeatingTable.Refresh();
    dm1->SeatingSearchTable.Refresh();
  }
  // Moves the seating table's cursor, which is how a command learns its seat. A failed ASSERT
  // returns from this helper alone, so the calling case still runs on and the message carries the
  // seat number.
  void Seat(int seat) { ASSERT_TRUE(dm1->SeatingTable.Locate("SeatNumber", seat)) << seat; }
  // Moves the cursor of the delegate list, which is separate from the seat cursor. A case can
  // therefore call Seat and Choose in either order before a command that uses both.
  void Choose(int delegate) {
    ASSERT_TRUE(dm1->DelegateWorkInSeatingListTable.Locate("DelegateID", delegate)) << delegate;
  }
  // Changes a seat behind the checks (a state the operator could not make).
  void ForceSeat(int seat, const char* field, const QVariant& value) {
    // The cursor stays on this seat after the helper returns, and a following command acts on it.
    Seat(seat);
    // The restorer is declared before the edit, so the edit is destroyed first and the checks come
    // back on after it. RunCases then verifies that the flag is true again.
    FlagRestorer checksOff(dm1->SeatValidationEnabled, false);
    ScopedEdit edit(dm1->SeatingTable);
    dm1->SeatingTable.SetFieldValue(field, value);
    edit.Commit();
  }
  // Gives one "seat:delegate" pair per seat in seat order. The ifnull is needed because joining
  // NULL with text gives NULL, and group_concat drops NULLs, so an empty seat would vanish instead
  // of showing as "4:-".
  std::string Seats() const {
    return Db("Seating.DB",
              "SELECT group_concat(SeatNumber || ':' || ifnull(DelegateID, '-'), ',') FROM "
              "(SELECT * FROM Seating ORDER BY SeatNumber)");
  }
  // Sorted by delegate number, so the position in the text is the delegate: in "Yes,No,Yes,No,Yes"
  // the second word is Bo.
  std::string Presence() const {
    return Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM (SELECT * FROM Delegate ORDER BY DelegateID)");
  }
  // Sorted by rowid, so a line that is rewritten in place keeps its position while a new event
  // shows up at the end. The cases use this to tell a moved entry from an added one.
  std::string Log() const {
    return Db("DelegateLog.DB",
              "SELECT group_concat(DelegateID || '@' || SeatNumber || ' ' || EventType, ', ') FROM "
              "(SELECT * FROM DelegateLog ORDER BY rowid)");
  }
};

// The three texts read back from an untouched EditorData. A case that lists them expects its
// command to leave that table alone. The newline at the end is part of the sqlite3 output.
const char* const kSeats = "1:1,2:2,3:3,4:-\n";
const char* const kPresence = "Yes,No,Yes,No,Yes\n";
const char* const kLog = "1@1 Arrived, 3@3 Arrived\n";

// One scenario: act drives the commands, and the other fields are the complete tables and message
// boxes expected afterwards. An empty boxes list means that no box may appear at all.
struct Case {
  const char* name;
  std::function<void(EditorData&)> act;
  const char* seats;
  const char* presence;
  const char* log;
  std::vector<std::string> boxes;
};

// Compares whole tables rather than the touched row, so a command that also changes a neighbouring
// seat or logs an extra line fails its case.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database for each case, because the commands write to the tables and the expected
    // texts all start from the same rows.
    EditorData data;
    c.act(data);
    EXPECT_EQ(data.Seats(), c.seats);
    EXPECT_EQ(data.Presence(), c.presence);
    EXPECT_EQ(data.Log(), c.log);
    EXPECT_EQ(data.boxes.Texts(), c.boxes);
    // Holds for refused commands as well: neither a seat change nor a log transfer may still be
    // pending once the command has returned.
    EXPECT_FALSE(data.host.pending.pendingSeatChange);
    EXPECT_FALSE(data.host.pending.pendingLogTransfer);
    EXPECT_TRUE(data.dm1->SeatValidationEnabled);
  }
}

// A chosen delegate placed on a seat in place of the one there.
std::vector<Case> SubstituteCases() {
  return {
      {"substitute absent, box not ticked",
       [](EditorData& d) {
         // Anna is present, so losing the seat logs her departure, yet her presence mark stays
         // Yes. Dan is absent and the box is not ticked, so no arrival follows.
         d.Seat(1);
         d.Choose(4);
         d.commands.PlaceChosenDelegate(Column::Delegate, false);
       },
       "1:4,2:2,3:3,4:-\n",
       kPresence,
       "1@1 Arrived, 3@3 Arrived, 1@1 Departed\n",
       {}},
      {"substitute absent, box ticked",
       [](EditorData& d) {
         // The tick marks Dan present, which turns the fourth word of the presence text to Yes and
         // adds his arrival after Anna's departure.
         d.Seat(1);
         d.Choose(4);
         d.commands.PlaceChosenDelegate(Column::Delegate, true);
       },
       "1:4,2:2,3:3,4:-\n",
       "Yes,No,Yes,Yes,Yes\n",
       "1@1 Arrived, 3@3 Arrived, 1@1 Departed, 4@1 Arrived\n",
       {}},
      {"substitute present onto an absent delegate's seat",
       [](EditorData& d) {
         // Bo is absent, so nobody departs. Eve is present already, so her arrival is logged
         // without any tick.
         d.Seat(2);
         d.Choose(5);
         d.commands.PlaceChosenDelegate(Column::Delegate);
       },
       "1:1,2:5,3:3,4:-\n",
       kPresence,
       "1@1 Arrived, 3@3 Arrived, 5@2 Arrived\n",
       {}},
      {"substitute already seated elsewhere",
       [](EditorData& d) {
         // Cai holds seat 3. The refusal names that seat and leaves seat 2 with Bo.
         d.Seat(2);
         d.Choose(3);
         d.commands.PlaceChosenDelegate(Column::Delegate);
       },
       kSeats,
       kPresence,
       kLog,
       {"Delegate is already used at seat 3!"}},
  };
}

// A seated delegate leaving, coming back, not arriving, or arriving in another's place.
std::vector<Case> LeavingAndArrivingCases() {
  return {
      {"leaving, clearing the seat",
       [](EditorData& d) {
         // The argument true also empties the seat. Presence, seat and log change together: Anna
         // becomes No, seat 1 shows "-", and a departure is added.
         d.Seat(1);
         d.commands.LeavingOrComingBack(true);
       },
       "1:-,2:2,3:3,4:-\n",
       "No,No,Yes,No,Yes\n",
       "1@1 Arrived, 3@3 Arrived, 1@1 Departed\n",
       {}},
      {"leaving, keeping the seat; coming back",
       [](EditorData& d) {
         // The same call works in both directions, chosen by the delegate's presence: Anna is
         // present and leaves, Bo is absent and comes back.
         d.Seat(1);
         d.commands.LeavingOrComingBack(false);
         d.Seat(2);
         d.commands.LeavingOrComingBack(false);
       },
       kSeats,
       "No,Yes,Yes,No,Yes\n",
       "1@1 Arrived, 3@3 Arrived, 1@1 Departed, 2@2 Arrived\n",
       {}},
      {"leaving is nothing for an empty seat",
       [](EditorData& d) {
         // With nobody in the seat both forms of the call end without a write and without a
         // message.
         d.Seat(4);
         d.commands.LeavingOrComingBack(false);
         d.commands.LeavingOrComingBack(true);
       },
       kSeats,
       kPresence,
       kLog,
       {}},
      {"did not arrive, clearing the seat",
       [](EditorData& d) {
         // Unlike leaving, this takes back the arrival: Anna's line disappears from the log and no
         // departure is written.
         d.Seat(1);
         d.commands.DelegateDidNotArrive(true);
       },
       "1:-,2:2,3:3,4:-\n",
       "No,No,Yes,No,Yes\n",
       "3@3 Arrived\n",
       {}},
      {"did not arrive for an absent delegate",
       [](EditorData& d) {
         // Bo has no arrival to take back, so even the request to clear the seat is ignored and he
         // keeps seat 2.
         d.Seat(2);
         d.commands.DelegateDidNotArrive(true);
       },
       kSeats,
       kPresence,
       kLog,
       {}},
      {"another delegate arrived, the expected one present: the log moves",
       [](EditorData& d) {
         // Anna's arrival is rewritten to Dan and keeps its first place in the log. Her Yes goes
         // to Dan and she becomes No.
         d.Seat(1);
         d.Choose(4);
         d.commands.AnotherDelegateArrived();
       },
       "1:4,2:2,3:3,4:-\n",
       "No,No,Yes,Yes,Yes\n",
       "4@1 Arrived, 3@3 Arrived\n",
       {}},
      {"another delegate arrived, the expected one absent: nothing moves",
       [](EditorData& d) {
         // Presence follows the seat here too. Bo was absent, so Eve takes over that absence and
         // her Yes becomes No, while the log has no line of Bo's to move.
         d.Seat(2);
         d.Choose(5);
         d.commands.AnotherDelegateArrived();
       },
       "1:1,2:5,3:3,4:-\n",
       "Yes,No,Yes,No,No\n",
       kLog,
       {}},
  };
}

// A seat's delegate moved to another seat, and the moves refused.
std::vector<Case> MoveCases() {
  return {
      {"move onto a present delegate's seat",
       [](EditorData& d) {
         // The cursor marks the target and the argument is the source seat. Cai is pushed out of
         // seat 3 as departed and not present, while Anna's move adds no log line because she was
         // already there.
         d.Seat(3);
         EXPECT_TRUE(d.commands.MoveDelegate(1));
       },
       "1:-,2:2,3:1,4:-\n",
       "Yes,No,No,No,Yes\n",
       "1@1 Arrived, 3@3 Arrived, 3@3 Departed\n",
       {}},
      {"move onto an absent delegate's seat",
       [](EditorData& d) {
         // Bo is absent, so losing his seat changes neither his presence nor the log.
         d.Seat(2);
         EXPECT_TRUE(d.commands.MoveDelegate(1));
       },
       "1:-,2:1,3:3,4:-\n",
       kPresence,
       kLog,
       {}},
      {"move refused: the target has no camera position",
       [](EditorData& d) {
         // The null preset makes the target fail its own check. Seat 1 must still hold Anna
         // afterwards, so a refusal may not leave the move half done.
         d.ForceSeat(3, "CameraPreset", QVariant());
         d.Seat(3);
         EXPECT_FALSE(d.commands.MoveDelegate(1));
       },
       kSeats,
       kPresence,
       kLog,
       {"Valid position number is 1 or higher"}},
      {"move refused by the target's post: the source keeps its delegate",
       [](EditorData& d) {
         // Seat 4 now claims unit 1003, which seat 3 already has. The check stops the move when
         // the target is stored, and the source has to show its delegate as before.
         d.ForceSeat(4, "DelegateUnitID", 1003);
         d.Seat(4);
         EXPECT_FALSE(d.commands.MoveDelegate(1));
       },
       kSeats,
       kPresence,
       kLog,
       {"Unit-ID is already used by seat 3!"}},
      {"move onto its own seat or from an erased seat",
       [](EditorData& d) {
         // Source and target are the same seat, which is refused quietly. Seat 99 does not exist
         // and gives the same answer, false with no message box.
         d.Seat(1);
         EXPECT_FALSE(d.commands.MoveDelegate(1));
         EXPECT_FALSE(d.commands.MoveDelegate(99));
       },
       kSeats,
       kPresence,
       kLog,
       {}},
  };
}

TEST(TSeatingCommands, AttendanceActions) {
  RunCases(SubstituteCases());
  RunCases(LeavingAndArrivingCases());
  RunCases(MoveCases());
}

// Placing by number has to use the presence of the delegate named in the call. The first two cases
// leave the list cursor on a delegate with the opposite presence, so reading the cursor instead
// would change the log.
TEST(TSeatingCommands, PlacingADelegateByIdFollowsThePlaceRulesWithHisOwnPresence) {
  RunCases({
      {"present, while an absent delegate is chosen in the list",
       [](EditorData& d) {
         // Dan, who is absent, is the chosen one while Eve is placed. Her arrival in the log
         // proves that her own presence decided.
         d.Seat(4);
         d.Choose(4);
         d.commands.PlaceDelegate(Column::Delegate, 5);
       },
       "1:1,2:2,3:3,4:5\n",
       kPresence,
       "1@1 Arrived, 3@3 Arrived, 5@4 Arrived\n",
       {}},
      {"absent, while a present delegate is chosen",
       [](EditorData& d) {
         // The reverse: Eve is chosen and present, Dan is placed and absent. A line "4@4 Arrived"
         // would mean the wrong delegate was looked at.
         d.Seat(4);
         d.Choose(5);
         d.commands.PlaceDelegate(Column::Delegate, 4);
       },
       "1:1,2:2,3:3,4:4\n",
       kPresence,
       kLog,
       {}},
      {"seated elsewhere",
       [](EditorData& d) {
         d.Seat(4);
         d.commands.PlaceDelegate(Column::Delegate, 1);
       },
       kSeats,
       kPresence,
       kLog,
       {"Delegate is already used at seat 1!"}},
      {"an id no delegate has",
       [](EditorData& d) {
         // An unknown number ends the command silently and seat 4 stays empty.
         d.Seat(4);
         d.commands.PlaceDelegate(Column::Delegate, 99);
       },
       kSeats,
       kPresence,
       kLog,
       {}},
      {"ordinary during the conference",
       [](EditorData& d) {
         // The conference of the fixture is running, and that alone refuses the ordinary column,
         // although Dan is free to be placed.
         d.Seat(4);
         d.commands.PlaceDelegate(Column::Ordinary, 4);
       },
       kSeats,
       kPresence,
       kLog,
       {"Ordinary delegate can not be editet during a conference!"}},
  });
}

TEST(TSeatingCommands, EditorCommands) {
  RunCases({
      {"ordinary delegate back in his seat, marked present: logged as arrived",
       [](EditorData& d) {
         // Dan was ticked present, so sending him away logs a departure. Anna kept her Yes when
         // she was replaced, so her return is logged as an arrival.
         d.Seat(1);
         d.Choose(4);
         d.commands.PlaceChosenDelegate(Column::Delegate, true);  // Dan in for Anna
         d.commands.OrdinaryDelegate();
       },
       kSeats,
       "Yes,No,Yes,Yes,Yes\n",
       "1@1 Arrived, 3@3 Arrived, 1@1 Departed, 4@1 Arrived, 4@1 Departed, 1@1 Arrived\n",
       {}},
      {"ordinary delegate back, absent: no arrival whatever came before",
       [](EditorData& d) {
         // Eve's placement counted as an arrival. Bo is absent, so only her departure may follow,
         // with no line for him.
         d.Seat(2);
         d.Choose(5);
         d.commands.PlaceChosenDelegate(Column::Delegate);  // leaves arrivalCounts set
         d.commands.OrdinaryDelegate();
       },
       kSeats,
       kPresence,
       "1@1 Arrived, 3@3 Arrived, 5@2 Arrived, 5@2 Departed\n",
       {}},
      {"ordinary delegate already in this seat",
       [](EditorData& d) {
         d.Seat(3);
         d.commands.OrdinaryDelegate();
       },
       kSeats,
       kPresence,
       kLog,
       {"Delegate is already used at seat 3!"}},
      {"no delegate during a conference logs a present delegate's departure",
       [](EditorData& d) {
         // Cai is present: his seat empties, his mark becomes No and his departure is logged. Bo
         // is absent, so his seat empties without a log line.
         d.Seat(3);
         d.commands.NoDelegate(Column::Delegate);
         d.Seat(2);
         d.commands.NoDelegate(Column::Delegate);
       },
       "1:1,2:-,3:-,4:-\n",
       "Yes,No,No,No,Yes\n",
       "1@1 Arrived, 3@3 Arrived, 3@3 Departed\n",
       {}},
      {"no delegate in the ordinary column logs nothing",
       [](EditorData& d) {
         d.Seat(1);
         d.commands.NoDelegate(Column::Ordinary);
       },
       kSeats,
       kPresence,
       kLog,
       {}},
      {"placing an ordinary delegate during a conference is refused",
       [](EditorData& d) {
         d.Seat(4);
         d.Choose(4);
         d.commands.PlaceChosenDelegate(Column::Ordinary);
       },
       kSeats,
       kPresence,
       kLog,
       {"Ordinary delegate can not be editet during a conference!"}},
      {"placing an ordinary delegate twice",
       [](EditorData& d) {
         // Without a running conference the command gets past the first refusal and reaches the
         // check for duplicates, where Bo is already the ordinary delegate of seat 2.
         d.host.status.SetConferenceState(0);
         d.Seat(4);
         d.Choose(2);
         d.commands.PlaceChosenDelegate(Column::Ordinary);
       },
       kSeats,
       kPresence,
       kLog,
       {"Ordinary delegate is already used at seat 2!"}},
      {"all delegates present, declined",
       [](EditorData& d) {
         d.boxes.answers = {kModalNo};
         d.commands.AllDelegatesPresent();
       },
       kSeats,
       kPresence,
       kLog,
       {"Mark all delegates as present?"}},
      {"all delegates present: the seats' ordinary delegates",
       [](EditorData& d) { d.commands.AllDelegatesPresent(); },
       kSeats,
       "Yes,Yes,Yes,No,Yes\n",
       kLog,
       {"Mark all delegates as present?"}},
      {"erase seat, declined and accepted",
       [](EditorData& d) {
         // One answer is queued for two questions. The first is declined, and the second takes the
         // recorder's default, which accepts and removes seat 2 from the list.
         d.Seat(2);
         d.boxes.answers = {kModalNo};
         d.commands.EraseSeat();
         d.commands.EraseSeat();
       },
       "1:1,3:3,4:-\n",
       kPresence,
       kLog,
       {"Erase the record?", "Erase the record?"}},
      {"present toggled by double-click, and refused without a unit",
       [](EditorData& d) {
         d.Seat(1);
         d.commands.TogglePresent();  // Anna leaves
         d.Seat(2);
         d.commands.TogglePresent();  // Bo arrives
         // The cursor stays on seat 2, so both toggles after this act on Bo, first with him
         // present and then absent.
         d.ForceSeat(2, "DelegateUnitID", 0);
         d.commands.TogglePresent();  // Bo leaves: no unit needed to leave
         d.commands.TogglePresent();  // and cannot come back without one
         d.Seat(4);
         d.commands.TogglePresent();  // nobody
       },
       kSeats,
       "No,No,Yes,No,Yes\n",
       "1@1 Arrived, 3@3 Arrived, 1@1 Departed, 2@2 Arrived, 2@2 Departed\n",
       {"Can not be present without a valid unit-ID!"}},
  });
}

// The limit is a seat number: with 3 set, seat 3 is refused silently while seat 1 can still be
// switched on and off.
TEST(TSeatingCommands, VotingToggleRespectsTheLimitAndTheWeight) {
  EditorData data;
  auto voting = [&] {
    return data.Db("Seating.DB", "SELECT group_concat(Voting, ',') FROM (SELECT * FROM Seating ORDER BY SeatNumber)");
  };
  const std::string before = voting();
  data.host.noVoteFrom = 3;
  data.Seat(3);
  data.commands.ToggleVoting();
  EXPECT_EQ(voting(), before) << "beyond the voting limit nothing changes";
  data.Seat(1);
  data.commands.ToggleVoting();
  EXPECT_EQ(voting(), "Yes,No,No,No\n");
  data.commands.ToggleVoting();
  EXPECT_EQ(voting(), "No,No,No,No\n");
  // With 0 the limit no longer applies, so seat 4 gets as far as the vote weight and is refused
  // there with a message.
  data.host.noVoteFrom = 0;
  data.Seat(4);
  data.commands.ToggleVoting();
  EXPECT_EQ(data.boxes.Texts(), std::vector<std::string>{"Cannot vote with vote weight 0"});
}

// The floor commands on the chosen seat's unit reach the engine: a unit not
// speaking gets its microphone or its place in a list; a unit on a channel
// is shut down only when the operator says yes, and gets no list place.
TEST(TSeatingCommands, FloorCommandsReachTheEngineForTheSeatsUnit) {
  // Local names for the three commands, so the table can state which one the switch below calls.
  enum Command { Microphone, SpeakerList, ReplyList };
  const struct {
    const char* name;
    Command command;
    bool onChannel;
    int answer;
    std::vector<std::string> calls;
    int boxes;
  } cases[] = {
      {"microphone", Microphone, false, kModalYes, {"ActivateMicrophone 1002"}, 0},
      {"microphone of a speaker, yes", Microphone, true, kModalYes, {"SendUnitKey 1002 0"}, 1},
      {"microphone of a speaker, no", Microphone, true, kModalNo, {}, 1},
      {"speaker list", SpeakerList, false, kModalYes, {"PlaceInSpeakerList 1002"}, 0},
      {"speaker list of a speaker", SpeakerList, true, kModalYes, {}, 1},
      {"reply list", ReplyList, false, kModalYes, {"PlaceInReplyList 1002"}, 0},
      {"reply list of a speaker", ReplyList, true, kModalYes, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorData d;
    test::FakeConferenceEngine engine;
    // The fixture's own commands object has no engine. This one shares its tables, hosts and
    // pending state and adds the recording engine.
    TSeatingCommands commands{*d.dm1, d.host, d.seatingHost, d.host.pending, &engine};
    // Seat 2 holds unit 1002, so this makes its delegate a speaker before the command runs.
    if (c.onChannel) d.seatingHost.channels[2] = 1002;
    // Queued even for cases that expect no box. The count of boxes at the end tells whether the
    // question was asked.
    d.boxes.answers.push_back(c.answer);
    d.Seat(2);
    switch (c.command) {
      case Microphone: commands.ActivateMicrophone(); break;
      case SpeakerList: commands.PlaceInSpeakerList(); break;
      case ReplyList: commands.PlaceInReplyList(); break;
    }
    // The whole list is compared. For a speaker, yes to the microphone question sends one unit
    // key, while the list commands ask their question and send nothing.
    EXPECT_EQ(engine.calls, c.calls);
    EXPECT_EQ(static_cast<int>(d.boxes.boxes.size()), c.boxes);
  }
}

}  // namespace
}  // namespace vandrel
