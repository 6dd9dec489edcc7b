/*
 * Drives a message box form through real showings and checks what the operator would see and what
 * the caller gets back. Most tests hand a callback to DriveBox, which puts the question, runs the
 * callback while the box is up and returns the box's modal result; others set text and buttons
 * directly and check the layout in pixels. A further group replaces the operator with an answerer,
 * a log file or the offscreen default. Tests that go through the dialog service set the global
 * MessageBoxForm, and those that ask through Dialogs() install a local service as well. Both are
 * cleared before the test ends, because the objects behind them go with it.
 */
#include "console/OurMessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include "console/SmallDialogs.h"
#include "platform/forms/Application.h"
#include "platform/forms/ProgramMainWindow.h"
#include "tests/console/MessageBoxDriver.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {

using test::DriveBox;
using test::kStillOpen;
using test::PressKey;

// Each test gets a new box, so no text, icon or button set carries over from one test to the next.
// Within a test the same box is often asked several times, which also checks that one showing
// leaves nothing behind for the following one.
class MessageBoxTest : public ::testing::Test {
 protected:
  // The title is set before the box is made: the creation test expects to find it in
  // MessageBoxCaption and in the box's caption with no further call.
  void SetUp() override {
    app.SetTitle("Vandrel Control");
    box = std::make_unique<TMessageBoxForm>();
  }
  // Index 0 to 2 stands for Button1 to Button3. The index is not checked, so callers must stay
  // within that range.
  Button* ButtonAt(int index) const { return std::array{box->Button1, box->Button2, box->Button3}[index]; }

  // Declared before the box, so it is built first and destroyed last: the box's widgets go while
  // the application object still exists.
  Application app;
  std::unique_ptr<TMessageBoxForm> box;
};

TEST_F(MessageBoxTest, CreationSetsCaptionWordsAndIcons) {
  EXPECT_EQ(MessageBoxCaption, "Vandrel Control");
  EXPECT_EQ(box->Caption(), "Vandrel Control");
  EXPECT_EQ(box->objectName(), "MessageBoxForm");
  EXPECT_EQ(box->MessageLabel->objectName(), "MessageLabel");
  int visible = 0;
  for (Image* image : {box->WarningImage, box->InformationImage, box->QuestionImage, box->StopImage}) {
    EXPECT_EQ(image->geometry(), QRect(12, 12, 40, 40)) << image->objectName().toStdString();
    // The box has not been shown, so isVisible() would be false for all four images.
    // isVisibleTo(box) tells instead which of them would appear once the box is shown.
    visible += image->isVisibleTo(box.get());
  }
  EXPECT_EQ(visible, 1);
  EXPECT_TRUE(box->WarningImage->isVisibleTo(box.get()));
  box->SetButtonSet(MSGBOX_BUTTONS_YES_NO_CANCEL);
  EXPECT_EQ(box->Button1->Caption(), "Yes");
  EXPECT_EQ(box->Button2->Caption(), "No");
  EXPECT_EQ(box->Button3->Caption(), "Cancel");
  EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
}

// Asks the box once for each visible button, 1 + 2 + 2 + 3 = 8 times in all. The same button means
// different things in different sets: Button2 gives kModalCancel with OK and Cancel but kModalNo
// with Yes and No.
TEST_F(MessageBoxTest, EachButtonOfEachSetGivesItsResult) {
  struct Case {
    int set;
    std::vector<int> results;  // of the visible buttons, in order
  } cases[] = {
      {MSGBOX_BUTTONS_OK, {kModalOk}},
      {MSGBOX_BUTTONS_OK_CANCEL, {kModalOk, kModalCancel}},
      {MSGBOX_BUTTONS_YES_NO, {kModalYes, kModalNo}},
      {MSGBOX_BUTTONS_YES_NO_CANCEL, {kModalYes, kModalNo, kModalCancel}},
  };
  for (const Case& c : cases) {
    const int shown = static_cast<int>(c.results.size());
    for (int i = 0; i < shown; ++i) {
      int result = DriveBox(*box, "Question?", MSGBOX_ICON_QUESTION, c.set, 0, [&](TMessageBoxForm& b) {
        EXPECT_TRUE(b.isVisible());
        // Buttons beyond the set's count must be hidden. With OK and Cancel two are shown, so k =
        // 2 expects Button3 to be invisible, even if an earlier set had shown it.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(ButtonAt(k)->isVisible(), k < shown) << c.set << "/" << k;
        ButtonAt(i)->click();
      });
      EXPECT_EQ(result, c.results[i]) << "set " << c.set << " button " << i;
      EXPECT_FALSE(box->isVisible());
    }
  }
}

