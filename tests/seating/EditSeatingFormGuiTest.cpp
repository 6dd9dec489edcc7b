// The seating editor: what it offers by column, conference and seat, its
// attendance page driven through the window, column widths, the name search,
// the delegate filters, the owner drawing beyond the voting limit, and the
// control commands reaching the engine on the simulated central unit.
#include "seating/EditSeatingForm.h"
#include "seating/WelcomeLine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <functional>

#include "controls/ScEditWidget.h"
#include "engine/Regstri.h"
#include "engine/confcont.h"
#include "platform/forms/AutomationRunner.h"
#include "platform/forms/ScreenPlace.h"
#include "platform/forms/ScrolledContents.h"
#include "platform/os/MainThread.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/RowGuards.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/canvas/CanvasImages.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/FakeConferenceEngine.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// A file that can't be opened reads as empty, so a missing log shows up in the caller as a wrong
// count of lines.
QByteArray FileText(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the main window. A test sets which unit holds a channel by writing to channels,
// whose valid indexes are 0 to 3; nothing here follows what an engine does, so the test must keep
// the array in line with the situation it wants the form to see.
class EditorHost : public test::DisplaySeatingHost {
 public:
  std::uint32_t channels[4] = {};
  std::int32_t replyFunction = 0;
  std::int32_t SelectedView() const override { return 0; }
  bool ClosedVote() const override { return false; }
  std::int32_t NoCastedVoteTreatment() const override { return 0; }
  std::uint32_t UnitOnChannel(int channel) const override { return channels[channel]; }
  std::int32_t ReplyFunction() const override { return replyFunction; }
  // The main window's step: refused while one runs (stepRunning), else the
  // command runs inside it.
  void RunAsStep(const std::function<void()>& command) override {
    // Counted before the refusal, so steps tells how often a command asked for a step, not how
    // often one ran. A refused command is dropped and not kept for later.
    ++steps;
    if (stepRunning) return;
    stepRunning = true;
    command();
    stepRunning = false;
  }
  int steps = 0;
  bool stepRunning = false;
};

// Seat 1: Anna (ordinary and seated, present); seat 2: Bo's, empty; seat 3:
// nobody's. Dan (4) is free and absent.
struct EditorData : test::DelegateDatabase {
  // A settings file of its own for each fixture, so column widths stored by one test can't change
  // the columns another test opens with.
  std::filesystem::path settings = test::MakeTempFolder("settings") / "QVControl.reg";
  EditorHost seatingHost;
  test::BoxRecorder boxes;
  std::unique_ptr<TEditSeatingForm> form;

  EditorData() {
    std::string error;
    EXPECT_TRUE(OpenSettingsRegistry(settings, error)) << error;
    host.editorExists = true;
    // The delegates get the numbers 1 to 4 in this order, and the tests below use those numbers
    // directly. AddSeat takes the seat, its unit, the ordinary delegate and the seated delegate,
    // so seat 2 belongs to Bo (2) with nobody sitting there.
    for (const char* name : {"Anna", "Bo", "Cai", "Dan"}) AddDelegate(name, "Berg");
    AddSeat(1, 1001, 1, 1);
    AddSeat(2, 1002, 2, QVariant());
    AddSeat(3, 1003);
    dm1->SetDelegatePresent(1, dm1->PresentYesText);
    dm1->SeatingTable.Refresh();
  }
  ~EditorData() {
    // The form must be gone before the registry closes. Left to the member's own destruction, it
    // would go only after this body has run.
    form.reset();
    CloseSettingsRegistry();
  }
  TEditSeatingForm& Form(ConferenceVerbs* engine = nullptr) {
    // The new form is built before the old one is destroyed, so for a moment both exist, and
    // anything the new form should read from the settings must be stored before this call.
    // References to the earlier form are dangling afterwards.
    form = std::make_unique<TEditSeatingForm>(nullptr, *dm1, host, seatingHost, engine);
    return *form;
  }
  // Moves the cursor of the seating table the form works on. A failed ASSERT here leaves this
  // helper alone, not the calling test, which goes on with the cursor wherever it is.
  void Seat(int seat) { ASSERT_TRUE(dm1->SeatingTable.Locate("SeatNumber", seat)) << seat; }
};

TEST(TEditSeatingForm, UpdateCommandsOffersByColumnConferenceAndSeat) {
  // The enabled state, in this order: ordinary delegate, no delegate,
  // microphone, speaker list, reply list, new seat, erase seat; the Place,
  // Remove and Place ordinary rows; substitute, leaving, move.
  const struct {
    // Read one string as an example: on seat 2 before a conference, "1011111 111 101" means that
    // emptying the seat is not offered, since nobody sits there, and neither is leaving, while
    // substitute and move are. With conference state 1, "1111100" for seat 1 shows that new seat
    // and erase seat are gone.
    const char* column;
    int state;
    int seat;
    const char* enabled;
  } cases[] = {
      {"DelegateNameLookup", 0, 1, "1111111 111 111"},         {"DelegateNameLookup", 0, 2, "1011111 111 101"},
      {"DelegateNameLookup", 0, 3, "0011111 111 101"},         {"DelegateNameLookup", 1, 1, "1111100 111 111"},
      {"DelegateNameLookup", 1, 3, "0011100 111 101"},         {"OrdinaryDelegateNameLookup", 0, 1, "0100011 110 000"},
      {"OrdinaryDelegateNameLookup", 0, 3, "0000011 110 000"}, {"OrdinaryDelegateNameLookup", 1, 2, "0100000 110 000"},
      {"DelegateOrganisationLookup", 0, 1, "0000011 000 000"}, {"DelegateOrganisationLookup", 1, 1, "0000000 000 000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " state " + std::to_string(c.state) + " seat " + std::to_string(c.seat));
    // Fresh data for each case, so a conference state or cursor left by one case can't colour the
    // next.
    EditorData data;
    data.host.status.SetConferenceState(c.state);
    TEditSeatingForm& form = data.Form();
    // The ordinary columns start hidden, and three of the cases select one of them.
    form.ShowOrdinaryColumns(true);
    data.Seat(c.seat);
    form.SelectField(c.column);
    std::string enabled;
    for (QAction* a : {form.OrdinaryDelegatePopupMenu, form.NoDelegatePopupMenu, form.ActivateMicrophonePopupMenu,
                       form.PlaceInSpeakerListPopupMenu, form.PlaceInReplyListPopupMenu, form.NewSeatPopupMenu,
                       form.EraseSeatPopupMenu})
      enabled += a->isEnabled() ? '1' : '0';
    enabled += ' ';
    for (QWidget* w :
         std::initializer_list<QWidget*>{form.PlaceRadioButton, form.RemoveRadioButton, form.PlaceOrdinaryRadioButton})
      enabled += w->isEnabled() ? '1' : '0';
    enabled += ' ';
    for (QWidget* w : std::initializer_list<QWidget*>{form.DelegateArriveSubstitutedRadioButton,
                                                      form.DelegateIsLeavingRadioButton, form.MoveDelegateRadioButton})
      enabled += w->isEnabled() ? '1' : '0';
    EXPECT_EQ(enabled, c.enabled);
    // Each main menu item follows its pop-up twin.
    EXPECT_EQ(form.OrdinaryDelegateMenu->isEnabled(), form.OrdinaryDelegatePopupMenu->isEnabled());
    EXPECT_EQ(form.EraseSeatMenu->isEnabled(), form.EraseSeatPopupMenu->isEnabled());
  }
}

// The floor commands wait for the central unit: each, by its menu item and
// its pop-up item alike, comes in as a step of the main window's and is not
// taken while one runs. The wait shows the busy cursor; the question before
// a key on a unit that holds a channel does not.
TEST(TEditSeatingForm, TheFloorCommandsAreStepsAndWaitUnderTheBusyCursor) {
  // The fake engine records its calls as text, and two hooks note the state of the cursor and the
  // step at the moment a request or a question comes. Checking after the command has returned
  // would be too late, since both are put back by then.
  EditorData data;
  test::FakeConferenceEngine engine;
  data.host.status.SetConferenceState(1);
  TEditSeatingForm& form = data.Form(&engine);
  data.Seat(1);
  form.SelectField("DelegateNameLookup");
  const auto busyCursor = [] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
  };
  std::vector<bool> requestsBusy, questionsBusy;
  engine.whileUnitRequested = [&] { requestsBusy.push_back(busyCursor() && data.seatingHost.stepRunning); };
  dialogseam::ScopedAnswerer answers([&](const dialogseam::BoxQuestion&) {
    // Pushes true when something is wrong: a busy cursor during the question, or no step around
    // it. The right outcome is therefore a single false, the opposite sense to requestsBusy, where
    // true is right.
    questionsBusy.push_back(busyCursor() || !data.seatingHost.stepRunning);
    return kModalYes;
  });
  const std::vector<QAction*> items = {form.ActivateMicrophoneMenu, form.ActivateMicrophonePopupMenu,
                                       form.PlaceInSpeakerListMenu, form.PlaceInSpeakerListPopupMenu,
                                       form.PlaceInReplyListMenu,   form.PlaceInReplyListPopupMenu};
  // Setting the flag by hand plays a step that is already running. All six triggers must then be
  // refused without reaching the engine, and the flag has to be cleared again by hand because no
  // RunAsStep call set it.
  data.seatingHost.stepRunning = true;
  for (QAction* item : items) item->trigger();
  EXPECT_EQ(engine.calls, std::vector<std::string>{}) << "taken inside a step";
  data.seatingHost.stepRunning = false;
  for (QAction* item : items) item->trigger();
  EXPECT_EQ(engine.calls,
            (std::vector<std::string>{"ActivateMicrophone 1001", "ActivateMicrophone 1001", "PlaceInSpeakerList 1001",
                                      "PlaceInSpeakerList 1001", "PlaceInReplyList 1001", "PlaceInReplyList 1001"}));
  // Six refused requests and six that ran.
  EXPECT_EQ(data.seatingHost.steps, 12);
  // On a unit that holds a channel, the question and then the key.
  data.seatingHost.channels[1] = 1001;
  form.ActivateMicrophoneMenu->trigger();
  // With the unit on a channel, a yes to the question turns the command into a key for the unit
  // instead of a second activation.
  EXPECT_EQ(engine.calls.back(), "SendUnitKey 1001 0");
  EXPECT_EQ(questionsBusy, std::vector<bool>{false}) << "the question shows the busy cursor or holds no step";
  // Seven requests: the six commands above and this key, each made under the wait cursor and
  // inside a step.
  EXPECT_EQ(requestsBusy, std::vector<bool>(7, true));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The words of a sentence row stand on one line: each label is centred on
// the row as the radio button's and the combo boxes' words are, not set at
// the row's top.
TEST(TEditSeatingForm, TheLabelsOfARowStandOnTheLineOfItsControlsWords) {
  EditorData data;
  TEditSeatingForm& form = data.Form();
  form.show();
  data.Seat(1);
  form.SelectField("DelegateNameLookup");
  QApplication::processEvents();
  // Each row pairs one control with the labels that must line up with it. The last row looks its
  // labels up by object name, so renaming one makes findChild return null and stops the test at
  // the ASSERT below.
  const struct {
    QWidget* control;
    std::vector<Label*> labels;
  } rows[] = {
      {form.PlaceRadioButton, {form.PlaceNamePane, form.PlaceAsLabel, form.PlaceSeatPane}},
      {form.RemoveRadioButton, {form.RemoveNamePane, form.RemoveFromLabel, form.RemoveSeatPane}},
      {form.SortingComboBox,
       {form.findChild<Label*>(QStringLiteral("DelegateTableControlLabel")),
        form.findChild<Label*>(QStringLiteral("SortingLabel")),
        form.findChild<Label*>(QStringLiteral("FilterOrganisationLabel"))}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.control->objectName().toStdString());
    for (Label* label : row.labels) {
      ASSERT_NE(label, nullptr);
      SCOPED_TRACE(label->Caption().toStdString());
      // Positions are relative to the parent widget, so the comparison means something just while
      // label and control share a parent. The tolerance of 1 allows for centres being rounded to
      // whole pixels when one height is odd and the other even.
      EXPECT_NEAR(label->geometry().center().y(), row.control->geometry().center().y(), 1);
      // Without this a label stretched over the full row height would pass the centre check even
      // with its words drawn at the top.
      EXPECT_EQ(label->height(), label->TextSize().height());
    }
  }
}

// Both pages, their panes filled with a long name: every caption the
// editor shows (as the automation lists them) is whole and none lies over
// another.
TEST(TEditSeatingForm, EveryCaptionOfBothPagesIsWholeAndApart) {
  EditorData data;
  TEditSeatingForm& form = data.Form();
  form.show();
  AutomationRunner runner{AutomationRunnerOptions{}};
  for (const bool conference : {false, true}) {
    SCOPED_TRACE(conference ? "attendance page" : "seating-list page");
    // The conference state is set before EnterConferenceMode, so the page is entered with the
    // state it belongs to.
    data.host.status.SetConferenceState(conference ? 1 : 0);
    if (conference) form.EnterConferenceMode();
    data.Seat(1);
    form.SelectField("DelegateNameLookup");
    // A name far longer than the fixture's own goes into the panes that show delegates, so that a
    // pane growing with its text would run into its neighbour here.
    for (Label* pane : {form.PlaceNamePane, form.SubstituteNamePane, form.LeavingNamePane, form.AnotherChosenPane,
                        form.MoveSourcePane, form.SubstituteDepartingPane})
      pane->SetCaption(QStringLiteral("Maximiliaan Vandermeulen-Oosterhuis"));
    QApplication::processEvents();
    struct Shown {
      QRect room, text;
      QString name;
    };
    std::vector<Shown> shown;
    // The reply is "ok " followed by entries separated by tabs. An entry's fields are separated by
    // blanks: the window, the control, four numbers for the room, four for the text, then the
    // caption.
    const QString reply = runner.RunLine(QStringLiteral("captions"));
    ASSERT_TRUE(reply.startsWith(QStringLiteral("ok "))) << reply.toStdString();
    for (const QString& entry : reply.mid(3).split(QLatin1Char('\t'))) {
      const QStringList f = entry.split(QLatin1Char(' '));
      // Ten fields come before the caption, and an empty caption still yields an eleventh, empty
      // field. A caption containing blanks is split into more fields, which is why it is joined
      // again from the tenth index on.
      ASSERT_GE(f.size(), 11);
      if (f[0] != QStringLiteral("EditSeatingForm")) continue;
      shown.push_back({QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt()),
                       QRect(f[6].toInt(), f[7].toInt(), f[8].toInt(), f[9].toInt()),
                       f[1] + " " + f.mid(10).join(' ')});
    }
    // Guards the loops below, which would pass without checking anything if the listing came back
    // empty.
    EXPECT_GT(shown.size(), 10u);
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_LE(shown[i].text.width(), shown[i].room.width()) << shown[i].name.toStdString();
      EXPECT_LE(shown[i].text.height(), shown[i].room.height()) << shown[i].name.toStdString();
      // Starting at i + 1 compares a pair once and never a caption with itself. The text
      // rectangles are compared and not the rooms, so rooms may overlap as long as the words stay
      // apart.
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[i].text.intersects(shown[j].text))
            << shown[i].name.toStdString() << " and " << shown[j].name.toStdString();
    }
  }
}

