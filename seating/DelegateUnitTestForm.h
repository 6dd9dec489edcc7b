#pragma once

// TDelegateUnitTestForm: the delegate unit test. The window asks one unit
// after another, through the conference engine, to answer; counts answers
// and misses per unit; declares a unit lost after the retry count of misses
// in a row; and ends with a verdict per unit, a summary, and the results in
// DelegateUnitTest.DB for the report to print or export.
//
// The main window hands the window the engine's unit replies
// (HandleUnitReply) and calls HandlePeriodicTick once a second; both act
// only while a run is under way (TestState 1 or 2).
//
// The test changes nothing in the hall and blames a unit only for its own
// silence: a unit whose microphone is on is left out of its turn (a key on
// it would switch the microphone off), and a try during which the central
// unit itself left a poll unanswered is the line's, not the unit's: the run
// waits for the central unit and asks that unit again.

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/Form.h"
#include "seating/SeatingHost.h"
#include "seating/UnitTestControls.h"

class QLabel;

namespace vandrel {

class TDM3;

namespace reports {
struct TDelegateUnitTestHeader;
struct DelegateUnitTestReportInput;
}  // namespace reports

class Label;
class MenuItem;
class PopupMenu;
class TScButtonWidget;
class TScEdit;
class TScMenuButtonWidget;
class TScPageControlWidget;
class TScRadioGroup;
class TScTabSheetWidget;

class TDelegateUnitTestForm : public Form {
 public:
  // One tested unit: the texts are what the grid and the results table show.
  struct testunit {
    QString SeatText;
    std::uint32_t Unit = 0;
    QString UnitText;
    QString StatusText;
    std::uint32_t Seconds = 0;  // from Start to the unit's last answer or miss
    QString TimeText;
    int StatusByte = 0;
    QString BatteryText;
    int GoodContacts = 0;
    QString GoodText;
    int FailedContacts = 0;
    QString FailedText;
    int MissesInARow = 0;
    // Left out at its last turn: its microphone was on.
    bool MicrophoneOn = false;
  };

  enum : int { kStopped = 0, kRunning = 1, kFinishing = 2, kDone = 3 };

  // The window of the main window (owner); host gives the engine and the
  // clock, runTimeTables the seats it tests and the table its results go to
  // (none: no unit to test, no results kept). Sets the engine's unit-test
  // flag until the window is destroyed.
  TDelegateUnitTestForm(QWidget* owner, SeatingHost& host, TDM3* runTimeTables);
  ~TDelegateUnitTestForm() override;

  // ---- The main window's calls ----
  // An answer of a unit with its status byte: counts only for the unit
  // being asked, while a run is under way; other replies are ignored.
  void HandleUnitReply(std::int32_t unit, std::int32_t status);
  // Once a second: the running time, and the try's countdown, which on
  // reaching 0 charges the unit a miss and asks the next one.
  void HandlePeriodicTick();

  // ---- Operations ----
  // Chooses and asks the next unit, or ends the run (restart: the first unit).
  void TestNextUnit(bool restart);
  void ShowUnitCount(int count);
  void ShowFailCount(int count);
  void ShowState(int state);
  void ShowRunningTime(std::uint32_t seconds);
  void ResetUnitRows();
  void FinishTest();
  // Asks whether results may be discarded (when there are any); true when
  // the state may go back to 0.
  bool ConfirmDiscardResults();
  void SetDefaultTestTime();
  // The draw handler's cell: titles in row 0, unit row - 1 below.
  DrawGridCell TestShowStringGridDrawCell(int column, int row) const;

  // ---- State ----
  std::vector<testunit> Units;
  // The row of the current try (an index into Units; -1 before the first).
  int CurrentUnit = -1;
  int UnitCount = 0;
  int TestState = kStopped;
  std::uint32_t TestTime = 0;
  std::uint32_t ElapsedSeconds = 0;
  int FailedUnitCount = 0;
  std::uint32_t UnitUnderTest = 0;
  std::uint32_t StartTick = 0;
  int TryCountdown = 0;
  int LostUnitCount = 0;
  int WarnedUnitCount = 0;
  // At the end: units never asked, for a live microphone or a silent line.
  int NotTestedUnitCount = 0;
  // The run waits for the central unit, which left a poll of the current
  // try unanswered; the tries it spoiled, all run long.
  bool LinePaused = false;
  int DisturbedTries = 0;
  QString ContactText;
  QString NoContactText;
  QString MicrophoneOnText;
  QString SummaryText;
  std::array<QString, 4> StateTexts;
  std::array<QString, 7> ColumnTitles;

