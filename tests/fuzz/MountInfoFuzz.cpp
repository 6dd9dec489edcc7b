// The kernel's mount table as text: any bytes parse without harm; every entry
// has an absolute mount point without a final "/", and the kept drives hold
// "/" first and each mount point once.
#include <set>

#include "platform/os/MountTable.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace vandrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<MountEntry> all = ParseMountInfo(text);
  for (const MountEntry& m : all) {
    FUZZ_CHECK(m.mountPoint.startsWith('/'));
    FUZZ_CHECK(m.mountPoint == "/" || !m.mountPoint.endsWith('/'));
    FUZZ_CHECK(m.kind == ClassifyMount(m.fsType, m.source, m.mountPoint));
  }
  const std::vector<MountEntry> kept = KeptMounts(all);
  FUZZ_CHECK(!kept.empty() && kept.front().mountPoint == "/");
  std::set<QByteArray> points;
  for (const MountEntry& m : kept) {
    FUZZ_CHECK(points.insert(m.mountPoint).second);
    FUZZ_CHECK(m.kind != DriveKind::None);
  }
  return 0;
}
