// The seating-picture editor's tool window: views, background, saving, and
// the seat and object controls.

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>

#include <algorithm>
#include <utility>

#include "controls/ScSpinEdit.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/canvas/QtColor.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"
#include "platform/tables/ScopedEdit.h"
#include "seating/DisplayLayoutEditor.h"
#include "seating/DisplayPaintBox.h"
#include "seating/SeatingHost.h"
#include "seating/SeatingPicture.h"
#include "seating/SeatingPictureEditor.h"

namespace vandrel {

namespace {

// The highest seat number AddSeatBitBtnClick accepts; the lowest is 1. AddSeat itself does not
// test the range, so other callers have to pass a number that makes sense.
constexpr int kVrsMaxSeatNumber = 500;
// Given to AskText for new and renamed views, which hands it to the prompt and also cuts a longer
// answer to this length.
constexpr int kVrsViewNameLength = 32;

void VrsTell(const QString& text, int icon = MSGBOX_ICON_STOP) { formkit::MessageBox(text, icon); }

// Reads a whole number from the start of the text and ignores what follows it: " 75%" gives 75 and
// "-5x" gives -5. Text with no leading digits gives 0, which both callers reject because their
// ranges start above 0.
int LeadingDecimal(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  // Steps past one sign character and remembers whether it was a minus.
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  long long value = 0;
  bool any = false;
  for (; i < t.size() && t[i].isDigit(); ++i) {
    any = true;
    // The cap keeps a long run of digits from overflowing: after it, value * 10 plus a digit still
    // fits a long long, and the result fits an int.
    value = std::min<long long>(value * 10 + t[i].digitValue(), 1'000'000'000LL);
  }
  if (!any) return 0;
  return static_cast<int>(negative ? -value : value);
}

// Copies the look and place of one object (present, yes, no or abstain) from one seat to another.
// The on and blink states are left out, since they are only the editor's preview.
void SetObjectFrom(GEVrsSeat& target, int object, const GEVrsSeat& source) {
  target.SetShape(object, source.GetShape(object));
  target.SetXSize(object, source.GetXSize(object));
  target.SetYSize(object, source.GetYSize(object));
  target.SetXPos(object, source.GetXPos(object));
  target.SetYPos(object, source.GetYPos(object));
  target.SetAngle(object, source.GetAngle(object));
  target.SetONColor(object, source.GetONColor(object));
  target.SetOFFColor(object, source.GetOFFColor(object));
  target.SetONOutlineColor(object, source.GetONOutlineColor(object));
  target.SetONOutlineThickness(object, source.GetONOutlineThickness(object));
  target.SetOFFOutlineColor(object, source.GetOFFOutlineColor(object));
  target.SetOFFOutlineThickness(object, source.GetOFFOutlineThickness(object));
}

}  // namespace

// Builds the window in two steps, first the controls with their handlers, then captions and
// starting values. No view is loaded here; that waits for the first showing, when FormShow fills
// the view list.
TEditVRSeatingToolbarForm::TEditVRSeatingToolbarForm(QWidget* owner, TEditVRSeatingForm& canvas)
    : Form(owner, QStringLiteral("EditVRSeatingToolbarForm")), canvas_(canvas) {
  // The handlers are connected before the starting values are set, so setting those can run them.
  // While this flag is up, the show, state and object handlers do not touch a seat.
  Initializing = true;
  CreateComponents();
  InitializeToolbar();
  Initializing = false;
  OnShow = [this](QObject*) { FormShow(); };
}

// Clears the global pointer so the main window does not reach a destroyed toolbar, then stores the
// custom colours. The pointer is tested first because it may already name another toolbar.
TEditVRSeatingToolbarForm::~TEditVRSeatingToolbarForm() {
  if (EditVRSeatingToolbarForm == this) EditVRSeatingToolbarForm = nullptr;
  // A settings file that cannot be written loses these values, nothing else.
  if (SettingsRegistry) {
    // An exception leaving a destructor would end the program, so a failed write is swallowed
    // here.
    try {
      SettingsStore& store = OpenedSettingsRegistry();
      // The colours are written as one batch, and Commit is reached only when each write before it
      // succeeded.
      SettingsBatch batch(store);
      for (int i = 0; i < ColorDialog::kCustomColorCount; ++i)
        store.WriteString("UserDefinedColor" + std::to_string(i), ColorDialog::CustomColorText(i).toStdString());
      batch.Commit();
    } catch (const std::exception&) {
    }
  }
}

namespace {

// Creates a small push button; the default size fits the one-character buttons, while Save and
// Close pass a wider one.
Button* ToolbarButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w = 28, int h = 25) {
  auto* b = new Button(parent, QString::fromLatin1(name));
  b->SetCaption(caption);
  b->setGeometry(x, y, w, h);
  return b;
}

// Creates an empty group at a fixed place. The group is a child of its parent widget, which
// deletes it, so the toolbar's destructor has nothing to free.
QGroupBox* ToolbarGroup(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* g = new QGroupBox(parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setGeometry(x, y, w, h);
  return g;
}

RadioButton* ObjectRadio(QWidget* parent, const char* name, int text, int y) {
  auto* r = new RadioButton(parent, QString::fromLatin1(name));
  r->SetCaption(LoadStr(text));
  r->setGeometry(8, y, 88, 20);
  return r;
}

Label* TextLabel(QWidget* parent, const char* name, int text, int x, int y) {
  auto* l = new Label(parent, QString::fromLatin1(name));
  l->SetCaption(LoadStr(text));
  l->move(x, y);
  return l;
}

// Creates one of the eight arrows. The glyph must stay a single character, because
// SetArrowButtonState takes the first character of the caption as the plain form and doubles it
// for the fast one.
Button* ArrowButton(QWidget* parent, const char* name, const QString& glyph, int x, int y) {
  auto* b = new Button(parent, QString::fromLatin1(name));
  b->SetCaption(glyph);
  b->setGeometry(x, y, 24, 22);
  b->setAutoRepeat(true);  // repeats its click while held
  return b;
}

}  // namespace

// Creates the controls before anything is connected. The component pointers have no starting
// value, so ConnectHandlers and ConnectArrowButtons may run only after the Build steps have set
// them.
void TEditVRSeatingToolbarForm::CreateComponents() {
  SetClientSize(430, 560);
  BuildViewGroup();
  BuildBackgroundGroup();
  BuildSeatGroup();
  BuildObjectChoice();
  BuildEditObjectGroup();
  BuildFormControls();

  // Made once and reused for each apply-to-all, which is how its check boxes keep what was ticked
  // last time.
  EditVRSAllForm = new TEditVRSAllForm(this);
  ConnectHandlers();
  ConnectArrowButtons();
}

// The views.
void TEditVRSeatingToolbarForm::BuildViewGroup() {
  ViewGroupBox = ToolbarGroup(this, "ViewGroupBox", 4, 4, 422, 80);
  SelectViewComboBox = new ComboBox(ViewGroupBox, QStringLiteral("SelectViewComboBox"));
  SelectViewComboBox->setGeometry(8, 20, 200, 24);
  NewViewBitBtn = ToolbarButton(ViewGroupBox, "NewViewBitBtn", QStringLiteral("+"), 214, 20);
  CopyViewBitBtn = ToolbarButton(ViewGroupBox, "CopyViewBitBtn", QStringLiteral("C"), 244, 20);
  DeleteViewBitBtn = ToolbarButton(ViewGroupBox, "DeleteViewBitBtn", QStringLiteral("-"), 274, 20);
  RenameViewBitBtn = ToolbarButton(ViewGroupBox, "RenameViewBitBtn", QStringLiteral("R"), 304, 20);
  CenterViewBitBtn = ToolbarButton(ViewGroupBox, "CenterViewBitBtn", QStringLiteral("\u2316"), 334, 20);
  StretchViewBitBtn = ToolbarButton(ViewGroupBox, "StretchViewBitBtn", QStringLiteral("%"), 364, 20);
  ShowPaintBoxSize = new Label(ViewGroupBox, QStringLiteral("ShowPaintBoxSize"));
  ShowPaintBoxSize->move(8, 54);
}

// The background picture and colour.
void TEditVRSeatingToolbarForm::BuildBackgroundGroup() {
  BackgroundGroupBox = ToolbarGroup(this, "BackgroundGroupBox", 4, 88, 422, 52);
  SelectBackgroundImageEdit = new Edit(BackgroundGroupBox, QStringLiteral("SelectBackgroundImageEdit"));
  // The field shows just the file name of the background, so typing here would have no meaning;
  // the full path that gets saved is in BackgroundImagePath.
  SelectBackgroundImageEdit->SetReadOnly(true);
  SelectBackgroundImageEdit->setGeometry(8, 20, 260, 24);
  SelectBackgroundImageButton =
      ToolbarButton(BackgroundGroupBox, "SelectBackgroundImageButton", QStringLiteral("..."), 274, 20);
  NoBackgroundImageButton = ToolbarButton(BackgroundGroupBox, "NoBackgroundImageButton", QStringLiteral("X"), 304, 20);
  SelectBackgroundColorButton = new ColorFaceButton(BackgroundGroupBox, QStringLiteral("SelectBackgroundColorButton"));
  SelectBackgroundColorButton->setGeometry(364, 20, 28, 25);
  OpenPictureDialog = new OpenDialog(this, QStringLiteral("OpenPictureDialog"));
  TheColorDialog = new ColorDialog(this, QStringLiteral("ColorDialog"));
}

// The seats.
void TEditVRSeatingToolbarForm::BuildSeatGroup() {
  SeatGroupBox = ToolbarGroup(this, "SeatGroupBox", 4, 144, 422, 120);
  auto* seatLabel = new Label(SeatGroupBox, QStringLiteral("SeatNumberEditLabel"));
  seatLabel->SetCaption(LoadStr(strVrsNumber));
  seatLabel->move(8, 24);
  SelectSeatScSpinEdit = new TScSpinEdit(SeatGroupBox, QStringLiteral("SelectSeatScSpinEdit"));
  SelectSeatScSpinEdit->setGeometry(70, 20, 70, 24);
  // The range is wider than the valid seat numbers on purpose of the stepping: a changed value is
  // read as a number of steps from the old one. With seat 1 selected, stepping down must be able
  // to show 0 for a moment; SelectSeatScSpinEditChange then writes the real seat number back.
  SelectSeatScSpinEdit->State().SetMin(-1000);
  SelectSeatScSpinEdit->State().SetMax(1000);
  SelectSeatScSpinEdit->State().SetCheckRange(true);
  SelectSeatScSpinEdit->State().SetAllowKeyEdit(true);
  AddSeatBitBtn = ToolbarButton(SeatGroupBox, "AddSeatBitBtn", QStringLiteral("+"), 150, 20);
  CopySeatBitBtn = ToolbarButton(SeatGroupBox, "CopySeatBitBtn", QStringLiteral("C"), 180, 20);
  RemoveSeatBitBtn = ToolbarButton(SeatGroupBox, "RemoveSeatBitBtn", QStringLiteral("-"), 210, 20);
  SetAllSeatsBitBtn = ToolbarButton(SeatGroupBox, "SetAllSeatsBitBtn", QStringLiteral("*"), 240, 20);
  VerifySeatsBitBtn = ToolbarButton(SeatGroupBox, "VerifySeatsBitBtn", QStringLiteral("\u2713"), 270, 20);
  DefaultObjectCheckBox = new CheckBox(SeatGroupBox, QStringLiteral("DefaultObjectCheckBox"));
  DefaultObjectCheckBox->setGeometry(8, 52, 140, 20);
  ShowSeatRadioGroup = new TScRadioGroup(SeatGroupBox, QStringLiteral("ShowSeatRadioGroup"));
  // The order matters: ShowSeatRadioGroupClick takes item 1 as "show all" and item 0 as "show the
  // selected seat".
  ShowSeatRadioGroup->SetItems({LoadStr(strVrsShowSelected).toStdString(), LoadStr(strVrsShowAll).toStdString()});
  ShowSeatRadioGroup->setGeometry(150, 48, 120, 66);
  SeatStateRadioGroup = new TScRadioGroup(SeatGroupBox, QStringLiteral("SeatStateRadioGroup"));
  // The item index is the preview state SeatStateRadioGroupClick applies: 0 off, 1 on, 2 blinking.
  SeatStateRadioGroup->SetItems({LoadStr(strVrsStateOff).toStdString(), LoadStr(strVrsStateOn).toStdString(),
                                 LoadStr(strVrsStateBlink).toStdString()});
  // Three items in the height two take elsewhere: tighter rows.
  SeatStateRadioGroup->SetItemHeight(15);
  SeatStateRadioGroup->SetVerticalSpacing(1);
  SeatStateRadioGroup->setGeometry(276, 48, 140, 66);
}

// Which of a seat's objects is edited.
void TEditVRSeatingToolbarForm::BuildObjectChoice() {
  SelectObjectGroupBox = ToolbarGroup(this, "SelectObjectGroupBox", 4, 268, 100, 120);
  // The buttons stand for objects 0 to 3 in this order; ConnectHandlers numbers them in the same
  // order.
  PresentObjectRadioButton = ObjectRadio(SelectObjectGroupBox, "PresentObjectRadioButton", strVrsPresent, 20);
  YesObjectRadioButton = ObjectRadio(SelectObjectGroupBox, "YesObjectRadioButton", strVrsYes, 44);
  NoObjectRadioButton = ObjectRadio(SelectObjectGroupBox, "NoObjectRadioButton", strVrsNo, 68);
  AbstainObjectRadioButton = ObjectRadio(SelectObjectGroupBox, "AbstainObjectRadioButton", strVrsAbstain, 92);
}

// The edited object: shape, colours, outlines, angle, position and size.
void TEditVRSeatingToolbarForm::BuildEditObjectGroup() {
  EditObjectGroupBox = ToolbarGroup(this, "EditObjectGroupBox", 108, 268, 318, 250);
  TextLabel(EditObjectGroupBox, "ShapeComboBoxLabel", strVrsShape, 8, 24);
  ShapeComboBox = new ComboBox(EditObjectGroupBox, QStringLiteral("ShapeComboBox"));
  // The item index is stored as the object's shape: 0 not used, 1 square, 2 rectangle, 3 circle.
  // Changing the order would change what stored views mean to this editor. Negative shapes have no
  // item; they mark an object that follows the yes object.
  ShapeComboBox->SetItems({LoadStr(strVrsShapeNotUsed), LoadStr(strVrsShapeSquare), LoadStr(strVrsShapeRectangle),
                           LoadStr(strVrsShapeCircle)});
  ShapeComboBox->setGeometry(80, 20, 120, 24);
  AsYesCheckBox = new CheckBox(EditObjectGroupBox, QStringLiteral("AsYesCheckBox"));
  AsYesCheckBox->setGeometry(210, 22, 100, 20);
  TextLabel(EditObjectGroupBox, "OnColorLabel", strVrsOn, 8, 54);
  SelectOnColorButton = new ColorFaceButton(EditObjectGroupBox, QStringLiteral("SelectOnColorButton"));
  SelectOnColorButton->setGeometry(80, 50, 28, 25);
  TextLabel(EditObjectGroupBox, "OffColorLabel", strVrsOff, 160, 54);
  SelectOffColorButton = new ColorFaceButton(EditObjectGroupBox, QStringLiteral("SelectOffColorButton"));
  SelectOffColorButton->setGeometry(230, 50, 28, 25);
  TextLabel(EditObjectGroupBox, "OnOutlineLabel", strVrsOnOutline, 8, 86);
  ShowOnOutlineListBox = new OutlineSample(EditObjectGroupBox, QStringLiteral("ShowOnOutlineListBox"));
  ShowOnOutlineListBox->setGeometry(80, 82, 50, 22);
  OnOutlineSizeUpDown = new OutlineUpDown(EditObjectGroupBox, QStringLiteral("OnOutlineSizeUpDown"));
  OnOutlineSizeUpDown->setGeometry(130, 82, 16, 22);
  OnOutlineColorButton = new ColorFaceButton(EditObjectGroupBox, QStringLiteral("OnOutlineColorButton"));
  OnOutlineColorButton->setGeometry(150, 80, 28, 25);
  TextLabel(EditObjectGroupBox, "OffOutlineLabel", strVrsOffOutline, 8, 116);
  ShowOffOutlineListBox = new OutlineSample(EditObjectGroupBox, QStringLiteral("ShowOffOutlineListBox"));
  ShowOffOutlineListBox->setGeometry(80, 112, 50, 22);
  OffOutlineSizeUpDown = new OutlineUpDown(EditObjectGroupBox, QStringLiteral("OffOutlineSizeUpDown"));
  OffOutlineSizeUpDown->setGeometry(130, 112, 16, 22);
  OffOutlineColorButton = new ColorFaceButton(EditObjectGroupBox, QStringLiteral("OffOutlineColorButton"));
  OffOutlineColorButton->setGeometry(150, 110, 28, 25);
  TextLabel(EditObjectGroupBox, "AngleScSpinEditLabel", strVrsAngle, 190, 86);
  AngleScSpinEdit = new TScSpinEdit(EditObjectGroupBox, QStringLiteral("AngleScSpinEdit"));
  AngleScSpinEdit->setGeometry(240, 82, 70, 24);
  // The limits are far outside a full turn so that a step past either end is let through.
  // AngleScSpinEditChange then brings the value back into 0 to 359.
  AngleScSpinEdit->State().SetMin(-1000000);
  AngleScSpinEdit->State().SetMax(1000000);
  AngleScSpinEdit->State().SetCheckRange(true);
  AngleScSpinEdit->State().SetAllowBlank(true);
  AngleScSpinEdit->State().SetAllowKeyEdit(true);
  AngleScSpinEdit->State().SetIncrement(1);
  AngleScSpinEdit->State().SetPageSize(10);
  TextLabel(EditObjectGroupBox, "PositionLabel", strVrsPosition, 8, 146);
  TextLabel(EditObjectGroupBox, "SizeLabel", strVrsSize, 160, 146);
  PositionDownSpeedButton =
      ArrowButton(EditObjectGroupBox, "PositionDownSpeedButton", QStringLiteral("\u2193"), 36, 212);
  PositionLeftSpeedButton =
      ArrowButton(EditObjectGroupBox, "PositionLeftSpeedButton", QStringLiteral("\u2190"), 10, 190);
  PositionUpSpeedButton = ArrowButton(EditObjectGroupBox, "PositionUpSpeedButton", QStringLiteral("\u2191"), 36, 168);
  PositionRightSpeedButton =
      ArrowButton(EditObjectGroupBox, "PositionRightSpeedButton", QStringLiteral("\u2192"), 62, 190);
  SizeDownSpeedButton = ArrowButton(EditObjectGroupBox, "SizeDownSpeedButton", QStringLiteral("\u2193"), 186, 212);
  SizeLeftSpeedButton = ArrowButton(EditObjectGroupBox, "SizeLeftSpeedButton", QStringLiteral("\u2190"), 160, 190);
  SizeUpSpeedButton = ArrowButton(EditObjectGroupBox, "SizeUpSpeedButton", QStringLiteral("\u2191"), 186, 168);
  SizeRightSpeedButton = ArrowButton(EditObjectGroupBox, "SizeRightSpeedButton", QStringLiteral("\u2192"), 212, 190);
  MoveObjectRadioButton = new RadioButton(EditObjectGroupBox, QStringLiteral("MoveObjectRadioButton"));
  MoveObjectRadioButton->setGeometry(90, 168, 68, 20);
  MoveGroupRadioButton = new RadioButton(EditObjectGroupBox, QStringLiteral("MoveGroupRadioButton"));
  MoveGroupRadioButton->setGeometry(90, 190, 68, 20);
  SpeedEditListBox = new KeyPad(EditObjectGroupBox, QStringLiteral("SpeedEditListBox"));
  SpeedEditListBox->setGeometry(250, 168, 44, 44);
  ShowObjectSizeLabel = new Label(EditObjectGroupBox, QStringLiteral("ShowObjectSizeLabel"));
  ShowObjectSizeLabel->move(160, 230);
}

// Save and close.
void TEditVRSeatingToolbarForm::BuildFormControls() {
  FormControlGroupBox = ToolbarGroup(this, "FormControlGroupBox", 4, 522, 422, 36);
  SaveButton = ToolbarButton(FormControlGroupBox, "SaveButton", LoadStr(strVrsSave), 250, 6, 80, 25);
  // The enabled state of this button is also the modified flag, which Modified() reads. Enabling
  // or disabling it anywhere therefore decides whether the view gets saved.
  SaveButton->setEnabled(false);
  CloseButton = ToolbarButton(FormControlGroupBox, "CloseButton", LoadStr(strVrsClose), 336, 6, 80, 25);
}

// Handlers.
void TEditVRSeatingToolbarForm::ConnectHandlers() {
  SelectViewComboBox->OnChange = [this](QObject*) { SelectViewComboBoxChange(); };
  NewViewBitBtn->OnClick = [this](QObject*) { NewViewBitBtnClick(false); };
  CopyViewBitBtn->OnClick = [this](QObject*) { NewViewBitBtnClick(true); };
  DeleteViewBitBtn->OnClick = [this](QObject*) { DeleteViewBitBtnClick(); };
  RenameViewBitBtn->OnClick = [this](QObject*) { RenameViewBitBtnClick(); };
  CenterViewBitBtn->OnClick = [this](QObject*) { CenterViewBitBtnClick(); };
  StretchViewBitBtn->OnClick = [this](QObject*) { StretchViewBitBtnClick(); };
  SelectBackgroundImageButton->OnClick = [this](QObject*) { SelectBackgroundImageButtonClick(); };
  NoBackgroundImageButton->OnClick = [this](QObject*) { NoBackgroundImageButtonClick(); };
  SelectBackgroundColorButton->State().OnClick = [this](QObject*) { SelectBackgroundColorButtonClick(); };
  SaveButton->OnClick = [this](QObject*) { SaveButtonClick(); };
  CloseButton->OnClick = [this](QObject*) { CloseButtonClick(); };
  // The two handlers work as a pair: the changing one keeps the field's number, and the change one
  // takes the difference from it as steps through the seats.
  SelectSeatScSpinEdit->State().OnChanging = [this](QObject*, long double, bool&) { SelectSeatScSpinEditChanging(); };
  SelectSeatScSpinEdit->State().OnChange = [this](QObject*) { SelectSeatScSpinEditChange(); };
  AddSeatBitBtn->OnClick = [this](QObject*) { AddSeatBitBtnClick(false); };
  CopySeatBitBtn->OnClick = [this](QObject*) { AddSeatBitBtnClick(true); };
  RemoveSeatBitBtn->OnClick = [this](QObject*) { RemoveSeatBitBtnClick(); };
  SetAllSeatsBitBtn->OnClick = [this](QObject*) { SetAllSeatsBitBtnClick(); };
  VerifySeatsBitBtn->OnClick = [this](QObject*) { VerifySeatsBitBtnClick(); };
  DefaultObjectCheckBox->OnClick = [this](QObject*) { DefaultObjectCheckBoxClick(); };
  ShowSeatRadioGroup->OnClick = [this](QObject*) { ShowSeatRadioGroupClick(); };
  SeatStateRadioGroup->OnClick = [this](QObject*) { SeatStateRadioGroupClick(); };
  // The init capture copies the counter and then raises it, so the buttons get 0, 1, 2 and 3 in
  // list order. That number becomes canvas_.SelectedObject and the object index passed to the
  // seat.
  int object = 0;
  for (RadioButton* r : {PresentObjectRadioButton, YesObjectRadioButton, NoObjectRadioButton, AbstainObjectRadioButton})
    r->OnClick = [this, object = object++](QObject*) { PresentObjectRadioButtonClick(object); };
  // True marks this as the operator's choice, which makes the view modified. The editor's own
  // refreshes call the same method with false.
  ShapeComboBox->OnChange = [this](QObject*) { ShapeComboBoxChange(true); };
  AsYesCheckBox->OnClick = [this](QObject*) { AsYesCheckBoxClick(); };
  // The button is captured by value, since the loop variable is gone by the time the handler runs.
  // ColorButtonClick tells from it which of the four colours to change.
  for (ColorFaceButton* b : {SelectOnColorButton, SelectOffColorButton, OnOutlineColorButton, OffOutlineColorButton})
    b->State().OnClick = [this, b](QObject*) { ColorButtonClick(b); };
  OnOutlineSizeUpDown->OnChangingEx = [this](bool up) { OutlineSizeChanging(true, up); };
  OffOutlineSizeUpDown->OnChangingEx = [this](bool up) { OutlineSizeChanging(false, up); };
  AngleScSpinEdit->State().OnChange = [this](QObject*) { AngleScSpinEditChange(); };
  SpeedEditListBox->OnKeyDown = [this](int key, Qt::KeyboardModifiers m) { SpeedEditListBoxKeyDown(key, m); };
}

// The arrows move or size the selection; held with Shift they take fast steps.
void TEditVRSeatingToolbarForm::ConnectArrowButtons() {
  // Relies on the order ArrowButtons() returns: four position arrows, then four size arrows, both
  // as down, left, up, right. Index 6 therefore gives direction 2 and position false, which is the
  // size-up arrow.
  const std::vector<Button*> arrows = ArrowButtons();
  for (int i = 0; i < 8; ++i) {
    Button* b = arrows[i];
    const int direction = i % 4;
    const bool position = i < 4;
    b->setProperty("direction", direction);
    // The step size is read from FastStep at click time. It is set beforehand, either by the
    // pressed handler below or by SpeedEditListBoxKeyDown when the key pad calls this handler.
    b->OnClick = [this, direction, position](QObject*) {
      if (position)
        MoveSelection(direction, FastStep);
      else
        ResizeSelectedObject(direction, FastStep);
    };
    // With auto-repeat Qt signals pressed again while the button is held, so Shift is looked at
    // anew and can be pressed or let go during a long move.
    connect(b, &QPushButton::pressed, this, [this, b] {
      FastStep = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
      SetArrowButtonState(b, FastStep ? 2 : 1);
    });
    // Brings back the single glyph after a fast press.
    connect(b, &QPushButton::released, this, [this, b] { SetArrowButtonState(b, 0); });
  }
}

// The order is a contract with ConnectArrowButtons, which derives the direction and the position
// or size role from the index.
std::vector<Button*> TEditVRSeatingToolbarForm::ArrowButtons() const {
  return {PositionDownSpeedButton, PositionLeftSpeedButton, PositionUpSpeedButton, PositionRightSpeedButton,
          SizeDownSpeedButton,     SizeLeftSpeedButton,     SizeUpSpeedButton,     SizeRightSpeedButton};
}

// Sets the texts and the state the window starts in. It runs inside the constructor with
// Initializing set, so the handlers it sets off, or calls at the end, do not act on a seat.
void TEditVRSeatingToolbarForm::InitializeToolbar() {
  SetCaption(LoadStr(strVrsToolbarCaption));
  ViewGroupBox->setTitle(LoadStr(strVrsViewGroup));
  BackgroundGroupBox->setTitle(LoadStr(strVrsBackgroundGroup));
  NewViewBitBtn->setToolTip(LoadStr(strVrsNewView));
  CopyViewBitBtn->setToolTip(LoadStr(strVrsCopyView));
  DeleteViewBitBtn->setToolTip(LoadStr(strVrsDeleteView));
  RenameViewBitBtn->setToolTip(LoadStr(strVrsRenameView));
  CenterViewBitBtn->setToolTip(LoadStr(strVrsCenterView));
  StretchViewBitBtn->setToolTip(LoadStr(strVrsStretchView));
  EditObjectGroupBox->setTitle(LoadStr(strVrsProperties));
  MoveObjectRadioButton->SetCaption(LoadStr(strVrsMoveObject));
  MoveGroupRadioButton->SetCaption(LoadStr(strVrsMoveGroup));
  // Kept apart from the check box because the shown caption gets the default seat's number added,
  // such as " (12)", and has to be restored when there is no default seat.
  DefaultCaption = LoadStr(strVrsDefault);
  DefaultObjectCheckBox->SetCaption(DefaultCaption);
  AsYesCheckBox->SetCaption(LoadStr(strVrsAsYes));
  AsYesCheckBox->setEnabled(false);
  SelectObjectGroupBox->setTitle(LoadStr(strVrsObjectGroup));
  SeatGroupBox->setTitle(LoadStr(strVrsSeatGroup));
  ShowSeatRadioGroup->State().SetCaption(LoadStr(strVrsShowGroup).toStdString());
  SeatStateRadioGroup->State().SetCaption(LoadStr(strVrsStateGroup).toStdString());
  AddSeatBitBtn->setToolTip(LoadStr(strVrsAddSeat));
  CopySeatBitBtn->setToolTip(LoadStr(strVrsCopySeat));
  RemoveSeatBitBtn->setToolTip(LoadStr(strVrsRemoveSeat));
  SetAllSeatsBitBtn->setToolTip(LoadStr(strVrsSetAllSeats));
  VerifySeatsBitBtn->setToolTip(LoadStr(strVrsVerifySeats));
  for (ColorFaceButton* b : {OnOutlineColorButton, SelectOnColorButton, OffOutlineColorButton, SelectOffColorButton})
    b->setToolTip(LoadStr(strVrsSelectColor));
  PresentObjectRadioButton->SetChecked(true);
  MoveObjectRadioButton->SetChecked(true);
  // The starting items are the window's own state, not the operator's click.
  for (auto [group, index] : {std::pair{ShowSeatRadioGroup, 1}, std::pair{SeatStateRadioGroup, 0}}) {
    NotifyEvent click = std::exchange(group->OnClick, nullptr);
    group->SetItemIndex(index);
    group->OnClick = std::move(click);
  }
  for (Button* b : ArrowButtons()) SetArrowButtonState(b, 0);
  KeyPadImage = 0;
  ShowOnOutlineListBox->SetShownWidth(0);
  ShowOffOutlineListBox->SetShownWidth(0);

  ViewBackgroundColor = 255;
  BackgroundPicture.Clear();
  ShowViewSize(canvas_.ThePaintBox().width(), canvas_.ThePaintBox().height());
  // The custom colours are one list with the layout editor's: while that
  // editor is open the list it read (and what was picked since) stands.
  for (int i = 0; i < ColorDialog::kCustomColorCount && ConfigureMainDisplayForm == nullptr; ++i) {
    // Serves twice: as the default handed to the settings read, and as the colour itself when
    // there is no settings store.
    const QString fallback = ColorDialog::DefaultCustomColorText(i);
    const QString text =
        SettingsRegistry
            ? QString::fromStdString(ReadRegistryString("UserDefinedColor" + std::to_string(i), fallback.toStdString()))
            : fallback;
    ColorDialog::SetCustomColorText(i, text);
  }
  // Called directly to bring the seat and object controls in line with the seat map. While the map
  // is empty this takes the branch that disables them.
  SelectSeatScSpinEditChange();
  PictureFolder.clear();
}

// Loads the starting view the first time the window is shown. Once a view has been loaded
// EditedViewIndex is 0 or more, and a later showing must not load it again, because that would
// drop unsaved changes.
void TEditVRSeatingToolbarForm::FormShow() {
  if (EditedViewIndex >= 0) return;  // shown again by a double click
  // Without a host the ID 0 is looked for; when no view has the wanted ID, the list stays without
  // a selection and the first view is taken below.
  const std::int32_t selected = canvas_.Context().host ? canvas_.Context().host->SelectedView() : 0;
  FillViewList(selected);
  if (SelectViewComboBox->ItemIndex() < 0 && SelectViewComboBox->count() > 0) SelectViewComboBox->SetItemIndex(0);
  SelectViewComboBoxChange();
}

// ---------------------------------------------------------------------------
// Views

bool TEditVRSeatingToolbarForm::Modified() const { return SaveButton->isEnabled(); }

// Every edit of the view's content ends here. Save becomes available, the paint box is fitted
// again because seats may have moved or grown, and the picture is redrawn last so that it shows
// the new size.
void TEditVRSeatingToolbarForm::MarkViewModified() {
  SaveButton->setEnabled(true);
  canvas_.UpdateMinimumSize();
  canvas_.RepaintPicture();
}

void TEditVRSeatingToolbarForm::ShowViewSize(int width, int height) {
  ShowPaintBoxSize->SetCaption(LoadStr(strVrsViewSize) + QStringLiteral("X=%1 Y=%2").arg(width).arg(height));
}

// Fills the combo box so that item i is entry i of the view list. LoadSelectedView,
// DeleteViewBitBtnClick and RenameViewBitBtnClick use the combo index directly on that list, so
// the two must be refreshed together. When viewID is not in the list, nothing stays selected.
void TEditVRSeatingToolbarForm::FillViewList(std::int32_t viewID) {
  SelectViewComboBox->SetItemIndex(-1);
  SelectViewComboBox->clear();
  const std::vector<vrsviews>& views = *canvas_.Context().viewList;
  QStringList names;
  for (const vrsviews& view : views) names << view.ViewName;
  SelectViewComboBox->SetItems(names);
  SelectViewComboBox->SetItemIndex(-1);
  for (std::size_t i = 0; i < views.size(); ++i)
    if (views[i].ViewID == viewID) SelectViewComboBox->SetItemIndex(static_cast<int>(i));
  // A single view cannot be deleted; DeleteViewBitBtnClick checks the same rule again.
  DeleteViewBitBtn->setEnabled(views.size() > 1);
}

// Returns the index of the view with exactly this name, case included, or -1. Renaming passes the
// view's own index as ignoreIndex so that keeping the name is no clash; a new view passes -1,
// which matches no index.
int TEditVRSeatingToolbarForm::FindViewName(const QString& name, bool showMessage, int ignoreIndex) {
  for (int i = 0; i < SelectViewComboBox->count(); ++i) {
    if (i == ignoreIndex || SelectViewComboBox->itemText(i) != name) continue;
    if (showMessage) VrsTell(LoadStr(strVrsViewNameExists));
    return i;
  }
  return -1;
}

// Returns kModalYes when there was nothing to save or the save worked, and kModalCancel when the
// operator cancelled or the save failed. A declined save returns the dialog's answer. Callers stop
// on kModalCancel alone, so declining lets them go on without saving. The Save button is left as
// it is; the caller disables it.
int TEditVRSeatingToolbarForm::SaveIfModified(bool prompt) {
  if (!Modified()) return kModalYes;
  if (prompt) {
    const int answer =
        formkit::MessageBox(LoadStr(strVrsSaveCurrentView), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO_CANCEL, 0);
    if (answer != kModalYes) return answer;
  }
  TDM2::SavedView view;
  view.name = SelectViewComboBox->currentText();
  // The size stored is the paint box's present size, so it includes what the seats and the picture
  // forced it to be.
  view.width = canvas_.ThePaintBox().width();
  view.height = canvas_.ThePaintBox().height();
  view.backgroundImage = BackgroundImagePath;
  view.backgroundColor = ViewBackgroundColor;
  try {
    canvas_.Context().dm2->SaveCurrentView(view, canvas_.Seats);
  } catch (const std::exception& error) {
    // Nothing was written; the picture stays modified so it can be saved again.
    VrsTell(QString::fromStdString(error.what()));
    return kModalCancel;
  }
  return kModalYes;
}

// Saves without asking. After a failed write the button stays enabled, so the view still counts as
// modified.
void TEditVRSeatingToolbarForm::SaveButtonClick() {
  if (SaveIfModified(false) == kModalYes) SaveButton->setEnabled(false);
}

// Closes the canvas window, not just this tool window.
void TEditVRSeatingToolbarForm::CloseButtonClick() { canvas_.close(); }

// Must run while the old seat map is still loaded, since the copy is taken from it. At most one of
// defaultNumber_ and defaultCopy_ is set: choosing a default seat clears the copy, and this method
// trades the number for a copy.
void TEditVRSeatingToolbarForm::KeepDefaultSeatAcrossLoad() {
  // The default seat of the view being left stays the template as a copy.
  if (defaultNumber_ == 0) return;
  auto found = canvas_.Seats.find(defaultNumber_);
  if (found != canvas_.Seats.end()) {
    // A full copy, so the template no longer depends on the map. It is detached from the canvas
    // before its objects are switched off, so that a preview running on the seat is not carried
    // into the template.
    defaultCopy_ = found->second;
    defaultCopy_->SetCanvas(nullptr);
    for (int object = 0; object < GEVrsSeat::kObjectCount; ++object) defaultCopy_->SetObjectOn(object, false);
  }
  // The number belongs to the view being left; kept on, it could match an unrelated seat of the
  // next view.
  defaultNumber_ = 0;
}

// Returns the seat in the loaded map if there is one, else the copy, else null. The pointer goes
// stale when the seat is removed or another view is loaded, so callers fetch it anew each time.
GEVrsSeat* TEditVRSeatingToolbarForm::DefaultSeat() {
  if (defaultNumber_ != 0) {
    auto found = canvas_.Seats.find(defaultNumber_);
    if (found != canvas_.Seats.end()) return &found->second;
  }
  return defaultCopy_ ? &*defaultCopy_ : nullptr;
}

// The combo box already shows the new choice when this runs. If the operator cancels or the save
// fails, it is set back to the view still being edited; declining the save loads the new view and
// drops the changes.
void TEditVRSeatingToolbarForm::SelectViewComboBoxChange() {
  if (SaveIfModified(true) == kModalCancel) {
    SelectViewComboBox->SetItemIndex(EditedViewIndex);
    return;
  }
  LoadSelectedView();
}

// Loads the view chosen in the combo box, replacing the background, the seats and the selection
// without asking about unsaved changes. Callers settle those first. An index outside the view list
// leaves everything as it was.
void TEditVRSeatingToolbarForm::LoadSelectedView() {
  const int index = SelectViewComboBox->ItemIndex();
  if (index < 0) return;
  const std::vector<vrsviews>& views = *canvas_.Context().viewList;
  if (index >= static_cast<int>(views.size())) return;
  TDM2& dm2 = *canvas_.Context().dm2;
  EditedViewIndex = index;
  // Makes the chosen view the current record; the fields read below and LoadSeatMap depend on it.
  dm2.SelectView(views[index].ViewID);
  Table& view = dm2.VRSViewTable;
  const int width = view.FieldByName("Width").toInt(), height = view.FieldByName("Height").toInt();
  ViewBackgroundColor = static_cast<Color>(view.FieldByName("BackgroundColor").toLongLong());
  SelectBackgroundColorButton->SetFaceColor(ViewBackgroundColor);
  const QString image = view.FieldByName("BackgroundImage").toString();
  if (image.isEmpty()) {
    SelectBackgroundImageEdit->clear();
    BackgroundPicture.Clear();
    BackgroundImagePath.clear();
    NoBackgroundImageButton->setEnabled(false);
  } else {
    LoadBackgroundPicture(image);
    NoBackgroundImageButton->setEnabled(true);
  }
  // Has to come before LoadSeatMap, which replaces the seats the default number refers to.
  KeepDefaultSeatAcrossLoad();
  dm2.LoadSeatMap(canvas_.Seats, true, nullptr);
  // The old iterator belonged to the replaced contents, so the selection is set anew before
  // anything uses it. In an empty map begin() equals end(), which HasSelectedSeat reports as no
  // selection.
  canvas_.SelectedSeat = canvas_.Seats.begin();
  RememberedSeatNumber = canvas_.Seats.empty() ? 0 : static_cast<int>(canvas_.SelectedSeat->first);
  {
    // The load sets the field itself: the selection is the first seat, and
    // showing it stores nothing.
    SetSeatField(RememberedSeatNumber);
    // SetSeatField kept the change handler quiet, so it is called here to bring the controls in
    // line with the new selection.
    SelectSeatScSpinEditChange();
  }
  // A stored width of 0 means the view has no size of its own; asking for 0 by 0 lets the seats
  // and the picture decide.
  if (width != 0)
    canvas_.SetPictureSize(width, height);
  else
    canvas_.SetPictureSize(0, 0);
  // Done after the controls were filled, so that nothing they set off leaves the freshly loaded
  // view marked as modified.
  SaveButton->setEnabled(false);
  canvas_.UpdateMinimumSize();
  canvas_.CenterSeats();
}

// Used for a view's stored background. If the file cannot be read, the kept path is empty and no
// file name is shown, but the folder is still taken from the stored path for the next open dialog.
void TEditVRSeatingToolbarForm::LoadBackgroundPicture(const QString& path) {
  Picture picture;
  const bool read = LoadSeatingBackground(path, picture);
  ShowBackground(path, read ? path : QString(), std::move(picture));
}

// Puts the picture, its path and the shown name in place together. With "/plans/hall.bmp" as both
// paths, the next dialog opens in "/plans", the field shows "hall.bmp", and the full path is what
// SaveIfModified stores.
void TEditVRSeatingToolbarForm::ShowBackground(const QString& chosen, const QString& kept, Picture picture) {
  PictureFolder = QFileInfo(chosen).path();
  BackgroundPicture = std::move(picture);
  BackgroundImagePath = kept;
  SelectBackgroundImageEdit->setText(kept.isEmpty() ? QString() : QFileInfo(kept).fileName());
}

// Asks for a line of text through the main window's input dialog. It starts empty on each call, so
// a rejected answer is not offered again. Without a host the result is the same as a cancel, which
// also ends the callers' loops.
int TEditVRSeatingToolbarForm::AskText(int promptId, int maxLength, QString& text) {
  text.clear();
  SeatingHost* host = canvas_.Context().host;
  if (!host || !host->InputString(this, LoadStr(promptId), maxLength, text)) return kModalCancel;
  // A maxLength of 0 means no limit. Otherwise the length is enforced here too, so callers can
  // rely on it whatever the dialog let through.
  if (maxLength > 0 && text.size() > maxLength) text.truncate(maxLength);
  return kModalOk;
}

// Adds a view, empty or as a copy of the current one, and switches to it. The loop asks until the
// name is neither blank nor taken, or the operator cancels.
void TEditVRSeatingToolbarForm::NewViewBitBtnClick(bool copy) {
  // Unsaved changes go into their own view before the current view changes.
  const int saved = SaveIfModified(true);
  if (saved == kModalCancel) return;
  QString name;
  for (;;) {
    if (AskText(strVrsEnterViewName, kVrsViewNameLength, name) != kModalOk) return;
    // A blank name is asked for again without a message; a taken one is reported by FindViewName.
    // Trimming serves this test only, the name is stored as typed.
    if (name.trimmed().isEmpty()) continue;
    if (FindViewName(name, true, -1) >= 0) continue;
    break;
  }
  TDM2& dm2 = *canvas_.Context().dm2;
  std::int32_t id = 0;
  try {
    // If adding fails, the method returns before the list or the loaded view is touched, so the
    // operator stays where he was.
    id = dm2.AddView(name, copy);
  } catch (const std::exception& error) {
    VrsTell(QString::fromStdString(error.what()));
    return;
  }
  SaveButton->setEnabled(false);  // what was not saved was refused above
  // The order counts: the list is read again first, the combo box is filled from it, and
  // LoadSelectedView then uses the combo index on that same list.
  dm2.LoadViewList(*canvas_.Context().viewList, id);
  FillViewList(id);
  LoadSelectedView();
}

// Deletes the chosen view and moves on to a neighbour. The default view is refused with a message,
// and the last remaining view is refused silently.
void TEditVRSeatingToolbarForm::DeleteViewBitBtnClick() {
  const int index = SelectViewComboBox->ItemIndex();
  if (index < 0) return;
  const QString name = SelectViewComboBox->itemText(index);
  if (name == canvas_.Context().defaultViewName) {
    VrsTell(LoadStr(strVrsDefaultViewNoDelete));
    return;
  }
  const std::vector<vrsviews>& views = *canvas_.Context().viewList;
  if (views.size() < 2) return;  // the last view left stays
  if (formkit::MessageBox(
          QString::asprintf(LoadStr(strVrsDeleteViewQuestion).toUtf8().constData(), name.toUtf8().constData()),
          MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1) != kModalYes)
    return;
  // Whatever was not saved belonged to the deleted view: it never reaches the neighbour.
  SaveButton->setEnabled(false);
  // The view before the deleted one, or the second view when the first goes: index 3 gives 2,
  // index 0 gives 1. The check for at least two views makes index 1 valid.
  const int neighbour = index > 0 ? index - 1 : 1;
  // Taken as an ID now, because views refers to the list that LoadViewList fills again below,
  // after which the indexes have shifted.
  const std::int32_t neighbourID = views[neighbour].ViewID;
  TDM2& dm2 = *canvas_.Context().dm2;
  // DeleteCurrentView works on the current record, so the view to delete is selected right before
  // it.
  dm2.SelectView(views[index].ViewID);
  dm2.DeleteCurrentView();
  // The map still holds the deleted view's seats, so its default seat can be kept as a copy.
  // LoadSelectedView calls this again, but then finds the number cleared and returns.
  if (defaultNumber_ != 0) KeepDefaultSeatAcrossLoad();
  dm2.LoadViewList(*canvas_.Context().viewList, neighbourID);
  FillViewList(neighbourID);
  LoadSelectedView();
}

// Changes the stored name at once, independently of Save. The seats, the picture and the modified
// state are left alone, so unsaved edits survive a rename.
void TEditVRSeatingToolbarForm::RenameViewBitBtnClick() {
  const int index = SelectViewComboBox->ItemIndex();
  if (index < 0) return;
  if (SelectViewComboBox->itemText(index) == canvas_.Context().defaultViewName) {
    VrsTell(LoadStr(strVrsDefaultViewNoRename));
    return;
  }
  QString name;
  for (;;) {
    if (AskText(strVrsEnterViewName, kVrsViewNameLength, name) != kModalOk) return;
    if (name.trimmed().isEmpty()) continue;
    // The view's own index is ignored, so entering the present name again is accepted.
    if (FindViewName(name, true, index) >= 0) continue;
    break;
  }
  TDM2& dm2 = *canvas_.Context().dm2;
  const std::int32_t id = (*canvas_.Context().viewList)[index].ViewID;
  try {
    dm2.SelectView(id);
    // The commit is reached only when setting the field did not throw; on an error the combo box
    // keeps the old name.
    ScopedEdit edit(dm2.VRSViewTable);
    dm2.VRSViewTable.SetFieldValue("ViewName", name);
    edit.Commit();
  } catch (const std::exception& error) {
    VrsTell(QString::fromStdString(error.what()));
    return;
  }
  dm2.SelectView(id);
  // FindViewName and SaveIfModified take names from the combo box, so its item has to follow the
  // stored name.
  SelectViewComboBox->setItemText(index, name);
  SelectViewComboBox->SetItemIndex(index);
}

// The seats are moved first, so the redraw in MarkViewModified shows them in their new place.
void TEditVRSeatingToolbarForm::CenterViewBitBtnClick() {
  canvas_.CenterSeats();
  MarkViewModified();
}

// Scales every seat of the view by one percentage. The question is repeated until the answer lies
// in 20 to 200 or the operator cancels.
void TEditVRSeatingToolbarForm::StretchViewBitBtnClick() {
  QString text;
  for (;;) {
    if (AskText(strVrsEnterStretch, 3, text) != kModalOk) return;
    // Up to three characters are taken, so "150" and "75%" both work, the latter as 75. Text that
    // starts with no number gives 0 and ends in the message below.
    const int percent = LeadingDecimal(text);
    if (percent >= 20 && percent <= 200) {
      // The percentage becomes a factor: 150 gives 1.5, 50 gives 0.5.
      const float factor = static_cast<float>(percent) * 0.01f;
      for (auto& [number, seat] : canvas_.Seats) seat.Scale(factor);
      // Scaling changes how much room the seats need, so the paint box is fitted before they are
      // centred.
      canvas_.UpdateMinimumSize();
      canvas_.CenterSeats();
      MarkViewModified();
      return;
    }
    VrsTell(LoadStr(strVrsInvalidPercentage));
  }
}

void TEditVRSeatingToolbarForm::SelectBackgroundImageButtonClick() {
  OpenPictureDialog->SetFilter(QStringLiteral(
      "All (*.BMP;*.EMF;*.WMF)|*.BMP;*.EMF;*.WMF|Bitmaps (*.BMP)|*.BMP|Enhanced Metafiles (*.EMF)|*.EMF|Metafiles "
      "(*.WMF)|*.WMF"));
  // Opens where the last picture was looked for, or in the home folder as long as there is none.
  OpenPictureDialog->SetInitialDir(PictureFolder.isEmpty() ? QDir::homePath() : PictureFolder);
  OpenPictureDialog->SetFileName(QString());
  OpenPictureDialog->SetDefaultExt(QString());
  if (!OpenPictureDialog->Execute()) return;
  // Indexed by the dialog's filter number, which counts from 1: 2 is BMP, 3 EMF and 4 WMF. Entries
  // 0 and 1 are empty because "All" has no single extension to add. With filter 3, "hall" becomes
  // "hall.EMF", while a name that has an extension is kept.
  static const char* const kExtensions[] = {"", "", "BMP", "EMF", "WMF"};
  const int filter = OpenPictureDialog->FilterIndex();
  QString file = OpenPictureDialog->FileName();
  // The default extension follows the chosen filter.
  if (filter >= 2 && filter <= 4 && QFileInfo(file).suffix().isEmpty())
    file += QStringLiteral(".") + QString::fromLatin1(kExtensions[filter]);
  // The file is read into a local picture first, so one that cannot be read leaves the present
  // background in place.
  Picture picture;
  if (!LoadSeatingBackground(file, picture)) {
    // The view keeps the picture it has: a Save would otherwise lose it.
    PictureFolder = QFileInfo(file).path();
    VrsTell(QString::asprintf(LoadStr(strVrsPictureNotTaken).toUtf8().constData(),
                              QFileInfo(file).fileName().toUtf8().constData()));
    return;
  }
  ShowBackground(file, file, std::move(picture));
  NoBackgroundImageButton->setEnabled(true);
  MarkViewModified();
}

// Clears the picture, the shown name and the path to save. PictureFolder stays, so the next open
// dialog starts in the same folder.
void TEditVRSeatingToolbarForm::NoBackgroundImageButtonClick() {
  BackgroundPicture.Clear();
  SelectBackgroundImageEdit->clear();
  BackgroundImagePath.clear();
  NoBackgroundImageButton->setEnabled(false);
  MarkViewModified();
}

// The new colour goes to the button face and to ViewBackgroundColor, which is the value that gets
// saved. Cancelling the dialog changes neither.
void TEditVRSeatingToolbarForm::SelectBackgroundColorButtonClick() {
  TheColorDialog->SetColor(ToQColor(SelectBackgroundColorButton->FaceColor()));
  if (!TheColorDialog->Execute()) return;
  ViewBackgroundColor = FromQColor(TheColorDialog->Color());
  SelectBackgroundColorButton->SetFaceColor(ViewBackgroundColor);
  MarkViewModified();
}

// ---------------------------------------------------------------------------
// Seats

bool TEditVRSeatingToolbarForm::HasSelectedSeat() const {
  // The empty test comes first because SelectedSeat may not be an iterator of this map until a
  // view has been loaded.
  return !canvas_.Seats.empty() && canvas_.SelectedSeat != canvas_.Seats.end();
}

// Valid only while HasSelectedSeat() is true; it dereferences the selection without checking.
GEVrsSeat& TEditVRSeatingToolbarForm::Selected() { return canvas_.SelectedSeat->second; }

int TEditVRSeatingToolbarForm::SeatFieldValue() const { return SelectSeatScSpinEdit->State().IntValue(); }

int TEditVRSeatingToolbarForm::AngleFieldValue() const { return AngleScSpinEdit->State().IntValue(); }

// Shows a number without running the change handler, which would take it as steps and move the
// selection. The tag is a counter, so nested calls do not lift the block too early.
void TEditVRSeatingToolbarForm::SetSeatField(int value) {
  ++seatFieldTag_;
  SelectSeatScSpinEdit->State().SetValue(value);
  --seatFieldTag_;
}

void TEditVRSeatingToolbarForm::SetAngleField(int value) {
  // Showing an object's angle stores nothing and marks nothing.
  ++angleFieldTag_;
  AngleScSpinEdit->State().SetValue(value);
  --angleFieldTag_;
}

// Keeps the number from before the change, the base from which SelectSeatScSpinEditChange counts
// its steps.
void TEditVRSeatingToolbarForm::SelectSeatScSpinEditChanging() { RememberedSeatNumber = SeatFieldValue(); }

// Moves the selection by delta seats, not by delta numbers. The present number is stored first so
// that the change handler sees exactly delta as the difference.
void TEditVRSeatingToolbarForm::StepSeat(int delta) {
  RememberedSeatNumber = SeatFieldValue();
  SelectSeatScSpinEdit->State().SetValue(RememberedSeatNumber + delta);
  // When the two numbers are equal here, for instance because the range limit left the field
  // unchanged, the handler is run directly. With a difference of 0 it refreshes the controls and
  // leaves the selection where it is.
  if (seatFieldTag_ == 0 && SeatFieldValue() == RememberedSeatNumber) SelectSeatScSpinEditChange();
}

// Turns a change of the seat field into steps through the seats. With seats 1, 5 and 9 and 1
// selected, going to 2 is one step and selects 5. Typing 4 over 1 is three steps and stops at 9,
// the last seat. The field is then set to the number of the seat reached. Afterwards the seat and
// object controls are refreshed to match.
void TEditVRSeatingToolbarForm::SelectSeatScSpinEditChange() {
  if (seatFieldTag_ > 0) return;
  // Blocks the calls this method would cause itself by writing the field. AngleScSpinEditChange
  // looks at the same tag, so showing the new seat's angle stores nothing.
  ++seatFieldTag_;
  SeatMap& seats = canvas_.Seats;
  if (!seats.empty()) {
    if (canvas_.SelectedSeat == seats.end()) canvas_.SelectedSeat = seats.begin();
    const int d = SeatFieldValue() - RememberedSeatNumber;
    if (d != 0) {
      // The seat being left loses its preview before the selection moves on, while Selected()
      // still means that seat. Switching an object draws it, so this happens inside DrawIntoBox.
      canvas_.DrawIntoBox([&] {
        for (int object = 0; object < GEVrsSeat::kObjectCount; ++object) Selected().SetObjectOn(object, false);
      });
    }
    // At most one of the two loops runs, depending on the sign of d. Both stop at the ends of the
    // map, so the selection does not become end().
    for (int i = 0; i < d && std::next(canvas_.SelectedSeat) != seats.end(); ++i) ++canvas_.SelectedSeat;
    for (int i = 0; i < -d && canvas_.SelectedSeat != seats.begin(); ++i) --canvas_.SelectedSeat;
    SelectSeatScSpinEdit->State().SetValue(canvas_.SelectedSeat->first);
    RememberedSeatNumber = static_cast<int>(canvas_.SelectedSeat->first);
    ShowSeatRadioGroup->setEnabled(true);
    // Called directly so that the view restricted to the selected seat follows the new selection.
    ShowSeatRadioGroupClick();
    SeatStateRadioGroup->setEnabled(true);
    // Gives the newly selected seat the preview state chosen in the group.
    SeatStateRadioGroupClick();
    for (QWidget* w : std::initializer_list<QWidget*>{CopySeatBitBtn, RemoveSeatBitBtn, SetAllSeatsBitBtn,
                                                      VerifySeatsBitBtn, PresentObjectRadioButton, YesObjectRadioButton,
                                                      NoObjectRadioButton, AbstainObjectRadioButton})
      w->setEnabled(true);
    DefaultObjectCheckBox->setEnabled(true);
    // The tag keeps DefaultObjectCheckBoxClick from taking this as the operator's click, which
    // would change the default seat. The box is ticked only on the default seat itself.
    ++defaultTag_;
    DefaultObjectCheckBox->SetChecked(defaultNumber_ != 0 && canvas_.SelectedSeat->first == defaultNumber_);
    --defaultTag_;
    ShapeComboBox->setEnabled(true);
    // -1 keeps the edited object, so stepping from seat to seat stays on, say, the yes object.
    PresentObjectRadioButtonClick(-1);
  } else {
    // With no seats there is nothing to step through, so the field goes back to the number it had.
    SelectSeatScSpinEdit->State().SetValue(RememberedSeatNumber);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ShowSeatRadioGroup, SeatStateRadioGroup, CopySeatBitBtn, RemoveSeatBitBtn,
                                         SetAllSeatsBitBtn, VerifySeatsBitBtn, PresentObjectRadioButton,
                                         YesObjectRadioButton, NoObjectRadioButton, AbstainObjectRadioButton})
      w->setEnabled(false);
    ShapeComboBox->SetItemIndex(0);
    ShapeComboBox->setEnabled(false);
    // Without a seat this stores nothing and takes the branch that empties and disables the object
    // controls.
    ShapeComboBoxChange(false);
    ++defaultTag_;
    DefaultObjectCheckBox->SetChecked(false);
    DefaultObjectCheckBox->SetCaption(DefaultCaption);
    --defaultTag_;
    DefaultObjectCheckBox->setEnabled(false);
    defaultNumber_ = 0;
    defaultCopy_.reset();
  }
  --seatFieldTag_;
}

