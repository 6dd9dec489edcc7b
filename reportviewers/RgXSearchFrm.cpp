#include "reportviewers/RgXSearchFrm.h"

#include "reportviewers/SearchTextControls.h"

namespace vandrel::reportviewers {

TRgXSearchDlg::TRgXSearchDlg(QWidget* owner) : Form(owner, QStringLiteral("RgXSearchDlg")) {
  SetCaption(QStringLiteral("RGX Text Search"));
  SetPosition(Position::ScreenCenter);
  const SearchTextControls c =
      LayOutSearchTextControls(*this, QStringLiteral("Search for :"), QStringLiteral("Match Case"));
  Label1 = c.prompt;
  Edit1 = c.text;
  CheckBox1 = c.matchCase;
  SpeedButton1 = c.cancel;
  SpeedButton2 = c.search;
  SpeedButton1->OnClick = [this](QObject*) { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this](QObject*) { SpeedButton2Click(); };
}

void TRgXSearchDlg::SpeedButton1Click() {
  Cancelled = true;
  SetModalResult(2);
}

void TRgXSearchDlg::SpeedButton2Click() {
  Cancelled = false;
  SetModalResult(1);
}

bool TRgXSearchDlg::Execute() {
  Cancelled = ShowModal() != 1;
  return !Cancelled;
}

}  // namespace vandrel::reportviewers
