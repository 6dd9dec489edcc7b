// The main of every test program: a private temporary home for the process,
// then the Qt application object (offscreen for widget tests), then the tests.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestSupport.h"

#ifdef VANDREL_GUI_TEST
#include <QApplication>

#include "platform/canvas/ClassicPalette.h"
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  vandrel::test::GiveEachTestAFreshHome();
  TestApplication app(argc, argv);
#ifdef VANDREL_GUI_TEST
  // The windows in the program's own colours, as the program shows them.
  vandrel::UseClassicPalette();
#endif
  return RUN_ALL_TESTS();
}
