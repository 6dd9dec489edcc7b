#include "platform/canvas/QtCanvas.h"
#include "platform/canvas/QtColor.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vandrel {

namespace {

constexpr int kMaxPenWidth = 10000;
// Thin lines up to this many steps are walked whole; longer ones only where
// they can show.
constexpr int kWalkWithoutClipping = 1024;

QString FaceFor(const std::string& name) {
  QString face = QString::fromStdString(name);
  QString lower = face.toLower();
  if (lower == "ms sans serif" || lower == "arial" || lower == "helvetica" || lower == "ms shell dlg" ||
      lower == "ms shell dlg 2")
    return QStringLiteral("Liberation Sans");
  if (lower == "times new roman" || lower == "times" || lower == "ms serif") return QStringLiteral("Liberation Serif");
  if (lower == "courier new" || lower == "courier") return QStringLiteral("Liberation Mono");
  if (face.isEmpty()) return QStringLiteral("Liberation Sans");
  return face;
}

// The last font asked for, with its Qt font and metrics: text layout asks
// for the same font many times in a row.
struct FontCache {
  bool valid = false;
  Font font;
  QFont qfont;
  std::optional<QFontMetricsF> metrics;
};

FontCache& Cache(const Font& font) {
  thread_local FontCache cache;
  Font key = font;
  key.color = 0;
  if (!cache.valid || !(cache.font == key)) {
    cache.font = key;
    cache.qfont = QtFontFor(key);
    cache.metrics.emplace(cache.qfont);
    cache.valid = true;
  }
  return cache;
}

}  // namespace

QFont QtFontFor(const Font& font) {
  QFont f(FaceFor(font.name));
  f.setStyleStrategy(QFont::PreferDefault);
  if (font.pitch == 1) f.setFixedPitch(true);
  f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight == 0 ? 400 : font.weight, 1, 1000)));
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);
  f.setKerning(false);
  int height = font.height == 0 ? -11 : font.height;
  if (height < 0) {
    f.setPixelSize(-height);
  } else {
    // A cell height: find the em size whose ascent plus descent makes it.
    QFont probe = f;
    probe.setPixelSize(100);
    QFontMetricsF m(probe);
    double cell = m.ascent() + m.descent();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(height * 100.0 / (cell > 0 ? cell : 100)))));
  }
  return f;
}

FontMetrics MeasureFont(const Font& font) {
  const QFontMetricsF& m = *Cache(font).metrics;
  FontMetrics r;
  r.ascent = static_cast<int>(std::ceil(m.ascent() - 0.01));
  r.descent = static_cast<int>(std::ceil(m.descent() - 0.01));
  r.height = r.ascent + r.descent;
  r.internalLeading = std::max(0, r.height - Cache(font).qfont.pixelSize());
  r.averageCharWidth = static_cast<int>(std::lround(m.averageCharWidth()));
  return r;
}

Size MeasureText(const Font& font, const std::string& utf8) {
  const QFontMetricsF& m = *Cache(font).metrics;
  FontMetrics fm = MeasureFont(font);
  return {static_cast<int>(std::lround(m.horizontalAdvance(QString::fromUtf8(utf8.data(), utf8.size())))), fm.height};
}

QtCanvas::QtCanvas(QPaintDevice* device) : ownPainter_(std::make_unique<QPainter>(device)) {
  painter_ = ownPainter_.get();
  if (device->devType() == QInternal::Image) image_ = static_cast<QImage*>(device);
  dpiX_ = device->logicalDpiX();
  dpiY_ = device->logicalDpiY();
  Init();
}

QtCanvas::QtCanvas(QPainter* painter, double dpiX, double dpiY) : painter_(painter) {
  if (painter_->device() && painter_->device()->devType() == QInternal::Image && painter_->transform().isIdentity())
    image_ = static_cast<QImage*>(painter_->device());
  if (painter_->hasClipping()) baseClip_ = painter_->clipRegion();
  dpiX_ = dpiX > 0 ? dpiX : (painter_->device() ? painter_->device()->logicalDpiX() : 96);
  dpiY_ = dpiY > 0 ? dpiY : (painter_->device() ? painter_->device()->logicalDpiY() : 96);
  Init();
}

