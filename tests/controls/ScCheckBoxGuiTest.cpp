#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPixmap>

#include <memory>
#include <vector>

#include "controls/ScCheckBox.h"
#include "controls/ScPanelWidget.h"
#include "platform/canvas/QtCanvas.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

struct Radios {
  std::vector<std::unique_ptr<TScRadioButton>> buttons;
  std::vector<int> clicks;
  explicit Radios(int n) : clicks(n) {
    for (int i = 0; i < n; ++i) {
      buttons.push_back(std::make_unique<TScRadioButton>());
      buttons.back()->OnClick = [this, i](QObject*) { ++clicks[i]; };
      buttons.back()->Siblings = [this] {
        std::vector<TScRadioButton*> all;
        for (auto& b : buttons) all.push_back(b.get());
        return all;
      };
    }
  }
  TScRadioButton& operator[](int i) { return *buttons[i]; }
};

TEST(TScRadioButtonTest, CheckingOneUnchecksTheOthersWithOnlyItsOwnClick) {
  Radios r(3);
  r[0].SetChecked(true);
  EXPECT_EQ(r.clicks, (std::vector<int>{1, 0, 0}));
  EXPECT_TRUE(r[0].TabStop());
  // A mouse click on another: it checks, the first unchecks silently.
  r[1].GlyphMouseDown(true);
  r[1].MouseUp(true, true);
  EXPECT_TRUE(r[1].GetChecked());
  EXPECT_FALSE(r[0].GetChecked());
  EXPECT_FALSE(r[0].TabStop());
  EXPECT_EQ(r.clicks, (std::vector<int>{1, 1, 0}));
  // Clicking the checked one again changes nothing.
  r[1].GlyphMouseDown(true);
  r[1].MouseUp(true, true);
  EXPECT_EQ(r.clicks, (std::vector<int>{1, 1, 0}));
  // Unchecking in code fires nothing.
  r[1].SetChecked(false);
  EXPECT_EQ(r.clicks, (std::vector<int>{1, 1, 0}));

  // Focus from the keyboard checks; focus from the mouse does not.
  r[2].FocusArrived(true);
  EXPECT_FALSE(r[2].GetChecked());
  r[2].FocusArrived(false);
  EXPECT_TRUE(r[2].GetChecked());
  EXPECT_EQ(r.clicks[2], 1);
  // A linked action checks without OnClick.
  r[0].SetCheckedFromAction(true);
  EXPECT_TRUE(r[0].GetChecked());
  EXPECT_FALSE(r[2].GetChecked());
  EXPECT_EQ(r.clicks[0], 1);

  // Read-only spreads to the siblings and stops clicks and keyboard focus.
  r[1].SetReadOnly(true);
  EXPECT_TRUE(r[0].ReadOnly());
  EXPECT_TRUE(r[2].ReadOnly());
  r[2].GlyphMouseDown(true);
  r[2].MouseUp(true, true);
  r[2].FocusArrived(false);
  EXPECT_FALSE(r[2].GetChecked());
}

