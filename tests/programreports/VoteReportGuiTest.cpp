// The four vote result reports over seat rows made through the data
// modules: the header's tally and descriptions, the vote words, the name
// lists and the summary per organisation under each setting.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

#include "programreports/FullVoteClosedReport.h"
#include "programreports/FullVoteReport.h"
#include "programreports/ShortVoteClosedReport.h"
#include "programreports/ShortVoteReport.h"
#include "tests/programreports/ConferenceFixture.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using vandrel::reports::test::ReportData;

namespace {

// Compares whole strings, so a text counts only if it was printed on its own: "1" is not found
// inside "17", and a caption has to be given with its colon or trailing blank.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Five voting seats: a manual yes, a no, a yes without first name or
// organisation, an absent seat and one that has not voted; organisations
// "Zeta", "alpha" and the empty one.
struct VoteData : ReportData {
  // The seats are added first and the tables started, then one SQL script gives every seat the
  // same voter defaults, and the later statements set the seats apart. Those statements must stay
  // after the general UPDATE, which would otherwise reset seat 1's VoteResultManuallyEntered and
  // seat 2's Function.
  VoteData() {
    for (int seat = 1; seat <= 6; ++seat) AddSeat(seat, 1000 + seat);
    StartRunTimeTables();
    vandrel::test::Sqlite(dataRoot / "SeatInformation.DB",
                          "UPDATE SeatInformation SET DoesVote = 1, IsPresent = 1, Function = '', "
                          "VoteResultManuallyEntered = 0;"
                          "UPDATE SeatInformation SET LastName = 'Adams', FirstName = 'Zed', Organisation = 'Zeta', "
                          "VoteWeight = 1.5, VoteResult = 3, VoteResultManuallyEntered = 1 WHERE SeatNumber = 1;"
                          "UPDATE SeatInformation SET LastName = 'Brown', FirstName = 'Ann', Organisation = 'alpha', "
                          "VoteWeight = 2, VoteResult = 1, Function = 'Chair' WHERE SeatNumber = 2;"
                          "UPDATE SeatInformation SET LastName = 'Cole', FirstName = '', Organisation = '', "
                          "VoteWeight = 1, VoteResult = 3 WHERE SeatNumber = 3;"
                          "UPDATE SeatInformation SET LastName = 'Dahl', FirstName = 'Mia', Organisation = 'Zeta', "
                          "VoteWeight = 1, VoteResult = 4 WHERE SeatNumber = 4;"
                          "UPDATE SeatInformation SET LastName = 'Eck', FirstName = 'Tom', Organisation = 'alpha', "
                          "VoteWeight = 0.5, VoteResult = 0 WHERE SeatNumber = 5;"
                          // Not a voter: left out of every list.
                          "UPDATE SeatInformation SET LastName = 'Fry', FirstName = 'Al', Organisation = 'alpha', "
                          "VoteWeight = 0, VoteResult = 3 WHERE SeatNumber = 6;");
    // The rows were written straight to the database file, so the open table is refreshed before
    // anything reads seats through it.
    dm3->SeatInfoForVoteControlTable.Refresh();
    // The tally is set by hand and not summed from the rows, so it has to be kept in step with
    // them: yes 2.5 is seat 1's 1.5 plus seat 3's 1, no is seat 2's 2, and the one absent seat is
    // seat 4. Seat 5 has not voted and appears in none of these figures.
    reportHost.tally.YesWeight = 2.5f;
    reportHost.tally.NoWeight = 2;
    reportHost.tally.AbstainWeight = 0;
    reportHost.tally.Absent = 1;
  }
};

// The detail rows of a full report as printed: seat to vote word.
std::vector<std::string> VoteWords(const std::vector<std::string>& texts) {
  // Keeps the words in print order, so the result can be compared with a list in seat order.
  // Header captions such as "Absent:" do not match because of their colon, but a bare "Absent"
  // used as a column caption would be taken as a vote word.
  std::vector<std::string> words;
  for (const std::string& t : texts)
    if (t == "YES" || t == "Yes" || t == "No" || t == "Abstain" || t == "Absent" || t == "Has not voted" ||
        t == "Closed")
      words.push_back(t);
  return words;
}

// Seats 1 and 3 both voted yes, but only seat 1 was entered manually, so only its word turns to
// "YES" under emphasis. Vote type 1 replaces the word of all five seats with "Closed", including
// the absent one and the one that has not voted.
TEST(TFullVoteReport, VoteWordsFollowTypeEmphasisAndExclusion) {
  const struct {
    const char* name;
    int voteType;
    bool emphasize, exclude;
    std::vector<std::string> words;  // seats 1..5 in seat order
  } cases[] = {
      {"open", 0, true, false, {"YES", "No", "Yes", "Absent", "Has not voted"}},
      {"open, no emphasis", 0, false, false, {"Yes", "No", "Yes", "Absent", "Has not voted"}},
      {"open, absent left out", 0, true, true, {"YES", "No", "Yes", "Has not voted"}},
      {"closed", 1, true, false, {"Closed", "Closed", "Closed", "Closed", "Closed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh data for each case keeps the settings of one case out of the next. The host settings
    // are changed before Vote() is called, because a report prints the value it was made from.
    VoteData data;
    data.reportHost.voteType = c.voteType;
    data.reportHost.emphasize = c.emphasize;
    data.reportHost.excludeAbsent = c.exclude;
    TFullVoteReport report(data.Vote());
    const auto texts = ReportData::PrintTexts(report);
    EXPECT_EQ(VoteWords(texts), c.words);
    // Dahl is the absent seat, so the row itself must go with the exclusion and not just its vote
    // word.
    EXPECT_EQ(Has(texts, "Dahl"), !c.exclude);
    EXPECT_FALSE(Has(texts, "Fry")) << "a seat without weight is no voter";
    EXPECT_EQ(report.VoteType, c.voteType);
    EXPECT_TRUE(Has(texts, "Absent:")) << "the header keeps its absent count";
    EXPECT_TRUE(Has(texts, "1"));
  }
}

// The seat rows in the index the caller left the view in.
TEST(TFullVoteReport, RowsFollowTheCallersIndex) {
  const struct {
    const char* index;
    std::vector<std::string> names;
  } cases[] = {{"bySeatNumber", {"Zorn", "Brown", "Cole", "Dahl", "Eck"}},
               {"byLastNameFirstName", {"Brown", "Cole", "Dahl", "Eck", "Zorn"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    VoteData data;
    // With the name Adams for seat 1, seat order and name order would be the same five names and
    // the index would make no difference. As Zorn, seat 1 comes first by number and last by name.
    vandrel::test::Sqlite(data.dataRoot / "SeatInformation.DB",
                          "UPDATE SeatInformation SET LastName = 'Zorn' WHERE SeatNumber = 1");
    TFullVoteReport report(data.Vote(c.index));
    std::vector<std::string> names;
    // Names are gathered in the order they are printed, so the one comparison below covers a
    // missing row, a doubled row and a wrong order.
    for (const std::string& text : ReportData::PrintTexts(report))
      for (const char* name : {"Zorn", "Brown", "Cole", "Dahl", "Eck"})
        if (text == name) names.push_back(text);
    EXPECT_EQ(names, c.names);
  }
}

// Which full reports end with the summary, by mode and vote type.
TEST(TFullVoteReport, SummaryFollowsTheModeAndVoteType) {
  const struct {
    int mode, voteType;
    bool open, closed;  // summary in the open class, in the closed class
  } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {1, 1, false, false}, {2, 0, true, true}, {2, 1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " vote type " + std::to_string(c.voteType));
    VoteData data;
    data.reportHost.summaryMode = c.mode;
    data.reportHost.voteType = c.voteType;
    // Both classes are made under the same host settings, so any difference between the two
    // results comes from the class alone.
    TFullVoteReport open(data.Vote());
    EXPECT_EQ(Has(ReportData::PrintTexts(open), "Summary Organisations"), c.open);
    TFullVoteClosedReport closed(data.Vote());
    const auto texts = ReportData::PrintTexts(closed);
    EXPECT_EQ(Has(texts, "Summary Organisations"), c.closed);
    EXPECT_TRUE(Has(texts, "Closed vote"));
    EXPECT_FALSE(Has(texts, "Adams")) << "the closed report lists no seats";
  }
}

// Byte order puts capitals before small letters, so "Zeta" precedes "alpha", and the empty name
// precedes both.
TEST(TFullVoteReport, OrganisationsSumInByteOrderWithTheEmptyOneFirst) {
  for (const bool exclude : {false, true}) {
    SCOPED_TRACE(exclude ? "absent left out" : "absent listed");
    VoteData data;
    data.reportHost.summaryMode = 2;
    // Fractional weights are needed here: the expected sums 1.500 and 2.500 would lose their
    // halves if printed as whole numbers.
    data.reportHost.wholeWeights = false;
    data.reportHost.excludeAbsent = exclude;
    TFullVoteReport open(data.Vote());
    // The printed texts are not needed, but the report is run before its summary memos are read.
    ReportData::PrintTexts(open);
    // The memos are parallel columns: line n of each one belongs to the organisation on line n of
    // this one. For "alpha" the total is Brown's 2 plus Eck's 0.5, and for "Zeta" it is Adams's
    // 1.5 alone, since Dahl's weight of 1 is left out as absent.
    EXPECT_EQ(open.OrganisationsVotedSummaryRgMemo->Lines(), (QStringList{"", "Zeta", "alpha"}));
    // A seat that has not voted counts in the vote sum only.
    EXPECT_EQ(open.OrganisationsSummaryTotalRgMemo->Lines(), (QStringList{"1.000", "1.500", "2.500"}));
    // Fry's yes in "alpha" adds nothing because that seat has no weight, so the organisation's yes
    // sum stays at 0.000.
    EXPECT_EQ(open.OrganisationsSummaryYesRgMemo->Lines(), (QStringList{"1.000", "1.500", "0.000"}));
    EXPECT_EQ(open.OrganisationsSummaryNoRgMemo->Lines(), (QStringList{"0.000", "0.000", "2.000"}));
    EXPECT_EQ(open.OrganisationsSummaryAbstainRgMemo->Lines(), (QStringList{"0.000", "0.000", "0.000"}));
    // This column counts seats and does not add weights, so it has no decimals. When absent seats
    // are excluded, Dahl's row is no longer there to be counted and "Zeta" drops to 0.
    EXPECT_EQ(open.OrganisationsSummaryAbsentRgMemo->Lines(), (QStringList{"0", exclude ? "0" : "1", "0"}));
    // The closed report counts absent seats whatever the setting says.
    TFullVoteClosedReport closed(data.Vote());
    ReportData::PrintTexts(closed);
    EXPECT_EQ(closed.OrganisationsSummaryAbsentRgMemo->Lines(), (QStringList{"0", "1", "0"}));
    EXPECT_EQ(closed.OrganisationsSummaryTotalRgMemo->Lines(), (QStringList{"1.000", "1.500", "2.500"}));
    // The sums match the database's own grouping.
    EXPECT_EQ(vandrel::test::Sqlite(data.dataRoot / "SeatInformation.DB",
                                    "SELECT Organisation, printf('%.3f', sum(VoteWeight)) FROM SeatInformation "
                                    "WHERE DoesVote = 1 AND VoteWeight <> 0 AND VoteResult <> 4 "
                                    "GROUP BY Organisation ORDER BY Organisation"),
              "|1.000\nZeta|1.500\nalpha|2.500\n");
  }
}

TEST(TVoteReport, HeaderShowsTheTallyAndTheDescriptionsGiven) {
  VoteData data;
  // Only the yes weight is replaced; the no weight of 2 set by VoteData stays and is the second
  // figure looked for below.
  data.reportHost.tally.YesWeight = 12;
  data.reportHost.matter = "Budget 2027";
  data.reportHost.yesDescription = "Accept";
  data.reportHost.serial = 17;
  // The same tally is printed both ways: 12 appears as "12" with whole weights and as "12.000"
  // without.
  for (const bool whole : {true, false}) {
    data.reportHost.wholeWeights = whole;
    TShortVoteClosedReport report(data.Vote());
    const auto texts = ReportData::PrintTexts(report);
    EXPECT_TRUE(Has(texts, whole ? "12" : "12.000"));
    EXPECT_TRUE(Has(texts, whole ? "2" : "2.000"));
    // The captions must be spelled as printed, including the blank that ends "Yes-vote: ", since
    // Has compares whole texts.
    for (const char* expected : {"Vote result", "Budget 2027", "Yes-vote: ", "Accept", "17", "Closed vote", "Yes:"})
      EXPECT_TRUE(Has(texts, expected)) << expected;
    EXPECT_FALSE(Has(texts, "No-vote: ")) << "no description, no caption";
  }
  // A float cannot hold 12.1 exactly and is slightly above it, which rounding to three decimals
  // hides.
  EXPECT_EQ(TVoteReport::WeightText(12.1f, false), "12.100");
  // Rounding halves to the even neighbour would give "0" here.
  EXPECT_EQ(TVoteReport::WeightText(0.5, true), "1") << "halves round away from zero";
  EXPECT_EQ(TVoteReport::WeightText(-3, true), "-3");
}

// A report prints the value it was made from, whatever the installed report
// host says: the title, header, vote and tally, and the seats of the value's
// filter in its index.
TEST(TVoteReport, PrintsTheValueItWasMadeFrom) {
  VoteData data;
  // The host gets values that differ from those in the report's own input, so a text taken from
  // the wrong source would show up below.
  data.reportHost.header = "Host header";
  data.reportHost.matter = "Host matter";
  data.reportHost.serial = 99;
  // Seats 2 and 4 both carry a read error, but seat 4 is also no longer present. That lets the
  // cases show that BadReadings lists Brown alone and that PresentVoters drops Dahl.
  vandrel::test::Sqlite(data.dataRoot / "SeatInformation.DB",
                        "UPDATE SeatInformation SET IsPresent = 0 WHERE SeatNumber = 4;"
                        "UPDATE SeatInformation SET VoteResultReadError = 1 WHERE SeatNumber IN (2, 4)");
  // The input is filled field by field here instead of through data.Vote(), so nothing in it comes
  // from the host.
  VoteReportInput vote;
  vote.applicationTitle = "Console";
  vote.reportHeader = "Assembly";
  vote.matter = "Budget";
  vote.yesDescription = "Accept";
  vote.noDescription = "Reject";
  vote.serial = 7;
  // These figures differ from the 2.5, 2 and 1 that VoteData gave the host's tally.
  vote.tally.YesWeight = 3;
  vote.tally.NoWeight = 5;
  vote.tally.Absent = 6;
  // The report finds its seat rows through this folder, so it must be the one whose database the
  // SQL statements change.
  vote.seatFolder = data.dataRoot;
  const struct {
    VoteRowFilter filter;
    const char* index;
    std::vector<std::string> names;
  } cases[] = {
      {VoteRowFilter::Voters, "bySeatNumber", {"Zorn", "Brown", "Cole", "Dahl", "Eck"}},
      {VoteRowFilter::Voters, "byLastNameFirstName", {"Brown", "Cole", "Dahl", "Eck", "Zorn"}},
      {VoteRowFilter::PresentVoters, "byLastNameFirstName", {"Brown", "Cole", "Eck", "Zorn"}},
      {VoteRowFilter::BadReadings, "bySeatNumber", {"Brown"}},
  };
  vandrel::test::Sqlite(data.dataRoot / "SeatInformation.DB",
                        "UPDATE SeatInformation SET LastName = 'Zorn' WHERE SeatNumber = 1");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.filter)) + " " + c.index);
    // One input serves all the cases; only the filter and the index change between reports.
    vote.filter = c.filter;
    vote.index = c.index;
    TFullVoteReport report(vote);
    const auto texts = ReportData::PrintTexts(report);
    std::vector<std::string> names;
    // Fry is among the names looked for although no case expects him, so a row for the seat
    // without weight would make the comparison fail.
    for (const std::string& text : texts)
      for (const char* name : {"Zorn", "Brown", "Cole", "Dahl", "Eck", "Fry"})
        if (text == name) names.push_back(text);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(report.ReportTitle, "Console - Vote result");
    for (const char* expected : {"Assembly - Vote result", "Budget", "Accept", "Reject", "7", "3", "5", "6"})
      EXPECT_TRUE(Has(texts, expected)) << expected;
    // The header is printed joined to the title, as "Assembly - Vote result" shows, so the host's
    // header is looked for in that joined form; "Host header" alone would not match even if it
    // were printed.
    for (const char* host : {"Host header - Vote result", "Host matter", "99"}) EXPECT_FALSE(Has(texts, host)) << host;
  }
}

