#include "platform/forms/WrappingRow.h"

#include <QEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace vandrel {

WrappingRow::WrappingRow(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  for (QHBoxLayout*& line : lines_) {
    line = new QHBoxLayout;
    // The spacing of a row of its own, not the column's.
    line->setSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this));
    column->addLayout(line);
  }
}

void WrappingRow::NewGroup() {
  Arrange(static_cast<int>(groups_.size()));
  groups_.emplace_back();
  onFirstLine_ = static_cast<int>(groups_.size());
}

void WrappingRow::Add(QWidget* control, Qt::Alignment alignment) {
  if (groups_.empty()) NewGroup();
  groups_.back().push_back({control, alignment});
  lines_[0]->addWidget(control, 0, alignment);
  measured_ = false;
}

void WrappingRow::Arrange(int count) const {
  if (count == onFirstLine_) return;
  for (QHBoxLayout* line : lines_)
    while (line->count() > 0) delete line->takeAt(0);
  for (int i = 0; i < static_cast<int>(groups_.size()); ++i)
    for (const Placed& placed : groups_[i]) lines_[i < count ? 0 : 1]->addWidget(placed.control, 0, placed.alignment);
  onFirstLine_ = count;
  // The column of the lines keeps its sizes until it is told they changed.
  layout()->invalidate();
}

const WrappingRow::Measures& WrappingRow::Measured() const {
  if (measured_) return measures_;
  const int all = static_cast<int>(groups_.size()), shown = onFirstLine_;
  Measures m;
  Arrange(all);
  m.oneLine = m.twoLines = lines_[0]->minimumSize().width();
  m.split = all;
  // The split whose longer line is the shortest; of equal ones, the fuller
  // first line.
  for (int split = all - 1; split > 0; --split) {
    Arrange(split);
    const int width = std::max(lines_[0]->minimumSize().width(), lines_[1]->minimumSize().width());
    if (width >= m.twoLines) continue;
    m.twoLines = width;
    m.split = split;
  }
  Arrange(shown);
  measures_ = m;
  measured_ = true;
  return measures_;
}

int WrappingRow::GroupsFor(int width) const {
  const Measures& m = Measured();
  return width >= m.oneLine ? static_cast<int>(groups_.size()) : m.split;
}

QSize WrappingRow::minimumSizeHint() const { return QSize(Measured().twoLines, layout()->minimumSize().height()); }

bool WrappingRow::event(QEvent* event) {
  switch (event->type()) {
    // The controls' own sizes may change with these (a box's items are
    // measured when it is first shown).
    case QEvent::Show:
    case QEvent::FontChange:
    case QEvent::StyleChange:
      measured_ = false;
      updateGeometry();
      break;
    default: break;
  }
  return QWidget::event(event);
}

void WrappingRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int lines = onFirstLine_;
  Arrange(GroupsFor(width()));
  // Two lines are taller than one: the window's layout gives the row its
  // new height.
  if (onFirstLine_ != lines) updateGeometry();
}

}  // namespace vandrel
