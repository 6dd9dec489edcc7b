/*
 * Checks the arithmetic that places the seating display's parts, with GoogleTest cases that pass
 * plain numbers in and compare pixel positions, so no window is created. The earlier tests pin
 * exact results for single calls: page choice, headers, columns, vote pages and footer blocks. The
 * last test chains the footer steps instead, feeding the height planned by PlanFooter into
 * LayOutFooterRow and checking properties that must hold across many sizes. The tests share no
 * state and can run in any order.
 */
#include "seating/DisplayLayout.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// Views that land on kVoteResultPage also carry a notebook page from 0 to 2; the time and summary
// pages have no notebook, which is expressed as -1.
TEST(DisplayLayoutTest, VoteViewsPickTheirPagesAndOthersNone) {
  struct Case {
    int view, page, notebook;
  };
  const Case cases[] = {{0, kVoteResultPage, 0},
                        {1, kVoteResultPage, 1},
                        {2, kVoteResultTimePage, -1},
                        {3, kVoteResultSummaryPage, -1},
                        {4, kVoteResultPage, 2}};
  for (const Case& c : cases) {
    const auto pages = PagesOfVoteView(c.view);
    // ASSERT rather than EXPECT, because the next lines dereference the result and an empty one
    // must end the test first.
    ASSERT_TRUE(pages) << c.view;
    EXPECT_EQ(pages->displayPage, c.page) << c.view;
    EXPECT_EQ(pages->voteNotebookPage, c.notebook) << c.view;
  }
  EXPECT_FALSE(PagesOfVoteView(5));
  EXPECT_FALSE(PagesOfVoteView(-1));
}

TEST(DisplayLayoutTest, ReplyPartsShowOnlyWhileRepliesGoToTheReplyList) {
  EXPECT_TRUE(ReplyPartsShown(0, true).countShown);
  EXPECT_TRUE(ReplyPartsShown(0, true).gridShown);
  EXPECT_TRUE(ReplyPartsShown(0, false).countShown);
  EXPECT_FALSE(ReplyPartsShown(0, false).gridShown);
  // For these functions the flag makes no difference: even with it true, both parts stay hidden.
  for (int function : {1, 2}) {
    EXPECT_FALSE(ReplyPartsShown(function, true).countShown) << function;
    EXPECT_FALSE(ReplyPartsShown(function, true).gridShown) << function;
  }
}

TEST(DisplayLayoutTest, HeaderColumnsWelcomeAndDrags) {
  const SpeakerHeaderLayout h = LayOutSpeakerHeader(600, 65, 24, 24, 80, 100, 70);
  EXPECT_EQ(h.matterTop, 4);  // band 32, (32 - 24) / 2
  EXPECT_EQ(h.matterLeft, 84);
  EXPECT_EQ(h.queueTop, 36);  // 32 + (65 - 32 - 24) / 2
  EXPECT_EQ(h.speakerCountLeft, 116);
  // The reply half starts 8 past the middle of 600, and its count follows at 308 + 70 + 16 = 394.
  EXPECT_EQ(h.replyCaptionLeft, 308);
  EXPECT_EQ(h.replyCountLeft, 394);
  // The centring formula used for queueTop above would give 32 + 33 / 2 = 48 for zero heights; the
  // expected 32 is the band's own lower edge.
  EXPECT_EQ(LayOutSpeakerHeader(600, 65, 0, 0, 0, 0, 0).queueTop, 32);  // no labels: no division by zero

  // The first column is fixed at 35 and the others share the rest equally: 3 * 180 = 540, which
  // leaves 25 of the 600 unused.
  EXPECT_EQ(AutomaticColumnWidths(600, 4), (std::vector<int>{35, 180, 180, 180}));
  EXPECT_EQ(AutomaticColumnWidths(600, 1), (std::vector<int>{35}));
  // Only 5 pixels remain after the first column, so the others become 0 and must not go negative.
  EXPECT_EQ(AutomaticColumnWidths(40, 3), (std::vector<int>{35, 0, 0}));
  EXPECT_TRUE(AutomaticColumnWidths(600, 0).empty());

  const WelcomeLayout w = LayOutWelcome(600, 400);
  EXPECT_EQ(w.pictureHeight, 280);
  EXPECT_EQ(w.label, (Rect{30, 295, 570, 385}));

  struct Drag {
    int dy;
    bool shift, ctrl;
    int step;
  };
  // Ctrl doubles the step and Shift halves it. The odd values pin rounding toward zero in both
  // directions: -7 gives -3, where an arithmetic right shift would give -4.
  const Drag drags[] = {{-10, false, true, -20},
                        {-10, true, false, -5},
                        {7, true, false, 3},
                        {-7, true, false, -3},
                        {5, false, false, 5}};
  for (const Drag& d : drags) EXPECT_EQ(DragStep(d.dy, d.shift, d.ctrl), d.step) << d.dy << d.shift << d.ctrl;
}

