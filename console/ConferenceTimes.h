#pragma once

// The times of the running conference, kept beside its delegate log so that
// the lists of a conference the program did not live to stop still tell when
// it began and until when the program is known to have run it. The start is
// written and synced once as the conference starts, before its first arrival
// is logged; the last moment the program was seen running is written again at
// each attendance change and each minute, by a worker of its own, so the main
// thread never waits on the disk for it. Whoever empties the log drops them
// with it. The times are kept only in an absolute folder (the open log's),
// never in the working directory.

#include <QDateTime>
#include <QTime>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace vandrel {

// The two files in the delegate log's folder.
inline constexpr const char* kConferenceStartFile = "DelegateLog.start";
inline constexpr const char* kConferenceLastSeenFile = "DelegateLog.seen";

struct ConferenceTimes {
  // The date and time the start was confirmed, and the start's time of day
  // as chosen (the time of the start's arrivals).
  QDateTime startStamp;
  QTime startTime;
  // The last moment the program was known to run the conference; the start
  // stamp when nothing later was kept.
  QDateTime lastSeen;
};

// The times kept in folder; nullopt without a start that can be read.
std::optional<ConferenceTimes> ReadConferenceTimes(const std::filesystem::path& folder);

// Writes the times of the running conference in the order they are handed
// over: the start at once, the rest on a thread started with the first of
// them. Seen and Forget only queue their values; a moment seen while an
// earlier one still waits replaces it.
class ConferenceTimesKeeper {
 public:
  ConferenceTimesKeeper();
  // Writes what is still queued, then ends the thread.
  ~ConferenceTimesKeeper();
  ConferenceTimesKeeper(const ConferenceTimesKeeper&) = delete;
  ConferenceTimesKeeper& operator=(const ConferenceTimesKeeper&) = delete;

  // A conference started: its start written into folder and synced before
  // this returns (the last moment seen is the start's until a later one
  // comes); what an earlier conference left there goes first. The error of
  // the write; a folder that is not absolute (none: no log) gets nothing,
  // nor any later moment of this conference.
  std::error_code Begin(const std::filesystem::path& folder, const QDateTime& startStamp, const QTime& startTime);
  // The program runs the conference at that moment; nothing before Begin.
  void Seen(const QDateTime& now);
  // The log was emptied: both files go from folder.
  void Forget(const std::filesystem::path& folder);

  // Waits until everything handed over is on disk; false after bound.
  bool WaitWritten(std::chrono::milliseconds bound);
  // The last write that failed (none: empty); the next one is tried anyway.
  std::error_code LastError() const;

 private:
  class Worker;
  struct Job {
    enum Kind { Seen, Forget } kind;
    std::filesystem::path folder;
    QDateTime stamp;
  };
  void Queue(Job job);
  // The worker's side: the next job (false once stopping with none left),
  // taken with the disk, and the end of one.
  bool Take(Job& job, std::unique_lock<std::mutex>& disk);
  void Done(const std::error_code& error);

  // Held by whoever writes: a start waits for the worker's write under way.
  std::mutex diskMutex_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::error_code lastError_;
  std::filesystem::path folder_;  // of the running conference; empty: none
  std::unique_ptr<Worker> worker_;
};

}  // namespace vandrel
