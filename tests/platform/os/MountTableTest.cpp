/*
 * Checks how the system's mounts become the drives a user sees. Mount table text, or findmnt's
 * list, becomes MountEntry values; ClassifyMount gives each a DriveKind, KeptMounts leaves out
 * kind None and whatever a later mount covers, and UsableMounts leaves out local points that are
 * not folders. ReadMounts must agree with that same chain on the running machine. The last test
 * swaps the process-wide check behind IsNetDriveConnected, so it has to put the former one back.
 */
#include "platform/os/MountTable.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

// The place matters as well as the type: tmpfs at /mnt/scratch is a RAM drive, but at /tmp or
// /dev/shm it is none. The source matters too, since ext4 from "none" is no drive. /etc/hosts
// still counts as Fixed here, because only UsableMounts looks at whether a point is a folder.
TEST(MountTableTest, KindsByTypeDeviceAndPlace) {
  struct Case {
    const char* fsType;
    const char* source;
    const char* point;
    DriveKind kind;
  } cases[] = {
      {"overlay", "overlay", "/", DriveKind::Fixed},  // "/" always shows
      {"ext4", "/dev/sda2", "/data", DriveKind::Fixed},
      {"vfat", "/dev/sdb1", "/media/u/STICK", DriveKind::Removable},
      {"exfat", "/dev/sdc1", "/run/media/u/CARD", DriveKind::Removable},
      {"iso9660", "/dev/sr0", "/media/cdrom", DriveKind::Optical},
      {"nfs4", "server:/export", "/net/share", DriveKind::Network},
      {"cifs", "//server/share", "/mnt/share", DriveKind::Network},
      {"ramfs", "ramfs", "/mnt/ram", DriveKind::Ram},
      {"tmpfs", "tmpfs", "/mnt/scratch", DriveKind::Ram},
      {"tmpfs", "tmpfs", "/tmp", DriveKind::None},
      {"tmpfs", "tmpfs", "/dev/shm", DriveKind::None},
      {"proc", "proc", "/proc", DriveKind::None},
      {"sysfs", "sysfs", "/sys", DriveKind::None},
      {"cgroup2", "cgroup2", "/sys/fs/cgroup", DriveKind::None},
      {"ext4", "/dev/vda", "/etc/hosts", DriveKind::Fixed},
      {"ext4", "none", "/weird", DriveKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyMount(c.fsType, c.source, c.point), c.kind) << c.point;
}

TEST(MountTableTest, MountInfoLinesAndRemounts) {
  // The fifth field is the mount point, with a blank written as octal \040; the type and the
  // source follow the lone hyphen.
  const QByteArray text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 8:17 / /media/u/My\\040Stick rw shared:5 - vfat /dev/sdb1 rw\n"
      "31 22 0:5 / /proc rw - proc proc rw\n"
      "garbage line\n"
      "\n"
      "40 22 8:33 / /media/u/My\\040Stick rw - exfat /dev/sdc1 rw\n"
      "41 22 8:49 / /media/u/gone/ rw - vfat /dev/sdd1 rw\n"
      "42 22 0:44 / /media/u/gone rw - proc proc rw\n";
  const std::vector<MountEntry> all = ParseMountInfo(text);
  // Eight lines give six entries: the garbage line and the empty one are skipped without ending
  // the parse. The proc mounts still count here, as leaving them out is the work of KeptMounts.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[1].mountPoint, "/media/u/My Stick");
  const std::vector<MountEntry> kept = KeptMounts(all);
  // Of the six, /proc has no drive kind and the vfat stick is replaced by the exfat one.
  // "/media/u/gone/" and "/media/u/gone" are the same point, so the later proc mount hides the
  // vfat one and then drops out itself.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].mountPoint, "/");
  // The later mount at the same point wins (a changed medium).
  EXPECT_EQ(kept[1].mountPoint, "/media/u/My Stick");
  EXPECT_EQ(kept[1].source, "/dev/sdc1");
  EXPECT_EQ(DriveCaption(kept[1]), " (/media/u/My Stick)");
  // The match goes by whole path parts: "My Stick/photos" lies under the stick, while "My Sticky"
  // only begins with the same letters and falls back to "/".
  EXPECT_EQ(MountOf(kept, "/media/u/My Stick/photos")->mountPoint, "/media/u/My Stick");
  EXPECT_EQ(MountOf(kept, "/media/u/My Sticky")->mountPoint, "/");
}

// A drive is a folder a user can open: a file bind-mounted over another (as
// containers mount /etc/hosts) or a mount point gone since is no drive.
TEST(MountTableTest, OnlyMountPointsThatAreFoldersAreDrives) {
  const std::filesystem::path root = test::MakeTempFolder("mounts");
  // Only "stick" is made as a folder and "hosts" as a file; "gone" and "share" have nothing at
  // their paths.
  std::filesystem::create_directories(root / "stick");
  test::WriteFileText(root / "hosts", "127.0.0.1 localhost\n");
  // The kind is set by hand, so ClassifyMount has no part in what UsableMounts decides here.
  auto mount = [](const std::filesystem::path& point, DriveKind kind) {
    MountEntry m;
    m.mountPoint = QByteArray::fromStdString(point.string());
    m.fsType = "ext4";
    m.source = "/dev/sda1";
    m.kind = kind;
    return m;
  };
  // The share stays in the list although no folder exists there: the folder test is not applied to
  // a network mount.
  const std::vector<MountEntry> kept =
      UsableMounts({mount("/", DriveKind::Fixed), mount(root / "stick", DriveKind::Removable),
                    mount(root / "hosts", DriveKind::Fixed), mount(root / "gone", DriveKind::Fixed),
                    mount(root / "share", DriveKind::Network)});
  std::vector<QByteArray> points;
  for (const MountEntry& m : kept) points.push_back(m.mountPoint);
  EXPECT_EQ(points, (std::vector<QByteArray>{"/", QByteArray::fromStdString((root / "stick").string()),
                                             QByteArray::fromStdString((root / "share").string())}));
  // This machine's drives are all folders.
  for (const MountEntry& m : ReadMounts())
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(m.mountPoint)).isDir()) << m.mountPoint.toStdString();
}

