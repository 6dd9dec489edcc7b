#pragma once

// TConfigure: the modal Settings dialog. Eight pages show the conference
// engine's, the main window's, the event log's and the central unit's
// settings; every showing loads them afresh (FormShow). OK takes the changed
// ones over in a fixed order (ConfigureApply.cpp): refusals are shown and
// keep the dialog open, and nothing of a refused setting is applied.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/Form.h"

namespace vandrel {

class Button;
class CheckBox;
class ConfigureHost;
class Edit;
class Label;
class OpenDialog;
class RadioButton;
class TScEdit;
class TScGroupBox;
class TScNumericEdit;
class TScPageControlWidget;
class TScRadioGroup;
class TScSelDirDialog;
class TScSpinEdit;
class TScTabSheetWidget;
template <class S>
class TScComboWidgetOf;
class TScComboBox;
using TScComboBoxWidget = TScComboWidgetOf<TScComboBox>;

class TConfigure : public Form {
 public:
  static constexpr int kClientWidth = 427, kClientHeight = 348;
  // The ranges the dialog checks itself.
  static constexpr int kMaxVoteResultDisplayDelay = 10;
  static constexpr int kMaxSeatBeginningNoVote = 500;
  static constexpr int kMaxForewarningSeconds = 65535;
  static constexpr int kMaxPortNumber = 32;

  TConfigure(QWidget* owner, ConfigureHost& host);
  ~TConfigure() override;

  // ---- Handlers ----
  void FormShow(QObject* sender);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void OKClick(QObject* sender);
  void CancelClick(QObject* sender);
  void SpeakerListControlModeClick(QObject* sender);
  void UseGroupSpeakingTimeScCheckBoxClick(QObject* sender);
  void AutoAttendNoneRadioButtonClick(QObject* sender);
  void RightKeyControlComboBoxChange(QObject* sender);
  void LoggingEnabledCheckBoxClick(QObject* sender);
  // One of the five logging rows: its boxes and the shared controls follow.
  void LoggingRowClick(int row);
  void Rita30FilePathSelectButtonClick(QObject* sender);
  void ConfigLoggingSelDirButtonClick(QObject* sender);
  void SelectWarningSoundClick(QObject* sender);
  // The duration edits: the key filter and the check on leaving.
  void DurationEditKeyPress(TScEdit* edit, char32_t& key);
  void DurationEditExit(TScEdit* edit);

  // ---- Dialog state ----
  bool SettingsLoading = false;
  bool KeepSettingsOpen = false;
  int SelectedPortNumber = 1;
  bool PortNumberChanged = false;
  int LastReplyFunctionChoice = -1;  // -1: not taken from the main window yet

  // The settings with a changed mark of their own (the numeric edits keep
  // theirs in their Tag property, the text edits in their modified flag).
  enum Mark {
    mChairmanMode,
    mVoteMode,
    mVoteType,
    mPlayWarningSound,
    mInterruptSpeaker,
    mShutDownMode,
    mRestoreCentralUnitAtQuit,
    mNumberOfConcurrentSpeakers,
    mSpeakerListControl,
    mPrivilegedSpeakers,
    mDisableDelegateUnitPowerSwitch,
    mProtectAudioVideo,
    mProtectConnectID,
    mProtectDelegateDatabase,
    mProtectSeatingTable,
    mProtectDatabaseManager,
    mOnePasswordIsEnough,
    mEmphasizeManualVoteResult,
    mAutoResults,
    mSeatOverNoVote,
    mNoCastedVote,
    mExcludeAbsent,
    mOrganisationSummary,
    mPortNumber,
    mLimitReplyTime,
    mShowReplyList,
    mFeeMethod,
    mShowNamesAtFreeArrival,
    mOnlyShowMainDisplayDuringVote,
    mShowMatterOrder,
    mFeeAudience,
    mAllowUnitsPreConference,
    mUsePrioUnitAsPlatformMic,
    mAllowWindowsToShutdown,
    mAutoStartConference,
    mDTMFCapable,
    mLeaveListMode,
    mChairmanRightKey,
    mGroupTimePrevent,
    mGroupTimeInterrupt,
    mGroupTimeCountMode,
    mUseGroupSpeakingTime,
    mAutomaticAttendance,
    mLogging,
    mReplyFunction,
    mForewarningTime,
    mVoteTime,
    mVoteResultDisplayDelay,
    mMarkCount
  };
  bool Marked(Mark mark) const { return marks_[mark]; }
  void SetMark(Mark mark) { marks_[mark] = true; }

