#pragma once

// TMainForm: the operator's main window. Its constructor is the second half
// of the program's start-up: hooks, event log, splash, folders and databases,
// the settings and the controls they decide; the central unit's session is
// started from one marked place (StartCentralUnitSession). The window is the
// frame (menus, toolbar, page control, status bar) and the composition of its
// parts, each a class of its own that reaches the window through the host it
// is given (TabHosts.h, ConferenceRowHosts.h): the conference row
// (ConferenceRow), the channel area (ChannelArea) and the tabs
// (SpeakerListsTab, AgendaTab, DelegateListTab, BatteryTab, AudioTab,
// VotingTab).

#include <QDateTime>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "console/AgendaTab.h"
#include "console/AttendanceReaderSwitch.h"
#include "console/AudioTab.h"
#include "console/BatteryTab.h"
#include "console/CentralUnitSession.h"
#include "console/ChannelArea.h"
#include "console/ConferenceRow.h"
#include "console/DelegateListTab.h"
#include "console/EngineSideHosts.h"
#include "console/MainFormSettings.h"
#include "console/OtherWindowHosts.h"
#include "console/RefusedWrites.h"
#include "console/SpeakerListsTab.h"
#include "console/VotingTab.h"
#include "platform/forms/Form.h"
#include "platform/os/CriticalSection.h"
#include "programreports/ReportHost.h"

class QResizeEvent;

namespace vandrel {

class AudienceDisplay;
class CameraTracker;
class ConferenceController;
class ConfigureHost;
class DatabaseFolders;
class MainMenu;
class MenuItem;
class ProgramWindows;
class TDM1;
class TDM3;
class TDisplayForm;
class TFsFileOperation;
class TableSession;
class VCLSynchThread;
class TScPageControlWidget;
class TScPanel;
class TScStatusBarWidget;
class TScStatusPaneWidget;
class TScTabSheetWidget;
class TScToolbarButtonWidget;
class TScToolbarWidget;
class Timer;

// What the window takes from its surroundings beyond the settings key.
struct MainFormSetup {
  // Sound outputs the program may play the warning on (the program counts
  // the system's, CountSoundOutputs); none: the engine beeps.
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
  // Called as the window closes, before it stores anything: the program
  // gathers what the close stores, up to its last window's end, into one
  // write of the settings file.
  std::function<void()> closeBegins;
};

class TMainForm : public Form {
 public:
  // The window's designed position and size: the defaults of its stored ones.
  static constexpr int kDesignedLeft = 0, kDesignedTop = 0, kDesignedWidth = 1024, kDesignedHeight = 740;
  // The start-up's parts the splash counts: this window's steps and the
  // windows and data modules made after it.
  static constexpr int kStartupParts = 13;
  static constexpr int kTimerInterval = ConferenceRow::kTimerInterval;
  // Below these a stored size is not taken; a stored place shows at least
  // kMinimumVisible pixels of the window on some screen, or is not taken.
  static constexpr int kMinimumWidth = 320, kMinimumHeight = 240, kMinimumVisible = 50;
  // The least size that shows every control whole, on each tab. On a screen
  // with less room the controls scroll below the menu bar.
  static constexpr int kLeastWidth = 952, kLeastHeight = 584;

  explicit TMainForm(QWidget* owner = nullptr, MainFormSetup setup = {});
  ~TMainForm() override;

  const MainFormSettings& Settings() const { return settings_; }

  // ---- The central unit's session ----
  // The one place the engine's start-up sequence is called from (the port,
  // the engine, the start-up query); it runs after the settings were read.
  // A window made without the session or the databases (MainFormSetup) finds
  // no central unit.
  void StartCentralUnitSession();
  // The session's two steps around the settings dialog: hand the central
  // unit back as it was found, and query it again (a CU_QUERY_ result).
  // Without a session there is nothing to hand back and the query finds no
  // central unit.
  void RestoreCentralUnit();
  int QueryCentralUnit();
  // The running engine, once the session has one and has handed it the
  // stored settings (null before and after): the controls follow it.
  void AttachEngine(ConferenceController* engine);
  ConferenceController* Engine() const { return engine_; }
  int CentralUnitStatus = CU_QUERY_NO_CONTACT;

