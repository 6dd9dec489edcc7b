#include "console/MainForm.h"

#include "console/ProgramEntry.h"

namespace vandrel {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* owner) : Form(owner, QStringLiteral("MainForm")) {
  SetCaption(QString::fromUtf8(kProgramTitle));
  MainFormSettingsSources sources;
  sources.designedLeft = kDesignedLeft;
  sources.designedTop = kDesignedTop;
  sources.designedWidth = kDesignedWidth;
  sources.designedHeight = kDesignedHeight;
  settings_ = ReadMainFormSettings(sources);
  setGeometry(settings_.MainFormLeft, settings_.MainFormTop, settings_.MainFormWidth, settings_.MainFormHeight);
}

void TMainForm::SessionEndRequested() {
  closeSilently_ = true;
  if (settings_.AllowWindowsToShutdownApplication) close();
}

}  // namespace vandrel