TEST(DisplayLayoutTest, VotePagesBarsHeadersTimeAndSummary) {
  const BarGraphLayout b = LayOutBarGraph(600, 400, 36, 120);
  // The meters are 60 wide and 210 apart, leaving 60 free at either side: 480 + 60 = 540, and 600
  // - 540 = 60.
  EXPECT_EQ(b.meters[0], (Rect{60, 40, 120, 320}));
  EXPECT_EQ(b.meters[1], (Rect{270, 40, 330, 320}));
  EXPECT_EQ(b.meters[2], (Rect{480, 40, 540, 320}));
  EXPECT_EQ(b.totalHeader, (Point{12, 352}));
  EXPECT_EQ(b.total, (Point{142, 352}));

  const VoteHeader1Layout h1 = LayOutVoteHeader1(600, 38, 16, 60, 40, 90);
  EXPECT_EQ(h1.top, 11);
  // The time side is packed from the right: the caption sits directly before the time at 490 - 40
  // = 450, and the matter ends at 60 + 340 = 400, clear of it.
  EXPECT_EQ(h1.timeLeft, 490);
  EXPECT_EQ(h1.timeCaptionLeft, 450);
  EXPECT_EQ(h1.matterLeft, 60);
  EXPECT_EQ(h1.matterWidth, 340);

  const VoteHeader2Layout h2 = LayOutVoteHeader2(600, 58, 16, {40, 70, 30});
  // Each half of the 58 is 29 high, and a 16-high line is centred in it: (29 - 16) / 2 = 6, then
  // 29 + 6 = 35.
  EXPECT_EQ(h2.descriptionTop, 6);
  EXPECT_EQ(h2.captionTop, 35);
  EXPECT_EQ(h2.noCaptionLeft, 444);
  EXPECT_EQ(h2.noDescription, (Rect{444, 6, 590, 22}));
  EXPECT_EQ(h2.yesCaptionLeft, 36);
  EXPECT_EQ(h2.yesDescription, (Rect{36, 6, 182, 22}));
  EXPECT_EQ(h2.weightWidth, 90);
  // Yes and no weights keep a gap of 10 after their captions: 36 + 40 + 10 = 86 and 444 + 30 + 10
  // = 484.
  EXPECT_EQ(h2.yesWeightLeft, 86);
  EXPECT_EQ(h2.noWeightLeft, 484);
  EXPECT_EQ(h2.abstainCaptionLeft, 220);  // 160 wide, centred on 300
  // The abstain weight follows its caption with no gap, 220 + 70, which is why the pair is 70 + 90
  // = 160 wide.
  EXPECT_EQ(h2.abstainWeightLeft, 290);

  const VoteTimeLayout t = LayOutVoteTime(600, 400, Size{200, 50});
  EXPECT_EQ(t.time, (Point{200, 175}));
  EXPECT_EQ(t.caption, (Point{90, 105}));

  const SummaryLayout s = LayOutSummary(500, 400, {40, 30, 80, 60});
  EXPECT_EQ(s.captions[0], (Point{72, 80}));
  EXPECT_EQ(s.captions[1], (Point{72, 146}));
  EXPECT_EQ(s.captions[3], (Point{72, 278}));
  // All results share one left edge, set by the widest caption: 72 + 80 + 32 = 184. Rows are 66
  // apart, so the fourth is at 80 + 3 * 66 = 278.
  EXPECT_EQ(s.results[0], (Point{184, 80}));
  EXPECT_EQ(s.results[3], (Point{184, 278}));
}

