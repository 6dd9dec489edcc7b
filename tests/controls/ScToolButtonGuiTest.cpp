/*
 * Exercises tool buttons alone, on a toolbar and in the popup that takes what a narrow toolbar
 * cannot show. The first tests call a bare TScToolButton's mouse methods directly and count menus
 * and clicks; the later ones use real widgets, whose buttons take their images, layout and style
 * from the toolbar. The last two share one overfull toolbar and follow a button to its copy in the
 * popup and a click back to the original.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

#include <memory>
#include <vector>

#include "controls/ScToolButton.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarPopup.h"
#include "platform/canvas/QtCanvas.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormSeams.h"
#include "platform/os/Clock.h"

namespace vandrel {
namespace {

TEST(TScToolButtonTest, DropDownStyleWidensAndClearsTheGroup) {
  TScToolButton b;
  b.SetGroupIndex(3);
  b.SetDown(true);
  b.SetToolStyle(tsDropDown);
  // The added 14 pixels are the arrow part, and returning to tsButton takes them off again.
  EXPECT_EQ(b.Width(), 25 + 14);
  EXPECT_EQ(b.GroupIndex(), 0);
  EXPECT_FALSE(b.Down());
  EXPECT_TRUE(b.UseToolbarButtonSize());
  b.SetGroupIndex(2);
  EXPECT_EQ(b.GroupIndex(), 0);  // a drop-down button has no group
  b.SetToolStyle(tsButton);
  EXPECT_EQ(b.Width(), 25);
}

TEST(TScToolButtonTest, SplitButtonsDropOnlyFromTheArrowPart) {
  ManualClock clock(1000);
  ScSteppedTimers seam(clock);
  QMenu menu;
  TScToolButton b;
  b.SetToolStyle(tsDropDown);
  b.SetDropDownMenu(&menu);
  int menus = 0, clicks = 0;
  b.ShowMenu = [&](TScToolButton&) { ++menus; };
  // Without OnClick: one drop-down area.
  b.MouseDown(true, true, 2, 10);
  b.MouseUp(true, 2, 10);
  EXPECT_EQ(menus, 1);
  EXPECT_FALSE(b.IsSplit());
  // With OnClick: the body clicks, the 14-pixel arrow part drops the menu.
  b.OnClick = [&](QObject*) { ++clicks; };
  EXPECT_TRUE(b.IsSplit());
  b.MouseDown(true, true, 2, 10);
  b.MouseUp(true, 2, 10);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(clicks, 1);
  // Pressed again within 100 ms of the menu closing: that press only closed it.
  b.MouseDown(true, true, b.Width() - 5, 10);
  EXPECT_EQ(menus, 1);
  clock.Advance(std::chrono::milliseconds(150));
  b.MouseDown(true, true, b.Width() - 5, 10);
  b.MouseUp(true, b.Width() - 5, 10);
  EXPECT_EQ(menus, 2);
  EXPECT_EQ(clicks, 1);
  // A press with a modifier is an ordinary press: the body clicks.
  b.MouseDown(true, false, b.Width() - 5, 10);
  // The clock has not moved since the second menu either, yet this counts as a click: the false
  // passed to MouseDown keeps the press out of the menu handling altogether.
  b.MouseUp(true, b.Width() - 5, 10);
  EXPECT_EQ(clicks, 2);
}

TEST(TScToolButtonTest, HotImageOnlyWhenHoveredAndEnabled) {
  ImageList images(nullptr, "Images", 16, 16);
  for (int i = 0; i < 4; ++i) images.Add(QPixmap(16, 16));
  TScToolButton b;
  b.SetImages(&images);
  b.SetImageIndex(0);
  b.SetHotIndex(1);
  // Tells how the list is to draw the returned index: false asks for the greyed look, used when a
  // disabled button has no picture of its own for that state. With DisabledIndex set, that picture
  // is drawn as it is, so the flag stays true.
  bool on = false;
  EXPECT_EQ(b.ImageToDraw(&on), 0);
  b.MouseEnter();
  EXPECT_EQ(b.ImageToDraw(&on), 1);
  EXPECT_TRUE(on);
  b.SetEnabled(false);
  EXPECT_EQ(b.ImageToDraw(&on), 0);
  EXPECT_FALSE(on);  // greyed by the list
  b.SetDisabledIndex(3);
  EXPECT_EQ(b.ImageToDraw(&on), 3);
  EXPECT_TRUE(on);
  b.SetEnabled(true);
  b.SetDownIndex(2);
  b.MouseDown(true, true, 5, 5);
  EXPECT_EQ(b.ImageToDraw(&on), 2);
  b.MouseUp(true, 5, 5);
  // Off a toolbar and without a list: nothing.
  TScToolButton bare;
  bare.SetImageIndex(0);
  EXPECT_EQ(bare.ImageToDraw(), -1);
  EXPECT_EQ(bare.GetImageSize(), (Size{}));
}

TEST(TScToolButtonWidget, AdoptsTheToolbarsSettingsUntilToldOtherwise) {
  QWidget window;
  TScToolbarWidget toolbar(&window, "MainToolbar");
  ImageList images(nullptr, "ToolImages", 16, 16);
  images.Add(QPixmap(16, 16));
  toolbar.SetImages(&images);
  auto* b = new TScToolButtonWidget(&toolbar, "DialButton");
  b->Button().SetImageIndex(0);
  EXPECT_EQ(b->Button().EffectiveImages(), &images);
  b->Button().SetCaption("Dial the delegate");
  toolbar.Toolbar().SetShowButtonCaptions(true);
  // The caption is measured because its width depends on the font. Side by side, the 16-pixel
  // image, the text and 12 pixels add up; with the glyph on top the image adds nothing and the
  // text plus 8 remains.
  const int text = MeasureText(b->Button().GetFont(), "Dial the delegate").cx;
  EXPECT_TRUE(b->Button().ShowCaption());
  EXPECT_EQ(b->Button().Width(), 16 + text + 12);
  EXPECT_EQ(b->width(), 16 + text + 12);
  toolbar.Toolbar().SetButtonLayout(blGlyphTop);
  EXPECT_EQ(b->Button().Layout(), blGlyphTop);
  EXPECT_EQ(b->Button().Width(), text + 8);
  // A layout set by hand stops following; turning the flag on follows again.
  b->Button().SetLayout(blGlyphRight);
  EXPECT_FALSE(b->Button().UseToolbarButtonLayout());
  toolbar.Toolbar().SetButtonLayout(blGlyphBottom);
  EXPECT_EQ(b->Button().Layout(), blGlyphRight);
  b->Button().SetUseToolbarButtonLayout(true);
  EXPECT_EQ(b->Button().Layout(), blGlyphBottom);
  // The caption's accelerator clicks it.
  int clicks = 0;
  b->Button().SetCaption("&Dial");
  b->Button().OnClick = [&](QObject*) { ++clicks; };
  window.show();
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_D, Qt::AltModifier, "d");
  EXPECT_TRUE(b->DialogKey(alt));
  QKeyEvent other(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x");
  EXPECT_FALSE(b->DialogKey(other));
  EXPECT_EQ(clicks, 1);
  // Painting every look.
  for (TScVisualStyle style : {vsClassic, vsWinXP, vsGradient}) {
    toolbar.Toolbar().SetVisualStyle(style);
    EXPECT_EQ(b->Button().VisualStyle(), style);
    EXPECT_FALSE(b->grab().isNull());
  }
}

// A toolbar 100 pixels wide that cannot hold its buttons, with a spacer after the fifth and the
// seventh hidden. Auto-resize and wrapping are off, so the surplus goes to the overflow button
// instead of a wider bar or a second row. The click handlers capture this, so an instance must not
// be copied or moved once built.
struct OverflowToolbar {
  QWidget window;
  TScToolbarWidget* toolbar;
  std::vector<TScToolButtonWidget*> buttons;
  std::vector<int> clicks = std::vector<int>(7);
  OverflowToolbar() {
    toolbar = new TScToolbarWidget(&window, "MainToolbar");
    toolbar->Toolbar().SetAutoResize(false);
    toolbar->Toolbar().SetWrapControls(false);
    toolbar->resize(100, 33);
    for (int i = 0; i < 7; ++i) {
      auto* b = new TScToolButtonWidget(toolbar, "Tool" + QString::number(i));
      b->Button().OnClick = [this, i](QObject*) { ++clicks[i]; };
      buttons.push_back(b);
      if (i == 4) new TScSpacerWidget(toolbar, "Spacer");
    }
    buttons[6]->hide();
    toolbar->PositionControls();
    toolbar->PositionControls();  // the overflow looks at the controls as placed
  }
};

TEST(TScToolbarPopupButton, HoldsTheButtonsThatDoNotFitThreeARow) {
  OverflowToolbar t;
  ASSERT_NE(t.toolbar->OverflowButton(), nullptr);
  auto* overflow = dynamic_cast<TScToolbarPopupButton*>(t.toolbar->OverflowButton());
  ASSERT_NE(overflow, nullptr);
  TScPopupPanel panel(&t.window, "Panel");
  // Fills a panel of the test's own, so the copies can be examined without ShowPopup, which does
  // not return until the popup closes. The width of 83 holds three buttons of 25 but not a fourth.
  TScToolbarWidget* popup = overflow->BuildPopupToolbar(panel);
  EXPECT_EQ(popup->width(), 83);
  std::vector<QString> copied;
  for (QObject* child : popup->children())
    if (auto* copy = dynamic_cast<TScPopupToolButton*>(child)) copied.push_back(copy->Mapped()->objectName());
  // The fourth to the sixth; the spacer and the hidden seventh stay out.
  EXPECT_EQ(copied, (std::vector<QString>{"Tool3", "Tool4", "Tool5"}));
  // The first item ends at 79 + 25 = 104, beyond 100, and is reported by its index. The second is
  // no button and the third is hidden, so both are skipped although they lie further right; the
  // fourth ends at 35 and fits.
  EXPECT_EQ(OverflowItems({{true, true, 79, 25}, {false, true, 104, 8}, {true, false, 112, 25}, {true, true, 10, 25}},
                          100, 4),
            (std::vector<int>{0}));
  // The chevron paints in each look, pressed one pixel lower.
  for (TScVisualStyle style : {vsClassic, vsGradient})
    for (bool down : {false, true}) {
      QImage image(14, 25, QImage::Format_RGB32);
      QtCanvas canvas(&image);
      PaintToolbarPopupButton(canvas, 14, 25, style, clBtnFace, clBtnShadow, {clWhite, clSilver}, gdHorizontalEnd,
                              down);
    }
}

TEST(TScToolbarPopupButton, AClickOnACopyClosesThePopupThenClicksTheOriginalOnce) {
  OverflowToolbar t;
  t.window.resize(300, 200);
  t.window.show();
  auto* overflow = dynamic_cast<TScToolbarPopupButton*>(t.toolbar->OverflowButton());
  ASSERT_NE(overflow, nullptr);
  bool sawPopup = false;
  // Queued before ShowPopup because that call blocks in its own event loop; the lambda runs inside
  // the loop, while the popup is open.
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* copy = dynamic_cast<TScPopupToolButton*>(widget);
      if (!copy || copy->Mapped() != t.buttons[4]) continue;
      sawPopup = true;
      EXPECT_EQ(t.clicks[4], 0);
      RunAutomationCommand(*copy, "click", {});
      EXPECT_EQ(t.clicks[4], 0);  // not before the popup has closed
    }
  });
  // If the click fails to close the popup, ShowPopup would never return. After 3 seconds this
  // closes the panel, so the test reaches its checks instead of hanging.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* p = dynamic_cast<TScPopupPanel*>(widget)) p->Close();
  });
  watchdog.start(3000);
  overflow->ShowPopup();
  EXPECT_TRUE(sawPopup);
  EXPECT_EQ(t.clicks, (std::vector<int>{0, 0, 0, 0, 1, 0, 0}));
}

}  // namespace
}  // namespace vandrel
