/*
 * Connects a combo box state object, which holds the items, text and selection, to a Qt widget and
 * to the popup window that shows its list. Keys, mouse, wheel and focus events are turned into
 * calls on the state, and both windows paint from it, so neither keeps items or text of its own.
 * Opening lets the state prepare first and then builds a new popup; every way of closing ends in
 * CloseList, which reports the choice to the state. The closing_ flag is shared by both windows
 * and keeps hiding the popup from starting a second close. Automation calls act on the same state
 * as the user's input.
 */
#include "controls/ScComboBoxWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

#include "controls/ScColorComboBox.h"
#include "controls/ScFontComboBox.h"
#include "controls/ScMRUComboBox.h"
#include "controls/ScPainting.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtColor.h"
#include "platform/forms/StdDialogs.h"

namespace vandrel {

namespace {

// The list's clicks besides its own handlers. The list opens on a press on
// the control, and the release of that press lands outside the list: it is
// no click outside it, and the list stays open for the next click. A press on
// the control while the list is open closes it (as any press outside it does)
// without reaching the control, which would open it again.
class ListClicks : public QObject {
 public:
  // Made as the list opens: with the left button down, a press opened it.
  ListClicks(QWidget& list, QWidget& control)
      : QObject(&list),
        list_(list),
        control_(control),
        openingPress_(QGuiApplication::mouseButtons() & Qt::LeftButton) {
    // The list is also this object's QObject parent, so the filter lives exactly as long as the
    // popup and nobody else has to delete it.
    list.installEventFilter(this);
  }

 protected:
  // Returning true swallows the event before the list sees it; only the release that belongs to
  // the opening press is ever swallowed.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      // A new press means the opening one is over, so the release that follows counts as a real
      // click.
      openingPress_ = false;
      const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      // Qt can replay a press that closes a popup to the widget underneath; the attribute stops
      // that for this press only when it lies on the control.
      if (control_.rect().contains(control_.mapFromGlobal(at))) list_.setAttribute(Qt::WA_NoMouseReplay);
      return false;
    }
    // The first release clears the flag wherever it lands. Released over the list it passes
    // through, so pressing the button, dragging to an item and letting go picks that item.
    if (event->type() == QEvent::MouseButtonRelease && std::exchange(openingPress_, false))
      return !list_.rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    return false;
  }

 private:
  QWidget& list_;
  QWidget& control_;
  bool openingPress_;
};

}  // namespace

// ---- The list window ----

TScComboListWindow::TScComboListWindow(TScComboBoxWidgetBase& owner)
    : QWidget(&owner, Qt::Popup | Qt::FramelessWindowHint), owner_(owner) {
  setObjectName(owner.objectName() + QStringLiteral("List"));  // for the automation's queries
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The highlight starts on the current selection, or at -1 when nothing is selected.
  hot_ = owner.ComboState().ItemIndex();
}

// Maps a y position in the window to an item index, or -1 for the border and for places without an
// item. With ItemHeight 16 and TopIndex 3, y 1 to 16 gives item 3 and y 17 gives item 4. The y >=
// 1 test is needed because integer division rounds toward zero, so y 0 would also yield row 0.
int TScComboListWindow::ItemAt(int y) const {
  const TScCustomComboBox& s = owner_.ComboState();
  const int row = (y - 1) / std::max(1, s.ItemHeight());
  const int index = s.TopIndex() + row;
  return y >= 1 && row < s.DropDownCount() && index < s.Count() ? index : -1;
}

