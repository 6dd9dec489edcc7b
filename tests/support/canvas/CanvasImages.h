#pragma once

// Canvas image helpers of the tests: drawings on images, recorded and
// replayed metafiles, pixels and pixel maps.

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace vandrel::test {

using Drawing = std::function<void(Canvas&)>;

// The drawing done directly on a white image of the given size.
QImage DrawDirect(int width, int height, const Drawing& drawing);
// The drawing recorded on a page of that size; the record list comes back.
std::vector<std::uint8_t> Record(int width, int height, const Drawing& drawing);
// The record list played onto a white image of that size, 1:1.
QImage Replay(int width, int height, const std::vector<std::uint8_t>& records);

// The colour of a pixel as a canvas colour (0x00BBGGRR).
Color PixelAt(const QImage& image, int x, int y);
// The first pixel where two images differ, as "x,y", or "" when they are equal.
std::string FirstDifference(const QImage& a, const QImage& b);

// Paints on a w x h image filled with background, then spells the image as
// rows of characters: each colour of the legend as its letter, the
// background as ".", anything else as "?".
std::vector<std::string> PixelMap(int w, int h, const std::function<void(Canvas&)>& paint,
                                  const std::map<Color, char>& legend, Color background = 0x00FF00);

// The painting done on a w x h image filled with background.
QImage PaintImage(int w, int h, const std::function<void(Canvas&)>& paint, Color background = 0x00FF00);

}  // namespace vandrel::test
