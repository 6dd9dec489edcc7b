/*
 * Drives the seating-picture editor through its real windows over temporary view and object
 * tables. An Editor fixture stores the seats, opens the form and hands back its toolbar; a test
 * then calls toolbar handlers or clicks its widgets and checks the form's seats, the Modified
 * state and the stored rows. Message boxes, input prompts and standard dialogs are answered from
 * prepared queues or callbacks, so these must be in place before the action that asks. Seats
 * changed directly in the map bypass the toolbar, which then has to be told through
 * MarkViewModified.
 */
#include "seating/SeatingPictureEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <deque>
#include <optional>

#include "controls/ScSpinEdit.h"
#include "database/TableDefinitions.h"
#include "platform/forms/Automation.h"
#include "platform/forms/FormSeams.h"
#include "platform/os/DialogSeam.h"
#include "seating/DisplayPaintBox.h"
#include "seating/SeatingHost.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// The main window as the editor sees it: the chosen view and the console's
// input dialog, answered from a queue (an empty queue cancels).
class EditorHost : public test::ViewSettingsHost {
 public:
  // Keeps each prompt and length limit, even for a cancelled call, so a test can prove how often
  // the user was asked and with what limit.
  bool InputString(QWidget*, const QString& prompt, int maxLength, QString& text) override {
    prompts.push_back(prompt);
    maxLengths.push_back(maxLength);
    if (answers.empty()) return false;
    text = answers.front();
    answers.pop_front();
    return true;
  }
  std::deque<QString> answers;
  std::vector<QString> prompts;
  std::vector<int> maxLengths;
};

// Records every message box and answers from a queue (then Yes).
struct Boxes {
  // The answerer stays in force as long as this object lives, so a test declares it before the
  // first action that can ask and reads texts afterwards.
  std::vector<QString> texts;
  std::deque<int> answers;
  dialogseam::ScopedAnswerer answerer{[this](const dialogseam::BoxQuestion& q) {
    texts.push_back(q.text);
    // With the queue empty, a box with several buttons gets Yes and a box with one button gets Ok.
    // Tests therefore queue answers just where the choice matters.
    if (answers.empty()) return static_cast<int>(q.results.size() > 1 ? kModalYes : kModalOk);
    const int a = answers.front();
    answers.pop_front();
    return a;
  }};
};

// Makes a seat whose four objects stand side by side: each is 10 wide and starts 12 after the one
// before, so a seat at x 60 has objects at 60, 72, 84 and 96.
GEVrsSeat Symbol(std::uint32_t x, std::uint32_t y, std::int32_t shape = 1) {
  GEVrsSeat seat(nullptr, true);
  for (int o = 0; o < 4; ++o) {
    seat.SetShape(o, shape);
    seat.SetXSize(o, 10);
    seat.SetYSize(o, 10);
    seat.SetXPos(o, x + static_cast<std::uint32_t>(o) * 12);
    seat.SetYPos(o, y);
    // The ON colour reads as 65280 in the database, the value the save-question test looks for
    // when an edit was not stored.
    seat.SetONColor(o, 0x00FF00);
    seat.SetOFFColor(o, 0x808080);
  }
  seat.MarkLoaded();
  return seat;
}

// A data root with the seating-picture tables, a stored view "Standard" and
// a second view "Hall", and the editor open over them.
struct Editor {
  // Declared first and so destroyed last: the data module works on this session, and the form at
  // the end of the list works on the data module, the host and the view list.
  TableSession session;
  std::filesystem::path programFolder = test::MakeProgramFolder();
  std::filesystem::path dataRoot = test::MakePictureRoot();
  std::vector<vrsviews> viewList;
  std::unique_ptr<TDM2> dm2;
  EditorHost host;
  std::unique_ptr<TEditVRSeatingForm> form;
  std::int32_t standard = 0, hall = 0;

  // Stores the seats into the view "Standard" before any window exists, so the editor has to load
  // them from the tables as it would in use.
  explicit Editor(const std::vector<std::uint32_t>& seats = {3, 7, 12}) {
    dm2 = std::make_unique<TDM2>(session, dataRoot, programFolder, "Standard", 0, viewList);
    // Remembered before "Hall" is added, so the rows of the first view can be found by number in
    // the later queries.
    standard = dm2->CurrentViewID;
    SeatMap map;
    std::uint32_t x = 0;
    // The running x puts the default seats 3, 7 and 12 at 60, 120 and 180. The last object of seat
    // 12 starts at 180 + 36 = 216, the right end that the centring test calculates with.
    for (std::uint32_t s : seats) map.emplace(s, Symbol(x += 60, 40));
    dm2->SaveSeatMap(map);
    // Added after the seats were saved, so Hall has none. In the toolbar's list the tests find
    // Hall at index 0 and Standard at index 1.
    hall = dm2->AddView("Hall", false);
    dm2->LoadViewList(viewList, standard);
    host.view = standard;
  }
  // The seating list to compare with. It goes into the context in Open, so a test that needs it
  // has to set it before that call.
  TDM1* dm1 = nullptr;
  // Shows the form and lets its pending events run, because the checks on sizes and centring need
  // a window that has been laid out. The returned toolbar belongs to the form and ends with it.
  TEditVRSeatingToolbarForm& Open() {
    SeatingPictureEditorContext context;
    context.dm1 = dm1;
    context.host = &host;
    context.dm2 = dm2.get();
    context.viewList = &viewList;
    context.defaultViewName = "Standard";
    form = std::make_unique<TEditVRSeatingForm>(nullptr, context);
    form->show();
    QApplication::processEvents();
    return *form->Toolbar();
  }
  std::string Db(const std::string& sql) const { return test::Sqlite(dataRoot / "VRSObjects.DB", sql); }
  std::string Views(const std::string& sql) const { return test::Sqlite(dataRoot / "VRSViews.DB", sql); }
};

