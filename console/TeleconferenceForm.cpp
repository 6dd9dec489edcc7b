/*
 * Runs the telephone window: hook, key pad, dial field, phone book and dialling settings. Key
 * clicks, typing and phone book rows all end in the dial field; on hook its text waits for Dial,
 * while off hook an operator's edit is passed on to the line at once. ShowLineStatus brings the
 * line's state back into the buttons and the field. Whether the line is on hook is read from the
 * enabled state of HookOffButton, so setting that button also changes how the other handlers
 * behave. Settings are loaded at construction, and changed ones are stored when the window hides
 * or is destroyed.
 */
#include "console/TeleconferenceForm.h"

#include <cstring>
#include <utility>

#include "console/OperatorStep.h"
#include "console/PhoneBookEditForm.h"
#include "console/SmallDialogs.h"
#include "console/TelephoneHost.h"
#include "controls/ScCheckBox.h"
#include "controls/ScDBGridWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScGroupBoxWidget.h"
#include "controls/ScSpinEdit.h"
#include "controls/ScToolbarButton.h"
#include "database/DataModule1.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"
#include "platform/os/ScopedFlag.h"
#include "platform/os/SettingsBatch.h"
#include "platform/os/SettingsStore.h"
#include "seating/HourGlass.h"

namespace vandrel {

// Neither the constructor nor the destructor here sets this pointer; whoever creates the window
// has to, and users must allow for null.
TTeleconferenceForm* TeleconferenceForm = nullptr;

namespace {

QString TextOf(const TScEdit* edit) { return QString::fromStdString(edit->GetText()); }
// The string resources may break lines with CR LF; the tool tips get plain line feeds.
QString Hint(int id) { return LoadStr(id).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// This table and kKeyNames run in parallel: index i gives a key's character and its button's name.
// The four letters must stay at 12 to 15, because CreateDialArea places them in a column of their
// own and ShowLettersScCheckBoxClick hides them by index.
constexpr char kKeyCharacters[16] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '*', '#', 'A', 'B', 'C', 'D'};
const char* const kKeyNames[16] = {
    "OneKeySpeedButton",  "TwoKeySpeedButton",  "ThreeKeySpeedButton", "FourKeySpeedButton",
    "FiveKeySpeedButton", "SixKeySpeedButton",  "SevenKeySpeedButton", "EightKeySpeedButton",
    "NineKeySpeedButton", "ZeroKeySpeedButton", "StarKeySpeedButton",  "PoundKeySpeedButton",
    "AKeySpeedButton",    "BKeySpeedButton",    "CKeySpeedButton",     "DKeySpeedButton"};

}  // namespace

// The order matters: the controls must exist before the handlers are connected, and the handlers
// are live before LoadSettings fills the fields. The change events this causes are ignored by Mark
// while loading_ is set.
TTeleconferenceForm::TTeleconferenceForm(QWidget* owner, TelephoneHost& host)
    : Form(owner, QStringLiteral("TeleconferenceForm")), host_(host) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // Wide enough for the settings panel: the dial area, a gap of 8, the panel's 230 and a margin of
  // 8. The width is cut back further down, once everything has been placed.
  SetClientSize(kDialAreaLeft + kDialAreaWidth + 8 + 230 + 8, 430);

  CreateDialArea();
  CreatePhoneBook();
  CreateSettingsPanel();
  ConnectHandlers();

  LoadSettings();
  // Reads back the position that SaveSettings stored; without a registry the designed position is
  // used.
  if (SettingsRegistry)
    move(ReadRegistryInteger("TeleconferenceFormLeft", kDesignedLeft),
         ReadRegistryInteger("TeleconferenceFormTop", kDesignedTop));
  else
    move(kDesignedLeft, kDesignedTop);
  FilterScEdit->SetText(std::string());

  // Has to come before ShowDialSequence: it also puts the hook buttons in their on-hook state,
  // which the dial field's change handler reads through OnHook().
  SetTexts();

  ShowDialingStatus(dsReady);
  ShowDialSequence(std::string());
  // The settings panel starts hidden.
  SetClientSize(DialScGroupBox->width() + 2 * kDialAreaLeft, height());

  PhoneBookEditForm = new TPhoneBookEditForm(this);
  // Handed over as a function, so the dialog sees the check box as it stands at the time and not
  // as it was at start-up.
  PhoneBookEditForm->LettersOn = [this] { return LettersOn(); };
  // Without a data module the grid and the dialog get no source; the phone book handlers test for
  // the same null and do nothing.
  if (TDM1* dm1 = host_.DataModule()) {
    PhoneBookScDBGrid->State().SetColumns(
        {TScGridColumn{"EntryName", QStringLiteral("EntryName"), kDialAreaWidth - 44, taLeftJustify, clNone, {}}});
    PhoneBookScDBGrid->State().SetDataSource(&dm1->PhoneBookDataSource);
    PhoneBookEditForm->SetDataSource(&dm1->PhoneBookDataSource);
  }
  AdvanceStartupProgress();
  // From here on a change in a settings field counts as the operator's and is marked for saving.
  loading_ = false;
}

