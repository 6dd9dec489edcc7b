// make-demo: fills the standard database of the data root the program uses
// (from XDG_DATA_HOME, as the program finds it) with a meeting to show: 48
// named delegates on the seats of units 1001 to 1048, their organisations,
// functions, vote weights and short speaking times, an agenda of a few
// matters and a seating picture of the hall. Made from code, so that no
// database file is kept anywhere.

#include <QCoreApplication>
#include <QString>
#include <QTime>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "database/DataModule2.h"
#include "database/DatabaseFolders.h"
#include "database/FsFileOp.h"
#include "platform/tables/Table.h"

namespace {

namespace fs = std::filesystem;
using namespace vandrel;

// Sets up the data root and its databases, then writes linked demo records and one saved view.
// Fill does the work in a fixed order: folders first, then the check for existing delegates, then
// the name tables, then a delegate and its seat in turn, and last the agenda and the picture. The
// seat's index drives the names, numbers, weights and positions by plain arithmetic, so each run
// on an empty database gives the same meeting. main only handles the arguments and turns
// exceptions into an exit code.
const char* const kUsage =
    "usage: make-demo\n"
    "\n"
    "Fills the standard database of the program's data root (found from\n"
    "XDG_DATA_HOME as the program finds it, made there if missing) with a\n"
    "meeting to show: 48 named delegates seated at the delegate units 1001 to\n"
    "1048, organisations, functions, vote weights, short speaking times, an\n"
    "agenda and a seating picture. A database that holds delegates already is\n"
    "left alone.\n"
    "  --help   show this text\n";

// These three belong together: units run from 1001 to 1001 + 47 = 1048, and 48 seats at 12 a row
// make four rows. A different count also needs a look at the name lists and the size of the
// picture.
constexpr int kSeats = 48;
constexpr int kFirstUnit = 1001;
constexpr int kSeatsPerRow = 12;

// Twelve first names and four last names give exactly 48 pairs, one for each seat. The index
// arithmetic in Fill uses these lengths as plain numbers.
const char* const kFirstNames[] = {"Anna",  "Bjorn", "Clara", "David", "Elin",  "Farid",
                                   "Greta", "Hugo",  "Ines",  "Jonas", "Karin", "Lars"};
const char* const kLastNames[] = {"Berg", "Lund", "Holm", "Strand"};
const char* const kOrganisations[] = {"Harbour Party", "Valley Alliance", "Green List", "Independents"};
const char* const kFunctions[] = {"Chair", "Vice chair", "Secretary", "Member"};
const char* const kMatters[] = {"Opening of the meeting and the agenda", "Minutes of the last meeting",
                                "Budget for the coming year", "New harbour bridge", "Any other business"};

// Follows the Linux link to the running executable and takes its folder. If the link can't be
// read, the current folder is used instead, without an exception.
fs::path ProgramFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

// The folder and file name have to be set before Open, which uses them to find the table.
void OpenTable(Table& table, const fs::path& folder, const std::string& file) {
  table.SetDatabaseName(folder);
  table.SetTableName(file);
  table.Open();
}

// Adds one posted record per name. The pointer carries no length, so count must not exceed the
// number of names in the array.
void AddNamed(Table& table, const char* field, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    table.Append();
    table.SetFieldValue(field, QString::fromUtf8(names[i]));
    table.Post();
  }
}

// A seat of the picture: the Present square, and the vote lamps (Yes, No,
// Abstain) drawn in one place inside it.
GEVrsSeat SeatSymbol(std::uint32_t x, std::uint32_t y) {
  // Object 0 is the square and objects 1 to 3 are the lamps, so the lamp loop starts at 1 and
  // takes its colour at o - 1.
  GEVrsSeat seat;
  seat.SetShape(0, 1);
  seat.SetXSize(0, 40);
  seat.SetYSize(0, 40);
  seat.SetXPos(0, x);
  seat.SetYPos(0, y);
  seat.SetONColor(0, 0xC08040);  // blue-grey when present
  seat.SetOFFColor(0, 0xC0C0C0);
  const Color voteColors[] = {0x00C000, 0x0000E0, 0x00D0F0};  // green, red, yellow (blue-green-red order)
  for (int o = 1; o <= 3; ++o) {
    seat.SetShape(o, o == 1 ? 3 : ~3);
    seat.SetXSize(o, 24);
    seat.SetYSize(o, 24);
    // Centres the lamp in the square: (40 - 24) / 2 = 8 on each side.
    seat.SetXPos(o, x + 8);
    seat.SetYPos(o, y + 8);
    seat.SetONColor(o, voteColors[o - 1]);
    seat.SetOFFColor(o, 0xC0C0C0);
  }
  return seat;
}