// The progress window stays on top; a box asked while it shows comes above
// it, and a box asked without it is an ordinary window again.
TEST_F(MessageBoxTest, ABoxAskedWhileTheProgressWindowShowsComesAboveIt) {
  auto progress = std::make_unique<TProgressBarForm>();
  progress->show();
  // The pass with the progress window comes first, so the second pass also proves that the same
  // box drops the stay-on-top flag again.
  for (const bool progressShown : {true, false}) {
    SCOPED_TRACE(progressShown ? "progress window shown" : "no progress window");
    if (!progressShown) progress.reset();
    // Starts as the opposite of what is expected, so the check below fails if the callback never
    // runs.
    bool onTop = !progressShown;
    DriveBox(*box, "Go on?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 0, [&](TMessageBoxForm& b) {
      onTop = b.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      b.Button1->click();
    });
    EXPECT_EQ(onTop, progressShown);
  }
}

// Enter gives the result of the button that has the focus. A default the set does not show falls
// back to the first button: OK and Cancel with default 2 focuses index 0, and Enter gives
// kModalOk.
TEST_F(MessageBoxTest, EnterPressesTheDefaultButtonWhichHasTheFocus) {
  struct Case {
    int set;
    int defaultButton;
    int focused;  // 0..2
    int result;
  } cases[] = {
      {MSGBOX_BUTTONS_OK, 0, 0, kModalOk},
      {MSGBOX_BUTTONS_OK, 1, 0, kModalOk},  // a button the set does not show: the first takes it
      {MSGBOX_BUTTONS_OK_CANCEL, 0, 0, kModalOk},
      {MSGBOX_BUTTONS_OK_CANCEL, 1, 1, kModalCancel},
      {MSGBOX_BUTTONS_OK_CANCEL, 2, 0, kModalOk},
      {MSGBOX_BUTTONS_YES_NO, 0, 0, kModalYes},
      {MSGBOX_BUTTONS_YES_NO, 1, 1, kModalNo},
      {MSGBOX_BUTTONS_YES_NO, 2, 0, kModalYes},
      {MSGBOX_BUTTONS_YES_NO_CANCEL, 0, 0, kModalYes},
      {MSGBOX_BUTTONS_YES_NO_CANCEL, 1, 1, kModalNo},
      {MSGBOX_BUTTONS_YES_NO_CANCEL, 2, 2, kModalCancel},
  };
  for (const Case& c : cases) {
    // Null here and -1 below match no button, so a callback that did not run cannot pass.
    QWidget* focusSeen = nullptr;
    int seamDefault = -1;
    int result = DriveBox(*box, "Sure?", MSGBOX_ICON_WARNING, c.set, c.defaultButton, [&](TMessageBoxForm& b) {
      // The focus has to be read while the box is up, before the key press closes it.
      focusSeen = QApplication::focusWidget();
      // The seam's view of the box agrees with the widgets.
      seamDefault = b.Question().defaultIndex;
      PressKey(test::KeyTarget(b), Qt::Key_Return);
    });
    EXPECT_EQ(focusSeen, ButtonAt(c.focused)) << "set " << c.set << " default " << c.defaultButton;
    EXPECT_EQ(seamDefault, c.focused) << "set " << c.set << " default " << c.defaultButton;
    EXPECT_EQ(result, c.result) << "set " << c.set << " default " << c.defaultButton;
  }
}