  // ---- Components ----
  TScPageControlWidget* ConfigurationScPageControl;
  TScTabSheetWidget* ConferenceTabSheet;
  TScTabSheetWidget* VotingTabSheet;
  TScTabSheetWidget* HardwareTabSheet;
  TScTabSheetWidget* SoftwareTabSheet;
  TScTabSheetWidget* SecurityTabSheet;
  TScTabSheetWidget* AttendanceTabSheet;
  TScTabSheetWidget* LoggingTabSheet;
  TScTabSheetWidget* SoundEffectsTabSheet;
  Button* OK;
  Button* Cancel;
  OpenDialog* SelectWarningSoundFile;
  std::unique_ptr<TScSelDirDialog> TheScSelDirDialog;

  // Conference.
  TScNumericEdit* ChairmanUnitEdit;
  TScNumericEdit* PriorityUnitEdit;
  CheckBox* UsePrioUnitAsPlatformMicCheckBox;
  TScNumericEdit* PreConferenceUnitEdit;
  CheckBox* AllowUnitsPreConferenceCheckBox;
  TScComboBoxWidget* ChairmanModeComboBox;
  TScComboBoxWidget* NumberOfConcurrentSpeakersComboBox;
  TScNumericEdit* SpeakerListSizeEdit;
  TScComboBoxWidget* SpeakerQueueControlComboBox;
  CheckBox* PriviligedSpeakersAutomaticCheckBox;
  TScGroupBox* DelegateRightKeyGroupBox;
  TScComboBoxWidget* RightKeyControlComboBox;
  TScComboBoxWidget* ChairmanRightKeyControlComboBox;
  CheckBox* ShowReplyListCheckBox;
  TScNumericEdit* ReplyListSizeEdit;
  CheckBox* InterruptSpeakerCheck;
  TScEdit* WarnAtTimeEdit;
  CheckBox* LimitReplyTimeCheckBox;
  TScRadioGroup* LeaveListModeRadioGroup;
  CheckBox* UseGroupSpeakingTimeScCheckBox;
  TScGroupBox* GroupSpeakingTimeScGroupBox;
  TScComboBoxWidget* UseGroupTimeCountModeScComboBox;
  CheckBox* UseGroupSpeakingTimeInterruptSpeakerScCheckBox;
  CheckBox* UseGroupSpeakingTimePreventSpeakerScCheckBox;

  // Voting.
  TScRadioGroup* VoteMode;
  TScRadioGroup* VoteType;
  TScEdit* VoteTimeEdit;
  TScRadioGroup* NoCastedVoteRadioGroup;
  CheckBox* EmphasizeManualVoteResultCheckBox;
  CheckBox* ExcludeAbsentFromVoteResultCheckBox;
  TScComboBoxWidget* IncludeOrganisationSummaryInVoteResultScComboBox;
  Label* SeatOverNoVoteLabelOne;
  TScNumericEdit* SeatOverNoVoteScNumericEdit;
  Label* SeatOverNoVoteLabelTwo;
  TScEdit* VoteResultDisplayDelayTimeEdit;
  TScGroupBox* AutomaticVoteResultGroupBox;
  CheckBox* AutoShortResultPrintCheckBox;
  CheckBox* AutoShortResultExportCheckBox;
  CheckBox* AutoLongByNameResultPrintCheckBox;
  CheckBox* AutoLongByNameResultExportCheckBox;
  CheckBox* AutoLongBySeatResultPrintCheckBox;
  CheckBox* AutoLongBySeatResultExportCheckBox;

