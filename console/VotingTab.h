#pragma once

// VotingTab: the main window's voting tab. It owns the tab's components
// (vote mode, vote type and time, the audience display's result views, Vote,
// Done, Cancel, Reset, the voters' grid with its bad readings), the vote's
// state on the window's side and the engine's vote notices; what becomes of
// a finished vote's result is its AfterVoteActions'. The rules below the
// window are in VoteControlRules.h and VoteResultFiles.h; the rest of the
// program is reached only through VotingTabHost.

#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/AfterVoteActions.h"
#include "console/AgendaMatters.h"
#include "console/TickReads.h"

class QMenu;
class QObject;
class QWidget;

namespace vandrel {

class AudienceDisplay;
class Canvas;
class ConferenceVerbs;
class ConferenceStatus;
class FieldDataLink;
class ImageList;
class MenuItem;
class PopupMenu;
class TDM2;
class TDM3;
class TProgressBarForm;
class TScButtonWidget;
class TScDBGrid;
class TScDBGridWidget;
class TScEdit;
class TScGroupBox;
class TScLabelWidget;
class TScMenuButtonWidget;
class TScNumericEdit;
class TScRadioGroup;
class TScTabSheetWidget;
class TScToolButtonWidget;
class TScToolbarWidget;
class TScComboBox;
struct MainFormSettings;
struct Rect;
struct TScGridColumn;
template <class S>
class TScComboWidgetOf;
using TScComboBoxWidget = TScComboWidgetOf<TScComboBox>;

// What the voting tab reaches of the rest of the main window; its tick's
// reads tell through TickReadHost.
class VotingTabHost : public TickReadHost {
 public:
  virtual ~VotingTabHost() = default;
  // The running engine (null: none) and the window's settings and status.
  virtual ConferenceVerbs* Engine() const = 0;
  virtual MainFormSettings& Settings() = 0;
  virtual ConferenceStatus& Status() = 0;
  // The seating views' and the run-time data modules (null until they exist).
  virtual TDM2* DataModule2() const = 0;
  virtual TDM3* DataModule3() const = 0;
  // The audience display (null: none).
  virtual AudienceDisplay* Display() const = 0;
  // The program's open progress window (null: none), and its close: the
  // window goes at once, and deletes itself.
  virtual TProgressBarForm* ProgressWindow() const = 0;
  virtual void CloseProgressWindow() = 0;
  // Vote mode hides the seating editor.
  virtual void HideSeatingEditor() = 0;
  // While the window itself sets its controls, their handlers keep still.
  virtual bool ControlEventsIgnored() const = 0;
  virtual int PrinterCount() const = 0;
  virtual std::filesystem::path PersonalFolder() const = 0;
  // Whether the operator wants the audience display shown.
  virtual bool AudienceDisplayWanted() const = 0;
  // The seating editor's and the Settings dialog's commands (off in vote mode).
  virtual void EnableSeatingAndSettingsCommands(bool on) = 0;
  // Vote mode began or ended: the window lays itself out again (in vote
  // mode the channel area gives its room to this tab while it is in front).
  virtual void VoteModeChanged() = 0;
  // The status bar's vote panel.
  virtual void ShowVoteStatus(const QString& text) = 0;
  // Whether a channel of the channel area still shows a holder.
  virtual bool ChannelsHaveHolders() const = 0;
  // The camera system's vote position, and back to tracking.
  virtual void CamerasToVotePosition() = 0;
  virtual void CamerasToNeutral() = 0;
  // Whether the conference allows vote mode's start (ConferenceControls).
  virtual bool StartVoteModeAllowed() const = 0;
  // The current agenda matter (the result's title and descriptions).
  virtual AgendaMatter CurrentMatter() const = 0;
  // A write the disk refused (RefusedWrites): a table's through
  // TableWriteFailed; a file's that is not a table.
  virtual void FileNotWritten(const std::string& text) = 0;
};

class VotingTab : private AfterVoteHost {
 public:
  // The components go on the sheet; owner holds the menus and the dialogs.
  VotingTab(QWidget* owner, TScTabSheetWidget* sheet, VotingTabHost& host);
  // Detaches the handlers that the components' own teardown could call.
  ~VotingTab() override;
  VotingTab(const VotingTab&) = delete;
  VotingTab& operator=(const VotingTab&) = delete;

