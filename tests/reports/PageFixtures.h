#pragma once

// Pages for the page-store tests: a recorded metafile page that shows its number.
#include <cstdint>
#include <vector>

#include "platform/canvas/EmfRecorder.h"

namespace vandrel::reports::test {

// An A4 page at 96 per inch (794 x 1123 pixels) whose shapes depend on its
// number, so pages differ in content and length (no text: these tests run
// without a display's fonts).
inline std::vector<std::uint8_t> NumberedPage(int number, int width = 794, int height = 1123) {
  EmfRecorder page(width, height);
  page.MoveTo(number, 0);
  page.LineTo(0, number);
  for (int i = 0; i < number % 7; ++i) page.Rectangle(Rect{10 * i, 200 + 10 * i, 300, 400});
  return page.Finish();
}

}  // namespace vandrel::reports::test
