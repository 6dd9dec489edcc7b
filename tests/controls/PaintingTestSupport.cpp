/*
 * Lets a test compare what a callback paints: PaintImage runs it on a filled image, and PixelMap
 * reads that image back through ImagePixel as one string per row.
 */
#include "tests/controls/PaintingTestSupport.h"

#include "platform/QtCanvas.h"

namespace vandrel::test {

QImage PaintImage(int w, int h, const std::function<void(Canvas&)>& paint, Color background) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb(RedOf(background), GreenOf(background), BlueOf(background)));
  {
    // The block ends the canvas before the image is returned.
    QtCanvas canvas(&image);
    paint(canvas);
  }
  return image;
}

Color ImagePixel(const QImage& image, int x, int y) {
  QRgb p = image.pixel(x, y);
  return MakeRGB(qRed(p), qGreen(p), qBlue(p));
}

std::vector<std::string> PixelMap(int w, int h, const std::function<void(Canvas&)>& paint,
                                  const std::map<Color, char>& legend, Color background) {
  QImage image = PaintImage(w, h, paint, background);
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      Color c = ImagePixel(image, x, y);
      auto it = legend.find(c);
      // The legend is asked first, so a colour listed there keeps its letter even as the
      // background.
      row += it != legend.end() ? it->second : (c == background ? '.' : '?');
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vandrel::test
