// How long the message box takes to lay itself out (the work done before
// every box appears), and the duration parser's rate.
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "console/OurMessageBox.h"
#include "engine/TimeTexts.h"
#include "tests/support/BenchPass.h"
#include "tests/support/TestSupport.h"

namespace {

// Returns the mean over all calls, with the loop's own cost included. f receives the call number
// so that it can vary its input. calls must be above zero, as it is the divisor.
template <class F>
double MicrosecondsPerCall(int calls, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f(i);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::micro>(elapsed).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before QApplication, which reads its environment when it is built; the form in turn
  // needs the application.
  vandrel::test::PrepareTestEnvironment();
  QApplication app(argc, argv);
  vandrel::TMessageBoxForm box;

  const QString oneLine = "Delete phone book entry 'Reception desk'?";
  // One run of letters without a space, so there is no word boundary to break at.
  QString hugeLine;
  for (int i = 0; i < 10000; ++i) hugeLine += QChar(u'a' + i % 26);
  QString manyLines;
  for (int i = 0; i < 200; ++i) manyLines += QString("Seat %1 has no delegate\r\n").arg(i);

  // Odd and even calls set different texts, so no call repeats the text set just before it.
  std::printf("msgbox_layout_one_line %.1f us\n", MicrosecondsPerCall(vandrel::test::BenchCount(2000, 20), [&](int i) {
                box.SetMessageText(i % 2 ? oneLine : oneLine + "!");
              }));
  std::printf("msgbox_layout_10000_chars %.1f us\n",
              MicrosecondsPerCall(50, [&](int i) { box.SetMessageText(i % 2 ? hugeLine : hugeLine + "!"); }));
  std::printf("msgbox_layout_200_lines %.1f us\n",
              MicrosecondsPerCall(50, [&](int i) { box.SetMessageText(i % 2 ? manyLines : manyLines + "!"); }));

  const QString durations[] = {"1:30", "99:59:59", "90", "1:2:3:4", "05"};
  // Being volatile, it keeps the compiler from dropping the parser's results as unused.
  volatile int sink = 0;
  std::printf("parse_duration %.3f us\n", MicrosecondsPerCall(vandrel::test::BenchCount(1000000, 1000), [&](int i) {
                sink = sink + vandrel::timetexts::ParseDuration(durations[i % 5]);
              }));
  return 0;
}
