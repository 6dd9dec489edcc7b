// The conference state and vote mode have one source: the main window's
// ConferenceStatus, which the engine's host and the data modules' host both
// hand out. A console implementing both hosts compiles and both read the same
// values; a data-module host of a program without windows reads a meeting
// never started.

#include <gtest/gtest.h>

#include "database/DataModuleHost.h"
#include "engine/ConferenceHost.h"

namespace vandrel {
namespace {

// The console's main window as both layers see it.
class MainWindowHost : public ConferenceHost, public DataModuleHost {
 public:
  const ConferenceStatus& Status() const override { return status; }
  bool UseGroupSpeakingTime() const override { return false; }
  bool UseGroupSpeakingTimePreventSpeaker() const override { return false; }
  bool UseGroupSpeakingTimeInterruptSpeaker() const override { return false; }
  int UseGroupSpeakingTimeCountMode() const override { return 0; }
  bool UsePrioUnitAsPlatformMic() const override { return false; }
  void HandleEngineNotice(EngineNotice, std::int32_t, std::int32_t) override {}
  ConferenceStatus status;
};

TEST(DataModuleHostTest, BothHostsReadTheOneConferenceStatus) {
  MainWindowHost window;
  const ConferenceHost& engineSide = window;
  const DataModuleHost& dataSide = window;
  EXPECT_EQ(&engineSide.Status(), &dataSide.Status());
  struct Case {
    int state;
    bool voteMode;
  };
  for (const Case& c : {Case{1, false}, Case{1, true}, Case{3, false}, Case{0, false}}) {
    window.status.SetConferenceState(c.state);
    window.status.SetVoteModeActive(c.voteMode);
    EXPECT_EQ(engineSide.Status().ConferenceState(), c.state);
    EXPECT_EQ(dataSide.Status().ConferenceState(), c.state);
    EXPECT_EQ(engineSide.Status().VoteModeActive(), c.voteMode);
    EXPECT_EQ(dataSide.Status().VoteModeActive(), c.voteMode);
  }
}

TEST(DataModuleHostTest, WithoutWindowsNoConferenceRunsAndVoteModeIsOff) {
  DataModuleHost plain;
  EXPECT_EQ(plain.Status().ConferenceState(), ConferenceStatus::kNotStarted);
  EXPECT_FALSE(plain.Status().VoteModeActive());
}

}  // namespace
}  // namespace vandrel
