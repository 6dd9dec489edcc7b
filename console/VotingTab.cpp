// The main window's voting tab: vote mode on and off, the vote type and
// time, the audience display's views, Vote, Done, Cancel, Reset, the grid of
// voters with its bad readings, and the engine's vote notices.

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPalette>
#include <QPointer>

#include <algorithm>

#include "console/VotingTab.h"
#include "platform/forms/ScreenPlace.h"

#include "console/FloorClearing.h"
#include "console/MainFormSettings.h"
#include "console/OperatorStep.h"
#include "console/SmallDialogs.h"
#include "console/VoteControlRules.h"
#include "controls/ScBitBtn.h"
#include "controls/ScButton.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScGroupBoxWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScPanelWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolPictures.h"
#include "controls/ScToolbar.h"
#include "database/DataModule2.h"
#include "database/DataModule3.h"
#include "engine/ConferenceVerbs.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/VoteResultTexts.h"
#include "engine/logging.h"
#include "engine/vclsynch.h"
#include "platform/canvas/SystemColors.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/Menus.h"
#include "platform/forms/ResizeWatcher.h"
#include "platform/os/DialogService.h"
#include "platform/os/MainThread.h"
#include "platform/os/SettingsBatch.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/FieldDataLink.h"
#include "seating/AudienceDisplay.h"
#include "seating/HourGlass.h"
#include "seating/SeatInformationRows.h"

