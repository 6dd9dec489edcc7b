// System data, expression and expression-memo controls printed through the
// recording printer.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include "platform/os/FormatText.h"
#include "reports/RgController.h"
#include "reports/RgExprCtrls.h"
#include "tests/reports/ControlFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// Joins the test fixture with the report and recording printer of ControlReport. The three fields
// cover text, integer and float, and the table stays empty and unattached until a test calls Rows.
class ExprControls : public ::testing::Test, public ControlReport {
 protected:
  MemoryDataset data{{{"Org", FieldType::String, 10}, {"N", FieldType::Integer}, {"F", FieldType::Float}}};
  // Call this before RunReport in tests that need records. The two "A" rows stand next to each
  // other, which lets a group on Org see two groups: N adds up to 3 in the first and 10 in the
  // second.
  void Rows() {
    data.AppendRow({"A", 1, 1.5});
    data.AppendRow({"A", 2, 2.5});
    data.AppendRow({"B", 10, 0.25});
    report.SetDataSet(&data);
    report.RegisterDataSet(QStringLiteral("Data"), &data);
  }
};

TEST_F(ExprControls, SysDataPrintsItsPrefixDirectlyBeforeThePageNumber) {
  TRgBand* footer = Band(rbPageFooter, 60);
  // The band stays empty, but its height matters: the three records spread over three pages, and
  // so the footer prints three times. A lower band could put several records on one page and
  // change the expected texts.
  TRgBand* detail = Band(rbDetail, 1500);
  (void)detail;
  auto* page = Place<TRgSysData>(footer, 0, 0, 500, 50);
  page->SetData(rgsPageNumber);
  page->SetText(QStringLiteral("Page "));
  Rows();
  RunReport();
  EXPECT_EQ(AllTexts(printer), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
  // Unlike the expression control further down, which shows its expression again after the run,
  // this control keeps the last text it printed.
  EXPECT_EQ(page->Caption(), QStringLiteral("Page 3")) << "the printed text stays in the caption";
}

TEST_F(ExprControls, SysDataDateAndTimeFollowTheLocale) {
  TRgBand* title = Band(rbTitle, 200);
  auto* date = Place<TRgSysData>(title, 0, 0, 500, 50);
  date->SetData(rgsDate);
  auto* time = Place<TRgSysData>(title, 0, 60, 500, 50);
  time->SetData(rgsTime);
  // The run may cross midnight or the turn of a minute. Taking the time on both sides and
  // accepting either text keeps the test from failing then.
  const QDateTime before = QDateTime::currentDateTime();
  RunReport();
  const QDateTime after = QDateTime::currentDateTime();
  const auto texts = AllTexts(printer);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0] == LocaleShortDateText(before.date()).toStdString() ||
              texts[0] == LocaleShortDateText(after.date()).toStdString())
      << texts[0];
  EXPECT_TRUE(texts[1] == LocaleShortTimeText(before.time()).toStdString() ||
              texts[1] == LocaleShortTimeText(after.time()).toStdString())
      << texts[1];
}

// A report that is not a TReport: its run prints its title band only.
class PlainReport : public TCustomReport {
 public:
  void Execute() override { PrintBand(FindBand(rbTitle)); }
};

// The run is driven by PlainReport, which has no detail loop to number. The control then prints
// the caption it already had, with no number and no empty text.
TEST(SysDataOnAPlainReport, DetailNumberKeepsTheLastCaption) {
  EventLog log;
  RecordingPrinter printer(log);
  PlainReport report;
  report.SetUnits(TRgUnit::Native);
  report.SetReportPrinter(&printer);
  TRgBand* title = report.Add<TRgBand>(rbTitle);
  title->Size.SetHeight(100);
  auto* number = title->AddPrintable<TRgSysData>();
  number->SetData(rgsDetailNo);
  // Read after SetData and before the run, because this is the text the printed page is compared
  // with.
  const QString caption = number->Caption();
  report.CreateReport();
  ASSERT_EQ(printer.pages.size(), 1u);
  EXPECT_EQ(AllTexts(printer), std::vector<std::string>{caption.toStdString()});
}

// Without a mask a number prints in its plain form. With one, integers and floats are formatted,
// and %m stands for the money text, also in the middle of other text: 3 with "Sum: %m" gives "Sum:
// " and the money text of 3. Strings ignore the mask, and an error value yields its message.
TEST_F(ExprControls, ValueTextsByKind) {
  TRgExpr expr;
  struct Case {
    TRgEvResult value;
    const char* mask;
    QString text;
  };
  const std::vector<Case> cases{
      {TRgEvResult::Int(1234567), "", QStringLiteral("1234567")},
      {TRgEvResult::Int(5), "0.00", QStringLiteral("5.00")},
      {TRgEvResult::Float(2.5), "", QStringLiteral("2.5")},
      {TRgEvResult::Float(1234.5), "%m", LocaleMoneyText(1234.5)},
      {TRgEvResult::Float(3), "Sum: %m", QStringLiteral("Sum: ") + LocaleMoneyText(3)},
      {TRgEvResult::Bool(true), "", QStringLiteral("True")},
      {TRgEvResult::Bool(false), "", QStringLiteral("False")},
      {TRgEvResult::String(QStringLiteral("abc")), "0.00", QStringLiteral("abc")},
      {TRgEvResult::Error(QStringLiteral("bad name")), "", QStringLiteral("bad name")},
      {TRgEvResult::Float(1.5), "0.0\"", QStringLiteral("1.5")},  // an unclosed quote: the plain number
  };
  for (const auto& c : cases) {
    // One control serves all cases, so the mask must be set even when it is empty; otherwise the
    // previous case's mask would still apply.
    expr.SetMask(QString::fromUtf8(c.mask));
    EXPECT_EQ(expr.ValueText(c.value), c.text) << c.mask;
  }
  // An unprepared control answers with an error value, whereas TRgEvaluator::Value throws in the
  // same state.
  EXPECT_EQ(expr.GetValue().Kind, resError) << "not prepared";
}

