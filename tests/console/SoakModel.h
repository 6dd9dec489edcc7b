#pragma once

// The delegates of a meeting under load as a soak drives them, and the
// reckoning of what the program made of it: 500 seats on units 1001-1500,
// each pressing its request key and withdrawing at random (cu-sim's script
// lines), every delegate's vote at random, and the comparisons that count a
// standing request missing from the speaker list (lost), a list entry
// without one (phantom) and a vote counted otherwise than cast (miscounted).
// Whether the program runs in the test's process or as a program of its own,
// the model is the same.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vandrel::test {

inline constexpr int kSoakSeats = 500;
inline constexpr std::uint32_t kSoakFirstUnit = 1001;
// Vote values as the units send them and the seat table keeps them.
inline constexpr int kSoakNo = 1, kSoakAbstain = 2, kSoakYes = 3;

// The units' key presses: a delegate without a standing request presses the
// key, one with a request withdraws it.
class SoakDelegates {
 public:
  explicit SoakDelegates(std::uint32_t seed = 20261213) : random_(seed) {}

  // The next key event as a cu-sim script line; the model follows it.
  std::string NextKey() {
    const std::uint32_t unit = anyUnit_(random_);
    if (standing_.erase(unit)) {
      ++withdrawals_;
      return "withdraw " + std::to_string(unit);
    }
    standing_.insert(unit);
    ++keyPresses_;
    return "request " + std::to_string(unit);
  }
  // The time until the next key event (5-60 ms).
  std::chrono::milliseconds NextPause() { return std::chrono::milliseconds(pause_(random_)); }

  // The delegates whose request stands.
  const std::set<std::uint32_t>& Standing() const { return standing_; }
  // The delegate was given the floor: the request is served.
  void Served(std::uint32_t unit) { standing_.erase(unit); }
  // The next phase goes on from what the list holds (or from nothing, after
  // a vote cleared every request).
  void StartFrom(std::set<std::uint32_t> requests) { standing_ = std::move(requests); }

  long KeyPresses() const { return keyPresses_; }
  long Withdrawals() const { return withdrawals_; }

  // Every delegate's vote: the script lines and the count by value.
  struct Ballot {
    std::vector<std::string> lines;
    std::map<std::uint32_t, int> byUnit;
    int cast[4] = {0, 0, 0, 0};  // by value: kSoakNo, kSoakAbstain, kSoakYes
  };
  Ballot CastVotes() {
    Ballot ballot;
    std::uniform_int_distribution<int> choice(kSoakNo, kSoakYes);
    for (int i = 0; i < kSoakSeats; ++i) {
      const std::uint32_t unit = kSoakFirstUnit + static_cast<std::uint32_t>(i);
      const int value = choice(random_);
      ++ballot.cast[value];
      ballot.byUnit[unit] = value;
      ballot.lines.push_back("vote " + std::to_string(unit) + " " + std::to_string(value));
    }
    return ballot;
  }

 private:
  std::mt19937 random_;
  std::uniform_int_distribution<std::uint32_t> anyUnit_{kSoakFirstUnit, kSoakFirstUnit + kSoakSeats - 1};
  std::uniform_int_distribution<int> pause_{5, 60};
  std::set<std::uint32_t> standing_;
  long keyPresses_ = 0;
  long withdrawals_ = 0;
};

// The speaker list shown against the standing requests; each difference is
// named on standard error (prefix says whose soak).
struct ListDifference {
  int lost = 0;     // standing requests missing from the list
  int phantom = 0;  // list entries of delegates with no standing request
};
inline ListDifference CompareSpeakerList(const std::set<std::uint32_t>& standing, const std::set<std::uint32_t>& shown,
                                         const char* prefix) {
  ListDifference d;
  for (std::uint32_t u : standing)
    if (!shown.count(u)) {
      ++d.lost;
      std::fprintf(stderr, "%s: the request of unit %u is missing from the list\n", prefix, u);
    }
  for (std::uint32_t u : shown)
    if (!standing.count(u)) {
      ++d.phantom;
      std::fprintf(stderr, "%s: unit %u is in the list without a request\n", prefix, u);
    }
  return d;
}

// How far counts are from the votes cast: the sum of the differences.
inline int Miscounted(const SoakDelegates::Ballot& ballot, int yes, int no, int abstain) {
  return std::abs(yes - ballot.cast[kSoakYes]) + std::abs(no - ballot.cast[kSoakNo]) +
         std::abs(abstain - ballot.cast[kSoakAbstain]);
}

}  // namespace vandrel::test
