#pragma once

// The audience display: a second top-level window without owner, for the
// projector. The console creates one and drives it through these operations;
// it has no controls of its own for the operator.

#include <QWidget>

#include <functional>
#include <vector>

#include "seating/DisplayLayout.h"
#include "seating/DisplayPaintBox.h"
#include "seating/DisplaySettings.h"
#include "seating/GreetingPicture.h"
#include "seating/SeatingHost.h"
#include "seating/SeatingPicture.h"
#include "seating/VoteResultTable.h"

class QStackedWidget;

namespace vandrel {

class TDisplayForm : public QWidget {
 public:
  // Starts on the welcome page; with the program's settings open it also
  // comes back to its stored place and loads and applies the five pages.
  explicit TDisplayForm(SeatingHost& host);
  ~TDisplayForm() override;

  // Views 0 table, 1 bar graph, 2 vote time, 3 summary, 4 seating picture;
  // any other value changes nothing.
  void SelectVoteResultView(int view);
  void ShowPage(int page);
  int CurrentPage() const;
  int VoteNotebookPage() const;

  // The result table's settings and the colours its indicators take.
  votetableproperty VoteTable;
  VoteColors VoteResultColors;
  // Called after each table paint: true when rows were left without a cell.
  std::function<void(bool)> OnVoteTableOverflow;

  // One progress report: the rows of SeatInformation in seat order. The table
  // redraws the result parts of rows marked updated; the seating picture
  // colours every present voter. Returns the rows the table drew, whose mark
  // the caller clears where the row still holds the drawn result.
  std::vector<std::size_t> ShowVoteProgress(const std::vector<VoteTableRow>& rows);
  // The weights, total, absentees and meters of a progress report (also the
  // reset's zeros), as the header, bar graph and summary show them.
  void ShowVoteTotals(const VoteTotalsView& totals) { voteTotals_ = totals; }
  const VoteTotalsView& VoteTotals() const { return voteTotals_; }

  // The whole table again (settings changed, a new vote).
  void RepaintVoteTable(const std::vector<VoteTableRow>& rows);

  // The settings of the five pages (load: from the settings, writing missing
  // defaults; apply: to the display, and stored as well unless previewOnly;
  // get: what the display shows now, dragged heights included).
  conferenceproperty LoadConferenceProperty();
  void ApplyConferenceProperty(bool previewOnly, conferenceproperty property);
  conferenceproperty GetConferenceProperty() const;
  voteheaderproperty LoadVoteHeaderProperty() { return ReadVoteHeaderProperty(); }
  void ApplyVoteHeaderProperty(bool previewOnly, const voteheaderproperty& property);
  voteheaderproperty GetVoteHeaderProperty() const;
  votetimeproperty LoadVoteTimeProperty() { return ReadVoteTimeProperty(); }
  void ApplyVoteTimeProperty(bool previewOnly, const votetimeproperty& property);
  votetimeproperty GetVoteTimeProperty() const { return voteTime_; }
  welcomeproperty LoadWelcomeProperty() { return ReadWelcomeProperty(); }
  void ApplyWelcomeProperty(bool previewOnly, const welcomeproperty& property);
  welcomeproperty GetWelcomeProperty() const;
  votesummaryproperty LoadVoteSummaryProperty() { return ReadVoteSummaryProperty(); }
  void ApplyVoteSummaryProperty(bool previewOnly, const votesummaryproperty& property);
  votesummaryproperty GetVoteSummaryProperty() const { return voteSummary_; }
  // Loads and applies (preview only) all five pages, as at creation.
  void LoadAndApplySettings();
  // The speaker-list page's panels as shown.
  bool ListsShown() const { return listsShown_; }
  int HeaderHeight() const { return headerHeight_; }
  int FooterHeight() const { return footerHeight_; }

  // The window's place on the projector's screen: read from the settings
  // (the current geometry as defaults) and written back on every hide.
  void RestoreGeometry();
  void StoreGeometry() const;

  // The welcome page's picture fields (the display's copies) and the picture
  // shown; loads the welcome (true) or goodbye picture, the default beside
  // the program when none is set or a set one has gone.
  welcomeproperty WelcomeCopies;
  bool ShowGreetingImage(bool welcome);
  const GreetingPicture& Greeting() const { return greeting_; }

  // The seating picture, from vote-mode start to vote-mode end.
  SeatingPicture& Seating() { return seating_; }
  void CenterSeatingPicture();
  void BlinkTick();

  DisplayPaintBox& VoteResultTablePaintBox() { return *tableBox_; }
  DisplayPaintBox& VoteResultSeatingPaintBox() { return *seatingBox_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  SeatingHost& host_;
  QStackedWidget* DisplayNotebook = nullptr;
  QStackedWidget* VoteNotebook = nullptr;
  DisplayPaintBox* tableBox_ = nullptr;
  DisplayPaintBox* seatingBox_ = nullptr;
  SeatingPicture seating_;
  GreetingPicture greeting_;
  VoteTotalsView voteTotals_ = ResetVoteTotals();
  // What the pages' controls show until the styled panels and labels are
  // placed on them.
  conferenceproperty conference_;
  voteheaderproperty voteHeader_;
  votetimeproperty voteTime_;
  welcomeproperty welcome_;
  votesummaryproperty voteSummary_;
  bool listsShown_ = true;
  int headerHeight_ = 65;
  int footerHeight_ = 98;
  std::vector<VoteTableRow> tableRows_;
};

// The program's one audience display while it exists (the first one made).
extern TDisplayForm* DisplayForm;

}  // namespace vandrel
