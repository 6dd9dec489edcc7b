#pragma once

// TScCustomButton, the base of the styled push-style buttons (caption with
// text effects, hot tracking, pressed look, focus and keyboard cues), and
// TScButton, the push button (default and cancel roles, latching in a
// group, modal result). TScButtonWidget shows any of them.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ScColors.h"
#include "controls/ScControlWidget.h"
#include "controls/ScTextEffects.h"
#include "platform/forms/Form.h"

namespace vandrel {

// The base state: geometry, caption and its effects, and the run-time flags
// of the mouse, the space bar and the focus. Themes are always off, so
// UseThemes is false whatever ThemeAware says.
class TScCustomButton : public TScComponent {
 public:
  TScCustomButton();

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& font);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  // The colour the control fills with: its parent's while it follows the
  // parent (ParentColor), else its own.
  TColor GetColor() const { return followsParentColor_ ? ParentColor() : color_; }
  // A colour of its own: the control no longer follows its parent.
  void SetColor(TColor value);
  bool FollowsParentColor() const { return followsParentColor_; }
  void SetFollowsParentColor(bool value);
  // The colour of the parent (for the hot-track frame), clBtnFace without one.
  TColor ParentColor() const { return Host() ? Host()->ParentColor() : clBtnFace; }

  TAlignmentVertical AlignmentVertical() const { return alignmentVertical_; }
  void SetAlignmentVertical(TAlignmentVertical value);
  bool HotTrack() const { return hotTrack_; }
  virtual void SetHotTrack(bool value);
  TColor HighlightColor() const { return highlightColor_; }
  void SetHighlightColor(TColor value);
  TColor HotTrackColor() const { return hotTrackColor_; }
  void SetHotTrackColor(TColor value);
  TScHotTrackColorType HotTrackColorType() const { return hotTrackColorType_; }
  void SetHotTrackColorType(TScHotTrackColorType value);
  bool LightTextStyle() const { return lightTextStyle_; }
  void SetLightTextStyle(bool value);
  TTextStyle TextStyle() const { return textStyle_; }
  void SetTextStyle(TTextStyle value);
  TColor TextHighlightColor() const { return textHighlightColor_; }
  void SetTextHighlightColor(TColor value);
  TColor TextShadowColor() const { return textShadowColor_; }
  void SetTextShadowColor(TColor value);
  int TextShadowDepth() const { return textShadowDepth_; }
  void SetTextShadowDepth(int value);
  bool ThemeAware() const { return themeAware_; }
  void SetThemeAware(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool UseThemes() const { return false; }
  bool RightToLeft() const { return rightToLeft_; }
  void SetRightToLeft(bool value);

  // The window's keyboard cues (hidden until the keyboard is used).
  bool ShowAccelerators() const { return showAccelerators_; }
  bool ShowFocusCues() const { return showFocusCues_; }
  void SetKeyboardCues(bool accelerators, bool focus);

  // Run-time state.
  bool Focused() const { return focused_; }
  bool MouseOver() const { return mouseOver_; }
  bool PressedLook() const { return pressedLook_; }
  bool Dragging() const { return dragging_; }

  // The user's actions, from the widget. inside: over the client area.
  void MouseDown(bool leftButton);
  void MouseMove(bool inside);
  virtual void MouseUp(bool leftButton, bool inside);
  void MouseEnter();
  void MouseLeave();
  // Space pressed and released (alt: Alt held). True when taken.
  bool KeyDown(bool space, bool alt);
  bool KeyUp(bool space);
  virtual void FocusIn();
  virtual void FocusOut();

  virtual void UpdateDisplay() {}
  virtual void RepaintButton() { RepaintNow(); }
  virtual Rect GetButtonRect() const { return {0, 0, width_, height_}; }
  // The caption, its effects and its vertical placement inside rect with
  // the horizontal flags given.
  virtual void DrawCaption(Canvas& canvas, const Rect& rect, unsigned flags) const;
  virtual void Paint(Canvas& canvas) const = 0;

  std::function<void(QObject*)> OnClick;
  QObject* Sender = nullptr;

 protected:
  // A completed press: latch or not, then click.
  virtual void ToggleState() = 0;
  void SetPressedLook(bool value);
  // The caption or the font changed (sizes that follow them adjust).
  virtual void TextChanged() {}
  bool keyToggle_ = false;

 private:
  int width_ = 115;
  int height_ = 17;
  std::string caption_;
  Font font_;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  bool followsParentColor_ = false;
  TAlignmentVertical alignmentVertical_ = avCenter;
  bool hotTrack_ = false;
  TColor highlightColor_ = clHighlight;
  TColor hotTrackColor_ = 0x149BF0;
  TScHotTrackColorType hotTrackColorType_ = htctActual;
  bool lightTextStyle_ = false;
  TTextStyle textStyle_ = tsNormal;
  TColor textHighlightColor_ = clBtnHighlight;
  TColor textShadowColor_ = clBtnShadow;
  int textShadowDepth_ = 2;
  bool themeAware_ = true;
  bool transparent_ = false;
  bool rightToLeft_ = false;
  bool showAccelerators_ = false;
  bool showFocusCues_ = false;
  bool focused_ = false;
  bool mouseOver_ = false;
  bool pressedLook_ = false;
  bool dragging_ = false;
};

// The push button. Down means latched; only a button with a GroupIndex
// latches, and of the buttons of one parent sharing the index one at most
// is down (none only with AllowAllUp, which the whole group shares).
class TScButton : public TScCustomButton {
 public:
  enum ButtonState { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };

  TScButton();

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  bool Default() const { return default_; }
  virtual void SetDefault(bool value);
  bool DropDownOnEnter() const { return dropDownOnEnter_; }
  void SetDropDownOnEnter(bool value) { dropDownOnEnter_ = value; }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  bool Down() const { return down_; }
  void SetDown(bool value);
  TColor FrameColor() const { return frameColor_; }
  void SetFrameColor(TColor value);
  int ModalResult() const { return modalResult_; }
  virtual void SetModalResult(int value) { modalResult_ = value; }
  bool ShowDownPattern() const { return showDownPattern_; }
  void SetShowDownPattern(bool value);
  bool ShowFocusRect() const { return showFocusRect_; }
  void SetShowFocusRect(bool value);
  void SetHotTrack(bool value) override;  // Transparent follows

  ButtonState State() const { return state_; }
  // Shows the default ring: the default button, or the focused push button.
  bool Active() const { return active_; }
  bool Clicking() const { return clicking_; }
  bool KeyWasPressed() const { return keyWasPressed_; }

  // The buttons of the same parent (the widget finds them; none without one).
  std::function<std::vector<TScButton*>()> Siblings;
  // Sets the modal result of the button's form (the widget's form).
  std::function<void(int)> SetFormModalResult;

  // Another button of the parent went down in group index, or changed the group's AllowAllUp.
  void GroupButtonPressed(int groupIndex, TScButton& sender);
  // The form's focus moved: to a push button (styled or standard) or
  // elsewhere; thisOne when to this button.
  void FocusChanged(bool toPushButton, bool thisOne);
  // Enter or Escape (escape false: Enter) reaching the form; mods: any of
  // Ctrl, Shift, Alt held. True when the button took it.
  bool DialogKey(bool escape, bool mods);
  // An accelerator character typed in the form. True when it is this button's.
  bool DialogChar(char32_t c);
  // The modal result to the form, then OnClick.
  virtual void Click();

  void FocusOut() override;
  void Paint(Canvas& canvas) const override;
  virtual Rect GetCaptionRect() const;
  virtual void DrawContents(Canvas& canvas) const;
  Bitmap CreateDownPattern() const;

 protected:
  void ToggleState() override;
  // Sets keyWasPressed_ while the click of a key runs.
  void ClickFromKey();
  bool Sunk() const { return state_ == bsDown || state_ == bsExclusive || PressedLook(); }

 private:
  void Broadcast();

  TAlignment alignment_ = taCenter;
  bool allowAllUp_ = false;
  bool cancel_ = false;
  bool default_ = false;
  bool dropDownOnEnter_ = true;
  int groupIndex_ = 0;
  bool down_ = false;
  TColor frameColor_ = cl3DDkShadow;
  int modalResult_ = 0;
  bool showDownPattern_ = true;
  bool showFocusRect_ = true;
  ButtonState state_ = bsUp;
  bool active_ = false;
  bool clicking_ = false;
  bool keyWasPressed_ = false;
  bool focusOnPushButton_ = false;  // where the form's focus last went
  bool focusOnThis_ = false;
};

// The first accelerator character of a caption ("&Help" gives 'h'), lower
// case; 0 when there is none ("&&" is a plain ampersand).
char32_t AcceleratorOf(const std::string& caption);

// The thin widget of any push-style button (it owns the state): forwards
// mouse, keys, focus and hover, keeps size, enabled state and keyboard cues
// in step, finds the group's siblings among its parent's children, and
// answers Enter, Escape and accelerators that reach its form.
class TScButtonWidget : public QWidget, public TScControlWidget, public DialogKeyTarget, protected TScControlHost {
 public:
  TScButtonWidget(QWidget* parent, const QString& name, std::unique_ptr<TScCustomButton> button = nullptr);
  ~TScButtonWidget() override;

  TScCustomButton& State() { return *button_; }
  // The push button, or nullptr when the state is not one.
  TScButton* PushButton() { return dynamic_cast<TScButton*>(button_.get()); }
  TScComponent& Component() override { return *button_; }
  // Automation: click (as the user's), get (the caption, "down").
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Click() override;
  AutomationResult Get(const QString& property) override;
  // A push button's words, wrapped within its caption's room.
  std::optional<AutomationCaption> Caption() override;
  // DialogKeyTarget: Enter, Escape and the caption's accelerator.
  bool DialogKey(const QKeyEvent& event) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  // TScControlHost
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }
  TColor ParentColor() const override;
  bool TakeFocus() override;

 private:
  void Wire();
  void OnFocusChanged(QWidget* now);
  void UpdateCues();

  std::unique_ptr<TScCustomButton> button_;
  int cueToken_ = 0;
  QMetaObject::Connection focusLink_;
};

}  // namespace vandrel
