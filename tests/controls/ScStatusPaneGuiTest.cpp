/*
 * Checks status panes without a window. Panes are painted onto images, and the tests read back
 * either the text calls noted by a recording canvas or a map of the frame's pixels. A fake bar
 * supplies the answers a pane asks of its host, and a clock moved by hand drives the blinking.
 * Expected text widths are measured with the pane's own font, so they hold for whichever font is
 * installed.
 */
#include <gtest/gtest.h>

#include "controls/ScStatusPane.h"
#include "controls/ScTimer.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/os/Clock.h"
#include "tests/support/canvas/CanvasImages.h"

namespace vandrel {
namespace {

// A canvas on an image that also notes every text it draws.
class TextNotes : public QtCanvas {
 public:
  struct Note {
    int x, y, align;
    std::string text;
    Color color;
  };
  // The canvas draws on the caller's image, which has to outlive it.
  explicit TextNotes(QImage& image) : QtCanvas(&image) {}
  std::vector<Note> notes;

 protected:
  // Alignment and colour are noted at the moment of the call, since a later font change would lose
  // them.
  void DoTextOut(int x, int y, const std::string& utf8) override {
    notes.push_back({x, y, TextAlign(), utf8, GetFont().color});
    QtCanvas::DoTextOut(x, y, utf8);
  }
};

// The image has the pane's size, so noted positions count from the pane's own corner. Notes come
// back in drawing order.
std::vector<TextNotes::Note> TextsOf(const TScCustomStatusPane& pane) {
  QImage image(pane.Width(), pane.Height(), QImage::Format_RGB32);
  TextNotes canvas(image);
  pane.Paint(canvas);
  return canvas.notes;
}

// The fields are the answers a pane gets, and a test may change them between calls. The default
// right edge of 200 is the one the last pane in the grip test reaches.
class FakeBar : public TScStatusPaneHost {
 public:
  TScVisualStyle style = vsGradient;
  bool grip = true;
  int clientRight = 200;
  TScVisualStyle PaneVisualStyle() const override { return style; }
  TScGradientColorStyle PaneGradientColorStyle() const override { return gcsSystem; }
  int PaneSeparatorLimit() const override { return 0; }
  bool PaneGripShown() const override { return grip; }
  int PaneClientRight() const override { return clientRight; }
};

TEST(TScStatusPane, AutoWidthFollowsTheCaption) {
  TScStatusPane pane;
  pane.SetAutoSize(true);
  EXPECT_EQ(pane.Width(), 40);
  pane.SetCaption("Seat 12");
  const int w = MeasureText(pane.GetFont(), "Seat 12").cx;
  // The automatic width is the measured text plus 10 pixels; an empty caption falls back to 40.
  EXPECT_EQ(pane.Width(), w + 2 + 2 + 6);
  pane.SetCaption(std::string(10000, 'W'));  // wide, but finite
  EXPECT_GT(pane.Width(), 10000);
  pane.SetCaption("");
  EXPECT_EQ(pane.Width(), 40);

  TScCustomFieldStatus field;
  field.SetFieldLabel("Seat:");
  field.SetCaption("12");
  field.SetAutoSize(true);
  // A field adds its label's width and 4 more pixels to the plain caption formula.
  EXPECT_EQ(field.Width(), MeasureText(field.GetFont(), "12").cx + 10 + MeasureText(field.GetFont(), "Seat:").cx + 4);
}

TEST(TScStatusPane, BlinkingPanesChangeColourTogetherOnTheSteppedTimer) {
  // A list left from earlier would not have been made under this test's timers, so the test stops
  // here rather than fail on times.
  ASSERT_EQ(BlinkingControlsList, nullptr);  // the panes below make the list, on the seam
  ManualClock clock;
  ScSteppedTimers seam(clock);
  // Declared after the seam, so the panes are destroyed while it still stands.
  TScStatusPane a, b, still;
  Font font;
  font.color = 0x800000;
  for (TScStatusPane* p : {&a, &b, &still}) p->SetFont(font);
  a.SetBlinking(true);
  b.SetBlinking(true);
  // The first pane keeps the default blink colour, clHighlight, so the two can be told apart while
  // they change together.
  b.SetBlinkColor(clRed);
  EXPECT_EQ(a.TextColor(), font.color);
  struct Step {
    int ms;
    TColor a, b;
  } steps[] = {
      {499, font.color, font.color},  // not yet
      {1, font.color, font.color},    // 500 ms: the off phase
      {500, clHighlight, clRed},      // 1000 ms: on, together
      {500, font.color, font.color}, {500, clHighlight, clRed},
  };
  // The waits add up to 499, 500, 1000, 1500 and 2000 ms, and the last step leaves the on phase
  // running.
  for (const Step& step : steps) {
    seam.Advance(step.ms);
    EXPECT_EQ(a.TextColor(), step.a) << seam.Elapsed();
    EXPECT_EQ(b.TextColor(), step.b) << seam.Elapsed();
    EXPECT_EQ(still.TextColor(), font.color);
  }
  // Stopping shows the font colour at once.
  a.SetBlinking(false);
  EXPECT_EQ(a.TextColor(), font.color);
  // One rhythm for all: a longer on phase set through one pane.
  a.SetBlinkIntervalOn(800);
  EXPECT_EQ(b.BlinkIntervalOn(), 800);
  // The on phase under way keeps its old 500 ms and ends at 2500. The next one starts at 3000 and
  // lasts the new 800, so it still shows at 3700 and ends at 3800.
  seam.Advance(500);  // off
  EXPECT_EQ(b.TextColor(), font.color);
  seam.Advance(500);  // on again, now for 800 ms
  EXPECT_EQ(b.TextColor(), clRed);
  seam.Advance(700);
  EXPECT_EQ(b.TextColor(), clRed);
  seam.Advance(100);
  EXPECT_EQ(b.TextColor(), font.color);
}

TEST(TScStatusPane, FillColourFollowsColourUntilSet) {
  TScStatusPane pane;
  EXPECT_TRUE(pane.Transparent());
  pane.ParentColorChanged(0x123456);
  EXPECT_EQ(pane.FillColor(), 0x123456);
  pane.SetFillColor(0x00FF00);
  EXPECT_FALSE(pane.ParentFillColor());
  pane.ParentColorChanged(0x654321);
  EXPECT_EQ(pane.FillColor(), 0x00FF00);
  pane.SetParentFillColor(true);
  // The pane's colour went on following the parent while the fill was set, so the latest value
  // appears, not 0x123456.
  EXPECT_EQ(pane.FillColor(), 0x654321);

  TScStatusPane own;
  own.BeginLoading();
  own.SetColor(0xFFFFFF);
  own.Loaded();
  EXPECT_FALSE(own.Transparent());  // its own colour loads opaque
}

TEST(TScStatusPane, FramesByStyleAndOnAGradientBar) {
  const std::map<Color, char> legend = {{ColorToRGB(ShiftColorLuminance(clBtnShadow, 30)), 'F'},
                                        {ColorToRGB(GetBarGradientColors(gcsSystem).frame), 'G'}};
  auto map = [&](TScStatusPane& pane) {
    return test::PixelMap(
        pane.Width(), pane.Height(), [&](Canvas& c) { pane.DrawFrame(c); }, legend);
  };
  TScStatusPane flat;
  flat.SetBounds({0, 0, 7, 5});
  // One pixel of band, then the flat frame with its corners left free.
  EXPECT_EQ(map(flat), (std::vector<std::string>{".......", "..FFF..", ".F...F.", "..FFF..", "......."}));

  FakeBar bar;
  TScStatusPane first, second;
  // On a gradient bar the flat frame gives way to a separator: the pane at left 0 draws nothing,
  // the one at left 5 a line two pixels high in its column 1.
  first.SetStatusBar(&bar);
  second.SetStatusBar(&bar);
  first.SetBounds({0, 0, 5, 6});
  second.SetBounds({5, 0, 10, 6});
  EXPECT_EQ(map(first), (std::vector<std::string>(6, ".....")));
  EXPECT_EQ(map(second), (std::vector<std::string>{".....", ".....", ".G...", ".G...", ".....", "....."}));
}

TEST(TScStatusPane, CaptionPlacementByAlignmentAndTheFieldLabel) {
  TScStatusPane pane;
  pane.SetBounds({0, 0, 100, 20});
  pane.SetCaption("Hi");
  // Text rectangle: 2 in from every edge (band and flat frame).
  struct Case {
    TAlignment alignment;
    int x, align;
  } cases[] = {{taLeftJustify, 2 + 2 + 1, textalign::kLeft},
               {taRightJustify, 98 - 2 - 1, textalign::kRight},
               {taCenter, 2 + 96 / 2, textalign::kCenter}};
  // The x is the anchor the alignment refers to: 5 is the text's left end, 95 its right end and 50
  // its middle.
  for (const Case& c : cases) {
    pane.SetAlignment(c.alignment);
    const auto texts = TextsOf(pane);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, c.x) << c.alignment;
    EXPECT_EQ(texts[0].align & textalign::kHorizontalMask, c.align) << c.alignment;
    // Height is measured on "Pp" rather than the caption, so the line sits at the same height
    // whatever the text is.
    EXPECT_EQ(texts[0].y, 2 + (16 - MeasureText(pane.GetFont(), "Pp").cy) / 2);
  }
  pane.SetEnabled(false);
  EXPECT_EQ(TextsOf(pane)[0].color, syscolor::Value(syscolor::kGrayText));