// Centring moves the loaded seats, but opening a view must not count as an edit, or closing an
// untouched view would ask to save.
TEST(TEditVRSeatingFormTest, OpeningLoadsTheChosenViewCentredButUnmodifiedWithItsComponentsNamed) {
  Editor editor;
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  // The global pointers follow the life of the windows: set while the form is open and null again
  // after the reset at the end of the test.
  EXPECT_EQ(EditVRSeatingForm, &form);
  EXPECT_EQ(EditVRSeatingToolbarForm, &bar);
  for (const char* name : {"ThePaintBox", "Panel2"}) EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  for (const char* name : {"SelectViewComboBox",
                           "NewViewBitBtn",
                           "CopyViewBitBtn",
                           "DeleteViewBitBtn",
                           "RenameViewBitBtn",
                           "CenterViewBitBtn",
                           "StretchViewBitBtn",
                           "ShowPaintBoxSize",
                           "SelectBackgroundImageEdit",
                           "SelectBackgroundImageButton",
                           "SelectBackgroundColorButton",
                           "NoBackgroundImageButton",
                           "SaveButton",
                           "CloseButton",
                           "PresentObjectRadioButton",
                           "ShapeComboBox",
                           "AngleScSpinEdit",
                           "SpeedEditListBox",
                           "SelectSeatScSpinEdit",
                           "AddSeatBitBtn",
                           "ShowSeatRadioGroup",
                           "SeatStateRadioGroup",
                           "AsYesCheckBox",
                           "DefaultObjectCheckBox",
                           "ShowOnOutlineListBox",
                           "OnOutlineSizeUpDown",
                           "PositionUpSpeedButton",
                           "SizeRightSpeedButton",
                           "MoveGroupRadioButton",
                           "ShowObjectSizeLabel"})
    EXPECT_NE(bar.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(bar.SelectViewComboBox->currentText(), "Standard");
  ASSERT_EQ(form.Seats.size(), 3u);
  // After a load the lowest seat number is selected, and the number field shows the same seat.
  EXPECT_EQ(form.SelectedSeat->first, 3u);
  EXPECT_EQ(bar.SelectSeatScSpinEdit->State().IntValue(), 3);
  EXPECT_FALSE(bar.Modified());
  // Centred: the anchors span 60 .. 216 horizontally.
  std::uint32_t minX, maxX, minY, maxY;
  form.GetSeatBounds(minX, maxX, minY, maxY);
  const int box = form.ThePaintBox().width();
  // Half of the room left over by the span: (box - 156) / 2, written with the stored ends 60 and
  // 216. For a box 400 wide the first anchor would stand at 122.
  EXPECT_EQ(static_cast<int>(minX), (box + 60 - 216) / 2);
  // Centring shifts the seats without scaling them, so the span stays 216 - 60 = 156.
  EXPECT_EQ(maxX - minX, 156u);
  EXPECT_TRUE(bar.ShowPaintBoxSize->Caption().startsWith("View size: X="));
  editor.form.reset();
  EXPECT_EQ(EditVRSeatingForm, nullptr);
  EXPECT_EQ(EditVRSeatingToolbarForm, nullptr);
}

TEST(TEditVRSeatingToolbarFormTest, SeatStepsMoveBySeatsAndStopAtTheEnds) {
  Editor editor;
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  struct Step {
    int delta;
    std::uint32_t expected;
  };
  // Steps count seats and not numbers: 3 goes to 7 and 7 to 12. The repeated step at 12 and the
  // step of -10 from 7 show that the selection stops at the ends instead of wrapping or failing.
  for (const Step& s : std::vector<Step>{{1, 7}, {1, 12}, {1, 12}, {-1, 7}, {-10, 3}, {-1, 3}}) {
    bar.StepSeat(s.delta);
    EXPECT_EQ(form.SelectedSeat->first, s.expected) << s.delta;
    EXPECT_EQ(bar.SelectSeatScSpinEdit->State().IntValue(), static_cast<int>(s.expected));
  }
  // Ctrl+Alt+Shift+Up: ten seats on, stopping at the last.
  bar.SpeedEditListBoxKeyDown(Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(form.SelectedSeat->first, 12u);
  bar.SpeedEditListBoxKeyDown(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(form.SelectedSeat->first, 7u);
  // Walking through the seats is no edit, although the number field changes each time.
  EXPECT_FALSE(bar.Modified());
}

TEST(TEditVRSeatingToolbarFormTest, RemovingASeatSelectsTheOneBeforeOrTheNewFirst) {
  Editor editor({3, 7, 12});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  Boxes boxes;
  // Two steps from seat 3 reach seat 12, the last one, so after its removal the selection has to
  // fall back to seat 7.
  bar.StepSeat(2);  // 12
  bar.RemoveSeatBitBtnClick();
  EXPECT_EQ(boxes.texts.back(), "Remove seat number 12?");
  EXPECT_EQ(form.SelectedSeat->first, 7u);
  // Seat 3 has no seat before it. Its removal must leave the selection on the new first seat, and
  // the number field has to follow.
  bar.StepSeat(-1);  // 3, the first
  bar.RemoveSeatBitBtnClick();
  EXPECT_EQ(form.SelectedSeat->first, 7u);
  EXPECT_EQ(bar.SelectSeatScSpinEdit->State().IntValue(), 7);
  // The answer No keeps seat 7. The queue is then empty, so the next removal gets the default Yes
  // and takes the last seat away.
  boxes.answers = {kModalNo};
  bar.RemoveSeatBitBtnClick();
  EXPECT_EQ(form.Seats.size(), 1u);
  bar.RemoveSeatBitBtnClick();
  EXPECT_TRUE(form.Seats.empty());
  // An empty view shows 0 as its seat number and disables what needs a selected seat, while adding
  // stays possible.
  EXPECT_EQ(bar.SelectSeatScSpinEdit->State().IntValue(), 0);
  EXPECT_FALSE(bar.RemoveSeatBitBtn->isEnabled());
  EXPECT_FALSE(bar.ShapeComboBox->isEnabled());
  EXPECT_TRUE(bar.AddSeatBitBtn->isEnabled());
  EXPECT_TRUE(bar.Modified());
}

TEST(TEditVRSeatingToolbarFormTest, AddingRefusesBadNumbersAndTakesTheDefaultSeatOrTheSelectedOne) {
  Editor editor({3});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  Boxes boxes;
  // Not a number, 0, 501, an existing seat, then 9: asked again after each refusal.
  editor.host.answers = {"abc", "0", "501", "3", "9"};
  bar.AddSeatBitBtnClick(false);
  EXPECT_EQ(boxes.texts, (std::vector<QString>{"Invalid seat number!", "Invalid seat number!", "Invalid seat number!",
                                               "The seat aleady exists!"}));
  ASSERT_TRUE(form.Seats.count(9));
  // Without a default seat every object is unused.
  for (int o = 0; o < 4; ++o) EXPECT_EQ(form.Seats.at(9).GetShape(o), 0);
  EXPECT_EQ(form.SelectedSeat->first, 9u);
  EXPECT_TRUE(bar.Modified());

  // Copy lies exactly on the selected seat.
  bar.StepSeat(-1);
  ASSERT_EQ(form.SelectedSeat->first, 3u);
  editor.host.answers = {"4"};
  bar.AddSeatBitBtnClick(true);
  // Compares whole objects, positions included, so the copy covers its source until the user moves
  // it.
  for (int o = 0; o < 4; ++o) EXPECT_EQ(form.Seats.at(4).Object(o), form.Seats.at(3).Object(o));

  // Seat 3 as default: Add copies it; the caption names it until it is removed.
  bar.StepSeat(-1);
  ASSERT_EQ(form.SelectedSeat->first, 3u);
  // Ticking the box makes the selected seat the pattern for later plain adds, and the caption then
  // carries its number.
  bar.DefaultObjectCheckBox->SetChecked(true);
  EXPECT_EQ(bar.DefaultObjectCheckBox->Caption(), "Default (3)");
  editor.host.answers = {"20"};
  // The argument is false, as in the very first add, yet now the seat gets shapes and positions
  // because a default seat exists.
  bar.AddSeatBitBtnClick(false);
  EXPECT_EQ(form.Seats.at(20).GetShape(1), 1);
  EXPECT_EQ(form.Seats.at(20).GetXPos(1), form.Seats.at(3).GetXPos(1));
  // Removes the seat directly, without the question of the button. The default seat has to go with
  // it, as must the number in the caption.
  bar.RemoveSeat(3);
  EXPECT_EQ(bar.DefaultObjectCheckBox->Caption(), "Default");
  EXPECT_EQ(bar.DefaultSeat(), nullptr);
}

TEST(TEditVRSeatingToolbarFormTest, TheDefaultSeatOutlivesTheViewItCameFrom) {
  Editor editor({3, 7});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  Boxes boxes;
  bar.DefaultObjectCheckBox->SetChecked(true);
  // A copy by value, taken before the view changes, because loading another view replaces the
  // seats it came from.
  const vrsobject yes = form.Seats.at(3).Object(1);
  // Hall has no seats: the default seat goes (a view without seats clears it).
  bar.SelectViewComboBox->SetItemIndex(0);
  ASSERT_EQ(bar.SelectViewComboBox->currentText(), "Hall");
  bar.SelectViewComboBoxChange();
  // Changing to an empty view drops the default seat as well, so it has to be ticked again after
  // Standard is back.
  EXPECT_EQ(bar.DefaultSeat(), nullptr);

  // A view with seats keeps it as a copy, whatever the map holds now.
  bar.SelectViewComboBox->SetItemIndex(1);
  bar.SelectViewComboBoxChange();
  bar.DefaultObjectCheckBox->SetChecked(true);
  editor.host.answers = {"Copy"};
  // The argument true copies the current view, so the new view has seats and the default seat
  // survives the load.
  bar.NewViewBitBtnClick(true);  // a copy of Standard becomes current and is loaded
  ASSERT_EQ(bar.SelectViewComboBox->currentText(), "Copy");
  ASSERT_NE(bar.DefaultSeat(), nullptr);
  // The tick is off after the load although a default seat still exists. The box and DefaultSeat()
  // are therefore two separate things to look at.
  EXPECT_FALSE(bar.DefaultObjectCheckBox->Checked());
  editor.host.answers = {"40"};
  bar.AddSeatBitBtnClick(false);
  // Compared with the object saved at the start, which shows that the kept copy still has the
  // shape and colour of the original seat.
  EXPECT_EQ(form.Seats.at(40).GetShape(1), yes.Shape);
  EXPECT_EQ(form.Seats.at(40).GetONColor(1), yes.ONColor);
}

// The sections of this test share one seat and build on each other, in particular on which object
// is selected and on the saves that reset Modified.
TEST(TEditVRSeatingToolbarFormTest, ObjectPropertiesKeepTheirLimits) {
  Editor editor({3});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  GEVrsSeat& seat = form.Seats.at(3);
  bar.YesObjectRadioButton->click();
  ASSERT_EQ(form.SelectedObject, 1);
  EXPECT_FALSE(bar.Modified());  // selecting an object stores nothing

  // Angle wrap.
  struct Angle {
    int typed, shown;
  };
  // The angle is brought into 0 to 359 in both the field and the seat: 725 loses two full turns
  // and gives 5, -1 gives 359, and -360 gives 0.
  for (const Angle& a : std::vector<Angle>{{360, 0}, {725, 5}, {-1, 359}, {-360, 0}, {45, 45}}) {
    bar.AngleScSpinEdit->State().SetValue(a.typed);
    EXPECT_EQ(bar.AngleScSpinEdit->State().IntValue(), a.shown) << a.typed;
    EXPECT_EQ(seat.GetAngle(1), static_cast<std::uint32_t>(a.shown)) << a.typed;
  }
  EXPECT_TRUE(bar.Modified());
  // Showing another object sets the field without storing.
  bar.SaveButtonClick();
  ASSERT_FALSE(bar.Modified());
  bar.NoObjectRadioButton->click();
  bar.YesObjectRadioButton->click();
  EXPECT_EQ(bar.AngleScSpinEdit->State().IntValue(), 45);
  // The field showed 45 for the Yes object while the No object was being selected. Its own angle
  // must not pick that value up.
  EXPECT_EQ(seat.GetAngle(2), 0u);
  EXPECT_FALSE(bar.Modified());

  // Outline widths: down at 0 and up at 100 do nothing.
  bar.OutlineSizeChanging(true, false);
  EXPECT_EQ(seat.GetONOutlineThickness(1), 0);
  EXPECT_FALSE(bar.Modified());
  // Set directly in the seat to reach the upper limit at once. The click up is then ignored and
  // the click down gives 99.
  seat.SetONOutlineThickness(1, 100);
  bar.OutlineSizeChanging(true, true);
  EXPECT_EQ(seat.GetONOutlineThickness(1), 100);
  bar.OutlineSizeChanging(true, false);
  EXPECT_EQ(seat.GetONOutlineThickness(1), 99);
  EXPECT_EQ(bar.ShowOnOutlineListBox->ShownWidth(), 99);

  // Moves stop at 0: left by 10 from X = 4.
  seat.SetXPos(1, 4);
  bar.MoveSelection(1, true);
  EXPECT_EQ(seat.GetXPos(1), 0u);
  bar.MoveGroupRadioButton->SetChecked(true);
  // All four objects start at the same y, so one value is enough to check the move of the group:
  // each must end exactly 10 lower.
  const std::uint32_t y0 = seat.GetYPos(0);
  bar.SpeedEditListBoxKeyDown(Qt::Key_Down, Qt::ShiftModifier);
  for (int o = 0; o < 4; ++o) EXPECT_EQ(seat.GetYPos(o), y0 + 10) << o;

  // Sizes: 0 and above 256 are refused.
  seat.SetXSize(1, 1);
  bar.ResizeSelectedObject(1, false);
  EXPECT_EQ(seat.GetXSize(1), 1u);
  // The large step would give 260, above the limit of 256. The size is left at 250 rather than cut
  // to 256, unlike a move, which does stop at its limit.
  seat.SetXSize(1, 250);
  bar.ResizeSelectedObject(3, true);
  EXPECT_EQ(seat.GetXSize(1), 250u);
  bar.SpeedEditListBoxKeyDown(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(seat.GetXSize(1), 251u);
  EXPECT_EQ(bar.ShowObjectSizeLabel->Caption(), QString("X=251, Y=%1").arg(seat.GetYSize(1)));

  // As Yes on the No object: the complement, and back.
  bar.NoObjectRadioButton->click();
  seat.SetShape(2, 3);
  // The shape was changed behind the toolbar. This call makes it look at the selected object again
  // before the As Yes box is used.
  bar.PresentObjectRadioButtonClick(-1);
  ASSERT_TRUE(bar.AsYesCheckBox->isEnabled());
  bar.AsYesCheckBox->SetChecked(true);
  // The bitwise complement of 3 is -4. It marks the object as drawn like Yes while keeping its own
  // shape recoverable, since the complement of -4 is 3 again.
  EXPECT_EQ(seat.GetShape(2), -4);
  EXPECT_FALSE(bar.SpeedEditListBox->isEnabled());
  EXPECT_EQ(bar.KeyPadImage, 1);
  bar.AsYesCheckBox->SetChecked(false);
  EXPECT_EQ(seat.GetShape(2), 3);
  // Present and Yes cannot be drawn as Yes.
  bar.PresentObjectRadioButton->click();
  EXPECT_FALSE(bar.AsYesCheckBox->isEnabled());
}

TEST(TEditVRSeatingToolbarFormTest, ColourButtonsShowTheSelectedObjectsColoursAndStoreAPick) {
  Editor editor({3});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  GEVrsSeat& seat = editor.form->Seats.at(3);
  // Set before the Yes object is clicked, because selecting the object is what brings its colour
  // onto the button.
  seat.SetONColor(1, 0x0000FF);
  bar.YesObjectRadioButton->click();
  auto* on = dynamic_cast<ColorFaceButton*>(FindAutomationTarget(&bar, "SelectOnColorButton"));
  ASSERT_NE(on, nullptr);
  EXPECT_FALSE(on->State().ThemeAware());
  EXPECT_EQ(on->State().GetColor(), 0x0000FFu);
  // Stands in for the system's colour dialog as long as it is in scope, and accepts with the same
  // colour each time.
  dialogseam::ScopedStdDialogAnswerer colour([](const dialogseam::StdDialogRequest&) {
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.color = QColor(0x10, 0x20, 0x30);
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  ASSERT_TRUE(on->Click().ok);
  // The stored colour has red in its lowest byte, so red 0x10, green 0x20 and blue 0x30 become
  // 0x302010 and not 0x102030.
  EXPECT_EQ(seat.GetONColor(1), 0x302010u);
  EXPECT_EQ(on->State().GetColor(), 0x302010u);
  EXPECT_TRUE(bar.Modified());
  // A disabled colour button shows the plain face; enabled again, the colour.
  on->setEnabled(false);
  EXPECT_EQ(on->State().GetColor(), clBtnFace);
  on->setEnabled(true);
  EXPECT_EQ(on->State().GetColor(), 0x302010u);
}

// The state group sets how the selected seat is shown while editing. It must neither mark the view
// as changed nor reach the tables.
TEST(TEditVRSeatingToolbarFormTest, PreviewStatesAreNeverStored) {
  Editor editor({3, 7});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  ASSERT_TRUE(FindAutomationTarget(&bar, "SeatStateRadioGroup")->SetValue("2").ok);  // blink
  EXPECT_TRUE(form.Seats.at(3).IsObjectBlinking(1));
  // Several ticks, so that the blinking goes through on and off more than once. None of these
  // redraws may count as an edit.
  for (int i = 0; i < 4; ++i) form.BlinkTick();
  EXPECT_FALSE(bar.Modified());
  bar.StepSeat(1);  // the previous seat goes dark, the new one shows the state
  EXPECT_FALSE(form.Seats.at(3).IsObjectBlinking(1));
  EXPECT_TRUE(form.Seats.at(7).IsObjectBlinking(1));
  bar.CenterViewBitBtnClick();
  bar.SaveButtonClick();
  // Two seats of four objects each. Hall has no seats, so the count over the whole table is 8.
  EXPECT_EQ(editor.Db("SELECT count(*) FROM VRSObjects"), "8\n");
  // Nothing of the preview is stored: after a load only the selected seat
  // (the first) shows the chosen state again.
  bar.SelectViewComboBox->SetItemIndex(1);
  bar.SelectViewComboBoxChange();
  ASSERT_EQ(form.SelectedSeat->first, 3u);
  for (int o = 0; o < 4; ++o) {
    EXPECT_TRUE(form.Seats.at(3).IsObjectBlinking(o));
    EXPECT_FALSE(form.Seats.at(7).IsObjectOn(o) || form.Seats.at(7).IsObjectBlinking(o));
  }
}

TEST(TEditVRSeatingToolbarFormTest, CopyToAllFollowsTheChosenPropertiesNeverPositionsAndAsksPerSeatWhenPrompted) {
  Editor editor({3, 7, 12});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  GEVrsSeat& source = form.Seats.at(3);
  // Every property is given a value that differs from the other seats, so that the checks can tell
  // a copied property from one that was left out.
  for (int o = 0; o < 4; ++o) {
    source.SetShape(o, 2);
    source.SetXSize(o, 30);
    source.SetYSize(o, 20);
    source.SetAngle(o, 30);
    source.SetONColor(o, 0x0000FF);
    source.SetONOutlineThickness(o, 4);
  }
  // Taken before the copy, since the position of the target has to come through unchanged.
  const std::uint32_t x7 = form.Seats.at(7).GetXPos(1);
  Boxes boxes;
  // The questions come in seat order and leave out the source: Yes belongs to seat 7 and No to
  // seat 12.
  boxes.answers = {kModalYes, kModalNo};
  // Fills in the options form as a user would and closes it with Ok. The cast to a reference
  // throws if a different form opens, so a wrong dialog cannot pass unnoticed.
  dialogseam::ScopedFormAnswerer answer([](QWidget& w) -> std::optional<int> {
    auto& all = dynamic_cast<TEditVRSAllForm&>(w);
    all.PromptCheckBox->SetChecked(true);
    all.NoCheckBox->SetChecked(false);
    return kModalOk;
  });
  bar.SetAllSeatsBitBtnClick();
  EXPECT_EQ(boxes.texts, (std::vector<QString>{"Copy to seat number 7?", "Copy to seat number 12?"}));
  const GEVrsSeat& seven = form.Seats.at(7);
  EXPECT_EQ(seven.GetShape(1), 2);
  EXPECT_EQ(seven.GetXSize(1), 30u);
  EXPECT_EQ(seven.GetYSize(1), 20u);
  EXPECT_EQ(seven.GetONColor(1), 0x0000FFu);
  EXPECT_EQ(seven.GetONOutlineThickness(1), 4);
  EXPECT_EQ(seven.GetAngle(1), 0u);             // Angle is unchecked by default
  EXPECT_EQ(seven.GetXPos(1), x7);              // positions never
  EXPECT_EQ(seven.GetShape(2), 1);              // the No object was left out
  EXPECT_EQ(form.Seats.at(12).GetShape(1), 1);  // answered No
  EXPECT_TRUE(bar.Modified());

  // Every object box off: nothing copied, still modified; Cancel ends at once.
  bar.SaveButtonClick();
  {
    // With all object boxes off there is nothing to copy, and with the prompt off no seat is asked
    // about. Ok still marks the view as changed.
    dialogseam::ScopedFormAnswerer none([](QWidget& w) -> std::optional<int> {
      auto& all = dynamic_cast<TEditVRSAllForm&>(w);
      for (CheckBox* b :
           {all.PresentCheckBox, all.YesCheckBox, all.NoCheckBox, all.AbstainCheckBox, all.PromptCheckBox})
        b->SetChecked(false);
      return kModalOk;
    });
    bar.SetAllSeatsBitBtnClick();
  }
  EXPECT_EQ(form.Seats.at(12).GetShape(1), 1);
  EXPECT_TRUE(bar.Modified());
}

TEST(TEditVRSeatingToolbarFormTest, SavingWritesTheViewRowAndItsObjectsTogether) {
  Editor editor({3, 7});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  form.SetPictureSize(400, 300);
  QApplication::processEvents();
  // Writing into the seat map does not inform the toolbar, so the next line has to mark the view
  // by hand.
  form.Seats.at(7).SetONColor(2, 0x112233);
  bar.MarkViewModified();
  {
    dialogseam::ScopedStdDialogAnswerer colour([](const dialogseam::StdDialogRequest&) {
      dialogseam::StdDialogAnswer answer;
      answer.accepted = true;
      answer.color = QColor(0x10, 0x20, 0x30);
      return std::optional<dialogseam::StdDialogAnswer>(answer);
    });
    bar.SelectBackgroundColorButtonClick();
  }
  // Red is the lowest byte here as well. The test expects the same number in the view row, written
  // in decimal because sqlite3 prints integers that way.
  EXPECT_EQ(bar.ViewBackgroundColor, 0x302010u);
  bar.SaveButtonClick();
  EXPECT_FALSE(bar.Modified());
  EXPECT_EQ(editor.Views("SELECT ViewName, Width, Height, BackgroundColor FROM VRSViews WHERE ViewID=" +
                         std::to_string(editor.standard)),
            "Standard|400|300|" + std::to_string(0x302010) + "\n");
  EXPECT_EQ(editor.Db("SELECT Seat, Object, ONColor FROM VRSObjects WHERE ViewID=" + std::to_string(editor.standard) +
                      " AND Seat=7 AND Object=2"),
            "7|2|" + std::to_string(0x112233) + "\n");
  // Saving replaces the rows of the view rather than adding to them: two seats with four objects
  // give 8 rows, as many as before the save.
  EXPECT_EQ(editor.Db("SELECT count(*) FROM VRSObjects WHERE ViewID=" + std::to_string(editor.standard)), "8\n");
}

// Goes through all three answers when the view changes, then two of them when the window closes.
// Each part starts from the view and the Modified state that the part before left behind.
TEST(TEditVRSeatingToolbarFormTest, TheSaveQuestionGuardsEveryViewChange) {
  Editor editor({3});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  Boxes boxes;
  const std::string standard = std::to_string(editor.standard);
  // Cancel: the list goes back to the edited view.
  form.Seats.at(3).SetONColor(1, 0x010203);
  bar.MarkViewModified();
  boxes.answers = {kModalCancel};
  bar.SelectViewComboBox->SetItemIndex(0);
  bar.SelectViewComboBoxChange();
  // The combo box had already moved to Hall, so Cancel has to set it back. Otherwise it would name
  // one view while the form still shows the other.
  EXPECT_EQ(bar.SelectViewComboBox->currentText(), "Standard");
  EXPECT_TRUE(bar.Modified());
  EXPECT_EQ(boxes.texts.back(), "Save current View?");
  // No: Hall loads and Standard keeps its stored colour.
  boxes.answers = {kModalNo};
  bar.SelectViewComboBox->SetItemIndex(0);
  bar.SelectViewComboBoxChange();
  EXPECT_EQ(bar.SelectViewComboBox->currentText(), "Hall");
  // 65280 is 0x00FF00, the ON colour the fixture stored, so the edit was dropped together with the
  // view.
  EXPECT_EQ(editor.Db("SELECT ONColor FROM VRSObjects WHERE ViewID=" + standard + " AND Object=1"), "65280\n");
  // Yes: stored.
  bar.SelectViewComboBox->SetItemIndex(1);
  bar.SelectViewComboBoxChange();
  form.Seats.at(3).SetONColor(1, 0x010203);
  bar.MarkViewModified();
  boxes.answers = {kModalYes};
  bar.SelectViewComboBox->SetItemIndex(0);
  bar.SelectViewComboBoxChange();
  EXPECT_EQ(editor.Db("SELECT ONColor FROM VRSObjects WHERE ViewID=" + standard + " AND Object=1"),
            std::to_string(0x010203) + "\n");

  // Closing: Cancel keeps the window, No closes without a write.
  bar.MarkViewModified();
  boxes.answers = {kModalCancel};
  // A refused close reports false and the window stays visible. After the answer No the same call
  // succeeds.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  boxes.answers = {kModalNo};
  EXPECT_TRUE(form.close());
}

TEST(TEditVRSeatingToolbarFormTest, ViewCommandsRefuseWhatTheyMustAndAskBeforeLeavingUnsavedWork) {
  Editor editor({3});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  Boxes boxes;
  // The default view cannot be deleted or renamed.
  bar.DeleteViewBitBtnClick();
  bar.RenameViewBitBtnClick();
  EXPECT_EQ(boxes.texts,
            (std::vector<QString>{"The default view cannot be deleted!", "The default view cannot be renamed!"}));

  // New: an empty name and a duplicate are asked again; a long name is cut to 32.
  boxes.texts.clear();
  form.Seats.at(3).SetONColor(1, 0x0A0B0C);
  bar.MarkViewModified();
  boxes.answers = {kModalCancel};
  // This name must stay in the queue: the save question comes first, and Cancel there ends the
  // command before the prompt.
  editor.host.answers = {"never asked"};
  bar.NewViewBitBtnClick(false);  // Cancel on the save question ends the command
  EXPECT_EQ(boxes.texts, (std::vector<QString>{"Save current View?"}));
  EXPECT_EQ(editor.host.prompts.size(), 0u);
  EXPECT_EQ(bar.SelectViewComboBox->count(), 2);
  boxes.texts.clear();
  boxes.answers = {kModalYes};  // the unsaved change goes into Standard
  // The empty name is asked again without a message and the duplicate with one, which is why there
  // is a single box for two refusals. The 40 letters are cut to 32.
  editor.host.answers = {"", "Hall", QString(40, 'x')};
  bar.NewViewBitBtnClick(false);
  EXPECT_EQ(boxes.texts, (std::vector<QString>{"Save current View?", "View name already exists!"}));
  EXPECT_EQ(editor.host.maxLengths.back(), 32);
  EXPECT_EQ(bar.SelectViewComboBox->currentText(), QString(32, 'x'));
  // Made without copying, so the new view starts with no seats, no size, no background and nothing
  // to save.
  EXPECT_TRUE(form.Seats.empty());
  EXPECT_FALSE(bar.Modified());
  // The Yes to the save question stored the pending colour under Standard before the new view took
  // over.
  EXPECT_EQ(
      editor.Db("SELECT ONColor FROM VRSObjects WHERE ViewID=" + std::to_string(editor.standard) + " AND Object=1"),
      std::to_string(0x0A0B0C) + "\n");
  EXPECT_EQ(editor.Views("SELECT ifnull(Width, 0), ifnull(BackgroundColor, 0), ifnull(BackgroundImage, '') FROM "
                         "VRSViews WHERE ViewName='" +
                         std::string(32, 'x') + "'"),
            "0|0|\n");

  // Rename: to its own name is accepted; a duplicate is asked again.
  boxes.texts.clear();
  // The current view is the one with the 32 letters. The name Hall belongs to another view and is
  // refused, and Side is taken on the second prompt.
  editor.host.answers = {"Hall", "Side"};
  bar.RenameViewBitBtnClick();
  EXPECT_EQ(boxes.texts, (std::vector<QString>{"View name already exists!"}));
  EXPECT_EQ(bar.SelectViewComboBox->currentText(), "Side");
  EXPECT_EQ(editor.Views("SELECT count(*) FROM VRSViews WHERE ViewName='Side'"), "1\n");

  // Delete the first view of the list (Hall): the second loads.
  editor.dm2->LoadViewList(editor.viewList, editor.hall);
  bar.FillViewList(editor.hall);
  bar.SelectViewComboBoxChange();
  ASSERT_EQ(bar.SelectViewComboBox->ItemIndex(), 0);
  boxes.texts.clear();
  bar.DeleteViewBitBtnClick();
  EXPECT_EQ(boxes.texts, (std::vector<QString>{"Delete view 'Hall'?\r\nCannot be undone!"}));
  // The view after the deleted one moves up into index 0 and becomes the current view.
  EXPECT_EQ(bar.SelectViewComboBox->ItemIndex(), 0);
  EXPECT_EQ(bar.SelectViewComboBox->currentText(), "Side");
  EXPECT_EQ(editor.Views("SELECT count(*) FROM VRSViews WHERE ViewName='Hall'"), "0\n");
}

TEST(TEditVRSeatingToolbarFormTest, StretchTakesTwentyToTwoHundredPercentAndTheWindowKeepsItsMinimum) {
  Editor editor({3, 7});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  Boxes boxes;
  // 19 and 201 lie just outside the allowed range and abc is no number, so three equal messages
  // come before 200 is accepted.
  editor.host.answers = {"19", "201", "abc", "200"};
  bar.StretchViewBitBtnClick();
  EXPECT_EQ(boxes.texts, (std::vector<QString>(3, "Invalid percentage")));
  EXPECT_EQ(editor.host.maxLengths.back(), 3);
  // The fixture's objects are 10 wide, so 200 percent gives 20. The later stretch to 20 percent
  // works on that result and gives 4, not 2.
  EXPECT_EQ(form.Seats.at(3).GetXSize(0), 20u);
  EXPECT_TRUE(bar.Modified());
  // The anchors span 60 + 36 .. 120 + 36 doubled: the paint box cannot shrink below that.
  std::uint32_t minX, maxX, minY, maxY;
  form.GetSeatBounds(minX, maxX, minY, maxY);
  // Asks for far less than the seats need. The window has to hold its minimum, so that the span of
  // the anchors still fits in the paint box.
  form.resize(10, 10);
  QApplication::processEvents();
  EXPECT_GE(form.ThePaintBox().width(), static_cast<int>(maxX - minX));
  EXPECT_GE(form.ThePaintBox().height(), 1);
  editor.host.answers = {"20"};
  bar.StretchViewBitBtnClick();
  EXPECT_EQ(form.Seats.at(3).GetXSize(0), 4u);
}

TEST(TEditVRSeatingToolbarFormTest, TheSeatingListCheckAddsFromTheDefaultSeatAndRemovesWhatTheListLacks) {
  // Declared before the editor, which holds a pointer to its data module, so it is still there
  // when the editor is destroyed.
  test::DelegateDatabase db;
  // The seating list has 1, 2 and 5 and the view has 2, 3 and 5. That leaves seat 1 to add and
  // seat 3 to remove.
  for (int seat : {1, 2, 5}) db.AddSeat(seat);
  Editor editor({2, 3, 5});
  editor.dm1 = db.dm1.get();
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  // Seat 2 gets a shape and colour of its own and then becomes the default seat, so the added seat
  // 1 can be recognised as its copy.
  form.Seats.at(2).SetShape(1, 2);
  form.Seats.at(2).SetONColor(1, 0x3344CC);
  ASSERT_EQ(form.SelectedSeat->first, 2u);
  bar.DefaultObjectCheckBox->SetChecked(true);
  Boxes boxes;
  // The missing seat is asked about first, the surplus one next, and Ok closes the report with the
  // two counts.
  boxes.answers = {kModalYes, kModalYes, kModalOk};
  bar.VerifySeatsBitBtnClick();
  EXPECT_EQ(boxes.texts, (std::vector<QString>{"Seat 1 is not in the seating view list, add?",
                                               "Seat 3 is not in the seating list, remove?",
                                               "Seating view list verified. Created: 1 seat(s). Removed: 1 seat(s)"}));
  ASSERT_TRUE(form.Seats.count(1));
  EXPECT_FALSE(form.Seats.count(3));
  EXPECT_EQ(form.Seats.at(1).GetShape(1), 2);
  EXPECT_EQ(form.Seats.at(1).GetONColor(1), 0x3344CCu);
  EXPECT_TRUE(bar.Modified());
  // The same seats on both sides: nothing changes.
  boxes.texts.clear();
  // Saving clears Modified, so the second run can show that a check without differences leaves the
  // view unmarked.
  bar.SaveButtonClick();
  bar.VerifySeatsBitBtnClick();
  EXPECT_EQ(boxes.texts, (std::vector<QString>{"Seating view list verified, no differences found"}));
  EXPECT_FALSE(bar.Modified());
}

// A picture chosen by the toolbar's button, the dialog answered with file.
struct PictureChoice {
  // Read at the moment the dialog would open, so a test can change it between clicks and keep the
  // same object. The callback holds this object's address, so it must stay where it was created.
  QString file;
  dialogseam::ScopedStdDialogAnswerer answerer{[this](const dialogseam::StdDialogRequest&) {
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = file;
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  }};
};

// Sends a real mouse click, so a disabled button does not react, unlike a direct call of its
// handler. The events are processed so that sizes are settled when it returns.
void ClickOn(QWidget* button) {
  QTest::mouseClick(button, Qt::LeftButton);
  QApplication::processEvents();
}

// Writes an evenly coloured BMP of the given size and returns its path. The tests look at the name
// and the dimensions of the picture, not at its content.
QString BitmapFile(const std::filesystem::path& folder, const char* name, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  const QString file = QString::fromStdString((folder / name).string());
  EXPECT_TRUE(image.save(file, "BMP")) << name;
  return file;
}

// A stored background that is no picture leaves the view none; a file
// chosen that is no picture the editor can read is refused with a word, and
// the view keeps the picture it had, unmodified.
TEST(TEditVRSeatingToolbarFormTest, AChosenFileThatIsNoPictureIsRefusedAndTheViewKeepsItsPicture) {
  Editor editor({3});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  const std::filesystem::path folder = test::MakeTempFolder("pictures");
  const QString good = BitmapFile(folder, "hall.bmp", 300, 200);
  QFile whole(good);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  struct Case {
    const char* name;
    QByteArray content;
  };
  // Two kinds of bad file: wrong content under a BMP name, once cut to 60 bytes and once plain
  // text, and a whole bitmap under a name ending in wmf or txt. The last two show that a good
  // content alone is not enough.
  const std::vector<Case> cases{
      {"cut.bmp", bytes.left(60)}, {"text.bmp", "not a picture"}, {"plan.wmf", bytes}, {"plan.txt", bytes}};
  std::vector<QString> files;
  for (const Case& c : cases) {
    files.push_back(QString::fromStdString((folder / c.name).string()));
    QFile file(files.back());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.content);
  }
  // The same files given as a stored path: picture, path and text field all stay empty.
  for (const QString& file : files) {
    bar.LoadBackgroundPicture(file);
    EXPECT_TRUE(bar.BackgroundPicture.IsEmpty()) << file.toStdString();
    EXPECT_TRUE(bar.BackgroundImagePath.isEmpty()) << file.toStdString();
    EXPECT_TRUE(bar.SelectBackgroundImageEdit->text().isEmpty()) << file.toStdString();
  }

  PictureChoice choice{good};
  ClickOn(bar.SelectBackgroundImageButton);
  EXPECT_EQ(bar.SelectBackgroundImageEdit->text(), "hall.bmp");
  EXPECT_EQ(bar.PictureFolder, QString::fromStdString(folder.string()));
  // Saves the good picture, so that the loop starts unmodified and the database holds its path for
  // the load at the end.
  ClickOn(bar.SaveButton);
  ASSERT_FALSE(bar.Modified());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // New for each file, so the check for exactly one message is not disturbed by the files
    // before.
    Boxes boxes;
    choice.file = files[i];
    ClickOn(bar.SelectBackgroundImageButton);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].toStdString(),
              "'" + std::string(cases[i].name) + "' is no whole BMP or EMF picture: the view keeps its background.");
    EXPECT_EQ(bar.BackgroundPicture.Width(), 300);
    EXPECT_EQ(bar.BackgroundImagePath.toStdString(), good.toStdString());
    EXPECT_EQ(bar.SelectBackgroundImageEdit->text().toStdString(), "hall.bmp");
    // A refused file must not leave the view marked, since nothing about it has changed.
    EXPECT_FALSE(bar.Modified()) << "a Save would store what the view had";
  }
  // Loaded back: the path comes back with the picture.
  bar.SelectViewComboBox->SetItemIndex(0);
  bar.SelectViewComboBoxChange();
  bar.SelectViewComboBox->SetItemIndex(1);
  bar.SelectViewComboBoxChange();
  EXPECT_EQ(editor.Views("SELECT BackgroundImage FROM VRSViews WHERE ViewID=" + std::to_string(editor.standard)),
            good.toStdString() + "\n");
  EXPECT_FALSE(bar.BackgroundPicture.IsEmpty());
  EXPECT_TRUE(bar.NoBackgroundImageButton->isEnabled());
  // Proves that the button works after a load as well: it clears the path and marks the view as
  // changed.
  ClickOn(bar.NoBackgroundImageButton);
  EXPECT_TRUE(bar.BackgroundImagePath.isEmpty());
  EXPECT_TRUE(bar.Modified());
}

// The view is at least as large as its picture, but the window stays within
// its screen and scrolls the view; without the picture the view has the size
// it had before, and so has the window. Sized by the operator, the window
// gives the view its room, never less than the picture.
TEST(TEditVRSeatingToolbarFormTest, APictureLargerThanTheScreenScrollsInAWindowWithinIt) {
  Editor editor({3, 7});
  TEditVRSeatingToolbarForm& bar = editor.Open();
  TEditVRSeatingForm& form = *editor.form;
  // Gives the view a known size first, which is the size it must return to once the picture is
  // gone.
  form.SetPictureSize(420, 260);  // as a stored view's size
  QApplication::processEvents();
  const QSize room = form.screen()->availableGeometry().size();
  const QSize viewBefore = form.ThePaintBox().size(), windowBefore = form.size();
  ASSERT_EQ(viewBefore, QSize(420, 260));
  // Three times the free screen area in both directions, so both scroll bars are needed on a
  // screen of any size.
  const QSize large = room * 3;
  PictureChoice choice{BitmapFile(test::MakeTempFolder("pictures"), "hall.bmp", large.width(), large.height())};
  ClickOn(bar.SelectBackgroundImageButton);
  ASSERT_EQ(bar.SelectBackgroundImageEdit->text(), "hall.bmp");
  EXPECT_EQ(form.ThePaintBox().size(), large) << "the view holds the picture";
  EXPECT_LE(form.frameGeometry().width(), room.width()) << "the window is wider than its screen";
  EXPECT_LE(form.frameGeometry().height(), room.height()) << "the window is higher than its screen";
  // The minimum size counts too. Had it grown with the picture, the window could not stay within
  // the screen.
  EXPECT_LE(form.minimumWidth(), room.width());
  EXPECT_LE(form.minimumHeight(), room.height());
  const QScrollArea* scroller = form.findChild<QScrollArea*>(QStringLiteral("Panel2"));
  ASSERT_NE(scroller, nullptr);
  EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible() && scroller->verticalScrollBar()->isVisible());
  // Takes the last two words of the caption, the X and Y parts, so the wording in front of them
  // does not matter.
  EXPECT_EQ(bar.ShowPaintBoxSize->Caption().section(' ', -2),
            QStringLiteral("X=%1 Y=%2").arg(large.width()).arg(large.height()));

  // The seats stand centred in the view: scrolled to its middle they are seen.
  ASSERT_TRUE(form.Seats.count(3));
  std::uint32_t minX, maxX, minY, maxY;
  form.GetSeatBounds(minX, maxX, minY, maxY);
  // The tolerance of 2 allows for the halves lost when the span, the view and their middles are
  // divided as whole numbers.
  EXPECT_NEAR(static_cast<int>(minX + maxX) / 2, large.width() / 2, 2);

  ClickOn(bar.NoBackgroundImageButton);
  // Without the picture both the view and the window go back to exactly the sizes noted before it
  // was chosen.
  EXPECT_EQ(form.ThePaintBox().size(), viewBefore);
  EXPECT_EQ(form.size(), windowBefore);
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible() || scroller->verticalScrollBar()->isVisible());
  ClickOn(bar.SaveButton);
  // The stored size is the view's own 420 by 260, so the size of a removed picture does not reach
  // the table.
  EXPECT_EQ(editor.Views("SELECT Width, Height FROM VRSViews WHERE ViewID=" + std::to_string(editor.standard)),
            "420|260\n");

  // The operator's size: the view takes the window's room, at least the
  // picture's size.
  form.resize(windowBefore + QSize(100, 50));
  QApplication::processEvents();
  EXPECT_EQ(form.ThePaintBox().size(), viewBefore + QSize(100, 50));
  choice.file = BitmapFile(test::MakeTempFolder("pictures"), "small.bmp", 600, 100);
  ClickOn(bar.SelectBackgroundImageButton);
  // Each direction takes the larger value on its own: the width is 600 from the picture against
  // 520, and the height is 310 from the window against 100.
  EXPECT_EQ(form.ThePaintBox().size(), QSize(600, 310));
  ClickOn(bar.NoBackgroundImageButton);
  // The operator's 520 by 310 is what comes back, not the 420 by 260 the view had before the
  // window was resized.
  EXPECT_EQ(form.ThePaintBox().size(), viewBefore + QSize(100, 50));
}

}  // namespace
}  // namespace vandrel
