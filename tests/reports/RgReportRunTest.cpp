// The run of a report through the recording printer: pages, columns, bands,
// groups, controllers, cancelling and the faults a run must survive.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "reports/RgControllerBand.h"
#include "reports/RgReport.h"
#include "tests/reports/RecordingPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// Puts one space between entries and none in front. An entry may hold spaces itself ("NewPage 1"),
// so the joined text is good for comparing and not for splitting back into entries.
std::string Join(const EventLog& log) {
  std::string out;
  for (const auto& entry : log) out += (out.empty() ? "" : " ") + entry;
  return out;
}

// A4 portrait, 10 mm margins, everything in 0.1 mm: the page body runs from
// y = 100 to y = 2870.
class ReportRun : public ::testing::Test {
 protected:
  // The unit is set before the margins, so the 100 written below counts tenths of a millimetre.
  // The dataset is opened here but has no rows and is not attached to the report until a test
  // calls Rows or SetDataSet.
  void SetUp() override {
    report.SetUnits(TRgUnit::Native);
    report.Page.SetPaperSize(TRgPaperSize::A4);
    for (int i : {TRgPage::kTopMargin, TRgPage::kBottomMargin, TRgPage::kLeftMargin, TRgPage::kRightMargin})
      report.Page.SetValue(i, 100);
    report.Page.SetColumnSpace(0);
    report.SetReportPrinter(&printer);
    data.SetActive(true);
  }

  // A band whose logging control writes its name (and the text) when it prints.
  template <typename T = TRgBand, typename... Args>
  T* AddBand(const char* name, double length, std::function<std::string()> text = {}, Args&&... args) {
    // The trailing arguments go to the constructor of T. That is how AddTyped hands over the band
    // type, while group, loop and sub-detail bands need none.
    T* band = report.Add<T>(std::forward<Args>(args)...);
    band->Name = name;
    band->Size.SetHeight(length);
    // This must stay the first control put on the band, because Logger takes the first printable
    // and casts it without a check.
    band->template AddPrintable<LogPrintable>(log, std::move(text));
    return band;
  }
  TRgBand* AddTyped(TRgBandType type, const char* name, double length, std::function<std::string()> text = {}) {
    return AddBand<TRgBand>(name, length, std::move(text), type);
  }
  // The returned function reads the field when the band prints, so the log shows which record was
  // current at that moment. It keeps the pointers to the name and the dataset: both must outlive
  // the run, which string literals and a dataset local to the test do.
  std::function<std::string()> Field(const char* name, Dataset* dataset = nullptr) {
    return [this, name, dataset] { return (dataset ? dataset : &data)->FieldByName(name).toString().toStdString(); };
  }
  // Looks the value up when the band prints, like Field, but among the report's functions and
  // variables instead of in a dataset.
  std::function<std::string()> Env(const char* name) {
    return [this, name] { return RgEvResultToString(report.Functions.Value(name)).toStdString(); };
  }
  // Appends to whatever the dataset already holds; a second call in the same test would add rows,
  // not replace them.
  void Rows(const std::vector<std::vector<QVariant>>& rows) {
    for (const auto& row : rows) data.AppendRow(row);
    report.SetDataSet(&data);
  }
  // Returns the whole log and not just this run's part. A test that runs twice clears the log in
  // between.
  std::string Run() {
    report.CreateReport();
    return Join(log);
  }
  // Valid only for bands made by AddBand or AddTyped, or given a LogPrintable as their first
  // control by hand, as the child bands are. The cast is unchecked, so any other first control
  // would be misread.
  LogPrintable* Logger(TRgCustomBand* band) { return static_cast<LogPrintable*>(band->Printables().front().get()); }

  // Declared before the printer, which binds to it on construction. Bands and printer write to
  // this one log, so the order of their entries is the order of the run.
  EventLog log;
  RecordingPrinter printer{log};
  TReport report;
  MemoryDataset data{{{"Org", FieldType::String, 10}, {"Dept", FieldType::String, 10}, {"N", FieldType::Integer}}};
};

// The footer keeps 200 of the 2770 page body, which leaves 2570: two details of 1000 fit with or
// without the header on page 1, and a third does not. The page split is therefore the same in all
// three cases, and only the header and footer entries differ.
TEST_F(ReportRun, PageHeaderOnTheFirstPageOnlyWithTheOption) {
  AddTyped(rbPageHeader, "PH", 200);
  AddTyped(rbPageFooter, "PF", 200);
  AddTyped(rbDetail, "D", 1000, Field("N"));
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}});
  struct Case {
    unsigned options;
    const char* expected;
  };
  const Case cases[] = {
      {LastPageFooter, "BeginDoc NewPage 1 D:1 D:2 PF NewPage 2 PH D:3 PF EndDoc"},
      {LastPageFooter | FirstPageHeader, "BeginDoc NewPage 1 PH D:1 D:2 PF NewPage 2 PH D:3 PF EndDoc"},
      {FirstPageHeader, "BeginDoc NewPage 1 PH D:1 D:2 PF NewPage 2 PH D:3 EndDoc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    log.clear();
    // A printer that has ended its document refuses another page, as the StateErrors test shows,
    // so each further run gets a new one. It writes to the same log.
    RecordingPrinter fresh(log);
    report.SetReportPrinter(&fresh);
    report.Options = c.options;
    EXPECT_EQ(Run(), c.expected);
    // After a run the report must be free again, or the next turn of the loop could not start one.
    EXPECT_TRUE(report.Available());
  }
}

TEST_F(ReportRun, PageFooterChildIsPartOfTheFooterSpace) {
  TRgBand* footer = AddTyped(rbPageFooter, "PF", 100);
  footer->SetHasChild(true);
  TRgChildBand* child = footer->GetChild();
  child->Name = "PFC";
  child->Size.SetHeight(50);
  // The child comes from the footer and not from AddBand, so its logging control is added by hand.
  // It has no text and logs the bare name.
  child->AddPrintable<LogPrintable>(log);
  AddTyped(rbDetail, "D", 1000, Field("N"));
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}});
  // 2770 - 150 leaves room for two details of 1000 per page.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 D:2 PF PFC NewPage 2 D:3 PF PFC EndDoc");
  // The space for both bands is reserved as one block at the bottom: the footer starts at 2720 and
  // takes 100, then its child starts at 2820 and ends on the margin at 2870.
  EXPECT_DOUBLE_EQ(Logger(footer)->lastY, 2870 - 150);
  EXPECT_DOUBLE_EQ(Logger(child)->lastY, 2870 - 50);
  EXPECT_EQ(child->BandType(), rbChild);
}

