/*
 * Checks forms and some of their controls: modal results, default and cancel buttons, close
 * handlers, events, placing, label sizes and the timer. Most modal tests go through Drive, which
 * lets the form really be shown, queues the test's steps on a timer and enters ShowModal; its
 * event loop runs the steps, and a click, a key or a set result ends it. A form answerer has to be
 * in place before ShowModal, or the form is cancelled without being shown. The other tests show a
 * form with show() and process events themselves.
 */
#include "platform/forms/Form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

#include "platform/forms/Application.h"
#include "platform/forms/StdControls.h"
#include "platform/os/MainThread.h"

namespace vandrel {
namespace {

// A small window as the program builds them: components as named members,
// handlers named after component and event, bound explicitly.
class TSampleForm : public Form {
 public:
  // The buttons are children of the form, which deletes them; the pointers kept here do not own
  // them. Handlers are bound before the form is shown, so the first show is already counted.
  explicit TSampleForm(QWidget* owner = nullptr) : Form(owner, "SampleForm") {
    SetClientSize(200, 100);
    OKButton = new Button(this, "OKButton");
    OKButton->setGeometry(8, 60, 75, 25);
    // With a result of its own, a click on this button ends a modal form without any code in the
    // handler.
    OKButton->SetModalResult(kModalOk);
    OKButton->OnClick = Bind(this, &TSampleForm::OKButtonClick);
    CancelButton = new Button(this, "CancelButton");
    CancelButton->setGeometry(100, 60, 75, 25);
    CancelButton->SetModalResult(kModalCancel);
    // Makes Escape press this button.
    CancelButton->SetCancel(true);
    OnShow = Bind(this, &TSampleForm::FormShow);
    OnHide = Bind(this, &TSampleForm::FormHide);
    OnResize = Bind(this, &TSampleForm::FormResize);
    // Reads allowClose at each query, so a test can change the answer while the form is up.
    OnCloseQuery = [this](QObject*, bool& canClose) { canClose = allowClose; };
  }
  void OKButtonClick(QObject* sender) {
    // Stored before the throw, so the sender is known even when the handler fails.
    clickSender = sender;
    if (throwOnClick) throw std::runtime_error("OrganisationTable");
  }
  void FormShow(QObject*) { ++shows; }
  void FormHide(QObject*) { ++hides; }
  void FormResize(QObject*) { ++resizes; }

  Button* OKButton;
  Button* CancelButton;
  QObject* clickSender = nullptr;
  bool throwOnClick = false;
  bool allowClose = true;
  int shows = 0, hides = 0, resizes = 0;
};

// Runs the form modally; `drive` runs once it is shown; a watchdog ends it with 99.
int Drive(TSampleForm& form, const std::function<void(TSampleForm&)>& drive) {
  // An empty answer means the form is not answered but shown. The answerer has to stay alive until
  // ShowModal returns.
  dialogseam::ScopedFormAnswerer show([](QWidget&) { return std::nullopt; });
  QTimer start, watchdog;
  start.setSingleShot(true);
  watchdog.setSingleShot(true);
  // Capturing by reference holds because both timers end with this function, after ShowModal has
  // returned.
  QObject::connect(&start, &QTimer::timeout, [&] { drive(form); });
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    // A step may have left allowClose false, and the close query would then refuse the watchdog's
    // result as well.
    form.allowClose = true;
    form.SetModalResult(99);
  });
  // A zero interval fires only when events are processed, which first happens in the loop of
  // ShowModal, so drive finds the form up.
  start.start(0);
  watchdog.start(2000);
  return form.ShowModal();
}

// Counts the raises of one event and checks the sender.
struct Counter {
  QObject* expected = nullptr;
  int count = 0;
  NotifyEvent Handler() {
    // The handler keeps a pointer to this Counter, so the Counter must stay in place and outlive
    // the events it is bound to.
    return [this](QObject* sender) {
      EXPECT_EQ(sender, expected);
      ++count;
    };
  }
};

