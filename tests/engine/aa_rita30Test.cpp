#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/aa_rita30.h"
#include "platform/os/MainThread.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stands in for the delegate data module: keeps what it is handed, on the main thread.
class RecordingConsumer : public AttendanceConsumer {
 public:
  AttendanceApplied ApplyAttendanceLines(std::vector<line_information>& lines) override {
    EXPECT_TRUE(mainthread::IsMainThread());
    ++calls;
    for (auto& line : lines) records.push_back(line);
    lines.clear();
    recorded = next;  // as a data module commits them with the lines
    return AttendanceApplied::Taken;
  }
  void RecordWithNextLines(std::vector<AttendanceReadPoint> points) override { next = std::move(points); }
  std::vector<AttendanceReadPoint> RecordedReadPoints() override { return recorded; }
  void AttendanceLineDropped(const std::string& text) override {
    EXPECT_TRUE(mainthread::IsMainThread());
    dropped.push_back(text);
  }
  std::vector<std::int64_t> Ids() const {
    std::vector<std::int64_t> ids;
    for (const auto& r : records) ids.push_back(r.identityNumber);
    return ids;
  }
  std::vector<bool> Late() const {
    std::vector<bool> late;
    for (const auto& r : records) late.push_back(r.late);
    return late;
  }
  std::vector<line_information> records;
  int calls = 0;
  std::vector<AttendanceReadPoint> next, recorded;
  std::vector<std::string> dropped;
};

// A data module that fails on the first lines it is handed.
class FailingFirstConsumer : public RecordingConsumer {
 public:
  AttendanceApplied ApplyAttendanceLines(std::vector<line_information>& lines) override {
    if (!failed) {
      failed = true;
      throw std::runtime_error("DelegateTable is busy");
    }
    return RecordingConsumer::ApplyAttendanceLines(lines);
  }
  bool failed = false;
};

// A data module whose tables refuse writes until they are freed: it keeps
// the identities of every hand-off it refused.
class RefusingConsumer : public RecordingConsumer {
 public:
  AttendanceApplied ApplyAttendanceLines(std::vector<line_information>& lines) override {
    if (refusing) {
      std::vector<std::int64_t> ids;
      for (const auto& line : lines) ids.push_back(line.identityNumber);
      refused.push_back(ids);
      return AttendanceApplied::Refused;
    }
    return RecordingConsumer::ApplyAttendanceLines(lines);
  }
  bool refusing = true;
  std::vector<std::vector<std::int64_t>> refused;
};

// Collects the reader's log notices (they come from the reader thread).
struct Notices {
  autoattendance_rita30::LogFunction Function() {
    return [this](std::int32_t code, bool error, const std::string& text) {
      std::lock_guard lock(mutex);
      entries.push_back({code, error, text});
    };
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return entries.size();
  }
  struct Entry {
    std::int32_t code;
    bool error;
    std::string text;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 10000ms) {
  return WaitProcessingEvents(done, nullptr, bound) == WaitResult::Done;
}

std::string Line(int id, const std::string& terminal = "EntranceNorth") {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "05-28-2014 08:59:12,%d,03:%s (03)", id, terminal.c_str());
  return buffer;
}

