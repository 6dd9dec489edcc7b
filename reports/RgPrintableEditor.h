#pragma once

// TRgPrintableEditor: the base of the design-time editors of printable
// controls. A control names its editor class (TRgPrintable::GetEditorClass);
// the report viewers register the editors under those names at start-up, and
// the viewer registry makes one for a control.

#include <QString>
#include <optional>

#include "platform/canvas/SystemColors.h"
#include "reports/RgCtrls.h"
#include "reports/RgExport.h"

namespace vandrel::reports {

class TRgPrintableEditor {
 public:
  explicit TRgPrintableEditor(TRgPrintable& printable) : editedControl_(&printable) {}
  virtual ~TRgPrintableEditor() = default;
  TRgPrintableEditor(const TRgPrintableEditor&) = delete;
  TRgPrintableEditor& operator=(const TRgPrintableEditor&) = delete;

  TRgPrintable* EditedControl() const { return editedControl_; }

  virtual Color GetColor() const { return 0; }
  // None for a control without a font of its own.
  virtual std::optional<TRgExportFont> GetFont() const { return std::nullopt; }
  virtual QString GetPrintableClass() const { return QStringLiteral("TRgPrintable"); }
  virtual QString GetValue() const { return QString(); }
  virtual QString GetGlyphResName() const { return QString(); }
  virtual QString GetControlName() const { return QString(); }
  virtual TRgAlignment GetAlignment() const { return TRgAlignment::taLeftJustify; }
  virtual void SetAlignment(TRgAlignment) {}
  virtual void SetColor(Color color) = 0;
  virtual void SetFont(const TRgExportFont& font) = 0;
  virtual void SetValue(const QString& value) = 0;
  // Shows the control's settings dialog; true when it was confirmed and the
  // control changed.
  virtual bool ShowEditor() = 0;

 private:
  TRgPrintable* editedControl_;
};

}  // namespace vandrel::reports
