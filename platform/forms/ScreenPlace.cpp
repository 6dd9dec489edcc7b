#include "platform/forms/ScreenPlace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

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

bool SeenInAreas(const QRect& place, const QList<QRect>& areas) {
  return std::any_of(areas.begin(), areas.end(), [&](const QRect& area) {
    const QRect seen = area.intersected(place);
    return seen.width() >= kSeenPixels && seen.height() >= kSeenPixels;
  });
}

QRect PlaceClearOf(const QSize& size, const QSize& minimum, const QMargins& frame, const QRect& operatorWindow,
                   const QList<QRect>& controls, const QList<QRect>& areas) {
  const QRect wanted(QPoint(0, 0), size);
  if (areas.isEmpty()) return wanted;
  const int own = operatorWindow.isValid() ? AreaIndexOf(operatorWindow, areas) : 0;
  if (operatorWindow.isValid() && areas.size() > 1) {
    // Another screen (a projector, a second monitor): the display's own, centred.
    const QRect& other = areas[own == 0 ? 1 : 0];
    QRect place = wanted;
    place.moveCenter(other.center());
    return FitInAreas(place, frame, size, {other});
  }
  const QRect area = areas[own];
  const QSize outer = wanted.marginsAdded(frame).size();
  auto client = [&](QPoint frameTopLeft) { return QRect(frameTopLeft + QPoint(frame.left(), frame.top()), size); };
  QList<QRect> candidates;
  if (operatorWindow.isValid()) {
    // Beside the operator's window: right, below, left, above.
    candidates << client({operatorWindow.right() + 1, operatorWindow.top()})
               << client({operatorWindow.left(), operatorWindow.bottom() + 1})
               << client({operatorWindow.left() - outer.width(), operatorWindow.top()})
               << client({operatorWindow.left(), operatorWindow.top() - outer.height()});
    for (const QRect& candidate : candidates) {
      // Moved onto the screen (the operator's frame may reach past its edge), it must still leave the window clear.
      const QRect fitted = FitInAreas(candidate, frame, size, {area});
      if (fitted.size() == size && !fitted.marginsAdded(frame).intersects(operatorWindow)) return fitted;
    }
    candidates.clear();
  }
  // The corners, bottom right first: the operator's controls sit at the top.
  candidates << client({area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height()})
             << client({area.left(), area.bottom() + 1 - outer.height()})
             << client({area.right() + 1 - outer.width(), area.top()}) << client(area.topLeft());
  // A corner that covers controls may still leave them clear when the
  // window takes less height, down to its minimum, below the lowest of them.
  int controlsBottom = area.top();
  for (const QRect& control : controls)
    if (control.intersects(area)) controlsBottom = std::max(controlsBottom, control.bottom() + 1);
  const int roomBelow = area.bottom() + 1 - controlsBottom - frame.top() - frame.bottom();
  if (roomBelow >= minimum.height() && roomBelow < size.height()) {
    const QSize lower(size.width(), roomBelow);
    candidates << QRect(QPoint(area.right() + 1 - frame.right() - size.width(), controlsBottom + frame.top()), lower)
               << QRect(QPoint(area.left() + frame.left(), controlsBottom + frame.top()), lower);
  }
  QRect best = candidates.first();
  long long least = -1;
  for (const QRect& candidate : candidates) {
    const long long covered = Overlap(candidate.marginsAdded(frame), controls);
    if (least < 0 || covered < least) {
      best = candidate;
      least = covered;
    }
  }
  return FitInAreas(best, frame, best.size(), {area});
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
  if (window->isVisible() && window->frameGeometry() != window->geometry()) return margins(window);
  for (QWidget* other : QApplication::topLevelWidgets())
    if (other != window && other->isVisible() && other->frameGeometry() != other->geometry()) return margins(other);
  // Unframed yet: a title bar and a thin border of the usual size on this screen.
  const qreal ratio = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
  const int border = std::max(1, qRound(4 / ratio)), title = std::max(1, qRound(30 / ratio));
  return QMargins(border, title, border, border);
}

void FitOnScreen(QWidget* window) {
  // The offscreen platform's screen is made up: nothing is out of reach there.
  if (dialogseam::NobodyCanSee()) return;
  const QList<QRect> areas = AvailableScreenAreas();
  const QRect fitted = FitInAreas(window->geometry(), ExpectedFrame(window), window->minimumSize(), areas);
  if (fitted != window->geometry()) window->setGeometry(fitted);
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
    rects << QRect(origin, control->size());
  }
  return rects;
}

QWidget* OperatorWindow() {
  for (const QPointer<QWidget>& control : MarkedControls())
    if (control) return control->window();
  return nullptr;
}

}  // namespace vandrel
