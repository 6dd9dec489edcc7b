// A report run into the spreadsheet writer: the text controls' lines reach it
// as records, in their columns, one style per control.
#include <gtest/gtest.h>

#include "reports/RgBand.h"
#include "reports/RgReport.h"
#include "reports/RgTextCtrls.h"
#include "reportviewers/RgXLSXFilt.h"
#include "tests/reports/ControlFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reports::test::ControlReport;

namespace {

// Runs a small report through its own export path into a writer that keeps its output in memory,
// then checks the XML text that comes out. Two labels at the same height share one row, in the
// columns their XLColumn gives, while the two-line memo below them yields one row per line. The
// Name of a control becomes the style ID of its cells.
TEST(TRgXMLSSDocumentFilter, AReportRunFillsRowsAndColumns) {
  ControlReport r;
  TRgBand* title = r.Band(rbTitle, 300);
  auto* name = r.Place<TRgLabel>(title, 100, 20, 400, 50);
  name->Name = QStringLiteral("NameLabel");
  name->SetCaption(QStringLiteral("Delegate & co"));
  name->XLColumn = 2;
  auto* votes = r.Place<TRgLabel>(title, 600, 20, 200, 50);
  votes->Name = QStringLiteral("Votes");
  votes->SetCaption(QStringLiteral("42"));
  votes->XLColumn = 3;
  votes->ExportAs = TExportType::exptNumeric;
  auto* memo = r.Place<TRgMemo>(title, 100, 120, 600, 150);
  memo->Name = QStringLiteral("Notes");
  memo->AutoSize = false;
  memo->SetLines(QStringList{"first", "second"});
  memo->XLColumn = 1;
  TRgXMLSSDocumentFilter writer;
  ASSERT_TRUE(r.report.ExportToFilter(writer));
  const QString sheet = QString::fromLatin1(writer.MemoryOutput());
  // Column 1 has no text at this height, so a cell of two blanks fills it and keeps the labels in
  // columns 2 and 3.
  EXPECT_TRUE(sheet.contains(
      QStringLiteral("   <Row>\r\n    <Cell><Data ss:Type=\"String\">  </Data></Cell>\r\n"
                     "    <Cell ss:StyleID=\"NameLabel\" ><Data ss:Type=\"String\">Delegate &amp; co</Data></Cell>\r\n"
                     "    <Cell ss:StyleID=\"Votes\" ><Data ss:Type=\"Number\">42</Data></Cell>\r\n   </Row>\r\n")))
      << sheet.toStdString();
  EXPECT_TRUE(
      sheet.contains(QStringLiteral("<Data ss:Type=\"String\">first</Data></Cell>\r\n   </Row>\r\n   <Row>\r\n"
                                    "    <Cell ss:StyleID=\"Notes\" ><Data ss:Type=\"String\">second")));
  EXPECT_EQ(sheet.count(QStringLiteral("<Style ss:ID=\"Notes\" >")), 1);
  // The column count is the highest XLColumn, 3; the rows are one for the labels and two for the
  // memo.
  EXPECT_TRUE(sheet.contains(QStringLiteral("ss:ExpandedColumnCount=\"3\" ss:ExpandedRowCount=\"3\"")));
}

}  // namespace
