/*
 * Builds the dialog in which an operator changes the look of the main display, and shows the
 * changes on the display while it is open. Controls hold pointers to fields of five settings
 * records kept in the form, and FormShow fills those records from the display before it fills the
 * controls. A handler writes its field and calls PreviewCurrentPage, which hands the record of the
 * open tab to the display and enables Save. An enabled Save button is the mark of unsaved work
 * that FormCloseQuery tests. The Loading flag keeps handlers from writing or previewing while
 * controls are being built or filled.
 */
#include "seating/ConfigureMainDisplayForm.h"

#include <QFileInfo>
#include <QGroupBox>

#include "controls/ScLabel.h"
#include "controls/ScSpinButtons.h"
#include "controls/ScSpinEdit.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/canvas/QtColor.h"
#include "platform/forms/FormKit.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"
#include "seating/DisplayForm.h"
#include "seating/SeatingHost.h"

namespace vandrel {

namespace {

// A styled box whose item index is the value: the operator picks from the
// list and types nothing.
TScComboBoxWidget* NewListBox(QWidget* parent, const QString& name, const QStringList& items) {
  auto* box = new TScComboBoxWidget(parent, name);
  box->State().SetStyle(csDropDownList);
  for (const QString& item : items) box->State().Add(item.toStdString());
  return box;
}

// The caller gives just the position. The width of 130 fits the bold boxes placed beside it: a
// font box at x 6 ends at 136 and its bold box starts at 142.
FontBoxWidget* NewFontBox(QWidget* parent, const QString& name, int x, int y) {
  auto* box = new FontBoxWidget(parent, name);
  box->State().SetFontType(ftTrueType);
  box->setGeometry(x, y, 130, 22);
  return box;
}

// A check box as wide as its caption needs: the whole box takes clicks, so
// one wider than that would take them from the control beside it.
CheckBox* NewCheckBox(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w) {
  auto* box = new CheckBox(parent, name);
  box->SetCaption(caption);
  box->setGeometry(x, y, w, 20);
  return box;
}

// The default width of 80 matches the 86-pixel pitch of the colour buttons: one at x 6 ends at 86,
// the next starts at 92 and the one after at 178.
Button* NewButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w = 80) {
  auto* b = new Button(parent, name);
  b->SetCaption(caption);
  b->setGeometry(x, y, w, 24);
  return b;
}

// Sample texts that WriteSampleTexts puts on the display: the first for matters, vote descriptions
// and the welcome line, the second for speaker and organisation names.
const char kSample[] = "Abcdefgh...";
const char kSampleName[] = "Abcdefgh Ijklmopqrstruvw";

// One step of a footer share: within (0.1, 0.9), tested and stepped in double
// precision and kept as a 32-bit float.
void StepShareDouble(float& share, bool up) {
  // The limit is tested before the step, so the result may lie up to one step beyond it: 0.89 goes
  // up to 0.915. Widening to double matters at the limits themselves. The float nearest 0.9 is
  // about 0.89999998, which is below the double 0.9, so a share holding it still steps up to
  // 0.925.
  const double value = share;
  if (up) {
    if (value < 0.9) share = static_cast<float>(value + 0.025);
  } else if (value > 0.1) {
    // The float nearest 0.1 is slightly above the double 0.1, so a share holding it still steps
    // down to 0.075.
    share = static_cast<float>(value - 0.025);
  }
}

// The same with the limits and the step as 32-bit floats.
void StepShareFloat(float& share, bool up) {
  // Float limits make a share of exactly 0.9f or 0.1f stop where it is, because it compares equal
  // to the limit. This is where the result differs from StepShareDouble, so exchanging the two
  // changes the reachable end values.
  if (up) {
    if (share < 0.9f) share = share + 0.025f;
  } else if (share > 0.1f) {
    share = share - 0.025f;
  }
}

}  // namespace

// Creates the controls with Loading set, then attaches the form to the display and hooks its own
// events last. The records are still unfilled at this point; FormShow loads them and sets the
// controls from them.
TConfigureMainDisplayForm::TConfigureMainDisplayForm(QWidget* owner, const LayoutEditorContext& context)
    : Form(owner, QStringLiteral("ConfigureMainDisplayForm")), context_(context) {
  Loading = true;
  CreateComponents();
  // The handler captures this form, so the destructor has to remove it again before the form is
  // gone.
  if (context_.display) context_.display->OnVoteTableOverflow = [this](bool missing) { VoteTableOverflow(missing); };
  SetCaption(LoadStr(strLedCaption));
  // Has to follow CreateComponents, which creates the button. A disabled Save button means that
  // there is nothing to save.
  SaveButton->setEnabled(false);
  // The custom colours are set on the ColorDialog class and not on TheColorDialog. Each is read as
  // text under UserDefinedColor0, UserDefinedColor1 and so on, with the class's default text for a
  // value that is not stored or when there is no settings registry. FormHide writes them back
  // under the same names.
  for (int i = 0; i < ColorDialog::kCustomColorCount; ++i) {
    const QString fallback = ColorDialog::DefaultCustomColorText(i);
    ColorDialog::SetCustomColorText(i, SettingsRegistry
                                           ? QString::fromStdString(ReadRegistryString(
                                                 "UserDefinedColor" + std::to_string(i), fallback.toStdString()))
                                           : fallback);
  }
  // From here the display's lists show the sample rows; FormHide gives the operator's lists back.
  PreviewSampleLists(true);
  Loading = false;
  OnShow = [this](QObject*) { FormShow(); };
  OnHide = [this](QObject*) { FormHide(); };
  OnCloseQuery = [this](QObject*, bool& canClose) { FormCloseQuery(canClose); };
  // Publishes this form through the global pointer, which the destructor clears.
  ConfigureMainDisplayForm = this;
}

// The global pointer is cleared only if it still leads to this form, so a form created later stays
// registered. The display must still exist here, because its overflow handler is removed through
// context_.display.
TConfigureMainDisplayForm::~TConfigureMainDisplayForm() {
  if (ConfigureMainDisplayForm == this) ConfigureMainDisplayForm = nullptr;
  if (context_.display && context_.display->OnVoteTableOverflow) context_.display->OnVoteTableOverflow = nullptr;
}

// The order counts. BuildPages makes the sheets that the other builders fill, and BuildFontGroups
// has to run before BuildSpeakerListExtras, which finds the group boxes by their position among
// the sheet's children. BuildCloseAndSave comes last, when the pages whose change events it hooks
// exist.
void TConfigureMainDisplayForm::CreateComponents() {
  SetClientSize(403, 286);
  const Pages pages = BuildPages();
  BuildFontGroups(pages);
  BuildSpeakerListExtras(pages);
  BuildVoteHeaderColours(pages);
  BuildTableSizeAndColours(pages);
  BuildTableText(pages);
  BuildSeatingView(pages);
  BuildPictures(pages);
  BuildCloseAndSave();
}

// Creation order gives the tabs their indexes, and other methods use those as plain numbers:
// PreviewCurrentPage takes 0 for conference, 1 for vote header, 2 for vote time, 3 for welcome and
// 4 for summary, and ThePageControlChange passes the same index to the display. A tab inserted in
// between shifts them.
TConfigureMainDisplayForm::Pages TConfigureMainDisplayForm::BuildPages() {
  Pages pages;
  ThePageControl = new PageControl(this, QStringLiteral("ThePageControl"));
  ThePageControl->setGeometry(4, 4, 395, 246);
  pages.conference = new TabSheet(ThePageControl, QStringLiteral("ConferenceTabSheet"), LoadStr(strLedConference));
  pages.voteHeader = new TabSheet(ThePageControl, QStringLiteral("VoteHeaderTabSheet"), LoadStr(strLedVotingHeader));
  pages.voteTime = new TabSheet(ThePageControl, QStringLiteral("VoteTimeTabSheet"), LoadStr(strLedVotingTime));
  pages.welcome = new TabSheet(ThePageControl, QStringLiteral("WelcomeTabSheet"), LoadStr(strLedWelcome));
  pages.summary = new TabSheet(ThePageControl, QStringLiteral("VoteSummaryTabSheet"), LoadStr(strLedVotingSummary));
  ConferencePageControl = new PageControl(pages.conference, QStringLiteral("ConferencePageControl"));
  ConferencePageControl->setGeometry(2, 2, 385, 214);
  pages.headerFooter = new TabSheet(ConferencePageControl, QStringLiteral("Conference_HeaderFooterTabSheet"),
                                    LoadStr(strLedHeaderFooter));
  pages.speakerList =
      new TabSheet(ConferencePageControl, QStringLiteral("Conference_SpeakerListTabSheet"), LoadStr(strLedSpeakerList));
  // The four sheets below must stay in the order header, table, bar graph, seating, because
  // VoteHeaderPageControlChange looks up the display's vote page by their index.
  VoteHeaderPageControl = new PageControl(pages.voteHeader, QStringLiteral("VoteHeaderPageControl"));
  VoteHeaderPageControl->setGeometry(2, 2, 385, 214);
  pages.headerPage =
      new TabSheet(VoteHeaderPageControl, QStringLiteral("VoteHeaderConfigTabSheet"), LoadStr(strLedHeaderPage));
  pages.tablePage =
      new TabSheet(VoteHeaderPageControl, QStringLiteral("VoteHeaderTableTabSheet"), LoadStr(strLedTable));
  pages.barPage =
      new TabSheet(VoteHeaderPageControl, QStringLiteral("VoteHeaderBarGraphTabSheet"), LoadStr(strLedBarGraph));
  pages.seatingPage =
      new TabSheet(VoteHeaderPageControl, QStringLiteral("VoteHeaderSeatingTabSheet"), LoadStr(strLedSeating));
  VoteResultTableSettingsPageControl =
      new PageControl(pages.tablePage, QStringLiteral("VoteResultTableSettingsPageControl"));
  VoteResultTableSettingsPageControl->setGeometry(2, 2, 375, 182);
  pages.sizePage = new TabSheet(VoteResultTableSettingsPageControl, QStringLiteral("VoteResultTable_SizeTabSheet"),
                                LoadStr(strLedTableSize));
  pages.colourPage = new TabSheet(VoteResultTableSettingsPageControl, QStringLiteral("VoteResultTable_ColorTabSheet"),
                                  LoadStr(strLedTableColor));
  pages.textPage = new TabSheet(VoteResultTableSettingsPageControl, QStringLiteral("VoteResultTable_TextTabSheet"),
                                LoadStr(strLedTableText));
  return pages;
}

