// The run-time builders, the list over a dataset's fields, the page-file
// handler and the print job, without a display.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/tables/Dataset.h"
#include "reports/RgBand.h"
#include "reports/RgController.h"
#include "reports/RgControllerBand.h"
#include "reports/RgExprCtrls.h"
#include "reports/RgTextCtrls.h"
#include "reportviewers/RgExtra.h"
#include "tests/reports/FakeSystemPrinter.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reportviewers;
using vandrel::reports::test::FakeSystemPrinter;

namespace {

// Gives the captions in the order of the band's printables, which is the order the tests compare.
// Controls that are not labels are left out, so the result can be shorter than the printables.
QStringList Captions(const TRgCustomBand* band) {
  QStringList out;
  for (const auto& control : band->Printables())
    if (auto* label = dynamic_cast<const TRgCustomLabel*>(control.get())) out << label->Caption();
  return out;
}

// The counterpart of Captions for expression controls: it returns the expression's text as stored,
// not its computed value, so it needs neither a run nor an open record.
QStringList Expressions(const TRgCustomBand* band) {
  QStringList out;
  for (const auto& control : band->Printables())
    if (auto* expr = dynamic_cast<const TRgExpr*>(control.get())) out << expr->Expression();
  return out;
}

// Widths without a display: 2 mm a character.
MemoryDataset Delegates() {
  // The sizes are chosen to overflow a page in steps. At 2 mm a character Name, Town and Country
  // alone take 60 + 80 + 90 = 230 mm, Remark asks for 60 mm more and Code for only 4 mm. Changing
  // a length or the order of the fields moves the point where the list turns to landscape or drops
  // a column.
  return MemoryDataset({{"Name", FieldType::String, 30},
                        {"Photo", FieldType::Blob},
                        {"Seat", FieldType::Integer},
                        {"First Name", FieldType::String, 10},
                        {"Town", FieldType::String, 40},
                        {"Vote-Count", FieldType::Integer},
                        {"Notes", FieldType::Memo},
                        {"Country", FieldType::String, 45},
                        {"Remark", FieldType::String, 30},
                        {"Code", FieldType::String, 2}});
}

// The name is the class name without its first letter plus a counter kept for that class. The
// TRgExpr call in between starts its own count at 1 and leaves the label count alone, so the next
// label gets 3.
TEST(TRgBuilder, NewNameCountsPerBase) {
  TRgBuilder builder;
  EXPECT_EQ(builder.NewName("TRgLabel"), "RgLabel1");
  EXPECT_EQ(builder.NewName("TRgLabel"), "RgLabel2");
  EXPECT_EQ(builder.NewName("TRgExpr"), "RgExpr1");
  EXPECT_EQ(builder.NewName("TRgLabel"), "RgLabel3");
}

TEST(TRgBuilder, FrameworkTitleFooterAndHandOver) {
  TRgBuilder builder;
  // Before activation there is no report to hand over, and asking for one gives null instead of
  // building it.
  EXPECT_EQ(builder.FetchReport(), nullptr);
  builder.SetTitle("Delegates");
  // Activation is what creates the report. The title was set before it, so the builder has to keep
  // the title and apply it to both ReportTitle and the title band's label.
  builder.SetActive(true);
  TCustomReport* report = builder.BuiltReport();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->ReportTitle, "Delegates");
  ASSERT_TRUE(report->Bands.HasTitle());
  // GetBand takes a band kind's number, not a position in the report. The numbers used in these
  // tests are 1 for the title, 3 for the column headings, 4 for the detail and 6 for the page
  // footer.
  EXPECT_EQ(Captions(report->Bands.GetBand(1)), QStringList{"Delegates"});
  ASSERT_TRUE(report->Bands.HasPageFooter());
  EXPECT_EQ(Expressions(report->Bands.GetBand(6)), QStringList{"'Page ' + PageNumber"});
  EXPECT_GT(report->Bands.GetBand(6)->Size.StoredLength(), 0);
  // Setting the orientation while a report is built changes that report's page at once. The
  // builder also remembers it, which the second report shows further down.
  builder.SetOrientation(TRgOrientation::poLandscape);
  EXPECT_EQ(report->Page.Orientation(), TRgOrientation::poLandscape);
  // Deactivated and activated again: a new report.
  builder.SetActive(false);
  EXPECT_EQ(builder.BuiltReport(), nullptr);
  builder.SetActive(true);
  ASSERT_NE(builder.BuiltReport(), nullptr);
  // Ownership passes to the caller here and the builder turns inactive. The fetched report is
  // landscape though the orientation was set only on the first one, so the setting outlives a
  // deactivation.
  std::unique_ptr<TCustomReport> fetched = builder.FetchReport();
  ASSERT_NE(fetched, nullptr);
  EXPECT_FALSE(builder.BuildActive());
  EXPECT_EQ(fetched->Page.Orientation(), TRgOrientation::poLandscape);
}

