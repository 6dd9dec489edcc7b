/*
 * Each notice is appended to a list and counted by kind in the same call. Queries by text build
 * the text of every kept notice anew, while the count by kind is one array look-up. Nothing is
 * locked, so delivery and reading must share a thread.
 */
#include "tests/support/engine/RecordingHost.h"

#include <algorithm>

namespace vandrel::test {

std::string RecordingHost::Notice::Text() const {
  return std::string(EngineNoticeName(kind)) + " " + std::to_string(arg1) + " " + std::to_string(arg2);
}

void RecordingHost::HandleEngineNotice(EngineNotice notice, std::int32_t arg1, std::int32_t arg2) {
  notices_.push_back({notice, arg1, arg2});
  // The array ends at CentralUnitLine: a kind numbered after it would write past the end.
  ++counts_[static_cast<std::size_t>(notice)];
}

std::vector<std::string> RecordingHost::Texts() const {
  std::vector<std::string> texts;
  for (const Notice& n : notices_) texts.push_back(n.Text());
  return texts;
}

std::string RecordingHost::Last() const { return notices_.empty() ? std::string() : notices_.back().Text(); }

long RecordingHost::Count(const std::string& text) const {
  return std::count_if(notices_.begin(), notices_.end(), [&](const Notice& n) { return n.Text() == text; });
}

// "NotifyChannelChanged 1" also counts a notice whose first argument is 10.
long RecordingHost::CountPrefix(const std::string& prefix) const {
  return std::count_if(notices_.begin(), notices_.end(),
                       [&](const Notice& n) { return n.Text().rfind(prefix, 0) == 0; });
}

std::vector<std::pair<std::int32_t, std::int32_t>> RecordingHost::Arguments(EngineNotice kind) const {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (const Notice& n : notices_)
    if (n.kind == kind) out.emplace_back(n.arg1, n.arg2);
  return out;
}

}  // namespace vandrel::test
