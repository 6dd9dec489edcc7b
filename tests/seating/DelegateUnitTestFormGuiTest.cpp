// The delegate unit test window without a central unit: the unit list and
// the default test time, the run's steps driven by answers and stepped
// ticks as the main window hands them over, the verdicts and summaries, the
// results table, the discard question, the test-time field and the grid.
// Without an engine every key the window sends is refused, and a refused
// try times out as a miss; the last test gives the window a fake engine.

#include "seating/DelegateUnitTestForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "controls/ScBitBtn.h"
#include "controls/ScButton.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "engine/TimeTexts.h"
#include "tests/seating/DelegateUnitTestFormFixture.h"
#include "tests/support/engine/FakeConferenceEngine.h"

namespace vandrel {
namespace {

using test::UnitSeat;
using test::UnitTestWindow;

std::vector<UnitSeat> Seats(int count, int firstUnit = 1001) {
  std::vector<UnitSeat> seats;
  for (int i = 0; i < count; ++i) seats.push_back({i + 1, firstUnit + i, 1});
  return seats;
}

QString Text(const TScEdit* edit) { return QString::fromStdString(edit->GetText()); }

TEST(TDelegateUnitTestForm, DefaultTestTimeFollowsUnitsRetriesAndKind) {
  const struct {
    int units;
    int retries;
    const char* contact;
  } cases[] = {
      {10, 3, "00:01:20"},  // (3 + 1) x 10 x 2 s
      {1, 1, "00:00:04"},
      {3, 10, "00:01:06"},
      {50, 10, "00:18:20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    UnitTestWindow w(Seats(c.units));
    TDelegateUnitTestForm& f = w.Open(4, 3);
    EXPECT_EQ(Text(f.ShowRetryCountScEdit), "3");
    // The retry count's change handler sets the time anew.
    ASSERT_TRUE(FindAutomationTarget(&f, "RetryCountUpDown")->SetValue(QString::number(c.retries)).ok);
    EXPECT_EQ(Text(f.ShowRetryCountScEdit), QString::number(c.retries));
    EXPECT_EQ(Text(f.TestTimeEdit), c.contact);
    EXPECT_EQ(Text(f.ShowRunningTimeScEdit), c.contact);
    EXPECT_EQ(Text(f.ShowTestCountScEdit), QString::number(c.units));
    f.TestHowRadioGroup->SetItemIndex(1);
    EXPECT_EQ(Text(f.TestTimeEdit), "24:00:00");
    EXPECT_EQ(f.TestTime, 86400u);
    f.TestHowRadioGroup->SetItemIndex(0);
    EXPECT_EQ(Text(f.TestTimeEdit), c.contact);
  }
  // The up-downs stay within their ranges.
  UnitTestWindow w(Seats(2));
  TDelegateUnitTestForm& f = w.Open();
  f.RetryCountUpDown->SetPosition(11);
  EXPECT_EQ(f.RetryCountUpDown->Position(), 10);
  f.ShowTryTimeoutScEditUpDown->SetPosition(1);
  EXPECT_EQ(Text(f.ShowTryTimeoutScEdit), "2");
}

TEST(TDelegateUnitTestForm, TheListTakesSeatsWithAUnitAndOnlyPresentLeavesOutTheAbsent) {
  UnitTestWindow w({{4, 1004, 1}, {1, 0, 1}, {2, 1002, 0}, {3, 1003, 1}, {5, 0, 0}});
  TDelegateUnitTestForm& f = w.Open();
  auto units = [&] {
    std::vector<std::uint32_t> out;
    for (const auto& row : f.Units) out.push_back(row.Unit);
    return out;
  };
  // SeatInformation's order (by seat); seats without a unit never come in.
  EXPECT_EQ(units(), (std::vector<std::uint32_t>{1002, 1003, 1004}));
  EXPECT_EQ(f.UnitCount, 3);
  EXPECT_EQ(f.Units[0].SeatText, "2");
  EXPECT_EQ(f.Units[0].StatusText, "- - - -");
  EXPECT_EQ(f.Units[0].GoodText, "0");
  ASSERT_TRUE(FindAutomationTarget(&f, "TestWhatRadioGroup")->SetValue("1").ok);
  EXPECT_EQ(units(), (std::vector<std::uint32_t>{1003, 1004}));
  EXPECT_EQ(Text(f.ShowTestCountScEdit), "2");
  EXPECT_EQ(Text(f.TestTimeEdit), "00:00:16");
  EXPECT_TRUE(f.StartButton->isEnabled());

  // Nobody present: nothing to test, Start stays disabled; the grid keeps
  // one empty row under its titles.
  w.SetSeats({{1, 1001, 0}});
  f.TestWhatRadioGroupClick(nullptr);
  EXPECT_EQ(f.UnitCount, 0);
  EXPECT_FALSE(f.StartButton->isEnabled());
  EXPECT_EQ(f.TestShowStringGrid->RowCount(), 2);
  EXPECT_EQ(FindAutomationTarget(&f, "TestShowStringGrid")->Cell(1, 0).text, "");
}

// The window works on the run-time tables it was given: another set made
// after them (another data root's, with no seats) neither empties its list
// nor takes its results.
TEST(TDelegateUnitTestForm, WorksOnTheRunTimeTablesItWasGiven) {
  UnitTestWindow w({{1, 1001, 1}, {2, 1002, 1}});
  test::DelegateDatabase other;
  other.StartRunTimeTables();
  TDelegateUnitTestForm& f = w.Open();
  EXPECT_EQ(f.UnitCount, 2);
  ASSERT_TRUE(w.dm3->DelegateUnitTestTable.Active()) << "opened as the window showed";
  w.dm3->DelegateUnitTestTable.Append();
  w.dm3->DelegateUnitTestTable.SetFieldValue("SeatNumber", 1);
  w.dm3->DelegateUnitTestTable.Post();
  f.close();
  EXPECT_FALSE(w.dm3->DelegateUnitTestTable.Active()) << "closed and emptied as the window closed";
  ASSERT_TRUE(w.dm3->OpenDelegateUnitTestTable());
  EXPECT_EQ(w.dm3->DelegateUnitTestTable.RecordCount(), 0);
}

// Every component the window names is reachable by the automation seam.
TEST(TDelegateUnitTestForm, ComponentsAreReachableByName) {
  UnitTestWindow w(Seats(2));
  TDelegateUnitTestForm& f = w.Open();
  for (const char* name :
       {"PageControl", "ControlTabSheet", "SettingsTabSheet", "StartButton", "DoneButton", "ShowTestCountScEdit",
        "ShowFailCountScEdit", "ShowStateScEdit", "ShowRunningTimeScEdit", "PrintButton", "ExportScMenuButton",
        "TestWhatRadioGroup", "TestHowRadioGroup", "ShowRetryCountScEdit", "RetryCountUpDown", "ShowTryTimeoutScEdit",
        "ShowTryTimeoutScEditUpDown", "TestTimeEdit", "TestShowStringGrid"})
    EXPECT_NE(FindAutomationTarget(&f, name), nullptr) << name;
  EXPECT_EQ(FindAutomationTarget(&f, "ShowStateScEdit")->Get("text").text, "Stop");
  EXPECT_EQ(f.findChild<QAction*>("AsRTFMenu")->text(), "As RTF...");
  EXPECT_EQ(f.findChild<QAction*>("AsExcelMenu")->text(), "As Excel...");
  EXPECT_EQ(f.windowTitle(), "Test delegate unit");
  EXPECT_FALSE(f.DoneButton->isEnabled());
  EXPECT_FALSE(f.PrintButton->isEnabled());
  EXPECT_FALSE(f.ExportScMenuButton->isEnabled());
}

// "&Retry:" is the window's one label with an Alt letter: it shows the
// letter and hands the focus to the retry count.
TEST(TDelegateUnitTestForm, RetryLabelLeadsToTheRetryCount) {
  UnitTestWindow w(Seats(2));
  TDelegateUnitTestForm& f = w.Open();
  ASSERT_TRUE(f.RetryLabel);
  EXPECT_EQ(f.RetryLabel->text(), "&Retry:");
  EXPECT_EQ(f.RetryLabel->buddy(), f.ShowRetryCountScEdit);
  EXPECT_GT(f.RetryLabel->width(), 0);
}

TEST(TDelegateUnitTestForm, GridDrawsTitlesAndRowsAndSizesTheStatusColumn) {
  UnitTestWindow w(Seats(2));
  TDelegateUnitTestForm& f = w.Open();
  AutomationTarget* grid = FindAutomationTarget(&f, "TestShowStringGrid");
  EXPECT_EQ(grid->Rows(), 3);
  const char* titles[] = {"Seat", "Unit-ID", "Status", "Time", "Battery", "Contact", "No contact"};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(grid->Cell(0, c).text, titles[c]);
    EXPECT_EQ(f.TestShowStringGridDrawCell(c, 0).alignment, Qt::AlignCenter);
  }
  const char* row[] = {"2", "  1002", "  - - - -", "- - - -", "- - - -", "0", "0"};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(grid->Cell(2, c).text, row[c]) << c;
    EXPECT_EQ(f.TestShowStringGridDrawCell(c, 2).alignment,
              c == 1 || c == 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter)
        << c;
  }
  EXPECT_FALSE(grid->Cell(3, 0).ok);
  EXPECT_EQ(f.TestShowStringGrid->DefaultRowHeight(), 20);

