#include "seating/DisplaySampleLists.h"

#include <vector>

#include "engine/StringTable.h"

namespace vandrel {

namespace {

// The fields the display's list grids show, as the run-time list tables name
// them, and the order number that keeps the rows in their order.
std::vector<FieldDef> SampleFields() {
  return {{"EntryOrderNumber", FieldType::Integer, 0, false},
          {"SeatNumber", FieldType::String, 8, false},
          {"DelegateName", FieldType::String, 64, false},
          {"DelegateOrganisation", FieldType::String, 64, false},
          {"DelegateFunction", FieldType::String, 64, false}};
}

void Fill(MemoryDataset& list) {
  for (int n = 0; n < DisplaySampleLists::kRows; ++n) {
    const QString suffix = QStringLiteral("_%1").arg(n);
    list.AppendRow({n, LoadStr(strDisplayColumnSeat) + suffix, LoadStr(strDisplayColumnName) + suffix,
                    LoadStr(strDisplayColumnOrganisation) + suffix, LoadStr(strDisplayColumnFunction) + suffix});
  }
  list.First();
}

}  // namespace

DisplaySampleLists::DisplaySampleLists() : speakers_(SampleFields()), replies_(SampleFields()) {
  Fill(speakers_);
  Fill(replies_);
}

}  // namespace vandrel
