/*
 * Drives TScCustomTabControl, its tab data, its layout and its region cache through their public
 * calls, and checks the selection, the events and the geometry that result. A Tabs fixture owns a
 * fake host, a control and a log; the handlers it installs write each event to the log as a short
 * string, and Take hands the log over and empties it, so a test sees just what its last step
 * fired. Text is measured by a fixed rule, which lets expected rectangles be worked out by hand.
 * Changes to tab data are followed by TabsChanged and UpdateLayoutIfDirty where a test needs fresh
 * rectangles. The first group of tests covers how a tab gets selected, the second where tabs,
 * cards and hit areas lie.
 */
#include "controls/ScTabs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ScTabButtons.h"
#include "controls/ScTimer.h"
#include "platform/os/Clock.h"

namespace vandrel {
namespace {

// Text 6 pixels a character (7 in bold), 13 pixels a line: sizes are known.
Size FixedMeasure(const Font& font, const std::string& text) {
  // Counts characters rather than bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
  // skipped, so a two-byte letter adds 6 pixels, not 12. Line breaks are not treated here, so the
  // height stays 13 whatever the text holds.
  int chars = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++chars;
  return Size{chars * (font.weight >= 700 ? 7 : 6), 13};
}

// What the control asks of its widget, recorded.
class FakeHost : public TScTabControlHost {
 public:
  void Invalidate() override { ++invalidations; }
  bool TakeFocus() override {
    ++focusRequests;
    return focusGranted;
  }
  Point CursorPos() const override { return cursor; }
  void PopupTabMenu() override { ++menus; }
  int invalidations = 0;
  int focusRequests = 0;
  int menus = 0;
  // Set to false to play a window that refuses the focus; the request is still counted in
  // focusRequests.
  bool focusGranted = true;
  Point cursor{-1, -1};
};

// A control with fixed text sizes, its events written to a log.
struct Tabs {
  // Builds and lays out the control before the handlers are installed, so nothing that happens
  // during set-up reaches the log. The handlers capture this, so a Tabs has to stay at the address
  // where it was built.
  explicit Tabs(std::vector<std::string> captions, int width = 300, int height = 100) {
    control.SetTextMeasure(FixedMeasure);
    control.SetTabHost(&host);
    control.SetSize(width, height);
    for (const std::string& caption : captions) control.Tabs().Add().Caption = caption;
    control.TabsChanged();
    control.UpdateLayoutIfDirty();
    control.OnChanging = [this](int index, bool& allow) {
      log.push_back("changing " + std::to_string(index));
      // Refuses just the index held in refuse. The attempt is logged before the answer, so a
      // refused tab still leaves its "changing" entry.
      allow = refuse != index;
    };
    control.OnChange = [this] { log.push_back("change"); };
    control.OnPageChange = [this] { log.push_back("pagechange"); };
    control.OnTabClick = [this] { log.push_back("click"); };
  }
  // Detaches the host before the members are destroyed, so the control holds no pointer to it
  // while it is torn down.
  ~Tabs() { control.SetTabHost(nullptr); }
  // Brings the layout up to date first, because GetTabRect would otherwise describe the tabs as
  // they stood before the last change.
  Point Centre(int i) {
    control.UpdateLayoutIfDirty();
    const Rect r = control.GetTabRect(i);
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + 1};
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  FakeHost host;
  TScCustomTabControl control;
  std::vector<std::string> log;
  // The value -1 matches no tab index, so by default every change is allowed.
  int refuse = -1;
};

using Log = std::vector<std::string>;

// ---- Selection protocol ----

TEST(TScCustomTabControlTest, AnIndexOutOfRangeSelectsNothingAndRepaintsWithoutEvents) {
  Tabs t({"One", "Two", "Three"});
  // Starts from a real selection, so that the step to -1 is a true change: it must repaint, yet
  // call neither OnChanging nor OnChange.
  t.control.SetTabIndex(1);
  t.Take();
  const int before = t.host.invalidations;
  t.control.SetTabIndex(99);
  EXPECT_EQ(t.control.TabIndex(), -1);
  EXPECT_GT(t.host.invalidations, before);
  EXPECT_EQ(t.Take(), Log{});
  t.control.SetTabIndex(-5);
  EXPECT_EQ(t.control.TabIndex(), -1);
  EXPECT_EQ(t.Take(), Log{});
}

TEST(TScCustomTabControlTest, ADisabledOrHiddenTabIsRefusedByEveryRoadWithoutAsking) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "disabled");
    // The marked letters are O, T and h. Only the tab at index 1 answers to "t", since the third
    // caption marks its h, so a failed DialogChar below can be put down to the unusable tab alone.
    Tabs t({"&One", "&Two", "T&hree"});
    t.control.SetTabIndex(0);
    t.Take();
    if (hidden)
      t.control.Tabs()[1].Visible = false;
    else
      t.control.Tabs()[1].Enabled = false;
    t.control.TabsChanged();
    t.control.UpdateLayoutIfDirty();
    const Point where = t.Centre(1);

