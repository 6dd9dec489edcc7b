/*
 * Paints single cells of a horizontal glyph strip and pictures from an image list. Both end in
 * DrawTransparent with one colour to leave out: a strip supplies it from its own corner pixel,
 * while a list picture is first copied onto a bitmap filled with a key colour.
 */
#include "controls/ScGlyphStrip.h"

#include <algorithm>

namespace vandrel {

int GlyphCountOf(const Bitmap& glyph) {
  const int w = glyph.Width(), h = glyph.Height();
  if (h <= 0 || w % h != 0) return 0;
  const int count = w / h;
  // A 64 x 16 strip holds 4 glyphs; 96 x 16 would give 6, which is out of range and counts as one
  // wide glyph.
  return count >= 1 && count <= 4 ? count : 1;
}

Size GlyphCellSize(const Bitmap& glyph, int numGlyphs) {
  if (glyph.IsEmpty()) return {};
  return {glyph.Width() / std::max(1, numGlyphs), glyph.Height()};
}

void PaintGlyphCell(Canvas& canvas, Point at, const Bitmap& glyph, int numGlyphs, int cell) {
  const Size size = GlyphCellSize(glyph, numGlyphs);
  if (size.cx <= 0 || size.cy <= 0) return;
  if (cell < 0 || cell >= std::max(1, numGlyphs)) cell = 0;
  const Rect source{cell * size.cx, 0, (cell + 1) * size.cx, size.cy};
  const Rect dest{at.x, at.y, at.x + size.cx, at.y + size.cy};
  canvas.DrawTransparent(dest, glyph, source, glyph.Pixel(0, glyph.Height() - 1));
}

}  // namespace vandrel

#include <QImage>
#include <QPixmap>

#include "platform/forms/ImageList.h"

namespace vandrel {

void PaintListImage(Canvas& canvas, Point at, const ImageList& list, int index, bool enabled) {
  const QPixmap picture = list.Get(index);
  if (picture.isNull()) return;
  const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  // Transparent pixels take a key colour the picture does not use.
  constexpr Color kKey = 0xFF00FF;
  Bitmap keyed(image.width(), image.height(), kKey);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Alpha is cut off, not blended: 127 stays transparent, 128 is drawn solid.
      if (qAlpha(p) < 128) continue;
      Color c = static_cast<Color>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
      if (!enabled) {
        // Greyed: the pixel's lightness, lifted towards the button face.
        const int grey = (qRed(p) * 30 + qGreen(p) * 59 + qBlue(p) * 11) / 100;
        // Black becomes 96 and white 224, which flattens the contrast.
        const int lifted = 96 + grey * 128 / 255;
        c = static_cast<Color>(lifted | (lifted << 8) | (lifted << 16));
      }
      // A picture pixel that happens to equal the key would vanish, so it is moved one step in
      // blue.
      if (c == kKey) c = 0xFE00FF;
      keyed.SetPixel(x, y, c);
    }
  }
  canvas.DrawTransparent({at.x, at.y, at.x + keyed.Width(), at.y + keyed.Height()}, keyed,
                         {0, 0, keyed.Width(), keyed.Height()}, kKey);
}

}  // namespace vandrel
