#pragma once

// TRollCallDashForm: the roll-call window (the start with its mode, the
// called seat and its delegate, Present, Absent, Done, Cancel), over the
// roll call's rules in TRollCall. The main window shows it modally and
// hands it the units that answer and its 500 ms tick.

#include <QToolButton>
#include <cstdint>

#include "controls/ScDBEdit.h"
#include "controls/ScRadioGroup.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "seating/RollCall.h"

namespace vandrel {

class ConferenceVerbs;
class SeatingHost;
class TDM1;

// First, prior, next and last over a dataset: the seat navigator of the
// roll call and of the seating editor's call-out.
class SeatNavigator : public QWidget {
 public:
  enum Button { nbFirst, nbPrior, nbNext, nbLast };
  SeatNavigator(QWidget* parent, const QString& name);
  void SetDataset(Dataset* dataset) { dataset_ = dataset; }
  // Moves the dataset, then tells OnClick which button it was.
  void Click(Button button);
  std::function<void(Button)> OnClick;
  QToolButton* ButtonOf(Button button) const { return buttons_[button]; }

 private:
  Dataset* dataset_ = nullptr;
  QToolButton* buttons_[4] = {};
};

class TRollCallDashForm : public Form {
 public:
  // engine may be null (no conference engine: the lists are not closed).
  TRollCallDashForm(QWidget* owner, TDM1& dm1, SeatingHost& host, ConferenceVerbs* engine);
  ~TRollCallDashForm() override;

  // The main window's calls: a unit answered; the 500 ms tick.
  void ReceiveUnit(std::uint32_t unit) { RollCall.ReceiveUnit(unit); }
  void MatchReceivedUnits() { RollCall.MatchReceivedUnits(); }
  int RollCallMode() const { return RollCall.RollCallMode; }

  void ResetControls();
  void StartButtonClick();
  // The controls of a running roll call of the mode given.
  void ShowRollCallRunning(int mode);
  void CancelButtonClick();
  void CloseButtonClick();
  void PresentButtonClick();
  void AbsentButtonClick();
  void DBNavigatorClick();
  void FormShow();
  void FormHide();
  void FormCloseQuery(bool& canClose);

  TRollCall RollCall;

  Button* StartButton;
  Button* AbsentButton;
  Button* PresentButton;
  Button* CancelButton;
  Button* CloseButton;
  Label* SeatNumberLabel;
  TScDBEdit* SeatNumberDBEdit;
  Label* NameLabel;
  TScDBEdit* NameDBEdit;
  Label* OrganisationLabel;
  TScDBEdit* OrganisationDBEdit;
  Label* FunctionLabel;
  TScDBEdit* FunctionDBEdit;
  Label* PresentLabel;
  TScDBEdit* PresentDBEdit;
  Label* DelegateUnitIDLabel;
  TScDBEdit* DelegateUnitIDDBEdit;
  SeatNavigator* DBNavigator;
  Label* NumberOfPresentCaption;
  Edit* NumberOfPresentEdit;
  TScRadioGroup* RollCallTypeRadioGroup;

 private:
  void SetUp();
  void ShowPresentCount(int count);
  void CancelRollCall();

  TDM1& dm1_;
  SeatingHost& host_;
  ConferenceVerbs* engine_;
};

// The program's one roll-call window, while it exists.
extern TRollCallDashForm* RollCallDashForm;

}  // namespace vandrel
