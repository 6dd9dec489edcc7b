#include "platform/forms/ScreenPlace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/forms/ScrolledContents.h"
#include "platform/os/DialogSeam.h"

namespace vandrel {

namespace {

long long Overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

long long Overlap(const QRect& a, const QList<QRect>& others) {
  long long sum = 0;
  for (const QRect& other : others) sum += Overlap(a, other);
  return sum;
}

int AreaIndexOf(const QRect& frame, const QList<QRect>& areas) {
  int best = 0;
  long long bestOverlap = -1;
  for (int i = 0; i < areas.size(); ++i) {
    const long long overlap = Overlap(frame, areas[i]);
    if (overlap > bestOverlap) {
      best = i;
      bestOverlap = overlap;
    }
  }
  return best;
}

// The lines where a window's edge may lie: the area's edges and the
// controls' edges, within the area, in order.
QList<int> EdgeLines(const QRect& area, const QList<QRect>& controls, bool across) {
  QList<int> edges{across ? area.left() : area.top(), across ? area.right() + 1 : area.bottom() + 1};
  for (const QRect& control : controls)
    edges << (across ? control.left() : control.top()) << (across ? control.right() + 1 : control.bottom() + 1);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

// Orders two places of a window: the larger first, then the lower, then the
// one further right (the operator's controls sit at the top left).
bool PlacedBetter(const QRect& a, const QRect& b) {
  const long long areaA = static_cast<long long>(a.width()) * a.height();
  const long long areaB = static_cast<long long>(b.width()) * b.height();
  if (areaA != areaB) return areaA > areaB;
  if (a.bottom() != b.bottom()) return a.bottom() > b.bottom();
  return a.right() > b.right();
}

// The largest place (outer rectangle, from least up to wanted) that covers
// none of the controls: every room between the controls' and the area's
// edges that holds the least size takes the window at its bottom right,
// as large as the room allows. Empty when no room holds it.
QRect LargestClearPlace(const QSize& wanted, const QSize& least, const QList<QRect>& controls, const QRect& area) {
  const QList<int> xs = EdgeLines(area, controls, true), ys = EdgeLines(area, controls, false);
  QRect best;
  for (int left = 0; left < xs.size(); ++left)
    for (int right = left + 1; right < xs.size(); ++right) {
      if (xs[right] - xs[left] < least.width()) continue;
      for (int top = 0; top < ys.size(); ++top)
        for (int bottom = top + 1; bottom < ys.size(); ++bottom) {
          if (ys[bottom] - ys[top] < least.height()) continue;
          const QRect room(QPoint(xs[left], ys[top]), QPoint(xs[right] - 1, ys[bottom] - 1));
          if (Overlap(room, controls) > 0) break;  // a taller room holds the same control
          const QSize fits(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
          const QRect place(room.bottomRight() - QPoint(fits.width() - 1, fits.height() - 1), fits);
          if (best.isEmpty() || PlacedBetter(place, best)) best = place;
        }
    }
  return best;
}

// The place that covers the least of the rectangles, with its edges on the
// area's or the rectangles' edges, its least size unless a larger one covers
// no more.
QRect PlaceCoveringLeast(const QSize& wanted, const QSize& least, const QList<QRect>& controls, const QRect& area) {
  const QList<int> xs = EdgeLines(area, controls, true), ys = EdgeLines(area, controls, false);
  QRect best;
  long long bestCovered = -1;
  const QSize sizes[] = {least, wanted, {least.width(), wanted.height()}, {wanted.width(), least.height()}};
  for (QSize size : sizes) {
    size = size.boundedTo(area.size());
    for (int x : xs)
      for (int left : {x, x - size.width()})
        for (int y : ys)
          for (int top : {y, y - size.height()}) {
            const QRect place(std::clamp(left, area.left(), area.right() + 1 - size.width()),
                              std::clamp(top, area.top(), area.bottom() + 1 - size.height()), size.width(),
                              size.height());
            const long long covered = Overlap(place, controls);
            if (bestCovered < 0 || covered < bestCovered || (covered == bestCovered && PlacedBetter(place, best))) {
              best = place;
              bestCovered = covered;
            }
          }
  }
  return best;
}

QList<QPointer<QWidget>>& MarkedControls() {
  static QList<QPointer<QWidget>> controls;
  return controls;
}

}  // namespace

QRect FitInAreas(const QRect& wanted, const QMargins& frame, const QSize& minimum, const QList<QRect>& areas) {
  if (areas.isEmpty()) return wanted;
  const QRect area = areas[AreaIndexOf(wanted.marginsAdded(frame), areas)];
  const int roomW = area.width() - frame.left() - frame.right();
  const int roomH = area.height() - frame.top() - frame.bottom();
  QRect place = wanted;
  place.setWidth(std::max(std::min(wanted.width(), roomW), minimum.width()));
  place.setHeight(std::max(std::min(wanted.height(), roomH), minimum.height()));
  const int minX = area.left() + frame.left(), maxX = area.right() + 1 - frame.right() - place.width();
  const int minY = area.top() + frame.top(), maxY = area.bottom() + 1 - frame.bottom() - place.height();
  // A window larger than the area (its minimum size) keeps its top left corner, with its title bar, in it.
  place.moveLeft(std::max(minX, std::min(place.left(), maxX)));
  place.moveTop(std::max(minY, std::min(place.top(), maxY)));
  return place;
}

QSize LeastSizeWithin(const QSize& minimum, const QMargins& frame, const QRect& area) {
  const QSize room = area.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
  return minimum.boundedTo(room);
}

bool SeenInAreas(const QRect& place, const QList<QRect>& areas) {
  return std::any_of(areas.begin(), areas.end(), [&](const QRect& area) {
    const QRect seen = area.intersected(place);
    return seen.width() >= kSeenPixels && seen.height() >= kSeenPixels;
  });
}

HallPlace PlaceClearOf(const QSize& size, const QSize& minimum, const QMargins& frame, const QRect& operatorWindow,
                       const QList<QRect>& controls, const QList<QRect>& areas) {
  const QRect wanted(QPoint(0, 0), size);
  if (areas.isEmpty()) return {wanted, true};
  const int own = operatorWindow.isValid() ? AreaIndexOf(operatorWindow, areas) : 0;
  if (operatorWindow.isValid() && areas.size() > 1) {
    // Another screen (a projector, a second monitor): the display's own, centred.
    const QRect& other = areas[own == 0 ? 1 : 0];
    QRect place = wanted;
    place.moveCenter(other.center());
    return {FitInAreas(place, frame, size, {other}), true};
  }
  const QRect area = areas[own];
  const QSize least = LeastSizeWithin(minimum.boundedTo(size), frame, area).grownBy(frame);
  const QSize outer = wanted.marginsAdded(frame).size().boundedTo(area.size()).expandedTo(least);
  if (operatorWindow.isValid()) {
    // Beside the operator's window: right, below, left, above.
    const QPoint besides[] = {{operatorWindow.right() + 1, operatorWindow.top()},
                              {operatorWindow.left(), operatorWindow.bottom() + 1},
                              {operatorWindow.left() - outer.width(), operatorWindow.top()},
                              {operatorWindow.left(), operatorWindow.top() - outer.height()}};
    for (const QPoint& frameTopLeft : besides) {
      // Moved onto the screen (the operator's frame may reach past its edge), it must still leave the window clear.
      const QRect candidate(frameTopLeft + QPoint(frame.left(), frame.top()), size);
      const QRect fitted = FitInAreas(candidate, frame, size, {area});
      if (fitted.size() == size && !fitted.marginsAdded(frame).intersects(operatorWindow)) return {fitted, true};
    }
  }
  QList<QRect> inArea;
  for (const QRect& control : controls)
    if (control.intersects(area)) inArea << control.intersected(area);
  const QRect clear = LargestClearPlace(outer, least, inArea, area);
  if (!clear.isEmpty()) return {clear.marginsRemoved(frame), true};
  const QList<QRect> hiding{operatorWindow.isValid() ? operatorWindow.intersected(area) : area};
  return {PlaceCoveringLeast(outer, least, hiding, area).marginsRemoved(frame), false};
}

QList<QRect> AvailableScreenAreas() {
  QList<QRect> areas;
  for (QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  return areas;
}

QMargins ExpectedFrame(const QWidget* window) {
  auto margins = [](const QWidget* w) {
    const QRect frame = w->frameGeometry(), client = w->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
  };
  // A frame holds its window. One that does not (a window shown anew before
  // the window manager framed it again can report an empty frame) tells
  // nothing: its margins would be negative, and the room they leave larger
  // than the screen.
  auto framed = [](const QWidget* w) {
    return w->isVisible() && w->frameGeometry() != w->geometry() && w->frameGeometry().contains(w->geometry());
  };
  if (framed(window)) return margins(window);
  for (QWidget* other : QApplication::topLevelWidgets())
    if (other != window && framed(other)) return margins(other);
  // Unframed yet: a title bar and a thin border of the usual size on this screen.
  const qreal ratio = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
  const int border = std::max(1, qRound(4 / ratio)), title = std::max(1, qRound(30 / ratio));
  // The foot of a frame is often thicker than its sides (a grip to resize by).
  return QMargins(border, title, border, 2 * border);
}

void FitOnScreen(QWidget* window) {
  // The offscreen platform's screen is made up: nothing is out of reach there.
  if (dialogseam::NobodyCanSee()) return;
  const QList<QRect> areas = AvailableScreenAreas();
  const QMargins frame = ExpectedFrame(window);
  const QRect fitted = FitInAreas(window->geometry(), frame, window->minimumSize(), areas);
  if (fitted != window->geometry()) window->setGeometry(fitted);
}

void FitOnScreenScrolling(QWidget* window) {
  if (dialogseam::NobodyCanSee()) return;
  FitInAreasScrolling(window, AvailableScreenAreas(), ExpectedFrame(window));
}

void FitInAreasScrolling(QWidget* window, const QList<QRect>& areas, const QMargins& frame) {
  if (areas.isEmpty()) return;
  const QRect wanted = window->geometry();
  const QRect area = areas[AreaIndexOf(wanted.marginsAdded(frame), areas)];
  const QSize room = area.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
  ScrolledContents* scrolled = ScrolledContents::Find(window);
  const QSize least = scrolled ? scrolled->LeastWindowSize() : window->minimumSize();
  QRect fitted;
  // A layout may need more room once its window is shrunk (a row that goes
  // onto two lines): a second pass sees it.
  for (int pass = 0; pass < 2; ++pass) {
    const QSize needed = scrolled ? least : window->minimumSize();
    // A layout gives its controls the least room they take, as that changes;
    // controls placed by hand need the room they take now.
    if (!scrolled && needed.boundedTo(room) != needed)
      scrolled = ScrolledContents::Of(window, window->layout() ? QSize() : ContentsExtent(window), least);
    if (scrolled) window->setMinimumSize(least.boundedTo(room));
    fitted = FitInAreas(wanted, frame, window->minimumSize(), {area});
    if (fitted != window->geometry()) window->setGeometry(fitted);
    if (scrolled || !window->layout()) break;
    window->layout()->activate();
    if (window->minimumSize() == needed) break;
  }
  if (!scrolled && fitted.size() != wanted.size()) {
    // Shrunk, a window that lays its controls out anew has them within it;
    // controls placed by hand for the designed size may reach past it.
    const QSize reach = ContentsExtent(window);
    if (reach.boundedTo(fitted.size()) != reach)
      scrolled = ScrolledContents::Of(window, reach.expandedTo(wanted.size()), least);
  }
  if (!scrolled) return;
  const QRect shown = FitInAreas(QRect(fitted.topLeft(), scrolled->WindowSizeFor(wanted.size(), room)), frame,
                                 window->minimumSize(), {area});
  if (shown != window->geometry()) window->setGeometry(shown);
}

bool OutgrowsScreen(const QWidget* window) {
  if (dialogseam::NobodyCanSee() || !window->isVisible() || ScrolledContents::Find(window)) return false;
  const QScreen* screen = window->screen();
  if (!screen) return false;
  const QSize room = screen->availableGeometry().marginsRemoved(ExpectedFrame(window)).size();
  const QSize least = window->minimumSize();
  return least.boundedTo(room) != least;
}

void WhenShown(QWidget* window, QObject* context, std::function<void()> call) {
  // Watches the window until its show event, then goes; the call waits for
  // the events that show queued (the layout's, the window system's) to run.
  class ShowWatch : public QObject {
   public:
    ShowWatch(QWidget* window, QObject* context, std::function<void()> call)
        : QObject(window), context_(context), call_(std::move(call)) {
      window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show && watched == parent()) {
        if (context_) QTimer::singleShot(0, context_, std::move(call_));
        deleteLater();
        watched->removeEventFilter(this);
      }
      return false;
    }

   private:
    QPointer<QObject> context_;
    std::function<void()> call_;
  };
  new ShowWatch(window, context, std::move(call));
}

void MarkOperatorControl(QWidget* control) { MarkedControls() << QPointer<QWidget>(control); }

QList<QRect> OperatorControlRects() {
  QList<QRect> rects;
  for (const QPointer<QWidget>& control : MarkedControls()) {
    if (!control || control->isHidden()) continue;
    // A control on a page not in front (a tab not chosen) has no place of
    // its own yet: it lies where its page will, at the origin of the page's
    // stack.
    QWidget* page = nullptr;
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
      if (w->isHidden() && w->parentWidget()) page = w;
    QPoint origin = control->mapToGlobal(QPoint(0, 0));
    if (page) {
      // The page in front (the largest shown one beside it) has the place.
      QWidget* front = nullptr;
      for (QWidget* sibling : page->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!sibling->isHidden() && (!front || sibling->width() * sibling->height() > front->width() * front->height()))
          front = sibling;
      origin = (front ? front->mapToGlobal(QPoint(0, 0)) : page->parentWidget()->mapToGlobal(QPoint(0, 0))) +
               control->mapTo(page, QPoint(0, 0));
    }
    // A control wider than its window shows only its part within it.
    rects << (QRect(origin, control->size()) & control->window()->geometry());
  }
  return rects;
}

QWidget* OperatorWindow() {
  for (const QPointer<QWidget>& control : MarkedControls())
    if (control) return control->window();
  return nullptr;
}

}  // namespace vandrel
