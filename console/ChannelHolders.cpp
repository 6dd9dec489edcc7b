/*
 * Keeps who holds each row, the seconds counted for the speaking channels and the footer's order,
 * and picks the name shown for a holder. Change stores a new holder and hands back the seconds
 * that CountSecond added up for the one leaving. The caller has to book that result, because the
 * counter is already back at zero. Change does not touch the footer list, so SetFooterChannel
 * needs its own call.
 */
#include "console/ChannelHolders.h"

#include <algorithm>

#include "engine/StringTable.h"

namespace vandrel {

HolderText NameHolder(std::uint32_t unit, const std::optional<HolderSeat>& seat, std::uint32_t chairmanUnit,
                      std::uint32_t priorityUnit, bool priorityUnitIsPlatformMic) {
  HolderText text;
  if (unit == 0) {
    text.name = LoadStr(strChannelAvailable);
    return text;
  }
  if (seat) {
    text.name = seat->firstName.isEmpty() ? seat->lastName : seat->firstName + QLatin1Char(' ') + seat->lastName;
    text.organisation = seat->organisation;
    return text;
  }
  // The chairman is tested first: a unit that is also the priority unit gets the chairman's name
  // and platformMicrophone stays false.
  if (unit == chairmanUnit) {
    text.name = LoadStr(strChannelChairman);
  } else if (unit == priorityUnit) {
    text.platformMicrophone = priorityUnitIsPlatformMic;
    text.name = LoadStr(priorityUnitIsPlatformMic ? strChannelPlatform : strChannelPriorityUnit);
  } else {
    // Unit 1234 becomes "00001234".
    text.name = QStringLiteral("%1").arg(unit, 8, 10, QLatin1Char('0'));
  }
  return text;
}

std::optional<SpeakingBooking> ChannelHolders::Change(int index, std::uint32_t unit) {
  if (index < 0 || index >= kChannelAreaRows) return std::nullopt;
  const std::uint32_t previous = holders_[static_cast<std::size_t>(index)];
  holders_[static_cast<std::size_t>(index)] = unit;
  // seconds_ has no entry for the platform, so this return must come before the indexing below.
  if (index == kPlatformChannel) return std::nullopt;
  std::int32_t& counter = seconds_[static_cast<std::size_t>(index)];
  // The same speaker reported again goes on speaking.
  if (unit != 0 && unit == previous) return std::nullopt;
  std::optional<SpeakingBooking> booking;
  // If unit 7 has spoken 42 seconds when unit 9 takes over, this returns {7, 42} and 9 starts at
  // 0.
  if (previous != 0) booking = SpeakingBooking{previous, counter};
  counter = 0;
  return booking;
}

void ChannelHolders::CountSecond() {
  for (int i = 0; i < kSpeakingChannelCount; ++i)
    if (holders_[static_cast<std::size_t>(i)] != 0) ++seconds_[static_cast<std::size_t>(i)];
}

std::uint32_t ChannelHolders::Holder(int index) const {
  return index >= 0 && index < kChannelAreaRows ? holders_[static_cast<std::size_t>(index)] : 0;
}

std::int32_t ChannelHolders::Seconds(int index) const {
  return index >= 0 && index < kSpeakingChannelCount ? seconds_[static_cast<std::size_t>(index)] : 0;
}

void ChannelHolders::SetFooterChannel(int index, bool on, int footerMode) {
  if (footerMode == 0) return;
  // A channel passed straight to the next speaker is taken anew: it moves to
  // the end, once (the footer would show it twice otherwise).
  footer_.erase(std::remove(footer_.begin(), footer_.end(), index), footer_.end());
  if (on) footer_.push_back(index);
}

}  // namespace vandrel
