/*
 * Exercises the layout editor against a real display form, settings file and list tables. A change
 * is followed from a control into the editor's settings record, on to the display as a preview
 * and, after Save, into the settings file, so several tests compare those three copies. The
 * fixture builds the parts and Open() creates the editor over them; stored settings, list rows or
 * a selected view that the editor should find at opening must be in place before that call.
 * Dialogs are answered by scoped callbacks, and the later tests send mouse events and measure how
 * the controls lie.
 */
#include "seating/ConfigureMainDisplayForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <deque>

#include "controls/ScDBGridWidget.h"
#include "controls/ScFontComboBox.h"
#include "controls/ScSpinButtons.h"
#include "controls/ScSpinEdit.h"
#include "database/TableDefinitions.h"
#include "engine/Regstri.h"
#include "platform/forms/Automation.h"
#include "platform/forms/FormSeams.h"
#include "platform/os/DialogSeam.h"
#include "platform/tables/DataSource.h"
#include "platform/tables/Table.h"
#include "seating/DisplayForm.h"
#include "seating/SeatingHost.h"
#include "tests/database/DataModuleFixture.h"
#include "tests/seating/SeatingHostDoubles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/tables/TableFixture.h"

namespace vandrel {
namespace {

// The display's own lists are the run-time tables' (as the main window gives
// them).
class LayoutHost : public test::ViewSettingsHost {
 public:
  // One shown speaker channel is the starting count that the tests of the channel count and of
  // Save rely on.
  LayoutHost() { maxShown = 1; }
  DataSource* SpeakerListSource() override { return speakers; }
  DataSource* ReplyListSource() override { return replies; }
  // Not owned. They are null until SetUp points them at the fixture's data sources, which it does
  // before the display is built from this host.
  DataSource *speakers = nullptr, *replies = nullptr;
};

// The settings file, the run-time lists, the seating views, the display and
// the editor over them (opened with Open).
class LayoutEditorTest : public ::testing::Test {
 protected:
  // The order matters: the settings file is opened first, the table files exist before the tables
  // open them, and the display comes last because it is built from a host that must already know
  // its list sources.
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on
    // without its settings file.
    ASSERT_TRUE(OpenSettingsRegistry(folder_ / "QVControl.reg", error)) << error;
    for (const TableDef& def : tables::WorkTables())
      if (def.fileName == "SpeakerList.db" || def.fileName == "ReplyList.db") CreateTableFile(folder_, def);
    // The pairs hold pointers, so the loop opens the fixture's own tables and not copies of them.
    for (auto [table, file] : {std::pair{&speakers_, "SpeakerList.db"}, std::pair{&replies_, "ReplyList.db"}}) {
      table->SetDatabaseName(folder_);
      table->SetTableName(file);
      table->Open();
    }
    host_.speakers = &speakerSource_;
    host_.replies = &replySource_;
    dm2_ = std::make_unique<TDM2>(session_, root_, program_, "Standard", 0, views_);
    // The ID is kept because tests compare it with the host's view and with the stored
    // "SelectedViewID". The list is loaded again afterwards, so that views_, which the editor's
    // box is filled from, contains "Hall".
    hall_ = dm2_->AddView("Hall", false);
    dm2_->LoadViewList(views_, 0);
    display_ = std::make_unique<TDisplayForm>(host_);
    display_->resize(640, 480);
  }
  // The editor goes first because it takes its callback off the display when it is destroyed, so
  // the display must still exist. The display in turn is built on host_, and the settings file is
  // closed when neither form is left.
  void TearDown() override {
    editor_.reset();
    display_.reset();
    CloseSettingsRegistry();
  }
  // Creates and shows the editor. The context carries plain pointers to the fixture's parts, so
  // these must outlive editor_. The returned reference is good until editor_ is reset.
  TConfigureMainDisplayForm& Open() {
    LayoutEditorContext context;
    context.display = display_.get();
    // Counts the editor's requests to reset the vote results; opening the editor makes exactly
    // one.
    context.resetVoteResults = [this] { ++resets_; };
    context.seating.host = &host_;
    context.seating.dm2 = dm2_.get();
    context.seating.viewList = &views_;
    context.seating.defaultViewName = "Standard";
    editor_ = std::make_unique<TConfigureMainDisplayForm>(nullptr, context);
    editor_->show();
    // Lets the events queued by show() run, so that a test meets the editor after its first
    // layout.
    QApplication::processEvents();
    return *editor_;
  }
  // The table's name is the file's name up to the dot, so "SpeakerList.db" is asked for count(*)
  // FROM SpeakerList. The count is read from the file itself and not through the open Table
  // objects. The text ends in a line break: one row gives "1\n".
  std::string Rows(const char* file) {
    return test::Sqlite(folder_ / file,
                        "SELECT count(*) FROM " + std::string(file).substr(0, std::string(file).find('.')));
  }

