/*
 * Keeps the settings of a seat's four objects and paints them on a canvas as polygons or ellipses.
 * The setters for shape, size, position and angle, and Scale, refresh the stored Corners, so
 * drawing only has to read them. Switching and blinking change the On and Blink flags and repaint
 * through DrawObject, which consults the On flags itself when objects share one place. Nothing is
 * painted or scaled until MarkLoaded has been called, though settings and flags can already change
 * before that.
 */
#include "database/GEVrsSeat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vandrel {

namespace {

// Object() hands out a reference to this for a bad index, so it has to live as long as the
// program.
const vrsobject kNoObject{};

// Half up, then toward zero: -5.0 becomes -4.
std::int32_t RoundHalfUp(float value) { return static_cast<std::int32_t>(value + 0.5f); }

}  // namespace

GEVrsSeat::GEVrsSeat(Canvas* canvas, bool severalResults) : Canvas_(canvas), SeveralResults_(severalResults) {
  // While this is set ComputeCorners returns at once, so the five setters below do no corner work
  // on half-set objects.
  Initialising_ = true;
  for (int i = 0; i < kObjectCount; ++i) {
    SetShape(i, 0);
    SetXSize(i, 10);
    SetYSize(i, 10);
    SetXPos(i, 0);
    SetYPos(i, 0);
  }
  Initialising_ = false;
  // Runs with the flag cleared, so this first fills Corners: a 10 by 10 object at 0,0 gets (0,0),
  // (10,0), (10,10), (0,10).
  for (int i = 0; i < kObjectCount; ++i) SetAngle(i, 0);
}

// Negative values pass because they carry the "As Yes" marking; only 4 and above are refused.
bool GEVrsSeat::SetShape(int object, std::int32_t shape) {
  if (!Valid(object) || shape >= 4) return false;
  Objects_[object].Shape = shape;
  ComputeCorners(object);
  return true;
}

bool GEVrsSeat::SetXSize(int object, std::uint32_t size) {
  if (!Valid(object) || size == 0 || size > kMaxSize) return false;
  vrsobject& o = Objects_[object];
  o.XSize = size;
  // A square has one side length, so the last size set wins for both: a 10 by 10 square given
  // XSize 30 becomes 30 by 30.
  if (o.Shape == 1) o.YSize = size;
  ComputeCorners(object);
  return true;
}

bool GEVrsSeat::SetYSize(int object, std::uint32_t size) {
  if (!Valid(object) || size == 0 || size > kMaxSize) return false;
  vrsobject& o = Objects_[object];
  o.YSize = size;
  if (o.Shape == 1) o.XSize = size;
  ComputeCorners(object);
  return true;
}

bool GEVrsSeat::SetXPos(int object, std::uint32_t position) {
  if (!Valid(object)) return false;
  Objects_[object].XPos = position;
  ComputeCorners(object);
  return true;
}

bool GEVrsSeat::SetYPos(int object, std::uint32_t position) {
  if (!Valid(object)) return false;
  Objects_[object].YPos = position;
  ComputeCorners(object);
  return true;
}

bool GEVrsSeat::SetAngle(int object, std::uint32_t degrees) {
  if (!Valid(object) || degrees > kMaxAngle) return false;
  Objects_[object].Angle = degrees;
  ComputeCorners(object);
  return true;
}

bool GEVrsSeat::SetONOutlineThickness(int object, std::int32_t width) {
  if (!Valid(object) || width < 0 || width > kMaxOutline) return false;
  Objects_[object].ONOutlineThickness = width;
  return true;
}

bool GEVrsSeat::SetOFFOutlineThickness(int object, std::int32_t width) {
  if (!Valid(object) || width < 0 || width > kMaxOutline) return false;
  Objects_[object].OFFOutlineThickness = width;
  return true;
}

