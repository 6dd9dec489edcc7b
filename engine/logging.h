#pragma once

// loggingthread: the event log writer and its settings.

#include <QLocale>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/Clock.h"
#include "platform/os/CriticalSection.h"
#include "platform/os/SerialPort.h"
#include "platform/os/Thread.h"

namespace vandrel {

// The console output of the event log: a file descriptor, or -1 for none. The
// main window opens it (the process's standard error) when logging and the
// console are both switched on; the writer writes every line to it.
extern std::atomic<int> LogConsoleHandle;
void OpenLogConsole();
void CloseLogConsole();

// The event categories, by event code.
enum class LogCategory { Conference = 0, Voting, Attendance, System, CameraSystem, None };

struct LogCategorySettings {
  bool enabled = false;
  bool detailed = false;
  bool toFile = false;
  bool toSerialPort = false;
};

struct LogSettings {
  bool loggingEnabled = false;
  std::array<LogCategorySettings, 5> categories{};  // indexed by LogCategory
  std::string filePath;                             // the log folder, as stored
  std::int32_t serialPortNumber = 1;
  bool logToConsole = false;

  LogCategorySettings& operator[](LogCategory c) { return categories[static_cast<int>(c)]; }
  const LogCategorySettings& operator[](LogCategory c) const { return categories[static_cast<int>(c)]; }
  bool AnyToFile() const;
  bool AnyToSerialPort() const;
};

// The event log writer. Any thread queues entries with Log(); the writer thread
// writes them in batches, every 2 seconds or when a flush is asked, to the log
// file, the serial port and the console. The outputs belong to the writer
// thread alone: a restart hands it the new settings and waits until it has
// written what was pending to the old outputs, closed them and opened the new
// ones.
class loggingthread : public Thread {
 public:
  struct logentry {
    std::int32_t code = 0;
    std::chrono::system_clock::time_point time;
    bool error = false;
    bool toSerialPort = false;
    bool toFile = false;
    std::string text;
  };

  static constexpr int kRingSize = 1024;  // at most kRingSize - 1 entries wait
  static constexpr std::uint32_t kBatchIntervalMs = 2000;

  // queueLock guards the entry ring (the program's LogQueueLock).
  explicit loggingthread(CriticalSection& queueLock, Clock& clock = SystemClock::Instance());
  ~loggingthread() override;  // writes what is pending, then ends the writer

  // Any thread: queues one entry, or drops it (logging off, category off,
  // detailed entry of a category without detail, ring full).
  void Log(std::int32_t code, bool error, const std::string& text, bool detailed = false);

  // Main thread: applies the current registry settings. Pending entries go to
  // the old outputs first; then the outputs are closed, the settings reloaded
  // and the outputs reopened. An output that cannot be opened posts its
  // failure notice once. Returns false when the writer did not answer in time.
  bool Restart();

  // Writes every pending entry now and waits (bounded) until it is done.
  bool Flush(std::chrono::milliseconds bound = std::chrono::milliseconds(5000));

  // Reads the log settings with the read-or-write-default helpers (main thread).
  static LogSettings LoadSettings();

  // Category of an event code; codes from 4029 on belong to none.
  static LogCategory CategoryOf(std::int32_t code);
  // Whether an entry is kept under settings, and the outputs it goes to.
  static bool Accept(const LogSettings& settings, std::int32_t code, bool detailed, bool& toFile, bool& toSerialPort);

  // "code,date time,Normal|Error,text\r\n" with the date and time in the locale's
  // short date and long time (no time at exactly midnight).
  static std::string FormatLine(const logentry& entry, const QLocale& locale = QLocale());
  static std::string DateTimeText(std::chrono::system_clock::time_point time, const QLocale& locale);
  // The log file for a start at time: inside folder (a stored path), named
  // "Vandrel Control <short date> <long time>.log" with the characters that
  // cannot stand in a file name replaced. attempt > 1 adds " (attempt)".
  static std::filesystem::path LogFileName(const std::string& folder, std::chrono::system_clock::time_point time,
                                           const QLocale& locale, int attempt = 1);

  // Where the log files go when the settings name no folder: "Logs" in the
  // data root of the common application-data folder.
  static std::filesystem::path DefaultLogFolder();

  // The file the writer opened at the last restart (empty when none).
  std::filesystem::path CurrentLogFile() const;
  bool Active() const;

 protected:
  void Execute() override;

 private:
  void Pass();
  void WriteEntries();
  void ApplySettings();
  bool OpenLogFile();
  bool OpenLogPort();
  void CloseOutputs();
  void ReportFileFailure();
  void ReportPortFailure();
  bool WriteToPort(const std::string& line);
  bool WaitForWriter(const std::function<bool()>& done, std::chrono::milliseconds bound);

  CriticalSection& queueLock_;
  Clock& clock_;

  // Guarded by queueLock_.
  std::array<logentry, kRingSize> ring_;
  int writeIndex_ = 0;
  int readIndex_ = 0;
  bool active_ = false;  // entries are accepted
  LogSettings settings_;
  LogSettings pending_;  // handed to the writer by Restart
  std::filesystem::path currentFile_;

  // Requests to the writer: counters the requester raises and the writer
  // copies once it has served them.
  std::atomic<std::uint64_t> flushRequest_{0};
  std::atomic<std::uint64_t> flushDone_{0};
  std::atomic<std::uint64_t> applyRequest_{0};
  std::atomic<std::uint64_t> applyDone_{0};

  // The writer thread's own (before the writer starts: Restart's).
  LogSettings outputSettings_;
  int fileFd_ = -1;
  SerialPort port_;
  bool fileFailureReported_ = false;
  bool portFailureReported_ = false;
  bool batched_ = false;
  std::uint32_t lastBatchTick_ = 0;
};

// The program's event log, created by the main window.
extern std::unique_ptr<loggingthread> EventLogger;

}  // namespace vandrel