TEST(AttendanceParseTest, TheLineGrammar) {
  const std::string name63(63, 'N'), name64(64, 'N');
  struct Case {
    std::string line;
    bool ok;
    std::string digits = "";
    std::int64_t id = 0;
    std::string terminal = "";
  } cases[] = {
      {"05-28-2014 08:59:12,4711,03:EntranceNorth (03)", true, "4711", 4711, "EntranceNorth"},
      {"05-28-2014 08:59:12,4711,03:EntranceNorth (03) and anything after", true, "4711", 4711, "EntranceNorth"},
      {"05-28-2014 08:59:12,0004711,03:Gate2 (03)", true, "0004711", 4711, "Gate2"},
      {"05-28-2014 08:59:12,9223372036854775807,03:Gate (03)", true, "9223372036854775807", INT64_MAX, "Gate"},
      // 20 digits are allowed, but this value does not fit and so names no delegate.
      {"05-28-2014 08:59:12,12345678901234567890,03:Gate (03)", true, "12345678901234567890", 0, "Gate"},
      {"05-28-2014 08:59:12,123456789012345678901,03:Gate (03)", false},
      {"05-28-2014 08:59:12,,03:Gate (03)", false},
      {"05-28-2014 08:59:12,47a1,03:Gate (03)", false},
      {"05-28-2014 08:59:12,4711,03:" + name63 + " (03)", true, "4711", 4711, name63},
      {"05-28-2014 08:59:12,4711,03:" + name64 + " (03)", false},
      {"05-28-2014 08:59:12,4711,03: (03)", false},
      {"05-28-2014 08:59:12,4711,03:Gate", false},
      {"05-28-2014 08:59:12,4711,03:Gate ", false},
      {"05-28-2014 08:59:12,4711,03:Gate (3)", false},
      {"05-28-2014 08:59:12,4711,03:Gate (03", false},
      {"05-28-2014 08:59:12,4711,03:", false},
      {"05-28-2014 08:59:12,4711", false},
      {"5-28-2014 08:59:12,4711,03:Gate (03)", false},
      {"05-28-14 08:59:12,4711,03:Gate (03)", false},
      {"05-28-2014  08:59:12,4711,03:Gate (03)", false},
      {"05-28-2014 08:59:12,4711,3:Gate (03)", false},
      {"05-28-2014 08:59:12,4711,03:Ga\tte (03)", false},
      {"05-28-2014 08:59:12,4711,03:Caf\xe9 (03)", true, "4711", 4711, "Caf\xc3\xa9"},
      {"", false},
      // A date or a time that names no moment.
      {"99-99-9999 99:99:99,4711,03:Gate (03)", false},
      {"13-28-2014 08:59:12,4711,03:Gate (03)", false},
      {"02-29-2014 08:59:12,4711,03:Gate (03)", false},
      {"02-29-2016 08:59:12,4711,03:Gate (03)", true, "4711", 4711, "Gate"},
      {"00-10-2014 08:59:12,4711,03:Gate (03)", false},
      {"05-00-2014 08:59:12,4711,03:Gate (03)", false},
      {"05-28-2014 24:00:00,4711,03:Gate (03)", false},
      {"05-28-2014 23:60:00,4711,03:Gate (03)", false},
      {"05-28-2014 23:59:60,4711,03:Gate (03)", false},
      {"12-31-2014 23:59:59,4711,03:Gate (03)", true, "4711", 4711, "Gate"},
      {"01-01-2014 00:00:00,4711,03:Gate (03)", true, "4711", 4711, "Gate"},
  };
  for (const Case& c : cases) {
    line_information r;
    EXPECT_EQ(autoattendance_rita30::ParseLine(c.line, r), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(r.identityDigits, c.digits) << c.line;
    EXPECT_EQ(r.identityNumber, c.id) << c.line;
    EXPECT_EQ(r.terminalName, c.terminal) << c.line;
  }

  line_information r;
  ASSERT_TRUE(autoattendance_rita30::ParseLine("12-28-2014 23:59:58,1,07:Exit (42)", r));
  EXPECT_EQ(std::vector<int>({r.month, r.day, r.year, r.hour, r.minute, r.second, r.terminalNumber, r.trailingNumber}),
            std::vector<int>({12, 28, 2014, 23, 59, 58, 7, 42}));
}

TEST(AttendanceParseTest, IdentityNumbersMatchExactly) {
  struct Case {
    const char* digits;
    std::int64_t delegate;
    bool match;
  } cases[] = {
      {"4711", 4711, true},
      {"0004711", 4711, true},
      {"4294972007", 4711, false},  // 2^32 + 4711 is another person
      {"4711", 0, false},
      {"0", 0, false},
      {"99999999999999999999", 0, false},
      {"18446744073709551615", -1, false},
  };
  for (const Case& c : cases) {
    line_information r;
    ASSERT_TRUE(autoattendance_rita30::ParseLine(std::string("05-28-2014 08:59:12,") + c.digits + ",03:Gate (03)", r));
    EXPECT_EQ(AttendanceIdentityMatches(r, c.delegate), c.match) << c.digits << " vs " << c.delegate;
  }
}

TEST(AttendanceParseTest, TheFileIsInsideTheFolder) {
  struct Case {
    std::string folder;
    fs::path expected;
  } cases[] = {
      {"/srv/att", "/srv/att/reg.txt"},
      {"/srv/att/", "/srv/att/reg.txt"},
      {"C:\\Att\\", test::TestRoot() / "home" / "Att" / "reg.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(autoattendance_rita30::FullPath(c.folder, "reg.txt"), c.expected);
}

class AttendanceReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::MakeTempFolder("attendance");
    file_ = folder_ / "registrations.txt";
  }
  std::unique_ptr<autoattendance_rita30> Reader() {
    auto reader = std::make_unique<autoattendance_rita30>(folder_.string(), "registrations.txt", consumer_,
                                                          notices_.Function(), clock_);
    reader->Start();
    return reader;
  }
  bool Gone() { return !fs::exists(file_) && !fs::exists(fs::path(file_.string() + ".reading")); }
  // Waits until done holds while the reader's clock runs on by a poll at each
  // look, so that a file nobody writes any more is soon past the quiet bound.
  bool WaitAsTimePasses(const std::function<bool()>& done, std::chrono::milliseconds bound = 10000ms) {
    return WaitUntil(
        [&] {
          clock_.Advance(autoattendance_rita30::kPollInterval);
          return done();
        },
        bound);
  }
  // Waits until the reader has begun and ended n passes after this call.
  bool WaitPasses(const autoattendance_rita30& reader, std::uint64_t n = 2) {
    const std::uint64_t from = reader.Passes();
    return WaitUntil([&] { return reader.Passes() >= from + n; });
  }

  fs::path folder_;
  fs::path file_;
  ManualClock clock_;
  RecordingConsumer consumer_;
  Notices notices_;
};

TEST_F(AttendanceReaderTest, RecordsArriveInFileOrderAndTheFileIsGone) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"CR LF", Line(1) + "\r\n" + Line(2) + "\r\n" + Line(3) + "\r\n"},
      {"LF", Line(1) + "\n" + Line(2) + "\n" + Line(3) + "\n"},
      {"CR", Line(1) + "\r" + Line(2) + "\r" + Line(3) + "\r"},
      {"mixed, last unterminated", Line(1) + "\r\n\r\n" + Line(2) + "\r" + Line(3)},
      {"bad lines between", "garbage\n" + Line(1) + "\n05-28-2014 08:59:12,,03:Gate (03)\n" + Line(2) + "\n" +
                                Line(3, std::string(64, 'x')) + "\n99-99-9999 99:99:99,3,03:Gate (03)\n" + Line(3) +
                                "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    consumer_.records.clear();
    test::WriteFileText(file_, c.text);
    auto reader = Reader();
    EXPECT_TRUE(WaitAsTimePasses([&] { return consumer_.records.size() >= 3 && Gone(); }));
    reader.reset();
    EXPECT_EQ(consumer_.Ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(Gone());
  }
  ASSERT_EQ(notices_.Count(), 4u) << "each bad line is reported";
  EXPECT_EQ(notices_.entries[0].code, kAttendanceLineSkippedEvent);
  EXPECT_TRUE(notices_.entries[0].error);
  EXPECT_EQ(notices_.entries[0].text, "Attendance line skipped: garbage");
}