// Adds a seat that looks like the template and selects it. A number already in use is reported and
// refused with false. A null template leaves the seat with the look its constructor gives it. The
// view is not marked as modified here; the button handler does that.
bool TEditVRSeatingToolbarForm::AddSeat(std::uint32_t number, GEVrsSeat* templateSeat) {
  if (canvas_.Seats.count(number)) {
    VrsTell(LoadStr(strVrsSeatExists));
    return false;
  }
  GEVrsSeat seat(nullptr, true);
  if (templateSeat) {
    GEVrsSeat& source = *templateSeat;
    for (int object = 0; object < GEVrsSeat::kObjectCount; ++object) {
      SetObjectFrom(seat, object, source);
      // Ends any preview shown on the template.
      if (source.IsObjectOn(object) || source.IsObjectBlinking(object))
        canvas_.DrawIntoBox([&] { source.SetObjectOn(object, false); });
    }
  }
  seat.MarkLoaded();
  auto inserted = canvas_.Seats.emplace(number, seat).first;
  // The new seat becomes the selection, and the remembered number and the field are set to match
  // before the handler is called to refresh the controls.
  canvas_.SelectedSeat = inserted;
  RememberedSeatNumber = static_cast<int>(number);
  SetSeatField(static_cast<int>(number));
  SelectSeatScSpinEditChange();
  return true;
}

