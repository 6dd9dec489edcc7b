#include "controls/ScDBGridWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <utility>

#include "controls/ScControlWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPopups.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/Application.h"
#include "platform/tables/Table.h"

namespace vandrel {

// The in-place editor's state: the framed edit, whose Enter, Escape and
// vertical moves belong to the grid, and which posts when it is left.
class TScInplaceEdit : public TScCustomEdit {
 public:
  explicit TScInplaceEdit(TScDBGridWidget& grid) : grid_(grid) {}

  std::function<void()> TakeFocusBack;

  void KeyDown(int& key, Qt::KeyboardModifiers shift) override {
    if (QListWidget* list = grid_.pickList_; list && key != Qt::Key_Tab && key != Qt::Key_Backtab) {
      const int count = list->count();
      switch (key) {
        case Qt::Key_Up: list->setCurrentRow(std::max(0, list->currentRow() - 1)); break;
        case Qt::Key_Down: list->setCurrentRow(std::min(count - 1, list->currentRow() + 1)); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: grid_.ClosePickList(true); break;
        case Qt::Key_Escape:
        case Qt::Key_F4: grid_.ClosePickList(false); break;
        default: return;
      }
      key = 0;
      return;
    }
    TScCustomEdit::KeyDown(key, shift);  // Alt+Down and F4 open the pick list
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        grid_.GridKeyDown(key, shift);
        key = 0;
        break;
      default: break;
    }
  }

  void Exit() override {
    if (grid_.closing_ || !grid_.EditorMode()) {
      TScCustomEdit::Exit();
      return;
    }
    if (!grid_.PostEditor()) {
      // The text stays, and so does the focus.
      if (TakeFocusBack) TakeFocusBack();
      return;
    }
    TScCustomEdit::Exit();
    grid_.EditorLeft();
  }

 private:
  TScDBGridWidget& grid_;
};