void TTeleconferenceForm::CreateDialArea() {
  DialScGroupBox = new TScGroupBox(this, QStringLiteral("DialScGroupBox"));
  DialScGroupBox->setGeometry(kDialAreaLeft, 8, kDialAreaWidth, 200);
  for (int i = 0; i < 16; ++i) {
    auto* key = new Button(DialScGroupBox, QString::fromLatin1(kKeyNames[i]));
    key->SetCaption(QString(QLatin1Char(kKeyCharacters[i])));
    // The tag: the character the key types.
    key->setProperty("Tag", int(kKeyCharacters[i]));
    // The first twelve keys fill three columns, the letters a fourth. Index 7 ('8') gives column
    // 1, row 2, thus x 44 and y 80; index 13 ('B') gives column 3, row 1, thus x 112 and y 50.
    const int column = i < 12 ? i % 3 : 3, row = i < 12 ? i / 3 : i - 12;
    key->setGeometry(10 + column * 34, 20 + row * 30, 30, 26);
    // Off hook a key's digit goes to the line at once (and a box tells a
    // digit the line did not take): a command like the hook's.
    key->OnClick = OperatorStep::Guard(*key, [this](QObject* sender) { OneKeySpeedButtonClick(sender); });
    KeyButtons[static_cast<size_t>(i)] = key;
  }
  OneKeySpeedButton = KeyButtons[0];
  AKeySpeedButton = KeyButtons[12];
  HookOffButton = new Button(DialScGroupBox, QStringLiteral("HookOffButton"));
  HookOffButton->setGeometry(150, 20, 90, 26);
  HookOnButton = new Button(DialScGroupBox, QStringLiteral("HookOnButton"));
  HookOnButton->setGeometry(150, 50, 90, 26);
  DialButton = new Button(DialScGroupBox, QStringLiteral("DialButton"));
  DialButton->setGeometry(150, 80, 90, 26);
  // There is nothing to dial yet; DialSequenceEditChange enables the button once the field holds
  // text on hook.
  DialButton->setEnabled(false);
  DialSequenceEdit = new TScEdit(DialScGroupBox, QStringLiteral("DialSequenceEdit"));
  DialSequenceEdit->setGeometry(10, 142, kDialAreaWidth - 20, 21);
  DialingStatusScEdit = new TScEdit(DialScGroupBox, QStringLiteral("DialingStatusScEdit"));
  DialingStatusScEdit->State().SetReadOnly(true);
  DialingStatusScEdit->setGeometry(10, 168, kDialAreaWidth - 20, 21);
  SettingsScToolbarButton = new TScToolbarButtonWidget(DialScGroupBox, QStringLiteral("SettingsScToolbarButton"));
  SettingsScToolbarButton->setGeometry(150, 110, 90, 26);
  SettingsScToolbarButton->Button().SetCaption(">>");
}

void TTeleconferenceForm::CreatePhoneBook() {
  DirectoryScGroupBox = new TScGroupBox(this, QStringLiteral("DirectoryScGroupBox"));
  DirectoryScGroupBox->setGeometry(kDialAreaLeft, 214, kDialAreaWidth, 208);
  FilterScEdit = new TScEdit(DirectoryScGroupBox, QStringLiteral("FilterScEdit"));
  FilterScEdit->setGeometry(10, 20, kDialAreaWidth - 20, 21);
  PhoneBookScDBGrid = new TScDBGridWidget(DirectoryScGroupBox, QStringLiteral("PhoneBookScDBGrid"));
  PhoneBookScDBGrid->setGeometry(10, 46, kDialAreaWidth - 20, 122);
  AddToPhoneBookButton = formkit::MakeButton(DirectoryScGroupBox, QStringLiteral("AddToPhoneBookButton"),
                                             QStringLiteral("+"), 10, 174, 30, 24);
  EditPhoneBookButton = formkit::MakeButton(DirectoryScGroupBox, QStringLiteral("EditPhoneBookButton"),
                                            QStringLiteral("..."), 44, 174, 30, 24);
  DeleteFromPhoneBookButton = formkit::MakeButton(DirectoryScGroupBox, QStringLiteral("DeleteFromPhoneBookButton"),
                                                  QStringLiteral("-"), 78, 174, 30, 24);
}