TEST_F(ReportRun, SummaryAlignedToTheBottomWithoutTheLastPageFooter) {
  AddTyped(rbPageFooter, "PF", 200);
  AddTyped(rbDetail, "D", 500);
  TRgBand* summary = AddTyped(rbSummary, "S", 300);
  summary->AlignToBottom = true;
  Rows({{"A", "", 1}});
  // Leaving out LastPageFooter drops the footer of the last page, here the only page, so the 200
  // it would take are free for the summary.
  report.Options = FirstPageHeader;
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D S EndDoc");
  // Flush with the bottom margin: no page footer follows the summary.
  EXPECT_DOUBLE_EQ(Logger(summary)->lastY, 2970 - 100 - 300);

  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  report.Options = FirstPageHeader | LastPageFooter;
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D S PF EndDoc");
  // With the footer back, the summary moves up by the footer's 200, from 2570 to 2370.
  EXPECT_DOUBLE_EQ(Logger(summary)->lastY, 2970 - 100 - 200 - 300);
}

// The title ends at 1600 and leaves 1270 of the body. Two details of 500 end at 2600, and a third
// would need 3100, so each column of page 1 holds two. Page 2 has no title, and both remaining
// details fit in its first column.
TEST_F(ReportRun, TitleTallerThanHalfAPageInTwoColumns) {
  report.Page.SetColumns(2);
  report.Page.SetColumnSpace(50);
  AddTyped(rbTitle, "T", 1500);
  TRgBand* detail = AddTyped(rbDetail, "D", 500, Field("N"));
  for (int i = 1; i <= 6; ++i) data.AppendRow({"A", "", i});
  report.SetDataSet(&data);
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 T D:1 D:2 D:3 D:4 NewPage 2 D:5 D:6 EndDoc");
  const auto& at = Logger(detail)->positions;
  // Left margin, one column and the space between columns. The same sum with a space of 100 gives
  // the second column in the next test.
  const double column2 = 100 + report.ColumnWidth() + 50;
  // Column 1 below the title, column 2 starting at the same height; page 2
  // starts at the top margin.
  EXPECT_EQ(at[0], std::make_pair(100.0, 1600.0));
  EXPECT_EQ(at[1], std::make_pair(100.0, 2100.0));
  EXPECT_EQ(at[2], std::make_pair(column2, 1600.0));
  EXPECT_EQ(at[3], std::make_pair(column2, 2100.0));
  EXPECT_EQ(at[4], std::make_pair(100.0, 100.0));
  EXPECT_EQ(at[5], std::make_pair(100.0, 600.0));
}

TEST_F(ReportRun, ColumnsBreakOnRequestAndTheSummaryTakesOneColumn) {
  report.Page.SetColumns(2);
  report.Page.SetColumnSpace(100);
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  // No break before the first page; the first request in column 1 is absorbed.
  detail->ForceNewColumn = true;
  TRgBand* summary = AddTyped(rbSummary, "S", 100);
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}});
  // The move to column 2 before D:3 stays on the same page, so the log shows no second NewPage;
  // only the positions below reveal it.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 D:2 D:3 S EndDoc");
  const double column2 = 100 + report.ColumnWidth() + 100;
  // D:2 asks for a new column too, yet it stands right below D:1 in column 1. D:3 is the first to
  // move.
  EXPECT_EQ(Logger(detail)->positions[1], std::make_pair(100.0, 200.0));
  EXPECT_EQ(Logger(detail)->positions[2], std::make_pair(column2, 100.0));
  // The summary follows in the current column, one column wide.
  EXPECT_EQ(Logger(summary)->positions[0], std::make_pair(column2, 200.0));
  // The paper width less both margins and the one column space, halved: 900.
  EXPECT_DOUBLE_EQ(summary->Size.Width(), (2100 - 200 - 100) / 2.0);
}

// The dataset is open but has no rows. By default the detail still prints once, with an empty
// field ("D:"), and so do title and summary, but the column header is left out.
TEST_F(ReportRun, EmptyDatasetPrintsOnceOrNothing) {
  AddTyped(rbPageHeader, "PH", 100);
  AddTyped(rbTitle, "T", 100);
  AddTyped(rbColumnHeader, "CH", 100);
  AddTyped(rbDetail, "D", 100, Field("Org"));
  AddTyped(rbSummary, "S", 100);
  report.SetDataSet(&data);
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 PH T D: S EndDoc");

  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  // Now an empty dataset gives no page at all. The document is still begun and ended, so the
  // printer sees a complete job with zero pages.
  report.SetPrintIfEmpty(false);
  EXPECT_EQ(Run(), "BeginDoc EndDoc");
  EXPECT_EQ(second.PageCount(), 0);
}

TEST_F(ReportRun, GroupsPrintHeadersAndFootersAroundTheirRecords) {
  AddTyped(rbDetail, "D", 100, Field("N"));
  auto* outer = AddBand<TRgGroup>("GO", 100, Field("Org"));
  outer->Expression = "Org";
  // The footer is an ordinary band of the report until it is linked here; the group then decides
  // when it prints.
  outer->SetFooterBand(AddTyped(rbGroupFooter, "FO", 100, Field("Org")));
  Rows({{"A", "x", 1}, {"A", "x", 2}, {"B", "x", 3}});
  // Field reads the current row, so FO:A shows that a footer prints while the last record of its
  // own group is current. The change to B is noticed on the next record, and a footer printed from
  // there would read FO:B.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 GO:A D:1 D:2 FO:A GO:B D:3 FO:B EndDoc");

  // An inner group on a value that stays the same still closes and reopens
  // with the outer one: footers inner first, headers outer first.
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  // Added after the outer group, and the order of adding decides the nesting: GO encloses GI.
  auto* inner = AddBand<TRgGroup>("GI", 100, Field("Dept"));
  inner->Expression = "Dept";
  inner->SetFooterBand(AddTyped(rbGroupFooter, "FI", 100, Field("Dept")));
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 GO:A GI:x D:1 D:2 FI:x FO:A GO:B GI:x D:3 FI:x FO:B EndDoc");
}

// The bands are added in nearly the reverse of their printing order. BandList must sort them by
// their role, with the group's header before the detail and its footer after it.
TEST_F(ReportRun, BandListOrder) {
  AddTyped(rbSummary, "S", 100);
  AddTyped(rbDetail, "D", 100);
  auto* group = AddBand<TRgGroup>("G", 100);
  group->SetFooterBand(AddTyped(rbGroupFooter, "GF", 100));
  AddTyped(rbColumnHeader, "CH", 100);
  AddTyped(rbTitle, "T", 100);
  AddTyped(rbPageHeader, "PH", 100);
  std::string names;
  for (TRgCustomBand* band : report.BandList()) names += band->Name.toStdString() + " ";
  EXPECT_EQ(names, "PH T CH G D GF S ");
}

