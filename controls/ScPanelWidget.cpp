/*
 * Ties a TScCustomPanel state to a Qt widget. Qt's resize and enable events go into the state, and
 * the state's geometry comes back as contents margins and dock zones. Zones are not stored:
 * painting, layout and the close-glyph test each ask for them again, and zone i belongs to the
 * i-th entry of ShownDockClients. A new size must therefore reach the state before margins or
 * zones are computed.
 */
#include "controls/ScPanelWidget.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "controls/ScControlWidget.h"
#include "controls/ScGradient.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {

TScPanel::TScPanel(QWidget* parent, const QString& name) : TScPanel(parent, name, std::make_unique<TScCustomPanel>()) {}

TScPanel::TScPanel(QWidget* parent, const QString& name, std::unique_ptr<TScCustomPanel> state)
    : QWidget(parent), state_(std::move(state)) {
  setObjectName(name);
  // Qt no longer clears the background, so paintEvent has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  state_->SetHost(this);
  state_->SetSize(width(), height());
  Realign();
}

// The host is detached first, so the state cannot call back into a widget being destroyed.
TScPanel::~TScPanel() { state_->SetHost(nullptr); }

void TScPanel::SetBounds(int left, int top, int width, int height) {
  // QRect::right() is the last pixel, while Rect ends one past it. Left 10 and width 50 must give
  // right 60, not 59, hence the sums.
  const QRect g = geometry();
  const Rect r = state_->BoundsFor(Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, left, top,
                                   std::max(0, width), std::max(0, height));
  setGeometry(r.left, r.top, r.Width(), r.Height());
}

// Turns the client area into layout margins: a full width of 185 with a client from 3 to 182 gives
// 3 left and 3 right. The clamp covers a panel smaller than its borders.
void TScPanel::Realign() {
  const Rect full = state_->GetFullRect();
  const Rect client = state_->AdjustClientRect();
  setContentsMargins(std::max(0, client.left - full.left), std::max(0, client.top - full.top),
                     std::max(0, full.right - client.right), std::max(0, full.bottom - client.bottom));
}

TColor TScPanel::ParentColor() const {
  // A styled panel parent gives its colour; anything else the button face.
  if (auto* panel = dynamic_cast<const TScPanel*>(parentWidget())) return panel->State().Color();
  return clBtnFace;
}

// True means the focus was asked for; false leaves it where it was.
bool TScPanel::TakeFocus() {
  if (focusPolicy() == Qt::NoFocus || !isEnabled()) return false;
  setFocus(Qt::MouseFocusReason);
  return true;
}

void TScPanel::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  state_->SetSize(width(), height());
  PaintThroughBitmap(*this, ParentColor(), [this](Canvas& canvas) {
    // A transparent panel shows its parent's own painting through.
    if (state_->Transparent()) PaintParentImage(*this, canvas, false);
    state_->Paint(canvas);
    const std::vector<QWidget*> clients = ShownDockClients();
    const std::vector<Rect> zones = state_->DockZones(static_cast<int>(clients.size()));
    for (size_t i = 0; i < clients.size() && i < zones.size(); ++i) {
      QWidget* client = clients[i];
      const QString title = client->windowTitle().isEmpty() ? client->objectName() : client->windowTitle();
      const QWidget* focus = QApplication::focusWidget();
      // Focus on a control nested inside the client counts as the client's own.
      const bool focused = focus && (focus == client || client->isAncestorOf(focus));
      PaintDockFrame(canvas, *state_, zones[i], title.toStdString(), focused);
    }
  });
}

void TScPanel::resizeEvent(QResizeEvent* event) {
  state_->SetSize(width(), height());
  Realign();
  LayoutDockClients();
  QWidget::resizeEvent(event);
}

void TScPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    state_->SetEnabled(isEnabled());
    // Repaints at once, before the children change their look.
    repaint();
    EnableChildControls(isEnabled());
  }
  QWidget::changeEvent(event);
}

void TScPanel::childEvent(QChildEvent* event) {
  // The address serves only as a key, since the child may be half destroyed by now. It must go
  // because a later child could get the same address.
  if (event->type() == QEvent::ChildRemoved) memory_.Forget(event->child());
  QWidget::childEvent(event);
}