void TTeleconferenceForm::CreateSettingsPanel() {
  SettingsScGroupBox = new TScGroupBox(this, QStringLiteral("SettingsScGroupBox"));
  SettingsScGroupBox->setGeometry(kDialAreaLeft + kDialAreaWidth + 8, 8, 230, 240);
  int top = 20;
  // Places one label and field and moves top down by 27 for the next, so the order of the calls is
  // the order on screen. Six rows start at 20 and end at 155, which leaves the check box at 182.
  // The label sits 3 lower than its field to line up with the text in it.
  auto row = [&](const char* labelName, int caption, QWidget* field, int hint) {
    formkit::MakeLabel(SettingsScGroupBox, QString::fromLatin1(labelName), LoadStr(caption), 10, top + 3);
    field->setGeometry(130, top, 90, 21);
    field->setToolTip(Hint(hint));
    top += 27;
  };
  OutsideLineScEdit = new TScEdit(SettingsScGroupBox, QStringLiteral("OutsideLineScEdit"));
  OutsideLineScEdit->State().SetMaxLength(8);
  row("OutsideLineLabel", strOutsideLine, OutsideLineScEdit, strOutsideLineHint);
  OutsideLineDelayScSpinEdit = new TScSpinEdit(SettingsScGroupBox, QStringLiteral("OutsideLineDelayScSpinEdit"));
  OutsideLineDelayScSpinEdit->State().SetDecimals(1);
  OutsideLineDelayScSpinEdit->State().SetMin(0.0L);
  OutsideLineDelayScSpinEdit->State().SetMax(2.0L);
  OutsideLineDelayScSpinEdit->State().SetIncrement(0.1L);
  row("OutsideLineDelayLabel", strOutsideLineDelay, OutsideLineDelayScSpinEdit, strOutsideLineDelayHint);
  InternationalDialingScEdit = new TScEdit(SettingsScGroupBox, QStringLiteral("InternationalDialingScEdit"));
  InternationalDialingScEdit->State().SetMaxLength(6);
  row("InternationalDialingLabel", strInternational, InternationalDialingScEdit, strInternationalHint);
  CountryCodeScEdit = new TScEdit(SettingsScGroupBox, QStringLiteral("CountryCodeScEdit"));
  CountryCodeScEdit->State().SetMaxLength(6);
  row("CountryCodeLabel", strLocalCountryCode, CountryCodeScEdit, strLocalCountryCodeHint);
  AreaCodeScEdit = new TScEdit(SettingsScGroupBox, QStringLiteral("AreaCodeScEdit"));
  AreaCodeScEdit->State().SetMaxLength(8);
  row("AreaCodeLabel", strLocalAreaCode, AreaCodeScEdit, strLocalAreaCodeHint);
  DialSpeedScSpinEdit = new TScSpinEdit(SettingsScGroupBox, QStringLiteral("DialSpeedScSpinEdit"));
  DialSpeedScSpinEdit->State().SetDecimals(1);
  // The delay may be 0 but the speed's range starts at 0.1; LoadSettings uses 0.5 when nothing is
  // stored.
  DialSpeedScSpinEdit->State().SetMin(0.1L);
  DialSpeedScSpinEdit->State().SetMax(2.0L);
  DialSpeedScSpinEdit->State().SetIncrement(0.1L);
  row("DialSpeedLabel", strDialingSpeed, DialSpeedScSpinEdit, strDialingSpeedHint);
  ShowLettersScCheckBox = new TScGlyphButtonWidget(SettingsScGroupBox, QStringLiteral("ShowLettersScCheckBox"),
                                                   std::make_unique<TScCheckBox>());
  ShowLettersScCheckBox->setGeometry(10, top, 200, 21);
  ShowLettersScCheckBox->State().SetCaption(LoadStr(strLetters).toStdString());
  ShowLettersScCheckBox->setToolTip(Hint(strLettersHint));
}

