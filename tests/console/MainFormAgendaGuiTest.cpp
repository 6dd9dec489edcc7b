// The main window's agenda tab over a real delegate database: the current
// matter with and without numbering, the next matter, an erased matter, the
// conference stop, the commands' enabling, column widths by field name, the
// erase question and the RTF export.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <sqlite3.h>
#include <QAction>
#include <QFile>

#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScStatusPane.h"
#include "database/DataModule1.h"
#include "database/DatabaseFolders.h"
#include "database/TableDefinitions.h"
#include "engine/Regstri.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormSeams.h"
#include "platform/os/DialogSeam.h"
#include "programreports/AgendaReport.h"
#include "seating/DisplayForm.h"
#include "tests/console/WindowRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// Drives the main window's agenda tab with scripted answers to its message boxes and checks what
// it shows, stores and enables. Matters go in through the data module's table, the tab's handlers
// are mostly called directly with a null sender, and results are read back from the form, the
// display window and the agenda's SQLite file. The window opens at the first call of Form(), so
// the numbering setting is written before that call. The recorded questions and their default
// buttons show what the operator was asked.
class MainFormAgendaTest : public test::WindowTest {
 protected:
  MainFormAgendaTest() : WindowTest("agenda") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    setup_.printerCount = 1;
  }
  TMainForm& Form() { return form_ ? *form_ : OpenWindow(); }
  void ShowMatterOrder(bool on) { OpenedSettingsRegistry().WriteInteger(ShowMatterOrderValueName, on ? 1 : 0); }
  // Goes through the table layer, so the post's own handlers run as they do for the operator. The
  // ID is read after Post, while the table is still on the new row. The tests call Form() before
  // this.
  std::int32_t AddMatter(const QString& number, const QString& matter, const QString& yes = {},
                         const QString& no = {}) {
    Table& agenda = DM1->AgendaTable;
    agenda.Append();
    agenda.SetFieldValue("MatterOrderNumber", number);
    agenda.SetFieldValue("Matter", matter);
    agenda.SetFieldValue("VotingYesDescription", yes);
    agenda.SetFieldValue("VotingNoDescription", no);
    agenda.Post();
    return agenda.FieldByName("MatterID").toInt();
  }
  // The state is set before a matter is made current. Last() moves the grid off the first row, so
  // with several matters a first matter that becomes current cannot have come from the grid's
  // position.
  void StartConference() {
    Form().Status().SetConferenceState(ConferenceStatus::kRunning);
    DM1->AgendaTable.Last();
    Form().Agenda().MakeFirstMatterCurrent();
  }
  // MakeCurrentMatter is called with the state already at kStopping; in that state it clears the
  // current matter instead of taking the grid's row.
  void StopConference() {
    Form().Status().SetConferenceState(ConferenceStatus::kStopping);
    Form().Agenda().MakeCurrentMatter();
  }
  // The toolbar's widgets by name (their headers stay out of this unit).
  bool Enabled(const char* name) {
    // A misspelt name would give null and pass an EXPECT_FALSE unnoticed, so a missing widget is a
    // failure of its own, and false is returned without touching it.
    QWidget* widget = Form().findChild<QWidget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget && widget->isEnabled();
  }
  QString Panel4() { return QString::fromStdString(Form().ConferenceStatusPanel[4]->Pane().Caption()); }
  std::string Display(TScLabelWidget& label) { return label.Label().Caption(); }
  // Reads the file over a connection of its own, so it shows what was really stored and not what
  // the table holds in memory. Rows come by ID, not by numbering, and a matter without a number
  // starts with a space, as in " Budget".
  std::string AgendaRows() {
    return test::Sqlite(Form().Folders()->DatabaseFolder / "Agenda.db",
                        "SELECT ifnull(MatterOrderNumber, '') || ' ' || Matter FROM Agenda ORDER BY MatterID");
  }

  // Filled together with defaults_: the same index in both belongs to the same box. Neither is
  // cleared when a test calls TearDown and SetUp itself.
  std::vector<QString> questions_;
  std::vector<int> defaults_;
  // Read when a box comes up, so a test can change it between two clicks.
  int answer_ = kModalYes;
  // Declared last because its lambda uses the members above: it is built after them and destroyed
  // before them. As a member it still answers while TearDown runs.
  dialogseam::ScopedAnswerer boxes_{[this](const dialogseam::BoxQuestion& q) {
    // The exit question gets Yes whatever answer_ holds, and is left out of the record, so a test
    // that declines can still close the window and compare questions_ exactly.
    if (q.text == "Exit Vandrel Control?") return static_cast<int>(kModalYes);
    questions_.push_back(q.text);
    defaults_.push_back(q.DefaultResult());
    return answer_;
  }};
};

