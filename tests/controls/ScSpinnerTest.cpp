/*
 * Drives a spinner control through mouse, key, wheel and setter calls and checks the values and
 * events that come out. The mouse tests run on a clock moved by hand: OnChange logs the elapsed
 * milliseconds with the new value, so one list comparison checks both the moment and the size of
 * each step. The later tests need no timers and look at clamping, vetoes, key steps and the
 * displayed text. State carries on from step to step within a test, so expected values build on
 * the ones before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScSpinner.h"
#include "platform/os/Clock.h"

namespace vandrel {
namespace {

// A spinner whose steps are logged with the stepped clock's time.
struct Spinner {
  // Members are built in this order and destroyed in reverse: the timers need the clock, and the
  // spinner goes before both.
  ManualClock clock;
  ScSteppedTimers timers{clock};
  TScSpinner spinner;
  std::vector<std::string> log;
  Spinner() {
    // Max is raised before the handler is attached, so this setup call can't reach the log.
    spinner.SetMax(1000);
    spinner.OnChange = [this](QObject*) {
      log.push_back(std::to_string(timers.Elapsed()) + ":" + std::to_string(spinner.Value()));
    };
  }
  // Centres of the two buttons of the default 85 x 21 control.
  static constexpr int kPlusX = 75, kMinusX = 8, kMiddleX = 42, kY = 10;
};

TEST(TScSpinnerTest, ClickStepsOnTheReleaseAndHoldingRepeats) {
  Spinner s;
  s.spinner.MouseDown(true, Spinner::kPlusX, Spinner::kY);
  s.timers.Advance(50);
  s.spinner.MouseUp(true, Spinner::kPlusX, Spinner::kY);
  // 50 ms is shorter than the 400 ms before the first repeat, so the release alone steps, from 0
  // to 1.
  EXPECT_EQ(s.log, (std::vector<std::string>{"50:1"}));

  s.log.clear();
  // Elapsed runs on from the first click, so the expected times below are offset by start, here
  // 50.
  const int start = static_cast<int>(s.timers.Elapsed());
  s.spinner.MouseDown(true, Spinner::kPlusX, Spinner::kY);
  s.timers.Advance(1000);
  s.spinner.MouseUp(true, Spinner::kPlusX, Spinner::kY);
  std::vector<std::string> expected;
  int value = 1;
  // Repeats fall at 400, 500 and so on up to 1000: seven steps, "450:2" to "1050:8". The release
  // at that same moment adds "1050:9".
  for (int t = 400; t <= 1000; t += 100) expected.push_back(std::to_string(start + t) + ":" + std::to_string(++value));
  expected.push_back(std::to_string(start + 1000) + ":" + std::to_string(++value));  // the release
  EXPECT_EQ(s.log, expected);
  EXPECT_EQ(s.timers.ActiveCount(), 0);
}

TEST(TScSpinnerTest, RepeatPausesOffTheButtonsAndFollowsTheButtonUnderTheMouse) {
  Spinner s;
  s.spinner.SetValue(50);
  // SetValue raises OnChange too, so its entry is dropped before the timed part.
  s.log.clear();
  s.spinner.MouseDown(true, Spinner::kPlusX, Spinner::kY);
  s.timers.Advance(400);  // 51
  s.spinner.MouseMove(Spinner::kMiddleX, Spinner::kY);
  s.timers.Advance(300);  // paused
  s.spinner.MouseMove(Spinner::kMinusX, Spinner::kY);
  // The beat keeps its 100 ms grid through the pause: 700 ms have passed, so the next steps fall
  // at 800 and 900.
  s.timers.Advance(200);                                    // 50, 49
  s.spinner.MouseUp(true, Spinner::kMiddleX, Spinner::kY);  // released off the buttons
  EXPECT_EQ(s.log, (std::vector<std::string>{"400:51", "800:50", "900:49"}));
  EXPECT_FALSE(s.spinner.PlusDown());
}

TEST(TScSpinnerTest, RangeVetoAndEvents) {
  struct Case {
    const char* name;
    int min, max;
    bool checkRange;
    int set, expected;
  };
  // Equal bounds mean no range at all unless checking is switched on: 77 stays 77 with 0 and 0,
  // but becomes 0 when checked.
  const std::vector<Case> cases = {
      {"in range", 0, 100, false, 50, 50},
      {"above", 0, 100, false, 150, 100},
      {"below", 0, 100, false, -5, 0},
      {"equal bounds unchecked", 0, 0, false, 77, 77},
      {"equal bounds checked", 0, 0, true, 77, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScSpinner spinner;
    spinner.SetMin(c.min);
    spinner.SetMax(c.max);
    spinner.SetCheckRange(c.checkRange);
    spinner.SetValue(c.set);
    EXPECT_EQ(spinner.Value(), c.expected);
  }

  TScSpinner spinner;
  int changing = 0, changes = 0, increments = 0;
  bool allow = true;
  // The last argument carries the veto back, so changing counts requests while changes counts
  // accepted ones.
  spinner.OnChanging = [&](QObject*, int, bool& a) {
    ++changing;
    a = allow;
  };
  spinner.OnChange = [&](QObject*) { ++changes; };
  spinner.OnIncrement = [&](QObject*, int amount) { increments += amount; };
  spinner.SetValue(100);
  // The counts below still come from SetValue(100) alone, which raised one OnChanging and one
  // OnChange but no OnIncrement.
  spinner.IncValue(1);  // at Max: nothing at all
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(increments, 0);
  allow = false;
  spinner.DecValue(10);
  EXPECT_EQ(spinner.Value(), 100);
  EXPECT_EQ(changes, 1);

  // Min above Max pulls Max along; equal bounds then leave the value alone.
  TScSpinner bounds;
  bounds.SetMin(150);
  EXPECT_EQ(bounds.Max(), 150);
  EXPECT_EQ(bounds.Value(), 0);
}

TEST(TScSpinnerTest, KeysWheelHexAndImages) {
  TScSpinner spinner;
  spinner.SetValue(50);
  struct Step {
    int key;
    Qt::KeyboardModifiers shift;
    int expected;
  };
  // The steps share one spinner. Arrows move by 1 and page keys by 10; plus and minus are tested
  // with the keypad modifier, and a plain plus leaves 50 as it is.
  const std::vector<Step> steps = {{Qt::Key_Up, Qt::NoModifier, 51},       {Qt::Key_Right, Qt::NoModifier, 52},
                                   {Qt::Key_PageUp, Qt::NoModifier, 62},   {Qt::Key_PageDown, Qt::NoModifier, 52},
                                   {Qt::Key_Left, Qt::NoModifier, 51},     {Qt::Key_Down, Qt::NoModifier, 50},
                                   {Qt::Key_Plus, Qt::KeypadModifier, 51}, {Qt::Key_Minus, Qt::KeypadModifier, 50},
                                   {Qt::Key_Plus, Qt::NoModifier, 50}};
  for (const Step& s : steps) {
    spinner.KeyDown(s.key, s.shift);
    EXPECT_EQ(spinner.Value(), s.expected) << s.key;
  }
  EXPECT_TRUE(spinner.MouseWheel(false, true));
  EXPECT_EQ(spinner.Value(), 60);
  spinner.MouseWheel(true, false);
  EXPECT_EQ(spinner.Value(), 59);

  // 255 lies above the default Max of 100 and would be clamped, so Max goes up first.
  spinner.SetMax(1000);
  spinner.SetValue(255);
  spinner.SetShowHexValue(true);
  EXPECT_EQ(spinner.ValueText(), "$FF");
  spinner.AdaptToImages(24, 16);
  EXPECT_EQ(spinner.ButtonWidth(), 28);
  EXPECT_EQ(spinner.Height(), 21);

  int moved = 0;
  spinner.FocusNext = [&] { ++moved; };
  spinner.SetTabOnEnter(true);
  char32_t key = U'\r';
  EXPECT_FALSE(spinner.KeyPress(key));
  EXPECT_EQ(moved, 1);
}

}  // namespace
}  // namespace vandrel