// The drives listed are the mounts findmnt reports, by the same kinds.
TEST(MountTableTest, DrivesEqualFindmntsMountsOfTheKeptKinds) {
  // Raw output without headings gives one mount a line, and 2>&1 puts an error text where the skip
  // message can show it.
  const test::CommandResult r = test::RunCommand("findmnt -rn -o TARGET,FSTYPE,SOURCE 2>&1");
  if (r.exitCode != 0) GTEST_SKIP() << "findmnt is not available: " << r.output;
  std::vector<MountEntry> fromFindmnt;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string target, type, source;
    // Splitting at blanks works because findmnt escapes those inside a field. SOURCE is asked for
    // last, so a row without one still fills the target and the type.
    fields >> target >> type >> source;
    MountEntry m;
    // findmnt escapes blanks as \x20.
    QByteArray t = QByteArray::fromStdString(target).replace("\\x20", " ");
    m.mountPoint = t;
    m.fsType = QByteArray::fromStdString(type);
    m.source = QByteArray::fromStdString(source);
    m.kind = ClassifyMount(m.fsType, m.source, m.mountPoint);
    fromFindmnt.push_back(m);
  }
  std::set<QByteArray> expected;
  // The expected side goes through the same filters as ReadMounts' result is held to, so a
  // difference points at how the table was read.
  for (const MountEntry& m : UsableMounts(KeptMounts(fromFindmnt))) expected.insert(m.mountPoint);
  std::set<QByteArray> ours;
  for (const MountEntry& m : ReadMounts()) ours.insert(m.mountPoint);
  EXPECT_EQ(ours, expected);
  // Two empty sets would be equal as well, so the root has to be among them.
  EXPECT_TRUE(ours.count("/"));
}

// A network mount whose server never answers counts as not connected after
// the bound, a second ask does not wait again, and the stuck look does not
// hold up the program's end.
TEST(MountTableTest, AStuckNetworkDriveIsNotConnectedWithinTheBound) {
  MountEntry share;
  share.mountPoint = "/net/share";
  share.fsType = "nfs4";
  share.kind = DriveKind::Network;
  MountEntry local = share;
  local.kind = DriveKind::Fixed;
  std::atomic<int> asked{0};
  // Setting a check returns the one it replaces, which is kept for the restore below.
  const NetDriveCheck before = SetNetDriveCheck([&asked](const QByteArray&) {
    ++asked;
    return true;
  });
  EXPECT_TRUE(IsNetDriveConnected(share));
  EXPECT_TRUE(IsNetDriveConnected(local));
  EXPECT_EQ(asked, 1);  // only network mounts are asked
  // This lambda captures nothing because its sleeping call is still running after the test has
  // returned, when captured locals would be gone.
  SetNetDriveCheck([](const QByteArray&) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // a server that never answers
    // Never reached, but it gives the lambda its bool result type.
    return true;
  });
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  EXPECT_FALSE(IsNetDriveConnected(share, std::chrono::milliseconds(300)));
  const auto waited = Clock::now() - start;
  // The limit lies 20 ms under the bound of 300 ms to allow for clock and timer rounding; the
  // upper limits are left out in sanitized builds, which run slower.
  EXPECT_GE(waited, std::chrono::milliseconds(280));
  if (!test::kSanitized) {
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
  }
  start = Clock::now();
  EXPECT_FALSE(IsNetDriveConnected(share));  // still stuck: answered at once
  if (!test::kSanitized) {
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
  }
  SetNetDriveCheck(before);
  // A process with a stuck look ends at once.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test program again and runs this test up to the statement, so
  // the child's time includes the 300 ms wait above.
  start = Clock::now();
  // Code 7 shows that the child came through std::exit by itself; an exit that waited for the
  // sleeping look would never end.
  EXPECT_EXIT(
      {
        SetNetDriveCheck([](const QByteArray&) {
          for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
          return true;
        });
        IsNetDriveConnected(share, std::chrono::milliseconds(100));
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  if (!test::kSanitized) {
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace vandrel
