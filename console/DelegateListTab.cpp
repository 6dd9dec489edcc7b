// The main window's delegate list tab: the grid over the delegate table,
// its toolbar, sorting and filters, copy and paste by column kind, find, the
// presence toggle, print and export, and the fee cache.

#include "console/DelegateListTab.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <map>

#include "console/DelegateListPreDefForm.h"
#include "console/EngineSideHosts.h"
#include "console/GridColumnWidths.h"
#include "console/OperatorStep.h"
#include "console/OtherWindowHosts.h"
#include "console/PreDefListsHost.h"
#include "console/SessionEndAnswer.h"
#include "controls/ScCheckBox.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScFindDialog.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolPictures.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule1.h"
#include "engine/ConferenceVerbs.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/Menus.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/RowGuards.h"
#include "programreports/DelegateReport.h"
#include "programreports/FeeCache.h"
#include "programreports/ReportAction.h"

namespace vandrel {

namespace {

constexpr int kDelegateToolbarHeight = 34;
constexpr int kDelegateControlPanelHeight = 62;
// A fitted column's room beside its text, and the rows whose texts are
// measured (the first ones: enough to size the columns by).
constexpr int kCellMargins = 8;
constexpr int kMeasuredRows = 200;

// Runs a handler's table work: an operation a data-module check stopped
// (it told the operator itself) ends quietly, any other error is shown.
template <class F>
void Guarded(F&& work) {
  // The caller gets no result. Work whose success matters sets a flag as its last statement, as
  // StoreRowBeingTyped does with stored.
  try {
    work();
  } catch (const DatabaseAbort&) {
  } catch (const std::exception& error) {
    formkit::MessageBox(QString::fromUtf8(error.what()), MSGBOX_ICON_STOP);
  }
}

// The grid's keys that are the list's own: Enter (it posts the row being
// edited), Ctrl+Delete, Ctrl+C and Ctrl+V. The rest (the moves, the editor's
// keys) are the grid's.
bool IsListKey(int key, Qt::KeyboardModifiers shift) {
  // Enter counts with any modifiers, the others only with Ctrl. DelegateDBGridKeyDown must handle
  // the same set.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  if (!(shift & Qt::ControlModifier)) return false;
  // 67 and 99 are C and c, 86 and 118 are V and v.
  return key == Qt::Key_Delete || key == 67 || key == 99 || key == 86 || key == 118;
}

// The delegate fields the grid shows, in the data module's order, with
// their titles and the predefined list that fills their pick list.
struct DelegateGridField {
  // The dataset's field name. It is also the key for the stored width, the paste kind and the
  // column lookup.
  const char* field;
  int title;
  const char* pickList;  // the predefined list's field, or null
  bool presence;         // hidden while the presence features are off
};
// The rows stand in display order. The two time columns draw on the same list.
// SetupDelegateGridColumns finds a list's table by comparing these names and takes any name it
// does not know for the speaking times, so a new list needs a branch there.
const DelegateGridField kDelegateGridFields[] = {
    {"LastName", strDelegateGridLastName, nullptr, false},
    {"FirstName", strDelegateGridFirstName, nullptr, false},
    {"Organisation", strDelegateGridOrganisation, "OrganisationName", false},
    {"DelFunction", strDelegateGridFunction, "FunctionName", false},
    {"OrderNumber", strDelegateGridOrderNumber, nullptr, false},
    {"Region", strDelegateGridRegion, "RegionName", false},
    {"SocSecNumber", strDelegateGridSocSecNumber, nullptr, false},
    {"IDNumber", strDelegateGridIDNumber, nullptr, true},
    {"Present", strDelegateGridPresent, nullptr, true},
    {"VoteWeight", strDelegateGridVoteWeight, nullptr, false},
    {"FeeTypeLookup", strDelegateGridFeeType, nullptr, false},
    {"SpeakingTime", strDelegateGridSpeakTime, "SpeakingTimeData", false},
    {"ReplyTime", strDelegateGridReplyTime, "SpeakingTimeData", false},
};

// Widths are stored under the field's name and not its position, so hiding the presence columns
// does not shift the others' widths.
std::string WidthValueName(const std::string& field) {
  return std::string(EditDatabaseFieldWidthBaseValueName) + field;
}

// Keeps the choice by its text, not its index: an item that moves from place 2 to place 3 stays
// chosen. A text that is gone, or an empty one, falls back to the first item, and an empty list to
// no choice.
void SetComboItems(TScComboBoxWidget* box, const QStringList& items) {
  TScComboBox& state = box->State();
  const std::string selected = state.Text();
  state.ClearItems();
  for (const QString& item : items) state.Add(item.toStdString());
  const int again = selected.empty() ? -1 : state.IndexOf(selected);
  state.SetItemIndex(again >= 0 ? again : (state.Count() > 0 ? 0 : -1));
}

// What the predefined-lists editor uses of the main window while it is open.
class PreDefHost final : public PreDefListsHost {
 public:
  PreDefHost(TDM1& dm, DelegateListTabHost& host, DelegateListTab& tab) : dm_(dm), host_(host), tab_(tab) {}
  TDM1& DataModule() override { return dm_; }
  bool ConferenceRunning() const override { return host_.ConferenceRunning(); }
  std::int32_t GroupTimeLeft(const QString& organisation) override {
    ConferenceVerbs* engine = host_.Engine();
    // Without an engine the answer is -1, which the editor's grid shows as "- - -".
    return engine ? engine->GetGroupTimeLeft(organisation.toStdString()) : -1;
  }
  // Called when the editor closes, so that fees changed there reach the tab's cache.
  void BuildFeeCache() override { tab_.BuildFeeCache(); }

