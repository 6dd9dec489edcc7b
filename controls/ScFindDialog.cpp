/*
 * Builds the find dialog at fixed positions and wires it to its user through OnFind. Typing
 * switches Find Next on or off, a click on it calls OnFind, and the callback reads the text and
 * the case choice back from the dialog.
 */
#include "controls/ScFindDialog.h"

namespace vandrel {

TScFindDialog::TScFindDialog(QWidget* owner) : Form(owner, QStringLiteral("FindDialog")) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  SetCaption(QStringLiteral("Find"));
  SetClientSize(330, 80);
  auto* label = new Label(this, QStringLiteral("FindWhatLabel"));
  label->SetCaption(QStringLiteral("Find what:"));
  label->move(8, 12);
  FindTextEdit = new Edit(this, QStringLiteral("FindTextEdit"));
  FindTextEdit->setGeometry(70, 8, 160, 21);
  MatchCaseCheckBox = new CheckBox(this, QStringLiteral("MatchCaseCheckBox"));
  MatchCaseCheckBox->SetCaption(QStringLiteral("Match &case"));
  MatchCaseCheckBox->setGeometry(8, 48, 150, 20);
  FindNextButton = new Button(this, QStringLiteral("FindNextButton"));
  FindNextButton->SetCaption(QStringLiteral("&Find Next"));
  FindNextButton->SetDefault(true);
  FindNextButton->setGeometry(245, 8, 75, 25);
  CancelButton = new Button(this, QStringLiteral("CancelButton"));
  CancelButton->SetCaption(QStringLiteral("Cancel"));
  CancelButton->SetCancel(true);
  CancelButton->setGeometry(245, 40, 75, 25);
  FindNextButton->OnClick = [this](QObject*) {
    // OnFind may be unset, and the dialog stays shown after the call so that the search can go on.
    if (!FindText().isEmpty() && OnFind) OnFind();
  };
  // Hiding keeps the text and the check mark for the next Execute.
  CancelButton->OnClick = [this](QObject*) { hide(); };
  auto enable = [this] { FindNextButton->setEnabled(!FindText().isEmpty()); };
  FindTextEdit->OnChange = [enable](QObject*) { enable(); };
  // OnChange reports later edits only, so the empty start needs this call.
  enable();
}

void TScFindDialog::Execute() {
  show();
  raise();
  FindTextEdit->setFocus();
}

}  // namespace vandrel
