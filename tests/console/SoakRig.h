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
#include <optional>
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
#include "tests/console/SoakTime.h"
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

// The meeting's churn and votes once the window is up: the operator's clicks,
// the delegates' key presses and votes, and what the rig saw of them.
class SoakMeeting {
 public:
  using Steady = std::chrono::steady_clock;
  static constexpr int kSeats = 500;
  static constexpr std::uint32_t kFirstUnit = 1001;

  SoakMeeting(TMainForm& form, EngineRig& rig, bool paced, SoakFigures& out, std::string& error)
      : form_(form), rig_(rig), engine_(form.Engine()), out_(out), error_(error) {
    steps_.reportGaps = paced;
    TimeOperatorButtons();
  }

  // Until done, or false after bound; the engine is asked for the vote's
  // progress on every look, as the 500 ms tick asks.
  bool Wait(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return WaitProcessingEvents(
               [&] {
                 const SoakStepClock::Scope own = steps_.Own("the rig's check");
                 engine_->VoteProgressWanted = true;  // as the 500 ms tick asks
                 return done();
               },
               nullptr, bound) == WaitResult::Done;
  }
  void Idle(std::chrono::milliseconds time) {
    Wait([] { return false; }, time);
  }

  // The operator gives the floor, with room for every delegate in the list.
  // The change starts the meeting over (requests cleared) on the engine's
  // next passes; the delegates begin after that. Then the clocks start.
  bool StartOver() {
    using namespace std::chrono_literals;
    const std::size_t framesBefore = rig_.FramesReceived().size();
    engine_->SetSpeakerListSize(511, false);
    engine_->SetSpeakerListControl(1, false, false);
    const bool startedOver = Wait(
        [&] {
          const std::vector<LoggedFrame> frames = rig_.FramesReceived();
          for (std::size_t i = framesBefore; i < frames.size(); ++i)
            if (frames[i].Code() == CU_CMD_CLEAR_REQUEST) return true;
          return false;
        },
        20s);
    if (!startedOver) {
      error_ = "the meeting did not start over";
      return false;
    }
    Idle(1000ms);
    StartClocks();
    return true;
  }

  // Requests and withdrawals at random for a while, the list served now and then.
  bool Churn(std::chrono::milliseconds time) {
    using namespace std::chrono_literals;
    const Steady::time_point end = Steady::now() + time;
    Steady::time_point nextFloor = Steady::now() + 3s;
    std::uniform_int_distribution<std::uint32_t> anyUnit(kFirstUnit, kFirstUnit + kSeats - 1);
    std::uniform_int_distribution<int> pause(5, 60);
    while (Steady::now() < end) {
      const std::uint32_t unit = anyUnit(random_);
      if (standing_.count(unit)) {
        if (!Send("withdraw " + std::to_string(unit), unit)) return false;
        standing_.erase(unit);
        ++out_.withdrawals;
      } else {
        if (!Send("request " + std::to_string(unit), unit)) return false;
        standing_.insert(unit);
        ++out_.keyPresses;
      }
      Idle(std::chrono::milliseconds(pause(random_)));
      if (Steady::now() >= nextFloor) {
        if (!GiveFloor()) return false;
        nextFloor = Steady::now() + 3s;
      }
    }
    return true;
  }

  // The list settles on the standing requests; what differs is lost or
  // phantom, each told with the unit's story.
  void Settle() {
    using namespace std::chrono_literals;
    if (!AwaitPresses(20s)) std::fprintf(stderr, "soak: the key presses were not all read\n");
    Wait([&] { return ListUnits() == standing_; }, 10s);
    ReadLog();
    const std::set<std::uint32_t> shown = ListUnits();
    for (std::uint32_t u : standing_)
      if (!shown.count(u)) {
        ++out_.requestsLost;
        ReportUnit(u, "has a request and is missing from the list");
      }
    for (std::uint32_t u : shown)
      if (!standing_.count(u)) {
        ++out_.requestsPhantom;
        ReportUnit(u, "is in the list without a request");
      }
    std::fprintf(stderr, "soak: %.1f s: %zu requests standing, %zu in the list\n", SecondsRun(), standing_.size(),
                 shown.size());
    standing_ = shown;  // the next phase goes on from what the list holds
  }

