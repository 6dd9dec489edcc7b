#include "reportviewers/RgSearchDlg.h"

#include "reportviewers/SearchTextControls.h"

namespace vandrel::reportviewers {

TSearchDlg::TSearchDlg(QWidget* owner) : Form(owner, QStringLiteral("SearchDlg")) {
  SetCaption(QStringLiteral("Search for Text"));
  SetPosition(Position::OwnerFormCenter);
  const SearchTextControls c =
      LayOutSearchTextControls(*this, QStringLiteral("Search Text"), QStringLiteral("Match case"));
  Label1 = c.prompt;
  Edit1 = c.text;
  CheckBox1 = c.matchCase;
  SpeedButton1 = c.cancel;
  SpeedButton2 = c.search;
  SpeedButton1->OnClick = [this](QObject*) { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this](QObject*) { SpeedButton2Click(); };
}

void TSearchDlg::SpeedButton1Click() {
  CancelFlag = true;
  SetModalResult(2);
}

void TSearchDlg::SpeedButton2Click() {
  CancelFlag = false;
  SetModalResult(1);
}

}  // namespace vandrel::reportviewers