QtCanvas::~QtCanvas() {
  if (ownPainter_) {
    ownPainter_->end();
  } else {
    // Hand the painter back with the clip it came with.
    if (baseClip_) {
      painter_->setClipRegion(*baseClip_);
    } else {
      painter_->setClipping(false);
    }
  }
}

void QtCanvas::Init() {
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

QRegion QtCanvas::Everything() const { return QRegion(-(1 << 22), -(1 << 22), 1 << 23, 1 << 23); }

void QtCanvas::ApplyClip() {
  std::optional<QRegion> effective = clip_;
  if (effective && baseClip_) {
    *effective &= *baseClip_;
  } else if (!effective) {
    effective = baseClip_;
  }
  if (!effective) {
    painter_->setClipping(false);
    return;
  }
  // A painter whose clipping was switched off ignores a new clip unless
  // clipping is switched on again first.
  painter_->setClipping(true);
  if (effective->isEmpty()) {
    // Nothing may be drawn: a clip far away from everything.
    painter_->setClipRect(QRect(-(1 << 23), -(1 << 23), 1, 1));
  } else {
    painter_->setClipRegion(*effective);
  }
}

void QtCanvas::IntersectClipRect(const Rect& rect) {
  Rect r = rect.Normalized();
  QRegion region(r.left, r.top, r.Width(), r.Height());
  clip_ = clip_ ? (*clip_ & region) : region;
  ApplyClip();
}

void QtCanvas::ExcludeClipRect(const Rect& rect) {
  Rect r = rect.Normalized();
  QRegion region(r.left, r.top, r.Width(), r.Height());
  clip_ = (clip_ ? *clip_ : Everything()) - region;
  ApplyClip();
}

void QtCanvas::SelectClipRegion(const Region* region) {
  if (!region) {
    clip_.reset();
  } else {
    QRegion q;
    for (const Rect& rect : region->rects) {
      Rect r = rect.Normalized();
      q += QRect(r.left, r.top, r.Width(), r.Height());
    }
    clip_ = q;
  }
  ApplyClip();
}

void QtCanvas::DoSave() { savedClips_.push_back(clip_); }

void QtCanvas::DoRestore(int levels) {
  if (levels <= 0 || levels > static_cast<int>(savedClips_.size())) return;
  size_t target = savedClips_.size() - static_cast<size_t>(levels);
  clip_ = savedClips_[target];
  savedClips_.resize(target);
  ApplyClip();
}

QPen QtCanvas::QtPen() const {
  const Pen& pen = CurrentState().pen;
  if (pen.style == PenStyle::Clear) return QPen(Qt::NoPen);
  QPen q(ToQColor(pen.color));
  q.setWidth(std::clamp(pen.width, 1, kMaxPenWidth));
  switch (pen.style) {
    case PenStyle::Dash: q.setStyle(Qt::DashLine); break;
    case PenStyle::Dot: q.setStyle(Qt::DotLine); break;
    case PenStyle::DashDot: q.setStyle(Qt::DashDotLine); break;
    case PenStyle::DashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
  }
  q.setCapStyle(pen.width > 1 && pen.style != PenStyle::InsideFrame ? Qt::RoundCap : Qt::FlatCap);
  q.setJoinStyle(Qt::MiterJoin);
  return q;
}

QBrush QtCanvas::QtBrush() const {
  const Brush& b = CurrentState().brush;
  QColor c = ToQColor(b.color);
  switch (b.style) {
    case BrushStyle::Clear: return QBrush(Qt::NoBrush);
    case BrushStyle::Horizontal: return QBrush(c, Qt::HorPattern);
    case BrushStyle::Vertical: return QBrush(c, Qt::VerPattern);
    case BrushStyle::FDiagonal: return QBrush(c, Qt::FDiagPattern);
    case BrushStyle::BDiagonal: return QBrush(c, Qt::BDiagPattern);
    case BrushStyle::Cross: return QBrush(c, Qt::CrossPattern);
    case BrushStyle::DiagCross: return QBrush(c, Qt::DiagCrossPattern);
    default: return QBrush(c);
  }
}

void QtCanvas::FillWithBrush(const QRect& rect) {
  const Brush& b = CurrentState().brush;
  if (b.style == BrushStyle::Clear || rect.isEmpty()) return;
  if (b.style != BrushStyle::Solid && CurrentState().bkMode == BkMode::Opaque)
    painter_->fillRect(rect, ToQColor(CurrentState().bkColor));  // the gaps of a hatch
  painter_->fillRect(rect, QtBrush());
}

// Classic lines: one pixel wide solid lines are set pixel by pixel with the
// end point left out; other pens go to the painter.
void QtCanvas::StrokeLine(Point from, Point to) {
  const Pen& pen = CurrentState().pen;
  if (pen.style == PenStyle::Clear || from == to) return;
  bool thin = pen.width <= 1 && (pen.style == PenStyle::Solid || pen.style == PenStyle::InsideFrame);
  if (!thin) {
    painter_->setPen(QtPen());
    painter_->drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    return;
  }
  QColor color = ToQColor(pen.color);
  int dx = to.x - from.x, dy = to.y - from.y;
  if (dy == 0) {
    int x0 = dx > 0 ? from.x : to.x + 1;
    painter_->fillRect(QRect(x0, from.y, std::abs(dx), 1), color);
    return;
  }
  if (dx == 0) {
    int y0 = dy > 0 ? from.y : to.y + 1;
    painter_->fillRect(QRect(from.x, y0, 1, std::abs(dy)), color);
    return;
  }
  // Bresenham without the end point, drawn as runs along the major axis.
  int adx = std::abs(dx), ady = std::abs(dy);
  int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  bool xMajor = adx >= ady;
  int major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  // Only the steps that can show are walked: pixel k of the line lies at
  // k steps along the major axis and m(k) along the minor one, where m(k)
  // counts the error's wraps so far; the walk starts at the first step inside
  // the visible area and stops after the last, setting the same pixels as a
  // walk over the whole line.
  const std::int64_t half = major / 2;
  auto wraps = [&](std::int64_t k) -> std::int64_t {
    const std::int64_t over = k * minor - half;
    return over <= 0 ? 0 : (over + major - 1) / major;
  };
  auto pixel = [&](std::int64_t k) {
    const std::int64_t m = wraps(k);
    return xMajor ? QPoint(int(from.x + sx * k), int(from.y + sy * m))
                  : QPoint(int(from.x + sx * m), int(from.y + sy * k));
  };
  int first = 0, last = major - 1;
  if (major > kWalkWithoutClipping) {
    const QRect visible = VisibleArea();
    if (visible.isEmpty()) return;
    // Along the major axis the range follows at once; along the minor one
    // the position only grows with k, so the ends are found by halving.
    auto inside = [&](const QPoint& p) { return visible.contains(p); };
    auto along = [&](std::int64_t k) -> std::int64_t {
      return xMajor ? std::int64_t(pixel(k).y()) * sy : std::int64_t(pixel(k).x()) * sx;
    };
    const std::int64_t lowMinor =
        xMajor ? (sy > 0 ? visible.top() : -visible.bottom()) : (sx > 0 ? visible.left() : -visible.right());
    const std::int64_t highMinor =
        xMajor ? (sy > 0 ? visible.bottom() : -visible.top()) : (sx > 0 ? visible.right() : -visible.left());
    const std::int64_t startMajor = xMajor ? from.x : from.y;
    const int step = xMajor ? sx : sy;
    const std::int64_t lowMajor = xMajor ? visible.left() : visible.top(),
                       highMajor = xMajor ? visible.right() : visible.bottom();
    std::int64_t lo = step > 0 ? lowMajor - startMajor : startMajor - highMajor;
    std::int64_t hi = step > 0 ? highMajor - startMajor : startMajor - lowMajor;
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, major - 1);
    if (lo > hi) return;
    // The first k at or after lo whose minor position reaches lowMinor, and
    // the last k at or before hi whose minor position stays within highMinor.
    std::int64_t a = lo, b = hi + 1;
    while (a < b) {
      const std::int64_t mid = a + (b - a) / 2;
      if (along(mid) >= lowMinor)
        b = mid;
      else
        a = mid + 1;
    }
    lo = a;
    a = lo - 1, b = hi;
    while (a < b) {
      const std::int64_t mid = b - (b - a) / 2;
      if (along(mid) <= highMinor)
        a = mid;
      else
        b = mid - 1;
    }
    hi = a;
    if (lo > hi || !inside(pixel(lo))) return;
    first = int(lo);
    last = int(hi);
    // The visible area is in logical units; where the painter scales down (a
    // large picture played into a thumbnail), one device pixel covers many
    // steps of the walk. The walk is bounded by the device pixels it covers
    // (twice that, for a turned painter); a longer stretch is drawn as a line,
    // which sets those pixels at once.
    const QLineF onDevice = painter_->combinedTransform().map(QLineF(pixel(first), pixel(last)));
    const double devicePixels = std::max(std::abs(onDevice.dx()), std::abs(onDevice.dy()));
    if (!(double(last - first) <= 2 * devicePixels + 2)) {
      const QPen saved = painter_->pen();
      QPen cosmetic(color, 1, Qt::SolidLine, Qt::FlatCap);
      cosmetic.setCosmetic(true);
      painter_->setPen(cosmetic);
      painter_->drawLine(QLineF(pixel(first), pixel(last)));
      painter_->setPen(saved);
      return;
    }
  }
  int err = int(half - std::int64_t(first) * minor + wraps(first) * major);
  QPoint start = pixel(first);
  int x = start.x(), y = start.y();
  int runX = x, runY = y, runLength = 0;
  auto flush = [&]() {
    if (runLength == 0) return;
    if (xMajor) {
      int x0 = sx > 0 ? runX : runX - runLength + 1;
      painter_->fillRect(QRect(x0, runY, runLength, 1), color);
    } else {
      int y0 = sy > 0 ? runY : runY - runLength + 1;
      painter_->fillRect(QRect(runX, y0, 1, runLength), color);
    }
    runLength = 0;
  };
  for (int step = first; step <= last; ++step) {
    if (runLength == 0) {
      runX = x;
      runY = y;
    }
    ++runLength;
    err -= minor;
    if (xMajor) {
      x += sx;
    } else {
      y += sy;
    }
    if (err < 0) {
      err += major;
      flush();
      if (xMajor) {
        y += sy;
      } else {
        x += sx;
      }
    }
  }
  flush();
}

