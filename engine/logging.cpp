/*
 * Queues event-log entries in a fixed ring under queueLock_ and has one writer thread turn them
 * into text lines for a file, a serial port and the console. Log filters and queues without
 * waiting for output; Pass later drains the ring, either when a batch is due or when a request
 * counter has moved. Flush and Restart raise such a counter and wait until the writer has copied
 * it back. Restart must run before entries are accepted, because it loads the settings, opens the
 * outputs and starts the writer. From then on only the writer touches the file and port, so they
 * need no lock.
 */
#include "engine/logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <cerrno>
#include <thread>

#include "engine/AppMessages.h"
#include "engine/Regstri.h"
#include "platform/os/FormatText.h"
#include "platform/os/KillPoint.h"
#include "platform/os/MainThread.h"
#include "platform/os/Paths.h"
#include "platform/os/SettingsBatch.h"
#include "platform/os/TemporaryFile.h"

namespace vandrel {

using namespace std::chrono_literals;

std::atomic<int> LogConsoleHandle{-1};
std::unique_ptr<loggingthread> EventLogger;

void OpenLogConsole() { LogConsoleHandle = STDERR_FILENO; }
// Only forgets the number: standard error belongs to the process and stays open. The handle is
// atomic because the writer loads it anew for each line while another thread may switch it.
void CloseLogConsole() { LogConsoleHandle = -1; }

// A category's toFile can still be stored as true while the category is switched off, so both
// flags must hold before a file is worth opening.
bool LogSettings::AnyToFile() const {
  for (const auto& c : categories)
    if (c.enabled && c.toFile) return true;
  return false;
}

bool LogSettings::AnyToSerialPort() const {
  for (const auto& c : categories)
    if (c.enabled && c.toSerialPort) return true;
  return false;
}

namespace {

// The locale's long time format without its time-zone part: the stamp is
// local time, and a zone name would only lengthen every line and file name.
QString LongTimeFormat(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString result;
  bool quoted = false;
  for (QChar c : format) {
    // In a Qt time format, text between single quotes is literal, so a t in there must survive. A
    // doubled quote toggles twice and changes nothing. For example "HH:mm:ss t" loses its t here
    // and the trailing space in simplified(), leaving "HH:mm:ss".
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;
    result += c;
  }
  return result.simplified();
}

QDateTime LocalDateTime(std::chrono::system_clock::time_point time) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms);
}

// Characters that cannot stand in a file name here, or would be read as a
// folder separator where the folder is shared with other systems.
std::string FileNameSafe(std::string text) {
  for (char& c : text) {
    // Plain char may be signed, and then the bytes of a UTF-8 letter would be negative and count
    // as control characters. As unsigned they are 0x80 or more and pass unchanged. "3/14/25
    // 9:05:07" becomes "3-14-25 9_05_07".
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ':' || u < 0x20 || u == 0x7f)
      c = '_';
    else if (c == '/' || c == '\\')
      c = '-';
  }
  return text;
}

// write() may take only part of the text, so the loop goes on from the first unwritten byte. An
// interrupted call is retried; a result of zero counts as failure, since retrying it could loop
// forever. Empty text succeeds without a call.
void WriteAll(int fd, const std::string& text, bool& ok) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = true;
}

}  // namespace

loggingthread::loggingthread(CriticalSection& queueLock, Clock& clock)
    : Thread("loggingthread"), queueLock_(queueLock), clock_(clock) {}

// The writer uses this object's members, so it has to end before they are destroyed. The first
// wait keeps events running for up to 10 seconds; WaitFor then joins the thread. Closing again
// after Execute did so is harmless, because a closed file is marked by -1.
loggingthread::~loggingthread() {
  Terminate();
  if (Started()) WaitProcessingEvents([this] { return Finished(); }, nullptr, 10000ms);
  WaitFor();
  CloseOutputs();
}

// Each bound is the first code of the next category: 2999 is Attendance, 3000 is System. The last
// test is inclusive, so 4028 is CameraSystem and 4029 is None. Negative codes fall into
// Conference.
LogCategory loggingthread::CategoryOf(std::int32_t code) {
  if (code < 1000) return LogCategory::Conference;
  if (code < 2000) return LogCategory::Voting;
  if (code < 3000) return LogCategory::Attendance;
  if (code < 4000) return LogCategory::System;
  if (code <= 4028) return LogCategory::CameraSystem;
  return LogCategory::None;
}

bool loggingthread::Accept(const LogSettings& settings, std::int32_t code, bool detailed, bool& toFile,
                           bool& toSerialPort) {
  toFile = toSerialPort = false;
  LogCategory category = CategoryOf(code);
  // None has no element in the five-entry settings array, so it must return before the lookup.
  // Such entries are kept with both output flags false and can reach only the console.
  if (category == LogCategory::None) return true;
  const LogCategorySettings& c = settings[category];
  if (!c.enabled) return false;
  if (detailed && !c.detailed) return false;
  toFile = c.toFile;
  toSerialPort = c.toSerialPort;
  return true;
}

