#pragma once

// The clock-face time picker: its colours (TScClockFaceColors), its state,
// geometry and painting (TScCustomTimePicker) and the face's arithmetic. The
// widget is TScTimePicker (ScTimePickerWidget.h).

#include <QObject>
#include <QTime>
#include <Qt>

#include <string>

#include "controls/ScPanel.h"
#include "controls/ScTextEffects.h"
#include "platform/forms/Events.h"

namespace vandrel {

class TScCustomTimePicker;

// The five colours of the clock face, read and written by index (0 Face,
// 1 Hands, 2 Numbers, 3 HourTicks, 4 MinuteTicks); any other index reads as
// clNone and writes nothing. A change repaints the picker it belongs to.
class TScClockFaceColors {
 public:
  explicit TScClockFaceColors(TScCustomTimePicker* picker = nullptr) : picker_(picker) {}
  ~TScClockFaceColors() { picker_ = nullptr; }
  TScClockFaceColors(const TScClockFaceColors&) = delete;
  TScClockFaceColors& operator=(const TScClockFaceColors&) = delete;

  // Copies the five colours (the picker stays).
  void Assign(const TScClockFaceColors& source);
  virtual TColor GetColor(int index) const;
  virtual void SetColor(int index, TColor value);

  TColor Face() const { return colors_[0]; }
  void SetFace(TColor value) { SetColor(0, value); }
  TColor Hands() const { return colors_[1]; }
  void SetHands(TColor value) { SetColor(1, value); }
  TColor Numbers() const { return colors_[2]; }
  void SetNumbers(TColor value) { SetColor(2, value); }
  TColor HourTicks() const { return colors_[3]; }
  void SetHourTicks(TColor value) { SetColor(3, value); }
  TColor MinuteTicks() const { return colors_[4]; }
  void SetMinuteTicks(TColor value) { SetColor(4, value); }

 private:
  TScCustomTimePicker* picker_;
  TColor colors_[5] = {clBtnFace, clWindowText, clWindowText, clBtnShadow, clWindowText};
};

// v to the nearest integer, halves to the even neighbour.
int ClockNearest(double v);
// The point at distance d and angle a (radians, clockwise from three
// o'clock; screen y grows downwards) from centre, each part rounded by
// ClockNearest.
Point ClockPoint(Point centre, int d, double a);

// The distances of a face of radius r.
struct TScClockFaceGeometry {
  int numbers = 0;    // where the numerals sit
  int ticks = 0;      // where the ticks sit
  int tickHalf = 0;   // half the side of an hour square, less its centre pixel
  int handWidth = 0;  // half a hand's width at its widest
  int minuteTip = 0;
  int minuteWidest = 0;
  int hourTip = 0;
  int hourWidest = 0;
  int fontHeight = 0;  // the numerals' character height
};
TScClockFaceGeometry ClockFaceGeometry(int radius);

// The angle of an offset from the centre, 0..2 pi clockwise from three
// o'clock.
double ClockPointAngle(int dx, int dy);
// The hour (1..12) whose numeral is nearest in direction to the offset.
int ClockHourAt(int dx, int dy);
// The minute (0..59) the offset points at, rounded to `by` minutes when
// restrict is asked (60 wraps to 0); a step outside 1..60 restricts nothing.
int ClockMinuteAt(int dx, int dy, bool restrict, int by);

// Where the parts of a picker lie (recomputed before every paint).
struct TScTimePickerLayout {
  Rect timeRect;
  Rect faceRect;
  Point centre;
  int radius = 0;
  Rect amRect;
  Rect pmRect;
  Rect setRect;
};

// The picker's state: a time of day in hours and minutes, AM and PM, the
// presses in progress. The left button sets the hour, the right one the
// minute (Ctrl rounds it to RestrictMinutesBy), the AM and PM items switch
// the half of the day, the Set button (or Enter) confirms.
class TScCustomTimePicker : public TScCustomPanel {
 public:
  TScCustomTimePicker();
  ~TScCustomTimePicker() override;

  // ---- The time ----
  // A fraction of a day; whole days are ignored, seconds dropped.
  double Time() const { return minutes_ / 1440.0; }
  virtual void SetTime(double value);
  QTime TimeOfDay() const { return QTime(minutes_ / 60, minutes_ % 60); }
  void SetTimeOfDay(const QTime& time);
  int Hour() const { return minutes_ / 60; }
  int Minute() const { return minutes_ % 60; }
  bool TimeIsPM() const { return minutes_ >= 12 * 60; }
  // Hour 1..12 (or 0..23) within the current half of the day.
  void SetHour(int hour);
  void SetMinute(int minute);
  void SelectAM();
  void SelectPM();
  // Steps that wrap at midnight.
  void AddHours(int n) { AddMinutes(n * 60); }
  void AddMinutes(int n);

