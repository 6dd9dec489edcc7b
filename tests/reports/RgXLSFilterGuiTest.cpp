// The worksheet filter names its work in the caption of the report engine's
// open progress window while it writes the first page.
#include <gtest/gtest.h>

#include "reports/RgProgressForm.h"
#include "reports/RgXLSFilter.h"
#include "tests/reports/ExportFixtures.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

TEST(TRgXLSFilter, CaptionsTheOpenProgressWindow) {
  TRgProgressForm hidden;
  hidden.setWindowTitle("hidden");
  TRgProgressForm form;
  form.Show("Export Progress");
  {
    // A page without text leaves the caption alone.
    TRgXLSFilter filter(TempPath("empty.xls"));
    RunFilter(filter, {{}});
    EXPECT_EQ(form.windowTitle(), "Export Progress");
  }
  TRgXLSFilter filter(TempPath("one.xls"));
  RunFilter(filter, {{{100, 100, "a"}}});
  EXPECT_EQ(form.windowTitle(), "Writing XLS file...");
  EXPECT_EQ(hidden.windowTitle(), "hidden");
  form.Close();
}
