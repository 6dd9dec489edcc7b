// The participant lists by seat and by name over seats made through the
// data module: who prints in which column, the line under a replacement,
// the present-only lists, the matter line, and the by-name list's progress
// posts and its Cancel between rows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <algorithm>
#include <map>

#include "engine/AppMessages.h"
#include "engine/Regstri.h"
#include "platform/forms/Application.h"
#include "platform/forms/StdControls.h"
#include "programreports/ReportAction.h"
#include "programreports/RgPrintProgressForm.h"
#include "programreports/SeatingByNameReport.h"
#include "programreports/SeatingReport.h"
#include "tests/programreports/ReportDataFixture.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using vandrel::reports::test::KeptPrinter;
using vandrel::reports::test::ReportData;

namespace {

using Texts = std::vector<std::string>;

// The texts after the column captions.
Texts Rows(const Texts& texts) {
  // "Replacement" is the last of the column captions, so the rows start right after it. A list
  // without the caption gives no rows.
  auto caption = std::find(texts.begin(), texts.end(), "Replacement");
  return caption == texts.end() ? Texts{} : Texts(caption + 1, texts.end());
}

// Seat 1 held by its own delegate, seat 2 by a replacement who is absent,
// seat 3 empty, seat 4 with a delegate but no ordinary one, seat 5 whose
// ordinary delegate is away (nobody in it).
struct SeatingData : ReportData {
  std::int32_t ann, bo, cy, di, ed;
  SeatingData() {
    ann = AddDelegate("Ann", "Adams");
    bo = AddDelegate("Bo", "Berg");
    cy = AddDelegate("Cy", "Cole");
    di = AddDelegate("Di", "Dahl");
    ed = AddDelegate("Ed", "Eck");
    // The last two arguments are the ordinary delegate and the one sitting there. An empty
    // QVariant leaves that place open, as in seats 4 and 5, and seat 3 has neither.
    AddSeat(1, 101, ann, ann);
    AddSeat(2, 102, bo, cy);
    AddSeat(3, 103);
    AddSeat(4, 104, QVariant(), di);
    AddSeat(5, 105, ed, QVariant());
    for (std::int32_t id : {ann, bo, di, ed}) dm1->SetDelegatePresent(id, dm1->PresentYesText);
    dm1->SetDelegatePresent(cy, dm1->PresentNoText);
    // The tables are read again so that the reports see the seats and the presence marks just
    // written.
    dm1->RefreshDelegateTables();
    dm1->SeatingTable.Refresh();
    AddMatter("1", "Opening");
  }

