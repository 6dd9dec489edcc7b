// The tab control's geometry: tab sizes, rows, scrolling, the mapping from
// the logical frame (tabs standing on the card, running left to right) to
// client coordinates, tab shapes and their regions, cards and the client area.

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/ScTabButtons.h"
#include "controls/ScTabs.h"

namespace vandrel {

namespace {
// Splits at the pair "\r\n" only; a lone "\n" stays inside its line. "A\r\nB" gives two lines, a
// trailing pair adds an empty last line, and an empty caption gives no lines at all.
std::vector<std::string> CaptionLines(const std::string& caption) {
  std::vector<std::string> lines;
  if (caption.empty()) return lines;
  size_t start = 0;
  for (;;) {
    const size_t at = caption.find("\r\n", start);
    if (at == std::string::npos) {
      lines.push_back(caption.substr(start));
      return lines;
    }
    lines.push_back(caption.substr(start, at - start));
    start = at + 2;
  }
}

// The polygon's pixels (alternate fill, sampled at pixel centres) as one
// rectangle run per scan line.
Region PolygonRegion(const std::vector<Point>& points) {
  // Needs at least one point, since the bounds start from points[0]. The bottom line is exclusive,
  // so a flat polygon gives an empty region.
  Region region;
  int top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  std::vector<double> xs;
  for (int y = top; y < bottom; ++y) {
    const double sy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const Point a = points[i], b = points[(i + 1) % points.size()];
      // An edge counts only if its ends lie on different sides of the sample line. Horizontal
      // edges drop out here, which keeps the division below from dividing by zero, and a closed
      // outline yields an even number of crossings.
      if ((a.y <= sy) == (b.y <= sy)) continue;
      xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / double(b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Rounds to the first pixel whose centre is not left of the crossing. Crossings at 2.5 and
      // 5.5 give l = 2 and r = 5, so pixels 2, 3 and 4 are filled, and polygons sharing an edge do
      // not both claim a pixel.
      const int l = static_cast<int>(std::ceil(xs[i] - 0.5)), r = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
      if (r > l) region.rects.push_back(Rect{l, y, r, y + 1});
    }
  }
  return region;
}
}  // namespace

std::vector<std::string> TabCaptionLines(const std::string& caption) { return CaptionLines(caption); }

// Escapement is in tenths of a degree: 900 makes text run upwards, 2700 downwards for tabs on the
// right. Callers that measure set it back to 0.
Font TScCustomTabControl::DrawingFont(bool bold) const {
  Font f = font_;
  f.weight = bold ? 700 : 400;
  f.escapement = !VerticalText() ? 0 : (tabOrientation_ == toRight ? 2700 : 900);
  return f;
}

// Measures unrotated text and swaps the sides at the end for vertical text. Lines of 40x13 and
// 60x13 give 60x26, or 26x60 when vertical. Without a measuring function, or when it reports a
// negative size, a line counts as 0x0.
Size TScCustomTabControl::MeasureCaption(const std::string& caption, bool bold) const {
  Font f = DrawingFont(bold);
  f.escapement = 0;
  int widest = 0, sum = 0;
  for (const std::string& line : CaptionLines(caption)) {
    Size s = measure_ ? measure_(f, StripAccelChars(line)) : Size{};
    if (s.cx < 0 || s.cy < 0) s = Size{};
    widest = std::max(widest, s.cx);
    sum += s.cy;
  }
  return VerticalText() ? Size{sum, widest} : Size{widest, sum};
}

// The size without padding, in client orientation. The font weight is the one of the selected tab
// for all tabs, so a tab keeps its size when the selection moves. The image margin is added in the
// side-by-side and stacked positions even when the tab has no image.
Size TScCustomTabControl::TabContentSize(int index) const {
  const TScTabData& tab = tabs_[index];
  if (!tab.Visible) return Size{};
  Size image;
  if (images_ && tab.ImageIndex != -1) image = Size{images_->Width(), images_->Height()};
  const Size text = MeasureCaption(tab.Caption, boldCurrentTab_);
  Size c;
  switch (imagePosition_) {
    case ipLeft:
    case ipRight: c = Size{imageMargin_ + image.cx + text.cx, std::max(image.cy, text.cy)}; break;
    case ipTop:
    case ipBottom: c = Size{std::max(image.cx, text.cx), imageMargin_ + image.cy + text.cy}; break;
    case ipBack: c = Size{std::max(image.cx, text.cx), std::max(image.cy, text.cy)}; break;
    case ipStretch: c = text; break;
  }
  Font f = DrawingFont(boldCurrentTab_);
  f.escapement = 0;
  const Size ext = measure_ ? measure_(f, IsRoundedStyle() ? "AAA" : "A") : Size{};
  const int fh = std::abs(font_.height);
  const Size minimum = VerticalText() ? Size{fh, ext.cx} : Size{ext.cx, fh};
  // A minimum applies just to a side that is not fixed by the control; a fixed side replaces the
  // computed one later, in TabLength or LayoutTabs.
  if (tabWidth_ == 0) c.cx = std::max(c.cx, minimum.cx);
  if (tabHeight_ == 0) c.cy = std::max(c.cy, minimum.cy);
  if (showCloseButtonOnActiveTab_) {
    // Room for the close cross, added when the text runs along the strip. ActiveTabCloseRect gives
    // an empty rectangle in the other cases, so the two conditions must stay in step. All tabs get
    // the room, not just the selected one.
    if (!VerticalText() && IsHorizontalOrientation()) c.cx += 20;
    if (VerticalText() && !IsHorizontalOrientation()) c.cy += 20;
  }
  return c;
}

// Adds the border and the room lost to slants or cut corners, which depends on the tab's
// thickness. A 50x14 content has w0 = 52 and h0 = 16: round or square tabs become 56x20,
// horizontal double slants with automatic height 52 + 4 + 32 = 88 by 20.
Size TScCustomTabControl::PaddedSize(Size content) const {
  const int w0 = content.cx + 2, h0 = content.cy + 2, c = cutCornerSize_;
  const bool horizontal = IsHorizontalOrientation();
  switch (tabStyle_) {
    case tsSingleSlant:
    case tsBackSlant:
      if (horizontal) return Size{w0 + 4 + 2 * Half(h0 + 4) + Half(tabHeight_), h0 + 4};
      return Size{w0 + 4, h0 + 4 + 2 * Half(w0 + 4) + Half(tabHeight_)};
    case tsDoubleSlant:
      if (horizontal) return Size{w0 + 4 + 2 * h0 + tabHeight_, h0 + 4};
      return Size{w0 + 4, h0 + 4 + 2 * w0 + tabHeight_};
    case tsCutCorner:
      if (!VerticalText()) return horizontal ? Size{w0 + 2 * c + 6, h0 + 5} : Size{w0 + c + 5, h0 + 8};
      return horizontal ? Size{w0 + 8, h0 + c + 5} : Size{w0 + 5, h0 + 2 * c + 6};
    case tsRoundCorners:
    case tsSquareCorners: return Size{w0 + 4, h0 + 4};
  }
  return Size{w0, h0};
}

// How far neighbouring tabs cover each other, for a row thickness x. Slanted tabs overlap by the
// width of their slants. LayoutTabs and CountRows both step by length - overlap + 1, so square
// tabs with tabOverlap_ 0 share one border line, while round ones stand side by side.
int TScCustomTabControl::Overlap(int x) const {
  switch (tabStyle_) {
    case tsSingleSlant:
    case tsBackSlant: return Half(x);
    case tsDoubleSlant: return x;
    case tsSquareCorners: return tabOverlap_ + 1;
    case tsCutCorner:
    case tsRoundCorners: return tabOverlap_;
  }
  return 0;
}

// Rows after the first add their thickness less the row overlap: three rows of 20 with an overlap
// of 2 take 20 + 18 * 2 = 56. Round styles add 3 so that the selected tab, which grows by 2 in
// LogicalTabRect, still fits. Without a card the strip fills the control.
int TScCustomTabControl::StripThickness() const {
  if (!showCard_) return IsHorizontalOrientation() ? height_ - 1 : width_ - 1;
  const int e = IsRoundedStyle() ? 3 : 0;
  return e + fixedDimension_ + (fixedDimension_ - rowOverlap_) * (rowCount_ - 1);
}

// Right and bottom are the last pixel line, hence the - 1 throughout. Standard top tabs also leave
// two pixels for the shadow.
Rect TScCustomTabControl::GetTabStripRect() const {
  const int t = StripThickness(), w = width_, h = height_;
  switch (tabOrientation_) {
    case toTop: return Rect{0, 0, w - 1 - (showShadow_ && tabSequence_ == tsStandard ? 2 : 0), t};
    case toBottom: return Rect{0, h - 1 - t, w - 1, h - 1};
    case toLeft: return Rect{0, 0, t, h - 1};
    case toRight: return Rect{w - 1 - t, 0, w - 1, h - 1};
  }
  return Rect{};
}

int TScCustomTabControl::StripLength() const {
  const Rect r = GetTabStripRect();
  return IsHorizontalOrientation() ? r.Width() : r.Height();
}

// The button's side along the strip, from the text height. When the row thickness is fixed by the
// control, the button may grow to match it. It reads fixedDimension_, so LayoutTabs has to set
// that first.
int TScCustomTabControl::ButtonSize() const {
  const Font f = DrawingFont(false);
  Font plain = f;
  plain.escapement = 0;
  const int textHeight = measure_ ? measure_(plain, "A").cy : 0;
  const int base = textHeight + (VerticalText() ? 2 : 4);
  const bool fixed = (IsHorizontalOrientation() && !VerticalText() && tabHeight_ >= 1) ||
                     (!IsHorizontalOrientation() && VerticalText() && tabWidth_ >= 1);
  return fixed ? std::max(base, fixedDimension_ - 2) : base;
}

// The button's side across the strip. Unlike ButtonSize it is capped to fit the row: a text height
// of 13 and a row of 15 give a size of 17 along the strip but a thickness of 13.
int TScCustomTabControl::ButtonThickness() const {
  Font plain = DrawingFont(false);
  plain.escapement = 0;
  const int base = (measure_ ? measure_(plain, "A").cy : 0) + (VerticalText() ? 2 : 4);
  const bool fixed = (IsHorizontalOrientation() && !VerticalText() && tabHeight_ >= 1) ||
                     (!IsHorizontalOrientation() && VerticalText() && tabWidth_ >= 1);
  if (fixed && fixedDimension_ - 2 >= base) return fixedDimension_ - 2;
  return std::min(base, fixedDimension_ - 2);
}

int TScCustomTabControl::FirstVisibleTab() const {
  for (int i = 0; i < tabs_.Count(); ++i)
    if (tabs_[i].Visible) return i;
  return -1;
}

int TScCustomTabControl::LastVisibleTab() const {
  for (int i = tabs_.Count() - 1; i >= 0; --i)
    if (tabs_[i].Visible) return i;
  return -1;
}

// The room the shown strip close and menu buttons take from the strip.
int TScCustomTabControl::AvailableForButtons() const {
  // The extra 2 is the gap beside a button: with buttons of 17 and both shown, 38 pixels are
  // taken.
  if (tabs_.Count() == 0) return 0;
  const int s = ButtonSize();
  return (showCloseButton_ ? s + 2 : 0) + (showMenuButton_ ? s + 2 : 0);
}

// The tab's extent along the strip. Its thickness is first raised to that of the thickest tab
// because the padding of slanted styles grows with it. Round styles keep 4 pixels free for the
// selected tab's growth of 2 at either end, and a strip too short for anything gives 0.
int TScCustomTabControl::TabLength(int index, int maxW, int maxH, int avail) const {
  Size c = TabContentSize(index);
  if (IsHorizontalOrientation())
    c.cy = std::max(c.cy, maxH);
  else
    c.cx = std::max(c.cx, maxW);
  Size p = PaddedSize(c);
  if (tabWidth_ > 0) p.cx = tabWidth_;
  if (tabHeight_ > 0) p.cy = tabHeight_;
  const int length = IsHorizontalOrientation() ? p.cx : p.cy;
  const int limit = IsRoundedStyle() ? avail - 4 : avail;
  return std::max(0, std::min(length, limit));
}

void TScCustomTabControl::UpdateLayoutIfDirty() {
  if (layoutDirty_ && !layingOut_) Relayout();
}

// The steps build on each other: tab rectangles first, then the first shown tab, which is judged
// by them, then the selection, then the row rotation, which needs the final selection, and last
// the buttons. The client area is taken beforehand so that children are realigned only if it
// changed.
void TScCustomTabControl::Relayout() {
  // A handler asked during the layout (OnChanging) may ask for another one:
  // that one waits for the next paint.
  struct Busy {
    bool& flag;
    ~Busy() { flag = false; }
  } busy{layingOut_};
  layingOut_ = true;
  // Cleared before the work starts, so a change made by a handler during the layout marks it dirty
  // again and is not lost.
  layoutDirty_ = false;
  const Rect oldClient = GetClientArea();
  LayoutTabs();
  // Regions are stored by rectangle alone, so a new style or corner size could otherwise find an
  // old shape under the same rectangle.
  regionCache_.Clear();
  SettleFirstShown();
  KeepSelectionValid();
  if (multiLine_ && !scrolling_) RotateRows();
  PlaceButtons();
  if (!(GetClientArea() == oldClient)) Realign();
}

// Fills TabRect and Row of the tabs in the logical frame, where x runs along the strip, y = 0 is
// the outer edge and row 0 stands on the card. Indents, scrolling and the growth of the selected
// tab are not in these rectangles; LogicalTabRect and LogicalToPhysical add them.
void TScCustomTabControl::LayoutTabs() {
  const int n = tabs_.Count();
  // Row thickness.
  int maxW = 0, maxH = 0, padW = 0, padH = 0;
  Font f = DrawingFont(boldCurrentTab_);
  f.escapement = 0;
  for (int i = 0; i < n; ++i) {
    if (!tabs_[i].Visible) continue;
    const Size c = TabContentSize(i);
    maxW = std::max(maxW, c.cx);
    maxH = std::max(maxH, c.cy);
    const Size p = PaddedSize(c);
    padW = std::max(padW, p.cx);
    padH = std::max(padH, p.cy);
  }
  if (tabWidth_ > 0) padW = tabWidth_;
  if (tabHeight_ > 0) padH = tabHeight_;
  // Must be set before anything below, since StripThickness, ButtonSize and the overlap are
  // derived from it.
  fixedDimension_ = IsHorizontalOrientation() ? padH : padW;
  const int fd = fixedDimension_;

  for (int i = 0; i < n; ++i) {
    // Hidden tabs are skipped by the placement, so they keep this empty rectangle and row 0.
    tabs_[i].TabRect = Rect{};
    tabs_[i].Row = 0;
  }
  std::vector<int> visible;
  for (int i = 0; i < n; ++i)
    if (tabs_[i].Visible) visible.push_back(i);

  // Rows first (lengths cut to the whole strip), then the placement.
  rowCount_ = 1;
  if (multiLine_) scrolling_ = false;
  if (multiLine_) {
    const int avail = StripLength() - 2 * margin_;
    std::vector<int> lengths;
    for (int i : visible) lengths.push_back(TabLength(i, maxW, maxH, avail));
    rowCount_ = CountRows(lengths);
  }
  // Placing can change what it was based on: the row count alters the indent room, and the scroll
  // arrows shorten the strip. The pass is then repeated. The limit ends the loop when the arrows'
  // own room makes the scroll state flip back and forth.
  for (int pass = 0; pass < 3; ++pass) {
    const int t = StripThickness();
    int avail = StripLength() - 2 * margin_;
    if (multiLine_)
      avail -= (rowCount_ - 1) * rowIndent_;
    else {
      avail -= AvailableForButtons();
      if (scrolling_) avail -= 2 * ButtonSize() + 2;
    }
    // Row 0 lies nearest the card and later rows move outwards. With t = 56, fd = 20 and a row
    // overlap of 2, the rows start at y = 36, 18 and 0.
    int rowY = t - fd, row = 0;
    const int step = fd - rowOverlap_;
    if (tabSequence_ == tsStandard) {
      int x = margin_;
      for (size_t k = 0; k < visible.size(); ++k) {
        TScTabData& tab = tabs_[visible[k]];
        const int len = TabLength(visible[k], maxW, maxH, avail);
        if (multiLine_ && x + len >= avail) {
          // A tab too long even for an empty row is placed there alone. Starting another row for
          // it would repeat forever.
          if (x == margin_) {
            tab.TabRect = Rect{x, rowY, x + len, rowY + fd};
            tab.Row = row;
            rowY -= step;
            ++row;
            continue;
          }
          rowY -= step;
          ++row;
          x = margin_;
          --k;  // the same tab again, first in the new row
          continue;
        }
        tab.TabRect = Rect{x, rowY, x + len, rowY + fd};
        tab.Row = row;
        // The overlap pulls the next tab back over this one; the 1 steps past the border line.
        x += len - Overlap(fd) + 1;
      }
    } else {
      // The reversed sequence is laid out leftwards from zero, in negative coordinates, and moved
      // into positive ones afterwards.
      int xr = -margin_;
      for (size_t k = 0; k < visible.size(); ++k) {
        TScTabData& tab = tabs_[visible[k]];
        const int len = TabLength(visible[k], maxW, maxH, avail);
        if (multiLine_ && xr - len <= -avail) {
          if (xr == -margin_) {
            tab.TabRect = Rect{xr - len, rowY, xr, rowY + fd};
            tab.Row = row;
            rowY -= step;
            ++row;
            continue;
          }
          rowY -= step;
          ++row;
          xr = -margin_;
          --k;
          continue;
        }
        tab.TabRect = Rect{xr - len, rowY, xr, rowY + fd};
        tab.Row = row;
        xr += Overlap(fd) - len - 1;
      }
      // On a single line the shift is the total length, so the first tab's right edge then tells
      // how long the strip is, which UpdateScrollState relies on. Two round tabs of 50 with margin
      // 2 and no overlap end at xr = -104 and move to 52..102 and 1..51.
      const int shift = multiLine_ ? width_ : std::abs(xr);
      for (int i : visible) {
        tabs_[i].TabRect.left += shift;
        tabs_[i].TabRect.right += shift;
      }
    }
    if (multiLine_) {
      // The placement may end with fewer or more rows than counted (lengths cut
      // to the indented strip); the strip takes what was placed.
      int highest = 0;
      for (int i : visible) highest = std::max(highest, tabs_[i].Row);
      // Only the first pass may ask for another with the corrected count; a second mismatch is
      // accepted as placed, so the count and the rows agree at the end.
      if (highest + 1 != rowCount_ && pass == 0) {
        SetRowCount(highest + 1);
        continue;
      }
      SetRowCount(highest + 1);
      JustifyRows();
      break;
    }
    const bool wasScrolling = scrolling_;
    // Compares the outcome with the state this pass assumed; if they differ, the tabs were cut to
    // the wrong length and are placed again.
    UpdateScrollState();
    if (scrolling_ == wasScrolling) break;
  }
  if (scrolling_) EnsureButtons();
}

// Even an empty strip counts as one row, which keeps StripThickness from dropping below a single
// row.
void TScCustomTabControl::SetRowCount(int rows) { rowCount_ = std::max(1, rows); }

// Finds how many rows the lengths need when each further row also costs rowIndent_ of room.
// Lengths 60, 60, 60 in 100 pixels with an indent of 5 and neither margin nor overlap fail with
// one and two rows, and succeed with three in the remaining 90.
int TScCustomTabControl::CountRows(const std::vector<int>& lengths) const {
  const int count = static_cast<int>(lengths.size());
  if (count == 0) return 1;
  const int ov = Overlap(fixedDimension_);
  int avail = StripLength() - 2 * margin_;
  int expected = 1, rows = 1;
  size_t k = 0;
  int x = margin_;
  // Each restart asks for one row more; a tab per row always fits that many.
  while (k < lengths.size()) {
    const int len = lengths[k];
    // The strict comparison mirrors the placement in LayoutTabs, which wraps at >= avail; the two
    // must agree on a tab that ends exactly at the edge.
    if (x + len < avail) {
      x += len - ov + 1;
      ++k;
      continue;
    }
    const bool heldNothing = x == margin_;
    if (rows < expected) {
      ++rows;
      x = margin_;
      // A tab that does not fit even an empty row uses that row up and is done with; any other is
      // tried again in the new row.
      if (heldNothing) ++k;
      continue;
    }
    const bool last = k + 1 == lengths.size();
    // One more expected row means less room, so counting starts over. The bound on expected limits
    // the restarts; after that, tabs that do not fit are simply passed over.
    if ((!heldNothing || !last) && expected <= count) {
      ++expected;
      avail -= rowIndent_;
      rows = 1;
      x = margin_;
      k = 0;
      continue;
    }
    ++k;
  }
  return rows;
}

// Widens the tabs of each row to fill it. Nothing is done when the tab size along the strip is
// fixed. It relies on the tabs of a row being neighbours in the list of visible tabs, as
// LayoutTabs places them.
void TScCustomTabControl::JustifyRows() {
  if (!multiLine_ || !alignTabs_) return;
  if (IsHorizontalOrientation() ? tabWidth_ != 0 : tabHeight_ != 0) return;
  std::vector<int> visible;
  for (int i = 0; i < tabs_.Count(); ++i)
    if (tabs_[i].Visible) visible.push_back(i);
  const int room = StripLength() - 2 * margin_ - (rowCount_ - 1) * rowIndent_;
  size_t start = 0;
  while (start < visible.size()) {
    size_t end = start;
    while (end + 1 < visible.size() && tabs_[visible[end + 1]].Row == tabs_[visible[start]].Row) ++end;
    TScTabData& first = tabs_[visible[start]];
    TScTabData& last = tabs_[visible[end]];
    int span =
        tabSequence_ == tsStandard ? last.TabRect.right - first.TabRect.left : first.TabRect.right - last.TabRect.left;
    // Leaves the 4 pixels the selected round tab needs for its growth.
    if (IsRoundedStyle()) span += 4;
    const int free = room - span;
    if (free >= 1) {
      const int n = static_cast<int>(end - start + 1);
      int shift = 0;
      for (int k = 0; k < n; ++k) {
        Rect& r = tabs_[visible[start + static_cast<size_t>(k)]].TabRect;
        // The remainder goes to the first tabs, one pixel each: 10 free pixels over 3 tabs give
        // growths of 4, 3 and 3, and the tabs start 0, 4 and 7 pixels later.
        const int growth = free / n + (k < free % n ? 1 : 0);
        if (tabSequence_ == tsStandard) {
          r.left += shift;
          r.right += shift + growth;
        } else {
          r.left -= shift + growth;
          r.right -= shift;
        }
        shift += growth;
      }
    }
    start = end + 1;
  }
}

// Brings the selected tab's row down to the card by turning the rows in a circle, which keeps
// their cyclic order. Positions along the strip stay as they are. Nothing happens if the selected
// tab is hidden or already in row 0.
void TScCustomTabControl::RotateRows() {
  if (!multiLine_ || tabIndex_ < 0 || tabIndex_ >= tabs_.Count() || !tabs_[tabIndex_].Visible) return;
  int m = 0;
  for (int i = 0; i < tabs_.Count(); ++i)
    if (tabs_[i].Visible) m = std::max(m, tabs_[i].Row);
  const int r = tabs_[tabIndex_].Row;
  if (m == 0 || r == 0) return;
  // The bands are collected before any tab moves, since the loop below overwrites the very edges
  // they are read from. One tab per row is enough, as all tabs of a row share top and bottom.
  std::vector<std::pair<int, int>> band(static_cast<size_t>(m + 1), {0, 0});
  std::vector<bool> seen(static_cast<size_t>(m + 1), false);
  for (int i = 0; i < tabs_.Count(); ++i) {
    const TScTabData& tab = tabs_[i];
    if (!tab.Visible || seen[static_cast<size_t>(tab.Row)]) continue;
    seen[static_cast<size_t>(tab.Row)] = true;
    band[static_cast<size_t>(tab.Row)] = {tab.TabRect.top, tab.TabRect.bottom};
  }
  for (int i = 0; i < tabs_.Count(); ++i) {
    TScTabData& tab = tabs_[i];
    if (!tab.Visible) continue;
    // With three rows (m = 2) and the selection in row 1, row 1 becomes 0, row 2 becomes 1 and row
    // 0 becomes 2.
    tab.Row = (tab.Row + m - r + 1) % (m + 1);
    tab.TabRect.top = band[static_cast<size_t>(tab.Row)].first;
    tab.TabRect.bottom = band[static_cast<size_t>(tab.Row)].second;
  }
  regionCache_.Clear();
}

// Asks whether the tabs would fit without arrows, so the arrows' room is left out here. The far
// end is the last visible tab's right edge or, in the reversed sequence, the first one's, because
// LayoutTabs has shifted that strip by its length.
void TScCustomTabControl::UpdateScrollState() {
  scrolling_ = false;
  if (multiLine_) return;
  const int first = FirstVisibleTab(), last = LastVisibleTab();
  if (first < 0) return;
  const int avail = StripLength() - 2 * margin_ - AvailableForButtons();
  if (tabSequence_ == tsStandard)
    scrolling_ = tabs_[last].TabRect.right > avail;
  else
    scrolling_ = tabs_[first].TabRect.right > avail;
}

// The logical x that falls on the start of the strip. For a round first shown tab at 150 with
// margin 2 it is 146, so the tab appears 4 pixels in, with space for its growth when selected.
// Without a valid first shown tab it is 0.
int TScCustomTabControl::ScrollOrigin() const {
  if (firstShown_ < 0 || firstShown_ >= tabs_.Count()) return 0;
  const int b = IsRoundedStyle() ? 2 : 0;
  const Rect& r = tabs_[firstShown_].TabRect;
  return tabSequence_ == tsStandard ? r.left - b - margin_ : r.right + b + margin_;
}

// While scrolling, a tab counts as shown only if it fits completely; one cut off at the end does
// not. The answer depends on firstShown_, which is why the scrolling methods set that first and
// then ask.
bool TScCustomTabControl::IsTabShown(int index) const {
  if (index < 0 || index >= tabs_.Count() || !tabs_[index].Visible) return false;
  if (!scrolling_) return true;
  const int s = ButtonSize();
  const int avail2 = StripLength() - 2 * s - 2 * margin_ - AvailableForButtons();
  const int o = ScrollOrigin();
  const Rect& r = tabs_[index].TabRect;
  if (tabSequence_ == tsStandard) return r.left >= o && r.right - o <= avail2;
  return r.right <= o && o - r.left <= avail2;
}

// Keeps the previous first tab if it still fits, then tries the following ones and after them the
// earlier ones. Each trial moves the scroll origin, so a candidate fails just for being hidden or
// too long.
void TScCustomTabControl::SettleFirstShown() {
  const int n = tabs_.Count();
  if (!scrolling_) {
    firstShown_ = FirstVisibleTab();
    return;
  }
  const int old = std::clamp(firstShown_, 0, std::max(0, n - 1));
  for (int i = old; i < n; ++i) {
    firstShown_ = i;
    if (IsTabShown(i)) return;
  }
  for (int i = old - 1; i >= 0; --i) {
    firstShown_ = i;
    if (IsTabShown(i)) return;
  }
  firstShown_ = FirstVisibleTab();
}

// Moves to the next tab that can stand first, skipping hidden ones, and puts the old value back if
// there is none. Scrolling forward stops once the last visible tab is fully shown. OnScrolledTabs
// is called even when nothing moved; the result tells the difference.
bool TScCustomTabControl::ScrollTabs(bool forward) {
  bool moved = false;
  const int n = tabs_.Count();
  const int old = firstShown_;
  if (scrolling_ && firstShown_ >= 0) {
    if (forward && firstShown_ != n - 1 && !IsTabShown(LastVisibleTab())) {
      do ++firstShown_;
      while (firstShown_ < n && !IsTabShown(firstShown_));
      if (firstShown_ >= n)
        firstShown_ = old;
      else
        moved = true;
    } else if (!forward && firstShown_ > 0 && !IsTabShown(FirstVisibleTab())) {
      do --firstShown_;
      while (firstShown_ >= 0 && !IsTabShown(firstShown_));
      if (firstShown_ < 0)
        firstShown_ = old;
      else
        moved = true;
    }
    if (moved) {
      hotTrackOnly_ = false;
      Invalidate();
      if (scroller_) scroller_->Invalidate();
    }
  }
  if (showCloseButtonOnActiveTab_ && tabIndex_ >= 0) UpdateActiveCloseVisibility();
  if (OnScrolledTabs) OnScrolledTabs();
  return moved;
}

// If the current tab may not stay selected, the nearest permitted one after it takes over,
// otherwise the nearest before it. If none is permitted, an index still within the list is left
// alone. No selection (-1) is not replaced by one.
void TScCustomTabControl::KeepSelectionValid() {
  const int n = tabs_.Count();
  if (FirstVisibleTab() < 0 || tabIndex_ == -1) return;
  int found = -1;
  for (int i = tabIndex_; i < n; ++i)
    if (CanChange(i)) {
      found = i;
      break;
    }
  if (found < 0)
    for (int i = std::min(tabIndex_, n - 1); i >= 0; --i)
      if (CanChange(i)) {
        found = i;
        break;
      }
  // An index left pointing past the list selects nothing.
  if (found < 0 && tabIndex_ >= n) found = -1, tabIndex_ = -1;
  if (found >= 0 && found != tabIndex_) SetTabIndexApproved(found);
}

// Logical y counts from the strip's outer edge towards the card, logical x along the tabs.
// Standard left tabs run upwards: with the strip's bottom at 99 and origin 0, x = 30 becomes y =
// 69. The reversed sequence starts from the opposite end of the strip, and its origin is a right
// edge.
Point TScCustomTabControl::LogicalToPhysical(Point p) const {
  const Rect r = GetTabStripRect();
  const int o = ScrollOrigin();
  const bool standard = tabSequence_ == tsStandard;
  switch (tabOrientation_) {
    case toTop: return Point{(standard ? r.left : r.right) + p.x - o, r.top + p.y};
    case toLeft: return Point{r.left + p.y, (standard ? r.bottom : r.top) + o - p.x};
    case toBottom: return Point{(standard ? r.left : r.right) + p.x - o, r.bottom - p.y};
    case toRight: return Point{r.right - p.y, (standard ? r.top : r.bottom) + p.x - o};
  }
  return p;
}

Rect TScCustomTabControl::LogicalToPhysical(const Rect& r) const {
  const Point a = LogicalToPhysical(Point{r.left, r.top});
  const Point b = LogicalToPhysical(Point{r.right, r.bottom});
  // Mirrored orientations swap left with right or top with bottom, so the mapped corners are put
  // in order again.
  return Rect{a.x, a.y, b.x, b.y}.Normalized();
}

// Adds to the stored rectangle what depends on row and selection. In row 2 with an indent of 5, a
// tab moves by 10, to the left if the sequence is reversed. The selected round tab grows at both
// ends and outwards, but not towards the card.
Rect TScCustomTabControl::LogicalTabRect(int index) const {
  if (index < 0 || index >= tabs_.Count()) return Rect{};
  const TScTabData& tab = tabs_[index];
  Rect r = tab.TabRect;
  if (tab.Row > 0) {
    const int shift = tab.Row * rowIndent_ * (tabSequence_ == tsStandard ? 1 : -1);
    r.left += shift;
    r.right += shift;
  }
  if (IsRoundedStyle() && index == tabIndex_) {
    r.left -= 2;
    r.right += 2;
    r.top -= 2;
  }
  return r;
}

Rect TScCustomTabControl::GetTabRect(int index) const { return LogicalToPhysical(LogicalTabRect(index)); }

// The outline in the logical frame, from the lower left over the top to the lower right;
// PolygonRegion closes it along the base. Slants go in by the tab's height, so they run at 45
// degrees: a double slant over 0,0 to 80,20 is (0,20), (20,0), (60,0), (80,20).
std::vector<Point> TScCustomTabControl::GetTabShape(const Rect& r) const {
  const int L = r.left, T = r.top, R = r.right, B = r.bottom, h = B - T, C = cutCornerSize_;
  switch (tabStyle_) {
    case tsSingleSlant:
      if (softCorners_) return {{L, B}, {L, T + 2}, {L + 2, T}, {R - h - 4, T}, {R - h + 2, T + 2}, {R, B}};
      return {{L, B}, {L, T + 2}, {L + 2, T}, {R - h, T}, {R, B}};
    case tsDoubleSlant:
      if (softCorners_) return {{L, B}, {L + h - 2, T + 2}, {L + h + 4, T}, {R - h - 4, T}, {R - h + 2, T + 2}, {R, B}};
      return {{L, B}, {L + h, T}, {R - h, T}, {R, B}};
    case tsCutCorner: return {{L, B}, {L, T}, {R - C, T}, {R, T + C}, {R, B}};
    case tsRoundCorners: return {{L, B}, {L, T + 2}, {L + 2, T}, {R - 2, T}, {R, T + 2}, {R, B}};
    case tsBackSlant:
      if (softCorners_) return {{L, B}, {L + h - 2, T + 2}, {L + h + 4, T}, {R - 2, T}, {R, T + 2}, {R, B}};
      return {{L, B}, {L + h, T}, {R - 2, T}, {R, T + 2}, {R, B}};
    case tsSquareCorners: return {{L, B}, {L, T}, {R, T}, {R, B}};
  }
  return {};
}

// Builds the region on first use and keeps it under the client rectangle. The outline is mapped to
// client coordinates before it is turned into pixels. The pointer leads into the cache, so it must
// not be kept beyond a layout, which clears it.
const Region* TScCustomTabControl::GetTabRegion(int index) {
  const Rect physical = GetTabRect(index);
  if (const Region* cached = regionCache_.Find(physical)) return cached;
  std::vector<Point> shape = GetTabShapeOf(index);
  if (shape.size() < 3) return nullptr;
  for (Point& p : shape) p = LogicalToPhysical(p);
  regionCache_.Add(physical, PolygonRegion(shape));
  return regionCache_.Find(physical);
}

// Returns the tab under a client point, or -1. A pending layout is done first, since the
// rectangles may be out of date. The rectangle test spares most tabs the building of their region;
// the region then decides at slants and corners.
int TScCustomTabControl::HitTestTab(Point point) {
  UpdateLayoutIfDirty();
  const int n = tabs_.Count();
  if (n == 0 || firstShown_ < 0) return -1;
  auto hit = [&](int i) {
    if (!IsTabShown(i)) return false;
    const Rect r = GetTabRect(i);
    if (point.x < r.left || point.x > r.right || point.y < r.top || point.y > r.bottom) return false;
    const Region* region = GetTabRegion(i);
    if (!region) return false;
    for (const Rect& piece : region->rects)
      if (point.x >= piece.left && point.x < piece.right && point.y >= piece.top && point.y < piece.bottom) return true;
    return false;
  };
  // The selected tab is asked first because it wins where neighbours overlap. The others follow
  // from the first shown one and wrap around: with 5 tabs and firstShown_ 3 the order is 3, 4, 0,
  // 1, 2.
  if (tabIndex_ >= 0 && tabIndex_ < n && hit(tabIndex_)) return tabIndex_;
  for (int k = 0; k < n; ++k) {
    const int i = (firstShown_ + k) % n;
    if (i != tabIndex_ && hit(i)) return i;
  }
  return -1;
}

// The card belonging to a row; those of farther rows are shifted outwards and by the indent. With
// T = 56, a step of 18, an indent of 5 and three rows of standard top tabs, row 1 gets 5, 38, W -
// 6, H - 19. Right and bottom are the last pixel line.
Rect TScCustomTabControl::GetCardRect(int row) const {
  const int W = width_, H = height_;
  const Rect base{0, 0, W - 1, H - 1};
  if (!showCard_) {
    // Without a card, the edges other than the strip's own move 3 pixels outside the control, so a
    // frame along them is out of view.
    Rect r = base;
    if (tabOrientation_ != toLeft) r.left -= 3;
    if (tabOrientation_ != toTop) r.top -= 3;
    if (tabOrientation_ != toRight) r.right += 3;
    if (tabOrientation_ != toBottom) r.bottom += 3;
    return r;
  }
  if (tabs_.Count() == 0) return base;
  const int T = StripThickness(), step = fixedDimension_ - rowOverlap_;
  const int d = T - row * step, e = row * step, f = row * rowIndent_, g = (rowCount_ - row - 1) * rowIndent_;
  const bool standard = tabSequence_ == tsStandard;
  Rect r;
  switch (tabOrientation_) {
    case toTop: r = standard ? Rect{f, d, W - 1 - g, H - 1 - e} : Rect{g, d, W - 1 - f, H - 1 - e}; break;
    case toLeft: r = standard ? Rect{d, g, W - 1 - e, H - 1 - f} : Rect{d, f, W - 1 - e, H - 1 - g}; break;
    case toBottom: r = standard ? Rect{f, e, W - 1 - g, H - 1 - d} : Rect{g, e, W - 1 - f, H - 1 - d}; break;
    case toRight: r = standard ? Rect{e, f, W - 1 - d, H - 1 - g} : Rect{e, g, W - 1 - d, H - 1 - f}; break;
  }
  // A control too small for its strip has no card, not one with swapped edges.
  if (r.right < r.left || r.bottom < r.top) return Rect{};
  return r;
}

// The area left for children, with right and bottom exclusive, unlike the card's. A 300x100
// control with top tabs and a strip of 20 has the card 0, 20, 299, 99; inside a full frame without
// shadow that leaves 1, 21, 299, 99. Without a card the area lies outside the control.
Rect TScCustomTabControl::GetClientArea() const {
  if (!showCard_) return Rect{-2, -2, -1, -1};
  Rect c = GetCardRect(0);
  if (showCardFrame_ && showFullFrame_) {
    c = Rect{c.left + 1, c.top + 1, c.right, c.bottom};
    if (tabOrientation_ == toTop && tabSequence_ == tsStandard && showShadow_) c.right -= 2, c.bottom -= 2;
  } else if (showCardFrame_) {
    c = tabOrientation_ == toTop ? Rect{c.left, c.top + 1, c.right + 1, c.bottom + 1}
                                 : Rect{c.left, c.top, c.right + 1, c.bottom + 1};
  } else {
    c.right += 1;
    c.bottom += 1;
    if (!showFullFrame_) {
      if (tabOrientation_ == toLeft) c.left -= 1;
      if (tabOrientation_ == toBottom) c.bottom += 1;
      if (tabOrientation_ == toRight) c.right += 1;
    }
  }
  return c;
}

// ---- Strip buttons' places ----

void TScCustomTabControl::PlaceButtons() {
  if (IsLoading()) return;
  if (scrolling_) EnsureButtons();
  const Rect R = GetTabStripRect();
  const int s = ButtonSize(), t = ButtonThickness(), m = margin_;
  const bool hasTabs = tabs_.Count() > 0;
  const int c = showCloseButton_ && hasTabs ? s : 0;
  const int k = showMenuButton_ && hasTabs ? s : 0;
  // Distances from the strip's end: the close button stands outermost, then the menu button, then
  // the scroller. With buttons of 17 and both shown, the menu button is 19 pixels in, and the
  // scroller 38 pixels in with a length of 2 * 17 - 1 = 33.
  const int cPrime = showCloseButton_ ? c + 2 : 0;
  const int kPrime = showMenuButton_ ? k + 2 : 0;
  const int z = showShadow_ ? -1 : 1;
  const bool horizontal = IsHorizontalOrientation();
  auto place = [&](TScTabStripButton* button, int length, int offset, bool shown) {
    if (!button) return;
    const int w = horizontal ? length : t, h = horizontal ? t : length;
    int left = 0, top = 0;
    const bool standard = tabSequence_ == tsStandard;
    switch (tabOrientation_) {
      case toTop:
        left = standard ? R.right + z - length - m - offset : R.left + m + offset;
        top = R.bottom - t - 2;
        break;
      case toBottom:
        left = standard ? R.right - length - m + 1 - offset : R.left + m + offset;
        top = R.top + 2;
        break;
      case toLeft:
        left = R.right - t - 2;
        top = standard ? R.top + m + offset : R.bottom - length - m + 1 - offset;
        break;
      case toRight:
        left = R.left + 2;
        top = standard ? R.bottom - length - m + 1 - offset : R.top + m + offset;
        break;
    }
    // A button that is not shown is also moved wholly outside the control, so its bounds cannot
    // cover a tab.
    if (!shown) left = -w - 1, top = -h - 1;
    button->SetBounds(Rect{left, top, left + w, top + h});
    button->SetShown(shown);
  };
  place(closeButton_.get(), s, 0, showCloseButton_);
  place(menuButton_.get(), s, cPrime, showMenuButton_);
  if (scroller_) {
    scroller_->SetOrientation(horizontal ? orHorizontal : orVertical);
    place(scroller_.get(), 2 * s - 1, cPrime + kPrime, scrolling_);
  }
  if (activeCloseButton_) {
    activeCloseButton_->SetBounds(ActiveTabCloseRect());
    UpdateActiveCloseVisibility();
  }
  // Comes last because the host copies the bounds and visibility set above into the buttons'
  // widgets.
  if (tabHost_) tabHost_->ButtonsChanged();
}

bool TScCustomTabControl::CanScrollBackward() const { return firstShown_ > 0; }

// True while the last visible tab is not completely shown, the same test ScrollTabs uses before
// moving forward.
bool TScCustomTabControl::CanScrollForward() const {
  const int last = LastVisibleTab();
  return last >= 0 && !IsTabShown(last);
}

// Places the cross at the end of the selected tab's content, in client coordinates. The rectangle
// is empty without a selection or when the text runs across the strip, where TabContentSize has
// reserved no room.
Rect TScCustomTabControl::ActiveTabCloseRect() const {
  if (tabIndex_ < 0 || tabIndex_ >= tabs_.Count()) return Rect{};
  const bool horizontal = IsHorizontalOrientation();
  if (horizontal == VerticalText()) return Rect{};
  const Rect c = TabContentRect(tabIndex_, false);
  const bool standard = tabSequence_ == tsStandard;
  if (horizontal) {
    const bool large = c.Height() > 12;
    const int w = large ? 15 : 10, h = large ? 13 : 9;
    // Centres the cross: a content height of 16 takes the large size, 8 - 6 = 2 pixels below its
    // top; a height of 10 takes the small one, 5 - 6 + 2 = 1 below.
    const int top = c.top + c.Height() / 2 - 6 + (c.Height() < 13 ? 2 : 0);
    const int left = standard ? c.right - w : c.left;
    return Rect{left, top, left + w, top + h};
  }
  const bool large = c.Width() > 14;
  const int w = large ? 15 : 10, h = large ? 13 : 9;
  const int left = c.left + c.Width() / 2 - (large ? 7 : 5);
  // Left tabs run upwards in the standard sequence and right tabs in the reversed one, so in these
  // two cases the tab's far end is its top.
  const bool atTop = (tabOrientation_ == toLeft) == standard;
  const int top = atTop ? c.top : c.bottom - h;
  return Rect{left, top, left + w, top + h};
}

}  // namespace vandrel
