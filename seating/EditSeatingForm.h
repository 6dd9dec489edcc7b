#pragma once

// TEditSeatingForm: the seating editor. The seat grid with its commands,
// the seating-list tools (no conference) or the attendance actions
// (conference running), the delegate grid with its sort and filters, the
// participant lists and the seat call-out. The data work is
// TSeatingCommands'; the window decides what is offered.

#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <string>
#include <vector>

#include "controls/ScDBGridWidget.h"
#include "controls/ScFindDialog.h"
#include "database/DataModuleHost.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdControls.h"
#include "platform/tables/Dataset.h"
#include "seating/DelegatePickList.h"
#include "seating/RollCallDashForm.h"
#include "seating/SeatingCommands.h"

namespace vandrel {

class ConferenceVerbs;
class SeatingHost;
class TDM1;

// One column of a grid as the editor keeps it: shown or not, and its width
// while hidden.
struct EditorColumn {
  std::string fieldName;
  QString title;
  int width = 64;
  bool visible = true;
};

class TEditSeatingForm : public Form {
 public:
  TEditSeatingForm(QWidget* owner, TDM1& dm1, DataModuleHost& dataHost, SeatingHost& host, ConferenceVerbs* engine);
  ~TEditSeatingForm() override;

  // The hand-off the seat table's after-post event reads: the console's data
  // module host returns this one while the editor exists. A host that
  // already answers with a hand-off of its own at creation keeps that one.
  PendingSeatEvents Pending;

  // Called by the main window.
  void EnterConferenceMode();
  void ShowPrePostConferencePage();
  void LeaveConferenceMode();
  void LoadColumnWidths();
  void SaveColumnWidths();
  void SeatingRowChanged() { UpdateCommands(); }

  void UpdateCommands();
  void SetSeatingGridTitles();
  void SetDelegateGridTitles();
  void ShowOrdinaryColumns(bool show);
  void ShowUnitIDColumn(bool show);

  // Handlers, named after their components.
  void FormShow();
  void FormHide();
  void OrdinaryDelegateMenuClick() { commands_.OrdinaryDelegate(); }
  void NoDelegateMenuClick();
  void NewSeatMenuClick();
  void EraseSeatMenuClick() { commands_.EraseSeat(); }
  // Each waits for the central unit: a step of the main window's (SeatingHost::RunAsStep).
  void ActivateMicrophoneMenuClick();
  void PlaceInSpeakerListMenuClick();
  void PlaceInReplyListMenuClick();
  void ShowOrdinaryMenuClick();
  void ShowUnitIDMenuClick();
  void LockSeatingTableMenuClick();
  void SeatingDBGridDblClick();
  void SeatingDBGridKeyDown(int& key);
  // Leaving the seat number posts the seat being edited or added, as Enter
  // does.
  void SeatingDBGridColExit();
  void PostPendingSeat();
  void SeatingDBGridKeyPress(char32_t& key);
  void SeatingListEditExecuteButtonClick();
  void DelegateArriveSubstitutedRadioButtonClick();
  void AttendancePanelExecuteButtonClick();
  void ShowRollCallButtonClick();
  void SortingComboBoxChange();
  void FilterOrganisationComboBoxChange();
  void PrintParticipantsMenuClick(bool byName, bool presentOnly, bool exportFile);
  void SearchNameMenuClick();
  void FindDialogFind();

  // The column of the seat grid the cursor is in ("" for none).
  std::string SelectedField() const;
  void SelectField(const std::string& field);

  // Components.
  QMenuBar* MainMenu;
  QMenu* FileMenu;
  QMenu* PrintMenu;
  QAction* PrintParticipantsBySeatMenu;
  QAction* PrintParticipantsByNameMenu;
  QAction* PresentParticipantsBySeat;
  QAction* PresentParticipantsByName;
  QMenu* ExportMenu;
  QAction* ExportParticipantsBySeatMenu;
  QAction* ExportParticipantsByNameMenu;
  QAction* ExportPresentParticipantsBySeat;
  QAction* ExportPresentParticipantsByName;
  QAction* CloseMenu;
  QMenu* EditMenu;
  QAction* OrdinaryDelegateMenu;
  QAction* NoDelegateMenu;
  QAction* AllDelegatesOrdinaryMenu;
  QAction* AllDelegatesVoteMenu;
  QAction* AllDelegatesPresentMenu;
  QAction* NewSeatMenu;
  QAction* EraseSeatMenu;
  QMenu* ControlMenu;
  QAction* ActivateMicrophoneMenu;
  QAction* PlaceInSpeakerListMenu;
  QAction* PlaceInReplyListMenu;
  QMenu* SearchMenu;
  QAction* SearchNameMenu;
  QMenu* ShowMenu;
  QAction* ShowOrdinaryMenu;
  QAction* ShowUnitIDMenu;
  QMenu* LockMenu;
  QAction* LockSeatingTableMenu;
  QMenu* SeatingPopupMenu;
  QAction* OrdinaryDelegatePopupMenu;
  QAction* NoDelegatePopupMenu;
  QAction* ActivateMicrophonePopupMenu;
  QAction* PlaceInSpeakerListPopupMenu;
  QAction* PlaceInReplyListPopupMenu;
  QAction* NewSeatPopupMenu;
  QAction* EraseSeatPopupMenu;

