#include "seating/DelegateFieldWriter.h"

#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

void WriteDelegateField(TDM1& dm1, const char* field, const std::vector<std::pair<std::int32_t, QVariant>>& values,
                        bool seatInformation) {
  if (values.empty()) return;
  Table& delegates = dm1.DelegateTable;
  Table writer(delegates.Session());
  writer.SetDatabaseName(delegates.DatabaseName());
  writer.SetTableName(delegates.TableName());
  writer.Open();
  std::vector<std::int32_t> written;
  {
    TableTransaction transaction(delegates.Session(), writer.FilePath());
    for (const auto& [id, value] : values) {
      if (id <= 0 || !writer.Locate("DelegateID", id)) continue;
      if (writer.FieldByName(field) == value) continue;
      ScopedEdit edit(writer);
      writer.SetFieldValue(field, value);
      edit.Commit();
      written.push_back(id);
    }
    transaction.Commit();
  }
  dm1.RefreshDelegateTables();
  for (Table* t : {&dm1.SeatingTable, &dm1.SeatingSearchTable})
    if (t->Active() && t->GetState() == Table::State::Browse) t->Refresh();
  if (seatInformation && DM3) {
    writer.Refresh();
    for (std::int32_t id : written)
      if (writer.Locate("DelegateID", id)) DM3->UpdateDelegateInSeatInformation(id, writer);
  }
}

}  // namespace vandrel