  // ---- Components ----
  TScPageControlWidget* PageControl = nullptr;
  TScTabSheetWidget* ControlTabSheet = nullptr;
  TScTabSheetWidget* SettingsTabSheet = nullptr;
  TScButtonWidget* StartButton = nullptr;
  TScButtonWidget* DoneButton = nullptr;
  TScButtonWidget* PrintButton = nullptr;
  TScMenuButtonWidget* ExportScMenuButton = nullptr;
  PopupMenu* PrintPopupMenu = nullptr;
  MenuItem* AsRTFMenu = nullptr;
  MenuItem* AsExcelMenu = nullptr;
  TScEdit* ShowTestCountScEdit = nullptr;
  TScEdit* ShowFailCountScEdit = nullptr;
  TScEdit* ShowStateScEdit = nullptr;
  TScEdit* ShowRunningTimeScEdit = nullptr;
  TScRadioGroup* TestWhatRadioGroup = nullptr;
  TScRadioGroup* TestHowRadioGroup = nullptr;
  TScEdit* ShowRetryCountScEdit = nullptr;
  UpDown* RetryCountUpDown = nullptr;
  TScEdit* ShowTryTimeoutScEdit = nullptr;
  UpDown* ShowTryTimeoutScEditUpDown = nullptr;
  CheckedExitEdit* TestTimeEdit = nullptr;
  DrawGrid* TestShowStringGrid = nullptr;
  // The one label with an Alt letter: it takes the focus to the retry count.
  QLabel* RetryLabel = nullptr;
  Label* UnitsLabel = nullptr;
  Label* FailedLabel = nullptr;
  Label* StateLabel = nullptr;
  Label* TimeLabel = nullptr;
  Label* TestTimeLabel = nullptr;
  Label* TimeoutLabel = nullptr;

  // ---- Handlers ----
  void FormShow(QObject* sender);
  void FormHide(QObject* sender);
  void FormResize(QObject* sender);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void FormClose(QObject* sender, CloseAction& action);
  void PageControlChanging(int newIndex, bool& allowChange);
  void StartButtonClick(QObject* sender);
  void DoneButtonClick(QObject* sender);
  void PrintButtonClick(QObject* sender);
  void AsRTFMenuClick(QObject* sender);
  void AsExcelMenuClick(QObject* sender);
  void TestWhatRadioGroupClick(QObject* sender);
  void TestHowRadioGroupClick(QObject* sender);
  void ShowRetryCountScEditChange(QObject* sender);
  // Leaving the test-time field: false (after string 67) keeps the focus in it.
  bool TestTimeEditExit();
  void TestTimeEditKeyPress(QObject* sender, char32_t& key);

 private:
  void BuildComponents();
  void PlaceComponents();
  void ReadGeometry();
  void SetText(TScEdit* edit, const QString& text);
  QString TextOf(const TScEdit* edit) const;
  void SetSettingsEnabled(bool on);
  void WriteResultRows();
  void RepaintGrid();
  std::uint32_t SecondsSinceStart() const;
  void SetRowTime(testunit& row);
  void Export(bool excel);
  reports::TDelegateUnitTestHeader ReportHeader() const;
  // The results the report lists.
  reports::DelegateUnitTestReportInput ReportInput() const;

  // Bookkeeping of an answer on the current row; false when there is no row.
  bool RecordAnswer(std::int32_t status);
  // Moves CurrentUnit to the next unit to ask (or the first, restart); false
  // when the run ended instead (FinishTest has run) or nobody is left.
  bool ChooseNextUnit(bool restart);
  // Sends the key to the unit at CurrentUnit and starts its try; true when
  // its answer came during the send and was counted (the next may be asked).
  bool AskCurrentUnit();
  // Whether the unit holds a speaking channel or the platform.
  bool MicrophoneOnAt(std::uint32_t unit) const;
  // Whether the central unit left a poll unanswered since the try's key.
  bool TryDisturbedByTheLine() const;
  // A tick while the run waits for the central unit: the try is made again
  // once it answers.
  void WaitForTheLine();
  void EndLinePause();
  // A box the run's end opens, once the engine's calls being delivered are
  // through (the run ends from the tick or from a unit's answer).
  void TellAfterTheNotices(const QString& text, int icon);

  SeatingHost& host_;
  TDM3* dm3_ = nullptr;
  // Set while SendUnitKey waits (processing events): an answer of the unit
  // asked is kept and handled once the send returns.
  bool sending_ = false;
  bool pendingReply_ = false;
  std::int32_t pendingStatus_ = 0;
  // The central unit's unanswered polls when the current try's key went out.
  std::uint64_t pollsUnansweredAtKey_ = 0;
  // The run ended with every unit left lost or left out, not by the time or Done.
  bool ranOutOfUnits_ = false;
  // Counts the runs: a box of an earlier run's end does not open in a later one.
  int run_ = 0;
  // Raised while the window sets its own radio groups.
  int settingUp_ = 0;
};

// The window while it is open, null otherwise.
extern TDelegateUnitTestForm* DelegateUnitTestForm;

}  // namespace vandrel
