#pragma once

// TScToolbarButton: the toolbar's speed button with a hot glyph and a
// caption that can be hidden; TScToolbarButtonWidget shows it.

#include <QWidget>

#include <string>

#include "controls/ScControlWidget.h"
#include "controls/SpeedButton.h"

namespace vandrel {

// A flat speed button that swaps in a second glyph while the mouse is over
// it (UseHotGlyph, enabled buttons only) and can hide its caption while
// keeping it (ShowCaption False). A caption assigned while hidden is kept
// as the caption shown again later.
class TScToolbarButton : public TSpeedButton {
 public:
  TScToolbarButton();

  void SetCaption(const std::string& caption) override;
  bool ShowCaption() const { return showCaption_; }
  virtual void SetShowCaption(bool value);
  // The caption kept aside while ShowCaption is False.
  const std::string& SavedCaption() const { return savedCaption_; }

  const Bitmap& HotGlyph() const { return hotGlyph_; }
  // Copies the bitmap and turns UseHotGlyph on; the cell count follows the
  // strip (width a whole multiple of the height, fewer than 5 cells; 1 for
  // 5 or more).
  virtual void SetHotGlyph(const Bitmap& glyph);
  int HotNumGlyphs() const { return hotNumGlyphs_; }
  virtual void SetHotNumGlyphs(int count);
  bool UseHotGlyph() const { return useHotGlyph_; }
  void SetUseHotGlyph(bool value) { useHotGlyph_ = value; }
  // Kept for the action link; no window assigns actions to these buttons.
  bool IgnoreActionCaption = false;

  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown() override;

 private:
  bool showCaption_ = true;
  std::string savedCaption_;
  Bitmap hotGlyph_;
  int hotNumGlyphs_ = 1;
  bool useHotGlyph_ = false;
  Bitmap savedGlyph_;
  int savedNumGlyphs_ = 0;  // 0: nothing saved
  bool mouseOver_ = false;
  bool glyphSwap_ = false;
};

// The thin widget of a toolbar button: forwards the mouse to the button and
// paints it. Buttons of one parent sharing a GroupIndex raise each other.
class TScToolbarButtonWidget : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScToolbarButtonWidget(QWidget* parent, const QString& name);
  ~TScToolbarButtonWidget() override;

  TScToolbarButton& Button() { return button_; }
  const TScToolbarButton& Button() const { return button_; }
  TScComponent& Component() override { return button_; }
  // Automation: click (as the user's), get (the caption, "down").
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Click() override;
  AutomationResult Get(const QString& property) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // TScControlHost
  void Invalidate() override { update(); }

 private:
  TScToolbarButton button_;
};

}  // namespace vandrel
