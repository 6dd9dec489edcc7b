#pragma once

// The audience display: a second top-level window without owner, for the
// projector. The console creates one and drives it through these operations;
// it has no controls of its own for the operator. Its components carry the
// names the main window, the layout editor and the automation seam know them
// by (objectName); the layout handlers live in DisplayFormLayout.cpp. What it
// shows of the meeting is its AudienceDisplay state, which it draws into its
// labels as each value changes.

#include <QListWidget>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"  // completes the grid widget's editor
#include "controls/ScLabel.h"
#include "controls/ScMeterWidget.h"
#include "controls/ScPanelWidget.h"
#include "seating/AudienceDisplay.h"
#include "seating/DisplayLayout.h"
#include "seating/DisplayPaintBox.h"
#include "seating/DisplaySettings.h"
#include "seating/GreetingPicture.h"
#include "seating/SeatingHost.h"
#include "seating/SeatingPicture.h"
#include "seating/VoteResultTable.h"

class QStackedWidget;

namespace vandrel {

class DataSource;
class TDM2;

// The greeting picture on the welcome page, drawn at its own size and
// centred (a transparent bitmap leaves out its bottom-left pixel's colour).
class GreetingImage : public QWidget {
 public:
  GreetingImage(QWidget* parent, const GreetingPicture& greeting);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const GreetingPicture& greeting_;
};

class TDisplayForm : public QWidget, public AudienceDisplay {
 public:
  // Builds the pages on the welcome page with the captions of the string
  // table; with the program's settings open it also comes back to its stored
  // place and loads and applies the five pages. It then asks the host to
  // reset the conference state and shows itself when the host says the
  // display was open at the last close (and not kept for vote mode only).
  explicit TDisplayForm(SeatingHost& host);
  ~TDisplayForm() override;

  // The least size of the window, where the screen holds it.
  static constexpr QSize kLeastSize{550, 350};

  // ---- Pages ----
  // Views 0 table, 1 bar graph, 2 vote time, 3 summary, 4 seating picture;
  // any other value changes nothing.
  void SelectVoteResultView(int view) override;
  void ShowPage(int page) override;
  // The vote notebook's page: 0 result table, 1 bar graph, 2 seating picture.
  void ShowVotePage(int page);
  int CurrentPage() const;
  int VoteNotebookPage() const;

  // ---- Speaker-list page ----
  // The grids show these lists (the run-time module's speaker and reply
  // lists); columns SeatNumber, DelegateName, DelegateOrganisation,
  // DelegateFunction.
  void SetListSources(DataSource* speakers, DataSource* replies);
  // The layout editor's preview: the grids show the lists given instead of
  // their own until called with null, which gives them their own back.
  void PreviewListSources(DataSource* speakers, DataSource* replies);
  // The reply count and grid by the host's reply function (run on every
  // show, and by the settings dialog after it changed settings).
  void FormShow();
  // The footer anew after the main window changed a speaker label.
  void SpeakerQueueFooterPanelResize() { LayOutFooter(); }
  void ChannelsChanged() override { LayOutFooter(); }
  std::int32_t SpeakingTimeMode() const override { return FooterShowSpeakerMode; }
  void ReplySettingsChanged() override { FormShow(); }
  // Footer speaker blocks per channel (one, two, three, platform). While the
  // layout editor is open they stay as the editor set them.
  std::array<bool, 4> FooterChannelShown{};
  // Every page's layout, as after a settings apply.
  void RelayoutPages();
  // The mouse on the header or footer: with the layout editor open a press
  // starts a drag, each move resizes by the distance (halved with Shift,
  // doubled with Ctrl) and a release ends it. -1: no drag.
  int DragStartY = -1;

  // ---- Vote pages ----
  // The result table's settings and the colours its indicators take.
  votetableproperty VoteTable;
  VoteColors VoteResultColors() const;
  // Called after each table paint: true when rows were left without a cell.
  std::function<void(bool)> OnVoteTableOverflow;

