/*
 * Runs a ConferenceCore from text commands on stdin and writes the answers to stdout, while logs
 * go to stderr. Start prepares the data folder, tables and settings, brings up the core and then
 * listens to stdin. Bytes gather in partial_, whole lines pass through Feed into lines_, and Pump
 * hands them one at a time to Execute, which runs the command or passes it on to Set, Get, Call or
 * a listing. busy_, waiting_ and quitting_ decide whether Pump may go on. Engine notices come back
 * through HandleEngineNotice and are printed between the answers.
 */
#include "tools/engine-harness/Harness.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "database/DatabaseFolders.h"
#include "engine/Regstri.h"
#include "platform/tables/Table.h"

namespace harness {

using namespace vandrel;
namespace fs = std::filesystem;

namespace {

// Keeps empty fields, which the seat file needs because its columns are counted. Empty text gives
// no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline does not report an empty field after the last separator: "a,b," gives it just "a" and
  // "b". The third, empty field is added here, so that a seat line ending in a comma counts its
  // empty camera position.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Runs of blanks count as one separator, so no word is empty; Execute relies on that when it looks
// at the first character of the first word.
std::vector<std::string> WordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Takes exactly "0" or "1"; anything else returns false and leaves out as it was.
bool Flag(const std::string& text, bool& out) {
  if (text == "0" || text == "1") {
    out = text == "1";
    return true;
  }
  return false;
}

// A value that does not fit the setter's 32-bit parameter is out of range.
std::int32_t Narrow(std::int64_t v) {
  // Clamping keeps a huge number huge: 4294967297 becomes 2147483647, where a plain cast would
  // turn it into 1 and a setter could accept it.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// Joins the words from index from up to, but not including, to, with one blank between them; an
// end past the last word is cut to size. For "call AddGroupTime Green Party 60", Join(w, 2, 4)
// gives "Green Party". Longer runs of blanks in the typed line are not restored.
std::string Join(const std::vector<std::string>& w, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < w.size(); ++i) text += (text.empty() ? "" : " ") + w[i];
  return text;
}

}  // namespace

// The whole text must be one decimal number within 64 bits: "12x" fails at *end, a number too
// large through errno, and the empty text by its own test. out is written on success alone, so
// callers can set a default beforehand, as Start and LoadSeats do.
bool Number(const std::string& text, std::int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno || *end) return false;
  out = v;
  return true;
}

Harness::Harness(Options options) : options_(std::move(options)) {}

// Also runs after a Start that failed halfway, when some of the members are still empty; hence the
// tests on tracker_ and core_. The order matters: cameras, then the other links, then the core
// they depend on.
Harness::~Harness() {
  // The camera links go first: their events are queued through the core.
  if (tracker_) {
    tracker_->StopCameraSystem();
    // The engine's flag goes with the core below; the tracker outlives it.
    tracker_->SetTrackingActiveFlag(nullptr);
  }
  visca_.reset();
  telemetry_.reset();
  if (core_) core_->Stop();
}

