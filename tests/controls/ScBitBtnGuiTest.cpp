/*
 * Drives the glyph, menu and push buttons at two levels: the button objects alone, fed with mouse
 * and key calls, and their widgets on windows, fed with Qt events or automation commands.
 * Callbacks count the clicks and drop-downs and collect modal results. The test of the menu's
 * reopening runs on a manual clock, so its waits are exact. Modal forms get their input from a
 * timer set before ShowModal, because the call returns only once the form has a result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "controls/ScBitBtn.h"
#include "platform/forms/FormSeams.h"
#include "platform/forms/HeldCommand.h"
#include "platform/os/Clock.h"
#include "tests/controls/PaintingTestSupport.h"

namespace vandrel {
namespace {

TEST(TScBitBtnTest, KindsSetTheirRoleAndFallBackToCustom) {
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    bool isDefault, isCancel;
    int modal;
  } cases[] = {
      {bkOK, "OK", true, false, 1},        {bkCancel, "Cancel", false, true, 2}, {bkHelp, "&Help", false, false, 0},
      {bkYes, "&Yes", true, false, 6},     {bkNo, "&No", false, true, 7},        {bkClose, "&Close", false, false, 0},
      {bkAbort, "Abort", false, false, 3}, {bkRetry, "&Retry", false, false, 4}, {bkIgnore, "&Ignore", false, false, 5},
      {bkAll, "&All", false, false, 8},
  };
  for (const Case& c : cases) {
    TScBitBtn b;
    b.SetKind(c.kind);
    EXPECT_EQ(b.Kind(), c.kind) << c.caption;
    EXPECT_EQ(b.Caption(), c.caption);
    EXPECT_EQ(b.Default(), c.isDefault) << c.caption;
    EXPECT_EQ(b.Cancel(), c.isCancel) << c.caption;
    EXPECT_EQ(b.ModalResult(), c.modal) << c.caption;
    EXPECT_EQ(b.NumGlyphs(), 2);
    EXPECT_EQ(b.Glyph().Width(), 32);
    EXPECT_EQ(b.Glyph().Height(), 16);
  }
  // Changing what the kind had set turns the button custom: here 3 replaces the result 1 that came
  // with bkOK, and below a new glyph replaces the one of bkCancel.
  TScBitBtn ok;
  ok.SetKind(bkOK);
  ok.SetModalResult(3);
  EXPECT_EQ(ok.Kind(), bkCustom);
  TScBitBtn cancel;
  cancel.SetKind(bkCancel);
  cancel.SetGlyph(Bitmap(16, 16));
  EXPECT_EQ(cancel.Kind(), bkCustom);
  // Loading: a stored caption of its own stays.
  TScBitBtn yes;
  // The caption is set before the kind. Between BeginLoading and Loaded, SetKind therefore has to
  // leave "Ja" alone instead of putting its own "&Yes" there.
  yes.BeginLoading();
  yes.SetCaption("Ja");
  yes.SetKind(bkYes);
  yes.Loaded();
  EXPECT_EQ(yes.Caption(), "Ja");
  EXPECT_EQ(yes.Kind(), bkYes);
}

TEST(TScBitBtnTest, GlyphCountMarginAndTheDisabledCell) {
  TScBitBtn b;
  b.SetNumGlyphs(3);
  struct Case {
    int w, h, count;
  } cases[] = {{64, 16, 4}, {80, 16, 1}, {30, 16, 1}, {0, 16, 1}, {48, 16, 3}, {30, 16, 3}};
  // One button takes the cases in order, so each starts from the count the last one left. 64 / 16
  // gives 4 cells; 80 / 16 would be 5 and ends as 1. 30 is no multiple of 16, so it keeps the 1
  // left by the 80 and, later, the 3 left by the 48.
  for (const Case& c : cases) {
    b.SetGlyph(Bitmap(c.w, c.h));
    EXPECT_EQ(b.NumGlyphs(), c.count) << c.w;  // 30 x 16 keeps the count it had
  }
  b.SetMargin(-5);
  EXPECT_EQ(b.Margin(), 2);
  b.SetMargin(-1);
  EXPECT_EQ(b.Margin(), -1);

  // Two cells, red and blue, the bottom-left pixel green (transparent).
  Bitmap strip(32, 16);
  // A colour holds red in its low byte, so 0x0000FF is the red cell and 0xFF0000 the blue one.
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 16; ++y) strip.SetPixel(x, y, x < 16 ? 0x0000FF : 0xFF0000);
  strip.SetPixel(0, 15, 0x00FF00);
  TScBitBtn glyph;
  glyph.SetGlyph(strip);
  ASSERT_EQ(glyph.NumGlyphs(), 2);
  // Paints afresh on each call, so a change of state shows, and samples 8 pixels in from the
  // glyph's corner, the middle of a 16 x 16 cell and well away from the transparent corner.
  auto centre = [&] {
    const Rect r = glyph.GetGlyphRect();
    const QImage image = test::PaintImage(75, 25, [&](Canvas& c) { glyph.Paint(c); });
    return test::PixelAt(image, r.left + 8, r.top + 8);
  };
  EXPECT_EQ(centre(), 0x0000FFu);
  // Disabled, the button draws its second cell, so the sample turns blue.
  glyph.SetEnabled(false);
  EXPECT_EQ(centre(), 0xFF0000u);
  // As a single glyph the whole 32 x 16 strip is the picture, and 8 pixels in is its red half
  // again, although the button is still disabled.
  glyph.SetNumGlyphs(1);
  EXPECT_EQ(centre(), 0x0000FFu);
  // Layout: glyph left at the margin, the caption after it.
  glyph.SetNumGlyphs(2);
  const Rect g = glyph.GetGlyphRect();
  // The sums come to a left edge of 7, a top of 5 (15 - 16 + 1 is 0) and a caption starting at 27,
  // which is 7 plus the 16 of one cell and 4 more. Counting the full strip of 32 would push the
  // caption too far right.
  EXPECT_EQ(g.left, 5 + 2);
  EXPECT_EQ(g.top, 5 + (15 - 16 + 1) / 2);
  EXPECT_EQ(glyph.GetCaptionRect().left, 5 + 2 + 16 + 4);
}

TEST(TScMenuButtonTest, ReopenGuardAndThePlaceOfTheMenu) {
  ManualClock clock(5000);
  ScSteppedTimers seam(clock);
  PopupMenu menu(nullptr, "PrintMenu");
  TScMenuButton b;
  b.SetDropDownMenu(&menu);
  int shown = 0, clicks = 0, dropDowns = 0;
  b.ShowMenu = [&](TScMenuButton&) {
    ++shown;
    clock.Advance(std::chrono::milliseconds(700));  // the menu is open for a while
  };
  b.OnDropDown = [&](QObject* sender) {
    EXPECT_EQ(sender, &menu);
    ++dropDowns;
  };
  b.OnClick = [&](QObject*) { ++clicks; };
  // The menu opens on the press, without waiting for the release. ShowMenu returns when the menu
  // has closed, so the button must no longer look pressed here.
  b.MenuMouseDown(true, true);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(b.PressedLook());
  // The press that closed the menu (50 ms later) does not open it again...
  clock.Advance(std::chrono::milliseconds(50));
  b.MenuMouseDown(true, true);
  EXPECT_EQ(shown, 1);
  // ...a later one does.
  clock.Advance(std::chrono::milliseconds(150));
  // On the clock: the first menu opens at 5000 and closes at 5700, the press at 5750 is refused,
  // and this one at 5900 opens the menu again.
  b.MenuMouseDown(true, true);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(dropDowns, 2);
  EXPECT_EQ(clicks, 0);
  // With a modifier the press is an ordinary one: released over the button it clicks... the menu.
  clock.Advance(std::chrono::milliseconds(500));
  // The second argument tells that no modifier is held, so false means one is. The release then
  // goes through the click, which on a button with a menu shows the menu and leaves OnClick
  // uncalled.
  b.MenuMouseDown(true, false);
  b.MouseUp(true, true);
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(clicks, 0);

  // The menu opens at the button's left edge, or right-aligned at the work area's edge.
  EXPECT_EQ(MenuButtonPopupPoint({100, 50, 210, 75}, 200, false, 1024), (Point{100, 75}));
  // From 900 a menu 200 wide would end at 1100, past 1024, so its right edge is put at the
  // button's: 1010 - 200 = 810.
  EXPECT_EQ(MenuButtonPopupPoint({900, 50, 1010, 75}, 200, false, 1024), (Point{810, 75}));
  // 824 + 200 is exactly 1024, which still fits, so the left edges stay aligned.
  EXPECT_EQ(MenuButtonPopupPoint({824, 50, 934, 75}, 200, false, 1024), (Point{824, 75}));
}

TEST(TScMenuButtonTest, EnterOpensTheMenuOrClicksByDropDownOnEnter) {
  PopupMenu menu(nullptr, "ExportMenu");
  for (bool dropDownOnEnter : {true, false}) {
    TScMenuButton b;
    b.SetDropDownMenu(&menu);
    b.SetDefault(true);
    b.SetModalResult(1);
    b.SetDropDownOnEnter(dropDownOnEnter);
    int shown = 0, clicks = 0;
    std::vector<int> results;
    b.ShowMenu = [&](TScMenuButton&) { ++shown; };
    b.OnClick = [&](QObject*) { ++clicks; };
    b.SetFormModalResult = [&](int r) { results.push_back(r); };
    // Neither Escape nor a modifier: a plain Enter, which the button answers because it is the
    // default one.
    EXPECT_TRUE(b.DialogKey(false, false));
    EXPECT_EQ(shown, dropDownOnEnter ? 1 : 0);
    EXPECT_EQ(clicks, dropDownOnEnter ? 0 : 1);
    // Dropping the menu must not end the form, so the modal result goes out with the click alone.
    EXPECT_EQ(results.size(), dropDownOnEnter ? 0u : 1u);
    EXPECT_FALSE(b.KeyWasPressed());
    // F4 opens it either way, without a click.
    EXPECT_TRUE(b.F4());
    b.KeyDown(true, false);
    b.KeyUp(true);  // the click after F4 is swallowed
    EXPECT_EQ(clicks, dropDownOnEnter ? 0 : 1);
  }
  // Without a menu a menu button clicks like a push button.
  TScMenuButton plain;
  int clicks = 0;
  plain.OnClick = [&](QObject*) { ++clicks; };
  plain.MenuMouseDown(true, true);
  // With no menu to open, the button acts on the release, as a push button does.
  plain.MouseUp(true, true);
  EXPECT_EQ(clicks, 1);
}

// A dialog with a styled OK (default) and Cancel and an edit holding the focus.
class TAskForm : public Form {
 public:
  TAskForm() : Form(nullptr, "AskForm") {
    SetClientSize(240, 80);
    NameEdit = new QLineEdit(this);
    NameEdit->setGeometry(8, 8, 200, 21);
    OKButton = new TScButtonWidget(this, "OKButton", std::make_unique<TScBitBtn>());
    OKButton->setGeometry(8, 40, 75, 25);
    // State() gives the button by its base type. The cast holds only because the widget was
    // constructed with a TScBitBtn; leaving that argument out would make it invalid.
    static_cast<TScBitBtn&>(OKButton->State()).SetKind(bkOK);
    CancelButton = new TScButtonWidget(this, "CancelButton", std::make_unique<TScBitBtn>());
    CancelButton->setGeometry(100, 40, 75, 25);
    static_cast<TScBitBtn&>(CancelButton->State()).SetKind(bkCancel);
  }
  QLineEdit* NameEdit;
  TScButtonWidget* OKButton;
  TScButtonWidget* CancelButton;
};

// Runs the form modally, sends it one key and returns the modal result: that of the button the key
// reached, or 99 if the form was still open afterwards.
int RunWithKey(int key, Qt::KeyboardModifiers mods) {
  TAskForm form;
  // The answerer supplies no result of its own, so the one returned comes from the key or from the
  // 99 below.
  dialogseam::ScopedFormAnswerer show([](QWidget&) { return std::nullopt; });
  // Queued before ShowModal, the timer fires once the modal loop runs; code placed after the call
  // would come too late.
  QTimer::singleShot(0, &form, [&] {
    form.NameEdit->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(form.focusWidget() ? form.focusWidget() : form.NameEdit, &press);
    // A key that closes nothing would leave the modal loop running for good. No button of this
    // form gives 99, so it cannot be mistaken for one of theirs.
    if (form.isVisible()) form.SetModalResult(99);
  });
  return form.ShowModal();
}

TEST(TScButtonWidget, EnterAndEscapeThroughTheFormEndTheModalForm) {
  EXPECT_EQ(RunWithKey(Qt::Key_Return, Qt::NoModifier), 1);
  EXPECT_EQ(RunWithKey(Qt::Key_Escape, Qt::NoModifier), 2);
  EXPECT_EQ(RunWithKey(Qt::Key_Return, Qt::ControlModifier), 99);
  EXPECT_EQ(RunWithKey(Qt::Key_Escape, Qt::ShiftModifier), 99);
  // A click ends it with the button's result too.
  TAskForm form;
  dialogseam::ScopedFormAnswerer show([](QWidget&) { return std::nullopt; });
  QTimer::singleShot(0, &form, [&] {
    RunAutomationCommand(*form.CancelButton, "click", {});
    if (form.isVisible()) form.SetModalResult(99);
  });
  EXPECT_EQ(form.ShowModal(), 2);
}

TEST(TScButtonWidget, GroupedSiblingsAndThePaintedWidget) {
  QWidget parent;
  TScButtonWidget a(&parent, "AllButton"), b(&parent, "FaultyButton");
  // Latching needs a group other than 0, and the two find each other as children of one parent: b
  // going down lets a up.
  a.PushButton()->SetGroupIndex(1);
  b.PushButton()->SetGroupIndex(1);
  RunAutomationCommand(a, "click", {});
  EXPECT_EQ(RunAutomationCommand(a, "get", {"down"}).text, "1");
  RunAutomationCommand(b, "click", {});
  EXPECT_EQ(RunAutomationCommand(a, "get", {"down"}).text, "0");
  EXPECT_EQ(RunAutomationCommand(b, "get", {"down"}).text, "1");
  // Disabling the widget has to reach the button's own state, and a click command then reports
  // failure.
  a.setEnabled(false);
  EXPECT_FALSE(a.State().Enabled());
  EXPECT_FALSE(RunAutomationCommand(a, "click", {}).ok);
  TScMenuButtonWidget menu(&parent, "PrintButton");
  menu.State().SetCaption("Print");
  EXPECT_EQ(menu.width(), 110);
  EXPECT_FALSE(menu.grab().isNull());
}

// A held control takes no press and no key, and keeps the focus it had: a
// hold moves nothing, so no other control's exit fires because of it. A
// disabled button still gives the focus on. Released, each acts again.
TEST(TScButtonWidget, AHeldButtonKeepsTheFocusAndTakesNoPressOrKey) {
  QWidget window;
  auto* push = new TScButtonWidget(&window, "PushButton");
  // Created right after the push button, the edit follows it in the tab order, which is where the
  // focus goes at the end.
  auto* next = new QLineEdit(&window);
  auto* menu = new TScMenuButtonWidget(&window, "MenuButton");
  push->setGeometry(0, 0, 75, 25);
  next->setGeometry(0, 30, 75, 25);
  menu->setGeometry(0, 60, 110, 25);
  int clicks = 0, dropped = 0;
  push->State().OnClick = [&](QObject*) { ++clicks; };
  QMenu items;
  items.addAction(QStringLiteral("Yes"));
  menu->MenuButton().SetDropDownMenu(&items);
  // The counter stands in for a real popup, which would wait for the user.
  menu->MenuButton().ShowMenu = [&](TScMenuButton&) { ++dropped; };
  window.show();
  QApplication::setActiveWindow(&window);
  push->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(push->hasFocus());
  // Key 0 means the left mouse button, and type is then a mouse event type.
  auto send = [](QWidget* w, QEvent::Type type, int key) {
    if (key == 0) {
      QMouseEvent e(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    } else {
      QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
      QApplication::sendEvent(w, &e);
    }
  };
  // The same round is sent during the hold and after it. The second round's counts show that these
  // events do reach the buttons, so the zeros of the first come from the hold.
  auto pressAll = [&] {
    for (int key : {0, static_cast<int>(Qt::Key_Space)}) {
      send(push, key ? QEvent::KeyPress : QEvent::MouseButtonPress, key);
      send(push, key ? QEvent::KeyRelease : QEvent::MouseButtonRelease, key);
    }
    send(menu, QEvent::MouseButtonPress, 0);
    send(menu, QEvent::MouseButtonRelease, 0);
    send(menu, QEvent::KeyPress, Qt::Key_F4);
  };

  HoldCommand(*push, true);
  HoldCommand(*menu, true);
  EXPECT_TRUE(push->hasFocus()) << "the hold moved the focus on";
  pressAll();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(dropped, 0) << "a held menu button dropped its menu";
  HoldCommand(*push, false);
  HoldCommand(*menu, false);
  pressAll();
  EXPECT_EQ(clicks, 2) << "a click and a space";
  EXPECT_EQ(dropped, 2) << "a click and F4";
  // Disabling moves the focus on only from the widget that has it, so the button must hold it
  // first.
  push->setFocus();
  QApplication::processEvents();
  push->setEnabled(false);
  EXPECT_TRUE(next->hasFocus()) << "a disabled button gives the focus on";
}

}  // namespace
}  // namespace vandrel
