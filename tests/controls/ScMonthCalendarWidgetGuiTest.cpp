/*
 * Tests the calendar through its widget: how it sizes itself, what it paints, and how it answers
 * real Qt events. Painting is checked in two ways, by the texts a spying canvas records and by
 * single pixels of the image underneath. The input test sends mouse and key events to the widget,
 * its year spinner and its month menu, then reads the result from the calendar state they share.
 * Its steps build on each other, so a changed date or view carries into the checks after it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "controls/ScMonthCalendarWidget.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/controls/ControlTestSupport.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

// A canvas on an image that also keeps every text drawn, with its colour
// and weight.
class TextSpyCanvas : public QtCanvas {
 public:
  explicit TextSpyCanvas(QImage* image) : QtCanvas(image) {}
  struct Text {
    std::string text;
    Point at;
    Color color;
    int weight;
  };
  std::vector<Text> texts;
  bool Has(const std::string& text) const {
    for (const Text& t : texts)
      if (t.text == text) return true;
    return false;
  }
  // Gives the first match in drawing order, which matters because the grid can hold a number
  // twice: 25 March comes before 25 April. The pointer goes into the vector, so use it before
  // anything more is drawn.
  const Text* Find(const std::string& text) const {
    for (const Text& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }

 protected:
  // Colour and weight are copied at the moment of drawing, since the font may change for the next
  // text. The call is then passed on so that the image gets its pixels too.
  void DoTextOut(int x, int y, const std::string& utf8) override {
    texts.push_back({utf8, {x, y}, GetFont().color, GetFont().weight});
    QtCanvas::DoTextOut(x, y, utf8);
  }
};

void SendCalendarMouse(QWidget* widget, QEvent::Type type, QPoint local) {
  // Qt reports the buttons as they are after the event, so a release has none held. A move names
  // no button as its cause.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, held, Qt::NoModifier);
  // Delivery is synchronous, so callers can check the calendar right after this returns.
  QApplication::sendEvent(widget, &event);
}

// The date must lie in the grid now shown. With a grid starting on 25 March, 17 April is 23 days
// in: row 23 / 7 = 3, column 23 % 7 = 2, both counted from 0.
QPoint CellCentre(const TScCalendar& c, const QDate& date) {
  const int i = static_cast<int>(c.FirstDateInGrid().daysTo(date));
  const Rect days = c.AreaRect(caDays);
  const Size cell = c.CellSize();
  return {days.left + (i % 7) * cell.cx + cell.cx / 2, days.top - 1 + (i / 7) * cell.cy + cell.cy / 2};
}

TEST(TScCalendarWidget, NaturalSizeGrowsWithTheFontAndIsTheMinimum) {
  TScCalendarWidget widget(nullptr, "Calendar1");
  TScCalendar& c = widget.Calendar();
  c.SetLocaleSettings(test::PinnedLocaleSettings());
  const QSize small = widget.size();
  EXPECT_EQ(small, QSize(c.NaturalSize().cx, c.NaturalSize().cy));
  EXPECT_EQ(widget.minimumSize(), small);
  Font big = c.GetFont();
  // A negative height gives the size of the characters in pixels, so this is a 20 pixel font.
  big.height = -20;
  c.SetFont(big);
  EXPECT_GT(widget.width(), small.width());
  EXPECT_GT(widget.height(), small.height());
  // Without AutoSize it keeps a larger size, never a smaller one.
  c.SetAutoSize(false);
  // The minimum size set on the widget stops this request from taking effect as given.
  widget.resize(10, 10);
  EXPECT_EQ(widget.size(), widget.minimumSize());
  widget.resize(widget.width() + 40, widget.height() + 30);
  EXPECT_EQ(widget.width(), widget.minimumSize().width() + 40);
}

TEST(TScCalendarWidget, PaintsCutDayNamesTodaysFrameTheSelectionAndWeekNumbers) {
  TScCalendarWidget widget(nullptr, "Calendar1");
  TScCalendar& c = widget.Calendar();
  c.SetLocaleSettings(test::PinnedLocaleSettings());
  c.SetFirstDayOfWeek(fdowMonday);
  c.SetDate(QDate(2024, 4, 1));
  c.SetElements(c.Elements() | CalendarElement(ceWeekNumbers));
  c.OnGetBoldDays = [](QObject*, int, int month, std::uint32_t& mask) {
    // Bit 0 is day 1, so bit 4 is day 5. The grid also reaches into March and May, whose masks are
    // left alone.
    if (month == 4) mask = 1u << 4;  // 5 April
  };
  QImage image(widget.width(), widget.height(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TextSpyCanvas canvas(&image);
    c.Paint(canvas, false);
    // The title, the cut names (the natural width is too narrow for "Mon").
    EXPECT_TRUE(canvas.Has("April 2024"));
    EXPECT_FALSE(canvas.Has("Mon"));
    EXPECT_TRUE(canvas.Has("Mo") || canvas.Has("M"));
    EXPECT_TRUE(canvas.Has("Today"));
    EXPECT_TRUE(canvas.Has("Clear"));
    // The first row is March's last week: "25" drawn grey before "1".
    ASSERT_NE(canvas.Find("25"), nullptr);
    EXPECT_EQ(canvas.Find("25")->color, c.CalendarColors().FillDays());
    // ISO weeks 13 .. 18 in the column.
    for (const char* week : {"13", "14", "15", "16", "17", "18"}) EXPECT_TRUE(canvas.Has(week)) << week;
    // The selected day in the selection colours; 5 April bold.
    const auto* one = canvas.Find("1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->color, c.CalendarColors().SelectedDateFore());
    ASSERT_NE(canvas.Find("5"), nullptr);
    // The first "5" drawn is 5 April; the grid's last cell is 5 May, which the mask does not
    // cover.
    EXPECT_EQ(canvas.Find("5")->weight, 700);
  }
  // Sampled a little left of the middle, to hit the cell's background and not the digit.
  const QPoint first = CellCentre(c, QDate(2024, 4, 1));
  EXPECT_EQ(test::PixelAt(image, first.x() - 4, first.y()), ColorToRGB(c.CalendarColors().SelectedDateBack()));
  // Today (10 April) has a frame in TodaysDateFrame at its cell's left edge.
  const QPoint today = CellCentre(c, QDate(2024, 4, 10));
  // Half a cell left of the middle is the cell's edge, where the frame runs.
  EXPECT_EQ(test::PixelAt(image, today.x() - c.CellSize().cx / 2, today.y()),
            ColorToRGB(c.CalendarColors().TodaysDateFrame()));

  // A day-format handler takes over: the bold mask no longer applies.
  c.OnGetDayFormat = [](QObject*, const QDate&, int, int, int day, TColor& back, TColor&, bool& bold) {
    if (day == 6) back = clRed;
    // The mask handler is still set and still marks the 5th, so a weight of 400 below shows that
    // this handler has the last word.
    bold = false;
  };
  QImage second(widget.width(), widget.height(), QImage::Format_RGB32);
  second.fill(Qt::white);
  TextSpyCanvas canvas(&second);
  c.Paint(canvas, false);
  ASSERT_NE(canvas.Find("5"), nullptr);
  EXPECT_EQ(canvas.Find("5")->weight, 400);
  const QPoint sixth = CellCentre(c, QDate(2024, 4, 6));
  EXPECT_EQ(test::PixelAt(second, sixth.x() - 4, sixth.y() - 2), ColorToRGB(clRed));
}

TEST(TScCalendarWidget, MouseAndKeysThroughTheWidget) {
  QWidget form;
  form.setGeometry(100, 100, 300, 300);
  // The form owns the widget as its parent and deletes it.
  auto* widget = new TScCalendarWidget(&form, "Calendar1");
  TScCalendar& c = widget->Calendar();
  c.SetLocaleSettings(test::PinnedLocaleSettings());
  c.SetDate(QDate(2024, 4, 10));
  int clicks = 0;
  QObject* sender = nullptr;
  c.OnClick = [&](QObject* s) {
    ++clicks;
    sender = s;
  };
  form.show();
  const QPoint day = CellCentre(c, QDate(2024, 4, 17));
  SendCalendarMouse(widget, QEvent::MouseMove, day);
  SendCalendarMouse(widget, QEvent::MouseButtonPress, day);
  SendCalendarMouse(widget, QEvent::MouseButtonRelease, day);
  EXPECT_EQ(c.Date(), QDate(2024, 4, 17));
  EXPECT_EQ(clicks, 1);
  // Handlers get the widget as sender, not the calendar object inside it.
  EXPECT_EQ(sender, widget);
  // Without a focused window, as on some test platforms, focus cannot be checked, so that case
  // passes.
  EXPECT_TRUE(widget->hasFocus() || !QApplication::focusWindow());
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(widget, &right);
  EXPECT_EQ(c.Date(), QDate(2024, 4, 18));

  // The year: the spinner appears over it and steps the shown year.
  const Rect month = c.AreaRect(caMonth);
  const Rect next = c.AreaRect(caNextMonth);
  // Halfway between the end of the month part and the next-month arrow lies the year.
  const QPoint year((month.right + next.left) / 2, (month.top + month.bottom) / 2);
  SendCalendarMouse(widget, QEvent::MouseMove, year);
  SendCalendarMouse(widget, QEvent::MouseButtonPress, year);
  SendCalendarMouse(widget, QEvent::MouseButtonRelease, year);
  ASSERT_TRUE(c.YearSpinnerShown());
  EXPECT_TRUE(widget->YearSpinner().isVisible());
  EXPECT_EQ(widget->YearSpinner().State().Value(), 2024);
  // A step in the spinner reaches the calendar's view at once: 2024 becomes 2025 and the month
  // stays April.
  widget->YearSpinner().State().IncValue(1);
  EXPECT_EQ(c.ViewDate(), QDate(2025, 4, 1));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Enter goes to the spinner itself and closes it; the view keeps the year 2025, as the menu
  // check below relies on.
  QApplication::sendEvent(&widget->YearSpinner(), &enter);
  EXPECT_FALSE(c.YearSpinnerShown());
  EXPECT_FALSE(widget->YearSpinner().isVisible());

  // The month menu checks the shown month; an item shows its month.
  ASSERT_EQ(widget->MonthMenu().actions().size(), 12);
  // Actions count from 0, so index 7 is August.
  widget->MonthMenu().actions()[7]->trigger();
  EXPECT_EQ(c.ViewDate(), QDate(2025, 8, 1));

  // Automation: a date, an out-of-range date, clearing.
  EXPECT_TRUE(RunAutomationCommand(*widget, "value", {"2024-05-02"}).ok);
  EXPECT_EQ(c.Date(), QDate(2024, 5, 2));
  // Set only after 2 May is selected, which lies inside the limit, so just the next command is out
  // of range.
  c.SetMaxDate(QDate(2024, 6, 1));
  EXPECT_FALSE(RunAutomationCommand(*widget, "value", {"2024-07-01"}).ok);
  EXPECT_TRUE(RunAutomationCommand(*widget, "value", {""}).ok);
  EXPECT_TRUE(c.IsDateEmpty());
  // Grabbing paints the widget once more, this time with no date selected.
  EXPECT_FALSE(widget->grab().isNull());
}

}  // namespace
}  // namespace vandrel
