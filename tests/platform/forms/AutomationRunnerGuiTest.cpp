// The runner's command lines run at once against a small window: whatever a
// line holds, its reply is one line.

#include "platform/forms/AutomationRunner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/DialogService.h"

namespace vandrel {
namespace {

TEST(AutomationRunner, EveryReplyIsOneLineWhateverTheCommandEchoes) {
  Form form(nullptr, QStringLiteral("EchoForm"));
  auto* edit = new Edit(&form, QStringLiteral("NameEdit"));
  form.show();
  AutomationRunner runner{AutomationRunnerOptions{}};
  struct Case {
    QString line;
    const char* reply;
  } const cases[] = {
      // a command word without a component
      {QStringLiteral("cl\rick"), "error cl\\rick needs a component"},
      {QStringLiteral("a\u2028b"), "error a\\u2028b needs a component"},
      {QStringLiteral("x\u0085\u000B\u000C\u0000y"), "error x\\x85\\x0b\\x0c\\x00y needs a component"},
      {QStringLiteral("tab\there"), "error tab\\there needs a component"},
      {QStringLiteral("back\\slash"), "error back\\\\slash needs a component"},
      // an unknown command word or component name
      {QStringLiteral("fl\ry NameEdit"), "error unknown command fl\\ry"},
      {QStringLiteral("click Name\rEdit"), "error unknown component Name\\rEdit"},
      // a value read back
      {QStringLiteral("text NameEdit one\rtwo\u2029three"), "ok"},
      {QStringLiteral("get NameEdit"), "ok one\\rtwo\\u2029three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    EXPECT_EQ(runner.RunLine(c.line).toStdString(), c.reply);
  }
  EXPECT_EQ(edit->Text(), QStringLiteral("one\rtwo\u2029three"));
}

// Real input needs to know where a component lies, and a box that waits for
// it: `rect` tells the place on the desktop, `boxes shown` lets the boxes be
// shown instead of answered.
TEST(AutomationRunner, RectTellsWhereAComponentLiesAndBoxesShownLetsTheBoxesWait) {
  Form form(nullptr, QStringLiteral("PlaceForm"));
  auto* edit = new Edit(&form, QStringLiteral("NameEdit"));
  edit->setGeometry(30, 40, 120, 21);
  form.move(200, 100);
  form.show();
  QTemporaryDir folder;
  AutomationRunnerOptions options;
  options.commandFile = folder.filePath(QStringLiteral("commands"));
  options.replyFile = folder.filePath(QStringLiteral("replies"));
  QFile(options.commandFile).open(QIODevice::WriteOnly);
  AutomationRunner runner{options};
  QString error;
  ASSERT_TRUE(runner.Start(error)) << error.toStdString();
  const QPoint origin = edit->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(runner.RunLine(QStringLiteral("rect NameEdit")),
            QStringLiteral("ok %1 %2 120 21").arg(origin.x()).arg(origin.y()));
  EXPECT_EQ(runner.RunLine(QStringLiteral("rect NoSuchEdit")), QStringLiteral("error unknown component NoSuchEdit"));

  dialogseam::BoxQuestion question;
  question.caption = QStringLiteral("Caption");
  question.text = QStringLiteral("Go on?");
  question.buttonWords = {QStringLiteral("Yes"), QStringLiteral("No")};
  question.results = {6, 7};
  question.defaultIndex = 1;
  EXPECT_EQ(dialogseam::Intercept(question), std::optional<int>(7)) << "answered: the default";
  EXPECT_EQ(runner.RunLine(QStringLiteral("boxes shown")), QStringLiteral("ok"));
  EXPECT_EQ(dialogseam::Intercept(question), std::nullopt) << "shown: nobody answers it";
  EXPECT_EQ(runner.RunLine(QStringLiteral("boxes answered")), QStringLiteral("ok"));
  EXPECT_EQ(dialogseam::Intercept(question), std::optional<int>(7));
  EXPECT_EQ(runner.RunLine(QStringLiteral("boxes maybe")), QStringLiteral("error boxes takes shown or answered"));
  runner.Stop();
}

}  // namespace
}  // namespace vandrel