TEST(TRgListBuilder, ColumnsSkippedLandscapeOnceAndDropped) {
  MemoryDataset data = Delegates();
  data.SetActive(true);
  TRgListBuilder builder;
  // Activating without a dataset is not an error, the builder just stays inactive. Assigning
  // SourceDataSet afterwards does not start it in this test, so SetActive(true) is called a second
  // time.
  builder.SetActive(true);
  EXPECT_FALSE(builder.BuildActive());  // no dataset, no list
  builder.SourceDataSet = &data;
  builder.SetActive(true);
  ASSERT_TRUE(builder.BuildActive());
  TCustomReport* report = builder.BuiltReport();
  // Blob and memo fields, and names with a blank or a hyphen, give no column;
  // Country needs landscape, Remark fits not even then, Code still does.
  EXPECT_EQ(Captions(report->Bands.GetBand(3)), (QStringList{"Name", "Seat", "Town", "Country", "Code"}));
  // Field names go into the expressions in square brackets. The list matches the captions one for
  // one, so a field that is dropped has to lose both its label and its expression.
  EXPECT_EQ(Expressions(report->Bands.GetBand(4)), (QStringList{"[Name]", "[Seat]", "[Town]", "[Country]", "[Code]"}));
  // Nobody set an orientation in this test: the change comes from the columns' widths alone, and
  // it shows both on the report's page and on the builder's own setting.
  EXPECT_EQ(report->Page.Orientation(), TRgOrientation::poLandscape);
  EXPECT_EQ(builder.PageOrientation(), TRgOrientation::poLandscape);
  // Each expression under its label, numbers to the right.
  const auto& labels = report->Bands.GetBand(3)->Printables();
  const auto& exprs = report->Bands.GetBand(4)->Printables();
  // Label i and expression i belong to the same field, since both bands receive their controls in
  // the same order. Equal left edges and widths keep the values under their headings.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i]->Size.Left(), exprs[i]->Size.Left());
    EXPECT_EQ(labels[i]->Size.Width(), exprs[i]->Size.Width());
    EXPECT_TRUE(labels[i]->Frame.DrawBottom);
  }
  EXPECT_EQ(exprs[1]->Alignment(), TRgAlignment::taRightJustify);
  EXPECT_EQ(exprs[0]->Alignment(), TRgAlignment::taLeftJustify);
  // Names for every part: class name without its first letter, numbered.
  EXPECT_EQ(labels[0]->Name, "RgLabel1");
  // The page number takes RgExpr1, so the five columns get RgExpr2 to RgExpr6. Code ending at 6
  // also shows that the dropped Remark used up no number, otherwise Code would be RgExpr7.
  EXPECT_EQ(exprs[4]->Name, "RgExpr6");  // the footer's page number is RgExpr1
  EXPECT_EQ(static_cast<TReport*>(report)->GetDataSet(), &data);
}

TEST(RgCreateList, NewReportCallersReportAndErrors) {
  MemoryDataset data = Delegates();
  data.SetActive(true);
  // No dataset: nothing is built.
  std::unique_ptr<TCustomReport> report;
  // A null dataset is tolerated without an exception, and the caller's pointer stays null.
  RgCreateList(report, nullptr, "List");
  EXPECT_EQ(report, nullptr);
  // Chosen fields into a new report.
  RgCreateList(report, &data, "List", {"Seat", "Name"});
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->ReportTitle, "List");
  EXPECT_EQ(Captions(report->Bands.GetBand(3)), (QStringList{"Seat", "Name"}));

  // The caller's report is extended, never freed, also when a field is missing.
  TReport mine;
  mine.Bands.SetHasDetail(true);
  RgCreateList(mine, &data, "Mine", {"Town"});
  EXPECT_EQ(Expressions(mine.Bands.GetBand(4)), QStringList{"[Town]"});
  // A missing field stops the list before any of its columns is added.
  EXPECT_THROW(RgCreateList(mine, &data, "Mine", {"Code", "Missing"}), ERgReportError);
  EXPECT_EQ(Expressions(mine.Bands.GetBand(4)), QStringList{"[Town]"});
  std::unique_ptr<TCustomReport> none;
  // With an empty pointer the same error leaves it empty: the caller does not receive a partly
  // built report.
  EXPECT_THROW(RgCreateList(none, &data, "X", {"Missing"}), ERgReportError);
  EXPECT_EQ(none, nullptr);
}

