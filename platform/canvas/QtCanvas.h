#pragma once

#include <QFont>
#include <QPainter>
#include <QRegion>

#include <memory>
#include <optional>
#include <vector>

#include "platform/canvas/Canvas.h"

class QPaintDevice;

namespace vandrel {

// The Qt font for a canvas font. "MS Sans Serif", "Arial", "Times New Roman"
// and "Courier New" resolve to their metric-compatible free faces.
QFont QtFontFor(const Font& font);
// Metrics and text widths of a canvas font, the same for every backend.
FontMetrics MeasureFont(const Font& font);
Size MeasureText(const Font& font, const std::string& utf8);

// The canvas over any QPaintDevice (image, widget, printer, PDF), or over a
// painter someone else owns (the metafile player draws this way). Antialiasing
// is off for shapes, so the classic raster rules hold pixel for pixel.
class QtCanvas : public Canvas {
 public:
  explicit QtCanvas(QPaintDevice* device);
  // Draws with painter in its current transform and clip; dpi gives the
  // device factors when the painter's device is not the one to report.
  explicit QtCanvas(QPainter* painter, double dpiX = 0, double dpiY = 0);
  ~QtCanvas() override;

  QPainter& Painter() { return *painter_; }

  Color GetPixel(int x, int y) const override;
  Size TextExtent(const std::string& utf8) const override;
  FontMetrics GetFontMetrics() const override;
  void IntersectClipRect(const Rect& rect) override;
  void ExcludeClipRect(const Rect& rect) override;
  void SelectClipRegion(const Region* region) override;
  double PixelsPerInchX() const override { return dpiX_; }
  double PixelsPerInchY() const override { return dpiY_; }

 protected:
  void DoLine(Point from, Point to) override;
  void DoPolyline(const std::vector<Point>& points) override;
  void DoPolygon(const std::vector<Point>& points) override;
  void DoRectangle(const Rect& rect) override;
  void DoFillRect(const Rect& rect) override;
  void DoEllipse(const Rect& rect) override;
  void DoRoundRect(const Rect& rect, int cornerWidth, int cornerHeight) override;
  void DoSetPixel(int x, int y, Color color) override;
  void DoTextOut(int x, int y, const std::string& utf8) override;
  void DoSave() override;
  void DoRestore(int levels) override;
  void DoStretchDraw(const Rect& dest, const Bitmap& bitmap, const Rect& source, bool transparent,
                     Color transparentColor) override;

 private:
  void Init();
  void ApplyClip();
  void FillWithBrush(const QRect& rect);
  void StrokeLine(Point from, Point to);
  // What the painter can still change, in its own coordinates (empty when nothing).
  QRect VisibleArea() const;
  QPen QtPen() const;
  QBrush QtBrush() const;
  const QFont& CurrentQFont() const;
  QRegion Everything() const;

  std::unique_ptr<QPainter> ownPainter_;
  QPainter* painter_ = nullptr;
  QImage* image_ = nullptr;          // the device when it is an image, for GetPixel
  std::optional<QRegion> baseClip_;  // the painter's clip when we were made
  std::optional<QRegion> clip_;
  std::vector<std::optional<QRegion>> savedClips_;
  double dpiX_ = 96;
  double dpiY_ = 96;
  mutable Font cachedFont_;
  mutable QFont cachedQFont_;
  mutable bool fontCached_ = false;
};

}  // namespace vandrel

namespace vandrel {
// The advance of each UTF-16 unit of text in the font, rounded so that their
// running sum follows the text's rounded positions (the second unit of a
// surrogate pair advances 0).
std::vector<int> MeasureAdvances(const Font& font, const std::u16string& text);
}  // namespace vandrel