// A voter is named by first name, blank and last name, and an empty first name leaves no blank
// behind, hence "Cole". Fry's row also holds a yes but is not named, because the seat has no
// weight.
TEST(TShortVoteReport, NamesTheYesAndNoVotersWithoutTrailingSeparator) {
  VoteData data;
  TShortVoteReport report(data.Vote());
  const auto texts = ReportData::PrintTexts(report);
  EXPECT_EQ(report.YesVotersRgLabel->Caption(), "Zed Adams, Cole");
  EXPECT_EQ(report.NoVotersRgLabel->Caption(), "Ann Brown");
  for (const char* expected : {"Voted Yes:", "Voted No:", "Zed Adams, Cole", "Ann Brown"})
    EXPECT_TRUE(Has(texts, expected)) << expected;
  // Result 2 is neither yes nor no, so both name lists become empty and their captions must be
  // empty too, without a stray separator.
  vandrel::test::Sqlite(data.dataRoot / "SeatInformation.DB", "UPDATE SeatInformation SET VoteResult = 2");
  data.dm3->SeatInfoForVoteControlTable.Refresh();
  TShortVoteReport none(data.Vote());
  ReportData::PrintTexts(none);
  EXPECT_EQ(none.YesVotersRgLabel->Caption(), "");
  EXPECT_EQ(none.NoVotersRgLabel->Caption(), "");
}