  const struct {
    int width;
    int status;
  } sizes[] = {{700, 700 - 432}, {532, 100}, {531, 100}, {450, 100}};
  for (const auto& s : sizes) {
    f.resize(s.width, 300);
    QApplication::processEvents();
    ASSERT_EQ(f.TestShowStringGrid->width(), s.width);
    const int widths[] = {40, 80, s.status, 60, 60, 80, 80};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(f.TestShowStringGrid->ColWidths(c), widths[c]) << s.width << " " << c;
  }
}

// Answers and misses through a whole run: a unit that answers every time,
// one that misses twice and then answers, one that misses the retry count
// in a row and is asked no more; both kinds of test.
TEST(TDelegateUnitTestForm, RunCountsAnswersAndMissesAndGivesTheVerdicts) {
  for (bool durability : {false, true}) {
    SCOPED_TRACE(durability ? "durability" : "contact");
    UnitTestWindow w(Seats(3));
    TDelegateUnitTestForm& f = w.Open(2, 3);
    if (durability) f.TestHowRadioGroup->SetItemIndex(1);
    ASSERT_TRUE(w.SetTestTime("00:00:10"));
    std::vector<std::uint32_t> asked;
    f.StartButtonClick(f.StartButton);
    EXPECT_EQ(Text(f.ShowStateScEdit), "Running");
    EXPECT_FALSE(f.TestWhatRadioGroup->isEnabled());
    EXPECT_FALSE(f.RetryCountUpDown->isEnabled());
    // Pass 1: 1001 answers (t 0), 1002 misses (t 2), 1003 misses (t 4).
    // Pass 2: 1001 (t 4), 1002 misses (t 6), 1003 misses (t 8).
    // Pass 3: 1001 (t 8), 1002 answers (t 8), 1003 misses (t 10): lost.
    // The time is up: the pass ends and with it the run.
    const bool answers[3][3] = {{true, false, false}, {true, false, false}, {true, true, false}};
    for (int pass = 0; pass < 3; ++pass) {
      for (int unit = 0; unit < 3; ++unit) {
        ASSERT_EQ(f.UnitUnderTest, 1001u + unit) << pass;
        asked.push_back(f.UnitUnderTest);
        if (answers[pass][unit]) {
          w.Answer(pass == 2 ? 0 : 200);
        } else {
          w.Tick();
          EXPECT_EQ(f.UnitUnderTest, 1001u + unit) << "one second left";
          w.Tick();
        }
      }
      if (pass == 1) {
        // During the run: the answers and the misses, not yet verdicts.
        EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Active", "- - - -", "- - - -"}));
        EXPECT_EQ(f.Units[1].FailedText, "2");
        EXPECT_EQ(f.Units[1].TimeText, "00:00:06");
        EXPECT_EQ(Text(f.ShowRunningTimeScEdit), "00:00:02");
        // The grid shows the same.
        AutomationTarget* grid = FindAutomationTarget(&f, "TestShowStringGrid");
        EXPECT_EQ(grid->Cell(1, 2).text, "  Active");
        EXPECT_EQ(grid->Cell(1, 4).text, "5.7 Volt");
        EXPECT_EQ(grid->Cell(2, 3).text, "00:00:06");
        EXPECT_EQ(grid->Cell(2, 6).text, "2");
      }
    }
    EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
    EXPECT_EQ(asked.size(), 9u);
    EXPECT_EQ(f.FailedUnitCount, 1);
    EXPECT_EQ(Text(f.ShowFailCountScEdit), "1");
    EXPECT_EQ(f.LostUnitCount, 1);
    EXPECT_EQ(f.WarnedUnitCount, 2);
    const char* verdicts[] = {durability ? "Whole run time" : "Passed",
                              durability ? "Whole run time" : "Passed with warning",
                              durability ? "Part of running time" : "Failed"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.Units[static_cast<std::size_t>(i)].StatusText, verdicts[i]);
    // Units in contact get the whole run's time, a lost one keeps its last miss.
    EXPECT_EQ(f.Units[0].TimeText, "00:00:10");
    EXPECT_EQ(f.Units[1].TimeText, "00:00:10");
    EXPECT_EQ(f.Units[2].TimeText, "00:00:10");
    EXPECT_EQ(f.Units[0].GoodText, "3");
    EXPECT_EQ(f.Units[1].GoodText, "1");
    EXPECT_EQ(f.Units[1].FailedText, "2");
    EXPECT_EQ(f.Units[2].FailedText, "3");
    EXPECT_EQ(f.Units[0].BatteryText, "0.0 Volt");
    EXPECT_EQ(f.Units[2].BatteryText, "- - - -");
    // The results table holds the grid's rows.
    EXPECT_EQ(w.Results("SeatNumber, DelegateUnitID, Status, RunningTime, BatteryLevel, GoodContactCount, "
                        "FailedContactCount"),
              std::string("1|1001|") + verdicts[0] + "|00:00:10|0.0 Volt|3|0\n2|1002|" + verdicts[1] +
                  "|00:00:10|0.0 Volt|1|2\n3|1003|" + verdicts[2] + "|00:00:10|- - - -|0|3\n");
    EXPECT_TRUE(f.PrintButton->isEnabled());
    EXPECT_TRUE(f.ExportScMenuButton->isEnabled());
    EXPECT_TRUE(f.StartButton->isEnabled());
    EXPECT_TRUE(f.TestWhatRadioGroup->isEnabled());
    EXPECT_EQ(Text(f.ShowStateScEdit), "Done");
    // The time field shows the test time again once the run is done.
    EXPECT_EQ(Text(f.ShowRunningTimeScEdit), "00:00:10");
  }
}

// The summary of each outcome, always followed by the battery warning, as
// the dialog log has it, shown once the call that ended the run is through.
TEST(TDelegateUnitTestForm, SummaryOfEachOutcomeEndsWithTheBatteryWarning) {
  const std::string warning = "\\n\\nWarning!\\nThe delegate unit batteries may need to be recharged!";
  const struct {
    const char* name;
    bool durability;
    int retries;
    bool miss;  // the second unit misses its one try
    const char* summary;
  } cases[] = {
      {"contact passed", false, 3, false, "The delegate unit contact test passed."},
      {"contact with misses", false, 3, true,
       "The delegate unit contact test passed.\\n\\nOne ore more units has failed some contact tests."},
      {"contact failed", false, 1, true,
       "The delegate contact test failed.\\n\\nContact was lost with one or more units."},
      {"endurance passed", true, 3, true,
       "The delegate unit endurance test passed. All units remained active during the test."},
      {"endurance failed", true, 1, true,
       "The delegate unit endurance test failed. Contact with\\none or more units was lost."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnitTestWindow w(Seats(2));
    TDelegateUnitTestForm& f = w.Open(2, c.retries);
    if (c.durability) f.TestHowRadioGroup->SetItemIndex(1);
    ASSERT_TRUE(w.SetTestTime("00:00:03"));
    f.StartButtonClick(f.StartButton);
    // The second unit misses its first try (and with one retry is lost);
    // every other try is answered; each new pass takes a second.
    bool missed = false;
    for (int steps = 0; f.TestState != TDelegateUnitTestForm::kDone && steps < 30; ++steps) {
      if (f.UnitUnderTest == 1002u && c.miss && !missed) {
        missed = true;
        w.Tick(2);
      } else {
        w.Answer(128);
      }
      if (f.TestState != TDelegateUnitTestForm::kDone && f.UnitUnderTest == 1001u) w.Tick();
    }
    ASSERT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
    // The run ended inside an answer's or a tick's call: the summary waits
    // for the event loop, so the calls queued behind it are not held back.
    EXPECT_TRUE(w.DialogLog().empty());
    QApplication::processEvents();
    const auto log = w.DialogLog();
    ASSERT_FALSE(log.empty());
    // Caption, text and buttons.
    EXPECT_EQ(log.back().substr(log.back().find('\t')), "\t" + std::string(c.summary) + warning + "\tOK");
  }
}

// The three ways a run ends: the time is up at the first unit choice (test
// time 0: one pass), Done during the first pass (the pass is completed and
// the summary says the operator stopped early), every unit lost (the run ends
// with the pass in which the last one was lost).
TEST(TDelegateUnitTestForm, RunsEndAfterOnePassAtDoneAndWhenEveryUnitIsLost) {
  const std::string early = "The test was stopped prematurely by the operator.";
  {
    SCOPED_TRACE("test time 0");
    UnitTestWindow w(Seats(3));
    TDelegateUnitTestForm& f = w.Open();
    ASSERT_TRUE(w.SetTestTime("0"));
    f.StartButtonClick(f.StartButton);
    EXPECT_EQ(Text(f.ShowStateScEdit), "Finishing");
    std::vector<std::uint32_t> asked;
    while (f.TestState != TDelegateUnitTestForm::kDone && asked.size() < 10) {
      asked.push_back(f.UnitUnderTest);
      w.Answer();
    }
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{1001, 1002, 1003}));
    EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Passed", "Passed", "Passed"}));
    EXPECT_EQ(f.SummaryText, "The delegate unit contact test passed.");
  }
  {
    SCOPED_TRACE("Done during the first pass");
    UnitTestWindow w(Seats(3));
    TDelegateUnitTestForm& f = w.Open();
    f.StartButtonClick(f.StartButton);
    w.Answer();
    // No leaves the run as it was; Yes lets it finish its pass.
    w.boxes.answers = {kModalNo};
    ASSERT_TRUE(FindAutomationTarget(&f, "DoneButton")->Click().ok);
    EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kRunning);
    EXPECT_EQ(w.boxes.Texts().back(), "Test is not finished, stop anyway?");
    w.boxes.answers = {kModalYes};
    ASSERT_TRUE(FindAutomationTarget(&f, "DoneButton")->Click().ok);
    EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kFinishing);
    EXPECT_FALSE(f.DoneButton->isEnabled());
    EXPECT_EQ(f.UnitUnderTest, 1002u);
    w.Answer();
    w.Tick(2);  // the last unit misses
    EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
    EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Passed", "Passed", "Failed"}));
    EXPECT_EQ(f.SummaryText.toStdString(),
              "The delegate contact test failed.\r\n\r\nContact was lost with one or more units.\r\n\r\n" + early);
  }
  {
    SCOPED_TRACE("every unit lost");
    UnitTestWindow w(Seats(2));
    TDelegateUnitTestForm& f = w.Open(2, 3);
    f.StartButtonClick(f.StartButton);
    std::vector<std::uint32_t> asked;
    while (f.TestState != TDelegateUnitTestForm::kDone && asked.size() < 20) {
      asked.push_back(f.UnitUnderTest);
      w.Tick(2);
    }
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{1001, 1002, 1001, 1002, 1001, 1002}));
    EXPECT_EQ(f.FailedUnitCount, 2);
    EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Failed", "Failed"}));
    // 12 s of the 16 planned, yet no early stop: every unit was lost.
    EXPECT_EQ(f.SummaryText.toStdString(),
              "The delegate contact test failed.\r\n\r\nContact was lost with one or more units.");
    EXPECT_EQ(f.Units[1].TimeText, "00:00:12");
  }
}

