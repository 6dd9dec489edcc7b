#pragma once

#include <QImage>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace vandrel::test {

// Paints on a w x h image filled with background, then spells the image as
// rows of characters: each colour of the legend as its letter, the
// background as ".", anything else as "?".
std::vector<std::string> PixelMap(int w, int h, const std::function<void(Canvas&)>& paint,
                                  const std::map<Color, char>& legend, Color background = 0x00FF00);

QImage PaintImage(int w, int h, const std::function<void(Canvas&)>& paint, Color background = 0x00FF00);
Color ImagePixel(const QImage& image, int x, int y);

}  // namespace vandrel::test
