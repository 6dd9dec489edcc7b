#include "console/GridColumnWidths.h"

#include "engine/Regstri.h"
#include "platform/os/SettingsBatch.h"

namespace vandrel {

namespace {
constexpr int kWidestColumn = 4000;
}

void LoadColumnWidths(const std::string& baseName, std::vector<TScGridColumn>& columns) {
  if (!SettingsRegistry) return;
  for (TScGridColumn& column : columns) {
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

}  // namespace vandrel
