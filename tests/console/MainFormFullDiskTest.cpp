// The program on a full disk, as an operator's bad day has it: its data
// folder on a small tmpfs in a mount namespace of its own, filled up during a
// meeting or before the start. A write that fails is refused with the table's
// message and the program and its conference go on; at the start the failing
// file is named and the central unit, never asked, is not blamed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "console/FinishedVoteRecovery.h"
#include "tests/console/ProgramRunRig.h"
#include "tests/support/engine/SimFrameLog.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;

// The central unit's commands that clear every request and switch every
// microphone off (sent to address 0).
constexpr int kClearRequests = 0x09, kMicrophonesOff = 0x01;
// The poll for the next key press, and the central unit's report of one.
constexpr int kNextRequest = 0x29;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The boxes shown since the first count.
std::vector<std::string> Since(const std::vector<std::string>& boxes, std::size_t first) {
  return std::vector<std::string>(boxes.begin() + static_cast<std::ptrdiff_t>(std::min(first, boxes.size())),
                                  boxes.end());
}

// The key presses' trail in cu-sim's frame log from its frame first on: each
// request report the central unit sent that names a unit, and each clear of
// a request it was sent, one raw line each; a line marks the frame mark.
std::string KeyPressTrail(const std::filesystem::path& log, std::size_t first, std::size_t mark,
                          const std::string& marked) {
  std::istringstream lines(test::ReadFileText(log));
  std::string trail;
  std::size_t index = 0;
  test::LoggedFrame frame;
  for (std::string line; std::getline(lines, line);) {
    if (!test::ParseSimLogLine(line, frame)) continue;
    if (index == mark) trail += "-- " + marked + " --\n";
    const bool report = !frame.In() && frame.Code() == kNextRequest && frame.Address() != 0;
    const bool clear = frame.In() && frame.Code() == kClearRequests;
    if (index++ >= first && (report || clear)) trail += line + "\n";
  }
  return trail;
}

// Whether cu-sim's frame log holds, from its frame first on, a clear of the
// request of unit.
bool RequestCleared(const std::filesystem::path& log, std::size_t first, std::uint32_t unit) {
  const std::vector<test::LoggedFrame> frames = test::ReadSimLog(log);
  return std::any_of(
      frames.begin() + static_cast<std::ptrdiff_t>(std::min(first, frames.size())), frames.end(),
      [&](const test::LoggedFrame& f) { return f.In() && f.Code() == kClearRequests && f.Address() == unit; });
}

TEST(MainFormFullDisk, AWriteRefusedInAMeetingIsShownOnceAndTheConferenceGoesOn) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  ASSERT_TRUE(run.StartOnSmallDisk(32, false) && run.Answers()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  const std::size_t before = run.Boxes().size();
  ASSERT_TRUE(run.FillSmallDisk()) << run.Error();

  // Key presses the engine cannot list (told once for both), then vote mode.
  ASSERT_TRUE(run.Sim().Script({"request 1001", "request 1002"}));
  run.WaitFor([] { return false; }, 1s);
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run.Error();
  run.WaitFor([&] { return run.NoProgressWindow(); }, 60s);
  EXPECT_EQ(run.Value("enabled VoteControlStartVoteScToolButton"), "0") << "vote mode was not refused";

  ASSERT_TRUE(run.ProgramAlive()) << "the program ended on a full disk\n"
                                  << test::ReadFileText(run.Root() / "program.log");
  EXPECT_EQ(run.Value("enabled StopConferenceButton"), "1") << "the conference ended";
  const std::vector<std::string> shown = Since(run.Boxes(), before);
  ASSERT_EQ(shown.size(), 2u) << "one box for the list, one for vote mode";
  EXPECT_TRUE(Has(shown[0], "Speaker list: unit 1001 not listed")) << shown[0];
  for (const std::string& box : shown) EXPECT_TRUE(Has(box, "database or disk is full")) << box;

  // Room again: the refused action can be taken now, in the same conference.
  run.FreeSmallDisk();
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run.Error();
  EXPECT_TRUE(run.WaitFor(
      [&] { return run.NoProgressWindow() && run.Value("enabled VoteControlStartVoteScToolButton") == "1"; }, 60s))
      << "vote mode did not start once the disk had room again";
  EXPECT_TRUE(run.ProgramAlive());
  EXPECT_EQ(Since(run.Boxes(), before).size(), shown.size()) << "a box after the disk had room again";
}

