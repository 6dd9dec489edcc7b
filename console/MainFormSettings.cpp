#include "console/MainFormSettings.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "console/AudioPresetTable.h"
#include "console/OperatorPassword.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/confcont.h"
#include "platform/forms/FormKit.h"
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
  // An integer of the settings table: a stored value outside its range is
  // reported once and the default used, the value left as it is.
  std::int32_t Integer(const SettingSpec& spec, std::int32_t fallback) {
    const std::int32_t value = Integer(spec.name, fallback);
    if (spec.InRange(value)) return value;
    if (reported_.insert(spec.name).second)
      Report(("Invalid value " + std::to_string(value) + " for '" + spec.name + "'").c_str());
    return fallback;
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
  static void Report(const char* text) { formkit::MessageBox(QString::fromStdString(text), MSGBOX_ICON_STOP); }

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

namespace {

#define VANDREL_BOOL_ROW(value, def) {&k##value##Setting, &MainFormSettings::value},
#define VANDREL_BOOL_AS_ROW(member, value, def) {&k##member##Setting, &MainFormSettings::member},
#define VANDREL_INT_ROW(value, def, lo, hi) {&k##value##Setting, nullptr, &MainFormSettings::value},
#define VANDREL_TEXT_ROW(value) {&k##value##Setting, nullptr, nullptr, &MainFormSettings::value},
const MainFormSetting kMainFormSettings[] = {
    VANDREL_MAIN_WINDOW_SETTINGS(VANDREL_BOOL_ROW, VANDREL_BOOL_AS_ROW, VANDREL_INT_ROW, VANDREL_TEXT_ROW)};
#undef VANDREL_BOOL_ROW
#undef VANDREL_BOOL_AS_ROW
#undef VANDREL_INT_ROW
#undef VANDREL_TEXT_ROW

// One value of the read, with the rules some values carry: the port's old
// text form, the warning sound only where a device can play it, the window's
// designed place as its default, the password before its scope flags.
void ReadSetting(const MainFormSetting& setting, const MainFormSettingsSources& sources, SettingsReader& r,
                 MainFormSettings& s) {
  const SettingSpec& spec = *setting.spec;
  std::int32_t fallback = spec.defaultValue;
  if (&spec == &kComPortNumSetting && !r.Exists(ComPortNumValueName)) {
    // Older versions kept the port as text ("COM3"); its number is taken over once.
    const std::string old = r.String(ComPortValueName, "COM1");
    r.WriteInteger(ComPortNumValueName, PortNumberFromComText(old, 1));
  } else if (&spec == &kSpeakerTimeWarningSoundSetting) {
    // The warning sound only where there is a device to play it; a sound that
    // cannot be opened turns the warning off for this run, unread.
    if (sources.waveDeviceCount <= 0) return;
    s.SpeakerTimeWarningSound = r.String(spec.name, "");
    s.WarningSoundRead = true;
    s.WarningSoundOpened = sources.openWarningSound && sources.openWarningSound(s.SpeakerTimeWarningSound);
    return;
  } else if (&spec == &kUseSpeakerTimeWarningSetting) {
    s.UseSpeakerTimeWarning = (!s.WarningSoundRead || s.WarningSoundOpened) && r.Bool(spec.name, false);
    return;
  } else if (&spec == &kOnePasswordIsEnoughSetting) {
    // The password is kept as a binary value (an older text value is taken as it is).
    s.StoredOperatorPassword = r.StoredPassword();
  }
  if (&spec == &kMainFormLeftSetting) fallback = sources.designedLeft;
  if (&spec == &kMainFormTopSetting) fallback = sources.designedTop;
  if (&spec == &kMainFormWidthSetting) fallback = sources.designedWidth;
  if (&spec == &kMainFormHeightSetting) fallback = sources.designedHeight;
  switch (spec.type) {
    case SettingType::Bool: s.*setting.flag = r.Bool(spec.name, fallback != 0); break;
    case SettingType::Integer: s.*setting.number = r.Integer(spec, fallback); break;
    case SettingType::Text: s.*setting.text = r.String(spec.name, ""); break;
  }
}

}  // namespace

void MainFormSetting::SetNumber(MainFormSettings& s, std::int64_t value) const {
  if (flag)
    s.*flag = value != 0;
  else
    s.*number = static_cast<std::int32_t>(value);
}

std::span<const MainFormSetting> MainFormSettingTable() { return kMainFormSettings; }

const MainFormSetting& MainFormSettingOf(const SettingSpec& spec) {
  // By the value name's one copy, so that a copy of the spec finds its row too.
  for (const MainFormSetting& setting : kMainFormSettings)
    if (setting.spec->name == spec.name) return setting;
  throw std::logic_error(std::string("no main window setting ") + spec.name);
}

MainFormSettings ReadMainFormSettings(const MainFormSettingsSources& sources) {
  MainFormSettings s;
  SettingsReader r;
  // A first start writes every default: one write of the file for all.
  std::unique_ptr<SettingsBatch> batch;
  try {
    batch = std::make_unique<SettingsBatch>(OpenedSettingsRegistry());
  } catch (const SettingsError& e) {
    formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
    s.MainFormLeft = sources.designedLeft;
    s.MainFormTop = sources.designedTop;
    s.MainFormWidth = sources.designedWidth;
    s.MainFormHeight = sources.designedHeight;
    return s;
  }

  for (const MainFormSetting& setting : MainFormSettingTable()) ReadSetting(setting, sources, r, s);
  // The seating picture as a result view needs a chosen picture.
  if (s.SelectedViewID == 0) {
    if (s.DisplaySelectedVoteDisplayDuringVote == 4) s.DisplaySelectedVoteDisplayDuringVote = 0;
    if (s.DisplaySelectedVoteDisplayAfterVote == 4) s.DisplaySelectedVoteDisplayAfterVote = 0;
  }

  if (!r.StoreFailed()) {
    try {
      batch->Commit();
    } catch (const SettingsError& e) {
      formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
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
  engine.SetCentralUnitDTMFCapable(s.CentralUnitDTMFCapable);
}

}  // namespace vandrel