  std::filesystem::path folder_ = test::MakeTempFolder("layout");
  std::filesystem::path program_ = test::MakeProgramFolder();
  std::filesystem::path root_ = test::MakePictureRoot();
  // Declaration order is also build order, and destruction runs backwards: the tables need the
  // session, and the sources need the tables, so each goes before the thing it points at.
  TableSession session_;
  Table speakers_{session_}, replies_{session_};
  DataSource speakerSource_{&speakers_}, replySource_{&replies_};
  std::vector<vrsviews> views_;
  std::unique_ptr<TDM2> dm2_;
  std::int32_t hall_ = 0;
  LayoutHost host_;
  std::unique_ptr<TDisplayForm> display_;
  std::unique_ptr<TConfigureMainDisplayForm> editor_;
  int resets_ = 0;
};

TEST_F(LayoutEditorTest, EachPageShowsItsDisplayPageAndAChangePreviewsAtOnce) {
  TConfigureMainDisplayForm& e = Open();
  EXPECT_EQ(ConfigureMainDisplayForm, &e);
  EXPECT_EQ(resets_, 1);
  EXPECT_FALSE(e.SaveButton->isEnabled());
  struct Case {
    // A votePage of -1 marks a row where the vote notebook is not compared.
    int page, sub, displayPage, votePage;
  };
  // Sub-pages 0 and 1 of the vote header share notebook page 0, so from there on the two
  // numberings differ by one: sub-page 2 shows page 1, and 3 shows page 2.
  for (const Case& c : std::vector<Case>{{0, 0, 0, -1},
                                         {1, 0, 1, 0},
                                         {1, 1, 1, 0},
                                         {1, 2, 1, 1},
                                         {1, 3, 1, 2},
                                         {2, 0, 2, -1},
                                         {3, 0, 3, -1},
                                         {4, 0, 4, -1}}) {
    e.ThePageControl->setCurrentIndex(c.page);
    e.VoteHeaderPageControl->setCurrentIndex(c.sub);
    // Called after both indexes are set, so that it works from the finished pair.
    e.ThePageControlChange();
    EXPECT_EQ(display_->CurrentPage(), c.displayPage) << c.page << "/" << c.sub;
    if (c.votePage >= 0) {
      EXPECT_EQ(display_->VoteNotebookPage(), c.votePage) << c.sub;
    }
  }
  e.ThePageControl->setCurrentIndex(0);
  auto* bold = e.findChild<CheckBox*>("SpeakerListHeaderFontBoldCheckBox");
  ASSERT_NE(bold, nullptr);
  // The test flips whatever value is stored, so it does not depend on the default.
  const bool stored = ReadConferenceProperty().HeaderFontIsBold;
  bold->SetChecked(!stored);
  EXPECT_EQ(display_->GetConferenceProperty().HeaderFontIsBold, !stored);
  EXPECT_EQ(ReadConferenceProperty().HeaderFontIsBold, stored);  // previewed, not stored
  EXPECT_TRUE(e.SaveButton->isEnabled());
}

TEST_F(LayoutEditorTest, FontBoxesListOnlyTrueTypeFamiliesAndKeepAStoredFamilyTheyDoNotList) {
  std::vector<std::string> trueType;
  // The expected list comes from the installed families, so the test fits whatever fonts the
  // machine has. The flag is one bit among others in pitchAndFamily, hence the mask.
  for (const ScFontFamily& f : InstalledFontFamilies())
    if (f.pitchAndFamily & kTrueTypeFont) trueType.push_back(f.name);
  ASSERT_FALSE(trueType.empty()) << "the tests need one scalable font";
  conferenceproperty stored = ReadConferenceProperty();
  stored.HeaderFontName = "No Such Family";
  stored.ListFontName = trueType.front();
  StoreConferenceProperty(stored);
  // SetUp built the display before these fonts were stored, so it has to read the settings again
  // before the editor opens.
  display_->LoadAndApplySettings();
  TConfigureMainDisplayForm& e = Open();
  for (const char* name :
       {"SpeakerListHeaderFontComboBox", "SpeakerListFooterFontComboBox", "SpeakerListFontComboBox",
        "SpeakerListFixedFontComboBox", "VoteHeaderOverFontComboBox", "VoteHeaderUnderFontComboBox",
        "VoteHeaderBarGraphVoteWeightFontComboBox", "VoteTimeFontComboBox", "WelcomeRollCallFontComboBox",
        "VoteSummaryFontComboBox", "VoteResultTable_SeatNumberFontComboBox", "VoteResultTable_NameFontComboBox"}) {
    auto* box = dynamic_cast<FontBoxWidget*>(FindAutomationTarget(&e, name));
    ASSERT_NE(box, nullptr) << name;
    const TScFontComboBox& list = box->State();
    // The count catches a family left out, and the loop below catches one that lacks the flag.
    ASSERT_EQ(list.Count(), static_cast<int>(trueType.size())) << name;
    for (int i = 0; i < list.Count(); ++i) EXPECT_TRUE(list.ItemPitchAndFamily(i) & kTrueTypeFont) << list.Item(i);
  }
  auto* header = dynamic_cast<FontBoxWidget*>(FindAutomationTarget(&e, "SpeakerListHeaderFontComboBox"));
  auto* list = dynamic_cast<FontBoxWidget*>(FindAutomationTarget(&e, "SpeakerListFontComboBox"));
  EXPECT_EQ(list->State().FontName(), trueType.front());
  // An unlisted family selects nothing, and the record keeps it until a pick.
  EXPECT_EQ(header->State().ItemIndex(), -1);
  // Finding no match for the stored family is not a change by the operator, so opening alone must
  // leave Save disabled.
  EXPECT_FALSE(e.SaveButton->isEnabled());
  // Only the list font is picked. Save then writes the whole record, so a header box with no
  // selection must not have put an empty name over "No Such Family".
  ASSERT_TRUE(list->Select(QString::fromStdString(trueType.back())).ok);
  EXPECT_EQ(display_->GetConferenceProperty().ListFontName, trueType.back());  // previewed
  e.SaveButtonClick();
  EXPECT_EQ(ReadConferenceProperty().HeaderFontName, "No Such Family");
  EXPECT_EQ(ReadConferenceProperty().ListFontName, trueType.back());
  // A pick in the header box itself is what finally replaces the unlisted name.
  ASSERT_TRUE(header->Select(QString::fromStdString(trueType.front())).ok);
  EXPECT_EQ(e.ConferenceSettings.HeaderFontName, trueType.front());
}

TEST_F(LayoutEditorTest, ItemBoxesTakeAPickedItemAndRefuseTypedText) {
  TConfigureMainDisplayForm& e = Open();
  AutomationTarget* bevel = FindAutomationTarget(&e, "SpeakerListHeaderPanelBevelComboBox");
  ASSERT_NE(bevel, nullptr);
  // The item's text is turned into the number kept in the record; "Flat" gives 2.
  ASSERT_TRUE(bevel->Select("Flat").ok);
  EXPECT_EQ(e.ConferenceSettings.HeaderBackgroundBevel, 2);
  EXPECT_EQ(display_->GetConferenceProperty().HeaderBackgroundBevel, 2);  // previewed
  // The refusal must leave no trace: the record keeps 2 and the box still reads "Flat".
  EXPECT_FALSE(bevel->SetText("Sunken").ok);
  EXPECT_EQ(e.ConferenceSettings.HeaderBackgroundBevel, 2);
  EXPECT_EQ(bevel->Get("text").text, "Flat");
}

TEST_F(LayoutEditorTest, TableColourButtonsShowTheirFieldsColourAndTakeThePickedOne) {
  TConfigureMainDisplayForm& e = Open();
  e.ThePageControl->setCurrentIndex(1);  // the vote header page, whose table the display then shows
  e.ThePageControlChange();
  auto* padding = dynamic_cast<ColorFaceButton*>(FindAutomationTarget(&e, "VoteResultTable_PaddingColorScButton"));
  ASSERT_NE(padding, nullptr);
  EXPECT_FALSE(padding->State().ThemeAware());
  EXPECT_EQ(padding->State().GetColor(), e.VoteHeaderSettings.Table.CellPaddingColor);
  // Answers the colour dialog as if the operator had accepted red 0x10, green 0x20 and blue 0x30.
  // The answer applies as long as this object is in scope.
  dialogseam::ScopedStdDialogAnswerer colour([](const dialogseam::StdDialogRequest&) {
    dialogseam::StdDialogAnswer answer;
    answer.accepted = true;
    answer.color = QColor(0x10, 0x20, 0x30);
    return std::optional<dialogseam::StdDialogAnswer>(answer);
  });
  ASSERT_TRUE(padding->Click().ok);
  // The record keeps red in the lowest byte and blue in the third, so the picked 0x10, 0x20, 0x30
  // becomes 0x302010.
  EXPECT_EQ(e.VoteHeaderSettings.Table.CellPaddingColor, 0x302010u);
  EXPECT_EQ(padding->State().GetColor(), 0x302010u);
  EXPECT_EQ(display_->GetVoteHeaderProperty().Table.CellPaddingColor, 0x302010u);  // previewed
}

TEST_F(LayoutEditorTest, ShowBoxesNeverLeaveEveryPartHiddenAndNameOrOrganisationStaysOn) {
  TConfigureMainDisplayForm& e = Open();
  CheckBox* header = e.SpeakerListHeaderEnabledCheckBox;
  CheckBox* footer = e.SpeakerListFooterEnabledCheckBox;
  CheckBox* list = e.SpeakerListEnabledCheckBox;
  struct Step {
    // The box to click and its new state, then the enabled flags expected on all three boxes
    // afterwards.
    CheckBox* box;
    bool checked;
    bool headerEnabled, footerEnabled, listEnabled;
  };
  // The steps build on one another and cannot be reordered. A box is locked while it is the last
  // one checked, and is freed as soon as a second one is checked.
  const std::vector<Step> steps{
      {header, false, true, true, true},   // footer and list still on
      {footer, false, true, true, false},  // the list alone: locked
      {header, true, true, true, true},    // header back: list free again
      {list, false, false, true, true},    // the header alone: locked
      {footer, true, true, true, true},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    s.box->SetChecked(s.checked);
    EXPECT_EQ(header->isEnabled(), s.headerEnabled);
    EXPECT_EQ(footer->isEnabled(), s.footerEnabled);
    EXPECT_EQ(list->isEnabled(), s.listEnabled);
  }
  // The last step leaves header and footer on and the list off, and the record must agree with the
  // boxes.
  EXPECT_TRUE(e.ConferenceSettings.HeaderIsEnabled && e.ConferenceSettings.FooterIsEnabled);
  EXPECT_FALSE(e.ConferenceSettings.ListsAreEnabled);

  // Footer mode 0 locks the block controls; in modes 1-3 Name and Organisation lock each other.
  e.SpeakerListFooterPanelShowSpeakerModeComboBox->State().SetItemIndex(0);
  // The handler copies the chosen index into FooterShowSpeakerMode and then decides which of the
  // footer controls are enabled.
  e.FooterModeChange();
  EXPECT_FALSE(e.SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->isEnabled());
  EXPECT_FALSE(e.SpeakerListFooterPanelShowSpeakerModeNameCheckBox->isEnabled());
  e.SpeakerListFooterPanelShowSpeakerModeComboBox->State().SetItemIndex(2);
  e.FooterModeChange();
  EXPECT_EQ(e.ConferenceSettings.FooterShowSpeakerMode, 2);
  EXPECT_TRUE(e.SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->isEnabled());
  // Clearing Name leaves Organisation as the last one on, which locks it.
  e.SpeakerListFooterPanelShowSpeakerModeNameCheckBox->SetChecked(false);
  EXPECT_FALSE(e.SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox->isEnabled());
  e.SpeakerListFooterPanelShowSpeakerModeNameCheckBox->SetChecked(true);
  // This is possible because Name was checked again first; the lock now moves over to Name.
  e.SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox->SetChecked(false);
  EXPECT_FALSE(e.SpeakerListFooterPanelShowSpeakerModeNameCheckBox->isEnabled());
  EXPECT_TRUE(e.SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox->isEnabled());
}

TEST_F(LayoutEditorTest, FontHeightsStopAtMinusFiveAndSharesStepWithinTheirBounds) {
  TConfigureMainDisplayForm& e = Open();
  // Heights are negative, so a step down in size moves towards zero: -6 becomes -5, and a further
  // step stays there.
  e.ConferenceSettings.HeaderMatterFontSize = -6;
  e.FontSizeStep(&e.ConferenceSettings.HeaderMatterFontSize, false);
  EXPECT_EQ(e.ConferenceSettings.HeaderMatterFontSize, -5);
  e.FontSizeStep(&e.ConferenceSettings.HeaderMatterFontSize, false);
  EXPECT_EQ(e.ConferenceSettings.HeaderMatterFontSize, -5);
  // Thirty steps of one from -5 end at -35, so no bound on large sizes is met on the way.
  for (int i = 0; i < 30; ++i) e.FontSizeStep(&e.ConferenceSettings.HeaderMatterFontSize, true);
  EXPECT_EQ(e.ConferenceSettings.HeaderMatterFontSize, -35);

  // The contents share of one channel, in footer mode 1.
  e.SpeakerListFooterPanelShowSpeakerModeComboBox->State().SetItemIndex(1);
  e.FooterModeChange();
  // The channel count decides which share FooterContentsStep changes; with 1 it is the one-channel
  // share.
  e.SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->State().SetValue(1);
  // A reference, so that each read sees what the editor has just written into its record.
  float& share = e.ConferenceSettings.FooterOneChannel_AreaHeightPercentage;
  // Makes the given number of clicks and counts those that changed the field. Clicks that a bound
  // swallows show up as the difference: 20 clicks with 16 changes mean that four had no effect.
  auto steps = [&](bool up, int clicks, float& field, auto step) {
    int changed = 0;
    for (int i = 0; i < clicks; ++i) {
      const float before = field;
      step(up);
      if (field != before) ++changed;
    }
    return changed;
  };
  share = 0.5f;
  // A step is 0.025, so the way from 0.5 down to 0.1 takes 16 steps and the other four clicks do
  // nothing.
  EXPECT_EQ(steps(false, 20, share, [&](bool up) { e.FooterContentsStep(up); }), 16);
  EXPECT_NEAR(share, 0.1, 1e-6);
  share = 0.5f;
  // Upwards the share gets 17 steps from 0.5 and stops at 0.925, which is 0.5 + 17 * 0.025.
  EXPECT_EQ(steps(true, 20, share, [&](bool up) { e.FooterContentsStep(up); }), 17);
  EXPECT_NEAR(share, 0.925, 1e-6);
  // Two channels step their own share.
  e.SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->State().SetValue(2);
  const float one = share;
  // One step down brings the two-channel share to 0.475, while the one-channel share stays exactly
  // as it was.
  e.FooterContentsStep(false);
  EXPECT_EQ(share, one);
  EXPECT_NEAR(e.ConferenceSettings.FooterTwoChannel_AreaHeightPercentage, 0.475, 1e-6);
  // The group-time share with 32-bit limits and steps.
  float& group = e.ConferenceSettings.FooterSpeakerGroupTime_AreaSharingPercentage;
  group = 0.5f;
  // Repeated float steps gather rounding errors, so one step more or less can fit before the
  // bound. The checks therefore allow a range: at least 16 changes, and an end value that may be
  // near 0.1 or one step lower, near 0.075.
  const int downs = steps(false, 20, group, [&](bool up) { e.GroupTimeStep(up); });
  EXPECT_GE(downs, 16);
  EXPECT_LE(group, 0.1f + 1e-6f);
  EXPECT_GT(group, 0.07f);
}

TEST_F(LayoutEditorTest, TheChannelCountShowsAtOnceButIsStoredOnlyBySave) {
  TConfigureMainDisplayForm& e = Open();
  e.SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->State().SetValue(2);
  // A count of 2 turns on the first two of the four channels.
  EXPECT_EQ(display_->FooterChannelShown, (std::array<bool, 4>{true, true, false, false}));
  EXPECT_EQ(host_.maxShown, 1);
  // 99 is the default handed in for an absent value; getting it back shows that nothing has been
  // stored yet.
  EXPECT_EQ(ReadRegistryInteger("MaxNumberOfShownSpeakersInFooter", 99), 99);
  e.SaveButtonClick();
  EXPECT_EQ(host_.maxShown, 2);
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("MaxNumberOfShownSpeakersInFooter"), 2);
}

