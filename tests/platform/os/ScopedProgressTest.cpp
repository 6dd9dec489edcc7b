/*
 * Checks that a ScopedProgress opens its service's progress window when made and closes it when
 * its scope is left, normally or by an exception. Steps, the maximum and the cancel question pass
 * through to the service, which is given directly or taken from InstallDialogService.
 */
#include "platform/os/ScopedProgress.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vandrel {
namespace {

TEST(ScopedProgress, OpensStepsAndClosesAlsoWhenAnExceptionLeavesTheScope) {
  HeadlessDialogService service;
  {
    ScopedProgress progress("Updating database...", 4, service);
    EXPECT_TRUE(service.ProgressOpen());
    EXPECT_EQ(service.ProgressCaption(), "Updating database...");
    progress.Step();
    progress.SetMaximum(10);
    progress.Step();
    // Raising the maximum from 4 to 10 between the two steps does not reset the position.
    EXPECT_EQ(service.ProgressPosition(), 2);
    EXPECT_EQ(service.ProgressMaximum(), 10);
    EXPECT_FALSE(progress.Cancelled());
  }
  EXPECT_FALSE(service.ProgressOpen());

  EXPECT_THROW(
      {
        ScopedProgress progress("Importing...", 3, service);
        progress.Step();
        throw std::runtime_error("a table failed half way");
      },
      std::runtime_error);
  EXPECT_FALSE(service.ProgressOpen()) << "the window never outlives the work it showed";
  EXPECT_EQ(service.ProgressPosition(), 1);
}

TEST(ScopedProgress, UsesTheInstalledServiceAndReportsItsCancel) {
  struct Cancelling : HeadlessDialogService {
    // Acts as a user who cancels once two steps are done.
    bool ProgressCancelled() const override { return ProgressPosition() >= 2; }
  } service;
  InstallDialogService(&service);
  {
    ScopedProgress progress("Copying...", 5);
    progress.Step();
    EXPECT_FALSE(progress.Cancelled());
    progress.Step();
    EXPECT_TRUE(progress.Cancelled());
  }
  // The installed service is a local object, so it is taken out before it is destroyed.
  InstallDialogService(nullptr);
  EXPECT_FALSE(service.ProgressOpen());
}

}  // namespace
}  // namespace vandrel
