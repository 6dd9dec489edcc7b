/*
 * Runs the seating editor window: a grid of seats, two pages of radio-button sentences for placing
 * people and logging attendance, and a list of delegates to choose from that can be sorted and
 * filtered. The seating table's current row and the grid's selected column decide what a command
 * acts on, and commands_ does the work on the seats. UpdateCommands is the hub: it refreshes
 * captions, radio buttons and menu states, and updating_ keeps it from re-entering. SeatColumns
 * holds the widths and visibility from which the seat grid's columns are rebuilt; widths are
 * loaded when the form is built and stored when it hides.
 */
#include "seating/EditSeatingForm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ScToolPictures.h"
#include "database/DataModule1.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/SystemColors.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/WrappingRow.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/RowGuards.h"
#include "seating/NamedMenuItems.h"
#include "seating/ParticipantLists.h"
#include "seating/SaveAttendanceForm.h"
#include "seating/SeatSearch.h"
#include "seating/SeatingHost.h"
#include "seating/WelcomeLine.h"

namespace vandrel {

TEditSeatingForm* EditSeatingForm = nullptr;

namespace {

constexpr Color kBlue = 0xFF0000;  // 0x00BBGGRR
constexpr const char* kOrdinaryName = "OrdinaryDelegateNameLookup";
constexpr const char* kOrdinaryOrganisation = "OrdinaryDelegateOrganisationLookup";
constexpr const char* kDelegateName = "DelegateNameLookup";
// The delegate list shows at least this many rows below its titles.
constexpr int kDelegateListLeastRows = 4;

// A sentence row: its parts side by side, 4 pixels apart.
QWidget* Row(QWidget* parent, QVBoxLayout* column) {
  auto* row = new QWidget(parent);
  // Part and Add cast a row's layout to QHBoxLayout without checking, so a widget handed to them
  // as a row needs a layout of that kind.
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  column->addWidget(row);
  return row;
}

// A label of a row, its text on the line of its neighbours' words.
Label* Part(QWidget* row, const QString& name, const QString& caption = QString()) {
  auto* label = new Label(row, name);
  label->SetCaption(caption);
  static_cast<QHBoxLayout*>(row->layout())->addWidget(label, 0, Qt::AlignVCenter);
  return label;
}

template <class W>
W* Add(QWidget* row, W* widget) {
  static_cast<QHBoxLayout*>(row->layout())->addWidget(widget);
  return widget;
}

// The search for children goes through all levels, so words inside a row's nested tail widget are
// underlined too. The chosen action then reads as one underlined sentence.
void Underline(QWidget* row, bool on) {
  for (QWidget* child : row->findChildren<QWidget*>()) {
    QFont font = child->font();
    font.setUnderline(on);
    child->setFont(font);
  }
}

TScGridColumn GridColumn(const std::string& field, const QString& title, int width) {
  TScGridColumn column;
  column.fieldName = field;
  column.title = title;
  column.width = width;
  return column;
}

QString Text(const Dataset& table, const char* field) { return table.FieldByName(field).toString(); }

}  // namespace

// Builds the widgets first, connects the handlers next and loads settings and state last, since
// UpdateCommands, which the later steps call, touches controls of both pages. The column steps
// have an order of their own: SetSeatingGridTitles fills SeatColumns, LoadColumnWidths puts the
// stored widths over its defaults, and the two Show calls then hide the ordinary and unit ID
// columns. commands_ is given the host's hand-off record when there is one and this form's own
// Pending otherwise.
TEditSeatingForm::TEditSeatingForm(QWidget* owner, TDM1& dm1, DataModuleHost& dataHost, SeatingHost& host,
                                   ConferenceVerbs* engine)
    : Form(owner, QStringLiteral("EditSeatingForm")),
      dm1_(dm1),
      dataHost_(dataHost),
      host_(host),
      commands_(dm1, dataHost, host,
                dataHost.SeatingEditorPendingEvents() ? *dataHost.SeatingEditorPendingEvents() : Pending, engine) {
  setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  SetClientSize(760, 620);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(4, 4, 4, 4);
  BuildMenus();
  main->setMenuBar(MainMenu);

  SeatingDBGrid = new TScDBGridWidget(this, QStringLiteral("SeatingDBGrid"));
  SeatingDBGrid->State().SetDataSource(&dm1.SeatingDS);
  // With default drawing off, the handler below has to paint whole cells; for ordinary ones it
  // calls the grid's default drawing itself.
  SeatingDBGrid->State().DefaultDrawing = false;
  SeatingDBGrid->State().OnDrawColumnCell = [this](TScDBGrid&, Canvas& canvas, const Rect& rect, int dataCol,
                                                   const TScGridColumn& column, int row, unsigned state) {
    DrawSeatCell(canvas, rect, dataCol, column, row, state);
  };
  SeatingDBGrid->setMinimumHeight(200);
  SeatingDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(SeatingDBGrid, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { SeatingPopupMenu->popup(SeatingDBGrid->mapToGlobal(at)); });
  main->addWidget(SeatingDBGrid, 3);

  PageControl = new QStackedWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  BuildSeatingListPage();
  BuildAttendancePage();
  main->addWidget(PageControl);

  // The sort and each filter, a caption and its box, wrap onto a second
  // line where the window is too narrow for them on one.
  auto* filterPanel = new WrappingRow(this);
  auto caption = [filterPanel](const char* name, int text) {
    auto* label = new Label(filterPanel, QString::fromLatin1(name));
    label->SetCaption(LoadStr(text));
    filterPanel->Add(label, Qt::AlignVCenter);
  };
  auto box = [filterPanel](const char* name) {
    auto* combo = new ComboBox(filterPanel, QString::fromLatin1(name));
    filterPanel->Add(combo);
    return combo;
  };
  filterPanel->NewGroup();
  caption("DelegateTableControlLabel", strDelegateTableControl);
  caption("SortingLabel", strSortingCaption);
  SortingComboBox = box("SortingComboBox");
  // The position in this list is the sort key: SortingComboBoxChange looks the chosen index up in
  // its own array, so both must keep the same seven entries in the same order.
  SortingComboBox->SetItems({QString(), LoadStr(strSortLastName), LoadStr(strSortFirstName),
                             LoadStr(strSortOrganisation), LoadStr(strSortOrgFuncOrd), LoadStr(strSortFunction),
                             LoadStr(strSortRegion)});
  auto filter = [&](const char* labelName, int text, const char* name) {
    filterPanel->NewGroup();
    caption(labelName, text);
    return box(name);
  };
  FilterOrganisationComboBox = filter("FilterOrganisationLabel", strFilterOrganisation, "FilterOrganisationComboBox");
  FilterFunctionComboBox = filter("FilterFunctionLabel", strFilterFunction, "FilterFunctionComboBox");
  FilterRegionComboBox = filter("FilterRegionLabel", strFilterRegion, "FilterRegionComboBox");
  main->addWidget(filterPanel);

  DelegateWorkInSeatingListDBGrid = new TScDBGridWidget(this, QStringLiteral("DelegateWorkInSeatingListDBGrid"));
  DelegateWorkInSeatingListDBGrid->State().SetDataSource(&dm1.DelegateWorkInSeatingListDS);
  DelegateWorkInSeatingListDBGrid->State().ReadOnly = true;
  // The list a delegate is picked from keeps its titles and a few rows where
  // the editor is squeezed to its least size (its contents scroll then).
  const TScDBGrid& delegates = DelegateWorkInSeatingListDBGrid->State();
  // One extra row height stands for the titles. With rows of 20 pixels and a scroll bar of 16, the
  // least height is 20 * 5 + 16 + 4 = 120.
  DelegateWorkInSeatingListDBGrid->setMinimumHeight(delegates.DefaultRowHeight * (kDelegateListLeastRows + 1) +
                                                    delegates.HorizontalScrollBarHeight + 4);
  main->addWidget(DelegateWorkInSeatingListDBGrid, 2);
  FindDialog = new TScFindDialog(this);
  FindDialog->OnFind = [this] { FindDialogFind(); };

  // Events.
  SeatingDBGrid->OnDblClick = [this](QObject*) { SeatingDBGridDblClick(); };
  SeatingDBGrid->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) { SeatingDBGridKeyDown(key); };
  SeatingDBGrid->OnKeyPress = [this](QObject*, char32_t& key) { SeatingDBGridKeyPress(key); };
  SeatingDBGrid->State().OnColEnter = [this](QObject*) { UpdateCommands(); };
  SeatingDBGrid->State().OnColExit = [this](QObject*) { SeatingDBGridColExit(); };
  SeatingDBGrid->OnEnter = [this](QObject*) { UpdateCommands(); };
  SeatingDBGrid->State().OnGetPickList = [this](const TScGridColumn& column) { return SeatNamePickList(column); };
  SeatingDBGrid->State().OnSetCellText = [this](const TScGridColumn& column, const QString& text, int pickIndex) {
    return SeatNamePicked(column, text, pickIndex);
  };
  // Insert and Down past the last seat add a seat where New seat does.
  SeatingDBGrid->State().OnCanAddRow = [this] { return dataHost_.Status().ConferenceState() != 1; };
  // New seat and Erase seat work on the grid: they are offered only while it
  // has the focus.
  SeatingDBGrid->OnExit = [this](QObject*) {
    for (QAction* a : {NewSeatMenu, NewSeatPopupMenu, EraseSeatMenu, EraseSeatPopupMenu}) a->setEnabled(false);
  };
  SortingComboBox->OnChange = [this](QObject*) { SortingComboBoxChange(); };
  for (ComboBox* box : {FilterOrganisationComboBox, FilterFunctionComboBox, FilterRegionComboBox})
    box->OnChange = [this](QObject*) { FilterOrganisationComboBoxChange(); };
  OnShow = [this](QObject*) { FormShow(); };
  OnHide = [this](QObject*) { FormHide(); };
  OnActivate = [this](QObject*) { UpdateCommands(); };

