// The predefined-lists editor offscreen over a real delegate database: the
// close and tab questions, the key rules of the grids, the group-time cell,
// the stored window size.

#include "console/DelegateListPreDefForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>

#include "console/PreDefListsHost.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "engine/Regstri.h"
#include "engine/TimeTexts.h"
#include "platform/os/SettingsStore.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// Drives the predefined-lists form against a real database, mostly by calling its event handlers
// directly and checking the by-reference arguments they change. Editor supplies the database, this
// host and a scripted answerer for message boxes. This host hands the form its data module and
// conference state, and counts fee cache builds. Tests set `running` or queue answers first, call
// a handler, then check the table's state and the recorded questions.
struct ListsHost : PreDefListsHost {
  TDM1* dm1 = nullptr;
  bool running = false;
  int feeCacheBuilds = 0;
  TDM1& DataModule() override { return *dm1; }
  bool ConferenceRunning() const override { return running; }
  // The value is in tenths of a second: 1250 stands for 125 seconds, the same as the group time
  // stored for Greens. A negative result means there is no time to show, which the cell text
  // renders as dashes.
  std::int32_t GroupTimeLeft(const QString& organisation) override { return organisation == "Greens" ? 1250 : -1; }
  void BuildFeeCache() override { ++feeCacheBuilds; }
};

// Member order matters here. The form is declared last, so it is destroyed first, while the host
// it refers to and the box answerer are still alive; the answerer in turn goes before the `asked`
// and `answers` containers that its lambda uses.
struct Editor : test::DelegateDatabase {
  ListsHost lists;
  std::vector<QString> asked;
  std::deque<int> answers;
  // Records each question's text, then takes the next queued answer. With an empty queue it
  // returns the question's own default, so a test can check that default by queuing nothing.
  dialogseam::ScopedAnswerer boxes{[this](const dialogseam::BoxQuestion& q) {
    asked.push_back(q.text);
    if (answers.empty()) return q.DefaultResult();
    const int a = answers.front();
    answers.pop_front();
    return a;
  }};
  std::unique_ptr<TDelegateListPreDefForm> form;
  Editor() {
    Table& org = dm1->OrganisationTable;
    org.Append();
    org.SetFieldValue("OrganisationName", "Greens");
    org.SetFieldValue("GroupTime", 125);
    org.Post();
    // The host must point at the data module before the form is built, because DataModule()
    // dereferences this pointer. The Greens row is posted first too, so the form opens over a
    // table in browse state.
    lists.dm1 = dm1.get();
    form = std::make_unique<TDelegateListPreDefForm>(nullptr, lists);
  }
  void Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
  }
};

TEST(TDelegateListPreDefForm, GroupTimeCellsAndWindowSizes) {
  // Without a conference the stored seconds are shown as minutes and seconds: 125 is 2 * 60 + 5,
  // giving 02:05. Minutes do not roll over into hours, so 3600 gives 60:00.
  EXPECT_EQ(GroupTimeCellText(false, 125, -1), "02:05");
  EXPECT_EQ(GroupTimeCellText(false, 0, -1), "00:00");
  EXPECT_EQ(GroupTimeCellText(false, 3600, -1), "60:00");
  EXPECT_EQ(GroupTimeCellText(true, 125, -1), "- - -");
  // With a conference running, the time left replaces the stored time, and its tenths are cut off,
  // not rounded: 1259 gives 125 seconds.
  EXPECT_EQ(GroupTimeCellText(true, 0, 1259), timetexts::FormatDuration(125));
  // Width is held to 350..450 and height to 200..300, each independently: -5 by 301 becomes 350 by
  // 300.
  const struct {
    int w, h, ew, eh;
  } sizes[] = {{100, 100, 350, 200}, {400, 250, 400, 250}, {9999, 9999, 450, 300}, {-5, 301, 350, 300}};
  for (const auto& s : sizes) EXPECT_EQ(PreDefFormSize(s.w, s.h), QSize(s.ew, s.eh));
}

