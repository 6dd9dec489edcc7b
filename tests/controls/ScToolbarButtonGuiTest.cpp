/*
 * Checks toolbar buttons with measured text and Qt mouse events. Synthetic clicks on the widgets
 * must reach the button model inside each one, which raises the others of its group and reports
 * the widget as sender. LayoutSpeedButton is compared with places worked out from the measured
 * caption, and PaintSpeedButton with a second painting of a plain caption.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "controls/ScToolbarButton.h"
#include "platform/canvas/QtCanvas.h"

namespace vandrel {
namespace {

// Both events go through sendEvent, which returns once they are handled, so a caller can check the
// outcome at once. The release carries NoButton because Qt's button state no longer includes the
// one let go.
void Click(QWidget* widget) {
  const QPointF local(widget->width() / 2, widget->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

TEST(TScToolbarButtonWidget, GroupedButtonsRaiseEachOtherAndClicksArrive) {
  QWidget parent;
  TScToolbarButtonWidget a(&parent, "A"), b(&parent, "B"), other(&parent, "Other");
  a.Button().SetGroupIndex(1);
  b.Button().SetGroupIndex(1);
  other.Button().SetGroupIndex(2);
  QObject* sender = nullptr;
  a.Button().OnClick = [&](QObject* s) { sender = s; };
  // Group 2 starts with a button down, so a click that raised buttons outside its own group would
  // show.
  other.Button().SetDown(true);
  Click(&a);
  EXPECT_EQ(sender, &a);
  EXPECT_TRUE(a.Button().Down());
  Click(&b);
  EXPECT_TRUE(b.Button().Down());
  EXPECT_FALSE(a.Button().Down());
  EXPECT_TRUE(other.Button().Down());  // another group
  a.setEnabled(false);
  EXPECT_FALSE(a.Button().Enabled());
}

TEST(LayoutSpeedButton, GlyphAndCaptionByLayout) {
  TScToolbarButton button;
  button.SetGlyph(Bitmap(16, 16));
  button.SetCaption("Dial");
  QImage image(1, 1, QImage::Format_RGB32);
  QtCanvas canvas(&image);
  // Text size depends on the font, so the expected places are built from this measurement; the
  // glyph's 16 pixels and the gap of 4 are fixed.
  const Size text = canvas.TextExtent("Dial");
  struct Case {
    TButtonLayout layout;
    int width, height;
    Rect glyph;
    Point caption;
  } cases[] = {
      // Centred block: glyph, 4 pixels, caption.
      {blGlyphLeft,
       60,
       25,
       {(60 - 16 - 4 - text.cx) / 2, 4, (60 - 16 - 4 - text.cx) / 2 + 16, 20},
       {(60 - 16 - 4 - text.cx) / 2 + 20, (25 - text.cy) / 2}},
      {blGlyphTop,
       60,
       40,
       {22, (40 - 16 - 4 - text.cy) / 2, 38, (40 - 16 - 4 - text.cy) / 2 + 16},
       {(60 - text.cx) / 2, (40 - 16 - 4 - text.cy) / 2 + 20}},
  };
  for (const Case& c : cases) {
    button.SetLayout(c.layout);
    const SpeedButtonLayout layout = LayoutSpeedButton(canvas, button, c.width, c.height);
    EXPECT_EQ(layout.glyph, c.glyph) << c.layout;
    EXPECT_EQ(layout.text, c.caption) << c.layout;
  }
  // Hidden caption: the glyph alone is centred.
  button.SetShowCaption(false);
  // The loop ended on blGlyphTop. In 25 x 25 a lone 16-pixel glyph starts at (25 - 16) / 2 = 4.
  button.SetLayout(blGlyphLeft);
  EXPECT_EQ(LayoutSpeedButton(canvas, button, 25, 25).glyph, (Rect{4, 4, 20, 20}));
}

// A caption's accelerator mark is no character of its own: "&Close" is laid
// out and drawn as "Close"; "&&" is one "&".
TEST(PaintSpeedButton, TheAcceleratorMarkIsNotDrawn) {
  auto paint = [](const std::string& caption) {
    TScToolbarButton button;
    button.SetCaption(caption);
    QImage image(80, 24, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; without the fill, two equal paintings could compare
    // unequal.
    image.fill(Qt::white);
    Size size;
    {
      QtCanvas canvas(&image);
      PaintSpeedButton(canvas, button, 80, 24);
      size = LayoutSpeedButton(canvas, button, 80, 24).textSize;
    }
    return std::pair(image, size);
  };
  const auto [marked, markedSize] = paint("&Close");
  const auto [plain, plainSize] = paint("Close");
  EXPECT_EQ(markedSize, plainSize);
  EXPECT_EQ(marked, plain);
  EXPECT_NE(paint("R&&D").second, paint("RD").second) << "a doubled mark is one ampersand";
}

}  // namespace
}  // namespace vandrel