TEST_F(MainFormAgendaTest, TheFirstMatterIsCurrentAtTheStartWithOrWithoutItsNumber) {
  for (bool numbering : {true, false}) {
    SCOPED_TRACE(numbering);
    ShowMatterOrder(numbering);
    // Taken anew in each round, because the window of the round before is gone after TearDown.
    TMainForm& form = Form();
    // A matter without a number comes first and shows alone either way.
    const std::int32_t opening = AddMatter("", "Opening", "Yes", "No");
    AddMatter("1", "Budget", "For", "Against");
    StartConference();
    EXPECT_EQ(form.Agenda().CurrentMatter().MatterID, opening);
    EXPECT_EQ(form.Agenda().CurrentMatter().Text, "Opening");
    EXPECT_EQ(form.Agenda().CurrentMatter().YesText, "Yes");

    // Asks first; answer_ is still Yes here, so the step is taken.
    form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
    // With numbering on, the number, a point and a space come before the text. The edit, the
    // status panel and both display labels below must all carry this same text.
    const QString text = numbering ? "1. Budget" : "Budget";
    EXPECT_EQ(form.Agenda().CurrentMatter().Text, text);
    EXPECT_EQ(form.Agenda().CurrentMatter().YesText, "For");
    EXPECT_EQ(form.Agenda().CurrentMatter().NoText, "Against");
    EXPECT_EQ(form.Agenda().AgendaTabCurrentMatterScEdit->text(), text);
    EXPECT_EQ(Panel4(), text);
    ASSERT_NE(DisplayForm, nullptr);
    EXPECT_EQ(Display(DisplayForm->VoteHeaderVoteMatterLabel()), text.toStdString());
    EXPECT_EQ(Display(DisplayForm->MatterLabel()), text.toStdString());
    EXPECT_EQ(Display(DisplayForm->VoteHeaderYesVoteDescription()), "For");
    EXPECT_EQ(Display(DisplayForm->VoteHeaderNoVoteDescription()), "Against");
    form.Status().SetConferenceState(ConferenceStatus::kNotStarted);
    // The next round starts the program again in a home of its own.
    TearDown();
    // The last round must also end with SetUp, because gtest calls TearDown once more after the
    // body and needs a fixture that is set up.
    SetUp();
  }
}

TEST_F(MainFormAgendaTest, NextMatterAsksMovesOnStaysOnTheLastAndLeavesTheGridsRow) {
  ShowMatterOrder(true);
  TMainForm& form = Form();
  // Stored out of order: the agenda's order is its numbering.
  const std::int32_t closing = AddMatter("3", "Closing");
  AddMatter("1", "Opening");
  AddMatter("2", "Budget");
  StartConference();
  EXPECT_EQ(form.Agenda().CurrentMatter().Text, "1. Opening");
  // Puts the grid on the third row while the first matter is current, so the steps below start
  // with the two apart.
  DM1->AgendaTable.Last();

  answer_ = kModalNo;  // declined: nothing changes
  form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
  EXPECT_EQ(questions_, (std::vector<QString>{"Go to the next matter and activate it?"}));
  // Moving on is offered with Yes as the default button, unlike the erase question, which defaults
  // to No.
  EXPECT_EQ(defaults_.back(), kModalYes);
  EXPECT_EQ(form.Agenda().CurrentMatter().Text, "1. Opening");

  answer_ = kModalYes;
  form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
  EXPECT_EQ(form.Agenda().CurrentMatter().Text, "2. Budget");
  form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
  EXPECT_EQ(form.Agenda().CurrentMatter().Text, "3. Closing");
  // There is nothing after "3. Closing", so a third confirmed step leaves the current matter as it
  // is.
  form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
  EXPECT_EQ(form.Agenda().CurrentMatter().MatterID, closing);
  EXPECT_EQ(form.Agenda().CurrentMatter().Text, "3. Closing");
  EXPECT_EQ(Panel4(), "3. Closing");
  // The grid stayed on the row it was on.
  EXPECT_EQ(DM1->AgendaTable.RecNo(), 2);
  // The last row is also the current matter's row, so a step that dragged the grid along would
  // have passed the check above. Starting from row 0 tells the two apart.
  DM1->AgendaTable.First();
  form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
  EXPECT_EQ(DM1->AgendaTable.RecNo(), 0);
}