// Ties the controls to their handlers. In the key filters, setting key to 0 swallows the key, so
// the edit never sees it.
void TTeleconferenceForm::ConnectHandlers() {
  // The commands that reach the line or the phone book come in through the
  // guard and show held while a step runs: the hook waits for the central
  // unit, the book's edits open their window or question (OperatorStep).
  HookOffButton->OnClick = OperatorStep::Guard(*HookOffButton, [this](QObject* s) { HookOffButtonClick(s); });
  HookOnButton->OnClick = OperatorStep::Guard(*HookOnButton, [this](QObject* s) { HookOnButtonClick(s); });
  DialButton->OnClick = OperatorStep::Guard(*DialButton, [this](QObject* s) { DialButtonClick(s); });
  // Off hook the dial field sends what is typed to the line: typing into
  // it (keys, a paste, a drop) is not taken while a step runs.
  OperatorStep::RefuseDuringStep(*DialSequenceEdit);
  // Runs for the program's own changes too; settingDialSequence_ tells those apart from the
  // operator's.
  DialSequenceEdit->State().OnChange = [this](QObject* s) { DialSequenceEditChange(s); };
  // An edit is read against the caret and selection it found, and the line
  // edit moves them only after it has told the change: kept as they move.
  const auto noteSelection = [this] {
    const QLineEdit& edit = *DialSequenceEdit;
    dialSelection_ = edit.hasSelectedText()
                         ? std::pair<qsizetype, qsizetype>(edit.selectionStart(), edit.selectionLength())
                         : std::pair<qsizetype, qsizetype>(edit.cursorPosition(), 0);
  };
  // Both signals are needed: the caret can move with nothing selected, and a selection can be
  // dropped while the caret stays where it is.
  QObject::connect(DialSequenceEdit, &QLineEdit::cursorPositionChanged, this, noteSelection);
  QObject::connect(DialSequenceEdit, &QLineEdit::selectionChanged, this, noteSelection);
  DialSequenceEdit->OnEnter = [this](QObject*) {
    // During manual dialling digits are only added at the end.
    if (!OnHook()) DialSequenceEdit->State().SetSel(static_cast<int>(TextOf(DialSequenceEdit).size()), 0);
  };
  DialSequenceEdit->State().OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
    // On hook the number may be edited freely. Off hook its digits have already gone to the line,
    // so the keys that would move the caret away from the end, and Delete, are swallowed.
    if (OnHook()) return;
    switch (key) {
      case Qt::Key_Delete:
      case Qt::Key_End:
      case Qt::Key_Home:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down: key = 0; break;
      default: break;
    }
  };
  // One filter serves the dial field and the outside line. It asks for the letters and hook state
  // at each key press, so a change of either takes effect at once.
  auto dialKeys = [this](QObject*, char32_t& key) {
    if (!AcceptDialKey(key, LettersOn(), OnHook())) key = 0;
  };
  DialSequenceEdit->State().OnKeyPress = dialKeys;
  OutsideLineScEdit->State().OnKeyPress = dialKeys;
  // Whether a character fits depends on where it would land, so this filter and the area code's
  // are given the caret position as well as the text.
  CountryCodeScEdit->State().OnKeyPress = [this](QObject*, char32_t& key) {
    if (!AcceptCountryCodeKey(TextOf(CountryCodeScEdit), CountryCodeScEdit->State().SelStart(), key)) key = 0;
  };
  AreaCodeScEdit->State().OnKeyPress = [this](QObject*, char32_t& key) {
    if (!AcceptAreaCodeKey(TextOf(AreaCodeScEdit), AreaCodeScEdit->State().SelStart(), key)) key = 0;
  };
  InternationalDialingScEdit->State().OnKeyPress = [](QObject*, char32_t& key) {
    if (!AcceptDigitKey(key)) key = 0;
  };
  // Delete is caught here by its key code, because removing a character can break a code just as
  // typing one can; the character filter above does not cover it.
  CountryCodeScEdit->State().OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Delete &&
        !AcceptCountryCodeDelete(TextOf(CountryCodeScEdit), CountryCodeScEdit->State().SelStart()))
      key = 0;
  };
  AreaCodeScEdit->State().OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Delete && !AcceptAreaCodeDelete(TextOf(AreaCodeScEdit), AreaCodeScEdit->State().SelStart()))
      key = 0;
  };
  const std::pair<TScEdit*, Setting> marked[] = {{InternationalDialingScEdit, kInternational},
                                                 {CountryCodeScEdit, kCountry},
                                                 {AreaCodeScEdit, kArea},
                                                 {OutsideLineScEdit, kOutsideLine},
                                                 {OutsideLineDelayScSpinEdit, kDelay},
                                                 {DialSpeedScSpinEdit, kSpeed}};
  // The setting is copied into each handler as s, since the loop's variable is gone by the time an
  // edit changes.
  for (const auto& [edit, setting] : marked) edit->State().OnChange = [this, s = setting](QObject*) { Mark(s); };
  ShowLettersScCheckBox->State().OnClick = [this](QObject* s) { ShowLettersScCheckBoxClick(s); };
  SettingsScToolbarButton->Button().OnClick = [this](QObject* s) { SettingsScToolbarButtonClick(s); };
  PhoneBookScDBGrid->OnCellClick = [this](QObject*, int) { PhoneBookScDBGridCellClick(this); };
  FilterScEdit->State().OnChange = [this](QObject* s) { FilterScEditChange(s); };
  // Both buttons share one handler, which tells adding from editing by its sender.
  const auto editEntry = OperatorStep::GuardWindow([this](QObject* s) { AddToPhoneBookButtonClick(s); });
  AddToPhoneBookButton->OnClick = editEntry;
  EditPhoneBookButton->OnClick = editEntry;
  DeleteFromPhoneBookButton->OnClick =
      OperatorStep::Guard(*DeleteFromPhoneBookButton, [this](QObject* s) { DeleteFromPhoneBookButtonClick(s); });
  OnShow = [this](QObject* s) { FormShow(s); };
  OnHide = [this](QObject* s) { FormHide(s); };
}

