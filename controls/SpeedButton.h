#pragma once

// TSpeedButton: the windowless push button of toolbars, with a glyph strip,
// a caption, grouping and a flat look.

#include <functional>
#include <string>

#include "controls/ScCommon.h"

namespace vandrel {

enum TButtonLayout : int { blGlyphLeft = 0, blGlyphRight = 1, blGlyphTop = 2, blGlyphBottom = 3 };

// The state of a speed button. The glyph is a strip of NumGlyphs cells of
// equal width: up, disabled, clicked, down; a missing cell shows the first.
// Its bottom-left pixel's colour is transparent. A button with a GroupIndex
// above 0 stays down when clicked; of the buttons sharing a group (the
// widget layer finds them) one at most is down, and none only with
// AllowAllUp.
class TSpeedButton : public TScComponent {
 public:
  enum class State { Up, Disabled, Down, Exclusive };

  TSpeedButton() = default;

  virtual std::string GetCaption() const { return text_; }
  virtual void SetCaption(const std::string& caption);
  const Bitmap& Glyph() const { return glyph_; }
  virtual void SetGlyph(const Bitmap& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  virtual void SetNumGlyphs(int count);  // 1 to 4
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return margin_; }  // -1: centred
  void SetMargin(int margin);
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index);
  bool Down() const { return down_; }
  void SetDown(bool down);
  // Another button of the group went down.
  void RaiseInGroup();
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value) { allowAllUp_ = value; }
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& font);

  // The look the button paints now.
  State DrawState() const;
  bool MouseInControl() const { return mouseInControl_; }
  bool Pressed() const { return pressed_; }

  // The user's actions, from the widget.
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseDown();
  // inside: released over the button; a release elsewhere clicks nothing.
  virtual void MouseUp(bool inside);
  // A click as the user's (the automation seam, an accelerator).
  void Click();

  // The text the button shows (a descendant may hide its caption).
  const std::string& ShownText() const { return text_; }

  std::function<void(QObject*)> OnClick;
  QObject* Sender = nullptr;  // handed to OnClick
  // Called when the button went down in its group, so the owner can raise
  // the others.
  std::function<void(TSpeedButton&)> OnGroupDown;

 protected:
  void Changed() const { Invalidate(); }
  void SetShownText(const std::string& text);

 private:
  std::string text_;
  Bitmap glyph_;
  int numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool flat_ = false;
  bool transparent_ = true;
  bool enabled_ = true;
  Font font_;
  bool mouseInControl_ = false;
  bool pressed_ = false;
};

// Where the glyph and the caption go in a button of width × height.
struct SpeedButtonLayout {
  Rect glyph;  // empty without a glyph
  Point text;  // top-left of the caption
  Size textSize;
};
SpeedButtonLayout LayoutSpeedButton(Canvas& canvas, const TSpeedButton& button, int width, int height);
// The face, frame, glyph cell and caption.
void PaintSpeedButton(Canvas& canvas, const TSpeedButton& button, int width, int height);

}  // namespace vandrel
