#pragma once

// TCameraSettingForm: the camera settings window. The operator picks the
// camera system, sets up its serial port, types the telemetry positions and,
// on the VISCA page, finds the cameras, steers them and stores each camera's
// pan, tilt and zoom for every camera position. The window owns camera
// tracking (a CameraTracker) and forwards the tracking operations to it with
// copies of the values it holds.

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "camera/CameraTracker.h"
#include "camera/NewPositionForm.h"
#include "camera/VISCACameraEventHandler.h"
#include "camera/viscacamcont.h"
#include "platform/forms/Form.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StdControls.h"

namespace vandrel {

class TDM2;
class Table;
class TScDBGridWidget;
class TScEdit;
class TScGroupBox;
class TScNumericEdit;
class TScRadioGroup;
class TScSpinButtonsWidget;
class TScSpinEdit;
class TScTreeView;
class TTreeNode;

struct CameraSettingFormSetup {
  TDM2* dm2 = nullptr;       // the camera tables (null: DM2)
  Table* seating = nullptr;  // Seating.DB of the open delegate database (null: none)
  // ConferenceState is 1 on the main window.
  std::function<bool()> conferenceRunning;
  // Unchecks the main window's CameraSettingsMenu.
  std::function<void()> uncheckMenu;
  CameraTrackerSetup tracking;
  // The page's own VISCA link; its events come to this window.
  VISCALinkSetup ownLink;
};

class TCameraSettingForm : public Form, public VISCACameraEventHandler {
 public:
  explicit TCameraSettingForm(QWidget* owner, CameraSettingFormSetup setup = {});
  ~TCameraSettingForm() override;

  // Tracking, forwarded with the window's values (Part of the main window's calls).
  void StartCameraSystem();
  void StopCameraSystem();
  void SuspendTracking() { tracker_.SuspendTracking(); }
  void ResumeTracking() { tracker_.ResumeTracking(); }
  void MoveAllCamerasToVotePosition() { tracker_.MoveAllCamerasToVotePosition(); }
  void MoveAllCamerasToNeutral() { tracker_.MoveAllCamerasToNeutral(); }
  void TrackingTimerTick() { tracker_.TrackingTimerTick(); }
  // The engine's side: installed as the engine's CameraTracking.
  CameraTracker& Tracker() { return tracker_; }
  // The values the tracking operations read, copied from the controls.
  CameraSystemSettings CurrentSettings() const;

  void HandleVISCACameraEvent(std::int32_t type, std::int32_t value) override;

  // Handlers.
  void FormShow();
  void FormClose();
  void FormDestroy();
  void CameraSettingTreeViewChange(TTreeNode* node);
  void ComPortScSpinEditChange();
  void CommRS232SpeedComboBoxChange();
  void CommRS232BitsComboBoxChange();
  void CommRS232StopBitsComboBoxChange();
  void CommRS232ParityComboBoxChange();
  void RS232TabSheetHide();
  void SystemControlButtonClick();
  void StartVISCABusButtonClick();
  void VISCANumberOfCamerasLabelScNumericEditChange();
  void VISCANewPositionButtonClick();
  void VISCADeletePositionButtonClick();
  void VISCACurrentPositionUpDown1xChangingEx(bool up);
  void VISCACurrentPositionUpDown5xChangingEx(bool up);
  void VISCACurrentCamScSpinEditChange();
  void VISCACurrentCamScSpinEditDblClick();
  void VISCACamMoveClick(int direction);  // 0 up, 1 down, 2 left, 3 right
  void VISCACamMoveMouseDown(int direction, Qt::KeyboardModifiers modifiers);
  void VISCACamZoomClick(bool in);
  void VISCACamZoomMouseDown(bool in, Qt::KeyboardModifiers modifiers);
  void VISCACamProg1ButtonClick(int camera);
  void VISCACamProg2ButtonMouseDown(int camera, Qt::KeyboardModifiers modifiers);
  void VISCACamGo1ButtonClick(int camera);
  void VISCAPanSpeedScSpinEditChange();
  void VISCATiltSpeedScSpinEditChange();
  void CameraToNeutralTimeoutScSpinEditChange();
  void VISCACameraUseRadioGroupBoxClick();

  void ShowActiveSystem();
  void UpdateSystemControlButton(bool selectable);
  void ShowCurrentPosition();
  void SetCameraCount(int count);
  int CameraCount() const;
  int ProgrammingCamera() const { return programmingCamera_; }
  viscacamcont* OwnVISCALink() const { return ownLink_.get(); }
  const viscapreset& CurrentPositions() const { return currentPositions_; }
  QString SelectedBrand() const { return selectedBrand_; }
  QString SelectedType() const { return selectedType_; }