// What the main window hands over that does not belong to the try: answers
// of other units, late answers, impossible status bytes, answers outside a
// run; none of them changes a count or moves the run on.
TEST(TDelegateUnitTestForm, AnswersThatDoNotBelongToTheTryAreIgnored) {
  UnitTestWindow w(Seats(2));
  TDelegateUnitTestForm& f = w.Open(2, 3);
  f.HandleUnitReply(1001, 200);  // before any run
  f.HandlePeriodicTick();
  EXPECT_EQ(f.Units[0].GoodContacts, 0);
  f.StartButtonClick(f.StartButton);
  ASSERT_EQ(f.UnitUnderTest, 1001u);
  for (const auto& reply : std::vector<std::pair<int, int>>{{1002, 200}, {9999, 200}, {0, 200}, {-1, 200}})
    f.HandleUnitReply(reply.first, reply.second);
  for (int status : {-1, 256, 70000}) f.HandleUnitReply(1001, status);
  EXPECT_EQ(f.UnitUnderTest, 1001u);
  EXPECT_EQ(f.Units[0].GoodContacts, 0);
  EXPECT_EQ(f.Units[1].GoodContacts, 0);
  // 1001 times out; its answer after that is not taken for 1002's.
  w.Tick(2);
  ASSERT_EQ(f.UnitUnderTest, 1002u);
  f.HandleUnitReply(1001, 200);
  EXPECT_EQ(f.UnitUnderTest, 1002u);
  EXPECT_EQ(f.Units[0].GoodContacts, 0);
  EXPECT_EQ(f.Units[0].FailedContacts, 1);
  // 1002 answers after one second of its try; the next tick counts down
  // 1001's own fresh try and charges nobody.
  w.Tick();
  w.Answer(255);
  ASSERT_EQ(f.UnitUnderTest, 1001u);
  w.Tick();
  EXPECT_EQ(f.Units[1].FailedContacts, 0);
  EXPECT_EQ(f.Units[0].FailedContacts, 1);
  EXPECT_EQ(f.UnitUnderTest, 1001u);
  EXPECT_EQ(f.Units[1].BatteryText, "7.3 Volt");
}