// The flush after each line matters when stdout is a pipe: the C library would otherwise hold the
// text in its buffer while the program that drives the harness waits for its answer.
void Harness::Answer(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Builds things in the order they depend on each other and returns false at the first step that
// fails, leaving the destructor to take down what exists. Commands are read once the last step is
// done, so no handler runs without a started core.
bool Harness::Start() {
  std::error_code error;
  fs::create_directories(options_.data, error);
  DatabaseLocations where;
  where.programFolder = fs::path(QCoreApplication::applicationDirPath().toStdString());
  where.appDataFolder = options_.data;
  where.personalFolder = options_.data;
  DatabaseFolders folders(where);
  folders.SetUpDataRoot();
  dataRoot_ = folders.DataRoot;
  fs::create_directories(dataRoot_, error);
  for (const DatabaseSetupProblem& p : folders.ReplaceWorkTables()) {
    std::cerr << "engine-harness: " << p.text << std::endl;
    // Problems not marked as errors are printed and start-up goes on.
    if (p.error) return false;
  }
  // The session comes before the table work: LoadSeats, RemoveRow and List each open their tables
  // through it.
  session_ = std::make_unique<TableSession>("Default");
  {
    std::vector<std::string> problems;
    if (!EnsureSeatingTable(problems)) {
      for (const std::string& p : problems) std::cerr << "engine-harness: " << p << std::endl;
      return false;
    }
    // Unlike the problems before and after, these go to stdout as "error" lines, where the program
    // that reads the answers sees them.
    if (!LoadPositionFiles(problems)) {
      // A bad position file starts nothing.
      for (const std::string& p : problems) Answer("error " + p);
      return false;
    }
  }
  std::string settingsError;
  if (!OpenSettingsRegistry(settingsError)) {
    std::cerr << "engine-harness: settings: " << settingsError << std::endl;
    return false;
  }
  if (!options_.seats.empty()) {
    std::vector<std::string> problems;
    // The problems are printed before ok is tested, because LoadSeats also returns true when it
    // has skipped some bad lines, and those messages should not be lost.
    const bool ok = LoadSeats(problems);
    for (const std::string& p : problems) std::cerr << "engine-harness: " << p << std::endl;
    if (!ok) return false;
  }

  ConferenceCoreSetup setup;
  std::int64_t number = 0;
  // A whole number from 1 to 255 selects a numbered port; other text is used as a device name. "3"
  // becomes port number 3, while "/dev/pts/5", and also "300", goes to portDevice.
  if (Number(options_.port, number) && number > 0 && number < 256)
    setup.portNumber = static_cast<int>(number);
  else
    setup.portDevice = options_.port;
  setup.host = this;
  setup.dataRoot = dataRoot_;
  CameraTrackerSetup tracking;
  tracking.links = &trackingLinks_;
  // The tracker is made before the core because the core's setup takes a plain pointer to it. The
  // harness keeps ownership, so tracker_ has to stay alive as long as the core may use that
  // pointer.
  tracker_ = std::make_unique<CameraTracker>(tracking);
  setup.camera = tracker_.get();
  // Log lines go to stderr, so that stdout carries nothing but answers and notices.
  setup.onLog = [](std::int32_t code, const std::string& text) {
    std::cerr << "log " << code << ' ' << text << std::endl;
  };
  core_ = std::make_unique<ConferenceCore>(std::move(setup));
  const ConferenceCoreStatus started = core_->Start();
  switch (started.error) {
    case ConferenceCoreError::None: break;
    case ConferenceCoreError::PortNotOpened:
      std::cerr << "engine-harness: cannot open the port " << options_.port << ": " << started.detail << std::endl;
      return false;
    case ConferenceCoreError::TablesNotOpened:
      std::cerr << "engine-harness: the work tables in " << dataRoot_ << " cannot be opened: " << started.detail
                << std::endl;
      return false;
    default: std::cerr << "engine-harness: " << started.detail << std::endl; return false;
  }

  // This part has to wait until the core has started, since the link setup takes the address of
  // the core's call queue and the tracker the address of a flag in the engine. Both addresses end
  // with the core, which is why the destructor stops the cameras and clears the flag first.
  VISCALinkSetup trackingLink;
  trackingLink.calls = &core_->Calls();
  trackingLink.events = this;
  trackingLink.log = CameraLogLine;
  trackingLink.failureTarget = CameraFailureTarget();
  trackingLinks_.SetVISCASetup(trackingLink);
  tracker_->SetTrackingActiveFlag(&Engine().CameraTrackingActive);

  // Stdin is watched from the event loop, so notices and timers keep running between commands.
  // Passing input_ as the context ties the connection to the notifier's own lifetime.
  input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(input_.get(), &QSocketNotifier::activated, input_.get(), [this] {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      // Nothing to read yet or an interrupted call is no end of input; the notifier fires again.
      // Zero bytes or another error falls through and ends the session.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      // At end of file the descriptor stays readable, so an enabled notifier would fire again and
      // again.
      input_->setEnabled(false);
      EndOfInput();
      return;
    }
    // A read can stop in the middle of a line or bring several. "get Vo" feeds nothing; when
    // "teMode\nchannels\n" follows, the loop feeds "get VoteMode" and then "channels".
    partial_.append(buffer, static_cast<std::size_t>(n));
    std::size_t pos;
    while ((pos = partial_.find('\n')) != std::string::npos) {
      std::string line = partial_.substr(0, pos);
      // The line leaves partial_ before Feed runs it. A command may process events while it waits
      // and so re-enter this function, which must not find the same line again.
      partial_.erase(0, pos + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Feed(line);
    }
  });
  return true;
}

// Adds a row to the seat table for each valid line: seat, unit, first name, last name,
// organisation, function, votes, weight, present and, if wanted, camera position.
// "12,1012,A,B,Green,Member,1,1.5,1" is seat 12 with unit 1012, voting with weight 1.5, present,
// without a camera position. A bad line is noted in problems and skipped, and the result is still
// true; false means that the file could not be read or a table operation threw.
bool Harness::LoadSeats(std::vector<std::string>& problems) {
  std::ifstream in(options_.seats);
  if (!in) {
    problems.push_back("cannot read the seat file " + options_.seats.string());
    return false;
  }
  try {
    Table seats(*session_);
    seats.SetDatabaseName(dataRoot_);
    seats.SetTableName(kSeatInformationFile);
    seats.Open();
    std::string text;
    int number = 0;
    std::map<std::int64_t, int> seatsSeen, unitsSeen;
    while (std::getline(in, text)) {
      // Counted before empty lines are skipped, so the number in a message is the line's place in
      // the file.
      ++number;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.empty()) continue;
      const std::vector<std::string> f = Split(text, ',');
      auto bad = [&](const std::string& why) {
        problems.push_back("seat file line " + std::to_string(number) + ": " + why + "; skipped");
      };
      if (f.size() != 9 && f.size() != 10) {
        bad("9 or 10 fields expected, " + std::to_string(f.size()) + " found");
        continue;
      }
      std::int64_t cameraPosition = 0;
      // f[9] is looked at when there are ten fields. An empty tenth field passes and leaves
      // cameraPosition at 0, which means none below; a written 0 is refused.
      if (f.size() == 10 && !f[9].empty() &&
          (!Number(f[9], cameraPosition) || cameraPosition < 1 || cameraPosition > INT32_MAX)) {
        bad("the camera position is a number of 1 or more");
        continue;
      }
      std::int64_t seat = 0, unit = 0;
      bool doesVote = false, present = false;
      char* end = nullptr;
      // The result is judged further down together with the flags: *end there finds text after the
      // number, and an empty field is tested separately because strtod gives 0 for it.
      const double weight = std::strtod(f[7].c_str(), &end);
      if (!Number(f[0], seat) || seat < 1 || seat > 500) {
        bad("seat number outside 1 to 500");
        continue;
      }
      if (!Number(f[1], unit) || unit < 0 || unit > ConferenceController::kMaxUnit) {
        bad("unit number outside 24 bits");
        continue;
      }
      if (!Flag(f[6], doesVote) || !Flag(f[8], present) || f[7].empty() || *end || weight < 0) {
        bad("booleans are 0 or 1 and the weight a number");
        continue;
      }
      // The first line to name a seat or unit wins. Unit 0 is exempt and may appear on many lines,
      // as a seat without a unit.
      if (seatsSeen.count(seat) || (unit != 0 && unitsSeen.count(unit))) {
        bad("seat or unit listed twice");
        continue;
      }
      // Noted after the last check, so a line that was skipped does not block a later, correct
      // line for the same seat or unit.
      seatsSeen[seat] = number;
      if (unit != 0) unitsSeen[unit] = number;
      seats.Append();
      // The seat number also serves as the row's ID and as the delegate's ID, so the three fields
      // agree for seats loaded this way.
      seats.SetFieldValue("SeatInfoID", static_cast<qlonglong>(seat));
      seats.SetFieldValue("DelegateID", static_cast<qlonglong>(seat));
      seats.SetFieldValue("SeatNumber", static_cast<qlonglong>(seat));
      seats.SetFieldValue("DelegateUnitID", static_cast<qlonglong>(unit));
      seats.SetFieldValue("FirstName", QString::fromStdString(f[2]));
      seats.SetFieldValue("LastName", QString::fromStdString(f[3]));
      seats.SetFieldValue("Organisation", QString::fromStdString(f[4]));
      seats.SetFieldValue("Function", QString::fromStdString(f[5]));
      seats.SetFieldValue("DoesVote", doesVote ? 1 : 0);
      seats.SetFieldValue("VoteWeight", weight);
      seats.SetFieldValue("IsPresent", present ? 1 : 0);
      seats.SetFieldValue("SpeakingTime", 0);
      seats.SetFieldValue("ReplyTime", 0);
      // Without a position the field is left unset and not written as 0.
      if (cameraPosition > 0) seats.SetFieldValue("CameraPosition", static_cast<qlonglong>(cameraPosition));
      seats.Post();
      WriteSeatCameraPosition(seat, unit, cameraPosition);
    }
  } catch (const std::exception& e) {
    problems.push_back(std::string("seat table: ") + e.what());
    return false;
  }
  return true;
}

