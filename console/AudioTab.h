#pragma once

// AudioTab: the main window's audio tab. It owns the central unit's level
// bars, switches and level compensation, the delegate units' level limits
// and loose-talk time, and the preset toolbar above them. Its controls edit
// the current values of the program's parameter block and raise their push
// flags; the toolbar works the presets of AudioSettings.db. The rules below
// the window are in AudioLevels.h and AudioPresetTable.h; the rest of the
// window is reached through AudioTabHost.

#include <memory>
#include <string>

class QObject;
class QString;

namespace vandrel {

class Canvas;
class Table;
class TDM1;
class TScComboBox;
class TScEdit;
class TScGlyphButtonWidget;
class TScGroupBox;
class TScLabelWidget;
class TScRadioGroup;
class TScSpinEdit;
class TScTabSheetWidget;
class TScToolbarButtonWidget;
class TScToolbarWidget;
class TScTrackBar;
class TScTrackBarWidget;
struct Point;
template <class S>
class TScComboWidgetOf;
using TScComboBoxWidget = TScComboWidgetOf<TScComboBox>;

// What the audio tab reaches of the rest of the main window.
class AudioTabHost {
 public:
  virtual ~AudioTabHost() = default;
  // The open database's data module (null without databases): the presets
  // are its AudioSettings table.
  virtual TDM1* DataModule1() const = 0;
  // The window is closing: an edit lets the focus go without checking.
  virtual bool ApplicationClosing() const = 0;
  // Whether the audio settings are protected by the operator password, and
  // the question for it (true: answered now or before).
  virtual bool AudioSettingsProtected() const = 0;
  virtual bool AskOperatorPassword() = 0;
  // Whether the central unit answered the start-up query.
  virtual bool CentralUnitAnswered() const = 0;
};

class AudioTab {
 public:
  // The components go on the sheet.
  AudioTab(TScTabSheetWidget* sheet, AudioTabHost& host);
  // Detaches the handlers that the components' own teardown could call.
  ~AudioTab();
  AudioTab(const AudioTab&) = delete;
  AudioTab& operator=(const AudioTab&) = delete;

  TScToolbarWidget* AudioSettingTabScToolbar;
  TScComboBoxWidget* AudioSettingsSelectScComboBox;
  TScToolbarButtonWidget* AudioSettingsAddSettingScToolButton;
  TScToolbarButtonWidget* AudioSettingsDeleteSettingScToolButton;
  TScToolbarButtonWidget* AudioSettingCopyScToolButton;
  TScToolbarButtonWidget* AudioSettingsExecuteScToolButton;
  TScToolbarButtonWidget* AudioSettingsSaveScToolButton;
  TScToolbarButtonWidget* AudioSettingsRestoreScToolButton;
  TScToolbarButtonWidget* AudioSettingsGetCUScToolButton;
  TScGroupBox* CentralUnitAudioScGroupBox;
  TScGroupBox* DelegateAudioScGroupBox;
  TScTrackBarWidget* CUEQLowTrackBar;
  TScTrackBarWidget* CUEQHighTrackBar;
  TScTrackBarWidget* CUGlobalVolumeTrackBar;
  TScTrackBarWidget* CULineInLevelTrackBar;
  TScTrackBarWidget* CUTeleInLevelTrackBar;
  TScTrackBarWidget* CULineToLineLevelTrackBar;
  TScTrackBarWidget* CULineToTeleLevelTrackBar;
  TScEdit* CUEQLowTrackBarEdit;
  TScEdit* CUEQHighTrackBarEdit;
  TScEdit* CUGlobalVolumeLevelEdit;
  TScEdit* CULineInLevelEdit;
  TScEdit* CUTeleInLevelEdit;
  TScEdit* CULineToLineLevelEdit;
  TScEdit* CULineToTeleLevelEdit;
  TScGlyphButtonWidget* CULineInEnabledCheckBox;
  TScGlyphButtonWidget* CUTeleInEnabledCheckBox;
  TScGlyphButtonWidget* CULineToLineEnabledCheckBox;
  TScGlyphButtonWidget* CULineToTeleEnabledCheckBox;
  TScLabelWidget* CUDelegateVolumeScLabel;
  TScLabelWidget* CULineToLineScLabel;
  TScRadioGroup* CURoomTypeRadioGroup;
  TScGroupBox* CUMicCompGroupBox;
  TScSpinEdit* CUMicComp2UpDown;
  TScSpinEdit* CUMicComp3UpDown;
  TScTrackBarWidget* DUDelSpeakLowLevelSlider;
  TScTrackBarWidget* DUDelSpeakHighLevelSlider;
  TScTrackBarWidget* DUDelHeadpLowLevelSlider;
  TScTrackBarWidget* DUDelHeadpHighLevelSlider;
  TScEdit* DUDelSpeakLowLevelNumberEdit;
  TScEdit* DUDelSpeakHighLevelNumberEdit;
  TScEdit* DUDelHeadpLowLevelNumberEdit;
  TScEdit* DUDelHeadpHighLevelNumberEdit;
  TScEdit* DUDelLooseTalkTimeEdit;