  // Creation, in the order the window has always done it.
  if (SettingsRegistry) {
    // The window's present geometry serves as the default, so without stored values it keeps the
    // size and place it has. Left and top are read before the resize and applied after it.
    const int left = ReadRegistryInteger(EditSeatingFormLeftValueName, x());
    const int top = ReadRegistryInteger(EditSeatingFormTopValueName, y());
    resize(ReadRegistryInteger(EditSeatingFormWidthValueName, width()),
           ReadRegistryInteger(EditSeatingFormHeightValueName, height()));
    move(left, top);
  }
  SetCaption(LoadStr(strEditSeatingList));
  SetSeatingGridTitles();
  LoadColumnWidths();
  ShowOrdinaryColumns(false);
  ShowUnitIDColumn(false);
  PrintMenu->setEnabled(SystemHasPrinter());
  PageControl->setCurrentWidget(PrePostConferenceTabSheet);
  SeatingTableDBNavigator->setEnabled(false);
  host.UpdateTestDelegateUnitsMenu();
  // Both records are emptied, so nothing left in the host's hand-off record from before carries
  // over into this window.
  Pending = PendingSeatEvents{};
  if (PendingSeatEvents* handOff = dataHost.SeatingEditorPendingEvents()) *handOff = PendingSeatEvents{};
  // The grid starts locked, and the menu's check mark is set by hand to agree; from then on
  // LockSeatingTableMenuClick keeps the two in step.
  SeatingDBGrid->State().ReadOnly = true;
  LockSeatingTableMenu->setChecked(true);
  if (dm1.SeatingTable.Active()) dm1.SeatingTable.First();
  UpdateCommands();
}

// Stores the window's place and size if the settings are open. The column widths belong to
// FormHide, which OnHide no longer reaches once it is cleared here.
TEditSeatingForm::~TEditSeatingForm() {
  // The child widgets outlive this part of the object: focus and change
  // events they send while being destroyed must not reach the handlers.
  SeatingDBGrid->OnEnter = nullptr;
  SeatingDBGrid->OnExit = nullptr;
  SeatingDBGrid->State().OnColEnter = nullptr;
  for (ComboBox* box : {SortingComboBox, FilterOrganisationComboBox, FilterFunctionComboBox, FilterRegionComboBox})
    box->OnChange = nullptr;
  OnHide = nullptr;
  OnActivate = nullptr;
  if (SettingsRegistry) {
    SettingsStore& store = *SettingsRegistry;
    store.WriteInteger(EditSeatingFormLeftValueName, x());
    store.WriteInteger(EditSeatingFormTopValueName, y());
    store.WriteInteger(EditSeatingFormWidthValueName, width());
    store.WriteInteger(EditSeatingFormHeightValueName, height());
  }
  // The global pointer is cleared only if it still points to this form, so a pointer to another
  // editor is left alone.
  if (EditSeatingForm == this) EditSeatingForm = nullptr;
}

// Creates the menu bar and the grid's pop-up menu, then binds the commands. Seven commands exist
// twice, once in each menu: both twins call the same handler, and UpdateCommands decides the
// pop-up item's state and copies it to the main menu's item. A command added to both menus
// therefore needs an entry in the twins array there as well.
void TEditSeatingForm::BuildMenus() {
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  FileMenu = NamedSubMenu(this, "FileMenu", strSeatingFileMenu);
  PrintMenu = NamedSubMenu(FileMenu, "PrintMenu", strPrintMenu);
  PrintParticipantsBySeatMenu = NamedMenuItem(PrintMenu, "PrintParticipantsBySeatMenu", strPrintAllBySeat);
  PrintParticipantsByNameMenu = NamedMenuItem(PrintMenu, "PrintParticipantsByNameMenu", strPrintAllByName);
  PresentParticipantsBySeat = NamedMenuItem(PrintMenu, "PresentParticipantsBySeat", strPrintPresentBySeat);
  PresentParticipantsByName = NamedMenuItem(PrintMenu, "PresentParticipantsByName", strPrintPresentByName);
  FileMenu->addMenu(PrintMenu);
  ExportMenu = NamedSubMenu(FileMenu, "ExportMenu", strExportMenu);
  ExportParticipantsBySeatMenu = NamedMenuItem(ExportMenu, "ExportParticipantsBySeatMenu", strExportAllBySeat);
  ExportParticipantsByNameMenu = NamedMenuItem(ExportMenu, "ExportParticipantsByNameMenu", strExportAllByName);
  ExportPresentParticipantsBySeat =
      NamedMenuItem(ExportMenu, "ExportPresentParticipantsBySeat", strExportPresentBySeat);
  ExportPresentParticipantsByName =
      NamedMenuItem(ExportMenu, "ExportPresentParticipantsByName", strExportPresentByName);
  FileMenu->addMenu(ExportMenu);
  CloseMenu = NamedMenuItem(FileMenu, "CloseMenu", strCloseMenu);
  MainMenu->addMenu(FileMenu);

  EditMenu = NamedSubMenu(this, "EditMenu", strEditMenu);
  OrdinaryDelegateMenu = NamedMenuItem(EditMenu, "OrdinaryDelegateMenu", strOrdinaryDelegateMenu);
  NoDelegateMenu = NamedMenuItem(EditMenu, "NoDelegateMenu", strNoDelegateMenu);
  AllDelegatesOrdinaryMenu = NamedMenuItem(EditMenu, "AllDelegatesOrdinaryMenu", strAllDelegatesOrdinaryMenu);
  AllDelegatesVoteMenu = NamedMenuItem(EditMenu, "AllDelegatesVoteMenu", strAllDelegatesVoteMenu);
  AllDelegatesPresentMenu = NamedMenuItem(EditMenu, "AllDelegatesPresentMenu", strAllDelegatesPresentMenu);
  NewSeatMenu = NamedMenuItem(EditMenu, "NewSeatMenu", strNewSeatMenu);
  // Shortcuts sit on the main menu's items alone. The same key on the pop-up twin as well could
  // make it ambiguous to Qt, and then neither action would be triggered.
  NewSeatMenu->setShortcut(QKeySequence(Qt::Key_Insert));
  EraseSeatMenu = NamedMenuItem(EditMenu, "EraseSeatMenu", strEraseSeatMenu);
  EraseSeatMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  MainMenu->addMenu(EditMenu);

  ControlMenu = NamedSubMenu(this, "ControlMenu", strSeatingControlMenu);
  ActivateMicrophoneMenu = NamedMenuItem(ControlMenu, "ActivateMicrophoneMenu", strActivateMicrophoneMenu);
  PlaceInSpeakerListMenu = NamedMenuItem(ControlMenu, "PlaceInSpeakerListMenu", strPlaceInSpeakerListMenu);
  PlaceInReplyListMenu = NamedMenuItem(ControlMenu, "PlaceInReplyListMenu", strPlaceInReplyListMenu);
  MainMenu->addMenu(ControlMenu);

  SearchMenu = NamedSubMenu(this, "SearchMenu", strSearchMenu);
  SearchNameMenu = NamedMenuItem(SearchMenu, "SearchNameMenu", strSearchNameMenu);
  SearchNameMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  MainMenu->addMenu(SearchMenu);

  ShowMenu = NamedSubMenu(this, "ShowMenu", strShowMenu);
  ShowOrdinaryMenu = NamedMenuItem(ShowMenu, "ShowOrdinaryMenu", strShowOrdinaryMenu);
  ShowUnitIDMenu = NamedMenuItem(ShowMenu, "ShowUnitIDMenu", strShowUnitIDMenu);
  for (QAction* a : {ShowOrdinaryMenu, ShowUnitIDMenu}) a->setCheckable(true);
  MainMenu->addMenu(ShowMenu);

  LockMenu = NamedSubMenu(this, "LockMenu", strLockMenu);
  LockSeatingTableMenu = NamedMenuItem(LockMenu, "LockSeatingTableMenu", strLockSeatingTableMenu);
  LockSeatingTableMenu->setCheckable(true);
  MainMenu->addMenu(LockMenu);

  SeatingPopupMenu = new QMenu(this);
  SeatingPopupMenu->setObjectName(QStringLiteral("SeatingPopupMenu"));
  OrdinaryDelegatePopupMenu = NamedMenuItem(SeatingPopupMenu, "OrdinaryDelegatePopupMenu", strOrdinaryDelegateMenu);
  NoDelegatePopupMenu = NamedMenuItem(SeatingPopupMenu, "NoDelegatePopupMenu", strNoDelegateMenu);
  SeatingPopupMenu->addSeparator();
  ActivateMicrophonePopupMenu =
      NamedMenuItem(SeatingPopupMenu, "ActivateMicrophonePopupMenu", strActivateMicrophoneMenu);
  PlaceInSpeakerListPopupMenu =
      NamedMenuItem(SeatingPopupMenu, "PlaceInSpeakerListPopupMenu", strPlaceInSpeakerListMenu);
  PlaceInReplyListPopupMenu = NamedMenuItem(SeatingPopupMenu, "PlaceInReplyListPopupMenu", strPlaceInReplyListMenu);
  SeatingPopupMenu->addSeparator();
  NewSeatPopupMenu = NamedMenuItem(SeatingPopupMenu, "NewSeatPopupMenu", strNewSeatMenu);
  EraseSeatPopupMenu = NamedMenuItem(SeatingPopupMenu, "EraseSeatPopupMenu", strEraseSeatMenu);

  // The handlers take no argument: the checked flag that triggered can pass is dropped here, and
  // the handlers of checkable items read isChecked from the item instead.
  auto bind = [this](QAction* action, std::function<void()> handler) {
    QObject::connect(action, &QAction::triggered, this, [handler] { handler(); });
  };
  // One loop serves a pair of items, and comparing a with the present-only item yields the flag.
  // ExportPresentParticipantsByName thus calls PrintParticipantsMenuClick with true, true, true,
  // and PrintParticipantsBySeatMenu with false, false, false.
  for (QAction* a : {PrintParticipantsBySeatMenu, PresentParticipantsBySeat})
    bind(a, [this, a] { PrintParticipantsMenuClick(false, a == PresentParticipantsBySeat, false); });
  for (QAction* a : {PrintParticipantsByNameMenu, PresentParticipantsByName})
    bind(a, [this, a] { PrintParticipantsMenuClick(true, a == PresentParticipantsByName, false); });
  for (QAction* a : {ExportParticipantsBySeatMenu, ExportPresentParticipantsBySeat})
    bind(a, [this, a] { PrintParticipantsMenuClick(false, a == ExportPresentParticipantsBySeat, true); });
  for (QAction* a : {ExportParticipantsByNameMenu, ExportPresentParticipantsByName})
    bind(a, [this, a] { PrintParticipantsMenuClick(true, a == ExportPresentParticipantsByName, true); });
  bind(CloseMenu, [this] { close(); });
  for (QAction* a : {OrdinaryDelegateMenu, OrdinaryDelegatePopupMenu}) bind(a, [this] { OrdinaryDelegateMenuClick(); });
  for (QAction* a : {NoDelegateMenu, NoDelegatePopupMenu}) bind(a, [this] { NoDelegateMenuClick(); });
  bind(AllDelegatesOrdinaryMenu, [this] { commands_.AllDelegatesOrdinary(); });
  bind(AllDelegatesVoteMenu, [this] { commands_.AllDelegatesVote(); });
  bind(AllDelegatesPresentMenu, [this] { commands_.AllDelegatesPresent(); });
  for (QAction* a : {NewSeatMenu, NewSeatPopupMenu}) bind(a, [this] { NewSeatMenuClick(); });
  for (QAction* a : {EraseSeatMenu, EraseSeatPopupMenu}) bind(a, [this] { EraseSeatMenuClick(); });
  for (QAction* a : {ActivateMicrophoneMenu, ActivateMicrophonePopupMenu})
    bind(a, [this] { ActivateMicrophoneMenuClick(); });
  for (QAction* a : {PlaceInSpeakerListMenu, PlaceInSpeakerListPopupMenu})
    bind(a, [this] { PlaceInSpeakerListMenuClick(); });
  for (QAction* a : {PlaceInReplyListMenu, PlaceInReplyListPopupMenu}) bind(a, [this] { PlaceInReplyListMenuClick(); });
  bind(SearchNameMenu, [this] { SearchNameMenuClick(); });
  bind(ShowOrdinaryMenu, [this] { ShowOrdinaryMenuClick(); });
  bind(ShowUnitIDMenu, [this] { ShowUnitIDMenuClick(); });
  bind(LockSeatingTableMenu, [this] { LockSeatingTableMenuClick(); });
}

