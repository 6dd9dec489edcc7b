// A window opened on a screen smaller than it is designed for: it is never
// larger than the screen's area, and the controls that no longer fit in it
// scroll instead of going out of reach.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "platform/forms/ScreenPlace.h"
#include "platform/forms/ScrolledContents.h"
#include "platform/forms/WrappingRow.h"

namespace vandrel {
namespace {

// 1024x768 at a scale of 2, and a frame of a title bar and thin borders.
const QRect kSmallScreen(0, 0, 512, 384);
const QRect kLargeScreen(0, 0, 1280, 900);
const QMargins kFrame(2, 12, 2, 2);

// The windows a program has: laid out by a layout with a menu bar, controls
// placed by hand at the designed size, controls placed anew at each size.
struct WindowKind {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
  bool scrollsOnTheSmallScreen;
};

std::unique_ptr<QWidget> LaidOut() {
  auto window = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(window.get());
  auto* menu = new QMenuBar(window.get());
  menu->setObjectName("Menu");
  menu->addMenu("File");
  column->setMenuBar(menu);
  for (const char* name : {"Top", "Middle", "Last"}) {
    auto* button = new QPushButton(name, window.get());
    button->setObjectName(name);
    button->setMinimumSize(450, 150);
    column->addWidget(button);
  }
  // Designed wider than its layout's least width, which the screen holds.
  window->resize(700, 600);
  return window;
}

// Its least size fits the screen until, shrunk to the screen's width, its
// row goes onto two lines and takes more height than the screen has.
std::unique_ptr<QWidget> LaidOutWithAWrappingRow() {
  auto window = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(window.get());
  auto* row = new WrappingRow(window.get());
  for (int i = 0; i < 4; ++i) {
    row->NewGroup();
    auto* group = new QLabel("group", row);
    group->setMinimumSize(160, 30);
    row->Add(group);
  }
  column->addWidget(row);
  auto* last = new QPushButton("Last", window.get());
  last->setObjectName("Last");
  last->setMinimumHeight(300);
  column->addWidget(last);
  window->resize(700, 400);
  return window;
}

std::unique_ptr<QWidget> PlacedByHand() {
  auto window = std::make_unique<QWidget>();
  window->resize(530, 290);
  for (auto [name, x, y] : {std::tuple{"Top", 8, 8}, {"Middle", 8, 120}, {"Last", 450, 260}}) {
    auto* button = new QPushButton(name, window.get());
    button->setObjectName(name);
    button->setGeometry(x, y, 72, 25);
  }
  // A control hidden on purpose stays hidden wherever it lies.
  auto* hidden = new QLabel("hidden", window.get());
  hidden->setObjectName("Hidden");
  hidden->hide();
  return window;
}

// Places its one control at its bottom right whatever its size.
class FollowsItsSize : public QWidget {
 public:
  FollowsItsSize() {
    resize(700, 500);
    auto* button = new QPushButton("Last", this);
    button->setObjectName("Last");
  }
  void resizeEvent(QResizeEvent*) override {
    findChild<QWidget*>("Last")->setGeometry(width() - 80, height() - 30, 72, 25);
  }
};

std::unique_ptr<QWidget> FollowingItsSize() { return std::make_unique<FollowsItsSize>(); }

const WindowKind kKinds[] = {
    {"laid out, its layout's least size larger than the screen", LaidOut, true},
    {"laid out, its layout's least size larger than the screen once shrunk", LaidOutWithAWrappingRow, true},
    {"placed by hand, larger than the screen", PlacedByHand, true},
    {"placing its controls anew at each size", FollowingItsSize, false},
};

// Every control named Top, Middle or Last is reachable: on the page the
// scroll area moves over, within the page, and the scroll bars reach the
// page's far edges.
void ExpectEveryControlReachable(QWidget& window, ScrolledContents& scrolled, const char* kind) {
  QWidget* page = scrolled.widget();
  ASSERT_NE(page, nullptr) << kind;
  for (const char* name : {"Top", "Middle", "Last"}) {
    auto* control = window.findChild<QWidget*>(name);
    if (!control) continue;
    EXPECT_TRUE(page->isAncestorOf(control)) << kind << ": " << name << " is not on the scrolled page";
    EXPECT_TRUE(control->isVisible()) << kind << ": " << name;
    const QRect place(control->mapTo(page, QPoint(0, 0)), control->size());
    EXPECT_TRUE(page->rect().contains(place)) << kind << ": " << name << " lies past the page";
  }
  EXPECT_EQ(scrolled.horizontalScrollBar()->maximum(), std::max(0, page->width() - scrolled.viewport()->width()))
      << kind;
  EXPECT_EQ(scrolled.verticalScrollBar()->maximum(), std::max(0, page->height() - scrolled.viewport()->height()))
      << kind;
}

TEST(FitInAreasScrolling, AWindowLargerThanTheScreenFitsInItAndScrollsWhatItCannotHold) {
  for (const WindowKind& kind : kKinds) {
    std::unique_ptr<QWidget> window = kind.make();
    window->move(40, 30);
    window->show();
    FitInAreasScrolling(window.get(), {kSmallScreen}, kFrame);
    QApplication::processEvents();
    EXPECT_TRUE(kSmallScreen.contains(window->geometry().marginsAdded(kFrame))) << kind.name;
    ScrolledContents* scrolled = ScrolledContents::Find(window.get());
    EXPECT_EQ(scrolled != nullptr, kind.scrollsOnTheSmallScreen) << kind.name;
    if (!scrolled) {
      // Its own placing keeps its control within it.
      EXPECT_TRUE(window->rect().contains(window->findChild<QWidget*>("Last")->geometry())) << kind.name;
      continue;
    }
    EXPECT_EQ(scrolled->geometry().bottom(), window->height() - 1) << kind.name << ": the scroll area fills the window";
    ExpectEveryControlReachable(*window, *scrolled, kind.name);
    if (auto* menu = window->findChild<QMenuBar*>("Menu")) {
      // Its layout gives its controls as little room as they take, no more.
      EXPECT_EQ(scrolled->horizontalScrollBar()->maximum(), 0)
          << "it scrolls sideways though the screen is wide enough";
      EXPECT_FALSE(scrolled->isAncestorOf(menu)) << "the menu bar scrolls away";
      EXPECT_EQ(menu->geometry().top(), 0);
      EXPECT_LE(menu->geometry().bottom(), scrolled->geometry().top());
    }
    if (auto* hidden = window->findChild<QWidget*>("Hidden")) {
      EXPECT_FALSE(hidden->isVisible());
      // Too wide but not too high for the screen, it scrolls sideways only:
      // it takes the room the scroll bar needs below.
      EXPECT_EQ(scrolled->verticalScrollBar()->maximum(), 0) << "it scrolls both ways";
    }
    // A control that takes the focus is scrolled into view.
    QWidget* last = window->findChild<QWidget*>("Last");
    window->activateWindow();
    last->setFocus();
    QApplication::processEvents();
    const QRect seen(scrolled->viewport()->mapTo(window.get(), QPoint(0, 0)), scrolled->viewport()->size());
    EXPECT_TRUE(seen.contains(QRect(last->mapTo(window.get(), QPoint(0, 0)), last->size()))) << kind.name;
  }
}

TEST(FitInAreasScrolling, AWindowThatFitsKeepsItsPlaceAndSizeAndScrollsNothing) {
  for (const WindowKind& kind : kKinds) {
    std::unique_ptr<QWidget> window = kind.make();
    window->move(40, 30);
    window->show();
    QApplication::processEvents();
    const QRect stored = window->geometry();
    FitInAreasScrolling(window.get(), {kLargeScreen}, kFrame);
    EXPECT_EQ(window->geometry(), stored) << kind.name;
    EXPECT_EQ(ScrolledContents::Find(window.get()), nullptr) << kind.name;
  }
}

TEST(FitInAreasScrolling, AWindowsOwnLeastSizeGivesWayOnlyWhereTheScreenIsSmaller) {
  QWidget window;
  window.setMinimumSize(550, 350);
  window.resize(600, 400);
  auto* last = new QPushButton("Last", &window);
  last->setObjectName("Last");
  last->setGeometry(500, 340, 72, 25);
  window.show();
  FitInAreasScrolling(&window, {kSmallScreen}, kFrame);
  EXPECT_TRUE(kSmallScreen.contains(window.geometry().marginsAdded(kFrame)));
  ScrolledContents* scrolled = ScrolledContents::Find(&window);
  ASSERT_NE(scrolled, nullptr);
  EXPECT_GE(scrolled->widget()->minimumWidth(), 572) << "the page holds the controls";
  // Moved to a screen with room, it keeps its own least size again.
  window.move(100, 100);
  FitInAreasScrolling(&window, {kLargeScreen}, kFrame);
  EXPECT_EQ(window.minimumSize(), QSize(550, 350));
  EXPECT_GE(window.width(), 550);
  EXPECT_EQ(ScrolledContents::Find(&window), scrolled) << "a second scroll area";
}

}  // namespace
}  // namespace vandrel
