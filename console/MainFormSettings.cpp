#include "console/MainFormSettings.h"

#include <QString>
#include <algorithm>
#include <memory>

#include "console/AudioPresetTable.h"
#include "console/OperatorPassword.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/confcont.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"
#include "platform/tables/Table.h"

namespace vandrel {

namespace {

// The reads of one start: a value of the wrong type is reported once and
// takes its default; a file that cannot be read is reported once, and from
// then on every value takes its default without touching the store.
class SettingsReader {
 public:
  bool Bool(const char* name, bool fallback) {
    return Guarded(name, fallback, [&] { return ReadRegistryBool(name, fallback); });
  }
  std::int32_t Integer(const char* name, std::int32_t fallback) {
    return Guarded(name, fallback, [&] { return ReadRegistryInteger(name, fallback); });
  }
  std::string String(const char* name, const std::string& fallback) {
    return Guarded(name, fallback, [&] { return ReadRegistryString(name, fallback); });
  }
  std::string StoredPassword() {
    return Guarded(BasicSDAFData_22ValueName, std::string(),
                   [&] { return ReadStoredPassword(OpenedSettingsRegistry()); });
  }
  bool Exists(const char* name) {
    return Guarded(name, false, [&] { return OpenedSettingsRegistry().ValueExists(name); });
  }
  void WriteInteger(const char* name, std::int32_t value) {
    Guarded(name, 0, [&] {
      OpenedSettingsRegistry().WriteInteger(name, value);
      return 0;
    });
  }
  void WriteString(const char* name, const std::string& value) {
    Guarded(name, 0, [&] {
      OpenedSettingsRegistry().WriteString(name, value);
      return 0;
    });
  }
  bool StoreFailed() const { return storeFailed_; }

 private:
  template <typename T, typename Read>
  T Guarded(const std::string& name, T fallback, Read read) {
    if (storeFailed_) return fallback;
    try {
      return read();
    } catch (const SettingsError& e) {
      if (e.kind() == SettingsError::Kind::WrongType) {
        if (reported_.insert(name).second) Report(e.what());
      } else {
        storeFailed_ = true;
        Report(e.what());
      }
      return fallback;
    }
  }
  static void Report(const char* text) {
    Dialogs().ShowMessageBox(QString::fromStdString(text), MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0,
                             Dialogs().MessageBoxCaption());
  }

  std::set<std::string> reported_;
  bool storeFailed_ = false;
};

}  // namespace

std::int32_t PortNumberFromComText(const std::string& text, std::int32_t fallback) {
  if (text.size() < 4 || text.compare(0, 3, "COM") != 0) return fallback;
  std::int64_t number = 0;
  std::size_t i = 3;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + (text[i] - '0');
    if (number > 255) return fallback;  // no serial port has such a number
  }
  if (i == 3 || number == 0) return fallback;
  return static_cast<std::int32_t>(number);
}

