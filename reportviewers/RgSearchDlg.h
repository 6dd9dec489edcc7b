#pragma once

// TSearchDlg: the small modal window in which the preview asks for the text
// to search and whether the case must match.

#include "reportviewers/SearchTextForm.h"

namespace vandrel::reportviewers {

class TSearchDlg : public TSearchTextForm {
 public:
  explicit TSearchDlg(QWidget* owner);

  void GetText(QString& text) const { text = Edit1->Text(); }
  // Set by Cancel only: closing the window any other way counts as Search.
  bool CancelFlag = false;

 private:
  void Answered(bool cancelled) override { CancelFlag = cancelled; }
};

}  // namespace vandrel::reportviewers
