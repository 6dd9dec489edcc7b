#pragma once

// The main window's voting tab against the simulated central unit: a window
// without databases of its own, the run-time data module over the engine's
// data root, the engine running over cu-sim with the window's meeting host,
// and the engine's vote notices routed to the window's handlers as the
// window's notice routing will route them.

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/MainForm.h"
#include "console/SmallDialogs.h"
#include "controls/ScBitBtn.h"
#include "controls/ScEditWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScToolButton.h"
#include "database/DataModule3.h"
#include "engine/Regstri.h"
#include "engine/confcont.h"
#include "platform/forms/Application.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/Table.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/StoppingHost.h"

namespace vandrel::test {

struct VotingSeat {
  int seat = 0;
  int unit = 0;
  const char* last = "";
  const char* first = "";
  int present = 1;
  double weight = 1.0;
  const char* organisation = "";
};

class VotingTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenSettingsRegistry(MakeTempFolder("voting") / "QVControl.reg", error)) << error;
    exportDir_ = MakeTempFolder("export");
    SettingsStore& registry = OpenedSettingsRegistry();
    registry.WriteInteger("VoteResultDisplayDelayTime", 0);
    registry.WriteInteger("ReplyFunction", 1);
    registry.WriteString("ReportExportDir", exportDir_.string());
  }
  void TearDown() override {
    if (form_) form_->Meeting().SetNoticeHandler({});
    if (form_) form_->GiveRunTimeTables(nullptr);
    dm3_.reset();
    if (rig_) rig_->Stop();
    if (form_) form_->AttachEngine(nullptr);
    form_.reset();
    rig_.reset();
    CloseSettingsRegistry();
  }

  // Seven present voters in seat order whose names sort otherwise, and an
  // absent one.
  static std::vector<VotingSeat> Assembly() {
    return {{1, 1001, "Olsen", "Kari"}, {2, 1002, "Berg", "Anna"},  {3, 1003, "Nilsen", "Per"},
            {4, 1004, "Dahl", "Eva"},   {5, 1005, "Aas", "Ola"},    {6, 1006, "Moe", "Liv"},
            {7, 1007, "Haug", "Jon"},   {8, 1008, "Lie", "Siri", 0}};
  }

  // The window, the engine over cu-sim with the seats, the data module. A
  // test calls it (and the steps below) in ASSERT_NO_FATAL_FAILURE: a start
  // that failed leaves no engine to drive.
  void Start(const std::vector<VotingSeat>& seats, const std::vector<std::string>& simOptions = {}) {
    MainFormSetup setup;
    setup.openDatabases = false;
    setup.printerCount = printerCount_;
    setup.centralUnitSession = false;
    setup.personalFolder = personalDir_;
    form_ = std::make_unique<TMainForm>(nullptr, setup);
    TMainForm* form = form_.get();
    form->Meeting().SetNoticeHandler([form](EngineNotice notice, std::int32_t a1, std::int32_t a2) {
      switch (notice) {
        case EngineNotice::VoteProgress: form->Voting().ShowVoteProgress(a1, a2); break;
        case EngineNotice::VoteTimeLeft: form->Voting().ShowVoteTimeLeft(a1, a2); break;
        case EngineNotice::VoteFinished: form->Voting().HandleVoteFinished(a1, a2); break;
        case EngineNotice::VoteModeProgress: form->Voting().StepProgressWindow(a1, a2); break;
        default: break;
      }
    });
    form->Voting().AfterVote().SetPauseAfterPrint(std::chrono::milliseconds(0));

    rig_ = std::make_unique<EngineRig>();
    std::string error;
    std::vector<std::string> options{"--units", "1001-1010"};
    options.insert(options.end(), simOptions.begin(), simOptions.end());
    ASSERT_TRUE(rig_->StartSimulator(options, error)) << error;
    rig_->Setup().host = &form->Meeting();
    if (stopEngineWhen_) {
      stoppingHost_ = std::make_unique<StoppingHost>(form->Meeting(), stopEngineWhen_);
      rig_->Setup().host = stoppingHost_.get();
    }
    const ConferenceCoreStatus started = rig_->StartCore(EngineRig::Running);
    ASSERT_TRUE(started.Ok()) << started.detail;
    if (stoppingHost_) stoppingHost_->SetEngine(&rig_->Engine());
    form->AttachEngine(&rig_->Engine());
    form->CentralUnitStatus = CU_QUERY_OK;
    form->EnableCentralUnitControls();  // the tab, and the engine active

    dm3_ = std::make_unique<TDM3>(session_, form->Meeting(), &form->EngineLink(), rig_->DataRoot(),
                                  MakeTempFolder("program"));
    ASSERT_TRUE(dm3_->SeatInfoWorkTable.Active()) << dm3_->LastError();
    form->GiveRunTimeTables(dm3_.get());
    FillSeats(seats);
  }

  void FillSeats(const std::vector<VotingSeat>& seats) {
    rig_->FillSeats([&](Table& t) {
      int id = 0;
      for (const VotingSeat& s : seats) {
        t.Append();
        t.SetFieldValue("SeatInfoID", ++id);
        t.SetFieldValue("SeatNumber", s.seat);
        t.SetFieldValue("DelegateUnitID", s.unit);
        t.SetFieldValue("LastName", QString::fromUtf8(s.last));
        t.SetFieldValue("FirstName", QString::fromUtf8(s.first));
        t.SetFieldValue("IsPresent", s.present);
        t.SetFieldValue("DoesVote", 1);
        t.SetFieldValue("VoteWeight", s.weight);
        t.SetFieldValue("Organisation", QString::fromUtf8(s.organisation));
        t.Post();
      }
    });
    for (Table* t :
         {&dm3_->SeatInfoWorkTable, &dm3_->SeatInfoForVoteControlTable, &dm3_->SeatInfoForBatteryStatusTable})
      t->Refresh();
    rig_->Engine().RequestSeatInformationRefresh();
  }

  TMainForm& Form() { return *form_; }
  ConferenceController& Engine() { return rig_->Engine(); }
  VoteTally Tally() {
    VoteTally t{};
    Engine().GetVoteTally(t);
    return t;
  }
  // Waits, events processed, with the 500 ms tick's progress request.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    return WaitProcessingEvents(
               [&] {
                 Engine().VoteProgressWanted = true;
                 return done();
               },
               nullptr, bound) == WaitResult::Done;
  }
  // Vote mode on, its transfer done.
  void EnterVoteMode() {
    Form().Voting().VoteControlStartVoteModeScToolButtonClick(Form().Voting().VoteControlStartVoteModeScToolButton);
    ASSERT_TRUE(Form().Voting().VoteModeActive());
    ASSERT_TRUE(WaitFor([] { return ProgressBarForm == nullptr; })) << "the vote-mode transfer window closes";
  }
  // Vote pressed with the time given, the units' answers scripted.
  void StartVoting(const QString& time, const std::vector<std::string>& script) {
    Form().Voting().VoteTimeEdit->setText(time);
    ASSERT_TRUE(Form().Voting().VoteTimeEditExit(Form().Voting().VoteTimeEdit));
    Form().Voting().VoteControlStartVoteScToolButtonClick(Form().Voting().VoteControlStartVoteScToolButton);
    ASSERT_TRUE(Form().Voting().VotingStarted());
    if (!script.empty()) {
      ASSERT_TRUE(rig_->Simulator().Script(script));
    }
  }
  // Waits until every present voter was read (or failed) at least once.
  bool WaitForReadings(int expectedVotes, int expectedBad) {
    return WaitFor([&] {
      const VoteTally t = Tally();
      return t.VotesCast >= expectedVotes && t.BadReadings >= expectedBad;
    });
  }
  // Done pressed (after any bad readings were settled) and the vote finished.
  bool FinishVote() {
    Form().Voting().VoteControlVotingDoneScToolButtonClick(Form().Voting().VoteControlVotingDoneScToolButton);
    return WaitFor([this] { return Form().Voting().VoteControlResetVoteResultScToolButton->isEnabledTo(&Form()); });
  }
  // A whole open vote with the assembly's answers.
  void RunVote(bool closed = false) {
    ASSERT_NO_FATAL_FAILURE(EnterVoteMode());
    if (closed) Form().Voting().VoteControlVoteTypeRadioGroup->SetItemIndex(1);
    ASSERT_NO_FATAL_FAILURE(StartVoting(
        QStringLiteral("0:30"),
        {"vote 1001 3", "vote 1002 3", "vote 1003 1", "vote 1004 2", "vote 1005 3", "vote 1006 1", "vote 1007 3"}));
    ASSERT_TRUE(WaitForReadings(7, 0));
    ASSERT_TRUE(FinishVote());
  }

  std::vector<test::LoggedFrame> Frames() { return rig_->FramesReceived(); }

  static QString ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll());
  }
  // The names' order of appearance in a text: true when each comes after the one before.
  static bool InOrder(const QString& text, const std::vector<QString>& names) {
    qsizetype at = -1;
    for (const QString& n : names) {
      const qsizetype found = text.indexOf(n, at + 1);
      if (found < 0 || found <= at) return false;
      at = found;
    }
    return true;
  }
  QString ExportDir() const { return QString::fromStdString(exportDir_.string()); }

  Application application_;
  std::vector<QString> boxes_;
  int answer_ = kModalYes;
  dialogseam::ScopedAnswerer answerer_{[this](const dialogseam::BoxQuestion& q) {
    boxes_.push_back(q.text);
    return q.results.size() <= 1 ? q.DefaultResult() : answer_;
  }};
  std::filesystem::path exportDir_;
  std::filesystem::path personalDir_ = MakeTempFolder("personal");
  // The printers the window counts (-1: the program's printer counts them).
  int printerCount_ = 0;
  // Set before Start: the engine's thread stops on an error once this holds
  // (StoppingHost over the window's meeting).
  std::function<bool(ConferenceController&)> stopEngineWhen_;
  TableSession session_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<StoppingHost> stoppingHost_;  // before the rig: the engine stops before its host goes
  std::unique_ptr<EngineRig> rig_;
  std::unique_ptr<TDM3> dm3_;
};

}  // namespace vandrel::test
