// The automation seam's command lines: any bytes, run against a small window
// of standard controls, give exactly one reply line that says ok or error
// (or, for a wait, none until its time is up), and never a crash.
#include <QApplication>
#include <QString>

#include <cstdlib>

#include "platform/forms/AutomationRunner.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Window {
  Window() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    form = new vandrel::Form(nullptr, QStringLiteral("FuzzForm"));
    auto* button = new vandrel::Button(form, QStringLiteral("OKButton"));
    button->SetCaption(QStringLiteral("OK"));
    new vandrel::Edit(form, QStringLiteral("NameEdit"));
    auto* combo = new vandrel::ComboBox(form, QStringLiteral("KindCombo"));
    combo->SetItems({QStringLiteral("a"), QStringLiteral("b")});
    auto* list = new vandrel::ListBox(form, QStringLiteral("NamesList"));
    list->SetItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    new vandrel::CheckBox(form, QStringLiteral("LoudCheck"));
    form->show();
    runner = new vandrel::AutomationRunner(vandrel::AutomationRunnerOptions{});
  }
  vandrel::Form* form = nullptr;
  vandrel::AutomationRunner* runner = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Window window;
  QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // One line of the command file: it ends at its line break.
  line = line.section(QLatin1Char('\n'), 0, 0);
  // The program's close would end the fuzzing process.
  if (line.trimmed().startsWith(QLatin1String("quit"))) return 0;
  const QString reply = window.runner->RunLine(line);
  // One line for every reader: no control character, no Unicode line end.
  for (const QChar c : reply) {
    const char16_t u = c.unicode();
    FUZZ_CHECK(u >= 0x20 && !(u >= 0x7F && u <= 0x9F) && u != 0x2028 && u != 0x2029);
  }
  if (!reply.isEmpty())
    FUZZ_CHECK(reply == QLatin1String("ok") || reply.startsWith(QLatin1String("ok ")) ||
               reply.startsWith(QLatin1String("error ")));
  return 0;
}
