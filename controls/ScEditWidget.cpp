/*
 * Joins Qt's line edit to the edit state it owns and keeps the two in step. Typing reaches the
 * state through textChanged, and the state's changes come back through Invalidate, which writes
 * text, limit, colours and margins into the line edit. The syncing_ flag stops either direction
 * from echoing into the other. Key, mouse and focus events are offered to the state's rules before
 * or around Qt's own handling.
 */
#include "controls/ScEditWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScEdit::TScEdit(QWidget* parent, const QString& name) : TScEdit(parent, name, std::make_unique<TScCustomEdit>()) {}

TScEdit::TScEdit(QWidget* parent, const QString& name, std::unique_ptr<TScCustomEdit> state)
    : QLineEdit(parent), state_(std::move(state)) {
  setObjectName(name);
  Init();
}

// Detaches the state from the widget first, so it has no host to call while the members are
// destroyed.
TScEdit::~TScEdit() { state_->SetHost(nullptr); }

void TScEdit::Init() {
  setFrame(false);
  setMouseTracking(true);
  state_->Sender = this;
  state_->SetHost(this);
  state_->FocusNext = [this] { focusNextChild(); };
  // SetText puts the state's caret at the end, so the line edit's real caret position is written
  // over it afterwards. Changes made by Invalidate itself are skipped.
  QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (syncing_) return;
    state_->SetText(text.toStdString());
    state_->SetSel(cursorPosition(), 0);
  });
  Invalidate();
}

void TScEdit::Invalidate() {
  if (syncing_) return;
  syncing_ = true;
  const QString text = QString::fromStdString(state_->Text());
  // The text is written only when it differs, because setText moves the caret and clears the undo
  // history, which would disturb normal typing.
  if (QLineEdit::text() != text) {
    QLineEdit::setText(text);
    setCursorPosition(state_->SelStart());
  }
  // Setting the limit re-sets the line edit's text (and drops its selection).
  if (maxLength() != state_->EffectiveMaxLength()) setMaxLength(state_->EffectiveMaxLength());
  setReadOnly(state_->ReadOnly());
  setAlignment(state_->Alignment() == taCenter         ? Qt::AlignHCenter | Qt::AlignVCenter
               : state_->Alignment() == taRightJustify ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
  setPlaceholderText(state_->HintShown() ? QString::fromStdString(state_->TextHint()) : QString());
  QPalette p = palette();
  p.setColor(QPalette::Base, ToQColor(state_->Color()));
  p.setColor(QPalette::Window, ToQColor(state_->Color()));
  setPalette(p);
  // The margins confine Qt's text to EditRect: 2 pixels on the left, and on the right 2 plus the
  // button strip while it is shown.
  const Rect r = state_->EditRect(width(), height());
  setTextMargins(r.left, 0, width() - r.right, 0);
  syncing_ = false;
  update();
}

void TScEdit::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before the base class opens its own; a widget can have
    // just one active painter at a time.
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(state_->Color()));
  }
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  QtCanvas canvas(&painter);
  // The frame and button go on last, over Qt's drawing, and without the interior fill, which would
  // cover the text.
  state_->PaintFrame(canvas, width(), height(), false);
}

void TScEdit::keyPressEvent(QKeyEvent* event) {
  if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) && !state_->ClipboardEditAllowed()) {
    state_->InvalidKeyPressed();
    return;
  }
  // The state's rules look at the selection as the line edit has it.
  syncing_ = true;
  // syncing_ is set here so that SetSel's call to Invalidate returns at once and leaves the line
  // edit untouched while its selection is copied.
  if (hasSelectedText())
    state_->SetSel(selectionStart(), static_cast<int>(selectedText().toStdU32String().size()));
  else
    state_->SetSel(cursorPosition(), 0);
  syncing_ = false;
  int key = event->key();
  state_->KeyDown(key, event->modifiers());
  // KeyDown sets the key to 0 once it is used, as with Alt+Down on a drop button; Qt must not see
  // it then.
  if (key == 0) return;
  const std::u32string chars = event->text().toStdU32String();
  // Keys that give no single character, and those with Ctrl or Alt, go to Qt without passing
  // KeyPress.
  if (chars.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  char32_t ch = chars[0];
  const char32_t typed = ch;
  if (!state_->KeyPress(ch) || ch == 0) return;
  // An unchanged character keeps Qt's normal handling. If a handler turned "a" into "A", the event
  // still carries "a", so the new character is inserted directly; a replacement below 32 is
  // dropped.
  if (ch == typed) {
    QLineEdit::keyPressEvent(event);
  } else if (ch >= 32) {
    insert(QString::fromStdU32String(std::u32string(1, ch)));
  }
}

void TScEdit::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (state_->OverButton(p.x(), p.y(), width(), height())) {
    // Any press on the button strip is kept from the line edit, so it does not move the caret, but
    // just the left button drops down. Focus is taken first so the enter handling has run by then.
    if (event->button() == Qt::LeftButton) {
      if (!hasFocus()) setFocus(Qt::MouseFocusReason);
      state_->DropDownClick();
    }
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void TScEdit::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  setCursor(state_->OverButton(p.x(), p.y(), width(), height()) ? Qt::ArrowCursor : Qt::IBeamCursor);
  QLineEdit::mouseMoveEvent(event);
}

void TScEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  Fire(OnDblClick, this);
}

void TScEdit::TakeFocusBack() {
  regaining_ = true;
  // Waits for the event loop, so the focus change in progress can finish first. By then the state
  // may no longer count as focused, in which case the flag is cleared and the focus stays where it
  // went.
  QTimer::singleShot(0, this, [this] {
    if (state_->Focused())
      setFocus(Qt::OtherFocusReason);
    else
      regaining_ = false;
  });
}

void TScEdit::focusInEvent(QFocusEvent* event) {
  // The state never left, so coming back skips both Enter and OnEnter.
  if (regaining_) {
    regaining_ = false;
    QLineEdit::focusInEvent(event);
    return;
  }
  state_->Enter();
  QLineEdit::focusInEvent(event);
  Fire(OnEnter, this);
}

void TScEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  state_->Exit();
  // A control that refuses to be left (a value out of range, a date it
  // cannot take) stays focused and has taken the focus back: no exit event.
  if (state_->Focused()) return;
  Fire(OnExit, this);
}

void TScEdit::enterEvent(QEnterEvent* event) {
  QLineEdit::enterEvent(event);
  state_->MouseEnter();
}

void TScEdit::leaveEvent(QEvent* event) {
  QLineEdit::leaveEvent(event);
  state_->MouseLeave();
}

void TScEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) state_->SetEnabled(isEnabled());
}

AutomationResult TScEdit::SetValue(const QString& value) {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  if (state_->ReadOnly()) return AutomationResult::Error(QStringLiteral("read-only"));
  // Replaces everything by the same route as typed text, so the line break and length rules apply
  // and OnChange fires on a change. An empty value clears the edit.
  state_->SelectAll();
  state_->ReplaceSelection(value.toStdString());
  return AutomationResult::Ok();
}

AutomationResult TScEdit::Get(const QString& property) {
  if (property == QLatin1String("text")) return AutomationResult::Ok(QString::fromStdString(state_->Text()));
  return AutomationTarget::Get(property);
}

}  // namespace vandrel