  // A vote with every delegate's vote at random: the engine's count and the
  // tab's fields against the votes cast.
  bool Vote() {
    if (!StartVoteMode() || !StartVoting()) return false;
    int cast[4] = {0, 0, 0, 0};  // by value: 1 no, 2 abstain, 3 yes
    if (!CastVotes(cast) || !CloseVoting()) return false;
    CompareCount(cast);
    return EndVoteMode();
  }

  // The program's figures once the meeting is over.
  void Finish(long rssBefore) {
    out_.rssGrowthKb = ResidentKb() - rssBefore;
    out_.mainThreadMaxStallMs = steps_.MaxStallMs();
    out_.mainThreadMaxStallStep = steps_.MaxStallSteps();
    out_.mainThreadStallsOver100ms = steps_.LongStalls();
    out_.slowestHandlerMs = steps_.SlowestHandlerMs();
    out_.slowestHandler = steps_.SlowestHandler();
    out_.enginePassMaxMs = static_cast<double>(engine_->LongestPassMicroseconds()) / 1000.0;
    std::fprintf(stderr, "soak: %ld floors given, each at most %.0f ms after Talk\n", out_.floorsGiven,
                 longestFloorMs_);
    beat_.stop();
  }

 private:
  // A window handler the rig calls, timed and named in the record of stalls.
  template <typename Handler>
  auto Timed(const char* name, Handler&& handler) {
    const SoakStepClock::Scope scope = steps_.Handler(name);
    return handler();
  }

  // The buttons the operator clicks in the churn, timed the same way.
  void TimeOperatorButtons() {
    for (auto [button, name] :
         {std::pair{form_.Lists().SpeakerListTalkButton, "SpeakerListTalkButtonClick"},
          std::pair{form_.Channels().FreeAudioChannel1Button, "FreeAudioChannel1ButtonClick (channel 1)"},
          std::pair{form_.Channels().FreeAudioChannel2Button, "FreeAudioChannel1ButtonClick (channel 2)"},
          std::pair{form_.Channels().FreeAudioChannel3Button, "FreeAudioChannel1ButtonClick (channel 3)"},
          std::pair{form_.Channels().FreePlatformButton, "FreeAudioChannel1ButtonClick (platform)"}}) {
      std::function<void(QObject*)> click = std::move(button->Button().OnClick);
      button->Button().OnClick = [this, click, name](QObject* sender) {
        const SoakStepClock::Scope scope = steps_.Handler(name);
        click(sender);
      };
    }
  }

  // The main thread's longest time away from its event loop, the engine's
  // longest pass and the simulator's log are measured from here on.
  void StartClocks() {
    beat_.setInterval(static_cast<int>(SoakStepClock::kBeatMs));
    QObject::connect(&beat_, &QTimer::timeout, [this] { steps_.Beat(); });
    steps_.Start();
    beat_.start();
    engine_->ResetLongestPass();
    began_ = Steady::now();
    simLog_.emplace(rig_.SimLog());
    simLog_->Next();  // the start-up's frames
  }

  double SecondsRun() const { return std::chrono::duration<double>(Steady::now() - began_).count(); }

  std::set<std::uint32_t> ListUnits() {
    const SoakStepClock::Scope own = steps_.Own("the rig's list read");
    Table& list = DM3->SpeakerListTable;
    list.Refresh();
    std::set<std::uint32_t> units;
    for (list.First(); !list.Eof(); list.Next())
      units.insert(static_cast<std::uint32_t>(list.FieldByName("DelegateUnitID").toInt()));
    return units;
  }

  void Tell(std::uint32_t unit, const QString& when, const std::string& what) {
    std::deque<std::string>& lines = story_[unit];
    lines.push_back(when.toStdString() + " " + what);
    if (lines.size() > 16) lines.pop_front();
  }

  void ReportUnit(std::uint32_t u, const char* what) {
    std::fprintf(stderr, "soak: unit %u %s\n", u, what);
    for (const std::string& line : story_[u]) std::fprintf(stderr, "soak:   %s\n", line.c_str());
  }

