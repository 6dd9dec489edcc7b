/*
 * Ties the date-time edit to its window: focus handling, the clock and calendar drop-downs, and
 * the values automation reads. The state object asks for a drop-down through callbacks hooked up
 * in the constructor. Each one opens a popup panel, copies the edit's settings to the control
 * inside, and hands an accepted result back to the state once the panel has closed. The edit's
 * enter and exit handlers are detached meanwhile, so opening a drop-down does not fire them.
 */
#include "controls/ScDateTimeEditWidget.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

#include "controls/ScMonthCalendarWidget.h"
#include "controls/ScPopups.h"
#include "controls/ScTimePickerWidget.h"

namespace vandrel {

// The state object is handed to TScEdit; edit_ is a plain pointer to that same object under its
// real type, not a second owner.
TScDateTimeEdit::TScDateTimeEdit(QWidget* parent, const QString& name)
    : TScEdit(parent, name, std::make_unique<TScCustomDateTimeEdit>()),
      edit_(static_cast<TScCustomDateTimeEdit*>(&State())) {
  edit_->TakeFocusBack = [this] {
    // Queued: the focus is still on its way to the other control.
    QPointer<TScDateTimeEdit> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->isEnabled() && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
    });
  };
  edit_->ShowClock = [this] { RunClock(); };
  edit_->ShowCalendar = [this] { RunCalendar(); };
}

namespace {

// Detaches the edit's OnEnter and OnExit while a drop-down runs.
class DetachedFocusEvents {
 public:
  explicit DetachedFocusEvents(TScEdit& edit)
      : edit_(edit), onEnter_(std::move(edit.OnEnter)), onExit_(std::move(edit.OnExit)) {
    // A moved-from handler is not guaranteed to be empty, so both are cleared outright.
    edit.OnEnter = nullptr;
    edit.OnExit = nullptr;
  }
  ~DetachedFocusEvents() {
    // A handler assigned while the drop-down ran is overwritten here.
    edit_.OnEnter = std::move(onEnter_);
    edit_.OnExit = std::move(onExit_);
  }
  DetachedFocusEvents(const DetachedFocusEvents&) = delete;
  DetachedFocusEvents& operator=(const DetachedFocusEvents&) = delete;

 private:
  TScEdit& edit_;
  NotifyEvent onEnter_;
  NotifyEvent onExit_;
};

// The popup control's look taken from the edit.
void StylePopupControl(const TScCustomDateTimeEdit& edit, TScCustomPanel& control) {
  control.SetColor(edit.Color());
  const FrameModel& f = edit.Frame();
  // A bold flat frame counts even when it is hidden or themes are on; a plain flat one needs a
  // visible frame and themes off. Otherwise the popup keeps its own border.
  if ((f.FrameVisible && !edit.UseThemes() && f.FrameStyle == fsFlat) || f.FrameStyle == fsFlatBold) {
    control.SetBorderOuter(fsFlat);
    control.SetFlatColor(f.FrameColor);
  }
}

}  // namespace

void TScDateTimeEdit::RunClock() {
  if (!parentWidget()) return;
  // Declared before the panel and so destroyed after it: the handlers stay detached while
  // ClockPicked runs and while the panel goes away.
  DetachedFocusEvents detached(*this);
  TScPopupPanel panel(parentWidget(), objectName() + QStringLiteral("ClockPanel"));
  panel.setFont(font());
  auto* clock = new TScTimePicker(&panel, QStringLiteral("Clock"));
  TScCustomTimePicker& picker = clock->Picker();
  picker.IsPopup = true;
  picker.SetFont(CanvasFontOf(font(), picker.GetFont()));
  picker.SetThemeAware(edit_->UseThemes());
  StylePopupControl(*edit_, picker);
  picker.SetButtonColor(edit_->PopupButtonColor());
  picker.SetButtonFontColor(edit_->PopupButtonFontColor());
  picker.SetCaptionAM(edit_->CaptionAM());
  picker.SetCaptionPM(edit_->CaptionPM());
  picker.SetCaptionSet(edit_->CaptionSet());
  picker.SetTime(edit_->Time());
  picker.SetClockFaceColors(edit_->ClockFaceColors());
  picker.SetFormat(edit_->Format().toStdString());
  picker.SetShowSetButton(true);
  picker.SetShowHowToUseHint(edit_->ShowHowToUseHint());
  picker.SetHowToUseMsg(edit_->HowToUseMsg());
  picker.SetRestrictMinutes(edit_->RestrictMinutes());
  picker.OnSetBtnClick = [&panel](QObject*) { panel.Close(); };
  clock->resize(clock->sizeHint());
  clock->show();
  // The clock is the panel's child, so its time must be read before the panel leaves scope.
  // Without acceptance the edit keeps its time.
  if (panel.Popup(this)) edit_->ClockPicked(picker.Time());
}

