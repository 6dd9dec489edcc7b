/*
 * Builds the agenda page and turns its buttons, menu entries and keys into work on the agenda
 * table. Each command fetches the table anew through OpenAgenda and does nothing when the database
 * is closed. A matter becomes current by being read from its row into current_, from where
 * ShowCurrentMatter passes it to the edit, the audience display and the status bar. The
 * constructor makes the controls without captions, so SetTexts has to follow, and the grid gets
 * its data source in LoadAgendaColumnWidths, at the latest when the page is first shown with the
 * database open.
 */
#include "console/AgendaTab.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>
#include <functional>

#include "console/AgendaMatters.h"
#include "console/GridColumnWidths.h"
#include "console/MainFormSettings.h"
#include "console/OperatorStep.h"
#include "console/SessionEndAnswer.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolPictures.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule1.h"
#include "engine/ConferenceStatus.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/RowGuards.h"
#include "programreports/AgendaReport.h"
#include "programreports/ReportAction.h"
#include "seating/AudienceDisplay.h"

namespace vandrel {

namespace {

// The menu's text without its accelerator mark.
std::string AgendaButtonCaption(int id) { return LoadStr(id).remove(QLatin1Char('&')).toStdString(); }

}  // namespace

AgendaTab::AgendaTab(QWidget* owner, TScTabSheetWidget* sheet, AgendaTabHost& host)
    : owner_(owner), sheet_(sheet), host_(host) {
  CreateComponents();
}

AgendaTab::~AgendaTab() {
  // The window's children outlive its parts: a page hidden or a column
  // entered while they are taken down must not reach here.
  sheet_->State().OnShow = nullptr;
  sheet_->State().OnHide = nullptr;
  AgendaDBGrid->OnKeyDown = nullptr;
  AgendaDBGrid->State().OnCanAddRow = nullptr;
  AgendaDBGrid->State().OnColEnter = nullptr;
}

void AgendaTab::CreateComponents() {
  AgendaTabScToolbar = new TScToolbarWidget(sheet_, QStringLiteral("AgendaTabScToolbar"));
  auto toolButton = [this](const char* name) {
    auto* button = new TScToolbarButtonWidget(AgendaTabScToolbar, QString::fromLatin1(name));
    button->resize(80, 28);
    return button;
  };
  PrintAgendaScToolbarButton = toolButton("PrintAgendaScToolbarButton");
  ExportAgendaScToolbarButton = toolButton("ExportAgendaScToolbarButton");
  AddAgendaLineScToolbarButton = toolButton("AddAgendaLineScToolbarButton");
  RemoveAgendaLineScToolbarButton = toolButton("RemoveAgendaLineScToolbarButton");
  MakeAgendaLineCurrentMatterScToolbarButton = toolButton("MakeAgendaLineCurrentMatterScToolbarButton");
  MakeAgendaLineCurrentMatterScToolbarButton->resize(180, 28);
  NextAgendaMatterScToolButton =
      new TScToolButtonWidget(AgendaTabScToolbar, QStringLiteral("NextAgendaMatterScToolButton"));
  // A caption of its own at its own size, as its neighbours show theirs.
  NextAgendaMatterScToolButton->Button().SetUseToolbarButtonSize(false);
  NextAgendaMatterScToolButton->Button().SetUseToolbarShowCaption(false);
  NextAgendaMatterScToolButton->Button().SetShowCaption(true);
  NextAgendaMatterScToolButton->Button().SetWidth(210);
  NextAgendaMatterScToolButton->Button().SetHeight(28);
  NextAgendaMatterScToolButton->resize(210, 28);
  ImageList* images = MakeMainToolbarImages(AgendaTabScToolbar);
  AgendaTabScToolbar->SetImages(images);
  const std::pair<TScToolbarButtonWidget*, int> pictures[] = {
      {PrintAgendaScToolbarButton, mainimages::kPrint},
      {ExportAgendaScToolbarButton, mainimages::kExport},
      {AddAgendaLineScToolbarButton, mainimages::kAddLine},
      {RemoveAgendaLineScToolbarButton, mainimages::kRemoveLine},
      {MakeAgendaLineCurrentMatterScToolbarButton, mainimages::kCurrentMatter}};
  // Each command's own picture is followed in the list by a second one, passed here as index + 1;
  // the next-matter button takes the same pair through its image and disabled indexes.
  for (const auto& [button, index] : pictures) SetButtonPicture(button->Button(), *images, index, index + 1);
  NextAgendaMatterScToolButton->Button().SetImageIndex(mainimages::kNextMatter);
  NextAgendaMatterScToolButton->Button().SetDisabledIndex(mainimages::kNextMatter + 1);

  auto* matterRow = new QWidget(sheet_);
  AgendaTabCurrentMatterLabel = new TScLabelWidget(matterRow, QStringLiteral("AgendaTabCurrentMatterLabel"));
  AgendaTabCurrentMatterScEdit = new TScEdit(matterRow, QStringLiteral("AgendaTabCurrentMatterScEdit"));
  AgendaTabCurrentMatterScEdit->State().SetReadOnly(true);
  AgendaTabCurrentMatterScEdit->setMinimumHeight(22);
  auto* row = new QHBoxLayout(matterRow);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(AgendaTabCurrentMatterLabel);
  row->addWidget(AgendaTabCurrentMatterScEdit, 1);

  AgendaDBGrid = new TScDBGridWidget(sheet_, QStringLiteral("AgendaDBGrid"));
  // The key goes on by reference, so that the handler can set it to 0 and mark the keystroke as
  // used.
  AgendaDBGrid->OnKeyDown = [this](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    AgendaDBGridKeyDown(sender, key, shift);
  };
  AgendaDBGrid->State().OnColEnter = [this](QObject* sender) { AgendaDBGridColEnter(sender); };
  // Insert and Down past the last row add a matter where New does.
  AgendaDBGrid->State().OnCanAddRow = [this] { return OpenAgenda() != nullptr; };

  AgendaPopupMenu = new QMenu(owner_);
  AgendaPopupMenu->setObjectName(QStringLiteral("AgendaPopupMenu"));
  NewMatterPopupMenu = AgendaPopupMenu->addAction(QString());
  NewMatterPopupMenu->setObjectName(QStringLiteral("NewMatterPopupMenu"));
  EraseMatterPopupMenu = AgendaPopupMenu->addAction(QString());
  EraseMatterPopupMenu->setObjectName(QStringLiteral("EraseMatterPopupMenu"));
  AgendaDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The agenda's commands come in through the guard: the vote's result
  // files take the current matter, and a step may be writing them.
  QObject::connect(AgendaDBGrid, &QWidget::customContextMenuRequested, owner_, [this](const QPoint& at) {
    // This guard is built for the one request and called at once. The click position is captured
    // by value, because the reference ends with the signal, and is mapped to the screen when the
    // menu opens.
    OperatorStep::GuardWindow([this, at](QObject*) { AgendaPopupMenu->popup(AgendaDBGrid->mapToGlobal(at)); })(
        AgendaDBGrid);
  });
  // The guarded handler is built once and lives in the connection's own lambda. It is called with
  // a null sender, which the click handlers do not look at.
  QObject::connect(
      NewMatterPopupMenu, &QAction::triggered, owner_,
      [add = OperatorStep::Guard([this](QObject*) { AddAgendaLineScToolbarButtonClick(nullptr); })] { add(nullptr); });
  QObject::connect(EraseMatterPopupMenu, &QAction::triggered, owner_, [erase = OperatorStep::Guard([this](QObject*) {
                                                                         RemoveAgendaLineScToolbarButtonClick(nullptr);
                                                                       })] { erase(nullptr); });

  auto* page = new QVBoxLayout(sheet_);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(2);
  AgendaTabScToolbar->setFixedHeight(34);
  page->addWidget(AgendaTabScToolbar);
  page->addWidget(matterRow);
  page->addWidget(AgendaDBGrid, 1);

  // A generic lambda, since the toolbar buttons and the next-matter button are different types
  // that share the Button() interface. The button itself is handed to the guard along with its
  // handler.
  auto command = [](auto* button, std::function<void(QObject*)> handler) {
    button->Button().OnClick = OperatorStep::Guard(*button, std::move(handler));
  };
  command(PrintAgendaScToolbarButton, [this](QObject* s) { PrintAgendaScToolbarButtonClick(s); });
  command(ExportAgendaScToolbarButton, [this](QObject* s) { ExportAgendaScToolbarButtonClick(s); });
  command(AddAgendaLineScToolbarButton, [this](QObject* s) { AddAgendaLineScToolbarButtonClick(s); });
  command(RemoveAgendaLineScToolbarButton, [this](QObject* s) { RemoveAgendaLineScToolbarButtonClick(s); });
  command(MakeAgendaLineCurrentMatterScToolbarButton,
          [this](QObject* s) { MakeAgendaLineCurrentMatterScToolbarButtonClick(s); });
  command(NextAgendaMatterScToolButton, [this](QObject* s) { NextAgendaMatterScToolButtonClick(s); });
  // The page's callbacks carry no sender, so the sheet is passed in its place.
  sheet_->State().OnShow = [this] { AgendaTabSheetShow(sheet_); };
  sheet_->State().OnHide = [this] { AgendaTabSheetHide(sheet_); };
}

void AgendaTab::SetTexts() {
  const QString caption = LoadStr(strAgendaTab) + QLatin1Char(':');
  AgendaTabCurrentMatterLabel->Label().SetCaption(caption.toStdString());
  // The width is fixed from the caption in the label's present font plus 8 pixels. A caption
  // changed elsewhere would be cut off or leave a gap until SetTexts runs again.
  AgendaTabCurrentMatterLabel->setFixedSize(AgendaTabCurrentMatterLabel->fontMetrics().horizontalAdvance(caption) + 8,
                                            20);
  PrintAgendaScToolbarButton->Button().SetCaption(AgendaButtonCaption(strPrintMenu));
  ExportAgendaScToolbarButton->Button().SetCaption(AgendaButtonCaption(strExportMenu));
  AddAgendaLineScToolbarButton->Button().SetCaption(AgendaButtonCaption(strVISCANew));
  RemoveAgendaLineScToolbarButton->Button().SetCaption(AgendaButtonCaption(strVISCAErase));
  MakeAgendaLineCurrentMatterScToolbarButton->Button().SetCaption(AgendaButtonCaption(strMakeMatterActive));
  NextAgendaMatterScToolButton->Button().SetCaption(AgendaButtonCaption(strNextMatterActive));
  NewMatterPopupMenu->setText(LoadStr(strVISCANew));
  EraseMatterPopupMenu->setText(LoadStr(strVISCAErase));
  // The captions do not decide which commands are on; this call gives the new buttons their first
  // enabled state as well.
  UpdateAgendaButtons();
}

// ---- The current matter ----

void AgendaTab::ShowCurrentMatter(bool withWords) {
  AgendaTabCurrentMatterScEdit->setText(current_.Text);
  // Without the words the display gets the matter's text alone, through the one-argument
  // SetMatter; the stop uses this form. With no display the edit and the status bar are still
  // updated.
  if (AudienceDisplay* display = host_.Display()) {
    if (withWords)
      display->SetMatter(current_.Text, current_.YesText, current_.NoText);
    else
      display->SetMatter(current_.Text);
  }
  host_.ShowMatterStatus(current_.Text);
}

// Takes an empty matter too: ID 0 with empty texts blanks the edit, the display and the status
// bar. Callers that want to keep the old matter must test the ID first, as the next-matter command
// does.
void AgendaTab::TakeMatter(const AgendaMatter& matter) {
  current_ = matter;
  ShowCurrentMatter(true);
}

void AgendaTab::MakeCurrentMatter() {
  if (host_.Status().ConferenceState() == ConferenceStatus::kStopping) {
    // Only the ID and what is shown are cleared: the text and the words stay
    // for what the stop still reports.
    current_.MatterID = 0;
    // ShowCurrentMatter reads current_.Text, so the text is emptied for that call and put back
    // after it. With "3. Budget" current, all three places go blank, while CurrentMatter() still
    // returns "3. Budget" with ID 0.
    const QString kept = current_.Text;
    current_.Text.clear();
    ShowCurrentMatter(false);
    current_.Text = kept;
  } else {
    Table* agenda = OpenAgenda();
    // No open table, or a position outside the rows as in an empty agenda, gives an empty matter.
    // It is taken all the same, so that the previous matter does not stay on show.
    TakeMatter(agenda ? ReadAgendaMatter(*agenda, agenda->RecNo(), host_.Settings().ShowMatterOrder) : AgendaMatter{});
  }
  // The stop comes here with the state already at kStopping, so this call is what turns off the
  // two current-matter commands, which need kRunning.
  UpdateAgendaButtons();
}

void AgendaTab::MakeFirstMatterCurrent() {
  // The cursor moves only from the browse state. If a row is being edited or added, it is not
  // left, and MakeCurrentMatter then takes that row instead of the first.
  if (Table* agenda = OpenAgenda(); agenda && agenda->GetState() == Table::State::Browse) agenda->First();
  MakeCurrentMatter();
}

void AgendaTab::MakeAgendaLineCurrentMatterScToolbarButtonClick(QObject*) {
  if (formkit::MessageBox(LoadStr(strMakeMatterActive) + QLatin1Char('?'), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO,
                          0) != kModalYes)
    return;
  // Tested before MakeCurrentMatter, which would answer a closed table by replacing the current
  // matter with an empty one.
  if (!OpenAgenda()) return;
  MakeCurrentMatter();
}

void AgendaTab::NextAgendaMatterScToolButtonClick(QObject*) {
  if (formkit::MessageBox(LoadStr(strNextMatterActive) + QLatin1Char('?'), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO,
                          0) != kModalYes)
    return;
  // The table is fetched after the question is answered, so the pointer is not held across the
  // open message box.
  Table* agenda = OpenAgenda();
  if (!agenda) return;
  // The next matter is read by its position: the grid keeps its row, and a
  // row being edited is not left.
  const std::optional<int> next = NextAgendaMatterRow(*agenda, current_.MatterID);
  // Nothing is found when the current ID is 0, as after a stop, or when the current matter was
  // erased; the matter on show then stays.
  if (!next) return;
  const AgendaMatter matter = ReadAgendaMatter(*agenda, *next, host_.Settings().ShowMatterOrder);
  // A damaged next row reads as ID 0. Taking it would also end the walk, since NextAgendaMatterRow
  // finds nothing from ID 0. On the last matter the same row is read again, which brings in a text
  // changed since it was made current.
  if (matter.MatterID != 0) TakeMatter(matter);
}

// ---- Commands ----

void AgendaTab::UpdateAgendaButtons() {
  // Counted once and used for the five commands that need a row. New and its menu entry need just
  // an open table, so that an empty agenda can get its first matter.
  const bool any = AgendaMatterCount() > 0;
  const bool running = host_.Status().ConferenceState() == ConferenceStatus::kRunning;
  // Printing also needs a printer, while export works without one.
  PrintAgendaScToolbarButton->setEnabled(any && host_.PrinterCount() > 0);
  ExportAgendaScToolbarButton->setEnabled(any);
  RemoveAgendaLineScToolbarButton->setEnabled(any);
  AddAgendaLineScToolbarButton->setEnabled(OpenAgenda() != nullptr);
  MakeAgendaLineCurrentMatterScToolbarButton->setEnabled(any && running);
  NextAgendaMatterScToolButton->setEnabled(any && running);
  NewMatterPopupMenu->setEnabled(OpenAgenda() != nullptr);
  EraseMatterPopupMenu->setEnabled(any);
}

void AgendaTab::AddAgendaLineScToolbarButtonClick(QObject*) {
  Table* agenda = OpenAgenda();
  if (!agenda) return;
  // This only starts the row. It is posted later, by Enter in the grid or by StoreRowBeingTyped
  // when the page is hidden, so no matter is counted or made current here.
  agenda->Insert();
  AgendaDBGrid->setFocus();
}

void AgendaTab::RemoveAgendaLineScToolbarButtonClick(QObject*) {
  Table* agenda = OpenAgenda();
  // The count is tested here as well, because Ctrl+Delete in the grid comes in without passing a
  // button's enabled state.
  if (!agenda || AgendaMatterCount() == 0) return;
  if (formkit::MessageBox(LoadStr(strEraseRecord), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1) != kModalYes) return;
  try {
    // Erasing leaves current_ alone: an erased current matter stays on show and keeps its ID, and
    // the next-matter command then finds no row to go on from.
    agenda->Delete();
  } catch (const DatabaseError& error) {
    // Held by another program: the row stays, and the operator is told.
    formkit::MessageBox(QString::fromUtf8(error.what()), MSGBOX_ICON_STOP);
  }
  // Runs after a refused delete too, so the commands match the table in both cases.
  UpdateAgendaButtons();
}

void AgendaTab::AgendaDBGridKeyDown(QObject*, int& key, Qt::KeyboardModifiers shift) {
  Table* agenda = OpenAgenda();
  if (!agenda) return;
  // Enter posts the row only when no cell editor is open; with one open the key is left to the
  // grid. In the browse state there is nothing to post, and the key passes on unchanged.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !AgendaDBGrid->EditorMode() &&
      (agenda->GetState() == Table::State::Edit || agenda->GetState() == Table::State::Insert)) {
    agenda->Post();
    key = 0;
  } else if (key == Qt::Key_Delete && (shift & Qt::ControlModifier)) {
    // The key is used up before the command runs, whatever the operator answers to its question.
    key = 0;
    OperatorStep::Guard([this](QObject* s) { RemoveAgendaLineScToolbarButtonClick(s); })(AgendaDBGrid);
  }
}