  // What the central unit did, read from the simulator's frame log as it
  // grows: whether it has reported every key press sent so far (an empty
  // request-poll reply after the last one), whom it switched on, and each
  // unit's recent story for the report of a difference.
  void ReadLog() {
    for (const LoggedFrame& f : simLog_->Next()) {
      const QString when = QTime::fromMSecsSinceStartOfDay(static_cast<int>(f.seconds * 1000)).toString("HH:mm:ss.zzz");
      const std::uint32_t unit = f.Address();
      if (!f.In() && f.Code() == CU_CMD_NEXT_REQUEST) {
        if (unit == 0) {
          pressesReported_ = true;
          ++emptyPolls_;
        } else {
          Tell(unit, when, (f.Data(0) & 0x40) ? "the console reads the withdrawal" : "the console reads the request");
        }
      } else if (f.In() && f.Code() == CU_CMD_MIC_ON) {
        switchedOn_.push_back(unit);
        Tell(unit, when, "microphone on");
      } else if (f.In() && f.Code() == CU_CMD_MIC_OFF && unit != 0) {
        Tell(unit, when, "microphone off");
      } else if (f.In() && f.Code() == CU_CMD_CLEAR_REQUEST && unit != 0) {
        Tell(unit, when, "request cleared at the central unit");
      }
    }
  }

  bool Send(const std::string& line, std::uint32_t unit) {
    Tell(unit, QTime::currentTime().toString("HH:mm:ss.zzz"), "the delegate: " + line);
    if (!rig_.Simulator().Script({line})) {
      error_ = "cu-sim refused: " + line;
      return false;
    }
    // The press is queued at the central unit now: only an empty poll reply
    // logged from here on says it was read.
    ReadLog();
    pressesReported_ = false;
    return true;
  }

  // Until the console has read every key press sent.
  bool AwaitPresses(std::chrono::milliseconds bound) {
    return Wait(
        [&] {
          ReadLog();
          return pressesReported_;
        },
        bound);
  }

  // The head of the list gets the floor; once the delegate speaks, the
  // operator frees the channels again. Who got the floor is what the central
  // unit was told (the microphone switched on), not a guess from the list.
  bool GiveFloor() {
    using namespace std::chrono_literals;
    // The list as the delegates left it: every key press read first, so the
    // floor cannot cross a press still on its way.
    if (!AwaitPresses(20s)) {
      error_ = "the key presses were not read";
      return false;
    }
    TScDBGrid& grid = form_.Lists().SpeakerListDBTable->State();
    if (form_.Lists().SpeakerListDBTable->Rows() == 0) return true;
    grid.ClearSelection();
    grid.ToggleRowSelected(0);
    form_.Lists().SpeakerListDBTableCellClick(nullptr, 0);
    Table& list = DM3->SpeakerListTable;
    list.Refresh();
    list.First();
    const std::uint32_t head = static_cast<std::uint32_t>(list.FieldByName("DelegateUnitID").toInt());
    ReadLog();
    switchedOn_.clear();
    const long pollsBefore = emptyPolls_;
    const Steady::time_point clicked = Steady::now();
    if (!form_.Lists().SpeakerListTalkButton->Click().ok) return true;
    // The pick is served in the engine's next pass: by the second request
    // poll that ends after the click, any microphone it switched on is in
    // the log.
    if (!Wait(
            [&] {
              ReadLog();
              return !switchedOn_.empty() || emptyPolls_ >= pollsBefore + 2;
            },
            30s)) {
      error_ = "the operator's pick was not served";
      return false;
    }
    NoteSpeaker(head, clicked);
    Idle(200ms);
    FreeChannels();
    return true;
  }

  // Who the central unit switched on after Talk: the floor is given and the
  // delegate's request is used up.
  void NoteSpeaker(std::uint32_t head, Steady::time_point clicked) {
    if (switchedOn_.empty()) {
      std::fprintf(stderr, "soak: the floor went to nobody (head of the list: unit %u)\n", head);
    } else {
      const std::uint32_t speaker = switchedOn_.front();
      if (speaker != head) std::fprintf(stderr, "soak: unit %u got the floor, the head was unit %u\n", speaker, head);
      standing_.erase(speaker);
      ++out_.floorsGiven;
      longestFloorMs_ =
          std::max(longestFloorMs_, std::chrono::duration<double, std::milli>(Steady::now() - clicked).count());
    }
  }

  void FreeChannels() {
    using namespace std::chrono_literals;
    for (TScToolButtonWidget* free :
         {form_.Channels().FreeAudioChannel1Button, form_.Channels().FreeAudioChannel2Button,
          form_.Channels().FreeAudioChannel3Button, form_.Channels().FreePlatformButton})
      if (free->isEnabled()) free->Click();
    Wait(
        [&] {
          return !form_.Channels().FreeAudioChannel1Button->isEnabled() &&
                 !form_.Channels().FreeAudioChannel2Button->isEnabled() &&
                 !form_.Channels().FreeAudioChannel3Button->isEnabled() &&
                 !form_.Channels().FreePlatformButton->isEnabled();
        },
        5s);
  }

