// The program. Its windows are being built; until the main window exists the
// program only sets up its application object and says so.
#include <QApplication>
#include <cstdio>

#include "reportviewers/ReportViewers.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vandrel Control");
  // The report engine finds its document writers through the registry.
  vandrel::reportviewers::RegisterReportViewers();
  std::fprintf(stderr,
               "Vandrel Control: the main window is not built yet; scripts/run shows the conference engine "
               "on the simulated central unit.\n");
  return 0;
}
