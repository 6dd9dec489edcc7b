#include "controls/ScListViewWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/os/Clock.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
           Qt::MouseButtons buttons = Qt::LeftButton) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &e);
}

void Wheel(QWidget* w, int delta) {
  QWheelEvent e(QPointF(40, 40), w->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// A picture of one colour, to find on the grabbed widget.
Bitmap Solid(int size, QColor color) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  return Bitmap(image);
}

QPoint Centre(TScListViewWidget& w, const Rect& r) {
  return w.FromView(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// The icon views paint each item's picture at its place, large in icon view
// and small otherwise; the wheel moves by the view's image height and the
// scroll bar follows; the arrows move the focus as the items are laid out.
TEST(TScListViewWidgetTest, IconViewsPaintScrollAndMoveTheFocus) {
  TScListViewWidget widget(nullptr, QStringLiteral("ListView"));
  TScCustomListView& view = widget.View();
  const Bitmap large = Solid(32, Qt::red);
  const Bitmap small = Solid(16, Qt::blue);
  view.ItemImage = [&](const TListItem*, bool big) { return big ? &large : &small; };
  view.Columns() = {{"Name", 120}};
  for (int i = 0; i < 60; ++i) view.AddItem(QString::asprintf("name %02d", i));
  widget.resize(250, 200);
  widget.show();

  view.SetViewStyle(TViewStyle::vsIcon);
  QImage shot = widget.grab().toImage();
  for (int i : {0, 1, 2}) {
    const Rect icon = view.IconRect(i);
    EXPECT_EQ(shot.pixelColor(Centre(widget, icon)), QColor(Qt::red)) << i;
  }
  QScrollBar* bar = widget.VerticalScrollBar();
  EXPECT_TRUE(bar->isVisible());
  Wheel(&widget, -120);
  EXPECT_EQ(view.ScrollY, 96);  // three lines of 32 pixels
  EXPECT_EQ(bar->value(), 96);
  bar->setValue(0);
  EXPECT_EQ(view.ScrollY, 0);
  view.FocusItem(0, false);
  Key(&widget, Qt::Key_Down);
  EXPECT_EQ(view.IndexOf(view.ItemFocused()), view.CellsPerLine());
  Key(&widget, Qt::Key_Right);
  EXPECT_EQ(view.IndexOf(view.ItemFocused()), view.CellsPerLine() + 1);
  Key(&widget, Qt::Key_End);
  EXPECT_EQ(view.IndexOf(view.ItemFocused()), 59);
  EXPECT_LE(view.ItemRect(59).bottom, view.ClientHeight);  // kept in view
  EXPECT_EQ(bar->value(), view.ScrollY);
  Key(&widget, Qt::Key_Home);
  EXPECT_EQ(view.ScrollY, 0);

  view.SetViewStyle(TViewStyle::vsSmallIcon);  // the focused first item stays in view
  EXPECT_EQ(view.ScrollY, 0);
  shot = widget.grab().toImage();
  EXPECT_EQ(shot.pixelColor(Centre(widget, view.IconRect(1))), QColor(Qt::blue));
  Wheel(&widget, -120);
  EXPECT_EQ(view.ScrollY, 48);

  view.SetViewStyle(TViewStyle::vsList);  // columns side by side, a horizontal bar
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(widget.HorizontalScrollBar()->isVisible());
  const int per = view.CellsPerLine();
  view.FocusItem(0, false);
  Key(&widget, Qt::Key_Right);
  EXPECT_EQ(view.IndexOf(view.ItemFocused()), per);
  const int left = view.LeftColumn;
  Wheel(&widget, -120);  // a step of 48 pixels: one column
  EXPECT_EQ(view.LeftColumn, left + 1);
  EXPECT_EQ(widget.HorizontalScrollBar()->value(), left + 1);
  // A click lands on the item the list shows there.
  const int shown = (left + 1) * per + 2;
  const Rect r = view.ItemRect(shown);
  Mouse(&widget, QEvent::MouseButtonPress, Centre(widget, r));
  EXPECT_EQ(view.ItemFocused(), view.Item(shown));
}

// The tip window shows OnInfoTip's text just below the item under the mouse,
// and goes when the mouse leaves the items or the control.
TEST(TScListViewWidgetTest, InfoTipsFollowTheMouse) {
  TScListViewWidget widget(nullptr, QStringLiteral("ListView"));
  TScCustomListView& view = widget.View();
  view.Columns() = {{"Name", 150}};
  view.AddItem("first");
  view.AddItem("second");
  view.OnInfoTip = [](QObject*, TListItem* item, QString& text) { text = "About " + item->Caption; };
  widget.resize(200, 150);
  widget.show();
  const Rect second = view.ItemRect(1);
  // In the background: no tip.
  Mouse(&widget, QEvent::MouseMove, Centre(widget, second), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(!widget.InfoTipWindow() || !widget.InfoTipWindow()->isVisible());
  QApplication::setActiveWindow(&widget);
  ASSERT_EQ(QApplication::activeWindow(), &widget);
  Mouse(&widget, QEvent::MouseMove, Centre(widget, second), Qt::NoButton, Qt::NoButton);
  QLabel* tip = widget.InfoTipWindow();
  ASSERT_TRUE(tip);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->text(), "About second");
  EXPECT_EQ(tip->pos(), widget.mapToGlobal(widget.FromView(Point{second.left + 5, second.bottom - 3})));
  Mouse(&widget, QEvent::MouseMove, widget.FromView(Point{20, 140}), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(tip->isVisible());
  Mouse(&widget, QEvent::MouseMove, Centre(widget, view.ItemRect(0)), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(tip->text(), "About first");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&widget, &leave);
  EXPECT_FALSE(tip->isVisible());
}

// A click on the box or Space toggles it, unless OnItemCheckChanging refuses;
// the box shows the state.
TEST(TScListViewWidgetTest, CheckBoxesByClickAndSpace) {
  TScListViewWidget widget(nullptr, QStringLiteral("ListView"));
  TScCustomListView& view = widget.View();
  view.Columns() = {{"Name", 150}};
  view.Checkboxes = true;
  view.AddItem("one");
  view.AddItem("locked");
  view.OnItemCheckChanging = [](QObject*, TListItem* item, bool, bool& allow) { allow = item->Caption != "locked"; };
  widget.resize(200, 120);
  widget.show();
  const QImage before = widget.grab().toImage();
  Mouse(&widget, QEvent::MouseButtonPress, Centre(widget, view.CheckBoxRect(0)));
  EXPECT_TRUE(view.Item(0)->Checked);
  EXPECT_NE(widget.grab().toImage(), before);                                   // the tick shows
  Mouse(&widget, QEvent::MouseButtonPress, Centre(widget, view.LabelRect(0)));  // the label: no change
  EXPECT_TRUE(view.Item(0)->Checked);
  Key(&widget, Qt::Key_Space);
  EXPECT_FALSE(view.Item(0)->Checked);
  Mouse(&widget, QEvent::MouseButtonPress, Centre(widget, view.CheckBoxRect(1)));
  EXPECT_FALSE(view.Item(1)->Checked);  // refused
  Key(&widget, Qt::Key_Space);
  EXPECT_FALSE(view.Item(1)->Checked);
}

// While disabled the items are painted on DisabledColor; the frame is the
// sunken border by default.
TEST(TScListViewWidgetTest, DisabledPaintsOnTheDisabledColour) {
  TScListViewWidget widget(nullptr, QStringLiteral("ListView"));
  TScCustomListView& view = widget.View();
  view.Columns() = {{"Name", 150}};
  view.AddItem("one");
  view.SetDisabledColor(0x00C0FF);
  widget.resize(200, 120);
  widget.show();
  const QPoint inside = widget.FromView(Point{100, 80});
  EXPECT_EQ(widget.grab().toImage().pixelColor(inside), ToQColor(clWindow));
  widget.setEnabled(false);
  EXPECT_EQ(widget.grab().toImage().pixelColor(inside), ToQColor(0x00C0FF));
  const QImage shot = widget.grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 60), ToQColor(clBtnShadow));  // the sunken border's outer line
}

// The menu key opens the item's menu, which OnItemPopup may replace; the
// control's own menu opens on empty space.
TEST(TScListViewWidgetTest, MenusFromTheKeyAndTheMouse) {
  TScListViewWidget widget(nullptr, QStringLiteral("ListView"));
  TScCustomListView& view = widget.View();
  view.Columns() = {{"Name", 150}};
  view.AddItem("one");
  QMenu plain(&widget);
  plain.addAction("Plain");
  QMenu itemMenu(&widget);
  itemMenu.addAction("Item");
  widget.SetPopupMenu(&plain);
  TListItem* popped = nullptr;
  view.OnItemPopup = [&](QObject*, TListItem* item, Point, QObject*& menu) {
    popped = item;
    menu = &itemMenu;
  };
  widget.resize(200, 120);
  widget.show();
  view.FocusItem(0, false);
  Key(&widget, Qt::Key_Menu);
  EXPECT_EQ(popped, view.Item(0));
  EXPECT_TRUE(itemMenu.isVisible());
  itemMenu.hide();
  popped = nullptr;
  const QPoint empty = widget.FromView(Point{50, 90});
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, empty, widget.mapToGlobal(empty));
  QApplication::sendEvent(&widget, &menuEvent);
  EXPECT_EQ(popped, nullptr);
  EXPECT_TRUE(plain.isVisible());
  EXPECT_FALSE(itemMenu.isVisible());
  plain.hide();
}

// Counts the mark's pixels in a header section painted alone.
int MarkPixels(TScCustomListView& view, int index) {
  const QImage image = test::DrawDirect(300, TScCustomListView::kHeaderHeight, [&](Canvas& canvas) {
    int left = 0;
    for (int i = 0; i < index; ++i) left += view.Columns()[static_cast<size_t>(i)].Width;
    view.DrawHeaderSection(
        canvas, index,
        Rect{left, 0, left + view.Columns()[static_cast<size_t>(index)].Width, TScCustomListView::kHeaderHeight});
  });
  const QRgb mark = ToQColor(clBtnShadow).rgb();
  int left = 0;
  for (int i = 0; i < index; ++i) left += view.Columns()[static_cast<size_t>(i)].Width;
  const int right = left + view.Columns()[static_cast<size_t>(index)].Width;
  // Inside the section's edge, which has a shadow line of its own.
  int count = 0;
  for (int y = 2; y < image.height() - 2; ++y)
    for (int x = left + 2; x < right - 2; ++x)
      if (image.pixel(x, y) == mark) ++count;
  return count;
}

// The sort mark shows on the sort column only, when the column is wider than
// twice the mark; left of the text only on columns wider than 15 pixels;
// with custom painting the handler gets every section.
TEST(TScCustomListViewTest, TheSortMarkAndCustomHeaderPainting) {
  TScCustomListView view;
  view.Columns() = {{"", 120}, {"", 120}};
  view.SetSortColumn(0);
  const int shown = MarkPixels(view, 0);
  EXPECT_GT(shown, 10);
  EXPECT_EQ(MarkPixels(view, 1), 0);  // not the sort column
  view.SetSortOrder(TScSortOrder::soDescending);
  EXPECT_EQ(MarkPixels(view, 0), shown);  // the same triangle, upside down
  for (auto placement : {TScSortMarkPlacement::smpLeftOfText, TScSortMarkPlacement::smpRightEdge}) {
    view.SortMarkPlacement = placement;
    EXPECT_EQ(MarkPixels(view, 0), shown);
  }
  view.SortMarkPlacement = TScSortMarkPlacement::smpNone;
  EXPECT_EQ(MarkPixels(view, 0), 0);
  // Narrow: the mark's rectangle is 9 wide here; 18 is not more than twice it.
  view.SortMarkPlacement = TScSortMarkPlacement::smpRightOfText;
  view.Columns()[0].Width = 18;
  EXPECT_EQ(MarkPixels(view, 0), 0);
  view.Columns()[0].Width = 19 + 8;
  EXPECT_GT(MarkPixels(view, 0), 0);
  view.SortMarkPlacement = TScSortMarkPlacement::smpLeftOfText;
  view.Columns()[0].Width = 15;
  EXPECT_EQ(MarkPixels(view, 0), 0);

  std::vector<std::pair<int, Rect>> sections;
  view.StandardHeaderPainting = false;
  view.OnPaintHeaderSection = [&](QObject*, Canvas&, int index, Rect rect) { sections.emplace_back(index, rect); };
  view.Columns()[0].Width = 120;
  EXPECT_EQ(MarkPixels(view, 0), 0);
  MarkPixels(view, 1);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].first, 1);
  EXPECT_EQ(sections[1].second, (Rect{122, 2, 238, TScCustomListView::kHeaderHeight - 2}));
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