// Enter presses the focused button, so the operator must see which one it
// is before touching a key: its focus frame, drawn in the highlight's blue
// where the other buttons have a grey outline, shows from the start.
TEST_F(MessageBoxTest, TheFocusedButtonShowsItsFocusFrameFromTheStart) {
  // Counts the pixels whose blue exceeds their red by more than 40. A grey pixel has equal
  // channels and a difference of 0, so grey outlines and black or white areas add nothing, while a
  // clearly blue frame does.
  auto highlighted = [&](QWidget* button) {
    const QImage image = button->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        count += pixel.blue() - pixel.red() > 40;
      }
    return count;
  };
  // -1 cannot come out of a count, so the check for exactly 0 on the other button fails if nothing
  // was measured.
  int focusedPixels = -1, otherPixels = -1;
  DriveBox(*box, "Exit?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1, [&](TMessageBoxForm& b) {
    focusedPixels = highlighted(b.Button2);
    otherPixels = highlighted(b.Button1);
    PressKey(test::KeyTarget(b), Qt::Key_Return);
  });
  // A few bluish pixels would not pass for a frame, while the button without the focus may not
  // have a single one.
  EXPECT_GT(focusedPixels, 20) << "the focused button shows no focus frame";
  EXPECT_EQ(otherPixels, 0);
}

// The box has no owner: it centres on the program's main window while that
// is shown, else on the screen.
TEST_F(MessageBoxTest, TheBoxCentresOnTheMainWindowWhileItIsShownElseOnTheScreen) {
  QWidget mainWindow;
  mainWindow.setGeometry(40, 60, 500, 300);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // In the second pass the window is still registered as the main window but hidden. Being
  // registered is therefore not enough: the box must look at whether it is visible.
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "main window shown" : "main window hidden");
    mainWindow.setVisible(shown);
    SetProgramMainWindow(&mainWindow);
    QPoint centre;
    DriveBox(*box, "Exit?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1, [&](TMessageBoxForm& b) {
      centre = b.frameGeometry().center();
      PressKey(test::KeyTarget(b), Qt::Key_Return);
    });
    const QPoint wanted = shown ? mainWindow.frameGeometry().center() : screen.center();
    // The centre of a QRect is rounded to whole pixels, so two centres may differ slightly. The
    // horizontal and vertical differences together may come to 2.
    EXPECT_LE((centre - wanted).manhattanLength(), 2) << centre.x() << "," << centre.y();
  }
  // The registered window is a local of this test, so the pointer is cleared before the window is
  // destroyed.
  SetProgramMainWindow(nullptr);
}

// Tries Escape and then closing the window. Sets with a Cancel button end with kModalCancel; the
// other two must survive both attempts.
TEST_F(MessageBoxTest, EscapeCancelsOnlySetsWithCancel) {
  struct Case {
    int set;
    int result;
  } cases[] = {
      {MSGBOX_BUTTONS_OK, kStillOpen},
      {MSGBOX_BUTTONS_OK_CANCEL, kModalCancel},
      {MSGBOX_BUTTONS_YES_NO, kStillOpen},
      {MSGBOX_BUTTONS_YES_NO_CANCEL, kModalCancel},
  };
  for (const Case& c : cases) {
    bool stillOpen = false;
    int result = DriveBox(*box, "Escape?", MSGBOX_ICON_QUESTION, c.set, 0, [&](TMessageBoxForm& b) {
      PressKey(test::KeyTarget(b), Qt::Key_Escape);
      stillOpen = b.isVisible();
      // Nor does closing the window end a box without a cancel button.
      b.close();
      // True only if the box was still up after Escape and also after close().
      stillOpen = stillOpen && b.isVisible();
      // Nothing has answered a box without Cancel so far, so the callback ends it itself.
      // kStillOpen then comes back as the result and marks the case in the table.
      if (stillOpen) b.SetModalResult(kStillOpen);
    });
    EXPECT_EQ(result, c.result) << "set " << c.set;
    EXPECT_EQ(stillOpen, c.result == kStillOpen) << "set " << c.set;
  }
}