void TScDateTimeEdit::RunCalendar() {
  if (!parentWidget()) return;
  DetachedFocusEvents detached(*this);
  TScPopupPanel panel(parentWidget(), objectName() + QStringLiteral("CalendarPanel"));
  panel.setFont(font());
  auto* widget = new TScCalendarWidget(&panel, QStringLiteral("Calendar"));
  TScCalendar& calendar = widget->Calendar();
  calendar.SetLocaleSettings(ScLocaleSettings());
  calendar.IsPopup = true;
  calendar.SetFont(CanvasFontOf(font(), calendar.GetFont()));
  calendar.SetThemeAware(edit_->UseThemes());
  StylePopupControl(*edit_, calendar);
  calendar.SetButtonColor(edit_->PopupButtonColor());
  calendar.SetButtonFontColor(edit_->PopupButtonFontColor());
  calendar.SetElements(edit_->CalendarElements());
  calendar.SetFirstDayOfWeek(edit_->FirstDayOfWeek());
  calendar.SetCaptionTodayBtn(edit_->CaptionTodayBtn());
  calendar.SetCaptionClearBtn(edit_->CaptionClearBtn());
  // The edit's own handlers serve the drop-down calendar, so bold days, day formats and week
  // numbers follow the same rules there.
  calendar.OnGetBoldDays = edit_->OnGetBoldDays;
  calendar.OnGetDayFormat = edit_->OnGetDayFormat;
  calendar.OnGetWeekNumber = edit_->OnGetWeekNumber;
  calendar.OnViewDateChange = edit_->OnViewDateChange;
  calendar.SetMinDate(DateTimeToDate(edit_->MinDate()));
  calendar.SetMaxDate(DateTimeToDate(edit_->MaxDate()));
  calendar.SetCalendarColors(edit_->CalendarColors());
  calendar.SetDate(edit_->CalendarStartDate());
  calendar.OnClick = [&panel](QObject*) { panel.Close(); };
  widget->show();
  // ClearClicked goes along with the date, so the state need not infer a cleared calendar from the
  // date alone.
  if (panel.Popup(this)) edit_->CalendarPicked(DateToDateTime(calendar.Date()), calendar.ClearClicked);
}

void TScDateTimeEdit::focusInEvent(QFocusEvent* event) {
  // Still focused means the exit was never completed, so only Qt's part runs and TScEdit's entry
  // handling is not repeated.
  if (edit_->Focused()) {
    QLineEdit::focusInEvent(event);
    return;
  }
  TScEdit::focusInEvent(event);
}

void TScDateTimeEdit::focusOutEvent(QFocusEvent* event) {
  // Skipping TScEdit's handler leaves edit_ as it was; if it counted as focused, the return takes
  // the short way through focusInEvent.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
    QLineEdit::focusOutEvent(event);
    return;
  }
  TScEdit::focusOutEvent(event);
}

AutomationResult TScDateTimeEdit::Get(const QString& property) {
  if (property == QLatin1String("time"))
    return AutomationResult::Ok(DateTimeToTime(edit_->DateTime()).toString(QStringLiteral("HH:mm")));
  if (property == QLatin1String("date")) {
    // An edit without a valid date answers with success and an empty string, not with an error.
    const QDate date = DateTimeToDate(edit_->DateTime());
    return AutomationResult::Ok(date.isValid() ? date.toString(Qt::ISODate) : QString());
  }
  return TScEdit::Get(property);
}

}  // namespace vandrel
