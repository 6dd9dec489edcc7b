/*
 * Opens a drop-down panel on a real, active form and checks how it ends and what it leaves behind.
 * Popup() runs its own event loop and returns only when the drop-down has ended, so whatever
 * should happen meanwhile must be queued before the call. The fixture queues these steps, adds a
 * time limit, and afterwards checks that controls, focus and state are back as before. A result of
 * true means closed by Close(), false means cancelled. The last test needs no form: it paints the
 * drop button into an image and looks at its pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include "controls/ScPopups.h"
#include "tests/controls/ControlTestSupport.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

// Counts the presses that reach it.
class PressCounter : public QWidget {
 public:
  using QWidget::QWidget;
  // Stays 0 when a press is swallowed before delivery.
  int presses = 0;

 protected:
  // The base handler is not called, since it would ignore the event and pass the press on to the
  // parent.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Sends press and release straight to the widget's centre, both handled before the call returns. A
// push button reports its click on the release, so both are needed, and the widget must outlive
// the two sends.
void Click(QWidget* widget) {
  const QPointF local(widget->width() / 2, widget->height() / 2);
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Addresses the widget directly, whichever one has the focus. The text matters for typing: a line
// edit inserts the event's text, not its key code.
void Key(QWidget* widget, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

// A form with an edit (the active control), a drop button, a widget
// outside the drop-down and a drop-down panel holding an entry and two
// buttons, OK accepting.
class PopupForm : public QWidget {
 public:
  PopupForm() {
    setObjectName("PopupForm");
    setGeometry(100, 100, 300, 200);
    Edit = new QLineEdit(this);
    Edit->setGeometry(10, 10, 100, 20);
    DropButton = new QPushButton("v", this);
    DropButton->setGeometry(110, 10, 20, 20);
    Outside = new PressCounter(this);
    Outside->setGeometry(10, 100, 100, 50);
    Panel = new TScPopupPanel(this, "CalcPanel");
    Entry = new QLineEdit(Panel);
    Entry->setGeometry(3, 3, 80, 20);
    Other = new QPushButton("C", Panel);
    Other->setGeometry(3, 25, 40, 20);
    Ok = new QPushButton("OK", Panel);
    Ok->setGeometry(43, 25, 40, 20);
    QObject::connect(Ok, &QPushButton::clicked, [this] { Panel->Close(); });
    QObject::connect(Other, &QPushButton::clicked, [this] { ++otherClicks; });
    // The form must be the active window before the edit can really hold the focus, so this comes
    // ahead of setFocus().
    test::ShowActive(*this);
    Edit->setFocus();
  }
  // These are owned through their Qt parents. Entry, Other and Ok belong to Panel and die with it,
  // so their pointers must not be used once it is deleted.
  QLineEdit* Edit;
  QPushButton* DropButton;
  PressCounter* Outside;
  TScPopupPanel* Panel;
  QLineEdit* Entry;
  QPushButton* Other;
  QPushButton* Ok;
  int otherClicks = 0;
};

class ScPopupsGuiTest : public ::testing::Test {
 protected:
  // Runs the steps, one per turn of the drop-down's loop, then pops up.
  // A late accept bounds every run.
  bool PopupWith(std::vector<std::function<void()>> steps) {
    // ExpectHome() checks that the focus returns here, which means nothing unless it starts here.
    EXPECT_TRUE(form.Edit->hasFocus());
    // Nothing fires until an event loop runs, and that is the loop inside Popup(). With the panel
    // as context, steps still pending are dropped if it is destroyed.
    for (auto& step : steps) QTimer::singleShot(0, form.Panel, step);
    QTimer guard;
    guard.setSingleShot(true);
    // Close() accepts, so a drop-down that should have been cancelled but hangs returns true and
    // fails its test; timedOut tells the same where true is expected. The timer is local, so it
    // cannot fire into a later run.
    QObject::connect(&guard, &QTimer::timeout, [this] {
      timedOut = true;
      form.Panel->Close();
    });
    guard.start(5000);
    return form.Panel->Popup(form.DropButton);
  }
  // Checks the state after a drop-down has ended, however it ended. The controls are moved to
  // another parent while it is open, so their return to the panel is checked one by one. Not
  // usable once the panel has been deleted.
  void ExpectHome() {
    EXPECT_FALSE(form.Panel->IsPopupShowing());
    EXPECT_EQ(form.Panel->PopupControl(), nullptr);
    for (QWidget* control :
         {static_cast<QWidget*>(form.Entry), static_cast<QWidget*>(form.Other), static_cast<QWidget*>(form.Ok)})
      EXPECT_EQ(control->parentWidget(), form.Panel);
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_TRUE(form.Edit->hasFocus());
  }
  PopupForm form;
  bool timedOut = false;
};

TEST_F(ScPopupsGuiTest, CloseAcceptsAndEverythingComesBack) {
  QRect shown;
  QWidget* carrier = nullptr;
  const bool accepted = PopupWith({[&] {
    form.DropButton->setFocus();  // focus moves while the drop-down runs
    // Read while the drop-down is open; once Popup() returns, the button is back under the panel.
    carrier = form.Ok->parentWidget();
    shown = form.Panel->RunningPopup()->geometry();
    EXPECT_TRUE(form.Panel->RunningPopup()->isVisible());
    EXPECT_EQ(form.Panel->PopupControl(), form.DropButton);
    EXPECT_EQ(form.Panel->RunningPopup()->KeyTarget(), form.Entry);
    Click(form.Ok);
  }});
  EXPECT_TRUE(accepted);
  EXPECT_FALSE(timedOut);
  EXPECT_NE(carrier, form.Panel);
  // Below the drop button, right edges lined up; sized to the controls.
  const QPoint button = form.DropButton->mapToGlobal(QPoint(0, 0));
  const QSize size = form.Panel->PopupSize();
  // The controls reach 3 + 80 = 83 to the right and 25 + 20 = 45 down; the frame adds 3 pixels
  // after each.
  EXPECT_EQ(size, QSize(83 + 3, 45 + 3));
  // The button is 20 by 20, so the right edge is at its x + 20 and the 86-pixel drop-down starts
  // 66 pixels left of the button.
  EXPECT_EQ(shown, QRect(button.x() + 20 - size.width(), button.y() + 20, size.width(), size.height()));
  ExpectHome();
}

TEST_F(ScPopupsGuiTest, OutsidePressCancelsAndIsNotDelivered) {
  EXPECT_FALSE(PopupWith({[&] { Click(form.Outside); }}));
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(form.Outside->presses, 0);
  ExpectHome();
  // Without a drop-down the press arrives.
  Click(form.Outside);
  EXPECT_EQ(form.Outside->presses, 1);
}

TEST_F(ScPopupsGuiTest, PressInsideIsHandledAndKeysGoToTheDropDown) {
  EXPECT_TRUE(PopupWith({[&] {
                           Click(form.Other);
                           // Typed into the form's active edit, the keys land in the drop-down.
                           Key(form.Edit, Qt::Key_4, "4");
                           // Closing waits for a later turn, so the drop-down has to survive the
                           // inside click and the typing.
                           Key(form.Edit, Qt::Key_2, "2");
                         },
                         [&] { form.Panel->Close(); }}));
  EXPECT_EQ(form.otherClicks, 1);
  EXPECT_EQ(form.Entry->text(), "42");
  EXPECT_EQ(form.Edit->text(), "");
  ExpectHome();
}

TEST_F(ScPopupsGuiTest, EscapeAndDeactivationCancel) {
  EXPECT_FALSE(PopupWith({[&] { Key(form.Edit, Qt::Key_Escape); }}));
  EXPECT_FALSE(timedOut);
  ExpectHome();
  // Opening again also shows that a cancelled panel can be reused. Only the event is sent; the
  // application itself stays active, as ExpectHome() requires.
  EXPECT_FALSE(PopupWith({[&] {
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
  }}));
  EXPECT_FALSE(timedOut);
  ExpectHome();
}

TEST_F(ScPopupsGuiTest, SecondPopupWhileOpenReturnsFalseAndChangesNothing) {
  // Starts as true so that only the refused call can make it false.
  bool second = true;
  TScPopup* running = nullptr;
  EXPECT_TRUE(PopupWith({[&] {
    running = form.Panel->RunningPopup();
    // Has to return at once. A nested loop here would keep the Close() below from being reached.
    second = form.Panel->Popup(form.Edit);
    EXPECT_EQ(form.Panel->RunningPopup(), running);
    EXPECT_EQ(form.Panel->PopupControl(), form.DropButton);
    form.Panel->Close();
  }}));
  EXPECT_FALSE(second);
  ExpectHome();
  // Close without a drop-down does nothing.
  form.Panel->Close();
  EXPECT_FALSE(form.Panel->IsPopupShowing());
}

TEST_F(ScPopupsGuiTest, ControlsAndFocusComeBackWhenAHandlerThrows) {
  form.Panel->OnPopup = [this](QObject*) {
    // Moves the focus first, so that bringing it back takes real work when the exception ends the
    // drop-down early.
    form.DropButton->setFocus();
    throw std::runtime_error("popup handler");
  };
  EXPECT_THROW(form.Panel->Popup(form.DropButton), std::runtime_error);
  ExpectHome();

  form.Panel->OnPopup = nullptr;
  // This time opening succeeds and the exception comes from closing, inside the loop. It must
  // still reach the caller of Popup().
  form.Panel->OnClose = [](QObject*) { throw std::runtime_error("close handler"); };
  QTimer::singleShot(0, form.Panel, [&] { form.Panel->Close(); });
  EXPECT_THROW(form.Panel->Popup(form.DropButton), std::runtime_error);
  ExpectHome();
}

TEST_F(ScPopupsGuiTest, PanelFreedWhileOpenEndsTheDropDown) {
  QPointer<QLineEdit> entry = form.Entry;
  // The form is the context because the panel is destroyed by this very step.
  QTimer::singleShot(0, &form, [&] { delete form.Panel; });
  QTimer guard;
  // Has no handler and serves as a clock: still active afterwards means Popup() returned within 5
  // seconds by itself.
  guard.setSingleShot(true);
  guard.start(5000);
  EXPECT_TRUE(form.Panel->Popup(form.DropButton));
  EXPECT_TRUE(guard.isActive());
  EXPECT_TRUE(entry.isNull());  // went with the panel
}

TEST(DrawPopupButtonGuiTest, BorderFaceAndCaptionByState) {
  // System colours are turned into plain RGB first, since that is what the painted pixels hold.
  const std::map<Color, char> legend = {{ColorToRGB(clBtnHighlight), 'H'},
                                        {ColorToRGB(clBtnShadow), 'S'},
                                        {ColorToRGB(clBtnFace), 'F'},
                                        {ColorToRGB(cl3DDkShadow), 'D'},
                                        {ColorToRGB(cl3DLight), 'L'}};
  auto draw = [&](bool flat, bool down) {
    return test::PixelMap(
        8, 8,
        [&](Canvas& c) {
          DrawPopupButton(c, {0, 0, 8, 8}, "", clBtnFace, clBlack, flat, down, false);
        },
        legend);
  };
  // Raised: a two-line 3-D border; down: the sunken push-button border; flat:
  // one line. The face fills the rest.
  struct Case {
    bool flat, down;
    std::vector<std::pair<int, char>> diagonal;  // (x = y, letter)
  } cases[] = {
      {false, false, {{0, 'F'}, {1, 'H'}, {2, 'F'}, {6, 'S'}, {7, 'D'}}},
      {false, true, {{1, 'S'}, {2, 'F'}, {6, 'S'}}},
      {true, false, {{0, 'D'}, {1, 'F'}, {7, 'D'}}},
  };
  for (const Case& c : cases) {
    const auto map = draw(c.flat, c.down);
    // The diagonal crosses the top left border, the face and the bottom right border, so a few
    // points tell the states apart.
    for (auto [at, letter] : c.diagonal) EXPECT_EQ(map[at][at], letter) << c.flat << c.down << at;
  }

  // The caption is centred, and moves right and down while down (its
  // rectangle loses 2 pixels at the left and top).
  auto captionLeft = [](bool down) {
    const Color face = 0x00FFFF;
    QImage image = test::PaintImage(60, 30, [&](Canvas& c) {
      DrawPopupButton(c, {0, 0, 60, 30}, "7", face, 0x0000FF, false, down, false);
    });
    int left = -1, top = -1;
    // Leaves out 3 pixels at each edge so that the border is not taken for text. Pixels that
    // differ from the face count as caption.
    for (int y = 3; y < 27; ++y)
      for (int x = 3; x < 57; ++x)
        if (test::PixelAt(image, x, y) != face) {
          // The leftmost pixel may lie in any row, so the minimum is kept; rows run downwards, so
          // the first hit gives the top.
          if (left < 0 || x < left) left = x;
          if (top < 0) top = y;
        }
    return std::pair{left, top};
  };
  const auto up = captionLeft(false);
  const auto down = captionLeft(true);
  // A value of -1 means no caption pixel was found, and the comparisons below would mean nothing.
  ASSERT_GE(up.first, 0);
  EXPECT_NEAR(up.first, 30, 8);
  EXPECT_GT(down.first, up.first);
  EXPECT_GT(down.second, up.second);
}

}  // namespace
}  // namespace vandrel
