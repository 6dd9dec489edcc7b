/*
 * Puts a filter in front of Qt's message handler that swallows two known warnings and passes the
 * rest on.
 */
#include "platform/forms/PlatformWarnings.h"

#include <QGuiApplication>
#include <QString>
#include <QtMessageHandler>

namespace vandrel {

namespace {

QtMessageHandler previousHandler = nullptr;

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg) {
    // The whole text must match, so a warning worded differently still gets through. This one is
    // dropped on the offscreen platform alone, the next on every platform.
    if (text == QLatin1String("This plugin does not support propagateSizeHints()") &&
        QGuiApplication::platformName() == QLatin1String("offscreen"))
      return;
    if (text == QLatin1String("PulseAudioService: pa_context_connect() failed")) return;
  }
  if (previousHandler) previousHandler(type, context, text);
}

}  // namespace

void SilenceNeedlessPlatformWarnings() {
  // Installed once: a second call would make the filter its own previous
  // handler.
  static const bool installed = [] {
    previousHandler = qInstallMessageHandler(FilterMessage);
    return true;
  }();
  (void)installed;
}

}  // namespace vandrel
