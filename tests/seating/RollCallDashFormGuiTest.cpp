// The roll-call window over a delegate database and the conference engine on
// the simulated central unit: delegates press keys on their units, the test
// hands the replies and the ticks over as the main window does.
#include "seating/RollCallDashForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>

#include "engine/aa_rita30.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "seating/WelcomeLine.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/engine/EngineRig.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

class DashHost : public test::DisplaySeatingHost {
 public:
  bool needsPassword = false, passwordGiven = true, showNames = false;
  bool ShowNamesAtFreeArrival() const override { return showNames; }
  int passwordAsked = 0, batteryRepaints = 0;
  std::int32_t SelectedView() const override { return 0; }
  bool ClosedVote() const override { return false; }
  std::int32_t NoCastedVoteTreatment() const override { return 0; }
  bool ConnectRollCallNeedsPassword() const override { return needsPassword; }
  bool AskOperatorPassword() override {
    ++passwordAsked;
    return passwordGiven;
  }
  void RepaintBatteryStatus() override { ++batteryRepaints; }
};

// Seats 1 to 3 with units 1001 to 1003 and a delegate each, all present.
struct DashData : test::DelegateDatabase {
  DashHost seatingHost;
  test::BoxRecorder boxes;
  std::vector<QString> welcome;

  DashData() {
    SetWelcomeLineWriter([this](const QString& text) { welcome.push_back(text); });
    for (int seat = 1; seat <= 3; ++seat) {
      const std::int32_t id = AddDelegate(QStringLiteral("D%1").arg(seat), QStringLiteral("L%1").arg(seat));
      AddSeat(seat, 1000 + seat, id, id);
      dm1->SetDelegatePresent(id, dm1->PresentYesText);
    }
    dm1->SeatingTable.Refresh();
  }
  ~DashData() { SetWelcomeLineWriter({}); }
  std::string Presence() const { return Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM Delegate"); }
  std::string Units() const {
    return Db("Seating.DB",
              "SELECT group_concat(ifnull(DelegateUnitID, 0), ',') FROM (SELECT * FROM Seating ORDER BY SeatNumber)");
  }
};

TEST(TRollCallDashForm, ComponentsCaptionsAndTheIdleState) {
  DashData data;
  TRollCallDashForm form(nullptr, *data.dm1, data.seatingHost, nullptr);
  for (const char* name :
       {"StartButton", "AbsentButton", "PresentButton", "CancelButton", "CloseButton", "SeatNumberDBEdit", "NameDBEdit",
        "OrganisationDBEdit", "FunctionDBEdit", "PresentDBEdit", "DelegateUnitIDDBEdit", "DBNavigator",
        "NumberOfPresentEdit", "NumberOfPresentCaption", "RollCallTypeRadioGroup"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(form.Caption(), "Roll call");
  EXPECT_EQ(form.StartButton->Caption(), "&Start");
  EXPECT_EQ(form.RollCallTypeRadioGroup->ItemIndex(), 1) << "Traditional is the default";
  for (QWidget* w : std::initializer_list<QWidget*>{form.AbsentButton, form.PresentButton, form.CancelButton,
                                                    form.DBNavigator, form.NameDBEdit})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(form.NumberOfPresentEdit->Text(), "0");
}

TEST(TRollCallDashForm, ConnectModeAsksPasswordAndWarningBeforeErasingUnits) {
  const struct {
    const char* name;
    bool needsPassword, passwordGiven;
    int answer;  // to the warning
    bool started;
  } cases[] = {
      {"no password, OK", false, true, kModalOk, true},
      {"no password, Cancel", false, true, kModalCancel, false},
      {"password refused", true, false, kModalOk, false},
      {"password given, OK", true, true, kModalOk, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DashData data;
    data.seatingHost.needsPassword = c.needsPassword;
    data.seatingHost.passwordGiven = c.passwordGiven;
    data.boxes.answers = {c.answer};
    TRollCallDashForm form(nullptr, *data.dm1, data.seatingHost, nullptr);
    form.RollCallTypeRadioGroup->SetItemIndex(0);
    form.StartButtonClick();
    EXPECT_EQ(form.RollCallMode(), c.started ? 1 : 0);
    EXPECT_EQ(data.Units(), c.started ? "0,0,0\n" : "1001,1002,1003\n");
    EXPECT_EQ(form.StartButton->Caption(), c.started ? "&Done" : "&Start");
    EXPECT_EQ(form.PresentButton->isEnabled(), false) << "the connect mode has no Present button";
    EXPECT_EQ(form.CancelButton->isEnabled(), c.started);
    EXPECT_EQ(form.RollCallTypeRadioGroup->isEnabled(), !c.started);
    EXPECT_EQ(data.boxes.boxes.size(), c.needsPassword && !c.passwordGiven ? 0u : 1u);
  }
}

TEST(TRollCallDashForm, ClosingWhileRunningAsksAndCancels) {
  for (const int answer : {kModalNo, kModalYes}) {
    SCOPED_TRACE(answer);
    DashData data;
    TRollCallDashForm form(nullptr, *data.dm1, data.seatingHost, nullptr);
    form.show();
    form.StartButtonClick();
    EXPECT_EQ(data.Presence(), "No,No,No\n");
    data.boxes.answers = {answer};
    form.close();
    EXPECT_EQ(data.boxes.Texts(), std::vector<std::string>{"Cancel roll call?"});
    EXPECT_EQ(form.isVisible(), answer == kModalNo);
    EXPECT_EQ(form.RollCallMode(), answer == kModalNo ? 2 : 0);
    EXPECT_EQ(data.Presence(), answer == kModalNo ? "No,No,No\n" : "Yes,Yes,Yes\n");
  }
}

// The window shows what Present and Absent wrote at once, on the seat still
// called, without the operator moving away and back.
TEST(TRollCallDashForm, PresentAndAbsentShowOnTheCalledSeatAtOnce) {
  DashData data;
  TRollCallDashForm form(nullptr, *data.dm1, data.seatingHost, nullptr);
  form.show();
  form.StartButtonClick();  // traditional: every seat absent, seat 1 called
  ASSERT_EQ(form.SeatNumberDBEdit->GetText(), "1");
  EXPECT_EQ(form.PresentDBEdit->GetText(), "No");
  form.PresentButtonClick();
  EXPECT_EQ(data.Presence(), "Yes,No,No\n");
  EXPECT_EQ(form.SeatNumberDBEdit->GetText(), "1");
  EXPECT_EQ(form.PresentDBEdit->GetText(), "Yes");
  EXPECT_EQ(form.NumberOfPresentEdit->Text(), "1");
  form.AbsentButtonClick();
  EXPECT_EQ(form.PresentDBEdit->GetText(), "No");
  EXPECT_EQ(form.NumberOfPresentEdit->Text(), "0");
}

// The engine on the simulated central unit: while the window is shown no
// request enters a list; the replies it passes on mark the seats present.
TEST(TRollCallDashForm, UnitsPressingKeysAnswerTheRollCallAndEnterNoList) {
  DashData data;
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
  const ConferenceCoreStatus started = rig.StartCore(test::EngineRig::Running);
  ASSERT_TRUE(started.Ok()) << started.detail;
  ConferenceController& engine = rig.Engine();
  rig.Host().status.SetConferenceState(1);
  engine.Activate();

  TRollCallDashForm form(nullptr, *data.dm1, data.seatingHost, &engine);
  form.show();
  QApplication::processEvents();
  form.StartButtonClick();  // traditional
  std::size_t handed = 0;
  // The main window's part: each unit reply to the window, then the tick.
  auto press = [&](const std::string& line, std::uint32_t unit) {
    const std::string reply = "NotifyUnitReply " + std::to_string(unit);
    const long before = rig.Host().CountPrefix(reply);
    ASSERT_TRUE(rig.Simulator().Script({line}));
    WaitProcessingEvents([&] { return rig.Host().CountPrefix(reply) > before; }, nullptr, 8s);
    const auto replies = rig.Host().Arguments(EngineNotice::UnitReply);
    for (; handed < replies.size(); ++handed) form.ReceiveUnit(static_cast<std::uint32_t>(replies[handed].first));
    form.MatchReceivedUnits();
    // A box of the matching opens from the event loop, after the tick.
    QApplication::processEvents();
  };
  // Seat 1 is called; unit 1002 answers out of turn, then 1001.
  press("request 1002", 1002);
  EXPECT_EQ(data.boxes.Texts(), std::vector<std::string>{"Wrong delegate responded to roll call!"});
  press("request 1001", 1001);
  EXPECT_EQ(data.Presence(), "Yes,No,No\n");
  form.DBNavigator->Click(SeatNavigator::nbNext);
  EXPECT_EQ(data.welcome.back(), "Roll call\r\nSeat 2, D2 L2");
  press("request 1002 right", 1002);
  EXPECT_EQ(data.Presence(), "Yes,Yes,No\n");
  EXPECT_EQ(form.NumberOfPresentEdit->Text(), "2");
  EXPECT_EQ(rig.Host().CountPrefix("NotifySpeakerListChanged"), 0);
  EXPECT_EQ(rig.Host().CountPrefix("NotifyReplyListChanged"), 0);
  EXPECT_EQ(rig.Host().CountPrefix("NotifyChannelChanged 1 100"), 0);

  form.StartButtonClick();  // Done
  EXPECT_EQ(form.RollCallMode(), 0);
  EXPECT_EQ(data.welcome.back(), QString());
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(data.Presence(), "Yes,Yes,No\n") << "Done keeps what the roll call found";
  // The window is gone: a request reaches the lists again.
  ASSERT_TRUE(rig.Simulator().Script({"request 1003"}));
  WaitProcessingEvents(
      [&] {
        return rig.Host().CountPrefix("NotifySpeakerListChanged") +
                   rig.Host().CountPrefix("NotifyChannelChanged 1 1003") >
               0;
      },
      nullptr, 8s);
  EXPECT_GT(rig.Host().CountPrefix("NotifySpeakerListChanged") + rig.Host().CountPrefix("NotifyChannelChanged 1 1003"),
            0);
  engine.Deactivate();
}

TEST(TRollCallDashForm, FreeArrivalGreetsUnitsPressingOnTheSimulatedCentralUnit) {
  DashData data;
  data.seatingHost.showNames = true;
  test::EngineRig rig;
  std::string error;
  ASSERT_TRUE(rig.StartSimulator({}, error)) << error;
  ASSERT_TRUE(rig.StartCore(test::EngineRig::Running).Ok());
  ConferenceController& engine = rig.Engine();
  rig.Host().status.SetConferenceState(1);
  engine.Activate();
  TRollCallDashForm form(nullptr, *data.dm1, data.seatingHost, &engine);
  form.show();
  form.RollCallTypeRadioGroup->SetItemIndex(2);
  form.StartButtonClick();
  EXPECT_FALSE(form.PresentButton->isEnabled() && form.RollCallMode() != 3);
  ASSERT_TRUE(rig.Simulator().Script({"request 1003", "request 1009", "request 1001"}));
  WaitProcessingEvents([&] { return rig.Host().Count(EngineNotice::UnitReply) >= 3; }, nullptr, 8s);
  for (const auto& [unit, status] : rig.Host().Arguments(EngineNotice::UnitReply))
    form.ReceiveUnit(static_cast<std::uint32_t>(unit));
  std::vector<QString> greetings;
  for (int tick = 0; tick < 9; ++tick) {
    data.welcome.clear();
    form.MatchReceivedUnits();
    QApplication::processEvents();
    for (const QString& line : data.welcome) greetings.push_back(line);
  }
  EXPECT_EQ(greetings, (std::vector<QString>{"Seat 3, D3 L3,  present", "Seat 1, D1 L1,  present", "", ""}))
      << "the unknown unit takes a tick of its own; each idle tick empties the line";
  EXPECT_EQ(data.boxes.Texts(),
            std::vector<std::string>{"A delegate with an unknown unit tried to report as present!"});
  EXPECT_EQ(data.Presence(), "Yes,No,Yes\n");
  EXPECT_EQ(form.NumberOfPresentEdit->Text(), "2");
  form.CancelButtonClick();
  EXPECT_EQ(data.Presence(), "Yes,Yes,Yes\n") << "Cancel puts back what the start found";
  engine.Deactivate();
}

// Seats 1 to 5 with units 1001 to 1005 and delegates D1 to D5 wearing
// badges 11 to 15; D1, D2 and D4 present before the roll call.
struct BadgeData : test::DelegateDatabase {
  DashHost seatingHost;
  test::BoxRecorder boxes;

  BadgeData() {
    for (int seat = 1; seat <= 5; ++seat) {
      const std::int32_t id =
          AddDelegate(QStringLiteral("D%1").arg(seat), QStringLiteral("L%1").arg(seat), 1.0, 10 + seat);
      AddSeat(seat, 1000 + seat, id, id);
      dm1->SetDelegatePresent(id, seat == 3 || seat == 5 ? dm1->PresentNoText : dm1->PresentYesText);
    }
    dm1->SeatingTable.Refresh();
  }
  std::string Presence() const {
    return Db("Delegate.DB", "SELECT group_concat(Present, ',') FROM (SELECT Present FROM Delegate ORDER BY IDNumber)");
  }
};

// The access terminals go on reading badges while a roll call runs. Cancel
// puts back what the roll call itself wrote, and only that: an arrival or a
// departure a terminal read meanwhile stays, also a departure of a delegate
// the roll call had marked absent already, and also one that came after the
// roll call had marked him present. Closing the window cancels alike.
TEST(TRollCallDashForm, CancelKeepsTheArrivalsAndDeparturesTheTerminalsReadMeanwhile) {
  using namespace std::chrono_literals;
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "the close box" : "Cancel");
    BadgeData data;
    const std::filesystem::path attendance = test::MakeTempFolder("attendance");
    autoattendance_rita30 reader(attendance.string(), "registrations.txt", *data.dm1,
                                 [](std::int32_t, bool, const std::string&) {});
    reader.Start();
    TRollCallDashForm form(nullptr, *data.dm1, data.seatingHost, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.StartButton, Qt::LeftButton);  // traditional: every seat absent, seat 1 called
    ASSERT_EQ(form.RollCallMode(), 2);
    QTest::mouseClick(form.PresentButton, Qt::LeftButton);  // D1
    QTest::mouseClick(form.DBNavigator->ButtonOf(SeatNavigator::nbLast), Qt::LeftButton);
    ASSERT_EQ(form.SeatNumberDBEdit->GetText(), "5");
    QTest::mouseClick(form.PresentButton, Qt::LeftButton);  // D5
    ASSERT_EQ(data.Presence(), "Yes,No,No,No,Yes\n");

    // D1 leaves after the roll call marked him, D2 leaves after it marked
    // him absent, D3 arrives.
    const std::string date = data.host.today.toString("MM-dd-yyyy").toStdString();
    test::WriteFileText(attendance / "registrations.txt", date + " 09:10:01,11,01:EXIT (00)\r\n" + date +
                                                              " 09:10:02,12,01:EXIT (00)\r\n" + date +
                                                              " 09:10:03,13,03:GATE (03)\r\n");
    ASSERT_EQ(WaitProcessingEvents([&] { return data.Presence() == "No,No,Yes,No,Yes\n"; }, nullptr, 20s),
              WaitResult::Done)
        << data.Presence();

    if (closeBox) {
      data.boxes.answers = {kModalYes};
      form.close();
    } else {
      QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    }
    EXPECT_EQ(form.RollCallMode(), 0);
    // D4 and D5 get back what the start found; the terminals' three stay.
    EXPECT_EQ(data.Presence(), "No,No,Yes,Yes,No\n");
    reader.Stop();
  }
}

}  // namespace
}  // namespace vandrel
