// The picture loaders: any bytes give an empty picture or one of a sane size
// that draws, stretched, onto a small canvas; a JPEG decodes within its
// stated size or not at all.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

#include "platform/canvas/JpegImage.h"
#include "platform/canvas/Picture.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/fuzz/FuzzGuiApplication.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vandrel::fuzz::StartOffscreenGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  vandrel::Picture picture;
  const bool loaded = picture.LoadFromBytes(bytes);
  FUZZ_CHECK(loaded == !picture.IsEmpty());
  if (picture.IsBitmap()) {
    FUZZ_CHECK(picture.Width() > 0 && picture.Width() <= vandrel::Picture::kMaxSide);
    FUZZ_CHECK(picture.Height() > 0 && picture.Height() <= vandrel::Picture::kMaxSide);
  }
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    vandrel::QtCanvas canvas(&image);
    picture.Draw(canvas, {2, 2, 30, 22});
  }
  if (vandrel::JpegImage::HasSignature(bytes)) {
    const QImage decoded = vandrel::JpegImage::Decode(bytes);
    FUZZ_CHECK(decoded.isNull() ||
               static_cast<long long>(decoded.width()) * decoded.height() <= vandrel::JpegImage::kMaxPixels);
  }
  return 0;
}
