/*
 * Answers the secondary windows' questions by fetching the current value on each call, mostly
 * through the source_ callbacks; the central unit's numbers come from program-wide parameters. No
 * fetched value is kept here, so a changed setting shows at the next call. Code needing the engine
 * or the run-time tables takes the pointer first and falls back to null, zero or false without it.
 * The callbacks used here are called untested, so they must be set beforehand.
 */
#include "console/OtherWindowHosts.h"

#include "console/SmallDialogs.h"

#include <QApplication>
#include <algorithm>
#include <climits>

#include "console/MainFormSettings.h"
#include "console/OperatorStep.h"
#include "console/TeleconferenceForm.h"
#include "controls/ScVersionInfo.h"
#include "database/DataModule3.h"
#include "engine/CentralUnitParameters.h"
#include "engine/confcont.h"
#include "platform/forms/StdControls.h"
#include "platform/os/Clock.h"
#include "seating/EditSeatingForm.h"

namespace vandrel {

std::uint32_t MainFormStatusBoxHost::CentralUnitSerialNumber() const {
  return ProgramCentralUnitParameters().CentralUnitSerialNumber.load();
}
std::uint16_t MainFormStatusBoxHost::CentralUnitVersion() const {
  return ProgramCentralUnitParameters().CentralUnitVersion.load();
}
std::uint16_t MainFormStatusBoxHost::DelegateUnitVersion() const {
  return ProgramCentralUnitParameters().DelegateUnitVersion.load();
}

void MainFormStatusBoxHost::GetChannelStatus(std::uint8_t (&out)[10]) {
  // Cleared first, so without an engine the caller gets ten zeros instead of whatever its array
  // held.
  std::fill(std::begin(out), std::end(out), std::uint8_t{0});
  if (ConferenceController* engine = source_.engine()) engine->GetChannelStatus(out);
}

bool MainFormStatusBoxHost::ReadMuteLevels(std::uint8_t (&levels)[4]) {
  ConferenceController* engine = source_.engine();
  // Without an engine the levels stay unwritten, so a caller must check the result before using
  // them.
  return engine && engine->ReadMuteLevels(levels);
}

DataSource* MainFormSeatingHost::SpeakerListSource() {
  TDM3* dm3 = source_.runTimeTables();
  return dm3 ? &dm3->SpeakerListTableDS : nullptr;
}

DataSource* MainFormSeatingHost::ReplyListSource() {
  TDM3* dm3 = source_.runTimeTables();
  return dm3 ? &dm3->ReplyListTableDS : nullptr;
}

Clock& MainFormSeatingHost::ProgramClock() { return SystemClock::Instance(); }

bool MainFormSeatingHost::ShowNamesAtFreeArrival() const { return source_.settings().ShowNamesAtFreeArrival; }

bool MainFormSeatingHost::ConnectRollCallNeedsPassword() const { return source_.settings().ProtectConnectIDRollCall; }

void MainFormSeatingHost::RunAsStep(const std::function<void()>& command) {
  // The wrapped command is called at once with a null object, which the lambda ignores. It holds
  // the command by reference, so it must not run after this call returns.
  OperatorStep::Guard([&](QObject*) { command(); })(nullptr);
}

bool MainFormSeatingHost::InputString(QWidget* owner, const QString& prompt, int maxLength, QString& text) {
  TInputStringForm form(owner);
  form.SetPrompt(prompt);
  form.SetMaxLength(maxLength);
  form.SetText(text);
  // Any answer but OK leaves the caller's text as it was; the return value, not the text, tells
  // whether it was accepted.
  if (form.ShowModal() != kModalOk) return false;
  text = form.GetText();
  return true;
}

std::int32_t MainFormSeatingHost::SelectedView() const { return source_.settings().SelectedViewID; }
std::int32_t MainFormSeatingHost::NoCastedVoteTreatment() const { return source_.settings().NoCastedVoteTreatment; }
std::int32_t MainFormSeatingHost::ReplyFunction() const { return source_.settings().ReplyFunction; }
bool MainFormSeatingHost::ShowReplyList() const { return source_.settings().ShowReplyList; }
std::int32_t MainFormSeatingHost::MaxShownFooterSpeakers() const {
  return source_.settings().MaxNumberOfShownSpeakersInFooter;
}
bool MainFormSeatingHost::DisplayFormShown() const { return source_.settings().DisplayFormShown; }
bool MainFormSeatingHost::OnlyShowMainDisplayDuringVote() const {
  return source_.settings().OnlyShowMainDisplayDuringVote;
}

// The stored header is decoded as UTF-8.
QString MainFormReportHost::ReportHeader() const { return QString::fromStdString(source_.settings().ReportHeader); }
int MainFormReportHost::FeeMethod() const { return source_.settings().FeeMethod; }

QString MainFormManageDatabaseHost::FileVersion() const {
  const TScVersionInfo version;
  return QString::fromStdString(version.GetVersionString(2));
}

int MainFormTelephoneHost::DialDigits(const std::string& characters, float dialSpeedSeconds) {
  ConferenceController* engine = source_.engine();
  if (!engine) return 0;
  // The length travels with the pointer: "12" goes as two characters. The pointer is good only
  // while the caller's string lives.
  return engine->DialDigits(characters.data(), static_cast<int>(characters.size()), dialSpeedSeconds);
}

bool MainFormTelephoneHost::SetHook(int offHook) {
  ConferenceController* engine = source_.engine();
  // False means either no engine or the engine's own false; the caller cannot tell which.
  return engine && engine->SetHook(offHook);
}

bool MainFormTelephoneHost::SetOutsideLine(const std::string& code, float dialSpeedSeconds, float delaySeconds) {
  ConferenceController* engine = source_.engine();
  // An empty code is not stopped here: it reaches the engine with length 0.
  return engine && engine->SetOutsideLine(code.data(), static_cast<int>(code.size()), dialSpeedSeconds, delaySeconds);
}

}  // namespace vandrel
