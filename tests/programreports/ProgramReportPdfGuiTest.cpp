// The program's reports written as PDF documents and read back by the
// poppler tools: the document title, the header line and the rows in the
// order the caller left the table in.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <map>
#include <memory>

#include "programreports/AgendaReport.h"
#include "programreports/AttendingReport.h"
#include "programreports/DelegateReport.h"
#include "programreports/DelegateUnitTestReport.h"
#include "programreports/FeeReport.h"
#include "programreports/FullVoteClosedReport.h"
#include "programreports/FullVoteReport.h"
#include "programreports/SeatingByNameReport.h"
#include "programreports/SeatingReport.h"
#include "programreports/ShortVoteClosedReport.h"
#include "programreports/ShortVoteReport.h"
#include "reportviewers/RgPDFFilt.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/WorldNames.h"
#include "tests/reportviewers/PdfPeers.h"

using vandrel::reports::TAgendaReport;
using vandrel::reports::TDelegateReport;
using vandrel::reports::TProgramReport;
using vandrel::reports::test::ReportData;
using vandrel::reportviewers::TRgPDFDocumentFilter;
namespace pdfpeers = vandrel::reportviewers::pdfpeers;

namespace {

// What a test compares of a document. The title stays empty when pdfinfo reports none. Runs of
// blanks in a line are reduced to one space, so neighbouring cells are a single space apart and an
// empty cell leaves no trace.
struct PdfText {
  std::string title;
  QStringList lines;  // non-empty lines of the text, in reading order
};

// Writes the report to a new temporary folder, has qpdf check the file and reads it back with the
// poppler tools. The checks here do not stop the test, so after a failed export the lines may be
// empty; callers assert on their number before they index them.
PdfText ExportPdf(TProgramReport& report, const std::string& name) {
  const auto file = vandrel::test::MakeTempFolder("pdf") / name;
  TRgPDFDocumentFilter writer(QString::fromStdString(file.string()));
  EXPECT_TRUE(report.ExportToFilter(writer));
  EXPECT_TRUE(pdfpeers::QpdfChecks(file));
  PdfText out;
  const std::string info = pdfpeers::RunTool("pdfinfo '" + file.string() + "'");
  const auto at = info.find("Title:");
  // Takes the rest of the line after the six characters of the label and trims the padding. If no
  // line break follows, end is npos and the length stays larger than what is left, so substr stops
  // at the end of the text.
  if (at != std::string::npos) {
    const auto end = info.find('\n', at);
    out.title = QString::fromStdString(info.substr(at + 6, end - at - 6)).trimmed().toStdString();
  }
  // The layout option keeps the cells of one table row on one line, which the row comparisons rely
  // on. The form feeds between pages count as white space, so trimming and simplifying remove
  // them.
  const QString text = QString::fromStdString(pdfpeers::RunTool("pdftotext -layout '" + file.string() + "' -"));
  for (const QString& line : text.split('\n'))
    if (!line.trimmed().isEmpty()) out.lines << line.simplified();
  return out;
}

// A report and the title it must carry. The data is a parameter, not a capture, because the table
// of cases is shared and each test fills its own.
struct ReportCase {
  const char* name;
  std::function<std::unique_ptr<TProgramReport>(ReportData&)> make;
  const char* title;
};

const ReportCase kReports[] = {
    {"agenda", [](ReportData& data) { return std::make_unique<TAgendaReport>(data.AgendaInput()); }, "Agenda"},
    {"delegates", [](ReportData& data) { return std::make_unique<TDelegateReport>(data.DelegatesInput()); },
     "Delegate list"},
    {"unit test",
     [](ReportData& data) { return std::make_unique<vandrel::reports::TDelegateUnitTestReport>(data.UnitTestInput()); },
     "Delegate unit test"},
    {"short vote",
     [](ReportData&) {
       // The vote reports are built from HostVote and take nothing from the data parameter, so the
       // rows a test adds do not reach them this way.
       return std::make_unique<vandrel::reports::TShortVoteReport>(vandrel::reports::test::HostVote());
     },
     "Vote result"},
    {"short closed vote",
     [](ReportData&) {
       return std::make_unique<vandrel::reports::TShortVoteClosedReport>(vandrel::reports::test::HostVote());
     },
     "Vote result"},
    {"full vote",
     [](ReportData&) {
       return std::make_unique<vandrel::reports::TFullVoteReport>(vandrel::reports::test::HostVote());
     },
     "Vote result"},
    {"full closed vote",
     [](ReportData&) {
       return std::make_unique<vandrel::reports::TFullVoteClosedReport>(vandrel::reports::test::HostVote());
     },
     "Vote result"},
    {"attendance",
     [](ReportData& data) { return std::make_unique<vandrel::reports::TAttendingReport>(data.LogInput()); },
     "Attendance"},
    {"fee", [](ReportData& data) { return std::make_unique<vandrel::reports::TFeeReport>(data.LogInput()); }, "Fee"},
    {"seating",
     [](ReportData& data) { return std::make_unique<vandrel::reports::TSeatingReport>(data.SeatingInput()); },
     "Seating list, complete"},
    {"seating present",
     [](ReportData& data) {
       auto report = std::make_unique<vandrel::reports::TSeatingReport>(data.SeatingInput());
       // Must be set before the export; it turns the title from complete to present.
       report->PresentOnly = true;
       return report;
     },
     "Seating list, present"},
    {"seating by name",
     [](ReportData& data) { return std::make_unique<vandrel::reports::TSeatingByNameReport>(data.SeatingInput()); },
     "Seating list, complete"},
};

TEST(ProgramReportPdf, TitleAndHeaderFollowTheReportHeader) {
  ReportData data;
  // No rows are added to the data, so the reports must produce a first line even from empty lists.
  for (const ReportCase& c : kReports) {
    for (const QString& header : {QString(), QStringLiteral("Annual meeting 2026")}) {
      SCOPED_TRACE(std::string(c.name) + " header '" + header.toStdString() + "'");
      // The header is set before the report is made, and each header gets a new report.
      data.reportHost.header = header;
      auto report = c.make(data);
      const PdfText pdf = ExportPdf(*report, std::string(c.name) + ".pdf");
      // The document title is the same with and without a header; only the first printed line
      // changes.
      EXPECT_EQ(pdf.title, std::string("Vandrel Control - ") + c.title);
      ASSERT_FALSE(pdf.lines.isEmpty());
      // An empty header leaves the bare title, without the dash.
      const QString expected = header.isEmpty() ? QString::fromLatin1(c.title) : header + " - " + c.title;
      EXPECT_EQ(pdf.lines.first(), expected);
    }
  }
}

// Names of 200 characters, a matter as long and a 10,000-character header:
// every report writes a sound document that starts with the header.
TEST(ProgramReportPdf, EveryReportTakesOversizedTexts) {
  ReportData data;
  const QString wide(200, u'W');
  // One text serves as first name, last name and organisation, so several columns of the same row
  // overflow at once.
  const std::int32_t id = data.AddDelegate(wide, wide, 1, {}, wide);
  data.AddSeat(1, 101, id, id);
  data.AddMatter("1", QString(200, u'M'));
  data.reportHost.header = QString(10000, u'H');
  data.reportHost.matter = wide;
  for (const ReportCase& c : kReports) {
    SCOPED_TRACE(c.name);
    auto report = c.make(data);
    const PdfText pdf = ExportPdf(*report, std::string(c.name) + "-wide.pdf");
    EXPECT_EQ(pdf.title, std::string("Vandrel Control - ") + c.title);
    ASSERT_FALSE(pdf.lines.isEmpty());
    // Only the beginning is compared, because how many of the 10,000 characters end up on the
    // first line is left open.
    EXPECT_TRUE(pdf.lines.first().startsWith("HHHHHHHHHH")) << pdf.lines.first().left(80).toStdString();
  }
}

// The agenda in its matter-number order, by the numbers' values.
TEST(ProgramReportPdf, AgendaListsTheMattersInTableOrder) {
  ReportData data;
  // Chosen so that the orders differ: entered as 2, 1, 10, sorted as text 1, 10, 2, and sorted by
  // value 1, 2, 10, which is the one expected below.
  data.AddMatter("2", "Budget");
  data.AddMatter("1", "Opening");
  data.AddMatter("10", "Closing");
  TAgendaReport report(data.AgendaInput());
  const PdfText pdf = ExportPdf(report, "agenda.pdf");
  // Six lines are the least: the header, the page line, the captions and three matters. The
  // indexes below depend on it.
  ASSERT_GE(pdf.lines.size(), 6) << pdf.lines.join('|').toStdString();
  EXPECT_TRUE(pdf.lines[1].startsWith("Page: 1") || pdf.lines[1].contains("Page: 1")) << pdf.lines[1].toStdString();
  EXPECT_EQ(pdf.lines[2], "Order Matter");
  EXPECT_EQ(pdf.lines.mid(3, 3).join(u'|').toStdString(), "1 Opening|2 Budget|10 Closing");
}

// A matter wider than its column wraps onto further lines, the row growing
// to hold them, so that every word the table holds is printed and the next
// matter follows below the last line.
TEST(ProgramReportPdf, AgendaWrapsALongMatterOntoLinesOfItsOwnRow) {
  ReportData data;
  data.AddMatter("1", "Opening");
  data.AddMatter("2", vandrel::reports::test::LongAgendaMatter());
  data.AddMatter("3", "Closing");
  vandrel::Table& agenda = data.dm1->AgendaTable;
  ASSERT_TRUE(agenda.Locate("MatterOrderNumber", QStringLiteral("2")));
  // The expected text is read from the table, not taken from the constant, so a text shortened on
  // storing is compared in its stored form.
  const QString stored = agenda.FieldByName("Matter").toString();  // as long as the field holds
  // Locate moved the table to matter 2; it goes back to the first row before the report is made.
  agenda.First();
  TAgendaReport report(data.AgendaInput());
  const PdfText pdf = ExportPdf(report, "agenda-long.pdf");
  qsizetype first = -1;
  // Stops at the first line that begins with the number 2, so a later line of the wrapped text
  // cannot replace it.
  for (qsizetype i = 0; i < pdf.lines.size() && first < 0; ++i)
    if (pdf.lines[i].startsWith(QStringLiteral("2 "))) first = i;
  const qsizetype next = pdf.lines.indexOf(QStringLiteral("3 Closing"));
  ASSERT_GE(first, 0) << pdf.lines.join('|').toStdString();
  ASSERT_GT(next, first + 1) << "the matter takes more than one line: " << pdf.lines.join('|').toStdString();
  // Joining the lines with a space restores the text only if it was broken between words and
  // nothing else was printed in between; a break inside a word would add a space and fail.
  EXPECT_EQ(pdf.lines.mid(first, next - first).join(u' '), QStringLiteral("2 ") + stored.simplified());
}

// The delegate list follows the table's index and filter as the caller left
// them, and leaves both as they were.
TEST(ProgramReportPdf, DelegateListFollowsTheCallersOrderAndFilter) {
  ReportData data;
  data.AddDelegate("Zoe", "Adams", 1, {}, "Blue");
  data.AddDelegate("Anna", "Young", 1, {}, "Blue");
  data.AddDelegate("Mia", "Berg", 1, {}, "Red");
  const std::int32_t kim = data.AddDelegate("Kim", "Cole", 1, {}, "Blue");
  data.SetDelegateDetails(kim, "Chair", "123-45");
  vandrel::Table& delegates = data.dm1->DelegateTable;
  // By first name the order is Anna, Kim, Mia, Zoe, and the filter on Blue then drops Mia. By last
  // name it would start with Adams, and in order of entry with Zoe, so the expected rows fit this
  // index alone.
  delegates.SetIndexName("byFirstName");
  data.host.filterOrganisation = "Blue";
  delegates.SetFiltered(true);
  TDelegateReport report(data.DelegatesInput());
  const PdfText pdf = ExportPdf(report, "delegates.pdf");
  ASSERT_GE(pdf.lines.size(), 6) << pdf.lines.join('|').toStdString();
  EXPECT_EQ(pdf.lines[2], "Last name First name Organisation Function Soc. seq. number");
  // Anna and Zoe have no function or number, so their lines end after the organisation.
  EXPECT_EQ(pdf.lines.mid(3), (QStringList{"Young Anna Blue", "Cole Kim Blue Chair 123-45", "Adams Zoe Blue"}));
  EXPECT_TRUE(delegates.Filtered());
}

}  // namespace