void AgendaTab::AgendaDBGridColEnter(QObject*) {
  // Only the two erase commands are brought up to date here; the full round over the buttons is
  // left to UpdateAgendaButtons.
  const bool any = AgendaMatterCount() > 0;
  EraseMatterPopupMenu->setEnabled(any);
  RemoveAgendaLineScToolbarButton->setEnabled(any);
}

// ---- The tab ----

Table* AgendaTab::OpenAgenda() const {
  TDM1* dm1 = host_.DataModule1();
  // The pointer leads into the data module and is good only while that database stays open. This
  // class therefore stores no table pointer and asks again in each method.
  return dm1 && dm1->AgendaTable.Active() ? &dm1->AgendaTable : nullptr;
}

int AgendaTab::AgendaMatterCount() const {
  if (!OpenAgenda()) return 0;
  // A failed count becomes 0 without a message, since this runs on each button update and each
  // column entered, where a box would interrupt the operator's typing.
  try {
    return host_.DataModule1()->CountAgendaMatters();
  } catch (const DatabaseError&) {
    return 0;
  }
}

void AgendaTab::AgendaTabSheetShow(QObject*) {
  if (Table* agenda = OpenAgenda()) {
    // The sources differ at the first show and after the database was opened anew with another
    // data module. Otherwise the widths on the grid are left as they are.
    if (AgendaDBGrid->State().GetDataSource() != &host_.DataModule1()->AgendaDS) LoadAgendaColumnWidths();
    try {
      // Refreshed only while browsing, so a row being edited or added is not disturbed by coming
      // back to the page.
      if (agenda->GetState() == Table::State::Browse) agenda->Refresh();
    } catch (const DatabaseError& error) {
      formkit::MessageBox(QString::fromUtf8(error.what()), MSGBOX_ICON_STOP);
    }
  }
  UpdateAgendaButtons();
  AgendaDBGrid->setFocus();
}

