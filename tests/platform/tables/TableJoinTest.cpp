// Table files of different tables joined to one connection: each is read as
// the table its own file holds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "platform/tables/TableSchema.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

TEST(TableJoinTest, AJoinedFileOfAnotherTableShowsItsOwnLayoutAndRows) {
  fs::path folder = test::MakeTempFolder("join");
  CreateTableFile(folder,
                  {"Host.db", {{"HostID", FieldType::AutoInc, 0, false}, {"Name", FieldType::String, 8, false}}, {}});
  CreateTableFile(folder, {"Guest.DB",
                           {{"GuestID", FieldType::AutoInc, 0, false}, {"Amount", FieldType::Float, 0, true}},
                           {{"byAmount", {"Amount"}, false, false}}});
  TableSession session;
  session.Join(folder / "Host.db", folder / "Guest.DB");
  Table host(session), guest(session);
  host.SetDatabaseName(folder);
  host.SetTableName("Host.db");
  guest.SetDatabaseName(folder);
  guest.SetTableName("Guest.DB");
  host.Open();
  guest.Open();
  ASSERT_EQ(guest.FieldCount(), 2);
  EXPECT_EQ(guest.Field(1).name, "Amount");
  {
    TableTransaction transaction(session, folder / "Host.db");
    host.Append();
    host.SetFieldValue("Name", "a");
    host.Post();
    guest.Append();
    guest.SetFieldValue("Amount", 2.5);
    guest.Post();
    transaction.Commit();
  }
  EXPECT_EQ(test::RunCommand("sqlite3 '" + (folder / "Guest.DB").string() + "' 'SELECT * FROM Guest'").output,
            "1|2.5\n");
}

// Another user holds the joined file (a write lock, or a read that holds
// every commit of it): a write of the host file alone goes on; one that
// names the joined file too is refused naming that file, not the host, and
// writes neither; under a short write wait its commit is refused after a
// moment and rolled back, and taken once the other user is done.
TEST(TableJoinTest, AWriteTakesOnlyTheLocksOfTheFilesItNamesAndARefusalNamesTheOneHeld) {
  using namespace std::chrono_literals;
  const fs::path folder = test::MakeTempFolder("join");
  CreateTableFile(folder, {"Host.db", {{"HostID", FieldType::AutoInc, 0, false}, {"N", FieldType::Integer}}, {}});
  CreateTableFile(folder, {"Guest.DB", {{"GuestID", FieldType::AutoInc, 0, false}, {"N", FieldType::Integer}}, {}});
  const fs::path hostFile = folder / "Host.db", guestFile = folder / "Guest.DB";
  const auto rows = [&] {
    return test::RunCommand("sqlite3 '" + hostFile.string() + "' 'SELECT count(*) FROM Host'").output + "|" +
           test::RunCommand("sqlite3 '" + guestFile.string() + "' 'SELECT count(*) FROM Guest'").output;
  };
  TableSession session("Default", 400ms);
  session.Join(hostFile, guestFile);
  TableConnection& host = session.Acquire(hostFile);
  TableConnection& guest = session.Acquire(guestFile);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(guestFile.c_str(), &other), SQLITE_OK);
  for (const char* lock : {"BEGIN IMMEDIATE", "BEGIN; SELECT count(*) FROM Guest"}) {
    SCOPED_TRACE(lock);
    ASSERT_EQ(sqlite3_exec(other, lock, nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string before = rows();
    {
      const auto start = std::chrono::steady_clock::now();
      TableTransaction alone(session, hostFile);
      host.Exec("INSERT INTO \"Host\" (N) VALUES (1)");
      alone.Commit();
      EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    }
    const std::string hostWritten = rows();
    EXPECT_NE(hostWritten, before);
    const auto start = std::chrono::steady_clock::now();
    try {
      const ShortWriteLockWait brief;
      TableTransaction both(session, hostFile, {guestFile});
      host.Exec("INSERT INTO \"Host\" (N) VALUES (2)");
      guest.Exec("INSERT INTO " + guest.QualifiedName() + " (N) VALUES (2)");
      both.Commit();
      ADD_FAILURE() << "committed through another user's hold of the joined file";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(error.Failure(), DatabaseFailure::Refused);
      EXPECT_EQ(std::string(error.what()).rfind("Table 'Guest' (" + guestFile.string() + "): ", 0), 0u) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms) << "refused only after the session's wait";
    EXPECT_EQ(rows(), hostWritten) << "a refused write wrote a file";
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    {
      const ShortWriteLockWait brief;
      TableTransaction both(session, hostFile, {guestFile});
      host.Exec("INSERT INTO \"Host\" (N) VALUES (3)");
      guest.Exec("INSERT INTO " + guest.QualifiedName() + " (N) VALUES (3)");
      both.Commit();
    }
  }
  EXPECT_EQ(rows(), "4\n|2\n");
  sqlite3_close(other);
  session.Release(guest);
  session.Release(host);
}

}  // namespace
}  // namespace vandrel
