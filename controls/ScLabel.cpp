/*
 * Lays out and paints a text label, straight, turned or along an arc, with borders, text effects,
 * a hover colour and blinking. TScLabel holds the state and paints on a given canvas; setters
 * store a value, measure again through AdjustBounds where the room for text changes, and ask for a
 * repaint. New bounds reach TScLabelWidget through OnResize, and the widget's resize and move
 * events hand its geometry back to SetBounds. TScURLLabel builds on this by opening its target on
 * Click and keeping a visited colour.
 */
#include "controls/ScLabel.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "controls/ScColors.h"
#include "controls/ScPainting.h"
#include "controls/ScPanelWidget.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtColor.h"
#include "platform/forms/Events.h"

namespace vandrel {

namespace {

constexpr const char* kEllipsis = "...";

// An empty string counts as blank too, which lets a link label without a URL fall back to its
// caption. The bytes are taken as unsigned because isspace is undefined for negative values.
bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The length of the longest prefix of s that is whole UTF-8 characters and
// at most n bytes.
size_t Utf8Prefix(const std::string& s, size_t n) {
  // A cut inside a character moves back to its first byte: for the bytes 61 C3 A9 and n = 2, the
  // byte at 2 is a continuation, so the result is 1.
  n = std::min(n, s.size());
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// One line shortened with an ellipsis at its end, or (path) before its last
// path component, so that it fits width.
std::string CondenseLine(const Font& font, const std::string& line, int width, bool path) {
  if (MeasureText(font, line).cx <= width) return line;
  std::string keep;  // the tail a path keeps whole
  std::string head = line;
  if (path) {
    const size_t slash = line.find_last_of("/\\");
    if (slash != std::string::npos) {
      keep = line.substr(slash);
      head = line.substr(0, slash);
    }
  }
  // The longest head prefix that fits with the ellipsis and the kept tail.
  size_t lo = 0, hi = head.size();
  // Binary search over byte lengths. The midpoint rounds up so that lo still moves when hi is one
  // above it: 3 and 4 give 4. Utf8Prefix can pull the midpoint back onto lo, and without the break
  // the loop could then repeat without end.
  while (lo < hi) {
    const size_t mid = Utf8Prefix(head, (lo + hi + 1) / 2);
    if (mid <= lo) break;
    if (MeasureText(font, head.substr(0, mid) + kEllipsis + keep).cx <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  lo = Utf8Prefix(head, lo);
  // When no part of the head fits, lo is 0 and the result is the ellipsis and the tail, which may
  // still be wider than width.
  return head.substr(0, lo) + kEllipsis + keep;
}

// Built on first use, so it is ready even for a caller that runs during static initialisation. It
// stays empty until SetUrlOpener fills it, and OpenUrl then uses the desktop's handler.
TScUrlOpener& Opener() {
  static TScUrlOpener opener;
  return opener;
}

}  // namespace

// The remainder takes the sign of its left operand in C++, hence the correction: -90 gives 270,
// 450 gives 90 and -360 gives 0. PaintRotated relies on this range when it compares with 90, 180
// and 270.
int NormalizeAngle(int degrees) {
  const int r = degrees % 360;
  return r < 0 ? r + 360 : r;
}

// ---- TScLabel ----

TScLabel::TScLabel() {
  frame_.Color = clBtnFace;
  frame_.ParentColor = true;
  // The label is registered whether it blinks or not; BlinkState ignores the calls while Blinking
  // is off.
  AcquireBlinkingControlsList().RegisterControl(this);
}

TScLabel::~TScLabel() {
  SetFrameController(nullptr);
  // The label leaves the list before its hold on the list is released, so that no later tick finds
  // a pointer to a destroyed label.
  if (BlinkingControlsList) BlinkingControlsList->UnregisterControl(this);
  ReleaseBlinkingControlsList();
}

void TScLabel::SetBounds(const Rect& bounds) {
  // A negative width or height becomes 0 and the upper left corner stays: {10, 10, 4, 30} is
  // stored as {10, 10, 10, 30}.
  const Rect sane{bounds.left, bounds.top, bounds.left + std::max(0, bounds.Width()),
                  bounds.top + std::max(0, bounds.Height())};
  if (!StoreChanged(bounds_, sane)) return;
  Invalidate();
  // A new width breaks the lines elsewhere, so the height has to be measured again.
  if (wordWrap_) AdjustBounds();
}

void TScLabel::SetCaption(const std::string& value) {
  if (!StoreChanged(caption_, value)) return;
  AdjustBounds();
  RepaintNow();
}

void TScLabel::SetAutoSize(bool value) {
  if (StoreChanged(autoSize_, value)) AdjustBounds();
}

void TScLabel::SetFont(const Font& font) {
  if (!StoreChanged(font_, font)) return;
  FontChanged();
}

void TScLabel::FontChanged() {
  // While loading, the colours and the angle are left alone, and Loaded sets the colours at the
  // end. While blinking, textColor_ belongs to the blink phase and is not overwritten. An angle
  // does not survive a change to a font that is not TrueType.
  if (!IsLoading()) {
    if (!blinking_) blinkFontColor_ = textColor_ = font_.color;
    if (angle_ != 0 && !FontIsTrueType(font_)) angle_ = 0;
  }
  AdjustBounds();
  Invalidate();
}

void TScLabel::SetEnabled(bool value) {
  if (StoreChanged(enabled_, value)) Invalidate();
}

void TScLabel::SetColor(TColor value) {
  // Cleared before the comparison, so setting even the present colour stops the label from
  // following its parent.
  frame_.ParentColor = false;
  if (StoreChanged(frame_.Color, value)) Invalidate();
}

void TScLabel::SetParentColor(bool value) { frame_.ParentColor = value; }

void TScLabel::ParentColorChanged(TColor parentColor) {
  if (frame_.ParentColor && StoreChanged(frame_.Color, parentColor)) Invalidate();
}

VANDREL_SC_SETTER(TScLabel, Alignment, alignment_, Invalidate)
VANDREL_SC_SETTER(TScLabel, Transparent, transparent_, Invalidate)
VANDREL_SC_SETTER(TScLabel, Layout, layout_, Invalidate)
VANDREL_SC_SETTER(TScLabel, CenterPoint, centerPoint_, Invalidate)
VANDREL_SC_SETTER(TScLabel, LightTextStyle, lightTextStyle_, Invalidate)
VANDREL_SC_SETTER(TScLabel, HighlightColor, highlightColor_, Invalidate)
VANDREL_SC_SETTER(TScLabel, ShadowColor, shadowColor_, Invalidate)
VANDREL_SC_SETTER(TScLabel, ShadowDepth, shadowDepth_, Invalidate)
VANDREL_SC_SETTER(TScLabel, TextMargin, textMargin_, Invalidate)
VANDREL_SC_SETTER(TScLabel, BorderColor, borderColor_, Invalidate)
VANDREL_SC_SETTER(TScLabel, BorderHighlight, borderHighlight_, Invalidate)
VANDREL_SC_SETTER(TScLabel, BorderShadow, borderShadow_, Invalidate)
VANDREL_SC_SETTER(TScLabel, FlatColor, flatColor_, Invalidate)
VANDREL_SC_SETTER(TScLabel, FlatColorAdjustment, flatColorAdjustment_, Invalidate)
VANDREL_SC_SETTER(TScLabel, FlyByColor, flyByColor_, Invalidate)
VANDREL_SC_SETTER(TScLabel, BlinkColor, blinkColor_, Invalidate)

void TScLabel::SetTextStyle(TTextStyle value) {
  if (StoreChanged(textStyle_, value)) Invalidate();
}

void TScLabel::SetWordWrap(bool value) {
  if (!StoreChanged(wordWrap_, value)) return;
  AdjustBounds();
  Invalidate();
}

void TScLabel::SetShowAccelChar(bool value) {
  if (!StoreChanged(showAccelChar_, value)) return;
  AdjustBounds();
  Invalidate();
}

// The border setters change the room the text has.
#define VANDREL_LABEL_BORDER_SETTER(Name, field)    \
  void TScLabel::Set##Name(decltype(field) value) { \
    if (!StoreChanged(field, value)) return;        \
    AdjustBounds();                                 \
    Invalidate();                                   \
  }
VANDREL_LABEL_BORDER_SETTER(BevelWidth, bevelWidth_)
VANDREL_LABEL_BORDER_SETTER(BorderSides, borderSides_)
VANDREL_LABEL_BORDER_SETTER(BorderInner, borderInner_)
VANDREL_LABEL_BORDER_SETTER(BorderOuter, borderOuter_)
VANDREL_LABEL_BORDER_SETTER(BorderWidth, borderWidth_)
#undef VANDREL_LABEL_BORDER_SETTER

void TScLabel::SetCondenseCaption(TScCondenseCaption value) {
  condenseCaption_ = value;
  if (value != ccNone) autoSize_ = false;  // a condensed caption keeps the label's size
  Invalidate();
}

void TScLabel::ApplyVerdanaForRotation() {
  if (IsLoading() || FontIsTrueType(font_)) return;
  Font font = font_;
  font.name = "Verdana";
  SetFont(font);
}

void TScLabel::SetAngle(int value) {
  value = NormalizeAngle(value);
  if (value == angle_) return;
  // The font is replaced before the new angle is stored, because the SetFont call ends in
  // FontChanged, which puts a stored angle back to 0 for a font that is not TrueType.
  if (value != 0) ApplyVerdanaForRotation();
  angle_ = value;
  // The field is set directly: SetRotation(roFlat) would put the angle that was just stored back
  // to 0.
  if (angle_ != 0 && rotation_ == roNone) rotation_ = roFlat;
  AdjustBounds();
  RepaintNow();
}

void TScLabel::SetRotation(TRotation value) {
  if (value == rotation_) return;
  if (value != roNone) ApplyVerdanaForRotation();
  rotation_ = value;
  if (value == roNone) angle_ = 0;
  // A change to flat rotation starts from angle 0 and the centre, so a curved label at 45 degrees
  // loses its angle here. Set the angle after the rotation.
  if (value == roFlat) {
    angle_ = 0;
    centerPoint_ = cpCenter;
  }
  Invalidate();
}

void TScLabel::SetFlyByEnabled(bool value) {
  if (!StoreChanged(flyByEnabled_, value)) return;
  // With the flag off, MouseLeave no longer restores the colour, so a hover colour that is showing
  // is taken back here.
  if (!value && flySaved_) {
    Font font = font_;
    font.color = flySavedColor_;
    SetFont(font);
  }
  Invalidate();
}

void TScLabel::SetBlinking(bool value) {
  if (!StoreChanged(blinking_, value)) return;
  // Switching on waits for the next call of BlinkState. Switching off restores the font's colour
  // at once, as the label could otherwise stay in its blink colour.
  if (!blinking_) {
    textColor_ = blinkFontColor_ = font_.color;
    RepaintNow();
  }
}

// The intervals live in the blinking list and not in the label, so setting them through one label
// changes them for the others on that list.
std::uint16_t TScLabel::BlinkIntervalOn() const { return AcquireBlinkingControlsList().BlinkIntervalOn(); }
void TScLabel::SetBlinkIntervalOn(std::uint16_t ms) { AcquireBlinkingControlsList().SetBlinkIntervalOn(ms); }
std::uint16_t TScLabel::BlinkIntervalOff() const { return AcquireBlinkingControlsList().BlinkIntervalOff(); }
void TScLabel::SetBlinkIntervalOff(std::uint16_t ms) { AcquireBlinkingControlsList().SetBlinkIntervalOff(ms); }

void TScLabel::BlinkState(int state) {
  if (blinking_) SetBlinkState(state);
}

void TScLabel::SetBlinkState(int state) {
  textColor_ = state == 1 ? blinkColor_ : blinkFontColor_;
  RepaintNow();
}

void TScLabel::ApplyFrameController() {
  TScFrameController* controller = FrameController();
  // Without a controller, or with its frame hidden, the label keeps its own border settings.
  if (!controller || !controller->Model().FrameVisible) return;
  ApplyFrameModelToLayers(
      controller->Model(), FrameControllerNotifications(), frame_,
      {borderOuter_, borderSides_, flatColor_, flatColorAdjustment_, borderHighlight_, borderShadow_});
  Invalidate();
}

void TScLabel::Loaded() {
  // The base runs first because the font change and AdjustBounds below do nothing while IsLoading
  // still holds.
  TScFramedControl::Loaded();
  if (rotation_ == roNone && angle_ != 0) rotation_ = roFlat;
  if (rotation_ != roNone) ApplyVerdanaForRotation();
  blinkFontColor_ = textColor_ = font_.color;
  AdjustBounds();
}

// The thickness in pixels of one border layer. ShrinkByBorders and GrowByBorders both use it, so a
// change here moves the text and the automatic size together.
int TScLabel::LayerSize(TFrameStyleEx style) const {
  switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth_;
    default: return 2;
  }
}

Rect TScLabel::ShrinkByBorders(const Rect& rect) const {
  // The band and both layers lie on the chosen sides, as the border painting draws them.
  const int each = LayerSize(borderOuter_) + borderWidth_ + LayerSize(borderInner_);
  // A flat outer layer, a band of 3 and a two pixel inner layer make 1 + 3 + 2 = 6. With the left
  // and top sides chosen, 100 by 20 shrinks to {6, 6, 100, 20}.
  Rect r = rect;
  if (borderSides_ & sdLeft) r.left += each;
  if (borderSides_ & sdTop) r.top += each;
  if (borderSides_ & sdRight) r.right -= each;
  if (borderSides_ & sdBottom) r.bottom -= each;
  return r;
}

// The way back from text size to label size. It must add what Paint takes away, the border on the
// chosen sides and the margin on all four, or an automatically sized label would cut its text.
Size TScLabel::GrowByBorders(Size size) const {
  const int each = LayerSize(borderOuter_) + borderWidth_ + LayerSize(borderInner_);
  int w = size.cx + 2 * textMargin_, h = size.cy + 2 * textMargin_;
  if (borderSides_ & sdLeft) w += each;
  if (borderSides_ & sdRight) w += each;
  if (borderSides_ & sdTop) h += each;
  if (borderSides_ & sdBottom) h += each;
  if (rotation_ == roNone) {
    if (textStyle_ == tsShadow) w += shadowDepth_, h += shadowDepth_;
  } else if (rotation_ == roFlat && angle_ != 0 && angle_ != 180) {
    if (textStyle_ == tsShadow) w += shadowDepth_ / 2, h += shadowDepth_ / 2;
    // The bounding box of the block turned by the angle, in whichever quadrant.
    const double a = angle_ * std::numbers::pi / 180.0;
    // A block of 100 by 20 becomes 20 by 100 at 90 degrees and 85 by 85 at 45, where both sums are
    // 120 * 0.707. The absolute values keep the size positive where sine or cosine is negative.
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const int turnedW = static_cast<int>(std::nearbyint(w * c + h * s));
    const int turnedH = static_cast<int>(std::nearbyint(h * c + w * s));
    w = turnedW;
    h = turnedH;
  }
  return {w, h};
}

// Measuring in AdjustBounds and drawing in PaintStraight share these flags, so that lines break at
// the same places in both.
unsigned TScLabel::TextFlags() const {
  unsigned flags = drawtext::kExpandTabs;
  if (alignment_ == taRightJustify) flags |= drawtext::kRight;
  if (alignment_ == taCenter) flags |= drawtext::kCenter;
  if (wordWrap_) flags |= drawtext::kWordBreak;
  if (!showAccelChar_) flags |= drawtext::kNoPrefix;
  return flags;
}

std::string TScLabel::ShownText(int width) const {
  if (condenseCaption_ == ccNone) return caption_;
  std::string out, line;
  // The loop runs one step past the last character to flush a final line that has no newline.
  // Lines are condensed one by one, so a long line does not shorten its neighbours.
  for (size_t i = 0; i <= caption_.size(); ++i) {
    if (i == caption_.size() || caption_[i] == '\n') {
      out += CondenseLine(font_, line, width, condenseCaption_ == ccWithinPath);
      if (i < caption_.size()) out += '\n';
      line.clear();
    } else {
      line += caption_[i];
    }
  }
  return out;
}

void TScLabel::AdjustBounds() {
  if (IsLoading() || !autoSize_) return;
  const Rect inside = ShrinkByBorders({0, 0, Width(), Height()});
  // The present width goes into the measurement, as word wrap needs a width to break at; the
  // measured rectangle then replaces it.
  Rect r{0, 0, std::max(0, inside.Width() - 2 * textMargin_), std::max(0, inside.Height())};
  // A one pixel image is enough, since the text is measured and not drawn, and the label need not
  // have a window yet.
  QImage image(1, 1, QImage::Format_RGB32);
  QtCanvas canvas(&image);
  canvas.SetFont(font_);
  // An empty caption measures as one blank line.
  const std::string text = caption_.empty() || (showAccelChar_ && caption_ == "&") ? caption_ + " " : caption_;
  canvas.DrawText(text, r, TextFlags() | drawtext::kCalcRect);
  const Size size = GrowByBorders({r.Width(), r.Height()});
  Rect next = bounds_;
  // Right-justified text keeps its right edge: a label from 50 to 100 that needs 70 becomes 30 to
  // 100. Other alignments keep the left edge and grow to the right.
  if (alignment_ == taRightJustify)
    next.left = next.right - size.cx;
  else
    next.right = next.left + size.cx;
  next.bottom = next.top + size.cy;
  // The bounds are stored before OnResize moves the widget, so the SetBounds call that comes back
  // from the widget finds nothing changed and the exchange ends.
  if (!StoreChanged(bounds_, next)) return;
  Invalidate();
  if (OnResize) OnResize();
}

// ---- Painting ----

void TScLabel::Paint(Canvas& canvas) const {
  const Rect client{0, 0, Width(), Height()};
  BorderLayers layers;
  layers.outerStyle = borderOuter_;
  layers.innerStyle = borderInner_;
  layers.borderWidth = borderWidth_;
  layers.sides = borderSides_;
  layers.bevelWidth = bevelWidth_;
  layers.borderColor = borderColor_;
  layers.highlightColor = borderHighlight_;
  layers.shadowColor = borderShadow_;
  layers.flatColor = flatColor_;
  layers.flatColorAdjustment = flatColorAdjustment_;
  layers.interiorColor = frame_.Color;
  // A label without a host has no parent to ask and takes the button face colour.
  layers.parentColor = Host() ? Host()->ParentColor() : clBtnFace;
  layers.transparent = transparent_;
  const Rect inner = PaintBorderLayers(canvas, client, layers);
  if (!transparent_) {
    canvas.SetBrush({frame_.Color, BrushStyle::Solid});
    canvas.FillRect(inner);
  }
  canvas.SetBkMode(BkMode::Transparent);
  // The arc is worked out from the full size of the label, so this branch leaves before the text
  // rectangle is made.
  if (rotation_ == roCurve) {
    PaintCurved(canvas);
    return;
  }
  Rect rect = ShrinkByBorders(client);
  rect = {rect.left + textMargin_, rect.top + textMargin_, rect.right - textMargin_, rect.bottom - textMargin_};
  if (rotation_ == roFlat)
    PaintRotated(canvas, rect);
  else
    PaintStraight(canvas, rect);
}

void TScLabel::PaintStraight(Canvas& canvas, const Rect& area) const {
  const unsigned flags = TextFlags();
  const std::string text = ShownText(area.Width());
  Rect rect = area;
  // The text is measured as a block, so wrapped lines move together. With 30 pixels of height and
  // text 13 high the room is 17: bottom layout moves it by 17, centre by 8. Text taller than the
  // area gives a negative room and moves up.
  if (layout_ != tlTop) {
    Rect measured = rect;
    canvas.SetFont(font_);
    canvas.DrawText(text, measured, flags | drawtext::kCalcRect);
    const int room = rect.Height() - measured.Height();
    const int dy = layout_ == tlBottom ? room : room / 2;
    rect.top += dy;
    rect.bottom += dy;
  }
  // At the right or bottom edge the text gives way by the shadow's depth, which leaves room for
  // the shadow there.
  if (textStyle_ == tsShadow) {
    if (flags & drawtext::kRight) rect.left -= shadowDepth_, rect.right -= shadowDepth_;
    if (layout_ == tlBottom) rect.top -= shadowDepth_, rect.bottom -= shadowDepth_;
  }
  auto draw = [&](int dx, int dy, TColor color) {
    Font font = font_;
    font.color = color;
    canvas.SetFont(font);
    Rect r{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    DrawFormattedText(canvas, text, r, flags);
  };
  // Disabled text is drawn once in grey, without the effect copies.
  if (!enabled_) {
    draw(0, 0, clGrayText);
    return;
  }
  // The copies go first because later drawing covers earlier drawing; the text itself must end on
  // top.
  for (const TextCopy& copy :
       TextEffectCopies(textStyle_, lightTextStyle_, highlightColor_, shadowColor_, shadowDepth_))
    draw(copy.dx, copy.dy, copy.color);
  draw(0, 0, textColor_);
}

void TScLabel::PaintRotated(Canvas& canvas, const Rect& rect) const {
  // Turned text can run along the height, so the longer side is the length to condense to.
  const std::string text = ShownText(std::max(rect.Width(), rect.Height()));
  const std::string shown = showAccelChar_ ? StripAccelChars(text) : text;
  // A quarter turn ahead of the text, so this points across the baseline. It moves the baseline by
  // a quarter of the line height to bring the letters to the middle: at 90 degrees with a height
  // of 16, cosQ is -4 and x moves 4 to the right.
  const double theta = angle_ * std::numbers::pi / 180.0 + std::numbers::pi / 2;
  const Size pp = MeasureText(font_, "Pp");
  const int q = pp.cy / 4;
  // The shadow's depth is split between text and shadow. At depth 4, e is 2: the text is drawn 2
  // up and left, and the copies are made with depth 2, so the pair stays centred.
  const int e = textStyle_ == tsShadow ? shadowDepth_ / 2 : 0;
  const int w = MeasureText(font_, shown).cx + e;
  const int h = pp.cy + e;
  int x = Width() / 2, y = Height() / 2;
  int align = textalign::kLeft | textalign::kTop;
  const int cosQ = static_cast<int>(std::nearbyint(std::cos(theta) * q));
  const int sinQ = static_cast<int>(std::nearbyint(std::sin(theta) * q));
  switch (angle_) {
    case 0:
      if (alignment_ == taCenter)
        align = textalign::kCenter | textalign::kTop;
      else if (alignment_ == taRightJustify)
        x = rect.right - w - e;
      else
        x = rect.left + e;
      y -= h / 2;
      break;
    case 90:
      x -= cosQ;
      // The text runs upwards from y. With the bottom at 100 and a length of 60, centred text
      // starts at 80 and ends at 20; right-justified text starts far enough down to end near the
      // top.
      y = alignment_ == taCenter         ? rect.bottom - (rect.bottom - w) / 2
          : alignment_ == taRightJustify ? rect.top + w + e
                                         : rect.bottom - e;
      align = textalign::kLeft | textalign::kBaseline;
      break;
    case 180:
      // Upside down text runs to the left from x, so x is the right end of the text: with the
      // right edge at 100 and a length of 60, centred text runs from 80 to 20.
      x = alignment_ == taCenter         ? rect.right - (rect.right - w) / 2
          : alignment_ == taRightJustify ? rect.left + w
                                         : rect.right - e;
      y -= h / 4;
      align = textalign::kLeft | textalign::kBaseline;
      break;
    case 270:
      x -= cosQ;
      // Here the text runs downwards, so the same numbers start it at 20 and end it at 80.
      y = alignment_ == taCenter         ? (rect.bottom - w) / 2
          : alignment_ == taRightJustify ? rect.bottom - w - e
                                         : rect.top + e;
      align = textalign::kLeft | textalign::kBaseline;
      break;
    default:
      // At other angles the text is centred on the middle of the label and the alignment has no
      // effect.
      x -= cosQ;
      y += sinQ;
      align = textalign::kCenter | textalign::kBaseline;
      break;
  }
  canvas.SetTextAlign(align);
  const Font rotated = CreateRotatedFont(font_, angle_);
  auto draw = [&](int dx, int dy, TColor color, bool moveClip) {
    Font font = rotated;
    font.color = color;
    canvas.SetFont(font);
    // Clip rectangles intersect with the one already set, so without Save and Restore the moved
    // clips of successive copies would narrow the room for the text drawn last.
    canvas.Save();
    canvas.IntersectClipRect(moveClip ? Rect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy} : rect);
    canvas.TextOut(x + dx, y + dy, shown);
    canvas.Restore();
  };
  if (!enabled_) {
    draw(0, 0, clGrayText, false);
    return;
  }
  for (const TextCopy& copy : TextEffectCopies(textStyle_, lightTextStyle_, highlightColor_, shadowColor_, e)) {
    const bool shadow = textStyle_ == tsShadow;
    draw(copy.dx, copy.dy, copy.color, !shadow);
  }
  if (textStyle_ == tsShadow)
    draw(-e, -e, textColor_, false);
  else
    draw(0, 0, textColor_, false);
}

void TScLabel::PaintCurved(Canvas& canvas) const {
  const int B = borderWidth_, W = Width(), H = Height();
  // These start values are the cpCenter case. For 200 by 100 with a border of 2 they give centre
  // (100, 50) and radii 96 and 46; cpUpperLeft gives centre (2, 2) and radii 196 and 96.
  int cx = W / 2, cy = H / 2, rx = W / 2 - 2 * B, ry = H / 2 - 2 * B;
  switch (centerPoint_) {
    case cpUpperLeft: cx = B, cy = B, rx = W - 2 * B, ry = H - 2 * B; break;
    case cpUpperCenter: cx = W / 2, cy = B, rx = W / 2 - 2 * B, ry = H - 2 * B; break;
    case cpUpperRight: cx = W - B, cy = B, rx = W - 2 * B, ry = H - 2 * B; break;
    case cpLeftCenter: cx = B, cy = H / 2, rx = W - 2 * B, ry = H / 2 - 2 * B; break;
    case cpCenter: break;
    case cpRightCenter: cx = W - B, cy = H / 2, rx = W - 2 * B, ry = H / 2 - 2 * B; break;
    case cpLowerLeft: cx = B, cy = H - B, rx = W - 2 * B, ry = H - 2 * B; break;
    case cpLowerCenter: cx = W / 2, cy = H - B, rx = W / 2 - 2 * B, ry = H - 2 * B; break;
    case cpLowerRight: cx = W - B, cy = H - B, rx = W - 2 * B, ry = H - 2 * B; break;
  }
  // The radius is also the divisor of the step at the end of the loop, so it must not be zero.
  if (rx <= 0) return;  // no arc to write along
  canvas.SetTextAlign(textalign::kCenter | textalign::kBaseline);
  double theta = angle_ * std::numbers::pi / 180.0;
  const int t = MeasureText(font_, "Yy").cy;
  // Characters advance by the width of a "w" plus 2, whatever their own width. With a step of 12
  // and a radius of 96 that is 0.125 radians, about 7 degrees.
  const int step = MeasureText(font_, "w").cx + 2;
  const auto copies = TextEffectCopies(textStyle_, lightTextStyle_, highlightColor_, shadowColor_, shadowDepth_);
  const std::string shown = showAccelChar_ ? StripAccelChars(caption_) : caption_;
  for (size_t i = 0; i < shown.size();) {
    // A character of several UTF-8 bytes is taken whole, as its bytes could not be drawn
    // separately.
    size_t n = 1;
    while (i + n < shown.size() && (static_cast<unsigned char>(shown[i + n]) & 0xC0) == 0x80) ++n;
    const std::string ch = shown.substr(i, n);
    i += n;
    // Angle 0 is the top of the ellipse, and the falling theta carries the text clockwise. Taking
    // the text height t off the radii sets the baseline that far inside the curve.
    const int x = cx - static_cast<int>(std::nearbyint((rx - t) * std::sin(theta)));
    const int y = cy - static_cast<int>(std::nearbyint((ry - t) * std::cos(theta)));
    Font font = font_;
    // The escapement counts tenths of a degree, so a theta of pi / 2 becomes 900 and the character
    // stands turned to its place on the arc.
    font.escapement = static_cast<int>(std::nearbyint(theta * 1800.0 / std::numbers::pi));
    auto out = [&](int dx, int dy, TColor color) {
      font.color = color;
      canvas.SetFont(font);
      canvas.TextOut(x + dx, y + dy, ch);
    };
    for (const TextCopy& copy : copies) out(copy.dx, copy.dy, copy.color);
    if (!enabled_) {
      // The disabled look is a light copy one pixel down and right with the shadow colour over it.
      out(1, 1, clBtnHighlight);
      out(0, 0, clBtnShadow);
    } else {
      out(0, 0, textColor_);
    }
    theta -= static_cast<double>(step) / rx;
  }
}

// ---- Mouse ----

void TScLabel::MouseEnter() {
  if (flyByEnabled_) {
    // The colour is saved before SetFont replaces it. Going through SetFont lets FontChanged carry
    // the hover colour into textColor_, unless the label is blinking.
    flySavedColor_ = font_.color;
    flySaved_ = true;
    Font font = font_;
    font.color = flyByColor_;
    SetFont(font);
  }
  if (OnMouseEnter) OnMouseEnter(Sender);
}

void TScLabel::MouseLeave() {
  if (flyByEnabled_ && flySaved_) {
    Font font = font_;
    font.color = flySavedColor_;
    SetFont(font);
  }
  if (OnMouseLeave) OnMouseLeave(Sender);
}

void TScLabel::Click() { Fire(OnClick, Sender); }

void TScLabel::DblClick() {
  if (OnDblClick) OnDblClick(Sender);
}

// ---- TScURLLabel ----

TScUrlOpener SetUrlOpener(TScUrlOpener opener) {
  // The earlier opener is handed back so that a caller can put it in place again. An empty opener
  // returns OpenUrl to the desktop's handler.
  TScUrlOpener before = std::move(Opener());
  Opener() = std::move(opener);
  return before;
}

bool IsOpenableUrl(const std::string& target) {
  // Spaces and control characters are refused anywhere in the target. As unsigned values, bytes
  // above 0x7F pass; as negative ones they would fall under the first test.
  for (unsigned char c : target)
    if (c <= 0x20 || c == 0x7F) return false;
  std::string lower;
  for (unsigned char c : target.substr(0, 8)) lower += static_cast<char>(std::tolower(c));
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    const std::string s = scheme;
    if (lower.compare(0, s.size(), s) == 0) return target.size() > s.size();
  }
  return false;
}

TScURLLabel::TScURLLabel() {
  SetTextStyle(tsNormal);
  Font font = GetFont();
  font.color = clHighlight;
  font.underline = true;
  SetFont(font);
}

void TScURLLabel::UpdateLinkColor() {
  // The colour goes through SetFont so that FontChanged also updates the colour used for drawing.
  Font font = GetFont();
  font.color = visited_ ? visitedColor_ : unvisitedColor_;
  SetFont(font);
}

void TScURLLabel::SetVisited(bool value) {
  if (!StoreChanged(visited_, value)) return;
  UpdateLinkColor();
  Invalidate();
}

void TScURLLabel::SetUnvisitedColor(TColor value) {
  if (!StoreChanged(unvisitedColor_, value)) return;
  UpdateLinkColor();
  Invalidate();
}

void TScURLLabel::SetVisitedColor(TColor value) {
  if (!StoreChanged(visitedColor_, value)) return;
  UpdateLinkColor();
  Invalidate();
}

void TScURLLabel::Click() {
  // The click handlers run before the target is read, so a handler can still change the URL or the
  // caption.
  TScLabel::Click();
  const std::string target = IsBlank(url_) ? Caption() : url_;
  if (IsBlank(target)) return;
  // Only web and mail links: a path or a command line in a caption is no link.
  if (!IsOpenableUrl(target)) return;
  // The link counts as visited only when the opener reports success.
  if (OpenUrl(target)) SetVisited(true);
}

bool OpenUrl(const std::string& url) {
  const TScUrlOpener& opener = Opener();
  return opener ? opener(url) : QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

// ---- TScLabelWidget ----

TScLabelWidget::TScLabelWidget(QWidget* parent, const QString& name, std::unique_ptr<TScLabel> label)
    : QWidget(parent), label_(label ? std::move(label) : std::make_unique<TScLabel>()) {
  setObjectName(name);
  const Rect& b = label_->Bounds();
  setGeometry(b.left, b.top, b.Width(), b.Height());
  label_->Sender = this;
  label_->SetHost(this);
  // Set after the first geometry, so from here on a label that resizes itself moves the widget
  // along.
  label_->OnResize = [this] {
    const Rect& r = label_->Bounds();
    setGeometry(r.left, r.top, r.Width(), r.Height());
  };
  if (dynamic_cast<TScURLLabel*>(label_.get())) setCursor(Qt::PointingHandCursor);
  if (parent) label_->ParentColorChanged(ParentColor());
}

TScLabelWidget::~TScLabelWidget() {
  // The label is cut loose first, so that nothing it does while being destroyed calls into a
  // widget that is already going.
  label_->SetHost(nullptr);
  label_->OnResize = nullptr;
}

TColor TScLabelWidget::ParentColor() const {
  if (!parentWidget()) return clBtnFace;
  // A styled panel draws its own colour, whatever its palette says.
  if (auto* panel = dynamic_cast<const TScPanel*>(parentWidget())) return panel->State().Color();
  return FromQColor(parentWidget()->palette().color(QPalette::Window));
}

AutomationResult TScLabelWidget::Click() {
  if (!isEnabled()) return AutomationResult::Error("click: " + objectName() + " is not enabled");
  label_->Click();
  return AutomationResult::Ok();
}

AutomationResult TScLabelWidget::Get(const QString& property) {
  if (property.isEmpty() || property.compare("caption", Qt::CaseInsensitive) == 0)
    return AutomationResult::Ok(QString::fromStdString(label_->Caption()));
  return AutomationTarget::Get(property);
}

std::optional<AutomationCaption> TScLabelWidget::Caption() {
  const TScLabel& label = *label_;
  // A condensed or turned caption has no answer here, as the plain text in a straight rectangle
  // would not match what is drawn.
  if (label.Caption().empty() || label.CondenseCaption() != ccNone || label.Angle() != 0) return std::nullopt;
  const Rect inside = label.ShrinkByBorders({0, 0, width(), height()});
  AutomationCaption caption;
  caption.text = QString::fromStdString(label.Caption());
  caption.font = QtFontFor(label.GetFont());
  caption.area = QRect(inside.left + label.TextMargin(), inside.top,
                       std::max(0, inside.Width() - 2 * label.TextMargin()), std::max(0, inside.Height()));
  caption.alignment = (label.Alignment() == taCenter         ? Qt::AlignHCenter
                       : label.Alignment() == taRightJustify ? Qt::AlignRight
                                                             : Qt::AlignLeft) |
                      (label.Layout() == tlCenter   ? Qt::AlignVCenter
                       : label.Layout() == tlBottom ? Qt::AlignBottom
                                                    : Qt::AlignTop);
  caption.mnemonics = label.ShowAccelChar();
  // The wrap width is the area's own width, so the text is judged by the lines it breaks into and
  // not as one long line.
  if (label.WordWrap()) caption.wrapWidth = caption.area.width();
  return caption;
}

void TScLabelWidget::paintEvent(QPaintEvent*) {
  QtCanvas canvas(this);
  label_->Paint(canvas);
}

// Position and size are passed together in both events, as the label stores one rectangle.
void TScLabelWidget::resizeEvent(QResizeEvent*) { label_->SetBounds({x(), y(), x() + width(), y() + height()}); }
void TScLabelWidget::moveEvent(QMoveEvent*) { label_->SetBounds({x(), y(), x() + width(), y() + height()}); }

void TScLabelWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) label_->SetEnabled(isEnabled());
  // A new parent or palette can change the colour behind the label; ParentColorChanged ignores it
  // when the label has a colour of its own.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange)
    label_->ParentColorChanged(ParentColor());
  QWidget::changeEvent(event);
}

void TScLabelWidget::enterEvent(QEnterEvent*) { label_->MouseEnter(); }
void TScLabelWidget::leaveEvent(QEvent*) { label_->MouseLeave(); }

void TScLabelWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The click counts on release inside the label, so dragging off before letting go cancels it. A
  // double click gives Click, DblClick and then a second Click, as Qt sends a release after both
  // presses.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) label_->Click();
}

void TScLabelWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) label_->DblClick();
}

}  // namespace vandrel
