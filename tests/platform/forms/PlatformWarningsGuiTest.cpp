// The plugins' needless warnings are dropped, and nothing else.

#include "platform/forms/PlatformWarnings.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtMessageHandler>

namespace vandrel {
namespace {

// Record is a plain function that can capture nothing, so the texts it receives are kept at
// namespace scope.
QStringList seen;

void Record(QtMsgType, const QMessageLogContext&, const QString& text) { seen.push_back(text); }

TEST(SilenceNeedlessPlatformWarnings, DropsOnlyTheNeedlessWarningsAndPassesTheRestToTheHandlerBefore) {
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  // Record must go in first: the silencing handler passes what it keeps to the handler it finds,
  // and the test reads the result from there.
  const QtMessageHandler original = qInstallMessageHandler(Record);
  SilenceNeedlessPlatformWarnings();
  SilenceNeedlessPlatformWarnings();  // a second call changes nothing
  seen.clear();
  qWarning("This plugin does not support propagateSizeHints()");
  qWarning("This plugin does not support propagateSizeHints() at all");
  qWarning("PulseAudioService: pa_context_connect() failed");
  qWarning("PulseAudioService: pa_context_connect() failed twice");
  qWarning("Something else went wrong");
  // The same words at debug level are expected in the list, so the message type counts as well as
  // the whole text.
  qDebug("This plugin does not support propagateSizeHints()");
  // What the platform itself says when a window's limits change.
  QWidget window;
  window.setFixedSize(120, 80);
  window.show();
  window.setMinimumSize(60, 40);
  QGuiApplication::processEvents();
  // Puts back the handler found at the start, which also takes the silencing one out, so later
  // tests in this process log as before.
  qInstallMessageHandler(original);
  EXPECT_EQ(seen, (QStringList{"This plugin does not support propagateSizeHints() at all",
                               "PulseAudioService: pa_context_connect() failed twice", "Something else went wrong",
                               "This plugin does not support propagateSizeHints()"}));
}

}  // namespace
}  // namespace vandrel