// Prints "notify NAME ARG1 ARG2"; the first word tells a reader that the line is no answer to a
// command. For a withdrawn request arg1 is the unit whose row is removed, and 0 names no unit, so
// nothing is removed then.
void Harness::HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) {
  Answer(std::string("notify ") + EngineNoticeName(notice) + " " + std::to_string(arg1) + " " + std::to_string(arg2));
  // What the main window's handlers do to the tables.
  if (notice == EngineNotice::SpeakerRequestWithdrawn && arg1 != 0)
    RemoveRow(true, static_cast<std::uint32_t>(arg1));
  else if (notice == EngineNotice::ReplyRequestWithdrawn && arg1 != 0)
    RemoveRow(false, static_cast<std::uint32_t>(arg1));
}

// Deletes the unit's rows from the speaker or reply list. Locate is repeated until it finds
// nothing, so a unit listed twice loses both rows. A table error is logged and goes no further,
// since the caller is an engine notice and no command that could answer it.
void Harness::RemoveRow(bool speakerList, std::uint32_t unit) {
  // Held to the end of the function, so the list cannot change under this lock between the search,
  // the deletion and the change mark.
  CriticalSectionGuard guard(speakerList ? core_->SpeakerListLock() : core_->ReplyListLock());
  try {
    Table list(*session_);
    list.SetDatabaseName(dataRoot_);
    list.SetTableName(speakerList ? kSpeakerListFile : kReplyListFile);
    list.Open();
    while (list.Locate("DelegateUnitID", QVariant(static_cast<qlonglong>(unit)))) list.Delete();
  } catch (const std::exception& e) {
    std::cerr << "log " << kEngineLogCode << " row of unit " << unit << " not removed: " << e.what() << std::endl;
  }
  // Reached after a caught error as well, when some rows may already be gone.
  if (speakerList)
    Engine().MarkSpeakerListChanged();
  else
    Engine().MarkReplyListChanged();
}