// Lays out three sentences, each a row that starts with a radio button and has empty labels for
// names and seat numbers, which UpdateCommands fills. The radio buttons have to be direct children
// of their rows, because StyleRows finds the row to underline through parentWidget.
void TEditSeatingForm::BuildSeatingListPage() {
  PrePostConferenceTabSheet = new QWidget(PageControl);
  PrePostConferenceTabSheet->setObjectName(QStringLiteral("PrePostConferenceTabSheet"));
  auto* column = new QVBoxLayout(PrePostConferenceTabSheet);
  EditSeatingListToolPanelCaption =
      new Label(PrePostConferenceTabSheet, QStringLiteral("EditSeatingListToolPanelCaption"));
  EditSeatingListToolPanelCaption->SetCaption(LoadStr(strEditSeatingListCaption));
  column->addWidget(EditSeatingListToolPanelCaption);
  QWidget* place = Row(PrePostConferenceTabSheet, column);
  PlaceRadioButton = Add(place, new RadioButton(place, QStringLiteral("PlaceRadioButton")));
  PlaceRadioButton->SetCaption(LoadStr(strPlaceDelegate));
  PlaceNamePane = Part(place, QStringLiteral("PlaceNamePane"));
  PlaceAsLabel = Part(place, QStringLiteral("PlaceAsLabel"), LoadStr(strPlaceAsDelegate));
  PlaceSeatPane = Part(place, QStringLiteral("PlaceSeatPane"));
  static_cast<QHBoxLayout*>(place->layout())->addStretch();
  QWidget* remove = Row(PrePostConferenceTabSheet, column);
  RemoveRadioButton = Add(remove, new RadioButton(remove, QStringLiteral("RemoveRadioButton")));
  RemoveRadioButton->SetCaption(LoadStr(strRemoveDelegate));
  RemoveNamePane = Part(remove, QStringLiteral("RemoveNamePane"));
  RemoveFromLabel = Part(remove, QStringLiteral("RemoveFromLabel"), LoadStr(strRemoveFromSeat));
  RemoveSeatPane = Part(remove, QStringLiteral("RemoveSeatPane"));
  static_cast<QHBoxLayout*>(remove->layout())->addStretch();
  QWidget* ordinary = Row(PrePostConferenceTabSheet, column);
  PlaceOrdinaryRadioButton = Add(ordinary, new RadioButton(ordinary, QStringLiteral("PlaceOrdinaryRadioButton")));
  PlaceOrdinaryRadioButton->SetCaption(LoadStr(strPlaceOrdinary));
  PlaceOrdinaryNamePane = Part(ordinary, QStringLiteral("PlaceOrdinaryNamePane"));
  Part(ordinary, QStringLiteral("PlaceOrdinaryInSeatLabel"), LoadStr(strPlaceOrdinaryInSeat));
  PlaceOrdinarySeatPane = Part(ordinary, QStringLiteral("PlaceOrdinarySeatPane"));
  static_cast<QHBoxLayout*>(ordinary->layout())->addStretch();
  QWidget* buttons = Row(PrePostConferenceTabSheet, column);
  SeatingListEditExecuteButton = Add(buttons, new Button(buttons, QStringLiteral("SeatingListEditExecuteButton")));
  SeatingListEditExecuteButton->SetCaption(LoadStr(strSeatingListExecute));
  ShowRollCallButton = Add(buttons, new Button(buttons, QStringLiteral("ShowRollCallButton")));
  ShowRollCallButton->SetCaption(LoadStr(strStartSeatCallOut));
  SeatingTableDBNavigator = Add(buttons, new SeatNavigator(buttons, QStringLiteral("SeatingTableDBNavigator")));
  // The navigator works on the seating table itself, so a step changes the current seat for the
  // whole editor; its OnClick then refreshes the sentences.
  SeatingTableDBNavigator->SetDataset(&dm1_.SeatingTable);
  static_cast<QHBoxLayout*>(buttons->layout())->addStretch();
  PageControl->addWidget(PrePostConferenceTabSheet);

  for (RadioButton* r : {PlaceRadioButton, RemoveRadioButton, PlaceOrdinaryRadioButton})
    r->OnClick = [this](QObject*) { StyleRows(); };
  SeatingListEditExecuteButton->OnClick = [this](QObject*) { SeatingListEditExecuteButtonClick(); };
  ShowRollCallButton->OnClick = [this](QObject*) { ShowRollCallButtonClick(); };
  SeatingTableDBNavigator->OnClick = [this](SeatNavigator::Button) { UpdateCommands(); };
}

