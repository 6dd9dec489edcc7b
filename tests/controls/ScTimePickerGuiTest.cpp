#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "controls/ScColors.h"
#include "controls/ScDateParse.h"
#include "controls/ScTimePicker.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

using test::PaintImage;
using test::PixelAt;

constexpr double kPi = std::numbers::pi;

QTime T(int h, int m) { return QTime(h, m); }

// The offset from the centre that points at minute m (distance d).
Point MinuteOffset(int m, int d = 40) {
  const double a = m * kPi / 30 - kPi / 2;
  return Point{static_cast<int>(std::lround(d * std::cos(a))), static_cast<int>(std::lround(d * std::sin(a)))};
}

// The texts a picker of the default size draws, in the order drawn.
std::vector<std::string> PickerTexts(TScCustomTimePicker& picker) {
  std::vector<std::string> out;
  for (const test::DrawnText& t : test::RecordedTexts(160, 190, [&](Canvas& c) { picker.Paint(c); }))
    out.push_back(t.text);
  return out;
}

// A picker of the default size with its OnChange counted.
struct Picker {
  TScCustomTimePicker state;
  int changes = 0;
  Picker() {
    state.SetSize(160, 190);
    state.OnChange = [this](QObject*) { ++changes; };
  }
  Point Centre() const { return state.CalcLayout().centre; }
  Point At(Point offset) const { return Point{Centre().x + offset.x, Centre().y + offset.y}; }
  void Click(Qt::MouseButton button, Point offset, Qt::KeyboardModifiers shift = Qt::NoModifier) {
    const Point p = At(offset);
    state.MouseDown(button, shift, p.x, p.y);
    state.MouseUp(button, shift, p.x, p.y);
  }
  void ClickRect(const Rect& r) {
    state.MouseDown(Qt::LeftButton, Qt::NoModifier, r.left + 2, r.top + 2);
    state.MouseUp(Qt::LeftButton, Qt::NoModifier, r.left + 2, r.top + 2);
  }
  int Key(int key) {
    state.KeyDown(key, Qt::NoModifier);
    return key;
  }
};

TEST(TScClockFaceTest, DistancesOfARadiusOfFifty) {
  const TScClockFaceGeometry g = ClockFaceGeometry(50);
  EXPECT_EQ(g.numbers, 38);  // Nearest(37.5): the even neighbour
  EXPECT_EQ(g.ticks, 46);
  EXPECT_EQ(g.tickHalf, 1);  // hour squares 3 x 3
  EXPECT_EQ(g.minuteTip, 40);
  EXPECT_EQ(g.hourTip, 25);
  EXPECT_EQ(ClockNearest(2.5), 2);
  EXPECT_EQ(ClockNearest(3.5), 4);
  EXPECT_EQ(ClockNearest(-2.5), -2);
}

TEST(TScClockFaceTest, PaintedFaceOfARadiusOfFifty) {
  TScCustomTimePicker picker;
  picker.ClockFaceColors().SetFace(0xFFFFFF);
  picker.ClockFaceColors().SetHands(0x0000FF);
  picker.ClockFaceColors().SetNumbers(0x00FF00);
  picker.ClockFaceColors().SetHourTicks(0xFF0000);
  picker.ClockFaceColors().SetMinuteTicks(0x00FFFF);
  picker.SetTimeOfDay(T(3, 0));
  const Point c{60, 60};
  const Rect face{10, 10, 110, 110};
  const auto paint = [&](Canvas& canvas) { picker.DrawClockFace(canvas, face, c, 50); };
  const QImage image = PaintImage(120, 120, paint);

  // The hour square at 12 o'clock: 3 x 3 around the point 46 above the centre.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(PixelAt(image, 60 + dx, 14 + dy), 0xFF0000u) << dx << "," << dy;
  EXPECT_EQ(PixelAt(image, 58, 14), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(image, 60, 12), 0xFFFFFFu);
  // A minute tick at minute 1 is a single pixel.
  const Point m1 = ClockPoint(c, 46, kPi / 30 - kPi / 2);
  EXPECT_EQ(PixelAt(image, m1.x, m1.y), 0x00FFFFu);
  // The minute hand (at 0) reaches 40 up, not 42; the hour hand (at 3) 25 right.
  EXPECT_EQ(PixelAt(image, 60, 21), 0x0000FFu);
  EXPECT_NE(PixelAt(image, 60, 18), 0x0000FFu);
  EXPECT_EQ(PixelAt(image, 84, 60), 0x0000FFu);
  EXPECT_NE(PixelAt(image, 87, 60), 0x0000FFu);

  // The numerals are centred on the points 38 from the centre.
  const std::vector<test::DrawnText> texts = test::RecordedTexts(120, 120, paint);
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[11].text, "12");
  EXPECT_EQ(texts[11].x, 60);
  EXPECT_EQ(texts[2].text, "3");
  EXPECT_EQ(texts[2].x, 98);
  EXPECT_EQ(texts[8].text, "9");
  EXPECT_EQ(texts[8].x, 22);
  EXPECT_EQ(texts[2].y, texts[8].y);
  EXPECT_LT(texts[2].y, 60);
  EXPECT_EQ(texts[5].x, 60);
  EXPECT_LT(texts[11].y, 60 - 38);
}

