// The engine's notices as the main window handles them: each arrives on the
// main thread as a queued call with two arguments and goes to the part of the
// window that owns it (the lists' to SpeakerListsTab, the channels' to
// ChannelArea, the vote's to VotingTab); the rest are handled here.

#include "console/MainForm.h"

#include <QPointer>
#include <utility>

#include "console/OurMessageBox.h"
#include "console/ProgramWindows.h"
#include "console/StatusBox.h"
#include "console/TeleconferenceForm.h"
#include "engine/StringTable.h"
#include "engine/confcont.h"
#include "engine/vclsynch.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "seating/DelegateUnitTestForm.h"
#include "seating/RollCallDashForm.h"

namespace vandrel {

namespace {

// The engine could not write its tables (a full disk): the notice carries
// the number of its failure's text. A file the disk refused is told once,
// whoever met the refusal first; another failure the engine tells again only
// after a write succeeded.
void ShowTableWriteFailure(QObject* context, const ConferenceController* engine, RefusedWrites& refused,
                           std::int32_t number) {
  if (!engine) return;
  const std::string failure = engine->TableWriteFailure(number);
  if (failure.empty() || refused.TableWriteFailed(failure)) return;
  const QString text = QString::fromStdString(failure);
  OpenAfterTheNotices(context, [text] { formkit::MessageBox(text, MSGBOX_ICON_STOP); });
}

}  // namespace

void TMainForm::ConnectQueuedCalls() {
  refused_ = std::make_unique<RefusedWrites>(
      [this](const QString& text) {
        OpenAfterTheNotices(this, [text] { formkit::MessageBox(text, MSGBOX_ICON_STOP); });
      },
      [this] { ShowContactPanel(); });
  meeting_.SetNoticeHandler(
      [this](EngineNotice notice, std::int32_t arg1, std::int32_t arg2) { HandleEngineNotice(notice, arg1, arg2); });
}

void TMainForm::HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) {
  // A refused file whose write was taken since leaves the panel first.
  refused_->Recheck();
  switch (notice) {
    case EngineNotice::SpeakerListChanged: lists_->RefreshSpeakerList(arg1, arg2); break;
    case EngineNotice::SpeakerRequestWithdrawn: lists_->RemoveFromSpeakerList(arg1, arg2); break;
    case EngineNotice::ReplyListChanged: lists_->RefreshReplyList(arg1, arg2); break;
    case EngineNotice::ReplyRequestWithdrawn: lists_->RemoveFromReplyList(arg1, arg2); break;
    case EngineNotice::VoteProgress: voting_->ShowVoteProgress(arg1, arg2); break;
    case EngineNotice::VoteTimeLeft: voting_->ShowVoteTimeLeft(arg1, arg2); break;
    case EngineNotice::VoteFinished: voting_->HandleVoteFinished(arg1, arg2); break;
    case EngineNotice::ChannelChanged: channels_->HandleMicrophoneChange(arg1, arg2); break;
    case EngineNotice::SpeakingTimeExpired: channels_->ShowSpeakingTimeExpired(arg1, arg2); break;
    case EngineNotice::SpeakerListIdle: lists_->RefreshSpeakerListButtons(arg1, arg2); break;
    case EngineNotice::ReplyListIdle: lists_->RefreshReplyListButtons(arg1, arg2); break;
    case EngineNotice::BatteryLevel: battery_->QueueBatteryLevel(arg1, arg2); break;
    case EngineNotice::UnitReply: HandleUnitReply(arg1, arg2); break;
    case EngineNotice::VoteModeProgress: voting_->StepProgressWindow(arg1, arg2); break;
    case EngineNotice::TelephoneStatus: ShowTelephoneLineStatus(arg1, arg2); break;
    case EngineNotice::TableWriteFailed: ShowTableWriteFailure(this, engine_, *refused_, arg1); break;
    case EngineNotice::CentralUnitLine: ShowCentralUnitLine(arg1 != 0); break;
  }
}

void TMainForm::HandleUnitReply(std::int32_t unit, std::int32_t status) {
  // The roll call matches the units it heard at the next tick.
  if (TRollCallDashForm* rollCall = windows_ ? windows_->RollCall() : nullptr)
    if (rollCall->RollCallMode() != 0) rollCall->ReceiveUnit(static_cast<std::uint32_t>(unit));
  // The unit test counts the answer of the unit it is asking.
  if (TDelegateUnitTestForm* unitTest = windows_ ? windows_->UnitTest() : nullptr)
    unitTest->HandleUnitReply(unit, status);
}

void TMainForm::ShowConferenceStatus(const QString& text) {
  conferenceStatus_ = text;
  ShowContactPanel();
}

void TMainForm::ShowContactPanel() {
  if (lineSilent_) return;
  const QString refused = refused_ ? refused_->PanelText() : QString();
  if (!refused.isEmpty())
    SetStatusPanelText(kLinePanel, refused);
  else
    SetStatusPanelText(kLinePanel, cameraNotice_.isEmpty() ? conferenceStatus_ : cameraNotice_);
}

void TMainForm::ShowCameraNotice(const QString& text) {
  cameraNotice_ = text;
  ShowContactPanel();
}

void TMainForm::ShowCentralUnitLine(bool silent) {
  if (silent == lineSilent_) return;
  lineSilent_ = silent;
  // The engine has written the event log's line; the operator is told here.
  if (!silent) {
    // The box tells what is no longer so: it goes as if its OK were pressed,
    // and a step that waits for the central unit behind its modal loop goes on.
    if (const QPointer<Form> box = std::exchange(silenceBox_, nullptr)) box->SetModalResult(kModalOk);
    ShowContactPanel();
    // The link errors the status window holds were those of the silence.
    if (TStatusBox* status = windows_ ? windows_->StatusWindow() : nullptr) status->ClearLinkError();
    return;
  }
  const QString text = LoadStr(strNoContactWithCentralUnit);
  SetStatusPanelText(kLinePanel, text);
  // While the box is open the engine goes on: the line coming back is seen.
  // A box of its own, not the shared one: the line closes this box alone,
  // never a question the shared box asks meanwhile.
  OpenAfterTheNotices(this, [this, text] {
    if (!lineSilent_) return;
    const QString caption = Dialogs().MessageBoxCaption();
    const QPointer<TMessageBoxForm> box = new TMessageBoxForm(this);
    silenceBox_ = box.data();
    box->ShowMessageBox(text, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0, caption);
    delete box.data();
  });
}

void TMainForm::ShowTelephoneLineStatus(std::int32_t status, std::int32_t state) {
  TTeleconferenceForm* telephone = windows_ ? windows_->Telephone() : nullptr;
  if (!telephone) return;
  const auto byte = [](std::int32_t word, int shift) { return (static_cast<std::uint32_t>(word) >> shift) & 0xFF; };
  telephone->ShowLineStatus(static_cast<int>(byte(status, 0)), static_cast<int>(byte(status, 16)), byte(status, 8) != 0,
                            byte(state, 0) != 0);
}

}  // namespace vandrel
