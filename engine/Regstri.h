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

}  // namespace vandrel
