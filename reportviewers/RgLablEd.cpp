/*
 * The settings dialog for text labels and the editor that moves a label's values into it and back.
 * ShowEditor builds the form, LoadForm fills it from the control, and StoreForm writes the entries
 * back after the dialog ends with OK. ReadSize is the gate on the way back: the OK button and
 * StoreForm both go through it, so a size it refuses neither closes the dialog nor reaches the
 * control. EditedLabel yields null for a control that is no label, and the accessors that need a
 * label test for that.
 */
#include "reportviewers/RgLablEd.h"

#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/FormatText.h"
#include "reportviewers/RgCompEd.h"

namespace vandrel::reportviewers {

namespace {
// The largest size the dialogs take, in any unit (a page in tenths of a
// millimetre stays well below it).
constexpr double kLargestSize = 100000;

}  // namespace

// Controls in the box take PropertiesGB as parent and are placed relative to it, while the two
// buttons belong to the form itself. The fixed size matches these coordinates, so a control moved
// or added means adjusting the box and the form together.
TRgTextSettingsForm::TRgTextSettingsForm(QWidget* owner, const QString& name, const QString& caption,
                                         const QString& valueCaption)
    : Form(owner, name) {
  SetCaption(caption);
  SetPosition(Position::ScreenCenter);
  setFixedSize(360, 200);
  PropertiesGB = new QGroupBox(QStringLiteral("Properties"), this);
  PropertiesGB->setObjectName(QStringLiteral("PropertiesGB"));
  PropertiesGB->setGeometry(8, 8, 344, 146);
  Label1 = formkit::MakeLabel(PropertiesGB, QStringLiteral("Label1"), valueCaption, 10, 26);
  Value = new Edit(PropertiesGB, QStringLiteral("Value"));
  Value->setGeometry(90, 22, 244, 21);
  Label2 = formkit::MakeLabel(PropertiesGB, QStringLiteral("Label2"), QStringLiteral("Width"), 10, 56);
  Width = new Edit(PropertiesGB, QStringLiteral("Width"));
  Width->setGeometry(90, 52, 70, 21);
  Label3 = formkit::MakeLabel(PropertiesGB, QStringLiteral("Label3"), QStringLiteral("Height"), 180, 56);
  Height = new Edit(PropertiesGB, QStringLiteral("Height"));
  Height->setGeometry(240, 52, 70, 21);
  AutoSize = formkit::MakeCheck(PropertiesGB, QStringLiteral("AutoSize"), QStringLiteral("Autosize"), 10, 84, 110);
  Stretch = formkit::MakeCheck(PropertiesGB, QStringLiteral("Stretch"), QStringLiteral("Stretch"), 120, 84, 110);
  Transparent =
      formkit::MakeCheck(PropertiesGB, QStringLiteral("Transparent"), QStringLiteral("Transparent"), 230, 84, 110);
  OKBtn = new Button(this, QStringLiteral("OKBtn"));
  OKBtn->SetCaption(QStringLiteral("OK"));
  OKBtn->setGeometry(184, 164, 80, 27);
  OKBtn->SetDefault(true);
  Button4 = new Button(this, QStringLiteral("Button4"));
  Button4->SetCaption(QStringLiteral("Cancel"));
  Button4->setGeometry(272, 164, 80, 27);
  Button4->SetCancel(true);
  Button4->SetModalResult(kModalCancel);
  // OK gets no modal result of its own, unlike Cancel: the handler sets kModalOk once the sizes
  // have been read, otherwise the dialog would close on a bad entry.
  OKBtn->OnClick = [this](QObject*) { OKBtnClick(); };
}

// Checks Width before Height and stops at the first bad one, so a single message appears even when
// both are wrong. With "abc" as width, the message is shown, the focus goes to Width and Height is
// not looked at.
std::optional<std::pair<double, double>> TRgTextSettingsForm::ReadSize() {
  for (Edit* edit : {Width, Height}) {
    const TRgCompEdValue read = ReadLengthText(edit->Text(), kLargestSize);
    if (!read.value) {
      Dialogs().ShowMessageBox(read.message, MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_OK, kModalOk, QString());
      // StoreForm can call this after the dialog has closed; the focus is moved only while the
      // form is showing.
      if (isVisible()) edit->setFocus();
      return std::nullopt;
    }
  }
  // Both texts passed the loop above, so reading them again yields values and the dereferences
  // hold.
  return std::pair{*ReadLengthText(Width->Text(), kLargestSize).value,
                   *ReadLengthText(Height->Text(), kLargestSize).value};
}

void TRgTextSettingsForm::OKBtnClick() {
  // A bad size keeps the dialog open on it.
  if (ReadSize()) SetModalResult(kModalOk);
}

TRgLabelEditorForm::TRgLabelEditorForm(QWidget* owner)
    : TRgTextSettingsForm(owner, QStringLiteral("RgLabelEditorForm"), QStringLiteral("Text Settings"),
                          QStringLiteral("Text")) {}

reports::TRgCustomLabel* TRgLabelEditor::EditedLabel() const {
  return dynamic_cast<reports::TRgCustomLabel*>(EditedControl());
}

Color TRgLabelEditor::GetColor() const { return EditedLabel() ? EditedLabel()->Color : 0; }

std::optional<reports::TRgExportFont> TRgLabelEditor::GetFont() const {
  if (!EditedLabel()) return std::nullopt;
  return EditedLabel()->GetFont();
}

QString TRgLabelEditor::GetValue() const { return EditedLabel() ? EditedLabel()->Caption() : QString(); }

// Alignment is a property of the control, not of labels alone, so these two work without
// EditedLabel.
reports::TRgAlignment TRgLabelEditor::GetAlignment() const { return EditedControl()->Alignment(); }

void TRgLabelEditor::SetAlignment(reports::TRgAlignment alignment) { EditedControl()->SetAlignment(alignment); }

void TRgLabelEditor::SetColor(Color color) {
  if (EditedLabel()) EditedLabel()->Color = color;
}

void TRgLabelEditor::SetFont(const reports::TRgExportFont& font) {
  if (EditedLabel()) EditedLabel()->SetFont(font);
}

void TRgLabelEditor::SetValue(const QString& value) {
  if (EditedLabel()) EditedLabel()->SetCaption(value);
}

// Width and height come from any control; for one that is no label the three check boxes keep the
// state they were built with.
void TRgLabelEditor::LoadForm(TRgTextSettingsForm& form) const {
  reports::TRgPrintable* control = EditedControl();
  form.Value->SetText(GetValue());
  form.Width->SetText(FloatToGeneralText(control->Size.GetValue(reports::TRgPrintableSize::kWidth)));
  form.Height->SetText(FloatToGeneralText(control->Size.GetValue(reports::TRgPrintableSize::kHeight)));
  if (reports::TRgCustomLabel* label = EditedLabel()) {
    form.AutoSize->SetChecked(label->AutoSize);
    form.Stretch->SetChecked(label->AutoStretch);
    form.Transparent->SetChecked(label->Transparent);
  }
}

// The sizes are read before the first assignment, so a false return leaves the control untouched.
bool TRgLabelEditor::StoreForm(TRgTextSettingsForm& form) {
  const std::optional<std::pair<double, double>> size = form.ReadSize();
  if (!size) return false;
  reports::TRgPrintable* control = EditedControl();
  SetValue(form.Value->Text());
  control->Size.SetValue(reports::TRgPrintableSize::kWidth, size->first);
  control->Size.SetValue(reports::TRgPrintableSize::kHeight, size->second);
  if (reports::TRgCustomLabel* label = EditedLabel()) {
    label->AutoSize = form.AutoSize->Checked();
    label->AutoStretch = form.Stretch->Checked();
    label->Transparent = form.Transparent->Checked();
  }
  return true;
}

bool TRgLabelEditor::ShowEditor() {
  if (!EditedLabel()) return false;
  TRgLabelEditorForm form;
  LoadForm(form);
  if (form.ShowModal() != kModalOk) return false;
  return StoreForm(form);
}

}  // namespace vandrel::reportviewers
