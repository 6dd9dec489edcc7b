#pragma once

// TScDBGridWidget: the data grid's widget: paints the grid state, forwards
// the mouse, the keyboard, the wheel and the focus, carries the vertical
// scroll bar and the in-place editor.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "controls/ScControlWidget.h"
#include "controls/ScDBGrid.h"
#include "controls/ScEdit.h"
#include "platform/forms/AutomationRunner.h"

class QListWidget;
class QScrollBar;

namespace vandrel {

class TScEdit;
class TScInplaceEdit;

// A click in a data cell: the column clicked.
using CellClickEvent = std::function<void(QObject* sender, int column)>;

// The grid a window builds on:
//   TScDBGridWidget SpeakerGrid(this, "SpeakerGrid");
//   SpeakerGrid.State().SetDataSource(&dm.SpeakerDS);
//   SpeakerGrid.State().SetColumns({{"Name", "Name", 120}, {"Unit", "Unit", 40, taRightJustify}});
//   SpeakerGrid.State().SetOptions(dgTitles | dgIndicator | dgColLines | dgRowLines | dgRowSelect);
//   SpeakerGrid.State().OnDrawColumnCell = ...;  SpeakerGrid.OnDblClick = ...;
// Column widths go to the settings as State().ColumnWidthsText() and come
// back through SetColumnWidthsText.
//
// Editing: Enter, F2, a typed character or a click on the current cell of
// the focused grid opens a framed edit over the cell (in the grid's colour;
// with a drop-down list where the column has a pick list). Enter, an arrow
// up or down, or leaving the editor posts its text through the table's Edit
// and Post (or the grid's OnSetCellText, told which entry was picked);
// Escape drops it. A post the table refuses keeps the editor open
// with the text typed and hands the error to the application's exception
// hook: nothing typed is lost. A press on the scroll bar that posts is one
// attempt, refused or not: the bar's repeat ends with it, and the open
// editor keeps the focus until the bar's move posts it.
//
// Tab and Shift+Tab go to the next and the previous cell of a grid the
// operator types into, writing the editor's text first (past a row's last
// cell to the next row's first, as Down goes; before its first cell to the
// row above's last); a read-only or row-select grid passes Tab on to the
// next control.
//
// A row being added (the table inserting, by the window's New or, in an
// editable grid whose window adds rows by its New, by Insert or by Down past
// the last row) shows as one more row at its place. Its editor writes into that row alone; the row is
// posted when the operator leaves it or presses Enter (one Enter in its
// editor writes the text and posts), and Escape drops it.
//
// A menu of the window's own (Qt::CustomContextMenu) is for the row
// right-clicked: the press makes that row current first; where the grid
// cannot leave its row, the menu does not open.
class TScDBGridWidget : public QWidget, public TScControlWidget, public AutomationRowTarget, protected TScControlHost {
 public:
  TScDBGridWidget(QWidget* parent, const QString& name);
  ~TScDBGridWidget() override;

  TScDBGrid& State() { return *state_; }
  const TScDBGrid& State() const { return *state_; }
  TScComponent& Component() override { return *state_; }

  // ---- Editing ----
  bool EditorMode() const;
  // Opens the editor on the current cell (with text in place of the cell's
  // when given); false when the cell cannot be edited.
  bool ShowEditor(const QString* text = nullptr);
  // Posts the editor's text when it changed and closes the editor; false
  // (the editor stays open, the error went to the exception hook) when the
  // table refused.
  bool PostEditor();
  // Closes the editor without posting.
  void CancelEditor();
  // Writes the editor's typed text into its row without posting it (a
  // stored row goes into edit) and closes the editor: what a window does
  // before it posts the row on its way out. The table posting a row does it
  // too. A column the window writes its own way (OnSetCellText) is left to
  // its own post. The table's refusal of the text goes on as an exception,
  // the editor kept open with the text.
  void WriteEditorToRow();
  TScEdit* InplaceEditor() const { return editor_; }
  // The open pick list of the editor, or nullptr.
  QListWidget* PickListWindow() const { return pickList_; }
  QScrollBar* VerticalScrollBar() const { return vbar_; }
  // Shown while the columns are wider than the client area; it scrolls by
  // columns.
  QScrollBar* HorizontalScrollBar() const { return hbar_; }

  // The window's say over what the operator's input writes to the rows: the
  // editor's text posted, or a move off a row being edited or added, which
  // posts that row. It runs change (as a step of its own, say) and returns
  // true, or refuses it and returns false: the editor keeps its text, the
  // cursor its row. Unset, each runs at once. A move over rows that are only
  // browsed writes nothing and comes here not.
  std::function<bool(const std::function<void()>& change)> RunRowChange;