namespace {

// Tab or Shift+Tab, which a widget otherwise takes to move the focus on.
bool IsTabKey(int key, Qt::KeyboardModifiers modifiers) {
  return (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
}

bool IsTabKeyPress(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  return IsTabKey(key->key(), key->modifiers());
}

class TScInplaceEditWidget : public TScEdit {
 public:
  TScInplaceEditWidget(QWidget* parent, std::unique_ptr<TScInplaceEdit> state)
      : TScEdit(parent, QStringLiteral("InplaceEditor"), std::move(state)) {}

 protected:
  // The editor's Tab goes to the grid's next cell, as its other keys go to
  // the grid.
  bool event(QEvent* event) override {
    if (!IsTabKeyPress(event)) return TScEdit::event(event);
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
};

constexpr int kFrameWidth = 2;

// The table holds a row being edited or added: a move off it posts it.
bool RowBeingWritten(const TScDBGrid& grid) {
  const auto* table = dynamic_cast<const Table*>(grid.ActiveDataSet());
  return table && (table->GetState() == Table::State::Edit || table->GetState() == Table::State::Insert);
}

// Ends the operator's press on a scroll bar, and so its repeat, as the
// press's release would; the point given is outside the bar, so nothing is
// hit.
void EndScrollBarPress(QScrollBar& bar) {
  const QPointF outside(-1, -1);
  QMouseEvent release(QEvent::MouseButtonRelease, outside, bar.mapToGlobal(outside), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &release);
}

// A grid the operator types into: editing, no row select, not read-only.
bool TypedInto(const TScDBGrid& grid) {
  const unsigned options = grid.Options();
  return (options & dgEditing) && !(options & dgRowSelect) && !grid.ReadOnly;
}

// Tab (backward: Shift+Tab) to the next cell of the row; past the row's last
// cell the next row's first, as Down goes (a new row after the last where
// the grid adds rows), before its first cell the row above's last. The
// editor's text goes into its cell first; refused, the editor keeps it, and
// a move refused keeps the cell.
void TabToCell(TScDBGridWidget& widget, bool backward) {
  if (widget.EditorMode() && !widget.PostEditor()) return;
  TScDBGrid& grid = widget.State();
  const int last = static_cast<int>(grid.Columns().size()) - 1;
  const int column = grid.SelectedIndex();
  if (backward ? column > 0 : column < last) {
    grid.SetSelectedIndex(column + (backward ? -1 : 1));
    return;
  }
  const int row = grid.CurrentRow();
  const int newRow = grid.NewRow();
  widget.GridKeyDown(backward ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
  if (grid.CurrentRow() != row || grid.NewRow() != newRow) grid.SetSelectedIndex(backward ? last : 0);
}

}  // namespace

TScDBGridWidget::TScDBGridWidget(QWidget* parent, const QString& name)
    : QWidget(parent), state_(std::make_unique<TScDBGrid>()) {
  setObjectName(name);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  state_->Sender = this;
  state_->VerticalScrollBarWidth = kScScrollBarWidth;
  state_->SetHost(this);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  vbar_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(vbar_, &QScrollBar::actionTriggered, this, [this](int action) { ScrollBarAction(action); });
  QObject::connect(vbar_, &QScrollBar::sliderReleased, this, [this] {
    if (EditorMode() && !PostEditor()) return;
    OperatorMove([this] { state_->VScroll(scPosition, vbar_->sliderPosition()); });
    SyncScrollBar();
  });
  hbar_ = new QScrollBar(Qt::Horizontal, this);
  hbar_->setFocusPolicy(Qt::NoFocus);
  hbar_->hide();
  QObject::connect(hbar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (syncingBar_) return;
    if (EditorMode()) EndScrollBarPress(*hbar_);  // one attempt (see ScrollBarAction)
    if (EditorMode() && !PostEditor()) {
      SyncScrollBar();
      return;
    }
    state_->SetLeftCol(value);
  });
  resize(325, 125);
  state_->SetSize(width(), height());
  SyncScrollBar();
  // A row posted from outside (a window's Exit, a tab left) takes the cell
  // being typed first, as Enter would.
  state_->OnUpdateRecord = [this] {
    if (!postingEditor_) WriteEditorToRow();
  };
}

TScDBGridWidget::~TScDBGridWidget() {
  state_->OnUpdateRecord = nullptr;
  // The editor and its list speak to the grid: they go first.
  vbar_->setFocusProxy(nullptr);
  hbar_->setFocusProxy(nullptr);
  delete pickList_.data();
  delete editor_.data();
  state_->SetHost(nullptr);
  state_->OnColEnter = nullptr;
  state_->OnColExit = nullptr;
}

// ---- Painting and geometry ----

void TScDBGridWidget::paintEvent(QPaintEvent*) {
  PaintThroughImage(*this, state_->Color(), [this](QImage& image) {
    QPainter painter(&image);
    {
      QtCanvas frame(&painter);
      state_->PaintFrame(frame);
    }
    painter.translate(kFrameWidth, kFrameWidth);
    painter.setClipRect(0, 0, state_->ClientWidth(), state_->ClientHeight());
    QtCanvas client(&painter);
    state_->Paint(client);
  });
}

void TScDBGridWidget::Invalidate() {
  update();
  SyncScrollBar();
  if (EditorMode()) {
    editorState_->SetColor(state_->NormalColor());
    PlaceEditor();
  }
}

void TScDBGridWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  state_->SetSize(width(), height());
  PlaceScrollBars();
  Fire(OnResize, this);
  SyncScrollBar();
  if (EditorMode()) PlaceEditor();
}

QPoint TScDBGridWidget::ClientPoint(const QPoint& widgetPoint) const {
  return widgetPoint - QPoint(kFrameWidth, kFrameWidth);
}

void TScDBGridWidget::PlaceScrollBars() {
  const bool horizontal = state_->HasHorizontalScrollBar;
  const int barHeight = state_->HorizontalScrollBarHeight;
  vbar_->setGeometry(width() - kFrameWidth - kScScrollBarWidth, kFrameWidth, kScScrollBarWidth,
                     std::max(0, height() - 2 * kFrameWidth - (horizontal ? barHeight : 0)));
  hbar_->setGeometry(kFrameWidth, height() - kFrameWidth - barHeight,
                     std::max(0, width() - 2 * kFrameWidth - kScScrollBarWidth), barHeight);
  hbar_->setVisible(horizontal);
}

void TScDBGridWidget::SyncScrollBar() {
  if (syncingBar_ || !vbar_) return;
  syncingBar_ = true;
  // The horizontal bar comes and goes with the columns' width; it takes
  // rows off the client area.
  const bool horizontal = state_->ColumnsWidth() > state_->ClientWidth();
  if (horizontal != state_->HasHorizontalScrollBar) {
    state_->HasHorizontalScrollBar = horizontal;
    state_->UpdateScrollBar();
    PlaceScrollBars();
  }
  {
    const QSignalBlocker blockHorizontal(hbar_);
    hbar_->setRange(0, state_->LastLeftCol());
    hbar_->setPageStep(1);
    hbar_->setValue(state_->LeftCol());
  }
  const TScScrollInfo& info = state_->ScrollInfo();
  const QSignalBlocker block(vbar_);
  // The classic bar's page is part of its range; Qt's range is where the
  // thumb's top may go.
  const int page = std::max(0, info.page);
  const int top = std::max(info.min, info.max - std::max(page, 1) + 1);
  vbar_->setRange(info.min, top);
  vbar_->setPageStep(std::max(1, page));
  vbar_->setSingleStep(1);
  vbar_->setValue(info.pos);
  vbar_->setEnabled(top > info.min);
  syncingBar_ = false;
}

void TScDBGridWidget::ScrollBarAction(int action) {
  if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) return;  // tracking
  // A move that posts may be refused with a box, and a box takes the mouse
  // while the arrow is still held: the bar would never see its release and
  // would go on repeating the refused attempt for as long as it is refused.
  // One press, one attempt: the press ends before anything is posted.
  if (EditorMode() || RowBeingWritten(*state_)) EndScrollBarPress(*vbar_);
  // The grid takes the focus first, and a pending edit is posted before the
  // cursor moves.
  if (EditorMode() && !PostEditor()) {
    vbar_->setSliderPosition(state_->ScrollInfo().pos);
    return;
  }
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  OperatorMove([&] {
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: state_->VScroll(scLineDown); break;
      case QAbstractSlider::SliderSingleStepSub: state_->VScroll(scLineUp); break;
      case QAbstractSlider::SliderPageStepAdd: state_->VScroll(scPageDown); break;
      case QAbstractSlider::SliderPageStepSub: state_->VScroll(scPageUp); break;
      case QAbstractSlider::SliderToMinimum: state_->VScroll(scTop); break;
      case QAbstractSlider::SliderToMaximum: state_->VScroll(scBottom); break;
      default: break;
    }
  });
  // The bar shows where the cursor went, not where Qt's step would put it.
  vbar_->setSliderPosition(state_->ScrollInfo().pos);
}

