/*
 * Holds the state of a styled date-time picker, draws it and sets up its drop-down months, all
 * without touching a widget. Changes to the value, kind or format are stored and followed by a
 * repaint request. What the real control must learn (display pattern, month colours, having to be
 * made anew) goes out through request callbacks, which may be unset. CreateWnd and DestroyWnd
 * bracket the control's life: colours set outside it are sent when it begins, and the format is
 * carried from one control to the next. Kind and date mode together decide whether there is a drop
 * button, and geometry and painting follow from that.
 */
#include "controls/ScDateTimePicker.h"

#include <algorithm>

#include "controls/ScPainting.h"

namespace vandrel {

// ---- TScMonthCalColors ----

void TScMonthCalColors::Assign(const TScMonthCalColors& source) {
  // Goes through SetColor, so the owner hears of every colour and can pass it on.
  for (int i = 0; i < static_cast<int>(colors_.size()); ++i) SetColor(i, source.GetColor(i));
}

TColor TScMonthCalColors::GetColor(int index) const {
  if (index < 0 || index >= static_cast<int>(colors_.size())) return clNone;
  return colors_[static_cast<size_t>(index)];
}

void TScMonthCalColors::SetColor(int index, TColor value) {
  if (index < 0 || index >= static_cast<int>(colors_.size())) return;
  colors_[static_cast<size_t>(index)] = value;
  if (owner_) owner_->CalColorChanged(index, value);
}

void TScMonthCalColors::ApplyTo(TScCalendar& calendar) const {
  // The surrounding colour becomes the calendar's border and the title colours go to its buttons;
  // TextColor serves both the days and the weekday names.
  calendar.SetColor(MonthBackColor());
  calendar.SetBorderColor(BackColor());
  calendar.SetButtonColor(TitleBackColor());
  calendar.SetButtonFontColor(TitleTextColor());
  TScCalendarColors& c = calendar.CalendarColors();
  c.SetDays(TextColor());
  c.SetDaysOfWeek(TextColor());
  c.SetFillDays(TrailingTextColor());
}

// ---- TScCustomDateTimePicker ----

TScCustomDateTimePicker::TScCustomDateTimePicker() : settings_(ScLocaleSettings()) {
  // The locale settings may supply their own today; the time of day comes from the system clock
  // either way.
  value_ = QDateTime(settings_.today ? settings_.today() : QDate::currentDate(), QTime::currentTime());
  frame_.FrameStyle = fsFlat;
  frame_.FrameHotStyle = fsFlatBold;
  frame_.FramingPreference = fpXPThemes;
}

TScCustomDateTimePicker::~TScCustomDateTimePicker() = default;

void TScCustomDateTimePicker::SetKind(TDateTimeKind value) {
  if (value == kind_) return;
  kind_ = value;
  // Without a Format the pattern depends on the kind, so the control has to be given it again.
  if (ApplyFormatRequest) ApplyFormatRequest(DisplayFormat());
  Invalidate();
}

void TScCustomDateTimePicker::SetDateMode(TDTDateMode value) {
  if (value == dateMode_) return;
  dateMode_ = value;
  Invalidate();
}

void TScCustomDateTimePicker::SetDateTime(const QDateTime& value) {
  // An equal value stops here, which ends the round trip when the control reports back a value it
  // was just given. OnChange fires last, after the new value is stored and the repaint requested.
  if (!value.isValid() || value == value_) return;
  value_ = value;
  Invalidate();
  Fire(OnChange, Sender);
}

void TScCustomDateTimePicker::SetDate(const QDate& value) {
  // Keeps the time of day, as SetTime keeps the date. A null date is ignored, so the picker always
  // holds a value.
  if (value.isValid()) SetDateTime(QDateTime(value, value_.time()));
}

void TScCustomDateTimePicker::SetTime(const QTime& value) {
  if (value.isValid()) SetDateTime(QDateTime(value_.date(), value));
}

QString TScCustomDateTimePicker::Text() const { return value_.toString(DisplayFormat()); }

void TScCustomDateTimePicker::SetFormat(const QString& value) {
  format_ = value;
  if (ApplyFormatRequest) ApplyFormatRequest(DisplayFormat());
  Invalidate();
}

QString TScCustomDateTimePicker::DisplayFormat() const {
  if (format_.isEmpty()) {
    if (kind_ == dtkDate) return settings_.shortDateFormat;
    QString time = settings_.longTimeFormat;
    // The locale format may write minutes as n where Qt wants m: hh:nn:ss becomes hh:mm:ss.
    time.replace(u'n', u'm');
    return time;
  }
  // The picker's letters are Qt's, but for the AM/PM marker ("tt", "t");
  // quoted text is copied as it stands.
  QString out;
  // For example, hh:mm tt becomes hh:mm AP, and a single t becomes A. The quote marks are copied
  // too, because Qt needs them to recognise literal text.
  bool quoted = false;
  for (qsizetype i = 0; i < format_.size(); ++i) {
    const QChar c = format_[i];
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') {
      const bool pair = i + 1 < format_.size() && format_[i + 1] == u't';
      out += pair ? QStringLiteral("AP") : QStringLiteral("A");
      if (pair) ++i;
      continue;
    }
    out += c;
  }
  return out;
}

