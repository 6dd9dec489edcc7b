// The report-file reader over any bytes: a report or none with a reason,
// never a crash; what it loads frees cleanly and has only the classes the
// reader knows. A table folder made once holds a small table, Delegates.db,
// so that files naming it (their folder written "@tables") open a real
// table and go on to the links that need one.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include "platform/tables/Table.h"
#include "platform/tables/TableEngine.h"
#include "platform/tables/TableSchema.h"
#include "reports/RgBand.h"
#include "reportviewers/RgExtra.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace vandrel::reports;
using namespace vandrel::reportviewers;

namespace {

// Delegates.db: a name, a seat, a fee and a presence mark, three rows, an
// index by seat.
QByteArray MakeTableFolder() {
  const std::filesystem::path folder = vandrel::fuzz::ScratchFolder() / "tables";
  std::filesystem::create_directories(folder);
  vandrel::TableDef def;
  def.fileName = "Delegates.db";
  def.fields = {{"Name", vandrel::FieldType::String, 40},
                {"Seat", vandrel::FieldType::Integer},
                {"Fee", vandrel::FieldType::Currency},
                {"Present", vandrel::FieldType::Boolean}};
  def.indexes = {{"BySeat", {"Seat"}}};
  vandrel::CreateTableFile(folder, def);
  vandrel::TableSession session("Fuzz set-up");
  vandrel::Table table(session);
  table.SetDatabaseName(folder);
  table.SetTableName(def.fileName);
  table.Open();
  const char* names[] = {"Ann", "Bert", "Cleo"};
  for (int i = 0; i < 3; ++i) {
    table.Append();
    table.SetFieldValue("Name", QString::fromLatin1(names[i]));
    table.SetFieldValue("Seat", 10 - i);
    table.SetFieldValue("Fee", 12.5 * i);
    table.SetFieldValue("Present", i != 1);
    table.Post();
  }
  table.Close();
  return QByteArray::fromStdString(folder.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QByteArray tables = MakeTableFolder();
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  bytes.replace("@tables", tables);
  QString error;
  TReport* report = RgLoadReportFromBytes(bytes, &error);
  if (!report) {
    FUZZ_CHECK(!error.isEmpty());
    return 0;
  }
  for (const auto& band : report->Components()) FUZZ_CHECK(band->Size.StoredLength() >= 0);
  // A report's own table is open once the file loads.
  if (report->GetDataSet()) FUZZ_CHECK(report->GetDataSet()->Active());
  RgFreeReport(report);
  return 0;
}