// The colour-and-font groups.
void TConfigureMainDisplayForm::BuildFontGroups(const Pages& pages) {
  conferenceproperty& c = ConferenceSettings;
  voteheaderproperty& v = VoteHeaderSettings;
  // Describes one group box with two colour buttons, a font box and a bold box. The pointers lead
  // into the form's settings records, so they stay valid for as long as the form does, although
  // this table is local.
  struct GroupSpec {
    QWidget* parent;
    const char* prefix;
    int caption;  // 0: none
    // Index of the main tab that the group belongs to, counted as in ThePageControl.
    int page;
    TColor* background;
    TColor* font;
    std::string* fontName;
    bool* bold;
    bool boldBoxName;  // the last groups name their bold box BoldCheckBox
    int x, y;
  };
  // Within one sheet the order of rows is the order of creation, on which BuildSpeakerListExtras
  // relies: header before footer, list before fixed cells. Two groups stack on a sheet at y 2 and
  // y 96, since the first is 90 high and ends at 92.
  const std::vector<GroupSpec> specs{
      {pages.headerFooter, "SpeakerListHeader", strLedHeaderGroup, 0, &c.HeaderBackgroundColor, &c.HeaderFontColor,
       &c.HeaderFontName, &c.HeaderFontIsBold, false, 2, 2},
      {pages.headerFooter, "SpeakerListFooter", strLedFooterGroup, 0, &c.FooterBackgroundColor, &c.FooterFontColor,
       &c.FooterFontName, &c.FooterFontIsBold, false, 2, 96},
      {pages.speakerList, "SpeakerList", strLedListGroup, 0, &c.ListBackgroundColor, &c.ListFontColor, &c.ListFontName,
       &c.ListFontIsBold, false, 2, 2},
      {pages.speakerList, "SpeakerListFixed", strLedListFixedGroup, 0, &c.FixedRowColumnBackgroundColor,
       &c.FixedRowColumnFontColor, &c.FixedRowColumnFontName, &c.FixedRowColumnFontIsBold, false, 2, 96},
      {pages.headerPage, "VoteHeaderOver", strLedOverGroup, 1, &v.OverHeaderBackgroundColor, &v.OverHeaderFontColor,
       &v.OverHeaderFontName, &v.OverHeaderFontIsBold, false, 2, 2},
      {pages.headerPage, "VoteHeaderUnder", strLedUnderGroup, 1, &v.UnderHeaderBackgroundColor, &v.UnderHeaderFontColor,
       &v.UnderHeaderFontName, &v.UnderHeaderFontIsBold, false, 2, 96},
      {pages.barPage, "VoteHeaderBarGraphVoteWeight", strLedVoteWeightGroup, 1, &v.VoteWeightBackgroundColor,
       &v.VoteWeightFontColor, &v.VoteWeightFontName, &v.VoteWeightFontIsBold, true, 2, 96},
      {pages.voteTime, "VoteTime", 0, 2, &VoteTimeSettings.BackgroundColor, &VoteTimeSettings.FontColor,
       &VoteTimeSettings.FontName, &VoteTimeSettings.FontIsBold, true, 2, 2},
      {pages.welcome, "WelcomeRollCall", strLedRollCallGroup, 3, &WelcomeSettings.BackgroundColor,
       &WelcomeSettings.RollCallFontColor, &WelcomeSettings.RollCallFontName, &WelcomeSettings.RollCallFontIsBold, true,
       2, 120},
      {pages.summary, "VoteSummary", 0, 4, &VoteSummarySettings.BackgroundColor, &VoteSummarySettings.FontColor,
       &VoteSummarySettings.FontName, &VoteSummarySettings.FontIsBold, true, 2, 2},
  };
  for (const GroupSpec& s : specs) {
    auto* box = new QGroupBox(s.caption ? LoadStr(s.caption) : QString(), s.parent);
    box->setGeometry(s.x, s.y, 375, 90);
    const QString prefix = QString::fromLatin1(s.prefix);
    // Takes the settings pointers first; the two widgets are added below, once they exist.
    FontGroup group{s.page, s.background, s.font, s.fontName, s.bold};
    auto* bg = NewButton(box, prefix + "BackgroundColorButton", LoadStr(strLedColor), 6, 18);
    auto* fg = NewButton(box, prefix + "FontColorButton", LoadStr(strLedFontColor), 92, 18);
    group.fontBox = NewFontBox(box, prefix + "FontComboBox", 6, 44);
    group.boldBox = NewCheckBox(box, prefix + (s.boldBoxName ? "BoldCheckBox" : "FontBoldCheckBox"),
                                LoadStr(strLedBold), 142, 45, 56);
    // The pointer is copied into the handler, because the row s belongs to a local table that is
    // gone when the button is clicked.
    bg->OnClick = [this, field = s.background](QObject*) { PickColour(field, nullptr); };
    fg->OnClick = [this, field = s.font](QObject*) { PickColour(field, nullptr); };
    // Here box is the widget pointer copied out of group and hides the outer group box of the same
    // name. A reference to group would dangle after this pass of the loop.
    group.fontBox->State().OnChange = [this, field = s.fontName, box = group.fontBox](QObject*) {
      // While FormShow fills the box, a change event must not write the field back or mark the
      // dialog as changed.
      if (Loading) return;
      *field = box->State().FontName();
      PreviewCurrentPage();
    };
    group.boldBox->OnClick = [this, field = s.bold, box = group.boldBox](QObject*) {
      if (Loading) return;
      *field = box->Checked();
      PreviewCurrentPage();
    };
    // Kept so that FormShow can set the font and bold boxes from the same fields that the handlers
    // write.
    groups_.push_back(group);
  }
}

