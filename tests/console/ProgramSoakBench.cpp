// Ten minutes of a 500-seat meeting under load, the program run as an
// operator runs it and driven from outside through its automation seam, on
// the simulated central unit at the line's own speed: requests and
// withdrawals at random, the speaker list served, three votes. Nothing may be
// lost or miscounted; the figures show whether the program's memory and its
// main thread keep up. The figures are named program_soak_* to stay apart
// from the in-process soak's (bench-mainformsoak). VANDREL_SOAK_SECONDS sets
// the meeting's whole time, the program's start and the votes included.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/console/ProgramSoakRig.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

int main() {
  using namespace vandrel;
  test::PrepareTestEnvironment();
  // The small pass: one phase and its vote, with the bytes moving at once.
  const bool paced = !test::BenchSmallPass();
  test::SoakPlan plan{std::chrono::seconds(test::BenchCount(600, 25)), true, test::BenchCount(3, 1)};
  if (const char* override = std::getenv("VANDREL_SOAK_SECONDS"); override && *override)
    plan.time = std::chrono::seconds(std::strtol(override, nullptr, 10));
  test::ProgramSoakFigures figures;
  std::string error;
  test::ProgramSoak soak;
  if (!soak.Run(plan, paced, figures, error)) {
    std::fprintf(stderr, "bench-programsoak: %s\n", error.c_str());
    return 1;
  }
  std::printf("program_soak_requests_lost %d count\n", figures.requestsLost);
  std::printf("program_soak_requests_phantom %d count\n", figures.requestsPhantom);
  std::printf("program_soak_votes_miscounted %d count\n", figures.votesMiscounted);
  std::printf("program_soak_rss_growth_kb %ld kB\n", figures.rssGrowthKb);
  std::printf("program_soak_rss_end_kb %ld kB\n", figures.rssEndKb);
  std::printf("program_soak_main_thread_max_stall_ms %.1f ms\n", figures.mainThreadMaxStallMs);
  std::printf("program_soak_step_max_ms %.1f ms\n", figures.commandMaxMs);
  // The engine's passes are not seen from outside: the program writes their
  // times nowhere (bench-mainformsoak reads them inside the process).
  std::printf("program_soak_engine_pass_max_ms n/a ms\n");
  std::printf("program_soak_key_presses %ld count\n", figures.keyPresses);
  std::printf("program_soak_withdrawals %ld count\n", figures.withdrawals);
  std::printf("program_soak_floors_given %ld count\n", figures.floorsGiven);
  std::printf("program_soak_heartbeats %ld count\n", figures.heartbeats);
  std::fprintf(stderr, "bench-programsoak: slowest step: %s\n", figures.slowestCommand.c_str());
  std::fprintf(stderr, "bench-programsoak: longest heartbeat after: %s\n", figures.longestStallAfter.c_str());
  return figures.requestsLost + figures.requestsPhantom + figures.votesMiscounted == 0 && figures.votesRun == plan.votes
             ? 0
             : 1;
}
