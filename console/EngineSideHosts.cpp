/*
 * Passes calls between the engine, the data modules and the main window's parts, so that neither
 * side holds the other directly. Requests go to an installed handler, window, engine or player,
 * and where none is installed they are dropped or answered with an empty or false default.
 * Settings reach the engine thread through atomics, while the texts of waiting presence changes
 * stay on the main thread, with an atomic flag summing them up. The warning sound shares one
 * player between warnings and previews, and closes it before opening another file.
 */
#include "console/EngineSideHosts.h"

#include "console/SmallDialogs.h"

#include <QApplication>
#include <algorithm>
#include <climits>

#include "console/MainFormSettings.h"
#include "console/TeleconferenceForm.h"
#include "controls/ScVersionInfo.h"
#include "database/DataModule3.h"
#include "engine/CentralUnitParameters.h"
#include "engine/aa_rita30.h"
#include "engine/confcont.h"
#include "platform/forms/StdControls.h"
#include "platform/os/Clock.h"
#include "platform/os/MainThread.h"
#include "platform/tables/TableEngine.h"
#include "seating/EditSeatingForm.h"

namespace vandrel {

// Each atomic is stored separately, so a reader on the engine thread can briefly meet new values
// beside old ones. departureTerminal_ is a plain QString and has no such protection.
void MeetingHost::TakeSettings(const MainFormSettings& s) {
  useGroupSpeakingTime_ = s.UseGroupSpeakingTime;
  preventSpeaker_ = s.UseGroupSpeakingTimePreventSpeaker;
  interruptSpeaker_ = s.UseGroupSpeakingTimeInterruptSpeaker;
  countMode_ = s.UseGroupSpeakingTimeCountMode;
  prioUnitAsPlatformMic_ = s.UsePrioUnitAsPlatformMic;
  seatDoesNotVote_ = s.SeatBeginningThisNumberDoesNotVote;
  departureTerminal_ = QString::fromStdString(s.AutomaticAttendance_RITA30_DepartureTerminal);
}

void MeetingHost::HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) {
  if (onNotice_) onNotice_(notice, arg1, arg2);
}

void MeetingHost::ShowSpeakerListControl(int mode) {
  if (onListControl_) onListControl_(mode);
}

QString MeetingHost::DepartureTerminalName() const { return departureTerminal_; }

// Keeps one text per source, and a text equal to the held one ends here without telling the
// handler. With "A" held for one source and "B" for the other the handler gets "A, B"; when the
// first is then emptied it gets "B" and the flag stays true.
void MeetingHost::PresenceChangesWaiting(PresenceWaitSource source, const QString& names) {
  QString& held = presenceWaiting_[static_cast<int>(source)];
  if (held == names) return;
  held = names;
  // Set before the handler runs, so a handler that asks PresenceChangesWait already gets the new
  // state.
  presenceWaits_ = !presenceWaiting_[0].isEmpty() || !presenceWaiting_[1].isEmpty();
  if (onPresenceWait_) onPresenceWait_(PresenceChangesWaitingText());
}

bool MeetingHost::PresenceChangesWait() const { return presenceWaits_.load() || AttendanceLinesOnTheirWay(); }

QString MeetingHost::PresenceChangesWaitingText() const {
  QStringList parts;
  for (const QString& names : presenceWaiting_)
    if (!names.isEmpty()) parts << names;
  return parts.join(", ");
}

void MeetingHost::HandWaitingPresenceChangesAgain() {
  // A true old value means a call is already queued and will serve this request too. The queued
  // call clears the flag before it works, so a request made during that work queues another pass
  // instead of being lost.
  if (handAgainQueued_->exchange(true)) return;
  // The call reaches only the program's reader and data module, never this
  // host, which may be gone when a late call runs.
  const bool queued = mainthread::Queue([queuedFlag = handAgainQueued_] {
    *queuedFlag = false;
    // The reader and DM3 are looked up when the call runs, not when it was queued, and either may
    // be gone by then.
    if (autoattendance_rita30* reader = ProgramAttendanceReader()) reader->HandAgainNow();
    // Still refused or failing, the rows wait (told once), and the vote's
    // next pass asks again.
    if (DM3) DM3->TryWaitingSeatRows();
  });
  // Nothing will run to clear the flag, and left set it would turn away every later request.
  if (!queued) *handAgainQueued_ = false;
}

// The member is a QPointer, so it reads as null once the editor is destroyed.
void MeetingHost::SetSeatingEditor(TEditSeatingForm* editor) { seatingEditor_ = editor; }

void MeetingHost::SetTelephone(TTeleconferenceForm* telephone) { telephone_ = telephone; }

TEditSeatingForm* MeetingHost::SeatingEditor() const { return seatingEditor_; }