    t.control.SetTabIndex(1);  // code
    EXPECT_EQ(t.control.TabIndex(), 0);
    if (!hidden) {  // click (a hidden tab is never under the mouse)
      t.control.MouseDown(where, true);
      t.control.MouseUp(where, true);
      EXPECT_EQ(t.control.TabIndex(), 0);
    }
    EXPECT_FALSE(t.control.DialogChar(U't'));  // accelerator
    EXPECT_EQ(t.control.TabIndex(), 0);
    EXPECT_EQ(t.Take(), Log{});
    t.control.KeyDown(TScCustomTabControl::Key::Right);  // key: walks past it
    EXPECT_EQ(t.control.TabIndex(), 2);
    // No "changing 1" comes first: an unusable tab is passed over without asking the handler,
    // unlike a tab that the handler itself refuses. A change made by key ends with "click", which
    // one made by SetTabIndex does not.
    EXPECT_EQ(t.Take(), (Log{"changing 2", "change", "pagechange", "click"}));
  }
}

TEST(TScCustomTabControlTest, ARefusalKeepsTheTabAndTheArrowWalkGoesOnPastIt) {
  Tabs t({"One", "Two", "Three", "Four"});
  t.control.SetTabIndex(0);
  t.Take();
  t.refuse = 1;
  t.control.SetTabIndex(1);
  EXPECT_EQ(t.control.TabIndex(), 0);
  EXPECT_EQ(t.Take(), Log{"changing 1"});
  t.control.KeyDown(TScCustomTabControl::Key::Right);
  EXPECT_EQ(t.control.TabIndex(), 2);
  // The walk from tab 0 asks for tab 1, is refused, then asks for tab 2 and gets it. Each step
  // asks anew, so both attempts are in the log, while change, pagechange and click come once, for
  // the tab where the walk ends.
  EXPECT_EQ(t.Take(), (Log{"changing 1", "changing 2", "change", "pagechange", "click"}));
  // Backward wraps from the first tab to the last.
  t.refuse = -1;
  t.control.SetTabIndex(0);
  t.Take();
  t.control.KeyDown(TScCustomTabControl::Key::Left);
  EXPECT_EQ(t.control.TabIndex(), 3);
  // Every other tab refused: the walk comes back and nothing happens.
  t.control.OnChanging = [&](int, bool& allow) { allow = false; };
  t.Take();
  t.control.KeyDown(TScCustomTabControl::Key::Down);
  EXPECT_EQ(t.control.TabIndex(), 3);
  EXPECT_EQ(t.Take(), Log{});
}

TEST(TScCustomTabControlTest, TheSameIndexAgainFiresNothingAndAClickOnTheSelectedTabOnlyClicks) {
  Tabs t({"One", "Two", "Three"});
  t.control.SetTabIndex(2);
  EXPECT_EQ(t.Take(), (Log{"changing 2", "change", "pagechange"}));
  t.control.SetTabIndex(2);
  EXPECT_EQ(t.Take(), Log{});
  t.control.MouseDown(t.Centre(2), true);
  // Pressing the button is enough to click; no MouseUp is sent. As tab 2 is already selected, no
  // changing or change event comes with it.
  EXPECT_EQ(t.Take(), Log{"click"});
  EXPECT_EQ(t.host.focusRequests, 1);
  // A control that cannot take the focus ends the press there.
  t.host.focusGranted = false;
  t.control.MouseDown(t.Centre(2), true);
  EXPECT_EQ(t.Take(), Log{});
  // A click elsewhere selects and clicks.
  t.control.MouseDown(t.Centre(0), true);
  EXPECT_EQ(t.Take(), (Log{"changing 0", "change", "pagechange", "click"}));
}

// Home and End go by place on the screen, not by index. A toLeft strip in standard sequence runs
// from bottom to top, so Home, its upper end, is tab 3. Reversing that strip turns it round again,
// and Home is tab 0.
TEST(TScCustomTabControlTest, HomeAndEndFollowTheStripsDirection) {
  struct Case {
    TScTabOrientation orientation;
    TScTabSequence sequence;
    TScCustomTabControl::Key key;
    int expected;
  };
  using K = TScCustomTabControl::Key;
  const Case cases[] = {
      {toTop, tsStandard, K::Home, 0},   {toTop, tsStandard, K::End, 3},   {toLeft, tsStandard, K::Home, 3},
      {toLeft, tsStandard, K::End, 0},   {toTop, tsReverse, K::Home, 3},   {toLeft, tsReverse, K::Home, 0},
      {toRight, tsStandard, K::Home, 0}, {toBottom, tsReverse, K::End, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << "/" << c.sequence << "/" << int(c.key));
    Tabs t({"One", "Two", "Three", "Four"});
    t.control.SetTabOrientation(c.orientation);
    t.control.SetTabSequence(c.sequence);
    // Tab 1 is neither end of the four, so reaching 0 or 3 always takes a real move.
    t.control.SetTabIndex(1);
    t.control.KeyDown(c.key);
    EXPECT_EQ(t.control.TabIndex(), c.expected);
  }
  // Home skips a disabled first tab.
  Tabs t({"One", "Two", "Three"});
  t.control.Tabs()[0].Enabled = false;
  t.control.SetTabIndex(2);
  t.control.KeyDown(K::Home);
  EXPECT_EQ(t.control.TabIndex(), 1);
}