QRect QtCanvas::VisibleArea() const {
  // The device in the painter's coordinates, within the clip, with a pixel
  // to spare for rounding.
  bool invertible = false;
  const QTransform toLogical = painter_->combinedTransform().inverted(&invertible);
  const QPaintDevice* device = painter_->device();
  if (!invertible || !device) return {};
  QRectF area = toLogical.mapRect(QRectF(0, 0, device->width(), device->height()));
  if (painter_->hasClipping()) area &= painter_->clipBoundingRect();
  if (area.isEmpty()) return {};
  // Measured in floating point and held to a range where the rectangle's own
  // arithmetic cannot overflow: a picture whose bounds reach the ends of the
  // integers maps the device past them. No line of a metafile comes near the
  // limit (the player holds coordinates to 2^24).
  constexpr double kLimit = 1 << 30;
  auto held = [&](double v) { return std::isfinite(v) ? int(std::clamp(v, -kLimit, kLimit)) : 0; };
  const QRect rect(QPoint(held(std::floor(area.left()) - 1), held(std::floor(area.top()) - 1)),
                   QPoint(held(std::ceil(area.right())), held(std::ceil(area.bottom()))));
  return rect.isEmpty() ? QRect() : rect;
}

void QtCanvas::DoLine(Point from, Point to) { StrokeLine(from, to); }