namespace vandrel {

namespace {

std::string VotingStr(int id) { return std::string(StringText(id)); }

// A control's own enabled state, whatever its page's.
bool On(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

constexpr const char* kSupportContact = "support@vandrel.example";

// The window timer's interval, which counts the floor's release down.
constexpr int kReleaseTickMs = 100;
// How long vote mode waits for the floor to be cleared: 5 s of ticks.
constexpr std::int32_t kFloorClearTicks = 50;

// The result views' last entry: the seating picture, which needs a picture.
constexpr int kSeatingResultView = strResultViewSeating - strResultViewTable;

// A field's text in red (else the system's text colour), bold or not.
void SetTextLook(QWidget* field, bool red, bool bold) {
  QPalette palette = field->palette();
  const Color c = ColorToRGB(syscolor::Value(syscolor::kWindowText));
  palette.setColor(QPalette::Text, red ? QColor(255, 0, 0) : QColor(RedOf(c), GreenOf(c), BlueOf(c)));
  field->setPalette(palette);
  QFont font = field->font();
  font.setBold(bold);
  field->setFont(font);
}

}  // namespace

VotingTab::VotingTab(QWidget* owner, TScTabSheetWidget* sheet, VotingTabHost& host)
    : owner_(owner),
      sheet_(sheet),
      host_(host),
      afterVote_(owner, *this),
      currentRowLink_(std::make_unique<FieldDataLink>()) {
  CreateComponents();
  ConnectHandlers();
  SetTexts();
  LayOut();
  // No vote mode: only Start.
  for (QWidget* w : std::initializer_list<QWidget*>{
           VoteControlStopVoteModeScToolButton, VoteControlPrintVoteResultScToolButton,
           VoteControlExportVoteResultScToolButton, VoteControlResetVoteResultScToolButton,
           VoteControlStartVoteScToolButton, VoteControlVotingDoneScToolButton, VoteControlCancelVoteScToolButton,
           VoteExecuteButton, VoteControlHandleBadReadingScMenuButton})
    w->setEnabled(false);
  SetGroupsEnabled(false);
}

VotingTab::~VotingTab() {
  // The window's children outlive its parts: a page hidden, a focus lost or
  // a grid's data source gone while they are taken down must not reach here.
  delete resizeFilter_;
  sheet_->State().OnShow = nullptr;
  sheet_->State().OnHide = nullptr;
  VoteTimeEdit->OnExit = nullptr;
  VoteTimeEdit->State().OnKeyPress = nullptr;
  currentRowLink_->OnDataChange = nullptr;
  VotingScDBGrid->State().OnDrawColumnCell = nullptr;
  for (TScComboBoxWidget* views : {VoteControlResultViewDuringScComboBox, VoteControlResultViewAfterScComboBox})
    views->State().OnChange = nullptr;
  VoteControlVoteTypeRadioGroup->OnClick = nullptr;
  VotingControlFilterGridScRadioGroup->OnClick = nullptr;
}

bool VotingTab::VoteModeActive() const { return host_.Status().VoteModeActive(); }

bool VotingTab::VoteUnderWay() const { return VoteControlCancelVoteScToolButton->isEnabled(); }

int VotingTab::VoteType() const {
  const ConferenceVerbs* engine = host_.Engine();
  return engine ? engine->GetVoteType() : VoteControlVoteTypeRadioGroup->ItemIndex();
}

std::int32_t VotingTab::VoteTimeInForce() const {
  const ConferenceVerbs* engine = host_.Engine();
  return engine ? engine->GetDelegateVoteTime() : host_.Settings().DelegateVoteTime;
}

bool VotingTab::Ignoring() const { return quiet_ || host_.ControlEventsIgnored(); }

void VotingTab::Quietly(const std::function<void()>& set) {
  const bool kept = quiet_;
  quiet_ = true;
  set();
  quiet_ = kept;
}

void VotingTab::ApplySettings() {
  Quietly([this] {
    // The result views, with the read's correction of a seating view that no
    // picture backs; the tab returns to these on a refused choice.
    resultViewDuringIndex_ = host_.Settings().DisplaySelectedVoteDisplayDuringVote;
    resultViewAfterIndex_ = host_.Settings().DisplaySelectedVoteDisplayAfterVote;
    VoteControlResultViewDuringScComboBox->State().SetItemIndex(resultViewDuringIndex_);
    VoteControlResultViewAfterScComboBox->State().SetItemIndex(resultViewAfterIndex_);
    // The selector shows what the engine took (the session hands it the
    // stored settings), not what was stored: the engine may have refused it.
    const ConferenceVerbs* engine = host_.Engine();
    VoteControlVoteTypeRadioGroup->SetItemIndex(engine ? engine->GetVoteType() : host_.Settings().VoteType);
  });
}

void VotingTab::VoteControlVoteTypeRadioGroupClick(QObject*) {
  if (Ignoring()) return;
  if (ConferenceVerbs* engine = host_.Engine()) engine->SetVoteType(VoteControlVoteTypeRadioGroup->ItemIndex(), false);
}

void VotingTab::LayOutChoices() {
  // The labels size themselves to their texts; the lists follow them.
  const QRect group = VoteControlVoteTypeRadioGroup->geometry();
  const int left = group.right() + 17;
  VoteControlResultViewDuringLabel->move(left, group.top() + 4);
  VoteControlResultViewAfterLabel->move(left, group.top() + 34);
  const int listLeft = std::max(VoteControlResultViewDuringLabel->geometry().right(),
                                VoteControlResultViewAfterLabel->geometry().right()) +
                       9;
  VoteControlResultViewDuringScComboBox->move(listLeft, group.top());
  VoteControlResultViewAfterScComboBox->move(listLeft, group.top() + 30);
}

// ---- Components ----

void VotingTab::CreateComponents() {
  VotingControlToolbar = new TScToolbarWidget(sheet_, QStringLiteral("VotingControlToolbar"));
  auto tool = [this](const char* name) {
    auto* button = new TScToolButtonWidget(VotingControlToolbar, QString::fromLatin1(name));
    // Wide enough for the captions, whatever the toolbar's button size.
    button->Button().SetUseToolbarButtonSize(false);
    button->Button().SetWidth(64);
    button->Button().SetHeight(28);
    button->resize(64, 28);
    VotingControlToolbar->AddControl(button);
    return button;
  };
  auto spacer = [this](const char* name) {
    auto* gap = new TScSpacerWidget(VotingControlToolbar, QString::fromLatin1(name));
    gap->resize(16, 28);
    VotingControlToolbar->AddControl(gap);
  };
  VoteControlStartVoteModeScToolButton = tool("VoteControlStartVoteModeScToolButton");
  VoteControlStopVoteModeScToolButton = tool("VoteControlStopVoteModeScToolButton");
  spacer("VotingControlToolbarSpacer1");
  VoteControlPrintVoteResultScToolButton = tool("VoteControlPrintVoteResultScToolButton");
  VoteControlExportVoteResultScToolButton = tool("VoteControlExportVoteResultScToolButton");
  VoteControlResetVoteResultScToolButton = tool("VoteControlResetVoteResultScToolButton");
  spacer("VotingControlToolbarSpacer2");
  VoteControlStartVoteScToolButton = tool("VoteControlStartVoteScToolButton");
  VoteControlVotingDoneScToolButton = tool("VoteControlVotingDoneScToolButton");
  VoteControlCancelVoteScToolButton = tool("VoteControlCancelVoteScToolButton");
  // The buttons draw their pictures from the toolbar's list, greyed while disabled.
  VotingControlToolbar->SetImages(MakeMainToolbarImages(VotingControlToolbar));
  const std::pair<TScToolButtonWidget*, int> pictures[] = {
      {VoteControlStartVoteModeScToolButton, mainimages::kStartVoteMode},
      {VoteControlStopVoteModeScToolButton, mainimages::kStopVoteMode},
      {VoteControlPrintVoteResultScToolButton, mainimages::kPrint},
      {VoteControlExportVoteResultScToolButton, mainimages::kExport},
      {VoteControlResetVoteResultScToolButton, mainimages::kResetResult},
      {VoteControlStartVoteScToolButton, mainimages::kStartVote},
      {VoteControlVotingDoneScToolButton, mainimages::kVoteDone},
      {VoteControlCancelVoteScToolButton, mainimages::kCancelVote}};
  for (const auto& [button, index] : pictures) {
    button->Button().SetImageIndex(index);
    button->Button().SetDisabledIndex(index + 1);
  }
  VotingResultImageList = MakeVotingResultImages(VotingControlToolbar);

  VotingControlPrintDropDownMenu = new PopupMenu(owner_, QStringLiteral("VotingControlPrintDropDownMenu"));
  ShortVoteResultPopupMenu = VotingControlPrintDropDownMenu->Add(QStringLiteral("ShortVoteResultPopupMenu"), {});
  LongVoteResultByNamePopupMenu =
      VotingControlPrintDropDownMenu->Add(QStringLiteral("LongVoteResultByNamePopupMenu"), {});
  LongVoteResultBySeatPopupMenu =
      VotingControlPrintDropDownMenu->Add(QStringLiteral("LongVoteResultBySeatPopupMenu"), {});
  VotingControlExportDropDownMenu = new PopupMenu(owner_, QStringLiteral("VotingControlExportDropDownMenu"));
  ExportShortVoteResultPopupMenu =
      VotingControlExportDropDownMenu->Add(QStringLiteral("ExportShortVoteResultPopupMenu"), {});
  ExportLongVoteResultPopupMenu =
      VotingControlExportDropDownMenu->Add(QStringLiteral("ExportLongVoteResultPopupMenu"), {});
  ExportLongVoteResultByNamePopupMenu =
      VotingControlExportDropDownMenu->Add(QStringLiteral("ExportLongVoteResultByNamePopupMenu"), {});
  ShortVoteResultPopupMenu->setData(0);
  LongVoteResultByNamePopupMenu->setData(1);
  LongVoteResultBySeatPopupMenu->setData(2);
  ExportShortVoteResultPopupMenu->setData(1);
  ExportLongVoteResultPopupMenu->setData(2);
  ExportLongVoteResultByNamePopupMenu->setData(3);
  for (TScToolButtonWidget* b : {VoteControlPrintVoteResultScToolButton, VoteControlExportVoteResultScToolButton}) {
    b->Button().SetToolStyle(tsDropDown);
    b->resize(b->Button().Width(), b->Button().Height());
  }
  VoteControlPrintVoteResultScToolButton->Button().SetDropDownMenu(VotingControlPrintDropDownMenu);
  VoteControlExportVoteResultScToolButton->Button().SetDropDownMenu(VotingControlExportDropDownMenu);

  // The Mode box takes the vote type and the two view choices made with the
  // window.
  VotingControlModeScGroupBox = new TScGroupBox(sheet_, QStringLiteral("VotingControlModeScGroupBox"));
  VoteControlVoteTypeRadioGroup =
      new TScRadioGroup(VotingControlModeScGroupBox, QStringLiteral("VoteControlVoteTypeRadioGroup"));
  VoteControlResultViewDuringLabel =
      new TScLabelWidget(VotingControlModeScGroupBox, QStringLiteral("VoteControlResultViewDuringLabel"));
  VoteControlResultViewDuringLabel->resize(110, 18);
  VoteControlResultViewDuringScComboBox =
      new TScComboBoxWidget(VotingControlModeScGroupBox, QStringLiteral("VoteControlResultViewDuringScComboBox"));
  VoteControlResultViewAfterLabel =
      new TScLabelWidget(VotingControlModeScGroupBox, QStringLiteral("VoteControlResultViewAfterLabel"));
  VoteControlResultViewAfterLabel->resize(110, 18);
  VoteControlResultViewAfterScComboBox =
      new TScComboBoxWidget(VotingControlModeScGroupBox, QStringLiteral("VoteControlResultViewAfterScComboBox"));
  VoteTimeLabel = new TScLabelWidget(VotingControlModeScGroupBox, QStringLiteral("VoteTimeLabel"));
  VoteTimeEdit = new TScEdit(VotingControlModeScGroupBox, QStringLiteral("VoteTimeEdit"));
  VoteExecuteButton = new TScButtonWidget(VotingControlModeScGroupBox, QStringLiteral("VoteExecuteButton"));

  VotingControlStatusScGroupBox = new TScGroupBox(sheet_, QStringLiteral("VotingControlStatusScGroupBox"));
  auto field = [this](const char* name) {
    auto* edit = new TScEdit(VotingControlStatusScGroupBox, QString::fromLatin1(name));
    edit->State().SetReadOnly(true);
    return edit;
  };
  VoteInfoEdit = field("VoteInfoEdit");
  NumberOfVotersShow = field("NumberOfVotersShow");
  NumberOfVotesMadeShow = field("NumberOfVotesMadeShow");
  YesVotesShow = field("YesVotesShow");
  NoVotesShow = field("NoVotesShow");
  AbstainVotesShow = field("AbstainVotesShow");
  AbsentVotesShow = field("AbsentVotesShow");
  NumberOfFinalVoteReadingsLeftShow = field("NumberOfFinalVoteReadingsLeftShow");
  VoteTimeLeftShow = field("VoteTimeLeftShow");
  statusFields_ = {NumberOfVotersShow,    YesVotesShow, AbstainVotesShow, NumberOfFinalVoteReadingsLeftShow,
                   NumberOfVotesMadeShow, NoVotesShow,  AbsentVotesShow,  VoteTimeLeftShow};
  const char* captionNames[] = {"NumberOfVotersLabel",    "YesVotesLabel", "AbstainVotesLabel", "ReadingsLeftLabel",
                                "NumberOfVotesMadeLabel", "NoVotesLabel",  "AbsentVotesLabel",  "VoteTimeLeftLabel"};
  for (std::size_t i = 0; i < statusCaptions_.size(); ++i)
    statusCaptions_[i] = new TScLabelWidget(VotingControlStatusScGroupBox, QString::fromLatin1(captionNames[i]));

  VotingControlHandleScGroupBox = new TScGroupBox(sheet_, QStringLiteral("VotingControlHandleScGroupBox"));
  VoteControlHandleBadReadingScMenuButton =
      new TScMenuButtonWidget(VotingControlHandleScGroupBox, QStringLiteral("VoteControlHandleBadReadingScMenuButton"));
  VoteControlBadReadingCountScNumericEdit =
      new TScNumericEdit(VotingControlHandleScGroupBox, QStringLiteral("VoteControlBadReadingCountScNumericEdit"));
  VoteControlBadReadingCountScNumericEdit->State().SetReadOnly(true);

  VotingControlFilterGridScRadioGroup =
      new TScRadioGroup(sheet_, QStringLiteral("VotingControlFilterGridScRadioGroup"));
  // The audience display must not hide the vote's controls, the List view
  // that filters the grid during the vote among them.
  for (QWidget* controls :
       std::initializer_list<QWidget*>{VotingControlToolbar, VotingControlModeScGroupBox, VotingControlStatusScGroupBox,
                                       VotingControlHandleScGroupBox, VotingControlFilterGridScRadioGroup})
    MarkOperatorControl(controls);
  VotingScDBGrid = new TScDBGridWidget(sheet_, QStringLiteral("VotingScDBGrid"));
  VotingScDBGrid->State().SetOptions(dgTitles | dgIndicator | dgColLines | dgRowLines | dgRowSelect |
                                     dgAlwaysShowSelection);
  VotingScDBGrid->State().ReadOnly = true;
  VotingScDBGrid->State().DefaultDrawing = false;
  VotingScDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(VotingScDBGrid, &QWidget::customContextMenuRequested, VotingScDBGrid, [this](const QPoint& at) {
    // Its items change the vote's result: the menu is not offered inside a step.
    OperatorStep::GuardWindow([this, at](QObject*) {
      if (gridPopupMenu_) gridPopupMenu_->exec(VotingScDBGrid->mapToGlobal(at));
    })(VotingScDBGrid);
  });

  CreateBadReadingMenu();
}

// The bad-reading button's menu: the vote the operator enters for the seat.
void VotingTab::CreateBadReadingMenu() {
  VotingControlHandleBadReadingDropDownMenu =
      new PopupMenu(owner_, QStringLiteral("VotingControlHandleBadReadingDropDownMenu"));
  auto reading = [this](const char* name, int result) {
    MenuItem* item = VotingControlHandleBadReadingDropDownMenu->Add(QString::fromLatin1(name), {});
    item->setData(result);
    return item;
  };
  VoteControlHandleBadReadingVoteYes = reading("VoteControlHandleBadReadingVoteYes", 3);
  VoteControlHandleBadReadingVoteNo = reading("VoteControlHandleBadReadingVoteNo", 1);
  VoteControlHandleBadReadingVoteAbstain = reading("VoteControlHandleBadReadingVoteAbstain", 2);
  VoteControlHandleBadReadingNoVote = reading("VoteControlHandleBadReadingNoVote", 0);
  VotingControlHandleBadReadingDropDownMenu->Add(QStringLiteral("VoteControlHandleBadReadingSeparator"),
                                                 QStringLiteral("-"));
  VoteControlHandleBadReadingTryAgain = reading("VoteControlHandleBadReadingTryAgain", kReadAgain);
  VoteControlHandleBadReadingScMenuButton->MenuButton().SetDropDownMenu(VotingControlHandleBadReadingDropDownMenu);
}

void VotingTab::ConnectHandlers() {
  auto click = [](TScToolButtonWidget* b, void (VotingTab::*handler)(QObject*), VotingTab* form) {
    b->Button().OnClick = OperatorStep::Guard(*b, [form, handler, b](QObject*) { (form->*handler)(b); });
  };
  click(VoteControlStartVoteModeScToolButton, &VotingTab::VoteControlStartVoteModeScToolButtonClick, this);
  click(VoteControlStopVoteModeScToolButton, &VotingTab::VoteControlStopVoteModeScToolButtonClick, this);
  click(VoteControlResetVoteResultScToolButton, &VotingTab::VoteControlResetVoteResultScToolButtonClick, this);
  click(VoteControlStartVoteScToolButton, &VotingTab::VoteControlStartVoteScToolButtonClick, this);
  click(VoteControlVotingDoneScToolButton, &VotingTab::VoteControlVotingDoneScToolButtonClick, this);
  click(VoteControlCancelVoteScToolButton, &VotingTab::VoteControlCancelVoteScToolButtonClick, this);
  // The prints and exports are steps of their own: their dialogs and the
  // pause after a print process events. The drop-down buttons and the
  // bad-reading button open their menus only outside a step.
  for (QWidget* menuButton :
       std::initializer_list<QWidget*>{VoteControlPrintVoteResultScToolButton, VoteControlExportVoteResultScToolButton,
                                       VoteControlHandleBadReadingScMenuButton})
    OperatorStep::HoldDuringStep(*menuButton);
  ShortVoteResultPopupMenu->OnClick =
      OperatorStep::Guard([this](QObject*) { afterVote_.Print(VoteReportKind::Short); });
  LongVoteResultByNamePopupMenu->OnClick =
      OperatorStep::Guard([this](QObject*) { afterVote_.Print(VoteReportKind::FullByName); });
  LongVoteResultBySeatPopupMenu->OnClick =
      OperatorStep::Guard([this](QObject*) { afterVote_.Print(VoteReportKind::FullBySeat); });
  for (MenuItem* item :
       {ExportShortVoteResultPopupMenu, ExportLongVoteResultPopupMenu, ExportLongVoteResultByNamePopupMenu})
    item->OnClick = OperatorStep::Guard([this, item](QObject*) { ExportVoteResultPopupMenuClick(item); });
  for (MenuItem* item : {VoteControlHandleBadReadingVoteYes, VoteControlHandleBadReadingVoteNo,
                         VoteControlHandleBadReadingVoteAbstain, VoteControlHandleBadReadingNoVote})
    item->OnClick = OperatorStep::Guard([this, item](QObject*) { VoteControlHandleBadReadingVoteYesClick(item); });
  VoteControlHandleBadReadingTryAgain->OnClick = OperatorStep::Guard(
      [this](QObject*) { VoteControlHandleBadReadingTryAgainClick(VoteControlHandleBadReadingTryAgain); });
  // Action's drop-down and the grid's right-click open the same menu: it
  // takes the seat current as it opens. Its command, chosen as it closes, runs
  // before the queued clear; a menu closed without one leaves no seat behind.
  VotingControlHandleBadReadingDropDownMenu->OnPopup = [this](QObject*) { menuSeat_ = CurrentSeat(); };
  QObject::connect(VotingControlHandleBadReadingDropDownMenu, &QMenu::aboutToHide,
                   VotingControlHandleBadReadingDropDownMenu, [this, alive = std::weak_ptr<int>(alive_)] {
                     QMetaObject::invokeMethod(
                         VotingControlHandleBadReadingDropDownMenu,
                         [this, alive] {
                           if (!alive.expired()) menuSeat_.reset();
                         },
                         Qt::QueuedConnection);
                   });
  // Action follows the vote view's current row: the row moved (mouse or
  // keys, in any column), its values changed, or the rows were read again.
  currentRowLink_->OnDataChange = [this] { FollowCurrentRow(); };
  VoteTimeEdit->State().OnKeyPress = [this](QObject* sender, char32_t& key) {
    QChar c(static_cast<char16_t>(key < 0x10000 ? key : 0));
    VoteTimeEditKeyPress(sender, c);
    key = c.unicode();
  };
  // The time's check may show a box and takes the focus back: a step of its
  // own, and not taken inside another, where the step's box took the focus.
  VoteTimeEdit->OnExit = OperatorStep::Guard([this](QObject* sender) {
    if (!VoteTimeEditExit(sender)) VoteTimeEdit->setFocus();
  });
  VoteExecuteButton->State().OnClick =
      OperatorStep::Guard(*VoteExecuteButton, [this](QObject* s) { VoteExecuteButtonClick(s); });
  VoteControlResultViewDuringScComboBox->State().OnChange = [this](QObject* s) {
    VoteControlResultViewDuringScComboBoxChange(s ? s : VoteControlResultViewDuringScComboBox);
  };
  VoteControlResultViewAfterScComboBox->State().OnChange = [this](QObject* s) {
    VoteControlResultViewAfterScComboBoxChange(s ? s : VoteControlResultViewAfterScComboBox);
  };
  VotingControlFilterGridScRadioGroup->OnClick = [this](QObject* s) { VotingControlFilterGridScRadioGroupClick(s); };
  VoteControlVoteTypeRadioGroup->OnClick = [this](QObject* s) { VoteControlVoteTypeRadioGroupClick(s); };
  VotingScDBGrid->State().OnDrawColumnCell = [this](TScDBGrid& grid, Canvas& canvas, const Rect& rect, int dataCol,
                                                    const TScGridColumn& column, int row, unsigned state) {
    DrawGridCell(grid, canvas, rect, dataCol, column, row, state);
  };
  // The tab lays its controls out whenever its page is resized.
  resizeFilter_ = new ResizeWatcher(sheet_, [this] { LayOut(); });
  sheet_->State().OnShow = [this] { VotingTabSheetShow(sheet_); };
  sheet_->State().OnHide = [this] { VotingTabSheetHide(sheet_); };
}

void VotingTab::SetTexts() {
  auto tool = [](TScToolButtonWidget* b, int caption, int hint) {
    b->Button().SetCaption(VotingStr(caption));
    b->Button().SetShowCaption(true);
    if (hint) b->setToolTip(LoadStr(hint));
  };
  tool(VoteControlStartVoteModeScToolButton, strVoteStartCaption, strVoteStartHint);
  tool(VoteControlStopVoteModeScToolButton, strVoteExitCaption, strVoteExitHint);
  tool(VoteControlPrintVoteResultScToolButton, strVotePrintCaption, 0);
  tool(VoteControlExportVoteResultScToolButton, strVoteExportCaption, 0);
  tool(VoteControlResetVoteResultScToolButton, strVoteResetCaption, strVoteResetHint);
  tool(VoteControlStartVoteScToolButton, strVoteVoteCaption, strVoteVoteHint);
  tool(VoteControlVotingDoneScToolButton, strVoteDoneCaption, strVoteDoneHint);
  tool(VoteControlCancelVoteScToolButton, strVoteCancelCaption, strVoteCancelHint);
  const int captionIds[] = {strVotersCaption,    strYesVotesCaption, strAbstainVotesCaption, strReadingsLeftCaption,
                            strVotesMadeCaption, strNoVotesCaption,  strAbsentVotesCaption,  strTimeLeftCaption};
  for (std::size_t i = 0; i < statusCaptions_.size(); ++i)
    statusCaptions_[i]->Label().SetCaption(VotingStr(captionIds[i]));
  ShortVoteResultPopupMenu->SetCaption(LoadStr(strShortResultMenu));
  LongVoteResultByNamePopupMenu->SetCaption(LoadStr(strFullResultByNameMenu));
  LongVoteResultBySeatPopupMenu->SetCaption(LoadStr(strFullResultBySeatMenu));
  ExportShortVoteResultPopupMenu->SetCaption(LoadStr(strShortResultMenu));
  ExportLongVoteResultPopupMenu->SetCaption(LoadStr(strFullResultByNameMenu));
  ExportLongVoteResultByNamePopupMenu->SetCaption(LoadStr(strFullResultBySeatMenu));
  VotingControlModeScGroupBox->State().SetCaption(VotingStr(strVoteModeGroup));
  VoteTimeLabel->Label().SetCaption(VotingStr(strVoteTimeLabel));
  VoteExecuteButton->State().SetCaption(VotingStr(strVoteApply));
  VotingControlStatusScGroupBox->State().SetCaption(VotingStr(strVoteStatusGroup));
  VotingControlHandleScGroupBox->State().SetCaption(VotingStr(strVoteHandleGroup));
  VoteControlHandleBadReadingScMenuButton->State().SetCaption(VotingStr(strVoteActionCaption));
  VoteControlHandleBadReadingScMenuButton->setToolTip(LoadStr(strVoteActionHint));
  VotingControlFilterGridScRadioGroup->State().SetCaption(VotingStr(strVoteListViewGroup));
  VotingControlFilterGridScRadioGroup->SetItems(
      {VotingStr(strVoteListViewAll), VotingStr(strVoteListViewFaulty), VotingStr(strVoteListViewPresent)});
  VotingControlFilterGridScRadioGroup->SetColumns(3);
  Quietly([this] { VotingControlFilterGridScRadioGroup->SetItemIndex(0); });
  VotingControlFilterGridScRadioGroup->setToolTip(LoadStr(strVoteListViewHint));
  VoteControlHandleBadReadingVoteYes->SetCaption(LoadStr(strBadReadingVoteYes));
  VoteControlHandleBadReadingVoteNo->SetCaption(LoadStr(strBadReadingVoteNo));
  VoteControlHandleBadReadingVoteAbstain->SetCaption(LoadStr(strBadReadingVoteAbstain));
  VoteControlHandleBadReadingNoVote->SetCaption(LoadStr(strBadReadingNoVote));
  VoteControlHandleBadReadingTryAgain->SetCaption(LoadStr(strBadReadingTryAgain));
  VoteTimeEdit->setText(timetexts::FormatDuration(host_.Settings().DelegateVoteTime));
  VoteControlVoteTypeRadioGroup->State().SetCaption(VotingStr(strVoteTypeCaption));
  VoteControlVoteTypeRadioGroup->SetItems({VotingStr(strVoteTypeOpen), VotingStr(strVoteTypeClosed)});
  VoteControlResultViewDuringLabel->Label().SetCaption(VotingStr(strResultViewDuring));
  VoteControlResultViewAfterLabel->Label().SetCaption(VotingStr(strResultViewAfter));
  for (TScComboBoxWidget* views : {VoteControlResultViewDuringScComboBox, VoteControlResultViewAfterScComboBox}) {
    views->State().ClearItems();
    for (int id = strResultViewTable; id <= strResultViewSeating; ++id) views->State().Add(VotingStr(id));
  }
}

void VotingTab::LayOut() {
  VotingControlToolbar->setGeometry(0, 0, std::max(760, sheet_->width()), 34);
  VotingControlModeScGroupBox->setGeometry(4, 38, 440, 150);
  VoteControlVoteTypeRadioGroup->setGeometry(8, 18, 120, 64);
  VoteTimeLabel->setGeometry(8, 100, 40, 20);
  VoteTimeEdit->setGeometry(50, 98, 78, 22);
  VoteExecuteButton->setGeometry(136, 97, 60, 24);
  VoteControlResultViewDuringScComboBox->resize(140, 22);
  VoteControlResultViewAfterScComboBox->resize(140, 22);
  LayOutChoices();
  VotingControlStatusScGroupBox->setGeometry(450, 38, 342, 150);
  VoteInfoEdit->setGeometry(8, 18, 326, 22);
  // Two columns of caption and value.
  for (std::size_t i = 0; i < statusCaptions_.size(); ++i) {
    const int x = 8 + static_cast<int>(i / 4) * 160;
    const int y = 46 + static_cast<int>(i % 4) * 25;
    statusCaptions_[i]->setGeometry(x, y + 2, 82, 20);
    statusFields_[i]->setGeometry(x + 84, y, i == 7 ? 86 : 60, 22);
  }
  VotingControlHandleScGroupBox->setGeometry(4, 192, 220, 52);
  VoteControlHandleBadReadingScMenuButton->setGeometry(8, 18, 90, 26);
  VoteControlBadReadingCountScNumericEdit->setGeometry(106, 20, 60, 22);
  VotingControlFilterGridScRadioGroup->setGeometry(230, 192, 260, 52);
  const int top = 250;
  VotingScDBGrid->setGeometry(0, top, std::max(0, sheet_->width()), std::max(0, sheet_->height() - top));
}

void VotingTab::BindGrid() {
  TDM3* dm3 = host_.DataModule3();
  if (!dm3 || VotingScDBGrid->State().GetDataSource() == &dm3->SeatInfoForVoteControlDataSource) return;
  // The view's visible fields with their titles and stored widths.
  struct Field {
    const char* name;
    int title;
    int width;
  };
  const Field fields[] = {{"SeatNumber", strVoteGridSeat, 50},
                          {"LastName", strVoteGridLastName, 140},
                          {"FirstName", strVoteGridFirstName, 120},
                          {"Organisation", strVoteGridOrganisation, 140},
                          {"DoesVote", strVoteGridStatus, 60},
                          {"VoteResult", strVoteGridResult, 100},
                          {"VoteResultManuallyEntered", strVoteGridManual, 60}};
  std::vector<TScGridColumn> columns;
  for (const Field& f : fields) {
    TScGridColumn c;
    c.fieldName = f.name;
    c.title = LoadStr(f.title);
    c.width = ReadRegistryInteger(std::string(VotingTableFieldWidthBaseValueName) + f.name, f.width);
    columns.push_back(std::move(c));
  }
  VotingScDBGrid->State().SetDataSource(&dm3->SeatInfoForVoteControlDataSource);
  VotingScDBGrid->State().SetColumns(std::move(columns));
  currentRowLink_->SetDataSource(&dm3->SeatInfoForVoteControlDataSource);
  currentRowLink_->SetFieldName("SeatNumber");
}

void VotingTab::SetGroupsEnabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{VotingControlModeScGroupBox, VotingControlStatusScGroupBox,
                                                    VotingControlHandleScGroupBox})
    w->setEnabled(on);
}

