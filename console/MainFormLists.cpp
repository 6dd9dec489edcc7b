// The main window's speaker and reply list tab: the grids over the run-time
// list tables, the buttons that give the floor, lock a list, move and delete
// entries. The engine reads and writes the same tables through a connection
// of its own, so every change here runs under the list's lock and ends by
// raising the engine's re-read flag.

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <tuple>

#include "console/ListRenumbering.h"
#include "console/MainForm.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScToolButton.h"
#include "database/DataModule3.h"
#include "engine/StringTable.h"
#include "engine/confcont.h"
#include "engine/logging.h"
#include "platform/forms/ImageList.h"
#include "seating/DisplayForm.h"

namespace vandrel {

namespace {

// Speaker and reply lists share one set of static helpers, and a ListSide built for each call
// tells them which grid, buttons, caption and table to work on. The grid's selection is the input:
// bookmarks of selected rows become order numbers or unit numbers, which then drive the engine
// requests or the table edits. Rows are selected by bookmark but toggled by record number, so a
// selection has to be checked or rebuilt after the table is read again. The button states follow
// from the row count and the selection, and are worked out again after a click, a change or a
// notice. ConnectListTables needs the components that CreateListComponents sets up.
constexpr int kListButtonCount = 8;
constexpr int kListButtonSize = 28;
constexpr int kFirstColumnWidth = 35;

// The order is shared by the button arrays, the toolbar images, the vertical positions and the
// hints, so a new button has to go into all of them at the same place. UpdateListButtons also
// relies on kLock being first.
enum ListButton { kLock, kTalk, kPlatformTalk, kFirst, kUp, kDown, kLast, kDelete };

// One of the two lists as the tab shows it.
struct ListSide {
  // Picks the engine's lock, re-read flag, turn request and lock setter for this side, as well as
  // the word used in log messages.
  bool speaker;
  TScDBGridWidget* grid;
  TScLabelWidget* caption;
  QString plainCaption, lockedCaption;
  // Indexed by ListButton, so the initialisers in SpeakerSide and ReplySide must keep the enum's
  // order.
  std::array<TScToolButtonWidget*, kListButtonCount> buttons;
  Table* table;  // null until the run-time module exists
};

// Built afresh for each call rather than kept, because the table pointer is taken from DM3 at that
// moment and would go stale if the module were created or replaced later.
ListSide SpeakerSide(TMainForm& f) {
  return {true,
          f.SpeakerListDBTable,
          f.SpeakerListTableCaption,
          f.SpeakerListCaptionText,
          f.SpeakerListLockedCaptionText,
          {f.SpeakerListLockButton, f.SpeakerListTalkButton, f.SpeakerListPlatformTalkButton,
           f.SpeakerListRangeFirstButton, f.SpeakerListRangeUpOneLevelButton, f.SpeakerListRangeDownOneLevelButton,
           f.SpeakerListRangeLastButton, f.SpeakerListDeleteRangeButton},
          DM3 ? &DM3->SpeakerListTable : nullptr};
}

ListSide ReplySide(TMainForm& f) {
  return {false,
          f.ReplyListDBTable,
          f.ReplyListTableCaption,
          f.ReplyListCaptionText,
          f.ReplyListLockedCaptionText,
          {f.ReplyListLockButton, f.ReplyListTalkButton, f.ReplyListPlatformTalkButton, f.ReplyListRangeFirstButton,
           f.ReplyListRangeUpOneLevelButton, f.ReplyListRangeDownOneLevelButton, f.ReplyListRangeLastButton,
           f.ReplyListDeleteRangeButton},
          DM3 ? &DM3->ReplyListTable : nullptr};
}

// Without an event logger the message is dropped, so the callers can report from their catch
// blocks without a check of their own.
void LogListProblem(const std::string& text) {
  if (EventLogger) EventLogger->Log(kEngineLogCode, true, text);
}

// A missing or closed table and a failed count all read as 0, which shows an empty list and turns
// the move, delete and floor buttons off instead of letting the error reach the window.
int ListRowCount(const Table* table) {
  if (!table || !table->Active()) return 0;
  try {
    return table->RecordCount();
  } catch (const DatabaseError&) {
    return 0;
  }
}

// The list's lock, taken when an engine runs (without one nobody else
// writes the table).
class ListLock {
 public:
  // With no engine lock_ stays empty and its destructor releases nothing. The two lists have
  // separate locks, so work on one does not hold up the other.
  ListLock(ConferenceController* engine, bool speaker) {
    if (engine)
      lock_ = std::unique_lock<CriticalSection>(speaker ? engine->SpeakerListLock() : engine->ReplyListLock());
  }

