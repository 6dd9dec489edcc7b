/*
 * Checks how a page control keeps its pages, tabs, active page and events in step. The Pages
 * fixture builds a control with lettered pages and writes their events to one log, so a test can
 * compare the exact order of calls. Most tests finish loading through Load, clear the log with
 * Take, act, and then compare. Page indexes count every page while tab indexes count visible tabs,
 * so the two differ as soon as a tab is hidden.
 */
#include "controls/ScPageControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/Application.h"

namespace vandrel {
namespace {

// Stands in for real font measuring so that tab sizes do not depend on installed fonts: each
// character is 6 wide, or 7 from weight 700 up, and the height is 13.
Size PageMeasure(const Font& font, const std::string& text) {
  return Size{static_cast<int>(text.size()) * (font.weight >= 700 ? 7 : 6), 13};
}

// A page control with pages named A, B, ..., every event logged.
struct Pages {
  // Unless `load` is false, the control stays in its loading state until Load is called. The page
  // handlers are set before a page joins, so showing or hiding during the join would be logged;
  // the control's handlers come after all pages have joined. The lambdas hold `this`, so the
  // object must stay where it was built.
  explicit Pages(int count, bool load = true) {
    control.SetTextMeasure(PageMeasure);
    if (load) control.BeginLoading();
    for (int i = 0; i < count; ++i) {
      sheets.push_back(std::make_unique<TScTabSheet>());
      TScTabSheet& sheet = *sheets.back();
      const std::string name(1, static_cast<char>('A' + i));
      sheet.SetCaption(name);
      sheet.OnShow = [this, name] { log.push_back("show " + name); };
      sheet.OnHide = [this, name] { log.push_back("hide " + name); };
      sheet.SetPageControl(&control);
    }
    control.OnChanging = [this](int index, bool& allow) {
      log.push_back("changing " + std::to_string(index));
      allow = !refuse;
    };
    control.OnChange = [this] { log.push_back("change"); };
    control.OnPageChange = [this] { log.push_back("pagechange"); };
  }
  // The active page is set while the control is still loading, as a stored form would do it.
  // Loaded then decides which page to show, and the layout is brought up to date last, before
  // tests ask for tab rectangles.
  void Load(TScTabSheet* active) {
    control.SetActivePage(active);
    control.Loaded();
    control.UpdateLayoutIfDirty();
  }
  TScTabSheet* Page(int i) { return sheets[static_cast<size_t>(i)].get(); }
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  // The log outlives the pages, whose going may still be logged.
  std::vector<std::string> log;
  bool refuse = false;
  TScPageControl control;
  // Members are destroyed in reverse order, so the pages go first, while the control they leave
  // still exists.
  std::vector<std::unique_ptr<TScTabSheet>> sheets;
};

using Log = std::vector<std::string>;

TEST(TScPageControlTest, LoadingShowsTheDefaultPageWithoutChangeEvents) {
  Pages p(5);
  p.control.SetActivePageDefault(p.Page(2));
  p.Load(p.Page(4));  // the form stored another page
  EXPECT_EQ(p.control.ActivePage(), p.Page(2));
  EXPECT_EQ(p.control.TabIndex(), 2);
  EXPECT_TRUE(p.Page(2)->Visible());
  EXPECT_FALSE(p.Page(4)->Visible());
  // The stored page E is never shown on the way: the log holds a single "show C".
  EXPECT_EQ(p.Take(), Log{"show C"});
  // Without a default the stored page is shown.
  Pages q(3);
  q.Load(q.Page(1));
  EXPECT_EQ(q.control.ActivePage(), q.Page(1));
  EXPECT_EQ(q.Take(), Log{"show B"});
}

TEST(TScPageControlTest, SwitchingPagesShowsTheNewOneBeforeTheIndexChanges) {
  Pages p(3);
  p.Load(p.Page(0));
  p.Take();
  p.control.SetTabIndex(2);
  EXPECT_EQ(p.control.ActivePage(), p.Page(2));
  EXPECT_EQ(p.Take(), (Log{"changing 2", "show C", "hide A", "change", "pagechange"}));
  p.control.SetActivePage(p.Page(1));
  EXPECT_EQ(p.Take(), (Log{"changing 1", "show B", "hide C", "change", "pagechange"}));
}

TEST(TScPageControlTest, ARefusedChangeKeepsThePageAndFiresNothingElse) {
  Pages p(3);
  p.Load(p.Page(0));
  p.Take();
  p.refuse = true;
  p.control.SetTabIndex(1);
  p.control.SetActivePage(p.Page(2));
  p.control.KeyDown(TScCustomTabControl::Key::Right);
  EXPECT_EQ(p.control.ActivePage(), p.Page(0));
  EXPECT_EQ(p.control.TabIndex(), 0);
  // The last two entries both come from the one Right key: when tab 1 is refused the key goes on
  // to try tab 2, and with no tab after that the selection stays at 0.
  EXPECT_EQ(p.Take(), (Log{"changing 1", "changing 2", "changing 1", "changing 2"}));
}

TEST(TScPageControlTest, APageWithAHiddenTabIsShownWithNoTabSelected) {
  Pages p(3);
  p.Load(p.Page(0));
  p.Page(1)->SetTabVisible(false);
  p.Take();
  p.control.SetActivePage(p.Page(1));
  EXPECT_EQ(p.control.ActivePage(), p.Page(1));
  EXPECT_EQ(p.control.TabIndex(), -1);
  // No tab becomes selected, so neither "changing" nor "change" is raised; only the page events
  // report the switch.
  EXPECT_EQ(p.Take(), (Log{"show B", "hide A", "pagechange"}));
  // Hiding the active page's tab leaves the page shown.
  p.control.SetActivePage(p.Page(2));
  // Page C has page index 2 but tab index 1, because B's hidden tab is not counted.
  EXPECT_EQ(p.control.TabIndex(), 1);
  p.Page(2)->SetTabVisible(false);
  EXPECT_EQ(p.control.TabIndex(), -1);
  EXPECT_TRUE(p.Page(2)->Visible());
  EXPECT_EQ(p.control.Tabs().Count(), 1);
}

TEST(TScPageControlTest, NextPageWrapsOverVisibleTabs) {
  Pages p(4);
  p.Load(p.Page(0));
  p.Page(2)->SetTabVisible(false);
  // C's tab is hidden, so going forward from A visits B, D, A and B again; the two backward steps
  // then give A and, wrapping round, D.
  const int forward[] = {1, 3, 0, 1};
  for (const int expected : forward) {
    p.control.SelectNextPage(true);
    EXPECT_EQ(p.control.ActivePage(), p.Page(expected));
  }
  p.control.SelectNextPage(false);
  EXPECT_EQ(p.control.ActivePage(), p.Page(0));
  p.control.SelectNextPage(false);
  EXPECT_EQ(p.control.ActivePage(), p.Page(3));
  // From a page outside the list the search starts at an end.
  EXPECT_EQ(p.control.FindNextPage(nullptr, true, true), p.Page(0));
  EXPECT_EQ(p.control.FindNextPage(nullptr, false, false), p.Page(3));
}

TEST(TScPageControlTest, PageIndexAndVisibilityErrorsCarryTheirTexts) {
  Pages p(3);
  p.Load(p.Page(0));
  try {
    // With three pages the valid indexes are 0 to 2, so 3 is the first one too high.
    p.Page(0)->SetPageIndex(3);
    ADD_FAILURE();
  } catch (const EScTabControlError& e) {
    EXPECT_STREQ(e.what(), "3 is an invalid PageIndex value. PageIndex must be between 0 and 2");
  }
  EXPECT_THROW(p.Page(0)->SetPageIndex(-1), std::out_of_range);
  try {
    p.Page(1)->SetVisible(true);
    ADD_FAILURE();
  } catch (const EScTabControlError& e) {
    EXPECT_STREQ(e.what(), "You cannot change the Visible property of a page");
  }
  // A valid move reorders the tabs and reports the move.
  std::vector<std::pair<int, int>> moves;
  p.control.OnTabOrderChange = [&](int from, int to) { moves.push_back({from, to}); };
  // The order becomes B, C, A. The active page stays A, and the tab index follows it from 0 to 2.
  p.Page(0)->SetPageIndex(2);
  EXPECT_EQ(p.control.Tabs()[2].Caption, "A");
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 2}}));
  EXPECT_EQ(p.control.ActivePage(), p.Page(0));
  EXPECT_EQ(p.control.TabIndex(), 2);
}