  // The stored result views and vote type (the engine's while one runs),
  // the handlers keeping still.
  void ApplySettings();
  // The two result-view lists follow their labels (the frame's layout).
  void LayOutChoices();
  // The engine's vote type, or the selector's while no engine runs.
  int VoteType() const;
  bool VoteModeActive() const;
  // A vote runs (its Cancel command is usable).
  bool VoteUnderWay() const;
  // The arrivals and departures read that wait for the tables (empty: none
  // waits any more): a vote does not end while they wait, and in vote mode
  // the status bar's vote panel names them.
  void ShowPresenceChangesWaiting(const QString& names);
  // Vote pressed and the vote not yet done, failed or cancelled.
  bool VotingStarted() const { return votingStarted_; }
  // The present voters counted at vote mode's start, its last reset or the
  // last Vote: the vote-mode window's maximum. "Voters" follows the room
  // while vote mode waits for Vote (FollowPresentVoters).
  std::int32_t PresentVoterCount() const { return presentVoterCount_; }
  // The window that waits for vote mode's transfer (Start, Reset) is up.
  bool VoteModeWindowOpen() const;
  // The result views the tab returns to on a refused choice.
  int ResultViewDuringIndex() const { return resultViewDuringIndex_; }
  int ResultViewAfterIndex() const { return resultViewAfterIndex_; }
  // The grid's popup menu: the bad-reading menu while the current row is a
  // bad reading an action may touch (BadReadingActionAllowed).
  QMenu* VotingScDBGridPopupMenu() const { return gridPopupMenu_; }

  // The finished vote's result: its number, whether it was printed or stored
  // in a file, and the automatic files of the last vote in the order written.
  std::int32_t VoteSerialNumber() const { return afterVote_.SerialNumber(); }
  bool VoteResultPrinted() const { return afterVote_.ResultPrinted(); }
  bool VoteResultStored() const { return afterVote_.ResultStored(); }
  const std::vector<QString>& VoteResultFilesWritten() const { return afterVote_.FilesWritten(); }
  AfterVoteActions& AfterVote() { return afterVote_; }

  // The conference's verbs: its start numbers the votes from 1 again, its
  // timer counts the floor's release, its state allows vote mode or not.
  void RestartSerialNumbers() { afterVote_.RestartSerialNumbers(); }
  void CountSpeakerReleaseTick();
  void EnableStartVoteMode(bool on);

  // Bound of the wait for the engine to leave vote mode.
  void SetLeaveVoteModeBound(std::chrono::milliseconds bound) { leaveVoteModeBound_ = bound; }

