/*
 * Runs toolbars with real child widgets inside a form and checks the geometry after layout.
 * Children join the toolbar's control list as they are created or, while it is loading, only when
 * Loaded or ScFormLoading resolves the noted names. PositionControls places the list in order, and
 * the toolbar's height, or its width when vertical, follows the rows. Option setters are checked
 * by what they do to the buttons, the frame and the toolbar itself.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/ScControlWidget.h"
#include "controls/ScToolbar.h"

namespace vandrel {
namespace {

// Each test gets a fresh, shown form with one toolbar. Qt's parent ownership frees the toolbar and
// the controls made by Button and Spacer, so tests need not delete them; deleting one early also
// takes it out of its parent.
class ScToolbarGuiTest : public ::testing::Test {
 protected:
  ScToolbarGuiTest() {
    form.setObjectName("MainForm");
    form.resize(200, 300);
    toolbar = new TScToolbarWidget(&form, "Toolbar1");
    toolbar->resize(200, 32);
    form.show();
  }
  TScToolbarButtonWidget* Button(const char* name, QWidget* parent = nullptr) {
    auto* button = new TScToolbarButtonWidget(parent ? parent : toolbar, name);
    button->resize(25, 25);
    button->show();  // the form is already shown
    return button;
  }
  TScSpacerWidget* Spacer(const char* name) {
    auto* spacer = new TScSpacerWidget(toolbar, name);
    spacer->show();
    return spacer;
  }
  QWidget form;
  TScToolbarWidget* toolbar = nullptr;
};

TEST_F(ScToolbarGuiTest, ChildrenInOrderFromFourAndTheHeightFollows) {
  auto* b1 = Button("B1");
  auto* b2 = Button("B2");
  auto* s1 = Spacer("S1");
  auto* b3 = Button("B3");
  toolbar->PositionControls();
  EXPECT_EQ(b1->geometry(), QRect(4, 2, 25, 25));
  EXPECT_EQ(b2->x(), 29);
  EXPECT_EQ(s1->geometry(), QRect(54, 2, 8, 25));
  EXPECT_EQ(b3->x(), 62);
  EXPECT_EQ(toolbar->height(), 29);

  // B1, B2, S1 and B3 end at 87; another 25 would pass 96, so two rows give 2 * 25 + 4 = 54.
  toolbar->resize(100, 29);  // the fourth and fifth wrap
  Button("B4");
  Button("B5");
  toolbar->PositionControls();
  EXPECT_EQ(toolbar->height(), 54);

  delete b2;  // gone from the list, the rest close up
  toolbar->PositionControls();
  EXPECT_EQ(toolbar->ToolbarControls().Count(), 5);
  EXPECT_EQ(s1->x(), 29);
}

TEST_F(ScToolbarGuiTest, ControlListFilledInCodeIsResolvedAtLoaded) {
  QWidget elsewhere(&form);
  elsewhere.setObjectName("OtherPanel");
  TScToolbar& bar = toolbar->Toolbar();
  bar.BeginLoading();
  auto* b1 = Button("B1");
  auto* b2 = Button("B2");
  auto* b3 = Button("B3");
  // Exists on the form but under another parent, so the list must leave it out.
  Button("Moved", &elsewhere);
  toolbar->AddControlName("B3");
  toolbar->AddControlName("NoSuchButton");
  toolbar->AddControl(b1);
  toolbar->AddControlName("Moved");
  EXPECT_EQ(toolbar->ToolbarControls().Count(), 0);  // only noted while initialising
  bar.Loaded();
  // Noted controls come first in the order given, the unknown name and the foreign child drop out,
  // and B2, a child that was not listed, goes to the end.
  EXPECT_EQ(toolbar->ToolbarControls().ControlNames(), (std::vector<std::string>{"B3", "B1", "B2"}));
  EXPECT_LT(b3->x(), b1->x());
  EXPECT_LT(b1->x(), b2->x());
  // Lookup by name ignores case.
  EXPECT_EQ(toolbar->ToolbarControls().IndexOfName("b2"), 2);
}

TEST_F(ScToolbarGuiTest, FormInitialisationStepResolvesTheList) {
  // A window built in code: its styled controls are initialised together.
  QWidget window;
  window.setObjectName("DatabaseForm");
  auto* bar = new TScToolbarWidget(&window, "DatabaseToolbar");
  bar->resize(300, 32);
  ScFormLoading loading(window);
  auto* open = new TScToolbarButtonWidget(bar, "OpenButton");
  auto* spacer = new TScSpacerWidget(bar, "Spacer1");
  auto* close = new TScToolbarButtonWidget(bar, "CloseButton");
  bar->AddControl(close);
  bar->AddControlName("Spacer1");
  // Set while loading, yet the 60 x 40 size must be on the buttons once Finish has run: 4 + 60
  // puts the spacer at 64, and its 8 pixels put the last button at 72.
  bar->Toolbar().SetTextOptions(ttoShowTextLabels);
  loading.Finish();
  EXPECT_EQ(bar->ToolbarControls().ControlNames(), (std::vector<std::string>{"CloseButton", "Spacer1", "OpenButton"}));
  EXPECT_EQ(close->geometry(), QRect(4, 2, 60, 40));
  EXPECT_EQ(spacer->x(), 64);
  EXPECT_EQ(open->x(), 72);
  EXPECT_EQ(bar->height(), 44);
}

TEST_F(ScToolbarGuiTest, TextOptionsPresetsAndHandSetValues) {
  auto* b1 = Button("B1");
  TScToolbar& bar = toolbar->Toolbar();
  bar.SetTextOptions(ttoShowTextLabels);
  EXPECT_EQ(bar.TextOptions(), ttoShowTextLabels);
  EXPECT_EQ(b1->size(), QSize(60, 40));
  EXPECT_TRUE(b1->Button().ShowCaption());
  EXPECT_EQ(b1->Button().Layout(), blGlyphTop);
  EXPECT_EQ(bar.RowHeight(), 40);
  EXPECT_EQ(bar.ButtonLayout(), blGlyphTop);
  EXPECT_EQ(toolbar->height(), 44);
  bar.SetTextOptions(ttoSelectiveTextOnRight);
  EXPECT_EQ(b1->size(), QSize(60, 25));
  EXPECT_EQ(b1->Button().Layout(), blGlyphLeft);
  // A width set by hand no longer belongs to a preset, so the option turns to ttoCustom.
  bar.SetButtonWidth(30);
  EXPECT_EQ(bar.TextOptions(), ttoCustom);
}

TEST_F(ScToolbarGuiTest, AutoStyleFollowsAlignmentAndVerticalColumns) {
  TScToolbar& bar = toolbar->Toolbar();
  EXPECT_EQ(bar.BorderSides(), sdTop);
  EXPECT_EQ(bar.BorderOuter(), fsGroove);
  bar.SetAlign(alBottom);
  EXPECT_EQ(bar.BorderSides(), sdBottom);
  auto* b1 = Button("B1");
  auto* s1 = Spacer("S1");
  Button("B2");
  Button("B3");
  bar.SetAlign(alLeft);
  EXPECT_EQ(bar.BorderSides(), sdLeft);
  // Height 70 leaves room down to 66. B1, S1 and B2 end at 62, so B3 starts a second column and
  // the width becomes 2 * 25 + 4 = 54.
  toolbar->resize(toolbar->width(), 70);
  bar.SetOrientation(orVertical);
  EXPECT_EQ(s1->size(), QSize(25, 8));
  EXPECT_EQ(b1->geometry(), QRect(4, 4, 25, 25));
  EXPECT_EQ(toolbar->width(), 54);  // two columns

  const QRect before = b1->geometry();
  // Dropping the divider removes the frame but must not shift the controls.
  bar.SetShowDivider(false);
  EXPECT_EQ(bar.BorderOuter(), fsNone);
  EXPECT_EQ(b1->geometry(), before);
  // A border set by hand ends the automatic style.
  bar.SetBorderOuter(fsRaised);
  EXPECT_FALSE(bar.AutoStyle());
}

TEST_F(ScToolbarGuiTest, OverflowButtonWithoutWrapping) {
  toolbar->resize(100, 29);
  for (const char* name : {"B1", "B2", "B3", "B4", "B5"}) Button(name);
  TScToolbar& bar = toolbar->Toolbar();
  bar.SetWrapControls(false);
  toolbar->PositionControls();  // judged on the places of the layout before
  ASSERT_NE(toolbar->OverflowButton(), nullptr);
  EXPECT_TRUE(toolbar->OverflowButton()->isVisibleTo(toolbar));
  EXPECT_EQ(toolbar->OverflowButton()->geometry(), QRect(86, 0, 14, 29));
  EXPECT_EQ(bar.GetInvalidationMargins(), (Point{15, 1}));
  toolbar->resize(300, 29);
  toolbar->PositionControls();
  EXPECT_FALSE(toolbar->OverflowButton()->isVisibleTo(toolbar));
}

TEST_F(ScToolbarGuiTest, InnerToolbarNeverResizesAndManyChildrenEnd) {
  auto* inner = new TScToolbarWidget(toolbar, "Inner");
  // Its parent is a toolbar, so the request for automatic sizing is refused.
  inner->Toolbar().SetAutoResize(true);
  EXPECT_FALSE(inner->Toolbar().AutoResize());

  toolbar->resize(300, 32);
  for (int i = 0; i < 500; ++i) Button(("B" + std::to_string(i)).c_str());
  toolbar->PositionControls();
  EXPECT_EQ(toolbar->ToolbarControls().Count(), 501);
  // Eleven buttons fit a row of 300, so 500 need at least 46 rows, or 1150 pixels; the bound is
  // loose.
  EXPECT_GT(toolbar->height(), 25 * 40);
}

}  // namespace
}  // namespace vandrel
