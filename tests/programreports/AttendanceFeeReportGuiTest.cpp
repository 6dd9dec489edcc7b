// The attendance and fee reports over a delegate log made through the data
// modules: visits side by side, fees by method, and the log's filter put
// back after every run, also one that fails.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <memory>
#include <stdexcept>

#include "programreports/AttendingReport.h"
#include "programreports/FeeReport.h"
#include "reports/RgTextFilter.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/ControlFixtures.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using vandrel::reports::test::ReportData;

namespace {

struct LogData : ReportData {
  std::int32_t twice = 0, midnight = 0, lone = 0, none = 0;

  LogData() {
    twice = AddDelegate("Anna", "Berg");
    midnight = AddDelegate("Karl", "Dahl");
    lone = AddDelegate("Lea", "Ek");
    none = AddDelegate("Ola", "Fors");
    SetFee(twice, 7);
    SetFee(midnight, 7);
    SetFee(lone, 7);
    SetFee(none, 99);  // no such fee type
    dm1->LogDelegateArrived(twice, 3, "09:00:00");
    dm1->LogDelegateArrived(midnight, 5, "23:50:00");
    dm1->LogDelegateDeparted(twice, 3, "10:30:00");
    dm1->LogDelegateArrived(twice, 4, "11:00:00");
    dm1->LogDelegateDeparted(midnight, 5, "00:20:00");
    dm1->LogDelegateDeparted(twice, 4, "11:45:00");
    dm1->LogDelegateArrived(lone, 8, "12:00:00");
    reportHost.feeCache = {{7, QStringLiteral("Period"), {{30, 120}, {10, 0}, {20, 60}}}};
    reportHost.conferenceMinutes = 95;
    dm1->DelegateTable.First();
  }
  // Only that delegate's row in the delegate table.
  void OnlyDelegate(std::int32_t id) {
    Table& t = dm1->DelegateTable;
    t.OnFilterRecord = [id](Table& row) { return row.FieldByName("DelegateID").toInt() == id; };
    t.SetFiltered(true);
    t.Refresh();
    t.First();
  }
  void SetFee(std::int32_t id, std::int32_t feeID) {
    Table& t = dm1->DelegateTable;
    ASSERT_TRUE(t.Locate("DelegateID", id));
    t.Edit();
    t.SetFieldValue("FeeID", feeID);
    t.Post();
  }
};

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The texts printed as one string, so multi-line labels can be found whole.
std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += t + "|";
  return all;
}

TEST(TAttendingReport, PrintsEachVisitSideBySideAndTheConferenceTimes) {
  LogData data;
  data.reportHost.header = QStringLiteral("H");
  TAttendingReport report(data.LogInput());
  const std::vector<std::string> texts = ReportData::PrintTexts(report);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "H - Attendance");
  for (const char* expected : {"Start time:", "Stop time:", "Duration:", "01:35", "Seat", "Name", "Function", "Arrived",
                               "Departed", "Anna Berg", "Karl Dahl", "Lea Ek", "Ola Fors"})
    EXPECT_TRUE(Has(texts, expected)) << expected << " in " << Joined(texts);
  const std::string all = Joined(texts);
  // Two visits: seats, arrivals and departures each on two lines.
  EXPECT_NE(all.find("3|4"), std::string::npos) << all;
  EXPECT_NE(all.find("09:00:00|11:00:00"), std::string::npos) << all;
  EXPECT_NE(all.find("10:30:00|11:45:00"), std::string::npos) << all;
  // A lone arrival stands as its own departure.
  EXPECT_NE(all.find("12:00:00|12:00:00"), std::string::npos) << all;
  EXPECT_EQ(report.SeatNumberRgLabel->Caption(), "");  // the last delegate has no visit
}