void VotingTab::RefreshSeatViews() {
  TDM3* dm3 = host_.DataModule3();
  if (!dm3) return;
  try {
    for (Table* t : {&dm3->SeatInfoWorkTable, &dm3->SeatInfoForVoteControlTable, &dm3->SeatInfoForBatteryStatusTable})
      if (t->Active() && t->GetState() == Table::State::Browse) t->Refresh();
  } catch (const DatabaseError& e) {
    // A seat table the disk refuses cannot be read again either (its
    // rollback is refused too): the views keep their rows, the operator is
    // told once.
    if (!host_.TableWriteFailed(e.what())) throw;
  }
}

void VotingTab::ShowBadReadingCount(std::int32_t count) {
  VoteControlBadReadingCountScNumericEdit->SetIntegerValue(count);
  // Red and bold while readings failed.
  SetTextLook(VoteControlBadReadingCountScNumericEdit, count != 0, count != 0);
}

void VotingTab::ShowVoteDisplayTimes(std::int32_t seconds) {
  VoteTimeLeftShow->setText(timetexts::FormatVoteTimeText(seconds));
  if (AudienceDisplay* display = host_.Display()) display->ShowVoteTimeLeft(seconds);
}

void VotingTab::RepaintVoteTable() {
  AudienceDisplay* display = host_.Display();
  TDM3* dm3 = host_.DataModule3();
  if (display && dm3 && dm3->SeatInfoWorkTable.Active())
    display->RepaintVoteTable(ReadVoteTableRows(dm3->SeatInfoWorkTable));
}

