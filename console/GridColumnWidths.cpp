/*
 * Loads and stores grid column widths through the shared settings registry, and separately
 * computes widths that fill a given room, using nothing but its arguments.
 */
#include "console/GridColumnWidths.h"

#include <algorithm>

#include "engine/Regstri.h"
#include "platform/os/SettingsBatch.h"

namespace vandrel {

namespace {
constexpr int kWidestColumn = 4000;
}

void LoadColumnWidths(const std::string& baseName, std::vector<TScGridColumn>& columns) {
  if (!SettingsRegistry) return;
  for (TScGridColumn& column : columns) {
    // Caught per column, so one unreadable value does not stop the columns after it from loading.
    try {
      const int width = ReadRegistryInteger(baseName + column.fieldName, column.width);
      if (width >= TScDBGrid::kMinColumnWidth && width <= kWidestColumn) column.width = width;
    } catch (const std::exception&) {
      // A damaged value: the column keeps its width.
    }
  }
}

void StoreColumnWidths(const std::string& baseName, const std::vector<TScGridColumn>& columns) {
  if (!SettingsRegistry) return;
  SettingsBatch batch(*SettingsRegistry);
  for (const TScGridColumn& column : columns) SettingsRegistry->WriteInteger(baseName + column.fieldName, column.width);
  batch.Commit();
}

std::vector<int> FitColumnWidths(const std::vector<int>& needed, int room, const std::vector<int>& growing) {
  std::vector<int> widths;
  int used = 0;
  for (const int width : needed) {
    widths.push_back(std::max(width, TScDBGrid::kMinColumnWidth));
    used += widths.back() + 1;
  }
  std::vector<int> grown;
  // Indices outside the list are dropped before the division below, so the shares still add up to
  // the whole spare room; an index listed twice takes two shares.
  for (const int column : growing)
    if (column >= 0 && column < static_cast<int>(widths.size())) grown.push_back(column);
  const int spare = room - used;
  if (spare <= 0 || grown.empty()) return widths;
  // With 11 spare pixels and three growing columns, share is 3 and odd is 2, so they gain 4, 4 and
  // 3.
  const int share = spare / static_cast<int>(grown.size()), odd = spare % static_cast<int>(grown.size());
  for (int i = 0; i < static_cast<int>(grown.size()); ++i)
    widths[static_cast<size_t>(grown[static_cast<size_t>(i)])] += share + (i < odd ? 1 : 0);
  return widths;
}

}  // namespace vandrel
