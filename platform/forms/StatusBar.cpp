/*
 * Builds a row of sunken text labels and reaches them by index. The labels stand in panels_ in the
 * same order as in the layout, so one index serves both, and the closing stretch stays behind the
 * last panel.
 */
#include "platform/forms/StatusBar.h"

#include <QHBoxLayout>

namespace vandrel {

StatusBar::StatusBar(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 0);
  layout->setSpacing(2);
  layout->addStretch(1);
}

int StatusBar::AddPanel(int width) {
  auto* label = new QLabel(this);
  label->setObjectName(objectName() + QStringLiteral("Panel%1").arg(panels_.size()));
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  auto* box = static_cast<QHBoxLayout*>(layout());
  // Panels go before the closing stretch; a panel without width takes the stretch's place.
  if (width > 0)
    label->setFixedWidth(width);
  else
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The count before the push is the stretch's own index: with two panels present the third goes
  // in at 2 and the stretch moves to 3.
  box->insertWidget(static_cast<int>(panels_.size()), label, width > 0 ? 0 : 1);
  panels_.push_back(label);
  return PanelCount() - 1;
}

QString StatusBar::PanelText(int index) const {
  if (index < 0 || index >= PanelCount()) return QString();
  return panels_[static_cast<size_t>(index)]->text();
}

void StatusBar::SetPanelText(int index, const QString& text) {
  if (index < 0 || index >= PanelCount()) return;
  panels_[static_cast<size_t>(index)]->setText(text);
}

}  // namespace vandrel
