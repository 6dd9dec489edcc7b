/*
 * Runs the tab with the speaker list and the reply list, each a grid with a caption and a panel of
 * eight buttons. The work is written once, in functions that take a ListSide, and the members
 * mostly just choose the side. A command that changes rows takes the list's lock, reads the table
 * again, writes, and marks the list as changed so that the engine reads it. News from the other
 * direction arrives through the Refresh and RemoveFrom methods, which re-read the table, drop
 * selections whose rows are gone and bring the count and the buttons up to date. The tables belong
 * to a data module asked of the host at each use, so the tab also works while there is none.
 */
#include "console/SpeakerListsTab.h"

#include <QEvent>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <tuple>

#include "console/ListRenumbering.h"
#include "console/OperatorStep.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScToolButton.h"
#include "database/DataModule3.h"
#include "engine/ConferenceVerbs.h"
#include "engine/EngineNames.h"
#include "engine/StringTable.h"
#include "engine/logging.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/ResizeWatcher.h"
#include "platform/forms/ScreenPlace.h"
#include "seating/AudienceDisplay.h"
#include "seating/HourGlass.h"

namespace vandrel {

namespace {

constexpr int kListButtonCount = 8;
constexpr int kListButtonSize = 28;
constexpr int kFirstColumnWidth = 35;

// The values index ListSide's button array and also give a button's image and its place in the
// panel. The initialisers in SpeakerSide and ReplySide, the name table and the tie lists in
// CreateComponents all have to keep this order. The lock has to stay first, since
// UpdateListButtons starts behind it.
enum ListButton { kLock, kTalk, kPlatformTalk, kFirst, kUp, kDown, kLast, kDelete };

// One of the two lists as the tab shows it.
struct ListSide {
  // Chooses between the two sets of engine calls and locks, and the word used in log lines.
  bool speaker;
  TScDBGridWidget* grid;
  TScLabelWidget* caption;
  QString plainCaption, lockedCaption;
  std::array<TScToolButtonWidget*, kListButtonCount> buttons;
  Table* table;  // null until the run-time module exists
};

// A side is made anew for each command: it copies the captions and takes the table's address as
// they are now. Do not keep one, since the data module behind the table can come and go.
ListSide SpeakerSide(SpeakerListsTab& f) {
  return {true,
          f.SpeakerListDBTable,
          f.SpeakerListTableCaption,
          f.SpeakerListCaptionText(),
          f.SpeakerListLockedCaptionText(),
          {f.SpeakerListLockButton, f.SpeakerListTalkButton, f.SpeakerListPlatformTalkButton,
           f.SpeakerListRangeFirstButton, f.SpeakerListRangeUpOneLevelButton, f.SpeakerListRangeDownOneLevelButton,
           f.SpeakerListRangeLastButton, f.SpeakerListDeleteRangeButton},
          f.SpeakerListTable()};
}

ListSide ReplySide(SpeakerListsTab& f) {
  return {false,
          f.ReplyListDBTable,
          f.ReplyListTableCaption,
          f.ReplyListCaptionText(),
          f.ReplyListLockedCaptionText(),
          {f.ReplyListLockButton, f.ReplyListTalkButton, f.ReplyListPlatformTalkButton, f.ReplyListRangeFirstButton,
           f.ReplyListRangeUpOneLevelButton, f.ReplyListRangeDownOneLevelButton, f.ReplyListRangeLastButton,
           f.ReplyListDeleteRangeButton},
          f.ReplyListTable()};
}

// Without a logger the message is dropped; the callers go on either way.
void LogListProblem(const std::string& text) {
  if (EventLogger) EventLogger->Log(kEngineLogCode, true, text);
}

// A missing, closed or failing table counts as empty, which turns the row buttons off and shows 0
// instead of raising an error in a display update.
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
  // Without an engine lock_ stays empty and owns nothing. Otherwise the lock is held until the
  // object goes out of scope, so the braces around a ListLock decide how long the engine may have
  // to wait.
  ListLock(ConferenceVerbs* engine, bool speaker) {
    if (engine)
      lock_ = std::unique_lock<CriticalSection>(speaker ? engine->SpeakerListLock() : engine->ReplyListLock());
  }

