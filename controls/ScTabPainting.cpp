// How the tab control draws itself: background, cards (one per row), tabs
// clipped to their shapes with images and captions, outlines built as a
// command list and replayed, the card shadow and the drag marker.

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

#include "controls/ScGradient.h"
#include "controls/ScPainting.h"
#include "controls/ScTabButtons.h"
#include "controls/ScTabs.h"

namespace vandrel {

namespace {
// Layout of the int list that PaintCardFrame and PaintTab fill and ReplayCommands reads. cmdPen
// stands alone; the other commands take exactly two ints after them, so a wrong operand count
// would shift all that follows.
enum Command : int { cmdPen = 0, cmdFrameColor = 2, cmdMove = 3, cmdLine = 4, cmdShadow30 = 5, cmdShadow15 = 6 };

// Negative amounts grow the rectangle, which TabContentRect relies on for the double slant style.
void Shrink(Rect& r, int dx, int dy) {
  r.left += dx;
  r.right -= dx;
  r.top += dy;
  r.bottom -= dy;
}
void Move(Rect& r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

// Every pixel of a line, both ends included.
template <class F>
void ForEachLinePixel(Point a, Point b, F f) {
  // Integer Bresenham walk: dy is kept negative, so err weighs steps in x against steps in y. From
  // (0,0) to (3,1) it starts with dx 3, dy -1, err 2 and visits (0,0), (1,0), (2,1), (3,1).
  int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    f(a.x, a.y);
    if (a.x == b.x && a.y == b.y) return;
    // Both tests must use the error from before this step, so it is saved first; a diagonal step
    // passes both of them.
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, a.x += sx;
    if (e2 <= dx) err += dx, a.y += sy;
  }
}

// Draws a picture of the list at (x, y), over what lies there; greyed draws
// its opaque pixels in the shadow colour.
void DrawListImage(Canvas& canvas, const ImageList& list, int index, int x, int y, bool greyed) {
  const QPixmap picture = list.Get(index);
  if (picture.isNull()) return;
  // A fixed ARGB format makes the alpha test below work the same way for whatever format the list
  // delivers.
  const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int py = 0; py < image.height(); ++py)
    for (int px = 0; px < image.width(); ++px) {
      const QRgb p = image.pixel(px, py);
      const int alpha = qAlpha(p);
      // Transparency is a hard cut at half: a pixel is either skipped or written solid, without
      // blending.
      if (alpha < 128) continue;
      const Color c = greyed ? (qGray(p) < 192 ? ColorToRGB(clBtnShadow) : ColorToRGB(clBtnHighlight))
                             : MakeRGB(qRed(p), qGreen(p), qBlue(p));
      // Light pixels of a greyed image are left out, so the tab's background shows through there
      // and only the darker parts form the picture.
      if (greyed && qGray(p) >= 192) continue;
      canvas.SetPixel(x + px, y + py, c);
    }
}
}  // namespace

void TScCustomTabControl::Paint(Canvas& canvas) {
  paintedOnce_ = true;
  // Everything below reads tab rectangles, rows and card rectangles, so the layout has to be
  // current before the first drawing call.
  UpdateLayoutIfDirty();
  const Rect client{0, 0, width_, height_};
  // The default background is drawn only if no handler reported the job done. An empty parent
  // image falls back to the plain colour.
  if (!DoPaintBackground(canvas, client)) {
    const Bitmap parent = transparent_ && tabHost_ ? tabHost_->ParentImage() : Bitmap();
    if (!parent.IsEmpty()) {
      canvas.Draw(0, 0, parent);
    } else {
      canvas.SetBrush(Brush{ColorToRGB(backgroundColor_), BrushStyle::Solid});
      canvas.FillRect(client);
    }
  }
  PlaceButtons();

  const int n = tabs_.Count();
  // The first visible tab of row 0, or 0 when there is none. The walk below is split at this
  // index.
  int f = 0;
  for (int i = 0; i < n; ++i)
    if (tabs_[i].Visible && tabs_[i].Row == 0) {
      f = i;
      break;
    }
  // Back to front order: from f - 1 down to 0, then from the last tab down to f. With 6 tabs and f
  // = 2 this gives 1, 0, 5, 4, 3, 2, so within each run a tab is painted over its right-hand
  // neighbour in index order.
  std::vector<int> walk;
  for (int i = f - 1; i >= 0; --i) walk.push_back(i);
  for (int i = n - 1; i >= f; --i) walk.push_back(i);
  // The row whose card is still to be painted. With three rows, reaching the first tab of row 1
  // paints the card of row 2 and sets c to 1; reaching row 0 then paints the card of row 1.
  int c = rowCount_ - 1;
  for (int i : walk) {
    // The selected tab is held back here, because it has to lie over its neighbours and is painted
    // after the walk.
    if (!tabs_[i].Visible || !IsTabShown(i) || i < firstShown_ || i == tabIndex_) continue;
    if (tabs_[i].Row < c && c > 0) {
      PaintCard(canvas, c);
      c = tabs_[i].Row;
    }
    PaintTab(canvas, i);
  }
  // Reached when the walk painted no tab of row 0, for example because its one shown tab is the
  // selected one. Nothing has then triggered the card of row 1, and it must still come before the
  // front row.
  if (c == 1) PaintCard(canvas, 1);
  if (tabIndex_ >= 0 && tabIndex_ < n && IsTabShown(tabIndex_) && tabIndex_ >= firstShown_) PaintTab(canvas, tabIndex_);
  // The front card follows the selected tab, since its frame leaves a gap at that tab's foot so
  // that the two look joined.
  PaintCard(canvas, 0);
  if (markerDrawn_) PaintDropMarker(canvas);
  hotTrackOnly_ = false;
}