TEST_F(LayoutEditorTest, PictureChoiceFollowsWhichPicturesAreNamed) {
  TConfigureMainDisplayForm& e = Open();
  struct Case {
    const char *welcome, *goodbye;
    bool welcomeEnabled, goodbyeEnabled, welcomeChecked, goodbyeChecked;
  };
  // The rows run in order on one editor, and the last depends on the third: goodbye was chosen
  // there, so it stays chosen when both pictures are named. In the second and third rows the
  // choice moves to the one picture that has a name.
  for (const Case& c : std::vector<Case>{{"", "", false, false, false, false},
                                         {"/x/w.bmp", "", true, false, true, false},
                                         {"", "/x/g.bmp", false, true, false, true},
                                         {"/x/w.bmp", "/x/g.bmp", true, true, false, true}}) {
    // A picture counts as present when its name is not empty; an empty name disables the controls
    // that belong to it.
    e.WelcomeSettings.WelcomeImage = c.welcome;
    e.WelcomeSettings.GoodbuyImage = c.goodbye;
    e.UpdateImageChoice();
    EXPECT_EQ(e.ShowWelcomeImageRadioButton->isEnabled(), c.welcomeEnabled) << c.welcome << c.goodbye;
    EXPECT_EQ(e.ShowGoodbyeImageRadioButton->isEnabled(), c.goodbyeEnabled);
    EXPECT_EQ(e.NoWelcomeImageBitBtn->isEnabled(), c.welcomeEnabled);
    EXPECT_EQ(e.GoodByeImageTransparentCheckBox->isEnabled(), c.goodbyeEnabled);
    EXPECT_EQ(e.ShowWelcomeImageRadioButton->Checked(), c.welcomeChecked);
    EXPECT_EQ(e.ShowGoodbyeImageRadioButton->Checked(), c.goodbyeChecked);
  }
  // Both named, the goodbye choice kept from before; the welcome radio shows the welcome one.
  e.ShowWelcomeImageRadioButton->SetChecked(true);
  EXPECT_FALSE(e.ShowGoodbyeImageRadioButton->Checked());
  // Once for each value of the flag, so that both pictures are dropped and no choice is left to
  // show.
  e.NoPictureClick(true);
  e.NoPictureClick(false);
  EXPECT_FALSE(e.ShowWelcomeImageRadioButton->Checked() || e.ShowGoodbyeImageRadioButton->Checked());
}

