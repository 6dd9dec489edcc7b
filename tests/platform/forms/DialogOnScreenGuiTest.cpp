// Qt's dialogs kept within the room of a screen: fitted when shown, again
// when they grow while shown, and still centred over their parent by their
// own show where the room holds them.

#include "platform/forms/DialogOnScreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>

#include "platform/forms/ScrolledContents.h"

namespace vandrel {
namespace {

const QMargins kFrame(1, 20, 1, 5);

DialogRoom RoomOf(const QRect& area) {
  return DialogRoom{[area] { return QList<QRect>{area}; }, [](const QWidget*) { return kFrame; }};
}

// A dialog whose layout needs least x least, with a part shown only later.
struct GrowingDialog {
  explicit GrowingDialog(QWidget* parent, int least) : dialog(parent) {
    auto* layout = new QVBoxLayout(&dialog);
    auto* body = new QWidget;
    body->setMinimumSize(least, least);
    layout->addWidget(body);
    more = new QWidget;
    more->setMinimumSize(least, 2 * least);
    more->hide();
    layout->addWidget(more);
  }
  QDialog dialog;
  QWidget* more = nullptr;
};

// The dialog with its frame is no larger than the area (where it lies the
// desktop tests read from the window manager: the offscreen platform moves
// a window by a frame of its own).
bool FitsArea(const QWidget& window, const QRect& area) {
  return window.width() + kFrame.left() + kFrame.right() <= area.width() &&
         window.height() + kFrame.top() + kFrame.bottom() <= area.height();
}

TEST(DialogOnScreen, ADialogLargerThanTheRoomIsFittedWhenShownAndAgainWhenItGrows) {
  const QRect area(0, 0, 500, 400);
  GrowingDialog grown(nullptr, 150);
  grown.dialog.resize(900, 700);
  KeepWithinRoom(grown.dialog, RoomOf(area));
  grown.dialog.show();
  QApplication::processEvents();
  EXPECT_TRUE(FitsArea(grown.dialog, area)) << grown.dialog.geometry().x() << "," << grown.dialog.geometry().y() << " "
                                            << grown.dialog.width() << "x" << grown.dialog.height();
  EXPECT_EQ(ScrolledContents::Find(&grown.dialog), nullptr) << "its controls had room";
  // A part of it shown: its layout needs more height than the room has.
  grown.more->show();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(FitsArea(grown.dialog, area)) << grown.dialog.geometry().x() << "," << grown.dialog.geometry().y() << " "
                                            << grown.dialog.width() << "x" << grown.dialog.height();
  EXPECT_NE(ScrolledContents::Find(&grown.dialog), nullptr) << "its controls need more room than there is";
}

TEST(DialogOnScreen, ADialogThatFitsIsStillCentredOverItsParent) {
  const QRect area(0, 0, 1200, 900);
  QWidget parent;
  parent.setGeometry(100, 120, 800, 600);
  parent.show();
  GrowingDialog small(&parent, 100);
  small.dialog.resize(300, 200);
  KeepWithinRoom(small.dialog, RoomOf(area));
  small.dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(small.dialog.size(), QSize(300, 200));
  EXPECT_LE((small.dialog.geometry().center() - parent.geometry().center()).manhattanLength(), 30)
      << small.dialog.geometry().x() << "," << small.dialog.geometry().y();
}

}  // namespace
}  // namespace vandrel