TEST(TDelegateUnitTestForm, OneUnitIsAskedAgainEachPass) {
  UnitTestWindow w(Seats(1));
  TDelegateUnitTestForm& f = w.Open(2, 2);
  EXPECT_EQ(Text(f.TestTimeEdit), "00:00:06");
  f.StartButtonClick(f.StartButton);
  w.Tick(2);
  EXPECT_EQ(f.UnitUnderTest, 1001u) << "asked again";
  w.Answer(0);
  w.Tick(2);
  w.Tick(2);
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
  EXPECT_EQ(f.Units[0].StatusText, "Failed");
  EXPECT_EQ(f.Units[0].GoodText, "1");
  EXPECT_EQ(f.Units[0].FailedText, "3");
}

// SeatInformation changes between two runs: the second run asks the units
// the list holds once the results are discarded, and nothing else.
TEST(TDelegateUnitTestForm, ANewListAfterSeatInformationChanged) {
  UnitTestWindow w(Seats(3));
  TDelegateUnitTestForm& f = w.Open(2, 1);
  ASSERT_TRUE(w.SetTestTime("0"));
  f.StartButtonClick(f.StartButton);
  while (f.TestState != TDelegateUnitTestForm::kDone) w.Answer();
  w.SetSeats({{7, 2007, 1}, {2, 1002, 1}});
  w.boxes.answers = {kModalYes};
  f.StartButtonClick(f.StartButton);
  EXPECT_EQ(f.UnitCount, 2);
  EXPECT_EQ(f.UnitUnderTest, 1002u);
  w.Answer();
  EXPECT_EQ(f.UnitUnderTest, 2007u);
  w.Answer();
  // The list was rebuilt with the default time, so this run goes on.
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kRunning);
  w.SetSeats({});
  f.DoneButtonClick(nullptr);
  w.Answer();
  w.Answer();
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
  EXPECT_EQ(w.Results("SeatNumber, DelegateUnitID, Status"), "2|1002|Passed\n7|2007|Passed\n");
}