// Prints "row ORDER UNIT ACTIVE" lines in entry order and then "end", so the reader knows where
// the list stops; an empty list gives "end" alone.
void Harness::List(bool speakerList) {
  CriticalSectionGuard guard(speakerList ? core_->SpeakerListLock() : core_->ReplyListLock());
  try {
    Table list(*session_);
    list.SetDatabaseName(dataRoot_);
    list.SetTableName(speakerList ? kSpeakerListFile : kReplyListFile);
    list.SetIndexName("byEntryOrderNumber");
    list.Open();
    // The rows are gathered before the first is printed. An exception while reading therefore
    // gives one "error" line and no half listing.
    std::vector<std::string> rows;
    for (list.First(); !list.Eof(); list.Next())
      rows.push_back("row " + list.FieldByName("EntryOrderNumber").toString().toStdString() + " " +
                     list.FieldByName("DelegateUnitID").toString().toStdString() + " " +
                     list.FieldByName("ListPlaceActive").toString().toStdString());
    for (const std::string& r : rows) Answer(r);
    Answer("end");
  } catch (const std::exception& e) {
    Answer(std::string("error ") + e.what());
  }
}

// Channels 1 to 3 are printed as "channel N UNIT TENTHS" and number 4 as "platform UNIT TENTHS",
// with "end" after them. The starting values 0 and -1 are what is printed if ChannelState leaves
// its outputs alone.
void Harness::Channels() {
  for (int c = 1; c <= 4; ++c) {
    std::uint32_t unit = 0;
    std::int32_t tenths = -1;
    Engine().ChannelState(c, unit, tenths);
    if (c < 4)
      Answer("channel " + std::to_string(c) + " " + std::to_string(unit) + " " + std::to_string(tenths));
    else
      Answer("platform " + std::to_string(unit) + " " + std::to_string(tenths));
  }
  Answer("end");
}

void Harness::Feed(const std::string& line) {
  lines_.push_back(line);
  Pump();
}

// A last line without a line break is still run. "quit" goes to the back of the queue and not
// straight to Quit, so commands that are still queued, or held up by a running "wait", are
// finished first.
void Harness::EndOfInput() {
  if (!partial_.empty()) lines_.push_back(partial_);
  partial_.clear();
  lines_.push_back("quit");
  Pump();
}

void Harness::Pump() {
  // Operator requests process events while they wait: lines that arrive
  // meanwhile queue up behind the command being answered.
  if (busy_) return;
  busy_ = true;
  // A "wait" command ends this loop by setting waiting_; its timer clears the flag and calls Pump
  // again for the rest. After a quit the remaining lines stay in the queue and are not run.
  while (!lines_.empty() && !waiting_ && !quitting_) {
    // Copied and taken off the queue before it runs, because Feed can add lines to the queue while
    // the command is still working.
    const std::string line = lines_.front();
    lines_.pop_front();
    Execute(line);
  }
  busy_ = false;
}