// Writes a page file without running a report. BeginDoc opens no page by itself, as the later
// count of 2 for two NewPage calls shows, so NewPage has to come before the canvas is used. The
// rectangles are 100 and 101 at their third value, which makes the two pages differ.
std::filesystem::path TwoPageFile() {
  const auto file = vandrel::test::MakeTempFolder("pages") / "two.rgp";
  TRgPrinter printer;
  printer.BeginDoc();
  for (int i = 0; i < 2; ++i) {
    printer.NewPage();
    printer.GetCanvas()->Rectangle({10, 10, 100 + i, 100});
  }
  printer.EndDoc();
  printer.Save(QString::fromStdString(file.string()));
  return file;
}

TEST(TRgPHandler, LoadsPrintsAndRefusesMissingFiles) {
  FakeSystemPrinter system;
  TRgSystemPrinter* saved = TCustomReport::DefaultSystemPrinter;
  // The default printer is shared by all reports in the process. The fake is a local object, so
  // the old pointer has to be put back before the test ends, or later tests would reach a
  // destroyed printer.
  TCustomReport::DefaultSystemPrinter = &system;
  TRgPHandler handler;
  handler.Print();  // nothing before a file is set
  EXPECT_TRUE(system.job.empty());
  const auto file = TwoPageFile();
  handler.SetFilename(QString::fromStdString(file.string()));
  ASSERT_NE(handler.PagePrinter(), nullptr);
  EXPECT_EQ(handler.PagePrinter()->PageCount(), 2);
  handler.Print();
  // The fake logs its calls as strings, and rfind with position 0 tests for a prefix. Two entries
  // beginning with "draw" mean one for each page of the file.
  EXPECT_EQ(
      std::count_if(system.job.begin(), system.job.end(), [](const std::string& s) { return s.rfind("draw", 0) == 0; }),
      2);
  EXPECT_EQ(system.job.back(), "end");
  // A failed load also discards the pages loaded before it: PagePrinter is null afterwards, so the
  // old file cannot be printed by mistake under the new name.
  EXPECT_ANY_THROW(handler.SetFilename("/nonexistent/none.rgp"));
  EXPECT_EQ(handler.PagePrinter(), nullptr);
  TCustomReport::DefaultSystemPrinter = saved;
}

// The smallest useful job: the override only adds pages and draws on them. It neither begins nor
// ends the document, so that part is left to Print.
class BoxesJob : public TRgPrintJob {
 protected:
  void CreateOutput(TRgPrinter& printer) override {
    for (int i = 0; i < 3; ++i) {
      printer.NewPage();
      printer.GetCanvas()->Rectangle({10, 10, 200, 200});
    }
  }
};

TEST(TRgPrintJob, PrintsWhatTheDescendantDraws) {
  FakeSystemPrinter system;
  TRgSystemPrinter* saved = TCustomReport::DefaultSystemPrinter;
  TCustomReport::DefaultSystemPrinter = &system;
  BoxesJob job;
  job.Print();
  // The fake notes "page" between two pages, not for each page, so three pages give 2 entries.
  EXPECT_EQ(std::count(system.job.begin(), system.job.end(), "page"), 2);
  EXPECT_EQ(system.job.back(), "end");
  TCustomReport::DefaultSystemPrinter = nullptr;
  // The first run's entries must go, or the check for an empty log after the second run would
  // fail.
  system.job.clear();
  job.Print();  // no printer: nothing
  EXPECT_TRUE(system.job.empty());
  TCustomReport::DefaultSystemPrinter = saved;
}

}  // namespace