// The header of 200 and two details of 1000 fill 2200 of the 2770, so D:3 opens column 2 and D:5
// opens page 2. G is repeated at the second break and not at the first.
TEST_F(ReportRun, GroupHeaderReprintsOnANewPageButNotInANewColumn) {
  report.Page.SetColumns(2);
  AddTyped(rbDetail, "D", 1000, Field("N"));
  auto* group = AddBand<TRgGroup>("G", 200, Field("Org"));
  group->Expression = "Org";
  group->ReprintOnNewPage = true;
  group->SetFooterBand(AddTyped(rbGroupFooter, "F", 100));
  for (int i = 1; i <= 5; ++i) data.AppendRow({"A", "", i});
  report.SetDataSet(&data);
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 G:A D:1 D:2 D:3 D:4 NewPage 2 G:A D:5 F EndDoc");
}

TEST_F(ReportRun, ForcedNewPageAfterTheTitleIsSwallowed) {
  AddTyped(rbTitle, "T", 100);
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  // Each detail asks for a new page. The first request is dropped because only the title stands on
  // the page; D:2 follows another detail, so its request counts.
  detail->ForceNewPage = true;
  Rows({{"A", "", 1}, {"A", "", 2}});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 T D:1 NewPage 2 D:2 EndDoc");
}

TEST_F(ReportRun, OnNeedDataFeedsTheReport) {
  int asked = 0;
  // The handler replaces a dataset: it is asked before each record and sets more to false to end
  // the run. Here it says yes three times and no on the fourth call.
  report.OnNeedData = [&](TRgComponent& sender, bool& more) {
    EXPECT_EQ(&sender, &report);
    // Compares before counting, so the calls with asked at 0, 1 and 2 give a record. The detail
    // then prints the value after the increment, hence D:1 to D:3.
    more = asked < 3;
    ++asked;
  };
  AddTyped(rbDetail, "D", 100, [&] { return std::to_string(asked); });
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 D:2 D:3 EndDoc");
  EXPECT_EQ(asked, 4);  // once before the loop and once after each detail
  // Without a record count the progress steps by 2 and wraps to 5 past 100.
  EXPECT_EQ(printer.progress, (std::vector<int>{2, 4, 6, 100}));
}

TEST_F(ReportRun, ProgressFollowsTheRecordCountAndWraps) {
  AddTyped(rbDetail, "D", 10);
  Rows({{"A"}, {"A"}, {"A"}, {"A"}});
  Run();
  // Four records give steps of 25. The second 100 is not a record; the run reports it once more
  // when the loop is done.
  EXPECT_EQ(printer.progress, (std::vector<int>{25, 50, 75, 100, 100}));

  // A report fed by its handler: 2, 4, ... 100, then 5, 7, ...
  TReport fed;
  EventLog fedLog;
  RecordingPrinter fedPrinter(fedLog);
  int n = 0;
  // Counts first, then compares: calls 1 to 53 give a record and call 54 ends the run.
  fed.OnNeedData = [&](TRgComponent&, bool& more) { more = ++n <= 53; };
  fed.Add<TRgBand>(rbDetail)->Size.SetHeight(1);
  fed.SetReportPrinter(&fedPrinter);
  fed.CreateReport();
  // One entry for each of the 53 records and the closing 100. Record 50 reaches 2 * 50 = 100, and
  // records 51 to 53 go on with 5, 7 and 9.
  ASSERT_EQ(fedPrinter.progress.size(), 54u);
  EXPECT_EQ(fedPrinter.progress[49], 100);
  EXPECT_EQ(fedPrinter.progress[50], 5);
  EXPECT_EQ(fedPrinter.progress[52], 9);
  EXPECT_EQ(fedPrinter.progress.back(), 100);
}

TEST_F(ReportRun, CancelStopsBeforeTheNextRecordAndStillEndsTheDocument) {
  AddTyped(rbPageFooter, "PF", 100);
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  AddTyped(rbSummary, "S", 100);
  detail->AfterPrint = [&](TRgCustomBand&, bool) {
    // The cancel arrives after D:2 has printed, so that record stays in the output. Record 3 and
    // the summary are skipped, but the page is still closed with its footer before EndDoc.
    if (data.FieldByName("N").toInt() == 2) printer.Cancel();
  };
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 D:2 PF EndDoc");

  // The report's own cancel (the preview's) aborts the job instead.
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  detail->AfterPrint = [&](TRgCustomBand&, bool) {
    if (data.FieldByName("N").toInt() == 2) report.Cancel();
  };
  // Unlike the printer's cancel, no footer prints here and the job ends with AbortDoc. The report
  // must be available again all the same.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 D:2 AbortDoc");
  EXPECT_TRUE(report.Available());
}

TEST_F(ReportRun, DisabledAndSuppressedBands) {
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  TRgBand* off = AddTyped(rbSummary, "S", 100);
  off->Enabled = false;
  detail->SetHasChild(true);
  TRgChildBand* child = detail->GetChild();
  child->Name = "C";
  child->Size.SetHeight(50);
  child->AddPrintable<LogPrintable>(log);
  std::vector<std::string> after;
  // Suppresses only the record with N = 2. The band stays enabled, so the handler is asked again
  // for each record.
  detail->BeforePrint = [&](TRgCustomBand&, bool& print) { print = data.FieldByName("N").toInt() != 2; };
  detail->AfterPrint = [&](TRgCustomBand&, bool printed) { after.push_back(printed ? "yes" : "no"); };
  off->AfterPrint = [&](TRgCustomBand&, bool printed) { after.push_back(printed ? "S yes" : "S no"); };
  bool offAsked = false;
  // A disabled band is never asked whether it should print, but its AfterPrint is still called,
  // with printed = false. A handler there must check the flag.
  off->BeforePrint = [&](TRgCustomBand&, bool&) { offAsked = true; };
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}});
  // The suppressed detail takes no space, but its child still prints.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 C C D:3 C EndDoc");
  EXPECT_EQ(after, (std::vector<std::string>{"yes", "no", "yes", "S no"}));
  EXPECT_FALSE(offAsked);
  // D:1 and its child take 150, from 100 to 250. The hidden D:2 takes nothing and its child takes
  // 50, so D:3 starts at 300.
  EXPECT_DOUBLE_EQ(Logger(detail)->lastY, 100 + 150 + 50);
}

TEST_F(ReportRun, LoopBandPrintsItsCountPerMasterRecord) {
  AddTyped(rbDetail, "D", 100, Field("Org"));
  auto* loop = AddBand<TRgLoopBand>("Loop", 50, Env("Loop"));
  loop->SetPrintCount(3);
  auto* none = AddBand<TRgLoopBand>("Never", 50);
  // A count of zero is valid and prints nothing, so "Never" must not show up in the log.
  none->SetPrintCount(0);
  Rows({{"A"}, {"B"}});
  // The count seen by the controls starts at 0 and starts over under each master record.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:A Loop:0 Loop:1 Loop:2 D:B Loop:0 Loop:1 Loop:2 EndDoc");
  // The counter is back at 0 after the run, so a later run does not start where this one stopped.
  EXPECT_EQ(loop->Count(), 0);

  // Printed before the detail when asked to.
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  loop->SetPrintCount(1);
  loop->SetPrintBefore(true);
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 Loop:0 D:A Loop:0 D:B EndDoc");
}

