// The metafile player: any record list is drawn, stopped at the damaged
// record or refused for its header, reading only inside its records (the
// sanitizers check), in time (libFuzzer's timeout), onto a painter and a
// canvas of its own size.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <vector>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/fuzz/FuzzGuiApplication.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vandrel::fuzz::StartOffscreenGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    vandrel::EmfPlayResult result = vandrel::PlayEmf(bytes, painter, QRectF(0, 0, 64, 48));
    FUZZ_CHECK(result.validHeader || (result.played == 0 && result.skipped == 0));
  }
  {
    vandrel::QtCanvas canvas(&image);
    vandrel::PlayEmf(bytes, canvas);
  }
  return 0;
}