// Ten matters and more: the grid and the walk to the next matter go by the
// numbers' values (2 before 10, 2.9 before 2.10), not by their texts.
TEST_F(MainFormAgendaTest, MattersGoInTheOrderOfTheirNumbersPastNine) {
  ShowMatterOrder(true);
  TMainForm& form = Form();
  // Listed in the expected order. Sorted as text, "10" would come before "2" and "2.10" before
  // "2.9".
  const QStringList numbers = {"1", "2", "2.1", "2.9", "2.10", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  QStringList stored = numbers;
  std::reverse(stored.begin(), stored.end());
  // The reversed list starts with 12 and has 5 at index 7; swapping them stores 5, 11, 10, 9, 8,
  // 7, 6, 12, 4 and so on. Neither the stored order nor its exact reverse then gives the expected
  // one.
  std::swap(stored[0], stored[7]);
  for (const QString& number : stored) AddMatter(number, "Matter " + number);
  form.MainScPageControl->State().SetActivePage(&form.AgendaTabSheet->State());
  form.show();
  TScDBGridWidget* grid = form.Agenda().AgendaDBGrid;
  const std::vector<TScGridColumn> columns = grid->State().Columns();
  // The column is found by its field, not by a fixed position, since columns can be moved.
  const auto at = std::find_if(columns.begin(), columns.end(),
                               [](const TScGridColumn& c) { return c.fieldName == "MatterOrderNumber"; });
  ASSERT_NE(at, columns.end());
  const int numberColumn = static_cast<int>(at - columns.begin());
  QStringList shown;
  for (int row = 0; row < grid->Rows(); ++row) shown << grid->State().CellText(row, numberColumn);
  // Joined into one string, so a failure prints the whole order and not just the first difference.
  EXPECT_EQ(shown.join(u' ').toStdString(), numbers.join(u' ').toStdString());

  StartConference();
  QStringList walked{form.Agenda().CurrentMatter().Text};
  // The first matter is already in the list, so 15 matters take 14 steps.
  for (int i = 1; i < numbers.size(); ++i) {
    form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
    walked << form.Agenda().CurrentMatter().Text;
  }
  QStringList expected;
  // The point after the number is added to dotted numbers too, as in "2.9. Matter 2.9".
  for (const QString& number : numbers) expected << number + ". Matter " + number;
  EXPECT_EQ(walked.join(u'|').toStdString(), expected.join(u'|').toStdString());
}

TEST_F(MainFormAgendaTest, MakeCurrentTakesTheGridsRowAndAnErasedCurrentMatterStopsNext) {
  ShowMatterOrder(true);
  TMainForm& form = Form();
  AddMatter("1", "Opening");
  const std::int32_t budget = AddMatter("2", "Budget");
  AddMatter("3", "Closing");
  StartConference();
  // StartConference left the grid on "Closing"; the command takes the grid's row, so the grid is
  // moved to "Budget" first.
  ASSERT_TRUE(DM1->AgendaTable.Locate("MatterID", budget));
  form.Agenda().MakeAgendaLineCurrentMatterScToolbarButtonClick(nullptr);
  EXPECT_EQ(questions_.back(), "Make the selected matter active?");
  EXPECT_EQ(form.Agenda().CurrentMatter().Text, "2. Budget");

  // The operator erases the current matter (asked with No the default).
  form.Agenda().RemoveAgendaLineScToolbarButtonClick(nullptr);
  EXPECT_EQ(questions_.back(), "Erase the record?");
  EXPECT_EQ(defaults_.back(), kModalNo);
  EXPECT_EQ(AgendaRows(), "1 Opening\n3 Closing\n");
  form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
  // The erased matter's ID and text stay current. With its row gone there is no place to go on
  // from, so the step does not jump to "Closing" or back to "Opening".
  EXPECT_EQ(form.Agenda().CurrentMatter().MatterID, budget);
  EXPECT_EQ(form.Agenda().CurrentMatter().Text, "2. Budget");

  // A declined erase keeps the row.
  answer_ = kModalNo;
  // The file still holds the two rows left by the first erase, so an erase despite the No would
  // show as a missing line.
  form.Agenda().RemoveAgendaLineScToolbarButtonClick(nullptr);
  EXPECT_EQ(AgendaRows(), "1 Opening\n3 Closing\n");
}

TEST_F(MainFormAgendaTest, AfterTheStopTheMatterIsEmptyEverywhereAndItsCommandsOff) {
  TMainForm& form = Form();
  AddMatter("1", "Budget", "For", "Against");
  // The show handler is called directly, which brings the buttons up to date without displaying
  // the tab.
  form.Agenda().AgendaTabSheetShow(nullptr);
  EXPECT_FALSE(Enabled("MakeAgendaLineCurrentMatterScToolbarButton"));  // no conference yet
  StartConference();
  EXPECT_TRUE(Enabled("MakeAgendaLineCurrentMatterScToolbarButton"));
  EXPECT_TRUE(Enabled("NextAgendaMatterScToolButton"));

  StopConference();
  // An ID of 0 stands for no current matter.
  EXPECT_EQ(form.Agenda().CurrentMatter().MatterID, 0);
  EXPECT_TRUE(form.Agenda().AgendaTabCurrentMatterScEdit->text().isEmpty());
  EXPECT_TRUE(Panel4().isEmpty());
  EXPECT_EQ(Display(DisplayForm->VoteHeaderVoteMatterLabel()), "");
  EXPECT_EQ(Display(DisplayForm->MatterLabel()), "");
  EXPECT_FALSE(Enabled("MakeAgendaLineCurrentMatterScToolbarButton"));
  EXPECT_FALSE(Enabled("NextAgendaMatterScToolButton"));
  // The words stay for what the stop still reports.
  EXPECT_EQ(form.Agenda().CurrentMatter().YesText, "For");
  EXPECT_EQ(form.Agenda().CurrentMatter().NoText, "Against");
}

TEST_F(MainFormAgendaTest, TheCommandsFollowTheAgendaThePrinterAndTheConference) {
  TMainForm& form = Form();
  form.Agenda().AgendaTabSheetShow(nullptr);
  // Gives one digit for each command, in this order: print, export, add, remove, make current,
  // next matter, then the menu's new and erase.
  auto enabled = [&] {
    std::string s;
    for (const char* name : {"PrintAgendaScToolbarButton", "ExportAgendaScToolbarButton",
                             "AddAgendaLineScToolbarButton", "RemoveAgendaLineScToolbarButton",
                             "MakeAgendaLineCurrentMatterScToolbarButton", "NextAgendaMatterScToolButton"})
      s += Enabled(name) ? '1' : '0';
    s += form.Agenda().NewMatterPopupMenu->isEnabled() ? '1' : '0';
    s += form.Agenda().EraseMatterPopupMenu->isEnabled() ? '1' : '0';
    return s;
  };
  // Only adding is possible, by the button (third digit) and by the menu (seventh).
  EXPECT_EQ(enabled(), "00100010");  // empty agenda
  // A post of the agenda updates them (the data module's after-post).
  AddMatter("1", "Budget");
  // SetUp gave the window one printer, so print is on with the first matter. Make current and
  // next, the fifth and sixth digits, still wait for the conference.
  EXPECT_EQ(enabled(), "11110011");
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  // Called by hand because this test sets the state without making a matter current.
  form.Agenda().UpdateAgendaButtons();
  EXPECT_EQ(enabled(), "11111111");
  form.PrinterCount = 0;
  form.Agenda().UpdateAgendaButtons();
  // Without a printer only the first digit drops; the export does not need one.
  EXPECT_EQ(enabled(), "01111111");
  // A delete updates them too.
  DM1->AgendaTable.Delete();
  // The conference is still running, yet make current and next go off, because an empty agenda has
  // no matter for them.
  EXPECT_EQ(enabled(), "00100010");
  form.Status().SetConferenceState(ConferenceStatus::kNotStarted);
}

TEST_F(MainFormAgendaTest, AddAndEnterStoreANewMatterCtrlDeleteErasesIt) {
  TMainForm& form = Form();
  form.Agenda().AgendaTabSheetShow(nullptr);
  form.Agenda().AddAgendaLineScToolbarButtonClick(nullptr);
  ASSERT_EQ(DM1->AgendaTable.GetState(), Table::State::Insert);
  DM1->AgendaTable.SetFieldValue("Matter", QStringLiteral("Budget"));
  // The handler takes the key by reference and sets it to 0 once it has dealt with it, so both
  // keys are checked for that below.
  int key = Qt::Key_Return;
  form.Agenda().AgendaDBGridKeyDown(nullptr, key, Qt::NoModifier);
  EXPECT_EQ(key, 0);
  // Enter posted the new row: the table has left Insert and the matter is in the file.
  EXPECT_EQ(DM1->AgendaTable.GetState(), Table::State::Browse);
  EXPECT_EQ(AgendaRows(), " Budget\n");
  key = Qt::Key_Delete;
  form.Agenda().AgendaDBGridKeyDown(nullptr, key, Qt::ControlModifier);
  EXPECT_EQ(key, 0);
  // Only the erase asked; adding and storing the matter brought up no box.
  EXPECT_EQ(questions_, (std::vector<QString>{"Erase the record?"}));
  EXPECT_EQ(AgendaRows(), "");
}

// The grid's menu is for the matter right-clicked: Erase, answered Yes,
// erases that matter and keeps the one current before.
TEST_F(MainFormAgendaTest, ARightClickedMatterIsTheOneItsMenuErases) {
  TMainForm& form = Form();
  const std::pair<const char*, const char*> matters[] = {{"1", "Opening"}, {"2", "Budget"}, {"3", "Closing"}};
  for (const auto& [number, text] : matters) AddMatter(number, text);
  form.MainScPageControl->State().SetActivePage(&form.AgendaTabSheet->State());
  form.show();
  QApplication::setActiveWindow(&form);
  TScDBGridWidget* grid = form.Agenda().AgendaDBGrid;
  ASSERT_TRUE(grid->isVisible());
  ASSERT_EQ(grid->Rows(), 3);
  const std::vector<TScGridColumn> columns = grid->State().Columns();
  const auto matter =
      std::find_if(columns.begin(), columns.end(), [](const TScGridColumn& c) { return c.fieldName == "Matter"; });
  ASSERT_NE(matter, columns.end());
  const int column = static_cast<int>(matter - columns.begin());
  // Looks the row up by its shown text. -1 means no row has it.
  const auto rowOf = [&](const QString& text) {
    for (int row = 0; row < grid->Rows(); ++row)
      if (grid->State().CellText(row, column) == text) return row;
    return -1;
  };
  // The current row is set to a matter other than the one clicked, so an erase that went by the
  // old row would remove "Opening" and not "Closing".
  grid->State().SetCurrentRow(rowOf("Opening"));
  // CellRect counts rows from the first visible one, so TopRow is taken off the row's index.
  const Rect cell = grid->State().CellRect(rowOf("Closing") - grid->State().TopRow(), column);
  // The click goes to the window and not straight to the grid, so it takes the way of a real
  // click. That is why the cell's centre is mapped from the grid to the form.
  QTest::mouseClick(form.windowHandle(), Qt::RightButton, Qt::NoModifier,
                    grid->mapTo(&form, QPoint(2 + (cell.left + cell.right) / 2, 2 + (cell.top + cell.bottom) / 2)));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // The cast gives null when no menu came up; the assertion ends the test before menu is used.
  ASSERT_EQ(menu, form.Agenda().AgendaPopupMenu);
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                    menu->actionGeometry(form.Agenda().EraseMatterPopupMenu).center());
  EXPECT_EQ(questions_, (std::vector<QString>{"Erase the record?"}));
  EXPECT_EQ(AgendaRows(), "1 Opening\n2 Budget\n");
}

