// The preview control over a printer's page store, offscreen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

#include "platform/os/MainThread.h"
#include "reports/RgMessages.h"
#include "reports/RgPreview.h"
#include "reports/RgPrinter.h"

using namespace vandrel;
using namespace vandrel::reports;

namespace {

// Every test binds the preview to a printer or sets its zoom alone; the printer is declared first,
// so the preview is destroyed before the printer it may point to.
class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    // All pixel counts in these tests rest on 96 pixels per inch: an A4 width of 2100 tenths of a
    // millimetre gives 2100 / 254 * 96 = 793.7, so 794.
    MetafileDPI = 96;
    printer.SetPaperSize(TRgPaperSize::A4);
    // These 600 by 400 pixels are the numerators in the zoom sums further down.
    preview.resize(600, 400);
    preview.show();
  }
  // Unbinds while both objects are still alive.
  void TearDown() override { preview.SetRgPrinter(nullptr); }
  // Must run between BeginDoc and EndDoc. The bar grows by 100 pixels with the page number, so the
  // stored bytes of two pages differ and a test can tell which one is loaded. The colour has red
  // in its low byte.
  void Page(int number) {
    printer.NewPage();
    Canvas& canvas = *printer.GetCanvas();
    canvas.SetBrush({0x0000FF, BrushStyle::Solid});
    canvas.FillRect({0, 0, 100 * number, 400});
  }
  void Pages(int count) {
    printer.BeginDoc();
    for (int i = 1; i <= count; ++i) Page(i);
    printer.EndDoc();
  }
  // sendEvent calls the handler directly, so the effect of a message can be checked on the next
  // line without running an event loop.
  void Deliver(int message, int value) {
    AppMessageEvent event(message, value, 0);
    QCoreApplication::sendEvent(&preview, &event);
  }

  TRgPrinter printer;
  TRgPreview preview;
};

TEST_F(Preview, ZoomStaysInItsRange) {
  preview.SetZoom(50);
  // A value out of range is dropped, not clamped: 1 would otherwise give 2, the smallest zoom
  // accepted, instead of leaving 50.
  for (int bad : {1, 2001, 0, -5}) {
    preview.SetZoom(bad);
    EXPECT_EQ(preview.Zoom(), 50) << bad;
  }
  preview.SetZoom(2);
  EXPECT_EQ(preview.Zoom(), 2);
  EXPECT_EQ(preview.ZoomState(), TRgZoomState::rgZoomOther);
}

TEST_F(Preview, ZoomToWidthAndToFitOnA4) {
  Pages(3);
  preview.SetRgPrinter(&printer);
  ASSERT_EQ(printer.XSize(2100), 794);
  preview.ZoomToWidth();
  EXPECT_EQ(preview.Zoom(), 68);  // Round(600 / 794 * 90)
  EXPECT_EQ(preview.ZoomState(), TRgZoomState::rgZoomToWidth);
  // The page at 68 percent is 1428 tenths of a millimetre, or 540 pixels; the 4 extra pixels hold
  // the border and the shadow, which makes 544.
  EXPECT_EQ(preview.Image()->width(), printer.XSize(2100.0 / 100 * 68) + 4);
  preview.ZoomToFit();
  // The width would allow 72 and the height only 34, so in this wide, low window the height
  // decides.
  EXPECT_EQ(preview.Zoom(), 34);  // the smaller of Round(600 / 794 * 95) and Round(400 / 1123 * 95)
  EXPECT_EQ(preview.ZoomState(), TRgZoomState::rgZoomToFit);
  // Now the width decides: 800 / 794 * 95 rounds to 96, while the height would allow 102. Nobody
  // calls ZoomToFit again; the resize alone recomputes it.
  preview.resize(800, 1200);  // the zoom state follows the size
  EXPECT_EQ(preview.Zoom(), std::min(static_cast<int>(std::lround(800.0 / 794 * 95)),
                                     static_cast<int>(std::lround(1200.0 / 1123 * 95))));
}

