// The engine's progress window: which steps redraw, its text, and its Cancel
// stopping a real run.
#include "reports/RgProgressForm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "reports/RgReport.h"
#include "tests/reports/RecordingPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

// Steps from 0 to 100 in fives must all reach the bar and the label, whose text has two blanks
// before "Completed".
TEST(TRgProgressForm, RedrawsOnEveryFifthPercentOnly) {
  TRgProgressForm form;
  EXPECT_EQ(form.windowTitle(), "Printing progress");
  EXPECT_EQ(form.size(), QSize(149, 97));
  EXPECT_EQ(form.CancelButton->text(), "Cancel");
  for (int percent = 0; percent <= 100; percent += 5) {
    form.Step(percent);
    EXPECT_EQ(form.Gauge->value(), percent);
    EXPECT_EQ(form.Info->text(), QString::number(percent) + "%  Completed");
  }
  // Going back from 100 to 40 redraws as well, since only divisibility by five counts. It also
  // gives the percentages below, which must leave the window alone, a value to be compared with.
  form.Step(40);
  for (int percent : {7, 33, 99}) {
    form.Step(percent);
    EXPECT_EQ(form.Gauge->value(), 40) << percent;
    EXPECT_EQ(form.Info->text(), "40%  Completed") << percent;
  }
}

TEST(TRgProgressForm, ShowsWithTheRunsCaption) {
  TRgProgressForm form;
  form.Show("Export Progress");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Export Progress");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.Close();
  EXPECT_FALSE(form.isVisible());
}

// Clicks Cancel from inside a running report, after the second of six rows, and checks that the
// click reaches both the report and the printer.
TEST(TRgProgressForm, CancelStopsTheReportAndThePrinter) {
  EventLog log;
  TReport report;
  MemoryDataset data{{{"N", FieldType::Integer}}};
  for (int n = 1; n <= 6; ++n) data.AppendRow({n});
  data.SetActive(true);
  report.SetDataSet(&data);
  auto* detail = report.Add<TRgBand>(rbDetail);
  detail->Name = "D";
  detail->Size.SetHeight(100);
  detail->AddPrintable<LogPrintable>(log, [&] { return data.FieldByName("N").toString().toStdString(); });

  TRgProgressForm* form = nullptr;
  RecordingPrinter* printer = nullptr;
  // The factories hand ownership to the report, so the raw pointers serve only inside the
  // AfterPrint handler, while the run still holds both objects.
  report.ProgressFactory = [&] {
    auto made = std::make_unique<TRgProgressForm>();
    form = made.get();
    return made;
  };
  report.PrinterFactory = [&] {
    auto made = std::make_unique<RecordingPrinter>(log);
    printer = made.get();
    return made;
  };
  bool printerCancelled = false;
  detail->AfterPrint = [&](TRgCustomBand&, bool) {
    if (data.FieldByName("N").toInt() != 2) return;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    form->CancelButton->click();
    // Read at once, inside the handler, and kept in a local flag, so that nothing touches the
    // printer after Print returns.
    printerCancelled = printer->Cancelled();
  };
  report.Print();
  EXPECT_TRUE(printerCancelled);
  EXPECT_TRUE(report.StopRequested);
  // Rows after the cancel are not printed.
  EXPECT_EQ(std::count(log.begin(), log.end(), "D:3"), 0);
  // Row 2 was printed before its AfterPrint ran, so the cancel does not take it back.
  EXPECT_EQ(std::count(log.begin(), log.end(), "D:2"), 1);
}

}  // namespace