  // One progress report: the rows of SeatInformation in seat order. The table
  // redraws the result parts of rows marked updated; the seating picture
  // colours every present voter. Returns the rows the table drew, whose mark
  // the caller clears where the row still holds the drawn result.
  std::vector<std::size_t> ShowVoteProgress(const std::vector<VoteTableRow>& rows) override;
  // The totals shown (ShowVoteTotals: the weights, total, absentees and
  // meters of a progress report, also the reset's zeros, into the vote
  // header, the bar graph and the summary).
  const VoteTotalsView& VoteTotals() const { return Shown().totals; }
  // The agenda's current matter with what yes and no mean for it.
  void ShowMatter(const QString& matter, const QString& yesDescription, const QString& noDescription) {
    SetMatter(matter, yesDescription, noDescription);
  }

  // The whole table again (settings changed, a new vote).
  void RepaintVoteTable(const std::vector<VoteTableRow>& rows) override;

  // ---- Seating picture (vote mode) ----
  // Vote-mode start: with a view chosen (selectedView not 0) that the
  // seating module finds, its background and seats become the picture.
  // False (the picture stays empty) otherwise.
  bool StartSeatingVote(TDM2& seats, std::int32_t selectedView) override;
  // A vote reset: every present voter's symbol goes dark.
  void ResetSeatingVote(const std::vector<VoteTableRow>& rows) override;
  // Vote-mode end: the picture is thrown away.
  void EndSeatingVote() override;
  SeatingPicture& Seating() { return seating_; }
  void CenterSeatingPicture();
  void BlinkTick() override;

  // ---- Settings of the five pages ----
  // load: from the settings, writing missing defaults; apply: to the
  // controls, and stored as well unless previewOnly; get: what the controls
  // show now, dragged heights included.
  conferenceproperty LoadConferenceProperty();
  void ApplyConferenceProperty(bool previewOnly, conferenceproperty property);
  conferenceproperty GetConferenceProperty() const;
  voteheaderproperty LoadVoteHeaderProperty() { return ReadVoteHeaderProperty(); }
  void ApplyVoteHeaderProperty(bool previewOnly, const voteheaderproperty& property);
  voteheaderproperty GetVoteHeaderProperty() const;
  votetimeproperty LoadVoteTimeProperty() { return ReadVoteTimeProperty(); }
  void ApplyVoteTimeProperty(bool previewOnly, const votetimeproperty& property);
  votetimeproperty GetVoteTimeProperty() const;
  welcomeproperty LoadWelcomeProperty() { return ReadWelcomeProperty(); }
  void ApplyWelcomeProperty(bool previewOnly, const welcomeproperty& property);
  welcomeproperty GetWelcomeProperty() const;
  votesummaryproperty LoadVoteSummaryProperty() { return ReadVoteSummaryProperty(); }
  void ApplyVoteSummaryProperty(bool previewOnly, const votesummaryproperty& property);
  votesummaryproperty GetVoteSummaryProperty() const;
  // Loads and applies (preview only) all five pages, as at creation.
  void LoadAndApplySettings();
  // The speaker-list page's panels as shown.
  bool ListsShown() const { return listsShown_; }
  int HeaderHeight() const;
  int FooterHeight() const;

  // The display's copies of the footer settings.
  std::int32_t FooterShowSpeakerMode = 0;
  bool FooterShowSpeakerCountersWithName = true;
  bool FooterShowSpeakerCountersWithOrganisation = true;

  // ---- Window ----
  // The window's place on the projector's screen: read from the settings
  // (the current geometry as defaults) and written back on every hide.
  void RestoreGeometry();
  void StoreGeometry() const;
  // Puts the window on a present screen as it is shown: its stored place, or
  // one that leaves the operator's window and controls clear.
  void PlaceOnScreen();
  // Where the window covers neither the operator's window nor, where it
  // must cover that, the operator's controls; where it cannot, where the
  // operator's window hides the least of it.
  void PlaceClearOfOperator();
  // In front, or behind the operator's window where the program showed it
  // over the operator's controls.
  void StackForOperator();

