/*
 * Turns drawing callbacks into images and compares them. The same drawing can go straight to a
 * QtCanvas, or through Record and Replay as EMF bytes, and FirstDifference then tells where the
 * two results part. PaintImage and PixelMap serve tests that check a painting by its pixels or as
 * rows of text.
 */
#include "tests/support/canvas/CanvasImages.h"

#include <QPainter>

#include "platform/canvas/EmfPlayer.h"
#include "platform/canvas/EmfRecorder.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel::test {

QImage DrawDirect(int width, int height, const Drawing& drawing) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QtCanvas canvas(&image);
    drawing(canvas);
  }
  return image;
}

std::vector<std::uint8_t> Record(int width, int height, const Drawing& drawing) {
  EmfRecorder recorder(width, height);
  drawing(recorder);
  return recorder.Finish();
}

QImage Replay(int width, int height, const std::vector<std::uint8_t>& records) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The records are played into the whole image, so a comparison with DrawDirect needs the same
  // width and height throughout.
  PlayEmf(records, painter, QRectF(0, 0, width, height));
  return image;
}

Color PixelAt(const QImage& image, int x, int y) {
  QRgb p = image.pixel(x, y);
  return MakeRGB(qRed(p), qGreen(p), qBlue(p));
}

// Scans row by row and ignores the alpha byte: differences at (3,0) and (0,1) give "3,0". Equal
// images give an empty string.
std::string FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "size";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return std::to_string(x) + "," + std::to_string(y);
  return "";
}

QImage PaintImage(int w, int h, const std::function<void(Canvas&)>& paint, Color background) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb(RedOf(background), GreenOf(background), BlueOf(background)));
  {
    QtCanvas canvas(&image);
    paint(canvas);
  }
  return image;
}

std::vector<std::string> PixelMap(int w, int h, const std::function<void(Canvas&)>& paint,
                                  const std::map<Color, char>& legend, Color background) {
  QImage image = PaintImage(w, h, paint, background);
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      Color c = PixelAt(image, x, y);
      auto it = legend.find(c);
      // The legend wins over the background. With red as 'R' on white, the pixels red, white, blue
      // become "R.?".
      row += it != legend.end() ? it->second : (c == background ? '.' : '?');
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vandrel::test