TEST(TScClockFaceTest, HoursAroundTheNumerals) {
  struct Case {
    int dx, dy, hour;
  } cases[] = {
      {19, -33, 1},   {15, -33, 1},  {23, -33, 1},  // the numeral 1 and both sides of it
      {0, -40, 12},   {0, 40, 6},                   // straight above and below the centre
      {1, -40, 12},   {-1, -40, 12}, {40, 0, 3},   {-40, 0, 9},
      {-33, -19, 10}, {33, 19, 4},   {8, -40, 12},  // 11 degrees past 12: still 12
      {12, -40, 1},                                 // 17 degrees past 12: 1
      {-12, -40, 11},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockHourAt(c.dx, c.dy), c.hour) << c.dx << "," << c.dy;
}

TEST(TScClockFaceTest, MinutesAndTheirRestriction) {
  for (int m = 0; m < 60; ++m) {
    const Point p = MinuteOffset(m);
    EXPECT_EQ(ClockMinuteAt(p.x, p.y, false, 5), m);
  }
  struct Case {
    int minute, by, restricted;
  } cases[] = {
      {33, 5, 35},
      {57, 5, 55},
      {58, 5, 0},
      {59, 5, 0},
      {2, 5, 0},
      {3, 5, 5},
      {40, 15, 45},
      {52, 15, 45},
      {53, 15, 0},
      {59, 7, 56},
      // A step that does not divide the hour into whole steps restricts nothing.
      {33, 0, 33},
      {33, -5, 33},
      {33, 61, 33},
  };
  for (const Case& c : cases) {
    const Point p = MinuteOffset(c.minute);
    EXPECT_EQ(ClockMinuteAt(p.x, p.y, true, c.by), c.restricted) << c.minute << " by " << c.by;
  }
  EXPECT_EQ(ClockMinuteAt(0, 30, true, 7), 30);  // straight down: never rounded
}

TEST(TScCustomTimePickerTest, ClicksSetTheHourAndTheMinute) {
  Picker p;
  p.state.SetTimeOfDay(T(15, 20));
  p.Click(Qt::LeftButton, {19, -33});
  EXPECT_EQ(p.state.TimeOfDay(), T(13, 20));  // PM keeps the afternoon
  p.Click(Qt::LeftButton, {0, -40});
  EXPECT_EQ(p.state.TimeOfDay(), T(12, 20));
  p.state.SelectAM();
  EXPECT_EQ(p.state.TimeOfDay(), T(0, 20));
  p.Click(Qt::LeftButton, {0, -40});
  EXPECT_EQ(p.state.TimeOfDay(), T(0, 20));  // 12 in the morning is 0
  p.Click(Qt::LeftButton, {0, 40});
  EXPECT_EQ(p.state.TimeOfDay(), T(6, 20));
  p.Click(Qt::RightButton, MinuteOffset(33));
  EXPECT_EQ(p.state.TimeOfDay(), T(6, 33));
  int setTimes = 0;
  p.state.OnSetTime = [&](QObject*) { ++setTimes; };
  p.Click(Qt::RightButton, MinuteOffset(10));
  p.Click(Qt::LeftButton, {40, 0});
  EXPECT_EQ(p.state.TimeOfDay(), T(3, 10));
  EXPECT_EQ(setTimes, 2);
  // A press on the face released elsewhere keeps what the press set but
  // reports no set time.
  const Point c = p.Centre();
  p.state.MouseDown(Qt::LeftButton, Qt::NoModifier, c.x - 40, c.y);
  p.state.MouseUp(Qt::LeftButton, Qt::NoModifier, 1, 1);
  EXPECT_EQ(p.state.TimeOfDay(), T(9, 10));
  EXPECT_EQ(setTimes, 2);
}