  TScToolbarWidget* VotingControlToolbar;
  ImageList* VotingResultImageList = nullptr;
  TScToolButtonWidget *VoteControlStartVoteModeScToolButton, *VoteControlStopVoteModeScToolButton,
      *VoteControlPrintVoteResultScToolButton, *VoteControlExportVoteResultScToolButton,
      *VoteControlResetVoteResultScToolButton, *VoteControlStartVoteScToolButton, *VoteControlVotingDoneScToolButton,
      *VoteControlCancelVoteScToolButton;
  PopupMenu* VotingControlPrintDropDownMenu;
  MenuItem *ShortVoteResultPopupMenu, *LongVoteResultByNamePopupMenu, *LongVoteResultBySeatPopupMenu;
  PopupMenu* VotingControlExportDropDownMenu;
  MenuItem *ExportShortVoteResultPopupMenu, *ExportLongVoteResultPopupMenu, *ExportLongVoteResultByNamePopupMenu;
  TScGroupBox* VotingControlModeScGroupBox;
  TScRadioGroup* VoteControlVoteTypeRadioGroup;
  TScLabelWidget *VoteControlResultViewDuringLabel, *VoteControlResultViewAfterLabel;
  TScComboBoxWidget *VoteControlResultViewDuringScComboBox, *VoteControlResultViewAfterScComboBox;
  TScLabelWidget* VoteTimeLabel;
  TScEdit* VoteTimeEdit;
  TScButtonWidget* VoteExecuteButton;
  TScGroupBox* VotingControlStatusScGroupBox;
  TScEdit *VoteInfoEdit, *NumberOfVotersShow, *NumberOfVotesMadeShow, *YesVotesShow, *NoVotesShow, *AbstainVotesShow,
      *AbsentVotesShow, *NumberOfFinalVoteReadingsLeftShow, *VoteTimeLeftShow;
  TScGroupBox* VotingControlHandleScGroupBox;
  TScMenuButtonWidget* VoteControlHandleBadReadingScMenuButton;
  TScNumericEdit* VoteControlBadReadingCountScNumericEdit;
  TScRadioGroup* VotingControlFilterGridScRadioGroup;
  TScDBGridWidget* VotingScDBGrid;
  PopupMenu* VotingControlHandleBadReadingDropDownMenu;
  MenuItem *VoteControlHandleBadReadingVoteYes, *VoteControlHandleBadReadingVoteNo,
      *VoteControlHandleBadReadingVoteAbstain, *VoteControlHandleBadReadingNoVote, *VoteControlHandleBadReadingTryAgain;

  // The tab's handlers (sender null: the window calls it itself).
  void VoteControlStartVoteModeScToolButtonClick(QObject* sender);
  void VoteControlStopVoteModeScToolButtonClick(QObject* sender);
  // Vote mode left for the conference's stop, once its question about vote
  // mode was answered Yes: a result neither printed nor stored is asked
  // about first, and vote mode stays when the operator keeps it.
  void ExitVoteModeForStop();
  void VoteControlStartVoteScToolButtonClick(QObject* sender);
  void VoteControlVotingDoneScToolButtonClick(QObject* sender);
  void VoteControlCancelVoteScToolButtonClick(QObject* sender);
  void VoteControlResetVoteResultScToolButtonClick(QObject* sender);
  void VoteControlVoteTypeRadioGroupClick(QObject* sender);
  void VoteTimeEditKeyPress(QObject* sender, QChar& key);
  // False (the focus stays) when the time is refused.
  bool VoteTimeEditExit(QObject* sender);
  void VoteExecuteButtonClick(QObject* sender);
  void VoteControlResultViewDuringScComboBoxChange(QObject* sender);
  void VoteControlResultViewAfterScComboBoxChange(QObject* sender);
  void VoteControlHandleBadReadingVoteYesClick(QObject* sender);
  void VoteControlHandleBadReadingTryAgainClick(QObject* sender);
  // Action and the grid's popup menu set from the current row (the vote view's
  // data link does so whenever the row moves or the rows are read again).
  void VotingScDBGridColEnter(QObject* sender);
  void VotingControlFilterGridScRadioGroupClick(QObject* sender);
  void VotingTabSheetShow(QObject* sender);
  void VotingTabSheetHide(QObject* sender);
  void BlinkVoteSeatPicture();
  // The window's tick: while vote mode waits for Vote, "Voters" shows the
  // present voters as the rows say now.
  void FollowPresentVoters();

  // The engine's vote notices.
  void ShowVoteProgress(std::int32_t arg1, std::int32_t arg2);
  void ShowVoteTimeLeft(std::int32_t arg1, std::int32_t arg2);
  void HandleVoteFinished(std::int32_t arg1, std::int32_t arg2);
  void StepProgressWindow(std::int32_t arg1, std::int32_t arg2);

 private:
  // What the after-vote actions take of the tab.
  const MainFormSettings& Settings() const override;
  int PrinterCount() const override;
  std::filesystem::path PersonalFolder() const override;
  std::filesystem::path WorkTableFolder() const override;

