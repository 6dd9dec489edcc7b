// The frame the program's reports share: the export operations write the
// same texts in every format and leave the report's table on its row, also
// when the file cannot be written; the form's captions and settings.
#include <gtest/gtest.h>

#include <functional>

#include "programreports/AgendaReport.h"
#include "programreports/AttendingReport.h"
#include "programreports/DelegateReport.h"
#include "programreports/DelegateUnitTestReport.h"
#include "programreports/FeeReport.h"
#include "programreports/SeatingByNameReport.h"
#include "programreports/SeatingReport.h"
#include "reports/RgReportPrinter.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using vandrel::reports::test::ReportData;

namespace {

// Only Zoe gets a function and a number, and Mia has no organisation, so the lists also meet empty
// cells. Both tables end up with more than one row, which the row-keeping test needs to step off
// the first one.
void FillDelegates(ReportData& data) {
  const std::int32_t zoe = data.AddDelegate("Zoe", "Adams", 1, {}, "Blue");
  data.SetDelegateDetails(zoe, "Chair", "1001");
  data.AddDelegate("Anna", "Young", 1, {}, "Red, Green");
  data.AddDelegate("Mia", "Berg");
  data.AddMatter("1", "Opening");
  data.AddMatter("2", "Budget");
}

// Each list report prints the database it was made from: a database opened
// after it (another one's, empty) changes none of its rows.
TEST(TProgramReport, EachListReportPrintsTheDatabaseItWasMadeFrom) {
  ReportData data;
  const std::int32_t ann = data.AddDelegate("Ann", "Adams");
  data.AddSeat(1, 101, ann, ann);
  data.AddMatter("1", "Opening");
  data.dm1->LogDelegateArrived(ann, 1, "09:00:00");
  data.StartRunTimeTables();
  ASSERT_TRUE(data.dm3->OpenDelegateUnitTestTable());
  // The unit test table gets its one row directly through Append and Post; 4711 is the text the
  // unit test case looks for.
  data.dm3->DelegateUnitTestTable.Append();
  data.dm3->DelegateUnitTestTable.SetFieldValue("DelegateUnitID", 4711);
  data.dm3->DelegateUnitTestTable.Post();
  data.dm1->DelegateTable.First();
  // Opened after data and kept alive through the loop below, so a report that read from the
  // database opened last would find no rows.
  vandrel::test::DelegateDatabase other;
  other.StartRunTimeTables();

  // Factories rather than finished reports: each report is made inside the loop, when the other
  // database is already open, and is gone before the next one is made.
  const struct {
    const char* name;
    std::function<std::unique_ptr<TProgramReport>()> make;
    const char* row;
  } cases[] = {
      {"agenda", [&] { return std::make_unique<TAgendaReport>(data.AgendaInput()); }, "Opening"},
      {"delegates", [&] { return std::make_unique<TDelegateReport>(data.DelegatesInput()); }, "Adams"},
      {"unit test", [&] { return std::make_unique<TDelegateUnitTestReport>(data.UnitTestInput()); }, "4711"},
      {"attendance", [&] { return std::make_unique<TAttendingReport>(data.LogInput()); }, "09:00:00"},
      {"fee", [&] { return std::make_unique<TFeeReport>(data.LogInput()); }, "Ann Adams"},
      {"seating", [&] { return std::make_unique<TSeatingReport>(data.SeatingInput()); }, "Ann Adams"},
      {"seating by name",
       [&] {
         auto report = std::make_unique<TSeatingByNameReport>(data.SeatingInput());
         // Set here because the loop below sees the report only as a TProgramReport, which has to
         // be ready to print.
         report->RgLoopBand->SetPrintCount(1);
         return report;
       },
       "Ann Adams"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = c.make();
    const std::vector<std::string> texts = ReportData::PrintTexts(*report);
    // The search compares whole texts: the delegate list must print Adams as a text of its own,
    // while the fee and seating lists must print Ann Adams as one.
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.row), texts.end());
  }
}