void TScCustomDateTimePicker::SetLocaleSettings(const TScLocaleSettings& settings) {
  settings_ = settings;
  if (ApplyFormatRequest) ApplyFormatRequest(DisplayFormat());
  Invalidate();
}

void TScCustomDateTimePicker::SetFirstDayOfWeek(TCalDayOfWeek value) {
  if (value >= dowMonday && value <= dowLocaleDefault) firstDayOfWeek_ = value;
}

int TScCustomDateTimePicker::DropDownFirstDay() const {
  // The locale's number is clamped to a weekday; the named days already run from 0 for Monday to 6
  // for Sunday.
  if (firstDayOfWeek_ == dowLocaleDefault) return std::clamp(settings_.firstDayOfWeek, 0, 6);
  return static_cast<int>(firstDayOfWeek_);
}

Size TScCustomDateTimePicker::DropDownMonthSize(Size calendarSize, int weekNumberTextWidth) const {
  // A calendar of 160 by 140 with a week text 30 wide gives 194 by 140, or 164 by 140 without week
  // numbers. The widget makes each calendar 4 narrower than this, which leaves a gap between
  // columns.
  return {calendarSize.cx + 4 + (showWeekNumbers_ ? weekNumberTextWidth : 0), calendarSize.cy};
}

Size TScCustomDateTimePicker::DropDownSize(Size calendarSize, int weekNumberTextWidth) const {
  const Size month = DropDownMonthSize(calendarSize, weekNumberTextWidth);
  return {dropColumns_ * month.cx, dropRows_ * month.cy};
}

TScCalendarElements TScCustomDateTimePicker::DropDownElements(bool withWeekNumbers) const {
  TScCalendarElements elements = CalendarElement(ceYear) | CalendarElement(ceMonth) | CalendarElement(ceArrows) |
                                 CalendarElement(ceDaysOfWeek) | CalendarElement(ceFillDays);
  if (withWeekNumbers) elements |= CalendarElement(ceWeekNumbers);
  if (showToday_) elements |= CalendarElement(ceTodayButton);
  return elements;
}

void TScCustomDateTimePicker::SetUpDropDownCalendar(TScCalendar& calendar, int index) const {
  TScLocaleSettings settings = settings_;
  // The first day is written into a copy of the settings and the calendar is told to follow its
  // locale, so settings_ itself stays unchanged.
  settings.firstDayOfWeek = DropDownFirstDay();
  calendar.SetLocaleSettings(settings);
  calendar.SetFirstDayOfWeek(fdowLocale);
  calendar.SetElements(DropDownElements(showWeekNumbers_));
  calColors_.ApplyTo(calendar);
  calendar.CalendarColors().SetTodaysDateFrame(showTodayCircle_ ? 0x000080 : clNone);
  calendar.IsPopup = true;
  // The first month shows the picker's date; the others the months after.
  calendar.SetDate(value_.date());
  // addMonths shortens the day where it must: 31 January with index 1 views 28 or 29 February and
  // does not skip to March.
  calendar.SetViewDate(value_.date().addMonths(index));
}

void TScCustomDateTimePicker::SetDroppedDown(bool value) { droppedDown_ = value; }

void TScCustomDateTimePicker::UpdateFrame(bool viaMouse, bool value) {
  // While the months are down the hot state stays as it was.
  if (droppedDown_) return;
  TScStateColoredControl::UpdateFrame(viaMouse, value);
}

void TScCustomDateTimePicker::CalColorChanged(int index, TColor color) {
  // Before the control exists a colour is just stored; CreateWnd sends the whole set later.
  if (windowExists_ && SendCalColorRequest) SendCalColorRequest(index, color);
}