  TScDBGridWidget* SeatingDBGrid;
  QStackedWidget* PageControl;
  QWidget* PrePostConferenceTabSheet;
  QWidget* ConferenceTabSheet;
  // Seating-list page.
  Label* EditSeatingListToolPanelCaption;
  RadioButton* PlaceRadioButton;
  Label* PlaceNamePane;
  Label* PlaceAsLabel;
  Label* PlaceSeatPane;
  RadioButton* RemoveRadioButton;
  Label* RemoveNamePane;
  Label* RemoveFromLabel;
  Label* RemoveSeatPane;
  RadioButton* PlaceOrdinaryRadioButton;
  Label* PlaceOrdinaryNamePane;
  Label* PlaceOrdinarySeatPane;
  Button* SeatingListEditExecuteButton;
  Button* ShowRollCallButton;
  SeatNavigator* SeatingTableDBNavigator;
  // Attendance page.
  Label* AttendanceToolPanelLabel;
  RadioButton* DelegateArriveSubstitutedRadioButton;
  Label* SubstituteNamePane;
  Label* SubstituteSeatPane;
  CheckBox* DelegateArriveSubstitutedCheckBoxOne;
  Label* SubstituteLogArrivedLabel;
  QWidget* SubstituteTail;
  Label* SubstituteDepartingPane;
  RadioButton* DelegateIsLeavingRadioButton;
  Label* LeavingNamePane;
  Label* LeavingCaptionLabel;
  CheckBox* DelegateIsLeavingClearSeatCheckBox;
  Label* LeavingClearSeatLabel;
  RadioButton* DelegateDidNotArriveRadioButton;
  Label* DidNotArriveNamePane;
  CheckBox* DelegateDidNotArriveCheckBoxOne;
  Label* DidNotArriveClearSeatLabel;
  RadioButton* AnotherDelegateArrivedRadioButton;
  Label* AnotherExpectedPane;
  Label* AnotherChosenPane;
  RadioButton* MoveDelegateRadioButton;
  Label* MoveSourcePane;
  Label* MoveTargetPane;
  QWidget* MoveTail;
  Label* MoveDisplacedPane;
  Button* AttendancePanelExecuteButton;
  // Sort and filters.
  ComboBox* SortingComboBox;
  ComboBox* FilterOrganisationComboBox;
  ComboBox* FilterFunctionComboBox;
  ComboBox* FilterRegionComboBox;
  TScDBGridWidget* DelegateWorkInSeatingListDBGrid;
  TScFindDialog* FindDialog;

  // The seat grid's columns in their order (hidden ones included).
  std::vector<EditorColumn> SeatColumns;
  std::vector<EditorColumn> DelegateColumns;
  // The move's source seat (its SeatNumberID; 0 none) and number.
  std::int32_t MoveSourceSeatID = 0;
  std::int32_t MoveSourceSeatNumber = 0;

 private:
  void BuildMenus();
  void BuildSeatingListPage();
  void BuildAttendancePage();
  void ApplySeatColumns();
  // Widths the operator dragged become the columns' own.
  void KeepDraggedWidths();
  void PrepareAttendanceRows();
  void ResetAttendanceRows();
  void StyleRows();
  // Underlines the checked attendance row, sets up its check boxes and Execute.
  void StyleAttendanceRows();
  void DrawSeatCell(Canvas& canvas, const Rect& rect, int dataCol, const TScGridColumn& column, int row,
                    unsigned state);
  TSeatingCommands::Column CommandColumn() const;
  // The two name columns of the seat grid: a delegate picked from the
  // drop-down of all delegates (or his name typed) is placed as Place does.
  std::vector<QString> SeatNamePickList(const TScGridColumn& column);
  bool SeatNamePicked(const TScGridColumn& column, const QString& text, int pickIndex);

  TDM1& dm1_;
  DataModuleHost& dataHost_;
  SeatingHost& host_;
  TSeatingCommands commands_;
  DelegatePickList delegateNames_;
  bool conferenceMode_ = false;
  int updating_ = 0;  // raised while the window changes its own controls
};

// The program's one seating editor, while it exists.
extern TEditSeatingForm* EditSeatingForm;

}  // namespace vandrel
