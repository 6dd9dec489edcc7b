// The smallest Qt program with one window, the yardstick of the program's
// start: it shows its main window and, once its event loop runs, appends
// "ok MainForm" to the file VANDREL_AUTOMATION_OUT names, as the program's
// automation answers "windows" once its start has ended.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setObjectName(QStringLiteral("MainForm"));
  window.setCentralWidget(new QLabel(QStringLiteral("One window")));
  window.resize(640, 480);
  window.show();
  QTimer::singleShot(0, &window, [] {
    QFile reply(qEnvironmentVariable("VANDREL_AUTOMATION_OUT"));
    if (reply.open(QIODevice::WriteOnly | QIODevice::Append)) reply.write("ok MainForm\n");
  });
  // The bench ends it once it has answered; should the bench be gone, it ends itself.
  QTimer::singleShot(10000, &app, &QCoreApplication::quit);
  return QApplication::exec();
}
