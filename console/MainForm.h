#pragma once

// The program's main window. For now a frame that reads the window's settings
// and closes on the operator's or the session's request; its components, the
// engine's start-up and the shut-down sequence come with it later.

#include "console/MainFormSettings.h"
#include "platform/forms/Form.h"

namespace vandrel {

class TMainForm : public Form {
 public:
  // The window's designed position and size: the defaults of its stored ones.
  static constexpr int kDesignedLeft = 0, kDesignedTop = 0, kDesignedWidth = 1024, kDesignedHeight = 740;

  explicit TMainForm(QWidget* owner = nullptr);

  const MainFormSettings& Settings() const { return settings_; }

  // The desktop session is ending (SIGTERM): the window closes without
  // questions, and only when the settings allow the session to end it.
  void SessionEndRequested();
  // The operator's close box (also Ctrl+C on the terminal).
  void CloseBoxClicked();

  // The window closes: its position and size and which of its windows were
  // shown are stored for the next start.
  void FormClose(QObject* sender, CloseAction& action);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  MainFormSettings settings_;
};

// The one main window, while it exists.
extern TMainForm* MainForm;
// Whether the close query lets the window close, and whether it asks its
// questions; both false at program start. A close that sets neither (Escape,
// a close from code) is refused.
extern bool CloseAllowed;
extern bool CloseSilently;

}  // namespace vandrel
