#pragma once

// One desktop and one prepared home shared by the walks of a test process
// (the suites of a group, vandrel_suite_group in tests/TestSuites.cmake):
// the X server with its window manager, cu-sim (firmware 2.14) and the
// program's home with four delegates on their seats are made once, by the
// first walk, instead of once per walk. Each walk starts the program itself
// and closes it. It begins on the settings as prepared, and on the tables as
// the walks before it left them: each keeps to rows of its own and reads
// what it wrote, not what a table holds as a whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/console/ProgramRunRig.h"
#include "tests/support/PrivateDesktop.h"

namespace vandrel::test {

struct DesktopWalk {
  PrivateDesktop desktop;
  ProgramRun run;
  bool started = false;   // the desktop is up (else reason says what is missing)
  bool prepared = false;  // the home is prepared (else run.Error() says why)
  std::string reason;
};

// The process's desktop (grabbable) and home, made at the first call. A walk
// begins with the program closed (one that a failed walk before it left
// running is ended here) and with the settings file as prepared.
// Its cu-sim outlives the walks: the frames it refused unasked fail the run
// as it ends (the walks' group), not at the process's exit, when no test
// runs to fail.
class SharedSimulatorCheck : public ::testing::Environment {
 public:
  explicit SharedSimulatorCheck(CuSimProcess& sim) : sim_(sim) {}
  void TearDown() override { sim_.CheckRefusals(); }

 private:
  CuSimProcess& sim_;
};

inline DesktopWalk& SharedDesktopWalk() {
  static DesktopWalk walk;
  static const std::filesystem::path settings = walk.run.Root() / "prepared-settings";
  [[maybe_unused]] static const bool checked =
      (::testing::AddGlobalTestEnvironment(new SharedSimulatorCheck(walk.run.Sim())), true);
  static const bool made = [] {
    walk.started = walk.desktop.Start({DesktopScreen{}}, walk.reason, true);
    walk.prepared = walk.started && walk.run.Prepare(4, {"--firmware", "2.14"});
    return walk.prepared && std::filesystem::copy_file(walk.run.SettingsFile(), settings,
                                                       std::filesystem::copy_options::overwrite_existing);
  }();
  if (walk.run.Program().Running()) walk.run.Program().Kill();
  if (made)
    std::filesystem::copy_file(settings, walk.run.SettingsFile(), std::filesystem::copy_options::overwrite_existing);
  return walk;
}

}  // namespace vandrel::test