  // ---- Welcome page ----
  // The welcome page's picture fields (the display's copies) and the picture
  // shown; loads the welcome (true) or goodbye picture, the default beside
  // the program when none is set or a set one has gone.
  welcomeproperty WelcomeCopies;
  bool ShowGreetingImage(bool welcome);
  bool ShowGreeting(bool welcome) override { return ShowGreetingImage(welcome); }

  // ---- The window as the console drives it ----
  void ShowDisplay(DisplayOpener opener) override;
  void HideDisplay() override { hide(); }
  bool DisplayShown() const override { return isVisible(); }
  const GreetingPicture& Greeting() const { return greeting_; }

  // ---- Components, by the names they carry ----
  TScPanel& SpeakerQueueHeaderPanel() { return *SpeakerQueueHeaderPanel_; }
  TScLabelWidget& MatterLabelCaption() { return *MatterLabelCaption_; }
  TScLabelWidget& MatterLabel() { return *MatterLabel_; }
  TScLabelWidget& QueueHeaderLabel1() { return *QueueHeaderLabel1_; }
  TScLabelWidget& NumberOfSpeakersInQueueLabel() { return *NumberOfSpeakersInQueueLabel_; }
  TScLabelWidget& QueueHeaderLabel2() { return *QueueHeaderLabel2_; }
  TScLabelWidget& NumberOfReplicatesLabel() { return *NumberOfReplicatesLabel_; }
  TScPanel& SpeakerQueueListPanel() { return *SpeakerQueueListPanel_; }
  TScDBGridWidget& SpeakerListTable() { return *SpeakerListTable_; }
  TScDBGridWidget& ReplyListTable() { return *ReplyListTable_; }
  TScPanel& SpeakerQueueFooterPanel() { return *SpeakerQueueFooterPanel_; }
  TScLabelWidget& NowSpeaksLabel() { return *NowSpeaksLabel_; }
  TScLabelWidget& CurrentSpeakersLabel() { return *CurrentSpeakersLabel_; }
  // Channel 0 one, 1 two, 2 three, 3 the platform.
  TScLabelWidget& CurrentSpeakerLabel(int channel) { return *CurrentSpeaker_.at(channel); }
  TScLabelWidget& CurrentOrganisationLabel(int channel) { return *CurrentOrganisation_.at(channel); }
  TScLabelWidget& CurrentSpeakerTimeLabel(int channel) { return *CurrentSpeakerTime_.at(channel); }