TEST_F(LayoutEditorTest, TableTooSmallFollowsTheDisplaysOverflowReport) {
  {
    // The reference lives in this inner block because the editor it refers to is destroyed right
    // after it.
    TConfigureMainDisplayForm& e = Open();
    ASSERT_TRUE(display_->OnVoteTableOverflow);
    // isHidden() reads the label's own flag. isVisible() would also be false whenever the label's
    // page is not the current one, and so could not tell the two apart.
    EXPECT_TRUE(e.VoteResultTable_TableTooSmallScLabel->isHidden());
    // The test calls the callback itself in place of the display, so no table has to overflow for
    // real.
    display_->OnVoteTableOverflow(true);
    EXPECT_FALSE(e.VoteResultTable_TableTooSmallScLabel->isHidden());
    display_->OnVoteTableOverflow(false);
    EXPECT_TRUE(e.VoteResultTable_TableTooSmallScLabel->isHidden());
  }
  editor_.reset();
  // The display outlives the editor, so a callback left behind would reach into a destroyed form.
  // The global pointer to the editor is cleared for the same reason.
  EXPECT_FALSE(display_->OnVoteTableOverflow);
  EXPECT_EQ(ConfigureMainDisplayForm, nullptr);
}

TEST_F(LayoutEditorTest, SaveStoresTheFiveRecordsTheChannelCountAndTheSeatingView) {
  TConfigureMainDisplayForm& e = Open();
  // One field is changed in each of the five records, so a record that Save leaves out fails on
  // its own line below.
  e.ConferenceSettings.HeaderFontColor = 0x123456;
  e.VoteHeaderSettings.Table.NumberOfColumns = 3;
  e.VoteTimeSettings.FontIsBold = false;
  e.WelcomeSettings.BackgroundColor = 0x00AA00;
  e.VoteSummarySettings.FontName = "Liberation Serif";
  e.SelectVoteResultSeatingComboBox->State().SetItemIndex(1);  // "-- Disable --", then the views by name
  // Stops here if the list is ordered differently, since the IDs expected below belong to this
  // view.
  ASSERT_EQ(e.SelectVoteResultSeatingComboBox->State().Text(), "Hall");
  e.SeatingViewChange();
  e.SaveButtonClick();
  EXPECT_FALSE(e.SaveButton->isEnabled());
  EXPECT_EQ(ReadConferenceProperty().HeaderFontColor, 0x123456u);
  EXPECT_EQ(ReadVoteHeaderProperty().Table.NumberOfColumns, 3);
  EXPECT_FALSE(ReadVoteTimeProperty().FontIsBold);
  EXPECT_EQ(ReadWelcomeProperty().BackgroundColor, 0x00AA00u);
  EXPECT_EQ(ReadVoteSummaryProperty().FontName, "Liberation Serif");
  EXPECT_EQ(host_.view, hall_);
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("SelectedViewID"), hall_);
  // The count was not touched in this test, yet Save writes it as well.
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("MaxNumberOfShownSpeakersInFooter"), 1);
  // Taken after the first Save, so that the comparison at the end covers just the switch to "--
  // Disable --".
  const int width = display_->width();
  // "-- Disable --" stores 0; the display keeps its size.
  e.SelectVoteResultSeatingComboBox->State().SetItemIndex(0);
  e.SeatingViewChange();
  e.SaveButtonClick();
  EXPECT_EQ(host_.view, 0);
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("SelectedViewID"), 0);
  EXPECT_EQ(display_->width(), width);
}

