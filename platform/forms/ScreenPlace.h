#pragma once

// Where a top-level window goes on the desktop: within the available area of
// a present screen (a stored place from a monitor since unplugged, or a size
// made at another scale, would leave it out of reach), and, for a window the
// hall sees, clear of the operator's controls.

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <functional>

class QWidget;

namespace vandrel {

// The client rectangle a window of the wanted client rectangle takes so that
// it, with its frame, lies within one of the areas: the area it overlaps most
// (the first when it overlaps none), shrunk to the area but not below the
// minimum size, moved in as far as needed (one larger than the area keeps its
// title bar in it). No areas leave it as wanted.
QRect FitInAreas(const QRect& wanted, const QMargins& frame, const QSize& minimum, const QList<QRect>& areas);
// The least client size a window may take within the area: its own, or as
// much as the area holds with the frame where the area is smaller.
QSize LeastSizeWithin(const QSize& minimum, const QMargins& frame, const QRect& area);

// True when at least a corner's worth of the rectangle (kSeenPixels both
// ways) lies on one of the areas.
bool SeenInAreas(const QRect& place, const QList<QRect>& areas);
constexpr int kSeenPixels = 50;

// Where a window the hall sees goes, and whether that leaves the operator's
// controls clear. A place that cannot (the screen is too small for both) lies
// behind the operator's window: it must not take the operator's controls away.
struct HallPlace {
  QRect client;
  bool clear = true;
};

// The place for a window of this client size that the operator's window must
// not hide and that must not hide the operator's controls: on an area other
// than the operator's when there is one (centred there), else on the
// operator's area beside the operator's window when it fits there, else the
// largest place, down to the minimum size, that leaves the controls clear
// (the lowest, then the rightmost, of equal ones). Where none does, the place,
// not clear, that the operator's window hides the least of (at the minimum
// size unless a larger one is hidden no more), to lie behind it. No place is
// larger than its area.
HallPlace PlaceClearOf(const QSize& size, const QSize& minimum, const QMargins& frame, const QRect& operatorWindow,
                       const QList<QRect>& controls, const QList<QRect>& areas);

// The available areas of the present screens, in Qt's units.
QList<QRect> AvailableScreenAreas();
// The window's frame margins; before the window manager has framed it, those
// of another framed window, else a title bar's and a border's worth.
QMargins ExpectedFrame(const QWidget* window);
// Moves and shrinks the window so that it opens within a present screen
// (where a window system shows it).
void FitOnScreen(QWidget* window);
// As FitOnScreen, for a window that may be shown smaller than its contents
// need: where the room the area leaves it is less than its least size, its
// least size gives way to the room; where that room, or its least size, is
// less than its contents take (its layout's least size, the controls placed
// by hand for its designed size), its contents scroll (ScrolledContents).
// Where the room is enough it keeps its least size.
void FitOnScreenScrolling(QWidget* window);
// The same within the areas, for a frame of these margins.
void FitInAreasScrolling(QWidget* window, const QList<QRect>& areas, const QMargins& frame);
// True when the shown window's least size, with its frame, is more than the
// available area of the screen it is on holds (its layout came to need more
// room after it was shown), and its contents do not scroll yet.
bool OutgrowsScreen(const QWidget* window);

// Calls call once the window has been shown and laid out (queued after its
// next show event), unless context has gone by then.
void WhenShown(QWidget* window, QObject* context, std::function<void()> call);

// The operator's controls a window the hall sees must leave clear: the
// windows that hold them mark them, the display asks for them.
void MarkOperatorControl(QWidget* control);
QList<QRect> OperatorControlRects();
// The top-level window that holds the first marked control; null for none.
QWidget* OperatorWindow();

}  // namespace vandrel