// The form used through the SeatPictureEditor interface, with the default seat as template.
void TEditVRSeatingToolbarForm::AddSeat(std::uint32_t seatNumber) { AddSeat(seatNumber, DefaultSeat()); }

// Asks until a free number from 1 to 500 is given or the operator cancels. A taken number,
// reported by AddSeat, leads back to the question.
void TEditVRSeatingToolbarForm::AddSeatBitBtnClick(bool copy) {
  QString text;
  for (;;) {
    if (AskText(strVrsEnterSeatNumber, 0, text) != kModalOk) return;
    // An answer that does not start with a number gives 0 and is refused by the range test.
    const int number = LeadingDecimal(text);
    if (number < 1 || number > kVrsMaxSeatNumber) {
      VrsTell(LoadStr(strVrsInvalidSeatNumber));
      continue;
    }
    // Copy takes the selected seat as template, a plain add the default seat. Either can be null,
    // which AddSeat accepts.
    GEVrsSeat* templ = copy ? (HasSelectedSeat() ? &Selected() : nullptr) : DefaultSeat();
    if (!AddSeat(static_cast<std::uint32_t>(number), templ)) continue;
    MarkViewModified();
    return;
  }
}

// Removes a seat by number, or the selected one for 0, and returns false if there is no such seat.
// Marking the view as modified is left to the caller, as with AddSeat.
bool TEditVRSeatingToolbarForm::RemoveSeatNumber(std::uint32_t number) {
  SeatMap& seats = canvas_.Seats;
  auto it = number == 0 ? canvas_.SelectedSeat : seats.find(number);
  if (it == seats.end()) return false;
  // The default seat must not outlive its seat: the number and the caption are cleared before the
  // erase, while the iterator can still be read.
  if (defaultNumber_ != 0 && it->first == defaultNumber_) {
    ++defaultTag_;
    DefaultObjectCheckBox->SetChecked(false);
    --defaultTag_;
    DefaultObjectCheckBox->SetCaption(DefaultCaption);
    defaultNumber_ = 0;
  }
  // The selection moves to the seat before the removed one (the new first
  // seat when the first went).
  auto next = seats.erase(it);
  {
    // After the erase, next is the seat that followed. With seats 1, 5 and 9: removing 5 gives 9,
    // and the one before it is 1; removing 9 gives end(), and the one before it is 5; removing 1
    // gives the new first seat, 5, which is taken as it is.
    if (seats.empty())
      canvas_.SelectedSeat = seats.end();
    else if (next == seats.begin())
      canvas_.SelectedSeat = seats.begin();
    else
      canvas_.SelectedSeat = std::prev(next);
  }
  if (!seats.empty()) {
    RememberedSeatNumber = static_cast<int>(canvas_.SelectedSeat->first);
    SetSeatField(RememberedSeatNumber);
  } else {
    RememberedSeatNumber = 0;
    SetSeatField(0);
  }
  // The field was set quietly, so the handler is called here; when the last seat went, it disables
  // the seat and object controls.
  SelectSeatScSpinEditChange();
  canvas_.UpdateMinimumSize();
  return true;
}