 private:
  std::unique_lock<CriticalSection> lock_;
};

// The callers raise the flag while they still hold the list's lock, so it is set before the engine
// can take the lock after the change.
void MarkChanged(ConferenceController* engine, bool speaker) {
  if (!engine) return;
  if (speaker)
    engine->MarkSpeakerListChanged();
  else
    engine->MarkReplyListChanged();
}

// Turns the grid's bookmarks into order numbers by visiting the rows. A bookmark whose row is gone
// is left out, so the result may be shorter than the selection. The sort is needed because the
// selection is not kept by order number: rows numbered 7 and 3 come back as 3, 7 ascending or 7, 3
// descending.
std::vector<std::int32_t> CollectSelected(const ListSide& side, bool ascending) {
  std::vector<std::int32_t> entries;
  Table* table = side.table;
  if (!table || !table->Active()) return entries;
  // The visits move the table's own cursor, so the place is kept here and restored after the loop.
  const Bookmark place = table->GetBookmark();
  for (Bookmark mark : side.grid->State().SelectedRows())
    if (table->GotoBookmark(mark)) entries.push_back(table->FieldByName("EntryOrderNumber").toInt());
  if (place != kNoBookmark) table->GotoBookmark(place);
  if (ascending)
    std::sort(entries.begin(), entries.end());
  else
    std::sort(entries.begin(), entries.end(), std::greater<>());
  return entries;
}

// Adds the given entries to the selection without clearing what is already there, so a caller who
// wants only these must clear first, as MoveEntries does. Numbers no longer in the table are
// skipped.
void Reselect(const ListSide& side, const std::vector<std::int32_t>& entries) {
  Table* table = side.table;
  if (!table || !table->Active()) return;
  TScDBGrid& grid = side.grid->State();
  const Bookmark place = table->GetBookmark();
  // Toggling a row that is already selected would deselect it, so a repeated number or an earlier
  // selection has to be tested for first.
  for (std::int32_t number : entries)
    if (table->Locate("EntryOrderNumber", QVariant(number)) && !grid.IsRowSelected(table->RecNo()))
      grid.ToggleRowSelected(table->RecNo());
  if (place != kNoBookmark) table->GotoBookmark(place);
}

}  // namespace

// Keeps only the selections whose rows still exist (the table was re-read).
static void DropGoneSelections(const ListSide& side) {
  Table* table = side.table;
  TScDBGrid& grid = side.grid->State();
  if (!table || !table->Active() || grid.SelectedRows().empty()) return;
  const Bookmark place = table->GetBookmark();
  // Record numbers are gathered before the selection is cleared, since the bookmarks leading to
  // them go with it. With three rows selected and one deleted, two numbers are found, the
  // selection is cleared and those two rows are toggled on again.
  std::vector<int> rows;
  for (Bookmark mark : grid.SelectedRows())
    if (table->GotoBookmark(mark)) rows.push_back(table->RecNo());
  if (place != kNoBookmark) table->GotoBookmark(place);
  // Equal sizes mean no selected row is gone, so the selection is left untouched.
  if (rows.size() == grid.SelectedRows().size()) return;
  grid.ClearSelection();
  for (int row : rows) grid.ToggleRowSelected(row);
}

void TMainForm::CreateListComponents() {
  struct Spec {
    const char* name;
    int hint;
  };
  const Spec speakerButtons[kListButtonCount] = {{"SpeakerListLockButton", strLockListHint},
                                                 {"SpeakerListTalkButton", strAllowSpeakAtSeatHint},
                                                 {"SpeakerListPlatformTalkButton", strAllowSpeakOnPlatformHint},
                                                 {"SpeakerListRangeFirstButton", strMoveSelectionTopHint},
                                                 {"SpeakerListRangeUpOneLevelButton", strMoveSelectionUpHint},
                                                 {"SpeakerListRangeDownOneLevelButton", strMoveSelectionDownHint},
                                                 {"SpeakerListRangeLastButton", strMoveSelectionBottomHint},
                                                 {"SpeakerListDeleteRangeButton", strDeleteSelectionHint}};
  // The index sets both the picture and the height on the panel. At 28 pixels a button plus a gap
  // of 2, button 0 sits at 4 and button 7 at 4 + 7 * 30 = 214.
  auto make = [this](TScPanel* panel, const QString& name, int index, int hint) {
    auto* b = new TScToolButtonWidget(panel, name);
    b->Button().SetImages(SpeakerListToolbarImageList);
    b->Button().SetImageIndex(index);
    b->setGeometry(6, 4 + index * (kListButtonSize + 2), kListButtonSize, kListButtonSize);
    b->setToolTip(LoadStr(hint));
    return b;
  };
  std::array<TScToolButtonWidget*, kListButtonCount> speaker{}, reply{};
  for (int i = 0; i < kListButtonCount; ++i) {
    const QString name = QString::fromLatin1(speakerButtons[i].name);
    speaker[i] = make(SpeakerListActionPanel, name, i, speakerButtons[i].hint);
    // The reply button takes its name from the speaker one, SpeakerListLockButton giving
    // ReplyListLockButton, and shares its hint and picture, so the table above serves both lists.
    reply[i] = make(ReplyListActionPanel, QString(name).replace(QLatin1String("Speaker"), QLatin1String("Reply")), i,
                    speakerButtons[i].hint);
  }
  // The array is unpacked by position into the named members, so these must stand in ListButton
  // order. A swapped pair would still compile and give a button another one's picture and hint.
  std::tie(SpeakerListLockButton, SpeakerListTalkButton, SpeakerListPlatformTalkButton, SpeakerListRangeFirstButton,
           SpeakerListRangeUpOneLevelButton, SpeakerListRangeDownOneLevelButton, SpeakerListRangeLastButton,
           SpeakerListDeleteRangeButton) = std::tuple_cat(speaker);
  std::tie(ReplyListLockButton, ReplyListTalkButton, ReplyListPlatformTalkButton, ReplyListRangeFirstButton,
           ReplyListRangeUpOneLevelButton, ReplyListRangeDownOneLevelButton, ReplyListRangeLastButton,
           ReplyListDeleteRangeButton) = std::tuple_cat(reply);
  // The lock buttons stay down while their list is locked.
  SpeakerListLockButton->Button().SetGroupIndex(1);
  // The group number differs from the speaker button's, so pressing one lock is not taken as
  // releasing the other.
  ReplyListLockButton->Button().SetGroupIndex(2);
  // Each lock button is alone in its group, and without this a second press could not bring it up
  // again to unlock the list.
  for (TScToolButtonWidget* lock : {SpeakerListLockButton, ReplyListLockButton}) lock->Button().SetAllowAllUp(true);

  // Binds a button to a member handler. The closure keeps the handler by value, because it runs
  // long after this function has returned.
  auto on = [this](TScToolButtonWidget* button, void (TMainForm::*handler)(QObject*)) {
    button->Button().OnClick = [this, handler](QObject* sender) { (this->*handler)(sender); };
  };
  on(SpeakerListLockButton, &TMainForm::SpeakerListLockButtonClick);
  on(SpeakerListTalkButton, &TMainForm::SpeakerListTalkButtonClick);
  on(SpeakerListPlatformTalkButton, &TMainForm::SpeakerListPlatformTalkButtonClick);
  on(SpeakerListRangeFirstButton, &TMainForm::SpeakerListRangeFirstButtonClick);
  on(SpeakerListRangeUpOneLevelButton, &TMainForm::SpeakerListRangeUpOneLevelButtonClick);
  on(SpeakerListRangeDownOneLevelButton, &TMainForm::SpeakerListRangeDownOneLevelButtonClick);
  on(SpeakerListRangeLastButton, &TMainForm::SpeakerListRangeLastButtonClick);
  on(SpeakerListDeleteRangeButton, &TMainForm::SpeakerListDeleteRangeButtonClick);
  on(ReplyListLockButton, &TMainForm::ReplyListLockButtonClick);
  on(ReplyListTalkButton, &TMainForm::ReplyListTalkButtonClick);
  on(ReplyListPlatformTalkButton, &TMainForm::ReplyListPlatformTalkButtonClick);
  on(ReplyListRangeFirstButton, &TMainForm::ReplyListRangeFirstButtonClick);
  on(ReplyListRangeUpOneLevelButton, &TMainForm::ReplyListRangeUpOneLevelButtonClick);
  on(ReplyListRangeDownOneLevelButton, &TMainForm::ReplyListRangeDownOneLevelButtonClick);
  on(ReplyListRangeLastButton, &TMainForm::ReplyListRangeLastButtonClick);
  on(ReplyListDeleteRangeButton, &TMainForm::ReplyListDeleteRangeButtonClick);

  for (TScDBGridWidget* grid : {SpeakerListDBTable, ReplyListDBTable}) {
    TScDBGrid& state = grid->State();
    state.SetOptions(dgTitles | dgIndicator | dgColLines | dgRowLines | dgRowSelect | dgMultiSelect);
    // Cells cannot be typed into; the rows change only through the table, where the lock and the
    // re-read flag are handled.
    state.ReadOnly = true;
    state.DefaultDrawing = false;
    // Selected rows in the highlight colours, every other row plain.
    state.OnDrawColumnCell = [](TScDBGrid& g, Canvas& canvas, const Rect& rect, int dataCol,
                                const TScGridColumn& column, int row, unsigned drawState) {
      // The drawing state alone is not enough: while nothing is selected in the grid, a row drawn
      // as selected still gets the plain colours.
      const bool highlighted = !g.SelectedRows().empty() && (drawState & gdSelected) != 0;
      canvas.SetBrush(Brush{highlighted ? clHighlight : clWindow, BrushStyle::Solid});
      Font font = canvas.GetFont();
      font.color = syscolor::Value(highlighted ? syscolor::kHighlightText : syscolor::kWindowText);
      canvas.SetFont(font);
      g.DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
    };
    // A resize of either grid lays out the columns of both, which is harmless to repeat because
    // the widths are worked out from the current size alone.
    grid->OnResize = [this](QObject*) { SizeListColumns(); };
  }
  SpeakerListDBTable->OnCellClick = [this](QObject* sender, int column) {
    SpeakerListDBTableCellClick(sender, column);
  };
  ReplyListDBTable->OnCellClick = [this](QObject* sender, int column) { ReplyListDBTableCellClick(sender, column); };
  // The tables may not exist yet, so all but the lock buttons start disabled until rows are there
  // and one is selected.
  UpdateSpeakerListButtons(true);
  UpdateReplyListButtons(true);
}

// A null module detaches both grids but leaves their columns and titles in place. The counts below
// are read through DM3 rather than this argument, so DM3 must already be set when a module is
// passed, or they show 0.
void TMainForm::ConnectListTables(TDM3* dm3) {
  for (TScDBGridWidget* grid : {SpeakerListDBTable, ReplyListDBTable}) {
    std::vector<TScGridColumn> columns;
    for (const char* field : {"SeatNumber", "DelegateName", "DelegateOrganisation", "DelegateFunction"}) {
      TScGridColumn column;
      column.fieldName = field;
      column.title = DisplayGridColumnTitle(field);
      columns.push_back(std::move(column));
    }
    grid->State().SetColumns(std::move(columns));
  }
  SpeakerListDBTable->State().SetDataSource(dm3 ? &dm3->SpeakerListTableDS : nullptr);
  ReplyListDBTable->State().SetDataSource(dm3 ? &dm3->ReplyListTableDS : nullptr);
  // Has to follow SetColumns, since a grid without columns is passed over.
  SizeListColumns();
  if (dm3) {
    ShowSpeakerListCount();
    ShowReplyListCount();
  }
}

void TMainForm::SizeListColumns() {
  for (TScDBGridWidget* grid : {SpeakerListDBTable, ReplyListDBTable}) {
    // Visibility is judged relative to this window, so the columns can be sized before the window
    // itself is shown, while a grid on a hidden page is skipped.
    if (!grid->isVisibleTo(this)) continue;
    TScDBGrid& state = grid->State();
    const int columns = static_cast<int>(state.Columns().size());
    if (columns == 0) continue;
    state.SetColumnWidth(0, kFirstColumnWidth);
    if (columns < 2) continue;
    // The three columns after the first share what is left evenly: a grid 660 pixels wide gives
    // (660 - 35 - 25) / 3 = 200 each. A narrow grid falls back to the minimum width, and the
    // columns may then be wider than the grid.
    const int share = std::max(TScDBGrid::kMinColumnWidth, (grid->width() - kFirstColumnWidth - 25) / 3);
    for (int c = 1; c <= 3 && c < columns; ++c) state.SetColumnWidth(c, share);
  }
}

// ---- Buttons ----

static void UpdateListButtons(const ListSide& side, bool forceOff) {
  const int selected = static_cast<int>(side.grid->State().SelectedRows().size());
  const bool off = forceOff || ListRowCount(side.table) == 0 || selected == 0;
  // Starts after kLock, so a list can be locked or unlocked even when it is empty or its other
  // buttons are forced off. With three rows selected the move and delete buttons are on and both
  // floor buttons off, as the floor goes to one entry at a time.
  for (int i = kTalk; i < kListButtonCount; ++i) {
    const bool floor = i == kTalk || i == kPlatformTalk;
    side.buttons[static_cast<std::size_t>(i)]->setEnabled(!off && (!floor || selected == 1));
  }
}

void TMainForm::UpdateSpeakerListButtons(bool forceOff) { UpdateListButtons(SpeakerSide(*this), forceOff); }
void TMainForm::UpdateReplyListButtons(bool forceOff) { UpdateListButtons(ReplySide(*this), forceOff); }
void TMainForm::SpeakerListDBTableCellClick(QObject*, int) { UpdateSpeakerListButtons(false); }
void TMainForm::ReplyListDBTableCellClick(QObject*, int) { UpdateReplyListButtons(false); }

std::vector<std::int32_t> TMainForm::CollectSelectedSpeakerEntries(bool ascending) {
  return CollectSelected(SpeakerSide(*this), ascending);
}
std::vector<std::int32_t> TMainForm::CollectSelectedReplyEntries(bool ascending) {
  return CollectSelected(ReplySide(*this), ascending);
}
void TMainForm::ReselectSpeakerEntries(const std::vector<std::int32_t>& entries) {
  Reselect(SpeakerSide(*this), entries);
}
void TMainForm::ReselectReplyEntries(const std::vector<std::int32_t>& entries) { Reselect(ReplySide(*this), entries); }

// The floor for the one selected entry, at the seat or on the platform. The
// list and buttons change when the engine's notices arrive.
static void GiveFloor(TMainForm& form, const ListSide& side, bool platform) {
  Table* table = side.table;
  TScDBGrid& grid = side.grid->State();
  // Switched off before the request so that a second press cannot ask for the floor twice. As the
  // selection is cleared too, the buttons stay off until a row is selected again.
  UpdateListButtons(side, true);
  std::optional<std::int32_t> entry;
  // The selection is counted again here although the button needs exactly one row, because the row
  // may have gone since the button was enabled. In that case no request is made.
  if (table && table->Active() && grid.SelectedRows().size() == 1 && table->GotoBookmark(*grid.SelectedRows().begin()))
    entry = table->FieldByName("EntryOrderNumber").toInt();
  // The order number has been read by now; clearing any earlier would lose the bookmark it is read
  // through.
  grid.ClearSelection();
  ConferenceController* engine = form.Engine();
  if (!entry || !engine) return;
  if (side.speaker)
    engine->RequestSpeakerListTurn(*entry, platform);
  else
    engine->RequestReplyListTurn(*entry, platform);
}

void TMainForm::SpeakerListTalkButtonClick(QObject*) { GiveFloor(*this, SpeakerSide(*this), false); }
void TMainForm::SpeakerListPlatformTalkButtonClick(QObject*) { GiveFloor(*this, SpeakerSide(*this), true); }
void TMainForm::ReplyListTalkButtonClick(QObject*) { GiveFloor(*this, ReplySide(*this), false); }
void TMainForm::ReplyListPlatformTalkButtonClick(QObject*) { GiveFloor(*this, ReplySide(*this), true); }

static void LockList(TMainForm& form, const ListSide& side) {
  // The button's own position is the lock state, so it is read here and not toggled. Without an
  // engine only the caption changes.
  const bool locked = side.buttons[kLock]->Button().Down();
  TScLabel& caption = side.caption->Label();
  Font font = caption.GetFont();
  font.weight = locked ? 700 : 400;
  caption.SetFont(font);
  caption.SetCaption((locked ? side.lockedCaption : side.plainCaption).toStdString());
  if (ConferenceController* engine = form.Engine()) {
    if (side.speaker)
      engine->SetSpeakerListLocked(locked);
    else
      engine->SetReplyListLocked(locked);
  }
}

void TMainForm::SpeakerListLockButtonClick(QObject*) { LockList(*this, SpeakerSide(*this)); }
void TMainForm::ReplyListLockButtonClick(QObject*) { LockList(*this, ReplySide(*this)); }

// ---- Moves ----

// Renumbers the list for a move, under the list's lock, on the table as it
// is now (the engine may have added rows since the grid last showed it).
static void MoveEntries(TMainForm& form, const ListSide& side, ListMove move, TScToolButtonWidget* pressed) {
  Table* table = side.table;
  TScDBGrid& grid = side.grid->State();
  if (!table || !table->Active() || grid.SelectedRows().empty()) return;
  // The scan and the edits below move the cursor through the whole table; the grid must not follow
  // them. The matching EnableControls comes after the lock is released.
  table->DisableControls();
  // Enabled again by UpdateListButtons at the end, provided rows are still selected.
  pressed->setEnabled(false);
  ConferenceController* engine = form.Engine();
  {
    ListLock lock(engine, side.speaker);
    try {
      table->Refresh();
      // Read after the refresh and inside the lock, so these numbers and the order gathered below
      // describe the same state of the table.
      const std::vector<std::int32_t> selected = CollectSelected(side, true);
      // rows and order run in parallel: a change's index names the same row in both.
      std::vector<Bookmark> rows;
      std::vector<std::int32_t> order;
      for (table->First(); !table->Eof(); table->Next()) {
        rows.push_back(table->GetBookmark());
        order.push_back(table->FieldByName("EntryOrderNumber").toInt());
      }
      const ListRenumbering result = RenumberList(order, selected, move);
      // Rows are found by bookmark, not by number, because numbers can repeat halfway through. If
      // 3 and 4 change places, both rows carry 4 after the first post, and a search for 4 could
      // hit the wrong one.
      for (const ListNumberChange& change : result.changes) {
        // A row gone meanwhile is skipped; the rest is still renumbered.
        if (!table->GotoBookmark(rows[change.index])) continue;
        table->Edit();
        table->SetFieldValue("EntryOrderNumber", QVariant(change.to));
        table->Post();
      }
      grid.ClearSelection();
      // The entries are marked again by order number, since a row's position may have changed with
      // its number.
      Reselect(side, result.selected);
    } catch (const DatabaseError& e) {
      // Ends the edit that failed, so the row is not left open for the next operation. Rows posted
      // before it keep their new numbers, which is why the engine is told to read the list even
      // after a failure.
      if (table->GetState() == Table::State::Edit) table->Cancel();
      LogListProblem(std::string(side.speaker ? "Speaker" : "Reply") + " list not reordered: " + e.what());
    }
    // Even a move that changed nothing has the engine read the list again.
    MarkChanged(engine, side.speaker);
  }
  table->EnableControls();
  UpdateListButtons(side, false);
}

void TMainForm::SpeakerListRangeFirstButtonClick(QObject*) {
  MoveEntries(*this, SpeakerSide(*this), ListMove::Top, SpeakerListRangeFirstButton);
}
void TMainForm::SpeakerListRangeUpOneLevelButtonClick(QObject*) {
  MoveEntries(*this, SpeakerSide(*this), ListMove::Up, SpeakerListRangeUpOneLevelButton);
}
void TMainForm::SpeakerListRangeDownOneLevelButtonClick(QObject*) {
  MoveEntries(*this, SpeakerSide(*this), ListMove::Down, SpeakerListRangeDownOneLevelButton);
}
void TMainForm::SpeakerListRangeLastButtonClick(QObject*) {
  MoveEntries(*this, SpeakerSide(*this), ListMove::Bottom, SpeakerListRangeLastButton);
}
void TMainForm::ReplyListRangeFirstButtonClick(QObject*) {
  MoveEntries(*this, ReplySide(*this), ListMove::Top, ReplyListRangeFirstButton);
}
void TMainForm::ReplyListRangeUpOneLevelButtonClick(QObject*) {
  MoveEntries(*this, ReplySide(*this), ListMove::Up, ReplyListRangeUpOneLevelButton);
}
void TMainForm::ReplyListRangeDownOneLevelButtonClick(QObject*) {
  MoveEntries(*this, ReplySide(*this), ListMove::Down, ReplyListRangeDownOneLevelButton);
}
void TMainForm::ReplyListRangeLastButtonClick(QObject*) {
  MoveEntries(*this, ReplySide(*this), ListMove::Bottom, ReplyListRangeLastButton);
}

// ---- Delete ----

// Clears each selected unit's request at the central unit (outside the lock:
// the engine may need it meanwhile), then deletes its row under the lock. The
// rows are taken down first: while the engine serves a clear the window
// handles other notices, which may re-read the table.
static void DeleteEntries(TMainForm& form, const ListSide& side) {
  Table* table = side.table;
  TScDBGrid& grid = side.grid->State();
  if (!table || !table->Active() || grid.SelectedRows().empty()) return;
  UpdateListButtons(side, true);
  struct Entry {
    Bookmark mark;
    // Read through 64 bits, as a unit number above 2147483647 would not fit the signed 32 bits of
    // toInt.
    std::uint32_t unit;
  };
  std::vector<Entry> entries;
  const Bookmark place = table->GetBookmark();
  for (Bookmark mark : grid.SelectedRows())
    if (table->GotoBookmark(mark))
      entries.push_back({mark, static_cast<std::uint32_t>(table->FieldByName("DelegateUnitID").toLongLong())});
  if (place != kNoBookmark) table->GotoBookmark(place);
  // Without a selection no notice handled meanwhile enables the buttons
  // again, so the delete cannot be started twice.
  grid.ClearSelection();

  ConferenceController* engine = form.Engine();
  for (const Entry& entry : entries) {
    // A failed clear is only logged; the row is deleted all the same.
    if (engine && !engine->ClearUnitRequestAsync(entry.unit))
      LogListProblem("Request of unit " + std::to_string(entry.unit) + " not cleared at the central unit");
    // Taken anew for each entry and released at the end of each pass, so the next clear again runs
    // without it.
    ListLock lock(engine, side.speaker);
    try {
      table->Refresh();
      // The refresh shows whether the row has gone meanwhile. If so the bookmark fails and nothing
      // is deleted, rather than whatever row the cursor stands on. An error here costs this entry
      // only, and the loop goes on.
      if (table->GotoBookmark(entry.mark)) table->Delete();
    } catch (const DatabaseError& e) {
      LogListProblem(std::string(side.speaker ? "Speaker" : "Reply") + " list entry of unit " +
                     std::to_string(entry.unit) + " not deleted: " + e.what());
    }
    MarkChanged(engine, side.speaker);
  }
  // Drops rows the operator may have selected while the clears were being served.
  grid.ClearSelection();
  // Unit 0 deletes nothing: the call reads the table once more, then brings the count and the
  // buttons up to date.
  if (side.speaker)
    form.RemoveFromSpeakerList(0, 0);
  else
    form.RemoveFromReplyList(0, 0);
}

void TMainForm::SpeakerListDeleteRangeButtonClick(QObject*) { DeleteEntries(*this, SpeakerSide(*this)); }
void TMainForm::ReplyListDeleteRangeButtonClick(QObject*) { DeleteEntries(*this, ReplySide(*this)); }

// ---- Counts and withdrawn requests (the queued calls' part of the tab) ----

static void ShowCount(TMainForm& form, const ListSide& side, const std::function<void(int)>& show) {
  show(ListRowCount(side.table));
  UpdateListButtons(side, false);
  (void)form;
}

void TMainForm::ShowSpeakerListCount() {
  ShowCount(*this, SpeakerSide(*this), [this](int count) {
    // The text follows the number directly, so any space between them has to be in the string
    // itself.
    SetStatusPanelText(1, QString::number(count) + LoadStr(strInSpeakerList));
    if (DisplayForm) DisplayForm->NumberOfSpeakersInQueueLabel().Label().SetCaption(std::to_string(count));
  });
}

void TMainForm::ShowReplyListCount() {
  ShowCount(*this, ReplySide(*this), [](int count) {
    if (DisplayForm) DisplayForm->NumberOfReplicatesLabel().Label().SetCaption(std::to_string(count));
  });
}

// A withdrawn request: the unit's row goes, under the list's lock, and the
// engine reads the list again. Unit 0 only refreshes.
static void RemoveWithdrawn(TMainForm& form, const ListSide& side, std::int32_t unit) {
  Table* table = side.table;
  if (!table || !table->Active()) return;
  ConferenceController* engine = form.Engine();
  table->DisableControls();
  try {
    // This path only reads, so it takes no lock and raises no flag.
    if (unit == 0) {
      table->Refresh();
    } else {
      ListLock lock(engine, side.speaker);
      table->Refresh();
      // Removes the first row found for the unit. If there is none, because the engine or a delete
      // was quicker, the flag stays down and the engine is spared a needless read.
      if (table->Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)))) {
        table->Delete();
        MarkChanged(engine, side.speaker);
      }
    }
    // Done with the lock released, and before the callers show the count, so the buttons are set
    // from a selection without gone rows.
    DropGoneSelections(side);
  } catch (const DatabaseError& e) {
    // The row stays; the engine's next notice of the list tries again.
    LogListProblem(std::string(side.speaker ? "Speaker" : "Reply") + " list: withdrawn request of unit " +
                   std::to_string(unit) + " not removed: " + e.what());
  }
  table->EnableControls();
}