void TScComboListWindow::paintEvent(QPaintEvent*) {
  const TScCustomComboBox& s = owner_.ComboState();
  Bitmap bitmap(width(), height(), ColorToRGB(clWindow));
  {
    // The inner block ends the canvas before its image is drawn onto the window.
    QtCanvas canvas(&bitmap.Image());
    canvas.SetPen(Pen{clBlack});
    canvas.SetBrush(Brush{clWindow});
    canvas.Rectangle(Rect{0, 0, width(), height()});
    const int h = s.ItemHeight();
    for (int row = 0; row < s.DropDownCount() && s.TopIndex() + row < s.Count(); ++row) {
      const int index = s.TopIndex() + row;
      const bool selected = index == hot_;
      // Rows sit inside the one-pixel border: with height 16, row 2 spans y 33 to 49. ItemAt
      // relies on the same offset.
      const Rect item{1, 1 + row * h, width() - 1, 1 + (row + 1) * h};
      Font font = canvas.GetFont();
      font.color = selected ? syscolor::Value(syscolor::kHighlightText) : clBlack;
      canvas.SetFont(font);
      canvas.SetBrush(Brush{selected ? clHighlight : s.Color()});
      canvas.FillRect(item);
      Rect r = item;
      // Only the rectangle given to DrawItem is shifted; the background and the focus frame keep
      // the full row.
      r.left += s.ItemLeftMargin();
      s.DrawItem(canvas, index, r, selected, false);
      if (selected && s.ShowFocus) PaintDottedFrame(canvas, item);
    }
  }
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap.Image());
}

void TScComboListWindow::mouseMoveEvent(QMouseEvent* event) {
  const int index = ItemAt(event->position().toPoint().y());
  // Over the border or below the last item the previous highlight stays.
  if (index >= 0 && index != hot_) {
    hot_ = index;
    update();
  }
}

// A release outside cancels, one on an item accepts it, and one on the border leaves the list
// open.
void TScComboListWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!rect().contains(event->position().toPoint())) {
    owner_.CloseList(false);
    return;
  }
  const int index = ItemAt(event->position().toPoint().y());
  if (index < 0) return;
  // Set before closing, because CloseList takes the choice from the highlight and the last mouse
  // move may have been over another row.
  hot_ = index;
  owner_.CloseList(true);
}

void TScComboListWindow::wheelEvent(QWheelEvent* event) {
  owner_.ComboState().MouseWheel(event->angleDelta().y() < 0, event->modifiers() & Qt::ControlModifier);
  update();
}

void TScComboListWindow::keyPressEvent(QKeyEvent* event) {
  TScCustomComboBox& s = owner_.ComboState();
  switch (event->key()) {
    case Qt::Key_Escape: owner_.CloseList(false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Without a highlighted item these keys close the list as a cancel.
    case Qt::Key_F4: owner_.CloseList(hot_ >= 0); return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // The highlight stops at both ends: with five items, Down on 4 stays on 4, and from -1
      // either key goes to 0.
      hot_ = std::clamp(hot_ + (event->key() == Qt::Key_Up ? -1 : 1), 0, std::max(0, s.Count() - 1));
      update();
      return;
    }
    default: QWidget::keyPressEvent(event);
  }
}

// CloseList sets closing_ before it hides the window, so only a hide that came from elsewhere is
// treated as a cancel here.
void TScComboListWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Closed from outside (a click elsewhere): no choice.
  if (!owner_.closing_) owner_.CloseList(false);
}

// ---- The control ----

TScComboBoxWidgetBase::TScComboBoxWidgetBase(QWidget* parent, const QString& name,
                                             std::unique_ptr<TScCustomComboBox> state)
    : QWidget(parent), state_(std::move(state)) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  setMouseTracking(true);
  resize(145, 21);
  state_->Sender = this;
  // The state refers back to this widget from here on; the destructor takes the reference away
  // again.
  state_->SetHost(this);
  state_->SetWidth(width());
  state_->FocusNext = [this] { focusNextChild(); };
  state_->RequestDropDown = [this] { OpenList(); };
  // The cast gives null for other kinds of combo box, which then need no dialog.
  if (auto* colors = dynamic_cast<TScColorComboBox*>(state_.get())) {
    // The standard colour dialog (its test seam answers in tests).
    colors->ChooseColor = [this](TColor& color, std::vector<std::string>&) {
      ColorDialog dialog(this, QStringLiteral("ColorDialog"));
      dialog.SetColor(ToQColor(color));
      // On cancel the caller's colour is left untouched.
      if (!dialog.Execute()) return false;
      color = FromQColor(dialog.Color());
      return true;
    };
  }
}