// The results stay until the operator discards them, by Start, a page change
// or closing; No keeps them, Yes builds the list anew.
TEST(TDelegateUnitTestForm, DiscardQuestionOnStartPageChangeAndClose) {
  UnitTestWindow w(Seats(2));
  TDelegateUnitTestForm& f = w.Open(2, 1);
  auto run = [&] {
    ASSERT_TRUE(w.SetTestTime("0"));
    f.StartButtonClick(f.StartButton);
    while (f.TestState != TDelegateUnitTestForm::kDone) w.Answer();
    QApplication::processEvents();  // the summary
    ASSERT_TRUE(f.PrintButton->isEnabled());
  };
  auto kept = [&] {
    EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
    EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Passed", "Passed"}));
    EXPECT_TRUE(f.PrintButton->isEnabled());
    EXPECT_EQ(w.boxes.Texts().back(), "Discard test results?");
  };
  auto discarded = [&] {
    EXPECT_EQ(w.boxes.Texts().back(), "Discard test results?");
    EXPECT_EQ(w.Statuses(), (std::vector<QString>{"- - - -", "- - - -"}));
    EXPECT_FALSE(f.PrintButton->isEnabled());
    EXPECT_FALSE(f.ExportScMenuButton->isEnabled());
  };
  AutomationTarget* pages = FindAutomationTarget(&f, "PageControl");
  AutomationTarget* start = FindAutomationTarget(&f, "StartButton");

  run();
  w.boxes.answers = {kModalNo};
  ASSERT_TRUE(start->Click().ok);
  kept();
  w.boxes.answers = {kModalNo};
  EXPECT_FALSE(pages->Select("Settings").ok);
  kept();
  w.boxes.answers = {kModalNo};
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  kept();

  w.boxes.answers = {kModalYes};
  ASSERT_TRUE(pages->Select("Settings").ok);
  discarded();
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kStopped);
  EXPECT_EQ(Text(f.ShowStateScEdit), "Stop");
  // Without results nothing is asked.
  const std::size_t asked = w.boxes.boxes.size();
  ASSERT_TRUE(pages->Select("Control").ok);
  EXPECT_EQ(w.boxes.boxes.size(), asked);

  // Yes on Start: the new run starts at once.
  run();
  w.boxes.answers = {kModalYes};
  ASSERT_TRUE(start->Click().ok);
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kRunning);
  EXPECT_EQ(f.UnitUnderTest, 1001u);
  // A page change during a run asks nothing and leaves the run going.
  ASSERT_TRUE(pages->Select("Settings").ok);
  EXPECT_EQ(w.boxes.boxes.size(), asked + 2);
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kRunning);
  // Closing during a run asks to stop it; the window stays until the run is done.
  w.boxes.answers = {kModalYes};
  EXPECT_FALSE(f.close());
  EXPECT_EQ(w.boxes.Texts().back(), "Test is not finished, stop anyway?");
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kFinishing);
  w.Answer();
  w.Answer();
  ASSERT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
  EXPECT_NE(w.Results("COUNT(*)"), "0\n");
  // Yes on close: the window goes and the results table is emptied.
  w.boxes.answers = {kModalYes};
  EXPECT_TRUE(f.close());
  discarded();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(w.Results("COUNT(*)"), "0\n");
  EXPECT_FALSE(w.dm3->DelegateUnitTestTable.Active());
}