int Fill() {
  DatabaseLocations locations = DatabaseLocations::FromSystem();
  // Set before DatabaseFolders is built from the locations, so that the folders are worked out
  // with this program's own place.
  locations.programFolder = ProgramFolder();
  DatabaseFolders folders(locations);
  // The data root has to be there before the databases are set up in it.
  folders.SetUpDataRoot();
  TFsFileOperation fileOperation;
  // Only a problem marked as an error stops the run; others are passed over without a message.
  for (const DatabaseSetupProblem& problem : folders.SetUpDatabases(fileOperation, nullptr))
    if (problem.error) {
      std::fprintf(stderr, "make-demo: %s\n", problem.text.c_str());
      return 1;
    }
  const fs::path database = folders.DatabaseFolder;

  // Declared before the tables that refer to it, so it is destroyed after them.
  TableSession session;
  Table delegates(session), seating(session), organisations(session), functions(session), agenda(session);
  OpenTable(delegates, database, "Delegate.DB");
  // Checked before the first record is written, so a refused run adds none. It also means that a
  // second run stops here instead of doubling the delegates.
  if (delegates.RecordCount() > 0) {
    std::fprintf(stderr, "make-demo: %s holds delegates already; it is left as it is\n", database.c_str());
    return 1;
  }
  OpenTable(seating, database, "Seating.DB");
  OpenTable(organisations, database, "Organisation.db");
  OpenTable(functions, database, "Function.db");
  OpenTable(agenda, database, "Agenda.db");

  AddNamed(organisations, "OrganisationName", kOrganisations, 4);
  AddNamed(functions, "FunctionName", kFunctions, 4);
  for (int i = 0; i < kSeats; ++i) {
    // The chair and the officers sit on the first seats.
    const int function = i < 3 ? i : 3;
    delegates.Append();
    delegates.SetFieldValue("FirstName", QString::fromUtf8(kFirstNames[i % 12]));
    // The i / 12 term moves the last name on by one in each round of first names. Anna comes at 0,
    // 12, 24 and 36 and gets last names 0, 1, 2 and 3; without the term she would be Anna Berg
    // four times.
    delegates.SetFieldValue("LastName", QString::fromUtf8(kLastNames[(i / 12 + i) % 4]));
    // Integer division makes the index grow by 2 or 3 per seat, so neighbours never share an
    // organisation: seats 0 to 4 give 0, 2, 0, 3, 1.
    delegates.SetFieldValue("Organisation", QString::fromUtf8(kOrganisations[(i * 7 / 3) % 4]));
    delegates.SetFieldValue("DelFunction", QString::fromUtf8(kFunctions[function]));
    delegates.SetFieldValue("OrderNumber", i + 1);
    delegates.SetFieldValue("IDNumber", 1000 + i + 1);
    delegates.SetFieldValue("Present", QStringLiteral("Yes"));
    // The chair counts double, so the 48 delegates hold a total weight of 2 + 47 = 49.
    delegates.SetFieldValue("VoteWeight", function == 0 ? 2.0 : 1.0);
    // Short turns, so that the floor moves while the demo is watched.
    delegates.SetFieldValue("SpeakingTime", QTime(0, 0, 20 + (i % 3) * 5));
    delegates.SetFieldValue("ReplyTime", QTime(0, 0, 10));
    delegates.Post();
    // The ID is not set by this code, so it is read back from the posted record. The seating row
    // below needs it to point at this delegate.
    const int id = delegates.FieldByName("DelegateID").toInt();
    seating.Append();
    seating.SetFieldValue("SeatNumber", i + 1);
    seating.SetFieldValue("DelegateUnitID", kFirstUnit + i);
    // Both delegate fields get the same ID: the seat is taken by its ordinary delegate.
    seating.SetFieldValue("OrdinaryDelegateID", id);
    seating.SetFieldValue("DelegateID", id);
    seating.SetFieldValue("Present", QStringLiteral("Yes"));
    seating.SetFieldValue("Voting", QStringLiteral("Yes"));
    seating.SetFieldValue("CameraPreset", i + 1);
    seating.Post();
  }
  for (int i = 0; i < static_cast<int>(std::size(kMatters)); ++i) {
    agenda.Append();
    agenda.SetFieldValue("MatterOrderNumber", QString::number(i + 1));
    agenda.SetFieldValue("Matter", QString::fromUtf8(kMatters[i]));
    agenda.SetFieldValue("VotingYesDescription", QStringLiteral("For"));
    agenda.SetFieldValue("VotingNoDescription", QStringLiteral("Against"));
    agenda.Post();
  }

  // The hall: four rows of twelve seats facing the chair's table.
  std::vector<vrsviews> views;
  TDM2 pictures(session, folders.DataRoot, locations.programFolder, QStringLiteral("Standard"), 0, views);
  // The constructor gives no result of its own, so its failure is read from LastError before the
  // object is used.
  if (!pictures.LastError().empty()) {
    std::fprintf(stderr, "make-demo: %s\n", pictures.LastError().c_str());
    return 1;
  }
  SeatMap seats;
  for (int i = 0; i < kSeats; ++i) {
    const auto column = static_cast<std::uint32_t>(i % kSeatsPerRow),
               row = static_cast<std::uint32_t>(i / kSeatsPerRow);
    // Keys are seat numbers from 1, as in the seating table. Seat 48 is column 11, row 3, so it
    // lies at x = 40 + 660 = 700 and y = 60 + 210 = 270; its 40-wide square ends at 740 and 310,
    // inside the view of 800 by 380.
    seats.emplace(i + 1, SeatSymbol(40 + column * 60, 60 + row * 70));
  }
  TDM2::SavedView hall;
  hall.name = QStringLiteral("Hall");
  hall.width = 800;
  hall.height = 380;
  hall.backgroundColor = 0xF0F0F0;
  pictures.SaveCurrentView(hall, seats);
  std::printf("make-demo: %d delegates in %s\n", kSeats, database.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "make-demo: unknown argument %s\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  QCoreApplication application(argc, argv);
  // Exceptions from the folders, tables or picture end here as a message and exit code 1, the same
  // code as the failures Fill reports itself.
  try {
    return Fill();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-demo: %s\n", error.what());
    return 1;
  }
}
