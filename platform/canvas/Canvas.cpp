/*
 * Puts drawing calls into a regular form and hands them to the Do... methods, which carry them
 * out. Rectangles are put in order first, and several calls that would draw nothing are dropped.
 * The pen position, brush and text alignment live in state_, which Save stacks and Restore brings
 * back in step with DoSave and DoRestore. DrawText builds on this: it splits the text into
 * measured lines, then either reports their size or draws them through TextOut. Bitmap keeps its
 * pixels in one of two formats, with or without alpha.
 */
#include "platform/canvas/Canvas.h"

#include <algorithm>
#include <utility>

namespace vandrel {

Rect Rect::Normalized() const {
  Rect r = *this;
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  return r;
}

Bitmap::Bitmap(int width, int height, Color fill)
    : image_(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32) {
  Color c = ColorToRGB(fill);
  image_.fill(qRgb(RedOf(c), GreenOf(c), BlueOf(c)));
}

// Converting to one of two formats here leaves Pixel a single special case, the premultiplied one.
Bitmap::Bitmap(QImage image)
    : image_(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32)) {}

Color Bitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return kColorNone;
  QRgb p = image_.pixel(x, y);
  // Stored channels are scaled by alpha: pure red at alpha 128 is held as 128 and must read back
  // as 255.
  if (image_.format() == QImage::Format_ARGB32_Premultiplied) p = qUnpremultiply(p);
  return MakeRGB(qRed(p), qGreen(p), qBlue(p));
}

void Bitmap::SetPixel(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  Color c = ColorToRGB(color);
  image_.setPixel(x, y, qRgb(RedOf(c), GreenOf(c), BlueOf(c)));
}

void Canvas::MoveTo(int x, int y) { state_.penPos = {x, y}; }

void Canvas::LineTo(int x, int y) {
  DoLine(state_.penPos, {x, y});
  state_.penPos = {x, y};
}

void Canvas::Polyline(const std::vector<Point>& points) {
  if (points.size() >= 2) DoPolyline(points);
}

void Canvas::Polygon(const std::vector<Point>& points) {
  if (points.size() >= 2) DoPolygon(points);
}

void Canvas::Rectangle(const Rect& rect) { DoRectangle(rect.Normalized()); }

void Canvas::FillRect(const Rect& rect) {
  Rect r = rect.Normalized();
  // The empty check comes after Normalized, so a rectangle given with swapped corners is still
  // filled.
  if (!r.IsEmpty() && state_.brush.style != BrushStyle::Clear) DoFillRect(r);
}

// The frame is one pixel wide and painted with the brush, not the pen. The sides leave out the top
// and bottom rows, so no pixel is filled twice: a 4 by 3 frame takes 4 + 4 + 1 + 1 pixels. The
// size checks keep this true for rectangles one or two pixels high or one wide.
void Canvas::FrameRect(const Rect& rect) {
  Rect r = rect.Normalized();
  if (r.IsEmpty() || state_.brush.style == BrushStyle::Clear) return;
  DoFillRect({r.left, r.top, r.right, r.top + 1});
  if (r.Height() > 1) DoFillRect({r.left, r.bottom - 1, r.right, r.bottom});
  if (r.Height() > 2) {
    DoFillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1});
    if (r.Width() > 1) DoFillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1});
  }
}

void Canvas::Ellipse(const Rect& rect) { DoEllipse(rect.Normalized()); }

void Canvas::RoundRect(const Rect& rect, int cornerWidth, int cornerHeight) {
  DoRoundRect(rect.Normalized(), cornerWidth, cornerHeight);
}

void Canvas::SetPixel(int x, int y, Color color) { DoSetPixel(x, y, color); }

void Canvas::TextOut(int x, int y, const std::string& utf8) {
  if (!utf8.empty()) DoTextOut(x, y, utf8);
}

int Canvas::Save() {
  saved_.push_back(state_);
  DoSave();
  // The new depth is returned, and passing it to Restore undoes this Save and any made after it.
  return static_cast<int>(saved_.size());
}

bool Canvas::Restore(int index) {
  int depth = static_cast<int>(saved_.size());
  // A negative index counts back from the newest save, a positive one names a level. At depth 3,
  // -1 gives target 2 and undoes one level, while 1 gives target 0 and undoes three. Index 0 or a
  // level that does not exist changes nothing and returns false.
  int target = index < 0 ? depth + index : index - 1;  // the save level to return to, 0-based
  if (index == 0 || target < 0 || target >= depth) return false;
  int levels = depth - target;
  // The state must be copied before the resize, which destroys that entry.
  state_ = saved_[target];
  saved_.resize(target);
  DoRestore(levels);
  return true;
}

void Canvas::StretchDraw(const Rect& dest, const Bitmap& bitmap, const Rect& source) {
  // Only a zero width or height is dropped; a dest with swapped edges is passed on as it is.
  if (bitmap.IsEmpty() || dest.Width() == 0 || dest.Height() == 0) return;
  DoStretchDraw(dest, bitmap, source, false, 0);
}

void Canvas::StretchDraw(const Rect& dest, const Bitmap& bitmap) {
  StretchDraw(dest, bitmap, {0, 0, bitmap.Width(), bitmap.Height()});
}