// The test-time field: only digits, colons and Backspace get in; Escape
// brings back the time in force; a malformed time is refused with string 67
// and the field keeps the focus; a new length counts during a run.
TEST(TDelegateUnitTestForm, TestTimeFieldRefusesBadTimesAndKeepsTheFocus) {
  UnitTestWindow w(Seats(2));
  TDelegateUnitTestForm& f = w.Open(2, 3);
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(FindAutomationTarget(&f, "PageControl")->Select("Settings").ok);
  QApplication::processEvents();
  CheckedExitEdit& edit = *f.TestTimeEdit;
  edit.setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(edit.hasFocus());
  EXPECT_EQ(Text(&edit), "00:00:16");

  edit.selectAll();
  test::Type(edit, "7a");
  EXPECT_EQ(Text(&edit), "7") << "letters are dropped";
  test::Key(edit, Qt::Key_Escape, QString(QChar(27)));
  EXPECT_EQ(Text(&edit), "00:00:16");

  for (const char* bad : {"100:00:00", "1:2:3:4", "1::2", "5:60", ":"}) {
    SCOPED_TRACE(bad);
    edit.selectAll();
    test::Type(edit, bad);
    const std::size_t shown = w.boxes.boxes.size();
    f.StartButton->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(w.boxes.boxes.size(), shown + 1);
    EXPECT_EQ(w.boxes.Texts().back(), "Invalid time. Use ESC key to abandon changes");
    EXPECT_EQ(w.boxes.boxes.back().icon, MSGBOX_ICON_STOP);
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_EQ(f.TestTime, 16u);
    test::Key(edit, Qt::Key_Escape, QString(QChar(27)));
  }
  // An empty field is no time either.
  edit.selectAll();
  test::Key(edit, Qt::Key_Backspace, QString(QChar(8)));
  EXPECT_EQ(Text(&edit), "");
  f.StartButton->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(edit.hasFocus());
  test::Key(edit, Qt::Key_Escape, QString(QChar(27)));

  // During a run: the field stays editable; a longer time keeps the run
  // going past the old end, a shorter one ends it with the pass.
  ASSERT_TRUE(FindAutomationTarget(&f, "PageControl")->Select("Control").ok);
  f.StartButtonClick(f.StartButton);
  EXPECT_TRUE(edit.isEnabled());
  ASSERT_TRUE(w.SetTestTime("1:0"));
  EXPECT_EQ(Text(&edit), "00:01:00");
  EXPECT_EQ(f.TestTime, 60u);
  for (int i = 0; i < 20; ++i) {
    w.Tick();
    w.Answer();
  }
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kRunning) << "past the 16 s first planned";
  EXPECT_EQ(Text(f.ShowRunningTimeScEdit), "00:00:40");
  ASSERT_TRUE(w.SetTestTime("5"));
  EXPECT_EQ(Text(f.ShowRunningTimeScEdit), "00:00:00");
  w.Answer();
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kFinishing);
  w.Answer();
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
}