TEST(TScCheckBoxTest, ClickCycleKeysAndActions) {
  TScCheckBox box;
  int clicks = 0;
  box.OnClick = [&](QObject*) { ++clicks; };
  auto click = [&] {
    box.GlyphMouseDown(true);
    box.MouseUp(true, true);
  };
  click();
  EXPECT_EQ(box.State(), cbChecked);
  click();
  EXPECT_EQ(box.State(), cbUnchecked);
  box.SetAllowGrayed(true);
  std::vector<TCheckBoxState> cycle;
  for (int i = 0; i < 3; ++i) {
    click();
    cycle.push_back(box.State());
  }
  EXPECT_EQ(cycle, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
  EXPECT_EQ(clicks, 5);
  // Space, Escape, release: no toggle. Space, release: toggle.
  box.SetAllowGrayed(false);
  box.SpaceDown();
  EXPECT_TRUE(box.PressedLook());
  box.EscapeDown();
  EXPECT_FALSE(box.PressedLook());
  box.SpaceUp();
  EXPECT_EQ(box.State(), cbUnchecked);
  box.SpaceDown();
  box.SpaceUp();
  EXPECT_EQ(box.State(), cbChecked);
  EXPECT_EQ(clicks, 6);
  // Checked set in code fires OnClick; an action's change does not.
  box.SetChecked(false);
  EXPECT_EQ(clicks, 7);
  box.SetCheckedFromAction(true);
  EXPECT_TRUE(box.GetChecked());
  EXPECT_EQ(clicks, 7);
  // Read-only: the mouse and the keys change nothing.
  box.SetReadOnly(true);
  click();
  box.SpaceDown();
  box.SpaceUp();
  EXPECT_TRUE(box.GetChecked());
}

TEST(TScCheckBoxTest, CustomStripsSizeTheGlyphAndAutoSizeFollows) {
  TScRadioButton radio;
  radio.SetCustomGlyphs(Bitmap(78, 13));
  EXPECT_TRUE(radio.UseCustomGlyphs());
  EXPECT_EQ(radio.GlyphSize(), (Size{13, 13}));
  TScCheckBox box;
  box.SetCustomGlyphs(Bitmap(78, 13));
  EXPECT_EQ(box.GlyphSize(), (Size{8, 13}));
  box.SetCustomGlyphs(Bitmap());
  EXPECT_FALSE(box.UseCustomGlyphs());
  EXPECT_EQ(box.GlyphSize(), (Size{13, 13}));

  // An image list of cells wins over the strip and gives the glyph its size.
  ImageList cells(nullptr, "RadioCells", 15, 15);
  TScRadioButton listed;
  listed.SetCustomGlyphImages(&cells);
  EXPECT_FALSE(listed.UseCustomGlyphs());  // an empty list is no glyph source
  for (int i = 0; i < 8; ++i) {
    QPixmap cell(15, 15);
    cell.fill(QColor(i * 30, 0, 0));
    cells.Add(cell);
  }
  listed.SetCustomGlyphImages(&cells);
  EXPECT_TRUE(listed.UseCustomGlyphs());
  EXPECT_EQ(listed.GlyphSize(), (Size{15, 15}));
  auto cellShown = [&] {
    const QImage image = test::PaintImage(60, 20, [&](Canvas& c) {
      listed.SetSize(60, 20);
      listed.Paint(c);
    });
    const Rect g = listed.GetButtonRect();
    return static_cast<int>(test::PixelAt(image, g.left + 7, g.top + 7) & 0xFF) / 30;
  };
  EXPECT_EQ(cellShown(), 0);
  listed.SetChecked(true);
  EXPECT_EQ(cellShown(), 1);
  listed.SetHotTrack(true);
  listed.MouseEnter();
  EXPECT_EQ(cellShown(), 7);  // hot cells only with more than six images
  listed.SetEnabled(false);
  EXPECT_EQ(cellShown(), 5);

  // Auto size: caption width + glyph + 6; glyph on the left by default.
  box.SetCaption("Present");
  const int text = MeasureText(box.GetFont(), "Present").cx;
  EXPECT_EQ(box.Width(), text + 13 + 6);
  EXPECT_EQ(box.GetButtonRect().left, 0);
  box.SetAlignment(taLeftJustify);
  EXPECT_EQ(box.GetButtonRect().left, box.Width() - 13);
  // Every look paints: classic, hot track, custom cells, disabled.
  Bitmap strip(117, 13, 0x0000FF);
  for (int look = 0; look < 3; ++look) {
    box.SetHotTrack(look == 1);
    box.SetCustomGlyphs(look == 2 ? strip : Bitmap());
    for (TCheckBoxState s : {cbUnchecked, cbChecked, cbGrayed}) {
      box.SetCheckedFromAction(false);
      box.SetAllowGrayed(true);
      (void)s;
      test::PaintImage(box.Width(), box.Height(), [&](Canvas& c) { box.Paint(c); });
      box.SetEnabled(false);
      test::PaintImage(box.Width(), box.Height(), [&](Canvas& c) { box.Paint(c); });
      box.SetEnabled(true);
    }
  }
}

TEST(TScGlyphButtonWidget, TabbingOntoARadioChecksItAMouseFocusDoesNot) {
  QWidget parent;
  TScGlyphButtonWidget all(&parent, "AllRadio", std::make_unique<TScRadioButton>());
  TScGlyphButtonWidget faulty(&parent, "FaultyRadio", std::make_unique<TScRadioButton>());
  all.GlyphButton().SetChecked(true);
  QFocusEvent mouse(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(&faulty, &mouse);
  EXPECT_FALSE(faulty.GlyphButton().GetChecked());
  QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(&faulty, &tab);
  EXPECT_TRUE(faulty.GlyphButton().GetChecked());
  EXPECT_FALSE(all.GlyphButton().GetChecked());
  EXPECT_EQ(RunAutomationCommand(all, "get", {"checked"}).text, "0");

  TScGlyphButtonWidget present(&parent, "PresentCheck", std::make_unique<TScCheckBox>());
  present.GlyphButton().SetCaption("&Present");
  EXPECT_EQ(present.width(), present.GlyphButton().Width());
  QKeyEvent accel(QEvent::KeyPress, Qt::Key_P, Qt::AltModifier, "p");
  EXPECT_TRUE(present.DialogKey(accel));
  EXPECT_TRUE(present.GlyphButton().GetChecked());
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(&present, &space);
  QApplication::sendEvent(&present, &escape);
  QApplication::sendEvent(&present, &release);
  EXPECT_TRUE(present.GlyphButton().GetChecked());
  EXPECT_FALSE(present.grab().isNull());
}

// A check box or radio button fills behind its glyph and caption with the
// colour of what it sits on (ParentColor), following it as it changes, until
// it is given a colour of its own.
TEST(TScGlyphButtonWidget, ShowsOnItsParentsColourUntilGivenItsOwn) {
  constexpr TColor kPanelColour = 0x3080C0;
  TScPanel panel(nullptr, "Panel");
  panel.resize(200, 60);
  panel.State().SetColor(kPanelColour);
  auto* radio = new TScGlyphButtonWidget(&panel, "Radio", std::make_unique<TScRadioButton>());
  auto* check = new TScGlyphButtonWidget(&panel, "Check", std::make_unique<TScCheckBox>());
  check->move(0, 30);
  for (TScGlyphButtonWidget* button : {radio, check}) {
    SCOPED_TRACE(button->objectName().toStdString());
    TScCustomGlyphButton& state = button->GlyphButton();
    state.SetCaption("Yes");
    EXPECT_TRUE(state.FollowsParentColor());
    EXPECT_EQ(state.GetColor(), kPanelColour);
    // The corner beside the glyph, and the end of the caption's line.
    auto background = [&] {
      const QImage image = button->grab().toImage();
      return std::pair{test::PixelAt(image, 0, 0), test::PixelAt(image, image.width() - 1, image.height() / 2)};
    };
    EXPECT_EQ(background(), std::pair(kPanelColour, kPanelColour));
    panel.State().SetColor(clBtnFace);
    EXPECT_EQ(background(), std::pair(ColorToRGB(clBtnFace), ColorToRGB(clBtnFace)));
    state.SetColor(clWindow);
    EXPECT_FALSE(state.FollowsParentColor());
    EXPECT_EQ(background(), std::pair(ColorToRGB(clWindow), ColorToRGB(clWindow)));
    panel.State().SetColor(kPanelColour);
  }
  // Without a widget, on nothing: the button face.
  EXPECT_EQ(TScRadioButton().GetColor(), clBtnFace);
}

}  // namespace
}  // namespace vandrel