 private:
  std::unique_lock<CriticalSection> lock_;
};

// The callers in this file mark the list while they still hold its lock, so the mark and the rows
// it speaks of go together.
void MarkChanged(ConferenceVerbs* engine, bool speaker) {
  if (!engine) return;
  if (speaker)
    engine->MarkSpeakerListChanged();
  else
    engine->MarkReplyListChanged();
}

// Turns the selected rows into their EntryOrderNumber values, sorted. It moves the table's own
// cursor to read them and puts it back afterwards; a selected row that no longer exists is left
// out.
std::vector<std::int32_t> CollectSelected(const ListSide& side, bool ascending) {
  std::vector<std::int32_t> entries;
  Table* table = side.table;
  if (!table || !table->Active()) return entries;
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

// Selects the rows that carry the given numbers, adding to what is selected already. Numbers that
// are not found are passed over.
void Reselect(const ListSide& side, const std::vector<std::int32_t>& entries) {
  Table* table = side.table;
  if (!table || !table->Active()) return;
  TScDBGrid& grid = side.grid->State();
  const Bookmark place = table->GetBookmark();
  // Toggling a row that is already selected would unselect it, so the row is tested first; that
  // also makes a number given twice harmless.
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
  // The row numbers are gathered before the selection is cleared, because clearing empties the
  // very set being walked. With three rows selected and one gone, the other two are selected
  // again.
  std::vector<int> rows;
  for (Bookmark mark : grid.SelectedRows())
    if (table->GotoBookmark(mark)) rows.push_back(table->RecNo());
  if (place != kNoBookmark) table->GotoBookmark(place);
  // Every selected row was found, so the selection can stay untouched.
  if (rows.size() == grid.SelectedRows().size()) return;
  grid.ClearSelection();
  for (int row : rows) grid.ToggleRowSelected(row);
}

// The order matters: SetTexts writes to labels that CreateComponents makes, and the resize watcher
// comes last because its handler moves all of them. CreateComponents already asks the host for its
// data module, so the host has to be able to answer by now; null is a valid answer.
SpeakerListsTab::SpeakerListsTab(TScTabSheetWidget* sheet, ImageList* images, SpeakerListsTabHost& host)
    : sheet_(sheet), host_(host) {
  CreateComponents(images);
  SetTexts();
  resizeFilter_ = new ResizeWatcher(sheet_, [this] { SpeakerListTabSheetResize(sheet_); });
}

SpeakerListsTab::~SpeakerListsTab() {
  // The sheet is not owned here and can outlive this object. The watcher and the grids' handlers
  // hold a pointer to this object, so they go before it does.
  delete resizeFilter_;
  for (TScDBGridWidget* grid : {SpeakerListDBTable, ReplyListDBTable}) {
    grid->OnResize = nullptr;
    grid->OnCellClick = nullptr;
  }
}

void SpeakerListsTab::SetTexts() {
  // "Speaker list:" locked reads "Speaker list (Locked):".
  speakerCaption_ = LoadStr(strSpeakerListCaption);
  replyCaption_ = LoadStr(strReplyListCaption);
  // chopped(1) takes off the last character whatever it is, so each caption has to end in a single
  // mark, which the locked text then puts back.
  speakerLockedCaption_ = speakerCaption_.chopped(1) + LoadStr(strListLocked);
  replyLockedCaption_ = replyCaption_.chopped(1) + LoadStr(strListLocked);
  SpeakerListTableCaption->Label().SetCaption(speakerCaption_.toStdString());
  ReplyListTableCaption->Label().SetCaption(replyCaption_.toStdString());
}

void SpeakerListsTab::ApplySettings() {
  const bool replyList = host_.ReplyListShown();
  ReplyListDBTable->setVisible(replyList);
  ReplyListTableCaption->setVisible(replyList);
  ReplyListActionPanel->setVisible(replyList);
  // The layout depends on whether the reply list is shown: hiding it gives the speaker list the
  // full width.
  SpeakerListTabSheetResize(nullptr);
}

// Splits the sheet in two halves, or gives it all to the speaker list. For a sheet 800 wide with
// panels of 40, the speaker grid is 400 - 3 - 40 = 357 wide and its panel starts at 359; the reply
// panel starts at 758 and the reply grid runs from 400 for 356. The max calls keep sizes from
// going negative in a very small sheet.
void SpeakerListsTab::SpeakerListTabSheetResize(QObject*) {
  const int w = sheet_->width();
  const int h = sheet_->height();
  constexpr int top = 22;  // below the captions
  const bool replyList = host_.ReplyListShown();
  const int speakerWidth = replyList ? w / 2 : w;
  const int panelWidth = SpeakerListActionPanel->width();
  SpeakerListTableCaption->move(6, 2);
  SpeakerListDBTable->setGeometry(0, top, std::max(0, speakerWidth - 3 - panelWidth), std::max(0, h - top));
  SpeakerListActionPanel->setGeometry(SpeakerListDBTable->geometry().right() + 1 + 2, top, panelWidth,
                                      std::max(0, h - top));
  if (replyList) {
    const int replyPanelWidth = ReplyListActionPanel->width();
    const int replyPanelLeft = w - replyPanelWidth - 2;
    ReplyListActionPanel->setGeometry(replyPanelLeft, top, replyPanelWidth, std::max(0, h - top));
    ReplyListDBTable->setGeometry(w / 2, top, std::max(0, replyPanelLeft - 2 - w / 2), std::max(0, h - top));
    ReplyListTableCaption->move(w / 2 + 6, 2);
  }
}

void SpeakerListsTab::CreateComponents(ImageList* images) {
  SpeakerListTableCaption = new TScLabelWidget(sheet_, QStringLiteral("SpeakerListTableCaption"));
  SpeakerListDBTable = new TScDBGridWidget(sheet_, QStringLiteral("SpeakerListDBTable"));
  SpeakerListActionPanel = new TScPanel(sheet_, QStringLiteral("SpeakerListActionPanel"));
  ReplyListTableCaption = new TScLabelWidget(sheet_, QStringLiteral("ReplyListTableCaption"));
  ReplyListDBTable = new TScDBGridWidget(sheet_, QStringLiteral("ReplyListDBTable"));
  ReplyListActionPanel = new TScPanel(sheet_, QStringLiteral("ReplyListActionPanel"));
  for (TScPanel* p : {SpeakerListActionPanel, ReplyListActionPanel}) {
    // The width of 40 lasts, as the layout reads it back from the panel; the height is replaced at
    // the first layout.
    p->resize(40, 200);
    // The audience display must not hide the lists' buttons.
    MarkOperatorControl(p);
  }
  for (TScLabelWidget* l : {SpeakerListTableCaption, ReplyListTableCaption}) l->resize(200, 18);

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
  auto make = [images](TScPanel* panel, const QString& name, int index, int hint) {
    auto* b = new TScToolButtonWidget(panel, name);
    b->Button().SetImages(images);
    b->Button().SetImageIndex(index);
    // Buttons stand 30 apart: the first at 4, the last (index 7) at 214.
    b->setGeometry(6, 4 + index * (kListButtonSize + 2), kListButtonSize, kListButtonSize);
    b->setToolTip(LoadStr(hint));
    return b;
  };
  std::array<TScToolButtonWidget*, kListButtonCount> speaker{}, reply{};
  for (int i = 0; i < kListButtonCount; ++i) {
    const QString name = QString::fromLatin1(speakerButtons[i].name);
    speaker[i] = make(SpeakerListActionPanel, name, i, speakerButtons[i].hint);
    // The reply button's name is the speaker button's with one word replaced, and the hints are
    // shared, so one table serves both panels.
    reply[i] = make(ReplyListActionPanel, QString(name).replace(QLatin1String("Speaker"), QLatin1String("Reply")), i,
                    speakerButtons[i].hint);
  }
  // Spreads the array over the named members by position. Swapping two names here would put a
  // command on the wrong picture without any error from the compiler.
  std::tie(SpeakerListLockButton, SpeakerListTalkButton, SpeakerListPlatformTalkButton, SpeakerListRangeFirstButton,
           SpeakerListRangeUpOneLevelButton, SpeakerListRangeDownOneLevelButton, SpeakerListRangeLastButton,
           SpeakerListDeleteRangeButton) = std::tuple_cat(speaker);
  std::tie(ReplyListLockButton, ReplyListTalkButton, ReplyListPlatformTalkButton, ReplyListRangeFirstButton,
           ReplyListRangeUpOneLevelButton, ReplyListRangeDownOneLevelButton, ReplyListRangeLastButton,
           ReplyListDeleteRangeButton) = std::tuple_cat(reply);
  // The lock buttons stay down while their list is locked.
  SpeakerListLockButton->Button().SetGroupIndex(1);
  ReplyListLockButton->Button().SetGroupIndex(2);
  for (TScToolButtonWidget* lock : {SpeakerListLockButton, ReplyListLockButton}) lock->Button().SetAllowAllUp(true);

  // The lists' commands change the floor and the lists: none inside a step.
  auto on = [this](TScToolButtonWidget* button, void (SpeakerListsTab::*handler)(QObject*)) {
    button->Button().OnClick =
        OperatorStep::Guard(*button, [this, handler](QObject* sender) { (this->*handler)(sender); });
  };
  on(SpeakerListLockButton, &SpeakerListsTab::SpeakerListLockButtonClick);
  on(SpeakerListTalkButton, &SpeakerListsTab::SpeakerListTalkButtonClick);
  on(SpeakerListPlatformTalkButton, &SpeakerListsTab::SpeakerListPlatformTalkButtonClick);
  on(SpeakerListRangeFirstButton, &SpeakerListsTab::SpeakerListRangeFirstButtonClick);
  on(SpeakerListRangeUpOneLevelButton, &SpeakerListsTab::SpeakerListRangeUpOneLevelButtonClick);
  on(SpeakerListRangeDownOneLevelButton, &SpeakerListsTab::SpeakerListRangeDownOneLevelButtonClick);
  on(SpeakerListRangeLastButton, &SpeakerListsTab::SpeakerListRangeLastButtonClick);
  on(SpeakerListDeleteRangeButton, &SpeakerListsTab::SpeakerListDeleteRangeButtonClick);
  on(ReplyListLockButton, &SpeakerListsTab::ReplyListLockButtonClick);
  on(ReplyListTalkButton, &SpeakerListsTab::ReplyListTalkButtonClick);
  on(ReplyListPlatformTalkButton, &SpeakerListsTab::ReplyListPlatformTalkButtonClick);
  on(ReplyListRangeFirstButton, &SpeakerListsTab::ReplyListRangeFirstButtonClick);
  on(ReplyListRangeUpOneLevelButton, &SpeakerListsTab::ReplyListRangeUpOneLevelButtonClick);
  on(ReplyListRangeDownOneLevelButton, &SpeakerListsTab::ReplyListRangeDownOneLevelButtonClick);
  on(ReplyListRangeLastButton, &SpeakerListsTab::ReplyListRangeLastButtonClick);
  on(ReplyListDeleteRangeButton, &SpeakerListsTab::ReplyListDeleteRangeButtonClick);

  for (TScDBGridWidget* grid : {SpeakerListDBTable, ReplyListDBTable}) {
    TScDBGrid& state = grid->State();
    // Whole rows, several at a time: the commands work on the selected rows and not on a cell.
    state.SetOptions(dgTitles | dgIndicator | dgColLines | dgRowLines | dgRowSelect | dgMultiSelect);
    // Rows are changed by the commands alone, under the list's lock; typing into the grid would go
    // past it.
    state.ReadOnly = true;
    // Hands the drawing of the cells to the function below.
    state.DefaultDrawing = false;
    // Selected rows in the highlight colours, every other row plain.
    state.OnDrawColumnCell = [](TScDBGrid& g, Canvas& canvas, const Rect& rect, int dataCol,
                                const TScGridColumn& column, int row, unsigned drawState) {
      // The state bit alone is not enough: while no row is selected nothing is highlighted, so the
      // colours match what the buttons will act on.
      const bool highlighted = !g.SelectedRows().empty() && (drawState & gdSelected) != 0;
      canvas.SetBrush(Brush{highlighted ? clHighlight : clWindow, BrushStyle::Solid});
      Font font = canvas.GetFont();
      font.color = syscolor::Value(highlighted ? syscolor::kHighlightText : syscolor::kWindowText);
      canvas.SetFont(font);
      g.DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
    };
    grid->OnResize = [this](QObject*) { SizeListColumns(); };
  }
  SpeakerListDBTable->OnCellClick = [this](QObject* sender, int column) {
    SpeakerListDBTableCellClick(sender, column);
  };
  ReplyListDBTable->OnCellClick = [this](QObject* sender, int column) { ReplyListDBTableCellClick(sender, column); };
  // Nothing is selected yet, so the row buttons start switched off.
  UpdateSpeakerListButtons(true);
  UpdateReplyListButtons(true);
}

Table* SpeakerListsTab::SpeakerListTable() const {
  TDM3* dm3 = host_.DataModule3();
  return dm3 ? &dm3->SpeakerListTable : nullptr;
}

Table* SpeakerListsTab::ReplyListTable() const {
  TDM3* dm3 = host_.DataModule3();
  return dm3 ? &dm3->ReplyListTable : nullptr;
}

// Null takes the grids off their tables, while the columns are still set. It has to be called
// again whenever the data module is made or goes away.
void SpeakerListsTab::ConnectListTables(TDM3* dm3) {
  for (TScDBGridWidget* grid : {SpeakerListDBTable, ReplyListDBTable}) {
    std::vector<TScGridColumn> columns;
    // The order counts: SizeListColumns gives the first column a fixed narrow width and shares the
    // rest among the other three.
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
  SizeListColumns();
  // The counts reach the tables through the host and not through dm3, so the host has to return
  // the new module before this is called.
  if (dm3) {
    ShowSpeakerListCount();
    ShowReplyListCount();
  }
}

void SpeakerListsTab::SizeListColumns() {
  for (TScDBGridWidget* grid : {SpeakerListDBTable, ReplyListDBTable}) {
    // Passes over a hidden reply list, yet still sizes a grid whose window has not been shown so
    // far.
    if (!grid->isVisibleTo(sheet_->window())) continue;
    TScDBGrid& state = grid->State();
    const int columns = static_cast<int>(state.Columns().size());
    if (columns == 0) continue;
    state.SetColumnWidth(0, kFirstColumnWidth);
    if (columns < 2) continue;
    // A grid 357 wide gives (357 - 35 - 25) / 3 = 99 for each of the three columns; a narrow grid
    // falls back to the smallest width allowed.
    const int share = std::max(TScDBGrid::kMinColumnWidth, (grid->width() - kFirstColumnWidth - 25) / 3);
    for (int c = 1; c <= 3 && c < columns; ++c) state.SetColumnWidth(c, share);
  }
}

// ---- Buttons ----

static void UpdateListButtons(const ListSide& side, bool forceOff) {
  const int selected = static_cast<int>(side.grid->State().SelectedRows().size());
  // An empty or closed table switches the buttons off even if the grid still holds a selection.
  const bool off = forceOff || ListRowCount(side.table) == 0 || selected == 0;
  // Starts behind the lock button, which stays usable whatever is selected. One selected row
  // enables all seven others; two or more enable the moves and the delete, but not the two floor
  // buttons, since the floor goes to a single entry.
  for (int i = kTalk; i < kListButtonCount; ++i) {
    const bool floor = i == kTalk || i == kPlatformTalk;
    side.buttons[static_cast<std::size_t>(i)]->setEnabled(!off && (!floor || selected == 1));
  }
}

void SpeakerListsTab::UpdateSpeakerListButtons(bool forceOff) { UpdateListButtons(SpeakerSide(*this), forceOff); }
void SpeakerListsTab::UpdateReplyListButtons(bool forceOff) { UpdateListButtons(ReplySide(*this), forceOff); }
void SpeakerListsTab::SpeakerListDBTableCellClick(QObject*, int) { UpdateSpeakerListButtons(false); }
void SpeakerListsTab::ReplyListDBTableCellClick(QObject*, int) { UpdateReplyListButtons(false); }

std::vector<std::int32_t> SpeakerListsTab::CollectSelectedSpeakerEntries(bool ascending) {
  return CollectSelected(SpeakerSide(*this), ascending);
}
std::vector<std::int32_t> SpeakerListsTab::CollectSelectedReplyEntries(bool ascending) {
  return CollectSelected(ReplySide(*this), ascending);
}
void SpeakerListsTab::ReselectSpeakerEntries(const std::vector<std::int32_t>& entries) {
  Reselect(SpeakerSide(*this), entries);
}
void SpeakerListsTab::ReselectReplyEntries(const std::vector<std::int32_t>& entries) {
  Reselect(ReplySide(*this), entries);
}

// The floor for the one selected entry, at the seat or on the platform. The
// list and buttons change when the engine's notices arrive.
static void GiveFloor(SpeakerListsTab& form, const ListSide& side, bool platform) {
  Table* table = side.table;
  TScDBGrid& grid = side.grid->State();
  // Off at once, so that a second click cannot ask for another turn before the engine has
  // answered.
  UpdateListButtons(side, true);
  std::optional<std::int32_t> entry;
  // The number is read before the selection is cleared, since the selection is what leads to the
  // row. If the row is gone, entry stays empty and nothing is requested.
  if (table && table->Active() && grid.SelectedRows().size() == 1 && table->GotoBookmark(*grid.SelectedRows().begin()))
    entry = table->FieldByName("EntryOrderNumber").toInt();
  // With no selection left, later button updates keep the buttons off until the operator selects a
  // row again.
  grid.ClearSelection();
  ConferenceVerbs* engine = form.Engine();
  if (!entry || !engine) return;
  if (side.speaker)
    engine->RequestSpeakerListTurn(*entry, platform);
  else
    engine->RequestReplyListTurn(*entry, platform);
}

void SpeakerListsTab::SpeakerListTalkButtonClick(QObject*) { GiveFloor(*this, SpeakerSide(*this), false); }
void SpeakerListsTab::SpeakerListPlatformTalkButtonClick(QObject*) { GiveFloor(*this, SpeakerSide(*this), true); }
void SpeakerListsTab::ReplyListTalkButtonClick(QObject*) { GiveFloor(*this, ReplySide(*this), false); }
void SpeakerListsTab::ReplyListPlatformTalkButtonClick(QObject*) { GiveFloor(*this, ReplySide(*this), true); }

static void LockList(SpeakerListsTab& form, const ListSide& side) {
  // The button has already changed when the click arrives, so its state is the new one. This lock
  // is a state passed to the engine, not the ListLock that guards the table while rows are
  // written. Without an engine only the caption changes.
  const bool locked = side.buttons[kLock]->Button().Down();
  TScLabel& caption = side.caption->Label();
  Font font = caption.GetFont();
  font.weight = locked ? 700 : 400;
  caption.SetFont(font);
  caption.SetCaption((locked ? side.lockedCaption : side.plainCaption).toStdString());
  if (ConferenceVerbs* engine = form.Engine()) {
    if (side.speaker)
      engine->SetSpeakerListLocked(locked);
    else
      engine->SetReplyListLocked(locked);
  }
}

void SpeakerListsTab::SpeakerListLockButtonClick(QObject*) { LockList(*this, SpeakerSide(*this)); }
void SpeakerListsTab::ReplyListLockButtonClick(QObject*) { LockList(*this, ReplySide(*this)); }

// ---- Moves ----

// Renumbers the list for a move, under the list's lock, on the table as it
// is now (the engine may have added rows since the grid last showed it).
static void MoveEntries(SpeakerListsTab& form, const ListSide& side, ListMove move, TScToolButtonWidget* pressed) {
  Table* table = side.table;
  TScDBGrid& grid = side.grid->State();
  if (!table || !table->Active() || grid.SelectedRows().empty()) return;
  // Keeps the grid from following the cursor through the walk below. EnableControls at the end has
  // to be reached on every path, so do not return in between.
  table->DisableControls();
  // The pressed button stays off during the move; UpdateListButtons at the end enables it again if
  // rows are still selected.
  pressed->setEnabled(false);
  ConferenceVerbs* engine = form.Engine();
  {
    ListLock lock(engine, side.speaker);
    try {
      // Read again only once the lock is held: numbers read earlier might have been changed by the
      // engine, and the new ones would then be worked out from an old order.
      table->Refresh();
      const std::vector<std::int32_t> selected = CollectSelected(side, true);
      std::vector<Bookmark> rows;
      std::vector<std::int32_t> order;
      // rows and order are filled side by side, so one index means the same row in both. The walk
      // ends before the first write, because a changed number could move its row under the cursor.
      for (table->First(); !table->Eof(); table->Next()) {
        rows.push_back(table->GetBookmark());
        order.push_back(table->FieldByName("EntryOrderNumber").toInt());
      }
      const ListRenumbering result = RenumberList(order, selected, move);
      // A change names a position in order and the number to write: index 2 with to 5 goes to
      // rows[2] and stores 5 there. Rows without a change are not written.
      for (const ListNumberChange& change : result.changes) {
        // A row gone meanwhile is skipped; the rest is still renumbered.
        if (!table->GotoBookmark(rows[change.index])) continue;
        table->Edit();
        table->SetFieldValue("EntryOrderNumber", QVariant(change.to));
        table->Post();
      }
      // The selected entries have new numbers now, so the selection is built again from those and
      // the operator can press the same button repeatedly.
      grid.ClearSelection();
      Reselect(side, result.selected);
    } catch (const DatabaseError& e) {
      // A failure between Edit and Post leaves the row open for editing; it has to be cancelled
      // before the table can be used normally again.
      if (table->GetState() == Table::State::Edit) table->Cancel();
      LogListProblem(std::string(side.speaker ? "Speaker" : "Reply") + " list not reordered: " + e.what());
    }
    // Even a move that changed nothing has the engine read the list again.
    MarkChanged(engine, side.speaker);
  }
  // Outside the lock's braces, so that the grid's redrawing does not keep the engine waiting.
  table->EnableControls();
  UpdateListButtons(side, false);
}

// Each move handler passes its own button along, so that MoveEntries can switch off the one
// pressed.
void SpeakerListsTab::SpeakerListRangeFirstButtonClick(QObject*) {
  MoveEntries(*this, SpeakerSide(*this), ListMove::Top, SpeakerListRangeFirstButton);
}
void SpeakerListsTab::SpeakerListRangeUpOneLevelButtonClick(QObject*) {
  MoveEntries(*this, SpeakerSide(*this), ListMove::Up, SpeakerListRangeUpOneLevelButton);
}
void SpeakerListsTab::SpeakerListRangeDownOneLevelButtonClick(QObject*) {
  MoveEntries(*this, SpeakerSide(*this), ListMove::Down, SpeakerListRangeDownOneLevelButton);
}
void SpeakerListsTab::SpeakerListRangeLastButtonClick(QObject*) {
  MoveEntries(*this, SpeakerSide(*this), ListMove::Bottom, SpeakerListRangeLastButton);
}
void SpeakerListsTab::ReplyListRangeFirstButtonClick(QObject*) {
  MoveEntries(*this, ReplySide(*this), ListMove::Top, ReplyListRangeFirstButton);
}
void SpeakerListsTab::ReplyListRangeUpOneLevelButtonClick(QObject*) {
  MoveEntries(*this, ReplySide(*this), ListMove::Up, ReplyListRangeUpOneLevelButton);
}
void SpeakerListsTab::ReplyListRangeDownOneLevelButtonClick(QObject*) {
  MoveEntries(*this, ReplySide(*this), ListMove::Down, ReplyListRangeDownOneLevelButton);
}
void SpeakerListsTab::ReplyListRangeLastButtonClick(QObject*) {
  MoveEntries(*this, ReplySide(*this), ListMove::Bottom, ReplyListRangeLastButton);
}

// ---- Delete ----

// Clears each selected unit's request at the central unit (outside the lock:
// the engine may need it meanwhile), then deletes its row under the lock. The
// rows are taken down first: while the engine serves a clear the window
// handles other notices, which may re-read the table.
static void DeleteEntries(SpeakerListsTab& form, const ListSide& side) {
  Table* table = side.table;
  TScDBGrid& grid = side.grid->State();
  if (!table || !table->Active() || grid.SelectedRows().empty()) return;
  // Switches the row buttons off for the whole run; the closing call at the end updates them.
  UpdateListButtons(side, true);
  struct Entry {
    Bookmark mark;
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

  ConferenceVerbs* engine = form.Engine();
  // Each clear waits for the central unit.
  const HourGlass busy;
  // The lock is taken anew for each entry and released before the next clear waits. A clear that
  // fails is logged, and the row is deleted all the same.
  for (const Entry& entry : entries) {
    if (engine && !engine->ClearUnitRequestAsync(entry.unit))
      LogListProblem("Request of unit " + std::to_string(entry.unit) + " not cleared at the central unit");
    ListLock lock(engine, side.speaker);
    try {
      // Notices handled during the wait may have changed the table. A bookmark that leads nowhere
      // means the row has gone already, for instance as a withdrawn request, and there is nothing
      // left to delete.
      table->Refresh();
      if (table->GotoBookmark(entry.mark)) table->Delete();
    } catch (const DatabaseError& e) {
      LogListProblem(std::string(side.speaker ? "Speaker" : "Reply") + " list entry of unit " +
                     std::to_string(entry.unit) + " not deleted: " + e.what());
    }
    // Marked even when the row was gone or could not be deleted, so that the engine reads the list
    // as it really is.
    MarkChanged(engine, side.speaker);
  }
  // Drops a selection that may have been made during the waits.
  grid.ClearSelection();
  // Unit 0 removes nothing: the call reads the table again and updates the count and the buttons.
  if (side.speaker)
    form.RemoveFromSpeakerList(0, 0);
  else
    form.RemoveFromReplyList(0, 0);
}

void SpeakerListsTab::SpeakerListDeleteRangeButtonClick(QObject*) { DeleteEntries(*this, SpeakerSide(*this)); }
void SpeakerListsTab::ReplyListDeleteRangeButtonClick(QObject*) { DeleteEntries(*this, ReplySide(*this)); }

// ---- Counts and withdrawn requests (the queued calls' part of the tab) ----

static void ShowCount(SpeakerListsTab& form, const ListSide& side, const std::function<void(int)>& show) {
  // The count is shown first, then the buttons follow, as an emptied list has to switch them off.
  show(ListRowCount(side.table));
  UpdateListButtons(side, false);
  (void)form;
}

void SpeakerListsTab::ShowSpeakerListCount() {
  // The speaker count goes to the host's own text and to the audience display if there is one; the
  // reply count below goes to the display only.
  ShowCount(*this, SpeakerSide(*this), [this](int count) {
    host_.ShowSpeakerCount(QString::number(count) + LoadStr(strInSpeakerList));
    if (AudienceDisplay* display = host_.Display()) display->SetSpeakerCount(count);
  });
}

void SpeakerListsTab::ShowReplyListCount() {
  ShowCount(*this, ReplySide(*this), [this](int count) {
    if (AudienceDisplay* display = host_.Display()) display->SetReplyCount(count);
  });
}

// A withdrawn request: the unit's row goes, under the list's lock, and the
// engine reads the list again. Unit 0 only refreshes.
static void RemoveWithdrawn(SpeakerListsTab& form, const ListSide& side, std::int32_t unit) {
  Table* table = side.table;
  if (!table || !table->Active()) return;
  ConferenceVerbs* engine = form.Engine();
  table->DisableControls();
  try {
    // Nothing is written on this path, so neither the lock nor a mark is needed.
    if (unit == 0) {
      table->Refresh();
    } else {
      ListLock lock(engine, side.speaker);
      table->Refresh();
      // A unit that is not in the list is no error: nothing is deleted and the engine is not asked
      // to read again.
      if (table->Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)))) {
        table->Delete();
        MarkChanged(engine, side.speaker);
      }
    }
    // Done on both paths, since each has read the table again and selected rows may have
    // disappeared with it.
    DropGoneSelections(side);
  } catch (const DatabaseError& e) {
    // The row stays; the engine's next notice of the list tries again.
    LogListProblem(std::string(side.speaker ? "Speaker" : "Reply") + " list: withdrawn request of unit " +
                   std::to_string(unit) + " not removed: " + e.what());
  }
  table->EnableControls();
}

// The second argument is not used. The count is shown even when the removal failed, so the display
// follows the rows that are really there.
void SpeakerListsTab::RemoveFromSpeakerList(std::int32_t unit, std::int32_t) {
  RemoveWithdrawn(*this, SpeakerSide(*this), unit);
  ShowSpeakerListCount();
}

void SpeakerListsTab::RemoveFromReplyList(std::int32_t unit, std::int32_t) {
  RemoveWithdrawn(*this, ReplySide(*this), unit);
  ShowReplyListCount();
}

static void RefreshList(const ListSide& side) {
  Table* table = side.table;
  if (!table || !table->Active()) return;
  // A failed read is logged and not passed on. Dropping selections stands inside the try as well,
  // because it moves through the table too.
  try {
    table->Refresh();
    DropGoneSelections(side);
  } catch (const DatabaseError& e) {
    LogListProblem(std::string(side.speaker ? "Speaker" : "Reply") + " list not read: " + e.what());
  }
}

// Both arguments are ignored: the whole list is read again, whichever entry the call was about.
void SpeakerListsTab::RefreshSpeakerList(std::int32_t, std::int32_t) {
  RefreshList(SpeakerSide(*this));
  ShowSpeakerListCount();
}

void SpeakerListsTab::RefreshReplyList(std::int32_t, std::int32_t) {
  RefreshList(ReplySide(*this));
  ShowReplyListCount();
}

// Updates the buttons without reading the rows again. After GiveFloor has cleared the selection
// they stay off here until a row is selected.
void SpeakerListsTab::RefreshSpeakerListButtons(std::int32_t, std::int32_t) { UpdateSpeakerListButtons(false); }
void SpeakerListsTab::RefreshReplyListButtons(std::int32_t, std::int32_t) { UpdateReplyListButtons(false); }

}  // namespace vandrel