TEST(TProgramReport, RTFAndExcelHoldTheSameTexts) {
  ReportData data;
  FillDelegates(data);
  data.reportHost.header = "Spring session";
  // The RTF can only be read back through LibreOffice, so without it the whole test is skipped,
  // the Excel half included.
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  TDelegateReport report(data.DelegatesInput());
  const QString rtf = reports::test::TempPath("delegates.rtf");
  const QString xls = reports::test::TempPath("delegates.xls");
  // Both files come from the same report object, so the second export also has to start again from
  // the first row.
  ASSERT_TRUE(report.ExportAsRTF(rtf));
  ASSERT_TRUE(report.ExportAsExcel(xls));
  std::string log;
  const QString text = reports::test::LibreOfficeConvert(rtf, "txt:Text", log);
  ASSERT_FALSE(text.isEmpty()) << log;
  const QString plain = QString::fromUtf8(reports::test::FileBytes(text));
  const QStringList cells = reports::test::XlsCells(xls);
  // The header, the date, the page, the captions and the rows; the date's
  // text is the day's, so only its presence is checked.
  ASSERT_GE(cells.size(), 9) << cells.join('|').toStdString();
  // A header that is set goes before the report's title, joined by a dash.
  EXPECT_EQ(cells.first(), "Spring session - Delegate list");
  for (const char* expected : {"Last name", "First name", "Organisation", "Function", "Soc. seq. number", "Adams",
                               "Zoe", "Blue", "Chair", "1001", "Young", "Red, Green", "Berg", "Mia"})
    EXPECT_TRUE(cells.contains(expected)) << expected << " in " << cells.join('|').toStdString();
  // Checks the order as well as the presence: each cell is searched from where the previous one
  // was found. A cell that is not found leaves the position as it was, so the cells after it are
  // still compared from the last known place.
  qsizetype at = 0;
  for (const QString& cell : cells) {
    const qsizetype found = plain.indexOf(cell, at);
    EXPECT_GE(found, 0) << cell.toStdString() << " in the RTF's text after " << at << ":\n" << plain.toStdString();
    if (found >= 0) at = found;
  }
}

// One export to try. The function makes a new report on the given data, writes the named file and
// returns the export's result.
struct KeepCase {
  const char* name;
  std::function<bool(ReportData&, const QString&)> run;
  bool agenda;  // the agenda's row, else the delegate table's
};

TEST(TProgramReport, ExportsKeepTheTablesRowAlsoWhenTheFileCannotBeMade) {
  const KeepCase cases[] = {
      {"agenda rtf",
       [](ReportData& data, const QString& f) { return TAgendaReport(data.AgendaInput()).ExportAsRTF(f); }, true},
      {"delegates rtf",
       [](ReportData& data, const QString& f) { return TDelegateReport(data.DelegatesInput()).ExportAsRTF(f); }, false},
      {"delegates xls",
       [](ReportData& data, const QString& f) { return TDelegateReport(data.DelegatesInput()).ExportAsExcel(f); },
       false},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReportData data;
    FillDelegates(data);
    Table& table = c.agenda ? data.dm1->AgendaTable : data.dm1->DelegateTable;
    const char* key = c.agenda ? "MatterID" : "DelegateID";
    // The table is put on its second row, so an export that merely rewinds it to the first would
    // be noticed.
    table.First();
    table.Next();
    // The row is remembered by its key's value, which stays comparable while the export moves the
    // table.
    const QVariant row = table.FieldByName(key);
    ASSERT_TRUE(c.run(data, reports::test::TempPath("kept.out")));
    EXPECT_EQ(table.FieldByName(key), row);
    // The temporary folder exists but the folder below it was never made, so the file cannot be
    // created there.
    const QString unwritable =
        QString::fromStdString((vandrel::test::MakeTempFolder("gone") / "no-such-folder" / "x.out").string());
    // A file that cannot be made ends in an exception, not in a false result, so the row has to be
    // restored on that way out too.
    EXPECT_THROW(c.run(data, unwritable), ERgReportError);
    EXPECT_EQ(table.FieldByName(key), row);
    EXPECT_FALSE(QFile::exists(unwritable));
  }
}

// A printed run ends with Tag set; its page holds the header and the rows.
TEST(TProgramReport, PrintingMarksTheReportDone) {
  ReportData data;
  FillDelegates(data);
  reports::test::EventLog log;
  std::vector<std::string> texts;
  TAgendaReport report(data.AgendaInput());
  // The factory holds references to the log and the texts; both are declared before the report and
  // so outlive it. It must be set before Print, which takes its printer from it.
  report.PrinterFactory = [&] { return std::make_unique<reports::test::KeptPrinter>(log, texts); };
  EXPECT_EQ(report.Tag, 0);
  report.Print();
  EXPECT_EQ(report.Tag, 1);
  ASSERT_FALSE(texts.empty());
  // With no header set, the first text is the title alone, without a dash.
  EXPECT_EQ(texts.front(), "Agenda");
  for (const char* expected : {"Order", "Matter", "1", "Opening", "2", "Budget"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

TEST(TProgramReport, FormHasItsCaptionsAndCommonSettings) {
  // An empty input is enough here, since the form is only inspected and never printed.
  TAgendaReport report(AgendaReportInput{});
  EXPECT_EQ(report.Title(), "Agenda");
  EXPECT_EQ(report.OrderNumberHeaderRgLabel->Caption(), "Order");
  EXPECT_EQ(report.MatterRgLabel->Caption(), "Matter");
  EXPECT_EQ(report.PageCaptionRgLabel->Caption(), "Page:");
  EXPECT_EQ(report.GetUnits(), TRgUnit::MM);
  EXPECT_FALSE(report.ShowProgress);
  EXPECT_TRUE(report.GetPrintIfEmpty());
}

}  // namespace