TEST_F(Preview, APaperWithoutSizeKeepsTheZoom) {
  // With a width and length of 0 there is nothing to divide the window size by, so both zoom
  // commands must leave the 80 as it is.
  printer.SetPaperSize(TRgPaperSize::Custom);
  printer.SetPaperWidth(0);
  printer.SetPaperLength(0);
  preview.SetRgPrinter(&printer);
  preview.SetZoom(80);
  preview.ZoomToFit();
  EXPECT_EQ(preview.Zoom(), 80);
  preview.ZoomToWidth();
  EXPECT_EQ(preview.Zoom(), 80);
}

TEST_F(Preview, PagesAreChosenWithinTheStore) {
  Pages(3);
  preview.SetRgPrinter(&printer);
  EXPECT_TRUE(preview.Image()->ImageOK());
  EXPECT_EQ(*preview.Image()->Page(), *printer.GetPage(1));
  // The store holds pages 1 to 3. Numbers on either side are ignored, so the first page stays
  // chosen.
  for (int ignored : {0, -1, 4}) {
    preview.SetPageNumber(ignored);
    EXPECT_EQ(preview.PageNumber(), 1) << ignored;
  }
  // At 300 percent the sheet is far taller than the window, which gives the scroll bar the range
  // it needs to be set to 100.
  preview.SetZoom(300);
  preview.SetPageNumber(2);
  EXPECT_EQ(preview.PageNumber(), 2);
  EXPECT_EQ(*preview.Image()->Page(), *printer.GetPage(2));
  preview.verticalScrollBar()->setValue(100);
  preview.SetPageNumber(2);  // the same page: no reload, the view stays
  EXPECT_EQ(preview.verticalScrollBar()->value(), 100);
  // A different page is shown from its top, so the scroll position of the previous one is dropped.
  preview.SetPageNumber(3);
  EXPECT_EQ(preview.verticalScrollBar()->value(), 0);
}

TEST_F(Preview, APageAvailableMessageLoadsTheAwaitedPageOnly) {
  printer.BeginDoc();
  // Bound before any page exists, the preview has nothing to load and waits for page 1.
  preview.SetRgPrinter(&printer);
  EXPECT_FALSE(preview.Image()->ImageOK());
  std::vector<int> available;
  // The handler hears of each delivered page, including page 2, which the image does not load;
  // hence the expected list of 2 and then 1.
  preview.OnPageAvailable = [&](QObject*, int count) { available.push_back(count); };
  Page(1);
  Page(2);
  Page(3);  // pages 1 and 2 are stored now
  Deliver(CM_RGPAGEAVAILABLE, 2);
  EXPECT_FALSE(preview.Image()->ImageOK()) << "page 2 is not the awaited page";
  Deliver(CM_RGPAGEAVAILABLE, 1);
  EXPECT_TRUE(preview.Image()->ImageOK());
  EXPECT_EQ(available, (std::vector<int>{2, 1}));
  std::vector<int> progress;
  preview.OnProgressUpdate = [&](QObject*, int percent) { progress.push_back(percent); };
  // The percentage sits in the low 16 bits: 0x10040 style values must be cut down, so 0x10000 + 40
  // reports 40.
  Deliver(CM_RGPROGRESSUPDATE, 0x10000 + 40);
  EXPECT_EQ(progress, std::vector<int>{40});
  // Ends the run before TearDown unbinds, because unbinding from a busy printer cancels its run.
  printer.EndDoc();
}

TEST_F(Preview, UnbindingFromABusyRunCancelsIt) {
  printer.BeginDoc();
  Page(1);
  // Binding works in both directions: the printer gets the preview as its client and is marked as
  // showing a preview. Unbinding has to undo both.
  preview.SetRgPrinter(&printer);
  EXPECT_EQ(printer.Client(), &preview);
  EXPECT_TRUE(printer.ShowingPreview());
  preview.SetRgPrinter(nullptr);
  EXPECT_TRUE(printer.Cancelled());
  EXPECT_FALSE(printer.ShowingPreview());
  EXPECT_EQ(printer.Client(), nullptr);
  printer.AbortDoc();
}

