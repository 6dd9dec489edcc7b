// TConfigure's OK and Cancel: the changed settings taken over in their fixed
// order. Every step is checked first; a refused step shows its message,
// keeps the dialog open and leaves its fields and marks as they were, so the
// next OK checks it again. What passes is written to the settings file in one
// write, and only when that write succeeded do the engine and the main window
// take it over: a file that cannot be written changes nothing. The central
// unit's port and the options frame come last, once the values are in force.
// Each setting's name, range and main-window member come from the settings
// table (engine/Regstri.h, MainFormSettings).

#include <QFileInfo>
#include <functional>
#include <memory>
#include <vector>

#include "console/Configure.h"
#include "console/ConfigureHost.h"
#include "console/MainFormSettings.h"
#include "console/OperatorPassword.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSpinEdit.h"
#include "engine/ConferenceVerbs.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"

namespace vandrel {

using timetexts::ParseDuration;

namespace {

// The engine's setters as one shape: those that check take validateOnly,
// those that accept every value are only called to store.
using EngineCall = std::function<bool(ConferenceVerbs&, std::int64_t, bool validateOnly)>;

template <typename T>
EngineCall Setter(bool (ConferenceVerbs::*set)(T, bool)) {
  return [set](ConferenceVerbs& engine, std::int64_t v, bool validateOnly) {
    return (engine.*set)(static_cast<T>(v), validateOnly);
  };
}
template <typename T>
EngineCall Setter(void (ConferenceVerbs::*set)(T)) {
  return [set](ConferenceVerbs& engine, std::int64_t v, bool validateOnly) {
    if (!validateOnly) (engine.*set)(static_cast<T>(v));
    return true;
  };
}

QString WithNumber(int id, std::int32_t number) {
  return QString::asprintf(LoadStr(id).toUtf8().constData(), static_cast<int>(number));
}

QString NotSaved(const SettingsError& e) {
  return QString::asprintf(LoadStr(strSettingsNotSaved).toUtf8().constData(), e.what());
}

}  // namespace

struct TConfigure::ApplyPass {
  MainFormSettings& s;
  ConferenceVerbs* engine;
  bool engineStopped;
  SettingsStore& reg;
  // The take-over of what passed, in order, run once the file is written.
  std::vector<std::function<void()>> apply;
  bool leaveListApplied = false, replyFunctionApplied = false;