namespace {

// A layout is a tree of objects with a class, properties and nested components. Lengths are in
// tenths of a millimetre, so the detail's Height of 1000 is 10 cm. The detail holds only a shape,
// which lets it run without fonts once the title band is removed.
const char* kListFile = R"({"class": "TReport", "properties": {"Name": "List", "ReportTitle": "Delegates"},
 "components": [
  {"class": "TRgBand", "properties": {"Name": "Title", "BandType": "rbTitle", "Height": 200},
   "components": [{"class": "TRgLabel", "properties": {"Name": "Heading", "Caption": "Delegates",
                   "Left": 100, "Top": 20, "Width": 800, "Height": 60, "Alignment": "taCenter"}}]},
  {"class": "TRgBand", "properties": {"Name": "Detail", "BandType": "rbDetail", "Height": 1000},
   "components": [{"class": "TRgShape", "properties": {"Name": "Box", "Left": 100, "Width": 100, "Height": 40}}]}
 ]})";

TEST(RgLoadReport, LoadsPrintsAndFrees) {
  const auto file = vandrel::test::MakeTempFolder("rgfile") / "list.json";
  {
    // The inner block matters: the file object's destructor closes the file and flushes its data
    // before RgLoadReport opens the same path.
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kListFile);
  }
  TReport* report = RgLoadReport(QString::fromStdString(file.string()));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->ReportTitle, "Delegates");
  ASSERT_EQ(report->Components().size(), 2u);
  EXPECT_EQ(report->Components()[0]->Name, "Title");
  EXPECT_EQ(Captions(report->Components()[0].get()), QStringList{"Delegates"});
  // Texts need a display's fonts: the run here prints the shapes.
  report->RemoveBand(report->Components()[0].get());
  FakeSystemPrinter system;
  TRgSystemPrinter* saved = TCustomReport::DefaultSystemPrinter;
  TCustomReport::DefaultSystemPrinter = &system;
  int n = 0;
  report->ShowProgress = false;
  // Stands in for a dataset. The answer is true while n is 0 to 4 and false on the sixth call,
  // which gives five detail bands.
  report->OnNeedData = [&](TRgComponent&, bool& more) { more = n++ < 5; };
  report->Print();
  // Restored before the checks, so the shared pointer no longer refers to the local fake whatever
  // they find.
  TCustomReport::DefaultSystemPrinter = saved;
  EXPECT_EQ(system.job.front(), "begin Delegates");
  // Two bands fit on a page, so the five split 2 + 2 + 1. Three pages have two changes between
  // them, hence 2.
  EXPECT_EQ(std::count(system.job.begin(), system.job.end(), "page"), 2);  // five bands of 10 cm: three pages
  EXPECT_EQ(system.job.back(), "end");
  RgFreeReport(report);
}

TEST(RgLoadReport, BadFilesAreRefusedWithAReason) {
  // The reason is a piece of text the message has to contain, mostly the class, property or value
  // that was refused, so that a user can find the place in the layout.
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {"not json", "not a report layout"},
      {R"({"class": "TRgBand"})", "not a report"},
      {R"({"class": "TReport", "components": [{"class": "TQuery", "properties": {"Name": "Q"}}]})", "TQuery"},
      {R"({"class": "TReport", "components": [{"class": "TWidget"}]})", "TWidget"},
      {R"({"class": "TReport", "properties": {"Colour": "red"}})", "Colour"},
      {R"({"class": "TReport", "components": [{"class": "TRgBand", "properties": {"BandType": "rbNone"}}]})", "rbNone"},
      {R"({"class": "TReport", "components": [{"class": "TRgBand", "properties": {"Height": "tall"}}]})", "Height"},
      {R"({"class": "TReport", "components": [{"class": "TRgBand", "components": [{"class": "TRgLabel",
          "properties": {"Caption": 5}}]}]})",
       "Caption"},
      {R"({"class": "TReport", "components": [{"class": "TRgBand", "components": [{"class": "TRgLabel",
          "properties": {"Left": 1e300}}]}]})",
       "Left"},
      {R"({"class": "TReport", "components": [{"class": "TTable", "properties": {"Name": "T",
          "DatabaseName": "/nonexistent", "TableName": "None.db"}}]})",
       ""},
      {R"({"class": "TReport", "properties": {"DataSet": "Missing"}})", "Missing"},
  };
  // One bad item refuses the whole file: the result is null even where the outer report object is
  // valid, and the error text is filled in.
  for (const Case& c : cases) {
    QString error;
    EXPECT_EQ(RgLoadReportFromBytes(c.json, &error), nullptr) << c.json;
    EXPECT_FALSE(error.isEmpty()) << c.json;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
  }
}

