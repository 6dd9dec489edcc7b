#pragma once

// The other windows' hosts: what they read of the main window and tell it, each behind
// the interface its layer declares: the audience display's and the seating
// windows', the central-unit status window's, the reports', the database
// management window's and the telephone window's view of the window. The
// window owns one of each and hands it to its window.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

#include "console/ManageDatabaseHost.h"
#include "console/StatusBoxHost.h"
#include "console/TelephoneHost.h"
#include "programreports/ReportHost.h"
#include "seating/SeatingHost.h"

namespace vandrel {

class ConferenceController;
class ConferenceVerbs;
class TDM3;
struct MainFormSettings;

// What the audience display reads of the main window.
class MainFormSeatingHost final : public SeatingHost {
 public:
  struct Source {
    std::function<const MainFormSettings&()> settings;
    std::function<bool()> closedVote;
    std::function<std::vector<int>()> speakingChannels;
    std::function<bool()> closing;
    std::function<void()> displayHidden;
    std::function<void()> displayClosed;
    std::function<void()> resetConferenceState;
    std::function<ConferenceVerbs*()> engine;
    std::function<bool()> askOperatorPassword;
    std::function<void(bool)> seatingEditorShown;
    std::function<void()> updateTestDelegateUnitsMenu;
    std::function<void(std::int32_t)> setSelectedView;
    std::function<void(std::int32_t)> setMaxShownFooterSpeakers;
    // The run-time tables (null until they exist).
    std::function<TDM3*()> runTimeTables;
  };
  explicit MainFormSeatingHost(Source source) : source_(std::move(source)) {}
  std::int32_t SelectedView() const override;
  bool ClosedVote() const override { return source_.closedVote(); }
  std::int32_t NoCastedVoteTreatment() const override;
  std::int32_t ReplyFunction() const override;
  bool ShowReplyList() const override;
  std::vector<int> SpeakingChannels() const override { return source_.speakingChannels(); }
  std::int32_t MaxShownFooterSpeakers() const override;
  bool DisplayFormShown() const override;
  bool OnlyShowMainDisplayDuringVote() const override;
  void ResetConferenceState() override { source_.resetConferenceState(); }
  DataSource* SpeakerListSource() override;
  DataSource* ReplyListSource() override;
  bool MainFormClosing() const override { return source_.closing(); }
  void DisplayFormHidden() override { source_.displayHidden(); }
  void DisplayFormClosed() override { source_.displayClosed(); }
  ConferenceVerbs* ConferenceEngine() override { return source_.engine(); }
  Clock& ProgramClock() override;
  bool ShowNamesAtFreeArrival() const override;
  bool ConnectRollCallNeedsPassword() const override;
  bool AskOperatorPassword() override { return source_.askOperatorPassword(); }
  // The battery tab's grid, once the window connects it.
  void RepaintBatteryStatus() override {
    if (repaintBattery_) repaintBattery_();
  }
  void SetBatteryRepaint(std::function<void()> repaint) { repaintBattery_ = std::move(repaint); }
  // The holder of channel 1..3 (4: the platform) and the footer's channel
  // order, as the main window's channel area keeps them once it connects
  // itself; until then every channel reads as free.
  std::uint32_t UnitOnChannel(int channel) const override { return unitOnChannel_ ? unitOnChannel_(channel) : 0; }
  void SetChannelArea(std::function<std::vector<int>()> footerChannels,
                      std::function<std::uint32_t(int)> unitOnChannel) {
    source_.speakingChannels = std::move(footerChannels);
    unitOnChannel_ = std::move(unitOnChannel);
  }
  void SeatingEditorShown(bool shown) override { source_.seatingEditorShown(shown); }
  void UpdateTestDelegateUnitsMenu() override { source_.updateTestDelegateUnitsMenu(); }
  void RunAsStep(const std::function<void()>& command) override;
  bool InputString(QWidget* owner, const QString& prompt, int maxLength, QString& text) override;
  void SetSelectedView(std::int32_t viewID) override { source_.setSelectedView(viewID); }
  void SetMaxShownFooterSpeakers(std::int32_t count) override { source_.setMaxShownFooterSpeakers(count); }

