#pragma once

// TSearchTextForm: what the two search dialogs are alike in (the preview's
// TSearchDlg and the page-document viewer's TRgXSearchDlg): a prompt, the
// text, "match case", Cancel and Search, in one layout on a 305 x 118 client
// area. Cancel ends the dialog with 2 and Search with 1; each dialog keeps its
// own record of the answer, and its own rule for a window closed otherwise.

#include <QString>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

namespace vandrel::reportviewers {

class TSearchTextForm : public Form {
 public:
  bool GetCase() const { return CheckBox1->Checked(); }
  // Cancel and Search.
  void SpeedButton1Click();
  void SpeedButton2Click();

  Label* Label1;
  Edit* Edit1;
  CheckBox* CheckBox1;
  Button* SpeedButton1;
  Button* SpeedButton2;

 protected:
  TSearchTextForm(QWidget* owner, const QString& name, const QString& caption, Position position,
                  const QString& promptText, const QString& caseText);
  // Records a button's answer: true for Cancel.
  virtual void Answered(bool cancelled) = 0;
};

}  // namespace vandrel::reportviewers