// Vote mode refused at its first write leaves the floor as it was: the
// requests listed before stay, the central unit is not told to clear them or
// to switch the microphones off. Once the disk has room again every key press
// is listed, the one whose earlier press was lost to the full disk too. (The
// list is in the operator's hands here: with the floor given automatically
// the first presses take the free microphones instead of a row.)
TEST(MainFormFullDisk, ARefusedVoteModeKeepsTheFloorAndEveryLaterKeyPressIsListed) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  {
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    store.WriteInteger("SpeakerListControl", 1);
    // The engine's log on the program's standard error: a press it could not
    // list, or a list entry it could not remove, is told there.
    for (const char* name : {"LoggingEnabled", "SystemLoggingEnabled", "LogToConsole"}) store.WriteInteger(name, 1);
  }
  ASSERT_TRUE(run.StartOnSmallDisk(32, false) && run.Answers()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.ShowPageOf("VoteControlStartVoteModeScToolButton")) << run.Error();
  ASSERT_TRUE(run.Sim().Script({"request 1003"}));
  ASSERT_TRUE(run.WaitFor([&] { return run.Value("rows SpeakerListDBTable") == "1"; }, 30s));

  const std::size_t before = run.Boxes().size();
  const std::size_t filled = test::ReadSimLog(run.Root() / "sim.log").size();
  ASSERT_TRUE(run.FillSmallDisk()) << run.Error();
  ASSERT_TRUE(run.Sim().Script({"request 1001"}));
  // Another write the full disk refuses (the battery readings of the press
  // before, stored once a second) may be told first: the lost press is told
  // by its own box.
  ASSERT_TRUE(run.WaitFor(
      [&] {
        const std::vector<std::string> shown = Since(run.Boxes(), before);
        return std::any_of(shown.begin(), shown.end(),
                           [](const std::string& box) { return Has(box, "Speaker list: unit 1001 not listed"); });
      },
      30s))
      << "the lost press was not told";
  // The program answers the press it could not list by clearing the unit's
  // request at the central unit, after it has told the window. The central
  // unit keeps no press of a unit apart from another: pressed again before
  // that clear has come, the new press would be cleared with the lost one.
  ASSERT_TRUE(run.WaitFor([&] { return RequestCleared(run.Root() / "sim.log", filled, 1001); }, 30s))
      << "the lost press's request was not cleared:\n"
      << KeyPressTrail(run.Root() / "sim.log", filled, filled, "the disk filled");
  const std::size_t frames = test::ReadSimLog(run.Root() / "sim.log").size();
  ASSERT_TRUE(run.Step("click VoteControlStartVoteModeScToolButton", 120s)) << run.Error();
  run.WaitFor([&] { return run.NoProgressWindow(); }, 60s);
  ASSERT_EQ(run.Value("enabled VoteControlStartVoteScToolButton"), "0") << "vote mode was not refused";
  EXPECT_EQ(run.Value("rows SpeakerListDBTable"), "1");
  const std::vector<test::LoggedFrame> sent = test::ReadSimLog(run.Root() / "sim.log");
  for (std::size_t i = frames; i < sent.size(); ++i)
    if (sent[i].In() && sent[i].Address() == 0) {
      EXPECT_TRUE(sent[i].Code() != kClearRequests && sent[i].Code() != kMicrophonesOff)
          << "the refused vote mode cleared the floor (command " << sent[i].Code() << ")";
    }

  // Room again, and no other step of the operator's: the delegates press.
  const std::size_t freed = test::ReadSimLog(run.Root() / "sim.log").size();
  run.FreeSmallDisk();
  ASSERT_TRUE(run.Sim().Script({"request 1001", "request 1002", "wait 300", "request 1004"}));
  EXPECT_TRUE(run.WaitFor([&] { return run.Value("rows SpeakerListDBTable") == "4"; }, 30s))
      << "listed: " << run.Value("rows SpeakerListDBTable")
      << "\nthe presses reported and cleared since the disk was filled:\n"
      << KeyPressTrail(run.Root() / "sim.log", filled, freed, "the disk freed") << "boxes since the disk was filled:\n"
      << ::testing::PrintToString(Since(run.Boxes(), before)) << "\nthe program's log:\n"
      << test::ReadFileText(run.Root() / "program.log");
  std::vector<std::string> seats;
  for (int row = 0; row < 4; ++row)
    seats.push_back(run.Value("cell SpeakerListDBTable " + std::to_string(row) + " SeatNumber"));
  EXPECT_EQ(seats, (std::vector<std::string>{"3", "1", "2", "4"})) << "in the order pressed";
  EXPECT_TRUE(run.ProgramAlive());
}

