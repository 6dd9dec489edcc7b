// The list builder and the report-file reader over a real table file: the
// fields the table layer reads back from the file decide the columns, and a
// report file's table opens and drives the run. (The list's run, whose texts
// need a display's fonts, is in RgExtraTableGuiTest.cpp.)
#include <gtest/gtest.h>

#include <QFile>

#include "reports/RgBand.h"
#include "reports/RgExprCtrls.h"
#include "reports/RgTextCtrls.h"
#include "reportviewers/RgExtra.h"
#include "tests/reportviewers/DelegateTable.h"

namespace vandrel::reportviewers::tabletest {
namespace {

using namespace vandrel::reports;

namespace fs = std::filesystem;

QStringList ColumnCaptions(const TRgCustomBand* band) {
  QStringList out;
  for (const auto& control : band->Printables())
    if (auto* label = dynamic_cast<const TRgCustomLabel*>(control.get())) out << label->Caption();
  return out;
}

TEST(RgCreateListOverATable, ColumnsFollowTheFieldsReadFromTheFile) {
  const fs::path folder = DelegateTables({"Ames", "Berg"});
  TableSession session;
  Table table(session);
  OpenDelegates(table, folder);
  std::unique_ptr<TCustomReport> report;
  RgCreateList(report, &table, "Delegates");
  ASSERT_NE(report, nullptr);
  // Blob and memo fields and a name with a blank give no column; every other
  // kind does, each as wide as its kind's characters (2 mm each here), in
  // the file's order.
  const TRgCustomBand* header = report->Bands.GetBand(3);
  const TRgCustomBand* detail = report->Bands.GetBand(4);
  EXPECT_EQ(ColumnCaptions(header), (QStringList{"Id", "Name", "Seat", "Town", "Fee"}));
  struct Column {
    int characters;
    TRgAlignment alignment;
  } columns[] = {{11, TRgAlignment::taRightJustify},
                 {20, TRgAlignment::taLeftJustify},
                 {6, TRgAlignment::taRightJustify},
                 {40, TRgAlignment::taLeftJustify},
                 {10, TRgAlignment::taRightJustify}};
  ASSERT_EQ(detail->Printables().size(), std::size(columns));
  double left = 0;
  for (std::size_t i = 0; i < std::size(columns); ++i) {
    SCOPED_TRACE(i);
    const auto* expr = dynamic_cast<const TRgExpr*>(detail->Printables()[i].get());
    ASSERT_NE(expr, nullptr);
    EXPECT_EQ(expr->Size.Width(), columns[i].characters * 20);
    EXPECT_EQ(expr->Size.Left(), left);
    EXPECT_EQ(expr->Alignment(), columns[i].alignment);
    left += expr->Size.Width();
  }
  EXPECT_EQ(static_cast<TReport*>(report.get())->GetDataSet(), &table);
}

// A report file whose table names a real file: the table opens in the order
// of its index, becomes the report's data and drives the run; the file is let
// go with the report, also when a later part of the file fails it.
TEST(RgLoadReportWithATable, TheTableOpensInItsIndexOrderAndDrivesTheRun) {
  const fs::path folder = DelegateTables({"Moll", "Abel", "Zorn", "Kuhn", "Berg"});
  const QString tableJson = QStringLiteral(
                                R"({"class": "TTable", "properties": {"Name": "People", "DatabaseName": "%1",
      "TableName": "Delegates.db", "IndexName": "byName"}})")
                                .arg(QString::fromStdString(folder.string()));
  const QByteArray good = (QStringLiteral(R"({"class": "TReport", "properties": {"DataSet": "People"},
    "components": [)") + tableJson +
                           QStringLiteral(R"(,
      {"class": "TRgBand", "properties": {"Name": "Detail", "BandType": "rbDetail", "Height": 1000},
       "components": [{"class": "TRgShape", "properties": {"Name": "Box", "Width": 100, "Height": 40}}]}]})"))
                              .toUtf8();
  // The same table, then a property no report has: the whole file fails.
  const QByteArray bad = (QStringLiteral(R"({"class": "TReport", "components": [)") + tableJson +
                          QStringLiteral(R"(, {"class": "TRgBand", "properties": {"Colour": "red"}}]})"))
                             .toUtf8();
  QString error;
  EXPECT_EQ(RgLoadReportFromBytes(bad, &error), nullptr);
  EXPECT_TRUE(error.contains("Colour")) << error.toStdString();

  TReport* report = RgLoadReportFromBytes(good, &error);
  ASSERT_NE(report, nullptr) << error.toStdString();
  auto* table = dynamic_cast<Table*>(report->GetDataSet());
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->Active());
  EXPECT_EQ(table->IndexName(), "byName");
  EXPECT_EQ(table->RecordCount(), 5);

  QStringList names;
  report->Components()[0]->BeforePrint = [&](TRgCustomBand&, bool&) { names << table->FieldByName("Name").toString(); };
  report->ShowProgress = false;
  report->Prepare();
  ASSERT_NE(report->PreviewPrinter(), nullptr);
  EXPECT_EQ(names, (QStringList{"Abel", "Berg", "Kuhn", "Moll", "Zorn"}));
  EXPECT_EQ(report->PreviewPrinter()->PageCount(), 3);  // five bands of 10 cm, two a page
  RgFreeReport(report);

  // Let go: the file takes a new row from outside.
  vandrel::test::Sqlite(folder / "Delegates.db", "INSERT INTO Delegates (Name) VALUES ('Orth')");
  EXPECT_EQ(vandrel::test::Sqlite(folder / "Delegates.db", "SELECT COUNT(*) FROM Delegates"), "6\n");
}

}  // namespace
}  // namespace vandrel::reportviewers::tabletest
