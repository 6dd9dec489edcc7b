// A command control held while it is pressed (a step begins between the
// operator's press and his release): the press is let go, the control is
// drawn up again, and the release, whether it comes inside the hold or after
// it, clicks nothing; a press given after the hold is taken as ever. The
// command controls the windows hold: Qt's push button and the styled push,
// tool and toolbar buttons.

#include "platform/forms/HeldCommand.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <string>

#include "controls/ScButton.h"
#include "controls/ScToolButton.h"
#include "controls/ScToolbarButton.h"
#include "platform/forms/StdControls.h"

namespace vandrel {
namespace {

struct Control {
  const char* name;
  // Makes the control on the window, counting its clicks.
  std::function<QWidget*(QWidget& window, int& clicks)> make;
  bool takesSpace;
};

const Control kControls[] = {
    {"Qt's push button",
     [](QWidget& window, int& clicks) {
       auto* button = new Button(&window, QStringLiteral("Push"));
       button->SetCaption(QStringLiteral("Vote"));
       button->OnClick = [&clicks](QObject*) { ++clicks; };
       return button;
     },
     true},
    {"styled push button",
     [](QWidget& window, int& clicks) {
       auto* button = new TScButtonWidget(&window, QStringLiteral("Push"));
       button->State().SetCaption("Vote");
       button->State().OnClick = [&clicks](QObject*) { ++clicks; };
       return button;
     },
     true},
    {"tool button",
     [](QWidget& window, int& clicks) {
       auto* button = new TScToolButtonWidget(&window, QStringLiteral("Tool"));
       button->Button().SetCaption("Vote");
       button->Button().OnClick = [&clicks](QObject*) { ++clicks; };
       return button;
     },
     false},
    {"toolbar button",
     [](QWidget& window, int& clicks) {
       auto* button = new TScToolbarButtonWidget(&window, QStringLiteral("Toolbar"));
       button->Button().SetCaption("Vote");
       button->Button().OnClick = [&clicks](QObject*) { ++clicks; };
       return button;
     },
     false},
};

// The operator's press or release, by the mouse (over the control's middle)
// or by Space.
void Send(QWidget& control, bool byKey, bool press) {
  if (byKey) {
    QKeyEvent key(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&control, &key);
    return;
  }
  const QPointF middle(control.width() / 2.0, control.height() / 2.0);
  QMouseEvent mouse(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, middle, control.mapToGlobal(middle),
                    Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&control, &mouse);
}

TEST(HeldCommand, APressUnderWayAsTheHoldBeginsIsLetGoAndNeverTaken) {
  for (const Control& kind : kControls) {
    for (const bool byKey : {false, true}) {
      if (byKey && !kind.takesSpace) continue;
      for (const bool releasedInHold : {true, false}) {
        const std::string what = std::string(kind.name) + (byKey ? ", Space" : ", mouse") +
                                 (releasedInHold ? ", released inside the hold" : ", released after the hold");
        SCOPED_TRACE(what);
        QWidget window;
        window.resize(120, 40);
        int clicks = 0;
        QWidget* control = kind.make(window, clicks);
        control->setGeometry(10, 5, 96, 28);
        window.show();
        QApplication::setActiveWindow(&window);
        control->setFocus();
        QApplication::processEvents();
        // A whole press, to see the control as the operator leaves it (its
        // focus and hover marks included).
        Send(*control, byKey, true);
        Send(*control, byKey, false);
        ASSERT_EQ(clicks, 1);
        const QImage up = control->grab().toImage();

        Send(*control, byKey, true);
        ASSERT_NE(control->grab().toImage(), up) << "the press is not drawn";
        HoldCommand(*control, true);
        if (releasedInHold) Send(*control, byKey, false);
        HoldCommand(*control, false);
        EXPECT_EQ(control->grab().toImage(), up) << "drawn pressed after the hold";
        if (!releasedInHold) Send(*control, byKey, false);
        EXPECT_EQ(clicks, 1) << "the press held over the hold was taken";
        EXPECT_EQ(control->grab().toImage(), up);

        Send(*control, byKey, true);
        Send(*control, byKey, false);
        EXPECT_EQ(clicks, 2) << "a press after the hold is not taken";
      }
    }
  }
}

}  // namespace
}  // namespace vandrel