// Builds the five attendance sentences in the same way, with one Execute button for them all. The
// closing words of the substitute and move rows sit in tail widgets of their own, so
// PrepareAttendanceRows can hide or disable the wording about a departing person in one call.
void TEditSeatingForm::BuildAttendancePage() {
  ConferenceTabSheet = new QWidget(PageControl);
  ConferenceTabSheet->setObjectName(QStringLiteral("ConferenceTabSheet"));
  QWidget* page = ConferenceTabSheet;
  auto* column = new QVBoxLayout(page);
  AttendanceToolPanelLabel = new Label(page, QStringLiteral("AttendanceToolPanelLabel"));
  AttendanceToolPanelLabel->SetCaption(LoadStr(strEditAttendance));
  column->addWidget(AttendanceToolPanelLabel);

  QWidget* substitute = Row(page, column);
  DelegateArriveSubstitutedRadioButton =
      Add(substitute, new RadioButton(substitute, QStringLiteral("DelegateArriveSubstitutedRadioButton")));
  DelegateArriveSubstitutedRadioButton->SetCaption(LoadStr(strSubstitutePlace));
  SubstituteNamePane = Part(substitute, QStringLiteral("SubstituteNamePane"));
  Part(substitute, QStringLiteral("SubstituteInSeatLabel"), LoadStr(strSubstituteInSeat));
  SubstituteSeatPane = Part(substitute, QStringLiteral("SubstituteSeatPane"));
  DelegateArriveSubstitutedCheckBoxOne =
      Add(substitute, new CheckBox(substitute, QStringLiteral("DelegateArriveSubstitutedCheckBoxOne")));
  SubstituteLogArrivedLabel =
      Part(substitute, QStringLiteral("SubstituteLogArrivedLabel"), LoadStr(strSubstituteLogArrived));
  SubstituteTail = Add(substitute, new QWidget(substitute));
  SubstituteTail->setObjectName(QStringLiteral("SubstituteTail"));
  auto* tail = new QHBoxLayout(SubstituteTail);
  tail->setContentsMargins(0, 0, 0, 0);
  tail->setSpacing(4);
  Part(SubstituteTail, QStringLiteral("SubstituteLogLabel"), LoadStr(strSubstituteLog));
  SubstituteDepartingPane = Part(SubstituteTail, QStringLiteral("SubstituteDepartingPane"));
  Part(SubstituteTail, QStringLiteral("SubstituteAsDepartedLabel"), LoadStr(strSubstituteAsDeparted));
  static_cast<QHBoxLayout*>(substitute->layout())->addStretch();

  QWidget* leaving = Row(page, column);
  DelegateIsLeavingRadioButton = Add(leaving, new RadioButton(leaving, QStringLiteral("DelegateIsLeavingRadioButton")));
  DelegateIsLeavingRadioButton->SetCaption(LoadStr(strLeavingLog));
  LeavingNamePane = Part(leaving, QStringLiteral("LeavingNamePane"));
  // The dashes stand until the grid's delegate name column is selected; PrepareAttendanceRows then
  // puts in the wording for departed or arrived to suit the seat's state.
  LeavingCaptionLabel = Part(leaving, QStringLiteral("LeavingCaptionLabel"), QStringLiteral("-----"));
  DelegateIsLeavingClearSeatCheckBox =
      Add(leaving, new CheckBox(leaving, QStringLiteral("DelegateIsLeavingClearSeatCheckBox")));
  LeavingClearSeatLabel = Part(leaving, QStringLiteral("LeavingClearSeatLabel"), LoadStr(strLeavingClearSeat));
  static_cast<QHBoxLayout*>(leaving->layout())->addStretch();

  QWidget* notArrived = Row(page, column);
  DelegateDidNotArriveRadioButton =
      Add(notArrived, new RadioButton(notArrived, QStringLiteral("DelegateDidNotArriveRadioButton")));
  DelegateDidNotArriveRadioButton->SetCaption(LoadStr(strDidNotArriveDelegate));
  DidNotArriveNamePane = Part(notArrived, QStringLiteral("DidNotArriveNamePane"));
  Part(notArrived, QStringLiteral("DidNotArriveRemoveLabel"), LoadStr(strDidNotArriveRemove));
  DelegateDidNotArriveCheckBoxOne =
      Add(notArrived, new CheckBox(notArrived, QStringLiteral("DelegateDidNotArriveCheckBoxOne")));
  DidNotArriveClearSeatLabel =
      Part(notArrived, QStringLiteral("DidNotArriveClearSeatLabel"), LoadStr(strDidNotArriveClearSeat));
  static_cast<QHBoxLayout*>(notArrived->layout())->addStretch();

  QWidget* another = Row(page, column);
  AnotherDelegateArrivedRadioButton =
      Add(another, new RadioButton(another, QStringLiteral("AnotherDelegateArrivedRadioButton")));
  AnotherDelegateArrivedRadioButton->SetCaption(LoadStr(strAnotherDelegate));
  AnotherExpectedPane = Part(another, QStringLiteral("AnotherExpectedPane"));
  Part(another, QStringLiteral("AnotherExpectedLabel"), LoadStr(strAnotherExpected));
  AnotherChosenPane = Part(another, QStringLiteral("AnotherChosenPane"));
  Part(another, QStringLiteral("AnotherInsteadLabel"), LoadStr(strAnotherInstead));
  static_cast<QHBoxLayout*>(another->layout())->addStretch();

  QWidget* move = Row(page, column);
  MoveDelegateRadioButton = Add(move, new RadioButton(move, QStringLiteral("MoveDelegateRadioButton")));
  MoveDelegateRadioButton->SetCaption(LoadStr(strMoveMove));
  MoveSourcePane = Part(move, QStringLiteral("MoveSourcePane"));
  Part(move, QStringLiteral("MoveToSeatLabel"), LoadStr(strMoveToSeat));
  MoveTargetPane = Part(move, QStringLiteral("MoveTargetPane"));
  MoveTail = Add(move, new QWidget(move));
  MoveTail->setObjectName(QStringLiteral("MoveTail"));
  auto* moveTail = new QHBoxLayout(MoveTail);
  moveTail->setContentsMargins(0, 0, 0, 0);
  moveTail->setSpacing(4);
  Part(MoveTail, QStringLiteral("MoveAndLogLabel"), LoadStr(strMoveAndLog));
  MoveDisplacedPane = Part(MoveTail, QStringLiteral("MoveDisplacedPane"));
  Part(MoveTail, QStringLiteral("MoveAsDepartedLabel"), LoadStr(strMoveAsDeparted));
  static_cast<QHBoxLayout*>(move->layout())->addStretch();

  AttendancePanelExecuteButton = new Button(page, QStringLiteral("AttendancePanelExecuteButton"));
  AttendancePanelExecuteButton->SetCaption(LoadStr(strAttendanceExecute));
  column->addWidget(AttendancePanelExecuteButton, 0, Qt::AlignLeft);
  PageControl->addWidget(ConferenceTabSheet);

  // All five share the handler that bears the first button's name; it looks up which one is
  // checked.
  for (RadioButton* r : {DelegateArriveSubstitutedRadioButton, DelegateIsLeavingRadioButton,
                         DelegateDidNotArriveRadioButton, AnotherDelegateArrivedRadioButton, MoveDelegateRadioButton})
    r->OnClick = [this](QObject*) { DelegateArriveSubstitutedRadioButtonClick(); };
  // The label also depends on the box being enabled, as StyleAttendanceRows disables the box
  // unless the chosen delegate is marked absent.
  DelegateArriveSubstitutedCheckBoxOne->OnClick = [this](QObject*) {
    SubstituteLogArrivedLabel->setEnabled(DelegateArriveSubstitutedCheckBoxOne->isEnabled() &&
                                          DelegateArriveSubstitutedCheckBoxOne->Checked());
  };
  DelegateIsLeavingClearSeatCheckBox->OnClick = [this](QObject*) {
    LeavingClearSeatLabel->setEnabled(DelegateIsLeavingClearSeatCheckBox->Checked());
  };
  DelegateDidNotArriveCheckBoxOne->OnClick = [this](QObject*) {
    DidNotArriveClearSeatLabel->setEnabled(DelegateDidNotArriveCheckBoxOne->Checked());
  };
  AttendancePanelExecuteButton->OnClick = [this](QObject*) { AttendancePanelExecuteButtonClick(); };
}

// ---------------------------------------------------------------------------
// Grids

void TEditSeatingForm::SetSeatingGridTitles() {
  // The order here is the order of the columns on screen. The field name is also part of the name
  // under which a column's width is stored and found again.
  const struct {
    const char* field;
    int title;
  } seat[] = {{"SeatNumber", strSeatingSeat},
              {kOrdinaryName, strSeatingOrdinary},
              {kOrdinaryOrganisation, strSeatingOrganisation},
              {kDelegateName, strSeatingDelegate},
              {"DelegateOrganisationLookup", strSeatingOrganisation},
              {"DelegateFunctionLookup", strSeatingFunction},
              {"DelegatePresentLookup", strSeatingPresent},
              {"Voting", strSeatingVotes},
              {"DelegateUnitID", strSeatingUnitID},
              {"CameraPreset", strSeatingPosition}};
  SeatColumns.clear();
  // Without a stored width a column is wide enough for its title; the seat
  // number's is narrower than the others.
  const TScDBGrid& grid = SeatingDBGrid->State();
  for (const auto& c : seat) {
    const QString title = LoadStr(c.title);
    // The list is still empty for the first entry alone, so the seat number gets at least 40
    // pixels and the others 64. A title that needs 90 makes its column 90 wide.
    const int least = SeatColumns.empty() ? 40 : 64;
    SeatColumns.push_back({c.field, title, std::max(least, grid.WidthForTitle(title)), true});
  }
  ApplySeatColumns();
  SetDelegateGridTitles();
  for (ComboBox* box : {FilterOrganisationComboBox, FilterFunctionComboBox, FilterRegionComboBox}) box->SetItemIndex(0);
}

