/*
 * Paints a tab control into an image and checks single pixels, the fonts of the captions and the
 * recorded outline commands. The helper builds a control with its captions, selects the first tab
 * and keeps the texts of the latest Paint; tests change settings and paint again to see the
 * effect. Pixel positions are taken from the control's own rectangles rather than written out, so
 * they follow the layout. Most exact colour checks switch gradients off or sample places that a
 * gradient does not reach.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/ScColors.h"
#include "controls/ScTabs.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/ImageList.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

// The cue state a window would report.
class CueHost : public TScTabControlHost {
 public:
  // Nothing is repainted on request; the tests call Paint themselves.
  void Invalidate() override {}
  bool ShowAccelerators() const override { return cues; }
  bool ShowFocusRects() const override { return cues; }
  bool cues = false;
};

// A canvas that notes each text drawn with its font.
class TextLog : public QtCanvas {
 public:
  using QtCanvas::QtCanvas;
  struct Entry {
    std::string text;
    Font font;
  };
  std::vector<Entry> entries;
  // Returns the first match or null; the pointer holds until another text is logged.
  const Entry* Find(const std::string& text) const {
    for (const Entry& e : entries)
      if (e.text == text) return &e;
    return nullptr;
  }

 protected:
  // The font is copied as it stands at this call, because the control changes it between pieces of
  // text.
  void DoTextOut(int x, int y, const std::string& utf8) override {
    entries.push_back({utf8, CurrentState().font});
    QtCanvas::DoTextOut(x, y, utf8);
  }
};

struct Painted {
  explicit Painted(std::vector<std::string> captions, int width = 300, int height = 100) {
    control.SetTabHost(&host);
    control.SetSize(width, height);
    for (const std::string& caption : captions) control.Tabs().Add().Caption = caption;
    control.TabsChanged();
    // Selecting the first tab here makes it the current one unless a test chooses another.
    control.SetTabIndex(0);
  }
  ~Painted() { control.SetTabHost(nullptr); }
  QImage Paint() {
    QImage image(control.Width(), control.Height(), QImage::Format_RGB32);
    // Pixels the control leaves unpainted stay green, so they can't pass for one of its own
    // colours.
    image.fill(Qt::green);
    TextLog canvas(&image);
    control.Paint(canvas);
    // The log is replaced on each call, so pointers from Text do not survive the next Paint.
    texts = canvas.entries;
    return image;
  }
  // Null when the last Paint drew no such text. A caption with an accelerator is drawn in pieces,
  // so it has to be looked up by piece.
  const TextLog::Entry* Text(const std::string& text) const {
    for (const TextLog::Entry& e : texts)
      if (e.text == text) return &e;
    return nullptr;
  }
  Color At(const QImage& image, int x, int y) const { return test::PixelAt(image, x, y); }

  CueHost host;
  TScCustomTabControl control;
  std::vector<TextLog::Entry> texts;
};

// System colours are resolved first, then each channel is compared by itself, so the tolerance
// applies per channel and not to their sum.
bool Near(Color a, Color b, int tolerance) {
  a = ColorToRGB(a), b = ColorToRGB(b);
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance && std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

TEST(TScTabPaintingTest, WithoutGradientsUnselectedTabsAreSolidAndTheSelectedOneHasTheCardColour) {
  Painted p({"One", "Two", "Three"});
  // Solid fills allow exact comparison, where a gradient would need a tolerance.
  p.control.SetUseGradients(false);
  const QImage image = p.Paint();
  for (int i = 0; i < 3; ++i) {
    const Rect c = p.control.TabContentRect(i, false);
    // The selected tab shares the card's colour so the two look joined; the others have the window
    // colour.
    const Color expected = i == 0 ? ColorToRGB(clBtnFace) : ColorToRGB(clWindow);
    // (The left end of an unselected tab lies under its left neighbour.)
    if (i == 0) {
      EXPECT_EQ(p.At(image, c.left + 1, c.top), expected);
    }
    EXPECT_EQ(p.At(image, c.right - 2, c.top), expected) << i;
  }
  // The card below has the control's colour, the strip's free end the background.
  EXPECT_EQ(p.At(image, 150, 60), ColorToRGB(clBtnFace));
  p.control.SetBackgroundColor(0x00C000);
  const QImage green = p.Paint();
  // x = 280 is past the third tab, where the strip shows nothing but background.
  EXPECT_EQ(p.At(green, 280, 2), 0x00C000u);
}

TEST(TScTabPaintingTest, ANearWhiteColouredTabIsShadedWithTheButtonFace) {
  SetScTrueColorForTesting(true);
  Painted p({"One", "Two"});
  p.control.SetUseColoredTabs(true);
  p.control.Tabs()[1].Color = 0xFCFCFC;
  p.control.TabsChanged();
  const QImage image = p.Paint();
  const Rect r = p.control.GetTabRect(1);
  const Rect c = p.control.TabContentRect(1, false);
  // The gradient runs from the light fill at the outer edge to the shade at the card.
  EXPECT_TRUE(Near(p.At(image, c.right - 2, r.bottom - 1), clBtnFace, 6))
      << std::hex << p.At(image, c.right - 2, r.bottom - 1);
  // Both samples lie a pixel or two inside the tab's ends, where the gradient has already moved a
  // little, hence the tolerance of 6.
  EXPECT_TRUE(Near(p.At(image, c.right - 2, r.top + 2), LightenColor(0xFCFCFC, 20), 6));
}

TEST(TScTabPaintingTest, TheCurrentCaptionIsBoldAndRedTheOthersPlain) {
  Painted p({"One", "Two"});
  p.control.SetBoldCurrentTab(true);
  p.control.TextColors().SetSelected(clRed);
  p.Paint();
  ASSERT_NE(p.Text("One"), nullptr);
  ASSERT_NE(p.Text("Two"), nullptr);
  EXPECT_EQ(p.Text("One")->font.weight, 700);
  EXPECT_EQ(p.Text("One")->font.color, ColorToRGB(clRed));
  EXPECT_EQ(p.Text("Two")->font.weight, 400);
  EXPECT_EQ(p.Text("Two")->font.color, ColorToRGB(clBtnText));
  // A disabled tab's caption is grey; a handler may choose another colour.
  p.control.Tabs()[1].Enabled = false;
  p.control.TabsChanged();
  p.Paint();
  EXPECT_EQ(p.Text("Two")->font.color, ColorToRGB(syscolor::Value(syscolor::kGrayText)));
  p.control.OnGetTextColor = [](int tab, TScTextStyle style, TColor& color, bool& handled) {
    // The comma keeps both assignments under the one condition, so for other tabs and styles
    // handled stays as it was.
    if (tab == 1 && style == tsDisabled) color = 0x123456, handled = true;
  };
  p.Paint();
  EXPECT_EQ(p.Text("Two")->font.color, 0x123456u);
}

TEST(TScTabPaintingTest, HotTrackingLooks) {
  Painted p({"One", "Two", "Three"});
  p.control.SetUseGradients(false);
  p.control.SetHotTrackStyle(htsTabBar);
  QImage image = p.Paint();
  // The selected tab carries the highlight bar at its outer edge.
  const Rect selected = p.control.TabContentRect(0, false);
  EXPECT_EQ(p.At(image, selected.left + 2, p.control.GetTabRect(0).top + 2), ColorToRGB(clHighlight));
  // The hot tab, with the hot-track colour as its source, is filled from that colour.
  p.control.SetHotTrackStyle(htsTab);
  p.control.SetHotTrackColorSource(htcsHotTrackColorProp);
  // Hovering is a move without the button held. The third tab is used because it is neither
  // selected nor next to the selected one.
  p.control.MouseMove(Point{(p.control.GetTabRect(2).left + p.control.GetTabRect(2).right) / 2, 8}, false);
  ASSERT_EQ(p.control.HotTab(), 2);
  image = p.Paint();
  const Rect hot = p.control.TabContentRect(2, false);
  EXPECT_EQ(p.At(image, hot.right - 2, hot.top), ColorToRGB(LightenColor(p.control.HotTrackColor(), 60)));
  // The neighbour keeps its plain colour, so the hot fill is confined to one tab.
  EXPECT_EQ(p.At(image, p.control.TabContentRect(1, false).right - 2, hot.top), ColorToRGB(clWindow));
  // The hot caption takes the selected text colour.
  p.control.TextColors().SetSelected(clRed);
  p.Paint();
  EXPECT_EQ(p.Text("Three")->font.color, ColorToRGB(clRed));
  EXPECT_EQ(p.Text("Two")->font.color, ColorToRGB(clBtnText));
}

TEST(TScTabPaintingTest, ADoubledAmpersandDrawsOneAndNothingIsUnderlined) {
  Painted p({"A&&B", "&Cat"});
  // "&Cat" is drawn as "C" and "at" so its accelerator can have a font of its own, while "A&&B"
  // has no accelerator and stays in one piece.
  const std::vector<test::DrawnText> drawn =
      test::RecordedTexts(300, 100, [&](Canvas& canvas) { p.control.Paint(canvas); });
  std::vector<std::string> texts;
  for (const test::DrawnText& t : drawn) texts.push_back(t.text);
  // The selected tab is drawn last, over its neighbours.
  EXPECT_EQ(texts, (std::vector<std::string>{"C", "at", "A&B"}));
}

TEST(TScTabPaintingTest, TheAcceleratorIsUnderlinedOnlyOnceTheKeyboardWasUsed) {
  Painted p({"&Cat", "D&og"});
  p.Paint();
  ASSERT_NE(p.Text("C"), nullptr);
  EXPECT_FALSE(p.Text("C")->font.underline);
  EXPECT_FALSE(p.Text("o")->font.underline);
  // Changing the host's answer is enough: the control asks again at the next Paint.
  p.host.cues = true;
  p.Paint();
  EXPECT_TRUE(p.Text("C")->font.underline);
  EXPECT_TRUE(p.Text("o")->font.underline);
  // The underline belongs to the accelerator's letter, so the pieces on either side stay plain.
  EXPECT_FALSE(p.Text("at")->font.underline);
  EXPECT_FALSE(p.Text("D")->font.underline);
}

TEST(TScTabPaintingTest, VerticalTextRunsDownOnTheRightAndUpOnTheLeft) {
  for (const TScTabOrientation o : {toRight, toLeft}) {
    // Narrow and tall, as the strip now runs down one side.
    Painted p({"One", "Two"}, 100, 300);
    p.control.SetTabOrientation(o);
    p.control.SetTextOrientation(orVertical);
    p.Paint();
    ASSERT_NE(p.Text("One"), nullptr);
    // Escapement counts tenths of a degree anticlockwise: 2700 is 270 degrees, text running down;
    // 900 is 90 degrees, text running up.
    EXPECT_EQ(p.Text("One")->font.escapement, o == toRight ? 2700 : 900);
  }
}

TEST(TScTabPaintingTest, WithoutTheFullFrameABottomStripDrawsOnlyTheLineBelowTheCard) {
  Painted p({"One", "Two", "Three"});
  p.control.SetTabOrientation(toBottom);
  p.control.SetShowFullFrame(false);
  p.control.SetUseGradients(false);
  // With the middle tab selected, the line must show on both sides of the gap, which is why it is
  // sampled near each end.
  p.control.SetTabIndex(1);
  const QImage image = p.Paint();
  const Rect card = p.control.GetCardRect(0);
  const Color frame = ColorToRGB(clBtnShadow);
  const int below = card.bottom + 1;
  EXPECT_EQ(p.At(image, 3, below), frame);
  EXPECT_EQ(p.At(image, card.right - 3, below), frame);
  const Rect selected = p.control.GetTabRect(1);
  EXPECT_NE(p.At(image, (selected.left + selected.right) / 2, below), frame);  // the gap
  // No other card edge.
  EXPECT_NE(p.At(image, 0, 20), frame);
  EXPECT_NE(p.At(image, 150, 0), frame);
  EXPECT_NE(p.At(image, card.right, 20), frame);
}

TEST(TScTabPaintingTest, ThePlainCardFrameAndShadowOnTop) {
  Painted p({"One"});
  // Without a selected tab the card's frame has no gap and can be sampled anywhere along it.
  p.control.SetTabIndex(-1);
  const QImage image = p.Paint();
  const Rect card = p.control.GetCardRect(0);
  const Color frame = ColorToRGB(clBtnShadow);
  EXPECT_EQ(p.At(image, 0, card.top + 10), frame);
  // The frame is two pixels in from card.right, leaving the last two columns to the shadow, which
  // fades outwards from 30 to 15.
  EXPECT_EQ(p.At(image, card.right - 2, card.top + 10), frame);
  // The shadow darkens what lies behind the control (the background here).
  EXPECT_EQ(p.At(image, card.right - 1, card.top + 10), ColorToRGB(MixColors(clBlack, clBtnFace, 30)));
  EXPECT_EQ(p.At(image, card.right, card.top + 10), ColorToRGB(MixColors(clBlack, clBtnFace, 15)));
  EXPECT_EQ(p.At(image, 10, card.bottom - 1), ColorToRGB(MixColors(clBlack, clBtnFace, 30)));
  // Every outline is one command list: frame colour, pen, moves and lines.
  const std::vector<int>& commands = p.control.DrawCommandList();
  // Stops the test before the four-element copy below could read past a shorter list.
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ((std::vector<int>(commands.begin(), commands.begin() + 4)), (std::vector<int>{2, 1, 0, 0}));
}

TEST(TScTabPaintingTest, AnImageListThatGoesIsForgottenAndAnIndexOutsideItDrawsNothing) {
  Painted p({"One", "Two"});
  // Made without an owner, so the test itself can delete it further down.
  auto* images = new ImageList(nullptr, "Images", 16, 16);
  QPixmap square(16, 16);
  square.fill(Qt::blue);
  images->Add(square);
  p.control.SetImages(images);
  p.control.Tabs()[0].ImageIndex = 0;
  // The list holds a single picture, so 40 is far outside it.
  p.control.Tabs()[1].ImageIndex = 40;
  p.control.TabsChanged();
  QImage image = p.Paint();
  const Rect blue = p.control.TabContentRect(0, false);
  bool found = false;
  // Scans the middle row instead of one spot, as the picture's place within the tab is not fixed
  // here. Blue reads as 0xFF0000 because this colour type keeps red in the low byte.
  for (int x = blue.left; x < blue.right; ++x)
    found = found || p.At(image, x, (blue.top + blue.bottom) / 2) == 0xFF0000u;
  EXPECT_TRUE(found);
  delete images;
  // The control must have dropped its pointer by now; otherwise the next Paint would reach into a
  // deleted list.
  EXPECT_EQ(p.control.Images(), nullptr);
  image = p.Paint();
  // With the list gone, neither index takes up room, so both tabs get the same content width.
  EXPECT_EQ(p.control.TabContentSize(0).cx, p.control.TabContentSize(1).cx);
}

TEST(TScTabPaintingTest, BadInputIsDrawnWithoutCrash) {
  for (const int count : {0, 1, 500}) {
    std::vector<std::string> captions;
    // Captions take turns: empty, a lone "&" with no letter after it, and a text far wider than
    // the control.
    for (int i = 0; i < count; ++i) captions.push_back(i % 3 == 0 ? "" : (i % 3 == 1 ? "&" : std::string(1000, 'w')));
    for (const TScTabStyle style : {tsSingleSlant, tsDoubleSlant, tsCutCorner, tsRoundCorners, tsBackSlant}) {
      // 40 x 12 leaves hardly any room for a strip, let alone a card.
      Painted p(captions, 40, 12);
      p.control.SetTabStyle(style);
      // Three counts by five styles make 15 paintings; those with 500 tabs also wrap into rows.
      p.control.SetMultiLine(count == 500);
      p.Paint();
      // Besides not crashing, Paint must leave the layout settled.
      EXPECT_FALSE(p.control.LayoutDirty());
    }
  }
}

}  // namespace
}  // namespace vandrel
