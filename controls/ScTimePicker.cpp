/*
 * Implements a clock-face time picker that keeps its time as whole minutes since midnight. The
 * setters, the mouse and the keys all end in StoreMinutes, which wraps the value, reports a change
 * and asks for a repaint. CalcLayout derives every rectangle from the current size and font each
 * time, so painting and hit testing agree without a stored layout. The free functions turn pointer
 * offsets into hours and minutes and angles into points, with angle 0 at 3 o'clock and growing
 * clockwise because y points down. A press records what it hit, moves follow the face, and the
 * release completes the action.
 */
#include "controls/ScTimePicker.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numbers>

#include "controls/ScColors.h"
#include "controls/ScDateParse.h"
#include "controls/ScEdit.h"
#include "controls/ScPopups.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr int kMinutesPerDay = 24 * 60;
}  // namespace

// ---- Colours ----

void TScClockFaceColors::Assign(const TScClockFaceColors& source) {
  // The colours are copied but picker_ is not, so each set stays tied to its own picker, which may
  // be null.
  if (&source == this) return;
  std::copy(std::begin(source.colors_), std::end(source.colors_), std::begin(colors_));
  if (picker_) picker_->Invalidate();
}

TColor TScClockFaceColors::GetColor(int index) const {
  if (index < 0 || index > 4) return clNone;
  return colors_[index];
}

void TScClockFaceColors::SetColor(int index, TColor value) {
  if (index < 0 || index > 4 || colors_[index] == value) return;
  colors_[index] = value;
  if (picker_) picker_->Invalidate();
}

// ---- The face's arithmetic ----

int ClockNearest(double v) {
  // nearbyint rounds halves to even under the default rounding mode.
  return static_cast<int>(std::nearbyint(v));
}

// Angles in the drawing code are n * pi / 6 - pi / 2 for numeral n: n = 3 gives 0, the right edge,
// and n = 12 gives 3 pi / 2, the top.
Point ClockPoint(Point centre, int d, double a) {
  return Point{centre.x + ClockNearest(d * std::cos(a)), centre.y + ClockNearest(d * std::sin(a))};
}

// Sizes scale with the radius, each rounded on its own. For r = 70 the ticks lie 64 from the
// centre, tickHalf is 1, and the minute hand reaches 56.
TScClockFaceGeometry ClockFaceGeometry(int r) {
  TScClockFaceGeometry g;
  g.numbers = ClockNearest(0.75 * r);
  g.ticks = ClockNearest(0.92 * r);
  g.tickHalf = ClockNearest(0.02 * r);
  g.handWidth = ClockNearest(0.04 * r);
  g.minuteTip = ClockNearest(0.8 * r);
  g.minuteWidest = ClockNearest(0.25 * r);
  g.hourTip = ClockNearest(0.5 * r);
  g.hourWidest = ClockNearest(0.15 * r);
  g.fontHeight = ClockNearest(0.2 * r);
  return g;
}

// Returns an angle from 0 up to 2 pi. atan covers just the right half, so the upper right quadrant
// is lifted by a full turn and the left half by half a turn. dx == 0 is answered first to avoid
// the division, and the centre itself counts as straight up.
double ClockPointAngle(int dx, int dy) {
  if (dx == 0) return dy > 0 ? kPi / 2 : 3 * kPi / 2;
  double a = std::atan(static_cast<double>(dy) / dx);
  if (dx > 0 && dy < 0) a += 2 * kPi;
  if (dx < 0) a += kPi;
  return a;
}

int ClockHourAt(int dx, int dy) {
  if (dx == 0) return dy > 0 ? 6 : 12;
  // Hour n owns the directions from 15 degrees before its numeral
  // (n pi / 6 - pi / 2) up to 15 degrees after it.
  double b = ClockPointAngle(dx, dy) + kPi / 2 + kPi / 12;
  while (b >= 2 * kPi) b -= 2 * kPi;
  // Straight right is angle 0, so b is 90 + 15 = 105 degrees, and 105 / 30 truncates to 3. The
  // clamp keeps a rounding error at the edge of the turn from leaving 0 to 11; slot 0 is numeral
  // 12.
  const int n = std::clamp(static_cast<int>(b / (kPi / 6)), 0, 11);
  return n == 0 ? 12 : n;
}

