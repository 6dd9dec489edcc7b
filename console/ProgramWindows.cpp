#include "console/ProgramWindows.h"

#include <QWidget>

#include "camera/CameraSettingForm.h"
#include "console/BatchedSettingsWrites.h"
#include "console/Configure.h"
#include "console/MainForm.h"
#include "console/ManageDatabaseForm.h"
#include "console/OperatorStep.h"
#include "console/SmallDialogs.h"
#include "console/StatusBox.h"
#include "console/TeleconferenceForm.h"
#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "database/ExportDatabaseDialogForm.h"
#include "engine/StringTable.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menus.h"
#include "seating/DelegateUnitTestForm.h"
#include "seating/DisplayForm.h"
#include "seating/EditSeatingForm.h"
#include "seating/RollCallDashForm.h"
#include "seating/SeatingPictureEditor.h"
#include "seating/WelcomeLine.h"

namespace vandrel {

WidgetWindow::WidgetWindow(QWidget* widget) : widget_(widget) {}

QString WidgetWindow::Name() const { return widget_ ? widget_->objectName() : QString(); }

void WidgetWindow::Show() {
  if (widget_) widget_->show();
}

void WidgetWindow::Hide() {
  if (widget_) widget_->hide();
}

bool WidgetWindow::Shown() const { return widget_ && widget_->isVisible(); }

int WidgetWindow::ShowModal() {
  if (auto* form = dynamic_cast<Form*>(widget_.data())) return form->ShowModal();
  return 2;
}

ProgramWindows::ProgramWindows(TMainForm& mainForm) : mainForm_(mainForm) {
  BatchedSettingsWrites settingsWrites;
  mainForm.SetProgramWindows(this);
  DatabaseFolders* folders = mainForm.Folders();
  TableSession* session = mainForm.Session();
  TDM1* dm1 = mainForm.DataModule1();
  const bool databases = folders && session;

  // Every window and data module made during the start-up is one part of
  // the splash's progress.
  if (databases) {
    dm2_ = std::make_unique<TDM2>(*session, folders->DataRoot, folders->ProgramFolder, LoadStr(strDefaultViewName),
                                  mainForm.Settings().SelectedViewID, viewList_);
    order_ << QStringLiteral("DM2");
    AdvanceStartupProgress();
    dm3_ = std::make_unique<TDM3>(*session, mainForm.Meeting(), &mainForm.EngineLink(), folders->DataRoot,
                                  folders->ProgramFolder);
    mainForm.ConnectListTables(dm3_.get());
    order_ << QStringLiteral("DM3");
    AdvanceStartupProgress();

    CameraSettingFormSetup camera;
    camera.dm2 = dm2_.get();
    camera.seating = dm1 ? &dm1->SeatingTable : nullptr;
    camera.conferenceRunning = [&mainForm] { return mainForm.Status().ConferenceState() == 1; };
    camera.uncheckMenu = [&mainForm] { mainForm.CameraSettingsMenu->SetChecked(false); };
    camera.tracking.notice = [&mainForm](const QString& text) { mainForm.ShowCameraNotice(text); };
    // The window's own link hands its events (the cameras found, the
    // positions they report) to the main thread through the engine's call
    // queue, which outlives the window; without one the window hears nothing.
    camera.ownLink.calls = mainForm.EngineCalls();
    camera_ = new TCameraSettingForm(&mainForm, std::move(camera));
    mainForm.CameraEvents().SetTarget(camera_);
    mainForm.SetCameraTracker(&camera_->Tracker());
    Add(std::make_unique<WidgetWindow>(camera_));
  }

  if (dm1) {
    seatingEditor_ = new TEditSeatingForm(&mainForm, *dm1, mainForm.Meeting(), mainForm.Seating(), mainForm.Engine());
    EditSeatingForm = seatingEditor_;
    // The data modules reach the editor's seat hand-off through the main window.
    mainForm.Meeting().SetSeatingEditor(seatingEditor_);
    // The editor's commands place delegates and log arrivals and departures:
    // none is taken inside a step (the stop does not hide the editor).
    OperatorStep::RefuseDuringStep(*seatingEditor_);
    Add(std::make_unique<WidgetWindow>(seatingEditor_));
  } else {
    Add(std::make_unique<PendingWindow>(QStringLiteral("EditSeatingForm")));
  }
  display_ = new TDisplayForm(mainForm.Seating());
  if (display_->objectName().isEmpty()) display_->setObjectName(QStringLiteral("DisplayForm"));
  // The roll call's arrival lines and the seat call-out go to the display.
  SetWelcomeLineWriter([display = display_, &host = mainForm.Seating()](const QString& text) {
    if (host.ProgramDisplay() == display) display->SetWelcomeLine(text);
  });
  Add(std::make_unique<WidgetWindow>(display_));
  Configure = new TConfigure(&mainForm, mainForm.ConfigureWindowHost());
  Add(std::make_unique<WidgetWindow>(Configure));
  if (databases) {
    ManageDatabaseForm = new TManageDatabaseForm(&mainForm, mainForm.DatabaseWindowHost());
    Add(std::make_unique<WidgetWindow>(ManageDatabaseForm));
  } else {
    Add(std::make_unique<PendingWindow>(QStringLiteral("ManageDatabaseForm")));
  }
  if (dm1) {
    rollCall_ = new TRollCallDashForm(&mainForm, *dm1, mainForm.Seating(), mainForm.Engine());
    RollCallDashForm = rollCall_;
    Add(std::make_unique<WidgetWindow>(rollCall_));
    // The roll call's matching runs on the call queue's tick from now on.
    mainForm.StartPeriodicTick();
  } else {
    Add(std::make_unique<PendingWindow>(QStringLiteral("RollCallDashForm")));
  }
  status_ = new TStatusBox(&mainForm, mainForm.StatusWindowHost());
  Add(std::make_unique<WidgetWindow>(status_));
  if (databases) {
    // The management window makes its own export dialog while it exports;
    // this one is the program's, ready for the same folders.
    export_ = new TExportDatabaseDialogForm(&mainForm, folders->DataRoot, mainForm.DatabaseWindowHost().FileVersion());
    Add(std::make_unique<WidgetWindow>(export_));
  } else {
    Add(std::make_unique<PendingWindow>(QStringLiteral("ExportDatabaseDialogForm")));
  }
  telephone_ = new TTeleconferenceForm(&mainForm, mainForm.TelephoneWindowHost());
  TeleconferenceForm = telephone_;
  mainForm.Meeting().SetTelephone(telephone_);
  Add(std::make_unique<WidgetWindow>(telephone_));
  // The status and telephone windows open as they were left.
  mainForm.ReopenWindowsAsLeft();
  settingsWrites.Commit();
}

ProgramWindows::~ProgramWindows() {
  if (mainForm_.Windows() == this) mainForm_.SetProgramWindows(nullptr);
  mainForm_.ConnectListTables(nullptr);
  windows_.clear();
  SetWelcomeLineWriter({});
  mainForm_.Meeting().SetTelephone(nullptr);
  delete telephone_.data();
  TeleconferenceForm = nullptr;
  delete export_;
  delete status_;
  delete rollCall_.data();
  delete ManageDatabaseForm;
  ManageDatabaseForm = nullptr;
  delete Configure;
  Configure = nullptr;
  delete display_;
  mainForm_.Meeting().SetSeatingEditor(nullptr);
  delete seatingEditor_.data();
  mainForm_.CameraEvents().SetTarget(nullptr);
  mainForm_.SetCameraTracker(nullptr);
  delete camera_;
  dm3_.reset();
  dm2_.reset();
}

void ProgramWindows::Add(std::unique_ptr<ProgramWindow> window) {
  order_ << window->Name();
  windows_.push_back(std::move(window));
  AdvanceStartupProgress();
}

TProgressBarForm* ProgramWindows::TheProgressWindow() { return ProgressBarForm; }

void ProgramWindows::CloseProgressWindow() {
  TProgressBarForm* progress = ProgressBarForm;
  if (!progress) return;
  ProgressBarForm = nullptr;
  progress->close();
  progress->deleteLater();
}

TRollCallDashForm* ProgramWindows::RollCall() const { return rollCall_; }
TEditSeatingForm* ProgramWindows::SeatingEditor() const { return seatingEditor_; }
TTeleconferenceForm* ProgramWindows::Telephone() const { return telephone_; }
TStatusBox* ProgramWindows::StatusWindow() const { return static_cast<TStatusBox*>(status_); }

TDelegateUnitTestForm* ProgramWindows::UnitTest() const { return DelegateUnitTestForm; }

TEditVRSeatingForm* ProgramWindows::SeatingPictureEditor() const { return EditVRSeatingForm; }

ProgramWindow* ProgramWindows::Find(const QString& name) const {
  for (const auto& w : windows_)
    if (w->Name() == name) return w.get();
  return nullptr;
}

}  // namespace vandrel