 private:
  TDM1& dm_;
  DelegateListTabHost& host_;
  DelegateListTab& tab_;
};

}  // namespace

// ---- Components ----

DelegateListTab::DelegateListTab(QWidget* owner, TScTabSheetWidget* sheet, DelegateListTabHost& host)
    : owner_(owner), sheet_(sheet), host_(host) {
  // The order matters. SetTexts works on the controls made first, and the handlers are connected
  // last, so that filling the boxes and checking buttons in SetTexts does not run them against the
  // tables.
  CreateComponents();
  SetTexts();
  ConnectHandlers();
}

// These callbacks capture this, while the sheet and the grid are widgets that can outlive the tab
// object. Clearing them keeps a late show, hide or focus change from calling into a destroyed tab.
DelegateListTab::~DelegateListTab() {
  sheet_->State().OnShow = nullptr;
  sheet_->State().OnHide = nullptr;
  DelegateDBGrid->OnEnter = nullptr;
  DelegateDBGrid->State().OnColEnter = nullptr;
  DelegateDBGrid->State().OnCanAddRow = nullptr;
}

// Can be null, so the handlers test it before they touch a table.
TDM1* DelegateListTab::Dm1() const { return host_.DataModule1(); }

// Stacks the toolbar, the filter panel and the grid from top to bottom. Only the grid has a
// stretch factor and so takes the height the two fixed rows leave. Captions are left to SetTexts.
void DelegateListTab::CreateComponents() {
  QWidget* sheet = sheet_;
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  DelegateListScToolbar = new TScToolbarWidget(sheet, QStringLiteral("DelegateListScToolbar"));
  DelegateListScToolbar->setFixedHeight(kDelegateToolbarHeight);
  auto button = [this](const char* name) {
    auto* b = new TScToolbarButtonWidget(DelegateListScToolbar, QString::fromLatin1(name));
    b->resize(96, 28);
    return b;
  };
  PrintDelegateListScToolbarButton = button("PrintDelegateListScToolbarButton");
  ExportDelegateListScToolButton =
      new TScToolButtonWidget(DelegateListScToolbar, QStringLiteral("ExportDelegateListScToolButton"));
  DelegateListExportPopupMenu = new PopupMenu(owner_, QStringLiteral("DelegateListExportPopupMenu"));
  DLExportAsRTFMenuItem = DelegateListExportPopupMenu->Add(QStringLiteral("DLExportAsRTFMenuItem"), {});
  DLExportAsExcelMenuItem = DelegateListExportPopupMenu->Add(QStringLiteral("DLExportAsExcelMenuItem"), {});
  ExportDelegateListScToolButton->Button().SetToolStyle(tsDropDown);
  ExportDelegateListScToolButton->Button().SetDropDownMenu(DelegateListExportPopupMenu);
  ExportDelegateListScToolButton->Button().SetShowCaption(true);
  ExportDelegateListScToolButton->Button().SetWidth(110);
  ExportDelegateListScToolButton->Button().SetHeight(28);
  DelegateListInserLineScToolbarButton = button("DelegateListInserLineScToolbarButton");
  DelegateListDeleteLineScToolbarButton = button("DelegateListDeleteLineScToolbarButton");
  DelegateListCopytScToolbarButton = button("DelegateListCopytScToolbarButton");
  DelegateListPasteScToolbarButton = button("DelegateListPasteScToolbarButton");
  DelegateListFindScToolbarButton = button("DelegateListFindScToolbarButton");
  DelegateListPreDefScToolbarButton = button("DelegateListPreDefScToolbarButton");
  ImageList* images = MakeMainToolbarImages(DelegateListScToolbar);
  DelegateListScToolbar->SetImages(images);
  const std::pair<TScToolbarButtonWidget*, int> pictures[] = {
      {PrintDelegateListScToolbarButton, mainimages::kPrint},
      {DelegateListInserLineScToolbarButton, mainimages::kAddLine},
      {DelegateListDeleteLineScToolbarButton, mainimages::kRemoveLine},
      {DelegateListCopytScToolbarButton, mainimages::kCopyLine},
      {DelegateListPasteScToolbarButton, mainimages::kPaste},
      {DelegateListFindScToolbarButton, mainimages::kFind},
      {DelegateListPreDefScToolbarButton, mainimages::kPredefinedLists}};
  // Each picture is followed in the image list by its disabled form, hence index + 1. The export
  // button is another class and gets the same pair by hand below.
  for (const auto& [b, index] : pictures) SetButtonPicture(b->Button(), *images, index, index + 1);
  ExportDelegateListScToolButton->Button().SetImageIndex(mainimages::kExport);
  ExportDelegateListScToolButton->Button().SetDisabledIndex(mainimages::kExport + 1);
  column->addWidget(DelegateListScToolbar);

  DelegateListControlPanel = new TScPanel(sheet, QStringLiteral("DelegateListControlPanel"));
  DelegateListControlPanel->setFixedHeight(kDelegateControlPanelHeight);
  QWidget* panel = DelegateListControlPanel;
  DLUseFilterCheckBox =
      new TScGlyphButtonWidget(panel, QStringLiteral("DLUseFilterCheckBox"), std::make_unique<TScCheckBox>());
  DLUseFilterCheckBox->setGeometry(8, 7, 92, 20);
  // The boxes are 150 wide with 8 pixels between them: 104 + 150 + 8 gives 262, and 262 + 150 + 8
  // gives 420. The sort box below starts at 420 as well, under the region box.
  auto filterBox = [panel](const char* name, int left) {
    auto* box = new TScComboBoxWidget(panel, QString::fromLatin1(name));
    box->State().SetStyle(csDropDownList);
    box->setGeometry(left, 6, 150, 22);
    return box;
  };
  DLFilterOrganisationComboBox = filterBox("DLFilterOrganisationComboBox", 104);
  DLFilterFunctionComboBox = filterBox("DLFilterFunctionComboBox", 262);
  DLFilterRegionComboBox = filterBox("DLFilterRegionComboBox", 420);
  DLFilterAllRadioButton =
      new TScGlyphButtonWidget(panel, QStringLiteral("DLFilterAllRadioButton"), std::make_unique<TScRadioButton>());
  DLFilterAllRadioButton->setGeometry(580, 7, 56, 20);
  DLFilterPresentRadioButton =
      new TScGlyphButtonWidget(panel, QStringLiteral("DLFilterPresentRadioButton"), std::make_unique<TScRadioButton>());
  DLFilterPresentRadioButton->setGeometry(640, 7, 110, 20);
  DLSortOnLabel = new TScLabelWidget(panel, QStringLiteral("DLSortOnLabel"));
  DLSortingComboBox = new TScComboBoxWidget(panel, QStringLiteral("DLSortingComboBox"));
  DLSortingComboBox->State().SetStyle(csDropDownList);
  DLSortingComboBox->setGeometry(420, 34, 150, 22);
  column->addWidget(DelegateListControlPanel);

  DelegateDBGrid = new TScDBGridWidget(sheet, QStringLiteral("DelegateDBGrid"));
  // Keeps the selected cell visible while another control has the focus, for example when a filter
  // box is used.
  DelegateDBGrid->State().SetOptions(kDefaultGridOptions | dgAlwaysShowSelection);
  column->addWidget(DelegateDBGrid, 1);
  DelegateListPopupMenu = new PopupMenu(DelegateDBGrid, QStringLiteral("DelegateListPopupMenu"));
  DelegateListCopyPopupMenu = DelegateListPopupMenu->Add(QStringLiteral("DelegateListCopyPopupMenu"), {});
  DelegateListPastePopupMenu = DelegateListPopupMenu->Add(QStringLiteral("DelegateListPastePopupMenu"), {});
  DelegateListNewRecordPopupMenu = DelegateListPopupMenu->Add(QStringLiteral("DelegateListNewRecordPopupMenu"), {});
  DelegateListEraseRecordPopupMenu = DelegateListPopupMenu->Add(QStringLiteral("DelegateListEraseRecordPopupMenu"), {});
  DelegateDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives a position inside the grid, while the menu needs one on the screen.
  QObject::connect(DelegateDBGrid, &QWidget::customContextMenuRequested, DelegateDBGrid,
                   [this](const QPoint& at) { DelegateListPopupMenu->Popup(DelegateDBGrid->mapToGlobal(at)); });

  DelegateListFindDialog = new TScFindDialog(owner_);
  DelegateListFindDialog->setObjectName(QStringLiteral("DelegateListFindDialog"));
}

void DelegateListTab::SetTexts() {
  // The tooltip keeps a trailing "..." and the caption drops it. The button grows to the caption's
  // width plus 16 but does not shrink: a text of 120 pixels gives 136, one of 50 leaves the 96 set
  // at creation.
  auto hint = [](TScToolbarButtonWidget* b, int id) {
    QString text = LoadStr(id);
    b->setToolTip(text);
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    b->Button().SetCaption(text.toStdString());
    b->resize(std::max(b->width(), b->fontMetrics().horizontalAdvance(text) + 16), b->height());
  };
  hint(PrintDelegateListScToolbarButton, strPrintDelegateListHint);
  hint(DelegateListInserLineScToolbarButton, strDelegateListNewLine);
  hint(DelegateListDeleteLineScToolbarButton, strDelegateListEraseLine);
  hint(DelegateListCopytScToolbarButton, strDelegateListCopy);
  hint(DelegateListPasteScToolbarButton, strDelegateListPaste);
  hint(DelegateListFindScToolbarButton, strSearchSelectedColumnHint);
  hint(DelegateListPreDefScToolbarButton, strPredefinedDataHint);
  ExportDelegateListScToolButton->setToolTip(LoadStr(strExportDelegateListHint));
  TScToolButton& exportButton = ExportDelegateListScToolButton->Button();
  // Cuts the last three characters without looking at them, so this string has to end in three
  // dots in every language.
  exportButton.SetCaption(LoadStr(strExportDelegateListHint).chopped(3).toStdString());
  // The drop-down arrow has a part of its own beside the picture and the words.
  exportButton.SetWidth(std::max(exportButton.Width(), exportButton.WidthForCaption()));
  DLExportAsRTFMenuItem->SetCaption(LoadStr(strDelegateListAsRTF));
  DLExportAsExcelMenuItem->SetCaption(LoadStr(strDelegateListAsExcel));
  DelegateListNewRecordPopupMenu->SetCaption(LoadStr(strDelegateListNewLine));
  DelegateListEraseRecordPopupMenu->SetCaption(LoadStr(strDelegateListEraseLine));
  DelegateListCopyPopupMenu->SetCaption(LoadStr(strDelegateListCopy));
  DelegateListPastePopupMenu->SetCaption(LoadStr(strDelegateListPaste));

  DLSortingComboBox->State().ClearItems();
  // The empty first item is the table's own order. The loop needs the sort captions to have
  // consecutive ids, and their order must match the index names in DelegateSortIndex, because the
  // item's position is all that is passed there.
  DLSortingComboBox->State().Add(std::string());
  for (int id = strDLSortLastName; id <= strDLSortRegion; ++id)
    DLSortingComboBox->State().Add(LoadStr(id).toStdString());
  DLSortingComboBox->State().SetItemIndex(0);
  // The label has to size itself to its caption before its width is used to place it.
  DLSortOnLabel->Label().SetAutoSize(true);
  DLSortOnLabel->Label().SetCaption(LoadStr(strDLSortOnCaption).toStdString());
  // The label ends where the function filter box ends.
  DLSortOnLabel->move(DLFilterFunctionComboBox->geometry().right() + 1 - DLSortOnLabel->width(), 38);

  DLUseFilterCheckBox->State().SetCaption(LoadStr(strDelegateUseFilter).toStdString());
  // The filter starts off, so the boxes and radio buttons start disabled, the same state
  // DLUseFilterCheckBoxClick gives them when it is switched off.
  DLUseFilterCheckBox->GlyphButton().SetChecked(false);
  for (auto [box, id] : {std::pair{DLFilterOrganisationComboBox, strDelegateFilterOrganisationHint},
                         std::pair{DLFilterFunctionComboBox, strDelegateFilterFunctionHint},
                         std::pair{DLFilterRegionComboBox, strDelegateFilterRegionHint}}) {
    box->setToolTip(LoadStr(id));
    // The boxes may have no items yet; SetupDelegateGridColumns fills them later.
    box->State().SetItemIndex(box->State().Count() > 0 ? 0 : -1);
    box->setEnabled(false);
  }
  DLFilterAllRadioButton->State().SetCaption(LoadStr(strDelegateFilterAll).toStdString());
  DLFilterPresentRadioButton->State().SetCaption(LoadStr(strDelegateFilterPresentOnly).toStdString());
  DLFilterAllRadioButton->GlyphButton().SetChecked(true);
  for (TScGlyphButtonWidget* r : {DLFilterAllRadioButton, DLFilterPresentRadioButton}) r->setEnabled(false);
}

void DelegateListTab::ConnectHandlers() {
  sheet_->State().OnShow = [this] { DelegateListTabSheetShow(); };
  sheet_->State().OnHide = [this] { DelegateListTabSheetHide(); };
  DelegateDBGrid->OnEnter = [this](QObject* sender) { DelegateDBGridEnter(sender); };
  DelegateDBGrid->State().OnColEnter = [this](QObject* sender) { DelegateDBGridColEnter(sender); };
  // The list's commands change the delegates or open a window or a box:
  // each comes in through the guard, and the toolbar shows disabled while
  // a step runs. The filter and the sorting only choose what is shown.
  OperatorStep::RefuseDuringStep(*DelegateListScToolbar);
  // Sets the click handler in place, wrapped in the guard. Button and menu item handlers have the
  // same type, so both ways to a command get the same refusal.
  auto command = [](std::function<void(QObject*)>& onClick, std::function<void(QObject*)> handler) {
    onClick = OperatorStep::Guard(std::move(handler));
  };
  DelegateDBGrid->OnDblClick = OperatorStep::Guard([this](QObject* sender) { DelegateDBGridDblClick(sender); });
  // A key that only moves over the browsed rows is the grid's own and takes
  // no step. The list's keys are steps, refused inside another (the grid
  // then does nothing with them either), and so is what the grid writes: the
  // editor's text, a move off a row being edited or added.
  DelegateDBGrid->OnKeyDown = [this](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    if (!IsListKey(key, shift)) return;
    if (OperatorStep::Running()) {
      key = 0;
      return;
    }
    // Marks the step as running until the handler returns. It is made after the test above, which
    // would otherwise find this very step.
    OperatorStep step;
    DelegateDBGridKeyDown(sender, key, shift);
  };
  // Insert and Down past the last row add a delegate where New line does.
  DelegateDBGrid->State().OnCanAddRow = [this] { return Dm1() && !readOnly_ && Dm1()->DelegateTable.Active(); };
  // The result tells the grid whether its change was made: false means that another step is
  // running and nothing was written.
  DelegateDBGrid->RunRowChange = [](const std::function<void()>& change) {
    if (OperatorStep::Running()) return false;
    OperatorStep step;
    change();
    return true;
  };
  // One handler serves both the toolbar button and the context menu item of a command, so the two
  // cannot drift apart.
  const auto copy = [this](QObject* s) { DelegateListCopytScToolbarButtonClick(s); };
  const auto paste = [this](QObject* s) { DelegateListPasteScToolbarButtonClick(s); };
  const auto insert = [this](QObject* s) { DelegateListInserLineScToolbarButtonClick(s); };
  const auto erase = [this](QObject* s) { DelegateListDeleteLineScToolbarButtonClick(s); };
  command(DelegateListCopytScToolbarButton->Button().OnClick, copy);
  command(DelegateListCopyPopupMenu->OnClick, copy);
  command(DelegateListPasteScToolbarButton->Button().OnClick, paste);
  command(DelegateListPastePopupMenu->OnClick, paste);
  command(DelegateListInserLineScToolbarButton->Button().OnClick, insert);
  command(DelegateListNewRecordPopupMenu->OnClick, insert);
  command(DelegateListDeleteLineScToolbarButton->Button().OnClick, erase);
  command(DelegateListEraseRecordPopupMenu->OnClick, erase);
  command(PrintDelegateListScToolbarButton->Button().OnClick,
          [this](QObject* s) { PrintDelegateListScToolbarButtonClick(s); });
  command(DLExportAsRTFMenuItem->OnClick, [this](QObject* s) { DLExportAsRTFMenuItemClick(s); });
  command(DLExportAsExcelMenuItem->OnClick, [this](QObject* s) { DLExportAsExcelMenuItemClick(s); });
  DLSortingComboBox->State().OnChange = [this](QObject* s) { DLSortingComboBoxChange(s); };
  DLUseFilterCheckBox->State().OnClick = [this](QObject* s) { DLUseFilterCheckBoxClick(s); };
  // The three boxes and both radio buttons share one handler. It needs no sender, since it only
  // reads the rows again and the filter fetches the current choices through the hooks set in
  // ConnectTo.
  for (TScComboBoxWidget* box : {DLFilterOrganisationComboBox, DLFilterFunctionComboBox, DLFilterRegionComboBox})
    box->State().OnChange = [this](QObject* s) { DLFilterOrganisationComboBoxChange(s); };
  // The filter reads the radio buttons as it reads the boxes: the list
  // follows the button checked at once, so a print or an export at that
  // moment lists what the buttons say.
  for (TScGlyphButtonWidget* radio : {DLFilterAllRadioButton, DLFilterPresentRadioButton})
    radio->State().OnClick = [this](QObject* s) { DLFilterOrganisationComboBoxChange(s); };
  DelegateListFindScToolbarButton->Button().OnClick =
      OperatorStep::GuardWindow([this](QObject* s) { DelegateListFindScToolbarButtonClick(s); });
  DelegateListFindDialog->OnFind = [this] { DelegateListFindDialogFind(); };
  DelegateListPreDefScToolbarButton->Button().OnClick =
      OperatorStep::GuardWindow([this](QObject* s) { DelegateListPreDefScToolbarButtonClick(s); });
}

// Gives the meeting side live access to the filter controls and the reports side access to the
// fees. The functions read the controls and feeCache_ when they are called, so later changes are
// seen without connecting again. They capture this, so they must not be called once the tab is
// gone.
void DelegateListTab::ConnectTo(MeetingHost& meeting, MainFormReportHost& reports) {
  auto boxText = [](TScComboBoxWidget* box) { return QString::fromStdString(box->State().Text()); };
  meeting.SetDelegateListHooks(
      MeetingHost::DelegateListHooks{[this, boxText] { return boxText(DLFilterOrganisationComboBox); },
                                     [this, boxText] { return boxText(DLFilterFunctionComboBox); },
                                     [this, boxText] { return boxText(DLFilterRegionComboBox); },
                                     [this] { return DLFilterPresentRadioButton->GlyphButton().GetChecked(); },
                                     [this] { UpdateDelegateListButtons(); },
                                     [this](PickListTarget target, const std::string& field, const QStringList& items) {
                                       if (target == PickListTarget::DelegateGridColumn) {
                                         // The vector is a copy, so the new pick list reaches the
                                         // grid only through SetColumns. A column that is not
                                         // shown has no place here and the update is dropped.
                                         std::vector<TScGridColumn> columns = DelegateDBGrid->State().Columns();
                                         const int at = FindDelegateGridColumn(field);
                                         if (at < 0) return;
                                         columns[static_cast<size_t>(at)].pickList.assign(items.begin(), items.end());
                                         DelegateDBGrid->State().SetColumns(std::move(columns));
                                       } else if (target == PickListTarget::DelegateListFilter) {
                                         // The filter boxes are known by the delegate field they
                                         // filter on, not by the field of the predefined list.
                                         if (field == "Organisation")
                                           SetComboItems(DLFilterOrganisationComboBox, items);
                                         if (field == "DelFunction") SetComboItems(DLFilterFunctionComboBox, items);
                                         if (field == "Region") SetComboItems(DLFilterRegionComboBox, items);
                                       }
                                     }});
  reports.SetFeeCacheSource([this] { return feeCache_; });
}

// Called with the tables at hand to fill the tab. The columns have to exist before widths can be
// put on them, and an error in one of the three steps skips those after it. The fee cache and the
// buttons are brought up to date either way.
void DelegateListTab::PrepareDelegateList() {
  if (Dm1()) DelegateDBGrid->State().SetDataSource(&Dm1()->DelegateDS);
  Guarded([this] {
    SetupDelegateGridColumns();
    LoadDelegateGridWidths();
    DLSortingComboBoxChange(DLSortingComboBox);
  });
  BuildFeeCache();
  UpdateDelegateListButtons();
}

// ---- Columns ----

int DelegateListTab::FindDelegateGridColumn(const std::string& fieldName) const {
  // A column left out by SetupDelegateGridColumns gives -1, which DelegateListTabSheetShow uses to
  // learn whether the presence columns are there.
  const std::vector<TScGridColumn> columns = DelegateDBGrid->State().Columns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].fieldName == fieldName) return static_cast<int>(i);
  return -1;
}