// Bands refer to each other by name, and some names come later in the file: the first group's
// footer is the last band. Links can therefore only be resolved once the bands have been read. The
// header and footer bands are declared as rbDetail on purpose, to show that being linked changes
// their type.
const char* kGroupsFile = R"({"class": "TReport", "properties": {"Name": "VoteList"},
 "components": [
  {"class": "TRgGroup", "properties": {"Name": "ByOrganisation", "Expression": "Organisation",
   "ReprintOnNewPage": true, "FooterBand": "OrganisationFooter", "Height": 50},
   "components": [{"class": "TRgExpr", "properties": {"Name": "OrgName", "Expression": "Organisation"}}]},
  {"class": "TRgBand", "properties": {"Name": "Detail", "BandType": "rbDetail", "Height": 40}},
  {"class": "TRgChildBand", "properties": {"Name": "DetailNote", "ParentBand": "Detail",
   "PrintOrder": "cboBeforeParent", "Height": 30}},
  {"class": "TRgChildBand", "properties": {"Name": "NoteOfNote", "ParentBand": "DetailNote"}},
  {"class": "TRgSubDetail", "properties": {"Name": "Votes", "Master": "VoteList", "HeaderBand": "VotesHead",
   "FooterBand": "VotesFoot", "PrintBefore": true, "PrintIfEmpty": false, "Height": 20}},
  {"class": "TRgSubDetail", "properties": {"Name": "Ballots", "Master": "Votes"}},
  {"class": "TRgGroup", "properties": {"Name": "InVotes", "Master": "Votes"}},
  {"class": "TRgBand", "properties": {"Name": "VotesHead", "BandType": "rbDetail"}},
  {"class": "TRgBand", "properties": {"Name": "VotesFoot", "BandType": "rbDetail"}},
  {"class": "TRgBand", "properties": {"Name": "OrganisationFooter", "BandType": "rbDetail"}}
 ]})";

// Returns the first band with the name, or null if there is none. Only the report's direct
// components are searched, so a control inside a band is not found.
TRgCustomBand* BandNamed(const TReport& report, const QString& name) {
  for (const auto& band : report.Components())
    if (band->Name == name) return band.get();
  return nullptr;
}

