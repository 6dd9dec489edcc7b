#pragma once

// autoattendance_rita30: the attendance thread reading the entrance terminals' lines.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/os/Thread.h"

namespace vandrel {

// One registration line of the access-terminal system's attendance file.
struct line_information {
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t year = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::string identityDigits;       // as written: 1 to 20 digits
  std::int64_t identityNumber = 0;  // their exact value; 0 when it does not fit 64 bits
  std::int32_t terminalNumber = 0;
  std::string terminalName;  // 1 to 63 characters, converted to UTF-8
  std::int32_t trailingNumber = 0;
  // Its writer ended it only after the quiet bound: lines read after it may
  // have been applied meanwhile.
  bool late = false;
};

// How far the lines of one file the reader holds have been applied: the
// file (its device and inode, "device:inode"), the byte after the last line
// handed over, and a digest of the bytes before it, so that another file
// that happens to get the same inode is never read from the middle.
struct AttendanceReadPoint {
  std::string file;
  std::uint64_t offset = 0;
  std::uint64_t digest = 0;
  bool operator==(const AttendanceReadPoint&) const = default;
};

// Whether a line names the delegate with this identity number. Numbers are
// compared exactly; a line whose number does not fit, and the number 0 (no
// identity), never match.
bool AttendanceIdentityMatches(const line_information& line, std::int64_t delegateIdNumber);

// What became of the lines handed to the consumer.
enum class AttendanceApplied {
  Taken,    // applied, or passed over (a line naming nobody): the list may be emptied
  Refused,  // the tables did not take the write now (a lock, a full disk): nothing
            // was applied, the list is as it was handed, to be handed again later
};

// Takes the parsed lines of the attendance files on the main thread (the
// delegate data module). A line that fails for another reason throws: it is
// reported and not handed again.
class AttendanceConsumer {
 public:
  virtual ~AttendanceConsumer() = default;
  virtual AttendanceApplied ApplyAttendanceLines(std::vector<line_information>& lines) = 0;
  // Called just before ApplyAttendanceLines: the read points of every file
  // the reader holds, the lines' own file read through them. A consumer that
  // records them does so in the same commit as the lines, so that a start
  // after a kill hands over only lines not yet applied; lines refused leave
  // the record as it was. Also called with no lines, to record lines passed
  // over; refused, such a point is handed again as lines are. The points name
  // every file the reader holds, the files an earlier run left included, so
  // a file's point is dropped only once the file is gone. Default: nothing
  // recorded.
  virtual void RecordWithNextLines(std::vector<AttendanceReadPoint> points) { (void)points; }
  // The read points last recorded (at the reader's start).
  virtual std::vector<AttendanceReadPoint> RecordedReadPoints() { return {}; }
  // A line whose end never came, dropped: the consumer tells the operator.
  virtual void AttendanceLineDropped(const std::string& text) { (void)text; }
  // The reader was freed while lines it had handed waited for the tables:
  // they stay in the file for the next start and no longer wait here.
  virtual void WaitingLinesLeftToTheFile() {}
};

// Event codes the reader logs.
inline constexpr std::int32_t kAttendanceLineSkippedEvent = 2001;
inline constexpr std::int32_t kAttendanceFileFailedEvent = 2002;
inline constexpr std::int32_t kAttendanceHandOffFailedEvent = 2003;
// Codes the consumer logs: a line that repeats what the delegate log holds
// (an arrival after an arrival, a departure of a delegate not there), lines
// that wait for the tables, and lines applied after they waited.
inline constexpr std::int32_t kAttendanceRepeatNotLoggedEvent = 2005;
inline constexpr std::int32_t kAttendanceWaitsEvent = 2006;
inline constexpr std::int32_t kAttendanceAppliedAfterWaitEvent = 2007;
// A line whose writer never ended it, dropped; a late line that a later line
// of the same delegate had overtaken, not applied.
inline constexpr std::int32_t kAttendanceLineDroppedEvent = 2008;
inline constexpr std::int32_t kAttendanceSupersededEvent = 2009;

// The attendance reader: every 250 ms it takes the attendance file the access
// terminals write, reads its lines and hands the parsed records to the
// consumer on the main thread, then deletes the file. Lines the tables
// refused are handed again, in their order, after kRefusedRetryInterval and
// then ever longer waits (up to kRefusedRetryLongest) until they are taken,
// each time waiting only briefly for a lock another user holds on a table;
// the lines after them wait in the file meanwhile. Lines the consumer throws
// on go with the exception to the main thread's exception hook and are logged
// as not applied; the reader goes on with the next lines.
//
// The file is taken by renaming it beside itself (name + ".reading"): a writer
// that opens the file anew for each line then starts a new file, and one that
// keeps it open goes on writing into the taken file, whose growth the reader
// follows until it has stayed as it is for kQuietBound. Only whole lines are
// handed over before that; a last line without its end is read, and the file
// deleted, only then, once everything in it was handed over. A last line
// that does not yet read as a registration may still get its end: the file
// is set aside (name + ".unended." + its inode) and followed until it has
// stayed as it is for kUnendedBound, while the terminals' next files are
// taken meanwhile; a line that gets its end is applied (late), one that
// never does is dropped and told to the operator.
//
// With each hand-off the consumer records how far each held file has been
// applied (AttendanceReadPoint); a start that finds a file left by an
// earlier run reads it on from there.
class autoattendance_rita30 : public Thread {
 public:
  using LogFunction = std::function<void(std::int32_t code, bool error, const std::string& text)>;

