// TConfigure's OK and Cancel: the changed settings taken over in their fixed
// order. Every step is checked first; a refused step shows its message,
// keeps the dialog open and leaves its fields and marks as they were, so the
// next OK checks it again. What passes is written to the settings file in one
// write, and only when that write succeeded do the engine and the main window
// take it over: a file that cannot be written changes nothing. The central
// unit's port and the options frame come last, once the values are in force.
// The steps read what the pages showed when OK was pressed, as one value
// (ConfigureValues), never the controls. Each setting's name, range and
// main-window member come from the settings table (engine/Regstri.h,
// MainFormSettings).

#include <functional>
#include <memory>
#include <vector>

#include "console/Configure.h"
#include "console/ConfigureHost.h"
#include "console/MainFormSettings.h"
#include "console/OperatorPassword.h"
#include "engine/ConferenceVerbs.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"

namespace vandrel {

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
  // What the pages showed when OK was pressed.
  const ConfigureValues& v;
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

void TConfigure::TakeOver(ApplyPass& pass, Mark mark, const SettingSpec& spec, std::int64_t value,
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

TConfigure::ApplyStep TConfigure::Plain(Mark mark, const SettingSpec& spec, std::int64_t value, EngineSetter engine,
                                        FollowUp followUp) {
  return [=, this](ApplyPass& pass) {
    if (!Marked(mark) || (engine && !pass.engineStopped)) return;
    TakeOver(pass, mark, spec, value, engine, followUp);
  };
}

TConfigure::ApplyStep TConfigure::Checked(Mark mark, const SettingSpec& spec, std::int64_t value,
                                          const QString& refusal, EngineSetter engine, FollowUp followUp) {
  return [=, this](ApplyPass& pass) {
    if (!Marked(mark) || (engine && !pass.engineStopped)) return;
    if (!spec.InRange(value) || (engine && pass.engine && !engine(*pass.engine, value, true))) {
      Refuse(refusal);
      return;
    }
    TakeOver(pass, mark, spec, value, engine, followUp);
  };
}

std::vector<TConfigure::DurationField> TConfigure::DurationFields() {
  return {{mForewarningTime, &kSpeakerTimeForewarningSetting, &ConfigureValues::SpeakerTimeForewarning,
           Setter(&ConferenceVerbs::SetSpeakerTimeForewarning), LoadStr(strInvalidWarningTime)},
          {mVoteTime, &kDelegateVoteTimeSetting, &ConfigureValues::DelegateVoteTime,
           Setter(&ConferenceVerbs::SetDelegateVoteTime), LoadStr(strInvalidVoteTime)},
          {mVoteResultDisplayDelay,
           &kVoteResultDisplayDelayTimeSetting,
           &ConfigureValues::VoteResultDisplayDelayTime,
           {},
           WithNumber(strViewDelayTooLong, kVoteResultDisplayDelayTimeSetting.max)}};
}

QString TConfigure::DurationRefusal(Mark mark, std::int32_t seconds) {
  if (seconds < 0) return LoadStr(strInvalidTimeText);
  ConferenceVerbs* engine = host_.Engine();
  for (const DurationField& field : DurationFields()) {
    if (field.mark != mark) continue;
    const bool valid =
        field.spec->InRange(seconds) && (!field.engine || !engine || field.engine(*engine, seconds, true));
    return valid ? QString() : field.refusal;
  }
  return QString();
}

TConfigure::ApplyStep TConfigure::Duration(const DurationField& field) {
  return [=, this](ApplyPass& pass) {
    if (!Marked(field.mark) || (field.engine && !pass.engineStopped)) return;
    const std::int32_t v = pass.v.*field.seconds;
    const QString refusal = DurationRefusal(field.mark, v);
    if (!refusal.isEmpty()) {
      Refuse(refusal);
      return;
    }
    TakeOver(pass, field.mark, *field.spec, v, field.engine, {});
  };
}

std::vector<TConfigure::ApplyStep> TConfigure::ApplySteps(const ConfigureValues& v) {
  using CC = ConferenceVerbs;
  auto unit = [&](Mark mark, std::int64_t value, const SettingSpec& spec, int refusal,
                  bool (CC::*set)(std::int64_t, bool)) {
    return Checked(mark, spec, value, LoadStr(refusal), Setter(set));
  };
  auto own = [this](void (TConfigure::*step)(ApplyPass&)) { return [this, step](ApplyPass& p) { (this->*step)(p); }; };
  const std::vector<DurationField> durations = DurationFields();
  const FollowUp refreshDisplay = [this](ApplyPass&) { host_.RefreshDisplay(); };
  return {
      unit(mChairmanUnit, v.ChairmanUnit, kChairmanUnitSetting, strInvalidChairmanUnit, &CC::SetChairmanUnit),
      unit(mPriorityUnit, v.PriorityUnit, kPriorityUnitSetting, strInvalidPriorityUnit, &CC::SetPriorityUnit),
      unit(mPreConferenceUnit, v.PreConferenceUnit, kPreConferenceUnitSetting, strInvalidPreConferenceUnit,
           &CC::SetPreConferenceUnit),
      own(&TConfigure::ApplyListControl),
      own(&TConfigure::ApplyChannels),
      Plain(mVoteMode, kVoteModeSetting, v.VoteMode, Setter(&CC::SetVoteMode)),
      Plain(mVoteType, kVoteTypeSetting, v.VoteType, Setter(&CC::SetVoteType)),
      // The list sizes whole: a size past 16 bits is refused, not wrapped.
      Checked(mSpeakerListSize, kSpeakerListSizeSetting, v.SpeakerListSize, LoadStr(strInvalidSpeakerListSize),
              Setter(&CC::SetSpeakerListSize)),
      Checked(mReplyListSize, kReplyListSizeSetting, v.ReplyListSize, LoadStr(strInvalidReplyListSize),
              Setter(&CC::SetReplyListSize)),
      own(&TConfigure::ApplySound),
      Plain(mInterruptSpeaker, kInterruptSpeakerAutomaticallySetting, v.InterruptSpeakerAutomatically,
            Setter(&CC::SetInterruptSpeakerAutomatically)),
      Duration(durations[0]),
      Plain(mLimitReplyTime, kLimitReplyTimeSetting, v.LimitReplyTime, Setter(&CC::SetLimitReplyTime)),
      // Sent with the options frame.
      Plain(mLeaveListMode, kLeaveListModeSetting, v.LeaveListMode, {},
            [](ApplyPass& p) { p.leaveListApplied = true; }),
      Plain(mUseGroupSpeakingTime, kUseGroupSpeakingTimeSetting, v.UseGroupSpeakingTime),
      Plain(mGroupTimeCountMode, kUseGroupSpeakingTimeCountModeSetting, v.UseGroupSpeakingTimeCountMode),
      Plain(mGroupTimeInterrupt, kUseGroupSpeakingTimeInterruptSpeakerSetting, v.UseGroupSpeakingTimeInterruptSpeaker),
      Plain(mGroupTimePrevent, kUseGroupSpeakingTimePreventSpeakerSetting, v.UseGroupSpeakingTimePreventSpeaker),
      Plain(mShutDownMode, kShutDownModeSetting, v.ShutDownMode),
      Duration(durations[1]),
      Duration(durations[2]),
      Plain(mNoCastedVote, kNoCastedVoteTreatmentSetting, v.NoCastedVoteTreatment, {},
            [](ApplyPass& p) {
              if (p.engine) p.engine->SetNoCastedVoteTreatment(p.s.NoCastedVoteTreatment);
            }),
      Plain(mEmphasizeManualVoteResult, kEmphasizeManualVoteResultSetting, v.EmphasizeManualVoteResult),
      Plain(mExcludeAbsent, kExcludeAbsentFromVoteResultSetting, v.ExcludeAbsentFromVoteResult),
      Plain(mOrganisationSummary, kIncludeOrganisationSummaryInVoteResultReportsModeSetting,
            v.IncludeOrganisationSummaryInVoteResultReportsMode),
      Checked(mSeatOverNoVote, kSeatBeginningThisNumberDoesNotVoteSetting, v.SeatBeginningThisNumberDoesNotVote,
              WithNumber(strSeatOverNoVoteExceeds, kSeatBeginningThisNumberDoesNotVoteSetting.max), {},
              [this](ApplyPass&) { host_.RebuildSeatInformation(); }),
      // One mark for the six automatic results.
      Plain(mAutoResults, kAutoShortResultPrintSetting, v.AutoShortResultPrint),
      Plain(mAutoResults, kAutoShortResultExportSetting, v.AutoShortResultExport),
      Plain(mAutoResults, kAutoLongByNameResultPrintSetting, v.AutoLongByNameResultPrint),
      Plain(mAutoResults, kAutoLongByNameResultExportSetting, v.AutoLongByNameResultExport),
      Plain(mAutoResults, kAutoLongBySeatResultPrintSetting, v.AutoLongBySeatResultPrint),
      Plain(mAutoResults, kAutoLongBySeatResultExportSetting, v.AutoLongBySeatResultExport),
      Plain(mRestoreCentralUnitAtQuit, kRestoreCentralUnitAtQuitSetting, v.RestoreCentralUnitAtQuit),
      // The line's status is polled from the next pass on, running or not.
      Plain(mDTMFCapable, kCentralUnitDTMFCapableSetting, v.CentralUnitDTMFCapable, {},
            [](ApplyPass& p) {
              if (p.engine) p.engine->SetCentralUnitDTMFCapable(p.s.CentralUnitDTMFCapable);
            }),
      own(&TConfigure::ApplyReplyFunction),
      Plain(mShowReplyList, kShowReplyListSetting, v.ShowReplyList, {}, refreshDisplay),
      Plain(mAllowUnitsPreConference, kAllowUnitsPreConferenceSetting, v.AllowUnitsPreConference,
            Setter(&CC::SetAllowUnitsPreConference)),
      Plain(mUsePrioUnitAsPlatformMic, kUsePrioUnitAsPlatformMicSetting, v.UsePrioUnitAsPlatformMic),
      own(&TConfigure::ApplyReportHeader),
      Plain(mFeeMethod, kFeeMethodSetting, v.FeeMethod),
      Plain(mShowNamesAtFreeArrival, kShowNamesAtFreeArrivalSetting, v.ShowNamesAtFreeArrival),
      Plain(mOnlyShowMainDisplayDuringVote, kOnlyShowMainDisplayDuringVoteSetting, v.OnlyShowMainDisplayDuringVote, {},
            [this](ApplyPass&) { host_.DisplayDuringVoteOnlyChanged(); }),
      Plain(mShowMatterOrder, kShowMatterOrderSetting, v.ShowMatterOrder),
      Plain(mAllowWindowsToShutdown, kAllowWindowsToShutdownApplicationSetting, v.AllowWindowsToShutdownApplication),
      Plain(mAutoStartConference, kAutoStartConferenceAtApplicationStartSetting,
            v.AutoStartConferenceAtApplicationStart),
      own(&TConfigure::ApplyPassword),
      Plain(mOnePasswordIsEnough, kOnePasswordIsEnoughSetting, v.OnePasswordIsEnough, {},
            [this](ApplyPass&) { host_.RequirePassword(); }),
      Plain(mProtectAudioVideo, kProtectAudioVideoSettingsSetting, v.ProtectAudioVideoSettings),
      Plain(mProtectConnectID, kProtectConnectIDRollCallSetting, v.ProtectConnectIDRollCall),
      Plain(mProtectDelegateDatabase, kProtectDelegateDatabaseSetting, v.ProtectDelegateDatabase),
      Plain(mProtectSeatingTable, kProtectSeatingTableSetting, v.ProtectSeatingTable),
      Plain(mProtectDatabaseManager, kProtectDatabaseManagerSetting, v.ProtectDatabaseManager),
      own(&TConfigure::ApplyAttendance),
      own(&TConfigure::ApplyLogging),
      Plain(mFeeAudience, kFeeAudienceSetting, v.FeeAudience),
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
  const ConfigureValues values = PageValues();
  ApplyPass pass{values, host_.Settings(), host_.Engine(), engineStopped, *store, {}};
  try {
    for (const ApplyStep& step : ApplySteps(values)) step(pass);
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
  const int mode = pass.v.SpeakerListControl;
  const bool privileged = pass.v.PriviligedSpeakersAutomatic;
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
  const int chairmanMode = pass.v.ChairmanMode;
  const int speakers = pass.v.NumberOfConcSpeakers;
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
  const bool soundMarked = Marked(mPlayWarningSound), soundChosen = Marked(mWarningSoundFile);
  if (!pass.engineStopped || !(soundMarked || soundChosen)) return;
  const bool use = pass.v.UseSpeakerTimeWarning;
  const std::string file = pass.v.SpeakerTimeWarningSound.toStdString();
  if (use && !host_.WarningSoundUsable(file)) {
    Refuse(LoadStr(strWarningSoundUnusable));
    // The box shows that no warning will sound; the next OK keeps it off
    // together with the file chosen.
    UncheckWarningSound();
    return;
  }
  if (soundMarked) pass.Write(kUseSpeakerTimeWarningSetting, use);
  if (soundChosen) pass.WriteText(kSpeakerTimeWarningSoundSetting, pass.v.SpeakerTimeWarningSound);
  pass.apply.push_back([=, this, &pass] {
    if (soundMarked) {
      if (pass.engine) pass.engine->SetUseSpeakerTimeWarning(use);
      pass.s.UseSpeakerTimeWarning = use;
    }
    if (soundChosen) {
      if (pass.engine) pass.engine->SetSpeakerTimeWarningSound(file);
      pass.s.SpeakerTimeWarningSound = file;
      ClearMark(mWarningSoundFile);
    }
    marks_[mPlayWarningSound] = false;
  });
}

// The right buttons reach the engine together.
void TConfigure::ApplyReplyFunction(ApplyPass& pass) {
  if (!pass.engineStopped || !(Marked(mReplyFunction) || Marked(mChairmanRightKey))) return;
  const int function = pass.v.ReplyFunction;
  const int chairmanKey = pass.v.ChairmanRightKey;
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
  if (!Marked(mReportHeader)) return;
  const QString header = pass.v.ReportHeader;
  pass.WriteText(kReportHeaderSetting, header);
  pass.apply.push_back([=, this, &pass] {
    pass.s.ReportHeader = header.toStdString();
    ClearMark(mReportHeader);
  });
}

// A new operator password needs its confirmation; an empty one removes it.
void TConfigure::ApplyPassword(ApplyPass& pass) {
  if (!Marked(mPassword)) return;
  const QString password = pass.v.Password;
  if (!password.isEmpty() && (!Marked(mConfirmPassword) || pass.v.ConfirmPassword != password)) {
    Refuse(LoadStr(strInvalidPasswordChange));
    return;
  }
  const std::string plain = password.toStdString();
  WriteStoredPassword(pass.reg, ScramblePassword(plain));
  pass.apply.push_back([=, this] {
    host_.SetOperatorPassword(plain);
    ClearMark(mPassword);
    ClearMark(mConfirmPassword);
  });
}

// Automatic attendance: the reader starts over when its mode or, reading
// files, one of its three texts changed.
void TConfigure::ApplyAttendance(ApplyPass& pass) {
  if (!Marked(mAutomaticAttendance)) return;
  const MainFormSettings& s = pass.s;
  const int mode = pass.v.AutomaticAttendance;
  const QString path = pass.v.AutomaticAttendance_RITA30_FilePath, name = pass.v.AutomaticAttendance_RITA30_FileName,
                terminal = pass.v.AutomaticAttendance_RITA30_DepartureTerminal;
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
  const ConfigureValues& v = pass.v;
  pass.Write(kLoggingToSerialPortNumberSetting, v.LoggingToSerialPortNumber);
  pass.reg.WriteString(LoggingToFilePathValueName, v.LoggingToFilePath);
  pass.reg.WriteInteger(LogToConsoleValueName, v.LogToConsole ? 1 : 0);
  for (int col : {kLogToSerialPort, kLogToFile, kLogDetailed, kLogEnabled})
    for (int r = kLogRows - 1; r >= 0; --r) pass.reg.WriteInteger(LoggingValueName(r, col), v.Logging[r][col] ? 1 : 0);
  pass.reg.WriteInteger(LoggingEnabledValueName, v.LoggingEnabled ? 1 : 0);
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
    const bool powerOffEnabled = pass.v.DelegateUnitPowerOffEnabled;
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
