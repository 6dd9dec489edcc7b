#pragma once

// A meeting under load: the main window over its own databases, its engine on
// the simulated central unit at the line's own speed, 500 seats. Delegates
// request the floor and withdraw at random, the operator gives the floor to
// the head of the speaker list and frees the channel again, and three votes
// run, each with every delegate's vote. Between phases the speaker list the
// window shows is compared with the requests the delegates left standing, and
// each vote's count with the votes cast.

#include <QFile>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "console/SmallDialogs.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScToolButton.h"
#include "database/DataModule3.h"
#include "database/TableDefinitions.h"
#include "engine/Regstri.h"
#include "engine/confcont.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/MainThread.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/Table.h"
#include "tests/console/SoakStepClock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/EngineRig.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel::test {

struct SoakFigures {
  int requestsLost = 0;     // standing requests missing from the list
  int requestsPhantom = 0;  // list entries of delegates with no standing request
  int votesMiscounted = 0;  // votes counted otherwise than cast, summed over the votes
  int votesRun = 0;
  long keyPresses = 0;
  long withdrawals = 0;
  long floorsGiven = 0;
  long rssGrowthKb = 0;
  double mainThreadMaxStallMs = 0;     // the program's: the rig's own checks are taken out
  std::string mainThreadMaxStallStep;  // what ran during that absence
  long mainThreadStallsOver100ms = 0;
  double slowestHandlerMs = 0;  // the slowest window handler the rig called
  std::string slowestHandler;
  double enginePassMaxMs = 0;
};