MainFormSettings ReadMainFormSettings(const MainFormSettingsSources& sources) {
  MainFormSettings s;
  SettingsReader r;
  // A first start writes every default: one write of the file for all.
  std::unique_ptr<SettingsBatch> batch;
  try {
    batch = std::make_unique<SettingsBatch>(OpenedSettingsRegistry());
  } catch (const SettingsError& e) {
    Dialogs().ShowMessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0,
                             Dialogs().MessageBoxCaption());
    s.MainFormLeft = sources.designedLeft;
    s.MainFormTop = sources.designedTop;
    s.MainFormWidth = sources.designedWidth;
    s.MainFormHeight = sources.designedHeight;
    return s;
  }

  s.DisplaySelectedVoteDisplayDuringVote = r.Integer(DisplaySelectedVoteDisplayDuringVoteValueName, 0);
  s.DisplaySelectedVoteDisplayAfterVote = r.Integer(DisplaySelectedVoteDisplayAfterVoteValueName, 0);
  // Older versions kept the port as text ("COM3"); its number is taken over once.
  if (!r.Exists(ComPortNumValueName)) {
    const std::string old = r.String(ComPortValueName, "COM1");
    r.WriteInteger(ComPortNumValueName, PortNumberFromComText(old, 1));
  }
  s.ComPortNum = r.Integer(ComPortNumValueName, 1);
  s.ChairmanUnit = r.Integer(ChairmanUnitValueName, 0);
  s.PriorityUnit = r.Integer(PriorityUnitValueName, 0);
  s.PreConferenceUnit = r.Integer(PreConferenceUnitValueName, 0);
  s.AllowUnitsPreConference = r.Bool(AllowUnitsPreConferenceValueName, false);
  s.UsePrioUnitAsPlatformMic = r.Bool(UsePrioUnitAsPlatformMicValueName, false);
  s.SpeakerListControl = r.Integer(SpeakerListControlValueName, 0);
  s.PriviligedSpeakersAutomatic = r.Bool(PriviligedSpeakersAutomaticValueName, true);
  s.ChairmanMode = r.Integer(ChairmanModeValueName, 0);
  s.VoteMode = r.Integer(VoteModeValueName, 0);
  s.VoteType = r.Integer(VoteTypeValueName, 0);
  s.SpeakerListSize = r.Integer(SpeakerListSizeValueName, 256);
  s.DelegateVoteTime = r.Integer(DelegateVoteTimeValueName, 120);
  s.VoteResultDisplayDelayTime = r.Integer(VoteResultDisplayDelayTimeValueName, 2);
  s.NoCastedVoteTreatment = r.Integer(NoCastedVoteTreatmentValueName, 0);
  s.EmphasizeManualVoteResult = r.Bool(EmphasizeManualVoteResultValueName, true);
  s.ExcludeAbsentFromVoteResult = r.Bool(ExcludeAbsentFromVoteResultValueName, false);
  s.IncludeOrganisationSummaryInVoteResultReportsMode =
      r.Integer(IncludeOrganisationSummaryInVoteResultReportsModeValueName, 0);
  s.SeatBeginningThisNumberDoesNotVote = r.Integer(SeatBeginningThisNumberDoesNotVoteValueName, 0);
  s.AutoShortResultPrint = r.Bool(AutoShortResultPrintValueName, false);
  s.AutoShortResultExport = r.Bool(AutoShortResultExportValueName, false);
  s.AutoLongByNameResultPrint = r.Bool(AutoLongByNameResultPrintValueName, false);
  s.AutoLongByNameResultExport = r.Bool(AutoLongByNameResultExportValueName, false);
  s.AutoLongBySeatResultPrint = r.Bool(AutoLongBySeatResultPrintValueName, false);
  s.AutoLongBySeatResultExport = r.Bool(AutoLongBySeatResultExportValueName, false);
  // The warning sound only where there is a device to play it; a sound that
  // cannot be opened turns the warning off for this run, unread.
  bool readUseWarning = true;
  if (sources.waveDeviceCount > 0) {
    s.SpeakerTimeWarningSound = r.String(SpeakerTimeWarningSoundValueName, "");
    s.WarningSoundRead = true;
    s.WarningSoundOpened = sources.openWarningSound && sources.openWarningSound(s.SpeakerTimeWarningSound);
    readUseWarning = s.WarningSoundOpened;
  }
  s.UseSpeakerTimeWarning = readUseWarning && r.Bool(UseSpeakerTimeWarningValueName, false);
  s.InterruptSpeakerAutomatically = r.Bool(InterruptSpeakerAutomaticallyValueName, true);
  s.SpeakerTimeForewarning = r.Integer(SpeakerTimeForewarningValueName, 60);
  s.LimitReplyTime = r.Bool(LimitReplyTimeValueName, true);
  s.ShutDownMode = r.Integer(ShutDownModeValueName, 2);
  s.LeaveListMode = r.Integer(LeaveListModeValueName, 0);
  s.UseGroupSpeakingTime = r.Bool(UseGroupSpeakingTimeValueName, false);
  s.UseGroupSpeakingTimeCountMode = r.Integer(UseGroupSpeakingTimeCountModeValueName, 0);
  s.UseGroupSpeakingTimeInterruptSpeaker = r.Bool(UseGroupSpeakingTimeInterruptSpeakerValueName, false);
  s.UseGroupSpeakingTimePreventSpeaker = r.Bool(UseGroupSpeakingTimePreventSpeakerValueName, false);
  s.MaxNumberOfShownSpeakersInFooter = r.Integer(MaxNumberOfShownSpeakersInFooterValueName, 4);
  s.ShowReplyList = r.Bool(ShowReplyListValueName, false);
  s.ReplyFunction = r.Integer(ReplyFunctionValueName, 1);
  s.ChairmanRightKey = r.Integer(ChairmanRightKeyValueName, 0);
  s.ReplyListSize = r.Integer(ReplyListSizeValueName, 16);
  s.NumberOfConcSpeakers = r.Integer(NumberOfConcSpeakersValueName, 2);
  s.MainFormLeft = r.Integer(MainFormLeftValueName, sources.designedLeft);
  s.MainFormTop = r.Integer(MainFormTopValueName, sources.designedTop);
  s.MainFormWidth = r.Integer(MainFormWidthValueName, sources.designedWidth);
  s.MainFormHeight = r.Integer(MainFormHeightValueName, sources.designedHeight);
  s.DisplayFormShown = r.Bool(DisplayFormShownValueName, false);
  s.StatusFormShown = r.Bool(StatusFormShownValueName, false);
  s.Registry_TeleconferenceFormShown = r.Bool(Registry_TeleconferenceFormShownValueName, false);
  s.RestoreCentralUnitAtQuit = r.Bool(RestoreCentralUnitAtQuitValueName, true);
  s.CentralUnitDTMFCapable = r.Bool(CentralUnitDTMFCapableValueName, false);
  s.DelegateUnitPowerOffEnabled = r.Bool(DelegateUnitPowerOffEnabledValueName, true);
  s.ReportHeader = r.String(ReportHeaderValueName, "");
  s.FeeMethod = r.Integer(FeeMethodValueName, 0);
  s.FeeAudience = r.Integer(FeeAudienceValueName, 0);
  s.ShowNamesAtFreeArrival = r.Bool(ShowNamesAtFreeArrivalValueName, true);
  s.OnlyShowMainDisplayDuringVote = r.Bool(OnlyShowMainDisplayDuringVoteValueName, false);
  s.ShowMatterOrder = r.Bool(ShowMatterOrderValueName, false);
  s.AllowWindowsToShutdownApplication = r.Bool(AllowWindowsToShutdownApplicationValueName, false);
  s.AutoStartConferenceAtApplicationStart = r.Bool(AutoStartConferenceAtApplicationStartValueName, false);
  // The password is kept as a binary value (an older text value is taken as it is).
  s.StoredOperatorPassword = r.StoredPassword();
  s.OnePasswordIsEnough = r.Bool(BasicSDAFData_22aValueName, true);
  s.ProtectAudioVideoSettings = r.Bool(QVDB_1aValueName, true);
  s.ProtectConnectIDRollCall = r.Bool(QVDB_2aValueName, true);
  s.ProtectDelegateDatabase = r.Bool(QVDB_3aValueName, true);
  s.ProtectSeatingTable = r.Bool(QVDB_4aValueName, true);
  s.ProtectDatabaseManager = r.Bool(QVDB_4bValueName, true);
  s.SelectedViewID = r.Integer(SelectedViewIDValueName, 0);
  // The seating picture as a result view needs a chosen picture.
  if (s.SelectedViewID == 0) {
    if (s.DisplaySelectedVoteDisplayDuringVote == 4) s.DisplaySelectedVoteDisplayDuringVote = 0;
    if (s.DisplaySelectedVoteDisplayAfterVote == 4) s.DisplaySelectedVoteDisplayAfterVote = 0;
  }
  s.AutomaticAttendance = r.Integer(AutomaticAttendanceValueName, 0);
  s.AutomaticAttendance_RITA30_FilePath = r.String(AutomaticAttendance_RITA30_FilePathValueName, "");
  s.AutomaticAttendance_RITA30_FileName = r.String(AutomaticAttendance_RITA30_FileNameValueName, "");
  s.AutomaticAttendance_RITA30_DepartureTerminal = r.String(AutomaticAttendance_RITA30_DepartureTerminalValueName, "");

  if (!r.StoreFailed()) {
    try {
      batch->Commit();
    } catch (const SettingsError& e) {
      Dialogs().ShowMessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0,
                               Dialogs().MessageBoxCaption());
    }
  }
  return s;
}