// Builds all the columns anew from kDelegateGridFields, with fresh titles and pick lists, and
// refills the filter boxes on the way. It can be run again at any time: the widths are carried
// over by field name and the filter choices by text.
void DelegateListTab::SetupDelegateGridColumns() {
  std::map<std::string, int> widths;
  // Taken before the columns are replaced. A column that was not shown has no entry and starts at
  // the default width.
  for (const TScGridColumn& c : DelegateDBGrid->State().Columns()) widths[c.fieldName] = c.width;
  const bool presence = host_.FeeAudience() != 0;
  std::vector<TScGridColumn> columns;
  for (const DelegateGridField& f : kDelegateGridFields) {
    // IDNumber and Present are left out altogether, so positions after them differ between the two
    // layouts. Look columns up by name, not by a fixed index.
    if (f.presence && !presence) continue;
    TScGridColumn c;
    c.fieldName = f.field;
    c.title = LoadStr(f.title);
    if (auto w = widths.find(f.field); w != widths.end()) c.width = w->second;
    if (f.pickList && Dm1()) {
      Table* list = std::string_view(f.pickList) == "OrganisationName" ? &Dm1()->OrganisationTable
                    : std::string_view(f.pickList) == "FunctionName"   ? &Dm1()->FunctionTable
                    : std::string_view(f.pickList) == "RegionName"     ? &Dm1()->RegionTable
                                                                       : &Dm1()->SpeakingTimeTable;
      // With the list's table closed, the column gets no pick list and the filter box keeps the
      // items it has.
      if (list->Active()) {
        QStringList items;
        Dm1()->FillPickList(*list, items, false, f.pickList);
        c.pickList.assign(items.begin(), items.end());
        // Added after the grid's pick list was taken, so only the filter boxes offer the blank
        // item. It stands first, so a box without a choice lands on it through SetComboItems.
        items.prepend(QString());
        if (c.fieldName == "Organisation") SetComboItems(DLFilterOrganisationComboBox, items);
        if (c.fieldName == "DelFunction") SetComboItems(DLFilterFunctionComboBox, items);
        if (c.fieldName == "Region") SetComboItems(DLFilterRegionComboBox, items);
      }
    }
    columns.push_back(std::move(c));
  }
  DelegateDBGrid->State().SetColumns(std::move(columns));
}