// Besides the texts this sets the hook buttons to on hook. A call made while the line is off hook
// would therefore make OnHook() answer true until ShowLineStatus corrects it.
void TTeleconferenceForm::SetTexts() {
  SetCaption(LoadStr(strTelephoneConference));
  DialScGroupBox->State().SetCaption(LoadStr(strDialCaption).toStdString());
  DirectoryScGroupBox->State().SetCaption(LoadStr(strTelephoneDirectory).toStdString());
  SettingsScGroupBox->State().SetCaption(LoadStr(strSettingsCaption).toStdString());
  for (Button* key : KeyButtons) key->setToolTip(LoadStr(strKeyboardForDialing));
  SettingsScToolbarButton->setToolTip(LoadStr(strShowHideSettings));
  HookOffButton->SetCaption(LoadStr(strOffHook));
  HookOffButton->setToolTip(Hint(strOffHookHint));
  HookOffButton->setEnabled(true);
  HookOnButton->SetCaption(LoadStr(strOnHook));
  HookOnButton->setToolTip(Hint(strOnHookHint));
  HookOnButton->setEnabled(false);
  DialButton->SetCaption(LoadStr(strDial));
  DialButton->setToolTip(Hint(strDialHint));
  DialSequenceEdit->setToolTip(Hint(strDialSequenceHint));
  PhoneBookScDBGrid->setToolTip(Hint(strDirectoryListHint));
  AddToPhoneBookButton->setToolTip(Hint(strAddNumberHint));
  DeleteFromPhoneBookButton->setToolTip(Hint(strRemoveNumberHint));
  EditPhoneBookButton->setToolTip(Hint(strEditNumberHint));
  FilterScEdit->setToolTip(Hint(strDirectorySearchHint));
}

// Hangs up, so that a call does not outlast its window, but only if the central unit has answered.
// The host is still called here, so it must outlive the window.
TTeleconferenceForm::~TTeleconferenceForm() {
  if (host_.CentralUnitAnswered()) host_.SetHook(0);
  SaveSettings();
}

// Fills the fields from the registry, or with the same defaults when there is none: empty codes,
// no delay, speed 0.5. loading_ is left set on purpose; the constructor clears it when the rest of
// the window is ready.
void TTeleconferenceForm::LoadSettings() {
  loading_ = true;
  if (SettingsRegistry) {
    SettingsBatch batch(OpenedSettingsRegistry());
    InternationalDialingScEdit->SetText(ReadRegistryString("InternationalDialingPrefix", ""));
    CountryCodeScEdit->SetText(ReadRegistryString("LocalCountryCode", ""));
    AreaCodeScEdit->SetText(ReadRegistryString("LocalAreaCode", ""));
    OutsideLineScEdit->SetText(ReadRegistryString("OutsideLineSequence", ""));
    OutsideLineDelayScSpinEdit->SetValue(ReadRegistryFloat("OutsideLineDelay", 0.0f));
    ShowLettersScCheckBox->GlyphButton().SetChecked(ReadRegistryBool("ShowKeyboardLetters", false));
    DialSpeedScSpinEdit->SetValue(ReadRegistryFloat("DialingSpeed", 0.5f));
    batch.Commit();
  } else {
    OutsideLineDelayScSpinEdit->SetValue(0);
    DialSpeedScSpinEdit->SetValue(0.5L);
  }
  // Must follow the filling of the fields, because it reads the sequence, speed and delay from
  // them.
  HandOutsideLineToEngine();
  // Called by hand so that the A to D keys match the check box just loaded.
  ShowLettersScCheckBoxClick(this);
  changed_.fill(false);
}

bool TTeleconferenceForm::LettersOn() const { return ShowLettersScCheckBox->GlyphButton().GetChecked(); }

float TTeleconferenceForm::DialSpeed() const { return static_cast<float>(DialSpeedScSpinEdit->State().Value()); }

// The hook state has no variable of its own: an enabled Off Hook button means on hook.
// HookOffButtonClick disables it before asking the central unit, so the window already counts as
// off hook while it waits.
bool TTeleconferenceForm::OnHook() const { return HookOffButton->isEnabled(); }

QString TTeleconferenceForm::PhoneBookFilterText() const { return TextOf(FilterScEdit); }

// Notes that a setting differs from what is stored; SaveSettings writes only marked ones.
void TTeleconferenceForm::Mark(Setting setting) {
  if (!loading_) changed_[setting] = true;
}

// Called at load, when the line goes off hook and before Dial, not at each edit of a setting. An
// edit made during a call thus reaches the engine with the next one.
void TTeleconferenceForm::HandOutsideLineToEngine() {
  host_.SetOutsideLine(OutsideLineScEdit->GetText(), DialSpeed(),
                       static_cast<float>(OutsideLineDelayScSpinEdit->State().Value()));
}

// Turns a status kind into the text of the read-only field. A kind without a case of its own, such
// as dsEmpty, leaves the field blank.
void TTeleconferenceForm::ShowDialingStatus(int kind) {
  QString text;
  switch (kind) {
    case dsDialingEntry: {
      QString name;
      // The name comes from the phone book's current row, whatever number is in the field. With
      // the table closed or empty it stays blank.
      if (TDM1* dm1 = host_.DataModule(); dm1 && dm1->PhoneBookTable.Active() && !dm1->PhoneBookTable.IsEmpty())
        name = dm1->PhoneBookTable.FieldByName("EntryName").toString();
      // A plain replacement, so a percent sign in an entry's name is not taken for a format.
      text = LoadStr(strDialingEntry).replace(QStringLiteral("%s"), name);
      break;
    }
    case dsIncomingCall: text = LoadStr(strIncomingCall); break;
    case dsDialingManually: text = LoadStr(strDialingManually); break;
    case dsReady: text = LoadStr(strReadyForCall); break;
    default: break;
  }
  DialingStatusScEdit->SetText(text.toStdString());
}