  static constexpr std::chrono::milliseconds kPollInterval{250};
  static constexpr std::chrono::milliseconds kRefusedRetryInterval{1000};
  static constexpr std::chrono::milliseconds kRefusedRetryLongest{8000};
  // How long a taken file must stay as it is before its writer counts as
  // done with it: a writer that keeps the file open may stop for seconds
  // inside a line.
  static constexpr std::chrono::milliseconds kQuietBound{5000};
  // How long a file set aside for its unended last line waits for its end
  // after it last grew.
  static constexpr std::chrono::milliseconds kUnendedBound{60000};
  static constexpr std::size_t kMaxIdentityDigits = 20;
  static constexpr std::size_t kMaxTerminalName = 63;
  static constexpr std::size_t kMaxRead = 1 << 20;  // bytes read in one pass

  // folder and fileName as stored in the settings. log receives the notices
  // about skipped lines and files that cannot be taken (default: EventLogger).
  autoattendance_rita30(const std::string& folder, const std::string& fileName, AttendanceConsumer& consumer,
                        LogFunction log = {}, Clock& clock = SystemClock::Instance());
  ~autoattendance_rita30() override;

  // The attendance file inside the folder (a separator is added when the
  // folder has none).
  static std::filesystem::path FullPath(const std::string& folder, const std::string& fileName);
  // One line without its terminator; false when it does not follow the grammar.
  static bool ParseLine(std::string_view line, line_information& record);
  // The digest of a read point: start with kDigestStart, then fold in the bytes in order.
  static constexpr std::uint64_t kDigestStart = 14695981039346656037ull;
  static std::uint64_t FoldDigest(std::uint64_t digest, std::string_view bytes);

  const std::filesystem::path& Path() const { return path_; }
  const std::filesystem::path& TakenPath() const { return takenPath_; }
  // Passes made so far: a test waits for the reader to have looked again.
  std::uint64_t Passes() const { return passes_.load(); }
  // Lines the tables refused wait with the reader to be handed again.
  bool LinesWait() const { return linesWait_.load(); }
  // Hand-offs made so far.
  std::uint64_t HandOffs() const { return handOffs_.load(); }
  // Any thread: lines that wait are handed again now, not at the end of
  // their retry interval.
  void HandAgainNow() { handAgain_ = true; }

 protected:
  void Execute() override;