// ---- The in-place editor ----

bool TScDBGridWidget::EditorMode() const { return editor_ && state_->EditorShowing; }

bool TScDBGridWidget::EditorHasFocus() const { return editor_ && editor_->hasFocus(); }

bool TScDBGridWidget::ShowEditor(const QString* text) {
  if (EditorMode()) return true;
  const int row = state_->CurrentRow();
  const int column = state_->SelectedIndex();
  Dataset* dataset = state_->ActiveDataSet();
  if (!dataset || row < 0 || !state_->CanEditColumn(column) || !isEnabled()) return false;
  if (!editor_) {
    auto editState = std::make_unique<TScInplaceEdit>(*this);
    editorState_ = editState.get();
    editor_ = new TScInplaceEditWidget(this, std::move(editState));
    editorState_->TakeFocusBack = [this] {
      if (editor_) editor_->setFocus(Qt::OtherFocusReason);
    };
    editorState_->OnDropDown = [this](QObject*) {
      if (pickList_)
        ClosePickList(false);
      else
        OpenPickList();
    };
    // The editor's frame: the interior band only, so the text fits the row.
    editorState_->SetFrameVisible(true);
    editorState_->SetFrameStyle(fsNone);
    editor_->OnDblClick = [this](QObject*) { EditorDoubleClicked(); };
    // A click on a scroll bar leaves the focus in the open editor instead of
    // handing it to the grid, which would post the editor before the bar
    // acts: the bar's move posts it, once.
    vbar_->setFocusProxy(editor_);
    hbar_->setFocusProxy(editor_);
  }
  const TScGridColumn columnDef = state_->Columns()[static_cast<size_t>(column)];
  editorOriginal_ = state_->CellText(row, column);
  editBookmark_ = dataset->GetBookmark();
  editNewRow_ = dataset->NewRowAt() >= 0;
  editDataset_ = dataset;
  editField_ = columnDef.fieldName;
  editColumn_ = column;
  int maxLength = 0;
  const int field = dataset->FieldIndex(columnDef.fieldName);
  if (field >= 0 && dataset->Field(field).type == FieldType::String) maxLength = dataset->Field(field).size;
  editorState_->SetMaxLength(maxLength);
  editorState_->SetAlignment(columnDef.alignment);
  editorState_->SetColor(state_->NormalColor());
  editorState_->SetDropButtonVisible(!state_->PickListOf(columnDef).empty());
  pickedIndex_ = -1;
  pickedText_.clear();
  editorState_->SetText((text ? *text : editorOriginal_).toStdString());
  state_->EditorShowing = true;
  PlaceEditor();
  editor_->show();
  editor_->raise();
  editor_->setFocus(Qt::OtherFocusReason);
  if (text)
    editor_->setCursorPosition(static_cast<int>(editor_->text().size()));
  else
    editor_->selectAll();
  update();
  return true;
}

