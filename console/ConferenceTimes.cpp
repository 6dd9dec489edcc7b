#include "console/ConferenceTimes.h"

#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/os/AtomicFile.h"
#include "platform/os/Thread.h"

namespace vandrel {

namespace fs = std::filesystem;

namespace {

// Local date and time to the millisecond, as ISO 8601 without a zone.
QByteArray StampText(const QDateTime& stamp) { return stamp.toString(Qt::ISODateWithMs).toLatin1(); }

QDateTime ReadStamp(const QByteArray& text) {
  return QDateTime::fromString(QString::fromLatin1(text.trimmed()), Qt::ISODateWithMs);
}

std::error_code WriteText(const fs::path& file, const QByteArray& text) {
  return WriteFileAtomically(file, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// The start's stamp on the first line, its time of day on the second.
std::error_code WriteStart(const fs::path& folder, const QDateTime& stamp, const QTime& time) {
  return WriteText(folder / kConferenceStartFile,
                   StampText(stamp) + '\n' + time.toString(Qt::ISODateWithMs).toLatin1() + '\n');
}

}  // namespace

std::optional<ConferenceTimes> ReadConferenceTimes(const fs::path& folder) {
  std::string text;
  std::error_code error;
  if (!ReadWholeFile(folder / kConferenceStartFile, text, error)) return std::nullopt;
  // The start's stamp on the first line, its time of day on the second.
  const QList<QByteArray> lines = QByteArray::fromStdString(text).split('\n');
  ConferenceTimes times;
  times.startStamp = ReadStamp(lines.value(0));
  times.startTime = QTime::fromString(QString::fromLatin1(lines.value(1).trimmed()), Qt::ISODateWithMs);
  if (!times.startStamp.isValid() || !times.startTime.isValid()) return std::nullopt;
  times.lastSeen = times.startStamp;
  if (ReadWholeFile(folder / kConferenceLastSeenFile, text, error)) {
    const QDateTime seen = ReadStamp(QByteArray::fromStdString(text));
    if (seen.isValid() && seen > times.lastSeen) times.lastSeen = seen;
  }
  return times;
}

class ConferenceTimesKeeper::Worker : public Thread {
 public:
  explicit Worker(ConferenceTimesKeeper& keeper) : Thread("conference times"), keeper_(keeper) {}
  ~Worker() override { Stop(); }

 protected:
  void Execute() override {
    for (Job job{};;) {
      std::unique_lock<std::mutex> disk;
      if (!keeper_.Take(job, disk)) return;
      const std::error_code error = Write(job);
      disk.unlock();
      keeper_.Done(error);
    }
  }

 private:
  static std::error_code Write(const Job& job) {
    switch (job.kind) {
      case Job::Seen: return WriteText(job.folder / kConferenceLastSeenFile, StampText(job.stamp) + '\n');
      case Job::Forget: {
        // The first failure is the one told: a later success must not hide it.
        std::error_code first;
        for (const char* file : {kConferenceLastSeenFile, kConferenceStartFile}) {
          std::error_code error;
          fs::remove(job.folder / file, error);
          if (error && !first) first = error;
        }
        return first;
      }
    }
    return {};
  }

  ConferenceTimesKeeper& keeper_;
};

ConferenceTimesKeeper::ConferenceTimesKeeper() = default;

ConferenceTimesKeeper::~ConferenceTimesKeeper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.reset();  // joins once the queue is written
}

std::error_code ConferenceTimesKeeper::Begin(const fs::path& folder, const QDateTime& startStamp,
                                             const QTime& startTime) {
  const bool kept = folder.is_absolute();
  {
    std::lock_guard lock(mutex_);
    folder_ = kept ? folder : fs::path();
    if (!kept) return std::make_error_code(std::errc::invalid_argument);
    // What still waits for this folder was an earlier conference's; the
    // start replaces it.
    std::erase_if(jobs_, [&folder](const Job& job) { return job.folder == folder; });
  }
  changed_.notify_all();
  // A write of the worker's under way ends first.
  std::lock_guard disk(diskMutex_);
  // A last moment left by an earlier conference is not this one's; should it
  // stay, it lies before this start, where the reading passes over it.
  std::error_code ignored;
  fs::remove(folder / kConferenceLastSeenFile, ignored);
  return WriteStart(folder, startStamp, startTime);
}

void ConferenceTimesKeeper::Seen(const QDateTime& now) {
  fs::path folder;
  {
    std::lock_guard lock(mutex_);
    folder = folder_;
  }
  if (!folder.empty()) Queue({Job::Seen, folder, now});
}

void ConferenceTimesKeeper::Forget(const fs::path& folder) {
  {
    std::lock_guard lock(mutex_);
    folder_.clear();
  }
  if (folder.is_absolute()) Queue({Job::Forget, folder, {}});
}

void ConferenceTimesKeeper::Queue(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (job.kind == Job::Seen && !jobs_.empty() && jobs_.back().kind == Job::Seen)
      jobs_.back() = std::move(job);
    else
      jobs_.push_back(std::move(job));
    if (!worker_) {
      worker_ = std::make_unique<Worker>(*this);
      worker_->Start();
    }
  }
  changed_.notify_all();
}

bool ConferenceTimesKeeper::Take(Job& job, std::unique_lock<std::mutex>& disk) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
  if (jobs_.empty()) return false;
  job = std::move(jobs_.front());
  jobs_.pop_front();
  busy_ = true;
  // Taken before the job leaves the queue's lock: a start either finds the
  // job still queued and drops it, or waits for its write.
  disk = std::unique_lock(diskMutex_);
  return true;
}

void ConferenceTimesKeeper::Done(const std::error_code& error) {
  {
    std::lock_guard lock(mutex_);
    busy_ = false;
    if (error) lastError_ = error;
  }
  changed_.notify_all();
}

bool ConferenceTimesKeeper::WaitWritten(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return jobs_.empty() && !busy_; });
}

std::error_code ConferenceTimesKeeper::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

}  // namespace vandrel
