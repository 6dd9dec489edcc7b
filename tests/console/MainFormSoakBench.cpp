// Ten minutes of a 500-seat meeting under load on the simulated central unit
// at the line's own speed: requests and withdrawals at random, the speaker
// list served, three votes. Nothing may be lost or miscounted; the figures
// show whether the program's memory, its main thread and the engine's passes
// keep up. VANDREL_SOAK_SECONDS sets the meeting's whole time, its votes
// included.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/forms/Application.h"
#include "tests/console/SoakRig.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
  using namespace vandrel;
  test::PrepareTestEnvironment();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Application application;
  // The small pass: one phase and its vote, with the bytes moving at once.
  const bool paced = !test::BenchSmallPass();
  test::SoakPlan plan{std::chrono::seconds(test::BenchCount(600, 25)), true, test::BenchCount(3, 1)};
  if (const QByteArray override = qgetenv("VANDREL_SOAK_SECONDS"); !override.isEmpty())
    plan.time = std::chrono::seconds(override.toLong());
  test::SoakFigures figures;
  std::string error;
  if (!test::RunSoakMeeting(plan, paced, figures, error)) {
    std::fprintf(stderr, "bench-mainformsoak: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "bench-mainformsoak: longest stall in: %s; slowest handler: %s\n",
               figures.mainThreadMaxStallStep.c_str(), figures.slowestHandler.c_str());
  std::printf("soak_requests_lost %d count\n", figures.requestsLost);
  std::printf("soak_requests_phantom %d count\n", figures.requestsPhantom);
  std::printf("soak_votes_miscounted %d count\n", figures.votesMiscounted);
  std::printf("soak_rss_growth_kb %ld kB\n", figures.rssGrowthKb);
  std::printf("soak_main_thread_max_stall_ms %.1f ms\n", figures.mainThreadMaxStallMs);
  std::printf("soak_main_thread_stalls_over_100ms %ld count\n", figures.mainThreadStallsOver100ms);
  std::printf("soak_slowest_handler_ms %.1f ms\n", figures.slowestHandlerMs);
  std::printf("soak_engine_pass_max_ms %.1f ms\n", figures.enginePassMaxMs);
  std::printf("soak_key_presses %ld count\n", figures.keyPresses);
  std::printf("soak_withdrawals %ld count\n", figures.withdrawals);
  std::printf("soak_floors_given %ld count\n", figures.floorsGiven);
  return figures.requestsLost + figures.requestsPhantom + figures.votesMiscounted == 0 && figures.votesRun == plan.votes
             ? 0
             : 1;
}
