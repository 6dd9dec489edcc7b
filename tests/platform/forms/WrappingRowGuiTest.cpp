// A row of captions and boxes (a sort and its filters) that goes onto two
// lines where its window is too narrow for one, and lies as a plain row does
// where it is not.

#include "platform/forms/WrappingRow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

namespace vandrel {
namespace {

const char* const kCaptions[] = {"Sorting:", "Organisation:", "Function:", "Region:"};

// A window holding the row (its groups a caption and a box each) above a
// box that takes the rest of the height, as the seating editor holds its row.
struct RowWindow {
  QWidget window;
  WrappingRow* row = new WrappingRow(&window);
  std::vector<QWidget*> controls;

  RowWindow() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(row);
    column->addWidget(new QLabel("rest", &window), 1);
    for (const char* caption : kCaptions) {
      row->NewGroup();
      auto* label = new QLabel(caption, row);
      auto* box = new QComboBox(row);
      box->addItem(QString(caption) + " something long");
      row->Add(label, Qt::AlignVCenter);
      row->Add(box);
      controls.insert(controls.end(), {label, box});
    }
  }
};

// The same controls in a plain row.
struct PlainWindow {
  QWidget window;
  QWidget* row = new QWidget(&window);
  std::vector<QWidget*> controls;

  PlainWindow() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(row);
    column->addWidget(new QLabel("rest", &window), 1);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    for (const char* caption : kCaptions) {
      auto* label = new QLabel(caption, row);
      auto* box = new QComboBox(row);
      box->addItem(QString(caption) + " something long");
      line->addWidget(label, 0, Qt::AlignVCenter);
      line->addWidget(box);
      controls.insert(controls.end(), {label, box});
    }
  }
};

void ShowAt(QWidget& window, int width) {
  window.resize(width, 300);
  window.show();
  // The row's line count follows its width; the window's layout then gives
  // it the height of its lines.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST(WrappingRow, OnOneLineWhereItIsWideEnoughLaidOutAsAPlainRow) {
  RowWindow wrapping;
  PlainWindow plain;
  const int wide = plain.window.minimumSizeHint().width() + 60;
  ShowAt(wrapping.window, wide);
  ShowAt(plain.window, wide);
  EXPECT_EQ(wrapping.row->GroupsOnFirstLine(), 4);
  EXPECT_EQ(wrapping.row->geometry(), plain.row->geometry());
  for (std::size_t i = 0; i < plain.controls.size(); ++i)
    EXPECT_EQ(wrapping.controls[i]->geometry(), plain.controls[i]->geometry()) << "control " << i;
}

TEST(WrappingRow, OnTwoLinesWhereItIsNarrowerWithEveryControlWithinIt) {
  RowWindow wrapping;
  PlainWindow plain;
  const int oneLine = plain.row->minimumSizeHint().width();
  EXPECT_LT(wrapping.window.minimumSizeHint().width(), plain.window.minimumSizeHint().width())
      << "the row's least width is that of one line";
  ShowAt(wrapping.window, oneLine * 2 / 3);
  ShowAt(plain.window, oneLine * 2 / 3);
  const int groups = wrapping.row->GroupsOnFirstLine();
  EXPECT_GT(groups, 0);
  EXPECT_LT(groups, 4);
  EXPECT_GT(wrapping.row->height(), plain.row->height() * 3 / 2) << "two lines take their height";
  for (std::size_t i = 0; i < wrapping.controls.size(); ++i) {
    const QWidget* control = wrapping.controls[i];
    EXPECT_TRUE(wrapping.row->rect().contains(control->geometry())) << "control " << i << " past the row";
    // Each caption stays beside its box, on the line the group is on.
    if (i % 2 == 1) {
      EXPECT_EQ(control->geometry().center().y() / 10, wrapping.controls[i - 1]->geometry().center().y() / 10);
    }
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(control->geometry().intersects(wrapping.controls[j]->geometry())) << i << " over " << j;
  }
  // Wide again, it is one line again.
  ShowAt(wrapping.window, plain.window.minimumSizeHint().width() + 60);
  EXPECT_EQ(wrapping.row->GroupsOnFirstLine(), 4);
}

}  // namespace
}  // namespace vandrel