void TEditVRSeatingToolbarForm::RemoveSeatBitBtnClick() {
  if (!HasSelectedSeat()) return;
  if (formkit::MessageBox(QString::asprintf(LoadStr(strVrsRemoveSeatNumber).toUtf8().constData(),
                                            static_cast<int>(canvas_.SelectedSeat->first)),
                          MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO) != kModalYes)
    return;
  RemoveSeatNumber(0);
  MarkViewModified();
}

// Copies the ticked properties of the ticked objects from the selected seat to the others.
// Positions are not among the choices, so the seats stay where they are.
void TEditVRSeatingToolbarForm::SetAllSeatsBitBtnClick() {
  if (!HasSelectedSeat()) return;
  if (EditVRSAllForm->ShowModal() != kModalOk) return;
  TEditVRSAllForm& all = *EditVRSAllForm;
  const GEVrsSeat source = Selected();
  // In object order, present, yes, no, abstain, because the loop below uses the object number as
  // the index.
  const bool objects[] = {all.PresentCheckBox->Checked(), all.YesCheckBox->Checked(), all.NoCheckBox->Checked(),
                          all.AbstainCheckBox->Checked()};
  for (auto it = canvas_.Seats.begin(); it != canvas_.Seats.end(); ++it) {
    if (it == canvas_.SelectedSeat) continue;
    // Answering no skips this one seat and goes on to the next; there is no way to stop halfway.
    if (all.PromptCheckBox->Checked() &&
        formkit::MessageBox(
            QString::asprintf(LoadStr(strVrsCopyToSeat).toUtf8().constData(), static_cast<int>(it->first)),
            MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO) != kModalYes)
      continue;
    GEVrsSeat& target = it->second;
    for (int object = 0; object < GEVrsSeat::kObjectCount; ++object) {
      if (!objects[object]) continue;
      // The stored shape is copied as it is, so a negative one carries the as-yes mark to the
      // target as well.
      if (all.ShapeCheckBox->Checked()) target.SetShape(object, source.GetShape(object));
      if (all.SizeCheckBox->Checked()) {
        target.SetXSize(object, source.GetXSize(object));
        target.SetYSize(object, source.GetYSize(object));
      }
      if (all.AngleCheckBox->Checked()) target.SetAngle(object, source.GetAngle(object));
      if (all.OnColorCheckBox->Checked()) target.SetONColor(object, source.GetONColor(object));
      if (all.OffColorCheckBox->Checked()) target.SetOFFColor(object, source.GetOFFColor(object));
      if (all.OnOutlineColorCheckBox->Checked()) target.SetONOutlineColor(object, source.GetONOutlineColor(object));
      if (all.OnOutlineWidthCheckBox->Checked())
        target.SetONOutlineThickness(object, source.GetONOutlineThickness(object));
      if (all.OffOutlineColorCheckBox->Checked()) target.SetOFFOutlineColor(object, source.GetOFFOutlineColor(object));
      if (all.OffOutlineWidthCheckBox->Checked())
        target.SetOFFOutlineThickness(object, source.GetOFFOutlineThickness(object));
    }
  }
  MarkViewModified();
}