  void ResetVoteControls();
  // Counts the present voters anew and shows them as "Voters".
  void CountPresentVoters();
  // Vote mode goes to the units: the window stays up, and Vote off, until
  // the engine says the transfer has gone once through every seat.
  void OpenVoteModeWindow();
  void CloseVoteModeWindow();
  // Vote on, unless the vote-mode window is still up or the engine has
  // refused vote mode.
  void EnableVote();
  // Vote mode on or off, for the engine and the data modules (the meeting's
  // status) and for the window's layout.
  void SetVoteMode(bool on);
  // Vote mode left: Exit's click, or the stop's (sender the Exit button),
  // which asked its own question in place of Exit's about a vote in progress.
  void ExitVoteMode(QObject* sender, bool askAboutVoteInProgress);
  // Exit's reset of the results on show (none: nothing to reset); false
  // when the operator declined it.
  bool ResetBeforeExit(QObject* sender);
  // The reset of the results on show and of the tab for the next vote
  // (sender non-null: a result neither printed nor stored is asked about;
  // the Reset button: vote mode goes to the units again). Refused: the seat
  // table did not take the reset, which was told, and nothing else changed.
  enum class ResetOutcome { Done, Declined, Refused };
  ResetOutcome ResetVoteResult(QObject* sender);
  // The seats' results reset for the next vote; false when the seat table
  // refused it, which is told.
  bool ResetSeatResultsForNextVote();
  // Exit, Print, Export, Reset, Vote, Done and Cancel off: no vote mode's commands.
  void DisableVoteCommands();
  // The seats' results reset, a reset the disk refused told (not thrown).
  void ResetSeatResults(TDM3& dm3);
  void ClearVoteResultDisplays();
  void ShowWaitingForStart();
  // The status line while vote mode waits for Vote: Vote's wait for the
  // transfer's first pass, else the present voters' units that have not
  // taken vote mode, else "Waiting for start".
  void ShowWaitingStatus();
  // Vote mode is on and no vote pressed (or the last one cancelled, failed or
  // reset).
  bool WaitingForVote() const;
  // The status line: a string's text, red when it is an alert.
  void ShowVoteInfo(int stringId, bool alert = false);
  void ShowVoteInfoText(const QString& text, bool alert = false);
  // After a vote: outcome 1 done, 2 failed, 3 interrupted.
  void RunAfterVoteActions(std::int32_t outcome);
  // The end of a vote whose engine's word has come (HandleVoteFinished
  // completed its record and wrote its marker), run from the event loop
  // after the notices: its after-vote actions as a step of their own, or,
  // while another step runs, once that step has ended (unless that step ran
  // them already, or the vote was reset meanwhile: a later vote's end is
  // its own).
  void EndFinishedVote(std::int32_t outcome);
  // A vote or a transfer the engine ended as failed (its thread stopped):
  // nothing of it is kept (no marker, no number); the operator is told why
  // and that Exit leaves vote mode, and vote mode is asked of the engine
  // again, which refuses it.
  void EndFailedVote();
  // The engine ended vote mode's transfer as failed while the tab waits for
  // Vote, and the tab has not taken that end yet.
  bool TransferFailed();
  // The outcome of the vote pressed once the engine has ended it, done or
  // failed, while its end is still the window's to run (none: not ended, or
  // ended already).
  std::int32_t EndedVoteOutcome();
  // The vote pressed ended with a result: its record takes the tally, is
  // marked finished, and then takes the seat rows as they stand now (once
  // per vote).
  void CompleteHeldVote();
  // Cancel's and Exit's cancel of the vote. True when it came too late: the
  // vote had ended with a result, which is kept and shown as its own end
  // shows it (Reset, Print, Export and Exit offered), nothing reset.
  bool CancelVote(QObject* sender);
  // The vote ended with a result whose after-vote actions have not run: a
  // step that resets the results or leaves vote mode runs them first.
  bool FinishedVoteDue();
  // The wait the settings ask for before the display shows the result.
  void WaitForViewChange();
  // The menu item's Tag: 1 short, 2 full by name, 3 full by seat.
  void ExportVoteResultPopupMenuClick(QObject* sender);
  void CreateComponents();
  void CreateBadReadingMenu();
  void ConnectHandlers();
  void SetTexts();
  void LayOut();
  void SetGroupsEnabled(bool on);
  // Sets a control without its handler reacting.
  void Quietly(const std::function<void()>& set);
  bool Ignoring() const;
  // The delegates' vote time in force: the engine's while one runs, else the stored one.
  std::int32_t VoteTimeInForce() const;
  // The grid over the data module's vote view, once the data module exists,
  // and Action following the view's current row.
  void BindGrid();
  // Action and the grid's popup menu on while the current row passes the
  // bad-reading rule, else off.
  void FollowCurrentRow();
  // A vote runs whose bad readings may still be settled: Cancel is offered
  // and the engine has not ended the vote.
  bool BadReadingsOpen();
  // The seat of the vote view's current row (none: no row).
  std::optional<std::int32_t> CurrentSeat() const;
  // The bad-reading menu's command (a result, or kReadAgain) on the seat the
  // menu was opened on, or, given without the menu, the current row's seat.
  void SettleChosenBadReading(std::int32_t choice);
  void RefreshSeatViews();
  void ShowBadReadingCount(std::int32_t count);
  void ShowVoteDisplayTimes(std::int32_t seconds);
  void RepaintVoteTable();
  // The display's result table and seating picture over the rows marked
  // updated; their marks are cleared.
  void ShowVoteTableRows();
  void DrawGridCell(TScDBGrid& grid, Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column,
                    int row, unsigned state);