void TScDBGridWidget::PlaceEditor() {
  if (!editor_) return;
  const Rect cell = state_->CellRect(state_->CurrentRow() - state_->TopRow(), state_->SelectedIndex());
  const int right = std::min(cell.right, state_->ClientWidth());
  editor_->setGeometry(cell.left + kFrameWidth, cell.top + kFrameWidth, std::max(0, right - cell.left),
                       cell.bottom - cell.top);
}

void TScDBGridWidget::PassOn(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseAbort&) {
    return;  // its handler has told the operator why
  } catch (...) {
  }
  GuardedCall(this, [error] { std::rethrow_exception(error); });
}

bool TScDBGridWidget::PostEditor() {
  if (!EditorMode()) return true;
  const QString text = editor_->text();
  // An entry picked and not typed over since: its place in the list goes
  // with the text (names in a list need not differ).
  const int pickIndex = pickedIndex_ >= 0 && text == pickedText_ ? pickedIndex_ : -1;
  if (text != editorOriginal_ || (pickIndex >= 0 && state_->OnSetCellText)) {
    bool posted = false;
    const auto post = [&] {
      try {
        Dataset* dataset = state_->ActiveDataSet();
        // The text goes to the record and field it was typed for, or nowhere:
        // a grid given another dataset or other columns meanwhile refuses.
        // A row being added has no bookmark: it is the one still being added.
        const bool there = dataset && dataset == editDataset_ &&
                           (editNewRow_ ? dataset->NewRowAt() >= 0 : dataset->GotoBookmark(editBookmark_));
        if (!there) throw DatabaseError("The record being edited is no longer there");
        const std::vector<TScGridColumn> columns = state_->Columns();
        const auto column = std::find_if(columns.begin(), columns.end(),
                                         [&](const TScGridColumn& c) { return c.fieldName == editField_; });
        if (column == columns.end()) throw DatabaseError("Field '" + editField_ + "' is no longer shown");
        state_->SetCellText(state_->CurrentRow(), static_cast<int>(column - columns.begin()), text, pickIndex);
        posted = true;
      } catch (...) {
        PassOn(std::current_exception());
      }
    };
    const bool wasPosting = std::exchange(postingEditor_, true);
    if (RunRowChange)
      RunRowChange(post);
    else
      post();
    postingEditor_ = wasPosting;
    // Refused, or the table refused: the editor stays open with the text.
    if (!posted) return false;
  }
  CloseEditor();
  return true;
}

void TScDBGridWidget::WriteEditorToRow() {
  if (!EditorMode() || editor_->text() == editorOriginal_ || state_->OnSetCellText) return;
  auto* table = dynamic_cast<Table*>(state_->ActiveDataSet());
  if (!table || table != editDataset_) return;
  // Only into the row it was typed for.
  const bool there =
      editNewRow_ ? table->NewRowAt() >= 0 : table->NewRowAt() < 0 && table->GetBookmark() == editBookmark_;
  const int field = table->FieldIndex(editField_);
  if (!there || field < 0) return;
  const QString text = editor_->text();
  if (table->GetState() == Table::State::Browse) table->Edit();
  table->SetFieldValue(field, text.isEmpty() ? QVariant() : QVariant(text));
  CloseEditor();
}

void TScDBGridWidget::EditorDoubleClicked() {
  // A first click on the current cell opens its editor, which then takes the
  // second click of a double-click: the double-click is the grid's all the
  // same. An editor not typed in goes first, so that what the handler
  // changes in the row is not written back by a stale text.
  if (EditorMode() && editor_->text() == editorOriginal_) CancelEditor();
  Fire(OnDblClick, this);
}

void TScDBGridWidget::CancelEditor() {
  if (EditorMode()) CloseEditor();
}

void TScDBGridWidget::CloseEditor() {
  closing_ = true;
  ClosePickList(false);
  state_->EditorShowing = false;
  if (editor_->hasFocus()) setFocus(Qt::OtherFocusReason);
  editor_->hide();
  closing_ = false;
  update();
}