// Stacks three boxes: the outer one is up when the second is asked, and the second is up when the
// third is asked. They are answered from the top down, Cancel, No, No, and each answer must reach
// its own caller without changing the boxes below.
TEST_F(MessageBoxTest, BoxesAskedWhileOneIsOpenAreBoxesOfTheirOwn) {
  // The form the service is to use is set before anything is asked through Dialogs().
  MessageBoxForm = box.get();
  MessageBoxDialogService service;
  InstallDialogService(&service);
  auto ask = [](const QString& text, int set) {
    return Dialogs().ShowMessageBox(text, MSGBOX_ICON_WARNING, set, 0, Dialogs().MessageBoxCaption());
  };
  int second = -1, third = -1;
  QString secondText, thirdText;
  QStringList outerAfter;
  bool secondStillUp = false;
  const int outer =
      DriveBox(*box, "Save changes?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO_CANCEL, 0, [&](TMessageBoxForm& b) {
        // A timer of the main window asks while the box is up; the handler of
        // that box's answer asks once more before it is answered.
        test::DriveNextBox(&b, [&](TMessageBoxForm& secondBox) {
          secondText = secondBox.MessageLabel->Caption();
          test::DriveNextBox(&secondBox, [&](TMessageBoxForm& thirdBox) {
            thirdText = thirdBox.MessageLabel->Caption();
            PressKey(test::KeyTarget(thirdBox), Qt::Key_Escape);
          });
          // The driver for the third box is set up before this call, because the call returns only
          // once that box is answered. Escape there gives kModalCancel.
          third = ask("Retry the line?", MSGBOX_BUTTONS_OK_CANCEL);
          secondStillUp = secondBox.isVisible();
          secondBox.Button2->click();
        });
        // Returns after the third box has closed and Button2 of the second was clicked, so the
        // outer box's words are read only when both boxes above it have come and gone.
        second = ask("Line lost", MSGBOX_BUTTONS_YES_NO);
        // The open box is as it was, and its buttons still answer.
        outerAfter =
            QStringList{b.MessageLabel->Caption(), b.Button1->Caption(), b.Button2->Caption(), b.Button3->Caption()};
        b.Button2->click();
      });
  // Both globals are reset before the checks, while the service they point to still exists.
  InstallDialogService(nullptr);
  MessageBoxForm = nullptr;
  EXPECT_EQ(secondText, "Line lost");
  EXPECT_EQ(thirdText, "Retry the line?");
  EXPECT_EQ(third, kModalCancel);
  EXPECT_TRUE(secondStillUp) << "a box answered above it leaves the box below open";
  EXPECT_EQ(second, kModalNo);
  EXPECT_EQ(outerAfter, (QStringList{"Save changes?", "Yes", "No", "Cancel"}));
  EXPECT_EQ(outer, kModalNo);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "every box closed";
}

// Qt gives every control of a window a window of its own in the window
// system once a child of that window takes one; the box asked above is such
// a child. On a desktop the box's controls then lay in windows of their own,
// left unpainted (the icon) and deaf to the mouse.
TEST_F(MessageBoxTest, ABoxAskedAboveTheBoxLeavesItsControlsDrawnInTheBox) {
  MessageBoxForm = box.get();
  MessageBoxDialogService service;
  InstallDialogService(&service);
  // Lists the controls that have a window handle of their own or are marked to get one.
  // internalWinId() only reports an existing handle, whereas winId() would create one and so cause
  // the very thing being looked for. Boxes that are children of this one are windows themselves
  // and are skipped.
  auto controlsInWindowsOfTheirOwn = [](const QWidget& window) {
    QStringList controls;
    for (QWidget* control : window.findChildren<QWidget*>())
      if (!control->isWindow() && (control->internalWinId() || control->testAttribute(Qt::WA_NativeWindow)))
        controls << control->metaObject()->className() + QStringLiteral(" ") + control->objectName();
    return controls;
  };
  QStringList whileUp, shownAgain;
  const int first =
      DriveBox(*box, "Exit Vandrel Control?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1, [&](TMessageBoxForm& b) {
        test::DriveNextBox(&b, [](TMessageBoxForm& above) { above.Button1->click(); });
        Dialogs().ShowMessageBox("No contact with the central unit!", MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK, 0,
                                 Dialogs().MessageBoxCaption());
        // Taken after the upper box has closed but with this one still up; the second showing
        // below checks that the state has not come back either.
        whileUp = controlsInWindowsOfTheirOwn(b);
        b.Button2->click();
      });
  const int second =
      DriveBox(*box, "Exit Vandrel Control?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 1, [&](TMessageBoxForm& b) {
        shownAgain = controlsInWindowsOfTheirOwn(b);
        b.Button1->click();
      });
  InstallDialogService(nullptr);
  MessageBoxForm = nullptr;
  EXPECT_EQ(first, kModalNo);
  EXPECT_EQ(second, kModalYes);
  EXPECT_TRUE(whileUp.isEmpty()) << whileUp.join(", ").toStdString();
  EXPECT_TRUE(shownAgain.isEmpty()) << shownAgain.join(", ").toStdString();
}