TEST_F(AttendanceReaderTest, AFileOfOnlyBadLinesStillDisappears) {
  test::WriteFileText(file_, "garbage\r\n\x01\x02\xff binary\r\n05-28-2014 08:59:12,4711,03:Gate\r\n");
  auto reader = Reader();
  EXPECT_TRUE(WaitAsTimePasses([&] { return consumer_.calls > 0 && Gone(); }));
  reader.reset();
  EXPECT_TRUE(consumer_.records.empty());
  EXPECT_EQ(consumer_.calls, 1) << "the consumer hears of the file, with an empty list";
  ASSERT_EQ(notices_.Count(), 3u);
  EXPECT_EQ(notices_.entries[1].text, "Attendance line skipped: ??? binary") << "log text stays printable";
}

TEST_F(AttendanceReaderTest, AnOverlongLineIsSkippedAndTheRestIsRead) {
  const std::string huge(3 * autoattendance_rita30::kMaxRead + 17, '7');
  test::WriteFileText(file_, Line(1) + "\r\n" + huge + "\r\n" + Line(2) + "\r\n" + huge);
  auto reader = Reader();
  EXPECT_TRUE(WaitAsTimePasses([&] { return consumer_.records.size() >= 2 && Gone(); }));
  reader.reset();
  EXPECT_EQ(consumer_.Ids(), (std::vector<std::int64_t>{1, 2}));
  ASSERT_EQ(notices_.Count(), 2u) << "each overlong line is one notice";
  EXPECT_LT(notices_.entries[0].text.size(), 200u);
}

