#pragma once

// JpegImage: JPEG pictures read and written through libjpeg.

#include <QByteArray>
#include <QImage>

namespace vandrel {

class JpegImage {
 public:
  // True when the bytes start with a JPEG's start-of-image marker.
  static bool HasSignature(const QByteArray& bytes);
  // The picture as 32-bit RGB, or a null image when the data is not a JPEG,
  // is damaged or ends before the picture does. Pictures of more than
  // kMaxPixels pixels are refused before anything of their size is made.
  static QImage Decode(const QByteArray& bytes);
  // Baseline JPEG of the picture at a quality of 1..100; empty on failure.
  static QByteArray Encode(const QImage& image, int quality = 85);

  static constexpr long long kMaxPixels = 50LL * 1000 * 1000;
};

}  // namespace vandrel
