// The audience display's layout handlers: each places the components of one
// panel over the panel's current size, by the rules of DisplayLayout.h. The
// form places its pages itself (no Qt layouts), so a page that is not shown
// is laid out as well and shows at once in its place.

#include <QImage>
#include <QMouseEvent>
#include <QStackedWidget>

#include <algorithm>
#include <cstdlib>

#include "engine/Regstri.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/os/SettingsBatch.h"
#include "seating/DisplayForm.h"
#include "seating/DisplayLayoutEditor.h"

namespace vandrel {

namespace {

// The height one line of text takes in font.
int LineHeight(const Font& font) {
  // Measuring text needs a canvas, and the canvas an image, so one pixel is enough; nothing is
  // drawn.
  QImage image(1, 1, QImage::Format_RGB32);
  QtCanvas canvas(&image);
  canvas.SetFont(font);
  return canvas.TextExtent("Ag").cy;
}

int LineHeight(TScLabelWidget* label) { return LineHeight(label->Label().GetFont()); }

// Sizes below zero become zero, because callers subtract without checking: in a form 80 high the
// vote notebook's h - 96 is -16 and comes out as 0.
void Place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void Move(QWidget* widget, int left, int top) { widget->move(left, top); }

// The first x past the widget: at x 8 and 100 wide this gives 108, where QRect::right() would give
// 107.
int Right(const QWidget* widget) { return widget->x() + widget->width(); }

// The left margin of the captions the rules place at the panel's edge.
constexpr int kMargin = 8;

}  // namespace

void TDisplayForm::RelayoutPages() { FormResize(); }

// Works from the outside in: pages and panels get their sizes first, since the LayOut methods read
// their panel's current width and height. Calling one before its panel is placed would lay it out
// for the old size.
void TDisplayForm::FormResize() {
  DisplayNotebook->setGeometry(rect());
  for (int i = 0; i < DisplayNotebook->count(); ++i) DisplayNotebook->widget(i)->setGeometry(rect());
  LayOutSpeakerPage();
  LayOutVotePage();
  Place(ShowVoteTimePanel_, 0, 0, width(), height());
  LayOutVoteTime();
  Place(WelcomePanel_, 0, 0, width(), height());
  LayOutWelcome();
  Place(SummaryVoteResultPanel_, 0, 0, width(), height());
  LayOutSummary();
  CenterSeatingPicture();
}

// Stacks header, lists and footer. With h 600, a header of 100 and a footer of 150, the lists run
// from 100 to 450, or to 600 when the footer is hidden; without the header they start at 0.
void TDisplayForm::LayOutSpeakerPage() {
  const int w = width(), h = height();
  int top = 0;
  if (!SpeakerQueueHeaderPanel_->isHidden()) {
    Place(SpeakerQueueHeaderPanel_, 0, 0, w, headerHeight_);
    top = headerHeight_;
  } else {
    // A hidden header takes no room on the page but still gets its size, because
    // LayOutSpeakerHeader divides the panel's height between its two lines either way.
    SpeakerQueueHeaderPanel_->resize(w, headerHeight_);
  }
  const bool footerShown = !SpeakerQueueFooterPanel_->isHidden();
  if (listsShown_) {
    const int bottom = footerShown ? h - footerHeight_ : h;
    Place(SpeakerQueueFooterPanel_, 0, h - footerHeight_, w, footerHeight_);
    Place(SpeakerQueueListPanel_, 0, top, w, bottom - top);
  } else {
    // The footer fills the page below the header.
    Place(SpeakerQueueFooterPanel_, 0, top, w, std::max(32, h - top));
  }
  LayOutSpeakerHeader();
  LayOutLists();
  LayOutFooter();
}

void TDisplayForm::LayOutSpeakerHeader() {
  TScPanel* panel = SpeakerQueueHeaderPanel_;
  // Both captions go to the margin first because Right() below reads their x as well as their
  // width. Their final tops follow from the result.
  Move(MatterLabelCaption_, kMargin, 0);
  Move(QueueHeaderLabel1_, kMargin, 0);
  const SpeakerHeaderLayout l = vandrel::LayOutSpeakerHeader(
      panel->width(), panel->height(), MatterLabelCaption_->height(), QueueHeaderLabel1_->height(),
      Right(MatterLabelCaption_), Right(QueueHeaderLabel1_), QueueHeaderLabel2_->width());
  Move(MatterLabelCaption_, kMargin, l.matterTop);
  Move(MatterLabel_, l.matterLeft, l.matterTop);
  Move(QueueHeaderLabel1_, kMargin, l.queueTop);
  Move(NumberOfSpeakersInQueueLabel_, l.speakerCountLeft, l.queueTop);
  Move(QueueHeaderLabel2_, l.replyCaptionLeft, l.queueTop);
  Move(NumberOfReplicatesLabel_, l.replyCountLeft, l.queueTop);
}

void TDisplayForm::LayOutLists() {
  const int w = SpeakerQueueListPanel_->width(), h = SpeakerQueueListPanel_->height();
  const bool replies = !ReplyListTable_->isHidden();
  // With an odd width the reply grid takes the extra pixel: 801 splits into 400 and 401.
  const int speakerWidth = replies ? w / 2 : w;
  // A grid that changes its size keeps its columns' current widths for the
  // next start first (the operator may have dragged them).
  const QSize speakerBefore = SpeakerListTable_->size(), replyBefore = ReplyListTable_->size();
  Place(SpeakerListTable_, 0, 0, speakerWidth, h);
  if (replies) Place(ReplyListTable_, speakerWidth, 0, w - speakerWidth, h);
  if (SpeakerListTable_->size() != speakerBefore) StoreGridColumnWidths(*SpeakerListTable_, "DisplaySLColumnWidth_");
  if (ReplyListTable_->size() != replyBefore) StoreGridColumnWidths(*ReplyListTable_, "DisplayRLColumnWidth_");
  // Runs after the storing above; the other way round, stored widths would replace dragged ones
  // before those were saved.
  SetGridColumnWidths(*SpeakerListTable_, "DisplaySLColumnWidth_");
  SetGridColumnWidths(*ReplyListTable_, "DisplayRLColumnWidth_");
}

// Automatic widths follow the grid's width; otherwise column n reads the key made of the prefix
// and n, counted from 0, such as DisplaySLColumnWidth_0. Without a settings registry each column
// gets 50.
void TDisplayForm::SetGridColumnWidths(TScDBGridWidget& grid, const char* storedPrefix) {
  const int columns = static_cast<int>(grid.State().Columns().size());
  std::vector<int> widths;
  if (automaticColumnWidth_) {
    widths = AutomaticColumnWidths(grid.width(), columns);
  } else {
    for (int n = 0; n < columns; ++n)
      widths.push_back(SettingsRegistry ? ReadRegistryInteger(storedPrefix + std::to_string(n), 50) : 50);
  }
  grid.State().SetColumnWidths(widths);
}

// Writes the keys SetGridColumnWidths reads, so both calls for a grid must pass the same prefix.
// Does nothing without a settings registry.
void TDisplayForm::StoreGridColumnWidths(TScDBGridWidget& grid, const char* storedPrefix) {
  if (!SettingsRegistry) return;
  SettingsStore& store = OpenedSettingsRegistry();
  SettingsBatch batch(store);
  const std::vector<int> widths = grid.State().ColumnWidths();
  for (std::size_t n = 0; n < widths.size(); ++n) store.WriteInteger(storedPrefix + std::to_string(n), widths[n]);
  batch.Commit();
}

// Mode 0 shows one line of speakers; other modes give up to four channels a block. The blocks need
// a fixed order of steps: choose the channels, plan the fonts from their number, set the fonts,
// measure the labels, compute the origins, move the labels. Measuring earlier would use the widths
// of the old fonts.
void TDisplayForm::LayOutFooter() {
  TScPanel* panel = SpeakerQueueFooterPanel_;
  const int cw = panel->width(), ch = panel->height();
  if (FooterShowSpeakerMode == 0) {
    Move(NowSpeaksLabel_, kMargin, static_cast<int>(ch * 0.15));
    for (int c = 0; c < 4; ++c)
      for (TScLabelWidget* label : {CurrentSpeaker_[c], CurrentOrganisation_[c], CurrentSpeakerTime_[c]}) label->hide();
    // The line starts 8 after the caption and ends 16 before the footer's right edge: with cw 800
    // and left 200 it is 584 wide and ends at 784.
    const int left = Right(NowSpeaksLabel_) + 8;
    const int height = LineHeight(CurrentSpeakersLabel_);
    Place(CurrentSpeakersLabel_, left, (ch - height) / 2, cw - left - 16, height);
    CurrentSpeakersLabel_->show();
    return;
  }
  CurrentSpeakersLabel_->hide();
  // While the layout editor is open its flags stand; otherwise the speaking
  // channels in the order their microphones went on.
  if (ConfigureMainDisplayForm == nullptr)
    FooterChannelShown = FooterChannelsShown(host_.SpeakingChannels(), host_.MaxShownFooterSpeakers());
  // Holds the channels by ascending number, not by speaking order. A flagged channel with an empty
  // name gets no block, so there can be fewer blocks than flags.
  std::vector<int> shown;
  for (int c = 0; c < 4; ++c) {
    if (FooterChannelShown[c] && !CurrentSpeaker_[c]->Label().Caption().empty()) {
      shown.push_back(c);
    } else {
      for (TScLabelWidget* label : {CurrentSpeaker_[c], CurrentOrganisation_[c], CurrentSpeakerTime_[c]}) label->hide();
    }
  }
  const int nowSpeaksHeight = std::abs(NowSpeaksLabel_->Label().GetFont().height);
  // The plan first (how the blocks lie, the fields the hall can read, the
  // fonts), then the blocks placed by the widest fitted label.
  const FooterRoom room{cw,
                        ch,
                        nowSpeaksHeight,
                        oneShare_,
                        twoShare_,
                        threeShare_,
                        sharing_,
                        FooterShowSpeakerCountersWithName,
                        FooterShowSpeakerCountersWithOrganisation};
  const FooterPlan plan = PlanFooter(room, static_cast<int>(shown.size()));
  const bool name = plan.name, organisation = plan.organisation;
  // The 0.025 for stacked blocks has to agree with nowSpeaksTop in LayOutFooterBlocks, which
  // starts the rows of two or more blocks below the caption.
  if (plan.sideBySide)
    Move(NowSpeaksLabel_, kMargin, std::max(0, (ch - NowSpeaksLabel_->height()) / 2));
  else
    Move(NowSpeaksLabel_, kMargin, static_cast<int>(ch * 0.025));
  int widest = 0;
  for (int c : shown) {
    for (TScLabelWidget* label : {CurrentSpeaker_[c], CurrentOrganisation_[c], CurrentSpeakerTime_[c]}) {
      Font font = label->Label().GetFont();
      font.height = label == CurrentSpeakerTime_[c] ? plan.fonts.timeHeight : plan.fonts.nameHeight;
      // An earlier pass may have switched auto-sizing off to narrow the label. It goes back on
      // here so that the widths read below are those of the full text.
      label->Label().SetAutoSize(true);
      label->Label().SetFont(font);
    }
    widest = std::max(widest, CurrentSpeakerTime_[c]->width());
    // Stacked blocks are placed by their names and times; a block beside the
    // others keeps to its column with the lines it shows.
    if (!plan.sideBySide || name) widest = std::max(widest, CurrentSpeaker_[c]->width());
    if (plan.sideBySide && organisation) widest = std::max(widest, CurrentOrganisation_[c]->width());
  }
  // One width serves all blocks, so their labels line up whatever the length of each name. The row
  // also needs the caption's right edge, which is settled because the caption was moved above.
  const FooterLayout l =
      plan.sideBySide ? LayOutFooterRow(cw, ch, Right(NowSpeaksLabel_), shown, widest, plan.blockHeight)
                      : LayOutFooterBlocks(cw, ch, shown, widest, nowSpeaksHeight, oneShare_, twoShare_, threeShare_);
  for (const FooterBlock& block : l.blocks) {
    const int c = block.channel;
    TScLabelWidget* nameLabel = CurrentSpeaker_[c];
    TScLabelWidget* organisationLabel = CurrentOrganisation_[c];
    TScLabelWidget* timeLabel = CurrentSpeakerTime_[c];
    const int x = block.origin.x;
    int y = block.origin.y;
    if (plan.sideBySide) {
      // Centred in the footer by the lines it shows.
      const int lines =
          (name ? nameLabel->height() : 0) + (organisation ? organisationLabel->height() : 0) + timeLabel->height();
      // The labels' real heights replace the planned top: with ch 100 and lines adding up to 60, y
      // becomes 20. Lines taller than the footer start at 0.
      y = std::max(0, (ch - lines) / 2);
    }
    // Name and organisation on two lines when both are shown, else the one
    // shown on one.
    auto placeNameParts = [&] {
      // y is captured by reference and moves down past the visible lines, so a time label placed
      // afterwards follows directly below them.
      Move(nameLabel, x, y);
      Move(organisationLabel, x, y);
      if (name && organisation) {
        Move(organisationLabel, x, y + nameLabel->height());
        y += nameLabel->height() + organisationLabel->height();
      } else if (name || organisation) {
        y += (name ? nameLabel : organisationLabel)->height();
      }
    };
    // sharing_ is the name part's portion of the block height, and the larger portion goes on top:
    // at 0.4 the time comes first, at 0.5 the names do.
    if (sharing_ >= 0.5f) {
      placeNameParts();
      Move(timeLabel, x, y);
    } else {
      Move(timeLabel, x, y);
      y += timeLabel->height();
      placeNameParts();
    }
    if (block.narrowedTo >= 0)
      for (TScLabelWidget* label : {nameLabel, organisationLabel, timeLabel}) {
        // Auto-sizing goes off before the resize, so that the label keeps the narrowed width
        // instead of its text's.
        label->Label().SetAutoSize(false);
        label->resize(block.narrowedTo, label->height());
      }
    // Visibility follows the plan, not the two settings, since the plan may have dropped a field
    // for want of height.
    nameLabel->setVisible(name);
    organisationLabel->setVisible(organisation);
    timeLabel->show();
  }
}

// The header bands take 38 and 58 pixels and the notebook starts at their sum, 96, so a change to
// one band must reach the other numbers too. The page rectangle starts at 0, 0 because child
// widgets count from their parent.
void TDisplayForm::LayOutVotePage() {
  const int w = width(), h = height();
  Place(VoteResultHeaderPanel1_, 0, 0, w, 38);
  Place(VoteResultHeaderPanel2_, 0, 38, w, 58);
  Place(VoteNotebook, 0, 96, w, h - 96);
  const QRect pageRect(0, 0, w, std::max(0, h - 96));
  for (int i = 0; i < VoteNotebook->count(); ++i) VoteNotebook->widget(i)->setGeometry(pageRect);
  for (TScPanel* panel : {Panel1_, BarGraphVotePanel_, Panel5_}) panel->setGeometry(pageRect);
  VoteResultTablePaintBox_->setGeometry(pageRect);
  VoteResultSeatingPaintBox_->setGeometry(pageRect);
  LayOutVoteHeader1();
  LayOutVoteHeader2();
  // Must follow LayOutVoteHeader2, which sets the x of YesVoteHeaderLabel_ that the bar graph's
  // total line is placed from.
  LayOutBarGraph();
}

void TDisplayForm::LayOutVoteHeader1() {
  TScPanel* panel = VoteResultHeaderPanel1_;
  const int labelHeight = VoteHeaderLabel5_->height();
  const VoteHeader1Layout l =
      vandrel::LayOutVoteHeader1(panel->width(), panel->height(), labelHeight, kMargin + VoteHeaderLabel5_->width(),
                                 VoteHeaderLabel6_->width(), VoteTimeLeftLabel_->width());
  Move(VoteHeaderLabel5_, kMargin, l.top);
  Place(VoteHeaderVoteMatterLabel_, l.matterLeft, l.top, l.matterWidth, LineHeight(VoteHeaderVoteMatterLabel_));
  Move(VoteHeaderLabel6_, l.timeCaptionLeft, l.top);
  Move(VoteTimeLeftLabel_, l.timeLeft, l.top);
}

void TDisplayForm::LayOutVoteHeader2() {
  TScPanel* panel = VoteResultHeaderPanel2_;
  const int d = LineHeight(VoteHeaderYesVoteDescription_);
  // The widths go in the order yes, abstain, no, which the function reads by index; swapping two
  // would shift the weights away from their captions.
  const VoteHeader2Layout l = vandrel::LayOutVoteHeader2(
      panel->width(), panel->height(), d,
      {YesVoteHeaderLabel_->width(), AbstainVoteHeaderLabel_->width(), NoVoteHeaderLabel_->width()});
  auto placeRect = [](QWidget* widget, const Rect& r) { Place(widget, r.left, r.top, r.Width(), r.Height()); };
  placeRect(VoteHeaderYesVoteDescription_, l.yesDescription);
  placeRect(VoteHeaderNoVoteDescription_, l.noDescription);
  const int weightHeight = LineHeight(VoteHeaderYesVoteWeightLabel_);
  Move(YesVoteHeaderLabel_, l.yesCaptionLeft, l.captionTop);
  Place(VoteHeaderYesVoteWeightLabel_, l.yesWeightLeft, l.captionTop, l.weightWidth, weightHeight);
  Move(AbstainVoteHeaderLabel_, l.abstainCaptionLeft, l.captionTop);
  Place(VoteHeaderAbstainVoteWeightLabel_, l.abstainWeightLeft, l.captionTop, l.weightWidth, weightHeight);
  Move(NoVoteHeaderLabel_, l.noCaptionLeft, l.captionTop);
  Place(VoteHeaderNoVoteWeightLabel_, l.noWeightLeft, l.captionTop, l.weightWidth, weightHeight);
}

void TDisplayForm::LayOutBarGraph() {
  TScPanel* panel = BarGraphVotePanel_;
  const BarGraphLayout l = vandrel::LayOutBarGraph(panel->width(), panel->height(), YesVoteHeaderLabel_->x(),
                                                   TotalVoteWeightLabelHeader_->width());
  TScMeterWidget* meters[3] = {YesVoteScMeter_, AbstainVoteScMeter_, NoVoteScMeter_};
  for (int i = 0; i < 3; ++i)
    Place(meters[i], l.meters[i].left, l.meters[i].top, l.meters[i].Width(), l.meters[i].Height());
  Move(TotalVoteWeightLabelHeader_, l.totalHeader.x, l.totalHeader.y);
  Move(TotalVoteWeightLabel_, l.total.x, l.total.y);
}

void TDisplayForm::LayOutVoteTime() {
  TScPanel* panel = ShowVoteTimePanel_;
  const VoteTimeLayout l = vandrel::LayOutVoteTime(panel->width(), panel->height(),
                                                   {VoteShowTimeTimeLabel_->width(), VoteShowTimeTimeLabel_->height()});
  Move(VoteShowTimeTimeLabel_, l.time.x, l.time.y);
  Move(VoteShowTimeCaptionLabel_, l.caption.x, l.caption.y);
}

void TDisplayForm::LayOutWelcome() {
  TScPanel* panel = WelcomePanel_;
  const WelcomeLayout l = vandrel::LayOutWelcome(panel->width(), panel->height());
  Place(GreetingsImage_, 0, 0, panel->width(), l.pictureHeight);
  Place(WelcomeLabel_, l.label.left, l.label.top, l.label.Width(), l.label.Height());
}

void TDisplayForm::LayOutSummary() {
  TScPanel* panel = SummaryVoteResultPanel_;
  std::array<int, 4> widths{};
  // All four widths are gathered first, since the widest caption fixes the x of the result column.
  for (int i = 0; i < 4; ++i) widths[i] = SummaryCaption_[i]->width();
  const SummaryLayout l = vandrel::LayOutSummary(panel->width(), panel->height(), widths);
  for (int i = 0; i < 4; ++i) {
    Move(SummaryCaption_[i], l.captions[i].x, l.captions[i].y);
    Move(SummaryResult_[i], l.results[i].x, l.results[i].y);
  }
}

// ---- Dragging the header and footer ----

bool TDisplayForm::eventFilter(QObject* watched, QEvent* event) {
  const bool header = watched == SpeakerQueueHeaderPanel_;
  if (!header && watched != SpeakerQueueFooterPanel_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Only with the layout editor open.
      if (ConfigureMainDisplayForm != nullptr)
        DragStartY = static_cast<int>(static_cast<QMouseEvent*>(event)->globalPosition().y());
      return false;
    case QEvent::MouseMove:
      // The editor is tested again because it may have closed since the press, and Drag calls into
      // it without a test.
      if (DragStartY >= 0 && ConfigureMainDisplayForm != nullptr) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Screen coordinates are used because the footer's top moves during the drag, which would
        // shift a position measured within the panel.
        Drag(static_cast<int>(mouse->globalPosition().y()), mouse->modifiers(), header);
      }
      return false;
    case QEvent::MouseButtonRelease: DragStartY = -1; return false;
    default: return false;
  }
}

// The footer's bottom edge is fixed, so it grows as the mouse goes up, hence the minus: from 100,
// a move of 10 upward gives 110, or 105 with Shift. Heights stop at 65 for the header and 32 for
// the footer.
void TDisplayForm::Drag(int y, Qt::KeyboardModifiers modifiers, bool header) {
  const int d = DragStep(y - DragStartY, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
  if (header)
    headerHeight_ = std::max(65, headerHeight_ + d);
  else
    footerHeight_ = std::max(32, footerHeight_ - d);
  // The next move is measured from here; keeping the first position would add the whole distance
  // again at each move.
  DragStartY = y;
  // The layout comes before the report, because the editor is told the height read back from the
  // panel.
  FormResize();
  if (header)
    ConfigureMainDisplayForm->HeaderHeightChanged(SpeakerQueueHeaderPanel_->height());
  else
    ConfigureMainDisplayForm->FooterHeightChanged(SpeakerQueueFooterPanel_->height());
}

}  // namespace vandrel