TEST_F(AttendanceReaderTest, ALineBeingWrittenWhenTheFileIsTakenIsReadWhole) {
  int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
  ASSERT_GE(fd, 0);
  const std::string line = Line(4711) + "\r\n";
  ASSERT_EQ(::write(fd, line.data(), 20), 20);
  auto reader = Reader();
  const fs::path taken = file_.string() + ".reading";
  for (int i = 0; i < 400 && !fs::exists(taken); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(fs::exists(taken));
  ASSERT_EQ(::write(fd, line.data() + 20, line.size() - 20), static_cast<ssize_t>(line.size() - 20));
  ::close(fd);
  EXPECT_TRUE(WaitAsTimePasses([&] { return !consumer_.records.empty() && Gone(); }));
  reader.reset();
  EXPECT_EQ(consumer_.Ids(), std::vector<std::int64_t>{4711});
  EXPECT_EQ(notices_.Count(), 0u);
}

TEST_F(AttendanceReaderTest, AWriterPausingMidLineHasItsLineReadWholeAndTheFileKeptForIt) {
  // The writer keeps the file open, stops inside a line, ends it after the
  // pause, pauses again and writes one more line into the same file.
  const std::chrono::milliseconds pauses[] = {700ms, 2000ms, autoattendance_rita30::kQuietBound - 1ms};
  auto reader = Reader();
  const fs::path taken = reader->TakenPath();
  std::int64_t id = 1000;
  for (const std::chrono::milliseconds pause : pauses) {
    SCOPED_TRACE("pause " + std::to_string(pause.count()) + " ms");
    consumer_.records.clear();
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
    ASSERT_GE(fd, 0);
    const std::string first = Line(static_cast<int>(++id), "NorthGate") + "\r\n";
    const std::size_t cut = first.find(" (0") + 3;  // "...,03:NorthGate (0" and then the rest
    ASSERT_EQ(::write(fd, first.data(), cut), static_cast<ssize_t>(cut));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(taken); }));
    ASSERT_TRUE(WaitPasses(*reader));
    clock_.Advance(pause);
    ASSERT_TRUE(WaitPasses(*reader));
    EXPECT_TRUE(consumer_.records.empty()) << "half a line is no registration";
    ASSERT_EQ(::write(fd, first.data() + cut, first.size() - cut), static_cast<ssize_t>(first.size() - cut));
    EXPECT_TRUE(WaitUntil([&] { return consumer_.records.size() == 1; }, 3000ms));

    clock_.Advance(pause);
    ASSERT_TRUE(WaitPasses(*reader));
    EXPECT_TRUE(fs::exists(taken)) << "its writer may still add to it";
    const std::string second = Line(static_cast<int>(++id), "NorthGate") + "\r\n";
    ASSERT_EQ(::write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ::close(fd);
    EXPECT_TRUE(WaitAsTimePasses([&] { return consumer_.records.size() == 2 && Gone(); }, 3000ms));
    EXPECT_EQ(consumer_.Ids(), (std::vector<std::int64_t>{id - 1, id}));
  }
  reader.reset();
  for (const Notices::Entry& e : notices_.entries) ADD_FAILURE() << e.text;
}

