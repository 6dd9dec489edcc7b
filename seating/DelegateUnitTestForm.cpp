/*
 * Tests the delegate units of the seats one at a time by sending each a key and counting answers
 * and misses. Start calls TestNextUnit, which has ChooseNextUnit pick a row and AskCurrentUnit
 * send the key. The try ends either in HandleUnitReply with an answer or in HandlePeriodicTick
 * when its countdown runs out, and both go on to the next unit. TestState gates these handlers,
 * and UnitUnderTest tells which answer counts. FinishTest judges the rows and writes them to the
 * results table, which printing and export then read.
 */
#include "seating/DelegateUnitTestForm.h"

#include <QLabel>
#include <algorithm>
#include <exception>

#include "controls/ScBitBtn.h"
#include "controls/ScButton.h"
#include "controls/ScControlWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "database/DataModule3.h"
#include "engine/ConferenceVerbs.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/vclsynch.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"
#include "platform/os/Clock.h"
#include "platform/os/DialogService.h"
#include "programreports/DelegateUnitTestReport.h"
#include "programreports/ReportAction.h"

namespace vandrel {

// Set by a window built while none is registered and cleared by that same window's destructor, so
// a second instance neither takes it over nor resets it.
TDelegateUnitTestForm* DelegateUnitTestForm = nullptr;

namespace {

constexpr int kDesignedWidth = 560, kDesignedHeight = 380;
constexpr int kMinimumWidth = 400, kMinimumHeight = 250;
constexpr int kPageControlHeight = 122;
constexpr int kGridColumns = 7;
// 24 hours in seconds, the length given to a durability run.
constexpr std::uint32_t kDurabilityTestTime = 86400;
// Stands in the status and battery columns as long as a unit has not answered. ChooseNextUnit also
// puts it back when a microphone that kept a unit out has gone off.
const QString kNotTested = QStringLiteral("- - - -");

QString Number(long long n) { return QString::number(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TDelegateUnitTestForm::TDelegateUnitTestForm(QWidget* owner, SeatingHost& host, TDM3* runTimeTables)
    : Form(owner, QStringLiteral("DelegateUnitTestForm")), host_(host), dm3_(runTimeTables) {
  // While the window exists no unit's answer lands in a speaker or reply list.
  if (ConferenceVerbs* engine = host_.ConferenceEngine()) engine->SetUnitTestActive(true);
  // Comes before ReadGeometry, which takes the designed size set here as its default where nothing
  // is stored.
  BuildComponents();
  ReadGeometry();

  SetCaption(LoadStr(strUnitTestCaption));
  // The four texts have consecutive string ids in the order of the TestState values, since
  // ShowState uses the state as the index.
  for (int i = 0; i < 4; ++i) StateTexts[static_cast<std::size_t>(i)] = LoadStr(strUnitTestStateStop + i);
  // These three texts are also the state of a row: ChooseNextUnit, HandlePeriodicTick and
  // FinishTest compare StatusText with them. They must differ from each other and from kNotTested,
  // or rows would be skipped or judged wrongly.
  ContactText = LoadStr(strUnitTestActive);
  NoContactText = LoadStr(strUnitTestNoContact);
  MicrophoneOnText = LoadStr(strUnitTestMicrophoneOn);
  TryCountdown = 0;
  UnitUnderTest = 0;
  if (!DelegateUnitTestForm) DelegateUnitTestForm = this;

  OnShow = Bind(this, &TDelegateUnitTestForm::FormShow);
  OnHide = Bind(this, &TDelegateUnitTestForm::FormHide);
  OnResize = Bind(this, &TDelegateUnitTestForm::FormResize);
  OnCloseQuery = [this](QObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnClose = [this](QObject* sender, CloseAction& action) { FormClose(sender, action); };
  // OnResize was not yet bound while the size was set above, so the first layout is made by hand.
  FormResize(this);
}

TDelegateUnitTestForm::~TDelegateUnitTestForm() {
  if (DelegateUnitTestForm == this) DelegateUnitTestForm = nullptr;
  // The components go while the window's members they read still exist.
  TestShowStringGrid->OnDrawCell = nullptr;
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  if (ConferenceVerbs* engine = host_.ConferenceEngine()) engine->SetUnitTestActive(false);
}

void TDelegateUnitTestForm::BuildComponents() {
  ScFormLoading loading(*this);
  setFont(QFont(QStringLiteral("Liberation Sans"), 8));
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  SetClientSize(kDesignedWidth, kDesignedHeight);

  PageControl = new TScPageControlWidget(this, QStringLiteral("PageControl"));
  ControlTabSheet = new TScTabSheetWidget(this, QStringLiteral("ControlTabSheet"));
  ControlTabSheet->State().SetCaption(LoadStr(strUnitTestControlPage).toStdString());
  ControlTabSheet->SetPageControl(PageControl);
  SettingsTabSheet = new TScTabSheetWidget(this, QStringLiteral("SettingsTabSheet"));
  SettingsTabSheet->State().SetCaption(LoadStr(strUnitTestSettingsPage).toStdString());
  SettingsTabSheet->SetPageControl(PageControl);
  PageControl->State().OnChanging = [this](int newIndex, bool& allow) { PageControlChanging(newIndex, allow); };

  auto button = [](QWidget* parent, const char* name, int caption, int x, int y) {
    auto* b = new TScButtonWidget(parent, QString::fromLatin1(name));
    b->State().SetCaption(LoadStr(caption).toStdString());
    b->setGeometry(x, y, 75, 25);
    return b;
  };
  auto label = [](QWidget* parent, const char* name, int caption, int x, int y) {
    // A plain label shows no accelerator: the "&" is not shown either.
    const QString text = QString::fromStdString(StripAccelChars(LoadStr(caption).toStdString()));
    return formkit::MakeLabel(parent, QString::fromLatin1(name), text, x, y);
  };
  // Read-only fields: the retry count and the timeout change through the UpDown tied to them, not
  // by typing.
  auto infoEdit = [](QWidget* parent, const char* name, int x, int y, int width, bool right) {
    auto* e = new TScEdit(parent, QString::fromLatin1(name));
    e->State().SetReadOnly(true);
    if (right) e->State().SetAlignment(taRightJustify);
    e->setGeometry(x, y, width, 21);
    return e;
  };

  // The control page.
  QWidget* c = ControlTabSheet;
  StartButton = button(c, "StartButton", strUnitTestStart, 8, 8);
  StartButton->State().OnClick = [this](QObject* sender) { StartButtonClick(sender); };
  DoneButton = button(c, "DoneButton", strUnitTestDone, 8, 40);
  DoneButton->State().OnClick = [this](QObject* sender) { DoneButtonClick(sender); };
  UnitsLabel = label(c, "UnitsLabel", strUnitTestUnitsLabel, 98, 12);
  ShowTestCountScEdit = infoEdit(c, "ShowTestCountScEdit", 150, 8, 56, true);
  FailedLabel = label(c, "FailedLabel", strUnitTestFailedLabel, 98, 44);
  ShowFailCountScEdit = infoEdit(c, "ShowFailCountScEdit", 150, 40, 56, true);
  StateLabel = label(c, "StateLabel", strUnitTestStatusLabel, 222, 12);
  ShowStateScEdit = infoEdit(c, "ShowStateScEdit", 274, 8, 96, false);
  TimeLabel = label(c, "TimeLabel", strUnitTestTimeLabel, 222, 44);
  ShowRunningTimeScEdit = infoEdit(c, "ShowRunningTimeScEdit", 274, 40, 96, false);
  PrintButton = button(c, "PrintButton", strUnitTestPrint, 390, 8);
  PrintButton->State().OnClick = [this](QObject* sender) { PrintButtonClick(sender); };
  ExportScMenuButton = new TScMenuButtonWidget(c, QStringLiteral("ExportScMenuButton"));
  ExportScMenuButton->State().SetCaption(LoadStr(strUnitTestExport).toStdString());
  ExportScMenuButton->setGeometry(390, 40, 75, 25);
  PrintPopupMenu = new PopupMenu(this, QStringLiteral("PrintPopupMenu"));
  AsRTFMenu = PrintPopupMenu->Add(QStringLiteral("AsRTFMenu"), LoadStr(strUnitTestAsRTF));
  AsRTFMenu->OnClick = [this](QObject* sender) { AsRTFMenuClick(sender); };
  AsExcelMenu = PrintPopupMenu->Add(QStringLiteral("AsExcelMenu"), LoadStr(strUnitTestAsExcel));
  AsExcelMenu->OnClick = [this](QObject* sender) { AsExcelMenuClick(sender); };
  ExportScMenuButton->MenuButton().SetDropDownMenu(PrintPopupMenu);

  // The settings page.
  QWidget* s = SettingsTabSheet;
  TestWhatRadioGroup = new TScRadioGroup(s, QStringLiteral("TestWhatRadioGroup"));
  TestWhatRadioGroup->State().SetCaption(LoadStr(strUnitTestWhat).toStdString());
  TestWhatRadioGroup->SetItems(
      {LoadStr(strUnitTestAllSeats).toStdString(), LoadStr(strUnitTestOnlyPresent).toStdString()});
  TestWhatRadioGroup->setGeometry(8, 2, 128, 66);
  // A choice set by FormShow is ignored here, because FormShow calls the handler itself once both
  // groups are set. Without the guard the seats could be read more than once.
  TestWhatRadioGroup->OnClick = [this](QObject* sender) {
    if (settingUp_ == 0) TestWhatRadioGroupClick(sender);
  };
  TestHowRadioGroup = new TScRadioGroup(s, QStringLiteral("TestHowRadioGroup"));
  TestHowRadioGroup->State().SetCaption(LoadStr(strUnitTestHow).toStdString());
  TestHowRadioGroup->SetItems(
      {LoadStr(strUnitTestContact).toStdString(), LoadStr(strUnitTestDurability).toStdString()});
  TestHowRadioGroup->setGeometry(144, 2, 128, 66);
  TestHowRadioGroup->OnClick = [this](QObject* sender) {
    if (settingUp_ == 0) TestHowRadioGroupClick(sender);
  };
  RetryLabel = new QLabel(LoadStr(strUnitTestRetryLabel), s);
  RetryLabel->setObjectName(QStringLiteral("RetryLabel"));
  RetryLabel->move(284, 12);
  ShowRetryCountScEdit = infoEdit(s, "ShowRetryCountScEdit", 344, 8, 34, true);
  // Alt+R (the label's underlined letter) moves the focus to the retry count.
  RetryLabel->setBuddy(ShowRetryCountScEdit);
  RetryLabel->adjustSize();
  ShowRetryCountScEdit->State().OnChange = [this](QObject* sender) { ShowRetryCountScEditChange(sender); };
  RetryCountUpDown = new UpDown(s, QStringLiteral("RetryCountUpDown"));
  RetryCountUpDown->setGeometry(378, 8, 16, 21);
  // The position is the number of misses in a row after which a unit is given up: 1 gives up at
  // the first miss, 10 at the tenth.
  RetryCountUpDown->SetRange(1, 10);
  RetryCountUpDown->SetAssociate(ShowRetryCountScEdit);
  TimeoutLabel = label(s, "TimeoutLabel", strUnitTestTimeoutLabel, 284, 44);
  ShowTryTimeoutScEdit = infoEdit(s, "ShowTryTimeoutScEdit", 344, 40, 34, true);
  ShowTryTimeoutScEditUpDown = new UpDown(s, QStringLiteral("ShowTryTimeoutScEditUpDown"));
  ShowTryTimeoutScEditUpDown->setGeometry(378, 40, 16, 21);
  // The position is the number of periodic ticks a unit has for its answer before the try counts
  // as a miss.
  ShowTryTimeoutScEditUpDown->SetRange(2, 10);
  ShowTryTimeoutScEditUpDown->SetAssociate(ShowTryTimeoutScEdit);
  TestTimeLabel = label(s, "TestTimeLabel", strUnitTestTestTimeLabel, 410, 12);
  TestTimeEdit = new CheckedExitEdit(s, QStringLiteral("TestTimeEdit"));
  TestTimeEdit->setGeometry(410, 30, 80, 21);
  // A window being hidden or closed takes the focus away without asking.
  TestTimeEdit->OnExitCheck = [this] { return !isVisible() || TestTimeEditExit(); };
  TestTimeEdit->State().OnKeyPress = [this](QObject* sender, char32_t& key) { TestTimeEditKeyPress(sender, key); };

  TestShowStringGrid = new DrawGrid(this, QStringLiteral("TestShowStringGrid"));
  TestShowStringGrid->SetColCount(kGridColumns);
  TestShowStringGrid->SetDefaultRowHeight(20);
  TestShowStringGrid->SetRowCount(2);
  TestShowStringGrid->OnDrawCell = [this](int column, int row) { return TestShowStringGridDrawCell(column, row); };
  loading.Finish();
}

void TDelegateUnitTestForm::ReadGeometry() {
  if (!SettingsRegistry) return;
  // The present size and place serve as defaults, so a value that was never stored leaves the
  // designed one.
  const int width = ReadRegistryInteger(DelegateUnitTestFormWidthValueName, this->width());
  const int height = ReadRegistryInteger(DelegateUnitTestFormHeightValueName, this->height());
  const int left = ReadRegistryInteger(DelegateUnitTestFormLeftValueName, x());
  const int top = ReadRegistryInteger(DelegateUnitTestFormTopValueName, y());
  // A stored size below the minimum is raised to it: a stored width of 100 becomes 400.
  resize(std::max(width, kMinimumWidth), std::max(height, kMinimumHeight));
  move(left, top);
}

void TDelegateUnitTestForm::PlaceComponents() {
  PageControl->setGeometry(0, 0, ClientWidth(), kPageControlHeight);
  // A client area lower than the page control gives the grid a height of 0 instead of a negative
  // one.
  TestShowStringGrid->setGeometry(0, kPageControlHeight, ClientWidth(),
                                  std::max(0, ClientHeight() - kPageControlHeight));
}

// ---------------------------------------------------------------------------
// Window events

void TDelegateUnitTestForm::FormShow(QObject*) {
  if (dm3_) dm3_->OpenDelegateUnitTestTable();
  // The column titles have consecutive string ids in column order, starting with the seat. Each is
  // cut to 63 characters.
  for (int i = 0; i < kGridColumns; ++i)
    ColumnTitles[static_cast<std::size_t>(i)] = LoadStr(strUnitTestReportSeat + i).left(63);
  // Print and Export being enabled is the sign that results are waiting, which
  // ConfirmDiscardResults reads. Disabling them before the page is set keeps the opening window
  // from asking about results.
  DoneButton->setEnabled(false);
  ExportScMenuButton->setEnabled(false);
  PrintButton->setEnabled(false);
  PageControl->State().SetActivePageIndex(0);
  RetryCountUpDown->SetPosition(3);
  ShowTryTimeoutScEditUpDown->SetPosition(4);
  TestState = kStopped;
  ShowState(kStopped);
  // A counter rather than a flag. While it is above 0 the click handlers of both radio groups do
  // nothing.
  ++settingUp_;
  TestWhatRadioGroup->SetItemIndex(0);
  TestHowRadioGroup->SetItemIndex(0);
  --settingUp_;
  // Called by hand because the guard above silenced the controls. The first call reads the unit
  // list, and both derive the test time from it.
  TestWhatRadioGroupClick(nullptr);
  TestHowRadioGroupClick(nullptr);
}

void TDelegateUnitTestForm::FormHide(QObject*) {
  // Stores the values that ReadGeometry takes when the next window is built.
  if (!SettingsRegistry) return;
  SettingsRegistry->WriteInteger(DelegateUnitTestFormLeftValueName, x());
  SettingsRegistry->WriteInteger(DelegateUnitTestFormTopValueName, y());
  SettingsRegistry->WriteInteger(DelegateUnitTestFormWidthValueName, width());
  SettingsRegistry->WriteInteger(DelegateUnitTestFormHeightValueName, height());
}

void TDelegateUnitTestForm::FormResize(QObject*) {
  PlaceComponents();
  // The 0 marks the status column, which takes the width that is left over and is set below.
  static constexpr int kWidths[kGridColumns] = {40, 80, 0, 60, 60, 80, 80};
  for (int i = 0; i < kGridColumns; ++i)
    if (kWidths[i] > 0) TestShowStringGrid->SetColWidths(i, kWidths[i]);
  const int gridWidth = TestShowStringGrid->width();
  // The fixed columns take 400 together and 32 more are held back. A grid 560 wide gives the
  // status column 128; below 532 it stays at 100, and the columns may then exceed the grid.
  TestShowStringGrid->SetColWidths(2, gridWidth >= 532 ? gridWidth - 432 : 100);
}

void TDelegateUnitTestForm::FormCloseQuery(QObject* sender, bool& canClose) {
  // An enabled Done button means that a run is on and has not been told to stop.
  if (DoneButton->isEnabled()) {
    // DoneButtonClick asks its question only for a sender that is not null, so the window stands
    // in when there is none.
    DoneButtonClick(sender ? sender : this);
    // A run that was told to stop still completes its pass, so the window usually stays open here.
    // Only a run paused by a silent line ends at once and reaches kDone, and then the question
    // about its results follows.
    canClose = TestState == kDone && ConfirmDiscardResults();
    return;
  }
  // Closing again during kFinishing also comes here. No results are waiting yet, so
  // ConfirmDiscardResults asks nothing, sets kStopped and thereby ends the run, and the window may
  // close.
  canClose = ConfirmDiscardResults();
}

void TDelegateUnitTestForm::FormClose(QObject*, CloseAction&) {
  if (!dm3_) return;
  Table& results = dm3_->DelegateUnitTestTable;
  try {
    // The results last only as long as the window is open. The table may have been closed
    // meanwhile, so it is opened before it is emptied.
    if (!results.Active()) results.Open();
    results.EmptyTable();
    results.FlushBuffers();
  } catch (const std::exception&) {
    // The table is copied empty at the next program start in any case.
  }
  // Stands outside the try block, so the table is closed even when emptying it failed.
  dm3_->CloseDelegateUnitTestTable();
}

void TDelegateUnitTestForm::PageControlChanging(int, bool& allowChange) {
  // A run goes on while the operator looks at the settings; the question
  // about its results comes once it is done.
  if (TestState == kRunning || TestState == kFinishing) {
    allowChange = true;
    return;
  }
  // Without waiting results this agrees at once. Otherwise the answer No keeps the present page.
  allowChange = ConfirmDiscardResults();
}

// ---------------------------------------------------------------------------
// The information fields

void TDelegateUnitTestForm::SetText(TScEdit* edit, const QString& text) {
  // The time field is shown again at every tick of a run, so the control is touched only when its
  // text really changes.
  if (edit->GetText() != text.toStdString()) edit->SetText(text.toStdString());
}

QString TDelegateUnitTestForm::TextOf(const TScEdit* edit) const { return QString::fromStdString(edit->GetText()); }

void TDelegateUnitTestForm::ShowUnitCount(int count) { SetText(ShowTestCountScEdit, Number(count)); }
void TDelegateUnitTestForm::ShowFailCount(int count) { SetText(ShowFailCountScEdit, Number(count)); }

void TDelegateUnitTestForm::ShowState(int state) {
  // The state is used as an index into StateTexts, so a value outside the four states leaves the
  // field as it is.
  if (state < 0 || state >= static_cast<int>(StateTexts.size())) return;
  SetText(ShowStateScEdit, StateTexts[static_cast<std::size_t>(state)]);
}

void TDelegateUnitTestForm::ShowRunningTime(std::uint32_t seconds) {
  // Shows the time left. The values are unsigned, so 70 seconds of a 60 second test would wrap to
  // a huge number without the clamp. ElapsedSeconds is checked as well because FinishTest passes
  // 0: after an overrun the field then shows 0, after a shorter run the full test time.
  const std::uint32_t left = ElapsedSeconds > TestTime || seconds > TestTime ? 0 : TestTime - seconds;
  SetText(ShowRunningTimeScEdit, timetexts::FormatDuration(static_cast<std::int32_t>(left)));
}

void TDelegateUnitTestForm::SetSettingsEnabled(bool on) {
  // TestTimeEdit is not in this list, so a new time can be entered during a run. ChooseNextUnit
  // compares with the new value from then on.
  for (QWidget* w : std::initializer_list<QWidget*>{TestWhatRadioGroup, TestHowRadioGroup, RetryCountUpDown,
                                                    ShowTryTimeoutScEditUpDown})
    w->setEnabled(on);
}

void TDelegateUnitTestForm::RepaintGrid() { TestShowStringGrid->Repaint(); }

// ---------------------------------------------------------------------------
// The unit list and the test time

void TDelegateUnitTestForm::TestWhatRadioGroupClick(QObject*) {
  // Builds the unit list anew from the seat table. ConfirmDiscardResults calls this too, because
  // fresh rows are how the results of the last run disappear from the grid.
  UnitCount = 0;
  Units.clear();
  const bool onlyPresent = TestWhatRadioGroup->ItemIndex() == 1;
  if (dm3_ && dm3_->SeatInfoWorkTable.Active()) {
    Table& seats = dm3_->SeatInfoWorkTable;
    const Bookmark kept = seats.GetBookmark();
    // The loop moves the cursor of a table shared with the rest of the program, so attached
    // controls are held still and the bookmark brings the cursor back.
    seats.DisableControls();
    try {
      for (seats.First(); !seats.Eof(); seats.Next()) {
        const qint64 unit = seats.FieldByName("DelegateUnitID").toLongLong();
        // Unit numbers are held in 32 bits. A seat without a unit (0 or less) or with a larger
        // number is left out, so a listed unit is never 0, and 0 can mean "none" in UnitUnderTest.
        if (unit <= 0 || unit > 0xFFFFFFFF) continue;
        if (onlyPresent && seats.FieldByName("IsPresent").toInt() == 0) continue;
        testunit row;
        row.SeatText = Number(seats.FieldByName("SeatNumber").toLongLong());
        row.Unit = static_cast<std::uint32_t>(unit);
        row.UnitText = Number(unit);
        row.StatusText = row.TimeText = row.BatteryText = kNotTested;
        row.GoodText = row.FailedText = Number(0);
        Units.push_back(row);
        ++UnitCount;
      }
      if (kept != kNoBookmark) seats.GotoBookmark(kept);
    } catch (const std::exception& error) {
      // The list holds the seats read so far; the table stays as it was.
      formkit::MessageBox(QString::fromLocal8Bit(error.what()), MSGBOX_ICON_STOP);
    }
    // Also reached after a caught exception, so it always pairs with the DisableControls above.
    seats.EnableControls();
  }
  // No row is current. The next step of ChooseNextUnit raises this to 0, the first row.
  CurrentUnit = -1;
  // Row 0 holds the titles, so 5 units need 6 rows. The minimum of 2 leaves one blank row under
  // the titles when no unit is listed.
  TestShowStringGrid->SetRowCount(std::max(2, UnitCount + 1));
  RepaintGrid();
  FailedUnitCount = 0;
  ShowFailCount(FailedUnitCount);
  ElapsedSeconds = 0;
  ShowRunningTime(0);
  // Needs the new UnitCount, on which the length of a contact test depends, and ElapsedSeconds
  // already at 0, from which it shows the time left.
  SetDefaultTestTime();
  StartButton->setEnabled(UnitCount >= 1);
  ShowUnitCount(UnitCount);
}

void TDelegateUnitTestForm::TestHowRadioGroupClick(QObject*) { SetDefaultTestTime(); }

void TDelegateUnitTestForm::ShowRetryCountScEditChange(QObject*) {
  // The length of a contact test depends on the retry count, so changing the count replaces a test
  // time typed before.
  if (TestHowRadioGroup) SetDefaultTestTime();
}

void TDelegateUnitTestForm::SetDefaultTestTime() {
  // BuildComponents ties the retry count to its UpDown before it makes TestTimeEdit, so a change
  // reported that early finds no edit to write to.
  if (!TestHowRadioGroup || !RetryCountUpDown || !TestTimeEdit) return;
  // A contact test gets 2 seconds per unit for each retry and one more try: 3 retries and 50 units
  // give (3 + 1) * 50 * 2 = 400 seconds. An empty list gives 0.
  if (TestHowRadioGroup->ItemIndex() == 1)
    TestTime = kDurabilityTestTime;
  else
    TestTime = static_cast<std::uint32_t>((RetryCountUpDown->Position() + 1) * UnitCount * 2);
  SetText(TestTimeEdit, timetexts::FormatDuration(static_cast<std::int32_t>(TestTime)));
  // The time field follows the new length at once.
  ShowRunningTime(ElapsedSeconds);
}

void TDelegateUnitTestForm::TestTimeEditKeyPress(QObject*, char32_t& key) {
  // Backspace, digits and the colon pass. Any other key is set to 0 below and so does not reach
  // the text.
  if (key == U'\b' || (key >= U'0' && key <= U'9') || key == U':') return;
  // Escape puts back the last accepted test time.
  if (key == 27) SetText(TestTimeEdit, timetexts::FormatDuration(static_cast<std::int32_t>(TestTime)));
  key = 0;
}

bool TDelegateUnitTestForm::TestTimeEditExit() {
  const std::int32_t seconds = timetexts::ParseDuration(TextOf(TestTimeEdit));
  // ParseDuration reports a text it cannot read as a negative number. TestTime then keeps its old
  // value, and false tells the edit that the exit is refused.
  if (seconds < 0) {
    formkit::MessageBox(LoadStr(strInvalidTimeText), MSGBOX_ICON_STOP);
    return false;
  }
  TestTime = static_cast<std::uint32_t>(seconds);
  // The accepted time is written back in the program's own format, so the field shows what was
  // understood.
  SetText(TestTimeEdit, timetexts::FormatDuration(seconds));
  ShowRunningTime(ElapsedSeconds);
  return true;
}

// ---------------------------------------------------------------------------
// The run

std::uint32_t TDelegateUnitTestForm::SecondsSinceStart() const {
  // Ticks are milliseconds, and the division drops the remainder: 2999 ticks count as 2 seconds.
  return (host_.ProgramClock().TickCount() - StartTick) / 1000;
}

void TDelegateUnitTestForm::SetRowTime(testunit& row) {
  // Both an answer and a miss store the time since the start, so a unit given up as lost keeps the
  // time of its last miss.
  row.Seconds = SecondsSinceStart();
  row.TimeText = timetexts::FormatDuration(static_cast<std::int32_t>(row.Seconds));
}

void TDelegateUnitTestForm::ResetUnitRows() {
  // Seat and unit number stay; everything a run fills in goes back to its starting value. A
  // leftover NoContactText would make ChooseNextUnit skip the unit for the whole run.
  for (testunit& row : Units) {
    row.StatusText = kNotTested;
    row.Seconds = 0;
    row.TimeText = timetexts::FormatDuration(0);
    row.StatusByte = 0;
    row.BatteryText = kNotTested;
    row.GoodContacts = row.FailedContacts = row.MissesInARow = 0;
    row.GoodText = row.FailedText = Number(0);
    row.MicrophoneOn = false;
  }
  RepaintGrid();
}

void TDelegateUnitTestForm::StartButtonClick(QObject*) {
  // Must come before the check of UnitCount, since discarding old results reads the seats again
  // and can change the count.
  if (!ConfirmDiscardResults()) return;
  if (UnitCount < 1) return;
  StartButton->setEnabled(false);
  DoneButton->setEnabled(true);
  ExportScMenuButton->setEnabled(false);
  PrintButton->setEnabled(false);
  SetSettingsEnabled(false);
  StartTick = host_.ProgramClock().TickCount();
  // A countdown left from an earlier run must not charge the first unit.
  TryCountdown = 0;
  UnitUnderTest = 0;
  ElapsedSeconds = 0;
  FailedUnitCount = 0;
  LinePaused = false;
  DisturbedTries = 0;
  ranOutOfUnits_ = false;
  // Gives the run its own number, by which TellAfterTheNotices recognises messages that belong to
  // an earlier run.
  ++run_;
  ShowFailCount(0);
  ResetUnitRows();
  // Set before the first key is sent, because HandleUnitReply drops answers in any state but
  // kRunning and kFinishing, and an answer can come during the send.
  TestState = kRunning;
  ShowState(kRunning);
  TestNextUnit(true);
}

void TDelegateUnitTestForm::DoneButtonClick(QObject* sender) {
  // A null sender stops the run without asking.
  if (sender &&
      formkit::MessageBox(LoadStr(strUnitTestStopAnyway), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1) != kModalYes)
    return;
  // The disabled button is itself the stop request: ChooseNextUnit reads it at the end of the
  // list. Until then the units left in the pass still get their turn.
  DoneButton->setEnabled(false);
  TestState = kFinishing;
  ShowState(kFinishing);
  // Without the central unit the pass cannot be completed: the run ends now,
  // and the units it could not ask are told as not tested.
  if (LinePaused) FinishTest();
}

bool TDelegateUnitTestForm::ChooseNextUnit(bool restart) {
  // Running out of time does not end the run here. It changes the state, and the pass goes on to
  // the end of the list so that the units after this one are not passed over.
  if (ElapsedSeconds >= TestTime) {
    TestState = kFinishing;
    ShowState(kFinishing);
  }
  if (Units.empty()) {
    FinishTest();
    return false;
  }
  if (restart) CurrentUnit = -1;
  // At most one full pass over the list: a list of lost units (or of units
  // left out) ends the run.
  for (std::size_t step = 0; step <= Units.size(); ++step) {
    // At the end of the list the run ends if the time is up, every unit is lost or Done was
    // pressed. Otherwise the next pass begins with the first row.
    if (++CurrentUnit >= UnitCount) {
      if (ElapsedSeconds >= TestTime || FailedUnitCount >= UnitCount || !DoneButton->isEnabled()) {
        FinishTest();
        return false;
      }
      CurrentUnit = 0;
    }
    testunit& row = Units[static_cast<std::size_t>(CurrentUnit)];
    // A unit given up as lost is not asked again in this run.
    if (row.StatusText == NoContactText) continue;
    // A key on a unit whose microphone is on switches the microphone off: the
    // speaker keeps the floor and the unit is left out of this turn.
    row.MicrophoneOn = MicrophoneOnAt(row.Unit);
    if (!row.MicrophoneOn) {
      // The unit was left out before and is asked now, so its microphone status no longer holds.
      if (row.StatusText == MicrophoneOnText) row.StatusText = kNotTested;
      return true;
    }
    // A unit that has already answered keeps ContactText, because FinishTest counts it as passed
    // by that text.
    if (row.StatusText != ContactText) row.StatusText = MicrophoneOnText;
    RepaintGrid();
  }
  // Every unit is lost or has its microphone on. The flag keeps FinishTest from reporting a run
  // that was stopped early, although test time may be left.
  ranOutOfUnits_ = true;
  FinishTest();
  return false;
}

bool TDelegateUnitTestForm::MicrophoneOnAt(std::uint32_t unit) const {
  ConferenceVerbs* engine = host_.ConferenceEngine();
  if (!engine) return false;
  for (int channel = 1; channel <= 4; ++channel) {  // the three channels and the platform
    // Starts at 0, which no listed unit has, so a channel for which nothing is filled in does not
    // match.
    std::uint32_t holder = 0;
    std::int32_t tenthsLeft = 0;
    engine->ChannelState(channel, holder, tenthsLeft);
    if (holder == unit) return true;
  }
  return false;
}

void TDelegateUnitTestForm::TestNextUnit(bool restart) {
  // Each answer that comes while the key is being sent is handled here, in
  // turn, rather than by a call inside the send: a long run never nests.
  for (;;) {
    // While the next unit is being chosen none is under test, so HandleUnitReply drops a late
    // answer from the previous one.
    UnitUnderTest = 0;
    if (!ChooseNextUnit(restart)) return;
    // The restart holds for the first turn only; otherwise the loop would ask the first unit again
    // and again.
    restart = false;
    // True means that the answer came during the send and is already recorded, so the loop goes
    // on. With false the loop ends, and HandleUnitReply or HandlePeriodicTick continues the run
    // later.
    if (!AskCurrentUnit()) return;
  }
}

bool TDelegateUnitTestForm::AskCurrentUnit() {
  const std::uint32_t asked = Units[static_cast<std::size_t>(CurrentUnit)].Unit;
  UnitUnderTest = asked;
  pendingReply_ = false;
  ConferenceVerbs* engine = host_.ConferenceEngine();
  // Remembered so that TryDisturbedByTheLine can tell whether a poll of the central unit went
  // unanswered during this try.
  pollsUnansweredAtKey_ = engine ? engine->CentralUnitPollsUnanswered() : 0;
  // While this is set, HandleUnitReply only stores the answer, and it is recorded below after the
  // send has returned.
  sending_ = true;
  // The unit's request key is pressed from the central unit: a unit in
  // contact answers at the next request poll. A refusal (an engine that is
  // stopped or gone) is no answer: the try times out as a miss.
  if (engine) engine->SendUnitKey(asked, 0);
  sending_ = false;
  // The state may have changed while the key was being sent. A run that has ended must not start a
  // new countdown.
  if (TestState != kRunning && TestState != kFinishing) return false;
  // With a timeout of 4 the ticks count 3, 2, 1, 0, and the fourth makes the try a miss. An answer
  // that is already pending sets this back to 0 in RecordAnswer.
  TryCountdown = ShowTryTimeoutScEditUpDown->Position();
  if (!pendingReply_) return false;
  pendingReply_ = false;
  return RecordAnswer(pendingStatus_);
}

bool TDelegateUnitTestForm::RecordAnswer(std::int32_t status) {
  if (CurrentUnit < 0 || CurrentUnit >= static_cast<int>(Units.size())) return false;
  testunit& row = Units[static_cast<std::size_t>(CurrentUnit)];
  // The try is over: no countdown may run on into the next one.
  TryCountdown = 0;
  SetRowTime(row);
  row.StatusText = ContactText;
  row.StatusByte = status;
  // The battery text is derived from the same status byte that proves the contact.
  row.BatteryText = timetexts::FormatBatteryVoltage(status);
  row.GoodText = Number(++row.GoodContacts);
  // One answer starts the count towards a lost unit anew. FailedContacts keeps the total, so the
  // unit can still end as passed with a warning.
  row.MissesInARow = 0;
  // An answer comes through the central unit: it answers again.
  if (LinePaused) EndLinePause();
  RepaintGrid();
  return true;
}

void TDelegateUnitTestForm::HandleUnitReply(std::int32_t unit, std::int32_t status) {
  if (TestState != kRunning && TestState != kFinishing) return;
  // Drops answers from other units and those that come between two tries. The test for 0 is needed
  // because UnitUnderTest is 0 then, and a unit number of 0 would match it.
  if (unit <= 0 || static_cast<std::uint32_t>(unit) != UnitUnderTest) return;
  // Not a status byte: no answer a unit gives.
  if (status < 0 || status > 255) return;
  if (sending_) {
    pendingReply_ = true;
    pendingStatus_ = status;
    return;
  }
  if (!RecordAnswer(status)) return;
  TestNextUnit(false);
}

void TDelegateUnitTestForm::HandlePeriodicTick() {
  if (TestState != kRunning && TestState != kFinishing) return;
  // Kept up to date during a pause as well, so waiting for the line uses up test time.
  ElapsedSeconds = SecondsSinceStart();
  ShowRunningTime(ElapsedSeconds);
  if (LinePaused) {
    WaitForTheLine();
    return;
  }
  // A countdown of 0 means that no try is waiting. From 1 this tick brings it to 0, and the try
  // has failed.
  if (TryCountdown <= 0 || --TryCountdown > 0) return;
  if (CurrentUnit < 0 || CurrentUnit >= static_cast<int>(Units.size())) return;
  if (TryDisturbedByTheLine()) {
    // Not the unit's miss: it is asked again once the central unit answers.
    ++DisturbedTries;
    // UnitUnderTest stays set during the pause, so a late answer from this unit still counts and
    // ends the pause through RecordAnswer.
    LinePaused = true;
    // Only the text changes. TestState stays as it was, and EndLinePause shows it again.
    SetText(ShowStateScEdit, LoadStr(strUnitTestStateLineSilent));
    return;
  }
  testunit& row = Units[static_cast<std::size_t>(CurrentUnit)];
  row.FailedText = Number(++row.FailedContacts);
  SetRowTime(row);
  // With a retry count of 3 the third miss in a row marks the unit as lost. The test of the status
  // keeps a unit from being counted twice in FailedUnitCount.
  if (++row.MissesInARow >= RetryCountUpDown->Position() && row.StatusText != NoContactText) {
    row.StatusText = NoContactText;
    ++FailedUnitCount;
    ShowFailCount(FailedUnitCount);
  }
  RepaintGrid();
  TestNextUnit(false);
}

bool TDelegateUnitTestForm::TryDisturbedByTheLine() const {
  ConferenceVerbs* engine = host_.ConferenceEngine();
  // The poll count also reveals a silence that began and ended within the try, when the central
  // unit already answers again. Without an engine nothing counts as disturbed, and the try is an
  // ordinary miss.
  return engine && (!engine->CentralUnitAnswers() || engine->CentralUnitPollsUnanswered() != pollsUnansweredAtKey_);
}

void TDelegateUnitTestForm::WaitForTheLine() {
  ConferenceVerbs* engine = host_.ConferenceEngine();
  // Waits as long as the central unit is silent. If the engine is gone the wait ends too: the unit
  // is asked again and the try runs out as a miss.
  if (engine && !engine->CentralUnitAnswers()) return;
  EndLinePause();
  if (CurrentUnit < 0 || CurrentUnit >= static_cast<int>(Units.size())) return;
  // CurrentUnit has not moved, so the same unit gets its spoiled try again. The run moves on from
  // here only if the answer came during the send.
  if (AskCurrentUnit()) TestNextUnit(false);
}

void TDelegateUnitTestForm::EndLinePause() {
  LinePaused = false;
  ShowState(TestState);
}

void TDelegateUnitTestForm::TellAfterTheNotices(const QString& text, int icon) {
  // The box may open much later, so the run number is captured by value. The message is dropped if
  // a new run has started or the results were discarded, which sets kStopped.
  OpenAfterTheNotices(this, [this, run = run_, text, icon] {
    if (run == run_ && TestState == kDone) formkit::MessageBox(text, icon);
  });
}

void TDelegateUnitTestForm::FinishTest() {
  DoneButton->setEnabled(false);
  TestState = kDone;
  ShowState(kDone);
  UnitUnderTest = 0;
  TryCountdown = 0;
  // Read from the clock, since ElapsedSeconds is only as fresh as the last tick.
  const std::uint32_t total = SecondsSinceStart();
  ShowRunningTime(0);
  LostUnitCount = 0;
  WarnedUnitCount = 0;
  NotTestedUnitCount = 0;
  int leftOutForMicrophone = 0;
  const bool durability = TestHowRadioGroup->ItemIndex() == 1;
  const QString totalText = timetexts::FormatDuration(static_cast<std::int32_t>(total));
  for (testunit& row : Units) {
    // The unit answered and was not given up afterwards. Misses below the retry limit turn the
    // result into a pass with a warning.
    if (row.StatusText == ContactText) {
      if (row.FailedContacts > 0) ++WarnedUnitCount;
      row.TimeText = totalText;
      // From here on StatusText holds a result and no longer one of the texts the run compares
      // with.
      row.StatusText = durability               ? LoadStr(strUnitTestWholeRunTime)
                       : row.FailedContacts > 0 ? LoadStr(strUnitTestPassedWithWarning)
                                                : LoadStr(strUnitTestPassed);
    } else if (row.GoodContacts == 0 && row.FailedContacts == 0 && (row.MicrophoneOn || LinePaused)) {
      // Never asked: left out for its microphone, or not reached without the line.
      ++NotTestedUnitCount;
      if (row.MicrophoneOn) ++leftOutForMicrophone;
      row.StatusText = LoadStr(row.MicrophoneOn ? strUnitTestNotTestedMicrophone : strUnitTestNotTestedLine);
    } else {
      // Takes the units given up, and also those that were asked without ever answering but had
      // not reached the limit, such as 2 misses with a retry count of 3 when the time ran out.
      ++LostUnitCount;
      ++WarnedUnitCount;
      row.StatusText = durability ? LoadStr(strUnitTestPartOfRunningTime) : LoadStr(strUnitTestFailed);
    }
  }
  // Print and export read these rows, so they are written after the final texts are set and before
  // the two buttons are enabled.
  WriteResultRows();
  RepaintGrid();
  StartButton->setEnabled(UnitCount >= 1);
  ExportScMenuButton->setEnabled(true);
  PrintButton->setEnabled(true);
  SetSettingsEnabled(true);

  // Only a run that tested every unit it was given passes; a unit left out
  // is counted, never taken for one that answered.
  const QString paragraph = QStringLiteral("\r\n\r\n");
  // The loaded text serves as a printf format and has to take two integers: first the units not
  // tested, then all units.
  auto notTested = [this](int id) {
    return QString::asprintf(LoadStr(id).toUtf8().constData(), NotTestedUnitCount, UnitCount);
  };
  if (LostUnitCount > 0) {
    SummaryText = LoadStr(durability ? strUnitTestEnduranceFailed : strUnitTestContactFailed);
    if (NotTestedUnitCount > 0) SummaryText += paragraph + notTested(strUnitTestSomeNotTested);
  } else if (NotTestedUnitCount > 0) {
    SummaryText = notTested(durability ? strUnitTestEnduranceIncomplete : strUnitTestContactIncomplete);
  } else if (durability) {
    SummaryText = LoadStr(strUnitTestEndurancePassed);
  } else {
    SummaryText = LoadStr(WarnedUnitCount > 0 ? strUnitTestContactPassedWithMisses : strUnitTestContactPassed);
  }
  // Stopped early means that time was left, not every unit was lost and there were still units to
  // ask.
  if (total < TestTime && FailedUnitCount != UnitCount && !ranOutOfUnits_)
    SummaryText += paragraph + LoadStr(strUnitTestStoppedEarly);
  // The tries the central unit spoiled were made again, unless it was still
  // silent when the run ended.
  if (LinePaused)
    SummaryText += paragraph + LoadStr(strUnitTestLineSilentAtEnd);
  else if (DisturbedTries > 0)
    SummaryText += paragraph + LoadStr(strUnitTestLineWasSilent);
  if (leftOutForMicrophone > 0) SummaryText += paragraph + LoadStr(strUnitTestMicrophonesLeftOut);
  // Cleared only now, because the judging of the rows and the summary both depend on whether the
  // line was silent at the end.
  LinePaused = false;
  TellAfterTheNotices(SummaryText + QStringLiteral("\r\n\r\n") + LoadStr(strUnitTestBatteryWarning),
                      MSGBOX_ICON_INFORMATION);
}

void TDelegateUnitTestForm::WriteResultRows() {
  if (!dm3_) return;
  Table& results = dm3_->DelegateUnitTestTable;
  try {
    if (!results.Active()) results.Open();
    // Removes the rows of an earlier run, so the table holds one run at a time.
    results.EmptyTable();
    for (const testunit& row : Units) {
      results.Append();
      results.SetFieldValue("SeatNumber", row.SeatText.toLongLong());
      results.SetFieldValue("DelegateUnitID", row.UnitText.toLongLong());
      results.SetFieldValue("Status", row.StatusText);
      results.SetFieldValue("RunningTime", row.TimeText);
      results.SetFieldValue("BatteryLevel", row.BatteryText);
      results.SetFieldValue("GoodContactCount", row.GoodText.toLongLong());
      results.SetFieldValue("FailedContactCount", row.FailedText.toLongLong());
      results.Post();
    }
    results.First();
  } catch (const std::exception& error) {
    // An error between Append and Post leaves a half-filled row open. Cancel drops it, and the
    // rows already posted stay.
    if (results.Active() && results.GetState() != Table::State::Browse) results.Cancel();
    // The message waits its turn instead of opening here, so FinishTest can first enable the
    // buttons and build the summary.
    TellAfterTheNotices(QString::fromLocal8Bit(error.what()), MSGBOX_ICON_STOP);
  }
}

bool TDelegateUnitTestForm::ConfirmDiscardResults() {
  // An enabled button means that a finished run has results which have not been discarded.
  if (PrintButton->isEnabled() || ExportScMenuButton->isEnabled()) {
    if (formkit::MessageBox(LoadStr(strUnitTestDiscardResults), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1) !=
        kModalYes)
      return false;
    // Reads the units anew, which clears the old results from the grid and also sets the test time
    // back to its default.
    TestWhatRadioGroupClick(nullptr);
  }
  PrintButton->setEnabled(false);
  ExportScMenuButton->setEnabled(false);
  // Besides resetting the display, this makes TellAfterTheNotices drop messages of the discarded
  // run that have not opened yet.
  TestState = kStopped;
  ShowState(kStopped);
  return true;
}

// ---------------------------------------------------------------------------
// The grid

DrawGridCell TDelegateUnitTestForm::TestShowStringGridDrawCell(int column, int row) const {
  if (column < 0 || column >= kGridColumns || row < 0) return {};
  if (row == 0) return {ColumnTitles[static_cast<std::size_t>(column)], Qt::AlignCenter};
  // The grid has at least two rows, so with an empty list the row under the titles has no unit and
  // stays blank.
  if (UnitCount <= 0 || row > static_cast<int>(Units.size())) return {};
  const testunit& u = Units[static_cast<std::size_t>(row - 1)];
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
  switch (column) {
    case 0: return {u.SeatText, Qt::AlignCenter};
    case 1: return {QStringLiteral("  ") + u.UnitText, left};
    case 2: return {QStringLiteral("  ") + u.StatusText, left};
    case 3: return {u.TimeText, Qt::AlignCenter};
    case 4: return {u.BatteryText, Qt::AlignCenter};
    case 5: return {u.GoodText, Qt::AlignCenter};
    // Column 6, the failed contacts; other values were turned away at the top.
    default: return {u.FailedText, Qt::AlignCenter};
  }
}

// ---------------------------------------------------------------------------
// Print and export

reports::TDelegateUnitTestHeader TDelegateUnitTestForm::ReportHeader() const {
  reports::TDelegateUnitTestHeader h;
  auto item = [](const TScRadioGroup* group) {
    const int i = group->ItemIndex();
    // A group with nothing chosen has no valid index and gives an empty text.
    return i >= 0 && i < static_cast<int>(group->Items().size())
               ? QString::fromStdString(group->Items()[static_cast<std::size_t>(i)])
               : QString();
  };
  h.Tested = item(TestWhatRadioGroup);
  h.TestType = item(TestHowRadioGroup);
  // The time of the last tick, so it can lie slightly below the total that FinishTest measured.
  h.ElapsedSeconds = static_cast<std::int32_t>(ElapsedSeconds);
  h.TestTime = TextOf(TestTimeEdit);
  h.RetryCount = TextOf(ShowRetryCountScEdit);
  h.TryTimeout = TextOf(ShowTryTimeoutScEdit);
  h.TestCount = TextOf(ShowTestCountScEdit);
  h.FailCount = TextOf(ShowFailCountScEdit);
  h.Summary = SummaryText;
  return h;
}

reports::DelegateUnitTestReportInput TDelegateUnitTestForm::ReportInput() const {
  // Without run-time tables the report gets a null table.
  return {dm3_ ? &dm3_->DelegateUnitTestTable : nullptr};
}

void TDelegateUnitTestForm::PrintButtonClick(QObject*) {
  Table* results = ReportInput().results;
  Bookmark kept = kNoBookmark;
  if (results && results->Active()) {
    // The report may move the cursor of the results table, so attached controls are held still and
    // the position is kept for afterwards.
    results->DisableControls();
    kept = results->GetBookmark();
  }
  reports::ReportAction action;
  action.Owner = this;
  try {
    // The rows come from the results table, while the callback fills the header from the fields
    // and choices shown in the window.
    reports::RunReportAction<reports::TDelegateUnitTestReport>(
        action, reports::DelegateUnitTestReport, ReportInput(),
        [this](reports::TDelegateUnitTestReport& report) { report.Header = ReportHeader(); });
  } catch (const std::exception& error) {
    formkit::MessageBox(QString::fromLocal8Bit(error.what()), MSGBOX_ICON_STOP);
  }
  // Checked again, because the table must still be open for the cursor to be put back.
  if (results && results->Active()) {
    if (kept != kNoBookmark) results->GotoBookmark(kept);
    results->EnableControls();
  }
}

void TDelegateUnitTestForm::Export(bool excel) {
  reports::ReportAction action;
  action.Export = true;
  action.Owner = this;
  action.SaveTitle = Caption();
  // The same flag picks the file filter here and the single format below, so the offered extension
  // and the written format agree.
  action.SaveFilter = excel ? QStringLiteral("Excel (*.XLS)|*.XLS") : QStringLiteral("Rich Text (*.RTF)|*.RTF");
  action.Formats = {excel ? reports::ReportFormat::Excel : reports::ReportFormat::RTF};
  try {
    reports::RunReportAction<reports::TDelegateUnitTestReport>(
        action, reports::DelegateUnitTestReport, ReportInput(),
        [this](reports::TDelegateUnitTestReport& report) { report.Header = ReportHeader(); });
  } catch (const std::exception& error) {
    formkit::MessageBox(QString::fromLocal8Bit(error.what()), MSGBOX_ICON_STOP);
  }
}

void TDelegateUnitTestForm::AsRTFMenuClick(QObject*) { Export(false); }
void TDelegateUnitTestForm::AsExcelMenuClick(QObject*) { Export(true); }

}  // namespace vandrel
