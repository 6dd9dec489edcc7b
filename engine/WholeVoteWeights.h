#pragma once

// Whether a vote's weights are shown and printed as whole numbers. They are
// only when every weight the vote counts is whole: a whole sum is not enough,
// since 0.5 and 1.5 make 2 and a yes weight of 0.5 would then read 1. The
// engine feeds it each counted weight as it recounts; the audience display
// and every vote result take that one answer.

#include <cmath>

namespace vandrel {

class WholeVoteWeights {
 public:
  void Count(double weight) { whole_ = whole_ && std::floor(weight) == weight; }
  bool Whole() const { return whole_; }

 private:
  bool whole_ = true;
};

}  // namespace vandrel
