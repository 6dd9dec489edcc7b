#include "reportviewers/RgSearchDlg.h"

namespace vandrel::reportviewers {

TSearchDlg::TSearchDlg(QWidget* owner) : Form(owner, QStringLiteral("SearchDlg")) {
  SetCaption(QStringLiteral("Search for Text"));
  SetPosition(Position::OwnerFormCenter);
  SetClientSize(305, 118);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  Label1 = new Label(this, QStringLiteral("Label1"));
  Label1->SetCaption(QStringLiteral("Search Text"));
  Label1->move(8, 8);
  Edit1 = new Edit(this, QStringLiteral("Edit1"));
  Edit1->setGeometry(8, 28, 289, 24);
  CheckBox1 = new CheckBox(this, QStringLiteral("CheckBox1"));
  CheckBox1->SetCaption(QStringLiteral("Match case"));
  CheckBox1->setGeometry(8, 58, 200, 22);
  SpeedButton1 = new Button(this, QStringLiteral("SpeedButton1"));
  SpeedButton1->SetCaption(QStringLiteral("Cancel"));
  SpeedButton1->setGeometry(8, 86, 113, 25);
  SpeedButton1->SetCancel(true);
  SpeedButton1->OnClick = [this](QObject*) { SpeedButton1Click(); };
  SpeedButton2 = new Button(this, QStringLiteral("SpeedButton2"));
  SpeedButton2->SetCaption(QStringLiteral("Search"));
  SpeedButton2->setGeometry(184, 86, 113, 25);
  SpeedButton2->SetDefault(true);
  SpeedButton2->OnClick = [this](QObject*) { SpeedButton2Click(); };
  SetActiveControl(Edit1);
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