TEST_F(ReportRun, ControllerBandMasterLinksAreNotCircular) {
  auto* a = report.Add<TRgLoopBand>();
  auto* b = report.Add<TRgLoopBand>();
  // A refused link returns false and leaves the old master in place. Since both attempts on the
  // first band fail, it keeps the report, the master it got when it was added.
  EXPECT_TRUE(b->SetMaster(a));
  EXPECT_FALSE(a->SetMaster(b));
  EXPECT_FALSE(a->SetMaster(a));
  EXPECT_EQ(a->Master(), &report);
}

// A sub-detail treats an empty dataset as the report does: by default the detail prints once with
// empty fields, here with its header and footer around it, under each master record.
TEST_F(ReportRun, SubDetailWithAnEmptyDataset) {
  AddTyped(rbDetail, "D", 100, Field("Org"));
  MemoryDataset empty({{"X", FieldType::String, 5}});
  auto* sub = AddBand<TRgSubDetail>("Sub", 50, Field("X", &empty));
  sub->SetDataSet(&empty);
  sub->SetHeaderBand(AddTyped(rbGroupHeader, "SH", 50));
  sub->SetFooterBand(AddTyped(rbGroupFooter, "SF", 50));
  Rows({{"A"}, {"B"}});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:A SH Sub: SF D:B SH Sub: SF EndDoc");

  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  // This drops the header and footer as well as the detail, so no heading is left without rows
  // below it.
  sub->SetPrintIfEmpty(false);
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:A D:B EndDoc");

  // With rows of its own it repeats them under every master record.
  log.clear();
  RecordingPrinter third(log);
  report.SetReportPrinter(&third);
  empty.AppendRow({"p"});
  empty.AppendRow({"q"});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:A SH Sub:p Sub:q SF D:B SH Sub:p Sub:q SF EndDoc");
}

TEST_F(ReportRun, SubDetailBandSwitches) {
  auto* sub = report.Add<TRgSubDetail>();
  sub->SetHasHeader(true);
  sub->SetHasFooter(true);
  ASSERT_TRUE(sub->HasHeader());
  EXPECT_EQ(sub->HeaderBand()->BandType(), rbGroupHeader);
  EXPECT_EQ(sub->FooterBand()->BandType(), rbGroupFooter);
  // Counted while both bands exist. The header belongs to the report's components, so switching it
  // on twice must leave this number alone, and switching it off must lower it by one.
  const size_t bands = report.Components().size();
  sub->SetHasHeader(true);  // unchanged: no second band
  EXPECT_EQ(report.Components().size(), bands);
  sub->SetHasHeader(false);
  EXPECT_FALSE(sub->HasHeader());
  EXPECT_EQ(report.Components().size(), bands - 1);
  EXPECT_EQ(sub->BandTypeName(), "Sub Detail");
  EXPECT_EQ(report.Add<TRgLoopBand>()->BandTypeName(), "Loop Band");
}

TEST_F(ReportRun, LandscapePagesEndAtThePaperWidth) {
  // The body is now 2100 - 200 = 1900 long, while two details need 2000.
  report.Page.SetOrientation(TRgOrientation::poLandscape);
  AddTyped(rbDetail, "D", 1000, Field("N"));
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}});
  // 210 mm less the margins hold one detail of 100 mm per page, not two.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 NewPage 2 D:2 NewPage 3 D:3 EndDoc");
}

TEST_F(ReportRun, StringsBandPrintsEachLine) {
  AddTyped(rbDetail, "D", 100, Field("Org"));
  auto* lines = AddBand<TRgStringsBand>("Lines", 50, Env("Lines"));
  lines->SetItems({"x", "y"});
  Rows({{"A"}});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:A Lines:x Lines:y EndDoc");
  // After the run the band stands before its first line again, where Item is empty. The next run
  // can start from the top.
  EXPECT_EQ(lines->Index(), -1);
  EXPECT_EQ(lines->Item(), "");

  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  // No lines means no output from this band; the detail above it is not affected.
  lines->SetItems({});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:A EndDoc");
}

// A control that never finishes printing (a memo without end).
class NeverFinishes : public TRgPrintable {
 public:
  void Print(double, double) override {
    // With Finished left false the band counts as incomplete, and the run continues it in the next
    // column. As this happens on each print, only the report's own limit can end it.
    Finished = false;
    ++prints;
  }
  int prints = 0;
};

// A control whose content makes its band grow by a fixed amount.
class Grows : public TRgPrintable {
 public:
  explicit Grows(double by) : by_(by) {}
  void Print(double, double) override {
    double expanded = 0;
    bool hasExpanded = false;
    // The growth is requested while the band is printing. The two results are ignored here; the
    // test judges the outcome by the position of the next band and by Expanded.
    ParentBand()->ExpandBand(by_, expanded, hasExpanded);
  }

 private:
  double by_;
};

TEST_F(ReportRun, GrowingBandsPushTheNextOnesDown) {
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  detail->AddPrintable<Grows>(250);
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}});
  Run();
  const auto& at = Logger(detail)->positions;
  ASSERT_EQ(at.size(), 3u);
  // Each band is 100 long and grows by 250, so the three start at 100, 450 and 800.
  EXPECT_DOUBLE_EQ(at[1].second, 100 + 350);
  EXPECT_DOUBLE_EQ(at[2].second, 100 + 700);

  // Growth that does not fit is refused: the band keeps its length.
  TRgBand* summary = AddTyped(rbSummary, "S", 100);
  summary->AddPrintable<Grows>(5000);
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  Run();
  // 5000 is more than a whole page body of 2770. The request is refused as a whole and not cut
  // down to the space that is left.
  EXPECT_DOUBLE_EQ(summary->Expanded, 0);
}

// The header leaves 770 of the body, too little for a detail of 1000 on any page. Without a limit
// on moving on, the run would add pages for ever looking for room.
TEST_F(ReportRun, BandsThatCannotFitStillEndTheRun) {
  // Under a page header that leaves too little room, a band moves on once
  // and prints where the new page has it.
  AddTyped(rbPageHeader, "PH", 2000);
  AddTyped(rbDetail, "D", 1000, Field("N"));
  Rows({{"A", "", 1}, {"A", "", 2}});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 PH D:1 NewPage 2 PH D:2 EndDoc");
  // A band taller than the page body prints where it is.
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  // Removing the header leaves the detail as the report's only band, so the line below makes that
  // one 5000 long. Both records then print on page 1, because a new page would not help either of
  // them.
  report.Bands.SetHasPageHeader(false);
  report.Bands.GetBand(4)->Size.SetHeight(5000);
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 D:2 EndDoc");
}

