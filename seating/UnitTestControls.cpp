/*
 * Implements an edit that can refuse to lose the focus, a clamped counter mirrored into an edit,
 * and a table view filled by a callback. Arrow clicks, range changes and automation input all
 * reach the counter through SetPosition. In the grid, the handler and automation count the title
 * row as row 0, while model and view rows start below it, so code crossing that border shifts by
 * one. Cell contents are not stored: OnDrawCell is asked again whenever text or alignment is
 * needed.
 */
#include "seating/UnitTestControls.h"

#include <algorithm>

namespace vandrel {

// ---- CheckedExitEdit ----

class CheckedExitEdit::ExitState : public TScCustomEdit {
 public:
  explicit ExitState(CheckedExitEdit& edit) : edit_(edit) {}
  // An unset OnExitCheck counts as consent.
  void Exit() override {
    if (edit_.OnExitCheck && !edit_.OnExitCheck()) {
      // Still focused: the widget skips the exit event.
      edit_.TakeFocusBack();
      return;
    }
    TScCustomEdit::Exit();
  }

 private:
  CheckedExitEdit& edit_;
};

// The state is built while this edit is still under construction, so its constructor may only keep
// the reference, not use it.
CheckedExitEdit::CheckedExitEdit(QWidget* parent, const QString& name)
    : TScEdit(parent, name, std::make_unique<ExitState>(*this)) {}

// ---- UpDown ----

UpDown::UpDown(QWidget* parent, const QString& name) : TScSpinButtonsWidget(parent, name) {
  State().OnUpRightClick = [this](QObject*) { SetPosition(position_ + 1); };
  State().OnDownLeftClick = [this](QObject*) { SetPosition(position_ - 1); };
}

void UpDown::SetRange(int min, int max) {
  min_ = min;
  // std::clamp needs min <= max, so a reversed range collapses onto min: SetRange(5, 3) holds 5 to
  // 5.
  max_ = std::max(min, max);
  SetPosition(position_);
}

void UpDown::SetPosition(int value) {
  const int held = std::clamp(value, min_, max_);
  const bool changed = held != position_;
  position_ = held;
  // The text is compared too, so a refused entry is corrected: at position 100 of 0 to 100,
  // SetPosition(150) changes nothing, but an edit showing 150 is set back to 100. When both
  // already match nothing is written, which ends the loop if the edit's change handler calls back
  // here.
  if (associate_ && (changed || associate_->GetText() != std::to_string(position_)))
    associate_->SetText(std::to_string(position_));
}

// The edit is not owned; it must outlive the association or be detached with null first.
void UpDown::SetAssociate(TScEdit* edit) {
  associate_ = edit;
  if (associate_) associate_->SetText(std::to_string(position_));
}

// A number outside the range is no error: with 0 to 100, "250" lands on 100 and reports Ok. Text
// that toInt rejects, including an overflowing number, leaves the position alone.
AutomationResult UpDown::SetValue(const QString& value) {
  if (!isEnabled()) return AutomationResult::Error(QStringLiteral("disabled"));
  bool ok = false;
  const int n = value.trimmed().toInt(&ok);
  if (!ok) return AutomationResult::Error(QStringLiteral("not a number: %1").arg(value));
  SetPosition(n);
  return AutomationResult::Ok();
}

AutomationResult UpDown::Get(const QString& property) {
  if (property.isEmpty() || property == QLatin1String("position"))
    return AutomationResult::Ok(QString::number(position_));
  return TScSpinButtonsWidget::Get(property);
}

// ---- DrawGrid ----

// The grid's cells from its draw handler: the first row of the grid is the
// horizontal header, the others the model's rows.
class DrawGrid::Model : public QAbstractTableModel {
 public:
  explicit Model(DrawGrid& grid) : grid_(grid) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : std::max(0, grid_.rowCount_ - 1);
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : grid_.colCount_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    // View row 0 is handler row 1, because handler row 0 holds the titles.
    return CellData(index.column(), index.row() + 1, role);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    return CellData(section, 0, role);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  // The handler runs once per role asked for, so painting one cell calls it more than once.
  // Without a handler, cells are empty with the default alignment.
  QVariant CellData(int column, int row, int role) const {
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
    const DrawGridCell cell = grid_.OnDrawCell ? grid_.OnDrawCell(column, row) : DrawGridCell{};
    if (role == Qt::DisplayRole) return cell.text;
    return QVariant::fromValue(cell.alignment);
  }

  DrawGrid& grid_;
};

DrawGrid::DrawGrid(QWidget* parent, const QString& name) : QTableView(parent), model_(new Model(*this)) {
  setObjectName(name);
  // Parenting hands the model to the grid, which then deletes it with its other children.
  model_->setParent(this);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  verticalHeader()->hide();
  // The hidden vertical header still governs row heights, hence its settings here and in
  // SetDefaultRowHeight.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setMinimumSectionSize(8);
  SetDefaultRowHeight(24);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

DrawGrid::~DrawGrid() = default;

void DrawGrid::SetColCount(int count) {
  colCount_ = std::max(1, count);
  model_->Reset();
}

void DrawGrid::SetRowCount(int count) {
  rowCount_ = std::max(1, count);
  model_->Reset();
}

void DrawGrid::SetDefaultRowHeight(int height) {
  verticalHeader()->setDefaultSectionSize(height);
  // Lowers the minimum when the requested height is below it, and otherwise keeps it.
  verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
  horizontalHeader()->setFixedHeight(height);
}

// Announces changed data instead of resetting the model, so the selection survives. With only the
// title row there is no valid index to report, and just the header is refreshed.
void DrawGrid::Repaint() {
  const int rows = model_->rowCount(), columns = model_->columnCount();
  if (rows > 0 && columns > 0) emit model_->dataChanged(model_->index(0, 0), model_->index(rows - 1, columns - 1));
  emit model_->headerDataChanged(Qt::Horizontal, 0, columns - 1);
  viewport()->update();
}

AutomationResult DrawGrid::Cell(int row, int column) {
  if (row < 0 || row >= rowCount_ || column < 0 || column >= colCount_)
    return AutomationResult::Error(QStringLiteral("no cell %1 %2").arg(row).arg(column));
  return AutomationResult::Ok(OnDrawCell ? OnDrawCell(column, row).text : QString());
}

AutomationResult DrawGrid::SelectRow(int row) {
  // The title row cannot be selected: row 1 is the first allowed and becomes view row 0.
  if (row < 1 || row >= rowCount_) return AutomationResult::Error(QStringLiteral("no row %1").arg(row));
  selectRow(row - 1);
  return AutomationResult::Ok();
}

}  // namespace vandrel