void TScDBGridWidget::EditorLeft() {
  if (QApplication::focusWidget() == this || !state_->Focused()) return;
  state_->Exit();
  Fire(OnExit, this);
}

void TScDBGridWidget::OpenPickList() {
  if (!EditorMode() || pickList_) return;
  const std::vector<TScGridColumn> columns = state_->Columns();
  if (editColumn_ < 0 || editColumn_ >= static_cast<int>(columns.size())) return;
  const std::vector<QString> items = state_->PickListOf(columns[static_cast<size_t>(editColumn_)]);
  if (items.empty()) return;
  // A window that never takes the focus: the editor keeps the keyboard.
  auto* list = new QListWidget(this);
  list->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  list->setAttribute(Qt::WA_ShowWithoutActivating);
  list->setFocusPolicy(Qt::NoFocus);
  list->setObjectName(QStringLiteral("PickList"));
  for (const QString& item : items) list->addItem(item);
  const int current = static_cast<int>(std::find(items.begin(), items.end(), editor_->text()) - items.begin());
  list->setCurrentRow(current < static_cast<int>(items.size()) ? current : 0);
  const int rowHeight = std::max(1, list->sizeHintForRow(0));
  const int shown = std::min(static_cast<int>(items.size()), 8);
  list->resize(std::max(editor_->width(), 60), rowHeight * shown + 4);
  // Below the editor, or above it at the screen's bottom edge.
  const QPoint origin = editor_->mapToGlobal(QPoint(0, 0));
  const Rect editorRect{origin.x(), origin.y(), origin.x() + editor_->width(), origin.y() + editor_->height()};
  QScreen* screen = QGuiApplication::screenAt(origin);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
  const Point place = PlaceDropDown(editorRect, {list->width(), list->height()}, taLeftJustify, Point{-1, -1},
                                    {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
  list->move(place.x, place.y);
  QObject::connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (pickList_) pickList_->setCurrentItem(item);
    ClosePickList(true);
  });
  pickList_ = list;
  list->show();
}

void TScDBGridWidget::ClosePickList(bool accepted) {
  QListWidget* list = pickList_;
  if (!list) return;
  pickList_ = nullptr;
  if (accepted && list->currentItem() && editor_) {
    pickedIndex_ = list->currentRow();
    pickedText_ = list->currentItem()->text();
    editorState_->SetText(pickedText_.toStdString());
    editor_->selectAll();
  }
  list->hide();
  list->deleteLater();
}

// ---- Keyboard ----

bool TScDBGridWidget::RunChange(const std::function<void()>& change) {
  bool done = false;
  const auto run = [&] {
    try {
      change();
      done = true;
    } catch (...) {
      PassOn(std::current_exception());
    }
  };
  if (RunRowChange)
    RunRowChange(run);
  else
    run();
  return done;
}

bool TScDBGridWidget::OperatorMove(const std::function<void()>& move) {
  if (!RowBeingWritten(*state_)) {
    move();
    return true;
  }
  return RunChange(move);
}

void TScDBGridWidget::AddNewRow(bool append) {
  RunChange([&] { state_->AddRow(append); });
}

void TScDBGridWidget::PostNewRow() {
  auto* table = dynamic_cast<Table*>(state_->ActiveDataSet());
  if (!table || table->GetState() != Table::State::Insert) return;
  RunChange([table] { table->Post(); });
}

void TScDBGridWidget::DropNewRow() {
  RunChange([this] { state_->CancelNewRow(); });
}

void TScDBGridWidget::MoveRow(int distance, Qt::KeyboardModifiers modifiers) {
  const int current = state_->CurrentRow();
  if (current < 0) return;
  const bool multi = (state_->Options() & dgMultiSelect) != 0;
  if (multi && (modifiers & Qt::ShiftModifier)) {
    if (anchorRow_ < 0) anchorRow_ = current;
    OperatorMove([&] {
      state_->MoveBy(distance);
      state_->SelectRowRange(anchorRow_, state_->CurrentRow());
    });
    return;
  }
  OperatorMove([&] {
    if (multi && !(modifiers & Qt::ControlModifier)) state_->ClearSelection();
    anchorRow_ = -1;
    state_->MoveBy(distance);
  });
}

