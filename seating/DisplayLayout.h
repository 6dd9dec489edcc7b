#pragma once

// The audience display's layout rules as pure functions over the sizes of
// its panels and labels, so the window only places what they compute. All
// halvings truncate toward zero.

#include <array>
#include <optional>
#include <vector>

#include "platform/canvas/Canvas.h"

namespace vandrel {

// The display's pages and the vote notebook's pages a vote view shows.
enum DisplayPage {
  kSpeakerQueuePage = 0,
  kVoteResultPage = 1,
  kVoteResultTimePage = 2,
  kWelcomePage = 3,
  kVoteResultSummaryPage = 4
};
struct VoteViewPages {
  int displayPage = kVoteResultPage;
  int voteNotebookPage = -1;  // -1: the vote notebook keeps its page
};
// Views 0 table, 1 bar graph, 2 vote time, 3 summary, 4 seating picture;
// any other value: none.
std::optional<VoteViewPages> PagesOfVoteView(int view);

// The reply count, its caption and the reply grid show only while replies go
// to the reply list (ReplyFunction 0); the grid also needs ShowReplyList.
struct ReplyParts {
  bool countShown = false;
  bool gridShown = false;
};
ReplyParts ReplyPartsShown(int replyFunction, bool showReplyList);

// Speaker-list header: label heights h1 (matter caption) and h2 (queue
// caption), the matter caption's and the first queue caption's widths.
struct SpeakerHeaderLayout {
  int matterTop = 0, matterLeft = 0;  // MatterLabel (the caption at left 0 of its band)
  int queueTop = 0;
  int speakerCountLeft = 0, replyCaptionLeft = 0, replyCountLeft = 0;
};
SpeakerHeaderLayout LayOutSpeakerHeader(int width, int height, int h1, int h2, int matterCaptionRight,
                                        int queueCaption1Right, int replyCaptionWidth);

// Column widths of a list grid sized automatically: 35 for the seat column,
// the rest shared.
std::vector<int> AutomaticColumnWidths(int gridWidth, int columns);

// Welcome page: picture height, text box.
struct WelcomeLayout {
  int pictureHeight = 0;
  Rect label;
};
WelcomeLayout LayOutWelcome(int width, int height);

// The change a drag step makes: halved with Shift, doubled with Ctrl.
int DragStep(int dy, bool shift, bool ctrl);

// Bar graph: the Yes, Abstain and No meters and the total weight texts.
struct BarGraphLayout {
  std::array<Rect, 3> meters;  // yes, abstain, no
  Point totalHeader, total;
};
BarGraphLayout LayOutBarGraph(int width, int height, int yesCaptionLeft, int totalHeaderWidth);

// Vote summary: the captions' and results' positions (yes, no, abstain,
// absent).
struct SummaryLayout {
  std::array<Point, 4> captions, results;
};
SummaryLayout LayOutSummary(int width, int height, const std::array<int, 4>& captionWidths);

// Vote time: the caption placed from the centred time label.
struct VoteTimeLayout {
  Point time, caption;
};
VoteTimeLayout LayOutVoteTime(int width, int height, Size timeLabel);

// Upper vote header: label widths, the caption's height.
struct VoteHeader1Layout {
  int top = 0;
  int matterLeft = 0, matterWidth = 0, timeCaptionLeft = 0, timeLeft = 0;
};
VoteHeader1Layout LayOutVoteHeader1(int width, int height, int labelHeight, int matterCaptionWidth,
                                    int timeCaptionWidth, int timeWidth);

// Lower vote header: descriptions' and captions' tops, the lefts of the
// yes, abstain and no captions and weights.
struct VoteHeader2Layout {
  int descriptionTop = 0, captionTop = 0;
  Rect yesDescription, noDescription;
  int yesCaptionLeft = 0, yesWeightLeft = 0, abstainCaptionLeft = 0, abstainWeightLeft = 0, noCaptionLeft = 0,
      noWeightLeft = 0, weightWidth = 0;
};
VoteHeader2Layout LayOutVoteHeader2(int width, int height, int descriptionHeight,
                                    const std::array<int, 3>& captionWidths);

// Footer blocks in modes 1 to 3: which channels (one, two, three, platform)
// get a block, from the speaking channels in the order their microphones went
// on; at least one while anyone speaks.
std::array<bool, 4> FooterChannelsShown(const std::vector<int>& speakingChannels, int maxShown);

struct FooterBlock {
  int channel = 0;      // 0..3
  Point origin;         // the block's top-left
  int narrowedTo = -1;  // labels narrowed to this width, -1 not narrowed
};
struct FooterLayout {
  int nowSpeaksTop = 0;
  int blockHeight = 0;
  std::vector<FooterBlock> blocks;
};
// The footer of height ch and width cw for the channels shown (in channel
// order, only those with a name), w the widest fitted label, nowSpeaksBottom
// the bottom of the caption's font.
FooterLayout LayOutFooterBlocks(int cw, int ch, const std::vector<int>& channels, int w, int nowSpeaksFontHeight,
                                float oneShare, float twoShare, float threeShare);

// Font pixel heights of a block of height a: name (and organisation) and time.
struct FooterFonts {
  int nameHeight = 0;  // a font height (negative: pixels)
  int timeHeight = 0;
};
FooterFonts FitFooterFonts(int blockHeight, float sharing, bool nameAndOrganisation);

// The least pixel height of a footer text the hall can read. A block whose
// fonts would come out smaller is laid out otherwise, or shows fewer fields.
inline constexpr int kLeastFooterTextHeight = 11;

// How the footer's speaker blocks lie and what they show.
struct FooterRoom {
  int cw = 0, ch = 0;           // the footer's client size
  int nowSpeaksFontHeight = 0;  // the caption's font, in pixels
  float oneShare = 0.5f, twoShare = 0.5f, threeShare = 0.5f, sharing = 0.5f;
  bool name = true, organisation = true;  // the fields asked for
};
struct FooterPlan {
  // Blocks in one row right of the caption, each as high as the footer
  // allows; otherwise stacked as LayOutFooterBlocks lays them out.
  bool sideBySide = false;
  bool name = false, organisation = false;  // the fields shown; the time always
  int blockHeight = 0;
  FooterFonts fonts;
};
// The plan for n blocks: the stacked blocks with every field asked for
// where each text is at least kLeastFooterTextHeight high; else stacked
// without the organisation; else side by side with every field, without the
// organisation, and at last the time alone.
FooterPlan PlanFooter(const FooterRoom& room, int n);
// The blocks side by side: the room right of captionRight split into one
// column per block, each block centred in its column by w, the widest fitted
// label, and narrowed to its column where w is wider.
FooterLayout LayOutFooterRow(int cw, int ch, int captionRight, const std::vector<int>& channels, int w,
                             int blockHeight);

}  // namespace vandrel