TEST(RgLoadReport, GroupsSubDetailsAndChildBandsWithTheirLinks) {
  QString error;
  TReport* report = RgLoadReportFromBytes(kGroupsFile, &error);
  ASSERT_NE(report, nullptr) << error.toStdString();
  // Ten counts the bands only. The OrgName expression nested in the first group belongs to that
  // band's printables.
  ASSERT_EQ(report->Components().size(), 10u);
  auto* group = dynamic_cast<TRgGroup*>(BandNamed(*report, "ByOrganisation"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Expression, "Organisation");
  EXPECT_TRUE(group->ReprintOnNewPage);
  EXPECT_EQ(group->FooterBand(), BandNamed(*report, "OrganisationFooter"));
  // The file says rbDetail, and the link from the group turned it into a group footer.
  EXPECT_EQ(group->FooterBand()->BandType(), rbGroupFooter);
  // This group names no Master in the file, so the report itself is its master.
  EXPECT_EQ(group->Master(), report);
  EXPECT_EQ(group->Printables().size(), 1u);

  auto* note = dynamic_cast<TRgChildBand*>(BandNamed(*report, "DetailNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->ParentBand(), BandNamed(*report, "Detail"));
  EXPECT_EQ(note->PrintOrder, TCBPrintOrder::cboBeforeParent);
  // A child link is kept at both ends: the child knows its parent and the parent finds its child.
  // The next check shows that a child band can itself be a parent.
  EXPECT_EQ(BandNamed(*report, "Detail")->GetChild(), note);
  EXPECT_EQ(dynamic_cast<TRgChildBand*>(BandNamed(*report, "NoteOfNote"))->ParentBand(), note);

  auto* votes = dynamic_cast<TRgSubDetail*>(BandNamed(*report, "Votes"));
  ASSERT_NE(votes, nullptr);
  EXPECT_EQ(votes->Master(), report);  // the report's own name
  EXPECT_EQ(votes->HeaderBand(), BandNamed(*report, "VotesHead"));
  EXPECT_EQ(votes->FooterBand(), BandNamed(*report, "VotesFoot"));
  EXPECT_EQ(votes->HeaderBand()->BandType(), rbGroupHeader);
  EXPECT_TRUE(votes->PrintBefore());
  EXPECT_FALSE(votes->PrintIfEmpty());
  // A sub-detail may hang below another sub-detail, and so may a group, so Master can lead through
  // several levels before it reaches the report.
  EXPECT_EQ(dynamic_cast<TRgSubDetail*>(BandNamed(*report, "Ballots"))->Master(), votes);
  EXPECT_EQ(dynamic_cast<TRgGroup*>(BandNamed(*report, "InVotes"))->Master(), votes);
  RgFreeReport(report);
}

TEST(RgLoadReport, BadLinksAreRefused) {
  // Covers names that lead nowhere, names of the wrong kind of band, ambiguous names and loops. A
  // loop is refused both when a band names itself (C to C) and when it closes over two bands (A to
  // B to A).
  const struct {
    const char* json;
    const char* reason;
  } cases[] = {
      {R"({"class": "TReport", "components": [{"class": "TRgChildBand", "properties": {"ParentBand": "Nowhere"}}]})",
       "no band named \"Nowhere\""},
      {R"({"class": "TReport", "components": [{"class": "TRgChildBand", "properties": {"Name": "C",
          "ParentBand": "C"}}]})",
       "leads back"},
      {R"({"class": "TReport", "components": [{"class": "TRgChildBand", "properties": {"Name": "A",
          "ParentBand": "B"}}, {"class": "TRgChildBand", "properties": {"Name": "B", "ParentBand": "A"}}]})",
       "leads back"},
      {R"({"class": "TReport", "components": [{"class": "TRgGroup", "properties": {"FooterBand": "F"}}]})",
       "no band named \"F\""},
      {R"({"class": "TReport", "components": [{"class": "TRgBand", "properties": {"Name": "D"}},
          {"class": "TRgGroup", "properties": {"Master": "D"}}]})",
       "is no sub-detail"},
      {R"({"class": "TReport", "components": [{"class": "TRgSubDetail", "properties": {"Name": "S",
          "Master": "S"}}]})",
       "leads back"},
      {R"({"class": "TReport", "components": [{"class": "TRgSubDetail", "properties": {"DataSet": "T"}}]})",
       "no table named \"T\""},
      {R"({"class": "TReport", "components": [{"class": "TRgBand", "properties": {"Name": "X"}},
          {"class": "TRgBand", "properties": {"Name": "X"}},
          {"class": "TRgChildBand", "properties": {"ParentBand": "X"}}]})",
       "two bands are named \"X\""},
      {R"({"class": "TReport", "components": [{"class": "TRgChildBand", "properties": {"PrintOrder": "cboNever"}}]})",
       "cboNever"},
      {R"({"class": "TReport", "components": [{"class": "TRgGroup", "properties": {"ReprintOnNewPage": 1}}]})",
       "ReprintOnNewPage"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_EQ(RgLoadReportFromBytes(c.json, &error), nullptr) << c.json;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
  }
  // Two bands of one name load while nothing links to the name.
  QString error;
  // Ambiguity is judged when a link is resolved, not when a band is read. The same pair of bands
  // named X fails above only because a child band asks for X as its parent.
  TReport* report = RgLoadReportFromBytes(
      R"({"class": "TReport", "components": [{"class": "TRgBand", "properties": {"Name": "X"}},
          {"class": "TRgBand", "properties": {"Name": "X"}}]})",
      &error);
  ASSERT_NE(report, nullptr) << error.toStdString();
  RgFreeReport(report);
}

TEST(RgLoadReport, ErrorsReachTheDialogLog) {
  const auto folder = vandrel::test::MakeTempFolder("rglog");
  const std::string log = (folder / "dialogs.log").string();
  // The variable belongs to the whole process, so its former value is kept and put back right
  // after the call under test.
  const QByteArray previous = qgetenv("VANDREL_DIALOG_LOG");
  qputenv("VANDREL_DIALOG_LOG", QByteArray::fromStdString(log));
  // No error string is passed here, so the failure is reported through the dialog log, and the
  // caller sees only the null result.
  EXPECT_EQ(RgLoadReport(QString::fromStdString((folder / "missing.json").string())), nullptr);
  qputenv("VANDREL_DIALOG_LOG", previous);
  EXPECT_NE(vandrel::test::ReadFileText(log).find("Error loading report"), std::string::npos);
  RgFreeReport(nullptr);  // nothing
}

}  // namespace
