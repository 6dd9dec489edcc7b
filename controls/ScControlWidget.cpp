#include "controls/ScControlWidget.h"

#include <QPainter>

#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/SystemColors.h"

namespace vandrel {

namespace {
void Collect(QWidget& widget, std::vector<TScControlWidget*>& out) {
  if (auto* control = dynamic_cast<TScControlWidget*>(&widget)) out.push_back(control);
  for (QObject* child : widget.children())
    if (auto* childWidget = qobject_cast<QWidget*>(child)) Collect(*childWidget, out);
}
}  // namespace

void PaintThroughBitmap(QWidget& widget, Color background, const std::function<void(Canvas&)>& paint) {
  if (widget.width() <= 0 || widget.height() <= 0) return;
  Bitmap bitmap(widget.width(), widget.height(), ColorToRGB(background));
  {
    QtCanvas canvas(&bitmap.Image());
    paint(canvas);
  }
  QPainter painter(&widget);
  painter.drawImage(0, 0, bitmap.Image());
}

std::vector<TScControlWidget*> StyledControlsOf(QWidget& form) {
  std::vector<TScControlWidget*> controls;
  Collect(form, controls);
  return controls;
}

ScFormLoading::ScFormLoading(QWidget& form) {
  for (TScControlWidget* control : StyledControlsOf(form)) {
    TScComponent& component = control->Component();
    entries_.push_back({&component, control->AutomationWidget(), true});
    component.BeginLoading();
  }
}

ScFormLoading::~ScFormLoading() { Finish(); }

void ScFormLoading::Add(TScComponent& component) {
  if (finished_) return;
  entries_.push_back({&component, nullptr, false});
  component.BeginLoading();
}

// A control whose widget was freed while the form was set up is skipped.
void ScFormLoading::Finish() {
  if (finished_) return;
  finished_ = true;
  for (Entry& entry : entries_) {
    if (entry.fromWidget && entry.widget.isNull()) continue;
    entry.component->Loaded();
  }
}

}  // namespace vandrel
