// The channel area's holders, speaking seconds and footer order.

#include "console/ChannelHolders.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// NameHolder is checked for its order of precedence: unit 0 is free, a seat's name goes before a
// role, a role before the bare number. The chairman's unit shows this by appearing twice, with a
// seat as "Anna Berg" and without one as "Chairman".
TEST(ChannelHolders, HoldersAreNamedBySeatRoleOrNumber) {
  const HolderSeat anna{"Anna", "Berg", "Council"};
  const HolderSeat nofirst{"", "Olsen", ""};
  constexpr std::uint32_t chair = 1001, prio = 1002;
  struct Case {
    const char* what;
    std::uint32_t unit;
    std::optional<HolderSeat> seat;
    // Matters only for the priority unit: the last case sets it for unit 16777215 and still
    // expects the plain number and no platform microphone.
    bool prioAsPlatform;
    QString name, organisation;
    bool platform;
  };
  const Case cases[] = {
      {"free", 0, std::nullopt, false, "Available", "", false},
      {"member", 1010, anna, false, "Anna Berg", "Council", false},
      {"no first name, no blank", 1011, nofirst, false, "Olsen", "", false},
      {"a seated chairman by name", chair, anna, false, "Anna Berg", "Council", false},
      {"chairman", chair, std::nullopt, false, "Chairman", "", false},
      {"priority unit", prio, std::nullopt, false, "Priority unit", "", false},
      {"priority unit as platform microphone", prio, std::nullopt, true, "Platform", "", true},
      {"unknown unit", 42, std::nullopt, false, "00000042", "", false},
      {"unknown wide unit", 16777215, std::nullopt, true, "16777215", "", false},
  };
  // Unknown units are padded with zeros to eight digits, so 42 reads "00000042" while 16777215
  // already fills the width.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HolderText t = NameHolder(c.unit, c.seat, chair, prio, c.prioAsPlatform);
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.organisation, c.organisation);
    EXPECT_EQ(t.platformMicrophone, c.platform);
  }
}

// Change hands back the leaving holder with its seconds, or nullopt when there is nothing to book,
// so the caller has to take the booking from that return value: the count is already reset by
// then.
TEST(ChannelHolders, SecondsAreBookedWhenTheChannelIsFreedOrPassedOn) {
  ChannelHolders h;
  EXPECT_EQ(h.Change(1, 1010), std::nullopt);
  // CountSecond takes no channel: the held channel 1 advances while the free channel 0 stays at
  // zero.
  for (int i = 0; i < 75; ++i) h.CountSecond();
  EXPECT_EQ(h.Seconds(1), 75);
  EXPECT_EQ(h.Seconds(0), 0) << "a free channel counts nothing";
  EXPECT_EQ(h.Change(1, 0), (SpeakingBooking{1010, 75}));
  EXPECT_EQ(h.Seconds(1), 0);
  // A tick on the freed channel must not be left over for its next holder.
  h.CountSecond();
  EXPECT_EQ(h.Seconds(1), 0);

  // Passed straight on: the first speaker's seconds are booked before the
  // counter starts again for the second.
  h.Change(2, 1020);
  for (int i = 0; i < 30; ++i) h.CountSecond();
  EXPECT_EQ(h.Change(2, 1021), (SpeakingBooking{1020, 30}));
  EXPECT_EQ(h.Seconds(2), 0);
  // Four seconds, not 34, must be booked for 1021.
  for (int i = 0; i < 4; ++i) h.CountSecond();
  EXPECT_EQ(h.Change(2, 0), (SpeakingBooking{1021, 4}));

  // The same holder reported twice keeps its count.
  h.Change(0, 1030);
  h.CountSecond();
  EXPECT_EQ(h.Change(0, 1030), std::nullopt);
  // One second before the repeated report and one after it make the two booked below.
  h.CountSecond();
  EXPECT_EQ(h.Change(0, 0), (SpeakingBooking{1030, 2}));

  // A free channel freed again books nothing.
  EXPECT_EQ(h.Change(0, 0), std::nullopt);
}

// The platform's holder is remembered but its seconds stay at zero, so freeing it yields no
// booking. Indices out of range read as a free channel.
TEST(ChannelHolders, ThePlatformBooksNothingAndBadIndicesChangeNothing) {
  ChannelHolders h;
  EXPECT_EQ(h.Change(kPlatformChannel, 1040), std::nullopt);
  EXPECT_EQ(h.Holder(kPlatformChannel), 1040u);
  h.CountSecond();
  EXPECT_EQ(h.Seconds(kPlatformChannel), 0);
  EXPECT_EQ(h.Change(kPlatformChannel, 0), std::nullopt);
  for (int bad : {-1, 4, 99}) {
    EXPECT_EQ(h.Change(bad, 1050), std::nullopt);
    EXPECT_EQ(h.Holder(bad), 0u);
    EXPECT_EQ(h.Seconds(bad), 0);
  }
}

TEST(ChannelHolders, TheFooterKeepsTheOrderChannelsWereTakenOnlyInAFooterMode) {
  ChannelHolders h;
  h.SetFooterChannel(2, true, 0);
  EXPECT_TRUE(h.FooterChannels().empty()) << "mode 0 keeps nothing";
  h.SetFooterChannel(2, true, 1);
  h.SetFooterChannel(0, true, 1);
  h.SetFooterChannel(3, true, 1);
  // Channel 2 already stands first in 2, 0, 3; taking it again moves it to the end.
  h.SetFooterChannel(2, true, 1);
  EXPECT_EQ(h.FooterChannels(), (std::vector<int>{0, 3, 2})) << "taken anew by the next speaker: once, last";
  h.SetFooterChannel(0, false, 1);
  EXPECT_EQ(h.FooterChannels(), (std::vector<int>{3, 2}));
}

}  // namespace
}  // namespace vandrel