// A call from a worker thread must not touch the open box. It gets the default of its own
// question, here index 1 of OK and Cancel, so kModalCancel.
TEST_F(MessageBoxTest, AWorkerAskingWhileTheBoxIsUpGetsTheDefaultAndLeavesTheBoxAlone) {
  int workerAnswer = -1;
  QString textAfter;
  const int result =
      DriveBox(*box, "Delete the agenda?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO, 0, [&](TMessageBoxForm& b) {
        std::thread worker([&] {
          workerAnswer = b.ShowMessageBox("Port lost", MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK_CANCEL, 1, "Engine");
        });
        // The main thread stands still here and serves no events. If the worker's call needed the
        // main thread in order to return, neither would ever go on.
        worker.join();
        textAfter = b.MessageLabel->Caption();
        b.Button1->click();
      });
  EXPECT_EQ(workerAnswer, kModalCancel);
  EXPECT_EQ(textAfter, "Delete the agenda?");
  EXPECT_EQ(result, kModalYes);
}

// Checks the layout for text lower than the 40 pixel icon. With a label 16 high, for example, its
// top is 12 + (40 - 16) / 2 = 24, which puts its middle level with the icon's.
TEST_F(MessageBoxTest, OneLineTextIsCentredOnTheIcon) {
  box->SetButtonSet(MSGBOX_BUTTONS_YES_NO_CANCEL);
  box->SetMessageText("Short");
  const QRect label = box->MessageRect();
  // The centring formula below holds only for a label lower than the icon, so the test stops here
  // if the font makes it taller.
  ASSERT_LT(label.height(), 40);
  EXPECT_EQ(label.left(), 64);
  EXPECT_EQ(label.top(), 12 + (40 - label.height()) / 2);
  // The icon, not the text, decides where the buttons go: 12 + 40 + 10 = 62.
  EXPECT_EQ(box->Button1->y(), 12 + 40 + 10);
  EXPECT_EQ(box->Button2->y(), box->Button1->y());
  EXPECT_EQ(box->Button3->y(), box->Button1->y());
  // The larger of two heights wins: the one the text needs, or the 120 minimum, which counts the
  // window frame. A label 16 high with its top at 24 needs 24 + 16 + 25 + 34 = 99, so with a frame
  // 20 high the minimum gives 100 instead.
  EXPECT_EQ(box->ClientHeight(), std::max(label.top() + label.height() + 25 + 34, 120 - box->RecordedFrameHeight()));
  // A short text with three buttons: the window is the button row + 16, the row starts at 8.
  const int row = 3 * 75 + 2 * 5;
  // The row is 235 wide, so the client area is 251 and the buttons start at 8, 88 and 168.
  EXPECT_EQ(box->ClientWidth(), row + 16);
  EXPECT_EQ(box->Button1->x(), 8);
  EXPECT_EQ(box->Button2->x(), 8 + 75 + 5);
  EXPECT_EQ(box->Button3->x(), 8 + 2 * (75 + 5));
  EXPECT_GE(box->ClientHeight(), box->Button1->y() + box->Button1->height());
}

// Once the text is taller than the icon, the text sets the heights. A label 80 high puts the
// buttons at 12 + 80 + 10 = 102 and makes the client area 12 + 80 + 25 + 34 = 151 high.
TEST_F(MessageBoxTest, TallTextStartsLevelWithIconAndPushesButtonsDown) {
  box->SetButtonSet(MSGBOX_BUTTONS_OK);
  box->SetMessageText("one\r\ntwo\r\nthree\r\nfour\r\nfive and a rather longer line than the others");
  const QRect label = box->MessageRect();
  ASSERT_GT(label.height(), 40);
  EXPECT_EQ(label.top(), 12);
  EXPECT_EQ(box->Button1->y(), 12 + label.height() + 10);
  EXPECT_EQ(box->ClientHeight(), 12 + label.height() + 25 + 34);
  // A long text: the window reaches the label's right edge + 8, the row is centred.
  EXPECT_EQ(box->ClientWidth(), 64 + label.width() + 8);
  EXPECT_EQ(box->Button1->x(), (box->ClientWidth() - 75) / 2);
  // Five lines, not nine or ten: each "\r\n" counts as one line break.
  EXPECT_EQ(box->MessageLabel->height(), 5 * QFontMetrics(box->MessageLabel->font()).height());
}

