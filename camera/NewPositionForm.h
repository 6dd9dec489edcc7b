#pragma once

// TNewPositionForm: asks for the number of a new camera position (the vote
// position, the neutral position or a number). Created once by the camera
// settings window and reused, so it keeps its last choice.

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

namespace vandrel {

class TScNumericEdit;

class TNewPositionForm : public Form {
 public:
  explicit TNewPositionForm(QWidget* owner);

  // -1 vote, 0 neutral, else the number typed (not checked here).
  int ChosenPosition() const;

  void FormShow();
  void NewVotePositionRadioButtonClick();

  RadioButton* NewPositionRadioButton;
  TScNumericEdit* ScNumericEdit;
  RadioButton* NewVotePositionRadioButton;
  RadioButton* NewNeutralPositionRadioButton;
  Button* OKButton;
  Button* CancelButton;
};

}  // namespace vandrel
