/*
 * Puts message boxes and questions through a dialog service that has no screen, then checks the
 * answer, the question the box was turned into and the log line it left. Each box becomes a
 * BoxQuestion, which a scoped answerer decides if one is set; otherwise the default button is the
 * answer. Inside an UnseenBoxes scope the default wins even over an answerer, and the question
 * goes to the sink instead of the log. The answerer, the installed service and the log variable
 * are shared by the whole process, so each test undoes what it set, by scope or by hand.
 */
#include "platform/os/DialogSeam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// Sets VANDREL_DIALOG_LOG for one test.
class DialogLogFile {
 public:
  // The path is complete before the body runs, since members are initialised first, and setenv
  // keeps its own copy of the text. Only the folder is asked for here; the log file is left to the
  // first box logged.
  DialogLogFile() : path_(test::MakeTempFolder("dialoglog") / "dialogs.log") {
    ::setenv("VANDREL_DIALOG_LOG", path_.c_str(), 1);
  }
  // Removes the variable instead of putting an earlier value back, so boxes in later tests are not
  // logged.
  ~DialogLogFile() { ::unsetenv("VANDREL_DIALOG_LOG"); }
  std::string Text() const { return test::ReadFileText(path_); }

 private:
  std::filesystem::path path_;
};

// The words are picked by position, so the order matters: a yes/no box takes entries 2 and 3.
const QStringList kWords{"OK", "Cancel", "Yes", "No"};

// A set number that is not known, such as 17 or -1, gives a box with OK alone, so there is still a
// button to answer with.
TEST(DialogSeam, QuestionOfEachButtonSet) {
  struct Case {
    int set;
    int defaultButton;
    QStringList words;
    // Runs parallel to words: the button at index i shows words[i] and returns results[i].
    std::vector<int> results;
    // A default beyond the last button falls back to the first: yes/no with default 2 has only
    // indexes 0 and 1 and gives 0, while yes/no/cancel keeps its 2.
    int defaultIndex;
    // Only the sets with a Cancel button have a result for Escape; for the others it is
    // kModalNone.
    int escape;
  } cases[] = {
      {MSGBOX_BUTTONS_OK, 0, {"OK"}, {kModalOk}, 0, kModalNone},
      {MSGBOX_BUTTONS_OK, 2, {"OK"}, {kModalOk}, 0, kModalNone},
      {MSGBOX_BUTTONS_OK_CANCEL, 1, {"OK", "Cancel"}, {kModalOk, kModalCancel}, 1, kModalCancel},
      {MSGBOX_BUTTONS_YES_NO, 0, {"Yes", "No"}, {kModalYes, kModalNo}, 0, kModalNone},
      {MSGBOX_BUTTONS_YES_NO, 1, {"Yes", "No"}, {kModalYes, kModalNo}, 1, kModalNone},
      {MSGBOX_BUTTONS_YES_NO, 2, {"Yes", "No"}, {kModalYes, kModalNo}, 0, kModalNone},
      {MSGBOX_BUTTONS_YES_NO_CANCEL, 2, {"Yes", "No", "Cancel"}, {kModalYes, kModalNo, kModalCancel}, 2, kModalCancel},
      {17, 0, {"OK"}, {kModalOk}, 0, kModalNone},
      {-1, 1, {"OK"}, {kModalOk}, 0, kModalNone},
  };
  for (const Case& c : cases) {
    auto q = dialogseam::MakeQuestion("t", MSGBOX_ICON_QUESTION, c.set, c.defaultButton, "cap", kWords);
    EXPECT_EQ(q.buttonWords, c.words) << c.set;
    EXPECT_EQ(q.results, c.results) << c.set;
    EXPECT_EQ(q.defaultIndex, c.defaultIndex) << c.set << "/" << c.defaultButton;
    EXPECT_EQ(q.escapeResult, c.escape) << c.set;
    EXPECT_EQ(q.DefaultResult(), c.results[c.defaultIndex]);
  }
}

// In a log line a tab parts caption, text and buttons, and a line break ends the entry, so neither
// may appear raw inside the text. CR LF counts as one break, as do LF and CR alone.
TEST(DialogSeam, LogLineEscapesLineBreaksAndTabs) {
  struct Case {
    const char* caption;
    const char* text;
    QStringList words;
    // Here \t is a real tab between fields, while \\n and \\t are a backslash and a letter, as
    // written to the log.
    const char* line;
  } cases[] = {
      {"Vandrel Control", "Delete?", {"Yes", "No"}, "Vandrel Control\tDelete?\tYes|No"},
      {"C", "one\r\ntwo\nthree\rfour", {"OK"}, "C\tone\\ntwo\\nthree\\nfour\tOK"},
      {"C", "a\tb\r\n\r\n", {"OK", "Cancel"}, "C\ta\\tb\\n\\n\tOK|Cancel"},
      {"", "", {"OK"}, "\t\tOK"},
  };
  for (const Case& c : cases) {
    dialogseam::BoxQuestion q;
    q.caption = c.caption;
    q.text = c.text;
    q.buttonWords = c.words;
    // The line carries no line break of its own; the log file has one after each entry.
    EXPECT_EQ(dialogseam::DialogLogLine(q).toStdString(), c.line);
  }
}

