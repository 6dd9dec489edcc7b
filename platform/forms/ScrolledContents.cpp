#include "platform/forms/ScrolledContents.h"

#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>

namespace vandrel {

ScrolledContents::ScrolledContents(QWidget* window, const QSize& leastWindow)
    : QScrollArea(window), leastWindow_(leastWindow) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  // The scroll area is no control of the window's: Tab and the first focus
  // go to the controls on it.
  setFocusPolicy(Qt::NoFocus);
  // A control that takes the focus (a click, a mnemonic, the program) is
  // scrolled into view, as Tab already does.
  QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && widget() && widget()->isAncestorOf(now)) ShowControl(now);
  });
}

void ScrolledContents::ShowControl(QWidget* control) {
  // A control larger than the view shows its top left corner, where its
  // reading starts, not its middle.
  if (control->width() > viewport()->width() || control->height() > viewport()->height()) {
    const QPoint corner = control->mapTo(widget(), QPoint(0, 0));
    ensureVisible(corner.x(), corner.y(), 0, 0);
  } else {
    ensureWidgetVisible(control, 0, 0);
  }
}

QSize ScrolledContents::WindowSizeFor(const QSize& wanted, const QSize& room) const {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QWidget* menuBar = window()->layout() ? window()->layout()->menuBar() : nullptr;
  const QSize page = widget()->minimumSize().expandedTo(widget()->minimumSizeHint()) +
                     QSize(0, menuBar ? menuBar->sizeHint().height() : 0);
  const bool across = page.width() > room.width();
  const bool down = page.height() + (across ? bar : 0) > room.height();
  return wanted.expandedTo(QSize(down ? page.width() + bar : 0, across ? page.height() + bar : 0));
}

ScrolledContents* ScrolledContents::Find(const QWidget* window) {
  return window->findChild<ScrolledContents*>(QString(), Qt::FindDirectChildrenOnly);
}

ScrolledContents* ScrolledContents::Of(QWidget* window, const QSize& contentsLeast, const QSize& leastWindow) {
  if (ScrolledContents* scrolled = Find(window)) return scrolled;
  auto* page = new QWidget;
  page->setObjectName(window->objectName() + QStringLiteral("Contents"));
  QWidget* menuBar = nullptr;
  if (QLayout* layout = window->layout()) {
    menuBar = layout->menuBar();
    layout->setMenuBar(nullptr);
    // The layout moves with the controls it places.
    page->setLayout(layout);
  } else {
    // A window that places its controls by hand has its menu bar among them.
    menuBar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  }
  // The controls placed by hand keep their places on the page. The page is
  // not shown yet: each control shows with it unless it was hidden.
  for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || child == menuBar) continue;
    const QPoint place = child->pos();
    child->setParent(page);
    child->move(place);
  }
  const int menuHeight = menuBar ? menuBar->sizeHint().height() : 0;
  page->setMinimumSize(std::max(0, contentsLeast.width()), std::max(0, contentsLeast.height() - menuHeight));
  auto* scrolled = new ScrolledContents(window, leastWindow);
  scrolled->setWidget(page);
  auto* frame = new QVBoxLayout(window);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  if (menuBar) frame->setMenuBar(menuBar);
  frame->addWidget(scrolled);
  scrolled->show();
  return scrolled;
}

namespace {
constexpr char kPlacesControlsAtEachSize[] = "vandrelPlacesControlsAtEachSize";
}  // namespace

void SetPlacesControlsAtEachSize(QWidget* window) { window->setProperty(kPlacesControlsAtEachSize, true); }

QSize ContentsExtent(const QWidget* window) {
  const QRect reach = window->childrenRect();
  const QSize least = window->minimumSize();
  if (reach.isEmpty() || window->property(kPlacesControlsAtEachSize).toBool()) return least;
  return least.expandedTo(QSize(reach.right() + 1, reach.bottom() + 1));
}

}  // namespace vandrel