void loggingthread::Log(std::int32_t code, bool error, const std::string& text, bool detailed) {
  if (Terminated()) return;
  CriticalSectionGuard guard(queueLock_);
  if (!active_) return;
  bool toFile = false, toPort = false;
  if (!Accept(settings_, code, detailed, toFile, toPort)) return;
  // readIndex_ names the slot read last and writeIndex_ the slot filled last, so equal indices
  // mean empty. One slot stays unused to tell full from empty: with readIndex_ 0 and writeIndex_
  // 1023, next is 0 and the entry is dropped.
  int next = (writeIndex_ + 1) % kRingSize;
  if (next == readIndex_) return;  // full: the entry is dropped
  logentry& slot = ring_[next];
  slot.code = code;
  // Stamped when queued, so the delay until the next batch does not show in the log.
  slot.time = clock_.Now();
  slot.error = error;
  slot.toFile = toFile;
  slot.toSerialPort = toPort;
  slot.text = text;
  // Advanced last: should copying the text throw, the half-filled slot is never counted as an
  // entry.
  writeIndex_ = next;
}

LogSettings loggingthread::LoadSettings() {
  // A first start writes the defaults of all these values in one write.
  SettingsBatch batch(OpenedSettingsRegistry());
  LogSettings s;
  s.loggingEnabled = ReadRegistryBool(LoggingEnabledValueName, false);
  struct Names {
    LogCategory category;
    const char* enabled;
    const char* detailed;
    const char* toFile;
    const char* toPort;
  };
  // Each row carries its own category, so the order of the rows need not follow the enum.
  static const Names kNames[] = {
      {LogCategory::System, SystemLoggingEnabledValueName, SystemLoggingDetailedValueName, SystemLoggingToFileValueName,
       SystemLoggingToSerialPortValueName},
      {LogCategory::Conference, ConferenceLoggingEnabledValueName, ConferenceLoggingDetailedValueName,
       ConferenceLoggingToFileValueName, ConferenceLoggingToSerialPortValueName},
      {LogCategory::Voting, VotingLoggingEnabledValueName, VotingLoggingDetailedValueName, VotingLoggingToFileValueName,
       VotingLoggingToSerialPortValueName},
      {LogCategory::Attendance, AttendanceLoggingEnabledValueName, AttendanceLoggingDetailedValueName,
       AttendanceLoggingToFileValueName, AttendanceLoggingToSerialPortValueName},
      {LogCategory::CameraSystem, CameraSystemLoggingEnabledValueName, CameraSystemLoggingDetailedValueName,
       CameraSystemLoggingToFileValueName, CameraSystemLoggingToSerialPortValueName},
  };
  for (const Names& n : kNames) {
    LogCategorySettings& c = s[n.category];
    c.enabled = ReadRegistryBool(n.enabled, false);
    c.detailed = ReadRegistryBool(n.detailed, false);
    c.toFile = ReadRegistryBool(n.toFile, false);
    c.toSerialPort = ReadRegistryBool(n.toPort, false);
  }
  s.filePath = ReadRegistryString(LoggingToFilePathValueName, "");
  s.serialPortNumber = ReadRegistryInteger(LoggingToSerialPortNumberValueName, 1);
  s.logToConsole = ReadRegistryBool(LogToConsoleValueName, false);
  batch.Commit();
  return s;
}

std::string loggingthread::DateTimeText(std::chrono::system_clock::time_point time, const QLocale& locale) {
  QDateTime dt = LocalDateTime(time);
  QString text = ShortDateText(dt.date(), locale);
  // Only 00:00:00.000 counts as midnight; one millisecond later the time is printed.
  if (dt.time() != QTime(0, 0)) text += u' ' + locale.toString(dt.time(), LongTimeFormat(locale));
  return text.toStdString();
}

// Code 1200 with the error flag and text "Vote lost" gives "1200,", the stamp, then ",Error,Vote
// lost" and the line end. The text is copied as it is, without quoting.
std::string loggingthread::FormatLine(const logentry& entry, const QLocale& locale) {
  std::string line = std::to_string(entry.code);
  line += ',';
  line += DateTimeText(entry.time, locale);
  line += entry.error ? ",Error," : ",Normal,";
  line += entry.text;
  line += "\r\n";
  return line;
}