TEST(TScCustomTimePickerTest, RestrictedMinutes) {
  Picker p;
  p.state.SetTimeOfDay(T(8, 0));
  p.state.SetRestrictMinutes(true);
  struct Case {
    int minute, shown;
  } cases[] = {{33, 35}, {57, 55}, {58, 0}, {59, 0}, {12, 10}};
  for (const Case& c : cases) {
    p.Click(Qt::RightButton, MinuteOffset(c.minute));
    EXPECT_EQ(p.state.Minute(), c.shown) << c.minute;
    EXPECT_EQ(p.state.Hour(), 8) << "a click never turns the hour";
  }
  // Without RestrictMinutes the Ctrl key restricts.
  p.state.SetRestrictMinutes(false);
  p.Click(Qt::RightButton, MinuteOffset(33));
  EXPECT_EQ(p.state.Minute(), 33);
  p.Click(Qt::RightButton, MinuteOffset(33), Qt::ControlModifier);
  EXPECT_EQ(p.state.Minute(), 35);
  // Steps outside 1..60 are ignored: the step stays 5.
  for (int bad : {0, -1, 61, 1000}) {
    p.state.SetRestrictMinutesBy(bad);
    EXPECT_EQ(p.state.RestrictMinutesBy(), 5) << bad;
  }
  p.state.SetRestrictMinutesBy(15);
  p.Click(Qt::RightButton, MinuteOffset(40), Qt::ControlModifier);
  EXPECT_EQ(p.state.Minute(), 45);
  EXPECT_NE(p.state.HowToUseText().find("restricts to 15 minutes"), std::string::npos);
}

TEST(TScCustomTimePickerTest, DraggingTheMinuteHandAcrossTwelve) {
  Picker p;
  const auto drag = [&](QTime start, std::vector<int> minutes) {
    p.state.SetTimeOfDay(start);
    p.changes = 0;
    Point at = p.At(MinuteOffset(minutes.front()));
    p.state.MouseDown(Qt::RightButton, Qt::NoModifier, at.x, at.y);
    for (size_t i = 1; i < minutes.size(); ++i) {
      at = p.At(MinuteOffset(minutes[i]));
      p.state.MouseMove(Qt::NoModifier, at.x, at.y);
    }
    p.state.MouseUp(Qt::RightButton, Qt::NoModifier, at.x, at.y);
    return p.state.TimeOfDay();
  };
  // Clockwise past 12: one hour on, counter-clockwise: one back.
  EXPECT_EQ(drag(T(10, 50), {50, 55, 59, 2, 5}), T(11, 5));
  EXPECT_EQ(p.changes, 4);  // one change per step, the crossing included
  EXPECT_EQ(drag(T(11, 5), {5, 1, 58, 50}), T(10, 50));
  // Both ways in one drag end where it began.
  EXPECT_EQ(drag(T(10, 50), {50, 58, 3, 57, 50}), T(10, 50));
  // Past midnight and back.
  EXPECT_EQ(drag(T(23, 55), {55, 0}), T(0, 0));
  EXPECT_EQ(drag(T(0, 5), {5, 55}), T(23, 55));
  // Across the half hour nothing turns: 29 to 31 and back, a sweep from 40 to 10.
  EXPECT_EQ(drag(T(10, 29), {29, 31}), T(10, 31));
  EXPECT_EQ(drag(T(10, 31), {31, 29}), T(10, 29));
  EXPECT_EQ(drag(T(10, 20), {20, 40, 10}), T(10, 10));
  // Restricted to 15 or 20 minutes, the last mark before 12 is 45 or 40.
  p.state.SetRestrictMinutes(true);
  p.state.SetRestrictMinutesBy(15);
  EXPECT_EQ(drag(T(10, 45), {45, 0}), T(11, 0));
  EXPECT_EQ(drag(T(11, 0), {0, 45}), T(10, 45));
  EXPECT_EQ(drag(T(10, 30), {30, 0}), T(10, 0));
  p.state.SetRestrictMinutesBy(20);
  EXPECT_EQ(drag(T(10, 40), {40, 0}), T(11, 0));
  p.state.SetRestrictMinutesBy(5);
  EXPECT_EQ(drag(T(10, 50), {50, 57, 58, 2}), T(11, 0));  // 58 rounds to 12 and turns the hour there
  p.state.SetRestrictMinutes(false);
  // A drag that leaves the face changes nothing out there.
  p.state.SetTimeOfDay(T(7, 15));
  Point at = p.At(MinuteOffset(15));
  p.state.MouseDown(Qt::RightButton, Qt::NoModifier, at.x, at.y);
  p.state.MouseMove(Qt::NoModifier, 1, 1);
  p.state.MouseUp(Qt::RightButton, Qt::NoModifier, 1, 1);
  EXPECT_EQ(p.state.TimeOfDay(), T(7, 15));
  // Dragging with the left button follows the hour.
  p.state.SetTimeOfDay(T(2, 30));
  at = p.At({40, 0});
  p.state.MouseDown(Qt::LeftButton, Qt::NoModifier, at.x, at.y);
  at = p.At({-33, -19});
  p.state.MouseMove(Qt::NoModifier, at.x, at.y);
  EXPECT_EQ(p.state.TimeOfDay(), T(10, 30));
  p.state.MouseUp(Qt::LeftButton, Qt::NoModifier, at.x, at.y);
}

