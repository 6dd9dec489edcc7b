#pragma once

// What the Settings dialog's pages show, as one value: one member per
// setting, named as the setting is (MainFormSettings, the registry). The
// dialog reads it from its pages when OK is pressed; the checks and the
// take-over work on it, not on the controls.

#include <QString>
#include <array>
#include <cstdint>
#include <string>

namespace vandrel {

struct ConfigureValues {
  // The event log's grid: rows System, Conference, Voting, Attendance,
  // CameraSystem by the columns Enabled, Detailed, ToFile, ToSerialPort.
  static constexpr int kLogRows = 5, kLogColumns = 4;

  // Conference. The numbers are what the edits hold, unchecked; the times
  // are seconds, -1 where the edit holds no time.
  std::int64_t ChairmanUnit = 0, PriorityUnit = 0, PreConferenceUnit = 0;
  bool UsePrioUnitAsPlatformMic = false, AllowUnitsPreConference = false;
  int ChairmanMode = 0, NumberOfConcSpeakers = 0;
  std::int64_t SpeakerListSize = 0;
  int SpeakerListControl = 0;
  bool PriviligedSpeakersAutomatic = false;
  int ReplyFunction = 0, ChairmanRightKey = 0;
  bool ShowReplyList = false;
  std::int64_t ReplyListSize = 0;
  bool InterruptSpeakerAutomatically = false;
  std::int32_t SpeakerTimeForewarning = -1;
  bool LimitReplyTime = false;
  int LeaveListMode = 0;
  bool UseGroupSpeakingTime = false;
  int UseGroupSpeakingTimeCountMode = 0;
  bool UseGroupSpeakingTimeInterruptSpeaker = false, UseGroupSpeakingTimePreventSpeaker = false;

  // Voting.
  int VoteMode = 0, VoteType = 0;
  std::int32_t DelegateVoteTime = -1;
  int NoCastedVoteTreatment = 0;
  bool EmphasizeManualVoteResult = false, ExcludeAbsentFromVoteResult = false;
  int IncludeOrganisationSummaryInVoteResultReportsMode = 0;
  std::int64_t SeatBeginningThisNumberDoesNotVote = 0;
  std::int32_t VoteResultDisplayDelayTime = -1;
  bool AutoShortResultPrint = false, AutoShortResultExport = false;
  bool AutoLongByNameResultPrint = false, AutoLongByNameResultExport = false;
  bool AutoLongBySeatResultPrint = false, AutoLongBySeatResultExport = false;

  // Hardware. The power switch box shows the setting inverted.
  int ShutDownMode = 0;
  bool RestoreCentralUnitAtQuit = false, CentralUnitDTMFCapable = false, DelegateUnitPowerOffEnabled = true;

  // Program.
  QString ReportHeader;
  bool ShowNamesAtFreeArrival = false, OnlyShowMainDisplayDuringVote = false, ShowMatterOrder = false;
  bool AllowWindowsToShutdownApplication = false, AutoStartConferenceAtApplicationStart = false;

  // Security.
  QString Password, ConfirmPassword;
  bool OnePasswordIsEnough = false;
  bool ProtectAudioVideoSettings = false, ProtectConnectIDRollCall = false, ProtectDelegateDatabase = false;
  bool ProtectSeatingTable = false, ProtectDatabaseManager = false;

  // Attendance.
  int AutomaticAttendance = 0;
  QString AutomaticAttendance_RITA30_FilePath, AutomaticAttendance_RITA30_FileName,
      AutomaticAttendance_RITA30_DepartureTerminal;
  int FeeMethod = 0, FeeAudience = 0;

  // Logging.
  bool LoggingEnabled = false;
  std::array<std::array<bool, kLogColumns>, kLogRows> Logging{};
  int LoggingToSerialPortNumber = 1;
  std::string LoggingToFilePath;
  bool LogToConsole = false;

  // Sound: the full path of the file chosen.
  bool UseSpeakerTimeWarning = false;
  QString SpeakerTimeWarningSound;
};

}  // namespace vandrel
