/*
 * Drives TDM2 over real table files in a data root of its own and checks the outcome from outside,
 * by running SQL on the same files. A test builds a PictureStore, opens the module on it, works
 * with views, seat pictures or camera presets, then compares the files and what a reload returns.
 * Seats() makes the pictures and ExpectSameSeats() compares them after a round trip. Where SQL
 * changes a table that is already open, the table has to be refreshed before the next load. Two
 * tests break a save part-way, by a write fault and by a kill, and expect one whole picture, old
 * or new.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "tests/database/DataModuleFixture.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// A data root holding the seating-picture tables only (the camera tables
// come from the templates) and a program folder with the templates.
struct PictureStore {
  // Members are destroyed in reverse order, so dm2, declared last, goes before the session and the
  // view list it was built with.
  TableSession session;
  fs::path programFolder = test::MakeProgramFolder();
  fs::path dataRoot = test::MakePictureRoot();
  std::vector<vrsviews> viewList;
  std::unique_ptr<TDM2> dm2;

  // Constructing the module is the start-up under test: it prepares the tables and fills viewList.
  // A start that cannot make its tables still returns an object, so callers look at Active() and
  // LastError() instead of catching an exception.
  TDM2& Open(std::int32_t selected = 0) {
    // On a second call the new module is built on the same session before the old one is
    // destroyed, because the assignment runs after make_unique.
    dm2 = std::make_unique<TDM2>(session, dataRoot, programFolder, "Standard", selected, viewList);
    return *dm2;
  }
  // Works on the file itself, not through dm2, so it shows what was really stored.
  std::string Db(const char* file, const std::string& sql) const { return test::Sqlite(dataRoot / file, sql); }
};

// Seat numbers are even, so a lookup by position instead of by number shows up: Seats(3, 0) has
// the keys 2, 4 and 6. The seed shifts only XPos, which makes two maps of the same size differ;
// with seed 1, seat 2 sits at 31 and seat 4 at 61.
SeatMap Seats(int count, int seed) {
  SeatMap map;
  for (int n = 1; n <= count; ++n) {
    GEVrsSeat seat;
    for (int o = 0; o < GEVrsSeat::kObjectCount; ++o) {
      seat.SetShape(o, o);
      // The width grows with the seat while the height stays 12. For object 1, whose shape is 1,
      // the height wins: seat 2 is given 11 by 12 and is stored as 12 by 12.
      seat.SetXSize(o, static_cast<std::uint32_t>(10 + n));
      seat.SetYSize(o, 12);
      seat.SetXPos(o, static_cast<std::uint32_t>(n * 30 + seed));
      seat.SetYPos(o, static_cast<std::uint32_t>(o * 7));
      seat.SetAngle(o, 45);
      seat.SetONColor(o, static_cast<Color>(0xff0000 + o));
      seat.SetOFFColor(o, 0x00ff00);
      seat.SetONOutlineColor(o, 0x0000ff);
      seat.SetONOutlineThickness(o, 1);
      seat.SetOFFOutlineColor(o, 0x808080);
      seat.SetOFFOutlineThickness(o, 2);
    }
    seat.MarkLoaded();
    map.emplace(static_cast<std::uint32_t>(n * 2), seat);
  }
  return map;
}

// Equal sizes and finding each number of a in b together mean that both maps hold the same seats.
// Only the objects are compared, not the loaded flag. A failed ASSERT leaves just this helper, so
// the calling test runs on.
void ExpectSameSeats(const SeatMap& a, const SeatMap& b) {
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [number, seat] : a) {
    auto other = b.find(number);
    ASSERT_NE(other, b.end()) << number;
    for (int o = 0; o < GEVrsSeat::kObjectCount; ++o) EXPECT_EQ(seat.Object(o), other->second.Object(o)) << number;
  }
}

TEST(DataModule2Test, FirstStartMakesTheStandardViewAndCopiesOnlyMissingCameraTables) {
  PictureStore store;
  // An existing camera table with a stored position is never replaced.
  fs::copy_file(store.programFolder / "DBTemplates2" / "CameraNumberPreset.DB",
                store.dataRoot / "CameraNumberPreset.DB");
  // The row is written before Open(), so a start that copied the template over this file would
  // lose the 42 that the last check reads back.
  store.Db("CameraNumberPreset.DB", "INSERT INTO CameraNumberPreset (CameraPosition) VALUES (42)");
  TDM2& dm2 = store.Open();
  ASSERT_TRUE(dm2.VRSViewTable.Active()) << dm2.LastError();
  // VRSViews starts empty, so the name handed over by Open() becomes the first row and gets ViewID
  // 1.
  EXPECT_EQ(store.Db("VRSViews.DB", "SELECT ViewID, ViewName FROM VRSViews"), "1|Standard\n");
  ASSERT_EQ(store.viewList.size(), 1u);
  EXPECT_EQ(store.viewList[0].ViewName, "Standard");
  EXPECT_EQ(dm2.CurrentViewID, 1);
  EXPECT_TRUE(fs::exists(store.dataRoot / "VISCAPresets.DB"));
  EXPECT_EQ(store.Db("CameraNumberPreset.DB", "SELECT CameraPosition FROM CameraNumberPreset"), "42\n");
}

TEST(DataModule2Test, AMissingPresetsTemplateIsAClearErrorAndChangesNothing) {
  PictureStore store;
  fs::remove(store.programFolder / "DBTemplates2" / "VISCAPresets.DB");
  TDM2& dm2 = store.Open();
  EXPECT_FALSE(dm2.VRSViewTable.Active());
  EXPECT_NE(dm2.LastError().find("VISCAPresets.DB"), std::string::npos) << dm2.LastError();
  EXPECT_NE(dm2.LastError().find("missing"), std::string::npos) << dm2.LastError();
  EXPECT_FALSE(fs::exists(store.dataRoot / "VISCAPresets.DB"));
  // The default view is not added either when a camera table cannot be made, so the failed start
  // leaves no half-prepared picture data.
  EXPECT_EQ(store.Db("VRSViews.DB", "SELECT count(*) FROM VRSViews"), "0\n");
}

TEST(DataModule2Test, TheViewListFindsTheSelectedViewOrFallsBackToTheFirstByName) {
  PictureStore store;
  // Insertion order gives Hall ViewID 1 and Annex ViewID 2, while the list is sorted by name. The
  // first by name is therefore not the first by ID, and the fallback can be told apart.
  store.Db("VRSViews.DB", "INSERT INTO VRSViews (ViewName) VALUES ('Hall'), ('Annex')");
  struct Case {
    std::int32_t selected;
    bool result;
    const char* current;
  };
  TDM2& dm2 = store.Open();
  // The result says whether the requested view was found: 99 gives false and falls back to Annex.
  // The value -1 also falls back to Annex but counts as success.
  for (Case c : {Case{1, true, "Hall"}, Case{2, true, "Annex"}, Case{99, false, "Annex"}, Case{-1, true, "Annex"}}) {
    SCOPED_TRACE(c.selected);
    EXPECT_EQ(dm2.LoadViewList(store.viewList, c.selected), c.result);
    ASSERT_EQ(store.viewList.size(), 2u);
    EXPECT_EQ(store.viewList[0].ViewName, "Annex");
    EXPECT_EQ(dm2.VRSViewTable.FieldByName("ViewName").toString(), c.current);
    EXPECT_EQ(dm2.CurrentViewID, dm2.VRSViewTable.FieldByName("ViewID").toInt());
  }
  // SelectView() returns the selected ID, or 0 for an unknown one. A 0 does not mean that nothing
  // moved: asking for 77 takes the module from Hall (1) to Annex (2).
  EXPECT_EQ(dm2.SelectView(1), 1);
  EXPECT_EQ(dm2.CurrentViewID, 1);
  EXPECT_EQ(dm2.SelectView(77), 0);
  EXPECT_EQ(dm2.CurrentViewID, 2);
}

TEST(DataModule2Test, CopyingAThirtySeatViewWritesOneHundredTwentyRowsAndLeavesTheOldOnes) {
  PictureStore store;
  TDM2& dm2 = store.Open();
  dm2.VRSViewTable.Edit();
  dm2.VRSViewTable.SetFieldValue("Width", 800);
  dm2.VRSViewTable.SetFieldValue("BackgroundImage", QString("hall.bmp"));
  dm2.VRSViewTable.Post();
  // Thirty seats with four objects each make the 120 rows, numbered 0 to 3 within a seat.
  const SeatMap seats = Seats(30, 3);
  dm2.SaveSeatMap(seats);
  // Taking the rowid along means the later comparison also notices old rows that were deleted and
  // written again under other ids.
  const std::string oldRows = store.Db("VRSObjects.DB", "SELECT rowid, * FROM VRSObjects WHERE ViewID = 1");
  EXPECT_EQ(store.Db("VRSObjects.DB", "SELECT count(*), min(Object), max(Object) FROM VRSObjects"), "120|0|3\n");

  // The new view becomes the current one, so the LoadSeatMap() below reads the copy and not view
  // 1.
  const std::int32_t copy = dm2.AddView("Copy", true);
  EXPECT_EQ(copy, 2);
  EXPECT_EQ(dm2.CurrentViewID, copy);
  EXPECT_EQ(store.Db("VRSObjects.DB", "SELECT count(*) FROM VRSObjects WHERE ViewID = 2"), "120\n");
  EXPECT_EQ(store.Db("VRSObjects.DB", "SELECT rowid, * FROM VRSObjects WHERE ViewID = 1"), oldRows);
  EXPECT_EQ(store.Db("VRSViews.DB", "SELECT ViewName, Width, BackgroundImage FROM VRSViews WHERE ViewID = 2"),
            "Copy|800|hall.bmp\n");
  SeatMap loaded;
  dm2.LoadSeatMap(loaded, false);
  ExpectSameSeats(loaded, seats);
  for (const auto& [number, seat] : loaded) EXPECT_TRUE(seat.Loaded()) << number;

  // Without the copy flag the new view is empty.
  dm2.AddView("Bare", false);
  // The map still holds the thirty seats of the load above, so an empty result also shows that
  // LoadSeatMap() clears what it is given.
  dm2.LoadSeatMap(loaded, false);
  EXPECT_TRUE(loaded.empty());
}

TEST(DataModule2Test, AnEmptyViewNameIsRefusedAndTheTablesStayAsTheyWere) {
  PictureStore store;
  TDM2& dm2 = store.Open();
  // A name of blanks counts as empty. The refusal has to come before any write, since the checks
  // below expect one view and an unchanged current view.
  for (const char* name : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + name + "'");
    EXPECT_THROW(dm2.AddView(name, true), DatabaseError);
  }
  EXPECT_EQ(store.Db("VRSViews.DB", "SELECT ViewID, ViewName FROM VRSViews"), "1|Standard\n");
  EXPECT_EQ(dm2.CurrentViewID, 1);
}

TEST(DataModule2Test, DeletingTheOnlyViewEmptiesTheTablesOfIt) {
  PictureStore store;
  TDM2& dm2 = store.Open();
  dm2.SaveSeatMap(Seats(3, 0));
  // Deleting a view takes its seat rows along, here 3 seats times 4 objects. With no view left to
  // move to, CurrentViewID becomes 0.
  dm2.DeleteCurrentView();
  EXPECT_EQ(dm2.CurrentViewID, 0);
  EXPECT_EQ(store.Db("VRSViews.DB", "SELECT count(*) FROM VRSViews"), "0\n");
  EXPECT_EQ(store.Db("VRSObjects.DB", "SELECT count(*) FROM VRSObjects"), "0\n");
}

TEST(DataModule2Test, AFailedSaveLeavesTheOldPictureWhole) {
  PictureStore store;
  TDM2& dm2 = store.Open();
  const SeatMap old = Seats(20, 1);
  dm2.SaveSeatMap(old);
  const std::string before = store.Db("VRSObjects.DB", "SELECT * FROM VRSObjects ORDER BY rowid");
  // Removes the hook even when an exception ends the test early. The hook refers to the loop's
  // local write counter, so it must not outlive this test.
  struct HookGuard {
    ~HookGuard() { SetFileFaultHook({}); }
  } guard;
  // The number of writes to the table file that succeed before the fault: 0 fails the first write,
  // 3 the fourth.
  for (int allowed : {0, 1, 3}) {
    SCOPED_TRACE(allowed);
    int writes = 0;
    const std::string target = (store.dataRoot / "VRSObjects.DB").string();
    SetFileFaultHook([&writes, allowed, target](const fs::path& path) {
      // The whole path must match, so writes to other files, such as a journal beside the table,
      // neither count nor fail.
      if (path.string() != target) return FileFault::None;
      // With allowed at 1, the first write compares 0 < 1 and passes; the second compares 1 < 1
      // and fails, as do later ones.
      return writes++ < allowed ? FileFault::None : FileFault::WriteError;
    });
    // The new picture differs in seat count and in positions, so a mixture of both would fail the
    // comparison with the old one.
    EXPECT_THROW(dm2.SaveSeatMap(Seats(25, 9)), DatabaseError);
    SetFileFaultHook({});
    SeatMap loaded;
    // Makes the load below read the stored rows again instead of whatever the open table kept from
    // the failed save.
    dm2.VRSObjectTable.Refresh();
    dm2.LoadSeatMap(loaded, false);
    ExpectSameSeats(loaded, old);
    EXPECT_EQ(store.Db("VRSObjects.DB", "SELECT * FROM VRSObjects ORDER BY rowid"), before);
  }
  // And the next save goes through.
  const SeatMap fresh = Seats(5, 4);
  // Five seats replace twenty, so the save must also drop the rows of the other fifteen.
  dm2.SaveSeatMap(fresh);
  SeatMap loaded;
  dm2.LoadSeatMap(loaded, true);
  ExpectSameSeats(loaded, fresh);
}

TEST(DataModule2Test, SeatsSaveInSeatAndObjectOrderAndLoadByTheSeatAndObjectEachRowNames) {
  PictureStore store;
  TDM2& dm2 = store.Open();
  SeatMap seats = Seats(3, 0);
  // A square keeps its stored height as both sizes; a moved-off position and
  // a system colour keep their 32 bits.
  GEVrsSeat& first = seats.begin()->second;
  first.SetXPos(2, static_cast<std::uint32_t>(-7));
  first.SetONColor(2, 0xFF00000F);
  dm2.SaveSeatMap(seats);
  // There is no ORDER BY, so the text follows the order in which the rows lie in the table, which
  // is the order they were saved in.
  EXPECT_EQ(store.Db("VRSObjects.DB", "SELECT group_concat(Seat || ':' || Object, ' ') FROM VRSObjects"),
            "2:0 2:1 2:2 2:3 4:0 4:1 4:2 4:3 6:0 6:1 6:2 6:3\n");
  // The columns hold signed 32-bit numbers: 4294967289 is stored as -7, and 0xFF00000F as
  // 4278190095 - 4294967296 = -16777201.
  EXPECT_EQ(store.Db("VRSObjects.DB", "SELECT XPos, ONColor FROM VRSObjects WHERE Seat = 2 AND Object = 2"),
            std::to_string(-7) + "|" + std::to_string(static_cast<std::int32_t>(0xFF00000F)) + "\n");
  EXPECT_EQ(store.Db("VRSObjects.DB", "SELECT XSize, YSize FROM VRSObjects WHERE Seat = 2 AND Object = 1"), "12|12\n");

  // A row gone, a stray object and rows out of order shift no seat.
  store.Db("VRSObjects.DB",
           "DELETE FROM VRSObjects WHERE Seat = 4 AND Object = 1;"
           "INSERT INTO VRSObjects (ViewID, Seat, Object, XSize, Shape) VALUES (1, 6, 7, 99, 1);"
           "UPDATE VRSObjects SET XSize = 20 WHERE Seat = 6 AND Object = 3;");
  dm2.VRSObjectTable.Refresh();
  SeatMap loaded;
  dm2.LoadSeatMap(loaded, false);
  // The deleted row was the sixth of twelve, so a load that counted rows would put the later
  // objects one place off. The stray object 7 lies outside 0 to 3 and is ignored; seat 4 still
  // counts as loaded with three rows.
  ASSERT_EQ(loaded.size(), 3u);
  for (const auto& [number, seat] : loaded) EXPECT_TRUE(seat.Loaded()) << number;
  EXPECT_EQ(loaded.at(2).Object(2), seats.at(2).Object(2));
  EXPECT_EQ(loaded.at(4).GetShape(1), 0);  // its row is gone: not used
  EXPECT_EQ(loaded.at(4).Object(2), seats.at(4).Object(2));
  EXPECT_EQ(loaded.at(6).GetXSize(3), 20u);
  EXPECT_EQ(loaded.at(6).Object(0), seats.at(6).Object(0));
}

TEST(DataModule2Test, CameraPresetsRoundTripSignedAndUnsignedSixteenBitValues) {
  PictureStore store;
  TDM2& dm2 = store.Open();
  Table& t = dm2.VISCAPresetTable;
  // An empty table: nothing to locate, nothing stored.
  EXPECT_FALSE(dm2.LocateVISCAPosition(0, false));
  dm2.StoreVISCAPreset(1, 1, 1, 1);
  EXPECT_EQ(t.RecordCount(), 0);
  for (int position : {-1, 0, 1, 2}) {
    t.Append();
    t.SetFieldValue("VISCAPosition", position);
    t.Post();
  }
  struct Case {
    int camera;
    std::uint16_t zoom;
    std::int16_t pan, tilt;
  };
  // The values sit at the edges of both types: 65535 and 32768 do not fit a signed 16-bit number,
  // and -32768 does not fit an unsigned one.
  const std::vector<Case> cases{
      {1, 0, 0, 0}, {2, 65535, -32768, 32767}, {3, 32768, -1, 1}, {7, 40000, 32767, -32768}, {4, 1, -300, 200}};
  ASSERT_TRUE(dm2.LocateVISCAPosition(1, false));
  // All five presets go into the one row for position 1, each camera in its own columns, so a
  // store must leave the other cameras' values alone.
  for (const Case& c : cases) dm2.StoreVISCAPreset(c.camera, c.zoom, c.pan, c.tilt);
  // With false the call moves to the position found; with true it only reports whether the
  // position exists, so the current row is still -1 afterwards.
  ASSERT_TRUE(dm2.LocateVISCAPosition(-1, false));
  ASSERT_TRUE(dm2.LocateVISCAPosition(1, true));
  EXPECT_EQ(t.FieldByName("VISCAPosition").toInt(), -1);  // kept its place
  // Ten steps from the first of four rows stop at the last one, position 2. One step back then
  // lands on position 1, the row holding the presets that are read next.
  dm2.MoveVISCAPresetForward(10);
  EXPECT_EQ(t.FieldByName("VISCAPosition").toInt(), 2);
  dm2.MoveVISCAPresetBack(1);
  EXPECT_EQ(t.FieldByName("VISCAPosition").toInt(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    // No case uses 7, so an output that the read leaves untouched fails the comparison.
    std::uint16_t zoom = 7;
    std::int16_t pan = 7, tilt = 7;
    dm2.ReadVISCAPreset(c.camera, zoom, pan, tilt);
    EXPECT_EQ(zoom, c.zoom);
    EXPECT_EQ(pan, c.pan);
    EXPECT_EQ(tilt, c.tilt);
  }
  // Camera numbers outside 1..7 change and read nothing.
  dm2.StoreVISCAPreset(8, 9, 9, 9);
  dm2.StoreVISCAPreset(0, 9, 9, 9);
  std::uint16_t zoom = 5;
  std::int16_t pan = 5, tilt = 5;
  dm2.ReadVISCAPreset(8, zoom, pan, tilt);
  EXPECT_EQ(zoom, 5);
  dm2.ClearVISCAPresetProgrammed(2);
  // Clearing camera 2 resets only its flag; the stored zoom and pan stay. Camera 5 was not stored,
  // so its flag is still NULL.
  EXPECT_EQ(store.Db("VISCAPresets.DB",
                     "SELECT VISCACamOneProgrammed, VISCACamTwoProgrammed, VISCACamTwoZoomPosition, "
                     "VISCACamTwoPanPosition, VISCACamSevenTiltPosition, quote(VISCACamFiveProgrammed) "
                     "FROM VISCAPresets WHERE VISCAPosition = 1"),
            "1|0|65535|-32768|-32768|NULL\n");
  EXPECT_EQ(store.Db("VISCAPresets.DB", "SELECT count(*) FROM VISCAPresets WHERE VISCACamOneProgrammed = 1"), "1\n");
}

// A seating picture saved by a process killed with SIGKILL (a child) half-way
// through its seats or just after the commit: the next start loads the old
// picture and view row whole, or the new ones whole.
TEST(DataModule2Test, AKilledSaveLeavesTheOldOrTheNewPictureWhole) {
  // The flag saved tells which picture the next start must show: the old one if the kill comes
  // before the commit, the new one after it.
  const struct {
    const char* point;
    bool saved;
  } cases[] = {
      {"seating.seat-written#7", false},
      {"seating.view-saved", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    PictureStore store;
    TDM2& dm2 = store.Open();
    const SeatMap old = Seats(20, 1), fresh = Seats(12, 5);
    dm2.SaveCurrentView({"Standard", 800, 600, {}, 0xFFFFFF}, old);
    // The statement runs in a child process, so the environment variable and the child's copy of
    // dm2 do not affect the parent, which sees only the files left behind. If the kill point is
    // not reached, _exit(0) ends the child normally and the signal check fails.
    EXPECT_EXIT(
        {
          ::setenv("VANDREL_KILL_POINT", c.point, 1);
          ReadKillPointsFromEnvironment();
          dm2.SaveCurrentView({"Hall", 1024, 700, {}, 0x00FF00}, fresh);
          ::_exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "kill point seating\\.");
    EXPECT_EQ(store.Db("VRSViews.DB", "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(store.Db("VRSObjects.DB", "PRAGMA integrity_check"), "ok\n");
    // Started again: a new session reads the files the kill left.
    store.dm2.reset();
    TableSession again;
    std::vector<vrsviews> views;
    TDM2 next(again, store.dataRoot, store.programFolder, "Standard", 0, views);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].ViewName, c.saved ? "Hall" : "Standard");
    // Views and seats lie in two files, so name, size and seats must all come from the same save.
    // The seat counts, 20 and 12, tell the pictures apart.
    EXPECT_EQ(store.Db("VRSViews.DB", "SELECT Width, Height FROM VRSViews"), c.saved ? "1024|700\n" : "800|600\n");
    SeatMap loaded;
    next.LoadSeatMap(loaded, true);
    ExpectSameSeats(loaded, c.saved ? fresh : old);
  }
}

}  // namespace
}  // namespace vandrel