// Sets the field without dialling: the flag is up while SetText runs, so the change handler does
// not take the text for an operator's edit. The text is then read back from the edit, so that
// dialSequence_ matches what the field really holds.
void TTeleconferenceForm::ShowDialSequence(const std::string& text) {
  const ScopedFlag own(settingDialSequence_);
  DialSequenceEdit->SetText(text);
  dialSequence_ = DialSequenceEdit->GetText();
}

// Sends characters to the line and warns if fewer were taken than dialCharacters. With 20 handed
// over and 16 taken the box names 16 and 20; a negative answer brings no box.
void TTeleconferenceForm::SendToLine(const std::string& characters, int dialCharacters) {
  if (characters.empty()) return;
  const int taken = host_.DialDigits(characters, DialSpeed());
  if (taken >= 0 && taken < dialCharacters) {
    // The engine's queue takes only so many digits at once: say so rather
    // than let the rest vanish when the line reports the queue empty.
    formkit::MessageBox(QString::asprintf(LoadStr(strDigitsNotAllDialled).toUtf8().constData(), taken, dialCharacters),
                        MSGBOX_ICON_WARNING);
  }
}

void TTeleconferenceForm::DialButtonClick(QObject*) {
  if (OnHook()) {
    HandOutsideLineToEngine();
    // From here OnHook() is false, so later typing goes straight to the line. The buttons are
    // switched without a call to SetHook; the digits are handed over below.
    HookOffButton->setEnabled(false);
    HookOnButton->setEnabled(true);
    ShowDialingStatus(dsDialingEntry);
  }
  // The number is handed once: Dial comes back on hook. Only its dial
  // characters are counted: the line is said to have lost digits only when
  // it did.
  DialButton->setEnabled(false);
  // Counting the filtered text matters: "12-34" becomes "1234", so four digits taken is complete,
  // while the raw length of 5 would raise a false warning.
  const QString number = DialCharactersOf(QString::fromStdString(DialSequenceEdit->GetText()), LettersOn());
  SendToLine(number.toStdString(), static_cast<int>(number.size()));
}

// Asks for off hook (1) or on hook (0) under an hourglass, since the call waits for the central
// unit. False means the caller must leave the field and status as they are.
bool TTeleconferenceForm::PutHook(int offHook) {
  const HourGlass wait;
  return host_.SetHook(offHook);
}

// The button goes grey before the wait. On Hook is not enabled here: that is left to
// ShowLineStatus when the line reports its state.
void TTeleconferenceForm::HookOffButtonClick(QObject*) {
  HookOffButton->setEnabled(false);
  if (!PutHook(1)) return;
  HandOutsideLineToEngine();
  ShowDialSequence(std::string());
  ShowDialingStatus(dsDialingManually);
}

void TTeleconferenceForm::HookOnButtonClick(QObject*) {
  HookOnButton->setEnabled(false);
  if (!PutHook(0)) return;
  ShowDialSequence(std::string());
  // Blank until ShowLineStatus reports the line ready or a call coming in.
  ShowDialingStatus(dsEmpty);
}

// Serves all sixteen keys: the character comes from the sender's Tag and is added at the end of
// the field. SetText then triggers the change handler, so a click takes the same path as typing.
void TTeleconferenceForm::OneKeySpeedButtonClick(QObject* sender) {
  auto* key = qobject_cast<QWidget*>(sender);
  if (!key) return;
  const char c = static_cast<char>(key->property("Tag").toInt());
  DialSequenceEdit->SetText(DialSequenceEdit->GetText() + c);
}

void TTeleconferenceForm::DialSequenceEditChange(QObject*) {
  // Swaps in the new text and keeps the old one: TakeDialFieldEdit needs both, and reads the new
  // one from dialSequence_.
  const QString before = QString::fromStdString(std::exchange(dialSequence_, DialSequenceEdit->GetText()));
  if (!settingDialSequence_) TakeDialFieldEdit(before);
  // Dial hands the number on hook; off hook the field's digits are the line's.
  DialButton->setEnabled(OnHook() && !dialSequence_.empty());
}