void GEVrsSeat::SetONColor(int object, Color color) {
  if (Valid(object)) Objects_[object].ONColor = color;
}
void GEVrsSeat::SetOFFColor(int object, Color color) {
  if (Valid(object)) Objects_[object].OFFColor = color;
}
void GEVrsSeat::SetONOutlineColor(int object, Color color) {
  if (Valid(object)) Objects_[object].ONOutlineColor = color;
}
void GEVrsSeat::SetOFFOutlineColor(int object, Color color) {
  if (Valid(object)) Objects_[object].OFFOutlineColor = color;
}

// For a bad index the default object differs from the single getters: its XSize is 10 and its
// ONColor 0xFFFFFF, where GetXSize and GetONColor give 0.
const vrsobject& GEVrsSeat::Object(int object) const { return Valid(object) ? Objects_[object] : kNoObject; }

std::int32_t GEVrsSeat::GetShape(int object) const { return Valid(object) ? Objects_[object].Shape : 0; }
std::uint32_t GEVrsSeat::GetXSize(int object) const { return Valid(object) ? Objects_[object].XSize : 0; }
std::uint32_t GEVrsSeat::GetYSize(int object) const { return Valid(object) ? Objects_[object].YSize : 0; }
std::uint32_t GEVrsSeat::GetXPos(int object) const { return Valid(object) ? Objects_[object].XPos : 0; }
std::uint32_t GEVrsSeat::GetYPos(int object) const { return Valid(object) ? Objects_[object].YPos : 0; }
std::uint32_t GEVrsSeat::GetAngle(int object) const { return Valid(object) ? Objects_[object].Angle : 0; }
Color GEVrsSeat::GetONColor(int object) const { return Valid(object) ? Objects_[object].ONColor : 0; }
Color GEVrsSeat::GetOFFColor(int object) const { return Valid(object) ? Objects_[object].OFFColor : 0; }
Color GEVrsSeat::GetONOutlineColor(int object) const { return Valid(object) ? Objects_[object].ONOutlineColor : 0; }
Color GEVrsSeat::GetOFFOutlineColor(int object) const { return Valid(object) ? Objects_[object].OFFOutlineColor : 0; }
std::int32_t GEVrsSeat::GetONOutlineThickness(int object) const {
  return Valid(object) ? Objects_[object].ONOutlineThickness : 0;
}
std::int32_t GEVrsSeat::GetOFFOutlineThickness(int object) const {
  return Valid(object) ? Objects_[object].OFFOutlineThickness : 0;
}
bool GEVrsSeat::IsObjectOn(int object) const { return Valid(object) && Objects_[object].On; }
bool GEVrsSeat::IsObjectBlinking(int object) const { return Valid(object) && Objects_[object].Blink; }

// Finds the corners of the object turned about its XPos, YPos corner, which itself stays put. The
// angle is split into whole quarter turns and a remainder below 90 degrees: 200 degrees is q = 2
// and 20 degrees. The index must be valid; the callers check it.
void GEVrsSeat::ComputeCorners(int object) {
  if (Initialising_) return;
  vrsobject& o = Objects_[object];
  const std::uint32_t q = o.Angle / 90;
  const float radians = static_cast<float>(o.Angle % 90) * 0.017453292f;
  const float s = std::sin(radians);
  const float c = std::cos(radians);
  const float w = static_cast<float>(o.XSize);
  const float h = static_cast<float>(o.YSize);
  // As offsets from the fixed corner, (a, b) ends the width edge, (cc, d) is the opposite corner
  // and (e, f) ends the height edge.
  const float a = w * c, b = w * s;
  const float cc = a - h * s, d = b + h * c;
  const float e = cc - w * c, f = d - w * s;
  // Rounding comes before the quarter turns, which then only swap and negate whole numbers.
  // Rounded afterwards, negative offsets would go a different way and a symbol could change size
  // slightly from one quarter to the next.
  const std::int32_t ra = RoundHalfUp(a), rb = RoundHalfUp(b), rc = RoundHalfUp(cc), rd = RoundHalfUp(d),
                     re = RoundHalfUp(e), rf = RoundHalfUp(f);
  const auto x = static_cast<std::int32_t>(o.XPos);
  const auto y = static_cast<std::int32_t>(o.YPos);
  // The offsets of the remainder turned by whole quarter turns.
  auto turn = [&](std::int32_t dx, std::int32_t dy) -> Point {
    switch (q) {
      case 0: return {x + dx, y + dy};
      case 1: return {x - dy, y + dx};
      case 2: return {x - dx, y - dy};
      default: return {x + dy, y - dx};
    }
  };
  // At 90 degrees a 10 by 20 object has the offsets (10,0), (10,20), (0,20), which turn into
  // (0,10), (-20,10), (-20,0).
  o.Corners = {Point{x, y}, turn(ra, rb), turn(rc, rd), turn(re, rf)};
}