// Header and footer extras.
void TConfigureMainDisplayForm::BuildSpeakerListExtras(const Pages& pages) {
  conferenceproperty& c = ConferenceSettings;
  // Qt returns children in the order they were added, so 0 is the header group and 1 the footer
  // group. Adding another group box to this sheet earlier would shift the indexes, and without
  // BuildFontGroups the list would be empty.
  QWidget* headerGroup = pages.headerFooter->findChildren<QGroupBox*>()[0];
  QWidget* footerGroup = pages.headerFooter->findChildren<QGroupBox*>()[1];
  // Spin button pairs are 17 wide and placed 20 apart, at 280, 300 and 320, which leaves 3 pixels
  // between neighbours.
  FontSizeSpinButtons(headerGroup, "SpeakerListHeaderMatterFontSizeScSpinButtons", 280, 18, &c.HeaderMatterFontSize);
  FontSizeSpinButtons(headerGroup, "SpeakerListHeaderListFontSizeScSpinButtons", 300, 18, &c.HeaderListFontSize);
  FontSizeSpinButtons(footerGroup, "SpeakerListFooterHeaderFontSizeScSpinButtons", 280, 18, &c.FooterCaptionFontSize);
  // Passes no field, because these buttons change a font height in mode 0 and an area share in the
  // other modes. FooterContentsStep decides at the time of the click.
  SpeakerListFooterContentsFontSizeScSpinButtons =
      FontSizeSpinButtons(footerGroup, "SpeakerListFooterContentsFontSizeScSpinButtons", 300, 18, nullptr);
  SpeakerListFooterContentsFontSizeScSpinButtons->State().OnUpRightClick = [this](QObject*) {
    FooterContentsStep(true);
  };
  SpeakerListFooterContentsFontSizeScSpinButtons->State().OnDownLeftClick = [this](QObject*) {
    FooterContentsStep(false);
  };
  // Also without a field: the value behind it is a float share stepped by GroupTimeStep, not a
  // font height.
  SpeakerListFooterSpeakerGroupTimeInterSizeScSpinButtons =
      FontSizeSpinButtons(footerGroup, "SpeakerListFooterSpeakerGroupTimeInterSizeScSpinButtons", 320, 18, nullptr);
  SpeakerListFooterSpeakerGroupTimeInterSizeScSpinButtons->State().OnUpRightClick = [this](QObject*) {
    GroupTimeStep(true);
  };
  SpeakerListFooterSpeakerGroupTimeInterSizeScSpinButtons->State().OnDownLeftClick = [this](QObject*) {
    GroupTimeStep(false);
  };
  QWidget* listGroup = pages.speakerList->findChildren<QGroupBox*>()[0];
  QWidget* fixedGroup = pages.speakerList->findChildren<QGroupBox*>()[1];
  FontSizeSpinButtons(listGroup, "SpeakerListFontSizeScSpinButtons", 300, 18, &c.ListFontSize);
  FontSizeSpinButtons(fixedGroup, "ScSpinButtons1", 300, 18, &c.FixedListFontSize);

  // The position in this list is the stored bevel value: 0 lowered, 1 raised, 2 flat. Reordering
  // it would change the meaning of settings already saved.
  const QStringList bevels{LoadStr(strLedLowered), LoadStr(strLedRaised), LoadStr(strLedFlat)};
  SpeakerListHeaderPanelBevelComboBox =
      IndexListBox(headerGroup, "SpeakerListHeaderPanelBevelComboBox", bevels, &c.HeaderBackgroundBevel, 250, 44);
  SpeakerListFooterPanelBevelComboBox =
      IndexListBox(footerGroup, "SpeakerListFooterPanelBevelComboBox", bevels, &c.FooterBackgroundBevel, 250, 44);
  // Not built by IndexListBox, since a new mode must also enable or disable other footer controls,
  // which FooterModeChange does. Item 3, speaking and group time, is the mode that gets the longer
  // sample time.
  SpeakerListFooterPanelShowSpeakerModeComboBox =
      NewListBox(footerGroup, "SpeakerListFooterPanelShowSpeakerModeComboBox",
                 {LoadStr(strLedNameOnly), LoadStr(strLedSpeakingTime), LoadStr(strLedGroupTime),
                  LoadStr(strLedSpeakingAndGroupTime)});
  SpeakerListFooterPanelShowSpeakerModeComboBox->setGeometry(200, 68, 170, 20);
  SpeakerListFooterPanelShowSpeakerModeComboBox->State().OnChange = [this](QObject*) { FooterModeChange(); };
  SpeakerListHeaderEnabledCheckBox =
      NewCheckBox(headerGroup, "SpeakerListHeaderEnabledCheckBox", LoadStr(strLedShow), 180, 20, 70);
  SpeakerListFooterEnabledCheckBox =
      NewCheckBox(footerGroup, "SpeakerListFooterEnabledCheckBox", LoadStr(strLedShow), 180, 20, 70);
  SpeakerListEnabledCheckBox = NewCheckBox(listGroup, "SpeakerListEnabledCheckBox", LoadStr(strLedShow), 180, 20, 70);
  // Numbers the boxes in the order of ShowBoxes, the same order as the field array in
  // ShowBoxClick: 0 header, 1 footer, 2 list.
  int which = 0;
  // The init capture takes the number when the handler is made, so each box keeps its own and not
  // the final count.
  for (CheckBox* box : ShowBoxes()) box->OnClick = [this, w = which++](QObject*) { ShowBoxClick(w); };
  ColumnWidthAutomaticCheckBox =
      NewCheckBox(fixedGroup, "ColumnWidthAutomaticCheckBox", LoadStr(strLedAutomaticColumnWidth), 200, 45, 172);
  ColumnWidthAutomaticCheckBox->OnClick = [this](QObject*) {
    if (Loading) return;
    ConferenceSettings.AutomaticColumnWidth = ColumnWidthAutomaticCheckBox->Checked();
    PreviewCurrentPage();
  };
  SpeakerListFooterPanelShowSpeakerModeNameCheckBox =
      NewCheckBox(footerGroup, "SpeakerListFooterPanelShowSpeakerModeNameCheckBox", LoadStr(strLedName), 6, 68, 80);
  // Starts at 90 and is 105 wide, so it ends at 195, just short of the mode box at 200.
  SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox =
      NewCheckBox(footerGroup, "SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox", LoadStr(strLedOrganisation),
                  90, 68, 105);
  SpeakerListFooterPanelShowSpeakerModeNameCheckBox->OnClick = [this](QObject*) { NameOrganisationClick(true); };
  SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox->OnClick = [this](QObject*) {
    NameOrganisationClick(false);
  };
  SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit =
      new TScSpinEdit(footerGroup, "SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit");
  SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->setGeometry(340, 18, 32, 22);
  {
    TScCustomSpinEdit& s = SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->State();
    // The range 1 to 4 matches the four footer channels that ChannelCountChange switches on the
    // display.
    s.SetMin(1);
    s.SetMax(4);
    s.SetCheckRange(true);
    s.SetAllowKeyEdit(true);
    s.SetValue(1);
    // Hooked after the first SetValue, so that setting the starting value does not reach
    // ChannelCountChange, which resizes the display's footer even while Loading is set.
    s.OnChange = [this](QObject*) { ChannelCountChange(true); };
  }
}

// The vote header's colour buttons.
void TConfigureMainDisplayForm::BuildVoteHeaderColours(const Pages& pages) {
  voteheaderproperty& v = VoteHeaderSettings;
  // These buttons stand directly on the sheet, below its two groups: the second group starts at
  // 96, is 90 high and ends at 186, so y 190 clears it.
  ColourButton(pages.headerPage, "VoteHeaderUnderYesColorButton", strLedYesColor, &v.YesColor, 2, 190);
  ColourButton(pages.headerPage, "VoteHeaderUnderNoColorButton", strLedNoColor, &v.NoColor, 88, 190);
  ColourButton(pages.headerPage, "VoteHeaderUnderAbstainColorButton", strLedAbstainColor, &v.AbstainColor, 174, 190);
  auto* barBox = new QGroupBox(LoadStr(strLedBarBackground), pages.barPage);
  barBox->setGeometry(2, 2, 375, 90);
  ColourButton(barBox, "VoteHeaderBarGraphYesBackgroundColorButton", strLedBarYes, &v.YesBarGraphBackgroundColor, 6,
               18);
  ColourButton(barBox, "VoteHeaderBarGraphNoBackgroundColorButton", strLedBarNo, &v.NoBarGraphBackgroundColor, 92, 18);
  ColourButton(barBox, "VoteHeaderBarGraphAbstainBackgroundColorButton", strLedBarAbstain,
               &v.AbstainBarGraphBackgroundColor, 178, 18);
  auto* hint = new Label(barBox, "VoteHeaderBarGraphColorsAreSetHint");
  // Turns CR LF pairs into single line feeds, so that no carriage returns from them stay in the
  // caption.
  hint->SetCaption(LoadStr(strLedForegroundHint).replace("\r\n", "\n"));
  hint->move(6, 50);
}

