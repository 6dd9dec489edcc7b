/*
 * Puts the picker's state on screen: a QDateTimeEdit for typing, placed inside a frame and drop
 * button that the state paints, and a popup panel of month calendars. Values flow both ways
 * between state_ and the editor; settingEditor_ marks writes made from here, so that they are not
 * taken for the user's edits. The state answers through Invalidate and the request callbacks.
 * Opening the drop-down builds the calendars afresh, runs the panel and then stores the chosen
 * day. The editor can be replaced during the widget's life, so reach it through editor_ and allow
 * for null.
 */
#include "controls/ScDateTimePickerWidget.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

#include "controls/ScMonthCalendarWidget.h"
#include "controls/ScPopups.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScDateTimePicker::TScDateTimePicker(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  // Paint fills the whole area before anything else, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  resize(186, 21);
  state_.Sender = this;
  state_.SetSize(width(), height());
  state_.SetHost(this);
  state_.ApplyFormatRequest = [this](const QString& format) {
    if (!editor_) return;
    settingEditor_ = true;
    editor_->setDisplayFormat(format);
    // The value is written again after the pattern, so the editor shows the state's value and not
    // one adjusted to the new sections.
    editor_->setDateTime(state_.DateTime());
    settingEditor_ = false;
  };
  state_.SendCalColorRequest = [this](int index, TColor color) {
    // Kept just for SentCalColor to report; the calendars take their colours from the state when
    // the drop-down is built.
    if (index >= 0 && index < static_cast<int>(sentColors_.size())) sentColors_[static_cast<size_t>(index)] = color;
  };
  state_.RecreateRequest = [this] { RecreateWnd(); };
  panel_ = new TScPopupPanel(this, name + "DropDown");
  panel_->SetAlignment(taLeftJustify);
  // The callbacks must be in place by now: CreateWnd sends the colours and the pattern through
  // them, and the pattern needs an editor to land on.
  CreateEditor();
  state_.CreateWnd();
}

TScDateTimePicker::~TScDateTimePicker() {
  // state_ is a member and outlives this body, so it is cut off first and cannot call into a
  // widget that is being taken apart.
  state_.ApplyFormatRequest = nullptr;
  state_.SendCalColorRequest = nullptr;
  state_.RecreateRequest = nullptr;
  state_.SetHost(nullptr);
  DestroyEditor();
}

void TScDateTimePicker::DestroyEditor() {
  // Unhook before deleting: a widget being destroyed still sends focus and
  // hide events, and the filter must not look at a half-destroyed editor.
  QDateTimeEdit* old = editor_.data();
  editor_ = nullptr;
  if (!old) return;
  old->removeEventFilter(this);
  QObject::disconnect(old, nullptr, this, nullptr);
  delete old;
}

void TScDateTimePicker::CreateEditor() {
  editor_ = new QDateTimeEdit(this);
  editor_->setObjectName(objectName() + "Editor");
  editor_->setFrame(false);
  editor_->setCalendarPopup(false);
  editor_->installEventFilter(this);
  // The editor takes the keyboard focus for the whole widget, which is why eventFilter watches it
  // for entering and leaving.
  setFocusProxy(editor_);
  QObject::connect(editor_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
    if (!settingEditor_) state_.SetDateTime(value);
  });
  settingEditor_ = true;
  editor_->setDisplayFormat(state_.DisplayFormat());
  editor_->setDateTime(state_.DateTime());
  settingEditor_ = false;
  PlaceEditor();
  ApplyEditorColors();
  editor_->show();
}

void TScDateTimePicker::RecreateWnd() {
  state_.DestroyWnd();
  // The focus has to be read before the old editor is deleted; the new one would otherwise come up
  // without it.
  const bool focused = editor_ && editor_->hasFocus();
  DestroyEditor();
  CreateEditor();
  state_.CreateWnd();
  if (focused) editor_->setFocus(Qt::OtherFocusReason);
  update();
}