// Compares the seats with the seating list through the delegate data module. The toolbar is passed
// along as the SeatPictureEditor, through which seats can be added and removed and the view marked
// as modified.
void TEditVRSeatingToolbarForm::VerifySeatsBitBtnClick() {
  TDM1* dm1 = canvas_.Context().dm1;
  if (!dm1) return;
  dm1->VerifySeatingView(false, canvas_.Seats, this);
}

void TEditVRSeatingToolbarForm::ShowSeatRadioGroupClick() {
  if (Initializing) return;
  // 0 means all seats are shown. It is also used when no seat is selected, as there would be
  // nothing to single out.
  canvas_.ShownSeat = ShowSeatRadioGroup->ItemIndex() == 1 || !HasSelectedSeat() ? 0 : canvas_.SelectedSeat->first;
  canvas_.RepaintPicture();
}

// Switches the preview of the selected seat's objects. This is display state only, so the view is
// not marked as modified.
void TEditVRSeatingToolbarForm::SeatStateRadioGroupClick() {
  if (Initializing || !HasSelectedSeat()) return;
  const int state = SeatStateRadioGroup->ItemIndex();
  // Changing an object's state draws it, so it is done inside DrawIntoBox; the repaint afterwards
  // brings the whole picture up to date.
  canvas_.DrawIntoBox([&] {
    for (int object = 0; object < GEVrsSeat::kObjectCount; ++object) {
      if (state == 2)
        Selected().SetObjectBlink(object, true);
      else
        Selected().SetObjectOn(object, state == 1);
    }
  });
  canvas_.RepaintPicture();
}