  // ---- Properties ----
  bool IsPopup = false;
  TColor ButtonColor() const { return buttonColor_; }
  void SetButtonColor(TColor value);
  TColor ButtonFontColor() const { return buttonFontColor_; }
  void SetButtonFontColor(TColor value);
  const std::string& CaptionAM() const { return captionAM_; }
  void SetCaptionAM(const std::string& value);
  const std::string& CaptionPM() const { return captionPM_; }
  void SetCaptionPM(const std::string& value);
  const std::string& CaptionSet() const { return captionSet_; }
  void SetCaptionSet(const std::string& value);
  TScClockFaceColors& ClockFaceColors() { return colors_; }
  const TScClockFaceColors& ClockFaceColors() const { return colors_; }
  void SetClockFaceColors(const TScClockFaceColors& value) { colors_.Assign(value); }
  const std::string& Format() const { return format_; }
  void SetFormat(const std::string& value);
  const std::string& HowToUseMsg() const { return howToUseMsg_; }
  void SetHowToUseMsg(const std::string& value) { howToUseMsg_ = value; }
  int RestrictMinutesBy() const { return restrictMinutesBy_; }
  // Steps outside 1..60 are ignored (the step divides the hour).
  void SetRestrictMinutesBy(int value);
  bool RestrictMinutes() const { return restrictMinutes_; }
  void SetRestrictMinutes(bool value) { restrictMinutes_ = value; }
  bool ShowHowToUseHint() const { return showHowToUseHint_; }
  void SetShowHowToUseHint(bool value) { showHowToUseHint_ = value; }
  bool ShowSetButton() const { return showSetButton_; }
  void SetShowSetButton(bool value);
  bool ShowTime() const { return showTime_; }
  void SetShowTime(bool value);
  bool ThemeAware() const { return themeAware_; }
  void SetThemeAware(bool value);
  bool AutoSize = true;
  void SetFont(const Font& font) override;

  // ---- Geometry and painting ----
  // The smallest size that shows everything ("0" measured in the font).
  Size NaturalSize() const;
  TScTimePickerLayout CalcLayout() const;
  Rect AdjustClientRect() const override;
  void Paint(Canvas& canvas) const override;
  virtual void DrawClockFace(Canvas& canvas, const Rect& faceRect, Point centre, int radius) const;
  // The hint's text: HowToUseMsg, else the three lines of use.
  std::string HowToUseText() const;
  bool OnFace(int x, int y) const;
  bool SetButtonDown() const { return leftPressed_ && pressedOverSet_; }

  // ---- The user's actions, from the widget ----
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  // Enter, Page Up/Down, Up/Down; key 0 once used.
  void KeyDown(int& key, Qt::KeyboardModifiers shift);
  // An accelerator of the AM, PM or Set caption; true when it was one.
  bool DialogChar(char32_t key);
  bool Focused() const { return focused_; }
  void Enter();
  void Exit();
  void SetEnabled(bool value) override;

  QObject* Sender = nullptr;
  NotifyEvent OnChange;
  NotifyEvent OnSetBtnClick;
  NotifyEvent OnSetTime;
  // The widget asks for the keyboard focus on a press (not as a drop-down).
  std::function<void()> TakeFocus;

 protected:
  virtual void DoChange() { Fire(OnChange, Sender); }
  virtual void DoSetBtnClick() { Fire(OnSetBtnClick, Sender); }

 private:
  friend class TScClockFaceColors;
  void StoreMinutes(int minutes);
  // The minute hand dragged to the offset (the hour turned on a crossing of 12).
  void DragMinuteTo(int dx, int dy, bool restrict);
  void Remeasure();
  std::string AMText() const { return captionAM_.empty() ? "AM" : captionAM_; }
  std::string PMText() const { return captionPM_.empty() ? "PM" : captionPM_; }
  std::string SetText() const { return captionSet_.empty() ? "Set" : captionSet_; }
  void DrawRadioItem(Canvas& canvas, const Rect& rect, const std::string& caption, bool checked) const;
  Point Offset(int x, int y) const;

  int minutes_ = 0;
  TScClockFaceColors colors_{this};
  TColor buttonColor_ = clBtnFace;
  TColor buttonFontColor_ = clWindowText;
  std::string captionAM_;
  std::string captionPM_;
  std::string captionSet_;
  std::string format_;
  std::string howToUseMsg_;
  int restrictMinutesBy_ = 5;
  bool restrictMinutes_ = false;
  bool showHowToUseHint_ = true;
  bool showSetButton_ = false;
  bool showTime_ = true;
  bool themeAware_ = true;
  bool focused_ = false;

  bool leftPressed_ = false;
  bool rightPressed_ = false;
  bool pressedOverAM_ = false;
  bool pressedOverPM_ = false;
  bool pressedOverSet_ = false;
  bool pressedOverFace_ = false;
  int lastMinute_ = 0;
};

}  // namespace vandrel
