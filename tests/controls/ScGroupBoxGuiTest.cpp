/*
 * Checks the group box at two levels: the widget, fed with synthetic mouse and key events and
 * automation commands, and the plain box behind it, painted straight onto a canvas. The input
 * tests follow the pressed, tracking and checked states and count the click events, while the
 * painting tests compare pixel maps, caption rectangles and recorded texts. Caption positions
 * depend on the font, so they are mostly measured at run time. A box is painted before its caption
 * rectangle is used.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "controls/ScGroupBoxWidget.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

using test::PixelMap;
using test::Rows;

// The buttons argument is the set still held after the event: a press passes LeftButton, a release
// NoButton. sendEvent delivers at once and does not take ownership, so the event can live on the
// stack and its effect can be checked on return.
void Mouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// With autoRepeat true the event looks like those a held key produces, where repeated presses and
// releases arrive in pairs.
void Key(QWidget& target, QEvent::Type type, bool autoRepeat) {
  QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, " ", autoRepeat);
  QApplication::sendEvent(&target, &event);
}

// A group box with a check box before its caption, laid out once.
struct CheckedBox {
  TScGroupBox box{nullptr, "VotingGroupBox"};
  // Declared after the box on purpose: members are destroyed in reverse order, so the children
  // leave their parent first. The other way round, the box would try to delete children that are
  // not on the heap.
  QWidget first{&box}, second{&box};
  int clicks = 0;
  CheckedBox() {
    box.resize(200, 100);
    box.State().SetCaption("&Voting");
    box.State().SetShowCheckBox(true);
    box.OnCheckBoxClick = [this](QObject*) { ++clicks; };
    QImage image(200, 100, QImage::Format_RGB32);
    QtCanvas canvas(&image);
    // The image is thrown away; the painting is needed for the caption rectangle that OnCaption
    // reads.
    box.State().Paint(canvas);
  }
  QPoint OnCaption() const {
    const Rect c = box.State().CaptionRect();
    return QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2);
  }
};

TEST(TScGroupBoxTest, CheckToggledOnlyOnReleaseOverTheCaption) {
  CheckedBox f;
  // Measured without the accelerator mark, widened by the check box and its gap.
  const Font& font = f.box.State().CaptionFont();
  EXPECT_EQ(f.box.State().CaptionRect().Width(), MeasureText(font, "Voting").cx + 17);
  EXPECT_EQ(f.box.State().CaptionRect().left, 8);
  const QPoint caption = f.OnCaption();
  Mouse(f.box, QEvent::MouseMove, caption, Qt::NoButton);
  Mouse(f.box, QEvent::MouseButtonPress, caption, Qt::LeftButton);
  EXPECT_TRUE(f.box.State().Pressed());
  // Leaving the box with the button down only lifts the pressed look. The press is still tracked,
  // so moving back over the caption shows it pressed again.
  Mouse(f.box, QEvent::MouseMove, QPoint(500, 500), Qt::LeftButton);  // out of the client area
  EXPECT_FALSE(f.box.State().Pressed());
  Mouse(f.box, QEvent::MouseMove, caption, Qt::LeftButton);
  EXPECT_TRUE(f.box.State().Pressed());
  Mouse(f.box, QEvent::MouseButtonRelease, caption, Qt::NoButton);
  // The box starts out checked, so a single toggle leaves it unchecked.
  EXPECT_FALSE(f.box.State().Checked());
  EXPECT_EQ(f.clicks, 1);

  // Released inside the box but away from the caption: no toggle.
  Mouse(f.box, QEvent::MouseMove, caption, Qt::NoButton);
  Mouse(f.box, QEvent::MouseButtonPress, caption, Qt::LeftButton);
  // This point is inside the 200 by 100 box but far below the caption, so the release ends the
  // tracking without a click.
  Mouse(f.box, QEvent::MouseMove, QPoint(100, 80), Qt::LeftButton);
  Mouse(f.box, QEvent::MouseButtonRelease, QPoint(100, 80), Qt::NoButton);
  EXPECT_FALSE(f.box.State().Checked());
  EXPECT_EQ(f.clicks, 1);
  EXPECT_FALSE(f.box.State().Tracking());
}

TEST(TScGroupBoxTest, SpaceTogglesOnceAndCodeFiresTheEventToo) {
  CheckedBox f;
  Key(f.box, QEvent::KeyPress, false);
  // If this repeated release counted, the box would toggle while the key is still down. Only the
  // release without the repeat flag toggles it.
  Key(f.box, QEvent::KeyRelease, true);  // a held key repeats
  Key(f.box, QEvent::KeyPress, true);
  EXPECT_TRUE(f.box.State().Pressed());
  Key(f.box, QEvent::KeyRelease, false);
  EXPECT_FALSE(f.box.State().Checked());
  EXPECT_EQ(f.clicks, 1);
  f.box.State().SetChecked(true);
  EXPECT_EQ(f.clicks, 2);
  EXPECT_TRUE(RunAutomationCommand(f.box, "value", {"0"}).ok);
  EXPECT_EQ(RunAutomationCommand(f.box, "get", {"checked"}).text, "0");
  EXPECT_TRUE(RunAutomationCommand(f.box, "click", {}).ok);
  // The key and SetChecked gave two events; the "value" command and the "click" command add one
  // each.
  EXPECT_EQ(f.clicks, 4);
  EXPECT_FALSE(RunAutomationCommand(f.box, "value", {"maybe"}).ok);
}

TEST(TScGroupBoxTest, ChildrenFollowTheCheckAndKeepTheirOwnState) {
  CheckedBox f;
  // Disabled in its own right before the box is unchecked. Checking the box again must bring back
  // only the children it disabled itself.
  f.second.setEnabled(false);
  f.box.State().SetChecked(false);
  EXPECT_FALSE(f.first.isEnabled());
  f.box.State().SetChecked(true);
  EXPECT_TRUE(f.first.isEnabled());
  EXPECT_FALSE(f.second.isEnabled());
}

TEST(TScGroupBoxTest, CaptionAcceleratorSelectsTheFirstChild) {
  QWidget window;
  TScGroupBox box(&window, "AudioGroupBox");
  // The label keeps the default policy of taking no focus, so the search has to pass over it and
  // reach the edit.
  QWidget label(&box), edit(&box);
  edit.setFocusPolicy(Qt::StrongFocus);
  box.State().SetCaption("&Audio");
  EXPECT_EQ(box.Accelerator(), QKeySequence(Qt::ALT | Qt::Key_A));
  // A doubled ampersand stands for a literal one and marks no key.
  box.State().SetCaption("Fish && Chips");  // no accelerator
  EXPECT_TRUE(box.Accelerator().isEmpty());
  EXPECT_FALSE(box.SelectFirstChild());  // hidden: cannot take the focus
  window.show();
  EXPECT_TRUE(box.SelectFirstChild());
  // Disabling the box disables its children as well, so none of them can take the focus.
  box.setEnabled(false);
  EXPECT_FALSE(box.SelectFirstChild());
}

TEST(TScGroupBoxTest, FramesPerStyle) {
  TScCustomGroupBox box;
  box.SetSize(12, 20);
  box.SetFlatColor(clBlack);
  box.SetFlatColorAdjustment(0);
  const auto legend = test::ClassicLegend();
  const int hc = MeasureText(box.CaptionFont(), "Pp").cy;
  // The frame's top line runs through the middle of the caption's height. A text height of 16, for
  // example, puts it on row 7; the height is measured because it depends on the font.
  const int top = hc / 2 - 1;
  // gsFlat: cut corners in the adjusted flat colour.
  Rows flat = PixelMap(
      12, 20, [&](Canvas& c) { box.Paint(c); }, legend);
  // The corner is cut over three rows: the line starts 2 pixels in, then 1 pixel in, then at the
  // edge. The last row, 19, mirrors the top one.
  EXPECT_EQ(flat[top], "FFKKKKKKKKFF");
  EXPECT_EQ(flat[top + 1], "FKFFFFFFFFKF");
  EXPECT_EQ(flat[top + 2], "KFFFFFFFFFFK");
  EXPECT_EQ(flat[19], "FFKKKKKKKKFF");
  // vsGradient looks the same as vsClassic.
  box.SetVisualStyle(vsGradient);
  EXPECT_EQ(PixelMap(
                12, 20, [&](Canvas& c) { box.Paint(c); }, legend),
            flat);
  // gsTopLine with fsFlatBold: two lines, 2 pixels shorter at each end.
  box.SetGroupStyle(gsTopLine);
  box.SetBorderOuter(fsFlatBold);
  Rows line = PixelMap(
      12, 20, [&](Canvas& c) { box.Paint(c); }, legend);
  EXPECT_EQ(line[top], "FFKKKKKKKKFF");
  EXPECT_EQ(line[top + 1], "FFKKKKKKKKFF");
  EXPECT_EQ(line[top + 2], "FFFFFFFFFFFF");
}

TEST(TScGroupBoxTest, BannerCaptionAndBadInput) {
  TScCustomGroupBox box;
  box.SetSize(200, 60);
  box.SetGroupStyle(gsBanner);
  box.SetCaption("Audio");
  Font font;
  font.height = 16;  // a 16-pixel cell
  box.SetCaptionFont(font);
  QImage image(200, 60, QImage::Format_RGB32);
  {
    QtCanvas canvas(&image);
    box.Paint(canvas);
  }
  // 16 + 6 = 22 high, less the outline and then 1 more each way.
  EXPECT_EQ(box.CaptionRect(), (Rect{5, 2, 195, 20}));
  // Records the text calls instead of pixels, which shows that the caption is drawn once and
  // starts at the rectangle's left edge, 5.
  const std::vector<test::DrawnText> texts = test::RecordedTexts(200, 60, [&](Canvas& c) { box.Paint(c); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Audio");
  EXPECT_EQ(texts[0].x, 5);

  // Tiny, empty and enormous boxes paint without trouble.
  box.SetCaption(std::string(10000, 'x'));
  // Nothing is compared here: the loop only has to finish for each style and size, with a caption
  // far wider than the box.
  for (TScGroupBoxStyle style : {gsStandard, gsCustom, gsTopLine, gsFlat, gsBanner, gsUnderline}) {
    box.SetGroupStyle(style);
    box.SetShowCheckBox(style == gsFlat);
    for (Size size : {Size{0, 0}, Size{3, 2}, Size{-5, -5}, Size{40, 30}}) {
      box.SetSize(size.cx, size.cy);
      // The image keeps its size while the box shrinks, because an image of zero or negative size
      // would be null and could not be painted on.
      QImage small(40, 30, QImage::Format_RGB32);
      QtCanvas canvas(&small);
      box.Paint(canvas);
    }
  }
}

// The captions of a group box and of a panel lie on their own face colour:
// no box of the canvas's white behind the text (the frames' highlight lines
// are white, but only a pixel wide).
TEST(TScGroupBox, CaptionsLieOnTheFaceColour) {
  TScGroupBox box(nullptr, "ModeGroupBox");
  box.resize(160, 80);
  box.State().SetCaption("Mode");
  TScPanel panel(nullptr, "CaptionPanel");
  panel.resize(160, 40);
  panel.State().SetCaption("Speaker list");
  // The casts give both elements the same pointer type, which the braced list needs.
  for (QWidget* widget : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&panel)}) {
    SCOPED_TRACE(widget->objectName().toStdString());
    // grab renders the widget without showing it on screen.
    const QImage image = widget->grab().toImage();
    // Looks for a white square of 3 by 3 pixels: a line one pixel wide cannot fill it, but a
    // filled background behind the text would.
    auto whiteBlock = [&](int x, int y) {
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
          if (test::PixelAt(image, x + dx, y + dy) != ColorToRGB(clWindow)) return false;
      return true;
    };
    int blocks = 0;
    // The bounds keep the square inside the image: at a height of 80, y stops at 77 and the square
    // ends on row 79.
    for (int y = 0; y + 2 < image.height(); ++y)
      for (int x = 0; x + 2 < image.width(); ++x) blocks += whiteBlock(x, y) ? 1 : 0;
    EXPECT_EQ(blocks, 0);
  }
}

}  // namespace
}  // namespace vandrel