void TEditSeatingForm::SetDelegateGridTitles() {
  const struct {
    const char* field;
    int title;
  } delegate[] = {{"FirstLastNameCalculated", strDelegateGridName},
                  {"Organisation", strDelegateGridOrganisation},
                  {"DelFunction", strDelegateGridFunction},
                  {"Region", strDelegateGridRegion},
                  {"OrderNumber", strDelegateGridOrderNumber}};
  DelegateColumns.clear();
  std::vector<TScGridColumn> columns;
  const TScDBGrid& grid = DelegateWorkInSeatingListDBGrid->State();
  for (const auto& c : delegate) {
    const QString title = LoadStr(c.title);
    const int width = std::max(100, grid.WidthForTitle(title));
    DelegateColumns.push_back({c.field, title, width, true});
    columns.push_back(GridColumn(c.field, title, width));
  }
  DelegateWorkInSeatingListDBGrid->State().SetColumns(columns);
  // Filling the boxes can fire their change events. While updating_ is raised
  // FilterOrganisationComboBoxChange ignores them, so the delegate table is not refreshed for each
  // box in turn.
  ++updating_;
  for (auto [box, table, field] : {std::tuple{FilterOrganisationComboBox, &dm1_.OrganisationTable, "OrganisationName"},
                                   std::tuple{FilterFunctionComboBox, &dm1_.FunctionTable, "FunctionName"},
                                   std::tuple{FilterRegionComboBox, &dm1_.RegionTable, "RegionName"}}) {
    QStringList items;
    if (table->Active())
      dm1_.FillPickList(*table, items, true, field);
    else
      items << QString();
    // An empty string sorts before all others, which keeps a blank choice at index 0, the index
    // the filter handler takes as no filter.
    items.sort();
    box->SetItems(items);
    box->SetItemIndex(0);
  }
  --updating_;
}

// Copies the widths the operator dragged in the grid back into SeatColumns, before
// ApplySeatColumns replaces the grid's columns. It has to run before new widths are put into
// SeatColumns, or the old ones from the grid would overwrite them. Hidden columns keep the width
// they had.
void TEditSeatingForm::KeepDraggedWidths() {
  for (const TScGridColumn& shown : SeatingDBGrid->State().Columns())
    for (EditorColumn& c : SeatColumns)
      if (c.fieldName == shown.fieldName && c.visible) c.width = shown.width;
}

// Rebuilds the grid's columns from the visible entries. The selection is an index, which shifts
// when columns come or go, so the field is remembered and selected again by name: hiding the two
// ordinary columns moves DelegateNameLookup from index 3 to 1. When the selected column itself is
// now hidden, SelectField finds no match and leaves the grid's index as it is.
void TEditSeatingForm::ApplySeatColumns() {
  std::vector<TScGridColumn> columns;
  const std::string selected = SelectedField();
  for (const EditorColumn& c : SeatColumns) {
    if (!c.visible) continue;
    columns.push_back(GridColumn(c.fieldName, c.title, c.width));
    // The delegate's organisation and function follow his name.
    columns.back().readOnly = c.fieldName == kOrdinaryOrganisation || c.fieldName == "DelegateOrganisationLookup" ||
                              c.fieldName == "DelegateFunctionLookup";
  }
  SeatingDBGrid->State().SetColumns(columns);
  if (!selected.empty()) SelectField(selected);
}

// Returns an empty string when the index lies outside the columns. Callers compare the result with
// field names, so that case falls to their branch for other columns.
std::string TEditSeatingForm::SelectedField() const {
  const std::vector<TScGridColumn> columns = SeatingDBGrid->State().Columns();
  const int index = SeatingDBGrid->State().SelectedIndex();
  return index >= 0 && index < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(index)].fieldName
                                                                : std::string();
}

// Refreshes the commands even when the field is not among the shown columns, since the caller may
// have changed the columns or the current seat.
void TEditSeatingForm::SelectField(const std::string& field) {
  const std::vector<TScGridColumn> columns = SeatingDBGrid->State().Columns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].fieldName == field) SeatingDBGrid->State().SetSelectedIndex(static_cast<int>(i));
  UpdateCommands();
}

// A stored -1 marks a column that was hidden when the widths were saved; it is skipped, so that
// column keeps its title-based width. Each column's present width is the default, so a value not
// yet stored changes nothing. The columns of both grids are set again at the end, as changing the
// lists alone does not reach the grids.
void TEditSeatingForm::LoadColumnWidths() {
  if (!SettingsRegistry) return;
  KeepDraggedWidths();
  for (EditorColumn& c : SeatColumns) {
    const int width = ReadRegistryInteger(std::string(EditSeatingFieldWidthValueName) + c.fieldName, c.width);
    if (width != -1) c.width = width;
  }
  for (EditorColumn& c : DelegateColumns) {
    const int width =
        ReadRegistryInteger(std::string(EditSeatingDelegateTableFieldWidthValueName) + c.fieldName, c.width);
    if (width != -1) c.width = width;
  }
  ApplySeatColumns();
  std::vector<TScGridColumn> columns;
  for (const EditorColumn& c : DelegateColumns) columns.push_back(GridColumn(c.fieldName, c.title, c.width));
  DelegateWorkInSeatingListDBGrid->State().SetColumns(columns);
}

// The ordinary columns are shown first so that their real widths are written even if they were
// hidden. The unit ID column is not, so while hidden it is stored as -1, which LoadColumnWidths
// skips. The ordinary columns stay visible in the grid afterwards; FormShow sets them back to what
// the menu says.
void TEditSeatingForm::SaveColumnWidths() {
  ShowOrdinaryColumns(true);
  if (!SettingsRegistry) return;
  const std::vector<TScGridColumn> shown = SeatingDBGrid->State().Columns();
  for (EditorColumn& c : SeatColumns) {
    int width = -1;
    for (const TScGridColumn& s : shown)
      if (s.fieldName == c.fieldName) width = s.width;
    SettingsRegistry->WriteInteger(std::string(EditSeatingFieldWidthValueName) + c.fieldName, width);
  }
  for (const TScGridColumn& s : DelegateWorkInSeatingListDBGrid->State().Columns())
    SettingsRegistry->WriteInteger(std::string(EditSeatingDelegateTableFieldWidthValueName) + s.fieldName, s.width);
}

// Changes the columns but not the menu's check mark, which is what lets SaveColumnWidths show the
// ordinary columns without losing the operator's choice.
void TEditSeatingForm::ShowOrdinaryColumns(bool show) {
  KeepDraggedWidths();
  const std::vector<TScGridColumn> shown = SeatingDBGrid->State().Columns();
  for (EditorColumn& c : SeatColumns) {
    if (c.fieldName != kOrdinaryName && c.fieldName != kOrdinaryOrganisation) continue;
    for (const TScGridColumn& s : shown)
      if (s.fieldName == c.fieldName) c.width = s.width;  // kept while hidden
    c.visible = show;
  }
  ApplySeatColumns();
}

void TEditSeatingForm::ShowUnitIDColumn(bool show) {
  KeepDraggedWidths();
  const std::vector<TScGridColumn> shown = SeatingDBGrid->State().Columns();
  for (EditorColumn& c : SeatColumns) {
    if (c.fieldName != "DelegateUnitID") continue;
    for (const TScGridColumn& s : shown)
      if (s.fieldName == c.fieldName) c.width = s.width;
    c.visible = show;
  }
  ApplySeatColumns();
}

// Seats numbered from the limit upward do not vote, and a limit of 0 means there is none. With a
// limit of 100, seat 99 is drawn normally and seat 100 counts as beyond: its Voting cell shows the
// No picture whatever the table holds, its camera position is left blank and its text in other
// columns turns blue, or white when selected. A row without a seat number is not beyond.
void TEditSeatingForm::DrawSeatCell(Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column, int row,
                                    unsigned state) {
  TScDBGrid& grid = SeatingDBGrid->State();
  const std::int32_t limit = dataHost_.SeatBeginningThisNumberDoesNotVote();
  const QVariant seat = grid.FieldValueAt(row, "SeatNumber");
  const bool beyond = limit != 0 && !seat.isNull() && seat.toInt() >= limit;
  if (column.fieldName == "Voting" || column.fieldName == "DelegatePresentLookup") {
    const QString value = grid.FieldValueAt(row, column.fieldName).toString();
    const bool yes =
        column.fieldName == "Voting" ? (!beyond && value == dm1_.PresentYesText) : value == dm1_.PresentYesText;
    canvas.SetBrush(Brush{ColorToRGB(grid.Color())});
    canvas.FillRect(rect);
    // The main window's yes and no pictures, centred at the cell's top.
    static const Bitmap yesPicture(DrawToolPicture(TScToolPicture::Yes));
    static const Bitmap noPicture(DrawToolPicture(TScToolPicture::No));
    const Bitmap& picture = yes ? yesPicture : noPicture;
    canvas.Draw(rect.left + (rect.Width() - picture.Width()) / 2, rect.top, picture);
    return;
  }
  if (beyond && column.fieldName == "CameraPreset") {
    canvas.SetBrush(Brush{ColorToRGB(grid.Color())});
    canvas.FillRect(rect);
    return;
  }
  if (beyond) {
    Font font = canvas.GetFont();
    font.color = (state & gdSelected) ? clWhite : kBlue;
    canvas.SetFont(font);
  }
  grid.DefaultDrawColumnCell(canvas, rect, dataCol, column, row);
}

// ---------------------------------------------------------------------------
// Commands

