#pragma once

// What a camera system start reads, as the settings window reads it: the
// system's settings from the settings store (a missing value is written with
// its default) and the positions from the tables, copied for tracking.

#include <cstdint>
#include <map>
#include <vector>

#include "camera/CameraTracker.h"

namespace vandrel {

class Table;

// The settings store's camera values, limited as the window's editors limit them.
CameraSystemSettings ReadCameraSystemSettings();

// Every row of VISCAPresets.DB in the table's order; the table is left on its first row.
std::map<unsigned, viscapreset> LoadPresetPositions(Table& visca);
// Unit -> camera position of every seat whose unit is FIRST_DELEGATE_UNIT_ID
// or above and whose position is 1 or above; a unit on two seats keeps its
// first. The seating table stays on its row.
std::map<std::uint32_t, unsigned> LoadUnitPositions(Table& seating);
// Every row of CameraNumberPreset.DB in the table's order; the table is left on its first row.
std::vector<telemetry_position> LoadTelemetryPositions(Table& presets);

}  // namespace vandrel
