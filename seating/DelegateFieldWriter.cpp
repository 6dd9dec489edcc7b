#include "seating/DelegateFieldWriter.h"

#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "platform/tables/ScopedEdit.h"
#include "platform/tables/TableEngine.h"

namespace vandrel {

void WriteDelegateField(TDM1& dm1, const char* field, const std::vector<std::pair<std::int32_t, QVariant>>& values,
                        bool seatInformation,
                        const std::function<bool(std::int32_t id, const QVariant& current)>& onlyWhere) {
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
      if (onlyWhere && !onlyWhere(id, writer.FieldByName(field))) continue;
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
  // The seats' rows in one write too: a seat table that refuses it (a full
  // disk, another user's lock) is waited for once and told in one box naming
  // every delegate whose row waits, not once per delegate.
  if (seatInformation && DM3 && !written.empty()) {
    writer.Refresh();
    DM3->UpdateDelegatesInSeatInformation(written, writer);
  }
}

}  // namespace vandrel
