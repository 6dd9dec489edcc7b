// The telephone window's hook request as the main thread waits for it: the
// main thread's timers go on firing while the engine is slow to answer.

#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/CentralUnitConversation.h"
#include "engine/confcont.h"
#include "platform/os/MainThread.h"
#include "tests/engine/FakeLinkPort.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class QuietHost : public SimpleConferenceHost {
 public:
  void HandleEngineNotice(EngineNotice, std::int32_t, std::int32_t) override {}
};

// Holds the central-unit line on a thread of its own for a while, as a
// main-thread sequence or a slow unit would.
class LineHolder {
 public:
  explicit LineHolder(std::chrono::milliseconds time)
      : thread_([this, time] {
          std::unique_lock<ConversationLock> line(CentralUnitConversationLock);
          held_ = true;
          std::this_thread::sleep_for(time);
        }) {
    while (!held_.load()) std::this_thread::yield();
  }
  ~LineHolder() { thread_.join(); }

 private:
  std::atomic<bool> held_{false};
  std::thread thread_;
};

TEST(TelephoneDiallerTest, TimersFireOnTheMainThreadWhileSetHookWaitsForASlowEngine) {
  test::FakeLinkPort port;  // never answers: each exchange waits out the reply time
  sercomm link{true, &port, nullptr, sercomm::Threading::Manual};
  VCLSynchThread calls;
  QuietHost host;
  fs::path root = test::MakeTempFolder("data");
  for (const char* file : {kSpeakerListFile, kReplyListFile, kSeatInformationFile})
    fs::copy_file(test::BinDir() / "DBWork" / file, root / file);
  ConferenceEngineSetup setup;
  setup.link = &link;
  setup.calls = &calls;
  setup.host = &host;
  setup.dataRoot = root;
  setup.startTimer = false;
  ConferenceController engine(false, std::move(setup));

  int fired = 0;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
  timer.start();
  LineHolder busy(600ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(engine.SetHook(1));  // served, but the unit never acknowledged
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 500ms) << "the engine was not slow: the test shows nothing";
  // A 20 ms timer over more than half a second fires many times; a sleeping
  // main thread fires it not once.
  EXPECT_GE(fired, 10) << "waited " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

}  // namespace
}  // namespace vandrel
