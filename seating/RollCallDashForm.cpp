/*
 * Builds the roll call window and turns its buttons, mode choice and seat navigator into calls on
 * the TRollCall it holds. The seat fields and the navigator work on the same SeatingTable cursor
 * the roll call reads, so moving the navigator changes the seat being called. The controls have
 * two states, idle from ResetControls and running from ShowRollCallRunning, and RollCall.Running()
 * decides which applies. Showing the window begins the roll call at the engine and an accepted
 * close ends it, with a cancel first if one still runs.
 */
#include "seating/RollCallDashForm.h"

#include <QHBoxLayout>

#include "database/DataModule1.h"
#include "engine/ConferenceVerbs.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsStore.h"
#include "seating/HourGlass.h"
#include "seating/SeatingHost.h"

namespace vandrel {

TRollCallDashForm* RollCallDashForm = nullptr;

SeatNavigator::SeatNavigator(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // First and Last have no arrow, so Qt shows their text; Prior and Next show the arrow and need
  // none.
  const struct {
    Button button;
    const char* name;
    Qt::ArrowType arrow;
    const char* text;
  } buttons[] = {{nbFirst, "First", Qt::NoArrow, "|<"},
                 {nbPrior, "Prior", Qt::LeftArrow, ""},
                 {nbNext, "Next", Qt::RightArrow, ""},
                 {nbLast, "Last", Qt::NoArrow, ">|"}};
  for (const auto& b : buttons) {
    auto* tool = new QToolButton(this);
    tool->setObjectName(name + b.name);
    tool->setArrowType(b.arrow);
    tool->setText(QString::fromLatin1(b.text));
    // Copied because b refers to a loop element that is gone by the time a click arrives.
    const Button which = b.button;
    QObject::connect(tool, &QToolButton::clicked, this, [this, which] { Click(which); });
    row->addWidget(tool);
    buttons_[which] = tool;
  }
}

// Does nothing while the navigator is disabled or has no open dataset. The cursor moves before
// OnClick is called, so the handler already reads the new row.
void SeatNavigator::Click(Button button) {
  if (!isEnabled() || !dataset_ || !dataset_->Active()) return;
  switch (button) {
    case nbFirst: dataset_->First(); break;
    case nbPrior: dataset_->Prior(); break;
    case nbNext: dataset_->Next(); break;
    case nbLast: dataset_->Last(); break;
  }
  if (OnClick) OnClick(button);
}

namespace {

// Read-only, so the operator can look at the seat but changes it only through the roll call, which
// counts and remembers what it writes.
TScDBEdit* FieldEdit(QWidget* parent, const QString& name, DataSource& source, const char* field) {
  auto* edit = new TScDBEdit(parent, name);
  edit->State().SetDataSource(&source);
  edit->State().SetDataField(field);
  edit->State().SetReadOnly(true);
  return edit;
}

}  // namespace

// Widgets come first, then the handlers, and SetUp last: it ends in RollCall.Reset, which reports
// a count of 0 through OnPresentCountChanged into NumberOfPresentEdit, so both must exist by then.
TRollCallDashForm::TRollCallDashForm(QWidget* owner, TDM1& dm1, SeatingHost& host, ConferenceVerbs* engine)
    : Form(owner, QStringLiteral("RollCallDashForm")), RollCall(dm1, host), dm1_(dm1), host_(host), engine_(engine) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  SetClientSize(420, 300);

  RollCallTypeRadioGroup = new TScRadioGroup(this, QStringLiteral("RollCallTypeRadioGroup"));
  RollCallTypeRadioGroup->setGeometry(8, 8, 160, 90);
  NumberOfPresentCaption = new Label(this, QStringLiteral("NumberOfPresentCaption"));
  NumberOfPresentCaption->move(8, 112);
  NumberOfPresentEdit = new Edit(this, QStringLiteral("NumberOfPresentEdit"));
  NumberOfPresentEdit->SetReadOnly(true);
  NumberOfPresentEdit->setGeometry(80, 108, 60, 21);

  DataSource& seats = dm1.SeatingDS;
  int top = 8;
  // Takes the member pointers by reference and fills them, then moves down 26 pixels. Six rows
  // from 8 put the last at 138 and leave top at 164 for the navigator.
  auto fieldRow = [&](Label*& label, const char* labelName, TScDBEdit*& edit, const char* editName, const char* field) {
    label = formkit::MakeLabel(this, QString::fromLatin1(labelName), QString(), 180, top + 3);
    edit = FieldEdit(this, QString::fromLatin1(editName), seats, field);
    edit->setGeometry(260, top, 150, 21);
    top += 26;
  };
  fieldRow(SeatNumberLabel, "SeatNumberLabel", SeatNumberDBEdit, "SeatNumberDBEdit", "SeatNumber");
  fieldRow(NameLabel, "NameLabel", NameDBEdit, "NameDBEdit", "DelegateNameLookup");
  fieldRow(OrganisationLabel, "OrganisationLabel", OrganisationDBEdit, "OrganisationDBEdit",
           "DelegateOrganisationLookup");
  fieldRow(FunctionLabel, "FunctionLabel", FunctionDBEdit, "FunctionDBEdit", "DelegateFunctionLookup");
  fieldRow(PresentLabel, "PresentLabel", PresentDBEdit, "PresentDBEdit", "DelegatePresentLookup");
  fieldRow(DelegateUnitIDLabel, "DelegateUnitIDLabel", DelegateUnitIDDBEdit, "DelegateUnitIDDBEdit", "DelegateUnitID");
  DBNavigator = new SeatNavigator(this, QStringLiteral("DBNavigator"));
  DBNavigator->SetDataset(&dm1.SeatingTable);
  DBNavigator->setGeometry(260, top, 150, 24);