TEST(MainFormFullDisk, AFullDiskAtTheStartNamesTheFileAndDoesNotBlameTheCentralUnit) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  const std::size_t before = run.Boxes().size();
  ASSERT_TRUE(run.StartOnSmallDisk(32, true)) << run.Error();
  // Up with its window, or ended with its message: either way its boxes tell.
  run.WaitFor([&] { return !run.ProgramAlive() || run.Command("windows", 2s).rfind("ok", 0) == 0; }, 120s);
  const std::vector<std::string> boxes = Since(run.Boxes(), before);
  ASSERT_FALSE(boxes.empty()) << "a start on a full disk said nothing";
  bool named = false;
  for (const std::string& box : boxes) {
    EXPECT_FALSE(Has(box, test::kNoContact)) << box;
    named = named ||
            (Has(box, run.DataRoot().string()) && (Has(box, "No space left on device") || Has(box, "disk is full")));
  }
  EXPECT_TRUE(named) << "no box named the file and its reason:\n" << test::ReadFileText(run.Root() / "dialogs.log");
}

// A vote's Done with the folder of the automatic result files full: each file
// is told in a box naming it and why, none is left there cut or empty, and
// the vote stays marked, so that a start after a crash still writes it.
TEST(MainFormFullDisk, AVoteDoneWithTheResultFolderFullTellsEachFileAndKeepsTheVoteMarked) {
  test::ProgramRun run;
  ASSERT_TRUE(run.Prepare(4)) << run.Error();
  {
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    for (const char* name : {"AutoShortResultExport", "AutoLongByNameResultExport", "AutoLongBySeatResultExport"})
      store.WriteInteger(name, 1);
  }
  ASSERT_TRUE(run.StartOnSmallDisk(1, true, "results") && run.Answers()) << run.Error();
  ASSERT_TRUE(run.StartConference()) << run.Error();
  ASSERT_TRUE(run.StartVote()) << run.Error();
  const std::size_t before = run.Boxes().size();
  ASSERT_TRUE(run.CastAndFinish({"vote 1001 3", "vote 1002 1", "vote 1003 2", "vote 1004 3"})) << run.Error();
  run.WaitFor([&] { return run.Boxes().size() >= before + 3; }, 60s);

  const std::vector<std::string> shown = Since(run.Boxes(), before);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(run.SmallDisk()))
    if (entry.path().filename() != "filler")
      files.push_back(entry.path().filename().string() + " (" + std::to_string(entry.file_size()) + " bytes)");
  EXPECT_TRUE(files.empty()) << "left in the full folder: " << ::testing::PrintToString(files);
  ASSERT_EQ(shown.size(), 3u) << test::ReadFileText(run.Root() / "dialogs.log");
  for (const char* kind : {"Short_1", "LN_1", "LS_1"}) {
    const std::string path = (run.Results() / ("Vandrel Control - " + std::string(kind) + ".rtf")).string();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [&](const std::string& box) {
                              return Has(box, "could not be written to the file") && Has(box, path) &&
                                     Has(box, "No space left on device");
                            }),
              1)
        << kind << " not told with its file and cause:\n"
        << test::ReadFileText(run.Root() / "dialogs.log");
  }
  EXPECT_TRUE(std::filesystem::exists(run.DataRoot() / kFinishedVoteMarkerFile))
      << "the vote's marker went though no file of it was written";
  EXPECT_TRUE(run.ProgramAlive());
}