// Works out from the text before and after, and the selection kept by noteSelection, what the
// field should show and what the line should get.
void TTeleconferenceForm::TakeDialFieldEdit(const QString& before) {
  const QString after = QString::fromStdString(dialSequence_);
  const DialFieldEdit edit =
      EditDialField(before, dialSelection_.first, dialSelection_.second, after, LettersOn(), OnHook());
  // The edit was not accepted as it stood. ShowDialSequence runs the change handler again, but
  // with its flag up, so nothing is sent twice; the caret is set afterwards because setting the
  // text moves it.
  if (edit.shown != after) {
    ShowDialSequence(edit.shown.toStdString());
    DialSequenceEdit->setCursorPosition(static_cast<int>(edit.caret));
  }
  if (edit.toLine.isEmpty()) return;
  // Typed, the digits are sent as a step of their own (a key pad's click
  // already runs as one).
  const OperatorStep step;
  SendToLine(edit.toLine.toStdString(), edit.dialCharacters);
}

// Takes a report from the line. Digits already dialled are cut from the front of the field, and
// the buttons then follow the reported hook state.
void TTeleconferenceForm::ShowLineStatus(int digitsToDial, int digitsDialled, bool incomingCall, bool offHook) {
  if (incomingCall && !offHook) ShowDialingStatus(dsIncomingCall);
  if (digitsDialled > 0) {
    // Counted in characters, not bytes, and limited to the text's length: "12345" with 2 dialled
    // leaves "345", and with 9 dialled leaves nothing.
    std::u32string text = Utf8ToChars(DialSequenceEdit->GetText());
    text.erase(0, std::min<size_t>(text.size(), static_cast<size_t>(digitsDialled)));
    ShowDialSequence(QString::fromStdU32String(text).toStdString());
  }
  // Zero empties the field whatever the hook state, so a report that should leave a number typed
  // on hook alone must carry another value.
  if (digitsToDial == 0) ShowDialSequence(std::string());
  if (offHook) {
    HookOffButton->setEnabled(false);
    HookOnButton->setEnabled(true);
  } else {
    HookOffButton->setEnabled(true);
    HookOnButton->setEnabled(false);
    // Worked out again here because a change made above was judged by the hook buttons as they
    // stood before this report.
    DialButton->setEnabled(!DialSequenceEdit->GetText().empty());
    // An incoming call's text, set above, must not be overwritten by the ready text.
    if (!incomingCall) ShowDialingStatus(dsReady);
  }
}

void TTeleconferenceForm::ShowLettersScCheckBoxClick(QObject*) {
  const bool letters = LettersOn();
  for (size_t i = 12; i < 16; ++i) KeyButtons[i]->setVisible(letters);
  Mark(kLetters);
}

// Shows or hides the settings by resizing the window, not by hiding the panel. The panel counts as
// hidden while less than half of its 230 is in view, so a slightly different width does not
// confuse the toggle. QRect's right() is the last column inside, hence the 1 before the margin of
// 8.
void TTeleconferenceForm::SettingsScToolbarButtonClick(QObject*) {
  const QRect panel = SettingsScGroupBox->geometry();
  if (ClientWidth() < panel.left() + panel.width() / 2)
    SetClientSize(panel.right() + 1 + 8, height());
  else
    SetClientSize(DialScGroupBox->geometry().right() + 1 + 8, height());
}

// Puts the current entry's number in the dial field, composed with the local codes as they stand
// in the settings, saved or not. It replaces the field without checking the hook, so callers must
// test OnHook() first.
void TTeleconferenceForm::ComposeCurrentRow() {
  TDM1* dm1 = host_.DataModule();
  if (!dm1 || !dm1->PhoneBookTable.Active() || dm1->PhoneBookTable.IsEmpty()) return;
  const Table& t = dm1->PhoneBookTable;
  const PhoneBookNumber entry{t.FieldByName("CountryCode").toString(), t.FieldByName("AreaCode").toString(),
                              t.FieldByName("PhoneNumber").toString()};
  const LocalDialCodes local{TextOf(InternationalDialingScEdit), TextOf(CountryCodeScEdit), TextOf(AreaCodeScEdit)};
  // A stored entry may hold separators ("12-34"): the field shows what the
  // line dials, as its own edits do.
  ShowDialSequence(DialCharactersOf(ComposePhoneNumber(entry, local), LettersOn()).toStdString());
}

void TTeleconferenceForm::PhoneBookScDBGridCellClick(QObject*) {
  if (OnHook()) ComposeCurrentRow();
}

// Switches the table's filter on while there is search text. Refresh is needed as well: going from
// "a" to "ab" leaves the filter on, and only a refresh applies the new text.
void TTeleconferenceForm::FilterScEditChange(QObject*) {
  TDM1* dm1 = host_.DataModule();
  if (!dm1 || !dm1->PhoneBookTable.Active()) return;
  dm1->PhoneBookTable.SetFiltered(!FilterScEdit->GetText().empty());
  dm1->PhoneBookTable.Refresh();
}

