#pragma once

// For the fuzz targets that need fonts or image readers: one GUI application
// on the offscreen platform, made once per process.

#include <QGuiApplication>

#include <cstdlib>

namespace vandrel::fuzz {

inline void StartOffscreenGuiApplication(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication* application = new QGuiApplication(*argc, *argv);
  (void)application;
}

}  // namespace vandrel::fuzz
