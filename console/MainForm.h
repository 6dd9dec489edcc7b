#pragma once

// TMainForm: the operator's main window. Its constructor is the second half
// of the program's start-up: hooks, event log, splash, folders and databases,
// the settings and the controls they decide; the central unit's session is
// started from one marked place (StartCentralUnitSession). The tabs are named
// pages that their own parts of the window fill.

#include <QDateTime>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "console/CentralUnitSession.h"
#include "console/MainFormHosts.h"
#include "console/MainFormSettings.h"
#include "platform/forms/Form.h"
#include "platform/os/CriticalSection.h"

class QMenu;
class QResizeEvent;

namespace vandrel {

class Application;
class ConferenceController;
class DatabaseFolders;
class MainMenu;
class ProgramWindows;
class MenuItem;
class TDM1;
class TFsFileOperation;
class TableSession;
class TScButtonWidget;
class TScDBGrid;
struct TScGridColumn;
class Canvas;
struct Rect;
class TScGroupBox;
class TScMenuButtonWidget;
class TScNumericEdit;
class TScToolButtonWidget;
class PopupMenu;
class TScComboBoxWidgetBase;
class TScDBGridWidget;
class TScEdit;
class TScLabelWidget;
class TScPageControlWidget;
class TScPanel;
class TScRadioGroup;
class TScStatusBarWidget;
class TScStatusPaneWidget;
class TScTabSheetWidget;
class TScToolbarButtonWidget;
class TScToolbarWidget;
class Timer;
template <class S>
class TScComboWidgetOf;
class TScComboBox;
using TScComboBoxWidget = TScComboWidgetOf<TScComboBox>;

// What the window takes from its surroundings beyond the settings key.
struct MainFormSetup {
  // Sound outputs the program may play the warning on; the program drives
  // none, so the engine beeps.
  int waveDeviceCount = 0;
  // Printers there are; -1 asks the system.
  int printerCount = -1;
  // The data root, the database list and the open database (DM1); off for a
  // window without databases.
  bool openDatabases = true;
  // The central unit's session (the port ComPortNum, the engine, the
  // start-up query); off: no central unit and no engine (window tests).
  bool centralUnitSession = true;
  // Where the databases live (empty: the system's folders).
  std::filesystem::path programFolder, appDataFolder, personalFolder;
};

class TMainForm : public Form {
 public:
  // The window's designed position and size: the defaults of its stored ones.
  static constexpr int kDesignedLeft = 0, kDesignedTop = 0, kDesignedWidth = 1024, kDesignedHeight = 740;
  // The start-up's parts the splash counts: this window's steps and the
  // windows and data modules made after it.
  static constexpr int kStartupParts = 13;
  static constexpr int kTimerInterval = 100;
  // Below these a stored size is not taken; a stored place shows at least
  // kMinimumVisible pixels of the window on some screen, or is not taken.
  static constexpr int kMinimumWidth = 320, kMinimumHeight = 240, kMinimumVisible = 50;

  explicit TMainForm(QWidget* owner = nullptr, MainFormSetup setup = {});
  ~TMainForm() override;

  const MainFormSettings& Settings() const { return settings_; }

  // ---- The central unit's session ----
  // The one place the engine's start-up sequence is called from (the port,
  // the engine, the start-up query); it runs after the settings were read.
  // Until the session is wired in it finds no central unit.
  void StartCentralUnitSession();
  // The session's two steps around the settings dialog: hand the central
  // unit back as it was found, and query it again (a CU_QUERY_ result).
  // Until the session is wired in there is nothing to hand back and the
  // query finds no central unit.
  void RestoreCentralUnit();
  int QueryCentralUnit();
  // The running engine, once the session has one and has handed it the
  // stored settings (null before and after): the controls follow it.
  void AttachEngine(ConferenceController* engine);
  ConferenceController* Engine() const { return engine_; }
  int CentralUnitStatus = CU_QUERY_NO_CONTACT;

  // ---- Settings handed to the controls ----
  // The controls the settings decide: the vote type selector shows the
  // engine's vote type (the stored one while no engine runs), the reply list
  // shows only with reply function 0, the result views take their stored
  // choices. Their change handlers keep still meanwhile.
  void ApplySettingsToControls();
  // The stored result-view choices the voting tab returns to.
  int ResultViewDuringIndex = 0;
  int ResultViewAfterIndex = 0;