TEST_F(LayoutEditorTest, ClosingAsksOnlyAfterAChangeAndNoShowsTheStoredSettingsAgain) {
  TConfigureMainDisplayForm& e = Open();
  std::deque<int> answers;
  std::vector<QString> asked;
  // Notes each question and hands out the queued answers in turn. The queue must hold an answer
  // before every close that asks, as front() on an empty deque is undefined.
  dialogseam::ScopedAnswerer answerer([&](const dialogseam::BoxQuestion& q) {
    asked.push_back(q.text);
    const int a = answers.front();
    answers.pop_front();
    return a;
  });
  const conferenceproperty stored = ReadConferenceProperty();
  e.ConferenceSettings.HeaderBackgroundColor = 0x0000AA;
  // The record was changed directly, without a control, so this call is what carries the colour to
  // the display.
  e.PreviewCurrentPage();
  EXPECT_EQ(display_->GetConferenceProperty().HeaderBackgroundColor, 0x0000AAu);
  answers = {kModalCancel};
  // Cancel keeps the window and its unsaved change, which is why the next close asks again.
  EXPECT_FALSE(e.close());
  EXPECT_TRUE(e.isVisible());
  answers = {kModalNo};
  EXPECT_TRUE(e.close());
  EXPECT_EQ(asked, (std::vector<QString>(2, "Save changes?")));
  // Answering No has to undo the preview too: the display goes back to the stored colour.
  EXPECT_EQ(display_->GetConferenceProperty().HeaderBackgroundColor, stored.HeaderBackgroundColor);
  EXPECT_EQ(ReadConferenceProperty(), stored);
}