TEST_F(AttendanceReaderTest, ALastLineThatNeverEndsIsReadOnceItsWriterHasBeenQuietLongEnough) {
  test::WriteFileText(file_, Line(1) + "\r\n" + Line(2));
  auto reader = Reader();
  ASSERT_TRUE(WaitUntil([&] { return consumer_.records.size() == 1; }));
  clock_.Advance(autoattendance_rita30::kQuietBound - 1ms);
  ASSERT_TRUE(WaitPasses(*reader));
  EXPECT_EQ(consumer_.Ids(), std::vector<std::int64_t>{1}) << "its writer may still end it";
  EXPECT_TRUE(fs::exists(reader->TakenPath()));
  clock_.Advance(1ms);
  EXPECT_TRUE(WaitUntil([&] { return consumer_.records.size() == 2 && Gone(); }));
  reader.reset();
  EXPECT_EQ(consumer_.Ids(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(notices_.Count(), 0u);
}

// A writer that keeps the file open and stops inside a line for longer than
// the quiet bound: its file is set aside, the terminals' next file is read
// meanwhile, and the line is handed over (as late) once its writer ends it;
// a line that never ends is dropped after the longer bound and told.
TEST_F(AttendanceReaderTest, ALineWhoseWriterPausesPastTheQuietBoundIsHandedLateOrDroppedAndTold) {
  for (bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "ended after 20 s" : "never ended");
    RecordingConsumer consumer;
    Notices notices;
    autoattendance_rita30 reader(folder_.string(), "registrations.txt", consumer, notices.Function(), clock_);
    reader.Start();
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
    ASSERT_GE(fd, 0);
    const std::string first = Line(1, "EXIT") + "\r\n";
    const std::size_t cut = first.find(":EXIT");
    ASSERT_EQ(::write(fd, first.data(), cut), static_cast<ssize_t>(cut));
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(file_); }));
    ASSERT_TRUE(WaitPasses(reader));
    clock_.Advance(autoattendance_rita30::kQuietBound + 1ms);
    ASSERT_TRUE(WaitPasses(reader, 3));
    // The terminals start a new file meanwhile: read at once.
    test::WriteFileText(file_, Line(2) + "\r\n");
    EXPECT_TRUE(WaitUntil([&] { return consumer.records.size() == 1 && !fs::exists(file_); }));
    clock_.Advance(20s);
    ASSERT_TRUE(WaitPasses(reader));
    EXPECT_TRUE(consumer.dropped.empty()) << "its writer may still end it";
    if (ended) {
      ASSERT_EQ(::write(fd, first.data() + cut, first.size() - cut), static_cast<ssize_t>(first.size() - cut));
      EXPECT_TRUE(WaitUntil([&] { return consumer.records.size() == 2; }));
    } else {
      clock_.Advance(autoattendance_rita30::kUnendedBound - autoattendance_rita30::kQuietBound - 20s - 2ms);
      ASSERT_TRUE(WaitPasses(reader));
      EXPECT_TRUE(consumer.dropped.empty()) << "still within the bound";
    }
    ::close(fd);
    EXPECT_TRUE(WaitAsTimePasses([&] { return fs::is_empty(folder_); }, 30000ms)) << "every file goes";
    reader.Stop();
    if (ended) {
      EXPECT_EQ(consumer.Ids(), (std::vector<std::int64_t>{2, 1}));
      EXPECT_EQ(consumer.Late(), (std::vector<bool>{false, true}));
      EXPECT_TRUE(consumer.dropped.empty());
      EXPECT_EQ(notices.Count(), 0u);
    } else {
      EXPECT_EQ(consumer.Ids(), std::vector<std::int64_t>{2});
      const std::string text = first.substr(0, cut);
      EXPECT_EQ(consumer.dropped, std::vector<std::string>{text});
      ASSERT_EQ(notices.Count(), 1u);
      EXPECT_EQ(notices.entries[0].code, kAttendanceLineDroppedEvent);
      EXPECT_EQ(notices.entries[0].text, "Attendance line dropped, its end never came: " + text);
    }
  }
}

// A file left by an earlier run is read on from the point recorded with its
// last lines applied; a file that merely has the same inode (rewritten in
// place) is read from its start.
TEST_F(AttendanceReaderTest, ALeftFileIsReadOnFromItsRecordedPointIfItIsThatFile) {
  for (bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten ? "rewritten in place" : "the same file");
    RecordingConsumer consumer;
    const fs::path taken = file_.string() + ".reading";
    test::WriteFileText(file_, Line(1) + "\r\n" + Line(2) + "\r\n" + Line(3).substr(0, 10));
    {
      autoattendance_rita30 reader(folder_.string(), "registrations.txt", consumer, notices_.Function(), clock_);
      reader.Start();
      ASSERT_TRUE(WaitUntil([&] { return consumer.records.size() == 2; }));
    }
    ASSERT_TRUE(fs::exists(taken));
    ASSERT_EQ(consumer.recorded.size(), 1u);
    if (rewritten) {
      std::ofstream out(taken, std::ios::binary | std::ios::trunc);  // the same inode
      out << Line(7) + "\r\n" + Line(8) + "\r\n" + Line(9).substr(0, 10);
    }
    {
      std::ofstream out(taken, std::ios::binary | std::ios::app);
      out << Line(rewritten ? 9 : 3).substr(10) << "\r\n";
    }
    consumer.records.clear();
    autoattendance_rita30 reader(folder_.string(), "registrations.txt", consumer, notices_.Function(), clock_);
    reader.Start();
    EXPECT_TRUE(WaitAsTimePasses([&] { return Gone(); }));
    reader.Stop();
    EXPECT_EQ(consumer.Ids(), rewritten ? (std::vector<std::int64_t>{7, 8, 9}) : std::vector<std::int64_t>{3});
  }
}