TEST(TScCustomTimePickerTest, AmAndPm) {
  Picker p;
  const TScTimePickerLayout l = p.state.CalcLayout();
  p.state.SetTimeOfDay(T(9, 15));
  p.ClickRect(l.pmRect);
  EXPECT_EQ(p.state.TimeOfDay(), T(21, 15));
  EXPECT_TRUE(p.state.TimeIsPM());
  p.ClickRect(l.pmRect);
  EXPECT_EQ(p.state.TimeOfDay(), T(21, 15));
  p.state.SetTimeOfDay(T(12, 30));
  p.ClickRect(l.amRect);
  EXPECT_EQ(p.state.TimeOfDay(), T(0, 30));
  EXPECT_FALSE(p.state.TimeIsPM());
  // A press on PM released elsewhere does nothing.
  p.state.MouseDown(Qt::LeftButton, Qt::NoModifier, l.pmRect.left + 2, l.pmRect.top + 2);
  p.state.MouseUp(Qt::LeftButton, Qt::NoModifier, l.amRect.left + 2, l.amRect.top + 2);
  EXPECT_EQ(p.state.TimeOfDay(), T(0, 30));
  // Accelerators of the captions.
  p.state.SetCaptionPM("&Evening");
  p.state.SetCaptionAM("&Morning");
  EXPECT_TRUE(p.state.DialogChar(U'e'));
  EXPECT_EQ(p.state.TimeOfDay(), T(12, 30));
  EXPECT_TRUE(p.state.DialogChar(U'M'));
  EXPECT_EQ(p.state.TimeOfDay(), T(0, 30));
  EXPECT_FALSE(p.state.DialogChar(U'x'));
}

TEST(TScCustomTimePickerTest, KeysStepAndWrapAtMidnight) {
  Picker p;
  p.state.SetTimeOfDay(T(23, 30));
  EXPECT_EQ(p.Key(Qt::Key_PageUp), 0);
  EXPECT_EQ(p.state.TimeOfDay(), T(0, 30));
  p.Key(Qt::Key_PageDown);
  p.Key(Qt::Key_PageDown);
  EXPECT_EQ(p.state.TimeOfDay(), T(22, 30));
  p.state.SetTimeOfDay(T(0, 0));
  p.Key(Qt::Key_Down);
  EXPECT_EQ(p.state.TimeOfDay(), T(23, 59));
  p.Key(Qt::Key_Up);
  EXPECT_EQ(p.state.TimeOfDay(), T(0, 0));
  // Enter confirms only with the Set button shown.
  int sets = 0;
  p.state.OnSetBtnClick = [&](QObject*) { ++sets; };
  EXPECT_EQ(p.Key(Qt::Key_Return), Qt::Key_Return);
  EXPECT_EQ(sets, 0);
  p.state.SetShowSetButton(true);
  EXPECT_EQ(p.Key(Qt::Key_Return), 0);
  EXPECT_EQ(sets, 1);
  p.ClickRect(p.state.CalcLayout().setRect);
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(p.Key(Qt::Key_Left), Qt::Key_Left);
}

TEST(TScCustomTimePickerTest, OneChangePerChange) {
  Picker p;
  p.state.SetTime(0);
  EXPECT_EQ(p.changes, 0);  // it starts at midnight
  p.state.SetTime(10.5 / 24);
  EXPECT_EQ(p.changes, 1);
  EXPECT_EQ(p.state.TimeOfDay(), T(10, 30));
  p.state.SetTime(10.5 / 24);
  p.state.SetTime(3 + 10.5 / 24);              // another day, the same time
  p.state.SetTime((10.5 + 15.0 / 3600) / 24);  // seconds are dropped
  p.state.SelectAM();
  p.Click(Qt::LeftButton, {0, 40 * -1});  // 12 in the morning: 0:30 ...
  EXPECT_EQ(p.changes, 2);
  p.Click(Qt::LeftButton, {0, -40});  // ... and again: no change
  p.state.SetMinute(30);
  EXPECT_EQ(p.changes, 2);
  p.state.SetTime(1.5);  // a day and a half: noon
  EXPECT_EQ(p.state.TimeOfDay(), T(12, 0));
  EXPECT_EQ(p.changes, 3);
  p.state.SetTime(-0.25);  // a negative value keeps its time of day: 18:00
  EXPECT_EQ(p.state.TimeOfDay(), T(18, 0));
  p.state.SetTime(std::nan(""));
  EXPECT_EQ(p.state.TimeOfDay(), T(18, 0));
  EXPECT_EQ(p.changes, 4);
}