 private:
  Source source_;
  std::function<std::uint32_t(int)> unitOnChannel_;
  std::function<void()> repaintBattery_;
};

// What the central-unit status window reads of the main window: the values
// the start-up query read, and the engine's channel state while one runs.
class MainFormStatusBoxHost final : public StatusBoxHost {
 public:
  struct Source {
    std::function<ConferenceController*()> engine;
    std::function<void(bool)> setShown;
    std::function<bool()> closing;
    std::function<void()> closed;
    // The line's error pending since the last one (0 none), taken.
    std::function<int()> linkError;
  };
  explicit MainFormStatusBoxHost(Source source) : source_(std::move(source)) {}
  std::uint32_t CentralUnitSerialNumber() const override;
  std::uint16_t CentralUnitVersion() const override;
  std::uint16_t DelegateUnitVersion() const override;
  void GetChannelStatus(std::uint8_t (&out)[10]) override;
  bool ReadMuteLevels(std::uint8_t (&levels)[4]) override;
  // The link's errors, each taken once: the status window holds the first
  // until the operator clears it.
  int TakeLinkError() override { return source_.linkError ? source_.linkError() : 0; }
  void SetStatusWindowShown(bool shown) override { source_.setShown(shown); }
  bool MainFormClosing() const override { return source_.closing(); }
  void StatusWindowClosed() override { source_.closed(); }

 private:
  Source source_;
};

// What the reports print of the main window: its settings and the conference
// just held.
class MainFormReportHost final : public reports::ReportHost {
 public:
  struct Source {
    std::function<const MainFormSettings&()> settings;
    std::function<int()> conferenceState;
  };
  explicit MainFormReportHost(Source source) : source_(std::move(source)) {}

  QString ReportHeader() const override;
  int FeeMethod() const override;
  int ConferenceState() const override { return source_.conferenceState(); }
  // The meeting's times as the main window keeps them.
  struct MeetingSource {
    std::function<QDateTime()> startTime, stopTime;
    std::function<std::int32_t()> minutes;
  };
  void SetMeetingSource(MeetingSource source) { meetingSource_ = std::move(source); }
  QDateTime ConferenceStartTime() const override {
    return meetingSource_.startTime ? meetingSource_.startTime() : QDateTime();
  }
  QDateTime ConferenceStopTime() const override {
    return meetingSource_.stopTime ? meetingSource_.stopTime() : QDateTime();
  }
  std::int32_t ConferenceMinutes() const override { return meetingSource_.minutes ? meetingSource_.minutes() : 0; }
  // The main window's fee cache, once it has one.
  void SetFeeCacheSource(std::function<std::vector<reports::FeeCacheEntry>()> source) { feeCache_ = std::move(source); }
  std::vector<reports::FeeCacheEntry> FeeCache() const override {
    return feeCache_ ? feeCache_() : ReportHost::FeeCache();
  }

 private:
  std::function<std::vector<reports::FeeCacheEntry>()> feeCache_;
  MeetingSource meetingSource_;
  Source source_;
};

// What the database management window uses of the main window: its folders
// and file operation, and the program's file version.
class MainFormManageDatabaseHost final : public ManageDatabaseHost {
 public:
  struct Source {
    std::function<DatabaseFolders&()> folders;
    std::function<TFsCustomFileOperation&()> fileOperation;
  };
  explicit MainFormManageDatabaseHost(Source source) : source_(std::move(source)) {}
  DatabaseFolders& Folders() override { return source_.folders(); }
  TFsCustomFileOperation& FileOperation() override { return source_.fileOperation(); }
  QString FileVersion() const override;

 private:
  Source source_;
};

// What the telephone window uses: the attached engine's dialler, the open
// database, and the main window's shown flag and menu mark.
class MainFormTelephoneHost final : public TelephoneHost {
 public:
  struct Source {
    std::function<ConferenceController*()> engine;
    std::function<TDM1*()> dataModule;
    std::function<void(bool)> setShown;
    std::function<bool()> closing;
    std::function<void()> hidden;
    std::function<bool()> centralUnitAnswered;
  };
  explicit MainFormTelephoneHost(Source source) : source_(std::move(source)) {}
  // Without an engine nothing is dialled and no hook is acknowledged.
  int DialDigits(const std::string& characters, float dialSpeedSeconds) override;
  bool SetHook(int offHook) override;
  bool SetOutsideLine(const std::string& code, float dialSpeedSeconds, float delaySeconds) override;
  TDM1* DataModule() override { return source_.dataModule(); }
  void SetTelephoneWindowShown(bool shown) override { source_.setShown(shown); }
  bool MainFormClosing() const override { return source_.closing(); }
  void TelephoneWindowHidden() override { source_.hidden(); }
  bool CentralUnitAnswered() const override { return source_.centralUnitAnswered(); }

 private:
  Source source_;
};

}  // namespace vandrel
