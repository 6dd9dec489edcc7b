#pragma once

// TConfigure: the modal Settings dialog. Eight pages show the conference
// engine's, the main window's, the event log's and the central unit's
// settings; every showing loads them afresh (FormShow). OK takes the changed
// ones over in a fixed order (ConfigureApply.cpp): refusals are shown and
// keep the dialog open, and nothing of a refused setting is applied.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/ConfigureValues.h"
#include "platform/forms/Form.h"

namespace vandrel {

class Button;
class CheckBox;
class ConferenceVerbs;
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
struct SettingSpec;
template <class S>
class TScComboWidgetOf;
class TScComboBox;
using TScComboBoxWidget = TScComboWidgetOf<TScComboBox>;

class TConfigure : public Form {
 public:
  static constexpr int kClientWidth = 427, kClientHeight = 348;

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
  // A file selected while the sound file dialog is open: previewed, but for
  // the first selection after the dialog is shown.
  void SelectWarningSoundFileSelectionChange(const QString& file);
  // The duration edits: the key filter and the check on leaving.
  void DurationEditKeyPress(TScEdit* edit, char32_t& key);
  void DurationEditExit(TScEdit* edit);

  // ---- Dialog state ----
  bool SettingsLoading = false;
  bool KeepSettingsOpen = false;
  int SelectedPortNumber = 1;
  bool PortNumberChanged = false;
  int LastReplyFunctionChoice = -1;  // -1: not taken from the main window yet

  // The changed marks, one per setting or group of settings. The dialog
  // keeps most; the five numeric edits keep theirs in their Tag property and
  // the four text edits in their modified flag.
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
    // In the numeric edits' Tag.
    mChairmanUnit,
    mPriorityUnit,
    mPreConferenceUnit,
    mSpeakerListSize,
    mReplyListSize,
    // In the text edits' modified flag.
    mReportHeader,
    mWarningSoundFile,
    mPassword,
    mConfirmPassword,
    mMarkCount
  };
  bool Marked(Mark mark) const;
  void SetMark(Mark mark);

  // Logging: the grid's rows System, Conference, Voting, Attendance,
  // CameraSystem by the columns Enabled, Detailed, ToFile, ToSerialPort.
  enum LogColumn { kLogEnabled, kLogDetailed, kLogToFile, kLogToSerialPort };
  static constexpr int kLogRows = ConfigureValues::kLogRows, kLogColumns = ConfigureValues::kLogColumns;
  // The registry names of the logging grid's boxes ("SystemLoggingEnabled").
  static std::string LoggingValueName(int row, int column);

  // The full path chosen in the sound file dialog (or loaded).
  QString ChosenWarningSoundFile;
  // Selection changes of the sound file dialog still to pass unplayed.
  std::uint16_t SkipSoundPreviews = 0;

 protected:
  // A double click on the sound's or the attendance folder's edit is its
  // "..." button.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- Components: kept by the pages; the checks and the take-over read
  // what they show as one value (PageValues) ----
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

  // Logging.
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

  // One press of OK (ConfigureApply.cpp): every step below runs in order,
  // checking its setting and writing it into the pass's batch; what passed is
  // taken over once the batch is written.
  struct ApplyPass;
  using ApplyStep = std::function<void(ApplyPass&)>;
  using EngineSetter = std::function<bool(ConferenceVerbs&, std::int64_t, bool validateOnly)>;
  using FollowUp = std::function<void(ApplyPass&)>;
  // A duration edit's setting, its value, its message and the engine's check.
  struct DurationField {
    Mark mark;
    const SettingSpec* spec;
    std::int32_t ConfigureValues::*seconds;
    EngineSetter engine;
    QString refusal;
  };
  // What the pages show, read afresh.
  ConfigureValues PageValues() const;
  std::vector<ApplyStep> ApplySteps(const ConfigureValues& v);
  // A setting taken over as its control shows it (through the engine too
  // when it has an engine setter, and then only with a stopped engine).
  ApplyStep Plain(Mark mark, const SettingSpec& spec, std::int64_t value, EngineSetter engine = {},
                  FollowUp followUp = {});
  // A number checked against its setting's range and the engine's check;
  // refused with refusal.
  ApplyStep Checked(Mark mark, const SettingSpec& spec, std::int64_t value, const QString& refusal,
                    EngineSetter engine = {}, FollowUp followUp = {});
  ApplyStep Duration(const DurationField& field);
  void TakeOver(ApplyPass& pass, Mark mark, const SettingSpec& spec, std::int64_t value, const EngineSetter& engine,
                const FollowUp& followUp);
  void ApplyListControl(ApplyPass& pass);
  void ApplyChannels(ApplyPass& pass);
  void ApplySound(ApplyPass& pass);
  void ApplyReplyFunction(ApplyPass& pass);
  void ApplyReportHeader(ApplyPass& pass);
  void ApplyPassword(ApplyPass& pass);
  void ApplyAttendance(ApplyPass& pass);
  void ApplyLogging(ApplyPass& pass);
  void ApplyPort(ApplyPass& pass);
  void ApplyOptionsFrame(ApplyPass& pass);
  static std::vector<DurationField> DurationFields();
  // Why a duration's value cannot be taken; empty when it can.
  QString DurationRefusal(Mark mark, std::int32_t seconds);
  void ClearMark(Mark mark);
  void PutMark(Mark mark, bool on);
  // A refused warning sound: the box shows that no warning will sound.
  void UncheckWarningSound();

  void CreateComponents();
  void CreateConferencePage();
  void CreateVotingPage();
  void CreateLoggingPage();
  void BindHandlers();
  void SetTexts();
  void LayOutLoggingGrid();
  // Grows the dialog past its designed size where a page needs it.
  void FitToPages();
  void LoadLogging();
  // The numeric edits' change mark (their Tag property).
  static bool EditMarked(const QWidget* edit);
  static void SetEditMark(QWidget* edit, bool on);
  // Where a mark is kept when the dialog does not keep it: the numeric edit
  // (Tag) or the text edit (modified flag); null for the dialog's own.
  QWidget* TaggedEdit(Mark mark) const;
  Edit* ModifiedEdit(Mark mark) const;
  // A refused value: its message (stop icon, OK) and the dialog stays open.
  void Refuse(const QString& text);
  void ShowMessage(const QString& text, int icon);
  QString SelectFolder(const QString& start);

  ConfigureHost& host_;
  std::array<bool, mMarkCount> marks_{};
};

// The one Settings dialog, while it exists.
extern TConfigure* Configure;

}  // namespace vandrel