bool TScDBGridWidget::GridKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // In a grid the operator types into, Tab goes from cell to cell, so that
  // what is typed next lands in the grid; any other grid passes it on to the
  // next control.
  if (IsTabKey(key, modifiers)) {
    if (!TypedInto(*state_)) return false;
    TabToCell(*this, key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
    return true;
  }
  const bool rowSelect = (state_->Options() & dgRowSelect) != 0;
  if (EditorMode()) {
    const bool newRow = editNewRow_;
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // One Enter in a row being added writes the text and posts the row.
        if (PostEditor() && newRow) PostNewRow();
        return true;
      case Qt::Key_Escape:
        CancelEditor();
        if (newRow) DropNewRow();
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (!PostEditor()) return true;
        break;
      default: return false;
    }
  }
  const int page = state_->VisibleRowCount();
  const int last = static_cast<int>(state_->Columns().size()) - 1;
  // Down past the last row (or in an empty grid) appends a row to type into.
  const bool onLastRow = state_->CurrentRow() == std::max(0, Rows()) - 1;
  switch (key) {
    case Qt::Key_Up: MoveRow(-1, modifiers); return true;
    case Qt::Key_Down:
      if (onLastRow && !(modifiers & Qt::ShiftModifier) && state_->CanAddRows())
        AddNewRow(true);
      else
        MoveRow(1, modifiers);
      return true;
    case Qt::Key_Insert:
      if (modifiers != Qt::NoModifier || !state_->CanAddRows()) return false;
      AddNewRow(false);
      return true;
    case Qt::Key_Escape:
      if (state_->NewRow() < 0) return false;
      DropNewRow();
      return true;
    case Qt::Key_PageUp: MoveRow(-page, modifiers); return true;
    case Qt::Key_PageDown: MoveRow(page, modifiers); return true;
    case Qt::Key_Home:
    case Qt::Key_End:
      if (rowSelect || (modifiers & Qt::ControlModifier)) {
        const int current = std::max(0, state_->CurrentRow());
        MoveRow(key == Qt::Key_Home ? -current : std::numeric_limits<int>::max() / 2, modifiers);
      } else {
        state_->SetSelectedIndex(key == Qt::Key_Home ? 0 : last);
      }
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (rowSelect) return true;
      state_->SetSelectedIndex(state_->SelectedIndex() + (key == Qt::Key_Left ? -1 : 1));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2: return ShowEditor();
    default: return false;
  }
}

void TScDBGridWidget::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  if (OnKeyDown) GuardedCall(this, [&] { OnKeyDown(this, key, event->modifiers()); });
  if (key == 0) return;
  if (GridKeyDown(key, event->modifiers())) return;
  const std::u32string chars = event->text().toStdU32String();
  if (chars.size() == 1 && chars[0] >= 32 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    char32_t ch = chars[0];
    if (OnKeyPress) GuardedCall(this, [&] { OnKeyPress(this, ch); });
    if (ch == 0) return;
    // A typed character opens the editor with that character as its text.
    const QString typed = QString::fromStdU32String(std::u32string(1, ch));
    if (ShowEditor(&typed)) return;
  }
  QWidget::keyPressEvent(event);
}

// ---- Mouse ----

void TScDBGridWidget::mousePressEvent(QMouseEvent* event) {
  // A post the table refused has kept the editor open: the click waits.
  if (EditorMode()) return;
  // Qt focuses a clicked widget before the press arrives: a press that
  // brought the focus is no click on a focused grid.
  const bool hadFocus = hasFocus() && !focusedByPress_;
  focusedByPress_ = false;
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) {
    if (event->button() == Qt::RightButton) ChooseRowForMenu(event->position().toPoint());
    return;
  }
  const QPoint p = ClientPoint(event->position().toPoint());
  const int screenRow = state_->ScreenRowAt(p.y());
  if (screenRow == -1) {
    const int edge = state_->ColumnEdgeAt(p.x());
    if (edge >= 0) {
      sizingColumn_ = edge;
      sizingStartX_ = p.x();
      sizingStartWidth_ = state_->ColumnWidths()[static_cast<size_t>(edge)];
    }
    return;
  }
  pressRow_ = -2;
  pressColumn_ = -2;
  if (screenRow < 0) return;
  const int row = state_->RowAt(screenRow);
  const int column = state_->ColumnAt(p.x());
  if (row < 0 || column == -2) return;
  pressOnCurrentCell_ = hadFocus && row == state_->CurrentRow() && column == state_->SelectedIndex();
  pressRow_ = row;
  pressColumn_ = column;
  if (state_->Options() & dgMultiSelect) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ControlModifier) {
      state_->ToggleRowSelected(row);
      anchorRow_ = row;
    } else if (mods & Qt::ShiftModifier) {
      state_->SelectRowRange(anchorRow_ >= 0 ? anchorRow_ : std::max(0, state_->CurrentRow()), row);
    } else {
      // A plain click starts again: the clicked row is the one selected row.
      state_->ClearSelection();
      state_->SelectRowRange(row, row);
      anchorRow_ = row;
    }
  }
  if (!OperatorMove([&] { state_->SetCurrentRow(row); })) {
    pressRow_ = -2;
    return;
  }
  if (column >= 0) state_->SetSelectedIndex(column);
}