  // ---- Settings handed to the controls ----
  // The controls the settings decide: the voting tab's vote type and result
  // views, the reply list (shown only with reply function 0). Their change
  // handlers keep still meanwhile.
  void ApplySettingsToControls();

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
  // Asked before every protected command: true when no password is set, it
  // was answered before (once per run), or the operator enters it now.
  bool AskOperatorPassword();
  void AboutMenuClick(QObject* sender);
  void UserInformationMenuClick(QObject* sender);
  void ManageDatabaseMenuClick(QObject* sender);
  void EditSeatingListMenuClick(QObject* sender);
  void ControlRollCallMenuClick(QObject* sender);
  void TeleconferenceMenuClick(QObject* sender);
  void ConferenceStatusBarResize(QObject* sender);
  // The window timer's step: the conference row's clocks and countdowns.
  void MainFormTimerTimer(QObject*) { conference_->TimerTick(); }

  // The desktop session is ending (SIGTERM): the window closes without
  // questions, and only when the settings allow the session to end it.
  void SessionEndRequested();
  // The window closes once the operator's step under way has ended (at once
  // without one): the session's end.
  void CloseAfterStep();
  // The session manager announces the session's end: the next close (at the
  // manager's word that the session ends) is silent, and allowed only where
  // the settings allow it. Whether it is allowed.
  bool PrepareSessionEnd();
  // With AutoStartConferenceAtApplicationStart the conference starts with the
  // program, at the time it is then, once the central unit has answered.
  void StartConferenceAtProgramStart();
  // The operator's close box (also Ctrl+C on the terminal, the automation's
  // quit): not taken while a step runs, as any command.
  void CloseBoxClicked();

  // Whether the window may close: the close rules' decision, then (unless
  // silent) a running conference refuses and the operator is asked.
  void FormCloseQuery(QObject* sender, bool& canClose);
  // The session with the central unit, while there is one.
  CentralUnitSession* CentralUnit() const { return centralUnit_.get(); }
  // The main thread's call queue, the engine's, while the engine runs (from
  // the window's making to its end); null without an engine.
  VCLSynchThread* EngineCalls() const;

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
  std::filesystem::path ProgramFolder;
  ConferenceStatus& Status() { return meeting_.MutableStatus(); }

  // The windows made after this one (null until they are), for its commands.
  void SetProgramWindows(ProgramWindows* windows) { windows_ = windows; }
  ProgramWindows* Windows() const { return windows_; }
  // The run-time tables the voting, list and channel parts work over: the
  // program windows' own, else those given to a window without databases of
  // its own (made after it over an engine's data root; null takes them back).
  TDM3* RunTimeTables() const;
  void GiveRunTimeTables(TDM3* dm3) { givenTables_ = dm3; }
  // The open delegate database (null without one).
  TDM1* DataModule1() const { return dm1_.get(); }
  // The audience display the window drives: the first made on its seating
  // host while that one lives (the program windows' own, or one a test made
  // beside a window without them); null while there is none.
  AudienceDisplay* Display() const;
  TDisplayForm* DisplayWindow() const;

  // The hosts the layers below are given.
  MeetingHost& Meeting() { return meeting_; }
  EngineLinkToController& EngineLink() { return engineLink_; }
  MainFormWarningSound& Sound() { return *sound_; }
  CameraTrackingRelay& Camera() { return camera_; }
  // The camera settings window's tracker (null takes it back): the engine's
  // speaker tracking goes to it, and it is handed the engine's
  // CameraTrackingActive while both exist, so that the camera system's start
  // and stop turn the engine's tracking on and off.
  void SetCameraTracker(CameraTracker* tracker);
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
  MenuItem *FileMenu, *ConfigureMenu, *ConfigureMainDisplayMenu, *PrinterSettingsMenu, *ManageDatabaseMenu,
      *TestDelegateUnitsMenu, *CameraSettingsMenu, *CameraRestartMenu, *EditSeatingListMenu, *ExitMenu;
  MenuItem *ViewMenu, *UserInformationMenu, *SoftwareStatusMenu, *TeleconferenceMenu;
  MenuItem *ControlMenu, *ControlRollCallMenu, *HelpMenu, *AboutMenu;

  TScToolbarWidget* MainScToolbar;
  TScToolbarButtonWidget *CloseButton, *ConfigureButton, *EditSeatingListButton, *ShowUserInformationToolbarButton,
      *ShowRollCallButton, *TelephoneScToolbarButton;

