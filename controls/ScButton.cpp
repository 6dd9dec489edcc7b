/*
 * Keeps a button's behaviour and drawing in plain state objects and lets a thin Qt widget feed
 * them events. Mouse, Space and focus events end up in the state's flags; a completed press runs
 * ToggleState, which latches a grouped button and then clicks, while Enter, Escape and
 * accelerators click directly. The state reaches the screen only through its host, which the
 * widget sets in Wire and takes away again in its destructor. Painting goes the other way: the
 * widget hands a canvas to Paint, which draws frame and face, then the contents, then the focus
 * frame. Buttons of one parent keep a group consistent by telling each other of changes through
 * Siblings.
 */
#include "controls/ScButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cctype>
#include <utility>

#include "controls/ScColors.h"
#include "controls/ScGradient.h"
#include "controls/ScKeyboardCues.h"
#include "controls/ScPainting.h"
#include "controls/ScPanelWidget.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtColor.h"
#include "platform/forms/Events.h"
#include "platform/forms/Form.h"
#include "platform/forms/HeldCommand.h"
#include "platform/forms/StdControls.h"

namespace vandrel {

namespace {

void ButtonLine(Canvas& canvas, TColor color, int x1, int y1, int x2, int y2) {
  canvas.SetPen({color, 1, PenStyle::Solid});
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

}  // namespace

// ---- TScCustomButton ----

TScCustomButton::TScCustomButton() = default;

void TScCustomButton::SetSize(int width, int height) {
  // Negative sizes become 0 before the comparison, so setting -5 on a width that is already 0
  // counts as no change and repaints nothing.
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Invalidate();
}

void TScCustomButton::SetCaption(const std::string& value) {
  if (!StoreChanged(caption_, value)) return;
  // Sizes that depend on the text adjust first, so the immediate repaint below already shows the
  // new layout.
  TextChanged();
  RepaintNow();
}

void TScCustomButton::SetFont(const Font& font) {
  if (!StoreChanged(font_, font)) return;
  TextChanged();
  Invalidate();
}

void TScCustomButton::SetEnabled(bool value) {
  if (!StoreChanged(enabled_, value)) return;
  // Shown disabled (or held by its window) it lets go of a press under way,
  // the mouse's or Space's: its release, which it may never get, clicks
  // nothing.
  if (!enabled_) dragging_ = pressedLook_ = keyToggle_ = false;
  Invalidate();
}

void TScCustomButton::SetColor(TColor value) {
  // A button that followed its parent was showing another colour than color_, so it must repaint
  // even when the stored value stays the same. StoreChanged has to stay on the left of the ||, or
  // the short circuit would skip storing the colour.
  const bool followed = std::exchange(followsParentColor_, false);
  if (StoreChanged(color_, value) || followed) Invalidate();
}

VANDREL_SC_SETTER(TScCustomButton, FollowsParentColor, followsParentColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, AlignmentVertical, alignmentVertical_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, HighlightColor, highlightColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, HotTrackColor, hotTrackColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, HotTrackColorType, hotTrackColorType_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, LightTextStyle, lightTextStyle_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, TextStyle, textStyle_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, TextHighlightColor, textHighlightColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, TextShadowColor, textShadowColor_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, TextShadowDepth, textShadowDepth_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, ThemeAware, themeAware_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, Transparent, transparent_, Invalidate)
VANDREL_SC_SETTER(TScCustomButton, RightToLeft, rightToLeft_, Invalidate)

void TScCustomButton::SetHotTrack(bool value) {
  if (StoreChanged(hotTrack_, value)) Invalidate();
}

void TScCustomButton::SetKeyboardCues(bool accelerators, bool focus) {
  if (accelerators == showAccelerators_ && focus == showFocusCues_) return;
  showAccelerators_ = accelerators;
  showFocusCues_ = focus;
  Invalidate();
}

// Starts a press. The focus is taken first, and a host that refuses it (the widget does when it is
// shown disabled) stops the press before any flag changes; without a host the press simply goes
// on. focused_ is set here as well, because the window may not report the focus change.
void TScCustomButton::MouseDown(bool leftButton) {
  if (!leftButton || !enabled_) return;
  if (Host() && !Host()->TakeFocus()) return;
  focused_ = true;
  pressedLook_ = true;
  UpdateDisplay();
  Invalidate();
  dragging_ = true;
}

// While the button is held, leaving the client area raises it and coming back sinks it again. Only
// these crossings repaint, not every move.
void TScCustomButton::MouseMove(bool inside) {
  if (!dragging_) return;
  if (!StoreChanged(pressedLook_, inside)) return;
  UpdateDisplay();
  Invalidate();
}

// Ends a press that MouseDown began; a release outside only raises the button. Both flags are
// cleared before ToggleState because the click may run long, for instance in a dialog, and must
// find the button already up. UpdateDisplay runs after the click, so the button has to outlive its
// OnClick handler.
void TScCustomButton::MouseUp(bool leftButton, bool inside) {
  if (!leftButton || !dragging_) return;
  dragging_ = false;
  pressedLook_ = false;
  Invalidate();
  if (inside) ToggleState();
  UpdateDisplay();
}

void TScCustomButton::SetPressedLook(bool value) {
  if (StoreChanged(pressedLook_, value)) UpdateDisplay();
}

void TScCustomButton::MouseEnter() {
  mouseOver_ = true;
  // Hovering changes the picture only in the hot-track look, so other buttons are spared the
  // repaint.
  if (hotTrack_ || UseThemes()) Invalidate();
}

void TScCustomButton::MouseLeave() {
  mouseOver_ = false;
  if (hotTrack_ || UseThemes()) Invalidate();
}

// Alt+Space is not taken, so it can go on to open the window's system menu. keyToggle_ records
// that the press began on this button, which KeyUp needs before it clicks.
bool TScCustomButton::KeyDown(bool space, bool alt) {
  if (!space || alt) return false;
  keyToggle_ = true;
  pressedLook_ = true;
  UpdateDisplay();
  Invalidate();
  return true;
}

bool TScCustomButton::KeyUp(bool space) {
  if (!space) return false;
  pressedLook_ = false;
  Invalidate();
  // The flag is taken and cleared before the click. It is already false when the focus left or the
  // button was disabled since the key went down; such a release is still taken but clicks nothing.
  if (std::exchange(keyToggle_, false)) ToggleState();
  UpdateDisplay();
  return true;
}

// A focus change marks the button for the next paint instead of painting it
// at once: a window being shown gives its first control the focus before it
// was ever painted, and painting the button then painted the whole window a
// first time, only for it to be painted again as it appears.
void TScCustomButton::FocusIn() {
  focused_ = true;
  Invalidate();
}

void TScCustomButton::FocusOut() {
  focused_ = false;
  // Space held while the focus leaves no longer counts as a press, so its release cannot click.
  keyToggle_ = false;
  Invalidate();
}

// Measures the wrapped text, places it vertically in the area, then draws the effect copies with
// the caption itself on top. The horizontal placement comes from the caller's flags.
void TScCustomButton::DrawCaption(Canvas& canvas, const Rect& area, unsigned flags) const {
  canvas.SetBkMode(BkMode::Transparent);
  std::string text = caption_;
  // With the cues hidden the accelerator marks are removed from the text, and kNoPrefix makes an
  // ampersand that is left draw as itself instead of underlining the next letter.
  if (!showAccelerators_) {
    text = StripAccelChars(caption_);
    flags |= drawtext::kNoPrefix;
  }
  canvas.SetFont(font_);
  // Measuring writes its result into the rectangle it is given, so it works on a copy and area
  // stays intact for the placement.
  Rect measured = area;
  const int height = canvas.DrawText(
      text, measured,
      drawtext::kCalcRect | drawtext::kWordBreak | drawtext::kExpandTabs | drawtext::kVCenter | drawtext::kCenter);
  Rect r = area;
  // For text 13 high in an area from 0 to 25, avTop gives 0 to 13, avCenter gives (0 + 25 - 13) /
  // 2 = 6 to 19, and avBottom starts at 25 - 13 - 1 = 11, one pixel clear of the bottom.
  switch (alignmentVertical_) {
    case avTop: r.bottom = r.top + height; break;
    case avCenter:
      r.top = (r.top + r.bottom - height) / 2;
      r.bottom = r.top + height;
      break;
    case avBottom: r.top = r.bottom - height - 1; break;
  }
  const bool right = (flags & drawtext::kRight) != 0;
  auto draw = [&](const Rect& at, TColor color) {
    Font font = font_;
    font.color = color;
    canvas.SetFont(font);
    Rect copy = at;
    canvas.DrawText(text, copy, flags);
  };
  TColor mainColor = font_.color;
  // The text effects belong to the enabled look; a disabled caption is drawn once, in a single
  // colour.
  if (enabled_) {
    for (TextCopy copy :
         TextEffectCopies(textStyle_, lightTextStyle_, textHighlightColor_, textShadowColor_, textShadowDepth_)) {
      if (textStyle_ == tsShadow && right) copy.dx = 0;  // right-aligned: the shadow only moves down
      draw(MovedRect(r, copy.dx, copy.dy), copy.color);
    }
    // The copies were placed against the unmoved rectangle. Moving only the caption left by the
    // depth, 2 by default, keeps the shadow showing at its right without running past the right
    // edge.
    if (right) r = MovedRect(r, -textShadowDepth_, 0);
  } else {
    // Grey text would vanish on a colour close to grey, so there the darker shadow colour is used.
    mainColor = AreColorsSimilar(color_, clGrayText) ? cl3DDkShadow : clGrayText;
  }
  draw(r, mainColor);
}

// ---- TScButton ----

TScButton::TScButton() {
  SetSize(75, 25);
  SetThemeAware(true);
}

// Each sibling compares the group index itself. GroupButtonPressed never broadcasts in turn, so
// one change makes a single round.
void TScButton::Broadcast() {
  if (!Siblings) return;
  for (TScButton* other : Siblings())
    if (other && other != this) other->GroupButtonPressed(groupIndex_, *this);
}

// Without a group nothing latches, so true is turned into false. In a group without AllowAllUp,
// clicking the latched button asks for false and is refused here, which keeps one button down.
// down_ must be stored before Broadcast, as the siblings read it from the sender.
void TScButton::SetDown(bool value) {
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  if (down_ && !allowAllUp_) return;  // a latched button is released only by a sibling
  down_ = value;
  state_ = down_ ? bsExclusive : bsUp;
  Invalidate();
  if (down_) Broadcast();
}

void TScButton::SetGroupIndex(int value) {
  groupIndex_ = value;
  // Leaving the group releases the latch by writing the fields directly, because SetDown would
  // refuse to raise the button when AllowAllUp is off.
  if (groupIndex_ == 0 && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  // On joining a group, a button that is down raises the sibling that was down there, and the
  // whole group takes over this button's AllowAllUp.
  if (groupIndex_ != 0) Broadcast();
}

void TScButton::SetAllowAllUp(bool value) {
  allowAllUp_ = value;
  if (groupIndex_ != 0) Broadcast();
}

void TScButton::GroupButtonPressed(int groupIndex, TScButton& sender) {
  if (groupIndex != groupIndex_ || &sender == this) return;
  // This button gives way only if both are down; a sender that is up merely passes on its
  // AllowAllUp. The fields are written directly since SetDown would refuse the release.
  if (sender.down_ && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  allowAllUp_ = sender.allowAllUp_;
}

void TScButton::SetDefault(bool value) {
  default_ = value;
  FocusChanged(focusOnPushButton_, focusOnThis_);  // the ring follows at once
}

VANDREL_SC_SETTER(TScButton, Alignment, alignment_, Invalidate)
VANDREL_SC_SETTER(TScButton, FrameColor, frameColor_, Invalidate)
VANDREL_SC_SETTER(TScButton, ShowDownPattern, showDownPattern_, Invalidate)
VANDREL_SC_SETTER(TScButton, ShowFocusRect, showFocusRect_, Invalidate)

void TScButton::SetHotTrack(bool value) {
  TScCustomButton::SetHotTrack(value);
  // Transparent is overwritten each time, so a different value has to be set after HotTrack.
  SetTransparent(value);
}

// Works out who shows the default ring. With the focus in an edit field the default button has it;
// once the focus moves to a Cancel button, that one becomes active and the default button loses
// the ring. DialogKey gives Enter to the active button, so the ring also shows what Enter will
// press. Both arguments are kept so that SetDefault can work this out again.
void TScButton::FocusChanged(bool toPushButton, bool thisOne) {
  focusOnPushButton_ = toPushButton;
  focusOnThis_ = thisOne;
  const bool active = toPushButton ? thisOne : default_;
  if (StoreChanged(active_, active)) Invalidate();
}

void TScButton::Click() {
  // The result is set before OnClick runs, so the handler has the last word on it. A result of 0
  // is passed on as well.
  if (SetFormModalResult) SetFormModalResult(modalResult_);
  Fire(OnClick, Sender);
}

void TScButton::ToggleState() {
  // Latching comes before the click, so a handler that reads Down sees the new state.
  if (groupIndex_ != 0)
    SetDown(!down_);
  else
    UpdateDisplay();
  // While this flag is set Paint keeps the dark outline of an ungrouped button. The guard clears
  // it on every way out, an exception included.
  clicking_ = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{clicking_};
  Click();
}

// KeyWasPressed is raised only when DropDownOnEnter is off, so that a Click override can tell a
// key from the mouse in that case. The guard lowers the flag only if this call raised it.
void TScButton::ClickFromKey() {
  const bool raise = !dropDownOnEnter_;
  if (raise) keyWasPressed_ = true;
  struct Clear {
    bool& flag;
    bool raise;
    ~Clear() {
      if (raise) flag = false;
    }
  } clear{keyWasPressed_, raise};
  Click();
}

bool TScButton::DialogKey(bool escape, bool mods) {
  if (mods || !Enabled()) return false;
  // Escape needs the Cancel mark; Enter goes to the active button, which need not be the default
  // one. A refusal returns false, so the caller can offer the key elsewhere.
  if (escape ? !cancel_ : !active_) return false;
  ClickFromKey();
  return true;
}

// Folds an ASCII character to lower case to match AcceleratorOf, so H and h both press "&Help".
// The click does not pass through ToggleState, so a grouped button is clicked without latching.
bool TScButton::DialogChar(char32_t c) {
  const char32_t accel = AcceleratorOf(Caption());
  if (accel == 0 || !Enabled()) return false;
  const char32_t lower = c < 128 ? static_cast<char32_t>(std::tolower(static_cast<int>(c))) : c;
  if (lower != accel) return false;
  Click();
  return true;
}

void TScButton::FocusOut() {
  TScCustomButton::FocusOut();
  UpdateDisplay();
}

// Builds a checkerboard with a dot wherever x and y are both even or both odd. Its even size lets
// the tiles join without a seam. On a silver face silver dots would not show, so darker ones are
// used.
Bitmap TScButton::CreateDownPattern() const {
  Bitmap pattern(8, 8, GetColor());
  const TColor dot = ColorToRGB(GetColor()) == clSilver ? 0x808080 : clSilver;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x & 1) == (y & 1)) pattern.SetPixel(x, y, dot);
  return pattern;
}

// A button of 75 x 25 gives 5, 5 to 70, 20. Pressed or latched outside the hot-track look, the
// area moves to 6, 6 to 71, 21, so the caption sinks with the face.
Rect TScButton::GetCaptionRect() const {
  Rect r = ShrunkRect({0, 0, Width(), Height()}, 5);
  if (!HotTrack() && !UseThemes() && ((groupIndex_ != 0 && state_ == bsExclusive) || PressedLook()))
    r = MovedRect(r, 1, 1);
  return r;
}

void TScButton::DrawContents(Canvas& canvas) const {
  unsigned flags = drawtext::kWordBreak | drawtext::kExpandTabs;
  TAlignment alignment = alignment_;
  // Reading right to left swaps left and right alignment; centred text stays centred.
  if (RightToLeft() && alignment != taCenter) alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
  if (alignment == taRightJustify) flags |= drawtext::kRight;
  if (alignment == taCenter) flags |= drawtext::kCenter;
  DrawCaption(canvas, GetCaptionRect(), flags);
}

namespace {

// The hot-track look's outer frame: corners cut, shaded from the parent's colour.
void PaintOuterFrame(Canvas& canvas, const Rect& r, TColor parent, bool enabled) {
  // On a disabled button both shades are the parent's own colour, so the outer frame blends into
  // the background.
  const TColor tl = enabled ? DarkenColor(parent, 20) : parent;
  const TColor br = enabled ? LightenColor(parent, 20) : parent;
  ButtonLine(canvas, tl, r.left, r.top + 2, r.left, r.bottom - 2);
  ButtonLine(canvas, tl, r.left + 2, r.top, r.right - 2, r.top);
  ButtonLine(canvas, br, r.right - 1, r.top + 2, r.right - 1, r.bottom - 2);
  ButtonLine(canvas, br, r.left + 2, r.bottom - 1, r.right - 2, r.bottom - 1);
  canvas.SetPixel(r.left + 1, r.top + 1, tl);
  canvas.SetPixel(r.right - 2, r.top + 1, tl);
  canvas.SetPixel(r.left + 1, r.bottom - 2, tl);
  canvas.SetPixel(r.right - 2, r.bottom - 2, br);
}

// The right and bottom sides lie at right - 1 and bottom - 1 because those edges are exclusive: a
// rectangle from 0 to 75 covers the columns 0 to 74.
void PaintInnerFrame(Canvas& canvas, const Rect& r, TColor color) {
  ButtonLine(canvas, color, r.left, r.top + 1, r.left, r.bottom - 1);
  ButtonLine(canvas, color, r.left + 1, r.top, r.right - 1, r.top);
  ButtonLine(canvas, color, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
  ButtonLine(canvas, color, r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
}

// The two lowest rows form a darker edge, so the face above ends at bottom - 2. Without true
// colour the face is filled flat instead of shaded.
void PaintGradientFace(Canvas& canvas, const Rect& r, TColor color) {
  ButtonLine(canvas, DarkenColor(color, 20), r.left, r.bottom - 2, r.right, r.bottom - 2);
  ButtonLine(canvas, DarkenColor(color, 30), r.left, r.bottom - 1, r.right, r.bottom - 1);
  const Rect face{r.left, r.top, r.right, r.bottom - 2};
  if (ScIsTrueColor()) {
    PaintGradient(canvas, face, gdHorizontalEnd, LightenColor(color, 30), DarkenColor(color, 10));
  } else {
    canvas.SetBrush({color, BrushStyle::Solid});
    canvas.FillRect(face);
  }
}

}  // namespace

// Draws from the outside in: each frame narrows r, and the face and the down pattern fill what is
// left. Contents and focus frame come last so that nothing covers them.
void TScButton::Paint(Canvas& canvas) const {
  const Rect client{0, 0, Width(), Height()};
  const bool grouped = groupIndex_ != 0;
  const bool sunk = Sunk();
  // Taken from the whole client area before r shrinks, so the focus frame keeps its place whatever
  // border is drawn.
  Rect focusRect = ShrunkRect(client, HotTrack() || UseThemes() ? 3 : 4);
  if (grouped && sunk) focusRect = MovedRect(focusRect, 1, 1);
  Rect r = client;
  const TColor color = GetColor();
  if (HotTrack()) {
    PaintOuterFrame(canvas, r, ParentColor(), Enabled());
    r = ShrunkRect(r, 1);
    if (Enabled()) {
      PaintInnerFrame(canvas, r, frameColor_);
      r = ShrunkRect(r, 1);
      // The order of these cases is their priority: a sunk button stays flat under the mouse, and
      // hovering wins over the active or focused look. A grouped button gets the plain gradient
      // without a highlight box.
      if (sunk) {
        canvas.SetBrush({DarkenColor(color, 10), BrushStyle::Solid});
        canvas.FillRect(r);
      } else if (MouseOver()) {
        PaintGradientFace(canvas, r, color);
        if (!grouped) {
          TColor top = MixColors(clWhite, HotTrackColor(), 190), bottom = HotTrackColor();
          if (HotTrackColorType() == htctComplement) {
            top = GetComplementaryColor(HotTrackColor(), 180);
            bottom = DarkenColor(top, 30);
          }
          PaintHighlightBox(canvas, r, gdHorizontalEnd, top, bottom);
        }
      } else if (!grouped && (active_ || Focused())) {
        PaintGradientFace(canvas, r, color);
        // A highlight colour close to the button face would hardly be seen on it, so it is
        // darkened before it is mixed with the face.
        const TColor c =
            AreColorsSimilar(HighlightColor(), clBtnFace) ? DarkenColor(HighlightColor(), 30) : HighlightColor();
        const TColor f = LightenColor(color, 30);
        PaintHighlightBox(canvas, r, gdHorizontalEnd, MixColors(c, f, 60), MixColors(c, f, 160));
      } else {
        PaintGradientFace(canvas, r, color);
      }
    } else {
      const TColor inner = color == clBtnFace ? LightenColor(clBtnShadow, 30) : DarkenColor(color, 80);
      PaintInnerFrame(canvas, r, inner);
      r = ShrunkRect(r, 1);
      canvas.SetBrush({color, BrushStyle::Solid});
      canvas.FillRect(r);
    }
  } else {
    // The dark outline marks the active or focused button and goes away while it is pressed,
    // except during the click itself. It takes one pixel from r, so the border after it is drawn
    // further in.
    if (!grouped && (((active_ || Focused()) && !PressedLook()) || clicking_)) {
      canvas.SetPen({clWindowFrame, 1, PenStyle::Solid});
      canvas.SetBrush({clWindowFrame, BrushStyle::Clear});
      canvas.Rectangle(r);
      r = ShrunkRect(r, 1);
    }
    const bool downLook = state_ == bsDown || state_ == bsExclusive || PressedLook();
    if (color == clBtnFace) {
      r = grouped ? PaintBorder(canvas, r, downLook ? fsLowered : fsButtonUp)
                  : PaintButtonBorder(canvas, r, PressedLook());
    } else if (!grouped) {
      r = PaintColorButtonBorder(canvas, r, color, PressedLook());
    } else {
      r = downLook ? PaintColorBorder(canvas, r, color, fsLowered) : PaintColorButtonBorder(canvas, r, color, false);
    }
    canvas.SetBrush({color, BrushStyle::Solid});
    canvas.FillRect(r);
  }
  // Only a latched button gets the pattern, not one merely held down. It is tiled over the fill
  // and under the caption.
  if (grouped && state_ == bsExclusive && showDownPattern_) {
    const Bitmap pattern = CreateDownPattern();
    TileBitmap(canvas, pattern, r);
  }
  canvas.SetBrush({color, BrushStyle::Solid});
  DrawContents(canvas);
  if (ShowFocusCues() && Focused() && showFocusRect_) PaintDottedFrame(canvas, focusRect);
}

// Skips both characters of a double ampersand: in "R&&D &Go" the pair at 1 and 2 is passed over
// and the mark at 5 gives 'g'. The loop stops one short of the end, so a trailing ampersand and an
// empty caption give 0.
char32_t AcceleratorOf(const std::string& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(caption[i + 1]);
    return c < 128 ? static_cast<char32_t>(std::tolower(c)) : c;
  }
  return 0;
}

// ---- TScButtonWidget ----

TScButtonWidget::TScButtonWidget(QWidget* parent, const QString& name, std::unique_ptr<TScCustomButton> button)
    : QWidget(parent), button_(button ? std::move(button) : std::make_unique<TScButton>()) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  resize(button_->Width(), button_->Height());
  Wire();
  // Listens to the whole application because the default ring depends on where the focus goes,
  // even between two other controls. The connection is kept so the destructor can cut it early.
  focusLink_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

TScButtonWidget::~TScButtonWidget() {
  disconnect(focusLink_);  // the focus leaves this widget while QWidget's destructor runs
  if (cueToken_ != 0 && window()) ScKeyboardCues::For(this).RemoveListener(cueToken_);
  // The state object is a member and is destroyed only after this body, so it must stop calling a
  // host that is being taken apart.
  button_->SetHost(nullptr);
}

void TScButtonWidget::Wire() {
  button_->Sender = this;
  button_->SetHost(this);
  if (TScButton* push = PushButton()) {
    // The list is built at each call, so buttons added to or removed from the parent later are
    // taken into account.
    push->Siblings = [this] {
      std::vector<TScButton*> out;
      if (!parentWidget()) return out;
      for (QObject* child : parentWidget()->children())
        if (auto* peer = dynamic_cast<TScButtonWidget*>(child); peer && peer != this)
          if (TScButton* b = peer->PushButton()) out.push_back(b);
      return out;
    };
    push->SetFormModalResult = [this](int result) {
      // In a window that is not a Form the modal result is dropped and only OnClick has an effect.
      if (auto* form = dynamic_cast<Form*>(window())) form->SetModalResult(result);
    };
  }
}

void TScButtonWidget::OnFocusChanged(QWidget* now) {
  TScButton* push = PushButton();
  // No focus widget, or one in another window, leaves the ring as it is, so it does not change
  // when the user switches to another window.
  if (!push || !now || now->window() != window()) return;
  const bool toPushButton = dynamic_cast<TScButtonWidget*>(now) != nullptr || dynamic_cast<Button*>(now) != nullptr;
  push->FocusChanged(toPushButton, now == this);
}

void TScButtonWidget::UpdateCues() {
  ScKeyboardCues& cues = ScKeyboardCues::For(this);
  button_->SetKeyboardCues(cues.ShowAccelerators(), cues.ShowFocusRects());
  // Registers once: the listener calls this method again, and by then the token is no longer 0.
  // The destructor uses the same token to unregister.
  if (cueToken_ == 0) cueToken_ = cues.AddListener([this] { UpdateCues(); });
}

TColor TScButtonWidget::ParentColor() const {
  if (!parentWidget()) return clBtnFace;
  // A styled panel draws its own colour, whatever its palette says.
  if (auto* panel = dynamic_cast<const TScPanel*>(parentWidget())) return panel->State().Color();
  return FromQColor(parentWidget()->palette().color(QPalette::Window));
}

bool TScButtonWidget::TakeFocus() {
  // Returning false makes MouseDown give up before the press starts.
  if (!ShownEnabled(*this)) return false;
  setFocus(Qt::MouseFocusReason);
  return true;  // offscreen windows may not report focus; the press goes on
}

AutomationResult TScButtonWidget::Click() {
  if (!ShownEnabled(*this)) return AutomationResult::Error("click: " + objectName() + " is not enabled");
  // Runs a full press and release inside the button, so focus, latching, modal result and OnClick
  // happen as for a real click.
  button_->MouseDown(true);
  button_->MouseUp(true, true);
  return AutomationResult::Ok();
}

std::optional<AutomationCaption> TScButtonWidget::Caption() {
  const TScButton* button = PushButton();
  if (!button || button->Caption().empty()) return std::nullopt;
  const Rect room = button->GetCaptionRect();
  AutomationCaption caption;
  caption.text = QString::fromStdString(button->Caption());
  caption.font = QtFontFor(button->GetFont());
  // A button narrower than its caption margins gives a negative room, for example 8 - 10 = -2,
  // which is reported as 0.
  caption.area = QRect(room.left, room.top, std::max(0, room.Width()), std::max(0, room.Height()));
  caption.alignment = (button->Alignment() == taRightJustify  ? Qt::AlignRight
                       : button->Alignment() == taLeftJustify ? Qt::AlignLeft
                                                              : Qt::AlignHCenter) |
                      (button->AlignmentVertical() == avTop      ? Qt::AlignTop
                       : button->AlignmentVertical() == avBottom ? Qt::AlignBottom
                                                                 : Qt::AlignVCenter);
  // Shown or not, an accelerator's '&' is never drawn.
  caption.mnemonics = true;
  caption.wrapWidth = caption.area.width();
  return caption;
}

AutomationResult TScButtonWidget::Get(const QString& property) {
  if (property.isEmpty() || property.compare("caption", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(QString::fromStdString(button_->Caption()));
  if (property.compare("down", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(PushButton() && PushButton()->Down() ? "1" : "0");
  return AutomationTarget::Get(property);
}

bool TScButtonWidget::DialogKey(const QKeyEvent& event) {
  TScButton* push = PushButton();
  if (!push) return false;
  const int key = event.key();
  const bool mods = (event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) != 0;
  // Enter and Escape are decided here for good, taken or not, and never reach the accelerator test
  // below.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
    return push->DialogKey(key == Qt::Key_Escape, mods);
  // Ctrl combinations are shortcuts, not accelerators. Alt is let through, so both Alt+H and a
  // plain h that reaches the form can press "&Help".
  if (event.modifiers() & Qt::ControlModifier) return false;
  const QString text = event.text();
  if (text.size() != 1) return false;
  return push->DialogChar(text.at(0).unicode());
}

void TScButtonWidget::paintEvent(QPaintEvent*) {
  // The cues are first fetched at the first paint; until then the token is 0 and the button has no
  // listener.
  if (cueToken_ == 0) UpdateCues();
  QtCanvas canvas(this);
  button_->Paint(canvas);
}

// The size flows from the widget to the state, so the layout that Paint uses matches the widget's
// area.
void TScButtonWidget::resizeEvent(QResizeEvent*) { button_->SetSize(width(), height()); }
void TScButtonWidget::enterEvent(QEnterEvent*) { button_->MouseEnter(); }
void TScButtonWidget::leaveEvent(QEvent*) { button_->MouseLeave(); }

void TScButtonWidget::mousePressEvent(QMouseEvent* event) { button_->MouseDown(event->button() == Qt::LeftButton); }

void TScButtonWidget::mouseMoveEvent(QMouseEvent* event) {
  // Qt keeps sending moves to the widget while a button is held, even from outside it, which is
  // how a press learns that the pointer left.
  button_->MouseMove(rect().contains(event->position().toPoint()));
}

void TScButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
  button_->MouseUp(event->button() == Qt::LeftButton, rect().contains(event->position().toPoint()));
}

void TScButtonWidget::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is filtered out here and on release, so holding Space down makes one press and
  // only the real release clicks.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() &&
      button_->KeyDown(true, event->modifiers() & Qt::AltModifier))
    return;
  QWidget::keyPressEvent(event);  // Enter, Escape and the rest go on to the form
}

void TScButtonWidget::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && button_->KeyUp(true)) return;
  QWidget::keyReleaseEvent(event);
}

void TScButtonWidget::focusInEvent(QFocusEvent* event) {
  button_->FocusIn();
  QWidget::focusInEvent(event);
}

void TScButtonWidget::focusOutEvent(QFocusEvent* event) {
  button_->FocusOut();
  QWidget::focusOutEvent(event);
}

void TScButtonWidget::changeEvent(QEvent* event) {
  // Qt also sends this event when a parent is enabled or disabled, so the state follows the
  // widget's effective state and not just its own setting.
  if (event->type() == QEvent::EnabledChange) {
    button_->SetEnabled(ShownEnabled(*this));
    // A disabled button gives the focus on; a held one keeps it (it takes no
    // key meanwhile), so a hold sets off no other control's exit.
    if (!isEnabled() && hasFocus()) focusNextChild();
  }
  QWidget::changeEvent(event);
}

}  // namespace vandrel