// Sets the tall text on a new box, then again after a short one. Size and button position must
// come from the current text alone, not from what the previous one left.
TEST_F(MessageBoxTest, SizeDoesNotDependOnThePreviousMessage) {
  const QString tall = "1\n2\n3\n4\n5\n6";
  box->SetButtonSet(MSGBOX_BUTTONS_YES_NO);
  box->SetMessageText(tall);
  const QSize fresh = box->size();
  const int freshButtonTop = box->Button1->y();
  box->SetMessageText("one line");
  box->SetMessageText(tall);
  EXPECT_EQ(box->size(), fresh);
  EXPECT_EQ(box->Button1->y(), freshButtonTop);
  // And a one-line text after a tall one keeps its buttons inside the window.
  box->SetMessageText("x");
  EXPECT_GE(box->ClientHeight(), box->Button1->y() + box->Button1->height() + 10);
}

TEST_F(MessageBoxTest, MinimumWindowSizeHolds) {
  box->SetButtonSet(MSGBOX_BUTTONS_OK);
  box->SetMessageText("x");
  // The minimum of 150 by 120 is for the whole window, so the recorded frame is added to the
  // client size.
  EXPECT_GE(box->ClientWidth() + box->RecordedFrameWidth(), 150);
  EXPECT_GE(box->ClientHeight() + box->RecordedFrameHeight(), 120);
  // The row is narrower than the text's right edge - 8 only for wider texts: here it starts at 8.
  EXPECT_EQ(box->Button1->x(), 8);
}

// Texts far larger than any screen must leave the window within the available area and both
// buttons reachable, with the full text still held by the label.
TEST_F(MessageBoxTest, HugeTextsStayOnTheScreenAndWrap) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QString longLine;
  // 10000 letters without a space, so wrapping has to break inside a word.
  for (int i = 0; i < 10000; ++i) longLine += QChar(u'a' + i % 26);
  QString manyLines;
  for (int i = 0; i < 200; ++i) manyLines += QString("Line %1\r\n").arg(i);
  QString words = QString("word ").repeated(2000);
  struct Case {
    const char* name;
    QString text;
  } cases[] = {{"one long word", longLine},
               {"200 line breaks", manyLines},
               {"long sentence", words},
               {"both", manyLines + longLine}};
  for (const Case& c : cases) {
    int result = DriveBox(*box, c.text, MSGBOX_ICON_STOP, MSGBOX_BUTTONS_OK_CANCEL, 0, [&](TMessageBoxForm& b) {
      const QRect frame = b.frameGeometry();
      EXPECT_TRUE(area.contains(frame)) << c.name << " " << frame.width() << "x" << frame.height();
      EXPECT_LE(b.MessageRect().right(), b.ClientWidth()) << c.name;
      EXPECT_LE(b.Button2->geometry().bottom(), b.ClientHeight()) << c.name;
      b.Button2->click();
    });
    EXPECT_EQ(result, kModalCancel) << c.name;
    // Nothing of the text is lost: the label holds it all, wrapped, and scrolls when taller than the box.
    EXPECT_EQ(box->MessageLabel->Caption(), c.text);
    // Measures the full text at the label's own wrap width. A label of exactly that size has room
    // for all of it, however little of it the pane shows at once.
    const QSize needed = Label::MeasureText(box->MessageLabel->font(), c.text, box->MessageLabel->WrapWidth());
    EXPECT_EQ(box->MessageLabel->size(), needed) << c.name;
    EXPECT_LE(box->MessageLabel->width(), box->MessageRect().width()) << c.name;
  }
  box->SetMessageText(longLine);
  // A wrap width above 0 shows that wrapping is in force for the long word.
  EXPECT_GT(box->MessageLabel->WrapWidth(), 0);
  box->SetMessageText(manyLines);
  auto* pane = box->findChild<QScrollArea*>("MessagePane");
  // The pane is looked up by object name and dereferenced below, so the test stops here if it is
  // not found.
  ASSERT_NE(pane, nullptr);
  EXPECT_GT(box->MessageLabel->height(), box->MessageRect().height());
  // A maximum of 0 would mean there is nothing to scroll to, and the lines below the pane could
  // not be reached.
  EXPECT_GT(pane->verticalScrollBar()->maximum(), 0);
}