TEST(TScCustomTabControlTest, ArrowKeysStepForwardAlongTheStrip) {
  using K = TScCustomTabControl::Key;
  struct Case {
    TScTabOrientation orientation;
    TScTabSequence sequence;
    K key;
    int expected;  // from tab 1 of 3
  };
  // The arrows along the strip follow the screen: on a toLeft strip in standard sequence Up leads
  // from tab 1 to tab 2, because the tabs climb. An arrow across the strip has a fixed sense too:
  // on a toTop strip Up steps back to tab 0.
  const Case cases[] = {{toTop, tsStandard, K::Right, 2}, {toTop, tsStandard, K::Up, 0},
                        {toLeft, tsStandard, K::Up, 2},   {toLeft, tsReverse, K::Up, 0},
                        {toTop, tsReverse, K::Left, 2},   {toRight, tsStandard, K::Down, 2}};
  for (const Case& c : cases) {
    Tabs t({"One", "Two", "Three"});
    t.control.SetTabOrientation(c.orientation);
    t.control.SetTabSequence(c.sequence);
    t.control.SetTabIndex(1);
    t.control.KeyDown(c.key);
    EXPECT_EQ(t.control.TabIndex(), c.expected) << c.orientation << "/" << c.sequence;
  }
  // With nothing selected the walk starts at an end.
  Tabs t({"One", "Two", "Three"});
  // No tab has been selected yet, so the index is -1. Stepping backward from there lands on the
  // last tab, index 2 of three.
  t.control.KeyDown(K::Left);
  EXPECT_EQ(t.control.TabIndex(), 2);
}

TEST(TScCustomTabControlTest, AnAcceleratorSelectsItsTabAndTakesTheFocus) {
  // The letter after a single ampersand is the accelerator, compared without regard to case: "s"
  // finds "&Seats" and "T" finds the t in "Vo&te".
  Tabs t({"&Conference", "&Seats", "Vo&te", "A&&B"});
  EXPECT_TRUE(t.control.DialogChar(U's'));
  EXPECT_EQ(t.control.TabIndex(), 1);
  EXPECT_EQ(t.Take(), (Log{"changing 1", "change", "pagechange", "click"}));
  EXPECT_TRUE(t.control.DialogChar(U'T'));
  EXPECT_EQ(t.control.TabIndex(), 2);
  EXPECT_FALSE(t.control.DialogChar(U'b'));  // a doubled ampersand marks nothing
  EXPECT_FALSE(t.control.DialogChar(U'x'));
  EXPECT_EQ(t.control.TabIndex(), 2);
}

TEST(TScCustomTabControlTest, CloseButtonsCloseNothingWithoutAHandlerThatAllowsIt) {
  // Counts the calls to CloseActiveTab in place of closing anything, which separates the decision
  // made in CloseTab from the closing itself.
  struct Closing : TScCustomTabControl {
    int closed = 0;
    void CloseActiveTab() override { ++closed; }
  } control;
  control.SetTextMeasure(FixedMeasure);
  control.Tabs().Add().Caption = "One";
  control.TabsChanged();
  control.SetTabIndex(0);
  control.CloseTab();
  EXPECT_EQ(control.closed, 0);
  // The permission starts out as false, so a handler that leaves its argument alone closes
  // nothing. It has to set the argument to true.
  control.OnClose = [](bool&) {};
  control.CloseTab();
  EXPECT_EQ(control.closed, 0);
  control.OnClose = [](bool& allow) { allow = true; };
  control.CloseTab();
  EXPECT_EQ(control.closed, 1);
  // With no tab selected there is nothing to close, so the count stays at 1 although the handler
  // still allows it.
  control.SetTabIndex(-1);
  control.CloseTab();
  EXPECT_EQ(control.closed, 1);
}

TEST(TScCustomTabControlTest, LoadingDefersTheIndexAndLoadedStartsAtTheDefaultTab) {
  Tabs t({"One", "Two", "Three"});
  // While loading, SetTabIndex stores the index without asking or reporting. Loaded then goes to
  // tab 0, not to the stored 2, and it is silent as well.
  t.control.BeginLoading();
  t.control.SetTabIndex(2);
  EXPECT_EQ(t.control.TabIndex(), 2);
  EXPECT_EQ(t.Take(), Log{});
  t.control.Loaded();
  EXPECT_EQ(t.control.TabIndex(), 0);
  EXPECT_EQ(t.Take(), Log{});
}

