// The attendance reader started and stopped by the AutomaticAttendance
// setting: at the window's showing, after the settings dialog, at the close.

#include "console/AttendanceReaderSwitch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace vandrel {
namespace {

using namespace std::chrono_literals;

class IdleReader : public Thread {
 public:
  explicit IdleReader(int& alive) : Thread("IdleReader"), alive_(alive) { ++alive_; }
  ~IdleReader() override {
    Stop();
    --alive_;
  }

 protected:
  void Execute() override {
    while (SleepFor(5ms)) {
    }
  }

 private:
  int& alive_;
};

struct Readers {
  int made = 0;
  int alive = 0;
  bool failing = false;
  AttendanceReaderSwitch readers{[this]() -> std::unique_ptr<Thread> {
    if (failing) return nullptr;
    ++made;
    auto reader = std::make_unique<IdleReader>(alive);
    reader->Start();
    return reader;
  }};
};

TEST(AttendanceReaderSwitch, TheSettingStartsAndStopsTheReader) {
  // Each step: the setting, force, then whether a reader runs and how many
  // were made in all.
  struct Step {
    int mode;
    bool force;
    bool running;
    int made;
  };
  const Step steps[] = {
      {0, false, false, 0},                       // the window's showing with the setting off
      {1, true, true, 1},                         // the settings dialog turns it on
      {1, false, true, 1},                        // unchanged: the same reader goes on
      {1, true, true, 2},                         // a changed file or terminal: a new reader
      {0, true, false, 2},                        // turned off
      {1, false, true, 3},  {2, true, false, 3},  // the close
  };
  Readers r;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.mode << " " << s.force);
    r.readers.Restart(s.mode, s.force);
    EXPECT_EQ(r.readers.Running(), s.running);
    EXPECT_EQ(r.made, s.made);
    EXPECT_EQ(r.alive, s.running ? 1 : 0);
    EXPECT_EQ(r.readers.LastAttendanceMode, s.mode);
  }
}

TEST(AttendanceReaderSwitch, TheFirstCallOnlyNotesTheSettingAndStartsAReaderWhenItIsOn) {
  Readers r;
  EXPECT_EQ(r.readers.LastAttendanceMode, AttendanceReaderSwitch::kFirstCall);
  r.readers.Restart(1, false);
  EXPECT_TRUE(r.readers.Running());
  EXPECT_EQ(r.readers.LastAttendanceMode, 1);
}

TEST(AttendanceReaderSwitch, AReaderThatCannotBeMadeLeavesNoneAndTheSwitchGoesOn) {
  Readers r;
  r.failing = true;
  r.readers.Restart(1, false);
  EXPECT_FALSE(r.readers.Running());
  r.failing = false;
  r.readers.Restart(1, true);
  EXPECT_TRUE(r.readers.Running());
}

TEST(AttendanceReaderSwitch, TheSwitchGoingAwayStopsItsReader) {
  int alive = 0;
  {
    AttendanceReaderSwitch readers{[&alive]() -> std::unique_ptr<Thread> {
      auto reader = std::make_unique<IdleReader>(alive);
      reader->Start();
      return reader;
    }};
    readers.Restart(1, false);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace vandrel