// On a screen of 1024x768 at a scale of 2 (512x384 of Qt's units) the
// editor's contents scroll: every control of both pages lies on the
// scrolled page with the room it needs, the delegate list a delegate is
// picked from among them, with a few of its rows.
TEST(TEditSeatingForm, OnASmallScreenEveryControlStaysOnTheScrolledPage) {
  const QRect smallScreen(0, 0, 512, 384);
  // Room for the window frame: 2 at the left, right and bottom, 12 at the top. The form's geometry
  // leaves the frame out, so the margins are added again before checking that the window lies
  // within the 512x384 area.
  const QMargins frame(2, 12, 2, 2);
  EditorData data;
  TEditSeatingForm& form = data.Form();
  form.show();
  FitInAreasScrolling(&form, {smallScreen}, frame);
  QApplication::processEvents();
  ASSERT_TRUE(smallScreen.contains(form.geometry().marginsAdded(frame))) << "the editor runs past the screen";
  ScrolledContents* scrolled = ScrolledContents::Find(&form);
  ASSERT_NE(scrolled, nullptr) << "the editor's contents do not scroll";
  QWidget* page = scrolled->widget();
  for (const bool conference : {false, true}) {
    SCOPED_TRACE(conference ? "attendance page" : "seating-list page");
    if (conference) {
      data.host.status.SetConferenceState(1);
      form.EnterConferenceMode();
    }
    QApplication::processEvents();
    int checked = 0;
    for (QWidget* control : page->findChildren<QWidget*>()) {
      // Unnamed widgets, top-level windows and controls hidden within the form, such as those on
      // the other tab page, are left out. A control that is merely scrolled out of sight still
      // counts as visible to the form, and those are the ones this test is about.
      if (control->objectName().isEmpty() || !control->isVisibleTo(&form) || control->isWindow()) continue;
      ++checked;
      // Measured on the scrolled page and not in the window, so the scroll position has no
      // influence on the result.
      const QRect place(control->mapTo(page, QPoint(0, 0)), control->size());
      EXPECT_TRUE(page->rect().contains(place)) << control->objectName().toStdString() << " lies past the page";
      // (A pane with no text yet may take no room.)
      const QSize needs = control->minimumSizeHint().expandedTo(QSize(0, 0));
      // expandedTo takes the larger of each dimension, so the size stays the same exactly when the
      // control is at least as wide and as high as it needs. A widget without a hint reports -1,
      // which the line above turns into 0.
      EXPECT_EQ(place.size().expandedTo(needs), place.size())
          << control->objectName().toStdString() << " is squeezed to " << place.width() << "x" << place.height()
          << " of " << needs.width() << "x" << needs.height();
    }
    EXPECT_GT(checked, 20);
    const TScDBGrid& list = form.DelegateWorkInSeatingListDBGrid->State();
    // The title row and three rows of data must fit, as a delegate is picked from this list before
    // a command is run.
    EXPECT_GE(form.DelegateWorkInSeatingListDBGrid->height(), list.TitleHeight() + 3 * list.DefaultRowHeight)
        << "the delegate list shows no rows to pick from";
  }
}

