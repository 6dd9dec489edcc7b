/*
 * Runs the settings dialog of an expression control and carries its values both ways. ShowEditor
 * copies the control into the form, waits for the dialog to close and writes back only after OK;
 * the builder button changes nothing but the text box, so Cancel drops a built expression as well.
 */
#include "reportviewers/RgExprEd.h"

#include "platform/os/DialogService.h"
#include "reports/RgReport.h"
#include "reportviewers/RgExpBld.h"

namespace vandrel::reportviewers {

TRgExprEditorForm::TRgExprEditorForm(QWidget* owner)
    : TRgTextSettingsForm(owner, QStringLiteral("RgExprEditorForm"), QStringLiteral("Expression settings"),
                          QStringLiteral("Expression")) {
  setFixedSize(360, 230);
  PropertiesGB->setGeometry(8, 8, 344, 176);
  Value->setGeometry(90, 22, 214, 21);
  ShowExprBuilder = new Button(PropertiesGB, QStringLiteral("ShowExprBuilder"));
  ShowExprBuilder->SetCaption(QStringLiteral("..."));
  ShowExprBuilder->setGeometry(310, 22, 24, 21);
  Label4 = new Label(PropertiesGB, QStringLiteral("Label4"));
  Label4->SetCaption(QStringLiteral("Format mask"));
  Label4->move(10, 118);
  Mask = new ComboBox(PropertiesGB, QStringLiteral("Mask"), true);
  Mask->setGeometry(90, 114, 244, 22);
  OKBtn->move(184, 194);
  Button4->move(272, 194);
  ShowExprBuilder->OnClick = [this](QObject*) { ShowExprBuilderClick(); };
}

void TRgExprEditorForm::ShowExprBuilderClick() {
  QString expression = Value->Text();
  // The builder works on a copy of the text; when it returns false the box keeps what was typed.
  if (GetExpression(QString(), expression, ControlForm, nullptr, nullptr)) Value->SetText(expression);
}

QString TRgExprEditor::GetValue() const { return EditedExpr() ? EditedExpr()->Expression() : QString(); }

void TRgExprEditor::SetValue(const QString& value) {
  if (EditedExpr()) EditedExpr()->SetExpression(value);
}

bool TRgExprEditor::ShowEditor() {
  reports::TRgExpr* expr = EditedExpr();
  if (!expr) return false;
  TRgExprEditorForm form;
  LoadForm(form);
  form.Mask->SetText(expr->Mask());
  // The button handler passes ControlForm to the builder, so it has to be set before the dialog
  // opens.
  form.ControlForm = expr->Report();
  if (form.ShowModal() != kModalOk) return false;
  // The mask is written last: when StoreForm refuses the input, the control keeps its old mask and
  // the caller gets false.
  if (!StoreForm(form)) return false;
  expr->SetMask(form.Mask->Text());
  return true;
}

}  // namespace vandrel::reportviewers