TEST_F(Preview, TheSheetHasABorderAndAShadow) {
  Pages(1);
  preview.SetRgPrinter(&printer);
  preview.SetZoom(20);
  TRgPreviewImage& image = *preview.Image();
  // The fixed 32-bit format gives each pixel a known layout, and the mask below drops the unused
  // top byte.
  const QImage grab = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int w = grab.width(), h = grab.height();
  ASSERT_EQ(w, image.width());
  auto at = [&](int x, int y) { return grab.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0x000000u) << "border";
  EXPECT_EQ(at(0, h / 2), 0x000000u);
  // The last two columns belong to the shadow, so the right border is at w - 3.
  EXPECT_EQ(at(w - 3, h / 2), 0x000000u);
  EXPECT_EQ(at(w / 2, h / 2), 0xFFFFFFu) << "white sheet";
  EXPECT_EQ(at(w - 1, h / 2), 0x000000u) << "shadow";
  EXPECT_EQ(at(w / 2, h - 1), 0x000000u);
  // The shadow is shifted down and to the right, which leaves the top right and bottom left
  // corners free of it.
  EXPECT_NE(at(w - 1, 0), 0x000000u) << "the shadow starts two pixels down";
  EXPECT_NE(at(0, h - 1), 0x000000u);
  // At 20 percent the bar of 100 by 400 pixels covers about 20 by 80, so this point lies well
  // inside it.
  EXPECT_EQ(at(10, 10), 0xFF0000u) << "the page's own drawing, scaled";
}

}  // namespace

namespace {

TEST_F(Preview, LinksUnderTheMouseAreReportedAndFollowed) {
  Pages(1);
  preview.SetRgPrinter(&printer);
  preview.SetZoom(50);
  TRgPreviewImage& image = *preview.Image();
  // Link rectangles are in page pixels, while the mouse gives image pixels; at 50 percent an image
  // point is doubled before the comparison.
  image.Links = {THyperlink(Rect{100, 100, 200, 200}, QStringLiteral("INT:target"))};
  EXPECT_EQ(image.Hyperlink(60, 60), QStringLiteral("INT:target"));  // page point (120, 120)
  EXPECT_EQ(image.Hyperlink(101, 60), QString());                    // (202, 120): outside
  std::vector<std::pair<THyperlinkEventType, QString>> events;
  bool handle = true;
  preview.SetOnHyperlink([&](TRgPrinter* sender, THyperlinkEventType type, const QString& link, bool& handled) {
    EXPECT_EQ(sender, &printer);
    events.emplace_back(type, link);
    handled = handle;
  });
  auto send = [&](QEvent::Type type, QPoint at) {
    // A move carries no button, unlike a press, so the two kinds of event need different button
    // arguments.
    QMouseEvent event(type, at, image.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&image, &event);
  };
  send(QEvent::MouseMove, {60, 60});
  EXPECT_TRUE(image.IsOverLink());
  EXPECT_EQ(image.cursor().shape(), Qt::PointingHandCursor);
  send(QEvent::MouseButtonPress, {60, 60});
  // This point maps to (10, 10) on the page, outside the link. The event for leaving carries an
  // empty link.
  send(QEvent::MouseMove, {5, 5});
  EXPECT_FALSE(image.IsOverLink());
  EXPECT_EQ(events, (std::vector<std::pair<THyperlinkEventType, QString>>{
                        {THyperlinkEventType::heCursorMoveOver, QStringLiteral("INT:target")},
                        {THyperlinkEventType::heGoto, QStringLiteral("INT:target")},
                        {THyperlinkEventType::heCursorMoveAway, QString()}}));
  // Unhandled, the link is followed.
  bool followed = false;
  // The source is registered without the "INT:" prefix that the link itself carries.
  RegisterHyperlinkSource(QStringLiteral("target"), [&](TRgReportPrinter*, const QString&) { followed = true; });
  // The handler now reports the link as not handled, and only then is the registered source
  // called.
  handle = false;
  send(QEvent::MouseMove, {60, 60});
  send(QEvent::MouseButtonPress, {60, 60});
  // The registered function refers to a local variable, so it has to be removed before the test
  // returns.
  UnregisterHyperlinkSource(QStringLiteral("target"));
  EXPECT_TRUE(followed);
}

}  // namespace
