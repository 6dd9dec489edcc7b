#pragma once

// AudioTab: the main window's audio tab. It owns the central unit's level
// bars, switches and level compensation, the delegate units' level limits
// and loose-talk time, and the preset toolbar above them. Its controls edit
// the current values of the program's parameter block and raise their push
// flags; the toolbar works the presets of AudioSettings.db. The rules below
// the window are in AudioLevels.h and AudioPresetTable.h; the rest of the
// window is reached through AudioTabHost.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QObject;
class QString;

namespace vandrel {

class Canvas;
struct CentralUnitLevel;
struct DelegateUnitLevels;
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

  // While on, a change handler only shows its number and nothing goes into
  // the block (the tab is on while it puts the block into its controls).
  bool AudioControlsUpdating() const { return updating_; }
  void SetAudioControlsUpdating(bool on) { updating_ = on; }
  // The tab is read-only (decided each time it is shown).
  bool AudioControlsLocked() const { return locked_; }
  // Central-unit value per slider step of the speaker and headphone pairs,
  // as the last apply took them from the block's limits.
  float DelegateSpeakerStep() const { return speakerStep_; }
  float DelegateHeadphoneStep() const { return headphoneStep_; }
  // The interval a level bar marks its positions at, as its range gives it
  // (0: every position).
  static int TickInterval(const TScTrackBar& bar);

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
  // The stored preset's values go into the block before the central unit
  // is asked for its own (the start-up).
  void LoadStoredPreset();
  // The audio preset the central unit's values were taken from.
  const std::string& AudioPresetName() const { return presetName_; }

 private:
  void CreateComponents();
  void CreateCentralUnitBox();
  void CreateDelegateUnitBox();
  void ConnectHandlers();
  // The open AudioSettings table, or null.
  Table* PresetTable() const;
  // Enter in the preset box: the current preset takes the typed name.
  void RenameCurrentPreset(Table& table);
  // The change handlers' common steps: a level bar, an equaliser bar, an
  // on/off box, a compression spin edit, a slider of a delegate-unit pair.
  void LevelBarChanged(TScTrackBarWidget* bar, TScEdit* number, CentralUnitLevel& level);
  void EqBarChanged(TScTrackBarWidget* bar, TScEdit* number, CentralUnitLevel& level);
  void SwitchClicked(TScGlyphButtonWidget* box, TScTrackBarWidget* bar, CentralUnitLevel& level);
  void CompressionChanged(TScSpinEdit* spin, std::atomic<std::uint8_t>& value);
  void SliderMoved(bool lowMoved, TScTrackBarWidget* low, TScTrackBarWidget* high, TScEdit* lowNumber,
                   TScEdit* highNumber, float step, DelegateUnitLevels& levels);
  // Save and Restore come on: the tab holds changes.
  void MarkChanged();

  TScTabSheetWidget* sheet_;
  AudioTabHost& host_;
  bool updating_ = false;
  bool locked_ = false;
  float speakerStep_ = 0, headphoneStep_ = 0;
  std::string presetName_;
  // Expires when the tab goes, before the window's children: the handlers
  // that focus and page events call while the children are taken down
  // check it.
  std::shared_ptr<int> handlersAlive_ = std::make_shared<int>(0);
};

}  // namespace vandrel
