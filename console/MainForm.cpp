#include "console/MainForm.h"

#include <QCloseEvent>

#include "console/ProgramEntry.h"
#include "engine/Regstri.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"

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
  OnClose = [this](QObject* sender, CloseAction& action) { FormClose(sender, action); };
}

void TMainForm::FormClose(QObject*, CloseAction&) {
  try {
    SettingsStore& registry = OpenedSettingsRegistry();
    SettingsBatch batch(registry);
    const QRect place = geometry();
    registry.WriteInteger(MainFormLeftValueName, place.left());
    registry.WriteInteger(MainFormTopValueName, place.top());
    registry.WriteInteger(MainFormWidthValueName, place.width());
    registry.WriteInteger(MainFormHeightValueName, place.height());
    registry.WriteInteger(DisplayFormShownValueName, settings_.DisplayFormShown ? 1 : 0);
    registry.WriteInteger(StatusFormShownValueName, settings_.StatusFormShown ? 1 : 0);
    registry.WriteInteger(Registry_TeleconferenceFormShownValueName,
                          settings_.Registry_TeleconferenceFormShown ? 1 : 0);
    batch.Commit();
  } catch (const SettingsError& e) {
    // The window closes all the same; what could not be stored is said.
    Dialogs().ShowMessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0,
                             Dialogs().MessageBoxCaption());
  }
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