// The box is made at every start and shown at few: its icons are drawn as it
// is first shown, each in its own colours.
TEST_F(MessageBoxTest, TheIconsAreDrawnAsTheBoxIsFirstShown) {
  const std::pair<Image*, QRgb> icons[] = {{box->WarningImage, qRgb(255, 220, 0)},
                                           {box->InformationImage, qRgb(255, 255, 255)},
                                           {box->QuestionImage, qRgb(0, 0, 200)},
                                           {box->StopImage, qRgb(220, 0, 0)}};
  // No picture exists between the making of the box and its first showing.
  for (const auto& [image, colour] : icons) EXPECT_TRUE(image->Picture().isNull()) << image->objectName().toStdString();
  box->show();
  // All four icons must be drawn by that one showing, including the three that are hidden at the
  // time.
  for (const auto& [image, colour] : icons) {
    const QImage picture = image->Picture().toImage();
    ASSERT_EQ(picture.size(), QSize(40, 40)) << image->objectName().toStdString();
    // Inside the shape, beside its mark.
    EXPECT_EQ(picture.pixelColor(10, 30).rgb(), colour) << image->objectName().toStdString();
  }
  box->hide();
}

// Values outside the known ranges must leave icon and buttons as they were, while a default button
// outside the range falls back to 0.
TEST_F(MessageBoxTest, UnknownIconKindOrButtonSetKeepsWhatWasThere) {
  box->SetIconKind(MSGBOX_ICON_QUESTION);
  box->SetButtonSet(MSGBOX_BUTTONS_YES_NO_CANCEL);
  for (int kind : {8, -1, 1000}) {
    box->SetIconKind(kind);
    EXPECT_EQ(box->CurrentIconKind(), MSGBOX_ICON_QUESTION);
    EXPECT_TRUE(box->QuestionImage->isVisibleTo(box.get()));
    EXPECT_FALSE(box->StopImage->isVisibleTo(box.get()));
  }
  struct Kind {
    int kind;
    // Several kinds share an icon: 0 and 1 warn, 2 and 3 inform, 4 asks, and 5 to 7 stop. 8 is the
    // first kind beyond them.
    Image* image;
  } kinds[] = {{0, box->WarningImage},  {1, box->WarningImage}, {2, box->InformationImage}, {3, box->InformationImage},
               {4, box->QuestionImage}, {5, box->StopImage},    {6, box->StopImage},        {7, box->StopImage}};
  for (const Kind& k : kinds) {
    box->SetIconKind(k.kind);
    EXPECT_TRUE(k.image->isVisibleTo(box.get())) << k.kind;
  }
  box->SetButtonSet(4);
  EXPECT_EQ(box->ActiveControl(), nullptr);
  EXPECT_TRUE(box->Button3->isVisibleTo(box.get()));
  EXPECT_EQ(box->Button3->Caption(), "Cancel");
  box->SetDefaultButton(7);
  EXPECT_EQ(box->CurrentDefaultButton(), 0);
  // Shown with an unknown set and kind, the box asks with what it has and answers.
  dialogseam::BoxQuestion asked;
  // Answers in the operator's place for the rest of the test and keeps the question, so that its
  // words and default can be checked.
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    asked = q;
    return q.DefaultResult();
  });
  // Set 99 and kind 99 are unknown, so Yes, No and Cancel stay from before. Default 1 is valid for
  // them and gives kModalNo.
  EXPECT_EQ(box->ShowMessageBox("?", 99, 99, 1, MessageBoxCaption), kModalNo);
  EXPECT_EQ(asked.buttonWords, (QStringList{"Yes", "No", "Cancel"}));
  EXPECT_EQ(asked.defaultIndex, 1);
}