int ClockMinuteAt(int dx, int dy, bool restrict, int by) {
  if (dx == 0) return dy > 0 ? 30 : 0;
  double a = ClockPointAngle(dx, dy) + kPi / 2;
  if (a > 2 * kPi) a -= 2 * kPi;
  int minute = 0;
  // Finds the nearest minute mark, each owning 3 degrees to either side. Straight right makes a 90
  // degrees; the first limit above it is 16 * 6 - 3 = 93, so the minute is 15. From 357 degrees on
  // no limit matches and minute stays 0, the mark at the top.
  for (int v = 1; v <= 60; ++v) {
    if (a < v * kPi / 30 - kPi / 60) {
      minute = v - 1;
      break;
    }
  }
  if (restrict && by >= 1 && by <= 60) {
    // Snaps to the nearest step; 60 / by is an integer division. With by = 15, minute 38 gives 38
    // / 60.0 * 4 = 2.53, rounded to 3, hence 45. Minute 53 rounds to step 4, which is 60 and
    // becomes 0 without touching the hour here.
    minute = ClockNearest(minute / 60.0 * (60 / by)) * by;
    if (minute >= 60) minute = 0;
  }
  return minute;
}

// ---- The picker ----

TScCustomTimePicker::TScCustomTimePicker() {
  SetBorderOuter(fsLowered);
  SetFlatColorAdjustment(0);
  SetColor(clWindow);
  SetSize(160, 190);
  // Runs after the size is set, since it may enlarge the control to fit the font and captions.
  Remeasure();
}

TScCustomTimePicker::~TScCustomTimePicker() = default;

