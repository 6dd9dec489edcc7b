#include "camera/NewPositionForm.h"

#include "engine/StringTable.h"

namespace vandrel {

TNewPositionForm::TNewPositionForm(QWidget* owner) : Form(owner, QStringLiteral("NewPositionForm")) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  SetPosition(Position::OwnerFormCenter);
  SetCaption(LoadStr(strNewPosition));
  setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  SetClientSize(200, 130);
  NewPositionRadioButton = new RadioButton(this, QStringLiteral("NewPositionRadioButton"));
  NewPositionRadioButton->setGeometry(12, 12, 20, 20);
  ScNumericEdit = new QSpinBox(this);
  ScNumericEdit->setObjectName(QStringLiteral("ScNumericEdit"));
  // The edit takes any whole number; the window checks the range.
  ScNumericEdit->setRange(-999999, 999999);
  ScNumericEdit->setGroupSeparatorShown(true);
  ScNumericEdit->setGeometry(36, 10, 90, 22);
  NewVotePositionRadioButton = new RadioButton(this, QStringLiteral("NewVotePositionRadioButton"));
  NewVotePositionRadioButton->SetCaption(LoadStr(strNewVotePosition));
  NewVotePositionRadioButton->setGeometry(12, 40, 180, 20);
  NewVotePositionRadioButton->SetChecked(true);
  NewNeutralPositionRadioButton = new RadioButton(this, QStringLiteral("NewNeutralPositionRadioButton"));
  NewNeutralPositionRadioButton->SetCaption(LoadStr(strNewNeutralPosition));
  NewNeutralPositionRadioButton->setGeometry(12, 64, 180, 20);
  OKButton = new Button(this, QStringLiteral("OKButton"));
  OKButton->SetCaption(LoadStr(strOk62));
  OKButton->SetDefault(true);
  OKButton->SetModalResult(1);
  OKButton->setGeometry(24, 96, 75, 25);
  CancelButton = new Button(this, QStringLiteral("CancelButton"));
  CancelButton->SetCaption(LoadStr(strCancel63));
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(2);
  CancelButton->setGeometry(106, 96, 75, 25);
  for (RadioButton* r : {NewPositionRadioButton, NewVotePositionRadioButton, NewNeutralPositionRadioButton})
    r->OnClick = [this](QObject*) { NewVotePositionRadioButtonClick(); };
  OnShow = [this](QObject*) { FormShow(); };
  NewVotePositionRadioButtonClick();
}

void TNewPositionForm::FormShow() {
  NewVotePositionRadioButtonClick();
  SetActiveControl(CancelButton);
}

void TNewPositionForm::NewVotePositionRadioButtonClick() {
  ScNumericEdit->setEnabled(NewPositionRadioButton->Checked());
}

int TNewPositionForm::ChosenPosition() const {
  if (NewVotePositionRadioButton->Checked()) return -1;
  if (NewNeutralPositionRadioButton->Checked()) return 0;
  return ScNumericEdit->value();
}

}  // namespace vandrel
