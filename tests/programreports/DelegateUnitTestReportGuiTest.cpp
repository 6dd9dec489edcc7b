// The unit test's results: the header values the window hands over, the
// rows of the unit test table in its order, the table's row kept by exports.
#include <gtest/gtest.h>

#include <algorithm>

#include "programreports/DelegateUnitTestReport.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using vandrel::reports::test::ReportData;

namespace {

struct UnitTestData : ReportData {
  UnitTestData() {
    StartRunTimeTables();
    EXPECT_TRUE(dm3->OpenDelegateUnitTestTable()) << dm3->LastError();
    Table& t = dm3->DelegateUnitTestTable;
    // The seats are stored out of number order, so a report that sorted them would differ from one
    // that keeps the table's order. Seat 2 is the one failed unit.
    for (int seat : {3, 1, 2}) {
      t.Append();
      t.SetFieldValue("SeatNumber", seat);
      t.SetFieldValue("DelegateUnitID", 1000 + seat);
      t.SetFieldValue("Status", seat == 2 ? QString("Failed") : QString("OK"));
      t.SetFieldValue("RunningTime", QString("00:0%1:00").arg(seat));
      // The last percent sign has no digit after it, so arg leaves it in the text: seat 2 gives
      // 88%.
      t.SetFieldValue("BatteryLevel", QString("%1%").arg(90 - seat));
      t.SetFieldValue("GoodContactCount", 10 * seat);
      t.SetFieldValue("FailedContactCount", seat == 2 ? 4 : 0);
      t.Post();
    }
  }
};

// Compares whole texts, not parts of them, and gives the position of the first match, or -1 when
// there is none.
std::ptrdiff_t IndexOf(const std::vector<std::string>& texts, const std::string& text) {
  const auto at = std::find(texts.begin(), texts.end(), text);
  return at == texts.end() ? -1 : at - texts.begin();
}

TEST(TDelegateUnitTestReport, PrintsTheWindowsValuesAndTheRows) {
  UnitTestData data;
  TDelegateUnitTestReport report(data.UnitTestInput());
  // The running time is in seconds: 3723 = 3600 + 2 * 60 + 3, printed as 01:02:03.
  report.Header = {"All units", "Contact", 3723, "10", "3", "500 ms", "3", "1", "One unit failed."};
  const auto texts = ReportData::PrintTexts(report);
  EXPECT_EQ(texts.front(), "Delegate unit test");
  for (const char* expected :
       {"Tested:", "All units", "Test type:", "Contact",   "Running time:",    "01:02:03", "Retry:",  "Timeout:",
        "500 ms",  "Units:",    "Failed:",    "Comments:", "One unit failed.", "Seat",     "Unit-ID", "Status",
        "Time",    "Battery",   "No contact", "1002",      "Failed",           "88%"})
    EXPECT_GE(IndexOf(texts, expected), 0) << expected;
  // Rows in the table's own order (as stored: 3, 1, 2).
  EXPECT_LT(IndexOf(texts, "1003"), IndexOf(texts, "1001"));
  EXPECT_LT(IndexOf(texts, "1001"), IndexOf(texts, "1002"));
}

TEST(TDelegateUnitTestReport, ExportsKeepTheRowAlsoWhenTheFileCannotBeMade) {
  UnitTestData data;
  Table& t = data.dm3->DelegateUnitTestTable;
  // Moves to the second stored row, seat 1. It is neither the first nor the last, so an export
  // that left the table at either end would be noticed.
  t.First();
  t.Next();
  const QVariant seat = t.FieldByName("SeatNumber");
  TDelegateUnitTestReport report(data.UnitTestInput());
  ASSERT_TRUE(report.ExportAsExcel(reports::test::TempPath("units.xls")));
  EXPECT_EQ(t.FieldByName("SeatNumber"), seat);
  // The temporary folder exists but the folder below it does not, so the file cannot be created
  // and the export throws. The row has to be restored on that path too.
  const QString unwritable =
      QString::fromStdString((vandrel::test::MakeTempFolder("gone") / "no-such-folder" / "u.rtf").string());
  EXPECT_THROW(report.ExportAsRTF(unwritable), ERgReportError);
  EXPECT_EQ(t.FieldByName("SeatNumber"), seat);
}

}  // namespace

namespace {

// The RTF (read by LibreOffice) holds the worksheet's texts in order.
TEST(TDelegateUnitTestReport, RtfAndExcelHoldTheSameTexts) {
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  UnitTestData data;
  TDelegateUnitTestReport report(data.UnitTestInput());
  report.Header = {"All units", "Contact", 3723, "10", "3", "500 ms", "3", "1", "One unit failed."};
  const QString rtf = reports::test::TempPath("units.rtf");
  const QString xls = reports::test::TempPath("units.xls");
  ASSERT_TRUE(report.ExportAsRTF(rtf));
  ASSERT_TRUE(report.ExportAsExcel(xls));
  const QStringList cells = reports::test::XlsCells(xls);
  // Checked before the comparison below, which would pass without testing anything if the
  // worksheet gave no cells.
  for (const char* expected : {"Delegate unit test", "All units", "01:02:03", "One unit failed.", "1003", "88%"})
    EXPECT_TRUE(cells.contains(expected)) << expected << " in " << cells.join('|').toStdString();
  std::string log;
  const QString text = reports::test::LibreOfficeConvert(rtf, "txt:Text", log);
  ASSERT_FALSE(text.isEmpty()) << log;
  const QString plain = QString::fromUtf8(reports::test::FileBytes(text));
  // Each cell is searched from where the one before it was found, so a text that comes earlier in
  // the RTF than in the worksheet fails.
  qsizetype at = 0;
  for (const QString& cell : cells) {
    const qsizetype found = plain.indexOf(cell, at);
    EXPECT_GE(found, 0) << cell.toStdString() << " in the RTF's text after " << at << ":\n" << plain.toStdString();
    // A missing cell leaves the position alone; a start of -1 would make indexOf begin at the last
    // character and fail the cells after it as well.
    if (found >= 0) at = found;
  }
}

}  // namespace
