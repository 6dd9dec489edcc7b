// The participant lists: the name order's marks made and cleared, the
// replacement beside the ordinary delegate, the seat order printed to PDF
// and the name order exported as RTF and opened by LibreOffice.
#include "seating/ParticipantLists.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <stdexcept>

#include "engine/Regstri.h"
#include "platform/forms/FormSeams.h"
#include "reports/RgQtSystemPrinter.h"
#include "reports/RgReport.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/ExportFixtures.h"

namespace vandrel {
namespace {

// Seat 1: Anna Berg in her own seat; seat 2: Bo Cole's, where Dan Ek sits;
// seat 3: Cai Dahl's, empty; seat 4: nobody's. Dan is ordinary delegate of
// no seat. Ola Fors has no seat at all.
struct ListData : reports::test::ReportData {
  std::filesystem::path settings = test::MakeTempFolder("settings") / "QVControl.reg";
  std::filesystem::path folder = test::MakeTempFolder("exports");
  // Declared before answerer, so it is destroyed after the handler that reads it through this.
  std::optional<dialogseam::StdDialogAnswer> saveAnswer;
  dialogseam::ScopedStdDialogAnswerer answerer{
      [this](const dialogseam::StdDialogRequest&) -> std::optional<dialogseam::StdDialogAnswer> {
        return saveAnswer ? saveAnswer : dialogseam::StdDialogAnswer{};
      }};