// Unlike DateTimeText, the stamp holds the time even at midnight. Attempt 1 adds no number,
// attempt 2 adds " (2)". An empty folder yields a bare relative name, which OpenLogFile avoids by
// putting in the default folder first.
std::filesystem::path loggingthread::LogFileName(const std::string& folder, std::chrono::system_clock::time_point time,
                                                 const QLocale& locale, int attempt) {
  QDateTime dt = LocalDateTime(time);
  std::string stamp = ShortDateText(dt.date(), locale).toStdString() + " " +
                      locale.toString(dt.time(), LongTimeFormat(locale)).toStdString();
  std::string name = "Vandrel Control " + FileNameSafe(stamp);
  if (attempt > 1) name += " (" + std::to_string(attempt) + ")";
  name += ".log";
  std::filesystem::path base = paths::FromStoredPath(folder);
  return base.empty() ? std::filesystem::path(name) : base / name;
}

std::filesystem::path loggingthread::DefaultLogFolder() {
  return paths::CommonDataFolder() / "Vandrel" / "QVDB3" / "Logs";
}

std::filesystem::path loggingthread::CurrentLogFile() const {
  CriticalSectionGuard guard(queueLock_);
  return currentFile_;
}

bool loggingthread::Active() const {
  CriticalSectionGuard guard(queueLock_);
  return active_;
}

bool loggingthread::WaitForWriter(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  return WaitProcessingEvents(done, this, bound) == WaitResult::Done;
}

// Each caller waits for its own number or a higher one, so one pass can serve several: with
// requests 5 and 6 raised, the writer stores 6 and both return. Without a running writer nothing
// is pending, and the answer is true at once.
bool loggingthread::Flush(std::chrono::milliseconds bound) {
  if (!Started() || Finished()) return true;
  std::uint64_t request = flushRequest_.fetch_add(1) + 1;
  return WaitForWriter([&] { return flushDone_.load() >= request; }, bound);
}

bool loggingthread::Restart() {
  if (Terminated()) return false;
  bool ok = true;
  if (Started()) ok = Flush();  // pending entries go to the old outputs
  {
    CriticalSectionGuard guard(queueLock_);
    // From here Log drops entries until the new settings are in place. Entries that slipped in
    // after the flush are still written to the old outputs by ApplySettings.
    active_ = false;
  }
  LogSettings fresh = LoadSettings();
  if (!Started()) {
    // No writer yet: nothing is open, and with logging on the outputs are
    // opened here before the writer starts and takes them over.
    {
      CriticalSectionGuard guard(queueLock_);
      pending_ = fresh;
    }
    // Runs on the caller's thread, which is allowed only because no writer exists yet. It takes
    // queueLock_ itself, so the guard above is released first.
    if (fresh.loggingEnabled) ApplySettings();
    CriticalSectionGuard guard(queueLock_);
    settings_ = fresh;
    active_ = fresh.loggingEnabled;
    if (active_) Start();
    return true;
  }
  std::uint64_t request;
  {
    CriticalSectionGuard guard(queueLock_);
    pending_ = fresh;
    // Raised after pending_ is set, so a writer that sees the new number also finds the new
    // settings.
    request = applyRequest_.fetch_add(1) + 1;
  }
  // The wait stands left of && so that it takes place even when the flush timed out. Together the
  // two waits can last about 10 seconds.
  ok = WaitForWriter([&] { return applyDone_.load() >= request; }, 5000ms) && ok;
  CriticalSectionGuard guard(queueLock_);
  settings_ = fresh;
  active_ = fresh.loggingEnabled && !Terminated();
  return ok;
}

void loggingthread::Execute() {
  while (!Terminated()) {
    Pass();
    SleepFor(10ms);
  }
  // Entries still in the ring at termination are written before the outputs close.
  WriteEntries();
  CloseOutputs();
}

void loggingthread::Pass() {
  // The counter is read before the work and that same value is stored afterwards. A request raised
  // in between stays unequal and is served by the next pass, never marked done too early.
  std::uint64_t apply = applyRequest_.load();
  if (apply != applyDone_.load()) {
    ApplySettings();
    applyDone_.store(apply);
  }
  std::uint64_t flush = flushRequest_.load();
  // batched_ makes the first pass due at once, as lastBatchTick_ holds no real time before it.
  bool due = !batched_ || clock_.TickCount() - lastBatchTick_ >= kBatchIntervalMs;
  if (flush != flushDone_.load() || due) {
    WriteEntries();
    batched_ = true;
    lastBatchTick_ = clock_.TickCount();
    flushDone_.store(flush);
  }
}

void loggingthread::ApplySettings() {
  // Pending entries were accepted for the old outputs, so they are drained and the outputs closed
  // before outputSettings_ is replaced.
  WriteEntries();
  CloseOutputs();
  {
    CriticalSectionGuard guard(queueLock_);
    outputSettings_ = pending_;
    currentFile_.clear();
  }
  // Clearing both flags lets each restart report a failure anew. A port that fails to open does
  // not keep the file from being opened.
  fileFailureReported_ = false;
  portFailureReported_ = false;
  if (!outputSettings_.loggingEnabled) return;
  if (!OpenLogPort()) ReportPortFailure();
  if (!OpenLogFile()) ReportFileFailure();
}

