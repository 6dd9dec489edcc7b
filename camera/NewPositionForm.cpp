/*
 * Builds a small modal dialog with three radio buttons and a number edit, and turns the choice
 * into one int. The edit is enabled only while its own radio button is checked; one shared click
 * handler keeps that in step, and it also runs at construction and at each show. After the dialog
 * closes, the caller reads ChosenPosition.
 */
#include "camera/NewPositionForm.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "controls/ScNumericEdit.h"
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
  // Any whole number, grouped by thousands; the window checks the range.
  ScNumericEdit = new TScNumericEdit(this, QStringLiteral("ScNumericEdit"));
  ScNumericEdit->State().SetIntegersOnly(true);
  ScNumericEdit->setGeometry(36, 10, 90, 21);
  NewVotePositionRadioButton = new RadioButton(this, QStringLiteral("NewVotePositionRadioButton"));
  NewVotePositionRadioButton->SetCaption(LoadStr(strNewVotePosition));
  NewVotePositionRadioButton->setGeometry(12, 40, 180, 20);
  // Checked before the click handlers are assigned further down, so the constructor calls the
  // handler itself at its end to disable the edit.
  NewVotePositionRadioButton->SetChecked(true);
  NewNeutralPositionRadioButton = new RadioButton(this, QStringLiteral("NewNeutralPositionRadioButton"));
  NewNeutralPositionRadioButton->SetCaption(LoadStr(strNewNeutralPosition));
  NewNeutralPositionRadioButton->setGeometry(12, 64, 180, 20);
  OKButton = new Button(this, QStringLiteral("OKButton"));
  OKButton->SetCaption(LoadStr(strOk62));
  OKButton->SetDefault(true);
  // The modal result tells the caller how the dialog ended: 1 for OK, 2 for Cancel.
  OKButton->SetModalResult(1);
  OKButton->setGeometry(24, 96, 75, 25);
  CancelButton = new Button(this, QStringLiteral("CancelButton"));
  CancelButton->SetCaption(LoadStr(strCancel63));
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(2);
  CancelButton->setGeometry(106, 96, 75, 25);
  // All three buttons need the handler, since choosing either of the other two has to disable the
  // edit again.
  for (RadioButton* r : {NewPositionRadioButton, NewVotePositionRadioButton, NewNeutralPositionRadioButton})
    r->OnClick = [this](QObject*) { NewVotePositionRadioButtonClick(); };
  OnShow = [this](QObject*) { FormShow(); };
  NewVotePositionRadioButtonClick();
}

// The choice survives from the last use, so the edit's state is worked out from it again, and the
// focus goes back to Cancel whatever had it before.
void TNewPositionForm::FormShow() {
  NewVotePositionRadioButtonClick();
  SetActiveControl(CancelButton);
}

void TNewPositionForm::NewVotePositionRadioButtonClick() {
  ScNumericEdit->setEnabled(NewPositionRadioButton->Checked());
}

// The number counts only when neither fixed choice is checked. A typed 0 gives the same result as
// the neutral button. A typed 3000000000 comes back as 2147483647, where a plain cast would give
// -1294967296.
int TNewPositionForm::ChosenPosition() const {
  if (NewVotePositionRadioButton->Checked()) return -1;
  if (NewNeutralPositionRadioButton->Checked()) return 0;
  // A number too long for an int stays out of range rather than wrapping into it.
  return static_cast<int>(std::clamp<std::int64_t>(ScNumericEdit->IntegerValue(), std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace vandrel