// Makes the selected seat the template for new seats, in place of an earlier one, or gives up the
// template when unticked. In both cases a copy kept from another view is dropped, so number and
// copy are not set together.
void TEditVRSeatingToolbarForm::DefaultObjectCheckBoxClick() {
  if (defaultTag_ > 0) return;
  if (DefaultObjectCheckBox->Checked() && HasSelectedSeat()) {
    defaultNumber_ = canvas_.SelectedSeat->first;
    defaultCopy_.reset();
    DefaultObjectCheckBox->SetCaption(DefaultCaption + QStringLiteral(" (%1)").arg(defaultNumber_));
  } else {
    DefaultObjectCheckBox->SetCaption(DefaultCaption);
    defaultNumber_ = 0;
    defaultCopy_.reset();
  }
}

// ---------------------------------------------------------------------------
// Objects

void TEditVRSeatingToolbarForm::PresentObjectRadioButtonClick(int object) {
  // The chosen object is kept even when no seat is selected, so it applies as soon as there is
  // one.
  if (object >= 0) canvas_.SelectedObject = object;
  if (Initializing || !HasSelectedSeat()) {
    // Without a seat the combo box shows "not used", and ShapeComboBoxChange disables the rest
    // without storing anything.
    ShapeComboBox->SetItemIndex(0);
    ShapeComboBoxChange(false);
    return;
  }
  const int selected = canvas_.SelectedObject;
  // A negative shape means that the object takes its shape from the yes object.
  const std::int32_t s = Selected().GetShape(selected);
  // Setting the check box here must not run AsYesCheckBoxClick, which would flip the stored shape.
  ++asYesTag_;
  // Present and yes, objects 0 and 1, cannot follow the yes object.
  if (selected <= 1) {
    AsYesCheckBox->SetChecked(false);
    AsYesCheckBox->setEnabled(false);
  } else {
    AsYesCheckBox->setEnabled(true);
    AsYesCheckBox->SetChecked(s < 0);
  }
  --asYesTag_;
  // An object that follows yes shows the yes object's shape. The combo box and the check box must
  // both be set before the next call, which reads them.
  ShapeComboBox->SetItemIndex(s < 0 ? Selected().GetShape(GEVrsSeat::kYes) : s);
  ShapeComboBoxChange(false);
}