TEST_F(MainFormAgendaTest, AnEraseTheLockedTableRefusesIsShownAndKeepsTheRow) {
  TMainForm& form = Form();
  AddMatter("1", "Budget");
  form.Agenda().AgendaTabSheetShow(nullptr);
  // Another program holds the agenda's file.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((form.Folders()->DatabaseFolder / "Agenda.db").c_str(), &other), SQLITE_OK);
  // The exclusive transaction keeps other connections from writing, so the table's delete fails in
  // SQLite after the operator has said Yes.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  form.Agenda().RemoveAgendaLineScToolbarButtonClick(nullptr);
  // The lock is released before the checks, since AgendaRows opens the same file and would meet it
  // too.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Two boxes are expected, the question and then the error. The count is asserted because both
  // entries are indexed next.
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0], "Erase the record?");
  EXPECT_FALSE(questions_[1].isEmpty());  // the table's own message
  EXPECT_EQ(AgendaRows(), "1 Budget\n");
  // The failed delete leaves the table ready for use, with the row still counted.
  EXPECT_EQ(DM1->AgendaTable.GetState(), Table::State::Browse);
  EXPECT_EQ(DM1->AgendaTable.RecordCount(), 1);
}

TEST_F(MainFormAgendaTest, AColumnWidthFollowsItsFieldWhereverTheColumnStands) {
  {
    TMainForm& form = Form();
    form.Agenda().AgendaTabSheetShow(nullptr);
    std::vector<TScGridColumn> columns = form.Agenda().AgendaDBGrid->State().Columns();
    ASSERT_EQ(columns.size(), 5u);
    // One width for the matter and another for the remaining four, so a width given to the wrong
    // column shows up.
    for (TScGridColumn& c : columns) c.width = c.fieldName == "Matter" ? 333 : 44;
    form.Agenda().AgendaDBGrid->State().SetColumns(columns);
    // Leaving the tab stores the widths, each under the common prefix followed by its field's
    // name.
    form.Agenda().AgendaTabSheetHide(nullptr);
  }
  EXPECT_EQ(ReadRegistryInteger(std::string(EditAgendaFieldWidthValueName) + "Matter", 0), 333);
  TearDown();
  // The next start: the settings file as it was, a damaged value beside it.
  std::string error;
  // There is no SetUp after this TearDown, so the home directory and the stored widths are kept.
  // The settings are opened here so that a value can be changed before the window starts.
  ASSERT_TRUE(OpenSettingsRegistry(home_ / "QVControl.reg", error)) << error;
  // Text where a number is expected replaces the stored 44 of this one column.
  OpenedSettingsRegistry().WriteString(std::string(EditAgendaFieldWidthValueName) + "MatterID", "wide");
  TMainForm& form = Form();
  form.Agenda().AgendaTabSheetShow(nullptr);
  std::vector<TScGridColumn> columns = form.Agenda().AgendaDBGrid->State().Columns();
  // The matter's column moved to the front.
  std::rotate(columns.begin(), columns.begin() + 2, columns.end());
  // A width that was never stored, so a column still at 10 after the load was not given one.
  for (TScGridColumn& c : columns) c.width = 10;
  form.Agenda().AgendaDBGrid->State().SetColumns(columns);
  form.Agenda().LoadAgendaColumnWidths();
  columns = form.Agenda().AgendaDBGrid->State().Columns();
  EXPECT_EQ(columns[0].fieldName, "Matter");
  EXPECT_EQ(columns[0].width, 333);
  // The matter gets 333 and the others 44, while MatterID keeps 10 because its value cannot be
  // read as a number.
  for (const TScGridColumn& c : columns)
    EXPECT_EQ(c.width, c.fieldName == "Matter" ? 333 : c.fieldName == "MatterID" ? 10 : 44) << c.fieldName;
}