  // Components.
  TScTreeView* CameraSettingTreeView;
  PageControl* CamerControlPageControl;
  Label* ActiveSystemLabel;
  Label* ActiveSystemNameLabel;
  Button* SystemControlButton;
  TabSheet *CommTabSheet, *RS232TabSheet, *SystemTabSheet, *SystemBBVTabSheet, *SystemBBVTX1500TabSheet,
      *SystemVISCATabSheet, *SystemVISCAGenericTabSheet;
  Label *CommunicationLabel, *CommRS232Label, *CommRS232ComLabel, *CommRS232StatusLabel, *SystemLabel, *SystemBBVLabel,
      *SystemBBVTX1500HeaderLabel, *SystemVISCAHeaderLabel, *VISCATabInfoLabel, *VISCAGenericHeaderLabel;
  TScSpinEdit* ComPortScSpinEdit;
  ComboBox *CommRS232SpeedComboBox, *CommRS232BitsComboBox, *CommRS232StopBitsComboBox, *CommRS232ParityComboBox;
  TScDBGridWidget* SystemBBVTX1500DBGrid;

  TScGroupBox* VISCAGenericBusControlGroupBox;
  Button* StartVISCABusButton;
  Label* VISCANumberOfCamerasLabel;
  TScNumericEdit* VISCANumberOfCamerasLabelScNumericEdit;
  TScGroupBox* VISCATimerControlGroupBox;
  Label* CameraToNeutralTimeoutLabel;
  TScSpinEdit* CameraToNeutralTimeoutScSpinEdit;
  TScGroupBox* VISCAGenericCameraEditGroupBoxGroupBox;
  Label* VISCACurrentPositionLabel;
  TScEdit* VISCACurrentPositionScEdit;
  // The up-down controls: an arrow moves through the positions; they keep
  // no position of their own.
  TScSpinButtonsWidget *VISCACurrentPositionUpDown1x, *VISCACurrentPositionUpDown5x;
  Label *VISCACurrentPositionUpDown1xLabel, *VISCACurrentPositionUpDown5xLabel;
  Button *VISCANewPositionButton, *VISCADeletePositionButton;
  std::array<Label*, VISCA_MAX_CAMERAS> VISCACamProgLabels{};
  std::array<Button*, VISCA_MAX_CAMERAS> VISCACamProgButtons{};
  std::array<Button*, VISCA_MAX_CAMERAS> VISCACamGoButtons{};
  Label* VISCACurrentCameraLabel;
  TScSpinEdit* VISCACurrentCamScSpinEdit;
  Button *VISCACamMoveUpButton, *VISCACamMoveDownButton, *VISCACamMoveLeftButton, *VISCACamMoveRightButton,
      *VISCACamMoveInButton, *VISCACamMoveOutButton;
  Label* VISCAPanSpeedLabel;
  TScSpinEdit* VISCAPanSpeedScSpinEdit;
  Label* VISCATiltSpeedLabel;
  TScSpinEdit* VISCATiltSpeedScSpinEdit;
  TScRadioGroup* VISCACameraUseRadioGroupBox;

  TNewPositionForm* PositionDialog;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTree();
  void BuildPages();
  void BuildVISCAPage();
  void BuildCameraEditBox();
  void SetGridTitles();
  void AppendTelemetryRow();
  void InitializeWindow();
  TDM2& Dm2() const;
  Table& Presets() const;
  void WriteInteger(const char* name, int value);
  void WriteString(const char* name, const QString& value);
  void CloseOwnLink();
  int UsageMode() const;

  CameraSettingFormSetup setup_;
  CameraTracker tracker_;
  std::unique_ptr<viscacamcont> ownLink_;
  QString selectedBrand_, selectedType_;
  TTreeNode* selectedNode_ = nullptr;
  QString communicationText_, systemText_, portAvailableText_, portNotAvailableText_;
  viscapreset currentPositions_{};
  int programmingCamera_ = 0;
  // The step each move button was pressed with, and each "P" button's Shift.
  std::array<int, 4> moveSteps_{};
  std::array<int, 2> zoomFactors_{};
  std::array<bool, VISCA_MAX_CAMERAS> progShift_{};
  bool filling_ = true;  // the window fills its controls: no handler writes
};

// The program's one camera settings window while it exists.
extern TCameraSettingForm* CameraSettingForm;

}  // namespace vandrel