TEST_F(ReportRun, PageFurnitureTallerThanItsRoomStillEndsTheRun) {
  // Page header and footer together taller than the page body, and a column
  // header that fits under no page header: each prints where it is once.
  AddTyped(rbPageHeader, "PH", 2000);
  AddTyped(rbPageFooter, "PF", 1000);
  AddTyped(rbDetail, "D", 100, Field("N"));
  Rows({{"A", "", 1}, {"A", "", 2}});
  // Header and footer need 3000 of 2770, so there is no room for details at all. Each page still
  // takes one, which keeps the run moving forward.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 PH D:1 PF NewPage 2 PH D:2 PF EndDoc");

  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  report.Bands.SetHasPageFooter(false);
  AddTyped(rbColumnHeader, "CH", 1000);
  report.Bands.GetBand(4)->Size.SetHeight(1000);
  // Header and column header again need 3000. Page 1 holds no detail because D:1 moves on once; it
  // finds no more room on page 2 and prints there, and D:2 does the same on page 3.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 PH CH NewPage 2 PH CH D:1 NewPage 3 PH CH D:2 EndDoc");
}

TEST_F(ReportRun, BandThatNeverFitsStopsWithAnError) {
  TRgBand* detail = AddTyped(rbDetail, "D", 100);
  auto* endless = detail->AddPrintable<NeverFinishes>();
  Rows({{"A"}});
  // The limit counts continuations and not prints: the first print and 20 continuations make 21.
  // With a single column per page, each print also takes its own page.
  report.MaxContinuationColumns = 20;
  EXPECT_THROW(report.CreateReport(), ERgReportError);
  EXPECT_EQ(endless->prints, 21);
  EXPECT_EQ(printer.PageCount(), 21);
  // The document is ended and not left open when the run throws. The checks below cover the rest
  // of the clean-up: the report is free, and the control is no longer prepared.
  EXPECT_EQ(log.back(), "EndDoc");
  EXPECT_TRUE(report.Available());
  EXPECT_EQ(report.GetUnits(), TRgUnit::Native);
  EXPECT_FALSE(endless->Prepared());
}

TEST_F(ReportRun, ExceptionInARunEndsTheDocumentAndTheReportRunsAgain) {
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  // Differs from the native unit the fixture sets, so the check after the failure would notice a
  // run that left the report in another unit than its caller chose.
  report.SetUnits(TRgUnit::MM);
  bool fail = true;
  detail->BeforePrint = [&](TRgCustomBand&, bool&) {
    // Throws on the second record, when a page is open and D:1 is already on it. The flag lets the
    // same handler pass in the second run.
    if (fail && data.FieldByName("N").toInt() == 2) throw std::runtime_error("handler failed");
  };
  Rows({{"A", "", 1}, {"A", "", 2}});
  EXPECT_THROW(report.CreateReport(), std::runtime_error);
  EXPECT_EQ(Join(log), "BeginDoc NewPage 1 D:1 EndDoc");
  EXPECT_TRUE(report.Available());
  EXPECT_EQ(report.GetUnits(), TRgUnit::MM);
  // The run's list of datasets must be gone even after an exception, or the next run would meet
  // the remains of this one.
  EXPECT_EQ(report.DataSetList(), nullptr);

  fail = false;
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 D:2 EndDoc");
}

TEST_F(ReportRun, BadDataIsHandled) {
  AddTyped(rbDetail, "D", 100, Field("N"));
  auto* group = AddBand<TRgGroup>("G", 100);
  // The comparison sees the same error for each record, so the group opens once and closes once
  // although Org changes from A to B.
  group->Expression = "NoSuchField";  // an error value: never a change
  group->SetFooterBand(AddTyped(rbGroupFooter, "F", 100));
  Rows({{"A", "", 1}, {"B", "", 2}});
  data.SetRecordCountFails(true);
  EXPECT_EQ(report.GetRecordCount(), 1);
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 G D:1 D:2 F EndDoc");
  // A failing count counts as one record: progress is capped by the loop.
  EXPECT_EQ(printer.progress.back(), 100);

  // An inactive dataset prints the empty output: the detail once, no groups.
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  data.SetActive(false);
  // The closed dataset still stands on its last row, which is why the single detail shows 2 and
  // not an empty field.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:2 EndDoc");
}

TEST_F(ReportRun, PageBackgroundSpansThePaperWithEachAxisFactor) {
  // Different resolutions across and down the page, so that using one factor for both axes gives a
  // wrong rectangle.
  RecordingPrinter wide(log, 96, 192);
  report.SetReportPrinter(&wide);
  report.BackgroundColor = 0x00FF00;
  TRgBand* detail = AddTyped(rbDetail, "D", 100);
  detail->TransparentBand = true;
  Rows({{"A"}});
  Run();
  ASSERT_EQ(wide.pageFills.size(), 1u);
  ASSERT_FALSE(wide.pageFills[0].empty());
  // The fill starts at the paper's corner and covers the margins too. 254 is the number of tenths
  // of a millimetre in an inch: 2100 becomes 793.7 and 2970 becomes 2245.04 before rounding.
  EXPECT_EQ(wide.pageFills[0][0], (Rect{0, 0, RgRound(2100 * 96 / 254.0), RgRound(2970 * 192 / 254.0)}));
}

TEST_F(ReportRun, PrintUsesAFreshPrinterAndFiresAfterPrint) {
  AddTyped(rbDetail, "D", 100);
  Rows({{"A"}});
  int afterPrint = 0;
  report.AfterPrint = [&](TCustomReport&) { ++afterPrint; };
  report.Print();  // no printer available: nothing happens
  EXPECT_TRUE(log.empty());
  // The report gets ownership of a new printer for each Print, so two calls in a row both start
  // from a printer that has not ended a document.
  report.PrinterFactory = [&] { return std::make_unique<RecordingPrinter>(log); };
  report.Print();
  report.Print();
  EXPECT_EQ(Join(log), "BeginDoc NewPage 1 D EndDoc BeginDoc NewPage 1 D EndDoc");
  // The first call, made without a factory, printed nothing and so did not fire the event.
  // Afterwards the report is back on the printer it had before Print.
  EXPECT_EQ(afterPrint, 2);
  EXPECT_EQ(report.Printer(), &printer);
}

// Writes to the same log as the bands, which makes the order between a band's controls and the
// filter's calls visible. Only Start and Finish pass on to the base class; graphics are collected
// apart from the log.
class LoggingFilter : public TRgExportFilter {
 public:
  explicit LoggingFilter(EventLog& log) : log_(log) {}
  void Start(int width, int length, const TRgExportFont* font) override {
    TRgExportFilter::Start(width, length, font);
    log_.push_back("Start " + std::to_string(width) + "x" + std::to_string(length));
  }
  void NewPage() override { log_.push_back("filter NewPage"); }
  void EndPage() override { log_.push_back("filter EndPage"); }
  void AcceptBand(TRgCustomBand& band, double, double, double) override {
    log_.push_back("band " + band.Name.toStdString());
  }
  void AcceptGraphic(double, double, const TRgGraphic& graphic) override { graphics.push_back(graphic); }
  void Finish() override {
    TRgExportFilter::Finish();
    log_.push_back("Finish");
  }
  std::vector<TRgGraphic> graphics;