// The window comes back where it was: its geometry is read at creation and
// written when it is hidden; a size below the minimum is not taken.
TEST(TDelegateUnitTestForm, GeometryIsReadAtCreationAndWrittenOnHide) {
  UnitTestWindow w(Seats(1));
  SettingsStore& store = OpenedSettingsRegistry();
  store.WriteInteger(DelegateUnitTestFormWidthValueName, 640);
  store.WriteInteger(DelegateUnitTestFormHeightValueName, 420);
  TDelegateUnitTestForm& f = w.Open();
  EXPECT_EQ(f.size(), QSize(640, 420));
  f.resize(700, 480);
  f.hide();
  EXPECT_EQ(ReadRegistryInteger(DelegateUnitTestFormWidthValueName, 0), 700);
  EXPECT_EQ(ReadRegistryInteger(DelegateUnitTestFormHeightValueName, 0), 480);
  store.WriteInteger(DelegateUnitTestFormWidthValueName, 10);
  TDelegateUnitTestForm small(nullptr, w.host, w.dm3.get());
  EXPECT_EQ(small.width(), 400);
}

// With an engine the window keeps the units' answers out of the lists while
// it exists, and each try presses the unit's request key from the central
// unit.
TEST(TDelegateUnitTestForm, WithAnEngineEachTryPressesTheUnitsKey) {
  test::FakeConferenceEngine engine;
  {
    UnitTestWindow w(Seats(2));
    w.host.engine = &engine;
    TDelegateUnitTestForm& f = w.Open();
    EXPECT_TRUE(engine.unitTest) << "no answer lands in a list";
    ASSERT_TRUE(w.SetTestTime("0"));
    f.StartButtonClick(f.StartButton);
    while (f.TestState != TDelegateUnitTestForm::kDone && engine.calls.size() < 10) w.Answer();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SendUnitKey 1001 0", "SendUnitKey 1002 0"}));
    EXPECT_EQ(w.Statuses(), (std::vector<QString>{"Passed", "Passed"}));
  }
  EXPECT_FALSE(engine.unitTest) << "the window is gone";
}