void TScDateTimePicker::PlaceEditor() {
  if (!editor_) return;
  // EditRect works from the size stored in the state, so that must be brought up to date first.
  state_.SetSize(width(), height());
  const Rect r = state_.EditRect();
  editor_->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
  // The time (and a date in up-down mode) steps with spin arrows; the date
  // combo has the drop button instead.
  editor_->setButtonSymbols(state_.CanDropDown() ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
}

void TScDateTimePicker::ApplyEditorColors() {
  if (!editor_) return;
  QPalette palette = editor_->palette();
  palette.setColor(QPalette::Base, ToQColor(state_.Color()));
  palette.setColor(QPalette::Window, ToQColor(state_.Color()));
  palette.setColor(QPalette::Text, ToQColor(clWindowText));
  editor_->setPalette(palette);
  editor_->setAutoFillBackground(true);
}

void TScDateTimePicker::Invalidate() {
  update();
  if (!editor_) return;
  ApplyEditorColors();
  PlaceEditor();
  // After a user's edit both sides already agree and nothing is written, so the cursor and
  // selection in the editor are not disturbed.
  if (editor_->dateTime() != state_.DateTime()) {
    settingEditor_ = true;
    editor_->setDateTime(state_.DateTime());
    settingEditor_ = false;
  }
}

void TScDateTimePicker::paintEvent(QPaintEvent*) {
  state_.SetSize(width(), height());
  PaintThroughBitmap(*this, state_.Color(), [this](Canvas& canvas) { state_.Paint(canvas); });
}

void TScDateTimePicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceEditor();
}

void TScDateTimePicker::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    state_.SetEnabled(isEnabled());
    ApplyEditorColors();
    update();
  }
}

void TScDateTimePicker::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const Rect button = state_.ButtonRect();
  // ButtonRect ends 2 pixels above the bottom edge; adding them back makes the strip clickable
  // down to the edge. Without a drop button the rectangle is empty and no point passes the test.
  if (event->button() == Qt::LeftButton && p.x() >= button.left && p.x() < button.right && p.y() >= button.top &&
      p.y() < button.bottom + 2) {
    DropDown();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TScDateTimePicker::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  state_.MouseEnter();
}

void TScDateTimePicker::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  state_.MouseLeave();
}

bool TScDateTimePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    switch (event->type()) {
      case QEvent::FocusIn: state_.Enter(); break;
      case QEvent::FocusOut: state_.Exit(); break;
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
          // A date combo swallows the key even when the drop-down was dismissed without a choice.
          // For a time or up-down picker it goes on to the editor.
          if (DropDown() || state_.CanDropDown()) return true;
        }
        break;
      }
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

std::vector<TScCalendarWidget*> TScDateTimePicker::PrepareDropDown() {
  // A copy of the list, because deleting a child changes the panel's own. Calendars of the
  // previous drop-down live until this point, so a click handler that closes the panel does not
  // lose its calendar while running.
  const QObjectList children = panel_->children();
  for (QObject* child : children)
    if (auto* old = dynamic_cast<TScCalendarWidget*>(child)) delete old;
  std::vector<TScCalendarWidget*> calendars;
  if (!state_.CanDropDown()) return calendars;

  // A month's size: a calendar's natural size without week numbers, then
  // the picker's rule for the week-number column.
  TScCalendar probe;
  // Measured without week numbers, since DropDownMonthSize adds their column itself; measuring
  // with them would count it twice.
  probe.SetElements(state_.DropDownElements(false));
  const Size base = probe.NaturalSize();
  const int weekWidth = MeasureText(probe.GetFont(), " 33   ").cx;
  const Size month = state_.DropDownMonthSize(base, weekWidth);

  const Rect client = PopupClientRect(panel_->Frame(), panel_->width(), panel_->height());
  const int count = state_.DropColumns() * state_.DropRows();
  auto syncing = std::make_shared<bool>(false);
  for (int i = 0; i < count; ++i) {
    auto* calendar = new TScCalendarWidget(panel_, QStringLiteral("DropCalendar%1").arg(i + 1));
    TScCalendar& c = calendar->Calendar();
    c.SetAutoSize(false);
    state_.SetUpDropDownCalendar(c, i);
    // The grid fills row by row: with 2 columns, index 3 lands in column 1 of row 1, both counted
    // from 0.
    const int x = client.left + (i % state_.DropColumns()) * month.cx;
    const int y = client.top + (i / state_.DropColumns()) * month.cy;
    calendar->setMinimumSize(0, 0);
    calendar->setGeometry(x, y, month.cx - 4, month.cy);
    calendars.push_back(calendar);
  }
  // The months move together; a chosen day closes the drop-down.
  for (int i = 0; i < count; ++i) {
    TScCalendar& c = calendars[static_cast<size_t>(i)]->Calendar();
    // Attached in a second pass, because each handler copies the list and needs it complete. If
    // month 1 of three moves to May, month 0 gets April and month 2 gets June. The shared flag
    // stops those moves from setting off further rounds.
    c.OnViewDateChange = [calendars, i, syncing](QObject*, const QDate& view) {
      if (*syncing) return;
      *syncing = true;
      for (int j = 0; j < static_cast<int>(calendars.size()); ++j)
        if (j != i) calendars[static_cast<size_t>(j)]->Calendar().SetViewDate(view.addMonths(j - i));
      *syncing = false;
    };
    c.OnClick = [this, &c](QObject*) {
      // A click that leaves the calendar without a date still closes the panel, but chosen_ stays
      // null and the picker keeps its date.
      if (c.Date().isValid()) chosen_ = c.Date();
      panel_->Close();
    };
  }
  return calendars;
}

