#include <gtest/gtest.h>

#include "controls/ScDialogButtons.h"

namespace vandrel {
namespace {

QRect At(TScDialogButtons& bar, TScDialogButtons::Index i) { return bar.ButtonWidget(i).geometry(); }

TEST(TScDialogButtons, RowAndColumnLayoutWithTheirFigures) {
  TScDialogButtons bar(nullptr, "DialogButtons");
  EXPECT_EQ(bar.height(), 36);
  EXPECT_EQ(bar.Align(), alBottom);
  bar.resize(408, 36);
  bar.show();  // a hidden widget hears of its size when shown
  EXPECT_EQ(At(bar, bar.kCancel), QRect(325, 6, 75, 25));
  EXPECT_EQ(At(bar, bar.kOk), QRect(242, 6, 75, 25));
  EXPECT_TRUE(bar.ButtonWidget(bar.kHelp).isHidden());
  EXPECT_EQ(bar.Caption(bar.kOk), "OK");
  EXPECT_EQ(bar.Caption(bar.kHelp), "&Help");
  // Help moves OK and Cancel 83 pixels left and sits at 325.
  bar.SetShowButton(bar.kHelp, true);
  EXPECT_EQ(At(bar, bar.kHelp).left(), 325);
  EXPECT_EQ(At(bar, bar.kCancel).left(), 325 - 83);
  EXPECT_EQ(At(bar, bar.kOk).left(), 242 - 83);
  bar.SetShowButton(bar.kHelp, false);
  // Without Cancel, OK answers Escape.
  EXPECT_FALSE(bar.Button(bar.kOk).Cancel());
  bar.SetShowButton(bar.kCancel, false);
  EXPECT_TRUE(bar.Button(bar.kOk).Cancel());
  EXPECT_EQ(At(bar, bar.kOk).left(), 408 - 83);
  bar.SetShowButton(bar.kCancel, true);
  EXPECT_FALSE(bar.Button(bar.kOk).Cancel());
  // Aligned left: 87 wide, buttons stacked at 8 and 41.
  bar.SetAlign(alLeft);
  EXPECT_EQ(bar.width(), 87);
  EXPECT_EQ(At(bar, bar.kOk), QRect(6, 8, 75, 25));
  EXPECT_EQ(At(bar, bar.kCancel), QRect(6, 41, 75, 25));
  // Scaled by 120 %: height 30, widths 90.
  bar.SetAlign(alBottom);
  bar.ChangeScale(6, 5);
  EXPECT_EQ(bar.ButtonHeight(), 30);
  EXPECT_EQ(bar.ButtonWidth(bar.kOk), 90);
  EXPECT_EQ(At(bar, bar.kOk).size(), QSize(90, 30));
  EXPECT_EQ(bar.height(), 41);
}

TEST(TScDialogButtons, SharedLookAndClickEvents) {
  TScDialogButtons bar(nullptr, "FolderButtons");
  bar.SetButtonColor(clSilver);
  bar.Button(bar.kCancel).SetColor(clWhite);
  EXPECT_EQ(bar.ButtonColor(), clSilver);  // read from OK
  EXPECT_EQ(bar.Button(bar.kHelp).GetColor(), clSilver);
  QObject* sender = nullptr;
  int clicks = 0;
  bar.OnClickHelp = [&](QObject* s) {
    sender = s;
    ++clicks;
  };
  bar.SetShowButton(bar.kHelp, true);
  RunAutomationCommand(bar.ButtonWidget(bar.kHelp), "click", {});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sender, &bar);
  bar.SetShowGlyphs(true);
  EXPECT_EQ(bar.Button(bar.kOk).NumGlyphs(), 2);
  bar.SetShowDivider(true);
  EXPECT_FALSE(bar.grab().isNull());
  // The row layout on its own: right to left mirrors OK and Cancel, Help at 8.
  DialogButtonsLayout l;
  l.width = 408;
  l.visible = {true, true, true};
  l.rightToLeft = true;
  const auto r = ArrangeDialogButtons(l);
  EXPECT_EQ(r[2].left, 8);
  EXPECT_EQ(r[1].left, 408 - (325 - 83) - 75);
  // Nothing visible and no width: empty rectangles, no fault.
  l.visible = {false, false, false};
  l.width = 0;
  for (const Rect& rect : ArrangeDialogButtons(l)) EXPECT_TRUE(rect.IsEmpty());
}

}  // namespace
}  // namespace vandrel
