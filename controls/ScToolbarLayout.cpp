/*
 * Computes toolbar geometry from plain values, without touching a widget, and draws the spacer's
 * groove. LayOutToolbar first judges the overflow from the bounds passed in, then places the
 * counted items one after another, and last derives the toolbar's size from the rows used and the
 * farthest position reached.
 */
#include "controls/ScToolbarLayout.h"

#include <algorithm>
#include <utility>

namespace vandrel {

ToolbarLayout LayOutToolbar(const ToolbarLayoutParams& p, const std::vector<ToolbarLayoutItem>& items) {
  ToolbarLayout out;
  out.bounds.reserve(items.size());
  for (const ToolbarLayoutItem& item : items) out.bounds.push_back(item.bounds);
  out.overflowShown = p.overflowShown;
  out.width = p.width;
  out.height = p.height;
  const bool horizontal = p.orientation == orHorizontal;
  auto counts = [&](const ToolbarLayoutItem& item) { return item.visible || p.designing; };

  if (horizontal && !p.wrapControls && !items.empty()) {
    // Judged on the places of the previous layout.
    auto last = std::find_if(items.rbegin(), items.rend(), counts);
    // With width 200 and margin 4, a right edge of 197 shows the overflow button and 196 does not.
    out.overflowShown = last != items.rend() && p.width - p.margin < last->bounds.right;
  }

  int pos = p.margin;
  int max = 0;
  int row = 1;
  const int rowHeight = p.rowHeight;  // GetRowHeight answers the same for every row
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ToolbarLayoutItem& item = items[i];
    if (!counts(item)) continue;
    const int w = item.bounds.Width(), h = item.bounds.Height();
    const int room = horizontal ? p.width : p.height;
    // With width 100, margin 4 and controls 30 wide, the third ends at 94 and stays; the fourth
    // would end at 124, past 96, and opens row 2 at position 4.
    if (i > 0 && p.wrapControls && room - p.margin < pos + (horizontal ? w : h)) {
      pos = p.margin;
      ++row;
    }
    const Rect& m = item.margins;
    if (horizontal) {
      if (item.alignWithMargins) pos += m.left;
      // In row 2 with row height 25, top margin 2 and a control 22 high, y is 25 + 2 + 12 - 11 =
      // 28.
      const int y = (row - 1) * rowHeight + p.topMargin + p.rowHeight / 2 - h / 2;
      const int x = item.rightToLeft ? p.width - w - pos : pos;
      out.bounds[i] = {x, y, x + w, y + h};
      pos += w + (item.alignWithMargins ? m.right : 0);
    } else {
      if (item.alignWithMargins) pos += m.top;
      const int x = (row - 1) * rowHeight + p.margin + p.rowHeight / 2 - w / 2;
      out.bounds[i] = {x, pos, x + w, pos + h};
      pos += h + (item.alignWithMargins ? m.bottom : 0);
    }
    max = std::max(max, pos);
  }
  out.rows = row;

  if (p.autoResize) {
    // tbAlClient and tbAlCustom match neither flag, so those toolbars keep their size. Two rows of
    // 25 with top margin 2 give a horizontal top toolbar the height 54. The tests on max below
    // keep the length when no control counted.
    const bool sideways = p.align == tbAlLeft || p.align == tbAlRight;
    const bool acrossTop = p.align == tbAlNone || p.align == tbAlTop || p.align == tbAlBottom;
    if (horizontal) {
      if (sideways && max > 0) out.width = p.margin + max;
      if (acrossTop) out.height = p.rowHeight * row + 2 * p.topMargin;
    } else {
      if (sideways) out.width = p.rowHeight * row + p.topMargin + 2;
      if (acrossTop && max > 0) out.height = p.margin + max;
    }
  }
  out.resized = out.width != p.width || out.height != p.height;
  return out;
}

Rect OverflowButtonBounds(int width, int height) { return {width - 14, 0, width, height}; }

void TScSpacer::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
}

void TScSpacer::SetOrientation(TOrientation value) {
  // Asking again for the current orientation must not swap again: 8 by 25 becomes 25 by 8 just
  // once.
  if (value == orientation_) return;
  orientation_ = value;
  if (!IsLoading()) std::swap(width_, height_);
}

void PaintSpacer(Canvas& canvas, const TScSpacer& spacer) {
  if (!spacer.Grooved()) return;
  const Rect r{0, 0, spacer.Width(), spacer.Height()};
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    canvas.SetPen({color, 1, PenStyle::Solid});
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  // A square spacer takes the vertical branch. One of 8 by 25 gets its shadow line at x 3 and its
  // highlight at x 4.
  if (r.Width() > r.Height()) {
    const int y = r.top + r.Height() / 2 - 1;
    line(clBtnShadow, r.left + 1, y, r.right, y);
    line(clBtnHighlight, r.left + 1, y + 1, r.right, y + 1);
  } else {
    const int x = r.left + r.Width() / 2 - 1;
    line(clBtnShadow, x, r.top + 1, x, r.bottom);
    line(clBtnHighlight, x + 1, r.top + 1, x + 1, r.bottom);
  }
}

}  // namespace vandrel
