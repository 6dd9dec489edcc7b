#pragma once

// The values the main window reads from the program's settings key at start:
// each with its kind and default, a missing one written with its default.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace vandrel {

class ConferenceController;
class Table;
struct CentralUnitParameters;

// Every value the main window keeps, named like its settings value.
struct MainFormSettings {
  std::int32_t DisplaySelectedVoteDisplayDuringVote = 0;
  std::int32_t DisplaySelectedVoteDisplayAfterVote = 0;
  std::int32_t ComPortNum = 1;  // the central unit's port number
  std::int32_t ChairmanUnit = 0;
  std::int32_t PriorityUnit = 0;
  std::int32_t PreConferenceUnit = 0;
  bool AllowUnitsPreConference = false;
  bool UsePrioUnitAsPlatformMic = false;
  std::int32_t SpeakerListControl = 0;
  bool PriviligedSpeakersAutomatic = true;
  std::int32_t ChairmanMode = 0;
  std::int32_t VoteMode = 0;
  std::int32_t VoteType = 0;
  std::int32_t SpeakerListSize = 256;
  std::int32_t DelegateVoteTime = 120;
  std::int32_t VoteResultDisplayDelayTime = 2;
  std::int32_t NoCastedVoteTreatment = 0;
  bool EmphasizeManualVoteResult = true;
  bool ExcludeAbsentFromVoteResult = false;
  std::int32_t IncludeOrganisationSummaryInVoteResultReportsMode = 0;
  std::int32_t SeatBeginningThisNumberDoesNotVote = 0;
  bool AutoShortResultPrint = false;
  bool AutoShortResultExport = false;
  bool AutoLongByNameResultPrint = false;
  bool AutoLongByNameResultExport = false;
  bool AutoLongBySeatResultPrint = false;
  bool AutoLongBySeatResultExport = false;
  std::string SpeakerTimeWarningSound;
  bool WarningSoundRead = false;    // there is a sound device: the file was read and goes to the engine
  bool WarningSoundOpened = false;  // the sound player took the file
  bool UseSpeakerTimeWarning = false;
  bool InterruptSpeakerAutomatically = true;
  std::int32_t SpeakerTimeForewarning = 60;
  bool LimitReplyTime = true;
  std::int32_t ShutDownMode = 2;
  std::int32_t LeaveListMode = 0;
  bool UseGroupSpeakingTime = false;
  std::int32_t UseGroupSpeakingTimeCountMode = 0;
  bool UseGroupSpeakingTimeInterruptSpeaker = false;
  bool UseGroupSpeakingTimePreventSpeaker = false;
  std::int32_t MaxNumberOfShownSpeakersInFooter = 4;
  bool ShowReplyList = false;
  std::int32_t ReplyFunction = 1;
  std::int32_t ChairmanRightKey = 0;
  std::int32_t ReplyListSize = 16;
  std::int32_t NumberOfConcSpeakers = 2;
  std::int32_t MainFormLeft = 0;
  std::int32_t MainFormTop = 0;
  std::int32_t MainFormWidth = 0;
  std::int32_t MainFormHeight = 0;
  bool DisplayFormShown = false;
  bool StatusFormShown = false;
  bool Registry_TeleconferenceFormShown = false;
  bool RestoreCentralUnitAtQuit = true;
  bool CentralUnitDTMFCapable = false;
  bool DelegateUnitPowerOffEnabled = true;
  std::string ReportHeader;
  std::int32_t FeeMethod = 0;
  std::int32_t FeeAudience = 0;
  bool ShowNamesAtFreeArrival = true;
  bool OnlyShowMainDisplayDuringVote = false;
  bool ShowMatterOrder = false;
  bool AllowWindowsToShutdownApplication = false;
  bool AutoStartConferenceAtApplicationStart = false;
  std::string StoredOperatorPassword;  // the scrambled text as stored; empty: no password
  bool OnePasswordIsEnough = true;
  bool ProtectAudioVideoSettings = true;
  bool ProtectConnectIDRollCall = true;
  bool ProtectDelegateDatabase = true;
  bool ProtectSeatingTable = true;
  bool ProtectDatabaseManager = true;
  std::int32_t SelectedViewID = 0;
  std::int32_t AutomaticAttendance = 0;
  std::string AutomaticAttendance_RITA30_FilePath;
  std::string AutomaticAttendance_RITA30_FileName;
  std::string AutomaticAttendance_RITA30_DepartureTerminal;

  bool PasswordRequired() const { return !StoredOperatorPassword.empty(); }
};

// What the read needs of its surroundings.
struct MainFormSettingsSources {
  // The window's designed position and size: the defaults of its four values.
  std::int32_t designedLeft = 0, designedTop = 0, designedWidth = 0, designedHeight = 0;
  // The sound devices there are; with none the warning sound is not read.
  int waveDeviceCount = 0;
  // Gives the warning sound's file to the window's player and opens it;
  // false when it cannot be opened (the warning is then off for this run).
  std::function<bool(const std::string& file)> openWarningSound;
};

// Reads the main window's values from the opened settings key, in their fixed
// order, writing each missing one with its default (one write of the file
// for all of them). A value stored with the wrong type is reported once per
// value through the dialog service ("Invalid data type for '<name>'"), its
// default is used for this run and the stored value is left as it is. A
// settings file that cannot be read is reported once; every value then takes
// its default and nothing is written.
MainFormSettings ReadMainFormSettings(const MainFormSettingsSources& sources);

// The port number an old text setting ("COM12") names: the digits right
// after "COM"; fallback when there are none or they name no usable number.
std::int32_t PortNumberFromComText(const std::string& text, std::int32_t fallback);

// The audio preset the central unit's values start from, by the state of the
// open AudioSettings table: an empty table gets a "Default" preset made of
// the stored audio values (their defaults written when missing), and
// SelectedAudioSetting names it; otherwise the preset SelectedAudioSetting
// names, or the first one (its name then stored) when there is no such
// preset. The preset's values become the parameter block's values to use;
// nothing is flagged for a push. Returns the preset's name.
std::string LoadAudioPreset(Table& audioSettings, CentralUnitParameters& parameters);

// Hands the engine's values to the engine (for real, results unchecked).
void ApplyMainFormSettings(const MainFormSettings& settings, ConferenceController& engine);

}  // namespace vandrel