  void Write(const SettingSpec& spec, std::int64_t value) {
    reg.WriteInteger(spec.name,
                     spec.type == SettingType::Bool ? (value != 0 ? 1 : 0) : static_cast<std::int32_t>(value));
  }
  void WriteText(const SettingSpec& spec, const QString& text) { reg.WriteString(spec.name, text.toStdString()); }
};

bool TConfigure::IsMarked(const ChangeMark& mark) const {
  return mark.edit ? EditMarked(mark.edit) : Marked(mark.mark);
}

void TConfigure::ClearMark(const ChangeMark& mark) {
  if (mark.edit)
    SetEditMark(mark.edit, false);
  else
    marks_[mark.mark] = false;
}

void TConfigure::TakeOver(ApplyPass& pass, ChangeMark mark, const SettingSpec& spec, std::int64_t value,
                          const EngineSetter& engine, const FollowUp& followUp) {
  pass.Write(spec, value);
  const MainFormSetting& member = MainFormSettingOf(spec);
  pass.apply.push_back([=, this, &pass] {
    if (engine && pass.engine) engine(*pass.engine, value, false);
    member.SetNumber(pass.s, value);
    ClearMark(mark);
    if (followUp) followUp(pass);
  });
}

TConfigure::ApplyStep TConfigure::Plain(Mark mark, const SettingSpec& spec, std::function<std::int64_t()> value,
                                        EngineSetter engine, FollowUp followUp) {
  return [=, this](ApplyPass& pass) {
    if (!Marked(mark) || (engine && !pass.engineStopped)) return;
    TakeOver(pass, ChangeMark{mark}, spec, value(), engine, followUp);
  };
}

TConfigure::ApplyStep TConfigure::Checked(ChangeMark mark, const SettingSpec& spec, std::function<std::int64_t()> value,
                                          const QString& refusal, EngineSetter engine, FollowUp followUp) {
  return [=, this](ApplyPass& pass) {
    if (!IsMarked(mark) || (engine && !pass.engineStopped)) return;
    const std::int64_t v = value();
    if (!spec.InRange(v) || (engine && pass.engine && !engine(*pass.engine, v, true))) {
      Refuse(refusal);
      return;
    }
    TakeOver(pass, mark, spec, v, engine, followUp);
  };
}

std::vector<TConfigure::DurationField> TConfigure::DurationFields() {
  return {{WarnAtTimeEdit, &kSpeakerTimeForewarningSetting, mForewarningTime,
           Setter(&ConferenceVerbs::SetSpeakerTimeForewarning), LoadStr(strInvalidWarningTime)},
          {VoteTimeEdit, &kDelegateVoteTimeSetting, mVoteTime, Setter(&ConferenceVerbs::SetDelegateVoteTime),
           LoadStr(strInvalidVoteTime)},
          {VoteResultDisplayDelayTimeEdit,
           &kVoteResultDisplayDelayTimeSetting,
           mVoteResultDisplayDelay,
           {},
           WithNumber(strViewDelayTooLong, kVoteResultDisplayDelayTimeSetting.max)}};
}

QString TConfigure::DurationRefusal(TScEdit* edit, std::int32_t seconds) {
  if (seconds < 0) return LoadStr(strInvalidTimeText);
  ConferenceVerbs* engine = host_.Engine();
  for (const DurationField& field : DurationFields()) {
    if (field.edit != edit) continue;
    const bool valid =
        field.spec->InRange(seconds) && (!field.engine || !engine || field.engine(*engine, seconds, true));
    return valid ? QString() : field.refusal;
  }
  return QString();
}

TConfigure::ApplyStep TConfigure::Duration(const DurationField& field) {
  return [=, this](ApplyPass& pass) {
    if (!Marked(field.mark) || (field.engine && !pass.engineStopped)) return;
    const std::int32_t v = ParseDuration(QString::fromStdString(field.edit->GetText()));
    const QString refusal = DurationRefusal(field.edit, v);
    if (!refusal.isEmpty()) {
      Refuse(refusal);
      return;
    }
    TakeOver(pass, ChangeMark{field.mark}, *field.spec, v, field.engine, {});
  };
}

std::vector<TConfigure::ApplyStep> TConfigure::ApplySteps() {
  using CC = ConferenceVerbs;
  auto checked = [](CheckBox* box) { return [box]() -> std::int64_t { return box->Checked() ? 1 : 0; }; };
  auto entry = [](TScComboBoxWidget* box) { return [box]() -> std::int64_t { return box->State().ItemIndex(); }; };
  auto choice = [](TScRadioGroup* group) { return [group]() -> std::int64_t { return group->ItemIndex(); }; };
  auto number = [](TScNumericEdit* edit) { return [edit] { return edit->IntegerValue(); }; };
  auto unit = [&](TScNumericEdit* edit, const SettingSpec& spec, int refusal, bool (CC::*set)(std::int64_t, bool)) {
    return Checked(ChangeMark{mMarkCount, edit}, spec, number(edit), LoadStr(refusal), Setter(set));
  };
  auto own = [this](void (TConfigure::*step)(ApplyPass&)) { return [this, step](ApplyPass& p) { (this->*step)(p); }; };
  const std::vector<DurationField> durations = DurationFields();
  const FollowUp refreshDisplay = [this](ApplyPass&) { host_.RefreshDisplay(); };
  return {
      unit(ChairmanUnitEdit, kChairmanUnitSetting, strInvalidChairmanUnit, &CC::SetChairmanUnit),
      unit(PriorityUnitEdit, kPriorityUnitSetting, strInvalidPriorityUnit, &CC::SetPriorityUnit),
      unit(PreConferenceUnitEdit, kPreConferenceUnitSetting, strInvalidPreConferenceUnit, &CC::SetPreConferenceUnit),
      own(&TConfigure::ApplyListControl),
      own(&TConfigure::ApplyChannels),
      Plain(mVoteMode, kVoteModeSetting, choice(VoteMode), Setter(&CC::SetVoteMode)),
      Plain(mVoteType, kVoteTypeSetting, choice(VoteType), Setter(&CC::SetVoteType)),
      // The list sizes whole: a size past 16 bits is refused, not wrapped.
      Checked(ChangeMark{mMarkCount, SpeakerListSizeEdit}, kSpeakerListSizeSetting, number(SpeakerListSizeEdit),
              LoadStr(strInvalidSpeakerListSize), Setter(&CC::SetSpeakerListSize)),
      Checked(ChangeMark{mMarkCount, ReplyListSizeEdit}, kReplyListSizeSetting, number(ReplyListSizeEdit),
              LoadStr(strInvalidReplyListSize), Setter(&CC::SetReplyListSize)),
      own(&TConfigure::ApplySound),
      Plain(mInterruptSpeaker, kInterruptSpeakerAutomaticallySetting, checked(InterruptSpeakerCheck),
            Setter(&CC::SetInterruptSpeakerAutomatically)),
      Duration(durations[0]),
      Plain(mLimitReplyTime, kLimitReplyTimeSetting, checked(LimitReplyTimeCheckBox), Setter(&CC::SetLimitReplyTime)),
      // Sent with the options frame.
      Plain(mLeaveListMode, kLeaveListModeSetting, choice(LeaveListModeRadioGroup), {},
            [](ApplyPass& p) { p.leaveListApplied = true; }),
      Plain(mUseGroupSpeakingTime, kUseGroupSpeakingTimeSetting, checked(UseGroupSpeakingTimeScCheckBox)),
      Plain(mGroupTimeCountMode, kUseGroupSpeakingTimeCountModeSetting, entry(UseGroupTimeCountModeScComboBox)),
      Plain(mGroupTimeInterrupt, kUseGroupSpeakingTimeInterruptSpeakerSetting,
            checked(UseGroupSpeakingTimeInterruptSpeakerScCheckBox)),
      Plain(mGroupTimePrevent, kUseGroupSpeakingTimePreventSpeakerSetting,
            checked(UseGroupSpeakingTimePreventSpeakerScCheckBox)),
      Plain(mShutDownMode, kShutDownModeSetting, choice(ShutDownModeRadioGroup)),
      Duration(durations[1]),
      Duration(durations[2]),
      Plain(mNoCastedVote, kNoCastedVoteTreatmentSetting, choice(NoCastedVoteRadioGroup), {},
            [](ApplyPass& p) {
              if (p.engine) p.engine->SetNoCastedVoteTreatment(p.s.NoCastedVoteTreatment);
            }),
      Plain(mEmphasizeManualVoteResult, kEmphasizeManualVoteResultSetting, checked(EmphasizeManualVoteResultCheckBox)),
      Plain(mExcludeAbsent, kExcludeAbsentFromVoteResultSetting, checked(ExcludeAbsentFromVoteResultCheckBox)),
      Plain(mOrganisationSummary, kIncludeOrganisationSummaryInVoteResultReportsModeSetting,
            entry(IncludeOrganisationSummaryInVoteResultScComboBox)),
      Checked(ChangeMark{mSeatOverNoVote}, kSeatBeginningThisNumberDoesNotVoteSetting,
              number(SeatOverNoVoteScNumericEdit),
              WithNumber(strSeatOverNoVoteExceeds, kSeatBeginningThisNumberDoesNotVoteSetting.max), {},
              [this](ApplyPass&) { host_.RebuildSeatInformation(); }),
      // One mark for the six automatic results.
      Plain(mAutoResults, kAutoShortResultPrintSetting, checked(AutoShortResultPrintCheckBox)),
      Plain(mAutoResults, kAutoShortResultExportSetting, checked(AutoShortResultExportCheckBox)),
      Plain(mAutoResults, kAutoLongByNameResultPrintSetting, checked(AutoLongByNameResultPrintCheckBox)),
      Plain(mAutoResults, kAutoLongByNameResultExportSetting, checked(AutoLongByNameResultExportCheckBox)),
      Plain(mAutoResults, kAutoLongBySeatResultPrintSetting, checked(AutoLongBySeatResultPrintCheckBox)),
      Plain(mAutoResults, kAutoLongBySeatResultExportSetting, checked(AutoLongBySeatResultExportCheckBox)),
      Plain(mRestoreCentralUnitAtQuit, kRestoreCentralUnitAtQuitSetting, checked(RestoreCentralUnitAtQuitCheckBox)),
      Plain(mDTMFCapable, kCentralUnitDTMFCapableSetting, checked(CentralUnitIsDTMFCapableCheckBox)),
      own(&TConfigure::ApplyReplyFunction),
      Plain(mShowReplyList, kShowReplyListSetting, checked(ShowReplyListCheckBox), {}, refreshDisplay),
      Plain(mAllowUnitsPreConference, kAllowUnitsPreConferenceSetting, checked(AllowUnitsPreConferenceCheckBox),
            Setter(&CC::SetAllowUnitsPreConference)),
      Plain(mUsePrioUnitAsPlatformMic, kUsePrioUnitAsPlatformMicSetting, checked(UsePrioUnitAsPlatformMicCheckBox)),
      own(&TConfigure::ApplyReportHeader),
      Plain(mFeeMethod, kFeeMethodSetting, entry(FeeModeComboBox)),
      Plain(mShowNamesAtFreeArrival, kShowNamesAtFreeArrivalSetting, checked(ShowNamesAtFreeArrivalCheckBox)),
      Plain(mOnlyShowMainDisplayDuringVote, kOnlyShowMainDisplayDuringVoteSetting,
            checked(OnlyShowMainDisplayDuringVoteCheckBox), {},
            [this](ApplyPass&) { host_.DisplayDuringVoteOnlyChanged(); }),
      Plain(mShowMatterOrder, kShowMatterOrderSetting, checked(ShowMatterOrderCheckBox)),
      Plain(mAllowWindowsToShutdown, kAllowWindowsToShutdownApplicationSetting,
            checked(AllowWindowsToShutdownApplicationCheckBox)),
      Plain(mAutoStartConference, kAutoStartConferenceAtApplicationStartSetting,
            checked(AutoStartConferenceAtApplicationStartCheckBox)),
      own(&TConfigure::ApplyPassword),
      Plain(mOnePasswordIsEnough, kOnePasswordIsEnoughSetting, checked(OnePasswordIsEnoughCheckBox), {},
            [this](ApplyPass&) { host_.RequirePassword(); }),
      Plain(mProtectAudioVideo, kProtectAudioVideoSettingsSetting, checked(ProtectAudioVideoSettingsCheckBox)),
      Plain(mProtectConnectID, kProtectConnectIDRollCallSetting, checked(ProtectConnectIDRollCallCheckBox)),
      Plain(mProtectDelegateDatabase, kProtectDelegateDatabaseSetting, checked(ProtectDelegateDatabaseCheckBox)),
      Plain(mProtectSeatingTable, kProtectSeatingTableSetting, checked(ProtectSeatingTableCheckBox)),
      Plain(mProtectDatabaseManager, kProtectDatabaseManagerSetting, checked(ProtectDatabaseManagerCheckBox)),
      own(&TConfigure::ApplyAttendance),
      own(&TConfigure::ApplyLogging),
      Plain(mFeeAudience, kFeeAudienceSetting, choice(FeeAudienceRadioGroup)),
  };
}

void TConfigure::OKClick(QObject*) {
  KeepSettingsOpen = false;
  // What reaches the engine or the line waits for an engine that stopped.
  const bool engineStopped = host_.EngineStopped();
  if (!engineStopped) Refuse(LoadStr(strEngineBusyNothingApplied));

  SettingsStore* store = nullptr;
  std::unique_ptr<SettingsBatch> batch;
  try {
    store = &OpenedSettingsRegistry();
    batch = std::make_unique<SettingsBatch>(*store);
  } catch (const SettingsError& e) {
    Refuse(NotSaved(e));
    return;
  }
  ApplyPass pass{host_.Settings(), host_.Engine(), engineStopped, *store, {}};
  try {
    for (const ApplyStep& step : ApplySteps()) step(pass);
    batch->Commit();
  } catch (const SettingsError& e) {
    // Nothing was written, so nothing is taken over: the configuration in
    // force stays whole and the dialog keeps what the operator entered.
    Refuse(NotSaved(e));
    return;
  }
  batch.reset();
  for (const auto& step : pass.apply) step();
  if (!pass.apply.empty()) host_.SettingsTakenOver();
  ApplyPort(pass);
  ApplyOptionsFrame(pass);
}

// The list control and the privileged speakers reach the engine together.
void TConfigure::ApplyListControl(ApplyPass& pass) {
  if (!pass.engineStopped || !(Marked(mSpeakerListControl) || Marked(mPrivilegedSpeakers))) return;
  const int mode = SpeakerQueueControlComboBox->State().ItemIndex();
  const bool privileged = PriviligedSpeakersAutomaticCheckBox->Checked();
  const bool controlChanged = Marked(mSpeakerListControl), privilegedChanged = Marked(mPrivilegedSpeakers);
  if (controlChanged) pass.Write(kSpeakerListControlSetting, mode);
  if (privilegedChanged) pass.Write(kPriviligedSpeakersAutomaticSetting, privileged);
  pass.apply.push_back([=, this, &pass] {
    if (pass.engine) pass.engine->SetSpeakerListControl(mode, privileged, false);
    pass.s.SpeakerListControl = mode;
    pass.s.PriviligedSpeakersAutomatic = privileged;
    marks_[mSpeakerListControl] = marks_[mPrivilegedSpeakers] = false;
    if (controlChanged) host_.UpdateSpeakerListButtons();
  });
}

// The chairman's channel and the number of channels are one group: the
// chairman cannot own the only channel.
void TConfigure::ApplyChannels(ApplyPass& pass) {
  if (!pass.engineStopped || !(Marked(mChairmanMode) || Marked(mNumberOfConcurrentSpeakers))) return;
  const int chairmanMode = ChairmanModeComboBox->State().ItemIndex();
  const int speakers = NumberOfConcurrentSpeakersComboBox->State().ItemIndex();
  if (speakers == 0 && chairmanMode == 2) {
    if (Marked(mChairmanMode)) Refuse(LoadStr(strChairmanOwnsOnlyChannel));
    if (Marked(mNumberOfConcurrentSpeakers)) Refuse(LoadStr(strOnlyChannelOwnedByChairman));
    return;
  }
  const bool modeChanged = Marked(mChairmanMode), speakersChanged = Marked(mNumberOfConcurrentSpeakers);
  if (modeChanged) pass.Write(kChairmanModeSetting, chairmanMode);
  if (speakersChanged) pass.Write(kNumberOfConcSpeakersSetting, speakers);
  pass.apply.push_back([=, this, &pass] {
    if (modeChanged) {
      if (pass.engine) pass.engine->SetChairmanMode(chairmanMode, false);
      pass.s.ChairmanMode = chairmanMode;
    }
    if (speakersChanged) {
      if (pass.engine) pass.engine->SetNumberOfConcSpeakers(speakers, false);
      pass.s.NumberOfConcSpeakers = speakers;
    }
    marks_[mChairmanMode] = marks_[mNumberOfConcurrentSpeakers] = false;
  });
}

// The warning sound: a sound to be used must open.
void TConfigure::ApplySound(ApplyPass& pass) {
  const bool soundMarked = Marked(mPlayWarningSound), soundChosen = ShowSelectedSound->isModified();
  if (!pass.engineStopped || !soundDevice_ || !(soundMarked || soundChosen)) return;
  const bool use = PlayWarningSoundCheck->Checked();
  const std::string file = ChosenWarningSoundFile.toStdString();
  if (use && !host_.WarningSoundUsable(file)) {
    Refuse(LoadStr(strWarningSoundUnusable));
    // The box shows that no warning will sound; the next OK keeps it off
    // together with the file chosen.
    PlayWarningSoundCheck->SetChecked(false);
    marks_[mPlayWarningSound] = true;
    return;
  }
  if (soundMarked) pass.Write(kUseSpeakerTimeWarningSetting, use);
  if (soundChosen) pass.WriteText(kSpeakerTimeWarningSoundSetting, ChosenWarningSoundFile);
  pass.apply.push_back([=, this, &pass] {
    if (soundMarked) {
      if (pass.engine) pass.engine->SetUseSpeakerTimeWarning(use);
      pass.s.UseSpeakerTimeWarning = use;
    }
    if (soundChosen) {
      if (pass.engine) pass.engine->SetSpeakerTimeWarningSound(file);
      pass.s.SpeakerTimeWarningSound = file;
      ShowSelectedSound->setModified(false);
    }
    marks_[mPlayWarningSound] = false;
  });
}

// The right buttons reach the engine together.
void TConfigure::ApplyReplyFunction(ApplyPass& pass) {
  if (!pass.engineStopped || !(Marked(mReplyFunction) || Marked(mChairmanRightKey))) return;
  const int function = RightKeyControlComboBox->State().ItemIndex();
  const int chairmanKey = ChairmanRightKeyControlComboBox->State().ItemIndex();
  const bool functionChanged = Marked(mReplyFunction), keyChanged = Marked(mChairmanRightKey);
  if (functionChanged) pass.Write(kReplyFunctionSetting, function);
  if (keyChanged) pass.Write(kChairmanRightKeySetting, chairmanKey);
  pass.replyFunctionApplied = functionChanged;
  pass.apply.push_back([=, this, &pass] {
    pass.s.ReplyFunction = function;
    pass.s.ChairmanRightKey = chairmanKey;
    if (pass.engine) pass.engine->SetReplyFunction(function, chairmanKey, false);
    marks_[mReplyFunction] = marks_[mChairmanRightKey] = false;
    if (functionChanged) {
      host_.ReplyFunctionChanged();
      host_.RefreshDisplay();
    }
  });
}

void TConfigure::ApplyReportHeader(ApplyPass& pass) {
  if (!ReportHeaderEdit->isModified()) return;
  const QString header = ReportHeaderEdit->Text();
  pass.WriteText(kReportHeaderSetting, header);
  pass.apply.push_back([=, this, &pass] {
    pass.s.ReportHeader = header.toStdString();
    ReportHeaderEdit->setModified(false);
  });
}

// A new operator password needs its confirmation; an empty one removes it.
void TConfigure::ApplyPassword(ApplyPass& pass) {
  if (!PasswordEdit->isModified()) return;
  const QString password = PasswordEdit->Text();
  if (!password.isEmpty() && (!ConfirmPasswordEdit->isModified() || ConfirmPasswordEdit->Text() != password)) {
    Refuse(LoadStr(strInvalidPasswordChange));
    return;
  }
  const std::string plain = password.toStdString();
  WriteStoredPassword(pass.reg, ScramblePassword(plain));
  pass.apply.push_back([=, this] {
    host_.SetOperatorPassword(plain);
    PasswordEdit->setModified(false);
    ConfirmPasswordEdit->setModified(false);
  });
}

// Automatic attendance: the reader starts over when its mode or, reading
// files, one of its three texts changed.
void TConfigure::ApplyAttendance(ApplyPass& pass) {
  if (!Marked(mAutomaticAttendance)) return;
  const MainFormSettings& s = pass.s;
  const int mode = AutoAttendRITA30RadioButton->Checked() ? 1 : 0;
  const QString path = Rita30FilePathEdit->Text(), name = Rita30FileNameEdit->Text(),
                terminal = Rita30DepartTerminalEdit->Text();
  const bool restart = mode != s.AutomaticAttendance ||
                       (mode == 1 && (path.toStdString() != s.AutomaticAttendance_RITA30_FilePath ||
                                      name.toStdString() != s.AutomaticAttendance_RITA30_FileName ||
                                      terminal.toStdString() != s.AutomaticAttendance_RITA30_DepartureTerminal));
  if (mode == 1) {
    pass.WriteText(kAutomaticAttendance_RITA30_FilePathSetting, path);
    pass.WriteText(kAutomaticAttendance_RITA30_FileNameSetting, name);
    pass.WriteText(kAutomaticAttendance_RITA30_DepartureTerminalSetting, terminal);
  }
  pass.Write(kAutomaticAttendanceSetting, mode);
  pass.apply.push_back([=, this, &pass] {
    pass.s.AutomaticAttendance = mode;
    if (mode == 1) {
      pass.s.AutomaticAttendance_RITA30_FilePath = path.toStdString();
      pass.s.AutomaticAttendance_RITA30_FileName = name.toStdString();
      pass.s.AutomaticAttendance_RITA30_DepartureTerminal = terminal.toStdString();
    }
    marks_[mAutomaticAttendance] = false;
    if (restart) host_.RestartAttendanceReader();
  });
}

// The event log: every one of its values, then the logger starts over.
void TConfigure::ApplyLogging(ApplyPass& pass) {
  if (!Marked(mLogging)) return;
  pass.Write(kLoggingToSerialPortNumberSetting, LoggingSerialPortScSpinEdit->State().IntValue());
  pass.reg.WriteString(LoggingToFilePathValueName, LoggingStorageFolderScEdit->GetText());
  pass.reg.WriteInteger(LogToConsoleValueName, LogToConsoleCheckBox->Checked() ? 1 : 0);
  for (int col : {kLogToSerialPort, kLogToFile, kLogDetailed, kLogEnabled})
    for (int r = kLogRows - 1; r >= 0; --r)
      pass.reg.WriteInteger(LoggingValueName(r, col), LoggingCheckBoxes[r][col]->Checked() ? 1 : 0);
  pass.reg.WriteInteger(LoggingEnabledValueName, LoggingEnabledCheckBox->Checked() ? 1 : 0);
  pass.apply.push_back([this] {
    marks_[mLogging] = false;
    host_.RestartEventLogger();
  });
}

// The central unit's port, once the values are in force.
void TConfigure::ApplyPort(ApplyPass& pass) {
  if (!pass.engineStopped || !PortNumberChanged) return;
  if (!host_.ReopenCentralUnitPort(SelectedPortNumber)) {
    Refuse(LoadStr(strSerialPortUnusable));
    return;
  }
  pass.s.ComPortNum = SelectedPortNumber;
  PortNumberChanged = false;
  marks_[mPortNumber] = false;
  try {
    pass.Write(kComPortNumSetting, SelectedPortNumber);
  } catch (const SettingsError& e) {
    Refuse(NotSaved(e));
  }
}

// The options frame, once its values are in force, on a usable port.
void TConfigure::ApplyOptionsFrame(ApplyPass& pass) {
  const bool powerChanged = Marked(mDisableDelegateUnitPowerSwitch);
  if (!pass.engineStopped || host_.CentralUnitPortFailed() ||
      !(powerChanged || pass.leaveListApplied || pass.replyFunctionApplied))
    return;
  if (powerChanged) {
    const bool powerOffEnabled = !DisableDelegateUnitPowerSwitchCheckBox->Checked();
    try {
      pass.Write(kDelegateUnitPowerOffEnabledSetting, powerOffEnabled);
      pass.s.DelegateUnitPowerOffEnabled = powerOffEnabled;
      marks_[mDisableDelegateUnitPowerSwitch] = false;
    } catch (const SettingsError& e) {
      Refuse(NotSaved(e));
      return;
    }
  }
  // A central unit that does not acknowledge changes nothing here.
  host_.SendOptionsFrame();
}

void TConfigure::CancelClick(QObject*) {
  KeepSettingsOpen = false;
  // A port change that failed left the line closed: the port that worked
  // (the one the settings record) is opened again.
  if (PortNumberChanged && !host_.CentralUnitPortOpen()) {
    if (host_.ReopenCentralUnitPort(host_.CentralUnitPortNumber())) {
      PortNumberChanged = false;
    } else {
      Refuse(LoadStr(strNoSerialPortAtAll));
    }
  }
}

}  // namespace vandrel
