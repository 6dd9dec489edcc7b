#pragma once

// TTeleconferenceForm: the operator's telephone over the central unit's
// telephone hybrid: dial pad and sequence, hook buttons, the dialling status
// line, the phone book with its search, and the settings panel.

#include <QString>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "console/TelephoneRules.h"
#include "platform/forms/Form.h"

namespace vandrel {

class Button;
class TelephoneHost;
class TPhoneBookEditForm;
class TScDBGridWidget;
class TScEdit;
class TScGlyphButtonWidget;
class TScGroupBox;
class TScSpinEdit;
class TScToolbarButtonWidget;
class Table;

class TTeleconferenceForm : public Form {
 public:
  static constexpr int kDesignedLeft = 240, kDesignedTop = 120;
  static constexpr int kDialAreaLeft = 8, kDialAreaWidth = 250;

  TTeleconferenceForm(QWidget* owner, TelephoneHost& host);
  ~TTeleconferenceForm() override;

  enum DialingStatusKind { dsDialingEntry = 0, dsIncomingCall = 1, dsDialingManually = 2, dsReady = 3, dsEmpty = 4 };
  void ShowDialingStatus(int kind);
  // The engine's line report (on the main thread).
  void ShowLineStatus(int digitsToDial, int digitsDialled, bool incomingCall, bool offHook);
  void SaveSettings();
  // The phone book's search text, for the data module's filter.
  QString PhoneBookFilterText() const;
  bool OnHook() const;

  void FormShow(QObject* sender);
  void FormHide(QObject* sender);
  void HookOffButtonClick(QObject* sender);
  void HookOnButtonClick(QObject* sender);
  void DialButtonClick(QObject* sender);
  void OneKeySpeedButtonClick(QObject* sender);
  void DialSequenceEditChange(QObject* sender);
  void ShowLettersScCheckBoxClick(QObject* sender);
  void SettingsScToolbarButtonClick(QObject* sender);
  void PhoneBookScDBGridCellClick(QObject* sender);
  void FilterScEditChange(QObject* sender);
  void AddToPhoneBookButtonClick(QObject* sender);
  void DeleteFromPhoneBookButtonClick(QObject* sender);

  TScGroupBox* DialScGroupBox;
  std::array<Button*, 16> KeyButtons{};  // 1-9, 0, *, #, A-D
  Button* OneKeySpeedButton;
  Button* AKeySpeedButton;
  TScEdit* DialSequenceEdit;
  Button* DialButton;
  Button* HookOffButton;
  Button* HookOnButton;
  TScEdit* DialingStatusScEdit;
  TScToolbarButtonWidget* SettingsScToolbarButton;
  TScGroupBox* DirectoryScGroupBox;
  TScDBGridWidget* PhoneBookScDBGrid;
  TScEdit* FilterScEdit;
  Button* AddToPhoneBookButton;
  Button* EditPhoneBookButton;
  Button* DeleteFromPhoneBookButton;
  TScGroupBox* SettingsScGroupBox;
  TScEdit* OutsideLineScEdit;
  TScSpinEdit* OutsideLineDelayScSpinEdit;
  TScEdit* InternationalDialingScEdit;
  TScEdit* CountryCodeScEdit;
  TScEdit* AreaCodeScEdit;
  TScGlyphButtonWidget* ShowLettersScCheckBox;
  TScSpinEdit* DialSpeedScSpinEdit;
  TPhoneBookEditForm* PhoneBookEditForm;

 private:
  enum Setting { kInternational, kCountry, kArea, kOutsideLine, kDelay, kLetters, kSpeed, kSettingCount };
  // The dial area (pad, sequence, hook and dial buttons, status line), the
  // phone book and the settings panel right of the dial area.
  void CreateDialArea();
  void CreatePhoneBook();
  void CreateSettingsPanel();
  void ConnectHandlers();
  void SetTexts();
  void LoadSettings();
  void HandOutsideLineToEngine();
  // The hook put on (0) or off (1), waiting for the central unit under the busy cursor.
  bool PutHook(int offHook);
  // The program's own change of the dial field (the hook emptying it, the
  // line's report shortening it, a number composed on hook): it hands
  // nothing to the line and takes no step.
  void ShowDialSequence(const std::string& text);
  // The operator's edit of the dial field, read against the field as it was.
  void TakeDialFieldEdit(const QString& before);
  // Hands characters to the line; a box says when it did not take all
  // dialCharacters of them.
  void SendToLine(const std::string& characters, int dialCharacters);
  void ComposeCurrentRow();
  // Makes the entry just stored the current row, shown: the search gives
  // way when it hides the entry.
  void ShowStoredEntry(Table& phoneBook, const QString& name);
  bool LettersOn() const;
  float DialSpeed() const;
  void Mark(Setting setting);

  TelephoneHost& host_;
  bool loading_ = true;
  // The dial field's text as the window last took it; off hook, the digits
  // handed to the line that it has not yet reported dialled.
  std::string dialSequence_;
  bool settingDialSequence_ = false;
  // The dial field's selection (start, length) as the operator's next edit
  // finds it.
  std::pair<qsizetype, qsizetype> dialSelection_{0, 0};
  std::array<bool, kSettingCount> changed_{};
};

extern TTeleconferenceForm* TeleconferenceForm;

}  // namespace vandrel
