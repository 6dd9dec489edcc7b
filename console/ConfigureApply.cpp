// TConfigure's OK and Cancel: the changed settings taken over in their fixed
// order. Every group is checked first; a refused group shows its message,
// keeps the dialog open and leaves its fields and marks as they were, so the
// next OK checks it again. What passes is written to the settings file in one
// write, and only when that write succeeded do the engine and the main window
// take it over: a file that cannot be written changes nothing. The central
// unit's port and the options frame come last, once the values are in force.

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
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "engine/confcont.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"

namespace vandrel {

using timetexts::FormatDuration;
using timetexts::ParseDuration;

namespace {

// The engine's own ranges, for a dialog shown while no engine runs.
constexpr std::int64_t kMaxUnit = ConferenceController::kMaxUnit;
constexpr std::int32_t kMaxSpeakerListSize = 511, kMaxReplyListSize = 63, kMaxVoteTime = 1800, kMaxForewarning = 6553;

}  // namespace

void TConfigure::OKClick(QObject*) {
  KeepSettingsOpen = false;
  MainFormSettings& s = host_.Settings();
  ConferenceController* engine = host_.Engine();
  // What reaches the engine or the line waits for an engine that stopped.
  const bool engineStopped = host_.EngineStopped();
  if (!engineStopped) Refuse(LoadStr(strEngineBusyNothingApplied));

  SettingsStore* store = nullptr;
  std::unique_ptr<SettingsBatch> batch;
  try {
    store = &OpenedSettingsRegistry();
    batch = std::make_unique<SettingsBatch>(*store);
  } catch (const SettingsError& e) {
    Refuse(QString::asprintf(LoadStr(strSettingsNotSaved).toUtf8().constData(), e.what()));
    return;
  }
  SettingsStore& reg = *store;
  auto writeInt = [&reg](const char* name, std::int32_t value) { reg.WriteInteger(name, value); };
  auto writeBool = [&reg](const char* name, bool value) { reg.WriteInteger(name, value ? 1 : 0); };
  auto writeString = [&reg](const char* name, const QString& value) { reg.WriteString(name, value.toStdString()); };

  // The take-over of what passed, in order, run once the file is written.
  std::vector<std::function<void()>> apply;
  bool leaveListApplied = false, replyFunctionApplied = false;

  // A unit address: the engine's check, or its range while none runs.
  auto unitStep = [&](TScNumericEdit* edit, const char* name, int refusal,
                      bool (ConferenceController::*set)(std::int64_t, bool), std::int32_t MainFormSettings::*member) {
    if (!engineStopped || !EditMarked(edit)) return;
    const std::int64_t v = edit->IntegerValue();
    const bool valid = engine ? (engine->*set)(v, true) : v >= 0 && v <= kMaxUnit;
    if (!valid) {
      Refuse(LoadStr(refusal));
      return;
    }
    writeInt(name, static_cast<std::int32_t>(v));
    apply.push_back([this, edit, engine, set, member, v, &s] {
      if (engine) (engine->*set)(v, false);
      s.*member = static_cast<std::int32_t>(v);
      SetEditMark(edit, false);
    });
  };

  try {
    // 1-3. The three unit addresses.
    unitStep(ChairmanUnitEdit, ChairmanUnitValueName, strInvalidChairmanUnit, &ConferenceController::SetChairmanUnit,
             &MainFormSettings::ChairmanUnit);
    unitStep(PriorityUnitEdit, PriorityUnitValueName, strInvalidPriorityUnit, &ConferenceController::SetPriorityUnit,
             &MainFormSettings::PriorityUnit);
    unitStep(PreConferenceUnitEdit, PreConferenceUnitValueName, strInvalidPreConferenceUnit,
             &ConferenceController::SetPreConferenceUnit, &MainFormSettings::PreConferenceUnit);

    // 4. The list control and the privileged speakers.
    if (engineStopped && (Marked(mSpeakerListControl) || Marked(mPrivilegedSpeakers))) {
      const int mode = SpeakerQueueControlComboBox->State().ItemIndex();
      const bool privileged = PriviligedSpeakersAutomaticCheckBox->Checked();
      const bool controlChanged = Marked(mSpeakerListControl), privilegedChanged = Marked(mPrivilegedSpeakers);
      if (controlChanged) writeInt(SpeakerListControlValueName, mode);
      if (privilegedChanged) writeBool(PriviligedSpeakersAutomaticValueName, privileged);
      apply.push_back([=, this, &s] {
        if (engine) engine->SetSpeakerListControl(mode, privileged, false);
        s.SpeakerListControl = mode;
        s.PriviligedSpeakersAutomatic = privileged;
        marks_[mSpeakerListControl] = marks_[mPrivilegedSpeakers] = false;
        if (controlChanged) host_.UpdateSpeakerListButtons();
      });
    }

    // 5 and 29. The chairman's channel and the number of channels are one
    // group: the chairman cannot own the only channel.
    const int chairmanMode = ChairmanModeComboBox->State().ItemIndex();
    const int speakers = NumberOfConcurrentSpeakersComboBox->State().ItemIndex();
    if (engineStopped && (Marked(mChairmanMode) || Marked(mNumberOfConcurrentSpeakers))) {
      if (speakers == 0 && chairmanMode == 2) {
        if (Marked(mChairmanMode)) Refuse(LoadStr(strChairmanOwnsOnlyChannel));
        if (Marked(mNumberOfConcurrentSpeakers)) Refuse(LoadStr(strOnlyChannelOwnedByChairman));
      } else {
        const bool modeChanged = Marked(mChairmanMode), speakersChanged = Marked(mNumberOfConcurrentSpeakers);
        if (modeChanged) writeInt(ChairmanModeValueName, chairmanMode);
        if (speakersChanged) writeInt(NumberOfConcSpeakersValueName, speakers);
        apply.push_back([=, this, &s] {
          if (modeChanged) {
            if (engine) engine->SetChairmanMode(chairmanMode, false);
            s.ChairmanMode = chairmanMode;
          }
          if (speakersChanged) {
            if (engine) engine->SetNumberOfConcSpeakers(speakers, false);
            s.NumberOfConcSpeakers = speakers;
          }
          marks_[mChairmanMode] = marks_[mNumberOfConcurrentSpeakers] = false;
        });
      }
    }

    // 6-7. Vote mode and type.
    if (engineStopped && Marked(mVoteMode)) {
      const int mode = VoteMode->ItemIndex();
      writeInt(VoteModeValueName, mode);
      apply.push_back([=, this, &s] {
        if (engine) engine->SetVoteMode(mode, false);
        s.VoteMode = mode;
        marks_[mVoteMode] = false;
      });
    }
    if (engineStopped && Marked(mVoteType)) {
      const int type = VoteType->ItemIndex();
      writeInt(VoteTypeValueName, type);
      apply.push_back([=, this, &s] {
        if (engine) engine->SetVoteType(type, false);
        s.VoteType = type;
        marks_[mVoteType] = false;
      });
    }

    // 8-9. The list sizes, whole: a size past 16 bits is refused, not wrapped.
    auto sizeStep = [&](TScNumericEdit* edit, const char* name, int refusal, std::int32_t max,
                        bool (ConferenceController::*set)(std::int32_t, bool), std::int32_t MainFormSettings::*member) {
      if (!engineStopped || !EditMarked(edit)) return;
      const std::int64_t wide = edit->IntegerValue();
      const bool inRange = wide >= 0 && wide <= max;
      const auto v = static_cast<std::int32_t>(inRange ? wide : -1);
      if (!inRange || (engine && !(engine->*set)(v, true))) {
        Refuse(LoadStr(refusal));
        return;
      }
      writeInt(name, v);
      apply.push_back([this, edit, engine, set, member, v, &s] {
        if (engine) (engine->*set)(v, false);
        s.*member = v;
        SetEditMark(edit, false);
      });
    };
    sizeStep(SpeakerListSizeEdit, SpeakerListSizeValueName, strInvalidSpeakerListSize, kMaxSpeakerListSize,
             &ConferenceController::SetSpeakerListSize, &MainFormSettings::SpeakerListSize);
    sizeStep(ReplyListSizeEdit, ReplyListSizeValueName, strInvalidReplyListSize, kMaxReplyListSize,
             &ConferenceController::SetReplyListSize, &MainFormSettings::ReplyListSize);

    // 10. The warning sound: a sound to be used must open.
    const bool soundMarked = Marked(mPlayWarningSound), soundChosen = ShowSelectedSound->isModified();
    if (engineStopped && soundDevice_ && (soundMarked || soundChosen)) {
      const bool use = PlayWarningSoundCheck->Checked();
      const std::string file = ChosenWarningSoundFile.toStdString();
      if (use && !host_.WarningSoundUsable(file)) {
        Refuse(LoadStr(strWarningSoundUnusable));
      } else {
        if (soundMarked) writeBool(UseSpeakerTimeWarningValueName, use);
        if (soundChosen) writeString(SpeakerTimeWarningSoundValueName, ChosenWarningSoundFile);
        apply.push_back([=, this, &s] {
          if (soundMarked) {
            if (engine) engine->SetUseSpeakerTimeWarning(use);
            s.UseSpeakerTimeWarning = use;
          }
          if (soundChosen) {
            if (engine) engine->SetSpeakerTimeWarningSound(file);
            s.SpeakerTimeWarningSound = file;
            ShowSelectedSound->setModified(false);
          }
          marks_[mPlayWarningSound] = false;
        });
      }
    }

    // 11. Interrupting the speaker.
    if (engineStopped && Marked(mInterruptSpeaker)) {
      const bool on = InterruptSpeakerCheck->Checked();
      writeBool(InterruptSpeakerAutomaticallyValueName, on);
      apply.push_back([=, this, &s] {
        if (engine) engine->SetInterruptSpeakerAutomatically(on);
        s.InterruptSpeakerAutomatically = on;
        marks_[mInterruptSpeaker] = false;
      });
    }

    // 12. The forewarning time, checked again: no invalid time is stored.
    if (engineStopped && Marked(mForewarningTime)) {
      const std::int32_t v = ParseDuration(QString::fromStdString(WarnAtTimeEdit->GetText()));
      if (v < 0) {
        Refuse(LoadStr(strInvalidTimeText));
      } else if (v > kMaxForewarningSeconds ||
                 !(engine ? engine->SetSpeakerTimeForewarning(v, true) : v <= kMaxForewarning)) {
        Refuse(LoadStr(strInvalidWarningTime));
      } else {
        writeInt(SpeakerTimeForewarningValueName, v);
        apply.push_back([=, this, &s] {
          if (engine) engine->SetSpeakerTimeForewarning(v, false);
          s.SpeakerTimeForewarning = v;
          marks_[mForewarningTime] = false;
        });
      }
    }

    // 13. Limiting the reply time.
    if (engineStopped && Marked(mLimitReplyTime)) {
      const bool on = LimitReplyTimeCheckBox->Checked();
      writeBool(LimitReplyTimeValueName, on);
      apply.push_back([=, this, &s] {
        if (engine) engine->SetLimitReplyTime(on);
        s.LimitReplyTime = on;
        marks_[mLimitReplyTime] = false;
      });
    }

    // 14. The leave-list mode (sent with the options frame).
    if (Marked(mLeaveListMode)) {
      const int mode = LeaveListModeRadioGroup->ItemIndex();
      writeInt(LeaveListModeValueName, mode);
      leaveListApplied = true;
      apply.push_back([=, this, &s] {
        s.LeaveListMode = mode;
        marks_[mLeaveListMode] = false;
      });
    }

    // 15. Group speaking time.
    if (Marked(mUseGroupSpeakingTime)) {
      const bool on = UseGroupSpeakingTimeScCheckBox->Checked();
      writeBool(UseGroupSpeakingTimeValueName, on);
      apply.push_back([=, this, &s] {
        s.UseGroupSpeakingTime = on;
        marks_[mUseGroupSpeakingTime] = false;
      });
    }
    if (Marked(mGroupTimeCountMode)) {
      const int mode = UseGroupTimeCountModeScComboBox->State().ItemIndex();
      writeInt(UseGroupSpeakingTimeCountModeValueName, mode);
      apply.push_back([=, this, &s] {
        s.UseGroupSpeakingTimeCountMode = mode;
        marks_[mGroupTimeCountMode] = false;
      });
    }
    if (Marked(mGroupTimeInterrupt)) {
      const bool on = UseGroupSpeakingTimeInterruptSpeakerScCheckBox->Checked();
      writeBool(UseGroupSpeakingTimeInterruptSpeakerValueName, on);
      apply.push_back([=, this, &s] {
        s.UseGroupSpeakingTimeInterruptSpeaker = on;
        marks_[mGroupTimeInterrupt] = false;
      });
    }
    if (Marked(mGroupTimePrevent)) {
      const bool on = UseGroupSpeakingTimePreventSpeakerScCheckBox->Checked();
      writeBool(UseGroupSpeakingTimePreventSpeakerValueName, on);
      apply.push_back([=, this, &s] {
        s.UseGroupSpeakingTimePreventSpeaker = on;
        marks_[mGroupTimePrevent] = false;
      });
    }

    // 16. The shut-down mode.
    if (Marked(mShutDownMode)) {
      const int mode = ShutDownModeRadioGroup->ItemIndex();
      writeInt(ShutDownModeValueName, mode);
      apply.push_back([=, this, &s] {
        s.ShutDownMode = mode;
        marks_[mShutDownMode] = false;
      });
    }

    // 17. The vote time, checked again.
    if (engineStopped && Marked(mVoteTime)) {
      const std::int32_t v = ParseDuration(QString::fromStdString(VoteTimeEdit->GetText()));
      if (v < 0) {
        Refuse(LoadStr(strInvalidTimeText));
      } else if (v > 65535 || !(engine ? engine->SetDelegateVoteTime(v, true) : v <= kMaxVoteTime)) {
        Refuse(LoadStr(strInvalidVoteTime));
      } else {
        writeInt(DelegateVoteTimeValueName, v);
        apply.push_back([=, this, &s] {
          if (engine) engine->SetDelegateVoteTime(v, false);
          s.DelegateVoteTime = v;
          marks_[mVoteTime] = false;
        });
      }
    }

    // 18. The result view's delay, checked again.
    if (Marked(mVoteResultDisplayDelay)) {
      const std::int32_t v = ParseDuration(QString::fromStdString(VoteResultDisplayDelayTimeEdit->GetText()));
      if (v < 0) {
        Refuse(LoadStr(strInvalidTimeText));
      } else if (v > kMaxVoteResultDisplayDelay) {
        Refuse(QString::asprintf(LoadStr(strViewDelayTooLong).toUtf8().constData(), kMaxVoteResultDisplayDelay));
      } else {
        writeInt(VoteResultDisplayDelayTimeValueName, v);
        apply.push_back([=, this, &s] {
          s.VoteResultDisplayDelayTime = v;
          marks_[mVoteResultDisplayDelay] = false;
        });
      }
    }

    // 19. The result's treatment.
    if (Marked(mNoCastedVote)) {
      const int v = NoCastedVoteRadioGroup->ItemIndex();
      writeInt(NoCastedVoteTreatmentValueName, v);
      apply.push_back([=, this, &s] {
        s.NoCastedVoteTreatment = v;
        if (engine) engine->SetNoCastedVoteTreatment(v);
        marks_[mNoCastedVote] = false;
      });
    }
    if (Marked(mEmphasizeManualVoteResult)) {
      const bool on = EmphasizeManualVoteResultCheckBox->Checked();
      writeBool(EmphasizeManualVoteResultValueName, on);
      apply.push_back([=, this, &s] {
        s.EmphasizeManualVoteResult = on;
        marks_[mEmphasizeManualVoteResult] = false;
      });
    }
    if (Marked(mExcludeAbsent)) {
      const bool on = ExcludeAbsentFromVoteResultCheckBox->Checked();
      writeBool(ExcludeAbsentFromVoteResultValueName, on);
      apply.push_back([=, this, &s] {
        s.ExcludeAbsentFromVoteResult = on;
        marks_[mExcludeAbsent] = false;
      });
    }
    if (Marked(mOrganisationSummary)) {
      const int v = IncludeOrganisationSummaryInVoteResultScComboBox->State().ItemIndex();
      writeInt(IncludeOrganisationSummaryInVoteResultReportsModeValueName, v);
      apply.push_back([=, this, &s] {
        s.IncludeOrganisationSummaryInVoteResultReportsMode = v;
        marks_[mOrganisationSummary] = false;
      });
    }

    // 20. The first non-serving seat.
    if (Marked(mSeatOverNoVote)) {
      const std::int64_t v = SeatOverNoVoteScNumericEdit->IntegerValue();
      if (v < 0 || v > kMaxSeatBeginningNoVote) {
        Refuse(QString::asprintf(LoadStr(strSeatOverNoVoteExceeds).toUtf8().constData(), kMaxSeatBeginningNoVote));
      } else {
        writeInt(SeatBeginningThisNumberDoesNotVoteValueName, static_cast<std::int32_t>(v));
        apply.push_back([=, this, &s] {
          s.SeatBeginningThisNumberDoesNotVote = static_cast<std::int32_t>(v);
          marks_[mSeatOverNoVote] = false;
          host_.RebuildSeatInformation();
        });
      }
    }

    // 21. The automatic results.
    if (Marked(mAutoResults)) {
      const bool v[6] = {AutoShortResultPrintCheckBox->Checked(),      AutoShortResultExportCheckBox->Checked(),
                         AutoLongByNameResultPrintCheckBox->Checked(), AutoLongByNameResultExportCheckBox->Checked(),
                         AutoLongBySeatResultPrintCheckBox->Checked(), AutoLongBySeatResultExportCheckBox->Checked()};
      writeBool(AutoShortResultPrintValueName, v[0]);
      writeBool(AutoShortResultExportValueName, v[1]);
      writeBool(AutoLongByNameResultPrintValueName, v[2]);
      writeBool(AutoLongByNameResultExportValueName, v[3]);
      writeBool(AutoLongBySeatResultPrintValueName, v[4]);
      writeBool(AutoLongBySeatResultExportValueName, v[5]);
      apply.push_back([=, this, &s] {
        s.AutoShortResultPrint = v[0];
        s.AutoShortResultExport = v[1];
        s.AutoLongByNameResultPrint = v[2];
        s.AutoLongByNameResultExport = v[3];
        s.AutoLongBySeatResultPrint = v[4];
        s.AutoLongBySeatResultExport = v[5];
        marks_[mAutoResults] = false;
      });
    }

    // 22-23. The central unit at the end, and its dialling.
    if (Marked(mRestoreCentralUnitAtQuit)) {
      const bool on = RestoreCentralUnitAtQuitCheckBox->Checked();
      writeBool(RestoreCentralUnitAtQuitValueName, on);
      apply.push_back([=, this, &s] {
        s.RestoreCentralUnitAtQuit = on;
        marks_[mRestoreCentralUnitAtQuit] = false;
      });
    }
    if (Marked(mDTMFCapable)) {
      const bool on = CentralUnitIsDTMFCapableCheckBox->Checked();
      writeBool(CentralUnitDTMFCapableValueName, on);
      apply.push_back([=, this, &s] {
        s.CentralUnitDTMFCapable = on;
        marks_[mDTMFCapable] = false;
      });
    }

    // 24-25. The right buttons.
    if (engineStopped && (Marked(mReplyFunction) || Marked(mChairmanRightKey))) {
      const int function = RightKeyControlComboBox->State().ItemIndex();
      const int chairmanKey = ChairmanRightKeyControlComboBox->State().ItemIndex();
      const bool functionChanged = Marked(mReplyFunction), keyChanged = Marked(mChairmanRightKey);
      if (functionChanged) writeInt(ReplyFunctionValueName, function);
      if (keyChanged) writeInt(ChairmanRightKeyValueName, chairmanKey);
      replyFunctionApplied = functionChanged;
      apply.push_back([=, this, &s] {
        s.ReplyFunction = function;
        s.ChairmanRightKey = chairmanKey;
        if (engine) engine->SetReplyFunction(function, chairmanKey, false);
        marks_[mReplyFunction] = marks_[mChairmanRightKey] = false;
        if (functionChanged) {
          host_.ReplyFunctionChanged();
          host_.RefreshDisplay();
        }
      });
    }

    // 26. The reply list on the audience display.
    if (Marked(mShowReplyList)) {
      const bool on = ShowReplyListCheckBox->Checked();
      writeBool(ShowReplyListValueName, on);
      apply.push_back([=, this, &s] {
        s.ShowReplyList = on;
        marks_[mShowReplyList] = false;
        host_.RefreshDisplay();
      });
    }

    // 27-28. Units before the conference; the priority unit as platform.
    if (engineStopped && Marked(mAllowUnitsPreConference)) {
      const bool on = AllowUnitsPreConferenceCheckBox->Checked();
      writeBool(AllowUnitsPreConferenceValueName, on);
      apply.push_back([=, this, &s] {
        if (engine) engine->SetAllowUnitsPreConference(on);
        s.AllowUnitsPreConference = on;
        marks_[mAllowUnitsPreConference] = false;
      });
    }
    if (Marked(mUsePrioUnitAsPlatformMic)) {
      const bool on = UsePrioUnitAsPlatformMicCheckBox->Checked();
      writeBool(UsePrioUnitAsPlatformMicValueName, on);
      apply.push_back([=, this, &s] {
        s.UsePrioUnitAsPlatformMic = on;
        marks_[mUsePrioUnitAsPlatformMic] = false;
      });
    }

    // 30-32. The program page.
    if (ReportHeaderEdit->isModified()) {
      const QString header = ReportHeaderEdit->Text();
      writeString(ReportHeaderValueName, header);
      apply.push_back([=, this, &s] {
        s.ReportHeader = header.toStdString();
        ReportHeaderEdit->setModified(false);
      });
    }
    if (Marked(mFeeMethod)) {
      const int v = FeeModeComboBox->State().ItemIndex();
      writeInt(FeeMethodValueName, v);
      apply.push_back([=, this, &s] {
        s.FeeMethod = v;
        marks_[mFeeMethod] = false;
      });
    }
    struct ProgramBool {
      Mark mark;
      CheckBox* box;
      const char* name;
      bool MainFormSettings::*member;
    };
    const ProgramBool programBools[] = {
        {mShowNamesAtFreeArrival, ShowNamesAtFreeArrivalCheckBox, ShowNamesAtFreeArrivalValueName,
         &MainFormSettings::ShowNamesAtFreeArrival},
        {mOnlyShowMainDisplayDuringVote, OnlyShowMainDisplayDuringVoteCheckBox, OnlyShowMainDisplayDuringVoteValueName,
         &MainFormSettings::OnlyShowMainDisplayDuringVote},
        {mShowMatterOrder, ShowMatterOrderCheckBox, ShowMatterOrderValueName, &MainFormSettings::ShowMatterOrder},
        {mAllowWindowsToShutdown, AllowWindowsToShutdownApplicationCheckBox, AllowWindowsToShutdownApplicationValueName,
         &MainFormSettings::AllowWindowsToShutdownApplication},
        {mAutoStartConference, AutoStartConferenceAtApplicationStartCheckBox,
         AutoStartConferenceAtApplicationStartValueName, &MainFormSettings::AutoStartConferenceAtApplicationStart}};
    for (const ProgramBool& b : programBools) {
      if (!Marked(b.mark)) continue;
      const bool on = b.box->Checked();
      writeBool(b.name, on);
      apply.push_back([=, this, &s] {
        s.*(b.member) = on;
        marks_[b.mark] = false;
        if (b.mark == mOnlyShowMainDisplayDuringVote) host_.DisplayDuringVoteOnlyChanged();
      });
    }

    // 33. The operator password, the once-per-run option, the scope flags.
    if (PasswordEdit->isModified()) {
      const QString password = PasswordEdit->Text();
      if (!password.isEmpty() && (!ConfirmPasswordEdit->isModified() || ConfirmPasswordEdit->Text() != password)) {
        Refuse(LoadStr(strInvalidPasswordChange));
      } else {
        const std::string plain = password.toStdString();
        WriteStoredPassword(reg, ScramblePassword(plain));
        apply.push_back([=, this] {
          host_.SetOperatorPassword(plain);
          PasswordEdit->setModified(false);
          ConfirmPasswordEdit->setModified(false);
        });
      }
    }
    if (Marked(mOnePasswordIsEnough)) {
      const bool on = OnePasswordIsEnoughCheckBox->Checked();
      writeBool(BasicSDAFData_22aValueName, on);
      apply.push_back([=, this, &s] {
        s.OnePasswordIsEnough = on;
        host_.RequirePassword();
        marks_[mOnePasswordIsEnough] = false;
      });
    }
    struct ScopeFlag {
      Mark mark;
      CheckBox* box;
      const char* name;
      bool MainFormSettings::*member;
    };
    const ScopeFlag scopes[] = {
        {mProtectAudioVideo, ProtectAudioVideoSettingsCheckBox, QVDB_1aValueName,
         &MainFormSettings::ProtectAudioVideoSettings},
        {mProtectConnectID, ProtectConnectIDRollCallCheckBox, QVDB_2aValueName,
         &MainFormSettings::ProtectConnectIDRollCall},
        {mProtectDelegateDatabase, ProtectDelegateDatabaseCheckBox, QVDB_3aValueName,
         &MainFormSettings::ProtectDelegateDatabase},
        {mProtectSeatingTable, ProtectSeatingTableCheckBox, QVDB_4aValueName, &MainFormSettings::ProtectSeatingTable},
        {mProtectDatabaseManager, ProtectDatabaseManagerCheckBox, QVDB_4bValueName,
         &MainFormSettings::ProtectDatabaseManager}};
    for (const ScopeFlag& f : scopes) {
      if (!Marked(f.mark)) continue;
      const bool on = f.box->Checked();
      writeBool(f.name, on);
      apply.push_back([=, this, &s] {
        s.*(f.member) = on;
        marks_[f.mark] = false;
      });
    }

    // 34. Automatic attendance.
    if (Marked(mAutomaticAttendance)) {
      const int mode = AutoAttendRITA30RadioButton->Checked() ? 1 : 0;
      const QString path = Rita30FilePathEdit->Text(), name = Rita30FileNameEdit->Text(),
                    terminal = Rita30DepartTerminalEdit->Text();
      const bool restart = mode != s.AutomaticAttendance ||
                           (mode == 1 && (path.toStdString() != s.AutomaticAttendance_RITA30_FilePath ||
                                          name.toStdString() != s.AutomaticAttendance_RITA30_FileName ||
                                          terminal.toStdString() != s.AutomaticAttendance_RITA30_DepartureTerminal));
      if (mode == 1) {
        writeString(AutomaticAttendance_RITA30_FilePathValueName, path);
        writeString(AutomaticAttendance_RITA30_FileNameValueName, name);
        writeString(AutomaticAttendance_RITA30_DepartureTerminalValueName, terminal);
      }
      writeInt(AutomaticAttendanceValueName, mode);
      apply.push_back([=, this, &s] {
        s.AutomaticAttendance = mode;
        if (mode == 1) {
          s.AutomaticAttendance_RITA30_FilePath = path.toStdString();
          s.AutomaticAttendance_RITA30_FileName = name.toStdString();
          s.AutomaticAttendance_RITA30_DepartureTerminal = terminal.toStdString();
        }
        marks_[mAutomaticAttendance] = false;
        if (restart) host_.RestartAttendanceReader();
      });
    }

    // 35. The event log.
    if (Marked(mLogging)) {
      writeInt(LoggingToSerialPortNumberValueName, LoggingSerialPortScSpinEdit->State().IntValue());
      writeString(LoggingToFilePathValueName, QString::fromStdString(LoggingStorageFolderScEdit->GetText()));
      writeBool(LogToConsoleValueName, LogToConsoleCheckBox->Checked());
      for (int col : {kLogToSerialPort, kLogToFile, kLogDetailed, kLogEnabled})
        for (int r = kLogRows - 1; r >= 0; --r)
          writeBool(LoggingValueName(r, col).c_str(), LoggingCheckBoxes[r][col]->Checked());
      writeBool(LoggingEnabledValueName, LoggingEnabledCheckBox->Checked());
      apply.push_back([this] {
        marks_[mLogging] = false;
        host_.RestartEventLogger();
      });
    }

    // 36. The fee audience.
    if (Marked(mFeeAudience)) {
      const int v = FeeAudienceRadioGroup->ItemIndex();
      writeInt(FeeAudienceValueName, v);
      apply.push_back([=, this, &s] {
        s.FeeAudience = v;
        marks_[mFeeAudience] = false;
      });
    }

    batch->Commit();
  } catch (const SettingsError& e) {
    // Nothing was written, so nothing is taken over: the configuration in
    // force stays whole and the dialog keeps what the operator entered.
    Refuse(QString::asprintf(LoadStr(strSettingsNotSaved).toUtf8().constData(), e.what()));
    return;
  }
  batch.reset();
  for (const auto& step : apply) step();
  if (!apply.empty()) host_.SettingsTakenOver();

  // 37. The central unit's port.
  if (engineStopped && PortNumberChanged) {
    if (host_.ReopenCentralUnitPort(SelectedPortNumber)) {
      s.ComPortNum = SelectedPortNumber;
      PortNumberChanged = false;
      marks_[mPortNumber] = false;
      try {
        reg.WriteInteger(ComPortNumValueName, SelectedPortNumber);
      } catch (const SettingsError& e) {
        Refuse(QString::asprintf(LoadStr(strSettingsNotSaved).toUtf8().constData(), e.what()));
      }
    } else {
      Refuse(LoadStr(strSerialPortUnusable));
    }
  }

  // 38. The options frame, once its values are in force, on a usable port.
  const bool powerChanged = Marked(mDisableDelegateUnitPowerSwitch);
  if (engineStopped && !host_.CentralUnitPortFailed() && (powerChanged || leaveListApplied || replyFunctionApplied)) {
    bool stored = true;
    if (powerChanged) {
      const bool powerOffEnabled = !DisableDelegateUnitPowerSwitchCheckBox->Checked();
      try {
        reg.WriteInteger(DelegateUnitPowerOffEnabledValueName, powerOffEnabled ? 1 : 0);
        s.DelegateUnitPowerOffEnabled = powerOffEnabled;
        marks_[mDisableDelegateUnitPowerSwitch] = false;
      } catch (const SettingsError& e) {
        stored = false;
        Refuse(QString::asprintf(LoadStr(strSettingsNotSaved).toUtf8().constData(), e.what()));
      }
    }
    // A central unit that does not acknowledge changes nothing here.
    if (stored) host_.SendOptionsFrame();
  }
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