void VotingTab::ShowVoteInfo(int stringId, bool alert) {
  ShowVoteInfoText(timetexts::VoteInfoText(stringId).value_or(QString()), alert);
}

void VotingTab::ShowVoteInfoText(const QString& text, bool alert) {
  VoteInfoEdit->setText(text);
  SetTextLook(VoteInfoEdit, alert, false);
}

// ---- Vote mode ----

void VotingTab::VoteControlStartVoteModeScToolButtonClick(QObject*) {
  TDM3* dm3 = host_.DataModule3();
  if (!dm3 || !dm3->SeatInfoWorkTable.Active()) return;
  BindGrid();
  // Presence changes the seat table refused are written before the voters
  // are counted, so the count shown is the one the votes will use; a table
  // that still refuses them refuses vote mode here (the caller's hook tells).
  dm3->WriteWaitingSeatRows();
  std::int32_t voters = 0;
  const VoteModeRefusal refusal = CheckVoteModeStart(dm3->SeatInfoWorkTable, host_.Settings().ReplyFunction, voters);
  presentVoterCount_ = voters;
  switch (refusal) {
    case VoteModeRefusal::TwoWithOne:
      formkit::MessageBox(LoadStr(strTwoWithOneDisablesVoting), MSGBOX_ICON_INFORMATION);
      return;
    case VoteModeRefusal::CorruptList:
      formkit::MessageBox(LoadStr(strVotingListCorrupted) + QLatin1String(kSupportContact) + u'!', MSGBOX_ICON_STOP);
      return;
    case VoteModeRefusal::NobodyPresent: formkit::MessageBox(LoadStr(strNoDelegatesPresent), MSGBOX_ICON_STOP); return;
    case VoteModeRefusal::None: break;
  }
  // The first write, before anything else is changed: a vote mode refused
  // here (the table's message shown by the caller's hook) leaves the floor,
  // the requests and the cameras' tracking as they were.
  dm3->ResetVoteResults();

  if (ConferenceVerbs* engine = host_.Engine()) engine->SetCameraTrackingActive(false);
  host_.CamerasToVotePosition();

  // The floor is closed before it is cleared, and stays closed through vote
  // mode: from the clear on no request is taken and nobody is switched on.
  // In vote mode the central unit is not asked which microphones are on, so
  // vote mode waits (at most 5 s) for its word after the clear: every
  // channel free, which the channel area then shows. The clear stays silent.
  FloorClearing floor(host_.Status(), FloorCloser::VoteMode);
  // A start that does not reach vote mode opens the floor again.
  struct OpenUnlessVoting {
    ConferenceStatus& status;
    ~OpenUnlessVoting() {
      if (!status.VoteModeActive()) status.OpenFloor(FloorCloser::VoteMode);
    }
  } openUnlessVoting{host_.Status()};
  const bool conferenceRan = host_.Status().ConferenceState() == ConferenceStatus::kRunning;
  VoteControlStartVoteModeScToolButton->setEnabled(false);
  floor.Clear(host_.Engine());
  speakerReleaseTicks_ = kFloorClearTicks;
  {
    const HourGlass busy;
    WaitProcessingEvents(
        [&] { return floor.Free(host_.Engine(), host_.ChannelsHaveHolders()) || speakerReleaseTicks_ <= 0; }, nullptr,
        std::chrono::milliseconds(speakerReleaseTicks_ * kReleaseTickMs));
  }
  speakerReleaseTicks_ = 0;
  // A conference that stopped meanwhile has no vote: the start ends here,
  // the cameras follow the speakers again as after Exit, and the floor's
  // hold for vote mode opens as the start returns (openUnlessVoting).
  if (conferenceRan && host_.Status().ConferenceState() != ConferenceStatus::kRunning) {
    if (ConferenceVerbs* engine = host_.Engine()) engine->SetCameraTrackingActive(true);
    host_.CamerasToNeutral();
    EnableStartVoteMode(host_.StartVoteModeAllowed());
    return;
  }

  AudienceDisplay* display = host_.Display();
  voteSeatPictureLoaded_ = false;
  if (display && host_.DataModule2() && host_.Settings().SelectedViewID != 0 &&
      display->StartSeatingVote(*host_.DataModule2(), host_.Settings().SelectedViewID))
    voteSeatPictureLoaded_ = true;

  host_.HideSeatingEditor();
  host_.EnableSeatingAndSettingsCommands(false);

  Quietly([this] { VoteControlVoteTypeRadioGroup->SetItemIndex(0); });
  VoteControlVoteTypeRadioGroupClick(nullptr);
  if (ConferenceVerbs* engine = host_.Engine()) engine->ResetVote();
  SetVoteMode(true);

  VoteTimeEdit->setText(timetexts::FormatDuration(VoteTimeInForce()));
  ClearVoteResultDisplays();
  ResetVoteControls();
  NumberOfVotersShow->setText(QString::number(presentVoterCount_));
  OpenVoteModeWindow();
  ShowWaitingForStart();

  // A seating view without a picture is shown as the table.
  Quietly([this] {
    for (TScComboBoxWidget* views : {VoteControlResultViewDuringScComboBox, VoteControlResultViewAfterScComboBox})
      if (views->State().ItemIndex() == kSeatingResultView && host_.Settings().SelectedViewID == 0)
        views->State().SetItemIndex(0);
  });
  resultViewDuringIndex_ = VoteControlResultViewDuringScComboBox->State().ItemIndex();
  resultViewAfterIndex_ = VoteControlResultViewAfterScComboBox->State().ItemIndex();
  if (display) display->SelectVoteResultView(resultViewDuringIndex_);

  VoteExecuteButton->setEnabled(true);
  VoteControlStopVoteModeScToolButton->setEnabled(true);
  VoteControlStartVoteModeScToolButton->setEnabled(false);
  SetGroupsEnabled(true);
  ShowBadReadingCount(0);
  VoteControlHandleBadReadingScMenuButton->setEnabled(false);

  if (display && !display->DisplayShown() && host_.AudienceDisplayWanted() &&
      host_.Settings().OnlyShowMainDisplayDuringVote)
    display->ShowDisplay(DisplayOpener::Program);

  EnableVote();
}