void AgendaTab::AgendaTabSheetHide(QObject*) {
  // Widths are stored only while the grid has an active dataset. A failed store is told to the
  // operator and caught here, so it does not keep the typed row below from being saved.
  if (AgendaDBGrid->State().ActiveDataSet()) {
    try {
      StoreColumnWidths(EditAgendaFieldWidthValueName, AgendaDBGrid->State().Columns());
    } catch (const SettingsError& error) {
      formkit::MessageBox(QString::fromUtf8(error.what()), MSGBOX_ICON_STOP);
    }
  }
  // The result is not used: the page is hidden even if the table refuses the row, which then stays
  // as typed.
  StoreRowBeingTyped();
}

bool AgendaTab::StoreRowBeingTyped() {
  Table* agenda = OpenAgenda();
  // With no open table there is no row to lose, so this counts as success and the silent close has
  // nothing to drop.
  if (!agenda) return true;
  try {
    // The order matters: the cell's text must be in the row before the row is posted, or the last
    // cell typed would be missing from it. A DatabaseAbort from either step gives false without a
    // box here, while other exceptions show their message first.
    AgendaDBGrid->WriteEditorToRow();
    agenda->FlushBuffers();
    return true;
  } catch (const DatabaseAbort&) {
  } catch (const std::exception& error) {
    formkit::MessageBox(QString::fromUtf8(error.what()), MSGBOX_ICON_STOP);
  }
  return false;
}