bool MeetingHost::SeatingEditorExists() const { return SeatingEditor() != nullptr; }

QString MeetingHost::SeatingEditorFilterOrganisation() const {
  TEditSeatingForm* editor = SeatingEditor();
  return editor ? editor->FilterOrganisationComboBox->Text() : QString();
}

QString MeetingHost::SeatingEditorFilterFunction() const {
  TEditSeatingForm* editor = SeatingEditor();
  return editor ? editor->FilterFunctionComboBox->Text() : QString();
}

QString MeetingHost::SeatingEditorFilterRegion() const {
  TEditSeatingForm* editor = SeatingEditor();
  return editor ? editor->FilterRegionComboBox->Text() : QString();
}

// Points into the editor itself, so the result must not be kept beyond the editor's life.
PendingSeatEvents* MeetingHost::SeatingEditorPendingEvents() {
  TEditSeatingForm* editor = SeatingEditor();
  return editor ? &editor->Pending : nullptr;
}

void MeetingHost::SeatingRowChanged() {
  if (TEditSeatingForm* editor = SeatingEditor()) editor->SeatingRowChanged();
}

QString MeetingHost::PhoneBookFilterText() const { return telephone_ ? telephone_->PhoneBookFilterText() : QString(); }

void EngineLinkToController::RequestSeatInformationRefresh() {
  if (engine_) engine_->RequestSeatInformationRefresh();
}

bool EngineLinkToController::AdjustGroupTimeCounter(const QString& organisation, std::int64_t deltaTenths) {
  if (!engine_) return false;
  // Without the clamp the narrowing cast would wrap: 3000000000 tenths would become -1294967296,
  // while clamped it is 2147483647.
  const std::int64_t clamped = std::clamp<std::int64_t>(deltaTenths, INT32_MIN, INT32_MAX);
  return engine_->AdjustGroupTime(organisation.toStdString(), static_cast<std::int32_t>(clamped));
}

void EngineLinkToController::AddGroupTime(const QString& organisation, std::int32_t minutes) {
  if (engine_) engine_->AddGroupTime(organisation.toStdString(), minutes);
}

// A play under way reports its end to this object: it ends first.
MainFormWarningSound::~MainFormWarningSound() {
  // The end callback given in Play captures this object.
  if (player_) player_->Close();
}

bool MainFormWarningSound::Play(const std::string& file) {
  if (!TryOpen(file)) {
    // Nothing plays, so no end will come to arm the warning again.
    ready_ = true;
    return false;
  }
  player_->Play([this] { Rearm(); });
  return true;
}

bool MainFormWarningSound::TryOpen(const std::string& file) {
  if (!player_) return false;
  player_->Close();
  return player_->Open(file);
}

void MainFormWarningSound::Preview(const std::string& file) {
  if (!player_) return;
  // Closed before the name is checked, so selecting a file of another kind also silences the
  // preview under way.
  player_->Close();
  const std::string::size_type dot = file.rfind('.');
  // Takes the text from the last dot: "tone.old.wav" gives ".wav", "tone" gives nothing. Mixed
  // case such as ".Wav" is refused below.
  const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
  if (extension != ".wav" && extension != ".WAV") return;
  // No end callback: a preview's end must not arm the warning, which belongs to Play.
  if (player_->Open(file)) player_->Play(nullptr);
}

void MainFormWarningSound::Beep() {
  // Counted even where nothing can sound.
  ++beeps_;
  // Without a window system (a test's core application) there is nothing to sound.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void CameraEventRelay::HandleVISCACameraEvent(std::int32_t type, std::int32_t value) {
  if (target_) target_->HandleVISCACameraEvent(type, value);
}

// ---- The delegate list tab's part of the data modules' host ----

QString MeetingHost::DelegateFilterOrganisation() const {
  // Calling an empty std::function throws, so each hook is tested before its call.
  return delegateList_.filterOrganisation ? delegateList_.filterOrganisation() : QString();
}
QString MeetingHost::DelegateFilterFunction() const {
  return delegateList_.filterFunction ? delegateList_.filterFunction() : QString();
}
QString MeetingHost::DelegateFilterRegion() const {
  return delegateList_.filterRegion ? delegateList_.filterRegion() : QString();
}
bool MeetingHost::DelegateFilterPresentOnly() const { return delegateList_.presentOnly && delegateList_.presentOnly(); }
void MeetingHost::UpdateDelegateListButtons() {
  if (delegateList_.updateButtons) delegateList_.updateButtons();
}
void MeetingHost::PickListRefilled(PickListTarget target, const std::string& fieldName, const QStringList& items) {
  if (delegateList_.pickListRefilled) delegateList_.pickListRefilled(target, fieldName, items);
}

}  // namespace vandrel