TEST(TEditSeatingForm, AttendancePageRunsTheCheckedRow) {
  EditorData data;
  data.host.status.SetConferenceState(1);
  TEditSeatingForm& form = data.Form();
  form.EnterConferenceMode();
  EXPECT_EQ(form.PageControl->currentWidget(), form.ConferenceTabSheet);
  EXPECT_FALSE(form.AllDelegatesOrdinaryMenu->isEnabled());
  data.Seat(1);
  form.SelectField("DelegateNameLookup");
  EXPECT_EQ(form.LeavingCaptionLabel->Caption(), "as departed");
  // The delegate list's cursor supplies the newcomer and the seating table's cursor the seat. Both
  // are set before the row is checked.
  ASSERT_TRUE(data.dm1->DelegateWorkInSeatingListTable.Locate("DelegateID", 4));
  form.DelegateArriveSubstitutedRadioButton->SetChecked(true);
  // The handler is called directly, as a click on the row would do, so that the form takes over
  // the newly checked row before its state is examined.
  form.DelegateArriveSubstitutedRadioButtonClick();
  EXPECT_TRUE(form.DelegateArriveSubstitutedCheckBoxOne->isEnabled()) << "Dan is absent";
  form.DelegateArriveSubstitutedCheckBoxOne->SetChecked(true);
  EXPECT_TRUE(form.AttendancePanelExecuteButton->isEnabled());
  form.AttendancePanelExecuteButtonClick();
  EXPECT_EQ(data.Db("Seating.DB", "SELECT DelegateID FROM Seating WHERE SeatNumber = 1"), "4\n");
  // Replacing Anna logs two events in order: she was present and so departs, and Dan, who was
  // absent, arrives because his box is ticked.
  EXPECT_EQ(data.Db("DelegateLog.DB", "SELECT group_concat(DelegateID || EventType, ',') FROM DelegateLog"),
            "1Departed,4Arrived\n");
  EXPECT_FALSE(form.DelegateArriveSubstitutedRadioButton->Checked());

  // The move: checked on seat 1, executed on seat 3; Execute stays off on the source.
  form.MoveDelegateRadioButton->SetChecked(true);
  // Checking the row fixes seat 1 as the source. The target is whatever seat the cursor stands on
  // later, so Execute has to wait until the cursor moves away.
  form.DelegateArriveSubstitutedRadioButtonClick();
  EXPECT_FALSE(form.AttendancePanelExecuteButton->isEnabled()) << "the cursor is still on the source";
  data.Seat(3);
  form.UpdateCommands();
  EXPECT_EQ(form.MoveTargetPane->Caption(), "3");
  EXPECT_TRUE(form.AttendancePanelExecuteButton->isEnabled());
  form.AttendancePanelExecuteButtonClick();
  // Dan has gone from seat 1 to seat 3, and seat 2 was empty from the start, which gives "-,-,4".
  EXPECT_EQ(data.Db("Seating.DB", "SELECT group_concat(ifnull(DelegateID, '-'), ',') FROM Seating"), "-,-,4\n");

  // A seat edit left open in the grid: nothing runs.
  data.Seat(2);
  form.UpdateCommands();
  // Seat 2 is empty, so leaving is not offered there. Forcing the button on lets Execute get as
  // far as the check for an open edit, which is what this part is about.
  form.DelegateIsLeavingRadioButton->setEnabled(true);
  form.DelegateIsLeavingRadioButton->SetChecked(true);
  // The edit is held open just for the click and cancelled right after it, so the message box is
  // the one trace it leaves.
  data.dm1->SeatingTable.Edit();
  form.AttendancePanelExecuteButtonClick();
  data.dm1->SeatingTable.Cancel();
  EXPECT_EQ(data.boxes.Texts(),
            std::vector<std::string>{"The seating list is being edited manually,\r\ncomplete this editing first!"});
}