TEST(DisplayLayoutTest, FooterBlocksForOneToFourSpeakers) {
  // Which channels get a block: in the order the microphones went on, at
  // least one.
  EXPECT_EQ(FooterChannelsShown({2, 0, 3}, 2), (std::array<bool, 4>{true, false, true, false}));
  // A limit of 0 still shows one speaker.
  EXPECT_EQ(FooterChannelsShown({3}, 0), (std::array<bool, 4>{false, false, false, true}));
  EXPECT_EQ(FooterChannelsShown({}, 4), (std::array<bool, 4>{}));
  // Channels outside 0 to 3 are skipped, so they cannot index past the four flags.
  EXPECT_EQ(FooterChannelsShown({7, -1, 1}, 4), (std::array<bool, 4>{false, true, false, false}));

  EXPECT_TRUE(LayOutFooterBlocks(600, 98, {}, 100, 13, 0.5f, 0.5f, 0.5f).blocks.empty());

  const FooterLayout one = LayOutFooterBlocks(600, 98, {2}, 100, 13, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(one.nowSpeaksTop, 2);
  EXPECT_EQ(one.blockHeight, 49);
  ASSERT_EQ(one.blocks.size(), 1u);
  // Centred both ways: (600 - 100) / 2 = 250 and (98 - 49) / 2 = 24.
  EXPECT_EQ(one.blocks[0].origin, (Point{250, 24}));
  // Centring 900 in 600 would give -150; the left edge is held at 0.
  EXPECT_EQ(LayOutFooterBlocks(600, 98, {2}, 900, 13, 0.5f, 0.5f, 0.5f).blocks[0].origin.x, 0);

  // Two: stacked, each centred across.
  const FooterLayout two = LayOutFooterBlocks(600, 98, {0, 1}, 100, 13, 0.5f, 0.5f, 0.5f);
  // t = 2 + 13, r = 41, a = 20
  EXPECT_EQ(two.blockHeight, 20);
  ASSERT_EQ(two.blocks.size(), 2u);
  EXPECT_EQ(two.blocks[0].origin, (Point{250, 17}));
  // The second row starts one r below the first: 17 + 41 = 58.
  EXPECT_EQ(two.blocks[1].origin, (Point{250, 58}));

  // Three on channels one, three and the platform: one over three on the
  // left, the platform on the right.
  const FooterLayout three = LayOutFooterBlocks(600, 98, {0, 2, 3}, 100, 13, 0.5f, 0.5f, 0.5f);
  ASSERT_EQ(three.blocks.size(), 3u);
  EXPECT_EQ(three.blocks[0].channel, 0);
  EXPECT_EQ(three.blocks[0].origin, (Point{100, 17}));
  EXPECT_EQ(three.blocks[1].channel, 2);
  EXPECT_EQ(three.blocks[1].origin, (Point{100, 58}));
  EXPECT_EQ(three.blocks[2].channel, 3);
  // Centred in the right half: 300 + (300 - 100) / 2 = 400, level with the upper left block.
  EXPECT_EQ(three.blocks[2].origin, (Point{400, 17}));
  // Too wide for a column: the left column starts at 0, narrowed; the right
  // never left of the middle.
  const FooterLayout wide = LayOutFooterBlocks(600, 98, {0, 1, 2, 3}, 400, 13, 0.5f, 0.5f, 0.5f);
  ASSERT_EQ(wide.blocks.size(), 4u);
  EXPECT_EQ(wide.blocks[0].origin.x, 0);
  EXPECT_EQ(wide.blocks[0].narrowedTo, 300);
  EXPECT_EQ(wide.blocks[3].origin, (Point{300, 58}));
  // -1 means the block keeps its full width.
  EXPECT_EQ(wide.blocks[3].narrowedTo, -1);

  // Fonts: the name part and the time's rest.
  EXPECT_EQ(FitFooterFonts(40, 0.5f, true).nameHeight, -10);
  EXPECT_EQ(FitFooterFonts(40, 0.5f, false).nameHeight, -20);
  EXPECT_EQ(FitFooterFonts(40, 0.4f, false).timeHeight, -24);
}

TEST(DisplayLayoutTest, EverySpeakerBlockIsReadableOrShowsFewerFields) {
  // The display's default footer is 32 pixels high with a 13-pixel caption;
  // the design height is 98.
  struct Case {
    // Rows are meant to be compared: "tall, two" and "tall, two, time above" differ only in
    // sharing, 0.5 against 0.4, and that alone costs the organisation line.
    const char* what;
    int cw, ch, n;
    float sharing;
    bool sideBySide, name, organisation;
  } cases[] = {
      {"default, one", 800, 32, 1, 0.5f, true, true, false},
      {"default, two", 800, 32, 2, 0.5f, true, true, false},
      {"default, three", 800, 32, 3, 0.5f, true, true, false},
      {"default, four", 800, 32, 4, 0.5f, true, true, false},
      {"least display, three", 550, 32, 3, 0.5f, true, true, false},
      {"design height, one", 800, 98, 1, 0.5f, false, true, true},
      {"design height, two", 800, 98, 2, 0.5f, true, true, true},
      {"design height, three", 800, 98, 3, 0.5f, true, true, true},
      {"tall, two", 600, 200, 2, 0.5f, false, true, true},
      {"tall, three", 600, 200, 3, 0.5f, false, true, true},
      {"tall, two, time above", 600, 200, 2, 0.4f, false, true, false},
      {"default, a sliver of a name part", 800, 32, 2, 0.1f, true, false, false},
  };
  for (const Case& c : cases) {
    // Adds the row's description to any failure below, since the expectations themselves do not
    // tell which row ran.
    SCOPED_TRACE(c.what);
    FooterRoom room;
    room.cw = c.cw;
    room.ch = c.ch;
    room.nowSpeaksFontHeight = 13;
    room.sharing = c.sharing;
    const FooterPlan plan = PlanFooter(room, c.n);
    EXPECT_EQ(plan.sideBySide, c.sideBySide);
    EXPECT_EQ(plan.name, c.name);
    EXPECT_EQ(plan.organisation, c.organisation);
    EXPECT_GE(-plan.fonts.timeHeight, kLeastFooterTextHeight);
    if (plan.name) {
      EXPECT_GE(-plan.fonts.nameHeight, kLeastFooterTextHeight);
    }
    const int lines = (plan.name && plan.organisation) ? 2 * -plan.fonts.nameHeight
                      : plan.name                      ? -plan.fonts.nameHeight
                                                       : 0;
    // timeHeight is negative, so subtracting it adds the time's letters: names of 10 and a time of
    // 20 give 2 * 10 + 20 = 40.
    EXPECT_LE(lines - plan.fonts.timeHeight, c.ch) << "the block's letters fit the footer";
    if (!plan.sideBySide) continue;

    // Side by side right of a 100-pixel caption: each block in a column of
    // its own, inside the footer, whether its labels fit the column or not.
    for (const int w : {120, 400}) {
      // Deliberately not in ascending order, so the channel check below proves that blocks follow
      // the list given and not the channel number.
      const std::vector<int> channels = {2, 0, 3, 1};
      const FooterLayout l =
          LayOutFooterRow(c.cw, c.ch, 100, {channels.begin(), channels.begin() + c.n}, w, plan.blockHeight);
      ASSERT_EQ(static_cast<int>(l.blocks.size()), c.n);
      // Holds the right edge of whatever was placed last, beginning with the caption; the strict
      // comparison below demands a gap, not mere contact.
      int right = 100;
      for (int k = 0; k < c.n; ++k) {
        const FooterBlock& b = l.blocks[static_cast<std::size_t>(k)];
        EXPECT_EQ(b.channel, channels[static_cast<std::size_t>(k)]);
        const int width = b.narrowedTo >= 0 ? b.narrowedTo : w;
        EXPECT_GT(b.origin.x, right) << "block " << k << " clear of the caption and the block before";
        right = b.origin.x + width;
        EXPECT_GE(b.origin.y, 0);
        EXPECT_LE(b.origin.y + plan.blockHeight, c.ch);
        EXPECT_GE(width, 100) << "room for a name";
      }
      EXPECT_LE(right, c.cw);
    }
  }
  EXPECT_TRUE(LayOutFooterRow(800, 32, 100, {}, 100, 27).blocks.empty());
}

}  // namespace
}  // namespace vandrel
