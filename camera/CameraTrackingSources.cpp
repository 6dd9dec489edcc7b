/*
 * Gathers the values a camera system start needs. The settings come from the registry, each with a
 * default, and pass through one range limit at the end. Each of the three loaders walks its table
 * row by row and returns a container of its own, so tracking can run later without the table. A
 * table that is not active gives an empty container and is not moved.
 */
#include "camera/CameraTrackingSources.h"

#include "database/DataModule2.h"
#include "engine/Regstri.h"
#include "platform/tables/FieldValues.h"
#include "platform/tables/RowGuards.h"
#include "platform/tables/Table.h"

namespace vandrel {

CameraSystemSettings ReadCameraSystemSettings() {
  CameraSystemSettings s;
  s.port = ReadRegistryInteger("CameraCommunicationRS232Port", 2);
  s.speed = ReadRegistryInteger("CameraCommunicationRS232Speed", 4);
  s.dataBits = ReadRegistryInteger("CameraCommunicationRS232Wordlength", 1);
  s.stopBits = ReadRegistryInteger("CameraCommunicationRS232Stopbits", 1);
  s.parity = ReadRegistryInteger("CameraCommunicationRS232Parity", 0);
  s.brand = ReadRegistryString("SelectedCameraSystemBrand", "");
  s.type = ReadRegistryString("SelectedCameraSystemType", "");
  s.panSpeed = ReadRegistryInteger("VISCAPanSpeed", 9);
  s.tiltSpeed = ReadRegistryInteger("VISCATiltSpeed", 7);
  s.neutralTimeout = ReadRegistryInteger("VISCAToNeutralTimeout", 3);
  s.mode = ReadRegistryInteger("VISCACameraMode", 0);
  // A stored integer can lie outside its range, such as a pan speed of 40 where 1 to 18 is
  // allowed, so nothing leaves here before Limited has run.
  return s.Limited();
}

std::map<unsigned, viscapreset> LoadPresetPositions(Table& visca) {
  std::map<unsigned, viscapreset> positions;
  if (!visca.Active() || visca.IsEmpty()) return positions;
  {
    ControlsOff quiet(visca);
    for (visca.First(); !visca.Eof(); visca.Next()) {
      viscapreset p;
      for (int n = TDM2::kFirstCamera; n <= TDM2::kLastCamera; ++n) {
        viscapreset::camera& c = p.cameras[static_cast<std::size_t>(n - 1)];
        c.programmed = IntOf(visca, VISCAFieldName(n, "Programmed")) != 0;
        // Narrowing keeps the low 16 bits: zoom is unsigned, while pan and tilt are signed, so a
        // stored 65436 and a stored -100 both give a pan of -100.
        c.zoom = static_cast<std::uint16_t>(IntOf(visca, VISCAFieldName(n, "ZoomPosition")));
        c.pan = static_cast<std::int16_t>(IntOf(visca, VISCAFieldName(n, "PanPosition")));
        c.tilt = static_cast<std::int16_t>(IntOf(visca, VISCAFieldName(n, "TiltPosition")));
      }
      // A stored -1 turns into 4294967295, which is CAMERA_POSITION_VOTE. With two rows for one
      // position, emplace keeps the first.
      positions.emplace(static_cast<unsigned>(IntOf(visca, "VISCAPosition")), p);
    }
  }
  visca.First();
  return positions;
}

std::map<std::uint32_t, unsigned> LoadUnitPositions(Table& seating) {
  std::map<std::uint32_t, unsigned> units;
  if (!seating.Active()) return units;
  PositionKeeper keep(seating);
  for (seating.First(); !seating.Eof(); seating.Next()) {
    const std::int64_t unit = IntOf(seating, "DelegateUnitID");
    // Taken as a variant because a null has to be told from a number before the test below.
    const QVariant position = seating.FieldByName("CameraPreset");
    // A seat without a camera position gives its unit no camera.
    if (unit < FIRST_DELEGATE_UNIT_ID || unit > UINT32_MAX || position.isNull() || position.toLongLong() < 1) continue;
    units.emplace(static_cast<std::uint32_t>(unit), static_cast<unsigned>(position.toLongLong()));
  }
  return units;
}

std::vector<telemetry_position> LoadTelemetryPositions(Table& presets) {
  std::vector<telemetry_position> rows;
  if (!presets.Active() || presets.IsEmpty()) return rows;
  {
    ControlsOff quiet(presets);
    for (presets.First(); !presets.Eof(); presets.Next()) {
      // Held in 64 bits so that the range test sees the value before it is narrowed. A -1 is
      // therefore skipped here, whereas LoadPresetPositions keeps it.
      const std::int64_t position = IntOf(presets, "CameraPosition");
      // A position the link cannot hold is a row it would refuse.
      if (position < 0 || position > UINT32_MAX) continue;
      rows.push_back({static_cast<unsigned>(position), static_cast<int>(IntOf(presets, "CameraNumber")),
                      static_cast<int>(IntOf(presets, "CameraPreset"))});
    }
  }
  presets.First();
  return rows;
}

}  // namespace vandrel