void DelegateListTab::LoadDelegateGridWidths() {
  // Cleared first, so that leaving early without a settings store still has the columns fitted at
  // the next show.
  widthsStored_ = false;
  if (!SettingsRegistry) return;
  std::vector<TScGridColumn> columns = DelegateDBGrid->State().Columns();
  // Widths that all stand at the grid's first width were never set by the
  // operator (reading a width stores it): the columns are fitted then.
  bool anyStored = false, allFirst = true;
  for (TScGridColumn& c : columns) {
    try {
      // Must come before the read below: reading stores the value, after which every width would
      // seem to have been there already. Once one is found the rest are not looked up.
      anyStored = anyStored || SettingsRegistry->ValueExists(WidthValueName(c.fieldName));
    } catch (const SettingsError&) {
      // An unreadable settings file holds no widths: the columns are fitted.
    }
    // A width that is not stored falls back to the one the column has now.
    c.width = ReadRegistryInteger(WidthValueName(c.fieldName), c.width);
    allFirst = allFirst && c.width == TScGridColumn{}.width;
  }
  // One column stored at another width than the first one is enough to keep all the stored widths.
  widthsStored_ = anyStored && !allFirst;
  DelegateDBGrid->State().SetColumns(std::move(columns));
  // Read again under the shown tab (the database manager opens the tables
  // anew), widths never set are fitted at once: no show of the tab follows.
  if (!widthsStored_ && sheet_->isVisible()) FitDelegateColumns();
}