// The table's Size and Color sub-pages.
void TConfigureMainDisplayForm::BuildTableSizeAndColours(const Pages& pages) {
  votetableproperty& t = VoteHeaderSettings.Table;
  // One row per number box: its label text, the range it accepts and the field in the working copy
  // that it edits.
  struct SpinSpec {
    const char* name;
    int caption, min, max;
    std::int32_t* field;
  };
  // The maxima of the three cell-area percentages add up to 25 + 40 + 25 = 90, so together they
  // stay below 100. Rows and columns start at 1, so the table cannot be set to have none.
  const std::vector<SpinSpec> spins{
      {"VoteResultTable_NumOfColumnsScSpinEdit", strLedColumns, 1, 10, &t.NumberOfColumns},
      {"VoteResultTable_NumberOfRowsScSpinEdit", strLedRows, 1, 100, &t.NumberOfRows},
      {"VoteResultTable_PaddingWidthScSpinEdit", strLedPadding, 0, 10, &t.CellPaddingWidth},
      {"VoteResultTable_SeatNumberWidthScSpinEdit", strLedSeatNumberWidth, 5, 25, &t.SeatNumberCellAreaPercentage},
      {"VoteResultTable_OrganisationWidthScSpinEdit", strLedOrganisationWidth, 5, 40,
       &t.OrganisationCellAreaPercentage},
      {"VoteResultTable_VoteResultWidthScSpinEdit", strLedResultWidth, 5, 25, &t.VoteResultCellAreaPercentage},
      {"VoteResultTable_ResultIndicatorOutlineWidthScSpinEdit", strLedResOutlineWidth, 0, 25,
       &t.VoteResultOffOutlineWidth},
  };
  int row = 0;
  for (const SpinSpec& s : spins) {
    // The first six boxes go down the size page and the seventh goes to the colour page.
    QWidget* parent = row < 6 ? static_cast<QWidget*>(pages.sizePage) : static_cast<QWidget*>(pages.colourPage);
    // Rows are 24 apart, so row 2 sits at 4 + 48 = 52. The seventh box is at 130 on the colour
    // page, below the last colour row, which starts at 100 and ends at 122.
    const int y = row < 6 ? 4 + row * 24 : 130;
    auto* label = new Label(parent, QString::fromLatin1(s.name) + "Label");
    label->SetCaption(LoadStr(s.caption));
    label->move(row < 6 ? 6 : 190, y + 3);
    auto* edit = new TScSpinEdit(parent, QString::fromLatin1(s.name));
    edit->setGeometry(row < 6 ? 100 : 280, y, 60, 22);
    edit->State().SetMin(s.min);
    edit->State().SetMax(s.max);
    edit->State().SetCheckRange(true);
    edit->State().SetAllowKeyEdit(true);
    // Both pointers are captured by value: edit is a loop local and s a row of a table that dies
    // with this method.
    edit->State().OnChange = [this, edit, field = s.field](QObject*) {
      if (Loading) return;
      *field = edit->State().IntValue();
      PreviewCurrentPage();
    };
    // Lets FormShow set the box from the field it edits.
    tableSpins_.push_back({edit, s.field});
    ++row;
  }
  VoteResultTable_TableTooSmallScLabel = new Label(pages.sizePage, "VoteResultTable_TableTooSmallScLabel");
  VoteResultTable_TableTooSmallScLabel->SetCaption(LoadStr(strLedTableTooSmall));
  VoteResultTable_TableTooSmallScLabel->move(170, 130);
  // Stays hidden until the display reports through VoteTableOverflow that seats are missing from
  // the table.
  VoteResultTable_TableTooSmallScLabel->hide();
  struct ColourSpec {
    const char* name;
    int caption;
    TColor* field;
  };
  const std::vector<ColourSpec> colours{
      {"VoteResultTable_TableColorScButton", strLedTableColorLabel, &t.BackgroundColor},
      {"VoteResultTable_PaddingColorScButton", strLedPaddingColor, &t.CellPaddingColor},
      {"VoteResultTable_SeatNumberFontColorScButton", strLedSeatNumberColor, &t.SeatNumberFontColor},
      {"VoteResultTable_SeatNumberBackgroundColorScButton", strLedSeatNumberBackground, &t.SeatNumberBackgroundColor},
      {"VoteResultTable_DelegateNameFontColorScButton", strLedNameColor, &t.PersonFontColor},
      {"VoteResultTable_ResultBackgroundColorScButton", strLedResultBackground, &t.VoteResultBackgroundColor},
      {"VoteResultTable_ResultIndicatorNeutralColorScButton", strLedResNeutral, &t.VoteResultOffFillColor},
      {"VoteResultTable_ResultIndicatorOutlineColorScButton", strLedResOutline, &t.VoteResultOffOutlineColor},
      {"VoteResultTable_ResultIndicatorAbsentColorScButton", strLedResAbsent, &t.VoteResultAbsentFillColor},
      {"VoteResultTable_ResultIndicatorClosedVoteColorScButton", strLedResClosed, &t.VoteClosedResultFillColor},
  };
  row = 0;
  for (const ColourSpec& s : colours) {
    // Five rows in each of two columns. Row 7, for example, goes to x 190 and y 4 + 2 * 24 = 52.
    const int x = row < 5 ? 6 : 190, y = 4 + (row % 5) * 24;
    auto* label = new Label(pages.colourPage, QString::fromLatin1(s.name) + "Label");
    label->SetCaption(LoadStr(s.caption));
    label->move(x, y + 4);
    auto* b = new ColorFaceButton(pages.colourPage, QString::fromLatin1(s.name));
    // In the right column this gives x 280, in line with the outline width box at the same x below
    // it.
    b->setGeometry(x + 90, y, 40, 22);
    b->SetCaption(QString());
    // Passes the button itself to PickColour, so that its face takes the chosen colour. The plain
    // colour buttons elsewhere pass null.
    b->State().OnClick = [this, b, field = s.field](QObject*) {
      if (Loading) return;
      PickColour(field, b);
    };
    // FormShow paints the button's face from this field when the dialog opens.
    tableColours_.push_back({b, s.field});
    ++row;
  }
}

// The table's Text sub-page.
void TConfigureMainDisplayForm::BuildTableText(const Pages& pages) {
  votetableproperty& t = VoteHeaderSettings.Table;
  auto* snLabel = new Label(pages.textPage, "VoteResultTable_SeatNumberFontLabel");
  snLabel->SetCaption(LoadStr(strLedSeatNumberFont));
  snLabel->move(6, 8);
  auto* seatFont = NewFontBox(pages.textPage, "VoteResultTable_SeatNumberFontComboBox", 90, 4);
  auto* seatBold =
      NewCheckBox(pages.textPage, "VoteResultTable_SeatNumberFontBoldCheckBox", LoadStr(strLedBold), 226, 5, 60);
  auto* nameLabel = new Label(pages.textPage, "VoteResultTable_NameFontLabel");
  nameLabel->SetCaption(LoadStr(strLedNameFont));
  nameLabel->move(6, 34);
  auto* nameFont = NewFontBox(pages.textPage, "VoteResultTable_NameFontComboBox", 90, 30);
  auto* nameBold =
      NewCheckBox(pages.textPage, "VoteResultTable_NameFontBoldCheckBox", LoadStr(strLedBold), 226, 31, 60);
  // These two entries have fonts but no colours, hence the null pointers; the table's colours are
  // edited on the colour page. Adding them to groups_ makes FormShow fill them along with the
  // other groups.
  groups_.push_back({1, nullptr, nullptr, &t.SeatNumberFontName, &t.SeatNumberFontIsBold, seatFont, seatBold});
  groups_.push_back({1, nullptr, nullptr, &t.PersonFontName, &t.PersonFontIsBold, nameFont, nameBold});
  // Covers just the two entries appended above. The earlier ones got their handlers in
  // BuildFontGroups.
  for (std::size_t i = groups_.size() - 2; i < groups_.size(); ++i) {
    // A copy that the handlers capture by value. A reference into groups_ would break if the
    // vector grew and moved its storage.
    const FontGroup g = groups_[i];
    g.fontBox->State().OnChange = [this, g](QObject*) {
      if (Loading) return;
      *g.fontName = g.fontBox->State().FontName();
      PreviewCurrentPage();
    };
    g.boldBox->OnClick = [this, g](QObject*) {
      if (Loading) return;
      *g.bold = g.boldBox->Checked();
      PreviewCurrentPage();
    };
  }
  VoteResultTable_NameModeScComboBox =
      IndexListBox(pages.textPage, "VoteResultTable_NameModeScComboBox",
                   {LoadStr(strLedLastName), LoadStr(strLedFullName), LoadStr(strLedInitialsLastName)},
                   &t.NameInformationMode, 130, 58);
  VoteResultTable_OrganisationModeScComboBox = IndexListBox(
      pages.textPage, "VoteResultTable_OrganisationModeScComboBox",
      {LoadStr(strLedNotShown), LoadStr(strLedOneLine), LoadStr(strLedTwoLines)}, &t.NameOrganisationMode, 130, 84);
  VoteResultTable_VoteResultIndicatorScComboBox =
      IndexListBox(pages.textPage, "VoteResultTable_VoteResultIndicatorScComboBox",
                   {LoadStr(strLedIndicatorRound), LoadStr(strLedIndicatorSquare), LoadStr(strLedIndicatorFilled),
                    LoadStr(strLedIndicatorText)},
                   &t.VoteResultIndicatorStyle, 130, 110);
  VoteResultTable_ShowSelectedSeatsScComboBox = IndexListBox(
      pages.textPage, "VoteResultTable_ShowSelectedSeatsScComboBox",
      {LoadStr(strLedSeatsAll), LoadStr(strLedSeatsVoters), LoadStr(strLedSeatsPresent)}, &t.ShowSeatsMode, 130, 136);
}

// The seating view.
void TConfigureMainDisplayForm::BuildSeatingView(const Pages& pages) {
  auto* seatingLabel = new Label(pages.seatingPage, "SelectVoteResultSeatingComboBoxLabel");
  seatingLabel->SetCaption(LoadStr(strLedSeatingView));
  seatingLabel->move(6, 14);
  // Empty for now, because the views can change between openings; FillSeatingViewBox fills it when
  // the dialog is shown.
  SelectVoteResultSeatingComboBox = NewListBox(pages.seatingPage, "SelectVoteResultSeatingComboBox", {});
  SelectVoteResultSeatingComboBox->setGeometry(100, 10, 180, 22);
  SelectVoteResultSeatingComboBox->State().OnChange = [this](QObject*) { SeatingViewChange(); };
  EditVoteResultSeatingButton =
      NewButton(pages.seatingPage, "EditVoteResultSeatingButton", LoadStr(strLedEdit), 290, 9);
  EditVoteResultSeatingButton->setToolTip(LoadStr(strLedEditSeatingView));
  EditVoteResultSeatingButton->OnClick = [this](QObject*) { EditVoteResultSeatingButtonClick(); };
}

