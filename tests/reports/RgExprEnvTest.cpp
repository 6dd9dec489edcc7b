/*
 * Checks what an expression can reach beyond its own text: fields of data sets, totals over
 * records, named entries of an environment, the function library and the clock. The current record
 * of a table decides what a field name reads, so the tests move the table before they evaluate. An
 * environment is usually filled, prepared, used by evaluators and then unprepared; some tests
 * break that order on purpose to pin down the answers. Results are mostly compared through
 * Describe, which joins kind and value in one text such as "INTEGER 6".
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QVariant>

#include "platform/os/Clock.h"
#include "platform/os/FormatText.h"
#include "platform/tables/Dataset.h"
#include "reports/Rg5const.h"
#include "reports/RgExpr.h"
#include "reports/RgExprEnv.h"
#include "reports/RgExprFunctions.h"
#include "tests/reports/RgExprTestSupport.h"

namespace vandrel::reports {
namespace {

using test::Describe;
using test::Eval;

// Three records of a small table, as a report's detail loop would see them.
class RgAggregateTest : public ::testing::Test {
 protected:
  RgAggregateTest()
      : table_({{"Amount", FieldType::Integer},
                {"Price", FieldType::Float},
                {"Name", FieldType::String, 20},
                {"Flag", FieldType::Boolean},
                {"Last Name", FieldType::String, 20},
                {"Notes", FieldType::Memo},
                {"Born", FieldType::Date}}),
        other_({{"Name", FieldType::String, 20}}) {
    // The values are unsorted where it counts: the highest Price and the lowest Name are both in
    // the middle record, so MAX and MIN can't pass by just keeping the first or last value.
    table_.AppendRow({1, 1.5, "b", true, "Smith", "x", QDate(1970, 1, 2)});
    table_.AppendRow({2, 2.5, "a", false, "Jones", "y", QDate(1980, 3, 4)});
    table_.AppendRow({3, 0.5, "c", true, "Brown", "z", QDate(1990, 5, 6)});
    other_.AppendRow({"other"});
    // Puts this table on its only record for good. table_ is left for the tests to position.
    other_.First();
    datasets_ = {{"Table1", &table_}, {"Other", &other_}};
  }

  // Runs the expression over every record with one aggregation pass each.
  std::string OverAllRecords(const QString& expression) {
    // A fresh evaluator per expression, so no totals carry over from the case before.
    TRgEvaluator evaluator;
    evaluator.SetDatasets(&datasets_);
    evaluator.Prepare(expression);
    // Aggregates advance only through DoAggregate, one call per record. Value is read once the
    // table is at its end, so the result comes from the totals kept and not from a current record.
    for (table_.First(); !table_.Eof(); table_.Next()) evaluator.DoAggregate();
    return Describe(evaluator.Value());
  }

  // Both tables are declared ahead of the list that holds their addresses, so they are built
  // before it and destroyed after it.
  MemoryDataset table_;
  MemoryDataset other_;
  TRgDataSetList datasets_;
};

// An average is a float even over integers: (1 + 2 + 3) / 3 gives FLOAT 2. Aggregates can be part
// of a larger expression, so SUM(Amount) * 10 + COUNT is 6 * 10 + 3 = 63. Text works with MAX and
// MIN but not with SUM or AVERAGE, and a second argument is an error.
TEST_F(RgAggregateTest, AggregatesOverTheRecords) {
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"SUM([Amount])", "INTEGER 6"},
      {"SUM(Price)", "FLOAT 4.5"},
      {"AVERAGE(Amount)", "FLOAT 2"},
      {"AVERAGE(Price)", "FLOAT 1.5"},
      {"MAX(Amount)", "INTEGER 3"},
      {"MIN(Amount)", "INTEGER 1"},
      {"MAX(Price)", "FLOAT 2.5"},
      {"MAX(Name)", "STRING c"},
      {"MIN(Name)", "STRING a"},
      {"MIN(Flag)", "BOOLEAN False"},
      {"MAX(Flag)", "BOOLEAN True"},
      {"COUNT", "INTEGER 3"},
      // An integer total meeting a float becomes a float: 1 + 2.5 + 3.
      {"SUM(IF(Flag, Amount, Price))", "FLOAT 6.5"},
      {"SUM(Amount) * 10 + COUNT", "INTEGER 63"},
      {"SUM(Name)", "ERROR "},
      {"AVERAGE(Name)", "ERROR "},
      {"SUM(Amount, Price)", "ERROR "},
      {"MAX(Amount, Price)", "ERROR "},
      // A value of another kind is passed over by MAX; a kept error stays.
      {"MAX(IF(Flag, Amount, Name))", "INTEGER 3"},
      {"MAX(IF(Flag, 1/0, 1))", "ERROR Cannot divide by 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(OverAllRecords(c.expression), c.expected) << c.expression;
}

// Reset brings every aggregate listed here back to a zero result while the expression stays
// compiled, so counting can go on without another Prepare.
TEST_F(RgAggregateTest, ResetStartsOverAndValueAloneDoesNotCount) {
  const struct {
    const char* expression;
    const char* afterReset;
  } cases[] = {{"SUM(Amount)", "INTEGER 0"},
               {"MAX(Amount)", "INTEGER 0"},
               {"MIN(Amount)", "INTEGER 0"},
               {"AVERAGE(Amount)", "FLOAT 0"},
               {"COUNT", "INTEGER 0"}};
  for (const auto& c : cases) {
    TRgEvaluator evaluator;
    evaluator.SetDatasets(&datasets_);
    evaluator.Prepare(c.expression);
    EXPECT_TRUE(evaluator.GetIsAggreg());
    table_.First();
    evaluator.DoAggregate();
    evaluator.Value();
    evaluator.Value();
    evaluator.Reset();
    EXPECT_EQ(Describe(evaluator.Value()), c.afterReset) << c.expression;
    // Counting resumes on the second record, whose Amount is 2. MIN must now give 2: were the zero
    // shown after Reset kept as a real value, it would stay the minimum and this check would fail.
    table_.Next();
    evaluator.DoAggregate();
    EXPECT_NE(Describe(evaluator.Value()), c.afterReset) << c.expression;
  }
  TRgEvaluator plain;
  plain.Prepare("1 + 2");
  EXPECT_FALSE(plain.GetIsAggreg());
}

// The table stands on its second record: 2, 2.5, "a", False, "Jones". Both tables have a Name, and
// the bare name finds the one in Table1; a prefix in brackets selects the table. Letter case
// doesn't matter for finding a field, but an error quotes a bare name in capitals and a bracketed
// name as written. The date comes out as text, day first: 4 March 1980 is 04-03-1980.
TEST_F(RgAggregateTest, FieldsByNameAndPrefix) {
  table_.First();
  table_.Next();
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Amount * 10", "INTEGER 20"},
      {"[Price] + 1", "FLOAT 3.5"},
      {"name", "STRING a"},
      {"[Table1.Last Name]", "STRING Jones"},
      {"[table1.last name]", "STRING Jones"},
      {"[Other.Name]", "STRING other"},
      {"Flag", "BOOLEAN False"},
      {"10-[Amount]+1", "INTEGER 9"},
      {"[Born]", "STRING 04-03-1980"},
      {"Notes", "ERROR Field Notes is of unknown type"},
      {"[Other.Amount]", "ERROR Unknown function : Other.Amount"},
      {"Missing", "ERROR Unknown function : MISSING"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(Eval(c.expression, &datasets_)), c.expected) << c.expression;

  // An environment entry reads the fields of the environment's data sets.
  TRgEvEnvironment functions;
  // The environment needs its data sets before Prepare compiles the entry that names Amount.
  functions.SetDatasets(&datasets_);
  functions.AddFunction("DoubleAmount", "Amount * 2");
  functions.Prepare();
  // Eval gets no data sets of its own, so Amount can only come from the environment: 2 * 2 + 1 =
  // 5, still on the second record.
  EXPECT_EQ(Describe(Eval("DOUBLEAMOUNT + 1", nullptr, &functions)), "INTEGER 5");
  functions.Unprepare();
}

// Shows how a report can keep a page number current: the footer is compiled once and its
// referenced constants are then changed in place. Each new page number shows in the next AsString
// without another Prepare.
TEST(RgEnvironmentTest, ReportValuesChangeInPlace) {
  TRgEvEnvironment functions;
  functions.AddFunction("PageNumber", "0");
  functions.AddFunction("COLUMNNUMBER", "0");
  functions.AddFunction("REPORTTITLE", "''");
  EXPECT_EQ(functions.GetConstant("PAGENUMBER"), nullptr);  // compiled only while prepared

  functions.Prepare();
  TRgEvaluator footer;
  // Has to be set before Prepare, which looks up the entry names in it.
  footer.Environment = &functions;
  footer.Prepare("REPORTTITLE + ' - page ' + STR(PAGENUMBER)");
  // The setters take the element returned by GetConstant, which is null until the environment is
  // prepared, so this can't move above Prepare.
  functions.SetStringConstant(functions.GetConstant("REPORTTITLE"), "Votes");
  for (int page = 1; page <= 3; ++page) {
    TRgEvEnvironment::SetIntegerConstant(functions.GetConstant("pagenumber"), page);
    EXPECT_EQ(footer.AsString(), QString("Votes - page %1").arg(page));
  }
  // The typed setters change only their own kind of element.
  TRgEvEnvironment::SetStringConstant(functions.GetConstant("PAGENUMBER"), "x");
  // PAGENUMBER holds an integer and REPORTTITLE a string, so neither of the two calls has an
  // effect and the footer still reads "Votes - page 3".
  TRgEvEnvironment::SetIntegerConstant(functions.GetConstant("REPORTTITLE"), 9);
  EXPECT_EQ(footer.AsString(), "Votes - page 3");
  // In contrast to the typed setters, this may change the kind: an integer 0 becomes the float
  // 2.5.
  functions.UpdateConstant("COLUMNNUMBER", TRgEvResult::Float(2.5));
  EXPECT_EQ(Describe(functions.Value("COLUMNNUMBER")), "FLOAT 2.5");
  // Asking the environment directly for an unknown name gives an error without a message; the same
  // name in an expression would be reported as an unknown function.
  EXPECT_EQ(Describe(functions.Value("NOSUCH")), "ERROR ");
  // The footer refers to entries of the environment, so it is released first.
  footer.UnPrepare();
  functions.Unprepare();
  EXPECT_FALSE(functions.Prepared());
}

// An entry may use other entries, including ones added later. A direct loop (SELF) and one through
// a second entry (PING to PONG and back) both end in an error value and not in endless recursion.
TEST(RgEnvironmentTest, EntriesResolveRecursionAndDuplicates) {
  TRgEvEnvironment environment;
  environment.AddFunction("SELF", "SELF + 1");
  environment.AddFunction("PING", "PONG");
  environment.AddFunction("PONG", "PING");
  environment.AddFunction("BASE", "20");
  environment.AddFunction("DOUBLE", "BASE * 2");
  environment.AddFunction("base", "99");  // exists: the old expression stays
  environment.Prepare();
  // Six additions leave five entries, because "base" matches BASE regardless of letter case.
  EXPECT_EQ(environment.Count(), 5);
  EXPECT_EQ(Describe(Eval("SELF", nullptr, &environment)), "ERROR Recursive calls not allowed");
  EXPECT_EQ(Describe(Eval("PING", nullptr, &environment)), "ERROR Recursive calls not allowed");
  EXPECT_EQ(Describe(Eval("DOUBLE + 1", nullptr, &environment)), "INTEGER 41");
  // Evaluating again works: the in-progress mark was cleared.
  EXPECT_EQ(Describe(Eval("DOUBLE", nullptr, &environment)), "INTEGER 40");
  // Added while prepared: compiled at once.
  environment.AddFunction("LATE", "BASE + 1");
  EXPECT_EQ(Describe(Eval("LATE", nullptr, &environment)), "INTEGER 21");
  environment.DeleteFunction("LATE");
  EXPECT_EQ(Describe(Eval("LATE", nullptr, &environment)), "ERROR Unknown function : LATE");
  // Data lists the expressions in the order they were added, without their names. The deleted LATE
  // is gone and the ignored "99" never got in.
  EXPECT_EQ(environment.Data(), QStringList({"SELF + 1", "PONG", "PING", "20", "BASE * 2"}));
  environment.Unprepare();
}

// The evaluator is prepared first, while the environment isn't. Naming the entry already works
// then, but its value is an error until the environment is compiled. The same evaluator afterwards
// answers 5 without a new Prepare, so the link to the entry is made by Prepare and the value is
// fetched on demand.
TEST(RgEnvironmentTest, EntryOfAnUnpreparedEnvironmentAnswersAndRecovers) {
  TRgEvEnvironment environment;
  environment.AddFunction("X", "5");
  TRgEvaluator evaluator;
  evaluator.Environment = &environment;
  evaluator.Prepare("X");
  EXPECT_EQ(Describe(evaluator.Value()), "ERROR Evaluator not prepared");
  environment.Prepare();
  EXPECT_EQ(Describe(evaluator.Value()), "INTEGER 5");
  evaluator.UnPrepare();
  environment.Unprepare();
}

TEST(RgEnvironmentTest, DeletedEntryIsNeverReadAfterItIsGone) {
  // Held by pointer so that the environment can be destroyed while the evaluator using it is still
  // alive.
  auto environment = std::make_unique<TRgEvEnvironment>();
  environment->AddFunction("LOOP1", "3");
  environment->Prepare();
  TRgEvaluator band;
  band.Environment = environment.get();
  band.Prepare("LOOP1 + 1");
  EXPECT_EQ(Describe(band.Value()), "INTEGER 4");
  environment->DeleteFunction("LOOP1");
  // The evaluator was compiled against the entry and isn't prepared again. It has to notice the
  // deletion by itself and report the name as unknown.
  EXPECT_EQ(Describe(band.Value()), "ERROR Unknown function : LOOP1");
  environment->AddFunction("LOOP1", "5");
  environment->Clear();
  // A new entry of the same name, Clear and the end of the environment all happen before the last
  // read. That read must still give an error and touch none of the freed entries.
  environment.reset();
  EXPECT_EQ(Describe(band.Value()), "ERROR Unknown function : LOOP1");
}

// The stored form has expressions but no names. ReadData hands them out by position, so the names
// must be added first and in the order in which they were stored: "0" goes to PAGENUMBER,
// "'Agenda'" to REPORTTITLE.
TEST(RgEnvironmentTest, StoredFormRestoresTheExpressions) {
  TRgEvEnvironment stored;
  stored.AddName("PAGENUMBER");
  stored.AddName("REPORTTITLE");
  stored.ReadData({"0", "'Agenda'"});
  stored.Prepare();
  EXPECT_EQ(Describe(Eval("REPORTTITLE", nullptr, &stored)), "STRING Agenda");
  EXPECT_EQ(stored.Data(), QStringList({"0", "'Agenda'"}));
  stored.Unprepare();
}

TEST(RgEnvironmentTest, GlobalEnvironmentAndLibrary) {
  EXPECT_EQ(Describe(Eval("TYPEOF(AppStartDate)")), "STRING STRING");
  EXPECT_EQ(Describe(Eval("TYPEOF(appstarttime)")), "STRING STRING");
  EXPECT_EQ(Describe(Eval("AppName")), "STRING " + QCoreApplication::applicationName().toStdString());
  // A local entry of the same name comes first.
  TRgEvEnvironment local;
  local.AddFunction("AppName", "'local'");
  local.Prepare();
  EXPECT_EQ(Describe(Eval("AppName", nullptr, &local)), "STRING local");
  local.Unprepare();

  const TRgFunctionLibrary& library = RgFunctionLibrary();
  // A lower bound, since further functions may be registered, as this test itself does below. The
  // ASSERT keeps the indexed reads within the list.
  ASSERT_GE(library.Count(), 21);
  const char* const order[] = {"IF",    "STR", "UPPER", "LOWER", "PRETTY", "TIME",    "DATE",
                               "COPY",  "SUM", "COUNT", "MAX",   "MIN",    "AVERAGE", "TRUE",
                               "FALSE", "INT", "FRAC",  "SQRT",  "DIV",    "TYPEOF",  "FORMATNUMERIC"};
  // The position of the built-in functions is part of what is checked, so a new one belongs behind
  // these 21.
  for (int i = 0; i < 21; ++i) EXPECT_EQ(library.GetEntry(i)->Name, order[i]);
  EXPECT_EQ(library.GetEntry(0)->Description,
            "IF(<Exp>, <X>, <Y>)|Returns <X> or <Y> depending on the boolean expression <Exp>");
  EXPECT_EQ(library.GetEntry(18)->Description, "DIV(<X>, <Y>) | Integer division of <X> by <Y>");
  EXPECT_EQ(library.GetEntry(20)->ArgumentCodes, "7SN");
  EXPECT_EQ(library.GetEntry(0)->Vendor, RgLoadStr(SrgVendorName));
  // An index past the end gives null, so callers can test for it.
  EXPECT_EQ(library.GetEntry(1000), nullptr);

  // A second registration of a name never shadows the first.
  RegisterRgFunction(MakeRgElement<TRgEvFalse>, "if", "x", "y", "5");
  EXPECT_EQ(Describe(Eval("IF(TRUE, 1, 2)")), "INTEGER 1");
  // A new function is found by any letter case.
  RegisterRgFunction(MakeRgElement<TRgEvTrue>, "Yes", "YES|always true", "test", "5");
  EXPECT_EQ(Describe(Eval("yes")), "BOOLEAN True");
  // NOT is applied to its own operand before the comparison, which leaves True = True.
  EXPECT_EQ(Describe(Eval("YES = NOT FALSE")), "BOOLEAN True");
}

// Replaces the evaluator's clock with one that stands at a chosen local time, which makes TIME and
// DATE predictable.
TEST(RgEnvironmentTest, TimeAndDateReadTheClock) {
  const QDateTime when(QDate(2026, 12, 12), QTime(14, 5, 9));
  ManualClock clock(0, std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch())));
  SetRgExprClock(&clock);
  EXPECT_EQ(Eval("TIME").StrValue, LocaleLongTimeText(QTime(14, 5, 9)));
  // Compares with a fixed text as well, because the line above would also pass if the formatting
  // helper itself changed.
  EXPECT_EQ(Eval("TIME").StrValue, "14:05:09");
  EXPECT_EQ(Eval("DATE").StrValue, LocaleShortDateText(QDate(2026, 12, 12)));
  EXPECT_EQ(Describe(Eval("TIME(1)")), "ERROR ");
  // The evaluator was given the address of a local clock. It must be taken back before the clock
  // goes out of scope, or a later TIME or DATE would read a dead object.
  SetRgExprClock(nullptr);
}

}  // namespace
}  // namespace vandrel::reports
