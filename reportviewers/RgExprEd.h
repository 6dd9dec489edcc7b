#pragma once

// TRgExprEditor: the property editor of expression controls: the expression
// (typed, or assembled in the expression builder over the report's
// datasets), size, flags and display mask, in the "Expression settings"
// dialog.

#include "reports/RgExprCtrls.h"
#include "reportviewers/RgLablEd.h"

namespace vandrel::reports {
class TCustomReport;
}

namespace vandrel::reportviewers {

class TRgExprEditorForm : public TRgTextSettingsForm {
 public:
  explicit TRgExprEditorForm(QWidget* owner = nullptr);

  void ShowExprBuilderClick();

  // The report holding the edited control, whose datasets the builder
  // offers; not owned.
  reports::TCustomReport* ControlForm = nullptr;

  Button* ShowExprBuilder;
  Label* Label4;
  ComboBox* Mask;
};

class TRgExprEditor : public TRgLabelEditor {
 public:
  explicit TRgExprEditor(reports::TRgPrintable& printable) : TRgLabelEditor(printable) {}

  QString GetPrintableClass() const override { return QStringLiteral("TRgExpr"); }
  QString GetValue() const override;
  QString GetGlyphResName() const override { return QStringLiteral("RGEXPR"); }
  QString GetControlName() const override { return QStringLiteral("Expression Control"); }
  void SetValue(const QString& value) override;
  bool ShowEditor() override;

 private:
  reports::TRgExpr* EditedExpr() const { return dynamic_cast<reports::TRgExpr*>(EditedControl()); }
};

}  // namespace vandrel::reportviewers