// The settings file's replacements in its folder while the watch lasts: each
// write of the file renames a finished temporary file over it.
class SettingsReplacements {
 public:
  explicit SettingsReplacements(const std::filesystem::path& file) : name_(file.filename().string()) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~SettingsReplacements() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return fd_ >= 0; }
  int Count() {
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name) ++count_;
        at += sizeof(inotify_event) + event->len;
      }
    return count_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int count_ = 0;
};

// A stored place off every screen: the main window opens on one, so its
// close has a place of its own to store.
bool PlaceMainWindowOffTheScreens(test::ProgramRun& run) {
  SettingsStore store(run.SettingsFile());
  if (!store.OpenKey(kSettingsKey, false)) return false;
  store.WriteInteger(MainFormLeftValueName, 30000);
  return true;
}

// What the windows store at the close (places, shown windows, the tab) goes
// to the settings file in one write, and only when something changed.
TEST(MainFormClose, TheCloseWritesTheSettingsFileOnce) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "a place off the screens stored" : "nothing changed");
    test::ProgramRun run;
    ASSERT_TRUE(run.Prepare(2)) << run.Error();
    if (changed) {
      ASSERT_TRUE(PlaceMainWindowOffTheScreens(run));
    }
    ASSERT_TRUE(run.Launch()) << run.Error();
    SettingsReplacements replacements(run.SettingsFile());
    ASSERT_TRUE(replacements.Watching());
    ASSERT_EQ(replacements.Count(), 0) << "the settings file was written before the close";
    ASSERT_TRUE(run.Close()) << run.Error();
    EXPECT_EQ(replacements.Count(), changed ? 1 : 0);
    SettingsStore store(run.SettingsFile());
    ASSERT_TRUE(store.OpenKey(kSettingsKey, false));
    EXPECT_TRUE(store.ValueExists("MainFormWidth")) << "the main window's place was not stored";
  }
}

// With the settings folder full, each way of closing tells the refused write
// once and the program ends as it should, with status 0.
TEST(MainFormClose, ASettingsWriteRefusedAtTheCloseIsToldOnceAndTheProgramEnds) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "SIGTERM's silent close" : "the close box");
    test::ProgramRun run;
    ASSERT_TRUE(run.Prepare(2)) << run.Error();
    ASSERT_TRUE(PlaceMainWindowOffTheScreens(run));
    ASSERT_TRUE(run.StartOnSmallDisk(1, false, "config") && run.Answers()) << run.Error();
    const std::size_t before = run.Boxes().size();
    ASSERT_TRUE(run.FillSmallDisk()) << run.Error();
    if (silent) {
      run.Program().Signal(SIGTERM);
    } else {
      ASSERT_TRUE(run.Step("answer Yes") && run.Step("quit")) << run.Error();
    }
    EXPECT_EQ(run.Program().Reap(60s), 0) << test::ReadFileText(run.Root() / "program.log");
    std::vector<std::string> told;
    for (const std::string& box : Since(run.Boxes(), before))
      if (Has(box, "cannot write the settings file")) told.push_back(box);
    ASSERT_EQ(told.size(), 1u) << test::ReadFileText(run.Root() / "dialogs.log");
    EXPECT_TRUE(Has(told[0], "No space left on device")) << told[0];
  }
}

}  // namespace
}  // namespace vandrel