// The display's lists show the editor's ten sample rows while it is open and
// the operator's lists again once it closes; the operator's list tables hold
// their own rows throughout, none of the samples.
TEST_F(LayoutEditorTest, AnUnchangedOpenAndCloseWritesOnlyTheCustomColoursAndLeavesTheOperatorsListsAlone) {
  // One row per list is enough to tell the operator's data from the ten samples: every count below
  // is either 1 or 10.
  for (Table* list : {&speakers_, &replies_}) {
    list->Append();
    list->SetFieldValue("EntryOrderNumber", 1);
    list->SetFieldValue("DelegateUnitID", 1004);
    list->SetFieldValue("DelegateName", QStringLiteral("Ines Berg"));
    list->Post();
  }
  SettingsStore& store = OpenedSettingsRegistry();
  // Taken before the editor opens, so that the names it writes can be picked out afterwards.
  std::vector<std::string> before = store.GetValueNames();
  // Slot 3 is set both in Qt's colour dialog and in the file. The stored text names the slot by
  // letter, D for 3, and gives blue, green, red, so 0x11, 0x22, 0x33 is written as 332211.
  QColorDialog::setCustomColor(3, QColor(0x11, 0x22, 0x33));
  store.WriteString("UserDefinedColor3", "ColorD=332211");
  // Added by hand because this name was written after the list was read; otherwise it would count
  // as new.
  before.push_back("UserDefinedColor3");
  display_->SetSpeakerCount(1);
  display_->SetReplyCount(1);
  TConfigureMainDisplayForm& e = Open();
  TScDBGrid& shown = display_->SpeakerListTable().State();
  EXPECT_EQ(display_->SpeakerListTable().Rows(), 10);
  EXPECT_EQ(display_->ReplyListTable().Rows(), 10);
  // The samples are numbered from 0, so the tenth row ends in 9.
  EXPECT_EQ(shown.CellText(9, 0), "Seat_9");
  EXPECT_EQ(shown.CellText(9, 3), "Function_9");
  EXPECT_EQ(display_->NumberOfSpeakersInQueueLabel().Label().Caption(), "10");
  // The operator's count changes meanwhile: the preview keeps its own.
  display_->SetSpeakerCount(2);
  EXPECT_EQ(display_->NumberOfSpeakersInQueueLabel().Label().Caption(), "10");
  EXPECT_EQ(Rows("SpeakerList.db"), "1\n");
  EXPECT_EQ(Rows("ReplyList.db"), "1\n");
  EXPECT_EQ(display_->MatterLabel().Label().Caption(), "Abcdefgh...");
  EXPECT_TRUE(e.close());
  EXPECT_EQ(display_->SpeakerListTable().Rows(), 1);
  EXPECT_EQ(shown.CellText(0, 1), "Ines Berg");
  EXPECT_EQ(display_->ReplyListTable().Rows(), 1);
  // The 2 that arrived during the preview was kept in the background and appears once the samples
  // are gone.
  EXPECT_EQ(display_->NumberOfSpeakersInQueueLabel().Label().Caption(), "2");
  EXPECT_EQ(display_->NumberOfReplicatesLabel().Label().Caption(), "1");
  EXPECT_EQ(Rows("SpeakerList.db"), "1\n");
  EXPECT_EQ(Rows("ReplyList.db"), "1\n");
  EXPECT_EQ(display_->MatterLabel().Label().Caption(), "");
  std::vector<std::string> after = store.GetValueNames();
  std::vector<std::string> added;
  for (const std::string& name : after)
    if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
  // The colour dialog has 16 custom slots, and slot 3 was already in the file, which leaves 15 new
  // names. Any other setting written on this path would raise the count.
  EXPECT_EQ(added.size(), 15u);
  // rfind with a start of 0 can match at the very beginning only, which makes it a test for the
  // prefix.
  for (const std::string& name : added) EXPECT_EQ(name.rfind("UserDefinedColor", 0), 0u) << name;
  // The colour read at opening went back out unchanged; an unreadable text counts as white.
  EXPECT_EQ(store.ReadString("UserDefinedColor3"), "ColorD=332211");
  EXPECT_EQ(store.ReadString("UserDefinedColor0"), "ColorA=FFFFFF");
  ColorDialog::SetCustomColorText(5, "ColorF=zz");
  EXPECT_EQ(ColorDialog::CustomColorText(5), "ColorF=FFFFFF");
}

