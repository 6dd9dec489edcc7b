// Figures of the expression evaluator: compile once, evaluate per record.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "platform/os/FormatText.h"
#include "platform/tables/Dataset.h"
#include "reports/RgExpr.h"
#include "tests/support/BenchClock.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

using namespace vandrel;
using namespace vandrel::reports;

namespace {
using Clock = std::chrono::steady_clock;

using vandrel::test::Since;

// Volatile forces a real read and write on each addition, so the measured evaluations count as
// used and the compiler can't drop them.
volatile int g_sink = 0;
}  // namespace

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  QCoreApplication app(argc, argv);
  const QString expression = "IF(Amount > 10, UPPER(Name) + ' ' + STR(Amount * 2.5), FORMATNUMERIC('#,##0.00', Price))";

  MemoryDataset table({{"Amount", FieldType::Integer}, {"Name", FieldType::String, 20}, {"Price", FieldType::Float}});
  const int rows = vandrel::test::BenchCount(100000, 2000);
  // Amount runs through 0 to 19, so 9 rows in 20 (11 to 19) get the UPPER text and the other 11
  // the formatted price.
  for (int i = 0; i < rows; ++i) table.AppendRow({i % 20, QString("name%1").arg(i % 97), i * 0.25});
  TRgDataSetList datasets = {{"Table1", &table}};

  {
    const int n = vandrel::test::BenchCount(20000, 200);
    TRgEvaluator evaluator;
    evaluator.SetDatasets(&datasets);
    const auto start = Clock::now();
    // Preparing again on the same evaluator replaces the compiled expression, so the figure
    // includes that replacement.
    for (int i = 0; i < n; ++i) evaluator.Prepare(expression);
    std::printf("expr_compile %.2f us\n", Since(start) / n * 1e6);
  }
  {
    TRgEvaluator evaluator;
    evaluator.SetDatasets(&datasets);
    // Compiled before the clock starts: the figure holds the evaluation and the step to the next
    // record, not the parsing.
    evaluator.Prepare(expression);
    table.First();
    const auto start = Clock::now();
    for (; !table.Eof(); table.Next()) g_sink = g_sink + static_cast<int>(evaluator.Value().StrValue.size());
    std::printf("expr_value_per_record %.0f ns\n", Since(start) / rows * 1e9);
  }
  {
    TRgEvaluator evaluator;
    evaluator.SetDatasets(&datasets);
    evaluator.Prepare("SUM(Price) + AVERAGE(Amount) + COUNT");
    const auto start = Clock::now();
    // The loop only feeds the running totals; the result is read once behind it.
    for (table.First(); !table.Eof(); table.Next()) evaluator.DoAggregate();
    g_sink = g_sink + evaluator.Value().IntValue;
    std::printf("aggregate_100k_records %.1f ms\n", Since(start) * 1e3);
  }
  {
    const int n = vandrel::test::BenchCount(200000, 2000);
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) g_sink = g_sink + static_cast<int>(FormatFloatMask("#,##0.00", i * 1.37)->size());
    std::printf("format_float_mask %.0f ns\n", Since(start) / n * 1e9);
  }
  {
    // The nesting is far beyond the accepted depth, so this times how fast the evaluator gives up.
    // The text is built before the clock starts, while creating the evaluator is timed.
    QString deep = QString(10000, u'(') + "1" + QString(10000, u')');
    const auto start = Clock::now();
    TRgEvaluator evaluator;
    evaluator.Prepare(deep);
    g_sink = g_sink + evaluator.Value().Kind;
    std::printf("reject_10000_nested %.1f ms\n", Since(start) * 1e3);
  }
  return 0;
}