void QtCanvas::DoPolyline(const std::vector<Point>& points) {
  for (size_t i = 1; i < points.size(); ++i) StrokeLine(points[i - 1], points[i]);
}

void QtCanvas::DoPolygon(const std::vector<Point>& points) {
  QPolygon poly;
  for (const Point& p : points) poly << QPoint(p.x, p.y);
  const Brush& b = CurrentState().brush;
  if (b.style != BrushStyle::Clear) {
    Qt::FillRule rule = CurrentState().polyFillMode == PolyFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill;
    painter_->setPen(Qt::NoPen);
    if (b.style != BrushStyle::Solid && CurrentState().bkMode == BkMode::Opaque) {
      painter_->setBrush(ToQColor(CurrentState().bkColor));
      painter_->drawPolygon(poly, rule);
    }
    painter_->setBrush(QtBrush());
    painter_->drawPolygon(poly, rule);
  }
  for (size_t i = 0; i < points.size(); ++i) StrokeLine(points[i], points[(i + 1) % points.size()]);
}

void QtCanvas::DoRectangle(const Rect& r) {
  const Pen& pen = CurrentState().pen;
  if (pen.style == PenStyle::Clear) {
    FillWithBrush(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    return;
  }
  int w = std::clamp(pen.width, 1, kMaxPenWidth);
  if (r.Width() <= 2 * w || r.Height() <= 2 * w) {
    painter_->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(pen.color));
    return;
  }
  FillWithBrush(QRect(r.left + w, r.top + w, r.Width() - 2 * w, r.Height() - 2 * w));
  if (pen.style == PenStyle::Solid || pen.style == PenStyle::InsideFrame) {
    QColor c = ToQColor(pen.color);
    painter_->fillRect(QRect(r.left, r.top, r.Width(), w), c);
    painter_->fillRect(QRect(r.left, r.bottom - w, r.Width(), w), c);
    painter_->fillRect(QRect(r.left, r.top + w, w, r.Height() - 2 * w), c);
    painter_->fillRect(QRect(r.right - w, r.top + w, w, r.Height() - 2 * w), c);
  } else {
    painter_->setPen(QtPen());
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRectF(r.left + w / 2.0, r.top + w / 2.0, r.Width() - w, r.Height() - w));
  }
}

