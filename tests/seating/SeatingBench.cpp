// The seating windows' work at the size of a full hall (500 seats, 2,000
// delegates): one substitute action with its log rows and refreshes, the
// roll call's start and cancel (in the connect mode too, which writes every
// seat's unit), and marking the ordinary delegates for the participant list
// in name order.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <functional>

#include "database/DataModule1.h"
#include "database/TableDefinitions.h"
#include "platform/tables/TableSchema.h"
#include "seating/ParticipantLists.h"
#include "seating/RollCall.h"
#include "seating/SeatingCommands.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace {

using namespace vandrel;

struct Host : DataModuleHost {
  ConferenceStatus status;
  PendingSeatEvents pending;
  Host() { status.SetConferenceState(1); }
  const ConferenceStatus& Status() const override { return status; }
  bool SeatingEditorExists() const override { return true; }
  PendingSeatEvents* SeatingEditorPendingEvents() override { return &pending; }
};

struct HallDisplayHost : test::DisplaySeatingHost {
  std::int32_t SelectedView() const override { return 0; }
  bool ClosedVote() const override { return false; }
  std::int32_t NoCastedVoteTreatment() const override { return 0; }
};

// 2,000 delegates, every fourth the ordinary delegate of one of 500 seats
// and seated there, present; written straight into the files.
std::filesystem::path FillHall() {
  const std::filesystem::path folder = test::MakeTables(tables::DatabaseTables(), "hall");
  TableSession session;
  Table delegates(session);
  delegates.SetDatabaseName(folder);
  delegates.SetTableName("Delegate.DB");
  delegates.Open();
  for (int i = 1; i <= test::BenchCount(2000, 200); ++i) {
    delegates.Append();
    delegates.SetFieldValue("FirstName", QStringLiteral("First%1").arg(i));
    delegates.SetFieldValue("LastName", QStringLiteral("Last%1").arg(2001 - i));
    delegates.SetFieldValue("VoteWeight", 1.0);
    delegates.SetFieldValue("Present", QStringLiteral("Yes"));
    delegates.Post();
  }
  Table seats(session);
  seats.SetDatabaseName(folder);
  seats.SetTableName("Seating.DB");
  seats.Open();
  for (int seat = 1; seat <= test::BenchCount(500, 50); ++seat) {
    seats.Append();
    seats.SetFieldValue("SeatNumber", seat);
    seats.SetFieldValue("CameraPreset", seat);
    seats.SetFieldValue("DelegateUnitID", 1000 + seat);
    seats.SetFieldValue("OrdinaryDelegateID", seat * 4);
    seats.SetFieldValue("DelegateID", seat * 4);
    seats.SetFieldValue("Voting", QStringLiteral("Yes"));
    seats.Post();
  }
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  test::PrepareTestEnvironment();
  QApplication app(argc, argv);
  const std::filesystem::path folder = FillHall();
  Host host;
  HallDisplayHost hall;
  TableSession session;
  const DatabaseFolders folders = test::FoldersOf(folder);
  TDM1 dm1(session, host, nullptr, folders);

  TSeatingCommands commands(dm1, host, hall, host.pending, nullptr);
  int round = 0;
  const double substitute = test::MillisecondsOf(
      [&] {
        ++round;
        dm1.SeatingTable.Locate("SeatNumber", round);
        // A free delegate (not a multiple of four) takes the seat.
        dm1.DelegateWorkInSeatingListTable.Locate("DelegateID", round * 4 - 1);
        commands.PlaceChosenDelegate(TSeatingCommands::Column::Delegate, true);
      },
      5);

  TRollCall rollCall(dm1, hall);
  const double start = test::MillisecondsOf([&] { rollCall.StartRollCall(TRollCall::kTraditional); }, 1);
  const double cancel = test::MillisecondsOf([&] { rollCall.RestoreSeats(); }, 1);
  // The connect mode erases every seat's unit at the start and Cancel puts
  // them back: 500 seat rows written each way.
  const double connectStart = test::MillisecondsOf([&] { rollCall.StartRollCall(TRollCall::kConnectUnitID); }, 1);
  const double connectCancel = test::MillisecondsOf([&] { rollCall.RestoreSeats(); }, 1);

  double prepare = 0;
  {
    const auto begin = std::chrono::steady_clock::now();
    NameOrderMarks marks(dm1);
    prepare = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  }

  std::printf("seating_attendance_action %.3f ms\n", substitute);
  std::printf("rollcall_start_500 %.3f ms\n", start);
  std::printf("rollcall_cancel_500 %.3f ms\n", cancel);
  std::printf("rollcall_connect_start_500 %.3f ms\n", connectStart);
  std::printf("rollcall_connect_cancel_500 %.3f ms\n", connectCancel);
  std::printf("participants_by_name_prepare %.3f ms\n", prepare);
  return 0;
}
