// The telemetry link's receiving side: whatever the transmitter sends back is
// read and dropped, and the lines the link sends stay exactly its commands.
#include <chrono>
#include <string>

#include "camera/bbvtx1500camcom.h"
#include "tests/camera/FakeCameraPort.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  vandrel::test::FakeCameraPort port;
  vandrel::TelemetryLinkSetup setup;
  setup.port = &port;
  setup.waitBound = 2s;
  {
    vandrel::bbvtx1500camcom link(setup);
    link.SetInterfaceKind(0);
    link.SetProtocolKind(0);
    FUZZ_CHECK(link.AddPreset(1, 2, 3));
    FUZZ_CHECK(link.Connect() == 1);
    const std::size_t half = size / 2;
    port.Feed(vandrel::test::Bytes(data, data + half));
    FUZZ_CHECK(link.GoToPosition(1, false) == 2);
    port.Feed(vandrel::test::Bytes(data + half, data + size));
    link.Disconnect();
  }
  const vandrel::test::Bytes written = port.Written();
  const std::string lines(written.begin(), written.end());
  FUZZ_CHECK(lines == "@3,2\r\n@8,1\r\n@3,2\r\n@8,3\r\n@3,2\r\n@8,1\r\n");
  return 0;
}