  // ---- Events ----
  NotifyEvent OnEnter;
  NotifyEvent OnExit;
  NotifyEvent OnDblClick;
  NotifyEvent OnResize;
  CellClickEvent OnCellClick;
  KeyDownEvent OnKeyDown;
  KeyPressEvent OnKeyPress;

  // ---- Automation: rows, the current row, cells, the current cell's text ----
  QWidget* AutomationWidget() override { return this; }
  int Rows() override;
  // The row and SelectRow/ExtendSelection act as clicks do, and the window
  // hears of them through OnCellClick (its buttons follow the selection).
  // SelectRow: the current row, as a plain click makes it; with
  // multi-selection the selection starts again with that row alone.
  AutomationResult SelectRow(int row) override;
  // With multi-selection: the row joins the selection (and the current row,
  // when nothing was selected yet), as a Ctrl+click adds it.
  AutomationResult ExtendSelection(int row) override;
  // The double click's handler, on the current row.
  AutomationResult DoubleClick() override;
  // A field by its column number, its field name or its title.
  int FieldColumn(const QString& field) override;
  AutomationResult Cell(int row, int column) override;
  AutomationResult Get(const QString& property) override;
  // The titles of the columns wholly shown (one further right is reached by
  // scrolling), each in its cell's room.
  QList<AutomationCaption> Captions() override;

  // The keys the grid handles itself (after OnKeyDown); the editor hands
  // over its Enter, Escape, Tab and vertical moves here. True when handled.
  bool GridKeyDown(int key, Qt::KeyboardModifiers modifiers);

 protected:
  void Invalidate() override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TScInplaceEdit;
  void SyncScrollBar();
  void ScrollBarAction(int action);
  void PlaceEditor();
  void PlaceScrollBars();
  bool EditorHasFocus() const;
  void OpenPickList();
  void ClosePickList(bool accepted);
  // A client point (inside the frame) of a widget point.
  QPoint ClientPoint(const QPoint& widgetPoint) const;
  void MoveRow(int distance, Qt::KeyboardModifiers modifiers);
  // A right press on a grid whose window opens a menu of its own there
  // (Qt::CustomContextMenu): the row and column pressed become current as a
  // left press makes them, telling the window as it does, so that the menu
  // is for the row clicked. No cell click, no editor. A grid without such a
  // menu keeps its row and selection.
  void ChooseRowForMenu(const QPoint& widgetPoint);
  // Runs a change of the rows through RunRowChange; the table's errors go to
  // the exception hook. False when refused or failed.
  bool RunChange(const std::function<void()>& change);
  // Runs a move the operator made, through RunRowChange when it posts a row
  // being edited or added; false when refused.
  bool OperatorMove(const std::function<void()>& move);
  // The operator's row being added: started (above the current row, or
  // appended), posted, dropped.
  void AddNewRow(bool append);
  void PostNewRow();
  void DropNewRow();
  void CloseEditor();
  // The editor was left for a control outside the grid.
  void EditorLeft();
  // The in-place editor was double-clicked.
  void EditorDoubleClicked();
  void PassOn(std::exception_ptr error);

  std::unique_ptr<TScDBGrid> state_;
  QScrollBar* vbar_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  QPointer<TScEdit> editor_;
  TScInplaceEdit* editorState_ = nullptr;
  QPointer<QListWidget> pickList_;
  QString editorOriginal_;
  // The drop-down entry last picked in the editor and its text (-1: none).
  int pickedIndex_ = -1;
  QString pickedText_;
  Bookmark editBookmark_ = kNoBookmark;
  // The editor was opened on the row being added.
  bool editNewRow_ = false;
  Dataset* editDataset_ = nullptr;
  std::string editField_;
  int editColumn_ = -1;
  bool closing_ = false;
  // The editor's own post is under way: its text goes through SetCellText.
  bool postingEditor_ = false;
  bool syncingBar_ = false;
  int wheelRest_ = 0;
  int anchorRow_ = -1;
  // A column edge being dragged (-1: none) and where the drag began.
  int sizingColumn_ = -1;
  int sizingStartX_ = 0;
  int sizingStartWidth_ = 0;
  // The cell the left button went down on (for OnCellClick and the click
  // that opens the editor).
  int pressRow_ = -2;
  int pressColumn_ = -2;
  bool pressOnCurrentCell_ = false;
  bool focusedByPress_ = false;
  // The last right press could not make its row current: its menu stays shut.
  bool menuRefused_ = false;
};

}  // namespace vandrel
