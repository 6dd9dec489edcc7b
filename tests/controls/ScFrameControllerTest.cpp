/*
 * Checks that a frame controller keeps its linked controls in step with its model. A control that
 * logs property writes by name shows what was pushed and in which order; the tests usually link
 * it, clear the log, change the controller and compare. Linking and the end of an update batch
 * push the full set, while single setters push only what they changed, subject to each control's
 * filter. A control that implements the update interface gets a plain call instead of property
 * writes. The last tests cover links that end when either side is destroyed, and property names
 * kept for older forms.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ScFrameController.h"
#include "controls/ScRegIniFile.h"

namespace vandrel {
namespace {

// An edit-like control: every property write is logged by name.
class LoggingControl : public TScFramedControl {
 public:
  // Linking itself writes the whole set, so tests that look at later changes clear this first.
  std::vector<std::string> log;
  std::vector<TScFrameControllerPropertyConnection> missing;  // properties it lacks

  // The controller asks this before it writes a member, so a listed property is skipped and leaves
  // no log entry.
  bool HasFrameProperty(TScFrameControllerPropertyConnection m) const override {
    return std::find(missing.begin(), missing.end(), m) == missing.end();
  }
  void SetColor(TColor v) override {
    Log("Color", [&] { TScFramedControl::SetColor(v); });
  }
  void SetFocusColor(TColor v) override {
    Log("FocusColor", [&] { TScFramedControl::SetFocusColor(v); });
  }
  void SetDisabledColor(TColor v) override {
    Log("DisabledColor", [&] { TScFramedControl::SetDisabledColor(v); });
  }
  void SetReadOnlyColor(TColor v) override {
    Log("ReadOnlyColor", [&] { TScFramedControl::SetReadOnlyColor(v); });
  }
  void SetReadOnlyColorOnFocus(bool v) override {
    Log("ReadOnlyColorOnFocus", [&] { TScFramedControl::SetReadOnlyColorOnFocus(v); });
  }
  void SetParentColor(bool v) override {
    Log("ParentColor", [&] { TScFramedControl::SetParentColor(v); });
  }
  void SetFlatButtonColor(TColor v) override {
    Log("FlatButtonColor", [&] { TScFramedControl::SetFlatButtonColor(v); });
  }
  void SetFlatButtons(bool v) override {
    Log("FlatButtons", [&] { TScFramedControl::SetFlatButtons(v); });
  }
  void SetFrameColor(TColor v) override {
    Log("FrameColor", [&] { TScFramedControl::SetFrameColor(v); });
  }
  void SetFrameHotColor(TColor v) override {
    Log("FrameHotColor", [&] { TScFramedControl::SetFrameHotColor(v); });
  }
  void SetFrameHotTrack(bool v) override {
    Log("FrameHotTrack", [&] { TScFramedControl::SetFrameHotTrack(v); });
  }
  void SetFrameHotStyle(TFrameStyle v) override {
    Log("FrameHotStyle", [&] { TScFramedControl::SetFrameHotStyle(v); });
  }
  void SetFrameSides(TSides v) override {
    Log("FrameSides", [&] { TScFramedControl::SetFrameSides(v); });
  }
  void SetFrameStyle(TFrameStyle v) override {
    Log("FrameStyle", [&] { TScFramedControl::SetFrameStyle(v); });
  }
  void SetFrameVisible(bool v) override {
    Log("FrameVisible", [&] { TScFramedControl::SetFrameVisible(v); });
  }
  void SetFramingPreference(TFramingPreference v) override {
    Log("FramingPreference", [&] { TScFramedControl::SetFramingPreference(v); });
  }

 private:
  // Logs before running the base setter, so a write that the base setter caused in turn would
  // appear after its cause. The base setter still runs, which is why Frame() shows the pushed
  // values.
  template <typename F>
  void Log(const char* name, F set) {
    log.push_back(name);
    set();
  }
};

// A painted control: it reads the controller itself.
class SelfUpdatingControl : public LoggingControl, public IFrameControllerUpdate {
 public:
  int applied = 0;
  // Writes no property, so the inherited log stays empty as long as the controller uses this call
  // alone.
  void ApplyFrameController() override { ++applied; }
};

using Names = std::vector<std::string>;
// Comparisons with this list check the order as well as the names. Color must stay at index 1,
// because SpecialSetters erases that position to get the list without it.
const Names kFullPush = {"ParentColor",          "Color",         "DisabledColor",   "ReadOnlyColor",
                         "ReadOnlyColorOnFocus", "FocusColor",    "FlatButtonColor", "FlatButtons",
                         "FrameColor",           "FrameHotColor", "FrameHotTrack",   "FrameHotStyle",
                         "FrameSides",           "FrameStyle",    "FrameVisible",    "FramingPreference"};

TEST(ScFrameControllerTest, LinkingPushesTheWholeModelOnce) {
  TScFrameController controller;
  LoggingControl control;
  // Set before the link exists, so the value can reach the control only through the push made on
  // linking.
  controller.SetFrameColor(0x123456);
  control.SetFrameController(&controller);
  EXPECT_EQ(control.log, kFullPush);
  EXPECT_EQ(control.Frame().FrameColor, 0x123456u);
  controller.AddControl(&control);  // already listed: neither added nor pushed
  EXPECT_EQ(control.log.size(), kFullPush.size());
  ASSERT_NE(controller.Controls(), nullptr);
  EXPECT_EQ(controller.Controls()->size(), 1u);
  // Unlinking the last control frees the list; linking again makes a new one.
  control.SetFrameController(nullptr);
  EXPECT_EQ(controller.Controls(), nullptr);
  controller.RemoveControl(&control);  // absent: nothing happens
  control.SetFrameController(&controller);
  EXPECT_EQ(controller.Controls()->size(), 1u);
}

TEST(ScFrameControllerTest, SettersPushOnlyTheirMemberThroughTheFilter) {
  TScFrameController controller;
  LoggingControl all, colourOnly, lacking;
  // The filter has one bit per member, at the position given by the enum value. With only the
  // fcpColor bit set, the FrameColor change below is held back and the Color change gets through.
  colourOnly.SetFrameControllerNotifications(1u << fcpColor);
  lacking.missing = {fcpFrameColor};
  for (LoggingControl* c : {&all, &colourOnly, &lacking}) {
    c->SetFrameController(&controller);
    c->log.clear();
  }
  controller.SetFrameColor(0x00FF00);
  controller.SetFrameColor(0x00FF00);  // unchanged: no push
  EXPECT_EQ(all.log, Names{"FrameColor"});
  EXPECT_TRUE(colourOnly.log.empty());
  EXPECT_TRUE(lacking.log.empty());
  // The controller's model has already moved to 0x00FF00, but the filtered control still holds its
  // default.
  EXPECT_EQ(colourOnly.Frame().FrameColor, clBtnShadow);
  controller.SetColor(0x0000FF);
  EXPECT_EQ(colourOnly.log, Names{"Color"});
  EXPECT_EQ(colourOnly.Frame().Color, 0x0000FFu);
  // Only bits 0 to 15 count.
  LoggingControl high;
  // 0x10000 is bit 16, the first one past the sixteen members, so nothing remains after masking.
  high.SetFrameControllerNotifications(0x10000);
  // The control is not linked here; the controller can read its filter all the same.
  EXPECT_EQ(controller.GetControlNotifications(&high), 0);
}

TEST(ScFrameControllerTest, SpecialSetters) {
  TScFrameController controller;
  LoggingControl c;
  c.SetFrameController(&controller);

  // The steps share one controller and build on each other, so their order matters. Turning hot
  // tracking on pushes FrameVisible because it was still off; turning it off again leaves
  // FrameVisible on, so only one name is pushed.
  struct Step {
    const char* what;
    std::function<void()> change;
    Names pushed;
  } steps[] = {
      {"ParentColor on", [&] { controller.SetParentColor(true); }, {"ParentColor"}},
      {"ParentColor off", [&] { controller.SetParentColor(false); }, {"ParentColor", "Color"}},
      // FocusColor equals Color: it moves along, but only Color is pushed.
      {"Color", [&] { controller.SetColor(0x00FFFF); }, {"Color"}},
      {"HotTrack on", [&] { controller.SetFrameHotTrack(true); }, {"FrameVisible", "FrameHotTrack"}},
      {"HotTrack off", [&] { controller.SetFrameHotTrack(false); }, {"FrameHotTrack"}},
  };
  for (const Step& s : steps) {
    c.log.clear();
    s.change();
    EXPECT_EQ(c.log, s.pushed) << s.what;
  }
  // The model's FocusColor followed Color to 0x00FFFF, while the control keeps clWindow because
  // that member was not pushed. The two differ until a push that includes FocusColor.
  EXPECT_EQ(controller.Model().FocusColor, 0x00FFFFu);
  EXPECT_EQ(c.Frame().FocusColor, clWindow);
  EXPECT_TRUE(controller.Model().FrameVisible);

  // A full push with ParentColor set leaves the controls' Color alone.
  controller.SetParentColor(true);
  // SetParentColor has just pushed its own member; that entry must go, so that the log holds the
  // full push alone.
  c.log.clear();
  controller.UpdateAllControls();
  Names withoutColor = kFullPush;
  withoutColor.erase(withoutColor.begin() + 1);
  EXPECT_EQ(c.log, withoutColor);
  // Setting Color clears ParentColor without pushing it.
  c.log.clear();
  controller.SetColor(0x0000FF);
  EXPECT_FALSE(controller.Model().ParentColor);
  EXPECT_EQ(c.log, Names{"Color"});
}

TEST(ScFrameControllerTest, HotTrackMakesAllSidesUnlessLoading) {
  TScFrameController controller;
  controller.SetFrameSides(sdLeft);
  controller.SetFrameHotTrack(true);
  EXPECT_EQ(controller.Model().FrameSides, kAllSides);
  TScFrameController loading;
  loading.BeginLoading();
  loading.SetFrameSides(sdLeft);
  loading.SetFrameHotTrack(true);
  // While loading, the sides already set are kept, so hot tracking does not widen them to all
  // four. FrameVisible is still switched on.
  EXPECT_EQ(loading.Model().FrameSides, sdLeft);
  EXPECT_TRUE(loading.Model().FrameVisible);
}

TEST(ScFrameControllerTest, UpdatesNestAndEndWithOneFullPush) {
  TScFrameController controller;
  LoggingControl a, b;
  a.SetFrameController(&controller);
  b.SetFrameController(&controller);
  a.log.clear();
  b.log.clear();
  controller.BeginUpdate();
  controller.BeginUpdate();
  controller.SetFrameColor(1);
  controller.SetFrameStyle(fsLowered);
  controller.SetFlatButtons(false);
  // Two BeginUpdate calls need two EndUpdate calls. This one only closes the inner level; the
  // outer one then replaces the three separate changes by a single push of all sixteen members.
  controller.EndUpdate();
  EXPECT_TRUE(a.log.empty());
  controller.EndUpdate();
  EXPECT_EQ(a.log, kFullPush);
  EXPECT_EQ(b.log, kFullPush);
  EXPECT_EQ(a.Frame().FrameStyle, fsLowered);

  // Assign copies the sixteen members in one update.
  TScFrameController other;
  other.SetFocusColor(0xABCDEF);
  other.SetFrameHotStyle(fsRaised);
  other.SetParentColor(true);
  a.log.clear();
  controller.Assign(other);
  EXPECT_EQ(a.log.size(), kFullPush.size() - 1);  // ParentColor is set: no Color
  EXPECT_EQ(a.Frame().FocusColor, 0xABCDEFu);
  EXPECT_EQ(a.Frame().FrameHotStyle, fsRaised);
  // The FrameColor of 1 set earlier is overwritten too: Assign also copies members that the source
  // has left at their defaults.
  EXPECT_EQ(controller.Model().FrameColor, clBtnShadow);
}

TEST(ScFrameControllerTest, SelfUpdatingControlsGetOneCallPerChange) {
  TScFrameController controller;
  SelfUpdatingControl border;
  border.SetFrameController(&controller);
  EXPECT_EQ(border.applied, 1);
  controller.SetFrameColor(5);
  controller.SetColor(6);
  controller.SetFrameHotTrack(true);  // two members change: two calls
  // One call for linking, one each for FrameColor and Color, and two for hot tracking: 1 + 1 + 1 +
  // 2 = 5. Loaded then adds a single call for the whole model.
  EXPECT_EQ(border.applied, 5);
  EXPECT_TRUE(border.log.empty());
  controller.Loaded();
  EXPECT_EQ(border.applied, 6);
}

TEST(ScFrameControllerTest, LinksEndWithEitherSide) {
  // Held by pointer so that the controller can be destroyed before the control that is linked to
  // it.
  auto controller = std::make_unique<TScFrameController>();
  LoggingControl survivor;
  survivor.SetFrameController(controller.get());
  {
    // Leaving this scope destroys the control, which must take itself off the controller's list;
    // otherwise the list would keep a dangling pointer.
    LoggingControl gone;
    gone.SetFrameController(controller.get());
    EXPECT_EQ(controller->Controls()->size(), 2u);
  }
  EXPECT_EQ(controller->Controls()->size(), 1u);
  controller.reset();
  // The controller's destructor clears the link in the surviving control, which would otherwise
  // point to a destroyed object.
  EXPECT_EQ(survivor.FrameController(), nullptr);

  TScFrameController c;
  {
    // The same rule holds for the ini file: it goes first, and the controller's pointer to it
    // becomes null.
    TScRegIniFile ini;
    c.SetRegIniFile(&ini);
    EXPECT_EQ(c.RegIniFile(), &ini);
  }
  EXPECT_EQ(c.RegIniFile(), nullptr);
}

TEST(ScFrameControllerTest, RetiredPropertiesOfOlderForms) {
  TScFrameController c;
  c.BeginLoading();
  // The return value tells whether the name was recognised as a retired property, so the unknown
  // name "Colour" below gives false.
  EXPECT_TRUE(c.ReadRetiredProperty("FrameFlat", "True"));
  EXPECT_TRUE(c.ReadRetiredProperty("FrameFlatStyle", "fsRaised"));
  c.Loaded();
  EXPECT_TRUE(c.Model().FrameHotTrack);
  // The stored fsRaised is translated, not copied: after Loaded, FrameStyle is fsStatus and
  // FrameHotStyle is fsLowered.
  EXPECT_EQ(c.Model().FrameStyle, fsStatus);
  EXPECT_EQ(c.Model().FrameHotStyle, fsLowered);
  // Read after Loaded, this one takes effect at once.
  EXPECT_TRUE(c.ReadRetiredProperty("FrameFocusStyle", "fsBump"));
  EXPECT_EQ(c.Model().FrameHotStyle, fsBump);
  EXPECT_FALSE(c.ReadRetiredProperty("Colour", "clRed"));
  TScFrameController off;
  off.ReadRetiredProperty("FrameFlat", "False");
  EXPECT_FALSE(off.Model().FrameHotTrack);
  EXPECT_EQ(off.Model().FrameStyle, fsFlat);
}

}  // namespace
}  // namespace vandrel