// Groups the controls for the off look, which are disabled together when the object has no shape
// or follows the yes object.
void TEditVRSeatingToolbarForm::SetOffControls(bool enabled) {
  ShowOffOutlineListBox->setEnabled(enabled);
  OffOutlineSizeUpDown->setEnabled(enabled);
  OffOutlineColorButton->setEnabled(enabled);
  SelectOffColorButton->setEnabled(enabled);
}

// Stores the chosen shape in the object and sets the other object controls to match. It also
// serves as the refresh after a change of seat or object; the shape stored then is the one just
// read from the object, so nothing changes.
void TEditVRSeatingToolbarForm::ShapeComboBoxChange(bool byOperator) {
  const bool asYes = AsYesCheckBox->Checked();
  const bool haveSeat = !Initializing && HasSelectedSeat();
  const int object = canvas_.SelectedObject;
  if (haveSeat) {
    // Skipped while the object follows yes: the combo box then shows the yes object's shape, and
    // storing it would overwrite the negative mark.
    if (!asYes && ShapeComboBox->ItemIndex() >= 0) Selected().SetShape(object, ShapeComboBox->ItemIndex());
    if (byOperator) {
      if (asYes) return;
      MarkViewModified();
    }
  }
  const int index = ShapeComboBox->ItemIndex();
  const std::vector<Button*> arrows = ArrowButtons();
  // Without a shape or a seat there is nothing to set, so the displays are emptied and the
  // controls disabled.
  if (index <= 0 || !haveSeat) {
    ShowOnOutlineListBox->SetPenColor(0);
    ShowOnOutlineListBox->SetShownWidth(0);
    ShowOnOutlineListBox->setEnabled(false);
    OnOutlineSizeUpDown->setEnabled(false);
    OnOutlineColorButton->setEnabled(false);
    OnOutlineColorButton->SetFaceColor(0xFF00000F);
    SelectOnColorButton->setEnabled(false);
    SelectOnColorButton->SetFaceColor(0xFF00000F);
    ShowOffOutlineListBox->SetPenColor(0);
    ShowOffOutlineListBox->SetShownWidth(0);
    SetOffControls(false);
    AngleScSpinEdit->setEnabled(false);
    SetAngleField(0);
    SetKeyPadImage(1);
    MoveObjectRadioButton->setEnabled(false);
    MoveGroupRadioButton->setEnabled(false);
    SpeedEditListBox->setEnabled(false);
    ShowObjectSizeLabel->SetCaption(QString());
    ShowObjectSizeLabel->setEnabled(false);
    for (Button* b : arrows) SetArrowButtonState(b, 3);
    // The shape list stays usable as long as there are seats, since choosing a shape here is the
    // way to bring an unused object back.
    ShapeComboBox->setEnabled(!asYes && !canvas_.Seats.empty());
    return;
  }
  if (index > 3) return;
  GEVrsSeat& seat = Selected();
  // The on colour and on outline are the object's own even when it follows yes, and stay editable.
  // The off look, angle, position and size are locked in that case.
  ShowOnOutlineListBox->SetPenColor(seat.GetONOutlineColor(object));
  ShowOnOutlineListBox->SetShownWidth(seat.GetONOutlineThickness(object));
  ShowOnOutlineListBox->setEnabled(true);
  OnOutlineSizeUpDown->setEnabled(true);
  OnOutlineColorButton->setEnabled(true);
  OnOutlineColorButton->SetFaceColor(seat.GetONOutlineColor(object));
  SelectOnColorButton->setEnabled(true);
  SelectOnColorButton->SetFaceColor(seat.GetONColor(object));
  if (asYes) {
    ShowOffOutlineListBox->SetPenColor(0);
    ShowOffOutlineListBox->SetShownWidth(0);
    SetOffControls(false);
  } else {
    ShowOffOutlineListBox->SetPenColor(seat.GetOFFOutlineColor(object));
    ShowOffOutlineListBox->SetShownWidth(seat.GetOFFOutlineThickness(object));
    SetOffControls(true);
    OffOutlineColorButton->SetFaceColor(seat.GetOFFOutlineColor(object));
    SelectOffColorButton->SetFaceColor(seat.GetOFFColor(object));
  }
  // The angle is not offered for a circle (3) or an object that follows yes. SetAngleField only
  // shows the 0, so the angle stored in the seat is kept.
  if (index == 3 || asYes) {
    SetAngleField(0);
    AngleScSpinEdit->setEnabled(false);
  } else {
    AngleScSpinEdit->setEnabled(true);
    SetAngleField(static_cast<int>(seat.GetAngle(object)));
  }
  SetKeyPadImage(asYes ? 1 : 0);
  MoveObjectRadioButton->setEnabled(!asYes);
  MoveGroupRadioButton->setEnabled(!asYes);
  SpeedEditListBox->setEnabled(!asYes);
  if (asYes) {
    ShowObjectSizeLabel->SetCaption(QString());
    ShowObjectSizeLabel->setEnabled(false);
  } else {
    ShowObjectSizeLabel->setEnabled(true);
    ShowObjectSize(seat.GetXSize(object), seat.GetYSize(object));
  }
  for (Button* b : arrows) SetArrowButtonState(b, asYes ? 3 : 0);
  ShapeComboBox->setEnabled(!asYes && !canvas_.Seats.empty());
}

