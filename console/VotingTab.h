#pragma once

// VotingTab: the main window's voting tab. It owns the tab's components
// (vote mode, vote type and time, the audience display's result views, Vote,
// Done, Cancel, Reset, the voters' grid with its bad readings), the vote's
// state on the window's side, the engine's vote notices and the after-vote
// prints and files. The rules below the window are in VoteControlRules.h and
// VoteResultFiles.h; the rest of the window is reached through VotingTabHost.

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QObject;
class QWidget;

namespace vandrel {

class Canvas;
class ConferenceController;
class ConferenceStatus;
class MenuItem;
class PopupMenu;
class TDM2;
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
enum class VoteReportKind;

// What the voting tab reaches of the rest of the main window.
class VotingTabHost {
 public:
  virtual ~VotingTabHost() = default;
  // The running engine (null: none) and the window's settings and status.
  virtual ConferenceController* Engine() const = 0;
  virtual MainFormSettings& Settings() = 0;
  virtual ConferenceStatus& Status() = 0;
  // The seating views' data module (null until it exists).
  virtual TDM2* DataModule2() const = 0;
  // While the window itself sets its controls, their handlers keep still.
  virtual bool ControlEventsIgnored() const = 0;
  virtual int PrinterCount() const = 0;
  virtual std::filesystem::path PersonalFolder() const = 0;
  // Whether the operator wants the audience display shown.
  virtual bool AudienceDisplayWanted() const = 0;
  // The seating editor's and the Settings dialog's commands (off in vote mode).
  virtual void EnableSeatingAndSettingsCommands(bool on) = 0;
  // The channel area's height; vote mode collapses it while the tab shows.
  virtual int ChannelAreaHeight() const = 0;
  virtual void SetChannelAreaHeight(int height) = 0;
  // Whether the voting tab is the page on show.
  virtual bool TabShown() const = 0;
  // The status bar's vote panel.
  virtual void ShowVoteStatus(const QString& text) = 0;
  // Whether a channel of the channel area still shows a holder.
  virtual bool ChannelsHaveHolders() const = 0;
  // The camera system's vote position, and back to tracking.
  virtual void CamerasToVotePosition() = 0;
  virtual void CamerasToNeutral() = 0;
  // The current agenda matter (the result files' title).
  virtual QString CurrentMatterText() const = 0;
};

class VotingTab {
 public:
  // The components go on the sheet; owner holds the menus and the dialogs.
  VotingTab(QWidget* owner, TScTabSheetWidget* sheet, VotingTabHost& host);
  // Detaches the handlers that the components' own teardown could call.
  ~VotingTab();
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

  TScToolbarWidget* VotingControlToolbar;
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
  // The grid's popup menu: the bad-reading menu while a faulty row is current.
  QMenu* VotingScDBGridPopupMenu = nullptr;

  // The result views the tab returns to on a refused choice.
  int ResultViewDuringIndex = 0, ResultViewAfterIndex = 0;
  std::int32_t PresentVoterCount = 0;
  // The floor's release countdown in timer ticks (the window's timer counts it).
  std::int32_t SpeakerReleaseTicks = 0;
  bool VoteSeatPictureLoaded = false, VotingStarted = false;
  bool VoteResultPrinted = false, VoteResultStored = false, VoteResetDone = false;
  // Starts again at 0 with every conference.
  std::int32_t VoteSerialNumber = 0;
  std::int32_t BlinkTickCount = 0;
  bool BlinkPhase = false;
  QString VoteCellText;
  // The channel area's height while vote mode collapses it (0: not collapsed).
  std::int32_t ChannelAreaKeptHeight = 0;
  // The automatic files of the last vote, in the order written.
  std::vector<QString> VoteResultFilesWritten;
  // Bound of the wait for the engine to leave vote mode.
  std::chrono::milliseconds leaveVoteModeBound{std::chrono::seconds(5)};
  // Pause after each print or export (the print spooler's breath).
  std::chrono::milliseconds pauseAfterPrint{std::chrono::seconds(1)};

