// The runner's command lines run at once against a small window: whatever a
// line holds, its reply is one line.

#include "platform/forms/AutomationRunner.h"

#include <gtest/gtest.h>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"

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

}  // namespace
}  // namespace vandrel