  TScPanel& VoteResultHeaderPanel1() { return *VoteResultHeaderPanel1_; }
  TScLabelWidget& VoteHeaderLabel5() { return *VoteHeaderLabel5_; }
  TScLabelWidget& VoteHeaderVoteMatterLabel() { return *VoteHeaderVoteMatterLabel_; }
  TScLabelWidget& VoteHeaderLabel6() { return *VoteHeaderLabel6_; }
  TScLabelWidget& VoteTimeLeftLabel() { return *VoteTimeLeftLabel_; }
  TScPanel& VoteResultHeaderPanel2() { return *VoteResultHeaderPanel2_; }
  TScLabelWidget& VoteHeaderYesVoteDescription() { return *VoteHeaderYesVoteDescription_; }
  TScLabelWidget& VoteHeaderNoVoteDescription() { return *VoteHeaderNoVoteDescription_; }
  TScLabelWidget& YesVoteHeaderLabel() { return *YesVoteHeaderLabel_; }
  TScLabelWidget& VoteHeaderYesVoteWeightLabel() { return *VoteHeaderYesVoteWeightLabel_; }
  TScLabelWidget& AbstainVoteHeaderLabel() { return *AbstainVoteHeaderLabel_; }
  TScLabelWidget& VoteHeaderAbstainVoteWeightLabel() { return *VoteHeaderAbstainVoteWeightLabel_; }
  TScLabelWidget& NoVoteHeaderLabel() { return *NoVoteHeaderLabel_; }
  TScLabelWidget& VoteHeaderNoVoteWeightLabel() { return *VoteHeaderNoVoteWeightLabel_; }
  TScPanel& BarGraphVotePanel() { return *BarGraphVotePanel_; }
  TScMeterWidget& YesVoteScMeter() { return *YesVoteScMeter_; }
  TScMeterWidget& AbstainVoteScMeter() { return *AbstainVoteScMeter_; }
  TScMeterWidget& NoVoteScMeter() { return *NoVoteScMeter_; }
  TScLabelWidget& TotalVoteWeightLabelHeader() { return *TotalVoteWeightLabelHeader_; }
  TScLabelWidget& TotalVoteWeightLabel() { return *TotalVoteWeightLabel_; }
  DisplayPaintBox& VoteResultTablePaintBox() { return *VoteResultTablePaintBox_; }
  DisplayPaintBox& VoteResultSeatingPaintBox() { return *VoteResultSeatingPaintBox_; }

  TScPanel& ShowVoteTimePanel() { return *ShowVoteTimePanel_; }
  TScLabelWidget& VoteShowTimeCaptionLabel() { return *VoteShowTimeCaptionLabel_; }
  TScLabelWidget& VoteShowTimeTimeLabel() { return *VoteShowTimeTimeLabel_; }

  TScPanel& WelcomePanel() { return *WelcomePanel_; }
  QWidget& GreetingsImage() { return *GreetingsImage_; }
  // The line of text under the greeting picture (roll call, seat call-out).
  TScLabelWidget& WelcomeLabel() { return *WelcomeLabel_; }

  TScPanel& SummaryVoteResultPanel() { return *SummaryVoteResultPanel_; }
  // 0 yes, 1 no, 2 abstain, 3 absent.
  TScLabelWidget& SummaryCaption(int i) { return *SummaryCaption_.at(i); }
  TScLabelWidget& SummaryResult(int i) { return *SummaryResult_.at(i); }

 protected:
  void Draw(Part part, int channel) override;
  bool ShowsSpeaker(int channel) const override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateComponents();
  void SetPaintBoxDrawing();
  void SetCaptions();
  TScLabelWidget* NewLabel(QWidget* parent, const char* name);

  // Layout handlers, each over its panel's current size (DisplayFormLayout.cpp).
  void FormResize();
  void LayOutSpeakerPage();
  void LayOutSpeakerHeader();
  void LayOutLists();
  void LayOutFooter();
  void LayOutVotePage();
  void LayOutVoteHeader1();
  void LayOutVoteHeader2();
  void LayOutBarGraph();
  void LayOutVoteTime();
  void LayOutWelcome();
  void LayOutSummary();
  // The grids over these lists, their titles and widths set again.
  void ShowListSources(DataSource* speakers, DataSource* replies);
  // Automatic widths, else the stored ones; a grid whose size changes
  // stores its current widths first.
  void SetGridColumnWidths(TScDBGridWidget& grid, const char* storedPrefix);
  void StoreGridColumnWidths(TScDBGridWidget& grid, const char* storedPrefix);
  void Drag(int y, Qt::KeyboardModifiers modifiers, bool header);

  SeatingHost& host_;
  QStackedWidget* DisplayNotebook = nullptr;
  QStackedWidget* VoteNotebook = nullptr;