TEST(TDelegateListPreDefForm, ComponentsAndTheStoredSize) {
  const auto file = test::MakeTempFolder("predef") / "QVControl.reg";
  std::string error;
  ASSERT_TRUE(OpenSettingsRegistry(file, error)) << error;
  // Written before the form exists, since the size is checked straight after construction. The
  // width is beyond the 450 limit and must be clamped, while the height of 260 is in range and
  // must come through unchanged.
  OpenedSettingsRegistry().WriteInteger("EditListFormWidth", 1000);
  OpenedSettingsRegistry().WriteInteger("EditListFormHeight", 260);
  {
    Editor e;
    EXPECT_EQ(e.form->objectName(), "DelegateListPreDefForm");
    EXPECT_EQ(e.form->Caption(), "Pre-defined data types");
    for (const char* name :
         {"PreDefTableScPageControl", "OrganisationTabSheet", "DLOrgDBGrid", "FunctionTabSheet", "DLFuncDBGrid",
          "RegionTabSheet", "DLRegionDBGrid", "SpeakingTimeTabSheet", "DLSpeakTimeDBGrid", "FeeTabSheet",
          "DLFeeTypeDBGrid", "DLFeeDBGrid", "ScPanel3", "EditHintScLabel"})
      EXPECT_NE(e.form->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(e.form->size(), QSize(450, 260));
    const auto columns = e.form->DLOrgDBGrid->State().Columns();
    // Stops the test here on a mismatch, as the next line indexes into the columns. Other tests
    // also select group time and group colour by their positions 1 and 2.
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1].title, "Group time");
    EXPECT_EQ(e.form->DLFeeTypeDBGrid->State().Columns()[1].pickList, (std::vector<QString>{"Hour", "Period"}));
    // Both values lie inside the size limits, so the registry should later hold exactly these
    // numbers.
    e.form->resize(380, 220);
    Form::CloseAction action = Form::CloseAction::Hide;
    e.form->FormClose(e.form.get(), action);
    // The count covers the form's whole life so far: closing builds the fee cache, and nothing
    // before it may have done so.
    EXPECT_EQ(e.lists.feeCacheBuilds, 1);
  }
  // Read only after the inner block has destroyed the form, so the stored size is shown to outlast
  // it.
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("EditListFormWidth"), 380);
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("EditListFormHeight"), 220);
  CloseSettingsRegistry();
}