// Long names, a huge header, a negative weight and a weight that is no
// number: the reports print what they have.
TEST(TFullVoteReport, BadValuesPrintAsTheyAre) {
  VoteData data;
  const std::string longName(200, 'L');
  // A weight of -2 is not zero, so seat 2 remains a voter and its no vote is still summed.
  vandrel::test::Sqlite(
      data.dataRoot / "SeatInformation.DB",
      "UPDATE SeatInformation SET VoteWeight = -2, LastName = '" + longName + "' WHERE SeatNumber = 2;");
  data.dm3->SeatInfoForVoteControlTable.Refresh();
  data.reportHost.header = QString(10000, QLatin1Char('H'));
  data.reportHost.summaryMode = 2;
  // The tally only feeds the header, so the odd yes weight must not disturb the seat rows or the
  // summary, which are checked below.
  data.reportHost.tally.YesWeight = std::numeric_limits<float>::quiet_NaN();
  TFullVoteReport full(data.Vote());
  const auto texts = ReportData::PrintTexts(full);
  EXPECT_TRUE(Has(texts, "Adams"));
  // The sum keeps its sign, so "alpha" shows -2.
  EXPECT_EQ(full.OrganisationsSummaryNoRgMemo->Lines(), (QStringList{"0", "0", "-2"}));
  TShortVoteReport shortReport(data.Vote());
  ReportData::PrintTexts(shortReport);
  EXPECT_EQ(shortReport.NoVotersRgLabel->Caption(), "Ann " + QString::fromStdString(longName));
  // No particular spelling is required for infinity, only that some text comes back.
  EXPECT_FALSE(TVoteReport::WeightText(std::numeric_limits<double>::infinity(), false).isEmpty());
}