TSeatingCommands::Column TEditSeatingForm::CommandColumn() const {
  // Every column other than the ordinary name counts as the delegate's. UpdateCommands turns the
  // placing commands off in columns that are neither of the two names.
  return SelectedField() == kOrdinaryName ? TSeatingCommands::Column::Ordinary : TSeatingCommands::Column::Delegate;
}

// Brings what depends on the current seat, the selected column and the chosen delegate up to date.
// The column picks one of three branches: the ordinary name, the delegate name, where attendance
// can be logged, or another column, where the sentences are off. Each pass unchecks the three
// placing radio buttons, so a choice does not carry over to another seat. Setting captions and
// checks may fire events that lead back here, hence the guard.
void TEditSeatingForm::UpdateCommands() {
  if (updating_ > 0) return;
  ++updating_;
  const bool running = dataHost_.Status().ConferenceState() == 1;
  const bool hasSeat = commands_.HasSeat();
  NewSeatPopupMenu->setEnabled(!running);
  EraseSeatPopupMenu->setEnabled(!running && dm1_.CountSeats() > 0);
  const std::string field = SelectedField();
  const Dataset& seats = dm1_.SeatingTable;
  const QString seatNumber = hasSeat ? Text(seats, "SeatNumber") : QString();
  const QString chosenName =
      commands_.ChosenDelegate() > 0 ? Text(dm1_.DelegateWorkInSeatingListTable, "FirstLastNameCalculated") : QString();
  for (RadioButton* r : {PlaceRadioButton, RemoveRadioButton, PlaceOrdinaryRadioButton}) r->SetChecked(false);
  PlaceNamePane->SetCaption(chosenName);
  PlaceSeatPane->SetCaption(seatNumber);
  RemoveSeatPane->SetCaption(seatNumber);
  PlaceOrdinarySeatPane->SetCaption(seatNumber);
  PlaceOrdinaryNamePane->SetCaption(hasSeat ? Text(seats, kOrdinaryName) : QString());
  if (field == kOrdinaryName) {
    OrdinaryDelegatePopupMenu->setEnabled(false);
    NoDelegatePopupMenu->setEnabled(commands_.SeatOrdinaryDelegate() > 0);
    for (QAction* a : {ActivateMicrophonePopupMenu, PlaceInSpeakerListPopupMenu, PlaceInReplyListPopupMenu})
      a->setEnabled(false);
    ResetAttendanceRows();
    for (QWidget* w : std::initializer_list<QWidget*>{PlaceRadioButton, RemoveRadioButton}) w->setEnabled(true);
    PlaceAsLabel->SetCaption(LoadStr(strPlaceAsOrdinary));
    RemoveFromLabel->SetCaption(LoadStr(strRemoveOrdinaryFromSeat));
    RemoveNamePane->SetCaption(hasSeat ? Text(seats, kOrdinaryName) : QString());
    PlaceOrdinaryRadioButton->setEnabled(false);
  } else if (field == kDelegateName) {
    OrdinaryDelegatePopupMenu->setEnabled(commands_.SeatOrdinaryDelegate() > 0);
    ActivateMicrophonePopupMenu->setEnabled(true);
    PlaceInSpeakerListPopupMenu->setEnabled(true);
    PlaceInReplyListPopupMenu->setEnabled(host_.ReplyFunction() == 0);
    NoDelegatePopupMenu->setEnabled(commands_.SeatDelegate() > 0);
    PrepareAttendanceRows();
    for (QWidget* w : std::initializer_list<QWidget*>{PlaceRadioButton, RemoveRadioButton, PlaceOrdinaryRadioButton})
      w->setEnabled(true);
    PlaceAsLabel->SetCaption(LoadStr(strPlaceAsDelegate));
    RemoveFromLabel->SetCaption(LoadStr(strRemoveFromSeat));
    RemoveNamePane->SetCaption(hasSeat ? Text(seats, kDelegateName) : QString());
  } else {
    for (QAction* a : {OrdinaryDelegatePopupMenu, NoDelegatePopupMenu, ActivateMicrophonePopupMenu,
                       PlaceInSpeakerListPopupMenu, PlaceInReplyListPopupMenu})
      a->setEnabled(false);
    ResetAttendanceRows();
    for (QWidget* w : std::initializer_list<QWidget*>{PlaceRadioButton, RemoveRadioButton, PlaceOrdinaryRadioButton})
      w->setEnabled(false);
  }
  // During a conference the pop-up No delegate stays off for the ordinary
  // column too until conference mode ends (EnterConferenceMode).
  const std::pair<QAction*, QAction*> twins[] = {{OrdinaryDelegateMenu, OrdinaryDelegatePopupMenu},
                                                 {NoDelegateMenu, NoDelegatePopupMenu},
                                                 {ActivateMicrophoneMenu, ActivateMicrophonePopupMenu},
                                                 {PlaceInSpeakerListMenu, PlaceInSpeakerListPopupMenu},
                                                 {PlaceInReplyListMenu, PlaceInReplyListPopupMenu},
                                                 {NewSeatMenu, NewSeatPopupMenu},
                                                 {EraseSeatMenu, EraseSeatPopupMenu}};
  // The pop-up items are settled by now and the main menu's copy them. A pop-up item changed later
  // than this leaves its twin as it was until the next pass.
  for (auto [menu, popup] : twins) menu->setEnabled(popup->isEnabled());
  // An enabled navigator is the sign that the roll call is running; only then does a change of
  // seat reach the welcome line. The text from the string table is used as a printf format, so it
  // has to take an integer and then a UTF-8 string.
  if (SeatingTableDBNavigator->isEnabled() && hasSeat)
    WriteWelcomeLine(QString::asprintf(LoadStr(strSeatCallOut).toUtf8().constData(), Text(seats, "SeatNumber").toInt(),
                                       Text(seats, kDelegateName).toUtf8().constData()));
  --updating_;
  StyleRows();
  StyleAttendanceRows();
}

// Used outside the delegate name column. Clearing the move's source here means that a move is
// given up when the operator leaves that column; 0 stands for no source seat.
void TEditSeatingForm::ResetAttendanceRows() {
  for (RadioButton* r : {DelegateArriveSubstitutedRadioButton, DelegateIsLeavingRadioButton,
                         DelegateDidNotArriveRadioButton, AnotherDelegateArrivedRadioButton, MoveDelegateRadioButton}) {
    r->SetChecked(false);
    r->setEnabled(false);
  }
  LeavingCaptionLabel->SetCaption(QStringLiteral("-----"));
  MoveSourcePane->SetCaption(QString());
  MoveTargetPane->SetCaption(QString());
  MoveDisplacedPane->SetCaption(QString());
  MoveSourceSeatID = 0;
  MoveSourceSeatNumber = 0;
  AttendancePanelExecuteButton->setEnabled(false);
}

// Fills the attendance sentences for the current seat, in one of two ways. While Move is checked,
// the source stays as first noted and the seat now current is offered as the target, so a move is
// made by choosing Move on one seat and going to another: chosen on seat 4, with seat 9 selected
// next, the source stays 4 and the target shows 9. Otherwise the rows are unchecked and reset, and
// the current seat is noted as the source in case Move is chosen next.
void TEditSeatingForm::PrepareAttendanceRows() {
  const Dataset& seats = dm1_.SeatingTable;
  const bool hasSeat = commands_.HasSeat();
  const QString seatName = hasSeat ? Text(seats, kDelegateName) : QString();
  const bool present = commands_.SeatDelegatePresent();
  const bool hasDelegate = commands_.SeatDelegate() > 0;
  const QString chosenName =
      commands_.ChosenDelegate() > 0 ? Text(dm1_.DelegateWorkInSeatingListTable, "FirstLastNameCalculated") : QString();
  SubstituteNamePane->SetCaption(chosenName);
  SubstituteSeatPane->SetCaption(hasSeat ? Text(seats, "SeatNumber") : QString());
  SubstituteDepartingPane->SetCaption(seatName);
  LeavingNamePane->SetCaption(seatName);
  DidNotArriveNamePane->SetCaption(seatName);
  AnotherExpectedPane->SetCaption(seatName);
  AnotherChosenPane->SetCaption(chosenName);
  if (MoveDelegateRadioButton->Checked()) {
    for (RadioButton* r : {DelegateArriveSubstitutedRadioButton, DelegateIsLeavingRadioButton,
                           DelegateDidNotArriveRadioButton, AnotherDelegateArrivedRadioButton})
      r->setEnabled(false);
    // On the source seat itself there is no target and nobody to displace, so Execute stays off.
    // On another seat the person there is named as displaced only if marked present.
    const bool onSource = hasSeat && dm1_.SeatingTable.FieldByName("SeatNumberID").toInt() == MoveSourceSeatID;
    MoveTargetPane->SetCaption(onSource ? QString() : Text(seats, "SeatNumber"));
    MoveDisplacedPane->SetCaption(!onSource && present ? seatName : QString());
    MoveTail->setEnabled(!onSource && present);
    AttendancePanelExecuteButton->setEnabled(!onSource && hasSeat);
    return;
  }
  DelegateArriveSubstitutedRadioButton->setEnabled(true);
  DelegateArriveSubstitutedRadioButton->SetChecked(false);
  // Only someone present can be logged as departed, so the closing words vanish when the seat's
  // delegate is not present.
  SubstituteTail->setVisible(present);
  SubstituteTail->setEnabled(present);
  // An empty seat has nobody who could leave or come back.
  DelegateIsLeavingRadioButton->setEnabled(hasDelegate);
  DelegateIsLeavingRadioButton->SetChecked(false);
  LeavingCaptionLabel->SetCaption(LoadStr(present ? strLeavingAsDeparted : strLeavingAsArrived));
  DelegateIsLeavingClearSeatCheckBox->SetChecked(false);
  DelegateIsLeavingClearSeatCheckBox->setEnabled(present);
  LeavingClearSeatLabel->setEnabled(present);
  for (RadioButton* r : {DelegateDidNotArriveRadioButton, AnotherDelegateArrivedRadioButton}) {
    r->setEnabled(true);
    r->SetChecked(false);
  }
  AttendancePanelExecuteButton->setEnabled(false);
  MoveDelegateRadioButton->setEnabled(true);
  MoveDelegateRadioButton->SetChecked(false);
  MoveSourcePane->SetCaption(seatName);
  MoveTargetPane->SetCaption(LoadStr(strMoveNoTarget));
  MoveDisplacedPane->SetCaption(QString());
  MoveTail->setEnabled(false);
  if (hasSeat) {
    MoveSourceSeatID = dm1_.SeatingTable.FieldByName("SeatNumberID").toInt();
    MoveSourceSeatNumber = Text(seats, "SeatNumber").toInt();
  }
}