  // The order of the AddDelegate calls matters: the tests expect ids 1 to 5 in this order, for
  // example 2 for Bo and 3 for Cai.
  ListData() {
    std::string error;
    EXPECT_TRUE(OpenSettingsRegistry(settings, error)) << error;
    const std::int32_t anna = AddDelegate("Anna", "Berg");
    const std::int32_t bo = AddDelegate("Bo", "Cole");
    const std::int32_t cai = AddDelegate("Cai", "Dahl");
    const std::int32_t dan = AddDelegate("Dan", "Ek");
    AddDelegate("Ola", "Fors");
    AddSeat(1, 1001, anna, anna);
    // The last two arguments are the ordinary delegate and the one sitting there; when they
    // differ, as here, the list has a replacement to show. The null QVariant for seat 3 stands for
    // an empty chair.
    AddSeat(2, 1002, bo, dan);
    AddSeat(3, 1003, cai, QVariant());
    AddSeat(4, 1004);
    dm1->SeatingTable.Refresh();
    // Deliberately another index than the byLastName that the marks switch to, so the tests can
    // tell a restored order from one left behind.
    dm1->DelegateTable.SetIndexName("byFirstName");
    dm1->DelegateTable.Refresh();
  }
  ~ListData() { CloseSettingsRegistry(); }
  // Call it before the run, since the handler reads saveAnswer when the dialog is asked for. The
  // name goes in without an extension and the path is returned with .RTF added: "byname" should
  // come back as "byname.RTF".
  QString Answer(const std::string& name) {
    const QString file = QString::fromStdString((folder / name).string());
    saveAnswer = dialogseam::StdDialogAnswer{};
    saveAnswer->accepted = true;
    saveAnswer->fileName = file;
    saveAnswer->filterIndex = 1;
    return file + ".RTF";
  }
  // group_concat skips NULLs, so an unmarked delegate is turned into '-' to keep one position per
  // delegate, in id order.
  std::string Marks() const {
    return Db("Delegate.DB",
              "SELECT group_concat(ifnull(VoteResultSeatNumber, '-'), ',') FROM "
              "(SELECT * FROM Delegate ORDER BY DelegateID)");
  }
};

TEST(NameOrderMarks, MarksOrdinaryDelegatesAndClearsEveryMarkAfterwards) {
  ListData data;
  // Seat 3 rather than the first seat, so that a cursor merely reset to the start would fail the
  // last check.
  data.dm1->SeatingTable.Locate("SeatNumber", 3);
  {
    // The inner block sets the lifetime: marks are checked while the object lives, and its
    // destructor has run by the checks after the brace.
    NameOrderMarks marks(*data.dm1);
    EXPECT_EQ(marks.Count, 3);
    // Seat 1 gives no entry because Anna sits in her own seat. ASSERT stops the test here, before
    // the indexing below could run past the end.
    ASSERT_EQ(marks.Replacements.size(), 2u);
    EXPECT_EQ(marks.Replacements[0].DelegateID, 2);
    EXPECT_EQ(marks.Replacements[0].Name, "Dan Ek");
    EXPECT_EQ(marks.Replacements[1].DelegateID, 3);
    EXPECT_EQ(marks.Replacements[1].Name, "") << "an empty seat lists an empty replacement";
    EXPECT_EQ(data.Marks(), "1,2,3,-,-\n") << "Dan, seated but nobody's ordinary, is not marked";
    EXPECT_EQ(data.dm1->DelegateTable.IndexName(), "byLastName");
    // Only the three marked delegates of the five are visible in the table while the marks stand.
    EXPECT_EQ(data.dm1->DelegateTable.RecordCount(), 3);
  }
  EXPECT_EQ(data.Marks(), "-,-,-,-,-\n");
  EXPECT_EQ(data.dm1->DelegateTable.IndexName(), "byFirstName");
  EXPECT_FALSE(data.dm1->AttendedOnlyFilter);
  EXPECT_EQ(data.dm1->DelegateTable.RecordCount(), 5);
  EXPECT_EQ(data.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 3) << "the seat cursor is back";
}

TEST(RunParticipantList, NameOrderExportShowsReplacementsAndPutsEverythingBack) {
  ListData data;
  data.dm1->AttendedOnlyFilter = false;
  const QString file = data.Answer("byname");
  ParticipantListRun run;
  run.ByName = true;
  run.Export = true;
  const auto result = RunParticipantList(*data.dm1, run);
  ASSERT_EQ(result.Outcome, reports::ReportActionOutcome::Done);
  EXPECT_EQ(result.FileName, file);
  EXPECT_EQ(data.Marks(), "-,-,-,-,-\n");
  EXPECT_EQ(data.dm1->DelegateTable.IndexName(), "byFirstName");
  // The skip comes after the checks on outcome, file name, marks and index, so those still count
  // on a machine without LibreOffice.
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  std::string log;
  const QString text = reports::test::LibreOfficeConvert(file, "txt:Text", log);
  ASSERT_FALSE(text.isEmpty()) << log;
  const QString content = QString::fromUtf8(reports::test::FileBytes(text));
  for (const char* name : {"Anna Berg", "Bo Cole", "Dan Ek", "Cai Dahl"})
    EXPECT_TRUE(content.contains(name)) << name << "\n" << content.toStdString();
  EXPECT_FALSE(content.contains("Fors")) << "nobody's ordinary delegate is not listed";
  // indexOf gives -1 for a missing name, which would pass this comparison; the loop above is what
  // shows both names are there.
  EXPECT_LT(content.indexOf("Bo Cole"), content.indexOf("Dan Ek")) << "the replacement beside the ordinary";
}

TEST(RunParticipantList, AFailingRunStillClearsTheMarks) {
  ListData data;
  data.Answer("fails");
  ParticipantListRun run;
  run.ByName = true;
  run.Export = true;
  // The exception leaves through RunParticipantList, so the checks below see the state after
  // unwinding.
  run.Prepare = [](reports::TProgramReport&) { throw std::runtime_error("disk full"); };
  EXPECT_THROW(RunParticipantList(*data.dm1, run), std::runtime_error);
  EXPECT_EQ(data.Marks(), "-,-,-,-,-\n");
  EXPECT_FALSE(data.dm1->AttendedOnlyFilter);
  EXPECT_EQ(data.dm1->DelegateTable.IndexName(), "byFirstName");
  EXPECT_FALSE(data.dm1->DelegateTable.Filtered());
}

TEST(RunParticipantList, SeatOrderPrintsToPdf) {
  if (!reports::test::HaveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  ListData data;
  const auto pdf = test::MakeTempFolder("pdf") / "seats.pdf";
  QPrinter qprinter;
  qprinter.setOutputFormat(QPrinter::PdfFormat);
  qprinter.setOutputFileName(QString::fromStdString(pdf.string()));
  reports::TRgQtSystemPrinter system(qprinter);
  reports::TCustomReport::DefaultSystemPrinter = &system;
  // DefaultSystemPrinter is static and points at a local. Declared after system, this object is
  // destroyed first and clears the pointer while the printer still exists, also when an ASSERT
  // returns early.
  struct Reset {
    ~Reset() { reports::TCustomReport::DefaultSystemPrinter = nullptr; }
  } reset;
  data.dm1->SeatingTable.Locate("SeatNumber", 2);
  // Both passes print to the same file, so the text must be read before the next pass.
  for (const bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by name" : "by seat");
    ParticipantListRun run;
    run.ByName = byName;
    ASSERT_EQ(RunParticipantList(*data.dm1, run).Outcome, reports::ReportActionOutcome::Done);
    const std::string text = test::RunCommand("pdftotext -layout '" + pdf.string() + "' -").output;
    for (const char* name : {"Anna Berg", "Bo Cole", "Dan Ek"}) EXPECT_NE(text.find(name), std::string::npos) << text;
    // Checked in each pass, so both orders must put the seat cursor back on seat 2.
    EXPECT_EQ(data.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 2);
  }
  // One print dialog for each of the two passes.
  EXPECT_EQ(data.reportHost.printDialogs, 2);
  EXPECT_EQ(data.Marks(), "-,-,-,-,-\n");
}

}  // namespace
}  // namespace vandrel