// Returns true only if a handler is set and sets handled; without one the caller's default drawing
// runs. The card and tab versions below follow the same rule.
bool TScCustomTabControl::DoPaintBackground(Canvas& canvas, const Rect& rect) {
  bool handled = false;
  if (OnPaintBackground) OnPaintBackground(canvas, rect, handled);
  return handled;
}

bool TScCustomTabControl::DoPaintCardBackground(Canvas& canvas, const Rect& rect, int row) {
  bool handled = false;
  if (OnPaintCardBackground) OnPaintCardBackground(canvas, rect, row, handled);
  return handled;
}

bool TScCustomTabControl::DoPaintTabBackground(Canvas& canvas, const Rect& rect, int tabIndex) {
  bool handled = false;
  if (OnPaintTabBackground) OnPaintTabBackground(canvas, rect, tabIndex, handled);
  return handled;
}

void TScCustomTabControl::PaintCard(Canvas& canvas, int row) {
  const Rect card = GetCardRect(row);
  // A default rectangle means that this row has no card, so neither fill nor frame is drawn.
  if (card == Rect{}) return;
  Rect fill = card;
  // The frame lines run on card.right and card.bottom themselves, so the fill is extended by one
  // to lie under them.
  if (showCard_) fill.right += 1, fill.bottom += 1;
  if (!DoPaintCardBackground(canvas, fill, row)) {
    // With coloured tabs the cards of all rows take the selected tab's colour. PaintTabBackground
    // fills the selected tab with the same colour, which makes tab and card one surface.
    const bool colored = useColoredTabs_ && tabIndex_ >= 0 && tabIndex_ < tabs_.Count();
    canvas.SetBrush(Brush{ColorToRGB(colored ? tabs_[tabIndex_].Color : color_), BrushStyle::Solid});
    canvas.FillRect(fill);
  }
  if (!showCardFrame_) return;
  // Only the front card is opened for a tab, and only while the selected tab is really on view;
  // otherwise the frame stays closed.
  const bool gap =
      row == 0 && tabIndex_ >= 0 && tabIndex_ < tabs_.Count() && IsTabShown(tabIndex_) && tabIndex_ >= firstShown_;
  PaintCardFrame(canvas, row, card, gap);
}