namespace {

// A list of three pages and more: a delegate's stays stand under his name,
// on the page his name is on or, where they go on past a page's end, under
// his name again; no stay line stands without its delegate.
TEST(ProgramReportPdf, AttendanceAndFeeKeepEachDelegatesStaysUnderHisName) {
  for (const bool fee : {false, true}) {
    SCOPED_TRACE(fee ? "fee" : "attendance");
    ReportData data;
    data.reportHost.feeMethod = 0;
    data.reportHost.feeCache = {{7, QStringLiteral("Period"), {{10, 5}}}};
    // The last delegate came and went more often than a page has lines.
    constexpr int kDelegates = 40;
    // The other 39 delegates have 4 stays each and the last one 70, which makes 226 stays in all.
    auto staysOf = [](int n) { return n == kDelegates ? 70 : 4; };
    for (int n = 1; n <= kDelegates; ++n) {
      // The running number goes into the last name and is also the seat number logged below, so
      // each printed line can be checked against itself. Two digits are written even for small
      // numbers, as the name pattern expects.
      const std::int32_t id = data.AddDelegate("Ann", QString::asprintf("Person%02d", n));
      data.SetDelegateDetails(id, "Member", "123-45");
      for (int stay = 0; stay < staysOf(n); ++stay) {
        // Six stays to the hour, each five minutes long, from 8 o'clock. Stay 13 runs from 10:10
        // to 10:15 and the last possible one, 69, from 19:30 to 19:35, so the stays neither
        // overlap nor pass midnight.
        data.dm1->LogDelegateArrived(id, n, QString::asprintf("%02d:%02d:00", 8 + stay / 6, stay % 6 * 10));
        data.dm1->LogDelegateDeparted(id, n, QString::asprintf("%02d:%02d:00", 8 + stay / 6, stay % 6 * 10 + 5));
      }
    }
    data.dm1->DelegateTable.First();
    std::unique_ptr<TProgramReport> report;
    if (fee)
      report = std::make_unique<vandrel::reports::TFeeReport>(data.LogInput());
    else
      report = std::make_unique<vandrel::reports::TAttendingReport>(data.LogInput());
    // ExportPdf is not used here because its lines no longer show where a page ends.
    const auto file = vandrel::test::MakeTempFolder("pdf") / (fee ? "fee-pages.pdf" : "attendance-pages.pdf");
    TRgPDFDocumentFilter writer(QString::fromStdString(file.string()));
    ASSERT_TRUE(report->ExportToFilter(writer));
    const QString text = QString::fromStdString(pdfpeers::RunTool("pdftotext -layout '" + file.string() + "' -"));
    // pdftotext ends each page with a form feed, so the empty part after the last one is skipped.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3) << text.toStdString();
    // A stay's line ends in its times (arrival and departure, or time and fee).
    const QRegularExpression stay(fee ? QStringLiteral(R"(^\s*(\d+)\s.*\d\d:\d\d\s+(?:\d+|-+)\s*$)")
                                      : QStringLiteral(R"(^\s*(\d+)\s.*\d\d:\d\d:\d\d\s+\d\d:\d\d:\d\d\s*$)"));
    const QRegularExpression name(QStringLiteral(R"(Person(\d\d))"));
    std::map<int, int> stays;
    for (int p = 0; p < pages.size(); ++p) {
      // Starts again at 0 on each page, so a list that continues there must repeat the name. No
      // delegate has the number 0.
      int current = 0;  // the delegate whose name the page last showed
      for (const QString& line : pages[p].split(u'\n')) {
        const QRegularExpressionMatch s = stay.match(line);
        if (!s.hasMatch()) continue;
        const QRegularExpressionMatch n = name.match(line);
        // The name is looked for only on lines that hold a stay, and before the checks, so a name
        // counts for the stay on its own line and for those below it.
        if (n.hasMatch()) current = n.captured(1).toInt();
        const int seat = s.captured(1).toInt();
        EXPECT_NE(current, 0) << "page " << p + 1 << ": a stay under no name: " << line.toStdString();
        EXPECT_EQ(seat, current) << "page " << p + 1 << ": " << line.toStdString();
        // Counted by the printed seat over all pages, so a stay lost or printed twice at a page
        // break changes the total.
        ++stays[seat];
      }
    }
    // An entry arises only for a seat that was printed, so a delegate left out altogether shows in
    // the size, and the counts below cover the rest.
    EXPECT_EQ(stays.size(), static_cast<size_t>(kDelegates));
    for (const auto& [seat, count] : stays) EXPECT_EQ(count, staysOf(seat)) << "seat " << seat;
  }
}

}  // namespace