  TScPanel* SpeakerQueueHeaderPanel_ = nullptr;
  TScLabelWidget *MatterLabelCaption_ = nullptr, *MatterLabel_ = nullptr, *QueueHeaderLabel1_ = nullptr,
                 *NumberOfSpeakersInQueueLabel_ = nullptr, *QueueHeaderLabel2_ = nullptr,
                 *NumberOfReplicatesLabel_ = nullptr;
  TScPanel* SpeakerQueueListPanel_ = nullptr;
  TScDBGridWidget *SpeakerListTable_ = nullptr, *ReplyListTable_ = nullptr;
  DataSource *ownSpeakerList_ = nullptr, *ownReplyList_ = nullptr;  // the lists SetListSources gave
  bool listPreview_ = false;                                        // the grids show the layout editor's sample lists
  TScPanel* SpeakerQueueFooterPanel_ = nullptr;
  TScLabelWidget *NowSpeaksLabel_ = nullptr, *CurrentSpeakersLabel_ = nullptr;
  std::array<TScLabelWidget*, 4> CurrentSpeaker_{}, CurrentOrganisation_{}, CurrentSpeakerTime_{};

  TScPanel* VoteResultHeaderPanel1_ = nullptr;
  TScLabelWidget *VoteHeaderLabel5_ = nullptr, *VoteHeaderVoteMatterLabel_ = nullptr, *VoteHeaderLabel6_ = nullptr,
                 *VoteTimeLeftLabel_ = nullptr;
  TScPanel* VoteResultHeaderPanel2_ = nullptr;
  TScLabelWidget *VoteHeaderYesVoteDescription_ = nullptr, *VoteHeaderNoVoteDescription_ = nullptr,
                 *YesVoteHeaderLabel_ = nullptr, *VoteHeaderYesVoteWeightLabel_ = nullptr,
                 *AbstainVoteHeaderLabel_ = nullptr, *VoteHeaderAbstainVoteWeightLabel_ = nullptr,
                 *NoVoteHeaderLabel_ = nullptr, *VoteHeaderNoVoteWeightLabel_ = nullptr;
  TScPanel *Panel1_ = nullptr, *BarGraphVotePanel_ = nullptr, *Panel5_ = nullptr;
  TScMeterWidget *YesVoteScMeter_ = nullptr, *AbstainVoteScMeter_ = nullptr, *NoVoteScMeter_ = nullptr;
  TScLabelWidget *TotalVoteWeightLabelHeader_ = nullptr, *TotalVoteWeightLabel_ = nullptr;
  DisplayPaintBox *VoteResultTablePaintBox_ = nullptr, *VoteResultSeatingPaintBox_ = nullptr;

  TScPanel* ShowVoteTimePanel_ = nullptr;
  TScLabelWidget *VoteShowTimeCaptionLabel_ = nullptr, *VoteShowTimeTimeLabel_ = nullptr;
  TScPanel* WelcomePanel_ = nullptr;
  QWidget* GreetingsImage_ = nullptr;
  TScLabelWidget* WelcomeLabel_ = nullptr;
  TScPanel* SummaryVoteResultPanel_ = nullptr;
  std::array<TScLabelWidget*, 4> SummaryCaption_{}, SummaryResult_{};

  SeatingPicture seating_;
  GreetingPicture greeting_;
  std::vector<VoteTableRow> tableRows_;
  // The display's copies (the rest of the settings live in the controls).
  bool listsShown_ = true;
  // The window has a place of its own (stored, or chosen at its first show).
  bool storedPlace_ = false;
  // The place is the stored one, kept as the operator left it.
  bool placeKept_ = false;
  // The last showing was the operator's own, not the program's.
  bool shownByOperator_ = false;
  bool automaticColumnWidth_ = true;
  float oneShare_ = 0.5f, twoShare_ = 0.5f, threeShare_ = 0.5f, sharing_ = 0.5f;
  // The heights the header and footer take while shown (the footer's while
  // docked under the lists).
  int headerHeight_ = 65;
  int footerHeight_ = 98;
};

// The program's one audience display while it exists (the first one made).
extern TDisplayForm* DisplayForm;

}  // namespace vandrel