TEST(TEditSeatingForm, ColumnWidthsAreStoredWithMinusOneForAHiddenColumn) {
  EditorData data;
  {
    TEditSeatingForm& form = data.Form();
    // The count of 7 depends on the ordinary and unit columns being hidden. Showing one of them by
    // default would also change what is stored for it below.
    EXPECT_EQ(form.SeatingDBGrid->State().Columns().size(), 7u) << "ordinary and unit columns start hidden";
    // Without stored widths every column opens wide enough for its title.
    for (TScDBGridWidget* grid : {form.SeatingDBGrid, form.DelegateWorkInSeatingListDBGrid})
      for (const TScGridColumn& c : grid->State().Columns())
        EXPECT_GE(c.width, grid->State().WidthForTitle(c.title)) << c.fieldName;
    form.SeatingDBGrid->State().SetColumnWidth(0, 55);
    // Saving shows the ordinary columns first, so they store a real width of 64, while the unit
    // column stays hidden and stores -1.
    form.SaveColumnWidths();
    EXPECT_EQ(ReadRegistryInteger("EditSeatingFieldWidthSeatNumber", 0), 55);
    EXPECT_EQ(ReadRegistryInteger("EditSeatingFieldWidthDelegateUnitID", 0), -1);
    EXPECT_EQ(ReadRegistryInteger("EditSeatingFieldWidthOrdinaryDelegateNameLookup", 0), 64)
        << "the ordinary columns are shown before saving";
    EXPECT_EQ(ReadRegistryInteger("EditSeatingDelegateTableFieldWidthRegion", 0), 100);
  }
  TEditSeatingForm& again = data.Form();
  // The unit column has to be shown before the loop, or the loop would not meet it and its width
  // would go unchecked.
  again.ShowUnitIDColumn(true);
  for (const TScGridColumn& c : again.SeatingDBGrid->State().Columns()) {
    if (c.fieldName == "SeatNumber") {
      EXPECT_EQ(c.width, 55);
    }
    if (c.fieldName == "DelegateUnitID") {
      EXPECT_EQ(c.width, 64) << "-1 keeps the default width";
    }
  }
}

TEST(TEditSeatingForm, NameSearchWrapsAndSaysWhenDone) {
  EditorData data;
  TEditSeatingForm& form = data.Form();
  // The search begins after seat 2, finds nobody at seat 3, goes on from the top and reaches Anna
  // at seat 1. The lower-case text matches because Match case is still off.
  data.Seat(2);
  form.FindDialog->SetFindText("anna");
  form.FindDialogFind();
  EXPECT_EQ(data.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 1) << "wrapped past the last seat";
  EXPECT_EQ(form.SelectedField(), "DelegateNameLookup");
  // Anna sits at the start seat now and nowhere else. The search goes once round, does not look at
  // its start, and so reports that it is done.
  form.FindDialogFind();
  EXPECT_EQ(data.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 1) << "the start seat is not looked at";
  EXPECT_EQ(data.boxes.Texts(), std::vector<std::string>{"Search done"});
  form.FindDialog->MatchCaseCheckBox->SetChecked(true);
  data.Seat(3);
  // With Match case on, "anna" no longer matches "Anna". The cursor stays on seat 3 and a second
  // box appears.
  form.FindDialogFind();
  EXPECT_EQ(data.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 3);
  EXPECT_EQ(data.boxes.Texts().size(), 2u);
  // Bo owns seat 2 but does not sit there: found only with Show > Ordinary.
  form.FindDialog->SetFindText("Bo");
  // Searching covers the shown columns only, so Bo gives a third box here. Once the ordinary
  // columns are shown, the same text is found at seat 2 and the selection moves to the ordinary
  // name column.
  form.FindDialogFind();
  EXPECT_EQ(data.boxes.Texts().size(), 3u);
  form.ShowOrdinaryMenu->setChecked(true);
  form.ShowOrdinaryMenuClick();
  form.FindDialogFind();
  EXPECT_EQ(data.dm1->SeatingTable.FieldByName("SeatNumber").toInt(), 2);
  EXPECT_EQ(form.SelectedField(), "OrdinaryDelegateNameLookup");
}

TEST(TEditSeatingForm, FiltersSwitchOnWithAnyEntryAndOffWithAllEmpty) {
  EditorData data;
  // The organisations are added before the form is made, and the form's list must then hold an
  // empty entry first and the two names after it. Index 2 is therefore South.
  for (const char* name : {"North", "South"}) {
    data.dm1->OrganisationTable.Append();
    data.dm1->OrganisationTable.SetFieldValue("OrganisationName", QString(name));
    data.dm1->OrganisationTable.Post();
  }
  TEditSeatingForm& form = data.Form();
  EXPECT_EQ(form.FilterOrganisationComboBox->Items(), (QStringList{"", "North", "South"}));
  Table& delegates = data.dm1->DelegateWorkInSeatingListTable;
  form.FilterOrganisationComboBox->SetItemIndex(2);
  form.FilterOrganisationComboBoxChange();
  EXPECT_TRUE(delegates.Filtered());
  form.FilterRegionComboBox->SetItemIndex(0);
  // The organisation list's handler is called for the region as well. The region stands on its
  // empty entry, but South is still chosen, so the filter must stay on.
  form.FilterOrganisationComboBoxChange();
  EXPECT_TRUE(delegates.Filtered()) << "one list off an empty entry is enough";
  form.FilterOrganisationComboBox->SetItemIndex(0);
  form.FilterOrganisationComboBoxChange();
  EXPECT_FALSE(delegates.Filtered());
  // Index 2 of the sorting list selects the table's index by first name, so reordering the entries
  // of the list would change which index this picks.
  form.SortingComboBox->SetItemIndex(2);
  form.SortingComboBoxChange();
  EXPECT_EQ(delegates.IndexName(), "byFirstName");
}

