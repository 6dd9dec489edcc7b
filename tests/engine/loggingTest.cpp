/*
 * Runs the event log against real outputs (a file, a pseudo terminal and a pipe as the console)
 * and compares what arrives with the entries sent. Settings go into a registry file first; Restart
 * takes them over, Log queues entries in a ring, and the writer empties it when the clock makes a
 * batch due, on Flush, on Restart or when the logger ends. The clock moves only when a test
 * advances it, so batches and time stamps are predictable. Output failures come back as messages
 * posted to the application object, where a recorder collects them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/AppMessages.h"
#include "engine/Regstri.h"
#include "engine/logging.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/KillPoint.h"
#include "platform/os/MainThread.h"
#include "platform/os/PseudoTerminal.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Entry = loggingthread::logentry;

// Goes through QDateTime's local time, so the result is the instant at which this machine's own
// clock shows the given hour. Expected texts such as 08:59:12 then hold in any time zone.
std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s) {
  return std::chrono::system_clock::time_point{
      std::chrono::milliseconds(QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toMSecsSinceEpoch())};
}

// Splits on CR LF alone: a bare line feed inside an entry's text does not end a line. After the
// loop start stands behind the last line end, so an unterminated tail fails the expectation and is
// left out of the result.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

// The texts (last field) of the log lines.
std::vector<std::string> Texts(const std::string& content) {
  std::vector<std::string> texts;
  // Cuts after the last comma, so texts checked through this helper must hold no comma themselves:
  // "a, b" would come back as " b". A line without a comma is kept whole, because npos + 1 wraps
  // to 0.
  for (const std::string& line : SplitLines(content)) texts.push_back(line.substr(line.rfind(',') + 1));
  return texts;
}

void Pump(std::chrono::milliseconds time) {
  // The condition never holds, so only the time limit ends the wait. This is real time; the manual
  // clock does not move with it.
  WaitProcessingEvents([] { return false; }, nullptr, time);
}

// Collects the private messages posted to the application object.
class MessageRecorder : public QObject {
 public:
  // The filter watches without consuming: returning false lets the event go on to its receiver.
  // The type has to be checked before the cast, since the application object gets many other kinds
  // of event.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == AppMessageEvent::EventType())
      messages.push_back(static_cast<AppMessageEvent*>(event)->Message());
    return false;
  }
  std::vector<int> messages;
};

// Reads what arrives on a descriptor (a pty master or a pipe) without blocking.
class FdReader {
 public:
  // The descriptor is borrowed: the reader never closes it, and it has to stay open as long as the
  // reader is used.
  explicit FdReader(int fd) : fd_(fd) {}
  // Waits (bounded) until the text holds at least lines CR LF line ends.
  const std::string& WaitForLines(std::size_t lines, std::chrono::milliseconds bound = 5000ms) {
    // The text is kept between calls, so the line number asked for counts from the reader's
    // creation, not from this call. When the time runs out, what has arrived so far is returned,
    // and the caller's comparison reports the shortage.
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (Count() < lines && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      // The short poll step brings the loop back to its deadline even if nothing arrives.
      if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) text_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return text_;
  }
  const std::string& Drain() { return WaitForLines(SIZE_MAX, 100ms); }

 private:
  // Counts over the whole text and not over the latest read, so a CR LF split between two reads is
  // still found once its second half is there.
  std::size_t Count() const {
    std::size_t n = 0;
    for (std::size_t p = 0; (p = text_.find("\r\n", p)) != std::string::npos; p += 2) ++n;
    return n;
  }
  int fd_;
  std::string text_;
};

// Gives each test its own registry file, log folder and message recorder. A test stores its
// settings, calls Start, logs, and flushes before it reads an output, because the writer works on
// its own schedule.
class LoggingTest : public ::testing::Test {
 protected:
  LoggingTest() : clock_(5000, LocalTime(2026, 12, 12, 10, 20, 30)) {}

  void SetUp() override {
    root_ = test::MakeTempFolder("log");
    std::string error;
    // The registry has to be open before the first SetBool or WriteString, which go through
    // SettingsRegistry.
    ASSERT_TRUE(OpenSettingsRegistry(root_ / "QVControl.reg", error)) << error;
    folder_ = root_ / "logs";
    fs::create_directories(folder_);
    QCoreApplication::instance()->installEventFilter(&recorder_);
    SetBool(LoggingEnabledValueName, true);
    SettingsRegistry->WriteString(LoggingToFilePathValueName, folder_.string());
  }
  void TearDown() override {
    // The logger goes first: its end still writes pending entries, and the console closed below is
    // one of its outputs.
    logger_.reset();
    QCoreApplication::instance()->removeEventFilter(&recorder_);
    CloseLogConsole();
    CloseSettingsRegistry();
    ::unsetenv("VANDREL_PORT_COM7");
  }

  void SetBool(const std::string& name, bool value) { SettingsRegistry->WriteInteger(name, value ? 1 : 0); }
  // category: "System", "Conference", "Voting", "Attendance" or "CameraSystem".
  void Category(const std::string& category, bool toFile, bool toPort, bool detailed = false) {
    // The value names are the category plus a fixed ending: Category("Voting", false, true) stores
    // VotingLoggingToFile as 0 and VotingLoggingToSerialPort as 1. A running logger takes such
    // changes over at its next Restart.
    SetBool(category + "LoggingEnabled", true);
    SetBool(category + "LoggingDetailed", detailed);
    SetBool(category + "LoggingToFile", toFile);
    SetBool(category + "LoggingToSerialPort", toPort);
  }
  // The port is named through a link of the test's own: a closed pty's
  // number may be given to another process's pty at once, and a restart
  // must not find that one under the old name.
  void UsePty(PseudoTerminal& pty) {
    ASSERT_TRUE(pty.Open()) << pty.LastError();
    std::error_code ignored;
    // A test that calls this in a loop still has the link of the round before, and create_symlink
    // throws if the name exists. On the first call there is nothing to remove.
    fs::remove(PortLink(), ignored);
    fs::create_symlink(pty.SlavePath(), PortLink());
    ::setenv("VANDREL_PORT_COM7", PortLink().c_str(), 1);
    // The number has to match the 7 in the environment variable's name, which leads the port to
    // the link.
    SettingsRegistry->WriteInteger(LoggingToSerialPortNumberValueName, 7);
  }
  // Settings have to be stored before this call, as Restart reads them. With the first batch
  // flushed, later entries stay in the ring until the clock is advanced or a flush, a restart or
  // the logger's end writes them.
  loggingthread& Start() {
    logger_ = std::make_unique<loggingthread>(lock_, clock_);
    EXPECT_TRUE(logger_->Restart());
    EXPECT_TRUE(logger_->Flush());  // the first batch is written at once
    return *logger_;
  }
  fs::path PortLink() const { return root_ / "COM7"; }
  // Delivers the notices posted so far. The writer posts a notice before it
  // marks a flush or a restart done, so after those this sees all of them,
  // however late the main thread gets to run.
  void DeliverPostedNotices() { QCoreApplication::sendPostedEvents(); }
  // Follows the current file: after a Restart this reads the new one, so a test that needs the old
  // file has to keep its path beforehand.
  std::string LogText() { return test::ReadFileText(logger_->CurrentLogFile()); }
  int Count(int message) {
    return static_cast<int>(std::count(recorder_.messages.begin(), recorder_.messages.end(), message));
  }

  ManualClock clock_;
  // Clock and lock are handed to the logger, so they are declared before it and outlive it when
  // the members are destroyed in reverse order.
  CriticalSection lock_;
  fs::path root_;
  fs::path folder_;
  MessageRecorder recorder_;
  std::unique_ptr<loggingthread> logger_;
};

TEST(LoggingLineTest, LinesAndFileNamesFollowTheLocale) {
  // The locale is fixed here so that the expected texts do not depend on the machine's settings.
  const QLocale german(QLocale::German, QLocale::Germany);
  const auto morning = LocalTime(2014, 5, 28, 8, 59, 12);
  // The edge cases are a negative code, a text whose comma and line feed pass through unchanged,
  // and midnight, where the time is left out and the date stands alone.
  struct LineCase {
    Entry entry;
    const char* line;
  } lines[] = {
      {{1, morning, false, false, false, "Conference started"}, "1,28.05.2014 08:59:12,Normal,Conference started\r\n"},
      {{4006, morning, true, false, false, "VISCA Thread failed"},
       "4006,28.05.2014 08:59:12,Error,VISCA Thread failed\r\n"},
      {{-3, morning, false, false, false, "a, b\nc"}, "-3,28.05.2014 08:59:12,Normal,a, b\nc\r\n"},
      {{2, LocalTime(2014, 5, 29, 0, 0, 0), false, false, false, "Conference stopped"},
       "2,29.05.2014,Normal,Conference stopped\r\n"},
  };
  for (const auto& c : lines) EXPECT_EQ(loggingthread::FormatLine(c.entry, german), c.line);

  // Whatever the locale's date and time hold, the name stays one file inside the folder.
  const QLocale british(QLocale::English, QLocale::UnitedKingdom);
  const std::string dashed = "28-05-2014";  // the British short date, 28/05/2014, with its slashes made safe
  // The time's colons become underscores, 08:59:12 giving 08_59_12. Attempt 1 adds nothing,
  // attempt 2 adds " (2)". A trailing slash on the folder makes no difference, and a drive C: path
  // lands below the test's home folder.
  struct NameCase {
    std::string folder;
    QLocale locale;
    int attempt;
    fs::path expected;
  } names[] = {
      {"/srv/logs", german, 1, "/srv/logs/Vandrel Control 28.05.2014 08_59_12.log"},
      {"/srv/logs/", german, 1, "/srv/logs/Vandrel Control 28.05.2014 08_59_12.log"},
      {"/srv/logs", german, 2, "/srv/logs/Vandrel Control 28.05.2014 08_59_12 (2).log"},
      {"C:\\Logs\\", german, 1, test::TestRoot() / "home" / "Logs" / "Vandrel Control 28.05.2014 08_59_12.log"},
      {"/srv/logs", british, 1, "/srv/logs/Vandrel Control " + dashed + " 08_59_12.log"},
  };
  for (const auto& c : names) {
    fs::path name = loggingthread::LogFileName(c.folder, morning, c.locale, c.attempt);
    EXPECT_EQ(name, c.expected) << c.folder;
    EXPECT_EQ(name.filename().string().find_first_of(":/\\"), std::string::npos);
  }
}

TEST(LoggingFilterTest, CategoriesAndDetailDecideWhatIsKeptAndWhereItGoes) {
  // The four flags of a category are, in order: enabled, detailed entries kept, to file, to port.
  LogSettings s;
  s.loggingEnabled = true;
  s[LogCategory::Conference] = {true, false, true, false};
  s[LogCategory::Voting] = {true, true, false, true};
  s[LogCategory::Attendance] = {false, true, true, true};
  s[LogCategory::System] = {true, false, true, true};
  s[LogCategory::CameraSystem] = {true, true, true, false};
  // Codes below 1000, negative ones included, belong to Conference, 1000 to 1999 to Voting, 2000
  // to 2999 to Attendance, 3000 to 3999 to System and 4000 to 4028 to CameraSystem. From 4029 on
  // there is no category: the entry is kept, even a detailed one, but goes to neither file nor
  // port.
  struct Case {
    int code;
    bool detailed;
    bool kept;
    bool toFile;
    bool toPort;
  } cases[] = {
      {1, false, true, true, false},     {-5, false, true, true, false},     {999, true, false, false, false},
      {1000, false, true, false, true},  {1999, true, true, false, true},    {2000, false, false, false, false},
      {2999, true, false, false, false}, {3000, false, true, true, true},    {3999, true, false, false, false},
      {4000, false, true, true, false},  {4028, true, true, true, false},    {4029, false, true, false, false},
      {4029, true, true, false, false},  {99999, false, true, false, false},
  };
  for (const Case& c : cases) {
    // Both start as true, so an expected false shows that Accept really cleared the flag.
    bool toFile = true, toPort = true;
    EXPECT_EQ(loggingthread::Accept(s, c.code, c.detailed, toFile, toPort), c.kept) << c.code;
    // A dropped entry has no destination, so its two flags carry no meaning.
    if (!c.kept) continue;
    EXPECT_EQ(toFile, c.toFile) << c.code;
    EXPECT_EQ(toPort, c.toPort) << c.code;
  }
  EXPECT_EQ(loggingthread::CategoryOf(4028), LogCategory::CameraSystem);
  EXPECT_EQ(loggingthread::CategoryOf(4029), LogCategory::None);
}

TEST(LoggingSettingsTest, AFirstStartWritesTheLoggingDefaultsInOneWrite) {
  const fs::path file = test::MakeTempFolder("logsettings") / "QVControl.reg";
  std::string error;
  ASSERT_TRUE(OpenSettingsRegistry(file, error)) << error;
  // The writer asks the file-fault seam at each step of a write (the bytes,
  // the sync, the rename): a write of another file tells how many asks make
  // one write.
  int asks = 0, asksPerWrite = 0;
  const fs::path probe = file.parent_path() / "probe";
  SetFileFaultHook([&](const fs::path& target) {
    if (target == file) ++asks;
    if (target == probe) ++asksPerWrite;
    return FileFault::None;
  });
  // A false result means success here; the probe has to be written completely for its count to
  // serve as the measure.
  ASSERT_FALSE(WriteFileAtomically(probe, "probe"));
  ASSERT_GT(asksPerWrite, 0);
  // Turns asks into whole writes. If the probe took 3 asks, 24 values stored one at a time would
  // give 72 asks and thus 24 writes, while one common write gives 3 asks and 1.
  auto writes = [&] { return asks / asksPerWrite; };
  LogSettings settings = loggingthread::LoadSettings();
  SetFileFaultHook({});
  EXPECT_EQ(writes(), 1);
  EXPECT_FALSE(settings.loggingEnabled);
  EXPECT_EQ(settings.serialPortNumber, 1);
  EXPECT_EQ(SettingsRegistry->GetValueNames().size(), 24u);  // the 24 values of the event log
  EXPECT_EQ(SettingsRegistry->ReadInteger(LoggingToSerialPortNumberValueName), 1);
  EXPECT_EQ(loggingthread::LoadSettings().serialPortNumber, 1);
  EXPECT_EQ(writes(), 1) << "values that exist are not written again";
  CloseSettingsRegistry();
}

TEST_F(LoggingTest, EachEntryReachesItsOutputs) {
  PseudoTerminal pty;
  UsePty(pty);
  int console[2];
  // A non-blocking pipe keeps a full buffer from stalling the writer and an empty one from
  // stalling the reader.
  ASSERT_EQ(::pipe2(console, O_CLOEXEC | O_NONBLOCK), 0);
  LogConsoleHandle = console[1];
  Category("Conference", true, false);
  Category("Voting", false, true);
  Category("System", true, true);
  Start();
  // The third argument marks an error and the optional last one a detailed entry. Category left
  // detail off for System, so entry 3002 is dropped, and 2001 is dropped because Attendance was
  // never enabled.
  logger_->Log(1, false, "conference");
  logger_->Log(1001, false, "voting");
  logger_->Log(3001, true, "system");
  logger_->Log(2001, false, "attendance is off");
  logger_->Log(3002, false, "detail is off", true);
  logger_->Log(4029, false, "beyond the categories");
  ASSERT_TRUE(logger_->Flush());

  FdReader port(pty.MasterFd()), con(console[0]);
  EXPECT_EQ(Texts(LogText()), (std::vector<std::string>{"conference", "system"}));
  EXPECT_EQ(Texts(port.WaitForLines(2)), (std::vector<std::string>{"voting", "system"}));
  // The console gets the entries that pass the filter, whatever their other outputs: six were
  // logged, two dropped, four remain. Code 4029 shows up here alone.
  EXPECT_EQ(Texts(con.WaitForLines(4)),
            (std::vector<std::string>{"conference", "voting", "system", "beyond the categories"}));
  // The clock has not moved since the entries were logged, so its present time is also their time
  // stamp.
  const std::string stamp = loggingthread::DateTimeText(clock_.Now(), QLocale());
  EXPECT_EQ(SplitLines(LogText())[1], "3001," + stamp + ",Error,system");
  EXPECT_EQ(logger_->CurrentLogFile().parent_path(), folder_) << "the folder had no trailing separator";
  EXPECT_TRUE(recorder_.messages.empty());
  CloseLogConsole();
  ::close(console[0]);
  ::close(console[1]);
}

TEST_F(LoggingTest, WithoutAFolderTheFilesGoToTheProgramsOwnLogFolderNotTheWorkingDirectory) {
  const fs::path working = test::MakeTempFolder("log-cwd");
  const fs::path before = fs::current_path();
  // Done before the start, so that a log path taken as relative would leave its file in this empty
  // folder.
  fs::current_path(working);
  // Replaces the folder that SetUp stored.
  SettingsRegistry->WriteString(LoggingToFilePathValueName, "");
  Category("System", true, false);
  Start();
  logger_->Log(3001, false, "kept where the program keeps its logs");
  ASSERT_TRUE(logger_->Flush());
  fs::current_path(before);
  const fs::path own = fs::path(std::getenv("XDG_DATA_HOME")) / "Vandrel" / "QVDB3" / "Logs";
  EXPECT_EQ(loggingthread::DefaultLogFolder(), own);
  EXPECT_EQ(logger_->CurrentLogFile().parent_path(), own);
  EXPECT_EQ(Texts(LogText()), std::vector<std::string>{"kept where the program keeps its logs"});
  EXPECT_TRUE(fs::is_empty(working)) << "nothing in the working directory";
}

TEST_F(LoggingTest, BatchesEveryTwoSecondsOrOnRequest) {
  Category("System", true, false);
  Start();
  logger_->Log(3000, false, "first");
  Pump(150ms);
  EXPECT_EQ(LogText(), "") << "no batch is due yet";
  // The interval runs from the batch Start flushed: 1999 ms is just short of it, and the 1 ms
  // added below completes the 2000. The real-time pumps give the writer thread the chance to write
  // too early, if it were going to.
  clock_.Advance(1999ms);
  Pump(150ms);
  EXPECT_EQ(LogText(), "");
  clock_.Advance(1ms);
  // The writer runs in its own thread, so the due batch reaches the file a little after the clock
  // has moved.
  WaitProcessingEvents([&] { return !LogText().empty(); }, nullptr, 5000ms);
  EXPECT_EQ(Texts(LogText()), std::vector<std::string>{"first"});
  logger_->Log(3000, false, "second");
  EXPECT_TRUE(logger_->Flush());
  EXPECT_EQ(Texts(LogText()), (std::vector<std::string>{"first", "second"}));
}

TEST_F(LoggingTest, TheRingHoldsAtMost1023PendingEntries) {
  Category("System", true, false);
  Start();
  // Logs one entry more than fits. The clock stands still, so no batch makes room meanwhile:
  // entries 0 to 1022 stay and the newest, 1023, is dropped rather than the oldest overwritten.
  for (int i = 0; i < loggingthread::kRingSize; ++i) logger_->Log(3000, false, std::to_string(i));
  ASSERT_TRUE(logger_->Flush());
  auto texts = Texts(LogText());
  ASSERT_EQ(texts.size(), 1023u);
  EXPECT_EQ(texts.front(), "0");
  EXPECT_EQ(texts.back(), "1022");
  // A ring that has been full has to take entries again once a flush has emptied it.
  logger_->Log(3000, false, "after the batch");
  ASSERT_TRUE(logger_->Flush());
  EXPECT_EQ(Texts(LogText()).back(), "after the batch");
}

TEST_F(LoggingTest, RestartDrainsPendingEntriesToTheOldOutputsFirst) {
  Category("System", true, false);
  Start();
  const fs::path first = logger_->CurrentLogFile();
  logger_->Log(3000, false, "pending one");
  logger_->Log(3000, false, "pending two");
  const fs::path moved = root_ / "moved";
  fs::create_directories(moved);
  // The new folder is already stored while two entries are pending; they still belong to the file
  // that was open when they were logged. The trailing slash must not change the resulting folder.
  SettingsRegistry->WriteString(LoggingToFilePathValueName, moved.string() + "/");
  ASSERT_TRUE(logger_->Restart());
  EXPECT_EQ(Texts(test::ReadFileText(first)), (std::vector<std::string>{"pending one", "pending two"}));
  EXPECT_EQ(logger_->CurrentLogFile().parent_path(), moved);
  logger_->Log(3000, false, "new");
  ASSERT_TRUE(logger_->Flush());
  EXPECT_EQ(Texts(LogText()), std::vector<std::string>{"new"});
  EXPECT_EQ(Texts(test::ReadFileText(first)).size(), 2u);

  // A restart within the same second starts a file of its own.
  const fs::path second = logger_->CurrentLogFile();
  // The clock has not moved, so the plain name for this second is already taken and the new file
  // needs another one.
  ASSERT_TRUE(logger_->Restart());
  EXPECT_NE(logger_->CurrentLogFile(), second);
  EXPECT_TRUE(fs::exists(second));
  EXPECT_TRUE(fs::exists(logger_->CurrentLogFile()));
  EXPECT_TRUE(recorder_.messages.empty());
}

TEST_F(LoggingTest, LoggingOffQueuesNothingAndOpensNothing) {
  SetBool(LoggingEnabledValueName, false);
  Category("System", true, false);
  // Built by hand because Start would also flush, and the state straight after Restart is what
  // counts here.
  logger_ = std::make_unique<loggingthread>(lock_, clock_);
  EXPECT_TRUE(logger_->Restart());
  logger_->Log(3000, false, "dropped");
  EXPECT_FALSE(logger_->Active());
  EXPECT_FALSE(logger_->Started());
  EXPECT_TRUE(logger_->CurrentLogFile().empty());
  EXPECT_TRUE(fs::is_empty(folder_));
  // Its settings were written with their defaults by the first load.
  EXPECT_EQ(SettingsRegistry->ReadInteger(LoggingToSerialPortNumberValueName), 1);
  EXPECT_EQ(SettingsRegistry->ReadInteger(CameraSystemLoggingToSerialPortValueName), 0);

  // Switching logging off again after it ran closes the file and drops entries.
  SetBool(LoggingEnabledValueName, true);
  ASSERT_TRUE(logger_->Restart());
  const fs::path file = logger_->CurrentLogFile();
  logger_->Log(3000, false, "kept");
  // Storing the value alone does not stop the logger; the Restart below does, after writing "kept"
  // to the old file.
  SetBool(LoggingEnabledValueName, false);
  ASSERT_TRUE(logger_->Restart());
  logger_->Log(3000, false, "dropped too");
  // With logging off there is nothing to write, and Flush still reports success.
  EXPECT_TRUE(logger_->Flush());
  EXPECT_EQ(Texts(test::ReadFileText(file)), std::vector<std::string>{"kept"});
}

TEST_F(LoggingTest, EndingWritesWhatIsPending) {
  Category("System", true, false);
  Start();
  // The path is taken now because logger_ is null after the reset and can no longer be asked.
  const fs::path file = logger_->CurrentLogFile();
  logger_->Log(3000, false, "last words");
  logger_.reset();
  EXPECT_EQ(Texts(test::ReadFileText(file)), std::vector<std::string>{"last words"});
}

TEST_F(LoggingTest, AFailingOutputIsReportedOnceAndTheOthersGoOn) {
  struct Case {
    const char* what;
    bool breakFile;     // the folder cannot hold files
    bool missingPort;   // the port does not exist
    bool portVanishes;  // the peer goes away after the first batch
    int message;
  } cases[] = {
      {"unwritable folder", true, false, false, WM_LOG_FILE_FAILED},
      {"missing port", false, true, false, WM_LOG_PORT_FAILED},
      {"port vanishes", false, false, true, WM_LOG_PORT_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The notices are counted per case, so those of the case before have to go.
    recorder_.messages.clear();
    PseudoTerminal pty;
    UsePty(pty);
    // Overrides the name UsePty has just set, so the port number leads to a path that does not
    // exist.
    if (c.missingPort) ::setenv("VANDREL_PORT_COM7", (root_ / "no-such-tty").c_str(), 1);
    fs::path folder = folder_;
    if (c.breakFile) {
      // A plain file stands where a parent folder is needed, so the log folder can neither be
      // found nor created.
      test::WriteFileText(root_ / "plain", "x");
      folder = root_ / "plain" / "logs";
    }
    SettingsRegistry->WriteString(LoggingToFilePathValueName, folder.string());
    Category("System", true, true);
    Start();
    FdReader port(pty.MasterFd());
    for (int batch = 0; batch < 3; ++batch) {
      for (int i = 0; i < 4; ++i) logger_->Log(3000, false, "line " + std::to_string(batch * 4 + i));
      ASSERT_TRUE(logger_->Flush());
      if (batch == 0 && c.portVanishes) {
        // Reads the first batch before the terminal is closed, so the peer vanishes only after a
        // batch has got through.
        port.WaitForLines(4);
        pty.Close();
        // Without the link the restart further down cannot open the port either, so the failure
        // persists.
        fs::remove(PortLink());
      }
    }
    DeliverPostedNotices();
    EXPECT_EQ(Count(c.message), 1) << "one notice per restart, not one per line";
    EXPECT_EQ(recorder_.messages.size(), 1u);
    if (c.breakFile) {
      EXPECT_TRUE(logger_->CurrentLogFile().empty());
      // The reader has had no call before in this case; its 12 lines are the three batches of
      // four.
      EXPECT_EQ(Texts(port.WaitForLines(12)).size(), 12u) << "the port goes on";
    } else {
      EXPECT_EQ(Texts(LogText()).size(), 12u) << "the file goes on";
    }
    // A restart reports a failure that persists once more.
    ASSERT_TRUE(logger_->Restart());
    logger_->Log(3000, false, "after restart");
    ASSERT_TRUE(logger_->Flush());
    DeliverPostedNotices();
    // The recorder was not cleared in between: one notice from the first start and one from this
    // restart.
    EXPECT_EQ(Count(c.message), 2);
    // Ends the writer before the terminal goes out of scope and the next case points the port
    // elsewhere.
    logger_.reset();
  }
}

// The writer killed between two lines of a batch (a child killed with
// SIGKILL): the file holds whole lines only, and the next start writes a file
// of its own beside it.
TEST_F(LoggingTest, AKilledWriterLeavesWholeLinesAndTheNextStartANewFile) {
  Category("System", true, false);
  // The block runs in a child process, so the kill point and the logger started there do not exist
  // in the parent. The #3 lets the child die at the third written line out of six. Reaching
  // _exit(0) would mean the kill point never fired, and the test fails because no SIGKILL was
  // seen.
  EXPECT_EXIT(
      {
        ::setenv("VANDREL_KILL_POINT", "event-log.line-written#3", 1);
        ReadKillPointsFromEnvironment();
        Start();
        for (int i = 1; i <= 6; ++i) logger_->Log(3000 + i, false, "line " + std::to_string(i));
        logger_->Flush();
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "kill point event-log.line-written");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder_)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string killed = test::ReadFileText(files[0]);
  EXPECT_EQ(Texts(killed), (std::vector<std::string>{"line 1", "line 2", "line 3"}));

  Start();
  logger_->Log(3001, false, "after the restart");
  ASSERT_TRUE(logger_->Flush());
  // The parent's clock shows the same second as the child's did, so the killed writer's file
  // already holds the plain name.
  EXPECT_NE(logger_->CurrentLogFile(), files[0]);
  EXPECT_EQ(Texts(LogText()), (std::vector<std::string>{"after the restart"}));
  // Compared with the content read before the new start, which shows that the old file was neither
  // continued nor rewritten.
  EXPECT_EQ(test::ReadFileText(files[0]), killed);
}

}  // namespace
}  // namespace vandrel