  const int buttonsTop = 236;
  int left = 8;
  // The list holds the addresses of the member pointers, so the loop fills the fields themselves.
  // Steps of 81 from 8 put the fifth button at 332, ending at 407 within the 420 wide window.
  for (auto [button, name] : {std::pair{&StartButton, "StartButton"}, std::pair{&PresentButton, "PresentButton"},
                              std::pair{&AbsentButton, "AbsentButton"}, std::pair{&CancelButton, "CancelButton"},
                              std::pair{&CloseButton, "CloseButton"}}) {
    *button = new Button(this, QString::fromLatin1(name));
    (*button)->setGeometry(left, buttonsTop, 75, 25);
    left += 81;
  }
  CloseButton->SetCancel(true);

  StartButton->OnClick = [this](QObject*) { StartButtonClick(); };
  PresentButton->OnClick = [this](QObject*) { PresentButtonClick(); };
  AbsentButton->OnClick = [this](QObject*) { AbsentButtonClick(); };
  CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };
  CloseButton->OnClick = [this](QObject*) { CloseButtonClick(); };
  DBNavigator->OnClick = [this](SeatNavigator::Button) { DBNavigatorClick(); };
  RollCall.OnPresentCountChanged = [this](int count) { ShowPresentCount(count); };
  OnShow = [this](QObject*) { FormShow(); };
  OnHide = [this](QObject*) { FormHide(); };
  OnCloseQuery = [this](QObject*, bool& canClose) { FormCloseQuery(canClose); };
  SetUp();
}

TRollCallDashForm::~TRollCallDashForm() {
  if (SettingsRegistry) {
    SettingsRegistry->WriteInteger(RollCallDashFormLeftValueName, x());
    SettingsRegistry->WriteInteger(RollCallDashFormTopValueName, y());
  }
  // Only the window the global names clears it; destroying another instance leaves it alone.
  if (RollCallDashForm == this) RollCallDashForm = nullptr;
}

void TRollCallDashForm::SetUp() {
  SetCaption(LoadStr(strRollCall));
  AbsentButton->SetCaption(LoadStr(strRollCallAbsent));
  AbsentButton->setToolTip(LoadStr(strRollCallAbsentHint));
  PresentButton->SetCaption(LoadStr(strRollCallPresent));
  PresentButton->setToolTip(LoadStr(strRollCallPresentHint));
  CancelButton->SetCaption(LoadStr(strRollCallCancel));
  CancelButton->setToolTip(LoadStr(strRollCallCancelHint));
  CloseButton->SetCaption(LoadStr(strRollCallClose));
  NumberOfPresentCaption->SetCaption(LoadStr(strRollCallPresentCount));
  RollCallTypeRadioGroup->State().SetCaption(LoadStr(strRollCallMethod).toStdString());
  RollCallTypeRadioGroup->SetItems({LoadStr(strRollCallConnectUnitID).toStdString(),
                                    LoadStr(strRollCallTraditional).toStdString(),
                                    LoadStr(strRollCallFreeArrival).toStdString()});
  // An item's index is its Mode less one, so the items above must keep the order of the enum:
  // kTraditional, 2, is index 1. StartButtonClick adds the one back.
  RollCallTypeRadioGroup->SetItemIndex(TRollCall::kTraditional - 1);
  SeatNumberLabel->SetCaption(LoadStr(strSeatingSeat));
  NameLabel->SetCaption(LoadStr(strSeatingDelegate));
  OrganisationLabel->SetCaption(LoadStr(strSeatingOrganisation));
  FunctionLabel->SetCaption(LoadStr(strSeatingFunction));
  PresentLabel->SetCaption(LoadStr(strSeatingPresent));
  DelegateUnitIDLabel->SetCaption(LoadStr(strSeatingUnitID));
  // The current position is the default, so a window with no stored place stays where it is.
  if (SettingsRegistry)
    move(ReadRegistryInteger(RollCallDashFormLeftValueName, x()),
         ReadRegistryInteger(RollCallDashFormTopValueName, y()));
  ResetControls();
}

void TRollCallDashForm::ShowPresentCount(int count) { NumberOfPresentEdit->SetText(QString::number(count)); }