TEST(TAttendingReport, LabelsJoinVisitsWithCrLf) {
  LogData data;
  TAttendingReport report(data.LogInput());
  // Only the delegate with two visits.
  data.OnlyDelegate(data.twice);
  ReportData::PrintTexts(report);
  EXPECT_EQ(report.SeatNumberRgLabel->Caption(), "3\r\n4");
  EXPECT_EQ(report.ArrRgLabel->Caption(), "09:00:00\r\n11:00:00");
  EXPECT_EQ(report.DepartRgLabel->Caption(), "10:30:00\r\n11:45:00");
}

// A log time that is no time: the attendance list prints the text as it
// stands, the visit counts 0 minutes, and a FeeID of 0 is an unknown type.
TEST(TDelegateLogReport, ATimeThatIsNoTimePrintsAsItStands) {
  LogData data;
  const std::int32_t odd = data.AddDelegate("Ivo", "Odd");
  data.SetFee(odd, 0);
  data.dm1->LogDelegateArrived(odd, 9, "09:00:00");
  data.dm1->LogDelegateDeparted(odd, 9, "soon");
  data.OnlyDelegate(odd);
  TAttendingReport attending(data.LogInput());
  const std::vector<std::string> texts = ReportData::PrintTexts(attending);
  EXPECT_TRUE(Has(texts, "soon")) << Joined(texts);
  EXPECT_TRUE(Has(texts, "09:00:00")) << Joined(texts);
  data.reportHost.feeMethod = 1;
  TFeeReport fee(data.LogInput());
  ReportData::PrintTexts(fee);
  EXPECT_EQ(fee.TimeRgLabel->Caption(), "00:00");
  EXPECT_EQ(fee.FeeRgLabel->Caption(), "----");
}

TEST(TFeeReport, FeesByMethod) {
  const struct {
    int method;
    const char* name;
    std::vector<std::string> lines;  // seat, time and fee texts in print order
  } cases[] = {
      // Each visit: 90 min (20), 45 min (10); midnight 30 min (10); the lone
      // arrival's visit of 0 is left out; the unknown type prints nothing.
      {0, "individual", {"3\r\n4", "01:30\r\n00:45", "20\r\n10", "5", "00:30", "10"}},
      // Summed: 135 min (30 by the step at 120); the lone arrival 0 min (10);
      // no visits: seat 0, 00:00 and "----".
      {1, "concatenated", {"4", "02:15", "30", "5", "00:30", "10", "8", "00:00", "10", "0", "00:00", "----"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogData data;
    data.reportHost.feeMethod = c.method;
    TFeeReport report(data.LogInput());
    std::vector<std::string> seen;
    report.RgBand1->AfterPrint = [&](TRgCustomBand&, bool) {
      for (TRgLabel* label : {report.SeatNumberRgLabel, report.TimeRgLabel, report.FeeRgLabel})
        if (!label->Caption().isEmpty()) seen.push_back(label->Caption().toStdString());
    };
    const std::vector<std::string> texts = ReportData::PrintTexts(report);
    EXPECT_EQ(seen, c.lines);
    EXPECT_TRUE(Has(texts, "Fee")) << Joined(texts);
    EXPECT_TRUE(Has(texts, "Soc. seq. number:")) << Joined(texts);
  }
}

// Through the plain-text filter (the preview's Save) every caption of the
// column heads stays a word of its own.
TEST(TFeeReport, ItsPlainTextKeepsTheColumnCaptionsApart) {
  LogData data;
  TFeeReport report(data.LogInput());
  const QString path = reports::test::TempPath("fee.txt");
  TRgAsciiExportFilter filter(path);
  ASSERT_TRUE(report.ExportToFilter(filter));
  const QString text = QString::fromUtf8(reports::test::FileBytes(path));
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\bSeat +Name +Soc\. seq\. number: +Function +Time +Fee\b)"))
                  .match(text)
                  .hasMatch())
      << text.toStdString();
}