// The non-empty cells of a CSV or worksheet file, row by row.
// Each export prints the time it ran; the three exports of one report may
// straddle a second, so times of day are compared as a mark.
QString WithoutTimesOfDay(QString text) {
  // Static, so the pattern is compiled once. It takes one or two digits for the hour, so both
  // 9:05:07 and 19:05:07 become the same mark.
  static const QRegularExpression time(QStringLiteral("\\b\\d{1,2}:\\d{2}:\\d{2}\\b"));
  return text.replace(time, QStringLiteral("hh:mm:ss"));
}

// Cells keep the order in which SheetCells returns them. The flag says how the file is to be read:
// false for CSV, true for a worksheet.
QStringList Cells(const QString& file, bool worksheet) {
  QStringList cells;
  for (const QString& cell : reports::test::SheetCells(file, worksheet)) cells << WithoutTimesOfDay(cell);
  return cells;
}

TEST(TFullVoteReport, RTFCSVAndExcelHoldTheSameTexts) {
  // The RTF can be read back only by converting it with LibreOffice, so without that program the
  // test is skipped and does not fail.
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  VoteData data;
  // Mode 2 adds the summary, so the exports are compared over both the seat rows and the
  // organisation columns.
  data.reportHost.summaryMode = 2;
  TFullVoteReport report(data.Vote());
  const QString rtf = reports::test::TempPath("vote.rtf");
  const QString csv = reports::test::TempPath("vote.csv");
  const QString xls = reports::test::TempPath("vote.xls");
  ASSERT_TRUE(report.ExportAsRTF(rtf));
  ASSERT_TRUE(report.ExportAsCSV(csv));
  ASSERT_TRUE(report.ExportAsExcel(xls));
  // The CSV's cells are the reference: the worksheet must equal them exactly, and the RTF's text
  // must contain them in the same order.
  const QStringList fromCsv = Cells(csv, false);
  EXPECT_EQ(Cells(xls, true), fromCsv);
  for (const char* expected :
       {"Vote result", "Adams", "YES", "Brown", "Has not voted", "Summary Organisations", "Zeta"})
    EXPECT_TRUE(fromCsv.contains(expected)) << expected << " in " << fromCsv.join('|').toStdString();
  std::string log;
  const QString text = reports::test::LibreOfficeConvert(rtf, "txt:Text", log);
  ASSERT_FALSE(text.isEmpty()) << log;
  const QString plain = WithoutTimesOfDay(QString::fromUtf8(reports::test::FileBytes(text)));
  // Each search starts where the last match began, so a cell that appears only earlier in the text
  // is not found. After a miss the position stays put, and the following cells are still checked
  // from the last good place.
  qsizetype at = 0;
  for (const QString& cell : fromCsv) {
    const qsizetype found = plain.indexOf(cell, at);
    EXPECT_GE(found, 0) << cell.toStdString() << " in the RTF's text after " << at << ":\n" << plain.toStdString();
    if (found >= 0) at = found;
  }
}