// The pictures.
void TConfigureMainDisplayForm::BuildPictures(const Pages& pages) {
  // Builds one row of picture controls, once for the welcome and once for the goodbye picture. It
  // may capture by reference because it runs only inside this method, while the handlers it
  // creates outlive it and copy isWelcome.
  auto picture = [&](bool isWelcome, int y) {
    auto* label = new Label(pages.welcome, isWelcome ? "WelcomeBMPFileLabel" : "GoodByeBMPFileLabel");
    label->SetCaption(LoadStr(isWelcome ? strLedWelcomeImage : strLedGoodbyeImage));
    label->setGeometry(6, y + 4, 100, 16);
    auto* edit = new Edit(pages.welcome, isWelcome ? "WelcomeBMPFileEdit" : "GoodByeBMPFileEdit");
    // Read-only because the box shows just the file name, while the setting holds the whole path.
    // Typed text could not be turned back into a path.
    edit->SetReadOnly(true);
    edit->SetMaxLength(64);
    edit->setGeometry(110, y, 120, 22);
    auto* select =
        NewButton(pages.welcome, isWelcome ? "SelectWelcomeBMPButton" : "SelectGoodByeBMPButton", "...", 234, y, 24);
    auto* none = NewButton(pages.welcome, isWelcome ? "NoWelcomeImageBitBtn" : "NoGoodbyeImageBitBtn", "X", 260, y, 24);
    auto* transparent =
        NewCheckBox(pages.welcome, isWelcome ? "WelcomeImageTransparentCheckBox" : "GoodByeImageTransparentCheckBox",
                    LoadStr(strLedTransparent), 288, y + 1, 96);
    select->OnClick = [this, isWelcome](QObject*) { PictureButtonClick(isWelcome); };
    none->OnClick = [this, isWelcome](QObject*) { NoPictureClick(isWelcome); };
    transparent->OnClick = [this, isWelcome, transparent](QObject*) {
      // FormShow sets this box from the record, so a click event raised then must not write it
      // back.
      if (Loading) return;
      (isWelcome ? WelcomeSettings.WelcomeImageTransparent : WelcomeSettings.GoodByeImageTransparent) =
          transparent->Checked();
      PreviewCurrentPage();
    };
    (isWelcome ? WelcomeBMPFileEdit : GoodByeBMPFileEdit) = edit;
    (isWelcome ? SelectWelcomeBMPButton : SelectGoodByeBMPButton) = select;
    (isWelcome ? NoWelcomeImageBitBtn : NoGoodbyeImageBitBtn) = none;
    (isWelcome ? WelcomeImageTransparentCheckBox : GoodByeImageTransparentCheckBox) = transparent;
  };
  picture(true, 4);
  picture(false, 30);
  auto* imageGroup = new QGroupBox(LoadStr(strLedImageGroup), pages.welcome);
  imageGroup->setObjectName("WelcomeShowImageRadioGroup");
  imageGroup->setGeometry(6, 56, 200, 60);
  WelcomeShowImageRadioGroup = imageGroup;
  ShowWelcomeImageRadioButton = new RadioButton(imageGroup, "ShowWelcomeImageRadioButton");
  ShowWelcomeImageRadioButton->SetCaption(LoadStr(strLedShowWelcome));
  ShowWelcomeImageRadioButton->setGeometry(6, 18, 90, 20);
  ShowGoodbyeImageRadioButton = new RadioButton(imageGroup, "ShowGoodbyeImageRadioButton");
  ShowGoodbyeImageRadioButton->SetCaption(LoadStr(strLedShowGoodbye));
  ShowGoodbyeImageRadioButton->setGeometry(100, 18, 90, 20);
  // Qt does not let the checked button of an exclusive group be unchecked, yet UpdateImageChoice
  // must clear both when there is no picture. With the automatic rule off, the click handlers
  // below switch the other button off themselves.
  ShowWelcomeImageRadioButton->setAutoExclusive(false);
  ShowGoodbyeImageRadioButton->setAutoExclusive(false);
  // The other button is cleared first, so that UpdateImageChoice, reached through the call below,
  // sees one choice and not two.
  ShowWelcomeImageRadioButton->OnClick = [this](QObject*) {
    if (ShowWelcomeImageRadioButton->Checked()) ShowGoodbyeImageRadioButton->SetChecked(false);
    ShowWelcomeImageRadioButtonClick(true);
  };
  ShowGoodbyeImageRadioButton->OnClick = [this](QObject*) {
    if (ShowGoodbyeImageRadioButton->Checked()) ShowWelcomeImageRadioButton->SetChecked(false);
    ShowWelcomeImageRadioButtonClick(false);
  };
  BMPFileOpenDialog = new OpenDialog(this, "BMPFileOpenDialog");
  BMPFileOpenDialog->SetFilter("BMP|*.bmp");
  BMPFileOpenDialog->SetTitle(LoadStr(strLedSelectBmp));
  // One colour dialog serves every colour button of the form; PickColour sets its starting colour
  // on each use.
  TheColorDialog = new ColorDialog(this, "TheColorDialog");
}

void TConfigureMainDisplayForm::BuildCloseAndSave() {
  CloseButton = NewButton(this, "CloseButton", LoadStr(strLedClose), 230, 256);
  // Close does not save by itself. Whether changes are kept is asked in FormCloseQuery.
  CloseButton->SetModalResult(kModalOk);
  SaveButton = NewButton(this, "SaveButton", LoadStr(strLedSave), 318, 256);
  SaveButton->OnClick = [this](QObject*) { SaveButtonClick(); };
  // Hooked once the pages exist. ThePageControlChange also reads VoteHeaderPageControl, which a
  // change event raised while the first tabs were being added would find not yet created.
  ThePageControl->OnChange = [this](QObject*) { ThePageControlChange(); };
  VoteHeaderPageControl->OnChange = [this](QObject*) { VoteHeaderPageControlChange(); };
  ThePageControl->setCurrentIndex(0);
  VoteHeaderPageControl->setCurrentIndex(0);
  VoteResultTableSettingsPageControl->setCurrentIndex(0);
}

// With a field, both arrows step that font height through FontSizeStep. With a null field they are
// left unhooked and the caller has to attach its own handlers.
TScSpinButtonsWidget* TConfigureMainDisplayForm::FontSizeSpinButtons(QWidget* parent, const QString& name, int x, int y,
                                                                     std::int32_t* field) {
  auto* b = new TScSpinButtonsWidget(parent, name);
  b->setGeometry(x, y, 17, 22);
  if (field) {
    b->State().OnUpRightClick = [this, field](QObject*) { FontSizeStep(field, true); };
    b->State().OnDownLeftClick = [this, field](QObject*) { FontSizeStep(field, false); };
  }
  return b;
}

// The position of an item is the value written to the field, so the items must be listed in the
// order of the stored numbers. The field is written through the captured pointer and has to
// outlive the box.
TScComboBoxWidget* TConfigureMainDisplayForm::IndexListBox(QWidget* parent, const QString& name,
                                                           const QStringList& items, std::int32_t* field, int x,
                                                           int y) {
  auto* box = NewListBox(parent, name, items);
  box->setGeometry(x, y, 120, 22);
  box->State().OnChange = [this, box, field](QObject*) {
    if (Loading) return;
    *field = box->State().ItemIndex();
    PreviewCurrentPage();
  };
  return box;
}

// Passes no face to PickColour, since a plain button has no colour of its own to repaint.
void TConfigureMainDisplayForm::ColourButton(QWidget* parent, const char* name, int caption, TColor* field, int x,
                                             int y) {
  auto* b = NewButton(parent, QString::fromLatin1(name), LoadStr(caption), x, y);
  b->OnClick = [this, field](QObject*) { PickColour(field, nullptr); };
}

// The order header, footer, list is relied on by ShowBoxClick, which matches it with its own field
// array. The boxes exist only after BuildSpeakerListExtras has created them.
std::vector<CheckBox*> TConfigureMainDisplayForm::ShowBoxes() const {
  return {SpeakerListHeaderEnabledCheckBox, SpeakerListFooterEnabledCheckBox, SpeakerListEnabledCheckBox};
}

// ---------------------------------------------------------------------------
// Sample rows

// The display's lists show the editor's own sample rows while it is open, and
// the operator's lists again once it closes. The run-time list tables are
// never touched: the main window's grids and the engine's passes go on with
// the operator's requests, and no pass takes a sample row.
void TConfigureMainDisplayForm::PreviewSampleLists(bool samples) {
  // The pointers handed over lead into sampleLists_, a member of this form, so the display must be
  // given nulls again before the form is destroyed. Without a display there is nothing to switch.
  TDisplayForm* d = context_.display;
  if (!d) return;
  if (samples)
    d->PreviewListSources(&sampleLists_.Speakers(), &sampleLists_.Replies());
  else
    d->PreviewListSources(nullptr, nullptr);
}

// Fills the display's labels with sample texts, or empties the same labels when samples is false;
// it does not bring back what stood there before. The footer times depend on ConferenceSettings,
// so the record has to be loaded before the samples are written.
void TConfigureMainDisplayForm::WriteSampleTexts(bool samples) {
  TDisplayForm* d = context_.display;
  if (!d) return;
  // When clearing, the text passed in is ignored and an empty caption is set, so one set of lists
  // serves both directions.
  auto set = [samples](TScLabelWidget& label, const char* text) {
    label.Label().SetCaption(samples ? std::string(text) : std::string());
  };
  for (TScLabelWidget* l : {&d->MatterLabel(), &d->VoteHeaderVoteMatterLabel(), &d->VoteHeaderYesVoteDescription(),
                            &d->VoteHeaderNoVoteDescription(), &d->WelcomeLabel()})
    set(*l, kSample);
  for (TScLabelWidget* l :
       {&d->NumberOfSpeakersInQueueLabel(), &d->NumberOfReplicatesLabel(), &d->VoteHeaderYesVoteWeightLabel(),
        &d->VoteHeaderAbstainVoteWeightLabel(), &d->VoteHeaderNoVoteWeightLabel(), &d->TotalVoteWeightLabel(),
        &d->SummaryResult(0), &d->SummaryResult(1), &d->SummaryResult(2), &d->SummaryResult(3)})
    set(*l, "10");
  set(d->CurrentSpeakersLabel(),
      "Abcdefgh Ijklmopqrstruvw, Abcdefgh Ijklmopqrstruvw, Abcdefgh Ijklmopqrstruvw, Abcdefgh Ijklmopqrstruvw");
  // Covers the four footer channels whether or not they are shown, so that raising the channel
  // count later reveals labels already filled.
  for (int channel = 0; channel < 4; ++channel) {
    set(d->CurrentSpeakerLabel(channel), kSampleName);
    set(d->CurrentOrganisationLabel(channel), kSampleName);
    set(d->CurrentSpeakerTimeLabel(channel),
        ConferenceSettings.FooterShowSpeakerMode == 3 ? "00:00:00 (00:00:00)" : "00:00:00");
  }
  set(d->VoteTimeLeftLabel(), "00:00");
  set(d->VoteShowTimeTimeLabel(), "00:00");
  // One new layout after the last caption, so that it works with the final texts.
  d->RelayoutPages();
}