void TScCustomDateTimePicker::CreateWnd() {
  // Has to come before the loop, because CalColorChanged sends nothing while this is false.
  windowExists_ = true;
  for (int i = 0; i < 6; ++i) CalColorChanged(i, calColors_.GetColor(i));
  // SetFormat applies the pattern itself, so the direct request is needed only when no format was
  // saved.
  if (!savedFormat_.isEmpty()) {
    SetFormat(savedFormat_);
    savedFormat_.clear();
  } else if (ApplyFormatRequest) {
    ApplyFormatRequest(DisplayFormat());
  }
}

void TScCustomDateTimePicker::DestroyWnd() {
  savedFormat_ = format_;
  windowExists_ = false;
}

void TScCustomDateTimePicker::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
}

void TScCustomDateTimePicker::SetFrameVisible(bool value) {
  // Compared before the base class stores the new value; afterwards a change could no longer be
  // seen. An unchanged value must not cost the control its recreation.
  const bool changed = value != frame_.FrameVisible;
  TScStateColoredControl::SetFrameVisible(value);
  if (changed && RecreateRequest) RecreateRequest();
}

Rect TScCustomDateTimePicker::ButtonRect() const {
  if (!CanDropDown()) return {};
  return {width_ - kScScrollBarWidth - 4, 0, width_ - 2, height_ - 2};
}

Rect TScCustomDateTimePicker::EditRect() const {
  Rect r{2, 2, width_ - 2, height_ - 2};
  // The text ends where ButtonRect begins. In a very narrow control the right edge stops at the
  // left one, so the width never turns negative.
  if (CanDropDown()) r.right = std::max(r.left, width_ - kScScrollBarWidth - 4);
  return r;
}

void TScCustomDateTimePicker::Paint(Canvas& canvas, bool printing) const {
  const TColor color = Color();
  canvas.SetBrush({color, BrushStyle::Solid});
  canvas.FillRect(Rect{0, 0, width_, height_});
  if (CustomFrame())
    DrawControlFrame(canvas, width_, height_, CurrentFrameStyle(), color, CurrentFrameColor(), frame_.FrameSides,
                     false);
  else
    PaintCtl3DBorder(canvas, Rect{0, 0, width_, height_}, true);
  if (!CanDropDown()) return;
  Rect button{width_ - kScScrollBarWidth - 4, 0, width_ - 2, height_ - 2};
  if (printing) button = {button.left, button.top, width_ - 4, height_ - 4};
  // Flat buttons need the custom frame as well; without it the ordinary raised button is drawn
  // even if FlatButtons is set.
  if (!(CustomFrame() && frame_.FlatButtons)) {
    // The ordinary drop button inside the sunken border.
    const Rect face{width_ - kScScrollBarWidth - 2, 2, width_ - 2, height_ - 2};
    const Rect inner = PaintButtonBorder(canvas, face, droppedDown_);
    canvas.SetBrush({clBtnFace, BrushStyle::Solid});
    canvas.FillRect(inner);
    PaintDropDownArrow(canvas, face, 0, droppedDown_, Enabled());
    return;
  }
  // UpdateFrame leaves the hot state alone while the months are down, so a button that was hot
  // when opened keeps its pressed border and shifted arrow until they close.
  const bool hot = Hot();
  Point centre{button.left + kScScrollBarWidth / 2, button.top + height_ / 2};
  TColor pen = frame_.FlatButtonColor;
  if (hot) {
    Rect inner;
    if (frame_.FlatButtonColor == clBtnFace)
      inner = PaintBevel(canvas, button, droppedDown_ ? clBtnShadow : clBtnHighlight,
                         droppedDown_ ? clBtnHighlight : clBtnShadow, 1, kAllSides);
    else
      inner = PaintColorBorder(canvas, button, frame_.FlatButtonColor, droppedDown_ ? fsStatus : fsPopup);
    canvas.SetBrush({frame_.FlatButtonColor, BrushStyle::Solid});
    canvas.FillRect(inner);
    if (droppedDown_) {
      ++centre.x;
      ++centre.y;
    }
  } else {
    canvas.SetBrush({color, BrushStyle::Solid});
    canvas.FillRect(button);
    // At rest the button melts into the background: it is filled and its arrow outlined in the
    // control's colour, and the arrow sits one pixel further left than when hot.
    --centre.x;
    pen = color;
  }
  // A filled triangle: its point at the centre, a 10-pixel base 5 above,
  // outlined in the button's colour.
  const TColor arrow = Enabled() ? clBlack : clBtnShadow;
  canvas.SetPen({pen, 1, PenStyle::Solid});
  canvas.SetBrush({arrow, BrushStyle::Solid});
  canvas.Polygon({{centre.x, centre.y}, {centre.x - 5, centre.y - 5}, {centre.x + 5, centre.y - 5}});
}

}  // namespace vandrel
