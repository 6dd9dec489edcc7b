#pragma once

// TScFindDialog: the small find dialog the name searches share (the seating
// editor, the delegate list, the phone book): a text, Match case and Find
// Next. It stays open while the operator goes on searching.

#include <QString>
#include <functional>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

namespace vandrel {

class TScFindDialog : public Form {
 public:
  explicit TScFindDialog(QWidget* owner);

  QString FindText() const { return FindTextEdit->Text(); }
  void SetFindText(const QString& text) { FindTextEdit->SetText(text); }
  bool MatchCase() const { return MatchCaseCheckBox->Checked(); }
  // Shows the dialog without blocking its owner.
  void Execute();

  // Find Next (or Enter) with a text to find.
  std::function<void()> OnFind;

  Edit* FindTextEdit;
  CheckBox* MatchCaseCheckBox;
  Button* FindNextButton;
  Button* CancelButton;
};

}  // namespace vandrel
