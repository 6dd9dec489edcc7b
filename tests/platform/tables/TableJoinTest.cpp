// Table files of different tables joined to one connection: each is read as
// the table its own file holds.
#include <gtest/gtest.h>

#include "platform/tables/Table.h"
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

}  // namespace
}  // namespace vandrel