// The three other vote results: each one's RTF, CSV and worksheet hold the
// same texts (the RTFs read by one LibreOffice run).
TEST(TVoteReport, EachResultsThreeFilesHoldTheSameTexts) {
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  VoteData data;
  data.reportHost.summaryMode = 2;
  const struct {
    const char* name;
    // The reports are made by these functions when the loop calls them, not when the table is
    // built. The lambdas hold data by reference, so it has to outlive the table.
    std::function<std::unique_ptr<TProgramReport>()> make;
    const char* expected;  // a text of the report's own
  } cases[] = {
      {"short", [&] { return std::make_unique<TShortVoteReport>(data.Vote()); }, "Zed Adams, Cole"},
      {"short-closed", [&] { return std::make_unique<TShortVoteClosedReport>(data.Vote()); }, "Closed vote"},
      {"full-closed", [&] { return std::make_unique<TFullVoteClosedReport>(data.Vote()); }, "Summary Organisations"}};
  // Both lists are filled in the order of cases, and the last loop relies on that to pair a
  // converted text with its cells by index.
  QStringList rtfs;
  std::vector<QStringList> cells;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = c.make();
    // The case's name goes into the file names, so the three RTFs do not overwrite each other
    // before they are converted together after the loop.
    const QString rtf = reports::test::TempPath(std::string(c.name) + ".rtf");
    const QString csv = reports::test::TempPath(std::string(c.name) + ".csv");
    const QString xls = reports::test::TempPath(std::string(c.name) + ".xls");
    ASSERT_TRUE(report->ExportAsRTF(rtf));
    ASSERT_TRUE(report->ExportAsCSV(csv));
    ASSERT_TRUE(report->ExportAsExcel(xls));
    cells.push_back(Cells(csv, false));
    EXPECT_EQ(Cells(xls, true), cells.back());
    EXPECT_TRUE(cells.back().contains("Vote result"));
    EXPECT_TRUE(cells.back().contains(c.expected)) << cells.back().join('|').toStdString();
    rtfs << rtf;
  }
  std::string log;
  const QStringList texts = reports::test::LibreOfficeConvert(rtfs, "txt:Text", log);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // value() gives an empty string for an index past the end, so a conversion that returned too
    // few files stops here, before texts[i] is used.
    ASSERT_FALSE(texts.value(static_cast<qsizetype>(i)).isEmpty()) << log;
    const QString plain =
        WithoutTimesOfDay(QString::fromUtf8(reports::test::FileBytes(texts[static_cast<qsizetype>(i)])));
    qsizetype at = 0;
    for (const QString& cell : cells[i]) {
      const qsizetype found = plain.indexOf(cell, at);
      EXPECT_GE(found, 0) << cell.toStdString() << " in the RTF's text after " << at << ":\n" << plain.toStdString();
      if (found >= 0) at = found;
    }
  }
}

}  // namespace