  // ---- Window state (hooks, menus, the central unit's controls) ----
  void EnableCentralUnitControls();
  void DisableCentralUnitControls();
  void ApplicationMessage(int message, std::intptr_t wParam, std::intptr_t lParam, bool& handled);
  void HandleApplicationException(QObject* sender, std::exception_ptr error);
  void FormActivate(QObject* sender);
  void FormShow(QObject* sender);
  void ExitMenuClick(QObject* sender);
  void CloseButtonClick(QObject* sender);
  void SoftwareStatusMenuClick(QObject* sender);
  void ConfigureMenuClick(QObject* sender);
  // Asked before every protected command; true when no password is set.
  // The operator password's dialog is wired in here; until then a set
  // password refuses.
  bool AskOperatorPassword();
  void AboutMenuClick(QObject* sender);
  void UserInformationMenuClick(QObject* sender);
  void ManageDatabaseMenuClick(QObject* sender);
  void EditSeatingListMenuClick(QObject* sender);
  void ControlRollCallMenuClick(QObject* sender);
  void TeleconferenceMenuClick(QObject* sender);
  void VoteControlVoteTypeRadioGroupClick(QObject* sender);
  void SpeakerListTabSheetResize(QObject* sender);
  void ConferenceStatusBarResize(QObject* sender);
  void ConferenceControlPanelResize(QObject* sender);
  void MainFormTimerTimer(QObject* sender);

  // The desktop session is ending (SIGTERM): the window closes without
  // questions, and only when the settings allow the session to end it.
  void SessionEndRequested();
  // The operator's close box (also Ctrl+C on the terminal).
  void CloseBoxClicked();

  // Whether the window may close: the close rules' decision, then (unless
  // silent) a running conference refuses and the operator is asked.
  void FormCloseQuery(QObject* sender, bool& canClose);
  // The session with the central unit, while there is one.
  CentralUnitSession* CentralUnit() const { return centralUnit_.get(); }

  // The window closes: its position and size and which of its windows were
  // shown are stored for the next start.
  void FormClose(QObject* sender, CloseAction& action);

  // ---- State ----
  bool IgnoreControlEvents = true;
  bool ApplicationClosing = false;
  bool PortFailureShown = false;
  bool ConferenceChangeWarned = false;
  int PrinterCount = 0;
  int WaveDeviceCount = 0;
  QDateTime ClockNow;
  int ClockTicksLeft = 0;
  int SecondTicksLeft = 0;
  int BatteryBlinkTicks = -1;
  bool BatteryBlinkStopping = false;
  // The captions of the list tab's grids, plain and while the list is locked.
  QString SpeakerListCaptionText, SpeakerListLockedCaptionText;
  QString ReplyListCaptionText, ReplyListLockedCaptionText;
  std::filesystem::path ProgramFolder;
  // The audio preset the central unit's values were taken from.
  std::string AudioPresetName;
  ConferenceStatus& Status() { return meeting_.MutableStatus(); }

  // The windows made after this one (null until they are), for its commands.
  void SetProgramWindows(ProgramWindows* windows) { windows_ = windows; }
  ProgramWindows* Windows() const { return windows_; }

  // The hosts the layers below are given.
  MeetingHost& Meeting() { return meeting_; }
  EngineLinkToController& EngineLink() { return engineLink_; }
  MainFormWarningSound& Sound() { return *sound_; }
  NoCameraTracking& Camera() { return camera_; }
  CameraEventRelay& CameraEvents() { return cameraEvents_; }
  SeatingHost& Seating() { return *seatingHost_; }
  StatusBoxHost& StatusWindowHost() { return *statusBoxHost_; }
  ManageDatabaseHost& DatabaseWindowHost() { return *manageDatabaseHost_; }
  TelephoneHost& TelephoneWindowHost() { return *telephoneHost_; }
  reports::ReportHost& Reports() { return *reportHost_; }
  // The folders and databases (null without them).
  DatabaseFolders* Folders() const { return folders_.get(); }
  TableSession* Session() const { return session_.get(); }

  // ---- Components ----
  MainMenu* MainMenu1;
  MenuItem* FileMenu;
  MenuItem* ConfigureMenu;
  MenuItem* ConfigureMainDisplayMenu;
  MenuItem* PrinterSettingsMenu;
  MenuItem* ManageDatabaseMenu;
  MenuItem* TestDelegateUnitsMenu;
  MenuItem* CameraSettingsMenu;
  MenuItem* EditSeatingListMenu;
  MenuItem* ExitMenu;
  MenuItem* ViewMenu;
  MenuItem* UserInformationMenu;
  MenuItem* SoftwareStatusMenu;
  MenuItem* TeleconferenceMenu;
  MenuItem* ControlMenu;
  MenuItem* ControlRollCallMenu;
  MenuItem* HelpMenu;
  MenuItem* AboutMenu;