 private:
  EventLog& log_;
};

TEST_F(ReportRun, ExportCallsTheFilterInOrder) {
  // Two details of 1500 do not fit in 2770, so each record gets its own page.
  TRgBand* detail = AddTyped(rbDetail, "D", 1500, Field("N"));
  detail->Frame.DrawBottom = true;
  Rows({{"A", "", 1}, {"A", "", 2}});
  LoggingFilter filter(log);
  int afterPrint = 0;
  report.AfterPrint = [&](TCustomReport&) { ++afterPrint; };
  report.ExportToFilter(filter);
  // EndPage is called once before the first NewPage, so a filter must cope with ending a page it
  // never began. AcceptBand follows the band's controls. The recording printer leaves no entry,
  // since an export does not print through it.
  EXPECT_EQ(Join(log),
            "Start 2100x2970 filter EndPage filter NewPage D:1 band D filter EndPage filter NewPage D:2 band D "
            "filter EndPage Finish");
  // AfterPrint belongs to printing and stays silent on an export. The two checks below make sure
  // that the report has left its export state and will draw again.
  EXPECT_EQ(afterPrint, 0);
  EXPECT_FALSE(report.Exporting());
  EXPECT_TRUE(report.DrawOnCanvas());
  // Per band: the background rectangle and the one bottom line of its frame.
  ASSERT_EQ(filter.graphics.size(), 4u);
  EXPECT_EQ(filter.graphics[0].kind, TRgGraphicKind::rgkRectangle);
  EXPECT_EQ(filter.graphics[1].kind, TRgGraphicKind::rgkHorLine);
}

TEST(RgReportPrinter, StateErrors) {
  EventLog log;
  RecordingPrinter printer(log);
  // The valid order is BeginDoc, then pages, then EndDoc. Each refused call throws without leaving
  // an entry in the log or using up a page number.
  EXPECT_THROW(printer.NewPage(), ERgReportError);
  printer.BeginDoc();
  EXPECT_THROW(printer.BeginDoc(), ERgReportError);
  printer.NewPage();
  printer.EndDoc();
  EXPECT_TRUE(printer.Completed());
  EXPECT_THROW(printer.NewPage(), ERgReportError);
  EXPECT_EQ(Join(log), "BeginDoc NewPage 1 EndDoc");
}

TEST(RgFrame, SideWidthsInDevicePixels) {
  struct Case {
    int points;
    double dpi;
    int pixels;
  };
  // A point is 1/72 inch: 1 at 600 dpi is 8.33 pixels and gives 8, 1 at 96 dpi is 1.33 and gives
  // 1. A negative width means one device pixel at either resolution, and zero means no line.
  const Case cases[] = {{1, 600, 8}, {-1, 600, 1}, {-1, 96, 1}, {0, 600, 0}, {1, 96, 1}, {2, 300, 8}};
  for (const Case& c : cases) {
    TRgFrame frame;
    frame.Width = c.points;
    // The frame takes a factor in pixels per 0.1 mm, so the resolution is divided by the 254 such
    // units in an inch.
    EXPECT_EQ(frame.VerticalWidth(c.dpi / 254), c.pixels) << c.points << " pt at " << c.dpi;
    EXPECT_EQ(frame.HorizontalWidth(c.dpi / 254), c.pixels);
  }
}

TEST(RgPrintable, CentredControlFollowsItsBand) {
  TReport report;
  report.SetUnits(TRgUnit::Native);
  auto* band = report.CreateBand(rbTitle);
  auto* control = band->AddPrintable<TRgPrintable>();
  control->Size.SetWidth(100);
  control->SetAlignment(TRgAlignment::taCenter);
  control->SetAlignToBand(true);
  const double width = band->Size.Width();
  // The cast applies before the division, so both steps drop the fraction: a difference of 1801
  // gives 900 and not 900.5.
  EXPECT_DOUBLE_EQ(control->Size.Left(), static_cast<int>(width - 100) / 2);
  // Nothing is called on the control here. The new paper widens the band, and the control must
  // move by itself.
  report.Page.SetPaperSize(TRgPaperSize::A3);  // wider band
  EXPECT_DOUBLE_EQ(control->Size.Left(), static_cast<int>(band->Size.Width() - 100) / 2);
  control->SetAlignment(TRgAlignment::taRightJustify);
  EXPECT_DOUBLE_EQ(control->Size.Left(), band->Size.Width() - 100);
}

// A control that notes every notification it gets.
class NotifiedPrintable : public TRgPrintable {
 public:
  void RgNotification(TRgCustomController* sender, TRgNotifyOperation operation) override {
    // The base class handles the notification first, so the control behaves as usual and the count
    // is only an addition.
    TRgPrintable::RgNotification(sender, operation);
    if (operation == TRgNotifyOperation::rgBandPrinted) ++bandPrinted;
  }
  int bandPrinted = 0;
};

TEST_F(ReportRun, BandPrintedReachesTheControlsOfPrintedBandsOnly) {
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  TRgBand* disabled = AddTyped(rbSummary, "S", 100);
  TRgBand* suppressed = AddTyped(rbTitle, "T", 100);
  disabled->Enabled = false;
  // A different way of not printing from the disabled summary: this band is asked and declines.
  // Neither may send its controls the notification.
  suppressed->BeforePrint = [](TRgCustomBand&, bool& print) { print = false; };
  auto* onDetail = detail->AddPrintable<NotifiedPrintable>();
  auto* onDisabled = disabled->AddPrintable<NotifiedPrintable>();
  auto* onSuppressed = suppressed->AddPrintable<NotifiedPrintable>();
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:1 D:2 D:3 EndDoc");
  EXPECT_EQ(onDetail->bandPrinted, 3);
  EXPECT_EQ(onDisabled->bandPrinted, 0);
  EXPECT_EQ(onSuppressed->bandPrinted, 0);
}

// A system printer whose device mode names a paper, names none or cannot be
// asked.
class PaperPrinter : public TRgSystemPrinter {
 public:
  int PrinterCount() const override { return 1; }
  int PrinterIndex() const override { return 0; }
  // Fills in the mode even when it returns false, so a caller that ignores the result would take
  // the paper code from it.
  bool GetPrinter(QString&, QString&, QString&, TRgDevMode& mode) override {
    mode = devMode;
    return answers;
  }
  void SetPrinter(const QString&, const QString&, const QString&, const TRgDevMode&) override {}
  DeviceCaps GetDeviceCaps() override { return {}; }
  std::optional<std::vector<int>> SupportedPaperCodes() override { return std::nullopt; }
  QStringList Fonts() override { return {}; }
  TRgDevMode devMode;
  bool answers = true;
};