void PressEscape(QWidget* target) {
  // sendEvent delivers before it returns and does not take ownership, so the event can live on the
  // stack.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

TEST(Form, ComponentsCarryTheirNames) {
  TSampleForm form;
  EXPECT_EQ(form.objectName(), "SampleForm");
  // Found by type and object name, so the name given in the constructor has to match the member.
  EXPECT_EQ(form.findChild<Button*>("OKButton"), form.OKButton);
  EXPECT_EQ(form.findChild<Button*>("CancelButton"), form.CancelButton);
  form.SetTag(5);
  EXPECT_EQ(form.Tag(), 5);
}

TEST(Form, ModalResultsFromButtonsEscapeAndClose) {
  struct Case {
    const char* name;
    std::function<void(TSampleForm&)> drive;
    int result;
  } cases[] = {
      {"OK button", [](TSampleForm& f) { f.OKButton->click(); }, kModalOk},
      {"Cancel button", [](TSampleForm& f) { f.CancelButton->click(); }, kModalCancel},
      {"Escape", [](TSampleForm& f) { PressEscape(&f); }, kModalCancel},
      {"close box", [](TSampleForm& f) { f.close(); }, kModalCancel},
      {"result set in code", [](TSampleForm& f) { f.SetModalResult(kModalYes); }, kModalYes},
  };
  for (const Case& c : cases) {
    // Each case gets a new form, so shows and hides start at 0. A result of 99 would mean that the
    // step did not end the form and the watchdog did.
    TSampleForm form;
    EXPECT_EQ(Drive(form, c.drive), c.result) << c.name;
    EXPECT_FALSE(form.isVisible()) << c.name;
    EXPECT_EQ(form.shows, 1) << c.name;
    EXPECT_EQ(form.hides, 1) << c.name;
  }
}

TEST(Form, AModalFormShowsTheArrowOverAWaitsBusyCursor) {
  // A box raised inside a wait (a notice handled while the program waits
  // for the central unit) is the operator's to answer: no busy cursor on it,
  // and the wait's cursor back once it is answered.
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  TSampleForm form;
  // Starts as a shape that is not expected, so the check fails if the steps never run.
  Qt::CursorShape inside = Qt::BlankCursor;
  EXPECT_EQ(Drive(form,
                  [&](TSampleForm& f) {
                    inside = QGuiApplication::overrideCursor()->shape();
                    f.OKButton->click();
                  }),
            kModalOk);
  EXPECT_EQ(inside, Qt::ArrowCursor);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Takes off the cursor this test set. Override cursors form a stack for the whole program, so an
  // empty stack here shows that the form left none behind.
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Without a busy cursor a modal form sets none.
  Drive(form, [&](TSampleForm& f) {
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    f.OKButton->click();
  });
}

TEST(Form, SeamAnswersModalFormsAndNoneBlocks) {
  TSampleForm form;
  // Nobody can see the offscreen display: without an answerer the form is cancelled at once.
  EXPECT_EQ(form.ShowModal(), kModalCancel);
  // Cancelled without being shown, so the show handler did not run.
  EXPECT_EQ(form.shows, 0);
  {
    // The answerer plays the user: it may change the form's controls, and the value it returns
    // becomes the modal result. The cast to a reference throws if some other widget arrives.
    dialogseam::ScopedFormAnswerer answerer([](QWidget& w) -> std::optional<int> {
      auto& f = dynamic_cast<TSampleForm&>(w);
      f.OKButton->SetCaption("filled in");
      return kModalOk;
    });
    EXPECT_EQ(form.ShowModal(), kModalOk);
    EXPECT_EQ(form.ModalResult(), kModalOk);
  }
  EXPECT_EQ(form.OKButton->Caption(), "filled in");
  EXPECT_FALSE(form.isVisible());
}

TEST(Form, EscapeWithoutCancelButtonDoesNothing) {
  TSampleForm form;
  // No other button is marked Cancel, so Escape finds nothing to press.
  form.CancelButton->SetCancel(false);
  bool stayed = false;
  EXPECT_EQ(Drive(form,
                  [&](TSampleForm& f) {
                    PressEscape(&f);
                    // Read before the click on OK, which is needed to end the loop and hides the
                    // form.
                    stayed = f.isVisible();
                    f.OKButton->click();
                  }),
            kModalOk);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(form.clickSender, form.OKButton);
}

// A window with an edit and three buttons: a plain one first in the focus
// chain after the edit, then OK and Cancel (marked Cancel).
class TEntryForm : public Form {
 public:
  explicit TEntryForm(QWidget* owner = nullptr) : Form(owner, "EntryForm") {
    SetClientSize(300, 100);
    NameEdit = new Edit(this, "NameEdit");
    NameEdit->setGeometry(8, 8, 200, 21);
    AddButton = new Button(this, "AddButton");
    AddButton->setGeometry(216, 8, 75, 25);
    OKButton = new Button(this, "OKButton");
    OKButton->setGeometry(8, 60, 75, 25);
    OKButton->SetModalResult(kModalOk);
    CancelButton = new Button(this, "CancelButton");
    CancelButton->setGeometry(100, 60, 75, 25);
    CancelButton->SetModalResult(kModalCancel);
    CancelButton->SetCancel(true);
    // One handler serves all three buttons and notes the sender's name, so clicked tells which
    // buttons were pressed and in what order.
    for (Button* button : {AddButton, OKButton, CancelButton})
      button->OnClick = [this](QObject* sender) { clicked << sender->objectName(); };
    // The focus starts in the edit, so the cases without a focus step send their key there.
    SetActiveControl(NameEdit);
  }
  Edit* NameEdit;
  Button* AddButton;
  Button* OKButton;
  Button* CancelButton;
  QStringList clicked;
};

TEST(Form, EnterPressesOnlyTheDefaultButtonAndEscapeTheCancelButton) {
  using Step = std::function<void(TEntryForm&)>;
  const Step none = [](TEntryForm&) {};
  // The OK button is not the default by itself; a case that needs it has to say so.
  const Step okDefault = [](TEntryForm& f) { f.OKButton->SetDefault(true); };
  // A button without a modal result leaves the form open. With the focus on AddButton, Enter
  // presses that button and not the default one, so the case expects AddButton clicked and 99 as
  // the result.
  struct Case {
    const char* name;
    Step build;  // before the form is shown
    Step focus;  // once it is up
    int key;
    QStringList clicked;
    int result;  // 99: still open
  } cases[] = {
      {"Enter in the edit", okDefault, none, Qt::Key_Return, {"OKButton"}, kModalOk},
      {"keypad Enter in the edit", okDefault, none, Qt::Key_Enter, {"OKButton"}, kModalOk},
      {"Enter without a default button", none, none, Qt::Key_Return, {}, 99},
      {"Enter after the default mark was taken off",
       [](TEntryForm& f) {
         f.OKButton->SetDefault(true);
         f.OKButton->SetDefault(false);
       },
       none,
       Qt::Key_Return,
       {},
       99},
      {"Enter with the default button disabled",
       [](TEntryForm& f) {
         f.OKButton->SetDefault(true);
         // Enter must neither press a disabled default button nor pass to another one, so nothing
         // is clicked.
         f.OKButton->setEnabled(false);
       },
       none,
       Qt::Key_Return,
       {},
       99},
      {"Enter after the focus passed a plain button",
       okDefault,
       [](TEntryForm& f) {
         // The focus goes to the plain button and back. Enter in the edit must still press OK, so
         // a passing focus may not carry the default mark away with it.
         f.AddButton->setFocus(Qt::TabFocusReason);
         f.NameEdit->setFocus(Qt::TabFocusReason);
       },
       Qt::Key_Return,
       {"OKButton"},
       kModalOk},
      {"Enter on a focused plain button",
       okDefault,
       [](TEntryForm& f) { f.AddButton->setFocus(Qt::TabFocusReason); },
       Qt::Key_Return,
       {"AddButton"},
       99},
      {"Escape in the edit", none, none, Qt::Key_Escape, {"CancelButton"}, kModalCancel},
      {"Escape with the default button focused",
       okDefault,
       [](TEntryForm& f) { f.OKButton->setFocus(Qt::TabFocusReason); },
       Qt::Key_Escape,
       {"CancelButton"},
       kModalCancel},
  };
  for (const Case& c : cases) {
    TEntryForm form;
    c.build(form);
    dialogseam::ScopedFormAnswerer show([](QWidget&) { return std::nullopt; });
    // Queued before ShowModal and run by its event loop, once the form is up. With the form as
    // context object the call is dropped if the form is gone.
    QTimer::singleShot(0, &form, [&] {
      c.focus(form);
      // With no focus widget the key goes to the edit, so the event has a target in every case.
      QWidget* target = form.focusWidget() ? form.focusWidget() : form.NameEdit;
      // Qt marks the Enter key of the keypad with a modifier of its own, so the made-up event
      // carries it too.
      QKeyEvent press(QEvent::KeyPress, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      // Still visible means that the key did not end the form. 99 ends it then, as ShowModal would
      // otherwise not return.
      if (form.isVisible()) form.SetModalResult(99);
    });
    EXPECT_EQ(form.ShowModal(), c.result) << c.name;
    // Compared as joined text, which also catches a second click: "OKButton,OKButton" differs from
    // "OKButton".
    EXPECT_EQ(form.clicked.join(u',').toStdString(), c.clicked.join(u',').toStdString()) << c.name;
  }
}

TEST(Form, KeysOfAWindowNeverPressTheButtonsOfAWindowItOwns) {
  TEntryForm owner;
  // With no Cancel mark and no default button, neither key has a button to press in the owner
  // itself.
  owner.CancelButton->SetCancel(false);
  owner.show();
  // A window the owner owns, up beside it (a progress window, say).
  TEntryForm owned(&owner);
  // Now the owned window has a button for each of the two keys, so a search that ran on from the
  // owner into its windows would show up in owned.clicked.
  owned.OKButton->SetDefault(true);
  owned.show();
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(owner.NameEdit, &press);
  }
  EXPECT_TRUE(owned.clicked.isEmpty()) << owned.clicked.join(',').toStdString();
  EXPECT_TRUE(owner.clicked.isEmpty());
  EXPECT_TRUE(owned.isVisible());
  owned.hide();
  owner.hide();
}

TEST(Form, CloseQueryCanRefuseAndCloseActionCanKeepOpen) {
  TSampleForm form;
  form.allowClose = false;
  bool stayed = false;
  EXPECT_EQ(Drive(form,
                  [&](TSampleForm& f) {
                    f.OKButton->click();
                    f.close();
                    // A refused close also puts the modal result back to kModalNone, so the result
                    // of the refused click does not linger.
                    stayed = f.isVisible() && f.ModalResult() == kModalNone;
                    // Without this the click on Cancel would be refused as well, and the watchdog
                    // would end the form with 99.
                    f.allowClose = true;
                    f.CancelButton->click();
                  }),
            kModalCancel);
  EXPECT_TRUE(stayed);

  TSampleForm kept;
  int closes = 0;
  kept.OnClose = [&](QObject* sender, Form::CloseAction& action) {
    EXPECT_EQ(sender, &kept);
    // Only the first close is turned down. The second leaves action as it came, and the form
    // closes with the result of the second click, so closes ends at 2.
    if (++closes == 1) action = Form::CloseAction::None;
  };
  EXPECT_EQ(Drive(kept,
                  [&](TSampleForm& f) {
                    f.OKButton->click();
                    stayed = f.isVisible();
                    f.OKButton->click();
                  }),
            kModalOk);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(closes, 2);
}

TEST(Form, ExceptionInAHandlerReachesTheHookAndTheFormGoesOn) {
  Application app;
  QString caught;
  QObject* from = nullptr;
  app.SetOnException([&](QObject* sender, std::exception_ptr error) {
    caught = Application::ExceptionText(error);
    from = sender;
  });
  TSampleForm form;
  form.throwOnClick = true;
  // Without a modal result the failing click cannot end the form. The kModalCancel checked below
  // can then only come from the second click, which shows that the loop went on after the
  // exception.
  form.OKButton->SetModalResult(kModalNone);
  int result = Drive(form, [](TSampleForm& f) {
    f.OKButton->click();
    f.CancelButton->click();
  });
  EXPECT_EQ(result, kModalCancel);
  EXPECT_EQ(caught, "OrganisationTable");
  EXPECT_EQ(from, form.OKButton);
}

TEST(Form, ResizeShowAndActivateEventsAreForwarded) {
  TSampleForm form;
  // Sets expected to the form and leaves count at 0.
  Counter activations{&form};
  form.OnActivate = activations.Handler();
  form.show();
  form.activateWindow();
  // Activation arrives as an event, so the test waits for it, at most two seconds.
  EXPECT_EQ(WaitProcessingEvents([&] { return activations.count > 0; }, nullptr, std::chrono::seconds(2)),
            WaitResult::Done);
  // Showing the form may already have raised resizes, so the check is for an increase and not for
  // a fixed count.
  const int before = form.resizes;
  form.SetClientSize(300, 150);
  QApplication::processEvents();
  EXPECT_GT(form.resizes, before);
  EXPECT_EQ(form.ClientWidth(), 300);
  form.hide();
  EXPECT_EQ(form.shows, 1);
  EXPECT_EQ(form.hides, 1);
}

TEST(Form, CentredOnOwnerAndKeptOnScreen) {
  // Positions are reckoned from the screen's available area, so the test does not depend on the
  // size of the screen.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  Form owner(nullptr, "OwnerForm");
  owner.setGeometry(area.x() + 100, area.y() + 100, 400, 300);
  owner.show();
  TSampleForm form(&owner);
  form.SetPosition(Form::Position::OwnerFormCenter);
  form.show();
  const QPoint ownerCentre = owner.frameGeometry().center();
  const QPoint centre = form.frameGeometry().center();
  // Halving whole pixel sizes can put the two centres one pixel apart.
  EXPECT_LE(std::abs(centre.x() - ownerCentre.x()), 1);
  EXPECT_LE(std::abs(centre.y() - ownerCentre.y()), 1);
  form.hide();
  // An owner at the screen's edge: the window stays wholly on the screen.
  owner.move(area.right() - 50, area.bottom() - 50);
  form.show();
  // The owner is 400 by 300 and starts 50 pixels inside the corner, so its centre lies about 150
  // pixels past the right edge and 100 below the bottom. A form simply centred there would be off
  // the screen.
  EXPECT_TRUE(area.contains(form.frameGeometry()));
  form.hide();
  owner.hide();
}

TEST(Label, SizesItselfToItsLinesAndWraps) {
  QWidget parent;
  Label label(&parent, "TimeLabel");
  QFontMetrics fm(label.font());
  // A "\r\n" pair is one line break and a lone "\r" is one too: "x\r\r\n" has two breaks and so
  // three lines. An empty caption keeps the height of one line but has no width.
  struct Case {
    QString text;
    int lines;
    int width;
  } cases[] = {
      {"Time:", 1, fm.horizontalAdvance("Time:")},
      {"a\r\nlonger line\nb", 3, fm.horizontalAdvance("longer line")},
      {"x\r\r\n", 3, fm.horizontalAdvance("x")},
      {"", 1, 0},
  };
  for (const Case& c : cases) {
    label.SetCaption(c.text);
    EXPECT_EQ(label.height(), c.lines * fm.height()) << c.text.toStdString();
    // The width is that of the longest line, with a pixel allowed for rounding.
    EXPECT_NEAR(label.width(), c.width, 1) << c.text.toStdString();
  }
  // The run of 300 letters has no space to break at, so it must be split inside the word for the
  // label to stay within 100 pixels.
  label.SetCaption(QString("word ").repeated(40) + QString("x").repeated(300));
  label.SetWrapWidth(100);
  EXPECT_LE(label.width(), 100);
  EXPECT_GT(label.height(), 10 * fm.height());
  label.SetAutoSize(false);
  // With automatic sizing off, the size set by hand must survive the new caption.
  label.resize(5, 5);
  label.SetCaption("no longer sized");
  EXPECT_EQ(label.size(), QSize(5, 5));
}

TEST(Timer, FiresWhileEnabledAndExceptionsReachTheHook) {
  Application app;
  int caught = 0;
  app.SetOnException([&](QObject*, std::exception_ptr) { ++caught; });
  QObject owner;
  Timer timer(&owner, "MainFormTimer");
  int ticks = 0;
  // The interval is in milliseconds. The test never enables the timer itself, so it runs from the
  // start.
  timer.SetInterval(10);
  timer.OnTimer = [&](QObject* sender) {
    EXPECT_EQ(sender, &timer);
    // Only the second tick throws, and the wait below asks for a third: the timer has to go on
    // after the exception, and the hook is called just once.
    if (++ticks == 2) throw std::runtime_error("tick");
  };
  EXPECT_EQ(WaitProcessingEvents([&] { return ticks >= 3; }, nullptr, std::chrono::seconds(5)), WaitResult::Done);
  EXPECT_EQ(caught, 1);
  timer.SetEnabled(false);
  const int stopped = ticks;
  // The condition is never met, so this waits the full 60 ms, six intervals in which a timer still
  // running would tick.
  WaitProcessingEvents([] { return false; }, nullptr, std::chrono::milliseconds(60));
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace vandrel