// Switches an object between its own shape and following the yes object.
void TEditVRSeatingToolbarForm::AsYesCheckBoxClick() {
  if (asYesTag_ > 0 || !HasSelectedSeat()) return;
  const int object = canvas_.SelectedObject;
  // The bitwise complement keeps the object's shape inside the mark: 2 becomes -3, and a second
  // click turns -3 back into 2. Unused, 0, becomes -1, so it is told apart as well.
  Selected().SetShape(object, ~Selected().GetShape(object));
  // Reads the check box and the shape back from the stored value, so the controls show what the
  // seat now holds.
  PresentObjectRadioButtonClick(-1);
  MarkViewModified();
}

// Serves the four colour buttons of the object. The outline buttons have a sample line beside
// them, which gives the dialog its starting colour and is recoloured together with the button; the
// other two start from their own face.
void TEditVRSeatingToolbarForm::ColorButtonClick(ColorFaceButton* button) {
  if (!HasSelectedSeat()) return;
  const int object = canvas_.SelectedObject;
  const bool outline = button == OnOutlineColorButton || button == OffOutlineColorButton;
  OutlineSample* sample = button == OnOutlineColorButton ? ShowOnOutlineListBox : ShowOffOutlineListBox;
  TheColorDialog->SetColor(ToQColor(outline ? sample->PenColor() : button->FaceColor()));
  if (!TheColorDialog->Execute()) return;
  const Color chosen = FromQColor(TheColorDialog->Color());
  button->SetFaceColor(chosen);
  if (outline) sample->SetPenColor(chosen);
  if (button == SelectOnColorButton) Selected().SetONColor(object, chosen);
  if (button == SelectOffColorButton) Selected().SetOFFColor(object, chosen);
  if (button == OnOutlineColorButton) Selected().SetONOutlineColor(object, chosen);
  if (button == OffOutlineColorButton) Selected().SetOFFOutlineColor(object, chosen);
  MarkViewModified();
}

// Changes the on or off outline width by one pixel step of the pressed half. Widths do not go
// below 0, and when the seat refuses the new width, the sample and the modified state stay as they
// were.
void TEditVRSeatingToolbarForm::OutlineSizeChanging(bool on, bool up) {
  if (!HasSelectedSeat()) return;
  const int object = canvas_.SelectedObject;
  GEVrsSeat& seat = Selected();
  const std::int32_t w = on ? seat.GetONOutlineThickness(object) : seat.GetOFFOutlineThickness(object);
  const std::int32_t next = up ? w + 1 : w - 1;
  if (!up && w <= 0) return;
  const bool accepted = on ? seat.SetONOutlineThickness(object, next) : seat.SetOFFOutlineThickness(object, next);
  if (!accepted) return;
  (on ? ShowOnOutlineListBox : ShowOffOutlineListBox)->SetShownWidth(next);
  MarkViewModified();
}

// Brings the entered angle into 0 to 359, shows it and stores it in the selected object. Values
// that the editor shows itself come here with one of the tags raised and are ignored.
void TEditVRSeatingToolbarForm::AngleScSpinEditChange() {
  if (seatFieldTag_ > 0 || angleFieldTag_ > 0) return;
  ++seatFieldTag_;
  const int v = AngleFieldValue();
  if (v >= 360) {
    SetAngleField(v % 360);
  } else if (v < 0) {
    // The remainder of a negative number is negative or 0 in C++, so a turn is added unless it is
    // 0: -30 gives 330, -370 gives 350 and -360 gives 0. Above, 370 gives 10.
    SetAngleField(v % 360 == 0 ? 0 : v % 360 + 360);
  }
  if (HasSelectedSeat()) {
    // Read again from the field after the correction; it must not be negative, since the seat
    // takes an unsigned angle.
    Selected().SetAngle(canvas_.SelectedObject, static_cast<std::uint32_t>(AngleFieldValue()));
    MarkViewModified();
  }
  --seatFieldTag_;
}

// Moves the selected object, or all four objects of the seat when the group is chosen, by 1 or,
// when fast, by 10.
void TEditVRSeatingToolbarForm::MoveSelection(int direction, bool fast) {
  if (!HasSelectedSeat()) return;
  const std::uint32_t step = fast ? 10 : 1;
  std::vector<int> objects;
  if (MoveObjectRadioButton->Checked())
    objects = {canvas_.SelectedObject};
  else if (MoveGroupRadioButton->Checked())
    objects = {0, 1, 2, 3};
  else
    return;
  GEVrsSeat& seat = Selected();
  for (int object : objects) {
    const std::uint32_t x = seat.GetXPos(object), y = seat.GetYPos(object);
    switch (direction) {
      case 0: seat.SetYPos(object, y + step); break;
      // The positions are unsigned, so the subtraction is done only when it stays above 0. From 4,
      // a fast step to the left gives 0 rather than a huge number from wrapping round. Up works
      // the same way on y.
      case 1: seat.SetXPos(object, x > step ? x - step : 0); break;
      case 2: seat.SetYPos(object, y > step ? y - step : 0); break;
      case 3: seat.SetXPos(object, x + step); break;
      default: return;
    }
  }
  MarkViewModified();
}

// Changes the selected object's size by 1 or 10. Down and left make it smaller in height and
// width, up and right make it larger.
void TEditVRSeatingToolbarForm::ResizeSelectedObject(int direction, bool fast) {
  if (!HasSelectedSeat()) return;
  const std::int64_t step = fast ? 10 : 1;
  const int object = canvas_.SelectedObject;
  GEVrsSeat& seat = Selected();
  // Held as signed 64-bit values so that a step below 0 can be seen and cut off: a height of 4
  // less 10 becomes 0. The seat can still refuse the result, and then nothing is marked or shown.
  std::int64_t w = seat.GetXSize(object), h = seat.GetYSize(object);
  bool accepted = false;
  switch (direction) {
    case 0: accepted = seat.SetYSize(object, static_cast<std::uint32_t>(std::max<std::int64_t>(0, h - step))); break;
    case 1: accepted = seat.SetXSize(object, static_cast<std::uint32_t>(std::max<std::int64_t>(0, w - step))); break;
    case 2: accepted = seat.SetYSize(object, static_cast<std::uint32_t>(h + step)); break;
    case 3: accepted = seat.SetXSize(object, static_cast<std::uint32_t>(w + step)); break;
    default: return;
  }
  if (!accepted) return;
  MarkViewModified();
  // The size is read back from the seat, so the label shows what was actually stored.
  ShowObjectSize(seat.GetXSize(object), seat.GetYSize(object));
}

// The states are 0 for at rest, 1 for pressed, 2 for pressed with the fast step and 3 for
// disabled. All but 3 enable the button.
void TEditVRSeatingToolbarForm::SetArrowButtonState(Button* button, int state) {
  if (state == 3) {
    button->setEnabled(false);
    return;
  }
  button->setEnabled(true);
  // The fast form of an arrow shows doubled.
  const QString glyph = button->Caption().left(1);
  // The glyph was cut to one character first, so a doubled arrow returns to a single one and
  // repeated fast presses do not lengthen it.
  button->SetCaption(state == 2 ? glyph + glyph : glyph);
}

// Plain arrows move, Ctrl sizes, Alt with left or right turns, and Ctrl with Alt and up or down
// steps through the seats. Shift makes any of these ten times as large. Other combinations do
// nothing.
void TEditVRSeatingToolbarForm::SpeedEditListBoxKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  FastStep = (modifiers & Qt::ShiftModifier) != 0;
  const bool ctrl = (modifiers & Qt::ControlModifier) != 0, alt = (modifiers & Qt::AltModifier) != 0;
  // Calls the arrow's handler directly instead of pressing the button, so the pressed handler does
  // not read the keyboard again and FastStep keeps the value set above. A disabled arrow is passed
  // over.
  auto click = [](Button* b) {
    if (b->isEnabled() && b->OnClick) b->OnClick(b);
  };
  // Changes the field as the operator would, leaving the wrap and the storing to
  // AngleScSpinEditChange: 355 plus a fast step is 365 and ends as 5.
  auto angleStep = [&](int delta) {
    if (!AngleScSpinEdit->isEnabled()) return;
    AngleScSpinEdit->State().SetValue(AngleFieldValue() + delta);
  };
  const int fast = FastStep ? 10 : 1;
  switch (key) {
    case Qt::Key_Left:
      if (!ctrl && !alt)
        click(PositionLeftSpeedButton);
      else if (ctrl && !alt)
        click(SizeLeftSpeedButton);
      else if (alt && !ctrl)
        angleStep(fast);
      break;
    case Qt::Key_Right:
      if (!ctrl && !alt)
        click(PositionRightSpeedButton);
      else if (ctrl && !alt)
        click(SizeRightSpeedButton);
      else if (alt && !ctrl)
        angleStep(-fast);
      break;
    case Qt::Key_Up:
      if (!ctrl && !alt)
        click(PositionUpSpeedButton);
      else if (ctrl && !alt)
        click(SizeUpSpeedButton);
      else if (ctrl && alt)
        StepSeat(fast);
      break;
    case Qt::Key_Down:
      if (!ctrl && !alt)
        click(PositionDownSpeedButton);
      else if (ctrl && !alt)
        click(SizeDownSpeedButton);
      else if (ctrl && alt)
        StepSeat(-fast);
      break;
    // The letters go through the buttons' own click, so the check mark, the chosen object and the
    // controls change together, and a disabled button ignores the key.
    case Qt::Key_P: PresentObjectRadioButton->click(); break;
    case Qt::Key_Y: YesObjectRadioButton->click(); break;
    case Qt::Key_N: NoObjectRadioButton->click(); break;
    case Qt::Key_A: AbstainObjectRadioButton->click(); break;
    default: break;
  }
}

// Picture 0 is used while the object can be moved and sized, 1 while it cannot. Other numbers are
// ignored, as the pad has two pictures.
void TEditVRSeatingToolbarForm::SetKeyPadImage(int image) {
  if (image != 0 && image != 1) return;
  KeyPadImage = image;
  SpeedEditListBox->SetImage(image);
}

// Shows the selected object's outline widths and size again from the seat. It changes no values
// and no enabled states, and does nothing without a selected seat.
void TEditVRSeatingToolbarForm::RefreshObjectDisplays() {
  if (Initializing || !HasSelectedSeat()) return;
  const int object = canvas_.SelectedObject;
  ShowOnOutlineListBox->SetShownWidth(Selected().GetONOutlineThickness(object));
  ShowOffOutlineListBox->SetShownWidth(Selected().GetOFFOutlineThickness(object));
  ShowObjectSize(Selected().GetXSize(object), Selected().GetYSize(object));
}

void TEditVRSeatingToolbarForm::ShowObjectSize(std::uint32_t width, std::uint32_t height) {
  ShowObjectSizeLabel->SetCaption(QStringLiteral("X=%1, Y=%2").arg(width).arg(height));
}

}  // namespace vandrel