TEST(TScCustomTabControlTest, FrameAndShadowSwitchEachOther) {
  TScCustomTabControl control;
  // The two settings are tied in one direction each: switching the full frame off takes the shadow
  // with it, and switching the shadow on brings the frame back.
  control.SetShowFullFrame(false);
  EXPECT_FALSE(control.ShowShadow());
  control.SetShowShadow(true);
  EXPECT_TRUE(control.ShowFullFrame());
  // Sizes below 0 are ignored.
  control.SetTabHeight(-3);
  control.SetTabWidth(-1);
  control.SetMargin(-2);
  control.SetCutCornerSize(-6);
  EXPECT_EQ(control.TabHeight(), 0);
  EXPECT_EQ(control.TabWidth(), 0);
  EXPECT_EQ(control.Margin(), 0);
  // A refused value leaves the old one in place rather than clamping to 0. The corner keeps 6,
  // while the other three sizes were 0 to begin with.
  EXPECT_EQ(control.CutCornerSize(), 6);
}

TEST(TScCustomTabControlTest, TheLayoutKeepsTheSelectionOnAnUsableTab) {
  Tabs t({"One", "Two", "Three"});
  t.control.SetTabIndex(1);
  t.Take();
  t.control.Tabs()[1].Enabled = false;
  t.control.TabsChanged();
  t.control.UpdateLayoutIfDirty();
  EXPECT_EQ(t.control.TabIndex(), 2);
  // Moving off a disabled tab goes through the same events as SetTabIndex, so a handler is asked
  // here too. There is no "click", because no user input caused the move.
  EXPECT_EQ(t.Take(), (Log{"changing 2", "change", "pagechange"}));
  // Nothing after it: the search goes back.
  t.control.Tabs()[2].Visible = false;
  t.control.TabsChanged();
  t.control.UpdateLayoutIfDirty();
  EXPECT_EQ(t.control.TabIndex(), 0);
}

TEST(TScCustomTabControlTest, HotTrackingAndTabHintsFollowTheMouseAndTheHoverTimerCatchesItsLeaving) {
  ManualClock clock;
  // The stepped timers and their clock are declared before the control, so they are in place when
  // it is built and outlive it when the test ends.
  ScSteppedTimers seam(clock);
  Tabs t({"One", "Two"});
  t.control.Tabs()[1].Hint = "Second page";
  t.control.Hint = "The pages";
  t.control.SetTabHints(true);
  t.control.MouseMove(t.Centre(1), false);
  EXPECT_EQ(t.control.HotTab(), 1);
  EXPECT_TRUE(t.control.HotTrackOnlyRepaint());
  EXPECT_EQ(t.control.CurrentHint(), "Second page");
  // Inside the strip but over no tab: no hint; below it, the control's own.
  t.control.MouseMove(Point{290, 5}, false);
  EXPECT_EQ(t.control.HotTab(), -1);
  EXPECT_EQ(t.control.CurrentHint(), "");
  t.control.MouseMove(Point{150, 80}, false);
  EXPECT_EQ(t.control.CurrentHint(), "The pages");
  // The mouse leaves without a move over the control: the timer notices.
  t.control.MouseMove(t.Centre(0), false);
  EXPECT_EQ(t.control.HotTab(), 0);
  // Moves only the cursor that the host reports; the control gets no mouse message. The hover
  // timer has to read CursorPos when the clock advances, and it must stop once the tab is no
  // longer hot.
  t.host.cursor = Point{-10, -10};
  seam.Advance(60);
  EXPECT_EQ(t.control.HotTab(), -1);
  EXPECT_EQ(seam.ActiveCount(), 0);
}

TEST(TScCustomTabControlTest, TabDataCopiesEverythingButTheLayoutsPlace) {
  TScTabData a;
  a.Caption = "Votes";
  a.Color = 0x123456;
  a.DisabledIndex = 3;
  a.Enabled = false;
  a.Hint = "hint";
  a.ImageIndex = 2;
  a.Visible = false;
  // TabRect and Row belong to the layout of the list that a tab stands in, so Assign leaves the
  // target's own values: here an empty rectangle and row 0.
  a.TabRect = Rect{1, 2, 3, 4};
  a.Row = 2;
  TScTabData b;
  b.Assign(a);
  EXPECT_EQ(b.Caption, "Votes");
  EXPECT_EQ(b.Color, 0x123456u);
  EXPECT_EQ(b.DisabledIndex, 3);
  EXPECT_FALSE(b.Enabled);
  EXPECT_EQ(b.Hint, "hint");
  EXPECT_EQ(b.ImageIndex, 2);
  EXPECT_FALSE(b.Visible);
  EXPECT_EQ(b.TabRect, Rect{});
  EXPECT_EQ(b.Row, 0);
  TScTabDataList list, copy;
  list.Add().Caption = "One";
  list.Add().Caption = "Two";
  copy.Add().Caption = "Old";
  // Assign replaces the target's entries instead of appending, so "Old" is gone and the count is
  // 2, not 3.
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[1].Caption, "Two");
  copy.Move(1, 0);
  EXPECT_EQ(copy[0].Caption, "Two");
}

