/*
 * Tests the text label, its link variant and the widget that hosts either of them. Drawing is
 * checked in two ways: by the list of texts a paint call writes, with their positions, and by the
 * colours found in a painted image. Time and the opening of links are replaced by a hand-driven
 * clock and a recording function, so blinking and clicks give the same result on each run. Sizes
 * are compared with measured font and text sizes rather than fixed pixel counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include "controls/ScLabel.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/os/Clock.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

// Paints the label into an image of its own size and gathers each distinct pixel colour. Blended
// edge pixels land in the set too, so callers ask whether one exact colour is present and do not
// compare whole sets.
std::set<Color> ColoursOf(const TScLabel& label) {
  const QImage image = test::PaintImage(label.Width(), label.Height(), [&](Canvas& c) { label.Paint(c); });
  std::set<Color> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(test::PixelAt(image, x, y));
  return colours;
}

TEST(TScLabelTest, AngleIsNormalisedAndRotationFollows) {
  // Angles are stored in the range 0 to 359, also for negative input: -450 + 2 x 360 = 270, and
  // 1000000 - 2777 x 360 = 280.
  struct Case {
    int set, stored;
  } cases[] = {{-90, 270}, {450, 90}, {-450, 270}, {360, 0}, {-720, 0}, {359, 359}, {-1, 359}, {1000000, 280}};
  for (const Case& c : cases) {
    TScLabel label;
    label.SetAngle(c.set);
    EXPECT_EQ(label.Angle(), c.stored) << c.set;
    // The rotation follows the stored angle, not the one passed in: 360 is stored as 0 and so
    // leaves roNone.
    EXPECT_EQ(label.Rotation(), c.stored ? roFlat : roNone) << c.set;
  }
  // roFlat resets the angle (and the curve's centre); roNone too.
  TScLabel label;
  label.SetRotation(roCurve);
  label.SetCenterPoint(cpLowerLeft);
  // A label that is already curved stays curved; only an unrotated one is switched to roFlat by a
  // nonzero angle.
  label.SetAngle(90);
  EXPECT_EQ(label.Rotation(), roCurve);
  label.SetRotation(roFlat);
  EXPECT_EQ(label.Angle(), 0);
  EXPECT_EQ(label.CenterPoint(), cpCenter);
  label.SetAngle(45);
  label.SetRotation(roNone);
  EXPECT_EQ(label.Angle(), 0);
}

TEST(TScLabelTest, AutoSizeTakesTheBoundingBoxOfTheTrueAngle) {
  TScLabel label;
  label.SetCaption("Speaker list");
  const int w = label.Width(), h = label.Height();
  const Size text = MeasureText(label.GetFont(), "Speaker list");
  EXPECT_EQ(w, text.cx);
  EXPECT_EQ(h, MeasureFont(label.GetFont()).height);
  // Bounding box of a w x h text turned by the angle. The absolute values keep the size positive
  // past 90 degrees, where the cosine is negative. For a 100 x 20 text at 45 degrees both sides
  // are 120 x 0.7071 = 84.85, rounded to 85.
  auto box = [&](int angle) {
    const double a = angle * std::numbers::pi / 180;
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    return Size{static_cast<int>(std::nearbyint(w * c + h * s)), static_cast<int>(std::nearbyint(h * c + w * s))};
  };
  for (int angle : {90, 270, 45, 100, 135, 200, 300, 180}) {
    label.SetAngle(angle);
    EXPECT_EQ((Size{label.Width(), label.Height()}), box(angle)) << angle;
  }
  label.SetAngle(90);
  EXPECT_EQ(label.Width(), h);
  EXPECT_EQ(label.Height(), w);
  // 100 degrees is taller than wide, unlike 10.
  label.SetAngle(100);
  EXPECT_GT(label.Height(), label.Width());

  // Borders, margins and the drop shadow add to an upright label.
  TScLabel framed;
  framed.SetBorderOuter(fsLowered);
  framed.SetBevelWidth(0);
  framed.SetTextMargin(3);
  framed.SetTextStyle(tsShadow);
  framed.SetCaption("Speaker list");
  // The lowered border takes 2 pixels a side and the margin 3 a side, while the shadow adds 2 only
  // once: 4 + 6 + 2 = 12 more than the bare text, in both directions.
  EXPECT_EQ(framed.Width(), w + 2 * 2 + 2 * 3 + 2);
  EXPECT_EQ(framed.Height(), h + 2 * 2 + 2 * 3 + 2);

  // A right-aligned label keeps its right edge.
  TScLabel right;
  right.SetAlignment(taRightJustify);
  // The bounds come before the caption, so it is the caption's automatic resize that has to move
  // the left edge and leave the right one at 200.
  right.SetBounds({100, 10, 200, 30});
  right.SetCaption("Speaker list");
  EXPECT_EQ(right.Bounds().right, 200);
  EXPECT_EQ(right.Bounds().left, 200 - w);
}

TEST(TScLabelTest, CondensingTurnsAutoSizeOffAndElides) {
  TScLabel label;
  // Because this switches automatic sizing off, the 60-pixel width set below survives the long
  // caption.
  label.SetCondenseCaption(ccAtEnd);
  EXPECT_FALSE(label.AutoSize());
  label.SetBounds({0, 0, 60, 17});
  label.SetCaption("A caption far too long for sixty pixels");
  EXPECT_EQ(label.Width(), 60);
  const std::string shown = label.ShownText(60);
  // At least one character has to remain before the three dots; stopping here also keeps size() -
  // 3 below from wrapping around on a shorter string.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LE(MeasureText(label.GetFont(), shown).cx, 60);
  EXPECT_EQ(label.ShownText(1000), label.Caption());
  std::vector<test::DrawnText> texts = test::RecordedTexts(60, 17, [&](Canvas& c) { label.Paint(c); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, shown);

  // Within a path the last component stays whole.
  label.SetCondenseCaption(ccWithinPath);
  label.SetCaption("/home/operator/meetings/2026/session.db");
  const std::string path = label.ShownText(150);
  EXPECT_NE(path.find("..."), std::string::npos);
  // The last 11 characters are the final component with its slash, which has to survive while the
  // dots replace something before it.
  EXPECT_EQ(path.substr(path.size() - 11), "/session.db");
  // Nothing fits: the ellipsis alone (and a caption of many bytes does not hang).
  label.SetCondenseCaption(ccAtEnd);
  label.SetCaption(std::string(10000, 'W'));
  EXPECT_EQ(label.ShownText(0), "...");
  test::PaintImage(60, 17, [&](Canvas& c) { label.Paint(c); });
}

TEST(TScLabelTest, TextEffectsAndTheDisabledLook) {
  TScLabel label;
  Font bold = label.GetFont();
  bold.weight = 700;
  bold.height = -16;
  label.SetFont(bold);  // strokes wide enough to keep pure colours
  label.SetCaption("Vote");
  label.SetBounds({0, 0, 40, 20});
  label.SetTextStyle(tsRaised);
  std::vector<test::DrawnText> texts = test::RecordedTexts(40, 20, [&](Canvas& c) { label.Paint(c); });
  // The shadow copy is written first, the highlight second and the caption itself last, on top of
  // both, so the offsets are measured from texts[2].
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].x - texts[2].x, 1);   // shadow copy right and down
  EXPECT_EQ(texts[1].x - texts[2].x, -1);  // highlight copy left and up
  EXPECT_TRUE(ColoursOf(label).count(ColorToRGB(clBtnShadow)));

  label.SetLightTextStyle(true);
  texts = test::RecordedTexts(40, 20, [&](Canvas& c) { label.Paint(c); });
  // The light style drops the shadow copy: the highlight is now first and the caption second, and
  // the shadow colour vanishes from the image.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].y - texts[1].y, -1);
  EXPECT_FALSE(ColoursOf(label).count(ColorToRGB(clBtnShadow)));

  // Disabled: one grey text, no copies.
  label.SetEnabled(false);
  EXPECT_EQ(test::RecordedTexts(40, 20, [&](Canvas& c) { label.Paint(c); }).size(), 1u);
  const std::set<Color> colours = ColoursOf(label);
  EXPECT_TRUE(colours.count(ColorToRGB(clGrayText)));
  EXPECT_FALSE(colours.count(ColorToRGB(clBtnHighlight)));
  EXPECT_FALSE(colours.count(ColorToRGB(clBlack)));

  // Bottom layout puts the text at the bottom of the room.
  TScLabel bottom;
  bottom.SetAutoSize(false);
  bottom.SetLayout(tlBottom);
  bottom.SetBounds({0, 0, 40, 40});
  bottom.SetCaption("Vote");
  texts = test::RecordedTexts(40, 40, [&](Canvas& c) { bottom.Paint(c); });
  ASSERT_EQ(texts.size(), 1u);
  // The text's top is the 40-pixel room less the font height, so its last row ends at the label's
  // bottom edge.
  EXPECT_EQ(texts[0].y, 40 - MeasureFont(bottom.GetFont()).height);
}

TEST(TScLabelTest, RotatedAndCurvedTextDraw) {
  TScLabel label;
  label.SetCaption("Chair");
  label.SetAngle(90);
  std::vector<test::DrawnText> texts =
      test::RecordedTexts(label.Width(), label.Height(), [&](Canvas& c) { label.Paint(c); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Chair");
  label.SetRotation(roCurve);
  // With automatic sizing left on, the label could take a size of its own instead of the 80 x 80
  // that the curve is drawn in here.
  label.SetAutoSize(false);
  label.SetBounds({0, 0, 80, 80});
  texts = test::RecordedTexts(80, 80, [&](Canvas& c) { label.Paint(c); });
  ASSERT_EQ(texts.size(), 5u);  // one character at a time
  EXPECT_EQ(texts[0].text, "C");
  // A label smaller than its border draws no arc.
  label.SetBorderWidth(50);
  EXPECT_TRUE(test::RecordedTexts(80, 80, [&](Canvas& c) { label.Paint(c); }).empty());
}

TEST(TScLabelTest, BlinkingLabelsChangeInStep) {
  ManualClock clock;
  // Timers now run from the manual clock, so blinking moves on only through Advance. The clock is
  // declared first and therefore outlives this object, which refers to it.
  ScSteppedTimers seam(clock);
  TScLabel a, b;
  Font font = a.GetFont();
  font.color = 0x123456;
  a.SetFont(font);
  b.SetFont(font);
  a.SetBlinkColor(0x0000FF);
  b.SetBlinkColor(0x00FF00);
  a.SetBlinking(true);
  EXPECT_EQ(a.TextColor(), 0x123456u);  // nothing until the shared timer ticks
  b.SetBlinking(true);
  // Set through one label and read through the other: the interval belongs to all blinking labels,
  // not to a single one.
  a.SetBlinkIntervalOn(300);
  EXPECT_EQ(b.BlinkIntervalOn(), 300);
  // The shared rhythm: off for 500 ms, on for 300 ms, both labels together.
  seam.Advance(500);
  EXPECT_EQ(a.TextColor(), 0x123456u);
  EXPECT_EQ(b.TextColor(), 0x123456u);
  seam.Advance(500);
  EXPECT_EQ(a.TextColor(), 0x0000FFu);
  EXPECT_EQ(b.TextColor(), 0x00FF00u);
  seam.Advance(299);
  EXPECT_EQ(a.TextColor(), 0x0000FFu);
  seam.Advance(1);
  EXPECT_EQ(a.TextColor(), 0x123456u);
  EXPECT_EQ(b.TextColor(), 0x123456u);
  // From 1300 ms another 500 ms off lead to 1800, when the blink colour is due again, so stopping
  // is tried during the coloured phase.
  seam.Advance(500);
  // Stopping returns to the font colour at once.
  a.SetBlinking(false);
  EXPECT_EQ(a.TextColor(), 0x123456u);
}

TEST(TScLabelTest, FlyByColourOnlyWhileHovered) {
  TScLabel label;
  Font font = label.GetFont();
  font.color = 0x112233;
  label.SetFont(font);
  label.SetFlyByEnabled(true);
  label.SetFlyByEnabled(false);  // before any mouse entry: the colour stays
  EXPECT_EQ(label.GetFont().color, 0x112233u);
  label.SetFlyByEnabled(true);
  // Hovering overwrites the font's own colour, not just the drawn one, so the earlier colour has
  // to be kept and put back on leaving or when the feature is switched off under the mouse.
  label.MouseEnter();
  EXPECT_EQ(label.GetFont().color, clHighlight);
  EXPECT_EQ(label.TextColor(), clHighlight);
  label.MouseLeave();
  EXPECT_EQ(label.GetFont().color, 0x112233u);
  label.MouseEnter();
  label.SetFlyByEnabled(false);
  EXPECT_EQ(label.GetFont().color, 0x112233u);
}

TEST(TScLabelTest, FrameControllerSetsTheBorderOnlyWhileItsFrameIsVisible) {
  TScFrameController controller;
  // Declared after the controller, so the label is destroyed first, while the controller it is
  // linked to still exists.
  TScLabel label;
  label.SetFrameController(&controller);
  controller.SetFrameStyle(fsFlatBold);
  EXPECT_EQ(label.BorderOuter(), fsNone);
  controller.SetFrameVisible(true);
  controller.SetFrameColor(clRed);
  controller.SetColor(clWhite);
  EXPECT_EQ(label.BorderOuter(), fsFlatBold);
  EXPECT_EQ(label.FlatColor(), clRed);
  EXPECT_EQ(label.FlatColorAdjustment(), 0);
  EXPECT_EQ(label.Color(), clWhite);
  // Clearing the frame style's bit in the mask makes the label ignore the next style change and
  // keep fsFlatBold.
  label.SetFrameControllerNotifications(kAllFrameNotifications & ~(1u << fcpFrameStyle));
  controller.SetFrameStyle(fsLowered);
  EXPECT_EQ(label.BorderOuter(), fsFlatBold);
}

// Swaps the process-wide link opener for one that records each URL and answers with succeed, which
// a test may flip between clicks. The recorder captures this fixture, so TearDown has to put the
// previous opener back before the fixture is destroyed.
struct OpenerFixture : ::testing::Test {
  std::vector<std::string> opened;
  bool succeed = true;
  TScUrlOpener before;
  void SetUp() override {
    before = SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return succeed;
    });
  }
  void TearDown() override { SetUrlOpener(before); }
};

TEST_F(OpenerFixture, BlankUrlOpensTheCaptionAndVisitedFollowsSuccess) {
  TScURLLabel link;
  EXPECT_EQ(link.GetFont().color, clHighlight);
  EXPECT_TRUE(link.GetFont().underline);
  int clicks = 0;
  link.OnClick = [&](QObject*) { ++clicks; };
  link.SetCaption("https://example.org/vandrel");
  link.SetURL("   ");
  // A refused opening still fires OnClick and still reaches the opener, but the link must not
  // count as visited.
  succeed = false;
  link.Click();
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(opened, std::vector<std::string>{"https://example.org/vandrel"});
  EXPECT_FALSE(link.Visited());
  EXPECT_EQ(link.GetFont().color, clHighlight);
  succeed = true;
  link.SetURL("mailto:desk@example.org");
  link.Click();
  EXPECT_EQ(opened.back(), "mailto:desk@example.org");
  EXPECT_TRUE(link.Visited());
  EXPECT_EQ(link.GetFont().color, 0x800080u);
  // On a link already visited, a new visited colour reaches the font at once, without another
  // click.
  link.SetVisitedColor(0x00AA00);
  EXPECT_EQ(link.GetFont().color, 0x00AA00u);
}

TEST_F(OpenerFixture, OnlyWebAndMailLinksAreOpened) {
  // Accepted are http, https and mailto targets, with the scheme's case ignored. Paths, other
  // schemes, blanks or control characters inside and an address with nothing after the slashes are
  // refused. The literal with \x01 is split because the following b would otherwise be read as
  // part of the hex escape.
  struct Case {
    const char* target;
    bool opens;
  } cases[] = {
      {"http://example.org", true},
      {"HTTPS://Example.org/a?b=1", true},
      {"mailto:a@b.c", true},
      {"/etc/passwd", false},
      {"file:///etc/passwd", false},
      {"rm -rf ~", false},
      {"xdg-open http://x", false},
      {"http://a b", false},
      {"http://a\x01"
       "b",
       false},
      {"https://x\n", false},
      {"http://", false},
      {"javascript:alert(1)", false},
      {"C:\\Windows\\notepad.exe", false},
  };
  for (const Case& c : cases) {
    opened.clear();
    // A new link for each case, since a visited mark left by an earlier target would spoil the
    // check on Visited.
    TScURLLabel link;
    link.SetURL(c.target);
    link.Click();
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.target;
    EXPECT_EQ(link.Visited(), c.opens) << c.target;
  }
  // A blank URL and a blank caption: nothing at all.
  opened.clear();
  TScURLLabel blank;
  blank.Click();
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace vandrel

namespace vandrel {
namespace {

TEST(TScLabelWidget, FollowsAutoSizeClicksAndShowsTheHandOverLinks) {
  // The parent is declared before its children, so they are destroyed first and detach themselves;
  // otherwise it would try to delete objects that live on the stack.
  QWidget parent;
  TScLabelWidget label(&parent, "StatusLabel");
  label.Label().SetCaption("Central unit ready");
  EXPECT_EQ(label.width(), label.Label().Width());
  EXPECT_EQ(label.height(), label.Label().Height());
  int doubles = 0;
  label.Label().OnDblClick = [&](QObject* sender) {
    // The event reports the widget as its sender, not the label object inside it.
    EXPECT_EQ(sender, &label);
    ++doubles;
  };
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(2, 2), label.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&label, &twice);
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(RunAutomationCommand(label, "get", {}).text, "Central unit ready");
  label.setEnabled(false);
  EXPECT_FALSE(label.Label().Enabled());

  TScLabelWidget link(&parent, "HomePageLabel", std::make_unique<TScURLLabel>());
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
  // Grabbing renders the widget although it was never shown, so the link's painting runs here too.
  EXPECT_FALSE(link.grab().isNull());
}

}  // namespace
}  // namespace vandrel