namespace {
std::vector<QWidget*> ChildWidgets(QWidget& parent) {
  std::vector<QWidget*> children;
  for (QObject* child : parent.children())
    if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) children.push_back(widget);
  return children;
}
}  // namespace

void TScPanel::EnableChildControls(bool enable) {
  const std::vector<QWidget*> children = ChildWidgets(*this);
  if (!enable) {
    // A child's own state: whether it would be enabled were the panel enabled.
    std::vector<std::pair<const void*, bool>> states;
    // By now isEnabled() is false for children of a disabled panel. WA_ForceDisabled tells which
    // ones were disabled themselves. The cast keeps the key equal to the QObject address
    // childEvent forgets.
    for (QWidget* child : children)
      states.emplace_back(static_cast<QObject*>(child), !child->testAttribute(Qt::WA_ForceDisabled));
    // Must come before the loop below, which sets that attribute on each child.
    memory_.Record(states);
    for (QWidget* child : children) child->setEnabled(false);
    return;
  }
  for (QWidget* child : children)
    if (memory_.ShouldEnable(static_cast<QObject*>(child))) child->setEnabled(true);
}

void TScPanel::DockClient(QWidget* client) {
  if (!client) return;
  state_->DockSite = true;
  client->setParent(this);
  // Docking a client again moves it to the last zone instead of listing it twice.
  docked_.erase(std::remove(docked_.begin(), docked_.end(), QPointer<QWidget>(client)), docked_.end());
  docked_.emplace_back(client);
  // Qt hides a widget when its parent changes.
  client->show();
  Realign();
  LayoutDockClients();
  update();
}

// Skips clients that were destroyed or moved to another parent; their entries stay in docked_.
std::vector<QWidget*> TScPanel::DockClients() const {
  std::vector<QWidget*> clients;
  for (const QPointer<QWidget>& client : docked_)
    if (client && client->parentWidget() == this) clients.push_back(client);
  return clients;
}

std::vector<QWidget*> TScPanel::ShownDockClients() const {
  std::vector<QWidget*> shown;
  for (QWidget* client : DockClients())
    if (!client->isHidden()) shown.push_back(client);
  return shown;
}

void TScPanel::LayoutDockClients() {
  const std::vector<QWidget*> clients = ShownDockClients();
  const std::vector<Rect> zones = state_->DockZones(static_cast<int>(clients.size()));
  for (size_t i = 0; i < clients.size() && i < zones.size(); ++i) {
    const Rect r = state_->AdjustDockRect(zones[i]);
    clients[i]->setGeometry(r.left, r.top, r.Width(), r.Height());
  }
}

void TScPanel::mousePressEvent(QMouseEvent* event) {
  // The close glyph of a docked client hides it; the others take its room.
  const QPoint p = event->position().toPoint();
  const std::vector<QWidget*> clients = ShownDockClients();
  const std::vector<Rect> zones = state_->DockZones(static_cast<int>(clients.size()));
  for (size_t i = 0; i < clients.size() && i < zones.size(); ++i) {
    const Rect close = state_->DockCloseRect(zones[i]);
    if (event->button() == Qt::LeftButton && p.x() >= close.left && p.x() < close.right && p.y() >= close.top &&
        p.y() < close.bottom) {
      clients[i]->hide();
      LayoutDockClients();
      update();
      // Leaves pressed_ unset, so the release after a close does not fire OnClick.
      return;
    }
  }
  pressed_ = event->button() == Qt::LeftButton;
  QWidget::mousePressEvent(event);
}

void TScPanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before OnClick fires, so a handler running its own event loop finds no press pending.
  pressed_ = false;
  QWidget::mouseReleaseEvent(event);
  if (click) Fire(OnClick, this);
}

AutomationResult TScPanel::Click() {
  // No mouse event is involved, so Qt does not filter out a disabled panel here.
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  Fire(OnClick, this);
  return AutomationResult::Ok();
}

AutomationResult TScPanel::Get(const QString& property) {
  if (property.isEmpty() || property == QLatin1String("caption"))
    return AutomationResult::Ok(QString::fromStdString(state_->Caption()));
  return AutomationTarget::Get(property);
}

}  // namespace vandrel