void Canvas::Draw(int x, int y, const Bitmap& bitmap) {
  StretchDraw({x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

void Canvas::DrawTransparent(const Rect& dest, const Bitmap& bitmap, const Rect& source, Color transparent) {
  if (bitmap.IsEmpty() || dest.Width() == 0 || dest.Height() == 0) return;
  DoStretchDraw(dest, bitmap, source, true, ColorToRGB(transparent) & 0xFFFFFF);
}

// ---- DrawText ----

namespace {

struct Line {
  std::string text;
  int width = 0;
};

// Removes the accelerator marks: "&&" is one "&", a single "&" vanishes.
std::string StripPrefixes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        // Skips the second "&" of a pair so that it is not taken for a mark of its own: "A && &B"
        // becomes "A & B".
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string ExpandTabs(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') {
      out.append(8 - (out.size() % 8), ' ');  // stops every eight characters
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int Canvas::DrawText(const std::string& utf8, Rect& rect, unsigned flags) {
  std::string text = (flags & drawtext::kNoPrefix) ? utf8 : StripPrefixes(utf8);
  if (flags & drawtext::kExpandTabs) text = ExpandTabs(text);
  FontMetrics metrics = GetFontMetrics();
  const int lineHeight = metrics.height;
  // Read before kCalcRect changes the rectangle: word breaking uses the width the caller passed
  // in.
  const int maxWidth = rect.Width();

  std::vector<Line> lines;
  auto add = [&](std::string s) { lines.push_back({s, TextWidth(s)}); };
  if (flags & drawtext::kSingleLine) {
    // Breaks are removed without a blank in their place, so "a\nb" becomes "ab".
    std::string s;
    for (char c : text)
      if (c != '\r' && c != '\n') s += c;
    add(s);
  } else {
    // Hard line breaks first, then word breaks inside each paragraph.
    std::vector<std::string> paragraphs(1);
    for (size_t i = 0; i < text.size(); ++i) {
      // The CR of a CR LF pair is skipped and its LF makes the break; otherwise one pair would
      // start two paragraphs.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      if (text[i] == '\n' || text[i] == '\r') {
        paragraphs.emplace_back();
      } else {
        paragraphs.back() += text[i];
      }
    }
    for (const std::string& p : paragraphs) {
      if (!(flags & drawtext::kWordBreak)) {
        add(p);
        continue;
      }
      std::string current;
      size_t i = 0;
      bool any = false;
      while (i < p.size()) {
        // A word is taken together with the blanks before it, so joining words keeps their
        // spacing.
        size_t start = i;
        while (i < p.size() && p[i] == ' ') ++i;
        while (i < p.size() && p[i] != ' ') ++i;
        std::string word = p.substr(start, i - start);
        std::string candidate = current + word;
        // With room for seven characters of equal width, "one two three" gives "one two" and
        // "three". The blank before "three" is dropped at the break. A word wider than the
        // rectangle is not split: with current empty it is accepted whatever its width.
        if (!current.empty() && TextWidth(candidate) > maxWidth) {
          add(current);
          size_t firstNonBlank = word.find_first_not_of(' ');
          current = firstNonBlank == std::string::npos ? std::string() : word.substr(firstNonBlank);
        } else {
          current = candidate;
        }
        any = true;
      }
      // Trailing blanks of a broken line do not count.
      while (!current.empty() && current.back() == ' ') current.pop_back();
      if (any || p.empty()) add(current);
    }
  }

  int textHeight = lineHeight * static_cast<int>(lines.size());
  if (flags & drawtext::kCalcRect) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    // Left and top stay as given; only the far edges move to fit the text, and nothing is drawn.
    rect.right = rect.left + widest;
    rect.bottom = rect.top + textHeight;
    return textHeight;
  }

  int y = rect.top;
  if (flags & drawtext::kSingleLine) {
    if (flags & drawtext::kVCenter) {
      // A line taller than the rectangle sticks out on both sides: height 10 and line height 16
      // start it 3 above the top.
      y = rect.top + (rect.Height() - lineHeight) / 2;
    } else if (flags & drawtext::kBottom) {
      y = rect.bottom - lineHeight;
    }
  }
  const bool clip = !(flags & drawtext::kNoClip);
  const int savedAlign = state_.textAlign;
  if (clip) {
    Save();
    IntersectClipRect(rect);
  }
  // x and y below are the top left corner of each line, so the caller's own alignment must not
  // apply while they are drawn.
  state_.textAlign = textalign::kLeft | textalign::kTop;
  for (const Line& line : lines) {
    int x = rect.left;
    if (flags & drawtext::kCenter) {
      x = rect.left + (rect.Width() - line.width) / 2;
    } else if (flags & drawtext::kRight) {
      x = rect.right - line.width;
    }
    TextOut(x, y, line.text);
    y += lineHeight;
  }
  // Restore brings back the alignment along with the clip; without a Save it has to be put back by
  // hand.
  if (clip) {
    Restore();
  } else {
    state_.textAlign = savedAlign;
  }
  // The loop has moved y past the line, so this is the distance from the rectangle's top to the
  // text's bottom. A line of 10 centred in a height of 30 starts at 10 and returns 20.
  return (flags & drawtext::kSingleLine) && (flags & (drawtext::kVCenter | drawtext::kBottom)) ? y - rect.top
                                                                                               : textHeight;
}

}  // namespace vandrel