// Builds the outline as commands in drawCommands_ and replays it at once. The list is shared with
// PaintTab, so each user clears it first and nothing may be kept in it between calls.
void TScCustomTabControl::PaintCardFrame(Canvas& canvas, int row, const Rect& card, bool withGap) {
  const Point TL{card.left, card.top}, TR{card.right, card.top}, BR{card.right, card.bottom},
      BL{card.left, card.bottom};
  std::vector<int>& d = drawCommands_;
  d.clear();
  d.insert(d.end(), {cmdFrameColor, 1, row, cmdPen});
  auto M = [&](Point p) { d.insert(d.end(), {cmdMove, p.x, p.y}); };
  auto L = [&](Point p) { d.insert(d.end(), {cmdLine, p.x, p.y}); };
  // The shadow falls to the right and below, and is drawn only for tabs on top in standard
  // sequence.
  const bool shadow = tabOrientation_ == toTop && tabSequence_ == tsStandard && showShadow_;
  bool drawShadow = false;
  Point g1, g2;
  if (withGap) {
    // The first and last points of the tab's shape are its two feet on the card's edge, so the
    // shape must not be empty. They bound the gap, with g1 moved one pixel along, and are
    // converted from logical to physical coordinates for the current orientation.
    const std::vector<Point> shape = GetTabShapeOf(tabIndex_);
    g1 = LogicalToPhysical(Point{shape.front().x + 1, shape.front().y});
    g2 = LogicalToPhysical(shape.back());
  }
  if (!withGap) {
    if (shadow) {
      // The frame draws back two pixels at the right and bottom to make room for the shadow. With
      // a right edge of 100, the frame runs at 98 and the shadow lines at 99 and 100.
      M(TL), L({TR.x - 2, TR.y}), L({BR.x - 2, BR.y - 2}), L({BL.x, BL.y - 2}), L(TL);
      drawShadow = true;
    } else {
      M(TL), L(TR);
      if (showFullFrame_) L(BR), L(BL), L(TL);
    }
  } else {
    switch (tabOrientation_) {
      case toTop:
        if (shadow) {
          M(TL), L(g1), M(g2), L({TR.x - 2, TR.y}), L({BR.x - 2, BR.y - 2}), L({BL.x, BL.y - 2}), L({TL.x, TL.y - 1});
          drawShadow = true;
        } else if (showFullFrame_) {
          M(TL), L(g1), M(g2), L(TR), L(BR), L(BL), L(TL);
        } else {
          M(TL), L(g1), M(g2), L({TR.x + 1, TR.y});
        }
        break;
      // The path runs clockwise and so climbs the left edge from the bottom, meeting g1 before g2.
      // Without a full frame only this edge is drawn, one pixel further out.
      case toLeft:
        if (showFullFrame_)
          M(TL), L(TR), L(BR), L(BL), L(g1), M(g2), L(TL);
        else
          M({BL.x - 1, BL.y}), L({g1.x - 1, g1.y}), M({g2.x - 1, g2.y}), L({TL.x - 1, TL.y - 1});
        break;
      // Clockwise travel crosses the bottom edge from right to left, so here the gap is entered at
      // g2 and left at g1, the reverse of the other sides.
      case toBottom:
        if (showFullFrame_)
          M(TL), L(TR), L(BR), L({g2.x - 1, g2.y}), M({g1.x - 1, g1.y}), L(BL), L(TL);
        else
          M({BR.x, BR.y + 1}), L({g2.x - 1, g2.y + 1}), M({g1.x - 1, g1.y + 1}), L({BL.x - 1, BL.y + 1});
        break;
      case toRight:
        if (showFullFrame_)
          M(TL), L(TR), L(g1), M(g2), L(BR), L(BL), L(TL);
        else
          M({TR.x + 1, TR.y}), L({g1.x + 1, g1.y}), M({g2.x + 1, g2.y}), L({BR.x + 1, BR.y + 1});
        break;
    }
  }
  // Two nested L-shaped lines: the inner one with weight 30, the outer one with weight 15, so the
  // shadow fades outwards.
  if (drawShadow) {
    auto S = [&](int weightCommand, Point p) { d.insert(d.end(), {weightCommand, p.x, p.y}); };
    M({TR.x - 1, TR.y + 1}), S(cmdShadow30, {BR.x - 1, BR.y - 1}), S(cmdShadow30, {BL.x, BL.y - 1});
    M({TR.x - 1, TR.y}), S(cmdShadow15, TR), S(cmdShadow15, BR), S(cmdShadow15, BL), S(cmdShadow15, {BL.x, BL.y - 1});
  }
  ReplayCommands(canvas);
  // The enlarged selected tab of the rounded styles ends one pixel short.
  if (withGap && IsRoundedStyle() && tabOrientation_ == toTop) canvas.SetPixel(g2.x, g2.y, ColorToRGB(FrameColor()));
}

