#pragma once

// Column widths of the main window's grids, stored one setting per column:
// a base name followed by the column's field name, so a width follows its
// field wherever the column stands.

#include <string>
#include <vector>

#include "controls/ScDBGrid.h"

namespace vandrel {

// Each column's stored width, or its current one where none is stored or the
// stored value is no sensible width (a value of another type, 0, negative,
// wider than any screen). Without a settings file the columns stay.
void LoadColumnWidths(const std::string& baseName, std::vector<TScGridColumn>& columns);
// Writes every column's width in one write of the settings file. Throws
// SettingsError when it cannot be written.
void StoreColumnWidths(const std::string& baseName, const std::vector<TScGridColumn>& columns);

}  // namespace vandrel