TEST_F(LayoutEditorTest, AViewDeletedInThePictureEditorLeavesTheBoxOnDisable) {
  // Set before Open(), so that the box starts on "Hall".
  host_.view = hall_;
  TConfigureMainDisplayForm& e = Open();
  ASSERT_EQ(e.SelectVoteResultSeatingComboBox->State().Text(), "Hall");
  const int width = display_->width();
  {
    // Runs when the picture editor would be shown: it deletes the view as the operator might
    // there, then closes the form with OK.
    dialogseam::ScopedFormAnswerer answer([&](QWidget&) -> std::optional<int> {
      dm2_->SelectView(hall_);
      dm2_->DeleteCurrentView();
      return kModalOk;
    });
    // The view is gone by the time this returns, so the editor has to refill its box and let go of
    // an ID that no longer exists. Both the host and the file go back to 0.
    e.EditVoteResultSeatingButtonClick();
  }
  EXPECT_EQ(e.SelectVoteResultSeatingComboBox->State().ItemIndex(), 0);
  EXPECT_EQ(e.SelectVoteResultSeatingComboBox->State().Text(), "-- Disable --");
  EXPECT_EQ(host_.view, 0);
  EXPECT_EQ(OpenedSettingsRegistry().ReadInteger("SelectedViewID"), 0);
  EXPECT_EQ(display_->width(), width);
  EXPECT_FALSE(e.SaveButton->isEnabled());  // the return stores at once and leaves Save alone
}

TEST_F(LayoutEditorTest, CustomColoursPickedInEitherEditorSurviveTheLayoutEditorsClose) {
  TConfigureMainDisplayForm& e = Open();
  // Slot 2 has the letter C, and in blue, green, red order 0000FF is pure red.
  ColorDialog::SetCustomColorText(2, "ColorC=0000FF");  // picked in the layout editor
  {
    SeatingPictureEditorContext seating;
    seating.host = &host_;
    seating.dm2 = dm2_.get();
    seating.viewList = &views_;
    seating.defaultViewName = "Standard";
    // Local to this block, so the picture editor is destroyed while the layout editor is still
    // open, the case in which one could overwrite the other's colours.
    TEditVRSeatingForm picture(nullptr, seating);
    picture.show();
    QApplication::processEvents();
    ASSERT_NE(picture.Toolbar(), nullptr);
    // Opening the second editor must not load the stored colours over the one just picked.
    EXPECT_EQ(ColorDialog::CustomColorText(2), "ColorC=0000FF");
    ColorDialog::SetCustomColorText(4, "ColorE=00FF00");  // picked in the picture editor
  }
  EXPECT_TRUE(e.close());
  // Closing writes the custom colours without Save being pressed, and it must write both picks:
  // they live in slots that the two editors share.
  EXPECT_EQ(OpenedSettingsRegistry().ReadString("UserDefinedColor2"), "ColorC=0000FF");
  EXPECT_EQ(OpenedSettingsRegistry().ReadString("UserDefinedColor4"), "ColorE=00FF00");
}