// Underlines the checked sentence and allows Execute only while one is checked. As UpdateCommands
// unchecks all three before it calls this, the button goes off with each of its passes.
void TEditSeatingForm::StyleRows() {
  for (RadioButton* r : {PlaceRadioButton, RemoveRadioButton, PlaceOrdinaryRadioButton})
    Underline(r->parentWidget(), r->Checked());
  SeatingListEditExecuteButton->setEnabled(PlaceRadioButton->Checked() || RemoveRadioButton->Checked() ||
                                           PlaceOrdinaryRadioButton->Checked());
}

// Answers a click on any of the five attendance buttons and is also run after Execute. With Move
// checked and a source noted, an empty target is filled with the no-target wording until another
// seat is selected; with any other choice the move row's target and displaced person are cleared.
void TEditSeatingForm::DelegateArriveSubstitutedRadioButtonClick() {
  StyleAttendanceRows();
  if (MoveDelegateRadioButton->Checked()) {
    MoveTargetPane->setEnabled(true);
    if (MoveTargetPane->Caption().isEmpty() && MoveSourceSeatID != 0)
      MoveTargetPane->SetCaption(LoadStr(strMoveNoTarget));
  } else {
    MoveTargetPane->SetCaption(QString());
    MoveDisplacedPane->SetCaption(QString());
  }
}

// Underlines the chosen sentence, then enables Execute if one is chosen and, for Move, the table
// stands on a different seat from the source: with source ID 7 the button is off on the seat with
// ID 7 and on for the one with ID 9.
void TEditSeatingForm::StyleAttendanceRows() {
  const RadioButton* rows[] = {DelegateArriveSubstitutedRadioButton, DelegateIsLeavingRadioButton,
                               DelegateDidNotArriveRadioButton, AnotherDelegateArrivedRadioButton,
                               MoveDelegateRadioButton};
  bool any = false;
  for (const RadioButton* r : rows) {
    Underline(r->parentWidget(), r->Checked());
    any = any || r->Checked();
  }
  // The offer to log the chosen delegate as arrived applies only if he is marked absent. The tick
  // is cleared on each pass, so it has to be set after the seat and the row are chosen.
  if (DelegateArriveSubstitutedRadioButton->Checked()) {
    const bool absent =
        commands_.ChosenDelegate() > 0 && Text(dm1_.DelegateWorkInSeatingListTable, "Present") == dm1_.PresentNoText;
    DelegateArriveSubstitutedCheckBoxOne->setEnabled(absent);
    DelegateArriveSubstitutedCheckBoxOne->SetChecked(false);
    SubstituteLogArrivedLabel->setVisible(absent);
  }
  DelegateDidNotArriveCheckBoxOne->setEnabled(DelegateDidNotArriveRadioButton->Checked());
  const bool moveReady =
      !MoveDelegateRadioButton->Checked() ||
      (commands_.HasSeat() && dm1_.SeatingTable.FieldByName("SeatNumberID").toInt() != MoveSourceSeatID);
  AttendancePanelExecuteButton->setEnabled(any && moveReady);
}

// Runs the checked attendance action, and refuses while a seat is being edited or added, so that a
// command does not mix with an unposted row. Each radio button is unchecked before its command.
// For Move this matters, because a button still checked would make PrepareAttendanceRows keep the
// old source and treat the seat as a target again. At the end the rows are rebuilt for the seat as
// it now is.
void TEditSeatingForm::AttendancePanelExecuteButtonClick() {
  if (dm1_.SeatingTable.GetState() != Table::State::Browse) {
    formkit::MessageBox(LoadStr(strSeatingEditedManually), MSGBOX_ICON_STOP);
    return;
  }
  const bool delegateColumn = SelectedField() == kDelegateName;
  if (DelegateArriveSubstitutedRadioButton->Checked()) {
    DelegateArriveSubstitutedRadioButton->SetChecked(false);
    // An empty optional tells the command that the question of logging an arrival was not put,
    // which differs from a box left unticked.
    std::optional<bool> box;
    if (DelegateArriveSubstitutedCheckBoxOne->isEnabled()) box = DelegateArriveSubstitutedCheckBoxOne->Checked();
    commands_.PlaceChosenDelegate(TSeatingCommands::Column::Delegate, box);
  } else if (DelegateIsLeavingRadioButton->Checked()) {
    DelegateIsLeavingRadioButton->SetChecked(false);
    commands_.LeavingOrComingBack(DelegateIsLeavingClearSeatCheckBox->isEnabled() &&
                                  DelegateIsLeavingClearSeatCheckBox->Checked());
  } else if (DelegateDidNotArriveRadioButton->Checked()) {
    DelegateDidNotArriveRadioButton->SetChecked(false);
    if (delegateColumn) commands_.DelegateDidNotArrive(DelegateDidNotArriveCheckBoxOne->Checked());
  } else if (AnotherDelegateArrivedRadioButton->Checked()) {
    AnotherDelegateArrivedRadioButton->SetChecked(false);
    if (delegateColumn) commands_.AnotherDelegateArrived();
  } else if (MoveDelegateRadioButton->Checked()) {
    MoveDelegateRadioButton->SetChecked(false);
    // The member is cleared before the command, and a refresh could note a new source in it, so
    // the value is copied first.
    const std::int32_t source = MoveSourceSeatID;
    MoveSourceSeatID = 0;
    commands_.MoveDelegate(source);
  }
  UpdateCommands();
  DelegateArriveSubstitutedRadioButtonClick();
}

// Place and Remove act on the column selected in the grid, so the same sentence can concern the
// seat's ordinary delegate or its present one. UpdateCommands then unchecks the sentence, which
// turns Execute off until a new choice is made.
void TEditSeatingForm::SeatingListEditExecuteButtonClick() {
  if (PlaceRadioButton->Checked())
    commands_.PlaceChosenDelegate(CommandColumn());
  else if (RemoveRadioButton->Checked())
    commands_.NoDelegate(CommandColumn());
  else if (PlaceOrdinaryRadioButton->Checked())
    commands_.OrdinaryDelegate();
  UpdateCommands();
}

void TEditSeatingForm::NoDelegateMenuClick() { commands_.NoDelegate(CommandColumn()); }

// The three control commands go through the host's RunAsStep, unlike the placing commands, which
// are called directly.
void TEditSeatingForm::ActivateMicrophoneMenuClick() {
  host_.RunAsStep([this] { commands_.ActivateMicrophone(); });
}

void TEditSeatingForm::PlaceInSpeakerListMenuClick() {
  host_.RunAsStep([this] { commands_.PlaceInSpeakerList(); });
}

void TEditSeatingForm::PlaceInReplyListMenuClick() {
  host_.RunAsStep([this] { commands_.PlaceInReplyList(); });
}

void TEditSeatingForm::NewSeatMenuClick() {
  // The handler checks the state itself, so it does not depend on the menu items having been
  // refreshed since the conference began.
  if (dataHost_.Status().ConferenceState() == 1) return;
  // A seat's cell still in its editor is written first: the new seat's row
  // takes the editor's place, and what is typed next is the new seat's. A
  // refused cell keeps its editor, and no seat is added.
  if (!SeatingDBGrid->PostEditor()) return;
  dm1_.SeatingTable.Insert();
}

void TEditSeatingForm::ShowOrdinaryMenuClick() {
  ShowOrdinaryColumns(ShowOrdinaryMenu->isChecked());
  UpdateCommands();
}

void TEditSeatingForm::ShowUnitIDMenuClick() {
  ShowUnitIDColumn(ShowUnitIDMenu->isChecked());
  UpdateCommands();
}

void TEditSeatingForm::LockSeatingTableMenuClick() {
  SeatingDBGrid->State().ReadOnly = LockSeatingTableMenu->isChecked();
}