// Dragging a header divider sets the column's width; at the end of the drag
// the last column fills the width again, never below 5 pixels; a double
// click on a divider fits the column to its widest text.
TEST(TScListViewWidgetTest, HeaderDividersResizeColumns) {
  TScListViewWidget widget(nullptr, QStringLiteral("ListView"));
  TScCustomListView& view = widget.View();
  view.Columns() = {{"Name", 100}, {"Size", 80}};
  view.AddItem("a much longer name than the column holds")->SubItems << "1";
  widget.resize(304, 150);
  widget.show();
  QApplication::processEvents();
  ASSERT_EQ(view.Columns()[1].Width, 200);  // stretched
  std::vector<int> clicked;
  view.OnColumnClick = [&](int column) { clicked.push_back(column); };
  const int y = 8;
  Mouse(&widget, QEvent::MouseButtonPress, widget.FromView(Point{100, y}));
  Mouse(&widget, QEvent::MouseMove, widget.FromView(Point{160, y}));
  EXPECT_EQ(view.Columns()[0].Width, 160);
  Mouse(&widget, QEvent::MouseMove, widget.FromView(Point{310, y}));
  Mouse(&widget, QEvent::MouseButtonRelease, widget.FromView(Point{310, y}));
  EXPECT_EQ(view.Columns()[0].Width, 310);
  EXPECT_EQ(view.Columns()[1].Width, 200);  // the others pass the width already: unchanged
  Mouse(&widget, QEvent::MouseButtonPress, widget.FromView(Point{310, y}));
  Mouse(&widget, QEvent::MouseMove, widget.FromView(Point{250, y}));
  Mouse(&widget, QEvent::MouseButtonRelease, widget.FromView(Point{250, y}));
  EXPECT_EQ(view.Columns()[1].Width, 50);  // fills the rest again
  Mouse(&widget, QEvent::MouseButtonPress, widget.FromView(Point{250, y}));
  Mouse(&widget, QEvent::MouseMove, widget.FromView(Point{297, y}));
  Mouse(&widget, QEvent::MouseButtonRelease, widget.FromView(Point{297, y}));
  EXPECT_EQ(view.Columns()[1].Width, 5);  // never narrower than 5
  EXPECT_TRUE(clicked.empty());           // a divider drag is no column click
  Mouse(&widget, QEvent::MouseButtonDblClick, widget.FromView(Point{297, y}));
  const int fitted = MeasureText(Font{}, "a much longer name than the column holds").cx + 12 + 2;
  EXPECT_EQ(view.Columns()[0].Width, fitted);
  Mouse(&widget, QEvent::MouseButtonPress, widget.FromView(Point{20, y}));
  EXPECT_EQ(clicked, std::vector<int>{0});
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

class EditingView : public TScCustomListView {
 public:
  std::vector<TListItem*> edited;
  void EditLabel(TListItem* item) override { edited.push_back(item); }
};

// A second, slow click on the focused item's label edits it once the
// double-click time has passed; a double click, a first click, or (report
// view with row selection) a click beside the label does not.
TEST(TScListViewWidgetTest, ASlowSecondClickEditsTheLabel) {
  ManualClock clock;
  ScSteppedTimers seam{clock};
  TScListViewWidget widget(nullptr, QStringLiteral("ListView"), std::make_unique<EditingView>());
  auto& view = static_cast<EditingView&>(widget.View());
  view.Columns() = {{"Name", 100}, {"Size", 80}};
  view.AddItem("one")->SubItems << "1";
  view.AddItem("two")->SubItems << "2";
  widget.resize(220, 120);
  widget.show();
  const int wait = QApplication::doubleClickInterval() + 1;
  const QPoint label = Centre(widget, view.LabelRect(0));
  Mouse(&widget, QEvent::MouseButtonPress, label);  // first click: selects only
  seam.Advance(wait);
  EXPECT_TRUE(view.edited.empty());
  Mouse(&widget, QEvent::MouseButtonPress, label);
  EXPECT_TRUE(view.edited.empty());  // not before the time
  seam.Advance(wait);
  EXPECT_EQ(view.edited, std::vector<TListItem*>{view.Item(0)});
  Mouse(&widget, QEvent::MouseButtonPress, label);  // the second click of a double click
  Mouse(&widget, QEvent::MouseButtonDblClick, label);
  seam.Advance(wait);
  EXPECT_EQ(view.edited.size(), 1u);
  view.RowSelect = true;
  const Rect row = view.ItemRect(0);
  Mouse(&widget, QEvent::MouseButtonPress, widget.FromView(Point{150, row.top + 3}));  // the Size cell
  seam.Advance(wait);
  EXPECT_EQ(view.edited.size(), 1u);
  view.ReadOnly = true;
  Mouse(&widget, QEvent::MouseButtonPress, label);
  seam.Advance(wait);
  EXPECT_EQ(view.edited.size(), 1u);
}

}  // namespace
}  // namespace vandrel
