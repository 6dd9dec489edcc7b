#pragma once

// The 3-D text effects of styled captions (buttons, labels): the offset
// copies drawn in the highlight and shadow colours before the text itself;
// the few system colours and rectangle steps the captions share.

#include <vector>

#include "controls/ScCommon.h"

namespace vandrel {

constexpr TColor clGrayText = syscolor::Value(syscolor::kGrayText);
constexpr TColor clWindowText = syscolor::Value(syscolor::kWindowText);
constexpr TColor clWindowFrame = syscolor::Value(syscolor::kWindowFrame);

// A rectangle moved by (dx, dy), and one shrunk by n on every side.
inline Rect MovedRect(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline Rect ShrunkRect(const Rect& r, int n) { return {r.left + n, r.top + n, r.right - n, r.bottom - n}; }

enum TTextStyle : int { tsNormal = 0, tsRaised = 1, tsRecessed = 2, tsShadow = 3 };

struct TextCopy {
  int dx = 0;
  int dy = 0;
  TColor color = clBlack;
  bool operator==(const TextCopy&) const = default;
};

// The copies drawn under the text, in drawing order. Raised text: the shadow
// colour at (+1, +1), then the highlight at (-1, -1); recessed swaps the
// colours. light leaves out the copy whose colour sits on the side of the
// light (the (+1, +1) copy of raised text, the (-1, -1) copy of recessed
// text). tsShadow: one copy in the shadow colour at (+depth, +depth).
std::vector<TextCopy> TextEffectCopies(TTextStyle style, bool light, TColor highlight, TColor shadow, int depth);

}  // namespace vandrel