TEST_F(MessageBoxTest, DialogLogRecordsTheBoxAndTakesTheDefault) {
  // While the variable names a file, a question is written there and answered with its default. It
  // is unset before the checks, since the environment outlives this test.
  const auto path = test::MakeTempFolder("boxlog") / "dialogs.log";
  ::setenv("VANDREL_DIALOG_LOG", path.c_str(), 1);
  int first = box->ShowMessageBox("Delete phone book entry 'A\tB'?\r\nSure?", MSGBOX_ICON_QUESTION,
                                  MSGBOX_BUTTONS_YES_NO, 1, MessageBoxCaption);
  int second = box->ShowMessageBox("Done", MSGBOX_ICON_INFORMATION, MSGBOX_BUTTONS_OK, 0, MessageBoxCaption);
  ::unsetenv("VANDREL_DIALOG_LOG");
  EXPECT_EQ(first, kModalNo);
  EXPECT_EQ(second, kModalOk);
  EXPECT_FALSE(box->isVisible());
  // One line per box: caption, text and button words, separated by tabs. A tab within the text is
  // written as \t and a line break as \n, so the text can split neither the fields nor the lines.
  EXPECT_EQ(test::ReadFileText(path),
            "Vandrel Control\tDelete phone book entry 'A\\tB'?\\nSure?\tYes|No\n"
            "Vandrel Control\tDone\tOK\n");
}

// The service uses the box itself when the wanted buttons form one of its sets, and otherwise puts
// a question of its own. Both ways reach the same answerer.
TEST_F(MessageBoxTest, QuestionsOfTheBoxsButtonSetsAreShownInTheBox) {
  MessageBoxForm = box.get();
  MessageBoxDialogService service;
  EXPECT_EQ(service.ButtonWords(),
            QStringList({"OK", "Cancel", "Yes", "No", "Yes to all", "No to all", "Abort", "Retry", "Ignore"}));
  std::vector<dialogseam::BoxQuestion> seen;
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    seen.push_back(q);
    // Picks the last button, not the default, so the returned answer shows that the choice itself
    // is carried back: Cancel in the first question, No in the second.
    return q.results.back();
  });
  using B = QuestionButton;
  // Yes, No, Cancel with the focus on No: the box's own set, its last button chosen.
  EXPECT_EQ(service.Ask({"Save?", "Cap", MSGBOX_ICON_QUESTION, {B::Yes, B::No, B::Cancel}, B::No, B::Cancel}),
            B::Cancel);
  // Checked with ASSERT because the next line reads the first element.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].defaultIndex, 1);
  EXPECT_EQ(box->Caption(), "Cap") << "the box itself asked";
  // Buttons the box does not have: the service's own question, its words.
  EXPECT_EQ(service.Ask({"Replace?", "Cap", MSGBOX_ICON_QUESTION, {B::Yes, B::YesToAll, B::No}, B::Yes, {}}), B::No);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].buttonWords, QStringList({"Yes", "Yes to all", "No"}));
  MessageBoxForm = nullptr;
}

// Nobody is there to press a button, so a box that really waited would hang the run. Each question
// must return its default instead: index 2 gives Cancel, index 0 gives Yes.
TEST_F(MessageBoxTest, NoBoxBlocksATestRun) {
  // Neither answerer nor log: on the offscreen display the default is taken at once.
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(
      box->ShowMessageBox("Save changes?", MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO_CANCEL, 2, MessageBoxCaption),
      kModalCancel);
  MessageBoxForm = box.get();
  MessageBoxDialogService service;
  InstallDialogService(&service);
  EXPECT_EQ(
      Dialogs().ShowMessageBox("Go on?", MSGBOX_ICON_WARNING, MSGBOX_BUTTONS_YES_NO, 0, Dialogs().MessageBoxCaption()),
      kModalYes);
  EXPECT_EQ(box->Caption(), "Vandrel Control");
  InstallDialogService(nullptr);
  MessageBoxForm = nullptr;
  // One limit of two seconds covers both ways of asking, directly and through the installed
  // service.
  EXPECT_LT(timer.elapsed(), 2000);
}

}  // namespace
}  // namespace vandrel