// The resident set size of this process, in kB.
inline long ResidentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// Runs the meeting for about churnTime of requests and withdrawals (split in
// three phases, a vote after each). False with error when the meeting could
// not be set up or a step did not end within its bound.
// paced: cu-sim at the line's own speed (the benchmark), else bytes move at
// once and the votes take seconds instead of a minute each (the test).
inline bool RunSoakMeeting(std::chrono::seconds churnTime, bool paced, SoakFigures& out, std::string& error) {
  using namespace std::chrono_literals;
  using Steady = std::chrono::steady_clock;
  constexpr int kSeats = 500;
  constexpr std::uint32_t kFirstUnit = 1001;

  const std::filesystem::path home = MakeTempFolder("soak");
  if (!OpenSettingsRegistry(home / "QVControl.reg", error)) return false;
  struct RegistryClose {
    ~RegistryClose() {
      qunsetenv("VANDREL_PORT_COM1");
      CloseSettingsRegistry();
    }
  } registryClose;
  SettingsStore& registry = OpenedSettingsRegistry();
  registry.WriteInteger("VoteResultDisplayDelayTime", 0);
  registry.WriteInteger("ReplyFunction", 1);
  registry.WriteString("ReportExportDir", (home / "export").string());
  tables::GenerateTemplateFolders(home / "program");
  dialogseam::ScopedAnswerer boxes{[](const dialogseam::BoxQuestion& q) {
    if (q.text != "Exit Vandrel Control?") std::fprintf(stderr, "soak: box: %s\n", q.text.toUtf8().constData());
    return q.results.size() <= 1 ? q.DefaultResult() : static_cast<int>(kModalYes);
  }};

  EngineRig rig;
  std::vector<std::string> simOptions{"--units", "1001-1500"};
  if (paced) simOptions.push_back("--pace");
  if (!rig.StartSimulator(simOptions, error)) return false;
  qputenv("VANDREL_PORT_COM1", QByteArray::fromStdString(rig.Simulator().SlavePath()));
  MainFormSetup setup;
  setup.printerCount = 0;
  setup.programFolder = home / "program";
  setup.appDataFolder = home / "data";
  setup.personalFolder = home / "documents";
  setup.centralUnitSession = true;
  TMainForm form(nullptr, setup);
  ProgramWindows windows(form);
  ConferenceController* engine = form.Engine();
  if (form.CentralUnitStatus != CU_QUERY_OK || !engine || !DM3) {
    error = "no engine on the simulated central unit";
    return false;
  }
  form.Voting().AfterVote().SetPauseAfterPrint(0ms);
  form.CentralUnit()->EndStartup();

  Table& seats = DM3->SeatInfoForBatteryStatusTable;
  for (int seat = 1; seat <= kSeats; ++seat) {
    seats.Append();
    seats.SetFieldValue("SeatInfoID", seat);
    seats.SetFieldValue("SeatNumber", seat);
    seats.SetFieldValue("LastName", QStringLiteral("Delegate %1").arg(seat));
    seats.SetFieldValue("DelegateUnitID", static_cast<int>(kFirstUnit) + seat - 1);
    seats.SetFieldValue("IsPresent", 1);
    seats.SetFieldValue("DoesVote", 1);
    seats.SetFieldValue("VoteWeight", 1.0);
    seats.Post();
  }
  for (Table* t : {&DM3->SeatInfoWorkTable, &DM3->SeatInfoForVoteControlTable}) t->Refresh();
  engine->RequestSeatInformationRefresh();
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  form.show();

  SoakStepClock steps;
  steps.reportGaps = paced;
  auto wait = [&](const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return WaitProcessingEvents(
               [&] {
                 const SoakStepClock::Scope own = steps.Own("the rig's check");
                 engine->VoteProgressWanted = true;  // as the 500 ms tick asks
                 return done();
               },
               nullptr, bound) == WaitResult::Done;
  };
  auto idle = [&](std::chrono::milliseconds time) { wait([] { return false; }, time); };
  // A window handler the rig calls, timed and named in the record of stalls.
  auto timed = [&](const char* name, auto&& handler) {
    const SoakStepClock::Scope scope = steps.Handler(name);
    return handler();
  };
  // The buttons the operator clicks in the churn, timed the same way.
  for (auto [button, name] :
       {std::pair{form.Lists().SpeakerListTalkButton, "SpeakerListTalkButtonClick"},
        std::pair{form.Channels().FreeAudioChannel1Button, "FreeAudioChannel1ButtonClick (channel 1)"},
        std::pair{form.Channels().FreeAudioChannel2Button, "FreeAudioChannel1ButtonClick (channel 2)"},
        std::pair{form.Channels().FreeAudioChannel3Button, "FreeAudioChannel1ButtonClick (channel 3)"},
        std::pair{form.Channels().FreePlatformButton, "FreeAudioChannel1ButtonClick (platform)"}}) {
    std::function<void(QObject*)> click = std::move(button->Button().OnClick);
    button->Button().OnClick = [&steps, click, name](QObject* sender) {
      const SoakStepClock::Scope scope = steps.Handler(name);
      click(sender);
    };
  }

  // The operator gives the floor, with room for every delegate in the list.
  // The change starts the meeting over (requests cleared) on the engine's
  // next passes; the delegates begin after that.
  const std::size_t framesBefore = rig.FramesReceived().size();
  engine->SetSpeakerListSize(511, false);
  engine->SetSpeakerListControl(1, false, false);
  const bool startedOver = wait(
      [&] {
        const std::vector<LoggedFrame> frames = rig.FramesReceived();
        for (std::size_t i = framesBefore; i < frames.size(); ++i)
          if (frames[i].Code() == CU_CMD_CLEAR_REQUEST) return true;
        return false;
      },
      20s);
  if (!startedOver) {
    error = "the meeting did not start over";
    return false;
  }
  idle(1000ms);

  // The main thread's longest time away from its event loop.
  QTimer beat;
  beat.setInterval(static_cast<int>(SoakStepClock::kBeatMs));
  QObject::connect(&beat, &QTimer::timeout, [&] { steps.Beat(); });
  steps.Start();
  beat.start();
  engine->ResetLongestPass();

  const Steady::time_point began = Steady::now();
  std::mt19937 random(20261213);
  std::set<std::uint32_t> standing;  // delegates whose request stands
  auto listUnits = [&] {
    const SoakStepClock::Scope own = steps.Own("the rig's list read");
    Table& list = DM3->SpeakerListTable;
    list.Refresh();
    std::set<std::uint32_t> units;
    for (list.First(); !list.Eof(); list.Next())
      units.insert(static_cast<std::uint32_t>(list.FieldByName("DelegateUnitID").toInt()));
    return units;
  };
  // What the central unit did, read from the simulator's frame log as it
  // grows: whether it has reported every key press sent so far (an empty
  // request-poll reply after the last one), whom it switched on, and each
  // unit's recent story for the report of a difference.
  SimLogTail simLog(rig.SimLog());
  simLog.Next();                // the start-up's frames
  bool pressesReported = true;  // no key press sent since the last empty poll reply
  long emptyPolls = 0;
  std::vector<std::uint32_t> switchedOn;  // microphone-on commands, in order
  std::map<std::uint32_t, std::deque<std::string>> story;
  double longestFloorMs = 0;  // from Talk to the microphone switched on, at most
  auto tell = [&](std::uint32_t unit, const QString& when, const std::string& what) {
    std::deque<std::string>& lines = story[unit];
    lines.push_back(when.toStdString() + " " + what);
    if (lines.size() > 16) lines.pop_front();
  };
  auto readLog = [&] {
    for (const LoggedFrame& f : simLog.Next()) {
      const QString when = QTime::fromMSecsSinceStartOfDay(static_cast<int>(f.seconds * 1000)).toString("HH:mm:ss.zzz");
      const std::uint32_t unit = f.Address();
      if (!f.In() && f.Code() == CU_CMD_NEXT_REQUEST) {
        if (unit == 0) {
          pressesReported = true;
          ++emptyPolls;
        } else {
          tell(unit, when, (f.Data(0) & 0x40) ? "the console reads the withdrawal" : "the console reads the request");
        }
      } else if (f.In() && f.Code() == CU_CMD_MIC_ON) {
        switchedOn.push_back(unit);
        tell(unit, when, "microphone on");
      } else if (f.In() && f.Code() == CU_CMD_MIC_OFF && unit != 0) {
        tell(unit, when, "microphone off");
      } else if (f.In() && f.Code() == CU_CMD_CLEAR_REQUEST && unit != 0) {
        tell(unit, when, "request cleared at the central unit");
      }
    }
  };
  auto send = [&](const std::string& line, std::uint32_t unit) {
    tell(unit, QTime::currentTime().toString("HH:mm:ss.zzz"), "the delegate: " + line);
    if (!rig.Simulator().Script({line})) {
      error = "cu-sim refused: " + line;
      return false;
    }
    // The press is queued at the central unit now: only an empty poll reply
    // logged from here on says it was read.
    readLog();
    pressesReported = false;
    return true;
  };
  // Until the console has read every key press sent.
  auto awaitPresses = [&](std::chrono::milliseconds bound) {
    return wait(
        [&] {
          readLog();
          return pressesReported;
        },
        bound);
  };

  // The head of the list gets the floor; once the delegate speaks, the
  // operator frees the channels again. Who got the floor is what the central
  // unit was told (the microphone switched on), not a guess from the list.
  auto giveFloor = [&]() -> bool {
    // The list as the delegates left it: every key press read first, so the
    // floor cannot cross a press still on its way.
    if (!awaitPresses(20s)) {
      error = "the key presses were not read";
      return false;
    }
    TScDBGrid& grid = form.Lists().SpeakerListDBTable->State();
    if (form.Lists().SpeakerListDBTable->Rows() == 0) return true;
    grid.ClearSelection();
    grid.ToggleRowSelected(0);
    form.Lists().SpeakerListDBTableCellClick(nullptr, 0);
    Table& list = DM3->SpeakerListTable;
    list.Refresh();
    list.First();
    const std::uint32_t head = static_cast<std::uint32_t>(list.FieldByName("DelegateUnitID").toInt());
    readLog();
    switchedOn.clear();
    const long pollsBefore = emptyPolls;
    const Steady::time_point clicked = Steady::now();
    if (!form.Lists().SpeakerListTalkButton->Click().ok) return true;
    // The pick is served in the engine's next pass: by the second request
    // poll that ends after the click, any microphone it switched on is in
    // the log.
    if (!wait(
            [&] {
              readLog();
              return !switchedOn.empty() || emptyPolls >= pollsBefore + 2;
            },
            30s)) {
      error = "the operator's pick was not served";
      return false;
    }
    if (switchedOn.empty()) {
      std::fprintf(stderr, "soak: the floor went to nobody (head of the list: unit %u)\n", head);
    } else {
      const std::uint32_t speaker = switchedOn.front();
      if (speaker != head) std::fprintf(stderr, "soak: unit %u got the floor, the head was unit %u\n", speaker, head);
      standing.erase(speaker);
      ++out.floorsGiven;
      longestFloorMs =
          std::max(longestFloorMs, std::chrono::duration<double, std::milli>(Steady::now() - clicked).count());
    }
    idle(200ms);
    for (TScToolButtonWidget* free : {form.Channels().FreeAudioChannel1Button, form.Channels().FreeAudioChannel2Button,
                                      form.Channels().FreeAudioChannel3Button, form.Channels().FreePlatformButton})
      if (free->isEnabled()) free->Click();
    wait(
        [&] {
          return !form.Channels().FreeAudioChannel1Button->isEnabled() &&
                 !form.Channels().FreeAudioChannel2Button->isEnabled() &&
                 !form.Channels().FreeAudioChannel3Button->isEnabled() &&
                 !form.Channels().FreePlatformButton->isEnabled();
        },
        5s);
    return true;
  };

  // Requests and withdrawals at random for a while, the list served now and then.
  auto churn = [&](std::chrono::milliseconds time) -> bool {
    const Steady::time_point end = Steady::now() + time;
    Steady::time_point nextFloor = Steady::now() + 3s;
    std::uniform_int_distribution<std::uint32_t> anyUnit(kFirstUnit, kFirstUnit + kSeats - 1);
    std::uniform_int_distribution<int> pause(5, 60);
    while (Steady::now() < end) {
      const std::uint32_t unit = anyUnit(random);
      if (standing.count(unit)) {
        if (!send("withdraw " + std::to_string(unit), unit)) return false;
        standing.erase(unit);
        ++out.withdrawals;
      } else {
        if (!send("request " + std::to_string(unit), unit)) return false;
        standing.insert(unit);
        ++out.keyPresses;
      }
      idle(std::chrono::milliseconds(pause(random)));
      if (Steady::now() >= nextFloor) {
        if (!giveFloor()) return false;
        nextFloor = Steady::now() + 3s;
      }
    }
    return true;
  };

  // The list settles on the standing requests; what differs is lost or
  // phantom, each told with the unit's story.
  auto settle = [&] {
    if (!awaitPresses(20s)) std::fprintf(stderr, "soak: the key presses were not all read\n");
    wait([&] { return listUnits() == standing; }, 10s);
    readLog();
    const std::set<std::uint32_t> shown = listUnits();
    auto report = [&](std::uint32_t u, const char* what) {
      std::fprintf(stderr, "soak: unit %u %s\n", u, what);
      for (const std::string& line : story[u]) std::fprintf(stderr, "soak:   %s\n", line.c_str());
    };
    for (std::uint32_t u : standing)
      if (!shown.count(u)) {
        ++out.requestsLost;
        report(u, "has a request and is missing from the list");
      }
    for (std::uint32_t u : shown)
      if (!standing.count(u)) {
        ++out.requestsPhantom;
        report(u, "is in the list without a request");
      }
    std::fprintf(stderr, "soak: %.1f s: %zu requests standing, %zu in the list\n",
                 std::chrono::duration<double>(Steady::now() - began).count(), standing.size(), shown.size());
    standing = shown;  // the next phase goes on from what the list holds
  };

  // A vote with every delegate's vote at random: the engine's count and the
  // tab's fields against the votes cast.
  auto vote = [&]() -> bool {
    timed("VoteControlStartVoteModeScToolButtonClick", [&] {
      form.Voting().VoteControlStartVoteModeScToolButtonClick(form.Voting().VoteControlStartVoteModeScToolButton);
    });
    if (!form.Voting().VoteModeActive() || !wait([] { return ProgressBarForm == nullptr; }, 180s)) {
      error = "vote mode did not reach every unit";
      return false;
    }
    // Vote mode clears the floor and every request: the list starts empty after it.
    standing.clear();
    form.Voting().VoteTimeEdit->setText(QStringLiteral("30:00"));
    timed("VoteTimeEditExit", [&] { form.Voting().VoteTimeEditExit(form.Voting().VoteTimeEdit); });
    timed("VoteControlStartVoteScToolButtonClick",
          [&] { form.Voting().VoteControlStartVoteScToolButtonClick(form.Voting().VoteControlStartVoteScToolButton); });
    if (!form.Voting().VotingStarted()) {
      error = "the vote did not start";
      return false;
    }
    int cast[4] = {0, 0, 0, 0};  // by value: 1 no, 2 abstain, 3 yes
    std::vector<std::string> votes;
    std::uniform_int_distribution<int> choice(1, 3);
    for (int i = 0; i < kSeats; ++i) {
      const int value = choice(random);
      ++cast[value];
      votes.push_back("vote " + std::to_string(kFirstUnit + static_cast<std::uint32_t>(i)) + " " +
                      std::to_string(value));
    }
    bool scripted = false;
    {
      const SoakStepClock::Scope own = steps.Own("the rig's votes");
      scripted = rig.Simulator().Script(votes, 30s);
    }
    if (!scripted) {
      error = "the votes were not scripted";
      return false;
    }
    auto tally = [&] {
      VoteTally t{};
      engine->GetVoteTally(t);
      return t;
    };
    if (!wait([&] { return tally().VotesCast >= kSeats; }, 180s)) {
      error = "the votes were not all read";
      return false;
    }
    timed("VoteControlVotingDoneScToolButtonClick", [&] {
      form.Voting().VoteControlVotingDoneScToolButtonClick(form.Voting().VoteControlVotingDoneScToolButton);
    });
    if (!wait([&] { return form.Voting().VoteControlResetVoteResultScToolButton->isEnabledTo(&form); }, 180s)) {
      error = "the vote did not finish";
      return false;
    }
    const VoteTally t = tally();
    const int shownYes = form.Voting().YesVotesShow->text().toInt();
    const int shownNo = form.Voting().NoVotesShow->text().toInt();
    const int shownAbstain = form.Voting().AbstainVotesShow->text().toInt();
    const int wrong = std::abs(t.YesCount - cast[3]) + std::abs(t.NoCount - cast[1]) +
                      std::abs(t.AbstainCount - cast[2]) + std::abs(shownYes - cast[3]) + std::abs(shownNo - cast[1]) +
                      std::abs(shownAbstain - cast[2]);
    if (wrong != 0)
      std::fprintf(stderr, "soak: vote %d cast yes %d no %d abstain %d; counted %d/%d/%d; shown %d/%d/%d\n",
                   out.votesRun + 1, cast[3], cast[1], cast[2], t.YesCount, t.NoCount, t.AbstainCount, shownYes,
                   shownNo, shownAbstain);
    out.votesMiscounted += wrong;
    std::fprintf(stderr, "soak: %.1f s: vote %d counted\n",
                 std::chrono::duration<double>(Steady::now() - began).count(), out.votesRun + 1);
    ++out.votesRun;
    timed("VoteControlStopVoteModeScToolButtonClick",
          [&] { form.Voting().VoteControlStopVoteModeScToolButtonClick(nullptr); });
    if (!wait([&] { return !form.Voting().VoteModeActive() && ProgressBarForm == nullptr; }, 180s)) {
      error = "vote mode did not end";
      return false;
    }
    idle(500ms);
    return true;
  };

  long rssBefore = 0;
  const auto phase = std::chrono::duration_cast<std::chrono::milliseconds>(churnTime) / 3;
  for (int round = 0; round < 3; ++round) {
    if (!churn(phase)) return false;
    settle();
    if (!vote()) return false;
    if (round == 0) rssBefore = ResidentKb();  // caches and tables have their working size by now
  }
  if (!churn(2s)) return false;
  settle();
  out.rssGrowthKb = ResidentKb() - rssBefore;
  out.mainThreadMaxStallMs = steps.MaxStallMs();
  out.mainThreadMaxStallStep = steps.MaxStallSteps();
  out.mainThreadStallsOver100ms = steps.LongStalls();
  out.slowestHandlerMs = steps.SlowestHandlerMs();
  out.slowestHandler = steps.SlowestHandler();
  out.enginePassMaxMs = static_cast<double>(engine->LongestPassMicroseconds()) / 1000.0;
  std::fprintf(stderr, "soak: %ld floors given, each at most %.0f ms after Talk\n", out.floorsGiven, longestFloorMs);
  beat.stop();
  return true;
}

}  // namespace vandrel::test