  QWidget* owner_;
  TScTabSheetWidget* sheet_;
  VotingTabHost& host_;
  AfterVoteActions afterVote_;
  QMenu* gridPopupMenu_ = nullptr;
  // Follows the vote view's current row for Action's state.
  std::unique_ptr<FieldDataLink> currentRowLink_;
  // The seat whose row was current when the bad-reading menu opened: its
  // command acts on that seat, whatever the view did meanwhile.
  std::optional<std::int32_t> menuSeat_;
  int resultViewDuringIndex_ = 0, resultViewAfterIndex_ = 0;
  std::int32_t presentVoterCount_ = 0;
  QPointer<TProgressBarForm> voteModeWindow_;
  // Vote mode's transfer has not ended its first pass: Vote waits, and the
  // window refuses to close (should it go all the same, the pass's end still
  // gives Vote).
  bool firstPassDue_ = false;
  // The engine refused vote mode while it is on (its thread has stopped):
  // Vote stays off and the status line says that Exit is the way out, until
  // vote mode is left.
  bool voteModeRefused_ = false;
  bool presenceWaitShown_ = false;  // the vote panel names presence changes that wait
  // The floor's release countdown in timer ticks (the window's timer counts it).
  std::int32_t speakerReleaseTicks_ = 0;
  bool voteSeatPictureLoaded_ = false, votingStarted_ = false;
  // The vote pressed (or the transfer the engine failed) has not ended for
  // the window yet: its end (the engine's notice, Cancel or Exit) is handled
  // once.
  bool voteEndDue_ = false;
  // Counts the votes pressed: an end that waited for a step belongs to its own.
  std::uint64_t voteId_ = 0;
  // Work left for after a step finds the tab gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::int32_t blinkTickCount_ = 0;
  bool blinkPhase_ = false;
  std::chrono::milliseconds leaveVoteModeBound_{std::chrono::seconds(5)};
  bool quiet_ = false;
  QObject* resizeFilter_ = nullptr;
  std::array<TScLabelWidget*, 8> statusCaptions_{};
  std::array<TScEdit*, 8> statusFields_{};
};

}  // namespace vandrel