// ---- Geometry ----

TEST(TScTabLayoutTest, NeighboursOverlapByTheStylesAmount) {
  Tabs t({"One", "Two"});
  ASSERT_EQ(t.control.FixedDimension(), 19);
  const Rect a = t.control.Tabs()[0].TabRect, b = t.control.Tabs()[1].TabRect;
  // The slanted tabs overlap, so this subtracts the second tab's left edge from the first one's
  // right edge. The checks below subtract the other way round, because rounded and square tabs
  // leave a gap, of 2 and 1 pixels.
  EXPECT_EQ(a.right - b.left, Half(19) - 1);
  t.control.SetTabStyle(tsRoundCorners);
  t.control.UpdateLayoutIfDirty();
  EXPECT_EQ(t.control.Tabs()[1].TabRect.left - t.control.Tabs()[0].TabRect.right, 2);
  t.control.SetTabStyle(tsSquareCorners);
  t.control.UpdateLayoutIfDirty();
  EXPECT_EQ(t.control.Tabs()[1].TabRect.left - t.control.Tabs()[0].TabRect.right, 1);
}

TEST(TScTabLayoutTest, PaddedSizesPerStyleAndOrientation) {
  struct Case {
    TScTabStyle style;
    bool verticalOrientation;
    bool verticalText;
    Size expected;
  };
  // Content 20 x 13: W0 = 22, H0 = 15, C = 6.
  const Case cases[] = {
      {tsSingleSlant, false, false, {44, 19}},   {tsSingleSlant, true, false, {26, 45}},
      {tsBackSlant, false, false, {44, 19}},     {tsDoubleSlant, false, false, {56, 19}},
      {tsDoubleSlant, true, false, {26, 63}},    {tsCutCorner, false, false, {40, 20}},
      {tsCutCorner, true, false, {33, 23}},      {tsCutCorner, false, true, {30, 26}},
      {tsCutCorner, true, true, {27, 33}},       {tsRoundCorners, true, false, {26, 19}},
      {tsSquareCorners, false, false, {26, 19}},
  };
  for (const Case& c : cases) {
    TScCustomTabControl control;
    control.BeginLoading();  // no font lookups without a display
    control.SetTextMeasure(FixedMeasure);
    control.SetTabStyle(c.style);
    control.SetTabOrientation(c.verticalOrientation ? toLeft : toTop);
    control.SetTextOrientation(c.verticalText ? orVertical : orHorizontal);
    EXPECT_EQ(control.PaddedSize(Size{20, 13}), c.expected) << c.style << " " << c.verticalOrientation;
  }
  // The slanted styles add half the fixed height to the length.
  TScCustomTabControl control;
  control.SetTabHeight(10);
  // The table gives 44 for this content in a single-slant style with no tab height set. A height
  // of 10 adds its half, 5, which makes 49.
  EXPECT_EQ(control.PaddedSize(Size{20, 13}).cx, 49);
}

TEST(TScTabLayoutTest, ATwoLineCaptionThickensEveryTab) {
  Tabs t({"One", "Two"});
  // Three characters at 6 pixels make 18, and the content size adds 2 to the width: 20.
  EXPECT_EQ(t.control.TabContentSize(0), (Size{20, 13}));
  t.control.Tabs()[1].Caption = "Line\r\nTwo";
  t.control.TabsChanged();
  t.control.UpdateLayoutIfDirty();
  // The longest line sets the width, 4 * 6 + 2 = 26, and two lines of 13 set the height. The tab
  // adds 6 to that height, so one line gives 19 and two give 32, for the single-line neighbour as
  // well.
  EXPECT_EQ(t.control.TabContentSize(1), (Size{26, 26}));
  EXPECT_EQ(t.control.FixedDimension(), 32);
  EXPECT_EQ(t.control.Tabs()[0].TabRect.Height(), 32);
  // Vertical text turns each line: the lines stand side by side.
  t.control.BeginLoading();  // no font lookups without a display
  t.control.SetTextOrientation(orVertical);
  EXPECT_EQ(t.control.MeasureCaption("Line\r\nTwo", false), (Size{26, 24}));
  // Accelerator marks take no room; an empty caption has no lines.
  EXPECT_EQ(t.control.MeasureCaption("&A&&B", false), (Size{13, 18}));
  EXPECT_EQ(t.control.MeasureCaption("", false), (Size{0, 0}));
}

