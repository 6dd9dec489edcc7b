// The main of every test program: a private temporary home for the process,
// then the Qt application object (offscreen for widget tests), then the tests.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestSupport.h"

#ifdef VANDREL_GUI_TEST
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  vandrel::test::PrepareTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