// Group A holds N = 1 and 2, so its footer prints 3 and a count of 2; group B holds one record and
// prints 10 and 1. Both rely on ResetAfterPrint: without it the totals would run on and the second
// footer would show 13 and 3.
TEST_F(ExprControls, AGroupFooterSumPrintsEachGroupsTotal) {
  Rows();
  TRgBand* detail = Band(rbDetail, 50);
  (void)detail;
  auto* group = report.Add<TRgGroup>();
  group->Expression = QStringLiteral("Org");
  TRgBand* footer = Band(rbGroupFooter, 50);
  group->SetFooterBand(footer);
  auto* sum = Place<TRgExpr>(footer, 0, 0, 500, 50);
  sum->SetExpression(QStringLiteral("SUM(N)"));
  sum->ResetAfterPrint = true;
  auto* count = Place<TRgDBCalc>(footer, 600, 0, 500, 50);
  // No such field exists in the data. Counting doesn't need one: the operation turns into the
  // plain expression "Count", which leaves the field name out.
  count->SetDataField(QStringLiteral("Whatever"));
  count->SetOperation(rgcCount);
  EXPECT_EQ(count->Expression(), QStringLiteral("Count"));
  count->ResetAfterPrint = true;
  auto* error = Place<TRgExpr>(footer, 1200, 0, 500, 50);
  error->SetExpression(QStringLiteral("NoSuchName"));
  RunReport();
  const auto texts = AllTexts(printer);
  // Two footers with three controls give six texts, in the order sum, count, error. The ASSERT
  // protects the indexed reads below.
  ASSERT_EQ(texts.size(), 6u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0], "3");
  EXPECT_EQ(texts[1], "2");
  EXPECT_FALSE(texts[2].empty()) << "an error prints its message";
  EXPECT_EQ(texts[3], "10");
  EXPECT_EQ(texts[4], "1");
  EXPECT_EQ(sum->Caption(), QStringLiteral("SUM(N)")) << "after the run the caption shows the expression";
}

TEST(TRgExpr, AFreedMasterIsForgotten) {
  TRgExpr expr;
  {
    // The inner scope ends the master's life while the control lives on. The control must drop its
    // pointer at that moment, or Master would return a dangling address.
    TReport master;
    expr.SetMaster(&master);
    EXPECT_EQ(expr.Master(), &master);
  }
  EXPECT_EQ(expr.Master(), nullptr);
  TReport owner;
  TRgBand* title = owner.Add<TRgBand>(rbTitle);
  auto* control = title->AddPrintable<TRgExpr>();
  {
    // The same again for a control that sits on a band of another report. Prepare comes after the
    // master is gone, with an aggregate expression.
    TReport master;
    control->SetMaster(&master);
  }
  control->SetExpression(QStringLiteral("SUM(1)"));
  control->Prepare();  // registers with no freed report
  control->UnPrepare();
}

// An expression between braces is replaced by its value and the text around it is kept. Braces
// that form no pair, or hold nothing, are ordinary text, and the search goes on behind them:
// "a{}b{2}" becomes "a{}b2". Lines are merged one for one, so an empty line stays here.
TEST(TRgMerger, MergesValuesIntoTheirPlaces) {
  struct Case {
    const char* name;
    QStringList lines;
    QStringList merged;
  };
  const std::vector<Case> cases{
      {"two expressions on one line", {"a{1+1}b{'long text'}c"}, {"a2blong textc"}},
      {"no braces", {"plain", ""}, {"plain", ""}},
      {"an error leaves an empty place", {"x{NoSuchName}y"}, {"xy"}},
      {"a boolean", {"{1 < 2}"}, {"True"}},
      {"an unclosed brace stays", {"a{1+1"}, {"a{1+1"}},
      {"an empty pair stays", {"a{}b{2}"}, {"a{}b2"}},
      {"a closing brace first stays", {"a}b{3}"}, {"a}b3"}},
      {"a lone brace", {"{"}, {"{"}},
      {"a float", {"{1.5 * 3}"}, {"4.5"}},
  };
  for (const auto& c : cases) {
    TRgMerger merger;
    merger.SetOrgLines(c.lines);
    // Merge works on the expressions compiled by Prepare, so the lines have to be set first and
    // the order of the three calls matters.
    merger.Prepare();
    merger.Merge();
    EXPECT_EQ(merger.GetMergedLines(), c.merged) << c.name;
  }
}

// The line {''} merges to an empty text and is dropped by RemoveBlankLines. The line of two spaces
// isn't empty and still prints. That leaves three of the four lines per record, nine texts for
// three records.
TEST_F(ExprControls, ExpressionMemoMergesAndDropsEmptyLines) {
  Rows();
  TRgBand* detail = Band(rbDetail, 200);
  auto* memo = Place<TRgExprMemo>(detail, 0, 0, 1500, 200);
  memo->SetLines(
      {QStringLiteral("Org {Org} has {N}"), QStringLiteral("{''}"), QStringLiteral("  "), QStringLiteral("end")});
  memo->RemoveBlankLines = true;
  RunReport();
  EXPECT_EQ(AllTexts(printer), (std::vector<std::string>{"Org A has 1", "  ", "end", "Org A has 2", "  ", "end",
                                                         "Org B has 10", "  ", "end"}));
  EXPECT_EQ(memo->Lines()[0], QStringLiteral("Org {Org} has {N}")) << "the template comes back after the run";
}

}  // namespace