// Makes each column as wide as its caption or its widest measured cell, whichever is larger, plus
// the margins: a caption of 60 and a widest cell of 92 give 100. FitColumnWidths then turns these
// needs into widths for the room there is.
void DelegateListTab::FitDelegateColumns() {
  // The sheet lays out its grid before the grid's width is taken.
  if (QLayout* layout = sheet_->layout()) layout->activate();
  TScDBGrid& grid = DelegateDBGrid->State();
  std::vector<TScGridColumn> columns = grid.Columns();
  int rows = 0;
  try {
    // Of 350 delegates the first 200 are measured. With the table closed the count stays 0 and the
    // captions alone decide.
    if (TDM1* dm = Dm1(); dm && dm->DelegateTable.Active())
      rows = std::min(dm->DelegateTable.RecordCount(), kMeasuredRows);
  } catch (const DatabaseError&) {
    // Rows that cannot be read are not measured: the captions still are.
  }
  // Captions and cells can have different fonts, so each text is measured with its own.
  const QFontMetrics titles(QtFontFor(grid.TitleFont)), cells(QtFontFor(grid.GridFont));
  std::vector<int> needed, names;
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const TScGridColumn& column = columns[static_cast<size_t>(c)];
    // A column without a title is measured by its field name.
    int width =
        titles.horizontalAdvance(column.title.isEmpty() ? QString::fromStdString(column.fieldName) : column.title);
    for (int row = 0; row < rows; ++row) width = std::max(width, cells.horizontalAdvance(grid.CellText(row, c)));
    needed.push_back(width + kCellMargins);
    // The places of the name columns are passed on separately, so that FitColumnWidths can tell
    // them from the rest.
    if (column.fieldName == "LastName" || column.fieldName == "FirstName") names.push_back(c);
  }
  // The row indicator, with one pixel beside it, takes room from the columns when it is shown: a
  // client width of 800 and an indicator of 12 leave 787.
  const int room = grid.ClientWidth() - ((grid.Options() & dgIndicator) ? grid.IndicatorWidth + 1 : 0);
  const std::vector<int> widths = FitColumnWidths(needed, room, names);
  // Relies on getting one width back for each need, in the same order.
  for (size_t c = 0; c < columns.size(); ++c) columns[c].width = widths[c];
  grid.SetColumns(std::move(columns));
}

// ---- Showing and leaving the tab ----

void DelegateListTab::DelegateListTabSheetShow() {
  // The password is asked for only when the list is protected, and again at each show. Without it
  // the tab opens read-only, and UpdateDelegateListButtons below passes that on to the grid and
  // the buttons.
  readOnly_ = host_.DelegateListProtected() && !host_.AskOperatorPassword();
  const bool presenceShown = host_.FeeAudience() == 1;
  // Only the values 0 and 1 switch the presence features here. Any other value leaves the columns
  // and the radio buttons as they are.
  if (host_.FeeAudience() == 0 || host_.FeeAudience() == 1) {
    const bool columnsShown = FindDelegateGridColumn("Present") >= 0;
    // The columns are rebuilt only when they do not match the wanted state, because a rebuild also
    // fills the pick lists again.
    if (columnsShown != presenceShown) Guarded([this] { SetupDelegateGridColumns(); });
    DLFilterAllRadioButton->setVisible(presenceShown);
    DLFilterPresentRadioButton->setVisible(presenceShown);
    // A hidden "present only" button that stayed checked would go on filtering with no way to see
    // or undo it.
    if (!presenceShown) DLFilterAllRadioButton->GlyphButton().SetChecked(true);
  }
  Guarded([this] {
    // Done before the fit below, so that the measured texts are those the tab is about to show.
    if (Dm1()) Dm1()->RefreshDelegateTables();
  });
  if (!widthsStored_) FitDelegateColumns();
  UpdateDelegateListButtons();
  // Focus entering the grid runs DelegateDBGridEnter, which sets the copy and paste commands.
  // UpdateDelegateListButtons does not enable those two.
  DelegateDBGrid->setFocus();
}