namespace {

// A preset's values, in the order of its AudioSettings fields
// (AudioPresetTable::FieldName): its settings value and its default.
struct AudioValue {
  const char* valueName;
  std::int32_t defaultValue;
  bool isSwitch;  // an enabled flag: stored as a bool, true when non-zero
};
constexpr AudioValue kAudioValues[] = {
    {GlobalEQLowLevelValueName, 0, false},
    {GlobalEQHighLevelValueName, 0, false},
    {GlobalVolumeLevelValueName, 0, false},
    {GlobalLineInLevelValueName, 0, false},
    {GlobalLineInEnabledValueName, 1, true},
    {GlobalTeleInLevelValueName, 0, false},
    {GlobalTeleInEnabledValueName, 1, true},
    {GlobalLineInToLineOutLevelValueName, 0, false},
    {GlobalLineInToLineOutEnabledValueName, 1, true},
    {GlobalLineInToTeleOutLevelValueName, 0, false},
    {GlobalLineInToTeleOutEnabledValueName, 1, true},
    {MicCompLevel_2MicsValueName, 0, false},
    {MicCompLevel_3MicsValueName, 0, false},
    {RoomTypeValueName, 0, false},
    {DelegateSpeakerBaseLevelValueName, 160, false},
    {DelegateSpeakerTopLevelValueName, 177, false},
    {DelegateHeadphonesBaseLevelValueName, 160, false},
    {DelegateHeadphonesTopLevelValueName, 177, false},
    {DelegateLooseTalkTimeValueName, 5, false},
};
constexpr std::size_t kAudioValueCount = sizeof(kAudioValues) / sizeof(kAudioValues[0]);
static_assert(kAudioValueCount == AudioPresetTable::kValueCount);

// The parameter block's level for a value of the list above; a stored number
// outside a byte is held at the byte's end instead of wrapping round.
void SetAudioValue(CentralUnitParameters& p, std::size_t index, std::int32_t value) {
  const auto level = static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 255));
  const bool on = value != 0;
  switch (index) {
    case 0: p.eqLow.value = level; break;
    case 1: p.eqHigh.value = level; break;
    case 2: p.volume.value = level; break;
    case 3: p.lineIn.value = level; break;
    case 4: p.lineIn.enabled = on; break;
    case 5: p.teleIn.value = level; break;
    case 6: p.teleIn.enabled = on; break;
    case 7: p.lineToLine.value = level; break;
    case 8: p.lineToLine.enabled = on; break;
    case 9: p.lineToTele.value = level; break;
    case 10: p.lineToTele.enabled = on; break;
    case 11: p.compression2 = level; break;
    case 12: p.compression3 = level; break;
    case 13: p.roomType = level; break;
    case 14: p.speaker.base = level; break;
    case 15: p.speaker.top = level; break;
    case 16: p.headphone.base = level; break;
    case 17: p.headphone.top = level; break;
    case 18: p.looseTalk.value = level; break;
  }
}

}  // namespace

