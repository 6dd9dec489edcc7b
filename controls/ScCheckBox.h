#pragma once

// Glyph buttons: TScCustomGlyphButton (a box or circle beside a caption),
// TScRadioButton and TScCustomCheckBox / TScCheckBox; TScGlyphButtonWidget
// shows them.

#include <QPointer>

#include <functional>
#include <vector>

#include "controls/ScButton.h"
#include "controls/ScPainting.h"
#include "platform/forms/ImageList.h"

namespace vandrel {

enum TScButtonHotTrackStyle : int { htsInterior = 0, htsFrame = 1 };
enum TCheckBoxState : int { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

// What a check box and a radio button share: the glyph (13 x 13, or a cell
// of CustomGlyphs) and where it sits, auto-sizing to glyph and caption, the
// colours of the drawn glyph and the read-only state.
class TScCustomGlyphButton : public TScCustomButton {
 public:
  TScCustomGlyphButton();

  // taRightJustify: glyph left, caption right; taLeftJustify the other way.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool ReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool value);
  TColor ReadOnlyColor() const { return colors_.readOnlyColor; }
  void SetReadOnlyColor(TColor value);
  bool ReadOnlyColorOnFocus() const { return colors_.readOnlyColorOnFocus; }
  void SetReadOnlyColorOnFocus(bool value);
  TColor FillColor() const { return colors_.fillColor; }
  void SetFillColor(TColor value);
  TColor FocusColor() const { return colors_.focusColor; }
  void SetFocusColor(TColor value);
  TColor DisabledColor() const { return colors_.disabledColor; }
  void SetDisabledColor(TColor value);
  TColor FrameColor() const { return colors_.frameColor; }
  void SetFrameColor(TColor value);
  TScButtonHotTrackStyle HotTrackStyle() const { return hotTrackStyle_; }
  void SetHotTrackStyle(TScButtonHotTrackStyle value);
  const Bitmap& CustomGlyphs() const { return customGlyphs_; }
  // Copies the strip; UseCustomGlyphs follows whether it is empty.
  void SetCustomGlyphs(const Bitmap& strip);
  // An image list of glyph cells; it wins over CustomGlyphs.
  ImageList* CustomGlyphImages() const { return glyphImages_; }
  void SetCustomGlyphImages(ImageList* list);
  bool UseCustomGlyphs() const { return useCustomGlyphs_; }
  void SetUseCustomGlyphs(bool value);
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor value);
  TColor WinMaskColor() const { return winMaskColor_; }
  void SetWinMaskColor(TColor value);
  bool TabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool value) { tabOnEnter_ = value; }

  Size GlyphSize() const { return glyphSize_; }
  // The cells of a custom strip: 6 for a radio button, 9 for a check box.
  virtual int GlyphCells() const = 0;
  virtual bool GetChecked() const = 0;
  virtual void SetChecked(bool value) = 0;
  // Sets Checked as a linked action does: no OnClick.
  void SetCheckedFromAction(bool value);

  // The glyph cell.
  Rect GetButtonRect() const override;
  bool GlyphOnRight() const;
  // Sizes the control to glyph and caption; OnResize tells the widget (keepRight: the right edge stays).
  void AdjustBounds();
  void Loaded() override;
  void Paint(Canvas& canvas) const override;
  // The glyph image at rect.
  virtual void DrawGlyphImage(Canvas& canvas, const Rect& rect) const = 0;

  // A press from the mouse: focus arriving meanwhile is the mouse's.
  void GlyphMouseDown(bool leftButton);
  void MouseUp(bool leftButton, bool inside) override;
  bool MousePressing() const { return mousePressing_; }
  void UpdateDisplay() override { RepaintNow(); }
  void RepaintButton() override { RepaintNow(); }

  std::function<void(int width, int height, bool keepRight)> OnResize;

 protected:
  void TextChanged() override { AdjustBounds(); }
  int DrawState() const;
  GlyphColors HotColors() const;
  // Draws cell index of CustomGlyphImages at rect; false without a usable list.
  bool DrawListCell(Canvas& canvas, const Rect& rect, int index) const;
  int ListCount() const { return glyphImages_ ? glyphImages_->Count() : 0; }
  bool suppressClick_ = false;

 private:
  void GlyphsChanged();

  TAlignment alignment_ = taRightJustify;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool readOnly_ = false;
  GlyphColors colors_;
  TScButtonHotTrackStyle hotTrackStyle_ = htsInterior;
  Bitmap customGlyphs_;
  QPointer<ImageList> glyphImages_;
  bool useCustomGlyphs_ = false;
  TColor transparentColor_ = 0x008080;
  TColor winMaskColor_ = 0x00FF00;
  bool tabOnEnter_ = false;
  Size glyphSize_{13, 13};
  bool mousePressing_ = false;
};

// A radio button: checking it unchecks the other radio buttons of its
// parent (Siblings) and fires its own OnClick; a keyboard focus checks it.
class TScRadioButton : public TScCustomGlyphButton {
 public:
  TScRadioButton();

  int GlyphCells() const override { return 6; }
  bool GetChecked() const override { return checked_; }
  void SetChecked(bool value) override;
  // Spreads to the siblings.
  void SetReadOnly(bool value) override;
  bool TabStop() const { return tabStop_; }

  // The radio buttons of the same parent (the widget finds them).
  std::function<std::vector<TScRadioButton*>()> Siblings;

  // The focus arrived (byMouse: from a press).
  void FocusArrived(bool byMouse);
  // The Down arrow or the caption's accelerator.
  bool DialogKeyDown();
  void DrawGlyphImage(Canvas& canvas, const Rect& rect) const override;

 protected:
  void ToggleState() override;

 private:
  bool checked_ = false;
  bool tabStop_ = false;
};

// A check box of two or (AllowGrayed) three states.
class TScCustomCheckBox : public TScCustomGlyphButton {
 public:
  TScCustomCheckBox();

  int GlyphCells() const override { return 9; }
  TCheckBoxState State() const { return state_; }
  // A change repaints and fires OnClick.
  void SetState(TCheckBoxState value);
  bool GetChecked() const override { return state_ == cbChecked; }
  void SetChecked(bool value) override { SetState(value ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value) { allowGrayed_ = value; }

  // Space down arms the toggle, Escape disarms it, space up toggles when armed.
  bool SpaceDown();
  bool EscapeDown();
  bool SpaceUp();
  // The pointer left the box: the space bar's pressed look goes.
  void PointerLeft();
  // One step of the click cycle (unchecked, grayed with AllowGrayed, checked).
  void Toggle() { ToggleState(); }
  void DrawGlyphImage(Canvas& canvas, const Rect& rect) const override;

 protected:
  void ToggleState() override;

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  bool spacePending_ = false;
};

class TScCheckBox : public TScCustomCheckBox {};

// The widget of a check box or radio button: a push-style widget that also
// tells keyboard focus from mouse focus, finds the radio siblings, follows
// the auto size and handles Escape and Enter.
class TScGlyphButtonWidget : public TScButtonWidget {
 public:
  TScGlyphButtonWidget(QWidget* parent, const QString& name, std::unique_ptr<TScCustomGlyphButton> button);
  TScCustomGlyphButton& GlyphButton() { return static_cast<TScCustomGlyphButton&>(State()); }
  AutomationResult Get(const QString& property) override;
  AutomationResult SetValue(const QString& value) override;
  // The words beside the glyph.
  std::optional<AutomationCaption> Caption() override;
  // The caption's accelerator: focus, and a radio button checks, a check box toggles.
  bool DialogKey(const QKeyEvent& event) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

}  // namespace vandrel