// Sends one mouse event straight to the target. The local point stays at (10, 10) and globalY
// carries the movement. On release no button is reported as held, though the left one is still
// named as the cause, which is how Qt describes a release.
void DragMouse(QWidget& target, QEvent::Type type, int globalY) {
  QMouseEvent event(type, QPointF(10, 10), QPointF(100, globalY), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

TEST_F(LayoutEditorTest, AHeaderDraggedOnTheDisplayIsSavedWithTheEditorsRecord) {
  TConfigureMainDisplayForm& e = Open();
  // Lays the pages out first, so that the height measured below is the one the drag starts from.
  display_->RelayoutPages();
  TScPanel& header = display_->SpeakerQueueHeaderPanel();
  const int before = header.height();
  DragMouse(header, QEvent::MouseButtonPress, 50);
  DragMouse(header, QEvent::MouseMove, 62);
  DragMouse(header, QEvent::MouseButtonRelease, 62);
  // The pointer went from 50 to 62, so the header is 12 pixels taller, and the editor's record
  // takes the same height.
  EXPECT_EQ(header.height(), before + 12);
  EXPECT_EQ(e.ConferenceSettings.HeaderBackgroundHeight, before + 12);
  EXPECT_TRUE(e.SaveButton->isEnabled());
  e.SaveButtonClick();
  EXPECT_EQ(ReadConferenceProperty().HeaderBackgroundHeight, before + 12);
  // Without the editor the header does not move.
  editor_.reset();
  // A drag of 30 pixels this time, which must leave the height that was saved above.
  DragMouse(header, QEvent::MouseButtonPress, 50);
  DragMouse(header, QEvent::MouseMove, 80);
  EXPECT_EQ(header.height(), before + 12);
}

// A click as the operator makes it: a press and, a moment later, a release
// at a point of the window, delivered to whatever control lies there.
void ClickInWindow(QWidget& window, QWidget& control, QPoint at) {
  // The events go to the native window and need its coordinates. Qt then finds the receiver, so a
  // control lying over the target takes the click and the test fails, which sending to the control
  // directly would hide.
  const QPoint point = control.mapTo(&window, at);
  QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  // Keeps the event loop running, so the press is dealt with before the release arrives.
  QTest::qWait(20);
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
  QApplication::processEvents();
}

TEST_F(LayoutEditorTest, EachFontSizeButtonTakesARealClickShowsTheSizeAtOnceAndSaveStoresIt) {
  TConfigureMainDisplayForm& e = Open();
  // Clicks sent through the window handle need a window that is really on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
  struct Case {
    const char* buttons;
    int subPage;  // of the Conference page: 0 Header+Footer, 1 Speaker list
    // A pointer to member lets one loop read the same field from the editor's record, the
    // display's record and the stored one.
    std::int32_t conferenceproperty::*field;
  };
  const Case cases[] = {
      {"SpeakerListHeaderMatterFontSizeScSpinButtons", 0, &conferenceproperty::HeaderMatterFontSize},
      {"SpeakerListHeaderListFontSizeScSpinButtons", 0, &conferenceproperty::HeaderListFontSize},
      {"SpeakerListFooterHeaderFontSizeScSpinButtons", 0, &conferenceproperty::FooterCaptionFontSize},
      {"SpeakerListFooterContentsFontSizeScSpinButtons", 0, &conferenceproperty::FooterContentsFontSize},
      {"SpeakerListFontSizeScSpinButtons", 1, &conferenceproperty::ListFontSize},
      {"ScSpinButtons1", 1, &conferenceproperty::FixedListFontSize},
  };
  const conferenceproperty stored = ReadConferenceProperty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    // The page must be in front before the click, because a control on a hidden page cannot
    // receive it; the visibility check below confirms this.
    e.ConferencePageControl->setCurrentIndex(c.subPage);
    QApplication::processEvents();
    auto* buttons = e.findChild<TScSpinButtonsWidget*>(c.buttons);
    ASSERT_NE(buttons, nullptr);
    ASSERT_TRUE(buttons->isVisible());
    // Aims at the middle of each arrow, taken from the control's own rectangles, so the test does
    // not depend on the size of the buttons.
    const Rect up = buttons->State().UpRightRect(), down = buttons->State().DownLeftRect();
    const QPoint upMiddle((up.left + up.right) / 2, (up.top + up.bottom) / 2);
    const QPoint downMiddle((down.left + down.right) / 2, (down.top + down.bottom) / 2);
    const std::int32_t before = e.ConferenceSettings.*c.field;
    // Up makes the font one larger (heights are negative), on the display at once.
    ClickInWindow(e, *buttons, upMiddle);
    EXPECT_EQ(e.ConferenceSettings.*c.field, before - 1);
    EXPECT_EQ(display_->GetConferenceProperty().*c.field, before - 1) << "shown on the display";
    EXPECT_TRUE(e.SaveButton->isEnabled());
    // One more up and one down cancel out. The result stays at before - 1, and the down arrow is
    // shown to work as well.
    ClickInWindow(e, *buttons, upMiddle);
    ClickInWindow(e, *buttons, downMiddle);
    EXPECT_EQ(e.ConferenceSettings.*c.field, before - 1);
    EXPECT_EQ(display_->GetConferenceProperty().*c.field, before - 1);
    EXPECT_EQ(ReadConferenceProperty().*c.field, stored.*c.field) << "previewed, not stored";
  }
  ClickInWindow(e, *e.SaveButton, QPoint(e.SaveButton->width() / 2, e.SaveButton->height() / 2));
  EXPECT_FALSE(e.SaveButton->isEnabled());
  const conferenceproperty saved = ReadConferenceProperty();
  // Each field got two ups and one down, so a single Save must store every one of them exactly 1
  // below its old value.
  for (const Case& c : cases) EXPECT_EQ(saved.*c.field, stored.*c.field - 1) << c.buttons;
}

// The names of the shown controls that lie over a part of control (its
// siblings stacked above it), each with the part it covers.
std::vector<std::string> Covering(QWidget& control, const std::vector<QRect>& parts) {
  std::vector<std::string> found;
  QWidget* parent = control.parentWidget();
  // The control needs a parent, since its list of children is read without a check.
  const QObjectList& siblings = parent->children();  // bottom to top
  // Starting one past the control leaves those stacked above it. The search is sure to find the
  // control among its parent's children, so adding 1 stays within the list.
  for (auto at = std::find(siblings.begin(), siblings.end(), &control) + 1; at < siblings.end(); ++at) {
    auto* sibling = qobject_cast<QWidget*>(*at);
    // Children that are not widgets, such as layouts, take up no space, and hidden widgets take no
    // clicks.
    if (!sibling || sibling->isHidden()) continue;
    // The parts are in the control's own coordinates and geometry() is in the parent's, so each
    // part is moved by the control's position first. A sibling that meets two parts is named
    // twice.
    for (const QRect& part : parts)
      if (sibling->geometry().intersects(part.translated(control.pos())))
        found.push_back(sibling->objectName().toStdString());
  }
  return found;
}

// Every control of the editor's pages lies clear of the others, so that a
// click on any part of it reaches it (a font-size arrow under a check box's
// empty end took no click), and each check box shows its caption whole.
TEST_F(LayoutEditorTest, NoControlCoversAnother) {
  TConfigureMainDisplayForm& e = Open();
  int pairs = 0, controls = 0;
  for (QWidget* widget : e.findChildren<QWidget*>()) {
    QWidget* parent = widget->parentWidget();
    // Direct children of group boxes and tab sheets are the controls proper; the inner widgets of
    // a compound control are passed over. isHidden() reads the widget's own flag, so controls on
    // pages that are not in front are checked too.
    if (widget->isHidden() || !(qobject_cast<QGroupBox*>(parent) || dynamic_cast<TabSheet*>(parent))) continue;
    ++controls;
    if (auto* buttons = dynamic_cast<TScSpinButtonsWidget*>(widget)) {
      ++pairs;
      const Rect up = buttons->State().UpRightRect(), down = buttons->State().DownLeftRect();
      // An empty rectangle would leave an arrow with no place to click.
      ASSERT_FALSE(up.IsEmpty() || down.IsEmpty()) << buttons->objectName().toStdString();
    }
    EXPECT_EQ(Covering(*widget, {widget->rect()}), std::vector<std::string>{}) << widget->objectName().toStdString();
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
      // The size hint is the width the box asks for to show its mark and its whole caption.
      EXPECT_GE(box->width(), box->sizeHint().width()) << "the caption of " << box->objectName().toStdString();
    }
  }
  // Lower bounds, so that the test cannot pass merely because the search above found few controls
  // or none.
  EXPECT_GE(pairs, 7);
  EXPECT_GE(controls, 60);
}

}  // namespace
}  // namespace vandrel
