/*
 * Checks the date-time picker's state object without a widget: format translation, button and edit
 * geometry, drop-down sizing and the choice of colours. Requests meant for the window go to
 * callbacks that record them, and CreateWnd and DestroyWnd play the window's coming and going.
 * Formats and colours set while there is no window must be kept and sent at the next creation.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include "controls/ScDateTimePicker.h"
#include "tests/controls/ControlTestSupport.h"

namespace vandrel {
namespace {

TEST(TScCustomDateTimePicker, FormatsTranslateTheAmPmMarkerAndDefaultToTheLocale) {
  TScCustomDateTimePicker picker;
  picker.SetLocaleSettings(test::PinnedLocaleSettings());
  picker.SetDateTime(QDateTime(QDate(2024, 4, 10), QTime(21, 5, 7)));
  EXPECT_EQ(picker.DisplayFormat(), "d/M/yyyy");
  EXPECT_EQ(picker.Text(), "10/4/2024");
  picker.SetKind(dtkTime);
  EXPECT_EQ(picker.DisplayFormat(), "h:mm:ss");
  EXPECT_EQ(picker.Text(), "21:05:07");
  struct Case {
    const char* format;
    const char* display;
    const char* text;
  };
  // A t outside quotes becomes Qt's AM/PM marker; the t in the quoted 'at' must stay a letter.
  const Case cases[] = {
      {"HH:mm", "HH:mm", "21:05"},
      {"hh:mm tt", "hh:mm AP", "09:05 PM"},
      {"h:mm t", "h:mm A", "9:05 PM"},  // one letter is not kept: Qt writes the whole marker
      {"'at' HH:mm", "'at' HH:mm", "at 21:05"},
      {"dd/MM/yyyy", "dd/MM/yyyy", "10/04/2024"},
  };
  for (const Case& c : cases) {
    picker.SetFormat(c.format);
    EXPECT_EQ(picker.DisplayFormat(), c.display) << c.format;
    EXPECT_EQ(picker.Text(), c.text) << c.format;
  }
}

TEST(TScCustomDateTimePicker, TimeModeNeverDropsDownAndHasNoButton) {
  TScCustomDateTimePicker picker;
  picker.SetSize(186, 21);
  EXPECT_TRUE(picker.CanDropDown());
  // Of 186 pixels the button takes 165 to 184, and the edit area ends where the button begins.
  // Without a button the edit runs on to 184.
  EXPECT_EQ(picker.ButtonRect(), (Rect{186 - 17 - 4, 0, 184, 19}));
  EXPECT_EQ(picker.EditRect().right, 186 - 17 - 4);
  picker.SetKind(dtkTime);
  EXPECT_FALSE(picker.CanDropDown());
  EXPECT_TRUE(picker.ButtonRect().IsEmpty());
  EXPECT_EQ(picker.EditRect(), (Rect{2, 2, 184, 19}));
  picker.SetKind(dtkDate);
  picker.SetDateMode(dmUpDown);
  EXPECT_FALSE(picker.CanDropDown());
}

TEST(TScCustomDateTimePicker, TheFormatAndTheColoursSurviveANewWindow) {
  TScCustomDateTimePicker picker;
  std::vector<std::pair<int, TColor>> sent;
  QString applied;
  picker.SendCalColorRequest = [&](int index, TColor color) { sent.emplace_back(index, color); };
  picker.ApplyFormatRequest = [&](const QString& format) { applied = format; };
  // Without a window nothing is sent; creating it sends all six.
  picker.CalColors().SetTitleBackColor(clRed);
  EXPECT_TRUE(sent.empty());
  picker.CreateWnd();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[2], std::make_pair(2, clRed));
  EXPECT_EQ(sent[5], std::make_pair(5, TColor{0x808080}));
  sent.clear();
  // With a window up, a change sends just its own colour.
  picker.CalColors().SetTextColor(clBlack);
  EXPECT_EQ(sent, (std::vector<std::pair<int, TColor>>{{1, clBlack}}));
  picker.SetFormat("HH:mm");
  EXPECT_EQ(applied, "HH:mm");
  // Destroyed and made again: the format comes back, the colours go again.
  picker.DestroyWnd();
  // Both records are emptied so that what turns up below can come only from the steps that follow.
  applied.clear();
  sent.clear();
  picker.CalColors().SetBackColor(clSilver);
  EXPECT_TRUE(sent.empty());
  picker.CreateWnd();
  EXPECT_EQ(applied, "HH:mm");
  EXPECT_EQ(picker.Format(), "HH:mm");
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[0], std::make_pair(0, clSilver));
  // Assign copies all six; out-of-range indices read as clNone.
  TScMonthCalColors other;
  other.SetMonthBackColor(clWhite);
  picker.SetCalColors(other);
  EXPECT_EQ(picker.CalColors().MonthBackColor(), clWhite);
  EXPECT_EQ(picker.CalColors().TitleBackColor(), other.TitleBackColor());
  EXPECT_EQ(picker.CalColors().GetColor(6), clNone);
}

TEST(TScCustomDateTimePicker, DropDownGridAndWeekNumberWidth) {
  TScCustomDateTimePicker picker;
  // Each month gets 4 more than its own width: 150 + 4 = 154, and 2 x 154 = 308 for two columns.
  // Rows add nothing, so 2 x 160 = 320. Week numbers add their 25 to each month, which makes 179
  // each and 358 together.
  EXPECT_EQ(picker.DropDownSize({150, 160}, 25), (Size{154, 160}));
  picker.SetDropColumns(2);
  picker.SetDropRows(2);
  EXPECT_EQ(picker.DropDownSize({150, 160}, 25), (Size{308, 320}));
  picker.SetShowWeekNumbers(true);
  EXPECT_EQ(picker.DropDownMonthSize({150, 160}, 25), (Size{179, 160}));
  EXPECT_EQ(picker.DropDownSize({150, 160}, 25), (Size{358, 320}));
  // Counts out of range are pulled to the nearest limit, 9 to 4 and 0 to 1, without an error.
  picker.SetDropColumns(9);
  picker.SetDropRows(0);
  EXPECT_EQ(picker.DropColumns(), 4);
  EXPECT_EQ(picker.DropRows(), 1);
  // The first day: set, or the locale's.
  TScLocaleSettings settings = test::PinnedLocaleSettings();
  settings.firstDayOfWeek = 6;
  picker.SetLocaleSettings(settings);
  EXPECT_EQ(picker.DropDownFirstDay(), 6);
  // Wednesday reads as 2, so days count from Monday as 0, and a day set here wins over the
  // locale's.
  picker.SetFirstDayOfWeek(dowWednesday);
  EXPECT_EQ(picker.DropDownFirstDay(), 2);
}

TEST(TScCustomDateTimePicker, ColoursFollowTheState) {
  TScCustomDateTimePicker picker;
  picker.SetColor(clInfoBk);
  picker.SetFocusColor(clWhite);
  picker.SetDisabledColor(clSilver);
  EXPECT_EQ(picker.Color(), clInfoBk);
  // The three colours are kept side by side and Color() picks one by state, so the normal one
  // returns once the picker is enabled again.
  picker.Enter();
  EXPECT_EQ(picker.Color(), clWhite);
  picker.Exit();
  picker.SetEnabled(false);
  EXPECT_EQ(picker.Color(), clSilver);
  picker.SetEnabled(true);
  EXPECT_EQ(picker.Color(), clInfoBk);
  // While the months are down the hot state does not change.
  picker.SetDroppedDown(true);
  picker.MouseEnter();
  EXPECT_FALSE(picker.MouseOver());
  picker.SetDroppedDown(false);
  picker.MouseEnter();
  EXPECT_TRUE(picker.MouseOver());
}

}  // namespace
}  // namespace vandrel