TEST(TScTabLayoutTest, ATabLongerThanTheStripIsCutAndStandsAloneInItsRow) {
  // The middle caption measures 600 pixels, twice the width of the control.
  Tabs t({"One", std::string(100, 'x'), "Two"});
  // Single line: cut to the strip left beside the scroller.
  ASSERT_TRUE(t.control.ScrollingNeeded());
  EXPECT_EQ(t.control.GetTabRect(1).Width(), t.control.StripLength() - (2 * t.control.ButtonSize() + 2));
  t.control.SetMultiLine(true);
  t.control.UpdateLayoutIfDirty();
  const TScTabDataList& tabs = t.control.Tabs();
  ASSERT_EQ(t.control.RowCount(), 3);
  EXPECT_EQ(tabs[0].Row, 0);
  EXPECT_EQ(tabs[1].Row, 1);
  EXPECT_EQ(tabs[2].Row, 2);
  // Tabs are not reordered to fill gaps, so "Two" starts a third row though it would fit beside
  // "One". Three rows give up two indents, and the long tab is cut to what is left.
  EXPECT_EQ(tabs[1].TabRect.Width(), t.control.StripLength() - 2 * t.control.RowIndent());
}

TEST(TScTabLayoutTest, AlignedRowsFillTheStripWithTheSparePixelsOnTheLeft) {
  // The captions are equally long, so the tabs start equally wide, and a difference within a row
  // can come only from sharing out the spare pixels.
  Tabs t({"Tab 1", "Tab 2", "Tab 3", "Tab 4", "Tab 5", "Tab 6", "Tab 7"}, 201, 120);
  t.control.SetShowShadow(false);
  t.control.SetMultiLine(true);
  t.control.SetAlignTabs(true);
  t.control.UpdateLayoutIfDirty();
  const int rows = t.control.RowCount();
  ASSERT_GE(rows, 2);
  // Each row beyond the first costs every row one indent, so all rows are stretched to the same
  // length.
  const int room = t.control.StripLength() - (rows - 1) * t.control.RowIndent();
  const TScTabDataList& tabs = t.control.Tabs();
  for (int row = 0; row < rows; ++row) {
    std::vector<int> members;
    for (int i = 0; i < tabs.Count(); ++i)
      if (tabs[i].Row == row) members.push_back(i);
    ASSERT_FALSE(members.empty());
    EXPECT_EQ(tabs[members.back()].TabRect.right - tabs[members.front()].TabRect.left, room) << "row " << row;
    for (size_t k = 1; k < members.size(); ++k)
      EXPECT_GE(tabs[members[k - 1]].TabRect.Width(), tabs[members[k]].TabRect.Width());
  }
}

TEST(TScTabLayoutTest, ChoosingABackTabBringsItsRowToTheCard) {
  Tabs t({"Tab 1", "Tab 2", "Tab 3", "Tab 4", "Tab 5", "Tab 6", "Tab 7"}, 160, 140);
  t.control.SetMultiLine(true);
  t.control.UpdateLayoutIfDirty();
  const int rows = t.control.RowCount();
  ASSERT_GE(rows, 3);
  const TScTabDataList& tabs = t.control.Tabs();
  std::vector<int> rowsBefore;
  for (int i = 0; i < tabs.Count(); ++i) rowsBefore.push_back(tabs[i].Row);
  const int frontTop = tabs[0].TabRect.top;
  const int chosen = tabs.Count() - 1;  // in the outermost row
  ASSERT_EQ(rowsBefore[static_cast<size_t>(chosen)], rows - 1);
  t.control.SetTabIndex(chosen);
  // The list is read again through the same reference with no layout call in between: SetTabIndex
  // itself must have moved the rows by the time it returns.
  EXPECT_EQ(tabs[chosen].Row, 0);
  EXPECT_EQ(tabs[chosen].TabRect.top, frontTop);
  for (int i = 0; i < tabs.Count(); ++i)
    EXPECT_EQ(tabs[i].Row, (rowsBefore[static_cast<size_t>(i)] + 1) % rows) << i;  // cyclic order kept
}

TEST(TScTabLayoutTest, TheScrollerAppearsOnePixelPastTheFit) {
  for (const int width : {155, 154}) {
    Tabs t({"A", "B", "C"}, width, 60);
    t.control.SetTabStyle(tsCutCorner);
    t.control.SetShowShadow(false);
    t.control.SetTabWidth(50);
    t.control.UpdateLayoutIfDirty();
    // The last tab ends at 154 for both widths. A control 155 wide still holds it, while at 154
    // the scroller is needed.
    ASSERT_EQ(t.control.Tabs()[2].TabRect.right, 154);
    EXPECT_EQ(t.control.ScrollingNeeded(), width == 154) << width;
    // The scroller may not exist at all when it isn't needed, so the pointer is tested before
    // Shown is called.
    EXPECT_EQ(t.control.Scroller() != nullptr && t.control.Scroller()->Shown(), width == 154);
  }
}

