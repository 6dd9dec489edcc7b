#pragma once

// The styled group box: state and geometry (TScCustomGroupBox) with its
// painting; its widget is TScGroupBox in ScGroupBoxWidget.h.

#include <functional>
#include <string>

#include "controls/ScPanel.h"

namespace vandrel {

enum TScGroupBoxStyle : int { gsStandard = 0, gsCustom, gsTopLine, gsFlat, gsBanner, gsUnderline };

// A panel that frames its children under a caption in one of six looks and
// may carry a check box in the caption that enables and disables the
// children. Visual themes are off: vsWinXP and vsGradient draw as vsClassic
// (the gradient of a group box is its gsBanner caption bar).
class TScCustomGroupBox : public TScCustomPanel {
 public:
  static constexpr int kCheckBoxSize = 13;

  TScCustomGroupBox();

  TScGroupBoxStyle GroupStyle() const { return groupStyle_; }
  virtual void SetGroupStyle(TScGroupBoxStyle value);
  int BannerHeight() const { return bannerHeight_; }
  virtual void SetBannerHeight(int value);  // at least 0
  // The caption's font follows Font until it is set on its own.
  const Font& CaptionFont() const { return captionFont_; }
  virtual void SetCaptionFont(const Font& font);
  bool CaptionFontChanged() const { return captionFontChanged_; }
  void SetFont(const Font& font) override;

  bool Checked() const { return checked_; }
  // Fires OnCheckBoxClick for every change, in code as by the user.
  virtual void SetChecked(bool value);
  virtual void ToggleChecked() { SetChecked(!checked_); }
  bool EnableControlsOnCheck() const { return enableControlsOnCheck_; }
  virtual void SetEnableControlsOnCheck(bool value);
  bool ShowCheckBox() const { return showCheckBox_; }
  virtual void SetShowCheckBox(bool value);
  // Follows ShowCheckBox: the box takes the focus only with a check box.
  bool TabStop() const { return tabStop_; }
  bool RightToLeft = false;
  std::function<void()> OnCheckBoxClick;

  // ---- Geometry ----
  // Where the children go, for a "Yy" text height h of Font.
  Rect ClientRectFor(int h) const;
  // Measures "Yy" in Font on the screen (a GUI application must exist).
  Rect AdjustClientRect() const override;
  // The caption rectangle for a caption text extent (the caption without
  // its accelerator marks, in the caption font); empty without a caption and
  // for gsCustom.
  Rect CaptionRectFor(Size text) const;
  // The caption rectangle of the last layout (hit tests use it).
  const Rect& CaptionRect() const { return captionRect_; }
  // Lays the caption out with the canvas's measures and keeps the result.
  void LayoutCaption(Canvas& canvas) const;
  Rect CheckBoxRect() const;
  // The caption rectangle less the check box.
  Rect CaptionTextRect() const;

  // ---- The check box's mouse and keyboard ----
  void MouseDown(bool leftButton, int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(bool leftButton, int x, int y);
  void MouseLeave();
  // Keys as Qt key codes; the space bar is 0x20.
  void KeyDown(int key);
  void KeyUp(int key);
  bool Hot() const { return hot_; }
  bool Pressed() const { return pressed_; }
  bool Tracking() const { return tracking_; }

  void Paint(Canvas& canvas) const override;
  void ApplyFrameController() override;

 private:
  void PaintFrame(Canvas& canvas, int captionTextHeight) const;
  void PaintCaption(Canvas& canvas) const;

  TScGroupBoxStyle groupStyle_ = gsFlat;
  int bannerHeight_ = 0;
  Font captionFont_;
  bool captionFontChanged_ = false;
  mutable Rect captionRect_;
  bool enableControlsOnCheck_ = true;
  bool showCheckBox_ = false;
  bool tabStop_ = false;
  bool tracking_ = false;
  bool hot_ = false;
  bool spaceDown_ = false;
  bool pressed_ = false;
  bool checked_ = true;
};

// The classic check box glyph (a sunken box with a check mark) in a 13-pixel
// square at rect's top-left.
void PaintClassicCheckBox(Canvas& canvas, const Rect& rect, bool checked, bool pushed, bool inactive);

}  // namespace vandrel
