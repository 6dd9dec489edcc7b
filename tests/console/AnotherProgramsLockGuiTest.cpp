// The operator's clicks made while his own write waits for another
// program's lock on a table.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "console/OurMessageBox.h"
#include "platform/forms/Application.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogSeam.h"
#include "tests/console/AnotherProgramsLockRig.h"
#include "tests/console/MessageBoxDriver.h"

namespace vandrel {
namespace {
using namespace locktest;

// The operator's clicks made while his own write waits for another
// program's lock sit in the window's queue until the wait ends. The box that
// tells the refusal must not swallow them into its own loop, where input to
// the window it blocks is dropped: a click on another command is taken, once;
// one on the command whose write waited starts no second wait.
TEST(AnotherProgramsLockClicks, AClickMadeWhileTheOperatorsWriteWaitsIsTakenAndTheBoxStillTellsTheRefusal) {
  const fs::path program = test::MakeProgramFolder();
  PresenceRig r(program);
  Application app;
  QWidget window;
  window.resize(240, 120);
  Button write(&window, "Write");
  Button other(&window, "Other");
  write.setGeometry(10, 10, 100, 30);
  other.setGeometry(10, 60, 100, 30);
  window.show();
  ASSERT_NE(window.windowHandle(), nullptr);
  // A click as the window system hands it: to the window, which finds the
  // control under it and checks whether a modal box blocks it. Each click a mouse of its own: the events of one device
  // share its point, which the events made after them (the click under way, the next one queued) would move before
  // these are read. The window system makes each of its events as it hands it on.
  QPointingDevice mice[2] = {{"queued mouse 1", 4241, QInputDevice::DeviceType::Mouse,
                              QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3},
                             {"queued mouse 2", 4242, QInputDevice::DeviceType::Mouse,
                              QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3}};
  int queued = 0;
  const auto queueClick = [&](const QWidget& control) {
    QPointingDevice& mouse = mice[queued++ % 2];
    const QPointF at = control.geometry().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(
          window.windowHandle(),
          new QMouseEvent(type, at, at, window.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, &mouse));
  };
  int writes = 0, others = 0, othersBeforeTheBox = -1;
  std::vector<std::string> boxes;
  write.OnClick = [&](QObject*) {
    ++writes;
    // Clicked while the write below waits: queued until it ends.
    queueClick(other);
    queueClick(write);
    r.db.dm1->FlagAttendingDelegates({r.ann});
  };
  other.OnClick = [&](QObject*) { ++others; };
  // A queued click on another command is taken when nothing holds the window.
  queueClick(other);
  WaitProcessingEvents([&] { return others == 1; }, nullptr, 2s);
  ASSERT_EQ(others, 1);
  others = 0;
  // The box shown for real, and answered once it is up.
  dialogseam::ScopedAnswerer show([](const dialogseam::BoxQuestion&) { return dialogseam::kShowBox; });
  TMessageBoxForm shownBox;
  MessageBoxForm = &shownBox;
  MessageBoxDialogService dialogs;
  InstallDialogService(&dialogs);
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = dynamic_cast<TMessageBoxForm*>(widget);
      if (!box || !box->isVisible()) continue;
      if (boxes.empty()) othersBeforeTheBox = others;
      boxes.push_back(box->windowTitle().toStdString());
      test::EndShownBox(*box);
    }
  });
  answer.start(20);
  {
    OtherProgramsLock lock(r.File("Delegate.DB"), "Delegate", "BEGIN EXCLUSIVE");
    ASSERT_TRUE(lock.Taken());
    const QPoint at = write.geometry().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent click(type, at, at, window.mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(window.windowHandle(), &click);
    }
  }
  WaitProcessingEvents([&] { return others > 0; }, nullptr, 2s);
  InstallDialogService(nullptr);
  MessageBoxForm = nullptr;
  EXPECT_EQ(boxes.size(), 1u) << "one box tells the refusal";
  EXPECT_EQ(writes, 1) << "the click on the waiting command started no second wait";
  EXPECT_EQ(others, 1) << "the click on another command, made during the wait, is taken once";
  EXPECT_EQ(othersBeforeTheBox, 0) << "the box tells the refusal first; the click is taken once it is answered";
}

}  // namespace
}  // namespace vandrel