TEST(TFeeReport, HourMethodAndAnUnknownMethodValue) {
  LogData data;
  data.reportHost.feeCache[0].FeeMethod = data.dm1->FeeMethodHourText;
  data.reportHost.feeMethod = 0;
  data.OnlyDelegate(data.twice);
  TFeeReport report(data.LogInput());
  ReportData::PrintTexts(report);
  EXPECT_EQ(report.FeeRgLabel->Caption(), "30\r\n7");  // 90 x 20 / 60, 45 x 10 / 60

  data.reportHost.feeMethod = 2;  // no such method: no detail rows
  TFeeReport other(data.LogInput());
  const std::vector<std::string> texts = ReportData::PrintTexts(other);
  EXPECT_FALSE(Has(texts, "Anna Berg")) << Joined(texts);
}

// The log shows every row again after a run, whether printed, exported,
// failed on an unwritable file or failed in the middle of the rows.
TEST(TDelegateLogReport, LogFilterIsPutBackOnEveryPath) {
  const struct {
    const char* name;
    std::function<void(TDelegateLogReport&)> run;
  } cases[] = {
      {"print", [](TDelegateLogReport& r) { ReportData::PrintTexts(dynamic_cast<TReport&>(r)); }},
      {"rtf", [](TDelegateLogReport& r) { EXPECT_TRUE(r.ExportAsRTF(reports::test::TempPath("log.rtf"))); }},
      {"xls", [](TDelegateLogReport& r) { EXPECT_TRUE(r.ExportAsExcel(reports::test::TempPath("log.xls"))); }},
      {"unwritable",
       [](TDelegateLogReport& r) {
         const QString path =
             QString::fromStdString((vandrel::test::MakeTempFolder("gone") / "no-such-folder" / "x.rtf").string());
         EXPECT_THROW(r.ExportAsRTF(path), ERgReportError);
       }},
      {"fails mid-run",
       [](TDelegateLogReport& r) {
         // Stops once the first delegate's visits have been read.
         r.ProcessMessages = [calls = 0]() mutable {
           if (++calls == 3) throw std::runtime_error("stopped");
         };
         EXPECT_THROW(r.ExportAsRTF(reports::test::TempPath("mid.rtf")), std::runtime_error);
       }},
  };
  for (const bool fee : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fee ? " fee" : " attendance"));
      LogData data;
      Table& log = data.dm1->DelegateLogTable;
      log.Refresh();
      ASSERT_EQ(log.RecordCount(), 7);
      data.dm1->DelegateTable.Next();
      const QVariant row = data.dm1->DelegateTable.FieldByName("DelegateID");
      std::unique_ptr<TDelegateLogReport> report;
      if (fee)
        report = std::make_unique<TFeeReport>(data.LogInput());
      else
        report = std::make_unique<TAttendingReport>(data.LogInput());
      c.run(*report);
      EXPECT_EQ(data.dm1->LogFilterDelegateID, -1);
      EXPECT_EQ(log.RecordCount(), 7);
      // Exports keep the delegate table's row too.
      if (std::string(c.name) != "print") {
        EXPECT_EQ(data.dm1->DelegateTable.FieldByName("DelegateID"), row);
      }
    }
}

}  // namespace