TEST(TScPageControlTest, ClosingPagesThroughTheCloseOperation) {
  Pages p(1);
  p.Load(p.Page(0));
  p.control.CloseTab();  // no handler: nothing closes
  EXPECT_EQ(p.control.PageCount(), 1);
  p.control.OnClose = [](bool& allow) { allow = true; };
  // Closing takes the page out of the control, but `sheets` still owns the object, so the control
  // must not delete it.
  p.control.CloseTab();
  EXPECT_EQ(p.control.PageCount(), 0);
  EXPECT_EQ(p.control.TabIndex(), -1);
  EXPECT_EQ(p.control.ActivePage(), nullptr);
  // With three pages, closing the middle one selects the one before it.
  Pages q(3);
  q.Load(q.Page(1));
  q.control.OnClose = [](bool& allow) { allow = true; };
  q.control.CloseTab();
  EXPECT_EQ(q.control.PageCount(), 2);
  EXPECT_EQ(q.control.ActivePage(), q.Page(0));
}

TEST(TScPageControlTest, APageColourOfItsOwnTurnsColouredTabsOn) {
  Pages p(2);
  p.Load(p.Page(0));
  EXPECT_FALSE(p.control.UseColoredTabs());
  p.Page(1)->SetColor(0x80FFFF);
  EXPECT_TRUE(p.control.UseColoredTabs());
  EXPECT_EQ(p.control.Tabs()[1].Color, 0x80FFFFu);
  // Switching coloured tabs off discards the page's own colour: both the page and its tab go back
  // to the control's colour.
  p.control.SetUseColoredTabs(false);
  EXPECT_EQ(p.Page(1)->Color(), p.control.Color());
  EXPECT_EQ(p.control.Tabs()[1].Color, p.control.Color());
  // The control's colour goes to every page while tabs are not coloured.
  p.control.SetColor(0x00E0E0);
  EXPECT_EQ(p.Page(0)->Color(), 0x00E0E0u);
  EXPECT_EQ(p.Page(1)->Color(), 0x00E0E0u);
}