void VotingTab::SetVoteMode(bool on) {
  // Vote mode's next start asks the engine anew.
  voteModeRefused_ = false;
  host_.Status().SetVoteModeActive(on);
  host_.VoteModeChanged();
}

bool VotingTab::ResetSeatResultsForNextVote() {
  TDM3* dm3 = host_.DataModule3();
  if (!dm3) return true;
  try {
    dm3->ResetVoteResults();
    return true;
  } catch (const DatabaseError& e) {
    // Refused by the disk (told once, whichever write met it first) or by
    // another user's lock on the table (told each time): the rows keep
    // their results.
    if (!host_.TableWriteFailed(e.what())) formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
    return false;
  }
}

void VotingTab::ResetSeatResults(TDM3& dm3) {
  try {
    dm3.ResetVoteResults();
  } catch (const DatabaseError& e) {
    // A reset the disk refused leaves the rows' results; the tab goes on
    // (the operator is told once). Another failure is told as ever.
    if (!host_.TableWriteFailed(e.what())) throw;
  }
}

bool VotingTab::ResetBeforeExit(QObject* sender) {
  if (!On(VoteControlResetVoteResultScToolButton)) return true;
  // A reset the disk refused does not keep vote mode as a declined one
  // does: the units would go on clearing every key press, unlisted. The
  // rows keep their results; the operator has been told.
  return ResetVoteResult(sender) != ResetOutcome::Declined;
}

void VotingTab::DisableVoteCommands() {
  for (QWidget* w : std::initializer_list<QWidget*>{
           VoteControlStopVoteModeScToolButton, VoteControlPrintVoteResultScToolButton,
           VoteControlExportVoteResultScToolButton, VoteControlResetVoteResultScToolButton,
           VoteControlStartVoteScToolButton, VoteControlVotingDoneScToolButton, VoteControlCancelVoteScToolButton})
    w->setEnabled(false);
}

void VotingTab::VoteControlStopVoteModeScToolButtonClick(QObject* sender) { ExitVoteMode(sender, sender != nullptr); }

void VotingTab::ExitVoteModeForStop() {
  // The stop has asked whether to leave vote mode, which stands for Exit's
  // question about a vote in progress; a result neither printed nor stored
  // is asked about as Exit's own click asks.
  ExitVoteMode(VoteControlStopVoteModeScToolButton, false);
}

void VotingTab::ExitVoteMode(QObject* sender, bool askAboutVoteInProgress) {
  // The conference stop calls this whether or not a vote mode runs.
  if (!VoteModeActive()) return;
  // A vote that has ended, its end not run yet, is no longer in progress:
  // it is kept below before anything is reset.
  if (askAboutVoteInProgress && On(VoteControlCancelVoteScToolButton) && EndedVoteOutcome() == VOTE_OUTCOME_NONE &&
      formkit::MessageBox(LoadStr(strVotingInProgressExit), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 1) != kModalYes)
    return;
  // A vote that ended meanwhile (its time ran out while the question was
  // open) is kept before the reset below takes its results.
  if (FinishedVoteDue()) RunAfterVoteActions(VOTE_OUTCOME_DONE);
  VoteControlStopVoteModeScToolButton->setEnabled(false);

  if (!ResetBeforeExit(sender)) {
    VoteControlStopVoteModeScToolButton->setEnabled(true);
    return;
  }

  // The vote ended as Exit cancelled it: its result, kept first, is reset
  // as any result Exit finds, the question asked of Exit's own click.
  if (CancelVote(sender) && !ResetBeforeExit(sender)) {
    VoteControlStopVoteModeScToolButton->setEnabled(true);
    return;
  }
  if (ConferenceVerbs* engine = host_.Engine()) {
    const HourGlass busy;
    engine->StopVoteModeTransfer();
  }
  try {
    SettingsStore& registry = OpenedSettingsRegistry();
    SettingsBatch batch(registry);
    registry.WriteInteger(DisplaySelectedVoteDisplayDuringVoteValueName,
                          VoteControlResultViewDuringScComboBox->State().ItemIndex());
    registry.WriteInteger(DisplaySelectedVoteDisplayAfterVoteValueName,
                          VoteControlResultViewAfterScComboBox->State().ItemIndex());
    batch.Commit();
    host_.Settings().DisplaySelectedVoteDisplayDuringVote = VoteControlResultViewDuringScComboBox->State().ItemIndex();
    host_.Settings().DisplaySelectedVoteDisplayAfterVote = VoteControlResultViewAfterScComboBox->State().ItemIndex();
  } catch (const SettingsError& e) {
    formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
  }

  // Cancel gave back the vote's commands; none is offered while vote mode is left.
  DisableVoteCommands();

  // The engine sends vote mode off and goes idle; an engine that does not
  // get there in time (its thread gone, the line dead) is left behind: the
  // window leaves vote mode here and says so.
  // The wait processes events: the engine may go meanwhile, so it is asked
  // for again after it.
  if (ConferenceVerbs* engine = host_.Engine(); engine && engine->LeaveVoteMode()) {
    WaitResult left = WaitResult::Done;
    {
      const HourGlass busy;
      left = WaitProcessingEvents(
          [this] {
            const ConferenceVerbs* now = host_.Engine();
            return !now || now->GetVoteState() == VOTE_STATE_IDLE;
          },
          nullptr, leaveVoteModeBound_);
    }
    if (left != WaitResult::Done) {
      if (ConferenceVerbs* now = host_.Engine()) now->ResetVote();
      formkit::MessageBox(LoadStr(strVoteModeLeftLocally), MSGBOX_ICON_WARNING);
    }
  }
  if (ConferenceVerbs* engine = host_.Engine()) {
    std::int32_t mode = 0;
    bool privileged = false;
    engine->GetSpeakerListControl(mode, privileged);
    engine->SetSpeakerListControl(mode, privileged, false);
    engine->SetChairmanMode(engine->GetChairmanMode(), false);
  }
  SetVoteMode(false);
  host_.Status().OpenFloor(FloorCloser::VoteMode);

  // The transfer has stopped: its window goes without waiting for its pass.
  firstPassDue_ = false;
  host_.CloseProgressWindow();
  if (TDM3* dm3 = host_.DataModule3(); dm3 && dm3->SeatInfoForVoteControlTable.Active())
    dm3->SeatInfoForVoteControlTable.First();
  if (AudienceDisplay* display = host_.Display()) {
    display->EndSeatingVote();
    if (display->DisplayShown() && host_.Settings().OnlyShowMainDisplayDuringVote) display->HideDisplay();
    display->ShowPage(0);
  }
  voteSeatPictureLoaded_ = false;

  host_.EnableSeatingAndSettingsCommands(true);
  if (ConferenceVerbs* engine = host_.Engine()) engine->SetCameraTrackingActive(true);
  host_.CamerasToNeutral();

  EnableStartVoteMode(host_.StartVoteModeAllowed());
  DisableVoteCommands();
  SetGroupsEnabled(false);
}

// ---- Vote type, time and views ----

void VotingTab::VoteTimeEditKeyPress(QObject*, QChar& key) {
  if (key == QChar(8) || key.isDigit() || key == u':') return;
  if (key == QChar(27)) VoteTimeEdit->setText(timetexts::FormatDuration(VoteTimeInForce()));
  key = QChar(0);
}

bool VotingTab::VoteTimeEditExit(QObject*) {
  const VoteTimeEntry entry = CheckVoteTime(VoteTimeEdit->text(), [this](std::int32_t seconds) {
    ConferenceVerbs* engine = host_.Engine();
    return kDelegateVoteTimeSetting.InRange(seconds) && (!engine || engine->SetDelegateVoteTime(seconds, true));
  });
  switch (entry.kind) {
    case VoteTimeEntry::Invalid: formkit::MessageBox(LoadStr(strInvalidTimeText), MSGBOX_ICON_STOP); return false;
    case VoteTimeEntry::OutOfRange: formkit::MessageBox(LoadStr(strBadVoteTime), MSGBOX_ICON_STOP); return false;
    case VoteTimeEntry::Accepted: break;
  }
  VoteTimeEdit->setText(timetexts::FormatDuration(entry.seconds));
  VoteExecuteButton->setEnabled(true);
  return true;
}

void VotingTab::VoteExecuteButtonClick(QObject*) {
  const std::int32_t seconds = timetexts::ParseDuration(VoteTimeEdit->text());
  if (seconds < 0 || seconds > 65535) return;
  if (ConferenceVerbs* engine = host_.Engine()) engine->SetDelegateVoteTime(static_cast<std::uint16_t>(seconds), false);
  ShowVoteDisplayTimes(seconds);
  VoteExecuteButton->setEnabled(false);
}