void TScCustomTimePicker::StoreMinutes(int minutes) {
  // The second remainder brings negative values into the day: -30 becomes 1410, which is 23:30.
  // The date is not tracked, so passing midnight just wraps.
  minutes = ((minutes % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
  if (minutes == minutes_) return;
  minutes_ = minutes;
  // The destructor asks for the repaint after DoChange has returned, and also when a handler
  // leaves it by an exception, since minutes_ has already changed.
  struct Repaint {
    const TScCustomTimePicker& picker;
    ~Repaint() { picker.Invalidate(); }
  } repaint{*this};
  DoChange();
}

void TScCustomTimePicker::SetTime(double value) {
  // Infinities and NaN leave the time as it was. Below, floor keeps the fraction positive for
  // negative values, so -0.25 reads as 18:00. The remainder turns a fraction that rounds up to a
  // full day into midnight, and seconds are cut off.
  if (!std::isfinite(value)) return;
  double fraction = value - std::floor(value);
  // Milliseconds first, so that 10:30 stored as a fraction reads back as 10:30.
  const long long ms = std::llround(fraction * 86400000.0) % 86400000LL;
  StoreMinutes(static_cast<int>(ms / 60000));
}

void TScCustomTimePicker::SetTimeOfDay(const QTime& time) {
  StoreMinutes(time.isValid() ? time.hour() * 60 + time.minute() : 0);
}

// Keeps the current half of the day for a clock-face hour from 1 to 12. At 15:20, hour 4 gives
// 16:20 and 12 gives 12:20; at 9:20, hour 12 gives 0:20. Values from 13 up are taken as 24-hour
// values.
void TScCustomTimePicker::SetHour(int hour) {
  if (TimeIsPM() && hour < 12) hour += 12;
  if (!TimeIsPM() && hour == 12) hour = 0;
  StoreMinutes(hour * 60 + Minute());
}

// A minute outside 0 to 59 carries into the hour through StoreMinutes: 75 at 10:00 gives 11:15.
void TScCustomTimePicker::SetMinute(int minute) { StoreMinutes(Hour() * 60 + minute); }

void TScCustomTimePicker::SelectAM() {
  if (TimeIsPM()) StoreMinutes(minutes_ - 12 * 60);
}

void TScCustomTimePicker::SelectPM() {
  if (!TimeIsPM()) StoreMinutes(minutes_ + 12 * 60);
}

// Reducing n first keeps the sum from overflowing for very large steps.
void TScCustomTimePicker::AddMinutes(int n) { StoreMinutes(minutes_ + n % kMinutesPerDay); }

void TScCustomTimePicker::SetButtonColor(TColor value) {
  if (StoreChanged(buttonColor_, value)) Invalidate();
}

void TScCustomTimePicker::SetButtonFontColor(TColor value) {
  if (StoreChanged(buttonFontColor_, value)) Invalidate();
}

void TScCustomTimePicker::SetCaptionAM(const std::string& value) {
  // The caption widths feed both NaturalSize and the item rectangles, so a new caption needs
  // measuring and not just a repaint.
  if (StoreChanged(captionAM_, value)) Remeasure();
}

void TScCustomTimePicker::SetCaptionPM(const std::string& value) {
  if (StoreChanged(captionPM_, value)) Remeasure();
}

void TScCustomTimePicker::SetCaptionSet(const std::string& value) {
  if (StoreChanged(captionSet_, value)) Remeasure();
}

void TScCustomTimePicker::SetFormat(const std::string& value) {
  if (StoreChanged(format_, value)) Invalidate();
}

void TScCustomTimePicker::SetRestrictMinutesBy(int value) {
  // Values outside 1 to 60 are ignored and the old step stays. ClockMinuteAt snaps within the same
  // range, where 60 / by is at least 1.
  if (value >= 1 && value <= 60) restrictMinutesBy_ = value;
}

void TScCustomTimePicker::SetShowSetButton(bool value) {
  if (StoreChanged(showSetButton_, value)) Invalidate();
}

void TScCustomTimePicker::SetShowTime(bool value) {
  // A repaint is enough although the face moves, because CalcLayout reads showTime_ anew on each
  // call.
  if (StoreChanged(showTime_, value)) Invalidate();
}

void TScCustomTimePicker::SetThemeAware(bool value) {
  if (StoreChanged(themeAware_, value)) Invalidate();
}

void TScCustomTimePicker::SetFont(const Font& font) {
  TScCustomPanel::SetFont(font);
  Remeasure();
}

// With AutoSize the control grows to its natural size but is not shrunk, so a larger size set by
// the owner survives.
void TScCustomTimePicker::Remeasure() {
  if (AutoSize) {
    const Size natural = NaturalSize();
    if (Width() < natural.cx || Height() < natural.cy)
      SetSize(std::max(Width(), natural.cx), std::max(Height(), natural.cy));
  }
  Realign();
  Invalidate();
}

Size TScCustomTimePicker::NaturalSize() const {
  const Size zero = MeasureText(GetFont(), "0");
  const int c = zero.cx;
  const int h = zero.cy;
  // An empty caption reserves the width of a four-character one: 12c + 2c * (4 + 2) = 24c. With c
  // = 6 and h = 13 that is 144, less than 13 * 6 + 78 = 156, so the result is 156 by 190.
  const int setWidth = captionSet_.empty() ? 24 * c : 12 * c + 2 * c * (CharLength(captionSet_) + 2);
  return Size{std::max(13 * c + 78, setWidth), 14 * h + 8};
}

Rect TScCustomTimePicker::AdjustClientRect() const { return ShrinkByBorders(GetFullRect(), true); }

TScTimePickerLayout TScCustomTimePicker::CalcLayout() const {
  TScTimePickerLayout l;
  const Font& font = GetFont();
  const int fh = GetFontLineHeight(font);
  const int w = Width();
  const int h = Height();
  l.timeRect = AdjustClientRect();
  // A hidden time line collapses to zero height, which gives its space to the face.
  l.timeRect.bottom = showTime_ ? fh + 4 : l.timeRect.top;
  const int top = h - fh - 9;
  // The 14 extra pixels hold the radio glyph; DrawRadioItem starts the caption at the same offset.
  l.amRect = Rect{5, top, 5 + MeasureText(font, AMText()).cx + 14, top + fh + 4};
  l.pmRect = Rect{l.amRect.right + 5, top, l.amRect.right + 5 + MeasureText(font, PMText()).cx + 14, top + fh + 4};
  l.setRect = Rect{l.pmRect.right + (w - 5 - l.pmRect.right) / 3, top, w - 5, l.pmRect.bottom};
  // The face takes the height left between the time line and the bottom row. At 160 by 190 with fh
  // = 13 and the time shown, f is 168 - 17 - 10 = 141, the centre (80, 90) and the radius 70. In a
  // control too small for a face the radius stops at 0.
  const int f = l.amRect.top - l.timeRect.bottom - 10;
  l.centre = Point{(w - 10) / 2 + 5, l.timeRect.bottom + 3 + f / 2};
  l.radius = std::max(0, std::min((w - 10) / 2, f / 2));
  l.faceRect = Rect{l.centre.x - l.radius, l.centre.y - l.radius, l.centre.x + l.radius, l.centre.y + l.radius};
  return l;
}

namespace {
bool InRect(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
bool IsFlatStyle(TFrameStyleEx style) { return style == fsFlat || style == fsFlatBold || style == fsFlatRounded; }
}  // namespace

// Tests the square around the face, so its corners outside the circle count too.
bool TScCustomTimePicker::OnFace(int x, int y) const { return InRect(CalcLayout().faceRect, x, y); }

std::string TScCustomTimePicker::HowToUseText() const {
  if (!howToUseMsg_.empty()) return howToUseMsg_;
  return "Left-click to set Hour\rRight-click to set Minute\r" +
         QStringLiteral("    Ctrl key restricts to %1 minutes").arg(restrictMinutesBy_).toStdString();
}

void TScCustomTimePicker::Paint(Canvas& canvas) const {
  TScCustomPanel::Paint(canvas);
  const TScTimePickerLayout l = CalcLayout();
  canvas.SetFont(GetFont());
  const bool flat = IsFlatStyle(BorderOuter());
  if (showTime_ && !l.timeRect.IsEmpty()) {
    Rect inner = l.timeRect;
    if (!flat) inner = PaintColorBorder(canvas, l.timeRect, buttonColor_, fsPopup);
    canvas.SetBrush(Brush{ColorToRGB(buttonColor_)});
    canvas.FillRect(inner);
    const QString format = format_.empty() ? QStringLiteral("h:mm ampm") : QString::fromStdString(format_);
    // The fixed date merely completes the QDateTime; the time comes from the picker.
    const QString text = FormatDateTimeText(format, QDateTime(QDate(2000, 1, 1), TimeOfDay()), ScLocaleSettings());
    canvas.SetBrush(Brush{0, BrushStyle::Clear});
    Font f = GetFont();
    f.color = ColorToRGB(buttonFontColor_);
    canvas.SetFont(f);
    canvas.SetBkMode(BkMode::Transparent);
    DrawCenteredText(canvas, text.toStdString(), l.timeRect);
    canvas.SetFont(GetFont());
  }
  DrawClockFace(canvas, l.faceRect, l.centre, l.radius);
  // The separator above the AM and PM items.
  const int y = l.amRect.top - 5;
  canvas.SetPen(Pen{ColorToRGB(FlatColor())});
  canvas.MoveTo(5, y);
  canvas.LineTo(Width() - 5, y);
  DrawRadioItem(canvas, l.amRect, AMText(), !TimeIsPM());
  DrawRadioItem(canvas, l.pmRect, PMText(), TimeIsPM());
  if (showSetButton_)
    DrawPopupButton(canvas, l.setRect, SetText(), buttonColor_, buttonFontColor_, true, SetButtonDown(), themeAware_);
}

void TScCustomTimePicker::DrawRadioItem(Canvas& canvas, const Rect& rect, const std::string& caption,
                                        bool checked) const {
  Bitmap glyph(13, 13, ColorToRGB(Color()));
  {
    // The inner block ends glyphCanvas before the finished bitmap is drawn onto the real canvas.
    QtCanvas glyphCanvas(&glyph.Image());
    GlyphColors colors;
    colors.focused = focused_;
    PaintRadioButtonGlyph(glyphCanvas, Rect{0, 0, 13, 13}, checked, Enabled() ? 0 : 3, colors, Color(), false, clNone);
  }
  canvas.Draw(rect.left, rect.top + (rect.Height() - 13) / 2, glyph);
  canvas.SetBrush(Brush{ColorToRGB(Color())});
  canvas.SetBkMode(BkMode::Transparent);
  Font f = GetFont();
  f.color = ColorToRGB(Enabled() ? clWindowText : clGrayText);
  canvas.SetFont(f);
  DrawCenteredText(canvas, caption, Rect{rect.left + 14, rect.top, rect.right, rect.bottom});
  canvas.SetFont(GetFont());
}

void TScCustomTimePicker::DrawClockFace(Canvas& canvas, const Rect& faceRect, Point c, int r) const {
  const TScClockFaceGeometry g = ClockFaceGeometry(r);
  const TColor face = colors_.Face();
  // Focus shows as a darker rim; otherwise the rim has the face's colour and disappears into it.
  canvas.SetPen(Pen{ColorToRGB(focused_ ? DarkenColor(face, 40) : face)});
  canvas.SetBrush(Brush{ColorToRGB(face)});
  canvas.Ellipse(faceRect);

  Font numbersFont = GetFont();
  numbersFont.weight = 700;
  numbersFont.height = -g.fontHeight;
  numbersFont.color = ColorToRGB(colors_.Numbers());
  canvas.SetFont(numbersFont);
  canvas.SetBkMode(BkMode::Transparent);
  const int previousAlign = canvas.TextAlign();
  canvas.SetTextAlign(textalign::kCenter | textalign::kTop);
  const int halfZero = canvas.TextHeight("0") / 2;
  for (int n = 1; n <= 12; ++n) {
    const Point p = ClockPoint(c, g.numbers, n * kPi / 6 - kPi / 2);
    // The text alignment centres the numeral horizontally only, so half the text height is taken
    // off y to centre it vertically.
    canvas.TextOut(p.x, p.y - halfZero, std::to_string(n));
  }
  canvas.SetTextAlign(previousAlign);

  const vandrel::Color hourTicks = ColorToRGB(colors_.HourTicks());
  const vandrel::Color minuteTicks = ColorToRGB(colors_.MinuteTicks());
  canvas.SetPen(Pen{hourTicks});
  canvas.SetBrush(Brush{hourTicks});
  for (int i = 1; i <= 60; ++i) {
    const Point p = ClockPoint(c, g.ticks, i * kPi / 30 - kPi / 2);
    if (i % 5 == 0)
      canvas.FillRect(Rect{p.x - g.tickHalf, p.y - g.tickHalf, p.x + g.tickHalf + 1, p.y + g.tickHalf + 1});
    else
      canvas.SetPixel(p.x, p.y, minuteTicks);
  }

  const vandrel::Color hands = ColorToRGB(colors_.Hands());
  canvas.SetPen(Pen{hands});
  canvas.SetBrush(Brush{hands});
  // Each hand is a four-cornered kite: the centre, one side at the widest point, the tip, the
  // other side. p is the sideways offset, at a right angle to the hand.
  const auto hand = [&](double a, int tip, int widest) {
    const Point t = ClockPoint(c, tip, a);
    const Point s = ClockPoint(c, widest, a);
    const Point p = ClockPoint(Point{0, 0}, g.handWidth, a + kPi / 2);
    canvas.Polygon({c, Point{s.x - p.x, s.y - p.y}, t, Point{s.x + p.x, s.y + p.y}});
  };
  const int m = Minute();
  hand(m * kPi / 30 - kPi / 2, g.minuteTip, g.minuteWidest);
  const int h = Hour() % 12;
  // The hour hand advances half a degree per minute. At 10:30 it stands at 300 + 15 - 90 = 225
  // degrees, midway between 10 and 11.
  hand(h * kPi / 6 + m * kPi / 360 - kPi / 2, g.hourTip, g.hourWidest);
}

// ---- Mouse and keys ----

Point TScCustomTimePicker::Offset(int x, int y) const {
  const Point c = CalcLayout().centre;
  return Point{x - c.x, y - c.y};
}

// The left button sets the hour and the right one the minute, both at once on the press. The AM,
// PM and Set items are just noted here and act in MouseUp.
void TScCustomTimePicker::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (!IsPopup && TakeFocus) TakeFocus();
  const TScTimePickerLayout l = CalcLayout();
  if (button == Qt::RightButton) {
    rightPressed_ = true;
    if (InRect(l.faceRect, x, y)) {
      pressedOverFace_ = true;
      const Point d = Offset(x, y);
      const int m = ClockMinuteAt(d.x, d.y, restrictMinutes_ || (shift & Qt::ControlModifier), restrictMinutesBy_);
      // Gives DragMinuteTo its starting mark, so the first move can tell whether 12 was crossed.
      lastMinute_ = m;
      SetMinute(m);
    }
  } else if (button == Qt::LeftButton) {
    leftPressed_ = true;
    if (InRect(l.amRect, x, y)) {
      pressedOverAM_ = true;
    } else if (InRect(l.pmRect, x, y)) {
      pressedOverPM_ = true;
    } else if (showSetButton_ && InRect(l.setRect, x, y)) {
      pressedOverSet_ = true;
    } else if (InRect(l.faceRect, x, y)) {
      pressedOverFace_ = true;
      const Point d = Offset(x, y);
      SetHour(ClockHourAt(d.x, d.y));
    }
  }
  Invalidate();
}

void TScCustomTimePicker::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  // Outside the face's square the time holds its last value; tracking resumes if the pointer
  // returns with the button held.
  if (!pressedOverFace_ || !OnFace(x, y)) return;
  const Point d = Offset(x, y);
  if (leftPressed_) {
    SetHour(ClockHourAt(d.x, d.y));
  } else if (rightPressed_) {
    DragMinuteTo(d.x, d.y, restrictMinutes_ || (shift & Qt::ControlModifier));
  }
}

void TScCustomTimePicker::DragMinuteTo(int dx, int dy, bool restrict) {
  const int m = ClockMinuteAt(dx, dy, restrict, restrictMinutesBy_);
  // Only a real crossing of 12 turns the hour: from the last quarter of the
  // hour into the first (on) or back (back), in one step, so the crossing is
  // one change. A hand swept across the half hour stays in its hour. Steps
  // of 15 minutes and more reach 12 from their last mark below it (45, 40).
  const auto lastQuarter = [&](int minute) {
    return minute > 45 || (restrict && minute > 30 && minute + restrictMinutesBy_ >= 60);
  };
  int hour = Hour();
  // From 10:58 a move to minute 2 gives 11:02, and moving back gives 10:58. A jump from 50 to 20
  // changes just the minute. At 23:58 the hour becomes 24 and StoreMinutes wraps it to 0:02.
  if (lastQuarter(lastMinute_) && m < 15) ++hour;
  if (lastMinute_ < 15 && lastQuarter(m)) --hour;
  lastMinute_ = m;
  StoreMinutes(hour * 60 + m);
}

// An item acts only if the release falls on the one that was pressed, so dragging off it cancels.
// On the face the final position is applied first and then OnSetTime fires, even when the time did
// not change.
void TScCustomTimePicker::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  const TScTimePickerLayout l = CalcLayout();
  if (button == Qt::LeftButton && leftPressed_) {
    if (pressedOverAM_ && InRect(l.amRect, x, y)) {
      SelectAM();
    } else if (pressedOverPM_ && InRect(l.pmRect, x, y)) {
      SelectPM();
    } else if (pressedOverSet_ && InRect(l.setRect, x, y)) {
      DoSetBtnClick();
    } else if (pressedOverFace_ && InRect(l.faceRect, x, y)) {
      const Point d = Offset(x, y);
      SetHour(ClockHourAt(d.x, d.y));
      Fire(OnSetTime, Sender);
    }
  } else if (button == Qt::RightButton && rightPressed_ && pressedOverFace_ && InRect(l.faceRect, x, y)) {
    const Point d = Offset(x, y);
    DragMinuteTo(d.x, d.y, restrictMinutes_ || (shift & Qt::ControlModifier));
    Fire(OnSetTime, Sender);
  }
  if (button == Qt::LeftButton) leftPressed_ = false;
  if (button == Qt::RightButton) rightPressed_ = false;
  // Cleared after the actions above, which read these flags. Releasing either button ends the
  // press for both.
  pressedOverAM_ = pressedOverPM_ = pressedOverSet_ = pressedOverFace_ = false;
  Invalidate();
}

