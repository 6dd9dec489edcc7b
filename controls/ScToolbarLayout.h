#pragma once

// The toolbar's layout of its controls in rows (or columns), and the spacer
// placed between groups of buttons.

#include <vector>

#include "controls/ScCommon.h"

namespace vandrel {

// How the toolbar sits in its parent (the panel's alignment values, plus
// alCustom, which never resizes).
enum TToolbarAlign : int { tbAlNone = 0, tbAlTop, tbAlBottom, tbAlLeft, tbAlRight, tbAlClient, tbAlCustom };

struct ToolbarLayoutItem {
  Rect bounds{};  // where the control is now
  bool visible = true;
  bool rightToLeft = false;
  bool alignWithMargins = false;
  Rect margins{};  // left, top, right, bottom (with alignWithMargins)
};

struct ToolbarLayoutParams {
  TOrientation orientation = orHorizontal;
  bool wrapControls = true;
  int width = 32;
  int height = 32;
  int margin = 4;
  int topMargin = 2;
  int rowHeight = 25;
  bool autoResize = true;
  TToolbarAlign align = tbAlTop;
  bool designing = false;  // every control counts, visible or not
  bool overflowShown = false;
};

struct ToolbarLayout {
  std::vector<Rect> bounds;  // per item; hidden items keep theirs
  int rows = 1;              // rows, or columns when vertical
  bool overflowShown = false;
  bool resized = false;  // width or height changed
  int width = 0;
  int height = 0;
};

// Lays the items out in list order: from Margin, a new row (column) when a
// control would end past the far edge less Margin (with WrapControls), each
// centred on its row; then the toolbar's size with AutoResize. Without
// wrapping a horizontal toolbar shows its overflow button when the last
// visible control (as placed before) sticks out.
ToolbarLayout LayOutToolbar(const ToolbarLayoutParams& params, const std::vector<ToolbarLayoutItem>& items);

// The overflow button's place: the 14 pixels at the right edge.
Rect OverflowButtonBounds(int width, int height);

// ---- Spacer ----

// A fixed gap between groups of toolbar buttons, drawn as a groove when
// Grooved. Turning it vertical swaps its width and height.
class TScSpacer : public TScComponent {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);
  bool Grooved() const { return grooved_; }
  void SetGrooved(bool value) { grooved_ = value; }
  TOrientation Orientation() const { return orientation_; }
  // Swaps width and height unless the form is being loaded.
  void SetOrientation(TOrientation value);

 private:
  int width_ = 8;
  int height_ = 25;
  bool grooved_ = false;
  TOrientation orientation_ = orHorizontal;
};

// A grooved spacer: a shadow line and a highlight line beside it, across
// the longer side. Nothing for a plain spacer at run time.
void PaintSpacer(Canvas& canvas, const TScSpacer& spacer);

}  // namespace vandrel