void VotingTab::VoteControlResultViewDuringScComboBoxChange(QObject*) {
  if (Ignoring()) return;
  const int view = VoteControlResultViewDuringScComboBox->State().ItemIndex();
  if (view == kSeatingResultView && !voteSeatPictureLoaded_) {
    formkit::MessageBox(LoadStr(strNoSeatingViewSelected), MSGBOX_ICON_STOP);
    Quietly([this] { VoteControlResultViewDuringScComboBox->State().SetItemIndex(resultViewDuringIndex_); });
    return;
  }
  resultViewDuringIndex_ = view;
  if (AudienceDisplay* display = host_.Display()) display->SelectVoteResultView(view);
}

void VotingTab::VoteControlResultViewAfterScComboBoxChange(QObject* sender) {
  if (Ignoring()) return;
  const int view = VoteControlResultViewAfterScComboBox->State().ItemIndex();
  if (view == kSeatingResultView && !voteSeatPictureLoaded_) {
    formkit::MessageBox(LoadStr(strNoSeatingViewSelected), MSGBOX_ICON_STOP);
    Quietly([this] { VoteControlResultViewAfterScComboBox->State().SetItemIndex(resultViewAfterIndex_); });
    return;
  }
  resultViewAfterIndex_ = view;
  AudienceDisplay* display = host_.Display();
  if ((!sender || On(VoteControlResetVoteResultScToolButton)) && display) display->SelectVoteResultView(view);
}

// ---- Vote, Done, Cancel, Reset ----

void VotingTab::VoteControlStartVoteScToolButtonClick(QObject*) {
  // Vote is off meanwhile; a press that comes all the same is told why.
  if (firstPassDue_) {
    ShowVoteInfo(strVoteWaitsForVoteMode, true);
    return;
  }
  if (voteModeRefused_) {
    ShowVoteInfo(strVoteInfoEngineStopped, true);
    return;
  }
  if (host_.ProgressWindow()) return;
  if (ConferenceVerbs* engine = host_.Engine()) {
    const HourGlass busy;
    engine->StopVoteModeTransfer();
  }
  if (On(VoteExecuteButton)) VoteExecuteButtonClick(nullptr);
  // The transfer's stop processed events: the engine is asked for again.
  ConferenceVerbs* engine = host_.Engine();
  if (!engine || engine->GetVoteState() != VOTE_STATE_IDLE) return;
  // A reset the seat table refuses, told, starts no vote: Vote stays, to be
  // pressed again.
  if (!ResetSeatResultsForNextVote()) return;
  if (TDM3* dm3 = host_.DataModule3(); dm3 && dm3->SeatInfoForVoteControlTable.Active())
    dm3->SeatInfoForVoteControlTable.First();
  // The room as it is now; the engine's tally shows it from the first pass on.
  CountPresentVoters();
  // The display draws the cleared results now and drops their update marks:
  // the progress reports of the vote then carry only the rows that changed.
  ShowVoteTableRows();
  if (!engine->StartVoting()) return;
  // The vote is held on the matter current now: a matter made current later
  // takes the next vote.
  const AgendaMatter matter = host_.CurrentMatter();
  FinishedVote vote;
  vote.matter = matter.Text;
  vote.yesDescription = matter.YesText;
  vote.noDescription = matter.NoText;
  vote.closed = VoteType() == 1;
  afterVote_.VoteTaken(vote);
  // Vote mode's start cleared the display's vote header: the hall is shown
  // what it votes on, and what yes and no mean, until the next reset.
  if (AudienceDisplay* display = host_.Display())
    display->SetVoteMatter(vote.matter, vote.yesDescription, vote.noDescription);
  ++voteId_;
  VoteControlVoteTypeRadioGroup->setEnabled(false);
  VoteTimeEdit->setEnabled(false);
  VoteControlVotingDoneScToolButton->setEnabled(true);
  VoteControlStartVoteScToolButton->setEnabled(false);
  votingStarted_ = true;
  voteEndDue_ = true;
  ShowVoteInfo(strVoteInfoVotingStarted);
  VoteControlPrintVoteResultScToolButton->setEnabled(false);
  VoteControlExportVoteResultScToolButton->setEnabled(false);
  VoteControlCancelVoteScToolButton->setEnabled(true);
}

void VotingTab::VoteControlVotingDoneScToolButtonClick(QObject*) {
  ConferenceVerbs* engine = host_.Engine();
  if (!engine || engine->GetVoteState() == VOTE_STATE_IDLE) return;
  TDM3* dm3 = host_.DataModule3();
  if (VoteControlBadReadingCountScNumericEdit->IntegerValue() > 0 && dm3 && dm3->SeatInfoForVoteControlTable.Active()) {
    const int unsettled = CountUnsettledBadReadings(dm3->SeatInfoForVoteControlTable);
    if (unsettled > 0) {
      formkit::MessageBox(QString::fromStdString(VotingStr(strBadReadingsPresent))
                              .replace(QLatin1String("%d"), QString::number(unsettled)),
                          MSGBOX_ICON_STOP);
      return;
    }
  }
  engine->StopVoteTimer();
  VoteControlVotingDoneScToolButton->setEnabled(false);
}

void VotingTab::VoteControlCancelVoteScToolButtonClick(QObject* sender) { CancelVote(sender); }

bool VotingTab::CancelVote(QObject* sender) {
  // The engine's stops process events: it is asked for before each verb.
  if (ConferenceVerbs* engine = host_.Engine()) {
    const HourGlass busy;
    engine->StopVoteModeTransfer();
  }
  VoteControlCancelVoteScToolButton->setEnabled(false);
  const bool exitOn = On(VoteControlStopVoteModeScToolButton);
  const bool doneOn = On(VoteControlVotingDoneScToolButton);
  VoteControlStopVoteModeScToolButton->setEnabled(false);
  VoteControlVotingDoneScToolButton->setEnabled(false);
  const bool started = votingStarted_;
  if (ConferenceVerbs* engine = host_.Engine()) {
    const HourGlass busy;
    engine->CancelVote();
  }
  // A vote that had ended with a result before the cancel took is kept, as
  // its own end would have kept it, and stays shown until the operator
  // resets it: the cancel came too late. The engine's word of that end,
  // coming after, finds nothing left to do. Else the vote pressed ends here:
  // Cancel's as interrupted (or failed), Exit's without a word.
  if (FinishedVoteDue()) {
    RunAfterVoteActions(VOTE_OUTCOME_DONE);
    VoteControlStopVoteModeScToolButton->setEnabled(exitOn);
    return true;
  }
  if (sender == VoteControlCancelVoteScToolButton) {
    VoteTally tally{};
    if (ConferenceVerbs* engine = host_.Engine()) engine->GetVoteTally(tally);
    // Its end resets the tab for the next vote, or leaves Reset to be
    // pressed again when the seat table refuses the reset.
    RunAfterVoteActions(tally.Outcome == VOTE_OUTCOME_FAILED ? VOTE_OUTCOME_FAILED : VOTE_OUTCOME_CANCELLED);
    VoteControlStopVoteModeScToolButton->setEnabled(exitOn);
    return false;
  }
  voteEndDue_ = false;
  VoteControlStopVoteModeScToolButton->setEnabled(exitOn);
  VoteControlVotingDoneScToolButton->setEnabled(doneOn);
  if (TDM3* dm3 = host_.DataModule3()) ResetSeatResults(*dm3);
  ClearVoteResultDisplays();
  ResetVoteControls();
  if (started) ShowWaitingForStart();
  VoteControlVoteTypeRadioGroup->setEnabled(true);
  VoteTimeEdit->setEnabled(true);
  return false;
}

void VotingTab::VoteControlResetVoteResultScToolButtonClick(QObject* sender) {
  // A reset the seat table refused, told already, is offered again.
  if (ResetVoteResult(sender) == ResetOutcome::Refused) VoteControlResetVoteResultScToolButton->setEnabled(true);
}

VotingTab::ResetOutcome VotingTab::ResetVoteResult(QObject* sender) {
  if (sender && !afterVote_.ResultPrinted() && !afterVote_.ResultStored() &&
      formkit::MessageBox(LoadStr(strVoteResultNotStored), MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 0) != kModalYes)
    return ResetOutcome::Declined;
  if (ConferenceVerbs* engine = host_.Engine()) {
    const HourGlass busy;
    engine->StopVoteModeTransfer();
  }
  // The seats' results first: a reset the seat table refuses changes
  // nothing else. The result stays on show and kept, and no transfer of
  // vote mode starts for a vote the tab would never offer.
  if (!ResetSeatResultsForNextVote()) return ResetOutcome::Refused;
  VoteControlResetVoteResultScToolButton->setEnabled(false);
  ShowBadReadingCount(0);
  CountPresentVoters();
  if (sender == VoteControlResetVoteResultScToolButton) OpenVoteModeWindow();
  ResetVoteControls();
  ClearVoteResultDisplays();
  ShowWaitingStatus();
  VoteControlResultViewDuringScComboBoxChange(nullptr);
  return ResetOutcome::Done;
}

// ---- Tab shown and hidden ----

void VotingTab::VotingTabSheetShow(QObject*) { BindGrid(); }

void VotingTab::VotingTabSheetHide(QObject*) {
  try {
    SettingsStore& registry = OpenedSettingsRegistry();
    SettingsBatch batch(registry);
    for (const TScGridColumn& c : VotingScDBGrid->State().Columns())
      registry.WriteInteger(std::string(VotingTableFieldWidthBaseValueName) + c.fieldName, c.width);
    batch.Commit();
  } catch (const SettingsError&) {
    // Column widths are a convenience: a settings file that cannot be
    // written keeps the old ones.
  }
}

// ---- Helpers ----

