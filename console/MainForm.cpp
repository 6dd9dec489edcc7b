#include "console/MainForm.h"

#include <QCloseEvent>

#include "console/ProgramEntry.h"

namespace vandrel {

TMainForm* MainForm = nullptr;
bool CloseAllowed = false;
bool CloseSilently = false;

TMainForm::TMainForm(QWidget* owner) : Form(owner, QStringLiteral("MainForm")) {
  SetCaption(QString::fromUtf8(kProgramTitle));
  MainFormSettingsSources sources;
  sources.designedLeft = kDesignedLeft;
  sources.designedTop = kDesignedTop;
  sources.designedWidth = kDesignedWidth;
  sources.designedHeight = kDesignedHeight;
  settings_ = ReadMainFormSettings(sources);
  setGeometry(settings_.MainFormLeft, settings_.MainFormTop, settings_.MainFormWidth, settings_.MainFormHeight);
  OnCloseQuery = [](QObject*, bool& canClose) { canClose = CloseAllowed; };
}

void TMainForm::SessionEndRequested() {
  CloseSilently = true;
  CloseAllowed = settings_.AllowWindowsToShutdownApplication;
  close();
}

void TMainForm::CloseBoxClicked() {
  CloseAllowed = true;
  CloseSilently = false;
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The window system's close box.
  if (event->spontaneous()) {
    CloseAllowed = true;
    CloseSilently = false;
  }
  Form::closeEvent(event);
}

}  // namespace vandrel
