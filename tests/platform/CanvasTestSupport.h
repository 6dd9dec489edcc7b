#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Canvas.h"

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

}  // namespace vandrel::test