void VotingTab::ResetVoteControls() {
  afterVote_.ResultReset();
  VoteControlVoteTypeRadioGroup->setEnabled(true);
  VoteTimeEdit->setEnabled(true);
  EnableVote();
  VoteControlVotingDoneScToolButton->setEnabled(false);
  votingStarted_ = false;
  voteEndDue_ = false;
  for (QWidget* w :
       std::initializer_list<QWidget*>{VoteControlPrintVoteResultScToolButton, VoteControlExportVoteResultScToolButton,
                                       VoteControlResetVoteResultScToolButton, VoteControlCancelVoteScToolButton})
    w->setEnabled(false);
  for (TScEdit* e : {YesVotesShow, NoVotesShow, AbstainVotesShow, AbsentVotesShow, NumberOfVotesMadeShow})
    e->setText(QStringLiteral("0"));
  NumberOfFinalVoteReadingsLeftShow->setText(QStringLiteral("-"));
  VoteTimeLeftShow->setText(timetexts::FormatVoteTimeText(std::max(0, timetexts::ParseDuration(VoteTimeEdit->text()))));
  if (TDM3* dm3 = host_.DataModule3(); dm3 && dm3->SeatInfoForVoteControlTable.Active()) {
    dm3->SeatInfoForVoteControlTable.DisableControls();
    ResetSeatResults(*dm3);
    dm3->SeatInfoForVoteControlTable.Refresh();
    dm3->SeatInfoForVoteControlTable.First();
    dm3->SeatInfoForVoteControlTable.EnableControls();
  }
  RepaintVoteTable();
}

void VotingTab::ShowPresenceChangesWaiting(const QString& names) {
  if (names.isEmpty() || !VoteModeActive()) {
    if (presenceWaitShown_) host_.ShowVoteStatus({});
    presenceWaitShown_ = false;
    return;
  }
  host_.ShowVoteStatus(QStringLiteral("The vote ends once these arrivals and departures are written: ") + names);
  presenceWaitShown_ = true;
}

void VotingTab::ClearVoteResultDisplays() {
  const std::int32_t seconds = std::max(0, timetexts::ParseDuration(VoteTimeEdit->text()));
  AudienceDisplay* display = host_.Display();
  if (display) display->ResetVoteLabels(seconds);
  host_.ShowVoteStatus({});
  for (TScEdit* e : {YesVotesShow, NoVotesShow, AbstainVotesShow, AbsentVotesShow, NumberOfVotesMadeShow})
    e->setText(QStringLiteral("0"));
  NumberOfFinalVoteReadingsLeftShow->setText(QStringLiteral("-"));
  VoteTimeLeftShow->setText(timetexts::FormatVoteTimeText(seconds));
  RefreshSeatViews();
  TDM3* dm3 = host_.DataModule3();
  if (voteSeatPictureLoaded_ && display && dm3 && dm3->SeatInfoWorkTable.Active())
    display->ResetSeatingVote(ReadVoteTableRows(dm3->SeatInfoWorkTable));
}

void VotingTab::ShowWaitingForStart() {
  ShowWaitingStatus();
  EnableVote();
  VoteControlVotingDoneScToolButton->setEnabled(false);
  VoteControlVoteTypeRadioGroup->setEnabled(true);
  VoteTimeEdit->setEnabled(true);
}

void VotingTab::BlinkVoteSeatPicture() {
  if (++blinkTickCount_ >= 2) {
    blinkTickCount_ = 0;
    blinkPhase_ = !blinkPhase_;
  }
  if (AudienceDisplay* display = host_.Display(); display && voteSeatPictureLoaded_) display->BlinkTick();
}

// ---- The engine's vote notices ----

void VotingTab::ShowVoteProgress(std::int32_t, std::int32_t) {
  // Asked for at every tick: a read of the seats another user's lock refuses
  // waits for the next update, the views keeping their rows meanwhile.
  if (TDM3* dm3 = host_.DataModule3())
    ReadOnTick(host_, dm3->SeatInfoWorkTable.FilePath(), [this] { RefreshSeatViews(); });
  VoteTally tally{};
  if (ConferenceVerbs* engine = host_.Engine()) engine->GetVoteTally(tally);
  const bool finalPhase = (tally.FinalPhase & 0xFF) != 0 && tally.SecondsLeft == 0;
  NumberOfVotersShow->setText(QString::number(tally.PresentVoters));
  NumberOfVotesMadeShow->setText(QString::number(tally.VotesCast));
  YesVotesShow->setText(QString::number(tally.YesCount));
  NoVotesShow->setText(QString::number(tally.NoCount));
  AbstainVotesShow->setText(QString::number(tally.AbstainCount));
  AbsentVotesShow->setText(QString::number(tally.Absent));
  ShowBadReadingCount(tally.BadReadings);
  if (finalPhase) {
    VoteControlVotingDoneScToolButton->setEnabled(false);
    const std::int32_t left = tally.PresentVoters - tally.ReadingsDone;
    NumberOfFinalVoteReadingsLeftShow->setText(QString::number(left));
    if (left != 0) ShowVoteInfo(strVoteInfoHandleBadReadings, true);
  }
  AudienceDisplay* display = host_.Display();
  if (!display) return;
  const ConferenceVerbs* engine = host_.Engine();
  const bool whole = engine ? engine->GetWeightsAreWhole() : true;
  display->ShowVoteTotals(FormatVoteTotals(tally.YesWeight, tally.NoWeight, tally.AbstainWeight, tally.TotalWeightRead,
                                           tally.Absent, whole));
  ShowVoteTableRows();
}

void VotingTab::ShowVoteTableRows() {
  // The display draws the rows whose result changed and colours the seats;
  // the rows it drew lose their update mark. In vote mode the engine clears
  // the marks with its next pass's writes: a pass holds the seat table's
  // write lock while it reads the units, and a commit here would wait for it
  // (seconds with a slow unit) with the progress report half shown.
  AudienceDisplay* display = host_.Display();
  TDM3* dm3 = host_.DataModule3();
  if (!display || !dm3 || !dm3->SeatInfoWorkTable.Active()) return;
  const std::vector<VoteTableRow> rows = ReadVoteTableRows(dm3->SeatInfoWorkTable);
  const std::vector<std::size_t> drawn = display->ShowVoteProgress(rows);
  if (drawn.empty()) return;
  ConferenceVerbs* engine = host_.Engine();
  if (engine && engine->ClearDrawnVoteMarks(DrawnVoteMarks(rows, drawn))) return;
  if (ClearDrawnUpdateMarks(dm3->SeatInfoWorkTable, rows, drawn) > 0 && engine) engine->RequestSeatInformationRefresh();
}

void VotingTab::ShowVoteTimeLeft(std::int32_t, std::int32_t) {
  VoteTally tally{};
  if (ConferenceVerbs* engine = host_.Engine()) engine->GetVoteTally(tally);
  ShowVoteDisplayTimes(tally.SecondsLeft);
}

void VotingTab::HandleVoteFinished(std::int32_t, std::int32_t) {
  // The engine posts it once the vote held has ended, with a result or
  // failed. Served late (a Cancel or Exit given as the vote ended has kept
  // or ended it, or the next vote was pressed meanwhile), it finds no such
  // vote and does nothing.
  std::int32_t outcome = EndedVoteOutcome();
  if (outcome == VOTE_OUTCOME_NONE) {
    if (!TransferFailed()) return;
    // The engine ended vote mode's transfer as failed (its thread stopped):
    // the window waiting for the transfer's first pass would wait for good
    // and goes now, and the failure is told as a failed vote's is, once.
    CloseVoteModeWindow();
    VoteControlStartVoteScToolButton->setEnabled(false);
    voteEndDue_ = true;
    outcome = VOTE_OUTCOME_FAILED;
  }
  // The vote as it ended, before any step changes the window or the seats;
  // its marker is written first, so that a kill from then on leaves the vote
  // to the next start's recovery (a marker refused is in the event log now
  // and told when the end runs). A failed vote leaves nothing to record.
  CompleteHeldVote();
  VoteControlVotingDoneScToolButton->setEnabled(false);
  // The end waits with events processed (the view change, the print
  // dialogs, the files). Inside the notice it would hold back every later
  // one, the line's word and the units' answers among them, until it is
  // over; it runs after the notices instead. A Cancel, Exit or stop given
  // meanwhile keeps the result first (FinishedVoteDue), and the end then
  // finds nothing left to do.
  OpenAfterTheNotices(owner_, [this, alive = std::weak_ptr<int>(alive_), vote = voteId_, outcome] {
    if (!alive.expired() && vote == voteId_) EndFinishedVote(outcome);
  });
}

void VotingTab::EndFinishedVote(std::int32_t outcome) {
  // The end keeps the vote its notice completed, from its record: once that
  // vote was kept, ended or reset there is nothing left, and a vote pressed
  // since has an end of its own to come.
  if (!voteEndDue_ || (outcome == VOTE_OUTCOME_DONE && !afterVote_.EndedVote())) return;
  if (OperatorStep::Running()) {
    // The step under way keeps the result itself before it resets it or
    // leaves vote mode (FinishedVoteDue); else the end follows the step, from
    // the vote's record, whatever the step changed meanwhile. A close that
    // waits for the same step (a session's end given before the vote's end
    // came round) runs first; the end then runs on the closed window and its
    // files are written all the same.
    OperatorStep::AfterStep([this, alive = std::weak_ptr<int>(alive_), vote = voteId_, outcome] {
      if (!alive.expired() && vote == voteId_) EndFinishedVote(outcome);
    });
    return;
  }
  // The view change, the prints and the files (a failed vote's box) wait
  // with events processed: meanwhile no command of the operator's may reset
  // or leave the vote.
  const OperatorStep step;
  if (outcome == VOTE_OUTCOME_DONE)
    RunAfterVoteActions(VOTE_OUTCOME_DONE);
  else
    EndFailedVote();
}

