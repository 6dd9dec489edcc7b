// One running copy per session: the lock is exclusive, never waits, and is
// free again as soon as its holder lets go.

#include "platform/os/InstanceLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

TEST(InstanceLock, OneHolderAtATimeAndFreeOnceReleased) {
  const auto file = test::MakeTempFolder("lock") / "program.lock";
  auto first = std::make_unique<InstanceLock>(file);
  ASSERT_EQ(first->TryAcquire(), InstanceLock::Result::Acquired);
  EXPECT_TRUE(first->Held());

  // Each lock is its own open file: a second one sees the first as another copy.
  InstanceLock second(file);
  EXPECT_EQ(second.TryAcquire(), InstanceLock::Result::HeldElsewhere);
  EXPECT_FALSE(second.Held());

  first.reset();
  EXPECT_EQ(second.TryAcquire(), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, LivesInTheSessionsRuntimeFolderAndSaysWhyItFails) {
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceLock::DefaultFile("vandrel-control"), std::filesystem::path(runtime) / "vandrel-control.lock");

  InstanceLock nowhere(test::MakeTempFolder("lock") / "missing-folder" / "program.lock");
  EXPECT_EQ(nowhere.TryAcquire(), InstanceLock::Result::Failed);
  EXPECT_NE(nowhere.Error().find("missing-folder"), std::string::npos) << nowhere.Error();
}

}  // namespace
}  // namespace vandrel
