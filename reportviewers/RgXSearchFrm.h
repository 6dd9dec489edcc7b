#pragma once

// TRgXSearchDlg: the small modal window in which the page-document viewer
// asks for the text to search and whether the case must match.

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

namespace vandrel::reportviewers {

class TRgXSearchDlg : public Form {
 public:
  explicit TRgXSearchDlg(QWidget* owner);

  QString GetText() const { return Edit1->Text(); }
  bool GetCase() const { return CheckBox1->Checked(); }
  // Shown modally; true unless the user cancelled (Cancel, Escape, closing).
  bool Execute();

  void SpeedButton1Click();
  void SpeedButton2Click();

  Label* Label1;
  Edit* Edit1;
  CheckBox* CheckBox1;
  Button* SpeedButton1;
  Button* SpeedButton2;
  bool Cancelled = true;
};

}  // namespace vandrel::reportviewers