  TScToolbarWidget* MainScToolbar;
  TScToolbarButtonWidget* CloseButton;
  TScToolbarButtonWidget* ConfigureButton;
  TScToolbarButtonWidget* EditSeatingListButton;
  TScToolbarButtonWidget* ShowUserInformationToolbarButton;
  TScToolbarButtonWidget* ShowRollCallButton;
  TScToolbarButtonWidget* TelephoneScToolbarButton;

  TScPanel* ConferenceControlPanel;
  TScButtonWidget* StartConferenceButton;
  TScLabelWidget* StartTimeCaptionLabel;
  TScEdit* StartTimeEdit;
  TScButtonWidget* StopConferenceButton;
  TScLabelWidget* StopTimeCaptionLabel;
  TScEdit* StopTimeEdit;
  TScLabelWidget* ConferenceTimeLabel;
  TScEdit* ConferenceTimeScEdit;

  TScPanel* AudioChannelStatusAreaPanel;

  TScPageControlWidget* MainScPageControl;
  TScTabSheetWidget* SpeakerListTabSheet;
  TScTabSheetWidget* AgendaTabSheet;
  TScTabSheetWidget* DelegateListTabSheet;
  TScTabSheetWidget* DelegateBatteryTabSheet;
  TScTabSheetWidget* SystemAudioTabSheet;
  TScTabSheetWidget* VotingTabSheet;

  TScLabelWidget* SpeakerListTableCaption;
  TScDBGridWidget* SpeakerListDBTable;
  TScPanel* SpeakerListActionPanel;
  TScLabelWidget* ReplyListTableCaption;
  TScDBGridWidget* ReplyListDBTable;
  TScPanel* ReplyListActionPanel;

  TScRadioGroup* VoteControlVoteTypeRadioGroup;
  TScLabelWidget* VoteControlResultViewDuringLabel;
  TScComboBoxWidget* VoteControlResultViewDuringScComboBox;
  TScLabelWidget* VoteControlResultViewAfterLabel;
  TScComboBoxWidget* VoteControlResultViewAfterScComboBox;

  TScStatusBarWidget* ConferenceStatusBar;
  // Panels 0 to 4 of the status bar.
  TScStatusPaneWidget* ConferenceStatusPanel[5];

  Timer* MainFormTimer;

  // ---- Voting tab and after-vote actions ----
  // The tab's components (made by CreateVotingComponents).
  TScToolbarWidget* VotingControlToolbar;
  TScToolButtonWidget* VoteControlStartVoteModeScToolButton;
  TScToolButtonWidget* VoteControlStopVoteModeScToolButton;
  TScToolButtonWidget* VoteControlPrintVoteResultScToolButton;
  TScToolButtonWidget* VoteControlExportVoteResultScToolButton;
  TScToolButtonWidget* VoteControlResetVoteResultScToolButton;
  TScToolButtonWidget* VoteControlStartVoteScToolButton;
  TScToolButtonWidget* VoteControlVotingDoneScToolButton;
  TScToolButtonWidget* VoteControlCancelVoteScToolButton;
  PopupMenu* VotingControlPrintDropDownMenu;
  MenuItem* ShortVoteResultPopupMenu;
  MenuItem* LongVoteResultByNamePopupMenu;
  MenuItem* LongVoteResultBySeatPopupMenu;
  PopupMenu* VotingControlExportDropDownMenu;
  MenuItem* ExportShortVoteResultPopupMenu;
  MenuItem* ExportLongVoteResultPopupMenu;
  MenuItem* ExportLongVoteResultByNamePopupMenu;
  TScGroupBox* VotingControlModeScGroupBox;
  TScLabelWidget* VoteTimeLabel;
  TScEdit* VoteTimeEdit;
  TScButtonWidget* VoteExecuteButton;
  TScGroupBox* VotingControlStatusScGroupBox;
  TScEdit* VoteInfoEdit;
  TScEdit* NumberOfVotersShow;
  TScEdit* NumberOfVotesMadeShow;
  TScEdit* YesVotesShow;
  TScEdit* NoVotesShow;
  TScEdit* AbstainVotesShow;
  TScEdit* AbsentVotesShow;
  TScEdit* NumberOfFinalVoteReadingsLeftShow;
  TScEdit* VoteTimeLeftShow;
  TScGroupBox* VotingControlHandleScGroupBox;
  TScMenuButtonWidget* VoteControlHandleBadReadingScMenuButton;
  TScNumericEdit* VoteControlBadReadingCountScNumericEdit;
  TScRadioGroup* VotingControlFilterGridScRadioGroup;
  TScDBGridWidget* VotingScDBGrid;
  PopupMenu* VotingControlHandleBadReadingDropDownMenu;
  MenuItem* VoteControlHandleBadReadingVoteYes;
  MenuItem* VoteControlHandleBadReadingVoteNo;
  MenuItem* VoteControlHandleBadReadingVoteAbstain;
  MenuItem* VoteControlHandleBadReadingNoVote;
  MenuItem* VoteControlHandleBadReadingTryAgain;
  // The grid's popup menu: the bad-reading menu while a faulty row is current.
  QMenu* VotingScDBGridPopupMenu = nullptr;

