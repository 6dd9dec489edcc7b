#pragma once

// The tab control's widget (TScTabControlWidget) and the child widgets of
// its strip buttons: both only forward events to the state and paint it.

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "controls/ScControlWidget.h"
#include "controls/ScTabButtons.h"
#include "controls/ScTabs.h"
#include "platform/forms/AutomationRunner.h"

namespace vandrel {

// A strip button's widget.
class TScTabButtonWidget : public QWidget {
 public:
  TScTabButtonWidget(QWidget* parent, TScTabStripButton& button);
  TScTabStripButton& Button() { return button_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TScTabStripButton& button_;
};

// The widget of a tab control: paints the state off-screen and copies it in
// one piece, forwards mouse, keys, focus and the window's Alt accelerators.
class TScTabControlWidget : public QWidget,
                            public TScControlWidget,
                            public AutomationRowTarget,
                            public TScTabControlHost {
 public:
  TScTabControlWidget(QWidget* parent, const QString& name);
  ~TScTabControlWidget() override;

  TScCustomTabControl& State() { return *state_; }
  TScComponent& Component() override { return *state_; }
  // Automation: Select chooses a tab by its caption as a click would; Get
  // answers the selected tab's caption ("" or "caption") or its index ("tabindex").
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Select(const QString& item) override;
  // Chooses a tab by its index as a click would.
  AutomationResult SelectIndex(int index) override;
  AutomationResult Get(const QString& property) override;
  // The tab menu last shown, while it exists.
  QMenu* TabMenu() const { return menu_.data(); }

  // TScTabControlHost
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }
  void InvalidateRect(const Rect& r) override { update(QRect(r.left, r.top, r.Width() + 1, r.Height() + 1)); }
  void Realign() override;
  TColor ParentColor() const override;
  bool TakeFocus() override;
  bool HasFocus() const override { return hasFocus(); }
  bool ShowAccelerators() const override;
  bool ShowFocusRects() const override;
  Point CursorPos() const override;
  void HintChanged(const std::string& hint) override;
  void ButtonsChanged() override;
  void PopupTabMenu() override;
  Bitmap ParentImage() const override;
  Bitmap ParentImage(const Rect& area) const override;

 protected:
  TScTabControlWidget(QWidget* parent, const QString& name, std::unique_ptr<TScCustomTabControl> state);
  // The client area for children changed.
  virtual void ClientAreaChanged(const QRect& /*area*/) {}
  // A key of the window before it reaches the focused widget; true when used.
  virtual bool WindowKey(QKeyEvent& event);
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SyncButton(TScTabStripButton* button);
  std::unique_ptr<TScCustomTabControl> state_;
  std::vector<std::unique_ptr<TScTabButtonWidget>> buttons_;
  QPointer<QMenu> menu_;
  bool listensToCues_ = false;
  bool syncing_ = false;
};

}  // namespace vandrel