// A file set aside for its unended last line is followed again after a stop:
// its line, ended then, is handed over once, and the line applied before is not.
TEST_F(AttendanceReaderTest, AFileSetAsideIsFollowedAgainAfterAStop) {
  RecordingConsumer consumer;
  test::WriteFileText(file_, Line(1) + "\r\n" + Line(2).substr(0, 10));
  {
    autoattendance_rita30 reader(folder_.string(), "registrations.txt", consumer, notices_.Function(), clock_);
    reader.Start();
    ASSERT_TRUE(WaitUntil([&] { return consumer.records.size() == 1; }));
    clock_.Advance(autoattendance_rita30::kQuietBound);
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(reader.TakenPath()); }));
  }
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(folder_)) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].filename().string().rfind("registrations.txt.unended.", 0), 0u) << aside[0];
  {
    std::ofstream out(aside[0], std::ios::binary | std::ios::app);
    out << Line(2).substr(10) << "\r\n";
  }
  autoattendance_rita30 reader(folder_.string(), "registrations.txt", consumer, notices_.Function(), clock_);
  reader.Start();
  EXPECT_TRUE(WaitAsTimePasses([&] { return fs::is_empty(folder_); }));
  reader.Stop();
  EXPECT_EQ(consumer.Ids(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(consumer.Late(), (std::vector<bool>{false, true}));
  EXPECT_EQ(notices_.Count(), 0u);
}

TEST_F(AttendanceReaderTest, AWriterAppendingWhileTheReaderPollsLosesNoLine) {
  // Each registration is written in an open-write-close session of its own, in
  // two writes, as a slow writer would; sometimes several lines per session.
  constexpr int kLines = 160;
  auto reader = Reader();
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    int id = 1;
    while (id <= kLines) {
      if (id % 40 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(70 * (id / 40)));
      int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
      ASSERT_GE(fd, 0);
      int session = id % 40 == 0 ? 1 : std::min(1 + id % 3, 40 - id % 40);  // the slow line opens a session
      for (int i = 0; i < session && id <= kLines; ++i, ++id) {
        std::string line = Line(id) + "\r\n";
        std::size_t half = line.size() / 2 + id % 7;
        ASSERT_EQ(::write(fd, line.data(), half), static_cast<ssize_t>(half));
        // Now and then the writer stalls in the middle of a line after a pause,
        // so that a poll sees half a line and nothing else new.
        std::this_thread::sleep_for(id % 40 == 0 ? std::chrono::microseconds(200000)
                                                 : std::chrono::microseconds(300 + 97 * (id % 13)));
        ASSERT_EQ(::write(fd, line.data() + half, line.size() - half), static_cast<ssize_t>(line.size() - half));
      }
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(id % 5));
    }
    writing = false;
  });
  // The reader's clock runs at a little more than the real pace while the
  // writer writes, so that the files it is done with go but a stall of its
  // never reaches the quiet bound; faster once it is done, so the last goes.
  bool all = WaitUntil(
      [&] {
        clock_.Advance(writing ? 50ms : autoattendance_rita30::kPollInterval);
        return !writing && consumer_.records.size() >= kLines && Gone();
      },
      30000ms);
  writer.join();
  reader.reset();
  EXPECT_TRUE(all);
  std::vector<std::int64_t> expected;
  for (int i = 1; i <= kLines; ++i) expected.push_back(i);
  EXPECT_EQ(consumer_.Ids(), expected);
  EXPECT_EQ(notices_.Count(), 0u) << "no line was cut in two";
}