void VotingTab::EndFailedVote() {
  voteEndDue_ = false;
  ConferenceVerbs* engine = host_.Engine();
  const QString cause = engine ? QString::fromStdString(engine->GetVoteFailureCause()) : QString();
  const QString text = LoadStr(strVoteFailedWithCause).replace(QLatin1String("%s"), cause);
  if (EventLogger) EventLogger->Log(3, true, text.toStdString());
  formkit::MessageBox(text, MSGBOX_ICON_WARNING);
  // The box waited with events processed: a stop of vote mode given meanwhile
  // has reset it already.
  if (VoteModeActive()) RunAfterVoteActions(VOTE_OUTCOME_FAILED);
}

void VotingTab::CompleteHeldVote() {
  if (!FinishedVoteDue()) return;
  ConferenceVerbs* engine = host_.Engine();
  VoteTally tally{};
  engine->GetVoteTally(tally);
  afterVote_.VoteEnded(tally, engine->GetWeightsAreWhole());
}

bool VotingTab::FinishedVoteDue() { return EndedVoteOutcome() == VOTE_OUTCOME_DONE; }

bool VotingTab::TransferFailed() {
  ConferenceVerbs* engine = host_.Engine();
  // An engine that has refused vote mode since has had its failure told.
  if (!engine || !WaitingForVote() || voteEndDue_ || voteModeRefused_ || engine->GetVoteState() != VOTE_STATE_IDLE)
    return false;
  VoteTally tally{};
  engine->GetVoteTally(tally);
  return tally.Outcome == VOTE_OUTCOME_FAILED;
}

std::int32_t VotingTab::EndedVoteOutcome() {
  ConferenceVerbs* engine = host_.Engine();
  if (!voteEndDue_ || !engine || engine->GetVoteState() != VOTE_STATE_IDLE) return VOTE_OUTCOME_NONE;
  VoteTally tally{};
  engine->GetVoteTally(tally);
  return tally.Outcome == VOTE_OUTCOME_DONE || tally.Outcome == VOTE_OUTCOME_FAILED ? tally.Outcome : VOTE_OUTCOME_NONE;
}

void VotingTab::StepProgressWindow(std::int32_t, std::int32_t passes) {
  // 0: a unit served; 1: the transfer's first pass has ended; 2: the units
  // that have not taken vote mode changed as the repeating passes went on.
  if (passes == 0) {
    if (VoteModeWindowOpen()) voteModeWindow_->ProgressBar->StepIt();
    return;
  }
  // The window closes on what the engine has done, not on a count of the
  // voters taken before the transfer: delegates may come and go meanwhile.
  if (passes == 1 && firstPassDue_) return CloseVoteModeWindow();
  if (!firstPassDue_ && WaitingForVote()) ShowWaitingStatus();
}

bool VotingTab::VoteModeWindowOpen() const {
  return voteModeWindow_ && host_.ProgressWindow() == voteModeWindow_.data();
}

void VotingTab::OpenVoteModeWindow() {
  auto* progress = new TProgressBarForm(owner_);
  progress->ProgressBar->setMaximum(presentVoterCount_);
  // Its frame has no close box, but a window system may close it all the
  // same (Alt+F4): refused while the first pass runs.
  progress->OnCloseQuery = [this, alive = std::weak_ptr<int>(alive_)](QObject*, bool& canClose) {
    canClose = alive.expired() || !firstPassDue_;
  };
  progress->show();
  voteModeWindow_ = progress;
  firstPassDue_ = true;
  VoteControlStartVoteScToolButton->setEnabled(false);
  // No engine to tell of it, or one that refused: no end will come. An
  // engine refuses vote mode, which is on, only once its thread has stopped.
  ConferenceVerbs* engine = host_.Engine();
  if (engine && engine->EnterVoteMode(false)) return;
  voteModeRefused_ = engine != nullptr;
  CloseVoteModeWindow();
}

void VotingTab::CloseVoteModeWindow() {
  if (!firstPassDue_) return;
  firstPassDue_ = false;
  if (VoteModeWindowOpen()) host_.CloseProgressWindow();
  voteModeWindow_ = nullptr;
  if (!WaitingForVote()) return;
  ShowWaitingStatus();
  EnableVote();
}

void VotingTab::EnableVote() { VoteControlStartVoteScToolButton->setEnabled(!firstPassDue_ && !voteModeRefused_); }

bool VotingTab::WaitingForVote() const { return VoteModeActive() && !votingStarted_; }

void VotingTab::ShowWaitingStatus() {
  if (voteModeRefused_) return ShowVoteInfo(strVoteInfoEngineStopped, true);
  if (firstPassDue_) return ShowVoteInfo(strVoteWaitsForVoteMode);
  ConferenceVerbs* engine = host_.Engine();
  const QString missing = engine ? VoteModeNotTakenText(engine->GetSeatsWithoutVoteMode()) : QString();
  if (missing.isEmpty()) return ShowVoteInfo(strVoteInfoWaitingForStart);
  ShowVoteInfoText(missing);
}

void VotingTab::FollowPresentVoters() {
  if (!WaitingForVote()) return;
  TDM3* dm3 = host_.DataModule3();
  if (!dm3 || !dm3->SeatInfoWorkTable.Active() || dm3->SeatInfoWorkTable.GetState() != Table::State::Browse) return;
  Table& seats = dm3->SeatInfoWorkTable;
  // The rows as the attendance and the delegate list left them; on this
  // twice-a-second tick only the rows written since are read again. A read
  // another user's lock refuses is made at the next tick: "Voters" keeps
  // its count meanwhile.
  if (ReadOnTick(host_, seats.FilePath(), [&seats] { seats.RefreshChanges(); }) != TickRead::Done) return;
  NumberOfVotersShow->setText(QString::number(CountPresentVoterRows(seats)));
}

void VotingTab::CountPresentVoters() {
  TDM3* dm3 = host_.DataModule3();
  if (!dm3 || !dm3->SeatInfoWorkTable.Active()) return;
  // The rows as the attendance and the delegate list left them.
  dm3->SeatInfoWorkTable.Refresh();
  presentVoterCount_ = CountPresentVoterRows(dm3->SeatInfoWorkTable);
  NumberOfVotersShow->setText(QString::number(presentVoterCount_));
}

// ---- The conference's verbs ----

void VotingTab::CountSpeakerReleaseTick() {
  if (speakerReleaseTicks_ > 0) --speakerReleaseTicks_;
}

void VotingTab::EnableStartVoteMode(bool on) { VoteControlStartVoteModeScToolButton->setEnabled(on); }

// ---- After the vote ----

void VotingTab::RunAfterVoteActions(std::int32_t outcome) {
  CompleteHeldVote();
  voteEndDue_ = false;
  if (outcome == VOTE_OUTCOME_DONE) {
    // A vote that could not be recovered after a crash is the operator's to
    // know before anything else of it.
    if (const std::string unmarked = afterVote_.MarkFinished(); !unmarked.empty()) host_.FileNotWritten(unmarked);
    WaitForViewChange();
    VoteControlResultViewAfterScComboBoxChange(nullptr);
    QCoreApplication::processEvents();
    afterVote_.KeepResult();

    ShowVoteInfo(strVoteInfoVotingDone);
    VoteControlStartVoteScToolButton->setEnabled(false);
    VoteControlPrintVoteResultScToolButton->setEnabled(host_.PrinterCount() != 0);
    VoteControlExportVoteResultScToolButton->setEnabled(true);
    VoteControlResetVoteResultScToolButton->setEnabled(true);
    VoteControlCancelVoteScToolButton->setEnabled(false);
    VotingScDBGridColEnter(nullptr);
    // The audience sees the time run out too, also when Done ended it early.
    ShowVoteDisplayTimes(0);
    return;
  }
  if (outcome != VOTE_OUTCOME_FAILED && outcome != VOTE_OUTCOME_CANCELLED) return;
  ShowVoteInfo(outcome == VOTE_OUTCOME_FAILED ? strVoteInfoVotingFailed : strVoteInfoVotingInterrupted);
  // Nothing to keep: the reset asks no question and the units go back to
  // vote mode for the next vote (an engine that stopped refuses it, and the
  // window waiting for it goes at once).
  afterVote_.NothingToKeep();
  VoteControlCancelVoteScToolButton->setEnabled(false);
  VoteControlResetVoteResultScToolButtonClick(VoteControlResetVoteResultScToolButton);
}

void VotingTab::WaitForViewChange() {
  const std::int32_t delay = host_.Settings().VoteResultDisplayDelayTime;
  if (delay <= 0) return;
  // The window may go meanwhile (the program closed during the wait).
  QPointer<TProgressBarForm> progress = new TProgressBarForm(owner_);
  progress->SetCaption(LoadStr(strWaitingForViewChange));
  progress->ProgressBar->setMaximum(delay * 10);
  progress->show();
  for (int i = 0; i < delay * 10; ++i) {
    WaitProcessingEvents([] { return false; }, nullptr, std::chrono::milliseconds(100));
    if (progress && host_.ProgressWindow() == progress) progress->ProgressBar->StepIt();
  }
  if (progress && host_.ProgressWindow() == progress) {
    host_.CloseProgressWindow();
  } else if (progress) {
    progress->close();
    progress->deleteLater();
  }
}

void VotingTab::ExportVoteResultPopupMenuClick(QObject* sender) {
  auto* item = dynamic_cast<QAction*>(sender);
  const int tag = item ? item->data().toInt() : 1;
  afterVote_.Export(tag == 1   ? VoteReportKind::Short
                    : tag == 2 ? VoteReportKind::FullByName
                               : VoteReportKind::FullBySeat);
}

const MainFormSettings& VotingTab::Settings() const { return host_.Settings(); }

int VotingTab::PrinterCount() const { return host_.PrinterCount(); }

std::filesystem::path VotingTab::PersonalFolder() const { return host_.PersonalFolder(); }

std::filesystem::path VotingTab::WorkTableFolder() const {
  TDM3* dm3 = host_.DataModule3();
  if (!dm3) return {};
  return dm3->SeatInfoWorkTable.FilePath().parent_path();
}

}  // namespace vandrel