  // What the seating editor prepares for the list by name: each ordinary
  // delegate marked with the seat, the table by last name showing only them,
  // one print per seat and the replacements in seat order.
  void PrepareByName(TSeatingByNameReport& report) {
    Table& seats = dm1->SeatingTable;
    std::map<std::int32_t, std::int32_t> seatOf;
    for (seats.First(); !seats.Eof(); seats.Next()) {
      const QVariant ordinary = seats.FieldByName("OrdinaryDelegateID");
      // Seats 3 and 4 have no ordinary delegate and so have no place in the list by name.
      if (ordinary.isNull()) continue;
      seatOf[ordinary.toInt()] = seats.FieldByName("SeatNumber").toInt();
      const QVariant delegate = seats.FieldByName("DelegateID");
      // Seat 2 gives an entry for Bo with the name Cy Cole, and seat 5 one for Ed with an empty
      // name, as nobody sits there. Seat 1 gives none, because Ann sits in her own seat.
      if (delegate.isNull() || delegate.toInt() != ordinary.toInt())
        report.Replacements.push_back({ordinary.toInt(), seats.FieldByName("DelegateNameLookup").toString()});
    }
    MarkSeats(seatOf);
    // The loop band prints by count and not by the table's end. Here it is 3, for seats 1, 2 and
    // 5.
    report.RgLoopBand->SetPrintCount(static_cast<int>(seatOf.size()));
  }
  void MarkSeats(const std::map<std::int32_t, std::int32_t>& seatOf) {
    Table& t = dm1->DelegateTable;
    for (auto [id, seat] : seatOf) {
      // ASSERT leaves just this function when it fails; the caller goes on with a table that is
      // not yet sorted or filtered.
      ASSERT_TRUE(t.Locate("DelegateID", id));
      t.Edit();
      t.SetFieldValue("VoteResultSeatNumber", seat);
      t.Post();
    }
    // Order and filter are set after the marking, so the Locate calls above work on a table that
    // does not yet hide delegates without a mark. An empty map skips the loop but still turns the
    // filter on.
    t.SetIndexName("byLastName");
    dm1->AttendedOnlyFilter = true;
    t.SetFiltered(true);
    t.Refresh();
  }
};

struct LineSeen {
  std::string seat;
  bool enabled;
};

TEST(TSeatingReport, OrdinaryAndReplacementByCase) {
  SeatingData data;
  TSeatingReport report(data.SeatingInput());
  std::vector<LineSeen> lines;
  report.RgBand1->AfterPrint = [&](TRgCustomBand&, bool printed) {
    // The handler is also called for a band that was left out, with printed false, and such a row
    // must not be counted.
    if (printed)
      lines.push_back({data.dm1->SeatingTable.FieldByName("SeatNumber").toString().toStdString(),
                       report.BottomLineRgShape->Enabled});
  };
  const Texts texts = ReportData::PrintTexts(report);
  EXPECT_EQ(texts.front(), "Seating list, complete");
  // Seat 1: the replacement column stays empty; seat 3 is left out; seat 4
  // has no ordinary name; seat 5 nobody in it.
  EXPECT_EQ(Rows(texts), (Texts{"1", "Ann Adams", "2", "Bo Berg", "Cy Cole", "4", "Di Dahl", "5", "Ed Eck"}));
  // Four lines for five seats: lines[0] to lines[3] belong to seats 1, 2, 4 and 5. Of these only
  // seat 2 has a replacement, so only lines[1] may be enabled. The width check further on turns
  // 128 pixels at 96 to the inch into about 33.87 mm.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[0].enabled);
  EXPECT_TRUE(lines[1].enabled) << "the line runs under a replacement";
  // Out of the run the sizes read in millimetres again: the line's width
  // as the replacement's row left it.
  EXPECT_NEAR(report.BottomLineRgShape->Size.Width(),
              report.DelegateRgDBText->Size.Left() - report.BottomLineRgShape->Size.Left() + 128 * 25.4 / 96, 0.05);
  EXPECT_FALSE(lines[2].enabled);
  EXPECT_FALSE(lines[3].enabled);
  EXPECT_EQ(report.Title(), "Seating list, complete");
}

TEST(TSeatingReport, PresentOnlyLeavesOutTheAbsent) {
  SeatingData data;
  // A header is put before the printed title with a dash, while ReportTitle gets the application's
  // title instead.
  data.reportHost.header = "H";
  TSeatingReport report(data.SeatingInput());
  report.PresentOnly = true;
  const Texts texts = ReportData::PrintTexts(report);
  EXPECT_EQ(texts.front(), "H - Seating list, present");
  EXPECT_EQ(report.ReportTitle, "Vandrel Control - Seating list, present");
  // Seat 2 is left out because Cy, who sits there, is absent. Seat 5 stays though nobody sits in
  // it, since Ed is marked present.
  EXPECT_EQ(Rows(texts), (Texts{"1", "Ann Adams", "4", "Di Dahl", "5", "Ed Eck"}));
}

TEST(TSeatingReport, TheMatterLineOnlyWhileAConferenceRuns) {
  for (const int state : {0, 1}) {
    SCOPED_TRACE(state);
    SeatingData data;
    data.reportHost.conferenceState = state;
    TSeatingReport report(data.SeatingInput());
    const Texts texts = ReportData::PrintTexts(report);
    const bool matter = std::find(texts.begin(), texts.end(), "Opening") != texts.end();
    EXPECT_EQ(matter, state == 1);
    // The caption has to go along with the matter's text, or it would stand alone on the page.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Matter: ") != texts.end(), state == 1);
    EXPECT_NEAR(report.MatterRgDBText->Size.Left(),
                report.MatterRgLabel->Size.Left() + report.MatterRgLabel->Size.Width(), 0.001);
    // The page number 8 pixels right of its caption.
    EXPECT_NEAR(report.PageNumberRgSysData->Size.Left(),
                report.PageCaptionRgLabel->Size.Left() + report.PageCaptionRgLabel->Size.Width() + 8 * 25.4 / 96, 0.05);
  }
}

TEST(TSeatingReport, ExportKeepsTheSeatingRowAndWritesTheSameTexts) {
  SeatingData data;
  Table& seats = data.dm1->SeatingTable;
  // Moves to the third row, so an export that left the table at its start or end would be noticed.
  seats.First();
  seats.Next();
  seats.Next();
  const QVariant row = seats.FieldByName("SeatNumber");
  TSeatingReport report(data.SeatingInput());
  const QString rtf = reports::test::TempPath("seats.rtf");
  ASSERT_TRUE(report.ExportAsRTF(rtf));
  EXPECT_EQ(seats.FieldByName("SeatNumber"), row);
  // The folder does not exist, so the export throws. The row must be put back on this way out as
  // well.
  EXPECT_THROW(TSeatingReport(data.SeatingInput()).ExportAsRTF(reports::test::TempPath("gone") + "/x/seats.rtf"),
               std::exception);
  EXPECT_EQ(seats.FieldByName("SeatNumber"), row);
  // The checks above need no other program and have run by now; the rest is skipped where
  // LibreOffice is missing.
  if (!reports::test::HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  std::string log;
  const QString text = reports::test::LibreOfficeConvert(rtf, "txt:Text", log);
  ASSERT_FALSE(text.isEmpty()) << log;
  const QString plain = QString::fromUtf8(reports::test::FileBytes(text));
  // Each search starts where the last text was found, so the texts must come in this order. A text
  // that is not found leaves the position alone, and the later ones are still checked.
  qsizetype at = 0;
  for (const char* expected : {"Seating list, complete", "Seat", "Ordinary", "Replacement", "Ann Adams", "Bo Berg",
                               "Cy Cole", "Di Dahl", "Ed Eck"}) {
    const qsizetype found = plain.indexOf(expected, at);
    EXPECT_GE(found, 0) << expected << " in\n" << plain.toStdString();
    if (found >= 0) at = found;
  }
}

struct NameRow {
  std::string seat, name;
  bool underlined;
};

std::vector<NameRow> PrintByName(SeatingData& data, TSeatingByNameReport& report, Texts* texts = nullptr) {
  std::vector<NameRow> rows;
  // The report has a handler of its own on this band. It is kept and called after the labels are
  // read, because replacing it outright would cut off the report's work after each row.
  const auto progress = report.RgLoopBand->AfterPrint;
  // The handler refers to local variables and stays on the report, so the report must not be
  // printed again once this function has returned.
  report.RgLoopBand->AfterPrint = [&](TRgCustomBand& band, bool printed) {
    if (printed)
      rows.push_back({report.SeatNumberRgLabel->Caption().toStdString(), report.NameRgLabel->Caption().toStdString(),
                      (report.NameRgLabel->GetFont().Style & fsUnderline) != 0});
    progress(band, printed);
  };
  const Texts printed = ReportData::PrintTexts(report);
  if (texts) *texts = printed;
  (void)data;
  return rows;
}

TEST(TSeatingByNameReport, NamesInLastNameOrderWithPaddedUnderlinedReplacements) {
  SeatingData data;
  TSeatingByNameReport report(data.SeatingInput());
  // Called after the report is made, because it fills the report's Replacements and sets its print
  // count.
  data.PrepareByName(report);
  ASSERT_EQ(report.Replacements.size(), 2u);
  Texts texts;
  const std::vector<NameRow> rows = PrintByName(data, report, &texts);
  // Ann, Bo and Ed, in the order Adams, Berg, Eck. Di sits in seat 4 but is nobody's ordinary
  // delegate there, so she has no row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].seat, "1");
  EXPECT_EQ(rows[0].name, "Ann Adams");
  EXPECT_FALSE(rows[0].underlined);
  EXPECT_EQ(rows[1].seat, "2");
  EXPECT_TRUE(rows[1].underlined);
  // Padded with blanks up to the Replacement column, then the replacement.
  const std::string& bo = rows[1].name;
  ASSERT_TRUE(bo.starts_with("Bo Berg ") && bo.ends_with(" Cy Cole")) << bo;
  // The two names have 14 characters together, so a row of 60 would hold 46 blanks. The number is
  // checked within bounds and not exactly.
  const auto blanks = bo.size() - std::string("Bo BergCy Cole").size();
  EXPECT_GT(blanks, 20u);
  EXPECT_LT(blanks, 100u);
  // A seat nobody sits in: padded, underlined, no name after the blanks.
  EXPECT_EQ(rows[2].seat, "5");
  EXPECT_TRUE(rows[2].underlined);
  const std::string& ed = rows[2].name;
  EXPECT_TRUE(ed.starts_with("Ed Eck ") && ed.ends_with("  ")) << ed;
  // With the blanks trimmed just the delegate's own name is left, so nothing was printed for the
  // empty seat.
  EXPECT_EQ(QString::fromStdString(ed).trimmed(), "Ed Eck");
  EXPECT_GT(ed.size(), 20u);
  EXPECT_TRUE(report.Replacements.empty()) << "each entry goes once printed";
  EXPECT_EQ(texts.front(), "Seating list, complete");
}

TEST(TSeatingByNameReport, ANameReachingTheColumnGetsNoBlanks) {
  SeatingData data;
  // Even cut to the field's length, a name of wide letters reaches past the Replacement column.
  // The replacement then follows at once, as in "WuSam Sitter".
  const QString longName(200, u'W');
  const std::int32_t wide = data.AddDelegate(longName, "Wu");
  const std::int32_t sitter = data.AddDelegate("Sam", "Sitter");
  data.AddSeat(6, 106, wide, sitter);
  data.dm1->SeatingTable.Refresh();
  TSeatingByNameReport report(data.SeatingInput());
  data.PrepareByName(report);
  const std::vector<NameRow> rows = PrintByName(data, report);
  // Looked up by seat number, so the test does not depend on where the new delegate comes in the
  // list.
  auto row = std::find_if(rows.begin(), rows.end(), [](const NameRow& r) { return r.seat == "6"; });
  ASSERT_NE(row, rows.end());
  // The name as the table keeps it (the first name is cut to its field).
  EXPECT_TRUE(row->name.ends_with("WWW WuSam Sitter")) << row->name;
  EXPECT_TRUE(row->underlined);
}

TEST(TSeatingByNameReport, PresentOnlySkipsTheAbsentAndMovesOn) {
  SeatingData data;
  data.dm1->SetDelegatePresent(data.ann, data.dm1->PresentNoText);
  data.dm1->RefreshDelegateTables();
  TSeatingByNameReport report(data.SeatingInput());
  report.PresentOnly = true;
  data.PrepareByName(report);
  Texts texts;
  const std::vector<NameRow> rows = PrintByName(data, report, &texts);
  // Ann is absent and skipped, though the print count is still 3. Seat 2 stays, because this list
  // goes by the ordinary delegate: Bo is present and Cy's absence does not matter. The list by
  // seat leaves that seat out.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].seat, "2");
  EXPECT_EQ(rows[1].seat, "5");
  EXPECT_EQ(texts.front(), "Seating list, present");
}

// The by-name list through the action, with the console's message hook:
// the posts, and the window's text after each.
struct ProgressRun {
  Application app;
  int posts = 0;
  std::vector<QString> shown;
  ProgressRun() {
    app.SetOnMessage([this](int message, std::intptr_t, std::intptr_t, bool& handled) {
      // The message is routed first, so the text read below is the one the window shows after it
      // has moved.
      handled = RoutePrintProgressMessage(message, app.MessageTarget());
      if (handled) {
        ++posts;
        // Posts may be delivered after the run, when the window is gone. They still count as posts
        // but have no text to add.
        if (RgPrintProgressForm) shown.push_back(RgPrintProgressForm->ProgressLabel->text());
      }
    });
  }
};

// n delegates, each the ordinary delegate of seat n, by name.
void MarkDelegates(SeatingData& data, int count, std::map<std::int32_t, std::int32_t>& seatOf) {
  // The last names are padded to three digits, such as L007 and L012, so that sorting them as text
  // keeps the order of n. Seat numbers start at 100, clear of the fixture's seats 1 to 5.
  for (int n = 0; n < count; ++n)
    seatOf[data.AddDelegate(QStringLiteral("P%1").arg(n), QStringLiteral("L%1").arg(n, 3, 10, QLatin1Char('0')))] =
        100 + n;
  data.MarkSeats(seatOf);
}

ReportActionResult RunByName(SeatingData& data, int printCount,
                             std::function<void(TSeatingByNameReport&)> during = {}) {
  // Both are local but outlive the printer, which the run frees before RunReportAction returns.
  vandrel::reports::test::EventLog log;
  Texts texts;
  ReportAction action;
  return RunReportAction<TSeatingByNameReport>(
      action, SeatingByNameReport, data.SeatingInput(), [&](TSeatingByNameReport& report) {
        // Stands in for PrepareByName here: the count says how many rows the band prints, and the
        // progress of each row is worked out from it.
        report.RgLoopBand->SetPrintCount(printCount);
        report.PrinterFactory = [&] { return std::make_unique<KeptPrinter>(log, texts); };
        if (during) {
          report.ProcessMessages = [&report, during] {
            // Delivers the progress posts during the run, while the window is there to show them,
            // before the test's own callback looks at it.
            QCoreApplication::sendPostedEvents();
            during(report);
          };
        }
      });
  (void)data;
}

TEST(TSeatingByNameReport, TheWindowMovesOnePercentPerPost) {
  const struct {
    int rows;
    int posts;
    std::vector<QString> first;  // the window's first texts
    QString last;
  } cases[] = {
      {200, 100, {"1% done", "2% done", "3% done"}, "100% done"},
      {3, 3, {"33% done", "66% done", "99% done"}, "99% done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    SeatingData data;
    std::map<std::int32_t, std::int32_t> seatOf;
    data.dm1->AttendedOnlyFilter = true;
    // Only the new delegates are marked: the fixture's own are not seated by name.
    MarkDelegates(data, c.rows, seatOf);
    ProgressRun run;
    EXPECT_EQ(RunByName(data, c.rows).Outcome, ReportActionOutcome::Done);
    // Posts still waiting when the run ended are delivered here, so that the count is complete.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(run.posts, c.posts);
    // Guards the range built below, which would run past the end if fewer texts were shown.
    ASSERT_GE(run.shown.size(), c.first.size());
    EXPECT_EQ(std::vector<QString>(run.shown.begin(), run.shown.begin() + c.first.size()), c.first);
    EXPECT_EQ(run.shown.back(), c.last);
  }
}

TEST(TSeatingByNameReport, CancelStopsBetweenRows) {
  SeatingData data;
  std::map<std::int32_t, std::int32_t> seatOf;
  MarkDelegates(data, 10, seatOf);
  ProgressRun run;
  int rows = 0;
  const ReportActionResult result = RunByName(data, 10, [&](TSeatingByNameReport&) {
    // Cancels at the third of ten rows; a run that went on would call this again and raise the
    // count.
    if (++rows == 3) RgPrintProgressForm->CancelButton->click();
  });
  EXPECT_EQ(result.Outcome, ReportActionOutcome::Cancelled);
  EXPECT_EQ(rows, 3) << "no row after the cancel";
  EXPECT_EQ(SeatingByNameReport, nullptr);
  EXPECT_EQ(RgPrintProgressForm, nullptr);
}

TEST(TSeatingByNameReport, NoSeatedDelegatePrintsNoRowAndNoProgress) {
  SeatingData data;
  std::map<std::int32_t, std::int32_t> none;
  // With nobody marked, this just switches on the order and the filter, and the table shows no
  // delegate.
  data.MarkSeats(none);
  ProgressRun run;
  // Starts at a value the report does not give, so the check for 0 also proves that AfterPrint
  // ran.
  float step = -1;
  QString shown;
  ReportAction action;
  vandrel::reports::test::EventLog log;
  Texts texts;
  EXPECT_EQ(RunReportAction<TSeatingByNameReport>(action, SeatingByNameReport, data.SeatingInput(),
                                                  [&](TSeatingByNameReport& report) {
                                                    report.PrinterFactory = [&] {
                                                      return std::make_unique<KeptPrinter>(log, texts);
                                                    };
                                                    // Read in AfterPrint because the report and its
                                                    // window still exist at that point and are freed
                                                    // soon after.
                                                    report.AfterPrint = [&](TCustomReport&) {
                                                      step = report.ProgressStep;
                                                      shown = RgPrintProgressForm->ProgressLabel->text();
                                                    };
                                                  })
                .Outcome,
            ReportActionOutcome::Done);
  // With no rows to share the 100 percent among, the step must be 0 and not the result of a
  // division by zero.
  EXPECT_EQ(step, 0.0f);
  EXPECT_EQ(shown, "0% done");
  EXPECT_EQ(run.posts, 0);
  EXPECT_EQ(Rows(texts), Texts{});
}

}  // namespace