bool loggingthread::OpenLogFile() {
  if (fileFd_ >= 0) {
    ::close(fileFd_);
    fileFd_ = -1;
  }
  if (!outputSettings_.AnyToFile()) return true;
  // Without a folder of the operator's the files go to the program's own,
  // never into whatever the working directory is.
  std::string folder = outputSettings_.filePath;
  // The converted path is tested, not the stored text, because LogFileName builds on the converted
  // one.
  if (paths::FromStoredPath(folder).empty()) {
    const std::filesystem::path own = DefaultLogFolder();
    std::error_code error;
    if (!paths::CreateFolder(own, error)) return false;
    folder = own.string();
  }
  const auto now = clock_.Now();
  const QLocale locale;
  // A second start within the same second gets a numbered name.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::filesystem::path path = LogFileName(folder, now, locale, attempt);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kDataFileMode);
    if (fd >= 0) {
      fileFd_ = fd;
      // fileFd_ is the writer's own, but CurrentLogFile reads currentFile_ from other threads,
      // hence the lock. The path stays set even if a later write fails and closes the file.
      CriticalSectionGuard guard(queueLock_);
      currentFile_ = path;
      return true;
    }
    // O_EXCL makes open() refuse an existing file, so no earlier log is overwritten. Only that
    // refusal leads to the next number; other errors, such as a missing folder, would recur under
    // each name.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool loggingthread::OpenLogPort() {
  port_.Close();
  // No category wanting the port is success, not failure, so no notice is posted.
  if (!outputSettings_.AnyToSerialPort()) return true;
  SerialLineSettings line;  // 9600 baud, 8 data bits, no parity, one stop bit
  if (!port_.Open(outputSettings_.serialPortNumber, line)) {
    port_.Close();
    return false;
  }
  port_.Purge(true, true);
  return true;
}

void loggingthread::CloseOutputs() {
  if (fileFd_ >= 0) {
    ::fdatasync(fileFd_);
    ::close(fileFd_);
    fileFd_ = -1;
  }
  port_.Close();
}

void loggingthread::ReportFileFailure() {
  if (fileFailureReported_) return;
  fileFailureReported_ = true;
  PostAppMessage(WM_LOG_FILE_FAILED, 0, 0);
}

void loggingthread::ReportPortFailure() {
  if (portFailureReported_) return;
  portFailureReported_ = true;
  PostAppMessage(WM_LOG_PORT_FAILED, 0, 0);
}

bool loggingthread::WriteToPort(const std::string& line) {
  // At 9600 baud a line takes a fraction of a second; a port that takes no
  // bytes for this long is stuck.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = port_.Write(reinterpret_cast<const std::uint8_t*>(line.data()) + done, line.size() - done);
    if (n < 0) return false;
    // Zero means the port has no room at the moment; the short sleep keeps the retry from
    // spinning. A negative result ends the attempt at once.
    if (n == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(2ms);
      continue;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The lock is held only while one entry is moved out of the ring. Formatting and output happen
// outside it, so a slow port or disk does not hold up threads calling Log.
void loggingthread::WriteEntries() {
  bool any = false;
  const QLocale locale;
  for (;;) {
    logentry entry;
    {
      CriticalSectionGuard guard(queueLock_);
      if (readIndex_ == writeIndex_) break;
      readIndex_ = (readIndex_ + 1) % kRingSize;
      entry = std::move(ring_[readIndex_]);
    }
    any = true;
    const std::string line = FormatLine(entry, locale);
    // A failed output is reported once and left closed until the next restart,
    // so one broken disk or cable does not raise a notice per line.
    if (entry.toSerialPort && port_.IsOpen() && !WriteToPort(line)) {
      port_.Close();
      ReportPortFailure();
    }
    if (entry.toFile && fileFd_ >= 0) {
      bool ok = false;
      WriteAll(fileFd_, line, ok);
      VANDREL_KILL_POINT("event-log.line-written");
      if (!ok) {
        ::close(fileFd_);
        // With -1 here, the rest of the batch skips the file while the port and console still get
        // their lines.
        fileFd_ = -1;
        ReportFileFailure();
      }
    }
    int console = LogConsoleHandle.load();
    if (console >= 0) {
      // A console failure is neither reported nor remembered; the next line simply tries again.
      bool ignored = false;
      WriteAll(console, line, ignored);
    }
  }
  // Synced once per batch, since doing it for each line would be slow, and not at all when nothing
  // was taken from the ring. Some write errors surface only here, so a failed sync closes the file
  // like a failed write.
  if (any && fileFd_ >= 0 && ::fdatasync(fileFd_) != 0) {
    ::close(fileFd_);
    fileFd_ = -1;
    ReportFileFailure();
  }
}

}  // namespace vandrel