TEST(TScCustomTimePickerPaintTest, ItemsSetButtonAndFocus) {
  TScCustomTimePicker picker;
  picker.SetSize(160, 190);
  picker.SetTimeOfDay(T(15, 0));
  const auto texts = [&] { return PickerTexts(picker); };
  std::vector<std::string> shown = texts();
  ASSERT_EQ(shown.size(), 15u);  // the time, twelve numerals, AM, PM
  EXPECT_EQ(shown[13], "AM");
  EXPECT_EQ(shown[14], "PM");
  picker.SetShowSetButton(true);
  picker.SetCaptionSet("OK");
  picker.SetCaptionAM("a.m.");
  shown = texts();
  ASSERT_EQ(shown.size(), 16u);
  EXPECT_EQ(shown[13], "a.m.");
  EXPECT_EQ(shown[15], "OK");

  // The face's outline darkens while the picker has the focus.
  picker.ClockFaceColors().SetFace(0xC0C0C0);
  const TScTimePickerLayout l = picker.CalcLayout();
  const auto outline = [&] {
    const QImage image = PaintImage(160, 190, [&](Canvas& c) { picker.Paint(c); });
    return PixelAt(image, l.faceRect.left, l.centre.y);
  };
  EXPECT_EQ(outline(), 0xC0C0C0u);
  picker.Enter();
  EXPECT_EQ(outline(), ColorToRGB(DarkenColor(0xC0C0C0, 40)));
  picker.Exit();
  EXPECT_EQ(outline(), 0xC0C0C0u);
}

TEST(TScClockFaceColorsTest, ByIndexAndAssign) {
  TScClockFaceColors a;
  EXPECT_EQ(a.GetColor(0), clBtnFace);
  EXPECT_EQ(a.GetColor(1), clWindowText);
  EXPECT_EQ(a.GetColor(2), clWindowText);
  EXPECT_EQ(a.GetColor(3), clBtnShadow);
  EXPECT_EQ(a.GetColor(4), clWindowText);
  EXPECT_EQ(a.GetColor(5), clNone);
  EXPECT_EQ(a.GetColor(-1), clNone);
  a.SetColor(7, clRed);
  a.SetColor(3, clRed);
  TScCustomTimePicker picker;
  picker.SetClockFaceColors(a);
  EXPECT_EQ(picker.ClockFaceColors().HourTicks(), clRed);
  EXPECT_EQ(picker.ClockFaceColors().Face(), clBtnFace);
}

TEST(TScCustomTimePickerTest, TimeTextAndLayout) {
  TScLocaleSettings saved = ScLocaleSettings();
  ScLocaleSettings().timeAMString = "vorm.";
  ScLocaleSettings().timePMString = "nachm.";
  TScCustomTimePicker picker;
  picker.SetSize(160, 190);
  picker.SetTimeOfDay(T(21, 5));
  const auto texts = [&] { return PickerTexts(picker); };
  std::vector<std::string> shown = texts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "9:05 nachm.");
  picker.SetFormat("hh:nn");
  EXPECT_EQ(texts().front(), "21:05");
  picker.SetShowTime(false);
  EXPECT_EQ(texts().front(), "1");
  ScLocaleSettings() = saved;

  // The face lies between the time field and the AM/PM row, centred.
  picker.SetShowTime(true);
  const TScTimePickerLayout l = picker.CalcLayout();
  EXPECT_GE(l.faceRect.top, l.timeRect.bottom);
  EXPECT_LE(l.faceRect.bottom, l.amRect.top - 5);
  EXPECT_EQ(l.centre.x, 80);
  EXPECT_EQ(l.setRect.right, 155);
  EXPECT_GT(l.pmRect.left, l.amRect.right);
  const Size natural = picker.NaturalSize();
  picker.SetCaptionSet("Confirm the time");
  EXPECT_GT(picker.NaturalSize().cx, natural.cx);
}

}  // namespace
}  // namespace vandrel
