// Request/reply exchanges of the link against the simulated central unit.
// With 9600-baud pacing the line itself is the limit; the figure that matters
// is how close the link comes to it (bits on the wire / 9600 per exchange).

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/commthrd.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"
#include "tests/support/engine/CuSimProcess.h"

namespace {

using namespace vandrel;
using Clock = std::chrono::steady_clock;

struct Run {
  double perSecond = 0;
  double meanMs = 0;
  int failures = 0;
};

// Runs `count` exchanges of one command; returns false when the set-up failed.
bool Measure(const std::vector<std::string>& options, std::uint32_t address, std::uint8_t code, int count, Run& out) {
  test::CuSimProcess sim;
  std::string error;
  if (!sim.Start(options, error)) {
    std::fprintf(stderr, "bench-sercomm: %s\n", error.c_str());
    return false;
  }
  setenv("VANDREL_PORT_COM9", sim.SlavePath().c_str(), 1);
  SerialPort port;
  if (OpenCentralUnitPort(port, 9) != 1) {
    std::fprintf(stderr, "bench-sercomm: %s\n", port.LastError().c_str());
    return false;
  }
  SerialLinkPort adapter(port);
  {
    sercomm link(true, &adapter);
    link.Resume();
    link.SetPortActive(true, false);
    std::uint8_t payload[] = {code};
    CentralUnitMessage m;
    for (int i = 0; i < 5; ++i) {  // warm-up
      link.SendFrame(address, payload, 1);
      link.WaitForReply(m, CU_REPLY_TIMEOUT_MS, code);
    }
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      link.SendFrame(address, payload, 1);
      if (!link.WaitForReply(m, CU_REPLY_TIMEOUT_MS, code)) ++out.failures;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    out.perSecond = count / seconds;
    out.meanMs = seconds * 1000.0 / count;
  }
  return true;
}

}  // namespace

int main() {
  vandrel::test::PrepareTestEnvironment();
  // A status poll: 7 bytes out, 14 back; a vote read: 7 out, 8 back; ten bits a byte.
  struct Case {
    const char* name;
    std::uint32_t address;
    std::uint8_t code;
    int bytes;
  };
  const Case cases[] = {{"status", 0, CU_CMD_STATUS, 21}, {"read_vote", 1001, CU_CMD_READ_VOTE, 15}};
  int failures = 0;
  for (const Case& c : cases) {
    Run paced, unpaced;
    if (!Measure({"--pace"}, c.address, c.code, vandrel::test::BenchCount(200, 10), paced)) return 1;
    if (!Measure({}, c.address, c.code, vandrel::test::BenchCount(2000, 100), unpaced)) return 1;
    double lineLimit = 9600.0 / (c.bytes * 10);
    std::printf("sercomm_%s_paced_exchanges_per_second %.1f 1/s\n", c.name, paced.perSecond);
    std::printf("sercomm_%s_line_limit_exchanges_per_second %.1f 1/s\n", c.name, lineLimit);
    std::printf("sercomm_%s_paced_ratio_to_line_limit %.3f ratio\n", c.name, paced.perSecond / lineLimit);
    std::printf("sercomm_%s_unpaced_exchanges_per_second %.0f 1/s\n", c.name, unpaced.perSecond);
    std::printf("sercomm_%s_unpaced_mean_exchange %.3f ms\n", c.name, unpaced.meanMs);
    failures += paced.failures + unpaced.failures;
  }
  std::printf("sercomm_failed_exchanges %d count\n", failures);
  return failures == 0 ? 0 : 1;
}