// ---------------------------------------------------------------------------
// Opening and closing

void TConfigureMainDisplayForm::FormShow() {
  TDisplayForm* d = context_.display;
  // Stays set to the end of the method. The controls are filled below, and their events must
  // neither write into the records nor start previews.
  Loading = true;
  if (d) {
    // Read before anything below turns a page, because FormHide returns the display to these two
    // pages.
    SavedDisplayPage = d->CurrentPage();
    SavedVotePage = d->VoteNotebookPage();
    d->hide();
    d->show();
    // Takes the values the display holds now. FormCloseQuery uses the Load calls instead when
    // changes are dropped. Without a display the records keep what they had.
    ConferenceSettings = d->GetConferenceProperty();
    VoteHeaderSettings = d->GetVoteHeaderProperty();
    VoteTimeSettings = d->GetVoteTimeProperty();
    WelcomeSettings = d->GetWelcomeProperty();
    VoteSummarySettings = d->GetVoteSummaryProperty();
  }
  // Covers the table's two font-only groups as well, since it touches no colour pointers.
  for (const FontGroup& g : groups_) {
    // A stored family that is not listed leaves the box without a selection;
    // the field keeps the name until the operator picks another family.
    g.fontBox->State().SetFontName(*g.fontName);
    g.boldBox->SetChecked(*g.bold);
  }
  const conferenceproperty& c = ConferenceSettings;
  SpeakerListHeaderPanelBevelComboBox->State().SetItemIndex(c.HeaderBackgroundBevel);
  SpeakerListFooterPanelBevelComboBox->State().SetItemIndex(c.FooterBackgroundBevel);
  SpeakerListHeaderEnabledCheckBox->SetChecked(c.HeaderIsEnabled);
  SpeakerListFooterEnabledCheckBox->SetChecked(c.FooterIsEnabled);
  SpeakerListEnabledCheckBox->SetChecked(c.ListsAreEnabled);
  SpeakerListFooterPanelShowSpeakerModeComboBox->State().SetItemIndex(c.FooterShowSpeakerMode);
  SpeakerListFooterPanelShowSpeakerModeNameCheckBox->SetChecked(c.FooterShowSpeakerCountersWithName);
  SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox->SetChecked(c.FooterShowSpeakerCountersWithOrganisation);
  SeatingHost* host = context_.seating.host;
  // The channel count is not part of the conference record. It comes from the host, or is 1
  // without one.
  SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->State().SetValue(host ? host->MaxShownFooterSpeakers() : 1);
  ColumnWidthAutomaticCheckBox->SetChecked(c.AutomaticColumnWidth);
  // The one part shown alone cannot be switched off.
  const std::vector<CheckBox*> shows = ShowBoxes();
  // Counts how many other parts are shown. With just the header checked, others is 0 for it and
  // its box is locked, while the two unchecked boxes stay usable. With two parts checked, all
  // three boxes are usable.
  for (std::size_t i = 0; i < shows.size(); ++i) {
    int others = 0;
    for (std::size_t j = 0; j < shows.size(); ++j)
      if (j != i && shows[j]->Checked()) ++others;
    shows[i]->setEnabled(!(shows[i]->Checked() && others == 0));
  }
  const votetableproperty& t = VoteHeaderSettings.Table;
  VoteResultTable_NameModeScComboBox->State().SetItemIndex(t.NameInformationMode);
  VoteResultTable_OrganisationModeScComboBox->State().SetItemIndex(t.NameOrganisationMode);
  VoteResultTable_VoteResultIndicatorScComboBox->State().SetItemIndex(t.VoteResultIndicatorStyle);
  VoteResultTable_ShowSelectedSeatsScComboBox->State().SetItemIndex(t.ShowSeatsMode);
  // Colours and numbers are read through the same field pointers that the handlers write to.
  for (const TableColour& tc : tableColours_) tc.button->SetFaceColor(*tc.field);
  for (const TableSpin& ts : tableSpins_) ts.edit->State().SetValue(*ts.field);
  // Shows the bare file name; the record keeps the full path.
  WelcomeBMPFileEdit->setText(QFileInfo(QString::fromStdString(WelcomeSettings.WelcomeImage)).fileName());
  GoodByeBMPFileEdit->setText(QFileInfo(QString::fromStdString(WelcomeSettings.GoodbuyImage)).fileName());
  WelcomeImageTransparentCheckBox->SetChecked(WelcomeSettings.WelcomeImageTransparent);
  GoodByeImageTransparentCheckBox->SetChecked(WelcomeSettings.GoodByeImageTransparent);
  // Needs the two picture paths in the record, as it enables the picture controls by whether a
  // path is set.
  UpdateImageChoice();
  // Turns the display to the page of the tab that is open here; otherwise it would go on showing
  // the page it was on.
  ThePageControlChange();
  VoteHeaderPageControlChange();
  // Runs before the sample texts are written, so that nothing it does to the labels can replace
  // them.
  if (context_.resetVoteResults) context_.resetVoteResults();
  WriteSampleTexts(true);
  // Passing false sends the channel count to the display without counting it as a change by the
  // operator.
  ChannelCountChange(false);
  // With Loading set this does not read the mode from the box; it just brings the dependent
  // controls and the sample times into line with the record.
  FooterModeChange();
  FillSeatingViewBox();
  // SeatingViewChange does not test Loading, so filling the box may have set this flag. It is
  // cleared after the fill.
  SeatingViewChanged = false;
  PreviewCurrentPage();
  // Must follow PreviewCurrentPage, which enables Save on each call. In the other order the dialog
  // would ask about unsaved changes although none were made.
  SaveButton->setEnabled(false);
  Loading = false;
}

// The state of the Save button decides whether a question is needed. Cancel keeps the dialog open,
// No loads the settings again and applies them to the display, and Yes saves as the button would.
// Closing goes on in the last two cases.
void TConfigureMainDisplayForm::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (!SaveButton->isEnabled()) return;
  const int answer =
      formkit::MessageBox(LoadStr(strLedSaveChanges), MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO_CANCEL);
  if (answer == kModalCancel) {
    canClose = false;
    return;
  }
  TDisplayForm* d = context_.display;
  if (answer == kModalNo) {
    if (d) {
      // The display is still showing previewed values, so each of the five records is loaded
      // afresh and applied in place of the preview. The form's copies are replaced too and match
      // the display again.
      ConferenceSettings = d->LoadConferenceProperty();
      d->ApplyConferenceProperty(true, ConferenceSettings);
      VoteHeaderSettings = d->LoadVoteHeaderProperty();
      d->ApplyVoteHeaderProperty(true, VoteHeaderSettings);
      VoteTimeSettings = d->LoadVoteTimeProperty();
      d->ApplyVoteTimeProperty(true, VoteTimeSettings);
      WelcomeSettings = d->LoadWelcomeProperty();
      d->ApplyWelcomeProperty(true, WelcomeSettings);
      VoteSummarySettings = d->LoadVoteSummaryProperty();
      d->ApplyVoteSummaryProperty(true, VoteSummarySettings);
    }
    return;
  }
  SaveButtonClick();
}

void TConfigureMainDisplayForm::FormHide() {
  TDisplayForm* d = context_.display;
  if (d) {
    // Turns the welcome page back to the welcome picture in case the goodbye one was being
    // previewed. Then the two pages noted in FormShow return and the display is hidden.
    d->ShowGreetingImage(true);
    d->ShowPage(SavedDisplayPage);
    d->ShowVotePage(SavedVotePage);
    d->hide();
  }
  // A settings file that cannot be written loses these values, nothing else.
  if (SettingsRegistry) {
    try {
      SettingsStore& store = OpenedSettingsRegistry();
      SettingsBatch batch(store);
      // Written on each hide, whether or not the display settings were saved: the custom colours
      // belong to the colour dialog, not to the records. The names match those read in the
      // constructor.
      for (int i = 0; i < ColorDialog::kCustomColorCount; ++i)
        store.WriteString("UserDefinedColor" + std::to_string(i), ColorDialog::CustomColorText(i).toStdString());
      batch.Commit();
    } catch (const std::exception&) {
    }
  }
  // Reached even if storing the colours failed, since the exception is caught above. The samples
  // thus leave the display in that case too.
  WriteSampleTexts(false);
  PreviewSampleLists(false);
}

// ---------------------------------------------------------------------------
// Preview and controls