TEST_F(MainFormAgendaTest, ADamagedRowIsShownAndMadeCurrentWithoutAnID) {
  ShowMatterOrder(true);
  TMainForm& form = Form();
  AddMatter("2", "Budget");
  // Another program wrote a row the table layer would not: an ID no matter
  // carries, a number in the text field, a matter far beyond its length.
  test::SqlScript(
      form.Folders()->DatabaseFolder / "Agenda.db",
      "INSERT INTO Agenda (MatterID, MatterOrderNumber, Matter) VALUES (-4, 1, '" + std::string(300, 'M') + "\r\nX');");
  // The row was written behind the table's back; once the tab's show handler has run, the table
  // counts it.
  form.Agenda().AgendaTabSheetShow(nullptr);
  ASSERT_EQ(DM1->AgendaTable.RecordCount(), 2);
  form.Agenda().AgendaDBGrid->grab();  // painted without a fault
  StartConference();
  // The damaged row comes first because its number 1 is before 2. Its ID of -4 is not taken over:
  // the current matter gets 0, while the text is still shown.
  EXPECT_EQ(form.Agenda().CurrentMatter().MatterID, 0);
  EXPECT_TRUE(form.Agenda().CurrentMatter().Text.startsWith("1. MMM"));
  // The line break stored in the matter must not reach the current matter's text.
  EXPECT_FALSE(form.Agenda().CurrentMatter().Text.contains('\n'));
  // Without an ID there is no next matter to find.
  form.Agenda().NextAgendaMatterScToolButtonClick(nullptr);
  EXPECT_EQ(form.Agenda().CurrentMatter().MatterID, 0);
  form.Status().SetConferenceState(ConferenceStatus::kNotStarted);
}

