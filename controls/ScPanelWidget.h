#pragma once

// The styled panel's widget: shows a TScCustomPanel (or a descendant's state)
// and forwards events to it.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "controls/ScControlWidget.h"
#include "controls/ScPanel.h"
#include "platform/forms/Events.h"

namespace vandrel {

// The thin widget of a panel. It paints the state through the canvas into an
// off-screen bitmap, keeps the state's size, enabled flag and colour in step,
// puts its layout's margins at the state's client area, and disables and
// re-enables its children with the state's enabled-state memory.
class TScPanel : public QWidget, public TScControlWidget, protected TScControlHost {
 public:
  TScPanel(QWidget* parent, const QString& name);
  ~TScPanel() override;

  // The state, its size brought up to the widget's (a hidden widget hears
  // of its resizing only when shown).
  TScCustomPanel& State() {
    state_->SetSize(width(), height());
    return *state_;
  }
  const TScCustomPanel& State() const { return *state_; }
  TScComponent& Component() override { return *state_; }

  // Placement by the state's rules (alBottom and alRight keep the far edge).
  void SetBounds(int left, int top, int width, int height);

  // Disables every child, recording its state, or enables the children that
  // were enabled when last recorded (and any child added since).
  virtual void EnableChildControls(bool enable);
  const TScEnabledMemory& EnabledMemory() const { return memory_; }

  // Docks a control in code: the panel becomes a dock site, takes the
  // control as a child and gives it a zone with a grabber (its caption is the
  // control's window title, else its name). The close glyph hides it.
  void DockClient(QWidget* client);
  std::vector<QWidget*> DockClients() const;

  NotifyEvent OnClick;

  // AutomationTarget: click, get caption.
  QWidget* AutomationWidget() override { return this; }
  AutomationResult Click() override;
  AutomationResult Get(const QString& property) override;

 protected:
  // For descendants: the widget over another state object.
  TScPanel(QWidget* parent, const QString& name, std::unique_ptr<TScCustomPanel> state);

  // TScControlHost
  void Invalidate() override { update(); }
  void RepaintNow() override { repaint(); }
  void Realign() override;
  TColor ParentColor() const override;
  bool TakeFocus() override;
  void EnableChildren(bool enable) override { EnableChildControls(enable); }

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void LayoutDockClients();
  std::vector<QWidget*> ShownDockClients() const;

  std::unique_ptr<TScCustomPanel> state_;
  std::vector<QPointer<QWidget>> docked_;
  TScEnabledMemory memory_;
  bool pressed_ = false;
};

}  // namespace vandrel