void TScComboBoxWidgetBase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A history box made in code reads its history when first shown.
  if (auto* history = dynamic_cast<TScMRUComboBox*>(state_.get())) history->CreateWnd();
}

// The popup is deleted here rather than by QWidget's child cleanup, which runs after state_ is
// gone, while the popup reads the state through its owner. Setting closing_ first keeps CloseList
// from acting during the deletion.
TScComboBoxWidgetBase::~TScComboBoxWidgetBase() {
  if (list_) {
    closing_ = true;
    delete list_;
  }
  state_->SetHost(nullptr);
}

// Nothing is drawn: the one-pixel bitmap only provides a canvas, with the same starting font that
// the list paints with.
int TScComboBoxWidgetBase::MeasureText(const std::string& text) const {
  Bitmap probe(1, 1);
  QtCanvas canvas(&probe.Image());
  return canvas.TextWidth(text);
}

// Does nothing while a list is open or the control is read-only, so callers need not check.
void TScComboBoxWidgetBase::OpenList() {
  if (list_ || state_->ReadOnly()) return;
  // Has to come first: it fires OnDropDown, whose handler may change the items, and sets the width
  // used below. The window's constructor then reads the selection as the handler left it.
  state_->DropDown([this](const std::string& text) { return MeasureText(text); });
  list_ = new TScComboListWindow(*this);
  // Owned by the list. It must be made during the opening press, because its constructor looks at
  // the mouse button.
  new ListClicks(*list_, *this);
  // An empty list still gets one row. With height 16 and DropDownCount 8, 3 items give 3 * 16 + 2
  // = 50 pixels and 20 items give 130; the 2 is the border.
  const int rows = std::clamp(state_->Count(), 1, state_->DropDownCount());
  list_->resize(state_->ActualDropDownWidth(), rows * state_->ItemHeight() + 2);
  list_->move(mapToGlobal(QPoint(0, height())));
  list_->show();
  ShowFontPreview();
  update();
}

// Returns at once unless the state is a font box with its preview switched on. The label goes
// beside the open list, so ActualDropDownWidth must already be set.
void TScComboBoxWidgetBase::ShowFontPreview() {
  auto* fonts = dynamic_cast<TScFontComboBox*>(state_.get());
  if (!fonts || !fonts->PreviewVisible()) return;
  auto* label = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
  // Keeps the label from taking activation away from the list.
  label->setAttribute(Qt::WA_ShowWithoutActivating);
  label->setAlignment(Qt::AlignCenter);
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setAutoFillBackground(true);
  QFont font(QString::fromStdString(fonts->FontName()));
  font.setPointSize(fonts->PreviewFontSize);
  label->setFont(font);
  const QFontMetrics metrics(font);
  // The sample is measured in the previewed font itself, as widths differ from font to font.
  label->setText(QString::fromStdString(fonts->PreviewSample(
      [&](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); })));
  const QPoint p = mapToGlobal(QPoint(0, 0));
  QScreen* here = FindMonitorAt(p);
  QScreen* there = FindMonitorAt(QPoint(p.x() + fonts->ActualDropDownWidth(), p.y()));
  // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge. If no
  // screen is found there, the work area's width serves instead.
  const int rightLimit = there ? there->availableGeometry().right() + 1 : GetWorkAreaWidth(*this);
  const int x = PreviewLeft(p.x(), fonts->ActualDropDownWidth(), fonts->PreviewWidth, rightLimit, here == there);
  label->setGeometry(x - 1, p.y(), fonts->PreviewWidth, fonts->PreviewHeight);
  label->show();
  preview_ = label;
}