TEST(TDelegateListPreDefForm, CloseWithARowInEditAsksAndCancelKeepsIt) {
  Editor e;
  Table& org = e.dm1->OrganisationTable;
  bool canClose = true;
  // With no row in edit, closing is allowed without a question.
  e.form->FormCloseQuery(e.form.get(), canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(e.asked.empty());

  org.Edit();
  org.SetFieldValue("OrganisationName", "Blues");
  e.answers = {kModalCancel};
  e.form->FormCloseQuery(e.form.get(), canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(e.asked.back(), "Save changes?");
  EXPECT_EQ(org.GetState(), Table::State::Edit);
  // The question's default (what a run nobody answers takes) is Cancel.
  e.answers = {};
  e.form->FormCloseQuery(e.form.get(), canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(org.GetState(), Table::State::Edit);

  e.answers = {kModalOk};
  // `canClose` comes in as false from the refused attempt, so the handler has to set it to true
  // itself and not merely leave it alone. Ok also ends the edit with the new name kept.
  e.form->FormCloseQuery(e.form.get(), canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(org.GetState(), Table::State::Browse);
  EXPECT_EQ(org.FieldByName("OrganisationName").toString(), "Blues");
}

TEST(TDelegateListPreDefForm, ATabChangeWithARowInEditAsksToo) {
  Editor e;
  Table& org = e.dm1->OrganisationTable;
  org.Edit();
  org.SetFieldValue("GroupTime", 60);
  bool allow = true;
  e.answers = {kModalCancel};
  // Calling the handler directly tests the decision alone. A refusal is reported through `allow`,
  // which the second call must turn back to true once Ok has ended the edit.
  e.form->PreDefTableScPageControlChanging(1, allow);
  EXPECT_FALSE(allow);
  e.answers = {kModalOk};
  e.form->PreDefTableScPageControlChanging(1, allow);
  EXPECT_TRUE(allow);
  EXPECT_EQ(org.GetState(), Table::State::Browse);
}

TEST(TDelegateListPreDefForm, CtrlDeleteAsksAndNoKeepsTheRow) {
  Editor e;
  Table& functions = e.dm1->FunctionTable;
  functions.Append();
  functions.SetFieldValue("FunctionName", "Chair");
  functions.Post();
  // The key is passed by reference, and the handler zeroes it to keep the grid from acting on it.
  // That is why it is set again before every call.
  int key = Qt::Key_Delete;
  e.answers = {kModalNo};
  e.form->GridKeyDown(e.form->DLFuncDBGrid, functions, key, Qt::ControlModifier);
  EXPECT_EQ(key, 0) << "the key is consumed";
  EXPECT_EQ(e.asked.back(), "Erase line?");
  EXPECT_EQ(functions.RecordCount(), 1);
  // Unanswered, the question takes No.
  key = Qt::Key_Delete;
  e.form->GridKeyDown(e.form->DLFuncDBGrid, functions, key, Qt::ControlModifier);
  EXPECT_EQ(functions.RecordCount(), 1);
  key = Qt::Key_Delete;
  e.answers = {kModalYes};
  e.form->GridKeyDown(e.form->DLFuncDBGrid, functions, key, Qt::ControlModifier);
  EXPECT_EQ(functions.RecordCount(), 0);

  // Enter posts a row in edit and goes on to the grid.
  functions.Append();
  functions.SetFieldValue("FunctionName", "Clerk");
  key = Qt::Key_Return;
  e.form->GridKeyDown(e.form->DLFuncDBGrid, functions, key, Qt::NoModifier);
  EXPECT_EQ(key, Qt::Key_Return);
  EXPECT_EQ(functions.GetState(), Table::State::Browse);
  EXPECT_EQ(functions.RecordCount(), 1);
}

TEST(TDelegateListPreDefForm, AMinusInTheGroupTimeOnlyDuringAConference) {
  Editor e;
  e.form->DLOrgDBGrid->State().SetSelectedIndex(1);  // GroupTime
  char32_t key = U'-';
  // Outside a conference the minus is dropped by zeroing the key. Only the key filter is
  // exercised: no cell text changes in this test.
  e.form->DLOrgDBGridKeyPress(e.form.get(), key);
  EXPECT_EQ(key, 0u);
  e.lists.running = true;
  key = U'-';
  e.form->DLOrgDBGridKeyPress(e.form.get(), key);
  EXPECT_EQ(key, U'-');
  key = U'5';
  e.form->DLOrgDBGridKeyPress(e.form.get(), key);
  EXPECT_EQ(key, U'5');
}

TEST(TDelegateListPreDefForm, TheGroupColourComesFromTheColourDialog) {
  Editor e;
  e.form->DLOrgDBGrid->State().SetSelectedIndex(2);  // GroupColor
  QColor offered;
  // Stands in for the colour dialog: it notes the colour the form proposes, then accepts with pure
  // red.
  dialogseam::ScopedStdDialogAnswerer colour([&](const dialogseam::StdDialogRequest& r) {
    EXPECT_EQ(r.kind, dialogseam::StdDialogKind::Colour);
    offered = r.color;
    dialogseam::StdDialogAnswer a;
    a.accepted = true;
    a.color = QColor(255, 0, 0);
    return std::optional<dialogseam::StdDialogAnswer>(a);
  });
  // Any key on the colour column opens the dialog and is dropped.
  char32_t key = U'x';
  e.form->DLOrgDBGridKeyPress(e.form.get(), key);
  EXPECT_EQ(key, 0u);
  // The Greens row was stored without a group colour, and an unset colour is offered as black.
  EXPECT_EQ(offered, QColor(0, 0, 0));
  Table& org = e.dm1->OrganisationTable;
  // The handler posts the row itself, so the chosen colour does not leave an edit pending.
  EXPECT_EQ(org.GetState(), Table::State::Browse);
  // Red sits in the lowest byte of the stored number, so QColor(255, 0, 0) becomes 0x0000FF, not
  // 0xFF0000.
  EXPECT_EQ(org.FieldByName("GroupColor").toLongLong(), 0x0000FF);
  int down = Qt::Key_Down;
  e.form->GridKeyDown(e.form->DLOrgDBGrid, org, down, Qt::NoModifier);
  EXPECT_EQ(down, 0) << "the colour column takes no other key";
}

// Typed by the operator's keys: the first line of an empty list is stored by
// Down as every later line is, Insert then opens a new line, and Escape
// drops only the line being typed.
TEST(TDelegateListPreDefForm, TheFirstLineOfAnEmptyListIsKeptLikeEveryOther) {
  Editor e;
  e.form->show();
  // The window has to be on screen before focus can be relied on, and the typing below follows the
  // focus.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(e.form.get()));
  // Keys go where the keyboard is: the cell's editor while one is open.
  auto keys = [](TScDBGridWidget* grid, const QString& text, int key) {
    grid->setFocus();
    for (QChar c : text) {
      // Looked up anew for each character, because a keystroke can open a cell editor that takes
      // the focus from the grid.
      QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
      QTest::keyClick(to, c.toLatin1());
    }
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
    QTest::keyClick(to, static_cast<Qt::Key>(key));
  };
  auto insertLine = [&](TScDBGridWidget* grid, const QString& text, int key) {
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    keys(grid, text, key);
  };

  e.form->PreDefTableScPageControl->State().SetActivePageIndex(2);
  TScDBGridWidget* regions = e.form->DLRegionDBGrid;
  Table& regionTable = e.dm1->RegionTable;
  const auto stored = [&] {
    // Queries the database file directly instead of the Table, so a line still being typed does
    // not count as stored. Each row comes back followed by a newline.
    return test::Sqlite(e.folder / "Region.db", "SELECT RegionName FROM Region ORDER BY RegionName;");
  };
  insertLine(regions, QStringLiteral("North"), Qt::Key_Down);
  EXPECT_EQ(stored(), "North\n") << "Down stores the first line";
  // The steps of insertLine are spelled out here so that the row count can be checked between
  // Insert and the typing.
  regions->setFocus();
  QTest::keyClick(regions, Qt::Key_Insert);
  // The shown count includes the new, still unsaved line next to North.
  EXPECT_EQ(regionTable.ShownRowCount(), 2) << "Insert adds a new line";
  keys(regions, QStringLiteral("South"), Qt::Key_Down);
  // Every line is stored: closing has nothing to ask.
  bool canClose = true;
  e.form->FormCloseQuery(e.form.get(), canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(e.asked.empty());
  EXPECT_EQ(stored(), "North\nSouth\n");
  EXPECT_EQ(regionTable.RecordCount(), 2);

  // A refused time and Escape: the stored line stays.
  e.form->PreDefTableScPageControl->State().SetActivePageIndex(3);
  TScDBGridWidget* times = e.form->DLSpeakTimeDBGrid;
  Table& timeTable = e.dm1->SpeakingTimeTable;
  const auto storedTimes = [&] {
    return test::Sqlite(e.folder / "SpeakingTime.db", "SELECT SpeakingTimeData FROM SpeakingTime;");
  };
  // The time is stored in milliseconds: 45 seconds become 45000.
  insertLine(times, QStringLiteral("00:00:45"), Qt::Key_Down);
  EXPECT_EQ(storedTimes(), "45000\n");
  insertLine(times, QStringLiteral("99:99:99"), Qt::Key_Escape);
  // No answer is queued, so a row left in edit would bring up the save question, take its default
  // of Cancel and refuse the close. A true result therefore shows that Escape ended the edit.
  e.form->FormCloseQuery(e.form.get(), canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(storedTimes(), "45000\n");
  EXPECT_EQ(timeTable.RecordCount(), 1);
}

}  // namespace
}  // namespace vandrel
