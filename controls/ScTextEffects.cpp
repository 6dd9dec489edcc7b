/*
 * Picks, from the text style and the light flag, the offset coloured copies painted beneath a
 * caption; a style without an effect gives an empty list.
 */
#include "controls/ScTextEffects.h"

namespace vandrel {

std::vector<TextCopy> TextEffectCopies(TTextStyle style, bool light, TColor highlight, TColor shadow, int depth) {
  switch (style) {
    case tsRaised:
      if (light) return {{-1, -1, highlight}};
      return {{1, 1, shadow}, {-1, -1, highlight}};
    case tsRecessed:
      if (light) return {{1, 1, highlight}};
      return {{1, 1, highlight}, {-1, -1, shadow}};
    case tsShadow: return {{depth, depth, shadow}};
    default: return {};
  }
}

}  // namespace vandrel