// Paints the object in the state passed in and leaves its stored On flag alone.
void GEVrsSeat::DrawObject(int object, bool on) {
  if (!Valid(object) || !Loaded_ || Canvas_ == nullptr) return;
  const vrsobject& self = Objects_[object];
  if (self.Shape == 0 || (SeveralResults_ && self.Shape < 0)) return;
  int g = object;
  if (self.Shape < 0) {
    g = kYes;
    // An "As Yes" object never paints out the vote object lit in its place.
    if (!on && (Objects_[kYes].On || Objects_[kNo].On || Objects_[kAbstain].On)) return;
  }
  const vrsobject& geometry = Objects_[g];
  Pen pen;
  Brush brush;
  // Lit, an "As Yes" object shows its own ON colours in the Yes object's shape. Unlit, it takes
  // the Yes object's OFF look, since that is what belongs in that place.
  if (on) {
    pen = {self.ONOutlineColor, self.ONOutlineThickness,
           self.ONOutlineThickness == 0 ? PenStyle::Clear : PenStyle::Solid};
    brush.color = self.ONColor;
  } else {
    pen = {geometry.OFFOutlineColor, geometry.OFFOutlineThickness,
           geometry.OFFOutlineThickness == 0 ? PenStyle::Clear : PenStyle::Solid};
    brush.color = geometry.OFFColor;
  }
  const std::int32_t shape = geometry.Shape;
  // Also stops an "As Yes" object whose Yes object is itself unused or negative, before the canvas
  // pen and brush are touched.
  if (shape != 1 && shape != 2 && shape != 3) return;
  Canvas_->SetPen(pen);
  Canvas_->SetBrush(brush);
  // A circle fills its unrotated box, so Angle and Corners play no part in it.
  if (shape == 3) {
    const auto x = static_cast<std::int32_t>(geometry.XPos);
    const auto y = static_cast<std::int32_t>(geometry.YPos);
    Canvas_->Ellipse(
        Rect{x, y, x + static_cast<std::int32_t>(geometry.XSize), y + static_cast<std::int32_t>(geometry.YSize)});
  } else {
    Canvas_->Polygon(std::vector<Point>(geometry.Corners.begin(), geometry.Corners.end()));
  }
}

// Ascending order paints Present first, so vote objects that overlap it end up on top.
void GEVrsSeat::DrawAll() {
  for (int i = 0; i < kObjectCount; ++i) DrawObject(i, Objects_[i].On);
}

void GEVrsSeat::DrawVoteObjects() {
  for (int i = kYes; i <= kAbstain; ++i) DrawObject(i, Objects_[i].On);
}

// The flags change even when DrawObject paints nothing, so a later DrawAll shows the current
// state.
bool GEVrsSeat::SetObjectOn(int object, bool on) {
  if (object == -1) {
    for (int i = kYes; i <= kAbstain; ++i) {
      Objects_[i].On = on;
      Objects_[i].Blink = false;
      DrawObject(i, on);
    }
    return true;
  }
  if (!Valid(object)) return false;
  Objects_[object].On = on;
  Objects_[object].Blink = false;
  if (object == kPresent || SeveralResults_) {
    DrawObject(object, on);
    return true;
  }
  // The other vote objects are put out before any painting, as DrawObject reads all three On
  // flags. Going from Yes to an "As Yes" No paints Yes unlit, then No lit over it.
  for (int i = kYes; i <= kAbstain; ++i) {
    if (i == object) continue;
    Objects_[i].On = false;
    Objects_[i].Blink = false;
  }
  for (int i = kYes; i <= kAbstain; ++i) DrawObject(i, Objects_[i].On);
  return true;
}