void QtCanvas::DoFillRect(const Rect& r) { FillWithBrush(QRect(r.left, r.top, r.Width(), r.Height())); }

void QtCanvas::DoEllipse(const Rect& r) {
  if (r.IsEmpty()) return;
  if (CurrentState().brush.style != BrushStyle::Clear) {
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(QtBrush());
    painter_->drawEllipse(QRectF(r.left, r.top, r.Width(), r.Height()));
  }
  if (CurrentState().pen.style != PenStyle::Clear) {
    int w = std::clamp(CurrentState().pen.width, 1, kMaxPenWidth);
    painter_->setPen(QtPen());
    painter_->setBrush(Qt::NoBrush);
    painter_->drawEllipse(QRectF(r.left + w / 2.0, r.top + w / 2.0, r.Width() - w, r.Height() - w));
  }
}

void QtCanvas::DoRoundRect(const Rect& r, int cornerWidth, int cornerHeight) {
  if (r.IsEmpty()) return;
  double rx = std::abs(cornerWidth) / 2.0, ry = std::abs(cornerHeight) / 2.0;
  if (CurrentState().brush.style != BrushStyle::Clear) {
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(QtBrush());
    painter_->drawRoundedRect(QRectF(r.left, r.top, r.Width(), r.Height()), rx, ry);
  }
  if (CurrentState().pen.style != PenStyle::Clear) {
    int w = std::clamp(CurrentState().pen.width, 1, kMaxPenWidth);
    painter_->setPen(QtPen());
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRoundedRect(QRectF(r.left + w / 2.0, r.top + w / 2.0, r.Width() - w, r.Height() - w), rx, ry);
  }
}

void QtCanvas::DoSetPixel(int x, int y, Color color) { painter_->fillRect(QRect(x, y, 1, 1), ToQColor(color)); }

Color QtCanvas::GetPixel(int x, int y) const {
  if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return kColorNone;
  QRgb p = image_->pixel(x, y);
  return MakeRGB(qRed(p), qGreen(p), qBlue(p));
}