std::string LoadAudioPreset(Table& audioSettings, CentralUnitParameters& parameters) {
  SettingsReader r;
  if (audioSettings.IsEmpty()) {
    std::int32_t values[kAudioValueCount];
    {
      std::unique_ptr<SettingsBatch> batch;
      try {
        batch = std::make_unique<SettingsBatch>(OpenedSettingsRegistry());
      } catch (const SettingsError&) {
      }
      for (std::size_t i = 0; i < kAudioValueCount; ++i) {
        const AudioValue& v = kAudioValues[i];
        values[i] =
            v.isSwitch ? (r.Bool(v.valueName, v.defaultValue != 0) ? 1 : 0) : r.Integer(v.valueName, v.defaultValue);
        SetAudioValue(parameters, i, values[i]);
      }
      if (batch && !r.StoreFailed()) {
        try {
          batch->Commit();
        } catch (const SettingsError&) {
        }
      }
    }
    const std::string name = LoadStr(strDefaultAudioPreset).toStdString();
    audioSettings.Insert();
    audioSettings.SetFieldValue("AudioPresetName", QString::fromStdString(name));
    for (std::size_t i = 0; i < kAudioValueCount; ++i)
      audioSettings.SetFieldValue(AudioPresetTable::FieldName(static_cast<int>(i)), values[i]);
    audioSettings.Post();
    r.WriteString(SelectedAudioSettingValueName, name);
    return name;
  }

  const std::string wanted = r.String(SelectedAudioSettingValueName, "");
  if (wanted.empty() || !audioSettings.Locate("AudioPresetName", QString::fromStdString(wanted))) {
    audioSettings.First();
    r.WriteString(SelectedAudioSettingValueName, audioSettings.FieldByName("AudioPresetName").toString().toStdString());
  }
  for (std::size_t i = 0; i < kAudioValueCount; ++i)
    SetAudioValue(parameters, i, audioSettings.FieldByName(AudioPresetTable::FieldName(static_cast<int>(i))).toInt());
  return audioSettings.FieldByName("AudioPresetName").toString().toStdString();
}

void ApplyMainFormSettings(const MainFormSettings& s, ConferenceController& engine) {
  engine.SetChairmanUnit(s.ChairmanUnit, false);
  engine.SetPriorityUnit(s.PriorityUnit, false);
  engine.SetPreConferenceUnit(s.PreConferenceUnit, false);
  engine.SetAllowUnitsPreConference(s.AllowUnitsPreConference);
  engine.SetSpeakerListControl(s.SpeakerListControl, s.PriviligedSpeakersAutomatic, false);
  engine.SetChairmanMode(s.ChairmanMode, false);
  engine.SetVoteMode(s.VoteMode, false);
  engine.SetVoteType(s.VoteType, false);
  engine.SetSpeakerListSize(s.SpeakerListSize, false);
  engine.SetDelegateVoteTime(s.DelegateVoteTime, false);
  if (s.WarningSoundRead) engine.SetSpeakerTimeWarningSound(s.SpeakerTimeWarningSound);
  engine.SetUseSpeakerTimeWarning(s.UseSpeakerTimeWarning);
  engine.SetInterruptSpeakerAutomatically(s.InterruptSpeakerAutomatically);
  engine.SetSpeakerTimeForewarning(s.SpeakerTimeForewarning, false);
  engine.SetLimitReplyTime(s.LimitReplyTime);
  engine.SetReplyFunction(s.ReplyFunction, s.ChairmanRightKey, false);
  engine.SetReplyListSize(s.ReplyListSize, false);
  engine.SetNumberOfConcSpeakers(s.NumberOfConcSpeakers, false);
}

}  // namespace vandrel