bool TScDateTimePicker::DropDown() {
  if (!state_.CanDropDown() || panel_->IsPopupShowing() || !isEnabled()) return false;
  PrepareDropDown();
  // Cleared before each run, so that an earlier choice is not applied again.
  chosen_ = QDate();
  state_.SetDroppedDown(true);
  update();
  // Events are handled while the panel is open and may delete this widget; members must not be
  // touched afterwards unless self is still set.
  const QPointer<TScDateTimePicker> self(this);
  const bool accepted = panel_->Popup(this);
  if (!self) return accepted;
  state_.SetDroppedDown(false);
  // SetDate keeps the time of day and fires OnChange if the day really differs.
  if (accepted && chosen_.isValid()) state_.SetDate(chosen_);
  update();
  return accepted && chosen_.isValid();
}

TColor TScDateTimePicker::SentCalColor(int index) const {
  if (index < 0 || index >= static_cast<int>(sentColors_.size())) return clNone;
  return sentColors_[static_cast<size_t>(index)];
}

AutomationResult TScDateTimePicker::SetValue(const QString& value) {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  const QString text = value.trimmed();
  const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODate);
  const QDate date = QDate::fromString(text, Qt::ISODate);
  QTime time = QTime::fromString(text, Qt::ISODateWithMs);
  // Accepts a one-digit hour too, such as 9:05.
  if (!time.isValid()) time = QTime::fromString(text, QStringLiteral("H:mm"));
  // The fullest reading wins: date with time, then date, then time. A time alone keeps the
  // picker's date. All three go through the state, so the editor follows and OnChange fires as for
  // a user's edit.
  if (dateTime.isValid())
    state_.SetDateTime(dateTime);
  else if (date.isValid())
    state_.SetDate(date);
  else if (time.isValid())
    state_.SetTime(time);
  else
    return AutomationResult::Error(QStringLiteral("not a date or time: %1").arg(value));
  return AutomationResult::Ok();
}

AutomationResult TScDateTimePicker::Get(const QString& property) {
  // The text is in the display pattern, whereas time and date below are in ISO form and do not
  // depend on the format or locale.
  if (property.isEmpty() || property == QLatin1String("value") || property == QLatin1String("text"))
    return AutomationResult::Ok(state_.Text());
  if (property == QLatin1String("time")) return AutomationResult::Ok(state_.Time().toString(Qt::ISODateWithMs));
  if (property == QLatin1String("date")) return AutomationResult::Ok(state_.Date().toString(Qt::ISODate));
  return AutomationTarget::Get(property);
}

}  // namespace vandrel