// The object itself is not painted here, only the vote objects it puts out. Starting to blink
// clears On; stopping leaves On as it was. Index -1 is refused, unlike in SetObjectOn.
bool GEVrsSeat::SetObjectBlink(int object, bool blink) {
  if (!Valid(object)) return false;
  Objects_[object].Blink = blink;
  if (blink) Objects_[object].On = false;
  if (object != kPresent && !SeveralResults_) {
    for (int i = kYes; i <= kAbstain; ++i) {
      if (i == object) continue;
      Objects_[i].On = false;
      Objects_[i].Blink = false;
      DrawObject(i, false);
    }
  }
  return true;
}

// Compares positions only: objects at 5 and 40 give 5 and 40, however wide or turned they are.
void GEVrsSeat::GetXRange(std::uint32_t& minimum, std::uint32_t& maximum) const {
  minimum = 0xFFFFFFFFu;
  maximum = 0;
  for (const vrsobject& o : Objects_)
    if (o.Shape != 0) {
      minimum = std::min(minimum, o.XPos);
      maximum = std::max(maximum, o.XPos);
    }
}

void GEVrsSeat::GetYRange(std::uint32_t& minimum, std::uint32_t& maximum) const {
  minimum = 0xFFFFFFFFu;
  maximum = 0;
  for (const vrsobject& o : Objects_)
    if (o.Shape != 0) {
      minimum = std::min(minimum, o.YPos);
      maximum = std::max(maximum, o.YPos);
    }
}

// The cast lets a negative delta wrap modulo 2^32: 10 moved by -3 gives 7, and 2 moved by -5 gives
// 4294967293, which ComputeCorners reads back as -3.
void GEVrsSeat::MoveX(std::int32_t delta) {
  for (int i = 0; i < kObjectCount; ++i)
    if (Objects_[i].Shape != 0) SetXPos(i, Objects_[i].XPos + static_cast<std::uint32_t>(delta));
}

void GEVrsSeat::MoveY(std::int32_t delta) {
  for (int i = 0; i < kObjectCount; ++i)
    if (Objects_[i].Shape != 0) SetYPos(i, Objects_[i].YPos + static_cast<std::uint32_t>(delta));
}

void GEVrsSeat::Scale(float factor) {
  // A NaN factor would pass through the clamp, and converting it to an integer is undefined.
  if (!Loaded_ || !std::isfinite(factor)) return;
  auto scaled = [factor](double value, double low, double high) {
    // Rounds half up and clamps before the caller's cast: size 10 times 1.25 gives 13, and 200
    // times 2 is held at 256.
    return std::clamp(std::trunc(value * factor + 0.5), low, high);
  };
  for (int i = 0; i < kObjectCount; ++i) {
    vrsobject& o = Objects_[i];
    if (o.Shape == 0) continue;
    // Written directly, as SetXSize would also set a square's YSize and the next line would then
    // scale it a second time.
    o.XSize = static_cast<std::uint32_t>(scaled(o.XSize, 1, kMaxSize));
    o.YSize = static_cast<std::uint32_t>(scaled(o.YSize, 1, kMaxSize));
    // Positions keep their 32 bits, as moved positions may have wrapped.
    o.XPos = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled(o.XPos, 0, 4294967295.0)));
    o.YPos = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled(o.YPos, 0, 4294967295.0)));
    o.ONOutlineThickness = static_cast<std::int32_t>(scaled(o.ONOutlineThickness, 0, kMaxOutline));
    o.OFFOutlineThickness = static_cast<std::int32_t>(scaled(o.OFFOutlineThickness, 0, kMaxOutline));
    ComputeCorners(i);
  }
}

}  // namespace vandrel