TEST(RgReportPaper, NewReportsTakeTheDefaultPrintersPaper) {
  // Read before the test installs its printer, so this is the page's own paper and not one taken
  // from PaperPrinter.
  const TRgPaperSize pageDefault = TReport().Page.PaperSize();
  struct Case {
    // The flag says whether the paper code is filled in. Without DM_PAPERSIZE the code 8 must be
    // ignored, although it would name A3.
    std::uint32_t fields;
    std::int16_t code;
    bool answers;
    TRgPaperSize expected;
  };
  const Case cases[] = {
      {DM_PAPERSIZE, 1, true, TRgPaperSize::Letter},
      {DM_PAPERSIZE, 8, true, TRgPaperSize::A3},
      {0, 8, true, pageDefault},                   // names no paper: the page's own
      {DM_PAPERSIZE, 8, false, TRgPaperSize::A4},  // cannot be asked: A4
      {DM_PAPERSIZE, 9999, true, pageDefault},     // a code nobody knows
  };
  PaperPrinter printer;
  // Clears the global pointer on every way out of the test, exceptions included. Being declared
  // after the printer, it is destroyed first, so the pointer never outlives the printer it names.
  struct Reset {
    ~Reset() { TCustomReport::DefaultSystemPrinter = nullptr; }
  } reset;
  TCustomReport::DefaultSystemPrinter = &printer;
  for (const Case& c : cases) {
    printer.devMode.dmFields = c.fields;
    printer.devMode.dmPaperSize = c.code;
    printer.answers = c.answers;
    // The paper is chosen while the report is constructed, so each case needs a new report, made
    // after the printer's answers are set.
    TReport report;
    EXPECT_EQ(report.Page.PaperSize(), c.expected) << c.code;
    if (c.expected == TRgPaperSize::A3) {
      report.SetUnits(TRgUnit::MM);
      // The page's measurements must follow the paper size, not just its name.
      EXPECT_DOUBLE_EQ(report.Page.Width(), 297);
      EXPECT_DOUBLE_EQ(report.Page.Length(), 420);
    }
  }
}

// The progress window of the tests: notes what the run does with it and asks
// to cancel once the progress reaches cancelAt.
class FakeProgress : public TRgProgressWindow {
 public:
  FakeProgress(EventLog& log, int cancelAt) : log_(log), cancelAt_(cancelAt) {}
  void Show(const QString& caption) override { log_.push_back("Show " + caption.toStdString()); }
  void Step(int percent) override {
    log_.push_back("Step " + std::to_string(percent));
    if (percent >= cancelAt_ && OnCancel) {
      // Raised out of reach before the callback, since percentages stop at 100. The window
      // therefore asks to cancel once, even if another step follows.
      cancelAt_ = 1000;
      OnCancel();
    }
  }
  void Close() override { log_.push_back("Close"); }

 private:
  EventLog& log_;
  int cancelAt_;
};

TEST_F(ReportRun, ProgressWindowFollowsPrintAndExport) {
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  AddTyped(rbSummary, "S", 100);
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}, {"A", "", 4}});
  int windows = 0;
  int cancelAt = 1000;
  report.ProgressFactory = [&] {
    ++windows;
    // Reads cancelAt when the window is made, so the test can change it between runs without a new
    // factory.
    return std::make_unique<FakeProgress>(log, cancelAt);
  };
  report.PrinterFactory = [&] { return std::make_unique<RecordingPrinter>(log); };

  report.Print();
  // The first Step 100 belongs to the fourth record and the second is the closing one, which comes
  // before the summary prints.
  EXPECT_EQ(Join(log),
            "Show Printing progress BeginDoc NewPage 1 D:1 Step 25 D:2 Step 50 D:3 Step 75 D:4 Step 100 Step 100 S "
            "EndDoc Close");

  // Cancel in the window: no further record, no summary, the document ends.
  log.clear();
  cancelAt = 50;
  report.Print();
  // The window's cancel ends the job with EndDoc and not with AbortDoc as report.Cancel does. The
  // closing Step 100 is missing as well.
  EXPECT_EQ(Join(log), "Show Printing progress BeginDoc NewPage 1 D:1 Step 25 D:2 Step 50 EndDoc Close");

  // An export shows its own caption.
  log.clear();
  cancelAt = 1000;
  TRgExportFilter filter;
  report.ExportToFilter(filter);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Show Export Progress");
  EXPECT_EQ(filter.Owner, &report);
  // The filter is given the report's regular printer, the one set by the fixture, and it can still
  // be read after the export.
  EXPECT_EQ(filter.ReportRgPrinter, &printer);
  EXPECT_EQ(log.back(), "Close");

  // Without ShowProgress no window is made; a failing run still closes it.
  report.ShowProgress = false;
  log.clear();
  report.Print();
  EXPECT_EQ(log.front(), "BeginDoc");
  // Two prints and one export made a window each; the run just before, with ShowProgress off, made
  // none.
  EXPECT_EQ(windows, 3);
  report.ShowProgress = true;
  log.clear();
  detail->BeforePrint = [](TRgCustomBand&, bool&) { throw std::runtime_error("handler failed"); };
  EXPECT_THROW(report.Print(), std::runtime_error);
  // The handler throws on the very first record, before a page was begun, so the log has no
  // NewPage. The document is ended before the window closes.
  EXPECT_EQ(Join(log), "Show Printing progress BeginDoc EndDoc Close");
  EXPECT_TRUE(report.Available());
}

// A filter that writes one line per band into its output file.
class BandLineFilter : public TRgExportFilter {
 public:
  using TRgExportFilter::TRgExportFilter;
  // The output is opened here, and AcceptBand writes to it without a check, so Start must have run
  // before the first band arrives.
  void Start(int width, int length, const TRgExportFont* font) override {
    TRgExportFilter::Start(width, length, font);
    OpenOutput();
  }
  void AcceptBand(TRgCustomBand& band, double, double, double) override { Output()->write(band.Name.toUtf8() + "\n"); }
};