void TScCustomTabControl::ReplayCommands(Canvas& canvas) {
  TColor frame = FrameColor();
  const std::vector<int>& d = drawCommands_;
  // Follows the pen position, because a shadow line is drawn pixel by pixel and needs to know
  // where it starts.
  Point pos;
  for (size_t i = 0; i < d.size();) {
    const int cmd = d[i];
    // These take no operands, so the index moves by one instead of three. cmdPen applies the frame
    // colour that was read last.
    if (cmd == cmdPen || cmd == 1) {
      if (cmd == cmdPen) canvas.SetPen(Pen{ColorToRGB(frame), 1, PenStyle::Solid});
      ++i;
      continue;
    }
    // A command whose operands are cut off at the end of the list stops the replay instead of
    // reading past it.
    if (i + 2 >= d.size()) break;
    const Point p{d[i + 1], d[i + 2]};
    switch (cmd) {
      // The two operands are not used here; the colour takes effect at the next cmdPen.
      case cmdFrameColor: frame = FrameColor(); break;
      case cmdMove:
        canvas.MoveTo(p.x, p.y);
        pos = p;
        break;
      case cmdLine:
        canvas.LineTo(p.x, p.y);
        pos = p;
        break;
      case cmdShadow30:
      case cmdShadow15: {
        const std::uint8_t weight = cmd == cmdShadow30 ? 30 : 15;
        // What lies behind the control under this line only: taking all of
        // it for every card's few lines of shadow was most of a paint.
        const Rect line = Rect{std::max(std::min(pos.x, p.x), 0), std::max(std::min(pos.y, p.y), 0),
                               std::min(std::max(pos.x, p.x) + 1, width_), std::min(std::max(pos.y, p.y) + 1, height_)};
        const Bitmap behind = tabHost_ && !line.IsEmpty() ? tabHost_->ParentImage(line) : Bitmap();
        ForEachLinePixel(pos, p, [&](int x, int y) {
          // The fetched piece starts at the clipped corner of the line, so positions are taken
          // relative to it: with line.left at 99, x = 99 reads column 0.
          vandrel::Color under = behind.IsEmpty() ? kColorNone : behind.Pixel(x - line.left, y - line.top);
          if (under == kColorNone) under = ColorToRGB(backgroundColor_);
          // The shade is mixed from what lies behind the control, not from the canvas, so a pixel
          // shared by two shadow lines does not darken twice; the later line simply replaces it.
          canvas.SetPixel(x, y, ColorToRGB(MixColors(clBlack, under, weight)));
        });
        // SetPixel is no line drawing, so the canvas position is moved by hand to where the next
        // line has to start.
        canvas.MoveTo(p.x, p.y);
        pos = p;
        break;
      }
      default: break;
    }
    i += 3;
  }
}

// Fills and fills in the tab inside its region, then draws the outline unclipped. Without a region
// only the outline is drawn.
void TScCustomTabControl::PaintTab(Canvas& canvas, int index) {
  const Rect rect = GetTabRect(index);
  if (rect.IsEmpty()) return;
  if (const Region* region = GetTabRegion(index)) {
    if (canvas.Save() <= 0) throw EScTabControlError("Error saving device context");
    const Region clip = *region;
    canvas.SelectClipRegion(&clip);
    PaintTabBackground(canvas, index, rect);
    PaintTabContent(canvas, index, rect);
    // The clip must be lifted before the outline, whose lines lie on the border of the shape and
    // could otherwise be cut off.
    canvas.Restore();
  }
  const std::vector<Point> shape = GetTabShapeOf(index);
  drawCommands_.clear();
  drawCommands_.insert(drawCommands_.end(), {cmdFrameColor, 0, index, cmdPen});
  if (shape.size() < 4 || shape.size() > 6) throw EScTabControlError("Incorrect number of points in tab shape");
  const Point first = LogicalToPhysical(shape.front());
  drawCommands_.insert(drawCommands_.end(), {cmdMove, first.x, first.y});
  // The outline is not closed back to the first point, so the side towards the card stays open.
  for (size_t k = 1; k < shape.size(); ++k) {
    const Point p = LogicalToPhysical(shape[k]);
    drawCommands_.insert(drawCommands_.end(), {cmdLine, p.x, p.y});
  }
  ReplayCommands(canvas);
}

void TScCustomTabControl::PaintTabBackground(Canvas& canvas, int index, const Rect& rect) {
  if (DoPaintTabBackground(canvas, rect, index)) return;
  const TScTabData& tab = tabs_[index];
  TColor base, fill, shade;
  if (useColoredTabs_) {
    base = tab.Color;
    fill = LightenColor(base, 20);
    // If the lightened fill is already close to white, the shade is the button face colour rather
    // than a darker version of the tab's own.
    shade = AreColorsSimilar(fill, clWhite) ? clBtnFace : DarkenColor(base, 40);
  } else {
    base = color_;
    fill = tabColors_.Unselected();
    shade = tabColors_.Shadow();
  }
  // Hot tracking replaces only fill and shade. The selected tab is painted with base, so it keeps
  // its colour under the mouse.
  if (hotTrack_ && hotTrackStyle_ == htsTab && index == hotTab_) {
    if (hotTrackColorSource_ == htcsTabColor) {
      shade = DarkenColor(shade, 30);
    } else if (hotTrackColorType_ == htctActual) {
      fill = LightenColor(hotTrackColor_, 60);
      shade = hotTrackColor_;
    } else {
      shade = GetComplementaryColor(hotTrackColor_, 140);
      fill = LightenColor(shade, 60);
    }
  }
  if (index == tabIndex_) {
    canvas.SetBrush(Brush{ColorToRGB(base), BrushStyle::Solid});
    canvas.FillRect(rect);
    return;
  }
  if (useGradients_ && ScIsTrueColor()) {
    // Fill and shade change places between opposite sides, so the gradient is mirrored with the
    // tabs.
    switch (tabOrientation_) {
      case toTop: PaintGradient(canvas, rect, gdHorizontalEnd, fill, shade); break;
      case toBottom: PaintGradient(canvas, rect, gdHorizontalEnd, shade, fill); break;
      case toLeft: PaintGradient(canvas, rect, gdVerticalEnd, fill, shade); break;
      case toRight: PaintGradient(canvas, rect, gdVerticalEnd, shade, fill); break;
    }
    return;
  }
  canvas.SetBrush(Brush{ColorToRGB(fill), BrushStyle::Solid});
  canvas.FillRect(rect);
}