const QFont& QtCanvas::CurrentQFont() const {
  Font key = CurrentState().font;
  key.color = 0;
  if (!fontCached_ || !(cachedFont_ == key)) {
    cachedFont_ = key;
    cachedQFont_ = QtFontFor(key);
    fontCached_ = true;
  }
  return cachedQFont_;
}

Size QtCanvas::TextExtent(const std::string& utf8) const { return MeasureText(CurrentState().font, utf8); }

FontMetrics QtCanvas::GetFontMetrics() const { return MeasureFont(CurrentState().font); }

void QtCanvas::DoTextOut(int x, int y, const std::string& utf8) {
  const State& s = CurrentState();
  FontMetrics fm = MeasureFont(s.font);
  int width = MeasureText(s.font, utf8).cx;
  int left = 0;  // relative to the anchor
  switch (s.textAlign & textalign::kHorizontalMask) {
    case textalign::kCenter: left = -width / 2; break;
    case textalign::kRight: left = -width; break;
    default: break;
  }
  int top = 0;
  switch (s.textAlign & textalign::kVerticalMask) {
    case textalign::kBaseline: top = -fm.ascent; break;
    case textalign::kBottom: top = -fm.height; break;
    default: break;
  }
  const bool rotated = s.font.escapement % 3600 != 0;
  if (rotated) {
    painter_->save();
    painter_->translate(x, y);
    painter_->rotate(-s.font.escapement / 10.0);
  } else {
    left += x;
    top += y;
  }
  if (s.bkMode == BkMode::Opaque) painter_->fillRect(QRect(left, top, width, fm.height), ToQColor(s.bkColor));
  painter_->setFont(CurrentQFont());
  painter_->setPen(ToQColor(s.font.color));
  painter_->drawText(QPointF(left, top + fm.ascent), QString::fromUtf8(utf8.data(), utf8.size()));
  if (rotated) painter_->restore();
}

void QtCanvas::DoStretchDraw(const Rect& dest, const Bitmap& bitmap, const Rect& source, bool transparent,
                             Color transparentColor) {
  Rect src = source.Normalized();
  src.left = std::max(src.left, 0);
  src.top = std::max(src.top, 0);
  src.right = std::min(src.right, bitmap.Width());
  src.bottom = std::min(src.bottom, bitmap.Height());
  if (src.IsEmpty()) return;
  QImage part = bitmap.Image().copy(src.left, src.top, src.Width(), src.Height());
  const long long dw = static_cast<long long>(dest.right) - dest.left;
  const long long dh = static_cast<long long>(dest.bottom) - dest.top;
  if (dw < 0 || dh < 0) part = part.mirrored(dw < 0, dh < 0);
  if (transparent) {
    // The key colour becomes see-through before scaling: nearest-pixel
    // scaling keeps colours exact, so this is the mask of the scaled image.
    part = part.convertToFormat(QImage::Format_ARGB32);
    QRgb key = qRgb(RedOf(transparentColor), GreenOf(transparentColor), BlueOf(transparentColor));
    for (int y = 0; y < part.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
      for (int x = 0; x < part.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
  }
  // The painter scales (nearest pixel) and clips, so a huge destination costs
  // no more than its visible part.
  const QRectF target(static_cast<double>(std::min(dest.left, dest.right)),
                      static_cast<double>(std::min(dest.top, dest.bottom)), static_cast<double>(dw < 0 ? -dw : dw),
                      static_cast<double>(dh < 0 ? -dh : dh));
  painter_->drawImage(target, part, QRectF(0, 0, part.width(), part.height()));
}

}  // namespace vandrel

namespace vandrel {

std::vector<int> MeasureAdvances(const Font& font, const std::u16string& text) {
  const QFontMetricsF& m = *Cache(font).metrics;
  std::vector<int> advances(text.size(), 0);
  double position = 0;
  int rounded = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size();
    position +=
        pair ? m.horizontalAdvance(QString::fromStdU16String(text.substr(i, 2))) : m.horizontalAdvance(QChar(c));
    int next = static_cast<int>(std::lround(position));
    advances[i] = next - rounded;
    rounded = next;
    if (pair) ++i;
  }
  return advances;
}

}  // namespace vandrel
