#include "console/ProgramWindows.h"

#include <QWidget>

#include "camera/CameraSettingForm.h"
#include "console/MainForm.h"
#include "console/SmallDialogs.h"
#include "console/StatusBox.h"
#include "database/DataModule1.h"
#include "database/DataModule3.h"
#include "database/DatabaseFolders.h"
#include "engine/StringTable.h"
#include "platform/forms/Form.h"
#include "seating/DisplayForm.h"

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
  mainForm.SetProgramWindows(this);
  DatabaseFolders* folders = mainForm.Folders();
  TableSession* session = mainForm.Session();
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
    order_ << QStringLiteral("DM3");
    AdvanceStartupProgress();

    CameraSettingFormSetup camera;
    camera.dm2 = dm2_.get();
    camera.seating = DM1 ? &DM1->SeatingTable : nullptr;
    camera.conferenceRunning = [&mainForm] { return mainForm.Status().ConferenceState() == 1; };
    camera.uncheckMenu = [&mainForm] { mainForm.CameraSettingsMenu->SetChecked(false); };
    camera_ = new TCameraSettingForm(&mainForm, std::move(camera));
    mainForm.CameraEvents().SetTarget(camera_);
    Add(std::make_unique<WidgetWindow>(camera_));
  }

  Add(std::make_unique<PendingWindow>(QStringLiteral("EditSeatingForm")));
  display_ = new TDisplayForm(mainForm.Seating());
  if (display_->objectName().isEmpty()) display_->setObjectName(QStringLiteral("DisplayForm"));
  Add(std::make_unique<WidgetWindow>(display_));
  for (const char* name : {"Configure", "ManageDatabaseForm", "RollCallDashForm"})
    Add(std::make_unique<PendingWindow>(QString::fromLatin1(name)));
  status_ = new TStatusBox(&mainForm, mainForm.StatusWindowHost());
  Add(std::make_unique<WidgetWindow>(status_));
  for (const char* name : {"ExportDatabaseDialogForm", "TeleconferenceForm"})
    Add(std::make_unique<PendingWindow>(QString::fromLatin1(name)));
}

ProgramWindows::~ProgramWindows() {
  if (mainForm_.Windows() == this) mainForm_.SetProgramWindows(nullptr);
  windows_.clear();
  delete status_;
  delete display_;
  mainForm_.CameraEvents().SetTarget(nullptr);
  delete camera_;
  dm3_.reset();
  dm2_.reset();
}

void ProgramWindows::Add(std::unique_ptr<ProgramWindow> window) {
  order_ << window->Name();
  windows_.push_back(std::move(window));
  AdvanceStartupProgress();
}

ProgramWindow* ProgramWindows::Find(const QString& name) const {
  for (const auto& w : windows_)
    if (w->Name() == name) return w.get();
  return nullptr;
}

}  // namespace vandrel