  bool StartVoteMode() {
    using namespace std::chrono_literals;
    Timed("VoteControlStartVoteModeScToolButtonClick", [&] {
      form_.Voting().VoteControlStartVoteModeScToolButtonClick(form_.Voting().VoteControlStartVoteModeScToolButton);
    });
    if (!form_.Voting().VoteModeActive() || !Wait([] { return ProgressBarForm == nullptr; }, 180s)) {
      error_ = "vote mode did not reach every unit";
      return false;
    }
    // Vote mode clears the floor and every request: the list starts empty after it.
    standing_.clear();
    return true;
  }

  bool StartVoting() {
    form_.Voting().VoteTimeEdit->setText(QStringLiteral("30:00"));
    Timed("VoteTimeEditExit", [&] { form_.Voting().VoteTimeEditExit(form_.Voting().VoteTimeEdit); });
    Timed("VoteControlStartVoteScToolButtonClick", [&] {
      form_.Voting().VoteControlStartVoteScToolButtonClick(form_.Voting().VoteControlStartVoteScToolButton);
    });
    if (!form_.Voting().VotingStarted()) {
      error_ = "the vote did not start";
      return false;
    }
    return true;
  }

  // Every delegate votes at random; cast counts the votes by value.
  bool CastVotes(int (&cast)[4]) {
    using namespace std::chrono_literals;
    std::vector<std::string> votes;
    std::uniform_int_distribution<int> choice(1, 3);
    for (int i = 0; i < kSeats; ++i) {
      const int value = choice(random_);
      ++cast[value];
      votes.push_back("vote " + std::to_string(kFirstUnit + static_cast<std::uint32_t>(i)) + " " +
                      std::to_string(value));
    }
    bool scripted = false;
    {
      const SoakStepClock::Scope own = steps_.Own("the rig's votes");
      scripted = rig_.Simulator().Script(votes, 30s);
    }
    if (!scripted) {
      error_ = "the votes were not scripted";
      return false;
    }
    if (!Wait([&] { return Tally().VotesCast >= kSeats; }, 180s)) {
      error_ = "the votes were not all read";
      return false;
    }
    return true;
  }

  VoteTally Tally() {
    VoteTally t{};
    engine_->GetVoteTally(t);
    return t;
  }

  bool CloseVoting() {
    using namespace std::chrono_literals;
    Timed("VoteControlVotingDoneScToolButtonClick", [&] {
      form_.Voting().VoteControlVotingDoneScToolButtonClick(form_.Voting().VoteControlVotingDoneScToolButton);
    });
    if (!Wait([&] { return form_.Voting().VoteControlResetVoteResultScToolButton->isEnabledTo(&form_); }, 180s)) {
      error_ = "the vote did not finish";
      return false;
    }
    return true;
  }

  // The engine's count and the tab's fields against the votes cast.
  void CompareCount(const int (&cast)[4]) {
    const VoteTally t = Tally();
    const int shownYes = form_.Voting().YesVotesShow->text().toInt();
    const int shownNo = form_.Voting().NoVotesShow->text().toInt();
    const int shownAbstain = form_.Voting().AbstainVotesShow->text().toInt();
    const int wrong = std::abs(t.YesCount - cast[3]) + std::abs(t.NoCount - cast[1]) +
                      std::abs(t.AbstainCount - cast[2]) + std::abs(shownYes - cast[3]) + std::abs(shownNo - cast[1]) +
                      std::abs(shownAbstain - cast[2]);
    if (wrong != 0)
      std::fprintf(stderr, "soak: vote %d cast yes %d no %d abstain %d; counted %d/%d/%d; shown %d/%d/%d\n",
                   out_.votesRun + 1, cast[3], cast[1], cast[2], t.YesCount, t.NoCount, t.AbstainCount, shownYes,
                   shownNo, shownAbstain);
    out_.votesMiscounted += wrong;
    std::fprintf(stderr, "soak: %.1f s: vote %d counted\n", SecondsRun(), out_.votesRun + 1);
    ++out_.votesRun;
  }