 private:
  // A file the reader holds: the taken file, or one set aside for its last line.
  struct HeldFile {
    std::filesystem::path path;
    std::string identity;                 // "device:inode", once opened
    std::uint64_t offset = 0;             // bytes handed over so far
    std::uint64_t digest = kDigestStart;  // of those bytes
    std::int64_t lastSize = -1;           // its size at the previous pass
    std::uint32_t lastGrowthTick = 0;     // the clock's tick when that size was first seen
    bool delivered = false;
    bool skipLongLine = false;  // the rest of an overlong line is still to come
    bool setAside = false;      // waits for the end of its last line
    bool leftOver = false;      // left by an earlier run: read on from the recorded point
  };
  enum class Followed { Holding, Done, Stopping };

  void Pass();
  // Whether a taken file was there, and whether it was left by an earlier run.
  bool Take(bool& leftOver);
  Followed Follow(HeldFile& file);
  // The unended last line of a file quiet for the bound, and then the file.
  Followed FinishTail(HeldFile& file, std::string_view tail);
  void FindSetAsideFiles();
  // At the first pass: the files an earlier run left (set aside, and the
  // taken one), each placed at its recorded point.
  void FindLeftFiles();
  void Place(HeldFile& file);
  // A left-over file is read on from the point recorded for it, if that
  // point is the file's (identity and digest); otherwise from its start.
  void Resume(HeldFile& file, int fd, std::int64_t size);
  // Hands the lines over, with the point the file is then read through
  // (consumed bytes on from its offset). false when the hand-off gave up
  // (stopping), also while the tables still refuse the lines: they stay in the file.
  bool Deliver(std::vector<line_information>& records, HeldFile& file, std::string_view consumed);
  void ParseInto(std::string_view text, std::vector<line_information>& records);
  void Notice(std::int32_t code, bool error, const std::string& text);
  void Remove(HeldFile& file);
  std::vector<AttendanceReadPoint> Points(const HeldFile& file, const AttendanceReadPoint& point) const;
  // Waits up to time before refused lines are handed again, or until
  // HandAgainNow asks for it; false when stopping.
  bool WaitToHandAgain(std::chrono::milliseconds time);

  std::filesystem::path path_;
  std::filesystem::path takenPath_;
  AttendanceConsumer& consumer_;
  LogFunction log_;
  Clock& clock_;
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<std::uint64_t> handOffs_{0};
  std::atomic<bool> linesWait_{false};
  std::atomic<bool> handAgain_{false};

  // The reader thread's own.
  std::optional<HeldFile> taken_;
  std::vector<HeldFile> setAside_;
  bool leftFilesFound_ = false;
  std::optional<std::vector<AttendanceReadPoint>> recorded_;  // read once, when first needed
  bool takeFailureReported_ = false;
  std::vector<line_information> records_;  // read by the consumer inside the hand-off
};

// The program's attendance reader while automatic attendance is on.
extern std::unique_ptr<autoattendance_rita30> AttendanceReader;

// Main thread: starts the reader on folder and file unless one runs.
void StartAttendanceReader(const std::string& folder, const std::string& fileName, AttendanceConsumer& consumer);
// Main thread: asks the reader to end and waits, processing events so that a
// pending hand-off can finish or give up; then frees it.
void StopAttendanceReader();
// Main thread: the reader the program runs, whose waiting lines a vote waits
// for (none set: AttendanceReader). A reader freed takes itself out.
void SetProgramAttendanceReader(autoattendance_rita30* reader);
autoattendance_rita30* ProgramAttendanceReader();
// Any thread: whether a reader has lines read whole whose first hand-off to
// the main thread is not yet through (a vote's end waits for them as for
// lines that wait for the tables).
bool AttendanceLinesOnTheirWay();
// Main thread: the lines the program's reader holds for the tables are
// handed again now; waits, processing events, up to bound for that hand-off.
// True when no line waits any more.
bool HandWaitingAttendanceLines(std::chrono::milliseconds bound);

}  // namespace vandrel
