#pragma once

// TRgLabelEditor: the property editor of text labels (the report's label and
// the HTML label): caption, size in the report's units and the AutoSize,
// Stretch and Transparent flags, in the small "Text Settings" dialog. The
// dialog reads every value before it changes anything: a size that is no
// number is named in a message and the control stays as it was.

#include <QGroupBox>
#include <optional>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "reports/RgPrintableEditor.h"
#include "reports/RgTextCtrls.h"

namespace vandrel::reportviewers {

// What the text and expression settings dialogs share: the properties box
// with the value, width, height and the three flags, OK and Cancel.
class TRgTextSettingsForm : public Form {
 public:
  TRgTextSettingsForm(QWidget* owner, const QString& name, const QString& caption, const QString& valueCaption);

  // The width and height read from their edits; none (after a message) when
  // one is no number.
  std::optional<std::pair<double, double>> ReadSize();
  void OKBtnClick();

  QGroupBox* PropertiesGB;
  Label* Label1;
  Edit* Value;
  Label* Label2;
  Edit* Width;
  Label* Label3;
  Edit* Height;
  CheckBox* AutoSize;
  CheckBox* Stretch;
  CheckBox* Transparent;
  Button* OKBtn;
  Button* Button4;
};

class TRgLabelEditorForm : public TRgTextSettingsForm {
 public:
  explicit TRgLabelEditorForm(QWidget* owner = nullptr);
};

class TRgLabelEditor : public reports::TRgPrintableEditor {
 public:
  explicit TRgLabelEditor(reports::TRgPrintable& printable) : TRgPrintableEditor(printable) {}

  Color GetColor() const override;
  std::optional<reports::TRgExportFont> GetFont() const override;
  QString GetPrintableClass() const override { return QStringLiteral("TRgLabel"); }
  QString GetValue() const override;
  QString GetGlyphResName() const override { return QStringLiteral("RGLABEL"); }
  QString GetControlName() const override { return QStringLiteral("Text Control"); }
  reports::TRgAlignment GetAlignment() const override;
  void SetAlignment(reports::TRgAlignment alignment) override;
  void SetColor(Color color) override;
  void SetFont(const reports::TRgExportFont& font) override;
  void SetValue(const QString& value) override;
  bool ShowEditor() override;

 protected:
  // The label the editor works on (none when the control is no label).
  reports::TRgCustomLabel* EditedLabel() const;
  // Fills the shared part of the dialog from the control.
  void LoadForm(TRgTextSettingsForm& form) const;
  // Confirmed: checks the sizes (a message and false when one is bad), then
  // stores value, size and flags.
  bool StoreForm(TRgTextSettingsForm& form);
};

}  // namespace vandrel::reportviewers
