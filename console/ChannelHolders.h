#pragma once

// Who holds each speaking channel and the platform, as the channel area keeps
// it below its window: the holders (the holder edits' Tags), the seconds each
// speaking channel's holder has spoken, the footer's channel order, and the
// rule that names a holder. The area's window shows what this decides and
// books what it hands back into SeatInformation.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vandrel {

// Speaking channels 1 to 3 are indices 0 to 2; the platform is index 3.
inline constexpr int kSpeakingChannelCount = 3;
inline constexpr int kPlatformChannel = 3;
inline constexpr int kChannelAreaRows = 4;

// The row of a channel as the engine's notices and the seating windows number
// it (1 to 3, the platform 4); the display's footer counts as the rows do.
constexpr int ChannelAreaRow(int channel) { return channel - 1; }

// A holder's seat, when SeatInformation has a row for the unit.
struct HolderSeat {
  QString firstName, lastName, organisation;
};

struct HolderText {
  QString name;
  QString organisation;
  // The priority unit serving as the platform microphone.
  bool platformMicrophone = false;
};

// The name shown for a unit: a seat's "First Last" (no blank without a first
// name); without a seat the chairman's, the priority unit's (or, with the
// priority unit as platform microphone, the platform's) role, else the unit
// number in eight digits. Unit 0 is "Available".
HolderText NameHolder(std::uint32_t unit, const std::optional<HolderSeat>& seat, std::uint32_t chairmanUnit,
                      std::uint32_t priorityUnit, bool priorityUnitIsPlatformMic);

// Seconds of speaking a leaving holder has earned.
struct SpeakingBooking {
  std::uint32_t unit = 0;
  std::int32_t seconds = 0;
  bool operator==(const SpeakingBooking&) const = default;
};

class ChannelHolders {
 public:
  // A new holder of a channel (unit 0: the channel is free). Returns the
  // seconds to book for the speaker who leaves a speaking channel: on a free
  // channel, and also when the channel passes straight to another speaker
  // (the first one's seconds are booked before the counter starts again). The
  // same holder reported again keeps counting. The platform books nothing.
  // An index outside 0..3 changes nothing.
  std::optional<SpeakingBooking> Change(int index, std::uint32_t unit);
  // One second passed: each held speaking channel counts it.
  void CountSecond();

  std::uint32_t Holder(int index) const;
  std::int32_t Seconds(int index) const;
  bool Held(int index) const { return Holder(index) != 0; }
  // Whether any row of the area shows a holder.
  bool AnyHeld() const {
    for (int index = 0; index < kChannelAreaRows; ++index)
      if (Held(index)) return true;
    return false;
  }

  // The footer's channels in the order they were taken; kept only while the
  // display's footer mode is not 0. On puts the index last (a channel taken
  // anew by the next speaker moves there, and is never listed twice), off
  // removes it.
  void SetFooterChannel(int index, bool on, int footerMode);
  const std::vector<int>& FooterChannels() const { return footer_; }

 private:
  std::array<std::uint32_t, kChannelAreaRows> holders_{};
  std::array<std::int32_t, kSpeakingChannelCount> seconds_{};
  std::vector<int> footer_;
};

}  // namespace vandrel