Rect TScCustomTabControl::TabContentRect(int index, bool focusCues) const {
  Rect r = GetTabRect(index);
  // Width and height are taken from the whole tab before any shrinking, and the insets for slanted
  // edges below depend on that.
  const int w = r.Width(), h = r.Height(), C = cutCornerSize_;
  const bool horizontal = IsHorizontalOrientation();
  const TScTabOrientation o = tabOrientation_;
  switch (tabStyle_) {
    case tsSingleSlant:
      Shrink(r, 1, 1);
      if (horizontal) {
        r.right -= 2 * Half(h) + 2;
        Move(r, 3, 0);
        if (o == toTop) r.top += 2;
        if (o == toBottom) r.bottom -= 2, Move(r, 0, 1);
      } else {
        if (o == toLeft) r.top += 2 * Half(w) + 2, Move(r, 0, -2);
        if (o == toRight) r.bottom -= 2 * Half(w) + 2, Move(r, 0, 2);
        Move(r, 0, 1);
        if (o == toLeft) r.left += 2;
        if (o == toRight) r.right -= 2, Move(r, 1, 0);
      }
      break;
    // Each end gives up about the tab's height for its slant. For a top tab of 0..100 by 0..20,
    // the first shrink gives -1..101 by 1..19, the second 17..83, the move 18..84, and the top
    // becomes 3.
    case tsDoubleSlant:
      if (horizontal) {
        Shrink(r, -1, 1);
        Shrink(r, h - 2, 0);
        Move(r, 1, 0);
        if (o == toTop) r.top += 2;
        if (o == toBottom) r.bottom -= 2, Move(r, 0, 1);
      } else {
        Shrink(r, 1, -1);
        Shrink(r, 0, w);
        r.bottom += 2;
        Move(r, 0, 1);
        if (o == toLeft) r.left += 2;
        if (o == toRight) r.right -= 2, Move(r, 1, 0);
      }
      break;
    // Clearance for the cut corners is taken along the direction in which the text runs. A top tab
    // with level text loses C + 3 at both ends; with vertical text it loses C + 3 at its top
    // instead.
    case tsCutCorner:
      if (!VerticalText()) {
        if (horizontal) {
          Shrink(r, C + 3, 1);
          if (o == toTop) r.top += 3;
          if (o == toBottom) r.bottom -= 3, Move(r, 0, 1);
        } else {
          Shrink(r, 1, 4);
          if (o == toLeft) r.left += C + 5;
          if (o == toRight) r.right -= C + 5, Move(r, 1, 0);
        }
      } else {
        if (horizontal) {
          Shrink(r, 4, 1);
          if (o == toTop) r.top += C + 3;
          if (o == toBottom) r.bottom -= C + 3, Move(r, 0, 1);
        } else {
          Shrink(r, 1, C + 3);
          if (o == toLeft) r.left += 5;
          if (o == toRight) r.right -= 5, Move(r, 1, 0);
        }
      }
      break;
    // The mirror image of the single slant: the inset comes off the opposite end, and the shifts
    // along the row are reversed.
    case tsBackSlant:
      Shrink(r, 1, 1);
      if (horizontal) {
        r.left += 2 * Half(h) + 2;
        Move(r, -3, 0);
        if (o == toTop) r.top += 2;
        if (o == toBottom) r.bottom -= 2, Move(r, 0, -1);
      } else {
        if (o == toLeft) r.bottom -= 2 * Half(w) + 2, Move(r, 0, 2);
        if (o == toRight) r.top += 2 * Half(w) + 2, Move(r, 0, -2);
        Move(r, 0, -1);
        if (o == toLeft) r.left += 2;
        if (o == toRight) r.right -= 2, Move(r, 1, 0);
      }
      break;
    case tsRoundCorners:
    case tsSquareCorners: Shrink(r, 2, 2); break;
  }
  // Keeps a pixel free for the dotted focus frame, which PaintTabContent draws slightly outside
  // the text area.
  if (focusCues && showFocusRect_) Shrink(r, 1, 1);
  return r;
}