// The two name columns get the delegates' names and other columns keep their own list. The names
// are refilled on each request, so changes to the delegates since the last one are picked up, and
// SeatNamePicked resolves the choice against this same filling.
std::vector<QString> TEditSeatingForm::SeatNamePickList(const TScGridColumn& column) {
  if (column.fieldName != kOrdinaryName && column.fieldName != kDelegateName) return column.pickList;
  delegateNames_.Refill(dm1_.DelegateLookupTable);
  return delegateNames_.Names();
}

// Returns false for columns other than the two names and true once the text is dealt with. Text
// that matches no delegate raises a DatabaseError, so nothing is placed. The steps run in a fixed
// order: find the delegate, store a seat still being added, stop if he has that place already,
// then place him.
bool TEditSeatingForm::SeatNamePicked(const TScGridColumn& column, const QString& text, int pickIndex) {
  const bool ordinary = column.fieldName == kOrdinaryName;
  if (!ordinary && column.fieldName != kDelegateName) return false;
  // An emptied name changes nothing: No delegate empties a seat.
  if (text.isEmpty()) return true;
  const std::int32_t delegate = delegateNames_.DelegateOf(pickIndex, text);
  if (delegate == 0) throw DatabaseError("'" + text.toStdString() + "' is no delegate's name");
  // A seat being added is stored first, checked as any seat (its number and
  // camera position); a refusal has said why and keeps the seat and the
  // name picked. The delegate is placed on the stored seat.
  Table& seats = dm1_.SeatingTable;
  if (seats.GetState() == Table::State::Insert) seats.Post();
  // The delegate the seat has already: nothing to place.
  if (delegate == (ordinary ? commands_.SeatOrdinaryDelegate() : commands_.SeatDelegate())) return true;
  commands_.PlaceDelegate(ordinary ? TSeatingCommands::Column::Ordinary : TSeatingCommands::Column::Delegate, delegate);
  return true;
}

void TEditSeatingForm::SeatingDBGridDblClick() {
  const std::string field = SelectedField();
  if (field == "DelegatePresentLookup")
    commands_.TogglePresent();
  else if (field == "Voting")
    commands_.ToggleVoting();
}

// Does nothing in browse state, so callers need not check. Only DatabaseAbort, a refusal already
// reported, is swallowed; any other error goes on to the caller.
void TEditSeatingForm::PostPendingSeat() {
  Table& seats = dm1_.SeatingTable;
  if (seats.GetState() != Table::State::Edit && seats.GetState() != Table::State::Insert) return;
  try {
    seats.Post();
  } catch (const DatabaseAbort&) {
    // The seat's check has said why; the seat stays for the operator to complete.
  }
}

// Leaving the seat number stores the row at once, so a refused number is noticed before the other
// cells are filled. This relies on the grid still reporting the column being left as the selected
// one.
void TEditSeatingForm::SeatingDBGridColExit() {
  if (SelectedField() == "SeatNumber") PostPendingSeat();
}

// Enter stores the row in any column. Delete is cancelled by setting the key to 0 in Voting, and
// in the camera position of a seat beyond the voting limit.
void TEditSeatingForm::SeatingDBGridKeyDown(int& key) {
  const std::string field = SelectedField();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) PostPendingSeat();
  if (key == Qt::Key_Delete && (field == "Voting" || (field == "CameraPreset" && commands_.BeyondVotingLimit())))
    key = 0;
}

// Voting takes no typed character apart from Escape, code 27. For a seat beyond the voting limit
// the camera position refuses every character, Escape included.
void TEditSeatingForm::SeatingDBGridKeyPress(char32_t& key) {
  const std::string field = SelectedField();
  if (field == "Voting" && key != 27) key = 0;
  if (field == "CameraPreset" && commands_.BeyondVotingLimit()) key = 0;
}

// Starts or ends the roll call; the navigator's enabled state is the record of which it is. On
// starting, the navigator has to be enabled before SelectField, because the UpdateCommands call
// inside it writes the first seat's welcome line only then. On ending, the welcome line is
// emptied.
void TEditSeatingForm::ShowRollCallButtonClick() {
  if (!SeatingTableDBNavigator->isEnabled()) {
    ShowRollCallButton->SetCaption(LoadStr(strEndSeatCallOut));
    if (dm1_.SeatingTable.Active()) dm1_.SeatingTable.First();
    SeatingTableDBNavigator->setEnabled(true);
    SelectField(kDelegateName);
  } else {
    WriteWelcomeLine(QString());
    ShowRollCallButton->SetCaption(LoadStr(strStartSeatCallOut));
    SeatingTableDBNavigator->setEnabled(false);
  }
}

// The array follows the items the constructor gave the box, so item 4 selects byOrgFuncOrd. An
// index of -1, with nothing chosen, returns early, as does one past the array.
void TEditSeatingForm::SortingComboBoxChange() {
  static const char* const indexes[] = {"",           "byLastName", "byFirstName", "byOrganisation", "byOrgFuncOrd",
                                        "byFunction", "byRegion"};
  const int item = SortingComboBox->ItemIndex();
  if (item < 0 || item > 6) return;
  dm1_.DelegateWorkInSeatingListTable.SetIndexName(indexes[item]);
}

// Serves all three filter boxes. Index 0 is the blank item, so filtering goes on when at least one
// box stands on a later entry and off when none does. The refresh follows even if filtering was on
// already, since the choice in a box may have changed.
void TEditSeatingForm::FilterOrganisationComboBoxChange() {
  if (updating_ > 0) return;
  const bool any = FilterOrganisationComboBox->ItemIndex() > 0 || FilterFunctionComboBox->ItemIndex() > 0 ||
                   FilterRegionComboBox->ItemIndex() > 0;
  Table& delegates = dm1_.DelegateWorkInSeatingListTable;
  delegates.SetFiltered(any);
  if (delegates.Active()) delegates.Refresh();
}

void TEditSeatingForm::PrintParticipantsMenuClick(bool byName, bool presentOnly, bool exportFile) {
  ParticipantListRun run;
  run.ByName = byName;
  run.PresentOnly = presentOnly;
  run.Export = exportFile;
  run.Owner = this;
  RunParticipantList(dm1_, run);
}

void TEditSeatingForm::SearchNameMenuClick() { FindDialog->Execute(); }

// FindNextSeatName answers with the field the match is in, or an empty string when there is none,
// so the match's column can be selected. The menu's check mark is passed along because a match in
// a hidden ordinary column could not be selected.
void TEditSeatingForm::FindDialogFind() {
  const std::string field = FindNextSeatName(dm1_.SeatingTable, FindDialog->FindText(), FindDialog->MatchCase(),
                                             ShowOrdinaryMenu->isChecked());
  if (field.empty()) {
    formkit::MessageBox(LoadStr(strSearchDone), MSGBOX_ICON_INFORMATION);
    return;
  }
  SelectField(field);
  SeatingDBGrid->setFocus();
}

// ---------------------------------------------------------------------------
// Window

void TEditSeatingForm::EnterConferenceMode() {
  // Turns off the commands that make all delegates ordinary or present and brings up the
  // attendance page. The command for all delegates' votes is not touched.
  conferenceMode_ = true;
  AllDelegatesOrdinaryMenu->setEnabled(false);
  AllDelegatesPresentMenu->setEnabled(false);
  NoDelegatePopupMenu->setEnabled(false);
  PageControl->setCurrentWidget(ConferenceTabSheet);
}

void TEditSeatingForm::ShowPrePostConferencePage() { PageControl->setCurrentWidget(PrePostConferenceTabSheet); }

// The page is not switched back here; ShowPrePostConferencePage does that on its own.
void TEditSeatingForm::LeaveConferenceMode() {
  conferenceMode_ = false;
  AllDelegatesOrdinaryMenu->setEnabled(true);
  AllDelegatesPresentMenu->setEnabled(true);
  NoDelegatePopupMenu->setEnabled(true);
}

// Sets the columns to the menus' check marks again, since SaveColumnWidths left the ordinary ones
// shown when the window was last hidden. The tables are refreshed only in browse state, so a row
// being edited is left alone. UpdateCommands comes last and narrows the reply command further by
// the selected column.
void TEditSeatingForm::FormShow() {
  host_.SeatingEditorShown(true);
  ShowOrdinaryColumns(ShowOrdinaryMenu->isChecked());
  ShowUnitIDColumn(ShowUnitIDMenu->isChecked());
  for (Table* t : {&dm1_.SeatingTable, &dm1_.SeatingSearchTable})
    if (t->Active() && t->GetState() == Table::State::Browse) t->Refresh();
  SeatingDBGrid->update();
  const bool replies = host_.ReplyFunction() == 0;
  PlaceInReplyListMenu->setEnabled(replies);
  PlaceInReplyListPopupMenu->setEnabled(replies);
  UpdateCommands();
}

// Stores the column widths and then settles a row still being edited: it is posted if the table
// accepts it and cancelled otherwise, whatever the error, so the table does not stay in edit or
// insert state behind a hidden window. The values of a refused row are therefore lost. The flush
// runs also when there was nothing to post.
void TEditSeatingForm::FormHide() {
  host_.SeatingEditorShown(false);
  SaveColumnWidths();
  if (dm1_.SeatingTable.Active()) {
    if (dm1_.SeatingTable.GetState() != Table::State::Browse) {
      try {
        dm1_.SeatingTable.Post();
      } catch (...) {
        dm1_.SeatingTable.Cancel();
      }
    }
    dm1_.SeatingTable.FlushBuffers();
  }
}

}  // namespace vandrel
