#pragma once

// TRgXSearchDlg: the small modal window in which the page-document viewer
// asks for the text to search and whether the case must match.

#include "reportviewers/SearchTextForm.h"

namespace vandrel::reportviewers {

class TRgXSearchDlg : public TSearchTextForm {
 public:
  explicit TRgXSearchDlg(QWidget* owner);

  QString GetText() const { return Edit1->Text(); }
  // Shown modally; true unless the user cancelled (Cancel, Escape, closing).
  bool Execute();

  bool Cancelled = true;

 private:
  void Answered(bool cancelled) override { Cancelled = cancelled; }
};

}  // namespace vandrel::reportviewers
