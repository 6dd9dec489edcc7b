// What a camera system start reads from the tables and the settings store.

#include "camera/CameraTrackingSources.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Regstri.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

namespace fs = std::filesystem;

// Works on a private copy, so rows a test appends never reach the template. The returned folder
// serves as the database name; copy_file throws if the file is missing or already there.
fs::path TemplateCopy(const char* folder, const char* file) {
  const fs::path dir = test::MakeTempFolder("sources");
  fs::copy_file(test::BinDir() / folder / file, dir / file);
  return dir;
}

TEST(CameraTrackingSources, UnitPositionsSkipSmallUnitsSeatsWithoutAPositionAndLaterSeatsOfAUnit) {
  TableSession session("Default");
  Table seating(session);
  seating.SetDatabaseName(TemplateCopy("DBTemplates", "Seating.DB"));
  seating.SetTableName("Seating.DB");
  seating.SetIndexName("bySeatNumber");
  seating.Open();
  struct Row {
    int seat;
    qlonglong unit;
    QVariant position;
  };
  // Only seats 1 and 6 survive. Position 0 in seat 4 counts as no position, just like the null in
  // seat 3, while 1000 in seat 6 is still accepted.
  const Row rows[] = {
      {1, 1001, 5},          {2, 999, 6},   // below the first delegate unit
      {3, 1003, QVariant()},                // no camera position
      {4, 1004, 0},          {5, 1001, 7},  // the unit's second seat
      {6, 1006, 1000},
  };
  for (const Row& r : rows) {
    seating.Append();
    seating.SetFieldValue("SeatNumber", r.seat);
    seating.SetFieldValue("DelegateUnitID", r.unit);
    seating.SetFieldValue("CameraPreset", r.position);
    seating.Post();
  }
  // Parks the cursor on a middle row, so a load that ends on the first or last row would fail the
  // check below.
  seating.First();
  seating.Next();
  seating.Next();  // on seat 3
  const auto units = LoadUnitPositions(seating);
  // Unit 1001 keeps 5 from seat 1, not 7 from seat 5.
  EXPECT_EQ(units, (std::map<std::uint32_t, unsigned>{{1001, 5}, {1006, 1000}}));
  EXPECT_EQ(seating.FieldByName("SeatNumber").toInt(), 3) << "the seating table stays on its row";
}

TEST(CameraTrackingSources, PresetPositionsKeepVoteNeutralAndEachCamerasValues) {
  TableSession session("Default");
  Table visca(session);
  visca.SetDatabaseName(TemplateCopy("DBTemplates2", "VISCAPresets.DB"));
  visca.SetTableName("VISCAPresets.DB");
  visca.SetIndexName("byPosition");
  visca.Open();
  EXPECT_TRUE(LoadPresetPositions(visca).empty());
  // The first row appended is 12 while the lowest position is -1, so the final check tells index
  // order from append order.
  for (int position : {12, -1, 0}) {
    visca.Append();
    visca.SetFieldValue("VISCAPosition", position);
    visca.SetFieldValue("VISCACamTwoProgrammed", position == 0 ? 0 : 7);
    // 65520 is above the signed 16-bit maximum, so a zoom narrowed to that type would come back as
    // -16.
    visca.SetFieldValue("VISCACamTwoZoomPosition", 0xFFF0);
    visca.SetFieldValue("VISCACamTwoPanPosition", -1234);
    visca.SetFieldValue("VISCACamTwoTiltPosition", position);
    visca.Post();
  }
  const auto presets = LoadPresetPositions(visca);
  ASSERT_EQ(presets.size(), 3u);
  ASSERT_TRUE(presets.count(CAMERA_POSITION_VOTE));
  // Index 1 is camera two, since the array counts from zero.
  const viscapreset::camera& vote = presets.at(CAMERA_POSITION_VOTE).cameras[1];
  EXPECT_TRUE(vote.programmed) << "any value but 0 counts as programmed";
  EXPECT_EQ(vote.zoom, 0xFFF0);
  EXPECT_EQ(vote.pan, -1234);
  EXPECT_EQ(vote.tilt, -1);
  EXPECT_FALSE(presets.at(CAMERA_POSITION_NEUTRAL).cameras[1].programmed);
  // The loop sets no field of camera one, so its slot reads as not programmed.
  EXPECT_FALSE(presets.at(12).cameras[0].programmed);
  EXPECT_EQ(visca.FieldByName("VISCAPosition").toInt(), -1) << "left on the first row";
}

TEST(CameraTrackingSources, SettingsWriteTheirDefaultsAndAreLimited) {
  std::string error;
  const fs::path file = test::MakeTempFolder("settings") / "QVControl.reg";
  ASSERT_TRUE(OpenSettingsRegistry(file, error)) << error;
  CameraSystemSettings s = ReadCameraSystemSettings();
  EXPECT_EQ(s.port, 2);
  EXPECT_EQ(s.speed, 4);
  EXPECT_EQ(s.panSpeed, 9);
  EXPECT_EQ(s.tiltSpeed, 7);
  EXPECT_EQ(s.neutralTimeout, 3);
  EXPECT_EQ(s.mode, 0);
  EXPECT_TRUE(s.brand.empty());
  EXPECT_EQ(SettingsRegistry->ReadInteger("VISCAPanSpeed"), 9) << "the default was written";
  SettingsRegistry->WriteInteger("VISCAPanSpeed", 30);
  SettingsRegistry->WriteInteger("CameraCommunicationRS232Port", 40);
  SettingsRegistry->WriteInteger("VISCAToNeutralTimeout", -1);
  SettingsRegistry->WriteInteger("VISCACameraMode", 5);
  s = ReadCameraSystemSettings();
  // Pan speed 30 is cut to 18, port 40 to 32, and timeout -1 is raised to 0, but mode 5 is not cut
  // to a nearest limit: it turns into -1.
  EXPECT_EQ(s.panSpeed, 18);
  EXPECT_EQ(s.port, 32);
  EXPECT_EQ(s.neutralTimeout, 0);
  EXPECT_EQ(s.mode, -1);
  // SettingsRegistry is global, so it is closed before another test opens its own file.
  CloseSettingsRegistry();
}

}  // namespace
}  // namespace vandrel
