#pragma once

// TRgPrintProgressForm: the window every print and export action of the
// program shows while its report runs; the print-progress message's handler.

#include <QString>
#include <functional>

#include "platform/forms/Form.h"

class QLabel;
class QObject;
class QProgressBar;

namespace vandrel {
class Button;
}

namespace vandrel::reports {

class TReport;

// A progress bar, a percentage and Cancel, above its owner window and modal
// to it, so that nothing in the owner can start a second action or close the
// report's window during the run. It moves only on Update (the main window's
// print-progress message); it never closes itself: the action frees it.
class TRgPrintProgressForm : public Form {
 public:
  TRgPrintProgressForm(QWidget* owner, TReport* report);
  ~TRgPrintProgressForm() override;

  // Caption, button text and "0% done".
  void LoadCaptions();
  // Shows the report printer's progress.
  void Update();

  TReport* Report;
  QString DoneText;
  QProgressBar* Gague;
  QLabel* ProgressLabel;
  Button* CancelButton;

  // Called once per window made while the application's start-up mark is
  // set: the start-up window advances its progress bar by one part.
  static std::function<void()> StartUpProgress;

 private:
  void CancelButtonClick();
};

// The progress window of the action in progress, or null.
extern TRgPrintProgressForm* RgPrintProgressForm;

// The print-progress message's handler: the running action's window shows
// its report's progress; without one nothing happens.
void HandlePrintProgressMessage();

// For the application's message hook: a print-progress message posted to
// the application (target null or the application object) goes to the
// handler and is claimed (true); the report engine's messages of the same
// number posted to an object of their own are left alone (false).
bool RoutePrintProgressMessage(int message, const QObject* target);

}  // namespace vandrel::reports