void TScDBGridWidget::ChooseRowForMenu(const QPoint& widgetPoint) {
  if (contextMenuPolicy() != Qt::CustomContextMenu) return;
  menuRefused_ = true;
  const QPoint p = ClientPoint(widgetPoint);
  const int screenRow = state_->ScreenRowAt(p.y());
  const int row = screenRow >= 0 ? state_->RowAt(screenRow) : -1;
  const int column = state_->ColumnAt(p.x());
  // Outside the cells (the titles, below the last row, beside the columns)
  // nothing moves: the menu is for the current row, as from the keyboard.
  if (row >= 0 && column != -2) {
    // A move the window or the table refuses (it throws past here) leaves
    // the menu refused.
    if (!OperatorMove([&] { state_->SetCurrentRow(row); })) return;
    if (column >= 0) state_->SetSelectedIndex(column);
  }
  menuRefused_ = false;
}

bool TScDBGridWidget::event(QEvent* event) {
  // A grid typed into keeps its Tab (see GridKeyDown).
  if (IsTabKeyPress(event) && TypedInto(*state_)) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  // The menu of a right-click is for the row the click made current: where
  // the grid could not leave its row (an edit the table refused keeps the
  // editor open, a move refused), no menu opens. The menu key's is for the
  // current row, always.
  if (event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse && (EditorMode() || menuRefused_)) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void TScDBGridWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = ClientPoint(event->position().toPoint());
  if (sizingColumn_ >= 0) {
    state_->SetColumnWidth(sizingColumn_, sizingStartWidth_ + p.x() - sizingStartX_);
    return;
  }
  const bool overEdge = state_->ScreenRowAt(p.y()) == -1 && state_->ColumnEdgeAt(p.x()) >= 0;
  setCursor(overEdge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TScDBGridWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (sizingColumn_ >= 0) {
    sizingColumn_ = -1;
    return;
  }
  if (event->button() != Qt::LeftButton || pressRow_ < 0) return;
  const QPoint p = ClientPoint(event->position().toPoint());
  const int screenRow = state_->ScreenRowAt(p.y());
  const bool sameCell = screenRow >= 0 && state_->RowAt(screenRow) == pressRow_ &&
                        state_->ColumnAt(p.x()) == pressColumn_ && pressColumn_ >= 0;
  const int column = pressColumn_;
  const bool onCurrent = pressOnCurrentCell_;
  pressRow_ = -2;
  pressOnCurrentCell_ = false;
  if (!sameCell) return;
  if (OnCellClick) GuardedCall(this, [&] { OnCellClick(this, column); });
  // A second click on the current cell of the focused grid edits it.
  if (onCurrent) ShowEditor();
}

void TScDBGridWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mouseDoubleClickEvent(event);
  Fire(OnDblClick, this);
}

void TScDBGridWidget::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (EditorMode() && !PostEditor()) return;
  wheelRest_ += event->angleDelta().y();
  const int notches = wheelRest_ / 120;
  wheelRest_ %= 120;
  if (notches != 0) MoveRow(-notches, Qt::ControlModifier);  // the wheel keeps a selection
}

// ---- Focus, hover, enabled state ----

void TScDBGridWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  focusedByPress_ = event->reason() == Qt::MouseFocusReason;
  if (state_->Focused()) return;  // back from the editor
  state_->Enter();
  Fire(OnEnter, this);
}

void TScDBGridWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // The editor is part of the grid: going there leaves nothing.
  if (editor_ && QApplication::focusWidget() == editor_) return;
  if (event->reason() == Qt::PopupFocusReason) return;
  state_->Exit();
  Fire(OnExit, this);
}

void TScDBGridWidget::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (!EditorHasFocus()) state_->MouseEnter();
}

void TScDBGridWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (!EditorHasFocus()) state_->MouseLeave();
}

void TScDBGridWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) state_->SetEnabled(isEnabled());
}

// ---- Automation ----

int TScDBGridWidget::Rows() {
  Dataset* dataset = state_->ActiveDataSet();
  if (!dataset) return 0;
  try {
    return dataset->ShownRowCount();
  } catch (const std::exception&) {
    return 0;
  }
}

AutomationResult TScDBGridWidget::SelectRow(int row) {
  if (row < 0 || row >= Rows()) return AutomationResult::Error(QStringLiteral("no such row"));
  if (EditorMode() && !PostEditor()) return AutomationResult::Error(QStringLiteral("the edit was refused"));
  // As a plain click on the row: a multi-selection starts again with it.
  if (state_->Options() & dgMultiSelect) {
    state_->ClearSelection();
    state_->SelectRowRange(row, row);
    anchorRow_ = row;
  }
  if (!OperatorMove([&] { state_->SetCurrentRow(row); }))
    return AutomationResult::Error(QStringLiteral("the move was refused"));
  if (OnCellClick) GuardedCall(this, [&] { OnCellClick(this, state_->SelectedIndex()); });
  return AutomationResult::Ok();
}

AutomationResult TScDBGridWidget::ExtendSelection(int row) {
  if (!(state_->Options() & dgMultiSelect)) return AutomationResult::Error(QStringLiteral("one row at a time"));
  if (row < 0 || row >= Rows()) return AutomationResult::Error(QStringLiteral("no such row"));
  if (EditorMode() && !PostEditor()) return AutomationResult::Error(QStringLiteral("the edit was refused"));
  const int current = state_->CurrentRow();
  if (state_->SelectedRows().empty() && current >= 0 && current != row) state_->ToggleRowSelected(current);
  if (!state_->IsRowSelected(row)) state_->ToggleRowSelected(row);
  anchorRow_ = row;
  state_->SetCurrentRow(row);
  if (OnCellClick) GuardedCall(this, [&] { OnCellClick(this, state_->SelectedIndex()); });
  return AutomationResult::Ok();
}

AutomationResult TScDBGridWidget::DoubleClick() {
  if (state_->CurrentRow() < 0) return AutomationResult::Error(QStringLiteral("no current row"));
  if (OnDblClick) OnDblClick(this);
  return AutomationResult::Ok();
}

int TScDBGridWidget::FieldColumn(const QString& field) {
  const std::vector<TScGridColumn> columns = state_->Columns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (QString::fromStdString(columns[i].fieldName).compare(field, Qt::CaseInsensitive) == 0 ||
        (!columns[i].title.isEmpty() && columns[i].title.compare(field, Qt::CaseInsensitive) == 0))
      return static_cast<int>(i);
  return AutomationRowTarget::FieldColumn(field);
}

AutomationResult TScDBGridWidget::Cell(int row, int column) {
  if (row < 0 || row >= Rows() || column < 0 || column >= static_cast<int>(state_->Columns().size()))
    return AutomationResult::Error(QStringLiteral("no such cell"));
  return AutomationResult::Ok(state_->CellText(row, column));
}

QList<AutomationCaption> TScDBGridWidget::Captions() {
  QList<AutomationCaption> titles;
  const TScDBGrid& grid = *state_;
  if (!(grid.Options() & dgTitles)) return titles;
  const std::vector<TScGridColumn> columns = grid.Columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const Rect cell = grid.CellRect(-1, static_cast<int>(c));
    if (cell.Width() <= 0) continue;  // scrolled off to the left
    if (cell.right > grid.ClientWidth()) break;
    AutomationCaption title;
    title.text = columns[c].title.isEmpty() ? QString::fromStdString(columns[c].fieldName) : columns[c].title;
    title.font = QtFontFor(grid.TitleFont);
    // Client coordinates lie inside the grid's 2-pixel frame; the title keeps 2 pixels from its cell's sides.
    title.area = QRect(cell.left + 4, cell.top + 2, std::max(0, cell.Width() - 4), cell.Height());
    title.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    titles << title;
  }
  return titles;
}

AutomationResult TScDBGridWidget::Get(const QString& property) {
  if (property == QLatin1String("text"))
    return AutomationResult::Ok(state_->CellText(state_->CurrentRow(), state_->SelectedIndex()));
  return AutomationTarget::Get(property);
}

}  // namespace vandrel
