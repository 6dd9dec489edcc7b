/*
 * Connects the clock-face picker's state to Qt events. Each mouse press, move or release first
 * gives the state the widget's current size, then passes on the point in widget coordinates, so
 * hit tests match what is on screen. Keys, focus and font changes reach the same state object,
 * which the base class owns and picker_ points to. Beside that runs the how-to-use hint, a
 * separate top-level label that pointer events show or hide and a timer checks.
 */
#include "controls/ScTimePickerWidget.h"

#include <QApplication>
#include <QCursor>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcutEvent>

#include <algorithm>

#include "controls/ScDateParse.h"
#include "controls/ScStateColors.h"

namespace vandrel {

Font CanvasFontOf(const QFont& font, Font base) {
  const QFontInfo info(font);
  base.name = info.family().toStdString();
  // When Qt reports no positive pixel size, the height already in base stays.
  if (info.pixelSize() > 0) base.height = -info.pixelSize();
  // Only two weights come out: a light 300 font, for example, becomes 400.
  base.weight = info.bold() ? 700 : 400;
  base.italic = info.italic();
  return base;
}

TScTimePicker::TScTimePicker(QWidget* parent, const QString& name)
    : TScPanel(parent, name, std::make_unique<TScCustomTimePicker>()),
      picker_(static_cast<TScCustomTimePicker*>(&State())),
      hintTimer_([this] { HintTimerTick(); }) {
  picker_->Sender = this;
  picker_->TakeFocus = [this] {
    if (isEnabled() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  };
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is held, and the hint could not follow a
  // hovering pointer.
  setMouseTracking(true);
  const Size natural = picker_->NaturalSize();
  resize(std::max(160, natural.cx), std::max(190, natural.cy));
  Realign();
}

// The label has no parent widget, so nothing else deletes it. If it was never created the pointer
// is null and the delete does nothing.
TScTimePicker::~TScTimePicker() {
  hintTimer_.Stop();
  delete hint_.data();
}

QSize TScTimePicker::sizeHint() const {
  const Size natural = picker_->NaturalSize();
  return QSize(std::max(160, natural.cx), std::max(190, natural.cy));
}

void TScTimePicker::Realign() {
  TScPanel::Realign();
  // The natural size is the smallest the picker takes.
  const Size natural = picker_->NaturalSize();
  setMinimumSize(natural.cx, natural.cy);
}

bool TScTimePicker::HintShowing() const { return hint_ && hint_->isVisible(); }

void TScTimePicker::mousePressEvent(QMouseEvent* event) {
  picker_->SetSize(width(), height());
  const QPoint p = event->position().toPoint();
  picker_->MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TScTimePicker::mouseMoveEvent(QMouseEvent* event) {
  picker_->SetSize(width(), height());
  const QPoint p = event->position().toPoint();
  if (picker_->ShowHowToUseHint()) UpdateHowToUseHint(p.x(), p.y());
  picker_->MouseMove(event->modifiers(), p.x(), p.y());
}

void TScTimePicker::mouseReleaseEvent(QMouseEvent* event) {
  picker_->SetSize(width(), height());
  const QPoint p = event->position().toPoint();
  picker_->MouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TScTimePicker::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  picker_->KeyDown(key, event->modifiers());
  // The state sets key to 0 once it has used it; other keys go on to the base class.
  if (key != 0) TScPanel::keyPressEvent(event);
}

bool TScTimePicker::event(QEvent* event) {
  // Alt and a caption's underlined letter (the dialog's accelerators).
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Handled here, before keyPressEvent is reached. Text of exactly one UTF-16 unit also means
    // the first UTF-32 character is the whole key.
    if ((key->modifiers() & Qt::AltModifier) && key->text().size() == 1 &&
        picker_->DialogChar(key->text().toStdU32String()[0]))
      return true;
  }
  if (event->type() == QEvent::FontChange) {
    // The picker measures its items in the widget's font.
    picker_->SetFont(CanvasFontOf(font(), picker_->GetFont()));
    const Size natural = picker_->NaturalSize();
    // Grows but never shrinks: at 160 by 190 with a natural size of 180 by 170, the result is 180
    // by 190.
    if (width() < natural.cx || height() < natural.cy)
      resize(std::max(width(), natural.cx), std::max(height(), natural.cy));
  }
  return TScPanel::event(event);
}

void TScTimePicker::focusInEvent(QFocusEvent* event) {
  picker_->Enter();
  TScPanel::focusInEvent(event);
}

void TScTimePicker::focusOutEvent(QFocusEvent* event) {
  picker_->Exit();
  TScPanel::focusOutEvent(event);
}

void TScTimePicker::enterEvent(QEnterEvent* event) {
  TScPanel::enterEvent(event);
  // Shows the hint on entry, without waiting for the first move.
  if (picker_->ShowHowToUseHint()) {
    const QPoint p = event->position().toPoint();
    UpdateHowToUseHint(p.x(), p.y());
  }
}

void TScTimePicker::leaveEvent(QEvent* event) {
  TScPanel::leaveEvent(event);
  HideHowToUseHint();
}

void TScTimePicker::UpdateHowToUseHint(int x, int y) {
  if (!picker_->OnFace(x, y) || QApplication::applicationState() != Qt::ApplicationActive) {
    HideHowToUseHint();
    return;
  }
  // Created on first need, then reused; hiding keeps it.
  if (!hint_) {
    hint_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    hint_->setObjectName(QStringLiteral("HowToUseHint"));
    hint_->setAutoFillBackground(true);
    QPalette p = hint_->palette();
    p.setColor(QPalette::Window, ToQColor(clInfoBk));
    p.setColor(QPalette::WindowText, ToQColor(syscolor::Value(syscolor::kInfoText)));
    hint_->setPalette(p);
    hint_->setMargin(2);
  }
  QString text = QString::fromStdString(picker_->HowToUseText());
  text.replace(u'\r', u'\n');
  if (hint_->text() != text) {
    hint_->setText(text);
    hint_->adjustSize();
  }
  const QPoint at = mapToGlobal(QPoint(0, height()));
  // Already in place, so moves across the face do not start the timer again.
  if (hint_->isVisible() && hint_->pos() == at) return;
  hint_->move(at);
  hint_->show();
  hintTimer_.Start(1000);
}

void TScTimePicker::HideHowToUseHint() {
  hintTimer_.Stop();
  if (hint_ && hint_->isVisible()) {
    hint_->hide();
    update();
  }
}

// Reads the real cursor position, which catches a pointer that has gone without a move or leave
// event arriving here.
void TScTimePicker::HintTimerTick() {
  const QPoint p = mapFromGlobal(QCursor::pos());
  if (!underMouse() || !picker_->OnFace(p.x(), p.y())) HideHowToUseHint();
}

// A disabled picker or unreadable text returns an error and leaves the time as it was.
AutomationResult TScTimePicker::SetValue(const QString& value) {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  QTime time;
  if (!ParseTimeText(value, time)) return AutomationResult::Error(QStringLiteral("not a time"));
  picker_->SetTimeOfDay(time);
  return AutomationResult::Ok();
}

AutomationResult TScTimePicker::Get(const QString& property) {
  // Always 24-hour with two digits each: five past nine in the evening gives 21:05.
  if (property == QLatin1String("time")) return AutomationResult::Ok(picker_->TimeOfDay().toString("HH:mm"));
  return TScPanel::Get(property);
}

}  // namespace vandrel