// Closes the popup and reports the result to the state. Calls made with no list open, or from
// within a close such as from an event handler, return at once.
void TScComboBoxWidgetBase::CloseList(bool accepted) {
  if (!list_ || closing_) return;
  closing_ = true;
  // Read now, because list_ is cleared below.
  const int chosen = list_->HotIndex();
  list_->hide();
  // Deletion is deferred because the call often comes from one of the list's own event handlers,
  // which still has to return.
  list_->deleteLater();
  list_ = nullptr;
  delete preview_.data();
  // Choosing the item already selected fires no OnClick or OnChange, yet still counts as accepted
  // in CloseUp. The selection is made first, so OnSelEndOk handlers see the new item.
  if (accepted && chosen >= 0 && chosen != state_->ItemIndex()) state_->SelectFromList(chosen);
  state_->CloseUp(accepted);
  closing_ = false;
  update();
}

void TScComboBoxWidgetBase::paintEvent(QPaintEvent*) {
  PaintThroughBitmap(*this, state_->Color(), [this](Canvas& canvas) { state_->Paint(canvas, width(), height()); });
}

void TScComboBoxWidgetBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the state's lower limit for the list width in step with the widget.
  state_->SetWidth(width());
}

// Clipboard and select-all shortcuts come first, then the state's KeyDown, then typed characters;
// what none of them takes goes to QWidget.
void TScComboBoxWidgetBase::keyPressEvent(QKeyEvent* event) {
  // Other flags, such as the keypad's, are dropped so that the equality tests below hold.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = event->key();
  QClipboard* clipboard = QApplication::clipboard();
  if (event->matches(QKeySequence::Copy)) {
    // List styles have no edit selection, so their whole text is copied. An empty result leaves
    // the clipboard as it was.
    const std::string text = state_->EditStyle() ? state_->SelText() : state_->Text();
    if (!text.empty()) clipboard->setText(QString::fromStdString(text));
    return;
  }
  if (event->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
    if (!state_->Paste(clipboard->text().toStdString())) state_->InvalidKeyPressed();
    return;
  }
  if (event->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier)) {
    std::string cut;
    if (state_->Cut(cut))
      clipboard->setText(QString::fromStdString(cut));
    else
      state_->InvalidKeyPressed();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    state_->SetSel(0, CharLength(state_->Text()));
    return;
  }
  if (state_->KeyDown(key, event->modifiers())) return;
  const std::u32string chars = event->text().toStdU32String();
  // Just one code point without Ctrl or Alt counts as typing.
  if (chars.size() == 1 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    state_->Char(chars[0]);
    return;
  }
  // Reached when the event brought no plain character, as with Ctrl+Enter, so the state still gets
  // its carriage return.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    state_->Char(U'\r');
    return;
  }
  if (key == Qt::Key_Escape) {
    state_->Char(27);
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TScComboBoxWidgetBase::focusNextPrevChild(bool next) {
  // Tab leaves the control (and closes its list) as the focus moves.
  if (list_) CloseList(false);
  return QWidget::focusNextPrevChild(next);
}

void TScComboBoxWidgetBase::contextMenuEvent(QContextMenuEvent* event) {
  auto* history = dynamic_cast<TScMRUComboBox*>(state_.get());
  if (!history) {
    QWidget::contextMenuEvent(event);
    return;
  }
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  QClipboard* clipboard = QApplication::clipboard();
  // The position of an entry serves as its command number, so the order of MenuItems must match
  // the mc constants in the switch below.
  const auto items = history->MenuItems(false, !clipboard->text().isEmpty());
  QMenu menu(this);
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].caption == "-") {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(items[i].caption));
    action->setEnabled(items[i].enabled);
    action->setData(static_cast<int>(i));
  }
  QAction* chosen = menu.exec(event->globalPos());
  if (!chosen) return;
  std::string cut;
  switch (chosen->data().toInt()) {
    case TScMRUComboBox::mcCut:
      if (history->Cut(cut)) clipboard->setText(QString::fromStdString(cut));
      break;
    case TScMRUComboBox::mcCopy: clipboard->setText(QString::fromStdString(history->SelText())); break;
    case TScMRUComboBox::mcPaste: history->Paste(clipboard->text().toStdString()); break;
    // Deletes by cutting and dropping the cut text, so the clipboard is unchanged.
    case TScMRUComboBox::mcDelete: history->Cut(cut); break;
    case TScMRUComboBox::mcSelectAll: history->SetSel(0, CharLength(history->Text())); break;
    case TScMRUComboBox::mcRemove: history->RemoveItemClick(); break;
    default: break;
  }
}