TEST(TScTabLayoutTest, ShapesHaveTheirStylesPointCounts) {
  struct Case {
    TScTabStyle style;
    bool soft;
    size_t points;
  };
  const Case cases[] = {{tsSingleSlant, false, 5}, {tsSingleSlant, true, 6}, {tsDoubleSlant, false, 4},
                        {tsDoubleSlant, true, 6},  {tsCutCorner, true, 5},   {tsRoundCorners, false, 6},
                        {tsBackSlant, false, 5},   {tsBackSlant, true, 6},   {tsSquareCorners, true, 4}};
  for (const Case& c : cases) {
    TScCustomTabControl control;
    control.SetTabStyle(c.style);
    control.SetSoftCorners(c.soft);
    const std::vector<Point> shape = control.GetTabShape(Rect{0, 0, 60, 20});
    EXPECT_EQ(shape.size(), c.points) << c.style << " " << c.soft;
    // The outline is open: it starts at the left end of the base and finishes at the right end,
    // whatever the style puts between them.
    EXPECT_EQ(shape.front(), (Point{0, 20}));
    EXPECT_EQ(shape.back(), (Point{60, 20}));
  }
}

// The expected points fit a control of 300 by 100. The sequence moves the origin to the other end
// of the strip but keeps the direction of the axis: for toTop, 10 becomes 299 + 10 = 309, and for
// toLeft, 99 - 10 = 89 becomes 0 - 10 = -10. The second coordinate is the depth from the control's
// edge, so toBottom gives 99 - 5 = 94.
TEST(TScTabLayoutTest, LogicalPointsMapToEachOrientationAndSequence) {
  struct Case {
    TScTabOrientation orientation;
    TScTabSequence sequence;
    Point expected;
  };
  // No tabs: the strip is 0 thick and the scroll origin 0.
  const Case cases[] = {{toTop, tsStandard, {10, 5}},     {toTop, tsReverse, {309, 5}},
                        {toLeft, tsStandard, {5, 89}},    {toLeft, tsReverse, {5, -10}},
                        {toBottom, tsStandard, {10, 94}}, {toBottom, tsReverse, {309, 94}},
                        {toRight, tsStandard, {294, 10}}, {toRight, tsReverse, {294, 109}}};
  for (const Case& c : cases) {
    TScCustomTabControl control;
    control.SetTextMeasure(FixedMeasure);
    control.SetTabOrientation(c.orientation);
    control.SetTabSequence(c.sequence);
    control.UpdateLayoutIfDirty();
    EXPECT_EQ(control.LogicalToPhysical(Point{10, 5}), c.expected) << c.orientation << "/" << c.sequence;
  }
}

TEST(TScTabLayoutTest, TheFirstTabStandsAtTheStripsStart) {
  struct Case {
    TScTabOrientation orientation;
    TScTabSequence sequence;
    bool firstBeforeSecond;  // smaller x (horizontal) or y (vertical)
  };
  const Case cases[] = {{toTop, tsStandard, true},   {toTop, tsReverse, false}, {toBottom, tsStandard, true},
                        {toLeft, tsStandard, false}, {toLeft, tsReverse, true}, {toRight, tsStandard, true},
                        {toRight, tsReverse, false}};
  for (const Case& c : cases) {
    Tabs t({"One", "Two"}, 300, 300);
    t.control.SetTabOrientation(c.orientation);
    t.control.SetTabSequence(c.sequence);
    t.control.UpdateLayoutIfDirty();
    const Rect a = t.control.GetTabRect(0), b = t.control.GetTabRect(1);
    const bool horizontal = t.control.IsHorizontalOrientation();
    // Compares along the strip only: left edges for a horizontal strip, top edges for a vertical
    // one.
    EXPECT_EQ(horizontal ? a.left < b.left : a.top < b.top, c.firstBeforeSecond) << c.orientation << "/" << c.sequence;
  }
  // toLeft with tsStandard: the first tab at the bottom of the strip.
  Tabs t({"One", "Two"}, 300, 300);
  t.control.SetTabOrientation(toLeft);
  t.control.UpdateLayoutIfDirty();
  EXPECT_EQ(t.control.GetTabRect(0).bottom, t.control.GetTabStripRect().bottom);
}