  bool EndVoteMode() {
    using namespace std::chrono_literals;
    Timed("VoteControlStopVoteModeScToolButtonClick",
          [&] { form_.Voting().VoteControlStopVoteModeScToolButtonClick(nullptr); });
    if (!Wait([&] { return !form_.Voting().VoteModeActive() && ProgressBarForm == nullptr; }, 180s)) {
      error_ = "vote mode did not end";
      return false;
    }
    Idle(500ms);
    return true;
  }

  TMainForm& form_;
  EngineRig& rig_;
  ConferenceController* engine_;
  SoakFigures& out_;
  std::string& error_;
  SoakStepClock steps_;
  QTimer beat_;
  Steady::time_point began_;
  std::mt19937 random_{20261213};
  std::set<std::uint32_t> standing_;  // delegates whose request stands
  std::optional<SimLogTail> simLog_;
  bool pressesReported_ = true;  // no key press sent since the last empty poll reply
  long emptyPolls_ = 0;
  std::vector<std::uint32_t> switchedOn_;  // microphone-on commands, in order
  std::map<std::uint32_t, std::deque<std::string>> story_;
  double longestFloorMs_ = 0;  // from Talk to the microphone switched on, at most
};

// The settings a soak meeting starts from, in the registry opened under home.
inline void WriteSoakSettings(const std::filesystem::path& home) {
  SettingsStore& registry = OpenedSettingsRegistry();
  registry.WriteInteger("VoteResultDisplayDelayTime", 0);
  registry.WriteInteger("ReplyFunction", 1);
  registry.WriteString("ReportExportDir", (home / "export").string());
  tables::GenerateTemplateFolders(home / "program");
}

// Every seat taken by a present delegate with a vote, one unit each.
inline void SeatSoakDelegates(ConferenceController& engine) {
  Table& seats = DM3->SeatInfoForBatteryStatusTable;
  for (int seat = 1; seat <= SoakMeeting::kSeats; ++seat) {
    seats.Append();
    seats.SetFieldValue("SeatInfoID", seat);
    seats.SetFieldValue("SeatNumber", seat);
    seats.SetFieldValue("LastName", QStringLiteral("Delegate %1").arg(seat));
    seats.SetFieldValue("DelegateUnitID", static_cast<int>(SoakMeeting::kFirstUnit) + seat - 1);
    seats.SetFieldValue("IsPresent", 1);
    seats.SetFieldValue("DoesVote", 1);
    seats.SetFieldValue("VoteWeight", 1.0);
    seats.Post();
  }
  for (Table* t : {&DM3->SeatInfoWorkTable, &DM3->SeatInfoForVoteControlTable}) t->Refresh();
  engine.RequestSeatInformationRefresh();
}

// Runs the meeting as planned: requests and withdrawals in phases, a vote
// after each (SoakTime shares the time out). False with error when the
// meeting could not be set up or a step did not end within its bound.
// paced: cu-sim at the line's own speed (the benchmark), else bytes move at
// once and the votes take seconds instead of a minute each (the test).
inline bool RunSoakMeeting(const SoakPlan& plan, bool paced, SoakFigures& out, std::string& error) {
  using namespace std::chrono_literals;
  SoakTime time(plan, paced);

  const std::filesystem::path home = MakeTempFolder("soak");
  if (!OpenSettingsRegistry(home / "QVControl.reg", error)) return false;
  struct RegistryClose {
    ~RegistryClose() {
      qunsetenv("VANDREL_PORT_COM1");
      CloseSettingsRegistry();
    }
  } registryClose;
  WriteSoakSettings(home);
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
  SeatSoakDelegates(*engine);
  form.Status().SetConferenceState(ConferenceStatus::kRunning);
  form.show();

  SoakMeeting meeting(form, rig, paced, out, error);
  if (!meeting.StartOver()) return false;
  long rssBefore = 0;
  for (int round = 0; round < plan.votes; ++round) {
    if (!meeting.Churn(time.NextChurn(plan.votes - round))) return false;
    const auto churned = SoakTime::Steady::now();
    meeting.Settle();
    if (!meeting.Vote()) return false;
    time.VoteTook(SoakTime::Steady::now() - churned);
    if (round == 0) rssBefore = ResidentKb();  // caches and tables have their working size by now
  }
  if (!meeting.Churn(2s)) return false;
  meeting.Settle();
  meeting.Finish(rssBefore);
  time.Tell("soak");
  return true;
}

}  // namespace vandrel::test
