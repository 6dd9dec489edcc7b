/*
 * Keeps a chosen date and a shown month, and turns them into a grid of six weeks that is painted
 * and hit-tested with the same rectangles. Date changes mostly run through InternalSetDate, which
 * moves the shown month through SetViewDate and then fires OnChange; SetViewDate also finds the
 * grid's first date. Remeasure caches text sizes, from which CalcAreas rebuilds the rectangles
 * before a hit test or a paint, so a change of font or caption has to remeasure. The shared flag
 * forceUpdate_ lets a date or month through that would otherwise be dropped as unchanged or out of
 * range. Focus, the year spinner and the month menu are requested through callbacks.
 */
#include "controls/ScMonthCalendar.h"

#include <QGuiApplication>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include "controls/ScPainting.h"
#include "controls/ScPopups.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

namespace {

// The width of the year spinner's buttons (the spinner's default).
constexpr int kYearSpinnerButtonWidth = 18;

// A size larger than the target sticks out on both sides: width 50 in 0..40 gives -5..45.
Rect CenterRectIn(int width, int height, const Rect& in) {
  const int left = in.left + (in.Width() - width) / 2;
  const int top = in.top + (in.Height() - height) / 2;
  return {left, top, left + width, top + height};
}

// The right and bottom edges are excluded, so of two adjoining cells just one claims a point on
// their common edge.
bool Contains(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

std::string Utf8(const QString& text) { return text.toStdString(); }

QDate FirstOfMonth(const QDate& date) { return QDate(date.year(), date.month(), 1); }

// The character after the first single "&" of a caption, or 0.
char32_t AcceleratorOf(const std::string& caption) {
  const std::u32string text = QString::fromStdString(caption).toStdU32String();
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != U'&') continue;
    if (text[i + 1] == U'&') {
      // A doubled ampersand is literal text, so both characters are skipped: "A && &B" gives B. A
      // lone ampersand at the end gives nothing, as the loop stops one character early.
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

// Upper-casing may yield several characters (a German sharp s becomes SS); the first one is kept.
char32_t UpperOf(char32_t c) {
  const QString s = QString::fromStdU32String(std::u32string(1, c)).toUpper();
  const std::u32string u = s.toStdU32String();
  return u.empty() ? c : u[0];
}

// Without a GUI application there are no fonts to ask: a fixed cell keeps
// the geometry defined (tests that need real text widths run as GUI tests).
Size FallbackMeasure(const Font& font, const std::string& text) {
  // Either sign of the height gives the em size, and 0 counts as 11. "Today" at height -11
  // measures 5 * 6 = 30 by 13.
  const int em = font.height < 0 ? -font.height : (font.height > 0 ? font.height : 11);
  const int chars = static_cast<int>(QString::fromStdString(text).size());
  return {chars * ((em + 1) / 2), em + 2};
}

}  // namespace

// ---- TScCalendarColors ----

void TScCalendarColors::Assign(const TScCalendarColors& source) {
  // Copies through SetColor, so this object's calendar hears of the changes; the source's link to
  // its own calendar is not taken over.
  for (int i = 0; i < static_cast<int>(colors_.size()); ++i) SetColor(i, source.GetColor(i));
}

TColor TScCalendarColors::GetColor(int index) const {
  if (index < 0 || index >= static_cast<int>(colors_.size())) return clNone;
  return colors_[static_cast<size_t>(index)];
}

void TScCalendarColors::SetColor(int index, TColor value) {
  if (index < 0 || index >= static_cast<int>(colors_.size())) return;
  colors_[static_cast<size_t>(index)] = value;
  if (calendar_) calendar_->ColorsChanged();
}

// ---- TScCalendar ----

TScCalendar::TScCalendar() : settings_(ScLocaleSettings()) {
  repeat_.OnTimer = [this] { AutoRepeatTimerTick(); };
  todayTimer_.OnTimer = [this] { TodayTimerTick(); };
  SetSize(147, 159);
  SetColor(clWindow);
  SetFlatColorAdjustment(0);
  SetBorderOuter(fsLowered);
  today_ = TodayFromSettings();
  date_ = today_;
  // Has to come before SetViewDate, which needs firstDay_ to find where the grid starts.
  ApplyFirstDay();
  forceUpdate_ = true;
  SetViewDate(date_);
  forceUpdate_ = false;
  Remeasure();
}

TScCalendar::~TScCalendar() {
  repeat_.Stop();
  todayTimer_.Stop();
}

// Setting the first day again forces the current date through, so OnChange fires here too. The
// timer then looks once a second for a change of day.
void TScCalendar::CreateWnd() {
  SetFirstDayOfWeek(firstDayOfWeek_);
  todayTimer_.Start(1000);
}

QDate TScCalendar::TodayFromSettings() const { return settings_.today ? settings_.today() : QDate::currentDate(); }

void TScCalendar::SetLocaleSettings(const TScLocaleSettings& settings) {
  settings_ = settings;
  today_ = TodayFromSettings();
  SetFirstDayOfWeek(firstDayOfWeek_);
  Remeasure();
}

void TScCalendar::SetMeasure(std::function<Size(const Font&, const std::string&)> measure) {
  Measure = std::move(measure);
  Remeasure();
}

// An injected measure function comes first, then the real fonts if a GUI application exists, and
// last the fixed cell. A missing application object also ends at the fixed cell.
Size TScCalendar::MeasureString(const Font& font, const std::string& text) const {
  if (Measure) return Measure(font, text);
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return MeasureText(font, text);
  return FallbackMeasure(font, text);
}

// ---- Dates ----

int TScCalendar::CheckDateRange(const QDate& value) const {
  if (value.isNull()) return 0;
  if (maxDate_.isValid() && value > maxDate_) return 1;
  if (minDate_.isValid() && value < minDate_) return -1;
  return 0;
}

QString TScCalendar::DateText(const QDate& date) const { return date.toString(settings_.shortDateFormat); }

// A date out of range throws here, whereas InternalSetDate, which the keys use directly, drops it
// silently unless forced.
void TScCalendar::SetDate(const QDate& value) {
  switch (CheckDateRange(value)) {
    case 1: throw EScCalendarError(Utf8(QStringLiteral("Date exceeds maximum of %1").arg(DateText(maxDate_))));
    case -1: throw EScCalendarError(Utf8(QStringLiteral("Date is less than minimum of %1").arg(DateText(minDate_))));
    default: InternalSetDate(value);
  }
}

void TScCalendar::InternalSetDate(const QDate& value) {
  const QDate day = value.isValid() ? value : QDate();
  if (!forceUpdate_ && (day == date_ || CheckDateRange(day) != 0)) return;
  date_ = day;
  // The month moves before OnChange fires, so a handler finds the date and the view already in
  // step. With no date, today's month is shown.
  SetViewDate(date_.isNull() ? TodayFromSettings() : date_);
  // The guard repaints even when an OnChange handler throws.
  const auto repaint = qScopeGuard([this] { Invalidate(); });
  DoChange();
}

// Gets the new bounds before they are stored, so InternalSetDate still checks against the old ones
// and OnChange fires while those are in place. With the date on 10 May and a new minimum of 15
// May, the date becomes 15 May first and minDate_ follows.
void TScCalendar::ClampDateToRange(const QDate& minimum, const QDate& maximum) {
  if (date_.isNull()) return;
  if (minimum.isValid() && date_ < minimum) InternalSetDate(minimum);
  if (maximum.isValid() && date_ > maximum) InternalSetDate(maximum);
}

void TScCalendar::SetMinDate(const QDate& value) {
  // An invalid date is stored as null, which removes the bound.
  const QDate x = value.isValid() ? value : QDate();
  if (x.isValid() && maxDate_.isValid() && x > maxDate_)
    throw EScCalendarError(Utf8(QStringLiteral("Date exceeds maximum of %1").arg(DateText(maxDate_))));
  if (x == minDate_) return;
  ClampDateToRange(x, maxDate_);
  minDate_ = x;
}

void TScCalendar::SetMaxDate(const QDate& value) {
  const QDate x = value.isValid() ? value : QDate();
  if (x.isValid() && minDate_.isValid() && x < minDate_)
    throw EScCalendarError(Utf8(QStringLiteral("Date is less than minimum of %1").arg(DateText(minDate_))));
  if (x == maxDate_) return;
  ClampDateToRange(minDate_, x);
  maxDate_ = x;
}

// Compares whole months, so the argument must be the first of a month. With a maximum of 10 March,
// March can still be shown although its later days cannot be chosen.
bool TScCalendar::IsInViewRange(const QDate& firstOfMonth) const {
  if (maxDate_.isValid() && firstOfMonth > FirstOfMonth(maxDate_)) return false;
  if (minDate_.isValid() && firstOfMonth < FirstOfMonth(minDate_)) return false;
  return true;
}

void TScCalendar::SetViewDate(const QDate& value) {
  if (!value.isValid()) return;
  const QDate m = FirstOfMonth(value);
  // Years before 1 are no dates of the program's.
  if (m.year() < 1) return;
  if (!forceUpdate_ && (m == viewDate_ || !IsInViewRange(m))) return;
  viewDate_ = m;
  // The handler runs with viewDate_ already changed but before the grid's first date is worked
  // out.
  DoViewDateChange(m);
  // The grid starts in the previous month, also when the month begins on
  // the first weekday (the whole first row then holds the last week).
  const QDate d = m.addDays(-1);
  const int weekday = d.dayOfWeek() - 1;  // 0 Monday .. 6 Sunday
  // Steps back to the nearest first weekday. For March 2024, d is Thursday 29 February, weekday 3:
  // with Monday first (0) the grid goes back 3 days to 26 February, with Sunday first (6) it goes
  // back (3 - 6 + 7) % 7 = 4 days to 25 February. At most 7 leading days and 31 of the month fit
  // easily into the 42 cells.
  firstDateInGrid_ = d.addDays(-((weekday - firstDay_ + 7) % 7));
  Invalidate();
}

// Moves the mark of today and leaves the chosen date alone; a repaint is needed just when the day
// has changed.
void TScCalendar::TodayTimerTick() {
  const QDate now = TodayFromSettings();
  if (now == today_) return;
  today_ = now;
  Invalidate();
}

// An OnToday handler can refuse. Otherwise the date is forced, so the month comes back into view
// and OnChange fires even if today was already chosen; the range check is skipped as well.
void TScCalendar::SelectToday() {
  if (!DoToday()) return;
  forceUpdate_ = true;
  const auto reset = qScopeGuard([this] { forceUpdate_ = false; });
  InternalSetDate(TodayFromSettings());
}

void TScCalendar::ClearDate() {
  if (!DoClear()) return;
  forceUpdate_ = true;
  const auto reset = qScopeGuard([this] { forceUpdate_ = false; });
  // The null date takes the view to today's month, and being forced it fires OnChange even when no
  // date was set.
  InternalSetDate(QDate());
}

// ---- Appearance ----

void TScCalendar::ApplyFirstDay() {
  const int locale = std::clamp(settings_.firstDayOfWeek, 0, 6);
  firstDay_ = firstDayOfWeek_ == fdowLocale ? locale : static_cast<int>(firstDayOfWeek_);
}

// There is no early return for an unchanged value: CreateWnd and SetLocaleSettings pass the
// current one to have the grid laid out again. The forced date also brings the view back to the
// chosen date's month and fires OnChange.
void TScCalendar::SetFirstDayOfWeek(TScFirstDayOfWeek value) {
  if (value < fdowMonday || value > fdowLocale) return;
  firstDayOfWeek_ = value;
  ApplyFirstDay();
  forceUpdate_ = true;
  const auto reset = qScopeGuard([this] { forceUpdate_ = false; });
  InternalSetDate(date_);
}

void TScCalendar::SetElements(TScCalendarElements value) {
  // Bits above the low eight are dropped before the comparison, so they cannot count as a change.
  value &= 0xFF;
  if (value == elements_) return;
  elements_ = value;
  Remeasure();
}

void TScCalendar::SetShowDays(bool value) {
  if (value == showDays_) return;
  showDays_ = value;
  Remeasure();
}

void TScCalendar::SetButtonColor(TColor value) {
  if (value == buttonColor_) return;
  buttonColor_ = value;
  Invalidate();
}

void TScCalendar::SetButtonFontColor(TColor value) {
  if (value == buttonFontColor_) return;
  buttonFontColor_ = value;
  Invalidate();
}

void TScCalendar::SetCaptionClearBtn(const std::string& value) {
  if (value == captionClear_) return;
  captionClear_ = value;
  Remeasure();
}

void TScCalendar::SetCaptionTodayBtn(const std::string& value) {
  if (value == captionToday_) return;
  captionToday_ = value;
  Remeasure();
}

void TScCalendar::SetThemeAware(bool value) {
  if (value == themeAware_) return;
  themeAware_ = value;
  Invalidate();
}

void TScCalendar::SetFont(const Font& font) {
  TScCustomPanel::SetFont(font);
  Remeasure();
}

void TScCalendar::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  // Switching on asks for the natural size at once; switching off leaves the size as it is.
  if (autoSize_ && AutoSizeRequest) AutoSizeRequest(NaturalSize());
}

std::string TScCalendar::TodayCaption() const { return captionToday_.empty() ? std::string("Today") : captionToday_; }
std::string TScCalendar::ClearCaption() const { return captionClear_.empty() ? std::string("Clear") : captionClear_; }

// ---- Geometry ----

void TScCalendar::Remeasure() {
  const Font& font = GetFont();
  charSize_ = MeasureString(font, "0");
  todayWidth_ = MeasureString(font, TodayCaption()).cx;
  clearWidth_ = MeasureString(font, ClearCaption()).cx;
  if (autoSize_ && AutoSizeRequest) AutoSizeRequest(NaturalSize());
  Invalidate();
}

// Adds up the parts that are switched on. With a digit of 6 by 13, a header, weekday names, one
// button whose text is 30 wide and no week numbers, the height is 22 + 91 + 16 + 30 = 159 and the
// width is max(119, 64) + 24 = 143.
Size TScCalendar::NaturalSize() const {
  const int h = charSize_.cy;
  const int c = charSize_.cx;
  int height = 4;
  int width = Width();
  if (Has(ceYear) || Has(ceMonth)) height = h + 9;
  // Without days the header alone decides the height, and the present width is kept.
  if (!showDays_) return {width, height};
  height += 6 * h + 13;
  if (Has(ceDaysOfWeek)) height += h + 3;
  width = Has(ceWeekNumbers) ? 16 * c + 40 : 14 * c + 35;
  const bool today = Has(ceTodayButton);
  const bool clear = Has(ceClearButton);
  if (today || clear) {
    height += h + 17;
    int buttons = 34;
    if (today && clear)
      buttons += todayWidth_ + clearWidth_ + 5;
    else
      buttons += today ? todayWidth_ : clearWidth_;
    width = std::max(width, buttons);
  }
  // Two characters of margin on either side, which CalcAreas takes off again.
  width += 4 * c;
  return {width, height};
}

Size TScCalendar::ConstrainedSize(int width, int height) const {
  const Size natural = NaturalSize();
  return {std::max(width, natural.cx), std::max(height, natural.cy)};
}

std::string TScCalendar::TitleText() const {
  const int month = viewDate_.isValid() ? viewDate_.month() : 1;
  // The list counts months from 0; if it is too short, the C locale supplies the name.
  QString title = month - 1 < settings_.longMonthNames.size() ? settings_.longMonthNames[month - 1]
                                                              : QLocale::c().monthName(month, QLocale::LongFormat);
  if (Has(ceYear)) title += QStringLiteral(" %1").arg(viewDate_.year(), 4, 10, QChar(u'0'));
  return Utf8(title);
}

// Cuts strips off the client rectangle: the header from the top, the buttons from the bottom, the
// week numbers from the left and the weekday names from the top of the remainder. What is left
// becomes the day grid, so the order of the cuts matters.
void TScCalendar::CalcAreas() const {
  // Parts that are switched off keep an empty rectangle, which no point can hit.
  areas_.fill(Rect{});
  Rect client = AdjustClientRect();
  int L = client.left, T = client.top, R = client.right, B = client.bottom;
  const int h = charSize_.cy;
  const int c = charSize_.cx;
  if (Has(ceYear) || Has(ceMonth)) {
    const int headerBottom = T + h + 5;
    areas_[caYear] = {L, T, R, headerBottom};
    const int w = MeasureString(GetFont(), TitleText()).cx;
    const int yw = MeasureString(GetFont(), Utf8(QStringLiteral("%1").arg(viewDate_.year(), 4, 10, QChar(u'0')))).cx;
    // Ends where the year begins in the centred title. With L = 0, R = 147, a title 60 wide and a
    // year 24 wide, that is 73 - 30 + 60 - 24 = 79.
    areas_[caMonth] = {L, T, L + (R - L) / 2 - w / 2 + w - yw, headerBottom};
    if (Has(ceArrows)) {
      areas_[caPrevMonth] = {L, T, L + h + 5, headerBottom};
      areas_[caNextMonth] = {R - h - 5, T, R, headerBottom};
    }
    T = headerBottom;
  }
  if (showDays_) {
    L = L + 2 * c - 1;
    R = R - 2 * c - 1;
    const bool today = Has(ceTodayButton);
    const bool clear = Has(ceClearButton);
    if (today || clear) {
      const int top = B - h - 18;
      Rect todayPart{L, top, R, B};
      int clearLeft = L;
      if (today && clear) {
        // Shares the spare width equally, leaving a gap of 5. With L = 10, R = 130 and both texts
        // 30 wide, the today part is 10..67 and the clear part 72..130, some 27 pixels more than
        // the text in each.
        todayPart.right = todayWidth_ + (R + L - todayWidth_ - clearWidth_ - 5) / 2;
        clearLeft = todayPart.right + 5;
      }
      if (today) areas_[caTodayButton] = CenterRectIn(todayWidth_ + 17, h + 7, todayPart);
      if (clear) areas_[caClearButton] = CenterRectIn(clearWidth_ + 17, h + 7, Rect{clearLeft, top, R, B});
      // The grid ends one pixel into the button strip; Paint draws the separating line on that
      // pixel.
      B = top + 1;
    }
    if (Has(ceWeekNumbers)) {
      areas_[caWeekNumbers] = {L, T, L + 2 * c + 10, B};
      L += 2 * c + 10;
    }
    const int rows = Has(ceDaysOfWeek) ? 7 : 6;
    // Pixels left over by the division stay unused at the right and bottom, where DateAtPoint
    // finds no date.
    cellSize_.cx = (R - L) / 7;
    // With weekday names there are 7 rows and 2 pixels come off, which is the gap added below the
    // names: a height of 135 gives (135 - 2) / 7 = 19.
    cellSize_.cy = (B - T - (rows - 5)) / rows;
    if (Has(ceDaysOfWeek)) {
      areas_[caDaysOfWeek] = {L, T, R, T + cellSize_.cy};
      // The week numbers begin beside the first row of days, below the names.
      if (Has(ceWeekNumbers)) areas_[caWeekNumbers].top = areas_[caDaysOfWeek].bottom;
      T = T + cellSize_.cy + 2;
    }
  }
  // Without days there is no grid to hit.
  if (!showDays_) cellSize_ = {};
  areas_[caDays] = {L, T, R, B};
}

TScCalendarArea TScCalendar::AreaAt(int x, int y) const {
  CalcAreas();
  // The year's area spans the whole header and is tried last, so the month and arrow areas lying
  // on top of it win. The order of the enum values therefore matters.
  for (int a = caClearButton; a >= caYear; --a)
    if (Contains(areas_[static_cast<size_t>(a)], x, y)) return static_cast<TScCalendarArea>(a);
  return caNone;
}

QDate TScCalendar::DateAtPoint(int x, int y) const {
  CalcAreas();
  // A control too small for the grid can give cells of zero or negative size; no date is found
  // then.
  if (!firstDateInGrid_.isValid() || cellSize_.cx <= 0 || cellSize_.cy <= 0) return {};
  const Rect& days = areas_[caDays];
  for (int i = 0; i < 42; ++i) {
    const QDate d = firstDateInGrid_.addDays(i);
    // Comparing the month alone is enough, since 42 days cannot reach the same month of another
    // year. Hidden days are thus not clickable either.
    if (!Has(ceFillDays) && d.month() != viewDate_.month()) continue;
    const int left = days.left + (i % 7) * cellSize_.cx;
    const int top = days.top - 1 + (i / 7) * cellSize_.cy;
    if (Contains(Rect{left, top, left + cellSize_.cx, top + cellSize_.cy}, x, y)) return d;
  }
  return {};
}

QString TScCalendar::ShortDayName(int weekday) const {
  if (weekday < settings_.shortDayNames.size()) return settings_.shortDayNames[weekday];
  // Weekdays count from 0 for Monday here, but from 1 in QLocale.
  return QLocale::c().dayName(weekday + 1, QLocale::ShortFormat);
}

Font TScCalendar::DayNameFont() const {
  // One point smaller, at the screen's 96 pixels per inch.
  Font font = GetFont();
  if (font.height < 0) {
    // Converts pixels to points and back with rounding. A height of -11 is (792 + 48) / 96 = 8
    // points; 7 points give (672 + 36) / 72 = 9, so the result is -9.
    const int points = (-font.height * 72 + 48) / 96;
    font.height = -std::max(1, ((points - 1) * 96 + 36) / 72);
  } else if (font.height > 0) {
    font.height = std::max(1, font.height - 1);
  }
  return font;
}

int TScCalendar::MaxDayNameWidth(const Font& font) const {
  int widest = 0;
  for (int i = 0; i < 7; ++i) widest = std::max(widest, MeasureString(font, Utf8(ShortDayName(i))).cx);
  return widest;
}

std::string TScCalendar::DayNameForColumn(int column, int columnWidth) const {
  const Font font = DayNameFont();
  // Wraps round the week: with Sunday first (6), column 0 is day 6 and column 1 is day 0, Monday.
  QString name = ShortDayName((firstDay_ + column) % 7);
  // Tested against the widest of the seven names, so the columns switch to two letters together.
  // The cut to one letter is then made for a single column, if its two letters are still too wide.
  if (columnWidth < MaxDayNameWidth(font)) {
    name = name.left(2);
    if (MeasureString(font, Utf8(name)).cx > columnWidth) name = name.left(1);
  }
  return Utf8(name);
}

int TScCalendar::WeekNumberOfRow(int row) const {
  if (!firstDateInGrid_.isValid()) return 0;
  // The number belongs to the row's second date; the handler gets that date.
  const QDate second = firstDateInGrid_.addDays(row * 7 + 1);
  // weekNumber gives the ISO week, which starts on Monday. In a Sunday-first row the first date
  // still belongs to the week before, while the second opens the week of the remaining days. A
  // handler may replace the number.
  int number = second.weekNumber();
  if (OnGetWeekNumber) OnGetWeekNumber(Sender, second, number);
  return number;
}

// ---- Mouse and keys ----

void TScCalendar::SetOverArea(TScCalendarArea area) {
  if (area == overArea_) return;
  // A button looks pressed just while the mouse is over it, so a repaint matters when the pressed
  // area is entered or left. The header areas have an empty pressedRect_ and skip it.
  const bool touchesPressed = overArea_ == pressedArea_ || area == pressedArea_;
  overArea_ = area;
  if (touchesPressed && !pressedRect_.IsEmpty()) Invalidate();
}

void TScCalendar::SetPressedArea(TScCalendarArea area) {
  if (area == pressedArea_) return;
  pressedArea_ = area;
  if (!pressedRect_.IsEmpty()) Invalidate();
}

void TScCalendar::MouseMove(int x, int y) {
  const Rect full = GetFullRect();
  // Outside the control the area becomes caNone, which pauses the auto-repeat and keeps a release
  // there from counting as a click.
  SetOverArea(Contains(full, x, y) ? AreaAt(x, y) : caNone);
}

void TScCalendar::MouseDown(Qt::MouseButton button, int x, int y) {
  // With the spinner open, a press closes it and does nothing else.
  if (spinnerShown_) {
    HideYearSpinner();
    return;
  }
  if (!IsPopup && TakeFocusRequest) TakeFocusRequest();
  if (button != Qt::LeftButton) return;
  // Brings overArea_ up to date for this point, as the rest of the press depends on it.
  MouseMove(x, y);
  CalcAreas();
  // Set before SetPressedArea, which reads it to decide on a repaint.
  pressedRect_ =
      (overArea_ == caDays || overArea_ == caTodayButton || overArea_ == caClearButton) ? areas_[overArea_] : Rect{};
  ignoreClick_ = false;
  SetPressedArea(overArea_);
  switch (pressedArea_) {
    case caPrevMonth:
    case caNextMonth: StartAutoRepeat(); break;
    case caYear: ShowYearSpinner(); break;
    case caMonth:
      if (ShowMonthMenuRequest) ShowMonthMenuRequest(x, y, viewDate_.month());
      break;
    default: SelectDayAt(x, y); break;
  }
}

// Writes date_ directly: InternalSetDate would switch to the date's month and shift the grid under
// the held button. Click makes that switch on release.
void TScCalendar::SelectDayAt(int x, int y) {
  if (pressedArea_ != caDays || overArea_ != caDays) return;
  const QDate d = DateAtPoint(x, y);
  if (d.isNull() || CheckDateRange(d) != 0) {
    // Makes the following Click on the days do nothing, so a press on an empty cell or a date out
    // of range changes neither date nor month and fires no OnClick.
    ignoreClick_ = true;
    return;
  }
  const QDate previous = date_;
  // The shown month stays until the release.
  date_ = d;
  const auto repaint = qScopeGuard([this] { Invalidate(); });
  if (d != previous) DoChange();
}

void TScCalendar::MouseUp(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  if (pressedArea_ != caNone && Contains(GetFullRect(), x, y)) {
    // Refreshes overArea_, which Click compares with the pressed area. The pressed area is cleared
    // after Click for the same reason.
    MouseMove(x, y);
    Click();
  }
  SetPressedArea(caNone);
  repeat_.Stop();
}

void TScCalendar::Click() {
  if (pressedArea_ != overArea_) return;
  switch (pressedArea_) {
    case caTodayButton: SelectToday(); break;
    case caClearButton:
      // Set before ClearDate, so handlers of OnClear and OnChange already see it; it is set even
      // if OnClear refuses.
      ClearClicked = true;
      ClearDate();
      break;
    case caDays:
      if (ignoreClick_) return;
      // Pressing a day of a neighbouring month left the view alone; the release now moves to that
      // month.
      if (date_.isValid() && (date_.month() != viewDate_.month() || date_.year() != viewDate_.year()))
        SetViewDate(date_);
      break;
    // The header and the week numbers end here and fire no OnClick.
    default: return;
  }
  if (!ignoreClick_) Fire(OnClick, Sender);
}

void TScCalendar::DblClick() {
  SetPressedArea(overArea_);
  if (overArea_ == caDays || overArea_ == caTodayButton || overArea_ == caClearButton) Fire(OnDblClick, Sender);
}

void TScCalendar::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // The keypad modifier is not in this mask, so keypad arrows still work.
  if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
  // With no date the keys start from today, so Right picks tomorrow.
  const QDate base = IsDateEmpty() ? TodayFromSettings() : date_;
  QDate next;
  switch (key) {
    case Qt::Key_Home: next = FirstOfMonth(base); break;
    case Qt::Key_End: next = QDate(base.year(), base.month(), base.daysInMonth()); break;
    case Qt::Key_Left: next = base.addDays(-1); break;
    case Qt::Key_Right: next = base.addDays(1); break;
    case Qt::Key_Up: next = base.addDays(-7); break;
    case Qt::Key_Down: next = base.addDays(7); break;
    case Qt::Key_PageUp:
      if (Has(ceMonth)) next = base.addMonths(-1);
      break;
    case Qt::Key_PageDown:
      if (Has(ceMonth)) next = base.addMonths(1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Fire(OnClick, Sender); return;
    default: return;
  }
  // Dates out of range are dropped, not clamped: with a maximum of 10 June, Page Down on 20 May
  // changes nothing. addMonths shortens the day where needed, so 31 March goes back to the last of
  // February.
  if (next.isValid()) InternalSetDate(next);
}

bool TScCalendar::DialogChar(char32_t ch) {
  if (!Enabled() || ch == 0) return false;
  const char32_t upper = UpperOf(ch);
  // Reads the captions as set, since the built-in ones contain no ampersand. Clear is tried first
  // and wins if both share a letter, and the key counts as handled even when a handler refuses the
  // action.
  const char32_t clear = AcceleratorOf(captionClear_);
  const char32_t today = AcceleratorOf(captionToday_);
  if (clear && UpperOf(clear) == upper) {
    ClearDate();
    return true;
  }
  if (today && UpperOf(today) == upper) {
    SelectToday();
    return true;
  }
  return false;
}

void TScCalendar::Enter() {
  focused_ = true;
  Invalidate();
}

void TScCalendar::Exit() {
  focused_ = false;
  Invalidate();
}

void TScCalendar::StartAutoRepeat() {
  // The first step raises the counter to 0, which is due, so the press itself moves one month at
  // once.
  repeatCounter_ = -1;
  AutoRepeatStep();
  repeat_.Start(50);
}

// Speeds up while the button is held. At 50 ms a tick, a step is due every 250 ms during the first
// second, every 100 ms until about ten seconds, and then on each tick.
bool TScCalendar::AutoRepeatDue() {
  ++repeatCounter_;
  if (repeatCounter_ < 20) return repeatCounter_ % 5 == 0;
  if (repeatCounter_ < 200) return repeatCounter_ % 2 == 0;
  return true;
}

void TScCalendar::AutoRepeatStep() {
  // AutoRepeatDue stands first so that the counter advances even while the mouse is off the arrow;
  // the month waits until it returns.
  if (!AutoRepeatDue() || overArea_ != pressedArea_) return;
  if (pressedArea_ == caPrevMonth)
    SetViewDate(viewDate_.addMonths(-1));
  else if (pressedArea_ == caNextMonth)
    SetViewDate(viewDate_.addMonths(1));
}

void TScCalendar::AutoRepeatTimerTick() {
  if (pressedArea_ != caPrevMonth && pressedArea_ != caNextMonth) {
    repeat_.Stop();
    return;
  }
  AutoRepeatStep();
}

// ---- Year spinner and month menu ----

CalendarYearSpinnerPlacement TScCalendar::YearSpinnerPlacementNow() const {
  CalcAreas();
  CalendarYearSpinnerPlacement p;
  p.value = viewDate_.year();
  if (maxDate_.isValid()) {
    p.max = maxDate_.year();
    p.checkRange = true;
  }
  if (minDate_.isValid()) {
    p.min = minDate_.year();
    p.checkRange = true;
  }
  const Rect& header = areas_[caYear];
  const int space = MeasureString(GetFont(), " ").cx;
  const int yearWidth =
      MeasureString(GetFont(), Utf8(QStringLiteral("%1").arg(viewDate_.year(), 4, 10, QChar(u'0')))).cx;
  p.rect.top = header.top - 1;
  p.rect.bottom = header.bottom + 1;
  // Lays the spinner's text over the year in the title. If the year starts at 79, with a space of
  // 3 and a year width of 24, the spinner covers 58..124 and its text starts at 58 + 18 + 3 = 79.
  p.rect.left = areas_[caMonth].right - kYearSpinnerButtonWidth - space;
  p.rect.right = p.rect.left + 2 * space + yearWidth + 2 * kYearSpinnerButtonWidth;
  return p;
}

void TScCalendar::ShowYearSpinner() {
  const CalendarYearSpinnerPlacement p = YearSpinnerPlacementNow();
  // YearIncrement and YearDecrement do nothing while this is false, so it is set before the
  // request.
  spinnerShown_ = true;
  if (ShowYearSpinnerRequest) ShowYearSpinnerRequest(p);
}

void TScCalendar::HideYearSpinner() {
  if (!spinnerShown_) return;
  // Cleared before the callbacks, so that one leading back here returns at once.
  spinnerShown_ = false;
  if (HideYearSpinnerRequest) HideYearSpinnerRequest();
  if (TakeFocusRequest) TakeFocusRequest();
}

void TScCalendar::YearIncrement(int amount) {
  if (!spinnerShown_) return;
  QDate x = viewDate_.addYears(amount);
  // Stops at the maximum's month instead of refusing the step: from May, with a maximum of 10
  // March next year, one year on shows that March.
  if (maxDate_.isValid() && x > maxDate_) x = FirstOfMonth(maxDate_);
  SetViewDate(x);
}

void TScCalendar::YearDecrement(int amount) {
  // Refuses a step that would lead to year 0 or below.
  if (!spinnerShown_ || viewDate_.year() - amount <= 0) return;
  QDate x = viewDate_.addYears(-amount);
  if (minDate_.isValid() && x < minDate_) x = FirstOfMonth(minDate_);
  SetViewDate(x);
}

void TScCalendar::MonthMenuClick(int month) {
  if (month < 1 || month > 12) return;
  // Stays within the shown year; SetViewDate ignores a month outside the range.
  SetViewDate(viewDate_.addMonths(month - viewDate_.month()));
}

// ---- Events ----

void TScCalendar::DoChange() { Fire(OnChange, Sender); }

// Bit 0 stands for day 1 and bit 30 for day 31. Without a handler no day is bold.
void TScCalendar::DoGetBoldDays(int year, int month, std::uint32_t& mask) const {
  mask = 0;
  if (OnGetBoldDays) OnGetBoldDays(Sender, year, month, mask);
}

// The result tells whether a handler is set, not whether it changed anything; the colours come in
// with their defaults.
bool TScCalendar::DoGetDayFormat(const QDate& date, TColor& back, TColor& fore, bool& bold) const {
  if (!OnGetDayFormat) return false;
  OnGetDayFormat(Sender, date, date.year(), date.month(), date.day(), back, fore, bold);
  return true;
}

void TScCalendar::DoViewDateChange(const QDate& viewDate) {
  if (OnViewDateChange) OnViewDateChange(Sender, viewDate);
}

// Without a handler the answer is yes; a handler refuses by setting allow to false.
bool TScCalendar::DoClear() {
  bool allow = true;
  if (OnClear) OnClear(Sender, allow);
  return allow;
}

bool TScCalendar::DoToday() {
  bool allow = true;
  if (OnToday) OnToday(Sender, allow);
  return allow;
}

// ---- Painting ----

void TScCalendar::DrawHorzLine(Canvas& canvas, int x1, int x2, int y) const {
  canvas.SetPen({colors_.Lines(), 1, PenStyle::Solid});
  canvas.MoveTo(x1, y);
  canvas.LineTo(x2, y);
}

void TScCalendar::DrawVertLine(Canvas& canvas, int y1, int y2, int x) const {
  canvas.SetPen({colors_.Lines(), 1, PenStyle::Solid});
  canvas.MoveTo(x, y1);
  canvas.LineTo(x, y2);
}

namespace {

// The header's arrows: a solid triangle pointing left or right, scaled with
// the font, centred in rect.
void PaintMonthArrow(Canvas& canvas, const Rect& rect, bool left, int fontHeight) {
  // A font height of -11 gives half = 3: around the centre (20, 12) the left arrow has its tip at
  // (19, 12) and its base from (22, 9) to (22, 15).
  const int half = std::max(2, (std::abs(fontHeight) + 4) / 4);
  const int cx = rect.left + rect.Width() / 2;
  const int cy = rect.top + rect.Height() / 2;
  canvas.SetPen({clWindowText, 1, PenStyle::Solid});
  canvas.SetBrush({clWindowText, BrushStyle::Solid});
  if (left)
    canvas.Polygon({{cx - half / 2, cy}, {cx + half / 2 + 1, cy - half}, {cx + half / 2 + 1, cy + half}});
  else
    canvas.Polygon({{cx + half / 2, cy}, {cx - half / 2 - 1, cy - half}, {cx - half / 2 - 1, cy + half}});
}

void SetFontLook(Canvas& canvas, const Font& base, TColor color, bool bold) {
  Font font = base;
  font.color = color;
  // Other weights are reduced to these two, in a copy of the base font.
  font.weight = bold ? 700 : 400;
  canvas.SetFont(font);
}

}  // namespace

void TScCalendar::Paint(Canvas& canvas, bool focusCues) const {
  const TFrameStyleEx outer = BorderOuter();
  const bool flat = outer == fsFlat || outer == fsFlatBold || outer == fsFlatRounded;
  // Themes are off: the panel's own border and fill.
  PaintPanel(canvas, *this);
  CalcAreas();
  canvas.SetBkMode(BkMode::Transparent);
  const Font& font = GetFont();
  const TColor color = Color();

  if (Has(ceYear) || Has(ceMonth)) {
    // Without days the title stands directly on the panel, with no band behind it.
    if (showDays_) {
      Rect header = areas_[caYear];
      if (!flat) header = PaintBorder(canvas, header, fsPopup);
      canvas.SetBrush({buttonColor_, BrushStyle::Solid});
      canvas.FillRect(header);
    }
    if (Has(ceArrows)) {
      PaintMonthArrow(canvas, areas_[caPrevMonth], true, font.height);
      PaintMonthArrow(canvas, areas_[caNextMonth], false, font.height);
    }
    SetFontLook(canvas, font, buttonFontColor_, font.weight >= 700);
    canvas.SetBrush({buttonColor_, BrushStyle::Clear});
    DrawCenteredText(canvas, TitleText(), areas_[caYear]);
  }
  if (!showDays_) return;

  const unsigned textFlags = drawtext::kRight | drawtext::kVCenter | drawtext::kSingleLine | drawtext::kNoPrefix;
  const bool anyButton = Has(ceTodayButton) || Has(ceClearButton);
  canvas.SetFont(font);
  if (Has(ceTodayButton))
    DrawPopupButton(canvas, areas_[caTodayButton], TodayCaption(), buttonColor_, buttonFontColor_, true,
                    pressedArea_ == caTodayButton && overArea_ == caTodayButton, themeAware_);
  if (Has(ceClearButton))
    DrawPopupButton(canvas, areas_[caClearButton], ClearCaption(), buttonColor_, buttonFontColor_, true,
                    pressedArea_ == caClearButton && overArea_ == caClearButton, themeAware_);
  canvas.SetBkMode(BkMode::Transparent);

  // The left end for the horizontal lines: they start at the week numbers' vertical line if there
  // is one, so that they meet it.
  const int lineLeft = Has(ceWeekNumbers)  ? areas_[caWeekNumbers].right - 5
                       : Has(ceDaysOfWeek) ? areas_[caDaysOfWeek].left
                                           : areas_[caDays].left;
  if (Has(ceDaysOfWeek)) {
    const Rect& names = areas_[caDaysOfWeek];
    const Font small = DayNameFont();
    SetFontLook(canvas, small, colors_.DaysOfWeek(), small.weight >= 700);
    canvas.SetBrush({color, BrushStyle::Clear});
    for (int i = 0; i < 7; ++i) {
      Rect cell{names.left + i * cellSize_.cx, names.top - 1, names.left + i * cellSize_.cx + cellSize_.cx - 2,
                names.top - 1 + cellSize_.cy};
      canvas.DrawText(DayNameForColumn(i, cell.Width()), cell, textFlags);
    }
    DrawHorzLine(canvas, Has(ceWeekNumbers) ? lineLeft : names.left, names.right, names.top - 1 + cellSize_.cy);
  }

  std::uint32_t mask = 0, prevMask = 0, nextMask = 0;
  DoGetBoldDays(viewDate_.year(), viewDate_.month(), mask);
  // The neighbouring months are asked about just when their days are shown, so one paint calls
  // OnGetBoldDays once or three times.
  if (Has(ceFillDays)) {
    const QDate prev = viewDate_.addMonths(-1);
    const QDate next = viewDate_.addMonths(1);
    DoGetBoldDays(prev.year(), prev.month(), prevMask);
    DoGetBoldDays(next.year(), next.month(), nextMask);
  }
  const Rect& weeks = areas_[caWeekNumbers];
  if (Has(ceWeekNumbers)) DrawVertLine(canvas, weeks.top, weeks.bottom, weeks.right - 5);

  const Rect& days = areas_[caDays];
  for (int row = 0; row < 6; ++row) {
    const int top = days.top - 1 + row * cellSize_.cy;
    for (int col = 0; col < 7; ++col) {
      const QDate d = firstDateInGrid_.addDays(row * 7 + col);
      const bool shownMonth = d.month() == viewDate_.month() && d.year() == viewDate_.year();
      if (!shownMonth && !Has(ceFillDays)) continue;
      const Rect cell{days.left + col * cellSize_.cx, top, days.left + col * cellSize_.cx + cellSize_.cx - 2,
                      top + cellSize_.cy};
      // The text is right-aligned in a cell two pixels narrower than the column step. Fills and
      // frames use the full step, which is the same rectangle DateAtPoint tests.
      const Rect wide{cell.left, cell.top, cell.right + 2, cell.bottom};
      TColor back = color;
      TColor fore = shownMonth ? colors_.Days() : colors_.FillDays();
      bool bold = false;
      if (DoGetDayFormat(d, back, fore, bold)) {
        // The handler decides; the bold masks are not applied.
      } else {
        // viewDate_ is the first of the month, so an earlier fill day belongs to the previous
        // month and the others to the next.
        const std::uint32_t m = shownMonth ? mask : (d < viewDate_ ? prevMask : nextMask);
        bold = (m >> (d.day() - 1)) & 1u;
      }
      // Compared as resolved RGB, so a system colour and its equal plain value count as the same
      // and need no fill.
      if (ColorToRGB(back) != ColorToRGB(color)) {
        canvas.SetBrush({back, BrushStyle::Solid});
        canvas.FillRect(wide);
      }
      // Comes after the day's own format, so the selection's colours win while bold stays. A null
      // date_ matches no cell.
      if (d == date_) {
        canvas.SetBrush({colors_.SelectedDateBack(), BrushStyle::Solid});
        canvas.FillRect(wide);
        fore = colors_.SelectedDateFore();
        if (focused_ && focusCues) PaintDottedFrame(canvas, wide);
      }
      SetFontLook(canvas, font, fore, bold);
      canvas.SetBrush({back, BrushStyle::Clear});
      Rect text = cell;
      canvas.DrawText(std::to_string(d.day()), text, textFlags);
      // Drawn last so that the frame stays visible over the selection; the clear brush leaves the
      // number intact.
      if (d == today_ && colors_.TodaysDateFrame() != clNone) {
        canvas.SetPen({colors_.TodaysDateFrame(), 1, PenStyle::Solid});
        canvas.SetBrush({color, BrushStyle::Clear});
        canvas.Rectangle(wide);
      }
    }
    if (Has(ceWeekNumbers)) {
      SetFontLook(canvas, font, colors_.DaysOfWeek(), false);
      canvas.SetBrush({color, BrushStyle::Clear});
      Rect r{weeks.left, top, weeks.right - 5, top + cellSize_.cy};
      canvas.DrawText(std::to_string(WeekNumberOfRow(row)), r,
                      drawtext::kCenter | drawtext::kVCenter | drawtext::kSingleLine | drawtext::kNoPrefix);
    }
  }
  if (anyButton) DrawHorzLine(canvas, lineLeft, days.right, days.bottom - 1);
}

}  // namespace vandrel
