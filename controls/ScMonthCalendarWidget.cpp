/*
 * Ties the calendar's state object to Qt. Events go into the state as plain calls, and the state
 * answers through callbacks that the constructor installs for focus, size, the month menu and the
 * year spinner. The spinner is a child widget laid over the calendar that sends its steps back to
 * the same state. Automation calls work on that state too.
 */
#include "controls/ScMonthCalendarWidget.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

#include "controls/ScKeyboardCues.h"

namespace vandrel {

// ---- TScYearSpinner ----

TScYearSpinner::TScYearSpinner(TScCalendarWidget& calendar, const QString& name)
    : TScSpinnerWidget(&calendar, name), calendar_(calendar) {
  setFocusPolicy(Qt::ClickFocus);  // never in the tab order
  setVisible(false);
  // Only a starting range: each showing of the spinner replaces it with the limits from its
  // placement.
  State().SetMin(0);
  State().SetMax(9999);
  State().SetShowFocusRect(false);
  // Steps reach the calendar as relative amounts, not as the spinner's own number.
  State().OnIncrement = [this](QObject*, int amount) { calendar_.Calendar().YearIncrement(amount); };
  State().OnDecrement = [this](QObject*, int amount) { calendar_.Calendar().YearDecrement(amount); };
}

void TScYearSpinner::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: calendar_.Calendar().HideYearSpinner(); return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_C: return;
    default: TScSpinnerWidget::keyPressEvent(event);
  }
}

// The event's reason is not looked at, so switching to another window closes the spinner just as a
// click elsewhere does.
void TScYearSpinner::focusOutEvent(QFocusEvent* event) {
  TScSpinnerWidget::focusOutEvent(event);
  calendar_.Calendar().HideYearSpinner();
}

// ---- TScCalendarWidget ----

TScCalendarWidget::TScCalendarWidget(QWidget* parent, const QString& name)
    : TScPanel(parent, name, std::make_unique<TScCalendar>()) {
  // The panel holds the state it was given; this is a typed pointer to the same object and owns
  // nothing.
  calendar_ = static_cast<TScCalendar*>(&State());
  TScCalendar& c = *calendar_;
  c.Sender = this;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  resize(147, 159);
  c.SetSize(147, 159);

  menu_ = new QMenu(this);
  menu_->setObjectName(name + "MonthMenu");
  const TScLocaleSettings& settings = c.LocaleSettings();
  // Months count from 1 but the names from 0, so month 12 reads entry 11. A list too short for a
  // month falls back to the C locale's English name.
  for (int month = 1; month <= 12; ++month) {
    const QString caption = month - 1 < settings.longMonthNames.size()
                                ? settings.longMonthNames[month - 1]
                                : QLocale::c().monthName(month, QLocale::LongFormat);
    QAction* item = menu_->addAction(caption);
    item->setCheckable(true);
    item->setData(month);
    QObject::connect(item, &QAction::triggered, this, [this, month] { calendar_->MonthMenuClick(month); });
  }
  spinner_ = new TScYearSpinner(*this, name + "YearSpinner");

  // Qt remembers setFocus on a hidden widget and applies it at the next show, so a request counts
  // only while the widget is visible.
  c.TakeFocusRequest = [this] {
    if (isVisible() && isEnabled() && !hasFocus()) setFocus(Qt::MouseFocusReason);
  };
  c.AutoSizeRequest = [this](Size natural) { ApplyNaturalSize(natural); };
  c.ShowMonthMenuRequest = [this](int x, int y, int checkedMonth) {
    for (QAction* item : menu_->actions()) item->setChecked(item->data().toInt() == checkedMonth);
    menu_->popup(mapToGlobal(QPoint(x, y)));
  };
  c.ShowYearSpinnerRequest = [this](const CalendarYearSpinnerPlacement& p) {
    TScSpinner& s = spinner_->State();
    // The check is off while the two limits change, so no half-updated range is enforced. It is
    // set again before SetValue, so the new value meets the new rule.
    s.SetCheckRange(false);
    s.SetMin(p.min);
    s.SetMax(p.max);
    s.SetCheckRange(p.checkRange);
    s.SetValue(p.value);
    spinner_->setGeometry(p.rect.left, p.rect.top, p.rect.Width(), p.rect.Height());
    spinner_->show();
    spinner_->raise();
    // Focus comes last, once the spinner is shown and on top, because losing it is what closes the
    // spinner.
    spinner_->setFocus(Qt::OtherFocusReason);
  };
  c.HideYearSpinnerRequest = [this] { spinner_->hide(); };
  ApplyNaturalSize(c.NaturalSize());
  c.CreateWnd();
}