// The engine's word on the floor and on the central unit, stood in by a
// fake: a unit holding a channel or the platform is left out (never keyed)
// and listed as not tested; a try during which the central unit left a poll
// unanswered charges nobody, and Done while the central unit stays silent
// ends the run at once, the units it could not ask listed as not tested.
TEST(TDelegateUnitTestForm, ALiveMicrophoneAndASilentCentralUnitBlameNoUnit) {
  test::FakeConferenceEngine engine;
  UnitTestWindow w(Seats(4));
  w.host.engine = &engine;
  engine.channelUnits = {0, 0, 0, 1002};  // the platform's microphone
  TDelegateUnitTestForm& f = w.Open(2, 1);
  ASSERT_TRUE(w.SetTestTime("01:00:00"));
  f.StartButtonClick(f.StartButton);
  w.Answer();
  ASSERT_EQ(f.UnitUnderTest, 1003u);
  EXPECT_EQ(f.Units[1].StatusText, "Microphone on");
  // The central unit leaves a poll of 1003's try unanswered, then answers again.
  ++engine.pollsUnanswered;
  w.Tick(2);
  EXPECT_TRUE(f.LinePaused);
  EXPECT_EQ(Text(f.ShowStateScEdit), "Central unit silent");
  w.Tick();
  EXPECT_FALSE(f.LinePaused);
  EXPECT_EQ(Text(f.ShowStateScEdit), "Running");
  EXPECT_EQ(f.UnitUnderTest, 1003u) << "the spoiled try is made again";
  EXPECT_EQ(f.Units[2].FailedContacts, 0);
  w.Answer();
  ASSERT_EQ(f.UnitUnderTest, 1004u);
  // Now it stays silent: 1004's try is the line's, and Done ends the run.
  ++engine.pollsUnanswered;
  engine.centralUnitAnswers = false;
  w.Tick(2);
  w.Tick(2);
  EXPECT_TRUE(f.LinePaused);
  w.boxes.answers = {kModalYes};
  ASSERT_TRUE(FindAutomationTarget(&f, "DoneButton")->Click().ok);
  EXPECT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
  EXPECT_EQ(w.Statuses(),
            (std::vector<QString>{"Passed", "Not tested: microphone on", "Passed", "Not tested: central unit silent"}));
  EXPECT_EQ(f.LostUnitCount, 0);
  EXPECT_EQ(f.NotTestedUnitCount, 2);
  EXPECT_EQ(f.DisturbedTries, 2);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"SendUnitKey 1001 0", "SendUnitKey 1003 0", "SendUnitKey 1003 0",
                                                    "SendUnitKey 1004 0"}));
  EXPECT_EQ(f.SummaryText.toStdString(),
            "The delegate unit contact test did not pass: 2 of 4 units were not tested.\r\n\r\nThe test was "
            "stopped prematurely by the operator.\r\n\r\nThe central unit did not answer when the run ended: the "
            "units it left unasked were not tested.\r\n\r\nUnits whose microphone was on were not tested, so that "
            "their speakers kept the floor. A speaker can switch his microphone off at his unit, and the main "
            "window's channel buttons take it once this window is closed.");
}

// A run passes only when it tested every unit it was given: units left out
// (every one of them, or the many a silent central unit never let it ask)
// are counted in the summary, which then passes nobody.
TEST(TDelegateUnitTestForm, ARunThatLeftUnitsUntestedDoesNotPass) {
  const struct {
    const char* name;
    int units;
    std::array<std::uint32_t, 4> channels;  // the holders of the three channels and the platform
    bool durability;
    bool lineGoesSilent;  // after the first answer, until Done
    const char* summary;  // its first paragraph
    const char* absent;   // a text the summary must not hold
  } cases[] = {
      {"every unit left out",
       3,
       {1001, 1002, 1003, 0},
       false,
       false,
       "The delegate unit contact test did not pass: 3 of 3 units were not tested.",
       "passed."},
      {"central unit silent",
       22,
       {0, 0, 0, 0},
       false,
       true,
       "The delegate unit contact test did not pass: 21 of 22 units were not tested.",
       "were made again"},
      {"endurance, one left out",
       2,
       {0, 0, 0, 1002},
       true,
       false,
       "The delegate unit endurance test did not pass: 1 of 2 units were not tested.",
       "remained active"},
      {"every unit tested", 2, {0, 0, 0, 0}, false, false, "The delegate unit contact test passed.", "not tested"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeConferenceEngine engine;
    UnitTestWindow w(Seats(c.units));
    w.host.engine = &engine;
    engine.channelUnits = c.channels;
    TDelegateUnitTestForm& f = w.Open(2, 1);
    if (c.durability) f.TestHowRadioGroup->SetItemIndex(1);
    ASSERT_TRUE(w.SetTestTime("00:00:03"));
    f.StartButtonClick(f.StartButton);
    for (int steps = 0; f.TestState != TDelegateUnitTestForm::kDone && steps < 40; ++steps) {
      if (c.lineGoesSilent && steps == 1) {
        ++engine.pollsUnanswered;
        engine.centralUnitAnswers = false;
        w.Tick(2);
        ASSERT_TRUE(f.LinePaused);
        w.boxes.answers = {kModalYes};
        ASSERT_TRUE(FindAutomationTarget(&f, "DoneButton")->Click().ok);
        break;
      }
      w.Answer();
      w.Tick();
    }
    ASSERT_EQ(f.TestState, TDelegateUnitTestForm::kDone);
    const QString summary = f.SummaryText;
    EXPECT_TRUE(summary.startsWith(QString::fromUtf8(c.summary))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QString::fromUtf8(c.absent))) << summary.toStdString();
  }
}

}  // namespace
}  // namespace vandrel