  TScCustomFieldStatus field;
  field.SetBounds({0, 0, 120, 20});
  field.SetFieldLabel("Seat:");
  field.SetCaption("12");
  const auto texts = TextsOf(field);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "12");
  // The label comes first on screen but second in drawing order; it pushes the caption right by
  // its own width plus 4.
  EXPECT_EQ(texts[0].x, 2 + MeasureText(field.GetFont(), "Seat:").cx + 4 + 2 + 1);
  EXPECT_EQ(texts[1].text, "Seat:");
  EXPECT_EQ(texts[1].x, 2 + 2 + 1);
  EXPECT_EQ(texts[1].color, clHighlight);
}

TEST(TScStatusPane, TheBarAnswersInTheGripStripOfTheLastPane) {
  FakeBar bar;
  TScStatusPane last, middle;
  last.SetStatusBar(&bar);
  middle.SetStatusBar(&bar);
  last.SetBounds({150, 0, 200, 19});
  middle.SetBounds({50, 0, 150, 19});
  // This pane ends at 200, the host's client right edge; the other ends at 150.
  EXPECT_TRUE(last.IsUnderSizeGrip());
  EXPECT_FALSE(middle.IsUnderSizeGrip());
  EXPECT_TRUE(last.HitsSizeGrip({45, 5}));
  // Positions count from the pane's left edge. It is 50 wide, so the strip starts at 50 - 12 = 38,
  // and 37 is already outside.
  EXPECT_TRUE(last.HitsSizeGrip({38, 5}));
  EXPECT_FALSE(last.HitsSizeGrip({37, 5}));
  bar.grip = false;
  EXPECT_FALSE(last.HitsSizeGrip({45, 5}));
}

TEST(TScStatusPane, HintActionFillsTheCaptionOnlyWithAutoHint) {
  TScStatusPane pane;
  EXPECT_FALSE(pane.ExecuteHintAction("Opens the database"));
  EXPECT_EQ(pane.Caption(), "");
  pane.SetAutoHint(true);
  EXPECT_TRUE(pane.ExecuteHintAction("Opens the database"));
  EXPECT_EQ(pane.Caption(), "Opens the database");
}

}  // namespace
}  // namespace vandrel
