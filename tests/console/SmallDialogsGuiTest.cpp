// The small dialogs offscreen: the input question's sizes and layout, the
// time prompt's fields, the progress window's closing and the splash's timing.

#include "console/SmallDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "controls/ScDateTimePickerWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScProgressBarWidget.h"
#include "platform/forms/Application.h"
#include "platform/forms/FormSeams.h"

namespace vandrel {
namespace {

// Shows the form for real and runs action once it is up.
int ShowAndRun(Form& form, std::function<void()> action) {
  // Answering with no value lets the form really open; a modal form that nobody answers is
  // otherwise cancelled without running the action.
  dialogseam::ScopedFormAnswerer show([](QWidget&) { return std::nullopt; });
  // The timer is queued before ShowModal and fires inside its event loop, when the form is up.
  // With the form as its context, it is dropped if the form goes first.
  QTimer::singleShot(0, &form, [&form, action] {
    action();
    // If the action left the form open, 99 ends the loop, so the test fails on an unexpected
    // result and does not hang.
    if (form.isVisible()) form.SetModalResult(99);
  });
  return form.ShowModal();
}

TEST(TInputStringForm, IsNamedCaptionedAndLaidOutFromItsButtons) {
  TInputStringForm form;
  EXPECT_EQ(form.objectName(), "InputStringForm");
  EXPECT_EQ(form.Caption(), "Vandrel Control");
  for (const char* name : {"StringEditCaption", "TextInput", "OKButton", "CancelButton"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(form.OKButton->Caption(), "OK");
  EXPECT_EQ(form.CancelButton->Caption(), "Cancel");
  EXPECT_EQ(form.ActiveControl(), form.TextInput);
  // Client height: OK's bottom + 8; edit and label at left 8.
  EXPECT_EQ(form.ClientHeight(), form.OKButton->geometry().bottom() + 1 + 8);
  EXPECT_EQ(form.TextInput->x(), 8);
  EXPECT_EQ(form.StringEditCaption->x(), 8);
  EXPECT_EQ(form.TextInput->y(), 20);
  // The 32 is the space around the two buttons: 8 at the left, 16 between them and 8 at the right.
  // The frame width stands on both sides and cancels out.
  EXPECT_GE(form.minimumWidth() + form.FrameWidth(),
            form.FrameWidth() + form.OKButton->width() + form.CancelButton->width() + 32);
  EXPECT_GE(form.minimumWidth() + form.FrameWidth(), TInputStringForm::kDesignedMinWidth);
}

TEST(TInputStringForm, APromptWidensItButAShortOneNeverNarrowsItBelowTheButtons) {
  TInputStringForm form;
  // The long prompt must run past the designed width, otherwise the form would have no reason to
  // grow and the next checks would prove nothing.
  form.SetPrompt(QString(120, QLatin1Char('W')));
  const int labelRight = form.StringEditCaption->geometry().right() + 1;
  EXPECT_GT(labelRight, TInputStringForm::kDesignedWidth);
  EXPECT_EQ(form.ClientWidth(), labelRight + 8);

  // Set on the same form after the long prompt, so this also shows that the width goes back down,
  // and that it stops at the minimum the buttons need.
  form.SetPrompt(QStringLiteral("Seat:"));
  EXPECT_EQ(form.ClientWidth(), form.minimumWidth());
  EXPECT_GE(form.ClientWidth(), form.OKButton->width() + form.CancelButton->width() + 32);
  // The buttons do not overlap and stay inside.
  EXPECT_GE(form.OKButton->x(), 8);
  EXPECT_LE(form.OKButton->geometry().right(), form.CancelButton->x());
}

TEST(TInputStringForm, ResizingKeepsTheEditAndButtonsOnTheRightEdge) {
  TInputStringForm form;
  form.show();  // a hidden window gets its resize events only when shown
  // The checks use the client width the form ended up with, since the minimum width may raise the
  // one asked for. With a client width of 480, the edit and Cancel both end at 472, and OK ends 16
  // before Cancel begins.
  for (int width : {200, 271, 480}) {
    form.SetClientSize(width, form.ClientHeight());
    QApplication::processEvents();
    SCOPED_TRACE(width);
    EXPECT_EQ(form.TextInput->geometry().right() + 1, form.ClientWidth() - 8);
    EXPECT_EQ(form.CancelButton->geometry().right() + 1, form.ClientWidth() - 8);
    EXPECT_EQ(form.OKButton->geometry().right() + 1, form.CancelButton->x() - 16);
  }
}

TEST(TInputStringForm, OkReturnsTheTypedTextCancelAndEscapeReturnTwo) {
  {
    TInputStringForm form;
    form.SetText(QStringLiteral("old"));
    form.SetMaxLength(5);
    const int result = ShowAndRun(form, [&] {
      EXPECT_EQ(form.focusWidget(), form.TextInput);
      // Selecting everything first makes the insertion replace "old". The limit of 5 then cuts
      // "Preset one" to "Prese", as it would for typed text.
      form.TextInput->selectAll();
      form.TextInput->insert(QStringLiteral("Preset one"));
      form.OKButton->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(form.GetText(), "Prese");
  }
  {
    TInputStringForm form;
    EXPECT_EQ(ShowAndRun(form, [&] { form.CancelButton->click(); }), 2);
  }
  {
    TInputStringForm form;
    EXPECT_EQ(ShowAndRun(form,
                         [&] {
                           // The key goes to the edit, which has the focus when the form opens, so
                           // it must find its way from there to the form and act as Cancel.
                           QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                           QApplication::sendEvent(form.TextInput, &escape);
                         }),
              2);
  }
}

TEST(TInputStringForm, APasswordCharacterHidesTheText) {
  TInputStringForm form;
  form.SetPasswordChar(QLatin1Char('*'));
  form.SetText(QStringLiteral("secret"));
  EXPECT_EQ(form.TextInput->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.GetText(), "secret");
  // A null character means no password character, which brings plain text back. The hiding is only
  // on the screen: GetText gives the real text either way.
  form.SetPasswordChar(QChar());
  EXPECT_EQ(form.TextInput->echoMode(), QLineEdit::Normal);
}

TEST(TDialogPromptTimeForm, OpensOnCurrentWithTheFieldDisabledButShowingNow) {
  TDialogPromptTimeForm form;
  EXPECT_EQ(form.objectName(), "DialogPromptTimeForm");
  EXPECT_GE(form.ClientWidth(), TDialogPromptTimeForm::kDesignedWidth);
  EXPECT_EQ(form.TimeEdit->geometry().right() + 1, form.ClientWidth() - 8);
  EXPECT_EQ(form.CancelButton->geometry().right() + 1, form.ClientWidth() - 8);
  EXPECT_EQ(form.ClientHeight(), TDialogPromptTimeForm::kDesignedHeight);
  EXPECT_EQ(form.TimeCaptionLabel->Caption(), "Time:");
  EXPECT_EQ(form.SelectCurrentRadioButton->Caption(), "Current");
  EXPECT_EQ(form.SelectCustomRadioButton->Caption(), "Custom");
  EXPECT_EQ(form.OKButton->Caption(), "OK");
  EXPECT_EQ(form.CancelButton->Caption(), "Cancel");
  EXPECT_EQ(form.TimeEdit->State().Kind(), dtkTime);
  for (const char* name : {"TimeCaptionLabel", "MessageLabel", "SelectCurrentRadioButton", "SelectCustomRadioButton",
                           "TimeEdit", "OKButton", "CancelButton"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;

  const QTime before = QTime::currentTime();
  QTime shown;
  // Both start as the opposite of what is expected, so the checks after the modal loop fail if the
  // action never ran.
  bool enabled = true, current = false;
  const int result = ShowAndRun(form, [&] {
    shown = form.TimeEdit->State().Time();
    enabled = form.TimeEdit->isEnabled();
    current = form.SelectCurrentRadioButton->Checked();
    form.OKButton->click();
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(current);
  EXPECT_FALSE(enabled);
  // The field takes its time from the clock, so it is compared with the time read just before the
  // form opened, give or take two seconds.
  EXPECT_LE(std::abs(before.msecsTo(shown)), 2000);
}

TEST(TDialogPromptTimeForm, CustomEnablesTheFieldAndItsTimeIsTheAnswer) {
  TDialogPromptTimeForm form;
  QTime chosen;
  const int result = ShowAndRun(form, [&] {
    form.SelectCustomRadioButton->click();
    EXPECT_TRUE(form.TimeEdit->isEnabled());
    form.TimeEdit->State().SetTime(QTime(9, 30, 0));
    // Read once while Custom is selected, and again after the form has closed. The change to
    // Current and back in between must not lose the 9:30 that was set.
    chosen = form.ChosenTime();
    form.SelectCurrentRadioButton->click();
    EXPECT_FALSE(form.TimeEdit->isEnabled());
    form.SelectCustomRadioButton->click();
    form.OKButton->click();
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(chosen, QTime(9, 30, 0));
  EXPECT_EQ(form.ChosenTime(), QTime(9, 30, 0));
}

TEST(TProgressBarForm, StepsOncePerItemAndClosingDestroysIt) {
  // The form destroys itself when closed, so it is made with new and never deleted here; the
  // QPointer turns null when it is gone.
  QPointer<TProgressBarForm> form = new TProgressBarForm;
  EXPECT_EQ(ProgressBarForm, form.data());
  EXPECT_EQ(form->objectName(), "ProgressBarForm");
  EXPECT_EQ(form->Caption(), "Starting vote mode......");
  EXPECT_EQ(form->ClientWidth(), 292);
  EXPECT_EQ(form->ClientHeight(), 67);
  EXPECT_EQ(form->ProgressBar->objectName(), "ProgressBar");
  EXPECT_EQ(form->ProgressBar->geometry(), QRect(8, 16, 277, 33));
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
  form->ProgressBar->setMaximum(3);
  form->show();
  // Five steps against a maximum of 3: the bar stops at 3 and neither runs over nor starts again.
  for (int i = 0; i < 5; ++i) form->ProgressBar->StepIt();
  EXPECT_EQ(form->ProgressBar->value(), 3);
  form->close();
  // The program-wide pointer is already cleared by the close itself, before the form is destroyed,
  // so nobody can reach a form that is about to go.
  EXPECT_EQ(ProgressBarForm, nullptr);
  // No event loop runs in this test, so the deletion the close has posted must be delivered by
  // hand before the pointer can be checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

// Sends a whole click, press and release, straight to the picture. Both are handled before this
// returns, so visibility can be checked at once. The release names the left button as its cause
// but lists no button as still held.
void ClickPicture(TSplashForm& splash) {
  const QPointF at(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, splash.SplashImage->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, splash.SplashImage->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(splash.SplashImage, &press);
  QApplication::sendEvent(splash.SplashImage, &release);
}

TEST(TSplashForm, ShowsTheVersionAndClosesAfterThreeSecondsOrAClickAfterOne) {
  TSplashForm splash;
  EXPECT_EQ(SplashForm, &splash);
  EXPECT_EQ(splash.objectName(), "SplashForm");
  EXPECT_EQ(splash.Caption(), "Welcome to...");
  EXPECT_EQ(splash.ClientWidth(), 302);
  EXPECT_EQ(splash.ClientHeight(), 299);
  // Six ticks of 500 ms make the three seconds the splash stays up.
  EXPECT_EQ(splash.SplashCountdown, 6);
  EXPECT_EQ(splash.SplashTimer->Interval(), 500);
  EXPECT_TRUE(QString::fromStdString(splash.VersionScLabel->Label().Caption()).startsWith("Version "));
  EXPECT_EQ(splash.StartProgramScProgressBar->height(), 6);
  EXPECT_EQ(splash.StartProgramScProgressBar->geometry().bottom() + 1, splash.ClientHeight());
  EXPECT_FALSE(splash.StartProgramScProgressBar->State().ShowPercent());
  for (const char* name : {"SplashImage", "VersionScLabel", "StartProgramScProgressBar"})
    EXPECT_NE(splash.findChild<QWidget*>(name), nullptr) << name;

  // The ticks are called directly: no waiting for the timer.
  splash.show();
  splash.SplashTimerTimer(splash.SplashTimer);  // half a second
  ClickPicture(splash);
  EXPECT_TRUE(splash.isVisible()) << "a click within the first second does nothing";
  splash.SplashTimerTimer(splash.SplashTimer);  // one second
  ClickPicture(splash);
  EXPECT_FALSE(splash.isVisible());

  // Starts the countdown afresh on the same form, which has used two ticks by now. Five ticks, 2.5
  // seconds, must leave it open and the sixth closes it.
  splash.InitializeSplash();
  splash.show();
  for (int tick = 1; tick < 6; ++tick) splash.SplashTimerTimer(splash.SplashTimer);
  EXPECT_TRUE(splash.isVisible());
  splash.SplashTimerTimer(splash.SplashTimer);
  EXPECT_FALSE(splash.isVisible()) << "closes by itself 3 s after it was made";
  // One tick more than the countdown has: the count stays at 0 and does not go below it.
  splash.SplashTimerTimer(splash.SplashTimer);
  EXPECT_EQ(splash.SplashCountdown, 0);
}

TEST(TSplashForm, TheAboutSplashClosesOnlyByAClick) {
  TSplashForm splash;
  // With the timer off and the countdown at 0 there is no time limit: even ten ticks called
  // directly leave the window open, and one click closes it.
  splash.SplashTimer->SetEnabled(false);
  splash.SplashCountdown = 0;
  splash.show();
  for (int tick = 0; tick < 10; ++tick) splash.SplashTimerTimer(splash.SplashTimer);
  EXPECT_TRUE(splash.isVisible());
  ClickPicture(splash);
  EXPECT_FALSE(splash.isVisible());
  // Also right after it was opened.
  splash.InitializeSplash();
  splash.show();
  // No tick has run since InitializeSplash, yet the click closes the window. The start-up splash
  // in the test above still ignores a click after its first tick.
  ClickPicture(splash);
  EXPECT_FALSE(splash.isVisible());
}

TEST(TSplashForm, WindowsMadeDuringStartUpAdvanceItsBar) {
  Application app;
  TSplashForm splash;
  auto& bar = splash.StartProgramScProgressBar->State();
  // The same total as a real start, where the main window and its data module make 2 parts and the
  // windows after them 11.
  bar.SetTotalParts(13);
  bar.SetPartsComplete(0);
  // While the application's tag is 1, each form made here counts as a part. The splash was made
  // before that and is not counted itself.
  app.SetTag(1);
  { TDialogPromptTimeForm prompt; }
  // The making is what counts, and destroying a form takes nothing back: the prompt and this form
  // are both gone when the bar is found at 2.
  delete new TProgressBarForm;
  EXPECT_EQ(bar.PartsComplete(), 2);
  // With the tag back at 0 the start-up is over, so a form made later must leave the bar where it
  // was.
  app.SetTag(0);
  { TDialogPromptTimeForm prompt; }
  EXPECT_EQ(bar.PartsComplete(), 2);
}

}  // namespace
}  // namespace vandrel