void TConfigureMainDisplayForm::PreviewCurrentPage() {
  // Applies only the record of the open main tab, which is enough because a control can be used
  // only on the tab in view. Handlers call it after they have written their field. It also marks
  // the dialog as changed, even when there is no display.
  TDisplayForm* d = context_.display;
  if (d) {
    switch (ThePageControl->currentIndex()) {
      case 0: d->ApplyConferenceProperty(true, ConferenceSettings); break;
      case 1: d->ApplyVoteHeaderProperty(true, VoteHeaderSettings); break;
      case 2: d->ApplyVoteTimeProperty(true, VoteTimeSettings); break;
      case 3:
        d->ApplyWelcomeProperty(true, WelcomeSettings);
        // Applying the record is followed by choosing the picture: the goodbye picture if its
        // button is checked, otherwise the welcome one, also when neither is checked.
        d->ShowGreetingImage(!ShowGoodbyeImageRadioButton->Checked());
        break;
      case 4: d->ApplyVoteSummaryProperty(true, VoteSummarySettings); break;
      default: break;
    }
  }
  // Every preview counts as an unsaved change, so a handler that changed nothing should not get
  // this far.
  SaveButton->setEnabled(true);
}

// Starts the dialog at the current colour. If the operator cancels, the field, the button face and
// the Save button stay as they were. The face is null for buttons that show no colour.
void TConfigureMainDisplayForm::PickColour(TColor* field, ColorFaceButton* face) {
  TheColorDialog->SetColor(ToQColor(*field));
  if (!TheColorDialog->Execute()) return;
  *field = FromQColor(TheColorDialog->Color());
  if (face) face->SetFaceColor(*field);
  PreviewCurrentPage();
}

// Heights are negative, so a larger font is a smaller number: up takes -12 to -13 and down takes
// it to -11.
void TConfigureMainDisplayForm::FontSizeStep(std::int32_t* height, bool up) {
  if (up) {
    *height -= 1;
  } else {
    // From -6 a step down still reaches -5; at -5 it ends here without a preview, so Save is not
    // enabled by a click that changes nothing.
    if (*height >= -5) return;  // the smallest font
    *height += 1;
  }
  PreviewCurrentPage();
}

// Picks the area height share that belongs to the chosen channel count. There are three fields for
// four counts: 1 and 2 have their own, 3 and 4 use the third. The pointer leads into
// ConferenceSettings, so a step through it changes the record directly.
float* TConfigureMainDisplayForm::FooterShare() {
  const int n = SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->State().IntValue();
  if (n <= 1) return &ConferenceSettings.FooterOneChannel_AreaHeightPercentage;
  if (n == 2) return &ConferenceSettings.FooterTwoChannel_AreaHeightPercentage;
  return &ConferenceSettings.FooterThreeChannel_AreaHeightPercentage;
}

// One pair of buttons with two meanings. In mode 0 it steps the contents font height, in the other
// modes the area share for the current channel count.
void TConfigureMainDisplayForm::FooterContentsStep(bool up) {
  if (ConferenceSettings.FooterShowSpeakerMode == 0)
    return FontSizeStep(&ConferenceSettings.FooterContentsFontSize, up);
  float* share = FooterShare();
  const float before = *share;
  StepShareDouble(*share, up);
  // At a limit the share stays the same, and the exact comparison then avoids a needless preview
  // and an enabled Save button.
  if (*share != before) PreviewCurrentPage();
}

// Steps the share with the float variant, whose end values differ slightly from those of
// FooterContentsStep. As there, a click at the limit changes nothing and causes no preview.
void TConfigureMainDisplayForm::GroupTimeStep(bool up) {
  float& share = ConferenceSettings.FooterSpeakerGroupTime_AreaSharingPercentage;
  const float before = share;
  StepShareFloat(share, up);
  if (share != before) PreviewCurrentPage();
}

// Stores the new state of one part and keeps the last shown part from being switched off by
// locking its box. The index which must be 0, 1 or 2, in the order of ShowBoxes.
void TConfigureMainDisplayForm::ShowBoxClick(int which) {
  const std::vector<CheckBox*> boxes = ShowBoxes();
  CheckBox* box = boxes[which];
  if (Loading) return;
  // Same order as ShowBoxes, so that one index finds both the box and its field.
  bool* fields[] = {&ConferenceSettings.HeaderIsEnabled, &ConferenceSettings.FooterIsEnabled,
                    &ConferenceSettings.ListsAreEnabled};
  *fields[which] = box->Checked();
  PreviewCurrentPage();
  // The other two in the order header, footer, list.
  std::vector<CheckBox*> others;
  for (int i = 0; i < 3; ++i)
    if (i != which) others.push_back(boxes[i]);
  // Once this part is shown, any other part may be switched off, so both other boxes are freed.
  if (box->Checked()) {
    for (CheckBox* other : others) other->setEnabled(true);
  } else if (others[0]->Checked() && !others[1]->Checked()) {
    // Switching off the footer while the header is on and the list is off, for example, makes the
    // header the last part shown, and its box is locked.
    others[0]->setEnabled(false);
  } else if (!others[0]->Checked()) {
    // With the first of the others off, the second is the one left to lock. If both others are
    // still on, neither branch is taken and both stay free.
    others[1]->setEnabled(false);
  }
}

// Serves as the change handler and is also called by FormShow. During loading the record is the
// source and the box is not read; afterwards the box sets the record.
void TConfigureMainDisplayForm::FooterModeChange() {
  if (!Loading) {
    ConferenceSettings.FooterShowSpeakerMode = SpeakerListFooterPanelShowSpeakerModeComboBox->State().ItemIndex();
    PreviewCurrentPage();
  }
  // Mode 0 shows names only, so the block size, the channel count and the name and organisation
  // boxes have no use in it.
  const bool blocks = ConferenceSettings.FooterShowSpeakerMode != 0;
  SpeakerListFooterSpeakerGroupTimeInterSizeScSpinButtons->setEnabled(blocks);
  SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->setEnabled(blocks);
  // Each box is usable only while the other is checked, which keeps at least one of them on. With
  // just the name checked, the name box is locked and the organisation box is free; with both
  // checked, both are free.
  if (blocks) {
    SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox->setEnabled(
        SpeakerListFooterPanelShowSpeakerModeNameCheckBox->Checked());
    SpeakerListFooterPanelShowSpeakerModeNameCheckBox->setEnabled(
        SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox->Checked());
  } else {
    SpeakerListFooterPanelShowSpeakerModeNameCheckBox->setEnabled(false);
    SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox->setEnabled(false);
  }
  // Mode 3 shows two times, so its sample must be the longer text for the preview to show the room
  // it takes.
  if (TDisplayForm* d = context_.display) {
    for (int channel = 0; channel < 4; ++channel)
      d->CurrentSpeakerTimeLabel(channel).Label().SetCaption(
          ConferenceSettings.FooterShowSpeakerMode == 3 ? "00:00:00 (00:00:00)" : "00:00:00");
  }
}

// Handles both boxes with the roles swapped. Unchecking one locks the other in its checked state,
// and checking it again frees the other, so clicks cannot switch both off.
void TConfigureMainDisplayForm::NameOrganisationClick(bool name) {
  CheckBox* self = name ? SpeakerListFooterPanelShowSpeakerModeNameCheckBox
                        : SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox;
  CheckBox* other = name ? SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox
                         : SpeakerListFooterPanelShowSpeakerModeNameCheckBox;
  if (!Loading) {
    (name ? ConferenceSettings.FooterShowSpeakerCountersWithName
          : ConferenceSettings.FooterShowSpeakerCountersWithOrganisation) = self->Checked();
    PreviewCurrentPage();
  }
  other->setEnabled(self->Checked());
}

// Passes the channel count to the display at once, also during loading: with n = 2, channels 0 and
// 1 are shown and 2 and 3 are not. The count is not in the conference record, so SaveButtonClick
// stores it separately.
void TConfigureMainDisplayForm::ChannelCountChange(bool bySender) {
  const int n = SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->State().IntValue();
  if (TDisplayForm* d = context_.display) {
    for (int channel = 0; channel < 4; ++channel) d->FooterChannelShown[channel] = channel < n;
    d->SpeakerQueueFooterPanelResize();
  }
  // FormShow passes false, as it previews once itself at the end.
  if (bySender && !Loading) PreviewCurrentPage();
}

// Uses the tab index directly as the display's page number, so the two orders must agree. The vote
// page is set again as well, to keep it in step with the inner tabs.
void TConfigureMainDisplayForm::ThePageControlChange() {
  TDisplayForm* d = context_.display;
  if (!d) return;
  d->ShowPage(ThePageControl->currentIndex());
  VoteHeaderPageControlChange();
}

void TConfigureMainDisplayForm::VoteHeaderPageControlChange() {
  // Maps the inner tabs to the display's vote pages. Header and table are both seen on page 0, the
  // bar graph on 1 and the seating on 2.
  static const int kVotePage[] = {0, 0, 1, 2};
  const int sub = VoteHeaderPageControl->currentIndex();
  // The range check also covers the index -1 that a tab control reports when it has no current
  // tab.
  if (context_.display && sub >= 0 && sub < 4) context_.display->ShowVotePage(kVotePage[sub]);
}

// Called by the display through the hook set in the constructor, with true while the table has no
// room for some seats.
void TConfigureMainDisplayForm::VoteTableOverflow(bool seatsMissing) {
  VoteResultTable_TableTooSmallScLabel->setVisible(seatsMissing);
}

