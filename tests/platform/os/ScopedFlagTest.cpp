#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/os/ScopedFlag.h"

namespace vandrel {
namespace {

TEST(ScopedFlagTest, NestedHoldsGiveBackEachFormerValueAlsoThroughAnException) {
  bool flag = false;
  try {
    const ScopedFlag outer(flag);
    EXPECT_TRUE(flag);
    {
      const ScopedFlag inner(flag, false);
      EXPECT_FALSE(flag);
      {
        const ScopedFlag again(flag);
        EXPECT_TRUE(flag);
      }
      EXPECT_FALSE(flag);
    }
    EXPECT_TRUE(flag);
    throw std::runtime_error("left early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(flag);

  // A flag already set stays set after a hold that sets it again.
  flag = true;
  { const ScopedFlag held(flag); }
  EXPECT_TRUE(flag);
}

}  // namespace
}  // namespace vandrel