TEST_F(MainFormAgendaTest, APrintWithoutAChosenPrinterPrintsNothingAndKeepsTheRow) {
  // The print dialog is cancelled (or no system printer answers it).
  dialogseam::ScopedStdDialogAnswerer cancel(
      [](const dialogseam::StdDialogRequest&) { return std::optional(dialogseam::StdDialogAnswer{}); });
  TMainForm& form = Form();
  AddMatter("1", "Opening");
  AddMatter("2", "Budget");
  DM1->AgendaTable.First();
  form.Agenda().PrintAgendaScToolbarButtonClick(nullptr);
  // Cancelling is not an error, so no message box comes up.
  EXPECT_TRUE(questions_.empty());
  // No report object is left behind after the cancelled print.
  EXPECT_EQ(reports::AgendaReport, nullptr);
  EXPECT_EQ(DM1->AgendaTable.RecNo(), 0);
}

TEST_F(MainFormAgendaTest, ExportWritesTheAgendaAsRichTextAndKeepsTheGridsRow) {
  const std::filesystem::path file = home_ / "agenda.rtf";
  // Declared before the answerer, which holds a reference to it and so must go first.
  std::vector<dialogseam::StdDialogRequest> requests;
  dialogseam::ScopedStdDialogAnswerer save([&](const dialogseam::StdDialogRequest& request) {
    requests.push_back(request);
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = QString::fromStdString(file.string());
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  TMainForm& form = Form();
  AddMatter("1", "Opening");
  AddMatter("2", "Budget");
  // The export starts with the grid on the last row. Both matters must still be in the file, and
  // the grid must be back on row 1 afterwards.
  DM1->AgendaTable.Last();
  form.Agenda().ExportAgendaScToolbarButtonClick(nullptr);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].filter, "Rich Text (*.RTF)|*.RTF");
  QFile rtf(QString::fromStdString(file.string()));
  ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
  const QByteArray text = rtf.readAll();
  // An RTF document opens with this group, so the file is rich text and not plain text under an
  // .rtf name.
  EXPECT_TRUE(text.startsWith("{\\rtf"));
  EXPECT_TRUE(text.contains("Budget"));
  EXPECT_TRUE(text.contains("Opening"));
  EXPECT_EQ(DM1->AgendaTable.RecNo(), 1);
  // The chosen file's directory is remembered for exports, with a slash at its end.
  EXPECT_EQ(ReadRegistryString(ReportExportDirValueName, ""), home_.string() + "/");
}

}  // namespace
}  // namespace vandrel