void TScCustomTimePicker::KeyDown(int& key, Qt::KeyboardModifiers) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Without a Set button the key is left unconsumed, so key keeps its value for the caller;
      // handled keys are set to 0 at the end.
      if (!showSetButton_) return;
      DoSetBtnClick();
      break;
    case Qt::Key_PageUp: AddHours(1); break;
    case Qt::Key_PageDown: AddHours(-1); break;
    case Qt::Key_Up: AddMinutes(1); break;
    case Qt::Key_Down: AddMinutes(-1); break;
    default: return;
  }
  key = 0;
}

namespace {
// The character after the first single "&" of a caption, upper case; 0 for none.
char32_t AcceleratorChar(const std::string& caption) {
  const std::u32string chars = Utf8ToChars(caption);
  for (size_t i = 0; i + 1 < chars.size(); ++i) {
    if (chars[i] != U'&') continue;
    // A doubled "&" is skipped as a pair: "A&&B&M" yields M. The loop bound leaves a trailing "&"
    // without an accelerator.
    if (chars[i + 1] == U'&') {
      ++i;
      continue;
    }
    return QString::fromStdU32String(std::u32string(1, chars[i + 1])).toUpper().toStdU32String()[0];
  }
  return 0;
}
}  // namespace

bool TScCustomTimePicker::DialogChar(char32_t key) {
  // Key 0 must be refused, because AcceleratorChar returns 0 for a caption without an accelerator
  // and the two would match. If captions share a letter, AM wins over PM, and PM over Set.
  if (!Enabled() || key == 0) return false;
  const char32_t upper = QString::fromStdU32String(std::u32string(1, key)).toUpper().toStdU32String()[0];
  if (upper == AcceleratorChar(captionAM_)) {
    SelectAM();
  } else if (upper == AcceleratorChar(captionPM_)) {
    SelectPM();
  } else if (upper == AcceleratorChar(captionSet_)) {
    DoSetBtnClick();
  } else {
    return false;
  }
  return true;
}

void TScCustomTimePicker::Enter() {
  // focused_ affects the rim of the face and the radio glyphs, hence the repaint.
  focused_ = true;
  Invalidate();
}

void TScCustomTimePicker::Exit() {
  focused_ = false;
  Invalidate();
}

void TScCustomTimePicker::SetEnabled(bool value) {
  TScCustomPanel::SetEnabled(value);
  Invalidate();
}

}  // namespace vandrel