TEST(DialogSeam, AnswererAnswersAndScopesNest) {
  HeadlessDialogService service;
  std::vector<QString> asked;
  {
    dialogseam::ScopedAnswerer outer([&](const dialogseam::BoxQuestion& q) {
      asked.push_back(q.text);
      return kModalNo;
    });
    EXPECT_EQ(service.ShowMessageBox("first", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 0, "c"), kModalNo);
    {
      // The inner scope hides the outer answerer, so "second" never reaches asked.
      dialogseam::ScopedAnswerer inner([](const dialogseam::BoxQuestion&) { return kModalCancel; });
      EXPECT_EQ(service.ShowMessageBox("second", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO_CANCEL, 0, "c"),
                kModalCancel);
    }
    // With the inner scope gone the outer answerer is back in charge.
    EXPECT_EQ(service.ShowMessageBox("third", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 0, "c"), kModalNo);
  }
  EXPECT_EQ(asked, (std::vector<QString>{"first", "third"}));
  // Without an answerer nobody can see a box here: the default button is taken at once.
  EXPECT_EQ(service.ShowMessageBox("q", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1, "c"), kModalNo);
  EXPECT_EQ(service.ShowMessageBox("q", MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK_CANCEL, 0, "c"), kModalOk);
}

TEST(DialogSeam, AnAnswererMayAskABoxItself) {
  // As a box asked inside another box's handler does: the seam is entered
  // again, and a scope is opened, from inside an answerer.
  HeadlessDialogService service;
  std::vector<QString> asked;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    asked.push_back(q.text);
    // This scope must open before the inner box is asked; otherwise that box would come back to
    // the outer answerer, which would ask it again without end.
    dialogseam::ScopedAnswerer inner([&](const dialogseam::BoxQuestion& innerQ) {
      asked.push_back(innerQ.text);
      return kModalCancel;
    });
    const int innerAnswer = service.ShowMessageBox("inner", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_OK_CANCEL, 0, "c");
    // Yes comes out only if the inner box really got Cancel, so the one result checked at the end
    // covers both levels.
    return innerAnswer == kModalCancel ? kModalYes : kModalNo;
  });
  // Asked on a thread of its own, so that a deadlock fails the test instead of hanging it.
  std::promise<int> answered;
  std::future<int> outer = answered.get_future();
  std::thread asker([&] {
    answered.set_value(service.ShowMessageBox("outer", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 0, "c"));
  });
  if (outer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Destroying a thread that is still joinable ends the whole program, so it is detached before
    // FAIL leaves the test.
    asker.detach();
    FAIL() << "an answerer asking a box deadlocked on the seam";
  }
  // Joining first makes the other thread's additions to asked visible before they are compared.
  asker.join();
  EXPECT_EQ(outer.get(), kModalYes);
  EXPECT_EQ(asked, (std::vector<QString>{"outer", "inner"}));
}