TEST(TScPageControlTest, AnExceptionFromAPagesOnShowGoesToTheApplicationHook) {
  // Declared before the pages so that the hook outlives them.
  Application app;
  std::vector<std::string> caught;
  app.SetOnException(
      [&](QObject*, std::exception_ptr error) { caught.push_back(Application::ExceptionText(error).toStdString()); });
  Pages p(2);
  p.Load(p.Page(0));
  p.Page(1)->OnShow = [] { throw std::runtime_error("page failed"); };
  // The exception must not reach the caller or undo the switch: page B is active afterwards even
  // though its handler threw.
  EXPECT_NO_THROW(p.control.SetTabIndex(1));
  EXPECT_EQ(caught, std::vector<std::string>{"page failed"});
  EXPECT_EQ(p.control.ActivePage(), p.Page(1));
}

TEST(TScPageControlTest, PagesLeaveTheControlWhenDestroyedAndTheControlLetsThemGo) {
  Pages p(3);
  p.control.SetActivePageDefault(p.Page(1));
  p.Load(p.Page(1));
  // Unlike CloseTab, destroying the active page selects no neighbour. The default page is the same
  // object, so that pointer must be cleared too or it would dangle.
  p.sheets[1].reset();  // the active page goes
  EXPECT_EQ(p.control.PageCount(), 2);
  EXPECT_EQ(p.control.ActivePage(), nullptr);
  EXPECT_EQ(p.control.ActivePageDefault(), nullptr);
  EXPECT_EQ(p.control.Tabs().Count(), 2);
  auto control = std::make_unique<TScPageControl>();
  TScTabSheet sheet;
  sheet.SetPageControl(control.get());
  // The opposite order: the control goes first and must clear the page's pointer, or the page
  // would keep the address of a destroyed control.
  control.reset();
  EXPECT_EQ(sheet.PageControl(), nullptr);
}

TEST(TScPageControlTest, DraggingATabMovesTheActivePage) {
  Pages p(4);
  p.Load(p.Page(3));
  p.control.AllowTabDragging = true;
  p.control.UpdateLayoutIfDirty();
  auto centre = [&](int tab) {
    const Rect r = p.control.GetTabRect(tab);
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + 1};
  };
  // Tab 3 (page D) onto tab 1.
  p.control.MouseDown(centre(3), true);
  // The drag and its marker are checked before the button is released, since MouseUp carries out
  // the move. The order A B C D becomes A D B C.
  p.control.MouseMove(centre(1), true);
  EXPECT_TRUE(p.control.Dragging());
  EXPECT_TRUE(p.control.MarkerDrawn());
  p.control.MouseUp(centre(1), true);
  EXPECT_EQ(p.Page(3)->PageIndex(), 1);
  EXPECT_EQ(p.control.Tabs()[1].Caption, "D");
  // A page with a hidden tab keeps its place: the dragged page takes the
  // position of the page whose tab it was dropped on.
  Pages q(4);
  q.Load(q.Page(3));
  q.Page(0)->SetTabVisible(false);  // tabs: B C D
  q.control.AllowTabDragging = true;
  q.control.UpdateLayoutIfDirty();
  // Tab indexes here are 0 to 2 for B, C and D. Dropping D on tab 0 hits B, whose page index is 1,
  // so D goes to 1 and not to 0, and A stays in front.
  const Rect from = q.control.GetTabRect(2), to = q.control.GetTabRect(0);
  q.control.MouseDown(Point{(from.left + from.right) / 2, from.top + 8}, true);
  q.control.MouseMove(Point{(to.left + to.right) / 2, to.top + 8}, true);
  q.control.MouseUp(Point{(to.left + to.right) / 2, to.top + 8}, true);
  EXPECT_EQ(q.Page(0)->PageIndex(), 0);
  EXPECT_EQ(q.Page(3)->PageIndex(), 1);
}

}  // namespace
}  // namespace vandrel