  // The tab's handlers (sender null: the window calls it itself).
  void VoteControlStartVoteModeScToolButtonClick(QObject* sender);
  void VoteControlStopVoteModeScToolButtonClick(QObject* sender);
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
  void VotingScDBGridColEnter(QObject* sender);
  void VotingControlFilterGridScRadioGroupClick(QObject* sender);
  void VotingTabSheetShow(QObject* sender);
  void VotingTabSheetHide(QObject* sender);
  void ResetVoteControls();
  void ClearVoteResultDisplays();
  void ShowWaitingForStart();
  void BlinkVoteSeatPicture();
  // The status line: a string's text, red when it is an alert.
  void ShowVoteInfo(int stringId, bool alert = false);

  // The engine's vote notices.
  void ShowVoteProgress(std::int32_t arg1, std::int32_t arg2);
  void ShowVoteTimeLeft(std::int32_t arg1, std::int32_t arg2);
  void HandleVoteFinished(std::int32_t arg1, std::int32_t arg2);
  void StepProgressWindow(std::int32_t arg1, std::int32_t arg2);

  // After a vote: outcome 1 done, 2 failed, 3 interrupted.
  void RunAfterVoteActions(std::int32_t outcome);
  void ShortVoteResultPopupMenuClick(QObject* sender);
  void LongVoteResultByNamePopupMenuClick(QObject* sender);
  void LongVoteResultBySeatPopupMenuClick(QObject* sender);
  void PrintFullVoteResult(bool byName);
  // The menu item's Tag: 1 short, 2 full by name, 3 full by seat.
  void ExportShortVoteResultPopupMenuClick(QObject* sender);
  // The automatic files' folder: a missing one becomes the personal folder,
  // which the operator is told of and which is stored.
  void CheckReportExportFolder(QString& folder);

 private:
  void CreateComponents();
  void ConnectHandlers();
  void SetTexts();
  void LayOut();
  void SetGroupsEnabled(bool on);
  // Sets a control without its handler reacting.
  void Quietly(const std::function<void()>& set);
  bool Ignoring() const;
  // The grid over the data module's vote view, once the data module exists.
  void BindGrid();
  void RefreshSeatViews();
  void ShowBadReadingCount(std::int32_t count);
  void ShowVoteDisplayTimes(std::int32_t seconds);
  void RepaintVoteTable();
  // The display's result table and seating picture over the rows marked
  // updated; their marks are cleared.
  void ShowVoteTableRows();
  // Runs a vote report over the rows its kind reads, the filter and index
  // put back on every way out.
  void WithVoteReportRows(int filter, const std::string& index, const std::function<void()>& run);
  // The operator's print or export of a vote report; true when it was done.
  // A print that fails is told to the operator with the printer's message.
  bool RunVoteReport(VoteReportKind kind, bool exportCommand);
  // With no printer queue a print goes to a PDF file: in the automatic
  // files' folder, named as the automatic file of its kind with ".pdf".
  void PlacePdfPrint(VoteReportKind kind, QString& folder, QString& name);
  void WriteAutomaticVoteFiles();
  // The marker of a finished vote whose result is not kept yet (a start
  // after a crash writes its result file from it); it goes once the result
  // is printed or stored, and with the results' reset.
  void MarkUnkeptVoteResult();
  void ForgetVoteResultOnceKept();
  void ForgetUnkeptVoteResult();
  void DrawGridCell(TScDBGrid& grid, Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column,
                    int row, unsigned state);

  QWidget* owner_;
  TScTabSheetWidget* sheet_;
  VotingTabHost& host_;
  bool quiet_ = false;
  QObject* resizeFilter_ = nullptr;
  std::array<TScLabelWidget*, 8> statusCaptions_{};
  std::array<TScEdit*, 8> statusFields_{};
};

}  // namespace vandrel