  // The vote state of the window.
  bool VoteModeActive() const;
  std::int32_t PresentVoterCount = 0;
  std::int32_t SpeakerReleaseTicks = 0;
  bool VoteSeatPictureLoaded = false;
  bool VotingStarted = false;
  bool VoteResultPrinted = false;
  bool VoteResultStored = false;
  bool VoteResetDone = false;
  std::int32_t VoteSerialNumber = 0;
  std::int32_t BlinkTickCount = 0;
  bool BlinkPhase = false;
  QString VoteCellText;
  // The channel area's height while vote mode collapses it (0: not
  // collapsed).
  std::int32_t ChannelAreaKeptHeight = 0;

  // The tab's handlers (sender null: the window calls it itself).
  void VoteControlStartVoteModeScToolButtonClick(QObject* sender);
  void VoteControlStopVoteModeScToolButtonClick(QObject* sender);
  void VoteControlStartVoteScToolButtonClick(QObject* sender);
  void VoteControlVotingDoneScToolButtonClick(QObject* sender);
  void VoteControlCancelVoteScToolButtonClick(QObject* sender);
  void VoteControlResetVoteResultScToolButtonClick(QObject* sender);
  void VoteTimeEditKeyPress(QObject* sender, QChar& key);
  // False (the focus stays) when the time is refused.
  bool VoteTimeEditExit(QObject* sender);
  void VoteExecuteButtonClick(QObject* sender);
  void VoteControlResultViewDuringScComboBoxChange(QObject* sender);
  void VoteControlResultViewAfterScComboBoxChange(QObject* sender);
  void VoteControlHandleBadReadingVoteYesClick(QObject* sender);
  void VoteControlHandleBadReadingTryAgainClick(QObject* sender);
  void VotingScDBGridColEnter(QObject* sender);
  void VotingControlFilterGridScRadioGroupClick(QObject* sender);
  void VotingTabSheetShow(QObject* sender);
  void VotingTabSheetHide(QObject* sender);
  void ResetVoteControls();
  void ClearVoteResultDisplays();
  void ShowWaitingForStart();
  void BlinkVoteSeatPicture();
  // The status line: a string's text, red when it is an alert.
  void ShowVoteInfo(int stringId, bool alert = false);

  // The engine's vote notices.
  void ShowVoteProgress(std::int32_t arg1, std::int32_t arg2);
  void ShowVoteTimeLeft(std::int32_t arg1, std::int32_t arg2);
  void HandleVoteFinished(std::int32_t arg1, std::int32_t arg2);
  void StepProgressWindow(std::int32_t arg1, std::int32_t arg2);

  // After a vote: outcome 1 done, 2 failed, 3 interrupted.
  void RunAfterVoteActions(std::int32_t outcome);
  void ShortVoteResultPopupMenuClick(QObject* sender);
  void LongVoteResultByNamePopupMenuClick(QObject* sender);
  void LongVoteResultBySeatPopupMenuClick(QObject* sender);
  void PrintFullVoteResult(bool byName);
  // The menu item's Tag: 1 short, 2 full by name, 3 full by seat.
  void ExportShortVoteResultPopupMenuClick(QObject* sender);
  // The automatic files' folder: a missing one becomes the personal folder,
  // which the operator is told of and which is stored.
  void CheckReportExportFolder(QString& folder);
  // The automatic files of the last vote, in the order written.
  std::vector<QString> VoteResultFilesWritten;

