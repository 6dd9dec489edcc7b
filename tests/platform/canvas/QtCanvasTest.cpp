#include <gtest/gtest.h>

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/canvas/QtCanvas.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

constexpr Color kInk = 0x0000FF;

// The classic thin line, walked whole: every pixel from `from` up to (not
// including) `to`, those outside the clip left out.
QImage WalkedWhole(Point from, Point to, const QRect& clip) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  const int dx = to.x - from.x, dy = to.y - from.y;
  const int adx = std::abs(dx), ady = std::abs(dy), sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const bool xMajor = adx >= ady;
  const int major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  int err = major / 2, x = from.x, y = from.y;
  for (int step = 0; step < major; ++step) {
    if (clip.contains(x, y)) image.setPixel(x, y, qRgb(0xFF, 0, 0));
    err -= minor;
    xMajor ? x += sx : y += sy;
    if (err < 0) {
      err += major;
      xMajor ? y += sy : x += sx;
    }
  }
  return image;
}

// Long thin lines are walked only where they can show, and set exactly the
// pixels of the whole walk there: in every direction, steep and flat, ending
// inside, starting inside, crossing, and passing by.
TEST(QtCanvasTest, LongThinLinesSetTheSamePixelsAsTheWholeWalk) {
  const struct {
    Point from, to;
  } lines[] = {
      {{-3000, -1000}, {5000, 1700}}, {{5000, 1700}, {-3000, -1000}}, {{-20, -3000}, {40, 4000}},
      {{40, 4000}, {-20, -3000}},     {{30, 20}, {-4000, -1500}},     {{-4000, 47}, {4000, 0}},
      {{3000, -2000}, {-2000, 3000}}, {{-2000, 3000}, {3000, -2000}}, {{-5000, -100}, {5000, -90}},
      {{10, 10}, {2000, 11}},         {{-1500, -1500}, {1500, 1500}}, {{63, -4000}, {0, 4000}},
  };
  const QRect clips[] = {QRect(0, 0, 64, 48), QRect(5, 7, 30, 20), QRect(40, 0, 3, 48)};
  for (const auto& line : lines) {
    for (const QRect& clip : clips) {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        painter.setClipRect(clip);
        QtCanvas canvas(&painter);
        canvas.SetPen({kInk, 1, PenStyle::Solid});
        canvas.MoveTo(line.from.x, line.from.y);
        canvas.LineTo(line.to.x, line.to.y);
      }
      EXPECT_EQ(test::FirstDifference(image, WalkedWhole(line.from, line.to, clip)), "")
          << line.from.x << "," << line.from.y << " to " << line.to.x << "," << line.to.y << " in " << clip.x() << ","
          << clip.y() << " " << clip.width() << "x" << clip.height();
    }
  }
}

// A 100 x 100 device that only counts the rectangles and lines painted on it.
class CountingEngine : public QPaintEngine {
 public:
  // Every feature, so the painter hands each call on as it is, transformed
  // or not.
  CountingEngine() : QPaintEngine(AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawRects(const QRect*, int count) override { rects += count; }
  void drawRects(const QRectF*, int count) override { rects += count; }
  void drawLines(const QLine*, int count) override { lines += count; }
  void drawLines(const QLineF*, int count) override { lines += count; }
  Type type() const override { return QPaintEngine::User; }
  long rects = 0;
  long lines = 0;
};

class CountingDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable CountingEngine engine;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
      case PdmHeight: return 100;
      case PdmWidthMM:
      case PdmHeightMM: return 26;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmNumColors: return 0;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }
};

// A line across the whole coordinate range costs what its visible part
// costs, not a step per pixel of its length.
TEST(QtCanvasTest, ALineMillionsOfPixelsLongIsWalkedOnlyWhereItShows) {
  const struct {
    Point from, to;
  } lines[] = {
      {{-(1 << 24), -(1 << 24) + 1}, {1 << 24, 1 << 24}},
      {{1 << 24, -(1 << 24)}, {-(1 << 24), (1 << 24) - 3}},
      {{-(1 << 24), 50}, {1 << 24, 53}},
      {{-(1 << 24), 5000}, {1 << 24, 5003}},  // never inside
  };
  for (const auto& line : lines) {
    CountingDevice device;
    {
      QPainter painter(&device);
      QtCanvas canvas(&painter);
      canvas.SetPen({kInk, 1, PenStyle::Solid});
      canvas.MoveTo(line.from.x, line.from.y);
      canvas.LineTo(line.to.x, line.to.y);
    }
    EXPECT_LE(device.engine.rects, 300) << line.from.x << "," << line.from.y;
  }
}

// A large picture played into a small target: the painter scales down, so
// one device pixel covers many logical steps. A line costs what its device
// pixels cost, not a step per logical unit, and still shows on every device
// pixel along it.
TEST(QtCanvasTest, AThinLineScaledDownCostsItsDevicePixelsAndStillShows) {
  constexpr double kScale = 100.0 / (1 << 24);
  const struct {
    Point from, to;
  } lines[] = {
      {{0, 1}, {1 << 24, (1 << 24) - 7}},
      {{(1 << 24) - 3, 0}, {0, 1 << 24}},
      {{0, 1 << 22}, {1 << 24, (1 << 22) + 5000}},
  };
  for (const auto& line : lines) {
    CountingDevice device;
    {
      QPainter painter(&device);
      painter.scale(kScale, kScale);
      QtCanvas canvas(&painter);
      canvas.SetPen({kInk, 1, PenStyle::Solid});
      canvas.MoveTo(line.from.x, line.from.y);
      canvas.LineTo(line.to.x, line.to.y);
    }
    EXPECT_LE(device.engine.rects + device.engine.lines, 300) << line.from.x << "," << line.from.y;
    EXPECT_GT(device.engine.rects + device.engine.lines, 0) << line.from.x << "," << line.from.y;
  }
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    QtCanvas canvas(&painter);
    canvas.SetPen({kInk, 1, PenStyle::Solid});
    canvas.MoveTo(0, 0);
    canvas.LineTo(1 << 24, 1 << 24);
  }
  for (int i = 1; i < 99; ++i) EXPECT_EQ(test::PixelAt(image, i, i), kInk) << i;
  EXPECT_EQ(test::PixelAt(image, 50, 10), 0xFFFFFFu);
}

// A painter whose device reaches the smallest integer in its own coordinates
// (the bounds of a picture starting there): the visible area is measured
// without overflow, and a line across it is drawn.
TEST(QtCanvasTest, AVisibleAreaReachingTheEndsOfTheIntegersStillShowsTheLine) {
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.scale(100.0 / 4294967296.0, 100.0 / 4294967296.0);
    painter.translate(-double(INT_MIN), -double(INT_MIN));
    QtCanvas canvas(&painter);
    canvas.SetPen({kInk, 1, PenStyle::Solid});
    canvas.MoveTo(-(1 << 29), -(1 << 29));
    canvas.LineTo(1 << 29, 1 << 29);
  }
  for (int i = 40; i < 60; ++i) EXPECT_EQ(test::PixelAt(image, i, i), kInk) << i;
  EXPECT_EQ(test::PixelAt(image, 10, 90), 0xFFFFFFu);
}

}  // namespace
}  // namespace vandrel
