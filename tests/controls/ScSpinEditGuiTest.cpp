/*
 * Sends real mouse and key events to the spin edit, the spinner and the tree view widgets, and
 * checks the state behind them. Click points are pixel positions, so they depend on the sizes set
 * or expected here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "controls/ScSpinEdit.h"
#include "controls/ScSpinnerWidget.h"
#include "controls/ScTreeViewWidget.h"

namespace vandrel {
namespace {

// Sends a press and a release at the same point. The release reports no button as held, as Qt does
// once the last one is up.
void SpinClick(QWidget& target, QPoint at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
  }
}

TEST(TScSpinEditTest, ButtonsInsideTheFieldStepTheValue) {
  TScSpinEdit edit(nullptr, "PortEdit");
  edit.resize(60, 21);
  edit.show();
  EXPECT_EQ(edit.text(), QStringLiteral("0"));
  TScSpinButtonsWidget& buttons = edit.ButtonsWidget();
  // QRect::right() is the last column inside, hence the + 1: the buttons end at 58, two pixels
  // short of the field's edge.
  EXPECT_EQ(buttons.geometry().right() + 1, 60 - 2);
  SpinClick(buttons, QPoint(5, 3));
  EXPECT_EQ(edit.text(), QStringLiteral("1"));
  SpinClick(buttons, QPoint(5, buttons.height() - 2));
  EXPECT_EQ(edit.GetText(), "0");
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&edit, &letter);
  EXPECT_EQ(edit.GetText(), "0");
  edit.State().SetReadOnly(true);
  EXPECT_FALSE(buttons.isVisible());
  // Read-only hides the buttons, yet a value set by code still gets through.
  EXPECT_EQ(edit.SetValue(QStringLiteral("12")).ok, true);
  EXPECT_EQ(edit.Get(QStringLiteral("value")).text, QStringLiteral("12"));
}

TEST(TScSpinnerWidgetTest, ClickOnPlusStepsAndPaints) {
  TScSpinnerWidget spinner(nullptr, "YearSpinner");
  spinner.show();
  SpinClick(spinner, QPoint(80, 10));
  EXPECT_EQ(spinner.State().Value(), 1);
  EXPECT_EQ(spinner.grab().size(), QSize(85, 21));
}

TEST(TScTreeViewWidgetTest, ClickSelectsAndTheBoxExpands) {
  TScTreeView tree(nullptr, "FolderTree");
  tree.resize(200, 120);
  tree.show();
  // The leading tab makes B a child of A.
  tree.State().LoadFromStrings({"A", "\tB", "C"});
  SpinClick(tree, QPoint(8, 2 + 8));  // the box of A
  EXPECT_TRUE(tree.State().Root(0)->Expanded());
  // One row of 16 below A. B is there only because the click before opened A.
  SpinClick(tree, QPoint(60, 2 + 16 + 8));  // B
  ASSERT_NE(tree.State().Selected(), nullptr);
  EXPECT_EQ(tree.State().Selected()->Text(), "B");
  EXPECT_EQ(tree.Get(QStringLiteral("text")).text, QStringLiteral("B"));
}

}  // namespace
}  // namespace vandrel
