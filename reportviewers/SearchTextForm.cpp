/*
 * Lays out the shared search window and turns its two buttons into modal results. A click first
 * passes the answer to the derived dialog through Answered, then sets the result that ends the
 * modal run.
 */
#include "reportviewers/SearchTextForm.h"

namespace vandrel::reportviewers {

TSearchTextForm::TSearchTextForm(QWidget* owner, const QString& name, const QString& caption, Position position,
                                 const QString& promptText, const QString& caseText)
    : Form(owner, name) {
  SetCaption(caption);
  SetPosition(position);
  SetClientSize(305, 118);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  Label1 = new Label(this, QStringLiteral("Label1"));
  Label1->SetCaption(promptText);
  Label1->move(8, 8);
  Edit1 = new Edit(this, QStringLiteral("Edit1"));
  Edit1->setGeometry(8, 28, 289, 24);
  CheckBox1 = new CheckBox(this, QStringLiteral("CheckBox1"));
  CheckBox1->SetCaption(caseText);
  CheckBox1->setGeometry(8, 58, 200, 22);
  SpeedButton1 = new Button(this, QStringLiteral("SpeedButton1"));
  SpeedButton1->SetCaption(QStringLiteral("Cancel"));
  SpeedButton1->setGeometry(8, 86, 113, 25);
  SpeedButton1->SetCancel(true);
  SpeedButton2 = new Button(this, QStringLiteral("SpeedButton2"));
  SpeedButton2->SetCaption(QStringLiteral("Search"));
  SpeedButton2->setGeometry(184, 86, 113, 25);
  SpeedButton2->SetDefault(true);
  SetActiveControl(Edit1);
  // The handlers run on clicks, after construction, so the pure virtual Answered reaches the
  // derived class; calling it from this constructor would not.
  SpeedButton1->OnClick = [this](QObject*) { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this](QObject*) { SpeedButton2Click(); };
}

void TSearchTextForm::SpeedButton1Click() {
  // The answer is recorded before the result is set, so the derived dialog's record is current
  // when ShowModal returns.
  Answered(true);
  SetModalResult(2);
}

void TSearchTextForm::SpeedButton2Click() {
  Answered(false);
  SetModalResult(1);
}

}  // namespace vandrel::reportviewers