// Records the height without applying it to the display, and enables Save so that the new value
// can be kept.
void TConfigureMainDisplayForm::HeaderHeightChanged(int height) {
  ConferenceSettings.HeaderBackgroundHeight = height;
  SaveButton->setEnabled(true);
}

// The footer's counterpart: the height goes into the record and is saved with it.
void TConfigureMainDisplayForm::FooterHeightChanged(int height) {
  ConferenceSettings.FooterBackgroundHeight = height;
  SaveButton->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Seating view

void TConfigureMainDisplayForm::FillSeatingViewBox() {
  // Row 0 is the disabled choice and view i stands in row i + 1; StoreSelectedView undoes this
  // offset. The rows are rebuilt from the view list on each call.
  TScComboBox& box = SelectVoteResultSeatingComboBox->State();
  box.ClearItems();
  box.Add(LoadStr(strLedDisable).toStdString());
  const std::vector<vrsviews>* views = context_.seating.viewList;
  if (views)
    for (const vrsviews& view : *views) box.Add(view.ViewName.toStdString());
  // Set first as the fallback, so that a selected view no longer in the list leaves the box on the
  // disabled row.
  SelectVoteResultSeatingComboBox->State().SetItemIndex(0);
  // An ID of 0 stands for no view, and the search below does not match it. If the second view in
  // the list is selected, i is 1 and row 2 is chosen.
  const std::int32_t selected = context_.seating.host ? context_.seating.host->SelectedView() : 0;
  if (views)
    for (std::size_t i = 0; i < views->size(); ++i)
      if ((*views)[i].ViewID == selected && selected != 0)
        SelectVoteResultSeatingComboBox->State().SetItemIndex(static_cast<int>(i) + 1);
}

// A new choice is not previewed. It is only noted here, and SaveButtonClick stores it.
void TConfigureMainDisplayForm::SeatingViewChange() {
  SeatingViewChanged = true;
  SaveButton->setEnabled(true);
}

// Takes a row of the box, not an ID: row 3 means views[2]. Row 0, a missing list or a row past its
// end gives ID 0, which disables the view.
void TConfigureMainDisplayForm::StoreSelectedView(int index) {
  std::int32_t id = 0;
  const std::vector<vrsviews>* views = context_.seating.viewList;
  if (index > 0 && views && index - 1 < static_cast<int>(views->size())) {
    id = (*views)[index - 1].ViewID;
    // The ID that comes back replaces the one asked for, so what is stored below is the view
    // actually selected.
    if (context_.seating.dm2) id = context_.seating.dm2->SelectView(id);
  }
  // The host gets the ID for the running program and the settings registry keeps it for later; the
  // two are set together so that they agree.
  if (context_.seating.host) context_.seating.host->SetSelectedView(id);
  if (SettingsRegistry) OpenedSettingsRegistry().WriteInteger(SelectedViewIDValueName, id);
  // The display lays its picture out and centres it again at its own size.
  if (TDisplayForm* d = context_.display) {
    d->RelayoutPages();
    d->CenterSeatingPicture();
  }
}

void TConfigureMainDisplayForm::EditVoteResultSeatingButtonClick() {
  {
    // The inner block destroys the editor before the view list is loaded again below.
    TEditVRSeatingForm editor(this, context_.seating);
    editor.ShowModal();
  }
  // The editor may have added, renamed or deleted views, so the list is read again before the box
  // is rebuilt from it.
  if (context_.seating.dm2 && context_.seating.viewList) {
    const std::int32_t selected = context_.seating.host ? context_.seating.host->SelectedView() : 0;
    context_.seating.dm2->LoadViewList(*context_.seating.viewList, selected);
  }
  // A view deleted in the picture editor leaves the box on "-- Disable --".
  FillSeatingViewBox();
  // Stores the view at once, without waiting for Save, since the selected view may just have been
  // edited or deleted. The box was filled a moment ago, so its row fits the fresh list.
  StoreSelectedView(SelectVoteResultSeatingComboBox->State().ItemIndex());
}

// ---------------------------------------------------------------------------
// Pictures

void TConfigureMainDisplayForm::PictureButtonClick(bool welcome) {
  // Clears the name from an earlier use, as one dialog serves both pictures. Cancelling leaves the
  // record and the text box alone.
  BMPFileOpenDialog->SetFileName(QString());
  if (!BMPFileOpenDialog->Execute()) return;
  const QString path = BMPFileOpenDialog->FileName();
  (welcome ? WelcomeSettings.WelcomeImage : WelcomeSettings.GoodbuyImage) = path.toStdString();
  (welcome ? WelcomeBMPFileEdit : GoodByeBMPFileEdit)->setText(QFileInfo(path).fileName());
  // Comes before the preview, because PreviewCurrentPage reads the radio buttons that this call
  // may change.
  UpdateImageChoice();
  PreviewCurrentPage();
}

void TConfigureMainDisplayForm::NoPictureClick(bool welcome) {
  (welcome ? WelcomeSettings.WelcomeImage : WelcomeSettings.GoodbuyImage).clear();
  (welcome ? WelcomeBMPFileEdit : GoodByeBMPFileEdit)->clear();
  // Removing a picture may leave the other as the sole choice, or none at all, so the buttons are
  // settled before the preview reads them.
  UpdateImageChoice();
  PreviewCurrentPage();
}

// Only switches which picture the display shows. That choice is not a setting, so neither a record
// nor the Save button is touched.
void TConfigureMainDisplayForm::ShowWelcomeImageRadioButtonClick(bool welcome) {
  if (context_.display) context_.display->ShowGreetingImage(welcome);
  UpdateImageChoice();
}

// Brings the picture controls into line with the two paths: a picture's controls are usable only
// if its path is set, and the radio buttons are moved to a picture that exists.
void TConfigureMainDisplayForm::UpdateImageChoice() {
  // Checking a radio button below can raise its click handler, which calls this method again. The
  // counter makes such an inner call return at once.
  if (imageChoiceTag_ != 0) return;
  ++imageChoiceTag_;
  const bool hasWelcome = !WelcomeSettings.WelcomeImage.empty();
  const bool hasGoodbye = !WelcomeSettings.GoodbuyImage.empty();
  ShowWelcomeImageRadioButton->setEnabled(hasWelcome);
  NoWelcomeImageBitBtn->setEnabled(hasWelcome);
  WelcomeImageTransparentCheckBox->setEnabled(hasWelcome);
  ShowGoodbyeImageRadioButton->setEnabled(hasGoodbye);
  NoGoodbyeImageBitBtn->setEnabled(hasGoodbye);
  GoodByeImageTransparentCheckBox->setEnabled(hasGoodbye);
  if (hasWelcome && hasGoodbye) {
    // With both pictures present an existing choice is kept; the welcome picture is taken only
    // when neither button is checked.
    if (!ShowWelcomeImageRadioButton->Checked() && !ShowGoodbyeImageRadioButton->Checked())
      ShowWelcomeImageRadioButton->SetChecked(true);
  } else if (hasWelcome) {
    if (!ShowWelcomeImageRadioButton->Checked()) ShowWelcomeImageRadioButton->SetChecked(true);
  } else if (hasGoodbye) {
    if (!ShowGoodbyeImageRadioButton->Checked()) ShowGoodbyeImageRadioButton->SetChecked(true);
  } else {
    // With no picture both buttons are cleared, which works because their automatic exclusion is
    // off. The display returns to its welcome state.
    ShowWelcomeImageRadioButton->SetChecked(false);
    ShowGoodbyeImageRadioButton->SetChecked(false);
    if (context_.display) context_.display->ShowGreetingImage(true);
  }
  // Every path after the guard ends here, so the counter is back at 0 for the next call.
  --imageChoiceTag_;
}

// ---------------------------------------------------------------------------
// Save

void TConfigureMainDisplayForm::SaveButtonClick() {
  // Disabled first, which also clears the mark of unsaved changes. The method runs from the button
  // and from FormCloseQuery when the operator answers Yes.
  SaveButton->setEnabled(false);
  // The view is stored only if the operator touched the box, because storing it also makes the
  // display lay out its pages again.
  if (SeatingViewChanged) {
    SeatingViewChanged = false;
    StoreSelectedView(SelectVoteResultSeatingComboBox->State().ItemIndex());
  }
  TDisplayForm* d = context_.display;
  // Passing false instead of the true used for previews makes this the saving call. All five
  // records are passed, not just that of the open tab, since changes may have been made on
  // several.
  if (d) d->ApplyConferenceProperty(false, ConferenceSettings);
  const int channels = SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit->State().IntValue();
  // The channel count lives outside the records, so it goes to the host and the settings registry
  // separately. FormShow reads it back from the host.
  if (context_.seating.host) context_.seating.host->SetMaxShownFooterSpeakers(channels);
  if (SettingsRegistry) OpenedSettingsRegistry().WriteInteger(MaxNumberOfShownSpeakersInFooterValueName, channels);
  if (d) {
    d->ApplyVoteHeaderProperty(false, VoteHeaderSettings);
    d->ApplyVoteTimeProperty(false, VoteTimeSettings);
    d->ApplyWelcomeProperty(false, WelcomeSettings);
    d->ApplyVoteSummaryProperty(false, VoteSummarySettings);
  }
}

}  // namespace vandrel