  // What the tab reaches of other parts of the window. Each has a stand-in
  // until the part that owns it is wired in.
  struct VotingHooks {
    // Whether a channel of the channel area still shows a holder.
    std::function<bool()> channelsHaveHolders;
    // The camera system's vote position, and back to tracking.
    std::function<void()> camerasToVotePosition;
    std::function<void()> camerasToNeutral;
    // The current agenda matter (the file names' title); none: the
    // display's matter label.
    std::function<QString()> currentMatterText;
    // Bound of the wait for the engine to leave vote mode.
    std::chrono::milliseconds leaveVoteModeBound{std::chrono::seconds(5)};
    // Pause after each print or export (the print spooler's breath).
    std::chrono::milliseconds pauseAfterPrint{std::chrono::seconds(1)};
  } Voting;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();
  void SetTexts();
  void SetStatusPanelText(int panel, const QString& text);
  // The stored place and size, or the designed ones where they would hide
  // the window.
  QRect RestoredPlace() const;
  void LayOutFrame();
  void LayOutVotingChoices();
  void SetCentralUnitControlsEnabled(bool on);
  void OpenDatabases();
  void LoadStoredAudioPreset();
  void HookApplication();
  void UnhookApplication();
  // The voting tab's components and their handlers.
  void CreateVotingComponents();
  void SetVotingTexts();
  void LayOutVotingTab();
  void SetVotingGroupsEnabled(bool on);
  // The grid over the data module's vote view, once the data module exists.
  void BindVotingGrid();
  void RefreshSeatViews();
  void ShowBadReadingCount(std::int32_t count);
  void ShowVoteDisplayTimes(std::int32_t seconds);
  void RepaintVoteTable();
  // The display's result table and seating picture over the rows marked
  // updated; their marks are cleared.
  void ShowVoteTableRows();
  // Runs a vote report over the rows its kind reads, the filter and index
  // put back on every way out.
  void WithVoteReportRows(int filter, const std::string& index, const std::function<void()>& run);
  void WriteAutomaticVoteFiles();
  void ReportVoteOutputFailure(const QString& what);
  std::array<TScLabelWidget*, 8> votingStatusCaptions_{};
  std::array<TScEdit*, 8> votingStatusFields_{};
  void DrawVotingGridCell(TScDBGrid& grid, Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column,
                          int row, unsigned state);

  MainFormSetup setup_;
  MainFormSettings settings_;
  ConferenceController* engine_ = nullptr;
  int conferenceControlWidth_ = 0;

  CriticalSection logQueueLock_;
  // What the central unit's session needs of the window: its messages and
  // the question of string 150 (the controls follow the query's result in
  // the constructor).
  class SessionHost final : public CentralUnitSessionHost {
   public:
    void ShowCentralUnitMessage(const QString& text) override;
    bool AskTurnOffDelegateUnits() override;
  };
  MeetingHost meeting_;
  EngineLinkToController engineLink_;
  std::unique_ptr<MainFormWarningSound> sound_;
  NoCameraTracking camera_;
  CameraEventRelay cameraEvents_;
  std::unique_ptr<MainFormSeatingHost> seatingHost_;
  std::unique_ptr<MainFormStatusBoxHost> statusBoxHost_;
  std::unique_ptr<MainFormManageDatabaseHost> manageDatabaseHost_;
  std::unique_ptr<MainFormTelephoneHost> telephoneHost_;
  std::unique_ptr<MainFormReportHost> reportHost_;
  std::unique_ptr<DatabaseFolders> folders_;
  std::unique_ptr<TFsFileOperation> fileOperation_;
  std::unique_ptr<TableSession> session_;
  std::unique_ptr<TDM1> dm1_;
  ProgramWindows* windows_ = nullptr;
  bool hooked_ = false;
  SessionHost sessionHost_;
  std::unique_ptr<CentralUnitSession> centralUnit_;
  bool ownsEventLogger_ = false;
};

// The one main window, while it exists.
extern TMainForm* MainForm;
// Whether the close query lets the window close, and whether it asks its
// questions; both false at program start. A close that sets neither (Escape,
// a close from code) is refused.
extern bool CloseAllowed;
extern bool CloseSilently;
// The central unit's port could not be opened at start (reported once, at
// the window's first activation).
extern bool CentralUnitPortFailed;

// Replaces every character a file name cannot hold (\ / : * ? < > |) by '_',
// in place; the length stays.
void CleanFileName(std::string& text);

}  // namespace vandrel
