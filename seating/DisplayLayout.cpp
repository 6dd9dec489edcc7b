/*
 * Turns panel and label sizes into positions, widths and font heights for the audience display,
 * and maps vote views to pages. The functions keep no state and touch no widget, so the same sizes
 * give the same result. Most stand alone; the footer is built in steps. FooterChannelsShown picks
 * the channels, and PlanFooter tries arrangements using the block height from LayOutFooterBlocks
 * and the fonts from FitFooterFonts. Once the caller has measured its labels in those fonts,
 * LayOutFooterBlocks or LayOutFooterRow gives the origins.
 */
#include "seating/DisplayLayout.h"

#include <algorithm>

namespace vandrel {

// Views 0, 1 and 4 share the result page and differ in the notebook page; note that view 4 is
// notebook page 2.
std::optional<VoteViewPages> PagesOfVoteView(int view) {
  switch (view) {
    case 0: return VoteViewPages{kVoteResultPage, 0};
    case 1: return VoteViewPages{kVoteResultPage, 1};
    case 2: return VoteViewPages{kVoteResultTimePage, -1};
    case 3: return VoteViewPages{kVoteResultSummaryPage, -1};
    case 4: return VoteViewPages{kVoteResultPage, 2};
    default: return std::nullopt;
  }
}

ReplyParts ReplyPartsShown(int replyFunction, bool showReplyList) {
  if (replyFunction != 0) return {};
  return {true, showReplyList};
}

SpeakerHeaderLayout LayOutSpeakerHeader(int width, int height, int h1, int h2, int matterCaptionRight,
                                        int queueCaption1Right, int replyCaptionWidth) {
  SpeakerHeaderLayout l;
  // Splits the height in proportion to the two line heights: height 100 with h1 30 and h2 20 gives
  // m 60, matterTop 15 and queueTop 70. The test avoids a division by zero when both are 0.
  const int m = h1 + h2 > 0 ? height * h1 / (h1 + h2) : 0;
  l.matterTop = (m - h1) / 2;
  l.matterLeft = matterCaptionRight + 4;
  l.queueTop = m + (height - m - h2) / 2;
  l.speakerCountLeft = queueCaption1Right + 16;
  l.replyCaptionLeft = width / 2 + 8;
  l.replyCountLeft = l.replyCaptionLeft + replyCaptionWidth + 16;
  return l;
}

std::vector<int> AutomaticColumnWidths(int gridWidth, int columns) {
  if (columns <= 0) return {};
  std::vector<int> widths{35};
  // A grid 460 wide with 5 columns gives 35 and four times 100, leaving 25 unassigned. A single
  // column skips the loop and so the division by zero.
  for (int n = 1; n < columns; ++n) widths.push_back(std::max(0, (gridWidth - 35 - 25) / (columns - 1)));
  return widths;
}

WelcomeLayout LayOutWelcome(int width, int height) {
  WelcomeLayout l;
  l.pictureHeight = static_cast<int>(0.7 * height);
  const int top = l.pictureHeight + 15;
  const int left = static_cast<int>(width * 0.05);
  // On a panel 800 by 1000 the text box spans 40 to 760 and 715 to 985. The max keeps the bottom
  // from rising above the top on a low panel.
  l.label = {left, top, width - left, std::max(top, height - 15)};
  return l;
}

// With both keys the halving comes first and drops the odd pixel: 7 becomes 3, then 6.
int DragStep(int dy, bool shift, bool ctrl) {
  if (shift) dy /= 2;
  if (ctrl) dy *= 2;
  return dy;
}

BarGraphLayout LayOutBarGraph(int width, int height, int yesCaptionLeft, int totalHeaderWidth) {
  BarGraphLayout l;
  const int w = width * 10 / 100, h = height * 70 / 100, top = height * 10 / 100;
  const int centres[] = {width * 15 / 100, width * 50 / 100, width * 85 / 100};
  // The right edge is the left plus w, so an odd w keeps its full width. At 1000 by 500 the yes
  // meter spans 100 to 200 across and 50 to 400 down.
  for (int i = 0; i < 3; ++i) l.meters[i] = {centres[i] - w / 2, top, centres[i] - w / 2 + w, top + h};
  l.totalHeader = {yesCaptionLeft / 3, height * 88 / 100};
  l.total = {l.totalHeader.x + totalHeaderWidth + 10, l.totalHeader.y};
  return l;
}

SummaryLayout LayOutSummary(int width, int height, const std::array<int, 4>& captionWidths) {
  SummaryLayout l;
  const int left = static_cast<int>(width * 0.144);
  const int step = static_cast<int>(height * 0.66 * 0.25);
  int top = static_cast<int>(height * 0.2);
  int right = left;
  for (int i = 0; i < 4; ++i) {
    l.captions[i] = {left, top};
    right = std::max(right, left + captionWidths[i]);
    top += step;
  }
  // A second loop, because the result column stands 32 right of the widest caption, known only
  // after the first.
  for (int i = 0; i < 4; ++i) l.results[i] = {right + 32, l.captions[i].y};
  return l;
}

VoteTimeLayout LayOutVoteTime(int width, int height, Size timeLabel) {
  VoteTimeLayout l;
  l.time = {(width - timeLabel.cx) / 2, (height - timeLabel.cy) / 2};
  // The caption follows the time label, not the panel: a time at 200, 150 puts it at 90, 90.
  l.caption = {static_cast<int>(0.45 * l.time.x), static_cast<int>(0.6 * l.time.y)};
  return l;
}

VoteHeader1Layout LayOutVoteHeader1(int width, int height, int labelHeight, int matterCaptionWidth,
                                    int timeCaptionWidth, int timeWidth) {
  VoteHeader1Layout l;
  l.top = (height - labelHeight) / 2;
  // Works from the right edge inward and leaves the rest to the matter text. Width 800, time 60,
  // time caption 100 and matterLeft 120 give 720, 620 and a matter width of 450.
  l.timeLeft = width - 20 - timeWidth;
  l.timeCaptionLeft = l.timeLeft - timeCaptionWidth;
  l.matterLeft = matterCaptionWidth;
  l.matterWidth = std::max(0, l.timeCaptionLeft - 50 - l.matterLeft);
  return l;
}

VoteHeader2Layout LayOutVoteHeader2(int width, int height, int descriptionHeight,
                                    const std::array<int, 3>& captionWidths) {
  VoteHeader2Layout l;
  const int h2 = height / 2;
  l.descriptionTop = (h2 - descriptionHeight) / 2;
  l.captionTop = l.descriptionTop + h2;
  l.noCaptionLeft = width * 74 / 100;
  // The no side comes first because the yes description copies its width: at width 1000 it spans
  // 740 to 990, so yes spans 60 to 310.
  l.noDescription = {l.noCaptionLeft, l.descriptionTop, width - 10, l.descriptionTop + descriptionHeight};
  l.yesCaptionLeft = width * 6 / 100;
  l.yesDescription = {l.yesCaptionLeft, l.descriptionTop, l.yesCaptionLeft + l.noDescription.Width(),
                      l.descriptionTop + descriptionHeight};
  l.weightWidth = static_cast<int>(width * 0.15);
  l.yesWeightLeft = l.yesCaptionLeft + captionWidths[0] + 10;
  l.noWeightLeft = l.noCaptionLeft + captionWidths[2] + 10;
  // Centres caption and weight as one group: at width 1000, a caption of 100 and a weight of 150
  // start at 375 and 475.
  l.abstainCaptionLeft = width / 2 - (captionWidths[1] + l.weightWidth) / 2;
  l.abstainWeightLeft = l.abstainCaptionLeft + captionWidths[1];
  return l;
}

std::array<bool, 4> FooterChannelsShown(const std::vector<int>& speakingChannels, int maxShown) {
  std::array<bool, 4> shown{};
  const int most = std::max(1, maxShown);
  int count = 0;
  for (int channel : speakingChannels) {
    if (count >= most) break;
    // Unknown and repeated channels use up none of the limit: 2, 5, 2, 0, 1 with a limit of 2
    // shows channels 2 and 0.
    if (channel < 0 || channel > 3 || shown[channel]) continue;
    shown[channel] = true;
    ++count;
  }
  return shown;
}

FooterLayout LayOutFooterBlocks(int cw, int ch, const std::vector<int>& channels, int w, int nowSpeaksFontHeight,
                                float oneShare, float twoShare, float threeShare) {
  FooterLayout l;
  l.nowSpeaksTop = static_cast<int>(ch * 0.025);
  const int n = static_cast<int>(std::min<std::size_t>(channels.size(), 4));
  if (n == 0) return l;
  if (n == 1) {
    l.blockHeight = static_cast<int>(ch * oneShare);
    l.blocks.push_back({channels[0], {std::max(0, (cw - w) / 2), (ch - l.blockHeight) / 2}, -1});
    return l;
  }
  // The caption's strip is taken off and the rest halved into rows: ch 200 and a font of 25 give t
  // 30 and r 85. A block 42 high then starts at 43 or 128.
  const int t = l.nowSpeaksTop + nowSpeaksFontHeight;
  const int r = (ch - t) / 2;
  auto rowTop = [&](int row, int a) { return (r - a) / 2 + t + row * r - 8; };
  if (n == 2) {
    l.blockHeight = static_cast<int>(r * twoShare);
    for (int k = 0; k < 2; ++k)
      l.blocks.push_back({channels[k], {std::max(0, (cw - w) / 2), rowTop(k, l.blockHeight)}, -1});
    return l;
  }
  l.blockHeight = static_cast<int>(r * threeShare);
  const int c = cw / 2;
  // Negative when the labels are wider than half the footer. With cw 800 and w 500, left blocks
  // are narrowed to 400 so they end where the right column starts.
  const int inset = (c - w) / 2;
  for (int k = 0; k < n; ++k) {
    // Blocks 1 and 2 fill the left column top down, 3 and 4 the right one.
    const bool right = k >= 2;
    const int row = k % 2;
    FooterBlock block{channels[k], {0, rowTop(row, l.blockHeight)}, -1};
    if (right) {
      block.origin.x = c + std::max(0, inset);
    } else if (inset < 0) {
      block.narrowedTo = c;
    } else {
      block.origin.x = inset;
    }
    l.blocks.push_back(block);
  }
  return l;
}

FooterFonts FitFooterFonts(int blockHeight, float sharing, bool nameAndOrganisation) {
  // Both heights are negative, meaning pixels: a block of 100 shared at 0.5 gives the time -50 and
  // the name -50, or -25 when the organisation needs a line too.
  const int b = static_cast<int>(blockHeight * sharing);
  return {nameAndOrganisation ? -(b / 2) : -b, b - blockHeight};
}

namespace {

// The gap between the caption and the first block, and between columns.
constexpr int kFooterGap = 8;

// A block beside the others takes the footer's height but for the room a
// line needs above and below its letters.
int RowBlockHeight(int ch) { return static_cast<int>(ch * 0.85); }

}  // namespace

FooterPlan PlanFooter(const FooterRoom& room, int n) {
  FooterPlan plan;
  if (n <= 0) return plan;
  // Only the block height is wanted here, and it depends on the number of channels, so zeros serve
  // as channel numbers and as width.
  const std::vector<int> channels(static_cast<std::size_t>(std::min(n, 4)), 0);
  const int stacked = LayOutFooterBlocks(room.cw, room.ch, channels, 0, room.nowSpeaksFontHeight, room.oneShare,
                                         room.twoShare, room.threeShare)
                          .blockHeight;
  auto readable = [&](bool sideBySide, bool name, bool organisation) {
    const int a = sideBySide ? RowBlockHeight(room.ch) : stacked;
    const FooterFonts fonts = FitFooterFonts(a, room.sharing, name && organisation);
    // Each try overwrites plan, so the returns below hand back the combination tested last.
    plan = {sideBySide, name, organisation, a, fonts};
    return -fonts.timeHeight >= kLeastFooterTextHeight &&
           (!(name || organisation) || -fonts.nameHeight >= kLeastFooterTextHeight);
  };
  const bool both = room.name && room.organisation;
  // With ch 60, a caption font of 20, two blocks and all shares 0.5, stacked blocks are 9 high and
  // fail. A row block is 51 high, giving name lines of 12 and a time of 26, so the row keeps both
  // fields.
  for (const bool sideBySide : {false, true}) {
    if (readable(sideBySide, room.name, room.organisation)) return plan;
    if (both && readable(sideBySide, true, false)) return plan;
  }
  // No name part that the row can hold readably: the time alone.
  readable(true, false, false);
  return plan;
}

FooterLayout LayOutFooterRow(int cw, int ch, int captionRight, const std::vector<int>& channels, int w,
                             int blockHeight) {
  FooterLayout l;
  l.blockHeight = blockHeight;
  const int n = static_cast<int>(std::min<std::size_t>(channels.size(), 4));
  if (n == 0) return l;
  const int left = captionRight + kFooterGap;
  // With cw 800, captionRight 192 and two blocks, left is 200, column 296 and room 288. Labels 200
  // wide start at 244 and 540; labels 300 wide are narrowed to 288.
  const int column = std::max(0, cw - left - kFooterGap) / n;
  const int room = std::max(0, column - kFooterGap);
  const int top = std::max(0, (ch - blockHeight) / 2);
  for (int k = 0; k < n; ++k) {
    FooterBlock block{channels[k], {left + k * column + std::max(0, (room - w) / 2), top}, -1};
    if (w > room) block.narrowedTo = room;
    l.blocks.push_back(block);
  }
  return l;
}

}  // namespace vandrel