// Leaves StartButton's enabled state to the callers. Reset puts no unit or presence back, so a
// running roll call has to be finished or restored before this is called.
void TRollCallDashForm::ResetControls() {
  for (QWidget* control : std::initializer_list<QWidget*>{AbsentButton, PresentButton, DBNavigator, CancelButton,
                                                          SeatNumberDBEdit, NameDBEdit, OrganisationDBEdit,
                                                          FunctionDBEdit, PresentDBEdit, DelegateUnitIDDBEdit})
    control->setEnabled(false);
  StartButton->SetCaption(LoadStr(strRollCallStart));
  StartButton->setToolTip(LoadStr(strRollCallStartHint));
  RollCall.Reset();
  RollCallTypeRadioGroup->setEnabled(true);
}

// One button for two actions: Done while a roll call runs, Start otherwise.
void TRollCallDashForm::StartButtonClick() {
  if (RollCall.Running()) {
    RollCall.FinishRollCall();
    ResetControls();
    return;
  }
  // With no item chosen, an index of -1 gives 0, which is kIdle and is turned away below.
  const int mode = RollCallTypeRadioGroup->ItemIndex() + 1;
  if (mode < TRollCall::kConnectUnitID || mode > TRollCall::kFreeArrival) return;
  if (mode == TRollCall::kConnectUnitID) {
    // Password and warning come before any control or seat is touched, so declining either leaves
    // everything as it was.
    if (host_.ConnectRollCallNeedsPassword() && !host_.AskOperatorPassword()) return;
    // OK is the default: the operator chose this mode on purpose.
    if (formkit::MessageBox(LoadStr(strRollCallConnectWarning), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_OK_CANCEL) !=
        kModalOk)
      return;
  }
  // StartRollCall processes events while its progress window is open, and Running() is true from
  // early on: a click on Start then would count as Done and end the roll call half way.
  StartButton->setEnabled(false);
  CancelButton->setEnabled(false);
  // Also when the start is refused: a refused start leaves no roll call and
  // Start as it was, one it could not take back leaves it running for Cancel.
  struct ShowWhatHolds {
    TRollCallDashForm* form;
    int mode;
    // A destructor, so it also runs when StartRollCall throws a DatabaseError. Running() is asked
    // only here, once the start has succeeded or been taken back.
    ~ShowWhatHolds() {
      form->StartButton->setEnabled(true);
      form->CancelButton->setEnabled(form->RollCall.Running());
      if (form->RollCall.Running()) form->ShowRollCallRunning(mode);
    }
  } showAfterwards{this, mode};
  HourGlass wait;
  RollCall.StartRollCall(mode);
}

void TRollCallDashForm::ShowRollCallRunning(int mode) {
  // In the connect mode a unit marks its seat present by answering, so the operator gets only
  // Absent.
  PresentButton->setEnabled(mode != TRollCall::kConnectUnitID);
  for (QWidget* control :
       std::initializer_list<QWidget*>{AbsentButton, DBNavigator, SeatNumberDBEdit, NameDBEdit, OrganisationDBEdit,
                                       FunctionDBEdit, PresentDBEdit, DelegateUnitIDDBEdit})
    control->setEnabled(true);
  StartButton->SetCaption(LoadStr(strRollCallDone));
  StartButton->setToolTip(LoadStr(strRollCallDoneHint));
  RollCallTypeRadioGroup->setEnabled(false);
}

// RestoreSeats has to come before ResetControls: it puts units back only while the mode is still
// kConnectUnitID, and Reset makes it idle. Start is enabled again here because ResetControls does
// not do it; Cancel stays disabled.
void TRollCallDashForm::CancelRollCall() {
  StartButton->setEnabled(false);
  CancelButton->setEnabled(false);
  {
    HourGlass wait;
    RollCall.RestoreSeats();
  }
  ResetControls();
  StartButton->setEnabled(true);
}

void TRollCallDashForm::CancelButtonClick() {
  if (RollCall.Running()) CancelRollCall();
}

void TRollCallDashForm::CloseButtonClick() {
  // Cancelled without a question: FormCloseQuery then finds no roll call running and does not ask.
  if (CancelButton->isEnabled() && RollCall.Running()) CancelRollCall();
  close();
}

void TRollCallDashForm::PresentButtonClick() { RollCall.MarkPresent(); }

void TRollCallDashForm::AbsentButtonClick() { RollCall.MarkAbsent(); }

// The cursor has already moved, so CallSeat shows the new seat in the welcome line; in free
// arrival it leaves the line alone.
void TRollCallDashForm::DBNavigatorClick() { RollCall.CallSeat(); }

void TRollCallDashForm::FormShow() {
  // Matched by EndRollCall in FormCloseQuery; the window also works without an engine.
  if (engine_) engine_->BeginRollCall();
  ResetControls();
}

void TRollCallDashForm::FormHide() {
  if (dm1_.SeatingTable.Active()) dm1_.SeatingTable.FlushBuffers();
}

void TRollCallDashForm::FormCloseQuery(bool& canClose) {
  if (RollCall.Running()) {
    // Yes is the default: closing the window is asking to stop.
    if (formkit::MessageBox(LoadStr(strRollCallCancelQuestion), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO) !=
        kModalYes) {
      // Returning here skips EndRollCall, so the engine's roll call goes on along with the
      // window's.
      canClose = false;
      return;
    }
    CancelRollCall();
  }
  if (engine_) engine_->EndRollCall();
}

}  // namespace vandrel