void TTeleconferenceForm::AddToPhoneBookButtonClick(QObject* sender) {
  TDM1* dm1 = host_.DataModule();
  if (!dm1 || !dm1->PhoneBookTable.Active()) return;
  Table& t = dm1->PhoneBookTable;
  // Any sender but the edit button means a new entry.
  const bool adding = sender != EditPhoneBookButton;
  try {
    // A new entry is edited where it is added, unstored until OK: the
    // search never hides it from the dialog, and Cancel leaves nothing.
    if (adding) {
      t.Insert();
      // A placeholder that asks for a name, to be typed over in the dialog.
      t.SetFieldValue("EntryName", LoadStr(strChooseUniqueName));
    } else if (t.IsEmpty()) {
      return;
    } else {
      t.Edit();
    }
    if (PhoneBookEditForm->ShowModal() != kModalOk) {
      t.Cancel();  // what was typed is dropped, and a new entry with it
      return;
    }
    // The search may hide the entry once stored, the cursor then elsewhere.
    const QString name = t.FieldByName("EntryName").toString();
    t.Post();
    t.FlushBuffers();
    if (adding) ShowStoredEntry(t, name);
    // As a row's click: off hook the field holds the call's digits, and
    // an entry stored then is only stored.
    if (OnHook()) ComposeCurrentRow();
  } catch (const std::exception& e) {
    // A row the table's keys refuse (a name that exists): the edit is
    // dropped, so nothing half-made stays.
    if (t.GetState() != Table::State::Browse) t.Cancel();
    // Shown last, after the edit has been dropped, so the table is not left in an open edit while
    // the box waits.
    formkit::MessageBox(QString::fromUtf8(e.what()), MSGBOX_ICON_STOP);
  }
}

// Moves the cursor to the entry just stored.
void TTeleconferenceForm::ShowStoredEntry(Table& t, const QString& name) {
  // The search shows the entry stored, or gives way to the whole book.
  if (t.Locate("EntryName", name)) return;
  // Emptying the field runs FilterScEditChange, which turns the filter off, so the second search
  // covers the whole book. With "ab" as the search and a new entry "Office", the first search may
  // miss it and this one finds it.
  FilterScEdit->SetText(std::string());
  t.Locate("EntryName", name);
}

void TTeleconferenceForm::DeleteFromPhoneBookButtonClick(QObject*) {
  TDM1* dm1 = host_.DataModule();
  // An empty table has no current row to name or delete, so the question is not asked.
  if (!dm1 || !dm1->PhoneBookTable.Active() || dm1->PhoneBookTable.IsEmpty()) return;
  Table& t = dm1->PhoneBookTable;
  const QString text =
      LoadStr(strDeletePhoneBookEntry).replace(QStringLiteral("%s"), t.FieldByName("EntryName").toString());
  if (formkit::MessageBox(text, MSGBOX_ICON_QUESTION, MSGBOX_BUTTONS_YES_NO) == kModalYes) t.Delete();
}

// Runs both when the window hides and when it is destroyed. The position is written each time, the
// other settings only if marked, so the second run normally writes just the position.
void TTeleconferenceForm::SaveSettings() {
  if (!SettingsRegistry) return;
  SettingsStore& store = OpenedSettingsRegistry();
  SettingsBatch batch(store);
  store.WriteInteger("TeleconferenceFormLeft", x());
  store.WriteInteger("TeleconferenceFormTop", y());
  const std::pair<Setting, std::function<void()>> writes[] = {
      {kInternational, [&] { store.WriteString("InternationalDialingPrefix", InternationalDialingScEdit->GetText()); }},
      {kCountry, [&] { store.WriteString("LocalCountryCode", CountryCodeScEdit->GetText()); }},
      {kArea, [&] { store.WriteString("LocalAreaCode", AreaCodeScEdit->GetText()); }},
      {kOutsideLine, [&] { store.WriteString("OutsideLineSequence", OutsideLineScEdit->GetText()); }},
      {kDelay,
       [&] {
         // Stored as bytes, and read back by ReadRegistryFloat; the two forms have to change
         // together. The dialling speed below is kept the same way.
         store.WriteBinary("OutsideLineDelay",
                           RegistryFloatBytes(static_cast<double>(OutsideLineDelayScSpinEdit->State().Value())));
       }},
      {kLetters, [&] { store.WriteInteger("ShowKeyboardLetters", LettersOn() ? 1 : 0); }},
      {kSpeed,
       [&] {
         store.WriteBinary("DialingSpeed",
                           RegistryFloatBytes(static_cast<double>(DialSpeedScSpinEdit->State().Value())));
       }},
  };
  for (const auto& [setting, write] : writes) {
    if (!changed_[setting]) continue;
    // The mark is cleared as the setting is written, so a later save skips it unless it is edited
    // again.
    changed_[setting] = false;
    write();
  }
  batch.Commit();
}

void TTeleconferenceForm::FormShow(QObject*) { host_.SetTelephoneWindowShown(true); }

// The host is told of the hiding in any case, but the shown flag is left alone while the main form
// closes: a window open at that moment still counts as shown.
void TTeleconferenceForm::FormHide(QObject*) {
  host_.TelephoneWindowHidden();
  if (!host_.MainFormClosing()) host_.SetTelephoneWindowShown(false);
  SaveSettings();
}

}  // namespace vandrel
