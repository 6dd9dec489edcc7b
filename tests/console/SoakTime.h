#pragma once

// A soak's plan and clock. A test asks for a fixed load: its time is the
// churn's alone, shared equally among the phases. A benchmark asks for a run
// of a given length: its time is the whole meeting's, set-up, votes and
// closing phase included. The votes take what the line needs (at the line's
// own speed a vote of 500 seats, with vote mode going to every unit and
// back, takes 40 to 55 s; with bytes moving at once about 12 s), so each
// churn phase is then given its share of the time left less one vote as
// long as the longest so far (before the first vote, a guess). A phase
// churns at least kShortestChurn: when the votes alone need more than was
// asked, the soak runs over, and says by how much.

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vandrel::test {

struct SoakPlan {
  std::chrono::seconds time{60};
  bool wholeMeeting = false;  // time is the whole meeting's, not the churn's
  int votes = 3;              // the phases of churn, each closed by a vote
};

class SoakTime {
 public:
  using Steady = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kShortestChurn{4000};  // a floor given and its key presses
  static constexpr std::chrono::milliseconds kClosing{5000};        // the last short churn and its settling
  // A vote, the settling before it included, until the first has run.
  static constexpr std::chrono::milliseconds kPacedVoteGuess{45000};
  static constexpr std::chrono::milliseconds kVoteGuess{12000};

  SoakTime(const SoakPlan& plan, bool paced)
      : plan_(plan), began_(Steady::now()), end_(began_ + plan.time), vote_(paced ? kPacedVoteGuess : kVoteGuess) {}

  // The churn of the next phase, with phasesLeft phases still to run.
  std::chrono::milliseconds NextChurn(int phasesLeft) const {
    const int phases = std::max(1, plan_.votes);
    if (!plan_.wholeMeeting) return std::chrono::duration_cast<std::chrono::milliseconds>(plan_.time) / phases;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Steady::now()) - kClosing;
    return std::max(kShortestChurn, left / std::max(1, phasesLeft) - vote_);
  }

  // A vote (settling before it included) took this long.
  void VoteTook(Steady::duration took) {
    vote_ = std::max(vote_, std::chrono::duration_cast<std::chrono::milliseconds>(took));
  }

  // The soak's time against the time asked, on stderr under the soak's name.
  void Tell(const char* soak) const {
    const double run = std::chrono::duration<double>(Steady::now() - began_).count();
    const double asked = std::chrono::duration<double>(plan_.time).count();
    if (!plan_.wholeMeeting)
      std::fprintf(stderr, "%s: %.1f s in all, %.1f s of churn asked\n", soak, run, asked);
    else if (run > asked + 1)
      std::fprintf(stderr, "%s: %.1f s in all, %.1f s asked: the votes alone take longer\n", soak, run, asked);
    else
      std::fprintf(stderr, "%s: %.1f s in all, %.1f s asked\n", soak, run, asked);
  }

 private:
  SoakPlan plan_;
  Steady::time_point began_;
  Steady::time_point end_;
  std::chrono::milliseconds vote_;
};

}  // namespace vandrel::test