void AgendaTab::StoreOrDropRowBeingTyped() {
  if (StoreRowBeingTyped()) return;
  // The matter's text is read as an argument, before the drop begins, because the row that holds
  // it is gone afterwards.
  if (Table* agenda = OpenAgenda())
    DropRowAtSilentClose(*agenda, "Agenda", agenda->FieldByName("Matter").toString().toStdString());
}

void AgendaTab::LoadAgendaColumnWidths() {
  if (OpenAgenda() && AgendaDBGrid->State().GetDataSource() != &host_.DataModule1()->AgendaDS) {
    // The columns follow the table's fields; the matter's text gets room
    // until the operator sizes it.
    AgendaDBGrid->State().SetDataSource(&host_.DataModule1()->AgendaDS);
    // Columns is read after the data source is set, since the columns come from the table's
    // fields. This is a copy, so the widths take effect only through SetColumns.
    std::vector<TScGridColumn> columns = AgendaDBGrid->State().Columns();
    for (TScGridColumn& column : columns) {
      if (column.fieldName == "Matter") column.width = 400;
      if (column.fieldName == "MatterOrderNumber") column.width = 110;
      // The prefix covers both VotingYesDescription and VotingNoDescription.
      if (column.fieldName.starts_with("Voting")) column.width = 130;
    }
    AgendaDBGrid->State().SetColumns(std::move(columns));
  }
  // Stored widths are laid over the defaults, so this part must come second. When the source was
  // attached before, as on a call after the database management window, it is the only part that
  // runs. A grid without columns has nothing to size.
  std::vector<TScGridColumn> columns = AgendaDBGrid->State().Columns();
  if (columns.empty()) return;
  LoadColumnWidths(EditAgendaFieldWidthValueName, columns);
  AgendaDBGrid->State().SetColumns(std::move(columns));
}

// ---- Print and export ----

void AgendaTab::PrintAgendaScToolbarButtonClick(QObject*) { RunAgendaReport(false); }

void AgendaTab::ExportAgendaScToolbarButtonClick(QObject*) { RunAgendaReport(true); }

void AgendaTab::RunAgendaReport(bool exportCommand) {
  Table* agenda = OpenAgenda();
  if (!agenda) return;
  reports::ReportAction action;
  action.Owner = owner_;
  // A print leaves the action's export fields at their defaults; an export sets RTF both as the
  // dialog's filter and as the one format offered.
  if (exportCommand) {
    action.Export = true;
    action.SaveFilter = QStringLiteral("Rich Text (*.RTF)|*.RTF");
    action.Formats = {reports::ReportFormat::RTF};
  }
  // The grid stays where it is while the report walks the agenda.
  PositionKeeper keep(*agenda);
  // The report is given the grid's own table, not a copy, so its walk moves the shared cursor. The
  // keeper's scope ends after this call, also when the report throws.
  reports::RunReportAction<reports::TAgendaReport>(action, reports::AgendaReport, {agenda});
}

}  // namespace vandrel