// The count is shown even if the removal failed, since the refresh may still have brought in other
// changes.
void TMainForm::RemoveFromSpeakerList(std::int32_t unit, std::int32_t) {
  RemoveWithdrawn(*this, SpeakerSide(*this), unit);
  ShowSpeakerListCount();
}

void TMainForm::RemoveFromReplyList(std::int32_t unit, std::int32_t) {
  RemoveWithdrawn(*this, ReplySide(*this), unit);
  ShowReplyListCount();
}

// Only reads, so it neither locks the list nor raises the re-read flag. After an error the
// selection is left as it was.
static void RefreshList(const ListSide& side) {
  Table* table = side.table;
  if (!table || !table->Active()) return;
  try {
    table->Refresh();
    DropGoneSelections(side);
  } catch (const DatabaseError& e) {
    LogListProblem(std::string(side.speaker ? "Speaker" : "Reply") + " list not read: " + e.what());
  }
}

void TMainForm::RefreshSpeakerList(std::int32_t, std::int32_t) {
  RefreshList(SpeakerSide(*this));
  ShowSpeakerListCount();
}

void TMainForm::RefreshReplyList(std::int32_t, std::int32_t) {
  RefreshList(ReplySide(*this));
  ShowReplyListCount();
}

// Looks at the selection as it is now, so a notice arriving after GiveFloor or during a delete
// does not enable anything while no row is selected.
void TMainForm::RefreshSpeakerListButtons(std::int32_t, std::int32_t) { UpdateSpeakerListButtons(false); }
void TMainForm::RefreshReplyListButtons(std::int32_t, std::int32_t) { UpdateReplyListButtons(false); }

}  // namespace vandrel
