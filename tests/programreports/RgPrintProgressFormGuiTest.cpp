// The print progress window: its captions and frame, what moves it (only
// the print-progress message posted to the application), Cancel, and that
// it never closes itself.
#include "programreports/RgPrintProgressForm.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include "engine/AppMessages.h"
#include "platform/forms/Application.h"
#include "platform/forms/StdControls.h"
#include "platform/os/MainThread.h"
#include "reports/RgReport.h"
#include "tests/reports/RecordingPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;
using namespace vandrel::reports::test;

namespace {

TEST(TRgPrintProgressForm, StartsAtNoughtWithItsCaptions) {
  QWidget owner;
  TReport report;
  TRgPrintProgressForm form(&owner, &report);
  EXPECT_EQ(form.objectName(), "RgPrintProgressForm");
  EXPECT_EQ(form.windowTitle(), "Printing...");
  EXPECT_EQ(form.CancelButton->text(), "Cancel");
  EXPECT_EQ(form.DoneText, "done");
  EXPECT_EQ(form.ProgressLabel->text(), "0% done");
  EXPECT_EQ(form.Gague->value(), 0);
  EXPECT_EQ(form.Gague->maximum(), 100);
  EXPECT_EQ(form.size(), QSize(160, 95));
  EXPECT_EQ(form.parentWidget(), &owner);
  EXPECT_EQ(form.windowModality(), Qt::WindowModal);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  // Without a close button the frame offers no way to shut the window; NeverClosesItself covers
  // the Escape key and close().
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form.ActiveControl(), form.CancelButton);
}

TEST(TRgPrintProgressForm, UpdateShowsTheReportPrintersProgress) {
  EventLog log;
  RecordingPrinter printer(log);
  TReport report;
  TRgPrintProgressForm form(nullptr, &report);
  form.Update();
  EXPECT_EQ(form.ProgressLabel->text(), "0% done") << "no run, no printer: it stays where it is";
  // The window finds the printer through the report at each Update, so the printer may be set
  // after the window is made. The report is handed a plain pointer, and the printer is declared
  // first so that it outlives the report.
  report.SetReportPrinter(&printer);
  for (int percent : {1, 33, 100}) {
    printer.SetProgress(percent);
    form.Update();
    EXPECT_EQ(form.Gague->value(), percent);
    EXPECT_EQ(form.ProgressLabel->text(), QString::number(percent) + "% done");
  }
}

TEST(TRgPrintProgressForm, NeverClosesItself) {
  QWidget owner;
  TReport report;
  TRgPrintProgressForm form(&owner, &report);
  owner.show();
  form.show();
  // Both ways of closing from outside must have no effect. The window goes when its owner destroys
  // it, which RunReportAction does at the end of a run.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &escape);
  form.close();
  EXPECT_TRUE(form.isVisible());
}

TEST(TRgPrintProgressForm, TheGlobalIsClearedWithItsWindow) {
  TReport report;
  auto form = std::make_unique<TRgPrintProgressForm>(nullptr, &report);
  // The test sets the global by hand; what is checked is that the window's destructor clears it,
  // so that a late progress message finds no freed window.
  RgPrintProgressForm = form.get();
  form.reset();
  EXPECT_EQ(RgPrintProgressForm, nullptr);
}

TEST(TRgPrintProgressForm, StartUpWindowAdvancesOnlyDuringStartUp) {
  Application app;
  int advanced = 0;
  // The application's tag is what tells start-up from later: the first window is made before
  // SetTag(1) and counts, the second is made after it and does not. That gives 1.
  TRgPrintProgressForm::StartUpProgress = [&] { ++advanced; };
  TReport report;
  { TRgPrintProgressForm form(nullptr, &report); }
  app.SetTag(1);
  { TRgPrintProgressForm form(nullptr, &report); }
  // The callback is static and refers to a local variable, so it must be taken off before this
  // test ends.
  TRgPrintProgressForm::StartUpProgress = nullptr;
  EXPECT_EQ(advanced, 1);
}

// The application's message hook as the console sets it up.
struct Hooked {
  Application app;
  std::vector<bool> claimed;
  Hooked() {
    // The hook captures this, so a Hooked must not be moved. claimed keeps one entry for each
    // message the hook sees, claimed or not, in order of arrival.
    app.SetOnMessage([this](int message, std::intptr_t, std::intptr_t, bool& handled) {
      handled = RoutePrintProgressMessage(message, app.MessageTarget());
      claimed.push_back(handled);
    });
  }
};

class Receiver : public QObject {
 public:
  int received = 0;
  bool event(QEvent* event) override {
    // Counts the application messages sent to this object and leaves other events to QObject.
    if (event->type() != AppMessageEvent::EventType()) return QObject::event(event);
    ++received;
    return true;
  }
};

TEST(RoutePrintProgressMessage, TheApplicationsMessageMovesTheWindowOthersGoOn) {
  Hooked hooked;
  EventLog log;
  RecordingPrinter printer(log);
  TReport report;
  report.SetReportPrinter(&printer);
  // Without a window: claimed, nothing happens.
  PostAppMessage(WM_PRINT_PROGRESS, 0, 0);
  // No event loop runs in the test, so posted messages are delivered by this call.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(hooked.claimed, std::vector<bool>{true});
  TRgPrintProgressForm form(nullptr, &report);
  RgPrintProgressForm = &form;
  printer.SetProgress(42);
  Receiver receiver;
  // The report engine's own message of that number, to an object of its own.
  PostAppMessage(WM_PRINT_PROGRESS, 42, 0, &receiver);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(receiver.received, 1);
  EXPECT_EQ(form.ProgressLabel->text(), "0% done");
  // The message's own values are 0, yet the window goes to 42%: it takes the percentage from the
  // report's printer, and the message is just the signal to look.
  PostAppMessage(WM_PRINT_PROGRESS, 0, 0);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(form.ProgressLabel->text(), "42% done");
  EXPECT_EQ(form.Gague->value(), 42);
  EXPECT_EQ(hooked.claimed, (std::vector<bool>{true, false, true}));
  RgPrintProgressForm = nullptr;
}

}  // namespace