TEST(TEditSeatingForm, SeatsBeyondTheVotingLimitDrawNoVoteAndHideTheirPosition) {
  EditorData data;
  data.Seat(1);
  {
    // The seat checks are switched off for this one post and come back when the block ends, so the
    // rest of the test runs with them on.
    FlagRestorer checksOff(data.dm1->SeatValidationEnabled, false);
    data.dm1->SeatingTable.Edit();
    data.dm1->SeatingTable.SetFieldValue("Voting", QString("Yes"));
    data.dm1->SeatingTable.Post();
  }
  // Builds a new form for the given limit and samples one pixel of seat 1's Votes cell, halfway
  // across and 5 below its top. If the column were not found, votes would stay -1 and the cell
  // would be meaningless, so the column must be among those shown at the start.
  auto voteMark = [&](int limit) {
    data.host.noVoteFrom = limit;
    TEditSeatingForm& form = data.Form();
    form.resize(760, 620);
    form.show();
    QApplication::processEvents();
    const QImage image = form.SeatingDBGrid->grab().toImage();
    int votes = -1;
    const auto columns = form.SeatingDBGrid->State().Columns();
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].fieldName == "Voting") votes = static_cast<int>(i);
    const Rect cell = form.SeatingDBGrid->State().CellRect(0, votes);
    return test::PixelAt(image, (cell.left + cell.right) / 2, cell.top + 5);
  };
  EXPECT_EQ(voteMark(0), 0x008000u) << "voting seat: the green yes picture";
  // Colours hold red in the lowest byte, so 0x0000FF is red. The stored value is still Yes; what
  // changed is the limit of 1, which seat 1 is beyond.
  EXPECT_EQ(voteMark(1), 0x0000FFu) << "beyond the limit: always the red no picture";

  // Typing: refused in Votes, and in Position only beyond the limit.
  TEditSeatingForm& form = *data.form;
  const struct {
    const char* field;
    int limit;
    char32_t key;
    bool kept;
  } keys[] = {{"Voting", 0, U'1', false},
              {"Voting", 0, 27, true},
              {"CameraPreset", 0, U'7', true},
              {"CameraPreset", 1, U'7', false},
              {"DelegateUnitID", 1, U'7', true}};
  form.ShowUnitIDColumn(true);
  for (const auto& k : keys) {
    SCOPED_TRACE(std::string(k.field) + " limit " + std::to_string(k.limit));
    data.host.noVoteFrom = k.limit;
    form.SelectField(k.field);
    char32_t key = k.key;
    form.SeatingDBGridKeyPress(key);
    EXPECT_EQ(key != 0, k.kept);
    int del = Qt::Key_Delete;
    form.SeatingDBGridKeyDown(del);
    // Delete follows its own rule, apart from the character tried before it: it is refused in
    // Votes whatever the limit, refused in Position beyond the limit, and let through for the
    // unit.
    EXPECT_EQ(del != 0,
              std::string(k.field) == "DelegateUnitID" || (std::string(k.field) == "CameraPreset" && k.limit == 0));
  }
}

