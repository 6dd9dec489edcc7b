// The runner's command lines run at once against a small window: whatever a
// line holds, its reply is one line.

#include "platform/forms/AutomationRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>

#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogSeam.h"
#include "platform/os/DialogService.h"
#include "platform/os/MainThread.h"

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

// `post` answers at once and leaves the click to the event queue, as a mouse
// click: the click runs outside any command, so a command given while its
// handler waits is served inside that wait.
TEST(AutomationRunner, APostedClickRunsFromTheEventQueue) {
  Form form(nullptr, QStringLiteral("PostForm"));
  auto* button = new Button(&form, QStringLiteral("GoButton"));
  auto* edit = new Edit(&form, QStringLiteral("NameEdit"));
  form.show();
  QTemporaryDir folder;
  AutomationRunnerOptions options;
  options.commandFile = folder.filePath(QStringLiteral("commands"));
  options.replyFile = folder.filePath(QStringLiteral("replies"));
  QFile(options.commandFile).open(QIODevice::WriteOnly);
  AutomationRunner runner{options};
  QString error;
  ASSERT_TRUE(runner.Start(error)) << error.toStdString();
  QString seenInside;
  button->OnClick = [&](QObject*) {
    // The handler waits, processing events, until the edit holds a text.
    WaitProcessingEvents([&] { return !edit->Text().isEmpty(); }, nullptr, std::chrono::seconds(10));
    seenInside = edit->Text();
  };
  EXPECT_EQ(runner.RunLine(QStringLiteral("post")), QStringLiteral("error post needs a command"));
  EXPECT_EQ(runner.RunLine(QStringLiteral("post click GoButton")), QStringLiteral("ok"));
  EXPECT_TRUE(seenInside.isEmpty()) << "the click has not run yet";
  // The next command comes through the command file while the click waits.
  QFile commands(options.commandFile);
  ASSERT_TRUE(commands.open(QIODevice::Append));
  commands.write("text NameEdit typed\n");
  commands.close();
  EXPECT_EQ(WaitProcessingEvents([&] { return !seenInside.isEmpty(); }, nullptr, std::chrono::seconds(10)),
            WaitResult::Done);
  EXPECT_EQ(seenInside, QStringLiteral("typed"));
  runner.Stop();
}

// The captions a window shows, each with its room and the rectangle its
// text takes in its font: what a test of cut and covered captions reads.
TEST(AutomationRunner, CaptionsListEachShownTextWithItsRoomAndTheRoomItTakes) {
  Form form(nullptr, QStringLiteral("CaptionForm"));
  auto* seat = new Label(&form, QStringLiteral("SeatLabel"));
  seat->SetCaption(QStringLiteral("Seat"));
  seat->move(10, 10);
  auto* ok = new Button(&form, QStringLiteral("OKButton"));
  ok->SetCaption(QStringLiteral("&OK"));
  ok->setGeometry(10, 40, 100, 25);
  auto* cut = new Button(&form, QStringLiteral("CutButton"));
  cut->SetCaption(QStringLiteral("A caption far wider than its button"));
  cut->setGeometry(120, 40, 40, 25);
  auto* bold = new CheckBox(&form, QStringLiteral("BoldCheckBox"));
  bold->SetCaption(QStringLiteral("Bold"));
  bold->setGeometry(10, 80, 100, 20);
  auto* hidden = new Label(&form, QStringLiteral("HiddenLabel"));
  hidden->SetCaption(QStringLiteral("Hidden"));
  hidden->hide();
  new Label(&form, QStringLiteral("EmptyLabel"));
  form.resize(300, 200);
  form.show();
  AutomationRunner runner{AutomationRunnerOptions{}};
  const QString reply = runner.RunLine(QStringLiteral("captions"));
  ASSERT_TRUE(reply.startsWith(QStringLiteral("ok "))) << reply.toStdString();
  struct Listed {
    QRect room, text;
    QString caption;
  };
  std::map<QString, Listed> listed;
  for (const QString& entry : reply.mid(3).split(QLatin1Char('\t'))) {
    const QStringList f = entry.split(QLatin1Char(' '));
    ASSERT_GE(f.size(), 11) << entry.toStdString();
    EXPECT_EQ(f[0], QStringLiteral("CaptionForm"));
    listed[f[1]] = {QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt()),
                    QRect(f[6].toInt(), f[7].toInt(), f[8].toInt(), f[9].toInt()), f.mid(10).join(QLatin1Char(' '))};
  }
  EXPECT_EQ(listed.count(QStringLiteral("HiddenLabel")), 0u) << "a hidden caption is not shown";
  EXPECT_EQ(listed.count(QStringLiteral("EmptyLabel")), 0u) << "nor an empty one";
  const QFontMetrics metrics(form.font());
  const struct {
    const char* name;
    QString caption;
    int textWidth;  // the text as drawn: a mnemonic's '&' takes no room
    bool fits;
  } cases[] = {
      {"SeatLabel", QStringLiteral("Seat"), metrics.horizontalAdvance(QStringLiteral("Seat")), true},
      {"OKButton", QStringLiteral("&OK"), metrics.horizontalAdvance(QStringLiteral("OK")), true},
      {"CutButton", cut->Caption(), metrics.horizontalAdvance(cut->Caption()), false},
      {"BoldCheckBox", QStringLiteral("Bold"), metrics.horizontalAdvance(QStringLiteral("Bold")), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(listed.count(QLatin1String(c.name)), 1u);
    const Listed& l = listed[QLatin1String(c.name)];
    EXPECT_EQ(l.caption, c.caption);
    EXPECT_NEAR(l.text.width(), c.textWidth, 1);
    EXPECT_EQ(l.text.height(), metrics.height());
    EXPECT_EQ(l.text.width() <= l.room.width() && l.text.height() <= l.room.height(), c.fits);
    if (c.fits) {
      EXPECT_TRUE(l.room.contains(l.text)) << "the text is set within its room";
    }
  }
  // A label's room is the label; a button's text is centred in its room.
  EXPECT_EQ(listed[QStringLiteral("SeatLabel")].room, seat->geometry());
  EXPECT_NEAR(listed[QStringLiteral("OKButton")].text.center().x(),
              listed[QStringLiteral("OKButton")].room.center().x(), 1);
  // The check box's words lie right of its box.
  EXPECT_GT(listed[QStringLiteral("BoldCheckBox")].room.left(), bold->x());
}

}  // namespace
}  // namespace vandrel
