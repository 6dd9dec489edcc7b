/*
 * Keeps one date-time number in step with the text of an edit that shows either its date or its
 * time. Typed text runs from Change through SyncText into the value, while setters, key steps and
 * picks store the value first and then go through ReportChange and UpdateText back to the text.
 * Scoped flags tell these two directions apart, so text written by the edit itself is not parsed
 * again. Leaving the edit runs Validate, which calls the invalid-input events, checks the limits
 * and decides whether the focus may go.
 */
#include "controls/ScDateTimeEdit.h"

#include <cmath>

#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"

namespace vandrel {

namespace {

const QDate& Origin() {
  static const QDate origin(1899, 12, 30);
  return origin;
}

constexpr double kMsPerDay = 86400000.0;

// Raises a flag for a scope and puts the old state back after.
class FlagScope {
 public:
  // The old state is restored, not simply set to false, so nested scopes on one flag work, and a
  // throw inside the scope still lowers it.
  explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Truncation goes toward zero and the fraction is taken without its sign, so -1.25 is day -1 at
// 6:00, not day -2 at 18:00.
double WholeDays(double value) { return std::trunc(value); }
double DayFraction(double value) { return std::fabs(value - std::trunc(value)); }

}  // namespace

double DateToDateTime(const QDate& date) {
  if (!date.isValid()) return 0;
  return static_cast<double>(Origin().daysTo(date));
}

// Day 0 means "no date", so a pure time such as 0.5 gives a null date, as do numbers that are not
// finite or lie more than 3,000,000 days from the origin.
QDate DateTimeToDate(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 3e6) return QDate();
  const double days = WholeDays(value);
  if (days == 0) return QDate();
  return Origin().addDays(static_cast<qint64>(days));
}

QTime DateTimeToTime(double value) {
  if (!std::isfinite(value)) return QTime(0, 0);
  // A fraction just below 1 can round up to 86400000 ms, which is no valid time of day. The modulo
  // turns it into midnight; the date is not moved on.
  const long long ms = std::llround(DayFraction(value) * kMsPerDay) % 86400000LL;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

double TimeToDateTime(const QTime& time) {
  if (!time.isValid()) return 0;
  return time.msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime DateTimeToQDateTime(double value) {
  QDate date = DateTimeToDate(value);
  // A pure time has no date, but the formatter needs a valid QDateTime, so the origin day stands
  // in.
  if (!date.isValid()) date = Origin();
  return QDateTime(date, DateTimeToTime(value));
}

TScCustomDateTimeEdit::TScCustomDateTimeEdit() { SetDropButtonVisible(true); }

TScCustomDateTimeEdit::~TScCustomDateTimeEdit() = default;

double TScCustomDateTimeEdit::Date() const { return WholeDays(value_); }

double TScCustomDateTimeEdit::Time() const { return DayFraction(value_); }

QString TScCustomDateTimeEdit::LimitText(double limit) const {
  return FormatDateTimeText(QStringLiteral("ddddd"), DateTimeToQDateTime(limit));
}

void TScCustomDateTimeEdit::SetDate(double value) {
  FlagScope setting(settingDate_);
  // Limits are compared by whole days, so 23:00 on the last allowed day passes. Both tests come
  // before any member changes, so a refused date leaves the old value and text.
  const double day = WholeDays(value);
  if (maxDate_ != 0 && day > maxDate_)
    throw EScCalendarError(QStringLiteral("Date exceeds maximum of %1").arg(LimitText(maxDate_)).toStdString());
  if (minDate_ != 0 && day < minDate_)
    throw EScCalendarError(QStringLiteral("Date is less than minimum of %1").arg(LimitText(minDate_)).toStdString());
  value_ = value;
  dateHasBeenSet_ = true;
  // The text is rewritten below: the old text is not validated as a date.
  editType_ = etDate;
  ReportChange();
  UpdateText();
}

void TScCustomDateTimeEdit::SetTime(double value) {
  FlagScope setting(settingTime_);
  // The whole number is replaced, so a date held before is lost unless the caller's value carries
  // one.
  value_ = value;
  timeHasBeenSet_ = true;
  editType_ = etTime;
  ReportChange();
  UpdateText();
}

void TScCustomDateTimeEdit::Clear() {
  {
    // Without the flag, Change would take the emptied text as typing and parse it.
    FlagScope updating(updatingText_);
    SetText("");
  }
  modified_ = false;
  value_ = 0;
  ReportChange();
  dateHasBeenSet_ = false;
  timeHasBeenSet_ = false;
  UpdateText();
}

void TScCustomDateTimeEdit::SetEditType(TScDTEditType value) {
  if (editType_ == value) return;
  editType_ = value;
  // The present text is now read by the other type's parser, so the invalid-input event may fire
  // here and a date outside the limits throws to the caller.
  Validate();
}

void TScCustomDateTimeEdit::SetFormat(const QString& value) {
  if (format_ == value) return;
  format_ = value;
  UpdateText();
}

QString TScCustomDateTimeEdit::EffectiveFormat() const {
  if (!format_.isEmpty()) return format_;
  return editType_ == etTime ? QStringLiteral("t") : QStringLiteral("ddddd");
}

void TScCustomDateTimeEdit::SetMinDate(double value) {
  value = WholeDays(value);
  // Zero removes the limit and so skips the test against the other one.
  if (value != 0 && maxDate_ != 0 && value > maxDate_)
    throw EScCalendarError(QStringLiteral("Date exceeds maximum of %1").arg(LimitText(maxDate_)).toStdString());
  if (value == minDate_) return;
  minDate_ = value;
  PullIntoRange();
}

void TScCustomDateTimeEdit::SetMaxDate(double value) {
  value = WholeDays(value);
  if (value != 0 && minDate_ != 0 && value < minDate_)
    throw EScCalendarError(QStringLiteral("Date is less than minimum of %1").arg(LimitText(minDate_)).toStdString());
  if (value == maxDate_) return;
  maxDate_ = value;
  PullIntoRange();
}

void TScCustomDateTimeEdit::PullIntoRange() {
  // An empty date stays empty. A date that is pulled in takes the limit's whole-day number and
  // loses its time of day.
  if (editType_ != etDate || Date() == 0) return;
  if (minDate_ != 0 && Date() < minDate_)
    SetDate(minDate_);
  else if (maxDate_ != 0 && Date() > maxDate_)
    SetDate(maxDate_);
}

void TScCustomDateTimeEdit::ReportChange() {
  // The comparison covers just the part being shown: in date mode, going from 45000.25 to 45000.75
  // reports nothing.
  const bool changed = editType_ == etTime ? DayFraction(value_) != DayFraction(lastDateTime_)
                                           : WholeDays(value_) != WholeDays(lastDateTime_);
  if (!changed) return;
  // Stored before the handler runs, so a handler that sets the same value again does not cause
  // another report.
  lastDateTime_ = value_;
  DoDateTimeChange();
}

void TScCustomDateTimeEdit::WriteText(const std::string& text) {
  {
    FlagScope updating(updatingText_);
    SetText(text);
  }
  // With modified_ down, SyncText leaves the value alone. Parsing the edit's own text would drop
  // what the format does not show, such as seconds.
  modified_ = false;
}

void TScCustomDateTimeEdit::UpdateText() {
  std::string text;
  if (editType_ == etTime) {
    // Zero can mean midnight or nothing at all. SetTime(0) shows midnight through settingTime_,
    // and a typed midnight shows because the text is not empty; an erased text also gives zero but
    // stays empty.
    const bool empty = !settingTime_ && value_ == 0 && (!timeHasBeenSet_ || (Text().empty() && !timePicked_));
    if (!empty) text = FormatDateTimeText(EffectiveFormat(), DateTimeToQDateTime(value_)).toStdString();
  } else {
    const bool empty = !settingDate_ && value_ == 0 && (!dateHasBeenSet_ || (Text().empty() && !datePicked_));
    if (!empty) text = FormatDateTimeText(EffectiveFormat(), DateTimeToQDateTime(value_)).toStdString();
  }
  WriteText(text);
}

void TScCustomDateTimeEdit::Change() {
  // Typed text follows the value at once.
  if (!updatingText_) {
    modified_ = true;
    SyncText();
  }
  TScCustomEdit::Change();
}

void TScCustomDateTimeEdit::SyncText() {
  if (!modified_) return;
  // Lowered before the change is reported, so a handler that gets back here does not parse the
  // same text twice.
  modified_ = false;
  try {
    const QString text = QString::fromStdString(Text());
    if (editType_ == etTime) {
      QTime time;
      // The parser's verdict is ignored during typing: a half-typed text may set the value to zero
      // or to a corrected time, and Validate parses again for the verdict.
      ParseTimeText(text, time);
      value_ = TimeToDateTime(time);
      timeHasBeenSet_ = true;
    } else {
      QDate date;
      ParseDateText(text, date);
      value_ = DateToDateTime(date);
      dateHasBeenSet_ = true;
    }
    ReportChange();
  } catch (...) {
    // A text the edit cannot read is reported on leaving.
  }
}

bool TScCustomDateTimeEdit::Validate() {
  const std::string remembered = Text();
  SyncText();
  bool keepFocused = false;
  bool keepInvalidText = false;
  const QString text = QString::fromStdString(Text());
  // Offers the parser's result to the handler and stores what comes back. With no handler, "25:10"
  // becomes 1:10 and is shown so. The has-been-set flag goes down at the end, so a result of zero
  // is shown as an empty text and not as midnight or the origin day.
  const auto invalid = [&](double newValue, bool time) {
    if (time)
      DoInvalidTime(keepFocused, keepInvalidText, newValue);
    else
      DoInvalidDate(keepFocused, keepInvalidText, newValue);
    value_ = newValue;
    ReportChange();
    if (keepFocused || keepInvalidText) {
      if (TakeFocusBack) TakeFocusBack();
      if (keepInvalidText)
        WriteText(remembered);
      else if (value_ == 0)
        WriteText("");
    }
    (time ? timeHasBeenSet_ : dateHasBeenSet_) = false;
  };
  if (editType_ == etTime) {
    QTime time;
    if (!ParseTimeText(text, time)) invalid(TimeToDateTime(time), true);
  } else {
    QDate date;
    if (!ParseDateText(text, date)) invalid(0, false);
    // Read from value_ after the handler has run, so a replacement date from the handler has to
    // meet the limits too.
    const double day = Date();
    if (day != 0 && maxDate_ != 0 && day > maxDate_)
      throw EScCalendarError(QStringLiteral("Date exceeds maximum of %1").arg(LimitText(maxDate_)).toStdString());
    if (day != 0 && minDate_ != 0 && day < minDate_)
      throw EScCalendarError(QStringLiteral("Date is less than minimum of %1").arg(LimitText(minDate_)).toStdString());
  }
  // Returns before UpdateText, which would overwrite the text the user is to correct.
  if (keepFocused || keepInvalidText) return false;
  UpdateText();
  return true;
}

void TScCustomDateTimeEdit::Enter() {
  TScCustomEdit::Enter();
  UpdateText();
}

void TScCustomDateTimeEdit::Exit() {
  // While the calendar call or an earlier Exit is still running, a further loss of focus goes
  // straight to the base class; otherwise the message box could start a second validation.
  if (validating_) {
    TScCustomEdit::Exit();
    return;
  }
  bool left = true;
  {
    FlagScope validating(validating_);
    try {
      left = Validate();
    } catch (...) {
      // The date stays for the operator to correct; the focus comes back.
      formkit::MessageBox(QStringLiteral("Date is beyond valid date range"), MSGBOX_ICON_STOP);
      if (TakeFocusBack) TakeFocusBack();
      left = false;
    }
  }
  if (left) TScCustomEdit::Exit();
}

void TScCustomDateTimeEdit::StepBy(Step unit, int n) {
  const bool dateStep = unit == Step::Year || unit == Step::Month || unit == Step::Day;
  double v = value_;
  // A zero value counts as empty, so stepping starts from today, or from the current date and time
  // for hours and minutes.
  if (v == 0) {
    const TScLocaleSettings& settings = ScLocaleSettings();
    if (dateStep) {
      v = DateToDateTime(settings.today());
    } else {
      const QDateTime now = settings.now();
      v = DateToDateTime(now.date()) + TimeToDateTime(now.time());
    }
  }
  // The fraction keeps its sign here, unlike DayFraction, so adding it back after a year or month
  // step restores the time of day exactly for dates before the origin as well.
  const double fraction = v - WholeDays(v);
  const QDate day = Origin().addDays(static_cast<qint64>(WholeDays(v)));
  switch (unit) {
    case Step::Year: v = DateToDateTime(day.addYears(n)) + fraction; break;
    // Qt cuts the day to the length of the target month: 31 January plus one month is the last day
    // of February.
    case Step::Month: v = DateToDateTime(day.addMonths(n)) + fraction; break;
    case Step::Day: v += n; break;
    case Step::Hour: v += n / 24.0; break;
    case Step::Minute: v += n / 1440.0; break;
  }
  // Stepping a pure time back over midnight gives a negative number: 0:30 less an hour is about
  // -0.021, and adding a day makes it 23:30.
  if (!dateStep && v < 0) v += 1;
  value_ = v;
  (editType_ == etTime ? timeHasBeenSet_ : dateHasBeenSet_) = true;
  ReportChange();
  UpdateText();
}

void TScCustomDateTimeEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  TScCustomEdit::KeyDown(key, shift);
  // A key of 0 means the base class has used it up; Alt and Ctrl combinations are left for others.
  if (key == 0 || ReadOnly() || (shift & (Qt::AltModifier | Qt::ControlModifier))) return;
  const bool withShift = shift & Qt::ShiftModifier;
  const bool time = editType_ == etTime;
  switch (key) {
    case Qt::Key_PageUp: StepBy(time ? Step::Hour : withShift ? Step::Year : Step::Month, 1); break;
    case Qt::Key_PageDown: StepBy(time ? Step::Hour : withShift ? Step::Year : Step::Month, -1); break;
    case Qt::Key_Up: StepBy(time ? Step::Minute : Step::Day, 1); break;
    case Qt::Key_Down: StepBy(time ? Step::Minute : Step::Day, -1); break;
    default: return;
  }
  key = 0;
}

bool TScCustomDateTimeEdit::KeyPress(char32_t& key) {
  // "=" and "_" count as plus and minus, so the step works with or without Shift on layouts where
  // they share those keys.
  const bool sign = key == U'+' || key == U'-' || key == U'=' || key == U'_';
  if (ReadOnly()) {
    if (sign) {
      key = 0;
      return false;
    }
    return TScCustomEdit::KeyPress(key);
  }
  const bool time = editType_ == etTime;
  // Characters beyond 16 bits become a null QChar and so skip the letter and separator tests.
  const QChar typed = key < 0x10000 ? QChar(static_cast<char16_t>(key)) : QChar();
  if (time && typed.isLetter()) {
    const QChar upper = typed.toUpper();
    if (upper != u'A' && upper != u'M' && upper != u'P') {
      key = 0;
      InvalidKeyPressed();
      return false;
    }
  }
  const TScLocaleSettings& settings = ScLocaleSettings();
  const QChar separator = time ? settings.timeSeparator : settings.dateSeparator;
  // Tested before the step keys: where the date separator is "-", that key types a separator and
  // does not step back a day.
  if (!typed.isNull() && typed == separator) return TScCustomEdit::KeyPress(key);
  if (sign) {
    StepBy(time ? Step::Hour : Step::Day, key == U'+' || key == U'=' ? 1 : -1);
    key = 0;
    return false;
  }
  return TScCustomEdit::KeyPress(key);
}

void TScCustomDateTimeEdit::DropDown() {
  if (ReadOnly()) return;
  TScCustomEdit::DropDown();
  try {
    if (editType_ == etTime) {
      if (ShowClock) ShowClock();
    } else if (ShowCalendar) {
      // Keeps Exit from validating if the focus moves to the calendar while this call runs.
      FlagScope validating(validating_);
      ShowCalendar();
    }
  } catch (...) {
    // A failing drop-down leaves the edit as it was.
  }
}

QDate TScCustomDateTimeEdit::CalendarStartDate() const {
  double day = Date();
  // Zero is caught before the limits are applied, so an empty edit opens on today and not on the
  // minimum date.
  if (day == 0) return ScLocaleSettings().today();
  if (maxDate_ != 0 && day > maxDate_) day = maxDate_;
  if (minDate_ != 0 && day < minDate_) day = minDate_;
  return DateTimeToDate(day);
}

void TScCustomDateTimeEdit::ClockPicked(double time) {
  FlagScope picked(timePicked_);
  SetTime(time);
}

void TScCustomDateTimeEdit::CalendarPicked(double date, bool cleared) {
  // The flag stays up until SetDate or Clear has rewritten the text. A date outside the limits
  // throws from SetDate to the caller, with the flag restored and the old value kept.
  FlagScope picked(datePicked_);
  if (cleared)
    Clear();
  else
    SetDate(date);
}

}  // namespace vandrel