TEST_F(ReportRun, ACancelledExportLeavesTheEarlierFile) {
  TRgBand* detail = AddTyped(rbDetail, "D", 100, Field("N"));
  Rows({{"A", "", 1}, {"A", "", 2}, {"A", "", 3}, {"A", "", 4}});
  QTemporaryDir dir;
  const QString target = dir.filePath("vote.csv");
  auto contents = [&] {
    QFile file(target);
    // The marker tells a missing file from an empty one, which would also read as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  };
  int cancelAt = 1000;
  report.ProgressFactory = [&] { return std::make_unique<FakeProgress>(log, cancelAt); };
  {
    // The inner block destroys the filter before the file is read, so the check sees what remains
    // once the filter is gone.
    BandLineFilter filter(target);
    EXPECT_TRUE(report.ExportToFilter(filter));
  }
  EXPECT_EQ(contents(), "D\nD\nD\nD\n");

  // Cancelled half way: the run says so and the first file stays whole.
  cancelAt = 50;
  {
    BandLineFilter filter(target);
    // The result tells a cancelled export from a finished one; cancelling throws nothing. Two
    // bands were already accepted by then, and neither may reach the earlier file.
    EXPECT_FALSE(report.ExportToFilter(filter));
    EXPECT_FALSE(filter.Active());
  }
  EXPECT_EQ(contents(), "D\nD\nD\nD\n");
  // Hidden files are listed as well, so a partial output left behind under another name would be
  // noticed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vote.csv"});

  // A run that fails drops its output too.
  cancelAt = 1000;
  detail->BeforePrint = [](TRgCustomBand&, bool&) { throw std::runtime_error("handler failed"); };
  {
    BandLineFilter filter(dir.filePath("new.csv"));
    EXPECT_THROW(report.ExportToFilter(filter), std::runtime_error);
    EXPECT_FALSE(filter.Active());
  }
  // The failed run wrote to a new name. The unchanged listing shows that neither new.csv nor any
  // remainder of it exists.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vote.csv"});
}

TEST_F(ReportRun, StandaloneControllersRunBelowTheirMaster) {
  AddTyped(rbDetail, "D", 100, Field("Org"));
  MemoryDataset lines({{"X", FieldType::String, 5}});
  lines.AppendRow({"p"});
  lines.AppendRow({"q"});
  lines.SetActive(true);
  // Not a band itself, unlike TRgSubDetail: it joins a dataset with bands that were added
  // separately. Its master is the report until another is set, so it runs once for each of the
  // report's records.
  auto* controller = report.AddController<TRgController>();
  controller->Name = "Lines";
  controller->DataSet = &lines;
  controller->Detail = AddTyped(rbSubDetail, "L", 50, Field("X", &lines));
  controller->Header = AddTyped(rbGroupHeader, "LH", 50);
  EXPECT_EQ(controller->Master(), &report);
  Rows({{"A"}, {"B"}});
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 D:A LH L:p L:q D:B LH L:p L:q EndDoc");

  // Before the detail when asked; a second controller hangs below the first.
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  controller->SetPrintBefore(true);
  MemoryDataset notes({{"Y", FieldType::String, 5}});
  notes.AppendRow({"n"});
  notes.SetActive(true);
  auto* nested = report.AddController<TRgController>();
  // With this master the nested controller repeats for each row of the first one and no longer for
  // each row of the report.
  nested->SetMaster(controller);
  nested->DataSet = &notes;
  nested->Detail = AddTyped(rbSubDetail, "N", 50, Field("Y", &notes));
  // PrintBefore moves the first controller ahead of D, and the nested one goes with it. The nested
  // one keeps the default and prints after its master's row, N:n after L:p.
  EXPECT_EQ(Run(), "BeginDoc NewPage 1 LH L:p N:n L:q N:n D:A LH L:p N:n L:q N:n D:B EndDoc");
}

TEST_F(ReportRun, StandaloneControllerLinksStaySound) {
  auto* a = report.AddController<TRgController>();
  auto* b = report.AddController<TRgController>();
  auto* band = report.Add<TRgLoopBand>();
  b->SetMaster(a);
  a->SetMaster(b);  // would close a circle
  EXPECT_EQ(a->Master(), &report);
  band->SetMaster(b);
  // The circle would now run through a loop band, so the check has to follow the masters of bands
  // and standalone controllers alike.
  a->SetMaster(band);  // a -> band -> b -> a
  EXPECT_EQ(a->Master(), &report);
  // A band has a controller of its own, and taking that one as master would also close a circle.
  EXPECT_FALSE(band->SetMaster(band->Controller()));

  // Removing a band or a controller clears the links to it.
  TRgBand* detail = AddTyped(rbSubDetail, "L", 50);
  a->Detail = detail;
  report.RemoveBand(detail);
  EXPECT_EQ(a->Detail, nullptr);
  report.RemoveController(a);
  // The orphaned controller is left without a master; it does not go back to the report. The one
  // controller still listed is this one, so the loop band's own controller is not counted there.
  EXPECT_EQ(b->Master(), nullptr);
  EXPECT_EQ(report.Controllers().size(), 1u);
  // Nothing feeds this report, neither a dataset nor a handler, so the run makes no page.
  EXPECT_EQ(Run(), "BeginDoc EndDoc");
}

TEST_F(ReportRun, CompositeRunsCarryThePageOn) {
  AddTyped(rbDetail, "D", 100, Env("PAGENUMBER"));
  AddTyped(rbPageFooter, "PF", 100);
  Rows({{"A"}, {"B"}});
  // The composite starts the document; each report runs without ending it,
  // and the last one (Tag 999) closes the last page.
  printer.BeginDoc();
  report.CreateReport(true);
  report.StartNewPageInComposite = true;
  report.Tag = 999;
  report.CreateReport(true);
  // A composite run leaves the document open for the next report, so the caller must end it.
  EXPECT_EQ(printer.Status(), TRgPrinterStatus::mpBusy);
  printer.EndDoc();
  // The detail prints the page number. The first run ends without a footer; it prints when the
  // second run starts a new page and closes the old one.
  EXPECT_EQ(Join(log), "BeginDoc NewPage 1 D:1 D:1 PF NewPage 2 D:2 D:2 PF EndDoc");

  // Without a new page the next report continues where the last stopped.
  log.clear();
  RecordingPrinter second(log);
  report.SetReportPrinter(&second);
  report.StartNewPageInComposite = false;
  // Takes away the mark of the last report, or the first of the two runs would already close the
  // page with its footer.
  report.Tag = 0;
  // Where a composite starts its first report: no page yet, below the paper.
  report.PageNumber = 0;
  // This position lies below the bottom margin, so nothing fits and the first band opens page 1.
  report.CurrentY = 2970;
  second.BeginDoc();
  report.CreateReport(true);
  report.Tag = 999;
  report.CreateReport(true);
  second.EndDoc();
  // The second report continues on page 1 and knows its page number.
  EXPECT_EQ(Join(log), "BeginDoc NewPage 1 D:1 D:1 D:1 D:1 PF EndDoc");
}

TEST_F(ReportRun, CompositeExportFinishesWithTheLastReport) {
  AddTyped(rbDetail, "D", 100);
  Rows({{"A"}});
  LoggingFilter filter(log);
  printer.BeginDoc();
  report.ExportComposite(filter, printer);
  report.Tag = 999;
  // The filter was started by the first call and must not be started again: the log has one Start.
  // Tag 999 marks the last report, which ends the page and finishes the filter.
  report.ExportComposite(filter, printer);
  EXPECT_FALSE(report.Exporting());
  EXPECT_EQ(report.Printer(), &printer);
  EXPECT_EQ(filter.Owner, &report);
  EXPECT_EQ(filter.ReportRgPrinter, &printer);
  // Both details share page 1. There is no EndDoc, because the caller began the document and the
  // export leaves it open.
  EXPECT_EQ(Join(log),
            "BeginDoc Start 2100x2970 filter EndPage filter NewPage NewPage 1 D band D D band D filter EndPage Finish");
}

}  // namespace