// Returns true when nothing is left unsaved, which includes having no data module or no open
// table. False means that the table refused the row: the error was handled in Guarded and the row
// is still pending.
bool DelegateListTab::StoreRowBeingTyped() {
  if (!Dm1() || !Dm1()->DelegateTable.Active()) return true;
  bool stored = false;
  Guarded([&] {
    Table& delegates = Dm1()->DelegateTable;
    // The text in the open cell editor is not in the row yet, so posting without this would lose
    // it. It comes before the state test because writing it can put the row into edit.
    DelegateDBGrid->WriteEditorToRow();
    if (delegates.GetState() != Table::State::Browse) delegates.Post();
    stored = true;
  });
  return stored;
}

// For a close at which nobody can correct the row: what cannot be stored is given up, and the
// delegate's name goes along to say whose row it was.
void DelegateListTab::StoreOrDropRowBeingTyped() {
  if (StoreRowBeingTyped() || !Dm1()) return;
  Table& delegates = Dm1()->DelegateTable;
  // Read while the row is still there. The trim removes the space left over when one of the two
  // names is empty.
  const QString name =
      (delegates.FieldByName("LastName").toString() + ' ' + delegates.FieldByName("FirstName").toString()).trimmed();
  DropRowAtSilentClose(delegates, "Delegate list", name.toStdString());
}

// Leaving the tab stores the typed row, then the column widths, then flushes the tables. Each part
// handles its own errors, so one that fails does not stop the next.
void DelegateListTab::DelegateListTabSheetHide() {
  if (!Dm1()) return;
  // A row refused stays as it is: told once, not posted again below.
  const bool stored = StoreRowBeingTyped();
  if (SettingsRegistry) {
    try {
      for (const TScGridColumn& c : DelegateDBGrid->State().Columns())
        SettingsRegistry->WriteInteger(WidthValueName(c.fieldName), c.width);
      // Set only after all the widths were written. From then on a show keeps them and fits no
      // more.
      widthsStored_ = true;
    } catch (const std::exception& error) {
      formkit::MessageBox(QString::fromUtf8(error.what()), MSGBOX_ICON_STOP);
    }
  }
  Guarded([this, stored] {
    // The delegate table is left out when its row was refused, because flushing it would try the
    // same row again. The other tables are flushed in any case.
    for (Table* t : {&Dm1()->FeeTable, &Dm1()->FeeTypeTable, &Dm1()->RegionTable, &Dm1()->SpeakingTimeTable,
                     &Dm1()->OrganisationTable, &Dm1()->FunctionTable, &Dm1()->DelegateTable})
      if (t->Active() && (stored || t != &Dm1()->DelegateTable)) t->FlushBuffers();
  });
}

// ---- Buttons ----

void DelegateListTab::UpdateDelegateListButtons() {
  // Starts as true, so that a count that cannot be read leaves the row commands off.
  bool empty = true;
  try {
    empty = !Dm1() || !Dm1()->DelegateTable.Active() || Dm1()->DelegateTable.RecordCount() == 0;
  } catch (const DatabaseError&) {
  }
  // New line and the predefined lists need no existing row, so they depend on this alone and stay
  // available on an empty list.
  const bool editable = !readOnly_ && Dm1() && Dm1()->DelegateTable.Active();
  DelegateListPreDefScToolbarButton->setEnabled(editable);
  DelegateListInserLineScToolbarButton->setEnabled(editable);
  DelegateListNewRecordPopupMenu->SetEnabled(editable);
  // Copy and paste are only switched off here. Whether they can be used also depends on the
  // selected column, so DelegateDBGridColEnter switches them on.
  if (empty) {
    for (QWidget* w : {static_cast<QWidget*>(PrintDelegateListScToolbarButton),
                       static_cast<QWidget*>(ExportDelegateListScToolButton),
                       static_cast<QWidget*>(DelegateListDeleteLineScToolbarButton),
                       static_cast<QWidget*>(DelegateListFindScToolbarButton),
                       static_cast<QWidget*>(DelegateListCopytScToolbarButton),
                       static_cast<QWidget*>(DelegateListPasteScToolbarButton)})
      w->setEnabled(false);
    for (MenuItem* item : {DelegateListEraseRecordPopupMenu, DelegateListCopyPopupMenu, DelegateListPastePopupMenu})
      item->SetEnabled(false);
  } else {
    DelegateListDeleteLineScToolbarButton->setEnabled(editable);
    DelegateListEraseRecordPopupMenu->SetEnabled(editable);
    // Printing needs a printer as well as rows. Export and find need rows only and stay available
    // when the list is read-only.
    PrintDelegateListScToolbarButton->setEnabled(host_.PrinterCount() > 0);
    ExportDelegateListScToolButton->setEnabled(true);
    DelegateListFindScToolbarButton->setEnabled(true);
  }
  DelegateDBGrid->State().ReadOnly = readOnly_;
}

// The selected column can be the same as before while the rows or slots changed, so entering the
// grid works everything out again.
void DelegateListTab::DelegateDBGridEnter(QObject* sender) { DelegateDBGridColEnter(sender); }

// Works out columnKind_, which copy, paste and find use instead of looking at the grid. It has to
// run whenever the selected column changes.
void DelegateListTab::DelegateDBGridColEnter(QObject*) {
  const std::vector<TScGridColumn> columns = DelegateDBGrid->State().Columns();
  const int selected = DelegateDBGrid->State().SelectedIndex();
  // With no valid selection the kind is kOtherColumn, which has no slot and disables both
  // commands.
  columnKind_ = selected >= 0 && selected < static_cast<int>(columns.size())
                    ? DelegateColumnKindOf(columns[static_cast<size_t>(selected)].fieldName)
                    : kOtherColumn;
  bool rows = false;
  try {
    rows = Dm1() && Dm1()->DelegateTable.Active() && Dm1()->DelegateTable.RecordCount() > 0;
  } catch (const DatabaseError&) {
  }
  // Nothing to copy from or paste into on an empty list: a paste there would
  // start a new delegate without a name.
  const bool kind = columnKind_ != kOtherColumn && rows && !readOnly_;
  // The kind is tested first because kOtherColumn is 11, one past the last of the 11 slots.
  const bool paste = kind && pasteSlots_[static_cast<size_t>(columnKind_)].Filled;
  DelegateListPasteScToolbarButton->setEnabled(paste);
  DelegateListPastePopupMenu->SetEnabled(paste);
  DelegateListCopytScToolbarButton->setEnabled(kind);
  DelegateListCopyPopupMenu->SetEnabled(kind);
}

// ---- Copy, paste, new and erase ----