namespace {

// In the worksheet each seat number stands under the "Seat" caption, and the
// page number has a row of its own, apart from the captions.
TEST(TDelegateLogReport, SeatNumbersUnderTheirCaptionAndThePageApart) {
  if (!reports::test::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  for (const bool fee : {false, true}) {
    SCOPED_TRACE(fee ? "fee" : "attendance");
    LogData data;
    std::unique_ptr<TDelegateLogReport> report;
    if (fee)
      report = std::make_unique<TFeeReport>(data.LogInput());
    else
      report = std::make_unique<TAttendingReport>(data.LogInput());
    const QString xls = reports::test::TempPath("grid.xls");
    ASSERT_TRUE(report->ExportAsExcel(xls));
    const auto result = reports::test::RunPython(R"(import json, sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[r, c, str(sheet.cell(r, c).value)] for r in range(sheet.nrows) for c in range(sheet.ncols)
                  if sheet.cell(r, c).value != '']))
)",
                                                 {xls});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    int seatColumn = -1, pageRow = -1, captionRow = -1;
    std::vector<int> numberColumns;
    for (const auto& v : QJsonDocument::fromJson(QByteArray::fromStdString(result.output)).array()) {
      const QJsonArray cell = v.toArray();
      const QString text = cell[2].toString();
      if (text == QStringLiteral("Seat")) {
        seatColumn = cell[1].toInt();
        captionRow = cell[0].toInt();
      }
      if (text.startsWith(QStringLiteral("Page"))) pageRow = cell[0].toInt();
      // The seat numbers of the fixture: 3 and 4 (one cell for a delegate's visits).
      if (text == QStringLiteral("3.0") || text.startsWith(QStringLiteral("3\r")))
        numberColumns.push_back(cell[1].toInt());
    }
    ASSERT_GE(seatColumn, 0) << result.output;
    ASSERT_FALSE(numberColumns.empty()) << result.output;
    for (int column : numberColumns) EXPECT_EQ(column, seatColumn) << result.output;
    EXPECT_NE(pageRow, captionRow) << result.output;
  }
}

// The spreadsheet holds the names, the per-visit lines and the fees.
TEST(TFeeReport, ExcelExportHoldsThePrintedTexts) {
  if (!reports::test::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  LogData data;
  data.reportHost.feeMethod = 0;
  TFeeReport report(data.LogInput());
  const QString xls = reports::test::TempPath("fee.xls");
  ASSERT_TRUE(report.ExportAsExcel(xls));
  const QString all = reports::test::XlsCells(xls).join(u'|');
  for (const char* expected : {"Fee", "Anna Berg", "Karl Dahl", "Ola Fors", "01:30", "00:45", "00:30", "01:35"})
    EXPECT_TRUE(all.contains(QString::fromLatin1(expected))) << expected << " in " << all.toStdString();
}

}  // namespace

namespace {

// The RTF (read by LibreOffice) holds every text of the spreadsheet, in the
// same order; a multi-line cell's lines one after the other.
TEST(TDelegateLogReport, RtfAndExcelHoldTheSameTexts) {
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const struct {
    const char* name;
    std::function<std::unique_ptr<TProgramReport>(LogData&)> make;
    const char* title;
    const char* midnight;  // the midnight visit as the report prints it
  } cases[] = {
      {"attendance", [](LogData& data) { return std::make_unique<TAttendingReport>(data.LogInput()); },
       "H - Attendance", "23:50:00"},
      {"fee", [](LogData& data) { return std::make_unique<TFeeReport>(data.LogInput()); }, "H - Fee", "00:30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogData data;
    data.reportHost.header = "H";
    auto report = c.make(data);
    const QString rtf = reports::test::TempPath(std::string(c.name) + ".rtf");
    const QString xls = reports::test::TempPath(std::string(c.name) + ".xls");
    ASSERT_TRUE(report->ExportAsRTF(rtf));
    ASSERT_TRUE(report->ExportAsExcel(xls));
    std::string log;
    const QString text = reports::test::LibreOfficeConvert(rtf, "txt:Text", log);
    ASSERT_FALSE(text.isEmpty()) << log;
    const QString plain = QString::fromUtf8(reports::test::FileBytes(text));
    const QStringList cells = reports::test::XlsCells(xls);
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.first(), c.title);
    for (const char* expected : {"Anna Berg", "Karl Dahl", "Lea Ek", "Ola Fors", c.midnight})
      EXPECT_TRUE(cells.join(u'\n').contains(QString::fromLatin1(expected))) << expected;
    qsizetype at = 0;
    for (const QString& cell : cells)
      for (const QString& line : cell.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const qsizetype found = plain.indexOf(line, at);
        EXPECT_GE(found, 0) << line.toStdString() << " in the RTF's text after " << at << ":\n" << plain.toStdString();
        if (found >= 0) at = found;
      }
  }
}

}  // namespace