TEST(DialogSeam, LogGetsOneLinePerBoxAndTheDefaultIsTaken) {
  DialogLogFile log;
  HeadlessDialogService service;
  EXPECT_EQ(service.ShowMessageBox("Save changes?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO_CANCEL, 1, "Cap"),
            kModalNo);
  EXPECT_EQ(service.ShowMessageBox("Line 1\r\nLine 2", MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0, "Cap"), kModalOk);
  {
    // An answerer still answers; the box is logged all the same.
    dialogseam::ScopedAnswerer answerer([](const dialogseam::BoxQuestion&) { return kModalCancel; });
    // The default would be OK, so Cancel shows that the answerer decided.
    EXPECT_EQ(service.ShowMessageBox("Go?", MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_OK_CANCEL, 0, "Cap"), kModalCancel);
  }
  EXPECT_EQ(log.Text(),
            "Cap\tSave changes?\tYes|No|Cancel\n"
            "Cap\tLine 1\\nLine 2\tOK\n"
            "Cap\tGo?\tOK|Cancel\n");
}

// Unseen boxes take their default at once, whatever answerer or log is set,
// and hand their question to the sink; the scope gone, boxes are answered as
// before it.
TEST(DialogSeam, UnseenBoxesTakeTheirDefaultAndGoToTheSink) {
  DialogLogFile log;
  HeadlessDialogService service;
  std::vector<QString> answered, unseen;
  // Cancel is the default of neither unseen box below, so an answer from here would show up at
  // once.
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    answered.push_back(q.text);
    return kModalCancel;
  });
  {
    dialogseam::UnseenBoxes quiet([&](const dialogseam::BoxQuestion& q) { unseen.push_back(q.text); });
    // Default 1 is the second button, No.
    EXPECT_EQ(service.ShowMessageBox("Turn the units off?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1, "c"),
              kModalNo);
    EXPECT_EQ(service.ShowMessageBox("Not stored", MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0, "c"), kModalOk);
  }
  EXPECT_EQ(service.ShowMessageBox("After", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_OK_CANCEL, 0, "c"), kModalCancel);
  EXPECT_EQ(unseen, (std::vector<QString>{"Turn the units off?", "Not stored"}));
  EXPECT_EQ(answered, std::vector<QString>{"After"});
  EXPECT_EQ(log.Text(), "c\tAfter\tOK|Cancel\n") << "an unseen box is no box of the dialog log";
}

// The folder does not exist, so the log cannot be opened; the box must still return its default,
// here button 0, Yes.
TEST(DialogSeam, UnwritableLogNeverBlocksTheBox) {
  ::setenv("VANDREL_DIALOG_LOG", "/nonexistent-folder/x/dialogs.log", 1);
  HeadlessDialogService service;
  EXPECT_EQ(service.ShowMessageBox("x", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 0, "c"), kModalYes);
  ::unsetenv("VANDREL_DIALOG_LOG");
}

// Words of a language that is not the built-in one, so that a word seen in a
// box shows where it came from.
const QStringList kNineWords{"Gut",         "Abbrechen", "Ja",          "Nein",      "Ja, alle",
                             "Nein, keine", "Abbruch",   "Wiederholen", "Ignorieren"};

TEST(DialogService, QuestionButtonSetsGiveTheirWordsAndResults) {
  using B = QuestionButton;
  struct Case {
    std::vector<B> buttons;
    B defaultButton;
    // Empty means that Escape has no answer, which reaches the box as kModalNone.
    std::optional<B> escape;
    // Follows the order of the question's buttons, not that of the word list. A question with no
    // buttons gets a single OK.
    QStringList words;
    std::vector<int> results;
    int defaultIndex;
  } cases[] = {
      {{B::Yes, B::YesToAll, B::No, B::Cancel},
       B::Yes,
       B::Cancel,
       {"Ja", "Ja, alle", "Nein", "Abbrechen"},
       {kModalYes, kModalYesToAll, kModalNo, kModalCancel},
       0},
      {{B::Yes, B::No, B::NoToAll, B::YesToAll},
       B::No,
       std::nullopt,
       {"Ja", "Nein", "Nein, keine", "Ja, alle"},
       {kModalYes, kModalNo, kModalNoToAll, kModalYesToAll},
       1},
      {{B::Abort, B::Retry, B::Ignore},
       B::Retry,
       B::Abort,
       {"Abbruch", "Wiederholen", "Ignorieren"},
       {kModalAbort, kModalRetry, kModalIgnore},
       1},
      {{B::Ok, B::Cancel}, B::Cancel, B::Cancel, {"Gut", "Abbrechen"}, {kModalOk, kModalCancel}, 1},
      {{}, B::Ok, std::nullopt, {"Gut"}, {kModalOk}, 0},
  };
  HeadlessDialogService service;
  // Words are matched by position: OK, Cancel, Yes, No, Yes to all, No to all, Abort, Retry,
  // Ignore.
  service.SetButtonWords(kNineWords);
  service.SetCaption("Cap");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.join(u'|').toStdString());
    // The caption is left empty, so the box must show the one set on the service, "Cap".
    Question question{"Go on?", {}, MSGBOX_ICON_QUESTION, c.buttons, c.defaultButton, c.escape};
    // Each button the box shows, chosen in turn, is the answer Ask returns.
    for (std::size_t chosen = 0; chosen < c.results.size(); ++chosen) {
      dialogseam::BoxQuestion seen;
      dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
        // Copied, because the checks run after Ask has returned and the reference is no longer
        // theirs to use.
        seen = q;
        return q.results[chosen];
      });
      const QuestionButton answer = service.Ask(question);
      EXPECT_EQ(ModalResultOf(answer), c.results[chosen]);
      EXPECT_EQ(seen.caption, "Cap");
      EXPECT_EQ(seen.buttonWords, c.words);
      EXPECT_EQ(seen.results, c.results);
      EXPECT_EQ(seen.defaultIndex, c.defaultIndex);
      EXPECT_EQ(seen.escapeResult, c.escape ? ModalResultOf(*c.escape) : kModalNone);
    }
    // An answer the question does not offer counts as its default.
    dialogseam::ScopedAnswerer stray([](const dialogseam::BoxQuestion&) { return 42; });
    // 42 is in no case's results, so Ask falls back to the default.
    EXPECT_EQ(service.Ask(question), c.defaultButton);
  }
  // Goes to the modal result and back for each button; the cast relies on the buttons being
  // numbered from 0 without gaps.
  for (int i = 0; i < kQuestionButtonCount; ++i)
    EXPECT_EQ(QuestionButtonOf(ModalResultOf(static_cast<QuestionButton>(i))), static_cast<QuestionButton>(i));
  EXPECT_EQ(QuestionButtonOf(kModalNone), std::nullopt);
}