void DelegateListTab::DelegateListCopytScToolbarButtonClick(QObject* sender) {
  if (!Dm1() || columnKind_ == kOtherColumn) {
    DelegateListCopytScToolbarButton->setEnabled(false);
    DelegateListCopyPopupMenu->SetEnabled(false);
    return;
  }
  // Each kind has its own slot, so copying a region leaves a copied organisation ready to paste. A
  // copy that fails leaves the slot as it was.
  Guarded(
      [this] { CopyDelegateField(Dm1()->DelegateTable, columnKind_, pasteSlots_[static_cast<size_t>(columnKind_)]); });
  // The slot is filled now, so paste may have become possible on this same column.
  DelegateDBGridColEnter(sender);
}

void DelegateListTab::DelegateListPasteScToolbarButtonClick(QObject*) {
  if (!Dm1() || columnKind_ == kOtherColumn) {
    DelegateListPasteScToolbarButton->setEnabled(false);
    DelegateListPastePopupMenu->SetEnabled(false);
    return;
  }
  // The slot belongs to the kind of the selected column, so a value can only be pasted into the
  // kind of column it was copied from.
  const GEpasterepository& slot = pasteSlots_[static_cast<size_t>(columnKind_)];
  Table& delegates = Dm1()->DelegateTable;
  // Tested again here because the button's state dates from the last column change, and the rows
  // may have gone since.
  if (!slot.Filled || readOnly_ || !delegates.Active() || delegates.RecordCount() == 0) return;
  // The row stays in edit: the grid posts it when the row is left or Enter
  // is pressed.
  Guarded([&] {
    delegates.Edit();
    // For the fee type this writes FeeID, although the column shows FeeTypeLookup.
    // PastedDelegateValue gives the value in the type of that stored field.
    delegates.SetFieldValue(DelegateKindField(columnKind_), PastedDelegateValue(columnKind_, slot));
  });
}

void DelegateListTab::DelegateListInserLineScToolbarButtonClick(QObject*) {
  if (!Dm1() || readOnly_) return;
  Guarded([this] {
    Table& delegates = Dm1()->DelegateTable;
    // The row being edited is stored first. If it is refused, the exception skips the Insert and
    // the user stays on the row that needs correcting.
    if (delegates.GetState() != Table::State::Browse) delegates.Post();
    delegates.Insert();
  });
  // The focus was on the toolbar or menu; typing should go into the new row at once.
  DelegateDBGrid->setFocus();
}

void DelegateListTab::DelegateListDeleteLineScToolbarButtonClick(QObject*) {
  if (!Dm1() || readOnly_) return;
  Table& delegates = Dm1()->DelegateTable;
  if (!delegates.Active() || delegates.RecordCount() == 0) return;
  // The checks come before the question, so nobody is asked about a row that is not there. Any
  // answer but Yes keeps the row.
  if (Dialogs().ShowMessageBox(LoadStr(strEraseRecord), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 0,
                               Dialogs().MessageBoxCaption()) != kModalYes)
    return;
  Guarded([&delegates] { delegates.Delete(); });
  // The last delegate may have gone, and with it the commands that need a row.
  UpdateDelegateListButtons();
}

// ---- Keys and the presence toggle ----

void DelegateListTab::DelegateDBGridKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
  if (!Dm1()) return;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // The key is not cleared, so the grid still gets its Enter after the row was posted.
    Guarded([this] {
      Table& delegates = Dm1()->DelegateTable;
      if (delegates.GetState() != Table::State::Browse) delegates.Post();
    });
    return;
  }
  if (!(shift & Qt::ControlModifier)) return;
  if (key == Qt::Key_Delete) {
    DelegateListDeleteLineScToolbarButtonClick(sender);
    // Cleared even when the question was answered with No, or the grid would act on the key too.
    key = 0;
  } else if (key == 67 || key == 99) {
    // The button's state stands for the column and read-only tests made in DelegateDBGridColEnter,
    // so the shortcut is refused exactly when the button is.
    if (DelegateListCopytScToolbarButton->isEnabled()) DelegateListCopytScToolbarButtonClick(sender);
    key = 0;
  } else if (key == 86 || key == 118) {
    if (DelegateListPasteScToolbarButton->isEnabled()) DelegateListPasteScToolbarButtonClick(sender);
    key = 0;
  }
}

// Toggles the delegate's presence, on the Present column only. A double click on another column
// does nothing here.
void DelegateListTab::DelegateDBGridDblClick(QObject*) {
  if (!Dm1()) return;
  const std::vector<TScGridColumn> columns = DelegateDBGrid->State().Columns();
  const int selected = DelegateDBGrid->State().SelectedIndex();
  if (selected < 0 || selected >= static_cast<int>(columns.size()) ||
      columns[static_cast<size_t>(selected)].fieldName != "Present")
    return;
  Table& delegates = Dm1()->DelegateTable;
  // A change typed into the row goes in first, so a failing toggle cannot
  // take it with it.
  bool pending = false;
  Guarded([&] {
    if (delegates.GetState() != Table::State::Browse) delegates.Post();
  });
  // Guarded gives no result, so the table's state tells whether the row went in. A refused row is
  // still in edit and the toggle is not tried on top of it.
  pending = delegates.GetState() != Table::State::Browse;
  if (pending) return;
  const bool logging = host_.ConferenceRunning();
  // The change is logged only while a conference runs. The toggle returns its error as text
  // instead of throwing, and an empty text is success.
  const std::string error = ToggleDelegatePresence(*Dm1(), logging, host_.TimeText());
  if (!error.empty()) formkit::MessageBox(QString::fromStdString(error), MSGBOX_ICON_STOP);
  // Runs after a failed toggle too, so the grid shows what is really stored. The seating tables
  // are refreshed as well, but not while one of them is being edited, so that a pending row there
  // is left alone.
  Guarded([this] {
    Dm1()->RefreshDelegateTables();
    for (Table* t : {&Dm1()->SeatingTable, &Dm1()->SeatingSearchTable})
      if (t->Active() && t->GetState() == Table::State::Browse) t->Refresh();
  });
}

// ---- Sorting and filtering ----

void DelegateListTab::DLSortingComboBoxChange(QObject*) {
  // A box without a chosen item has index -1 and gives no value, so the order stays as it is. The
  // blank item gives an empty name, which puts the table back in its own order.
  const std::optional<std::string> index = DelegateSortIndex(DLSortingComboBox->State().ItemIndex());
  if (!index || !Dm1()) return;
  Guarded([&] { Dm1()->DelegateTable.SetIndexName(*index); });
}

// The choices in the boxes and radio buttons are kept while the filter is off and apply again when
// it is switched on.
void DelegateListTab::DLUseFilterCheckBoxClick(QObject*) {
  const bool on = DLUseFilterCheckBox->GlyphButton().GetChecked();
  for (QWidget* w : {static_cast<QWidget*>(DLFilterOrganisationComboBox),
                     static_cast<QWidget*>(DLFilterFunctionComboBox), static_cast<QWidget*>(DLFilterRegionComboBox),
                     static_cast<QWidget*>(DLFilterAllRadioButton), static_cast<QWidget*>(DLFilterPresentRadioButton)})
    w->setEnabled(on);
  if (!Dm1()) return;
  Guarded([&] { Dm1()->DelegateTable.SetFiltered(on); });
  // A filter can hide every row, or bring rows back, so the row commands may change.
  UpdateDelegateListButtons();
}