  // Hardware.
  TScGroupBox* CommPortSelect;
  TScSpinEdit* ComPortScSpinEdit;
  TScRadioGroup* ShutDownModeRadioGroup;
  CheckBox* RestoreCentralUnitAtQuitCheckBox;
  CheckBox* CentralUnitIsDTMFCapableCheckBox;
  CheckBox* DisableDelegateUnitPowerSwitchCheckBox;

  // Program.
  Edit* ReportHeaderEdit;
  CheckBox* ShowNamesAtFreeArrivalCheckBox;
  CheckBox* OnlyShowMainDisplayDuringVoteCheckBox;
  CheckBox* ShowMatterOrderCheckBox;
  CheckBox* AllowWindowsToShutdownApplicationCheckBox;
  CheckBox* AutoStartConferenceAtApplicationStartCheckBox;

  // Security.
  Edit* PasswordEdit;
  Edit* ConfirmPasswordEdit;
  CheckBox* OnePasswordIsEnoughCheckBox;
  TScGroupBox* ProtectItemGroupBox;
  CheckBox* ProtectAudioVideoSettingsCheckBox;
  CheckBox* ProtectConnectIDRollCallCheckBox;
  CheckBox* ProtectDelegateDatabaseCheckBox;
  CheckBox* ProtectSeatingTableCheckBox;
  CheckBox* ProtectDatabaseManagerCheckBox;

  // Attendance.
  RadioButton* AutoAttendNoneRadioButton;
  RadioButton* AutoAttendRITA30RadioButton;
  TScGroupBox* RITA30GroupBox;
  Edit* Rita30FilePathEdit;
  Button* Rita30FilePathSelectButton;
  Edit* Rita30FileNameEdit;
  Edit* Rita30DepartTerminalEdit;
  TScComboBoxWidget* FeeModeComboBox;
  TScRadioGroup* FeeAudienceRadioGroup;

  // Logging: the grid's rows System, Conference, Voting, Attendance,
  // CameraSystem by the columns Enabled, Detailed, ToFile, ToSerialPort.
  enum LogColumn { kLogEnabled, kLogDetailed, kLogToFile, kLogToSerialPort };
  static constexpr int kLogRows = 5, kLogColumns = 4;
  CheckBox* LoggingEnabledCheckBox;
  std::array<Label*, kLogRows> LoggingRowLabels{};
  std::array<Label*, kLogColumns> LoggingColumnLabels{};
  std::array<std::array<CheckBox*, kLogColumns>, kLogRows> LoggingCheckBoxes{};
  TScSpinEdit* LoggingSerialPortScSpinEdit;
  TScEdit* LoggingStorageFolderScEdit;
  Button* ConfigLoggingSelDirButton;
  CheckBox* LogToConsoleCheckBox;

  // Sound.
  Edit* ShowSelectedSound;
  Button* SelectWarningSound;
  CheckBox* PlayWarningSoundCheck;

  // The full path chosen in the sound file dialog (or loaded).
  QString ChosenWarningSoundFile;

  // The registry names of the logging grid's boxes ("SystemLoggingEnabled").
  static std::string LoggingValueName(int row, int column);

 protected:
  // A double click on the sound's or the attendance folder's edit is its
  // "..." button.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();
  // The pages' components, one page each, and their handlers.
  void CreateConferenceTab();
  void CreateVotingTab();
  void CreateHardwareTab();
  void CreateProgramTab();
  void CreateSecurityTab();
  void CreateAttendanceTab();
  void CreateLoggingTab();
  void CreateSoundTab();
  void ConnectHandlers();
  void SetTexts();
  void LayOutLoggingGrid();
  void LoadLogging();
  // The numeric edits' change mark (their Tag property).
  static bool EditMarked(const QWidget* edit);
  static void SetEditMark(QWidget* edit, bool on);
  // A refused value: its message (stop icon, OK) and the dialog stays open.
  void Refuse(const QString& text);
  void ShowMessage(const QString& text, int icon);
  QString SelectFolder(const QString& start);

  ConfigureHost& host_;
  std::array<bool, mMarkCount> marks_{};
  bool soundDevice_ = true;
};

// The one Settings dialog, while it exists.
extern TConfigure* Configure;

}  // namespace vandrel
