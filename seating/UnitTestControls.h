#pragma once

// Two small controls of the delegate unit test window: an up-down control
// that keeps a position and writes it into its companion edit, and a grid
// whose cells a handler draws (texts and their alignment), one fixed title
// row and whole-row selection.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <functional>

#include "controls/ScEditWidget.h"
#include "controls/ScSpinButtons.h"
#include "platform/forms/Automation.h"

namespace vandrel {

// A framed edit whose leaving is subject to a check: when OnExitCheck says
// no (having told the operator why), the edit keeps the focus, stays
// focused and no exit event follows.
class CheckedExitEdit : public TScEdit {
 public:
  CheckedExitEdit(QWidget* parent, const QString& name);

  std::function<bool()> OnExitCheck;

 private:
  class ExitState;
};

// An up-down control between Min and Max. A click on an arrow moves the
// position by one (held within the range) and writes it into the
// associated edit, whose change handler then runs.
class UpDown : public TScSpinButtonsWidget {
 public:
  UpDown(QWidget* parent, const QString& name);

  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  // Held within the range; the associated edit shows it.
  void SetPosition(int value);
  TScEdit* Associate() const { return associate_; }
  void SetAssociate(TScEdit* edit);

  // Automation: set value (a position, as the arrows would reach it), get position.
  AutomationResult SetValue(const QString& value) override;
  AutomationResult Get(const QString& property) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  TScEdit* associate_ = nullptr;
};

// One cell as the grid's draw handler gives it.
struct DrawGridCell {
  QString text;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A grid of RowCount rows (the first a fixed row of titles) and ColCount
// columns whose cells OnDrawCell gives (column, row); whole rows are
// selected, nothing is edited.
class DrawGrid : public QTableView, public AutomationTarget {
 public:
  DrawGrid(QWidget* parent, const QString& name);
  ~DrawGrid() override;

  int ColCount() const { return colCount_; }
  void SetColCount(int count);
  // Rows with the fixed row; at least 1.
  int RowCount() const { return rowCount_; }
  void SetRowCount(int count);
  int DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }
  void SetDefaultRowHeight(int height);
  int ColWidths(int column) const { return columnWidth(column); }
  void SetColWidths(int column, int width) { setColumnWidth(column, width); }
  // Draws every cell again.
  void Repaint();

  std::function<DrawGridCell(int column, int row)> OnDrawCell;

  // Automation: rows (with the title row), cell ROW COLUMN (row 0 the titles), row N.
  QWidget* AutomationWidget() override { return this; }
  int Rows() override { return rowCount_; }
  AutomationResult Cell(int row, int column) override;
  AutomationResult SelectRow(int row) override;

 private:
  class Model;
  Model* model_;
  int colCount_ = 5;
  int rowCount_ = 2;
};

}  // namespace vandrel
