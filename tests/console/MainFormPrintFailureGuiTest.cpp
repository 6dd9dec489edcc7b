// A print that the printer does not take is told wherever it starts: the
// agenda, the delegate list and the seating window print to a stopped queue
// of a print service the test starts, and each says so once, naming the
// printer, with no job sent.

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>

#include "console/AgendaTab.h"
#include "console/DelegateListTab.h"
#include "console/MainForm.h"
#include "console/ProgramWindows.h"
#include "database/DataModule1.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/PrintQueue.h"
#include "platform/os/DialogSeam.h"
#include "reports/ProgramPrinter.h"
#include "reports/RgQtSystemPrinter.h"
#include "seating/EditSeatingForm.h"
#include "tests/console/WindowRig.h"
#include "tests/support/PrivateCups.h"

namespace vandrel {
namespace {

// Runs a real print service with one stopped queue and checks that three windows report a failed
// print. SetUp starts the service and installs a program printer, and the two scoped answerers
// stand in for the operator, recording what the windows ask. The test adds the queue, opens the
// main window, stops the queue and then prints from each window in turn. The recorded boxes and
// dialog count are cleared before each print, so each window is judged alone.
class MainFormPrintFailureTest : public test::WindowTest {
 protected:
  MainFormPrintFailureTest() : WindowTest("printfail") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    // The result is kept, not asserted, so that a machine where the service cannot start skips the
    // test with the reason.
    started_ = cups_.Start(reason_);
    printqueue::ForgetServer();
    printer_ = std::make_unique<reports::ProgramPrinter>();
    printer_->Install();
    setup_.printerCount = -1;
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the window goes before the printer, and the printer before the
    // service.
    WindowTest::TearDown();
    printer_.reset();
    cups_.Stop();
    printqueue::ForgetServer();
  }

  test::PrivateCups cups_;
  QString reason_;
  bool started_ = false;
  std::unique_ptr<reports::ProgramPrinter> printer_;
  std::vector<QString> boxes_;
  // The exit question is answered Yes and left out of boxes_, so the count holds only what a print
  // raised. Declared after boxes_, the answerer is destroyed before the list it fills.
  dialogseam::ScopedAnswerer answerer_{[this](const dialogseam::BoxQuestion& q) {
    if (q.text == "Exit Vandrel Control?") return static_cast<int>(kModalYes);
    boxes_.push_back(q.text);
    return q.DefaultResult();
  }};
  int printDialogs_ = 0;
  dialogseam::ScopedStdDialogAnswerer dialogs_{[this](const dialogseam::StdDialogRequest& request) {
    dialogseam::StdDialogAnswer answer;
    // Only a print dialog is accepted; any other standard dialog counts as cancelled.
    answer.accepted = request.kind == dialogseam::StdDialogKind::Print;
    answer.printFlags = request.printFlags;
    if (answer.accepted) ++printDialogs_;
    return std::optional(answer);
  }};
};

TEST_F(MainFormPrintFailureTest, EveryWindowsPrintToAStoppedQueueSaysSoOnceNamingThePrinter) {
  if (!started_) GTEST_SKIP() << reason_.toStdString();
  QString error;
  ASSERT_TRUE(cups_.AddQueue(QStringLiteral("hall"), true, error)) << error.toStdString();
  printqueue::ForgetServer();
  // Built again now that the queue exists; the printer from SetUp was made before it.
  printer_ = std::make_unique<reports::ProgramPrinter>();
  printer_->Install();
  TMainForm& form = OpenWindow();
  ASSERT_EQ(form.PrinterCount, 1);
  ASSERT_NE(DM1, nullptr);
  ASSERT_NE(EditSeatingForm, nullptr);
  Table& agenda = DM1->AgendaTable;
  agenda.Append();
  agenda.SetFieldValue("Matter", QStringLiteral("Budget"));
  agenda.Post();
  // Stopped only after the window has opened and counted its one printer.
  ASSERT_TRUE(cups_.StopQueue(QStringLiteral("hall"), error)) << error.toStdString();

  const struct {
    const char* window;
    std::function<void()> print;
  } prints[] = {
      {"agenda", [&] { form.Agenda().PrintAgendaScToolbarButtonClick(nullptr); }},
      {"delegate list", [&] { form.DelegateList().PrintDelegateListScToolbarButtonClick(nullptr); }},
      {"seating window", [&] { EditSeatingForm->PrintParticipantsBySeatMenu->trigger(); }},
  };
  for (const auto& p : prints) {
    SCOPED_TRACE(p.window);
    // Without this the second window would end with two boxes and fail the size check.
    boxes_.clear();
    printDialogs_ = 0;
    p.print();
    EXPECT_EQ(printDialogs_, 1);
    // An assertion, since boxes_[0] is read next.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("The printer \"hall\" cannot print"))) << boxes_[0].toStdString();
    EXPECT_TRUE(boxes_[0].contains(QStringLiteral("stopped"))) << boxes_[0].toStdString();
    EXPECT_EQ(printer_->System().LastJobId(), 0);
  }
  EXPECT_FALSE(QFileInfo::exists(cups_.OutputFile(QStringLiteral("hall"))));
}

}  // namespace
}  // namespace vandrel