// Refreshing makes the table apply its filter again with the current choices. The list may be
// empty afterwards, hence the button update.
void DelegateListTab::DLFilterOrganisationComboBoxChange(QObject*) {
  if (!Dm1()) return;
  Guarded([this] { Dm1()->RefreshDelegateTables(); });
  UpdateDelegateListButtons();
}

// ---- Find ----

void DelegateListTab::DelegateListFindScToolbarButtonClick(QObject*) { DelegateListFindDialog->Execute(); }

// Compares with the text the grid shows, so a search in the fee type column finds the name and not
// the FeeID. Columns without a kind, such as Present, match nothing.
bool DelegateListTab::DelegateFieldMatches(const QString& text, bool matchCase) const {
  if (!Dm1() || columnKind_ == kOtherColumn) return false;
  return DelegateTextMatches(DelegateFieldText(Dm1()->DelegateTable, columnKind_), text, matchCase);
}

// Each press searches downwards from the row after the current one, so pressing again goes on to
// the next match. The search does not wrap: from row 5 of 20 it looks at rows 6 to 20, and without
// a match it returns to row 5 and says so.
void DelegateListTab::DelegateListFindDialogFind() {
  if (!Dm1()) return;
  Table& delegates = Dm1()->DelegateTable;
  const QString text = DelegateListFindDialog->FindText();
  const bool matchCase = DelegateListFindDialog->MatchCase();
  bool found = false, searched = false;
  Guarded([&] {
    // A pending row has to be stored before the search moves off it.
    if (delegates.GetState() != Table::State::Browse) delegates.Post();
    // The matcher reads whichever row the walk has made current, so it takes only the text and the
    // case setting along.
    found = FindDelegateRow(delegates, true, [&] { return DelegateFieldMatches(text, matchCase); });
    searched = true;
  });
  // A row that could not be stored has been reported; no search was made.
  if (!searched) return;
  if (found) {
    DelegateDBGrid->setFocus();
    return;
  }
  Dialogs().ShowMessageBox(LoadStr(strDelegateSearchDone), MSGBOX_ICON_INFORMATION, MSGBOX_BUTTONS_OK, 0,
                           Dialogs().MessageBoxCaption());
}

// ---- Print and export ----

namespace {

// Runs the delegate report for the tab, after the question about a filtered
// list; the delegate table stays on its row.
void RunDelegateReport(DelegateListTab& tab, QWidget* owner, TDM1* dm, bool exportFile, reports::ReportFormat format,
                       int question) {
  if (!dm) return;
  // The report lists the rows the table shows, so with a filter on the user is told that it will
  // be incomplete. Without one no question is asked.
  if (tab.DLUseFilterCheckBox->GlyphButton().GetChecked() &&
      Dialogs().ShowMessageBox(LoadStr(question), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 0,
                               Dialogs().MessageBoxCaption()) != kModalYes)
    return;
  reports::ReportAction action;
  action.Export = exportFile;
  action.Owner = owner;
  // The save dialog's title, its file filter and the single allowed format all follow from the
  // format. A print needs none of them.
  if (exportFile) {
    const bool excel = format == reports::ReportFormat::Excel;
    action.SaveTitle = LoadStr(excel ? strDelegateListAsExcel : strDelegateListAsRTF);
    action.SaveFilter = excel ? QStringLiteral("Excel (*.XLS)|*.XLS") : QStringLiteral("Rich Text (*.RTF)|*.RTF");
    action.Formats = {format};
  }
  Guarded([&] {
    Table& delegates = dm->DelegateTable;
    // The report should contain what was just typed. A refused row throws here and the report is
    // not run.
    if (delegates.GetState() != Table::State::Browse) delegates.Post();
    // The report walks through the table; this puts the row back when the block is left, also by
    // an error.
    PositionKeeper keep(delegates);
    reports::RunReportAction<reports::TDelegateReport>(action, reports::DelegateReport, {&delegates});
  });
}

}  // namespace

void DelegateListTab::PrintDelegateListScToolbarButtonClick(QObject*) {
  // Tested again because the printers may have changed since the button was enabled.
  if (host_.PrinterCount() <= 0) return;
  // The format has no effect on a print: it is read only when a file is exported.
  RunDelegateReport(*this, owner_, Dm1(), false, reports::ReportFormat::RTF, strPrintFilteredDelegateList);
}

void DelegateListTab::DLExportAsRTFMenuItemClick(QObject*) {
  RunDelegateReport(*this, owner_, Dm1(), true, reports::ReportFormat::RTF, strExportFilteredDelegateList);
}

void DelegateListTab::DLExportAsExcelMenuItemClick(QObject*) {
  RunDelegateReport(*this, owner_, Dm1(), true, reports::ReportFormat::Excel, strExportFilteredDelegateList);
}

// ---- Predefined data and the fee cache ----

void DelegateListTab::DelegateListPreDefScToolbarButtonClick(QObject*) {
  if (!Dm1() || readOnly_) return;
  // Made before the form, which keeps a reference to it, and so destroyed after it.
  PreDefHost host(*Dm1(), host_, *this);
  try {
    TDelegateListPreDefForm form(owner_, host);
    // Points to a local object, so both ways out set it back to null before anyone could use it
    // after the window is gone.
    preDefForm_ = &form;
    form.ShowModal();
  } catch (...) {
    // What the editor could not do it has said; the window goes on.
    preDefForm_ = nullptr;
    return;
  }
  preDefForm_ = nullptr;
  // The lists may have changed under the grid's pick lists and filters.
  Guarded([this] {
    // Fills the pick lists and filter boxes from the edited lists and keeps the widths and the
    // choices that still exist. A filter choice whose text was deleted falls back to the blank
    // item.
    SetupDelegateGridColumns();
    Dm1()->RefreshDelegateTables();
  });
  UpdateDelegateListButtons();
}

// Reads the fees anew into feeCache_, which the reports take through the source set in ConnectTo.
// It runs when the list is prepared and when the predefined-lists editor closes.
void DelegateListTab::BuildFeeCache() {
  if (!Dm1() || !host_.Session()) return;
  // No database open (its tables would not open): no fees, and nothing more
  // to tell than the opening told.
  if (!Dm1()->FeeTypeTable.Active()) {
    feeCache_.clear();
    return;
  }
  // Built apart from feeCache_ and taken over only when complete. If building fails, the message
  // is shown and the earlier fees stay in use.
  reports::FeeCache cache;
  if (cache.Build(*host_.Session(), Dm1()->DatabaseFolder()))
    feeCache_ = cache.Entries();
  else
    formkit::MessageBox(QString::fromStdString(cache.LastError()), MSGBOX_ICON_STOP);
}

}  // namespace vandrel