TEST_F(AttendanceReaderTest, AConsumerThatThrowsReachesTheHookAndTheReaderGoesOn) {
  std::vector<std::string> caught;
  mainthread::SetExceptionHook([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      caught.push_back(e.what());
    }
  });
  FailingFirstConsumer consumer;
  test::WriteFileText(file_, Line(1) + "\r\n" + Line(2) + "\r\n");
  autoattendance_rita30 reader(folder_.string(), "registrations.txt", consumer, notices_.Function(), clock_);
  reader.Start();
  EXPECT_TRUE(WaitAsTimePasses([&] { return consumer.failed && Gone(); }));
  // The reader still polls: the next file arrives.
  test::WriteFileText(file_, Line(3) + "\r\n");
  EXPECT_TRUE(WaitAsTimePasses([&] { return !consumer.records.empty() && Gone(); }));
  reader.Stop();
  mainthread::SetExceptionHook(nullptr);
  EXPECT_EQ(caught, std::vector<std::string>{"DelegateTable is busy"});
  EXPECT_EQ(consumer.Ids(), std::vector<std::int64_t>{3});
  ASSERT_EQ(notices_.Count(), 1u);
  EXPECT_EQ(notices_.entries[0].code, kAttendanceHandOffFailedEvent);
  EXPECT_EQ(notices_.entries[0].text, "Attendance lines not applied: 2 from " + file_.string());
}

// Lines the tables refuse are handed again, in their order and before the
// lines read after them, until they are taken; a bad line among them is
// reported once, and a stop meanwhile leaves them in the file for the next start.
TEST_F(AttendanceReaderTest, LinesTheTablesRefuseAreHandedAgainBeforeLaterLines) {
  for (bool stopWhileRefused : {false, true}) {
    SCOPED_TRACE(stopWhileRefused ? "stopped while refused" : "taken once freed");
    RefusingConsumer consumer;
    Notices notices;
    test::WriteFileText(file_, Line(1) + "\r\ngarbage\r\n" + Line(2) + "\r\n");
    auto reader = std::make_unique<autoattendance_rita30>(folder_.string(), "registrations.txt", consumer,
                                                          notices.Function(), clock_);
    reader->Start();
    ASSERT_TRUE(WaitUntil([&] { return !consumer.refused.empty(); }));
    // Written while the first lines wait: read only after them.
    test::WriteFileText(file_, Line(3) + "\r\n");
    ASSERT_TRUE(WaitUntil([&] { return consumer.refused.size() >= 2; }));
    if (stopWhileRefused) {
      reader.reset();
      EXPECT_TRUE(consumer.records.empty());
      reader = std::make_unique<autoattendance_rita30>(folder_.string(), "registrations.txt", consumer,
                                                       notices.Function(), clock_);
      reader->Start();
    }
    consumer.refusing = false;
    EXPECT_TRUE(WaitAsTimePasses([&] { return consumer.records.size() >= 3 && Gone(); }));
    reader.reset();
    EXPECT_EQ(consumer.Ids(), (std::vector<std::int64_t>{1, 2, 3}));
    for (const auto& ids : consumer.refused) EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
    std::size_t skipped = 0;
    for (const auto& entry : notices.entries) {
      EXPECT_NE(entry.code, kAttendanceHandOffFailedEvent) << entry.text;
      if (entry.code == kAttendanceLineSkippedEvent) ++skipped;
    }
    // A stop that left the lines in the file reads the bad line again at the next start.
    EXPECT_EQ(skipped, stopWhileRefused ? 2u : 1u);
  }
}

TEST_F(AttendanceReaderTest, StoppingWhileAHandOffWaitsNeitherHangsNorLoses) {
  test::WriteFileText(file_, Line(1) + "\r\n" + Line(2) + "\r\n");
  StartAttendanceReader(folder_.string(), "registrations.txt", consumer_);
  ASSERT_NE(AttendanceReader, nullptr);
  // The main thread does not serve events, so the reader sits in its hand-off.
  for (int i = 0; i < 200 && fs::exists(file_); ++i) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(100ms);
  auto start = std::chrono::steady_clock::now();
  StopAttendanceReader();
  EXPECT_EQ(AttendanceReader, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  if (consumer_.records.empty()) {
    EXPECT_TRUE(fs::exists(fs::path(file_.string() + ".reading"))) << "undelivered lines stay on disk";
    auto reader = Reader();
    EXPECT_TRUE(WaitAsTimePasses([&] { return consumer_.records.size() >= 2 && Gone(); }));
  }
  EXPECT_EQ(consumer_.Ids(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(Gone());
}

}  // namespace
}  // namespace vandrel