void TScCustomTabControl::PaintTabContent(Canvas& canvas, int index, const Rect& tabRect) {
  const TScTabData& tab = tabs_[index];
  const bool focusCues = tabHost_ && tabHost_->ShowFocusRects();
  const Rect content = TabContentRect(index, focusCues);
  const bool horizontal = IsHorizontalOrientation();
  const bool selected = index == tabIndex_;
  const bool hasImage = images_ && tab.ImageIndex != -1;
  const int iw = hasImage ? images_->Width() : 0, ih = hasImage ? images_->Height() : 0;
  const int m = hasImage ? imageMargin_ : 0;
  Rect imageArea = content, textArea = content;
  // Image and text share out the content area. With content from 4 to 80, an image 16 wide and a
  // margin of 4, ipLeft gives the image 4..20 and the text 24..80. For ipBack and ipStretch both
  // keep the whole area, and the caption is drawn over the image.
  switch (imagePosition_) {
    case ipLeft:
      imageArea.right = content.left + iw;
      textArea.left = content.left + iw + m;
      break;
    case ipRight:
      imageArea.left = content.right - iw;
      textArea.right = content.right - iw - m;
      break;
    case ipTop:
      imageArea.bottom = content.top + ih;
      textArea.top = content.top + ih + m;
      break;
    case ipBottom:
      imageArea.top = content.bottom - ih;
      textArea.bottom = content.bottom - ih - m;
      break;
    case ipBack:
    case ipStretch: break;
  }
  // Leaves 20 pixels for the close button at one end of the selected tab, but only if the text
  // runs along the row of tabs. An image at that end moves along with the text's edge.
  if (showCloseButtonOnActiveTab_ && selected && horizontal != VerticalText()) {
    const bool standard = tabSequence_ == tsStandard;
    if (horizontal) {
      if (standard) {
        textArea.right -= 20;
        if (imagePosition_ == ipRight) Move(imageArea, -20, 0);
      } else {
        textArea.left += 20;
        if (imagePosition_ == ipLeft) Move(imageArea, 20, 0);
      }
    } else {
      // In standard sequence the free end is the top for tabs on the left and the bottom for tabs
      // on the right; the other sequence swaps them.
      const bool atTop = (tabOrientation_ == toLeft) == standard;
      if (atTop) {
        textArea.top += 20;
        if (imagePosition_ == ipTop) Move(imageArea, 0, 20);
      } else {
        textArea.bottom -= 20;
        if (imagePosition_ == ipBottom) Move(imageArea, 0, -20);
      }
    }
  }
  if (selected && IsRoundedStyle() && tabSequence_ == tsStandard) {
    if (horizontal && imagePosition_ == ipLeft) Move(imageArea, 2, 0);
    if (tabOrientation_ == toRight && imagePosition_ == ipTop) Move(imageArea, 0, 2);
    if (tabOrientation_ == toLeft && imagePosition_ == ipBottom) Move(imageArea, 0, -2);
  }

  // Image.
  if (images_) {
    // A disabled tab with its own disabled image shows that image unchanged; without one, the
    // normal image is drawn greyed.
    const int chosen = tab.DisabledIndex == -1 ? tab.ImageIndex : (tab.Enabled ? tab.ImageIndex : tab.DisabledIndex);
    const bool greyed = tab.DisabledIndex == -1 && !tab.Enabled;
    if (chosen != -1) {
      int x = imageArea.left, y = imageArea.top;
      if (imagePosition_ != ipStretch) {
        if (imageAlignment_ == haCenter) x += (imageArea.Width() - iw) / 2;
        if (imageAlignment_ == haRight) x = imageArea.right - iw;
        if (imageAlignmentVertical_ == vaCenter) y += (imageArea.Height() - ih) / 2;
        if (imageAlignmentVertical_ == vaBottom) y = imageArea.bottom - ih;
      }
      DrawListImage(canvas, *images_, chosen, x, y, greyed);
    }
  }

  // Caption colour and bars.
  TColor color;
  // A band along the tab's outer edge, starting one pixel outside it. For a top tab beginning at y
  // = 10 it covers 9 to 15, and the clip set in PaintTab trims it to the tab's shape.
  auto bar = [&](TColor barColor) {
    Rect band{tabRect.left - 1, tabRect.top - 1, tabRect.right + 1, tabRect.bottom + 1};
    switch (tabOrientation_) {
      case toTop: band.bottom = band.top + 6; break;
      case toLeft: band.right = band.left + 6; break;
      case toBottom: band.top = band.bottom - 4; break;
      case toRight: band.left = band.right - 4; break;
    }
    canvas.SetBrush(Brush{ColorToRGB(barColor), BrushStyle::Solid});
    canvas.FillRect(band);
  };
  // The order of the cases is the priority: hot comes before selected, and a disabled tab is never
  // shown as hot or selected. In each case the default colour is set before DoGetTextColor gets
  // it.
  if (tab.Enabled && hotTrack_ && index == hotTab_) {
    if (hotTrackStyle_ == htsText)
      color = hotTrackColorType_ == htctActual ? hotTrackColor_ : GetComplementaryColor(hotTrackColor_, 140);
    else
      color = textColors_.Selected();
    DoGetTextColor(index, tsHotTrack, color);
    if (hotTrackStyle_ == htsTabBar) {
      if (hotTrackColorSource_ == htcsTabColor)
        bar(DarkenColor(tab.Color, 40));
      else
        bar(hotTrackColorType_ == htctActual ? hotTrackColor_ : GetComplementaryColor(hotTrackColor_, 140));
    }
  } else if (tab.Enabled && selected) {
    color = textColors_.Selected();
    DoGetTextColor(index, tsSelected, color);
    if (hotTrack_ && hotTrackStyle_ == htsTabBar) bar(tabColors_.HighlightBar());
  } else if (tab.Enabled) {
    color = textColors_.Unselected();
    DoGetTextColor(index, tsUnselected, color);
  } else {
    color = textColors_.Disabled();
    DoGetTextColor(index, tsDisabled, color);
  }
  if (!tab.Caption.empty()) PaintCaption(canvas, index, textArea, color);

  // Focus rectangle.
  if (focusCues && showFocusRect_ && selected && tabHost_ && tabHost_->HasFocus()) {
    // The focus frame goes round the text area, so an image placed beside the text stays outside
    // it.
    Rect fr = textArea;
    if (horizontal) {
      fr.left -= 1, fr.right += 1, fr.bottom += 1;
    } else {
      fr.top -= 1, fr.bottom += 1;
    }
    if (IsRoundedStyle()) {
      if (tabOrientation_ == toTop) fr.top += 1;
      if (tabOrientation_ == toLeft) fr.left += 2;
      if (tabOrientation_ == toBottom) fr.bottom -= 1;
      if (tabOrientation_ == toRight) fr.right -= 2;
    }
    PaintDottedFrame(canvas, fr);
  }
}