  // While true a change handler only shows its number.
  bool AudioControlsUpdating = false;
  // The tab is read-only (decided each time it is shown).
  bool AudioControlsLocked = false;
  float DelegateSpeakerStep = 0, DelegateHeadphoneStep = 0;
  // The tick intervals of the five level bars (volume, line-in, tele-in,
  // line-to-line, line-to-tele).
  int CUGlobalVolumeTickInterval = 0, CULineInTickInterval = 0, CUTeleInTickInterval = 0, CULineToLineTickInterval = 0,
      CULineToTeleTickInterval = 0;

  void CUEQLowTrackBarChange(QObject* sender);
  void CUEQHighTrackBarChange(QObject* sender);
  void CUGlobalVolumeTrackBarChange(QObject* sender);
  void CULineInLevelTrackBarChange(QObject* sender);
  void CUTeleInLevelTrackBarChange(QObject* sender);
  void CULineToLineLevelTrackBarChange(QObject* sender);
  void CULineToTeleLevelTrackBarChange(QObject* sender);
  void CULineInEnabledCheckBoxClick(QObject* sender);
  void CUTeleInEnabledCheckBoxClick(QObject* sender);
  void CULineToLineEnabledCheckBoxClick(QObject* sender);
  void CULineToTeleEnabledCheckBoxClick(QObject* sender);
  void CUMicComp2UpDownChange(QObject* sender);
  void CUMicComp3UpDownChange(QObject* sender);
  void CUMicComp2UpDownChanging(QObject* sender, long double newValue, bool& allowChange);
  void CURoomTypeRadioGroupClick(QObject* sender);
  // The level bars' marks at their tick interval; the delegate-unit sliders'
  // at every third position (one handler for each pair).
  void CUGlobalVolumeTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value);
  void CULineInLevelTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value);
  void CUTeleInLevelTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value);
  void CULineToLineLevelTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value);
  void CULineToTeleLevelTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value);
  void DUDelSpeakLowLevelSliderDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value);
  void DUDelHeadpLowLevelSliderDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value);
  void DUDelSpeakLowLevelSliderChange(QObject* sender);
  void DUDelSpeakHighLevelSliderChange(QObject* sender);
  void DUDelHeadpLowLevelSliderChange(QObject* sender);
  void DUDelHeadpHighLevelSliderChange(QObject* sender);
  void DUDelLooseTalkTimeEditKeyPress(QObject* sender, char32_t& key);
  // False when the entry is refused: the focus stays in the edit.
  bool DUDelLooseTalkTimeEditExit();
  void ApplyAudioSettingsToControls();
  void UpdateAudioControls();
  void SystemAudioTabSheetShow();
  void SystemAudioTabSheetResize();

  void AudioSettingsAddSettingScToolButtonClick(QObject* sender);
  void AudioSettingsDeleteSettingScToolButtonClick(QObject* sender);
  void AudioSettingsExecuteScToolButtonClick(QObject* sender);
  void AudioSettingsSaveScToolButtonClick(QObject* sender);
  void AudioSettingsRestoreScToolButtonClick(QObject* sender);
  void AudioSettingsGetCUScToolButtonClick(QObject* sender);
  void AudioSettingsSelectScComboBoxDropDown(QObject* sender);
  void AudioSettingsSelectScComboBoxChange(QObject* sender);
  void AudioSettingsSelectScComboBoxKeyPress(QObject* sender, char32_t& key);
  void AudioSettingsSelectScComboBoxExit(QObject* sender);
  // The central unit answered: its values go into the tab and out to it,
  // Save and Restore start disabled.
  void AudioCentralUnitControlsEnabled();
  // The window closes: unsaved changes go into the current preset.
  void SaveAudioPresetAtClose();
  // The preset table scrolled to another preset: its name shows in the box.
  void ShowPresetName(const QString& name);
  // The audio preset the central unit's values were taken from.
  std::string AudioPresetName;

 private:
  void CreateComponents();
  void CreateCentralUnitBox();
  void CreateDelegateUnitBox();
  void ConnectHandlers();
  // The open AudioSettings table, or null.
  Table* PresetTable() const;

  TScTabSheetWidget* sheet_;
  AudioTabHost& host_;
  // Expires when the tab goes, before the window's children: the handlers
  // that focus and page events call while the children are taken down
  // check it.
  std::shared_ptr<int> handlersAlive_ = std::make_shared<int>(0);
};

}  // namespace vandrel