// What the window shows on the screen now, as the operator sees it: the
// window system's copy of its last paint, not a paint made for the test.
QImage OnScreen(QWidget& widget, const Rect& area) {
  // grabWindow counts from the window's corner, so the cell's place within the widget is converted
  // first. The common image format at the end keeps a difference in pixel format from counting as
  // a difference in the picture.
  const QPoint at = widget.mapTo(widget.window(), QPoint(area.left, area.top));
  return widget.window()
      ->screen()
      ->grabWindow(widget.window()->winId(), at.x(), at.y(), area.Width(), area.Height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

TEST(TEditSeatingForm, APresenceTheReaderChangesShowsInTheOpenEditorAtOnce) {
  EditorData data;
  // A line from this terminal counts as a departure; the line from NorthGate below counts as an
  // arrival.
  data.host.departureTerminal = "Exit";
  data.AddSeat(4, 1004, 4, 4);  // Dan, seated and absent
  // The reader knows delegates by their identity number and not by their DelegateID, so Anna and
  // Dan need one before the lines can find them.
  for (const auto& [delegate, identity] : {std::pair{1, 501}, std::pair{4, 504}}) {
    ASSERT_TRUE(data.dm1->DelegateTable.Locate("DelegateID", delegate));
    data.dm1->DelegateTable.Edit();
    data.dm1->DelegateTable.SetFieldValue("IDNumber", identity);
    data.dm1->DelegateTable.Post();
  }
  TEditSeatingForm& form = data.Form();
  form.resize(760, 620);
  form.show();
  // Until the window is exposed there is no painted content on the screen to compare with.
  ASSERT_EQ(WaitProcessingEvents([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }, nullptr,
                                 std::chrono::seconds(5)),
            WaitResult::Done);
  TScDBGrid& grid = form.SeatingDBGrid->State();
  int present = -1;
  for (size_t i = 0; i < grid.Columns().size(); ++i)
    if (grid.Columns()[i].fieldName == "DelegatePresentLookup") present = static_cast<int>(i);
  ASSERT_GE(present, 0);
  const int seatField = data.dm1->SeatingTable.FieldIndex("SeatNumber");
  // Finds the cell through the table's rows, as a seat's number need not match its row. An unknown
  // seat records a failure and returns an empty rectangle, so the test goes on to its other
  // checks.
  auto cellOfSeat = [&](int seat) {
    for (int row = 0; row < data.dm1->SeatingTable.RecordCount(); ++row)
      if (data.dm1->SeatingTable.ValueAt(row, seatField).toInt() == seat) return grid.CellRect(row, present);
    ADD_FAILURE() << "no row of seat " << seat;
    return Rect{};
  };
  // Has the grid paint itself afresh, independent of what is on the screen. Comparing it with
  // OnScreen tells whether the screen is up to date.
  auto drawnNow = [&](int seat) {
    const Rect cell = cellOfSeat(seat);
    return form.SeatingDBGrid->grab()
        .toImage()
        .copy(cell.left, cell.top, cell.Width(), cell.Height())
        .convertToFormat(QImage::Format_RGB32);
  };
  QApplication::processEvents();
  const QImage annaBefore = OnScreen(*form.SeatingDBGrid, cellOfSeat(1));
  const QImage danBefore = OnScreen(*form.SeatingDBGrid, cellOfSeat(4));
  // Both ways of taking the picture must agree before the change. Otherwise a mismatch afterwards
  // could come from the method and say nothing about a missing repaint.
  ASSERT_EQ(annaBefore, drawnNow(1));
  ASSERT_EQ(danBefore, drawnNow(4));

  // The reader's lines: Anna leaves, Dan arrives. Nothing touches the grid.
  std::vector<line_information> lines(2);
  lines[0].identityNumber = 501;
  lines[0].terminalName = "Exit";
  lines[1].identityNumber = 504;
  lines[1].terminalName = "NorthGate";
  data.dm1->ApplyAttendanceLines(lines);
  QApplication::processEvents();
  ASSERT_EQ(data.Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM Delegate WHERE DelegateID IN (1, 4)"),
            "No,Yes\n");
  for (const auto& [seat, before] : {std::pair{1, annaBefore}, std::pair{4, danBefore}}) {
    SCOPED_TRACE("seat " + std::to_string(seat));
    const QImage shown = OnScreen(*form.SeatingDBGrid, cellOfSeat(seat));
    // Two conditions are needed: the screen differs from before, so a repaint took place, and it
    // equals a fresh paint, so the repaint showed the new state.
    EXPECT_NE(shown, before) << "the change is on the screen";
    EXPECT_EQ(shown, drawnNow(seat)) << "as the grid draws it now";
  }
}

// The engine on the simulated central unit: the seat's unit gets the floor,
// is switched off after the question, and a placement reaches the speaker
// list.
TEST(TEditSeatingForm, ControlCommandsReachTheEngine) {
  EditorData data;
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
  rig.AddVoters({{1, 1001}, {2, 1002}, {3, 1003}});
  // The engine runs by itself here, so the test makes no passes and waits for notices instead.
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Running).Ok());
  ConferenceController& engine = rig.Engine();
  rig.Host().status.SetConferenceState(1);
  engine.Activate();
  TEditSeatingForm& form = data.Form(&engine);
  // Waits up to 8 seconds while events are processed. It counts the notices since the rig started,
  // so a text that had already been reported would end the wait at once; each text waited for
  // below is a different one.
  auto wait = [&](const std::string& notice) {
    return WaitProcessingEvents([&] { return rig.Host().CountPrefix(notice) > 0; }, nullptr, 8s) == WaitResult::Done;
  };
  data.Seat(1);
  form.SelectField("DelegateNameLookup");
  form.ActivateMicrophoneMenu->trigger();
  EXPECT_TRUE(wait("NotifyChannelChanged 1 1001"));
  // The seating host does not learn of channels from the engine. The test enters the unit by hand
  // so that the form finds it on a channel and asks its question.
  data.seatingHost.channels[1] = 1001;
  data.boxes.answers = {kModalYes};
  form.ActivateMicrophoneMenu->trigger();
  EXPECT_EQ(data.boxes.Texts(), std::vector<std::string>{"The microphone is already active, shut it down?"});
  EXPECT_TRUE(wait("NotifyChannelChanged 1 0"));
  // The engine has closed the channel, but the host's array still names unit 1001, and the form
  // goes by the host. Hence the refusal.
  form.PlaceInSpeakerListMenu->trigger();
  EXPECT_EQ(data.boxes.Texts().back(), "Not possible when the units microphone is active!");
  // Unit 1003 is on no channel, so the same command now goes through to the engine.
  data.Seat(3);
  form.UpdateCommands();
  form.PlaceInSpeakerListMenu->trigger();
  EXPECT_TRUE(wait("NotifySpeakerListChanged"));
  engine.Deactivate();
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

TEST(TEditSeatingForm, SeatCallOutNamesEachSeatOnTheDisplay) {
  EditorData data;
  std::vector<QString> welcome;
  // The writer keeps a reference to the local list and is shared beyond this test, so it has to be
  // taken off again at the end, before the list is destroyed.
  SetWelcomeLineWriter([&](const QString& text) { welcome.push_back(text); });
  TEditSeatingForm& form = data.Form();
  // The cursor starts on the last seat to show that the call-out goes to the first seat by itself.
  data.Seat(3);
  form.ShowRollCallButtonClick();
  EXPECT_EQ(form.ShowRollCallButton->Caption(), "End Roll Call");
  EXPECT_EQ(form.SelectedField(), "DelegateNameLookup");
  EXPECT_EQ(welcome.back(), "Seat 1: Anna Berg") << "the call-out starts at the first seat";
  form.SeatingTableDBNavigator->Click(SeatNavigator::nbNext);
  // Nobody sits at seat 2, so the seat is announced with nothing after the colon, although Bo is
  // its ordinary delegate.
  EXPECT_EQ(welcome.back(), "Seat 2: ");
  form.ShowRollCallButtonClick();
  // Ending the roll call writes an empty line, which clears the last seat from the display.
  EXPECT_EQ(welcome.back(), QString());
  EXPECT_EQ(form.ShowRollCallButton->Caption(), "Start Roll Call");
  EXPECT_FALSE(form.SeatingTableDBNavigator->isEnabled());
  SetWelcomeLineWriter({});
}

void Key(QWidget& target, int key) {
  // Sent straight to the widget and handled before sendEvent returns, so it depends neither on the
  // focus nor on the event loop. No key release follows.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&target, &press);
}

TEST(TEditSeatingForm, TheNameColumnsPickADelegateFromADropDownOfAllDelegatesAsPlaceDoes) {
  // Beside Anna (seat 1), Bo (ordinary of seat 2), Cai and Dan: a second Dan.
  const struct {
    const char* column;
    int conference;
    int seat;
    const char* name;   // picked, or typed when it starts with '>'
    int occurrence;     // which entry of that name
    const char* after;  // the seat's OrdinaryDelegateID|DelegateID afterwards
    const char* box;
  } cases[] = {
      {"DelegateNameLookup", 0, 3, "Cai Berg", 0, "|3", ""},
      {"DelegateNameLookup", 0, 2, "Anna Berg", 0, "2|", "Delegate is already used at seat 1!"},
      {"DelegateNameLookup", 0, 1, "Anna Berg", 0, "1|1", ""},  // the seat's own delegate: nothing to do
      {"DelegateNameLookup", 0, 1, "Dan Berg", 1, "1|5", ""},   // the second Dan, by his place in the list
      {"DelegateNameLookup", 0, 2, ">Dan Berg", 0, "2|4", ""},  // typed: the first of that name
      {"DelegateNameLookup", 1, 3, "Dan Berg", 0, "|4", ""},
      {"OrdinaryDelegateNameLookup", 0, 3, "Bo Berg", 0, "|", "Ordinary delegate is already used at seat 2!"},
      {"OrdinaryDelegateNameLookup", 0, 3, "Dan Berg", 1, "5|", ""},
      {"OrdinaryDelegateNameLookup", 1, 3, "Cai Berg", 0, "|",
       "Ordinary delegate can not be editet during a conference!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " seat " + std::to_string(c.seat) + " " + c.name);
    EditorData data;
    // The second Dan gets number 5. He differs from the first by that number alone, so the result
    // shows which of the two list entries was taken.
    ASSERT_EQ(data.AddDelegate("Dan", "Berg"), 5);
    data.host.status.SetConferenceState(c.conference);
    TEditSeatingForm& form = data.Form();
    form.show();
    // The list opens locked, and without this F2 would not open an editor on the cell.
    form.LockSeatingTableMenu->setChecked(false);
    form.LockSeatingTableMenuClick();
    form.ShowOrdinaryColumns(true);
    data.Seat(c.seat);
    form.SelectField(c.column);
    TScDBGridWidget& grid = *form.SeatingDBGrid;
    Key(grid, Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    TScEdit& editor = *grid.InplaceEditor();
    EXPECT_TRUE(editor.State().ShowDropButton());
    if (c.name[0] == '>') {
      editor.State().SetText(c.name + 1);
    } else {
      Key(editor, Qt::Key_F4);
      QListWidget* list = grid.PickListWindow();
      ASSERT_NE(list, nullptr);
      QStringList entries;
      for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
      EXPECT_EQ(entries.join(','), "Anna Berg,Bo Berg,Cai Berg,Dan Berg,Dan Berg") << "every delegate, by name";
      // indexOf gives the first entry of that name and occurrence counts on from there: the Dans
      // stand at 3 and 4, so occurrence 1 picks entry 4, which is delegate 5.
      const int entry = static_cast<int>(entries.indexOf(QString::fromUtf8(c.name))) + c.occurrence;
      // Emitting the signal stands in for a click on the entry. Return then stores the choice.
      emit list->itemClicked(list->item(entry));
    }
    Key(editor, Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(data.Db("Seating.DB",
                      "SELECT ifnull(OrdinaryDelegateID, '') || '|' || ifnull(DelegateID, '') FROM "
                      "Seating WHERE SeatNumber = " +
                          std::to_string(c.seat)),
              std::string(c.after) + "\n");
    EXPECT_EQ(data.boxes.Texts(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
  }
}

TEST(TEditSeatingForm, ANameNoDelegateHasIsRefusedAndTheOrganisationAndFunctionFollowTheName) {
  EditorData data;
  TEditSeatingForm& form = data.Form();
  form.show();
  form.LockSeatingTableMenu->setChecked(false);
  form.LockSeatingTableMenuClick();
  data.Seat(3);
  form.SelectField("DelegateNameLookup");
  TScDBGridWidget& grid = *form.SeatingDBGrid;
  Key(grid, Qt::Key_F2);
  ASSERT_TRUE(grid.EditorMode());
  grid.InplaceEditor()->State().SetText("Eve Berg");
  Key(*grid.InplaceEditor(), Qt::Key_Return);
  EXPECT_TRUE(grid.EditorMode()) << "the text typed stays for correction";
  EXPECT_EQ(grid.InplaceEditor()->text(), QStringLiteral("Eve Berg"));
  // Escape gives up the refused text and leaves the grid free for the next part.
  Key(*grid.InplaceEditor(), Qt::Key_Escape);
  // Emptied: the seat keeps its delegate (No delegate empties a seat).
  data.Seat(1);
  Key(grid, Qt::Key_F2);
  grid.InplaceEditor()->State().SetText("");
  Key(*grid.InplaceEditor(), Qt::Key_Return);
  EXPECT_FALSE(grid.EditorMode());
  // Neither the unknown name nor the emptied cell has written anything: Anna is still at seat 1
  // and seats 2 and 3 are still empty.
  EXPECT_EQ(data.Db("Seating.DB",
                    "SELECT group_concat(SeatNumber || ':' || ifnull(DelegateID, ''), ',') FROM "
                    "Seating"),
            "1:1,2:,3:\n");
  for (const char* column : {"DelegateOrganisationLookup", "DelegateFunctionLookup"}) {
    SCOPED_TRACE(column);
    form.SelectField(column);
    // F2 must open no editor in these columns although the list is unlocked, since their text
    // comes from the delegate chosen by name.
    Key(grid, Qt::Key_F2);
    EXPECT_FALSE(grid.EditorMode());
  }
}

TEST(TEditSeatingForm, GridEditsAreCheckedAndTheirMessagesLogged) {
  EditorData data;
  const std::filesystem::path log = test::MakeTempFolder("dialogs") / "dialogs.log";
  // The variable names the file to which the dialogs' texts are written. It belongs to the whole
  // process, so the guard below removes it on every way out of the test, a failed ASSERT included.
  qputenv("VANDREL_DIALOG_LOG", QByteArray::fromStdString(log.string()));
  struct Unset {
    ~Unset() { qunsetenv("VANDREL_DIALOG_LOG"); }
  } unset;
  TEditSeatingForm& form = data.Form();
  EXPECT_TRUE(form.SeatingDBGrid->State().ReadOnly) << "the seating list starts locked";
  form.LockSeatingTableMenu->setChecked(false);
  form.LockSeatingTableMenuClick();
  EXPECT_FALSE(form.SeatingDBGrid->State().ReadOnly);
  form.ShowUnitIDColumn(true);
  int unitColumn = -1;
  const auto columns = form.SeatingDBGrid->State().Columns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].fieldName == "DelegateUnitID") unitColumn = static_cast<int>(i);
  const std::string before =
      data.Db("Seating.DB", "SELECT group_concat(SeatNumber || ':' || DelegateUnitID, ',') FROM Seating");
  const struct {
    // One edit for each refusal: 501 and 0 lie outside 1 to 500, 2 is the number of another seat,
    // and unit 1002 belongs to seat 2.
    int column;
    const char* text;
  } edits[] = {{0, "501"}, {0, "0"}, {0, "2"}, {unitColumn, "1002"}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.text);
    data.Seat(1);
    // A refused edit may leave by an exception. It is swallowed because the verdict comes from the
    // database and the log, not from how the call ended.
    try {
      form.SeatingDBGrid->State().SetCellText(0, e.column, QString::fromLatin1(e.text));
    } catch (...) {
    }
    // An edit still open would carry the refused value into the next case.
    if (data.dm1->SeatingTable.GetState() != Table::State::Browse) data.dm1->SeatingTable.Cancel();
    EXPECT_EQ(data.Db("Seating.DB", "SELECT group_concat(SeatNumber || ':' || DelegateUnitID, ',') FROM Seating"),
              before);
  }
  const QStringList lines = QString::fromUtf8(FileText(log)).split('\n', Qt::SkipEmptyParts);
  // One line for each edit, in order. An extra box or a missing one shifts the lines, so the count
  // is checked before they are read by index.
  ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].contains("\tEnter at seat number between 1 and 500\t")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains("\tEnter at seat number between 1 and 500\t"));
  EXPECT_TRUE(lines[2].contains("\tThe seat number is already used!\t"));
  EXPECT_TRUE(lines[3].contains("\tUnit-ID is already used by seat 2!\t")) << lines[3].toStdString();
}

// A new seat (Insert in the grid, as New seat adds it) with a delegate's name
// picked in its name column: the seat is checked as any seat before it is
// stored, and the delegate placed on it once it is.
TEST(TEditSeatingForm, ANamePickedInANewSeatStoresTheSeatOnlyWhenItsChecksPass) {
  const struct {
    // The number and the position are what the operator has typed before picking the name. Just
    // the last case has both filled in and an unused number, so it alone ends with a fourth seat,
    // and with Dan (4) on it.
    const char* what;
    QVariant number;
    QVariant position;
    const char* box;     // the one box, or none
    const char* stored;  // the seats afterwards: number:delegate
  } cases[] = {
      {"no number", QVariant(), QVariant(), "Enter at seat number between 1 and 500", "1:1,2:,3:"},
      {"a number used", 2, 2, "The seat number is already used!", "1:1,2:,3:"},
      {"no camera position", 4, QVariant(), "Valid position number is 1 or higher", "1:1,2:,3:"},
      {"a whole seat", 4, 4, "", "1:1,2:,3:,4:4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorData data;
    TEditSeatingForm& form = data.Form();
    form.show();
    form.LockSeatingTableMenu->setChecked(false);
    form.LockSeatingTableMenuClick();
    TScDBGridWidget& grid = *form.SeatingDBGrid;
    data.Seat(3);
    // In the name column already: leaving the seat number's column would
    // post the seat by itself.
    form.SelectField("DelegateNameLookup");
    Key(grid, Qt::Key_Insert);
    Table& seats = data.dm1->SeatingTable;
    ASSERT_EQ(seats.GetState(), Table::State::Insert);
    // What the operator typed into the new seat's cells.
    seats.SetFieldValue("SeatNumber", c.number);
    seats.SetFieldValue("CameraPreset", c.position);
    Key(grid, Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    TScEdit& editor = *grid.InplaceEditor();
    Key(editor, Qt::Key_F4);
    QListWidget* list = grid.PickListWindow();
    ASSERT_NE(list, nullptr);
    // The fixture has a single Dan here, so an exact match must give one entry.
    const QList<QListWidgetItem*> dan = list->findItems(QStringLiteral("Dan Berg"), Qt::MatchExactly);
    ASSERT_EQ(dan.size(), 1);
    emit list->itemClicked(dan.front());
    Key(editor, Qt::Key_Return);
    // The subquery fixes the order of the seats. A seat stored without a number would come first,
    // as 0, so a row written by mistake would be visible at once.
    EXPECT_EQ(data.Db("Seating.DB",
                      "SELECT group_concat(SeatNumber || ':' || ifnull(DelegateID, ''), ',') FROM "
                      "(SELECT * FROM Seating ORDER BY ifnull(SeatNumber, 0))"),
              std::string(c.stored) + "\n");
    EXPECT_EQ(data.boxes.Texts(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    if (*c.box) {
      // A refusal must keep both the open insert and the name in its cell, so the operator can
      // complete the seat without picking the delegate again.
      EXPECT_EQ(seats.GetState(), Table::State::Insert) << "the seat stays to be completed";
      EXPECT_TRUE(grid.EditorMode()) << "the name picked stays in its cell";
    }
  }
}

// While a conference runs New seat is not offered, and neither do Insert or
// Down on the last seat add one.
TEST(TEditSeatingForm, NoKeyAddsASeatWhereNewSeatIsRefused) {
  EditorData data;
  data.host.status.SetConferenceState(1);
  TEditSeatingForm& form = data.Form();
  form.show();
  form.LockSeatingTableMenu->setChecked(false);
  form.LockSeatingTableMenuClick();
  form.UpdateCommands();
  EXPECT_FALSE(form.NewSeatMenu->isEnabled());
  TScDBGridWidget& grid = *form.SeatingDBGrid;
  // The cursor has to stand on the last seat, because anywhere else Down would simply move on and
  // prove nothing.
  data.Seat(3);
  for (int key : {Qt::Key_Insert, Qt::Key_Down}) {
    SCOPED_TRACE(key);
    Key(grid, key);
    // The table must not even begin an insert; an empty row opened and later dropped would escape
    // the count in the database.
    EXPECT_EQ(data.dm1->SeatingTable.GetState(), Table::State::Browse);
    EXPECT_EQ(grid.Rows(), 3);
  }
  EXPECT_EQ(data.Db("Seating.DB", "SELECT COUNT(*) FROM Seating"), "3\n");
  EXPECT_EQ(data.boxes.Texts(), std::vector<std::string>{});
}

// The row's commands post a seat with the seat checks off; on a seat not yet
// stored, or stored without a number the table takes (a database of an older
// version), they refuse with the seat table's own words and store nothing.
// On a stored seat they work as ever. Run by clicks on the row's radio
// button and Execute.
TEST(TEditSeatingForm, TheRowsCommandsWriteOnlyAStoredSeatWithANumber) {
  // New is a row being inserted and not yet stored. NoNumber and Number501 are stored rows whose
  // number the checks would refuse today, and Stored is seat 3 as the fixture made it.
  enum Seat { New, NoNumber, Number501, Stored };
  const struct {
    const char* what;
    Seat seat;
    const char* field;  // the column the command works on
    // A pointer to the form's member, as the form doesn't exist yet when the table is written. It
    // is resolved for each case's own form further down. Place serves both name columns, and the
    // selected column decides which delegate is meant.
    RadioButton* TEditSeatingForm::*command;
    const char* box;     // the one box, or none
    const char* stored;  // the seats afterwards: number:delegate:ordinary
  } cases[] = {
      {"Place on a new seat", New, "DelegateNameLookup", &TEditSeatingForm::PlaceRadioButton,
       "The seat must be save before if can be edited!", "1:1:1,2::2,3::"},
      {"Place ordinary on a new seat", New, "OrdinaryDelegateNameLookup", &TEditSeatingForm::PlaceRadioButton,
       "The seat must be save before if can be edited!", "1:1:1,2::2,3::"},
      {"Remove on a new seat", New, "DelegateNameLookup", &TEditSeatingForm::RemoveRadioButton,
       "The seat must be save before if can be edited!", "1:1:1,2::2,3::"},
      {"Place on a seat without a number", NoNumber, "DelegateNameLookup", &TEditSeatingForm::PlaceRadioButton,
       "Enter at seat number between 1 and 500", "::,1:1:1,2::2"},
      {"Remove on seat 501", Number501, "DelegateNameLookup", &TEditSeatingForm::RemoveRadioButton,
       "Enter at seat number between 1 and 500", "1:1:1,2::2,501::"},
      {"Place on a stored seat", Stored, "DelegateNameLookup", &TEditSeatingForm::PlaceRadioButton, "",
       "1:1:1,2::2,3:4:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditorData data;
    TEditSeatingForm& form = data.Form();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.LockSeatingTableMenu->setChecked(false);
    form.LockSeatingTableMenuClick();
    form.ShowOrdinaryMenu->setChecked(true);
    form.ShowOrdinaryMenuClick();
    Table& seats = data.dm1->SeatingTable;
    data.Seat(3);
    if (c.seat == NoNumber || c.seat == Number501) {
      // Stored before the checks held, as an older database may have it.
      FlagRestorer checksOff(data.dm1->SeatValidationEnabled, false);
      seats.Edit();
      seats.SetFieldValue("SeatNumber", c.seat == NoNumber ? QVariant() : QVariant(501));
      seats.Post();
    }
    // Selected before Insert, for the reason given in the test of new seats: leaving the number's
    // column would post the row.
    form.SelectField(c.field);
    if (c.seat == New) {
      Key(*form.SeatingDBGrid, Qt::Key_Insert);
      ASSERT_EQ(seats.GetState(), Table::State::Insert);
    }
    // Dan is free, so a refusal can't be due to a delegate who already has a seat.
    ASSERT_TRUE(data.dm1->DelegateWorkInSeatingListTable.Locate("DelegateID", 4));
    form.UpdateCommands();
    RadioButton* command = form.*c.command;
    // The command is offered even on a seat it will refuse; the refusal comes at Execute, with the
    // box expected below.
    ASSERT_TRUE(command->isEnabled());
    // The click goes to a point near the left edge at half the height, where the button's mark is.
    QTest::mouseClick(command, Qt::LeftButton, Qt::NoModifier, QPoint(6, command->height() / 2));
    ASSERT_TRUE(command->Checked());
    ASSERT_TRUE(form.SeatingListEditExecuteButton->isEnabled());
    QTest::mouseClick(form.SeatingListEditExecuteButton, Qt::LeftButton);
    EXPECT_EQ(data.boxes.Texts(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    // Seats sort by number with a missing one as 0, so the seat without a number leads as "::" and
    // seat 501 comes last. In the stored case seat 3 ends as "3:4:", with Dan seated and no
    // ordinary delegate.
    EXPECT_EQ(
        data.Db("Seating.DB",
                "SELECT group_concat(ifnull(SeatNumber, '') || ':' || ifnull(DelegateID, '') || ':' || "
                "ifnull(OrdinaryDelegateID, ''), ',') FROM (SELECT * FROM Seating ORDER BY ifnull(SeatNumber, 0))"),
        std::string(c.stored) + "\n");
    if (c.seat == New) {
      EXPECT_EQ(seats.GetState(), Table::State::Insert) << "the new seat stays to be completed";
    }
  }
}

}  // namespace
}  // namespace vandrel