namespace {

// 500 seats: the summary's sums are the database's own grouping, the header
// is the tally, every voter has a row and each manual yes is emphasised.
TEST(TFullVoteReport, FiveHundredSeatsSumAsTheDatabaseGroups) {
  vandrel::reports::test::ConferenceData data;
  data.reportHost.summaryMode = 1;
  TFullVoteReport report(data.Vote());
  const auto texts = ReportData::PrintTexts(report);
  const auto db = data.dataRoot / "SeatInformation.DB";
  // Shared by the queries below so that they all count the same voters. The blanks at both ends
  // let it be joined between a column list and a GROUP BY.
  const std::string voters = " FROM SeatInformation WHERE DoesVote = 1 AND VoteWeight <> 0 ";
  // total() gives 0.0 where no row matches, while sum() would give NULL. The comparison VoteResult
  // = 4 yields 1 or 0, so its sum is the number of absent seats. SkipEmptyParts drops the piece
  // after the last newline; the row of the empty organisation survives because it still holds its
  // separators.
  const QStringList groups =
      QString::fromStdString(
          vandrel::test::Sqlite(
              db,
              "SELECT Organisation, printf('%.3f', sum(CASE WHEN VoteResult <> 4 THEN VoteWeight END)), "
              "printf('%.3f', total(CASE WHEN VoteResult = 3 THEN VoteWeight END)), "
              "printf('%.3f', total(CASE WHEN VoteResult = 1 THEN VoteWeight END)), "
              "printf('%.3f', total(CASE WHEN VoteResult = 2 THEN VoteWeight END)), "
              "sum(VoteResult = 4)" +
                  voters + "GROUP BY Organisation ORDER BY Organisation"))
          .split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(groups.size(), 4) << groups.join(u'/').toStdString();
  QStringList columns[6];
  for (const QString& group : groups) {
    // Empty parts are kept in this split, since the first value is empty for the seats without an
    // organisation and dropping it would shift the other five.
    const QStringList values = group.split(u'|');
    ASSERT_EQ(values.size(), 6);
    // Turns the rows into columns, because the report holds one memo per column with a line for
    // each organisation.
    for (int i = 0; i < 6; ++i) columns[i] << values[i];
  }
  // The names are also compared with a fixed list, which pins the byte order: "Mid Party", "Zeta
  // Union", then "alpha group" with its small letter.
  EXPECT_EQ(columns[0], (QStringList{"", "Mid Party", "Zeta Union", "alpha group"}));
  EXPECT_EQ(report.OrganisationsVotedSummaryRgMemo->Lines(), columns[0]);
  EXPECT_EQ(report.OrganisationsSummaryTotalRgMemo->Lines(), columns[1]);
  EXPECT_EQ(report.OrganisationsSummaryYesRgMemo->Lines(), columns[2]);
  EXPECT_EQ(report.OrganisationsSummaryNoRgMemo->Lines(), columns[3]);
  EXPECT_EQ(report.OrganisationsSummaryAbstainRgMemo->Lines(), columns[4]);
  EXPECT_EQ(report.OrganisationsSummaryAbsentRgMemo->Lines(), columns[5]);
  // The header is the tally, and the tally the seats' sums.
  const VoteTally& tally = data.reportHost.tally;
  // The query's output ends in a newline, which is why one is added to the tally's text.
  EXPECT_EQ(
      vandrel::test::Sqlite(db, "SELECT printf('%.3f', total(CASE WHEN VoteResult = 3 THEN VoteWeight END))" + voters),
      TVoteReport::WeightText(tally.YesWeight, false).toStdString() + "\n");
  for (const float weight : {tally.YesWeight, tally.NoWeight, tally.AbstainWeight})
    EXPECT_TRUE(Has(texts, TVoteReport::WeightText(weight, false).toStdString()));
  EXPECT_TRUE(Has(texts, std::to_string(tally.Absent)));
  // The vote words, emphasised ones too.
  std::vector<std::string> words;
  // The comparison ignores case so that "YES" is gathered with the rest, while the text is stored
  // as printed so that emphasised words can be counted later.
  for (const std::string& t : texts)
    for (const char* word : {"Yes", "No", "Abstain", "Absent", "Has not voted"})
      if (QString::fromStdString(t).compare(QLatin1String(word), Qt::CaseInsensitive) == 0) words.push_back(t);
  // The summary's "Absent" column caption is one too.
  auto caption = std::find(words.rbegin(), words.rend(), "Absent");
  // The search runs from the end because the summary follows the seat rows, which makes its
  // caption the last "Absent" printed.
  ASSERT_NE(caption, words.rend());
  // The base() of a reverse iterator points one past the element it stands for, so the step by
  // next() is needed to erase the caption itself. If the caption is the last word, caption.base()
  // would be end(), which must not be erased.
  words.erase(std::next(caption).base());
  // One word is left per seat row, so this number shows that every voter was listed exactly once.
  EXPECT_EQ(std::to_string(words.size()) + "\n", vandrel::test::Sqlite(db, "SELECT count(*)" + voters));
  EXPECT_EQ(std::count(words.begin(), words.end(), "YES"), data.manualYes);
  // Without at least one manual yes, the count of emphasised words above would hold at zero and
  // show nothing.
  EXPECT_GT(data.manualYes, 0);
  // This holds only once the caption is erased; with it the count would be one too high.
  EXPECT_EQ(std::count(words.begin(), words.end(), "Absent"), tally.Absent);
}

}  // namespace