  TScPanel *ConferenceControlPanel, *AudioChannelStatusAreaPanel;
  TScPageControlWidget* MainScPageControl;
  TScTabSheetWidget *SpeakerListTabSheet, *AgendaTabSheet, *DelegateListTabSheet, *DelegateBatteryTabSheet,
      *SystemAudioTabSheet, *VotingTabSheet;

  TScStatusBarWidget* ConferenceStatusBar;
  // The status bar's panels, left to right; the last takes the bar's rest.
  enum StatusPanel : int {
    kListModePanel,      // the engine's speaker list control mode
    kSpeakerCountPanel,  // how many are in the speaker list
    kDatabasePanel,      // the selected conference database
    kLinePanel,          // the conference's state, or the central unit's line
    kMatterPanel,        // the vote's state, or the agenda matter's
    kStatusPanelCount
  };
  TScStatusPaneWidget* ConferenceStatusPanel[kStatusPanelCount];

  Timer* MainFormTimer;

  // ---- The parts of the window put together ----
  // Connects the parts' hooks to each other (end of CreateComponents).
  void ConnectWindowParts();
  // The menus' and the toolbar's commands, through the operator's step guard.
  void ConnectCommands();
  void ConnectConferenceRow();
  // The tab on show stores what its page keeps (column widths) as the
  // window closes, as it does when another tab is chosen.
  void SaveShownTabAtClose();
  // ---- The engine's queued calls ----
  void ConnectQueuedCalls();

  // The list tab's grids go over the run-time module's list tables once it
  // exists.
  void ConnectListTables(TDM3* dm3) { lists_->ConnectListTables(dm3); }

  // The engine's queued calls (MainFormQueuedCalls.cpp), each with the
  // notice's two arguments; HandleEngineNotice hands a notice to its handler.
  void HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2);
  void HandleUnitReply(std::int32_t unit, std::int32_t status);
  void ShowTelephoneLineStatus(std::int32_t status, std::int32_t state);
  // The central unit stopped answering (silent) or answers again.
  void ShowCentralUnitLine(bool silent);
  // The conference's own status text; while the central unit is silent the
  // panel says so instead, and shows the text again once it answers.
  void ShowConferenceStatus(const QString& text);
  // What became of the cameras (a camera disabled, a line failed), shown in
  // the contact's panel until it is taken back with an empty text.
  void ShowCameraNotice(const QString& text);
  // The writes the disk refused, told once and named in the contact's
  // panel until a write of the file is taken again.
  RefusedWrites& Refused() { return *refused_; }
  // ---- The conference row's verbs the rest of the program calls ----
  void HandlePeriodicTick() { conference_->HandlePeriodicTick(); }
  void StartPeriodicTick() { conference_->StartPeriodicTick(); }
  // ---- Menus and the attendance reader ----
  void RestartAttendanceReader(bool force);
  void PrinterSettingsMenuClick(QObject* sender);
  void ConfigureMainDisplayMenuClick(QObject* sender);
  void TestDelegateUnitsMenuClick(QObject* sender);
  void CameraSettingsMenuClick(QObject* sender);
  // Brings back, while the conference runs, the cameras and the camera line
  // that failed.
  void CameraRestartMenuClick(QObject* sender);
  // Connects the menus of this block and makes the attendance reader.
  void ConnectMeetingHandlers();
  // The reopening of the status and telephone windows as they were left,
  // once the windows made after this one exist and this one is shown.
  void ReopenWindowsAsLeft();

  // The attendance reader's switch (LastAttendanceMode), made by
  // ConnectMeetingHandlers.
  std::unique_ptr<AttendanceReaderSwitch> AttendanceReader;
  // Whether a vote is under way (the voting tab's cancel command is
  // enabled); the voting tab answers it, none: no vote.
  std::function<bool()> VoteUnderWay;