// The state lives in the base part and outlasts this one. The callbacks capture this and use the
// menu and spinner, so they are cleared before the base destructor runs.
TScCalendarWidget::~TScCalendarWidget() {
  calendar_->TakeFocusRequest = nullptr;
  calendar_->AutoSizeRequest = nullptr;
  calendar_->ShowMonthMenuRequest = nullptr;
  calendar_->ShowYearSpinnerRequest = nullptr;
  calendar_->HideYearSpinnerRequest = nullptr;
}

// Qt takes no negative minimum size, hence the clamp to 0. Without AutoSize the widget may stay
// larger than the natural size.
void TScCalendarWidget::ApplyNaturalSize(Size natural) {
  setMinimumSize(std::max(0, natural.cx), std::max(0, natural.cy));
  if (calendar_->AutoSize()) resize(natural.cx, natural.cy);
}

void TScCalendarWidget::paintEvent(QPaintEvent*) {
  // The size is handed over again so that painting does not depend on an earlier resize event.
  calendar_->SetSize(width(), height());
  const bool cues = ScKeyboardCues::For(this).ShowFocusRects();
  PaintThroughBitmap(*this, ParentColor(), [this, cues](Canvas& canvas) { calendar_->Paint(canvas, cues); });
}

void TScCalendarWidget::resizeEvent(QResizeEvent* event) {
  TScPanel::resizeEvent(event);
  calendar_->SetSize(width(), height());
}

void TScCalendarWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  calendar_->MouseDown(event->button(), p.x(), p.y());
}

void TScCalendarWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  calendar_->MouseMove(p.x(), p.y());
}

void TScCalendarWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  calendar_->MouseUp(event->button(), p.x(), p.y());
}

void TScCalendarWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // The double click's second press acts as a press as well.
  mousePressEvent(event);
  // Qt sends press, release, double click, release. The state therefore gets a second MouseDown
  // first and DblClick after it, for the left button only.
  if (event->button() == Qt::LeftButton) calendar_->DblClick();
}

void TScCalendarWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  calendar_->MouseLeave();
}

void TScCalendarWidget::keyPressEvent(QKeyEvent* event) {
  // Alt with a character is offered to DialogChar first. UTF-32 makes a character of two UTF-16
  // units count as one; a text of several characters, or one DialogChar declines, goes on to
  // KeyDown.
  if ((event->modifiers() & Qt::AltModifier) && !event->text().isEmpty()) {
    const std::u32string chars = event->text().toStdU32String();
    if (chars.size() == 1 && calendar_->DialogChar(chars[0])) return;
  }
  calendar_->KeyDown(event->key(), event->modifiers());
}

void TScCalendarWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  calendar_->Enter();
}

void TScCalendarWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  calendar_->Exit();
}

// ISO is tried before the locale's form, so "2024-03-05" means 5 March whatever the user's date
// order is. Blank text clears the date, and a date the calendar refuses by throwing comes back as
// an error result.
AutomationResult TScCalendarWidget::SetValue(const QString& value) {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  if (value.trimmed().isEmpty()) {
    calendar_->ClearDate();
    return AutomationResult::Ok();
  }
  QDate date = QDate::fromString(value.trimmed(), Qt::ISODate);
  if (!date.isValid() && !(ParseDateText(value, date, calendar_->LocaleSettings()) && date.isValid()))
    return AutomationResult::Error(QStringLiteral("not a date: %1").arg(value));
  try {
    calendar_->SetDate(date);
  } catch (const EScCalendarError& e) {
    return AutomationResult::Error(QString::fromStdString(e.what()));
  }
  return AutomationResult::Ok();
}

// An invalid QDate gives an empty text, which is also what SetValue takes to clear the date.
AutomationResult TScCalendarWidget::Get(const QString& property) {
  if (property.isEmpty() || property == QLatin1String("date") || property == QLatin1String("value"))
    return AutomationResult::Ok(calendar_->Date().toString(Qt::ISODate));
  if (property == QLatin1String("viewdate")) return AutomationResult::Ok(calendar_->ViewDate().toString(Qt::ISODate));
  return TScPanel::Get(property);
}

AutomationResult TScCalendarWidget::Click() {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  Fire(calendar_->OnClick, this);
  return AutomationResult::Ok();
}

}  // namespace vandrel
