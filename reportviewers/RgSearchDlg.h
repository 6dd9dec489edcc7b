#pragma once

// TSearchDlg: the small modal window in which the preview asks for the text
// to search and whether the case must match.

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

namespace vandrel::reportviewers {

class TSearchDlg : public Form {
 public:
  explicit TSearchDlg(QWidget* owner);

  void GetText(QString& text) const { text = Edit1->Text(); }
  bool GetCase() const { return CheckBox1->Checked(); }
  void SpeedButton1Click();
  void SpeedButton2Click();

  Label* Label1;
  Edit* Edit1;
  CheckBox* CheckBox1;
  Button* SpeedButton1;
  Button* SpeedButton2;
  // Set by Cancel only: closing the window any other way counts as Search.
  bool CancelFlag = false;
};

}  // namespace vandrel::reportviewers