// In edit styles a click on the text only puts the caret at the end; the button, or any part of a
// list style, toggles the list.
void TScComboBoxWidgetBase::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || state_->ReadOnly()) return;
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const QPoint p = event->position().toPoint();
  const Rect button = state_->ButtonRect(width(), height());
  const bool onButton = p.x() >= button.left;
  if (state_->EditStyle() && !onButton) {
    state_->SetSel(CharLength(state_->Text()), 0);
    return;
  }
  if (list_)
    CloseList(false);
  else
    OpenList();
}

void TScComboBoxWidgetBase::wheelEvent(QWheelEvent* event) {
  state_->MouseWheel(event->angleDelta().y() < 0, event->modifiers() & Qt::ControlModifier);
  if (list_) list_->update();
  // Accepted in every case, so a scrolling parent does not move as well.
  event->accept();
}

void TScComboBoxWidgetBase::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  state_->Enter();
  Fire(OnEnter, this);
}

void TScComboBoxWidgetBase::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // The list window taking the keyboard is no leaving.
  if (list_ && event->reason() == Qt::PopupFocusReason) return;
  state_->Exit();
  Fire(OnExit, this);
}

void TScComboBoxWidgetBase::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  state_->MouseEnter();
}

void TScComboBoxWidgetBase::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  state_->MouseLeave();
}

void TScComboBoxWidgetBase::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // isEnabled() also reflects a disabled parent, so the state follows the effective setting.
  if (event->type() == QEvent::EnabledChange) state_->SetEnabled(isEnabled());
}

// Finds the item by its full text, ignoring case, and selects it the way a click in the list does,
// events included.
AutomationResult TScComboBoxWidgetBase::Select(const QString& item) {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  const int index = state_->IndexOf(item.toStdString());
  if (index < 0) return AutomationResult::Error(QStringLiteral("no such item"));
  state_->SelectFromList(index);
  return AutomationResult::Ok();
}

AutomationResult TScComboBoxWidgetBase::SelectIndex(int index) {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  // Checked here because the state's item access throws on an index out of range.
  if (index < 0 || index >= state_->Count()) return AutomationResult::Error(QStringLiteral("no such item"));
  state_->SelectFromList(index);
  return AutomationResult::Ok();
}

// List styles select the item of that text. Edit styles select the old text, so the first
// character replaces it, and then type one character at a time. Completion applies as for a user:
// with AutoComplete and an item "Berlin", typing "Ber" can end as "Berlin".
AutomationResult TScComboBoxWidgetBase::SetText(const QString& text) {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  if (!state_->EditStyle()) return Select(text);
  state_->SetSel(0, CharLength(state_->Text()));
  for (char32_t c : text.toStdU32String()) state_->Char(c);
  return AutomationResult::Ok();
}

AutomationResult TScComboBoxWidgetBase::Get(const QString& property) {
  if (property == QLatin1String("text")) return AutomationResult::Ok(QString::fromStdString(state_->Text()));
  // Gives -1 when nothing is selected.
  if (property == QLatin1String("index")) return AutomationResult::Ok(QString::number(state_->ItemIndex()));
  return AutomationTarget::Get(property);
}

}  // namespace vandrel
