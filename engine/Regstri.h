#pragma once

// The program's settings object, opened on the program's key.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/SettingsStore.h"

namespace vandrel {

// The program's one settings object, rooted at the current user and opened on
// kSettingsKey by the program entry. Every value name the program uses is
// relative to that key. Used on the main thread only.
extern std::unique_ptr<SettingsStore> SettingsRegistry;

inline constexpr const char kSettingsKey[] = "\\Software\\Vandrel\\QVControl";

// Creates SettingsRegistry over file and opens kSettingsKey, creating it when
// missing. Returns false (and leaves SettingsRegistry empty) when the key
// cannot be opened; error then says why.
bool OpenSettingsRegistry(const std::filesystem::path& file, std::string& error);
bool OpenSettingsRegistry(std::string& error);  // the user's own settings file
void CloseSettingsRegistry();
// The box a settings file that cannot be opened ends the program with: the
// fixed first line, and on a second line what OpenSettingsRegistry's error
// says (the file, and for a damaged file the line and what is wrong there).
std::string RegistryErrorMessage(const std::string& error);
// SettingsRegistry; throws SettingsError (NoKey) when it is not open. A start-up
// that reads many values opens a SettingsBatch on it, so that a first start
// writes its defaults in one write of the file.
SettingsStore& OpenedSettingsRegistry();

// Read-or-write-default: a value that exists is read in the helper's type and
// returned; a missing one is written with the default and the default is
// returned. A value of another type is neither converted nor replaced: the
// read throws SettingsError (WrongType) naming the value. Storage forms: bools
// and integers as 32-bit integers (bools 1 or 0, any non-zero reads true),
// strings as strings, floats as 8-byte little-endian IEEE doubles.
bool ReadRegistryBool(const std::string& name, bool defaultValue);
std::int32_t ReadRegistryInteger(const std::string& name, std::int32_t defaultValue);
std::string ReadRegistryString(const std::string& name, const std::string& defaultValue);
// The default is a 32-bit float: it is stored and returned widened to a double,
// while a value already stored returns its full double.
double ReadRegistryFloat(const std::string& name, float defaultValue);

// The stored form of a float setting, for the windows that write them directly.
std::vector<std::uint8_t> RegistryFloatBytes(double value);

// One setting of the program's key, written once: its value name, how it is
// stored, its default and, for an integer, the range a value must lie in.
// Texts default to the empty text.
enum class SettingType { Bool, Integer, Text };
struct SettingSpec {
  const char* name;
  SettingType type;
  std::int32_t defaultValue;  // an integer's default; a bool's 1 or 0
  std::int32_t min;
  std::int32_t max;
  constexpr bool InRange(std::int64_t value) const { return value >= min && value <= max; }
};

// The settings the main window keeps and the Settings dialog changes, in the
// order they are read at start. The main window's members (named like the
// value, B_AS under a name of its own), their read, the dialog's writes and
// every range check of these values come from this one list.
//   B(value, default)  B_AS(member, value, default)  I(value, default, min, max)  T(value)
// clang-format off
#define VANDREL_MAIN_WINDOW_SETTINGS(B, B_AS, I, T) \
    I(DisplaySelectedVoteDisplayDuringVote, 0, 0, 4) \
    I(DisplaySelectedVoteDisplayAfterVote, 0, 0, 4) \
    I(ComPortNum, 1, 1, 32) \
    I(ChairmanUnit, 0, 0, 0xFFFFFF) \
    I(PriorityUnit, 0, 0, 0xFFFFFF) \
    I(PreConferenceUnit, 0, 0, 0xFFFFFF) \
    B(AllowUnitsPreConference, false) \
    B(UsePrioUnitAsPlatformMic, false) \
    I(SpeakerListControl, 0, 0, 1) \
    B(PriviligedSpeakersAutomatic, true) \
    I(ChairmanMode, 0, 0, 2) \
    I(VoteMode, 0, 0, 1) \
    I(VoteType, 0, 0, 1) \
    I(SpeakerListSize, 256, 0, 511) \
    I(DelegateVoteTime, 120, 0, 1800) \
    I(VoteResultDisplayDelayTime, 2, 0, 10) \
    I(NoCastedVoteTreatment, 0, 0, 2) \
    B(EmphasizeManualVoteResult, true) \
    B(ExcludeAbsentFromVoteResult, false) \
    I(IncludeOrganisationSummaryInVoteResultReportsMode, 0, 0, 2) \
    I(SeatBeginningThisNumberDoesNotVote, 0, 0, 500) \
    B(AutoShortResultPrint, false) \
    B(AutoShortResultExport, false) \
    B(AutoLongByNameResultPrint, false) \
    B(AutoLongByNameResultExport, false) \
    B(AutoLongBySeatResultPrint, false) \
    B(AutoLongBySeatResultExport, false) \
    T(SpeakerTimeWarningSound) \
    B(UseSpeakerTimeWarning, false) \
    B(InterruptSpeakerAutomatically, true) \
    I(SpeakerTimeForewarning, 60, 0, 6553) \
    B(LimitReplyTime, true) \
    I(ShutDownMode, 2, 0, 2) \
    I(LeaveListMode, 0, 0, 1) \
    B(UseGroupSpeakingTime, false) \
    I(UseGroupSpeakingTimeCountMode, 0, 0, 2) \
    B(UseGroupSpeakingTimeInterruptSpeaker, false) \
    B(UseGroupSpeakingTimePreventSpeaker, false) \
    I(MaxNumberOfShownSpeakersInFooter, 4, INT32_MIN, INT32_MAX) \
    B(ShowReplyList, false) \
    I(ReplyFunction, 1, 0, 2) \
    I(ChairmanRightKey, 0, 0, 1) \
    I(ReplyListSize, 16, 0, 63) \
    I(NumberOfConcSpeakers, 2, 0, 2) \
    I(MainFormLeft, 0, INT32_MIN, INT32_MAX) \
    I(MainFormTop, 0, INT32_MIN, INT32_MAX) \
    I(MainFormWidth, 0, INT32_MIN, INT32_MAX) \
    I(MainFormHeight, 0, INT32_MIN, INT32_MAX) \
    B(DisplayFormShown, false) \
    B(StatusFormShown, false) \
    B(Registry_TeleconferenceFormShown, false) \
    B(RestoreCentralUnitAtQuit, true) \
    B(CentralUnitDTMFCapable, false) \
    B(DelegateUnitPowerOffEnabled, true) \
    T(ReportHeader) \
    I(FeeMethod, 0, 0, 1) \
    I(FeeAudience, 0, 0, 1) \
    B(ShowNamesAtFreeArrival, true) \
    B(OnlyShowMainDisplayDuringVote, false) \
    B(ShowMatterOrder, false) \
    B(AllowWindowsToShutdownApplication, false) \
    B(AutoStartConferenceAtApplicationStart, false) \
    B_AS(OnePasswordIsEnough, BasicSDAFData_22a, true) \
    B_AS(ProtectAudioVideoSettings, QVDB_1a, true) \
    B_AS(ProtectConnectIDRollCall, QVDB_2a, true) \
    B_AS(ProtectDelegateDatabase, QVDB_3a, true) \
    B_AS(ProtectSeatingTable, QVDB_4a, true) \
    B_AS(ProtectDatabaseManager, QVDB_4b, true) \
    I(SelectedViewID, 0, INT32_MIN, INT32_MAX) \
    I(AutomaticAttendance, 0, 0, 1) \
    T(AutomaticAttendance_RITA30_FilePath) \
    T(AutomaticAttendance_RITA30_FileName) \
    T(AutomaticAttendance_RITA30_DepartureTerminal)
// clang-format on

// Every value name of the program. A name ending in "_" is a stem to which a
// channel number or a column index is appended; one ending in "FieldWidth" or
// "FieldWidthBase" is a stem for a grid field name.
// clang-format off
#define VANDREL_SETTINGS_VALUE_NAMES(X) \
    X(SelectedDatabase) X(MainFormLeft) X(MainFormTop) X(MainFormWidth) X(MainFormHeight) \
    X(DisplayFormShown) X(StatusFormShown) X(Registry_TeleconferenceFormShown) X(ComPort) X(ComPortNum) \
    X(ChairmanUnit) X(PriorityUnit) X(PreConferenceUnit) X(ChairmanMode) X(VoteMode) X(VoteType) \
    X(SpeakerListSize) X(SpeakerListControl) X(PriviligedSpeakersAutomatic) X(UseSpeakerTimeWarning) \
    X(SpeakerTimeWarningSound) X(InterruptSpeakerAutomatically) X(LimitReplyTime) X(SpeakerTimeForewarning) \
    X(ShutDownMode) X(LeaveListMode) X(UseGroupSpeakingTime) X(UseGroupSpeakingTimeCountMode) \
    X(UseGroupSpeakingTimeInterruptSpeaker) X(UseGroupSpeakingTimePreventSpeaker) X(DelegateVoteTime) \
    X(VoteResultDisplayDelayTime) X(NoCastedVoteTreatment) X(EmphasizeManualVoteResult) \
    X(ExcludeAbsentFromVoteResult) X(IncludeOrganisationSummaryInVoteResultReportsMode) \
    X(SeatBeginningThisNumberDoesNotVote) X(AutoShortResultPrint) X(AutoShortResultExport) \
    X(AutoLongByNameResultPrint) X(AutoLongByNameResultExport) X(AutoLongBySeatResultPrint) \
    X(AutoLongBySeatResultExport) X(RestoreCentralUnitAtQuit) X(CentralUnitDTMFCapable) \
    X(DelegateUnitPowerOffEnabled) X(ReplyFunction) X(ChairmanRightKey) X(ReplyListSize) \
    X(NumberOfConcSpeakers) X(ShowReplyList) X(AllowUnitsPreConference) X(UsePrioUnitAsPlatformMic) \
    X(ReportHeader) X(FeeMethod) X(FeeAudience) X(ShowNamesAtFreeArrival) X(OnlyShowMainDisplayDuringVote) \
    X(ShowMatterOrder) X(AllowWindowsToShutdownApplication) X(AutoStartConferenceAtApplicationStart) \
    X(BasicSDAFData_22) X(BasicSDAFData_22a) X(QVDB_1a) X(QVDB_2a) X(QVDB_3a) X(QVDB_4a) X(QVDB_4b) \
    X(AutomaticAttendance) X(AutomaticAttendance_RITA30_FilePath) X(AutomaticAttendance_RITA30_FileName) \
    X(AutomaticAttendance_RITA30_DepartureTerminal) X(LoggingEnabled) X(LogToConsole) \
    X(SystemLoggingEnabled) X(SystemLoggingDetailed) X(SystemLoggingToFile) X(SystemLoggingToSerialPort) \
    X(ConferenceLoggingEnabled) X(ConferenceLoggingDetailed) X(ConferenceLoggingToFile) \
    X(ConferenceLoggingToSerialPort) X(VotingLoggingEnabled) X(VotingLoggingDetailed) X(VotingLoggingToFile) \
    X(VotingLoggingToSerialPort) X(AttendanceLoggingEnabled) X(AttendanceLoggingDetailed) \
    X(AttendanceLoggingToFile) X(AttendanceLoggingToSerialPort) X(CameraSystemLoggingEnabled) \
    X(CameraSystemLoggingDetailed) X(CameraSystemLoggingToFile) X(CameraSystemLoggingToSerialPort) \
    X(LoggingToFilePath) X(LoggingToSerialPortNumber) X(SelectedAudioSetting) X(GlobalEQLowLevel) \
    X(GlobalEQHighLevel) X(GlobalVolumeLevel) X(GlobalLineInLevel) X(GlobalLineInEnabled) \
    X(GlobalLineInToLineOutLevel) X(GlobalLineInToLineOutEnabled) X(GlobalTeleInLevel) \
    X(GlobalTeleInEnabled) X(GlobalLineInToTeleOutLevel) X(GlobalLineInToTeleOutEnabled) X(RoomType) \
    X(MicCompLevel_2Mics) X(MicCompLevel_3Mics) X(DelegateSpeakerBaseLevel) X(DelegateSpeakerTopLevel) \
    X(DelegateHeadphonesBaseLevel) X(DelegateHeadphonesTopLevel) X(DelegateLooseTalkTime) X(BlockChannel_) \
    X(EditAgendaFieldWidth) X(BatteryStatusFieldWidthBase) X(EditDatabaseFieldWidthBase) \
    X(VotingTableFieldWidthBase) X(DisplaySelectedVoteDisplayDuringVote) \
    X(DisplaySelectedVoteDisplayAfterVote) X(ReportExportDir) X(StatusFormLeft) X(StatusFormTop) \
    X(TeleconferenceFormLeft) X(TeleconferenceFormTop) X(InternationalDialingPrefix) X(LocalCountryCode) \
    X(LocalAreaCode) X(OutsideLineSequence) X(OutsideLineDelay) X(ShowKeyboardLetters) X(DialingSpeed) \
    X(EditListFormWidth) X(EditListFormHeight) X(UserDefinedColor) X(MaxNumberOfShownSpeakersInFooter) \
    X(SelectedViewID) X(DisplayFormLeft) X(DisplayFormTop) X(DisplayFormWidth) X(DisplayFormHeight) \
    X(DisplaySLColumnWidth_) X(DisplayRLColumnWidth_) X(FooterShowSpeakerCountersWithName) \
    X(FooterShowSpeakerCountersWithOrganisation) X(DisplaySLPHeaderBackgroundColor) \
    X(DisplaySLPHeaderFontColor) X(DisplaySLPHeaderFontName) X(DisplaySLPHeaderFontIsBold) \
    X(DisplaySLPHeaderMatterFontSize) X(DisplaySLPHeaderListFontSize) X(DisplaySLPHeaderBackgroundBevel) \
    X(DisplaySLPHeaderBackgroundHeight) X(DisplaySLPHeaderIsEnabled) X(DisplaySLPListBackgroundColor) \
    X(DisplaySLPListFontColor) X(DisplaySLPListFontName) X(DisplaySLPListFontIsBold) \
    X(DisplaySLPListFontSize) X(DisplaySLPFixedRowColumnBackgroundColor) \
    X(DisplaySLPFixedRowColumnFontColor) X(DisplaySLPFixedRowColumnFontName) \
    X(DisplaySLPFixedRowColumnFontIsBold) X(DisplaySLPFixedListFontSize) X(DisplaySLPFooterBackgroundColor) \
    X(DisplaySLPFooterFontColor) X(DisplaySLPFooterFontName) X(DisplaySLPFooterFontIsBold) \
    X(DisplaySLPFooterCaptionFontSize) X(DisplaySLPFooterContentsFontSize) \
    X(DisplaySLPFooterShowSpeakerMode) X(DisplaySLPFooterBackgroundBevel) \
    X(DisplaySLPFooterBackgroundHeight) X(DisplaySLPFooterIsEnabled) X(DisplaySLPAutomaticColumnWidth) \
    X(DisplaySLPListsAreEnabled) X(DisplaySLPFooterOneChannel_AreaHeightPercentage) \
    X(DisplaySLPFooterTwoChannel_AreaHeightPercentage) X(DisplaySLPFooterThreeChannel_AreaHeightPercentage) \
    X(DisplaySLPFooterSpeakerGroupTime_AreaSharingPercentage) X(DisplayVHPOverHeaderBackgroundColor) \
    X(DisplayVHPOverHeaderFontColor) X(DisplayVHPOverHeaderFontName) X(DisplayVHPOverHeaderFontIsBold) \
    X(DisplayVHPUnderHeaderBackgroundColor) X(DisplayVHPUnderHeaderFontColor) \
    X(DisplayVHPUnderHeaderFontName) X(DisplayVHPUnderHeaderFontIsBold) X(DisplayVHPYesColor) \
    X(DisplayVHPNoColor) X(DisplayVHPAbstainColor) X(DisplayVHPTableNumberOfColumns) \
    X(DisplayVHPTableNumberOfRows) X(DisplayVHPTableBackgroundColor) X(DisplayVHPTableCellPaddingWidth) \
    X(DisplayVHPTableCellPaddingColor) X(DisplayVHPTableSeatNumberFontName) \
    X(DisplayVHPTableSeatNumberFontColor) X(DisplayVHPTableSeatNumberFontIsBold) \
    X(DisplayVHPTableSeatNumberBackgroundColor) X(DisplayVHPTablePersonFontName) \
    X(DisplayVHPTablePersonFontColor) X(DisplayVHPTablePersonFontIsBold) \
    X(DisplayVHPSeatNumberCellAreaPercentage) X(DisplayVHPTableOrganisationCellAreaPercentage) \
    X(DisplayVHPTableVoteResultCellAreaPercentage) X(DisplayVHPTableNameInformationMode) \
    X(DisplayVHPTableNameOrganisationMode) X(DisplayVHPTableVoteResultBackgroundColor) \
    X(DisplayVHPTableVoteResultIndicatorStyle) X(DisplayVHPTableVoteResultAbsentFillColor) \
    X(DisplayVHPTableVoteClosedResultFillColor) X(DisplayVHPTableVoteResultOffFillColor) \
    X(DisplayVHPTableVoteResultOffOutlineColor) X(DisplayVHPTableVoteResultOffOutlineWidth) \
    X(DisplayVHPTableShowSeatsMode) X(DisplayVHPYesBarGraphBackgroundColor) \
    X(DisplayVHPNoBarGraphBackgroundColor) X(DisplayVHPAbstainBarGraphBackgroundColor) \
    X(DisplayVHPVoteWeightBackgroundColor) X(DisplayVHPVoteWeightFontColor) X(DisplayVHPVoteWeightFontName) \
    X(DisplayVHPVoteWeightFontIsBold) X(DisplayVTPBackgroundColor) X(DisplayVTPFontColor) \
    X(DisplayVTPFontName) X(DisplayVTPFontIsBold) X(DisplayWPWelcomeImage) \
    X(DisplayWPWelcomeImageTransparent) X(DisplayWPGoodbuyImage) X(DisplayWPGoodByeImageTransparent) \
    X(DisplayWPBackgroundColor) X(DisplayWPRollCallFontColor) X(DisplayWPRollCallFontName) \
    X(DisplayWPRollCallFontIsBold) X(DisplayVSPBackgroundColor) X(DisplayVSPFontColor) X(DisplayVSPFontName) \
    X(DisplayVSPFontIsBold) X(EditSeatingFormLeft) X(EditSeatingFormTop) X(EditSeatingFormWidth) \
    X(EditSeatingFormHeight) X(EditSeatingFieldWidth) X(EditSeatingDelegateTableFieldWidth) \
    X(EditVRSeatingFormLeft) X(EditVRSeatingFormTop) X(RollCallDashFormLeft) X(RollCallDashFormTop) \
    X(DelegateUnitTestFormLeft) X(DelegateUnitTestFormTop) X(DelegateUnitTestFormWidth) \
    X(DelegateUnitTestFormHeight) X(CameraSettingsFormLeft) X(CameraSettingsFormTop) \
    X(CameraCommunicationRS232Port) X(CameraCommunicationRS232Speed) X(CameraCommunicationRS232Wordlength) \
    X(CameraCommunicationRS232Stopbits) X(CameraCommunicationRS232Parity) X(SelectedCameraSystemBrand) \
    X(SelectedCameraSystemType) X(VISCAPanSpeed) X(VISCATiltSpeed) X(VISCAToNeutralTimeout) \
    X(VISCACameraMode)
// clang-format on

#define VANDREL_DECLARE_VALUE_NAME(name) inline constexpr const char name##ValueName[] = #name;
VANDREL_SETTINGS_VALUE_NAMES(VANDREL_DECLARE_VALUE_NAME)
#undef VANDREL_DECLARE_VALUE_NAME

// All of the names above, in the order of the list.
extern const char* const kSettingsValueNames[];
extern const std::size_t kSettingsValueNameCount;

// The spec of each main-window setting, named after its member
// (kDelegateVoteTimeSetting, kOnePasswordIsEnoughSetting).
#define VANDREL_BOOL_SPEC(value, def) \
  inline constexpr SettingSpec k##value##Setting{value##ValueName, SettingType::Bool, (def) ? 1 : 0, 0, 1};
#define VANDREL_BOOL_AS_SPEC(member, value, def) \
  inline constexpr SettingSpec k##member##Setting{value##ValueName, SettingType::Bool, (def) ? 1 : 0, 0, 1};
#define VANDREL_INT_SPEC(value, def, lo, hi) \
  inline constexpr SettingSpec k##value##Setting{value##ValueName, SettingType::Integer, def, lo, hi};
#define VANDREL_TEXT_SPEC(value) \
  inline constexpr SettingSpec k##value##Setting{value##ValueName, SettingType::Text, 0, 0, 0};
VANDREL_MAIN_WINDOW_SETTINGS(VANDREL_BOOL_SPEC, VANDREL_BOOL_AS_SPEC, VANDREL_INT_SPEC, VANDREL_TEXT_SPEC)
#undef VANDREL_BOOL_SPEC
#undef VANDREL_BOOL_AS_SPEC
#undef VANDREL_INT_SPEC
#undef VANDREL_TEXT_SPEC

// The event log's serial port, chosen in the Settings dialog like the central unit's.
inline constexpr SettingSpec kLoggingToSerialPortNumberSetting{LoggingToSerialPortNumberValueName, SettingType::Integer,
                                                               1, 1, 32};

}  // namespace vandrel
