#pragma once

// The main window as the engine's tests and benchmarks stand it in: the
// meeting state is set by plain assignments, and every notice delivered is
// kept in order. Notices arrive on the main thread, where the test reads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ConferenceHost.h"

namespace vandrel::test {

class RecordingHost : public SimpleConferenceHost {
 public:
  struct Notice {
    EngineNotice kind;
    std::int32_t arg1 = 0;
    std::int32_t arg2 = 0;
    // "NotifyChannelChanged 1 1001"
    std::string Text() const;
  };

  void HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) override;

  const std::vector<Notice>& Notices() const { return notices_; }
  // Every notice as its text, in order.
  std::vector<std::string> Texts() const;
  // The last notice's text; empty when none came.
  std::string Last() const;
  // Notices whose text is exactly the line.
  long Count(const std::string& text) const;
  // Notices whose text begins with the prefix ("NotifyVoteFinished").
  long CountPrefix(const std::string& prefix) const;
  // Notices of one kind (kept as they come, so a wait can poll it cheaply).
  long Count(EngineNotice kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  // The arguments of every notice of one kind, in order.
  std::vector<std::pair<std::int32_t, std::int32_t>> Arguments(EngineNotice kind) const;

 private:
  std::vector<Notice> notices_;
  std::array<long, static_cast<std::size_t>(EngineNotice::CentralUnitLine) + 1> counts_{};
};

}  // namespace vandrel::test
