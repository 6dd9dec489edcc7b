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

// Widths that show each column's widest text (`needed`, its margins
// included; never under the grid's smallest width) and share what is left of
// `room` among the `growing` columns in equal parts, the first ones taking
// the odd pixels. `room` is the grid's client width without the indicator;
// each column takes one pixel more for its line. With nothing left over, or
// no growing column, every column keeps the width it needs.
std::vector<int> FitColumnWidths(const std::vector<int>& needed, int room, const std::vector<int>& growing);

}  // namespace vandrel