void TScCustomTabControl::PaintCaption(Canvas& canvas, int index, const Rect& area, TColor color) {
  const TScTabData& tab = tabs_[index];
  Font font = DrawingFont(boldCurrentTab_ && index == tabIndex_);
  font.color = ColorToRGB(color);
  // Text is measured with an unrotated font, so that cx is always the length along the line and cy
  // the line height, whichever way the caption is turned.
  Font flat = font;
  flat.escapement = 0;
  auto extent = [&](const std::string& text) { return measure_ ? measure_(flat, text) : Size{}; };
  const std::vector<std::string> lines = TabCaptionLines(tab.Caption);
  std::vector<Size> sizes;
  int blockAcross = 0;
  for (const std::string& line : lines) {
    // Accelerator marks are not drawn and must not count in the width, or centred lines would sit
    // off centre.
    sizes.push_back(extent(StripAccelChars(line)));
    blockAcross += sizes.back().cy;
  }
  const bool vertical = VerticalText();
  // If the font is underlined already, a further underline could not mark the accelerator.
  const bool showAccel = tabHost_ && tabHost_->ShowAccelerators() && !font.underline;
  canvas.Save();
  canvas.IntersectClipRect(area);
  canvas.SetBkMode(BkMode::Transparent);
  canvas.SetTextAlign(textalign::kLeft | textalign::kTop);
  // The block across the text direction.
  Rect block = area;
  // Positions the lines as one block. In an area 40 high, two lines of 12 make a block of 24,
  // which starts 8 below the top when centred. Vertical text uses the horizontal alignment for
  // this.
  if (!vertical) {
    if (textAlignmentVertical_ == vaCenter) block.top = area.top + (area.Height() - blockAcross) / 2;
    if (textAlignmentVertical_ == vaBottom) block.top = area.bottom - blockAcross;
    block.bottom = block.top + blockAcross;
  } else {
    if (textAlignment_ == haCenter) block.left = area.left + (area.Width() - blockAcross) / 2;
    if (textAlignment_ == haRight) block.left = area.right - blockAcross;
    block.right = block.left + blockAcross;
  }
  int across = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const Size s = sizes[k];
    int along = 0;
    if (!vertical) {
      if (textAlignment_ == haCenter) along = (area.Width() - s.cx) / 2;
      if (textAlignment_ == haRight) along = area.Width() - s.cx;
    } else if (tabOrientation_ == toRight) {
      if (textAlignmentVertical_ == vaCenter) along = (area.Height() - s.cx) / 2;
      if (textAlignmentVertical_ == vaBottom) along = area.Height() - s.cx;
    } else {
      // Text on the left reads upwards and starts from the bottom, so it is top alignment that
      // needs an offset. With a height of 60 and a text length of 40, it starts 20 above the
      // bottom and ends at the top.
      if (textAlignmentVertical_ == vaCenter) along = (area.Height() - s.cx) / 2;
      if (textAlignmentVertical_ == vaTop) along = area.Height() - s.cx;
    }
    Point at;
    int dirX = 1, dirY = 0;
    if (!vertical) {
      at = Point{block.left + along, block.top + across};
    } else if (tabOrientation_ == toRight) {
      // Text reading downwards has its line tops to the right, so further lines are stacked from
      // right to left.
      at = Point{block.right - across, block.top + along};
      dirX = 0, dirY = 1;
    } else {
      at = Point{block.left + across, block.bottom - along};
      dirX = 0, dirY = -1;
    }
    // Before the accelerator, the accelerator, the rest.
    const std::string& line = lines[k];
    size_t mark = std::string::npos;
    // Finds the first single & that has a character after it. A double && is a literal and is
    // skipped as a pair, so in "A && &B" the mark is at index 5. An & at the very end is never a
    // mark.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      if (line[i] != '&') continue;
      if (line[i + 1] == '&') {
        ++i;
        continue;
      }
      mark = i;
      break;
    }
    std::vector<std::pair<std::string, bool>> pieces;
    if (mark == std::string::npos) {
      pieces.push_back({StripAccelChars(line), false});
    } else {
      // The caption is UTF-8, and the lead byte tells how long the accelerator character is.
      // Taking one byte only would split a character such as one starting with 0xC3, which needs
      // two.
      size_t charLen = 1;
      const unsigned char lead = static_cast<unsigned char>(line[mark + 1]);
      if (lead >= 0xF0)
        charLen = 4;
      else if (lead >= 0xE0)
        charLen = 3;
      else if (lead >= 0xC0)
        charLen = 2;
      pieces.push_back({StripAccelChars(line.substr(0, mark)), false});
      pieces.push_back({line.substr(mark + 1, charLen), showAccel});
      pieces.push_back({StripAccelChars(line.substr(mark + 1 + charLen)), false});
    }
    for (const auto& [text, underline] : pieces) {
      if (text.empty()) continue;
      Font pieceFont = font;
      pieceFont.underline = font.underline || underline;
      canvas.SetFont(pieceFont);
      canvas.TextOut(at.x, at.y, text);
      // Each piece starts where the one before it ended, along the text direction, since only the
      // accelerator piece is drawn underlined and needs a call of its own.
      const int advance = extent(text).cx;
      at.x += dirX * advance;
      at.y += dirY * advance;
    }
    across += s.cy;
  }
  canvas.Restore();
}

void TScCustomTabControl::PaintDropMarker(Canvas& canvas) {
  const Rect r = markerRect_;
  std::vector<Point> head;
  // A triangle 15 long and 8 deep whose tip points from the tabs towards the card; for tabs on top
  // the tip is at (7, 8), below its base. The points are relative to the corner of markerRect_.
  switch (tabOrientation_) {
    case toTop: head = {{0, 0}, {15, 0}, {7, 8}}; break;
    case toBottom: head = {{0, 8}, {15, 8}, {7, 0}}; break;
    case toLeft: head = {{0, 0}, {8, 7}, {0, 15}}; break;
    case toRight: head = {{8, 0}, {0, 7}, {8, 15}}; break;
  }
  for (Point& p : head) p.x += r.left, p.y += r.top;
  canvas.SetPen(Pen{ColorToRGB(DragIndicatorColor), 1, PenStyle::Solid});
  canvas.SetBrush(Brush{ColorToRGB(DragIndicatorColor), BrushStyle::Solid});
  canvas.Polygon(head);
}

}  // namespace vandrel