void Harness::Quit() {
  quitting_ = true;
  if (input_) input_->setEnabled(false);
  Engine().Deactivate();
  // The exit is put off to the next turn of the event loop, so that Execute and Pump, which are
  // still on the stack, return first.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

// Words are matched together with their count, so "activate now" is reported as an unknown command
// and not run as "activate". Handlers print their own answers.
void Harness::Execute(const std::string& line) {
  const Words w = WordsOf(line);
  // Empty lines and comments get no answer, so a program that counts answers must not expect one
  // for them.
  if (w.empty() || w[0][0] == '#') return;
  const std::string& cmd = w[0];
  if (cmd == "quit") {
    Answer("ok");
    Quit();
  } else if (cmd == "activate" && w.size() == 1) {
    Engine().Activate();
    Answer("ok");
  } else if (cmd == "deactivate" && w.size() == 1) {
    Engine().Deactivate();
    Answer("ok");
  } else if (cmd == "conference" && w.size() == 2 && (w[1] == "start" || w[1] == "stop")) {
    // The main window's order: the cameras start after the state is set and
    // stop first thing.
    const bool start = w[1] == "start";
    if (!start) ConferenceCameras(false);
    status.SetConferenceState(start ? 1 : 0);
    if (start) ConferenceCameras(true);
    Answer("ok");
  } else if (cmd == "votemode" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
    status.SetVoteModeActive(w[1] == "on");
    VoteModeCameras(w[1] == "on");
    Answer("ok");
  } else if (cmd == "host" && w.size() == 3) {
    std::int64_t v = 0;
    // Any number other than 0 switches these settings on, unlike the flags in Set, which refuse
    // all but 0 and 1; the count mode keeps its value, clamped to 32 bits.
    if (!Number(w[2], v)) return Answer("error host NAME NUMBER");
    if (w[1] == "UseGroupSpeakingTime")
      useGroupSpeakingTime = v != 0;
    else if (w[1] == "UseGroupSpeakingTimePreventSpeaker")
      useGroupSpeakingTimePreventSpeaker = v != 0;
    else if (w[1] == "UseGroupSpeakingTimeInterruptSpeaker")
      useGroupSpeakingTimeInterruptSpeaker = v != 0;
    else if (w[1] == "UseGroupSpeakingTimeCountMode")
      useGroupSpeakingTimeCountMode = Narrow(v);
    else if (w[1] == "UsePrioUnitAsPlatformMic")
      usePrioUnitAsPlatformMic = v != 0;
    else
      return Answer("error unknown main-window setting '" + w[1] + "'");
    Answer("ok");
  } else if (cmd == "set" && w.size() >= 2) {
    Set(w);
  } else if (cmd == "get" && w.size() == 2) {
    Get(w);
  } else if (cmd == "call" && w.size() >= 2) {
    Call(w);
  } else if (cmd == "speakers" && w.size() == 1) {
    List(true);
  } else if (cmd == "replies" && w.size() == 1) {
    List(false);
  } else if (cmd == "channels" && w.size() == 1) {
    Channels();
  } else if (cmd == "tally" && w.size() == 1) {
    TallyListing();
  } else if (cmd == "seat" && w.size() == 2) {
    SeatListing(w[1]);
  } else if (cmd == "enter-vote") {
    EnterVote(w);
  } else if ((cmd == "camera" || cmd == "telemetry") && w.size() >= 2) {
    if (cmd == "camera")
      Camera(w);
    else
      Telemetry(w);
  } else if (cmd == "link-error" && w.size() == 1) {
    Answer("ok " + std::to_string(core_->Link().TakeError()));
  } else if (cmd == "wait" && w.size() == 2) {
    std::int64_t ms = 0;
    if (!Number(w[1], ms) || ms < 0 || ms > 3600000) return Answer("error wait needs 0 to 3600000 ms");
    // The "ok" comes when the time is up, not at once. Meanwhile the event loop runs on: notices
    // are printed, and new lines collect in lines_ because Pump stops at waiting_. The longest
    // wait is one hour.
    waiting_ = true;
    QTimer::singleShot(static_cast<int>(ms), qApp, [this] {
      waiting_ = false;
      Answer("ok");
      Pump();
    });
  } else {
    Answer("error unknown command '" + line + "'");
  }
}

// Handles "set NAME VALUE...". "error" means that the command was malformed, "refused" that it was
// well formed but the value was not accepted.
void Harness::Set(const Words& w) {
  ConferenceController& e = Engine();
  const std::string& name = w[1];
  std::vector<std::int64_t> n;
  for (std::size_t i = 2; i < w.size(); ++i) {
    std::int64_t v = 0;
    // The warning sound is a text, so its words are not parsed as numbers; its branch takes them
    // from w again and leaves n aside.
    if (name != "SpeakerTimeWarningSound" && !Number(w[i], v)) return Answer("error '" + w[i] + "' is no number");
    n.push_back(v);
  }
  // Prints the error itself, so a caller whose count is wrong has nothing more to say and just
  // returns.
  auto need = [&](std::size_t count) {
    if (n.size() == count) return true;
    Answer("error " + name + " takes " + std::to_string(count) + " value(s)");
    return false;
  };
  // A setter with validate-only is asked first and stores only when the value passes.
  auto twice = [&](const std::function<bool(bool)>& setter) {
    // The first call asks and the second stores. && skips the second when the first says no, so a
    // refused value changes nothing.
    Answer(setter(true) && setter(false) ? "ok" : "refused");
  };
  auto flag = [&](const std::function<void(bool)>& setter) {
    if (!need(1)) return;
    if (n[0] != 0 && n[0] != 1) return Answer("refused");
    setter(n[0] == 1);
    Answer("ok");
  };
  if (name == "SpeakerListControl") {
    if (!need(2)) return;
    if (n[1] != 0 && n[1] != 1) return Answer("refused");
    // The second number is a flag and is checked by hand above: "set SpeakerListControl 1 1"
    // passes mode 1 with the privileged flag on.
    twice([&](bool v) { return e.SetSpeakerListControl(Narrow(n[0]), n[1] == 1, v); });
  } else if (name == "ChairmanMode") {
    if (need(1)) twice([&](bool v) { return e.SetChairmanMode(Narrow(n[0]), v); });
  } else if (name == "ChairmanUnit") {
    // Unit numbers go to the setter in full 64 bits, without Narrow, so the setter judges the
    // value as it was typed.
    if (need(1)) twice([&](bool v) { return e.SetChairmanUnit(n[0], v); });
  } else if (name == "PriorityUnit") {
    if (need(1)) twice([&](bool v) { return e.SetPriorityUnit(n[0], v); });
  } else if (name == "PreConferenceUnit") {
    if (need(1)) twice([&](bool v) { return e.SetPreConferenceUnit(n[0], v); });
  } else if (name == "AllowUnitsPreConference") {
    flag([&](bool f) { e.SetAllowUnitsPreConference(f); });
  } else if (name == "VoteMode") {
    if (need(1)) twice([&](bool v) { return e.SetVoteMode(Narrow(n[0]), v); });
  } else if (name == "VoteType") {
    if (need(1)) twice([&](bool v) { return e.SetVoteType(Narrow(n[0]), v); });
  } else if (name == "SpeakerListSize") {
    if (need(1)) twice([&](bool v) { return e.SetSpeakerListSize(Narrow(n[0]), v); });
  } else if (name == "ReplyListSize") {
    if (need(1)) twice([&](bool v) { return e.SetReplyListSize(Narrow(n[0]), v); });
  } else if (name == "UseSpeakerTimeWarning") {
    flag([&](bool f) { e.SetUseSpeakerTimeWarning(f); });
  } else if (name == "SpeakerTimeWarningSound") {
    e.SetSpeakerTimeWarningSound(Join(w, 2, w.size()));
    Answer("ok");
  } else if (name == "InterruptSpeakerAutomatically") {
    flag([&](bool f) { e.SetInterruptSpeakerAutomatically(f); });
  } else if (name == "LimitReplyTime") {
    flag([&](bool f) { e.SetLimitReplyTime(f); });
  } else if (name == "SpeakerTimeForewarning") {
    if (need(1)) twice([&](bool v) { return e.SetSpeakerTimeForewarning(Narrow(n[0]), v); });
  } else if (name == "ReplyFunction") {
    if (need(2)) twice([&](bool v) { return e.SetReplyFunction(Narrow(n[0]), Narrow(n[1]), v); });
  } else if (name == "NumberOfConcSpeakers") {
    if (need(1)) twice([&](bool v) { return e.SetNumberOfConcSpeakers(Narrow(n[0]), v); });
  } else if (name == "SpeakerListLocked") {
    flag([&](bool f) { e.SetSpeakerListLocked(f); });
  } else if (name == "ReplyListLocked") {
    flag([&](bool f) { e.SetReplyListLocked(f); });
  } else if (name == "DelegateVoteTime") {
    if (need(1)) twice([&](bool v) { return e.SetDelegateVoteTime(Narrow(n[0]), v); });
  } else if (name == "UnitTestActive") {
    flag([&](bool f) { e.SetUnitTestActive(f); });
  } else {
    Answer("error unknown setter '" + name + "'");
  }
}

void Harness::Get(const Words& w) {
  ConferenceController& e = Engine();
  const std::string& name = w[1];
  // Flags and numbers share this path: a bool widens to 1 or 0 and prints as a digit.
  auto ok = [&](long long v) { Answer("ok " + std::to_string(v)); };
  if (name == "SpeakerListControl") {
    std::int32_t mode = 0;
    bool privileged = false;
    e.GetSpeakerListControl(mode, privileged);
    Answer("ok " + std::to_string(mode) + " " + (privileged ? "1" : "0"));
  } else if (name == "ChairmanMode") {
    ok(e.GetChairmanMode());
  } else if (name == "ChairmanUnit") {
    ok(e.GetChairmanUnit());
  } else if (name == "PriorityUnit") {
    ok(e.GetPriorityUnit());
  } else if (name == "PreConferenceUnit") {
    ok(e.GetPreConferenceUnit());
  } else if (name == "AllowUnitsPreConference") {
    ok(e.GetAllowUnitsPreConference());
  } else if (name == "VoteMode") {
    ok(e.GetVoteMode());
  } else if (name == "VoteType") {
    ok(e.GetVoteType());
  } else if (name == "SpeakerListSize") {
    ok(e.GetSpeakerListSize());
  } else if (name == "ReplyListSize") {
    ok(e.GetReplyListSize());
  } else if (name == "UseSpeakerTimeWarning") {
    ok(e.GetUseSpeakerTimeWarning());
  } else if (name == "SpeakerTimeWarningSound") {
    Answer("ok " + e.GetSpeakerTimeWarningSound());
  } else if (name == "InterruptSpeakerAutomatically") {
    ok(e.GetInterruptSpeakerAutomatically());
  } else if (name == "LimitReplyTime") {
    ok(e.GetLimitReplyTime());
  } else if (name == "SpeakerTimeForewarning") {
    ok(e.GetSpeakerTimeForewarning());
  } else if (name == "NumberOfConcSpeakers") {
    ok(e.GetNumberOfConcSpeakers());
  } else if (name == "DelegateVoteTime") {
    ok(e.GetDelegateVoteTime());
  } else if (name == "ReplyFunction") {
    ok(e.GetReplyFunction());
  } else if (name == "Active") {
    ok(e.Active());
  } else {
    Answer("error unknown getter '" + name + "'");
  }
}

// Handles "call NAME ARGS...", with the arguments starting at w[2]. A false result from the engine
// is answered with "refused"; a missing or unreadable argument with "error".
void Harness::Call(const Words& w) {
  ConferenceController& e = Engine();
  const std::string& name = w[1];
  auto number = [&](std::size_t i, std::int64_t& out) {
    if (i < w.size() && Number(w[i], out)) return true;
    // A missing argument gets the same message as a bad one. Arguments are counted after the name,
    // so w[3] is reported as argument 2.
    Answer("error " + name + ": argument " + std::to_string(i - 1) + " must be a number");
    return false;
  };
  auto unitArg = [&](std::size_t i, std::uint32_t& out) {
    std::int64_t v = 0;
    if (!number(i, v)) return false;
    // Checked before the cast, since -1 would otherwise become unit 4294967295.
    if (v < 0 || v > ConferenceController::kMaxUnit) {
      Answer("refused");
      return false;
    }
    out = static_cast<std::uint32_t>(v);
    return true;
  };
  auto result = [&](bool r) { Answer(r ? "ok" : "refused"); };
  std::uint32_t unit = 0;
  std::int64_t a = 0, b = 0;
  if (name == "ActivateMicrophone") {
    if (unitArg(2, unit)) result(e.ActivateMicrophone(unit));
  } else if (name == "PlaceInSpeakerList") {
    if (unitArg(2, unit)) result(e.PlaceInSpeakerList(unit));
  } else if (name == "PlaceInReplyList") {
    if (unitArg(2, unit)) result(e.PlaceInReplyList(unit));
  } else if (name == "IsMicrophoneActivationPending") {
    Answer(std::string("ok ") + (e.IsMicrophoneActivationPending() ? "1" : "0"));
  } else if (name == "IsSpeakerListPlacementPending") {
    Answer(std::string("ok ") + (e.IsSpeakerListPlacementPending() ? "1" : "0"));
  } else if (name == "IsReplyListPlacementPending") {
    Answer(std::string("ok ") + (e.IsReplyListPlacementPending() ? "1" : "0"));
  } else if (name == "ClearSpeakersAndRequests") {
    result(e.ClearSpeakersAndRequests());
  } else if (name == "GetChannelOccupant") {
    if (!number(2, a)) return;
    std::uint32_t occupant = 0;
    std::int32_t kind = 0;
    if (e.GetChannelOccupant(Narrow(a), occupant, kind))
      Answer("ok " + std::to_string(occupant) + " " + std::to_string(kind));
    else
      Answer("refused");
  } else if (name == "SendUnitKey") {
    // && stops at the first bad argument, so a line with two bad ones still gets a single answer.
    if (unitArg(2, unit) && number(3, b)) {
      if (b < 0 || b > 255) return Answer("refused");
      result(e.SendUnitKey(unit, static_cast<std::uint8_t>(b)));
    }
  } else if (name == "ReadMuteLevels") {
    std::uint8_t levels[4] = {0, 0, 0, 0};
    if (e.ReadMuteLevels(levels))
      Answer("ok " + std::to_string(levels[0]) + " " + std::to_string(levels[1]) + " " + std::to_string(levels[2]) +
             " " + std::to_string(levels[3]));
    else
      Answer("refused");
  } else if (name == "ClearUnitRequestAsync") {
    if (unitArg(2, unit)) result(e.ClearUnitRequestAsync(unit));
  } else if (name == "ReleaseChannel") {
    if (number(2, a)) result(e.ReleaseChannel(Narrow(a)));
  } else if (name == "ClearPlatformSpeaker") {
    result(e.ClearPlatformSpeaker());
  } else if (name == "RequestSpeakerListTurn" || name == "RequestReplyListTurn") {
    if (!number(2, a) || !number(3, b)) return;
    // Any number other than 0 asks for the platform.
    const bool platform = b != 0;
    result(name == "RequestSpeakerListTurn" ? e.RequestSpeakerListTurn(Narrow(a), platform)
                                            : e.RequestReplyListTurn(Narrow(a), platform));
  } else if (name == "MarkSpeakerListChanged") {
    e.MarkSpeakerListChanged();
    Answer("ok");
  } else if (name == "MarkReplyListChanged") {
    e.MarkReplyListChanged();
    Answer("ok");
  } else if (name == "ClearGroupTimes") {
    e.ClearGroupTimes();
    Answer("ok");
  } else if (name == "AddGroupTime" || name == "AdjustGroupTime") {
    if (w.size() < 4 || !number(w.size() - 1, a)) return Answer("error " + name + " ORGANISATION NUMBER");
    // The name may have several words because the number is the last word: "call AddGroupTime
    // Green Party 60" gives "Green Party" and 60.
    const std::string organisation = Join(w, 2, w.size() - 1);
    result(name == "AddGroupTime" ? e.AddGroupTime(organisation, Narrow(a))
                                  : e.AdjustGroupTime(organisation, Narrow(a)));
  } else if (name == "GetGroupTimeLeft") {
    // With no number behind it, the rest of the line is the organisation's name.
    Answer("ok " + std::to_string(e.GetGroupTimeLeft(Join(w, 2, w.size()))));
  } else if (name == "GetSpeakingTimesLeft") {
    SpeakingTimeLeft channels[3];
    SpeakingTimeLeft platform;
    e.GetSpeakingTimesLeft(channels, platform);
    std::string text = "ok";
    // Speaking time and group time follow in pairs, three channels first and the platform last,
    // eight numbers in all.
    for (const SpeakingTimeLeft& c : channels) text += " " + std::to_string(c.speaking) + " " + std::to_string(c.group);
    Answer(text + " " + std::to_string(platform.speaking) + " " + std::to_string(platform.group));
  } else if (name == "GetChannelStatus") {
    std::uint8_t status[10];
    e.GetChannelStatus(status);
    std::string text = "ok";
    // to_string widens the byte to an int, so it prints as a number; appending s itself would add
    // a raw character.
    for (std::uint8_t s : status) text += " " + std::to_string(s);
    Answer(text);
  } else if (name == "BeginRollCall") {
    e.BeginRollCall();
    Answer("ok");
  } else if (name == "EndRollCall") {
    e.EndRollCall();
    Answer("ok");
  } else if (name == "SetUnitTestActive") {
    bool f = false;
    if (w.size() != 3 || !Flag(w[2], f)) return Answer("error SetUnitTestActive 0|1");
    e.SetUnitTestActive(f);
    Answer("ok");
  } else if (!VoteCall(w)) {
    // Reached when VoteCall returns false, so it must do that for names it does not know, and
    // answer by itself for those it takes.
    Answer("error unknown operation '" + name + "'");
  }
}

}  // namespace harness
