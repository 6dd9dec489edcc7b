#pragma once

// The audience display's layout editor: colours, fonts, sizes and what is
// shown on every display page, previewed on the live display while the
// editor is open and stored only by Save (or Yes at closing).

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/ScComboBoxWidget.h"
#include "controls/ScFontComboBox.h"
#include "database/DataModule2.h"
#include "platform/forms/Form.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StdControls.h"
#include "platform/forms/StdDialogs.h"
#include "seating/DisplayLayoutEditor.h"
#include "seating/DisplaySampleLists.h"
#include "seating/DisplaySettings.h"
#include "seating/SeatingPictureEditor.h"

namespace vandrel {

class TDisplayForm;
class TScSpinButtonsWidget;
class TScSpinEdit;

// What the layout editor works on besides the display: the vote-result
// reset, and what the seating-picture editor needs.
struct LayoutEditorContext {
  TDisplayForm* display = nullptr;
  std::function<void()> resetVoteResults;
  SeatingPictureEditorContext seating;
};

// The font boxes list the installed TrueType families only.
using FontBoxWidget = TScComboWidgetOf<TScFontComboBox>;

class TConfigureMainDisplayForm : public Form, public DisplayLayoutEditor {
 public:
  TConfigureMainDisplayForm(QWidget* owner, const LayoutEditorContext& context);
  ~TConfigureMainDisplayForm() override;

  void PreviewCurrentPage();
  void UpdateImageChoice();
  void VoteTableOverflow(bool seatsMissing);
  void SaveButtonClick();
  void HeaderHeightChanged(int height) override;
  void FooterHeightChanged(int height) override;

  // Handlers that tests and the controls share.
  void ShowBoxClick(int which);  // 0 header, 1 footer, 2 list
  void FooterModeChange();
  void NameOrganisationClick(bool name);
  void FontSizeStep(std::int32_t* height, bool up);
  void FooterContentsStep(bool up);
  void GroupTimeStep(bool up);
  void ChannelCountChange(bool bySender);
  void ThePageControlChange();
  void VoteHeaderPageControlChange();
  void SeatingViewChange();
  void EditVoteResultSeatingButtonClick();
  void PictureButtonClick(bool welcome);
  void NoPictureClick(bool welcome);
  void ShowWelcomeImageRadioButtonClick(bool welcome);

  bool Loading = false;
  bool SeatingViewChanged = false;
  int SavedDisplayPage = 0, SavedVotePage = 0;
  conferenceproperty ConferenceSettings;
  voteheaderproperty VoteHeaderSettings;
  votetimeproperty VoteTimeSettings;
  welcomeproperty WelcomeSettings;
  votesummaryproperty VoteSummarySettings;

  PageControl *ThePageControl, *ConferencePageControl, *VoteHeaderPageControl, *VoteResultTableSettingsPageControl;
  Button *CloseButton, *SaveButton;
  CheckBox *SpeakerListHeaderEnabledCheckBox, *SpeakerListFooterEnabledCheckBox, *SpeakerListEnabledCheckBox;
  CheckBox *ColumnWidthAutomaticCheckBox, *SpeakerListFooterPanelShowSpeakerModeNameCheckBox,
      *SpeakerListFooterPanelShowSpeakerModeOrganisationCheckBox;
  TScComboBoxWidget *SpeakerListHeaderPanelBevelComboBox, *SpeakerListFooterPanelBevelComboBox,
      *SpeakerListFooterPanelShowSpeakerModeComboBox;
  TScComboBoxWidget *VoteResultTable_NameModeScComboBox, *VoteResultTable_OrganisationModeScComboBox,
      *VoteResultTable_VoteResultIndicatorScComboBox, *VoteResultTable_ShowSelectedSeatsScComboBox;
  TScComboBoxWidget* SelectVoteResultSeatingComboBox;
  TScSpinEdit* SpeakerListFooterSpeakerGroupTimeNoOfChannelsScSpinEdit;
  TScSpinButtonsWidget *SpeakerListFooterContentsFontSizeScSpinButtons,
      *SpeakerListFooterSpeakerGroupTimeInterSizeScSpinButtons;
  Label* VoteResultTable_TableTooSmallScLabel;
  Edit *WelcomeBMPFileEdit, *GoodByeBMPFileEdit;
  Button *SelectWelcomeBMPButton, *NoWelcomeImageBitBtn, *SelectGoodByeBMPButton, *NoGoodbyeImageBitBtn;
  CheckBox *WelcomeImageTransparentCheckBox, *GoodByeImageTransparentCheckBox;
  QWidget* WelcomeShowImageRadioGroup;
  RadioButton *ShowWelcomeImageRadioButton, *ShowGoodbyeImageRadioButton;
  Button* EditVoteResultSeatingButton;
  OpenDialog* BMPFileOpenDialog;
  ColorDialog* TheColorDialog;

 private:
  struct FontGroup {
    int page;
    TColor* background;
    TColor* font;
    std::string* fontName;
    bool* bold;
    FontBoxWidget* fontBox = nullptr;
    CheckBox* boldBox = nullptr;
  };
  struct TableSpin {
    TScSpinEdit* edit;
    std::int32_t* field;
  };
  struct TableColour {
    ColorFaceButton* button;
    TColor* field;
  };

  void CreateComponents();
  // The steps of building the window, over the tab sheets the first makes.
  struct Pages {
    TabSheet* conference = nullptr;
    TabSheet* voteHeader = nullptr;
    TabSheet* voteTime = nullptr;
    TabSheet* welcome = nullptr;
    TabSheet* summary = nullptr;
    TabSheet* headerFooter = nullptr;
    TabSheet* speakerList = nullptr;
    TabSheet* headerPage = nullptr;
    TabSheet* tablePage = nullptr;
    TabSheet* barPage = nullptr;
    TabSheet* seatingPage = nullptr;
    TabSheet* sizePage = nullptr;
    TabSheet* colourPage = nullptr;
    TabSheet* textPage = nullptr;
  };
  Pages BuildPages();
  void BuildFontGroups(const Pages& pages);
  void BuildSpeakerListExtras(const Pages& pages);
  void BuildVoteHeaderColours(const Pages& pages);
  void BuildTableSizeAndColours(const Pages& pages);
  void BuildTableText(const Pages& pages);
  void BuildSeatingView(const Pages& pages);
  void BuildPictures(const Pages& pages);
  void BuildCloseAndSave();
  // Spin buttons that step a font size; without a field the caller wires them.
  TScSpinButtonsWidget* FontSizeSpinButtons(QWidget* parent, const QString& name, int x, int y, std::int32_t* field);
  // A list box whose item index is the setting field.
  TScComboBoxWidget* IndexListBox(QWidget* parent, const QString& name, const QStringList& items, std::int32_t* field,
                                  int x, int y);
  // A button that picks the colour of the field.
  void ColourButton(QWidget* parent, const char* name, int caption, TColor* field, int x, int y);
  void FormShow();
  void FormCloseQuery(bool& canClose);
  void FormHide();
  void PreviewSampleLists(bool samples);
  void WriteSampleTexts(bool samples);
  void FillSeatingViewBox();
  void PickColour(TColor* field, ColorFaceButton* face);
  float* FooterShare();
  std::vector<CheckBox*> ShowBoxes() const;
  void StoreSelectedView(int index);

  LayoutEditorContext context_;
  DisplaySampleLists sampleLists_;
  std::vector<FontGroup> groups_;
  std::vector<TableSpin> tableSpins_;
  std::vector<TableColour> tableColours_;
  int imageChoiceTag_ = 0;
};

}  // namespace vandrel