TEST(TScTabLayoutTest, TheRegionCacheRefusesCapacityZeroAndBelowMinusOne) {
  TScTabRegionCache cache;
  for (const int bad : {0, -2}) {
    try {
      cache.SetCapacity(bad);
      ADD_FAILURE() << bad;
    } catch (const EScTabControlError& e) {
      EXPECT_STREQ(e.what(), "Capacity must be -1 (to cache all regions) or > 0");
    }
  }
  // A capacity of -1 removes the limit, so all five regions stay. Lowering it to 2 afterwards
  // drops the oldest at once and leaves those added for 3 and 4.
  cache.SetCapacity(-1);
  for (int i = 0; i < 5; ++i) cache.Add(Rect{i, 0, i + 10, 10}, Region{});
  EXPECT_EQ(cache.Count(), 5);
  cache.SetCapacity(2);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_NE(cache.Find(Rect{4, 0, 14, 10}), nullptr);  // most recent kept
  EXPECT_EQ(cache.Find(Rect{0, 0, 10, 10}), nullptr);
  cache.Add(Rect{3, 0, 13, 10}, Region{});  // known: moves to the front
  // The cache is full, so this pushes out the entry at the back. That is 4, because adding 3 again
  // put it in front; otherwise 3 would have gone.
  cache.Add(Rect{9, 0, 19, 10}, Region{});
  EXPECT_NE(cache.Find(Rect{3, 0, 13, 10}), nullptr);
  EXPECT_EQ(cache.Find(Rect{4, 0, 14, 10}), nullptr);
  // The control's own capacity ignores bad values.
  TScCustomTabControl control;
  // Unlike the cache, which throws, the control's setter passes over a bad capacity and keeps its
  // value of 1.
  control.SetRegionCacheCapacity(0);
  control.SetRegionCacheCapacity(-7);
  EXPECT_EQ(control.RegionCacheCapacity(), 1);
}

TEST(TScTabLayoutTest, HitTestsFollowTheSlantsAndPreferTheSelectedTab) {
  Tabs t({"One", "Two"});
  const Rect a = t.control.GetTabRect(0), b = t.control.GetTabRect(1);
  ASSERT_LT(b.left, a.right);
  // In the overlap, near the top the second tab (its upright left edge) is
  // hit, near the base the first (its slant runs out there).
  EXPECT_EQ(t.control.HitTestTab(Point{b.left + 1, a.top + 3}), 1);
  EXPECT_EQ(t.control.HitTestTab(Point{a.right - 2, a.bottom - 1}), 0);
  t.control.SetTabIndex(0);
  t.control.UpdateLayoutIfDirty();
  // This point lies to the right of the second tab's left edge and close to the base. Tab 0 is now
  // selected, and the selected tab wins where the two overlap.
  EXPECT_EQ(t.control.HitTestTab(Point{b.left + 3, a.bottom - 2}), 0);
  EXPECT_EQ(t.control.HitTestTab(Point{290, 80}), -1);
}

TEST(TScTabLayoutTest, BadInputIsLaidOutWithoutCrashOrEndlessWork) {
  for (const int tabs : {0, 1, 500}) {
    std::vector<std::string> captions;
    // Mixes three awkward captions in turn: empty, a lone ampersand that marks no letter, and 1000
    // characters, far wider than the 20 pixel control.
    for (int i = 0; i < tabs; ++i) captions.push_back(i % 3 == 0 ? "" : (i % 3 == 1 ? "&" : std::string(1000, 'w')));
    for (const bool multi : {false, true}) {
      Tabs t(captions, 20, 10);
      t.control.SetMultiLine(multi);
      t.control.Tabs().Count() > 0 ? void(t.control.Tabs()[0].ImageIndex = 77) : void();
      t.control.UpdateLayoutIfDirty();
      EXPECT_FALSE(t.control.LayoutDirty());
      // With no tabs this asks for index -1, which selects nothing, so the key press after it also
      // runs on an empty control.
      t.control.SetTabIndex(tabs - 1);
      t.control.KeyDown(TScCustomTabControl::Key::Right);
      (void)t.control.HitTestTab(Point{5, 5});
      (void)t.control.GetClientArea();
      t.control.ScrollTabs(true);
      t.control.ScrollTabs(false);
    }
  }
}

TEST(TScTabLayoutTest, CardsAndClientAreaFollowTheOrientation) {
  Tabs t({"One", "Two"});
  const int T = t.control.StripThickness();
  // The card begins right below the strip. The client area lies one pixel inside it at the left
  // and top, so it starts at (1, T + 1).
  EXPECT_EQ(t.control.GetCardRect(0), (Rect{0, T, 299, 99}));
  EXPECT_EQ(t.control.GetClientArea(), (Rect{1, T + 1, 297, 97}));  // the shadow takes two pixels
  t.control.SetShowShadow(false);
  t.control.SetTabOrientation(toBottom);
  t.control.UpdateLayoutIfDirty();
  EXPECT_EQ(t.control.GetCardRect(0), (Rect{0, 0, 299, 99 - T}));
  // Without the shadow the client area reaches 299 instead of 297 on the right, while the card
  // keeps its width. With the tabs at the bottom the strip takes T pixels from the lower edge, not
  // the upper.
  EXPECT_EQ(t.control.GetClientArea(), (Rect{1, 1, 299, 99 - T}));
  t.control.SetShowCard(false);
  // With no card to hold a page, the client area is a single pixel outside the control rather than
  // an empty rectangle.
  EXPECT_EQ(t.control.GetClientArea(), (Rect{-2, -2, -1, -1}));
}

}  // namespace
}  // namespace vandrel