TEST(DialogService, HeadlessQuestionsTakeTheirOwnDefault) {
  using B = QuestionButton;
  HeadlessDialogService service;
  service.SetButtonWords({"OK", "Cancel", "Yes", "No"});  // an installer with the four old words only
  // The default is named as a button, not a position: the last question defaults to Ignore, its
  // second button.
  const Question questions[] = {
      {"Replace?", "C", MSGBOX_ICON_QUESTION, {B::Yes, B::YesToAll, B::No, B::Cancel}, B::Yes, B::Cancel},
      {"Overwrite?", "C", MSGBOX_ICON_QUESTION, {B::Yes, B::No, B::NoToAll, B::YesToAll}, B::No, std::nullopt},
      {"Disk full", "C", MSGBOX_ICON_STOP, {B::Abort, B::Retry, B::Ignore}, B::Abort, std::nullopt},
      {"Name too long", "C", MSGBOX_ICON_STOP, {B::Abort, B::Ignore}, B::Ignore, std::nullopt},
  };
  // Nobody can see a box here: each question answers its default at once.
  for (const Question& q : questions) EXPECT_EQ(service.Ask(q), q.defaultButton) << q.text.toStdString();
  // With the dialog log each is logged, in the English words the installer did not give.
  DialogLogFile log;
  // The first pass ran before the log was set, so the text below holds one line per question, not
  // two.
  for (const Question& q : questions) EXPECT_EQ(service.Ask(q), q.defaultButton) << q.text.toStdString();
  EXPECT_EQ(log.Text(),
            "C\tReplace?\tYes|Yes to all|No|Cancel\n"
            "C\tOverwrite?\tYes|No|No to all|Yes to all\n"
            "C\tDisk full\tAbort|Retry|Ignore\n"
            "C\tName too long\tAbort|Ignore\n");
}

TEST(DialogService, InstalledServiceServesAndHeadlessProgressCounts) {
  struct Recording : HeadlessDialogService {
    int boxes = 0;
    // Ignores its arguments and answers Yes, though the call below has No as its default; a Yes
    // therefore proves that this override was reached.
    int ShowMessageBox(const QString&, int, int, int, const QString&) override {
      ++boxes;
      return kModalYes;
    }
  } recording;
  InstallDialogService(&recording);
  EXPECT_EQ(Dialogs().ShowMessageBox("q", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1, "c"), kModalYes);
  EXPECT_EQ(recording.boxes, 1);
  // The service was installed by address and lives on this test's stack, so it has to be taken out
  // before the test ends.
  InstallDialogService(nullptr);
  EXPECT_NE(&Dialogs(), &recording);

  HeadlessDialogService service;
  EXPECT_FALSE(service.ProgressOpen());
  // Stepping with no progress open is allowed.
  service.StepProgress();
  service.OpenProgress("Updating database...", 3);
  EXPECT_TRUE(service.ProgressOpen());
  for (int i = 0; i < 5; ++i) service.StepProgress();
  EXPECT_EQ(service.ProgressPosition(), 3);  // never past the maximum
  // Raising the maximum keeps the position: it stood at 3 after five steps, and one more step
  // gives 4.
  service.SetProgressMaximum(10);
  service.StepProgress();
  EXPECT_EQ(service.ProgressPosition(), 4);
  EXPECT_EQ(service.ProgressCaption(), "Updating database...");
  service.CloseProgress();
  EXPECT_FALSE(service.ProgressOpen());
}

}  // namespace
}  // namespace vandrel
