#include "engine/aa_rita30.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/logging.h"
#include "platform/os/KillPoint.h"
#include "platform/os/MainThread.h"
#include "platform/os/Paths.h"

namespace vandrel {

std::unique_ptr<autoattendance_rita30> AttendanceReader;

namespace {
autoattendance_rita30* programReader = nullptr;
// Hand-offs of lines read whole not yet through their first call on the
// main thread, over every reader.
std::atomic<int> handOffsOnTheirWay{0};

// Counts one hand-off on its way for a scope.
class OnTheirWay {
 public:
  OnTheirWay() { ++handOffsOnTheirWay; }
  ~OnTheirWay() { --handOffsOnTheirWay; }
  OnTheirWay(const OnTheirWay&) = delete;
  OnTheirWay& operator=(const OnTheirWay&) = delete;
};
}  // namespace

bool AttendanceLinesOnTheirWay() { return handOffsOnTheirWay.load() > 0; }

void SetProgramAttendanceReader(autoattendance_rita30* reader) { programReader = reader; }

autoattendance_rita30* ProgramAttendanceReader() { return programReader ? programReader : AttendanceReader.get(); }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Windows-1252 to UTF-8; the five unassigned bytes keep their code points.
void AppendWindows1252(std::string& out, unsigned char c) {
  static const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  char32_t cp = (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A line as it may appear in a log line: printable ASCII only, shortened.
std::string Printable(std::string_view line) {
  constexpr std::size_t kMax = 120;
  std::string out;
  for (std::size_t i = 0; i < line.size() && i < kMax; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (line.size() > kMax) out += "...";
  return out;
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  // Exactly n digits, then the separator.
  bool Fixed(int n, char separator, std::int32_t& value) {
    std::int32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (pos_ >= text_.size() || !IsDigit(text_[pos_])) return false;
      v = v * 10 + (text_[pos_++] - '0');
    }
    if (!Take(separator)) return false;
    value = v;
    return true;
  }
  bool Take(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  std::size_t pos_ = 0;
  std::string_view text_;
};

}  // namespace

bool AttendanceIdentityMatches(const line_information& line, std::int64_t delegateIdNumber) {
  return line.identityNumber != 0 && delegateIdNumber != 0 && line.identityNumber == delegateIdNumber;
}

bool autoattendance_rita30::ParseLine(std::string_view line, line_information& record) {
  line_information r;
  Cursor c(line);
  if (!c.Fixed(2, '-', r.month) || !c.Fixed(2, '-', r.day) || !c.Fixed(4, ' ', r.year) || !c.Fixed(2, ':', r.hour) ||
      !c.Fixed(2, ':', r.minute) || !c.Fixed(2, ',', r.second))
    return false;
  // A date or a time that names no moment ("99-99-9999 99:99:99") is a bad
  // line like any other, not an arrival.
  if (!QDate::isValid(r.year, r.month, r.day) || !QTime::isValid(r.hour, r.minute, r.second)) return false;

  const std::size_t idStart = c.pos_;
  while (c.pos_ < line.size() && IsDigit(line[c.pos_])) ++c.pos_;
  const std::size_t idLength = c.pos_ - idStart;
  if (idLength == 0 || idLength > kMaxIdentityDigits || !c.Take(',')) return false;
  r.identityDigits.assign(line.substr(idStart, idLength));
  std::uint64_t value = 0;
  bool fits = true;
  for (char d : r.identityDigits) {
    const std::uint64_t digit = static_cast<std::uint64_t>(d - '0');
    if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10) {
      fits = false;
      break;
    }
    value = value * 10 + digit;
  }
  r.identityNumber = fits ? static_cast<std::int64_t>(value) : 0;

  if (!c.Fixed(2, ':', r.terminalNumber)) return false;

  const std::size_t nameStart = c.pos_;
  while (c.pos_ < line.size() && line[c.pos_] != ' ') {
    const unsigned char ch = static_cast<unsigned char>(line[c.pos_]);
    if (ch < 0x20 || ch == 0x7f) return false;
    if (c.pos_ - nameStart >= kMaxTerminalName) return false;
    ++c.pos_;
  }
  if (c.pos_ == nameStart || !c.Take(' ')) return false;
  for (char ch : line.substr(nameStart, c.pos_ - 1 - nameStart))
    AppendWindows1252(r.terminalName, static_cast<unsigned char>(ch));

  if (!c.Take('(') || !c.Fixed(2, ')', r.trailingNumber)) return false;
  record = std::move(r);  // anything after the ")" is ignored
  return true;
}

std::filesystem::path autoattendance_rita30::FullPath(const std::string& folder, const std::string& fileName) {
  return paths::JoinStored(paths::FromStoredPath(folder), fileName);
}

autoattendance_rita30::autoattendance_rita30(const std::string& folder, const std::string& fileName,
                                             AttendanceConsumer& consumer, LogFunction log, Clock& clock)
    : Thread("autoattendance"),
      path_(fileName.empty() ? std::filesystem::path() : FullPath(folder, fileName)),
      consumer_(consumer),
      log_(std::move(log)),
      clock_(clock) {
  if (!path_.empty()) takenPath_ = std::filesystem::path(path_.string() + ".reading");
}

autoattendance_rita30::~autoattendance_rita30() {
  Stop();
  if (linesWait_) consumer_.WaitingLinesLeftToTheFile();
  if (programReader == this) programReader = nullptr;
}

void autoattendance_rita30::Notice(std::int32_t code, bool error, const std::string& text) {
  if (log_) {
    log_(code, error, text);
  } else if (EventLogger) {
    EventLogger->Log(code, error, text);
  }
}

std::uint64_t autoattendance_rita30::FoldDigest(std::uint64_t digest, std::string_view bytes) {
  for (char c : bytes) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 1099511628211ull;
  }
  return digest;
}

void autoattendance_rita30::Execute() {
  while (!Terminated()) {
    Pass();
    ++passes_;
    SleepFor(kPollInterval);
  }
  // A taken file that was handed over whole is done with; one that holds
  // more stays for the next start, so no line is lost. Files set aside wait
  // for their last line's end, at the next start too.
  struct stat st;
  if (taken_ && ::stat(takenPath_.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == taken_->offset)
    Remove(*taken_);
}

bool autoattendance_rita30::Take(bool& leftOver) {
  struct stat st;
  // A taken file left by an earlier run comes first: renaming over it would lose it.
  leftOver = ::lstat(takenPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (leftOver) return true;
  if (::lstat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT && !takeFailureReported_) {
      takeFailureReported_ = true;
      Notice(kAttendanceFileFailedEvent, true,
             "Attendance file " + path_.string() + " cannot be read: " + std::strerror(errno));
    }
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (!takeFailureReported_) {
      takeFailureReported_ = true;
      Notice(kAttendanceFileFailedEvent, true, "Attendance file " + path_.string() + " is not a file");
    }
    return false;
  }
  if (::rename(path_.c_str(), takenPath_.c_str()) != 0) {
    if (errno != ENOENT && !takeFailureReported_) {
      takeFailureReported_ = true;
      Notice(kAttendanceFileFailedEvent, true,
             "Attendance file " + path_.string() + " cannot be taken: " + std::strerror(errno));
    }
    return false;
  }
  takeFailureReported_ = false;
  return true;
}

void autoattendance_rita30::FindSetAsideFiles() {
  const std::string prefix = path_.filename().string() + ".unended.";
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(path_.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 && entry.is_regular_file(error))
      found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  for (const auto& file : found) {
    HeldFile held;
    held.path = file;
    held.setAside = true;
    held.leftOver = true;
    setAside_.push_back(std::move(held));
  }
}

void autoattendance_rita30::FindLeftFiles() {
  FindSetAsideFiles();
  struct stat st;
  if (::lstat(takenPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    HeldFile taken;
    taken.path = takenPath_;
    taken.leftOver = true;
    taken_ = std::move(taken);
  }
  // Every hand-off records the points of the files held, and the record
  // replaces the one before: each left file is placed at its recorded point
  // before any of them is handed on, or the first hand-off would drop the
  // point of a file not yet placed and a kill after it read that file again.
  for (HeldFile& file : setAside_) Place(file);
  if (taken_) Place(*taken_);
}

void autoattendance_rita30::Place(HeldFile& file) {
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // Follow tries it again, or finds it gone
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    file.identity = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
    Resume(file, fd, st.st_size);
  }
  ::close(fd);
}

void autoattendance_rita30::Resume(HeldFile& file, int fd, std::int64_t size) {
  if (!recorded_) {
    std::vector<AttendanceReadPoint> points;
    if (mainthread::Synchronize([this, &points] { points = consumer_.RecordedReadPoints(); }, this) !=
        mainthread::CallResult::Ran)
      return;  // read from the start, as a file nothing was recorded for
    recorded_ = std::move(points);
  }
  const auto point = std::find_if(recorded_->begin(), recorded_->end(),
                                  [&](const AttendanceReadPoint& p) { return p.file == file.identity; });
  if (point == recorded_->end() || point->offset == 0 || point->offset > static_cast<std::uint64_t>(size)) return;
  std::uint64_t digest = kDigestStart;
  std::string chunk;
  for (std::uint64_t at = 0; at < point->offset;) {
    chunk.resize(std::min<std::uint64_t>(point->offset - at, kMaxRead));
    const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    digest = FoldDigest(digest, std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    at += static_cast<std::uint64_t>(n);
  }
  if (digest != point->digest) return;  // another file with the same inode
  file.offset = point->offset;
  file.digest = digest;
  file.delivered = true;
}

void autoattendance_rita30::Remove(HeldFile& file) {
  VANDREL_KILL_POINT("attendance.before-removal");
  ::unlink(file.path.c_str());
}

void autoattendance_rita30::ParseInto(std::string_view text, std::vector<line_information>& records) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty()) {
      line_information record;
      if (ParseLine(line, record))
        records.push_back(std::move(record));
      else
        Notice(kAttendanceLineSkippedEvent, true, "Attendance line skipped: " + Printable(line));
    }
    if (end == text.size()) break;
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::vector<AttendanceReadPoint> autoattendance_rita30::Points(const HeldFile& file,
                                                               const AttendanceReadPoint& point) const {
  std::vector<AttendanceReadPoint> points;
  const auto add = [&](const HeldFile& held) {
    if (&held == &file)
      points.push_back(point);
    else if (!held.identity.empty())
      points.push_back({held.identity, held.offset, held.digest});
  };
  for (const HeldFile& held : setAside_) add(held);
  if (taken_) add(*taken_);
  return points;
}

bool autoattendance_rita30::Deliver(std::vector<line_information>& records, HeldFile& file, std::string_view consumed) {
  if (file.setAside)
    for (line_information& record : records) record.late = true;
  records_ = std::move(records);
  const std::size_t count = records_.size();
  const AttendanceReadPoint through{file.identity, file.offset + consumed.size(), FoldDigest(file.digest, consumed)};
  const std::vector<AttendanceReadPoint> points = Points(file, through);
  // The attempts grow apart, up to kRefusedRetryLongest. The consumer's write
  // is nobody's click: it waits only briefly for a lock another user holds
  // and holds the window that little, not seconds, so a vote held for these
  // lines can ask for them at every pass.
  std::chrono::milliseconds retryIn = kRefusedRetryInterval;
  // Read whole, the lines count for a vote from now on: its end waits while
  // their first hand-off waits for the main thread (busy, perhaps, waiting
  // for another program's lock), not only once the tables have refused them.
  // By the time the call returns they are written, or the consumer has told
  // that they wait.
  std::optional<OnTheirWay> onTheirWay;
  if (count > 0) onTheirWay.emplace();
  for (;;) {
    AttendanceApplied applied = AttendanceApplied::Taken;
    const mainthread::CallResult result = mainthread::Synchronize(
        [this, &applied, &points] {
          // Told on the main thread, where the lines are applied: a wait
          // there for them (HandWaitingAttendanceLines) sees the outcome at once.
          linesWait_ = false;
          consumer_.RecordWithNextLines(points);
          applied = consumer_.ApplyAttendanceLines(records_);
          // A read point alone that waits changes nobody's presence.
          linesWait_ = applied == AttendanceApplied::Refused && !records_.empty();
        },
        this);
    onTheirWay.reset();
    ++handOffs_;
    if (result == mainthread::CallResult::NotRun) break;
    // Lines the consumer failed on are not read again: they would fail again on
    // every pass. The exception went to the hook; the log keeps how many were lost.
    if (result == mainthread::CallResult::Failed) {
      Notice(kAttendanceHandOffFailedEvent, true,
             "Attendance lines not applied: " + std::to_string(count) + " from " + path_.string());
    } else if (applied == AttendanceApplied::Refused) {
      // The tables did not take them now (the consumer told the operator):
      // the same lines go again, before any line after them.
      if (!WaitToHandAgain(retryIn)) break;
      retryIn = std::min(retryIn * 2, kRefusedRetryLongest);
      continue;
    }
    records_.clear();
    file.offset = through.offset;
    file.digest = through.digest;
    file.delivered = true;
    return true;
  }
  // Stopping: lines that wait stay in the file (LinesWait tells the stop).
  records_.clear();
  return false;
}

bool autoattendance_rita30::WaitToHandAgain(std::chrono::milliseconds time) {
  // Short slices: a vote whose end waits for these lines asks for them at
  // once, as soon as the tables may take them.
  constexpr std::chrono::milliseconds kSlice{20};
  const auto end = std::chrono::steady_clock::now() + time;
  while (!handAgain_.exchange(false)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) break;
    if (!SleepFor(std::min(left, kSlice))) return false;
  }
  return !Terminated();
}

void autoattendance_rita30::Pass() {
  if (path_.empty()) return;
  if (!leftFilesFound_) {
    leftFilesFound_ = true;
    FindLeftFiles();
  }
  for (std::size_t i = 0; i < setAside_.size();) {
    const Followed followed = Follow(setAside_[i]);
    if (followed == Followed::Stopping) return;
    if (followed == Followed::Done)
      setAside_.erase(setAside_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  if (!taken_) {
    bool leftOver = false;
    if (!Take(leftOver)) return;
    HeldFile taken;
    taken.path = takenPath_;
    taken.leftOver = leftOver;
    taken_ = std::move(taken);
  }
  if (Follow(*taken_) == Followed::Done) taken_.reset();
}

autoattendance_rita30::Followed autoattendance_rita30::Follow(HeldFile& file) {
  int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Followed::Done : Followed::Holding;  // removed by someone else
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Followed::Holding;
  }
  const std::int64_t size = st.st_size;
  if (file.identity.empty()) {
    file.identity = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino);
    if (file.leftOver) Resume(file, fd, size);
  }
  const bool grew = size != file.lastSize;
  file.lastSize = size;
  // A writer that keeps the file open may stop for seconds, even inside a
  // line: until the file has stayed as it is for the quiet bound, it may
  // still add to it.
  const std::uint32_t now = clock_.TickCount();
  if (grew) file.lastGrowthTick = now;
  const bool quiet = !grew && now - file.lastGrowthTick >= static_cast<std::uint32_t>(kQuietBound.count());
  // At most kMaxRead bytes a pass, so that a huge file cannot exhaust memory.
  std::string data;
  const std::uint64_t want =
      size > static_cast<std::int64_t>(file.offset) ? std::min<std::uint64_t>(size - file.offset, kMaxRead) : 0;
  data.resize(want);
  std::size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd, data.data() + got, want - got, static_cast<off_t>(file.offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  data.resize(got);
  const bool more = file.offset + got < static_cast<std::uint64_t>(size);
  const auto advance = [&file](std::string_view bytes) {
    file.offset += bytes.size();
    file.digest = FoldDigest(file.digest, bytes);
  };

  std::size_t skipped = 0;
  if (file.skipLongLine) {
    // The rest of a line longer than one read: dropped, it was reported already.
    const std::size_t end = data.find_first_of("\r\n");
    if (end == std::string::npos) {
      advance(data);
      if (!more && quiet) {
        Remove(file);
        return Followed::Done;
      }
      return Followed::Holding;
    }
    skipped = end + 1;
    file.skipLongLine = false;
  }
  advance(std::string_view(data).substr(0, skipped));
  std::string_view text = std::string_view(data).substr(skipped);

  // Whole lines are handed over at once; an unended tail may still be being
  // written and waits until the file has been quiet for the bound.
  const std::size_t lastEnd = text.find_last_of("\r\n");
  const std::size_t whole = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
  if (whole > 0) {
    std::vector<line_information> records;
    ParseInto(text.substr(0, whole), records);
    // Stopping: the file stays for the next start.
    return Deliver(records, file, text.substr(0, whole)) ? Followed::Holding : Followed::Stopping;
  }
  if (more) {
    // A line longer than one read is no registration.
    Notice(kAttendanceLineSkippedEvent, true, "Attendance line skipped: " + Printable(text));
    advance(text);
    file.skipLongLine = true;
    return Followed::Holding;
  }
  // Neither the tail read as a line nor the file deleted while its writer
  // may still add to it.
  if (!quiet) return Followed::Holding;
  return FinishTail(file, text);
}

autoattendance_rita30::Followed autoattendance_rita30::FinishTail(HeldFile& file, std::string_view tail) {
  std::vector<line_information> records;
  line_information record;
  if (!tail.empty() && !ParseLine(tail, record)) {
    if (!file.setAside) {
      // Its writer may still end it: the file waits aside, and the
      // terminals' next file is taken meanwhile.
      std::filesystem::path aside = path_;
      aside += ".unended." + file.identity.substr(file.identity.find(':') + 1);
      if (::rename(file.path.c_str(), aside.c_str()) != 0) return Followed::Holding;
      file.path = aside;
      file.setAside = true;
      setAside_.push_back(file);
      return Followed::Done;  // no longer the taken file
    }
    if (clock_.TickCount() - file.lastGrowthTick < static_cast<std::uint32_t>(kUnendedBound.count()))
      return Followed::Holding;
    const std::string text = Printable(tail);
    Notice(kAttendanceLineDroppedEvent, true, "Attendance line dropped, its end never came: " + text);
    if (mainthread::Synchronize([this, &text] { consumer_.AttendanceLineDropped(text); }, this) ==
        mainthread::CallResult::NotRun)
      return Followed::Stopping;
  } else if (!tail.empty()) {
    records.push_back(std::move(record));
  }
  if ((!tail.empty() || !file.delivered) && !Deliver(records, file, tail)) return Followed::Stopping;
  Remove(file);
  return Followed::Done;
}

void StartAttendanceReader(const std::string& folder, const std::string& fileName, AttendanceConsumer& consumer) {
  if (AttendanceReader) return;
  AttendanceReader = std::make_unique<autoattendance_rita30>(folder, fileName, consumer);
  AttendanceReader->Start();
}

void StopAttendanceReader() {
  if (!AttendanceReader) return;
  AttendanceReader->Terminate();
  autoattendance_rita30* reader = AttendanceReader.get();
  WaitProcessingEvents([reader] { return reader->Finished(); }, nullptr, std::chrono::seconds(10));
  AttendanceReader.reset();
}

bool HandWaitingAttendanceLines(std::chrono::milliseconds bound) {
  autoattendance_rita30* reader = ProgramAttendanceReader();
  if (!reader || !reader->LinesWait()) return true;
  const std::uint64_t handOffs = reader->HandOffs();
  reader->HandAgainNow();
  WaitProcessingEvents([reader, handOffs] { return !reader->LinesWait() || reader->HandOffs() > handOffs; }, reader,
                       bound);
  return !reader->LinesWait();
}

}  // namespace vandrel