  // ---- Settings dialog and the operator password ----
  // The stored form of a password and back (the transformation is its own inverse).
  static std::string ScramblePassword(const std::string& text);
  static std::string UnscramblePassword(const std::string& text);
  // The operator password as plain text (empty: none), and whether the next
  // protected action asks for it (a correct answer is remembered until the
  // program ends when one password is enough).
  std::string OperatorPassword() const;
  bool PasswordRequired() const;
  // A correct answer that is remembered: no protected action asks again.
  void PasswordAnswered();
  // The window's values as the Settings dialog changes them.
  MainFormSettings& MutableSettings() { return settings_; }
  // What the Settings dialog uses of this window and the central unit.
  ConfigureHost& ConfigureWindowHost();
  // The window's parts the dialog's changes reach, where they are not built
  // here: the speaker list's buttons and the attendance reader (each with
  // its force flag).
  std::function<void()> UpdateSpeakerListButtonsHook;
  std::function<void()> RestartAttendanceReaderHook;
  std::shared_ptr<ConfigureHost> configureHost_;
  // ---- The parts of the window ----
  VotingTab& Voting() { return *voting_; }
  SpeakerListsTab& Lists() { return *lists_; }
  ChannelArea& Channels() { return *channels_; }
  BatteryTab& Battery() { return *battery_; }
  AudioTab& Audio() { return *audio_; }
  DelegateListTab& DelegateList() { return *delegateList_; }
  ConferenceRow& Conference() { return *conference_; }
  AgendaTab& Agenda() { return *agenda_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateComponents();
  void CreateMenus();
  void SetTexts();
  void SetStatusPanelText(StatusPanel panel, const QString& text);
  // The stored place and size, or the designed ones where they would hide
  // the window.
  QRect RestoredPlace() const;
  void LayOutFrame();
  // The channel area gives its room to the voting tab while vote mode runs
  // and that tab is in front; the frame is laid out again as either changes.
  bool ChannelAreaCollapsed() const;
  // Where the controls lie: the window, or the scrolled page once the
  // screen cannot hold the window's least size.
  QWidget* ControlsPage();
  void SetCentralUnitControlsEnabled(bool on);
  void OpenDatabases();
  // Writes the attendance and fee lists a conference left in the delegate log
  // when the last run ended without stopping it, and says where they are.
  void RecoverUnendedConferenceLists();
  void LoadStoredAudioPreset();
  void HookApplication();
  void UnhookApplication();
  void HandTrackingFlag();

  MainFormSetup setup_;
  MainFormSettings settings_;
  ConferenceController* engine_ = nullptr;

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
  // The sound player, while there is a sound output; before the warning,
  // which plays on it.
  std::unique_ptr<SoundPlayer> soundPlayer_;
  std::unique_ptr<MainFormWarningSound> sound_;
  CameraTrackingRelay camera_;
  CameraTracker* tracker_ = nullptr;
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
  TDM3* givenTables_ = nullptr;
  bool hooked_ = false;
  bool pageWatched_ = false;
  // The windows left open wait for this one to be shown (ReopenWindowsAsLeft).
  bool reopenWhenShown_ = false;
  SessionHost sessionHost_;
  std::unique_ptr<CentralUnitSession> centralUnit_;
  // The parts of the window and the hosts they reach the rest through.
  class VotingHost;
  std::unique_ptr<VotingHost> votingHost_;
  std::unique_ptr<VotingTab> voting_;
  class ChannelsHost;
  std::unique_ptr<ChannelsHost> channelsHost_;
  std::unique_ptr<ChannelArea> channels_;
  class BatteryHost;
  std::unique_ptr<BatteryHost> batteryHost_;
  std::unique_ptr<BatteryTab> battery_;
  class ListsHost;
  std::unique_ptr<ListsHost> listsHost_;
  std::unique_ptr<SpeakerListsTab> lists_;
  class AudioHost;
  std::unique_ptr<AudioHost> audioHost_;
  std::unique_ptr<AudioTab> audio_;
  class DelegateListHost;
  std::unique_ptr<DelegateListHost> delegateListHost_;
  std::unique_ptr<DelegateListTab> delegateList_;
  class RowHost;
  std::unique_ptr<RowHost> rowHost_;
  std::unique_ptr<ConferenceRow> conference_;
  class AgendaHost;
  std::unique_ptr<AgendaHost> agendaHost_;
  std::unique_ptr<AgendaTab> agenda_;
  bool ownsEventLogger_ = false;
  QString conferenceStatus_;  // the conference's own status text
  QString cameraNotice_;      // the cameras' latest notice, empty when none
  bool lineSilent_ = false;   // the central unit does not answer
  // The box that tells of the silence, while it is up.
  QPointer<Form> silenceBox_;
  std::unique_ptr<RefusedWrites> refused_;
  // The contact's panel: the silence of the central unit, else a refused
  // write, else the conference's status.
  void ShowContactPanel();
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

}  // namespace vandrel
